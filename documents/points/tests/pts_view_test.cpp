// The points view on the offscreen platform: its columns, renumbering, the sorts, conversion
// to an area file, and its own find and replace dialogs.
#include <nimbrel/pts_commands.h>
#include <nimbrel/pts_doc.h>
#include <nimbrel/pts_view.h>
#include <nimbrel/strings.h>

#include "fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

using Rows = std::vector<std::vector<std::string>>;

const std::string k133 = "OV Fenwray has finished searching the document.";
const std::string k133and134 = k133 + " The search item was not found.";

class PointsViewTest : public yarrick_test::AreaTest {
protected:
  void SetUp() override {
    AreaTest::SetUp();
    doc = std::make_unique<CPTSDoc>();
    ASSERT_TRUE(doc->OnNewDocument());
  }
  void TearDown() override {
    view.reset();
    doc.reset();
    CPTSSortDlg::SetPresenter(nullptr);
    CPTSView::SetAreaPathChooser(nullptr);
    AreaTest::TearDown();
  }
  // The rows, then the view over them (with its empty last row).
  void Show(const Rows &rows) {
    yarrick_test::Rows(*doc, rows);
    view = std::make_unique<CPTSView>(doc.get());
    view->resize(600, 300);
    view->OnInitialUpdate();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  CQBGridModel &grid() { return *view->GetGrid(); }
  std::vector<std::string> Column(int col) { return yarrick_test::ColumnTexts(grid(), col); }
  std::vector<std::string> RowTexts(long row) {
    std::vector<std::string> out;
    for (int c = 0; c < 5; ++c) {
      out.push_back(grid().QuickGetText(c, row));
    }
    return out;
  }

  std::unique_ptr<CPTSDoc> doc;
  std::unique_ptr<CPTSView> view;
};

TEST_F(PointsViewTest, FiveHeadedColumnsInPixelsAndOneEmptyRow) {
  Show({{"1", "10", "20", "30", "A"}});
  ASSERT_EQ(grid().GetNumberCols(), 5);
  EXPECT_EQ(grid().GetNumberRows(), 2);
  const std::vector<std::string> headings = {"Point Num.", "Northing", "Easting", "Elevation",
                                             "Descriptor/Name"};
  const int widths[] = {80, 80, 80, 80, 120};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(grid().QuickGetText(c, -1), headings[static_cast<size_t>(c)]);
    EXPECT_EQ(grid().GetColWidth(c), widths[c]) << c;
    EXPECT_FALSE(grid().IsColReadOnly(c));
  }
  EXPECT_EQ(view->GetCommandState(nimbrel::ID_SORT_BY_POINT), QBCommandState::Enabled);
}

TEST_F(PointsViewTest, RenumberNumbersEveryRowAndLeavesTheModifiedFlag) {
  Show({{"10", "1"}, {"7", "2"}, {"A", "3"}});
  sink.Script({platform::MessageResult::No});
  view->OnCommand(nimbrel::ID_RENUMBER);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"10", "7", "A", ""}));
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, nimbrel::kMsgRenumber);
  EXPECT_EQ(sink.Boxes()[0].buttons, platform::MessageButtons::YesNo);
  for (bool modified : {false, true}) {
    doc->SetModifiedFlag(modified);
    view->OnCommand(nimbrel::ID_RENUMBER); // answered Yes
    EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(doc->IsModified(), modified);
    EXPECT_EQ(grid().GetUndoCount(), 0);
  }
}

TEST_F(PointsViewTest, SortByPointPutsNumbersInOrderAndKeepsTheOtherRowsAsTheyWere) {
  Show({{"10", "100.5", "200", "", "TEN"},
        {"2", "1", "-2", "+3", "A descriptor longer than twenty-four bytes"},
        {"A5", "5", "6", "7", "kept"},
        {},
        {"", "", "", "", "no number"},
        {"3", "x", "1.2.3", "-", ""}});
  // An edit, so there is something to undo.
  grid().GotoCell(4, 0);
  ASSERT_TRUE(grid().StartEdit('T'));
  ASSERT_TRUE(grid().FinishEdit("TEN!", false));
  ASSERT_GT(grid().GetUndoCount(), 0);
  doc->SetModifiedFlag(false);

  ASSERT_TRUE(view->OnCommand(nimbrel::ID_SORT_BY_POINT));
  ASSERT_EQ(grid().GetNumberRows(), 7);
  EXPECT_EQ(RowTexts(0), (std::vector<std::string>{"2", "1.000000", "-2.000000", "3.000000",
                                                   "A descriptor longer than twenty-four bytes"}));
  // Texts that are not numbers stay as they are; an empty elevation stays empty.
  EXPECT_EQ(RowTexts(1), (std::vector<std::string>{"3", "x", "1.2.3", "-", ""}));
  EXPECT_EQ(RowTexts(2), (std::vector<std::string>{"10", "100.500000", "200.000000", "", "TEN!"}));
  EXPECT_EQ(RowTexts(3), (std::vector<std::string>{"A5", "5", "6", "7", "kept"}));
  EXPECT_EQ(RowTexts(4), (std::vector<std::string>{"", "", "", "", "no number"}));
  for (long r : {5L, 6L}) {
    EXPECT_EQ(RowTexts(r), (std::vector<std::string>(5, ""))) << r;
  }
  EXPECT_EQ(grid().GetUndoCount(), 0);
  EXPECT_EQ(grid().GetRedoCount(), 0);
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(PointsViewTest, SortOfTenTwoAFiveAndAnEmptyRow) {
  Show({{"10"}, {"2"}, {"A5"}, {""}});
  view->OnCommand(nimbrel::ID_SORT_BY_POINT);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"2", "10", "A5", "", ""}));
}

