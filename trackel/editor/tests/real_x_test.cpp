// The editor's Qt window in a real X window under a virtual X server, driven by
// real X events from xdotool: pointer clicks on cells and menus, typed keys.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <suite_testing/qt_environment.h>

#include "editor_fakes.h"
#include "layout.h"
#include "platform/messages.h"
#include "suite_testing/temp_dir.h"
#include "window.h"

namespace {

using namespace trackel3d;
using trackel3d::ui::EditorWindow;
using trackel3d::ui::GridView;

[[maybe_unused]] ::testing::Environment *const kQt =
    ::testing::AddGlobalTestEnvironment(new suite_testing::QtEnvironment<>("trackel3d_tests"));

// The ASan build is slow to draw: every wait is generous.
constexpr int kWaitMs = 20000;

// A cell's text without the blanks that pad template names.
std::string Cell(const GridView *grid, int row, int column) {
  return grid->model()
      ->data(grid->model()->index(row, column), Qt::DisplayRole)
      .toString()
      .trimmed()
      .toStdString();
}

// One xdotool command; the events it makes reach the window once the test
// waits.
void Xdotool(const QStringList &arguments) {
  ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0)
      << arguments.join(' ').toStdString();
}

void ClickAt(const QPoint &global) {
  Xdotool({"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1"});
}

bool WaitFor(const std::function<bool()> &done) { return QTest::qWaitFor(done, kWaitMs); }

class RealXWindow : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
      GTEST_SKIP() << "needs a real X server (QT_QPA_PLATFORM=xcb under xvfb-run)";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
      GTEST_SKIP() << "xdotool is not installed";
    tk3d_ColumnWidths().fill(12);
  }

  // A new window with the test file set, shown on the screen.
  void OpenWindow() {
    window.reset();
    window = std::make_unique<EditorWindow>(dir.File("OV Fenwray.ini"));
    window->Open("tests/data/every_page.tkl");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kWaitMs));
  }

  // Opens a menu of the menu bar with a click on its title and clicks the item.
  void ChooseFromMenu(int command) {
    QAction *item = window->Action(command);
    ASSERT_NE(item, nullptr);
    for (QAction *title : window->Menu()->actions()) {
      QMenu *menu = title->menu();
      if (!menu || !menu->actions().contains(item))
        continue;
      QMenuBar *bar = window->Menu();
      ClickAt(bar->mapToGlobal(bar->actionGeometry(title).center()));
      ASSERT_TRUE(WaitFor([&] {
        return menu->isVisible() && !menu->actionGeometry(item).isEmpty();
      })) << title->text().toStdString();
      ClickAt(menu->mapToGlobal(menu->actionGeometry(item).center()));
      ASSERT_TRUE(WaitFor([&] { return !menu->isVisible(); }));
      QTest::qWait(100);
      return;
    }
    FAIL() << "no menu holds command " << command;
  }

  // Clicks into the cell, types the text and ends the edit with Return.
  void TypeInto(GridView *grid, int row, int column, const QString &text) {
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    ClickAt(grid->viewport()->mapToGlobal(cell.center()));
    ASSERT_TRUE(WaitFor([&] {
      return grid->currentIndex().row() == row && grid->currentIndex().column() == column;
    }));
    Xdotool({"type", "--delay", "40", text});
    ASSERT_TRUE(WaitFor([&] { return grid->Edit()->isVisible() && grid->Edit()->text() == text; }))
        << grid->Edit()->text().toStdString();
    Xdotool({"key", "Return"});
    ASSERT_TRUE(WaitFor([&] { return !grid->Edit()->isVisible(); }));
  }

  suite_testing::TempDir dir;
  trackel3d::testing::ScopedRegistryFile registry{dir.File("registry")};
  platform::RecordingMessageSink sink;
  platform::ScopedMessageSink installed{sink};
  std::unique_ptr<EditorWindow> window;
};

struct EditCase {
  int row;
  int column;
  const char *typed;
  const char *shown;  // after the edit
  const char *before; // in the file
};

struct PageCase {
  const char *name;
  int view;
  bool right;
  std::vector<EditCase> edits;
};

// Three edits on a page, each undone in turn through Edit > Undo, newest
// first; a fourth Undo has nothing left. The values come from every_page.tkl.
TEST_F(RealXWindow, UndoGoesBackThreeEditsOneByOne) {
  const std::vector<PageCase> pages = {
      {"Horizontal alignment",
       kCmdViewHal,
       false,
       {{0, 1, "7001", "7001.000", "5000.000"},
        {1, 1, "7002", "7002.000", "5100.000"},
        {2, 2, "7003", "7003.000", "1040.000"}}},
      {"Main",
       kCmdViewMain,
       false,
       {{0, 0, "11", "11.000", "0.000"}, {1, 3, "sub", "sub", "base"}, {2, 1, "CX", "CX", "CL"}}},
      {"Template placement, left side",
       kCmdViewPlace,
       false,
       {{0, 0, "10", "10.000", "0.000"}, {0, 2, "50", "50.000", ""}, {0, 1, "T3", "T3", "T2"}}},
      {"Template placement, right side",
       kCmdViewPlace,
       true,
       {{0, 0, "5", "5.000", "0.000"}, {1, 2, "300", "300.000", ""}, {0, 1, "T2", "T2", "T1"}}},
  };
  for (const PageCase &page : pages) {
    SCOPED_TRACE(page.name);
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    if (page.view != kCmdViewHal) {
      ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(page.view));
    }
    GridView *grid = page.right ? window->RightGrid() : window->LeftGrid();
    for (const EditCase &edit : page.edits) {
      ASSERT_EQ(Cell(grid, edit.row, edit.column), edit.before);
      ASSERT_NO_FATAL_FAILURE(TypeInto(grid, edit.row, edit.column, edit.typed));
      EXPECT_EQ(Cell(grid, edit.row, edit.column), edit.shown);
    }
    for (int undone = 3; undone > 0; --undone) {
      SCOPED_TRACE("undo " + std::to_string(4 - undone));
      ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(kCmdUndo));
      // The newest edit left goes back; the older ones stay.
      for (int i = 0; i < 3; ++i) {
        const EditCase &edit = page.edits[i];
        EXPECT_EQ(Cell(grid, edit.row, edit.column), i >= undone - 1 ? edit.before : edit.shown)
            << "edit " << i + 1;
      }
      EXPECT_TRUE(sink.Texts().empty());
    }
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(kCmdUndo));
    EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"Unable to undo."}));
    sink.Clear();
    window.reset();
  }
}

} // namespace
