// Contours: levels and their major rule, tracing over planes and bowls, depressions, labels
// with gaps, labels at picks and the refusals.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/records/dntype_text.h"
#include "core/records/plines.h"
#include "core/records/rec_body.h"
#include "core/records/style.h"
#include "corvex.h"
#include "core/records/fonts.h"
#include "drafting/tests/font_fixture.h"
#include "core/records/views.h"
#include "dtm_fixture.h"
#include "terrain/dtm_contour.h"

namespace {

using dtmtest::DtmModelTest;

// A copy of one polyline record taken by Plines(). It holds values, not pointers, so it can still
// be compared after a later run has deleted the record; only the record number may then lead
// nowhere.
struct Pline {
  int32_t record = 0;
  int layer = 0, linetype = 0;
  double z = 0;
  std::vector<GEO_Point> cps;
};

struct Text {
  int32_t record = 0;
  int layer = 0;
  std::string s;
  double x = 0, y = 0, angle = 0;
};

// Fixture for the contour tests. SetUp fixes the layers, the fonts and a plain text style so that
// positions can be worked out by hand, and turns off labels, smoothing and the minimum length.
// Each test then builds a surface with Grid, sets the fields it is about, runs the generator and
// reads the result back from the record table through Plines and Texts.
class ContourTest : public DtmModelTest {
protected:
  void SetUp() override {
    DtmModelTest::SetUp();
    int32_t error = 0;
    minor_ = layer_Add("MINOR", 3, 3, 1, 1, 0, 1, 0, &error);
    major_ = layer_Add("MAJOR", 5, 5, 2, 1, 0, 1, 0, &error);
    ASSERT_GT(major_, 0);
    // Square glyphs give every character a known width, which BoxWidth depends on. Both fonts are
    // in place before the default styles are added below.
    fonts_.Put("vaderod", corvex::testing::FontFile(corvex::testing::SquareGlyphs()));
    fonts_.Put("symbol", corvex::testing::FontFile(corvex::testing::SquareGlyphs()));
    // Style() uses the index from style_Find without checking it, so the style must exist before
    // the first call; a result of -1 would index far outside the table.
    if (style_Find("vaderod") < 0) {
      ASSERT_EQ(style_AddDefaults(), 0);
    }
    Style().widthRatio = 1;
    TextHeight(1);
    // The margin round a label is 0.4 of the text height on each side. At height 1 this adds 0.8
    // to the width in BoxWidth and makes the box 1.8 high.
    settings_Groups()->draft.gapFactor = 0.4;
    view_SetCurrent(0);
    // Plain contours unless a test asks for more.
    Set(ContourGroup::kLabels, 0);
    Set(ContourGroup::kSmoothing, 0);
    Group().reals[ContourGroup::kMinimumLength] = 0;
  }
  TextStyle &Style() { return style_Table()->styles[static_cast<std::size_t>(style_Find("vaderod"))]; }
  // The label height in the view (the view's text scale taken off the style's).
  void TextHeight(double h) {
    for (float &v : Style().height)
      v = static_cast<float>(h / dntype_ViewTextHeight(1, 0));
  }
  ContourGroup &Group() { return settings_Groups()->contour; }
  void Set(int field, int value) { Group().ints[field] = value; }
  void Interval(double v) { Group().reals[ContourGroup::kInterval] = v; }