TEST_F(PointsViewTest, SortByRangeDeletesPointsOutsideItKeepsUnnumberedRowsThenSorts) {
  Show({{"9", "1"},
        {"6", "2"},
        {"", "", "", "", "note"},
        {"4", "3"},
        {"8", "4"},
        {"5", "5"},
        {"12", "6"},
        {"7", "7"}});
  CPTSSortDlg::SetPresenter([](CPTSSortModel &model, QWidget *) {
    EXPECT_EQ(model.fromText, "0");
    EXPECT_EQ(model.toText, "0");
    model.fromText = "5";
    model.toText = "8";
    return model.Validate() ? 1 : 2;
  });
  ASSERT_TRUE(view->OnCommand(nimbrel::ID_SORT_BY_RANGE));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"5", "6", "7", "8", "", ""}));
  EXPECT_EQ(Column(1),
            (std::vector<std::string>{"5.000000", "2.000000", "7.000000", "4.000000", "", ""}));
  EXPECT_EQ(grid().QuickGetText(4, 4), "note");
  EXPECT_EQ(grid().QuickGetText(-1, 5), "6"); // row headings follow the deletions
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(grid().GetUndoCount(), 0);

  // Cancelled: nothing changes.
  CPTSSortDlg::SetPresenter([](CPTSSortModel &, QWidget *) { return 2; });
  view->OnCommand(nimbrel::ID_SORT_BY_RANGE);
  EXPECT_EQ(grid().GetNumberRows(), 6);
}

// Comment rows keep their text through renumbering, the range and the sort (they follow the
// sorted points with the other rows that are not numbered).
TEST_F(PointsViewTest, CommentRowsSurviveRenumberingRangeAndSort) {
  Show({{";head"}, {"9", "1"}, {";middle"}, {"6", "2"}, {"20", "3"}});
  view->OnCommand(nimbrel::ID_RENUMBER); // answered Yes
  EXPECT_EQ(Column(0), (std::vector<std::string>{";head", "1", ";middle", "2", "3", "4"}));
  CPTSSortDlg::SetPresenter([](CPTSSortModel &model, QWidget *) {
    model.fromText = "2";
    model.toText = "3";
    return model.Validate() ? 1 : 2;
  });
  ASSERT_TRUE(view->OnCommand(nimbrel::ID_SORT_BY_RANGE));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"2", "3", ";head", ";middle"}));
  CPTSSortDlg::SetPresenter(nullptr);
}

TEST_F(PointsViewTest, SortDialogTakesWholeNumbersInItsRange) {
  CPTSSortModel shown;
  CPTSSortDlg dialog(shown);
  dialog.show();
  EXPECT_EQ(dialog.fromEdit->text(), QStringLiteral("0"));
  dialog.fromEdit->setText(QStringLiteral("5"));
  dialog.toEdit->setText(QStringLiteral("1000001"));
  dialog.ok->click();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(Shown(), std::vector<std::string>{"Please enter an integer between 0 and 1000000."});
  dialog.toEdit->setText(QStringLiteral(" 8 "));
  dialog.ok->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(shown.GetFrom(), 5);
  EXPECT_EQ(shown.GetTo(), 8);
}

