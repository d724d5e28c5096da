// The purge of marked records: every record type goes, attribute chains close over the
// records that leave them, sets keep their points when the setting asks for it, one undo
// brings the purge back, and the file written afterwards holds none of the purged records.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/file/project_file.h"
#include "core/records/rec.h"
#include "core/runtime/settings.h"
#include "core/tests/rec_test_util.h"
#include "core/runtime/undo.h"
#include "testing/engine_fixture.h"

using namespace corvex;
using rectest::AddLine;
using rectest::AddOfType;
using rectest::AddPoint;

namespace {

using Counts = std::map<int, int>; // record type -> records

class Purge : public rectest::ProjectTest {
protected:
  Purge() : ProjectTest({true, 2000, 1000, 10}) {}

  // Two records of every type. Points 1..6 lie on the lines and sets, 7 and 8 on nothing;
  // the first pline carries the attribute chain a1 -> a2.
  void Build() {
    for (int32_t p = 1; p <= 8; ++p)
      point_[p] = AddPoint(p, 100.0 * p, 50.0 * (p % 3), 10.0 + p);
    bl_[0] = AddLine(BL, {1, 2, 3});
    bl_[1] = AddLine(BL, {2, 3, 4});
    int32_t error = 0;
    for (int k = 0; k < 2; ++k) {
      pline_[k] = dntype_NewPlineRec(0, 10.0 * k, 0, 10.0 * k + 50, 20, &error);
      text_[k] = AddOfType(TEXT, 8, 4);
      std::memcpy(static_cast<TextBody *>(rec_GetBody(text_[k]))->Chars(), k ? "KEEP" : "GONE", 5);
      table_[k] = AddOfType(TABLE, 0, 0);
      attribute_[k] = AddOfType(ATTRIBUTE, 2 | 8, 4);
      dynaview_[k] = AddOfType(DYNAVIEW, 0, 0);
      block_[k] = AddOfType(BLOCK, 0, 0);
    }
    ASSERT_EQ(error, 0);
    set_[0] = AddLine(SET, {1, 2, 3});
    set_[1] = AddLine(SET, {4, 5, 6});
    dntype_SetAttrLink(rec_GetBody(pline_[0]), attribute_[0]);
    dntype_SetAttrLink(rec_GetBody(attribute_[0]), attribute_[1]);
  }
  // The record of each type that a case marks.
  int32_t Victim(int type) {
    switch (type) {
    case POINT: return point_[7];
    case BL: return bl_[0];
    case PLINE: return pline_[1]; // the one without attributes
    case TEXT: return text_[0];
    case SET: return set_[0];
    case TABLE: return table_[0];
    case ATTRIBUTE: return attribute_[0]; // the middle of the chain
    case DYNAVIEW: return dynaview_[0];
    case BLOCK: return block_[0];
    default: return 0;
    }
  }
  static void Mark(int32_t r) {
    rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | flag::kDeleted));
  }
  // Records per type; BL records count as sets (the reader turns them into sets).
  static Counts Count(bool blAsSet = false) {
    Counts c;
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      if (RecordBody *b = rec_GetBody(r)) {
        const int type = b->Type();
        ++c[blAsSet && type == BL ? SET : type];
      }
    return c;
  }
  static Counts Folded(Counts c) {
    c[SET] += c[BL];
    c.erase(BL);
    return c;
  }
  static int Marked() {
    int n = 0;
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      n += rec_GetBody(r) && (rec_GetFlags(r) & flag::kDeleted) ? 1 : 0;
    return n;
  }
  // The attribute records chained to the first pline, in chain order.
  std::vector<int32_t> Chain() {
    std::vector<int32_t> out;
    for (int32_t k = dntype_GetAttrLink(rec_GetBody(pline_[0])); k > 0 && out.size() < 10;
         k = dntype_GetAttrLink(rec_GetBody(k))) {
      if (!rec_GetBody(k) || rec_GetType(k) != ATTRIBUTE)
        break;
      out.push_back(k);
    }
    return out;
  }
  // Writes the project and reads it back into a fresh one.
  void WriteAndReadBack() {
    const std::string path = dir_ / "purge.pro";
    int32_t error = -1;
    project_Write(0, path.c_str(), &error);
    ASSERT_EQ(error, 0);
    Renew();
    error = -1;
    project_Read(path.c_str(), 0, 0, 101, &error);
    ASSERT_EQ(error, 0);
  }

  corvex::testing::TempDir dir_;
  int32_t point_[9] = {}, bl_[2] = {}, pline_[2] = {}, text_[2] = {}, set_[2] = {}, table_[2] = {},
          attribute_[2] = {}, dynaview_[2] = {}, block_[2] = {};
};

