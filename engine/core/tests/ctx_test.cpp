// Transaction contexts: creation and destruction with their project, selection and items.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/runtime/ctx.h"
#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/runtime/slot.h"
#include "core/tests/context_test_util.h"
#include "corvex.h"
#include "suite_testing/failing_alloc.h"

namespace {

// Checks the life of transaction contexts through the exported DN_ calls, with a few looks at
// slots and the context list from inside the engine. Create makes a context and, with it, a
// current project, but leaves the context unselected, so a test either names it in later calls or
// first passes it to DN_SetTransactionContext. Put, Get and SlotItem require result 0 from the
// item calls and hand back the done flag, text or slot number. Contexts outlive a test body, so
// TearDown destroys whatever is left before the next test.
class Contexts : public ::testing::Test {
protected:
  void TearDown() override { rectest::DestroyAllContexts(); }

  static TransactionContext *Create() {
    TransactionContext *context = nullptr;
    EXPECT_EQ(DN_ContextCreate(&context), 0);
    EXPECT_NE(context, nullptr);
    return context;
  }

  // The size sent counts the terminator, so "surveyor" goes in as 9 bytes and Get can read it back
  // as a C string. Starting done at -7 shows whether the call wrote it.
  static int32_t Put(TransactionContext *context, int32_t type, const std::string &text) {
    int32_t done = -7;
    EXPECT_EQ(DN_ContextPutItem(context, type, static_cast<int32_t>(text.size() + 1), text.c_str(),
                                &done),
              0);
    return done;
  }

  // The item as text, or "<none>" when not found.
  static std::string Get(TransactionContext *context, int32_t type, int32_t size = 64) {
    // The size passed to Get must stay within these 64 bytes, because the engine is told to fill
    // that many. The 'x' fill keeps leftover zeros from passing for a terminator that the engine
    // did not copy.
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    int32_t found = -7;
    EXPECT_EQ(DN_ContextGetItem(context, type, size, &found, buffer), 0);
    if (!found)
      return "<none>";
    return std::string(buffer);
  }

