// Fixture of the set, pline and label-table tests: a current project with a record table
// and points placed by number.
#pragma once

#include <gtest/gtest.h>

#include "core/runtime/engine.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/runtime/settings.h"
#include "core/tests/rec_test_util.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

namespace curvestest {

class CurvesTest : public rectest::ProjectTest {
protected:
  CurvesTest() : ProjectTest({.host = true, .maxRecords = 20000, .maxPoints = 5000}) {}
  void SetUp() override {
    ProjectTest::SetUp();
    if (HasFatalFailure())
      return;
    ProjectSettings *s = settings_Get();
    ASSERT_NE(s, nullptr);
    s->display.arcChords = 10;
    s->display.spiralChords = 5;
    s->display.parabolaChords = 10;
    s->display.splineChords = 4;
  }
  // A point record with the given number; 0 when it could not be stored.
  int32_t Point(int32_t number, double x, double y, double z = 0) {
    int32_t error = 0, n = number;
    int32_t r = dntype_PtPut(0, 0, 0, &n, x, y, z, nullptr, &error);
    EXPECT_EQ(error, 0) << number;
    return r;
  }
};

} // namespace curvestest
