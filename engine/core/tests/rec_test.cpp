// Record table: numbers, reuse, flag operations, deletion cascade, copies and compaction.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/views.h"
#include "core/runtime/settings.h"
#include "core/tests/rec_test_util.h"
#include "core/runtime/undo.h"
#include "suite_testing/failing_alloc.h"
#include "testing/engine_fixture.h"

using namespace corvex;
using corvex::testing::CurrentProject;
using rectest::AddLine;
using rectest::AddOfType;
using rectest::AddPoint;

namespace {

// Checks the record table by calling it directly: numbering, flags, deletion, compaction, copies,
// point numbers, view extents and the active record. ProjectTest gives each test a new current
// project, so record numbers start at 1 and several tests rely on that. The usual path is to build
// records with AddPoint, AddLine or AddOfType, apply one operation, then read bodies and flags
// back by record number. Body pointers are fetched again after calls that can replace or remove a
// body.
class Records : public rectest::ProjectTest {
protected:
  // Tests here switch these two user settings on and ProjectTest does not reset them, so they go
  // back to 0 first. The base TearDown has to come last because it drops the project and leaves
  // the engine critical section.
  void TearDown() override {
    dn_db_SetUserSetting(1, 0);
    dn_db_SetUserSetting(2, 0);
    ProjectTest::TearDown();
  }
};

// A table of 1000 hands out 1 to 999, since 0 is the failure result and not a record number. A
// full table and a number outside the range both report error 2.
TEST_F(Records, NumbersRunFromOneToMaxRecMinusOne) {
  int32_t error = 0;
  rec_AllocTable(1000, 1000, 0, &error);
  ASSERT_EQ(error, 0);
  for (int i = 1; i <= 999; ++i)
    ASSERT_EQ(rec_Add(POINT, 0, 0, &error), i);
  EXPECT_EQ(rec_Add(POINT, 0, 0, &error), 0);
  EXPECT_EQ(error, 2);
  EXPECT_EQ(rec_HighWater(), 999);
  // Cleared before each call so that the 2 checked afterwards comes from that call and not from
  // the one before.
  error = 0;
  EXPECT_EQ(rec_CreateAt(POINT, 1000, 0, 0, &error), 0);
  EXPECT_EQ(error, 2);
  error = 0;
  EXPECT_EQ(rec_CreateAt(POINT, 0, 0, 0, &error), 0);
  EXPECT_EQ(error, 2);
}

TEST_F(Records, FreedNumbersAreReusedUnlessTheFirstUserSettingSaysNo) {
  for (int i = 1; i <= 10; ++i)
    AddOfType(BL, 4);
  rec_Delete(5);
  EXPECT_EQ(rec_GetBody(5), nullptr);
  EXPECT_EQ(AddOfType(BL), 5);
  rec_Delete(5);
  // Number 5 is free again here, yet with the setting on the next record goes behind the last one,
  // 10, and gets 11.
  dn_db_SetUserSetting(1, 1);
  EXPECT_EQ(AddOfType(BL), 11);
  dn_db_SetUserSetting(1, 0);
  // The setting is back at 0, so the free hint alone decides now: slot 5 is still empty, but the
  // new record becomes 12.
  rec_SetFreeHint(0); // never reuse
  EXPECT_EQ(AddOfType(BL), 12);
}

// The high-water mark moves only when the last record goes. Removing 3 and 4 leaves it at 6,
// removing 6 lowers it to 5, and removing 5 takes it past the empty slots 4 and 3 down to 2.
TEST_F(Records, RemovingTheLastRecordsLowersNPastEmptySlots) {
  for (int i = 1; i <= 6; ++i)
    AddOfType(TEXT, 8, 3);
  rec_Remove(3);
  rec_Remove(4);
  EXPECT_EQ(rec_HighWater(), 6);
  rec_Remove(6);
  EXPECT_EQ(rec_HighWater(), 5);
  rec_Remove(5);
  EXPECT_EQ(rec_HighWater(), 2);
  rec_Remove(99); // out of range: ignored
  EXPECT_EQ(rec_HighWater(), 2);
}

TEST_F(Records, FlagOperationsCoverTheirRangeAndSkipAttributesWhereTheySay) {
  int32_t a = AddOfType(BL);
  int32_t at = AddOfType(ATTRIBUTE, 8, 4);
  int32_t c = AddOfType(BL);
  // The later steps need c to be the last record, because a range that starts beyond the table
  // falls back to it.
  ASSERT_EQ(c, 3);
  auto has = [](int32_t r, RecordFlagWord bit) { return (rec_GetFlags(r) & bit) != 0; };
  // A range of 0, 0 covers the whole table, so both line records toggle although neither is named.
  rec_FlagOp(FLAG_TOG_SEL, 0, 0);
  EXPECT_TRUE(has(a, flag::kSelect1));
  EXPECT_FALSE(has(at, flag::kSelect1)); // attributes untouched
  EXPECT_TRUE(has(c, flag::kSelect1));
  rec_SetFlags(at, rec_GetFlags(at) | flag::kSelect1 | flag::kHighlight);
  rec_FlagOp(FLAG_CLEAR1, 0, 0);
  EXPECT_FALSE(has(at, flag::kSelect1)); // cleared on every slot
  EXPECT_FALSE(has(at, flag::kHighlight));
  EXPECT_FALSE(has(a, flag::kSelect1));
  // A first record beyond N acts on N only.
  rec_FlagOp(FLAG_TOG_SEL, 50, 60);
  EXPECT_FALSE(has(a, flag::kSelect1));
  EXPECT_TRUE(has(c, flag::kSelect1));
  // Only c is selected at this point, so the operations on selected records must change c and
  // leave a as it was.
  rec_FlagOp(FLAG_SEL_DEL, 0, 0);
  EXPECT_TRUE(has(c, flag::kDeleted));
  EXPECT_FALSE(has(a, flag::kDeleted));
  rec_FlagOp(FLAG_SEL_OFF, 0, 0);
  EXPECT_FALSE(has(c, flag::kOn));
  EXPECT_TRUE(has(a, flag::kOn));
  // The range 1 to 1 takes the new mark from a alone. Selecting the new records over the whole
  // table then passes a by, while c still has the mark rec_InitFlags gave it.
  rec_FlagOp(FLAG_CLEAR_NEW, 1, 1);
  rec_FlagOp(FLAG_NEW_SEL, 0, 0);
  EXPECT_FALSE(has(a, flag::kSelect1));
  EXPECT_TRUE(has(c, flag::kSelect1));
  rec_FlagOp(FLAG_COPY1_TO_2, 0, 0);
  EXPECT_TRUE(has(c, flag::kSelect2));
  rec_FlagOp(99, 0, 0); // unknown: nothing
  EXPECT_TRUE(has(c, flag::kSelect2));
}

TEST_F(Records, InitFlagsGivesTypeOnViewAndNew) {
  int32_t r = AddOfType(PLINE, 8, 2);
  // Every bit of the low 16 is set first, which proves that rec_InitFlags replaces the flag word
  // and does not merely add bits to it.
  rec_SetFlags(r, 0xFFFF);
  rec_InitFlags(r, PLINE, 0);
  EXPECT_EQ(rec_GetFlags(r), PLINE | flag::kNew);
  rec_InitFlags(r, PLINE, 1);
  EXPECT_EQ(rec_GetFlags(r), PLINE | flag::kNew | flag::kOn);
}

// The same point is deleted twice, first with pointOpt4 on and then off. With it on, the call must
// leave no deleted mark behind either, or a later purge would still take the point.
TEST_F(Records, APointUsedByASetStaysWhenTheSettingKeepsSetPoints) {
  int32_t p1 = AddPoint(1, 0, 0, 0);
  int32_t p2 = AddPoint(2, 10, 0, 0);
  int32_t p3 = AddPoint(3, 10, 10, 0);
  int32_t set = AddLine(SET, {1, 2, 3});
  settings_Get()->points.pointOpt4 = 1;
  int32_t error = 0;
  rec_MarkDeleted(p2, &error);
  EXPECT_NE(rec_GetBody(p2), nullptr);
  EXPECT_FALSE(rec_GetFlags(p2) & flag::kDeleted);
  EXPECT_EQ(rec_GetBody(set)->h.count, 3);

  // Without the setting the point goes and the set loses its element.
  settings_Get()->points.pointOpt4 = 0;
  // The set {1, 2, 3} closes up to {1, 3}. The element is taken out and the rest move down, so no
  // empty place stays in the middle.
  rec_MarkDeleted(p2, &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(rec_GetBody(p2), nullptr);
  ASSERT_NE(rec_GetBody(set), nullptr);
  auto *st = static_cast<SetBody *>(rec_GetBody(set));
  ASSERT_EQ(st->h.count, 2);
  EXPECT_EQ(st->Elements()[0], 1u);
  EXPECT_EQ(st->Elements()[1], 3u);
  // Fewer than two elements left: the set goes too.
  rec_MarkDeleted(p3, &error);
  EXPECT_EQ(rec_GetBody(set), nullptr);
  // Losing its set does not delete a point: 1 stays although the set that used it is gone.
  EXPECT_NE(rec_GetBody(p1), nullptr);
}

TEST_F(Records, MarkedPointsTakeTheirTextsAndBlocksAlong) {
  AddPoint(1, 0, 0, 0);
  int32_t p2 = AddPoint(2, 5, 5, 0);
  int32_t p3 = AddPoint(3, 6, 6, 0);
  int32_t text = AddOfType(TEXT, 8 | 16, 4);
  static_cast<TextBody *>(rec_GetBody(text))->Anchors()[0] = 1;
  static_cast<TextBody *>(rec_GetBody(text))->Anchors()[1] = 2;
  // This text hangs on 1, 1 and -3. It outlives the deletion of point 2, which it does not use,
  // and goes with point 3, which shows that the third anchor counts and that its sign is dropped.
  int32_t onArc = AddOfType(TEXT, 8 | 16 | 32, 4);
  int32_t *a = static_cast<TextBody *>(rec_GetBody(onArc))->Anchors();
  a[0] = 1, a[1] = 1, a[2] = -3; // a missing or marked third anchor (sign ignored)
  int32_t block = AddOfType(BLOCK, 0, 0);
  static_cast<BlockBody *>(rec_GetBody(block))->anchor = 2;
  // Its only anchor set here is point 1, which is never deleted, so this text must be there at the
  // end.
  int32_t keep = AddOfType(TEXT, 8 | 16, 4);
  static_cast<TextBody *>(rec_GetBody(keep))->Anchors()[0] = 1;
  int32_t error = 0;
  rec_MarkDeleted(p2, &error);
  EXPECT_EQ(rec_GetBody(text), nullptr);
  EXPECT_EQ(rec_GetBody(block), nullptr);
  EXPECT_NE(rec_GetBody(onArc), nullptr);
  rec_MarkDeleted(p3, &error);
  EXPECT_EQ(rec_GetBody(onArc), nullptr);
  EXPECT_NE(rec_GetBody(keep), nullptr);
}

// The point has a raw word of 1 and nothing else uses it. Marking must leave both the record and
// its entry under point number 7 in place.
TEST_F(Records, ARawDataPointIsNotDeletedByMarking) {
  int32_t p = AddPoint(7, 1, 1, 1, 8 | 64);
  *static_cast<PointBody *>(rec_GetBody(p))->RawWord() = 1;
  int32_t error = 0;
  rec_MarkDeleted(p, &error);
  EXPECT_NE(rec_GetBody(p), nullptr);
  EXPECT_TRUE(dntype_PtExists(7));
}

// The chain runs owner -> a1 -> a2 by record number. Deleting the owner has to follow it to the
// end, or a2 would be left with no record leading to it, while the unlinked record is not touched.
TEST_F(Records, DeletingARecordRemovesItsAttributeChain) {
  int32_t owner = AddOfType(BL, 2, 0);
  int32_t a1 = AddOfType(ATTRIBUTE, 2 | 8, 4);
  int32_t a2 = AddOfType(ATTRIBUTE, 2 | 8, 4);
  int32_t other = AddOfType(BL);
  dntype_SetAttrLink(rec_GetBody(owner), a1);
  dntype_SetAttrLink(rec_GetBody(a1), a2);
  rec_Delete(owner);
  EXPECT_EQ(rec_GetBody(owner), nullptr);
  EXPECT_EQ(rec_GetBody(a1), nullptr);
  EXPECT_EQ(rec_GetBody(a2), nullptr);
  EXPECT_NE(rec_GetBody(other), nullptr);
}

// Deleting the marked records needs no memory of its own: with every allocation failing
// from the k-th on, a purge still removes every marked record (a set's copy, its attribute
// record, a point linked into a terrain model) and leaves no record marked.
TEST_F(Records, MarkedRecordsGoEvenWhenMemoryRunsOut) {
  long failures = 0;
  // Each round lets k allocations succeed and fails the later ones. The loop ends with the first
  // round that needs no more than k, as nothing failed in it and a larger k would add no case; 100
  // is only an upper bound.
  for (long k = 0; k < 100; ++k) {
    Renew();
    AddPoint(1, 0, 0, 0);
    AddPoint(2, 10, 0, 0);
    AddPoint(3, 10, 10, 0);
    const int32_t linked = AddPoint(4, 5, 5, 1);
    int32_t e = 0;
    // Room for two links is made before they are filled in, and the body's count is then set to
    // match.
    dntype_PtSetLinkCount(4, 2, &e);
    ASSERT_EQ(e, 0);
    auto *pb = static_cast<PointBody *>(rec_GetBody(linked));
    dntype_PtSetLink(pb, 1, 1);
    dntype_PtSetLink(pb, 2, 2);
    pb->h.count = 2;
    const int32_t set = AddLine(SET, {1, 2, 3});
    const int32_t copy = rec_CopyWithin(set, &e);
    const int32_t attribute = AddOfType(ATTRIBUTE, 2 | 8, 4);
    ASSERT_EQ(e, 0);
    dntype_SetAttrLink(rec_GetBody(copy), attribute);
    undo_NextCommand(0);
    for (int32_t r : {linked, copy, attribute})
      rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | flag::kDeleted));

    suite::testing::ResetAllocationCount();
    suite::testing::FailAllocationsAfter(k);
    int32_t error = 0;
    bool threw = false;
    try {
      // Record 0 asks for every marked record to be deleted, where a record number asks for that
      // one.
      rec_MarkDeleted(0, &error);
    } catch (...) {
      threw = true;
    }
    // Switched off before the checks, which may allocate for their own messages. Catching the
    // exception above makes sure this line is reached.
    suite::testing::StopFailingAllocations();
    const bool injected = suite::testing::AllocationCount() > k;
    failures += injected;
    EXPECT_FALSE(threw) << k;
    for (int32_t r : {linked, copy, attribute})
      EXPECT_EQ(rec_GetBody(r), nullptr) << k << " record " << r;
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      EXPECT_FALSE(rec_GetFlags(r) & flag::kDeleted) << k << " record " << r;
    // The copy was marked, not its source, so the source set must still hold all three elements.
    EXPECT_NE(rec_GetBody(set), nullptr);
    EXPECT_EQ(rec_GetBody(set)->h.count, 3);
    if (!injected || HasFailure())
      break;
  }
  // Without this the test would also pass if no allocation had ever failed.
  EXPECT_GT(failures, 0);
}

