// Shared element codecs: block entity bodies and the shape-name repair of older files.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/chunk_elements.h"
#include "core/engine.h"
#include "core/tests/chunk_test_util.h"
#include "corvex.h"
#include "roads/road.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::Bytes;
using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;
using corvex::testing::StreamFile;

namespace {

std::vector<std::pair<int, std::string>> g_texts;

int RecordText(int code, const void *data) {
  g_texts.emplace_back(code, data ? static_cast<const char *>(data) : "");
  return 0;
}

class ElementCodecs : public ::testing::Test {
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
  static void Repair() {
    V5RegisterCallbacksError(nullptr, nullptr, nullptr, RecordText, nullptr);
    project_RepairShapeNames();
    FakeHost::Get().Install();
  }

  CurrentProject project_;
  corvex::EngineLock lock_;
};

TEST_F(ElementCodecs, DuplicateGroupNamesGetTheirIndex) {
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

TEST_F(ElementCodecs, LongNamesAreCutForTheNumber) {
  for (int i = 0; i < 11; ++i)
    AddGroup(("G" + std::to_string(i)).c_str());
  AddGroup("ABCDEFGHIJKLMNOP"); // 16 characters
  AddGroup("abcdefghijklmnop"); // its duplicate at index 12
  Repair();
  const auto &g = road_Get()->shapeGroups;
  EXPECT_STREQ(g[11].name, "ABCDEFGHIJKLMNOP");
  EXPECT_STREQ(g[12].name, "abcdefghijklmn12");
}

TEST_F(ElementCodecs, ShapesAreRepairedWithinTheirGroup) {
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

TEST_F(ElementCodecs, BlockEntityBodies) {
  StreamFile f;
  BinStream *s = f.Open("wb");
  BlockEntityHeader h;
  std::strcpy(h.layer, "WALLS");
  std::strcpy(h.name2, "DASHED");
  h.value1 = 3;
  h.value2 = 12;
  blocks_WriteEntityHeader(h, s);
  BlockVertex v{1, 2, 10.0, 20.0, 1.0e8};
  blocks_WriteVertex(v, s);
  v.z = 5.0;
  blocks_WriteVertex(v, s);
  BlockTextBody t;
  std::memset(t.lead, 0x5A, sizeof t.lead);
  for (int i = 0; i < 7; ++i)
    t.geometry[i] = i + 0.5;
  t.value = 4;
  t.hjust = 2;
  t.vjust = 1;
  blocks_WriteText(t, s);
  BlockInsertBody b;
  b.values[2] = 9;
  std::strcpy(b.name, "DOOR");
  b.name[59] = 'z';
  b.geometry[8] = 45.0;
  blocks_WriteInsert(b, s);
  std::vector<unsigned char> bytes = f.Contents();
  ASSERT_EQ(bytes.size(), 42u + 2 * 32 + (10 + 56 + 4 + 2) + (12 + 60 + 72));
  EXPECT_EQ(bytes[42 + 64 + 70], 'R');
  EXPECT_EQ(bytes[42 + 64 + 71], 'M');

  BinStream *in = f.ReadFrom(bytes, 0);
  BlockEntityHeader h2;
  blocks_ReadEntityHeader(h2, in);
  EXPECT_STREQ(h2.name2, "DASHED");
  EXPECT_EQ(h2.value2, 12);
  BlockVertex v2;
  EXPECT_EQ(blocks_ReadVertex(v2, in), 1);
  EXPECT_EQ(v2.z, -9.99e29);
  EXPECT_EQ(blocks_ReadVertex(v2, in), 0);
  EXPECT_EQ(v2.z, 5.0);
  BlockTextBody t2;
  blocks_ReadText(t2, in);
  EXPECT_EQ(t2.lead[0], 0); // not read back
  EXPECT_EQ(t2.geometry[6], 6.5);
  EXPECT_EQ(t2.hjust, 2);
  EXPECT_EQ(t2.vjust, 1);
  BlockInsertBody b2;
  blocks_ReadInsert(b2, in);
  EXPECT_STREQ(b2.name, "DOOR");
  EXPECT_EQ(b2.name[59], 'z');
  EXPECT_EQ(b2.geometry[8], 45.0);
  EXPECT_EQ(stream_GetError(in, nullptr), 0);
}

TEST_F(ElementCodecs, JustificationLettersOtherThanKnownReadAsZero) {
  Bytes b;
  b.zeros(10);
  for (int i = 0; i < 7; ++i)
    b.f64(0);
  b.i32(0).put<char>('X').put<char>('B');
  StreamFile f;
  BlockTextBody t;
  t.hjust = t.vjust = 2;
  blocks_ReadText(t, f.ReadFrom(b.data, 0));
  EXPECT_EQ(t.hjust, 0);
  EXPECT_EQ(t.vjust, 0);
}

TEST_F(ElementCodecs, ShapePointListsAreBoundedByTheFile) {
  Bytes b;
  b.f64(1).f64(2).u32(0xFFFF).i32(3).text("abc", 3);
  PointList list;
  StreamFile f;
  EXPECT_EQ(project_ReadShapePoints(1, list, f.ReadFrom(b.data, 0)), corvex::kReadOk);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].flags, 0x1FFFu);
  EXPECT_EQ(list[0].description, "abc");
  StreamFile g;
  EXPECT_EQ(project_ReadShapePoints(1000, list, g.ReadFrom(b.data, 0)), corvex::kReadDamaged);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(project_ReadShapePoints(0, list, g.stream()), corvex::kReadOk);
  EXPECT_TRUE(list.empty());
}

} // namespace
