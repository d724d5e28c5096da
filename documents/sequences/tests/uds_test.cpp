// The sequence document and view: the start lines, open and save with the type check on
// every line, the cell checks, label and type insertion and the shared Insert Label Type
// dialog, on the offscreen platform.
#include <brackley/strings.h>
#include <brackley/uds_doc.h>
#include <brackley/uds_template.h>
#include <brackley/uds_view.h>

#include "fixture.h"

#include <quillary/mdiframe.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

using yarrick_test::AreaTest;
using yarrick_test::Cell;
using yarrick_test::Put;
using yarrick_test::Slurp;
using yarrick_test::Spit;

// Cells are addressed as column, then row: column 0 holds the label number, column 1 the label's
// text and column 2 the type. Row 0 is the first line of the sequence.
class UdsDocTest : public AreaTest {
protected:
  // The settings are taken as a whole, changed in one field and put back, so the other values stay
  // as the base fixture set them. Call it before OnNewDocument, which fills the start lines by
  // this flag.
  void SetInitFlag(int flag) {
    QBSettingsValues values = settings->Values();
    values.udsFileInit = flag;
    settings->SetValues(values);
  }
};

// With the flag at 1 a new sequence has two rows, 343=UDSNAME and 79=10, where 10 is the Logon
// type. With the flag at 0 only the name row is made.
TEST_F(UdsDocTest, NewSequenceStartsWithItsNameAndTheLogonWhenAsked) {
  SetInitFlag(1);
  CUDSDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  EXPECT_EQ(Cell(doc, 0, 0), "343");
  EXPECT_EQ(Cell(doc, 2, 0), "UDSNAME");
  EXPECT_EQ(Cell(doc, 1, 0), settings->LabelTextOf(343, 1));
  EXPECT_EQ(Cell(doc, 0, 1), "79");
  EXPECT_EQ(Cell(doc, 2, 1), "10");
  EXPECT_EQ(Cell(doc, 1, 1), settings->LabelTextOf(79, 1));
  EXPECT_EQ(doc.m_dataSource.GetNumRows(), 2);

  // The changed flag counts for the document made after it, so a second document is needed to see
  // the other setting.
  SetInitFlag(0);
  CUDSDoc plain;
  ASSERT_TRUE(plain.OnNewDocument());
  EXPECT_EQ(plain.m_dataSource.GetNumRows(), 1);
  // Row 1 lies past the single row here, and reading it gives an empty text.
  EXPECT_EQ(Cell(plain, 0, 1), "");
}

