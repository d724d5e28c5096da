// Element conversion: the word layout of every delivered element type, 2D and 3D, into
// the body of the entity record.
#include <cmath>
#include <cstring>

#include "encodings.h"
#include "geometry.h"
#include "reader.h"

namespace draxel {
namespace {

constexpr double kCellMatrixScale = 214748.3647;
constexpr double kUnitValue = 2147483647.0;
constexpr int kNameChars = 6;
constexpr int kRefNameSize = 80;

// Access to the element buffer. Offsets outside the buffer read as zero and are never
// written, so that no layout reaches past it.
uint16_t W(int word) {
  return word >= 0 && word < kElementWords ? g_element.word(word) : 0;
}

uint8_t B(int at) { return at >= 0 && at < kElementBytes ? g_element.bytes[at] : 0; }

bool InBuffer(int at, int bytes) { return at >= 0 && bytes >= 0 && at + bytes <= kElementBytes; }

// A 32-bit value as it stands in the buffer (processor order).
int32_t I32(int at) {
  if (!InBuffer(at, 4))
    return 0;
  int32_t v;
  std::memcpy(&v, g_element.bytes + at, sizeof v);
  return v;
}

// Puts right n mixed-order 32-bit values from byte `at`, in place.
void SwapAt(int at, int n) {
  if (n <= 0 || !InBuffer(at, 4 * n))
    return;
  for (int i = 0; i < n; ++i) {
    int32_t v;
    std::memcpy(&v, g_element.bytes + at + 4 * i, sizeof v);
    Swpwrd(&v, 1);
    std::memcpy(g_element.bytes + at + 4 * i, &v, sizeof v);
  }
}

double D(int at) { return InBuffer(at, 8) ? Vax(g_element.bytes + at) : 0.0; }

// Bytes the element itself holds from `at` on.
bool Holds(int at, int bytes) { return at >= 0 && bytes >= 0 && at + bytes <= g_element.length; }

struct Converter {
  Slot &slot;
  DgnEntity &e;
  bool three;

  double Uor() const { return slot.uorPerMaster; }

  double Coordinate(double uor, int axis) const {
    double c = uor / Uor();
    if (!slot.read.inSharedCellDefinition)
      c += slot.origin[axis];
    return c;
  }

  // n points from 32-bit values at `at`: three per point in 3D, two in 2D with z = 0.
  void Points(int at, int n, double (*points)[3]) const {
    const int per = three ? 3 : 2;
    for (int i = 0; i < n; ++i) {
      for (int axis = 0; axis < 3; ++axis) {
        const double uor = axis < per ? I32(at + 4 * (per * i + axis)) : 0.0;
        points[i][axis] = Coordinate(uor, axis);
      }
    }
  }

  double Length(int at) const { return D(at) / Uor(); }

  void PointD(int at, double (&point)[3]) const {
    const int per = three ? 3 : 2;
    for (int axis = 0; axis < 3; ++axis)
      point[axis] = Coordinate(axis < per ? D(at + 8 * axis) : 0.0, axis);
  }