TEST_F(PointsViewTest, ConvertProposesTheAreaNameAndWritesTheChosenFile) {
  const std::string path = home + "/site.pts";
  yarrick_test::Spit(path, "1,10,20,30,X\r\n");
  ASSERT_TRUE(doc->OnOpenDocument(path));
  doc->SetPathName(path);
  Show({});
  std::string proposed;
  CPTSView::SetAreaPathChooser([&](const std::string &p, QWidget *) -> std::optional<std::string> {
    proposed = p;
    return std::nullopt;
  });
  view->OnCommand(nimbrel::ID_CONVERT_TO_AREA);
  EXPECT_EQ(proposed, home + "/site.are");
  EXPECT_FALSE(std::filesystem::exists(home + "/site.are"));
  EXPECT_TRUE(Shown().empty());
  CPTSView::SetAreaPathChooser(
      [&](const std::string &p, QWidget *) -> std::optional<std::string> { return p; });
  view->OnCommand(nimbrel::ID_CONVERT_TO_AREA);
  EXPECT_EQ(yarrick_test::Slurp(home + "/site.are"), "5=1\r\n4=X\r\n37=10\r\n38=20\r\n39=30\r\n");
}

// Typed through the grid: a point number starting with ";" beside coordinates and a
// descriptor past the output format's width are refused with their messages and never reach
// the cell; a comment in a row of its own is taken. Saved and read back, the point keeps its
// coordinates and the comment stays a comment.
TEST_F(PointsViewTest, TypedEntriesThatTheFileWouldLoseAreRefused) {
  const std::string path = home + "/typed.pts";
  yarrick_test::Spit(path, "1,10,20,30,A\r\n");
  ASSERT_TRUE(doc->OnOpenDocument(path));
  doc->SetPathName(path);
  Show({});
  const auto type = [&](int col, long row, const std::string &text) {
    grid().GotoCell(col, row);
    EXPECT_TRUE(grid().StartEdit());
    const bool taken = grid().FinishEdit(text, false);
    if (!taken) {
      EXPECT_TRUE(grid().FinishEdit(text, true)); // the user gives up the edit
    }
    return taken;
  };
  EXPECT_FALSE(type(0, 0, ";1"));
  EXPECT_EQ(Shown(), std::vector<std::string>{nimbrel::kMsgSemicolonNumber});
  sink.Clear();
  EXPECT_FALSE(type(4, 0, std::string(17, 'd')));
  EXPECT_EQ(Shown(), std::vector<std::string>{"The descriptor may hold at most 16 characters."});
  EXPECT_EQ(RowTexts(0), (std::vector<std::string>{"1", "10", "20", "30", "A"}));
  sink.Clear();
  EXPECT_TRUE(type(0, 1, ";note"));
  // A point typed with its northing alone is no full point yet, but it is saved as typed.
  EXPECT_TRUE(type(0, 2, "2"));
  EXPECT_TRUE(type(1, 2, "15"));
  EXPECT_TRUE(Shown().empty());

  ASSERT_TRUE(doc->OnSaveDocument(path)) << testing::PrintToString(Shown());
  EXPECT_EQ(yarrick_test::Slurp(path), "1,10,20,30,A\r\n;note\r\n2,15\r\n");
  CPTSDoc back;
  ASSERT_TRUE(back.OnOpenDocument(path));
  EXPECT_EQ(yarrick_test::Cell(back, 3, 0), "30");
  EXPECT_EQ(yarrick_test::Cell(back, 0, 1), ";note");
  EXPECT_EQ(yarrick_test::Cell(back, 0, 2), "2");
  EXPECT_EQ(yarrick_test::Cell(back, 1, 2), "15");
}

// Typed through the grid, a changed coordinate leaves the rest of its line as the file had
// it: the empty fields after it and the line's own end; the unchanged lines keep theirs, and a
// point typed in a new row gets the end most lines have.
TEST_F(PointsViewTest, ATypedChangeKeepsTheRestOfItsLine) {
  const std::string path = home + "/typed.pts";
  yarrick_test::Spit(path, "\xEF\xBB\xBF"
                           "1,10,20,,\n2,11,21,31,\n3,12,22\r\n4,13,23\n");
  ASSERT_TRUE(doc->OnOpenDocument(path));
  doc->SetPathName(path);
  Show({});
  const auto type = [&](int col, long row, const QString &text) {
    grid().GotoCell(col, row);
    yarrick_test::TypeInto(*view, text);
  };
  type(1, 0, "5");
  type(0, 4, "9");
  EXPECT_EQ(grid().QuickGetText(1, 0), "5");
  ASSERT_TRUE(doc->OnSaveDocument(path)) << testing::PrintToString(Shown());
  EXPECT_EQ(yarrick_test::Slurp(path), "\xEF\xBB\xBF"
                                       "1,5,20,,\n2,11,21,31,\n3,12,22\r\n4,13,23\n9\n");
}