// A comment line becomes a row with an empty label, "Comment" in the text column and the words
// without their semicolon in the type column. Saving turns that row back into a semicolon line,
// and a label with no type is written as "5=" and not dropped.
TEST_F(UdsDocTest, CommentsKeepTheirPlaceAndEmptyTypesAreWritten) {
  const std::string path = home + "/a.uds";
  Spit(path, ";Road \xA9 survey\r\n343=ROAD\r\n79=7/3\r\n5=\r\n4=prompt\r\n");
  CUDSDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path)) << testing::PrintToString(Shown());
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(Cell(doc, 0, 0), "");
  EXPECT_EQ(Cell(doc, 1, 0), "Comment");
  EXPECT_EQ(Cell(doc, 2, 0), "Road \xA9 survey");
  // The comment takes row 0, so 343 stands on row 1 and the third line of the file, 79=7/3, on row
  // 2.
  EXPECT_EQ(Cell(doc, 0, 2), "79");
  EXPECT_EQ(Cell(doc, 2, 2), "7/3");
  EXPECT_EQ(Cell(doc, 1, 4), settings->LabelTextOf(4, 1));
  EXPECT_TRUE(TempFiles().empty());

  // The comment on row 0 is not checked; 343 stands on row 1 and is valid there.
  ASSERT_TRUE(doc.OnSaveDocument(path)) << testing::PrintToString(Shown());
  EXPECT_EQ(Slurp(path), ";Road \xA9 survey\r\n343=ROAD\r\n79=7/3\r\n5=\r\n4=prompt\r\n");
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(UdsDocTest, ABadLineRefusesTheSaveAndWritesNothing) {
  const std::string path = home + "/b.uds";
  Spit(path, "343=OLD\r\n");
  struct Case {
    std::vector<std::pair<std::string, std::string>> rows;
    int line;
  };
  const std::vector<Case> cases = {
      {{{"343", "N"}, {"5", "1"}, {"21", "0"}}, 3},
      {{{"5", "1"}}, 1},                           // only the name may open the sequence
      {{{"343", "N"}, {"", "x"}, {"79", "8"}}, 3}, // a row without a label is skipped
      {{{"343", "N"}, {"32", "1"}}, 2},
  };
  for (const Case &c : cases) {
    CUDSDoc doc;
    for (long r = 0; r < static_cast<long>(c.rows.size()); ++r) {
      Put(doc, 0, r, c.rows[static_cast<size_t>(r)].first);
      Put(doc, 2, r, c.rows[static_cast<size_t>(r)].second);
    }
    // Set by hand, so that the check after the save shows that a refused save does not clear the
    // flag.
    doc.SetModifiedFlag(true);
    sink.Clear();
    EXPECT_FALSE(doc.OnSaveDocument(path));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], "Line " + std::to_string(c.line) +
                              " is incorrect.  You must re-enter\nthe line before the UDS may "
                              "be saved.");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(Slurp(path), "343=OLD\r\n");
  }
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(UdsDocTest, AFileThatCannotBeReadIsNotOpened) {
  CUDSDoc doc;
  EXPECT_FALSE(doc.OnOpenDocument(home + "/missing.uds"));
  const std::vector<std::string> shown = Shown();
  // The fatal check keeps back() from being called on an empty list.
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(),
            "File open failed.\ncannot read " + home + "/missing.uds: No such file or directory");
  EXPECT_TRUE(TempFiles().empty());
}

// The start lines of a new sequence pass the type check, so this save gets as far as writing and
// fails there. The missing folders are not created for it, and the flag stays set so that the
// edits still count as unsaved.
TEST_F(UdsDocTest, ASaveThatCannotBeWrittenKeepsTheDocumentModified) {
  CUDSDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  doc.SetModifiedFlag(true);
  EXPECT_FALSE(doc.OnSaveDocument(home + "/no/such/folder/c.uds"));
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ(Shown().back(), "File save failed.\ncannot write " + home + "/no/such/folder/c.uds: No such file or directory");
  EXPECT_TRUE(doc.IsModified());
  EXPECT_TRUE(TempFiles().empty());
}

// Views in a main frame, as the application shows them.
class UdsViewTest : public AreaTest {
protected:
  void SetUp() override {
    AreaTest::SetUp();
    // NewView takes the template at index 0 of the shared list, so it has to be registered before
    // a test asks for a view.
    brackley::RegisterTemplate();
    frame = std::make_unique<CQBMDIFrameWnd>();
    frame->LoadFrame(128);
    frame->show();
  }
  // The document windows are closed and the pending events delivered while the frame still exists;
  // only then is the frame destroyed and the base fixture taken down. The null test covers a SetUp
  // that ended before the frame was made.
  void TearDown() override {
    if (frame) {
      frame->GetMdiArea()->closeAllSubWindows();
      QApplication::processEvents();
    }
    frame.reset();
    AreaTest::TearDown();
  }
  // Opens a new document through the template (an empty path means no file), writes the given
  // labels and types over its start rows, then shows it in a child window. The rows go in before
  // the view exists, so they pass no cell check and may hold texts that typing would refuse. Rows
  // that are not given keep their start lines. The checks inside are non-fatal because a method
  // that returns a value cannot use ASSERT; it can return null, so a caller asserts the result
  // first.
  CUDSView *NewView(const std::vector<std::pair<std::string, std::string>> &rows = {}) {
    CQBDocTemplate &docTemplate = *CQBTemplateList::Instance().GetTemplates().at(0);
    CQBDocument *doc = docTemplate.OpenDocumentFile("");
    EXPECT_NE(doc, nullptr);
    for (long r = 0; r < static_cast<long>(rows.size()); ++r) {
      Put(*doc, 0, r, rows[static_cast<size_t>(r)].first);
      Put(*doc, 2, r, rows[static_cast<size_t>(r)].second);
    }
    CQBMDIChildWnd *child = frame->CreateDocumentWindow(doc);
    EXPECT_NE(child, nullptr);
    auto *view = child ? dynamic_cast<CUDSView *>(child->GetActiveView()) : nullptr;
    EXPECT_NE(view, nullptr);
    return view;
  }
  std::unique_ptr<CQBMDIFrameWnd> frame;
};

