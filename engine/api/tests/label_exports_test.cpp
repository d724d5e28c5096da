// Label exports: the exchange records and the settings a new project starts with, the
// letters the label settings are kept as, the drafting settings and the text boxes.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/dntype_text.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "corvex.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

namespace {

constexpr double kDegree = 0.017453292519943295;

class LabelExports : public ::testing::Test {
protected:
  void SetUp() override {
    corvex::testing::FakeHost::Get().Install();
    ASSERT_GE(project_.slot(), 0);
  }
  corvex::testing::CurrentProject project_;
};

template <std::size_t N, std::size_t M>
void ExpectTexts(const char (&got)[N][M], std::initializer_list<const char *> want) {
  std::size_t k = 0;
  for (const char *w : want) {
    ASSERT_LT(k, N);
    EXPECT_EQ(std::string(got[k], strnlen(got[k], M)), w) << "entry " << k + 1;
    ++k;
  }
  EXPECT_EQ(k, N);
}

TEST_F(LabelExports, ExchangeRecordSizes) {
  EXPECT_EQ(sizeof(DnAbbrevCurve), 96u);
  EXPECT_EQ(sizeof(DnAbbrevSpiral), 88u);
  EXPECT_EQ(sizeof(DnAbbrevProfile), 96u);
  EXPECT_EQ(sizeof(DnAbbrevTable), 240u);
  EXPECT_EQ(sizeof(DnAbbrevPointLabel), 96u);
}

TEST_F(LabelExports, NewProjectAbbreviations) {
  DnAbbrevCurve curve;
  ASSERT_EQ(DN_GetAbbrevCurveSettings(&curve), 0);
  ExpectTexts(curve.text,
              {"", "", "Rc=", "^c=", "", "Lc=", " A=", "Tc=", "MO=", "Dc=", "Ext=", "Ang="});
  DnAbbrevSpiral spiral;
  ASSERT_EQ(DN_GetAbbrevSpiralSettings(&spiral), 0);
  ExpectTexts(spiral.text,
              {"Ls=", "Ang=", "LC=", "LT=", "ST=", "Xs=", "Ys=", " k=", " p=", "Ts=", "Es="});
  DnAbbrevProfile profile;
  ASSERT_EQ(DN_GetAbbrevProfileSettings(&profile), 0);
  ExpectTexts(profile.text, {"PVC", "PVI", "PVT", "PVRC", "PVCC", "ELEV", "LOW PT", "HI PT",
                             "LC", "MO", "FGL", "EGL"});
  DnAbbrevTable table;
  ASSERT_EQ(DN_GetAbbrevTableSettings(&table), 0);
  ExpectTexts(table.text, {"BEARING", "DISTANCE", "RADIUS", "DELTA", "CHORD BEARING", "CHORD",
                           "ARC", "TANGENT", "MIDDLE ORDINATE", "DEGREE OF CURVE"});
  DnAbbrevPointLabel points;
  ASSERT_EQ(DN_GetAbbrevPointLabelSettings(&points), 0);
  ExpectTexts(points.text,
              {"POT", "PI", "PC", "PT", "RP", "TS", "SC", "SS", "CS", "ST", "CC", "PRC"});
}

TEST_F(LabelExports, NewProjectLabelAndDraftSettings) {
  double d[6];
  int32_t s[5], just = -1, side = -1;
  char text[17], items[40], t1[13], t2[13], t3[13];
  ASSERT_EQ(DN_GetVertLabelSettings(&d[0], &d[1], &d[2], &d[3], &d[4], &s[0], &s[1], &s[2],
                                    &s[3], &s[4], &just, &side, text, items, t1, t2, t3),
            0);
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[1], 0);
  EXPECT_EQ(d[2], 50.0);
  EXPECT_EQ(d[3], 25.0);
  EXPECT_EQ(d[4], 0);
  EXPECT_EQ((std::vector<int32_t>(s, s + 5)), (std::vector<int32_t>{0, 0, 1, 1, 2}));
  EXPECT_EQ(just, 0);
  EXPECT_EQ(side, 2);
  EXPECT_STREQ(text, "DN_TEXT PROFILE");
  EXPECT_STREQ(items, "S,K,LC");
  EXPECT_STREQ(t1, "vaderod");
  EXPECT_STREQ(t3, "vaderod");

