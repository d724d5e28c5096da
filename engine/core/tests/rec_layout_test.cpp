// Record layouts: slot assignment, constructors, modifiers, decoding and deep copies.
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/rec_body.h"
#include "suite_testing/failing_alloc.h"

using namespace corvex;
namespace fld = corvex::field;

namespace {

PointBody &AsPoint(RecordBodyPtr &b) { return static_cast<PointBody &>(*b); }

// `n` point bodies of another layout made among those alive, body i with y = -i.
std::vector<RecordBodyPtr> OtherBodies(int n) {
  std::vector<RecordBodyPtr> more;
  for (int i = 0; i < n; ++i) {
    more.push_back(dntype_CreatePoint(2, 0));
    if (!more.back())
      break;
    AsPoint(more.back()).y = -i;
  }
  return more;
}

// Whether every body OtherBodies made keeps its y.
bool OthersKept(std::vector<RecordBodyPtr> &more, int n) {
  if (more.size() != static_cast<std::size_t>(n))
    return false;
  for (std::size_t i = 0; i < more.size(); ++i)
    if (AsPoint(more[i]).y != -static_cast<double>(i))
      return false;
  return true;
}

TEST(RecordLayout, APointWithEveryPartTakesTheSlotsInTableOrder) {
  RecordBodyPtr b = dntype_CreatePoint(2 | 4 | 8 | 16 | 32 | 64, 3);
  ASSERT_TRUE(b);
  PresenceWord p = b->h.presence;
  EXPECT_EQ(p & 63u, static_cast<uint32_t>(POINT));
  EXPECT_TRUE(p & fld::kAttrBit);
  EXPECT_EQ(fld::kName.Get(p), 2u);
  EXPECT_EQ(fld::kPtLabel.Get(p), 3u); // label pair in 3-4
  EXPECT_TRUE(p & fld::kPtRawBit);     // raw-data word in 5
  EXPECT_EQ(fld::kPtAlpha.Get(p), 6u);
  EXPECT_EQ(fld::kPtLinks.Get(p), 7u); // links in 7-9
  EXPECT_EQ(b->h.count, 3);
  EXPECT_EQ(b->slots.size(), 9u);
  EXPECT_EQ(AsPoint(b).RawWord(), &b->Slot(5));
  EXPECT_EQ(AsPoint(b).alphaName.size(), static_cast<std::size_t>(kAlphaNameLen));
  EXPECT_EQ(dntype_SizePoint(*b), 16 + 32 + 4 * 9);
}

TEST(RecordLayout, ALinkCountOnlyCountsWithItsFlagAndAPointHasOneSlotAtLeast) {
  RecordBodyPtr b = dntype_CreatePoint(0, 5);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->h.count, 0);
  EXPECT_EQ(fld::kPtLinks.Get(b->h.presence), 1u); // always assigned
  EXPECT_EQ(b->slots.size(), 1u);
  // The raw-data word only counts together with the label pair.
  RecordBodyPtr r = dntype_CreatePoint(64, 0);
  EXPECT_FALSE(r->h.presence & fld::kPtRawBit);
}

