// The editor's Qt window, offscreen.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <suite_testing/qt_environment.h>

#include "editor_fakes.h"
#include "layout.h"
#include "platform/messages.h"
#include "suite_qt/qt_services.h"
#include "suite_testing/temp_dir.h"
#include "window.h"

namespace {

using namespace trackel3d;
using trackel3d::ui::EditorWindow;
using trackel3d::ui::GridView;

// The initializer runs before main, so the environment is registered before the tests start.
// GoogleTest takes ownership of the object, and the pointer exists only to give the call a place
// at namespace scope.
[[maybe_unused]] ::testing::Environment* const kQt =
    ::testing::AddGlobalTestEnvironment(new suite_testing::QtEnvironment<>("trackel3d_tests"));

// Gives each test its own folder, registry file and message sink, so that layouts, settings and
// message boxes stay out of the user's own and can be inspected. Message boxes are recorded or
// answered from a script instead of being shown.
class WindowTest : public ::testing::Test {
 protected:
  WindowTest() {
    // The column widths are shared by the whole program, not held by a window, so a fixed value is
    // put back here before the window is built.
    tk3d_ColumnWidths().fill(12);
    window = std::make_unique<EditorWindow>(dir.File("OV Fenwray.ini"));
    // A null path opens no file: the window starts with an empty set named noname.tkl.
    window->Open(nullptr);
  }
  // Asks the model for the display text, so the tests see what the grid paints, with decimals and
  // padding, and not the stored record.
  std::string Cell(GridView* grid, int row, int column) {
    return grid->model()->data(grid->model()->index(row, column), Qt::DisplayRole).toString().toStdString();
  }

