// Writers of ellipses, arcs and texts, in the 2D or 3D form of the file: a rotation
// angle in 2D files, a quaternion in 3D files.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "draxel.h"
#include "geometry.h"
#include "writer.h"

namespace draxel {
namespace {

constexpr double kAngleUnits = 360000.0; // angle words count 1/360000 degree
constexpr int kMaxTextLength = 255;

// An angle word: the angle in 1/360000 degree, truncated toward zero.
int32_t AngleWord(double degrees) { return Wrap32(degrees * kAngleUnits); }

// A sweep word: sign and magnitude.
int32_t SweepWord(double degrees) {
  if (degrees >= 0.0)
    return AngleWord(degrees);
  return static_cast<int32_t>(static_cast<uint32_t>(AngleWord(-degrees)) | 0x80000000u);
}

void AddQuaternion(Words &words, const Matrix &m) {
  const Quaternion q = Cquat3(m);
  for (int32_t part : {q.w, q.x, q.y, q.z})
    words.Add32(part);
}

// Geometry of an ellipse or arc in UORs: axes, centre (unshifted) and its orientation.
struct Conic {
  double a, b;
  double centre[3];
  Matrix matrix;
  double angle; // of the matrix, 2D files
};

void AddCentre(Words &words, const Conic &c, int dim) {
  for (int axis = 0; axis < dim; ++axis)
    words.AddVax(c.centre[axis]);
}

template <int N> void Shifted(const Conic &c, double (&out)[N]) {
  for (int axis = 0; axis < N; ++axis)
    out[axis] = c.centre[axis] + kUorShift;
}

void Eldfpi2(const Symbology &s, const Conic &c) {
  StartHeader(s, 15, 34, 20);
  double centre[2];
  Shifted(c, centre);
  FinishHeader(2, Ellrng2(c.angle, c.a, c.b, centre));
  Words words;
  words.Header(18);
  words.AddVax(c.a);
  words.AddVax(c.b);
  words.Add32(AngleWord(c.angle));
  AddCentre(words, c, 2);
  words.Linkage();
  Puttfil(words.n, words.w);
}

void Eldfpi3(const Symbology &s, const Conic &c) {
  StartHeader(s, 15, 44, 30);
  double centre[3];
  Shifted(c, centre);
  FinishHeader(3, Ellrng3(c.matrix, c.a, c.b, centre));
  Words words;
  words.Header(18);
  words.AddVax(c.a);
  words.AddVax(c.b);
  AddQuaternion(words, c.matrix);
  AddCentre(words, c, 3);
  words.Linkage();
  Puttfil(words.n, words.w);
}

void Ardfpi2(const Symbology &s, const Conic &c, double start, double sweep) {
  if (sweep == 0.0 || sweep == 360.0) {
    Eldfpi2(s, c);
    return;
  }
  StartHeader(s, 16, 38, 24);
  double centre[2];
  Shifted(c, centre);
  FinishHeader(2, Arcrng2(c.angle, c.a, c.b, centre, start, sweep));
  Words words;
  words.Header(18);
  words.Add32(AngleWord(start));
  words.Add32(SweepWord(sweep));
  words.AddVax(c.a);
  words.AddVax(c.b);
  words.Add32(AngleWord(c.angle));
  AddCentre(words, c, 2);
  words.Linkage();
  Puttfil(words.n, words.w);
}

void Ardfpi3(const Symbology &s, const Conic &c, double start, double sweep) {
  if (sweep == 0.0 || sweep == 360.0) {
    Eldfpi3(s, c);
    return;
  }
  StartHeader(s, 16, 48, 34);
  double centre[3];
  Shifted(c, centre);
  FinishHeader(3, Arcrng3(c.matrix, c.a, c.b, centre, start, sweep));
  Words words;
  words.Header(18);
  words.Add32(AngleWord(start));
  words.Add32(SweepWord(sweep));
  words.AddVax(c.a);
  words.AddVax(c.b);
  AddQuaternion(words, c.matrix);
  AddCentre(words, c, 3);
  words.Linkage();
  Puttfil(words.n, words.w);
}

// The common part of the ellipse and arc front ends; false when the record is refused.
template <typename Body>
bool MakeConic(const Slot &slot, const DgnEntity &e, Body &body, Conic &c) {
  const double centre[1][3] = {{body.origin[0], body.origin[1], body.origin[2]}};
  if (!Acceptable(slot, e, centre, 1))
    return false;
  if (body.matrixFlag == 0)
    ToRecord(RotationMatrix(body.rotation), body.matrix);
  c.a = body.primaryAxis * slot.uorPerMaster;
  c.b = body.secondaryAxis * slot.uorPerMaster;
  c.centre[2] = 0.0;
  ToUorReal(slot, centre, 1, c.centre);
  c.matrix = FromRecord(body.matrix);
  c.angle = MatrixAngle(c.matrix);
  return true;
}

// Justification of a text: the shares of its length left of the anchor and of its
// height below it, and the code written.
struct Justification {
  double h, v;
  int code;
};

Justification Justify(int j) {
  static constexpr double kH[15] = {0, 0, 0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1, 1, 1};
  static constexpr double kV[15] = {1, 0.5, 0, 1, 0.5, 0, 1, 0.5, 0, 1, 0.5, 0, 1, 0.5, 0};
  if (j < -14 || j > 14)
    j = 2;   // as reading takes codes outside the tables
  if (j < 0) // the anchor is the lower left
    return {0.0, 0.0, j == -2 ? 0 : -j};
  return {kH[j], kV[j], j};
}

// What the 2D and 3D text writers share.
struct TextBody {
  Symbology s;
  double height, width; // UORs
  bool mirrored;
  int n;
  const char *chars;
  int font;
  Justification justification;
  double cells; // length in character cells
  EnterDataFields fields;
};

TextBody MakeText(const Symbology &s, const Slot &slot, const DgnEntity &e) {
  const auto &t = e.body.text;
  TextBody b;
  b.s = s;
  b.height = Wrap32(t.height * slot.uorPerMaster);
  b.width = Wrap32(t.width * slot.uorPerMaster);
  b.mirrored = b.width <= 0.0;
  b.width = std::fabs(b.width);
  b.n = t.length;
  b.chars = t.text;
  b.font = t.font;
  b.justification = Justify(t.justification);
  b.cells = Calncc(b.n, b.chars);
  b.fields = Edflds(b.n, b.chars, b.justification.h);
  return b;
}

// Horizontal distance from the lower left to the anchor.
double LeftOffset(const TextBody &b) {
  return ((b.cells - 1.0) * b.width + 4.0 * b.width / 6.0) * b.justification.h;
}

// Words 0 to 18 of a text with `after` words of its own between word 18 and the
// characters; the range is finished later.
void TextHeader(const TextBody &b, int after) {
  const int t = (b.n + 3 * b.fields.count + 1) / 2;
  const int w1 = t + 17 + after;
  StartHeader(b.s, 17, w1, w1 - 14);
  g_write.element[18] =
      static_cast<uint16_t>(b.justification.code << 8 | (static_cast<unsigned>(b.font) & 0xFFu));
}

void TextMultipliers(Words &words, const TextBody &b) {
  int32_t length = Wrap32(b.width / 6.0 * 1000.0);
  if (b.mirrored)
    length = -length;
  words.Add32(length);
  words.Add32(Wrap32(b.height / 6.0 * 1000.0));
}

// The counts word and the characters (underscores as blanks), then the field descriptors.
void TextCharacters(Words &words, const TextBody &b) {
  words.Add(static_cast<uint16_t>(b.fields.count << 8 | b.n));
  uint8_t bytes[kMaxTextLength + sizeof b.fields.descriptors];
  for (int i = 0; i < b.n; ++i)
    bytes[i] = b.chars[i] == '_' ? ' ' : static_cast<uint8_t>(b.chars[i]);
  std::memcpy(bytes + b.n, b.fields.descriptors, static_cast<size_t>(3 * b.fields.count));
  words.AddBytes(b.n + 3 * b.fields.count, bytes);
}

void Txdfpi2(const TextBody &b, const double (&anchor)[2], double angle) {
  TextHeader(b, 11);
  double lowerLeft[2] = {anchor[0] - LeftOffset(b), anchor[1] - b.height * b.justification.v};
  Rotate2(2, lowerLeft, angle, anchor);
  int32_t origin[2];
  Vert(2, lowerLeft, origin);
  if (b.mirrored)
    lowerLeft[0] -= b.width * b.cells - b.width / 3.0;
  FinishHeader(2, Txtrng2(b.height, b.width, b.cells, angle, lowerLeft));
  static Words words;
  words.n = 0;
  words.Header(19);
  TextMultipliers(words, b);
  words.Add32(AngleWord(angle));
  words.Add32(origin[0]);
  words.Add32(origin[1]);
  TextCharacters(words, b);
  words.Linkage();
  Puttfil(words.n, words.w);
}

void Txdfpi3(const TextBody &b, const double (&anchor)[3], const Matrix &m) {
  TextHeader(b, 19);
  const std::array<double, 3> d =
      MatrixTimesVector({-LeftOffset(b), -b.height * b.justification.v, 0.0}, m);
  double lowerLeft[3] = {anchor[0] + d[0], anchor[1] + d[1], anchor[2] + d[2]};
  int32_t origin[3];
  Vert(3, lowerLeft, origin);
  if (b.mirrored)
    lowerLeft[0] -= b.width * b.cells - b.width / 3.0;
  FinishHeader(3, Txtrng3(b.height, b.width, b.cells, m, lowerLeft));
  static Words words;
  words.n = 0;
  words.Header(19);
  TextMultipliers(words, b);
  AddQuaternion(words, m);
  for (int32_t v : origin)
    words.Add32(v);
  TextCharacters(words, b);
  words.Linkage();
  Puttfil(words.n, words.w);
}

} // namespace

int16_t WriteEllipse(Slot &slot, DgnEntity &e) {
  Conic c;
  if (!MakeConic(slot, e, e.body.ellipse, c))
    return -20;
  Symbology s;
  EntitySymbology(e, s);
  if (Dim(slot) == 3)
    Eldfpi3(s, c);
  else
    Eldfpi2(s, c);
  return Appended();
}

int16_t WriteArc(Slot &slot, DgnEntity &e) {
  Conic c;
  if (!MakeConic(slot, e, e.body.arc, c))
    return -20;
  Symbology s;
  EntitySymbology(e, s);
  const auto &arc = e.body.arc;
  if (Dim(slot) == 3)
    Ardfpi3(s, c, arc.startAngle, arc.sweepAngle);
  else
    Ardfpi2(s, c, arc.startAngle, arc.sweepAngle);
  return Appended();
}

int16_t WriteText(Slot &slot, DgnEntity &e) {
  auto &t = e.body.text;
  const double anchor[1][3] = {{t.anchor[0], t.anchor[1], t.anchor[2]}};
  if (!Acceptable(slot, e, anchor, 1) || t.length > kMaxTextLength)
    return -20;
  if (t.matrixFlag == 0)
    ToRecord(RotationMatrix(t.rotation), t.matrix);
  if (t.length <= 0)
    return 0; // nothing to write
  Symbology s;
  EntitySymbology(e, s);
  const TextBody body = MakeText(s, slot, e);
  const Matrix m = FromRecord(t.matrix);
  int32_t uors[3];
  if (Dim(slot) == 3) {
    double shifted[3];
    ToUorInt(slot, anchor, 1, uors);
    Tcoord(3, uors, shifted);
    Txdfpi3(body, shifted, m);
  } else {
    double shifted[2];
    ToUorInt(slot, anchor, 1, uors);
    Tcoord(2, uors, shifted);
    Txdfpi2(body, shifted, MatrixAngle(m));
  }
  return Appended();
}

} // namespace draxel