TEST(RecordLayout, RemovingAPointNameShiftsTheLaterParts) {
  RecordBodyPtr b = dntype_CreatePoint(2 | 4 | 8 | 16 | 32 | 64, 3);
  ASSERT_EQ(dntype_SetNameText(b.get(), "STATION A", kNameMax), 0);
  auto &pt = AsPoint(b);
  pt.Slot(1) = 77;                 // attribute link
  pt.LabelPair()[0] = 11;
  pt.LabelPair()[1] = 12;
  *pt.RawWord() = 13;
  std::strcpy(pt.alphaName.data(), "A12");
  for (int i = 0; i < 3; ++i)
    pt.Links()[i] = 100u + static_cast<uint32_t>(i);
  pt.x = 1.5;

  RecordBody *old = b.get();
  RecordBody *nb = dntype_ModifyPoint(b, 4, 0);
  ASSERT_TRUE(nb);
  EXPECT_NE(nb, old); // replaced, never grown in place
  auto &np = AsPoint(b);
  EXPECT_EQ(fld::kName.Get(np.h.presence), 0u);
  EXPECT_TRUE(np.name.empty());
  EXPECT_EQ(fld::kPtLabel.Get(np.h.presence), 2u);
  EXPECT_EQ(fld::kPtAlpha.Get(np.h.presence), 5u);
  EXPECT_EQ(fld::kPtLinks.Get(np.h.presence), 6u);
  EXPECT_EQ(np.slots.size(), 8u);
  EXPECT_EQ(np.Slot(1), 77u);
  EXPECT_EQ(np.LabelPair()[0], 11u);
  EXPECT_EQ(np.LabelPair()[1], 12u);
  EXPECT_EQ(*np.RawWord(), 13u);
  EXPECT_STREQ(np.alphaName.data(), "A12");
  EXPECT_EQ(np.Links()[2], 102u);
  EXPECT_EQ(np.x, 1.5);
}

TEST(RecordLayout, AddingTheLabelPairKeepsTheLinksAndStartsZeroed) {
  RecordBodyPtr b = dntype_CreatePoint(16, 4);
  for (int i = 0; i < 4; ++i)
    AsPoint(b).Links()[i] = 40u + static_cast<uint32_t>(i);
  ASSERT_TRUE(dntype_ModifyPoint(b, 9, 0));
  auto &p = AsPoint(b);
  EXPECT_EQ(fld::kPtLabel.Get(p.h.presence), 1u);
  EXPECT_EQ(fld::kPtLinks.Get(p.h.presence), 3u);
  EXPECT_EQ(p.h.count, 4);
  EXPECT_EQ(p.LabelPair()[0], 0u);
  EXPECT_EQ(p.LabelPair()[1], 0u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(p.Links()[i], 40u + static_cast<uint32_t>(i));
  // 73 adds the raw-data word behind the label pair.
  ASSERT_TRUE(dntype_ModifyPoint(b, 73, 0));
  EXPECT_NE(AsPoint(b).RawWord(), nullptr);
  EXPECT_EQ(fld::kPtLinks.Get(b->h.presence), 4u);
  EXPECT_EQ(AsPoint(b).Links()[3], 43u);
}

TEST(RecordLayout, ALinkCountChangeResizesThePointInPlace) {
  RecordBodyPtr b = dntype_CreatePoint(4 | 16, 2);
  RecordBody *old = b.get();
  ASSERT_EQ(dntype_ModifyPoint(b, 16, 6), old);
  EXPECT_EQ(b->h.count, 6);
  EXPECT_EQ(b->slots.size(), 7u);
}

TEST(RecordLayout, TextCharacterSlotsHoldTheTerminator) {
  struct Case {
    int count;
    std::size_t slots;
  };
  for (Case c : {Case{0, 1}, Case{3, 1}, Case{7, 2}, Case{8, 3}}) {
    RecordBodyPtr b = dntype_CreateText(8, c.count);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->slots.size(), c.slots) << c.count;
  }
  // Shrinking keeps the first characters and terminates them again.
  RecordBodyPtr t = dntype_CreateText(8 | 16 | 64, 8);
  auto *tx = static_cast<TextBody *>(t.get());
  std::memcpy(tx->Chars(), "ABCDEFGH", 9);
  tx->Anchors()[1] = 5;
  ASSERT_TRUE(dntype_ModifyText(t, 8, 3));
  tx = static_cast<TextBody *>(t.get());
  EXPECT_STREQ(tx->Chars(), "ABC");
  EXPECT_EQ(tx->Anchors()[1], 5);
  EXPECT_TRUE(tx->leader.has_value());
  // Adding the third anchor gives the anchors a third slot.
  ASSERT_TRUE(dntype_ModifyText(t, 33, 0));
  tx = static_cast<TextBody *>(t.get());
  EXPECT_TRUE(tx->h.presence & fld::kTxThirdBit);
  EXPECT_EQ(fld::kTxLeader.Get(tx->h.presence), 4u);
  EXPECT_EQ(tx->Anchors()[1], 5);
  EXPECT_EQ(tx->Anchors()[2], 0);
  EXPECT_STREQ(tx->Chars(), "ABC");
}