  static int32_t SlotItem(TransactionContext *context, int32_t type) {
    int32_t value = -99, found = -7;
    EXPECT_EQ(DN_ContextGetItem(context, type, 4, &found, &value), 0);
    EXPECT_EQ(found, 0); // slot numbers are not items
    return value;
  }
};

TEST_F(Contexts, ApplicationStartAndExit) {
  TransactionContext *context = Create();
  // Starts as a non-null pointer, so the null seen after the call proves that the engine wrote it:
  // no context was selected before.
  TransactionContext *previous = context;
  ASSERT_EQ(DN_SetTransactionContext(context, &previous), 0);
  EXPECT_EQ(previous, nullptr);
  EXPECT_EQ(Put(context, 0, "surveyor"), 1);
  EXPECT_EQ(Put(context, 2, "fieldpc"), 1);
  EXPECT_EQ(Put(nullptr, 1, "System"), 1); // the current context
  EXPECT_EQ(Get(nullptr, 0), "surveyor");
  EXPECT_EQ(Get(context, 2), "fieldpc");
  EXPECT_EQ(Get(context, 1), "System");
  int32_t dirty = -1;
  EXPECT_EQ(DN_IsProjectDirty(&dirty), 0);
  EXPECT_EQ(dirty, 0);

  // Both slot items of a fresh context name the same slot, yet its use count is 1, not 2.
  const int slot = SlotItem(context, 5);
  EXPECT_EQ(SlotItem(context, 4), slot);
  EXPECT_EQ(slot_GetUseCount(slot), 1);

  // Destroying the context also takes its project and frees the slot. With no current project
  // left, the calls below answer -1, even the one that would merely clear the selection.
  ASSERT_EQ(DN_ContextDestroy(context), 0);
  EXPECT_FALSE(corvex::HasCurrentProject());
  EXPECT_EQ(slot_IsUsed(slot), 0);
  EXPECT_EQ(DN_NoOP(), -1);
  previous = context;
  EXPECT_EQ(DN_SetTransactionContext(nullptr, &previous), -1);
  EXPECT_EQ(previous, context); // not written
  EXPECT_EQ(DN_ContextDestroy(context), -1); // already gone
  EXPECT_EQ(DN_ContextDestroy(nullptr), -1);
}

TEST_F(Contexts, NewContextIsNotCurrentUntilSelected) {
  TransactionContext *context = Create();
  // Creation alone gives a current project, so the -1 results below come from the missing current
  // context and not from a missing project.
  EXPECT_TRUE(corvex::HasCurrentProject());
  char buffer[8] = "keep";
  int32_t found = 5;
  // A null context stands for the current one, and none is selected yet. Unlike a call refused for
  // want of a project, this one still resets its out value: found goes from 5 to 0, and done and
  // pointer below are cleared likewise.
  EXPECT_EQ(DN_ContextGetItem(nullptr, 0, sizeof buffer, &found, buffer), -1);
  EXPECT_EQ(found, 0);
  int32_t done = 5;
  EXPECT_EQ(DN_ContextPutItem(nullptr, 0, 2, "a", &done), -1);
  EXPECT_EQ(done, 0);
  void *pointer = &done;
  EXPECT_EQ(DN_Context_GetItemPtr(nullptr, 0, &pointer), -1);
  EXPECT_EQ(pointer, nullptr);
  // Naming the context works without it being current.
  EXPECT_EQ(Put(context, 0, "u"), 1);
  EXPECT_EQ(Get(context, 0), "u");
}

TEST_F(Contexts, ItemsAreReplacedRemovedAndCopiedOnlyWhenTheyFit) {
  TransactionContext *context = Create();
  // The two texts differ in length, so the replacement must also take over the new size: 6 bytes
  // first, then 7.
  EXPECT_EQ(Put(context, 0, "first"), 1);
  EXPECT_EQ(Put(context, 0, "second"), 1);
  EXPECT_EQ(Get(context, 0), "second");
  EXPECT_EQ(Put(context, 77, "host data"), 1); // any other number is host data
  EXPECT_EQ(Get(context, 77), "host data");

  // "second" and its terminator are 7 bytes: a 6-byte buffer gets nothing, all zero.
  unsigned char buffer[8];
  std::memset(buffer, 0xAB, sizeof buffer);
  int32_t found = -1;
  EXPECT_EQ(DN_ContextGetItem(context, 0, 6, &found, buffer), 0);
  EXPECT_EQ(found, 0);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(buffer[i], 0) << i;
  EXPECT_EQ(buffer[6], 0xAB); // only `size` bytes are touched
  // Exactly 7 bytes is enough, so the size limit is inclusive.
  EXPECT_EQ(Get(context, 0, 7), "second");

  // An unknown type: result 0, nothing found, buffer zeroed.
  std::memset(buffer, 0xAB, sizeof buffer);
  EXPECT_EQ(DN_ContextGetItem(context, 3, sizeof buffer, &found, buffer), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[7], 0);

  // Size 0 removes the item and counts as done.
  int32_t done = 0;
  // Null data is accepted here because the size is 0.
  EXPECT_EQ(DN_ContextPutItem(context, 0, 0, nullptr, &done), 0);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(Get(context, 0), "<none>");
  EXPECT_EQ(Get(context, 77), "host data");
}

TEST_F(Contexts, ItemPointerLeadsIntoTheEngineCopy) {
  TransactionContext *context = Create();
  // The previous context may be left out by passing null.
  ASSERT_EQ(DN_SetTransactionContext(context, nullptr), 0);
  void *pointer = nullptr;
  // A missing item is no failure: the result is 0 and the pointer is null, so a caller has to test
  // the pointer as well as the result.
  EXPECT_EQ(DN_Context_GetItemPtr(nullptr, 2, &pointer), 0);
  EXPECT_EQ(pointer, nullptr);
  const char name[] = "machine";
  Put(context, 2, name);
  EXPECT_EQ(DN_Context_GetItemPtr(nullptr, 2, &pointer), 0);
  ASSERT_NE(pointer, nullptr);
  EXPECT_NE(pointer, static_cast<const void *>(name));
  EXPECT_STREQ(static_cast<const char *>(pointer), "machine");
}

TEST_F(Contexts, ListIsNewestFirst) {
  TransactionContext *a = Create();
  TransactionContext *b = Create();
  TransactionContext *c = Create();
  // Preset to the oldest context, so that the first step has to change it.
  TransactionContext *next = a;
  ASSERT_EQ(DN_Context_Next(nullptr, &next), 0);
  EXPECT_EQ(next, c);
  ASSERT_EQ(DN_Context_Next(c, &next), 0);
  EXPECT_EQ(next, b);
  ASSERT_EQ(DN_Context_Next(b, &next), 0);
  EXPECT_EQ(next, a);
  ASSERT_EQ(DN_Context_Next(a, &next), 0);
  EXPECT_EQ(next, nullptr);

  // Takes out the middle entry, leaving c followed by a.
  ASSERT_EQ(DN_ContextDestroy(b), 0);
  // No project is current after any destroy, so even the list cannot be walked now.
  EXPECT_EQ(DN_Context_Next(nullptr, &next), -1);
  // A new context brings a current project again, which makes the list walkable. The order is now
  // d, c, a, and the step from c to a shows that b was unlinked.
  TransactionContext *d = Create();
  ASSERT_EQ(DN_Context_Next(nullptr, &next), 0);
  EXPECT_EQ(next, d);
  ASSERT_EQ(DN_Context_Next(c, &next), 0);
  EXPECT_EQ(next, a);
}

TEST_F(Contexts, SelectingAContextSelectsItsProjects) {
  TransactionContext *a = Create();
  TransactionContext *b = Create();
  const int slotA = SlotItem(a, 5);
  const int slotB = SlotItem(b, 5);
  // The checks below tell the two projects apart by slot number, so they mean nothing if the slots
  // are equal.
  ASSERT_NE(slotA, slotB);
  EXPECT_EQ(slot_GetCurrent(), slotB); // the newest project is current

  TransactionContext *previous = nullptr;
  ASSERT_EQ(DN_SetTransactionContext(a, &previous), 0);
  EXPECT_EQ(previous, nullptr);
  EXPECT_EQ(slot_GetCurrent(), slotA);
  EXPECT_EQ(slot_GetTransaction(), slotA);

  // A null context clears the current context only.
  ASSERT_EQ(DN_SetTransactionContext(nullptr, &previous), 0);
  EXPECT_EQ(previous, a);
  EXPECT_EQ(slot_GetCurrent(), slotA);
  EXPECT_EQ(slot_GetTransaction(), slotA);

  // Items 4 and 5 repoint the context; the selection follows on the next selection.
  int32_t done = 7;
  // Slot items take the new value but report done as 0, where an ordinary item reports 1. The
  // value is read back below for that reason.
  EXPECT_EQ(DN_ContextPutItem(a, 4, 4, &slotB, &done), 0);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(SlotItem(a, 4), slotB);
  EXPECT_EQ(slot_GetCurrent(), slotA);
  // Item 4 now names slotB and item 5 still names slotA. Selecting the context moves the current
  // slot to B and leaves the transaction slot at A, so item 4 drives the first and item 5 the
  // second.
  ASSERT_EQ(DN_SetTransactionContext(a, &previous), 0);
  EXPECT_EQ(slot_GetCurrent(), slotB);
  EXPECT_EQ(slot_GetTransaction(), slotA);

  // A free slot number leaves the selection as it is.
  const int32_t freeSlot = 200;
  // The case depends on slot 200 being unused; otherwise the selection below could really move
  // there.
  ASSERT_EQ(slot_IsUsed(freeSlot), 0);
  EXPECT_EQ(DN_ContextPutItem(a, 5, 4, &freeSlot, &done), 0);
  EXPECT_EQ(DN_ContextPutItem(a, 4, 4, &freeSlot, &done), 0);
  ASSERT_EQ(DN_SetTransactionContext(a, &previous), 0);
  EXPECT_EQ(previous, a);
  EXPECT_EQ(slot_GetCurrent(), slotB);
  EXPECT_EQ(slot_GetTransaction(), slotA);
  // Both items name the context's own slot again before TearDown destroys the contexts.
  EXPECT_EQ(DN_ContextPutItem(a, 5, 4, &slotA, &done), 0);
  EXPECT_EQ(DN_ContextPutItem(a, 4, 4, &slotA, &done), 0);
}

TEST_F(Contexts, ContextPointersThatAreNotContextsAreRefused) {
  TransactionContext *context = Create();
  int bogus = 0;
  // A valid address that belongs to no context. Each call given it has to answer -1, and the
  // refused selection leaves out as it was.
  auto *stranger = reinterpret_cast<TransactionContext *>(&bogus);
  TransactionContext *out = context;
  EXPECT_EQ(DN_SetTransactionContext(stranger, &out), -1);
  EXPECT_EQ(out, context);
  EXPECT_EQ(DN_Context_Next(stranger, &out), -1);
  int32_t done = 0;
  EXPECT_EQ(DN_ContextPutItem(stranger, 0, 2, "a", &done), -1);
  EXPECT_EQ(DN_ContextDestroy(stranger), -1);
  // The refused destroy must not take the real context's project with it.
  EXPECT_TRUE(corvex::HasCurrentProject());
}

TEST_F(Contexts, RunningOutOfMemoryKeepsTheOldItem) {
  TransactionContext *context = Create();
  Put(context, 0, "kept");
  // Built before the failing scope, because making this string may itself allocate.
  const std::string big(40, 'b');
  int32_t done = 5;
  int result = 0;
  {
    // Allocation fails only inside this block. The checks after it, and Get with its string, need
    // memory again.
    suite::testing::AllocationFailure fail(0);
    result = DN_ContextPutItem(context, 0, static_cast<int32_t>(big.size() + 1), big.c_str(), &done);
  }
  EXPECT_EQ(result, -1);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(Get(context, 0), "kept");
}

TEST_F(Contexts, CreateWithoutMemoryMakesNoContext) {
  // The body has to hold for either outcome, since creation may succeed or fail on a given run. A
  // created context is destroyed at once so that the next run starts with an empty list.
  const long failures = suite::testing::ForEachFailingAllocation([] {
    TransactionContext *context = nullptr;
    const int result = DN_ContextCreate(&context);
    // Must come before the checks and the destroy, so that a simulated failure cannot hit them
    // instead of the creation.
    suite::testing::StopFailingAllocations();
    if (result == 0) {
      ASSERT_NE(context, nullptr);
      ASSERT_EQ(DN_ContextDestroy(context), 0);
    } else {
      EXPECT_EQ(context, nullptr);
      // The list is read directly under the lock because DN_Context_Next answers -1 when no
      // project is current, which would hide a context left behind.
      corvex::EngineLock lock;
      EXPECT_EQ(ctx_Next(nullptr), nullptr);
    }
  });
  // Guards against a loop that passes without a single allocation having failed.
  EXPECT_GT(failures, 0);
}

} // namespace
