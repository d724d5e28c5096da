// The grid control on the offscreen platform: typing, clipboard, paste, undo and redo go
// through real key and mouse events.
#include <quillary/gridctrl.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>
#include <suite_testing/qt_environment.h>

#include <memory>

namespace {

// The application lives from before the first test to after the last one, and is gone
// before the program's exit handlers run.

// gtest owns registered environments.
[[maybe_unused]] ::testing::Environment *const kQt = ::testing::AddGlobalTestEnvironment(
    new suite_testing::QtEnvironment<>("quillary_widget_tests"));

// Keeps the last modified flag the grid reported, so a test can see it return to false when the
// undo list runs empty.
struct ModifiedView : CQBViewEvents {
  void SetDocumentModified(bool on) override { modified = on; }
  bool modified = false;
};

// Shows a real grid widget for each test, with three columns and five rows, and feeds it key and
// mouse events. The grid works with pointers to the view and the cut/copy list, so both are
// declared before ctrl and outlive it; TearDown destroys the widget earlier still.
class GridCtrlTest : public ::testing::Test {
protected:
  void SetUp() override {
    ctrl = std::make_unique<CQBGridCtrl>(&view);
    ctrl->resize(500, 300);
    ctrl->show();
    // Mouse and key events need a window that is on screen. A failed ASSERT in SetUp also keeps
    // the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ctrl.get()));
    model().SetColHeader(3, "Point|Code|Note");
    model().SetRowHeader(5);
    model().SetCutCopyList(&cutCopy);
    ctrl->setFocus();
  }
  void TearDown() override { ctrl.reset(); }

  CQBGridModel& model() { return ctrl->GetModel(); }
  std::string T(int col, long row) { return model().QuickGetText(col, row); }
  QPoint Centre(int col, long row) { return ctrl->CellRect(col, row).center(); }
  void Click(int col, long row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mouseClick(ctrl->viewport(), Qt::LeftButton, mods, Centre(col, row));
  }
  // Sends the platform's key combination of a standard edit command.
  void Standard(QWidget* target, QKeySequence::StandardKey key) {
    const auto bindings = QKeySequence::keyBindings(key);
    // ASSERT returns from this helper alone; the calling test goes on with the failure recorded.
    ASSERT_FALSE(bindings.isEmpty());
    // A platform can list several bindings for one command; the first chord of the first binding
    // is sent.
    const QKeyCombination combo = bindings.first()[0];
    QTest::keyClick(target, combo.key(), combo.keyboardModifiers());
  }
  // One key press per character, also for characters beyond ASCII.
  static void Keys(QWidget* target, const QString& text) {
    // Walks UTF-16 units, so a character outside the basic plane would arrive as two presses.
    // Key_unknown names no key, so the text of the event is what the grid has to act on.
    for (QChar ch : text) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      // sendEvent delivers at once and takes no ownership, so the event can live on the stack.
      QApplication::sendEvent(target, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(target, &release);
    }
  }
  // Types text into a cell: the first key starts the edit, the rest go to the editor.
  void Type(const QString& text, Qt::Key end) {
    Keys(ctrl.get(), text.left(1));
    ASSERT_TRUE(model().IsEditing());
    ASSERT_TRUE(ctrl->GetEditor()->isVisible());
    Keys(ctrl->GetEditor(), text.mid(1));
    QTest::keyClick(ctrl->GetEditor(), end);
  }

