// Macro handles and the symbol-map builtins that hand them out.
#include <memory>
#include <string>
#include <vector>

#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/path.h"
#include "macro/builtins/dnl_handles.h"
#include "macro/tests/dnl_builtins_util.h"
#include "testing/engine_fixture.h"
#include "testing/test_points.h"

namespace {

// Adds an int, looks it up, frees it, then adds a second object to see that the old number stays
// dead. Counts are compared with held, the count at entry, so handles that already exist do not
// upset the result.
TEST(MacroHandles, OnlyALiveHandleOfItsKindFindsItsObject) {
  const int held = dnl_HandleCount();
  auto first = std::make_shared<int>(7);
  const int32_t a = dnl_HandleAdd(DnlHandleKind::kPointMap, first);
  ASSERT_GT(a, 0);
  EXPECT_EQ(dnl_HandleGetAs<int>(a, DnlHandleKind::kPointMap), first.get());
  EXPECT_EQ(dnl_HandleCount(), held + 1);
  // Each number is near a real handle or at an edge of the range. a ^ (1 << 16) differs from a in
  // bit 16 alone, so a lookup that compared just the low 16 bits would take it for the live
  // handle.
  for (int32_t made : {0, -1, 1, a + 1, a ^ (1 << 16), 123456789, INT32_MIN})
    EXPECT_EQ(dnl_HandleGet(made, DnlHandleKind::kPointMap), nullptr) << made;
  // A null object is refused with 0, which is why a caller can take a result above 0 as success.
  EXPECT_EQ(dnl_HandleAdd(DnlHandleKind::kPointMap, nullptr), 0);
  // Freed: the old handle finds nothing, also once its slot holds another object.
  EXPECT_TRUE(dnl_HandleFree(a, DnlHandleKind::kPointMap));
  EXPECT_FALSE(dnl_HandleFree(a, DnlHandleKind::kPointMap));
  EXPECT_EQ(dnl_HandleGet(a, DnlHandleKind::kPointMap), nullptr);
  const int32_t b = dnl_HandleAdd(DnlHandleKind::kPointMap, std::make_shared<int>(8));
  ASSERT_GT(b, 0);
  EXPECT_NE(b, a);
  EXPECT_EQ(dnl_HandleGet(a, DnlHandleKind::kPointMap), nullptr);
  EXPECT_EQ(*dnl_HandleGetAs<int>(b, DnlHandleKind::kPointMap), 8);
  EXPECT_TRUE(dnl_HandleFree(b, DnlHandleKind::kPointMap));
  EXPECT_EQ(dnl_HandleCount(), held);
}

class PointMaps : public dnltest::Builtins {
protected:
  // The base sets up first. The old support directory is saved before the temporary one replaces
  // it, or TearDown would have nothing to restore.
  void SetUp() override {
    dnltest::Builtins::SetUp();
    saved_ = path_GetSupportDir();
    path_SetSupportDir(dir_.path().c_str());
  }
  // Undoes SetUp in reverse. dir_ is destroyed with the fixture after this, so the support path
  // has to stop pointing at it here.
  void TearDown() override {
    path_SetSupportDir(saved_.c_str());
    dnltest::Builtins::TearDown();
  }
  corvex::testing::TempDir dir_;
  corvex::testing::CurrentProject project_;
  std::string saved_;
};

TEST_F(PointMaps, BuiltFreedAndNeverDereferencedFromAMadeUpHandle) {
  EXPECT_EQ(Int("BuildPointMap()"), 0); // no file
  EXPECT_EQ(dnl_Registers().i[1], 0);
  // Each line holds a pattern and two numbers. TREE* has to match "tree oak" whatever the case,
  // and its 5 is the line type checked on the record below.
  dir_.Write("symbol.map", "TREE*, 5, 0.5\nPOLE?, 3, 0.25\n");
  const int32_t oak = corvex::testing::AddTestPoint(1, nullptr, 0, 0, 0);
  const int32_t fence = corvex::testing::AddTestPoint(2, nullptr, 0, 0, 0);
  ASSERT_EQ(dntype_PutRecName(oak, corvex::kNameMax, "tree oak"), 0);
  const int map = Int("BuildPointMap()");
  ASSERT_GT(map, 0);
  EXPECT_EQ(dnl_Registers().i[1], 2);
  const std::string m = std::to_string(map);
  // A count beyond the map's two entries is kept to them.
  EXPECT_EQ(Int("PointAssignSymbol(" + std::to_string(oak) + ", " + m + ", 10000)"), 0);
  EXPECT_EQ(static_cast<PointBody *>(rec_GetBody(oak))->h.linetype, 5);
  // The fence was given no name, so neither pattern fits. The call returns 0 for a match as well
  // as a miss, so the record is what tells them apart.
  EXPECT_EQ(Int("PointAssignSymbol(" + std::to_string(fence) + ", " + m + ", 2)"), 0);
  EXPECT_EQ(static_cast<PointBody *>(rec_GetBody(fence))->LabelPair(), nullptr);
  // Integers that are not a live map give the failure value and touch nothing.
  for (const std::string &made : {std::string("1"), std::to_string(map + 1), std::string("-7")})
    EXPECT_EQ(Int("PointAssignSymbol(" + std::to_string(fence) + ", " + made + ", 2)"), 0);
  EXPECT_EQ(Int("FreePointMap(" + m + ")"), 0);
  // A second free returns 0 just as the first does. What matters is that a stale or invented
  // number is harmless here and in the PointAssignSymbol call after it.
  EXPECT_EQ(Int("FreePointMap(" + m + ")"), 0);
  EXPECT_EQ(Int("FreePointMap(424242)"), 0);
  EXPECT_EQ(Int("PointAssignSymbol(" + std::to_string(fence) + ", " + m + ", 2)"), 0);
  EXPECT_EQ(static_cast<PointBody *>(rec_GetBody(fence))->LabelPair(), nullptr);
  EXPECT_FAILS("PointAssignSymbol(1, 2)", "Too few arguments: Line:%d 3");
}

} // namespace
