/*
 * Drives the Horizontal page through the calls a grid would make (keys, edit requests, commits,
 * clicks, draws) and through its edit commands, then checks the row list, the undo list and what
 * the fake grid recorded. The view's rows end in an empty trailing row, so a list of n stations
 * counts n + 1 rows. An edit runs in order: a key or an edit request opens it, and a commit stores
 * the text. Both may leave undo records, which tk3d_HalUndo takes back one per call, newest first.
 * Rows, undo list and current row belong to the view, while the modified mark and display settings
 * belong to the state block around it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs.h"
#include "editor_fakes.h"
#include "pages.h"
#include "platform/messages.h"

namespace {

using namespace trackel3d;
using trackel3d::testing::FakeGrid;
using trackel3d::testing::FakeUi;
using trackel3d::testing::TypeAndOk;

// The Horizontal page's view in a fresh state block, on a fake grid.
class HalPageTest : public ::testing::Test {
 protected:
  // The defaults are filled in before the views are set up on them. Only the Horizontal page gets
  // a grid; the ports of the other views stay null.
  HalPageTest() {
    std::array<GridPort*, kViewCount> ports{};
    ports[kViewHal] = &grid;
    tk3d_FillDefaults(locals);
    tk3d_InitViews(locals, ports);
  }

  Tk3dView& View() { return locals.views[kViewHal]; }
  const Page& ThePage() { return *View().page; }
  // Each call builds a new handler on the same view, so what must last from one event to the next,
  // such as a cancelled edit, cannot be kept in the handler itself.
  GridEvents Events() { return GridEvents(&View()); }

  // Returns a copy: changing it has no effect on the list until SetRow writes it back.
  Tk3dHalRow Row(int index) {
    Tk3dHalRow row;
    EXPECT_TRUE(ReadRecordAt(View().rows, index, row)) << index;
    return row;
  }
  int Tag(int index) { return View().rows.NodeAt(index)->tag; }
  // Writes straight into the node, without an undo record or a modified mark, so a test can
  // prepare flags without disturbing what it counts later.
  void SetRow(int index, const Tk3dHalRow& row) { WriteRecord(View().rows.NodeAt(index), row); }

  // Rows at the given stations before the trailing row.
  void Stations(std::vector<double> stations) {
    // The rows go in with tag 1, as data rows, and the reset afterwards puts the trailing row
    // behind them. An empty list therefore leaves one row. The northing is 1000 in each row, which
    // tests use to recognise a restored value.
    View().rows.Clear();
    for (double station : stations) {
      Tk3dHalRow row;
      row.station = station;
      row.northing = 1000.0;
      row.easting = station;
      View().rows.Append(1, sizeof row, &row);
    }
    tk3d_HalReset(View());
  }
  // Types `text` into a cell and commits it.
  void Enter(int row, int column, const std::string& text) {
    Events().EditRequest(row, column, false);
    Events().Commit(row, column, text);
  }
  // Bit i stands for row i, the trailing row included, so the list must stay shorter than the bits
  // of an unsigned.
  unsigned Selected() {
    unsigned bits = 0;
    for (int i = 0; i < View().rows.Count(); ++i)
      if (Row(i).flags & kSelected) bits |= 1u << i;
    return bits;
  }

  Tk3dLocals locals;
  FakeGrid grid;
};

TEST_F(HalPageTest, TheNotificationRecordReachesThePageByItsCode) {
  // Row and column are left at their defaults, which address cell (0, 0), as the station read back
  // below shows.
  GridNotification n;
  n.code = kGridEditRequest;
  tk3d_HalGridProc(View(), n);
  EXPECT_TRUE(grid.editing);
  n.code = kGridCommit;
  n.text = "125.5";
  tk3d_HalGridProc(View(), n);
  ASSERT_EQ(View().rows.Count(), 2);
  EXPECT_EQ(Row(0).station, 125.5);
  // a cell drawn into the record, as the grid draws it
  GridNotification draw;
  draw.code = kGridDrawCell;
  tk3d_HalGridProc(View(), draw);
  // rfind with position 0 matches only at the start, so this accepts any number of trailing
  // decimals; the next check pins the exact text.
  EXPECT_EQ(draw.text.rfind("125.5", 0), 0u) << draw.text;
  EXPECT_EQ(draw.text, Events().DrawCell(0, 0).text);
  // another code changes nothing
  GridNotification other;
  other.code = 1147;
  other.text = "7";
  tk3d_HalGridProc(View(), other);
  EXPECT_EQ(View().rows.Count(), 2);
  EXPECT_EQ(Row(0).station, 125.5);
  EXPECT_TRUE(other.text == "7" && other.drawing.text.empty());
}

TEST_F(HalPageTest, TypingIntoTheTrailingRowAddsARowAndUndoesInTwoSteps) {
  ASSERT_EQ(View().rows.Count(), 1);
  EXPECT_EQ(Tag(0), 0);
  // A character typed on the trailing row appends a new row first and then opens the edit with
  // that character as its text, so the row being edited is no longer the last.
  Events().Key(0, 0, '5');
  EXPECT_EQ(View().rows.Count(), 2);
  EXPECT_EQ(grid.rowCount, 2);
  EXPECT_EQ(grid.shownRows, 2);
  EXPECT_TRUE(grid.editing);
  EXPECT_EQ(grid.editText, "5");
  EXPECT_EQ(locals.modified, 1);
  Events().Commit(0, 0, "50");
  EXPECT_EQ(Row(0).station, 50.0);
  EXPECT_EQ(Tag(0), 1) << "a committed value makes the row a data row";
  // Row 1 is the trailing row now and has tag 1, while the lone trailing row at the start had 0,
  // so the tag alone does not single out the trailing row.
  EXPECT_EQ(Tag(1), 1);

  // The first undo takes back the commit, value and tag together, and the second removes the added
  // row. The third finds nothing and returns 0.
  EXPECT_EQ(tk3d_HalUndo(View()), 1);
  EXPECT_EQ(View().rows.Count(), 2);
  EXPECT_TRUE(IsUnset(Row(0).station));
  EXPECT_EQ(Tag(0), 0);
  EXPECT_EQ(tk3d_HalUndo(View()), 1);
  EXPECT_EQ(View().rows.Count(), 1);
  EXPECT_EQ(tk3d_HalUndo(View()), 0);
}

TEST_F(HalPageTest, AnEditRequestedWithTextAppendsWithoutUndoAndAnEmptyOneWithBoth) {
  // With false as the last argument the row is appended silently; with true, further down, the
  // same request leaves two undo records and the modified mark.
  Events().EditRequest(0, 1, false);
  EXPECT_EQ(View().rows.Count(), 2);
  EXPECT_EQ(View().undo.Count(), 0);
  EXPECT_EQ(locals.modified, 0);
  EXPECT_EQ(grid.editText, "");

  // The fixture's page already has its row appended, so the second request needs a state block
  // whose only row is the trailing one.
  Tk3dLocals other;
  FakeGrid otherGrid;
  std::array<GridPort*, kViewCount> ports{};
  ports[kViewHal] = &otherGrid;
  tk3d_FillDefaults(other);
  tk3d_InitViews(other, ports);
  Tk3dView& view = other.views[kViewHal];
  GridEvents(&view).EditRequest(0, 1, true);
  EXPECT_EQ(view.rows.Count(), 2);
  EXPECT_EQ(view.undo.Count(), 2) << "the added row and the row before the edit";
  EXPECT_EQ(other.modified, 1);

  // On a data row the edit shows the cell's text.
  Stations({12.5});
  Events().EditRequest(0, 0, false);
  EXPECT_EQ(grid.editText, "12.500");
  EXPECT_EQ(View().rows.Count(), 2);
}

TEST_F(HalPageTest, ACancelledEditsCommitIsDroppedOnce) {
  Stations({10.0});
  // Cancelling leaves a mark that the next commit uses up: the first 99 is thrown away, and the
  // identical second one is stored.
  Events().EditEnded(0, 0, kEditEndCancelled);
  Events().Commit(0, 0, "99");
  EXPECT_EQ(Row(0).station, 10.0);
  EXPECT_EQ(View().undo.Count(), 0);
  Events().Commit(0, 0, "99");
  EXPECT_EQ(Row(0).station, 99.0);
}

TEST_F(HalPageTest, EmptyingACellIsUndoableAndMarksModified) {
  Stations({10.0});
  // An emptied cell holds the unset value, not 0, which would be a valid coordinate.
  Events().Commit(0, 1, "");
  EXPECT_TRUE(IsUnset(Row(0).northing));
  EXPECT_EQ(locals.modified, 1);
  EXPECT_EQ(tk3d_HalUndo(View()), 1);
  EXPECT_EQ(Row(0).northing, 1000.0);
  Events().Commit(0, 1, "*5");
  EXPECT_TRUE(IsUnset(Row(0).northing)) << "a text beginning with * is no value";
}

TEST_F(HalPageTest, RadiusAndSpiralCellsSetTheRowType) {
  struct Case {
    const char* what;
    int column;
    const char* text;
    int spiralMode;
    int type;
  };
  // Each step works on the row the previous one left.
  const Case steps[] = {
      {"radius", 3, "300", 1, 1},         {"A-parameter with a radius", 4, "50", 1, 3},
      {"radius emptied", 3, "", 1, 2},    {"spiral emptied", 4, "", 1, 0},
      {"spiral length", 4, "40", 0, 2},   {"radius beside a spiral", 3, "-200", 0, 3},
      {"spiral gone again", 4, "*", 0, 1}, {"radius too small", 3, "0.01", 1, 0},
  };
  Stations({0.0});
  for (const Case& c : steps) {
    SCOPED_TRACE(c.what);
    locals.spiralMode = c.spiralMode;
    Enter(0, c.column, c.text);
    EXPECT_EQ(Row(0).type, c.type);
    // All five cells stay editable whatever the type is.
    EXPECT_EQ(Row(0).flags, 0x1f);
  }
  Enter(0, 3, "-300");
  EXPECT_EQ(Row(0).radius, -300.0) << "the sign gives the direction";
  // A radius that is too small clears the cell; the earlier -300 is not kept.
  Enter(0, 3, "0.01");
  EXPECT_TRUE(IsUnset(Row(0).radius));

  // Column 4 shows and stores one of two fields, chosen by spiralMode: 1 takes the A-parameter, 0
  // the spiral length. Typing 30 as a length leaves the 75 in place, and switching the mode back
  // shows it again.
  locals.spiralMode = 1;
  Enter(0, 4, "75");
  EXPECT_EQ(Row(0).aParameter, 75.0);
  locals.spiralMode = 0;
  Enter(0, 4, "30");
  EXPECT_EQ(Row(0).spiralLength, 30.0);
  EXPECT_EQ(Row(0).aParameter, 75.0);
  EXPECT_EQ(Events().DrawCell(0, 4).text, "30.0000");
  locals.spiralMode = 1;
  EXPECT_EQ(Events().DrawCell(0, 4).text, "75.0000");
}

TEST_F(HalPageTest, DrawingCells) {
  Stations({100.0});
  locals.decimals.stationDecimals = 2;
  const CellDrawing station = Events().DrawCell(0, 0);
  EXPECT_EQ(station.text, "100.00");
  EXPECT_EQ(station.alignment, 2);
  EXPECT_EQ(station.colours.text, SysColour::HighlightText) << "the grid's current cell";
  EXPECT_EQ(Events().DrawCell(0, 3).text, "") << "no radius";
  EXPECT_EQ(Events().DrawCell(0, 3).colours.text, SysColour::WindowText);
  EXPECT_EQ(Events().DrawCell(1, 0).text, "") << "the trailing row";
  EXPECT_EQ(Events().DrawCell(5, 0).text, "") << "no such row";
  // Selection colours the whole row, so column 2 is highlighted although the current cell is in
  // column 0.
  tk3d_HalSelectAll(View(), true);
  EXPECT_EQ(Events().DrawCell(0, 2).colours.background, SysColour::Highlight);
}

TEST_F(HalPageTest, EndHomeAndTheMoveKindsOfAnEndedEdit) {
  Stations({0.0, 10.0});
  // Special keys arrive as negated key codes and typed characters as positive ones, which keeps
  // the two ranges apart.
  Events().Key(1, 2, -kKeyEnd);
  EXPECT_EQ(grid.row, 1);
  EXPECT_EQ(grid.column, 4);
  Events().Key(1, 2, -kKeyHome);
  EXPECT_EQ(grid.column, 0);

  struct Case {
    int kind;
    int row, column;  // the edited cell
    int toRow, toColumn;
  };
  // Next leaves column 4 for column 0 of the following row, while right and left stay in their row
  // and stop at its edge.
  const Case moves[] = {
      {kEditEndNext, 0, 4, 1, 0}, {kEditEndRight, 0, 4, 0, 4}, {kEditEndLeft, 0, 0, 0, 0}, {kEditEndNext, 0, 1, 0, 2},
  };
  for (const Case& c : moves) {
    SCOPED_TRACE(c.kind);
    // Set again in each round, or the check that the edit was closed would pass on the state left
    // by the round before.
    grid.editing = true;
    Events().EditEnded(c.row, c.column, c.kind);
    EXPECT_FALSE(grid.editing);
    EXPECT_EQ(grid.row, c.toRow);
    EXPECT_EQ(grid.column, c.toColumn);
  }
  // Vertical moves are not worked out by the page: it hands them to the grid as the matching keys,
  // in order.
  for (int kind : {kEditEndUp, kEditEndDown, kEditEndPageUp, kEditEndPageDown}) Events().EditEnded(0, 0, kind);
  EXPECT_EQ(grid.keys, (std::vector<int>{kKeyUp, kKeyDown, kKeyPageUp, kKeyPageDown}));

  Events().NextCell(2, 4);
  EXPECT_EQ(grid.row, 0) << "next after the last cell wraps to row 0";
  EXPECT_EQ(grid.column, 0);
}

TEST_F(HalPageTest, InsertPostsTheCloseCommandAndDeleteStartsAnEmptyEdit) {
  Events().Key(0, 0, -kKeyInsert);
  EXPECT_EQ(grid.commands, (std::vector<int>{1}));
  Stations({7.0});
  Events().Key(0, 0, -kKeyDelete);
  EXPECT_TRUE(grid.editing);
  EXPECT_EQ(grid.editText, "");
  EXPECT_EQ(locals.modified, 1);
  // Reset by hand, so that the comma is seen to open nothing.
  grid.editing = false;
  Events().Key(0, 0, ',');
  EXPECT_FALSE(grid.editing) << "not an edit character";

  // Delete on the trailing row, then a value: a new trailing row follows.
  Events().Key(1, 0, -kKeyDelete);
  Events().Commit(1, 0, "20");
  EXPECT_EQ(View().rows.Count(), 3);
  EXPECT_EQ(Row(1).station, 20.0);
  EXPECT_TRUE(IsUnset(Row(2).station));
  EXPECT_EQ(grid.rowCount, 3);
}

TEST_F(HalPageTest, FindCellInFiveDirections) {
  // Per-cell flags: row 0 edits columns 1 and 3, row 1 only column 4, row 2 all.
  Stations({0.0, 1.0});
  Tk3dHalRow row = Row(0);
  // Column c has the bit 0x10 >> c: 0x08 for column 1 and 0x02 for column 3 make 0x0a, and 0x01 is
  // column 4.
  row.flags = 0x0a;
  SetRow(0, row);
  row = Row(1);
  row.flags = 0x01;
  SetRow(1, row);
  struct Case {
    const char* what;
    int direction, row, column;
    int foundRow, foundColumn;
  };
  // Up and down keep the column, left and right keep the row, and a start outside the table turns
  // the search round. From row -1, column 4, the search goes down, passes row 0, which does not
  // edit column 4, and ends on row 1.
  const Case cases[] = {
      {"up to an editable cell", kFindUp, 1, 1, 0, 1},
      {"up past the top turns down", kFindUp, -1, 4, 1, 4},
      {"down past the end turns up", kFindDown, 3, 0, 2, 0},
      {"down to an editable cell", kFindDown, 0, 4, 1, 4},
      {"left", kFindLeft, 0, 2, 0, 1},
      {"left past column 0 turns right", kFindLeft, 0, -1, 0, 1},
      {"right", kFindRight, 1, 0, 1, 4},
      {"right past the end turns left", kFindRight, 0, 5, 0, 3},
      {"next in the row", kFindNext, 0, 2, 0, 3},
      {"next on the next row", kFindNext, 0, 4, 1, 4},
      {"next wraps to row 0", kFindNext, 2, 5, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both are passed by reference: they go in as the start cell and come out as the cell found.
    int r = c.row, col = c.column;
    EXPECT_TRUE(tk3d_HalFindCell(View(), c.direction, r, col));
    EXPECT_EQ(r, c.foundRow);
    EXPECT_EQ(col, c.foundColumn);
  }
}

TEST_F(HalPageTest, FindCellEndsOnRowsWithoutAnEditableCell) {
  // The trailing row is the only row here, so with its flags at 0 no cell can be found. The search
  // must still end, return false and leave the start position as it was.
  Tk3dHalRow row = Row(0);
  row.flags = 0;
  SetRow(0, row);
  for (int direction : {kFindUp, kFindDown, kFindLeft, kFindRight, kFindNext}) {
    SCOPED_TRACE(direction);
    int r = 0, c = 2;
    EXPECT_FALSE(tk3d_HalFindCell(View(), direction, r, c));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(c, 2);
  }
}

TEST_F(HalPageTest, ClickingSelectsWithCtrlAndShift) {
  Stations({0, 1, 2, 3, 4, 5, 6});
  // The current row is the fixed end of a shift range, so it is set before the click; the click
  // then moves it to row 5.
  View().currentRow = 2;
  Events().Click(5, 0, kClickShift);
  EXPECT_EQ(Selected(), 0b111100u) << "rows 2 to 5";
  EXPECT_EQ(View().currentRow, 5);
  Events().Click(0, 1, kClickCtrl);
  EXPECT_EQ(Selected(), 0b111101u) << "row 0 added, the others kept";
  // A plain click empties the selection, and the clicked row becomes current without being
  // selected.
  Events().Click(3, 0, 0);
  EXPECT_EQ(Selected(), 0u);
  EXPECT_EQ(View().currentRow, 3);
  EXPECT_GT(grid.redraws, 0);
}

TEST_F(HalPageTest, FindSegmentMakesTheNearStationCurrent) {
  Stations({0.0, 100.0, 250.0});
  FakeUi ui;
  struct Case {
    const char* text;
    int row;
  };
  // The order counts: 100.5 is 0.5 from row 1 and 249.1 is 0.9 from row 2, but 101 is a full 1
  // from row 1 and leaves row 2 current from the case before. The empty text also leaves it there.
  const Case cases[] = {{"100.5", 1}, {"249.1", 2}, {"101", 2}, {"", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Everything is selected anew in each round, so that an emptied selection can be told from one
    // left alone.
    tk3d_HalSelectAll(View(), true);
    ui.answer = TypeAndOk<FindSegmentDialog>(c.text);
    tk3d_HalFindSegment(ui, locals);
    EXPECT_EQ(View().currentRow, c.row);
    EXPECT_EQ(grid.row, c.row);
    EXPECT_EQ(Selected() == 0, std::string(c.text) != "") << "the selection is emptied after a search";
  }
}

TEST_F(HalPageTest, EditCommands) {
  Stations({0.0, 10.0, 20.0});
  // Delete rows with only the trailing row does nothing.
  {
    HalPageTest::Stations({});
    tk3d_HalDeleteRows(locals);
    EXPECT_EQ(View().rows.Count(), 1);
    EXPECT_EQ(View().undo.Count(), 0);
  }
  Stations({0.0, 10.0, 20.0});
  // Clear: the selected rows and the current row become blank, selected.
  View().currentRow = 0;
  Tk3dHalRow row = Row(2);
  row.flags |= kSelected;
  SetRow(2, row);
  tk3d_HalClearRows(locals);
  EXPECT_TRUE(IsUnset(Row(0).station));
  // 0x5f is the five cell bits 0x1f plus the selection bit 0x40.
  EXPECT_EQ(Row(0).flags, 0x5f);
  EXPECT_EQ(Row(1).station, 10.0);
  EXPECT_TRUE(IsUnset(Row(2).station));
  // One undo record for each cleared row, so two undo calls are needed to bring both back.
  EXPECT_EQ(View().undo.Count(), 2);
  EXPECT_EQ(tk3d_HalUndo(View()), 1);
  EXPECT_EQ(tk3d_HalUndo(View()), 1);
  EXPECT_EQ(Row(0).station, 0.0);
  EXPECT_EQ(Row(2).station, 20.0);

  // Delete: selected and current rows, never the trailing row; undo puts them back.
  tk3d_HalSelectAll(View(), true);
  // The trailing row is selected too and still survives; the three data rows leave one undo record
  // each.
  tk3d_HalDeleteRows(locals);
  EXPECT_EQ(View().rows.Count(), 1);
  EXPECT_EQ(grid.rowCount, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tk3d_HalUndo(View()), 1);
  ASSERT_EQ(View().rows.Count(), 4);
  EXPECT_EQ(Row(0).station, 0.0);
  EXPECT_EQ(Row(1).station, 10.0);
  EXPECT_EQ(Row(2).station, 20.0);
  EXPECT_EQ(Row(1).flags & 0x1f, 0x1f) << "a row pushed down from row 0 is an ordinary row";

  // Insert: a blank row before the current row, undone by deleting it.
  tk3d_HalSelectAll(View(), false);
  View().currentRow = 1;
  // Cleared because the commands above may have set it; the check below then shows that the insert
  // sets it.
  locals.modified = 0;
  tk3d_HalInsertRow(locals);
  EXPECT_EQ(View().rows.Count(), 5);
  EXPECT_TRUE(IsUnset(Row(1).station));
  EXPECT_EQ(Row(2).station, 10.0);
  EXPECT_EQ(locals.modified, 1);
  EXPECT_EQ(tk3d_HalUndo(View()), 1);
  EXPECT_EQ(View().rows.Count(), 4);
  EXPECT_EQ(Row(1).station, 10.0);
}

TEST_F(HalPageTest, UndoRecordsHoldTheRowAsItWas) {
  Stations({5.0});
  Tk3dHalRow before = Row(0);
  tk3d_HalPushUndo(kUndoChanged, 1, 0, 2, before, View().undo);
  int tag = 0, size = 0;
  const void* data = View().undo.GetAt(0, &tag, &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, static_cast<int>(sizeof(UndoRecord<Tk3dHalRow>)));
  UndoRecord<Tk3dHalRow> record;
  // The undo list keeps records as plain bytes, so the bytes are copied into a typed record after
  // the size has been checked.
  std::memcpy(&record, data, sizeof record);
  EXPECT_EQ(record.kind, kUndoChanged);
  EXPECT_EQ(record.column, 2);
  EXPECT_EQ(record.copy.station, 5.0);
}

}  // namespace