  ModifiedView view;
  CQBGridCommands cutCopy;
  std::unique_ptr<CQBGridCtrl> ctrl;
};

TEST_F(GridCtrlTest, SetupAndWidthsInCharactersOfTheSystemFont) {
  EXPECT_EQ(model().GetDefFont()->GetLogFont().face, "Arial");
  const int x = QFontMetrics(QApplication::font()).horizontalAdvance(QLatin1Char('X'));
  // Widths are counted in X widths of the application font, although the grid's default font is
  // Arial. Without this check a width of 0 would let the comparisons below pass as 0 == 0.
  ASSERT_GT(x, 0);
  EXPECT_EQ(model().GetColWidth(0), 5 * x);  // "Point"
  model().SetColumnWidth(2, 12);
  EXPECT_EQ(model().GetColWidth(2), 12 * x);
  EXPECT_EQ(model().GetColumnWidthInChars(2), 12);
}

TEST_F(GridCtrlTest, TypingIntoCellsWithTabEnterAndEscape) {
  Click(0, 0);
  Type("12.5", Qt::Key_Tab);
  EXPECT_EQ(T(0, 0), "12.5");
  EXPECT_EQ(model().GetCurrentCol(), 1);
  EXPECT_FALSE(ctrl->GetEditor()->isVisible());
  Type(QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC"), Qt::Key_Return);  // "Café €"
  // The accented e and the euro sign take one byte each here, 0xE9 and 0x80, against two and three
  // bytes in UTF-8.
  EXPECT_EQ(T(1, 0), "Caf\xE9 \x80");  // stored as Windows-1252
  EXPECT_EQ(model().GetCurrentCol(), 0);
  EXPECT_EQ(model().GetCurrentRow(), 1);
  const int entries = model().GetUndoCount();
  Type("gone", Qt::Key_Escape);
  EXPECT_EQ(T(0, 1), "");
  EXPECT_EQ(model().GetUndoCount(), entries);  // a cancelled edit leaves no entry
  QTest::keyClick(ctrl.get(), Qt::Key_Tab, Qt::ShiftModifier);  // at column 0: stays
  EXPECT_EQ(model().GetCurrentCol(), 0);
  QTest::keyClick(ctrl.get(), Qt::Key_Up);
  EXPECT_EQ(model().GetCurrentRow(), 0);
  ctrl->grab();  // paints headings, cells, run-on text and the current cell
}

TEST_F(GridCtrlTest, CopyPasteBlockUndoAndRedo) {
  model().QuickSetText(0, 0, "P1");
  // The literal is split because c is a hex digit: in one piece the escape would run on into the
  // word.
  model().QuickSetText(1, 0, "\xC9" "cole");  // "École"
  model().QuickSetText(0, 1, "P2");
  model().QuickSetText(1, 1, "Fence");
  Click(0, 0);
  Click(1, 1, Qt::ShiftModifier);
  EXPECT_EQ(model().GetSelectedCells().size(), 4u);
  Standard(ctrl.get(), QKeySequence::Copy);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("P1\t\xC3\x89" "cole\nP2\tFence"));

  Click(1, 2);
  Standard(ctrl.get(), QKeySequence::Paste);
  EXPECT_EQ(T(1, 2), "P1");
  EXPECT_EQ(T(2, 2), "\xC9" "cole");
  EXPECT_EQ(T(1, 3), "P2");
  EXPECT_EQ(T(2, 3), "Fence");
  EXPECT_TRUE(view.modified);
  // Two rows pasted at row 2 end on row 3, before the last row, so no rows are added.
  EXPECT_EQ(model().GetNumberRows(), 5);

  Click(0, 4);  // the last row: room is made first
  Standard(ctrl.get(), QKeySequence::Paste);
  EXPECT_EQ(model().GetNumberRows(), 7);
  EXPECT_EQ(T(0, 5), "P2");
  EXPECT_EQ(T(-1, 6), "7");

  // One step takes back both the pasted cells and the two rows added for them.
  Standard(ctrl.get(), QKeySequence::Undo);
  EXPECT_EQ(model().GetNumberRows(), 5);
  EXPECT_EQ(T(0, 4), "");
  Standard(ctrl.get(), QKeySequence::Undo);
  EXPECT_EQ(T(1, 2), "");
  EXPECT_EQ(T(2, 3), "");
  Standard(ctrl.get(), QKeySequence::Undo);  // the Copy's own entry
  EXPECT_TRUE(model().IsUndoListEmpty());
  EXPECT_FALSE(view.modified);
  // Redo follows the order of the original actions: the copy's entry, which changes nothing, then
  // the first paste, and further down the second paste with its two rows.
  Standard(ctrl.get(), QKeySequence::Redo);
  Standard(ctrl.get(), QKeySequence::Redo);
  EXPECT_EQ(T(1, 2), "P1");
  EXPECT_EQ(T(2, 3), "Fence");
  Standard(ctrl.get(), QKeySequence::Redo);
  EXPECT_EQ(model().GetNumberRows(), 7);
  EXPECT_EQ(T(1, 4), "\xC9" "cole");
  EXPECT_TRUE(view.modified);
  ctrl->grab();
}

// Paste is offered while the clipboard holds text, whoever put it there, and no longer once
// it is cleared; what the grid learned is not kept past a change of the clipboard.
TEST_F(GridCtrlTest, PasteIsOfferedWhileTheClipboardHoldsText) {
  QClipboard *clipboard = QGuiApplication::clipboard();
  // The clipboard belongs to the application and not to the test, so text left by an earlier test
  // has to go first.
  clipboard->clear();
  EXPECT_FALSE(model().CanPaste());
  clipboard->setText(QStringLiteral("12.5\t22.5"));
  EXPECT_TRUE(model().CanPaste());
  // Asked twice because the second answer may come from what the first one learned; both must
  // agree.
  EXPECT_TRUE(model().CanPaste());
  clipboard->clear();
  EXPECT_FALSE(model().CanPaste());
  clipboard->setText(QString());
  EXPECT_FALSE(model().CanPaste());
  clipboard->setText(QStringLiteral("x"));
  Click(0, 0);
  // The cut/copy list is empty in this test, so the x has to come from the clipboard text.
  Standard(ctrl.get(), QKeySequence::Paste);
  EXPECT_EQ(T(0, 0), "x");
  clipboard->clear();
  EXPECT_FALSE(model().CanPaste());
}

TEST_F(GridCtrlTest, CutClearsCellsAndDeleteKeyClears) {
  model().QuickSetText(0, 0, "a");
  model().QuickSetText(1, 0, "b");
  Click(0, 0);
  Standard(ctrl.get(), QKeySequence::Cut);
  EXPECT_EQ(T(0, 0), "");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("a"));
  Click(1, 0);
  QTest::keyClick(ctrl.get(), Qt::Key_Delete);
  EXPECT_EQ(T(1, 0), "");
  Standard(ctrl.get(), QKeySequence::Undo);
  EXPECT_EQ(T(1, 0), "b");
  Standard(ctrl.get(), QKeySequence::Undo);
  EXPECT_EQ(T(0, 0), "a");
}

