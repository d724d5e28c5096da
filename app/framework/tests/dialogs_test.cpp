// The find, replace, go-to and insert-label dialogs on the offscreen platform.
#include <quillary/columndialogs.h>
#include <quillary/dialogs.h>
#include <quillary/mdiframe.h>
#include <quillary/view.h>

#include <platform/messages.h>
#include <qbsettings/settings.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Points the document at a command list of its own, which the view hands to its grid in
// OnInitialUpdate.
class ListDoc : public CQBDocument {
public:
  ListDoc() { m_pCutCopyList = &list; }
  CQBGridCommands list;
};

// Records each label message with its dialog pointer before writing the number, so a test can
// check both the delivery and the effect on the grid. The pointer is only compared, never
// followed.
class LabelView : public CQBView {
public:
  using CQBView::CQBView;
  std::vector<std::pair<int, void*>> inserted;

protected:
  void OnInsertLabelNumber(int label, void* dialog) override {
    inserted.push_back({label, dialog});
    WriteLabelNumber(label);
  }
};

// Gives each test a four-row grid with labels 5, 6, 5, 7 in column 0 and a to d in column 2.
// Member order matters: the document comes before the view, which signs off from it when
// destroyed, and the sink comes before the scope object that refers to it.
class DialogsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Comes before the cells are filled, so the grid already has the document's command list when
    // they are written.
    view.OnInitialUpdate();
    CQBGridModel& grid = *view.GetGrid();
    grid.SetColHeader(3, "Label|Name|Value");
    grid.SetRowHeader(4);
    const char* rows[4][2] = {{"5", "a"}, {"6", "b"}, {"5", "c"}, {"7", "d"}};
    for (long r = 0; r < 4; ++r) {
      grid.QuickSetText(0, r, rows[r][0]);
      grid.QuickSetText(2, r, rows[r][1]);
    }
    // The searches below count from the current cell, so each test begins at row 0.
    grid.GotoCell(0, 0);
  }
  ListDoc doc;
  LabelView view{&doc};
  platform::RecordingMessageSink sink;
  platform::ScopedMessageSink installed{sink};
};

// Every caption with a mnemonic names the control it leads to, so that the mnemonic shows
// underlined rather than as an ampersand ("Fi&nd What:").
TEST_F(DialogsTest, CaptionsShowTheirMnemonicsNotAmpersands) {
  CFindDlg find(&view);
  CReplaceDlg replace(&view);
  CQBColumnFindDlg columnFind(&view, {"Name", "Value"}, 1020, 20);
  CQBColumnReplaceDlg columnReplace(&view, {"Name", "Value"}, 1020);
  for (QDialog* dialog : std::initializer_list<QDialog*>{&find, &replace, &columnFind, &columnReplace}) {
    // Counts the captions checked, because a dialog without any would otherwise pass with an empty
    // loop.
    int withMnemonic = 0;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
      if (!label->text().contains(QLatin1Char('&')))
        continue;
      ++withMnemonic;
      // Must be an ASSERT: the next line follows the buddy pointer.
      ASSERT_NE(label->buddy(), nullptr) << dialog->windowTitle().toStdString() << ": " << label->text().toStdString();
      EXPECT_EQ(label->buddy()->window(), dialog);
    }
    EXPECT_GT(withMnemonic, 0) << dialog->windowTitle().toStdString();
  }
  // "Fi&nd What:" leads to the data mask, "&Label" to the label mask.
  for (QLabel* label : find.findChildren<QLabel*>()) {
    if (label->text() == QStringLiteral("Fi&nd What:")) {
      EXPECT_EQ(label->buddy(), find.dataEdit);
    }
    if (label->text() == QStringLiteral("&Label")) {
      EXPECT_EQ(label->buddy(), find.labelEdit);
    }
  }
}

