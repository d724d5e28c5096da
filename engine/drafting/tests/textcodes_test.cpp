// Text codes expanded for a text record.
#include <cstring>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "core/records/attrib.h"
#include "core/records/dntype_text.h"
#include "core/runtime/engine.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec_body.h"
#include "core/records/sets.h"
#include "core/records/var.h"
#include "core/records/rec.h"
#include "core/runtime/settings.h"
#include "corvex.h"
#include "drafting/plotbuff.h"
#include "roads/alignments.h"
#include "testing/engine_fixture.h"

using namespace corvex;

namespace {

class TextCodes : public ::testing::Test {
protected:
  corvex::testing::CurrentProject project_;
  EngineLock lock_;
  int32_t text_ = 0;

  void SetUp() override {
    int32_t error = 0;
    if (rec_Table()->maxRec == 0)
      rec_AllocTable(1000, 1000, 0, &error);
    ASSERT_EQ(DN_NewTextRec(1234.5678, 20, 5.3, 1, 0, 1, 0, -1, 0, 1, 0, 0, 0, 0, 0, 0, "T", &text_), 0);
  }
  void TearDown() override { plotbuff_SetClock(nullptr); }
  int32_t Point(int32_t number, double x, double y, double z) {
    int32_t error = 0, n = number;
    dntype_PtPut(0, 0, 0, &n, x, y, z, nullptr, &error);
    EXPECT_EQ(error, 0);
    return n;
  }
  // A text whose leader names `ref` and points at (lx, ly).
  int32_t TextWithLeader(double x, double y, int32_t ref, double lx, double ly) {
    int32_t r = 0, error = 0;
    EXPECT_EQ(DN_NewTextRec(x, y, 0, 1, 0, 1, 0, -1, 0, 1, 0, 0, 0, 0, 0, 0, "T", &r), 0);
    EXPECT_EQ(dntype_SetTextLeader(r, 0, 0, 0, 0, ref, 0, lx, ly, 0, &error), 0);
    return r;
  }
  // A pline "EDGE" along x from (0, 0) to (100, 0), begin station 1000, elevation 12.5; the
  // offsets written "{VAL} {DIR}" with LT and RT.
  static int32_t Edge() {
    int32_t error = 0;
    const int32_t pline = dntype_NewPlineRec(0, 0, 0, 100, 0, &error);
    dntype_PlineSetHeader(pline, "EDGE", 1, 1000, 12.5, &error);
    std::strcpy(settings_Current()->offsetFormat, "{VAL} {DIR}");
    std::strcpy(settings_Current()->offsetLeftText, "LT");
    std::strcpy(settings_Current()->offsetRightText, "RT");
    return error ? 0 : pline;
  }
  std::string Expand(const char *text, int objectCodes = 1, int flipped = 0, int32_t rec = -1) {
    char out[256];
    EXPECT_EQ(DN_ExpandTextCodes(rec < 0 ? text_ : rec, objectCodes, flipped, text, out), 0);
    return out;
  }
};

TEST_F(TextCodes, RecordFields) {
  struct Case {
    const char *in;
    int objectCodes, flipped;
    const char *out;
  } cases[] = {
      {"\\obj{x,2}", 1, 0, "1234.57"},
      {"\\OBJ{X,F,2}", 1, 0, "57"},
      {"\\OBJ{X,W,2}", 1, 0, "1234"},
      {"\\OBJ{X,F,2}", 1, 1, "1234"},
      {"\\OBJ{X,W,2}", 1, 1, "57"},
      {"x=\\OBJ{Z,1+10} m", 1, 0, "x=15.3 m"},
      {"\\OBJ{Y,0*3}", 1, 0, "60"},
      {"\\OBJ{N}", 1, 0, "**BAD EAT CODE**"},
      {"\\OBJ{R}", 1, 0, ""}, // a point has no area
      {"\\XYZ", 1, 0, "\\XYZ"},
      {"\\OBJ{X}", 0, 0, "\\OBJ{X}"},
      {"\\PAR{X}", 1, 0, "**BAD REC**{X}"},
      {"\\HAL{X}", 1, 0, "**BAD HAL**{X}"},
      {"\\PROJ{SV9}", 1, 0, "{BAD VIEW"},
      {"\\PROJ{SX1}", 1, 0, "{BAD MODE"},
      {"\\PROJ{SH0,1}", 1, 0, "50.0"},
      {"\\DIST{2,3} and \\ALOC{-1,50}.", 1, 0, " and ."},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Expand(c.in, c.objectCodes, c.flipped), c.out) << c.in;
  EXPECT_EQ(Expand("\\OBJ{X,2}", 1, 0, 0), "\\OBJ{X,2}"); // no record: copied
  EXPECT_EQ(plotbuff_TextHasEatCodes("a \\proj{T}"), 1);
  EXPECT_EQ(plotbuff_TextHasEatCodes("a \\XYZ"), 0);
  char out[256];
  EXPECT_EQ(DN_ExpandTextCodes(0, 1, 0, "\\OBJ{X}", out), 0);
}

TEST_F(TextCodes, DatesFromTheClock) {
  plotbuff_SetClock([](std::tm *t) {
    *t = {};
    t->tm_year = 106, t->tm_mon = 0, t->tm_mday = 2, t->tm_wday = 1;
    t->tm_hour = 15, t->tm_min = 4, t->tm_sec = 5;
    return 1;
  });
  const std::string d = Expand("\\PROJ{D}");
  EXPECT_EQ(d, "Mon Jan  2 15:04:05 2006");
  EXPECT_EQ(d.size(), 24u);
  EXPECT_EQ(Expand("\\PROJ{DDDMOY H1:MI}"), "2JAN2006 3:04PM");
  plotbuff_SetClock([](std::tm *) { return 0; });
  EXPECT_EQ(Expand("\\PROJ{D}"), "Invalid date!");
}

TEST_F(TextCodes, AnOffsetWithinATenThousandthIsOnLine) {
  std::strcpy(settings_Current()->offsetZeroText, "ON LINE");
  std::strcpy(settings_Current()->offsetFormat, "{VAL} {DIR}");
  std::strcpy(settings_Current()->offsetRightText, "RT");
  int32_t r = 0, s = 0;
  auto toView1 = [](int32_t rec) {
    rec_SetFlags(rec, static_cast<RecordFlagWord>((rec_GetFlags(rec) & ~flag::kViewMask) | (1 << flag::kViewShift)));
  };
  ASSERT_EQ(DN_NewTextRec(10, 0.00005, 0, 1, 0, 1, 0, -1, 0, 1, 1, 0, 0, 0, 0, 0, "T", &r), 0);
  toView1(r);
  EXPECT_EQ(Expand("\\OBJ{O,O}", 1, 0, r), "ON LINE");
  ASSERT_EQ(DN_NewTextRec(10, 2.5, 0, 1, 0, 1, 0, -1, 0, 1, 1, 0, 0, 0, 0, 0, "T", &s), 0);
  toView1(s);
  EXPECT_EQ(Expand("\\OBJ{O,O,1}", 1, 0, s), "2.5 RT");
  EXPECT_EQ(Expand("\\OBJ{S,O}", 1, 0, s), "0+10.00"); // stations in the project form
  EXPECT_EQ(Expand("\\OBJ{O,O}", 1, 0, text_), "**BAD REC**"); // a plan text is no reference
}

TEST_F(TextCodes, StationOffsetAndLengthAlongAPline) {
  const int32_t pline = Edge();
  ASSERT_GT(pline, 0);
  // the text 5 right of station 1030; its leader points 5 left of station 1040
  const int32_t t = TextWithLeader(30, -5, pline, 40, 5);
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"\\SUB{S,O}", "10+30.00"},
      {"\\SUB{S,L}", "10+40.00"},
      {"\\SUB{O,O,1}", "5.0 RT"},
      {"\\SUB{O,L,2}", "5.00 LT"},
      {"\\SUB{O,W,O,2}", "5 RT"},
      {"\\SUB{G,2}", "100.00"},
      {"\\SUB{G,1+0.5}", "100.5"},
      {"\\SUB{X,1}/\\SUB{Y,1}/\\SUB{Z,1}", "0.0/0.0/12.5"},
      {"\\SUB{N}", "EDGE"},
      {"\\SUB{S,R}", ""}, // the text has no parent to locate
      {"\\OBJ{S,O}", "**BAD REC**"}, // a plan text is no station reference
  };
  for (const Case &c : cases)
    EXPECT_EQ(Expand(c.in, 1, 0, t), c.out) << c.in;
}