TEST_F(UdsViewTest, LabelTextStartsHiddenAndTheMenuCheckFollowsIt) {
  CUDSView *view = NewView();
  ASSERT_NE(view, nullptr);
  CQBGridModel &grid = *view->GetGrid();
  // Row -1 is the heading row of the grid.
  EXPECT_EQ(grid.QuickGetText(0, -1), "Label Num");
  EXPECT_EQ(grid.QuickGetText(2, -1), "Label Type");
  // The text column follows from the label number, so the user cannot type in it.
  EXPECT_TRUE(grid.IsColReadOnly(1));
  yarrick_test::ExpectLabelTextToggles(*view, brackley::ID_SHOW_LABEL_TEXT, false);
}

// OnQBGridEditFinish returns 1 to accept the text and 0 to refuse it. A refusal shows one message
// and puts the cell's present text back in the edit, so "8" typed over "10" becomes "10" again.
TEST_F(UdsViewTest, CellChecksRefuseBadLabelsAndTypesAndPutTheCellBackInTheEdit) {
  CUDSView *view = NewView({{"343", "UDSNAME"}, {"79", "10"}, {"5", "1"}});
  ASSERT_NE(view, nullptr);
  QLineEdit edit;
  edit.setText(QStringLiteral("8"));
  EXPECT_EQ(view->OnQBGridEditFinish(2, 1, &edit, "8", false), 0);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "\"8\" is not a valid type for label 79.");
  EXPECT_EQ(edit.text(), QStringLiteral("10"));

  sink.Clear();
  edit.setText(QStringLiteral("prompt"));
  // "prompt" is read as type 1, which label 5 takes. The edit keeps the word as typed; it is not
  // turned into the number.
  EXPECT_EQ(view->OnQBGridEditFinish(2, 2, &edit, "prompt", false), 1);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(edit.text(), QStringLiteral("prompt"));
  // An empty type and a row without a label are not checked.
  EXPECT_TRUE(view->CheckCell(2, 2, ""));
  // Row 5 is past the three rows given and so has no label. Loop passes there, though beside a
  // label only 79 takes it.
  EXPECT_TRUE(view->CheckCell(2, 5, "Loop"));

  edit.setText(QStringLiteral("x5"));
  EXPECT_EQ(view->OnQBGridEditFinish(0, 2, &edit, "x5", false), 0);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "You must enter a valid Label ID.");
  EXPECT_EQ(edit.text(), QStringLiteral("5"));
  // The test never calls GotoCell, so this position comes from the refusal, which moves the grid
  // to the cell that has to be typed again.
  EXPECT_EQ(view->GetGrid()->GetCurrentRow(), 2);
  EXPECT_EQ(view->GetGrid()->GetCurrentCol(), 0);
}

