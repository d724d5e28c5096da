// Roads, roadways, skips, surfaces, materials, design warnings, the road settings word and
// the new-project road state.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/file/project_defaults.h"
#include "core/records/layer.h"
#include "corvex.h"
#include "edit/tests/edit_project.h"
#include "roads/alignments.h"
#include "roads/haul.h"
#include "roads/module_blocks.h"
#include "roads/road_tables.h"
#include "suite_testing/failing_alloc.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;
using editrecs::Pline;

namespace {

// Fixture for the road table tests. The project_ member is built before SetUp runs, so a current
// project is already in place when the fake host is reset and when the test body starts. The
// helpers Hal, Road, Point and Settings wrap the calls the tests repeat. Road and Point are also
// names used outside the class, and inside it the helpers hide them.
class RoadTables : public ::testing::Test {
protected:
  // FakeHost::Get() hands out one shared recorder, so errors and data messages left by an earlier
  // test would upset the checks on counts and on empty lists unless they are cleared here.
  void SetUp() override { FakeHost::Get().Reset(); }

  // Saves a straight two-point HAL and returns its index. The check is EXPECT because the ASSERT
  // macros need a void function. On failure the test goes on, normally with the initial -1.
  int32_t Hal(const char *name, GEO_Point a, GEO_Point b) {
    int32_t hal = -1, error = 0;
    EXPECT_EQ(DN_SaveHal(0, Pline({a, b}), name, &hal, &error), 0);
    return hal;
  }
  // Saves a road on the given HAL and checks both the return code and the separate saved flag,
  // since the call reports through both.
  int32_t Road(const char *name, int32_t hal) {
    int32_t saved = 0, index = -1;
    EXPECT_EQ(DN_SaveRoad(name, "desc", hal, &saved, &index), 0);
    EXPECT_EQ(saved, 1);
    return index;
  }
  // Builds a significant point in memory without adding it to a road. What ref1 and ref2 mean
  // depends on the kind: for a roadway point they are the road and the roadway, for a HAL point
  // ref1 is the HAL.
  static Sigpt Point(int kind, int ref1, int ref2, double station = 0) {
    Sigpt p;
    p.kindWord = static_cast<uint16_t>(kind);
    p.ref1 = ref1;
    p.ref2 = ref2;
    p.station = station;
    p.zone = 1;
    return p;
  }
  // Reads all nineteen settings. Element i holds argument i + 1 of the call, so v[9] is argument
  // 10. The -7 seed makes an output that was left unwritten stand out from a real 0 or 1.
  std::vector<int32_t> Settings() {
    std::vector<int32_t> v(19, -7);
    EXPECT_EQ(DN_GetRoadsSettings(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8],
                                  &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16],
                                  &v[17], &v[18]),
              0);
    return v;
  }

  CurrentProject project_;
};

// The state is spoiled first so that each default checked has to come from project_NewDefaults.
// The pointer d is taken before that call and used after it, so the test relies on the road state
// being refilled in place.
TEST_F(RoadTables, NewProjectState) {
  RoadDesign *d = road_Get();
  d->settings.flags = 0xFFFFFFFFu;
  d->maxWarnings = 3;
  d->materials.resize(2);
  d->warnings.resize(4);
  int32_t error = 0;
  project_NewDefaults("x", &error);
  // Only the low 16 bits are set to defaults; the high half keeps the ones written above.
  EXPECT_EQ(d->settings.flags, 0xFFFF0000u | 0x99F3u);
  EXPECT_EQ(d->maxWarnings, 100);
  EXPECT_TRUE(d->materials.empty());
  EXPECT_TRUE(d->warnings.empty());
  EXPECT_EQ(d->dtm.value1, -9.99e29);
  const int32_t ints[6] = {-1, -1, 0, 12, 0, 11};
  EXPECT_EQ(std::memcmp(d->dtm.ints, ints, sizeof ints), 0);
  EXPECT_STREQ(d->dtm.texts[1], "*");
  // Drops the high half so that the settings are read from the default word alone. In 0x99F3 bits
  // 2 and 3 are clear, which gives the two zeros in the list. Bits 9 and 10 are clear as well but
  // read as 1, because those two are stored inverted.
  d->settings.flags &= 0xFFFFu;
  const std::vector<int32_t> expected = {1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                         1, 1, 1, 1, 1, 1};
  EXPECT_EQ(Settings(), expected);

  // Freeing empties every table.
  d->roads.resize(2);
  d->hals.resize(1);
  d->views.resize(1);
  road_FreeAll();
  EXPECT_TRUE(d->roads.empty() && d->hals.empty() && d->views.empty());
  // With no roads left the current road has to be -1, as any other value would index an empty
  // table.
  EXPECT_EQ(d->currentRoad, -1);
}

