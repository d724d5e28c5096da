// A project with one road "R" and its roadway "W" on a 1000-long straight alignment "CL".
#pragma once

#include <gtest/gtest.h>

#include "corvex.h"
#include "edit/tests/edit_project.h"
#include "roads/road_tables.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

class OneRoadTest : public ::testing::Test {
protected:
  void SetUp() override {
    corvex::testing::FakeHost::Get().Reset();
    int32_t hal = -1, error = 0;
    ASSERT_EQ(DN_SaveHal(0, editrecs::Pline({{0, 0}, {1000, 0}}), "CL", &hal, &error), 0);
    int index = -1;
    ASSERT_EQ(road_SaveRoad("R", "", hal, &index, &error), 1);
    road_ = index;
    ASSERT_EQ(road_SaveRoadway(road_, "W", hal, -1, &index, &error), 1);
    way_ = index;
  }

  corvex::testing::CurrentProject project_;
  int road_ = -1, way_ = -1;
};