  // The order of these members matters. The folder comes first because the registry path is built
  // from it, and the window comes last so that it is destroyed while the sink and the registry
  // file are still in place.
  suite_testing::TempDir dir;
  trackel3d::testing::ScopedRegistryFile registry{dir.File("registry")};
  platform::RecordingMessageSink sink;
  platform::ScopedMessageSink installed{sink};
  std::unique_ptr<EditorWindow> window;
};

TEST_F(WindowTest, StartsOnTheHorizontalPage) {
  EXPECT_EQ(window->windowTitle().toStdString(), "Trackel 3D Editor - noname.tkl - Horizontal Alignment");
  EXPECT_EQ(window->minimumSize(), QSize(550, 300));
  EXPECT_NE(window->minimumSize(), window->maximumSize());  // resizable
  // The default button is the one Return presses. Copy has autoDefault off, so gaining the focus
  // does not make it the default in place of Close.
  EXPECT_TRUE(window->CloseButton()->isDefault());
  EXPECT_FALSE(window->CopyButton()->autoDefault());
  EXPECT_EQ(window->LeftGrid()->model()->columnCount({}), 5);
  EXPECT_EQ(window->LeftGrid()->model()->headerData(0, Qt::Horizontal).toString().toStdString(), "Station");
}

// Pins the order of the items as well as their ids, which travel in each action's data. A
// separator would appear as an entry with empty text and id 0, so the list also shows that there
// is none.
TEST_F(WindowTest, TheMenuItemsAndTheirIds) {
  ASSERT_EQ(window->Menu()->objectName().toStdString(), "Trackel3dMenu");
  std::vector<std::pair<int, std::string>> items;
  for (QAction* menu : window->Menu()->actions())
    for (QAction* item : menu->menu()->actions())
      items.emplace_back(item->data().toInt(), menu->text().toStdString() + " / " + item->text().toStdString());
  const std::vector<std::pair<int, std::string>> expected = {
      {1600, "&File / New"},
      {1601, "&File / Open..."},
      {1602, "&File / Save file set"},
      {1603, "&File / Save file set as..."},
      {1604, "&File / Validate data"},
      {1605, "&File / Exit"},
      {1606, "&Edit / Undo"},
      {1622, "&Edit / Select all"},
      {1607, "&Edit / Clear rows"},
      {1608, "&Edit / Delete rows"},
      {1609, "&Edit / Insert blank row"},
      {1610, "&Edit / Find segment..."},
      {1611, "&Edit / Properties..."},
      {1612, "&View / Main"},
      {1613, "&View / Horizontal alignment"},
      {1614, "&View / Vertical alignment"},
      {1615, "&View / Typical cross-section"},
      {1616, "&View / Template placement"},
      {1617, "&View / Template cross-slope change"},
      {1618, "&Settings / Undo buffer..."},
      {1619, "&Settings / Spiral definition..."},
      {1620, "&Settings / Vertical curve definition..."},
      {1621, "&Settings / Cross-slope definition..."},
  };
  EXPECT_EQ(items, expected);
  // The page items act as one exclusive group: choosing a page checks its item and clears the one
  // before. Find segment is available on the Main page but not on the cross-section page.
  EXPECT_TRUE(window->Action(kCmdViewHal)->isChecked());
  window->Action(kCmdViewXsect)->trigger();
  EXPECT_TRUE(window->Action(kCmdViewXsect)->isChecked());
  EXPECT_FALSE(window->Action(kCmdViewHal)->isChecked());
  EXPECT_FALSE(window->Action(kCmdFindSegment)->isEnabled());
  window->Action(kCmdViewMain)->trigger();
  EXPECT_TRUE(window->Action(kCmdFindSegment)->isEnabled());
}

TEST_F(WindowTest, SingleAndSplitPages) {
  EXPECT_FALSE(window->RightGrid()->isVisible());
  EXPECT_FALSE(window->LeftLabel()->isVisible());
  EXPECT_FALSE(window->CopyButton()->isVisible());
  // On a single page the left grid stretches to the right edge of the hidden right grid, which
  // keeps its geometry while hidden.
  EXPECT_EQ(window->LeftGrid()->geometry().right(), window->RightGrid()->geometry().right());
  window->Action(kCmdViewPlace)->trigger();
  EXPECT_TRUE(window->RightGrid()->isVisible());
  EXPECT_EQ(window->LeftLabel()->text().toStdString(), "Left side");
  EXPECT_EQ(window->RightLabel()->text().toStdString(), "Right side");
  EXPECT_TRUE(window->LeftLabel()->isVisible());
  EXPECT_EQ(window->CopyButton()->text().toStdString(), "&Copy");
  EXPECT_LT(window->LeftGrid()->geometry().right(), window->RightGrid()->x());
  window->LeftGrid()->setFocus();
  QApplication::processEvents();
  // The focus notice is given to the editor directly, so the caption checks do not depend on how
  // the platform delivers focus. The arrows point away from the side that has the focus, in the
  // direction of the copy.
  window->Editor().OnGridFocus(kLeftCells);
  EXPECT_EQ(window->CopyButton()->text().toStdString(), ">> &Copy >>");
  window->Editor().OnGridFocus(kRightCells);
  EXPECT_EQ(window->CopyButton()->text().toStdString(), "<< &Copy <<");
}

TEST_F(WindowTest, TypingIntoTheTrailingRowAddsARow) {
  GridView* grid = window->LeftGrid();
  grid->setFocus();
  // The first key goes to the grid, which opens the cell editor and passes the character on. The
  // remaining keys must go to the editor itself, so 1 and 00.5 together make 100.5.
  QTest::keyClick(grid, Qt::Key_1);
  ASSERT_TRUE(grid->Edit()->isVisible());
  EXPECT_EQ(grid->Edit()->maxLength(), 16);
  QTest::keyClicks(grid->Edit(), "00.5");
  QTest::keyClick(grid->Edit(), Qt::Key_Return);
  EXPECT_FALSE(grid->Edit()->isVisible());
  // The set had only its trailing row; filling it turns it into a data row and a new trailing row
  // follows.
  EXPECT_EQ(grid->model()->rowCount({}), 2);
  EXPECT_EQ(Cell(grid, 0, 0), "100.500");
  // Esc in an edit cancels the edit only.
  QTest::keyClick(grid, Qt::Key_5);
  ASSERT_TRUE(grid->Edit()->isVisible());
  QTest::keyClick(grid->Edit(), Qt::Key_Escape);
  EXPECT_FALSE(grid->Edit()->isVisible());
  EXPECT_FALSE(window->Ended());
  EXPECT_EQ(Cell(grid, 0, 0), "100.500");
}

// With nothing unsaved, Esc ends with result 0 and leaves no layout file. The Close button ends
// with result 1 and writes it, so the check that the file is absent has to come before the second
// window.
TEST_F(WindowTest, EscEndsAtOnceAndCloseWritesTheLayout) {
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_TRUE(window->Ended());
  EXPECT_EQ(window->Result(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.File("OV Fenwray.ini")));
  // An ended window is not used again. The new one is built first, and the assignment then
  // destroys the old one.
  window = std::make_unique<EditorWindow>(dir.File("OV Fenwray.ini"));
  window->Open(nullptr);
  window->CloseButton()->click();
  EXPECT_TRUE(window->Ended());
  EXPECT_EQ(window->Result(), 1);
  EXPECT_NE(suite_testing::ReadText(dir.File("OV Fenwray.ini")).find("3DTrackelLayers"), std::string::npos);
}

TEST_F(WindowTest, SmallDialogsRunTheirModels) {
  std::vector<std::string> captions;
  // The hook runs while a dialog is open and has to end it, or the modal loop would go on waiting.
  // Controls are found by object name, which is their id as text: 1 is OK and 2 is Cancel.
  window->SetDialogHook([&](QDialog& d) {
    captions.push_back(d.windowTitle().toStdString());
    if (auto* edit = d.findChild<QLineEdit*>("1201")) edit->setText("7");
    d.findChild<QPushButton*>("1")->click();
  });
  window->Action(kCmdUndoBuffer)->trigger();
  EXPECT_EQ(window->Editor().Locals().undoBufferSize, 7);
  // Replaces the first hook, so the two dialogs that follow are cancelled; their captions still go
  // into the same list.
  window->SetDialogHook([&](QDialog& d) {
    captions.push_back(d.windowTitle().toStdString());
    d.findChild<QPushButton*>("2")->click();
  });
  window->Action(kCmdProperties)->trigger();
  window->Action(kCmdSpiralMode)->trigger();
  EXPECT_EQ(captions, (std::vector<std::string>{"Trackel 3D Editor Undo Buffer", "Trackel 3D Properties",
                                                 "Trackel Spiral Definition Mode"}));
}

TEST_F(WindowTest, TheCloseBoxEndsAtOnce) {
  window->close();
  EXPECT_TRUE(window->Ended());
  EXPECT_EQ(window->Result(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.File("OV Fenwray.ini")));
}

// Horizontal growth is kept even so that it can be halved, and the rounding alternates so that
// errors cancel out. Growing by 51 and then by 31 moves the button by 52 + 30 or by 50 + 32, which
// is 82 either way.
TEST_F(WindowTest, OddWidthResizesFollowTheModel) {
  QPushButton* close = window->CloseButton();
  GridView* grid = window->LeftGrid();
  const QPoint start = close->pos();
  const int gridWidth = grid->width();
  const int rightX = window->RightGrid()->x();
  const QSize size = window->size();
  window->resize(size.width() + 51, size.height() + 10);
  const int first = close->x() - start.x();
  // Both results are accepted because the direction of the first rounding depends on odd resizes
  // that happened before the test's own.
  EXPECT_TRUE(first == 52 || first == 50) << first;
  // Only the width is rounded; the height change passes through as it is.
  EXPECT_EQ(close->y() - start.y(), 10);
  window->resize(size.width() + 51 + 31, size.height() + 10);
  // An odd width is made even by adding 1 and subtracting 1 in turn.
  const int second = close->x() - start.x() - first;
  EXPECT_EQ(first + second, 82);
  EXPECT_TRUE(second == 32 || second == 30) << second;
  EXPECT_EQ(grid->width() - gridWidth, 82);
  EXPECT_EQ(window->RightGrid()->x() - rightX, 82);  // the hidden set moves with the grid width change
}

TEST_F(WindowTest, OpenAndSaveAskThroughQtFileDialogs) {
  const suite_qt::QtServices services(window.get());
  std::vector<std::string> seen;
  // Must be called before the command: the file dialog blocks inside trigger(), and the queued
  // timer then fires in the dialog's own event loop. If another widget is modal at that moment,
  // nothing is recorded or rejected.
  auto answer = [&] {
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      seen.push_back(dialog->windowTitle().toStdString() + " | " + dialog->nameFilters().join(";").toStdString());
      dialog->reject();
    });
  };
  // Cancels any of the editor's own dialogs that the two commands bring up, so that none is left
  // waiting for input.
  window->SetDialogHook([](QDialog& d) { d.findChild<QPushButton*>("2")->click(); });
  answer();
  window->Action(kCmdOpen)->trigger();
  answer();
  window->Action(kCmdSaveAs)->trigger();
  EXPECT_EQ(seen, (std::vector<std::string>{"Open a Velmora TKL File | TKL files (*.tkl)",
                                             "Save a Velmora TKL File | *.tkl (*.tkl)"}));
  // A cancelled Open stays silent, while a cancelled Save as reports that the set could not be
  // opened for writing.
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"Unable to open fileset for writing."}));
  // What the dialogs remember is kept in the test program's own folder, not the user's.
  const QString kept = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
  EXPECT_TRUE(
      kept.startsWith(QString::fromStdString(std::filesystem::temp_directory_path().string())))
      << kept.toStdString();
  // The file must exist as well, otherwise the path check would say nothing about where the
  // dialogs really wrote.
  EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
}

