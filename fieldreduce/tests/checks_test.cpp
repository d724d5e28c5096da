// Checks of the traverse against the project: start and closing points, missing and
// overwritten points, the chain of legs, even setups and duplicate side shots.
#include "fieldt_fixture.h"

namespace ashgrove::testing {
namespace {

int32_t MeanInit() {
  int32_t error = -1, ok = -1;
  EXPECT_EQ(DN_FieldTMeanInitTBM(&error, &ok), 0);
  EXPECT_EQ(ok, 1);
  return error;
}

TEST_F(FieldT, StartAndClosingPoints) {
  AddPoint(1, 1000, 1000, 50);
  AddPoint(3, 1100, 1100, 51);
  // No TY record: never usable.
  Append({TR(1, 0, 2, 0, 100), TR(2, 1, 3, 90, 100)});
  EXPECT_EQ(MeanInit(), 3);
  // Point to point, closing on the project's point 3.
  Append({TY(3)});
  EXPECT_EQ(MeanInit(), 0);
  EXPECT_EQ(State().startPoint, 1);
  EXPECT_EQ(State().startZ, 50);
  EXPECT_EQ(State().closingPoint, 3);
  EXPECT_EQ(State().closingX, 1100);
  EXPECT_EQ(State().closingZ, 51);
  // The computed values are reset.
  const FieldTRecord &leg = *State().At(0);
  EXPECT_EQ(leg.x, kUnsetPlan);
  EXPECT_EQ(leg.y, kUnsetPlan);
  EXPECT_EQ(leg.z, kUnset);
  EXPECT_EQ(leg.carried, kUnset);
  EXPECT_EQ(leg.status, 0);

  // A closing point missing from the project; a leg of distance 0 does not close.
  ASSERT_EQ(DN_FieldTClear(), 0);
  Append({TY(1), TR(1, 0, 3, 0, 100), TR(3, 1, 4, 0, 0)});
  EXPECT_EQ(MeanInit(), 0);
  EXPECT_EQ(State().closingPoint, 3);
  State().At(2)->distance = 5;
  EXPECT_EQ(MeanInit(), 6);

  // A start point not in the project, for every type; open-ended needs no closing point.
  for (int32_t type : {1, 2, 3, 4}) {
    ASSERT_EQ(DN_FieldTClear(), 0);
    Append({TY(type), TR(8, 0, 1, 0, 100)});
    EXPECT_EQ(MeanInit(), 3) << type;
  }
  ASSERT_EQ(DN_FieldTClear(), 0);
  Append({TY(4), SS(1, 0, 9, 0, 10), TR(1, 0, 7, 0, 100)});
  EXPECT_EQ(MeanInit(), 0);
  EXPECT_EQ(State().startPoint, 1);
  ASSERT_EQ(DN_FieldTClear(), 0);
  Append({TY(4), SS(1, 0, 9, 0, 10)}); // no TR: the first SS gives the start
  EXPECT_EQ(MeanInit(), 0);
  EXPECT_EQ(State().startPoint, 1);
  ASSERT_EQ(DN_FieldTClear(), 0);
  Append({TY(4), Text(kRE, "nothing")});
  EXPECT_EQ(MeanInit(), 3);
}

struct Verified {
  int32_t missing[10];
  int32_t missingCount = -1, overwrites = -1, badPoint = -1, badRecord = -1;
};

Verified Verify() {
  Verified v;
  for (int32_t &m : v.missing)
    m = 0;
  EXPECT_EQ(
      DN_FieldTVerifyDatabase(v.missing, &v.missingCount, &v.overwrites, &v.badPoint, &v.badRecord),
      0);
  return v;
}

TEST_F(FieldT, MissingPointsAreListedTenAndCountedAll) {
  Append({TY(4)});
  for (int32_t k = 0; k < 12; ++k)
    Append({SS(101 + k, 0, 201 + k, 0, 10)});
  const Verified v = Verify();
  EXPECT_EQ(v.missingCount, 12);
  for (int32_t k = 0; k < 10; ++k)
    EXPECT_EQ(v.missing[k], 101 + k);
  EXPECT_EQ(v.overwrites, 0);
}

TEST_F(FieldT, KnownPointsAndTheirStatus) {
  AddPoint(1, 0, 0, 0);
  Rec angleRight = TR(2, 9, 3, 90, 10);
  angleRight.angleCode = 20; // needs its backsight 9, which nothing knows
  Rec el;
  el.type = kEL;
  el.oc = 3;
  el.bs = 1;
  el.angleCode = 20;
  Append({TY(4), TR(1, 0, 2, 0, 10), angleRight, SS(2, 1, 5, 0, 1), el});
  const Verified v = Verify();
  EXPECT_EQ(v.missingCount, 1);
  EXPECT_EQ(v.missing[0], 9);
  const FieldTState &s = State();
  EXPECT_EQ(s.At(1)->status, kOccupiedKnown | kBacksightKnown);
  EXPECT_EQ(s.At(2)->status, kOccupiedKnown); // 2 is the earlier leg's foresight
  EXPECT_EQ(s.At(3)->status, kOccupiedKnown | kBacksightKnown);
  // The EL's backsight point 1 has an elevation in the project; its at-point 3 is known
  // from the leg before it.
  EXPECT_EQ(s.At(4)->status, kOccupiedKnown | kBacksightKnown);

  // Only while the changed flag is set.
  State().changed = false;
  State().At(2)->status = 0;
  EXPECT_EQ(Verify().missingCount, 0);
  EXPECT_EQ(State().At(2)->status, 0);
}

TEST_F(FieldT, ExistingForesightPointsAreOverwrites) {
  for (int32_t p : {1, 2, 3, 4})
    AddPoint(p, p, p, p);
  // Point to point from 1 to 3: the closing point 3 is no overwrite, point 2 is; the leg
  // back to the start neither; a leg too short to store nothing.
  Append(
      {TY(3), TR(1, 0, 2, 0, 10), TR(2, 1, 3, 0, 10), SS(3, 2, 1, 0, 10), SS(3, 2, 4, 0, 0.0001)});
  EXPECT_EQ(MeanInit(), 0);
  EXPECT_EQ(State().closingPoint, 3);
  EXPECT_EQ(Verify().overwrites, 1);
  EXPECT_TRUE(State().At(1)->status & kOverwrite);
  EXPECT_FALSE(State().At(2)->status & kOverwrite);
  // Open-ended: the closing point counts as any other.
  State().traverseType = 4;
  EXPECT_EQ(Verify().overwrites, 2);
}

TEST_F(FieldT, TheChainOfLegs) {
  struct Case {
    const char *name;
    int32_t type;
    std::vector<Rec> legs;
    int result, point, record;
  } cases[] = {
      {"loop", 1, {TR(1, 0, 2), TR(2, 1, 3), TR(3, 2, 1)}, 0, 0, 4},
      {"loop ending elsewhere", 2, {TR(1, 0, 2), TR(2, 1, 3)}, 1, 3, 0},
      {"open", 4, {TR(1, 0, 2), TR(2, 1, 3)}, 0, 0, 3},
      {"leg at neither end", 3, {TR(1, 0, 2), Text(kRE, "x"), TR(5, 1, 3)}, 1, 2, 4},
      {"branch back at the start",
       1,
       {TR(1, 0, 2), TR(2, 1, 1), TR(1, 2, 4), TR(4, 1, 1)},
       0,
       0,
       5},
      {"branch ending at the earlier end", 1, {TR(1, 0, 2), TR(2, 1, 3), TR(1, 2, 3)}, 0, 0, 4},
      {"no legs", 1, {Text(kRE, "x"), SS(1, 0, 2)}, 0, 0, 3},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(DN_FieldTClear(), 0);
    Append({TY(c.type)});
    for (const Rec &r : c.legs)
      Append({r});
    int32_t point = -1, record = -1;
    EXPECT_EQ(FieldtValidateTraverse(&point, &record), c.result) << c.name;
    EXPECT_EQ(point, c.point) << c.name;
    EXPECT_EQ(record, c.record) << c.name;
    const Verified v = Verify();
    EXPECT_EQ(v.badPoint, c.point) << c.name;
    EXPECT_EQ(v.badRecord, c.record) << c.name;
  }
}

TEST_F(FieldT, EvenBacksightsAndForesights) {
  int32_t ok = -1, record = -1;
  Append({Obs(kBS, 0), Obs(kBS, 0), Obs(kFS, 0), TR(1, 0, 2), Obs(kBS, 0), Obs(kBS, 0), Obs(kFS, 0),
          TR(2, 1, 3)});
  ASSERT_EQ(DN_FldtCheckForEvenBSFS(&ok, &record), 0);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(record, 3);

  ASSERT_EQ(DN_FieldTClear(), 0);
  Append({Obs(kBS, 0), Obs(kFS, 0), TR(1, 0, 2), Obs(kBS, 0)}); // trailing BS: not checked
  ASSERT_EQ(DN_FldtCheckForEvenBSFS(&ok, &record), 0);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(record, 0);
}

TEST_F(FieldT, DuplicateSideShots) {
  Append(
      {SS(1, 0, 7), SS(1, 0, 9), TR(1, 0, 2), SS(1, 0, 7), SS(2, 1, 7), SS(2, 1, 9), SS(2, 1, 5)});
  int32_t count = -1;
  ASSERT_EQ(DN_FieldTGetNumDuplicateSS(&count), 0);
  EXPECT_EQ(count, 2);
  int32_t list[4] = {};
  ASSERT_EQ(DN_FieldTGetDuplicateSSList(2, 0, list), 0);
  EXPECT_EQ(list[0], 7);
  EXPECT_EQ(list[1], 9);
  EXPECT_EQ(list[2], 2);
  EXPECT_EQ(list[3], 1);
  int32_t one[2] = {};
  ASSERT_EQ(DN_FieldTGetDuplicateSSList(1, 0, one), 0);
  EXPECT_EQ(one[0], 7);
  EXPECT_EQ(one[1], 2);
  int32_t indexes[4] = {-1, -1, -1, -1};
  ASSERT_EQ(DN_FieldTGetDupSSRecs(7, 0, indexes), 0);
  EXPECT_EQ(indexes[0], 0);
  EXPECT_EQ(indexes[1], 3);
  EXPECT_EQ(indexes[2], 4);
  EXPECT_EQ(indexes[3], -1);
}

TEST_F(FieldT, ComputeCheckAndSideShotCoordinates) {
  Append({TY(2), TR(1, 0, 2), Text(kRE, "x")});
  int32_t count = -1;
  ASSERT_EQ(DN_FieldTComputeCheck(&count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(State().closurePossible, 0);
  EXPECT_EQ(State().anglesBalanced, 0);
  Append({TR(2, 1, 1)});
  ASSERT_EQ(DN_FieldTComputeCheck(&count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(State().closurePossible, 1);
  State().traverseType = 4;
  ASSERT_EQ(DN_FieldTComputeCheck(&count), 0);
  EXPECT_EQ(State().closurePossible, 0);

  FieldTRecord &leg = *State().At(1);
  leg.x = 1;
  leg.y = 2;
  leg.z = 3;
  double x = 0, y = 0, z = 0;
  ASSERT_EQ(DN_FieldTGetSSXyz(1, &x, &y, &z), 0);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(z, 3);
  for (int32_t index : {0, 2, 9}) {
    ASSERT_EQ(DN_FieldTGetSSXyz(index, &x, &y, &z), 0);
    EXPECT_EQ(x, kUnset);
    EXPECT_EQ(y, kUnset);
    EXPECT_EQ(z, kUnset);
  }
}

} // namespace
} // namespace ashgrove::testing