TEST_F(TextCodes, SetsInsertsAndAttributes) {
  Point(1, 10, 10, 5);
  Point(2, 20, 10, 6);
  int32_t pts[] = {1, 2}, error = 0;
  const int32_t set = dntype_NewSetRec(0, 2, pts, &error);
  ASSERT_GT(set, 0);
  const int32_t t = TextWithLeader(15, 12, set, 15, 12);
  EXPECT_EQ(Expand("\\SUB{X,1} \\SUB{Y,1} \\SUB{Z,1}", 1, 0, t), "10.0 10.0 5.0");
  EXPECT_EQ(Expand("\\SUB{S,L} \\SUB{O,L,1}", 1, 0, t), "0+05.00 2.0 L");
  // a block insert: its position and anchor point number
  const int32_t insert = rec_Add(BLOCK, 0, 0, &error);
  ASSERT_GT(insert, 0);
  auto *k = static_cast<BlockBody *>(rec_GetBody(insert));
  k->values[0] = 7, k->values[1] = 8, k->values[2] = 9;
  k->anchor = 2;
  const int32_t ti = TextWithLeader(0, 0, insert, 0, 0);
  EXPECT_EQ(Expand("\\SUB{P} \\SUB{Z,0}", 1, 0, ti), "2 9");
  // attributes of the set: a text, an integer and a decimal field
  auto def = std::make_unique<AttribDef>();
  std::strcpy(def->name, "LOT");
  def->rowWidth = 20;
  auto field = [&](const char *name, int type, int width, int decimals, int start) {
    AttribField f;
    std::strcpy(f.name, name);
    f.type = static_cast<int16_t>(type), f.width = static_cast<int16_t>(width);
    f.decimals = static_cast<int16_t>(decimals), f.start = static_cast<int16_t>(start);
    f.maximum = 1e9;
    def->fields.push_back(f);
  };
  field("OWNER", 1, 8, 0, 1);
  field("COUNT", 2, 4, 0, 9);
  field("PRICE", 3, 8, 2, 13);
  ASSERT_EQ(attrib_AddDef(std::move(def)), 0);
  const int index = attrib_FindDefIndex("LOT");
  ASSERT_GE(index, 0);
  ASSERT_EQ(attrib_PutStringAttrib(index, "OWNER", "SMITH", set, 1, &error), 0);
  ASSERT_EQ(attrib_PutIntAttrib(index, "COUNT", 7, set, 1, &error), 0);
  ASSERT_EQ(attrib_PutDblAttrib(index, "PRICE", 12.5, set, 1, &error), 0);
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"\\SUB{A,LOT:OWNER}", "SMITH"},
      {"\\SUB{A,LOT:COUNT,1,0+2.7}", "9"}, // integers take the whole part of the operand
      {"\\SUB{A,LOT:PRICE}", "12.50"},     // the field's own decimals
      {"\\SUB{A,LOT:PRICE,1,1*2}", "25.0"},
      {"\\SUB{A,NONE:PRICE}", ""},
      {"\\SUB{A,LOT:NONE}", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Expand(c.in, 1, 0, t), c.out) << c.in;
}