TEST_F(DialogsTest, FindDialogSearchesWithItsFields) {
  CFindDlg* find = view.OpenFindDialog();
  EXPECT_EQ(find->windowTitle(), "Find Entry");
  EXPECT_TRUE(find->downButton->isChecked());
  EXPECT_EQ(find->labelEdit->maxLength(), 10);
  EXPECT_EQ(find->dataEdit->maxLength(), 256);
  find->labelEdit->setText("5");
  find->dataEdit->setText("*");
  // The search starts past the current row: from row 0 the next label 5 is in row 2, although row
  // 0 matches too. Searching up from row 2 then leads back to row 0.
  find->findNext->click();
  EXPECT_EQ(view.GetGrid()->GetCurrentRow(), 2);
  find->upButton->setChecked(true);
  find->findNext->click();
  EXPECT_EQ(view.GetGrid()->GetCurrentRow(), 0);
  // No row has label 9, and this is the only search here that produces a message.
  find->labelEdit->setText("9");
  find->findNext->click();
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{
                              "OV Fenwray has finished searching the document. The search item was not found."}));
}

TEST_F(DialogsTest, ReplaceDialogReplacesAll) {
  CReplaceDlg* replace = view.OpenReplaceDialog();
  EXPECT_EQ(replace->windowTitle(), "Replace Entry");
  replace->findLabel->setText("5");
  replace->findData->setText("*");
  replace->replaceLabel->setText("8");
  replace->replaceData->setText("x");
  // Rows 0 and 2 carry label 5 and the cursor is on row 0, so the count of 2 shows that the
  // current row is included.
  replace->replaceAll->click();
  EXPECT_EQ(view.GetGrid()->QuickGetText(0, 2), "8");
  EXPECT_EQ(view.GetGrid()->QuickGetText(2, 0), "x");
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{
                              "OV Fenwray has completed its search of the document and has made 2 replacements."}));
  replace->findLabel->setText("6");
  // Puts the cursor on the only row with label 6, so that Replace has a match to change in place.
  view.GetGrid()->GotoCell(0, 1);
  replace->replace->click();
  EXPECT_EQ(view.GetGrid()->QuickGetText(0, 1), "8");
  replace->findNext->click();
  // One message comes from Replace All; the Replace and Find Next clicks together add the other
  // two, as no label 6 is left.
  EXPECT_EQ(sink.Texts().size(), 3u);
}

// Replace All's closing message counts what it did, in the singular for one.
TEST_F(DialogsTest, ReplaceAllCountsItsReplacements) {
  CReplaceDlg *replace = view.OpenReplaceDialog();
  const std::pair<const char *, const char *> cases[] = {
      {"9", "made 0 replacements."}, {"6", "made 1 replacement."}, {"5", "made 2 replacements."}};
  // All three cases work on the same grid, one after the other. That holds because replaced rows
  // get label 8, which no case looks for, so 9 finds none, 6 finds row 1, and 5 still finds rows 0
  // and 2.
  for (const auto &[label, made] : cases) {
    // Without this the sink would still hold the message of the previous case.
    sink.Clear();
    replace->findLabel->setText(label);
    replace->findData->setText("*");
    replace->replaceLabel->setText("8");
    replace->replaceData->setText("x");
    replace->replaceAll->click();
    EXPECT_EQ(
        sink.Texts(),
        std::vector<std::string>{
            std::string("OV Fenwray has completed its search of the document and has ") + made});
  }
}

TEST_F(DialogsTest, GoToStaysOpenUntilTheRowExists) {
  CGotoLineDlg dialog(4, &view);
  EXPECT_EQ(dialog.rowEdit->text(), "1");
  int tries = 0;
  // Each run types one answer and queues the next only while the dialog is still open. The limit
  // of 4 keeps the index inside the table if even "3" were refused.
  std::function<void()> answer = [&] {
    ++tries;
    const char* texts[] = {"0", "70000", "5", "3"};
    dialog.rowEdit->setText(texts[tries - 1]);
    dialog.goTo->click();
    if (dialog.isVisible() && tries < 4) {
      QTimer::singleShot(0, answer);
    }
  };
  // exec() blocks in its own event loop, so the first answer must be queued before it and is given
  // once that loop runs.
  QTimer::singleShot(0, answer);
  ASSERT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_EQ(tries, 4);
  EXPECT_EQ(dialog.GetRow(), 3);
  EXPECT_EQ(sink.Texts().size(), 2u);  // 0 and 70000; 5 is refused silently
}

