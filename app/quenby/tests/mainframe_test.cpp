// The main frame's commands and the splash window.
#include "busy.h"
#include "fixture.h"
#include "mainframe.h"
#include "qt_services.h"
#include "splash.h"

#include <ludden.h>
#include <platform/registry.h>
#include <quillary/dialogs.h>
#include <tollan/filemgr.h>
#include <tollan/tree.h>
#include <tollan/tree_ctrl.h>

#include <QDockWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <map>

namespace {

using quenby_test::QuenbyTest;
using quenby_test::Spit;

// Runs a real main frame over the test's own folder and registry, and checks what each command
// leaves in the widgets, the stored profile and the disk. The frame is built by the first call of
// Frame(), so a test writes its files and profile values, or enables the splash, before that call.
// Resetting the frame and calling Frame() again stands for a restart. The file manager is made
// before the frame and outlives it, and the tests read the selection and the instrument filter
// from it.
class MainFrameTest : public QuenbyTest {
protected:
  // The base comes first: it points HOME and the registry at a fresh folder before any program
  // object is made.
  void SetUp() override {
    QuenbyTest::SetUp();
    files = std::make_unique<CTollan>();
    // The filter is in lower case, yet AREA1.ARE passes it and notes.txt does not, once DiskFiles
    // is 1.
    files->SetSupportDocExt(".are;");
  }
  // Reverse of the set-up: the frame goes before the file manager it works with, and the base
  // comes last because it deletes the folder both may use.
  void TearDown() override {
    frame.reset();
    files.reset();
    QuenbyTest::TearDown();
  }
  CMainFrame& Frame() {
    if (!frame) {
      frame = std::make_unique<CMainFrame>();
      // Repeated for each new frame, so that after a reset the services are given the new one
      // instead of keeping the destroyed one.
      services.SetFrame(frame.get());
      EXPECT_TRUE(frame->Create());
      frame->show();
    }
    return *frame;
  }
  // Asks for the command's state and drops the check flag. Like the other helpers, it builds the
  // frame if there is none yet.
  QBCommandState State(int id) {
    bool checked = false;
    return Frame().GetFrameCommandState(id, checked);
  }
  bool Checked(int id) {
    // Starts as false, so a command that sets no check mark reads as unchecked.
    bool checked = false;
    Frame().GetFrameCommandState(id, checked);
    return checked;
  }
  // The home folder's item in the tree, expanded.
  CQBTreeItem* HomeItem() {
    CQBTreeModel& model = Frame().GetTree()->GetModel();
    // Looked up at each call, not kept, because a filter change may rebuild the items. Null when
    // the tree has no such folder, which HomeFiles turns into an empty list.
    CQBTreeItem* item = model.FindPath(tagID::OBJ_DISK_FOLDER, home);
    if (item) {
      model.Expand(item);
    }
    return item;
  }
  // File names in the tree's own order, folders left out; the tests compare that order too.
  std::vector<std::string> HomeFiles() {
    std::vector<std::string> names;
    if (CQBTreeItem* item = HomeItem()) {
      for (const auto& child : item->Children()) {
        if (child->IsFile()) {
          names.push_back(child->Text());
        }
      }
    }
    return names;
  }

  // Declared first and so destroyed last, after the file manager and the frame.
  quenby::CQtServices services;
  std::unique_ptr<CTollan> files;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(MainFrameTest, FirstStartTakesMostOfTheScreenAndLaterStartsRestoreThePlacement) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect first = Frame().geometry();
  // The registry is new, so no placement is stored and the default applies.
  EXPECT_EQ(first, CMainFrame::DefaultPlacement(screen));
  EXPECT_GE(first.width(), screen.width() * 8 / 10);
  EXPECT_GE(first.height(), screen.height() * 8 / 10);

  const QRect moved(screen.left() + 10, screen.top() + 20, screen.width() / 2, screen.height() / 2);
  frame->setGeometry(moved);
  frame->SavePlacement();
  // Left, top, width, height and a closing 0, parted by spaces: on a 1440 by 900 screen at the
  // origin this is "10 20 720 450 0".
  EXPECT_EQ(platform::GetAppProfileString("Settings", "WindowPlacement"),
            std::to_string(moved.left()) + " " + std::to_string(moved.top()) + " " + std::to_string(moved.width()) + " " +
                std::to_string(moved.height()) + " 0");
  frame.reset();
  EXPECT_EQ(Frame().geometry(), moved);

