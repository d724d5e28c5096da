// Label-table exports: the settings block and its angle, names, the freeze switch over
// every table edit, empty tables and entries added twice.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/records/rec.h"
#include "core/records/sets.h"
#include "corvex.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::FakeHost;

namespace {

// Gives each test an open project, a settings block and one set to label. project_ is a member, so
// it is open before SetUp runs and closes only after TearDown has released the settings.
class TableExports : public ::testing::Test {
protected:
  void SetUp() override {
    FakeHost::Get().Install();
    FakeHost::Get().Reset();
    // Checked here because a fatal gtest assertion cannot be used in a constructor, where the
    // project is opened.
    ASSERT_GE(project_.slot(), 0);
    ASSERT_EQ(DN_LabelTableInit(&settings_), 0);
    // The points get the numbers 1 to 4 through k + 1, and the set below refers to them by those
    // numbers.
    const double xy[4][2] = {{0, 0}, {10, 0}, {10, 10}, {20, 10}};
    for (int k = 0; k < 4; ++k) {
      int32_t point = 0, record = 0;
      ASSERT_EQ(DN_PutPtRec(xy[k][0], xy[k][1], 0, 0, 0, k + 1, 0, 0, &point, &record), 0);
    }
    // a line 1-2, an arc 2-(3)-4, a line 4-1
    int32_t pts[] = {1, 2, -3, 4, 1};
    int32_t e = 0;
    // The set is created by an internal call and not through an export, so the test takes the lock
    // itself. It is released when SetUp returns.
    corvex::EngineLock lock;
    // The 5 is the length of pts, not the number of segments: the five entries make three
    // segments, because -3 only shapes the arc and point 1 is repeated to close the figure.
    set_ = dntype_NewSetRec(0, 5, pts, &e);
    ASSERT_GT(set_, 0);
  }
  void TearDown() override { DN_LabelTableEnd(settings_); }

  int32_t Count(int32_t table) {
    // -9 can be neither a count nor the -1 written for a deleted table, so an output that was
    // never written stands out. EXPECT is used because a fatal assertion needs a void function.
    int32_t n = -9;
    EXPECT_EQ(DN_TableGetNumEntries(table, &n), 0);
    return n;
  }

