// Named keyed items: index names, typed puts and gets, gaps, reference fix-ups, file form.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/records/nka.h"
#include "core/records/rec.h"
#include "core/tests/rec_test_util.h"
#include "testing/engine_fixture.h"

using namespace corvex;
using corvex::testing::CurrentProject;

namespace {

// Gives each test an empty index table with one name, Survey, at index 0, and one SET record to
// carry items. Tests put, read and delete items under that index, then check the results through
// the typed getters or by walking the block's raw bytes with LiveAndGaps.
class Nka : public rectest::ProjectTest {
protected:
  void SetUp() override {
    ProjectTest::SetUp();
    if (HasFatalFailure())
      return;
    // Emptied first so that Survey gets index 0, which the tests rely on when they expect the next
    // names at 1 and 2.
    nka_FreeIndexTable();
    ASSERT_EQ(nka_DefineIndex("Survey", &index_), 0);
    set_ = rectest::AddOfType(SET);
    ASSERT_GT(set_, 0);
  }
  void TearDown() override {
    nka_FreeIndexTable();
    ProjectTest::TearDown();
  }
  // Counts live items and gaps by stepping through the packed bytes. Each entry has a two-byte
  // head with the type code in the top four bits of the second byte, and type 0 is a gap. It
  // repeats the block's layout, so it must change along with it. A missing block gives 0 for both.
  int LiveAndGaps(int *gaps) {
    NkaBlock *b = nka_FindBlock(set_, index_);
    int live = 0;
    *gaps = 0;
    std::size_t pos = 0;
    while (b && pos < b->bytes.size()) {
      int type = b->bytes[pos + 1] >> 4;
      // Type 1 has a one-byte length before its data, types 0 and 2 a two-byte length with the low
      // byte first, type 12 eight bytes of data, and the others four. The string "abc" with its
      // NUL takes 1 + 4 here, 7 with the head.
      std::size_t len = type == 1 ? 1u + b->bytes[pos + 2]
                        : type == 0 || type == 2 ? 2u + (b->bytes[pos + 2] | (b->bytes[pos + 3] << 8))
                        : type == 12 ? 8u : 4u;
      (type == 0 ? *gaps : live) += 1;
      pos += 2 + len;
    }
    return live;
  }
  int index_ = -1;
  int32_t set_ = 0;
};

TEST_F(Nka, IndexNamesIgnoreCaseShrinkFromTheEndAndRefuseLongNames) {
  int i = -1;
  EXPECT_EQ(nka_DefineIndex("SURVEY", &i), 0);
  EXPECT_EQ(i, index_);
  EXPECT_EQ(nka_DefineIndex("Two", &i), 0);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(nka_DefineIndex("Three", &i), 0);
  // The name has exactly 16 characters, which leaves no room for a NUL in the 16-byte buffer that
  // nka_GetIndex fills.
  EXPECT_EQ(nka_DefineIndex("SixteenCharsLong", &i), 1);
  EXPECT_EQ(i, -1);
  EXPECT_EQ(nka_GetNumberIndex(), 3);
  EXPECT_EQ(nka_DeleteIndex(1), 0);
  EXPECT_EQ(nka_GetNumberIndex(), 3); // a free entry in the middle stays
  EXPECT_EQ(nka_DeleteIndex(2), 0);
  // Deleting the last entry also trims the free one before it, so the count falls from 3 to 1.
  EXPECT_EQ(nka_GetNumberIndex(), 1);
  EXPECT_EQ(nka_FindIndex("three"), -1);
  EXPECT_EQ(nka_DefineIndex("Again", &i), 0);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(nka_DeleteIndex(0), 0);
  EXPECT_EQ(nka_DeleteIndex(1), 0);
  EXPECT_EQ(nka_GetNumberIndex(), 0);
  EXPECT_EQ(nka_DeleteIndex(0), 1);
  char name[16];
  EXPECT_EQ(nka_GetIndex(0, name), 1);
  EXPECT_STREQ(name, "");
}

TEST_F(Nka, TypesAreCheckedAndCodesSixToElevenAreRefused) {
  int32_t error = 0;
  EXPECT_EQ(nka_PutItemInt(set_, index_, 7, NKA_TYPE_INT, 42, &error), 0);
  // Key 7 already holds an int, so a double is refused with code 161 and the value 42 stays.
  EXPECT_EQ(nka_PutItemDbl(set_, index_, 7, NKA_TYPE_DOUBLE, 1.5, &error), 1);
  EXPECT_EQ(error, 161);
  error = 0;
  int32_t v = 0;
  EXPECT_EQ(nka_GetItemInt(set_, index_, 7, &v), 0);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(nka_PutItemInt(set_, index_, 8, 2, 1, &error), 1);
  for (int type = 6; type <= 11; ++type)
    EXPECT_EQ(nka_PutItemInt(set_, index_, 9, type, 1, &error), 1) << type;
  // The refused puts left no item behind under key 9.
  EXPECT_EQ(nka_GetItemType(set_, index_, 9, nullptr), 1);
  // These refusals show only in the return value; unlike the type conflict above, they set no
  // error code.
  EXPECT_EQ(error, 0);
  EXPECT_EQ(nka_PutItemDbl(set_, index_, 10, NKA_TYPE_DOUBLE, 2.25, &error), 0);
  double d = 0;
  EXPECT_EQ(nka_GetItemDbl(set_, index_, 10, &d), 0);
  EXPECT_EQ(d, 2.25);
  // Only sets and attribute records carry items; unknown indexes are refused.
  int32_t bl = rectest::AddOfType(BL);
  EXPECT_EQ(nka_PutItemInt(bl, index_, 1, NKA_TYPE_INT, 1, &error), 1);
  EXPECT_EQ(nka_PutItemInt(set_, 5, 1, NKA_TYPE_INT, 1, &error), 1);
  EXPECT_EQ(error, 0);
}

TEST_F(Nka, LongerStringLeavesAGapAndTheFileFormIsCompact) {
  int32_t error = 0;
  ASSERT_EQ(nka_PutItemString(set_, index_, 3, NKA_TYPE_STRING, "abc", &error), 0);
  // Nine bytes with the NUL do not fit the four held for "abc", so the old space becomes a gap and
  // the string gets a new item.
  ASSERT_EQ(nka_PutItemString(set_, index_, 3, NKA_TYPE_STRING, "abcdefgh", &error), 0);
  int gaps = 0;
  EXPECT_EQ(LiveAndGaps(&gaps), 1);
  EXPECT_EQ(gaps, 1);
  // Reuses the item's space without shortening its stored length. The read into 4 bytes below
  // therefore fails, although "xy" needs only 3.
  ASSERT_EQ(nka_PutItemString(set_, index_, 3, NKA_TYPE_STRING, "xy", &error), 0);
  char buf[16];
  ASSERT_EQ(nka_GetItemString(set_, index_, 3, sizeof buf, buf), 0);
  EXPECT_STREQ(buf, "xy");
  EXPECT_EQ(nka_GetItemString(set_, index_, 3, 4, buf), 1); // stored length 9 > 4
  std::vector<uint8_t> out;
  // The file form leaves out the gap and writes the string at its real length of 3, not the 9 held
  // in memory.
  nka_WriteBlocks(static_cast<SetBody *>(rec_GetBody(set_))->items.get(), out);
  // more 0, index, reserved, used; type 1, key 3, length 3, "xy\0"; end 0.
  ASSERT_EQ(out.size(), 4u + 6u + 4u + 4u + 3u + 2u);
  // The item's length begins at byte 14, after 4 + 6 bytes of block header and 4 of type and key;
  // its text follows at 18.
  EXPECT_EQ(out[14], 3);
  EXPECT_EQ(out[18], 'x');
  std::size_t pos = 0;
  NkaItems *back = nullptr;
  ASSERT_EQ(nka_ReadBlocks(&back, out, pos), 0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(pos, out.size());
  ASSERT_EQ(back->blocks.size(), 1u);
  int type = 0, off = 0, size = 0;
  EXPECT_GE(nka_FindItem(back->blocks[0], 3, &type, &off, &size), 0);
  EXPECT_EQ(size, 3);
  // nka_ReadBlocks hands the new blocks to the caller, who has to free them.
  nka_FreeBlocks(back);
}

TEST_F(Nka, PuttingALongStringAgainReplacesIt) {
  int32_t error = 0;
  std::string longer(300, 'q');
  ASSERT_EQ(nka_PutItemString(set_, index_, 1, NKA_TYPE_LONGSTRING, "first", &error), 0);
  ASSERT_EQ(nka_PutItemString(set_, index_, 1, NKA_TYPE_LONGSTRING, longer.c_str(), &error), 0);
  std::vector<char> buf(400);
  ASSERT_EQ(nka_GetItemString(set_, index_, 1, 400, buf.data()), 0);
  EXPECT_EQ(std::string(buf.data()), longer);
  ASSERT_EQ(nka_PutItemString(set_, index_, 1, NKA_TYPE_LONGSTRING, "end", &error), 0);
  ASSERT_EQ(nka_GetItemString(set_, index_, 1, 400, buf.data()), 0);
  // The shorter text must end at its own NUL, with nothing of the 300 characters showing after it.
  EXPECT_STREQ(buf.data(), "end");
  // A plain string holds at most 255 bytes with its NUL.
  EXPECT_EQ(nka_PutItemString(set_, index_, 2, NKA_TYPE_STRING, longer.c_str(), &error), 1);
}

TEST_F(Nka, DeleteMakesAGapOfItsOwnSizeAndTrimsAtTheEnd) {
  int32_t error = 0;
  nka_PutItemInt(set_, index_, 1, NKA_TYPE_INT, 11, &error);
  nka_PutItemInt(set_, index_, 2, NKA_TYPE_INT, 22, &error);
  nka_PutItemInt(set_, index_, 3, NKA_TYPE_INT, 33, &error);
  EXPECT_EQ(nka_DeleteItem(set_, index_, 2), 0);
  NkaBlock *b = nka_FindBlock(set_, index_);
  // Three ints of 6 bytes each. The deleted one keeps its 6 bytes as a gap, so the item after it
  // does not move.
  ASSERT_EQ(b->bytes.size(), 18u);
  int32_t v = 0;
  EXPECT_EQ(nka_GetItemInt(set_, index_, 3, &v), 0);
  EXPECT_EQ(v, 33);
  EXPECT_EQ(nka_DeleteItem(set_, index_, 3), 0);
  // The last item is cut off rather than turned into a gap: 18 - 6 = 12.
  EXPECT_EQ(nka_FindBlock(set_, index_)->bytes.size(), 12u); // the older gap stays
  EXPECT_EQ(nka_DeleteItem(set_, index_, 3), 1);
  EXPECT_EQ(nka_GetItemInt(set_, index_, 3, &v), 1);
  // A failed get overwrites the caller's value with 0; v held 33 before.
  EXPECT_EQ(v, 0);
}

TEST_F(Nka, LayerAndRecordReferencesFollowDeletionAndRenumbering) {
  int32_t error = 0;
  nka_PutItemInt(set_, index_, 1, NKA_TYPE_LAYER, 3, &error);
  nka_PutItemInt(set_, index_, 2, NKA_TYPE_LAYER, 5, &error);
  nka_PutItemInt(set_, index_, 3, NKA_TYPE_REC, 1, &error);
  nka_PutItemInt(set_, index_, 4, NKA_TYPE_INT, 3, &error);
  // Layer 3 is taken out: the reference to 3 falls back to 0, and the one to 5 moves down to 4.
  // The plain int 3 under key 4 must stay, because only the item's type marks it as a reference.
  EXPECT_EQ(nka_FixReferences(nullptr, 0, 3), 0);
  int32_t v = 0;
  nka_GetItemInt(set_, index_, 1, &v);
  EXPECT_EQ(v, 0);
  nka_GetItemInt(set_, index_, 2, &v);
  EXPECT_EQ(v, 4);
  nka_GetItemInt(set_, index_, 4, &v);
  EXPECT_EQ(v, 3);
  // Indexed by old record number, so record 1 becomes 7.
  int32_t map[] = {0, 7};
  nka_MapRecordRefs(map, 1);
  nka_GetItemInt(set_, index_, 3, &v);
  EXPECT_EQ(v, 7);
}

TEST_F(Nka, IndexNamesBelongToTheirProjectAndGoWithIt) {
  int i = -1;
  ASSERT_EQ(nka_DefineIndex("Second", &i), 0);
  EXPECT_EQ(nka_GetNumberIndex(), 2);
  {
    CurrentProject other; // another slot has its own table
    EXPECT_EQ(nka_GetNumberIndex(), 0);
    EXPECT_EQ(nka_DefineIndex("Other", &i), 0);
    EXPECT_EQ(i, 0);
  }
  // Makes the first project current again, since the index calls work on the current slot.
  slot_SetCurrent(project_->slot());
  EXPECT_EQ(nka_GetNumberIndex(), 2);
  EXPECT_EQ(nka_FindIndex("other"), -1);
  dn_db_FreeProject();
  EXPECT_EQ(nka_GetNumberIndex(), 0);
}

// Needs no project, because reading and writing blocks works on plain byte vectors.
TEST(NkaFile, NoBlocksIsTwoAndDamageIsRefused) {
  std::vector<uint8_t> out;
  nka_WriteBlocks(nullptr, out);
  EXPECT_EQ(out, (std::vector<uint8_t>{2, 0, 0, 0}));
  std::size_t pos = 0;
  // Starts as a non-null value so that the check below proves the reader stores a null pointer
  // itself.
  NkaItems *items = reinterpret_cast<NkaItems *>(1);
  EXPECT_EQ(nka_ReadBlocks(&items, out, pos), 0);
  EXPECT_EQ(items, nullptr);
  // A block whose used length 2 is exceeded by an int item; an unknown type code; a cut end.
  std::vector<uint8_t> tooLong{0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 3, 0, 1, 0, 9, 0, 0, 0, 0, 0};
  // The used length of 8 has room for the item, so the type code 7 is the only thing wrong.
  std::vector<uint8_t> badType{0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 7, 0, 1, 0, 9, 0, 0, 0, 0, 0};
  // The string claims 200 bytes, but only one follows.
  std::vector<uint8_t> cut{0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 1, 0, 1, 0, 200, 0, 0, 0, 'a'};
  for (auto *in : {&tooLong, &badType, &cut}) {
    // Reading moves pos, so each input has to start again from 0.
    pos = 0;
    EXPECT_EQ(nka_ReadBlocks(&items, *in, pos), 12);
    EXPECT_EQ(items, nullptr);
  }
}

} // namespace
