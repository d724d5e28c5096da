// Project slots and the module blocks of a project state.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/autosave.h"
#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/records/rec.h"
#include "core/runtime/slot.h"
#include "core/runtime/undo.h"
#include "drafting/module_blocks.h"
#include "fenlow.h"
#include "roads/module_blocks.h"
#include "suite_testing/failing_alloc.h"
#include "terrain/module_blocks.h"

namespace {

// Each test runs inside the engine's critical section and leaves no used slot and no selection
// behind. Several tests rely on that clean start, because they expect the first slot created to
// get number 0.
class Slots : public ::testing::Test {
protected:
  void SetUp() override { engine_EnterCriticalSection(); }
  void TearDown() override {
    // The scan covers the whole table instead of a list of created slots, so a test that stopped
    // early at a failed ASSERT is cleaned up too.
    for (int s = 0; s < corvex::kMaxSlots; ++s)
      if (slot_IsUsed(s))
        slot_Free(s);
    slot_SetTransaction(-1);
    slot_SetCurrent(-1);
    engine_LeaveCriticalSection();
  }
};

TEST_F(Slots, The257thCreateFailsAndFreedNumbersAreReused) {
  std::vector<int> created;
  for (int i = 0; i < corvex::kMaxSlots; ++i)
    created.push_back(slot_Create());
  // The numbers must come out as 0, 1, 2 and so on, which holds only when the table was empty at
  // the start.
  for (int i = 0; i < corvex::kMaxSlots; ++i)
    ASSERT_EQ(created[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(slot_Create(), -1);
  slot_Free(17);
  EXPECT_EQ(slot_Create(), 17); // the lowest free number
}

// Entries 5 and 8 are missing from the expected order because they are second names for blocks 0
// and 1. The order is not ascending: 3 comes first, and 16 comes before 15.
TEST_F(Slots, ModuleBlocksAreAllocatedAndFreedInTheTabledOrder) {
  int count = 0;
  const int *order = slot_ModuleOrder(&count);
  EXPECT_EQ(std::vector<int>(order, order + count),
            (std::vector<int>{3, 4, 0, 6, 7, 1, 9, 10, 11, 12, 13, 14, 16, 15}));
}

TEST_F(Slots, ANewStateHoldsFreshBlocksWithTheirFirstWords) {
  int s = slot_Create();
  ASSERT_EQ(s, 0);
  // The entry kFontData stays null in a new state; all others must be filled, the aliases
  // included.
  for (int i = 0; i < corvex::kModuleBlocks; ++i)
    EXPECT_EQ(slot_GetState(s, i) != nullptr, i != corvex::kFontData) << "block " << i;
  // Both entries hold the same pointer, so a change made through one shows through the other, and
  // the block may be freed only once.
  EXPECT_EQ(slot_GetState(s, 0), slot_GetState(s, 5));
  EXPECT_EQ(slot_GetState(s, 1), slot_GetState(s, 8));
  EXPECT_EQ(static_cast<RoadViewState *>(slot_GetState(s, 4))->firstWord, 200);
  EXPECT_EQ(static_cast<StrokeTextState *>(slot_GetState(s, 14))->cache, -1);
  // An empty journal has position -1 and size 0, while its command number already starts at 1.
  auto *undo = static_cast<UndoJournal *>(slot_GetState(s, 11));
  EXPECT_EQ(undo->command, 1);
  EXPECT_EQ(undo->position, -1);
  EXPECT_EQ(undo->size, 0);
  for (int zero : {7, 9, 10, 12, 13, 15})
    EXPECT_EQ(*static_cast<int32_t *>(slot_GetState(s, zero)), 0) << "block " << zero;
  EXPECT_EQ(static_cast<ActiveRecordBlock *>(slot_GetState(s, 6))->record, 0);
  EXPECT_EQ(static_cast<RecordTable *>(slot_GetState(s, 1))->maxRec, 0);
  EXPECT_STREQ(static_cast<AutosaveBlock *>(slot_GetState(s, 16))->directory, "");
  auto *file = static_cast<ProjectFileBlock *>(slot_GetState(s, 3));
  EXPECT_EQ(file->dirty, 0);
  EXPECT_STREQ(static_cast<ProjectMainBlock *>(slot_GetState(s, 0))->projectPath, "");
  EXPECT_EQ(slot_GetUseCount(s), 0);
  // An index past the last block, a negative index and a slot that is not in use each give null.
  EXPECT_EQ(slot_GetState(s, 17), nullptr);
  EXPECT_EQ(slot_GetState(s, -1), nullptr);
  EXPECT_EQ(slot_GetState(1, 0), nullptr);
}

// The allocators are called directly on a local state, so no slot number is taken. They return 1
// when they fill their entry and 0 when it is already set.
TEST_F(Slots, AnAllocatorRefusesAnEntryAlreadySetAndFreeClearsBothAliases) {
  struct Pair {
    ModuleAllocFn alloc;
    ModuleFreeFn free;
    int index, alias;
  };
  // The rows follow the order that slot_ModuleOrder reports. The alias is the second entry that
  // receives the same block, or -1 for none.
  const Pair pairs[] = {
      {dn_db_AllocFileState, dn_db_FreeFileState, 3, -1},
      {dn_roads_AllocState, dn_roads_FreeState, 4, -1},
      {dn_db_AllocMainState, dn_db_FreeMainState, 0, 5},
      {active_AllocState, active_FreeState, 6, -1},
      {blocks_AllocState, blocks_FreeState, 7, -1},
      {rec_AllocState, rec_FreeState, 1, 8},
      {font_AllocState, font_FreeState, 9, -1},
      {hatch_AllocState, hatch_FreeState, 10, -1},
      {undo_AllocState, undo_FreeState, 11, -1},
      {model_AllocState, model_FreeState, 12, -1},
      {dtm_AllocSliceState, dtm_FreeSliceState, 13, -1},
      {text_AllocState, text_FreeState, 14, -1},
      {autosave_AllocState, autosave_FreeState, 16, -1},
      {rd_AllocState, rd_FreeState, 15, -1},
  };
  for (const Pair &p : pairs) {
    ProjectState state;
    EXPECT_EQ(p.alloc(&state), 1) << p.index;
    void *block = state.blocks[static_cast<std::size_t>(p.index)];
    ASSERT_NE(block, nullptr);
    if (p.alias >= 0) {
      EXPECT_EQ(state.blocks[static_cast<std::size_t>(p.alias)], block);
    }
    // The refused call must also keep the old pointer; replacing it would lose the first block.
    EXPECT_EQ(p.alloc(&state), 0) << p.index;
    EXPECT_EQ(state.blocks[static_cast<std::size_t>(p.index)], block);
    p.free(&state);
    // Checking all entries also finds an alias left pointing at the freed block, such as entry 5
    // after entry 0 is cleared.
    for (void *entry : state.blocks)
      EXPECT_EQ(entry, nullptr) << p.index;
    p.free(&state); // nothing left: no effect
  }
}

TEST_F(Slots, EveryAllocationFailureLeavesNoSlotAndNoBlock) {
  long failures = suite::testing::ForEachFailingAllocation([] {
    int s = slot_Create();
    // The body runs once for each failing allocation, so a successful create must give its slot
    // back before the next run.
    if (s >= 0) {
      slot_Free(s);
    } else {
      for (int i = 0; i < corvex::kMaxSlots; ++i)
        ASSERT_FALSE(slot_IsUsed(i));
    }
  });
  // The state itself and its fourteen blocks, each allocated once.
  EXPECT_EQ(failures, 15);
}

// Both setters return the previous selection, even when they reject the new number, so the return
// value alone does not tell whether the selection changed.
TEST_F(Slots, SelectionsIgnoreInvalidAndFreeSlots) {
  int a = slot_Create(), b = slot_Create();
  EXPECT_EQ(slot_SetCurrent(a), -1);
  EXPECT_EQ(dn_db_Main(), slot_GetState(a, 0));
  EXPECT_EQ(slot_SetCurrent(300), a);
  EXPECT_EQ(slot_GetCurrent(), a);
  EXPECT_EQ(slot_SetCurrent(9), a); // free slot
  EXPECT_EQ(slot_GetCurrent(), a);
  EXPECT_EQ(slot_SetTransaction(b), -1);
  EXPECT_EQ(slot_GetTransaction(), b);
  EXPECT_EQ(dn_db_Main(), slot_GetState(b, 0)); // the last selection wins
  // Clearing one selection leaves no current project although slot b is still the transaction
  // slot, as the last line of the test shows.
  EXPECT_EQ(slot_SetCurrent(-1), a);
  EXPECT_FALSE(corvex::HasCurrentProject());
  EXPECT_EQ(slot_SetTransaction(-1), b);
}

TEST_F(Slots, UseCountsAndFreeingTheCurrentSlot) {
  int s = slot_Create();
  EXPECT_EQ(slot_AddRef(s), 1);
  EXPECT_EQ(slot_AddRef(s), 2);
  EXPECT_EQ(slot_Release(s), 1);
  // Slot 40 is within the table but free, while -1 and 256 lie outside it; all give -1 instead of
  // a count.
  EXPECT_EQ(slot_Release(40), -1);
  EXPECT_EQ(slot_AddRef(-1), -1);
  EXPECT_EQ(slot_Release(256), -1);

  slot_SetCurrent(s);
  ASSERT_TRUE(corvex::HasCurrentProject());
  // The use count is still 1 here, so it does not hold back the free. Freeing must also reset the
  // selection, or the current project would point at released blocks.
  slot_Free(s);
  EXPECT_FALSE(corvex::HasCurrentProject());
  EXPECT_EQ(slot_GetCurrent(), -1);
  EXPECT_FALSE(slot_IsUsed(s));

  // A slot selected only as the transaction project leaves no dangling project either.
  s = slot_Create();
  slot_SetTransaction(s);
  slot_Free(s);
  EXPECT_FALSE(corvex::HasCurrentProject());
  EXPECT_EQ(slot_GetTransaction(), -1);
}

TEST_F(Slots, AReusedSlotStartsWithUseCountZero) {
  int s = slot_Create();
  slot_AddRef(s);
  slot_Free(s); // freed while still in use
  ASSERT_EQ(slot_Create(), s);
  EXPECT_EQ(slot_GetUseCount(s), 0);
}

TEST_F(Slots, IterationVisitsUsedSlotsInAscendingOrder) {
  for (int i = 0; i < 5; ++i)
    slot_Create();
  slot_Free(1);
  slot_Free(3);
  std::vector<int> seen;
  int32_t it = -1;
  // The cursor, not the returned number, ends the loop: it becomes -1 when no used slot is left.
  for (int s = slot_First(&it); it != -1; s = slot_Next(&it))
    seen.push_back(s);
  EXPECT_EQ(seen, (std::vector<int>{0, 2, 4}));

  it = 255;
  // After the last slot the returned 256 is no valid number, so callers must test the cursor
  // before using it.
  EXPECT_EQ(slot_Next(&it), 256);
  EXPECT_EQ(it, -1);
}

TEST(Directories, SettersCutAt255CharactersAndDropOneTrailingSeparator) {
  std::string saved = path_GetEngineDir();
  struct Case {
    std::string in, out;
  } cases[] = {
      {"C:\\P\\", "C:\\P"}, {"/opt/corvex/", "/opt/corvex"}, {"/a//", "/a/"},
      {"/plain", "/plain"}, {"", ""},
  };
  for (const Case &c : cases) {
    path_SetEngineDir(c.in.c_str());
    EXPECT_EQ(path_GetEngineDir(), c.out) << c.in;
    path_SetSupportDir(c.in.c_str());
    EXPECT_EQ(path_GetSupportDir(), c.out) << c.in;
  }
  std::string longDir(300, 'd');
  path_SetEngineDir(longDir.c_str());
  EXPECT_EQ(std::string(path_GetEngineDir()), std::string(255, 'd'));
  // The next test compares the engine directory with the program's folder, so the saved value has
  // to go back.
  path_SetEngineDir(saved.c_str());
  path_SetSupportDir("");
}

TEST(Directories, EngineDirectoryIsTheFolderOfTheLoadedEngineCode) {
  // Linked into this program, the engine's code lives in the program file.
  std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe");
  EXPECT_EQ(std::string(path_GetEngineDir()), exe.parent_path().string());

  // For code in a shared library it is the library's folder (build/bin here).
  char dir[corvex::kPathLen];
  ASSERT_EQ(path_ModuleDirOf(reinterpret_cast<const void *>(&GEO_CopyPoint), dir), 1);
  std::filesystem::path bin = std::filesystem::canonical(exe.parent_path() / ".." / "bin");
  // path_ModuleDirOf keeps the trailing separator, unlike path_GetEngineDir, hence the added
  // slash.
  EXPECT_EQ(std::string(dir), bin.string() + "/");
}

} // namespace