// Typed through the grid control: a refused type never reaches the cell; a good one does,
// and a typed label brings its text.
TEST_F(UdsViewTest, TypedTextsAreCheckedBeforeTheyReachTheCell) {
  CUDSView *view = NewView({{"343", "N"}, {"79", "10"}, {"", ""}});
  ASSERT_NE(view, nullptr);
  CQBGridModel &grid = *view->GetGrid();
  // The keys go to the focused control, so the window has to be on screen before the focus is set.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  view->GetControl()->setFocus();
  const auto type = [&](const QString &text) { yarrick_test::TypeInto(*view, text); };
  grid.GotoCell(2, 1);
  type(QStringLiteral("8"));
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "\"8\" is not a valid type for label 79.");
  EXPECT_EQ(grid.QuickGetText(2, 1), "10");
  // After a refusal the edit stays open with the old text in it, and the next text is typed into
  // that same edit. Only an accepted text closes it.
  EXPECT_TRUE(grid.IsEditing());
  EXPECT_EQ(view->GetControl()->GetEditor()->text(), QStringLiteral("10"));
  type(QStringLiteral("9/3"));
  EXPECT_EQ(grid.QuickGetText(2, 1), "9/3");
  EXPECT_FALSE(grid.IsEditing());

  sink.Clear();
  grid.GotoCell(0, 2);
  type(QStringLiteral("4"));
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(grid.QuickGetText(0, 2), "4");
  EXPECT_EQ(grid.QuickGetText(1, 2), settings->LabelTextOf(4, 1));
}

// Text another program put on the clipboard meets the checks typing applies, each cell with
// the whole pasted block in place: a type is checked against the label pasted beside it. A
// refusal shows the typing message and leaves every cell as it was.
TEST_F(UdsViewTest, PastedTextsAreCheckedAsTypedOnesWithThePastedLabels) {
  // A tab in the pasted text leads from column 0 to column 2; the label text between them is
  // filled in from the pasted label.
  CUDSView *view = NewView({{"343", "N"}, {"79", "10"}, {"5", "1"}});
  ASSERT_NE(view, nullptr);
  CQBGridModel &grid = *view->GetGrid();
  // The whole grid is compared, so a block that was put in only in part would show as well as a
  // changed single cell.
  const auto before = yarrick_test::GridTexts(grid);
  const struct {
    int col;
    long row;
    const char *text;
    std::string message;
  } refused[] = {
      {2, 1, "8", "\"8\" is not a valid type for label 79."},
      // Type 9 is good for label 79 but not for the label 5 pasted with it.
      {0, 1, "5\t9/2", "\"9/2\" is not a valid type for label 5."},
      {0, 2, "x5", brackley::kMsgInvalidLabel},
      // Label 0 does not open a sequence: the first row holds only its name.
      {0, 0, "0\t0", "\"0\" is not a valid type for label 0."},
  };
  for (const auto &r : refused) {
    SCOPED_TRACE(r.text);
    sink.Clear();
    yarrick_test::PasteFromAnotherProgram(*view, r.col, r.row, QString::fromLatin1(r.text));
    EXPECT_EQ(Shown(), std::vector<std::string>{r.message});
    EXPECT_EQ(yarrick_test::GridTexts(grid), before);
    // A refused paste leaves no undo record either, so a later undo cannot bring back a state the
    // user never saw.
    EXPECT_EQ(grid.GetUndoCount(), 0);
  }

  // Label 5 does not take type 9, but the label 79 pasted beside it does.
  sink.Clear();
  yarrick_test::PasteFromAnotherProgram(*view, 0, 2, QStringLiteral("79\t9/2"));
  EXPECT_TRUE(Shown().empty()) << testing::PrintToString(Shown());
  EXPECT_EQ(grid.QuickGetText(0, 2), "79");
  EXPECT_EQ(grid.QuickGetText(1, 2), "Sequence");
  EXPECT_EQ(grid.QuickGetText(2, 2), "9/2");
  // Label, text and type go in as one undo record, so a single undo restores all three cells.
  EXPECT_EQ(grid.GetUndoCount(), 1);
  ASSERT_TRUE(view->OnCommand(QB_ID_EDIT_UNDO));
  EXPECT_EQ(yarrick_test::GridTexts(grid), before);
}

