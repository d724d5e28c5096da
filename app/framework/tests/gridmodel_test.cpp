/*
 * Runs the grid model without a window, on three columns and ten rows, with a data source,
 * clipboard, cut/copy list and view the tests can inspect. Selections feed the cut, copy, paste
 * and row commands, which save what they touch on the undo list. Undo normally moves an entry to
 * the redo list and Redo moves it back. Edits, keys, clicks and menu commands work on the same
 * lists and report to the view. T reads one cell, column first, with -1 for headings; Column0
 * joins the first column with commas.
 */
#include "grid_fixture.h"

namespace {

using Blocks = std::vector<QBBlock>;

TEST_F(GridTest, SetupDefaultsAndPopupMenu) {
  ASSERT_TRUE(grid.GetDefFont());
  EXPECT_EQ(grid.GetDefFont()->GetLogFont(), (QBLogFont{"Arial", 16, 500}));
  EXPECT_EQ(grid.GetHeadingDefault().GetFont(), grid.GetDefFont());
  EXPECT_EQ(grid.GetGridDefault().GetFont(), grid.GetDefFont());
  EXPECT_EQ(grid.GetDefRowHeight(), 17);
  EXPECT_EQ(grid.GetTH_Height(), 17);
  EXPECT_EQ(grid.GetSH_Width(), 30);
  EXPECT_TRUE(grid.IsMultiSelect());
  EXPECT_TRUE(grid.IsRunOn());
  const std::vector<std::pair<int, std::string>> expected = {
      {57643, "Undo"},         {57644, "Redo"},           {57635, "Cut"},
      {57634, "Copy"},         {57637, "Paste"},          {57642, "Select All"},
      {10028, "Insert Blank Row"}, {10027, "Delete Row(s)"}, {57632, "Clear Selection"}};
  const auto& items = grid.GetPopupMenuItems();
  ASSERT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].id, expected[i].first);
    EXPECT_EQ(items[i].text, expected[i].second);
  }
}

TEST_F(GridTest, ColumnHeadingsAndWidthsInCharacters) {
  // Both the bar and the line break separate names, and the empty name between two bars makes no
  // column, so this text gives four.
  grid.SetColHeader(4, "Point|Code\nDescription||Z");
  EXPECT_EQ(grid.GetNumberCols(), 4);
  EXPECT_EQ(T(0, -1), "Point");
  EXPECT_EQ(T(1, -1), "Code");
  EXPECT_EQ(T(2, -1), "Description");
  EXPECT_EQ(T(3, -1), "Z");
  // The measured character width is 7 pixels here, so Point takes 35 and Description 77.
  EXPECT_EQ(grid.GetColWidth(0), 5 * 7);
  EXPECT_EQ(grid.GetColWidth(2), 11 * 7);
  EXPECT_EQ(grid.GetColumnWidthInChars(2), 11);
  // The text stands for a width of its own length: 8 characters times 7 is 56. The saved width has
  // to follow, since showing a hidden column relies on it.
  grid.SetColumnWidth(1, std::string("abcdefgh"));
  EXPECT_EQ(grid.GetColWidth(1), 56);
  EXPECT_EQ(grid.GetSavedWidth(1), 56);
  // A names text longer than 255 characters is cut there.
  const std::string longName(300, 'n');
  grid.SetColHeader(1, longName);
  EXPECT_EQ(T(0, -1).size(), 255u);
  grid.SetColHeader(5);
  EXPECT_EQ(grid.GetNumberCols(), 5);
  EXPECT_EQ(grid.GetDefColWidth(), 50);
  EXPECT_EQ(grid.GetColWidth(4), 50);
}

TEST_F(GridTest, RowHeadingsNumberRowsAndZeroMeans200) {
  EXPECT_EQ(T(-1, 0), "1");
  EXPECT_EQ(T(-1, 9), "10");
  grid.SetRowHeader(0);
  EXPECT_EQ(grid.GetNumberRows(), 200);
  EXPECT_EQ(T(-1, 199), "200");
  EXPECT_EQ(source.GetNumRows(), 200);
}

TEST_F(GridTest, ShowColumnRestoresSavedWidth) {
  grid.SetColumnWidth(1, 6);
  grid.ShowColumn(1, 0);
  EXPECT_EQ(grid.GetColWidth(1), 0);
  grid.ShowColumn(1, 0);  // hiding twice keeps the width
  grid.ShowColumn(1, 1);
  // A second hide that saved the current width would have stored 0 and lost the 42, which is 6
  // times 7.
  EXPECT_EQ(grid.GetColWidth(1), 42);
  grid.ShowColumn(9, 0);  // no saved width there: ignored
}

