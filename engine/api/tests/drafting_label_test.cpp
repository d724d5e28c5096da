// Drafting labels through their exports: value labels, vertical alignments with their high
// and low points and curve data, plan and profile grids, the elevation box and station
// tick texts. Texts are measured with a font whose characters are one height wide.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/file/mainblock.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/settings.h"
#include "core/records/style.h"
#include "corvex.h"
#include "core/records/fonts.h"
#include "drafting/text.h"
#include "drafting/label_draft.h"
#include "drafting/label_hal.h"
#include "core/runtime/fmt.h"
#include "edit/tests/linework.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::FakeHost;
using linework::AddPline;

namespace {

std::string UnitFont() {
  std::string glyphs;
  int count = 1;
  glyphs += std::string("\0\2\0\0\1\0", 6);
  for (int c = 32; c < 127; ++c, ++count)
    glyphs += std::string(1, static_cast<char>(c)) + std::string("\1\0\1\0", 4);
  return "unit font\n" + std::string(1, static_cast<char>(count)) + std::string("\0\0", 2) + glyphs;
}

struct Made {
  int32_t record;
  std::string text;
  double x, y, angle;
  int hj, vj;
  uint32_t link;
};

class DraftingLabels : public ::testing::Test {
protected:
  void SetUp() override {
    FakeHost::Get().Install();
    FakeHost::Get().Reset();
    ASSERT_GE(project_.slot(), 0);
    saved_ = path_GetSupportDir();
    fonts_.Write("vaderod.fnt", UnitFont());
    path_SetSupportDir(fonts_.path().string().c_str());
    corvex::EngineLock lock;
    font_SetCurrent(0);
    style_Set(0, "vaderod", 0, 0, 1.0, 1.0, 0, 0, 0, 0);
    // plan and profile views at true size, no exaggeration
    ASSERT_EQ(DN_SetViewProps(0, "Plan", "E", "N", "", 0, 0, 1, 0, 1, 1), 0);
    ASSERT_EQ(DN_SetViewProps(1, "Profile", "STA", "ELEV", "", 0, 0, 1, 0, 1, 1), 0);
    UnitSystemSettings *u = settings_Current();
    u->precision.decimals[corvex::kDecElevation] = 2;
    u->precision.decimals[corvex::kDecPercent] = 2;
    u->precision.decimals[corvex::kDecStation] = 2;
    u->precision.decimals[corvex::kDecStationDigits] = 2;
    u->precision.decimals[corvex::kDecDistance] = 2;
  }
  void TearDown() override { path_SetSupportDir(saved_.c_str()); }

  static std::vector<Made> Texts() {
    std::vector<Made> out;
    for (int32_t r = 1; r <= rec_HighWater(); ++r) {
      RecordBody *b = rec_GetBody(r);
      if (!b || b->Type() != corvex::TEXT)
        continue;
      auto *t = static_cast<TextBody *>(b);
      char s[256];
      dntype_GetTextString(t, sizeof s, s);
      out.push_back({r, s, t->x, t->y, t->angle, corvex::textword::HJust(t->word),
                     corvex::textword::VJust(t->word), t->h.link});
    }
    return out;
  }
  static int Count(const std::string &text) {
    const auto all = Texts();
    return static_cast<int>(std::count_if(all.begin(), all.end(),
                                          [&](const Made &m) { return m.text == text; }));
  }
  static int Plines() {
    int n = 0;
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      if (rec_GetBody(r) && rec_GetBody(r)->Type() == corvex::PLINE &&
          (rec_GetFlags(r) & corvex::flag::kSelect2))
        ++n;
    return n;
  }
  static bool AllNewMarked() {
    for (const Made &m : Texts())
      if (!(rec_GetFlags(m.record) & corvex::flag::kSelect2))
        return false;
    return true;
  }
  static int Reports(const char *module) {
    const auto &e = FakeHost::Get().errors;
    return static_cast<int>(std::count_if(e.begin(), e.end(), [&](const auto &r) {
      return r.module == module;
    }));
  }
  static std::string Station(double s) {
    char out[64];
    fmt_Station(s, out);
    return out;
  }
  static int32_t Profile(const std::vector<linework::Cp> &cps) {
    corvex::EngineLock lock;
    return AddPline(cps, 0, 1);
  }
  static int32_t Frame(double x0, double y0, double x1, double y1, int view) {
    corvex::EngineLock lock;
    return AddPline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, 0, view);
  }