TEST_F(GridCtrlTest, UndoDuringAnEditAbandonsIt) {
  Click(2, 1);
  QTest::keyClicks(ctrl.get(), "w");
  ASSERT_TRUE(ctrl->GetEditor()->isVisible());
  QTest::keyClicks(ctrl->GetEditor(), "ip");
  // The key goes to the editor widget, yet it must reach the grid's undo and close the edit, with
  // no redo entry for text that was not committed.
  Standard(ctrl->GetEditor(), QKeySequence::Undo);
  EXPECT_FALSE(model().IsEditing());
  EXPECT_FALSE(ctrl->GetEditor()->isVisible());
  EXPECT_EQ(T(2, 1), "");
  EXPECT_TRUE(model().IsUndoListEmpty());
  EXPECT_TRUE(model().IsRedoListEmpty());
}

TEST_F(GridCtrlTest, ClickingElsewhereCommitsTheEdit) {
  Click(0, 2);
  QTest::keyClicks(ctrl.get(), "7");
  EXPECT_TRUE(model().IsEditing());
  // The click has to store the pending 7 in column 0, row 2 before the current cell moves to
  // column 1, row 3.
  Click(1, 3);
  EXPECT_FALSE(model().IsEditing());
  EXPECT_EQ(T(0, 2), "7");
  EXPECT_EQ(model().GetCurrentCol(), 1);
  EXPECT_EQ(model().GetCurrentRow(), 3);
}

TEST_F(GridCtrlTest, RowHeadingClickSelectsTheRowAndBorderDragSizesAColumn) {
  QTest::mouseClick(ctrl->viewport(), Qt::LeftButton, Qt::NoModifier, Centre(-1, 3));
  EXPECT_EQ(model().GetSelectedBlocks(), (std::vector<QBBlock>{{0, 3, 2, 3}}));
  const QRect heading = ctrl->CellRect(0, -1);
  // QRect::right is the last pixel inside the heading, so one more is the first pixel past the
  // column, where a press starts sizing instead of selecting.
  const QPoint border(heading.right() + 1, heading.center().y());
  const int before = model().GetColWidth(0);
  QTest::mousePress(ctrl->viewport(), Qt::LeftButton, Qt::NoModifier, border);
  QTest::mouseMove(ctrl->viewport(), border + QPoint(25, 0));
  QTest::mouseRelease(ctrl->viewport(), Qt::LeftButton, Qt::NoModifier, border + QPoint(25, 0));
  EXPECT_EQ(model().GetColWidth(0), before + 25);
}

TEST_F(GridCtrlTest, ScrollsToKeepTheCurrentCellInView) {
  model().SetRowHeader(100);
  Click(0, 0);
  // Forty steps down pass the bottom of the 300 pixel window, so the view has to scroll to keep
  // up.
  for (int i = 0; i < 40; ++i) {
    QTest::keyClick(ctrl.get(), Qt::Key_Down);
  }
  EXPECT_EQ(model().GetCurrentRow(), 40);
  EXPECT_GT(ctrl->verticalScrollBar()->value(), 0);
  EXPECT_TRUE(ctrl->viewport()->rect().contains(Centre(0, 40)));
  ctrl->grab();
}

}  // namespace