// Each small dialog: its caption, its controls by id, and OK or Cancel ending
// it as its model says; the owner of the editor stays usable meanwhile.
TEST_F(WindowTest, EverySmallDialog) {
  // Stands for the host's window. It must still be enabled while a dialog is open and must not be
  // an ancestor of the dialog, since window modality blocks the ancestors.
  QWidget owner;
  owner.show();
  window = std::make_unique<EditorWindow>(dir.File("OV Fenwray.ini"), &owner);
  window->Open(nullptr);
  struct Case {
    int command;
    const char* caption;
    std::vector<const char*> controls;
  };
  const Case cases[] = {
      {kCmdFindSegment, "Find Segment", {"1001", "1", "2"}},
      {kCmdProperties, "Trackel 3D Properties", {"1701", "1702", "1703", "1", "2"}},
      {kCmdUndoBuffer, "Trackel 3D Editor Undo Buffer", {"1201", "1", "2"}},
      {kCmdSpiralMode, "Trackel Spiral Definition Mode", {"1301", "1302", "1", "2"}},
      {kCmdVerticalCurveMode, "Trackel 3D Vertical Curve Definition Mode", {"1303", "1304", "1", "2"}},
      {kCmdCrossSlopeMode, "Cross-slope Definition Mode", {"1305", "1306", "1", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    int shown = 0;
    window->SetDialogHook([&](QDialog& d) {
      ++shown;
      EXPECT_EQ(d.windowTitle().toStdString(), c.caption);
      for (const char* id : c.controls) EXPECT_NE(d.findChild<QWidget*>(id), nullptr) << id;
      EXPECT_TRUE(owner.isEnabled());
      EXPECT_FALSE(owner.isAncestorOf(&d));  // a modal dialog blocks the editor's windows alone
      d.findChild<QPushButton*>("2")->click();
    });
    window->Action(c.command)->trigger();
    // Proves that the hook ran once. Without this, a command that opened no dialog would pass,
    // because the other checks sit inside the hook.
    EXPECT_EQ(shown, 1);
  }
  // Holds for the six dialogs together, as the loop cancels each of them in the same window.
  EXPECT_EQ(window->Editor().Locals().modified, 0);  // Cancel changes nothing

  // OK with an empty undo size keeps the dialog open; a mode's second button is mode 0.
  window->SetDialogHook([&](QDialog& d) {
    d.findChild<QLineEdit*>("1201")->setText("");
    d.findChild<QPushButton*>("1")->click();
    // The empty text is refused, so the dialog is still open and the same hook can enter 0, a
    // valid size, and confirm again.
    EXPECT_FALSE(d.isHidden());
    d.findChild<QLineEdit*>("1201")->setText("0");
    d.findChild<QPushButton*>("1")->click();
  });
  window->Action(kCmdUndoBuffer)->trigger();
  EXPECT_EQ(window->Editor().Locals().undoBufferSize, 0);
  window->SetDialogHook([&](QDialog& d) {
    d.findChild<QRadioButton*>("1306")->setChecked(true);
    d.findChild<QPushButton*>("1")->click();
  });
  window->Action(kCmdCrossSlopeMode)->trigger();
  EXPECT_EQ(window->Editor().Locals().crossSlopeMode, 0);
  window->SetDialogHook([&](QDialog& d) {
    QCheckBox* use = d.findChild<QCheckBox*>("1702");
    QLineEdit* interval = d.findChild<QLineEdit*>("1703");
    // The interval can be edited only while its box is checked, so the box has to be set before
    // the text is typed. On OK the name is cut to its first 12 characters, here up to TW.
    EXPECT_FALSE(interval->isEnabled());
    use->setChecked(true);
    EXPECT_TRUE(interval->isEnabled());
    interval->setText("12.5");
    d.findChild<QLineEdit*>("1701")->setText("A NAME OF TWENTY CHRS");
    d.findChild<QPushButton*>("1")->click();
  });
  window->Action(kCmdProperties)->trigger();
  EXPECT_EQ(window->Editor().Locals().trackelName, "A NAME OF TW");
  EXPECT_EQ(window->Editor().Locals().stationInterval, 12.5);

  // The errors list shows the model's lines.
  std::vector<std::string> lines;
  // The list is read before the dialog is closed, because its items go away with it.
  window->SetDialogHook([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Trackel 3D Editor Errors");
    auto* list = d.findChild<QListWidget*>("1401");
    for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text().toStdString());
    d.findChild<QPushButton*>("2")->click();
  });
  // The other pages are empty too, yet only the horizontal line is expected. The comparison
  // includes the blank at the end of the text.
  window->Action(kCmdValidate)->trigger();
  EXPECT_EQ(lines, (std::vector<std::string>{"Error 1: No horizontal alignment found. "}));
}

}  // namespace