TEST_F(GridTest, ColumnDefaultsAlignmentAndReadOnly) {
  grid.SetColumnAlignment(1, QB_ALIGNRIGHT);
  grid.SetColReadOnly(2);
  CUGCell def;
  ASSERT_EQ(grid.GetColDefault(1, &def), 0);
  EXPECT_EQ(def.GetAlignment(), QB_ALIGNRIGHT);
  EXPECT_TRUE(grid.IsColReadOnly(2));
  EXPECT_FALSE(grid.IsColReadOnly(1));
  // The cell gets text but no alignment of its own, so the display cell has to take it from the
  // column default.
  grid.QuickSetText(1, 0, "v");
  CUGCell shown;
  grid.GetCellForDisplay(1, 0, &shown);
  EXPECT_EQ(shown.GetAlignment(), QB_ALIGNRIGHT);
  grid.GetCellForDisplay(2, 0, &shown);
  EXPECT_EQ(shown.GetTextColor(), QBRgb(255, 0, 0));  // the view's OnQBGridGetCell
  grid.GotoCell(2, 0);
  EXPECT_FALSE(grid.StartEdit('a'));  // read-only columns are not edited
}

TEST_F(GridTest, CutUndoRedo) {
  FillRows(0, 2);
  grid.SelectRange(0, 0, 1, 1);
  grid.Cut(0);
  EXPECT_EQ(clipboard.GetText(), "c0r0\tc1r0\nc0r1\tc1r1");
  EXPECT_EQ(T(0, 0), "");
  EXPECT_EQ(T(1, 1), "");
  EXPECT_EQ(T(2, 0), "c2r0");
  EXPECT_EQ(cutCopy.GetCommandType(), QBGRIDCMD_CUT);
  ASSERT_EQ(cutCopy.GetNumItems(), 1);
  EXPECT_EQ(cutCopy.GetGridData(0)->GetNumCells(), 4);
  EXPECT_EQ(cutCopy.GetGridData(0)->GetCell(0)->IsSelected(), 1);
  EXPECT_EQ(grid.GetUndoEntry(0)->GetCommandType(), QBGRIDCMD_CUT);
  grid.Undo();
  EXPECT_EQ(T(0, 0), "c0r0");
  EXPECT_EQ(T(1, 1), "c1r1");
  EXPECT_TRUE(grid.IsUndoListEmpty());
  EXPECT_EQ(grid.GetRedoCount(), 1);
  grid.Redo();
  EXPECT_EQ(T(0, 0), "");
  EXPECT_EQ(T(1, 1), "");
  EXPECT_TRUE(grid.IsRedoListEmpty());
  EXPECT_EQ(grid.GetUndoCount(), 1);
}

TEST_F(GridTest, ClearLeavesNothingOnTheClipboardAndKeepsTheCutCopyList) {
  FillRows(0, 0);
  grid.SelectRange(0, 0, 0, 0);
  grid.Copy();
  grid.SelectRange(1, 0, 1, 0);
  // The old text gives the clear something to remove. The clipboard must end up empty while the
  // shared list keeps the earlier copy, so the two can differ afterwards.
  clipboard.SetText("old");
  grid.Cut(1);
  EXPECT_EQ(clipboard.GetText(), "");
  EXPECT_EQ(T(1, 0), "");
  EXPECT_EQ(cutCopy.GetCommandType(), QBGRIDCMD_COPY);
  EXPECT_EQ(grid.GetUndoEntry(1)->GetCommandType(), QBGRIDCMD_CLEAR);
}

TEST_F(GridTest, CopyLeavesAnUndoEntryThatChangesNothing) {
  FillRows(0, 1);
  grid.SelectRange(0, 0, 2, 0);
  grid.Copy();
  EXPECT_EQ(clipboard.GetText(), "c0r0\tc1r0\tc2r0");
  EXPECT_EQ(T(0, 0), "c0r0");
  EXPECT_EQ(grid.GetSelectedBlocks(), (Blocks{{0, 0, 0, 0}}));  // selection cleared
  ASSERT_EQ(grid.GetUndoCount(), 1);
  EXPECT_EQ(grid.GetUndoEntry(0)->GetCommandType(), QBGRIDCMD_COPY);
  EXPECT_EQ(cutCopy.GetCommandType(), QBGRIDCMD_COPY);
  // Changes the cell outside the undo list, so a copy entry that wrote its saved text back would
  // show.
  grid.QuickSetText(0, 0, "later");
  grid.Undo();
  EXPECT_EQ(T(0, 0), "later");
  grid.Redo();
  EXPECT_EQ(T(0, 0), "later");
}

TEST_F(GridTest, PasteDoesNothingWithoutListSelectionOrRoom) {
  FillRows(0, 9);
  // Three cases with nothing to paste: no list at all, an empty list, and a list whose first group
  // has no cells. Paste must return without leaving an undo entry.
  grid.SetCutCopyList(nullptr);
  grid.Paste();
  grid.SetCutCopyList(&cutCopy);
  grid.Paste();  // empty list
  cutCopy.SetCommandType(QBGRIDCMD_COPY);
  cutCopy.AddGridData(std::make_unique<CQBGridData>(0));
  grid.Paste();  // empty first group
  cutCopy.ClearList();
  EXPECT_EQ(grid.GetUndoCount(), 0);

  grid.SelectRange(0, 0, 1, 0);
  grid.Copy();  // two columns wide
  grid.GotoCell(2, 5);
  grid.Paste();  // too wide right of column 2
  EXPECT_EQ(T(2, 5), "c2r5");
  EXPECT_EQ(grid.GetUndoCount(), 1);  // only the copy

  TestGrid noRows;
  noRows.SetCutCopyList(&cutCopy);
  noRows.SetNumberCols(3);
  noRows.Paste();  // no cell to paste at
  EXPECT_EQ(noRows.GetUndoCount(), 0);
}

