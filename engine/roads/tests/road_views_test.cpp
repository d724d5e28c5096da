// Road views: settings records, extents, grid intervals, slope texts, the superelevation view,
// drawing through the fake host's graphic, vector and transfer callbacks, and the mass-haul
// explode.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/runtime/settings.h"
#include "corvex.h"
#include "drafting/wendrel_plot.h"
#include "edit/tests/edit_project.h"
#include "roads/module_blocks.h"
#include "roads/road_views.h"
#include "roads/super.h"
#include "roads/view_lists.h"
#include "roads/xsection.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::FakeHost;

namespace {

// RecordText is a plain callback, so its results go to these two lists. Both grow together, and
// entry i of one belongs to entry i of the other. A test that looks up a pen by its text must
// therefore have cleared both lists, not g_texts alone.
std::vector<std::string> g_texts;
std::vector<int> g_textPens;

// Keeps the pen and the text and drops the position, so the tests can tell which labels came out
// but not where.
int RecordText(int, int pen, int, int, int, const double *, double, double, double, double,
               double, double, double, const char *text, int32_t *) {
  g_texts.emplace_back(text);
  g_textPens.push_back(pen);
  return 1;
}
// Accepts lines and forgets them, so a transfer that also draws lines can run while the texts are
// checked.
int TakeLine(double, double, double, double, double, double, int, int, int, int32_t *) {
  return 1;
}

// A Wendrel of straight visible segments through the points.
struct Curve {
  // The view lists hold the address of this member, not a copy. A Curve must stay alive until its
  // view is cleared, which is why the tests call dn_roads_ClearView before the Curve goes out of
  // scope.
  Wendrel w;
  explicit Curve(std::vector<GEO_Point> points, int pen = 15) {
    WDRL_InitializeWendrel(&w);
    int error = 0;
    // Null for the first point; after that it is the node just inserted, so the points keep the
    // order of the argument.
    WendrelNode *after = nullptr;
    for (const GEO_Point &p : points) {
      const GEO_Point3d q{p.x, p.y, 0};
      after = WDRL_InsertPointWendrel(&w, after, &q, 1, 0, 0, 0, -1, nullptr, &error);
    }
    w.color = static_cast<int16_t>(pen);
  }
  ~Curve() { WDRL_DeleteWendrel(&w); }
  // A copy would share the nodes, and both destructors would then delete them.
  Curve(const Curve &) = delete;
  Curve &operator=(const Curve &) = delete;
};

// There are two ways to look at the output. Plot fills host_.graphics through the fake host, and
// Pens reads the pen order from it. Transfer sends the same views through the registered callbacks
// into g_texts. Both results pile up until they are cleared, so a test that draws twice resets the
// one it reads in between.
class RoadViews : public ::testing::Test {
protected:
  corvex::testing::CurrentProject project_;
  FakeHost &host_ = FakeHost::Get();

  void SetUp() override {
    host_.Install();
    host_.Reset();
    g_texts.clear();
    g_textPens.clear();
    ASSERT_EQ(DN_SetViewport(0, 0, 99, 99), 0);
    // The upper y comes before the lower one: the world runs from x 0 to 100 and from y 100 down
    // to 0, over a viewport of 100 by 100.
    ASSERT_EQ(DN_SetWorldEx(0, 100, 100, 0, 0), 0);
    ASSERT_EQ(DN_SetClip(0, 0, 100, 100), 0);
  }
  void TearDown() override {
    // The registration outlives the fixture, so it is taken back here to keep RecordText and
    // TakeLine out of the next test.
    V5_RegisterTransferCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr);
  }
  // Reading the settings of a view without a record makes one with the defaults, and some tests
  // call this for that effect alone. It checks with EXPECT because ASSERT cannot be used in a
  // function that returns a value.
  static DN_RoadViewSettings Settings(int view) {
    DN_RoadViewSettings s{};
    EXPECT_EQ(DN_GetRDGridSettings(view, &s), 0);
    return s;
  }
  // Only the parts named stay on.
  static void Only(int view, bool grid, bool frame, bool notes, bool zero) {
    // Starts from the stored record so that pens, intervals and scale survive. The areas and
    // volumes switches are not touched, so view 35 can still show its table when all four
    // arguments are false.
    DN_RoadViewSettings s = Settings(view);
    s.gridOn = grid, s.frameOn = frame, s.annotationOn = notes, s.zeroLineOn = zero;
    ASSERT_EQ(DN_SetRDGridSettings(&s), 0);
  }
  // One entry for each pen call, in call order, so a position in the result tells what was drawn
  // before what.
  std::vector<int> Pens() {
    std::vector<int> pens;
    for (const auto &c : host_.graphics)
      if (c.kind == "pen")
        pens.push_back(c.values[0]);
    return pens;
  }
  int Plot(int view, double x0 = 0, double y0 = 0, double x1 = 100, double y1 = 100) {
    return DN_PlotWindow(x0, y0, x1, y1, 0, view, 0, 0, 0, 4, 0, 0, 0, 1, 0);
  }
  void Transfer(int view, double x0, double y0, double x1, double y1, double resolution = 1) {
    V5_RegisterTransferCallbacks(nullptr, nullptr, TakeLine, nullptr, nullptr, nullptr, nullptr,
                                 RecordText, nullptr);
    // With 0x8000 added to the view number the output goes to the callbacks registered above.
    // Tests that pass the bare number find it in host_.vectors instead.
    ASSERT_EQ(DN_CreateVectorsEx(x0, y0, x1, y1, resolution, view | 0x8000, 0, 0, 4, 0, 0, 0, 1), 0);
  }
  // Compares whole strings, so leading and trailing blanks in the expected text count.
  static bool HasText(const std::string &t) {
    for (const std::string &s : g_texts)
      if (s == t)
        return true;
    return false;
  }
};

