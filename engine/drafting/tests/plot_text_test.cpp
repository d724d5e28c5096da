// Text records, block inserts and dynaviews on the drawing: "$File:" texts and their file
// rules, texts along paths, block nesting, culling and transfer, dynaview clipping, and the
// plot state every plotter leaves as it found it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/records/dynaview.h"
#include "core/runtime/engine.h"
#include "core/runtime/ini.h"
#include "core/records/layer.h"
#include "core/file/mainblock.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/ptlabel.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/file/reffile.h"
#include "core/records/sets.h"
#include "core/runtime/slot.h"
#include "core/records/style.h"
#include "drafting/blocks.h"
#include "drafting/device.h"
#include "core/records/fonts.h"
#include "drafting/text.h"
#include "drafting/label.h"
#include "drafting/plot.h"
#include "drafting/plot_emitters.h"
#include "drafting/plot_text.h"
#include "drafting/plotbuff.h"
#include "drafting/plotter.h"
#include "drafting/tests/font_fixture.h"
#include "core/records/text_settings.h"
#include "drafting/transfer.h"
#include "core/records/views.h"
#include "edit/polyrec.h"
#include "roads/alignments.h"
#include "corvex.h"
#include "drafting/tests/draft_fixture.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using corvex::testing::FakeHost;

namespace {

constexpr double kDegree = 0.017453292519943295;

struct Line {
  double x1, y1, x2, y2;
};

std::vector<std::string> g_transferred;
int TakeInsert(const char *name, double, double, double, double, double, double, double, double,
               double, int, int, int32_t *) {
  g_transferred.push_back(name);
  return 1;
}

class PlotText : public corvex::testing::DraftingTest {
protected:
  corvex::testing::TempDir dir_;
  std::string savedPath_ = path_GetSupportDir();

