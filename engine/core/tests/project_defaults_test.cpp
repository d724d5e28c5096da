// New-project defaults: the tables and views of a fresh context, repeated runs, and a
// reused project keeping the fields that no default names.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/records/dtype.h"
#include "core/runtime/engine.h"
#include "core/records/image.h"
#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/file/mainblock.h"
#include "core/file/project_defaults.h"
#include "core/records/rec.h"
#include "core/runtime/slot.h"
#include "core/records/style.h"
#include "core/records/ucs.h"
#include "core/records/var.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;

namespace {

// Gives each test a newly made current project and holds the engine lock while the test works
// directly on its tables. Tests change the tables through Main() and the record functions, run the
// defaults again, and compare what was reset with what was kept.
class Defaults : public ::testing::Test {
protected:
  void SetUp() override {
    FakeHost::Get().Install();
    // A negative slot means there is no project to look at, so the test stops here before Main()
    // is used.
    ASSERT_GE(project_.slot(), 0);
  }
  // Asks for the main block at each use, so that a test which resets or empties the project
  // doesn't go on with a reference taken before.
  static ProjectMainBlock &Main() { return *dn_db_Main(); }

  CurrentProject project_;
  // Declared after the project, so the lock is taken once the project exists and is released
  // before the project goes.
  corvex::EngineLock lock_;
};

TEST_F(Defaults, FreshContextTables) {
  ASSERT_EQ(layer_Count(), 1);
  char name[17];
  layer_GetName(0, name);
  EXPECT_STREQ(name, "0");
  EXPECT_EQ(layer_Table()->currentLayer, 0);
  EXPECT_EQ(layer_Table()->isolateOn, 0);
  EXPECT_TRUE(layer_Table()->lists.empty());

  ASSERT_EQ(ltype_Count(), 1);
  char ltname[17];
  EXPECT_EQ(ltype_GetName(0, ltname), 0);
  EXPECT_STREQ(ltname, "SOLID");

  ASSERT_EQ(style_Count(), 1);
  EXPECT_EQ(style_Find("vaderod"), 0);

  EXPECT_TRUE(Main().images.entries.empty());
  EXPECT_TRUE(Main().dataTypes.entries.empty());
  EXPECT_TRUE(Main().variables.entries.empty());
  EXPECT_TRUE(Main().ucs.entries.empty());
  // No coordinate system is current: 0 would name the first entry of a list that is empty here.
  EXPECT_EQ(Main().ucs.currentUcs, -1);
  EXPECT_EQ(Main().coordSystem.csCode, 0);
  EXPECT_STREQ(Main().coordSystem.csText4, "");
  char path[corvex::kPathLen];
  dn_db_GetProjectPath(path);
  EXPECT_STREQ(path, "");
}

TEST_F(Defaults, SegmentLabelStyles) {
  const auto &styles = Main().labelTables.segStyles;
  ASSERT_EQ(styles.size(), 6u);
  constexpr uint8_t X = 0x80;
  struct Expected {
    const char *name;
    double size;
    std::vector<uint8_t> codes;
  };
  const Expected expected[6] = {
      {"NULL", 0.0, {X, X, X, X, X, X, X, X}},
      {"L Table", 0.08799999952316284, {X, X, 2, X, 1, X, X, X}},
      {"C Table", 0.08799999952316284, {3, 4, 2, 5, 1, 6, 7, 8}},
      {"LC1 Table", 0.08799999952316284, {3, 4, 2, 5, 1, 6, 7, 8}},
      {"LC2 Table", 0.08799999952316284, {3, 4, 2, 5, 1, 6, 7, 8}},
      {"Default", 0.08799999952316284, {X, X, 0xFF, X, 1, X, X, X}},
  };
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_STREQ(styles[i].name, expected[i].name);
    // The value is compared as a double without a tolerance, so the table spells out 0.088 as a
    // float holds it, 0.08799999952316284. A plain double 0.088 would not be equal.
    EXPECT_EQ(static_cast<double>(styles[i].value), expected[i].size) << i;
    EXPECT_EQ(std::vector<uint8_t>(styles[i].codes, styles[i].codes + 8), expected[i].codes) << i;
  }
}

