// The selection model and the record searches, through their exports.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/attrib.h"
#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/records/table.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_changes.h"
#include "core/file/reffile.h"
#include "core/records/sets.h"
#include "core/runtime/slot.h"
#include "core/records/table_ops.h"
#include "corvex.h"
#include "core/records/fonts.h"
#include "drafting/tests/font_fixture.h"
#include "edit/sel.h"
#include "edit/tests/edit_project.h"
#include "edit/tests/linework.h"
#include "testing/engine_fixture.h"

using namespace corvex;
using linework::AddPline;
using linework::Cp;

namespace {

// Drives the selection, its counts and the pick search on small projects whose right answers can
// be worked out by hand. A selection state is a number: 0 and 9 are bits in a record's flag word,
// while states such as 2, 3 and 8 live in a SelectBitmap that the caller creates and frees. A
// selection call works out whether a record is chosen and merges that with its old state through a
// SEL_ operator, so under operators such as SEL_OR and SEL_AND the result depends on what earlier
// calls left. The fixture builds records and reads the states back, and most picks go through
// PickAt.
constexpr int kSelect = 0, kSelect2 = 9;
// Search masks: 1 shifted by the record type.
constexpr int kSearchPoint = 2, kSearchPline = 8, kSearchText = 16, kSearchSet = 32,
              kSearchTable = 128;

class Selection : public ::testing::Test {
protected:
  corvex::testing::CurrentProject project_;