  // Written on a larger screen: inside this one.
  platform::WriteAppProfileString("Settings", "WindowPlacement", "1200 900 2400 1300 0");
  frame.reset();
  // Holds only on a screen no larger than 2400 by 1300; on a larger one the saved size would fit
  // uncut.
  EXPECT_EQ(Frame().geometry().size(), screen.size());
  // At the screen's corner, give or take the window manager's frame.
  EXPECT_LE((Frame().geometry().topLeft() - screen.topLeft()).manhattanLength(), 60);
  // Nothing a person chose: the first start's.
  platform::WriteAppProfileString("Settings", "WindowPlacement", "10 10 junk");
  frame.reset();
  // Only two of the values are numbers, so the whole entry is dropped, its valid 10 10 included.
  EXPECT_EQ(Frame().geometry(), first);
}

// Needs no fixture: the screen is passed in, so the results don't depend on the display the tests
// run on.
TEST(MainFramePlacement, ASavedPlacementIsClampedToTheScreen) {
  const QRect screen(0, 0, 1440, 900);
  const struct {
    QRect saved;
    // The size is cut to the screen first, then the corner is moved: 1000 by 700 at 2000,1200 ends
    // at 1440 - 1000 = 440 and 900 - 700 = 200. A window as small as 120 by 90 gets the default
    // instead.
    QRect fitted;
  } cases[] = {
      {{100, 50, 1000, 700}, {100, 50, 1000, 700}},       // fits as it is
      {{2000, 1200, 1000, 700}, {440, 200, 1000, 700}},   // off to the right and below
      {{-300, -40, 1000, 700}, {0, 0, 1000, 700}},        // off to the left and above
      {{200, 100, 2560, 1400}, {0, 0, 1440, 900}},        // from a larger screen
      {{10, 10, 120, 90}, CMainFrame::DefaultPlacement(screen)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CMainFrame::FitPlacement(c.saved, screen), c.fitted) << c.saved.x() << "," << c.saved.y();
  }
  // Nine tenths of each side, centred: 1440 gives 1296 with (1440 - 1296) / 2 = 72 at the left,
  // 900 gives 810 with 45 above.
  EXPECT_EQ(CMainFrame::DefaultPlacement(screen), QRect(72, 45, 1296, 810));
}

TEST_F(MainFrameTest, FileCommandsAreDisabledWhileTheFileSystemWindowIsHidden) {
  // Written before HomeItem builds the frame and expands the folder, so the file is there to be
  // listed.
  Spit(home + "/AREA1.ARE", "5=1\r\n");
  CQBTreeItem* homeItem = HomeItem();
  ASSERT_NE(homeItem, nullptr);
  CQBTreeItem* file = nullptr;
  for (const auto& child : homeItem->Children()) {
    if (child->IsFile()) {
      file = child.get();
    }
  }
  ASSERT_NE(file, nullptr);
  // Delete and Copy depend on a selected file; the next check makes sure the file manager has seen
  // the selection made in the tree.
  Frame().GetTree()->GetModel().Select(file);
  ASSERT_EQ(files->IsFileSelected(), 1);
  EXPECT_EQ(State(CMainFrame::ID_FILE_DELETE), QBCommandState::Enabled);
  EXPECT_EQ(State(CMainFrame::ID_FILE_COPY), QBCommandState::Enabled);
  EXPECT_TRUE(Checked(CMainFrame::ID_VIEW_FILE_SYSTEM));

  Frame().OnCommand(CMainFrame::ID_VIEW_FILE_SYSTEM);
  EXPECT_FALSE(Frame().GetFileSystemWindow()->isVisible());
  EXPECT_FALSE(Checked(CMainFrame::ID_VIEW_FILE_SYSTEM));
  for (int id : {CMainFrame::ID_FILE_DELETE, CMainFrame::ID_FILE_CUT, CMainFrame::ID_FILE_COPY,
                 CMainFrame::ID_FILE_PASTE}) {
    EXPECT_EQ(State(id), QBCommandState::Disabled) << id;
  }
  // A disabled command does nothing: the file stays.
  Frame().OnCommand(CMainFrame::ID_FILE_DELETE);
  EXPECT_TRUE(std::filesystem::exists(home + "/AREA1.ARE"));
  // The reports need no selection.
  for (int id : {CMainFrame::ID_FILE_REPORT, CMainFrame::ID_STAKEOUT_REPORT}) {
    EXPECT_EQ(State(id), QBCommandState::Enabled) << id;
  }
}

TEST_F(MainFrameTest, InstrumentFilterTogglesAreStored) {
  // One bit for each of the four file types, all on. Turning ARE off takes away 2 (15 to 13), then
  // PCO takes away 8 (13 to 5).
  ASSERT_EQ(files->GetInstrumentFileFilter(), 15);
  EXPECT_TRUE(Checked(CMainFrame::ID_VIEW_INSTRUMENT_ARE));
  Frame().OnCommand(CMainFrame::ID_VIEW_INSTRUMENT_ARE);
  EXPECT_EQ(files->GetInstrumentFileFilter(), 13);
  // The fallback of 0 differs from the expected 13, so a value that was never stored fails here.
  EXPECT_EQ(platform::GetAppProfileInt("ViewFileFilter", "InstrFiles", 0), 13);
  EXPECT_FALSE(Checked(CMainFrame::ID_VIEW_INSTRUMENT_ARE));
  EXPECT_TRUE(Checked(CMainFrame::ID_VIEW_INSTRUMENT_JOB));
  Frame().OnCommand(CMainFrame::ID_VIEW_INSTRUMENT_PCO);
  EXPECT_EQ(platform::GetAppProfileInt("ViewFileFilter", "InstrFiles", 0), 5);
}

// The View menu's toggles as the user sees them: opened, each carries its check mark while
// its flag is on, and choosing it turns both over.
TEST_F(MainFrameTest, ViewTogglesCarryTheirCheckMarks) {
  QMenu *view = nullptr;
  for (QAction *top : Frame().menuBar()->actions()) {
    if (top->text() == QStringLiteral("&View"))
      view = top->menu();
  }
  ASSERT_NE(view, nullptr);
  std::map<QString, QAction *> items;
  // A std::function because it calls itself for submenus, where the file type toggles may sit.
  // Items are keyed by their text, ampersand included, so two items with the same text would count
  // as one.
  const std::function<void(QMenu *)> collect = [&](QMenu *menu) {
    for (QAction *action : menu->actions()) {
      if (action->menu()) {
        collect(action->menu());
      } else if (!action->isSeparator()) {
        items[action->text()] = action;
      }
    }
  };
  collect(view);
  // Reads the marks with the menu popped up, since Qt announces a menu about to show and marks may
  // be refreshed at that moment. popup() returns at once, where exec() would block the test.
  const auto shownChecks = [&] {
    view->popup(QPoint(0, 0));
    std::map<QString, bool> checks;
    for (const auto &[text, action] : items)
      checks[text] = action->isCheckable() && action->isChecked();
    view->hide();
    return checks;
  };
  // The maps are compared whole, so an entry added to the View menu or its submenus must be added
  // here as well.
  const std::map<QString, bool> allOn = {{"&File System", true}, {"&Toolbar", true},
                                         {"&Status Bar", true},  {"OV Fenwray &Files", true},
                                         {"&JOB", true},         {"&ARE", true},
                                         {"&UDS", true},         {"&PCO", true}};
  EXPECT_EQ(shownChecks(), allOn);
  for (const QString text : {"&Toolbar", "&Status Bar", "&ARE", "&PCO"}) {
    ASSERT_TRUE(items.count(text)) << text.toStdString();
    items[text]->trigger();
  }
  std::map<QString, bool> someOff = allOn;
  for (const QString text : {"&Toolbar", "&Status Bar", "&ARE", "&PCO"})
    someOff[text] = false;
  EXPECT_EQ(shownChecks(), someOff);
  // isHidden tells whether the bar itself was hidden, whatever the state of its parent window.
  EXPECT_TRUE(Frame().GetToolBar()->isHidden());
  EXPECT_TRUE(Frame().statusBar()->isHidden());
  // Both type toggles acted on the same filter: 15 - 2 - 8 = 5.
  EXPECT_EQ(files->GetInstrumentFileFilter(), 5);
  items["&Toolbar"]->trigger();
  items["&Status Bar"]->trigger();
  EXPECT_FALSE(Frame().GetToolBar()->isHidden());
  EXPECT_FALSE(Frame().statusBar()->isHidden());
  EXPECT_TRUE(shownChecks()[QStringLiteral("&Toolbar")]);
}

TEST_F(MainFrameTest, DiskFilesZeroShowsEveryDiskFileAndTheToggleStoresIt) {
  Spit(home + "/AREA1.ARE", "5=1\r\n");
  Spit(home + "/notes.txt", "x");
  // Set before HomeFiles builds the frame, so the first listing already follows it.
  ASSERT_TRUE(platform::WriteAppProfileInt("ViewFileFilter", "DiskFiles", 0));
  EXPECT_EQ(HomeFiles(), (std::vector<std::string>{"AREA1.ARE", "notes.txt"}));
  EXPECT_FALSE(Checked(CMainFrame::ID_VIEW_SUPPORTED_FILES));
  Frame().OnCommand(CMainFrame::ID_VIEW_SUPPORTED_FILES);
  EXPECT_EQ(platform::GetAppProfileInt("ViewFileFilter", "DiskFiles", 0), 1);
  EXPECT_EQ(HomeFiles(), (std::vector<std::string>{"AREA1.ARE"}));
}

TEST_F(MainFrameTest, OpenInstrumentPutsTheModelInPaneZero) {
  // Puts a simulator on COM1 and stores matching settings; the fixture's presenter then presses OK
  // on the sheet, so no dialog waits for a user.
  PrepareOpen(1);
  Frame().OnCommand(CMainFrame::ID_OPEN_INSTRUMENT);
  EXPECT_EQ(Frame().GetPane(0)->text(), "VKRA10 opened");
  EXPECT_EQ(files->AnyOpenedInstruments(), 1);
}

TEST_F(MainFrameTest, MissingToolNamesItsFullPathAndAToolStartsWithoutAShell) {
  char folder[LUDDEN_MAX_PATH] = {};
  ASSERT_GT(GetAppInstallDir(sizeof folder, folder), 0);
  // The three outside tools, each through its command, are Windows programs the suite lacks.
  const std::pair<int, const char *> tools[] = {{CMainFrame::ID_L1_DOWNLOAD, "hcy_file.pif"},
                                                {CMainFrame::ID_L1_CARD_READER, "orbfile.pif"},
                                                {CMainFrame::ID_HALCYRA_TRANSFER, "orbcom.exe"}};
  for (const auto &[id, name] : tools) {
    sink.Clear();
    // True means the command was handled, even though the tool did not start; RunTool below
    // returns the outcome itself.
    EXPECT_TRUE(Frame().OnCommand(id));
    EXPECT_EQ(sink.Texts(),
              (std::vector<std::string>{"An unexpected error occurred while accessing " +
                                        std::string(folder) + name + "."}));
  }
  sink.Clear();
  EXPECT_FALSE(Frame().RunTool("hcy_file.pif"));
  EXPECT_EQ(sink.Texts().size(), 1u);
  // The install folder itself is no tool either.
  sink.Clear();
  EXPECT_FALSE(Frame().RunTool(""));
  EXPECT_EQ(sink.Texts().size(), 1u);
}

TEST_F(MainFrameTest, InsertLabelIsEnabledOnlyWhileItsDialogIsNotShown) {
  EXPECT_EQ(State(CMainFrame::ID_INSERT_LABEL), QBCommandState::Enabled);
  Frame().OnCommand(CMainFrame::ID_INSERT_LABEL);
  // OnCommand has returned with the dialog still open, so the dialog is not modal and the command
  // has to be disabled to prevent a second one.
  EXPECT_TRUE(Frame().GetLabelDialog()->isVisible());
  EXPECT_EQ(State(CMainFrame::ID_INSERT_LABEL), QBCommandState::Disabled);
  Frame().GetLabelDialog()->reject();
  EXPECT_EQ(State(CMainFrame::ID_INSERT_LABEL), QBCommandState::Enabled);
}

// Counts the keys that reach it.
class KeyCounter : public QObject {
public:
  int keys = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      ++keys;
    }
    // False lets the key go on to the frame: the filter counts and takes nothing.
    return false;
  }
};

