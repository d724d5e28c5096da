// Layer table: names, the layer limit, deletion with the renumbering of references, lists.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "core/engine.h"
#include "core/layer.h"
#include "core/rec.h"
#include "core/tests/rec_test_util.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;

namespace {

class Layers : public ::testing::Test {
protected:
  void SetUp() override {
    engine_EnterCriticalSection();
    FakeHost::Get().Install();
    FakeHost::Get().Reset();
    project_ = std::make_unique<CurrentProject>();
    ASSERT_GE(project_->slot(), 0);
    int32_t error = 0;
    rec_AllocTable(1000, 100, 0, &error);
  }
  void TearDown() override {
    project_.reset();
    engine_LeaveCriticalSection();
  }
  int Add(const char *name) {
    int32_t e = 0;
    return layer_Add(name, 1, 2, 0, 1, 0, 1, 0, &e);
  }
  std::unique_ptr<CurrentProject> project_;
};

TEST_F(Layers, FreshTableHoldsLayerZeroAndNamesAreUpperCase) {
  ASSERT_EQ(layer_Count(), 1);
  char name[17];
  layer_GetName(0, name);
  EXPECT_STREQ(name, "0");
  EXPECT_EQ(Add("survey"), 1);
  EXPECT_EQ(layer_Find("SURVEY"), 1);
  layer_GetName(1, name);
  EXPECT_STREQ(name, "SURVEY");
  EXPECT_EQ(Add("ABCDEFGHIJKLMNOPQRS"), 2);
  EXPECT_EQ(std::memcmp(layer_Table()->entries[2].name, "ABCDEFGHIJKLMNOP", 16), 0);
  layer_GetName(2, name);
  EXPECT_STREQ(name, "ABCDEFGHIJKLMNOP");
}

TEST_F(Layers, TheLimitIsThreeThousand) {
  char name[17];
  for (int i = 1; i < kMaxLayers; ++i) {
    std::snprintf(name, sizeof name, "L%d", i);
    ASSERT_EQ(Add(name), i);
  }
  int32_t e = 0;
  EXPECT_EQ(layer_Add("ONEMORE", 1, 1, 0, 1, 0, 1, 0, &e), -1);
  EXPECT_EQ(e, 21);
  EXPECT_EQ(layer_Count(), kMaxLayers);
}

TEST_F(Layers, ALockedLayerIsNotChangedByAdd) {
  int32_t e = 0;
  int k = layer_Add("LOCK", 3, 3, 0, 1, 1, 1, 0, &e);
  EXPECT_EQ(layer_Add("lock", 9, 9, 0, 1, 0, 1, 0, &e), k);
  EXPECT_EQ(layer_Table()->entries[static_cast<std::size_t>(k)].colour, 3);
}

TEST_F(Layers, DeleteRefusesAndRenumbersReferences) {
  Add("A");
  Add("B");
  Add("C");
  int32_t e = 0;
  EXPECT_EQ(layer_Delete(0, &e), -1);
  EXPECT_EQ(e, -149);
  int32_t text = rectest::AddOfType(TEXT);
  rec_SetLayer(text, 3);
  EXPECT_EQ(layer_Delete(3, &e), -1);
  EXPECT_EQ(e, -150);
  ASSERT_EQ(FakeHost::Get().dataMessages.size(), 2u);
  EXPECT_EQ(FakeHost::Get().dataMessages[1].first, 150);

  uint8_t bytes[4] = {10, 11, 12, 13};
  layerlist_Put("LIST", 4, bytes, &e);
  layerlist_Put("SHORT", 2, bytes, &e);
  layer_Table()->isolatedLayer = 3;
  EXPECT_EQ(layer_Delete(2, &e), 3);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(rec_GetBody(text)->h.layer, 2);
  EXPECT_EQ(layer_Find("C"), 2);
  EXPECT_EQ(layer_Table()->isolatedLayer, 2);
  EXPECT_EQ(layer_Table()->lists[0].data, (std::vector<uint8_t>{10, 11, 13}));
  EXPECT_EQ(layer_Table()->lists[1].data.size(), 2u);

  layer_Table()->isolatedLayer = 1;
  EXPECT_EQ(layer_Delete(1, &e), 2);
  EXPECT_EQ(layer_Table()->isolatedLayer, 0);
}

TEST_F(Layers, WorldOffsetOnlyInModeOne) {
  int k = Add("W");
  layer_Table()->entries[static_cast<std::size_t>(k)].worldX = 100;
  layer_Table()->entries[static_cast<std::size_t>(k)].worldY = 200;
  double x = 5, y = 5;
  layer_World2Xy(k, 1, &x, &y);
  EXPECT_EQ(x, -95.0);
  EXPECT_EQ(y, -195.0);
  x = 5, y = 5;
  layer_World2Xy(k, 0, &x, &y);
  EXPECT_EQ(x, 5.0);
}

} // namespace