// The message carries the label number as its second argument, and the label goes into the current
// row, here row 1, which has none.
TEST_F(UdsViewTest, InsertedLabelNumbersBringTheirTextAsUndoableEdits) {
  CUDSView *view = NewView({{"343", "UDSNAME"}, {"", ""}});
  ASSERT_NE(view, nullptr);
  CQBGridModel &grid = *view->GetGrid();
  grid.GotoCell(0, 1);
  const std::string before = grid.QuickGetText(1, 1);
  // Filling the rows may have set the flag; cleared here, it can only be set again by the
  // insertion.
  view->GetDocument()->SetModifiedFlag(false);
  view->OnQBMessage(QB_MSG_INSERT_LABEL, 4, nullptr);
  EXPECT_EQ(grid.QuickGetText(0, 1), "4");
  EXPECT_EQ(grid.QuickGetText(1, 1), settings->LabelTextOf(4, 1));
  EXPECT_TRUE(view->GetDocument()->IsModified());
  ASSERT_FALSE(grid.IsUndoListEmpty());
  ASSERT_TRUE(view->OnCommand(QB_ID_EDIT_UNDO));
  // The label and its text may be separate undo records, so undo runs until the list is empty
  // before the cells are compared with the start.
  while (!grid.IsUndoListEmpty()) {
    view->OnCommand(QB_ID_EDIT_UNDO);
  }
  EXPECT_EQ(grid.QuickGetText(0, 1), "");
  EXPECT_EQ(grid.QuickGetText(1, 1), before);
}

