/*
 * Checks how command entries save cells and rows and play them back on a grid. An entry owns
 * groups of copied cells, and a group carries a row number. Act takes the change back when given
 * true and carries it out again when given false. The later tests build an entry by hand, act on a
 * filled grid and read the text back, which shows whether the row numbers still fit while rows
 * come and go.
 */
#include "grid_fixture.h"

#include <quillary/gridcommands.h>

namespace {

std::unique_ptr<CQBGridData> Group(long row) { return std::make_unique<CQBGridData>(row); }

TEST(GridCommands, ConstructorsAndAccessors) {
  CQBCell cell(4, 9, 1);
  EXPECT_EQ(cell.GetCol(), 4);
  EXPECT_EQ(cell.GetRow(), 9);
  EXPECT_EQ(cell.IsSelected(), 1);
  CQBCell plain;
  EXPECT_EQ(plain.GetCol(), 0);
  EXPECT_EQ(plain.GetRow(), 0);
  EXPECT_EQ(plain.IsSelected(), 0);
  CQBGridCommands list;
  EXPECT_EQ(list.GetCommandType(), QBGRIDCMD_NONE);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetEmbeddedCommand(), nullptr);
  EXPECT_EQ(list.GetGridData(0), nullptr);  // out of range reads as null
  CQBGridData group(3);
  EXPECT_EQ(group.GetRow(), 3);
  EXPECT_EQ(group.GetCell(0), nullptr);
}

TEST(GridCommands, AddSortedKeepsDescendingRowsAndArrivalOrderOfTies) {
  CQBGridCommands entry(QBGRIDCMD_DELETEROWS);
  for (long row : {8L, 3L, 5L}) {
    entry.AddSorted(Group(row));
  }
  auto tie = Group(5);
  // The pointer stays valid after the move because the list takes over the object itself. It tells
  // the new 5 from the old one, which the row number cannot.
  CQBGridData* tiePtr = tie.get();
  entry.AddSorted(std::move(tie));
  ASSERT_EQ(entry.GetNumItems(), 4);
  EXPECT_EQ(entry.GetGridData(0)->GetRow(), 8);
  EXPECT_EQ(entry.GetGridData(1)->GetRow(), 5);
  EXPECT_EQ(entry.GetGridData(2), tiePtr);  // after the existing 5
  EXPECT_EQ(entry.GetGridData(3)->GetRow(), 3);
  entry.ClearList();
  EXPECT_TRUE(entry.IsEmpty());
  EXPECT_EQ(entry.GetCommandType(), QBGRIDCMD_DELETEROWS);
}

TEST(GridCommands, DestructorDeletesEmbeddedEntry) {
  auto outer = std::make_unique<CQBGridCommands>(QBGRIDCMD_PASTE);
  outer->SetEmbeddedCommand(std::make_unique<CQBGridCommands>(QBGRIDCMD_INSERTROWS));
  outer->GetEmbeddedCommand()->AddGridData(Group(1));
  outer.reset();  // the sanitizer run checks nothing leaks
  SUCCEED();
}

class GridDataTest : public GridTest {};

TEST_F(GridDataTest, ColumnBoundary) {
  CQBGridData empty;
  EXPECT_FALSE(empty.IsInColBoundary(0, 2));
  CQBGridData one;
  one.AddCell(1, 0, 1, grid);
  EXPECT_TRUE(one.IsInColBoundary(2, 2));  // one cell always fits
  // What counts is the distance from the first cell: columns 1 and 3 lie 2 apart, so a start at 0
  // ends on column 2 and fits, while a start at 1 would end on 3.
  CQBGridData two;
  two.AddCell(1, 0, 1, grid);
  two.AddCell(3, 0, 1, grid);
  EXPECT_TRUE(two.IsInColBoundary(0, 2));
  EXPECT_FALSE(two.IsInColBoundary(1, 2));
  CQBGridData leftReaching;  // first cell right of another: must not go below column 0
  leftReaching.AddCell(2, 0, 1, grid);
  leftReaching.AddCell(0, 0, 1, grid);
  // From column 1 the second cell would land on 1 - 2 = -1; from column 2 it lands on 0.
  EXPECT_FALSE(leftReaching.IsInColBoundary(1, 5));
  EXPECT_TRUE(leftReaching.IsInColBoundary(2, 5));
}