TEST_F(GridTest, PasteBlockAndUndoRedo) {
  FillRows(0, 3);
  grid.SelectRange(0, 0, 1, 1);
  grid.Copy();
  // The block's corner moves from column 0, row 0 to column 1, row 2, so a copied cell lands one
  // column right and two rows down, and column 0 stays as it was.
  grid.GotoCell(1, 2);
  grid.Paste();
  EXPECT_EQ(T(1, 2), "c0r0");
  EXPECT_EQ(T(2, 2), "c1r0");
  EXPECT_EQ(T(1, 3), "c0r1");
  EXPECT_EQ(T(2, 3), "c1r1");
  EXPECT_EQ(T(0, 2), "c0r2");
  EXPECT_EQ(grid.GetNumberRows(), 10);
  const CQBGridCommands* entry = grid.GetUndoEntry(1);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetCommandType(), QBGRIDCMD_PASTE);
  EXPECT_EQ(entry->GetEmbeddedCommand(), nullptr);
  grid.Undo();
  EXPECT_EQ(T(1, 2), "c1r2");
  EXPECT_EQ(T(2, 3), "c2r3");
  grid.Redo();
  EXPECT_EQ(T(1, 2), "c0r0");
  EXPECT_EQ(T(2, 3), "c1r1");
  // The list is kept: a second paste works too.
  grid.GotoCell(0, 6);
  grid.Paste();
  EXPECT_EQ(T(1, 7), "c1r1");
}

TEST_F(GridTest, PasteOntoTheLastRowMakesRoomAndOneUndoTakesItAllBack) {
  FillRows(0, 2);
  grid.SelectRange(0, 0, 0, 2);  // three rows
  grid.Copy();
  grid.GotoCell(0, 9);  // the last, empty row
  // Rows 10 and 11 do not exist yet. Three rows go in before the old last row, the paste fills
  // rows 9 to 11, and the old last row ends up at 12.
  grid.Paste();
  EXPECT_EQ(grid.GetNumberRows(), 13);
  EXPECT_EQ(Column0(), "c0r0,c0r1,c0r2,,,,,,,c0r0,c0r1,c0r2,");
  EXPECT_EQ(T(-1, 12), "13");
  ASSERT_NE(grid.GetUndoEntry(1)->GetEmbeddedCommand(), nullptr);
  EXPECT_EQ(grid.GetUndoEntry(1)->GetEmbeddedCommand()->GetCommandType(), QBGRIDCMD_INSERTROWS);
  // The added rows are recorded in the embedded entry, so a single undo has to restore the cells
  // and remove the rows.
  grid.Undo();
  EXPECT_EQ(grid.GetNumberRows(), 10);
  EXPECT_EQ(Column0(), "c0r0,c0r1,c0r2,,,,,,,");
  EXPECT_EQ(source.GetNumRows(), 10);  // no stray rows left behind
  grid.Redo();
  EXPECT_EQ(grid.GetNumberRows(), 13);
  EXPECT_EQ(Column0(), "c0r0,c0r1,c0r2,,,,,,,c0r0,c0r1,c0r2,");
  // A second round shows that a redo leaves the entry fit to be undone again, with no rows piling
  // up in the source.
  grid.Undo();
  EXPECT_EQ(Column0(), "c0r0,c0r1,c0r2,,,,,,,");
  EXPECT_EQ(source.GetNumRows(), 10);
}

TEST_F(GridTest, UndoOfAPasteNearTheEndKeepsTheLastRow) {
  FillRows(0, 9);  // the last row holds data too
  grid.SelectRange(0, 0, 0, 2);
  grid.Copy();
  grid.GotoCell(0, 8);
  // The blanks take rows 9 to 11 and push c0r9 down to 12. The paste then covers rows 8 to 10 and
  // leaves 11 blank, so the undo must restore c0r8 and take out rows 9 to 11.
  grid.Paste();  // rows 8..10 needed: three rows go in before the last
  EXPECT_EQ(grid.GetNumberRows(), 13);
  EXPECT_EQ(T(0, 12), "c0r9");
  grid.Undo();
  EXPECT_EQ(grid.GetNumberRows(), 10);
  EXPECT_EQ(Column0(), "c0r0,c0r1,c0r2,c0r3,c0r4,c0r5,c0r6,c0r7,c0r8,c0r9");
  EXPECT_EQ(T(2, 9), "c2r9");
}

TEST_F(GridTest, UndoDuringAnEditTakesTheEditEntryWithoutRedo) {
  FillRows(0, 0);
  grid.GotoCell(1, 0);
  // Starting with a key replaces the old text in the editor. The undo entry exists from this point
  // on, while the cell itself still holds c1r0.
  ASSERT_TRUE(grid.StartEdit('z'));
  EXPECT_TRUE(grid.IsEditing());
  EXPECT_EQ(grid.GetEditText(), "z");
  EXPECT_EQ(grid.GetUndoCount(), 1);
  // An unfinished edit has stored nothing that could be redone, so its entry is dropped and the
  // cell keeps its text.
  grid.Undo();
  EXPECT_FALSE(grid.IsEditing());
  EXPECT_TRUE(grid.IsUndoListEmpty());
  EXPECT_TRUE(grid.IsRedoListEmpty());
  EXPECT_EQ(T(1, 0), "c1r0");
}

