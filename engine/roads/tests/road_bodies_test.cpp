// Road exchange bodies: the shape-name repair of older files and bounded shape point lists.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/runtime/engine.h"
#include "core/tests/chunk_test_util.h"
#include "corvex.h"
#include "roads/road_bodies.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::Bytes;
using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;
using corvex::testing::StreamFile;

namespace {

// Filled by RecordText, which is handed over as a plain function pointer and so needs file-scope
// storage. SetUp empties it, but Repair doesn't, so a second Repair in one test adds to the first
// one's texts.
std::vector<std::pair<int, std::string>> g_texts;

int RecordText(int code, const void *data) {
  g_texts.emplace_back(code, data ? static_cast<const char *>(data) : "");
  return 0;
}

class RoadBodies : public ::testing::Test {
protected:
  void SetUp() override {
    FakeHost::Get().Install();
    FakeHost::Get().Reset();
    ASSERT_GE(project_.slot(), 0);
    g_texts.clear();
  }
  void TearDown() override {
    FakeHost::Get().Install();
    FakeHost::Get().Reset();
  }

  // Pushes straight into the project's table with no check on names, so duplicates stand until
  // Repair runs.
  static void AddGroup(const char *name, std::vector<const char *> shapes = {}) {
    ShapeGroup g;
    std::strncpy(g.name, name, 17);
    for (const char *s : shapes) {
      Shape sh;
      std::strncpy(sh.name, s, 17);
      g.shapes.push_back(sh);
    }
    road_Get()->shapeGroups.push_back(g);
  }
  // RecordText replaces the fake host's callbacks just for the repair, so the texts land in
  // g_texts. Install then puts the fake host back.
  static void Repair() {
    V5RegisterCallbacksError(nullptr, nullptr, nullptr, RecordText, nullptr);
    project_RepairShapeNames();
    FakeHost::Get().Install();
  }

  CurrentProject project_;
  // Declared after project_, so the lock is taken once the project exists and released before it
  // goes.
  corvex::EngineLock lock_;
};

// Names match regardless of case and the first keeps its own. The number added is the entry's
// index in the list, not a count of duplicates.
TEST_F(RoadBodies, DuplicateGroupNamesGetTheirIndex) {
  AddGroup("Curb");
  AddGroup("CURB");
  AddGroup("curb");
  Repair();
  const auto &g = road_Get()->shapeGroups;
  EXPECT_STREQ(g[0].name, "Curb");
  EXPECT_STREQ(g[1].name, "CURB1");
  EXPECT_STREQ(g[2].name, "curb2");
  ASSERT_EQ(g_texts.size(), 2u);
  EXPECT_EQ(g_texts[0], (std::pair<int, std::string>{1116, "CURB to CURB1."}));
  EXPECT_EQ(g_texts[1], (std::pair<int, std::string>{1116, "curb to curb2."}));
}

// The eleven fillers push the duplicate to index 12, so two digits are needed: 14 letters kept
// plus "12" gives 16 characters again.
TEST_F(RoadBodies, LongNamesAreCutForTheNumber) {
  for (int i = 0; i < 11; ++i)
    AddGroup(("G" + std::to_string(i)).c_str());
  AddGroup("ABCDEFGHIJKLMNOP"); // 16 characters
  AddGroup("abcdefghijklmnop"); // its duplicate at index 12
  Repair();
  const auto &g = road_Get()->shapeGroups;
  EXPECT_STREQ(g[11].name, "ABCDEFGHIJKLMNOP");
  EXPECT_STREQ(g[12].name, "abcdefghijklmn12");
}

// "A" in ONE and "a" in TWO don't clash, as each group is searched alone.
TEST_F(RoadBodies, ShapesAreRepairedWithinTheirGroup) {
  AddGroup("ONE", {"A", "B"});
  AddGroup("TWO", {"a", "x", "a"});
  Repair();
  const auto &g = road_Get()->shapeGroups;
  EXPECT_STREQ(g[0].shapes[0].name, "A");
  EXPECT_STREQ(g[1].shapes[0].name, "a");
  EXPECT_STREQ(g[1].shapes[2].name, "a2");
  ASSERT_EQ(g_texts.size(), 1u);
  EXPECT_EQ(g_texts[0], (std::pair<int, std::string>{1117, "a to a2."}));
  // A second shape of a group named like the first becomes <name>1.
  road_Get()->shapeGroups[0].shapes[1] = road_Get()->shapeGroups[0].shapes[0];
  std::strcpy(road_Get()->shapeGroups[0].shapes[1].name, "a");
  Repair();
  EXPECT_STREQ(road_Get()->shapeGroups[0].shapes[1].name, "a1");
}

TEST_F(RoadBodies, ShapePointListsAreBoundedByTheFile) {
  Bytes b;
  b.f64(1).f64(2).u32(0xFFFF).i32(3).text("abc", 3);
  PointList list;
  StreamFile f;
  EXPECT_EQ(project_ReadShapePoints(1, list, f.ReadFrom(b.data, 0)), corvex::kReadOk);
  ASSERT_EQ(list.size(), 1u);
  // Just the low 13 bits are kept: 0xFFFF & 0x1FFF = 0x1FFF.
  EXPECT_EQ(list[0].flags, 0x1FFFu);
  EXPECT_EQ(list[0].description, "abc");
  StreamFile g;
  // The bytes hold one point, so a count of 1000 is refused, and the point left in the list by the
  // first read is dropped.
  EXPECT_EQ(project_ReadShapePoints(1000, list, g.ReadFrom(b.data, 0)), corvex::kReadDamaged);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(project_ReadShapePoints(0, list, g.stream()), corvex::kReadOk);
  EXPECT_TRUE(list.empty());
}

} // namespace