TEST_F(RoadViews, DefaultRecordsAreMadeWhenAskedFor) {
  // Must come before Settings(33): the lookup makes no record, while the settings call does.
  EXPECT_EQ(dn_roads_ViewRecord(33), nullptr);
  const DN_RoadViewSettings s33 = Settings(33);
  EXPECT_NE(dn_roads_ViewRecord(33), nullptr);
  EXPECT_EQ(s33.scale, 0.05);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(s33.xIntervals[i], 100);
    EXPECT_EQ(s33.yIntervals[i], 2000);
  }
  EXPECT_EQ(s33.gridStyle, 2);
  EXPECT_EQ(s33.gridOn + s33.frameOn + s33.annotationOn + s33.zeroLineOn, 4);
  EXPECT_EQ(s33.selectedOnly, 0);
  EXPECT_EQ(s33.areasOn + s33.volumesOn, 2);
  const int32_t w33[10] = {s33.textSize,    s33.yLineLimit,       s33.xLineLimit, s33.gridPen,
                           s33.labelPen,    s33.framePen,         s33.zeroLinePen,
                           s33.majorVerticalPen, s33.tablePen,    s33.majorHorizontalPen};
  // Same order as w33: text size, y and x line limits, then the pens. A change to one array needs
  // the same change in the other, as memcmp does not tell which entry differs.
  const int32_t want33[10] = {8, 5, 5, 8, 14, 10, 13, 7, 8, 7};
  EXPECT_EQ(std::memcmp(w33, want33, sizeof w33), 0);

  const DN_RoadViewSettings s36 = Settings(36);
  EXPECT_EQ(s36.scale, 1000);
  EXPECT_EQ(s36.xIntervals[4], 1000);
  EXPECT_EQ(s36.yIntervals[0], 0.005);
  EXPECT_EQ(s36.xLineLimit, 21);
  EXPECT_EQ(s36.selectedItem, 200);
  const DN_RoadViewSettings s35 = Settings(35);
  EXPECT_EQ(s35.scale, 1.0);
  EXPECT_EQ(s35.xIntervals[0], 0.5);
  EXPECT_EQ(s35.yIntervals[4], 50);
  EXPECT_EQ(s35.majorHorizontalPen, 14);
  EXPECT_EQ(DN_GetRDGridSettings(35, nullptr), -1);
}

TEST_F(RoadViews, SettingsAreStoredWithTheGridStyleClamped) {
  DN_RoadViewSettings s = Settings(35);
  s.gridStyle = 3;
  s.scale = 2.5;
  s.framePen = -1;
  s.selectedItem = 7;
  ASSERT_EQ(DN_SetRDGridSettings(&s), 0);
  const DN_RoadViewSettings back = Settings(35);
  EXPECT_EQ(back.gridStyle, 2);
  EXPECT_EQ(back.scale, 2.5);
  EXPECT_EQ(back.framePen, -1);
  EXPECT_EQ(back.selectedItem, 7); // an existing record takes the selected item
  EXPECT_EQ(back.autoX, 1.0);

  // A missing record is made; only view 36 takes the selected item then.
  DN_RoadViewSettings n = s;
  n.view = 34;
  n.selectedItem = 9;
  ASSERT_EQ(DN_SetRDGridSettings(&n), 0);
  // The selected item is one value for all views. Storing view 35 set it to 7, and making the
  // record of view 34 leaves it there although n carries 9.
  EXPECT_EQ(dn_roads_SelectedItem(), 7);
  n.view = 36;
  ASSERT_EQ(DN_SetRDGridSettings(&n), 0);
  EXPECT_EQ(dn_roads_SelectedItem(), 9);
  EXPECT_EQ(DN_SetRDGridSettings(nullptr), -1);
}