// Records 1, 3 and 7 remain and become 1, 2 and 3. Whatever holds a record number has to follow:
// the link word of 1 goes from 7 to 3 with its two top bits kept, the attribute link from 3 to 2,
// and the active linear record from 7 to 3.
TEST_F(Records, CompressionClosesGapsAndMapsReferences) {
  for (int i = 1; i <= 7; ++i)
    AddOfType(i == 3 ? ATTRIBUTE : BL, 2 | (i == 3 ? 8 : 0), i == 3 ? 4 : 0);
  for (int r : {2, 4, 5, 6})
    rec_Remove(r);
  // Record 1 points at 7 by its link word, 7 carries the attribute record 3.
  rec_GetBody(1)->h.link = 0xC0000000u | 7u;
  dntype_SetAttrLink(rec_GetBody(7), 3);
  rec_GetBody(7)->name = "SEVEN";
  RecordFlagWord f7 = rec_GetFlags(7);
  active_SetLinear(7);
  undo_NextCommand(0);
  // Puts a before-image into the undo ring so that there is something for the compaction to empty.
  // Images taken under the old numbers would no longer fit the renumbered records.
  undo_SaveBefore(1);
  dn_db_CompressProject();
  EXPECT_EQ(rec_HighWater(), 3);
  ASSERT_NE(rec_GetBody(3), nullptr);
  EXPECT_EQ(rec_GetBody(3)->name, "SEVEN");
  EXPECT_EQ(rec_GetFlags(3), f7);
  EXPECT_EQ(rec_GetBody(1)->h.link, 0xC0000000u | 3u);
  EXPECT_EQ(dntype_GetAttrLink(rec_GetBody(3)), 2);
  EXPECT_EQ(rec_GetType(2), ATTRIBUTE);
  EXPECT_EQ(active_GetLinear(), 3);
  // Starts at 5 so that the 0 below has to be written by the call.
  int32_t count = 5;
  undo_SelectUndoRecs(0, &count);
  EXPECT_EQ(count, 0); // the ring was emptied
  EXPECT_EQ(undo_GetSize(), 100);

  // The second user setting switches compaction off.
  rec_Remove(2);
  dn_db_SetUserSetting(2, 1);
  dn_db_CompressProject();
  EXPECT_EQ(rec_HighWater(), 3);
}