TEST_F(GridTest, EditingRecordsUndoAndCancelDropsIt) {
  grid.GotoCell(0, 3);
  ASSERT_TRUE(grid.StartEdit('4'));
  EXPECT_TRUE(grid.FinishEdit("42", false));
  EXPECT_EQ(T(0, 3), "42");
  ASSERT_EQ(grid.GetUndoCount(), 1);
  EXPECT_EQ(grid.GetUndoEntry(0)->GetCommandType(), QBGRIDCMD_EDIT);
  ASSERT_EQ(view.finishes.size(), 1u);
  EXPECT_EQ(view.finishes[0].text, "42");
  EXPECT_FALSE(view.finishes[0].cancelled);

  ASSERT_TRUE(grid.StartEdit(0));
  EXPECT_EQ(grid.GetEditText(), "42");  // key 0 keeps the text
  EXPECT_TRUE(grid.FinishEdit("99", true));
  EXPECT_EQ(T(0, 3), "42");
  EXPECT_EQ(grid.GetUndoCount(), 1);  // the cancelled edit's entry is gone

  grid.Undo();
  EXPECT_EQ(T(0, 3), "");
}

TEST_F(GridTest, TheViewDecidesOnEditsAndKeys) {
  view.allowEdit = 0;
  EXPECT_FALSE(grid.StartEdit('a'));
  EXPECT_EQ(grid.GetUndoCount(), 0);
  view.allowEdit = 1;
  int dummy = 0;
  grid.SetEditWindow(&dummy);
  ASSERT_TRUE(grid.StartEdit('a'));
  EXPECT_EQ(view.editWindow, &dummy);
  // The key is passed by address because the check may change it as well as judge it: # is
  // refused, x is accepted and becomes X.
  int key = '#';
  EXPECT_EQ(grid.EditVerify(&key), 0);
  key = 'x';
  EXPECT_EQ(grid.EditVerify(&key), 1);
  EXPECT_EQ(key, 'X');
  // A refused finish keeps the edit open and the cell untouched, so the text can still be
  // corrected; the next finish then succeeds.
  view.acceptFinish = 0;
  EXPECT_FALSE(grid.FinishEdit("bad", false));
  EXPECT_TRUE(grid.IsEditing());  // the edit goes on
  EXPECT_EQ(T(0, 0), "");
  view.acceptFinish = 1;
  EXPECT_TRUE(grid.FinishEdit("good", false));
  EXPECT_EQ(T(0, 0), "good");
  int newCol = 0;
  long newRow = 0;
  EXPECT_EQ(grid.OnEditContinue(0, 0, &newCol, &newRow), 7);
}

TEST_F(GridTest, AnEditAfterUndoLeavesTheRedoList) {
  grid.QuickSetText(0, 0, "a");
  grid.GotoCell(0, 0);
  grid.StartEdit('b');
  grid.FinishEdit("b", false);
  grid.Undo();
  EXPECT_EQ(T(0, 0), "a");
  EXPECT_EQ(grid.GetRedoCount(), 1);
  grid.GotoCell(1, 0);
  grid.StartEdit('c');
  // A new edit does not empty the redo list, so the Redo further down must act on its own cell in
  // column 0 and leave the c in place.
  grid.FinishEdit("c", false);
  EXPECT_EQ(grid.GetRedoCount(), 1);
  grid.Redo();
  EXPECT_EQ(T(0, 0), "b");
  EXPECT_EQ(T(1, 0), "c");
}

TEST_F(GridTest, CharDownStartsAnEditExceptForTabAndEnter) {
  // Tab and Enter move the current cell through KeyDown; when they arrive as characters they must
  // not open an edit.
  grid.CharDown(QB_VK_TAB);
  grid.CharDown(QB_VK_RETURN);
  EXPECT_FALSE(grid.IsEditing());
  grid.CharDown('7');
  EXPECT_TRUE(grid.IsEditing());
  EXPECT_EQ(grid.GetEditText(), "7");
}