namespace {

// Test files, from the folder the tests run in.
std::string DataFile(const char *name) { return std::string("tests/data/") + name; }

// Types `text` into a cell of the grid as a user does: the cell made current,
// the first key starts the edit, Return commits it.
void TypeInto(GridView *grid, int row, int column, const QString &text) {
  // The grid needs the focus before the cell is chosen and the key is sent. The text must not be
  // empty, because its first character is taken separately to open the editor.
  grid->setFocus();
  grid->setCurrentIndex(grid->model()->index(row, column));
  QTest::keyClick(grid, text.at(0).toLatin1());
  // An ASSERT in a helper leaves only the helper, so the calling test goes on with the failure
  // recorded and the cell unchanged.
  ASSERT_TRUE(grid->Edit()->isVisible());
  QTest::keyClicks(grid->Edit(), text.mid(1));
  QTest::keyClick(grid->Edit(), Qt::Key_Return);
}

} // namespace

// Each committed cell is one undo step, and the steps come back last first: 7003, then 7002, then
// 7001. After each undo an older edit is checked too, to show that only one step was taken.
TEST_F(WindowTest, UndoGoesBackEditByEditThroughTheMenu) {
  window = std::make_unique<EditorWindow>(dir.File("OV Fenwray.ini"));
  window->Open(DataFile("every_page.tkl").c_str());
  GridView *grid = window->LeftGrid();
  ASSERT_EQ(Cell(grid, 0, 1), "5000.000");
  TypeInto(grid, 0, 1, "7001");
  TypeInto(grid, 1, 1, "7002");
  TypeInto(grid, 2, 2, "7003");
  EXPECT_EQ(Cell(grid, 0, 1), "7001.000");
  EXPECT_EQ(Cell(grid, 1, 1), "7002.000");
  EXPECT_EQ(Cell(grid, 2, 2), "7003.000");
  QAction *undo = window->Action(kCmdUndo);
  ASSERT_EQ(undo->text().toStdString(), "Undo");
  undo->trigger();
  EXPECT_EQ(Cell(grid, 2, 2), "1040.000");
  EXPECT_EQ(Cell(grid, 1, 1), "7002.000");
  undo->trigger();
  EXPECT_EQ(Cell(grid, 1, 1), "5100.000");
  EXPECT_EQ(Cell(grid, 0, 1), "7001.000");
  undo->trigger();
  EXPECT_EQ(Cell(grid, 0, 1), "5000.000");
  // The three undos that had something to restore must stay silent; the fourth is the one that
  // reports.
  EXPECT_TRUE(sink.Texts().empty());
  // Nothing is left to undo.
  undo->trigger();
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"Unable to undo."}));
}

