// Writing ellipses, arcs and texts: their words in 2D and 3D files, the matrix left in
// the record, refusals, and reading them back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "encodings.h"
#include "geometry.h"
#include "write_fixture.h"

using namespace dgntest;

namespace {

DgnEntity EllipseRecord(const Xyz &centre, double a, double b, double rotation, int level = 1) {
  DgnEntity e = Record(15, level);
  e.body.ellipse.primaryAxis = a;
  e.body.ellipse.secondaryAxis = b;
  e.body.ellipse.rotation = rotation;
  for (size_t i = 0; i < 3; ++i)
    e.body.ellipse.origin[i] = centre[i];
  return e;
}

DgnEntity ArcRecord(const Xyz &centre, double a, double b, double rotation, double start,
                    double sweep) {
  DgnEntity e = Record(16);
  e.body.arc.primaryAxis = a;
  e.body.arc.secondaryAxis = b;
  e.body.arc.rotation = rotation;
  e.body.arc.startAngle = start;
  e.body.arc.sweepAngle = sweep;
  for (size_t i = 0; i < 3; ++i)
    e.body.arc.origin[i] = centre[i];
  return e;
}

// A text at the anchor; height and width in master units (1000 UORs each by default).
DgnEntity TextRecord(const Xyz &anchor, const std::string &text, double height, double width,
                     int justification = 0, double rotation = 0) {
  DgnEntity e = Record(17);
  auto &t = e.body.text;
  for (size_t i = 0; i < 3; ++i)
    t.anchor[i] = anchor[i];
  t.height = height;
  t.width = width;
  t.rotation = rotation;
  t.font = 3;
  t.justification = static_cast<int16_t>(justification);
  t.length = static_cast<int16_t>(text.size());
  std::memcpy(t.text, text.data(), text.size() < 255 ? text.size() : 255);
  return e;
}

double D(const WordList &w, size_t at) {
  const uint16_t v[4] = {w[at], w[at + 1], w[at + 2], w[at + 3]};
  return draxel::R8pc(v);
}

constexpr uint32_t kSweepSign = 0x80000000u;

} // namespace