TEST_F(RoadViews, ExtentsOfTheRoadViews) {
  double x0, y0, x1, y1;
  // With nothing in the views and no current Wendrels, the window falls back to -100 to 100 both
  // ways.
  for (int view : {32, 33, 35, 36}) {
    ASSERT_EQ(DN_GetViewSavedWindow(view, 0, &x0, &y0, &x1, &y1), 0);
    EXPECT_EQ(x0, -100) << view;
    EXPECT_EQ(y0, -100);
    EXPECT_EQ(x1, 100);
    EXPECT_EQ(y1, 100);
  }
  Curve c({{0, 0}, {100, 100}, {200, 280}});
  ASSERT_EQ(dn_roads_AddToView(&c.w, 33), 1);
  double z0, z1, scale;
  int32_t count = 0;
  ASSERT_EQ(DN_GetViewExtentsEx(33, 4095, 0, 1, 0, &x0, &y0, &x1, &y1, &z0, &z1, &scale, &count),
            0);
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(y0, 0);
  EXPECT_EQ(x1, 200);
  EXPECT_EQ(y1, 280);
  // The saved window follows the list: the same call gave 100 for x1 and y1 before the curve was
  // added.
  ASSERT_EQ(DN_GetViewSavedWindow(33, 0, &x0, &y0, &x1, &y1), 0);
  EXPECT_EQ(x1, 200);
  EXPECT_EQ(y1, 280);
  // The host's current Wendrels count for a view without a list of its own.
  Curve extra({{-5, 1}, {5, 2}});
  ASSERT_EQ(DN_SetCurrPoly(&extra.w, 1), 0);
  ASSERT_EQ(DN_GetViewSavedWindow(32, 0, &x0, &y0, &x1, &y1), 0);
  EXPECT_EQ(x0, -5);
  EXPECT_EQ(y1, 2);
  // View 33 has a list, so the extra curve, which starts at x = -5, does not widen it.
  ASSERT_EQ(DN_GetViewSavedWindow(33, 0, &x0, &y0, &x1, &y1), 0);
  EXPECT_EQ(x0, 0);
  // Withdraws extra before its destructor deletes the nodes.
  DN_SetCurrPoly(nullptr, 0);
  // The scale of views 33 and 36 is their record's.
  DN_RoadViewSettings s = Settings(33);
  EXPECT_EQ(view_GetScale(33), 0.05);
  s.scale = 0.2;
  ASSERT_EQ(DN_SetRDGridSettings(&s), 0);
  EXPECT_EQ(view_GetScale(33), 0.2);
  // Called just to make the record of view 36, whose default scale is checked next.
  Settings(36);
  EXPECT_EQ(view_GetScale(36), 1000);
  dn_roads_ClearView(33);
}

TEST_F(RoadViews, GridIntervals) {
  const double x35[5] = {0.5, 1, 5, 10, 100};
  RoadGridAxis a;
  // 200 wide, limit 21: 10 with 21 lines; the automatic interval would be 20.
  ASSERT_EQ(dn_roads_ChooseGridAxis(0, 200, x35, 21, 1, 601, &a), 0);
  EXPECT_EQ(a.interval, 10);
  EXPECT_EQ(a.count, 21);
  EXPECT_EQ(a.first, 0);
  EXPECT_EQ(a.automatic, 20);
  EXPECT_FALSE(a.fallback);
  // The fifth candidate may give up to twice the limit.
  const double fifth[5] = {1, 1, 1, 1, 5};
  // The four candidates of 1 give 201 lines each. The fifth gives 41, over 21 but within 2 * 21 =
  // 42, so it is taken without the fallback.
  ASSERT_EQ(dn_roads_ChooseGridAxis(0, 200, fifth, 21, 0.1, 601, &a), 0);
  EXPECT_EQ(a.interval, 5);
  EXPECT_EQ(a.count, 41);
  // Beyond twice the limit: the automatic interval (7000 / 7 = 1000).
  ASSERT_EQ(dn_roads_ChooseGridAxis(0, 7000, fifth, 21, 0.1, 601, &a), 0);
  EXPECT_TRUE(a.fallback);
  EXPECT_EQ(a.interval, 1000);
  EXPECT_EQ(a.count, 8);
  // A candidate not above the minimum spacing is passed over; the automatic one grows by 5.
  ASSERT_EQ(dn_roads_ChooseGridAxis(0, 70, x35, 21, 100, 601, &a), 0);
  EXPECT_TRUE(a.fallback);
  EXPECT_EQ(a.interval, 50);
  // Nothing fits an extent under 0.7: code 500.
  EXPECT_EQ(dn_roads_ChooseGridAxis(0, 0.5, x35, 21, 1000, 601, &a), corvex::kGridTooFine);
  // Too many automatic lines: none.
  ASSERT_EQ(dn_roads_ChooseGridAxis(0, 700, fifth, 21, 0.1, 5, &a), 0);
  EXPECT_EQ(a.count, 0);
}

