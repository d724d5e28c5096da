// Every edit of a breakline set makes its layer's model stale, so that the next link takes the
// set's new course in.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvex.h"
#include "dtm_fixture.h"

namespace {

using dtmtest::DtmModelTest;

TEST_F(DtmModelTest, EveryEditOfABreaklineSetIsLinkedAgain) {
  // A 6 x 6 grid, every other row shifted, so the triangulation has one answer; the set runs
  // diagonally across it and every edit below takes it over other links.
  int32_t n = 0;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      Pt(++n, i * 10.0 + (j % 2) * 4.0, j * 10.0, 100 + i + 0.5 * j);
  auto at = [](int i, int j) { return static_cast<int32_t>(i * 6 + j + 1); };
  struct Case {
    const char *name;
    std::vector<int32_t> nodes;
    std::function<int(int32_t)> edit;
  };
  const Case cases[] = {
      {"insert",
       {at(0, 1), at(5, 4)},
       [&](int32_t set) { return DN_SetAddPt(0, set, 2, at(1, 4)); }},
      {"delete",
       {at(0, 1), at(4, 1), at(5, 4)},
       [&](int32_t set) { return DN_SetDelPt(0, set, 2, 2); }},
      {"reverse",
       {at(0, 1), at(1, 4), at(4, 4), at(4, 1)},
       [&](int32_t set) { return DN_SetReverseElems(0, set, 2, 4); }},
      {"put", {at(0, 1), at(5, 4)}, [&](int32_t set) { return DN_PutSetPoint(set, 2, at(5, 1)); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int32_t set = 0;
    ASSERT_EQ(DN_NewSetRec(layer_, 0, static_cast<int32_t>(c.nodes.size()), c.nodes.data(), &set),
              0);
    Link();
    int32_t count = 0, hull = 0, view = -1, current = 0;
    ASSERT_EQ(DN_CheckDtm(layer_, &count, &hull, &view, &current), 0);
    ASSERT_EQ(current, 1);
    const std::set<dtmtest::Edge> before = Edges(n);

    ASSERT_EQ(c.edit(set), 0);
    ASSERT_EQ(DN_CheckDtm(layer_, &count, &hull, &view, &current), 0);
    EXPECT_EQ(current, 0);
    int32_t h = 0;
    ASSERT_EQ(DN_DtmLink(layer_, &h), 0);
    const std::set<dtmtest::Edge> relinked = Edges(n);
    EXPECT_NE(relinked, before); // the set took another course
    // A fresh triangulation of the layer as it now stands.
    Link();
    EXPECT_EQ(relinked, Edges(n));
    ExpectSound(1, n);
    ASSERT_EQ(DN_DeleteRecs(set), 0);
  }
}

} // namespace