  char curveItems[40], spiralItems[40];
  int32_t tick = -1;
  ASSERT_EQ(DN_GetHorzLabelSettings(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &s[0], &s[1],
                                    &s[2], &s[3], &s[4], &tick, text, curveItems, spiralItems,
                                    t1),
            0);
  EXPECT_EQ(d[0], 100.0);
  EXPECT_EQ(d[5], 0);
  EXPECT_EQ((std::vector<int32_t>(s, s + 5)), (std::vector<int32_t>{0, 1, 0, 0, 1}));
  EXPECT_EQ(tick, 0);
  EXPECT_STREQ(text, "DN_TEXT HAL");
  EXPECT_STREQ(curveItems, "DE,T,R,A,S");
  EXPECT_STREQ(spiralItems, "L,A");
  EXPECT_STREQ(t1, "vaderod");

  int32_t place = -1;
  ASSERT_EQ(DN_GetHorzGridLabelSettings(&d[0], &place, text, t1), 0);
  EXPECT_EQ(d[0], 100.0);
  EXPECT_EQ(place, 0);
  EXPECT_STREQ(text, "PLAN GRID");
  EXPECT_STREQ(t1, "vaderod");
  char text2[17];
  ASSERT_EQ(DN_GetVertGridLabelSettings(&d[0], &d[1], &place, text, text2, t1, t2), 0);
  EXPECT_EQ(d[0], 100.0);
  EXPECT_EQ(d[1], 10.0);
  EXPECT_EQ(place, 1);
  EXPECT_STREQ(text, "DN_TEXT GRID");
  EXPECT_STREQ(text2, "DN_TEXT GRID");
  EXPECT_STREQ(t2, "vaderod");

  double gap, tol, textGap, spacing, detail;
  int32_t arrow, tr[3], pens[4], heading;
  ASSERT_EQ(DN_GetDraftSettings(&gap, &tol, &textGap, &spacing, &detail, &arrow, &tr[0], &tr[1],
                                &tr[2], &pens[0], &pens[1], &pens[2], &pens[3], &heading),
            0);
  EXPECT_EQ(gap, 0.4);
  EXPECT_DOUBLE_EQ(tol, 10 * kDegree);
  EXPECT_EQ(textGap, static_cast<double>(0.01f));
  EXPECT_EQ(spacing, 0.5);
  EXPECT_EQ(detail, static_cast<double>(0.35f));
  EXPECT_EQ(arrow, 0);
  for (int32_t p : pens)
    EXPECT_EQ(p, 8);
  EXPECT_EQ(heading, 20);
}

TEST_F(LabelExports, JustificationCodesTravelAsLetters) {
  struct Case {
    int32_t in, crOut, cbOut;
  } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 0, 0}, {-1, 0, 0}};
  for (const Case &c : cases) {
    ASSERT_EQ(DN_SetVertLabelSettings(1, 2, 3, 4, 5, 1, 1, 0, 0, 0, c.in, c.in, "T", "PVI,K",
                                      "a", "b", "c"),
              0);
    int32_t just = -9, side = -9;
    char text[17], items[40], t1[13], t2[13], t3[13];
    double d[5];
    int32_t s[5];
    ASSERT_EQ(DN_GetVertLabelSettings(&d[0], &d[1], &d[2], &d[3], &d[4], &s[0], &s[1], &s[2],
                                      &s[3], &s[4], &just, &side, text, items, t1, t2, t3),
              0);
    EXPECT_EQ(just, c.crOut) << c.in;
    EXPECT_EQ(side, c.in == 2 ? 2 : 0) << c.in;
    EXPECT_STREQ(items, "PVI,K");

    ASSERT_EQ(DN_SetHorzGridLabelSettings(25, c.in, "G", "g"), 0);
    int32_t place = -9;
    double v = 0;
    ASSERT_EQ(DN_GetHorzGridLabelSettings(&v, &place, text, t1), 0);
    EXPECT_EQ(place, c.cbOut) << c.in;
    EXPECT_EQ(v, 25);
    ASSERT_EQ(DN_SetVertGridLabelSettings(5, 1, c.in, "a", "b", "c", "d"), 0);
    ASSERT_EQ(DN_GetVertGridLabelSettings(&d[0], &d[1], &place, text, t1, t2, t3), 0);
    EXPECT_EQ(place, c.cbOut) << c.in;
  }
}