TEST_F(GridTest, EnterAndTabMoveTheCurrentCell) {
  struct Case {
    int key;
    unsigned mods;
    int fromCol;
    long fromRow;
    int toCol;
    long toRow;
  };
  const Case cases[] = {
      {QB_VK_RETURN, 0, 2, 3, 0, 4},             // next row, column 0
      {QB_VK_RETURN, QB_MOD_SHIFT, 2, 3, 2, 2},  // one row up
      {QB_VK_RETURN, QB_MOD_SHIFT, 1, 0, 1, 0},  // top row: the grid's own handling
      {QB_VK_RETURN, 0, 1, 9, 1, 9},             // last row: the grid's own handling
      {QB_VK_TAB, 0, 0, 3, 1, 3},
      {QB_VK_TAB, QB_MOD_SHIFT, 2, 3, 1, 3},
      {QB_VK_TAB, QB_MOD_SHIFT, 0, 3, 0, 3},
      {QB_VK_TAB, 0, 2, 3, 2, 3},                // last column
      {QB_VK_DOWN, 0, 1, 3, 1, 4},
      {QB_VK_RIGHT, 0, 2, 3, 2, 3},
      {QB_VK_HOME, 0, 2, 3, 0, 3},
  };
  for (const Case& c : cases) {
    grid.GotoCell(c.fromCol, c.fromRow);
    // The selection is put on the top left cell, away from the start cells in the table, so a move
    // that began at the selection instead of the current cell would miss its target.
    grid.SelectRange(0, 0, 0, 0);
    grid.KeyDown(c.key, c.mods);
    EXPECT_EQ(grid.GetCurrentCol(), c.toCol) << c.key << " " << c.mods << " " << c.fromCol;
    EXPECT_EQ(grid.GetCurrentRow(), c.toRow) << c.key << " " << c.mods << " " << c.fromRow;
  }
  // Shift with an arrow extends the selection; Shift with Enter does not.
  grid.GotoCell(1, 3);
  // The Down step leaves the current cell on row 4, so the Enter that follows goes up to row 3 and
  // shrinks the selection to that cell.
  grid.KeyDown(QB_VK_DOWN, QB_MOD_SHIFT);
  EXPECT_EQ(grid.GetSelectedBlocks(), (Blocks{{1, 3, 1, 4}}));
  grid.KeyDown(QB_VK_RETURN, QB_MOD_SHIFT);
  EXPECT_EQ(grid.GetSelectedBlocks(), (Blocks{{1, 3, 1, 3}}));
}

TEST_F(GridTest, DeleteKeyClearsUnlessTheColumnIsReadOnly) {
  FillRows(0, 0);
  grid.SetColReadOnly(1);
  grid.GotoCell(1, 0);
  grid.KeyDown(QB_VK_DELETE);
  EXPECT_EQ(T(1, 0), "c1r0");
  EXPECT_EQ(view.modifiedCalls, 0);
  EXPECT_EQ(grid.GetUndoCount(), 0);
  grid.GotoCell(2, 0);
  grid.KeyDown(QB_VK_DELETE);
  EXPECT_EQ(T(2, 0), "");
  EXPECT_TRUE(view.modified);
  EXPECT_EQ(grid.GetUndoEntry(0)->GetCommandType(), QBGRIDCMD_CLEAR);
}

TEST_F(GridTest, InvertSelectionSelectsUntouchedRows) {
  rows = 20;
  grid.SetRowHeader(20);
  grid.SelectRange(0, 0, 2, 10);
  grid.SelectRange(1, 2, 1, 3);
  // A row counts as touched when one of its cells is selected, so the small second range adds
  // nothing, and rows 11 to 19 come out at full width.
  grid.InvertSelection();
  EXPECT_EQ(grid.GetSelectedBlocks(), (Blocks{{0, 11, 2, 19}}));
  EXPECT_EQ(grid.GetCurrentCol(), 0);
  EXPECT_EQ(grid.GetCurrentRow(), 11);
  grid.SelectRange(0, 0, 0, 0);
  grid.InvertSelection();  // two runs: 0..10 and... rows 0 and 11..19 were selected
  EXPECT_EQ(grid.GetSelectedBlocks(), (Blocks{{0, 1, 2, 10}}));
}

TEST_F(GridTest, DeleteRowsOfRepeatedRowsAndUndo) {
  FillRows(0, 9);
  grid.SelectRange(0, 4, 1, 4);  // rows 4, 4, 7
  grid.SelectRange(2, 7, 2, 7);
  // Row 4 is selected through two cells but must go once; deleting once per cell would take c0r5
  // as well. Two rows go, so eight are left.
  grid.DeleteRows();
  EXPECT_EQ(grid.GetNumberRows(), 8);
  EXPECT_EQ(Column0(), "c0r0,c0r1,c0r2,c0r3,c0r5,c0r6,c0r8,c0r9");
  EXPECT_EQ(T(-1, 7), "8");
  grid.Undo();
  EXPECT_EQ(Column0(), "c0r0,c0r1,c0r2,c0r3,c0r4,c0r5,c0r6,c0r7,c0r8,c0r9");
  EXPECT_EQ(T(2, 7), "c2r7");
  grid.Redo();
  EXPECT_EQ(Column0(), "c0r0,c0r1,c0r2,c0r3,c0r5,c0r6,c0r8,c0r9");
}

TEST_F(GridTest, DeleteRowsCountsARowSelectedTwiceOnce) {
  FillRows(0, 9);
  grid.SelectRange(0, 4, 0, 4);  // row 4, then 7, then 4 again
  grid.SelectRange(0, 7, 0, 7);
  // This repeat of row 4 comes after row 7, so comparing a row with just the one before it would
  // not find it.
  grid.SelectRange(2, 4, 2, 4);
  grid.DeleteRows();
  EXPECT_EQ(Column0(), "c0r0,c0r1,c0r2,c0r3,c0r5,c0r6,c0r8,c0r9");
  grid.Undo();
  EXPECT_EQ(Column0(), "c0r0,c0r1,c0r2,c0r3,c0r4,c0r5,c0r6,c0r7,c0r8,c0r9");
}