  // An n x n grid at `spacing` from the origin, numbered row by row from 1.
  void Grid(int n, double spacing, const std::function<double(double, double)> &z) {
    // The point at column i and row j gets number j * n + i + 1. In an 11 by 11 grid point 60 is
    // column 4 of row 5, at (40, 50) for spacing 10. The surface is linked only once all the
    // points are in.
    int32_t number = 1;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i, ++number)
        Pt(number, i * spacing, j * spacing, z(i * spacing, j * spacing));
    Link();
  }
  std::vector<Pline> Plines() {
    std::vector<Pline> out;
    // Record numbers start at 1 and the high water mark is itself a valid number. Deleted records
    // leave holes, so a null body is skipped.
    for (int32_t r = 1; r <= rec_HighWater(); ++r) {
      RecordBody *b = rec_GetBody(r);
      if (!b || b->Type() != corvex::PLINE)
        continue;
      Pline p;
      p.record = r;
      p.layer = b->h.layer;
      p.linetype = b->h.linetype;
      char name[64] = {};
      int kind = 0;
      double station = 0;
      dntype_PlineGetHeader(r, name, &kind, &station, &p.z);
      for (int i = 1; i <= dntype_PlineCpCount(r); ++i) {
        GEO_Point q{};
        dntype_PlineGetCp(r, i, &q.x, &q.y);
        p.cps.push_back(q);
      }
      out.push_back(p);
    }
    // Callers index the result by rising elevation. Pieces of one contour share their z and come
    // in no fixed order, so tests that cut gaps must pick them out by z.
    std::sort(out.begin(), out.end(), [](const Pline &a, const Pline &b) { return a.z < b.z; });
    return out;
  }
  // Texts come back in record order, unlike Plines, so a test that needs them by position sorts
  // them itself.
  std::vector<Text> Texts() {
    std::vector<Text> out;
    for (int32_t r = 1; r <= rec_HighWater(); ++r) {
      RecordBody *b = rec_GetBody(r);
      if (!b || b->Type() != corvex::TEXT)
        continue;
      Text t;
      t.record = r;
      t.layer = b->h.layer;
      double z = 0, height = 0, ratio = 0, slant = 0, box[8] = {};
      int font = 0, kind = 0, length = 0;
      char s[256] = {};
      dntype_GetTextRec(r, &t.x, &t.y, &z, &font, &height, &t.angle, &ratio, &slant, &kind,
                        &length, s, box);
      t.s = s;
      out.push_back(t);
    }
    return out;
  }
  // The label box width of a text at height 1 (square glyphs, margin 0.4).
  static double BoxWidth(const std::string &s) { return static_cast<double>(s.size()) - 1.0 / 3 + 0.8; }

  corvex::testing::FontDir fonts_;
  int minor_ = 0, major_ = 0;
};

// Rises from 0.5 at x = 0 to 8.5 at x = 100, so a level L lies on the straight line x = (L - 0.5)
// / 0.08. Level 2 is at 18.75, level 4 at 43.75 and level 8 at 93.75.
double PlaneX(double x, double) { return 0.5 + 0.08 * x; }

// Levels are addressed by a whole index that may be negative. Kind 0 multiplies it by the
// interval; kind 1 runs through 1 to 9 times each power of ten, mirrored below zero.
TEST(ContourLevels, IndexRangesLevelsAndTheMajorRule) {
  struct Case {
    int kind;
    double interval, lowest, highest, first, last;
  } cases[] = {
      {0, 2, 0.5, 9.5, 1, 4},    // 2, 4, 6, 8
      {0, 2, 0.5, 10.0, 1, 5},   // 10 too, level with the highest point
      {0, 2, -3, -0.5, -1, -1},  // -2
      {0, 1, -4.5, -2.5, -4, -3}, // -4, -3
      {1, 0, 0.5, 150, -1, 20},  // -1, 0, 1 .. 9, 10 .. 90, 100, 200
  };
  // For kind 0 the range holds just the levels within the heights: -4.5 to -2.5 at interval 1
  // gives -4 and -3. For kind 1 it is wider than the data: with heights 0.5 to 150 the levels -1,
  // 0 and 200 are included although no surface point reaches them.
  for (const Case &c : cases) {
    double first = 0, last = 0;
    contour::IndexRange(c.kind, c.interval, c.lowest, c.highest, &first, &last);
    EXPECT_EQ(first, c.first) << c.lowest;
    EXPECT_EQ(last, c.last) << c.highest;
  }
  std::vector<double> levels;
  for (int64_t c = -1; c <= 20; ++c)
    levels.push_back(contour::Level(1, c, 0));
  const std::vector<double> expected = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                        20, 30, 40, 50, 60, 70, 80, 90, 100, 200};
  EXPECT_EQ(levels, expected);
  // Index 11 is 20, because 10 to 19 stand for 10 to 100 in tens, and the negative index gives the
  // same level with its sign changed.
  EXPECT_EQ(contour::Level(1, -11, 0), -20);
  EXPECT_EQ(contour::Level(0, -3, 2.5), -7.5);
  // Kind 0: indices 0, 5, 10 with every 5; all with 1; none with 0.
  for (int64_t c = -6; c <= 11; ++c) {
    EXPECT_EQ(contour::Every(0, 5, c), c % 5 == 0) << c;
    EXPECT_TRUE(contour::Every(0, 1, c));
    EXPECT_FALSE(contour::Every(0, 0, c));
  }
  // Kind 1 on |c| - 1: levels 1, 6, 20, 70 of the crossed ones.
  std::vector<double> majors;
  // Counting from |c| - 1 makes index 1 a major one. With every 5 the indices are 1, 6, 11 and 16,
  // and 11 and 16 fall in the tens as 20 and 70.
  for (int64_t c = 1; c <= 19; ++c)
    if (contour::Every(1, 5, c))
      majors.push_back(contour::Level(1, c, 0));
  EXPECT_EQ(majors, (std::vector<double>{1, 6, 20, 70}));
}