TEST_F(DialogsTest, InsertLabelReachesTheActiveViewAsAQueuedMessage) {
  CQBSettings settings;
  CQBMultiDocTemplate docTemplate(640, "\nList\nList\nList files (*.lst)\n.lst", QBResourceSet{},
                                  [] { return std::make_unique<ListDoc>(); },
                                  [](CQBDocument* d) { return std::make_unique<LabelView>(d); });
  CQBMDIFrameWnd frame;
  frame.LoadFrame(501);
  frame.show();
  CQBDocument* listDoc = docTemplate.OpenDocumentFile("");
  ASSERT_NE(frame.CreateDocumentWindow(listDoc), nullptr);
  // The cast holds because the template's view factory creates nothing but LabelView objects.
  auto* active = static_cast<LabelView*>(frame.GetActiveView());
  ASSERT_NE(active, nullptr);
  active->GetGrid()->SetColHeader(3, "Label|Name|Value");
  active->GetGrid()->SetRowHeader(2);
  // The current cell is in column 2 on purpose: the number must still land in column 0 of this
  // row.
  active->GetGrid()->GotoCell(2, 0);

  CLabelInsertDlg dialog(&frame);
  EXPECT_EQ(dialog.windowTitle(), "Insert Label Number");
  EXPECT_FALSE(dialog.isVisible());
  ASSERT_GT(dialog.list->count(), 1);
  EXPECT_EQ(dialog.list->currentRow(), 0);
  EXPECT_EQ(dialog.list->item(dialog.list->count() - 1)->text(), "343 - UDS file");
  std::vector<std::pair<int, CLabelInsertDlg*>> signalled;
  // Listens to the dialog's signal too, since one insert is to reach both the active view and any
  // connected slot.
  QObject::connect(&dialog, &CLabelInsertDlg::labelInserted,
                   [&](int label, CLabelInsertDlg* d) { signalled.push_back({label, d}); });

  // Selects the last entry, "343 - UDS file", whose leading number is the label expected below.
  dialog.list->setCurrentRow(dialog.list->count() - 1);
  dialog.insert->click();
  EXPECT_TRUE(active->inserted.empty());  // posted, not sent
  // Runs the event loop once so that the posted message reaches the view.
  QApplication::processEvents();
  ASSERT_EQ(active->inserted.size(), 1u);
  EXPECT_EQ(active->inserted[0], (std::pair<int, void*>{343, &dialog}));
  EXPECT_EQ(signalled, (std::vector<std::pair<int, CLabelInsertDlg*>>{{343, &dialog}}));
  EXPECT_EQ(active->GetGrid()->QuickGetText(0, 0), "343");
  // WriteLabelNumber adds one undo entry, so one insert can be undone in one step.
  EXPECT_EQ(active->GetGrid()->GetUndoCount(), 1);
  EXPECT_TRUE(listDoc->IsModified());

  // With no entry selected, Insert must report an error. It is the only box in the sink, so the
  // successful insert before it showed none.
  dialog.list->clearSelection();
  dialog.insert->click();
  const auto boxes = sink.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No selection made.");
  EXPECT_EQ(boxes[0].caption, "Error");

  dialog.show();
  // Set by hand so that the 0 checked after Cancel is known to come from the dialog's closing.
  dialog.GetModel().shown = 1;
  dialog.cancel->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.GetModel().shown, 0);
  frame.GetMdiArea()->closeAllSubWindows();
  // Delivers events still pending from the closed windows while the dialog, frame and template
  // exist.
  QApplication::processEvents();
}

}  // namespace