// A set whose name and texts hold more than a user may type: the cells and
// Properties show them as read, and OK on an unchanged name keeps it whole;
// a name typed in Properties keeps its first 12 characters and a text typed
// into a Main or cross-section cell loses its blanks.
TEST_F(WindowTest, TypedNamesAndTextsKeepTheirLimitsOnASetThatHeldMore) {
  window = std::make_unique<EditorWindow>(dir.File("OV Fenwray.ini"));
  window->Open(DataFile("kept_blanks.tkl").c_str());
  Tk3dLocals &locals = window->Editor().Locals();
  // This name has 15 characters with its two leading blanks, more than the 12 that a typed name
  // keeps, so a cut or a trim on reading would show here.
  ASSERT_EQ(locals.trackelName, "  WEST BYPASS 2");
  std::string shown;
  window->SetDialogHook([&](QDialog &d) {
    shown = d.findChild<QLineEdit *>("1701")->text().toStdString();
    d.findChild<QPushButton *>("1")->click();
  });
  window->Action(kCmdProperties)->trigger();
  EXPECT_EQ(shown, "  WEST BYPASS 2");
  // OK on the unchanged text must not run it through the limit for typed names. The next dialog
  // does change it, and EASTERN BYPASS3 becomes EASTERN BYPA.
  EXPECT_EQ(locals.trackelName, "  WEST BYPASS 2");
  window->SetDialogHook([&](QDialog &d) {
    d.findChild<QLineEdit *>("1701")->setText("EASTERN BYPASS3");
    d.findChild<QPushButton *>("1")->click();
  });
  window->Action(kCmdProperties)->trigger();
  EXPECT_EQ(locals.trackelName, "EASTERN BYPA");

  window->activateWindow();
  // Keyboard focus only takes effect in an active window, so the test waits for that before it
  // sends keys to cells.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // F2 edits the cell's own text, here its end; what is typed is committed trimmed.
  auto editEnd = [&](GridView *grid, int row, int column, int erased, const QString &typed) {
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, column));
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(grid->Edit()->isVisible());
    QTest::keyClick(grid->Edit(), Qt::Key_End);
    for (int i = 0; i < erased; ++i)
      QTest::keyClick(grid->Edit(), Qt::Key_Backspace);
    QTest::keyClicks(grid->Edit(), typed);
    QTest::keyClick(grid->Edit(), Qt::Key_Return);
  };
  window->Action(kCmdViewMain)->trigger();
  GridView *grid = window->LeftGrid();
  ASSERT_EQ(Cell(grid, 0, 1), "  EP");
  ASSERT_EQ(Cell(grid, 1, 2), "  SIXTEEN CHARS.");
  // The editor holds two blanks, EP, 2 and a blank; the commit trims both ends, so the old leading
  // blanks go too.
  editEnd(grid, 0, 1, 0, "2 ");
  EXPECT_EQ(Cell(grid, 0, 1), "EP2");
  TypeInto(grid, 2, 3, "new info  ");
  EXPECT_EQ(Cell(grid, 2, 3), "new info");
  window->Action(kCmdViewXsect)->trigger();
  // Taken again after the page change, so that the checks work on the grid as it now stands.
  grid = window->LeftGrid();
  ASSERT_EQ(Cell(grid, 0, 0), std::string(14, ' ') + "T1");
  // The cell shows the name right-aligned in 16 characters: the edit starts full.
  editEnd(grid, 0, 0, 1, "9");
  EXPECT_EQ(Cell(grid, 0, 0), std::string(14, ' ') + "T9");
  Tk3dXsectRow row;
  ASSERT_TRUE(ReadRecordAt(locals.views[kViewXsect].rows, 0, row));
  // The record holds the bare name; the padding on the left belongs to the display.
  EXPECT_STREQ(row.name, "T9");
}