TEST_F(MainFrameTest, KeyDuringTheSplashClosesItUnseenByTheFrame) {
  // Must come before the first Frame(), which brings the splash up. The setting is static and
  // outlasts the fixture, hence the switch back at the end.
  CSplashWnd::SetEnabled(true);
  CMainFrame& main = Frame();
  CSplashWnd* splash = CSplashWnd::Current();
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->isVisible());
  EXPECT_EQ(splash->size(), CSplashWnd::Picture().size());
  // A second ShowOver does nothing.
  CSplashWnd::ShowOver(&main);
  EXPECT_EQ(CSplashWnd::Current(), splash);

  KeyCounter counter;
  main.installEventFilter(&counter);
  QTest::keyClick(&main, Qt::Key_A);
  EXPECT_EQ(CSplashWnd::Current(), nullptr);
  // Qt runs the filter installed last first, so the counter would have seen the key ahead of an
  // older filter on the frame. Zero means the key was taken before it reached the frame's own
  // filters.
  EXPECT_EQ(counter.keys, 0);
  // Later keys reach the frame again.
  QTest::keyClick(&main, Qt::Key_A);
  EXPECT_EQ(counter.keys, 1);
  main.removeEventFilter(&counter);
  CSplashWnd::SetEnabled(false);
  QApplication::processEvents();
}

} // namespace
