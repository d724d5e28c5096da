// A project with one road "R" and its roadway "W" on a 1000-long straight alignment "CL".
#pragma once

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "corvex.h"
#include "edit/tests/edit_project.h"
#include "roads/road.h"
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

  Road &road() { return road_Get()->roads[0]; }
  // A superelevation record of the roadway through the exports, its values as one array.
  int SaveSuper(const double (&v)[17], int32_t direction, int32_t element, int32_t kind,
                int32_t bit3, int32_t bit4, int32_t *index) {
    return DN_SaveSuper(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11],
                        v[12], v[13], v[14], v[15], v[16], road_, way_, direction, element, kind,
                        bit3, bit4, index);
  }
  int GetSuper(int32_t index, double (&v)[17], int32_t *direction, int32_t *element, int32_t *kind,
               int32_t *bit3, int32_t *bit4) {
    return DN_GetSuper(road_, way_, index, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                       &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16],
                       direction, element, kind, bit3, bit4);
  }
  // A surface of the road on a layer's points.
  int AddSurface(const char *layer, uint32_t flags, int material = -1) {
    RoadSurface s;
    std::strcpy(s.layer, layer);
    s.sourceFlags = flags;
    s.sourceValue = material;
    int index = -1;
    int32_t error = 0;
    EXPECT_EQ(road_SaveSurface(road_, 99, s, &index, &error), 1);
    return index;
  }
  // A saved section at a station with the points of surface 0 (and more surfaces), kept in
  // station order.
  void Saved(double station, std::vector<std::vector<GEO_Point>> lists = {}) {
    SavedXsection x;
    x.station = station;
    x.zone = 1;
    for (std::size_t i = 0; i < lists.size(); ++i) {
      SectionSurfaceList l;
      l.surface = static_cast<int32_t>(i);
      for (const GEO_Point &p : lists[i])
        l.points.push_back(PointListNode{p.x, p.y, 1, {}});
      if (!lists[i].empty())
        x.lists.push_back(l);
    }
    auto &v = road().sections;
    auto at = v.begin();
    while (at != v.end() && at->station < station)
      ++at;
    v.insert(at, x);
  }

  corvex::testing::CurrentProject project_;
  int road_ = -1, way_ = -1;
};
