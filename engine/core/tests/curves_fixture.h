// Fixture of the set, pline and label-table tests: a current project with a record table
// and points placed by number.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "core/engine.h"
#include "core/points.h"
#include "core/rec.h"
#include "core/settings.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

namespace curvestest {

class CurvesTest : public ::testing::Test {
protected:
  void SetUp() override {
    engine_EnterCriticalSection();
    corvex::testing::FakeHost::Get().Install();
    corvex::testing::FakeHost::Get().Reset();
    project_ = std::make_unique<corvex::testing::CurrentProject>();
    ASSERT_GE(project_->slot(), 0);
    int32_t error = 0;
    rec_AllocTable(20000, 5000, 0, &error);
    ASSERT_EQ(error, 0);
    ProjectSettings *s = settings_Get();
    ASSERT_NE(s, nullptr);
    s->display.arcChords = 10;
    s->display.spiralChords = 5;
    s->display.parabolaChords = 10;
    s->display.splineChords = 4;
  }
  void TearDown() override {
    project_.reset();
    engine_LeaveCriticalSection();
  }
  // A point record with the given number; 0 when it could not be stored.
  int32_t Point(int32_t number, double x, double y, double z = 0) {
    int32_t error = 0, n = number;
    int32_t r = dntype_PtPut(0, 0, 0, &n, x, y, z, nullptr, &error);
    EXPECT_EQ(error, 0) << number;
    return r;
  }
  std::unique_ptr<corvex::testing::CurrentProject> project_;
};

} // namespace curvestest
