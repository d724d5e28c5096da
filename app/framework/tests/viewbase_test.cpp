// The view defaults driven on a bare grid model.
#include <quillary/viewbase.h>

#include <gtest/gtest.h>

namespace {

// The default handling of edits, keys, commands and messages is called directly on the view and
// its grid model, with no window. The fixture connects three objects: an edit in the grid reaches
// the view, which may add a row and marks the document modified. Undo and redo go through view
// commands, so that the modified flag can follow the undo entries. The closing test needs neither
// view nor document and checks how a grid is cut into printed pages.
class ListDoc : public CQBDocument {
public:
  ListDoc() { m_pCutCopyList = &list; }
  CQBGridCommands list;
};

// Overrides the hooks that would need a user or a window with a preset answer and records of the
// calls. gotoAnswer counts rows from 1, with 0 for a closed dialog; askedRows starts at -1 so that
// an unasked question can be told from any real row count.
class LabelView : public CQBViewBase {
public:
  long gotoAnswer = 0;
  long askedRows = -1;
  int fits = 0;

protected:
  void OnInsertLabelNumber(int label, void*) override { WriteLabelNumber(label); }
  long AskGotoRow(long rows) override {
    askedRows = rows;
    return gotoAnswer;
  }
  void SizeWindowFitGrid() override { ++fits; }
};

class ViewBaseTest : public ::testing::Test {
protected:
  void SetUp() override {
    view.BindGrid(&grid);
    view.SetDocument(&doc);
    // Joins the grid to the document's data source, so both the grid and the document have to be
    // set on the view before it.
    view.AttachDataSource();
    grid.OnSetup();
    grid.SetColHeader(3, "Label|Name|Value");
    grid.SetColReadOnly(1);
    grid.SetRowHeader(1);
    view.OnInitialUpdate();
    grid.GotoCell(0, 0);
  }
  // Does a whole edit: go to the cell, start with the first character, finish with the full text.
  // The text given to FinishEdit is the final content, so the first character is not doubled. A
  // failed ASSERT leaves only this helper, and the test goes on.
  void Type(int col, long row, const std::string& text, bool cancel = false) {
    ASSERT_EQ(grid.GotoCell(col, row), 0);
    ASSERT_TRUE(grid.StartEdit(text.empty() ? 0 : text[0]));
    ASSERT_TRUE(grid.FinishEdit(text, cancel));
  }
  ListDoc doc;
  CQBGridModel grid;
  // Stays last so that it is destroyed first: a view removes itself from its document and grid,
  // which must still exist then.
  LabelView view;
};

TEST_F(ViewBaseTest, TextInTheLastStoredRowAddsARow) {
  ASSERT_EQ(grid.GetDataSource(), &doc.m_dataSource);
  EXPECT_EQ(doc.m_dataSource.GetNumRows(), 1);
  Type(0, 0, "5");
  EXPECT_EQ(grid.GetNumberRows(), 2);
  EXPECT_EQ(doc.m_dataSource.GetNumRows(), 2);
  // Column -1 is the row heading, numbered from 1, so the added row 1 reads "2".
  EXPECT_EQ(grid.QuickGetText(-1, 1), "2");
  EXPECT_TRUE(doc.IsModified());
  // An edit of an earlier row, or an empty text, adds nothing but still marks modified.
  doc.SetModifiedFlag(false);
  Type(2, 0, "x");
  Type(0, 1, "");
  EXPECT_EQ(grid.GetNumberRows(), 2);
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(ViewBaseTest, CancelledEditAddsNothingAndLeavesTheDocumentUnmodified) {
  Type(0, 0, "5", true);
  EXPECT_EQ(grid.GetNumberRows(), 1);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(grid.QuickGetText(0, 0), "");
}

TEST_F(ViewBaseTest, MovingAcrossTheReadOnlyColumnSkipsIt) {
  grid.KeyDown(QB_VK_RIGHT);
  EXPECT_EQ(grid.GetCurrentCol(), 2);
  grid.KeyDown(QB_VK_LEFT);
  EXPECT_EQ(grid.GetCurrentCol(), 0);
  grid.KeyDown(QB_VK_TAB);
  EXPECT_EQ(grid.GetCurrentCol(), 2);
}

TEST_F(ViewBaseTest, UndoOfTheOnlyEntryClearsModifiedAndRedoSetsIt) {
  Type(2, 0, "v");
  ASSERT_TRUE(doc.IsModified());
  // The flag is cleared only when no entry is left, so the test first makes sure that there is
  // exactly one.
  ASSERT_EQ(grid.GetUndoCount(), 1);
  EXPECT_TRUE(view.OnCommand(QB_ID_EDIT_UNDO));
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(grid.QuickGetText(2, 0), "");
  EXPECT_TRUE(view.OnCommand(QB_ID_EDIT_REDO));
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(grid.QuickGetText(2, 0), "v");
  // With a second entry left, one Undo keeps the document modified.
  Type(0, 0, "7");
  EXPECT_TRUE(view.OnCommand(QB_ID_EDIT_UNDO));
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(ViewBaseTest, EditCommandsAreEnabledByWhatTheyWouldActOn) {
  using S = QBCommandState;
  EXPECT_EQ(view.GetCommandState(QB_ID_EDIT_COPY), S::Disabled);
  EXPECT_EQ(view.GetCommandState(QB_ID_EDIT_PASTE), S::Disabled);
  EXPECT_EQ(view.GetCommandState(QB_ID_EDIT_UNDO), S::Disabled);
  EXPECT_EQ(view.GetCommandState(QB_ID_EDIT_REDO), S::Disabled);
  EXPECT_EQ(view.GetCommandState(QB_ID_FILE_PRINT), S::Enabled);
  // NotHandled is not the same as Disabled: this view has no answer of its own for Find.
  EXPECT_EQ(view.GetCommandState(QB_ID_EDIT_FIND), S::NotHandled);

  Type(0, 0, "5");
  grid.GotoCell(0, 0);
  for (int id : {QB_ID_EDIT_CLEAR, QB_ID_EDIT_COPY, QB_ID_EDIT_CUT}) {
    EXPECT_EQ(view.GetCommandState(id), S::Enabled) << id;
  }
  EXPECT_EQ(view.GetCommandState(QB_ID_EDIT_UNDO), S::Enabled);
  EXPECT_TRUE(view.OnCommand(QB_ID_EDIT_COPY));
  // Paste was disabled at the start and becomes available through the Copy just made.
  EXPECT_EQ(view.GetCommandState(QB_ID_EDIT_PASTE), S::Enabled);
  EXPECT_TRUE(view.OnCommand(QB_ID_EDIT_UNDO));
  EXPECT_EQ(view.GetCommandState(QB_ID_EDIT_REDO), S::Enabled);
}

TEST_F(ViewBaseTest, RowCommandsMarkModifiedAndGoToMovesToColumnZero) {
  EXPECT_TRUE(view.OnCommand(QB_ID_INSERT_ROW));
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(grid.GetNumberRows(), 2);
  grid.GotoCell(2, 0);
  // Answer 2 is the second row, which is grid row 1. The current cell also moves from column 2 to
  // column 0.
  view.gotoAnswer = 2;
  EXPECT_TRUE(view.OnCommand(QB_ID_GOTO_LINE));
  EXPECT_EQ(view.askedRows, 2);
  EXPECT_EQ(grid.GetCurrentCol(), 0);
  EXPECT_EQ(grid.GetCurrentRow(), 1);
  view.gotoAnswer = 0;  // closed
  EXPECT_TRUE(view.OnCommand(QB_ID_GOTO_LINE));
  EXPECT_EQ(grid.GetCurrentRow(), 1);
  EXPECT_TRUE(view.OnCommand(QB_ID_FIT_WINDOW));
  EXPECT_EQ(view.fits, 1);
  EXPECT_FALSE(view.OnCommand(12345));
}

TEST_F(ViewBaseTest, FitWidthAddsHeadingScrollBarTwentyAndTheColumns) {
  // Widths from the headings at 8 pixels per character: 5, 4 and 5 characters.
  EXPECT_EQ(grid.GetColWidth(0), 40);
  EXPECT_EQ(grid.GetColWidth(1), 32);
  EXPECT_EQ(grid.GetColWidth(2), 40);
  // Side heading 30, scroll bar 16, a fixed 20 and the columns 40 + 32 + 40 make 178.
  EXPECT_EQ(view.FitWidth(16), 30 + 16 + 20 + 40 + 32 + 40);
  // Hides column 1, whose 32 must then drop out: 178 becomes 146.
  grid.ShowColumn(1, 0);
  EXPECT_EQ(view.FitWidth(16), 30 + 16 + 20 + 40 + 40);
}

TEST_F(ViewBaseTest, InsertedLabelIsOneUndoEntryOnTheCurrentRow) {
  // This write leaves no undo entry, so the count of 1 checked below belongs to the inserted label
  // alone.
  grid.QuickSetText(0, 0, "4");
  // Column 2 is current on purpose: the label must still go to column 0 of that row.
  grid.GotoCell(2, 0);
  view.OnQBMessage(QB_MSG_INSERT_LABEL, 37, nullptr);
  EXPECT_EQ(grid.QuickGetText(0, 0), "37");
  EXPECT_EQ(grid.GetUndoCount(), 1);
  EXPECT_TRUE(doc.IsModified());
  view.OnCommand(QB_ID_EDIT_UNDO);
  EXPECT_EQ(grid.QuickGetText(0, 0), "4");
}

TEST(ViewBaseLifetime, ViewLeavesItsDocumentAndGrid) {
  ListDoc doc;
  CQBGridModel grid;
  {
    CQBViewBase view;
    view.BindGrid(&grid);
    view.SetDocument(&doc);
    EXPECT_EQ(doc.GetViews().size(), 1u);
    EXPECT_EQ(grid.GetParentView(), &view);
  }
  EXPECT_TRUE(doc.GetViews().empty());
  EXPECT_EQ(grid.GetParentView(), nullptr);
}

}  // namespace

#include <quillary/print.h>

namespace {

TEST(PrintLayout, PagesRunDownEachBandOfColumns) {
  CQBGridModel grid;
  grid.OnSetup();  // row height 17, top heading 17, side heading 30
  grid.SetNumberCols(3);
  for (int c = 0; c < 3; ++c) {
    grid.SetColWidth(c, 300);
  }
  grid.SetNumberRows(200);
  QBPrintOptions options;
  options.rowHeadings = options.colHeadings = true;
  options.topMargin = 20;
  // At 96 dpi: 20 mm is 75 units, 10 mm 37. Height 1000 - 75 - 37 - 17 = 871 holds 51 rows;
  // width 1000 - 37 - 37 - 30 = 896 holds two 300-unit columns.
  const auto pages = QBLayoutPrintPages(grid, options, 1000, 1000, 96, 0, 0, 2, 199);
  // 200 rows at 51 a page need 4 pages, and three columns at two a page need 2 bands: 4 x 2 = 8.
  ASSERT_EQ(pages.size(), 8u);
  EXPECT_EQ(pages[0], (QBPrintPage{0, 1, 0, 50}));
  // The fourth page starts at 3 x 51 = 153 and is cut at row 199. The next page then goes back to
  // row 0 with column 2.
  EXPECT_EQ(pages[3], (QBPrintPage{0, 1, 153, 199}));
  EXPECT_EQ(pages[4], (QBPrintPage{2, 2, 0, 50}));
  // At 192 dpi everything doubles but the page: 17 rows of 34 in 1000 - 151 - 75 - 34 = 740 -> 21.
  const auto fine = QBLayoutPrintPages(grid, options, 1000, 1000, 192, 0, 0, 0, 199);
  EXPECT_EQ(fine.front().lastRow, 20);
  // Only column 0 is asked for, so there is one band: 200 rows at 21 a page make 9 full pages and
  // one of 11 rows.
  EXPECT_EQ(fine.size(), 10u);
  // A column wider than the page still gets a page, and no rows means no pages.
  grid.SetColWidth(0, 5000);
  EXPECT_EQ(QBLayoutPrintPages(grid, options, 1000, 1000, 96, 0, 0, 0, 0).size(), 1u);
  // A last row of -1 below a first row of 0 is the empty range.
  EXPECT_TRUE(QBLayoutPrintPages(grid, options, 1000, 1000, 96, 0, 0, 2, -1).empty());
}

}  // namespace