TEST_F(RoadTables, SettingsArgumentsAndTheCrossSectionViewOptions) {
  RoadDesign *d = road_Get();
  // Bits 13 and 16 are set beforehand to show that they survive the call, which has no argument
  // for either of them.
  d->settings.flags = 1u << 13 | 1u << 16;
  const int dirty = dn_db_GetDirty();
  // Argument 10 = 0 stores bit 9 (inverted); 11 = 1 leaves bit 10 clear.
  ASSERT_EQ(DN_SetRoadsSettings(1, 0, 5, -1, 1, 1, 1, 1, 1, 0, 1, 2, 0, 1, 0, 1, 0, 1, 0), 0);
  EXPECT_GT(dn_db_GetDirty(), dirty);
  // The values need not be 0 or 1: 5 sets bit 2 and 2 sets bit 11, while -1 leaves bit 3 clear.
  // Arguments 5 to 9 fill bits 4 to 8, which is 0x1F0.
  EXPECT_EQ(d->settings.flags, 1u | 1u << 2 | 0x1F0u | 1u << 9 | 1u << 11 | 1u << 13 | 1u << 16);
  std::vector<int32_t> v = Settings();
  EXPECT_EQ(v[9], 0);
  EXPECT_EQ(v[10], 1);
  EXPECT_EQ(v[11], 1);
  EXPECT_EQ(v[12], 0);
  // No cross-section view has been saved yet, so arguments 14 to 19 had nowhere to go and all six
  // read back as 1, even those passed as 0.
  EXPECT_EQ(std::vector<int32_t>(v.begin() + 13, v.end()), std::vector<int32_t>(6, 1));

  // With view 35: its bits 2, 4, 3, 5, 7, 8 follow arguments 14 to 19; the others stay.
  const double run[5] = {};
  const int fields[8] = {};
  const int16_t words[10] = {};
  ASSERT_TRUE(dn_roads_SaveRoadView(corvex::kRoadViewXsect, 0, run, run, fields, words));
  int index = -1;
  dn_roads_FindRoadView(corvex::kRoadViewXsect, &index);
  // Bits 0, 1 and 6 belong to no settings argument, so they must come through the next call
  // unchanged.
  d->views[static_cast<std::size_t>(index)].flags = 0x3 | 1u << 6;
  ASSERT_EQ(DN_SetRoadsSettings(1, 0, 5, -1, 1, 1, 1, 1, 1, 0, 1, 2, 0, 1, 0, 1, 0, 1, 0), 0);
  // Arguments 14 to 19 are 1, 0, 1, 0, 1, 0 and map to bits 2, 4, 3, 5, 7, 8 in that order. Bits
  // 2, 3 and 7 are therefore set and 4, 5 and 8 are clear. The mapping is not in ascending order:
  // argument 15 is bit 4 and argument 16 is bit 3.
  EXPECT_EQ(d->views[static_cast<std::size_t>(index)].flags, 0x3 | 1u << 6 | 1u << 2 | 1u << 3 |
                                                                 1u << 7);
  v = Settings();
  EXPECT_EQ(std::vector<int32_t>(v.begin() + 13, v.end()),
            (std::vector<int32_t>{1, 0, 1, 0, 1, 0}));
}

