// Geometry of the element writers.
#include "geometry.h"

#include <cmath>
#include <cstring>

#include "encodings.h"

namespace draxel {
namespace {

// Largest int32_t value, so a quaternion part of 1.0 or -1.0 still fits once scaled.
constexpr double kUnitQuaternion = 2147483647.0;
// Keeps the divisor n in Cquat3 above zero even when all four parts vanish, yet is too small to
// alter ordinary values.
constexpr double kTiny = 1e-37;
constexpr double kNearZero = 1e-10;

// |v| with the sign of d, positive when d >= 0.
double WithSign(double v, double d) { return d >= 0.0 ? std::fabs(v) : -std::fabs(v); }

// 360 added to a negative angle.
double Positive(double degrees) { return degrees < 0.0 ? degrees + 360.0 : degrees; }

// The third argument of RangeAdd counts doubles, not points: 2 for one point here, 8 for the four
// corners in Txtrng2.
void Add2(Range &range, double x, double y) {
  const double v[2] = {x, y};
  RangeAdd(range, 2, 2, v);
}

void Add3(Range &range, const double (&centre)[3], const std::array<double, 3> &d) {
  const double v[3] = {centre[0] + d[0], centre[1] + d[1], centre[2] + d[2]};
  RangeAdd(range, 3, 3, v);
}

} // namespace

Matrix FromRecord(const double (&m)[9]) {
  Matrix r;
  // The parameter is a reference to an array, so sizeof gives all nine doubles; a plain pointer
  // parameter would copy only a pointer's size.
  std::memcpy(r.data(), m, sizeof m);
  return r;
}

void ToRecord(const Matrix &m, double (&out)[9]) { std::memcpy(out, m.data(), sizeof out); }

Matrix RotationMatrix(double degrees) {
  const double a = degrees * kDegToRad;
  const double c = std::cos(a), s = std::sin(a);
  return {c, -s, 0.0, s, c, 0.0, 0.0, 0.0, 1.0};
}

Matrix ScaleMatrix(double sx, double sy, double sz) {
  return {sx, 0.0, 0.0, 0.0, sy, 0.0, 0.0, 0.0, sz};
}

Matrix MatrixProduct(const Matrix &a, const Matrix &b) {
  // The zero fill is needed because the loop accumulates into p.
  Matrix p{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        p[3 * i + j] += a[3 * i + k] * b[3 * k + j];
  return p;
}

Matrix Transpose(const Matrix &a) {
  Matrix t;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      t[3 * i + j] = a[3 * j + i];
  return t;
}

// The vector is the first argument but is multiplied as a column: out[i] is row i of r times v, so
// RotationMatrix(90) takes (1, 0, 0) to (0, 1, 0).
std::array<double, 3> MatrixTimesVector(const std::array<double, 3> &v, const Matrix &r) {
  std::array<double, 3> out;
  for (int i = 0; i < 3; ++i)
    out[i] = r[3 * i] * v[0] + r[3 * i + 1] * v[1] + r[3 * i + 2] * v[2];
  return out;
}

// Uses the first column, the image of the x axis. R11 = 0 and R21 = -1 give -90 degrees, returned
// as 270.
double MatrixAngle(const Matrix &r) {
  double c = r[0], s = r[3];
  if (c == 0.0 && s == 0.0)
    return 0.0;
  const double length = std::sqrt(c * c + s * s);
  c /= length;
  s /= length;
  return Positive(std::atan2(s, c) / kDegToRad);
}

// The trace plus 1 is 4w², and each other part follows from w² and two diagonal entries. Signs
// come from differences of mirrored entries: RotationMatrix(90) gives w = 0.7071 and z = -0.7071,
// since r12 - r21 is -2.
Quaternion Cquat3(const Matrix &r) {
  const double r11 = r[0], r12 = r[1], r13 = r[2];
  const double r21 = r[3], r22 = r[4], r23 = r[5];
  const double r31 = r[6], r32 = r[7], r33 = r[8];
  const double t = r11 + r22 + r33 + 1.0;
  // Rounding can push t slightly below zero near a half turn, hence the fabs before the root.
  const double w = t == 0.0 ? 0.0 : std::sqrt(std::fabs(t)) / 2.0;
  const double w2 = w * w;
  double x = WithSign(std::sqrt(std::fabs(w2 - (r22 + r33) / 2.0 + kTiny)), r23 - r32);
  double y = WithSign(std::sqrt(std::fabs(w2 - (r33 + r11) / 2.0 + kTiny)), r31 - r13);
  double z = WithSign(std::sqrt(std::fabs(w2 - (r11 + r22) / 2.0 + kTiny)), r12 - r21);
  // At a half turn the matrix is symmetric, so the differences above carry no sign. The first
  // nonzero part is made positive and the others take their signs from the products r12 = 2xy, r13
  // = 2xz and r23 = 2yz. With r12 = -1, x is 0.7071 and y is -0.7071.
  if (std::fabs(w) < kNearZero) {
    if (std::fabs(x) > kNearZero) {
      x = std::fabs(x);
      y = WithSign(y, r12);
      z = WithSign(z, r13);
    } else {
      y = std::fabs(y);
      z = WithSign(z, r23);
    }
  }
  // Dividing by the length keeps each part within -1 to 1, so the scaled value fits 32 bits.
  const double n = std::sqrt(w2 + x * x + y * y + z * z + kTiny);
  const auto part = [n](double q) { return Wrap32(kUnitQuaternion * q / n); };
  return {part(x), part(y), part(z), part(w)};
}

void Rotate2(int n, double *values, double degrees, const double (&centre)[2]) {
  // Leaves the coordinates bit for bit unchanged at angle zero.
  if (degrees == 0.0)
    return;
  const double a = degrees * kDegToRad;
  const double c = std::cos(a), s = std::sin(a);
  for (int i = 0; i + 1 < n; i += 2) {
    // Both offsets are taken before either coordinate is overwritten, as each result needs both.
    const double dx = values[i] - centre[0], dy = values[i + 1] - centre[1];
    values[i] = centre[0] + c * dx - s * dy;
    values[i + 1] = centre[1] + s * dx + c * dy;
  }
}

Range Ellrng2(double degrees, double a, double b, const double (&centre)[2]) {
  Range range;
  RangeReset(range);
  const double cx = centre[0], cy = centre[1];
  // A circle looks the same at any angle, so two opposite corners of its box are enough.
  if (a == b) {
    const double v[4] = {cx - a, cy - a, cx + a, cy + a};
    RangeAdd(range, 2, 4, v);
    return range;
  }
  double v[8] = {cx + a, cy, cx, cy + b, cx - a, cy, cx, cy - b};
  Rotate2(8, v, degrees, centre);
  RangeAdd(range, 2, 8, v);
  return range;
}

Range Ellrng3(const Matrix &r, double a, double b, const double (&centre)[3]) {
  Range range;
  RangeReset(range);
  if (a == b) {
    Add3(range, centre, {-a, -a, 0.0});
    Add3(range, centre, {a, a, 0.0});
    return range;
  }
  for (const std::array<double, 3> d :
       {std::array<double, 3>{a, 0.0, 0.0}, {0.0, b, 0.0}, {-a, 0.0, 0.0}, {0.0, -b, 0.0}})
    Add3(range, centre, MatrixTimesVector(d, r));
  return range;
}

Range Arcrng2(double rotation, double a, double b, const double (&centre)[2], double start,
              double sweep) {
  // fmod keeps the sign of its dividend, so Positive is needed to bring the angle up from below
  // zero.
  double a1 = Positive(std::fmod(rotation + start, 360.0));
  const double s = std::fmod(sweep, 360.0);
  double a2 = Positive(std::fmod(s + a1, 360.0));
  // Swapping makes the arc run counterclockwise from a1 to a2. Start 80 with sweep -90 gives 80
  // and 350, swapped to 350 and 80.
  if (sweep < 0.0)
    std::swap(a1, a2);
  const double cx = centre[0], cy = centre[1];
  Range range;
  RangeReset(range);
  Add2(range, cx + a * std::cos(a1 * kDegToRad), cy + b * std::sin(a1 * kDegToRad));
  Add2(range, cx + a * std::cos(a2 * kDegToRad), cy + b * std::sin(a2 * kDegToRad));
  const auto within = [](double low, double angle, double high) {
    return low < angle && angle < high;
  };
  if (a1 < a2) {
    if (within(a1, 90, a2))
      Add2(range, cx, cy + b);
    if (within(a1, 180, a2))
      Add2(range, cx - a, cy);
    if (within(a1, 270, a2))
      Add2(range, cx, cy - b);
  } else if (a2 < a1) {
    // Here the arc crosses 0 degrees and a2 to a1 is the gap, so an axis point counts when it is
    // not inside the gap. For 350 to 80 only the right-hand point at 0 is added.
    if (!within(a2, 90, a1))
      Add2(range, cx, cy + b);
    if (!within(a2, 180, a1))
      Add2(range, cx - a, cy);
    if (!within(a2, 270, a1))
      Add2(range, cx, cy - b);
    Add2(range, cx + a, cy);
  }
  return range;
}

Range Arcrng3(const Matrix &r, double a, double b, const double (&centre)[3], double start,
              double sweep) {
  Range range;
  RangeReset(range);
  const double delta = sweep / 3.0;
  for (int k = 0; k < 4; ++k) {
    // Samples the start, both third points and the end; a sweep of 90 from 0 gives 0, 30, 60 and
    // 90. A negative sweep simply steps backwards.
    const double angle = (start + k * delta) * kDegToRad;
    Add3(range, centre, MatrixTimesVector({a * std::cos(angle), b * std::sin(angle), 0.0}, r));
  }
  return range;
}

Range Txtrng2(double height, double width, double cells, double degrees,
              const double (&lowerLeft)[2]) {
  const double x = lowerLeft[0], y = lowerLeft[1];
  // Equals the length in LeftOffset of writearcs.cpp, so change both together: 3 cells of width 6
  // give 18 - 2 = 16 here and 12 + 4 = 16 there.
  const double length = width * cells - width / 3.0;
  double v[8] = {x, y, x + length, y, x + length, y + height, x, y + height};
  // Turns about the lower left itself, because Txdfpi2 has already rotated that corner about the
  // anchor.
  Rotate2(8, v, degrees, lowerLeft);
  Range range;
  RangeReset(range);
  RangeAdd(range, 2, 8, v);
  return range;
}

Range Txtrng3(double height, double width, double cells, const Matrix &r,
              const double (&lowerLeft)[3]) {
  const double length = width * cells - width / 3.0;
  Range range;
  RangeReset(range);
  for (const std::array<double, 3> d : {std::array<double, 3>{0.0, 0.0, 0.0},
                                        {length, 0.0, 0.0},
                                        {length, height, 0.0},
                                        {0.0, height, 0.0}})
    Add3(range, lowerLeft, MatrixTimesVector(d, r));
  return range;
}

double Calncc(int n, const char *chars) {
  // Starts at one cell per character and corrects for the odd widths: "Mi." gives 3 + 0.16666 -
  // 0.33333 = 2.83333, as lowercase i counts as a full cell.
  double length = n;
  for (int i = 0; i < n; ++i) {
    switch (chars[i]) {
    case '1':
    case 'I':
    case '\'':
    case '!':
    case '.':
    case ',':
    case ';':
    case ':':
    case ')':
    case '(':
    case '|':
    case '"':
    case '`':
      length -= 0.33333;
      break;
    case 'M':
    case 'W':
    case '&':
      length += 0.16666;
      break;
    default:
      break;
    }
  }
  return length;
}

EnterDataFields Edflds(int n, const char *chars, double horizontal) {
  EnterDataFields fields{};
  // Exact comparison works because Justify yields exactly 0, 0.5 or 1.
  const uint8_t justify = horizontal == 0.0 ? 0xFF : horizontal == 1.0 ? 0x01 : 0x00;
  for (int i = 0; i < n;) {
    if (chars[i] != '_') {
      ++i;
      continue;
    }
    int run = 1;
    while (i + run < n && chars[i + run] == '_')
      ++run;
    // The array holds 128 descriptors, enough for 255 characters, where alternating underscores
    // make at most 128 runs. WriteText refuses longer texts, which also keeps position and run
    // length within a byte.
    uint8_t *d = fields.descriptors + 3 * fields.count++;
    // "ab__c_" gives position 3 with length 2, then position 6 with length 1.
    d[0] = static_cast<uint8_t>(i + 1);
    d[1] = static_cast<uint8_t>(run);
    d[2] = justify;
    i += run;
  }
  return fields;
}

} // namespace draxel