TEST_F(WriteTest, EllipsesInTwoAndThreeDimensions) {
  const int16_t h = Create();
  // An arc of sweep 360 is an ellipse with the arc's rotation.
  ASSERT_EQ(Write(h, ArcRecord({10, 20, 0}, 4, 2, 30, 15, 360)), 0);
  WordList w = FileWords(h);
  EXPECT_EQ(w[kFirst], 0x0F01);
  EXPECT_EQ(w[kFirst + 1], 34);
  EXPECT_EQ(w[kFirst + 15], 20);
  EXPECT_EQ(w[kFirst + 16], 0x0200);
  EXPECT_EQ(w[kFirst + 17], 0x0310);
  EXPECT_EQ(D(w, kFirst + 18), 4000.0);
  EXPECT_EQ(D(w, kFirst + 22), 2000.0);
  EXPECT_EQ(Value(w, kFirst + 26), 30 * 360000); // exactly 30 with the library's constant
  EXPECT_EQ(D(w, kFirst + 28), 10000.0);
  EXPECT_EQ(D(w, kFirst + 32), 20000.0);
  EXPECT_EQ(w[kFirst + 36], 0xFFFF);
  // The box of the axis ends turned by 30 degrees: x 10000 -+ 3464.1, y 20000 -+ 2000.
  EXPECT_EQ(RangeAt(w, kFirst + 2), 6535);
  EXPECT_EQ(RangeAt(w, kFirst + 4), 18000);
  EXPECT_EQ(RangeAt(w, kFirst + 8), 13464);
  EXPECT_EQ(RangeAt(w, kFirst + 10), 22000);

  // matrixFlag 0 leaves the matrix of the rotation in the record; another flag takes
  // the matrix as it stands and ignores the rotation.
  DgnEntity e = EllipseRecord({0, 0, 0}, 5, 5, 45);
  ASSERT_EQ(dgnEntWrite(h, &e), 0);
  const draxel::Matrix r45 = draxel::RotationMatrix(45);
  for (size_t i = 0; i < 9; ++i)
    EXPECT_EQ(e.body.ellipse.matrix[i], r45[i]) << i;
  const size_t second = kFirst + 36;
  w = FileWords(h);
  EXPECT_EQ(Value(w, second + 26), 45 * 360000);
  // A circle's range ignores the rotation: c -+ (5000, 5000).
  EXPECT_EQ(RangeAt(w, second + 2), -5000);
  EXPECT_EQ(RangeAt(w, second + 10), 5000);
  e.body.ellipse.matrixFlag = 1;
  draxel::ToRecord(draxel::RotationMatrix(-90), e.body.ellipse.matrix);
  e.body.ellipse.rotation = 10;
  ASSERT_EQ(dgnEntWrite(h, &e), 0);
  EXPECT_EQ(Value(FileWords(h), second + 36 + 26), 270 * 360000);
  dgnClose(h);

  // 3D: 46 words, the quaternion where 2D has the angle, three centre values.
  const int16_t t = Create(Dim3(), "three.dgn");
  ASSERT_EQ(Write(t, EllipseRecord({1, 2, 3}, 4, 2, 90, 7)), 0);
  w = FileWords(t, "three.dgn");
  EXPECT_EQ(w[kFirst], 0x0F07);
  EXPECT_EQ(w[kFirst + 1], 44);
  EXPECT_EQ(w[kFirst + 15], 30);
  EXPECT_EQ(D(w, kFirst + 18), 4000.0);
  const int32_t half = 1518500249; // 2^31 - 1 times cos 45, truncated
  EXPECT_EQ(Value(w, kFirst + 26), half);
  EXPECT_EQ(Value(w, kFirst + 32), -half);
  EXPECT_EQ(D(w, kFirst + 34), 1000.0);
  EXPECT_EQ(D(w, kFirst + 38), 2000.0);
  EXPECT_EQ(D(w, kFirst + 42), 3000.0);
  EXPECT_EQ(w[kFirst + 46], 0xFFFF);
  // Turned by 90 degrees the major axis lies along y.
  EXPECT_EQ(RangeAt(w, kFirst + 2), -1000);
  EXPECT_EQ(RangeAt(w, kFirst + 6), 3000);
  EXPECT_EQ(RangeAt(w, kFirst + 10), 6000);
  EXPECT_EQ(RangeAt(w, kFirst + 12), 3000);
}