// Esc in the grid and the close box end at once only when nothing is unsaved;
// with unsaved edits they ask as Exit does, and Cancel keeps the window open.
TEST_F(WindowTest, EscAndTheCloseBoxAskBeforeDroppingEdits) {
  // Each case pairs a way of leaving with the scripted answer, and states whether the window ends
  // and whether the file changes. Cancel keeps the window, No drops the edit and Yes saves it.
  struct Case {
    const char *name;
    bool closeBox;
    platform::MessageResult answer;
    bool ends;
    bool saved;
  };
  const Case cases[] = {
      {"Esc, Cancel", false, platform::MessageResult::Cancel, false, false},
      {"Esc, No", false, platform::MessageResult::No, true, false},
      {"Esc, Yes", false, platform::MessageResult::Yes, true, true},
      {"close box, Cancel", true, platform::MessageResult::Cancel, false, false},
      {"close box, No", true, platform::MessageResult::No, true, false},
  };
  const std::string set = dir.File("set.tkl");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The Yes case rewrites the file, so each round starts from a new copy; the text read below is
    // then the true state before the edit.
    std::filesystem::copy_file(DataFile("every_page.tkl"), set,
                               std::filesystem::copy_options::overwrite_existing);
    const std::string before = suite_testing::ReadText(set);
    window = std::make_unique<EditorWindow>(dir.File("OV Fenwray.ini"));
    window->Open(set.c_str());
    std::vector<std::string> dialogs;
    window->SetDialogHook([&](QDialog &d) {
      dialogs.push_back(d.windowTitle().toStdString());
      d.findChild<QPushButton *>("2")->click();
    });
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    GridView *grid = window->LeftGrid();
    TypeInto(grid, 0, 1, "7001");
    ASSERT_FALSE(grid->Edit()->isVisible());
    // Esc is sent to the window below and reaches whichever widget has the focus. It must be the
    // grid and not a cell editor, where Esc would only cancel the edit.
    ASSERT_EQ(QApplication::focusWidget(), grid);
    sink.Clear();
    sink.Script({c.answer});
    if (c.closeBox) {
      // QWidget::close returns whether the close was accepted, so Cancel must make it false.
      EXPECT_EQ(window->close(), c.ends);
    } else {
      // Sent to the native window, not to the grid, so the key takes the same route through Qt as
      // a real one.
      QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    }
    // A save brings a second box after the question. The count is fatal because the checks below
    // index into the list.
    ASSERT_EQ(sink.Boxes().size(), c.saved ? 2u : 1u);
    EXPECT_EQ(sink.Boxes()[0].text, "Save previous fileset?");
    EXPECT_EQ(sink.Boxes()[0].buttons, platform::MessageButtons::YesNoCancel);
    EXPECT_EQ(window->Ended(), c.ends);
    EXPECT_EQ(window->isVisible(), !c.ends);
    if (c.ends) {
      // Ending this way gives result 0 even after a save; result 1 belongs to the Close button.
      EXPECT_EQ(window->Result(), 0);
    }
    if (!c.ends) {
      EXPECT_EQ(Cell(grid, 0, 1), "7001.000"); // the edit is still there
    }
    const std::string after = suite_testing::ReadText(set);
    EXPECT_EQ(after != before, c.saved);
    if (c.saved) {
      EXPECT_EQ(sink.Boxes()[1].text, "Fileset written.");
      EXPECT_NE(after.find("37=7001.000"), std::string::npos);
    }
    // None of these ways out writes the layout file, whatever the answer to the question.
    EXPECT_FALSE(std::filesystem::exists(dir.File("OV Fenwray.ini")));
    // Only a save validates: the set's warnings are listed.
    EXPECT_EQ(dialogs, c.saved ? std::vector<std::string>{"Trackel 3D Editor Errors"}
                               : std::vector<std::string>{});
  }
}