TEST_F(LabelExports, LongTextsAreCutToTheirFields) {
  const std::string longText(60, 'X');
  ASSERT_EQ(DN_SetHorzLabelSettings(50, 1, 10, 0.5, 0, 0, 1, 1, 1, 1, 1, 2, longText.c_str(),
                                    longText.c_str(), "L", longText.c_str()),
            0);
  double d[6];
  int32_t s[5], tick;
  char text[17], items[40], spiral[40], t2[13];
  ASSERT_EQ(DN_GetHorzLabelSettings(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &s[0], &s[1],
                                    &s[2], &s[3], &s[4], &tick, text, items, spiral, t2),
            0);
  EXPECT_EQ(std::string(text), std::string(16, 'X'));
  EXPECT_EQ(std::string(items), std::string(39, 'X'));
  EXPECT_STREQ(spiral, "L");
  EXPECT_EQ(std::string(t2), std::string(12, 'X'));
  EXPECT_EQ(tick, 2);
  EXPECT_EQ(d[0], 50);
  EXPECT_EQ(d[2], 10);
}

TEST_F(LabelExports, PointLabelWordsCrossAsEightCharacters) {
  DnAbbrevPointLabel in;
  std::memset(&in, 0, sizeof in);
  std::memcpy(in.text[0], "ABCDEFGH", 8); // no terminator
  std::strcpy(in.text[11], "REV");
  ASSERT_EQ(DN_SetAbbrevPointLabelSettings(&in), 0);
  DnAbbrevPointLabel out;
  ASSERT_EQ(DN_GetAbbrevPointLabelSettings(&out), 0);
  EXPECT_EQ(std::memcmp(out.text[0], "ABCDEFGH", 8), 0);
  EXPECT_STREQ(out.text[11], "REV");

  DnAbbrevCurve curve;
  ASSERT_EQ(DN_GetAbbrevCurveSettings(&curve), 0);
  std::strcpy(curve.text[2], "R=");
  ASSERT_EQ(DN_SetAbbrevCurveSettings(&curve), 0);
  DnAbbrevCurve back;
  ASSERT_EQ(DN_GetAbbrevCurveSettings(&back), 0);
  EXPECT_EQ(std::memcmp(&curve, &back, sizeof curve), 0);
  EXPECT_EQ(DN_GetAbbrevCurveSettings(nullptr), -1);
}