TEST_F(WriteTest, ArcsInTwoAndThreeDimensions) {
  const int16_t h = Create();
  ASSERT_EQ(Write(h, ArcRecord({0, 0, 0}, 1, 1, 0, 350, 20)), 0);
  ASSERT_EQ(Write(h, ArcRecord({0, 0, 0}, 2, 1, 30, -30, -90)), 0);
  WordList w = FileWords(h);
  EXPECT_EQ(w[kFirst], 0x1001);
  EXPECT_EQ(w[kFirst + 1], 38);
  EXPECT_EQ(w[kFirst + 15], 24);
  EXPECT_EQ(Value(w, kFirst + 18), 350 * 360000);
  EXPECT_EQ(Value(w, kFirst + 20), 20 * 360000);
  EXPECT_EQ(D(w, kFirst + 22), 1000.0);
  EXPECT_EQ(D(w, kFirst + 26), 1000.0);
  EXPECT_EQ(Value(w, kFirst + 30), 0);
  EXPECT_EQ(D(w, kFirst + 32), 0.0);
  EXPECT_EQ(D(w, kFirst + 36), 0.0);
  // From 350 to 10 degrees the range reaches c + (a, 0).
  EXPECT_EQ(RangeAt(w, kFirst + 8), 1000);
  EXPECT_EQ(RangeAt(w, kFirst + 2), 984); // cos 10 degrees
  EXPECT_EQ(RangeAt(w, kFirst + 10), 173);

  const size_t second = kFirst + 40;
  EXPECT_EQ(w[second + 40], 0xFFFF);
  EXPECT_EQ(Value(w, second + 18), -30 * 360000); // two's complement
  // The sweep in sign and magnitude, high half first.
  const uint32_t sweep = 90u * 360000u | kSweepSign;
  EXPECT_EQ(w[second + 20], sweep >> 16);
  EXPECT_EQ(w[second + 21], sweep & 0xFFFF);
  EXPECT_EQ(Value(w, second + 30), 30 * 360000);
  dgnClose(h);

  const int16_t t = Create(Dim3(), "three.dgn");
  ASSERT_EQ(Write(t, ArcRecord({1, 2, 3}, 2, 1, 0, 0, 90)), 0);
  ASSERT_EQ(Write(t, ArcRecord({1, 2, 3}, 2, 1, 0, 0, 0)), 0); // sweep 0: an ellipse
  w = FileWords(t, "three.dgn");
  EXPECT_EQ(w[kFirst], 0x1001);
  EXPECT_EQ(w[kFirst + 1], 48);
  EXPECT_EQ(w[kFirst + 15], 34);
  EXPECT_EQ(Value(w, kFirst + 20), 90 * 360000);
  EXPECT_EQ(Value(w, kFirst + 30), 2147483647); // w of the identity
  EXPECT_EQ(Value(w, kFirst + 32), 0);
  EXPECT_EQ(D(w, kFirst + 38), 1000.0);
  EXPECT_EQ(D(w, kFirst + 46), 3000.0);
  EXPECT_EQ(RangeAt(w, kFirst + 8), 3000);  // x high: c + a
  EXPECT_EQ(RangeAt(w, kFirst + 10), 3000); // y high: c + b
  EXPECT_EQ(RangeAt(w, kFirst + 6), 3000);
  EXPECT_EQ(w[kFirst + 50], 0x0F01);
  EXPECT_EQ(w[kFirst + 51], 44);
}

