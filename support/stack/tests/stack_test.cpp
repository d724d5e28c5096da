/*
 * Checks the order of the items, the answers given without a stack, and that neither destroying
 * the stack nor a failed push harms what the caller put in.
 */
#include <gtest/gtest.h>

#include "stack/stack.h"
#include "suite_testing/failing_alloc.h"

TEST(Stack, LastInFirstOut) {
  Stack* s = Stack_Create();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Stack_Count(s), 0);
  EXPECT_EQ(Stack_Pop(s), nullptr);
  int items[500];
  for (int& i : items)
    EXPECT_EQ(Stack_Push(s, &i), 1);
  EXPECT_EQ(Stack_Push(s, nullptr), 1);  // a null item is an item like any other
  EXPECT_EQ(Stack_Count(s), 501);
  // This null is the item pushed last, not the sign of an empty stack; only the count tells the
  // two apart.
  EXPECT_EQ(Stack_Pop(s), nullptr);
  for (int k = 499; k >= 0; --k)
    EXPECT_EQ(Stack_Pop(s), &items[k]);
  EXPECT_EQ(Stack_Count(s), 0);
  EXPECT_EQ(Stack_Pop(s), nullptr);
  Stack_Destroy(s);
}

TEST(Stack, MissingStackIsHarmless) {
  int x = 0;
  EXPECT_EQ(Stack_Push(nullptr, &x), 0);
  EXPECT_EQ(Stack_Pop(nullptr), nullptr);
  EXPECT_EQ(Stack_Count(nullptr), 0);
  Stack_Destroy(nullptr);
}

TEST(Stack, DestroyLeavesItemsToTheCaller) {
  Stack* s = Stack_Create();
  int x = 42;
  Stack_Push(s, &x);
  Stack_Destroy(s);
  EXPECT_EQ(x, 42);
}

TEST(Stack, FailedPushKeepsWhatIsThere) {
  int items[40];
  suite::testing::ForEachFailingAllocation([&] {
    Stack* s = Stack_Create();
    if (!s)
      return;
    int pushed = 0;
    // Once growing the vector fails, every later push in the run fails too, so the accepted items
    // are the first `pushed` of the array.
    for (int& i : items)
      pushed += Stack_Push(s, &i);
    EXPECT_EQ(Stack_Count(s), pushed);
    for (int k = pushed - 1; k >= 0; --k)
      EXPECT_EQ(Stack_Pop(s), &items[k]);
    Stack_Destroy(s);
  });
}