TEST_F(GridTest, InsertRowsAboveEachSelectedRow) {
  FillRows(0, 9);
  grid.SelectRange(0, 3, 2, 3);
  grid.SelectRange(0, 5, 0, 5);
  // Row 3 is selected in three cells yet gets one blank. The blanks end up at rows 3 and 6,
  // because the one at 3 pushes the one above old row 5 down by one.
  grid.InsertRows();
  EXPECT_EQ(grid.GetNumberRows(), 12);
  EXPECT_EQ(Column0(), "c0r0,c0r1,c0r2,,c0r3,c0r4,,c0r5,c0r6,c0r7,c0r8,c0r9");
  EXPECT_EQ(grid.GetSelectedBlocks().size(), 2u);  // the selection stays
  grid.Undo();
  EXPECT_EQ(Column0(), "c0r0,c0r1,c0r2,c0r3,c0r4,c0r5,c0r6,c0r7,c0r8,c0r9");
  EXPECT_EQ(grid.GetNumberRows(), 10);
  EXPECT_EQ(grid.InsertRows(4, 0), nullptr);
  // The form with a start row and a count returns its entry and leaves the undo list alone, so the
  // caller decides where the entry goes.
  auto entry = grid.InsertRows(4, 2);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetGridData(0)->GetRow(), 4);
  EXPECT_EQ(entry->GetGridData(1)->GetRow(), 5);
  EXPECT_EQ(grid.GetNumberRows(), 12);
  EXPECT_EQ(grid.GetUndoCount(), 0);  // not on the undo list
}

TEST_F(GridTest, SideHeadingClicksSelectRows) {
  grid.SideHeadingLButton(4, 1);
  EXPECT_EQ(grid.GetSelectedBlocks(), (Blocks{{0, 4, 2, 4}}));
  EXPECT_EQ(grid.GetCurrentRow(), 4);
  EXPECT_EQ(grid.GetCurrentCol(), 0);
  // Ctrl adds a block, Shift stretches the latest one from row 6 to row 8, and a plain press
  // starts over.
  grid.SideHeadingLButton(6, 1, QB_MOD_CTRL);
  EXPECT_EQ(grid.GetSelectedBlocks(), (Blocks{{0, 4, 2, 4}, {0, 6, 2, 6}}));
  grid.SideHeadingLButton(8, 1, QB_MOD_SHIFT);
  EXPECT_EQ(grid.GetSelectedBlocks(), (Blocks{{0, 4, 2, 4}, {0, 6, 2, 8}}));
  grid.SideHeadingLButton(1, 0);  // button up does nothing
  EXPECT_EQ(grid.GetSelectedBlocks().size(), 2u);
  grid.SideHeadingLButton(2, 1);
  EXPECT_EQ(grid.GetSelectedBlocks(), (Blocks{{0, 2, 2, 2}}));
}

TEST_F(GridTest, MouseClicksSelectAndReachTheView) {
  grid.LButtonDown(1, 2);
  grid.DragTo(2, 4);
  grid.LButtonUp(2, 4);
  EXPECT_EQ(grid.GetSelectedBlocks(), (Blocks{{1, 2, 2, 4}}));
  grid.LButtonDown(0, 0, QB_MOD_CTRL);
  EXPECT_EQ(grid.GetSelectedBlocks().size(), 2u);
  // The press, the release and the Ctrl press are reported, the drag is not. The third value tells
  // a press, 1, from a release, 0.
  ASSERT_EQ(view.clicks.size(), 3u);
  EXPECT_EQ(view.clicks[0], (std::vector<int>{1, 2, 1, 0}));
  EXPECT_EQ(view.clicks[1], (std::vector<int>{2, 4, 0, 0}));
  view.minWidth = 20;
  grid.UserSizedColumn(1, 5);
  EXPECT_EQ(grid.GetColWidth(1), 20);  // the view's OnQBColSized may change the width
}

TEST_F(GridTest, CellAndColumnChangesReachTheView) {
  grid.GotoCell(0, 0);
  view.cellChanges.clear();
  view.colChanges.clear();
  grid.GotoCell(2, 5);
  ASSERT_EQ(view.cellChanges.size(), 1u);
  // Old and new column come first, then old and new row.
  EXPECT_EQ(view.cellChanges[0], (std::vector<int>{0, 2, 0, 5}));
  ASSERT_EQ(view.colChanges.size(), 1u);
  EXPECT_EQ(view.colChanges[0], (std::vector<int>{0, 2}));
  grid.GotoCell(2, 6);
  EXPECT_EQ(view.colChanges.size(), 1u);
  EXPECT_EQ(grid.GotoCell(3, 0), 1);  // outside the grid
}