TEST_F(WriteTest, TextsAndTheirJustification) {
  const int16_t h = Create();
  // H = W = 600 UORs; the anchor (10, 20) is 10000, 20000 UORs.
  ASSERT_EQ(Write(h, TextRecord({10, 20, 0}, "ABC", 0.6, 0.6, 0)), 0);
  WordList w = FileWords(h);
  EXPECT_EQ(w[kFirst], 0x1101);
  EXPECT_EQ(w[kFirst + 1], 30);
  EXPECT_EQ(w[kFirst + 15], 16);
  EXPECT_EQ(w[kFirst + 16], 0x0200);
  EXPECT_EQ(w[kFirst + 18], 0x0003); // justification 0, font 3
  EXPECT_EQ(Value(w, kFirst + 19), 100000);
  EXPECT_EQ(Value(w, kFirst + 21), 100000);
  EXPECT_EQ(Value(w, kFirst + 23), 0);
  EXPECT_EQ(Value(w, kFirst + 25), 10000);
  EXPECT_EQ(Value(w, kFirst + 27), 19400);
  EXPECT_EQ(w[kFirst + 29], 3);
  EXPECT_EQ(w[kFirst + 30], 'A' | 'B' << 8);
  EXPECT_EQ(w[kFirst + 31], 'C'); // the odd byte completed with zero
  EXPECT_EQ(w[kFirst + 32], 0xFFFF);
  // The box of 3 W - W / 3 by H from the lower left.
  EXPECT_EQ(RangeAt(w, kFirst + 2), 10000);
  EXPECT_EQ(RangeAt(w, kFirst + 4), 19400);
  EXPECT_EQ(RangeAt(w, kFirst + 8), 11600);
  EXPECT_EQ(RangeAt(w, kFirst + 10), 20000);

  // Justification 14 (right bottom), -3 (the anchor is the lower left, code 3), -2
  // (code 0), 20 (outside the tables: as 2, left bottom), 7 (centre centre).
  struct Case {
    int j;
    int code;
    int32_t x, y;
  } const cases[] = {
      {14, 14, 10000 - 1600, 20000},
      {-3, 3, 10000, 20000},
      {-2, 0, 10000, 20000},
      {20, 2, 10000, 20000},
      {7, 7, 10000 - 800, 20000 - 300},
  };
  size_t at = kFirst + 32;
  for (const Case &k : cases) {
    ASSERT_EQ(Write(h, TextRecord({10, 20, 0}, "ABC", 0.6, 0.6, k.j)), 0) << k.j;
    w = FileWords(h);
    EXPECT_EQ(w[at + 18] >> 8, k.code) << k.j;
    EXPECT_EQ(Value(w, at + 25), k.x) << k.j;
    EXPECT_EQ(Value(w, at + 27), k.y) << k.j;
    at += 32;
  }

  // Turned by 90 degrees, right bottom: the lower left lies 1600 below the anchor.
  ASSERT_EQ(Write(h, TextRecord({10, 20, 0}, "ABC", 0.6, 0.6, 14, 90)), 0);
  w = FileWords(h);
  EXPECT_EQ(Value(w, at + 23), 90 * 360000);
  EXPECT_EQ(Value(w, at + 25), 10000);
  EXPECT_EQ(Value(w, at + 27), 20000 - 1600);
  EXPECT_EQ(RangeAt(w, at + 2), 10000 - 600);
  EXPECT_EQ(RangeAt(w, at + 8), 10000);
  EXPECT_EQ(RangeAt(w, at + 10), 20000);
  at += 32;

  // Mirrored: width -600 writes -100000; the range is moved left by the text's length.
  ASSERT_EQ(Write(h, TextRecord({10, 20, 0}, "ABC", 0.6, -0.6, 2)), 0);
  w = FileWords(h);
  EXPECT_EQ(Value(w, at + 19), -100000);
  EXPECT_EQ(Value(w, at + 25), 10000);
  EXPECT_EQ(RangeAt(w, at + 2), 10000 - 1600);
  EXPECT_EQ(RangeAt(w, at + 8), 10000);
  at += 32;

  // An enter-data field: underscores written as blanks, the descriptor after the text.
  ASSERT_EQ(Write(h, TextRecord({10, 20, 0}, "N__ E", 0.6, 0.6, 0)), 0);
  w = FileWords(h);
  EXPECT_EQ(w[at + 1], 32);
  EXPECT_EQ(w[at + 15], 18);
  EXPECT_EQ(w[at + 29], 0x0105);
  EXPECT_EQ(Slice(w, at + 30, 4),
            (WordList{'N' | ' ' << 8, ' ' | ' ' << 8, 'E' | 2 << 8, 2 | 0xFF << 8}));
  EXPECT_EQ(w[at + 34], 0xFFFF);
  at += 34;

  // Narrow and wide characters move a right-justified lower left by their cell length.
  ASSERT_EQ(Write(h, TextRecord({10, 20, 0}, "MWA", 0.6, 0.6, 14)), 0);
  w = FileWords(h);
  EXPECT_EQ(Value(w, at + 25), 10000 - 1800); // (3.33332 - 1) 600 + 400 = 1799.99
  at += 32;

  // Nothing is written for no characters; more than 255 are refused.
  ASSERT_EQ(Write(h, TextRecord({10, 20, 0}, "", 0.6, 0.6)), 0);
  DgnEntity tooLong = TextRecord({10, 20, 0}, "X", 0.6, 0.6);
  tooLong.body.text.length = 256;
  EXPECT_EQ(Write(h, tooLong), -20);
  EXPECT_EQ(EndWord(h), static_cast<int32_t>(at));
  dgnClose(h);

  // 3D: the quaternion at 23, three origin values at 31, the counts at 37.
  const int16_t t = Create(Dim3(), "three.dgn");
  ASSERT_EQ(Write(t, TextRecord({10, 20, 30}, "ABCD", 0.6, 0.6, 14)), 0);
  w = FileWords(t, "three.dgn");
  EXPECT_EQ(w[kFirst + 1], 38);
  EXPECT_EQ(w[kFirst + 15], 24);
  EXPECT_EQ(Value(w, kFirst + 23), 2147483647);
  EXPECT_EQ(Value(w, kFirst + 25), 0);
  EXPECT_EQ(Value(w, kFirst + 31), 10000 - 2200);
  EXPECT_EQ(Value(w, kFirst + 33), 20000);
  EXPECT_EQ(Value(w, kFirst + 35), 30000);
  EXPECT_EQ(w[kFirst + 37], 4);
  EXPECT_EQ(w[kFirst + 38], 'A' | 'B' << 8);
  EXPECT_EQ(w[kFirst + 39], 'C' | 'D' << 8);
  EXPECT_EQ(w[kFirst + 40], 0xFFFF);
  EXPECT_EQ(RangeAt(w, kFirst + 6), 30000);
  EXPECT_EQ(RangeAt(w, kFirst + 8), 10000);
}

