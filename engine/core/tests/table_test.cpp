// Label tables: entries with label numbering per kind, growth, entry texts with hand-worked
// curve values, the box, the segment-label styles and the set label operations.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/records/sets.h"
#include "core/records/table.h"
#include "core/tests/curves_fixture.h"

using namespace corvex;

namespace {

class Tables : public curvestest::CurvesTest {
protected:
  int32_t NewTable() {
    TableBody tmpl;
    tmpl.titleFactor = 1;
    tmpl.rowFactor = 1;
    tmpl.columnCount = 2;
    tmpl.columnCodes[0] = 9;
    tmpl.columnCodes[1] = 4;
    tmpl.lineStart = tmpl.curveStart = 1;
    int32_t e = 0;
    int32_t r = table_Create(&tmpl, 0, &e);
    EXPECT_GT(r, 0);
    Body(r)->h.count = 0; // the labelling code empties a new table before adding entries
    return r;
  }
  // Every record asked for here has a body; a missing one ends the run at once.
  TableBody *Body(int32_t r) {
    RecordBody *b = rec_GetBody(r);
    if (!b)
      std::abort();
    return static_cast<TableBody *>(b);
  }
  int Add(int32_t r, int position, bool curve) {
    TableEntry e;
    e.p1 = 1;
    e.p2 = curve ? -2 : 2;
    e.p3 = curve ? 3 : 0;
    int32_t error = 0;
    return table_AddEntry(r, position, &e, &error);
  }
  std::vector<int32_t> Labels(int32_t r) {
    std::vector<int32_t> v;
    for (int k = 0; k < Body(r)->h.count; ++k)
      v.push_back(Body(r)->entries[static_cast<std::size_t>(k)].label);
    return v;
  }
};

TEST_F(Tables, LabelsAreNumberedPerKindWithPrefixes) {
  int32_t r = NewTable();
  std::strcpy(Body(r)->linePrefix, "L");
  std::strcpy(Body(r)->curvePrefix, "C");
  Add(r, 1, false); // L1
  Add(r, 2, true);  // C1
  Add(r, 3, false); // L2
  EXPECT_EQ(Labels(r), (std::vector<int32_t>{1, 1, 2}));
  Add(r, 1, false); // a new first line: L1, the other lines move up
  EXPECT_EQ(Labels(r), (std::vector<int32_t>{1, 2, 1, 3}));
  Add(r, 4, true); // after C1 (position 3)
  EXPECT_EQ(Labels(r), (std::vector<int32_t>{1, 2, 1, 2, 3}));
  table_DeleteEntry(r, 3); // the first curve: later curves only go down
  EXPECT_EQ(Labels(r), (std::vector<int32_t>{1, 2, 1, 3}));
}

TEST_F(Tables, WithoutPrefixesEntriesShareOneRunningNumber) {
  int32_t r = NewTable();
  Add(r, 1, false);
  Add(r, 2, true);
  Add(r, 3, false);
  EXPECT_EQ(Labels(r), (std::vector<int32_t>{1, 2, 3}));
  Body(r)->lineStart = 10;
}

TEST_F(Tables, ThirtyEntriesFitBeforeTheRecordGrows) {
  int32_t r = NewTable();
  for (int k = 0; k < 30; ++k)
    ASSERT_EQ(Add(r, k + 1, false), 0);
  EXPECT_EQ(Body(r)->h.count, 30);
  EXPECT_EQ(Body(r)->entries.size(), 30u);
  ASSERT_EQ(Add(r, 31, false), 0);
  EXPECT_EQ(Body(r)->h.count, 31);
  EXPECT_EQ(Body(r)->entries.size(), 31u);
  EXPECT_EQ(Labels(r).back(), 31);
  // The height follows the count: scale x (row factor x count + title factor) x 2.
  double scale = view_GetScale(0);
  EXPECT_FLOAT_EQ(Body(r)->totalHeight, static_cast<float>(scale * (31 + 1) * 2));
}

TEST_F(Tables, FindEntryMatchesPointsAndTheLongArcFlag) {
  int32_t r = NewTable();
  Add(r, 1, false);
  Add(r, 2, true);
  EXPECT_EQ(table_FindEntry(r, 1, -2, 3, 0), 2);
  EXPECT_EQ(table_FindEntry(r, 1, -2, 3, 1), -1);
  EXPECT_EQ(table_FindEntry(r, 1, 2, 0, 0), 1);
  EXPECT_EQ(table_FindEntry(1234, 1, 2, 0, 0), -1);
}

TEST_F(Tables, CurveValuesOfAQuarterArc) {
  // Radius 10, 90 degrees: length 5 pi, chord 10 sqrt 2, tangent 10, middle ordinate
  // 10 (1 - cos 45).
  ArcBlock arc;
  arc.start = {10, 0};
  arc.centre = {0, 0};
  arc.end = {0, 10};
  dntype_ComputeCurveData(&arc);
  ASSERT_GE(arc.count, 2);
  EXPECT_NEAR(arc.radius, 10, 1e-9);
  EXPECT_NEAR(arc.delta, 90, 1e-9);
  EXPECT_NEAR(arc.length, 5 * M_PI, 1e-9);
  EXPECT_NEAR(arc.chord, 10 * std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(arc.chordAzimuth, 315, 1e-9);
  EXPECT_NEAR(arc.tangent, 10, 1e-9);
  EXPECT_NEAR(arc.middle, 10 * (1 - std::cos(M_PI / 4)), 1e-9);
}

TEST_F(Tables, ACurveOfTwoHundredDegreesHasNoTangentText) {
  // From (10, 0) round the long way to the point at azimuth -20 deg from the start side.
  Point(1, 10, 0);
  Point(2, 0, 0);
  double a = 200.0 * M_PI / 180.0;
  Point(3, 10 * std::cos(a), 10 * std::sin(a));
  int32_t r = NewTable();
  TableEntry e;
  e.p1 = 1;
  e.p2 = -2;
  e.p3 = 3;
  e.flags = kEntryLongArc;
  int32_t error = 0;
  ASSERT_EQ(table_AddEntry(r, 1, &e, &error), 0);
  char texts[10][kTableTextLen];
  TableEntry out;
  // The short way from the start to that point is 160 degrees; the long flag makes it 200.
  ASSERT_EQ(table_MakeEntryText(r, 1, &out, texts), 0);
  EXPECT_STRNE(texts[0], "");
  EXPECT_STRNE(texts[4], "");
  EXPECT_STREQ(texts[5], ""); // tangent
  EXPECT_STREQ(texts[6], ""); // middle ordinate
  EXPECT_STREQ(texts[9], "1");

  ArcBlock arc;
  arc.start = {10, 0};
  arc.centre = {0, 0};
  arc.end = {10 * std::cos(a), 10 * std::sin(a)};
  arc.longArc = 1;
  dntype_ComputeCurveData(&arc);
  EXPECT_NEAR(arc.delta, 200, 1e-9);
  EXPECT_EQ(arc.tangent, -1);
  EXPECT_EQ(arc.middle, -1);
  // A missing point fails the texts.
  Body(r)->entries[0].p3 = 99;
  EXPECT_EQ(table_MakeEntryText(r, 1, &out, texts), -1);
}

TEST_F(Tables, LineEntryTextsAndPrefixes) {
  Point(1, 0, 0);
  Point(2, 30, 40);
  int32_t r = NewTable();
  std::strcpy(Body(r)->linePrefix, "L");
  std::strcpy(Body(r)->titlePrefix, "LOT");
  Body(r)->h.presence |= kTableTitleLine;
  TableEntry e;
  e.p1 = 1;
  e.p2 = 2;
  std::strcpy(e.text, "A");
  int32_t error = 0;
  table_AddEntry(r, 1, &e, &error);
  char texts[10][kTableTextLen];
  ASSERT_EQ(table_MakeEntryText(r, 1, nullptr, texts), 0);
  EXPECT_EQ(std::strtod(texts[4], nullptr), 50.0); // the distance 3-4-5
  EXPECT_STRNE(texts[3], "");
  EXPECT_STREQ(texts[8], "LOT A");
  EXPECT_STREQ(texts[9], "L1");
  Body(r)->kind = 4; // kind 4 exchanges bearing and distance
  char swapped[10][kTableTextLen];
  table_MakeEntryText(r, 1, nullptr, swapped);
  EXPECT_STREQ(swapped[3], texts[4]);
}

TEST_F(Tables, BoxCornersAndHitTest) {
  int32_t r = NewTable();
  TableBody *t = Body(r);
  t->originX = 100;
  t->originY = 200;
  t->angle = 90; // the top edge runs east
  t->totalWidth = 40;
  t->totalHeight = 10;
  double c[8];
  table_GetBoxCorners(r, c);
  const double xs[4] = {100, 140, 140, 100}, ys[4] = {200, 200, 190, 190};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(c[k], xs[k], 1e-9) << k;
    EXPECT_NEAR(c[4 + k], ys[k], 1e-9) << k;
  }
  EXPECT_EQ(table_PointInBox(r, 120, 195), 1);
  EXPECT_EQ(table_PointInBox(r, 120, 200), 0); // on the edge is not inside
  EXPECT_EQ(table_PointInBox(r, 150, 195), 0);
}

TEST_F(Tables, SizingFromStylesAndColumns) {
  int32_t r = NewTable();
  TableBody *t = Body(r);
  std::strcpy(t->linePrefix, "LINE");
  table_ComputeSize(r, 2.0);
  // Default style height 0.1, factors 1, scale 2: both heights 0.2, the gap 0.2.
  EXPECT_FLOAT_EQ(t->gap, 0.2f);
  // Column 9: the prefix plus 3 characters (7); column 4: distance decimals plus 6.
  const int decimals = settings_Current()->precision.decimals[kPrecDistance];
  EXPECT_NEAR(t->columnWidths[0], 7 * 0.2, 1e-6);
  EXPECT_NEAR(t->columnWidths[1], (decimals + 6) * 0.2, 1e-6);
  EXPECT_NEAR(t->totalWidth, t->columnWidths[0] + t->columnWidths[1] + 0.4, 1e-6);
}

TEST_F(Tables, TitlesComeFromTheProjectLabelNames) {
  LabelTableSettings *s = table_Settings();
  for (int k = 0; k < 8; ++k)
    std::snprintf(s->labelNames[k], 24, "NAME%d", k);
  std::strcpy(s->lineLabelNames[0], "BEARING");
  std::strcpy(s->lineLabelNames[1], "DISTANCE");
  int32_t r = NewTable();
  EXPECT_STREQ(Body(r)->titles[3], "NAME3");
  Body(r)->kind = 1;
  table_SetTitles(r);
  EXPECT_STREQ(Body(r)->titles[2], "BEARING");
  EXPECT_STREQ(Body(r)->titles[4], "DISTANCE");
  Body(r)->kind = 4;
  table_SetTitles(r);
  EXPECT_STREQ(Body(r)->titles[3], "NAME4");
  EXPECT_STREQ(Body(r)->titles[4], "NAME3");
}

TEST_F(Tables, SegmentLabelStyleNames) {
  LabelTableSettings *s = table_Settings();
  s->segStyles.assign(2, SegmentLabelStyle{});
  std::memcpy(s->segStyles[0].name, "Lot lines", 9);
  std::memcpy(s->segStyles[1].name, "ROAD", 4);
  char buffer[17];
  EXPECT_EQ(table_GetSegStyleName(buffer, 0, 0), 0);
  EXPECT_STREQ(buffer, "Lot lines       ");
  EXPECT_EQ(table_GetSegStyleName(buffer, 0, 1), 0);
  EXPECT_STREQ(buffer, "Lot lines");
  EXPECT_EQ(table_GetSegStyleName(buffer, 2, 1), 1);
  EXPECT_EQ(table_FindSegStyle("LOT LINES"), 0);
  EXPECT_EQ(table_FindSegStyle("road"), 1);
  EXPECT_EQ(table_FindSegStyle("none"), -1);
}

TEST_F(Tables, SetSegmentLabels) {
  Point(1, 0, 0);
  Point(2, 5, 0);
  Point(3, 5, 5);
  int32_t pts[] = {1, 2, 3};
  int32_t e = 0;
  int32_t set = dntype_NewSetRec(0, 3, pts, &e);
  auto *st = static_cast<SetBody *>(rec_GetBody(set));
  st->styles[0] = 6;
  st->Elements()[0] |= 1u << 30;
  int style = 0, flag = 0;
  int32_t point = 0;
  EXPECT_EQ(dntype_GetSetLabelInfo(set, 1, &style, &flag, &point), -1); // labels switched off
  table_Settings()->segLabelSwitch = 1;
  EXPECT_EQ(dntype_GetSetLabelInfo(set, 1, &style, &flag, &point), 0);
  EXPECT_EQ(style, 6);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(point, 1);
  EXPECT_EQ(dntype_GetSetLabelInfo(set, 3, &style, &flag, &point), -1); // the last element
  dntype_ClearSegLabel(set, 1);
  EXPECT_EQ(dntype_GetSetLabelInfo(set, 1, &style, &flag, &point), -1);
  EXPECT_EQ(style, 0);
  EXPECT_EQ(dntype_LabelSetUnplaced(set), 1); // no label block
}

TEST_F(Tables, LabelFlipSide) {
  // Draft angle 10: 200 + 10 lies past 180, 100 + 10 does not.
  EXPECT_EQ(dntype_LabelFlipSide(200), -1);
  EXPECT_EQ(dntype_LabelFlipSide(100), 0);
  EXPECT_EQ(dntype_LabelFlipSide(165), 0);
  EXPECT_EQ(dntype_LabelFlipSide(171), -1);
  GEO_Point a{0, 0}, b{4, 6}, m{};
  dntype_MidPoint2d(&a, &b, &m);
  EXPECT_EQ(m.x, 2);
  EXPECT_EQ(m.y, 3);
  dntype_SwapPoints2d(&a, &b);
  EXPECT_EQ(a.x, 4);
}

} // namespace