TEST_F(TextCodes, ProjectVariables) {
  char pi[] = "PI", count[] = "COUNT", who[] = "WHO";
  ASSERT_EQ(projvar_AddDbl(pi, 3.14159), 0);
  ASSERT_EQ(projvar_AddInt(count, 42), 0);
  ASSERT_EQ(projvar_AddString(who, "J. DOE"), 0);
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"\\PROJ{V,D,PI,2}", "3.14"}, {"\\PROJ{VD,pi}", "3"}, {"\\PROJ{V,I,COUNT}", "42"},
      {"\\PROJ{V,S,WHO}!", "J. DOE!"}, {"\\PROJ{V,I,PI}", "PI"}, {"\\PROJ{V,S,NONE}", "NONE"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Expand(c.in), c.out) << c.in;
  EXPECT_EQ(Expand("\\PROJ{V,D,PI,2}", 0), "\\PROJ{V,D,PI,2}"); // object codes off
}

TEST_F(TextCodes, DistancesBearingsAndCurvesFromAnchorPoints) {
  int32_t error = 0;
  // a 3-4-5 triangle leg, and a quarter circle of radius 10 about point 5
  Point(3, 10, 10, 0);
  Point(4, 13, 14, 0);
  Point(5, 0, 0, 0);
  Point(6, 10, 0, 0);
  Point(7, 0, 10, 0);
  int32_t line = 0, curve = 0;
  ASSERT_EQ(DN_NewTextRec(0, 0, 0, 1, 0, 1, 0, -1, 0, 1, 0, 0, 0, 0, 0, 0, "T", &line), 0);
  ASSERT_EQ(dntype_SetTextPts(line, 3, 4, 0, &error), 0);
  ASSERT_EQ(DN_NewTextRec(0, 0, 0, 1, 0, 1, 0, -1, 0, 1, 0, 0, 0, 0, 0, 0, "T", &curve), 0);
  ASSERT_EQ(dntype_SetTextPts(curve, 6, 7, 5, &error), 0);
  settings_Current()->directionMode = 0;
  const std::string brg = Expand("\\BRG", 1, 0, line);
  EXPECT_EQ(brg.front(), 'N');
  EXPECT_EQ(brg.back(), 'E');
  EXPECT_NE(brg.find("36"), std::string::npos) << brg; // 36 degrees 52 minutes
  // The curve values take their prefixes from the curve abbreviations 3 to 10.
  DnAbbrevCurve abbrev{};
  const char *prefixes[8] = {"R=", "D=", "CB=", "C=", "L=", "T=", "M=", "DC="};
  for (int k = 0; k < 8; ++k)
    std::strcpy(abbrev.text[k + 2], prefixes[k]);
  ASSERT_EQ(DN_SetAbbrevCurveSettings(&abbrev), 0);
  struct Case {
    int32_t rec;
    const char *in, *out;
  } cases[] = {
      {line, "d=\\DIST4,2", "d=5.00ft"},
      {line, "\\DIST{4,3 ignored}.", "5.000ft."},
      {curve, "\\RADS4,2 \\TANG4,2 \\MORD4,3", "R=10.00ft T=10.00ft M=2.929ft"},
      {curve, "\\ARCL4,2 \\CHRD4,3", "L=15.71ft C=14.142ft"},
      {line, "\\RADS", ""}, // no third anchor point
  };
  for (const Case &c : cases)
    EXPECT_EQ(Expand(c.in, 1, 0, c.rec), c.out) << c.in;
  EXPECT_NE(Expand("\\DLTA", 1, 0, curve).find("D= 90"), std::string::npos)
      << Expand("\\DLTA", 1, 0, curve);
  // dual units: 5 feet are 1.524 metres
  EXPECT_EQ(Expand("\\DIST4D,2", 1, 0, line), "5.00ft (1.52m)");
}

