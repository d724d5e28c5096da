/*
 * Exercises the editor's horizontal and vertical alignment pages, the error texts and the settings
 * dialogs with no real window behind them. Rows go straight into the views' row lists, then
 * validators, converters, undo commands and the model writers and readers run over them, and the
 * tests compare the changed rows and the message list. That state sits in one Tk3dLocals, so what
 * a call leaves there reaches the next call of the same test. Row types decide the order of calls:
 * validation derives them from the filled cells, while a test that skips validation writes them by
 * hand before it converts or saves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "alignment.h"
#include "dialogs.h"
#include "editor_fakes.h"
#include "error_texts.h"
#include "pages.h"
#include "suite_testing/temp_dir.h"

namespace {

using namespace trackel3d;
using trackel3d::testing::FakeGrid;
using trackel3d::testing::FakeUi;

// GoogleTest builds a new fixture object for each test, so rows, modes, undo records and messages
// start afresh there. Within one test they carry over, which is why the table-driven loops reload
// rows and clear messages for each case.
class PagesTest : public ::testing::Test {
 protected:
  PagesTest() {
    // The braces zero the array: the views without a fake grid get a null port instead of an
    // indeterminate pointer.
    std::array<GridPort*, kViewCount> ports{};
    ports[kViewHal] = &halGrid;
    ports[kViewVal] = &valGrid;
    tk3d_FillDefaults(locals);
    // From here on the vertical page already holds a row 0; TheVerticalFirstRowsFlags reads its
    // flags before loading rows of its own.
    tk3d_InitViews(locals, ports);
  }
  Tk3dView& Hal() { return locals.views[kViewHal]; }
  Tk3dView& Val() { return locals.views[kViewVal]; }

  // Horizontal rows (station, northing, easting, radius, A) and the trailing row.
  void HalRows(const std::vector<std::array<double, 5>>& rows) {
    // Clearing first makes each call replace the page's rows. Just five cells are filled from the
    // table; the type and the spiral length keep the defaults of Tk3dHalRow until validation or
    // the test itself sets them.
    Hal().rows.Clear();
    for (const auto& r : rows) {
      Tk3dHalRow row;
      row.station = r[0];
      row.northing = r[1];
      row.easting = r[2];
      row.radius = r[3];
      row.aParameter = r[4];
      // Tag 1 marks a data record. The trailing row carries tag 0, as the reader test checks on
      // its last node.
      Hal().rows.Append(1, sizeof row, &row);
    }
    tk3d_HalReset(Hal());
  }
  // Vertical rows (station, elevation, slope, parabola, arc radius) and the trailing row.
  void ValRows(const std::vector<std::array<double, 5>>& rows) {
    Val().rows.Clear();
    for (const auto& r : rows) {
      Tk3dValRow row;
      row.station = r[0];
      row.elevation = r[1];
      row.slope = r[2];
      row.parabola = r[3];
      row.arcRadius = r[4];
      Val().rows.Append(1, sizeof row, &row);
    }
    // The blank record with tag 0 is the trailing row, so the last index, Count() - 1, is the row
    // a user types into to append.
    const Tk3dValRow blank;
    Val().rows.Append(0, sizeof blank, &blank);
  }
  // Hands back a copy, so a test that changes it must store it again with WriteRecord. A bad index
  // is a non-fatal failure: the test goes on with a default row.
  Tk3dHalRow HalAt(int i) {
    Tk3dHalRow row;
    EXPECT_TRUE(ReadRecordAt(Hal().rows, i, row));
    return row;
  }
  Tk3dValRow ValAt(int i) {
    Tk3dValRow row;
    EXPECT_TRUE(ReadRecordAt(Val().rows, i, row));
    return row;
  }
  // (severity, code, row index) of every message.
  std::vector<std::array<int, 3>> Messages() const {
    std::vector<std::array<int, 3>> out;
    // The row word packs the page kind together with the row index; the mask keeps the low 24
    // bits, the index. The kind is therefore not compared here, but the order of the messages is.
    for (const Tk3dMessage& m : locals.messages.items)
      out.push_back({m.severity, m.code, static_cast<int>(m.rowWord & 0xffffff)});
    return out;
  }

  // The views are given the addresses of these grids in the constructor, so the grids have to be
  // members that live as long as the test body runs.
  Tk3dLocals locals;
  FakeGrid halGrid, valGrid;
};

// Marks an empty cell in the row tables. The tests compare against it with EXPECT_EQ, so it has to
// be a value equal to itself, which a NaN would not be.
constexpr double U = kUnset;

// A severity 1 message makes the validator return 0 whatever the flag says. A severity 0 message
// does so only with allowWarnings at 0, as the two cases without a first station show with the
// same rows.
TEST_F(PagesTest, HorizontalValidation) {
  struct Case {
    const char* what;
    std::vector<std::array<double, 5>> rows;
    int allowWarnings;
    int result;
    std::vector<std::array<int, 3>> messages;
  };
  // Worked numbers: from easting 100 to 250 is 150, so the station after 100 must be 250, and
  // 250.03 is reported on row 1, where the segment starts, not on row 2. The arc of radius 100
  // runs a quarter circle from (0, 100) to (-100, 200), about 157.08 long, so it ends near 257.08
  // and not at 300. Radii 200 and -300 differ in sign, hence opposite turns.
  const Case cases[] = {
      {"one data row", {{0, 0, 0, U, U}}, 1, 0, {{1, 9, 0}}},
      {"a missing easting", {{0, 0, 0, U, U}, {100, 0, U, U, U}}, 1, 0, {{1, 0, 1}}},
      {"no first station, warnings allowed", {{U, 0, 0, U, U}, {U, 0, 100, U, U}}, 1, 1, {{0, 0, 0}}},
      {"no first station, warnings refused", {{U, 0, 0, U, U}, {U, 0, 100, U, U}}, 0, 0, {{0, 0, 0}}},
      {"stations 0, 100 and 250 on a line", {{0, 0, 0, U, U}, {100, 0, 100, U, U}, {250, 0, 250, U, U}}, 0, 1, {}},
      {"the third station 0.03 off", {{0, 0, 0, U, U}, {100, 0, 100, U, U}, {250.03, 0, 250, U, U}}, 0, 0, {{1, 1, 1}}},
      {"an arc's end station off",
       {{0, 0, 0, U, U}, {100, 0, 100, 100, U}, {300, -100, 200, U, U}, {400, -200, 200, U, U}}, 0, 0,
       {{1, 2, 1}}},
      {"a spiral between two lines",
       {{0, 0, 0, U, U}, {U, 0, 100, U, 50}, {U, 0, 200, U, U}, {U, 0, 300, U, U}}, 1, 0, {{1, 7, 1}}},
      {"a spiral between arcs of opposite turns",
       {{0, 0, 0, U, U}, {U, 0, 100, 200, U}, {U, 20, 150, U, -50}, {U, 40, 200, -300, U}, {U, 60, 250, U, U},
        {U, 80, 300, U, U}},
       1, 0, {{1, 4, 2}}},
      {"a spiral between arcs of the same radius: no length, no station after it",
       {{0, 0, 0, U, U}, {U, 0, 100, 200, U}, {U, 20, 150, U, 50}, {U, 40, 200, 200, U}, {U, 60, 250, U, U},
        {U, 80, 300, U, U}},
       1, 0, {{1, 3, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The message list is shared by the cases; without this the messages of the earlier cases
    // would still be in the list and the comparison below would fail.
    tk3d_ClearMessages(locals.messages);
    HalRows(c.rows);
    // Validation also writes into the rows, filling in stations and types, so the rows have to be
    // loaded anew before each case.
    EXPECT_EQ(tk3d_HalValidate(locals, c.allowWarnings), c.result);
    EXPECT_EQ(Messages(), c.messages);
  }
}

// Stations add up from the distances between points: 0, then 0 + 100, then 100 + 150 = 250. The
// missing first station counts as 0 with a warning, so the call must allow warnings. The low and
// high stations found here are the limits that vertical validation checks against.
TEST_F(PagesTest, HorizontalStationsAndLimitsFromTheRows) {
  HalRows({{U, 0, 0, U, U}, {U, 0, 100, U, U}, {U, 0, 250, U, U}});
  EXPECT_EQ(tk3d_HalValidate(locals, 1), 1);
  EXPECT_EQ(HalAt(0).station, 0.0);
  EXPECT_EQ(HalAt(1).station, 100.0);
  EXPECT_EQ(HalAt(2).station, 250.0);
  EXPECT_EQ(locals.halLowStation, 0.0);
  EXPECT_EQ(locals.halHighStation, 250.0);
}

// The new line row lies at northing 9.999, 0.001 away from the spiral's start at 10, and pushes
// the spiral down to index 1. In these rows type 0 is a line, 1 an arc, 2 a spiral and 3 a spiral
// with a radius.
TEST_F(PagesTest, AFirstSpiralGetsALineBeforeIt) {
  HalRows({{0, 10, 0, U, 50}, {U, 10, 10, 250, U}, {U, -240, 260, U, U}, {U, -490, 260, U, U}});
  EXPECT_EQ(tk3d_HalValidate(locals, 1), 1);
  const Tk3dHalRow line = HalAt(0);
  EXPECT_EQ(line.type, 0);
  EXPECT_NEAR(line.northing, 9.999, 1e-12) << "toward zero";
  EXPECT_EQ(line.easting, 0.0);
  EXPECT_EQ(line.station, 0.001);
  EXPECT_EQ(HalAt(1).type, 2);
  // Fatal on purpose: the next line reads the first message, which must exist.
  ASSERT_FALSE(locals.messages.items.empty());
  EXPECT_EQ(Messages()[0], (std::array<int, 3>{0, 6, 0}));
  EXPECT_EQ(locals.modified, 1);
  // The insertion made by the validator is in the page's undo buffer like a user's own. Undoing it
  // brings the spiral with A 50 back to index 0.
  EXPECT_EQ(tk3d_HalUndo(Hal()), 1) << "the inserted line is undone";
  EXPECT_EQ(HalAt(0).aParameter, 50.0);
}

// The last argument picks the direction: 1 gives A from the length, 0 the length from A. Next to a
// line, A² = L·R, so 50 and 200 give sqrt(10000) = 100, and back 100² / 200 = 50.
TEST_F(PagesTest, SpiralParametersAndLengths) {
  Tk3dHalRow line, spiral, arc;
  spiral.type = 2;
  spiral.spiralLength = 50;
  arc.type = 1;
  arc.radius = 200;
  EXPECT_DOUBLE_EQ(tk3d_SpiralParameter(line, spiral, arc, 1), 100.0);
  spiral.aParameter = 100;
  EXPECT_DOUBLE_EQ(tk3d_SpiralParameter(line, spiral, arc, 0), 50.0);
  Tk3dHalRow before = arc;
  // With equal radii the difference R2 − R1 in the formula below is zero, so there is no result
  // and the unset value comes back.
  EXPECT_EQ(tk3d_SpiralParameter(before, spiral, arc, 1), kUnset) << "the same radius on both sides";
  before.radius = 100;  // between circles of 100 and 200: A² = L·R1·R2 / (R2 − R1)
  EXPECT_DOUBLE_EQ(tk3d_SpiralParameter(before, spiral, arc, 1), std::sqrt(50.0 / 100 * 100 * 200));
  spiral.spiralLength = -50;
  // The sign of the length passes to A: the size is still sqrt(50 · 200) = 100, and the minus is
  // put back afterwards.
  EXPECT_DOUBLE_EQ(tk3d_SpiralParameter(line, spiral, arc, 1), -100.0);

  // The Spiral definition dialog converts the rows.
  locals.spiralMode = 0;
  HalRows({{0, 0, 0, U, U}, {100, 0, 100, U, U}, {150, 0, 150, 200, U}, {200, 0, 200, U, U}});
  Tk3dHalRow row = HalAt(1);
  row.type = 2;
  row.spiralLength = 50;
  // No validation runs here, so the spiral and the arc after it get their types by hand. The
  // conversion looks at the rows on both sides of the spiral, so row 2 must become an arc of
  // radius 200 before the call.
  WriteRecord(Hal().rows.NodeAt(1), row);
  row = HalAt(2);
  row.type = 1;
  WriteRecord(Hal().rows.NodeAt(2), row);
  tk3d_HalConvertSpirals(locals, 1);
  EXPECT_DOUBLE_EQ(HalAt(1).aParameter, 100.0);
  locals.spiralMode = 1;
  // Column 4 follows the mode: with spiralMode 1 it shows the A-parameter, here with four
  // decimals.
  EXPECT_EQ(GridEvents(&Hal()).DrawCell(1, 4).text, "100.0000");
  // A value the conversion cannot give keeps the one stored.
  row = HalAt(2);
  row.type = 0;
  WriteRecord(Hal().rows.NodeAt(2), row);
  tk3d_HalConvertSpirals(locals, 0);
  EXPECT_DOUBLE_EQ(HalAt(1).spiralLength, 50.0);
  tk3d_HalConvertSpirals(locals, 1);
  EXPECT_DOUBLE_EQ(HalAt(1).aParameter, 100.0);
}

// Rows and model number the segment types differently: the model has 1 for a line, 2 for an arc
// and 3 for a spiral. Three rows become four points because the row of type 3 is split in two.
TEST_F(PagesTest, TheHorizontalWriterAndReader) {
  // A spiral with a radius: the spiral row, then the arc 0.001 on; later stations grow by 0.001.
  HalRows({{0, 0, 0, U, U}, {100, 0, 100, 250, 50}, {200, -20, 190, U, U}});
  for (int i = 0; i < 3; ++i) {
    Tk3dHalRow row = HalAt(i);
    row.type = static_cast<int16_t>(i == 1 ? 3 : 0);
    WriteRecord(Hal().rows.NodeAt(i), row);
  }
  TklModel* model = TklAlloc(0);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(tk3d_HalToModel(&locals, model), 0);
  ASSERT_EQ(model->horzCount, 4);
  const int types[] = {1, 3, 2, 1};
  const double stations[] = {0, 100, 100.001, 200.001};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(model->horz[i].type, types[i]);
    EXPECT_NEAR(model->horz[i].station, stations[i], 1e-9);
  }
  // A point has one value field whose meaning depends on its type: A for the spiral, the radius
  // for the arc. This is why a spiral with a radius needs two points.
  EXPECT_EQ(model->horz[1].value, 50.0);
  EXPECT_EQ(model->horz[2].value, 250.0);
  // The split arc starts 0.001 away from the spiral's point at easting 100, northing 0, in
  // whatever direction the spiral leaves it.
  EXPECT_NEAR(std::hypot(model->horz[2].easting - 100, model->horz[2].northing), 0.001, 1e-6);

  // Read back: the arc row follows the spiral row.
  EXPECT_EQ(tk3d_HalFromModel(&locals, model), 0);
  // Four points and the trailing row make five. The reader does not join spiral and arc into one
  // row of type 3 again, so a round trip changes the row count.
  ASSERT_EQ(Hal().rows.Count(), 5);
  EXPECT_EQ(HalAt(1).type, 2);
  EXPECT_EQ(HalAt(1).aParameter, 50.0);
  EXPECT_EQ(HalAt(2).type, 1);
  EXPECT_EQ(HalAt(2).radius, 250.0);
  EXPECT_EQ(Hal().rows.NodeAt(4)->tag, 0);
  EXPECT_EQ(halGrid.rowCount, 5);

  // A first-row spiral (no validation): a line point 0.001 before it.
  TklFree(model);
  // The second half starts from a new model, so nothing of the first write can be mistaken for its
  // output.
  model = TklAlloc(0);
  HalRows({{0, 0, 0, U, 50}, {10, 0, 10, 250, U}, {20, -1, 20, U, U}});
  Tk3dHalRow first = HalAt(0);
  // Types are set by hand because validation would itself insert a line before the spiral, and the
  // writer's own handling would not be reached.
  first.type = 2;
  WriteRecord(Hal().rows.NodeAt(0), first);
  Tk3dHalRow second = HalAt(1);
  second.type = 1;
  WriteRecord(Hal().rows.NodeAt(1), second);
  EXPECT_EQ(tk3d_HalToModel(&locals, model), 0);
  ASSERT_GE(model->horzCount, 2);
  EXPECT_EQ(model->horz[0].type, 1);
  EXPECT_EQ(model->horz[0].station, 0.0);
  EXPECT_NEAR(std::hypot(model->horz[0].easting, model->horz[0].northing), 0.001, 1e-6);
  EXPECT_EQ(model->horz[1].type, 3);
  TklFree(model);

  // Null arguments give the error code 4 rather than a crash, from the writer and the reader
  // alike.
  EXPECT_EQ(tk3d_HalToModel(&locals, nullptr), 4);
  EXPECT_EQ(tk3d_HalFromModel(nullptr, nullptr), 4);
}

// The parabola conversion is 1 / (2c) and is its own inverse: 0.0025 gives 200, and 400 gives
// 0.00125. A coefficient as small as 0.000005 gives 0 instead of a huge number, and an unset value
// stays unset.
TEST_F(PagesTest, VerticalCellsAndModes) {
  EXPECT_EQ(tk3d_ParabolaConvert(0.000005), 0.0);
  EXPECT_DOUBLE_EQ(tk3d_ParabolaConvert(0.0025), 200.0);
  EXPECT_EQ(tk3d_ParabolaConvert(kUnset), kUnset);

  ValRows({{0, 10, U, 0.0025, U}, {100, 12, U, U, U}});
  Tk3dValRow row = ValAt(0);
  // Bit 0x01 switches the arc radius cell on and bit 0x02 the parabola cell; 0x1e is 0x1f without
  // the first, so End stops at column 3.
  row.flags = 0x1e;  // a parabola row: the arc radius cell is off
  WriteRecord(Val().rows.NodeAt(0), row);
  GridEvents events(&Val());
  events.Key(0, 1, -kKeyEnd);
  EXPECT_EQ(valGrid.column, 3) << "End on a parabola row: the parabola cell";

  EXPECT_EQ(events.DrawCell(0, 3).text, "0.002500000000");
  locals.verticalCurveMode = 0;
  // Mode 0 changes only what is shown and typed. The row keeps the coefficient, so an entry of 400
  // is stored as 0.5 / 400 = 0.00125.
  EXPECT_EQ(events.DrawCell(0, 3).text, "200.0000");
  events.Commit(0, 3, "400");
  EXPECT_DOUBLE_EQ(ValAt(0).parabola, 0.00125) << "the coefficient stays stored";
  // A cell that is switched off is told apart by its background colour.
  EXPECT_EQ(events.DrawCell(0, 4).colours.background, SysColour::ScrollBar);

  // An arc radius turns the parabola cell off; emptying it turns it on again.
  events.Commit(1, 4, "500");
  EXPECT_EQ(ValAt(1).flags & 0x02, 0);
  events.Commit(1, 4, "0.01");
  EXPECT_EQ(ValAt(1).arcRadius, kUnset) << "too small: none, and the flags stay";
  EXPECT_EQ(ValAt(1).flags & 0x02, 0);
  events.Commit(1, 4, "");
  EXPECT_EQ(ValAt(1).flags & 0x03, 0x03);
  // A slope may be typed as a ratio: 1:50 is 1 / 50 = 0.02, drawn as 2 percent.
  events.Commit(1, 2, "1:50");
  EXPECT_DOUBLE_EQ(ValAt(1).slope, 0.02);
  EXPECT_EQ(events.DrawCell(1, 2).text, "2.0000000%");
}

// Row 0 normally has 0x1c, which is 0x1f without the two curve bits. Whenever another row becomes
// row 0, or row 0 moves down, the flags must follow the position, and undo must do the same in
// reverse.
TEST_F(PagesTest, TheVerticalFirstRowsFlags) {
  EXPECT_EQ(ValAt(0).flags, 0x1c) << "after reset";
  ValRows({{0, 10, U, U, U}, {100, 12, U, U, U}, {200, 14, U, U, U}});
  // Delete, Insert and Clear get only the locals and take their row from currentRow, so it is set
  // again before each of them.
  Val().currentRow = 0;
  tk3d_ValDeleteRows(locals);
  EXPECT_EQ(ValAt(0).flags, 0x1c) << "after Delete";
  EXPECT_EQ(tk3d_ValUndo(Val()), 1);
  EXPECT_EQ(ValAt(1).flags, 0x1f) << "the row pushed down";

  // Undoing an insert at row 0.
  Val().currentRow = 0;
  tk3d_ValInsertRow(locals);
  EXPECT_EQ(tk3d_ValUndo(Val()), 1);
  EXPECT_EQ(ValAt(0).flags, 0x1c) << "after Undo";

  Val().currentRow = 0;
  tk3d_ValClearRows(locals);
  EXPECT_EQ(ValAt(0).flags, 0x5c) << "after Clear";

  // Inserting before row 0 takes the curve from the row moved down.
  ValRows({{0, 10, 0.01, 0.001, U}, {100, 12, U, U, U}});
  Val().currentRow = 0;
  tk3d_ValInsertRow(locals);
  EXPECT_EQ(ValAt(1).flags, 0x1f);
  EXPECT_EQ(ValAt(1).parabola, kUnset);

  // 1151 on the trailing row appends and records it on this page.
  const int undo = Val().undo.Count();
  GridEvents(&Val()).EditRequest(Val().rows.Count() - 1, 0, false);
  EXPECT_EQ(Val().undo.Count(), undo + 1);
}

TEST_F(PagesTest, VerticalValidation) {
  // The horizontal page is not validated here; its limits are set directly so that the profile is
  // checked against stations 0 to 300.
  locals.halLowStation = 0;
  locals.halHighStation = 300;
  struct Case {
    const char* what;
    std::vector<std::array<double, 5>> rows;
    int allow;
    int result;
    std::vector<std::array<int, 3>> messages;
  };
  // The slope case fails because (16 − 10) / 300 = 0.02 and not 0.05. In the limits case -10 lies
  // below 0, which gives two warnings on row 0, and the end at 250 falls short of 300, which gives
  // a third on row 1.
  const Case cases[] = {
      {"one row", {{0, 10, U, U, U}}, 1, 0, {{1, 206, 0}}},
      {"a straight profile", {{0, 10, U, U, U}, {300, 16, U, U, U}}, 0, 1, {}},
      {"no station, no elevation", {{0, 10, U, U, U}, {U, 12, U, U, U}, {300, U, U, U, U}}, 1, 0,
       {{1, 200, 1}, {1, 201, 2}}},
      {"a station before the previous one", {{0, 10, U, U, U}, {200, 12, U, U, U}, {150, 13, U, U, U}, {300, 14, U, U, U}},
       1, 0, {{1, 202, 2}}},
      {"a slope that does not match", {{0, 10, 0.05, U, U}, {300, 16, U, U, U}}, 1, 0, {{1, 205, 0}}},
      {"a curve first without slope", {{0, 10, U, 0.001, U}, {300, 16, U, U, U}}, 1, 0, {{1, 204, 0}}},
      {"beyond, after and before the alignment", {{-10, 10, U, U, U}, {250, 12, U, U, U}}, 1, 1,
       {{0, 250, 0}, {0, 251, 0}, {0, 252, 1}}},
      {"a last row with a curve", {{0, 10, U, U, U}, {300, 16, U, U, 500}}, 0, 0, {{0, 253, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tk3d_ClearMessages(locals.messages);
    ValRows(c.rows);
    EXPECT_EQ(tk3d_ValValidate(locals, c.allow), c.result);
    EXPECT_EQ(Messages(), c.messages);
  }
  // The last row loses its curve; a curve after a line takes the line's slope.
  EXPECT_EQ(ValAt(1).arcRadius, kUnset);
  EXPECT_EQ(ValAt(1).type, 7);
  ValRows({{0, 10, U, U, U}, {100, 12, U, U, 1000}, {300, 20, U, U, U}});
  tk3d_ClearMessages(locals.messages);
  EXPECT_EQ(tk3d_ValValidate(locals, 1), 1);
  // The slope comes from the line before the curve: (12 − 10) / 100 = 0.02. Row type 7 is a line,
  // 8 an arc and 9 a parabola; 0x1d leaves the radius cell on and the parabola cell off.
  EXPECT_DOUBLE_EQ(ValAt(1).slope, 0.02);
  EXPECT_EQ(ValAt(1).type, 8);
  EXPECT_EQ(ValAt(1).flags, 0x1d);
  EXPECT_EQ(ValAt(0).flags, 0x1c);
}

TEST_F(PagesTest, TheVerticalWriterAndReader) {
  ValRows({{0, 10, U, U, U}, {100, 12, 0.02, U, 1000}, {200, 13, 0.01, 0.0001, U}, {300, 14, U, U, U}});
  // Validation has to run first, since it sets the row types that tell the writer which kind of
  // point to store.
  ASSERT_EQ(tk3d_ValValidate(locals, 1), 1);
  TklModel* model = TklAlloc(0);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(tk3d_ValToModel(&locals, model), 0);
  ASSERT_EQ(model->vertCount, 4);
  // Model type 5 carries the arc radius and type 6 the parabola coefficient, both in the value
  // field.
  EXPECT_EQ(model->vert[1].type, 5);
  EXPECT_EQ(model->vert[1].value, 1000.0);
  EXPECT_EQ(model->vert[2].type, 6);
  EXPECT_EQ(model->vert[2].value, 0.0001);
  EXPECT_EQ(tk3d_ValFromModel(&locals, model), 0);
  EXPECT_EQ(ValAt(0).flags, 0x1c);
  EXPECT_EQ(ValAt(2).type, 9);
  EXPECT_EQ(ValAt(2).parabola, 0.0001);

  // The next-point call works from the list's current row, so it is placed on the parabola first.
  // Its length is the station difference 300 − 200 = 100.
  Val().rows.GoTo(2);
  int done = 0;
  double station = 0, elevation = 0, slope = 0, radius = 0, length = 0;
  tk3d_ValNextPoint(Val().rows, &done, &station, &elevation, &slope, &radius, &length);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(length, 100.0) << "a parabola reaches the next row's station";
  TklFree(model);
}

// Row indexes count from 0 and the texts from 1, so index 4 reads as row 5. Code 6 has two texts,
// chosen by whether the row is 0, and the codes 999 and 77 show the fallback for an unknown code.
TEST(ErrorTexts, EveryCodeWithItsKindAndRows) {
  struct Case {
    int kind, row, severity, code;
    const char* text;
  };
  const Case cases[] = {
      {1, 4, 1, 0, "Error 1: Coordinates not defined in row 5."},
      {1, 4, 1, 1, "Error 1: The computed end station of row 5 does not match the next station."},
      {1, 4, 1, 2, "Error 1: The computed end station of row 5 does not match the next station."},
      {1, 4, 1, 3, "Error 1: The computed end station of row 5 does not match the next station."},
      {1, 4, 1, 4, "Error 1: Spiral at row 5 is between arcs of opposite directions. This is not allowed."},
      {1, 4, 1, 5, "Error 1: Spiral at row 5 can not be between two lines."},
      {1, 0, 1, 6, "Error 1: The first segment must be a line. A line segment has been added."},
      {1, 4, 1, 6, "Error 1: The last segment must be a line. A line segment has been added."},
      {1, 4, 1, 7, "Error 1: Coincidental spirals must have a radius. Rows 5 and 6."},
      {1, 3, 1, 8, "Error 1: Coincidental spirals must have the same radius. Rows 4 and 5."},
      {1, 0, 1, 9, "Error 1: No horizontal alignment found. "},
      {0, 4, 1, 100, "Error 0: At the starting station defined in row 5, a Pcode must be defined."},
      {0, 4, 1, 101, "Error 0: Row 5 must contain a layer identification."},
      {0, 4, 1, 102, "Error 0: Row 5 must contain a thickness designation."},
      {0, 4, 1, 103, "Error 0: Station defined on row 5 is not on the horizontal alignment."},
      {0, 4, 1, 104, "Error 0: Station must be defined on row 5."},
      {0, 4, 1, 105, "Error 0: The Pcode defined in row 5 is not found in any typical cross-sections."},
      {2, 4, 1, 200, "Error 2: A station value is missing in row 5."},
      {2, 4, 1, 201, "Error 2: An elevation value is missing in row 5."},
      {2, 4, 1, 202, "Error 2: Station on row 5 precedes station at row 4."},
      {2, 4, 1, 203, "Error 2: Row 5. No segment can contain both parabolic and circular data."},
      {2, 4, 1, 204, "Error 2: Vertical curve definition on row 5 must contain a slope value."},
      {2, 4, 1, 205, "Error 2: Slope of row 5 differs from that computed to the next segment."},
      {2, 0, 1, 206, "Error 2: No vertical alignment found. "},
      {3, 0, 1, 300, "Error 3: First row must contain only a typical cross-section name."},
      {3, 4, 1, 301, "Error 3: A duplicate cross-section name has been entered in row 5."},
      {3, 4, 1, 302, "Error 3: The cross-section in row 5 is followed by more than the maximum of 12 points."},
      {3, 4, 1, 303, "Error 3: The cross-section in row 5 is not followed by the definition of template points."},
      {3, 4, 1, 304, "Error 3: The point in row 5 must have an offset/offset or offset/slope pair."},
      {3, 4, 1, 305, "Error 3: The specified slope in row 5 does not match the computed slope."},
      {3, 4, 1, 306, "Error 3: The template point in row 5 must have a positive horizontal offset."},
      {3, 4, 1, 307, "Error 3: Template point in row 5 can not contain both a slope and a radius."},
      {3, 0, 1, 308, "Error 3: No typical sections found. "},
      {5, 4, 1, 400, "Error 5: Row 5 does not contain a starting station and a template name"},
      {4, 4, 1, 401, "Error 4: The station limits of row 5 exceed the limits of the horizontal alignment."},
      {6, 4, 1, 500, "Error 6: Row 5 does not contain a valid station/cross-slope pair"},
      {7, 5, 1, 501, "Error 7: Rows 5 and 6 contain the same station value."},
      {6, 4, 1, 502, "Error 6: The station of row 5 exceeds the limits of the horizontal alignment."},
      {2, 4, 1, 999, "Error 2: Undefined error at row 5."},
      {1, 0, 0, 0, "Warning 1: Default beginning station used (0.00)."},
      {1, 4, 0, 1, "Warning 1: Segment in row 5 not tangent to next segment."},
      {1, 0, 0, 6, "Warn 1: The first segment cannot be a spiral.  A line segment will be added."},
      {1, 4, 0, 6, "Warn 1: The last segment must be a line. A line segment will be added."},
      {0, 0, 0, 150, "Warning 0: Layers have been reordered to have ascending stations."},
      {0, 0, 0, 151, "Warning 0: Layers have been reordered to have ascending thickness."},
      {0, 4, 0, 152, "Warning 0: Layer ID in row 5 has been truncated to 16 characters."},
      {0, 4, 0, 153, "Warning 0: Layer information in row 5 has been truncated to 16 characters."},
      {2, 4, 0, 250, "Warning 2: The station on row 5 is beyond the limits of the horizontal alignment."},
      {2, 4, 0, 251, "Warning 2: The vertical alignment station in row 5 starts after the horizontal alignment."},
      {2, 4, 0, 252, "Warning 2: Vertical alignment station in row 5 ends before the horizontal alignment."},
      {2, 4, 0, 253, "Warning 2: The last segment of the vertical alignment must be a straight line segment."},
      {2, 4, 0, 254, "Warning 2: The vertical curve designated in row 5 is not tangent to the previous segment."},
      {4, 4, 0, 450, "Warning 4: The stations on row 5 are outside the horizontal alignment limits."},
      {5, 4, 0, 451, "Warning 5: The stations on row 5 overlap the stations of row 4. End station removed."},
      {6, 4, 0, 77, "Warning 6: Unknown warning on row 5."},
  };
  MessageList list;
  for (const Case& c : cases) ASSERT_TRUE(tk3d_AddMessage(list, c.kind, c.row, c.severity, c.code));
  ASSERT_TRUE(tk3d_AddMessage(list, 1, 2, 2, 0));  // severity 2: no line
  const std::vector<ErrorLine> lines = tk3d_ShowErrors(list);
  // Stops the test if the counts differ, because the loop below uses one index for both lists.
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(cases[i].code);
    EXPECT_EQ(lines[i].text, cases[i].text);
    EXPECT_EQ(lines[i].rowWord, tk3d_RowWord(cases[i].kind, cases[i].row));
  }
}

TEST(ErrorTexts, TheKindComesFromTheRowWord) {
  Tk3dMessage message{5, 3, 1, 0};  // the kind field says 5, the row word names no kind
  EXPECT_EQ(tk3d_KindOfRowWord(message.rowWord), -1);
  EXPECT_EQ(tk3d_MessageText(message), "Error -1: Coordinates not defined in row 4.");
  // Only the row word changes; the kind field still says 5, yet the text now names kind 2.
  message.rowWord = tk3d_RowWord(2, 3);
  EXPECT_EQ(tk3d_MessageText(message), "Error 2: Coordinates not defined in row 4.");
}

// Each dialog copies its values from the locals when built and writes them back on OK. A new
// dialog object is therefore needed to see what the previous one stored.
TEST_F(PagesTest, PropertiesAndModeDialogs) {
  locals.stationInterval = 20.0;
  {
    PropertiesDialog dialog(locals);
    EXPECT_EQ(dialog.Interval(), "20.000");
    EXPECT_FALSE(dialog.IntervalEnabled());
    dialog.SetUseInterval(true);
    EXPECT_TRUE(dialog.IntervalEnabled()) << "the interval edit follows its box";
    dialog.SetName("ABCDEFGHIJKLMNOPQRST");
    dialog.SetInterval("50");
    EXPECT_EQ(dialog.Ok(), 1);
  }
  EXPECT_EQ(locals.trackelName, "ABCDEFGHIJKL");
  EXPECT_EQ(locals.stationInterval, 50.0);
  EXPECT_EQ(locals.useStationInterval, 1);
  EXPECT_EQ(locals.modified, 1);
  {
    PropertiesDialog dialog(locals);
    EXPECT_TRUE(dialog.UseInterval());
    dialog.SetUseInterval(false);
    dialog.SetInterval("75");
    EXPECT_EQ(dialog.Ok(), 1);
  }
  EXPECT_EQ(locals.stationInterval, 50.0) << "unchecked: the old interval kept";
  EXPECT_EQ(locals.useStationInterval, 0);

  struct Case {
    DialogKind kind;
    // A pointer to member lets one loop check three dialogs, each against its own mode field.
    int Tk3dLocals::*mode;
    const char* caption;
  };
  const Case cases[] = {
      {DialogKind::SpiralMode, &Tk3dLocals::spiralMode, "Trackel Spiral Definition Mode"},
      {DialogKind::VerticalCurveMode, &Tk3dLocals::verticalCurveMode, "Trackel 3D Vertical Curve Definition Mode"},
      {DialogKind::CrossSlopeMode, &Tk3dLocals::crossSlopeMode, "Cross-slope Definition Mode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // Properties has already set the flag, so it is cleared to show that OK on this dialog sets
    // it.
    locals.modified = 0;
    ModeDialog dialog(locals, c.kind);
    EXPECT_STREQ(dialog.Caption(), c.caption);
    EXPECT_TRUE(dialog.FirstSelected());
    dialog.SelectFirst(false);
    EXPECT_EQ(dialog.Cancel(), 0);
    EXPECT_EQ(locals.*c.mode, 1) << "Cancel changes nothing";
    EXPECT_EQ(dialog.Ok(), 1);
    EXPECT_EQ(locals.*c.mode, 0);
    EXPECT_EQ(locals.modified, 1);
    ModeDialog again(locals, c.kind);
    EXPECT_FALSE(again.FirstSelected());
  }
}

TEST(EditorDispatch, SettingsCommandsRunTheirDialogs) {
  suite_testing::TempDir dir;
  trackel3d::testing::ScopedRegistryFile registry(dir.File("registry"));
  FakeUi ui;
  Tk3dEditor editor(ui, dir.File("OV Fenwray.ini"));
  editor.Start();
  Tk3dLocals& s = editor.Locals();
  // Plays the user: each dialog is confirmed with OK, and a mode dialog first has its second
  // button chosen, which stands for mode 0.
  ui.answer = [](Tk3dDialog& dialog) {
    if (auto* mode = dynamic_cast<ModeDialog*>(&dialog)) mode->SelectFirst(false);
    return *dialog.Ok();
  };
  // A spiral of length 50 between a line and an arc of 200, typed in spiral length mode.
  s.spiralMode = 1;
  RowList& rows = s.views[kViewHal].rows;
  rows.Clear();
  Tk3dHalRow line, spiral, arc, end;
  spiral.type = 2;
  spiral.spiralLength = 50;
  arc.type = 1;
  arc.radius = 200;
  for (const Tk3dHalRow& row : {line, spiral, arc, end}) rows.Append(1, sizeof row, &row);
  for (int command : {kCmdProperties, kCmdSpiralMode, kCmdVerticalCurveMode, kCmdCrossSlopeMode}) editor.OnCommand(command);
  Tk3dHalRow converted;
  ASSERT_TRUE(ReadRecordAt(rows, 1, converted));
  EXPECT_EQ(converted.spiralLength, 50.0) << "mode 0: lengths from the A-parameters, none to compute here";
  s.spiralMode = 0;
  // Now the first button is chosen, so the mode returns to 1 and the stored length 50 with radius
  // 200 gives A = sqrt(10000) = 100.
  ui.answer = [](Tk3dDialog& dialog) {
    if (auto* mode = dynamic_cast<ModeDialog*>(&dialog)) mode->SelectFirst(true);
    return *dialog.Ok();
  };
  editor.OnCommand(kCmdSpiralMode);
  ASSERT_TRUE(ReadRecordAt(rows, 1, converted));
  EXPECT_DOUBLE_EQ(converted.aParameter, 100.0) << "A-parameter mode: A from the length";
  s.spiralMode = 0;
  s.verticalCurveMode = 0;
  s.crossSlopeMode = 0;
  // The second spiral command added a fifth entry; cutting the list to four leaves the commands of
  // the loop, in their order.
  ui.dialogs.resize(4);
  EXPECT_EQ(ui.dialogs, (std::vector<DialogKind>{DialogKind::Properties, DialogKind::SpiralMode,
                                                 DialogKind::VerticalCurveMode, DialogKind::CrossSlopeMode}));
  EXPECT_EQ(s.spiralMode, 0);
  EXPECT_EQ(s.verticalCurveMode, 0);
  EXPECT_EQ(s.crossSlopeMode, 0);
  EXPECT_EQ(s.modified, 1);
  EXPECT_GE(ui.repaints, 3);

  ErrorsDialog errors(s);
  EXPECT_STREQ(errors.Caption(), "Trackel 3D Editor Errors");
  EXPECT_EQ(errors.Ok(), 1);
  EXPECT_EQ(errors.Cancel(), 0);
}

}  // namespace