// Pasted through the grid with the keyboard, a cell is held to what typing it is held to: a
// descriptor past the output format's width, or a point number past the field's room, is
// refused with the message typing it gives and the paste changes nothing; a paste that fits
// is taken and saved as it stands.
TEST_F(PointsViewTest, PastedEntriesAreHeldToTheLimitsOfTypedOnes) {
  const std::string path = home + "/pasted.pts";
  yarrick_test::Spit(path, "1,10,20,30,A\r\n");
  ASSERT_TRUE(doc->OnOpenDocument(path));
  doc->SetPathName(path);
  const std::string longDescriptor(17, 'd');
  const std::string longNumber(18, '7');
  Show({{"1", "10", "20", "30", "A"},
        {"2", "11", "21", "31", longDescriptor},
        {longNumber, "12", "22", "32", std::string(16, 'e')}});
  QWidget *control = view->GetControl();
  const auto copyPaste = [&](int fromCol, long fromRow, int toCol, long toRow) {
    grid().GotoCell(fromCol, fromRow);
    QTest::keyClick(control, Qt::Key_C, Qt::ControlModifier);
    grid().GotoCell(toCol, toRow);
    QTest::keyClick(control, Qt::Key_V, Qt::ControlModifier);
  };
  const struct {
    int col;
    long row;
    const char *message;
  } refused[] = {
      {4, 1, "The descriptor may hold at most 16 characters."},
      {0, 2, "The point number may hold at most 17 characters."},
  };
  for (const auto &r : refused) {
    SCOPED_TRACE(r.message);
    sink.Clear();
    copyPaste(r.col, r.row, r.col, 0);
    EXPECT_EQ(Shown(), std::vector<std::string>{r.message});
    EXPECT_EQ(RowTexts(0), (std::vector<std::string>{"1", "10", "20", "30", "A"}));
  }
  sink.Clear();
  copyPaste(4, 2, 4, 0);
  EXPECT_TRUE(Shown().empty()) << testing::PrintToString(Shown());
  EXPECT_EQ(grid().QuickGetText(4, 0), std::string(16, 'e'));
  // Only the first row goes to the file: the others are removed first.
  grid().GotoCell(0, 1);
  doc->m_dataSource.DeleteRow(2);
  doc->m_dataSource.DeleteRow(1);
  ASSERT_TRUE(doc->OnSaveDocument(path)) << testing::PrintToString(Shown());
  EXPECT_EQ(yarrick_test::Slurp(path), "1,10,20,30," + std::string(16, 'e') + "\r\n");
}