TEST(ContourLevels, LabelTexts) {
  EXPECT_EQ(contour::LabelText(12.5, false), "12.5");
  EXPECT_EQ(contour::LabelText(10, false), "10");
  EXPECT_EQ(contour::LabelText(12.5, true), "-12.5");
  EXPECT_EQ(contour::LabelText(0, true), "0");
  EXPECT_EQ(contour::LabelText(0.125, false), "0.125");
  EXPECT_EQ(contour::LabelText(-3.0000004, false), "-3");
}

TEST_F(ContourTest, ElevationChainIsStableFromDescendingRecordOrder) {
  const double z[6] = {5, 2, 5, 1, 2, 5};
  for (int k = 0; k < 6; ++k)
    Pt(k + 1, k, k * k % 7, z[k]);
  // A link of 1 marks a point as taking part in the sort, which then overwrites the same field
  // with the number of the next point. Point 4 is left unmarked, so the lowest point is 5 at
  // elevation 2 and not point 4 at elevation 1.
  for (int32_t p = 1; p <= 6; ++p)
    if (p != 4)
      static_cast<PointBody *>(rec_GetBody(*rec_PointEntry(p)))->h.link = 1;
  int32_t lowest = 0, highest = 0, count = 0;
  dtm_SortPointsByElevation(&lowest, &highest, &count);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(lowest, 5);
  EXPECT_EQ(highest, 1);
  std::vector<int32_t> order;
  // The chain ends at a link of 0. The size limit stops the loop if a faulty sort links the chain
  // into a ring.
  for (int32_t p = lowest; p && order.size() < 10;
       p = static_cast<int32_t>(static_cast<PointBody *>(rec_GetBody(*rec_PointEntry(p)))->h.link))
    order.push_back(p);
  // Equal elevations keep descending record order: 5 before 2 at elevation 2, then 6, 3 and 1 at
  // elevation 5.
  EXPECT_EQ(order, (std::vector<int32_t>{5, 2, 6, 3, 1}));
}

// Ties many to a bucket, signed zeros and a range wide enough to put nearly all points in
// one bucket: the chain is still the stable order by elevation.
TEST_F(ContourTest, ElevationChainHoldsTiesZerosAndWideRanges) {
  std::vector<double> z;
  for (int k = 0; k < 90; ++k) {
    if (k % 2 == 0)
      z.push_back(3.0);
    else if (k % 5 == 1)
      z.push_back(k % 10 == 1 ? -0.0 : 0.0);
    else
      z.push_back(std::ldexp(static_cast<double>((k * 37) % 19) - 9.0, -(k % 7) * 150));
  }
  // These two values stretch the range to two million while the other elevations stay within 9 of
  // zero, which is what crowds them together. They also make point 8 the highest.
  z[7] = 1e6;
  z[9] = -1e6;
  // The next double above 3.0. It has to come after all the points at exactly 3.0, so a sort that
  // compares with a tolerance would fail here.
  z[13] = 3.0000000000000004;
  for (std::size_t k = 0; k < z.size(); ++k)
    Pt(static_cast<int32_t>(k + 1), static_cast<double>(k), static_cast<double>(k * k % 11), z[k]);
  std::vector<std::pair<double, int32_t>> expected; // descending record order, then by z
  for (int32_t r = rec_HighWater(); r >= 1; --r)
    if (auto *b = rec_GetBody(r); b && b->Type() == corvex::POINT) {
      auto *p = static_cast<PointBody *>(b);
      p->h.link = 1;
      expected.emplace_back(p->z, static_cast<int32_t>(p->number & 0x3FFFFFF));
    }
  // Only the elevation is compared. Comparing whole pairs would order ties by point number and
  // lose the descending record order; -0.0 and 0.0 count as equal here and so are ties too.
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  int32_t lowest = 0, highest = 0, count = 0;
  dtm_SortPointsByElevation(&lowest, &highest, &count);
  ASSERT_EQ(count, static_cast<int32_t>(z.size()));
  std::vector<int32_t> order;
  for (int32_t p = lowest; p && order.size() <= z.size();
       p = static_cast<int32_t>(static_cast<PointBody *>(rec_GetBody(*rec_PointEntry(p)))->h.link))
    order.push_back(p);
  ASSERT_EQ(order.size(), expected.size());
  for (std::size_t k = 0; k < order.size(); ++k)
    EXPECT_EQ(order[k], expected[k].second) << k;
  EXPECT_EQ(highest, 8);
}