  void SetUp() override {
    DraftingTest::SetUp();
    path_SetSupportDir(dir_.path().string().c_str());
    const std::string font = corvex::testing::FontFile(corvex::testing::SquareGlyphs());
    dir_.Write("vaderod.fnt", font);
    dir_.Write("symbol.fnt", font);
    int32_t error = 0;
    if (rec_Table()->maxRec == 0)
      rec_AllocTable(2000, 2000, 0, &error);
    if (style_Count() == 0) {
      ASSERT_EQ(style_AddDefaults(), 0);
    }
    dn_db_Main()->groups.draft.lineSpacing[settings_CurrentIndex()] = 0.5f;
    std::fill(plot_State().window, plot_State().window + 2, -1e9);
    std::fill(plot_State().window + 2, plot_State().window + 4, 1e9);
    plot_State().unitsX = plot_State().unitsY = 0.01;
    dn_roads_ResetTransform();
    plotbuff_BeginEx(1, 20, 40, 0, 0);
    args_.output = PLOT_EXPLODE_TEXT;
    args_.penMode = 1;
    args_.scope = 4;
  }
  void TearDown() override {
    plotbuff_BeginEx(0, 20, 20, 0, 0);
    plot_State().unitsX = plot_State().unitsY = 1;
    path_SetSupportDir(savedPath_.c_str());
    host_SetTransferCallbacks(TransferCallbacks{});
  }
  int32_t Text(const char *s, double x, double y, int vJust = 0, double height = 1) {
    std::vector<char> text(s, s + std::strlen(s) + 1);
    int32_t error = 0;
    const int32_t r =
        dntype_NewTextRec(0, 0, 0, vJust, 0, x, y, 0, height, 0, 1, 0, text.data(), &error);
    EXPECT_GT(r, 0);
    return r;
  }
  std::vector<std::pair<std::string, GEO_Point>> TextsAfter(int32_t from) {
    std::vector<std::pair<std::string, GEO_Point>> out;
    for (int32_t r = from + 1; r <= rec_HighWater(); ++r)
      if (rec_GetType(r) == TEXT) {
        auto *t = static_cast<TextBody *>(rec_GetBody(r));
        out.push_back({t->Chars(), {t->x, t->y}});
      }
    return out;
  }
  std::vector<Line> Lines() {
    std::vector<Line> out;
    for (const auto &v : host_.vectors)
      if (v.kind == "line")
        out.push_back({v.values[0], v.values[1], v.values[3], v.values[4]});
    return out;
  }
  int Messages(int code) {
    int n = 0;
    for (const auto &m : host_.dataMessages)
      n += m.first == code;
    return n;
  }
  int32_t Point(int32_t number, double x, double y) {
    int32_t error = 0, n = number;
    return dntype_PtPut(0, 0, 0, &n, x, y, 0, nullptr, &error);
  }
  void InView(int32_t r, int view) {
    rec_SetFlags(r, static_cast<RecordFlagWord>((rec_GetFlags(r) & ~flag::kViewMask) |
                                                (view << flag::kViewShift)));
  }
  // A block of one line from (0, 0) to (1, 0), with a nested insert of `inner` at (0, 1).
  void Block(const char *name, const char *inner = nullptr,
             double radius = blocks::kUnknownRadius) {
    auto d = std::make_unique<blocks::Definition>();
    std::strcpy(d->name, name);
    d->radius = radius;
    d->lines.push_back({0, 0, 1, 0});
    if (inner) {
      blocks::Nested n;
      std::strcpy(n.body.name, inner);
      const double g[9] = {0, 1, 0, 1, 1, 1, 0, 0, 0};
      std::copy(g, g + 9, n.body.geometry);
      d->inserts.push_back(n);
    }
    int32_t error = 0;
    ASSERT_GE(blocks_StoreDefinition(name, std::move(d), &error), 0);
  }
  int32_t Insert(const char *name, double x, double y, double scale = 1, double rotation = 0) {
    const double more[6] = {scale, scale, scale, rotation, 0, 0};
    int32_t error = 0;
    return blocks_NewBlockInsert(name, 0, 0, 0, 0, 0, x, y, 0, more, &error);
  }
  // The plot state every plotter must restore.
  struct State {
    double m[16];
    double rotation, sx, sy;
    Wendrel *clip, *hide;
    double box[8];
  };
  State Now() {
    State s{};
    std::memcpy(s.m, plot_Matrix(), sizeof s.m);
    s.rotation = plotbuff_GetRotation();
    plotbuff_NestingScale(&s.sx, &s.sy);
    plot_GetClipPolygons(&s.clip, &s.hide);
    plot_GetClipBox(s.box);
    return s;
  }
  void ExpectRestored(const State &s) {
    const State n = Now();
    for (int k = 0; k < 16; ++k)
      EXPECT_EQ(n.m[k], s.m[k]) << k;
    EXPECT_EQ(n.rotation, s.rotation);
    EXPECT_EQ(n.sx, s.sx);
    EXPECT_EQ(n.sy, s.sy);
    EXPECT_EQ(n.clip, s.clip) << "clip polygon left behind";
    EXPECT_EQ(n.hide, s.hide) << "hide polygon left behind";
    for (int k = 0; k < 8; ++k)
      EXPECT_EQ(n.box[k], s.box[k]) << "clip box " << k;
  }
  PlotRecordsArgs args_;
};

// ---- "$File:" texts

TEST_F(PlotText, AFileOfThreeLinesStartsTwoSpacingsUp) {
  dir_.Write("notes.txt", "ONE\nTWO\nTHREE\n");
  const int32_t r = Text("$File:notes.txt", 10, 10);
  const int32_t mark = rec_HighWater();
  EXPECT_EQ(plot_TextRec(r, args_, 3, 0, nullptr), 0);
  const auto texts = TextsAfter(mark);
  ASSERT_EQ(texts.size(), 3u);
  // spacing (0.5 + 1) x height 1
  EXPECT_EQ(texts[0].first, "ONE");
  EXPECT_NEAR(texts[0].second.y, 13, 1e-9);
  EXPECT_EQ(texts[1].first, "TWO");
  EXPECT_NEAR(texts[1].second.y, 11.5, 1e-9);
  EXPECT_EQ(texts[2].first, "THREE");
  EXPECT_NEAR(texts[2].second.y, 10, 1e-9);
  EXPECT_NEAR(texts[2].second.x, 10, 1e-9);
}

TEST_F(PlotText, MiddleJustifiedFileTextsMoveHalfAsFar) {
  dir_.Write("notes.txt", "ONE\nTWO\nTHREE");
  const int32_t r = Text("$File: notes.txt", 0, 0, 1);
  const int32_t mark = rec_HighWater();
  plot_TextRec(r, args_, 3, 0, nullptr);
  const auto texts = TextsAfter(mark);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_NEAR(texts[0].second.y, 1.5, 1e-9);
}

TEST_F(PlotText, FileNamesMustBeBareNamesOnTheSearchPath) {
  dir_.Write("notes.txt", "ONE\n");
  for (const char *s : {"$File:../notes.txt", "$File:/etc/hostname", "$File:sub/notes.txt",
                        "$File:C:notes.txt", "$File:..", "$File:", "$File:missing.txt"}) {
    host_.Reset();
    const int32_t r = Text(s, 0, 0);
    const int32_t mark = rec_HighWater();
    plot_TextRec(r, args_, 3, 0, nullptr);
    EXPECT_TRUE(TextsAfter(mark).empty()) << s;
    EXPECT_EQ(Messages(503), 1) << s;
  }
  double width = 0;
  int length = 0, lines = 0;
  EXPECT_EQ(plot_MeasureTextFile("../notes.txt", 0, 0, &width, &length, &lines), 0);
  EXPECT_EQ(plot_MeasureTextFile("notes.txt", 0, 0, &width, &length, &lines), 1);
}

TEST_F(PlotText, FilesBeyondTheSizeCapAreRefused) {
  dir_.Write("big.txt", std::string(static_cast<std::size_t>(kFileTextMaxBytes) + 1, 'A'));
  const int32_t r = Text("$File:big.txt", 0, 0);
  const int32_t mark = rec_HighWater();
  plot_TextRec(r, args_, 3, 0, nullptr);
  EXPECT_TRUE(TextsAfter(mark).empty());
  EXPECT_EQ(Messages(503), 1);
}

TEST_F(PlotText, MeasuringCapsLinesAndCountsEmptyOnes) {
  text_SelectFont(0);
  dir_.Write("gaps.txt", "AB\n\n\nABCD\r\n");
  double width = 0;
  int length = 0, lines = 0;
  EXPECT_EQ(plot_MeasureTextFile("gaps.txt", 1, 0, &width, &length, &lines), 4);
  EXPECT_EQ(lines, 4);
  EXPECT_EQ(length, 4);
  EXPECT_NEAR(width, 4 - 1.0 / 3, 1e-6); // four glyphs, the last a third short
  std::string many;
  for (int k = 0; k < kFileTextMaxLines + 50; ++k)
    many += "A\n";
  dir_.Write("many.txt", many);
  EXPECT_EQ(plot_MeasureTextFile("many.txt", 0, 0, &width, &length, &lines), kFileTextMaxLines);
  dir_.Write("long.txt", std::string(1000, 'A').append("\nAB\n"));
  EXPECT_EQ(plot_MeasureTextFile("long.txt", 0, 0, &width, &length, &lines), 2);
  EXPECT_EQ(length, kFileTextLineMax);
}

// ---- Texts along paths

TEST_F(PlotText, TextAlongAClosedPathWraps) {
  for (int k = 0; k < 4; ++k) {
    const double xy[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    Point(k + 1, xy[k][0], xy[k][1]);
  }
  int32_t pts[] = {1, 2, 3, 4, 1};
  int32_t error = 0;
  const int32_t path = dntype_NewSetRec(0, 5, pts, &error);
  // at station 39.5 on the last side (going down x = 0), three characters of 2/3 each
  const int32_t r = Text("ABC", 0, 0.5);
  auto *t = static_cast<TextBody *>(rec_GetBody(r));
  t->word = (t->word & ~0xffu) | 1u; // along its path, direction 1
  t->h.link = static_cast<uint32_t>(path);
  const int32_t mark = rec_HighWater();
  ASSERT_EQ(plot_TextRec(r, args_, 3, 0, nullptr), 0);
  const auto texts = TextsAfter(mark);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_NEAR(texts[0].second.x, 0, 1e-9);
  EXPECT_NEAR(texts[0].second.y, 0.5, 1e-9);
  // 39.5 + 2/3 = 40.1667 wraps to 0.1667 on the first side
  EXPECT_NEAR(texts[1].second.x, 1.0 / 6, 1e-6);
  EXPECT_NEAR(texts[1].second.y, 0, 1e-9);
  EXPECT_NEAR(texts[2].second.x, 1.0 / 6 + 2.0 / 3, 1e-6);
}

// ---- Block inserts

TEST_F(PlotText, NestingFourDeepDrawsThreeLevels) {
  Block("b4");
  Block("b3", "b4");
  Block("b2", "b3");
  Block("b1", "b2");
  const int32_t r = Insert("b1", 100, 100);
  args_.output = PLOT_VECTORS;
  const State before = Now();
  ASSERT_EQ(plot_BlockInsertRec(r, args_, 3, 0, nullptr), 0);
  ExpectRestored(before);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(lines[static_cast<std::size_t>(k)].y1, 100 + k, 1e-9);
    EXPECT_NEAR(lines[static_cast<std::size_t>(k)].x2, 101, 1e-9);
  }
}

TEST_F(PlotText, InsertsTurnAndScaleTheirBlock) {
  Block("one");
  const int32_t r = Insert("one", 5, 5, 2, 90);
  args_.output = PLOT_VECTORS;
  ASSERT_EQ(plot_BlockInsertRec(r, args_, 3, 0, nullptr), 0);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(lines[0].x1, 5, 1e-9);
  EXPECT_NEAR(lines[0].y1, 5, 1e-9);
  EXPECT_NEAR(lines[0].x2, 5, 1e-9);
  EXPECT_NEAR(lines[0].y2, 7, 1e-9);
}

TEST_F(PlotText, ABlockPlineIsDrawnThroughItsPositionsOnly) {
  // a pline entity 0,0 -> 10,0 (an arc vertex, its parameter vertex after it) -> 10,10, with
  // a pen-up vertex to 20,20
  auto d = std::make_unique<blocks::Definition>();
  std::strcpy(d->name, "curved");
  d->radius = blocks::kUnknownRadius;
  blocks::General g;
  g.code = blocks::kPline;
  g.vertices = {{CP_PT, 1, 0, 0, 0},
                {CP_ARC, 2, 10, 0, 0},
                {CP_ARC, 0, 50, 60, 70},
                {CP_PT, 3, 10, 10, 0},
                {-1, 4, 20, 20, 0}};
  d->entities.push_back(g);
  int32_t error = 0;
  ASSERT_GE(blocks_StoreDefinition("curved", std::move(d), &error), 0);
  args_.output = PLOT_VECTORS;
  ASSERT_EQ(plot_BlockInsertRec(Insert("curved", 100, 0), args_, 3, 0, nullptr), 0);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NEAR(lines[0].x1, 100, 1e-9);
  EXPECT_NEAR(lines[0].x2, 110, 1e-9);
  EXPECT_NEAR(lines[0].y2, 0, 1e-9);
  EXPECT_NEAR(lines[1].x1, 110, 1e-9);
  EXPECT_NEAR(lines[1].x2, 110, 1e-9);
  EXPECT_NEAR(lines[1].y2, 10, 1e-9);
}

// A block of one pline entity (1, 1) -> (6, 1) with an arc of radius 2 -> (6, 6): its arc
// runs from (4, 1) to (6, 3) about (4, 3).
void CurvedBlock(const char *name) {
  auto d = std::make_unique<blocks::Definition>();
  std::strcpy(d->name, name);
  d->radius = blocks::kUnknownRadius;
  blocks::General g;
  g.code = blocks::kPline;
  g.vertices = {
      {CP_PT, 1, 1, 1, 0}, {CP_ARC, 2, 6, 1, 0}, {CP_ARC, 0, 2, 0, 0}, {CP_PT, 3, 6, 6, 0}};
  d->entities.push_back(g);
  int32_t error = 0;
  ASSERT_GE(blocks_StoreDefinition(name, std::move(d), &error), 0);
}

TEST_F(PlotText, ExplodingACurvedBlockPlineKeepsItsArc) {
  CurvedBlock("curved");
  args_.output = PLOT_EXPLODE;
  const int32_t insert = Insert("curved", 100, 0, 2);
  const int32_t mark = rec_HighWater();
  int32_t error = 0;
  ASSERT_EQ(plot_BlockInsertRec(insert, args_, 3, 0, &error), 0);
  EXPECT_EQ(error, 0);
  // one pline (the temporary one is gone): (102, 2), (112, 2) with an arc of radius 4, then
  // (112, 12); the arc from (108, 2) to (112, 6) about (108, 6)
  std::vector<int32_t> plines;
  for (int32_t r = mark + 1; r <= rec_HighWater(); ++r)
    if (rec_GetType(r) == PLINE)
      plines.push_back(r);
  ASSERT_EQ(plines.size(), 1u);
  const int32_t r = plines[0];
  ASSERT_EQ(dntype_PlineCpCount(r), 3);
  const double want[3][2] = {{102, 2}, {112, 2}, {112, 12}};
  for (int i = 1; i <= 3; ++i) {
    double x = 0, y = 0;
    dntype_PlineGetCp(r, i, &x, &y);
    EXPECT_NEAR(x, want[i - 1][0], 1e-9) << i;
    EXPECT_NEAR(y, want[i - 1][1], 1e-9) << i;
  }
  int kind = 0;
  double params[7] = {};
  dntype_PlineGetCurveCp(r, 2, &kind, params);
  EXPECT_EQ(kind, CP_ARC);
  EXPECT_NEAR(params[0], 4, 1e-9);
  double xs[300], ys[300];
  int n = 0;
  dntype_PlineGetCpXY(1, r, 2, &kind, xs, ys, &n);
  ASSERT_GT(n, 2);
  EXPECT_NEAR(xs[1], 108, 1e-9);
  EXPECT_NEAR(ys[1], 2, 1e-9);
  EXPECT_NEAR(xs[n], 112, 1e-9);
  EXPECT_NEAR(ys[n], 6, 1e-9);
  for (int k = 1; k <= n; ++k)
    EXPECT_NEAR(std::hypot(xs[k] - 108, ys[k] - 6), 4, 1e-6); // curve vertices are floats
}

TEST_F(PlotText, ExplodedBlockLinesAreTwoPointPlinesInThePen) {
  Block("one");
  args_.output = PLOT_EXPLODE;
  const int32_t insert = Insert("one", 5, 5, 3);
  const int32_t mark = rec_HighWater();
  ASSERT_EQ(plot_BlockInsertRec(insert, args_, 7, 0, nullptr), 0);
  std::vector<int32_t> plines;
  for (int32_t r = mark + 1; r <= rec_HighWater(); ++r)
    if (rec_GetType(r) == PLINE)
      plines.push_back(r);
  ASSERT_EQ(plines.size(), 1u);
  ASSERT_EQ(dntype_PlineCpCount(plines[0]), 2);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  dntype_PlineGetCp(plines[0], 1, &x1, &y1);
  dntype_PlineGetCp(plines[0], 2, &x2, &y2);
  EXPECT_NEAR(x1, 5, 1e-9);
  EXPECT_NEAR(x2, 8, 1e-9);
  EXPECT_NEAR(y1, 5, 1e-9);
  EXPECT_NEAR(y2, 5, 1e-9);
  EXPECT_EQ(rec_GetBody(plines[0])->h.colour, 7);
}

TEST_F(PlotText, AnInsertTwoDeviceUnitsWideDrawsNothing) {
  Block("dot", nullptr, 1.0); // radius 1
  plot_State().unitsX = plot_State().unitsY = 1;
  args_.output = PLOT_VECTORS;
  ASSERT_EQ(plot_BlockInsertRec(Insert("dot", 0, 0, 1), args_, 3, 0, nullptr), 0);
  EXPECT_TRUE(Lines().empty()); // 2 units across
  ASSERT_EQ(plot_BlockInsertRec(Insert("dot", 0, 0, 2), args_, 3, 0, nullptr), 0);
  EXPECT_EQ(Lines().size(), 1u); // 4 units across
}

TEST_F(PlotText, AMissingBlockSendsItsName) {
  args_.output = PLOT_VECTORS;
  ASSERT_EQ(plot_BlockInsertRec(Insert("nowhere", 0, 0), args_, 3, 0, nullptr), 0);
  EXPECT_EQ(Messages(502), 1);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(PlotText, TransferHostTakesInsertsUnlessTheBlockHoldsTextCodes) {
  Block("plain");
  Block("coded");
  blocks::Definition *d = blocks_Definition(blocks_FindDefinition("coded"));
  ASSERT_NE(d, nullptr);
  blocks::Text t;
  t.text = "\\PROJ{N}";
  t.body.geometry[3] = 1;
  t.body.geometry[4] = 1;
  d->texts.push_back(t);
  TransferCallbacks cb;
  cb.blockInsert = TakeInsert;
  host_SetTransferCallbacks(cb);
  g_transferred.clear();
  args_.output = PLOT_TRANSFER;
  ASSERT_EQ(plot_BlockInsertRec(Insert("plain", 0, 0), args_, 3, 0, nullptr), 0);
  ASSERT_EQ(plot_BlockInsertRec(Insert("coded", 0, 0), args_, 3, 0, nullptr), 0);
  EXPECT_EQ(g_transferred, (std::vector<std::string>{"plain"}));
}

TEST_F(PlotText, LabelBlockCodeFiveTurnedByRotationCodeFour) {
  Block("ptlab005");
  const int32_t p = Point(7, 10, 10);
  int32_t error = 0;
  ASSERT_NE(rec_Modify(p, 9, 0, &error), nullptr);
  auto *pb = static_cast<PointBody *>(rec_GetBody(p));
  pb->LabelPair()[0] = (1u << 31) | (1u << 20) | (5u << 23) | (4u << 8);
  pb->h.linetype = 0;
  args_.output = PLOT_VECTORS;
  ASSERT_EQ(label_PlotPointLabels(p, 1, 3, args_, nullptr), 0);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(lines[0].x1, 10, 1e-9);
  EXPECT_NEAR(lines[0].y1, 10, 1e-9);
  EXPECT_NEAR(lines[0].x2, 10, 1e-9); // (1, 0) turned by 4 x 22.5 degrees
  EXPECT_NEAR(lines[0].y2, 11, 1e-9);
}

// ---- Segment texts and texts with a leader

TEST_F(PlotText, ATextWithTwoAnchorsIsDrawnAsASegmentText) {
  DraftGroup &d = dn_db_Main()->groups.draft;
  d.textGap[settings_CurrentIndex()] = 0.25f;
  // labels at the view's scale, as the record plotter draws them; the plot buffer places the
  // string by its own code at flush with the same gap
  const double scale = plot_ViewScale(args_.view);
  args_.labelScale = scale;
  const double y = -(0.25 * scale + 1.5);
  const int32_t a = Point(1, 0, 0), b = Point(2, 100, 0);
  const int32_t r = Text("\\ALOC{-2,100}note", 5, 5);
  int32_t error = 0;
  dntype_SetTextPts(r, 1, 2, 0, &error);
  ASSERT_EQ(error, 0);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  const int32_t mark = rec_HighWater();
  EXPECT_EQ(plot_TextRec(r, args_, 3, 0, nullptr), 0);
  // at b, the gap plus one line pitch (0.5 + 1) x height 1 to the right of the eastward
  // segment: the record moves there and its string is queued there
  const auto *t = static_cast<TextBody *>(rec_GetBody(r));
  EXPECT_NEAR(t->x, 100, 1e-9);
  EXPECT_NEAR(t->y, y, 1e-6);
  const auto texts = TextsAfter(mark);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NEAR(texts[0].second.x, 100, 1e-9);
  EXPECT_NEAR(texts[0].second.y, y, 1e-6);
}

TEST_F(PlotText, ATextWithALeaderIsDrawnWithItsFrame) {
  dn_db_Main()->groups.draft.gapFactor = 0.4;
  const int32_t r = Text("AB", 0, 0);
  int32_t error = 0;
  dntype_SetTextLeader(r, 0, 3, 0, 0, 0, 0, -10, 0, 0, &error); // a box, the target to the left
  ASSERT_EQ(error, 0);
  args_.output = PLOT_VECTORS;
  const int32_t high = rec_HighWater();
  EXPECT_EQ(plot_TextRec(r, args_, 3, 0, nullptr), 0);
  // the box is the text (5/3 by 1) grown by 0.4 x height on every side
  GEO_Rect e{1e9, 1e9, -1e9, -1e9};
  int frame = 0;
  for (const Line &l : Lines()) {
    if (std::min(l.x1, l.x2) < -0.4 - 1e-9)
      continue; // the leader towards the target
    ++frame;
    e.xmin = std::min({e.xmin, l.x1, l.x2});
    e.xmax = std::max({e.xmax, l.x1, l.x2});
    e.ymin = std::min({e.ymin, l.y1, l.y2});
    e.ymax = std::max({e.ymax, l.y1, l.y2});
  }
  ASSERT_GE(frame, 4);
  EXPECT_NEAR(e.xmin, -0.4, 1e-6);
  EXPECT_NEAR(e.xmax, 5.0 / 3 + 0.4, 1e-6);
  EXPECT_NEAR(e.ymin, -0.4, 1e-6);
  EXPECT_NEAR(e.ymax, 1.4, 1e-6);
  for (int32_t k = high + 1; k <= rec_HighWater(); ++k)
    EXPECT_NE(rec_GetType(k), PLINE) << "the frame's temporary pline is left behind";
}

// ---- Dynaviews

class Dynaviews : public PlotText {
protected:
  void SetUp() override {
    PlotText::SetUp();
    if (HasFatalFailure())
      return;
    // the source view 4: a square boundary 0..10 and a line across it at y 5
    const double xy[6][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {-5, 5}, {15, 5}};
    std::vector<int32_t> points;
    for (int k = 0; k < 6; ++k)
      points.push_back(Point(k + 1, xy[k][0], xy[k][1]));
    int32_t pts[] = {1, 2, 3, 4, 1};
    int32_t error = 0;
    boundary_ = dntype_NewSetRec(0, 5, pts, &error);
    ASSERT_GT(boundary_, 0);
    InView(boundary_, 4);
    for (int32_t p : points)
      InView(p, 4);
    const int32_t line = dntype_NewPlineRec(0, -5, 5, 15, 5, &error);
    ASSERT_GT(line, 0);
    InView(line, 4);
    dv_ = dynaview_New(boundary_, 0, 100, 100, 1, 2, 0, &error);
    ASSERT_GT(dv_, 0);
    rec_GetBody(dv_)->h.link &= ~(1u << 30);
    args_.output = PLOT_VECTORS;
    args_.view = 0;
    args_.depth = 0;
  }
  bool Has(const std::vector<Line> &lines, Line want, double tolerance = 1e-6) {
    for (const Line &l : lines) {
      const bool same = std::hypot(l.x1 - want.x1, l.y1 - want.y1) < tolerance &&
                        std::hypot(l.x2 - want.x2, l.y2 - want.y2) < tolerance;
      const bool reversed = std::hypot(l.x1 - want.x2, l.y1 - want.y2) < tolerance &&
                            std::hypot(l.x2 - want.x1, l.y2 - want.y1) < tolerance;
      if (same || reversed)
        return true;
    }
    return false;
  }
  int32_t boundary_ = 0, dv_ = 0;
};

TEST_F(Dynaviews, ClippedToTheBoundaryAndMappedByTheMatrix) {
  const State before = Now();
  ASSERT_EQ(plot_DynaviewRec(dv_, args_, 3, 0, nullptr), 0);
  ExpectRestored(before);
  const auto lines = Lines();
  // pivot (0, 0) onto (100, 100) at scale 2: the mapped square is a box, the line keeps only
  // its part inside the box grown by the 0.0001 tolerance
  EXPECT_TRUE(Has(lines, {99.9999, 110, 120.0001, 110}));
  EXPECT_TRUE(Has(lines, {100, 100, 120, 100})); // the boundary
  for (const Line &l : lines)
    EXPECT_FALSE(l.x1 < 99.999 || l.x2 < 99.999) << l.x1 << " " << l.x2;
}

TEST_F(Dynaviews, ATurnedBoundaryHidesInTheRecordsAndClipsInTheOutput) {
  // turned by 30 degrees the mapped square is no box: the clip polygon takes over
  static_cast<DynaviewBody *>(rec_GetBody(dv_))->rotation = 30;
  const double box[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  plot_SetClipBox(box);
  const State before = Now();
  ASSERT_EQ(plot_DynaviewRec(dv_, args_, 3, 0, nullptr), 0);
  ExpectRestored(before);
  const auto lines = Lines();
  // the line is hidden outside the square in the records' coordinates: (0, 5)..(10, 5) turned
  // and doubled, 20 long, its ends 10 and 2 * 11.18 from the anchor (a clip to the turned
  // square's extents would leave it longer)
  int cut = 0;
  for (const Line &l : lines) {
    const double d1 = std::hypot(l.x1 - 100, l.y1 - 100), d2 = std::hypot(l.x2 - 100, l.y2 - 100);
    const double lo = std::min(d1, d2), hi = std::max(d1, d2);
    if (std::fabs(lo - 10) < 1e-6 && std::fabs(hi - 2 * std::sqrt(125.0)) < 1e-6) {
      EXPECT_NEAR(std::hypot(l.x2 - l.x1, l.y2 - l.y1), 20, 1e-6);
      ++cut;
    }
    // nothing reaches beyond the mapped boundary's far corner
    EXPECT_LE(hi, 2 * std::sqrt(200.0) + 1e-6);
  }
  EXPECT_EQ(cut, 1);
}

TEST_F(Dynaviews, ScaleZeroDrawsNothing) {
  static_cast<DynaviewBody *>(rec_GetBody(dv_))->scale = 0;
  const State before = Now();
  ASSERT_EQ(plot_DynaviewRec(dv_, args_, 3, 0, nullptr), 0);
  ExpectRestored(before);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(Dynaviews, ABoundaryTurnedIntoATextDeletesTheDynaview) {
  rec_Delete(boundary_);
  const int32_t text = Text("X", 0, 0);
  rec_GetBody(dv_)->h.link = static_cast<uint32_t>(text);
  ASSERT_EQ(plot_DynaviewRec(dv_, args_, 3, 0, nullptr), 0);
  EXPECT_NE(rec_GetType(dv_), DYNAVIEW);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(Dynaviews, HighlightingDrawsOnlyTheBoundary) {
  args_.penMode = 2;
  ASSERT_EQ(plot_DynaviewRec(dv_, args_, kHighlightPen, 0, nullptr), 0);
  const auto lines = Lines();
  EXPECT_EQ(lines.size(), 4u);
  EXPECT_FALSE(Has(lines, {100, 110, 120, 110}));
}

TEST_F(Dynaviews, TheGroupRecordIsFollowedOnceThroughARecordOtherThanAPoint) {
  RecordBody *dv = rec_GetBody(dv_), *bb = rec_GetBody(boundary_);
  dv->h.link &= ~(1u << 31);
  int32_t error = 0;
  const int32_t owner = dntype_NewPlineRec(0, 0, 0, 1, 1, &error);
  const int32_t middle = dntype_NewPlineRec(0, 0, 0, 2, 2, &error);
  ASSERT_GT(middle, 0);
  const uint32_t flags = bb->h.link & ~kLinkNumberMask;
  rec_GetBody(middle)->h.link = static_cast<uint32_t>(owner);
  // a pline: followed to the record it links to
  bb->h.link = flags | static_cast<uint32_t>(middle);
  EXPECT_EQ(plot_DynaviewGroup(dv_, boundary_), owner);
  // a point: taken as it is
  bb->h.link = flags | 1u;
  ASSERT_EQ(rec_GetType(1), POINT);
  EXPECT_EQ(plot_DynaviewGroup(dv_, boundary_), 1);
  // a link beyond the table is cleared
  bb->h.link = flags | static_cast<uint32_t>(rec_HighWater() + 5);
  EXPECT_EQ(plot_DynaviewGroup(dv_, boundary_), 0);
  EXPECT_EQ(bb->h.link & kLinkNumberMask, 0u);
  // a boundary not yet marked gets bits 30 and 31
  bb->h.link = static_cast<uint32_t>(middle);
  EXPECT_EQ(plot_DynaviewGroup(dv_, boundary_), owner);
  EXPECT_EQ(bb->h.link >> 30, 3u);
  // the dynaview's bit 31 (the top bit of its byte 15): no group record
  dv->h.link |= 1u << 31;
  EXPECT_EQ(plot_DynaviewGroup(dv_, boundary_), 0);
}

// A label-scaled insert of the one-line block (0, 0)..(1, 0) at (1, 1) of the source view
// shows the label scale the drawing inside gets: its line is label scale x 2 long on the
// drawing.
class DynaviewScales : public Dynaviews {
protected:
  void SetUp() override {
    Dynaviews::SetUp();
    if (HasFatalFailure())
      return;
    Block("tick");
    const double more[6] = {1, 1, 1, 0, 0, 0};
    int32_t error = 0;
    const int32_t insert = blocks_NewBlockInsert("tick", 0, 0, 1, 0, 0, 1, 1, 0, more, &error);
    ASSERT_GT(insert, 0);
    InView(insert, 4);
    ViewTable *vt = view_Table();
    ASSERT_NE(vt, nullptr);
    vt->views[4].scale = 3;
    vt->views[4].flags[kViewUnitScale] = 0;
    vt->views[2].scale = 8;
    vt->views[2].flags[kViewUnitScale] = 0;
  }
  // the length of the drawn line that starts at the insert, (102, 102) on the drawing
  double TickLength() {
    for (const Line &l : Lines())
      if (std::hypot(l.x1 - 102, l.y1 - 102) < 1e-6 && std::fabs(l.y2 - 102) < 1e-6)
        return std::fabs(l.x2 - l.x1);
    return -1;
  }
};

TEST_F(DynaviewScales, TheSourceViewsSymbolScaleIsTheLabelScale) {
  InView(dv_, 2);
  ASSERT_EQ(plot_DynaviewRec(dv_, args_, 3, 0, nullptr), 0);
  EXPECT_NEAR(TickLength(), 3 * 2, 1e-9); // the sheet option is off
}

TEST_F(DynaviewScales, TheSheetOptionTakesTheSheetViewsScaleOverTheDynaviewScale) {
  text_DrawSettings()->dynaviewSheet = 1;
  InView(dv_, 2);
  // label scale 8 / 2: the line is 4 long inside, 8 on the drawing
  ASSERT_EQ(plot_DynaviewRec(dv_, args_, 3, 0, nullptr), 0);
  EXPECT_NEAR(TickLength(), 8, 1e-9);
  // a unit-scale sheet view counts as 1: 1 / 2 inside, 1 on the drawing
  host_.vectors.clear();
  view_Table()->views[2].flags[kViewUnitScale] = 1;
  ASSERT_EQ(plot_DynaviewRec(dv_, args_, 3, 0, nullptr), 0);
  EXPECT_NEAR(TickLength(), 1, 1e-9);
  // a dynaview outside the sheet view keeps the source view's scale
  host_.vectors.clear();
  InView(dv_, 0);
  ASSERT_EQ(plot_DynaviewRec(dv_, args_, 3, 0, nullptr), 0);
  EXPECT_NEAR(TickLength(), 6, 1e-9);
  text_DrawSettings()->dynaviewSheet = 0;
}

TEST_F(Dynaviews, TheBoundariesOnlySettingDrawsOnlyTheBoundary) {
  text_DrawSettings()->dynaviewBoundaries = 1;
  ASSERT_EQ(plot_DynaviewRec(dv_, args_, 3, 0, nullptr), 0);
  text_DrawSettings()->dynaviewBoundaries = 0;
  const auto lines = Lines();
  EXPECT_EQ(lines.size(), 4u);
  EXPECT_FALSE(Has(lines, {99.9999, 110, 120.0001, 110}));
}

TEST_F(Dynaviews, APlanViewSourceDrawsTheOtherReferenceProjectsFirstUnderTheLayerList) {
  // the boundary and the line of the current project in the plan view
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (r != dv_ && rec_GetType(r) != 0)
      InView(r, 0);
  const int master = slot_GetCurrent();
  int other = -1;
  {
    other = slot_Create();
    ASSERT_GE(other, 0);
    slot_SetCurrent(other);
    slot_InitProject();
    int32_t error = 0;
    if (rec_Table()->maxRec == 0)
      rec_AllocTable(100, 100, 0, &error);
    const int32_t line = dntype_NewPlineRec(0, -5, 2, 15, 2, &error);
    slot_SetCurrent(master);
    ASSERT_GT(line, 0);
  }
  RefFileEntry *entry = nullptr;
  ASSERT_EQ(reffile_New(master, 0, 0, 0, 0, "other.pro", "OTH", &entry), 0);
  ASSERT_NE(entry, nullptr);
  entry->slot = other;
  entry->state = kRefReading;
  const State before = Now();
  ASSERT_EQ(plot_DynaviewRec(dv_, args_, 3, 0, nullptr), 0);
  ExpectRestored(before);
  EXPECT_EQ(slot_GetCurrent(), master);
  auto lines = Lines();
  // the other project's line at y 2 comes first, then the current project's at y 5
  std::size_t at2 = lines.size(), at5 = lines.size();
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (Has({lines[k]}, {99.9999, 104, 120.0001, 104}))
      at2 = std::min(at2, k);
    if (Has({lines[k]}, {99.9999, 110, 120.0001, 110}))
      at5 = std::min(at5, k);
  }
  ASSERT_LT(at2, lines.size());
  ASSERT_LT(at5, lines.size());
  EXPECT_LT(at2, at5);
  // a layer list with layer 0 off hides both projects' lines and leaves both layer tables
  LayerTable *t = layer_Table();
  LayerList list;
  list.name = "NONE";
  list.data = {0};
  t->lists.push_back(list);
  ASSERT_EQ(dynaview_SetLayerList(dv_, static_cast<int32_t>(t->lists.size() - 1)), 1);
  host_.vectors.clear();
  ASSERT_EQ(plot_DynaviewRec(dv_, args_, 3, 0, nullptr), 0);
  EXPECT_TRUE(Lines().empty());
  slot_SetCurrent(other);
  EXPECT_TRUE(layer_Table()->entries[0].flags & layerbit::kOn);
  dn_db_FreeProjectData();
  slot_SetCurrent(master);
  slot_Free(other);
  entry->slot = -1;
  entry->state = kRefClosed;
}

TEST_F(Dynaviews, ACurvedBlockPlineUnderTheClipPolygonIsDrawnWithItsArc) {
  CurvedBlock("__arc");
  int32_t error = 0;
  const double more[6] = {1, 1, 1, 0, 0, 0};
  const int32_t insert = blocks_NewBlockInsert("__arc", 0, 0, 0, 0, 0, 0, 0, 0, more, &error);
  ASSERT_GT(insert, 0);
  InView(insert, 4);
  static_cast<DynaviewBody *>(rec_GetBody(dv_))->rotation = 30; // clip kind 3
  const int32_t mark = rec_HighWater();
  ASSERT_EQ(plot_DynaviewRec(dv_, args_, 3, 0, &error), 0);
  EXPECT_EQ(error, 0);
  for (int32_t r = mark + 1; r <= rec_HighWater(); ++r)
    EXPECT_NE(rec_GetType(r), PLINE) << "temporary pline left behind";
  // back in the block's coordinates (doubled and turned about the anchor one way or the
  // other), every drawn point lies on the legs y = 1, x = 6 or on the arc about (4, 3)
  int best = 0;
  for (double sign : {1.0, -1.0}) {
    const double c = std::cos(sign * 30 * kDegree), sn = std::sin(sign * 30 * kDegree);
    int onArc = 0;
    bool all = true;
    for (const Line &l : Lines())
      for (auto [x, y] : {std::pair{l.x1, l.y1}, std::pair{l.x2, l.y2}}) {
        const double dx = (x - 100) / 2, dy = (y - 100) / 2;
        const double px = c * dx + sn * dy, py = -sn * dx + c * dy;
        const bool arc =
            std::fabs(std::hypot(px - 4, py - 3) - 2) < 1e-4 && px > 4 - 1e-4 && py < 3 + 1e-4;
        const bool leg = (std::fabs(py - 1) < 1e-4 && px > 1 - 1e-4 && px < 4 + 1e-4) ||
                         (std::fabs(px - 6) < 1e-4 && py > 3 - 1e-4 && py < 6 + 1e-4);
        // the boundary square and the line across at y 5
        const bool other = std::fabs(py - 5) < 1e-4 || std::fabs(px) < 1e-4 ||
                           std::fabs(px - 10) < 1e-4 || std::fabs(py) < 1e-4 ||
                           std::fabs(py - 10) < 1e-4;
        onArc += arc && !leg;
        all = all && (arc || leg || other);
      }
    if (all)
      best = std::max(best, onArc);
  }
  EXPECT_GE(best, 4) << "the arc is drawn as more than its chord";
}

TEST_F(PlotText, AnAbortLeavesTheNestingAndTransformAsTheyWere) {
  Block("b3");
  Block("b2", "b3");
  Block("b1", "b2");
  args_.output = PLOT_VECTORS;
  const int saved = ini_GetEscCount();
  ini_SetEscCount(0); // every poll reaches the host
  host_.abortAnswer = 1;
  const State before = Now();
  EXPECT_EQ(plot_BlockInsertRec(Insert("b1", 5, 5, 2, 30), args_, 3, 0, nullptr), 1);
  ExpectRestored(before);
  EXPECT_EQ(Lines().size(), 1u); // stopped after the first line
  ini_SetEscCount(saved);
}

TEST_F(Dynaviews, AnAbortInsideRestoresThePlotState) {
  const int saved = ini_GetEscCount();
  ini_SetEscCount(0);
  host_.abortAnswer = 1;
  const State before = Now();
  EXPECT_EQ(plot_DynaviewRec(dv_, args_, 3, 0, nullptr), 1);
  ExpectRestored(before);
  ini_SetEscCount(saved);
}

TEST_F(Dynaviews, ALayerListHidesLayersOnlyWhileTheDynaviewIsDrawn) {
  LayerTable *t = layer_Table();
  ASSERT_NE(t, nullptr);
  const uint16_t flags = t->entries[0].flags;
  ASSERT_TRUE(flags & layerbit::kOn);
  LayerList list;
  list.name = "NONE";
  list.data = {0}; // layer 0 off
  t->lists.push_back(list);
  ASSERT_EQ(dynaview_SetLayerList(dv_, static_cast<int32_t>(t->lists.size() - 1)), 1);
  ASSERT_EQ(plot_DynaviewRec(dv_, args_, 3, 0, nullptr), 0);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(layer_Table()->entries[0].flags, flags);
}

// ---- A labelled alignment

// The alignment labelled through its export, then drawn with its labels into world vectors
// and rendered into a bitmap of one unit a pixel; a text with an alignment code is drawn
// through the plot buffer.
TEST_F(PlotText, ALabelledAlignmentRendersWithItsLabels) {
  // every character a box 0.6 by 0.8 heights, then a move to the next one
  std::map<int, corvex::testing::Glyph> boxes = corvex::testing::SquareGlyphs();
  for (int c = 33; c < 127; ++c)
    boxes[c] = {10, {0x60, 0x84, 0x68, 0x8C, 2, 0xA0, 1, 0}};
  dir_.Write("vaderod.fnt", corvex::testing::FontFile(boxes));
  int32_t error = 0;
  const int32_t alignment = dntype_NewPlineRec(0, 0, 0, 200, 0, &error);
  dntype_PlineAddCp(alignment, 3, 200, 300, &error);
  const double radius[7] = {100, 0, 0, 0, 0, 0, 0};
  dntype_PlineAddCurveCp(alignment, 2, CP_ARC, radius, &error);
  ASSERT_EQ(error, 0);
  int hal = -1, n = 0;
  ASSERT_EQ(road_SaveHal("CL", alignment, 0, &hal, &error), 1);
  ASSERT_EQ(road_SaveStationEquation(hal, 50, 1000, 1, &n, &error), 1);
  ASSERT_EQ(road_SaveStationEquation(hal, 1300, 2000, -1, &n, &error), 1);
  ASSERT_EQ(DN_SetViewProps(0, "Plan", "E", "N", "", 0, 0, 1, 0, 1, 1), 0);
  TextStyle &st = style_Table()->styles[0];
  st.widthRatio = 1;
  for (float &h : st.height)
    h = 2;
  ASSERT_EQ(DN_SetHorzLabelSettings(100, 4, 50, 2, 10, 0, 0, 1, 1, 1, 1, 2, "", "DE,T,R,A", "",
                                    ""),
            0);
  ASSERT_EQ(DN_LabelHal(0, 1000, 0, alignment, 0, hal), 0);

  // the station of a leader point in its zone, through the plot buffer
  const int32_t code = Text("\\HAL{S,L}", 60, -20);
  dntype_SetTextLeader(code, 0, 0, 0, 0, hal, 0, 60, -1, 0, &error);
  const int32_t mark = rec_HighWater();
  EXPECT_EQ(plot_TextRec(code, args_, 3, 0, nullptr), 0);
  const auto exploded = TextsAfter(mark);
  ASSERT_EQ(exploded.size(), 1u);
  EXPECT_EQ(exploded[0].first, "10+10.00:2");
  for (int32_t r = rec_HighWater(); r >= code; --r)
    rec_Delete(r);

  // drawn on a device of four pixels a unit, from (-20, 320) at the top left
  constexpr int kS = 4, kW = 250 * kS, kH = 340 * kS, kX0 = -20, kY0 = -20;
  plot_SetViewportRect(0, 0, kW - 1, kH - 1);
  ASSERT_EQ(plot_SetWorldWindow(kX0, kY0 + kH / kS, kX0 + kW / kS, kY0, 0), 0);
  plot_SetClipRect(0, 0, kW - 1, kH - 1);
  const double window[4] = {-1e9, -1e9, 1e9, 1e9};
  std::copy(window, window + 4, args_.window);
  args_.output = PLOT_HOST;
  host_.graphics.clear();
  ASSERT_EQ(plot_Records(args_, &error), 0);
  plotbuff_FlushEx(0, 0, PLOT_HOST, 0, 0, &error);
  std::vector<unsigned char> image(kW * kH, 255);
  int ink = 0, px = 0, py = 0;
  for (const auto &g : host_.graphics) {
    if (g.kind != "move" && g.kind != "draw")
      continue;
    const int x = g.values[0], y = g.values[1];
    if (g.kind == "draw") {
      const int steps = 1 + 2 * std::max(std::abs(x - px), std::abs(y - py));
      for (int k = 0; k <= steps; ++k) {
        const int ix = static_cast<int>(std::lround(px + (x - px) * static_cast<double>(k) / steps));
        const int iy = static_cast<int>(std::lround(py + (y - py) * static_cast<double>(k) / steps));
        if (ix >= 0 && ix < kW && iy >= 0 && iy < kH && image[iy * kW + ix]) {
          image[iy * kW + ix] = 0;
          ++ink;
        }
      }
    }
    px = x;
    py = y;
  }
  if (const char *out = std::getenv("LABEL_RENDER_PGM")) {
    if (FILE *f = std::fopen(out, "wb")) {
      std::fprintf(f, "P5\n%d %d\n255\n", kW, kH);
      std::fwrite(image.data(), 1, image.size(), f);
      std::fclose(f);
    }
  }
  // inked pixels in a world rectangle
  auto inked = [&](double x0, double y0, double x1, double y1) {
    int count = 0;
    for (int py = static_cast<int>((kY0 + kH / kS - y1) * kS); py <= (kY0 + kH / kS - y0) * kS; ++py)
      for (int px = static_cast<int>((x0 - kX0) * kS); px <= (x1 - kX0) * kS; ++px)
        if (px >= 0 && px < kW && py >= 0 && py < kH)
          count += image[py * kW + px] == 0;
    return count;
  };
  EXPECT_GT(ink, 2000);
  EXPECT_GT(inked(51, -10, 54, 0), 10);    // "AH= 10+00.00" ahead of the first equation tick
  EXPECT_GT(inked(44, -10, 49, 0), 10);    // "BK= 0+50.00" behind it
  EXPECT_GT(inked(208, -12, 222, -5), 10); // "PI 11+50.00" beyond the PI
  EXPECT_GT(inked(130, 45, 160, 75), 40);  // the curve note inside the curve
  EXPECT_GT(inked(165, 24, 176, 35), 10);  // the arc through (170.7, 29.3)
  EXPECT_EQ(inked(-20, 30, -5, 320), 0);   // nothing far off the alignment
}

} // namespace