TEST_F(Records, DeadLinksAreClearedWithABeforeImage) {
  int32_t a = AddOfType(SET, 64, 0);
  int32_t b = AddOfType(BL);
  int32_t text = AddOfType(TEXT, 8 | 64, 2);
  rec_GetBody(a)->h.link = static_cast<uint32_t>(b);
  static_cast<TextBody *>(rec_GetBody(text))->leader->ref1 = b;
  static_cast<TextBody *>(rec_GetBody(text))->leader->ref2 = a;
  // rec_Remove takes out the record alone, so the link word and ref1 still name b until the next
  // call clears them. ref2 names a, which exists, and must survive.
  rec_Remove(b);
  rec_ClearDeadTextRefs();
  EXPECT_EQ(rec_GetBody(a)->h.link, 0u);
  EXPECT_EQ(static_cast<TextBody *>(rec_GetBody(text))->leader->ref1, 0);
  EXPECT_EQ(static_cast<TextBody *>(rec_GetBody(text))->leader->ref2, a);
}

TEST_F(Records, CopiesGetTheirOwnBodiesWithoutTheAttributeLink) {
  int32_t src = AddLine(BL, {4, 5, 6}, 2 | 4);
  rec_PutName(src, "EDGE", nullptr);
  // 99 is no record of this project; it only has to differ from 0 to show that the copy does not
  // take the link over.
  dntype_SetAttrLink(rec_GetBody(src), 99);
  int32_t error = 0;
  int32_t copy = rec_CopyWithin(src, &error);
  ASSERT_GT(copy, src);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(rec_GetFlags(copy), rec_GetFlags(src));
  EXPECT_NE(rec_GetBody(copy), rec_GetBody(src));
  EXPECT_EQ(rec_GetBody(copy)->name, "EDGE");
  EXPECT_EQ(dntype_GetAttrLink(rec_GetBody(copy)), 0);
  EXPECT_EQ(static_cast<BlBody *>(rec_GetBody(copy))->Points()[2], 6u);

  // From another open project: the record is read there and stored here.
  error = 0;
  EXPECT_EQ(rec_CopyFromProject(-1, src, &error), 0);
  EXPECT_EQ(error, -1); // no reference project
  int here = slot_GetCurrent();
  int other = slot_Create();
  ASSERT_GE(other, 0);
  // Slot calls work on the current project, so the other slot is made current while it is set up
  // and filled, and this one again before the copy is stored.
  slot_SetCurrent(other);
  slot_InitProject();
  int32_t there = AddPoint(12, 3, 4, 5);
  slot_SetCurrent(here);
  error = 0;
  int32_t got = rec_CopyFromProject(other, there, &error);
  ASSERT_GT(got, 0);
  EXPECT_EQ(static_cast<PointBody *>(rec_GetBody(got))->x, 3);
  EXPECT_EQ(slot_GetCurrent(), here);
  // The other project's data is freed while its slot is current. The test's own slot is then made
  // current again before the other one is released.
  slot_SetCurrent(other);
  dn_db_FreeProjectData();
  slot_SetCurrent(here);
  slot_Free(other);
}

