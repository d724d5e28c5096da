// Segment labels: styles and abbreviations, the view traverse, set-element labels, segment
// texts with their end marks, creating and finding segment texts, and text frames.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/runtime/engine.h"
#include "core/records/layer.h"
#include "core/file/mainblock.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/sets.h"
#include "core/runtime/settings.h"
#include "core/records/style.h"
#include "core/records/table.h"
#include "core/runtime/undo.h"
#include "core/records/var.h"
#include "drafting/device.h"
#include "core/records/fonts.h"
#include "drafting/text.h"
#include "drafting/lab_seg.h"
#include "drafting/plotter.h"
#include "drafting/tests/font_fixture.h"
#include "core/records/views.h"
#include "core/runtime/fmt.h"
#include "edit/polyrec.h"
#include "drafting/tests/draft_fixture.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"
#include "testing/test_points.h"

using namespace corvex;
using namespace corvex::seglab;
using corvex::testing::FakeHost;

namespace {

// The default tolerance. Where 1e-9 appears instead, the expected value follows from the same
// doubles; wider ones such as 1e-5 allow for values that pass through float fields or rounded
// constants.
constexpr double kTol = 1e-6;
// The code of a value that is not shown. It is the byte 0x80 read as a signed char, the same byte
// that Codes() fills in, so a table row with X and a style cleared by Codes() read alike.
constexpr int8_t X = -128;
constexpr double kRadPerDegree = 0.017453292519943295;

// One call of the text sink, in the order of the sink's arguments. The lambda in SetUp fills it by
// position, so the members here and the braces there must change together. The coordinate after y
// is dropped.
struct DrawnText {
  std::string text;
  int layer, pen, font, hJust, vJust;
  double x, y, height, ratio, slant, angle;
};
// One call of the line sink, also filled by position. Frames and leaders made of single lines end
// up here, while those made of several points become polylines and are read back from the record
// table.
struct DrawnLine {
  int layer, pen, linetype;
  double x1, y1, x2, y2;
};

// Every glyph 6 units wide at font height 10.
std::string LabelFont() {
  // Equal advances make a width depend on the number of characters alone. The last advance loses a
  // third, so n characters at height h are 6 (n - 1/3) h / 10 wide: "ABCDE" at height 2 gives 28 *
  // 0.2 = 5.6. All byte values from 1 to 255 get a glyph, so no label character falls back to
  // another one.
  std::map<int, corvex::testing::Glyph> g;
  g[0] = {0, {10, 3, 0}};
  for (int c = 1; c < 256; ++c)
    g[c] = {6, {0}};
  return corvex::testing::FontFile(g);
}

// Sets up a project with one font, one text style and round drafting values, and catches the label
// code's output. Texts and single lines arrive in texts_ and lines_ through the draw sink;
// polylines are found by scanning the record table with Plines() and Cps(). A typical test fills a
// style with Style() and Codes(), makes points and a set or text record, calls the plot function
// and compares with positions worked out from h_, g_ and s_. Both vectors keep growing until a
// test clears them.
class SegLabels : public corvex::testing::DraftingTest {
protected:
  corvex::testing::FontDir fonts_;
  std::vector<DrawnText> texts_;
  std::vector<DrawnLine> lines_;
  int textStyle_ = 0;
  // Text height, gap to the segment and line spacing as a share of the height. One line pitch is
  // (s_ + 1) * h_ = 3. The values 0.25 and 0.5 are exact in binary, so storing them in the float
  // settings below loses nothing.
  double h_ = 2, g_ = 0.25, s_ = 0.5;

  void SetUp() override {
    DraftingTest::SetUp();
    int32_t error = 0;
    if (rec_Table()->maxRec == 0)
      rec_AllocTable(1000, 1000, 0, &error);
    // The file has to exist before the font is added: with the first argument 1, font_AddFontFile
    // refuses a font whose file it cannot find.
    fonts_.Put("lab", LabelFont());
    ASSERT_EQ(font_AddFontFile(1, "lab"), 0);
    // The style height 1.5 differs from h_ on purpose of telling them apart: a stored label style
    // of size 0 takes over 1.5, while the labels drawn here use 2.
    textStyle_ = style_Add("LAB", "lab", 0, 1.5, 1.0, 0, 0, 0, 0, &error);
    ASSERT_GE(textStyle_, 0);
    ASSERT_EQ(text_SelectFont(font_FindIndex("lab")), 0); // read, so that widths are known
    DraftGroup &d = dn_db_Main()->groups.draft;
    // Gap, spacing and detail height are kept per unit system, so they must be written at the
    // index that is current when the labels are laid out.
    const int us = settings_CurrentIndex();
    d.textGap[us] = static_cast<float>(g_);
    d.lineSpacing[us] = static_cast<float>(s_);
    // These give the numbers used in the frame tests: a margin of 0.4 * 2 = 0.8 around a text of
    // height 2, a heading height of 2 * 1.2 = 2.4, and a detail symbol of 0.35 times the plot
    // scale.
    d.gapFactor = 0.4;
    d.headingPercent = 20;
    d.detailHeight[us] = 0.35f;
    for (int32_t &p : d.pens)
      p = 8;
    table_Settings()->segLabelSwitch = 1;
    // The window is opened far beyond the coordinates used here, with the lower corner in the
    // first two values and the upper corner in the last two.
    std::fill(plot_State().window, plot_State().window + 2, -1e9);
    std::fill(plot_State().window + 2, plot_State().window + 4, 1e9);
    // The lambdas hold this fixture's pointer, so the sink must not outlive the test; TearDown
    // puts an empty one back.
    lab_seg_SetDrawSink(
        {[this](const char *t, int layer, int pen, int font, int hj, int vj, double x, double y,
                double, double height, double ratio, double slant, double angle) {
           texts_.push_back({t, layer, pen, font, hj, vj, x, y, height, ratio, slant, angle});
         },
         [this](int layer, int pen, int lt, double x1, double y1, double x2, double y2) {
           lines_.push_back({layer, pen, lt, x1, y1, x2, y2});
         }});
  }
  void TearDown() override { lab_seg_SetDrawSink({}); }

  // The width the layout uses (the font's string width).
  static double W(const std::string &s, double h) {
    // Expected widths come from the same function the layout uses, so these tests check where a
    // text is put and not how its width is measured. The font must have been read before,
    // otherwise the result is 0.
    int lines = 0;
    return font_StrWidth(s.c_str(), font_FindIndex("lab"), 0, h, &lines);
  }

  // Style 5 made drawable: size h_, the test text style, the given line codes.
  SegmentLabelStyle &Style(int index = 5) {
    // Grows the style list up to the index and resets size and text style on every call, but
    // leaves codes, places and the other settings alone. A test can therefore undo a changed size
    // simply by calling Style() again. The reference points into the list, so do not keep it
    // across a call that makes the list grow.
    LabelTableSettings *t = table_Settings();
    while (static_cast<int>(t->segStyles.size()) <= index)
      t->segStyles.emplace_back();
    SegmentLabelStyle &s = t->segStyles[static_cast<std::size_t>(index)];
    s.value = static_cast<float>(h_);
    s.values[1] = textStyle_;
    return s;
  }
  static void Codes(SegmentLabelStyle &s, std::initializer_list<std::pair<int, int>> codes) {
    // Everything is first set to not shown, so a call lists just the values it wants and an empty
    // list hides them all. Keys 0 to 7 are the curve values in codes; 8 and 9 are the distance and
    // bearing positions in flags. A negative code is stored as its low byte: -1 becomes 0xFF and
    // reads back as -1.
    std::memset(s.codes, 0x80, sizeof s.codes);
    s.flags[0] = s.flags[1] = 0x80;
    for (auto [k, v] : codes) {
      if (k < 8)
        s.codes[k] = static_cast<uint8_t>(v);
      else
        s.flags[k - 8] = static_cast<uint8_t>(v);
    }
  }
  // Keys for Codes() beyond the eight curve values: the positions of distance and bearing in a
  // segment text. Set-element labels of straight segments use kArcLen and kChordBrg instead.
  static constexpr int kDist = 8, kBrg = 9;