TEST_F(ContourTest, PlaneGivesStraightContoursFromHullToHull) {
  Grid(11, 10, PlaneX);
  // A drain bit on a link and a reference word on a point off the model survive.
  dntype_PtSetLinkKind(1, 1, 0);
  auto *body = static_cast<PointBody *>(rec_GetBody(*rec_PointEntry(60)));
  // Bit 30 of a link word and the link of a point added after linking are data that the generator
  // must leave alone. Both are set before the run and checked after it.
  body->Links()[0] |= 1u << 30;
  int32_t other = rectest::AddPoint(500, 500, 500, 1);
  rec_GetBody(other)->h.link = 1;
  Interval(2);
  ASSERT_EQ(DN_GenerateContours(0, layer_, minor_, major_), 0);
  std::vector<Pline> p = Plines();
  ASSERT_EQ(p.size(), 4u);
  for (std::size_t k = 0; k < p.size(); ++k) {
    const double level = 2.0 * static_cast<double>(k + 1);
    EXPECT_DOUBLE_EQ(p[k].z, level);
    EXPECT_EQ(p[k].layer, minor_);
    ASSERT_EQ(p[k].cps.size(), 2u) << level;
    const double x = (level - 0.5) / 0.08;
    for (const GEO_Point &q : p[k].cps)
      EXPECT_NEAR(q.x, x, 1e-7);
    EXPECT_NEAR(std::fabs(p[k].cps[0].y - p[k].cps[1].y), 100, 1e-7);
  }
  EXPECT_TRUE(body->Links()[0] & (1u << 30));
  EXPECT_EQ(rec_GetBody(other)->h.link, 1u);
  // All 121 grid points must come out with a zero link and with bit 31 clear in the number and in
  // each link word. Anything left behind would be read as part of the data by the next run.
  for (int32_t q = 1; q <= 121; ++q) {
    auto *b = static_cast<PointBody *>(rec_GetBody(*rec_PointEntry(q)));
    EXPECT_EQ(b->h.link, 0u) << q;
    EXPECT_FALSE(b->number & (1u << 31)) << q;
    for (int i = 0; i < b->h.count; ++i)
      EXPECT_FALSE(b->Links()[i] & (1u << 31)) << q;
  }

  // Again with delete old: replaced; without it: added.
  ASSERT_EQ(DN_GenerateContours(0, layer_, minor_, major_), 0);
  EXPECT_EQ(Plines().size(), 4u);
  // With delete old off, the four new contours join the four already there.
  Set(ContourGroup::kDeleteOld, 0);
  ASSERT_EQ(DN_GenerateContours(0, layer_, minor_, major_), 0);
  EXPECT_EQ(Plines().size(), 8u);
}

TEST_F(ContourTest, LevelThroughAColumnOfVerticesAndOneElevation) {
  Grid(11, 10, PlaneX);
  // 4.5 is the height of the column at x = 50, so the level runs through vertices instead of
  // across edges. It must still give one contour of two points, without doubled pieces. The
  // argument before the elevation picks the major layer when 1 and the minor layer when 0.
  ASSERT_EQ(DN_GenerateContourAtElev(0, layer_, minor_, major_, 1, 4.5), 0);
  std::vector<Pline> p = Plines();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].layer, major_);
  ASSERT_EQ(p[0].cps.size(), 2u);
  for (const GEO_Point &q : p[0].cps)
    EXPECT_NEAR(q.x, 50, 1e-7);
  ASSERT_EQ(DN_GenerateContourAtElev(0, layer_, minor_, major_, 0, 2.5), 0);
  EXPECT_EQ(Plines().size(), 2u) << "no old contours deleted for one elevation";
  EXPECT_EQ(Plines()[0].layer, minor_);
}

// Elevations crowded at the low end: the six lowest columns (66 points, 11 level with each
// other in each) share one of the chain sort's 60 buckets. Each level still crosses every
// row where the column elevations 0.5 + 10 (x/100)^6 put it, one among the crowd too.
TEST_F(ContourTest, ElevationsCrowdedInOneBucketContourInPlace) {
  Grid(11, 10, [](double x, double) { return 0.5 + 10 * std::pow(x / 100, 6); });
  Interval(1);
  ASSERT_EQ(DN_GenerateContours(0, layer_, minor_, major_), 0);
  // Heights are linear between columns, so the crossings do not lie on the curve itself. For level
  // 1 the columns at 60 and 70 stand at 0.96656 and 1.67649, which gives x = 60 + 10 * 0.03344 /
  // 0.70993 = 60.471.
  const double x[10] = {60.47103235530264, 72.2389010000346,  79.15955569396864, 83.26242030174862,
                        86.97579252646706, 90.39608672547106, 92.53028967536639, 94.6644926252617,
                        96.79869557515703, 98.93289852505234};
  std::vector<Pline> p = Plines();
  ASSERT_EQ(p.size(), 10u);
  for (std::size_t k = 0; k < p.size(); ++k) {
    EXPECT_DOUBLE_EQ(p[k].z, static_cast<double>(k + 1));
    ASSERT_EQ(p[k].cps.size(), 2u) << k;
    for (const GEO_Point &q : p[k].cps)
      EXPECT_NEAR(q.x, x[k], 1e-9) << k;
    EXPECT_NEAR(std::fabs(p[k].cps[0].y - p[k].cps[1].y), 100, 1e-9) << k;
  }
  // Between the columns at 0.54096 and 0.65625.
  ASSERT_EQ(DN_GenerateContourAtElev(0, layer_, minor_, major_, 0, 0.6), 0);
  p = Plines();
  ASSERT_EQ(p.size(), 11u);
  ASSERT_EQ(p[0].cps.size(), 2u);
  for (const GEO_Point &q : p[0].cps)
    EXPECT_NEAR(q.x, 45.120999219359874, 1e-9);
}