TEST_F(GridDataTest, RowBoundary) {
  long extra = -1;
  CQBGridData empty;
  EXPECT_TRUE(empty.IsInRowBoundary(9, 9, &extra));
  EXPECT_EQ(extra, 0);
  CQBGridData block;  // three rows
  block.AddCell(0, 4, 1, grid);
  block.AddCell(0, 5, 1, grid);
  block.AddCell(0, 6, 1, grid);
  EXPECT_FALSE(block.IsInRowBoundary(7, 9, &extra));  // last row would land on row 9
  EXPECT_EQ(extra, 2);
  // From 6 the block covers rows 6, 7 and 8, which stay below the limit of 9, so no extra rows are
  // asked for.
  EXPECT_TRUE(block.IsInRowBoundary(6, 9, &extra));
  EXPECT_EQ(extra, 0);
}

TEST_F(GridDataTest, AddCellCopiesTheGridCellAndPutDataWritesItBack) {
  FillRows(0, 1);
  CQBGridData group(0);
  group.AddCell(0, 0, 1, grid);
  group.AddCell(1, 0, 0, grid);
  grid.QuickSetText(0, 0, "changed");
  grid.QuickSetText(1, 0, "changed");
  ASSERT_EQ(group.GetNumCells(), 2);
  EXPECT_EQ(group.GetCell(0)->GetText(), "c0r0");
  EXPECT_EQ(group.GetCell(1)->IsSelected(), 0);
  // Selects a row outside the group, so the check below fails unless PutData clears the selection.
  grid.SelectRange(0, 1, 2, 1);
  group.PutData(grid);
  EXPECT_EQ(T(0, 0), "c0r0");
  EXPECT_EQ(T(1, 0), "c1r0");
  // Selection cleared; the current cell ends on the first cell.
  EXPECT_EQ(grid.GetSelectedBlocks(), (std::vector<QBBlock>{{0, 0, 0, 0}}));
  EXPECT_EQ(grid.GetCurrentCol(), 0);
}

TEST_F(GridDataTest, PutDataLeavesTheCurrentCellOffReadOnlyCells) {
  grid.SetColReadOnly(0);
  CQBGridData group(2);
  group.AddCell(0, 2, 1, grid);
  group.AddCell(1, 2, 1, grid);
  group.AddCell(2, 2, 1, grid);
  // Parks the current cell away from row 2, so the position checked afterwards has to come from
  // PutData. The group's first cell is in the read-only column, so the second one is used.
  grid.GotoCell(2, 7);
  group.PutData(grid);
  EXPECT_EQ(grid.GetCurrentCol(), 1);
  EXPECT_EQ(grid.GetCurrentRow(), 2);
}

TEST_F(GridDataTest, ActWithoutGroupsChangesNothing) {
  FillRows(0, 9);
  const std::string before = Column0();
  for (int type = 0; type <= 7; ++type) {
    CQBGridCommands entry(static_cast<QBGridCommand_Type>(type));
    if (type == QBGRIDCMD_PASTE) {
      // Run by itself, this embedded entry would add a blank row at 2 on redo, and the row count
      // of 10 would show it.
      auto rowsAdded = std::make_unique<CQBGridCommands>(QBGRIDCMD_INSERTROWS);
      rowsAdded->AddGridData(Group(2));
      entry.SetEmbeddedCommand(std::move(rowsAdded));  // not run without groups of its own
    }
    entry.Act(grid, true);
    entry.Act(grid, false);
    EXPECT_EQ(Column0(), before) << "type " << type;
    EXPECT_EQ(grid.GetNumberRows(), 10) << "type " << type;
  }
}