// A value still in the cell editor when the close box is clicked is an edit
// too: the question comes, and Cancel keeps it in the cell.
TEST_F(WindowTest, TheCloseBoxAsksAboutAnEditInProgress) {
  const std::string set = dir.File("set.tkl");
  std::filesystem::copy_file(DataFile("every_page.tkl"), set,
                             std::filesystem::copy_options::overwrite_existing);
  window = std::make_unique<EditorWindow>(dir.File("OV Fenwray.ini"));
  window->Open(set.c_str());
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  GridView *grid = window->LeftGrid();
  grid->setFocus();
  grid->setCurrentIndex(grid->model()->index(0, 1));
  QTest::keyClick(grid, '7');
  ASSERT_TRUE(grid->Edit()->isVisible());
  QTest::keyClicks(grid->Edit(), "001");
  sink.Clear();
  sink.Script({platform::MessageResult::Cancel});
  EXPECT_FALSE(window->close());
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"Save previous fileset?"}));
  EXPECT_FALSE(window->Ended());
  EXPECT_TRUE(window->isVisible());
  // The formatted 7001.000 shows that the text went through a commit and was not just left in the
  // editor.
  EXPECT_EQ(Cell(grid, 0, 1), "7001.000");
}

// A label's mnemonic moves the focus to the control it names.
TEST_F(WindowTest, DialogLabelsTakeTheirMnemonics) {
  struct Case {
    int command;
    const char *label;
    Qt::Key key;
    const char *buddy;
  };
  const Case cases[] = {
      {kCmdUndoBuffer, "&Undo buffer size:", Qt::Key_U, "1201"},
      {kCmdProperties, "&Name:", Qt::Key_N, "1701"},
      {kCmdProperties, "&Station interval:", Qt::Key_S, "1703"},
      {kCmdValidate, "&Listing of warnings and errors:", Qt::Key_L, "1401"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    bool seen = false;
    window->SetDialogHook([&](QDialog &d) {
      seen = true;
      // A disabled edit cannot take the focus, so the interval's mnemonic would have no effect
      // while the box is clear. The other dialogs have no such box and skip this.
      if (auto *use = d.findChild<QCheckBox *>("1702"))
        use->setChecked(true); // the interval edit enabled
      QWidget *buddy = d.findChild<QWidget *>(c.buddy);
      ASSERT_NE(buddy, nullptr);
      QLabel *label = nullptr;
      // The label is found by its text with the ampersand, which QLabel keeps in text(); the buddy
      // link is then checked apart from the key itself.
      for (QLabel *l : d.findChildren<QLabel *>())
        if (l->text() == c.label)
          label = l;
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->buddy(), buddy);
      d.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
      // Parks the focus on Cancel, so that finding it on the buddy afterwards can only come from
      // the mnemonic.
      d.findChild<QPushButton *>("2")->setFocus();
      // A mnemonic is a shortcut that Qt resolves from the window's key events, so the key goes to
      // the window handle and not to one control.
      QTest::keyClick(d.windowHandle(), c.key, Qt::AltModifier);
      EXPECT_EQ(QApplication::focusWidget(), buddy);
      d.findChild<QPushButton *>("2")->click();
    });
    window->Action(c.command)->trigger();
    // Shows that the dialog opened; without it a command that did nothing would pass.
    EXPECT_TRUE(seen);
  }
}