TEST_F(ContourTest, LevelKindOneAndTheMajorLayer) {
  Grid(11, 10, [](double x, double) { return 0.5 + 1.495 * x; });
  Set(ContourGroup::kLevelKind, 1);
  ASSERT_EQ(DN_GenerateContours(0, layer_, minor_, major_), 0);
  std::vector<Pline> p = Plines();
  // The heights run from 0.5 to 150, so the levels 1 to 9 and 10 to 100 in tens are crossed: 9 +
  // 10 = 19. Levels in the index range that the surface does not reach leave no record.
  ASSERT_EQ(p.size(), 19u);
  std::vector<double> majors;
  for (const Pline &q : p)
    if (q.layer == major_)
      majors.push_back(q.z);
  EXPECT_EQ(majors, (std::vector<double>{1, 6, 20, 70}));
  EXPECT_DOUBLE_EQ(p.back().z, 100);
}

TEST_F(ContourTest, MinimumLengthDropsShortContours) {
  // A small hill: the contour at 9 is a short closed loop round the top.
  Grid(5, 10, [](double x, double y) { return x == 20 && y == 20 ? 10.0 : 1.0; });
  // Interval 8 leaves the single level 8 between the heights 1 and 10. On the grid lines it passes
  // about 2.2 from the top, so the length of the loop lies between the two minimum lengths tried
  // here.
  Interval(8);
  Group().reals[ContourGroup::kMinimumLength] = 100;
  ASSERT_EQ(DN_GenerateContours(0, layer_, minor_, major_), 0);
  EXPECT_TRUE(Plines().empty());
  Group().reals[ContourGroup::kMinimumLength] = 1;
  ASSERT_EQ(DN_GenerateContours(0, layer_, minor_, major_), 0);
  std::vector<Pline> p = Plines();
  ASSERT_EQ(p.size(), 1u);
  // A closed contour repeats its first point as its last, and the two must be exactly equal, not
  // merely near.
  EXPECT_EQ(p[0].cps.front().x, p[0].cps.back().x);
  EXPECT_EQ(p[0].cps.front().y, p[0].cps.back().y);
}

TEST_F(ContourTest, SmoothingRepeatsTheNodesOfSmoothLinks) {
  Grid(5, 10, [](double x, double) { return x; });
  for (int kind = 0; kind <= 2; ++kind) {
    // Links are stored at both of their end points, so the kind is set from every point to keep
    // the two sides the same.
    for (int32_t q = 1; q <= 25; ++q)
      for (int i = 1; i <= dntype_PtLinkCount(q); ++i)
        dntype_PtSetLinkKind(q, i, kind);
    std::vector<std::vector<GEO_Point3d>> smooth, plain;
    ASSERT_EQ(contour::Traces(layer_, 15, 1, &smooth), 0);
    ASSERT_EQ(contour::Traces(layer_, 15, 0, &plain), 0);
    ASSERT_EQ(smooth.size(), 1u);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].size(), 2u); // the straight run filtered to its ends
    // The contour x = 15 crosses every row's edge and the diagonals between: 9 crossings.
    const std::size_t crossings = kind == 0 ? 2 : 9;
    // A crossing on a link of kind 1 is written twice and on kind 2 three times, giving 18 and 27
    // points. Kind 0 has nothing to smooth, so the straight run still shrinks to its 2 ends.
    EXPECT_EQ(smooth[0].size(), crossings * static_cast<std::size_t>(kind + 1)) << kind;
  }
}