// The target keeps its record number and its link word but takes the source's three points, and
// the source record disappears. Records of different types are refused with -1.
TEST_F(Records, CopyPropertiesMovesTheSourceBodyOntoTheTarget) {
  int32_t target = AddLine(BL, {1, 2});
  int32_t source = AddLine(BL, {7, 8, 9});
  rec_GetBody(target)->h.link = 0x40000005u;
  int32_t error = 0;
  EXPECT_EQ(rec_CopyProperties(target, source, &error), 0);
  EXPECT_EQ(rec_GetBody(source), nullptr);
  ASSERT_NE(rec_GetBody(target), nullptr);
  EXPECT_EQ(rec_GetBody(target)->h.count, 3);
  EXPECT_EQ(rec_GetBody(target)->h.link, 0x40000005u);
  int32_t text = AddOfType(TEXT, 8, 1);
  EXPECT_EQ(rec_CopyProperties(target, text, &error), -1);
}

TEST_F(Records, ModifyAfterAnErrorDoesNothingAndAFailedModifyKeepsTheBody) {
  int32_t r = AddPoint(3, 1, 2, 3);
  // An error already set on entry makes rec_Modify return null and add no name field, so callers
  // can chain calls and check once.
  int32_t error = 1;
  EXPECT_EQ(rec_Modify(r, 5, 0, &error), nullptr);
  EXPECT_EQ(field::kName.Get(rec_GetBody(r)->h.presence), 0u);
  long failures = suite::testing::ForEachFailingAllocation([&] {
    int32_t e = 0;
    // Fetched anew in each round, because a round that succeeds may give the record another body.
    RecordBody *before = rec_GetBody(r);
    // The label and the alphanumeric name: the name's block is an allocation of its own (a
    // point body seldom is one, see PointBodiesComeFromBlocksAndFailOnlyForANewBlock).
    RecordBody *nb = rec_Modify(r, 1 | 8 | 32, 0, &e);
    if (!nb) {
      EXPECT_EQ(e, 1);
      EXPECT_EQ(rec_GetBody(r), before);
    }
  });
  EXPECT_GT(failures, 0);
  EXPECT_EQ(static_cast<PointBody *>(rec_GetBody(r))->x, 1);
}