TEST_F(WriteTest, RefusedEllipsesArcsAndTexts) {
  const int16_t h = Create();
  EXPECT_EQ(Write(h, EllipseRecord({0, 0, 0}, 1, 1, 0, 64)), -20);  // no level 64
  EXPECT_EQ(Write(h, ArcRecord({3e6, 0, 0}, 1, 1, 0, 0, 90)), -20); // off the design plane
  DgnEntity text = TextRecord({-3e6, 0, 0}, "A", 1, 1);
  EXPECT_EQ(Write(h, text), -20);
  EXPECT_EQ(EndWord(h), static_cast<int32_t>(kFirst));
}

TEST_F(WriteTest, ReaderGivesBackEllipsesArcsAndTexts) {
  for (int dim : {2, 3}) {
    Header hd;
    hd.dimension = dim;
    hd.globalOrigin[0] = -5000;
    hd.globalOrigin[1] = -7000;
    const std::string name = "arcs" + std::to_string(dim) + ".dgn";
    const int16_t h = Create(hd, name);
    const double z = dim == 3 ? 4.5 : 0.0;
    const DgnEntity ellipse = EllipseRecord({10.25, -3.5, z}, 4, 1.5, 30, 9);
    const DgnEntity arc = ArcRecord({1, 2, z}, 3, 3, 25, 40, 100);
    const DgnEntity back = ArcRecord({-1, 6, z}, 2, 1, 0, 300, -45);
    DgnEntity text = TextRecord({7, 8, z}, "SURVEY", 0.5, 0.4, 6, 30);
    text.colour = 12;
    for (const DgnEntity &e : {ellipse, arc, back, text})
      ASSERT_EQ(Write(h, e), 0) << e.type;
    ASSERT_EQ(dgnClose(h), 0);

    const Walk read = ReadBack(name);
    ASSERT_EQ(read.results, (std::vector<int>{15, 16, 16, 17, -99})) << dim;
    const auto near3 = [&](const double(&got)[3], const double(&want)[3], double tolerance) {
      for (int axis = 0; axis < dim; ++axis) {
        EXPECT_NEAR(got[axis], want[axis], tolerance) << dim << " axis " << axis;
      }
    };
    const auto &el = read.records[0].body.ellipse;
    EXPECT_EQ(read.records[0].level, 9);
    EXPECT_NEAR(el.primaryAxis, 4, 1e-9);
    EXPECT_NEAR(el.secondaryAxis, 1.5, 1e-9);
    EXPECT_NEAR(el.rotation, 30, 0.001);
    near3(el.origin, ellipse.body.ellipse.origin, 1e-9);
    for (const auto &[got, want] :
         {std::pair{&read.records[1], &arc}, std::pair{&read.records[2], &back}}) {
      const auto &a = got->body.arc;
      const auto &b = want->body.arc;
      EXPECT_NEAR(a.startAngle, b.startAngle, 0.001) << dim;
      EXPECT_NEAR(a.sweepAngle, b.sweepAngle, 0.001) << dim;
      EXPECT_NEAR(a.rotation, b.rotation, 0.001) << dim;
      EXPECT_NEAR(a.primaryAxis, b.primaryAxis, 1e-9);
      EXPECT_NEAR(a.secondaryAxis, b.secondaryAxis, 1e-9);
      near3(a.origin, b.origin, 1e-9);
    }
    const auto &t = read.records[3].body.text;
    EXPECT_EQ(read.records[3].colour, 12);
    EXPECT_EQ(std::string(t.text), "SURVEY");
    EXPECT_EQ(t.length, 6);
    EXPECT_EQ(t.font, 3);
    EXPECT_EQ(t.justification, 6);
    EXPECT_NEAR(t.height, 0.5, 1e-5);
    EXPECT_NEAR(t.width, 0.4, 1e-5);
    EXPECT_NEAR(t.rotation, 30, 0.001);
    near3(t.anchor, text.body.text.anchor, 0.0005); // half a UOR
  }
}

