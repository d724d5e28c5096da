// Horizontal and vertical alignments: station equations worked out by hand (increasing and
// decreasing zones, start stations inside a later zone), offsets, locating, cross lines,
// deletions with their reference fixes, scratch HALs and the export shell.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/records/layer.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "corvex.h"
#include "edit/tests/edit_project.h"
#include "roads/alignments.h"
#include "roads/haul.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;
using editrecs::Pline;

namespace {

// Drives the alignment calls against a small project and compares the results with stations,
// offsets and indices worked out by hand. A test draws a pline, saves it as a HAL through AddHal,
// adds equations or offsets, then converts between length and station with the Length and Station
// helpers. Tests about references write straight into the design that road_Get() returns and read
// the same structure back after the call. The DN_ calls checked here answer 0 or -1, while several
// road_ functions answer true or false or a pointer, so the expectations differ by prefix.
class Alignments : public ::testing::Test {
protected:
  void SetUp() override { FakeHost::Get().Reset(); }

  // A HAL on a pline along +y (or +x) from the origin.
  int32_t AddHal(const char *name, double length = 1000, bool alongX = false) {
    const int32_t r = alongX ? Pline({{0, 0}, {length, 0}}) : Pline({{0, 0}, {0, length}});
    int32_t hal = -1, error = 0;
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only stand in a function
    // returning void. If the save fails, the test goes on with whatever index the call left in
    // hal.
    EXPECT_EQ(DN_SaveHal(0, r, name, &hal, &error), 0);
    EXPECT_EQ(error, 0);
    return hal;
  }
  void AddEquation(int32_t hal, double back, double ahead, int direction) {
    int32_t index = -1, error = 0;
    // A failed ASSERT here leaves only this helper. The calling test carries on, so a bad equation
    // also shows up as wrong lengths further down.
    ASSERT_EQ(DN_SaveStationEquation(back, ahead, direction, hal, &index, &error), 0);
  }
  double Length(int32_t hal, double station, int zone) {
    double length = -1;
    EXPECT_EQ(DN_StationToLengthHal(station, zone, hal, &length), 0) << station << ":" << zone;
    return length;
  }
  std::pair<double, int> Station(int32_t hal, double length) {
    double station = -1;
    int32_t zone = -1;
    EXPECT_EQ(DN_LengthToStationHal(length, hal, &station, &zone), 0) << length;
    return {station, zone};
  }