TEST(RecordLayout, ATableAlwaysHasRoomForThirtyEntries) {
  RecordBodyPtr b = dntype_CreateTable(8, 12);
  ASSERT_TRUE(b);
  auto &t = static_cast<TableBody &>(*b);
  EXPECT_EQ(t.h.count, 12);
  EXPECT_EQ(t.entries.size(), 30u);
  EXPECT_EQ(fld::kName.Get(t.h.presence), 1u);
  ASSERT_TRUE(dntype_ModifyTable(b, 8, 45));
  EXPECT_EQ(static_cast<TableBody &>(*b).entries.size(), 45u);
  EXPECT_EQ(dntype_SizeTable(*b) - dntype_SizeTable(*dntype_CreateTable(0, 0)), 15 * 28);
}

TEST(RecordLayout, CountPartsKeepTheLesserCount) {
  RecordBodyPtr b = dntype_CreateBl(4 | 8, 5);
  auto *bl = static_cast<BlBody *>(b.get());
  for (int i = 0; i < 5; ++i)
    bl->Points()[i] = 10u + static_cast<uint32_t>(i);
  ASSERT_TRUE(dntype_ModifyBl(b, 8, 3));
  bl = static_cast<BlBody *>(b.get());
  EXPECT_EQ(bl->h.count, 3);
  EXPECT_EQ(bl->Points()[2], 12u);
  ASSERT_TRUE(dntype_ModifyBl(b, 9, 6)); // bit 0 does not matter for a count part
  bl = static_cast<BlBody *>(b.get());
  EXPECT_EQ(bl->h.count, 6);
  EXPECT_EQ(bl->Points()[2], 12u);
  EXPECT_EQ(bl->Points()[3], 0u);
  ASSERT_TRUE(dntype_ModifyBl(b, 8, 0));
  EXPECT_EQ(b->h.count, 0);
  EXPECT_EQ(b->slots.size(), 1u); // the name slot; the empty point list takes none
}

TEST(RecordLayout, SetPartsFollowTheirOwnOrderAndDecodeBackToTheirFlags) {
  RecordBodyPtr b = dntype_CreateSet(2 | 4 | 8 | 16 | 32 | 64 | 128, 10);
  ASSERT_TRUE(b);
  PresenceWord p = b->h.presence;
  EXPECT_EQ(fld::kName.Get(p), 2u);
  EXPECT_EQ(fld::kSetLabel.Get(p), 3u);
  EXPECT_EQ(fld::kSetPlace.Get(p), 4u);
  EXPECT_EQ(fld::kSetStation.Get(p), 7u);
  EXPECT_EQ(fld::kSetItems.Get(p), 9u);
  EXPECT_EQ(fld::kSetElems.Get(p), 10u);
  EXPECT_EQ(b->slots.size(), 19u);
  EXPECT_EQ(static_cast<SetBody &>(*b).styles.size(), 10u);

  RecordBodyPtr s = dntype_CreateSet(8 | 64, 10);
  int type = 0, flags = 0, count = 0;
  rec_Decode(s.get(), &type, &flags, &count);
  EXPECT_EQ(type, SET);
  EXPECT_EQ(flags, 8 | 64);
  EXPECT_EQ(count, 10);
  ASSERT_TRUE(dntype_ModifySet(s, 1 | 2 | 4, 0));
  rec_Decode(s.get(), &type, &flags, &count);
  EXPECT_EQ(flags, 2 | 4 | 8 | 64);
}

