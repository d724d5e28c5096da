// The grid view on the offscreen platform: the defaults through real keys, the find and
// replace dialogs' lifetime, and printing to PDF.
#include <quillary/view.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrinter>
#include <QStyle>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// A real view is shown and driven with keys, commands and messages, and the effects are read from
// the grid model, the document and the dialogs. The fixture ties a document with its own command
// list to a three-column view whose middle column is read-only. Closing a dialog works through a
// posted message, so a test has to run processEvents before it can see the deletion or the
// commands enabled again. The last test compares the page count in the layout, in the return value
// of PrintTo and in the PDF itself.
class ListDoc : public CQBDocument {
public:
  ListDoc() { m_pCutCopyList = &list; }
  CQBGridCommands list;
};

// The layout of the instrument-file views: label, read-only name, value.
class LabelView : public CQBView {
public:
  using CQBView::CQBView;
  void OnInitialUpdate() override {
    CQBView::OnInitialUpdate();
    GetGrid()->SetColHeader(3, "Label|Name|Value");
    GetGrid()->SetColReadOnly(1);
    // An empty source still gets one row, because typing into the last row is how further rows
    // come about.
    GetGrid()->SetRowHeader(std::max(1L, GetDocument()->m_dataSource.GetNumRows()));
  }
};

class ViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    view = std::make_unique<LabelView>(&doc);
    view->resize(500, 300);
    view->OnInitialUpdate();
    view->show();
    // The focus set below needs a window that is on screen. A failed assertion in SetUp also keeps
    // the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    grid().GotoCell(0, 0);
    view->GetControl()->setFocus();
  }
  CQBGridModel& grid() { return *view->GetGrid(); }
  // Sends the characters one by one, then the closing key to the editor. The text must not be
  // empty, since its first character is what opens the edit.
  void Type(const QString& text, Qt::Key end) {
    QWidget* target = view->GetControl();
    for (QChar ch : text) {
      // Chosen anew for each character: with "57", the 5 goes to the control and starts the edit,
      // and the 7 then goes to the editor.
      QWidget* to = grid().IsEditing() ? static_cast<QWidget*>(view->GetControl()->GetEditor()) : target;
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(to, &press);
    }
    QTest::keyClick(view->GetControl()->GetEditor(), end);
  }

  ListDoc doc;
  // Declared after doc so that it is destroyed first; the view was built with a pointer to that
  // document.
  std::unique_ptr<LabelView> view;
};