  corvex::testing::CurrentProject project_;
  corvex::testing::TempDir fonts_;
  std::string saved_;
};

TEST_F(DraftingLabels, ValueLabelLinesWithAndWithoutPrefixesAndSwitches) {
  double leader = 0;
  ASSERT_EQ(DN_LabelValPoint(1200, 105.5, 0, 0, 0, 'R', 1, 1, 1, 1, -1, -1, "STA", "", "EL", " FT",
                             &leader),
            0);
  EXPECT_EQ(Reports("dn_label"), 1);
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  const std::string line1 = "STA " + Station(1200);
  EXPECT_EQ(texts[0].text, line1);
  EXPECT_EQ(texts[1].text, "EL = 105.50 FT");
  // the leader: (longest line + 2) characters of one height
  const double L = static_cast<double>(std::max(line1.size(), std::string("EL = 105.50 FT").size()) + 2);
  EXPECT_NEAR(leader, L, 1e-9);
  EXPECT_EQ(Plines(), 1);
  EXPECT_TRUE(AllNewMarked());
  // written upward at the leader's end, the station line right of the leader (gap 0.01)
  EXPECT_NEAR(texts[0].x, 1200.01, 1e-6);
  EXPECT_NEAR(texts[1].x, 1199.99, 1e-6);
  EXPECT_NEAR(texts[0].y, 105.5 + L, 1e-6);
  EXPECT_EQ(texts[0].angle, 90);
  EXPECT_EQ(texts[0].hj, 0);
  EXPECT_EQ(texts[0].vj, 2);
  EXPECT_EQ(texts[1].vj, 0);

  // no prefixes; then both switches clear: prefixes and suffixes alone
  ASSERT_EQ(DN_LabelValPoint(300, 7.25, 0, 0, 0, 'L', -1, 1, 1, 1, -1, -1, "", "+", "", "",
                             &leader),
            0);
  EXPECT_EQ(Count(Station(300) + "+"), 1);
  EXPECT_EQ(Count("7.25"), 1);
  ASSERT_EQ(DN_LabelValPoint(400, 8, 0, 0, 0, 'L', -1, 0, 1, 0, -1, -1, "P", "Q", "E", "F",
                             &leader),
            0);
  EXPECT_EQ(Count("PQ"), 1);
  EXPECT_EQ(Count("EF"), 1);
  const auto left = Texts().back();
  EXPECT_EQ(left.angle, -90); // side "L"
  EXPECT_EQ(Reports("dn_label"), 3);
}

TEST_F(DraftingLabels, TwoPvisGiveOnlyPviLabelsAndOneGrade) {
  const int32_t r = Profile({{0, 100}, {200, 104}});
  ASSERT_EQ(DN_LabelVal(0, 1000, 0, 0, r, 0, 0, 1, -1, -1), 0);
  EXPECT_EQ(Reports("dn_label"), 1);
  const auto texts = Texts();
  EXPECT_EQ(texts.size(), 5u);
  EXPECT_EQ(Count("STA " + Station(0)), 1);
  EXPECT_EQ(Count("STA " + Station(200)), 1);
  EXPECT_EQ(Count("ELEV = 104.00"), 1);
  EXPECT_EQ(Count("2.00 %"), 1);
  for (const Made &m : texts) {
    EXPECT_EQ(m.text.find("PVC"), std::string::npos);
    EXPECT_EQ(m.link, static_cast<uint32_t>(r)); // joined the profile's group
  }
  EXPECT_EQ(Plines(), 2 + 0); // two leaders, the profile itself is not new
  EXPECT_TRUE(AllNewMarked());
}