TEST(RecordLayout, DecodeRebuildsEveryType) {
  struct Case {
    int type, flags, count;
  };
  for (Case c : {Case{POINT, 2 | 4 | 8 | 16 | 32 | 64, 3}, Case{BL, 2 | 8, 4}, Case{TEXT, 2 | 8 | 16 | 32 | 64, 9},
                 Case{SET, 4 | 16 | 32 | 64, 2}, Case{ATTRIBUTE, 2 | 8 | 16, 13}, Case{DYNAVIEW, 2 | 4 | 8, 0},
                 Case{BLOCK, 2 | 8, 7}, Case{TABLE, 8, 3}, Case{PLINE, 2 | 4 | 8, 5}}) {
    RecordBodyPtr b = dntype_Create(c.type, c.flags, c.count);
    ASSERT_TRUE(b) << c.type;
    int type = 0, flags = 0, count = 0;
    rec_Decode(b.get(), &type, &flags, &count);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(flags, c.flags) << c.type;
    EXPECT_EQ(count, c.count) << c.type;
    RecordBodyPtr again = dntype_Create(type, flags, count);
    EXPECT_EQ(again->h.presence, b->h.presence) << c.type;
    EXPECT_EQ(again->slots.size(), b->slots.size()) << c.type;
  }
  int type = 1, flags = 1, count = 1;
  rec_Decode(nullptr, &type, &flags, &count);
  EXPECT_EQ(type + flags + count, 0);
}

TEST(RecordLayout, AttributeDataAndBlockBytesTakeQuarterSlots) {
  RecordBodyPtr a = dntype_CreateAttribute(2 | 8 | 16, 13);
  auto &at = static_cast<AttributeBody &>(*a);
  EXPECT_EQ(at.dataSize, 13);
  EXPECT_EQ(fld::kAtItems.Get(at.h.presence), 2u);
  EXPECT_EQ(fld::kAtData.Get(at.h.presence), 3u);
  EXPECT_EQ(at.slots.size(), 2u + 4u);
  RecordBodyPtr k = dntype_CreateBlock(8, 9);
  EXPECT_EQ(k->slots.size(), 3u);
  std::memcpy(static_cast<BlockBody &>(*k).Bytes(), "123456789", 9);
  ASSERT_TRUE(dntype_ModifyBlock(k, 8, 5));
  auto &bk = static_cast<BlockBody &>(*k);
  EXPECT_EQ(std::memcmp(bk.Bytes(), "12345\0\0\0", 8), 0);
}

TEST(RecordLayout, DynaviewLayerListIsZeroFromTheConstructorAndMinusOneWhenAdded) {
  RecordBodyPtr d = dntype_CreateDynaview(8);
  EXPECT_EQ(*static_cast<DynaviewBody &>(*d).LayerList(), 0);
  RecordBodyPtr e = dntype_CreateDynaview(4);
  ASSERT_TRUE(dntype_ModifyDynaview(e, 9, 0));
  EXPECT_EQ(*static_cast<DynaviewBody &>(*e).LayerList(), -1);
}

TEST(RecordLayout, PlineKeepsItsFixedSlotsAndTheLesserControlPointCount) {
  RecordBodyPtr b = dntype_CreatePline(8, 4);
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->h.presence & fld::kAttrBit);
  EXPECT_EQ(fld::kName.Get(b->h.presence), 2u);
  auto &pl = static_cast<PlineBody &>(*b);
  pl.cps[1].x = 5;
  pl.codes[2] = 5;
  RecordBody *old = b.get();
  EXPECT_EQ(dntype_ModifyPline(b, 4, 0), old); // only flag 8 acts
  ASSERT_EQ(dntype_ModifyPline(b, 8, 2), old);  // resized in place
  EXPECT_EQ(pl.h.count, 2);
  EXPECT_EQ(pl.cps.size(), 2u);
  EXPECT_EQ(pl.codes.size(), 4u);
  EXPECT_EQ(pl.cps[1].x, 5);
  EXPECT_EQ(pl.codes[2], 5);
  EXPECT_EQ(dntype_SizePline(*b), 16 + 32 + 8 + 2 * 32);
}

