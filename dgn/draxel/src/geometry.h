// Geometry of the element writers: rotation and scale matrices, the angle and the
// quaternion of a matrix, rotation in the plane, and the ranges of ellipses, arcs and
// texts. Angles are in degrees; ranges and points are in shifted UORs.
#pragma once

#include <array>
#include <cstdint>

#include "writer.h"

namespace draxel {

// Nine entries in row order: R11, R12, R13, R21, ... R33.
using Matrix = std::array<double, 9>;

Matrix FromRecord(const double (&m)[9]);
void ToRecord(const Matrix &m, double (&out)[9]);

// Rows (cos a, -sin a, 0), (sin a, cos a, 0), (0, 0, 1).
Matrix RotationMatrix(double degrees);
Matrix ScaleMatrix(double sx, double sy, double sz);
Matrix MatrixProduct(const Matrix &a, const Matrix &b);
Matrix Transpose(const Matrix &a);
std::array<double, 3> MatrixTimesVector(const std::array<double, 3> &v, const Matrix &r);
// The rotation about z of the matrix, in [0, 360); 0 when R11 and R21 are both 0.
double MatrixAngle(const Matrix &r);

// The quaternion of a rotation matrix as four 32-bit parts, each scaled to 2^31 - 1.
struct Quaternion {
  int32_t x, y, z, w;
};
Quaternion Cquat3(const Matrix &r);

// Rotates n/2 points (x, y pairs) in place by the angle about the centre.
void Rotate2(int n, double *values, double degrees, const double (&centre)[2]);

// Ranges in shifted UORs. 2D ranges leave their z values empty.
Range Ellrng2(double degrees, double a, double b, const double (&centre)[2]);
Range Ellrng3(const Matrix &r, double a, double b, const double (&centre)[3]);
Range Arcrng2(double rotation, double a, double b, const double (&centre)[2], double start,
              double sweep);
Range Arcrng3(const Matrix &r, double a, double b, const double (&centre)[3], double start,
              double sweep);
// Text ranges: the box of `cells` character cells (Calncc) of the width, less a third of
// one, by the height, from the lower left. The reader takes the text's length from this
// box, so it is the length the lower left was placed by.
Range Txtrng2(double height, double width, double cells, double degrees,
              const double (&lowerLeft)[2]);
Range Txtrng3(double height, double width, double cells, const Matrix &r,
              const double (&lowerLeft)[3]);

// Length of a text in character cells: narrow characters count 1 - 0.33333, wide ones
// 1 + 0.16666.
double Calncc(int n, const char *chars);

// Enter-data fields: every run of underscores is one, described by its 1-based first
// position, its length and a justification byte (0xFF left, 0x01 right, 0 otherwise).
struct EnterDataFields {
  int count;
  uint8_t descriptors[3 * 128];
};
EnterDataFields Edflds(int n, const char *chars, double horizontal);

} // namespace draxel