TEST_F(DraftingLabels, HighAndLowPointsOnlyWhereGradesChangeSign) {
  struct Case {
    std::vector<linework::Cp> cps;
    const char *point; // expected, or null
    const char *elevation;
  } cases[] = {
      // crest +2 % / -2 %, L 100: high point at 200, 104 - (0.0004/-0.04 + 0.02) 50 = 103.5
      {{{0, 100}, {200, 104, corvex::CP_VCURVE, 100}, {400, 100}}, "HI PT", "ELEV = 103.50"},
      // sag -2 % / +2 %: low point at 200, 100.5
      {{{0, 104}, {200, 100, corvex::CP_VCURVE, 100}, {400, 104}}, "LOW PT", "ELEV = 100.50"},
      // +2 % / +3 %: no turning point
      {{{0, 100}, {200, 104, corvex::CP_VCURVE, 100}, {400, 110}}, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    {
      corvex::EngineLock lock;
      for (const Made &m : Texts())
        rec_Delete(m.record);
    }
    const int32_t r = Profile(c.cps);
    ASSERT_EQ(DN_LabelVal(0, 1000, 0, 0, r, 0, 0, 1, -1, -1), 0);
    const auto texts = Texts();
    const int hi = Count("HI PT " + Station(200)), low = Count("LOW PT " + Station(200));
    if (c.point) {
      EXPECT_EQ(std::string(c.point) == "HI PT" ? hi : low, 1) << c.point;
      EXPECT_GE(Count(c.elevation), 1) << c.point;
    } else {
      EXPECT_EQ(hi + low, 0);
    }
    EXPECT_EQ(Count("PVC " + Station(150)), 1);
    EXPECT_EQ(Count("PVI " + Station(200)), 1);
    EXPECT_EQ(Count("PVT " + Station(250)), 1);
  }
}

TEST_F(DraftingLabels, CurveItemListPviAndK) {
  // with the data block and a dimension line 2 below the curve
  ASSERT_EQ(DN_SetVertLabelSettings(0, 0, 50, 25, 2, 1, 0, 1, 1, 2, 0, 2, "", "PVI, K", "", "", ""),
            0);
  const int32_t r = Profile({{0, 100}, {200, 104, corvex::CP_VCURVE, 100}, {400, 100}});
  std::vector<std::string> labels, values;
  {
    corvex::EngineLock lock;
    ASSERT_EQ(label_VerticalCurveLines(r, 2, labels, values), 0);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"PVI STA", "PVI ELEV", "K"}));
  // K = L / (|A| 100) = 100 / 4
  EXPECT_EQ(values, (std::vector<std::string>{Station(200), "104.00", "25.0"}));

  // The item reader: blanks and commas separate, four characters count, prefixes match.
  const char *list = " PVI, K  LC,MOXYZ,Q,SI,PA";
  std::size_t pos = 0;
  std::vector<int> codes;
  for (int c; (c = label_CurveItemCode(list, &pos)) >= 0;)
    codes.push_back(c);
  EXPECT_EQ(codes, (std::vector<int>{LBL_ITEM_PVI, LBL_ITEM_K, LBL_ITEM_LC, LBL_ITEM_MO,
                                     LBL_ITEM_NONE, LBL_ITEM_SI, LBL_ITEM_PA}));

  // the block itself: one left and one right text per line, top-justified
  ASSERT_EQ(DN_LabelVal(0, 1000, 0, 0, r, 0, 0, 1, -1, -1), 0);
  EXPECT_EQ(Count("PVI ELEV"), 1);
  EXPECT_EQ(Count("25.0"), 1);
  int vc = 0;
  for (const Made &m : Texts())
    if (m.text.size() > 3 && m.text.compare(m.text.size() - 3, 3, " VC") == 0) {
      ++vc;
      EXPECT_NEAR(m.x, 200, 1e-9); // above the middle of the line at 103 - 2
      EXPECT_NEAR(m.y, 101.01, 1e-6);
    }
  EXPECT_EQ(vc, 1);
}

TEST_F(DraftingLabels, PlanGridSkipsLinesShorterThanThreeTextWidths) {
  // A line gets its texts when its ends lie three text widths apart.
  int lines = 0;
  double w = 0;
  {
    corvex::EngineLock lock;
    text_SelectFont(0);
    w = font_StrWidth("N100", 0, 0, 1.0, &lines);
  }
  ASSERT_GT(w, 2);
  const int32_t narrow = Frame(0, 0, 3 * w - 0.5, 250, 0);
  ASSERT_EQ(DN_LabelPlanGrid(100, 0, narrow, 0, 0), 0);
  EXPECT_TRUE(Texts().empty());
  const int32_t wide = Frame(1000, 0, 1000 + 3 * w + 0.5, 250, 0);
  ASSERT_EQ(DN_LabelPlanGrid(100, 0, wide, 0, 0), 0);
  EXPECT_EQ(Count("N100"), 2);
  EXPECT_EQ(Count("N200"), 2);
  EXPECT_EQ(Texts().size(), 4u); // no easting lies strictly inside the frame
  const auto t = Texts();
  EXPECT_NEAR(t[0].x, 1002, 1e-9); // two heights in from the end
  EXPECT_NEAR(t[0].y, 100.01, 1e-6); // raised by the gap
  EXPECT_EQ(t[0].hj, 0);
  EXPECT_EQ(t[1].hj, 2);
  EXPECT_TRUE(AllNewMarked());
}