TEST_F(LabelExports, DraftToleranceCrossesInRadians) {
  ASSERT_EQ(DN_SetDraftSettings(0.3, 0.5, 0.02, 0.5, 0.4, 1, 4, 5, 6, 1, 2, 3, 4, 30), 0);
  double gap, tol, textGap, spacing, detail;
  int32_t arrow, tr[3], pens[4], heading;
  auto get = [&] {
    return DN_GetDraftSettings(&gap, &tol, &textGap, &spacing, &detail, &arrow, &tr[0], &tr[1],
                               &tr[2], &pens[0], &pens[1], &pens[2], &pens[3], &heading);
  };
  ASSERT_EQ(get(), 0);
  EXPECT_NEAR(tol, 0.5, 1e-6);
  EXPECT_EQ(gap, 0.3);
  EXPECT_EQ(tr[0], 4);
  EXPECT_EQ(tr[2], 6);
  EXPECT_EQ(pens[3], 4);
  EXPECT_EQ(heading, 30);
  double r[5];
  int32_t i[5];
  ASSERT_EQ(DN_GetTravSettings(&r[0], &r[1], &r[2], &r[3], &r[4], &i[0], &i[1], &i[2], &i[3],
                               &i[4]),
            0);
  EXPECT_EQ(i[1], 4);
  EXPECT_EQ(i[3], 6);
  // beyond ±1000 counts as 0
  ASSERT_EQ(DN_SetDraftSettings(0.3, 2000, 0.02, 0.5, 0.4, 1, 4, 5, 6, 1, 2, 3, 4, 30), 0);
  ASSERT_EQ(get(), 0);
  EXPECT_EQ(tol, 0);
}

TEST_F(LabelExports, OnlyAChangedLineSpacingReboxesTexts) {
  int32_t error = 0;
  char two[] = "A\\PB";
  int32_t r = 0;
  {
    corvex::EngineLock lock;
    r = dntype_NewTextRec(0, 0, 0, 0, 0, 0, 0, 0, 1.0, 0, 1, 0, two, &error);
  }
  ASSERT_GT(r, 0);
  auto *t = static_cast<TextBody *>(rec_GetBody(r));
  t->heightVec[0] = 999;
  ASSERT_EQ(DN_SetDraftSettings(0.4, 10 * kDegree, 0.01, 0.5, 0.35, 0, 0, 0, 0, 8, 8, 8, 8, 20),
            0);
  EXPECT_EQ(t->heightVec[0], 999); // unchanged factor: left alone
  ASSERT_EQ(DN_SetDraftSettings(0.4, 10 * kDegree, 0.01, 1.5, 0.35, 0, 0, 0, 0, 8, 8, 8, 8, 20),
            0);
  EXPECT_NE(t->heightVec[0], 999);
  EXPECT_EQ(text_GetLineSpacing(), 1.5);
}

TEST_F(LabelExports, SegmentStyleSetupOfLabelTables) {
  double size = 0;
  int32_t layer = -1, style = -1, codes[8];
  char name[16];
  ASSERT_EQ(DN_GetLabelTableSetup(2, 1, &size, &layer, &style, codes, name), 0);
  EXPECT_EQ(size, static_cast<double>(0.088f));
  EXPECT_STREQ(name, "C Table");
  EXPECT_EQ((std::vector<int32_t>(codes, codes + 8)), (std::vector<int32_t>{3, 4, 2, 5, 1, 6, 7, 8}));

  const int32_t in[8] = {0x101, 2, 3, 4, 5, 6, 7, 0x80};
  ASSERT_EQ(DN_SetLabelTableSetup(0.25, 3, 4, 2, 1, in, "A NAME LONGER THAN 15"), 0);
  ASSERT_EQ(DN_GetLabelTableSetup(3, 4, &size, &layer, &style, codes, name), 0);
  EXPECT_EQ(size, 0.25);
  EXPECT_EQ(layer, 2);
  EXPECT_EQ(style, 1);
  EXPECT_EQ(codes[0], 1); // the low byte
  EXPECT_EQ(codes[7], 0x80);
  EXPECT_STREQ(name, "A NAME LONGER T");
  char trimmed[17];
  ASSERT_EQ(DN_GetSegDefaultName(5, 0, trimmed), 0);
  EXPECT_STREQ(trimmed, "Default");
  EXPECT_EQ(DN_GetSegDefaultName(6, 0, trimmed), -1);
  EXPECT_EQ(DN_GetLabelTableSetup(6, 0, &size, &layer, &style, codes, name), -1);
  EXPECT_EQ(DN_SetLabelTableSetup(1, 0, -1, 0, 0, in, "X"), -1);
}

} // namespace