TEST_F(ContourTest, DepressionsTakeTheirLinetype) {
  Set(ContourGroup::kDepressions, 1);
  Group().c16 = 7;
  Interval(2);
  // A bowl: only the innermost closed contour is a depression (it lies inside the next).
  Grid(7, 10, [](double x, double y) { return std::max(std::fabs(x - 30), std::fabs(y - 30)) / 5 + 0.5; });
  ASSERT_EQ(DN_GenerateContours(0, layer_, minor_, major_), 0);
  std::vector<Pline> p = Plines();
  ASSERT_EQ(p.size(), 3u); // 2, 4 and 6, all inside the rim at 6.5
  // The rings of the bowl stand at 0.5, 2.5, 4.5 and 6.5, so 2, 4 and 6 are all closed with their
  // low side inside. Only 2 has no other contour within it, and only it takes linetype 7 from c16.
  EXPECT_EQ(p[0].linetype, 7);
  EXPECT_EQ(p[1].linetype, 1);
  EXPECT_EQ(p[2].linetype, 1);
}

TEST_F(ContourTest, PeaksAndRaisedInsidesAreNoDepressions) {
  Set(ContourGroup::kDepressions, 1);
  Group().c16 = 7;
  Interval(3);
  // A moat: the contour at 3 round the low ring holds the peak; the one round the peak
  // has its low side outside.
  Grid(7, 10, [](double x, double y) {
    // The distance is the larger of the two offsets, so the rings are squares along the grid
    // lines. It can be compared exactly because the coordinates are whole multiples of 10.
    const double r = std::max(std::fabs(x - 30), std::fabs(y - 30));
    return r == 0 ? 8.0 : r == 10 ? 1.0 : 5.0;
  });
  ASSERT_EQ(DN_GenerateContourAtElev(0, layer_, minor_, major_, 0, 3), 0);
  std::vector<Pline> p = Plines();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].linetype, 1);
  EXPECT_EQ(p[1].linetype, 1);
}

// Adds labels to the plane of PlaneX. Every contour is 100 long and the label spacing is also 100,
// which leaves room for one label at the middle, at y = 50. Gaps start switched off, so a contour
// stays one record unless a test turns them on.
class ContourLabelTest : public ContourTest {
protected:
  void SetUp() override {
    ContourTest::SetUp();
    Set(ContourGroup::kLabels, 1);
    Set(ContourGroup::kGap, 0);
    Set(ContourGroup::kLabelEvery, 1);
    Group().reals[ContourGroup::kLabelSpacing] = 100;
    Grid(11, 10, PlaneX);
    Interval(2);
  }
};

TEST_F(ContourLabelTest, OneLabelAtTheMiddleOfEachContour) {
  Group().c15 = 3;
  ASSERT_EQ(DN_GenerateContours(0, layer_, minor_, major_), 0);
  std::vector<Text> t = Texts();
  ASSERT_EQ(t.size(), 4u);
  for (const Text &q : t) {
    const double level = std::stod(q.s);
    EXPECT_NEAR(q.x, (level - 0.5) / 0.08, 1e-7) << q.s;
    EXPECT_NEAR(q.y, 50, 1e-7);
    // The contour may be traced upward or downward, so the sign of the angle is left open.
    EXPECT_NEAR(std::fabs(q.angle), 90, 1e-4);
    EXPECT_EQ(q.layer, minor_);
    int c1 = 0, c2 = 0, c3 = 0, c4 = 0;
    int32_t r1 = 0, r2 = 0;
    double v1 = 0, v2 = 0, v3 = 0;
    EXPECT_EQ(dntype_GetTextLeader(q.record, &c1, &c2, &c3, &c4, &r1, &r2, &v1, &v2, &v3), 1);
    EXPECT_EQ(c1, 3);
  }
  EXPECT_EQ(Plines().size(), 4u);
  // A second run with delete old replaces the texts too.
  ASSERT_EQ(DN_GenerateContours(0, layer_, minor_, major_), 0);
  EXPECT_EQ(Texts().size(), 4u);
}

TEST_F(ContourLabelTest, GapHidesTheContourUnderTheBox) {
  Set(ContourGroup::kGap, 1);
  Interval(4); // 4 and 8
  ASSERT_EQ(DN_GenerateContours(0, layer_, minor_, major_), 0);
  std::vector<Pline> p = Plines();
  ASSERT_EQ(p.size(), 4u); // each contour in two pieces
  const double w = BoxWidth("4");
  std::vector<double> ends;
  for (const Pline &q : p)
    if (q.z == 4)
      for (const GEO_Point &c : q.cps)
        ends.push_back(c.y);
  std::sort(ends.begin(), ends.end());
  ASSERT_EQ(ends.size(), 4u);
  // The box of a single character is 1 - 1/3 + 0.8 = 1.467 wide, so the pieces stop at about
  // 49.267 and 50.733. The outer two values are the ends on the hull.
  EXPECT_NEAR(ends[1], 50 - w / 2, 1e-6);
  EXPECT_NEAR(ends[2], 50 + w / 2, 1e-6);
}

