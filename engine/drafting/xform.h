// 4x4 transform matrices (row-major, m[4 * i + j]) acting on column vectors, for block
// inserts, dynaviews and the macro language's matrix builtins.
#pragma once

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

void xform_SetVec3(double x, double y, double z, Vec3 *out);
void xform_GetVec3(const Vec3 *v, double *x, double *y, double *z);
// Rows 0 to 2 applied to the point; an out z beyond 1e20 in magnitude becomes -9.99e29.
void xform_TransformPoint(const Vec3 *v, const double m[16], Vec3 *out);
void xform_InitScaleMatrix(double sx, double sy, double sz, double m[16]);
// c = a * b (c may be a or b).
void xform_MultiplyMatrix(const double a[16], const double b[16], double c[16]);
// Axis 1 x, 2 y, 3 z; turns by -angle (degrees) in the right-handed sense.
void xform_RotationMatrix(int axis, double angle, double m[16]);
// Moves by (-a, -b, -c).
void xform_TranslationMatrix(double a, double b, double c, double m[16]);
// Moves the pivot to the origin, scales, turns counter-clockwise by ax about x, ay about y and
// az about z (degrees), and moves the origin to the target.
void xform_CreateMatrix(double px, double py, double pz, double tx, double ty, double tz,
                        double sx, double sy, double sz, double ax, double ay, double az,
                        double m[16]);