  // gtest makes a new fixture object for each test, so indices start again from 0 every time. As a
  // member the project exists before SetUp runs, and the host is therefore reset after the project
  // is built.
  CurrentProject project_;
};

// The equation (120, 200, 1) ends zone 1 at back station 120 and starts zone 2 at ahead station
// 200, counting up. Length 130 is thus 10 past the equation and reads 200 + 10 = 210 in zone 2.
TEST_F(Alignments, OneIncreasingEquationFromStartZero) {
  const int32_t hal = AddHal("CL");
  // No equations: the input comes back, zone 1.
  EXPECT_EQ(Station(hal, 77.5), std::make_pair(77.5, 1));
  EXPECT_DOUBLE_EQ(Length(hal, 77.5, 1), 77.5);

  int32_t index = -1, error = 0;
  ASSERT_EQ(DN_SaveStationEquation(120, 200, 1, hal, &index, &error), 0);
  EXPECT_EQ(index, 0);
  // Zone 2 starts at 200 for length 120: 210 is 10 further.
  EXPECT_DOUBLE_EQ(Length(hal, 210, 2), 130);
  EXPECT_EQ(Station(hal, 130), std::make_pair(210.0, 2));
  // Less than 0.0001 past the back station stays in zone 1.
  const auto near = Station(hal, 120.00005);
  EXPECT_DOUBLE_EQ(near.first, 120.00005);
  EXPECT_EQ(near.second, 1);
  // 150 lies in no zone (the gap between 120 and 200): refused, the station stays put.
  double length = 0;
  // Zones count from 1, so the 0 names none and the station has to be found in one of them. On
  // refusal the output holds the station passed in, so a caller must test the return value before
  // using it as a length.
  EXPECT_EQ(DN_StationToLengthHal(150, 0, hal, &length), -1);
  EXPECT_DOUBLE_EQ(length, 150);
  EXPECT_EQ(DN_StationToLengthHal(250, 3, hal, &length), -1); // no zone 3

  // Saving the same back station replaces the equation in place.
  ASSERT_EQ(DN_SaveStationEquation(120, 300, 1, hal, &index, &error), 0);
  EXPECT_EQ(index, 0);
  int32_t count = 0;
  DN_GetNumberEquations(hal, &count);
  EXPECT_EQ(count, 1);
  double back = 0, ahead = 0;
  int32_t direction = 0;
  ASSERT_EQ(DN_GetStationEquation(hal, 0, &back, &ahead, &direction), 0);
  EXPECT_EQ(ahead, 300);
  EXPECT_EQ(DN_FindStationEquation(120, hal, &index), 0);
  EXPECT_EQ(DN_FindStationEquation(120.00001, hal, &index), -1); // exact only
  // A search without a match still sets the index, here to 1, the number of equations held.
  EXPECT_EQ(index, 1);
  EXPECT_EQ(DN_GetStationEquation(hal, 1, &back, &ahead, &direction), -1);
  // A failed read overwrites its outputs with 0, 0 and direction 1; ahead held 300 from the read
  // before.
  EXPECT_EQ(back, 0);
  EXPECT_EQ(ahead, 0);
  EXPECT_EQ(direction, 1);
}

TEST_F(Alignments, StartStationInTheSecondZone) {
  const int32_t hal = AddHal("CL");
  AddEquation(hal, 120, 200, 1);
  int32_t error = 0;
  char name[corvex::kRoadNameLen];
  // Only the start station changes, to 250; the record and the name are passed back as they were.
  // Since 250 is past the ahead station 200, the alignment now begins inside zone 2, and zone 1 is
  // reached by counting backwards.
  ASSERT_EQ(DN_EditHal(250, hal, road_Get()->hals[0].recordIndex, "CL", &error), 0);
  double start = 0;
  int32_t offsets = 0, equations = 0, record = 0;
  ASSERT_EQ(DN_GetHal(hal, &start, &offsets, &equations, &record, name), 0);
  EXPECT_EQ(start, 250);
  EXPECT_STREQ(name, "CL");
  // Length 250 is station 250 (zone 2); back 50 to 200, then 20 before 120 in zone 1.
  EXPECT_DOUBLE_EQ(Length(hal, 100, 1), 180);
  EXPECT_EQ(Station(hal, 180), std::make_pair(100.0, 1));
  EXPECT_EQ(Station(hal, 260), std::make_pair(260.0, 2));

  // An equation around the start station: message 1118, nothing added.
  int32_t index = 7;
  // The jump from 240 to 300 would enclose the start station 250. The index is preset to 7 so that
  // the -1 below shows that a refusal writes it.
  EXPECT_EQ(DN_SaveStationEquation(240, 300, 1, hal, &index, &error), -1);
  EXPECT_EQ(index, -1);
  DN_GetNumberEquations(hal, &equations);
  EXPECT_EQ(equations, 1);
  ASSERT_EQ(FakeHost::Get().intMessages.size(), 1u);
  EXPECT_EQ(FakeHost::Get().intMessages[0], std::make_pair(1118, 0));
}

TEST_F(Alignments, DecreasingZoneRoundTrips) {
  // 0-120 up (lengths 0-120), 200 down to 150 (120-170), 500 up (170 on).
  const int32_t hal = AddHal("CL");
  AddEquation(hal, 120, 200, -1);
  AddEquation(hal, 150, 500, 1);
  const struct {
    double length, station;
    int zone;
  } cases[] = {{0, 0, 1},      {120, 120, 1},   {130, 190, 2}, {150, 170, 2},
               {170, 150, 2},  {170.00005, 149.99995, 2},    {180, 510, 3},
               {400, 730, 3}};
  for (const auto &c : cases) {
    const auto got = Station(hal, c.length);
    EXPECT_NEAR(got.first, c.station, 1e-9) << c.length;
    EXPECT_EQ(got.second, c.zone) << c.length;
    EXPECT_NEAR(Length(hal, c.station, c.zone), c.length, 1e-9) << c.station;
  }
  for (double length = 0; length <= 400; length += 5) {
    const auto got = Station(hal, length);
    // The zone that came back with the station is passed in again, so the sweep checks that the
    // two conversions undo each other across both equations.
    EXPECT_NEAR(Length(hal, got.first, got.second), length, 1e-9) << length;
  }
  // The decreasing zone holds its end (150) and its start (200), and nothing beyond.
  EXPECT_TRUE(road_CheckEquationZone(150, 2, hal));
  EXPECT_TRUE(road_CheckEquationZone(149.99995, 2, hal));
  EXPECT_TRUE(road_CheckEquationZone(200.00005, 2, hal));
  EXPECT_FALSE(road_CheckEquationZone(149.9, 2, hal));
  EXPECT_FALSE(road_CheckEquationZone(200.1, 2, hal));
  EXPECT_EQ(road_SearchEquationZone(150, hal), 2);
  EXPECT_EQ(road_SearchEquationZone(175, hal), 2);
  EXPECT_EQ(road_SearchEquationZone(600, hal), 3);
}

// With no equation after it, a decreasing zone runs on without a back station to end it: station
// 50 is 150 below 200, hence length 120 + 150 = 270. Its upper end is the ahead station, so 250 is
// refused both in zone 2 and when no zone is named.
TEST_F(Alignments, DecreasingLastZoneEndsAtItsAheadStation) {
  const int32_t hal = AddHal("CL");
  AddEquation(hal, 120, 200, -1);
  EXPECT_DOUBLE_EQ(Length(hal, 190, 2), 130);
  EXPECT_DOUBLE_EQ(Length(hal, 50, 2), 270);
  double length = 0;
  EXPECT_EQ(DN_StationToLengthHal(250, 2, hal, &length), -1);
  EXPECT_EQ(DN_StationToLengthHal(250, 0, hal, &length), -1);
  EXPECT_EQ(Station(hal, 270), std::make_pair(50.0, 2));
}

TEST_F(Alignments, FormatStation) {
  const int32_t hal = AddHal("CL");
  char text[128];
  road_FormatStation(-9.99e29, hal, 0, text);
  EXPECT_STREQ(text, "*");
  // The first argument is a length, not a station. That only shows once an equation exists: 130
  // then prints as 210 in zone 2. The third argument picks the form, 0 for "2+10.00" and 1 for the
  // plain number, and the zone suffix appears only on a HAL with equations.
  road_FormatStation(130, hal, 1, text);
  EXPECT_STREQ(text, "130");
  AddEquation(hal, 120, 200, 1);
  road_FormatStation(130, hal, 0, text);
  EXPECT_STREQ(text, "2+10.00:2");
  road_FormatStation(130, hal, 1, text);
  EXPECT_STREQ(text, "210:2");
  ASSERT_EQ(DN_FormatStation(20, hal, 0, text), 0);
  EXPECT_STREQ(text, "0+20.00:1");
}

TEST_F(Alignments, OffsetsInterpolateByLengthAndShiftLocatedPoints) {
  const int32_t hal = AddHal("CL", 200, true);
  int32_t index = -1, error = 0;
  ASSERT_EQ(DN_SaveHalOffset(100, 2, hal, 1, &index, &error), 0);
  EXPECT_EQ(index, 0);
  ASSERT_EQ(DN_SaveHalOffset(0, 0, hal, 1, &index, &error), 0);
  EXPECT_EQ(index, 0); // kept in order of length
  // No point lies at 50, so the call returns -1 but still gives index 1, the place between the
  // points at 0 and 100. Unlike the equation search, this one accepts a near match, as 100.00005
  // shows.
  ASSERT_EQ(DN_GetHalOffsetIndex(50, hal, 1, &index), -1);
  EXPECT_EQ(index, 1);
  ASSERT_EQ(DN_GetHalOffsetIndex(100.00005, hal, 1, &index), 0);
  EXPECT_EQ(index, 1);
  const struct {
    // Between points the offset is linear: 25 is a quarter of the way from 0 to 100, giving 0.5.
    // Before the first point and after the last the end value holds, so -10 gives 0 and 150 gives
    // 2.
    double station, offset;
  } cases[] = {{50, 1}, {-10, 0}, {0, 0}, {100, 2}, {150, 2}, {25, 0.5}};
  for (const auto &c : cases) {
    double offset = -1;
    ASSERT_EQ(DN_OffsetAtStationHal(c.station, 1, hal, &offset), 0);
    EXPECT_DOUBLE_EQ(offset, c.offset) << c.station;
  }
  // Saving at a station that holds a point replaces it.
  ASSERT_EQ(DN_SaveHalOffset(100, 4, hal, 1, &index, &error), 0);
  int32_t count = 0;
  DN_GetNumberHalOffsets(hal, &count);
  EXPECT_EQ(count, 2);
  // Puts the offset back to 2, on which the next check rests: at station 60 the offset line is 60
  // / 100 * 2 = 1.2 to the right, so a point 3 to the right is 3 - 1.2 = 1.8 from it.
  ASSERT_EQ(DN_SaveHalOffset(100, 2, hal, 1, &index, &error), 0);

  // (60, -3) lies 3 right of the line; the offset line is 1.2 right there.
  double offset = 0, station = 0;
  int32_t zone = 0;
  ASSERT_EQ(DN_LocatePointWendrelHal(60, -3, hal, &offset, &station, &zone), 0);
  EXPECT_NEAR(offset, 1.8, 1e-9);
  EXPECT_NEAR(station, 60, 1e-9);
  EXPECT_EQ(zone, 1);
  EXPECT_FALSE(road_HasHalWendrel(hal)); // the cache the call built is dropped
  ASSERT_NE(road_GetHalWendrel(hal, &error), nullptr);
  ASSERT_EQ(DN_LocatePointWendrelHal(60, -3, hal, &offset, &station, &zone), 0);
  EXPECT_TRUE(road_HasHalWendrel(hal)); // one it found stays

  ASSERT_EQ(DN_DeleteHalOffset(hal, 0), 0);
  // Index 0 again, because the second point moved down when the first was deleted. The third call
  // finds the list empty and is refused.
  ASSERT_EQ(DN_DeleteHalOffset(hal, 0), 0);
  EXPECT_EQ(DN_DeleteHalOffset(hal, 0), -1);
  EXPECT_TRUE(road_Get()->hals[0].offsets.empty());
}

TEST_F(Alignments, CachedWendrelReachesPastBothEnds) {
  const int32_t hal = AddHal("CL", 100, true);
  int32_t error = 0;
  road_SetHalStartStation(hal, 1000);
  Wendrel *w = road_GetHalWendrel(hal, &error);
  ASSERT_NE(w, nullptr);
  // The cached Wendrel is 0.1 longer than the pline at both ends, and its stations follow: with a
  // start station of 1000 the first node is at 999.9. Code that reads the ends of the cache must
  // allow for this.
  EXPECT_NEAR(w->first->point.x, -0.1, 1e-9);
  EXPECT_NEAR(w->last->point.x, 100.1, 1e-9);
  EXPECT_NEAR(w->first->station, 999.9, 1e-9);
  // An edit that keeps record and start station keeps the cache; another start drops it.
  const int32_t record = road_Get()->hals[0].recordIndex;
  road_EditHal(hal, "CL", record, 1000.00005, &error);
  // The same address shows that the cache was kept and not rebuilt. The new start differs from
  // 1000 by only 0.00005.
  EXPECT_EQ(road_Get()->hals[0].wendrel.get(), w);
  road_EditHal(hal, "CL", record, 2000, &error);
  ASSERT_NE(road_Get()->hals[0].wendrel.get(), nullptr);
  EXPECT_NEAR(road_Get()->hals[0].wendrel.get()->first->station, 1999.9, 1e-9);
}

TEST_F(Alignments, CrossLineOnARightHandArcStopsAtTheCentre) {
  const int32_t hal = AddHal("ARC", 10);
  // Replace the cache by a quarter circle to the right: from (0, 0) heading +y about the
  // centre (10, 0).
  Wendrel arc{};
  WDRL_InitializeWendrel(&arc);
  int err = 0;
  const GEO_Point3d a{0, 0, 0}, centre{10, 0, 0}, b{10, 10, 0};
  const double radius = 10;
  WDRL_AddArcSegmentWendrel(&arc, 1, -1, 0, -1, &a, &centre, &b, &radius, &err);
  ASSERT_EQ(err, 0);
  double start = 0;
  WDRL_StationPlanWendrel(&arc, 0, &start, &err);
  road_Get()->hals[static_cast<std::size_t>(hal)].wendrel.Set(arc);
  // atan(1) is 45 degrees, so this is 10 * pi / 4, about 7.854, which is half the length of the
  // quarter circle.
  const double quarter = std::atan(1.0) * 2 * radius / 2; // half way round
  Wendrel line{};
  GEO_Point on{};
  int32_t error = 0;
  // Asks for a line from 5 left to 25 right of the arc point. The right side points at the centre,
  // only 10 away, so the line ends there and its last station is 10 instead of 25. To the left the
  // full 5 is kept, which moves x by 5 * sqrt(0.5) = h / 2 and gives 10 - 1.5h.
  ASSERT_TRUE(road_BuildXlineAtStation(hal, quarter, 1, -5, 25, 1, &on, &line, &error));
  ASSERT_EQ(line.count, 2);
  const double h = 10 * std::sqrt(0.5);
  EXPECT_NEAR(on.x, 10 - h, 1e-6);
  EXPECT_NEAR(on.y, h, 1e-6);
  EXPECT_NEAR(line.last->point.x, 10, 1e-6);
  EXPECT_NEAR(line.last->point.y, 0, 1e-6);
  EXPECT_NEAR(line.first->point.x, 10 - h * 1.5, 1e-6);
  EXPECT_EQ(line.first->station, -5);
  EXPECT_EQ(line.last->station, 10);
  EXPECT_TRUE(line.first->flags & WDRL_FLAG_VISIBLE);
  WDRL_DeleteWendrel(&line);
}

TEST_F(Alignments, CrossingAWendrelLandsOnTheOffsetLine) {
  const int32_t hal = AddHal("CL", 200, true);
  auto line = [](GEO_Point3d a, GEO_Point3d b) {
    Wendrel w{};
    WDRL_InitializeWendrel(&w);
    int err = 0;
    WDRL_AddLineSegmentWendrel(&w, -1, -1, &a, &b, &err);
    double start = 0;
    WDRL_StationPlanWendrel(&w, 0, &start, &err);
    return w;
  };
  Wendrel square = line({50, 50, 7}, {50, -50, 7});   // along the HAL's right normal
  Wendrel skewed = line({0, 50, 0}, {100, -50, 0});   // 45 degrees off it
  GEO_Point3d p{};
  double station = 0, skew = 0, along = 0;
  int zone = 0;
  // The height 7 comes from the crossing line, as the HAL's pline has none. The last output is the
  // distance along that line from its own start: 50 here, and 50 * sqrt(2) for the skewed one.
  ASSERT_TRUE(road_CrossHalWithWendrel(hal, &square, {50, 1}, &p, &station, &zone, &skew, &along));
  EXPECT_NEAR(p.x, 50, 1e-9);
  EXPECT_NEAR(p.y, 0, 1e-9);
  EXPECT_NEAR(p.z, 7, 1e-9);
  EXPECT_NEAR(station, 50, 1e-9);
  EXPECT_NEAR(skew, 0, 1e-9);
  EXPECT_NEAR(along, 50, 1e-9);
  ASSERT_TRUE(road_CrossHalWithWendrel(hal, &skewed, {50, 1}, &p, &station, &zone, &skew, &along));
  EXPECT_NEAR(skew, -45, 1e-9);
  EXPECT_NEAR(along, 50 * std::sqrt(2.0), 1e-9);
  // With the offset line 2 to the right the crossing moves 2 / cos 45 along the line.
  int32_t index = 0, error = 0;
  ASSERT_EQ(DN_SaveHalOffset(0, 2, hal, 1, &index, &error), 0);
  ASSERT_TRUE(road_CrossHalWithWendrel(hal, &skewed, {50, 1}, &p, &station, &zone, &skew, &along));
  EXPECT_NEAR(p.x, 52, 1e-9);
  EXPECT_NEAR(p.y, -2, 1e-9);
  // Station 50 is where the skewed line meets the HAL itself, although the returned point now has
  // x = 52.
  EXPECT_NEAR(station, 50, 1e-9);
  Wendrel far = line({500, 50, 0}, {500, -50, 0});
  // The HAL is only 200 long, so a line at x = 500 does not meet it and the call returns false.
  EXPECT_FALSE(road_CrossHalWithWendrel(hal, &far, {500, 0}, &p, &station, &zone, &skew, &along));
  for (Wendrel *w : {&square, &skewed, &far})
    WDRL_DeleteWendrel(w);
}

// HAL 2 of four is deleted. References to 2 must become empty, references to 3 must drop to 2 as
// the list closes up, and lower ones must stay. Each kind of holder below carries a 2, a 3 or
// both, so that both effects are seen.
TEST_F(Alignments, DeletingAHalFixesEveryReference) {
  for (const char *name : {"A", "B", "C", "D"})
    AddHal(name);
  RoadDesign *d = road_Get();
  ASSERT_EQ(d->currentHal, 3);
  d->roads.resize(2);
  d->roads[0].hal = 3;
  d->roads[1].hal = 2;
  d->roads[0].roadways.resize(1);
  d->roads[0].roadways[0].hal = 2;
  Sit sit;
  sit.halLink1 = 2;
  sit.halLink2 = 3;
  d->sitBuffer = {sit};
  d->roads[0].templates.resize(1);
  d->roads[0].templates[0].sits[1] = {sit};
  d->roads[0].roadways[0].templates[1].resize(1);
  d->roads[0].roadways[0].templates[1][0].sits[0] = {sit};
  d->roads[0].roadways[0].templates[2].resize(1);
  d->roads[0].roadways[0].templates[2][0].sits[0] = {sit}; // side 2 is left alone
  Sigpt own, later, roadway;
  own.kindWord = corvex::kSigptHal;
  own.ref1 = 2;
  later.kindWord = corvex::kSigptHal;
  later.ref1 = 3;
  roadway.kindWord = corvex::kSigptRoadway;
  roadway.ref1 = 3;
  // The point that names the deleted HAL is removed from the list, not emptied. The one naming HAL
  // 3 is renumbered, and the roadway point keeps its 3 because its kind makes the number mean
  // something else.
  d->roads[1].sigpts = {own, later, roadway};
  // Text leaders following HALs 1, 2 and 3.
  std::vector<int32_t> texts;
  for (int h : {1, 2, 3}) {
    texts.push_back(editrecs::Text(0, 0, "T"));
    int32_t error = 0;
    // A leader stores a HAL as the complement of its index, so HAL 2 is ~2 = -3. That leaves 0
    // free to mean no reference, which is what the leader of the deleted HAL gets below.
    dntype_SetTextLeader(texts.back(), 1, 0, 0, 0, ~h, 0, 0, 0, 0, &error);
  }

  ASSERT_EQ(DN_DeleteHal(2), 0);
  ASSERT_EQ(d->hals.size(), 3u);
  EXPECT_STREQ(d->hals[2].name, "D");
  EXPECT_EQ(d->currentHal, 2);
  EXPECT_EQ(d->roads[0].hal, 2);
  EXPECT_EQ(d->roads[1].hal, -1);
  EXPECT_EQ(d->roads[0].roadways[0].hal, -1);
  for (const Sit *s : {&d->sitBuffer[0], &d->roads[0].templates[0].sits[1][0],
                       &d->roads[0].roadways[0].templates[1][0].sits[0][0]}) {
    EXPECT_EQ(s->halLink1, -1);
    EXPECT_EQ(s->halLink2, 2);
  }
  EXPECT_EQ(d->roads[0].roadways[0].templates[2][0].sits[0][0].halLink1, 2);
  ASSERT_EQ(d->roads[1].sigpts.size(), 2u);
  EXPECT_EQ(d->roads[1].sigpts[0].ref1, 2);
  EXPECT_EQ(d->roads[1].sigpts[1].ref1, 3); // a roadway point names a road
  const int32_t expected[] = {~1, 0, ~2};
  for (std::size_t k = 0; k < texts.size(); ++k) {
    int c1, c2, c3, c4;
    int32_t ref1 = 0, ref2 = 0;
    double v1, v2, v3;
    dntype_GetTextLeader(texts[k], &c1, &c2, &c3, &c4, &ref1, &ref2, &v1, &v2, &v3);
    EXPECT_EQ(ref1, expected[k]) << k;
  }
  // The current HAL deleted: none is current.
  ASSERT_EQ(DN_DeleteHal(2), 0);
  EXPECT_EQ(d->currentHal, -1);
  EXPECT_EQ(DN_DeleteHal(5), -1);
}

TEST_F(Alignments, ScratchHals) {
  const int32_t shared = Pline({{0, 0}, {0, 100}});
  const int32_t other = Pline({{0, 0}, {100, 0}});
  DN_PutBegStation(other, 40);
  int32_t index = -1, error = 0;
  const char *names[] = {"A", "B", "C", "D", "E", "F"};
  // Indices 2 and 5 use the shared pline, the other four the second one. The lookup must therefore
  // give the lower index, 2, and a count of 2.
  for (int k = 0; k < 6; ++k)
    ASSERT_EQ(DN_SaveHal(0, k == 2 || k == 5 ? shared : other, names[k], &index, &error), 0);
  int32_t hal = -1, count = 0;
  ASSERT_EQ(DN_GetScratchHal(shared, &hal, &count), 0);
  EXPECT_EQ(hal, 2);
  EXPECT_EQ(count, 2);

  const int32_t fresh = Pline({{5, 5}, {50, 5}});
  DN_PutBegStation(fresh, 12.5);
  const int dirty = dn_db_GetDirty();
  // No HAL uses this record, so one is made at index 6. The count of 0 tells the caller so. The
  // name ends in the new index, and the start station is the record's own begin station, 12.5.
  ASSERT_EQ(DN_GetScratchHal(fresh, &hal, &count), 0);
  EXPECT_EQ(hal, 6);
  EXPECT_EQ(count, 0);
  EXPECT_GT(dn_db_GetDirty(), dirty);
  EXPECT_STREQ(road_Get()->hals[6].name, "__V5_6");
  double start = 0;
  road_GetHalStartStation(6, &start);
  EXPECT_EQ(start, 12.5);
  EXPECT_EQ(DN_GetScratchHal(99999, &hal, &count), -1);
  // A record that is no pline or set: refused, no HAL made.
  EXPECT_EQ(DN_GetScratchHal(editrecs::Point(9, 1, 1), &hal, &count), -1);
  EXPECT_EQ(road_GetNumberHals(), 7);

  // A name in use: refused.
  road_Get()->hals[6].recordIndex = other;
  std::strcpy(road_Get()->hals[6].name, "__V5_7");
  ASSERT_EQ(DN_GetScratchHal(fresh, &hal, &count), -1);
  EXPECT_EQ(hal, -1);

  // The purge deletes every "__V5" HAL and fixes the references as a delete does.
  road_Get()->roads.resize(1);
  road_Get()->roads[0].hal = 5;
  // The purge goes by the prefix alone, so this renamed HAL goes too. Indices 1 and 6 are deleted,
  // leaving five of seven, and the road's HAL 5 becomes 4 because one deleted index lies below it.
  std::strcpy(road_Get()->hals[1].name, "__V5x");
  road_PurgeScratchHals();
  ASSERT_EQ(road_Get()->hals.size(), 5u);
  EXPECT_EQ(road_Get()->roads[0].hal, 4);
}

TEST_F(Alignments, NamesKeepSixteenCharactersAndMatchCaseSensitively) {
  const int32_t hal = AddHal("ABCDEFGHIJKLMNOPQRS"); // 19: cut to 16
  EXPECT_STREQ(road_Get()->hals[0].name, "ABCDEFGHIJKLMNOP");
  int32_t index = -1;
  // The name looked up is cut to 16 characters as the stored one was, so the long form still
  // matches. A name one character shorter does not, and the index is then 1, the number of HALs.
  DN_GetHalIndex("ABCDEFGHIJKLMNOPQRS", &index);
  EXPECT_EQ(index, hal);
  DN_GetHalIndex("abcdefghijklmnop", &index);
  EXPECT_EQ(index, 1);
  DN_GetHalIndex("ABCDEFGHIJKLMNO", &index);
  EXPECT_EQ(index, 1);
  int32_t error = 0;
  EXPECT_EQ(DN_SaveHal(0, road_Get()->hals[0].recordIndex, "", &index, &error), -1);
  EXPECT_EQ(DN_SaveHal(0, 99999, "X", &index, &error), -1);
  EXPECT_EQ(error, -1);
  EXPECT_EQ(index, -1);
}

// Same fixture under another name, so that the VAL tests form their own suite.
class Vals : public Alignments {};

TEST_F(Vals, ProfileOnAShiftedLayerAndItsOffsets) {
  const int32_t hal = AddHal("CL");
  int32_t error = 0;
  const int layer = layer_Add("PROFILE", 1, 1, 0, 1, 0, 1, 0, &error);
  ASSERT_GE(layer, 0);
  // Subtracting the layer offset (1000, 50) from the drawn points gives (0, 100) to (200, 120).
  // Length 50 therefore has elevation 105, and the offset of 0.5 halfway between the two points
  // saved later makes it 105.5.
  layer_SetWorldOffset(layer, 1000, 50);
  // Elevation 100 + L / 10, drawn shifted by the layer's world offset, in the profile view.
  const int32_t profile = Pline({{1000, 150}, {1200, 170}}, layer);
  // The old view bits are cleared before the new ones are set; an OR alone would mix the two
  // views.
  rec_SetFlags(profile, static_cast<RecordFlagWord>((rec_GetFlags(profile) & ~corvex::flag::kViewMask) |
                                                    (1 << corvex::flag::kViewShift)));
  int32_t val = -1;
  ASSERT_EQ(DN_SaveVal(profile, "V", &val, &error), 0);
  double z = 0;
  ASSERT_TRUE(road_ElevationAtStationVal(val, hal, 50, 1, &z, &error));
  EXPECT_NEAR(z, 105, 1e-9);
  int32_t index = -1;
  ASSERT_EQ(DN_SaveValOffset(0, 0, val, hal, 1, &index, &error), 0);
  ASSERT_EQ(DN_SaveValOffset(100, 1, val, hal, 1, &index, &error), 0);
  ASSERT_TRUE(road_ElevationAtStationVal(val, hal, 50, 1, &z, &error));
  EXPECT_NEAR(z, 105.5, 1e-9);
  // The profile ends at length 200, so 500 has no elevation. The call fails and sets z to 0, which
  // a caller could mistake for a real height.
  EXPECT_FALSE(road_ElevationAtStationVal(val, hal, 500, 1, &z, &error));
  EXPECT_EQ(z, 0);
  // Replacing point 0 by one at 150 moves it behind the other.
  EXPECT_EQ(road_SaveValOffset(val, hal, 0, 150, 1, 3, &error), 1);
  double station = 0, offset = 0;
  int32_t zone = 0;
  ASSERT_EQ(DN_GetValOffset(val, 1, &station, &offset, &zone), 0);
  EXPECT_EQ(station, 150);
  EXPECT_EQ(offset, 3);
}

TEST_F(Vals, DeletingAValDropsItsSits) {
  RoadDesign *d = road_Get();
  int32_t error = 0, index = -1;
  for (const char *name : {"V0", "V1", "V2"})
    ASSERT_EQ(DN_SaveVal(0, name, &index, &error), 0);
  d->roads.resize(1);
  d->roads[0].roadways.resize(2);
  d->roads[0].roadways[0].val = 1;
  d->roads[0].roadways[1].val = 2;
  Sit on, second, secondPlain, later;
  on.valLink1 = 1;
  second.valLink2 = 1;
  // This SIT and the next name VAL 1 in their second link and differ only in sitFlagsB, so that
  // word decides their fate: one is dropped, the other stays with its link set to -1.
  second.sitFlagsB = 5;
  secondPlain.valLink2 = 1;
  secondPlain.sitFlagsB = 2;
  later.valLink1 = 2;
  d->sitBuffer = {on, second, secondPlain, later};
  d->roads[0].roadways[0].templates[0].resize(1);
  d->roads[0].roadways[0].templates[0][0].sits[1] = {later, on};

  ASSERT_EQ(DN_DeleteVal(1), 0);
  ASSERT_EQ(d->sitBuffer.size(), 2u);
  EXPECT_EQ(d->sitBuffer[0].valLink2, -1);
  EXPECT_EQ(d->sitBuffer[1].valLink1, 1);
  ASSERT_EQ(d->roads[0].roadways[0].templates[0][0].sits[1].size(), 1u);
  // This 1 is the former link to VAL 2, renumbered after the deletion, and not a leftover link to
  // the deleted VAL.
  EXPECT_EQ(d->roads[0].roadways[0].templates[0][0].sits[1][0].valLink1, 1);
  EXPECT_EQ(d->roads[0].roadways[0].val, -1);
  EXPECT_EQ(d->roads[0].roadways[1].val, 1);
  EXPECT_EQ(d->currentVal, 1);
}

TEST_F(Vals, FindValRoadwayGivesTheLowestRoadThenRoadway) {
  RoadDesign *d = road_Get();
  const int32_t profile = Pline({{0, 0}, {10, 1}});
  const int32_t other = Pline({{0, 0}, {10, 2}});
  int32_t a = -1, b = -1, error = 0;
  ASSERT_EQ(DN_SaveVal(other, "A", &a, &error), 0);
  ASSERT_EQ(DN_SaveVal(profile, "B", &b, &error), 0);
  d->roads.resize(4);
  d->roads[3].roadways.resize(1);
  d->roads[3].roadways[0].val = b;
  d->roads[1].roadways.resize(3);
  d->roads[1].roadways[0].val = a;
  // An index past the end of the VAL list must be passed over without stopping the search, since
  // the match comes after it.
  d->roads[1].roadways[1].val = 7; // no such VAL
  d->roads[1].roadways[2].val = b;
  int32_t road = 0, roadway = 0, count = 0;
  ASSERT_EQ(DN_FindValRoadway(profile, &road, &roadway, &count), 0);
  EXPECT_EQ(road, 1);
  EXPECT_EQ(roadway, 2);
  EXPECT_EQ(count, 2);
  // A record that no VAL uses is not an error: the call returns 0, and only the -1 indices and the
  // count of 0 tell that nothing was found.
  ASSERT_EQ(DN_FindValRoadway(12345, &road, &roadway, &count), 0);
  EXPECT_EQ(road, -1);
  EXPECT_EQ(roadway, -1);
  EXPECT_EQ(count, 0);
  int32_t val = -1;
  ASSERT_EQ(DN_FindValRec(profile, &val, &count), 0);
  EXPECT_EQ(val, 1);
  EXPECT_EQ(count, 1);
}

// Uses TEST, not the fixture, so no project is current. Each output starts with its own odd value,
// so a single write by a refused call would show.
TEST(AlignmentExports, WithoutAProjectNothingIsTouched) {
  int32_t count = 77, hal = 88, zone = 99, error = 66;
  double value = 5.5;
  char name[corvex::kRoadNameLen] = "keep";
  EXPECT_EQ(DN_GetNumberHals(&count), -1);
  EXPECT_EQ(DN_SaveHal(0, 1, "X", &hal, &error), -1);
  EXPECT_EQ(DN_LengthToStationHal(1, 0, &value, &zone), -1);
  EXPECT_EQ(DN_GetVal(0, &hal, &count, name), -1);
  EXPECT_EQ(DN_SaveStationEquation(1, 2, 1, 0, &hal, &error), -1);
  EXPECT_EQ(count, 77);
  EXPECT_EQ(hal, 88);
  EXPECT_EQ(zone, 99);
  EXPECT_EQ(error, 66);
  EXPECT_EQ(value, 5.5);
  EXPECT_STREQ(name, "keep");
}

TEST_F(Alignments, ExportsMarkTheProjectDirtyOnlyForChanges) {
  const int32_t hal = AddHal("CL");
  // Read after AddHal, so that the calls below are measured on their own. The counter must stand
  // still through queries and refused calls and rise by exactly one for each change.
  int dirty = dn_db_GetDirty();
  int32_t count = 0, index = 0, error = 0;
  double value = 0;
  DN_GetNumberHals(&count);
  DN_GetHalIndex("none", &index);
  EXPECT_EQ(index, 1);
  DN_StationToLengthHal(5, 1, hal, &value);
  EXPECT_EQ(DN_SetCurrentHal(4), -1);
  EXPECT_EQ(DN_DeleteStationEquation(hal, 0), -1);
  EXPECT_EQ(dn_db_GetDirty(), dirty);
  ASSERT_EQ(DN_SetCurrentHal(hal), 0);
  EXPECT_EQ(dn_db_GetDirty(), dirty + 1);
  dirty = dn_db_GetDirty();
  ASSERT_EQ(DN_SaveStationEquation(100, 200, 1, hal, &index, &error), 0);
  EXPECT_EQ(dn_db_GetDirty(), dirty + 1);
  dirty = dn_db_GetDirty();
  // The return value is 0 even though the record was refused; only error shows it. Callers must
  // check both.
  EXPECT_EQ(DN_EditHal(0, hal, 99999, "CL", &error), 0); // refused argument: no mark
  EXPECT_EQ(error, -1);
  EXPECT_EQ(dn_db_GetDirty(), dirty);
}

} // namespace