TEST_F(ViewTest, TypingIntoTheLastRowAddsARowAndEscapeAddsNone) {
  ASSERT_EQ(grid().GetDataSource(), &doc.m_dataSource);
  EXPECT_EQ(grid().GetNumberRows(), 1);
  // Escape drops the typed 7, so neither a row nor the modified flag may result. Return then
  // commits the 5 through the same path, and the grid grows from 1 to 2 rows.
  Type("7", Qt::Key_Escape);
  EXPECT_EQ(grid().GetNumberRows(), 1);
  EXPECT_FALSE(doc.IsModified());
  Type("5", Qt::Key_Return);
  EXPECT_EQ(grid().QuickGetText(0, 0), "5");
  EXPECT_EQ(grid().GetNumberRows(), 2);
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(ViewTest, ArrowKeysSkipTheReadOnlyColumn) {
  QTest::keyClick(view->GetControl(), Qt::Key_Right);
  EXPECT_EQ(grid().GetCurrentCol(), 2);
  QTest::keyClick(view->GetControl(), Qt::Key_Left);
  EXPECT_EQ(grid().GetCurrentCol(), 0);
}

TEST_F(ViewTest, UndoAndRedoCommandsFollowTheModifiedFlag) {
  Type("5", Qt::Key_Return);
  // The edit is the only undo entry, so taking it back returns the document to its unmodified
  // state.
  ASSERT_TRUE(view->OnCommand(QB_ID_EDIT_UNDO));
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(view->GetCommandState(QB_ID_EDIT_REDO), QBCommandState::Enabled);
  ASSERT_TRUE(view->OnCommand(QB_ID_EDIT_REDO));
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(ViewTest, FitWidthResizesTheParentFrame) {
  QWidget frame;
  // The frame is the Qt parent and deletes this view, so it needs no delete here. It shares doc
  // with the fixture's view.
  auto* inner = new LabelView(&doc, &frame);
  inner->OnInitialUpdate();
  frame.resize(800, 300);
  const int expected = inner->FitWidth(inner->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  EXPECT_EQ(expected, inner->GetGrid()->GetSH_Width() + inner->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                          20 + inner->GetGrid()->GetColWidth(0) + inner->GetGrid()->GetColWidth(1) +
                          inner->GetGrid()->GetColWidth(2));
  inner->OnCommand(QB_ID_FIT_WINDOW);
  EXPECT_EQ(frame.width(), expected);
  // The command changes only the width; the height set by resize must survive.
  EXPECT_EQ(frame.height(), 300);
}

TEST_F(ViewTest, ClosedDialogsAreDeletedByTheirOwnViewOnly) {
  // A QPointer becomes null when its object is deleted, so the checks below can prove deletion
  // without touching freed memory.
  QPointer<CFindDlg> find = view->OpenFindDialog();
  ASSERT_TRUE(find);
  EXPECT_EQ(view->OpenFindDialog(), find.data());  // one of each
  QPointer<CReplaceDlg> replace = view->OpenReplaceDialog();
  // Another view's dialog closing is none of this view's business.
  ListDoc otherDoc;
  LabelView other(&otherDoc);
  QPointer<CFindDlg> foreign = other.OpenFindDialog();
  // The message carries the dialog it speaks of. This view must compare that pointer with its own
  // dialogs and ignore a stranger, otherwise both pointers below could go null.
  view->OnQBMessage(QB_MSG_FIND_CLOSED, 0, foreign.data());
  EXPECT_TRUE(find);
  EXPECT_TRUE(foreign);

  find->cancel->click();  // posts 11114
  // The click only queues the message, so the dialog is not deleted while its own button is still
  // handling the click.
  EXPECT_TRUE(find);
  QApplication::processEvents();
  EXPECT_FALSE(find);
  EXPECT_EQ(view->GetFindDialog(), nullptr);
  replace->cancel->click();
  QApplication::processEvents();
  EXPECT_FALSE(replace);
  // A dialog left open goes with its view, once.
  view->OpenReplaceDialog();
  view.reset();
  QApplication::processEvents();
}

TEST_F(ViewTest, OfferedFindAndReplaceAreDisabledWhileTheirDialogIsOpen) {
  // A view that does not offer them greys both commands of the shared Search menu.
  EXPECT_EQ(view->GetCommandState(QB_ID_EDIT_FIND), QBCommandState::Disabled);
  EXPECT_EQ(view->GetCommandState(QB_ID_EDIT_REPLACE), QBCommandState::Disabled);
  EXPECT_FALSE(view->OnCommand(QB_ID_EDIT_REPLACE));
  EXPECT_EQ(view->GetFindDialog(), nullptr);

  struct SearchView : LabelView {
    // Offering the commands is opt-in; without this call both stay Disabled, as the fixture's view
    // shows above.
    explicit SearchView(CQBDocument* document) : LabelView(document) { OfferFindReplace(); }
  };
  ListDoc searchDoc;
  SearchView search(&searchDoc);
  search.OnInitialUpdate();
  for (int id : {QB_ID_EDIT_FIND, QB_ID_EDIT_REPLACE}) {
    EXPECT_EQ(search.GetCommandState(id), QBCommandState::Enabled) << id;
  }
  ASSERT_TRUE(search.OnCommand(QB_ID_EDIT_FIND));
  QPointer<CFindDlg> find = search.GetFindDialog();
  ASSERT_TRUE(find);
  EXPECT_TRUE(search.IsDialogOpen());
  // One open dialog blocks both commands, so Find and Replace are never offered side by side here.
  EXPECT_EQ(search.GetCommandState(QB_ID_EDIT_REPLACE), QBCommandState::Disabled);
  // Another dialog's closing message leaves the flag.
  search.OnQBMessage(QB_MSG_REPLACE_CLOSED, 0, find.data());
  EXPECT_TRUE(search.IsDialogOpen());
  find->cancel->click();
  QApplication::processEvents();
  EXPECT_FALSE(find);
  EXPECT_FALSE(search.IsDialogOpen());
  EXPECT_EQ(search.GetCommandState(QB_ID_EDIT_FIND), QBCommandState::Enabled);

  ASSERT_TRUE(search.OnCommand(QB_ID_EDIT_REPLACE));
  QPointer<CReplaceDlg> replace = search.GetReplaceDialog();
  ASSERT_TRUE(replace);
  EXPECT_EQ(search.GetCommandState(QB_ID_EDIT_FIND), QBCommandState::Disabled);
  replace->cancel->click();
  QApplication::processEvents();
  EXPECT_FALSE(replace);
  EXPECT_FALSE(search.IsDialogOpen());
}

TEST_F(ViewTest, LongGridPrintsThePagesItsLayoutGave) {
  const long rows = 300;
  grid().SetRowHeader(rows);
  for (long r = 0; r < rows; ++r) {
    grid().QuickSetText(0, r, std::to_string(r % 90));
    grid().QuickSetText(2, r, "value " + std::to_string(r));
  }
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QString file = temp.filePath(QStringLiteral("grid.pdf"));
  QPrinter printer(QPrinter::ScreenResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(file);
  printer.setPageSize(QPageSize(QPageSize::A4));
  const int printed = view->PrintTo(printer);
  const auto& pages = view->GetPrintPages();
  // Guards front and back below and makes sure that the 300 rows really spread over several pages.
  ASSERT_GT(pages.size(), 1u);
  EXPECT_EQ(printed, static_cast<int>(pages.size()));
  EXPECT_FALSE(view->IsPrinting());
  // The options are read after printing, so these values are the defaults that PrintTo leaves in
  // place.
  EXPECT_TRUE(view->GetPrintOptions().rowHeadings);
  EXPECT_EQ(view->GetPrintOptions().topMargin, 20);
  EXPECT_EQ(pages.front().firstRow, 0);
  EXPECT_EQ(pages.back().lastRow, rows - 1);

  // Binary mode keeps the bytes as written, which the plain search through the PDF relies on.
  std::ifstream in(file.toStdString(), std::ios::binary);
  const std::string pdf{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  int count = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1)) {
    // "/Type /Page" is also the start of "/Type /Pages", the node of the page tree. Comparing 12
    // characters leaves those nodes out, so only single pages are counted.
    if (pdf.compare(at, 12, "/Type /Pages") != 0) {
      ++count;
    }
  }
  EXPECT_EQ(count, printed);
}

}  // namespace
