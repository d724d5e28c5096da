// The record store: placement, values by type, absence values, texts and edits.
#include <cstring>

#include "fieldt_fixture.h"

namespace ashgrove::testing {
namespace {

// The texts of the RE records in list order.
std::vector<std::string> Order() {
  std::vector<std::string> texts;
  for (auto &r : State().list)
    texts.push_back(r->text);
  return texts;
}

int InsertText(int32_t index, const char *text) {
  Rec r = Text(kRE, text);
  r.index = index;
  return Insert(r);
}

using Texts = std::vector<std::string>;

TEST_F(FieldT, PlacementByIndexAndTheAppendPoint) {
  EXPECT_EQ(InsertText(-1, "x"), -1); // no append point on an empty traverse
  EXPECT_EQ(InsertText(-5, "x"), -1); // nor a head to place at
  EXPECT_EQ(InsertText(1, "x"), -1);
  ASSERT_EQ(InsertText(0, "a"), 0);
  ASSERT_EQ(InsertText(-1, "b"), 0);
  ASSERT_EQ(InsertText(-1, "c"), 0);
  EXPECT_EQ(Order(), (Texts{"a", "b", "c"}));
  EXPECT_EQ(InsertText(4, "x"), -1); // count + 1: neither record 4 nor 3
  ASSERT_EQ(InsertText(3, "d"), 0);  // count: after the last
  EXPECT_EQ(Order(), (Texts{"a", "b", "c", "d"}));
  EXPECT_EQ(State().Count(), 4);

  // After record n; the append point (d) stays, being elsewhere.
  ASSERT_EQ(InsertText(1, "e"), 0);
  ASSERT_EQ(InsertText(-1, "f"), 0);
  EXPECT_EQ(Order(), (Texts{"a", "b", "e", "c", "d", "f"}));

  // Index 0 moves the append point to the new first record.
  ASSERT_EQ(InsertText(0, "g"), 0);
  ASSERT_EQ(InsertText(-1, "h"), 0);
  EXPECT_EQ(Order(), (Texts{"g", "h", "a", "b", "e", "c", "d", "f"}));

  // Deleting the append point (h) moves it to its predecessor.
  ASSERT_EQ(DN_FieldTDelete(1), 0);
  ASSERT_EQ(InsertText(-1, "i"), 0);
  EXPECT_EQ(Order(), (Texts{"g", "i", "a", "b", "e", "c", "d", "f"}));

  // Other negative indexes place at the head; with the append point elsewhere it stays.
  ASSERT_EQ(InsertText(-7, "j"), 0);
  ASSERT_EQ(InsertText(-1, "k"), 0);
  EXPECT_EQ(Order(), (Texts{"j", "g", "i", "k", "a", "b", "e", "c", "d", "f"}));

  // Deleting the first record as the append point leaves the head: -1 places first.
  ASSERT_EQ(InsertText(0, "l"), 0);
  ASSERT_EQ(DN_FieldTDelete(0), 0);
  ASSERT_EQ(InsertText(-1, "m"), 0);
  EXPECT_EQ(Order().front(), "m");
  ASSERT_EQ(InsertText(-1, "n"), 0);
  EXPECT_EQ(Order()[1], "n");

  const int32_t count = State().Count();
  EXPECT_EQ(DN_FieldTDelete(count), 0); // a missing record: nothing
  EXPECT_EQ(DN_FieldTDelete(-1), 0);
  EXPECT_EQ(State().Count(), count);
}

TEST_F(FieldT, AnglesTurnToDegreesAndBack) {
  ASSERT_EQ(DN_FieldTInsert(0, 0, 5, 1000.5, -1000, 0, 0, 0, 0, 0, kBS, 20, 11, 13, 0, 0, 0, 0, 0,
                            0, nullptr),
            0);
  EXPECT_EQ(State().At(0)->horizontal, 0.0);
  EXPECT_DOUBLE_EQ(State().At(0)->vertical, -57295.77951308232);
  double d[9];
  int32_t i[10];
  char text[88];
  ASSERT_EQ(DN_FieldTGetRec(0, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &d[8], &i[0],
                            &i[1], &i[2], &i[3], &i[4], &i[5], &i[6], &i[7], &i[8], &i[9], text),
            0);
  EXPECT_EQ(d[3], 0.0);
  EXPECT_DOUBLE_EQ(d[4], -1000.0);
  EXPECT_EQ(d[2], 5.0);
  EXPECT_EQ(i[1], 20);
  EXPECT_EQ(i[2], 11);
  EXPECT_EQ(i[3], 13);
}

struct Got {
  double d[9];
  int32_t i[10];
  char text[88];
  int result;
};

Got Get(int32_t index) {
  Got g;
  for (double &v : g.d)
    v = 7;
  for (int32_t &v : g.i)
    v = 7;
  std::strcpy(g.text, "unwritten");
  g.result = DN_FieldTGetRec(index, &g.d[0], &g.d[1], &g.d[2], &g.d[3], &g.d[4], &g.d[5], &g.d[6],
                             &g.d[7], &g.d[8], &g.i[0], &g.i[1], &g.i[2], &g.i[3], &g.i[4], &g.i[5],
                             &g.i[6], &g.i[7], &g.i[8], &g.i[9], g.text);
  return g;
}

TEST_F(FieldT, GetRecFillsTheAbsenceValues) {
  Rec ve;
  ve.type = kVE;
  ve.ih = 4.5;
  Rec op;
  op.type = kOP;
  op.option1 = 1;
  op.option2 = 1;
  Rec nm = Text(kNM, "NAME");
  nm.fs = 44;
  Append({Obs(kBS, 30, 12.5, 80), ve, Rec{kUN}, op, nm, TY(3)});

  const Got bs = Get(0);
  ASSERT_EQ(bs.result, 0);
  EXPECT_EQ(bs.i[0], kBS);
  EXPECT_DOUBLE_EQ(bs.d[3], Rad(30));
  EXPECT_DOUBLE_EQ(bs.d[4], Rad(80));
  EXPECT_EQ(bs.d[2], 12.5);
  for (int k : {0, 1, 5, 6, 7, 8})
    EXPECT_EQ(bs.d[k], kUnset) << k;
  EXPECT_EQ(bs.i[4], 0);
  EXPECT_EQ(bs.i[5], 0);
  EXPECT_EQ(bs.i[6], 0);
  EXPECT_EQ(bs.i[7], -1);
  EXPECT_EQ(bs.i[8], 0);
  EXPECT_STREQ(bs.text, "");

  for (int32_t index : {1, 2}) { // VE and UN: only the type
    const Got g = Get(index);
    EXPECT_EQ(g.i[0], index == 1 ? kVE : kUN);
    for (double v : g.d)
      EXPECT_EQ(v, kUnset);
    EXPECT_EQ(g.i[1], -1);
    EXPECT_EQ(g.i[2], -1);
    EXPECT_EQ(g.i[3], -1);
    EXPECT_EQ(g.i[7], -1);
  }
  EXPECT_EQ(State().At(1)->ve, 4.5);

  const Got o = Get(3);
  EXPECT_EQ(o.i[8], 1);
  EXPECT_EQ(o.i[9], 1);
  const Got n = Get(4);
  EXPECT_EQ(n.i[6], 44); // the NM number comes back as FS
  EXPECT_STREQ(n.text, "NAME");
  EXPECT_EQ(Get(5).i[7], 3);

  const Got none = Get(6);
  EXPECT_EQ(none.result, -1);
  EXPECT_EQ(none.d[0], 7.0);
  EXPECT_EQ(none.i[0], 7);
  EXPECT_STREQ(none.text, "unwritten");
}

TEST_F(FieldT, NotesKeep87CharactersAndTextsAndNames80) {
  const std::string long90(90, 'n');
  Rec tr = TR(1, 0, 2);
  tr.text = long90.c_str();
  Rec re = Text(kRE, long90.c_str());
  Rec nm = Text(kNM, long90.c_str());
  Rec ss = SS(1, 0, 3);
  ss.text = nullptr; // reads as an empty text
  Append({tr, re, nm, ss});
  EXPECT_EQ(std::string(Get(0).text), std::string(87, 'n'));
  EXPECT_EQ(std::string(Get(1).text), std::string(80, 'n'));
  EXPECT_EQ(std::string(Get(2).text), std::string(80, 'n'));
  EXPECT_STREQ(Get(3).text, "");
}

TEST_F(FieldT, EditKeepsTypeAndComputedValues) {
  Append({TR(1, 0, 2, 45, 100), Rec{kVE}, TY(1)});
  FieldTRecord &leg = *State().At(0);
  leg.x = 10;
  leg.y = 20;
  leg.z = 30;
  leg.status = kComputed | kOccupiedKnown;

  Rec other = SS(1, 0, 2, 10, 5);
  other.index = 0;
  EXPECT_EQ(Edit(other), -1); // another type: refused, nothing changes
  EXPECT_EQ(leg.type, kTR);
  EXPECT_DOUBLE_EQ(leg.horizontal, 45);
  Rec missing = TR(1, 0, 2);
  missing.index = 3;
  EXPECT_EQ(Edit(missing), -1);

  Rec edit = TR(5, 6, 7, 30, 50);
  edit.index = 0;
  ASSERT_EQ(Edit(edit), 0);
  EXPECT_EQ(leg.occupied, 5);
  EXPECT_EQ(leg.foresight, 7);
  EXPECT_DOUBLE_EQ(leg.horizontal, 30);
  EXPECT_EQ(leg.distance, 50);
  EXPECT_EQ(leg.x, 10);
  EXPECT_EQ(leg.y, 20);
  EXPECT_EQ(leg.z, 30);
  EXPECT_EQ(leg.status, kComputed | kOccupiedKnown);

  Rec ve;
  ve.type = kVE;
  ve.index = 1;
  ve.ih = 9;
  EXPECT_EQ(Edit(ve), 0); // VE records stay as they are
  EXPECT_EQ(State().At(1)->ve, 0.0);

  Rec ty = TY(4);
  ty.index = 2;
  ASSERT_EQ(Edit(ty), 0);
  EXPECT_EQ(State().traverseType, 4);
}

TEST_F(FieldT, EditRerunsTheMeansFromTheOwningLeg) {
  Append({Obs(kBS, 0), Obs(kFS, 40), TR(1, 0, 2, 99), Obs(kBS, 0), Obs(kFS, 70), TR(2, 1, 3, 99)});
  // Editing the first FS: no leg before it, so the first leg from it on is meaned.
  Rec fs = Obs(kFS, 50);
  fs.index = 1;
  ASSERT_EQ(Edit(fs), 0);
  EXPECT_DOUBLE_EQ(State().At(2)->horizontal, 50);
  EXPECT_DOUBLE_EQ(State().At(5)->horizontal, 70);
  // Editing the second leg itself: the means run from the first leg on.
  Rec tr = TR(2, 1, 3, 12);
  tr.index = 5;
  State().At(2)->horizontal = 1;
  ASSERT_EQ(Edit(tr), 0);
  EXPECT_DOUBLE_EQ(State().At(2)->horizontal, 50);
  EXPECT_DOUBLE_EQ(State().At(5)->horizontal, 70);
}

TEST_F(FieldT, ModuleStateFollowsTheRecords) {
  FieldTState &s = State();
  EXPECT_TRUE(s.changed); // set by Clear
  Rec op;
  op.type = kOP;
  op.option1 = 1;
  op.option2 = 1;
  Rec bb = Obs(kBB, 10);
  Append({bb, TY(2), op, Rec{kVE}});
  EXPECT_TRUE(s.present[kBB]);
  EXPECT_TRUE(s.present[kTY]);
  EXPECT_TRUE(s.present[kOP]);
  EXPECT_TRUE(s.present[kVE]);
  EXPECT_EQ(s.traverseType, 2);
  ASSERT_EQ(DN_FieldTDelete(0), 0);
  EXPECT_FALSE(s.present[kBB]);

  s.startPoint = 5;
  s.widths.line = 132;
  ASSERT_EQ(DN_FieldTClear(), 0);
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.traverseType, 0);
  EXPECT_EQ(s.startPoint, 0);
  EXPECT_EQ(s.startZ, kUnset);
  EXPECT_EQ(s.widths.line, 80);
  EXPECT_FALSE(s.present[kTY]);
  EXPECT_EQ(s.option1, 1); // Clear keeps the options
  EXPECT_EQ(s.option2, 1);
  EXPECT_EQ(InsertText(-1, "x"), -1);

  // Init empties the list only.
  Append({TY(3)});
  s.widths.line = 132;
  ASSERT_EQ(DN_FieldTInit(), 0);
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.widths.line, 132);
  EXPECT_EQ(InsertText(-1, "x"), -1);
}

} // namespace
} // namespace ashgrove::testing