TEST_F(Records, CloseAppendsTheFirstNodeOfAnOpenLine) {
  // AddLine stores -5 as point 5 with the curve marker. Closing turns 1, 5, 2 into 1, 5, 2, 1, and
  // the second call finds the last node equal to the first and adds nothing.
  int32_t set = AddLine(SET, {1, -5, 2});
  int32_t error = 0;
  EXPECT_EQ(rec_Close(set, &error), SET);
  auto *st = static_cast<SetBody *>(rec_GetBody(set));
  ASSERT_EQ(st->h.count, 4);
  EXPECT_EQ(st->Elements()[3], 1u);
  EXPECT_EQ(rec_Close(set, &error), SET); // closed now: unchanged
  EXPECT_EQ(rec_GetBody(set)->h.count, 4);

  int32_t pl = AddOfType(PLINE, 8, 2);
  auto *p = static_cast<PlineBody *>(rec_GetBody(pl));
  p->cps[0] = {1, 2, 0, {}};
  p->cps[1] = {5, 6, 0, {}};
  EXPECT_EQ(rec_Close(pl, &error), PLINE);
  // The pointer from before the append may no longer be the record's body, so it is fetched again.
  // A pline is closed by coordinates: (1, 2) is repeated after (5, 6).
  p = static_cast<PlineBody *>(rec_GetBody(pl));
  ASSERT_EQ(p->h.count, 3);
  EXPECT_EQ(p->cps[2].x, 1);
  EXPECT_EQ(p->cps[2].y, 2);
  EXPECT_EQ(rec_Close(pl, &error), PLINE);
  EXPECT_EQ(rec_GetBody(pl)->h.count, 3);
}