TEST_F(GridTest, PopupMenuOnlyOverCellsAndGrayedByState) {
  EXPECT_TRUE(grid.PopupMenuAt(0, -1, QB_SECTION_TOPHEADING).empty());
  EXPECT_EQ(grid.OnMenuStart(0, 0, QB_SECTION_SIDEHEADING), 0);
  // Gives false for a missing id as well, so the size check on the menu is needed to show that
  // items are there at all.
  auto enabled = [](const std::vector<QBMenuItem>& items, int id) {
    for (const auto& item : items) {
      if (item.id == id) {
        return item.enabled;
      }
    }
    return false;
  };
  auto items = grid.PopupMenuAt(0, 0, QB_SECTION_GRID);
  ASSERT_EQ(items.size(), 9u);
  EXPECT_FALSE(enabled(items, QB_ID_EDIT_PASTE));
  EXPECT_FALSE(enabled(items, QB_ID_EDIT_UNDO));
  EXPECT_FALSE(enabled(items, QB_ID_EDIT_REDO));
  EXPECT_TRUE(enabled(items, QB_ID_EDIT_CUT));
  FillRows(0, 0);
  // The copy fills the shared list, and undoing it does not empty that list: Paste stays enabled
  // while the entry moves from Undo to Redo.
  grid.OnMenuCommand(0, 0, QB_SECTION_GRID, QB_ID_EDIT_COPY);
  grid.OnMenuCommand(0, 0, QB_SECTION_GRID, QB_ID_EDIT_UNDO);
  items = grid.PopupMenuAt(0, 0, QB_SECTION_GRID);
  EXPECT_TRUE(enabled(items, QB_ID_EDIT_PASTE));
  EXPECT_FALSE(enabled(items, QB_ID_EDIT_UNDO));
  EXPECT_TRUE(enabled(items, QB_ID_EDIT_REDO));
}

TEST_F(GridTest, MenuCommandsActOverCellsAndMarkTheDocument) {
  FillRows(0, 9);
  grid.GotoCell(0, 2);
  grid.OnMenuCommand(0, 2, QB_SECTION_SIDEHEADING, QB_ID_DELETE_ROW);
  EXPECT_EQ(grid.GetNumberRows(), 10);  // other sections are ignored
  EXPECT_EQ(view.modifiedCalls, 0);
  grid.OnMenuCommand(0, 2, QB_SECTION_GRID, QB_ID_DELETE_ROW);
  EXPECT_EQ(grid.GetNumberRows(), 9);
  EXPECT_TRUE(view.modified);
  grid.OnMenuCommand(0, 2, QB_SECTION_GRID, QB_ID_EDIT_UNDO);
  EXPECT_EQ(grid.GetNumberRows(), 10);
  EXPECT_FALSE(view.modified);  // nothing left to undo
  grid.OnMenuCommand(0, 2, QB_SECTION_GRID, QB_ID_EDIT_REDO);
  EXPECT_TRUE(view.modified);
  grid.OnMenuCommand(0, 0, QB_SECTION_GRID, QB_ID_EDIT_SELECT_ALL);
  EXPECT_EQ(grid.GetSelectedBlocks(), (Blocks{{0, 0, 2, 8}}));
  // Select All covers the nine rows left after the redo, and a blank goes in above each of them: 9
  // + 9 = 18.
  grid.OnMenuCommand(0, 0, QB_SECTION_GRID, QB_ID_INSERT_ROW);
  EXPECT_EQ(grid.GetNumberRows(), 18);
  grid.OnMenuCommand(0, 0, QB_SECTION_GRID, 12345);  // unknown: ignored
}

TEST_F(GridTest, AddToUndoGathersCellsIntoOneStep) {
  FillRows(0, 5);
  // A last argument of 1 opens a new entry and 0 adds to the newest one, so the single Undo below
  // restores both cells.
  grid.AddToUndo(0, 1, 1);
  grid.QuickSetText(0, 1, "x");
  grid.AddToUndo(2, 4, 0);
  grid.QuickSetText(2, 4, "y");
  ASSERT_EQ(grid.GetUndoCount(), 1);
  grid.Undo();
  EXPECT_EQ(T(0, 1), "c0r1");
  EXPECT_EQ(T(2, 4), "c2r4");
  // The long argument picks the form for a whole row, which saves its three cells before the loop
  // overwrites them.
  grid.AddToUndo(3L);
  for (int c = 0; c < 3; ++c) {
    grid.QuickSetText(c, 3, "z");
  }
  grid.Undo();
  EXPECT_EQ(T(1, 3), "c1r3");
  TestGrid fresh;
  fresh.SetNumberCols(1);
  fresh.SetNumberRows(1);
  fresh.AddToUndo(0, 0, 0);  // an empty list gets a new entry
  EXPECT_EQ(fresh.GetUndoCount(), 1);
}

TEST_F(GridTest, RangeSelectedOnlyWithText) {
  grid.SelectRange(0, 0, 2, 2);
  EXPECT_EQ(grid.IsRangeSelected(), 0);
  grid.QuickSetText(1, 2, "t");
  EXPECT_EQ(grid.IsRangeSelected(), 1);
  CQBGridData group;
  group.AddCell(1, 2, 1, grid);
  EXPECT_EQ(grid.IsCellSelected(1, 2, group), 1);
  // Column and row are swapped here, so a lookup that mixed them up would be caught.
  EXPECT_EQ(grid.IsCellSelected(2, 1, group), 0);
}