  // Hands the point number back so that points can be created inside the list given to Set().
  // Braced lists are evaluated from left to right, so they are made in the order written.
  int32_t Point(int32_t n, double x, double y) {
    EXPECT_NE(corvex::testing::AddTestPoint(n, nullptr, x, y, 0), 0);
    return n;
  }
  // The list holds point numbers in order along the set. A negative number between two points is
  // the centre of the arc joining them, as in {1, -3, 2}.
  int32_t Set(std::vector<int32_t> pts) {
    int32_t error = 0;
    return dntype_NewSetRec(0, static_cast<int>(pts.size()), pts.data(), &error);
  }
  static void LabelElement(int32_t set, int element, int style) {
    // Elements count from 1 while both arrays start at 0. A labelled element carries its style
    // number in styles and bit 30 in its element word; bit 31 of the same word is the flip bit
    // that the westward test sets.
    auto *b = static_cast<SetBody *>(rec_GetBody(set));
    b->styles[static_cast<std::size_t>(element - 1)] = static_cast<uint8_t>(style);
    b->Elements()[element - 1] |= 1u << 30;
  }
  int32_t Text(const char *string, double x = 0, double y = 0, double height = 2) {
    // The record function takes a writable char pointer, hence the copy. The default height 2
    // equals h_, so a test that needs to tell the record's height from the style's size must pass
    // another one.
    std::string s = string;
    int32_t error = 0;
    return dntype_NewTextRec(0, font_FindIndex("lab"), 0, 0, 0, x, y, 0, height, 0, 1, 0, s.data(),
                             &error);
  }
  std::string Joined() const {
    // Labels along an arc are drawn in pieces, each at its own place and angle, so the whole
    // string has to be put together from the recorded calls in drawing order.
    std::string s;
    for (const DrawnText &t : texts_)
      s += t.text;
    return s;
  }
  static int CountType(int type) {
    // Record numbers start at 1, and a deleted record below the high-water mark has no body, so
    // the body is checked before the type is asked for.
    int n = 0;
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      if (rec_GetBody(r) && rec_GetType(r) == type)
        ++n;
    return n;
  }
  static std::vector<int32_t> Plines() {
    // The result is in ascending record number. Tests that index it, such as the frame at 0
    // followed by its leaders, depend on records being taken in the order in which they are drawn.
    std::vector<int32_t> out;
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      if (rec_GetBody(r) && rec_GetType(r) == PLINE)
        out.push_back(r);
    return out;
  }
  static std::vector<GEO_Point> Cps(int32_t pline) {
    // Control points count from 1. For a curved point this is the corner the curve is built on,
    // not a point on the curve, so comparisons made with these points look at the control polygon.
    std::vector<GEO_Point> out;
    for (int i = 1; i <= dntype_PlineCpCount(pline); ++i) {
      GEO_Point p{};
      dntype_PlineGetCp(pline, i, &p.x, &p.y);
      out.push_back(p);
    }
    return out;
  }
  static int Kind(int32_t pline, int i, double *param = nullptr) {
    int kind = 0;
    // The reader wants a whole parameter array even though the tests look at the first value
    // alone: the radius of a CP_ARC corner or the curve length value of a CP_VCURVE.
    double params[7] = {};
    dntype_PlineGetCurveCp(pline, i, &kind, params);
    if (param)
      *param = params[0];
    return kind;
  }
  static GEO_Rect Extents(const std::vector<GEO_Point> &pts) {
    // Starts inside out, so the first point sets all four sides. An empty list comes back inside
    // out. Curves count by their control points, which is why a frame with rounded corners has the
    // same extents as the plain box.
    GEO_Rect r{1e30, 1e30, -1e30, -1e30};
    for (const GEO_Point &p : pts) {
      r.xmin = std::min(r.xmin, p.x);
      r.ymin = std::min(r.ymin, p.y);
      r.xmax = std::max(r.xmax, p.x);
      r.ymax = std::max(r.ymax, p.y);
    }
    return r;
  }
  // In explode mode the polylines of frames and leaders stay behind as records, where Plines() can
  // find them. In a drawing mode such as PLOT_VECTORS they are temporary and gone when the call
  // returns.
  static LabelPlotArgs Explode(double scale = 1) {
    LabelPlotArgs a;
    a.output = PLOT_EXPLODE;
    a.scale = scale;
    return a;
  }
  static int UndoOn() {
    // The state can be read only by setting it: the setter returns the previous value, which is
    // then put back.
    const int was = undo_SetEnabled(1);
    undo_SetEnabled(was);
    return was;
  }
};

// ---- Styles, abbreviations and the view traverse

TEST_F(SegLabels, NewProjectStylesAndAbbreviationSlotsReadAsTheirTables) {
  struct Row {
    const char *name;
    float size;
    int8_t codes[8];
  };
  const Row rows[6] = {{"NULL", 0, {X, X, X, X, X, X, X, X}},
                       {"L Table", 0.088f, {X, X, 2, X, 1, X, X, X}},
                       {"C Table", 0.088f, {3, 4, 2, 5, 1, 6, 7, 8}},
                       {"LC1 Table", 0.088f, {3, 4, 2, 5, 1, 6, 7, 8}},
                       {"LC2 Table", 0.088f, {3, 4, 2, 5, 1, 6, 7, 8}},
                       {"Default", 0.088f, {X, X, -1, X, 1, X, X, X}}};
  ASSERT_EQ(lab_seg_StyleCount(), 6);
  for (int k = 0; k < 6; ++k) {
    const SegmentLabelStyle &s = *lab_seg_Style(k);
    char name[17];
    table_GetSegStyleName(name, k, 1);
    EXPECT_STREQ(name, rows[k].name);
    EXPECT_FLOAT_EQ(s.value, rows[k].size);
    for (int c = 0; c < 8; ++c)
      EXPECT_EQ(Code(s, c), rows[k].codes[c]) << k << " " << c;
    EXPECT_EQ(TextStyleOf(s), 0);
    EXPECT_EQ(Layer(s), 0);
    // Place, side and end-mark settings of a new project are zero; they are summed to check them
    // in one line.
    EXPECT_EQ(ArcPlace(s) + BrgPlace(s) + DistPlace(s) + MarkEnds(s), 0);
  }
  const char *prefixes[10] = {"Rc=", "^c=", "", "Lc=", " A=", "Tc=", "MO=", "Dc=", "", ""};
  const char *titles[10] = {"RADIUS",  "DELTA",           "CHORD BEARING",   "CHORD",   "ARC",
                            "TANGENT", "MIDDLE ORDINATE", "DEGREE OF CURVE", "BEARING", "DISTANCE"};
  for (int k = 0; k < 10; ++k) {
    char prefix[9], title[25];
    // The buffers have room for 8 and 24 characters plus the terminator. Slots 2, 8 and 9 (chord
    // bearing, bearing, distance) have an empty prefix, so those values are written without one.
    lab_seg_GetAbbrevSlot(k, prefix, title);
    EXPECT_STREQ(prefix, prefixes[k]) << k;
    EXPECT_STREQ(title, titles[k]) << k;
  }
}

TEST_F(SegLabels, StyleNamesAfterTheTagMatchUserStylesOnly) {
  SegmentLabelStyle &mine = Style(6);
  std::memcpy(mine.name, "Mine", 4);
  // A style of 0 means none found. The cases show the rules: the tag may stand anywhere in the
  // text, case does not matter, one blank after the name ends it while a second one spoils the
  // match, and the reserved styles before index 5 are not found by name.
  struct Case {
    const char *text;
    int style;
  } cases[] = {
      {"\\SEG=Default ", 5},  {"\\SEG=default", 5}, {"xx\\SEG=MINE ", 6},
      {"\\SEG=Default  ", 0}, {"\\SEG=NULL", 0},    {"\\SEG=C Table ", 0},
      {"\\SEG=Nothing", 0},   {"Default", 0},       {"", 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(lab_seg_FindSegStyle(c.text), c.style) << c.text;
  EXPECT_EQ(lab_seg_FindSegStyle(nullptr), 0);
}

TEST_F(SegLabels, AStyleNameLongerThanTheBufferIsCutNotOverrun) {
  // 5000 characters are far more than the name buffer takes, so the copy must stop at the buffer's
  // end and the cut name must match no style.
  std::string text = "\\SEG=" + std::string(5000, 'D') + " ";
  EXPECT_EQ(lab_seg_FindSegStyle(text.c_str()), 0);
  // a name that fits the buffer exactly up to its last byte still matches nothing else
  std::string edge = "\\SEG=" + std::string(kStyleNameBuffer - 1, 'x');
  EXPECT_EQ(lab_seg_FindSegStyle(edge.c_str()), 0);
}

TEST_F(SegLabels, StoringAStyleTakesTheExchangeOrderAndTheTextStyleHeight) {
  // ARC_LEN, CHORD_BRG, MID_ORD, DOC, TANGENT, CHORD_LEN, DELTA, RADIUS, DIST_POS, BRG_POS
  const int codes[10] = {1, 2, 3, 4, 5, 6, 7, 8, -1, 0x180};
  // After the codes come the places of arc, bearing and distance (10, 20, 30), the distance suffix
  // 2, the bearing format 3, and the switches for dual units and end marks.
  ASSERT_EQ(table_SetSegmentLabelSettings(5, textStyle_, codes, 10, 20, 30, 2, 3, 1, 1, "Mine"), 0);
  const SegmentLabelStyle &s = *lab_seg_Style(5);
  EXPECT_EQ(Code(s, kArcLen), 1);
  EXPECT_EQ(Code(s, kChordBrg), 2);
  EXPECT_EQ(Code(s, kMidOrd), 3);
  EXPECT_EQ(Code(s, kDoc), 4);
  EXPECT_EQ(Code(s, kTangent), 5);
  EXPECT_EQ(Code(s, kChordLen), 6);
  EXPECT_EQ(Code(s, kDelta), 7);
  EXPECT_EQ(Code(s, kRadius), 8);
  EXPECT_EQ(DistPos(s), -1);
  EXPECT_EQ(BrgPos(s), kNotShown); // the low byte only
  EXPECT_EQ(ArcPlace(s), 10);
  EXPECT_EQ(BrgPlace(s), 20);
  EXPECT_EQ(DistPlace(s), 30);
  EXPECT_EQ(DistSufix(s), 2);
  EXPECT_EQ(BrgFmt(s), 3);
  EXPECT_EQ(DualUnits(s), 1);
  EXPECT_EQ(MarkEnds(s), 1);
  EXPECT_EQ(TextStyleOf(s), textStyle_);
  EXPECT_FLOAT_EQ(s.value, 0.088f); // a size already set stays
  EXPECT_EQ(lab_seg_FindSegStyle("\\SEG=mine"), 5);

  // With size 0 the height of the text style, 1.5, is taken instead. The call before left 0.088
  // alone because it was not zero.
  table_Settings()->segStyles[5].value = 0;
  table_SetSegmentLabelSettings(5, textStyle_, codes, 0, 0, 0, 0, 0, 0, 0, "Mine");
  EXPECT_FLOAT_EQ(lab_seg_Style(5)->value, 1.5f);
  // The project has styles 0 to 5. Index 6 is refused like a negative one: storing a style does
  // not add to the list.
  EXPECT_EQ(table_SetSegmentLabelSettings(6, textStyle_, codes, 0, 0, 0, 0, 0, 0, 0, "X"), -1);
  EXPECT_EQ(table_SetSegmentLabelSettings(-1, textStyle_, codes, 0, 0, 0, 0, 0, 0, 0, "X"), -1);
}

TEST_F(SegLabels, TheViewTraverseAndInverseUndoTheVerticalExaggeration) {
  // Distances and azimuths here are those seen in the view, where heights are ten times as large.
  // Going 1 north raises y by 1 / 10, from 5 to 5.1, and the inverse multiplies the 0.1 by 10 to
  // get the 1 back. Azimuths run clockwise from north in degrees.
  ViewProps &v = view_Table()->views[1];
  v.flags[kViewExaggerated] = 1;
  v.exaggeration = 10;
  double x = 0, y = 0;
  plot_ViewTraverse(1, 5, 5, 0, 1, &x, &y);
  EXPECT_NEAR(x, 5, kTol);
  EXPECT_NEAR(y, 5.1, kTol);
  double az = 0, d = 0;
  plot_ViewInverse(1, 5, 5, 5, 5.1, &az, &d);
  EXPECT_NEAR(d, 1, 1e-9);
  EXPECT_NEAR(az, 0, 1e-9);
  plot_ViewInverse(1, 0, 0, 3, 0.4, &az, &d); // 3 across, 4 up once exaggerated
  EXPECT_NEAR(d, 5, 1e-9);
  EXPECT_NEAR(az, 90 - std::atan2(4, 3) * 57.29577951308232, 1e-9);
  // without exaggeration, and for a view outside 0..7 (view 0)
  plot_ViewInverse(0, 0, 0, 0, -2, &az, &d);
  EXPECT_NEAR(d, 2, kTol);
  EXPECT_NEAR(az, 180, kTol);
  plot_ViewInverse(12, 0, 0, 0, 0.1, &az, &d);
  EXPECT_NEAR(d, 0.1, kTol);
}

// ---- Set-element labels

TEST_F(SegLabels, BearingAndDistanceOnOneLineSitRightOfTheSegment) {
  Codes(Style(), {{kChordBrg, 1}, {kArcLen, 1}});
  const int32_t set = Set({Point(1, 0, 0), Point(2, 100, 0)});
  LabelElement(set, 1, 5);
  LabelPlotArgs args;
  ASSERT_EQ(segplot_SetElementLabel(set, 1, args), 0);
  ASSERT_EQ(texts_.size(), 1u);
  char brg[64], dist[64];
  // The strings are built with the engine's own formatters at the project's precision, so the test
  // fixes how they are joined and placed whatever the number format is.
  fmt_Bearing(90, 100, 0, settings_Current()->precision.decimals[kPrecAngle], DEFAULT_MODE, 1, brg);
  fmt_Distance(100, -1, 0, FMT_DIST_HORZ, FMT_DIST_HORZ,
               settings_Current()->precision.decimals[kPrecDistance], dist);
  const std::string expected = std::string(brg) + "  " + dist;
  const DrawnText &t = texts_[0];
  EXPECT_EQ(t.text, expected);
  // baseline h + g to the right (south of an eastward segment), centred along it
  EXPECT_NEAR(t.y, -(h_ + g_), kTol);
  EXPECT_NEAR(t.x, 50 - W(expected, h_) / 2, kTol);
  EXPECT_NEAR(t.angle, 0, kTol);
  EXPECT_EQ(t.hJust, 0);
  EXPECT_EQ(t.vJust, 0);
  EXPECT_NEAR(t.height, h_, kTol);
}

TEST_F(SegLabels, SetElementLineCodesPlaceTheTextsByLineAndSide) {
  const int32_t set = Set({Point(1, 0, 0), Point(2, 100, 0)});
  LabelElement(set, 1, 5);
  struct Case {
    int brg, dist;
    double brgBaseline, distBaseline; // signed distance to the left of the segment
  } cases[] = {
      {0, X, -h_ / 2, 0},                            // centred on the segment
      {-1, 2, g_, -(h_ * (2 * (s_ + 1) - s_) + g_)}, // left line 1, right line 2
      {-2, -12, (s_ + 1) * h_ + g_, g_},             // codes beyond 9 count by tens
  };
  for (const Case &c : cases) {
    texts_.clear();
    Codes(Style(), {{kChordBrg, c.brg}, {kArcLen, c.dist}});
    ASSERT_EQ(segplot_SetElementLabel(set, 1, LabelPlotArgs{}), 0);
    // The bearing is drawn before the distance, so index 0 is the bearing in each case, and a code
    // of X leaves it alone.
    ASSERT_EQ(texts_.size(), c.dist == X ? 1u : 2u);
    EXPECT_NEAR(texts_[0].y, c.brgBaseline, kTol) << c.brg;
    if (c.dist != X) {
      EXPECT_NEAR(texts_[1].y, c.distBaseline, kTol) << c.dist;
    }
  }
}

TEST_F(SegLabels, AWestwardSegmentIsLabelledUpsideUpInTheSameBox) {
  // A text reading west would stand on its head, so it is turned by 180 degrees and its insertion
  // point moves to the opposite corner of the same box. With code 1 on a westward segment the box
  // lies to the north, between y 0.25 and 2.25.
  Codes(Style(), {{kChordBrg, 1}, {kArcLen, X}});
  const int32_t set = Set({Point(1, 100, 0), Point(2, 0, 0)});
  LabelElement(set, 1, 5);
  ASSERT_EQ(segplot_SetElementLabel(set, 1, LabelPlotArgs{}), 0);
  ASSERT_EQ(texts_.size(), 1u);
  const DrawnText &t = texts_[0];
  const double w = W(t.text, h_);
  // unflipped the text would start at (50 + w/2, h + g) reading west, its top towards the
  // segment; flipped it reads east from (50 - w/2, g): the same box
  EXPECT_NEAR(t.x, 50 - w / 2, kTol);
  EXPECT_NEAR(t.y, g_, kTol);
  EXPECT_NEAR(std::fmod(t.angle + 720, 360), 0, kTol);
  // the flip bit of the element turns it back
  texts_.clear();
  // Bit 31 asks for the other reading direction. The text now starts at the box's opposite corner,
  // (50 + w/2, 2.25), and reads at 180 degrees.
  static_cast<SetBody *>(rec_GetBody(set))->Elements()[0] |= 1u << 31;
  ASSERT_EQ(segplot_SetElementLabel(set, 1, LabelPlotArgs{}), 0);
  EXPECT_NEAR(texts_[0].x, 50 + w / 2, kTol);
  EXPECT_NEAR(texts_[0].y, h_ + g_, kTol);
  EXPECT_NEAR(std::fmod(texts_[0].angle + 720, 360), 180, kTol);
}

TEST_F(SegLabels, SetElementLabelsThatAreNotDrawn) {
  const int32_t set = Set({Point(1, 0, 0), Point(2, 100, 0)});
  // Each case spoils one condition and expects -1. Style() restores size and text style whenever
  // it is called, so the size of 0 no longer applies when the text style 99 is tried; the codes
  // have to be put back by hand.
  Codes(Style(), {{kChordBrg, 1}});
  // a reserved style, no style, both codes none, size 0, a missing text style
  LabelElement(set, 1, 3);
  EXPECT_EQ(segplot_SetElementLabel(set, 1, LabelPlotArgs{}), -1);
  LabelElement(set, 1, 5);
  Codes(Style(), {});
  EXPECT_EQ(segplot_SetElementLabel(set, 1, LabelPlotArgs{}), -1);
  Codes(Style(), {{kChordBrg, 1}});
  Style().value = 0;
  EXPECT_EQ(segplot_SetElementLabel(set, 1, LabelPlotArgs{}), -1);
  Style().values[1] = 99;
  EXPECT_EQ(segplot_SetElementLabel(set, 1, LabelPlotArgs{}), -1);
  table_Settings()->segLabelSwitch = 0;
  Style().values[1] = textStyle_;
  EXPECT_EQ(segplot_SetElementLabel(set, 1, LabelPlotArgs{}), -1);
  EXPECT_TRUE(texts_.empty());
}

TEST_F(SegLabels, SetElementCurveLabelsShowOnlyCodesUpToNine) {
  // a quarter circle of radius 10 clockwise from (0, 10) to (10, 0) about the origin
  const int32_t set = Set({Point(1, 0, 10), -Point(3, 0, 0), Point(2, 10, 0)});
  LabelElement(set, 1, 5);
  Codes(Style(), {{kRadius, 12}, {kArcLen, 1}});
  ASSERT_EQ(segplot_SetElementLabel(set, 1, LabelPlotArgs{}), 0);
  char value[64];
  fmt_Distance(10 * 3.14159265358979323846 / 2, -1, 0, FMT_DIST_HORZ, FMT_DIST_HORZ,
               settings_Current()->precision.decimals[kPrecDistance], value);
  // The prefix of the arc length slot is " A=" with a leading blank; at the start of a label that
  // blank does not appear among the drawn texts.
  EXPECT_EQ(Joined(), std::string("A=") + value);
  // each character on the circle of radius R - (h + g) (line 1, right of a clockwise arc)
  for (const DrawnText &t : texts_)
    EXPECT_NEAR(std::hypot(t.x, t.y), 10 - (h_ + g_), 1e-9);
  texts_.clear();
  Codes(Style(), {{kRadius, 12}});
  segplot_SetElementLabel(set, 1, LabelPlotArgs{});
  EXPECT_TRUE(texts_.empty());
}

TEST_F(SegLabels, TheRecordPlotterLabelsSetElementsInEveryOutput) {
  Codes(Style(), {{kChordBrg, 1}});
  const int32_t set = Set({Point(1, 0, 0), Point(2, 100, 0), Point(3, 100, 100)});
  LabelElement(set, 1, 5);
  LabelElement(set, 2, 5);
  // screen outputs label the drawn vertices; the others in the deferred pass
  for (int output : {int(PLOT_VECTORS), int(PLOT_EXTENTS)}) {
    texts_.clear();
    // Two labelled elements must give two texts whichever pass draws them: a count of 4 would mean
    // that an output goes through both passes, 0 that it goes through neither.
    PlotRecordsArgs a;
    a.window[0] = a.window[1] = -1e9;
    a.window[2] = a.window[3] = 1e9;
    a.output = output;
    int32_t error = 0;
    plot_Records(a, &error);
    EXPECT_EQ(texts_.size(), 2u) << output;
    // pen mode 3 suppresses labels
    texts_.clear();
    a.penMode = 3;
    plot_Records(a, &error);
    EXPECT_TRUE(texts_.empty()) << output;
  }
}

TEST_F(SegLabels, DualUnitsAppendTheOtherUnitSystemsDistance) {
  SegmentLabelStyle &s = Style();
  ProjectSettings *ps = settings_Get();
  // Unit system 0 is in feet here and 1 in metres, so 100 is repeated as 100 * 0.3048 = 30.48 in
  // brackets. The suffix and number of decimals are the same for both.
  ps->units.metresPerFoot = 0.3048;
  ps->units.unitSystem = 0;
  char one[64], both[160], metric[64];
  lab_seg_FormatDistance(100, one, s, DEFAULT_NDEC);
  s.settings[5] = 1; // DUAL_UNITS
  lab_seg_FormatDistance(100, both, s, DEFAULT_NDEC);
  ps->units.unitSystem = 1;
  // The stored suffix runs from -1 to 3 and the formatter's style from 0 to 4, hence the 1 added.
  // The unit system is switched while the expected string is made and must be put back before the
  // comparison.
  const int kind = DistSufix(s) + 1;
  fmt_Distance(30.48, -1, kind, FMT_DIST_HORZ, FMT_DIST_HORZ, DEFAULT_NDEC, metric);
  ps->units.unitSystem = 0;
  EXPECT_EQ(std::string(both), std::string(one) + " (" + metric + ")");
  EXPECT_EQ(ps->units.unitSystem, 0); // restored
  // a suffix outside -1..3 formats with style 0
  s.settings[5] = 0;
  s.settings[3] = 7;
  char odd[64], plain[64];
  lab_seg_FormatDistance(12.5, odd, s, DEFAULT_NDEC);
  fmt_Distance(12.5, -1, 0, FMT_DIST_HORZ, FMT_DIST_HORZ, DEFAULT_NDEC, plain);
  EXPECT_STREQ(odd, plain);
}

// ---- Segment texts

TEST_F(SegLabels, BearingAndDistanceOnTheSameLineAndPlaceJoinWithTwoBlanks) {
  SegmentLabelStyle &s = Style();
  // Places are percentages along the segment, bearing and distance each having its own. Both must
  // be equal, along with the line, for the two values to become one text.
  s.settings[1] = s.settings[2] = 50; // places
  const int32_t a = Point(1, 0, 0), b = Point(2, 0, 100);
  const int32_t text = Text("\\SEG=Default ");
  char dist[64], brg[64];
  lab_seg_FormatDistance(100, dist, s, TABLE_NDEC);
  fmt_Bearing(0, 100, 0, TABLE_NDEC, DEFAULT_MODE, 1, brg);
  struct Case {
    int distPos, brgPos;
    std::string expected;
  } cases[] = {{1, 1, std::string(brg) + "  " + dist}, {1, 10, std::string(dist) + "  " + brg}};
  for (const Case &c : cases) {
    texts_.clear();
    Codes(s, {{kDist, c.distPos}, {kBrg, c.brgPos}});
    // The caller passes draw as 1 and gets 0 back when the label has been drawn in place of the
    // record's own string, so the string with the style tag is not drawn as well.
    int draw = 1, hj = 0, vj = 0;
    double x = 0, y = 0;
    EXPECT_EQ(lab_seg_PlotLineSegText(text, a, b, "\\SEG=Default ", 7, 1, &draw, &hj, &vj, &x, &y,
                                      LabelPlotArgs{}),
              1);
    EXPECT_EQ(draw, 0);
    ASSERT_EQ(texts_.size(), 1u);
    EXPECT_EQ(texts_[0].text, c.expected);
    // line 1: centred h/2 + g to the right of a northward segment, halfway along
    EXPECT_NEAR(texts_[0].x, h_ / 2 + g_, kTol);
    EXPECT_NEAR(texts_[0].y, 50, kTol);
    EXPECT_EQ(texts_[0].vJust, 1);
    EXPECT_EQ(texts_[0].pen, -7); // pen mode 1: the pen is resolved already
    EXPECT_NEAR(texts_[0].angle, 90, kTol);
    // the record moved to the label
    const auto *t = static_cast<TextBody *>(rec_GetBody(text));
    EXPECT_NEAR(t->x, h_ / 2 + g_, kTol);
    EXPECT_NEAR(t->y, 50, kTol);
  }
}

TEST_F(SegLabels, ArcCodesSharingALineFollowInCodeOrder) {
  // a clockwise quarter circle of radius 20 from (0, 20) to (20, 0) about the origin
  const int32_t a = Point(1, 0, 20), b = Point(2, 20, 0), c = Point(3, 0, 0);
  const int32_t text = Text("\\SEG=Default ");
  SegmentLabelStyle &s = Style();
  char arc[64], rad[64], del[64];
  lab_seg_FormatDistance(10 * 3.14159265358979323846, arc, s, DEFAULT_NDEC);
  lab_seg_FormatDistance(20, rad, s, DEFAULT_NDEC);
  fmt_Angle(0, 90, 0, settings_Current()->precision.decimals[kPrecAngle], 1, del);
  struct Case {
    int arcLen, radius, delta;
    std::string expected;
  } cases[] = {
      // 1, 1, 1 become 10, 11, 12: value order arc length, radius, delta
      {1, 1, 1, std::string(" A=") + arc + " Rc=" + rad + " ^c=" + del},
      // 12 follows 11
      {X, 12, 11, std::string("^c=") + del + " Rc=" + rad},
  };
  for (const Case &k : cases) {
    texts_.clear();
    Codes(s, {{kArcLen, k.arcLen}, {kRadius, k.radius}, {kDelta, k.delta}});
    int draw = 1;
    EXPECT_EQ(lab_seg_PlotArcSegText(text, a, b, c, "\\SEG=Default ", 7, 0, &draw, LabelPlotArgs{}),
              1);
    EXPECT_EQ(draw, 0);
    EXPECT_EQ(Joined(), k.expected);
    // line 1 of a clockwise arc lies inside it: radius R - (g + h/2)
    for (const DrawnText &t : texts_)
      EXPECT_NEAR(std::hypot(t.x, t.y), 20 - (g_ + 2.0 / 2), 1e-9);
  }
}

TEST_F(SegLabels, ArcTextsAreCentredAtTheirPlaceWhicheverWayTheyRead) {
  SegmentLabelStyle &s = Style();
  Codes(s, {{kRadius, 1}});
  s.settings[0] = 50; // ARC_PLACE
  const int32_t c = Point(3, 0, 0);
  const int32_t text = Text("\\SEG=Default ");
  // clockwise from north to east reads upright; anticlockwise from east to north is turned
  struct Case {
    int32_t a, b;
    double x1, y1, x2, y2, radius; // code 1 lies right of the arc's direction
  } cases[] = {{1, 2, 0, 20, 20, 0, 20 - (g_ + 1)}, {4, 5, 20, 0, 0, 20, 20 + (g_ + 1)}};
  for (const Case &k : cases) {
    texts_.clear();
    Point(k.a, k.x1, k.y1);
    Point(k.b, k.x2, k.y2);
    int draw = 1;
    lab_seg_PlotArcSegText(text, k.a, k.b, c, "\\SEG=Default ", 7, 0, &draw, LabelPlotArgs{});
    ASSERT_FALSE(texts_.empty());
    double sum = 0;
    for (const DrawnText &t : texts_) {
      // Turns the angle of the drawn character about the centre into an azimuth, so the quarter
      // circle covers 0 to 90 and its middle is 45.
      double az = 90 - std::atan2(t.y, t.x) * 57.29577951308232;
      EXPECT_GT(az, 0);
      EXPECT_LT(az, 90);
      sum += az;
      EXPECT_NEAR(std::hypot(t.x, t.y), k.radius, 1e-9);
    }
    // Half an advance is 0.6 units, about 1.8 degrees at radius 18.75, so the tolerance of 2
    // leaves room for where in a character its insertion point lies.
    EXPECT_NEAR(sum / static_cast<double>(texts_.size()), 45, 2.0) << k.a;
    // the characters read left to right: the first lies west of the last
    EXPECT_LT(texts_.front().x, texts_.back().x) << k.a;
  }
}

TEST_F(SegLabels, AlocPlacesTheTextAlongItsSegment) {
  const int32_t a = Point(1, 0, 0), b = Point(2, 100, 0);
  const int32_t text = Text("\\ALOC{-2,100}note");
  int draw = 1, hj = -1, vj = -1;
  double x = 0, y = 0;
  EXPECT_EQ(lab_seg_PlotLineSegText(text, a, b, "\\ALOC{-2,100}note", 7, 1, &draw, &hj, &vj, &x, &y,
                                    LabelPlotArgs{}),
            1);
  // Unlike a style label, the record's own string is still to be drawn, now at the returned point.
  // So draw stays 1 and no text reaches the sink. The justification 2, 2 is right and top: the
  // text ends at b and hangs below its line.
  EXPECT_EQ(draw, 1);
  EXPECT_TRUE(texts_.empty());
  // at b, the gap plus one line pitch to the right of the eastward segment
  const double h = 2;
  EXPECT_NEAR(x, 100, kTol);
  EXPECT_NEAR(y, -(g_ + (s_ + 1) * h), kTol);
  EXPECT_EQ(hj, 2);
  EXPECT_EQ(vj, 2);
  const auto *t = static_cast<TextBody *>(rec_GetBody(text));
  EXPECT_NEAR(t->x, 100, kTol);
  EXPECT_NEAR(t->y, y, kTol);
  EXPECT_NEAR(t->angle, 0, kTol);

  // the scan pass leaves the record where it is; a bad digit leaves everything
  const int32_t other = Text("\\ALOC{1}", 5, 5);
  // With kScanPen the position is worked out and returned but not stored, so scanning a drawing
  // does not move its records. The text stays at x 5 although x is returned as 50.
  EXPECT_EQ(lab_seg_PlotLineSegText(other, a, b, "\\ALOC{1}", kScanPen, 1, &draw, &hj, &vj, &x, &y,
                                    LabelPlotArgs{}),
            1);
  EXPECT_NEAR(x, 50, kTol);
  EXPECT_NEAR(y, g_, kTol); // side +1 moves left, to the north
  EXPECT_EQ(vj, 0);
  EXPECT_NEAR(static_cast<TextBody *>(rec_GetBody(other))->x, 5, kTol);
  // Set to -1 as marks: a position that cannot be read must leave the caller's justification as it
  // was.
  hj = vj = -1;
  EXPECT_EQ(lab_seg_PlotLineSegText(other, a, b, "\\ALOC{x}", 7, 1, &draw, &hj, &vj, &x, &y,
                                    LabelPlotArgs{}),
            1);
  EXPECT_EQ(hj, -1);
}

TEST_F(SegLabels, EndMarksNeedRoomBesideTheLabel) {
  SegmentLabelStyle &s = Style();
  Codes(s, {{kDist, 1}});
  s.settings[2] = 50;
  s.lastValue = 1;                                                  // MARK_ENDS
  // A negative gap is a world distance, so the marks stop 0.1 before the points whatever the plot
  // scale is.
  table_Settings()->segInfo.offset[settings_CurrentIndex()] = -0.1; // world units
  // The record's height of 1 differs from the style's size of 2; the distances below show that a
  // segment text is laid out with the height of its record.
  const double h = 1;
  const int32_t text = Text("\\SEG=Default ", 0, 0, h);
  const double offset = h / 2 + g_; // line 1
  // The room one mark takes along the segment. The offset of the label line is 0.5 + 0.25 = 0.75,
  // so H is 2.4142 * 0.75 = 1.8107. Both marks fit if the segment is at least 2 H plus the text
  // width long; the two lengths tried lie 0.02 to either side of that.
  const double H = (std::sqrt(2.0) + 1) * offset;
  char dist[64];
  lab_seg_FormatDistance(2 * H + 2, dist, s, TABLE_NDEC);
  const double w = W(dist, h);
  int n = 1;
  for (double D : {2 * H + w + 0.02, 2 * H + w - 0.02}) {
    for (int32_t r : Plines())
      rec_Delete(r);
    const int32_t a = Point(n++, 0, 0), b = Point(n++, D, 0);
    lab_seg_FormatDistance(D, dist, s, TABLE_NDEC);
    // The limit moves with the label's width. It holds still here because the strings have the
    // same number of characters and the glyphs have equal advances.
    ASSERT_NEAR(W(dist, h), w, kTol) << "the test wants texts of one width";
    int draw = 1, hj = 0, vj = 0;
    double x = 0, y = 0;
    EXPECT_EQ(lab_seg_PlotLineSegText(text, a, b, "\\SEG=Default ", 7, 0, &draw, &hj, &vj, &x, &y,
                                      Explode()),
              0);
    EXPECT_EQ(draw, 0);
    const std::vector<int32_t> marks = Plines();
    if (D < 2 * H + w) {
      EXPECT_TRUE(marks.empty());
      continue;
    }
    ASSERT_EQ(marks.size(), 2u);
    // the first runs from beside the label towards b and ends the gap short of b
    const std::vector<GEO_Point> cps = Cps(marks[0]);
    ASSERT_EQ(cps.size(), 3u);
    // The mark starts on the label line, H before b, runs sqrt(2) * 0.75 = 1.0607 along it and
    // then turns towards b. As H is (sqrt(2) + 1) offsets, the corner lies one offset short of b
    // and one below, so it goes in at 45 degrees and both legs are 1.0607 long.
    EXPECT_NEAR(cps[0].x, D - H, 1e-9);
    EXPECT_NEAR(cps[0].y, -offset, 1e-9);
    EXPECT_NEAR(std::hypot(cps[2].x - D, cps[2].y), 0.1, 1e-9);
    double param = 0;
    EXPECT_EQ(Kind(marks[0], 2, &param), CP_VCURVE);
    const double tc = std::hypot(cps[1].x - D, cps[1].y);
    // 0.75 of the leg from the corner to b itself, not to the shortened end. This factor applies
    // when the project has no CrowsRad variable; the next test sets one.
    EXPECT_NEAR(param, 0.75 * tc, 1e-6);
    // the control point lies sqrt(2) times the offset further along the label line
    EXPECT_NEAR(cps[1].x, D - H + std::sqrt(2.0) * offset, 1e-9);
    EXPECT_NEAR(cps[1].y, -offset, 1e-9);
    EXPECT_NEAR(Cps(marks[1])[0].x, H, 1e-9);
  }
}

TEST_F(SegLabels, CrowsRadScalesTheCrowsFootCurve) {
  char name[] = "CrowsRad";
  ASSERT_EQ(projvar_AddDbl(name, 0.5), 0);
  // A leader of kind 4 from (0, 0) to the target (10, -4), with no end gap and azimuth 90. The
  // variable's 0.5 takes the place of the factor 0.75, again measured from the corner to the
  // target.
  ASSERT_EQ(lab_seg_DrawLeader(0, Explode(), 0, 0, 10, -4, 0, 90, 4, 5, 0, 1), 0);
  const std::vector<int32_t> p = Plines();
  ASSERT_EQ(p.size(), 1u);
  const std::vector<GEO_Point> cps = Cps(p[0]);
  double param = 0;
  EXPECT_EQ(Kind(p[0], 2, &param), CP_VCURVE);
  EXPECT_NEAR(param, 0.5 * std::hypot(cps[1].x - 10, cps[1].y + 4), 1e-6);
}

TEST_F(SegLabels, LeadersKeepTheirShapeInAnExaggeratedView) {
  ViewProps &v = view_Table()->views[1];
  v.flags[kViewExaggerated] = 1;
  v.exaggeration = 10;
  // The view must be passed in the plot arguments as well, or the leader would be laid out without
  // the exaggeration set above.
  LabelPlotArgs plot;
  plot.view = 1;
  // a dog-leg from S (0, 0): the knee 1.5 h to the north of S is 0.3 up at height 2
  const int32_t text = Text("x", 0, 0, 2);
  // Kind 2 leaves the start at azimuth 0 with a leg of 1.5 * 2 = 3. Seen ten times as high, that
  // is 3 / 10 = 0.3 in world units. The pen comes out negative, which marks it as resolved.
  ASSERT_EQ(lab_seg_DrawLeader(text, plot, 0, 0, 10, 1, 0, 0, 2, 3, 0, 1), 0);
  ASSERT_EQ(lines_.size(), 2u);
  EXPECT_NEAR(lines_[0].x2, 0, kTol);
  EXPECT_NEAR(lines_[0].y2, 0.3, kTol);
  EXPECT_EQ(lines_[0].pen, -3);
  // the end gap is measured in the exaggerated frame
  lines_.clear();
  // The target is 1 above the start, 10 in the exaggerated view. The gap of 5 takes away half of
  // that, so the line begins at y 0.5.
  ASSERT_EQ(lab_seg_DrawLeader(text, plot, 0, 0, 0, 1, 5, 0, 1, 3, 0, 1), 0);
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_NEAR(lines_[0].y1, 0.5, kTol);
}

TEST_F(SegLabels, TemporaryPlinesAreGoneAndUndoIsBackOnEveryPath) {
  // A leader drawn into an output is made as a temporary record with undo switched off, drawn and
  // deleted. The high-water mark and the undo state must both be as before, or drawing would leave
  // traces in the project and its undo journal.
  undo_SetEnabled(1);
  const int32_t before = rec_HighWater();
  LabelPlotArgs vectors;
  vectors.output = PLOT_VECTORS;
  EXPECT_EQ(lab_seg_DrawLeader(0, vectors, 0, 0, 10, 5, 0, 90, 3, 5, 0, 1), 0);
  EXPECT_EQ(rec_HighWater(), before);
  EXPECT_EQ(UndoOn(), 1);
  EXPECT_FALSE(host_.vectors.empty()); // drawn through the styled-pline path
  // a pline that cannot be made: the record table is full
  std::vector<int32_t> filler;
  int32_t error = 0;
  // Fills the table until no record can be made, so that the temporary polyline fails. That path
  // has to switch undo back on too, although there is no record to delete.
  while (true) {
    char s[] = "f";
    const int32_t r = dntype_NewTextRec(0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, s, &error);
    if (!r)
      break;
    filler.push_back(r);
  }
  ASSERT_FALSE(filler.empty());
  const int32_t full = rec_HighWater();
  EXPECT_EQ(lab_seg_DrawLeader(0, vectors, 0, 0, 10, 5, 0, 90, 3, 5, 0, 1), -1);
  EXPECT_EQ(lab_seg_DrawTempPline(0, Explode(), {{0, 0}, {1, 1}}, 5, 0), -1);
  EXPECT_EQ(rec_HighWater(), full);
  EXPECT_EQ(UndoOn(), 1);
  // and undo stays off for a caller that had it off
  undo_SetEnabled(0);
  for (int32_t r : filler)
    rec_Delete(r);
  // The state restored is the caller's, not simply on: undo was off before this call and must
  // still be off after it.
  EXPECT_EQ(lab_seg_DrawLeader(0, Explode(), 0, 0, 10, 5, 0, 90, 3, 5, 0, 1), 0);
  EXPECT_EQ(UndoOn(), 0);
  undo_SetEnabled(1);
}

// ---- Creating and finding segment texts

TEST_F(SegLabels, LabelSelectSegmentsMakesOneTextPerSegment) {
  // Three segments, of which the middle one is 0.00005 long and too short for a label. The last
  // runs from (100, 0.00005) to (100, 50), so two texts are expected.
  const int32_t set =
      Set({Point(1, 0, 0), Point(2, 100, 0), Point(3, 100, 0.00005), Point(4, 100, 50)});
  LabelElement(set, 1, 5);
  rec_SetFlags(set, rec_GetFlags(set) | flag::kSelect1);
  // New texts name the current style in their string instead of holding the values, so the label
  // follows when points move or the style changes.
  table_Settings()->segInfo.currentStyle = 5;
  ASSERT_EQ(lab_seg_LabelSelectSegments(3), 0);
  EXPECT_EQ(CountType(TEXT), 2); // the 0.00005 segment gets none
  int32_t found = 0;
  // The points are given in the reverse of the set's order; a segment text is found either way
  // round.
  table_GetSegmentTextRec(1, 2, 1, 0, &found);
  ASSERT_NE(found, 0);
  char string[64];
  dntype_GetTextString(static_cast<TextBody *>(rec_GetBody(found)), sizeof string, string);
  EXPECT_STREQ(string, "\\SEG=Default ");
  int layer = -1;
  rec_GetLayer(found, &layer);
  EXPECT_EQ(layer, 3);
  // The text takes the place of the set element's label, which is removed so that the segment is
  // not labelled twice.
  EXPECT_EQ(static_cast<SetBody *>(rec_GetBody(set))->styles[0], 0); // the set label cleared
  const auto *t = static_cast<TextBody *>(rec_GetBody(found));
  EXPECT_NEAR(t->x, 50, kTol);
  EXPECT_NEAR(t->height, style_GetHeight(TextStyleOf(*lab_seg_Style(5))) * view_GetScale(0), 1e-6);

  // a second run makes none; with duplicates asked for it makes them again
  ASSERT_EQ(lab_seg_LabelSelectSegments(3), 0);
  EXPECT_EQ(CountType(TEXT), 2);
  // This value allows duplicates. Without it a segment that already has a text is passed over,
  // which is why the second run leaves the count at 2 and the third brings it to 4.
  table_Settings()->segInfo.values[0] = 1;
  ASSERT_EQ(lab_seg_LabelSelectSegments(3), 0);
  EXPECT_EQ(CountType(TEXT), 4);
}

TEST_F(SegLabels, FindingASegmentTextByItsAnchors) {
  const int32_t a = Point(1, 0, 0), b = Point(2, 10, 0), c = Point(3, 5, 5);
  int32_t error = 0;
  const int32_t plain = Text("one"), line = Text("two"), arc = Text("three"), later = Text("four");
  // Anchors are two end points and, for an arc, its centre. line and later share the same two
  // points in opposite order, and arc differs from them in its third anchor alone.
  dntype_SetTextPts(line, a, b, 0, &error);
  dntype_SetTextPts(arc, b, a, c, &error);
  dntype_SetTextPts(later, b, a, 0, &error);
  // The index is built after the anchors are set, since it records them as they are at that
  // moment.
  SegTextIndex index;
  index.Build();
  // The first number is the record to begin at. From 1, points 1 and 2 give line; from the record
  // after it they give later; after that nothing. The third anchor has to match exactly, 0
  // standing for none, and a start of 0 works like 1.
  struct Case {
    int32_t first, p, q, third, expected;
  } cases[] = {
      {1, a, b, 0, line}, {1, b, a, 0, line},      {1, a, b, c, arc}, {line + 1, a, b, 0, later},
      {1, a, c, 0, 0},    {later + 1, a, b, 0, 0}, {0, b, a, c, arc},
  };
  for (const Case &k : cases) {
    int32_t r = -1;
    EXPECT_EQ(table_GetSegmentTextRec(k.first, k.p, k.q, k.third, &r), 0);
    EXPECT_EQ(r, k.expected) << k.first << " " << k.p << " " << k.q << " " << k.third;
    EXPECT_EQ(index.Find(k.first, k.p, k.q, k.third), k.expected);
  }
  (void)plain;
  // an indexed text that was deleted is not found
  rec_Delete(line);
  // The index still lists the deleted record, so Find has to check that a hit is alive and go on
  // to the next text with the same anchors.
  EXPECT_EQ(index.Find(1, a, b, 0), later);
}

// ---- Text frames

class TextFrames : public SegLabels {
protected:
  // Frame kind and leader kind are stored together with the target. The target matters even with
  // leader kind 0: it decides on which side an outline is closed and where a bar or bracket
  // stands. By default it lies to the left.
  int32_t Framed(const char *string, int frame, int leaderKind = 0, double tx = -10,
                 double ty = 0) {
    const int32_t r = Text(string, 0, 0, 2);
    int32_t error = 0;
    dntype_SetTextLeader(r, leaderKind, frame, 0, 0, 0, 0, tx, ty, 0, &error);
    return r;
  }
  // Plots in pen mode 0 with pen 7, the position being left at its default. After the call
  // drawText tells whether the caller still has to draw the string itself.
  TextFrameCall Call(int32_t r, const char *string) {
    TextFrameCall c;
    c.record = r;
    c.string = string;
    c.pen = 7;
    c.penMode = 0;
    return c;
  }
};

TEST_F(TextFrames, ABoxIsTheTextGrownByTheGapFactorOnEverySide) {
  const int32_t r = Framed("ABCDE", 3);
  TextFrameCall c = Call(r, "ABCDE");
  ASSERT_EQ(lab_seg_PlotTextFrame(c, Explode()), 0);
  EXPECT_EQ(c.drawText, 1);
  const std::vector<int32_t> p = Plines();
  ASSERT_EQ(p.size(), 1u);
  const std::vector<GEO_Point> cps = Cps(p[0]);
  const GEO_Rect e = Extents(cps);
  // The text is 5.6 by 2 and the margin 0.8, so the box measures 7.2 by 3.6 and starts at (-0.8,
  // -0.8).
  const double h = 2, w = W("ABCDE", h);
  EXPECT_NEAR(e.xmax - e.xmin, w + 0.8 * h, 1e-9);
  EXPECT_NEAR(e.ymax - e.ymin, h + 0.8 * h, 1e-9);
  EXPECT_NEAR(e.xmin, -0.4 * h, 1e-9); // left-bottom justified at the origin
  EXPECT_NEAR(e.ymin, -0.4 * h, 1e-9);
  // closed at the middle of the edge facing the target (to the left)
  ASSERT_EQ(cps.size(), 6u);
  EXPECT_NEAR(cps.front().x, cps.back().x, kTol);
  EXPECT_NEAR(cps.front().x, -0.4 * h, 1e-9);
  EXPECT_NEAR(cps.front().y, h / 2, 1e-9);
  // the frame stays on the text's layer and view, and the text box is stored
  const auto *t = static_cast<TextBody *>(rec_GetBody(r));
  EXPECT_NEAR(t->widthVec[0], w, 1e-5);
  EXPECT_NEAR(t->heightVec[1], h, 1e-5);
  for (int k = 1; k <= 6; ++k)
    EXPECT_EQ(Kind(p[0], k), CP_PT);

  // kind 4: the same outline with its four corners curved by the margin
  rec_Delete(p[0]);
  const int32_t r4 = Framed("ABCDE", 4);
  TextFrameCall c4 = Call(r4, "ABCDE");
  ASSERT_EQ(lab_seg_PlotTextFrame(c4, Explode()), 0);
  const std::vector<int32_t> p4 = Plines();
  ASSERT_EQ(p4.size(), 1u);
  const std::vector<GEO_Point> cps4 = Cps(p4[0]);
  ASSERT_EQ(cps4.size(), cps.size());
  for (std::size_t k = 0; k < cps.size(); ++k) {
    EXPECT_NEAR(cps4[k].x, cps[k].x, kTol);
    EXPECT_NEAR(cps4[k].y, cps[k].y, kTol);
  }
  // Points 1 and 6 are the middle of the left edge; 2 to 5 are the corners, each an arc of radius
  // 0.8.
  for (int k = 2; k <= 5; ++k) {
    double param = 0;
    EXPECT_EQ(Kind(p4[0], k, &param), CP_ARC);
    EXPECT_NEAR(param, 0.4 * h, 1e-6);
  }
}

TEST_F(TextFrames, FramesInExplodeModeStayOnTheTextsLayerAndView) {
  int32_t error = 0;
  const int layer = layer_Add("FRAMES", 3, 3, 0, 1, 0, 1, 0, &error);
  ASSERT_GT(layer, 0);
  const int32_t r = Framed("AB", 3);
  rec_SetLayer(r, layer);
  // Clears the record's view bits before setting view 2, so no bit of an earlier view is left in
  // the field.
  rec_SetFlags(r, static_cast<RecordFlagWord>((rec_GetFlags(r) & ~flag::kViewMask) |
                                              (2 << flag::kViewShift)));
  TextFrameCall c = Call(r, "AB");
  ASSERT_EQ(lab_seg_PlotTextFrame(c, Explode()), 0);
  const std::vector<int32_t> p = Plines();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ((rec_GetFlags(p[0]) & flag::kViewMask) >> flag::kViewShift, 2);
  int frameLayer = -1;
  rec_GetLayer(p[0], &frameLayer);
  EXPECT_EQ(frameLayer, layer);
  EXPECT_EQ(rec_GetBody(p[0])->h.colour, 7);
  // drawn into an output, nothing is left behind
  rec_Delete(p[0]);
  LabelPlotArgs vectors;
  // With a drawing output the same frame is made as a temporary record, drawn and removed, and
  // undo is left on.
  vectors.output = PLOT_VECTORS;
  TextFrameCall again = Call(r, "AB");
  ASSERT_EQ(lab_seg_PlotTextFrame(again, vectors), 0);
  EXPECT_TRUE(Plines().empty());
  EXPECT_EQ(UndoOn(), 1);
}

// Ray casting: p strictly inside the closed outline.
bool Inside(const std::vector<GEO_Point> &poly, GEO_Point p) {
  bool in = false;
  // Counts the edges crossed by a ray from p to the right; an odd number means inside. The
  // comparison takes in one end of an edge and not the other, so a corner on the ray is counted
  // once, and horizontal edges are skipped, which also keeps the division away from zero. The
  // repeated closing point adds an edge of no length, which is skipped in the same way.
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
        p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
      in = !in;
  return in;
}

TEST_F(TextFrames, EveryClosedFrameEnclosesTheText) {
  const double h = 2, w = W("ABCDE", h);
  for (int kind : {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) {
    for (int32_t r : Plines())
      rec_Delete(r);
    const int32_t r = Framed("ABCDE", kind);
    TextFrameCall c = Call(r, "ABCDE");
    ASSERT_EQ(lab_seg_PlotTextFrame(c, Explode()), 0) << kind;
    const std::vector<int32_t> p = Plines();
    ASSERT_EQ(p.size(), 1u) << kind;
    const std::vector<GEO_Point> cps = Cps(p[0]);
    ASSERT_GE(cps.size(), 4u) << kind;
    EXPECT_NEAR(cps.front().x, cps.back().x, 1e-9) << kind;
    EXPECT_NEAR(cps.front().y, cps.back().y, 1e-9) << kind;
    // The four corners of the text itself must lie inside the polygon of control points. For
    // frames with curves this is the outline before its corners are rounded.
    for (GEO_Point corner : {GEO_Point{0, 0}, GEO_Point{w, 0}, GEO_Point{w, h}, GEO_Point{0, h}})
      EXPECT_TRUE(Inside(cps, corner)) << kind << " " << corner.x << " " << corner.y;
  }
  // brackets and bars border the text on the side of the target (to the left)
  for (int kind : {13, 14}) {
    for (int32_t r : Plines())
      rec_Delete(r);
    TextFrameCall c = Call(Framed("ABCDE", kind), "ABCDE");
    ASSERT_EQ(lab_seg_PlotTextFrame(c, Explode()), 0);
    const std::vector<int32_t> p = Plines();
    ASSERT_EQ(p.size(), 1u);
    const GEO_Rect e = Extents(Cps(p[0]));
    EXPECT_NEAR(e.xmin, -0.4 * h, 1e-9) << kind;
    EXPECT_NEAR(e.xmax, w + 0.4 * h, 1e-9) << kind;
  }
  lines_.clear();
  TextFrameCall bar = Call(Framed("ABCDE", 1), "ABCDE");
  ASSERT_EQ(lab_seg_PlotTextFrame(bar, Explode()), 0);
  ASSERT_EQ(lines_.size(), 1u);
  // Frame kind 1 is a single line instead of a polyline, so it arrives in lines_: at x -0.8 on the
  // target's side and 2 + 1.6 = 3.6 long.
  EXPECT_NEAR(lines_[0].x1, -0.4 * h, 1e-9);
  EXPECT_NEAR(std::fabs(lines_[0].y2 - lines_[0].y1), h + 0.8 * h, 1e-9);
}

TEST_F(TextFrames, DetailSymbolsAreClosedAboutTheInsertionPoint) {
  // The size is 0.35 * 10 = 3.5, whatever the text is. Vertex counts include the closing point, so
  // 41 means a circle of 40 chords and 9 an octagon. The triangle is 3.5 high with sides of 3.5 *
  // 2 / sqrt(3), about 4.04; the square on its corner measures 3.5 * sqrt(2), about 4.95, both
  // ways.
  struct Case {
    int kind;
    std::size_t vertices;
    double width, height; // at detail height 0.35 and plot scale 10
  } cases[] = {
      {101, 41, 3.5, 3.5},
      {102, 9, 3.5, 3.5},
      {103, 5, 3.5, 3.5},
      {104, 4, 3.5 * 2 / std::sqrt(3.0), 3.5},
      {108, 5, 3.5 * std::sqrt(2.0), 3.5 * std::sqrt(2.0)},
      {106, 41, 3.5, 3.5},
      {107, 9, 3.5, 3.5},
      {109, 5, 3.5 * std::sqrt(2.0), 3.5 * std::sqrt(2.0)},
  };
  for (const Case &k : cases) {
    for (int32_t r : Plines())
      rec_Delete(r);
    lines_.clear();
    TextFrameCall c = Call(Framed("AB", k.kind), "AB");
    ASSERT_EQ(lab_seg_PlotTextFrame(c, Explode(10)), 0);
    const std::vector<int32_t> p = Plines();
    ASSERT_EQ(p.size(), 1u) << k.kind;
    const std::vector<GEO_Point> cps = Cps(p[0]);
    EXPECT_EQ(cps.size(), k.vertices) << k.kind;
    const GEO_Rect e = Extents(cps);
    EXPECT_NEAR(e.xmax - e.xmin, k.width, 1e-3) << k.kind;
    EXPECT_NEAR(e.ymax - e.ymin, k.height, 1e-3) << k.kind;
    // Checked across only, because the triangle is not centred in height: its centroid is on the
    // insertion point, with 2/3 of the height above and 1/3 below.
    EXPECT_NEAR((e.xmax + e.xmin) / 2, 0, 1e-6) << k.kind;
    EXPECT_EQ(lines_.size(), k.kind >= 105 ? 1u : 0u) << k.kind;
    if (k.kind == 104) {
      EXPECT_NEAR(e.ymax, 3.5 * 2 / 3, 1e-6); // the centroid on the insertion point
    }
  }
}

TEST_F(TextFrames, HeadingsEnlargeTheFirstLineAboveTheRule) {
  const double h = 2, hh = 2.4;
  // Both kinds split the text at the first line and draw the parts themselves, so drawText comes
  // back as 0. Kind 2 enlarges the heading by 20 percent to 2.4; kind 15 leaves it at 2.
  for (int kind : {2, 15}) {
    texts_.clear();
    lines_.clear();
    const int32_t r = Framed("ABC\nDE", kind);
    TextFrameCall c = Call(r, "ABC\nDE");
    ASSERT_EQ(lab_seg_PlotTextFrame(c, Explode()), 0);
    EXPECT_EQ(c.drawText, 0);
    const double first = kind == 2 ? hh : h;
    ASSERT_EQ(texts_.size(), 2u);
    EXPECT_EQ(texts_[0].text, "ABC");
    EXPECT_NEAR(texts_[0].height, first, kTol);
    EXPECT_EQ(texts_[1].text, "DE");
    EXPECT_NEAR(texts_[1].height, h, kTol);
    ASSERT_EQ(lines_.size(), 1u); // the rule, as a line (frame linetype 0)
    const DrawnLine &rule = lines_[0];
    EXPECT_NEAR(rule.y1, rule.y2, kTol);
    // box height ((n-1) + (n-2)s) h + 2g + h'; the bottom-justified corner is H above
    const double H = h + 2 * g_ + first;
    EXPECT_NEAR(rule.y1, H - (g_ + first), 1e-9);
    EXPECT_NEAR(texts_[0].y, rule.y1 + g_ + first, 1e-9); // its top g + h' above the rule
    EXPECT_NEAR(texts_[1].y, rule.y1 - g_, 1e-9);         // its top g below it
    EXPECT_EQ(texts_[0].vJust, 2);
    // the rule spans the padded width, the heading line being the widest
    const double w = std::max(W("ABC", first), W("ABC\nDE", h));
    EXPECT_NEAR(std::fabs(rule.x2 - rule.x1), w + 0.8 * h, 1e-9);
  }
}

TEST_F(TextFrames, DetailSymbolsTakeTheDetailHeight) {
  char name[] = "DetailHeight";
  ASSERT_EQ(projvar_AddDbl(name, 2.0), 0);
  // Kind 100 takes its size from the project variable, 2.0 * 10 = 20. Kind 105 keeps to the
  // drafting setting, 3.5, although the variable is set.
  struct Case {
    int kind;
    double across; // across the flats, along the height
  } cases[] = {{100, 20}, {105, 0.35 * 10}};
  for (const Case &k : cases) {
    for (int32_t r : Plines())
      rec_Delete(r);
    texts_.clear();
    const int32_t r = Framed("AB", k.kind);
    TextFrameCall c = Call(r, "AB");
    ASSERT_EQ(lab_seg_PlotTextFrame(c, Explode(10)), 0);
    EXPECT_EQ(c.drawText, 0);
    const std::vector<int32_t> p = Plines();
    ASSERT_GE(p.size(), 1u);
    const std::vector<GEO_Point> cps = Cps(p[0]);
    EXPECT_EQ(cps.size(), 7u); // a closed hexagon
    const GEO_Rect e = Extents(cps);
    EXPECT_NEAR(e.ymax - e.ymin, k.across, 1e-5) << k.kind;
    // A hexagon with two flats level is wider from corner to corner than across the flats, by 2 /
    // sqrt(3): 20 high gives about 23.09.
    EXPECT_NEAR(e.xmax - e.xmin, 2 * k.across / std::sqrt(3.0), 1e-5) << k.kind;
    EXPECT_NEAR((e.ymax + e.ymin) / 2, 0, 1e-9);
    ASSERT_FALSE(texts_.empty());
    EXPECT_EQ(texts_[0].hJust, 1);
  }
  // the split kind also draws its dividing line and puts the text above it
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_NEAR(lines_[0].y1, 0, kTol);
  EXPECT_EQ(texts_[0].vJust, 0);
  // The drafting gap is a plotted size and grows with the plot scale: 0.25 * 10 = 2.5.
  EXPECT_NEAR(texts_[0].y, g_ * 10, 1e-9); // the gap above the centre
}

// Kept readable (angle mode 3), a heading whose angle plus the drafting angle passes 180 is
// turned half round about its box: its text reads the other way, the heading height above the
// insertion line, the rule along the far edge. Bottom-left justified at the origin, the text
// of an unturned heading sits the gap g above the insertion line and the rule on it.
TEST_F(TextFrames, AHeadingKeptReadableIsTurnedAboutItsBox) {
  // The drafting angle counts in the decision: 200 + 10 passes 180 and turns the heading, 165 + 10
  // = 175 does not, and in mode 0 nothing is turned. The box is 0.25 + 2.4 = 2.65 high and the
  // text w = 10 * 0.24 = 2.4 wide.
  table_Settings()->draftAngle = 10;
  const double h = 2, hh = 2.4, H = g_ + hh, w = W("AB", hh);
  struct Case {
    int mode;
    double angle;
    bool turned;
  } cases[] = {{3, 200, true}, {3, 165, false}, {0, 200, false}};
  for (const Case &k : cases) {
    texts_.clear();
    lines_.clear();
    std::string s = "AB";
    int32_t error = 0;
    const int32_t r = dntype_NewTextRec(0, font_FindIndex("lab"), 0, 0, k.mode, 0, 0, 0, h, k.angle,
                                        1, 0, s.data(), &error);
    dntype_SetTextLeader(r, 0, 2, 0, 0, 0, 0, -10, 0, 0, &error);
    TextFrameCall c = Call(r, "AB");
    ASSERT_EQ(lab_seg_PlotTextFrame(c, Explode()), 0);
    const double a = k.angle * kRadPerDegree;
    // Unit vectors along the insertion line and square to it. Positions are expected as so much
    // along and so much up, which keeps the checks independent of the angle.
    const GEO_Point dir{std::cos(a), std::sin(a)}, up{-std::sin(a), std::cos(a)};
    ASSERT_EQ(texts_.size(), 1u) << k.angle;
    const DrawnText &t = texts_[0];
    const double rise = k.turned ? hh : g_;
    EXPECT_NEAR(t.x, w / 2 * dir.x + rise * up.x, 1e-9) << k.angle;
    EXPECT_NEAR(t.y, w / 2 * dir.y + rise * up.y, 1e-9) << k.angle;
    const double reads = (k.angle + (k.turned ? 180 : 0)) * kRadPerDegree;
    // Comparing cosine and sine instead of the angle lets 20 and 380 degrees pass as the same
    // direction.
    EXPECT_NEAR(std::cos(t.angle * kRadPerDegree), std::cos(reads), 1e-9) << k.angle;
    EXPECT_NEAR(std::sin(t.angle * kRadPerDegree), std::sin(reads), 1e-9) << k.angle;
    ASSERT_EQ(lines_.size(), 1u);
    const double offset = k.turned ? H : 0; // the rule's distance above the insertion line
    // Projecting both ends onto the upward vector gives their height above the insertion line: 0
    // for an unturned heading, 2.65 for a turned one. Which end comes first does not matter.
    for (GEO_Point end :
         {GEO_Point{lines_[0].x1, lines_[0].y1}, GEO_Point{lines_[0].x2, lines_[0].y2}})
      EXPECT_NEAR(end.x * up.x + end.y * up.y, offset, 1e-9) << k.angle;
    rec_Delete(r);
  }
}

// An insertion point outside the clip box draws nothing and leaves no text to draw.
TEST_F(TextFrames, AnInsertionPointOutsideTheClipDrawsNothing) {
  double saved[8];
  // The clip box is shared engine state, so it is saved here and put back at the end for the tests
  // that follow.
  plot_GetClipBox(saved);
  const double box[8] = {0, 0, 10, 10, 0, 10, 10, 0}; // x of the corners, then y
  plot_SetClipBox(box);
  LabelPlotArgs plot = Explode();
  plot.clipKind = 1;
  const int32_t r = Framed("AB", 3);
  TextFrameCall outside = Call(r, "AB");
  // The position in the call decides, not the one stored in the record, which is the origin in
  // both calls. With drawText at 0 the caller skips the string too.
  outside.x = outside.y = 20;
  EXPECT_EQ(lab_seg_PlotTextFrame(outside, plot), 0);
  EXPECT_EQ(outside.drawText, 0);
  EXPECT_TRUE(Plines().empty());
  TextFrameCall inside = Call(r, "AB");
  inside.x = inside.y = 5;
  EXPECT_EQ(lab_seg_PlotTextFrame(inside, plot), 0);
  EXPECT_EQ(inside.drawText, 1);
  EXPECT_EQ(Plines().size(), 1u);
  plot_SetClipBox(saved);
}

TEST_F(TextFrames, AFourthDraftingPenOfZeroTakesTheLeaderPen) {
  DraftGroup &d = dn_db_Main()->groups.draft;
  d.pens[0] = 7;
  d.pens[3] = 0;
  const int32_t r = Framed("AB", 3);
  TextFrameCall c = Call(r, "AB");
  // In pen mode 1 the frame's pen comes from the drafting pens. Entry 3 is the frame's own; when
  // it is 0, entry 0, the leader's, is used.
  c.penMode = 1;
  LabelPlotArgs plot = Explode();
  ASSERT_EQ(lab_seg_PlotTextFrame(c, plot), 0);
  const int leader = lab_seg_DraftPen(0, r, plot, 7);
  std::vector<int32_t> p = Plines();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(rec_GetBody(p[0])->h.colour, leader);
  rec_Delete(p[0]);
  d.pens[3] = 12;
  TextFrameCall again = Call(r, "AB");
  again.penMode = 1;
  ASSERT_EQ(lab_seg_PlotTextFrame(again, plot), 0);
  p = Plines();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(rec_GetBody(p[0])->h.colour, lab_seg_DraftPen(3, r, plot, 7));
  // Makes sure the two pens differ, since otherwise the comparisons above could not tell which
  // entry was used.
  EXPECT_NE(lab_seg_DraftPen(3, r, plot, 7), leader);
}

TEST_F(TextFrames, TheLeaderStartsAtTheFrameAndEndsTheGapShortOfTheTarget) {
  const int32_t r = Framed("AB", 3, 1, -20, 1);
  int32_t error = 0;
  // Sets the leader again with an end gap, which Framed() leaves at 0. A negative gap is a world
  // distance, so the line stops 0.5 from the target at (-20, 1).
  dntype_SetTextLeader(r, 1, 3, 0, 0, 0, 0, -20, 1, -0.5, &error);
  TextFrameCall c = Call(r, "AB");
  ASSERT_EQ(lab_seg_PlotTextFrame(c, Explode()), 0);
  ASSERT_EQ(lines_.size(), 1u);
  // from the target end (moved 0.5 towards the frame) to the middle of the left edge
  EXPECT_NEAR(lines_[0].x2, -0.8, kTol);
  EXPECT_NEAR(lines_[0].y2, 1, 1e-9);
  EXPECT_NEAR(std::hypot(lines_[0].x1 + 20, lines_[0].y1 - 1), 0.5, 1e-9);
  EXPECT_EQ(lines_[0].pen, -7);
}

TEST_F(TextFrames, StraightLeadersLeaveDetailSymbolsFromTheSideFacingTheTarget) {
  const double d = 3.5; // detail height 0.35 at plot scale 10
  // The target and the point where the leader meets the symbol, about the insertion point. For the
  // circle the direction (30, 40) has length 50, so the point is 0.6 and 0.8 of the radius 1.75,
  // that is (1.05, 1.4).
  struct Case {
    int kind;
    double tx, ty, ax, ay;
  } cases[] = {
      {104, 0, -50, 0, -d / 3},                // the triangle's base
      {103, -50, 0, -d / 2, 0},                // the square's left side
      {101, 30, 40, 0.6 * d / 2, 0.8 * d / 2}, // the circle towards the target
      {102, 0, 50, 0, d / 2},                  // the octagon's top flat
  };
  for (const Case &k : cases) {
    lines_.clear();
    TextFrameCall c = Call(Framed("AB", k.kind, 1, k.tx, k.ty), "AB");
    ASSERT_EQ(lab_seg_PlotTextFrame(c, Explode(10)), 0);
    ASSERT_EQ(lines_.size(), k.kind >= 105 ? 2u : 1u);
    // The leader is the last line drawn, after a dividing line if the symbol has one. Its second
    // end is the one at the symbol.
    const DrawnLine &l = lines_.back();
    EXPECT_NEAR(l.x2, k.ax, kTol) << k.kind;
    EXPECT_NEAR(l.y2, k.ay, kTol) << k.kind;
    EXPECT_NEAR(l.x1, k.tx, kTol) << k.kind;
  }
}

TEST_F(TextFrames, LeaderKindFourCurvesToBothAnchorPoints) {
  // The anchors lie to the left and right below the text, with the stored target at (0, -5)
  // between them. Kind 4 goes by the anchor points, so neither curve starts at that target.
  const int32_t a = Point(1, -10, -5), b = Point(2, 30, -5);
  const int32_t r = Framed("AB", 3, 4, 0, -5);
  int32_t error = 0;
  ASSERT_EQ(dntype_SetTextPts(r, a, b, 0, &error), 0);
  TextFrameCall c = Call(r, "AB");
  ASSERT_EQ(lab_seg_PlotTextFrame(c, Explode()), 0);
  const std::vector<int32_t> p = Plines();
  // The frame's record is made first, so it has the lowest number, and the leaders to the first
  // and second anchor follow in that order.
  ASSERT_EQ(p.size(), 3u); // the frame and two curved leaders
  for (std::size_t k = 1; k < 3; ++k) {
    const std::vector<GEO_Point> cps = Cps(p[k]);
    ASSERT_EQ(cps.size(), 3u);
    EXPECT_EQ(Kind(p[k], 2), CP_VCURVE);
    const double tx = k == 1 ? -10 : 30;
    EXPECT_NEAR(cps[0].x, tx, 1e-9); // a curved leader runs from its target to the frame
    EXPECT_NEAR(cps[0].y, -5, 1e-9);
  }
}

TEST_F(SegLabels, ArcSegmentsOfSelectedSetsGetTheirCentreAsThirdAnchor) {
  // An arc from 1 to 2 about 3, then a straight piece from 2 to 4. The centre belongs to the arc
  // segment and makes no segment of its own, so two texts are expected.
  const int32_t set = Set({Point(1, 0, 10), -Point(3, 0, 0), Point(2, 10, 0), Point(4, 20, 0)});
  rec_SetFlags(set, rec_GetFlags(set) | flag::kSelect1);
  table_Settings()->segInfo.currentStyle = 5;
  ASSERT_EQ(lab_seg_LabelSelectSegments(0), 0);
  EXPECT_EQ(CountType(TEXT), 2);
  int32_t arc = 0, line = 0, none = 0;
  table_GetSegmentTextRec(1, 1, 2, 3, &arc);
  table_GetSegmentTextRec(1, 2, 4, 0, &line);
  // A search without the centre must not find the arc's text, otherwise an arc and a chord between
  // the same points could not be labelled separately.
  table_GetSegmentTextRec(1, 1, 2, 0, &none);
  EXPECT_NE(arc, 0);
  EXPECT_NE(line, 0);
  EXPECT_EQ(none, 0);
}

} // namespace
