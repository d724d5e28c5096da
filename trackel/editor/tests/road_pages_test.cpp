// The Main, Typical cross-section, Template placement and cross-slope pages.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "editor_fakes.h"
#include "pages.h"
#include "platform/messages.h"

namespace {

using namespace trackel3d;
using trackel3d::testing::FakeGrid;

// Shortens the tables below; it fills a numeric cell that holds no value.
constexpr double U = kUnset;

// One row of the Main page as the cases write it. A row with station U is a further layer of the
// entry above it and moves with that entry when stations are sorted.
struct Layer {
  double station;
  const char* pcode;
  const char* id;
  double thickness;
};
// One cross-section row. A row with a name opens a template, and the rows with an empty name after
// it are that template's points, so the order of rows carries meaning.
struct Point {
  const char* name;
  const char* pcode;
  double offset, height, slope, radius;
};
// One placement row; an end of U means that the row names no end station of its own.
struct Place {
  double start;
  const char* name;
  double end;
};

// Holds a complete editor state without a window: the page functions work on locals, draw into
// fake grids and report to a recording sink. Tests fill rows, call a page function, then read back
// rows, messages and undo records.
class RoadPagesTest : public ::testing::Test {
 protected:
  // The ports are handed over in view order, so grids[v] belongs to view v. The alignment runs
  // from 0 to 1000, and the cases with 1000.01, 1001 and 1200 count on that upper end.
  RoadPagesTest() {
    std::array<GridPort*, kViewCount> ports{};
    for (int i = 0; i < kViewCount; ++i) ports[i] = &grids[i];
    tk3d_FillDefaults(locals);
    tk3d_InitViews(locals, ports);
    locals.halLowStation = 0.0;
    locals.halHighStation = 1000.0;
  }
  Tk3dView& View(int v) { return locals.views[v]; }

  // Replaces a view's rows, then lets the page bring itself in line with them through Reset. The
  // tests count one row more than they fill in: five points give a Count() of 6.
  template <class R>
  void Fill(int v, const std::vector<R>& rows) {
    Tk3dView& view = View(v);
    view.rows.Clear();
    for (const R& row : rows) view.rows.Append(1, sizeof row, &row);
    view.page->Reset(view);
  }
  // Turns the short form into real rows. Pcode and id are copied with their terminator and must
  // fit the arrays of the row.
  void Layers(const std::vector<Layer>& layers) {
    std::vector<Tk3dLayerRow> rows;
    for (const Layer& l : layers) {
      Tk3dLayerRow row;
      row.station = l.station;
      std::strcpy(row.pcode, l.pcode);
      std::strcpy(row.layerId, l.id);
      row.thickness = l.thickness;
      rows.push_back(row);
    }
    Fill(kViewMain, rows);
  }
  void Points(const std::vector<Point>& points) {
    std::vector<Tk3dXsectRow> rows;
    for (const Point& p : points) {
      Tk3dXsectRow row;
      std::strcpy(row.name, p.name);
      std::strcpy(row.pcode, p.pcode);
      row.offset = p.offset;
      row.verticalOffset = p.height;
      row.slope = p.slope;
      row.radius = p.radius;
      // A name row opens only bit 0x20, a point row only the five bits below it. Together they
      // make 0x3f, the value at which all six cells are editable.
      row.flags = *p.name ? 0x20 : 0x1f;
      row.type = static_cast<int16_t>(*p.name ? 10 : 11);
      rows.push_back(row);
    }
    Fill(kViewXsect, rows);
  }
  void Places(int v, const std::vector<Place>& places) {
    std::vector<Tk3dPlaceRow> rows;
    for (const Place& p : places) {
      Tk3dPlaceRow row;
      row.startStation = p.start;
      std::strcpy(row.templateName, p.name);
      row.endStation = p.end;
      rows.push_back(row);
    }
    Fill(v, rows);
  }
  // Reads a copy of row i, so changing the result leaves the list alone. EXPECT_TRUE does not end
  // the test: after a failed read the caller goes on with the row as it was constructed.
  template <class R>
  R At(int v, int i) {
    R row;
    EXPECT_TRUE(ReadRecordAt(View(v).rows, i, row));
    return row;
  }
  // (view, severity, code, row index) of every message.
  std::vector<std::array<int, 4>> Messages() const {
    std::vector<std::array<int, 4>> out;
    for (const Tk3dMessage& m : locals.messages.items)
      out.push_back({m.kind, m.severity, m.code, static_cast<int>(m.rowWord & 0xffffff)});
    return out;
  }
  // A template T with the points CL and EP, placed from 0 on both sides.
  void OneTemplateEverywhere() {
    // The Pcode is in lower case here while the Main rows say "EP", so the tests that use this
    // also need the look-up to ignore case.
    Points({{"T", "", U, U, U, 0}, {"", "CL", 0, 0, U, 0}, {"", "ep", 3.5, -0.07, U, 0}});
    Places(kViewPlaceRight, {{0, "T", U}});
    Places(kViewPlaceLeft, {{0, "T", U}});
  }