// The dialog is held for the view class as a whole, not by one view. It is made at the first
// command, hidden by Cancel, shown again by whichever view asks next, and destroyed with the last
// view. The steps below build on each other, so their order matters.
TEST_F(UdsViewTest, OneTypeDialogForAllViewsPostsToTheActiveView) {
  CUDSView *first = NewView({{"343", "N"}, {"79", ""}, {"", ""}});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(CUDSView::GetLabelTypeDialog(), nullptr);
  ASSERT_TRUE(first->OnCommand(brackley::ID_INSERT_LABEL_TYPE));
  CLabelTypeDlg *dialog = CUDSView::GetLabelTypeDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(first->GetCommandState(brackley::ID_INSERT_LABEL_TYPE), QBCommandState::Disabled);
  EXPECT_EQ(dialog->parentWidget(), frame.get());
  // Against the right edge of the screen, centred vertically.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QRect placed = dialog->frameGeometry();
  EXPECT_EQ(placed.right(), screen.right());
  // A dialog 300 high on a screen 600 high starts at 150; one taller than the screen starts at 0,
  // so its top stays visible.
  EXPECT_EQ(placed.top(), std::max(0, (screen.height() - placed.height()) / 2));

  // List positions 0 to 10 equal the type numbers, so setCurrentRow(7) below picks type 7.
  // Positions 11 and 12 are types 42 and 343.
  ASSERT_EQ(dialog->list->count(), 13);
  EXPECT_EQ(dialog->list->item(4)->text(), QStringLiteral("4 - Incr./Decr."));
  EXPECT_EQ(dialog->list->currentRow(), 0);
  EXPECT_FALSE(dialog->linked->isEnabled());
  EXPECT_EQ(dialog->linked->text(), QStringLiteral("1"));
  EXPECT_EQ(dialog->list->property("helpContextId").toInt(), 1001);
  EXPECT_EQ(dialog->linked->property("helpContextId").toInt(), 1002);
  for (int row : {7, 9}) {
    dialog->list->setCurrentRow(row);
    EXPECT_TRUE(dialog->linked->isEnabled()) << row;
  }
  // Type 8 lies between the two linked types, which shows that the field follows 7 and 9
  // themselves and not a range.
  dialog->list->setCurrentRow(8);
  EXPECT_FALSE(dialog->linked->isEnabled());

  // 7/12 into the row of label 79, no undo record.
  CQBGridModel &grid = *first->GetGrid();
  grid.GotoCell(2, 1);
  dialog->list->setCurrentRow(7);
  dialog->linked->setText(QStringLiteral("12"));
  dialog->insert->click();
  EXPECT_EQ(grid.QuickGetText(2, 1), ""); // queued
  QApplication::processEvents();
  EXPECT_EQ(grid.QuickGetText(2, 1), "7/12");
  // Unlike an inserted label, an inserted type cannot be undone, though it does mark the document
  // as modified.
  EXPECT_TRUE(grid.IsUndoListEmpty());
  EXPECT_TRUE(first->GetDocument()->IsModified());
  EXPECT_TRUE(dialog->isVisible());

  // A type the label may not take, and a row without a label: nothing changes or shows.
  dialog->list->setCurrentRow(0);
  dialog->insert->click();
  QApplication::processEvents();
  EXPECT_EQ(grid.QuickGetText(2, 1), "7/12");
  // CheckCell lets any type pass on a row without a label, but the dialog puts nothing there.
  grid.GotoCell(2, 2);
  dialog->insert->click();
  QApplication::processEvents();
  EXPECT_EQ(grid.QuickGetText(2, 2), "");
  EXPECT_TRUE(Shown().empty()) << testing::PrintToString(Shown());

  // The linked sequence must read 1 to 19; no selection is told.
  dialog->list->setCurrentRow(9);
  dialog->linked->setText(QStringLiteral("20"));
  dialog->insert->click();
  QApplication::processEvents();
  EXPECT_EQ(Shown().size(), 1u);
  // A good link number again, so that the next message can only come from the missing selection.
  dialog->linked->setText(QStringLiteral("2"));
  dialog->list->clearSelection();
  // A QListWidget keeps its current row apart from its selection, so both have to be cleared.
  dialog->list->setCurrentRow(-1);
  sink.Clear();
  dialog->insert->click();
  QApplication::processEvents();
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "No selection made.");

  // Cancel hides it; a second view shows the same dialog; it goes with the last view.
  dialog->cancel->click();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(first->GetCommandState(brackley::ID_INSERT_LABEL_TYPE), QBCommandState::Enabled);
  // Label 9 takes types 0, 3 and 8, so the 3 inserted below is accepted.
  CUDSView *second = NewView({{"343", "N"}, {"9", ""}});
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(CUDSView::GetViewCount(), 2);
  ASSERT_TRUE(second->OnCommand(brackley::ID_INSERT_LABEL_TYPE));
  EXPECT_EQ(CUDSView::GetLabelTypeDialog(), dialog);
  // Insertion goes to the active view: the second.
  second->GetGrid()->GotoCell(2, 1);
  dialog->list->setCurrentRow(3);
  dialog->insert->click();
  QApplication::processEvents();
  EXPECT_EQ(second->GetGrid()->QuickGetText(2, 1), "3");
  EXPECT_EQ(grid.QuickGetText(2, 2), "");

  // Both documents were edited: each asks before it closes.
  sink.Clear();
  // The answers have to be queued before the windows close, one for each document; No closes
  // without saving.
  sink.Script({platform::MessageResult::No, platform::MessageResult::No});
  frame->GetMdiArea()->closeAllSubWindows();
  QApplication::processEvents();
  EXPECT_EQ(Shown().size(), 2u);
  EXPECT_EQ(CUDSView::GetViewCount(), 0);
  // From here on the saved dialog, view and grid pointers refer to destroyed objects and may not
  // be used.
  EXPECT_EQ(CUDSView::GetLabelTypeDialog(), nullptr);
}

TEST_F(UdsViewTest, FindAndReplaceDialogsDisableTheirCommandsWhileOpen) {
  CUDSView *view = NewView({{"343", "N"}, {"5", "1"}});
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->OnCommand(QB_ID_EDIT_FIND));
  ASSERT_NE(view->GetFindDialog(), nullptr);
  // An open Find dialog disables Replace as well.
  EXPECT_EQ(view->GetCommandState(QB_ID_EDIT_REPLACE), QBCommandState::Disabled);
  view->GetFindDialog()->cancel->click();
  QApplication::processEvents();
  // Unlike the type dialog, a cancelled Find dialog is not kept for later: the view's pointer is
  // null once the events have run.
  EXPECT_EQ(view->GetFindDialog(), nullptr);
  EXPECT_FALSE(view->IsDialogOpen());
  EXPECT_EQ(view->GetCommandState(QB_ID_EDIT_FIND), QBCommandState::Enabled);
}

} // namespace