TEST_F(DraftingLabels, ZeroIntervalsAreRefused) {
  const int32_t frame = Frame(0, 0, 500, 500, 0);
  EXPECT_EQ(DN_LabelPlanGrid(0, 0, frame, 0, 0), -1);
  EXPECT_EQ(DN_LabelPlanGrid(-5, 0, frame, 0, 0), -1);
  const int32_t pframe = Frame(0, 90, 200, 110, 1);
  EXPECT_EQ(DN_LabelProfileGrid(0, 10, 0, 0, pframe, 0, 0, 0), -1);
  EXPECT_EQ(DN_LabelProfileGrid(100, 0.00005, 0, 0, pframe, 0, 0, 0), -1);
  // both box intervals nothing
  ASSERT_EQ(DN_SetVertLabelSettings(0, 0, 50, 0, 0, 0, 0, 1, 0, 2, 0, 2, "", "", "", "", ""), 0);
  const int32_t profile = Profile({{0, 100}, {200, 104}});
  EXPECT_EQ(DN_LabelValBox(0, profile, 0, pframe, 0, 0, 0), -1);
  EXPECT_TRUE(Texts().empty());
}

TEST_F(DraftingLabels, ProfileGridTexts) {
  const int32_t frame = Frame(0, 90, 200, 110, 1);
  ASSERT_EQ(DN_LabelProfileGrid(100, 10, 0, 0, frame, 0, 0, 0), 0);
  EXPECT_EQ(Count("1+00"), 1); // trailing zeros stripped
  EXPECT_EQ(Count("100"), 2);  // written on both sides
  EXPECT_EQ(Texts().size(), 3u + 6u);
}

TEST_F(DraftingLabels, ElevationBoxOnTangents) {
  // the curve interval 0 counts as none
  ASSERT_EQ(DN_SetVertLabelSettings(50, 0, 50, 0, 0, 0, 0, 1, 0, 2, 0, 2, "", "", "", "", ""), 0);
  const int32_t profile = Profile({{0, 100}, {200, 104}});
  const int32_t box = Frame(0, 80, 200, 90, 1);
  ASSERT_EQ(DN_LabelValBox(0, profile, 0, box, 0, 0, 0), 0);
  EXPECT_EQ(Count(" 101.00 "), 1);
  EXPECT_EQ(Count(" 104.00 "), 1);
  EXPECT_EQ(Count(" 100.00 "), 0); // station 0 lies in the pulled-in margin
  EXPECT_NE(rec_GetFlags(box) & corvex::flag::kSelect2, 0);
}

TEST_F(DraftingLabels, StationTickTexts) {
  corvex::EngineLock lock;
  ASSERT_EQ(Station(1200), "12+00.00");
  EXPECT_EQ(label_StationTickText(1200, 1), "12+00");
  EXPECT_EQ(label_StationTickText(1200, 0), "12");
  EXPECT_EQ(label_StationTickText(1250, 1), "12+50");
  EXPECT_EQ(label_StationTickText(1250, 0), "12+50");
  EXPECT_EQ(label_StationTickText(1250.5, 0), "12+50.50");
}

TEST_F(DraftingLabels, CurveNoteItemsOfOneCircularCurve) {
  corvex::EngineLock lock;
  LabelCurveRun run;
  LabelCurveSegment arc;
  arc.radius = 100;
  arc.length = 100 * 3.14159265358979323846 / 2;
  run.segments.push_back(arc);
  run.hasPi = 1;
  run.delta = 90;
  run.tangentIn = run.tangentOut = 100;
  std::vector<std::string> labels, values;
  ASSERT_EQ(label_CurveNoteLines(run, "DE,T,R,A,S", "L,A", labels, values), 0);
  char delta[64];
  fmt_Angle(0, 90, 0, corvex::DEFAULT_NDEC, 1, delta);
  EXPECT_EQ(labels, (std::vector<std::string>{"^c=", "Tc=", "Rc=", " A="}));
  EXPECT_EQ(values, (std::vector<std::string>{delta, "100.00", "100.00", "157.08"}));

  // Beyond 150 degrees: only the values of the segment itself.
  run.delta = 160;
  ASSERT_EQ(label_CurveNoteLines(run, "DE,T,R,A,E,M,P,EA,N", "L,A", labels, values), 0);
  EXPECT_EQ(labels, (std::vector<std::string>{"Rc=", " A="}));
  run.delta = 0.00001;
  EXPECT_EQ(label_CurveNoteLines(run, "DE", "", labels, values), -1);
}