TEST_F(Records, NodesElevationsAndNodeCounts) {
  AddPoint(1, 1, 2, 3);
  AddPoint(2, 4, 5, kNullCoord);
  int32_t bl = AddLine(BL, {1, 2});
  double x = 0, y = 0, z = 0;
  // Nodes count from 1, so node 3 of a two-point line is out of range and gives 0.
  EXPECT_EQ(rec_GetNodeXyz(bl, 2, &x, &y, &z), 1);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 5);
  EXPECT_EQ(rec_GetNodeXyz(bl, 3, &x, &y, &z), 0);
  int32_t pl = AddOfType(PLINE, 8, 1);
  static_cast<PlineBody *>(rec_GetBody(pl))->elevation = 12.5;
  static_cast<PlineBody *>(rec_GetBody(pl))->cps[0].x = 8;
  EXPECT_EQ(rec_GetNodeXyz(pl, 1, &x, &y, &z), 1);
  EXPECT_EQ(x, 8);
  EXPECT_EQ(z, 12.5);
  rec_GetElevation(pl, &z);
  EXPECT_EQ(z, 12.5);
  rec_GetElevation(bl, &z);
  EXPECT_EQ(z, kNullCoord);
  // Both type and count must fit: the two nodes satisfy 2 but not 3, a wrong type fails even with
  // a count of 0, and so does a record that does not exist.
  EXPECT_EQ(rec_CheckNodeCount(bl, BL, 2), 1);
  EXPECT_EQ(rec_CheckNodeCount(bl, BL, 3), 0);
  EXPECT_EQ(rec_CheckNodeCount(bl, SET, 0), 0);
  EXPECT_EQ(rec_CheckNodeCount(999, 0, 0), 0);
  EXPECT_EQ(rec_IsNullValue(-9.99e7), 1);
  EXPECT_EQ(rec_IsNullValue(9.98e7), 0);
}

TEST_F(Records, PointTablesAreRebuiltAndRenumbered) {
  int32_t a = AddPoint(5, 0, 0, 0);
  int32_t b = AddPoint(6, 0, 0, 0);
  int32_t set = AddLine(SET, {5, -6, 5});
  EXPECT_EQ(rec_ClearPointIndex(), 0);
  static_cast<PointBody *>(rec_GetBody(b))->number = 5;
  EXPECT_EQ(rec_ClearPointIndex(), 1); // two points shared number 5
  // The point table is not rebuilt after this change, so the renumbering below has to find b by
  // the number in its body.
  static_cast<PointBody *>(rec_GetBody(b))->number = 6;
  // Indexed by old point number, with a place for each number from 0 to maxPt. It starts as the
  // identity so that numbers not changed below map to themselves.
  std::vector<int32_t> map(static_cast<std::size_t>(rec_Table()->maxPt) + 1);
  for (std::size_t i = 0; i < map.size(); ++i)
    map[i] = static_cast<int32_t>(i);
  map[5] = 50;
  map[6] = 60;
  pt_ApplyNumberMap(map.data());
  EXPECT_EQ(*rec_PointEntry(50), a);
  EXPECT_EQ(*rec_PointEntry(60), b);
  EXPECT_EQ(*rec_PointEntry(5), 0);
  auto *st = static_cast<SetBody *>(rec_GetBody(set));
  EXPECT_EQ(st->Elements()[0], 50u);
  EXPECT_EQ(st->Elements()[1], 60u | (1u << 26)); // the curve marker stays
}