  int VertexBytes() const { return three ? 12 : 8; }
};

void AngleMatrix(double degrees, double (&m)[9]) {
  const double a = degrees * kDegToRad;
  const double c = std::cos(a), s = std::sin(a);
  const double matrix[9] = {c, -s, 0.0, s, c, 0.0, 0.0, 0.0, 1.0};
  std::memcpy(m, matrix, sizeof matrix);
}

void FourMatrix(double a, double b, double c, double d, double (&m)[9]) {
  const double matrix[9] = {a, b, 0.0, c, d, 0.0, 0.0, 0.0, 1.0};
  std::memcpy(m, matrix, sizeof matrix);
}

// Four 32-bit values (already put right) at `at` taken as the quaternion w, x, y, z.
void QuaternionMatrix(int at, double (&m)[9]) {
  const double w = I32(at) / kUnitValue, x = I32(at + 4) / kUnitValue;
  const double y = I32(at + 8) / kUnitValue, z = I32(at + 12) / kUnitValue;
  const double matrix[9] = {
      w * w + x * x - y * y - z * z, 2 * (w * z + x * y),           2 * (x * z - w * y),
      2 * (x * y - w * z),           w * w - x * x + y * y - z * z, 2 * (y * z + w * x),
      2 * (x * z + w * y),           2 * (y * z - w * x),           w * w - x * x - y * y + z * z};
  for (int i = 0; i < 9; ++i)
    m[i] = RoundTo(matrix[i], 100000000);
}

double RowLength(const double (&m)[9], int row) {
  const double *r = m + 3 * row;
  return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
}

// A zero first or second row gets ones on the diagonal; a zero third row is completed
// with the unit normal of the first two, as long as the first row.
void RepairMatrix(double (&m)[9]) {
  if (RowLength(m, 0) == 0.0 || RowLength(m, 1) == 0.0) {
    m[0] = 1.0;
    m[4] = 1.0;
  }
  if (RowLength(m, 2) == 0.0) {
    const double n[3] = {m[1] * m[5] - m[2] * m[4], m[2] * m[3] - m[0] * m[5],
                         m[0] * m[4] - m[1] * m[3]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 0.0) {
      const double scale = RowLength(m, 0) / length;
      for (int i = 0; i < 3; ++i)
        m[6 + i] = n[i] * scale;
    }
  }
}

void ScaleRotation(const double (&m)[9], double (&scale)[3], double &rotation) {
  const double m11 = m[0], m12 = m[1], m13 = m[2], m21 = m[3], m22 = m[4], m23 = m[5];
  const double m31 = m[6], m32 = m[7];
  if (m11 == 0.0 && m12 == 0.0 && m21 == 0.0 && m22 == 0.0) {
    scale[0] = scale[1] = scale[2] = 1.0;
    rotation = 0.0;
    return;
  }
  if (m13 == 0.0 && m23 == 0.0 && m31 == 0.0 && m32 == 0.0) {
    scale[0] = std::sqrt(m11 * m11 + m21 * m21);
    if (m11 != 0.0)
      scale[1] = m22 / m11 * scale[0];
    else if (m12 != 0.0)
      scale[1] = -(m12 / m21) * scale[0];
    else
      scale[1] = 1.0;
    scale[2] = scale[0];
  } else {
    for (int row = 0; row < 3; ++row)
      scale[row] = RowLength(m, row);
    if (scale[2] == 0.0)
      scale[2] = scale[0];
  }
  for (double &s : scale)
    if (s == 0.0)
      s = 1.0;
  if (m11 == 0.0 && m21 == 0.0) {
    rotation = 0.0;
    return;
  }
  rotation = std::atan2(m21 / scale[0], m11 / scale[0]) / kDegToRad;
  if (rotation < 0.0)
    rotation += 360.0;
}

// Six characters, trailing blanks and zero bytes cut, zero byte after.
void TakeName(const char *chars, char (&name)[DGN_NAME_SIZE]) {
  const int length = LastNonBlank(chars, kNameChars);
  std::memset(name, 0, sizeof name);
  CopyChars(name, chars, length);
}

void Rad50Name(char (&name)[DGN_NAME_SIZE]) {
  const uint16_t words[2] = {W(19), W(20)};
  char chars[kNameChars];
  Rad50(2, words, chars);
  TakeName(chars, name);
}

void PlainName(int at, char (&name)[DGN_NAME_SIZE]) {
  char chars[kNameChars];
  for (int i = 0; i < kNameChars; ++i)
    chars[i] = static_cast<char>(B(at + i));
  TakeName(chars, name);
}

// The lowest level set in words 22 to 25; 0 when none is.
int16_t LowestLevel() {
  for (int i = 0; i < 4; ++i) {
    const uint16_t bits = W(22 + i);
    for (int j = 0; j < 16; ++j)
      if (bits & (1u << j))
        return static_cast<int16_t>(16 * i + j + 1);
  }
  return 0;
}

// A 3D cell turned about z alone keeps its own z scale in the last entry (a 2D cell's
// stays that of x).
void SpatialScale(const double (&m)[9], double (&scale)[3]) {
  const bool plane = m[0] != 0.0 || m[1] != 0.0 || m[3] != 0.0 || m[4] != 0.0;
  if (plane && m[2] == 0.0 && m[5] == 0.0 && m[6] == 0.0 && m[7] == 0.0 && m[8] != 0.0)
    scale[2] = m[8];
}

int16_t PointCell(uint16_t properties) {
  return (properties & 0x1000u) && !(properties & 0x4000u) ? 1 : 0;
}

int16_t ConvertCell(Converter &c) {
  auto &cell = c.e.body.cell;
  if (c.three) {
    SwapAt(52, 18);
    bool any = false;
    for (int i = 0; i < 9; ++i)
      any = any || I32(76 + 4 * i) != 0;
    if (!any)
      return 1;
    for (int i = 0; i < 9; ++i)
      cell.matrix[i] = I32(76 + 4 * i) / kCellMatrixScale;
    c.Points(112, 1, &cell.origin);
  } else {
    SwapAt(52, 10);
    double v[4];
    bool any = false;
    for (int i = 0; i < 4; ++i) {
      any = any || I32(68 + 4 * i) != 0;
      v[i] = I32(68 + 4 * i) / kCellMatrixScale;
    }
    if (!any)
      return 1;
    FourMatrix(v[0], v[1], v[2], v[3], cell.matrix);
    c.Points(84, 1, &cell.origin);
  }
  cell.matrixFlag = 0;
  Rad50Name(cell.name);
  c.e.level = LowestLevel();
  cell.pointCell = PointCell(W(16));
  RepairMatrix(cell.matrix);
  ScaleRotation(cell.matrix, cell.scale, cell.rotation);
  if (c.three)
    SpatialScale(cell.matrix, cell.scale);
  return 0;
}

int16_t ConvertInstance(Converter &c) {
  auto &cell = c.e.body.cell;
  if (W(20) != 0)
    return 1;
  cell.matrixFlag = 0;
  if (c.three) {
    for (int i = 0; i < 9; ++i)
      cell.matrix[i] = D(76 + 8 * i);
  } else {
    FourMatrix(D(76), D(84), D(92), D(100), cell.matrix);
  }
  c.Points(148, 1, &cell.origin);  // stored in processor order
  PlainName(164, cell.name);
  c.e.level = LowestLevel();
  cell.pointCell = PointCell(W(16));
  RepairMatrix(cell.matrix);
  ScaleRotation(cell.matrix, cell.scale, cell.rotation);
  if (c.three)
    SpatialScale(cell.matrix, cell.scale);
  return 0;
}

// Line strings, shapes and curves: `skip` leading and trailing points are end tangents.
int16_t ConvertVertices(Converter &c, int skip, int minimum) {
  auto &v = c.e.body.vertices;
  const int stored = static_cast<int16_t>(W(18));
  const int count = stored - 2 * skip;
  const int per = c.three ? 3 : 2;
  if (stored < 0 || !Holds(38, stored * c.VertexBytes()))
    return 1;
  if (count < minimum || count > kMaxEntries)
    return 1;
  SwapAt(38, per * stored);
  v.count = static_cast<int16_t>(count);
  c.Points(38 + skip * c.VertexBytes(), count, v.points);
  return 0;
}

int16_t ConvertPointString(Converter &c) {
  auto &v = c.e.body.vertices;
  const int count = static_cast<int16_t>(W(18));
  if (count < 0 || count > kMaxEntries || !Holds(38, count * c.VertexBytes()))
    return 1;
  v.count = static_cast<int16_t>(count);
  c.Points(38, count, v.points);  // the values as they stand
  return 0;
}

int16_t ConvertEllipse(Converter &c) {
  auto &el = c.e.body.ellipse;
  el.matrixFlag = 0;
  el.primaryAxis = c.Length(36);
  el.secondaryAxis = c.Length(44);
  if (c.three) {
    SwapAt(52, 4);
    QuaternionMatrix(52, el.matrix);
    c.PointD(68, el.origin);
    RepairMatrix(el.matrix);
    double scale[3];
    ScaleRotation(el.matrix, scale, el.rotation);
  } else {
    SwapAt(52, 1);
    el.rotation = AngleDegrees(I32(52));
    AngleMatrix(el.rotation, el.matrix);
    c.PointD(56, el.origin);
    RepairMatrix(el.matrix);
  }
  return el.primaryAxis == 0.0 || el.secondaryAxis == 0.0 ? 1 : 0;
}

int16_t ConvertArc(Converter &c) {
  auto &arc = c.e.body.arc;
  arc.matrixFlag = 0;
  SwapAt(36, 2);
  arc.startAngle = AngleDegrees(I32(36));
  arc.sweepAngle = SweepDegrees(I32(40));
  if (arc.sweepAngle == 0.0)
    arc.sweepAngle = 360.0;
  arc.primaryAxis = c.Length(44);
  arc.secondaryAxis = c.Length(52);
  if (c.three) {
    SwapAt(60, 4);
    QuaternionMatrix(60, arc.matrix);
    c.PointD(76, arc.origin);
    RepairMatrix(arc.matrix);
    double scale[3];
    ScaleRotation(arc.matrix, scale, arc.rotation);
  } else {
    SwapAt(60, 1);
    arc.rotation = AngleDegrees(I32(60));
    AngleMatrix(arc.rotation, arc.matrix);
    c.PointD(64, arc.origin);
    RepairMatrix(arc.matrix);
  }
  return arc.primaryAxis == 0.0 || arc.secondaryAxis == 0.0 ? 1 : 0;
}

// Horizontal and vertical share of the text's extent taken by the justification point:
// left, left margin, centre, right margin and right, each top, centre and bottom, as the
// text writer places them.
constexpr double kJustifyX[15] = {0, 0, 0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1, 1, 1};
constexpr double kJustifyY[15] = {1, 0.5, 0, 1, 0.5, 0, 1, 0.5, 0, 1, 0.5, 0, 1, 0.5, 0};

// How far a range's centre can lie from the centre of the box it was made from: each bound
// truncated by less than a UOR, in x and y.
constexpr double kRangeSlack = 1.5;

void TextAnchor(Converter &c, int originAt) {
  auto &t = c.e.body.text;
  SwapAt(4, 6);
  double range[6];
  for (int i = 0; i < 6; ++i)
    range[i] = RangeValue(static_cast<uint32_t>(I32(4 + 4 * i)));
  const double cx = range[0] + (range[3] - range[0]) / 2;
  const double cy = range[1] + (range[4] - range[1]) / 2;
  const double dx = cx - I32(originAt), dy = cy - I32(originAt + 4);
  const double u = c.Uor();
  const double halfHeight = t.height * u / 2;
  const double d = std::sqrt(dx * dx + dy * dy);
  double length = 2 * std::sqrt(std::fabs(d * d - halfHeight * halfHeight)) / u;
  // The range holds whole UORs, each bound truncated, so the length measured from it can
  // be short by more than a UOR. A text laid out by character cells (as the text writer
  // lays it out) has its range centre where its cell length puts it, within those
  // truncations: then the cell length of its characters and width is the exact one.
  const double width = std::fabs(t.width); // negative when mirrored
  const double cells = width * Calncc(t.length, t.text) - width / 3;
  const double cellCentre = std::hypot(cells * u / 2, halfHeight);
  if (std::fabs(d - cellCentre) <= kRangeSlack)
    length = cells;
  const int j = t.justification;
  const double v[3] = {length * kJustifyX[j], t.height * kJustifyY[j], 0.0};
  // The anchor lies on the file's grid of UORs, as the origin does.
  for (int row = 0; row < 3; ++row) {
    const double offset =
        t.matrix[3 * row] * v[0] + t.matrix[3 * row + 1] * v[1] + t.matrix[3 * row + 2] * v[2];
    t.anchor[row] = t.origin[row] + std::round(offset * u) / u;
  }
  SwapAt(4, 6);
}

int16_t ConvertText(Converter &c) {
  auto &t = c.e.body.text;
  const int lengthAt = c.three ? 74 : 58;
  const int textAt = lengthAt + 2;
  const int length = B(lengthAt);
  if (!Holds(textAt, length))
    return 1;
  SwapAt(38, c.three ? 9 : 5);
  t.matrixFlag = 0;
  t.width = I32(38) * 0.006 / c.Uor();
  t.height = I32(42) * 0.006 / c.Uor();
  int originAt;
  if (c.three) {
    QuaternionMatrix(46, t.matrix);
    RepairMatrix(t.matrix);
    double scale[3];
    ScaleRotation(t.matrix, scale, t.rotation);
    originAt = 62;
  } else {
    t.rotation = AngleDegrees(I32(46));
    AngleMatrix(t.rotation, t.matrix);
    RepairMatrix(t.matrix);
    originAt = 50;
  }
  c.Points(originAt, 1, &t.origin);
  const uint16_t w18 = W(18);
  t.font = static_cast<int16_t>(w18 & 255u);
  t.justification = static_cast<int16_t>(w18 >> 8);
  if (t.justification > 14)
    t.justification = 2;
  t.textFlag = 1;
  t.length = static_cast<int16_t>(length);
  for (int i = 0; i < length; ++i)
    t.text[i] = static_cast<char>(B(textAt + i));
  t.text[length] = '\0';
  TextAnchor(c, originAt);
  return 0;
}

// A name of n characters at `at`, small letters, cut to fit its field with the zero byte.
int16_t ReferenceName(int n, int at, char (&name)[kRefNameSize]) {
  if (!Holds(at, n))
    return 1;
  const int kept = n < kRefNameSize - 1 ? n : kRefNameSize - 1;
  std::memset(name, 0, sizeof name);
  for (int i = 0; i < kept; ++i)
    name[i] = static_cast<char>(B(at + i));
  LowerCase(name, kept);
  return 0;
}

double Sign(double v) { return v < 0.0 ? -1.0 : 1.0; }

int32_t ClipCoordinate(int32_t stored, double transformed) {
  if (stored == INT32_MAX || stored == INT32_MIN || stored == -INT32_MAX)
    return stored;
  if (!(transformed >= -2147483648.0))
    return INT32_MIN;
  if (transformed > 2147483647.0)
    return INT32_MAX;
  return static_cast<int32_t>(transformed);
}

int16_t ConvertReference(Converter &c) {
  auto &r = c.e.body.reference;
  const int v = c.slot.view;
  if (!(W(53) & 2u))
    return 1;
  if ((W(58 + 4 * v) | W(59 + 4 * v) | W(60 + 4 * v) | W(61 + 4 * v)) == 0)
    return 1;
  const int clipCount = W(246);
  if (clipCount > DGN_MAX_CLIP || !Holds(494, 8 * clipCount))
    return 1;
  if (ReferenceName(W(18), 38, r.fileSpec) != 0 || ReferenceName(W(146), 294, r.logicalName) != 0)
    return 1;

  for (int i = 0; i < 8; ++i)
    r.viewBytes[i] = static_cast<char>(B(116 + 8 * v + i));
  r.word180 = static_cast<int16_t>(W(180));
  for (int i = 0; i < 126; ++i)
    r.bytes362[i] = static_cast<char>(B(362 + i));

  if (c.three) {
    for (int i = 0; i < 9; ++i)
      r.matrix[i] = D(200 + 8 * i);
  } else {
    FourMatrix(D(200), D(208), D(216), D(224), r.matrix);
  }
  SwapAt(188, 3);
  SwapAt(280, 3);
  for (int axis = 0; axis < 3; ++axis) {
    r.masterOrigin[axis] = I32(188 + 4 * axis);
    r.refOrigin[axis] = I32(280 + 4 * axis);
  }
  double scale[3];
  ScaleRotation(r.matrix, scale, r.rotation);
  const double factor = D(272);
  r.refScaleX = factor * scale[0];
  r.refScaleY = factor * scale[1];
  r.matrix[0] *= Sign(r.refScaleX);
  r.matrix[1] *= Sign(r.refScaleX);
  r.matrix[3] *= Sign(r.refScaleY);
  r.matrix[4] *= Sign(r.refScaleY);
  SwapAt(488, 1);
  r.value244 = I32(488);

  SwapAt(494, 2 * clipCount);
  const double *m = c.slot.viewMatrix;
  for (int i = 0; i < clipCount; ++i) {
    const int32_t x = I32(494 + 8 * i), y = I32(498 + 8 * i);
    r.clip[i][0] = ClipCoordinate(x, m[0] * x + m[3] * y);
    r.clip[i][1] = ClipCoordinate(y, m[1] * x + m[4] * y);
  }
  r.clipCount = static_cast<int16_t>(clipCount);
  return 0;
}

int16_t ConvertKnots(Converter &c) {
  auto &s = c.e.body.bspline;
  const int n = s.knotCount;
  if (n < 0 || n > kMaxEntries || !Holds(36, 4 * n))
    return 1;
  SwapAt(36, n);
  for (int i = 0; i < n; ++i)
    s.knots[i] = I32(36 + 4 * i) / kUnitValue;
  return 0;
}

int16_t ConvertWeights(Converter &c) {
  auto &s = c.e.body.bspline;
  const int n = s.poleCount;
  if (n < 0 || n > kMaxEntries || !Holds(36, 4 * n))
    return 1;
  SwapAt(36, n);
  for (int i = 0; i < n; ++i)
    s.weights[i] = I32(36 + 4 * i) / kUnitValue;
  return 0;
}

int16_t ConvertPoles(Converter &c) {
  auto &s = c.e.body.bspline;
  const int n = s.poleCount;
  if (n < 0 || n > kMaxEntries || !Holds(38, n * c.VertexBytes()))
    return 1;
  SwapAt(38, (c.three ? 3 : 2) * n);
  c.Points(38, n, s.poles);
  return 0;
}

int16_t ConvertCurveHeader(Converter &c) {
  auto &s = c.e.body.bspline;
  if (c.three)
    SwapAt(36, 1);
  const uint8_t flags = B(40);
  s.order = static_cast<int16_t>((flags & 15u) + 2);
  s.rational = (flags & 0x40u) ? 1 : 0;
  s.closed = (flags & 0x80u) ? 1 : 0;
  s.poleCount = static_cast<int16_t>(W(21));
  s.knotCount = static_cast<int16_t>(W(22));
  return 0;
}

int16_t Convert(Converter &c) {
  DgnEntity &e = c.e;
  const bool gathering = c.slot.read.bsplineAssembly;
  switch (e.type) {
  case 1:
    Rad50Name(e.body.cellLibrary.name);
    e.body.cellLibrary.pointCell = PointCell(W(19) & 0xFF00u);
    return 0;
  case 2:
    return ConvertCell(c);
  case 3:
    SwapAt(36, c.three ? 6 : 4);
    c.Points(36, 1, &e.body.line.start);
    c.Points(36 + c.VertexBytes(), 1, &e.body.line.end);
    return 0;
  case 4:
    return ConvertVertices(c, 0, 2);
  case 6:
    return ConvertVertices(c, 0, c.three ? 2 : 3);
  case 11:
    return ConvertVertices(c, 2, 2);
  case 12:
  case 14:
    e.body.complexHeader.count = static_cast<int16_t>(W(19));
    return 0;
  case 15:
    return ConvertEllipse(c);
  case 16:
    return ConvertArc(c);
  case 17:
    return ConvertText(c);
  case 18:
  case 19:
    if (c.three) {
      e.body.surface.surfaceType = B(40);
      e.body.surface.count = static_cast<int16_t>(W(19));
      e.body.surface.boundaryCount = B(41);
    }
    return 0;
  case 21:
    return gathering ? ConvertPoles(c) : 0;
  case 22:
    return ConvertPointString(c);
  case 24:
    if (c.three)
      SwapAt(36, 1);
    return 0;
  case 26:
    return gathering ? ConvertKnots(c) : 0;
  case 27:
    return ConvertCurveHeader(c);
  case 28:
    return gathering ? ConvertWeights(c) : 0;
  case 34:
    PlainName(164, e.body.sharedCell.name);
    e.level = LowestLevel();
    e.body.sharedCell.pointCell = PointCell(W(16));
    return 0;
  case 35:
    return ConvertInstance(c);
  case 5:
    return e.level == 9 ? ConvertReference(c) : 0;
  case 66:
    return e.level == 5 ? ConvertReference(c) : 0;
  default:
    return 0;
  }
}

}  // namespace

void ConvertElement(DgnEntity &entity, int16_t handle, int16_t &status) {
  Slot *slot = CheckHandle(handle, status);
  if (!slot)
    return;
  Converter c{*slot, entity, slot->dimension != 2};
  status = Convert(c);
}

}  // namespace draxel