TEST_F(DraftingLabels, HorizontalAlignmentTicksPointsAndNote) {
  // tangent to (200, 0), a 90 degree left curve of radius 100 (PC at 100, PT at 257.08)
  int32_t r = 0;
  {
    corvex::EngineLock lock;
    r = AddPline({{0, 0}, {200, 0, corvex::CP_ARC, 100}, {200, 300}}, 0, 0);
  }
  ASSERT_GT(r, 0);
  auto run = [&](int keepPlus) {
    {
      corvex::EngineLock lock;
      for (const Made &m : Texts())
        rec_Delete(m.record);
    }
    FakeHost::Get().Reset();
    ASSERT_EQ(DN_SetHorzLabelSettings(100, 2, 0, 1, 0, 0, 0, keepPlus, 1, 0, 1, 0, "DN_TEXT HAL",
                                      "DE,T,R,A,S", "L,A", "vaderod"),
              0);
    ASSERT_EQ(DN_LabelHal(0, 1000, 0, r, 0, -1), 0);
    EXPECT_EQ(Reports("dn_label"), 1);
  };
  run(1);
  EXPECT_EQ(Count("2+00"), 1);
  EXPECT_EQ(Count("4+00"), 1);
  EXPECT_EQ(Count("1+00"), 0); // crowds the PC
  EXPECT_EQ(Count("PC " + Station(100)), 1);
  EXPECT_EQ(Count("PT " + Station(257.0796327)), 1);
  EXPECT_EQ(Count("PI " + Station(200)), 1);
  EXPECT_EQ(Count(Station(0)), 1); // the plain end points: their stations alone
  EXPECT_EQ(Count(Station(457.0796327)), 1);
  int noteLines = 0;
  for (const Made &m : Texts())
    if (m.text.rfind("Tc=", 0) == 0 || m.text.rfind("Rc=", 0) == 0 || m.text.rfind("^c=", 0) == 0 ||
        m.text.rfind(" A=", 0) == 0)
      ++noteLines;
  EXPECT_EQ(noteLines, 4);
  EXPECT_TRUE(AllNewMarked());
  run(0);
  EXPECT_EQ(Count("2"), 1);
  EXPECT_EQ(Count("2+00"), 0);
}

TEST_F(DraftingLabels, StationAndOffsetOfAPoint) {
  int32_t r = 0;
  {
    corvex::EngineLock lock;
    r = AddPline({{0, 0}, {1000, 0}}, 0, 0);
  }
  int32_t zone = 0;
  ASSERT_EQ(DN_LabelHalSingle(250, -12.5, 250, -30, 0, 0, 0, r, 0, 1, 0, 2, 0, 0, 'P', -1,
                              "STA", "LT", "RT", &zone),
            0);
  EXPECT_EQ(zone, 1);
  EXPECT_EQ(Count("STA +50.00"), 1); // the part from the "+" on
  EXPECT_EQ(Count("12.50 RT"), 1);
  EXPECT_EQ(Plines(), 1); // the leader
  ASSERT_EQ(DN_LabelHalSingle(600, 4, 600, 30, 0, 0, 0, r, 0, 0, 0, 2, 1, 1, 'P', -1, "", "LT",
                              "RT", &zone),
            0);
  EXPECT_EQ(Count(Station(600) + " 4.00 LT"), 1); // one line, the full station
  EXPECT_TRUE(AllNewMarked());
}

TEST_F(DraftingLabels, LockedLayerAndBadRecordAreRefused) {
  EXPECT_EQ(DN_LabelVal(0, 100, 0, 0, 999, 0, 0, 1, -1, -1), -1);
  EXPECT_EQ(DN_LabelPlanGrid(100, 0, 0, 0, 0), -1);
  EXPECT_EQ(Reports("dn_label"), 0);
}