TEST_F(ContourLabelTest, EndLabelsAndShortContours) {
  Set(ContourGroup::kEndLabels, 1);
  Interval(4);
  ASSERT_EQ(DN_GenerateContours(0, layer_, minor_, major_), 0);
  std::vector<Text> t = Texts();
  ASSERT_EQ(t.size(), 4u); // both ends of 4 and 8; spacing 100 leaves no room between
  const double w = BoxWidth("4");
  std::vector<double> ys;
  for (const Text &q : t)
    if (q.s == "4")
      ys.push_back(q.y);
  std::sort(ys.begin(), ys.end());
  ASSERT_EQ(ys.size(), 2u);
  // End labels sit outside the contour, their centres half a box beyond its ends, at about -0.733
  // and 100.733. They leave the line itself uncut.
  EXPECT_NEAR(ys[0], -w / 2, 1e-6);
  EXPECT_NEAR(ys[1], 100 + w / 2, 1e-6);
  // A box wider than half the contour: no label at all.
  TextHeight(60);
  ASSERT_EQ(DN_GenerateContours(0, layer_, minor_, major_), 0);
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(Plines().size(), 2u);
}

TEST_F(ContourLabelTest, CrowdedLabelsOffSkipsSteepPlaces) {
  Interval(0.1); // 0.1 / 0.08 = 1.25 between contours, under the box height 1.8
  // The 20th, 40th, 60th and 80th levels are 2, 4, 6 and 8, so at most four contours ask for a
  // label. That is the count expected once crowded labels are allowed.
  Set(ContourGroup::kLabelEvery, 20);
  ASSERT_EQ(DN_GenerateContours(0, layer_, minor_, major_), 0);
  EXPECT_TRUE(Texts().empty());
  EXPECT_FALSE(Plines().empty());
  Set(ContourGroup::kCrowded, 1);
  ASSERT_EQ(DN_GenerateContours(0, layer_, minor_, major_), 0);
  EXPECT_EQ(Texts().size(), 4u); // 2, 4, 6, 8
}

TEST_F(ContourLabelTest, MissingStyleTurnsLabelsOffAndABadFontFails) {
  // The length of 7 takes in the closing zero, without which the rest of the former name would
  // still be read. An unknown style only costs the labels; a style that exists but names an
  // unusable font makes the whole run fail.
  std::memcpy(Group().texts + ContourGroup::kStyleAt, "nosuch\0", 7);
  ASSERT_EQ(DN_GenerateContours(0, layer_, minor_, major_), 0);
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(Plines().size(), 4u);
  std::memcpy(Group().texts + ContourGroup::kStyleAt, "vaderod", 8);
  Style().font = 99;
  EXPECT_EQ(DN_GenerateContours(0, layer_, minor_, major_), -1);
}

TEST_F(ContourLabelTest, LockedLayerRefusesWithMessage160) {
  Set(ContourGroup::kDeleteOld, 0);
  ASSERT_EQ(DN_GenerateContours(0, layer_, minor_, major_), 0);
  const std::size_t before = Plines().size();
  char name[17] = {};
  int colour = 0, pc = 0, lt = 0, sel = 0, lock = 0, on = 0, linked = 0, pen = 0;
  // The current properties are read first and handed back unchanged, so that only the lock
  // differs. The major layer is locked although these contours go to the minor one: a lock on
  // either target refuses the run before anything is written.
  layer_GetInfo(major_, name, &colour, &pc, &lt, &sel, &lock, &on, &linked, &pen);
  layer_Set(major_, name, colour, pc, lt, sel, 1, on, linked, 0, pen);
  // Clears the earlier messages, so a 160 found below can only come from the refused calls.
  corvex::testing::FakeHost::Get().Reset();
  EXPECT_EQ(DN_GenerateContours(0, layer_, minor_, major_), -1);
  EXPECT_EQ(DN_GenerateContourAtElev(0, layer_, minor_, major_, 0, 3), -1);
  EXPECT_EQ(Plines().size(), before);
  bool found = false;
  for (const auto &[code, data] : corvex::testing::FakeHost::Get().dataMessages)
    found |= code == 160;
  EXPECT_TRUE(found);
}