TEST_F(RoadViews, SlopeTexts) {
  // A slope is written as run to rise with the smaller side as 1: 3 over 1 is 3:1 and 0.5 over 1
  // is 1:2. Side -1 puts a minus in front of a ratio. The flat 20 over 1 turns into 1 / 20 = 5%,
  // which carries no sign. A zero run or rise gives an empty text, so there is no division by zero
  // to print.
  struct Case {
    double run, rise;
    int side;
    const char *text;
  } cases[] = {
      {3, 1, 1, "3:1"}, {3, 1, -1, "-3:1"}, {20, 1, 1, "5%"},  {-20, 1, -1, "5%"},
      {0.5, 1, 1, "1:2"}, {0, 5, 1, ""},    {5, 0, 1, ""},     {1, 1, 1, "1:1"},
  };
  for (const Case &c : cases) {
    char text[32];
    dn_roads_SlopeText(c.run, c.rise, c.side, 0, 0, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.run << "/" << c.rise;
  }
}

TEST_F(RoadViews, SuperelevationViewShowsTheSelectedTransition) {
  int32_t error = 0, hal = -1, saved = 0, road = -1, roadway = -1;
  ASSERT_EQ(DN_SaveHal(0, editrecs::Pline({{0, 0}, {0, 1000}}), "CL", &hal, &error), 0);
  ASSERT_EQ(DN_SaveRoad("Main", "", hal, &saved, &road), 0);
  RoadDesign *d = road_Get();
  d->roads[static_cast<std::size_t>(road)].roadways.emplace_back();
  roadway = 0;
  d->roads[static_cast<std::size_t>(road)].currentRoadway = roadway;
  auto *session = new SuperSession;
  session->road = road;
  for (int side = 0; side < 2; ++side) {
    session->tables[side].resize(1);
    for (int slope : {1, 2, 3}) {
      session->tables[side][0].emplace_back();
      // Side 0 gets -1, -2, -3 and side 1 gets 1, 2, 3, so transition n sits at index n - 1 on
      // both sides.
      session->tables[side][0].back().slope = side ? slope : -slope;
      WDRL_InitializeWendrel(&session->tables[side][0].back().profile);
    }
  }
  // The test never deletes the session itself. The raw pointer is used further down to compare
  // addresses, so the holder must keep the session until the Reset at the end.
  d->stationList.super.Take(session);
  EXPECT_EQ(dn_roads_BuildSuperView(), 0); // no view 36 record yet
  DN_RoadViewSettings s = Settings(36);
  s.selectedOnly = 1;
  // Matched without regard to sign, so it picks slope -2 on side 0 as well as slope 2 on side 1.
  s.selectedItem = 2;
  ASSERT_EQ(DN_SetRDGridSettings(&s), 0);
  ASSERT_EQ(dn_roads_BuildSuperView(), 1);
  int list = -1;
  ASSERT_EQ(dn_roads_FindViewList(36, &list), 1);
  const auto &ws = corvex::CurrentBlock<RoadViewState>(corvex::kRoadViewBlock)
                       ->lists[static_cast<std::size_t>(list)]
                       .wendrels;
  // Transition 2 of each side (the left one's number is -2), in the major vertical pen.
  ASSERT_EQ(ws.size(), 2u);
  EXPECT_EQ(ws[0], &session->tables[0][0][1].profile);
  EXPECT_EQ(ws[1], &session->tables[1][0][1].profile);
  EXPECT_EQ(session->tables[1][0][1].profile.color, s.majorVerticalPen);
  EXPECT_EQ(session->tables[0][0][1].profile.color, s.majorVerticalPen);
  // This profile is not in the list of two, yet the build has given it a pen too.
  EXPECT_EQ(session->tables[0][0][0].profile.color, s.labelPen);
  s.selectedOnly = 0;
  ASSERT_EQ(DN_SetRDGridSettings(&s), 0);
  // Building again replaces the list: 2 sides with 3 slopes give 6 entries, not 2 + 6.
  ASSERT_EQ(dn_roads_BuildSuperView(), 1);
  EXPECT_EQ(corvex::CurrentBlock<RoadViewState>(corvex::kRoadViewBlock)
                ->lists[static_cast<std::size_t>(list)]
                .wendrels.size(),
            6u);
  // The list holds addresses of profiles inside the session, so it is emptied before the session
  // is reset.
  dn_roads_ClearView(36);
  d->stationList.super.Reset();
}

TEST_F(RoadViews, CrossSectionViewDrawsInItsOrder) {
  Only(35, true, true, false, true);
  Curve c({{10, 20}, {40, 60}}, 4);
  ASSERT_EQ(dn_roads_AddToView(&c.w, 35), 1);
  ASSERT_EQ(Plot(35, -50, -50, 100, 100), 0);
  const std::vector<int> pens = Pens();
  ASSERT_GE(pens.size(), 4u);
  // grid (pen 8), the curve (4), frame (10), the tick at 0 and the zero line (13)
  EXPECT_EQ(pens[0], 8);
  EXPECT_EQ(pens[1], 4);
  EXPECT_EQ(pens[2], 10);
  EXPECT_EQ(pens.back(), 13);
  // Grid pen -1: neither grid nor annotation.
  DN_RoadViewSettings s = Settings(35);
  s.gridPen = -1;
  s.annotationOn = 1;
  s.frameOn = s.zeroLineOn = 0;
  ASSERT_EQ(DN_SetRDGridSettings(&s), 0);
  // Drops the calls of the first plot, so the pens read next come from the second one alone.
  host_.Reset();
  ASSERT_EQ(Plot(35, -50, -50, 100, 100), 0);
  EXPECT_EQ(Pens(), std::vector<int>{4});
  // The annotation is switched on in this record, so an empty text list shows that grid pen -1
  // suppresses it.
  Transfer(35, -50, -50, 100, 100);
  EXPECT_TRUE(g_texts.empty());
  dn_roads_ClearView(35);
}

TEST_F(RoadViews, FillsTakeThePhaseWhileASectionIsCurrent) {
  Only(35, false, false, false, false);
  // The last point repeats the first to close the outline that is to be filled.
  Curve c({{10, 10}, {30, 10}, {30, 30}, {10, 10}}, 2);
  c.w.fillColor = 6;
  c.w.mod = 4;
  Xsection *x = nullptr;
  ASSERT_EQ(DN_InitXsection(&x), 0);
  ASSERT_EQ(DN_SetCurrXsection(x, 1, 0), 0);
  ASSERT_EQ(dn_roads_AddToView(&c.w, 35), 1);
  ASSERT_EQ(Plot(35), 0);
  bool filled = false;
  for (const auto &g : host_.graphics)
    if (g.kind == "fill") {
      filled = true;
      EXPECT_EQ(g.values[0], 5); // kind: the modified word + 1
    }
  EXPECT_TRUE(filled);
  // The bare view number sends the output to host_.vectors. The polygon in fill colour 6 comes
  // first and the outline in pen 2 follows, so the fill does not cover the outline.
  ASSERT_EQ(DN_CreateVectorsEx(0, 0, 100, 100, 1, 35, 0, 0, 4, 0, 0, 0, 1), 0);
  ASSERT_FALSE(host_.vectors.empty());
  EXPECT_EQ(host_.vectors[0].kind, "polygon");
  EXPECT_EQ(host_.vectors[0].ints[0], 6);
  EXPECT_EQ(host_.vectors[0].ints[1], 5);
  EXPECT_EQ(host_.vectors[1].kind, "line");
  EXPECT_EQ(host_.vectors[1].ints[0], 2);
  // Without a section: kind 0; the view never frees the caller's section.
  ASSERT_EQ(DN_SetCurrXsection(nullptr, 0, 0), 0);
  ASSERT_EQ(dn_roads_AddToView(&c.w, 35), 1);
  host_.Reset();
  ASSERT_EQ(DN_CreateVectorsEx(0, 0, 100, 100, 1, 35, 0, 0, 4, 0, 0, 0, 1), 0);
  ASSERT_FALSE(host_.vectors.empty());
  EXPECT_EQ(host_.vectors[0].ints[1], 0);
  // The section was still the test's own after it stopped being current, so it is freed here,
  // once.
  EXPECT_EQ(DN_FreeXsection(x), 0);
  dn_roads_ClearView(35);
}

TEST_F(RoadViews, SlopeLabelsOfTheCrossSectionView) {
  Only(35, false, false, true, false);
  // The expected labels have no decimals, so the precision is set before anything is drawn.
  settings_Current()->precision.decimals[corvex::kPrecVertical] = 0;
  // Five segments in turn: 60 over 20 left of x = 0 gives -3:1, a flat one gives nothing, 60 over
  // 20 on the right gives 3:1, 60 over 3 is 20 to 1 and gives 5%, and a vertical one gives
  // nothing.
  Curve ground({{-90, 10}, {-30, 30}, {0, 30}, {60, 50}, {120, 53}, {120, 80}});
  ASSERT_EQ(DN_SetCurrPoly(&ground.w, 1), 0);
  Transfer(35, -100, -100, 200, 100);
  EXPECT_TRUE(HasText("-3:1")); // left of the centre line
  EXPECT_TRUE(HasText("3:1"));
  EXPECT_TRUE(HasText("5%"));
  int slopes = 0;
  for (const std::string &t : g_texts)
    slopes += t.find(':') != std::string::npos || t.find('%') != std::string::npos;
  EXPECT_EQ(slopes, 3); // the flat and the vertical segment get none
  DN_SetCurrPoly(nullptr, 0);
}

TEST_F(RoadViews, MassHaulBalanceLabels) {
  int32_t error = 0, hal = -1, saved = 0, road = -1;
  ASSERT_EQ(DN_SaveHal(0, editrecs::Pline({{0, 0}, {0, 1000}}), "CL", &hal, &error), 0);
  ASSERT_EQ(DN_SaveRoad("Main", "", hal, &saved, &road), 0);
  RoadDesign *d = road_Get();
  d->currentRoad = road;
  Road &r = d->roads[static_cast<std::size_t>(road)];
  r.massHauls.emplace_back();
  r.massHauls.back().phase = -1;
  r.massHauls.back().balances.resize(2);
  // The kind sets the direction of the arrow in the label: -1 gives "<=" and 1 gives "=>". The
  // number beside it is the position in balances plus one.
  r.massHauls.back().balances[0].kind = -1;
  r.massHauls.back().balances[1].kind = 1;
  Only(33, false, false, true, false);
  Curve trough({{0, 0}, {100, -100}}), crest({{100, 0}, {200, 100}}), mass({{0, 0}, {200, 50}});
  // The index ties a curve to its balance: -2 stands for balances[0] and -3 for balances[1], while
  // -1 marks the mass ordinate curve.
  trough.w.index = -2;
  crest.w.index = -3;
  // Holds -1 as an unsigned word, to agree with the phase -1 of the mass haul set up above.
  trough.w.mod = crest.w.mod = mass.w.mod = static_cast<uint32_t>(-1);
  mass.w.index = -1;
  for (Curve *c : {&trough, &crest, &mass})
    ASSERT_EQ(dn_roads_AddToView(&c->w, 33), 1);
  Transfer(33, -100, -20000, 400, 20000);
  EXPECT_TRUE(HasText(" <=1"));
  EXPECT_TRUE(HasText(" 2=>"));
  EXPECT_TRUE(HasText(" Mass ordinate"));
  dn_roads_ClearView(33);
}

TEST_F(RoadViews, ExplodeMassHaulMakesPlines) {
  // With every part switched off, the curve is the one thing left to explode, which the count of
  // one new record relies on.
  Only(33, false, false, false, false);
  Curve c({{0, 0}, {100, 100}});
  ASSERT_EQ(dn_roads_AddToView(&c.w, 33), 1);
  // Zero scales or a zero-size window for a negative x scale: refused, nothing drawn.
  const int32_t before = rec_HighWater();
  EXPECT_EQ(DN_ExplodeMassHaul(0, 0, 0, 0, 200, 200, 0, 1, corvex::PLOT_EXPLODE, 0), -1);
  EXPECT_EQ(DN_ExplodeMassHaul(0, 0, 0, 0, 200, 200, 1, 0, corvex::PLOT_EXPLODE, 0), -1);
  EXPECT_EQ(DN_ExplodeMassHaul(0, 0, 0, 0, 0, 200, -1, 1, corvex::PLOT_EXPLODE, 0), -1);
  EXPECT_EQ(rec_HighWater(), before);
  // x scale 1, y scale 0.5: x' = x + 10 + w, y' = 2 (y + 20 / 2 + h).
  ASSERT_EQ(DN_ExplodeMassHaul(10, 20, 0, 0, 200, 200, 1, 0.5, corvex::PLOT_EXPLODE, 0), 0);
  ASSERT_EQ(rec_HighWater(), before + 1);
  // Exactly one record was added, so the highest number is the new pline.
  const int32_t pline = rec_HighWater();
  ASSERT_EQ(dntype_PlineCpCount(pline), 2);
  RoadViewMetrics m;
  const double area[4] = {0, 0, 200, 200};
  // Asks for the character size over the same 200 by 200 window that was exploded; another window
  // could give another size and the offsets below would not match.
  ASSERT_EQ(dn_roads_GetViewTextMetrics(corvex::PLOT_EXPLODE, 33, area, &m), 1);
  double x = 0, y = 0;
  dntype_PlineGetCp(pline, 1, &x, &y);
  EXPECT_NEAR(x, 10 + m.charW, 1e-9);
  EXPECT_NEAR(y, 2 * (10 + m.charH), 1e-9);
  dntype_PlineGetCp(pline, 2, &x, &y);
  EXPECT_NEAR(x, 110 + m.charW, 1e-9);
  EXPECT_NEAR(y, 2 * (110 + m.charH), 1e-9);
  dn_roads_ClearView(33);
}

} // namespace

