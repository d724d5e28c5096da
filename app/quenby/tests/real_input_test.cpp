// Keys and clicks through the window system: the program in a real X window under a virtual
// X server, its input made by xdotool as a user's keyboard and mouse would make it, so that
// focus, shortcuts and the toolbar route them as they do for a user.
#include "app.h"
#include "fixture.h"
#include "splash.h"

#include <quillary/mdiframe.h>
#include <quillary/view.h>

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QToolBar>
#include <QWindow>

#include <filesystem>

namespace {

using quenby_test::InstallDir;
using quenby_test::Slurp;
using quenby_test::Spit;
using quenby_test::WaitFor;

const std::string kSamples = QUENBY_SAMPLES;

// Runs xdotool with the arguments; false when it failed.
bool Xdo(const QStringList &arguments) {
  QProcess xdo;
  xdo.start(QStringLiteral("xdotool"), arguments);
  if (!xdo.waitForFinished(10000)) {
    ADD_FAILURE() << "xdotool " << arguments.join(' ').toStdString() << " did not finish";
    return false;
  }
  if (xdo.exitStatus() != QProcess::NormalExit || xdo.exitCode() != 0) {
    ADD_FAILURE() << "xdotool " << arguments.join(' ').toStdString() << ": "
                  << xdo.readAllStandardError().toStdString();
    return false;
  }
  // What the server now holds for us reaches the widgets.
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class RealInputTest : public quenby_test::QuenbyTest {
protected:
  void SetUp() override {
    QuenbyTest::SetUp();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
      GTEST_SKIP() << "needs a real X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
      GTEST_SKIP() << "xdotool is not installed (package xdotool)";
    }
    const std::string built = Slurp(InstallDir() + "OV Fenwray.ini");
    ASSERT_FALSE(built.empty());
    UseIni(built);
    std::filesystem::current_path(home);
  }

  // The program shown, its splash gone and its window holding the keyboard.
  void Start(CQuenbyApp &app, const std::string &file) {
    ASSERT_TRUE(app.InitInstance({file}));
    CMainFrame &frame = *app.GetMainFrame();
    frame.setGeometry(0, 0, 1000, 740);
    frame.show();
    ASSERT_TRUE(WaitFor([&] {
      return frame.isVisible() && frame.windowHandle() && frame.windowHandle()->isExposed();
    }));
    if (CSplashWnd *splash = CSplashWnd::Current()) {
      splash->close();
    }
    ASSERT_TRUE(WaitFor([] { return CSplashWnd::Current() == nullptr; }));
    ASSERT_TRUE(Xdo(
        {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(frame.winId())}));
    ASSERT_TRUE(WaitFor([&] { return frame.isActiveWindow(); }));
  }

  // A click on a cell of the active view's grid, through the pointer.
  static void ClickCell(CQBView &view, int column, long row) {
    CQBGridCtrl *grid = view.GetControl();
    const QPoint at = grid->viewport()->mapToGlobal(grid->CellRect(column, row).center());
    ASSERT_TRUE(Xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("click"), QStringLiteral("1")}));
  }

  static QAction *ToolbarAction(CMainFrame &frame, int id) {
    for (QAction *a : frame.GetToolBar()->actions()) {
      if (a->data().toInt() == id) {
        return a;
      }
    }
    return nullptr;
  }

  // A click on a toolbar button, through the pointer.
  static void ClickButton(CMainFrame &frame, int id) {
    QAction *action = ToolbarAction(frame, id);
    ASSERT_NE(action, nullptr) << id;
    QWidget *button = frame.GetToolBar()->widgetForAction(action);
    ASSERT_NE(button, nullptr) << id;
    const QPoint at = button->mapToGlobal(button->rect().center());
    ASSERT_TRUE(Xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("click"), QStringLiteral("1")}));
  }

  static bool Key(const char *keys) {
    return Xdo({QStringLiteral("key"), QString::fromLatin1(keys)});
  }
  static bool Type(const char *text) {
    return Xdo({QStringLiteral("type"), QString::fromLatin1(text)});
  }
};

// In each grid editor: a value typed into a cell, undone by Ctrl+Z and redone by Ctrl+Y, by
// Ctrl+Shift+Z and by the toolbar's Redo, whose state follows the redo list at once; the
// file saved with Ctrl+S holds the redone value.
TEST_F(RealInputTest, RedoByKeysAndTheToolbarInEveryGridEditor) {
  const struct {
    const char *sample;
    const char *saved;
    int column;
    long row;
    const char *typed;
    const char *written; // how the file holds it
  } editors[] = {
      {"points.pts", "p.pts", 4, 1, "WALL", ",WALL"},
      {"DESIGN.ARE", "d.are", 2, 1, "LOT9", "15=LOT9"},
      {"survey.raw", "s.raw", 2, 2, "ROAD9", "50=ROAD9"},
      {"labels.lbl", "l.lbl", 2, 1, "Pointnum", "5,Pt,Pointnum"},
      {"codes.pco", "c.pco", 2, 1, "Oak tree", "1,TREE,Oak tree"},
  };
  for (const auto &e : editors) {
    SCOPED_TRACE(e.sample);
    const std::string path = home + "/" + e.saved;
    Spit(path, Slurp(kSamples + "/" + e.sample));
    CQuenbyApp app;
    Start(app, path);
    CMainFrame &frame = *app.GetMainFrame();
    CQBView *view = frame.GetActiveView();
    ASSERT_NE(view, nullptr);
    CQBGridModel &grid = *view->GetGrid();
    const std::string before = grid.QuickGetText(e.column, e.row);
    ASSERT_NE(before, e.typed);
    QAction *undo = ToolbarAction(frame, QB_ID_EDIT_UNDO);
    QAction *redo = ToolbarAction(frame, QB_ID_EDIT_REDO);
    ASSERT_TRUE(undo && redo);

    ClickCell(*view, e.column, e.row);
    ASSERT_TRUE(Type(e.typed));
    ASSERT_TRUE(Key("Return"));
    ASSERT_EQ(grid.QuickGetText(e.column, e.row), e.typed);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    ASSERT_TRUE(Key("ctrl+z"));
    ASSERT_EQ(grid.QuickGetText(e.column, e.row), before);
    EXPECT_TRUE(redo->isEnabled());
    for (const char *keys : {"ctrl+y", "ctrl+shift+z"}) {
      SCOPED_TRACE(keys);
      ASSERT_TRUE(Key(keys));
      EXPECT_EQ(grid.QuickGetText(e.column, e.row), e.typed);
      EXPECT_FALSE(redo->isEnabled());
      ClickButton(frame, QB_ID_EDIT_UNDO);
      EXPECT_EQ(grid.QuickGetText(e.column, e.row), before);
      EXPECT_TRUE(redo->isEnabled());
    }
    ClickButton(frame, QB_ID_EDIT_REDO);
    EXPECT_EQ(grid.QuickGetText(e.column, e.row), e.typed);
    EXPECT_FALSE(redo->isEnabled());
    ASSERT_TRUE(Key("ctrl+s"));
    EXPECT_FALSE(view->GetDocument()->IsModified());
    EXPECT_NE(Slurp(path).find(e.written), std::string::npos) << Slurp(path);
    EXPECT_TRUE(sink.Texts().empty()) << testing::PrintToString(sink.Texts());
    app.ExitInstance();
  }
}

} // namespace