TEST(RecordLayout, CloneOwnsItsBlocksAndDropsTerrainLinks) {
  RecordBodyPtr b = dntype_CreatePoint(4 | 8 | 16 | 32 | 64, 5);
  auto &pt = AsPoint(b);
  dntype_SetNameText(b.get(), "A NAME", kNameMax);
  std::strcpy(pt.alphaName.data(), "P1");
  *pt.RawWord() = 0x1234;
  RecordBodyPtr c = dntype_Clone(b.get());
  ASSERT_TRUE(c);
  auto &cp = AsPoint(c);
  EXPECT_EQ(cp.h.count, 0);
  EXPECT_EQ(*cp.RawWord(), 0x1200u); // low byte cleared
  EXPECT_EQ(cp.name, "A NAME");
  EXPECT_NE(cp.alphaName.data(), pt.alphaName.data());
  EXPECT_STREQ(cp.alphaName.data(), "P1");

  // A pline copy keeps only a spiral's three parameter pairs.
  RecordBodyPtr p = dntype_CreatePline(8, 2);
  auto &pl = static_cast<PlineBody &>(*p);
  pl.codes = {11, 5, 5, 2};
  pl.cps[0].pairs.assign(10, 1.0f);
  pl.cps[1].pairs.assign(4, 2.0f);
  RecordBodyPtr q = dntype_Clone(p.get());
  auto &ql = static_cast<PlineBody &>(*q);
  EXPECT_EQ(ql.codes, (std::vector<uint8_t>{11, 3, 5, 0}));
  EXPECT_EQ(ql.cps[0].pairs.size(), 6u);
  EXPECT_TRUE(ql.cps[1].pairs.empty());
}

TEST(RecordLayout, NamesAreCutToTheirMaximum) {
  RecordBodyPtr b = dntype_CreateBl(4, 0);
  std::string longName(100, 'N');
  ASSERT_EQ(dntype_SetNameText(b.get(), longName.c_str(), kNameMax), 0);
  char out[200];
  dntype_GetNameText(b.get(), out, sizeof out);
  EXPECT_EQ(std::strlen(out), 80u);
  dntype_SetNameText(b.get(), "", kNameMax);
  EXPECT_EQ(fld::kName.Get(b->h.presence), 1u); // the slot stays assigned
  dntype_GetNameText(b.get(), out, sizeof out);
  EXPECT_STREQ(out, "");
  // A body without a name part reads an empty name.
  RecordBodyPtr t = dntype_CreateText(8, 2);
  dntype_GetNameText(t.get(), out, sizeof out);
  EXPECT_STREQ(out, "");
}

TEST(RecordLayout, AFailedModifierLeavesTheOldBodyWhole) {
  long failures = suite::testing::ForEachFailingAllocation([] {
    RecordBodyPtr b = dntype_CreatePoint(2 | 4 | 16, 3);
    if (!b || dntype_SetNameText(b.get(), "KEEP", kNameMax) != 0)
      return;
    AsPoint(b).Links()[2] = 9;
    RecordBody *before = b.get();
    RecordBody *r = dntype_ModifyPoint(b, 1 | 8 | 32, 0);
    if (!r) {
      EXPECT_EQ(b.get(), before);
      EXPECT_EQ(fld::kPtLabel.Get(b->h.presence), 0u);
    } else {
      EXPECT_EQ(fld::kPtLabel.Get(b->h.presence), 3u);
    }
    EXPECT_EQ(b->name, "KEEP");
    EXPECT_EQ(AsPoint(b).Links()[2], 9u);
  });
  EXPECT_GT(failures, 0);
  failures = suite::testing::ForEachFailingAllocation([] {
    RecordBodyPtr x = dntype_CreateSet(2 | 8 | 64, 5);
    if (x) {
      EXPECT_TRUE(static_cast<SetBody &>(*x).label.has_value());
      EXPECT_EQ(static_cast<SetBody &>(*x).styles.size(), 5u);
    }
  });
  EXPECT_GT(failures, 0);
}

} // namespace