namespace {

TEST_F(RoadViews, PicksSearchTheListFromItsEnd) {
  Curve a({{0, 0}, {100, 0}}), b({{50, -10}, {50, 10}});
  ASSERT_EQ(dn_roads_AddToView(&a.w, 33), 1);
  ASSERT_EQ(dn_roads_AddToView(&b.w, 33), 1);
  double x = 0, y = 0, z = 0;
  int32_t record = -1, span = -1, kind = -1;
  // The two curves cross at (50, 0), so both are hit and the later one wins. The record is the
  // position in the list, counted from 1.
  ASSERT_EQ(DN_SearchObject(50, 0, 0, 1, 1, 0, 4095, 0, 33, 0, nullptr, 0, &x, &y, &z, &record,
                            &span, &kind, nullptr),
            0);
  EXPECT_EQ(record, 2); // the later Wendrel of the list
  // At x = 10 the vertical curve is 40 away, which leaves the first one.
  ASSERT_EQ(DN_SearchObject(10, 0, 0, 1, 1, 0, 4095, 0, 33, 0, nullptr, 0, &x, &y, &z, &record,
                            &span, &kind, nullptr),
            0);
  EXPECT_EQ(record, 1);
  // Nothing is near this point. The call still returns 0; record 0 tells that there was no hit,
  // and the point comes back as given.
  ASSERT_EQ(DN_SearchObject(10, 50, 0, 1, 1, 0, 4095, 0, 33, 0, nullptr, 0, &x, &y, &z, &record,
                            &span, &kind, nullptr),
            0);
  EXPECT_EQ(record, 0);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 50);
  dn_roads_ClearView(33);
}

} // namespace