  Tk3dLocals locals;
  std::array<FakeGrid, kViewCount> grids;
  platform::RecordingMessageSink sink;
  // Stays below sink: members are built in the order of declaration and destroyed in reverse, so
  // the recorder exists before it is installed and outlives the installation.
  platform::ScopedMessageSink installed{sink};
};

// The template and its placements come first, because each Pcode of two or more characters is
// looked up in them; without them the other cases would report a missing Pcode too.
TEST_F(RoadPagesTest, MainValidationErrorsOneEach) {
  OneTemplateEverywhere();
  struct Case {
    const char* what;
    std::vector<Layer> layers;
    std::vector<std::array<int, 4>> messages;
  };
  // The numbers sit close to the limits: a thickness of 0.00001 counts as none, and 1000.01 is
  // already off an alignment that ends at 1000. Row 1 of the thickness case has no station, yet is
  // checked as well.
  const Case cases[] = {
      {"a Pcode without station", {{0, "EP", "L1", 0.1}, {U, "CL", "L2", 0.2}}, {{0, 1, 104, 1}}},
      {"no Pcode at a station", {{0, "EP", "L1", 0.1}, {50, " ", "L1", 0.2}}, {{0, 1, 100, 1}}},
      {"no layer id", {{0, "EP", " ", 0.1}}, {{0, 1, 101, 0}}},
      {"no thickness", {{0, "EP", "L1", 0.00001}, {U, "", "L2", U}}, {{0, 1, 102, 0}, {0, 1, 102, 1}}},
      {"off the horizontal alignment", {{0, "EP", "L1", 0.1}, {1000.01, "EP", "L1", 0.1}}, {{0, 1, 103, 1}}},
      {"a Pcode in no template", {{0, "EP", "L1", 0.1}, {10, "XX", "L1", 0.1}}, {{0, 1, 105, 1}}},
      {"a one-character Pcode is not looked up", {{0, "X", "L1", 0.1}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tk3d_ClearMessages(locals.messages);
    Layers(c.layers);
    // Only the case that expects no message expects success; each of the others reports an error,
    // which fails the page even though warnings are allowed.
    EXPECT_EQ(tk3d_LayerValidate(locals, 1), c.messages.empty() ? 1 : 0);
    EXPECT_EQ(Messages(), c.messages);
  }
}

TEST_F(RoadPagesTest, MainReordersEntriesAndLayers) {
  OneTemplateEverywhere();
  // The entry at 200 owns layers A and B, the entry at 100 owns C and D. The first pass swaps the
  // two entries whole, giving C, D, A, B, and stops with warning 150 because warnings are not
  // allowed.
  Layers({{200, "EP", "A", 0.1}, {U, "", "B", 0.2}, {100, "CL", "C", 0.30}, {U, "", "D", 0.10}});
  EXPECT_EQ(tk3d_LayerValidate(locals, 0), 0);
  EXPECT_EQ(Messages(), (std::vector<std::array<int, 4>>{{0, 0, 150, 0}}));
  tk3d_ClearMessages(locals.messages);
  EXPECT_EQ(tk3d_LayerValidate(locals, 1), 1);  // now the thickness order, warnings allowed
  EXPECT_EQ(Messages(), (std::vector<std::array<int, 4>>{{0, 0, 151, 0}}));
  tk3d_ClearMessages(locals.messages);
  // Passes with warnings refused, since the two calls before have left nothing to reorder.
  EXPECT_EQ(tk3d_LayerValidate(locals, 0), 1);
  const char* ids[] = {"D", "C", "A", "B"};
  // D (0.10) now stands before C (0.30), but station 100 and "CL" stay on the first row of the
  // entry: they pass from C to D, and C becomes the row without a station.
  const double stations[] = {100, U, 200, U};
  const char* pcodes[] = {"CL", "", "EP", ""};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Tk3dLayerRow row = At<Tk3dLayerRow>(kViewMain, i);
    EXPECT_STREQ(row.layerId, ids[i]);
    EXPECT_EQ(row.station, stations[i]);
    EXPECT_STREQ(row.pcode, pcodes[i]);
  }
}

TEST_F(RoadPagesTest, APcodeMustBeInTheTemplatesOfBothSidesAtItsStation) {
  // Only template A holds the Pcode "ep"; B has just CL. The case in which B takes over at 50 can
  // therefore fail only through the choice of template.
  Points({{"A", "", U, U, U, 0}, {"", "ep", 3, 0, U, 0}, {"B", "", U, U, U, 0}, {"", "CL", 0, 0, U, 0}});
  Layers({{100, "EP", "L1", 0.1}});
  struct Case {
    const char* what;
    std::vector<Place> right, left;
    int result;
  };
  // The layer sits at station 100. A start at 100.0002 still covers it and 100.0003 does not;
  // names match without regard to case or surrounding blanks, so "a" and " A " both mean A.
  const Case cases[] = {
      {"both sides start within 0.0002", {{100.0002, "a", U}}, {{0, " A ", U}}, 1},
      {"the right side starts too late", {{100.0003, "A", U}}, {{0, "A", U}}, 0},
      {"the last start before the station wins", {{0, "A", U}, {50, "B", U}}, {{0, "A", U}}, 0},
      {"no placement on the left", {{0, "A", U}}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tk3d_ClearMessages(locals.messages);
    // Only the placements change from case to case; the layer and the templates stay as filled
    // above.
    Places(kViewPlaceRight, c.right);
    Places(kViewPlaceLeft, c.left);
    EXPECT_EQ(tk3d_LayerValidate(locals, 1), c.result);
  }
  // The scan of a template's points ends at a one-character Pcode.
  Points({{"A", "", U, U, U, 0}, {"", "X", 0, 0, U, 0}, {"", "EP", 3, 0, U, 0}});
  EXPECT_EQ(tk3d_TemplateHasPcode(locals, "a", "ep"), 0);
  // The Pcode that ends the scan is not matched itself either.
  EXPECT_EQ(tk3d_TemplateHasPcode(locals, "a", "x"), 0);
}

TEST_F(RoadPagesTest, CrossSectionCellsAndFlags) {
  Tk3dView& xs = View(kViewXsect);
  // Row 0 is there from the set-up alone and takes nothing but a template name at first.
  EXPECT_EQ(At<Tk3dXsectRow>(kViewXsect, 0).flags, 0x20);
  xs.page->Commit(xs, 0, 0, "T1");
  EXPECT_EQ(xs.page->DrawCell(xs, 0, 0).text, "              T1");
  EXPECT_EQ(xs.page->DrawCell(xs, 0, 1).text, "");  // a name row shows only its name
  xs.page->Commit(xs, 1, 1, "CL");
  EXPECT_EQ(At<Tk3dXsectRow>(kViewXsect, 1).flags, 0x1f);
  EXPECT_EQ(xs.page->DrawCell(xs, 1, 1).text, "              CL");
  // The percent sign is taken as a division by 100: the row keeps the fraction 0.02, the form that
  // validation multiplies by an offset.
  xs.page->Commit(xs, 1, 4, "2%");
  EXPECT_DOUBLE_EQ(At<Tk3dXsectRow>(kViewXsect, 1).slope, 0.02);
  // An emptied cell is drawn blank, not as a zero.
  xs.page->Commit(xs, 1, 5, "");
  EXPECT_EQ(xs.page->DrawCell(xs, 1, 5).text, "");
  // Emptying the name of a name row makes all six cells editable.
  xs.page->Commit(xs, 0, 0, "");
  EXPECT_EQ(At<Tk3dXsectRow>(kViewXsect, 0).flags, 0x3f);
}

TEST_F(RoadPagesTest, CrossSectionValidation) {
  // One name row and 13 points with offsets 0 to 12; the copy below adds a point at 13.
  std::vector<Point> thirteen = {{"T", "", U, U, U, 0}};
  for (int i = 0; i < 13; ++i) thirteen.push_back({"", "P", double(i), 0, U, 0});
  std::vector<Point> fourteen = thirteen;
  fourteen.push_back({"", "P", 13, 0, U, 0});
  struct Case {
    const char* what;
    std::vector<Point> points;
    std::vector<std::array<int, 4>> messages;
  };
  // The last number of a message is the row at fault: the second of two equal names ("t" equals
  // "T"), or the name row that no point follows. For too many points it is the name row, once for
  // 13 points and twice for 14. In the last case 2 x 0.02 gives 0.04, not the 0.1 entered.
  const Case cases[] = {
      {"one row", {{"T", "", U, U, U, 0}}, {{3, 1, 308, 0}}},
      {"a point first", {{"", "CL", 0, 0, U, 0}, {"T", "", U, U, U, 0}, {"", "CL", 0, 0, U, 0}}, {{3, 1, 300, 0}}},
      {"the last template without points", {{"T", "", U, U, U, 0}, {"", "CL", 0, 0, U, 0}, {"U", "", U, U, U, 0}},
       {{3, 1, 303, 2}}},
      {"13 points", thirteen, {{3, 1, 302, 0}}},
      {"14 points", fourteen, {{3, 1, 302, 0}, {3, 1, 302, 0}}},
      {"a duplicate name",
       {{"T", "", U, U, U, 0}, {"", "CL", 0, 0, U, 0}, {"t", "", U, U, U, 0}, {"", "CL", 0, 0, U, 0}},
       {{3, 1, 301, 2}}},
      {"no height nor slope", {{"T", "", U, U, U, 0}, {"", "CL", 0, U, U, 0}}, {{3, 1, 304, 1}}},
      {"a negative offset", {{"T", "", U, U, U, 0}, {"", "CL", -1, 0, U, 0}}, {{3, 1, 306, 1}}},
      {"a slope and a radius", {{"T", "", U, U, U, 0}, {"", "CL", 1, U, 0.02, 5}}, {{3, 1, 307, 1}}},
      {"a slope that does not match", {{"T", "", U, U, U, 0}, {"", "CL", 2, 0.1, 0.02, 0}}, {{3, 1, 305, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tk3d_ClearMessages(locals.messages);
    Points(c.points);
    EXPECT_EQ(tk3d_XsectValidate(locals), 0);
    EXPECT_EQ(Messages(), c.messages);
  }
  // A slope becomes the vertical offset: (5 - 2) x -0.02 + 0.1 = 0.04.
  tk3d_ClearMessages(locals.messages);
  // The point of template U has no point before it in its own template, so it counts from offset 0
  // and height 0: 2.0 x 0.05 = 0.1. Carried on from T's last point it would be (2 - 5) x 0.05 +
  // 0.04 = -0.11.
  Points({{"T", "", U, U, U, 0}, {"", "CL", 2.0, 0.1, U, 0}, {"", "EP", 5.0, U, -0.02, 0}, {"U", "", U, U, U, 0},
          {"", "CL", 2.0, U, 0.05, 0}});
  EXPECT_EQ(tk3d_XsectValidate(locals), 1);
  EXPECT_NEAR(At<Tk3dXsectRow>(kViewXsect, 2).verticalOffset, 0.04, 1e-12);
  EXPECT_NEAR(At<Tk3dXsectRow>(kViewXsect, 4).verticalOffset, 0.1, 1e-12);  // from the centre line
  // After a pass the shared name list holds the names in row order.
  EXPECT_EQ(locals.templateNames, (std::vector<std::string>{"T", "U"}));
}

TEST_F(RoadPagesTest, DeletingTemplates) {
  Points({{"T1", "", U, U, U, 0}, {"", "CL", 0, 0, U, 0}, {"", "EP", 3, 0, U, 0}, {"T2", "", U, U, U, 0},
          {"", "CL", 0, 0, U, 0}});
  // Places T2 under the name "t2", so the check for use has to ignore case. T1 is placed nowhere
  // and may go.
  Places(kViewPlaceLeft, {{0, "t2", U}});
  Tk3dView& xs = View(kViewXsect);
  xs.currentRow = 3;
  // One answer is enough for two messages: the question takes the Yes, the refusal that follows
  // only informs.
  sink.Script({platform::MessageResult::Yes});
  tk3d_XsectDeleteRows(locals);
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{
                              "The template name cannot be deleted without\ndeleting the entire typical "
                              "cross-section.\nIs that your intention?",
                              "Template T2 is used along the roadway and cannot be deleted."}));
  EXPECT_EQ(xs.rows.Count(), 6);
  // A refused delete leaves nothing to undo, and the loop below checks that no row keeps either of
  // the 0xc0 bits.
  EXPECT_EQ(xs.undo.Count(), 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(At<Tk3dXsectRow>(kViewXsect, i).flags & 0xc0, 0);

  sink.Clear();
  // Row 0 is the name row of T1, so the question comes again; No ends the matter without touching
  // a row.
  xs.currentRow = 0;
  sink.Script({platform::MessageResult::No});
  tk3d_XsectDeleteRows(locals);
  EXPECT_EQ(xs.rows.Count(), 6);

  sink.Script({platform::MessageResult::Yes});
  tk3d_XsectDeleteRows(locals);
  // T1 went with its two points: 6 - 3 = 3 rows, with one undo record for each row removed.
  ASSERT_EQ(xs.rows.Count(), 3);
  EXPECT_STREQ(At<Tk3dXsectRow>(kViewXsect, 0).name, "T2");
  EXPECT_EQ(xs.undo.Count(), 3);
  // One call brings back all three rows of the delete, unlike the copied placements further down,
  // which need a call for each row.
  EXPECT_EQ(tk3d_XsectUndo(xs), 1);
  ASSERT_EQ(xs.rows.Count(), 6);
  EXPECT_EQ(xs.undo.Count(), 0);
  const char* names[] = {"T1", "", "", "T2", ""};
  const char* pcodes[] = {"", "CL", "EP", "", "CL"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(At<Tk3dXsectRow>(kViewXsect, i).name, names[i]);
    EXPECT_STREQ(At<Tk3dXsectRow>(kViewXsect, i).pcode, pcodes[i]);
  }
}

TEST_F(RoadPagesTest, PlacementValidation) {
  struct Case {
    const char* what;
    std::vector<Place> right, left;
    int allowWarnings, result;
    std::vector<std::array<int, 4>> messages;
  };
  // A from 100 to 300 overlaps B from 250, and the warning names the later row, 1. The same rows
  // pass or fail by allowWarnings alone, while an end of 1200, beyond 1000, is an error and fails
  // with warnings allowed.
  const Case cases[] = {
      {"no name or no start: the left side's rows first", {{U, "T", U}}, {{0, "", U}}, 1, 0,
       {{5, 1, 400, 0}, {4, 1, 400, 0}}},
      {"stations 200 and 100 are reordered silently", {{200, "B", U}, {100, "A", U}}, {}, 0, 1, {}},
      {"an overlap on both sides: the right side first", {{100, "A", 300}, {250, "B", U}},
       {{100, "A", 300}, {250, "B", U}}, 1, 1, {{4, 0, 451, 1}, {5, 0, 451, 1}}},
      {"an overlap refused", {{100, "A", 300}, {250, "B", U}}, {}, 0, 0, {{4, 0, 451, 1}}},
      {"an end beyond the alignment", {}, {{100, "A", 1200}}, 1, 0, {{5, 1, 401, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tk3d_ClearMessages(locals.messages);
    Places(kViewPlaceRight, c.right);
    Places(kViewPlaceLeft, c.left);
    EXPECT_EQ(tk3d_PlaceValidate(locals, c.allowWarnings), c.result);
    EXPECT_EQ(Messages(), c.messages);
  }
  // Looks at the row of the last case: its end of 1200 has been unset although the validation
  // failed.
  EXPECT_EQ(At<Tk3dPlaceRow>(kViewPlaceLeft, 0).endStation, U);
  // Sorting has to come before the overlap check. As entered, A (100 to 300) is followed by C at
  // 250; once sorted its neighbour is B at 200, and the order becomes 100, 200, 250.
  Places(kViewPlaceRight, {{200, "B", U}, {100, "A", 300}, {250, "C", U}});
  EXPECT_EQ(tk3d_PlaceValidate(locals, 1), 1);
  EXPECT_EQ(At<Tk3dPlaceRow>(kViewPlaceRight, 0).startStation, 100);
  EXPECT_EQ(At<Tk3dPlaceRow>(kViewPlaceRight, 0).endStation, U);  // 200 overlaps it
  EXPECT_EQ(At<Tk3dPlaceRow>(kViewPlaceRight, 1).startStation, 200);
}

TEST_F(RoadPagesTest, CrossSlopeCellsAndValidation) {
  Tk3dView& right = View(kViewSlopeRight);
  // Mode 0 enters and shows percent, mode 1 the plain fraction. The row holds the fraction in
  // both, so the switch below changes the drawing from 2.0000000 to 0.0200000 and leaves the data
  // alone.
  locals.crossSlopeMode = 0;
  right.page->Commit(right, 0, 2, "2");
  EXPECT_DOUBLE_EQ(At<Tk3dSlopeRow>(kViewSlopeRight, 0).slope, 0.02);
  EXPECT_EQ(right.page->DrawCell(right, 0, 2).text, "2.0000000");
  EXPECT_EQ(right.page->TopHeading(right, 2, 0).text, "Cross-slope (%)");
  locals.crossSlopeMode = 1;
  EXPECT_EQ(right.page->DrawCell(right, 0, 2).text, "0.0200000");
  right.page->Commit(right, 0, 0, "10");
  right.page->Commit(right, 0, 2, "");
  // Row 0 has a station and an emptied slope. That is no error: after validation the slope is 0.
  EXPECT_EQ(tk3d_SlopeValidate(locals), 1);
  EXPECT_EQ(At<Tk3dSlopeRow>(kViewSlopeRight, 0).slope, 0.0);
  // One past the alignment's end at 1000, so row 1 fails while row 0 stays valid.
  right.page->Commit(right, 1, 0, "1001");
  right.page->Commit(right, 1, 2, "0.01");
  EXPECT_EQ(tk3d_SlopeValidate(locals), 0);
  EXPECT_EQ(Messages(), (std::vector<std::array<int, 4>>{{6, 1, 502, 1}}));
}

TEST_F(RoadPagesTest, CopyPutsRowsAtTheirStationsOnTheOtherSide) {
  // The copy goes from current to second, here from the left side to the right.
  locals.current = &View(kViewPlaceLeft);
  locals.second = &View(kViewPlaceRight);
  View(kViewPlaceLeft).activeSide = View(kViewPlaceRight).activeSide = 1;
  Places(kViewPlaceLeft, {{50, "A", U}, {150, "B", U}, {300, "C", U}});
  Places(kViewPlaceRight, {{100, "X", U}, {150, "Y", U}});
  // At gives a copy, so the flag counts only once the row is written back.
  Tk3dPlaceRow selected = At<Tk3dPlaceRow>(kViewPlaceLeft, 1);
  selected.flags |= kSelected;
  WriteRecord(View(kViewPlaceLeft).rows.NodeAt(1), selected);
  // Row 0 is current but not selected and is copied along with the selected row 1; C at 300 is
  // neither and stays behind.
  View(kViewPlaceLeft).currentRow = 0;
  tk3d_PlaceCopy(locals);
  // The rows land by station: A at 50 before X at 100. B and Y share 150, and the copied row goes
  // in front of the one already there.
  const char* names[] = {"A", "X", "B", "Y"};
  ASSERT_EQ(View(kViewPlaceRight).rows.Count(), 5);
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(At<Tk3dPlaceRow>(kViewPlaceRight, i).templateName, names[i]);
  EXPECT_EQ(At<Tk3dPlaceRow>(kViewPlaceRight, 2).flags & kSelected, kSelected);  // flags travel
  EXPECT_EQ(grids[kViewPlaceRight].rowCount, 5);
  EXPECT_EQ(View(kViewPlaceRight).undo.Count(), 2);
  EXPECT_EQ(View(kViewPlaceLeft).undo.Count(), 0);
  EXPECT_EQ(locals.modified, 1);
  // Each call takes back one copied row, so two calls lead from 5 rows to the 3 before the copy.
  EXPECT_EQ(View(kViewPlaceRight).page->Undo(View(kViewPlaceRight)), 1);
  EXPECT_EQ(View(kViewPlaceRight).page->Undo(View(kViewPlaceRight)), 1);
  EXPECT_EQ(View(kViewPlaceRight).rows.Count(), 3);
}

TEST_F(RoadPagesTest, RightViewsAreModelSideZero) {
  Places(kViewPlaceRight, {{0, "R", U}});
  Places(kViewPlaceLeft, {{0, "L", 50}});
  Fill<Tk3dSlopeRow>(kViewSlopeRight, {{10, 1, 0.02, 13, 7}});
  Fill<Tk3dSlopeRow>(kViewSlopeLeft, {{20, 2, 0.03, 13, 7}});
  TklModel* model = TklAlloc(0);
  // Ends the test here on failure, since the model is dereferenced below.
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(tk3d_PlaceToModel(&locals, model), kPageOk);
  EXPECT_EQ(tk3d_SlopeToModel(&locals, model), kPageOk);
  // Both arrays of the model hold the right side from index 0 and the left side from index 512.
  EXPECT_STREQ(model->placements[0].templateName, "R");
  EXPECT_STREQ(model->placements[512].templateName, "L");
  EXPECT_EQ(model->slopes[0].station, 10);
  EXPECT_EQ(model->slopes[512].station, 20);
  // Emptied so that the placements checked below can only come from the model.
  Places(kViewPlaceRight, {});
  Places(kViewPlaceLeft, {});
  EXPECT_EQ(tk3d_PlaceFromModel(&locals, model), kPageOk);
  EXPECT_EQ(tk3d_SlopeFromModel(&locals, model), kPageOk);
  // Freed before the checks: the views must hold their own copies of what they read.
  TklFree(model);
  EXPECT_STREQ(At<Tk3dPlaceRow>(kViewPlaceRight, 0).templateName, "R");
  EXPECT_EQ(At<Tk3dPlaceRow>(kViewPlaceRight, 0).endStation, U);
  EXPECT_STREQ(At<Tk3dPlaceRow>(kViewPlaceLeft, 0).templateName, "L");
  EXPECT_EQ(At<Tk3dPlaceRow>(kViewPlaceLeft, 0).endStation, 50);
  EXPECT_EQ(At<Tk3dSlopeRow>(kViewSlopeRight, 0).offset, 1);
  EXPECT_EQ(At<Tk3dSlopeRow>(kViewSlopeLeft, 0).slope, 0.03);
  EXPECT_EQ(View(kViewSlopeLeft).rows.Count(), 2);
}

TEST_F(RoadPagesTest, ValidateAllStopsAtTheFirstPageThatFails) {
  OneTemplateEverywhere();
  // A Pcode without a station is an error on the Main page. That a single message comes, from view
  // 1, shows that the alignment is checked first and that its failure ends the run.
  Layers({{U, "EP", "L1", 0.1}});  // the Main page would fail too
  EXPECT_EQ(tk3d_ValidateAll(locals, 1), 0);
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], (std::array<int, 4>{1, 1, 9, 0}));  // no horizontal alignment
}

}  // namespace
