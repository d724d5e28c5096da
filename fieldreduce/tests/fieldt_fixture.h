// A current engine project and a cleared field traverse for each test, with helpers that
// enter records and project points.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ashgrove.h"
#include "corvex.h"
#include "state.h"

namespace ashgrove::testing {

inline double Rad(double degrees) { return degrees * kDegToRad; }

// One argument block of DN_FieldTInsert and DN_FieldTEdit; angles in degrees.
struct Rec {
  int32_t type = kRE;
  int32_t index = -1;
  int32_t oc = 0, bs = 0, fs = 0;
  double h = 0;
  int32_t angleCode = 18;
  double v = 90;
  int32_t verticalCode = 11;
  double distance = 0;
  int32_t distanceCode = 12;
  double ih = 0, thfs = 0, thbs = 0;
  const char *text = "";
  int32_t traverseType = 0, option1 = 0, option2 = 0;
  double scale = 0, wt1 = 0, wt2 = 0;
};

inline int Insert(const Rec &r) {
  return DN_FieldTInsert(r.wt1, r.wt2, r.distance, Rad(r.h), Rad(r.v), r.scale, r.ih, r.thfs,
                         r.thbs, r.index, r.type, r.angleCode, r.verticalCode, r.distanceCode, r.oc,
                         r.bs, r.fs, r.traverseType, r.option1, r.option2, r.text);
}
inline int Edit(const Rec &r) {
  return DN_FieldTEdit(r.wt1, r.wt2, r.distance, Rad(r.h), Rad(r.v), r.scale, r.ih, r.thfs, r.thbs,
                       r.index, r.type, r.angleCode, r.verticalCode, r.distanceCode, r.oc, r.bs,
                       r.fs, r.traverseType, r.option1, r.option2, r.text);
}

// Appends records (index -1; the first of an empty traverse at 0).
inline void Append(std::initializer_list<Rec> records) {
  for (Rec r : records) {
    r.index = State().list.empty() ? 0 : -1;
    ASSERT_EQ(Insert(r), 0) << TypeCode(r.type);
  }
}

inline Rec TR(int32_t oc, int32_t bs, int32_t fs, double h = 0, double distance = 0) {
  Rec r;
  r.type = kTR;
  r.oc = oc;
  r.bs = bs;
  r.fs = fs;
  r.h = h;
  r.distance = distance;
  return r;
}
inline Rec SS(int32_t oc, int32_t bs, int32_t fs, double h = 0, double distance = 0) {
  Rec r = TR(oc, bs, fs, h, distance);
  r.type = kSS;
  return r;
}
inline Rec Obs(int32_t type, double h, double distance = 0, double v = 90) {
  Rec r;
  r.type = type;
  r.h = h;
  r.distance = distance;
  r.v = v;
  r.distanceCode = 13;
  return r;
}
inline Rec TY(int32_t traverseType) {
  Rec r;
  r.type = kTY;
  r.traverseType = traverseType;
  return r;
}
inline Rec Text(int32_t type, const char *text) {
  Rec r;
  r.type = type;
  r.text = text;
  return r;
}

// A leg by azimuth (code 18) with a horizontal distance and no vertical angle.
inline Rec Leg(int32_t oc, int32_t bs, int32_t fs, double azimuth, double distance) {
  Rec r = TR(oc, bs, fs, azimuth, distance);
  r.verticalCode = 8;
  return r;
}
// The same by angle right (code 20).
inline Rec Right(int32_t oc, int32_t bs, int32_t fs, double angle, double distance) {
  Rec r = Leg(oc, bs, fs, angle, distance);
  r.angleCode = 20;
  return r;
}
// A BB or CB by azimuth.
inline Rec Bearing(int32_t type, double direction) {
  Rec r;
  r.type = type;
  r.h = direction;
  r.angleCode = 18;
  return r;
}

inline void AddPoint(int32_t number, double x, double y, double z) {
  int32_t point = 0, record = 0;
  ASSERT_EQ(DN_PutPtRec(x, y, z, 0, 0, number, 0, 0, &point, &record), 0) << number;
  ASSERT_EQ(point, number);
}

// The unit settings' texts: volume, area and large-area labels, offset texts.
struct UnitTexts {
  double foot = 0, large = 0, volume = 0;
  int32_t letter = 0;
  char labels[6][64] = {};
};
inline UnitTexts Units() {
  UnitTexts u;
  int32_t letter2, zero;
  EXPECT_EQ(DN_GetUnitSettings(&u.foot, &u.large, &u.volume, &u.letter, &letter2, &zero,
                               u.labels[0], u.labels[1], u.labels[2], u.labels[3], u.labels[4],
                               u.labels[5]),
            0);
  return u;
}
// Makes the project's units metres.
inline void SetMetres() {
  const UnitTexts u = Units();
  ASSERT_EQ(DN_SetUnitSettings(u.foot, u.large, u.volume, 'M', 0, 0, u.labels[0], u.labels[1],
                               u.labels[2], u.labels[3], u.labels[4], u.labels[5]),
            0);
}

// Means, checks and closes the traverse.
inline void CloseTraverse() {
  int32_t error = -1, ok = -1, count = 0, possible = 0;
  ASSERT_EQ(DN_FieldTMeanInitTBM(&error, &ok), 0);
  ASSERT_EQ(error, 0);
  ASSERT_EQ(DN_FieldTComputeCheck(&count), 0);
  ASSERT_EQ(DN_FieldTClosure(&possible, &error), 0);
  ASSERT_EQ(error, 0);
}

// The hand-worked loop: point 1 at (1000, 1000, 50), by azimuths 0, 90, 180 and 270 for
// 100, 100, 100.05 and 100.1 (the first leg noted "IRON PIN", IH = THFS = 1.5), closing
// on 1 with a CB of 270; a side shot from 2 back on 1, angle right 90 for 10 (IH 0.00005).
inline void HandLoop() {
  AddPoint(1, 1000, 1000, 50);
  Rec first = Leg(1, 0, 2, 0, 100);
  first.text = "IRON PIN";
  first.ih = first.thfs = 1.5;
  Rec ss = SS(2, 1, 10, 90, 10);
  ss.angleCode = 20;
  ss.verticalCode = 8;
  ss.ih = 0.00005;
  Append({TY(1), first, Leg(2, 1, 3, 90, 100), Leg(3, 2, 4, 180, 100.05), Leg(4, 3, 1, 270, 100.1),
          Bearing(kCB, 270), ss});
}

// The hand-worked loop closed and adjusted by the compass rule.
inline void CompassLoop() {
  HandLoop();
  CloseTraverse();
  double length, azimuth;
  int32_t done, occupied, backsight;
  ASSERT_EQ(
      DN_FieldTDataAdjustment(0, 0, 0, 0, 1, 4, &length, &azimuth, &done, &occupied, &backsight),
      0);
}

class FieldT : public ::testing::Test {
protected:
  void SetUp() override {
    static TransactionContext *context = nullptr;
    if (!context) {
      ASSERT_EQ(DN_ContextCreate(&context), 0);
      TransactionContext *previous = nullptr;
      ASSERT_EQ(DN_SetTransactionContext(context, &previous), 0);
    }
    ASSERT_EQ(DN_CloseProject(), 0);
    ASSERT_EQ(DN_FieldTClear(), 0);
  }
  void TearDown() override { DN_FieldTClear(); }
};

} // namespace ashgrove::testing