  // Returns the record number, which the selection calls work with; number is the point's own
  // number. The two agree only while points are added in order to an empty project.
  int32_t Point(int32_t number, double x, double y, double z = 0) {
    int32_t error = 0;
    return dntype_PtPut(0, 0, 0, &number, x, y, z, nullptr, &error);
  }
  // Builds the record by hand: the body is created with room for the given count before the point
  // numbers are copied into it, so the count passed to rec_Add must match the vector.
  int32_t Bl(std::vector<uint32_t> points) {
    int32_t error = 0;
    int32_t r = rec_Add(BL, 4 | 8, static_cast<int>(points.size()), &error);
    rec_InitFlags(r, BL, 1);
    std::copy(points.begin(), points.end(), static_cast<BlBody *>(rec_GetBody(r))->Points());
    return r;
  }
  // A negative value names the centre of an arc between its neighbours, as in {1, -3, 2}.
  int32_t Set(std::vector<int32_t> values) {
    int32_t error = 0;
    return dntype_NewSetRec(0, static_cast<int>(values.size()), values.data(), &error);
  }
  // Passes no bitmap, so it suits the flag-word states; bitmap states are read with sel_TestFlag
  // directly.
  static bool Selected(int32_t r, int state = kSelect) {
    return sel_TestFlag(nullptr, state, r) != 0;
  }
  // Writes one bit of the flag word and keeps the others, which also hold the record's type and
  // view. Going round the exports lets a test prepare a state without relying on the code it
  // checks.
  static void Select(int32_t r, bool on, RecordFlagWord bit = flag::kSelect1) {
    RecordFlagWord f = rec_GetFlags(r);
    rec_SetFlags(r, static_cast<RecordFlagWord>(on ? f | bit : f & ~bit));
  }
  // Walks upwards from record 1, so expected lists have to be written in ascending record order.
  static std::vector<int32_t> SelectedRecords(int state = kSelect) {
    std::vector<int32_t> out;
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      if (Selected(r, state))
        out.push_back(r);
    return out;
  }
};

TEST(SelectionCombine, TableOfTheFiveCombinations) {
  // The SEL_NOT rows have equal old and value, so they do not tell which one is inverted; the
  // window test with SEL_NOT further down shows that it is the old state. SEL_CNT and the unknown
  // operator 17 give 0 even from 1 and 1.
  struct Case {
    int op, old, value, result;
  } cases[] = {
      {SEL_AND, 1, 1, 1}, {SEL_AND, 1, 0, 0}, {SEL_OR, 0, 1, 1},  {SEL_OR, 0, 0, 0},
      {SEL_XOR, 1, 1, 0}, {SEL_XOR, 0, 1, 1}, {SEL_COPY, 1, 0, 0}, {SEL_COPY, 0, 1, 1},
      {SEL_NOT, 1, 1, 0}, {SEL_NOT, 0, 0, 1}, {SEL_CNT, 1, 1, 0},  {17, 1, 1, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(sel_Combine(c.op, c.old, c.value), c.result) << c.op << c.old << c.value;
}

TEST_F(Selection, BitmapCoversNPlusTenAndFlagOpClearsBeyondIt) {
  for (int i = 1; i <= 100; ++i)
    ASSERT_GT(Point(i, i, 0), 0);
  ASSERT_EQ(rec_HighWater(), 100);
  SelectBitmap *bitmap = nullptr;
  // The size is fixed here from the high water mark of 100, plus 10 spare records; records added
  // later do not enlarge it.
  ASSERT_EQ(DN_InitSelectFlags(&bitmap), 0);
  ASSERT_NE(bitmap, nullptr);
  int32_t size = 0;
  // The bitmap starts with its record count as a 32-bit integer, which is copied out because the
  // type is opaque to the caller.
  std::memcpy(&size, bitmap, sizeof size);
  EXPECT_EQ(size, 110);
  for (int i = 101; i <= 150; ++i)
    ASSERT_GT(Point(i, i, 0), 0);
  // Record 111 lies beyond the bitmap: nothing changes, in the bitmap or the flag word.
  Select(111, true);
  EXPECT_EQ(DN_SelectFlag(111, bitmap, SEL_COPY, 0, 0), 0);
  EXPECT_TRUE(Selected(111));
  // Setting a state for a record outside the bitmap reports success, yet the state still reads as
  // 0.
  EXPECT_EQ(DN_SelectFlag(111, bitmap, SEL_COPY, 3, 1), 0);
  EXPECT_EQ(sel_TestFlag(reinterpret_cast<unsigned char *>(bitmap), 3, 111), 0);
  // Copy state 3 into SELECT: records 1..110 take state 3, 111..150 lose SELECT.
  Select(5, true);
  Select(140, true);
  // Record 7 becomes the one record in state 3, while 5, 111 and 140 carry SELECT from before.
  ASSERT_EQ(DN_SelectFlag(7, bitmap, SEL_COPY, 3, 1), 0);
  // The target state comes before the source state. Record 5 loses SELECT because its state 3 is
  // clear, 111 and 140 because they lie past 110, and 7 gains it.
  EXPECT_EQ(DN_SelectFlagOp(bitmap, SEL_COPY, 0, 3, 0), 0);
  EXPECT_EQ(SelectedRecords(), std::vector<int32_t>{7});
  int32_t count = -1;
  EXPECT_EQ(DN_SelectFlagCount(bitmap, 3, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(DN_FreeSelectFlags(bitmap), 0);
  // Freeing a null bitmap is accepted and reports success.
  EXPECT_EQ(DN_FreeSelectFlags(nullptr), 0);
}

TEST_F(Selection, FlagCountOfTheFlagWordNeedsNoBitmap) {
  for (int i = 1; i <= 5; ++i)
    Point(i, i, 0);
  Select(2, true);
  Select(4, true);
  // A different bit on a record without SELECT shows that the two states are counted apart: 2 for
  // SELECT and 1 for SELECT2.
  Select(3, true, flag::kSelect2);
  int32_t count = 0;
  EXPECT_EQ(DN_SelectFlagCount(nullptr, kSelect, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(DN_SelectFlagCount(nullptr, kSelect2, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(DN_SelectFlagCount(nullptr, 4, &count), 0); // a bitmap state without a bitmap
  EXPECT_EQ(count, 0);
}

// The count reads the flag words four at a time: selections across those groups, in the
// records after the last whole group, and in an empty slot whose flag word keeps the bit.
TEST_F(Selection, FlagCountAcrossGroupsOfFourAndTheTail) {
  // Thirteen is not a multiple of four, so some records are left over after the whole groups.
  for (int i = 1; i <= 13; ++i)
    ASSERT_EQ(Point(i, i, 0), i);
  const int32_t empty = 6;
  // The slot loses its body but keeps its flag word. That is why selecting {5, 6, 7} counts 2 and
  // selecting all thirteen counts 12.
  rec_TakeBody(empty);
  // These bits stay set through all the cases, so a count of 3 each time shows that SELECT bits in
  // the same words do not leak into the SELECT2 count.
  for (int32_t r : {2, 3, 9})
    Select(r, true, flag::kSelect2);
  struct Case {
    std::vector<int32_t> selected;
    int32_t count;
  } cases[] = {
      {{}, 0},           {{1}, 1},           {{4, 5}, 2},    {{13}, 1},
      {{12, 13}, 2},     {{empty}, 0},       {{5, 6, 7}, 2}, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 12},
  };
  for (const Case &c : cases) {
    // Writes the bit of every slot, set or clear, so nothing carries over from the previous case.
    for (int32_t r = 1; r <= 13; ++r)
      Select(r, std::find(c.selected.begin(), c.selected.end(), r) != c.selected.end());
    int32_t count = -1;
    ASSERT_EQ(DN_SelectFlagCount(nullptr, kSelect, &count), 0);
    EXPECT_EQ(count, c.count) << ::testing::PrintToString(c.selected);
    ASSERT_EQ(DN_SelectFlagCount(nullptr, kSelect2, &count), 0);
    EXPECT_EQ(count, 3);
  }
}

TEST_F(Selection, WindowEdgesAreStrictAndAStraddlingBlIsNeverChosen) {
  // Its x equals the window's right side, x = 10, which is not inside.
  int32_t onEdge = Point(1, 10, 5);
  int32_t inside = Point(2, 5, 5);
  Point(3, 5, 2);
  Point(4, 15, 2); // outside the window
  // The bl and the pline below span the same stretch from x = 5 to x = 15. In crossing mode the
  // pline is taken and the bl is not.
  int32_t bl = Bl({3, 4});
  int32_t pline = AddPline({{5, 2}, {15, 2}});
  for (int crossing = 0; crossing <= 1; ++crossing) {
    // The corners are given upper right first, so the window has to be put in order before the
    // comparison. The mask -1 admits all kinds.
    EXPECT_EQ(DN_SelectByWindow(10, 10, 0, 0, 0, -1, nullptr, SEL_COPY, kSelect, crossing), 0);
    EXPECT_FALSE(Selected(onEdge)) << crossing;
    EXPECT_TRUE(Selected(inside)) << crossing;
    EXPECT_FALSE(Selected(bl)) << crossing;
    EXPECT_EQ(Selected(pline), crossing == 1);
  }
  // A pline wholly inside is chosen in window mode.
  int32_t small = AddPline({{1, 1}, {2, 3}, {4, 1}});
  // The mask 8 admits plines alone.
  DN_SelectByWindow(0, 0, 10, 10, 0, 8, nullptr, SEL_COPY, kSelect, 0);
  EXPECT_TRUE(Selected(small));
  EXPECT_FALSE(Selected(inside)); // points not in the mask: merged as false
}

// A window selection over a project left unchanged reads the points' positions from the
// table's plan copy instead of their bodies: each combination gives the same records by both
// walks, whatever lies on the edge, on a layer off or not selectable, switched off, in another
// view, in an empty slot or at NaN.
TEST_F(Selection, WindowGivesTheSameRecordsFromThePlanAsFromTheBodies) {
  int32_t error = 0;
  // Against the ordinary layer LATER in the next test, which passes 1, 0, 1 before the last 0, OFF
  // clears the value that switches the layer on and FIXED the one that makes it selectable.
  const int off = layer_Add("OFF", 1, 1, 0, 1, 0, 0, 0, &error);
  const int fixed = layer_Add("FIXED", 1, 1, 0, 0, 0, 1, 0, &error);
  ASSERT_GT(off, 0);
  ASSERT_GT(fixed, 0);
  const int32_t a = Point(1, 5, 5);
  const int32_t edgeX = Point(2, 10, 5), edgeY = Point(3, 3, 0);
  const int32_t far = Point(4, 5, 20);
  const int32_t onOff = Point(5, 6, 6), onFixed = Point(6, 6, 7);
  rec_SetLayer(onOff, off);
  rec_SetLayer(onFixed, fixed);
  const int32_t switchedOff = Point(7, 7, 7);
  rec_SetFlags(switchedOff, static_cast<RecordFlagWord>(rec_GetFlags(switchedOff) & ~flag::kOn));
  const int32_t otherView = Point(8, 8, 8);
  // The windows below ask for view 0, so a record moved to view 1 is not chosen although its
  // position is inside.
  rec_SetFlags(otherView, static_cast<RecordFlagWord>(rec_GetFlags(otherView) | (1 << flag::kViewShift)));
  const int32_t emptied = Point(9, 2, 2);
  // A comparison with NaN is false, so this point can never be strictly inside the window.
  const int32_t nan = Point(10, std::nan(""), 5);
  ASSERT_GT(nan, 0);
  const int32_t line = AddPline({{1, 1}, {2, 3}, {4, 1}});
  const int32_t longLine = AddPline({{1, 1}, {12, 3}});
  // Taken out after the later records were added, so the slot stays empty in the middle of the
  // table instead of being used again.
  rec_TakeBody(emptied);
  // The selection restored before each walk: one point inside the window, one outside and one
  // inside but on the layer that is off. SEL_NOT clears exactly these, since it inverts the old
  // state whatever the window says.
  const std::vector<int32_t> before{a, far, onOff};

  struct Case {
    int op;
    std::vector<int32_t> selected;
  } cases[] = {
      {SEL_COPY, {a, line}},
      {SEL_OR, {a, far, onOff, line}},
      {SEL_AND, {a}},
      {SEL_XOR, {far, onOff, line}},
      {SEL_NOT, {edgeX, edgeY, onFixed, switchedOff, otherView, nan, line, longLine}},
  };
  for (const Case &c : cases) {
    // by the bodies, by the bodies making the plan, from the plan
    for (int walk = 0; walk < 3; ++walk) {
      // The operators merge into the old state, so every walk must start from the same one. The
      // emptied slot gets its bit as well, to show later that the window leaves it alone.
      for (int32_t r = 1; r <= rec_HighWater(); ++r)
        Select(r, r == emptied || std::find(before.begin(), before.end(), r) != before.end());
      if (walk == 0)
        rec_ForgetPointPositions();
      ASSERT_EQ(DN_SelectByWindow(0, 0, 10, 10, 0, -1, nullptr, c.op, kSelect, 0), 0);
      // The first window after the positions are forgotten leaves no valid plan. The second finds
      // the project unchanged and makes it, and the third can use it. Setting selection bits in
      // between does not prevent that.
      ASSERT_EQ(rec_Table()->plan.Holds(rec_Changes(), rec_HighWater()), walk > 0);
      EXPECT_EQ(SelectedRecords(), c.selected) << c.op << " walk " << walk;
      EXPECT_TRUE(rec_GetFlags(emptied) & flag::kSelect1) << c.op; // an empty slot is left alone
    }
  }

  // A state of a bitmap, crossing: the long pline joins.
  SelectBitmap *bitmap = nullptr;
  ASSERT_EQ(DN_InitSelectFlags(&bitmap), 0);
  // sel_TestFlag takes the bitmap as bytes, whereas the exports take the opaque type.
  auto *bytes = reinterpret_cast<unsigned char *>(bitmap);
  for (int walk = 0; walk < 3; ++walk) {
    if (walk == 0)
      rec_ForgetPointPositions();
    // The last argument, 1, asks for crossing mode, which adds longLine: it starts inside at (1,
    // 1) and ends outside at x = 12.
    ASSERT_EQ(DN_SelectByWindow(0, 0, 10, 10, 0, -1, bitmap, SEL_COPY, 3, 1), 0);
    ASSERT_EQ(rec_Table()->plan.Holds(rec_Changes(), rec_HighWater()), walk > 0);
    std::vector<int32_t> chosen;
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      if (sel_TestFlag(bytes, 3, r))
        chosen.push_back(r);
    EXPECT_EQ(chosen, (std::vector<int32_t>{a, line, longLine})) << walk;
  }
  DN_FreeSelectFlags(bitmap);
}

// What changes between two window selections shows in the second: a point moved in or out,
// a layer switched off, a flag word's view or switch, a body taken out or put in.
TEST_F(Selection, WindowFollowsChangesMadeAfterTheLastOne) {
  const int32_t a = Point(1, 5, 5), b = Point(2, 50, 50), c = Point(3, 6, 6), d = Point(4, 7, 7);
  // SEL_COPY makes the result independent of the previous selection, so the lists can be compared
  // from call to call.
  auto window = [] {
    EXPECT_EQ(DN_SelectByWindow(0, 0, 10, 10, 0, -1, nullptr, SEL_COPY, kSelect, 0), 0);
    return SelectedRecords();
  };
  ASSERT_EQ(window(), (std::vector<int32_t>{a, c, d}));
  // The repeated call, with nothing changed in between, is the one that makes the plan. Without it
  // the changes below would not be tested against an existing plan.
  ASSERT_EQ(window(), (std::vector<int32_t>{a, c, d}));
  ASSERT_TRUE(rec_Table()->plan.Holds(rec_Changes(), rec_HighWater()));

  const double in[3] = {1, 1, 0}, out[3] = {-1, 1, 0};
  // Point 2 moves in to (1, 1) and point 1 out to (-1, 1). Success is 1 here, not 0 as with the
  // exports.
  ASSERT_EQ(dntype_PtSetXyz(2, in), 1);
  ASSERT_EQ(dntype_PtSetXyz(1, out), 1);
  EXPECT_EQ(window(), (std::vector<int32_t>{b, c, d}));

  int32_t error = 0;
  const int layer = layer_Add("LATER", 1, 1, 0, 1, 0, 1, 0, &error);
  ASSERT_GT(layer, 0);
  rec_SetLayer(c, layer);
  // The new layer is on and selectable, so moving the point to it changes nothing yet.
  EXPECT_EQ(window(), (std::vector<int32_t>{b, c, d}));
  // Switches the layer off directly in the table, touching no record; the window must still notice
  // it through the layer.
  layer_Table()->entries[static_cast<std::size_t>(layer)].flags &= static_cast<uint16_t>(~layerbit::kOn);
  EXPECT_EQ(window(), (std::vector<int32_t>{b, d}));

  rec_SetFlags(d, static_cast<RecordFlagWord>(rec_GetFlags(d) | (2 << flag::kViewShift)));
  EXPECT_EQ(window(), std::vector<int32_t>{b});
  // Puts the record back in view 0, which brings it back into the selection.
  rec_SetFlags(d, static_cast<RecordFlagWord>(rec_GetFlags(d) & ~flag::kViewMask));
  EXPECT_EQ(window(), (std::vector<int32_t>{b, d}));

  // The returned pointer owns the body and keeps it alive while the slot is empty.
  RecordBodyPtr taken = rec_TakeBody(b);
  EXPECT_EQ(window(), std::vector<int32_t>{d});
  // The slot takes a pline lying outside.
  const int32_t line = AddPline({{20, 20}, {30, 30}});
  RecordBodyPtr pline = rec_TakeBody(line);
  // Ownership of the body passes from the slot of line to slot b, where a point used to be.
  rec_PutBody(b, std::move(pline));
  // The type is kept in the flag word, apart from the body, so it has to be set to match the pline
  // now in the slot.
  rec_SetFlags(b, static_cast<RecordFlagWord>((rec_GetFlags(b) & ~flag::kTypeMask) | PLINE));
  EXPECT_EQ(window(), std::vector<int32_t>{d});
  // Asked again without a change in between, so the answer is also checked once a new plan can be
  // made.
  EXPECT_EQ(window(), std::vector<int32_t>{d});
}

TEST_F(Selection, AndSkipsClearRecordsAndMergesNonCandidatesAsFalse) {
  int32_t a = Point(1, 1, 1), b = Point(2, 2, 2), c = Point(3, 50, 50);
  Select(a, true);
  Select(c, true);
  // SEL_AND can only clear: b is inside but was not selected and stays clear, while c was selected
  // and loses it because it is outside.
  DN_SelectByWindow(0, 0, 10, 10, 0, 2, nullptr, SEL_AND, kSelect, 0);
  EXPECT_TRUE(Selected(a));
  EXPECT_FALSE(Selected(b));
  EXPECT_FALSE(Selected(c));
  // With SEL_OR a record of a kind outside the mask is merged as false, so it stays.
  Select(c, true);
  DN_SelectByWindow(0, 0, 10, 10, 0, 8, nullptr, SEL_OR, kSelect, 0);
  EXPECT_TRUE(Selected(c));
}

TEST_F(Selection, PointOnACircleBoundaryIsOutside) {
  // The second point is exactly 5 from the centre, equal to the radius; the third is at the square
  // root of 18, about 4.24.
  int32_t centre = Point(1, 0, 0), onCircle = Point(2, 0, 5), near = Point(3, 3, 3);
  DN_SelectByInsideCircle(0, 0, 5, 0, 2, nullptr, SEL_COPY, kSelect);
  EXPECT_TRUE(Selected(centre));
  EXPECT_FALSE(Selected(onCircle));
  EXPECT_TRUE(Selected(near));
}

TEST_F(Selection, ElevationConditions) {
  // Far below any real elevation, this value means none. In plain comparisons it still counts as a
  // number, so the point also satisfies "<0" and "!5".
  int32_t none = Point(1, 0, 0, -9.99e29);
  int32_t low = Point(2, 1, 0, -3);
  Point(3, 2, 0, 5);
  int32_t ten = Point(4, 3, 0, 10);
  int32_t fifteen = Point(5, 4, 0, 15);
  int32_t twenty = Point(6, 5, 0, 20);
  // A range includes both ends, so "10,20" takes 10, 15 and 20, whereas ">15" is strict and leaves
  // 15 out.
  struct Case {
    const char *text;
    std::vector<int32_t> chosen;
  } cases[] = {
      {"*", {none}},
      {"10,20", {ten, fifteen, twenty}},
      {"!5", {none, low, ten, fifteen, twenty}},
      {"<0", {none, low}},
      {">15", {twenty}},
      {"15", {fifteen}},
  };
  for (const Case &c : cases) {
    // The call edits its text, so each condition is copied into a writable buffer instead of
    // passing the literal.
    char text[16];
    std::strcpy(text, c.text);
    EXPECT_EQ(DN_SelectByElevation(text, 2, nullptr, SEL_COPY, kSelect), 0);
    EXPECT_EQ(SelectedRecords(), c.chosen) << c.text;
  }
  // The operators are blanked in the caller's text, which is never lengthened.
  char text[] = "!5";
  DN_SelectByElevation(text, 2, nullptr, SEL_COPY, kSelect);
  EXPECT_STREQ(text, "5");
  // A short buffer: "*" grows to the 13-character text of -9.99e7 only in a copy.
  char star[] = "*,20";
  DN_SelectByElevation(star, 2, nullptr, SEL_COPY, kSelect);
  // The comma alone is blanked. The range runs from -9.99e7 to 20 and takes -3, 5, 10, 15 and 20;
  // the point at -9.99e29 lies below it.
  EXPECT_STREQ(star, "* 20");
  EXPECT_EQ(SelectedRecords().size(), 5u); // all but the point without elevation
  char lone[] = "*";
  DN_SelectByElevation(lone, 2, nullptr, SEL_COPY, kSelect);
  EXPECT_EQ(SelectedRecords(), std::vector<int32_t>{none});
  char empty[] = "";
  DN_SelectByElevation(empty, 2, nullptr, SEL_COPY, kSelect);
  EXPECT_EQ(SelectedRecords(), std::vector<int32_t>{none}); // nothing done
}

TEST_F(Selection, ColourPassesWithCopyLeaveTheLastColour) {
  std::vector<int32_t> byColour;
  for (int c = 1; c <= 3; ++c) {
    int32_t r = Point(c, c, 0);
    rec_GetBody(r)->h.colour = static_cast<uint8_t>(c);
    byColour.push_back(r);
  }
  // The colours are merged one pass at a time. Under SEL_COPY the pass for colour 3 clears what
  // colours 1 and 2 had chosen; under SEL_OR the passes add up.
  EXPECT_EQ(DN_SelectByColor(1, 3, 2, nullptr, SEL_COPY, kSelect), 0);
  EXPECT_EQ(SelectedRecords(), std::vector<int32_t>{byColour[2]});
  EXPECT_EQ(DN_SelectByColor(1, 3, 2, nullptr, SEL_OR, kSelect), 0);
  EXPECT_EQ(SelectedRecords(), byColour);
}

TEST_F(Selection, TypeTakesATypeCodeNotAMask) {
  Point(1, 0, 0);
  Point(2, 1, 0);
  int32_t set = Set({1, 2});
  ASSERT_GT(set, 0);
  DN_SelectByType(SET, nullptr, SEL_COPY, kSelect);
  EXPECT_EQ(SelectedRecords(), std::vector<int32_t>{set});
  // 32 is the search mask of sets, 1 shifted by 5. Taken as a type code it matches no record here,
  // and SEL_COPY clears the previous selection.
  DN_SelectByType(32, nullptr, SEL_COPY, kSelect);
  EXPECT_TRUE(SelectedRecords().empty());
}

TEST_F(Selection, NamesLayersAndPointRanges) {
  int32_t a = Point(1, 0, 0), b = Point(2, 1, 0), c = Point(3, 2, 0);
  rec_GetBody(a)->name = "FENCE";
  rec_GetBody(b)->name = "TREE";
  char pattern[] = "F*";
  DN_SelectByName(pattern, -1, nullptr, SEL_COPY, kSelect);
  EXPECT_EQ(SelectedRecords(), std::vector<int32_t>{a});
  int32_t error = 0;
  int layer = layer_Add("ROADS", 1, 1, 0, 1, 0, 1, 0, &error);
  ASSERT_GT(layer, 0);
  rec_SetLayer(c, layer);
  // The pattern is put into upper case in the caller's buffer, so it must be writable; that is
  // also how "ro*" finds ROADS.
  char layers[] = "ro*";
  DN_SelectByLayer(layers, -1, nullptr, SEL_COPY, kSelect);
  EXPECT_STREQ(layers, "RO*");
  EXPECT_EQ(SelectedRecords(), std::vector<int32_t>{c});
  // The range is of point numbers and includes both ends.
  DN_SelectByPnRange(2, 3, nullptr, SEL_COPY, kSelect);
  EXPECT_EQ(SelectedRecords(), (std::vector<int32_t>{b, c}));
}

TEST_F(Selection, OfLineMarksThePointsOfABlThroughScratchState) {
  int32_t p1 = Point(1, 0, 0), p2 = Point(2, 1, 0);
  Point(3, 2, 0);
  int32_t bl = Bl({1, 2});
  SelectBitmap *bitmap = nullptr;
  DN_InitSelectFlags(&bitmap);
  auto *bytes = reinterpret_cast<unsigned char *>(bitmap);
  // State 8 serves as scratch during the call. If it were not cleared first, record 3 would come
  // out as a point of the bl.
  DN_SelectFlag(3, bitmap, SEL_COPY, 8, 1); // stale scratch bit
  DN_SelectByOfLine(bl, bitmap, SEL_COPY, 2);
  EXPECT_EQ(sel_TestFlag(bytes, 2, p1), 1);
  EXPECT_EQ(sel_TestFlag(bytes, 2, p2), 1);
  EXPECT_EQ(sel_TestFlag(bytes, 2, 3), 0);
  EXPECT_EQ(sel_TestFlag(bytes, 2, bl), 0);
  DN_FreeSelectFlags(bitmap);
  // The same points are found without a bitmap, here merged into a flag-word state. The bl itself
  // is not marked in either form.
  DN_SelectByOfLine(bl, nullptr, SEL_OR, kSelect2);
  EXPECT_EQ(SelectedRecords(kSelect2), (std::vector<int32_t>{p1, p2}));
}

TEST_F(Selection, ConvexSolidTakesPointsBehindEveryFace) {
  int32_t in = Point(1, 0.2, 0.2, 0.2), out = Point(2, 2, 2, 2);
  // The tetrahedron (0,0,0) (1,0,0) (0,1,0) (0,0,1), faces ordered with outward normals.
  const double v[] = {0, 0, 0, 0, 1, 0, 1, 0, 0,   0, 0, 0, 1, 0, 0, 0, 0, 1,
                      0, 0, 0, 0, 0, 1, 0, 1, 0,   1, 0, 0, 0, 1, 0, 0, 0, 1};
  // The 12 vertices are four faces of three. The point at (0.2, 0.2, 0.2) is behind the slanted
  // face too, since its coordinates add up to 0.6, less than 1.
  DN_SelectByInsideConvexPolyhedron(0, nullptr, SEL_COPY, kSelect, 12, v);
  EXPECT_TRUE(Selected(in));
  EXPECT_FALSE(Selected(out));
  Select(out, true);
  // 11 is no multiple of three, so nothing is merged: even with SEL_COPY the outside point keeps
  // the bit just set.
  DN_SelectByInsideConvexPolyhedron(0, nullptr, SEL_COPY, kSelect, 11, v); // not whole faces
  EXPECT_TRUE(Selected(out));
}

TEST_F(Selection, Search4SelectRangesAndDirections) {
  for (int i = 1; i <= 5; ++i)
    Point(i, i, 0);
  Select(2, true);
  Select(4, true);
  int32_t r = 7;
  // A start of 0, or of 6 with five records, is out of range. The result is then set to 0, which
  // the 7 put in beforehand makes visible.
  EXPECT_EQ(DN_Search4SelectRec(nullptr, kSelect, 0, 1, &r), -1);
  EXPECT_EQ(r, 0);
  r = 7;
  EXPECT_EQ(DN_Search4SelectRec(nullptr, kSelect, 6, 1, &r), -1);
  EXPECT_EQ(r, 0);
  // The start record itself counts: searching from 2 finds 2.
  EXPECT_EQ(DN_Search4SelectRec(nullptr, kSelect, 2, 1, &r), 0);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(DN_Search4SelectRec(nullptr, kSelect, 3, 1, &r), 0);
  EXPECT_EQ(r, 4);
  // A direction of 0 searches downwards, so from 3 the answer is 2 instead of 4.
  EXPECT_EQ(DN_Search4SelectRec(nullptr, kSelect, 3, 0, &r), 0);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(DN_Search4SelectRec(nullptr, kSelect, 5, 1, &r), -1);
}

TEST_F(Selection, ChangeRecStatusSelDelFollowsSelect) {
  int32_t a = Point(1, 0, 0), b = Point(2, 1, 0);
  Select(a, true);
  Select(b, true, flag::kDeleted);
  // The deleted bit is copied from SELECT both ways: the selected record gains it, and the
  // unselected one loses the bit it had.
  EXPECT_EQ(DN_ChangeRecStatus(FLAG_SEL_DEL, 0, 0), 0);
  EXPECT_TRUE(rec_GetFlags(a) & flag::kDeleted);
  EXPECT_FALSE(rec_GetFlags(b) & flag::kDeleted);
}

TEST_F(Selection, KelpinSelectsSetsIntoSelect2AndStepsThroughThem) {
  Point(1, 0, 0);
  Point(2, 1, 0);
  Point(3, 1, 1);
  int32_t s1 = Set({1, 2});
  int32_t s2 = Set({2, 3});
  ASSERT_EQ(DN_SelectByType(SET, nullptr, SEL_COPY, kSelect2), 0);
  std::vector<int32_t> seen;
  int32_t r = 0;
  // The search includes its start, so each round continues at r + 1; starting at r would find the
  // same set for ever.
  for (int32_t start = 1; DN_Search4SelectRec(nullptr, kSelect2, start, 1, &r) == 0; start = r + 1) {
    seen.push_back(r);
    // Ends the loop at the last record, so the search is not asked to start past the end.
    if (r >= rec_HighWater())
      break;
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{s1, s2}));
  EXPECT_EQ(DN_ChangeRecStatus(FLAG_COPY2_TO_1, 0, 0), 0);
  EXPECT_EQ(SelectedRecords(), (std::vector<int32_t>{s1, s2}));
  EXPECT_EQ(DN_ChangeRecStatus(FLAG_CLEAR2, 0, 0), 0);
  EXPECT_TRUE(SelectedRecords(kSelect2).empty());
}

// The callback has no parameter for the caller's data, so its results are handed back through
// globals.
int g_offered = 0;
// Holds the nested count plus 100, so 100 means that the nested call ran and counted nothing,
// while 0 means that it never succeeded.
int g_countSeen = 0;
int CallsBack(int /*layer*/, int type, int /*colour*/) {
  ++g_offered;
  int32_t count = 0;
  // The lock is held: a nested export runs on the same thread.
  if (DN_SelectFlagCount(nullptr, 0, &count) == 0)
    g_countSeen = count + 100;
  // A nonzero result accepts the record and ends the search, so the two points are passed over and
  // the set is taken.
  return type == SET;
}

TEST_F(Selection, SearchRecsCallbackMayCallTheEngineAgain) {
  Point(1, 0, 0);
  Point(2, 1, 0);
  int32_t set = Set({1, 2});
  // The position is both input and output: 0 starts before the first record, and afterwards it
  // holds the record accepted.
  int32_t position = 0;
  g_offered = 0;
  EXPECT_EQ(DN_SearchRecs(CallsBack, &position), 0);
  EXPECT_EQ(position, set);
  // Both points and the set were offered.
  EXPECT_EQ(g_offered, 3);
  EXPECT_EQ(g_countSeen, 100);
  // The search goes on after the stored position, and no record follows the set.
  EXPECT_EQ(DN_SearchRecs(CallsBack, &position), -1);
  position = -1;
  EXPECT_EQ(DN_SearchRecs(CallsBack, &position), -1);
}

struct Pick {
  double x = 0, y = 0, z = 0;
  // Starts at -1 because 0 is the answer for nothing found; an output left unwritten would
  // otherwise look like a miss.
  int32_t record = -1, span = -1, kind = -1;
  RefFileEntry *project = nullptr;
};

// Searches a box reaching half to either side of the position, in view 0. Finding nothing is also
// a success, so callers must look at record and not at the return value.
Pick PickAt(double x, double y, double half, int mask = -1, const SelectBitmap *bitmap = nullptr,
            int state = 0) {
  Pick p;
  EXPECT_EQ(DN_SearchObject(x, y, 0, half, half, state, mask, 0, 0, 0, bitmap, 0, &p.x, &p.y,
                            &p.z, &p.record, &p.span, &p.kind, &p.project),
            0);
  return p;
}

TEST_F(Selection, PickPrefersAVertexToANearerChord) {
  int32_t pline = AddPline({{0, 0}, {10, 0}});
  // The box reaches from x = -1 to 5 and so contains the vertex at (0, 0). It wins although it is
  // 2 away and the chord only 0.1.
  Pick p = PickAt(2, 0.1, 3);
  EXPECT_EQ(p.record, pline);
  EXPECT_EQ(p.kind, 1);
  EXPECT_EQ(p.span, 1);
  EXPECT_DOUBLE_EQ(p.x, 0);
  // Without a vertex in the box the chord is taken at the foot of the perpendicular.
  p = PickAt(5, 0.1, 1);
  EXPECT_EQ(p.record, pline);
  // Kind 2 is a hit on a straight chord, against 1 for a vertex or point and 3 for an arc.
  EXPECT_EQ(p.kind, 2);
  EXPECT_EQ(p.span, 1);
  EXPECT_NEAR(p.x, 5, 1e-12);
  EXPECT_NEAR(p.y, 0, 1e-12);
  // Nothing in the box.
  p = PickAt(5, 5, 1);
  EXPECT_EQ(p.record, 0);
  EXPECT_EQ(p.kind, 0);
}

TEST_F(Selection, PickOfEqualPointsGivesTheLowestRecordAndHonoursTheState) {
  // Both points lie at the same distance from every pick, so only the record order can decide. The
  // point at (3, 3) is outside the box, which ends at 2.5.
  int32_t first = Point(1, 1, 1), second = Point(2, 1, 1);
  Point(3, 3, 3);
  Pick p = PickAt(1.5, 1.5, 1, 2);
  EXPECT_EQ(p.record, first);
  Select(second, true);
  p = PickAt(1.5, 1.5, 1, 2, nullptr, 1); // a state without a bitmap: the SELECT bit
  EXPECT_EQ(p.record, second);
  // Road views find nothing and give back the pick position.
  double x = 0, y = 0, z = 0;
  // The values of 9 show that record and kind are really reset when nothing is found.
  int32_t r = 9, span = 9, kind = 9;
  EXPECT_EQ(DN_SearchObject(4, 5, 6, 1, 1, 0, -1, 0, 33, 0, nullptr, 0, &x, &y, &z, &r, &span,
                            &kind, nullptr),
            0);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(z, 6);
}

TEST_F(Selection, PickSearchesReferenceProjectsWithBit30AndRestoresTheCurrentOne) {
  const int master = slot_GetCurrent();
  Point(1, 100, 100);
  int other = -1;
  {
    // The slot functions work on engine-wide state and are called here directly, not through an
    // export, so the test takes the lock itself.
    EngineLock lock;
    other = slot_Create();
    ASSERT_GE(other, 0);
    // Initialising the project and adding the point act on the current slot, so the new one has to
    // be current first and the master is restored afterwards.
    slot_SetCurrent(other);
    slot_InitProject();
    Point(1, 1, 1);
    slot_SetCurrent(master);
  }
  RefFileEntry *entry = nullptr;
  ASSERT_EQ(reffile_New(master, 0, 0, 0, 0, "other.pro", "OTH", &entry), 0);
  ASSERT_NE(entry, nullptr);
  // Ties the reference entry to the project made above, which exists only in memory.
  entry->slot = other;
  Pick p = PickAt(1.2, 1.2, 1, 2);
  EXPECT_EQ(p.record, 0); // the current project alone
  p = PickAt(1.2, 1.2, 1, 2 | 0x40000000);
  // Record 1 exists in both projects, so the number alone is ambiguous and the returned entry has
  // to be checked as well.
  EXPECT_EQ(p.record, 1);
  EXPECT_EQ(p.kind, 1);
  EXPECT_EQ(p.project, entry);
  // The search makes other projects current while it runs; leaving one so would send later calls
  // to the wrong project.
  EXPECT_EQ(slot_GetCurrent(), master);
  p = PickAt(100, 100, 1, 2 | 0x40000000);
  EXPECT_EQ(p.project, reffile_Master(master));
  // Detaches the entry before the slot is freed, so it does not go on naming a slot that is gone.
  entry->slot = -1;
  {
    EngineLock lock;
    // The project data are freed for the current slot, so the other project must be current until
    // that is done. Its slot is released next, and the master restored last.
    slot_SetCurrent(other);
    dn_db_FreeProjectData();
    slot_Free(other);
    slot_SetCurrent(master);
  }
}

// ---- The criteria by line, boundary, reference, group, attribute, linetype, view and
// modification intent

TEST_F(Selection, NearLineTakesRecordsWhollyWithinTheDistance) {
  const int32_t line = AddPline({{0, 0}, {10, 0}});
  const int32_t near = Point(1, 5, 1.5), far = Point(2, 5, 2.5), beyond = Point(3, 12, 0);
  // Runs from one side of the line to the other, with both ends 1 away, so the side does not
  // matter. halfOut starts at the same place but ends 3 away.
  const int32_t onSide = AddPline({{2, 1}, {8, -1}});
  const int32_t halfOut = AddPline({{2, 1}, {8, 3}});
  const int32_t p4 = Point(4, 3, -1), p5 = Point(5, 7, 1);
  // The set's points, one on either side, are both 1 from the line, so the set is chosen along
  // with them.
  const int32_t set = Set({4, 5});
  const int32_t otherView = AddPline({{2, 0.5}, {8, 0.5}}, 0, 1);
  // Selected beforehand, so SEL_COPY has to clear it and a line that was merely skipped would
  // show.
  Select(line, true);
  ASSERT_EQ(DN_SelectByNearLine(2, line, -1, nullptr, SEL_COPY, kSelect), 0);
  EXPECT_TRUE(Selected(near));
  EXPECT_FALSE(Selected(far));
  EXPECT_FALSE(Selected(beyond)); // past the line's end: not located on it
  EXPECT_TRUE(Selected(onSide));
  EXPECT_FALSE(Selected(halfOut)); // one vertex 3 away
  EXPECT_TRUE(Selected(set));
  EXPECT_FALSE(Selected(line)); // never the line itself
  EXPECT_FALSE(Selected(otherView));
  EXPECT_EQ(SelectedRecords(), (std::vector<int32_t>{near, onSide, p4, p5, set}));
  // The mask limits the kinds.
  ASSERT_EQ(DN_SelectByNearLine(2, line, kSearchPoint, nullptr, SEL_COPY, kSelect), 0);
  EXPECT_EQ(SelectedRecords(), (std::vector<int32_t>{near, p4, p5}));
}

TEST_F(Selection, InsideRecordUsesTheBoundaryAndExcludesIt) {
  const int32_t square = AddPline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  const int32_t in = Point(1, 5, 5), out = Point(2, 15, 5), edge = Point(3, 10, 5);
  const int32_t inner = AddPline({{2, 2}, {8, 8}});
  // Starts inside the square but ends at x = 12, past the side at 10; a record must lie inside as
  // a whole.
  const int32_t crossing = AddPline({{2, 2}, {12, 8}});
  ASSERT_EQ(DN_SelectByInsideRec(square, -1, nullptr, SEL_COPY, kSelect), 0);
  EXPECT_EQ(SelectedRecords(), (std::vector<int32_t>{in, inner}));
  EXPECT_FALSE(Selected(out));
  EXPECT_FALSE(Selected(edge)); // on the boundary counts as outside
  EXPECT_FALSE(Selected(crossing));
  // A boundary that builds no Wendrel changes nothing.
  Select(out, true);
  ASSERT_EQ(DN_SelectByInsideRec(in, -1, nullptr, SEL_COPY, kSelect), 0);
  // The point added by hand is still there beside the two records of the first call, so nothing
  // was merged.
  EXPECT_EQ(SelectedRecords(), (std::vector<int32_t>{in, out, inner}));
}

TEST_F(Selection, ReferGroupAttributeLinetypeAndView) {
  const int32_t owner = AddPline({{0, 0}, {1, 0}});
  const int32_t a = AddPline({{0, 1}, {1, 1}});
  const int32_t b = AddPline({{0, 2}, {1, 2}});
  const int32_t pt = Point(1, 5, 5);
  const int32_t inView2 = AddPline({{0, 3}, {1, 3}}, 0, 2);
  rec_GetBody(a)->h.link = static_cast<uint32_t>(owner) | (1u << 30); // flag bits ignored
  rec_GetBody(pt)->h.link = static_cast<uint32_t>(owner); // points never refer
  rec_GetBody(b)->h.group = 7;
  rec_GetBody(pt)->h.group = 7;
  rec_GetBody(a)->h.linetype = 255;

  ASSERT_EQ(DN_SelectByRefer(owner, -1, nullptr, SEL_COPY, kSelect), 0);
  EXPECT_EQ(SelectedRecords(), std::vector<int32_t>{a});
  ASSERT_EQ(DN_SelectByGroup(7, -1, nullptr, SEL_COPY, kSelect), 0);
  EXPECT_EQ(SelectedRecords(), (std::vector<int32_t>{b, pt}));
  ASSERT_EQ(DN_SelectByGroup(7, kSearchPoint, nullptr, SEL_COPY, kSelect), 0);
  EXPECT_EQ(SelectedRecords(), std::vector<int32_t>{pt});

  // Linetype 255, given to one pline above, is the value the name BYLAYER stands for.
  ASSERT_EQ(DN_SelectByLtype(-1, nullptr, SEL_COPY, kSelect, "BYLAYER"), 0);
  EXPECT_EQ(SelectedRecords(), std::vector<int32_t>{a});
  ASSERT_EQ(DN_SelectByLtype(-1, nullptr, SEL_COPY, kSelect, "SOLID"), 0);
  EXPECT_EQ(SelectedRecords(), (std::vector<int32_t>{owner, b, inView2})); // not the point
  // An unknown name is no error: it matches nothing, and SEL_COPY then clears the selection.
  ASSERT_EQ(DN_SelectByLtype(-1, nullptr, SEL_COPY, kSelect, "NOSUCHTYPE"), 0);
  EXPECT_TRUE(SelectedRecords().empty());

  ASSERT_EQ(DN_SelectByView(2, -1, nullptr, SEL_COPY, kSelect), 0);
  EXPECT_EQ(SelectedRecords(), std::vector<int32_t>{inView2});
  // The point is in view 0 as well and drops out through the mask, not the view.
  ASSERT_EQ(DN_SelectByView(0, kSearchPline, nullptr, SEL_COPY, kSelect), 0);
  EXPECT_EQ(SelectedRecords(), (std::vector<int32_t>{owner, a, b}));

  ASSERT_EQ(editrecs::AddTextAttribDef("OWNER", "NAME", 8), 0);
  int32_t index = -1;
  // Selection by attribute takes the index of the definition, which has to be looked up by name
  // first.
  ASSERT_EQ(DN_GetAttribDefIndex("OWNER", &index), 0);
  ASSERT_EQ(DN_PutStringAttrib(index, "NAME", b, 1, 0, "SMITH"), 0);
  ASSERT_EQ(DN_SelectByAttrIndex(index, -1, nullptr, SEL_COPY, kSelect), 0);
  EXPECT_EQ(SelectedRecords(), std::vector<int32_t>{b}); // not the attribute record itself
  ASSERT_EQ(DN_SelectByAttrIndex(index + 1, -1, nullptr, SEL_COPY, kSelect), 0);
  EXPECT_TRUE(SelectedRecords().empty());
}

TEST_F(Selection, ModificationIntentLeavesLockedAndFrozenLayersOut) {
  int32_t error = 0;
  // The two layers are on and selectable and differ in one value, 1 for locked and 2 for frozen,
  // so that value alone keeps their points out.
  const int locked = layer_Add("LOCKED", 1, 1, 0, 1, 1, 1, 0, &error);
  const int frozen = layer_Add("FROZEN", 1, 1, 0, 1, 2, 1, 0, &error);
  ASSERT_GT(locked, 0);
  ASSERT_GT(frozen, 0);
  const int32_t free = Point(1, 0, 0);
  const int32_t onLocked = Point(2, 1, 0), onFrozen = Point(3, 2, 0);
  rec_GetBody(onLocked)->h.layer = static_cast<int16_t>(locked);
  rec_GetBody(onFrozen)->h.layer = static_cast<int16_t>(frozen);
  const int32_t line = AddPline({{0, 0}, {1, 1}});
  ASSERT_EQ(DN_SelectByModIntent(0, nullptr, SEL_COPY, kSelect), 0);
  EXPECT_EQ(SelectedRecords(), (std::vector<int32_t>{free, line}));
}

// ---- The elevation filter of view 3: with the view's filter switch on, records of view 3
// whose elevation lies more than 0.0001 from the section elevation are neither selected nor
// picked.
TEST_F(Selection, SectionElevationFiltersViewThree) {
  // 5.00005 is 0.00005 from the section elevation of 5, within the tolerance; the next record is 2
  // away.
  const int32_t at5 = AddPline({{0, 0}, {10, 0}}, 5.00005, 3);
  const int32_t at7 = AddPline({{0, 2}, {10, 2}}, 7, 3);
  const int32_t none = AddPline({{0, 4}, {10, 4}}, kNullCoord, 3);
  const int32_t plan = AddPline({{0, 6}, {10, 6}}, 7, 0);
  auto window = [](int view) {
    return DN_SelectByWindow(-1, -1, 11, 11, view, -1, nullptr, SEL_COPY, kSelect, 0);
  };
  // Without the filter switch every record of the view is taken.
  ASSERT_EQ(DN_SetViewProps(3, "", "", "", "", 0, 0, 0, 0, 1, 1), 0);
  ASSERT_EQ(DN_SetViewProps(0, "", "", "", "", 0, 0, 0, 0, 1, 1), 0);
  // Sets the section elevation while the switch is still off, so the first window shows that the
  // value alone filters nothing.
  ASSERT_EQ(DN_SetActiveRec(5, 0), 0);
  ASSERT_EQ(window(3), 0);
  EXPECT_EQ(SelectedRecords(), (std::vector<int32_t>{at5, at7, none}));

  ASSERT_EQ(DN_SetViewProps(3, "", "", "", "", 0, 0, 0, 1, 1, 1), 0);
  ASSERT_EQ(DN_SetViewProps(0, "", "", "", "", 0, 0, 0, 1, 1, 1), 0);
  ASSERT_EQ(window(3), 0);
  // The record without an elevation passes the filter, whatever the section elevation is.
  EXPECT_EQ(SelectedRecords(), (std::vector<int32_t>{at5, none}));
  ASSERT_EQ(window(0), 0);
  EXPECT_EQ(SelectedRecords(), std::vector<int32_t>{plan}); // other views have no section
  // The radius covers all the lines, so the record at 7 is missing because of the filter; it
  // applies to this criterion as well as to windows.
  ASSERT_EQ(DN_SelectByInsideCircle(5, 3, 20, 3, -1, nullptr, SEL_COPY, kSelect), 0);
  EXPECT_EQ(SelectedRecords(), (std::vector<int32_t>{at5, none}));

  // The pick search ignores the filtered record even where it is the nearest.
  double x = 0, y = 0, z = 0;
  int32_t r = 0, span = 0, kind = 0;
  // The line at elevation 7 is 0.1 away, at y = 2. Once it is ignored, the line at y = 0 is
  // nearest at 1.9, before the one at y = 4, which is 2.1 away.
  ASSERT_EQ(DN_SearchObject(5, 1.9, 0, 2.5, 2.5, 0, -1, 0, 3, 0, nullptr, 0, &x, &y, &z, &r,
                            &span, &kind, nullptr),
            0);
  EXPECT_EQ(r, at5);
  // The box spans x = 2.5 to 7.5 and holds no vertex, so the hit is on the chord.
  EXPECT_EQ(kind, 2);

  // A section elevation of 7 turns it round; none set (the unset value) passes everything.
  ASSERT_EQ(DN_SetActiveRec(7, 0), 0);
  ASSERT_EQ(window(3), 0);
  EXPECT_EQ(SelectedRecords(), (std::vector<int32_t>{at7, none}));
  ASSERT_EQ(DN_SetActiveRec(kNullCoord, 0), 0);
  ASSERT_EQ(window(3), 0);
  EXPECT_EQ(SelectedRecords(), (std::vector<int32_t>{at5, at7, none}));
}

// ---- The text, table and set picks

TEST_F(Selection, PickOfATextByItsInsertionPointOrItsBox) {
  corvex::testing::FontDir fonts; // every glyph one text height wide
  fonts.Put("square", corvex::testing::FontFile(corvex::testing::SquareGlyphs()));
  ASSERT_EQ(font_AddFontFile(1, "square"), 0);
  char string[] = "ABCDEFGH";
  int32_t error = 0;
  const int32_t text = dntype_NewTextRec(0, font_FindIndex("square"), 0, 0, 0, 20, 20, 0, 2, 0,
                                         1, 0, string, &error);
  ASSERT_GT(text, 0);
  Pick p = PickAt(20.3, 20.4, 1, kSearchText);
  EXPECT_EQ(p.record, text);
  EXPECT_EQ(p.kind, 1);
  // The pick gives back the insertion point, not the position searched.
  EXPECT_EQ(p.x, 20);
  EXPECT_EQ(p.y, 20);
  double xs[4], ys[4];
  {
    EngineLock lock;
    dntype_TextBoxCorners(text, xs, ys); // the box of the text in a plan view
  }
  // The mean of the four corners is the centre of the box, whichever corner comes first.
  const double mx = (xs[0] + xs[1] + xs[2] + xs[3]) / 4, my = (ys[0] + ys[1] + ys[2] + ys[3]) / 4;
  ASSERT_GT(std::fabs(mx - 20), 1.0); // the box reaches past the search box
  p = PickAt(mx, my, 0.1, kSearchText);
  EXPECT_EQ(p.record, text);
  EXPECT_EQ(p.kind, 1);
  p = PickAt(mx, my, 0.1, kSearchPline); // not in the mask
  EXPECT_EQ(p.record, 0);
}

TEST_F(Selection, PickOfATableInsideItsBoxGivesItsFirstCorner) {
  int32_t error = 0, table = 0;
  double xs[4], ys[4];
  {
    EngineLock lock;
    // The template belongs to the test until table_LabelTableEnd; the table is created from it in
    // between.
    TableBody *tmpl = table_LabelTableInit(); // the project's label-table settings
    ASSERT_NE(tmpl, nullptr);
    table = table_Create(tmpl, 0, &error);
    // Released before the result is checked, because a failed ASSERT_GT returns at once and would
    // skip it.
    table_LabelTableEnd(tmpl);
    ASSERT_GT(table, 0);
    table_BoxCorners(table, xs, ys);
  }
  const double mx = (xs[0] + xs[1] + xs[2] + xs[3]) / 4, my = (ys[0] + ys[1] + ys[2] + ys[3]) / 4;
  // Makes sure the box has an extent; otherwise its centre and first corner would coincide and the
  // check of the returned corner would prove nothing.
  ASSERT_GT(std::fabs(xs[0] - xs[2]) + std::fabs(ys[0] - ys[2]), 0.0);
  Pick p = PickAt(mx, my, 0.01, kSearchTable);
  EXPECT_EQ(p.record, table);
  EXPECT_EQ(p.kind, 1);
  EXPECT_EQ(p.x, xs[0]);
  EXPECT_EQ(p.y, ys[0]);
  // A table has no elevation to give, so z is the null value and not the 0 passed to the search.
  EXPECT_EQ(p.z, kNullCoord);
  // Outside its box nothing is found.
  p = PickAt(std::max({xs[0], xs[1], xs[2], xs[3]}) + 5, my, 0.01, kSearchTable);
  EXPECT_EQ(p.record, 0);
}

TEST_F(Selection, PickOfASetByVertexChordAndArc) {
  Point(1, 0, 0, 1);
  Point(2, 10, 0, 3);
  Point(3, 5, 0);
  Point(4, 30, 0);
  Point(5, 40, 0);
  // The ends (0, 0) and (10, 0) lie opposite each other about (5, 0), so the arc is a half circle
  // whose top is at (5, 5) or (5, -5).
  const int32_t arc = Set({1, -3, 2}); // half a circle of radius 5 about point 3
  const int32_t line = Set({4, 5});
  Pick p = PickAt(30.2, 0.3, 1, kSearchSet);
  EXPECT_EQ(p.record, line);
  EXPECT_EQ(p.kind, 1);
  EXPECT_EQ(p.span, 1);
  // Both vertices are 5 away and the box reaches 1, so the chord is hit at the foot of the
  // perpendicular, (35, 0).
  p = PickAt(35, 0.3, 1, kSearchSet);
  EXPECT_EQ(p.record, line);
  EXPECT_EQ(p.kind, 2);
  EXPECT_NEAR(p.x, 35, 1e-9);
  EXPECT_NEAR(p.y, 0, 1e-9);
  // The arc runs on one side of the chord from point 1 to point 2: one of the two picks finds
  // it, on the circle, with its elevation between the ends' 1 and 3.
  int found = 0;
  // Each position is 0.2 outside one of the two possible tops. The chord between the ends is more
  // than 5 away and cannot be hit instead.
  for (double side : {5.2, -5.2}) {
    p = PickAt(5, side, 1, kSearchSet);
    if (p.record == 0)
      continue;
    ++found;
    EXPECT_EQ(p.record, arc);
    EXPECT_EQ(p.kind, 3);
    EXPECT_NEAR(std::hypot(p.x - 5, p.y), 5, 1e-9);
    // Elevation runs along the arc from 1 to 3, so halfway round it is (1 + 3) / 2 = 2.
    EXPECT_NEAR(p.z, 2, 0.05); // the top of the half circle: halfway in elevation
  }
  // A count of 2 would mean that the whole circle was searched, and 0 that the arc was missed.
  EXPECT_EQ(found, 1);
}

} // namespace
