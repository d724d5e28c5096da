// Branches of a storm sewer network as set records with PIPES over manhole points.
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/attrib.h"
#include "core/records/points.h"
#include "core/records/sets.h"
#include "core/runtime/engine.h"
#include "terrain/sewer.h"
#include "testing/engine_fixture.h"

namespace {

// A definition with one field Q (decimal, type 3, or integer, type 2), one row per element
// when `table`.
void AddQDef(const char *name, bool table, int type = 3) {
  auto def = std::make_unique<AttribDef>();
  std::strcpy(def->name, name);
  std::strcpy(def->name2, name);
  def->table = table ? 1 : 0;
  def->rowWidth = 12;
  AttribField f;
  std::strcpy(f.name, "Q");
  f.type = type, f.width = 12, f.decimals = type == 3 ? 4 : 0, f.start = 1;
  f.minimum = -1e9, f.maximum = 1e9;
  def->fields.push_back(f);
  ASSERT_EQ(attrib_AddDef(std::move(def)), 0);
}

class SewerBranches : public ::testing::Test {
protected:
  void SetUp() override {
    corvex::EngineLock lock;
    AddQDef("PIPES", true);
    AddQDef("MANHOLES", false);
    pipes = attrib_FindDefIndex("PIPES");
    manholes = attrib_FindDefIndex("MANHOLES");
  }
  int32_t Manhole(int32_t number, double q) {
    int32_t error = 0;
    int32_t record = dntype_PtPut(0, 0, 0, &number, number * 10.0, 0, 100, nullptr, &error);
    EXPECT_EQ(attrib_PutDblAttrib(manholes, "Q", q, record, 1, &error), 0);
    return record;
  }
  int32_t Branch(std::vector<int32_t> nodes) {
    int32_t error = 0;
    int32_t set = dntype_NewSetRec(0, static_cast<int>(nodes.size()), nodes.data(), &error);
    // Give it its PIPES rows.
    EXPECT_EQ(attrib_PutDblAttrib(pipes, "Q", 0, set, 1, &error), 0);
    return set;
  }
  double Q(int32_t set, int row) {
    double q = -1;
    attrib_GetIntAttrib(pipes, "Q", &q, set, row);
    return q;
  }
  corvex::testing::CurrentProject project;
  int pipes = -1, manholes = -1;
};

TEST_F(SewerBranches, SummationRunsDownTheBranchAndItsTributaries) {
  corvex::EngineLock lock;
  Manhole(1, 1);
  Manhole(2, 2);
  Manhole(3, 3);
  Manhole(4, 4);
  Manhole(5, -10);
  const int32_t a = Branch({1, 2, 3});
  const int32_t b = Branch({2, 4, 5}); // drains into a at its node 2
  // a: 3 at its upper element; then b's total and 2 at point 2. b: -10 becomes 0 before
  // it is written, then 4.
  EXPECT_DOUBLE_EQ(sewer_SumDischarge(a), 9);
  EXPECT_DOUBLE_EQ(Q(a, 2), 3);
  EXPECT_DOUBLE_EQ(Q(a, 1), 9);
  EXPECT_DOUBLE_EQ(Q(b, 2), 0);
  EXPECT_DOUBLE_EQ(Q(b, 1), 4);
  // A record that is no branch.
  const int32_t plain = [&] {
    int32_t error = 0, nodes[2] = {1, 3};
    return dntype_NewSetRec(0, 2, nodes, &error);
  }();
  EXPECT_EQ(sewer_SumDischarge(plain), 0);
  EXPECT_EQ(sewer_SumDischarge(Branch({4})), 0);
}

// A manhole's Q is read as its value whether the field holds integers or decimals.
TEST(SewerSummation, ManholeQOfEitherFieldKind) {
  for (int type : {2, 3}) {
    SCOPED_TRACE(type);
    corvex::testing::CurrentProject project;
    corvex::EngineLock lock;
    AddQDef("PIPES", true);
    AddQDef("MANHOLES", false, type);
    const int pipes = attrib_FindDefIndex("PIPES"), manholes = attrib_FindDefIndex("MANHOLES");
    int32_t error = 0;
    for (auto [number, q] : {std::pair<int32_t, double>{1, 100}, {2, 25}, {3, 7}}) {
      int32_t n = number;
      const int32_t record = dntype_PtPut(0, 0, 0, &n, number * 10.0, 0, 100, nullptr, &error);
      ASSERT_EQ(attrib_PutDblAttrib(manholes, "Q", q, record, 1, &error), 0);
    }
    int32_t nodes[3] = {1, 2, 3};
    const int32_t set = dntype_NewSetRec(0, 3, nodes, &error);
    ASSERT_EQ(attrib_PutDblAttrib(pipes, "Q", 0, set, 1, &error), 0);
    // The outlet's 100 is not summed: 7 enters the upper element, 7 + 25 the lower.
    EXPECT_DOUBLE_EQ(sewer_SumDischarge(set), 32);
    double q = -1;
    attrib_GetIntAttrib(pipes, "Q", &q, set, 2);
    EXPECT_DOUBLE_EQ(q, 7);
    attrib_GetIntAttrib(pipes, "Q", &q, set, 1);
    EXPECT_DOUBLE_EQ(q, 32);
  }
}

TEST_F(SewerBranches, ACircularNetworkEnds) {
  corvex::EngineLock lock;
  Manhole(6, 1);
  Manhole(7, 1);
  const int32_t c = Branch({6, 7});
  Branch({7, 6});
  // Each branch starts at the other's upper node: the nesting is cut off, not endless.
  EXPECT_GT(sewer_SumDischarge(c), 0);
}

} // namespace