// A command given while a cell of the right side is being edited commits the
// edit there and acts on the right side.
TEST_F(WindowTest, ACommandDuringAnEditActsOnTheEditsSide) {
  window = std::make_unique<EditorWindow>(dir.File("OV Fenwray.ini"));
  window->Open(DataFile("every_page.tkl").c_str());
  window->Action(kCmdViewPlace)->trigger();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  GridView *left = window->LeftGrid();
  GridView *right = window->RightGrid();
  // Both counts are taken before the edit, so the checks show that the right side grew by one and
  // the left did not change.
  const int leftRows = left->model()->rowCount({});
  const int rightRows = right->model()->rowCount({});
  ASSERT_EQ(Cell(right, 1, 0), "120.000");
  right->setFocus();
  right->setCurrentIndex(right->model()->index(1, 0));
  QTest::keyClick(right, Qt::Key_1);
  ASSERT_TRUE(right->Edit()->isVisible());
  QTest::keyClicks(right->Edit(), "30");
  // Triggered with 130 still in the editor, replacing 120.000 in row 1; Return has not been
  // pressed.
  window->Action(kCmdInsertRow)->trigger();
  EXPECT_FALSE(right->Edit()->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), right);
  EXPECT_EQ(left->model()->rowCount({}), leftRows);
  EXPECT_EQ(right->model()->rowCount({}), rightRows + 1);
  EXPECT_EQ(window->CopyButton()->text().toStdString(), "<< &Copy <<");
  std::vector<std::string> stations;
  for (int row = 0; row < right->model()->rowCount({}); ++row)
    stations.push_back(Cell(right, row, 0));
  // Searches the whole column because inserting a row may shift the edited one; only the survival
  // of the committed value matters.
  EXPECT_NE(std::find(stations.begin(), stations.end(), "130.000"), stations.end());
}