TEST_F(Defaults, Views) {
  const ViewTable &t = Main().views;
  struct Expected {
    const char *name, *a, *b, *c;
    std::vector<int32_t> flags;
  };
  // The first four views have axis names and flags of their own, while the last four differ by
  // name alone.
  const Expected expected[8] = {
      {"Plan", "East", "North", "Elev", {1, 0, 0, 0}},
      {"Profile", "Sta", "Elev", "Offset", {0, 1, 0, 1}},
      {"Sheet", "X", "Y", "Elev", {0, 0, 1, 0}},
      {"Xsect", "Offset", "Elev", "Station", {0, 1, 0, 1}},
      {"View5", "X", "Y", "Z", {0, 0, 0, 0}},
      {"View6", "X", "Y", "Z", {0, 0, 0, 0}},
      {"View7", "X", "Y", "Z", {0, 0, 0, 0}},
      {"View8", "X", "Y", "Z", {0, 0, 0, 0}},
  };
  for (int v = 0; v < 8; ++v) {
    const ViewProps &view = t.views[v];
    EXPECT_STREQ(view.name, expected[v].name);
    EXPECT_STREQ(view.axisLabels[0], expected[v].a);
    EXPECT_STREQ(view.axisLabels[1], expected[v].b);
    EXPECT_STREQ(view.axisLabels[2], expected[v].c);
    EXPECT_EQ(std::vector<int32_t>(view.flags, view.flags + 4), expected[v].flags) << v;
    EXPECT_EQ(view.exaggeration, 1.0);
    EXPECT_EQ(view.scale, 50.0);
    for (int w = 0; w < corvex::kViewWindows; ++w) {
      std::vector<double> window(view.windows[w], view.windows[w] + 4);
      // The first window of the sheet view is the one exception, 40 by 20 where the other windows
      // are 5000 by 5000.
      if (v == 2 && w == 0)
        EXPECT_EQ(window, (std::vector<double>{0, 0, 40, 20}));
      else
        EXPECT_EQ(window, (std::vector<double>{0, 0, 5000, 5000})) << v << " " << w;
    }
  }
  EXPECT_EQ(t.currentView, 0);
  EXPECT_EQ(t.planRotation, 0.0);
  EXPECT_EQ(t.head, 1.0);
  EXPECT_EQ(std::vector<double>(t.profileWindow, t.profileWindow + 4),
            (std::vector<double>{0, 0, 1.0, 1.0}));
}

TEST_F(Defaults, RunningTwiceLeavesOneOfEach) {
  int32_t error = 0;
  project_NewDefaults("a", &error);
  // Changed between the runs, so the empty title and the 0 below can come from the second run
  // alone.
  std::strcpy(Main().projectTitle, "OLD");
  Main().userSetting2 = 5;
  project_NewDefaults("b", &error);
  EXPECT_EQ(error, 0);
  // the reference list holds the master entry, made once
  ASSERT_EQ(Main().refFiles.entries.size(), 1u);
  EXPECT_EQ(Main().refFiles.entries.front().slot, slot_GetCurrent());
  EXPECT_STREQ(Main().projectTitle, "");
  EXPECT_EQ(Main().userSetting2, 0);
  EXPECT_EQ(Main().activeRecValue, -9.99e29);
  // The second run has to start its tables over or find its own entries; adding the defaults again
  // would give 2 layers and 12 segment styles.
  EXPECT_EQ(layer_Count(), 1);
  EXPECT_EQ(ltype_Count(), 1);
  EXPECT_EQ(Main().labelTables.segStyles.size(), 6u);
  char path[corvex::kPathLen];
  dn_db_GetProjectPath(path);
  EXPECT_STREQ(path, "b");
}

TEST_F(Defaults, LongPathsAreCut) {
  int32_t error = 0;
  // Longer than the path field: of 300 characters 255 are kept, and the path is cut without being
  // refused.
  std::string longPath(300, 'p');
  project_NewDefaults(longPath.c_str(), &error);
  char path[corvex::kPathLen];
  dn_db_GetProjectPath(path);
  EXPECT_EQ(std::string(path), std::string(255, 'p'));
}