TEST_F(GridDataTest, DeleteRowsEntryRestoresRowsAtTheirPlaces) {
  FillRows(0, 9);
  CQBGridCommands entry(QBGRIDCMD_DELETEROWS);
  for (long row : {8L, 3L, 5L}) {
    auto group = Group(row);
    // The cells are saved while the row still exists; the undo rebuilds the row from this group.
    grid.GetRowData(row, *group);
    entry.AddSorted(std::move(group));
  }
  EXPECT_EQ(entry.GetGridData(0)->GetRow(), 8);
  EXPECT_EQ(entry.GetGridData(1)->GetRow(), 5);
  EXPECT_EQ(entry.GetGridData(2)->GetRow(), 3);
  // Rows go in the stored order 8, 5, 3, so a delete leaves the smaller numbers valid. Taking 3
  // first would move c0r6 to row 5, and the next delete would hit it.
  entry.Act(grid, false);
  EXPECT_EQ(grid.GetNumberRows(), 7);
  EXPECT_EQ(Column0(), "c0r0,c0r1,c0r2,c0r4,c0r6,c0r7,c0r9");
  EXPECT_EQ(T(-1, 6), "7");  // row headings renumbered
  entry.Act(grid, true);
  EXPECT_EQ(grid.GetNumberRows(), 10);
  EXPECT_EQ(Column0(), "c0r0,c0r1,c0r2,c0r3,c0r4,c0r5,c0r6,c0r7,c0r8,c0r9");
  EXPECT_EQ(T(2, 5), "c2r5");
  EXPECT_EQ(T(-1, 9), "10");
}

TEST_F(GridDataTest, InsertRowsEntryAscendingOrDescendingReturnsRows) {
  FillRows(0, 9);
  CQBGridCommands descending(QBGRIDCMD_INSERTROWS);
  descending.AddSorted(Group(3));
  descending.AddSorted(Group(6));
  descending.Act(grid, false);
  EXPECT_EQ(Column0(), "c0r0,c0r1,c0r2,,c0r3,c0r4,c0r5,,c0r6,c0r7,c0r8,c0r9");
  // The undo has to run backwards, 3 before 6. The blanks now sit at rows 3 and 7, and row 6 holds
  // c0r5, which would be lost if 6 were deleted first.
  descending.Act(grid, true);
  EXPECT_EQ(Column0(), "c0r0,c0r1,c0r2,c0r3,c0r4,c0r5,c0r6,c0r7,c0r8,c0r9");
  CQBGridCommands ascending(QBGRIDCMD_INSERTROWS);
  ascending.AddGridData(Group(4));
  ascending.AddGridData(Group(5));
  ascending.Act(grid, false);
  EXPECT_EQ(Column0(), "c0r0,c0r1,c0r2,c0r3,,,c0r4,c0r5,c0r6,c0r7,c0r8,c0r9");
  ascending.Act(grid, true);
  EXPECT_EQ(Column0(), "c0r0,c0r1,c0r2,c0r3,c0r4,c0r5,c0r6,c0r7,c0r8,c0r9");
}

TEST_F(GridDataTest, CellEntriesPutBackAndCopyDoesNothing) {
  FillRows(0, 0);
  for (auto type : {QBGRIDCMD_CUT, QBGRIDCMD_CLEAR, QBGRIDCMD_EDIT, QBGRIDCMD_COPY}) {
    CQBGridCommands entry(type);
    auto group = Group(0);
    group->AddCell(1, 0, 1, grid);
    entry.AddGridData(std::move(group));
    grid.QuickSetText(1, 0, "new");
    entry.Act(grid, true);
    // The group saved c1r0 before the text became new, so an undo brings it back. A copy changed
    // no cells and must leave the later text alone.
    EXPECT_EQ(T(1, 0), type == QBGRIDCMD_COPY ? "new" : "c1r0") << type;
    grid.QuickSetText(1, 0, "c1r0");
  }
}

}  // namespace