TEST_F(Records, ViewScalesFallBackToOne) {
  EXPECT_EQ(view_GetScale(3), 1.0);
  // 11 & 7 is 3, so this is the scale of view 3.
  EXPECT_EQ(view_GetScale(11), 1.0); // other values use view & 7
  EXPECT_EQ(view_GetScale(33), 0.05); // no road view extents
}

// View 17 is drawn at the project's sheet scale factor (sheet units per project unit).
TEST_F(Records, TheSheetViewTakesTheSheetScaleFactor) {
  UnitSettings &u = settings_Get()->units;
  // The cases that mix feet and metric units rest on this value: 0.3048 * 1000 = 304.8 millimetres
  // per foot and 12 / 0.3048 = 39.37 inches per metre.
  u.metresPerFoot = 0.3048;
  struct Case {
    int system, sheetUnit, sheetIsWorld;
    double scale;
  } cases[] = {
      {0, 0, 0, 12.0},              // inches per foot
      {0, 1, 0, 304.8},             // millimetres per foot
      {1, 0, 0, 39.37007874015748}, // inches per metre
      {1, 2, 0, 100.0},             // centimetres per metre
      {1, 1, 1, 1.0},               // sheet sizes in project units
  };
  for (const Case &c : cases) {
    u.unitSystem = c.system;
    // Each unit system has its own sheet settings, so they are set on the entry that unitSystem
    // selects.
    u.system[c.system].sheetUnit = c.sheetUnit;
    u.system[c.system].sheetIsWorld = c.sheetIsWorld;
    EXPECT_NEAR(view_GetScale(17), c.scale, 1e-9) << c.system << " " << c.sheetUnit;
    EXPECT_NEAR(view_GetSheetScale(), c.scale, 1e-9);
  }
}

