// The frames' menu and toolbar swap over resource ids.
#include <quillary/framestate.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes each call the frame state makes on its interface into a log, so the tests can compare
// both the calls and their order. Take empties the log, so each comparison covers only what
// happened since the last one. The state works on a pointer to this object, which is therefore
// declared first in each test.
struct RecordingUi : CQBFrameUi {
  void SetFrameMenu(unsigned id, bool windowMenu) override {
    log.push_back("menu " + std::to_string(id) + (windowMenu ? " +window" : ""));
  }
  void LoadToolBar(unsigned id) override { log.push_back("toolbar " + std::to_string(id)); }
  void RecalcLayout() override { log.push_back("layout"); }
  void RefreshWindowMenu() override { log.push_back("refresh"); }
  std::vector<std::string> Take() { return std::exchange(log, {}); }
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST(FrameStateTest, ChildrenSwapMenusAndTheLastCloseBringsBackTheFrames) {
  RecordingUi ui;
  CQBFrameState state(&ui);
  state.LoadFrame(501);
  EXPECT_EQ(ui.Take(), (Log{"menu 501", "toolbar 501", "layout"}));

  state.FrameUpdateMenu(610);  // the first child becomes active
  EXPECT_EQ(ui.Take(), (Log{"menu 610 +window", "toolbar 610", "layout"}));
  EXPECT_EQ(state.GetMenu(), 610u);
  EXPECT_TRUE(state.HasWindowMenu());

  // With another child still there, deactivation only refreshes the window menu; the next child's
  // activation brings its own menu and toolbar.
  state.ChildUpdateMenu(610, false, true);  // deactivated for another child
  EXPECT_EQ(ui.Take(), (Log{"refresh"}));
  state.ChildUpdateMenu(620, true, true);
  EXPECT_EQ(ui.Take(), (Log{"menu 620 +window", "toolbar 620", "layout"}));
  // The fourth argument replaces the menu only: 630 is shown, while the toolbar stays 620.
  state.ChildUpdateMenu(620, true, true, 630);  // a menu of its own document
  EXPECT_EQ(ui.Take(), (Log{"menu 630 +window", "toolbar 620", "layout"}));

  state.ChildUpdateMenu(620, false, false);  // the last child closed
  EXPECT_EQ(ui.Take(), (Log{"menu 501", "toolbar 501", "layout"}));
  EXPECT_EQ(state.GetToolBar(), 501u);
  EXPECT_FALSE(state.HasWindowMenu());
}

TEST(FrameStateTest, FrameWithoutChildTakesTheGivenMenuButKeepsItsToolbar) {
  RecordingUi ui;
  CQBFrameState state(&ui);
  state.LoadFrame(501);
  ui.Take();
  // Zero means no active child, so the toolbar falls back to the frame's 501 and only the menu is
  // 777.
  state.FrameUpdateMenu(0, 777);
  EXPECT_EQ(ui.Take(), (Log{"menu 777", "toolbar 501", "layout"}));
  state.FrameUpdateMenu(0);
  EXPECT_EQ(ui.Take(), (Log{"menu 501", "toolbar 501", "layout"}));
  // One load by LoadFrame and one by each update: the toolbar is loaded again even though its id
  // stays 501.
  EXPECT_EQ(state.GetToolBarLoads(), 3);
}

}  // namespace