namespace {

TEST_F(RoadViews, SuperelevationViewDrawsFrameFirstAndLabelsInPercent) {
  // Slopes are small fractions, so the world is narrowed to y from 0.1 down to -0.1.
  ASSERT_EQ(DN_SetWorldEx(-50, 0.1, 50, -0.1, 0), 0);
  Only(36, true, true, false, true);
  Curve c({{-40, 0.02}, {40, 0.02}}, 4);
  ASSERT_EQ(dn_roads_AddToView(&c.w, 36), 1);
  ASSERT_EQ(Plot(36, -50, -0.1, 50, 0.1), 0);
  const std::vector<int> pens = Pens();
  ASSERT_FALSE(pens.empty());
  EXPECT_EQ(pens.front(), 10); // the frame
  // The reverse of view 35, where the curve comes before the frame and the zero line is last.
  EXPECT_EQ(pens.back(), 4);   // the display list after the zero line
  const auto grid = std::find(pens.begin(), pens.end(), 8);
  ASSERT_NE(grid, pens.end());
  // Searching from the first grid pen onwards proves that the zero line comes after the grid, not
  // merely that it is drawn.
  EXPECT_NE(std::find(grid, pens.end(), 13), pens.end());
  settings_Current()->precision.decimals[corvex::kPrecVertical] = 0;
  Only(36, false, false, true, false);
  Transfer(36, -50, -0.1, 50, 0.1);
  // The y labels are the fractions times 100: 0.02 reads 2 and -0.04 reads -4.
  EXPECT_TRUE(HasText("2"));
  EXPECT_TRUE(HasText("-4"));
  EXPECT_FALSE(HasText("0.02"));
  dn_roads_ClearView(36);
}

} // namespace