// Text another program put on the system clipboard is pasted as cells (tabs part them, line
// ends part rows) as one undo step; a text a cell refuses, pasted into the grid or into the
// cell's edit line, leaves every cell as it was.
TEST_F(PointsViewTest, PastedTextOfAnotherProgramIsTakenOrRefusedWithNothingLost) {
  Show({{"1", "10", "20", "30", "A"}, {"2", "11", "21", "31", "B"}});
  const Rows before = {{"1", "10", "20", "30", "A"}, {"2", "11", "21", "31", "B"}};
  const auto rows = [&] { return Rows{RowTexts(0), RowTexts(1)}; };
  QWidget *control = view->GetControl();
  control->setFocus();
  // Nothing copied in the grid (the type's list is shared by the tests): the clipboard's
  // text alone enables Paste.
  doc->GetCutCopyList()->ClearList();
  QApplication::clipboard()->clear();
  EXPECT_EQ(view->GetCommandState(QB_ID_EDIT_PASTE), QBCommandState::Disabled);
  QApplication::clipboard()->setText(QStringLiteral("12.5\t22.5\r\n13.5\t23.5\r\n"));
  EXPECT_EQ(view->GetCommandState(QB_ID_EDIT_PASTE), QBCommandState::Enabled);
  grid().GotoCell(1, 0);
  QTest::keyClick(control, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(rows(), (Rows{{"1", "12.5", "22.5", "30", "A"}, {"2", "13.5", "23.5", "31", "B"}}));
  EXPECT_TRUE(Shown().empty());
  QTest::keyClick(control, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(rows(), before);

  // Too long for the descriptor: the message, and no cell changes.
  const QString tooLong(303, QLatin1Char('x'));
  QApplication::clipboard()->setText(tooLong);
  grid().GotoCell(4, 0);
  QTest::keyClick(control, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Shown(), std::vector<std::string>{"The descriptor may hold at most 16 characters."});
  EXPECT_EQ(rows(), before);

  // The same into the cell's edit line, then Enter and a click on another cell: the edit
  // line shows the cell's own text again and the cell keeps it.
  sink.Clear();
  QTest::keyClick(control, Qt::Key_F2);
  ASSERT_TRUE(grid().IsEditing());
  QLineEdit *line = view->GetControl()->GetEditor();
  line->selectAll();
  QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(line->text(), tooLong);
  QTest::keyClick(line, Qt::Key_Return);
  EXPECT_EQ(Shown(), std::vector<std::string>{"The descriptor may hold at most 16 characters."});
  EXPECT_EQ(line->text(), QStringLiteral("A"));
  QTest::mouseClick(view->GetControl()->viewport(), Qt::LeftButton, {},
                    view->GetControl()->CellRect(2, 1).center());
  EXPECT_FALSE(grid().IsEditing());
  EXPECT_EQ(rows(), before);
  QApplication::clipboard()->clear();
}

// Each pasted cell is checked with the whole block in place: a comment pasted over a point's
// number is refused while the point keeps its coordinates, and taken when the same paste
// empties them.
TEST_F(PointsViewTest, PastedCellsAreCheckedWithTheRestOfThePasteInPlace) {
  Show({{"1", "10", "20", "30", "A"}});
  const auto before = yarrick_test::GridTexts(grid());
  yarrick_test::PasteFromAnotherProgram(*view, 0, 0, QStringLiteral(";note"));
  EXPECT_EQ(Shown(), std::vector<std::string>{nimbrel::kMsgSemicolonNumber});
  EXPECT_EQ(yarrick_test::GridTexts(grid()), before);
  EXPECT_FALSE(doc->IsModified());

  sink.Clear();
  yarrick_test::PasteFromAnotherProgram(*view, 0, 0, QStringLiteral(";note\t\t\t\t"));
  EXPECT_TRUE(Shown().empty()) << testing::PrintToString(Shown());
  EXPECT_EQ(RowTexts(0), (std::vector<std::string>{";note", "", "", "", ""}));
  EXPECT_TRUE(doc->IsModified());
}

// Points files read from disk, each with its view over it, side by side in one test.
class TwoFilesTest : public PointsViewTest {
protected:
  struct Window {
    std::unique_ptr<CPTSDoc> doc;
    std::unique_ptr<CPTSView> view;
    std::string path;
  };
  Window Open(const std::string &name, const std::string &bytes) {
    Window w{std::make_unique<CPTSDoc>(), nullptr, home + "/" + name};
    yarrick_test::Spit(w.path, bytes);
    EXPECT_TRUE(w.doc->OnOpenDocument(w.path));
    w.doc->SetPathName(w.path);
    w.view = std::make_unique<CPTSView>(w.doc.get());
    w.view->resize(600, 300);
    w.view->OnInitialUpdate();
    w.view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.view.get()));
    return w;
  }
  // Ctrl+C on a cell of one window, Ctrl+V on a cell of another.
  static void CopyPaste(Window &from, int fromCol, long fromRow, Window &to, int toCol, long toRow,
                        bool clipboardEmptiedBetween) {
    from.view->GetGrid()->GotoCell(fromCol, fromRow);
    from.view->GetControl()->setFocus();
    QTest::keyClick(from.view->GetControl(), Qt::Key_C, Qt::ControlModifier);
    if (clipboardEmptiedBetween) {
      QApplication::clipboard()->clear();
    }
    to.view->GetGrid()->GotoCell(toCol, toRow);
    to.view->GetControl()->setFocus();
    QTest::keyClick(to.view->GetControl(), Qt::Key_V, Qt::ControlModifier);
  }
};