// The labels of the selected closed sets become text records at their area centroid and
// their label data is cleared; an unselected set keeps its label.
TEST_F(DraftingLabels, SetLabelsMadeIntoTexts) {
  for (auto [n, x, y] : {std::tuple{1, 0.0, 0.0}, {2, 10.0, 0.0}, {3, 10.0, 10.0}, {4, 0.0, 10.0}}) {
    int32_t point = n, record = 0;
    ASSERT_EQ(DN_PutPtRec(x, y, 0, 0, 0, n, 0, 0, &point, &record), 0);
  }
  const int32_t square[5] = {1, 2, 3, 4, 1}, ring[4] = {2, 3, 4, 2};
  int32_t set = 0, other = 0;
  ASSERT_EQ(DN_NewSetRec(0, 0, 5, square, &set), 0);
  ASSERT_EQ(DN_NewSetRec(0, 0, 4, ring, &other), 0);
  // line 1 "LOT", 1 high; the other lines hidden
  ASSERT_EQ(DN_SetLabelSetSettings(0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, "LOT", ""), 0);
  auto select = [](int32_t r, bool on) {
    corvex::EngineLock lock;
    const RecordFlagWord f = rec_GetFlags(r);
    rec_SetFlags(r, on ? f | corvex::flag::kSelect1 : f & ~corvex::flag::kSelect1);
  };
  select(set, true);
  select(other, true);
  ASSERT_EQ(DN_LabelSetLabel(), 0);
  select(other, false);
  ASSERT_TRUE(Texts().empty());
  ASSERT_EQ(DN_LabelSetMaketext(0), 0);
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "LOT");
  EXPECT_NEAR(texts[0].x, 5, 1e-9);
  EXPECT_NEAR(texts[0].y, 5, 1e-9);
  auto label = [](int32_t r, char *text1) {
    double d[7];
    int32_t i[5];
    char text2[32];
    return DN_GetLabelSetSettings(r, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &i[0],
                                  &i[1], &i[2], &i[3], &i[4], text1, text2);
  };
  char text1[32] = "x";
  ASSERT_EQ(label(set, text1), 0);
  EXPECT_STREQ(text1, ""); // cleared
  ASSERT_EQ(label(other, text1), 0);
  EXPECT_STREQ(text1, "LOT");
  // A second run finds nothing left to make.
  ASSERT_EQ(DN_LabelSetMaketext(0), 0);
  EXPECT_EQ(Texts().size(), 1u);
}

// What a labelling drew, read back from the records it made (texts and plines).
struct Drawn {
  std::vector<Made> texts;
  std::vector<std::vector<GEO_Point>> lines;
};

// Alignment: a tangent from (0, 0), a 90 degree left curve of radius 100 (PC at 100, PT at
// 100 + 50 pi), a tangent to (200, 300). Equations: back 50 = ahead 1000 increasing, back 1300
// (length 350) = ahead 2000 decreasing.
class HalLabels : public DraftingLabels {
protected:
  void SetUp() override {
    DraftingLabels::SetUp();
    corvex::EngineLock lock;
    record_ = AddPline({{0, 0}, {200, 0, corvex::CP_ARC, 100}, {200, 300}}, 0, 0);
    int32_t error = 0;
    ASSERT_EQ(DN_SaveHal(0, record_, "CL", &hal_, &error), 0);
    int32_t index = 0;
    ASSERT_EQ(DN_SaveStationEquation(50, 1000, 1, hal_, &index, &error), 0);
    ASSERT_EQ(DN_SaveStationEquation(1300, 2000, -1, hal_, &index, &error), 0);
    dn_db_Main()->groups.draft.textGap[settings_CurrentIndex()] = 0.25;
    dn_db_Main()->groups.draft.lineSpacing[settings_CurrentIndex()] = 0;
  }
  // Every switch on: texts square to the ticks, whole stations with "+", curve notes with
  // their frame, ticks from multiples; minor ticks on the right.
  Drawn Label(double interval, double tick, double minor, double minorLength) {
    const int32_t before = rec_HighWater();
    EXPECT_EQ(DN_SetHorzLabelSettings(interval, tick, minor, minorLength, 10, 0, 1, 1, 1, 1, 1,
                                      2, "", "DE,T,R,A", "", ""),
              0);
    EXPECT_EQ(DN_LabelHal(0, 1000, 0, record_, 0, hal_), 0);
    Drawn d;
    corvex::EngineLock lock;
    for (const Made &m : Texts())
      if (m.record > before)
        d.texts.push_back(m);
    for (int32_t r = before + 1; r <= rec_HighWater(); ++r) {
      auto *pl = dynamic_cast<PlineBody *>(rec_GetBody(r));
      if (!pl || rec_GetType(r) != corvex::PLINE)
        continue;
      std::vector<GEO_Point> pts;
      for (const auto &cp : pl->cps)
        pts.push_back({cp.x, cp.y});
      d.lines.push_back(pts);
    }
    return d;
  }
  int32_t record_ = 0, hal_ = -1;
};