TEST_F(RoadTables, RoadsAndRoadways) {
  const int32_t hal = Hal("CL", {0, 0}, {0, 100});
  const int32_t a = Road("Main", hal);
  const int32_t b = Road("main", hal); // case-sensitive: another road
  EXPECT_EQ(b, 1);
  int32_t index = -1, found = -1, h = 0;
  ASSERT_EQ(DN_FindNameRoad("Main", &h, &index), 0);
  EXPECT_EQ(index, a);
  EXPECT_EQ(h, hal);
  // A name that is not found is still a successful call; the index of -1 is what tells the caller.
  ASSERT_EQ(DN_FindNameRoad("MAIN", &h, &index), 0);
  EXPECT_EQ(index, -1);

  int32_t result = 0;
  // Position 99 is past the end of an empty list, so the roadway is appended and becomes number 0,
  // as the lookup of "Left" below confirms.
  ASSERT_EQ(DN_SaveRoadway(a, 99, hal, -1, "Left", &result), 0);
  EXPECT_EQ(result, 1);
  // Seeded with 9 so that the zeros checked below must have been written by the call.
  int32_t c[4] = {9, 9, 9, 9};
  char file[256];
  ASSERT_EQ(DN_GetRoadwayDesignCriteria(a, 0, &c[0], &c[1], &c[2], &c[3], file), 0);
  EXPECT_EQ(std::vector<int32_t>(c, c + 4), std::vector<int32_t>(4, 0));
  EXPECT_STREQ(file, "aashto.lut");
  ASSERT_EQ(DN_SetRoadwayDesignCriteria(a, 0, 1, 2, 3, 4, "my.lut"), 0);
  ASSERT_EQ(DN_GetRoadwayDesignCriteria(a, 0, &c[0], &c[1], &c[2], &c[3], file), 0);
  EXPECT_EQ(c[3], 4);
  EXPECT_STREQ(file, "my.lut");
  EXPECT_EQ(DN_GetRoadwayDesignCriteria(a, 1, &c[0], &c[1], &c[2], &c[3], file), -1);
  // For a missing roadway the index comes back as 1, the number of roadways, and not as -1.
  // Callers have to test found before they use the index.
  ASSERT_EQ(DN_GetRoadwayIndex(a, "Right", &found, &index), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(index, 1);
  ASSERT_EQ(DN_GetRoadwayIndex(a, "Left", &found, &index), 0);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(index, 0);

  char name[corvex::kRoadNameLen], description[256];
  int32_t roadways = 0, sections = 0, skips = 0;
  ASSERT_EQ(DN_GetRoad(a, name, description, &h, &roadways, &sections, &skips, &result), 0);
  EXPECT_EQ(result, 1);
  EXPECT_STREQ(name, "Main");
  EXPECT_STREQ(description, "desc");
  EXPECT_EQ(roadways, 1);
  // A road index out of range is not an error for DN_GetRoad: it returns 0, clears the result flag
  // and fills in empty values, unlike the roadway getters, which return -1.
  ASSERT_EQ(DN_GetRoad(7, name, description, &h, &roadways, &sections, &skips, &result), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(h, -1);
  EXPECT_STREQ(name, "");
  // Invalid indices: -1 and no report; only the road editors report, on failure.
  EXPECT_EQ(DN_EditRoad(7, hal, "X", ""), -1);
  EXPECT_EQ(DN_GetRoadway(a, 5, &h, &h, &h, &h, &h, name), -1);
  EXPECT_TRUE(FakeHost::Get().errors.empty());
}

TEST_F(RoadTables, TheRoadEditorsReportAFailedAllocation) {
  const int32_t hal = Hal("CL", {0, 0}, {0, 100});
  const int32_t road = Road("Main", hal);
  // Two hundred characters are too many for the small buffer inside a typical string, so storing
  // the description needs the heap. The text itself is built before allocations start to fail.
  const std::string longText(200, 'd');
  FakeHost::Get().errors.reserve(4); // the fake host records without allocating
  // Nothing between this call and StopFailingAllocations may need memory for the test's own use.
  // That is why the results go into plain integers and are checked only afterwards.
  suite::testing::FailAllocationsAfter(0);
  const int edited = DN_EditRoad(road, hal, "Main", longText.c_str());
  // Both outputs start at 5 to show that the failing save writes 0 and -1 itself.
  int32_t saved = 5, index = 5;
  const int added = DN_SaveRoad("Other", "x", hal, &saved, &index);
  suite::testing::StopFailingAllocations();
  EXPECT_EQ(edited, -1);
  EXPECT_EQ(added, -1);
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(index, -1);
  // The failed save must not leave a half-made road in the table.
  EXPECT_EQ(road_GetNumberRoad(), 1);
  const auto &errors = FakeHost::Get().errors;
  // One report for the failed edit and one for the failed save.
  ASSERT_EQ(errors.size(), 2u);
  for (const auto &e : errors) {
    EXPECT_EQ(e.code, 1);
    EXPECT_EQ(e.module, "dn_rdjob");
  }
}

TEST_F(RoadTables, DeletingRoadsAndRoadwaysFixesSignificantPoints) {
  const int32_t hal = Hal("CL", {0, 0}, {0, 100});
  Road("R0", hal);
  Road("R1", hal);
  RoadDesign *d = road_Get();
  d->roads[0].roadways.resize(3);
  d->roads[1].roadways.resize(1);
  using corvex::kSigptRoadway;
  // All the points sit on road 1, so the fixes have to reach other roads than the one being
  // edited. They name roadway 0 of road 1, roadways 1 and 2 of road 0, and HAL 1.
  d->roads[1].sigpts = {Point(kSigptRoadway, 1, 0), Point(kSigptRoadway, 0, 1),
                        Point(kSigptRoadway, 0, 2), Point(corvex::kSigptHal, 1, 0)};
  // Roadway 1 of road 0 goes: its point goes, the one on roadway 2 shifts.
  int32_t result = 0;
  ASSERT_EQ(DN_DeleteRoadway(0, 1, &result), 0);
  EXPECT_EQ(result, 1);
  ASSERT_EQ(d->roads[1].sigpts.size(), 3u);
  EXPECT_EQ(d->roads[1].sigpts[1].ref2, 1);
  // Road 0 goes: points naming it go with its roadways, those naming road 1 name road 0.
  ASSERT_EQ(DN_DeleteRoad(0, &result), 0);
  // The former road 1 is now road 0. Of its three points the one naming the deleted road is gone,
  // and the roadway point that named road 1 has ref1 lowered from 1 to 0.
  ASSERT_EQ(d->roads.size(), 1u);
  ASSERT_EQ(d->roads[0].sigpts.size(), 2u);
  EXPECT_EQ(d->roads[0].sigpts[0].ref1, 0);
  EXPECT_EQ(d->roads[0].sigpts[1].ref1, 1); // a HAL point keeps its HAL
  EXPECT_EQ(d->currentRoad, 0);
  // An index out of range returns 0 with result 0, so the result has to be read to know whether a
  // road was deleted.
  ASSERT_EQ(DN_DeleteRoad(4, &result), 0);
  EXPECT_EQ(result, 0);
}

TEST_F(RoadTables, SkipsAndTheirSignificantPoints) {
  const int32_t road = Road("R", Hal("CL", {0, 0}, {0, 500}));
  int32_t index = -1, error = 0;
  ASSERT_TRUE(road_SaveSkip(road, 100, 200, 1, 1, "bridge", &index, &error));
  ASSERT_TRUE(road_SaveSkip(road, 300, 350, 1, 1, "tunnel", &index, &error));
  EXPECT_EQ(index, 1);
  // The answer is a state and not a skip number: 1 inside, 0 outside and -1 at an end within
  // tolerance. Station 150 lies in skip 0 and gives 1, and 100.00005 is close enough to 100 to
  // count as the end.
  const struct {
    double station;
    int expected;
  } cases[] = {{150, 1}, {100.00005, -1}, {199.99995, -1}, {250, 0}, {50, 0}, {320, 1}, {400, 0}};
  for (const auto &c : cases)
    EXPECT_EQ(road_StationInSkip(road, c.station, 1), c.expected) << c.station;
  // Ranges: an end inside, both ends on skip ends, a skip inside the range, the range inside
  // a skip (by tolerance on both ends of 100-200 it counts as both on ends).
  EXPECT_EQ(road_RangeInSkip(road, 90, 150), 1);
  // The range 200-300 is exactly the gap between the two skips, yet it counts because both of its
  // ends are skip ends. The range 210-290 lies in the same gap, touches neither end and gives 0.
  EXPECT_EQ(road_RangeInSkip(road, 200, 300), 1);
  EXPECT_EQ(road_RangeInSkip(road, 250, 400), 1);
  EXPECT_EQ(road_RangeInSkip(road, 210, 290), 0);
  EXPECT_EQ(road_RangeInSkip(road, 0, 90), 0);

  RoadDesign *d = road_Get();
  Sigpt skipPoint = Point(corvex::kSigptSkip, 0, 0, 100);
  // The named point at 120 lies inside the skip and serves as a control: neither editing nor
  // deleting the skip may touch it.
  d->roads[0].sigpts = {skipPoint, Point(corvex::kSigptNamed, 0, 0, 120)};
  ASSERT_TRUE(road_EditSkip(road, 0, 110, 200, 1, 1, "bridge 2"));
  EXPECT_EQ(d->roads[0].sigpts[0].station, 110);
  EXPECT_EQ(d->roads[0].sigpts[0].description, "bridge 2");
  ASSERT_TRUE(road_DeleteSkip(road, 0));
  ASSERT_EQ(d->roads[0].sigpts.size(), 1u);
  EXPECT_EQ(d->roads[0].sigpts[0].station, 120);
  EXPECT_EQ(road_GetNumberSkips(road), 1);
}

// Materials are referred to by index from many tables. Deleting number 1 must turn each reference
// to 1 into -1, lower each 2 to 1 and leave 0 alone. The test plants 1s and 2s in the tables and
// checks them one by one; a new table that holds material indices needs the same treatment.
TEST_F(RoadTables, DeletingAMaterialFixesEveryReference) {
  int32_t index = -1, error = 0;
  for (const char *name : {"Top", "Base", "Rock"})
    ASSERT_EQ(DN_SaveMaterial(1.1, 1, 0, 3, name, &index, &error), 0);
  RoadDesign *d = road_Get();
  d->roads.resize(1);
  // The struct keyword is needed because the fixture's Road method hides the type of that name.
  // The reference stays valid because the road table is not resized after this point.
  struct Road &r = d->roads[0];
  Sit on1, on2;
  on1.sitMaterial = 1;
  on2.sitMaterial = 2;
  d->sitBuffer = {on1, on2};
  r.templates.resize(1);
  r.templates[0].sits[0] = {on2};
  r.roadways.resize(1);
  r.roadways[0].templates[1].resize(1);
  r.roadways[0].templates[1][0].sits[1] = {on1};
  RoadSurface s1, s2;
  s1.sourceValue = 1;
  s2.sourceValue = 2;
  r.surfaces = {s1, s2};
  d->projectSurfaces = {s2};
  r.haulMaterials.resize(2);
  r.haulMaterials[0].material = 1;
  r.haulMaterials[1].material = 2;
  r.massHauls.resize(1);
  r.massHauls[0].volumes[0].resize(1);
  r.massHauls[0].volumes[0][0].material = 2;
  r.massHauls[0].volumes[1].resize(1);
  r.massHauls[0].volumes[1][0].material = 1;
  d->shapeGroups.resize(1);
  d->shapeGroups[0].shapes.resize(1);
  Shape &shape = d->shapeGroups[0].shapes[0];
  shape.shapeMaterial1 = 1;
  shape.shapeMaterial2 = 2;
  // Material 0 is below the deleted one, so this reference must keep its value.
  shape.shapeMaterial3 = 0;

  ASSERT_EQ(DN_DeleteMaterial(1), 0);
  EXPECT_EQ(d->materials.size(), 2u);
  EXPECT_EQ(d->sitBuffer[0].sitMaterial, -1);
  EXPECT_EQ(d->sitBuffer[1].sitMaterial, 1);
  EXPECT_EQ(r.templates[0].sits[0][0].sitMaterial, 1);
  EXPECT_EQ(r.roadways[0].templates[1][0].sits[1][0].sitMaterial, -1);
  EXPECT_EQ(r.surfaces[0].sourceValue, -1);
  EXPECT_EQ(r.surfaces[1].sourceValue, 1);
  EXPECT_EQ(d->projectSurfaces[0].sourceValue, 1);
  EXPECT_EQ(r.haulMaterials[0].material, -1);
  EXPECT_EQ(r.haulMaterials[1].material, 1);
  EXPECT_EQ(r.massHauls[0].volumes[0][0].material, 1);
  EXPECT_EQ(r.massHauls[0].volumes[1][0].material, -1);
  EXPECT_EQ(shape.shapeMaterial1, -1);
  EXPECT_EQ(shape.shapeMaterial2, 1);
  EXPECT_EQ(shape.shapeMaterial3, 0);

  double factor = 0;
  int32_t f0 = 0, f1 = 0, colour = 0;
  char name[corvex::kRoadNameLen];
  ASSERT_EQ(DN_GetMaterial(1, &factor, &f0, &f1, &colour, name), 0);
  // Rock was number 2 and has moved down into slot 1.
  EXPECT_STREQ(name, "Rock");
  EXPECT_EQ(DN_GetMaterial(2, &factor, &f0, &f1, &colour, name), -1);
  // The failing call still writes its outputs. The call before it read Rock's factor of 1.1 and
  // colour of 3, so the 1s and the empty name seen here are defaults set on failure.
  EXPECT_EQ(factor, 1);
  EXPECT_EQ(colour, 1);
  EXPECT_STREQ(name, "");
  int32_t found = 0;
  ASSERT_EQ(DN_FindMaterial("rock", &index, &found), 0);
  // Material names are case-sensitive, so "rock" does not find "Rock". The index then holds the
  // material count, 2, and not -1.
  EXPECT_EQ(found, 0);
  EXPECT_EQ(index, 2);
}

TEST_F(RoadTables, SurfaceListsAndSavedSectionIndices) {
  const int32_t hal = Hal("CL", {0, 0}, {0, 100});
  Road("R0", hal);
  Road("R1", hal);
  RoadDesign *d = road_Get();
  // Makes a saved section with one empty list for each surface index given, as only the indices
  // matter here.
  auto section = [](std::vector<int> surfaces) {
    SavedXsection x;
    for (int s : surfaces)
      x.lists.push_back({s, {}});
    return x;
  };
  int32_t index = -1;
  ASSERT_EQ(DN_SaveSurface(0, 0, 0, 0, 0, 0, 0, "ground", &index), 0);
  ASSERT_EQ(DN_SaveSurface(0, 5, 0, 0, 0, 0, 0, "rock", &index), 0);
  EXPECT_EQ(index, 1); // clamped to the end
  // Layer names are stored in upper case, so "Ground" duplicates the earlier "ground" and is
  // refused.
  EXPECT_EQ(DN_SaveSurface(0, 0, 0, 0, 0, 0, 0, "Ground", &index), -1);
  d->roads[0].sections = {section({0, 1})};
  d->roads[1].sections = {section({0, 1})};
  // Inserting at 1 raises this road's indices at or above 1 only.
  ASSERT_EQ(DN_SaveSurface(0, 1, 1, 1, 0, 1, 9, "clay", &index), 0);
  // Road 0 now has GROUND, CLAY, ROCK, so its section list for ROCK moves from 1 to 2.
  EXPECT_EQ(d->roads[0].sections[0].lists[1].surface, 2);
  EXPECT_EQ(d->roads[1].sections[0].lists[1].surface, 1);
  int32_t kind = 0, f2 = 0, f3 = 0, f4 = 0, material = 0;
  char layer[corvex::kRoadNameLen];
  ASSERT_EQ(DN_GetSurface(0, 1, &kind, &f2, &f3, &f4, &material, layer), 0);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(f2, 1);
  EXPECT_EQ(f4, 1);
  EXPECT_EQ(material, -1); // outside the material table
  EXPECT_STREQ(layer, "CLAY");
  EXPECT_EQ(d->roads[0].surfaces[1].layerIndex, -1);
  // A move fixes every road's sections.
  ASSERT_EQ(DN_MoveSurface(0, 0, 9), 0); // to the end: GROUND, CLAY, ROCK -> CLAY, ROCK, GROUND
  EXPECT_STREQ(d->roads[0].surfaces[2].layer, "GROUND");
  EXPECT_EQ(d->roads[0].sections[0].lists[0].surface, 2);
  EXPECT_EQ(d->roads[0].sections[0].lists[1].surface, 1);
  // The move maps 0 to 2, 1 to 0 and 2 to 1. Road 0 held 0 and 2 and now holds 2 and 1; road 1
  // held 0 and 1 and now holds 2 and 0, although its own surface list was not touched.
  EXPECT_EQ(d->roads[1].sections[0].lists[0].surface, 2);
  EXPECT_EQ(d->roads[1].sections[0].lists[1].surface, 0);
  // A delete drops the lists of that surface and lowers later indices.
  int32_t result = 0;
  ASSERT_EQ(DN_DeleteSurface(0, 1, &result), 0);
  ASSERT_EQ(d->roads[0].sections[0].lists.size(), 1u);
  // Surface 1 was ROCK, so its list goes, and the list for GROUND drops from 2 to 1.
  EXPECT_EQ(d->roads[0].sections[0].lists[0].surface, 1);
  EXPECT_EQ(DN_DeleteSurface(0, 5, &result), -1);
  // The editor keeps the name.
  EXPECT_EQ(DN_EditSurface(0, 0, 0, 0, 1, 0, -1, "GROUND"), -1);
  ASSERT_EQ(DN_EditSurface(0, 0, 0, 0, 1, 0, -1, "clay"), 0);
  // Only the third of the four flag arguments was 1, and it is stored as bit 3, value 8.
  EXPECT_EQ(d->roads[0].surfaces[0].sourceFlags, 8u);

  // Road -1: the project list.
  ASSERT_EQ(DN_SaveSurface(-1, 0, 0, 0, 0, 0, 0, "top", &index), 0);
  int32_t count = 0;
  DN_GetNumberSurfaces(-1, &count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(road_ResolveSurfaceIndex(0, 1), -1); // GROUND is not in the project list
  EXPECT_EQ(road_ResolveSurfaceIndex(0, 0), -1);
  // The name is written straight into the table because the editor refuses to change it.
  std::strcpy(d->roads[0].surfaces[0].layer, "top");
  EXPECT_EQ(road_ResolveSurfaceIndex(0, 0), 0);
  // With this flag set the road's own index is returned as it is, without a lookup in the project
  // list: 1 gave -1 above and now gives 1.
  d->roads[0].surfaceFlags = 1;
  EXPECT_EQ(road_ResolveSurfaceIndex(0, 1), 1);
}

TEST_F(RoadTables, LoadingSurfaceModels) {
  const int32_t road = Road("R", Hal("CL", {0, 0}, {0, 100}));
  int32_t error = 0, index = -1;
  RoadSurface s;
  std::strcpy(s.layer, "NOWHERE");
  ASSERT_TRUE(road_SaveSurface(road, 0, s, &index, &error));
  // A missing layer is reported twice over: by the negative return value and by a data message
  // with the positive code and the layer name.
  EXPECT_EQ(road_LoadSurfaceModel(road, 0), -22);
  ASSERT_EQ(FakeHost::Get().dataMessages.size(), 1u);
  EXPECT_EQ(FakeHost::Get().dataMessages[0].first, 22);
  EXPECT_STREQ(static_cast<const char *>(FakeHost::Get().dataMessages[0].second), "NOWHERE");

  const int layer = layer_Add("Ground", 3, 3, 2, 1, 0, 1, 0, &error);
  int32_t n = 1;
  for (const GEO_Point p : {GEO_Point{0, 0}, GEO_Point{10, 0}, GEO_Point{10, 10}, GEO_Point{0, 10}})
    editrecs::Point(n++, p.x, p.y, 5, layer);
  RoadSurface depth;
  // This source flag alone makes the load fail with -3. The same surface loads further down once
  // the flag is cleared.
  depth.sourceFlags = 1;
  std::strcpy(depth.layer, "GROUND");
  RoadDesign *d = road_Get();
  d->roads[0].surfaces.clear();
  ASSERT_TRUE(road_SaveSurface(road, 0, depth, &index, &error));
  EXPECT_EQ(road_LoadSurfaceModel(road, 0), -3);
  EXPECT_EQ(FakeHost::Get().dataMessages.back().first, 3);
  // The layer was found: index, colour and line type stand.
  EXPECT_EQ(d->roads[0].surfaces[0].layerIndex, layer);
  EXPECT_EQ(d->roads[0].surfaces[0].linetype, 2);

  d->roads[0].surfaces[0].sourceFlags = 0;
  ASSERT_EQ(road_LoadSurfaceModel(road, 0), 0);
  const RoadSurface &loaded = d->roads[0].surfaces[0];
  EXPECT_TRUE(loaded.sourceFlags & corvex::kSurfaceLoaded);
  ASSERT_NE(loaded.wendrel.get(), nullptr);
  // The model must hold at least the four corner points placed on the layer.
  EXPECT_GE(loaded.wendrel.get()->count, 4);
  road_FreeSurfaceModels();
  EXPECT_FALSE(loaded.sourceFlags & corvex::kSurfaceLoaded);
  EXPECT_EQ(loaded.wendrel.get(), nullptr);
  EXPECT_EQ(loaded.layerIndex, -1);

  // The layer hooks: rename and find case-insensitively.
  road_RenameSurfaceLayer("ground", "EARTH");
  EXPECT_STREQ(loaded.layer, "EARTH");
  EXPECT_TRUE(road_IsSurfaceLayer("earth"));
  EXPECT_FALSE(road_IsSurfaceLayer("ground"));
}

TEST_F(RoadTables, DesignWarnings) {
  const int dirty = dn_db_GetDirty();
  int32_t error = 0;
  // The returned pointer leads to the warning's sixteen detail words, which start at -1 for the
  // caller to fill. It is used here before the next warning is added, since a growing table may
  // move its entries.
  int32_t *detail = road_AddWarning(1110, 2, 150, 1.5, 2.5, &error);
  ASSERT_NE(detail, nullptr);
  for (int k = 0; k < 16; ++k)
    EXPECT_EQ(detail[k], -1);
  detail[3] = 42;
  // Ninety-nine more reach the limit of 100 that a new project sets. The next one is refused with
  // a null pointer and the count stays at 100, so callers must check for null.
  for (int k = 1; k < 100; ++k)
    ASSERT_NE(road_AddWarning(1108, 0, k, 0, 0, &error), nullptr);
  EXPECT_EQ(road_AddWarning(1108, 0, 0, 0, 0, &error), nullptr);
  int32_t count = 0;
  DN_NumberRoadsWarnings(&count);
  EXPECT_EQ(count, 100);
  double station = 0, v1 = 0, v2 = 0;
  int32_t code = 0, kind = 0, words[16] = {};
  ASSERT_EQ(DN_GetRoadsWarning(0, &station, &v1, &v2, &code, &kind, words), 0);
  EXPECT_EQ(code, 1110);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(station, 150);
  EXPECT_EQ(v2, 2.5);
  // The value written through the pointer is read back from the table, so the pointer led to the
  // stored warning and not to a copy.
  EXPECT_EQ(words[3], 42);
  EXPECT_EQ(words[4], -1);
  EXPECT_EQ(DN_GetRoadsWarning(100, &station, &v1, &v2, &code, &kind, words), -1);
  ASSERT_EQ(DN_DeleteRoadsWarnings(), 0);
  DN_NumberRoadsWarnings(&count);
  EXPECT_EQ(count, 0);
  // Adding and deleting warnings does not mark the project as changed.
  EXPECT_EQ(dn_db_GetDirty(), dirty);
}

TEST_F(RoadTables, StationsBetweenTheRoadAndItsRoadways) {
  const int32_t road = Road("R", Hal("CL", {0, 0}, {200, 0}));
  const int32_t other = Hal("Cross", {120, -100}, {120, 100});
  int32_t result = 0;
  ASSERT_EQ(DN_SaveRoadway(road, -1, 0, -1, "Same", &result), 0);
  // Position -1 appends, so this roadway is number 1 and "Same" is number 0.
  ASSERT_EQ(DN_SaveRoadway(road, -1, other, -1, "Other", &result), 0);
  double station = 0;
  int32_t zone = 0;
  ASSERT_EQ(DN_LocateStationRoad(37.5, road, 0, 3, &station, &zone), 0);
  EXPECT_EQ(station, 37.5); // the same HAL: the input
  EXPECT_EQ(zone, 3);
  // Station 100 is (100, 0); on the other HAL that is 100 from its start.
  ASSERT_EQ(DN_LocateStationRoad(100, road, 1, 1, &station, &zone), 0);
  EXPECT_NEAR(station, 100, 1e-9);
  EXPECT_EQ(zone, 1);
  // An offset of 10 on the road's HAL moves the point right (to y = -10).
  int32_t index = 0, error = 0;
  ASSERT_EQ(DN_SaveHalOffset(0, 10, 0, 1, &index, &error), 0);
  ASSERT_EQ(DN_LocateStationRoad(100, road, 1, 1, &station, &zone), 0);
  // The offset point (100, -10) meets the other HAL at (120, -10), which is 90 from its start at y
  // = -100.
  EXPECT_NEAR(station, 90, 1e-9);
  ASSERT_EQ(DN_LocateStationRoadway(90, road, 1, 1, &station, &zone), 0);
  // The way back is not the inverse. Station 90 is the point (120, -10), which lies at 120 along
  // the road's HAL, not at the 100 the trip began with.
  EXPECT_NEAR(station, 120, 1e-9);
}

TEST_F(RoadTables, CurrentWendrelListOfTheRoadViews) {
  Wendrel list[2]{};
  ASSERT_EQ(DN_SetCurrPoly(list, 2), 0);
  RoadViewState *v = corvex::CurrentBlock<RoadViewState>(corvex::kRoadViewBlock);
  ASSERT_NE(v, nullptr);
  // The view block keeps the caller's pointer and does not copy the list, so the list must outlive
  // its use there.
  EXPECT_EQ(v->polys, list);
  EXPECT_EQ(v->polyCount, 2);
  ASSERT_EQ(DN_SetCurrPoly(list, 0), 0);
  EXPECT_EQ(v->polys, nullptr);
  EXPECT_EQ(v->polyCount, 0);
  ASSERT_EQ(DN_SetCurrPoly(list, 1), 0);
  // A null list clears the count even though 1 was passed. It also leaves the block without a
  // pointer to the local array when the test ends.
  ASSERT_EQ(DN_SetCurrPoly(nullptr, 1), 0);
  EXPECT_EQ(v->polyCount, 0);
}

} // namespace