  corvex::testing::CurrentProject project_;
  DnLabelTableSettings *settings_ = nullptr;
  int32_t set_ = 0;
};

// Keeps only the angle, first title and kind, and sends the other outputs to local scratch. i[5]
// is skipped because kind takes its place in the argument list. The export's code is returned
// unchanged, so callers can also test for failure.
int Get(const DnLabelTableSettings *s, int32_t table, double *angle, char *title1, int32_t *kind) {
  double x, y, ts, es;
  int32_t i[18], columns[10];
  char t2[16], t3[16], lp[8], cp[8];
  return DN_GetLabelTableSettings(s, table, &x, &y, angle, &ts, &es, &i[0], &i[1], &i[2], &i[3],
                                  &i[4], kind, &i[6], &i[7], &i[8], &i[9], &i[10], &i[11],
                                  &i[12], &i[13], columns, title1, t2, t3, lp, cp);
}

TEST_F(TableExports, AngleZeroIsAzimuthNinetyAndTableZeroIsTheBlock) {
  const int32_t columns[] = {2, 4, 128};
  ASSERT_EQ(DN_SetLabelTableSettings(5, 6, 0, 0.2, 0.1, 0, 1, 1, 0, 11, 0, 3, 5, 0, 14, 0, 12, 0,
                                     1, 0, settings_, columns, "LINES", "", "", "L", "C"),
            0);
  // Starts at -1 so that the 0 read back must have been written by the call.
  double angle = -1;
  char title[16];
  int32_t kind = 0;
  ASSERT_EQ(Get(settings_, 0, &angle, title, &kind), 0);
  // A tolerance is needed because the angle passes through an azimuth in degrees and back: 0
  // becomes 90, then 0 again.
  EXPECT_NEAR(angle, 0, 1e-12);
  EXPECT_STREQ(title, "LINES");
  // a direction of 90 degrees reads back as itself; beyond 1000 counts as 0
  ASSERT_EQ(DN_SetLabelTableSettings(5, 6, 1.5707963267948966, 0.2, 0.1, 0, 1, 1, 0, 11, 0, 3, 5,
                                     0, 14, 0, 12, 0, 1, 0, settings_, columns, "LINES", "", "",
                                     "L", "C"),
            0);
  ASSERT_EQ(Get(settings_, 0, &angle, title, &kind), 0);
  EXPECT_NEAR(angle, 1.5707963267948966, 1e-6);
  ASSERT_EQ(DN_SetLabelTableSettings(5, 6, 5000, 0.2, 0.1, 0, 1, 1, 0, 11, 0, 3, 5, 0, 14, 0, 12,
                                     0, 1, 0, settings_, columns, "LINES", "", "", "L", "C"),
            0);
  // The 0 comes from the 5000 just set; had that call kept the old angle, 1.5708 would be read
  // here.
  ASSERT_EQ(Get(settings_, 0, &angle, title, &kind), 0);
  EXPECT_NEAR(angle, 0, 1e-12);
  // a refused kind still gives 0
  EXPECT_EQ(DN_SetLabelTableSettings(5, 6, 0, 0.2, 0.1, 0, 1, 1, 0, 11, 0, 9, 5, 0, 14, 0, 12, 0,
                                     1, 0, settings_, columns, "LINES", "", "", "L", "C"),
            0);
  // Unlike the setter above, the getter does report failure: a number that belongs to no table
  // gives -1.
  EXPECT_EQ(Get(settings_, 999, &angle, title, &kind), -1);
}

TEST_F(TableExports, NamesAndEmptyTables) {
  // The filler shows that reading the name of table 0 writes an empty string and does not merely
  // leave the buffer alone.
  char name[32] = "junk";
  ASSERT_EQ(DN_LabelTableGetName(0, name), 0);
  EXPECT_STREQ(name, "");
  int32_t table = -1;
  ASSERT_EQ(DN_TableCreate(settings_, 0, 0, &table), 0);
  ASSERT_GT(table, 0);
  // the empty table stays
  EXPECT_EQ(Count(table), 0);
  EXPECT_EQ(rec_GetFlags(table) & corvex::flag::kDeleted, 0);
  ASSERT_EQ(DN_LabelTableName(table, "CURVE TABLE"), 0);
  ASSERT_EQ(DN_LabelTableGetName(table, name), 0);
  EXPECT_STREQ(name, "CURVE TABLE");
  // set_ is a valid record but not a table, so existing is not enough for the name lookup.
  EXPECT_EQ(DN_LabelTableGetName(set_, name), -1);
}

TEST_F(TableExports, AnEntryAddedTwiceIsKeptOnce) {
  int32_t table = 0;
  // Drops anything recorded during setup, so the loop at the end sees only reports from this
  // test's calls.
  FakeHost::Get().Reset();
  ASSERT_EQ(DN_TableCreate(settings_, 0, 0, &table), 0);
  ASSERT_EQ(DN_TableAddEntry(0, 0, table, set_, 1), 0);
  EXPECT_EQ(Count(table), 1);
  // The repeat returns 0 like a real addition, so a caller can only tell from the count that
  // nothing was added.
  EXPECT_EQ(DN_TableAddEntry(0, 0, table, set_, 1), 0);
  EXPECT_EQ(Count(table), 1);
  EXPECT_EQ(DN_TableAddEntry(0, 0, table, 9999, 1), -1); // no such set
  for (const auto &e : FakeHost::Get().errors) // the table exports report nothing
    EXPECT_NE(e.module, "dn_label");
}

TEST_F(TableExports, FreezeRefusesEveryTableEditUntilCleared) {
  int32_t table = 0;
  ASSERT_EQ(DN_TableCreate(settings_, 0, 0, &table), 0);
  // The table and its entry are made before the freeze, so the refusals below cannot be put down
  // to a missing table.
  ASSERT_EQ(DN_TableAddEntry(0, 0, table, set_, 1), 0);
  ASSERT_EQ(DN_LabelTableFreeze(1), 0);
  unsigned char head[472];
  int32_t other = 0;
  EXPECT_EQ(DN_TableCreate(settings_, 0, 0, &other), -1);
  // A refused create must not hand out a record number, so the output keeps its 0.
  EXPECT_EQ(other, 0);
  EXPECT_EQ(DN_LabelTableLabel(0, 0, settings_, 0, set_, 2, 0, 0, &other), -1);
  EXPECT_EQ(DN_LabelTableEntry(0, 0, 0, 0, table, set_, 1, 1, 0, 1), -1);
  EXPECT_EQ(DN_LabelTableTbl(0, 0, head, table, 0, 3), -1);
  EXPECT_EQ(DN_TableCopy(table, head), -1);
  EXPECT_EQ(DN_TableAddEntry(0, 0, table, set_, 2), -1);
  EXPECT_EQ(DN_TableDeleteEntry(table, 1), -1);
  EXPECT_EQ(DN_TableMoveEntry(table, 1, 1), -1);
  EXPECT_EQ(DN_TableFlipLabel(table, set_, 1), -1);
  EXPECT_EQ(DN_TableMakeText(table, set_, 1), -1);
  EXPECT_EQ(DN_TableSegOnOff(table, set_, 1, 1), -1);
  EXPECT_EQ(DN_TableTurnRef(table, set_, 1), -1);
  EXPECT_EQ(DN_TableLabelSeg(0, 0, table, set_, 1, 5), -1);
  EXPECT_EQ(DN_TablesOnOff(1), -1);
  EXPECT_EQ(DN_TableRevise(0, 0, table), -1);
  EXPECT_EQ(DN_TableDelete(table), -1);
  // Counting still works while frozen, and the 1 shows that none of the refused adds and deletes
  // took effect.
  EXPECT_EQ(Count(table), 1);
  // settings, names, counts and lookups work as usual
  double angle;
  char title[16];
  int32_t kind;
  EXPECT_EQ(Get(settings_, table, &angle, title, &kind), 0);
  EXPECT_EQ(DN_LabelTableName(table, "T"), 0);
  int32_t entry = 0;
  // Finding nothing is not an error: the call returns 0 and puts -1 in the entry, so callers must
  // check both.
  EXPECT_EQ(DN_GetTableEntryNumber(1e6, 1e6, table, &entry), 0);
  EXPECT_EQ(entry, -1);

  // The checks since the freeze are all non-fatal, so a mismatch there cannot skip this call and
  // leave the switch on. Calls refused above now succeed, which ties the refusals to the switch:
  // the second entry takes the count from 1 to 2.
  ASSERT_EQ(DN_LabelTableFreeze(0), 0);
  EXPECT_EQ(DN_TableAddEntry(0, 0, table, set_, 2), 0);
  EXPECT_EQ(Count(table), 2);
  EXPECT_EQ(DN_TableCopy(table, head), 0);
  EXPECT_EQ(DN_TableDelete(table), 0);
}

// Deleting a table (the export of its own and type 2 of the table dispatcher) leaves no
// valid table for any export; one undo brings it back with its entries.
TEST_F(TableExports, ADeletedTableIsGoneForEveryExportUntilUndone) {
  unsigned char head[472];
  // Both ways of deleting go through the same checks. std::function is needed because each lambda
  // has its own type.
  const std::function<int(int32_t)> deletes[] = {
      [](int32_t table) { return DN_TableDelete(table); },
      [&head](int32_t table) { return DN_LabelTableTbl(0, 0, head, table, 0, 2); },
  };
  for (const auto &remove : deletes) {
    int32_t table = 0, previous = 0;
    ASSERT_EQ(DN_TableCreate(settings_, 0, 0, &table), 0);
    ASSERT_EQ(DN_TableAddEntry(0, 0, table, set_, 1), 0);
    ASSERT_EQ(DN_TableAddEntry(0, 0, table, set_, 2), 0);
    // Separates the delete from the create and the two adds before it. Without this, the count of
    // 1 below and the single undo would not concern the delete alone.
    ASSERT_EQ(DN_SetUndoCmd(0, &previous), 0);
    ASSERT_EQ(remove(table), 0);
    {
      // The record is read directly here, so the test holds the lock itself, and only for this
      // block.
      corvex::EngineLock lock;
      EXPECT_EQ(rec_GetBody(table), nullptr);
    }
    int32_t n = 0;
    EXPECT_EQ(DN_TableGetNumEntries(table, &n), -1);
    // On failure this export overwrites its output: n started at 0 and is now -1.
    EXPECT_EQ(n, -1);
    EXPECT_EQ(DN_TableCopy(table, head), -1);
    EXPECT_EQ(DN_TableAddEntry(0, 0, table, set_, 1), -1);
    EXPECT_EQ(DN_LabelTableTbl(0, 0, head, table, 0, 3), -1);
    EXPECT_EQ(DN_TableDelete(table), -1);

    int32_t count = 0;
    ASSERT_EQ(DN_SelectUndoRecs(0, &count), 0);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(DN_UndoCommand(0), 0);
    // Both entries must return with the table; a bare table record would give 0.
    EXPECT_EQ(Count(table), 2);
    {
      corvex::EngineLock lock;
      EXPECT_FALSE(rec_GetFlags(table) & corvex::flag::kDeleted);
    }
    // Closes the undo step again so that the next way of deleting starts from a fresh one.
    ASSERT_EQ(DN_SetUndoCmd(0, &previous), 0);
  }
}

} // namespace
