// Drawing the traverse in the field-traverse view, its extents, and storing its points.
#include <cmath>

#include "draw.h"
#include "fieldt_fixture.h"
#include "testing/fake_host.h"

namespace ashgrove::testing {
namespace {

// One recorded drawing call of any kind, flattened so a test can index calls in order. Only lines
// fill x2 and y2 and only texts fill text and rotation; the unused members hold empty or zero.
struct Drawn {
  std::string kind; // "line", "marker", "text"
  std::string text;
  double x = 0, y = 0, x2 = 0, y2 = 0, rotation = 0;
};

// Stands in for the real drawing target and appends each call to `drawn`, so the vector keeps the
// order in which the view drew. The list grows until a test clears it, hence the clear between two
// plots in one test.
class Recorder : public DrawSink {
public:
  std::vector<Drawn> drawn;
  // The unnamed arguments are dropped; a test can check only plan coordinates, text and rotation.
  void Line(int32_t, double x1, double y1, double, double x2, double y2, double) override {
    drawn.push_back({"line", "", x1, y1, x2, y2, 0});
  }
  void Marker(double x, double y) override { drawn.push_back({"marker", "", x, y, 0, 0, 0}); }
  void Text(const std::string &text, int32_t, int32_t, int32_t, int32_t, double x, double y, double,
            double, double rotation) override {
    drawn.push_back({"text", text, x, y, 0, 0, rotation});
  }
  int Count(const std::string &kind) const {
    int n = 0;
    for (const Drawn &d : drawn)
      n += d.kind == kind;
    return n;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Drawn &d : drawn)
      if (d.kind == "text")
        texts.push_back(d.text);
    return texts;
  }
};

// Sets the traverse and side-shot drawing flags.
void DrawFlags(int32_t traverse, int32_t sideShots) {
  // The setter takes all sixteen settings at once, so the current ones are read first and passed
  // back, with just i[5] and i[6] replaced. A failing ASSERT here leaves this helper but not the
  // calling test.
  double r[6];
  int32_t i[10];
  ASSERT_EQ(DN_GetFieldTSettings(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &i[0], &i[1], &i[2],
                                 &i[3], &i[4], &i[5], &i[6], &i[7], &i[8], &i[9]),
            0);
  ASSERT_EQ(DN_SetFieldTSettings(r[0], r[1], r[2], r[3], r[4], r[5], i[0], i[1], i[2], i[3], i[4],
                                 traverse, sideShots, i[7], i[8], i[9]),
            0);
}

// Routes the view's drawing into `recorder` for the length of a test. Tests on plain FieldT leave
// the sink alone and so draw through the host callbacks instead.
class FieldTView : public FieldT {
protected:
  void SetUp() override {
    FieldT::SetUp();
    SetDrawSink(&recorder);
  }
  void TearDown() override {
    // The sink points at a member of this fixture, so it has to be unset before the fixture is
    // destroyed.
    SetDrawSink(nullptr);
    FieldT::TearDown();
  }
  Recorder recorder;
};

TEST_F(FieldTView, FlagsSelectLinesMarkersAndLabels) {
  CompassLoop();
  // The flags are bits: 3 is lines (1) plus markers (2), and 4 below gives labels alone. The
  // second argument, for side shots, takes the same two low bits.
  DrawFlags(3, 0);
  ASSERT_EQ(ft_plot_traverse(), 0);
  EXPECT_EQ(recorder.Count("line"), 4);
  EXPECT_EQ(recorder.Count("marker"), 4);
  EXPECT_EQ(recorder.Count("text"), 0);
  const Drawn &first = recorder.drawn[1]; // marker, then the line from the start
  EXPECT_EQ(first.kind, "line");
  EXPECT_EQ(first.x, 1000);
  EXPECT_EQ(first.y, 1000);
  EXPECT_NEAR(first.x2, 1000.024991, 1e-6);
  EXPECT_NEAR(first.y2, 1100.012495, 1e-6);

  recorder.drawn.clear();
  DrawFlags(4, 0);
  ASSERT_EQ(ft_plot_traverse(), 0);
  EXPECT_EQ(recorder.Count("line"), 0);
  EXPECT_EQ(recorder.Count("marker"), 0);
  ASSERT_EQ(recorder.Count("text"), 4);
  for (const std::string &text : recorder.Texts())
    EXPECT_NE(text.find(" V"), std::string::npos) << text;

  // Side shots: the line from the occupied point, the marker.
  recorder.drawn.clear();
  // The loop's one side shot runs from point 2 at x 1000.024991 to point 10 at x 990.024991, so 3
  // gives exactly two calls, the line first.
  DrawFlags(0, 3);
  ASSERT_EQ(ft_plot_traverse(), 0);
  ASSERT_EQ(recorder.drawn.size(), 2u);
  EXPECT_NEAR(recorder.drawn[0].x, 1000.024991, 1e-6);
  EXPECT_NEAR(recorder.drawn[0].x2, 990.024991, 1e-6);
}

TEST_F(FieldTView, LabelsReadFromTheLeftAndPointsLabelsByDirection) {
  CompassLoop();
  // As computed, point 4 lies about 0.025 east of point 3. Copying the x makes the azimuth exactly
  // 180, the boundary case for choosing the end a label is read from.
  State().At(3)->x = State().At(2)->x; // the third leg due south
  DrawFlags(16 | 32, 0);
  ASSERT_EQ(ft_plot_traverse(), 0);
  // Each leg gives two texts in walk order, so index 4 is the first text of the third leg. The leg
  // at list index 1 is labelled R# 2, as the label counts records from 1.
  EXPECT_EQ(recorder.Texts(),
            (std::vector<std::string>{"<1 0 2>", "TR R# 2", "<2 0 3>", "TR R# 3", "<4 0 3>",
                                      "TR R# 4", "<1 0 4>", "TR R# 5"}));
  // The due-south leg from 3 to 4 is labelled from 4 along azimuth 0 (rotation 90); the
  // points label, offset by -0.25 h across the line, lies east of it.
  const Drawn &south = recorder.drawn[4];
  EXPECT_NEAR(south.rotation, 90, 1e-9);
  EXPECT_GT(south.x, State().At(2)->x);
}

TEST_F(FieldTView, ALegWithoutCoordinatesEndsTheDrawing) {
  CompassLoop();
  // Only the second leg loses its coordinates. The third and fourth are still computed, so a count
  // of 1 shows that drawing stops at the gap and doesn't skip over it.
  State().At(2)->status &= ~kComputed;
  DrawFlags(1, 0);
  ASSERT_EQ(ft_plot_traverse(), 0);
  EXPECT_EQ(recorder.Count("line"), 1);
  // Without a start point nothing is drawn.
  recorder.drawn.clear();
  State().startPoint = 99;
  ASSERT_EQ(ft_plot_traverse(), 0);
  EXPECT_TRUE(recorder.drawn.empty());
}

TEST_F(FieldT, TheEngineDrawsTheViewThroughTheRegisteredCallbacks) {
  auto &host = corvex::testing::FakeHost::Get();
  CompassLoop();
  DrawFlags(2, 2);
  ASSERT_EQ(DN_SetViewport(0, 0, 999, 999), 0);
  ASSERT_EQ(DN_SetWorldEx(900, 1200, 1200, 900, 0), 0);
  ASSERT_EQ(DN_SetClip(0, 0, 999, 999), 0);
  // Clears what the host has recorded so far, so that the counts below come from the plot alone.
  host.Reset();
  ASSERT_EQ(DN_PlotWindow(-1e6, -1e6, 1e6, 1e6, 0, 16, 0, 0, 0, 4, 0, 0, 0, 1, 0), 0);
  int draws = 0;
  for (const auto &c : host.graphics)
    draws += c.kind == "draw";
  // Five crosses of two strokes each make the ten draws.
  EXPECT_EQ(draws, 10); // a cross at each of the four traverse points and the side shot
  EXPECT_TRUE(host.textLines.empty());

  double x1, y1, x2, y2;
  // The saved window is the bounding box of the points, not the huge window passed in: the side
  // shot gives the west edge, point 4 the south and east, point 3 the north.
  ASSERT_EQ(DN_GetViewSavedWindow(16, 0, &x1, &y1, &x2, &y2), 0);
  EXPECT_NEAR(x1, 990.024991, 1e-6);
  EXPECT_NEAR(y1, 999.987492, 1e-6);
  EXPECT_NEAR(x2, 1100.074984, 1e-6);
  EXPECT_NEAR(y2, 1100.024991, 1e-6);
}

TEST_F(FieldT, ExtentsOfOnePointOnTheStart) {
  double box[4];
  ft_traverse_extents(&box[0], &box[1], &box[2], &box[3]);
  EXPECT_EQ(box[0], -100); // empty
  AddPoint(1, 1000, 1000, 50);
  Append({TY(4), Leg(1, 0, 2, 0, 100)});
  State().startPoint = 1;
  FieldTRecord &leg = *State().At(1);
  // Status and coordinates are set by hand, so the extents are tested without running an
  // adjustment.
  leg.status = kComputed;
  leg.x = 1000;
  leg.y = 1000;
  // The leg's end coincides with the start, so the box has no size and the result is the same -100
  // to 100 default as for an empty traverse, not a box around (1000, 1000).
  ft_traverse_extents(&box[0], &box[1], &box[2], &box[3]);
  EXPECT_EQ(box[0], -100);
  EXPECT_EQ(box[1], -100);
  EXPECT_EQ(box[2], 100);
  EXPECT_EQ(box[3], 100);
  // Height alone is enough for a real box: y now runs from 1000 to 1100 although the width is
  // still zero.
  leg.y = 1100;
  ft_traverse_extents(&box[0], &box[1], &box[2], &box[3]);
  EXPECT_EQ(box[1], 1000);
  EXPECT_EQ(box[3], 1100);
}

// The sets of the project named `name`, each as its point numbers.
std::vector<std::vector<int32_t>> Sets(const std::string &name) {
  // Scans the project's records, which count from 1, and keeps those of type 5 with the wanted
  // name, in record order. For these `number` is the point count, and set points count from 1 too.
  // EXPECT is used because ASSERT can't return from a non-void function.
  std::vector<std::vector<int32_t>> sets;
  int32_t count = 0;
  EXPECT_EQ(DN_GetObjectCount(&count), 0);
  for (int32_t record = 1; record <= count; ++record) {
    int32_t type, layer, colour, linetype, group, pen, view, flags, number;
    if (DN_GetRecInfo(record, &type, &layer, &colour, &linetype, &group, &pen, &view, &flags,
                      &number) != 0 ||
        type != 5)
      continue;
    char text[129] = "";
    DN_GetRecName(record, 128, text);
    if (name != text)
      continue;
    std::vector<int32_t> points;
    for (int32_t k = 1; k <= number; ++k) {
      int32_t point = 0;
      EXPECT_EQ(DN_GetSetPoint(record, k, &point), 0);
      points.push_back(point);
    }
    sets.push_back(points);
  }
  return sets;
}

std::string PointName(int32_t point) {
  int32_t record = 0;
  EXPECT_EQ(DN_PtNum2PtRec(point, &record), 0) << point;
  char text[129] = "";
  DN_GetRecName(record, 128, text);
  return text;
}

TEST_F(FieldT, TraverseInStoresThePointsAndTheirSet) {
  CompassLoop();
  ASSERT_EQ(DN_FieldTTraverseIn(0, 0), 0);
  struct Expected {
    int32_t point;
    double x, y;
  } expected[] = {{2, 1000.024991, 1100.012495},
                  {3, 1100.049981, 1100.024991},
                  {4, 1100.074984, 999.987492},
                  {10, 990.024991, 1100.014994},
                  {1, 1000, 1000}};
  for (const Expected &e : expected) {
    double x, y, z;
    ASSERT_EQ(DN_GetPtXyz(e.point, &x, &y, &z), 0) << e.point;
    EXPECT_NEAR(x, e.x, 1e-6) << e.point;
    EXPECT_NEAR(y, e.y, 1e-6) << e.point;
  }
  EXPECT_EQ(PointName(2), "IRON PIN");
  EXPECT_EQ(PointName(1), "FT_TR");
  EXPECT_EQ(PointName(3), "FT_TR");
  // The set repeats point 1 at the end because the loop closes on its start. Point 10 is stored as
  // a point, but with 0 as the second argument no side-shot set is made.
  EXPECT_EQ(Sets("FT_TR"), (std::vector<std::vector<int32_t>>{{1, 2, 3, 4, 1}}));
  EXPECT_TRUE(Sets("FT_SS").empty());
}

TEST_F(FieldT, TraverseInBranchesSideShotSetsAndMissingPoints) {
  // A loop back to the start and a branch from it: two sets; side-shot sets asked for.
  AddPoint(1, 0, 0, 0);
  // Leg 1 to 2 goes north 100, leg 2 to 1 comes back, and leg 1 to 5 goes east 50. The side shot
  // from 5 goes north 10, which puts point 6 at (50, 10).
  Append({TY(4), Leg(1, 0, 2, 0, 100), Leg(2, 1, 1, 180, 100), Leg(1, 2, 5, 90, 50),
          SS(5, 0, 6, 0, 10)});
  CloseTraverse();
  double length, azimuth;
  int32_t done, occupied, backsight;
  ASSERT_EQ(
      DN_FieldTDataAdjustment(0, 0, 0, 0, 0, 3, &length, &azimuth, &done, &occupied, &backsight),
      0);
  int32_t record = 0;
  ASSERT_EQ(DN_PtNum2PtRec(1, &record), 0);
  ASSERT_EQ(DN_FieldTTraverseIn(0, 1), 0);
  EXPECT_EQ(Sets("FT_TR"), (std::vector<std::vector<int32_t>>{{1, 2, 1}, {1, 5}}));
  EXPECT_EQ(Sets("FT_SS"), (std::vector<std::vector<int32_t>>{{5, 6}}));
  int32_t after = 0;
  ASSERT_EQ(DN_PtNum2PtRec(1, &after), 0);
  EXPECT_EQ(after, record); // the start (and closing) point keeps its record
  double x, y, z;
  ASSERT_EQ(DN_GetPtXyz(6, &x, &y, &z), 0);
  EXPECT_NEAR(x, 50, 1e-9);
  EXPECT_NEAR(y, 10, 1e-9);

  // With an unknown start point, storing reports 7, whereas drawing in the same state returns 0
  // and draws nothing.
  State().startPoint = 99;
  EXPECT_EQ(DN_FieldTTraverseIn(0, 0), 7);
}

TEST_F(FieldT, AClosingPointInTheProjectKeepsItsRecord) {
  AddPoint(1, 0, 0, 0);
  // The legs reach y 200 and the project holds 200.1, a misclosure of 0.1. Point 2, halfway along,
  // takes half of it and ends at 100.05.
  AddPoint(3, 0, 200.1, 7);
  Append({TY(3), Leg(1, 0, 2, 0, 100), Leg(2, 1, 3, 0, 100)});
  CloseTraverse();
  double length, azimuth;
  int32_t done, occupied, backsight;
  ASSERT_EQ(
      DN_FieldTDataAdjustment(0, 0, 0, 0, 1, 2, &length, &azimuth, &done, &occupied, &backsight),
      0);
  int32_t before = 0, after = 0;
  ASSERT_EQ(DN_PtNum2PtRec(3, &before), 0);
  ASSERT_EQ(DN_FieldTTraverseIn(0, 0), 0);
  ASSERT_EQ(DN_PtNum2PtRec(3, &after), 0);
  EXPECT_EQ(after, before);
  double x, y, z;
  ASSERT_EQ(DN_GetPtXyz(3, &x, &y, &z), 0);
  // Exact comparison on purpose: the closing point must keep its stored y and its elevation 7, not
  // receive recomputed values.
  EXPECT_EQ(y, 200.1);
  EXPECT_EQ(z, 7);
  ASSERT_EQ(DN_GetPtXyz(2, &x, &y, &z), 0);
  EXPECT_NEAR(y, 100.05, 1e-9);
}

} // namespace
} // namespace ashgrove::testing
