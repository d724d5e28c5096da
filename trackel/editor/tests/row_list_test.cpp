/*
 * Exercises a doubly linked list of tagged byte records with one cursor, on which inserting,
 * replacing and deleting work. Small helpers fill a list with ints and read it back from both
 * ends, and the cursor is read separately, so a test can tell wrong contents from a misplaced
 * cursor. A freshly filled list has its cursor on the first record, because the first append acts
 * as an insert and the later ones leave the cursor alone. Tests that need another place call GoTo
 * first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "row_list.h"
#include "suite_testing/failing_alloc.h"

namespace {

using trackel3d::RowList;

// Passes the address of a parameter that ends with the call, so the tests rely on the list keeping
// its own copy of the bytes.
void Push(RowList& list, int value) { list.Append(1, sizeof value, &value); }

RowList::Node* Filled(RowList& list, std::vector<int> values) {
  for (int v : values) Push(list, v);
  return list.Head();
}

// Records that cannot be read as an int are left out of the result. If the two walks differ the
// test is marked as failed, but the forward walk is still returned.
std::vector<int> Values(const RowList& list) {
  std::vector<int> out;
  for (const RowList::Node* node = list.Head(); node; node = node->next.get()) {
    int v = 0;
    if (trackel3d::ReadRecord(node, v)) out.push_back(v);
  }
  // Walking back from the tail gives the same records.
  std::vector<int> back;
  // On an empty list this asks for index -1 and has to get no node.
  const RowList::Node* tail = list.NodeAt(list.Count() - 1);
  for (const RowList::Node* node = tail; node; node = node->prev) {
    int v = 0;
    if (trackel3d::ReadRecord(node, v)) back.insert(back.begin(), v);
  }
  EXPECT_EQ(out, back);
  return out;
}

// Gives -1 when no record is under the cursor, so the lists here hold only positive values.
int CursorValue(const RowList& list) {
  int tag = 0, size = 0;
  const void* data = nullptr;
  list.GetCurrent(&tag, &size, &data);
  return data ? *static_cast<const int*>(data) : -1;
}

// The list's edge cases: each starts from a list of 1, 2, 3 (limit 3 where
// said), does one thing and tells what it answered; the records left and the
// value at the cursor (-1: none) follow.
TEST(RowList, EdgeCases) {
  struct Case {
    const char* what;
    int limit;
    int (*act)(RowList&);
    int answer;
    std::vector<int> left;
    int cursor;
  };
  // Static, so the lambdas can use it without a capture; with a capture they would not convert to
  // the plain function pointer in Case.
  static const int nine = 9;
  // A full list treats the two ways of adding differently: Insert puts 9 before 1 and drops the 3,
  // Append refuses and answers 0. In the GetAt case tag and size start at 7, so the answer is 0
  // only if both were reset.
  const Case cases[] = {
      {"Insert after Next ran off the tail", 0,
       [](RowList& l) { l.GoTo(2); l.Next(); return l.Insert(1, sizeof nine, &nine); }, 0, {1, 2, 3}, -1},
      {"Insert after GoTo past the end", 0,
       [](RowList& l) { l.GoTo(3); return l.Insert(1, sizeof nine, &nine); }, 0, {1, 2, 3}, -1},
      {"Insert into a full list of limit 3", 3,
       [](RowList& l) { l.GoTo(0); return l.Insert(1, sizeof nine, &nine); }, 1, {9, 1, 2}, 9},
      {"Append on a full list", 3,
       [](RowList& l) { l.GoTo(1); return l.Append(1, sizeof nine, &nine); }, 0, {1, 2, 3}, 2},
      {"SetLimit 0 removes the limit", 0,
       [](RowList& l) { l.GoTo(2); l.SetLimit(0); return l.Append(1, sizeof nine, &nine); }, 1, {1, 2, 3, 9}, 3},
      {"SetLimit at the count", 0, [](RowList& l) { l.GoTo(2); l.SetLimit(3); return l.Count(); }, 3, {1, 2, 3}, 3},
      {"Delete down to nothing", 0,
       [](RowList& l) { l.GoTo(0); l.Delete(); l.Delete(); return l.Delete(); }, 0, {}, -1},
      {"GetAt a negative index", 0,
       [](RowList& l) { int tag = 7, size = 7; return (l.GetAt(-1, &tag, &size) ? 1 : 0) + tag + size; }, 0,
       {1, 2, 3}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RowList list;
    // The limit is set before the fill; a limit of 3 lets exactly these three records in.
    list.SetLimit(c.limit);
    Filled(list, {1, 2, 3});
    EXPECT_EQ(c.act(list), c.answer);
    EXPECT_EQ(Values(list), c.left);
    EXPECT_EQ(CursorValue(list), c.cursor);
  }
  RowList empty;
  EXPECT_EQ(empty.GoTo(0), nullptr);
  EXPECT_FALSE(empty.HasCursor());
}

TEST(RowList, InsertGoesBeforeTheCursorAndKeepsALimitByDroppingTheTail) {
  RowList list;
  list.SetLimit(3);
  Filled(list, {1, 2, 3});
  list.GoTo(1);
  const int value = 9;
  // The cursor is on 2, so 9 goes before it: 1, 9, 2, 3. That is one over the limit, the tail 3 is
  // dropped, and the cursor moves to the new record.
  EXPECT_EQ(list.Insert(1, sizeof value, &value), 1);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 9, 2}));
  EXPECT_EQ(CursorValue(list), 9);

  // The new record itself at the tail: it goes, the cursor stays on the tail.
  RowList one;
  one.SetLimit(1);
  Push(one, 5);
  // 9 goes in before 5 and the tail 5 is dropped, which leaves 9 alone.
  EXPECT_EQ(one.Insert(1, sizeof value, &value), 1);
  EXPECT_EQ(Values(one), (std::vector<int>{9}));

  EXPECT_EQ(list.Insert(1, 0, &value), 0) << "size 0 is refused";
}

TEST(RowList, AppendLeavesTheCursorAndAnEmptyRecordHasTagZero) {
  RowList list;
  Filled(list, {1});
  // A record without bytes is accepted and counted, but the tag 7 does not come back: it reads as
  // tag 0, size 0 and no data.
  EXPECT_EQ(list.Append(7, 0, nullptr), 1);
  EXPECT_EQ(list.Count(), 2);
  int tag = -1, size = -1;
  EXPECT_EQ(list.GetAt(1, &tag, &size), nullptr);
  EXPECT_EQ(tag, 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(CursorValue(list), 1);

  RowList empty;
  // Insert refuses size 0, so an empty record cannot be the first one.
  EXPECT_EQ(empty.Append(7, 0, nullptr), 0) << "on an empty list it is an insert";
}

TEST(RowList, SetLimitDeletesFromTheTailOnlyBelowTheCount) {
  struct Case {
    int limit;
    std::vector<int> left;
    int cursor;  // value at the cursor afterwards
  };
  const Case cases[] = {
      {0, {1, 2, 3, 4}, 4},   // no limit, nothing deleted
      {4, {1, 2, 3, 4}, 4},   // at the count
      {9, {1, 2, 3, 4}, 4},   // above it
      {2, {1, 2}, 2},         // the cursor went: left on the new tail
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    RowList list;
    Filled(list, {1, 2, 3, 4});
    // The cursor starts on the tail, 4. With limit 2 both 4 and 3 are deleted, and it ends on 2.
    list.GoTo(3);
    list.SetLimit(c.limit);
    EXPECT_EQ(list.Limit(), c.limit);
    EXPECT_EQ(Values(list), c.left);
    EXPECT_EQ(CursorValue(list), c.cursor);
  }
  RowList kept;
  Filled(kept, {1, 2, 3, 4});
  kept.GoTo(0);
  kept.SetLimit(2);
  EXPECT_EQ(CursorValue(kept), 1) << "a cursor that stays is kept";
}

TEST(RowList, DeleteMovesTheCursorOnAndAnswersTheCount) {
  RowList list;
  Filled(list, {1, 2, 3});
  list.GoTo(1);
  EXPECT_EQ(list.Delete(), 2);
  EXPECT_EQ(CursorValue(list), 3);
  EXPECT_EQ(list.Delete(), 1);
  EXPECT_EQ(CursorValue(list), 1) << "no next record: the previous one";

  RowList one;
  Filled(one, {1});
  one.GoTo(0);
  EXPECT_EQ(one.Delete(), 0);
  EXPECT_EQ(one.Head(), nullptr);
  EXPECT_FALSE(one.HasCursor());
  // The answer is the number of records left, so 0 comes both from deleting the last record and
  // from an empty list.
  EXPECT_EQ(one.Delete(), 0) << "nothing to delete";
}

TEST(RowList, GoToGetAtAndReplaceOnEdges) {
  RowList empty;
  EXPECT_EQ(empty.GoTo(0), nullptr);
  RowList list;
  Filled(list, {1, 2});
  int tag = 5, size = 5;
  EXPECT_EQ(list.GetAt(-1, &tag, &size), nullptr);
  EXPECT_EQ(tag, 0);
  EXPECT_EQ(size, 0);
  // GoTo brings a negative index up to the head, where GetAt above refuses it.
  EXPECT_EQ(list.GoTo(-4), list.Head()) << "an index below 0 gives the head";
  const int value = 8;
  ASSERT_TRUE(list.GoTo(1));
  EXPECT_EQ(list.Replace(3, sizeof value, &value), 1);
  EXPECT_EQ(*static_cast<const int*>(list.GetAt(1, &tag, &size)), 8);
  EXPECT_EQ(tag, 3);
  // Unlike Insert, Replace takes size 0: it empties the record and keeps its place in the list.
  EXPECT_EQ(list.Replace(3, 0, nullptr), 1);
  EXPECT_EQ(list.GetAt(1, &tag, &size), nullptr);
  EXPECT_EQ(tag, 0);
  // The cursor was on the last record, so this step leaves the list without one.
  list.Next();
  EXPECT_EQ(list.Replace(1, sizeof value, &value), 0) << "no cursor";
  EXPECT_EQ(list.Prev(), list.NodeAt(1)) << "Prev from no cursor gives the tail";
}

TEST(RowList, MoveBothWays) {
  struct Case {
    int destination, source;
    std::vector<int> result;
  };
  // Moving 1 to 4 puts a second 2 before the 5, giving 1, 2, 3, 4, 2, 5, and then removes the one
  // at index 1. The record thus ends at index 3, not 4.
  const Case cases[] = {
      {0, 3, {4, 1, 2, 3, 5}},  // up: the source's index grew by one
      {4, 1, {1, 3, 4, 2, 5}},  // down: in before the destination
      {1, 9, {1, 2, 3, 4, 5}},  // no source: nothing moves
      {9, 1, {1, 2, 3, 4, 5}},  // no destination
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.destination) + " <- " + std::to_string(c.source));
    RowList list;
    Filled(list, {1, 2, 3, 4, 5});
    // The answer is the count whether or not a record moved, so only the values tell.
    EXPECT_EQ(list.Move(c.destination, c.source), 5);
    EXPECT_EQ(Values(list), c.result);
  }
}

TEST(RowList, ClearEmptiesAndInitKeepsTheLimit) {
  RowList list;
  list.SetLimit(5);
  Filled(list, {1, 2, 3});
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Head(), nullptr);
  Filled(list, {1});
  list.Init();
  EXPECT_EQ(list.Count(), 0);
  // The limit set at the start has outlived both Clear and Init.
  EXPECT_EQ(list.Limit(), 5);
}

TEST(RowList, AFailedCopyLeavesTheListWhole) {
  RowList list;
  Filled(list, {1, 2});
  list.GoTo(0);
  const int value = 9;
  {
    // The failure lasts only for this block, since the checks after it allocate vectors of their
    // own.
    suite::testing::AllocationFailure failure(0);
    EXPECT_EQ(list.Insert(1, sizeof value, &value), 0);
    EXPECT_EQ(list.Append(1, sizeof value, &value), 0);
    // The old record has to stay until the copy of the new one exists, or the 1 would be lost
    // here.
    EXPECT_EQ(list.Replace(1, sizeof value, &value), 0);
  }
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2}));
  EXPECT_EQ(CursorValue(list), 1);
}

}  // namespace