TEST_F(HalLabels, EquationShiftInEveryZone) {
  corvex::EngineLock lock;
  const struct {
    double length, shift;
    int zone;
  } cases[] = {{0, 0, 1}, {50, 0, 1}, {100, 950, 2}, {350, 950, 2}, {400, 1550, 3}, {457, 1436, 3}};
  for (const auto &c : cases) {
    double shift = -1;
    int zone = 0;
    label_EquationShift(c.length, hal_, &shift, &zone);
    EXPECT_NEAR(shift, c.shift, 1e-9) << c.length;
    EXPECT_EQ(zone, c.zone) << c.length;
  }
  double shift = -1;
  int zone = 0;
  label_EquationShift(400, -1, &shift, &zone); // no alignment: no equations
  EXPECT_EQ(shift, 0);
  EXPECT_EQ(zone, 1);
}

TEST_F(HalLabels, PointsEquationsTicksAndNoteWorkedByHand) {
  const Drawn d = Label(100, 2, 50, 1);
  const double pi = 3.14159265358979323846, r2 = std::sqrt(2.0);
  const double pt = 100 + 50 * pi; // the PT's length
  char delta[64];
  fmt_Angle(0, 90, 0, corvex::DEFAULT_NDEC, 1, delta);
  const std::string dv(delta);
  const int wv = static_cast<int>(std::max<std::size_t>(dv.size(), 6));
  auto line = [&](const char *label, const std::string &value) {
    char out[128];
    std::snprintf(out, sizeof out, "%-3s  %*s", label, wv, value.c_str());
    return std::string(out);
  };
  // the curve note: 4 lines from (143.5, 56.5) moved 4.4 left of the chord, 1.1 apart
  auto note = [&](int k) {
    return std::pair{143.5 - 4.4 / r2 + k * 1.1 / r2, 56.5 + 4.4 / r2 - k * 1.1 / r2};
  };
  // ticks on the arc (centre (100, 100)) at lengths 150 and 250: turned by t from the PC,
  // the right normal (sin t, -cos t), the text one unit out along it
  auto onArc = [&](double t) {
    return std::pair{100 + 101 * std::sin(t), 100 - 101 * std::cos(t)};
  };
  const struct {
    std::string text;
    double x, y, angle;
    int hj, vj;
  } expected[] = {
      // alignment points: start right, PC and PT left (the curve turns left), end right
      {Station(0) + ":1", 0.25, -10, -90, 2, 0},
      {"PC " + Station(1050) + ":2", 100.25, 10, 270, 0, 0},
      {"PT " + Station(1000 + pt - 50) + ":2", 190, 99.75, 0, 0, 2}, // beyond the tick
      {Station(2000 - (pt + 200 - 350)) + ":3", 210, 300.25, 0, 2, 0},
      // PI at (200, 0), length 200 (station 1150), beyond it on the bisector
      {"PI " + Station(1150), 200 + 10.25 / r2, -9.75 / r2, -45, 0, 0},
      {line("^c=", dv), note(0).first, note(0).second, 45, 1, 2},
      {line("Tc=", "100.00"), note(1).first, note(1).second, 45, 1, 2},
      {line("Rc=", "100.00"), note(2).first, note(2).second, 45, 1, 2},
      {line(" A=", "157.08"), note(3).first, note(3).second, 45, 1, 2},
      // equations: at length 50 on the right, at length 350 on the left
      {"AH= " + Station(1000), 50.25, -10, -90, 2, 0},
      {"BK= " + Station(50), 48.75, -10, -90, 2, 0},
      {"AH= " + Station(2000), 190, 100 + 350 - pt + 0.25, 0, 0, 0},
      {"BK= " + Station(1300), 190, 100 + 350 - pt - 1.25, 0, 0, 0},
      // station ticks: 0, 1000 and 2000 crowd a point or an equation; 1300 ends zone 2
      // square to their ticks (switch 1), centred
      {"11+00", onArc(0.5).first, onArc(0.5).second, 0.5 * 180 / pi, 1, 0},
      {"12+00", onArc(1.5).first, onArc(1.5).second, 1.5 * 180 / pi, 1, 0},
      {"19+00", 201, 100 + (450 - pt), 90, 1, 0},
  };
  ASSERT_EQ(d.texts.size(), std::size(expected));
  for (const auto &e : expected) {
    const auto it = std::find_if(d.texts.begin(), d.texts.end(),
                                 [&](const Made &m) { return m.text == e.text; });
    ASSERT_NE(it, d.texts.end()) << e.text;
    EXPECT_NEAR(it->x, e.x, 1e-6) << e.text;
    EXPECT_NEAR(it->y, e.y, 1e-6) << e.text;
    // angles are kept as floats
    EXPECT_NEAR(std::remainder(it->angle - e.angle, 360.0), 0, 1e-5) << e.text;
    EXPECT_EQ(it->hj, e.hj) << e.text;
    EXPECT_EQ(it->vj, e.vj) << e.text;
  }
  // Lines: 4 point ticks, the chevron, the note's frame, 2 equation ticks, 6 station ticks (0,
  // 1000, 1100, 1200, 2000, 1900 at lengths 0, 50, 150, 250, 350, 450) and 4 minor ticks on
  // the right (1050, 1150, 1250 and 1950 at 100, 200, 300, 400).
  EXPECT_EQ(d.lines.size(), 18u);
  auto has = [&](std::vector<GEO_Point> want) {
    return std::any_of(d.lines.begin(), d.lines.end(), [&](const auto &l) {
      if (l.size() != want.size())
        return false;
      for (std::size_t k = 0; k < l.size(); ++k)
        if (std::hypot(l[k].x - want[k].x, l[k].y - want[k].y) > 1e-6)
          return false;
      return true;
    });
  };
  EXPECT_TRUE(has({{100, 0}, {100, 10}}));                            // PC tick, left
  EXPECT_TRUE(has({{200 - 100 / 3.0, 0}, {200, 0}, {200, 100 / 3.0}})); // chevron
  // the frame: 5/9 of the lines' width (one unit a character) to each side, from the first
  // line's top to where a fifth line would start
  {
    const double w = (3 + 2 + wv) * 5.0 / 9 / r2;
    const auto a = note(0), b = note(4);
    EXPECT_TRUE(has({{a.first - w, a.second - w}, {a.first + w, a.second + w},
                     {b.first + w, b.second + w}, {b.first - w, b.second - w},
                     {a.first - w, a.second - w}}));
  }
  EXPECT_TRUE(has({{50, 0}, {50, -10}}));                             // first equation
  EXPECT_TRUE(has({{100 + 99 * std::sin(0.5), 100 - 99 * std::cos(0.5)},
                   {onArc(0.5).first, onArc(0.5).second}})); // station 1100
  EXPECT_TRUE(has({{200, 100 + 350 - pt}, {190, 100 + 350 - pt}}));   // second equation
  EXPECT_TRUE(has({{199, 100 + 450 - pt}, {201, 100 + 450 - pt}})); // station 1900
  EXPECT_TRUE(has({{200, 100 + 400 - pt}, {201, 100 + 400 - pt}}));   // minor 1950, right
  EXPECT_TRUE(has({{200, 100 + 300 - pt}, {201, 100 + 300 - pt}}));   // minor 1250, right
  EXPECT_TRUE(AllNewMarked());
}

TEST_F(HalLabels, ZeroIntervalOrTickLengthDrawsNoTicks) {
  // Points, the PI and the note with its frame stay; no equations, ticks or tick texts.
  for (auto [interval, tick] : {std::pair{0.0, 2.0}, {100.0, 0.0}, {0.0, 0.0}}) {
    const Drawn d = Label(interval, tick, 50, 1);
    EXPECT_EQ(d.texts.size(), 9u) << interval << " " << tick;
    EXPECT_EQ(d.lines.size(), 6u) << interval << " " << tick;
  }
  // A minor interval of nothing: the major ticks alone.
  const Drawn d = Label(100, 2, 0, 1);
  EXPECT_EQ(d.lines.size(), 14u);
  const Drawn e = Label(100, 2, 50, 0);
  EXPECT_EQ(e.lines.size(), 14u);
  // A range that is no number is refused rather than walked.
  EXPECT_EQ(DN_LabelHal(std::nan(""), 1000, 0, record_, 0, hal_), -1);
}

} // namespace