// Cells copied between a UTF-8 file and a Windows-1252 one arrive as the same characters in
// the bytes of the file they are pasted into, whether the clipboard still holds the copy or
// not; a character the target file cannot hold is refused as typing it is, and no cell of
// either file changes.
TEST_F(TwoFilesTest, CopiedCellsKeepTheirCharactersAcrossFileEncodings) {
  Window utf8 = Open("utf8.pts", "\xEF\xBB\xBF"
                                 "1,10,20,30,CAF\xC3\x89\r\n"
                                 "2,11,21,31,\xCE\xA9 MARK\r\n");
  Window cp1252 = Open("cp1252.pts", "7,70,80,90,\xC9"
                                     "COLE\r\n"
                                     "8,71,81,91,OLD\r\n");
  ASSERT_EQ(utf8.doc->m_dataSource.GetTextEncoding(), QBTextEncoding::Utf8);
  ASSERT_EQ(cp1252.doc->m_dataSource.GetTextEncoding(), QBTextEncoding::Cp1252);
  for (const bool emptied : {false, true}) {
    SCOPED_TRACE(emptied ? "clipboard emptied since the copy" : "clipboard holds the copy");
    sink.Clear();
    CopyPaste(utf8, 4, 0, cp1252, 4, 1, emptied);
    EXPECT_EQ(cp1252.view->GetGrid()->QuickGetText(4, 1), "CAF\xC9");
    CopyPaste(cp1252, 4, 0, utf8, 4, 1, emptied);
    EXPECT_EQ(utf8.view->GetGrid()->QuickGetText(4, 1), "\xC3\x89"
                                                        "COLE");
    EXPECT_TRUE(Shown().empty()) << testing::PrintToString(Shown());
    // Back as the files had them.
    cp1252.view->GetGrid()->QuickSetText(4, 1, "OLD");
    utf8.view->GetGrid()->QuickSetText(4, 1, "\xCE\xA9 MARK");
    cp1252.doc->SetModifiedFlag(false);
  }
  const auto utf8Before = yarrick_test::GridTexts(*utf8.view->GetGrid());
  const auto cp1252Before = yarrick_test::GridTexts(*cp1252.view->GetGrid());
  for (const bool emptied : {false, true}) {
    SCOPED_TRACE(emptied ? "clipboard emptied since the copy" : "clipboard holds the copy");
    sink.Clear();
    const int undoSteps = cp1252.view->GetGrid()->GetUndoCount();
    CopyPaste(utf8, 4, 1, cp1252, 4, 1, emptied);
    EXPECT_EQ(Shown(),
              std::vector<std::string>{"\"\xCE\xA9\" cannot be written to this file: its text is "
                                       "Windows-1252, which has no such character."});
    EXPECT_EQ(yarrick_test::GridTexts(*cp1252.view->GetGrid()), cp1252Before);
    EXPECT_EQ(yarrick_test::GridTexts(*utf8.view->GetGrid()), utf8Before);
    EXPECT_EQ(cp1252.view->GetGrid()->GetUndoCount(), undoSteps);
    EXPECT_FALSE(cp1252.doc->IsModified());
  }
  // A full row copied, then both files saved: each in its own encoding.
  QApplication::clipboard()->clear();
  cp1252.view->GetGrid()->SelectRange(0, 0, 4, 0);
  QTest::keyClick(cp1252.view->GetControl(), Qt::Key_C, Qt::ControlModifier);
  utf8.view->GetGrid()->GotoCell(0, 2);
  QTest::keyClick(utf8.view->GetControl(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(utf8.doc->OnSaveDocument(utf8.path)) << testing::PrintToString(Shown());
  EXPECT_EQ(yarrick_test::Slurp(utf8.path), "\xEF\xBB\xBF"
                                            "1,10,20,30,CAF\xC3\x89\r\n"
                                            "2,11,21,31,\xCE\xA9 MARK\r\n"
                                            "7,70,80,90,\xC3\x89"
                                            "COLE\r\n");
  QApplication::clipboard()->clear();
}

// Text another program put on the clipboard with a character Windows-1252 lacks is refused
// in a Windows-1252 file with the typing message, changing nothing; a UTF-8 file takes it.
TEST_F(TwoFilesTest, AnotherProgramsTextWithACharacterTheFileLacksIsRefused) {
  Window utf8 = Open("utf8.pts", "\xEF\xBB\xBF"
                                 "1,10,20,30,A\r\n");
  Window cp1252 = Open("cp1252.pts", "1,10,20,30,A\r\n");
  const auto before = yarrick_test::GridTexts(*cp1252.view->GetGrid());
  const QString text = QStringLiteral("\u20AC5 \u0141\u00F3d\u017A\t"); // "€5 Łódź" and a tab
  yarrick_test::PasteFromAnotherProgram(*cp1252.view, 3, 0, text);
  EXPECT_EQ(Shown(),
            std::vector<std::string>{"\"\xC5\x81\" cannot be written to this file: its text is "
                                     "Windows-1252, which has no such character."});
  EXPECT_EQ(yarrick_test::GridTexts(*cp1252.view->GetGrid()), before);
  EXPECT_FALSE(cp1252.doc->IsModified());

  sink.Clear();
  yarrick_test::PasteFromAnotherProgram(*utf8.view, 3, 0, text);
  EXPECT_TRUE(Shown().empty()) << testing::PrintToString(Shown());
  EXPECT_EQ(utf8.view->GetGrid()->QuickGetText(3, 0), "\xE2\x82\xAC"
                                                      "5 \xC5\x81\xC3\xB3\x64\xC5\xBA");
  EXPECT_EQ(utf8.view->GetGrid()->QuickGetText(4, 0), "");
  // The euro sign alone Windows-1252 holds.
  yarrick_test::PasteFromAnotherProgram(*cp1252.view, 3, 0, QStringLiteral("\u20AC5"));
  EXPECT_EQ(cp1252.view->GetGrid()->QuickGetText(3, 0), "\x80"
                                                        "5");
}

// A refused entry in a UTF-8 file puts the edit line back on the cell's own characters, so
// that leaving the cell keeps its bytes.
// Cells copied within one UTF-8 file keep their bytes, a byte that is not UTF-8 among them,
// and the file is saved with them as it held them.
TEST_F(TwoFilesTest, CellsCopiedWithinAFileKeepTheirBytes) {
  Window utf8 = Open("utf8.pts", "\xEF\xBB\xBF"
                                 "1,10,20,30,CAF\xC9\r\n"
                                 "2,11,21,31,OLD\r\n");
  ASSERT_EQ(utf8.doc->m_dataSource.GetTextEncoding(), QBTextEncoding::Utf8);
  for (const bool emptied : {false, true}) {
    SCOPED_TRACE(emptied ? "clipboard emptied since the copy" : "clipboard holds the copy");
    utf8.view->GetGrid()->QuickSetText(4, 1, "OLD");
    CopyPaste(utf8, 4, 0, utf8, 4, 1, emptied);
    EXPECT_EQ(utf8.view->GetGrid()->QuickGetText(4, 1), "CAF\xC9");
  }
  ASSERT_TRUE(utf8.doc->OnSaveDocument(utf8.path)) << testing::PrintToString(Shown());
  EXPECT_EQ(yarrick_test::Slurp(utf8.path), "\xEF\xBB\xBF"
                                            "1,10,20,30,CAF\xC9\r\n"
                                            "2,11,21,31,CAF\xC9\r\n");
  QApplication::clipboard()->clear();
}

TEST_F(TwoFilesTest, ARefusedEntryInAUtf8FileKeepsTheCellsCharacters) {
  Window utf8 = Open("utf8.pts", "\xEF\xBB\xBF"
                                 "1,10,20,30,CAF\xC3\x89\r\n");
  CQBGridCtrl &control = *utf8.view->GetControl();
  utf8.view->GetGrid()->GotoCell(4, 0);
  control.setFocus();
  QTest::keyClick(&control, Qt::Key_F2);
  ASSERT_TRUE(utf8.view->GetGrid()->IsEditing());
  control.GetEditor()->setText(QString(17, QLatin1Char('d')));
  QTest::keyClick(control.GetEditor(), Qt::Key_Return);
  EXPECT_EQ(Shown(), std::vector<std::string>{"The descriptor may hold at most 16 characters."});
  EXPECT_EQ(control.GetEditor()->text(), QStringLiteral("CAF\u00C9"));
  QTest::mouseClick(control.viewport(), Qt::LeftButton, {}, control.CellRect(1, 0).center());
  EXPECT_FALSE(utf8.view->GetGrid()->IsEditing());
  EXPECT_EQ(utf8.view->GetGrid()->QuickGetText(4, 0), "CAF\xC3\x89");
}

TEST_F(PointsViewTest, FindSearchesTheChosenColumnRoundTheGrid) {
  Show({{"1", "5"}, {"2", "", "", "", "Oak"}, {"3", "", "", "", "oak"}, {"4"}});
  ASSERT_TRUE(view->OnCommand(QB_ID_EDIT_FIND));
  QPointer<CPTSFindDlg> find = view->GetPtsFindDialog();
  ASSERT_TRUE(find);
  EXPECT_TRUE(find->isVisible());
  EXPECT_EQ(find->windowTitle(), QStringLiteral("Find Entry"));
  ASSERT_EQ(find->columns.size(), 5u);
  EXPECT_EQ(find->columns[4]->text(), QStringLiteral("&Descriptor/Name"));
  EXPECT_EQ(find->columns[0]->objectName(), QStringLiteral("1003"));
  EXPECT_TRUE(find->columns[0]->isChecked());
  EXPECT_TRUE(find->downButton->isChecked());
  EXPECT_EQ(view->GetCommandState(QB_ID_EDIT_FIND), QBCommandState::Disabled);
  EXPECT_EQ(view->GetCommandState(QB_ID_EDIT_REPLACE), QBCommandState::Disabled);

  find->columns[4]->setChecked(true);
  find->maskEdit->setText(QStringLiteral("oak"));
  grid().GotoCell(0, 2);
  find->findNext->click(); // down from row 3, wrapping: row 1 before the current row 2
  EXPECT_EQ(grid().GetCurrentRow(), 1);
  EXPECT_EQ(grid().GetSelectedBlocks(), (std::vector<QBBlock>{{0, 1, 4, 1}}));
  find->matchCase->setChecked(true);
  find->findNext->click();
  EXPECT_EQ(grid().GetCurrentRow(), 2);
  find->findNext->click(); // only the current row matches: found last
  EXPECT_EQ(grid().GetCurrentRow(), 2);
  find->upButton->setChecked(true);
  find->maskEdit->setText(QStringLiteral("?"));
  find->columns[0]->setChecked(true);
  find->findNext->click();
  EXPECT_EQ(grid().GetCurrentRow(), 1);
  EXPECT_TRUE(Shown().empty());
  find->maskEdit->setText(QStringLiteral("9"));
  find->findNext->click();
  EXPECT_EQ(Shown(), std::vector<std::string>{k133and134});

  // Cancel tells the view through the queued signal; then the view deletes the dialog.
  find->cancel->click();
  EXPECT_TRUE(find);
  QApplication::processEvents();
  EXPECT_FALSE(find);
  EXPECT_FALSE(view->IsDialogOpen());
  EXPECT_EQ(view->GetCommandState(QB_ID_EDIT_FIND), QBCommandState::Enabled);
}

TEST_F(PointsViewTest, ReplaceActsOnlyOnAMatchingCurrentRowAndReplaceAllOnEachCellOnce) {
  Show({{"10"}, {"20"}, {"11"}, {"1"}, {"5", "", "", "", "10"}});
  ASSERT_TRUE(view->OnCommand(QB_ID_EDIT_REPLACE));
  QPointer<CPTSReplaceDlg> replace = view->GetPtsReplaceDialog();
  ASSERT_TRUE(replace);
  EXPECT_EQ(replace->windowTitle(), QStringLiteral("Replace Entry"));
  EXPECT_EQ(replace->columns[0]->objectName(), QStringLiteral("1008"));
  replace->searchEdit->setText(QStringLiteral("1*"));
  replace->replaceEdit->setText(QStringLiteral("2"));

  grid().GotoCell(0, 1); // "20" does not match: the next match is only selected
  replace->replace->click();
  EXPECT_EQ(grid().GetCurrentRow(), 2);
  EXPECT_EQ(grid().QuickGetText(0, 2), "11");
  EXPECT_FALSE(doc->IsModified());
  replace->replace->click(); // now it matches: replaced, and the next match is selected
  EXPECT_EQ(grid().QuickGetText(0, 2), "2");
  EXPECT_EQ(grid().GetCurrentRow(), 3);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_TRUE(Shown().empty());

  grid().GotoCell(0, 3);
  replace->replaceAll->click();
  EXPECT_EQ(Column(0), (std::vector<std::string>{"2", "20", "2", "2", "5", ""}));
  EXPECT_EQ(grid().QuickGetText(4, 4), "10"); // another column
  EXPECT_EQ(Shown(), std::vector<std::string>{
                         "OV Fenwray has completed its search of the document and has made 2 "
                         "replacements."});
  // A replacement that still matches is not replaced again.
  sink.Clear();
  replace->searchEdit->setText(QStringLiteral("2*"));
  replace->replaceEdit->setText(QStringLiteral("22"));
  replace->replaceAll->click();
  EXPECT_EQ(Column(0), (std::vector<std::string>{"22", "22", "22", "22", "5", ""}));
  EXPECT_EQ(Shown(), std::vector<std::string>{
                         "OV Fenwray has completed its search of the document and has made 4 "
                         "replacements."});
  sink.Clear();
  replace->searchEdit->setText(QStringLiteral("9"));
  replace->findNext->click();
  replace->replace->click();
  EXPECT_EQ(Shown(), (std::vector<std::string>{k133and134, k133and134}));

  // A dialog still open goes with its view.
  view.reset();
  EXPECT_FALSE(replace);
}

TEST_F(PointsViewTest, ClosingSignalOfAnotherViewsDialogIsIgnored) {
  Show({{"1"}});
  view->OnCommand(QB_ID_EDIT_FIND);
  QPointer<CPTSFindDlg> find = view->GetPtsFindDialog();
  CPTSDoc otherDoc;
  CPTSView other(&otherDoc);
  other.OnCommand(QB_ID_EDIT_FIND);
  view->OnCancelFind(other.GetPtsFindDialog());
  EXPECT_TRUE(find);
  EXPECT_TRUE(view->IsDialogOpen());
}

TEST_F(PointsViewTest, EmptyGridFindsNothing) {
  view = std::make_unique<CPTSView>(doc.get());
  view->OnInitialUpdate();
  grid().SetNumberRows(0);
  view->OnCommand(QB_ID_EDIT_FIND);
  view->GetPtsFindDialog()->maskEdit->setText(QStringLiteral("*"));
  view->GetPtsFindDialog()->findNext->click();
  EXPECT_EQ(Shown(), std::vector<std::string>{k133and134});
}

} // namespace