namespace {

TEST_F(RoadViews, MassHaulGridHasMajorLinesAndLabelsOnlyThere) {
  Only(33, true, false, false, false);
  // resolution 10: one character 80 wide and 1600 high (scale 0.05); area 80..760, 2800..18400
  ASSERT_EQ(DN_CreateVectorsEx(0, -2000, 1000, 20000, 10, 33, 0, 0, 4, 0, 0, 0, 1), 0);
  std::vector<std::pair<double, int>> rows, columns;
  for (const auto &v : host_.vectors) {
    ASSERT_EQ(v.kind, "line");
    // Entries 1 and 4 are the y values of the two ends; when they are equal the line is
    // horizontal.
    if (v.values[1] == v.values[4])
      rows.emplace_back(v.values[1], v.ints[0]);
    else
      columns.emplace_back(v.values[0], v.ints[0]);
  }
  ASSERT_EQ(rows.size(), 8u); // 4000 to 18000
  ASSERT_EQ(columns.size(), 7u); // 100 to 700
  // Every fifth interval is a major line: 5 * 2000 = 10000 here and 5 * 100 = 500 for the columns.
  for (const auto &[y, pen] : rows)
    EXPECT_EQ(pen, y == 10000 ? 7 : 8) << y;
  for (const auto &[x, pen] : columns)
    EXPECT_EQ(pen, x == 500 ? 7 : 8) << x;
  settings_Current()->precision.decimals[corvex::kPrecRoadView] = 0;
  settings_Current()->precision.decimals[corvex::kPrecDistance] = 0;
  Only(33, false, false, true, false);
  Transfer(33, 0, -2000, 1000, 20000);
  EXPECT_TRUE(HasText("10000"));
  // 8000 is 4 * 2000, a minor line, so it is drawn without a label; 400 below is the same case
  // across.
  EXPECT_FALSE(HasText("8000"));
  EXPECT_TRUE(HasText("500"));
  EXPECT_FALSE(HasText("400"));
}

} // namespace