// Every justification reads back at the anchor written, to half a UOR (1000 UORs a metre
// here), 2D and 3D, at two heights and three rotations. The lower left is placed by the
// text's length in character cells and the reader measures that length from the range, so
// narrow and wide characters keep the anchor too: "J10" of width 0.4 written at (20, 20)
// with justification 10 came back 0.133 to the right, one narrow character's third of a
// cell; a text of justification 9 written at x = 19.000 came back at 18.999.
TEST_F(WriteTest, EveryJustificationReadsBackAtItsAnchor) {
  struct Text {
    const char *text;
    double width; // per unit of height
  } const texts[] = {
      {"SURVEY", 0.8}, // 5.667 cells: any other share moves the anchor by 0.25 or more
      {"J10", 0.4},    // narrow 1
      {"I.1,J", 1},    // four narrow
      {"MW&", 1},      // three wide
  };
  const double kHalfUor = 0.0005;
  for (int dim : {2, 3}) {
    const std::string name = "justified" + std::to_string(dim) + ".dgn";
    const int16_t h = Create(dim == 3 ? Dim3() : Header{}, name);
    std::vector<DgnEntity> written;
    for (const Xyz &anchor : {Xyz{19, 20, 2.5}, Xyz{-3.25, 7.5, -1.25}})
      for (const Text &c : texts)
        for (double height : {0.5, 2.5})
          for (double rotation : {0.0, 30.0, -60.0})
            for (int j = 0; j <= 14; ++j)
              written.push_back(TextRecord({anchor[0], anchor[1], dim == 3 ? anchor[2] : 0.0},
                                           c.text, height, c.width * height, j, rotation));
    for (const DgnEntity &e : written)
      ASSERT_EQ(Write(h, e), 0) << e.body.text.justification;
    ASSERT_EQ(dgnClose(h), 0);

    const Walk read = ReadBack(name);
    ASSERT_EQ(read.records.size(), written.size()) << dim;
    for (size_t i = 0; i < written.size(); ++i) {
      const auto &t = read.records[i].body.text;
      const auto &want = written[i].body.text;
      SCOPED_TRACE(std::to_string(dim) + "D " + want.text + " height " +
                   std::to_string(want.height) + " rotation " + std::to_string(want.rotation) +
                   " justification " + std::to_string(want.justification));
      EXPECT_EQ(t.justification, want.justification);
      EXPECT_NEAR(t.rotation, std::fmod(want.rotation + 360, 360), 0.001);
      for (int axis = 0; axis < dim; ++axis)
        EXPECT_NEAR(t.anchor[axis], want.anchor[axis], kHalfUor) << "axis " << axis;
    }
  }
}