TEST_F(TextCodes, ElevationOnATerrainLayer) {
  // no such layer: the text's own z; layer "0" has no model here, so nothing is found
  const int32_t t = TextWithLeader(1, 2, 0, 1, 2);
  EXPECT_EQ(Expand("\\OBJ{Z,LNOSUCH,1}", 1, 0, t), "0.0");
  EXPECT_EQ(Expand("[\\OBJ{ZL 0 ,1}]", 1, 0, t), "[]");
  EXPECT_EQ(Expand("\\OBJ{Z,L0,1}", 1, 0, text_), "5.3"); // no leader: the text's z
}

// \HAL{ on a text whose leader names an alignment by its index (0 here, no record's number):
// the alignment along x from begin station 1000, equation back 1020 = ahead 2000.
TEST_F(TextCodes, AlignmentFieldsStationsInTheirZonesAndOffsets) {
  const int32_t pline = Edge();
  ASSERT_GT(pline, 0);
  int32_t error = 0;
  int hal = -1;
  ASSERT_EQ(road_SaveHal("CL", pline, 1000, &hal, &error), 1);
  ASSERT_EQ(hal, 0);
  int n = 0;
  ASSERT_EQ(road_SaveStationEquation(hal, 1020, 2000, 1, &n, &error), 1);
  // the text 5 right of length 1030 (station 2010), its leader 5 left of length 1040
  const int32_t t = TextWithLeader(30, -5, hal, 40, 5);
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"\\HAL{N}", "CL"},
      {"a \\hal{n} b", "a CL b"},
      {"\\HAL{S,O}", "20+10.00:2"},
      {"\\HAL{S,L}", "20+20.00:2"},
      {"\\HAL{S,W,O}", "20+10:2"},
      {"\\HAL{S,F,O}", "00:2"},
      {"\\HAL{O,O,1}", "5.0 RT"},
      {"\\HAL{O,L,2}", "5.00 LT"},
      {"\\HAL{O,W,O,2}", "5 RT"},
      {"\\HAL{S,R}", ""}, // nothing to locate
      {"[\\HAL{X}\\HAL{Y}\\HAL{Z}\\HAL{P}]", "[]"},
      {"\\HAL{L}", "**BAD REC**"},
      {"\\HAL{A,D:F}", "**BAD REC**"},
      {"\\HAL{R}|\\HAL{E}|\\HAL{G,2}", "**BAD REC**|**BAD REC**|**BAD REC**"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Expand(c.in, 1, 0, t), c.out) << c.in;
  // Before the equation the station is in zone 1.
  const int32_t early = TextWithLeader(10, 0, hal, 10, 0);
  EXPECT_EQ(Expand("\\HAL{S,O}", 1, 0, early), "10+10.00:1");
  // A leader naming a record takes that record.
  const int32_t onRecord = TextWithLeader(30, -5, pline, 40, 5);
  EXPECT_EQ(Expand("\\HAL{N}", 1, 0, onRecord), "EDGE");
  // Without equations, no zone.
  ASSERT_EQ(road_DeleteStationEquation(hal, 0), 1);
  EXPECT_EQ(Expand("\\HAL{S,O}", 1, 0, t), "10+30.00");
  // An alignment whose record is gone, an index with no alignment, a text without leader.
  EXPECT_EQ(Expand("\\HAL{N}", 1, 0, TextWithLeader(0, 0, 99, 0, 0)), "**BAD HAL**{N}");
  EXPECT_EQ(Expand("\\HAL{N}"), "**BAD HAL**{N}");
  rec_Delete(pline);
  EXPECT_EQ(Expand("\\HAL{N}x", 1, 0, t), "**BAD HAL**{N}x");
}

} // namespace

