// The fixture most drafting tests start from: a current project, the engine lock and the fake
// host installed and reset.
#pragma once

#include <algorithm>
#include <cstdint>

#include <gtest/gtest.h>

#include "core/runtime/engine.h"
#include "core/records/rec.h"
#include "drafting/device.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

namespace corvex::testing {

class DraftingTest : public ::testing::Test {
protected:
  CurrentProject project_;
  EngineLock lock_;
  FakeHost &host_ = FakeHost::Get();

  void SetUp() override {
    host_.Install();
    host_.Reset();
  }

  // A plot window wide enough for any test drawing, at a thousandth of a unit a plot unit,
  // and a record table when there is none yet.
  static void OpenWideWindow() {
    std::fill(plot_State().window, plot_State().window + 2, -1e9);
    std::fill(plot_State().window + 2, plot_State().window + 4, 1e9);
    plot_State().unitsX = plot_State().unitsY = 1e-3;
    EnsureRecordTable();
  }
  static void EnsureRecordTable() {
    int32_t error = 0;
    if (rec_Table()->maxRec == 0)
      rec_AllocTable(1000, 1000, 0, &error);
  }
};

} // namespace corvex::testing
