// 4x4 transform matrices.
#include "drafting/xform.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

void Identity(double m[16]) {
  std::memset(m, 0, 16 * sizeof(double));
  m[0] = m[5] = m[10] = m[15] = 1;
}

} // namespace

void xform_SetVec3(double x, double y, double z, Vec3 *out) { *out = {x, y, z}; }

void xform_GetVec3(const Vec3 *v, double *x, double *y, double *z) {
  *x = v->x;
  *y = v->y;
  *z = v->z;
}

// The point is read and the result built in locals, so out may be the same object as v. Row 3 of
// the matrix is not used.
void xform_TransformPoint(const Vec3 *v, const double m[16], Vec3 *out) {
  const double x = v->x, y = v->y, z = v->z;
  Vec3 r;
  r.x = m[0] * x + m[1] * y + m[2] * z + m[3];
  r.y = m[4] * x + m[5] * y + m[6] * z + m[7];
  r.z = m[8] * x + m[9] * y + m[10] * z + m[11];
  // Written as a negated comparison so that a NaN, which fails every comparison, is replaced as
  // well.
  if (!(std::fabs(r.z) <= 1e20))
    r.z = -9.99e29;
  *out = r;
}

void xform_InitScaleMatrix(double sx, double sy, double sz, double m[16]) {
  std::memset(m, 0, 16 * sizeof(double));
  m[0] = sx;
  m[5] = sy;
  m[10] = sz;
  m[15] = 1;
}

void xform_MultiplyMatrix(const double a[16], const double b[16], double c[16]) {
  // Built apart from c, because xform_CreateMatrix passes the same matrix as b and c.
  double r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double sum = 0;
      for (int k = 0; k < 4; ++k)
        sum += a[4 * i + k] * b[4 * k + j];
      r[4 * i + j] = sum;
    }
  std::memcpy(c, r, sizeof r);
}

void xform_RotationMatrix(int axis, double angle, double m[16]) {
  std::memset(m, 0, 16 * sizeof(double));
  const int k = axis - 1;
  if (k >= 0 && k < 3)
    m[4 * k + k] = 1;
  m[15] = 1;
  // The two axes that turn, in cyclic order: axis 3 gives x and y, axis 2 gives z and x. At 90
  // degrees about z, (1, 0) goes to (0, -1).
  const int i = ((axis % 3) + 3) % 3, j = (i + 1) % 3;
  const double a = angle * kRadiansPerDegree;
  const double c = std::cos(a), s = std::sin(a);
  m[4 * i + i] = c;
  m[4 * i + j] = s;
  m[4 * j + j] = c;
  m[4 * j + i] = -s;
}

void xform_TranslationMatrix(double a, double b, double c, double m[16]) {
  Identity(m);
  m[3] = -a;
  m[7] = -b;
  m[11] = -c;
}

// Each product puts its new matrix on the left, so it acts after those before it; the pivot goes
// on the right at the end and acts first. The angles and the target are negated because the
// helpers turn and move the opposite way. With pivot (1, 0, 0), scale 2, az 90 and target (10, 0,
// 0), the point (2, 0, 0) becomes (1, 0, 0), (2, 0, 0), (0, 2, 0) and then (10, 2, 0).
void xform_CreateMatrix(double px, double py, double pz, double tx, double ty, double tz,
                        double sx, double sy, double sz, double ax, double ay, double az,
                        double m[16]) {
  double scale[16], r[16], acc[16];
  xform_InitScaleMatrix(sx, sy, sz, scale);
  xform_RotationMatrix(1, -ax, r);
  xform_MultiplyMatrix(r, scale, acc);
  xform_RotationMatrix(2, -ay, r);
  xform_MultiplyMatrix(r, acc, acc);
  xform_RotationMatrix(3, -az, r);
  xform_MultiplyMatrix(r, acc, acc);
  xform_TranslationMatrix(-tx, -ty, -tz, r);
  xform_MultiplyMatrix(r, acc, acc);
  xform_TranslationMatrix(px, py, pz, r);
  xform_MultiplyMatrix(acc, r, m);
}