namespace {

// Fresh bodies of one form are copies of the last one laid out: each is whole and its own,
// one allocation when its slot words fit in the body, and none when memory runs out.
TEST(RecordLayout, FreshBodiesOfOneFormAreIndependentCopies) {
  RecordBodyPtr a = dntype_CreatePoint(4 | 8, 0);
  ASSERT_TRUE(a);
  a->Slot(1) = 77;
  a->name = "KERB";
  AsPoint(a).x = 5;
  RecordBodyPtr b = dntype_CreatePoint(4 | 8, 0);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->h.presence, a->h.presence);
  EXPECT_EQ(b->slots.size(), a->slots.size());
  EXPECT_EQ(b->Slot(1), 0u);
  EXPECT_EQ(b->name, "");
  EXPECT_EQ(AsPoint(b).x, 0.0);
}

// Makes n more bodies, each numbered by its place in the run.
void MakeNumbered(std::vector<RecordBodyPtr> &run, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    run.push_back(dntype_CreatePoint(4 | 8, 0));
    ASSERT_TRUE(run.back());
    AsPoint(run.back()).x = static_cast<double>(run.size() - 1);
  }
}

// Makes numbered bodies until one of them takes memory, a new block: from then on bodies come
// from that block and no other is at hand. Freed blocks are kept and used again first.
void MakeUntilANewBlock(std::vector<RecordBodyPtr> &run) {
  for (;;) {
    const long before = suite::testing::AllocationCount();
    RecordBodyPtr b = dntype_CreatePoint(4 | 8, 0);
    const bool fresh = suite::testing::AllocationCount() != before;
    ASSERT_TRUE(b);
    AsPoint(b).x = static_cast<double>(run.size());
    run.push_back(std::move(b));
    if (fresh)
      return;
  }
}

// Under a failing allocator bodies come from the block in hand until it is full; the one
// that needs a new block is none. Returns the bodies made in that time, at most limit.
std::size_t MakeWhileMemoryFails(std::vector<RecordBodyPtr> &run, std::size_t limit) {
  run.reserve(run.size() + limit);
  suite::testing::AllocationFailure failure(0);
  std::size_t made = 0;
  while (made < limit) {
    RecordBodyPtr b = dntype_CreatePoint(4 | 8, 0);
    if (!b)
      break;
    AsPoint(b).x = static_cast<double>(run.size());
    run.push_back(std::move(b));
    ++made;
  }
  return made;
}

// Point bodies come from blocks of many: a run of them takes a few allocations, and the one
// that needs a new block when memory runs out is none, the bodies made before left whole.
TEST(RecordLayout, PointBodiesComeFromBlocksAndFailOnlyForANewBlock) {
  std::vector<RecordBodyPtr> run;
  run.reserve(1000);
  suite::testing::ResetAllocationCount();
  MakeNumbered(run, 1000);
  EXPECT_LT(suite::testing::AllocationCount(), 50);
  MakeUntilANewBlock(run);
  EXPECT_LT(MakeWhileMemoryFails(run, 20000), 20000u); // the block ran out, small or big
  for (std::size_t i = 0; i < run.size(); ++i) {
    ASSERT_EQ(AsPoint(run[i]).x, static_cast<double>(i));
    EXPECT_EQ(run[i]->slots.size(), 3u);
  }
  EXPECT_TRUE(dntype_CreatePoint(2, 0));
}