// Each table gets an entry or a value that differs from its default before the reset, so a table
// the reset passes over shows up below. Two settings outside the defaults are changed as well, to
// show the reverse, that they stay.
TEST_F(Defaults, AReusedProjectStartsFromTheSameSet) {
  // The previous project's state.
  int32_t e = 0;
  // Index 1, because the default layer already has 0; the linetype below follows the same rule.
  ASSERT_EQ(layer_Add("ROADS", 1, 1, 0, 1, 0, 1, 0, &e), 1);
  LinetypeEntry dashed;
  std::strcpy(dashed.name, "DASHED");
  const LinetypeElement dash{0.5, 0, -1};
  dashed.elementCount = 1;
  ASSERT_EQ(ltype_Add(dashed, &dash, &e), 1);
  char var[] = "V";
  projvar_AddInt(var, 1);
  const double zero[3] = {};
  ASSERT_EQ(ucs_Add("SITE", zero, zero, zero, zero), 0);
  ucs_SetCurrent(0);
  Main().images.entries.emplace_back();
  ASSERT_EQ(dtype_Add(DataType{}), 0);
  Main().coordSystem.csCode = 9;
  std::strcpy(Main().views.views[1].name, "Mine");
  Main().views.views[4].scale = 7;
  // Leaves five styles, so the count of 6 after the reset shows a missing default being put back.
  Main().labelTables.segStyles.pop_back();
  Main().labelTables.labelSetSwitch = 0;
  Main().labelTables.draftAngle = 30.0f;
  std::strcpy(Main().labelTables.labelNames[0], "OLD");
  // Fields no default names.
  Main().settings.units.system[0].precision.decimals[corvex::kPrecExtra12] = 5;
  Main().settings.grid[5].gridInt = 3;

  dn_db_ResetProject();

  EXPECT_EQ(layer_Count(), 1);
  EXPECT_EQ(ltype_Count(), 1);
  EXPECT_TRUE(Main().variables.entries.empty());
  EXPECT_TRUE(Main().ucs.entries.empty());
  EXPECT_EQ(Main().ucs.currentUcs, -1);
  EXPECT_TRUE(Main().images.entries.empty());
  EXPECT_TRUE(Main().dataTypes.entries.empty());
  EXPECT_EQ(Main().coordSystem.csCode, 0);
  EXPECT_STREQ(Main().views.views[1].name, "Profile");
  EXPECT_EQ(Main().views.views[4].scale, 50.0);
  EXPECT_EQ(Main().labelTables.segStyles.size(), 6u);
  EXPECT_EQ(Main().labelTables.labelSetSwitch, 1);
  EXPECT_EQ(Main().labelTables.draftAngle, 10.0f);
  EXPECT_STREQ(Main().labelTables.labelNames[0], "RADIUS"); // the new-project column title
  // These two keep the values of the previous project. Code that reuses a project can't expect the
  // reset to clear a setting that no default names.
  EXPECT_EQ(Main().settings.units.system[0].precision.decimals[corvex::kPrecExtra12], 5);
  EXPECT_EQ(Main().settings.grid[5].gridInt, 3);
  char path[corvex::kPathLen];
  dn_db_GetProjectPath(path);
  // A reset project is called "noname", while a fresh context has an empty path.
  EXPECT_STREQ(path, "noname");
}

TEST_F(Defaults, AnEmptiedProjectGetsTheDefaultStyleAgain) {
  int32_t error = 0;
  // The default style holds index 0, so an added one must come at 1 or later.
  ASSERT_GE(style_Add("EXTRA", "vaderod", 0, 1, 1, 0, 0, 0, 0, &error), 1);
  // Freeing takes the default style away too and leaves none. Starting a new project therefore has
  // to make it again, and it must come back at index 0.
  dn_db_FreeProject();
  EXPECT_EQ(style_Count(), 0);
  int32_t lockState = -1;
  ASSERT_EQ(dn_db_StartNewProject("", &lockState), 0);
  ASSERT_EQ(style_Count(), 1);
  EXPECT_EQ(style_Find("vaderod"), 0);
  EXPECT_EQ(layer_Count(), 1);
}

} // namespace