TEST_F(Purge, EveryMarkedRecordTypeLeavesTheTableAndTheFile) {
  const int types[] = {POINT, BL, PLINE, TEXT, SET, TABLE, ATTRIBUTE, DYNAVIEW, BLOCK};
  for (int type : types) {
    SCOPED_TRACE("type " + std::to_string(type));
    Renew();
    Build();
    Counts expected = Count();
    ASSERT_EQ(expected[type], type == POINT ? 8 : 2);
    --expected[type];
    const int32_t victim = Victim(type);
    Mark(victim);
    int32_t error = 0;
    rec_PurgeMarked(0, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(rec_GetBody(victim), nullptr);
    EXPECT_EQ(Marked(), 0);
    EXPECT_EQ(Count(), expected);
    if (type == ATTRIBUTE)
      EXPECT_EQ(Chain(), std::vector<int32_t>{attribute_[1]}); // the chain closes over it
    else
      EXPECT_EQ(Chain(), (std::vector<int32_t>{attribute_[0], attribute_[1]}));

    WriteAndReadBack();
    if (HasFatalFailure())
      return;
    EXPECT_EQ(Count(), Folded(expected));
    EXPECT_EQ(Chain().size(), type == ATTRIBUTE ? 1u : 2u);
  }
}

TEST_F(Purge, OneUndoBringsBackEveryRecordOfThePurge) {
  Build();
  const Counts before = Count();
  undo_NextCommand(0);
  for (int type : {POINT, BL, PLINE, TEXT, SET, TABLE, ATTRIBUTE, DYNAVIEW, BLOCK})
    Mark(Victim(type));
  Mark(point_[4]); // a set member: the second set keeps two elements
  int32_t error = 0;
  rec_PurgeMarked(0, &error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(Marked(), 0);
  EXPECT_EQ(Count()[POINT], 6);
  EXPECT_EQ(rec_GetBody(set_[1])->h.count, 2);

  int32_t count = 0;
  undo_SelectUndoRecs(0, &count);
  EXPECT_GT(count, 9);
  undo_Undo(0, &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(Count(), before);
  EXPECT_EQ(Marked(), 0);
  EXPECT_EQ(rec_GetBody(set_[1])->h.count, 3);
  EXPECT_EQ(Chain(), (std::vector<int32_t>{attribute_[0], attribute_[1]}));
  EXPECT_EQ(*rec_PointEntry(7), point_[7]);
}

TEST_F(Purge, PointsOfSetsStayWhenTheSettingKeepsThem) {
  for (int keep : {1, 0}) {
    SCOPED_TRACE(keep ? "kept" : "not kept");
    Renew();
    Build();
    settings_Get()->points.pointOpt4 = keep;
    Mark(point_[5]); // used by the second set only
    Mark(point_[8]); // used by nothing
    int32_t error = 0;
    rec_PurgeMarked(0, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(Marked(), 0);
    EXPECT_EQ(rec_GetBody(point_[8]), nullptr);
    EXPECT_EQ(rec_GetBody(point_[5]) != nullptr, keep == 1);
    EXPECT_EQ(rec_GetBody(set_[1])->h.count, keep ? 3 : 2);

    WriteAndReadBack();
    if (HasFatalFailure())
      return;
    EXPECT_EQ(Count()[POINT], keep ? 7 : 6);
    EXPECT_EQ(dntype_PtExists(5), keep);
    EXPECT_EQ(dntype_PtExists(8), 0);
  }
}

} // namespace