// Past the first blocks, a project of many points takes its bodies from big blocks: few
// allocations, a failure only for a new block, and bodies freed in any order leave the
// others whole while their slots serve new ones.
TEST(RecordLayout, ManyPointBodiesComeFromBigBlocks) {
  std::vector<RecordBodyPtr> run;
  run.reserve(30000);
  suite::testing::ResetAllocationCount();
  MakeNumbered(run, 30000);
  EXPECT_LT(suite::testing::AllocationCount(), 100);
  MakeUntilANewBlock(run);
  EXPECT_LT(MakeWhileMemoryFails(run, 20000), 20000u); // the block ran out
  for (std::size_t i = 0; i < run.size(); ++i)
    ASSERT_EQ(AsPoint(run[i]).x, static_cast<double>(i));
  for (std::size_t i = 0; i < run.size(); ++i)
    if (i % 3 == 0 || (i >= 5000 && i < 25000))
      run[i].reset();
  std::vector<RecordBodyPtr> more;
  for (int i = 0; i < 20000; ++i) {
    more.push_back(dntype_CreatePoint(2, 0));
    ASSERT_TRUE(more.back());
    AsPoint(more.back()).y = -i;
  }
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (run[i]) {
      ASSERT_EQ(AsPoint(run[i]).x, static_cast<double>(i));
    }
  }
  for (std::size_t i = 0; i < more.size(); ++i)
    ASSERT_EQ(AsPoint(more[i]).y, -static_cast<double>(i));
}

// Bodies freed in any order leave the others whole; their slots serve new bodies, and a
// body replaced by a modifier or made by a copy is a body of its own.
TEST(RecordLayout, PointBodiesFreedInAnyOrderLeaveTheOthersWhole) {
  std::vector<RecordBodyPtr> bodies;
  for (int i = 0; i < 1500; ++i) {
    bodies.push_back(dntype_CreatePoint(4 | 16, 2));
    ASSERT_TRUE(bodies.back());
    AsPoint(bodies.back()).x = i;
    AsPoint(bodies.back()).Links()[1] = static_cast<uint32_t>(i);
  }
  for (std::size_t i = 0; i < bodies.size(); ++i)
    if (i % 2 == 0 || i % 3 == 0 || (i >= 300 && i < 900))
      bodies[i].reset();
  std::vector<RecordBodyPtr> more = OtherBodies(1200);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    if (!bodies[i])
      continue;
    EXPECT_EQ(AsPoint(bodies[i]).x, static_cast<double>(i));
    EXPECT_EQ(AsPoint(bodies[i]).Links()[1], static_cast<uint32_t>(i));
    // Replaced by a modifier: the new body keeps the values, the old one is freed.
    ASSERT_TRUE(dntype_ModifyPoint(bodies[i], 1 | 32, 0));
    EXPECT_EQ(AsPoint(bodies[i]).x, static_cast<double>(i));
    RecordBodyPtr copy = dntype_Clone(bodies[i].get());
    ASSERT_TRUE(copy);
    AsPoint(copy).x = -1;
    EXPECT_EQ(AsPoint(bodies[i]).x, static_cast<double>(i));
  }
  EXPECT_TRUE(OthersKept(more, 1200));
  bodies.clear();
  more.clear();
  RecordBodyPtr last = dntype_CreatePoint(4, 0);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->name, "");
}