TEST_F(ContourLabelTest, PicksLabelAtTheFootAndCutTheGap) {
  Set(ContourGroup::kLabels, 0);
  Interval(4);
  ASSERT_EQ(DN_GenerateContours(0, layer_, minor_, major_), 0);
  std::vector<Pline> p = Plines();
  ASSERT_EQ(p.size(), 2u);
  RecordBody *b = rec_GetBody(p[0].record);
  // Values that differ from those the generator gives, so the check after the rewrite shows that
  // they were carried over from the old record.
  b->h.colour = 9;
  b->h.linetype = 4;
  // Without gap: a text at the foot, the record kept.
  ASSERT_EQ(DN_LabelContourPoint(p[0].cps[0].x + 3, 30, 0, p[0].record), 0);
  std::vector<Text> t = Texts();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].s, "4");
  EXPECT_NEAR(t[0].x, 43.75, 1e-7);
  EXPECT_NEAR(t[0].y, 30, 1e-7);
  EXPECT_EQ(Plines().size(), 2u);
  // With gap: the record written again in two pieces with its properties.
  Set(ContourGroup::kGap, 1);
  ASSERT_EQ(DN_LabelContourPoint(40, 70, 0, p[0].record), 0);
  EXPECT_EQ(Texts().size(), 2u);
  // The cut contour is written as new records and the old one is deleted, so neither its number
  // nor the pointer b may be used from here on. Three polylines remain: two pieces at 4 and the
  // untouched one at 8.
  EXPECT_EQ(rec_GetBody(p[0].record), nullptr);
  std::vector<Pline> after = Plines();
  ASSERT_EQ(after.size(), 3u);
  for (const Pline &q : after) {
    if (q.z != 4)
      continue;
    EXPECT_EQ(q.layer, minor_);
    EXPECT_EQ(rec_GetBody(q.record)->h.colour, 9);
    EXPECT_EQ(q.linetype, 4);
  }
  // Refused: no record.
  EXPECT_EQ(DN_LabelContourPoint(40, 70, 0, 99999), -1);
}

TEST_F(ContourLabelTest, FailedRewriteKeepsTheOldContour) {
  Set(ContourGroup::kLabels, 0);
  Set(ContourGroup::kGap, 1);
  Interval(4);
  ASSERT_EQ(DN_GenerateContours(0, layer_, minor_, major_), 0);
  std::vector<Pline> p = Plines();
  ASSERT_EQ(p.size(), 2u);
  // Room for the text and one piece of the two the gap makes.
  int32_t error = 0;
  // Fills the table until two records are free. The text takes one and the first piece the other,
  // so writing the second piece must fail.
  while (rec_HighWater() < rec_Table()->maxRec - 2 && !error)
    rec_Add(corvex::PLINE, 0, 0, &error);
  ASSERT_EQ(error, 0);
  corvex::testing::FakeHost::Get().Reset();
  // The call still returns 0, so a caller learns of the failure only through the reported error.
  // The old contour can survive because it is deleted only after all the pieces have been written.
  EXPECT_EQ(DN_LabelContourPoint(40, 70, 0, p[0].record), 0); // the failure is reported
  ASSERT_NE(rec_GetBody(p[0].record), nullptr);
  EXPECT_EQ(dntype_PlineCpCount(p[0].record), 2);
  EXPECT_EQ(rec_GetBody(rec_Table()->maxRec), nullptr) << "the piece written is taken back";
  const auto &errors = corvex::testing::FakeHost::Get().errors;
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const auto &e) { return e.code != 0; }));
}

TEST_F(ContourLabelTest, CrossLabelsEverySelectedRecordWhereTheLineMeetsIt) {
  Set(ContourGroup::kLabels, 0);
  ASSERT_EQ(DN_GenerateContours(0, layer_, minor_, major_), 0);
  std::vector<Pline> p = Plines();
  ASSERT_EQ(p.size(), 4u);
  // Marks the contours at 2 and 6. The line at y = 20 meets all four, so two texts show that
  // contours outside the selection are passed over. The flag is added to those already set, which
  // must be kept.
  for (int k : {0, 2})
    rec_SetFlags(p[static_cast<std::size_t>(k)].record,
                 rec_GetFlags(p[static_cast<std::size_t>(k)].record) | corvex::flag::kSelect1);
  ASSERT_EQ(DN_LabelContourCross(0, 20, 0, 100, 20, 0), 0);
  std::vector<Text> t = Texts();
  ASSERT_EQ(t.size(), 2u);
  std::sort(t.begin(), t.end(), [](const Text &a, const Text &b) { return a.x < b.x; });
  EXPECT_EQ(t[0].s, "2");
  EXPECT_NEAR(t[0].x, 18.75, 1e-7);
  EXPECT_NEAR(t[0].y, 20, 1e-7);
  EXPECT_EQ(t[1].s, "6");
}

} // namespace