namespace {

TEST_F(RoadViews, CrowdedStationLabelsAreThinnedOutsideTheMassHaulView) {
  settings_Current()->precision.decimals[corvex::kPrecDistance] = 0;
  Only(36, false, false, true, false);
  // characters 1.6 wide: "-45" takes 4.8 of an interval of 5, more than 0.8 of it
  Transfer(36, -50, -0.1, 50, 0.1, 0.2);
  EXPECT_TRUE(HasText("-45"));
  EXPECT_TRUE(HasText("-35"));
  // The limit is 0.8 * 5 = 4 and the text needs 4.8, so every second label is left out. From -45
  // in steps of 10 the row reaches 35 and 45, which also drops 40.
  EXPECT_FALSE(HasText("-40"));
  EXPECT_FALSE(HasText("40"));
}

TEST_F(RoadViews, AreasAndVolumesTableOfTheCurrentSection) {
  RoadDesign *d = road_Get();
  d->materials.resize(2);
  std::strcpy(d->materials[0].name, "FILL");
  std::strcpy(d->materials[1].name, "ROCK");
  d->materials[1].colour = 3;
  d->phases.resize(1);
  std::strcpy(d->phases[0].name, "STAGE1");
  settings_Current()->precision.decimals[corvex::kPrecArea] = 2;
  Xsection *x = nullptr;
  ASSERT_EQ(DN_InitXsection(&x), 0);
  x->station = 123.456;
  auto entry = [](int phase, int material, double area, double volume) {
    VolumeEntry e;
    e.key0 = phase;
    e.key1 = material;
    e.area = area;
    e.volume = volume;
    return e;
  };
  // The first two numbers are the phase and the material index. Phase -1 leaves the phase column
  // blank, and material 7 lies beyond the two defined above.
  x->volumes[0] = {entry(-1, 0, 21.2048, 2120.48), entry(0, 1, 5, 750), entry(-1, 7, 1, 1)};
  // This entry must not show up: a row for it would make five texts instead of the four counted
  // below.
  x->volumes[1] = {entry(-1, 1, 99, 99)};
  const std::string header = "Pro->Material   Pro->Phase      Area ft2 Volume yd3";
  // 2120.48 / 27 and 750 / 27 cubic yards.
  const std::string fill = "FILL                            21.20    78.54    ";
  const std::string rock = "ROCK            STAGE1          5.00     27.78    ";
  auto rowPen = [](const std::string &t) {
    for (std::size_t i = 0; i < g_texts.size(); ++i)
      if (g_texts[i] == t)
        return g_textPens[i];
    // A value that no pen here has, so a missing row cannot pass for one; -1 would not do, as it
    // is a valid pen setting.
    return -99;
  };

  // No current section: no table.
  Only(35, false, false, false, false);
  Transfer(35, -100, -100, 100, 100);
  EXPECT_FALSE(HasText(header));

  ASSERT_EQ(DN_SetCurrXsection(x, 1, 0), 0);
  // Cleared together, because rowPen relies on matching positions in the two lists.
  g_texts.clear();
  g_textPens.clear();
  Transfer(35, -100, -100, 100, 100);
  EXPECT_TRUE(HasText("Areas &  Volumes"));
  EXPECT_TRUE(HasText(header));
  EXPECT_FALSE(HasText("123.46")); // the station only with the annotation
  EXPECT_EQ(rowPen(fill), 14);     // material colour 0: the table pen
  EXPECT_EQ(rowPen(rock), 3);
  EXPECT_EQ(g_texts.size(), 4u); // title, header, two rows: the unknown material has none

  // With the annotation the station heads it; volumes off leaves the areas.
  DN_RoadViewSettings s = Settings(35);
  s.annotationOn = 1;
  s.volumesOn = 0;
  // Keeps the grid labels out, while the station heading must still appear.
  s.gridPen = -1;
  ASSERT_EQ(DN_SetRDGridSettings(&s), 0);
  g_texts.clear();
  Transfer(35, -100, -100, 100, 100);
  EXPECT_TRUE(HasText("123.46"));
  EXPECT_TRUE(HasText("Areas "));
  EXPECT_TRUE(HasText("Pro->Material   Pro->Phase      Area ft2 "));
  EXPECT_TRUE(HasText("ROCK            STAGE1          5.00     "));

  // Only view 35 has it.
  Only(33, false, false, false, false);
  g_texts.clear();
  // The section is still current here, so it is the view number that keeps the table away.
  Transfer(33, -100, -100, 100, 100);
  EXPECT_TRUE(g_texts.empty());
  int32_t error = 0;
  // Having no table to draw is not an error: both the result and the error code stay 0.
  EXPECT_EQ(dn_roads_PlotAreasVolumesTable(corvex::PLOT_VECTORS, 33, nullptr, &error), 0);
  EXPECT_EQ(error, 0);

  // Withdrawn before it is freed, so that the current section never points to freed memory.
  ASSERT_EQ(DN_SetCurrXsection(nullptr, 0, 0), 0);
  EXPECT_EQ(DN_FreeXsection(x), 0);
}

} // namespace