// Threads that make and free point bodies at once, each also freeing bodies another made,
// never get one slot twice: every body keeps what its maker wrote.
TEST(RecordLayout, PointBodiesMadeAndFreedByManyThreadsStayApart) {
  constexpr int kThreads = 4;
  constexpr int kBodies = 30000; // each thread's: past the small blocks into big ones
  std::vector<std::vector<RecordBodyPtr>> made(kThreads);
  std::vector<int> wrong(kThreads, 0);
  auto make = [&](int t) {
    auto &mine = made[static_cast<std::size_t>(t)];
    PointBodies batch; // odd threads make their bodies many at a time
    const PointLayout layout = dntype_PointLayout(16, 1);
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < kBodies; ++i) {
        RecordBodyPtr b = t % 2 ? dntype_NewPoint(layout, &batch) : dntype_CreatePoint(16, 1);
        if (!b) {
          ++wrong[static_cast<std::size_t>(t)];
          continue;
        }
        AsPoint(b).x = t;
        AsPoint(b).number = static_cast<uint32_t>(i);
        mine.push_back(std::move(b));
        if (i % 3 == 0)
          mine[mine.size() / 2].reset(); // freed while the others make theirs
      }
      for (std::size_t i = 0; i < mine.size(); ++i)
        if (mine[i] && AsPoint(mine[i]).x != t)
          ++wrong[static_cast<std::size_t>(t)];
      if (round < 2)
        mine.erase(mine.begin(), mine.begin() + static_cast<std::ptrdiff_t>(mine.size() / 2));
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back(make, t);
  for (std::thread &th : threads)
    th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(wrong[static_cast<std::size_t>(t)], 0) << t;
    for (const RecordBodyPtr &b : made[static_cast<std::size_t>(t)]) {
      if (b) {
        EXPECT_EQ(static_cast<const PointBody &>(*b).x, t);
      }
    }
  }
  // Freed by other threads than their makers.
  std::vector<std::thread> freers;
  for (int t = 0; t < kThreads; ++t)
    freers.emplace_back([&made, t] { made[static_cast<std::size_t>((t + 1) % kThreads)].clear(); });
  for (std::thread &th : freers)
    th.join();
  RecordBodyPtr after = dntype_CreatePoint(16, 1);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->h.count, 1);
}

// Bodies made many at a time, as a read of many points makes them, live among bodies made
// one by one: each keeps what was written in it, freed in any order and after its maker has
// gone, and the slots the maker took and did not use serve new bodies.
TEST(RecordLayout, PointBodiesMadeManyAtATimeLiveAmongTheOthers) {
  std::vector<RecordBodyPtr> bodies;
  const PointLayout layout = dntype_PointLayout(4 | 16, 1);
  {
    PointBodies batch;
    for (int i = 0; i < 30000; ++i) { // past the small blocks into big ones
      bodies.push_back(i % 5 == 0 ? dntype_CreatePoint(4 | 16, 1)
                                  : dntype_NewPoint(layout, &batch));
      ASSERT_TRUE(bodies.back());
      EXPECT_EQ(bodies.back()->h.count, 1);
      AsPoint(bodies.back()).x = i;
      AsPoint(bodies.back()).Links()[0] = static_cast<uint32_t>(i);
      if (i % 7 == 0)
        bodies[static_cast<std::size_t>(i / 2)].reset();
    }
    batch.Release(); // its slots back; it makes more after
    bodies.push_back(dntype_NewPoint(layout, &batch));
    AsPoint(bodies.back()).x = 30000;
    AsPoint(bodies.back()).Links()[0] = 30000;
  }
  std::vector<RecordBodyPtr> more = OtherBodies(2000);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    if (!bodies[i])
      continue;
    ASSERT_EQ(AsPoint(bodies[i]).x, static_cast<double>(i));
    ASSERT_EQ(AsPoint(bodies[i]).Links()[0], static_cast<uint32_t>(i));
  }
  EXPECT_TRUE(OthersKept(more, 2000));
}

// Slot words past the few kept in the body move to the heap with their values, and copies
// and moves keep them.
TEST(RecordLayout, SlotWordsGrowPastTheBodyAndKeepTheirValues) {
  SlotWords w;
  w.assign(3, 7);
  w.resize(20, 9);
  ASSERT_EQ(w.size(), 20u);
  EXPECT_EQ(w[2], 7u);
  EXPECT_EQ(w[3], 9u);
  EXPECT_EQ(w[19], 9u);
  SlotWords copy = w;
  w[0] = 1;
  EXPECT_EQ(copy[0], 7u);
  SlotWords moved = std::move(copy);
  EXPECT_EQ(moved.size(), 20u);
  EXPECT_EQ(moved[19], 9u);
  moved.resize(2);
  SlotWords small;
  small = moved;
  EXPECT_EQ(small.size(), 2u);
  EXPECT_EQ(small[1], 7u);
}

} // namespace