TEST_F(Records, ViewExtentsUseTheZSeedsAndTurnByTheAngle) {
  GEO_Rect box{};
  double zmin = 0, zmax = 0;
  int32_t count = -1;
  // The second argument is a mask of record types: 2 picks points and 32 sets further down. With
  // nothing counted, the box and both z values come back as their starting seeds, so a caller has
  // to look at the count first.
  dn_db_GetViewExtentsEx(0, 4095, 0, 0, 0, &box, &zmin, &zmax, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(zmin, 999000000.0);
  EXPECT_EQ(zmax, -99900000.0);
  EXPECT_EQ(box.xmin, 9.99e9);

  AddPoint(1, 10, 0, 4);
  // Without an elevation the point still counts for the plan box but not for the z range, which is
  // why both zmin and zmax are 4 with a count of 2.
  AddPoint(2, 0, 20, kNullCoord);
  AddPoint(3, kNullCoord, 0, 1); // no plan position: does not count
  dn_db_GetViewExtentsEx(0, 2, 0, 0, 90, &box, &zmin, &zmax, &count);
  EXPECT_EQ(count, 2);
  EXPECT_NEAR(box.xmin, -20, 1e-9); // (10, 0) -> (0, 10); (0, 20) -> (-20, 0)
  EXPECT_NEAR(box.xmax, 0, 1e-9);
  EXPECT_NEAR(box.ymin, 0, 1e-9);
  EXPECT_NEAR(box.ymax, 10, 1e-9);
  EXPECT_EQ(zmin, 4);
  EXPECT_EQ(zmax, 4);
  // A set's arc adds the square round it: one curve element between (10,0) and (0,20)
  // centres it on the chord's midpoint (5, 10) with half the chord as radius.
  AddPoint(4, 3, 3, 0);
  AddLine(SET, {1, -4, 2});
  dn_db_GetViewExtentsEx(0, 32, 0, 0, 0, &box, &zmin, &zmax, &count);
  EXPECT_EQ(count, 1);
  // hypot(10, 20) / 2 is about 11.18, so the box reaches from about -6.18 in x up to about 21.18
  // in y, well beyond the chord's own ends.
  double r = std::hypot(10.0, 20.0) / 2;
  EXPECT_NEAR(box.xmin, 5 - r, 1e-9);
  EXPECT_NEAR(box.ymax, 10 + r, 1e-9);
  // Only selected records when asked.
  dn_db_GetViewExtentsEx(0, 4095, 1, 0, 0, &box, &zmin, &zmax, &count);
  EXPECT_EQ(count, 0);
  // Another view holds nothing.
  dn_db_GetViewExtentsEx(1, 4095, 0, 0, 0, &box, &zmin, &zmax, &count);
  EXPECT_EQ(count, 0);
}

TEST_F(Records, TheActiveRecordAndTheActiveLinearRecord) {
  int32_t text = AddOfType(TEXT, 8, 2);
  int32_t line = AddOfType(BL);
  active_Set(text);
  EXPECT_EQ(active_Get(), text);
  active_SetLinear(text); // not a linear record
  EXPECT_EQ(active_GetLinear(), 0);
  active_SetLinear(line);
  EXPECT_EQ(active_GetLinear(), line);
  EXPECT_EQ(active_Get(), 0); // the active record was cleared; the view shows no linear one
  // A view with its filter flag (views 1 and 3 of a new project) shows the active linear one.
  view_SetCurrent(1);
  EXPECT_EQ(active_Get(), line);
  view_SetCurrent(2);
  EXPECT_EQ(active_Get(), 0);
  view_SetCurrent(3);
  EXPECT_EQ(active_Get(), line);
  active_Set(text); // a set active record goes first
  EXPECT_EQ(active_Get(), text);
  // Made active linear again just before the delete, which must clear it so that no number of a
  // deleted record stays behind.
  active_SetLinear(line);
  rec_Delete(line);
  EXPECT_EQ(active_GetLinear(), 0);
}

TEST_F(Records, ChangesMarkTheProjectDirty) {
  // The dirty count is cleared before each change, so that every check sees the effect of one call
  // only.
  dn_db_ClearDirty();
  int32_t r = AddOfType(BL, 4);
  EXPECT_GT(dn_db_GetDirty(), 0);
  dn_db_ClearDirty();
  // The group number is cut to 30 bits, so 0x7FFFFFFF is stored as 0x3FFFFFFF and cannot spill
  // into the two top bits of the link word.
  rec_SetGroup(r, 0x7FFFFFFF);
  EXPECT_EQ(rec_GetBody(r)->h.link, 0x3FFFFFFFu);
  EXPECT_GT(dn_db_GetDirty(), 0);
  dn_db_ClearDirty();
  rec_SetColorAndLinetype(r, 3, 4);
  EXPECT_GT(dn_db_GetDirty(), 0);
  int layer = -1, colour = -1, linetype = -1;
  rec_GetLayerColorAndLinetype(r, &layer, &colour, &linetype);
  EXPECT_EQ(colour, 3);
  EXPECT_EQ(linetype, 4);
}

TEST_F(Records, SetLayerPlacesAFreshRecord) {
  int32_t r = AddOfType(SET, 2 | 4 | 8, 0);
  dntype_SetAttrLink(rec_GetBody(r), 5);
  rec_GetBody(r)->name = "OLD";
  rec_GetBody(r)->h.group = 9;
  static_cast<SetBody *>(rec_GetBody(r))->label->style = 4;
  // Besides setting the layer, the call resets group, name, attribute link and label style, so the
  // old values above are all chosen to differ from the reset ones.
  rec_SetLayer(r, 3);
  RecordBody *b = rec_GetBody(r);
  EXPECT_EQ(b->h.layer, 3);
  EXPECT_EQ(b->h.group, 0);
  EXPECT_TRUE(b->name.empty());
  EXPECT_EQ(dntype_GetAttrLink(b), 0);
  EXPECT_EQ(static_cast<SetBody *>(b)->label->style, 0);
  int layer = 0;
  rec_GetLayer(r, &layer);
  EXPECT_EQ(layer, 3);
  // For a record that does not exist the layer is written as 0, and the 3 from the call before
  // does not linger.
  rec_GetLayer(999, &layer);
  EXPECT_EQ(layer, 0);
}

TEST_F(Records, TheAlphaTableGrowsAndFrees) {
  // Alphanumeric points are looked up with kAlphaBit added to their number. This project has no
  // table for them yet, so the lookup gives null.
  EXPECT_EQ(rec_PointEntry(kAlphaBit | 1), nullptr);
  EXPECT_EQ(rec_ResizeAlphaTable(100), 0);
  ASSERT_NE(rec_PointEntry(kAlphaBit | 100), nullptr);
  *rec_PointEntry(kAlphaBit | 3) = 7;
  // Growing must carry the existing entries over. The entry is looked up again afterwards, as a
  // pointer from before the resize may point into the old table.
  EXPECT_EQ(rec_ResizeAlphaTable(200), 0);
  EXPECT_EQ(*rec_PointEntry(kAlphaBit | 3), 7);
  EXPECT_EQ(rec_ResizeAlphaTable(0), 0);
  EXPECT_EQ(rec_PointEntry(kAlphaBit | 3), nullptr);
}

} // namespace
