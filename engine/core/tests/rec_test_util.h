// Helpers of the record table tests: records made the way the record-type modules make them.
#pragma once

#include <cstring>
#include <initializer_list>
#include <memory>

#include <gtest/gtest.h>

#include "core/runtime/engine.h"
#include "core/records/rec.h"
#include "core/runtime/undo.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

namespace rectest {

// What a ProjectTest sets up besides the current project under the engine lock.
struct ProjectOptions {
  bool host = false;       // install the fake host and clear it
  int32_t maxRecords = 0;  // when not 0, allocate the record table with these sizes
  int32_t maxPoints = 0;
  int32_t maxAlphaPoints = 0;
};

// Replaces `project` by a new current project; with maxRecords not 0 its record table gets
// these sizes.
inline void RenewProject(std::unique_ptr<corvex::testing::CurrentProject> &project,
                         int32_t maxRecords, int32_t maxPoints, int32_t maxAlphaPoints) {
  project.reset();
  project = std::make_unique<corvex::testing::CurrentProject>();
  ASSERT_GE(project->slot(), 0);
  if (maxRecords) {
    int32_t error = 0;
    rec_AllocTable(maxRecords, maxPoints, maxAlphaPoints, &error);
    ASSERT_EQ(error, 0);
  }
}

// Base fixture: holds the engine critical section and a current project for each test.
// A fixture adding its own SetUp calls ProjectTest::SetUp() first; its own TearDown calls
// ProjectTest::TearDown() last.
class ProjectTest : public ::testing::Test {
protected:
  explicit ProjectTest(ProjectOptions options = {}) : options_(options) {}

  void SetUp() override {
    engine_EnterCriticalSection();
    if (options_.host) {
      corvex::testing::FakeHost::Get().Install();
      corvex::testing::FakeHost::Get().Reset();
    }
    RenewProject(project_, options_.maxRecords, options_.maxPoints, options_.maxAlphaPoints);
  }
  // A new current project in place of the test's, made as SetUp makes it.
  void Renew() {
    RenewProject(project_, options_.maxRecords, options_.maxPoints, options_.maxAlphaPoints);
  }
  void TearDown() override {
    project_.reset();
    if (options_.host)
      corvex::testing::FakeHost::Get().Reset();
    engine_LeaveCriticalSection();
  }

  std::unique_ptr<corvex::testing::CurrentProject> project_;

private:
  ProjectOptions options_;
};

// A point record with its number entered in the point table.
inline int32_t AddPoint(int32_t pointNumber, double x, double y, double z, int flags = 0) {
  int32_t error = 0;
  int32_t r = rec_Add(corvex::POINT, flags, 0, &error);
  if (!r)
    return 0;
  rec_InitFlags(r, corvex::POINT, 1);
  auto *p = static_cast<PointBody *>(rec_GetBody(r));
  p->x = x;
  p->y = y;
  p->z = z;
  p->number = static_cast<uint32_t>(pointNumber);
  if (int32_t *entry = rec_PointEntry(pointNumber))
    *entry = r;
  return r;
}

// A line record (BL or SET) through the given points.
inline int32_t AddLine(int type, std::initializer_list<int32_t> points, int flags = 0) {
  int32_t error = 0;
  int countFlag = type == corvex::SET ? 64 : 8;
  int32_t r = rec_Add(type, flags | countFlag, static_cast<int>(points.size()), &error);
  if (!r)
    return 0;
  rec_InitFlags(r, type, 1);
  RecordBody *b = rec_GetBody(r);
  uint32_t *words = type == corvex::SET ? static_cast<SetBody *>(b)->Elements()
                                        : static_cast<BlBody *>(b)->Points();
  int i = 0;
  for (int32_t p : points)
    words[i++] = p < 0 ? (static_cast<uint32_t>(-p) | (1u << 26)) : static_cast<uint32_t>(p);
  return r;
}

inline int32_t AddOfType(int type, int flags = 0, int count = 0) {
  int32_t error = 0;
  int32_t r = rec_Add(type, flags, count, &error);
  if (r)
    rec_InitFlags(r, type, 1);
  return r;
}

} // namespace rectest