// Answers in place of a font dialog and records what it was given. It changes the font and colour
// even when it answers false, so the grid has to ignore both in that case.
struct FakeChooser : CQBFontChooser {
  bool ChooseFont(QBLogFont& font, uint32_t& colour, bool fixedPitchOnly) override {
    seen = font;
    fixedOnly = fixedPitchOnly;
    font = QBLogFont{"Courier New", 14, 700};
    colour = QBRgb(0, 0, 255);
    return answer;
  }
  QBLogFont seen;
  bool fixedOnly = false;
  bool answer = true;
};

TEST_F(GridTest, FontsForTheSelectionAndTheGrid) {
  FakeChooser chooser;
  grid.SetFontChooser(&chooser);
  FillRows(0, 1);
  grid.SelectRange(0, 0, 1, 0);
  grid.ChangeFontForSelection(1);
  EXPECT_TRUE(chooser.fixedOnly);
  EXPECT_EQ(chooser.seen.face, "Arial");
  EXPECT_EQ(source.GetNumFonts(), 1);
  CUGCell cell;
  grid.GetCell(1, 0, &cell);
  ASSERT_TRUE(cell.GetFont());
  EXPECT_EQ(cell.GetFont()->GetLogFont().face, "Courier New");
  EXPECT_EQ(cell.GetTextColor(), QBRgb(0, 0, 255));
  // Reads into the same object, so GetCell must also clear the font left from the last read.
  grid.GetCell(2, 0, &cell);
  EXPECT_FALSE(cell.GetFont());
  EXPECT_EQ(grid.GetUndoCount(), 0);  // no undo for fonts
  chooser.answer = false;
  grid.ChangeFont();
  EXPECT_EQ(grid.GetDefFont()->GetLogFont().face, "Arial");
  chooser.answer = true;
  grid.ChangeFont();
  EXPECT_EQ(grid.GetDefFont()->GetLogFont().face, "Courier New");
}

TEST_F(GridTest, CopiedCellsKeepTheirFontAfterTheSourceGoes) {
  auto other = std::make_unique<CQBDataSource>();
  {
    TestGrid first;
    first.SetDataSource(other.get());
    first.SetNumberCols(1);
    first.SetNumberRows(2);
    first.SetCutCopyList(&cutCopy);
    CUGCell cell;
    cell.SetText("bold");
    auto font = std::make_shared<CQBFont>(QBLogFont{"Arial", 16, 700});
    other->AddFont(font);
    cell.SetFont(font);
    first.SetCell(0, 0, cell);
    first.Copy();
  }
  other.reset();  // the first document is gone; the shared list still holds its cell
  grid.GotoCell(1, 1);
  grid.Paste();
  CUGCell pasted;
  grid.GetCell(1, 1, &pasted);
  EXPECT_EQ(pasted.GetText(), "bold");
  // The cell holds its font by shared pointer, so the font lives on after the source it was added
  // to.
  ASSERT_TRUE(pasted.GetFont());
  EXPECT_EQ(pasted.GetFont()->GetLogFont().weight, 700);
}

TEST(GridModel, SourceAndGridMayGoInEitherOrder) {
  auto source = std::make_unique<CQBDataSource>();
  {
    TestGrid first;
    TestGrid second;
    first.SetDataSource(source.get());
    second.SetDataSource(source.get());  // two views of one document
    second.SetNumberCols(2);
  }
  // Both grids are destroyed by now and must have detached themselves, or the source would still
  // point at one of them.
  EXPECT_EQ(source->GetControl(), nullptr);
  TestGrid grid;
  grid.SetNumberCols(1);
  grid.SetNumberRows(1);
  grid.SetDataSource(source.get());
  grid.QuickSetText(0, 0, "x");
  // The grid has to let go of the destroyed source and carry on with storage of its own, which
  // starts out empty.
  source.reset();  // the document goes first
  EXPECT_EQ(grid.QuickGetText(0, 0), "");
  grid.QuickSetText(0, 0, "own");
  EXPECT_EQ(grid.QuickGetText(0, 0), "own");
}

TEST_F(GridTest, CleanCommandsListEmptiesBothLists) {
  FillRows(0, 0);
  grid.Copy();
  grid.Copy();
  // Leaves one entry on each list, so the clean-up has something to remove from both.
  grid.Undo();
  grid.CleanCommandsList();
  EXPECT_TRUE(grid.IsUndoListEmpty());
  EXPECT_TRUE(grid.IsRedoListEmpty());
  grid.Undo();  // nothing to do
  grid.Redo();
}

TEST_F(GridTest, SortThroughTheGridsEvaluation) {
  grid.QuickSetText(0, 0, "b");
  grid.QuickSetText(0, 1, "a");
  EXPECT_EQ(source.GetControl(), &grid);
  EXPECT_EQ(source.GetNumCols(), 3);
  // Ascending order puts the empty cells first: the eight empty rows take 0 to 7, then a comes at
  // 8 and b at 9.
  source.SortBy(0, QB_SORT_ASCENDING);
  EXPECT_EQ(T(0, 0), "");  // rows 2.. hold only headings: their column 0 reads empty
  EXPECT_EQ(T(0, 8), "a");
  EXPECT_EQ(T(0, 9), "b");
}

}  // namespace
