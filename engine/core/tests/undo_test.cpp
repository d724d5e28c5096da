// Undo journal: once per record per command, overrun, sub-steps, recreated records, redo,
// the exports and the older history that repeated saves must not lose.
#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/records/rec.h"
#include "core/tests/rec_test_util.h"
#include "core/runtime/undo.h"
#include "corvex.h"
#include "suite_testing/failing_alloc.h"
#include "testing/engine_fixture.h"

using namespace corvex;
using corvex::testing::CurrentProject;
using rectest::AddOfType;
using rectest::AddPoint;

namespace {

// Checks the undo journal from outside, by changing point records and stepping back and forth
// through commands. A test opens a command with undo_NextCommand, changes records, then undoes or
// redoes and compares the bodies, flags and tables with what they were. An image must be saved
// before the change it guards, so edits go through SetX. UndoOnce and RedoOnce select first and
// then move the journal. The journal belongs to the fixture's project, and the last test runs
// without one.
class Undo : public rectest::ProjectTest {
protected:

  // Counts just the slots with a non-negative record number, so unused slots of the ring do not
  // add to the total.
  static int Entries() {
    int n = 0;
    for (const UndoEntry &e : undo_Journal()->entries)
      n += e.record >= 0 ? 1 : 0;
    return n;
  }
  // The save must come before the write, since the image has to hold the old x. The record must be
  // a point with a body, because the cast is not checked.
  static void SetX(int32_t r, double x) {
    undo_SaveBefore(r);
    static_cast<PointBody *>(rec_GetBody(r))->x = x;
  }
  // Gives -1 for a record without a body, so tests keep their real x values at 0 or above.
  static double X(int32_t r) {
    RecordBody *b = rec_GetBody(r);
    return b ? static_cast<PointBody *>(b)->x : -1;
  }
  // The count is taken before the undo, because the undo moves the journal to another command. It
  // is what the selection reported, not what the undo did.
  static int32_t UndoOnce() {
    int32_t count = 0, error = 0;
    undo_SelectUndoRecs(0, &count);
    undo_Undo(0, &error);
    EXPECT_EQ(error, 0);
    return count;
  }
  static int32_t RedoOnce() {
    int32_t count = 0, error = 0;
    undo_SelectRedoRecs(0, &count);
    undo_Redo(0, &error);
    EXPECT_EQ(error, 0);
    return count;
  }

};

// Three saves in one command leave a single image, x = 1, taken before the first change. Undo
// therefore jumps from 4 to 1, and redo returns to 4, not to 2 or 3.
TEST_F(Undo, ARecordIsSavedOncePerCommand) {
  undo_NextCommand(0);
  int32_t r = AddPoint(1, 1, 0, 0);
  undo_NextCommand(0);
  for (int i = 2; i <= 4; ++i)
    SetX(r, i);
  EXPECT_EQ(Entries(), 2); // the creation and one image of this command
  EXPECT_EQ(UndoOnce(), 1);
  EXPECT_EQ(X(r), 1);
  EXPECT_EQ(RedoOnce(), 1);
  EXPECT_EQ(X(r), 4);
}

// A new journal stands at command 1, so the first call gives 1 + 256 = 257 and the sub-step gives
// 513. An explicit number becomes the current command as it is, while the call returns 514.
TEST_F(Undo, CommandsAreNumberedInStepsOf256) {
  EXPECT_EQ(undo_NextCommand(0), 257);
  EXPECT_EQ(undo_NextCommand(-1), 513);
  EXPECT_EQ(undo_NextCommand(1000), 514);
  EXPECT_EQ(undo_Journal()->command, 1000);
}

// Four creations do not fit into three entries, so the command can be neither undone nor redone.
TEST_F(Undo, ACommandLargerThanTheRingOverrunsIt) {
  undo_Init(3);
  undo_NextCommand(0);
  int32_t a = AddPoint(1, 0, 0, 0);
  undo_NextCommand(0);
  int32_t r[4];
  for (int i = 0; i < 4; ++i)
    r[i] = AddPoint(10 + i, 1, 1, 1);
  EXPECT_EQ(undo_Journal()->overrun, 1);
  int32_t count = 0;
  undo_SelectUndoRecs(0, &count);
  EXPECT_EQ(count, -1);
  undo_SelectRedoRecs(0, &count);
  EXPECT_EQ(count, -1);
  // The export still returns 0 here; the overrun shows only in the count of -1.
  EXPECT_EQ(DN_SelectUndoRecs(0, &count), 0);
  EXPECT_EQ(count, -1);
  // The next command starts with an empty ring.
  undo_NextCommand(0);
  SetX(a, 9);
  EXPECT_EQ(undo_Journal()->overrun, 0);
  EXPECT_EQ(Entries(), 1);
  EXPECT_EQ(UndoOnce(), 1);
  EXPECT_EQ(X(a), 0);
  EXPECT_NE(rec_GetBody(r[3]), nullptr); // the overrun command stays done
}

// The sub-step opened with -1 goes back together with the command before it. The images saved are
// a at 0, b at 0 and a at 1. Undo counts 2, redo counts 3, and a must end at its older image, 0.
TEST_F(Undo, SubStepsAreUndoneWithTheirCommand) {
  undo_NextCommand(0);
  int32_t a = AddPoint(1, 0, 0, 0);
  int32_t b = AddPoint(2, 0, 0, 0);
  undo_NextCommand(0);
  SetX(a, 1);
  undo_NextCommand(-1);
  SetX(b, 2);
  SetX(a, 3); // saved again: the sub-step has its own command number
  EXPECT_EQ(UndoOnce(), 2);
  EXPECT_EQ(X(a), 0);
  EXPECT_EQ(X(b), 0);
  EXPECT_EQ(RedoOnce(), 3);
  EXPECT_EQ(X(a), 3);
  EXPECT_EQ(X(b), 2);
}

// Undoing a creation leaves no earlier body to restore, so the record loses its body and type, and
// its point number is free again.
TEST_F(Undo, ACreatedRecordIsEmptiedByUndoAndRecreatedByRedo) {
  undo_NextCommand(0);
  int32_t keep = AddPoint(1, 5, 5, 5);
  undo_NextCommand(0);
  int32_t r = AddPoint(2, 7, 7, 7);
  ASSERT_EQ(r, 2);
  EXPECT_EQ(UndoOnce(), 1);
  EXPECT_EQ(rec_GetBody(r), nullptr);
  EXPECT_EQ(rec_GetType(r), 0);
  EXPECT_EQ(rec_HighWater(), keep); // N is the highest record in use again
  EXPECT_EQ(*rec_PointEntry(2), 0);
  EXPECT_EQ(RedoOnce(), 1);
  ASSERT_NE(rec_GetBody(r), nullptr);
  EXPECT_EQ(X(r), 7);
  EXPECT_EQ(rec_GetType(r), POINT);
  EXPECT_TRUE(rec_GetFlags(r) & flag::kSelect1);
  EXPECT_EQ(*rec_PointEntry(2), r); // the point table is rebuilt
}

TEST_F(Undo, ADeletedRecordComesBackWithItsFlags) {
  undo_NextCommand(0);
  int32_t r = AddPoint(3, 1, 2, 3);
  // The deleted bit is set before the command that deletes the record, so the test can tell
  // whether undo clears it.
  rec_SetFlags(r, rec_GetFlags(r) | flag::kDeleted);
  undo_NextCommand(0);
  rec_Delete(r);
  EXPECT_EQ(rec_GetBody(r), nullptr);
  EXPECT_EQ(UndoOnce(), 1);
  ASSERT_NE(rec_GetBody(r), nullptr);
  EXPECT_FALSE(rec_GetFlags(r) & flag::kDeleted); // restored without the deleted bit
  EXPECT_EQ(*rec_PointEntry(3), r);
}

TEST_F(Undo, ANewSaveAfterAnUndoDiscardsTheRedo) {
  undo_NextCommand(0);
  int32_t r = AddPoint(1, 0, 0, 0);
  undo_NextCommand(0);
  SetX(r, 1);
  UndoOnce();
  undo_NextCommand(0);
  SetX(r, 2);
  // Starts at 5 so that the 0 expected below must have been written by the call.
  int32_t count = 5;
  undo_SelectRedoRecs(0, &count);
  EXPECT_EQ(count, 0);
  int32_t error = 0;
  // With the redo history gone this changes nothing, and x stays at 2.
  undo_Redo(0, &error);
  EXPECT_EQ(X(r), 2);
  EXPECT_EQ(UndoOnce(), 1);
  EXPECT_EQ(X(r), 0);
}

// Saving a record again within a command must not free an older command's images.
TEST_F(Undo, RepeatedSavesKeepOlderHistory) {
  undo_Init(4);
  undo_NextCommand(0);
  int32_t a = AddPoint(1, 0, 0, 0);
  undo_NextCommand(0);
  int32_t b = AddPoint(2, 0, 0, 0);
  int32_t c = AddPoint(3, 0, 0, 0);
  int32_t d = AddPoint(4, 0, 0, 0); // the ring is full: a's command, then this one
  undo_NextCommand(0);
  SetX(a, 1); // takes the oldest command's entry
  SetX(a, 2); // already saved: nothing else goes
  EXPECT_EQ(Entries(), 4);
  EXPECT_EQ(UndoOnce(), 1);
  EXPECT_EQ(X(a), 0);
  // The three creations are still whole. Only the creation of a was given up to make room, so a
  // itself can no longer be undone away.
  EXPECT_EQ(UndoOnce(), 3);
  EXPECT_EQ(rec_GetBody(b), nullptr);
  EXPECT_EQ(rec_GetBody(c), nullptr);
  EXPECT_EQ(rec_GetBody(d), nullptr);
}

TEST_F(Undo, SavingOffStillMarksTheProjectDirty) {
  undo_NextCommand(0);
  int32_t r = AddPoint(1, 0, 0, 0);
  int32_t previous = -1;
  ASSERT_EQ(DN_SetUndoStatus(0, &previous), 0);
  EXPECT_EQ(previous, 1);
  int before = Entries();
  // Creating the point already made the project dirty, so the mark is cleared to show that the
  // save alone raises it.
  dn_db_ClearDirty();
  EXPECT_EQ(DN_SaveUndoRec(r), 0);
  EXPECT_EQ(Entries(), before);
  EXPECT_GT(dn_db_GetDirty(), 0);
  ASSERT_EQ(DN_SetUndoStatus(1, &previous), 0);
  EXPECT_EQ(previous, 0);
}

// When an image cannot be copied, the save returns 1 and the journal size drops to 0. Later saves
// then return 0 without storing anything.
TEST_F(Undo, AFailedCopySwitchesTheJournalOff) {
  undo_NextCommand(0);
  int32_t r = AddPoint(1, 0, 0, 0, 4);
  rec_GetBody(r)->name = "A LONG ENOUGH NAME TO NEED ITS OWN BLOCK";
  undo_NextCommand(0);
  int result = 0;
  {
    // Allocations fail only inside this block, so the result is kept and checked after it, where
    // the assertions can allocate again.
    suite::testing::AllocationFailure fail(0);
    result = undo_SaveBefore(r);
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(undo_GetSize(), 0);
  EXPECT_EQ(undo_SaveBefore(r), 0); // off: nothing more to do
}

TEST_F(Undo, ExportsUndoAndRedoOneCommand) {
  int32_t previous = 0;
  ASSERT_EQ(DN_SetUndoCmd(0, &previous), 0);
  int32_t r = AddPoint(1, 4, 0, 0);
  ASSERT_EQ(DN_SetUndoCmd(0, &previous), 0);
  SetX(r, 8);
  int32_t count = 0;
  ASSERT_EQ(DN_SelectUndoRecs(0, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(rec_GetFlags(r) & flag::kSelect1);
  ASSERT_EQ(DN_UndoCommand(0), 0);
  EXPECT_EQ(X(r), 4);
  ASSERT_EQ(DN_SelectRedoRecs(0, &count), 0);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(DN_RedoCommand(0), 0);
  EXPECT_EQ(X(r), 8);
  ASSERT_EQ(DN_UndoInit(10), 0);
  EXPECT_EQ(undo_GetSize(), 10);
  // Starting afresh also resets the numbering: 257 is the number that the first command of a new
  // journal gets.
  EXPECT_EQ(undo_Journal()->command, 257);
}

// Images hold layer, font and style indices, which go stale when an entry of those tables is
// deleted. Each fix call must therefore adjust the stored images, or undo would bring back wrong
// indices.
TEST_F(Undo, StoredImagesFollowDeletedLayersFontsAndStyles) {
  undo_NextCommand(0);
  int32_t p = AddPoint(1, 0, 0, 0);
  int32_t above = AddPoint(2, 0, 0, 0);
  int32_t t = AddOfType(TEXT, 8, 2);
  int32_t s = AddOfType(SET, 8 | 64, 0);
  int32_t tb = AddOfType(TABLE, 8, 1);
  rec_GetBody(p)->h.layer = 4;
  rec_GetBody(above)->h.layer = 5;
  static_cast<TextBody *>(rec_GetBody(t))->SetFontIndex(3);
  static_cast<SetBody *>(rec_GetBody(s))->label->style = 2;
  static_cast<TableBody *>(rec_GetBody(tb))->titleStyle = 2;
  static_cast<TableBody *>(rec_GetBody(tb))->entryStyle = 1;
  undo_NextCommand(0);
  for (int32_t r : {p, above, t, s, tb})
    undo_SaveBefore(r);
  // With layer 4 gone, 5 moves down to 4 and 4 itself becomes 0. With font 2 gone, 3 becomes 2.
  // With style 2 gone, 2 becomes 1 and 1 stays.
  undo_FixLayerIndices(4);
  undo_FixFontIndices(2);
  undo_FixStyleIndices(2);
  UndoOnce();
  EXPECT_EQ(rec_GetBody(p)->h.layer, 0); // its layer was deleted: layer "0"
  EXPECT_EQ(rec_GetBody(above)->h.layer, 4);
  EXPECT_EQ(static_cast<TextBody *>(rec_GetBody(t))->FontIndex(), 2);
  EXPECT_EQ(static_cast<SetBody *>(rec_GetBody(s))->label->style, 1);
  EXPECT_EQ(static_cast<TableBody *>(rec_GetBody(tb))->titleStyle, 1);
  EXPECT_EQ(static_cast<TableBody *>(rec_GetBody(tb))->entryStyle, 1);
}

TEST(UndoExports, RefuseWithoutAProject) {
  // An arbitrary value that must survive, since a refused call may not write to its output.
  int32_t value = 77;
  EXPECT_EQ(DN_UndoInit(5), -1);
  EXPECT_EQ(DN_SetUndoCmd(0, &value), -1);
  EXPECT_EQ(DN_SelectUndoRecs(0, &value), -1);
  EXPECT_EQ(DN_UndoCommand(0), -1);
  EXPECT_EQ(DN_SelectRedoRecs(0, &value), -1);
  EXPECT_EQ(DN_RedoCommand(0), -1);
  EXPECT_EQ(value, 77);
}

} // namespace
