// Shape groups and shapes, templates and their SITs, the SIT and template buffers, the
// read fix-ups of old files.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvex.h"
#include "suite_testing/failing_alloc.h"
#include "edit/tests/edit_project.h"
#include "roads/alignments.h"
#include "roads/road_tables.h"
#include "roads/road_templates.h"
#include "roads/xsection.h"
#include "roads/tests/one_road_fixture.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;
using editrecs::Pline;
using namespace corvex;

namespace {

// Adds builders to the one-road fixture, so that a test can set up templates, SITs, shape groups
// and outlines with one call each and spell out only the values it is about. The builders go
// through the road_ functions and use zone 1 and the fixture's road_ and way_. Those functions
// answer 1 for done and 0 for not done, while the DN_ exports tested further down answer 0 and -1.
// Expected indexes rely on templates being ordered by station and on shapes being numbered in the
// order they were saved.
class RoadTemplates : public OneRoadTest {
protected:

  // Returns the index the template got in its side's list. An index obtained earlier goes stale
  // when a later call adds a template at a lower station. Within the fixture this name hides the
  // type Template, which is why the tests write ::Template for the type.
  int Template(int side, double station, const char *name = "T") {
    int index = -1;
    int32_t error = 0;
    EXPECT_EQ(road_SaveTemplate(road_, way_, side, station, 1, name, &index, &error), 1);
    return index;
  }
  // Both indexes at -1 give a SIT without a shape, which is enough where a test looks only at
  // counts or materials. Group and shape are narrowed to 16 bits; fields not set here keep the
  // defaults of Sit.
  static Sit SitOn(int group, int shape, int16_t material = -1) {
    Sit s;
    s.shapeGroup = static_cast<int16_t>(group);
    s.shape = static_cast<int16_t>(shape);
    s.sitMaterial = material;
    return s;
  }
  // Position 99 lies beyond the lists built here, so the SIT is appended and the SITs keep the
  // order of the calls. A failed ASSERT leaves just this helper, not the calling test; the macro
  // also needs a function returning void, which is why the helpers that return a value use EXPECT.
  void AddSit(int side, int t, int list, const Sit &s) {
    int32_t error = 0;
    ASSERT_EQ(road_SaveShapeinTemplate(road_, way_, side, t, list, 99, s, &error), 1);
  }
  // A group with shapes "A" and "B" (open two-point outlines).
  int GroupWithShapes(const char *name) {
    // In a new group "A" becomes shape 0 and "B" shape 1, and tests use these numbers directly.
    // Both have the same two points, so a result that differs between them comes from the index or
    // from fields the test sets itself.
    int group = -1, failed = 0;
    road_NewShapeGroup(name, 0, &group, &failed);
    EXPECT_EQ(failed, 0);
    for (const char *shape : {"A", "B"}) {
      Wendrel w = Outline({{0, 0}, {2, -1}}, false);
      Shape h;
      std::strcpy(h.name, shape);
      int32_t error = 0;
      EXPECT_EQ(road_SaveShape(group, h, w, nullptr, &error), 1);
      // The outline still belongs to the caller after the save and is freed here, while the saved
      // shape goes on being used by the tests.
      WDRL_DeleteWendrel(&w);
    }
    return group;
  }
  // Builds an outline through the point list conversion. The third member of a point is its flags,
  // left at 0 here, so the segments are not marked visible. A closed outline repeats its first
  // point at the end: three points give a list of four, and a closed outline therefore needs at
  // least one point. The caller must free the result with WDRL_DeleteWendrel.
  static Wendrel Outline(std::vector<GEO_Point> points, bool closed) {
    PointList list;
    for (const GEO_Point &p : points)
      list.push_back({p.x, p.y, 0, {}});
    if (closed)
      list.push_back(list.front());
    Wendrel w;
    int32_t error = 0;
    road_PointListToWendrel(list, &w, &error);
    return w;
  }
};

// The stations 100 and 200 get the indexes 0 and 1. In nearest mode the tie at 150 goes to the
// later template, while 149.9 goes to the earlier one. A miss still gives a usable index: 0 when
// the search looks downwards from 99, 1 when it looks upwards from 201, and 1 for an exact search
// at 150, the place where a template at that station would go.
TEST_F(RoadTemplates, FindModesAroundTwoTemplates) {
  Template(0, 100);
  Template(0, 200);
  struct Case {
    int mode;
    double station;
    int found, index;
  } cases[] = {
      {FIND_NR, 150, 1, 1},     {FIND_NR, 149.9, 1, 0}, {FIND_NR, 50, 1, 0},
      {FIND_NR, 250, 1, 1},     {FIND_LT, 100, 0, 0},   {FIND_LT, 150, 1, 0},
      {FIND_LE, 100.00005, 1, 0}, {FIND_LE, 99, 0, 0},  {FIND_EQ, 150, 0, 1},
      {FIND_EQ, 200, 1, 1},     {FIND_GE, 150, 1, 1},   {FIND_GE, 201, 0, 1},
      {FIND_GT, 100, 1, 1},     {FIND_GT, 200, 0, 1},
  };
  for (const Case &c : cases) {
    // Starting from -7, a value no case expects, shows that the index is written on a miss as
    // well.
    int index = -7;
    EXPECT_EQ(road_FindTemplate(road_, way_, 0, c.mode, c.station, 1, &index), c.found)
        << c.mode << " " << c.station;
    EXPECT_EQ(index, c.index) << c.mode << " " << c.station;
  }
  // Side 1 has no templates. Nothing is found in either direction, and the index becomes -1
  // instead of a neighbouring place.
  int index = -7;
  EXPECT_EQ(road_FindTemplate(road_, way_, 1, FIND_LE, 150, 1, &index), 0);
  EXPECT_EQ(road_FindTemplate(road_, way_, 1, FIND_GT, 150, 1, &index), 0);
  EXPECT_EQ(index, -1);
}

// "B" at 200 is saved first, yet "A" at 100 takes index 0, so the list is kept in station order.
// Saving at 100.00009 matches the template at 100: it keeps the station 100 and the index 0, takes
// the name "C" and loses the SITs of both lists. Saving again is thus no way to rename a template
// and keep its contents.
TEST_F(RoadTemplates, SavingAtAStationKeepsThePlaceAndEmptiesTheLists) {
  Template(1, 200, "B");
  EXPECT_EQ(Template(1, 100, "A"), 0);
  AddSit(1, 0, 0, SitOn(-1, -1));
  AddSit(1, 0, 1, SitOn(-1, -1));
  EXPECT_EQ(Template(1, 100.00009, "C"), 0);
  double station = 0;
  int zone = 0, n0 = -1, n1 = -1;
  char name[kRoadNameLen] = {};
  ASSERT_EQ(road_GetHeaderTemplate(road_, way_, 1, 0, &station, &zone, name, &n0, &n1), 1);
  EXPECT_DOUBLE_EQ(station, 100);
  EXPECT_STREQ(name, "C");
  EXPECT_EQ(n0, 0);
  EXPECT_EQ(n1, 0);
  // Still two templates, since the third save replaced one. The save at 100.0002 then adds
  // another, which lands at index 1 between 100 and 200.
  EXPECT_EQ(road_GetNumberTemplates(road_, way_, 1), 2);
  EXPECT_EQ(Template(1, 100.0002), 1); // beyond the match: a new template
}

TEST_F(RoadTemplates, CopyFromAnAbsentTemplateChangesNothing) {
  Template(0, 100);
  AddSit(0, 0, 1, SitOn(-1, -1, 3));
  int32_t error = 0;
  // Source 300 does not exist; the target at 100 keeps its SIT.
  EXPECT_EQ(road_CopyTemplate(0, road_, way_, 300, 1, road_, way_, 100, 1, &error), 0);
  EXPECT_EQ(road_NumberShapesinTemplate(road_, way_, 0, 0, 1), 1);
  EXPECT_EQ(road_GetNumberTemplates(road_, way_, 0), 1);
  // The copy to station 50 sorts before its source, so the copy is now index 0 and the source
  // index 1. The SIT read below with material 3 is therefore the copied one.
  EXPECT_EQ(road_CopyTemplate(0, road_, way_, 100, 1, road_, way_, 50, 1, &error), 1);
  ASSERT_EQ(road_GetNumberTemplates(road_, way_, 0), 2);
  Sit s;
  ASSERT_EQ(road_GetShapeinTemplate(road_, way_, 0, 0, 1, 0, &s), 1);
  EXPECT_EQ(s.sitMaterial, 3);
  EXPECT_EQ(error, 0);
}

// A shape's outline keeps each segment's visibility through its point list and back.
TEST_F(RoadTemplates, OutlineVisibilitySurvivesThePointList) {
  // Bit 0 of a point is the visibility of the segment that starts there.
  const PointList list = {{0, 0, 1, {}}, {1, -1, 0, {}}, {2, -1, 1, {}}, {3, -2, 0, {}}};
  Wendrel w;
  int32_t error = 0;
  road_PointListToWendrel(list, &w, &error);
  ASSERT_EQ(error, 0);
  std::vector<bool> visible;
  // Nodes follow the order of the points, so the bits 1, 0, 1, 0 must come out as true, false,
  // true, false. The last point starts no segment, but its bit is carried too.
  for (const WendrelNode *n = w.first; n; n = n->next)
    visible.push_back((n->flags & WDRL_FLAG_VISIBLE) != 0);
  EXPECT_EQ(visible, (std::vector<bool>{true, false, true, false}));
  PointList back;
  road_WendrelToPointList(w, back, &error);
  WDRL_DeleteWendrel(&w);
  // The sizes must agree before the loop, which indexes both lists by the same k.
  ASSERT_EQ(back.size(), list.size());
  for (std::size_t k = 0; k < list.size(); ++k)
    EXPECT_EQ(back[k].flags & 1, list[k].flags & 1) << k;
}

TEST_F(RoadTemplates, ShapesTakeAttachNodesByTheOutline) {
  int group = -1, failed = 0;
  road_NewShapeGroup("G", 0, &group, &failed);
  Shape h;
  std::strcpy(h.name, "Kerb");
  // All three values are out of range for the outline below. An open outline ignores the given
  // attach nodes and takes its first and last point, here 1 and 3, counted from 1. Of the kind
  // just the two low bits stay: 7 becomes 3, and in the export test 6 becomes 2, which a plain
  // limit at 3 would not give.
  h.firstAttachNode = 3;
  h.lastAttachNode = 9;
  h.shapeKind = 7;
  Wendrel open = Outline({{0, 0}, {1, 0}, {1, -1}}, false);
  int32_t error = 0;
  int shape = -1;
  ASSERT_EQ(road_SaveShape(group, h, open, &shape, &error), 1);
  Shape got;
  ASSERT_EQ(road_GetShape(group, shape, &got), 1);
  EXPECT_EQ(got.firstAttachNode, 1);
  EXPECT_EQ(got.lastAttachNode, 3);
  EXPECT_EQ(got.shapeKind, 3);
  // A closed outline keeps its own nodes, limited to the count; "KERB" replaces "Kerb".
  std::strcpy(h.name, "KERB");
  Wendrel closed = Outline({{0, 0}, {1, 0}, {1, -1}}, true);
  int again = -1;
  ASSERT_EQ(road_SaveShape(group, h, closed, &again, &error), 1);
  // Names match without regard to case, so the second save overwrites the shape in place: same
  // index, and still one shape in the group.
  EXPECT_EQ(again, shape);
  EXPECT_EQ(road_GetNumberShapes(group), 1);
  ASSERT_EQ(road_GetShape(group, shape, &got), 1);
  // The count is read from the stored shape, not assumed to be the four points of the outline. The
  // first node 3 is within it and stays; the last node 9 is cut down to it.
  const int count = static_cast<int>(road_GetShapePtr(group, shape)->points.size());
  EXPECT_EQ(got.firstAttachNode, 3);
  EXPECT_EQ(got.lastAttachNode, count);
  WDRL_DeleteWendrel(&open);
  WDRL_DeleteWendrel(&closed);
}

// Deleting has two effects on SITs: those that use the deleted item go, and those that refer to a
// later item have their index lowered by one. Both are checked on a roadway side, on the road
// level and in the SIT buffer, since a place left out would keep indexes that point at the wrong
// shape or group.
TEST_F(RoadTemplates, DeletingGroupsAndShapesRemovesTheirSits) {
  const int g0 = GroupWithShapes("G0");
  const int g1 = GroupWithShapes("G1");
  int road = Template(0, 100);
  (void)road;
  int t1 = Template(1, 100);
  // The lists start as side 0: G0/0, G1/1; side 1: G0/1, G1/0; road level: G0/0; buffer: G0/1,
  // G1/1. Deleting shape 0 of G1 takes one SIT from side 1 and turns the G1/1 of side 0 into G1/0.
  // Deleting G0 then empties side 1 and the road level and leaves one SIT on side 0 and one in the
  // buffer, both now with group 0.
  AddSit(0, 0, 0, SitOn(g0, 0));
  AddSit(0, 0, 0, SitOn(g1, 1));
  AddSit(1, t1, 1, SitOn(g0, 1));
  AddSit(1, t1, 1, SitOn(g1, 0));
  int rl = -1;
  int32_t error = 0;
  ASSERT_EQ(road_SaveTemplate(road_, -1, -1, 100, 1, "", &rl, &error), 1);
  // The template was saved with roadway -1 and is reached here with roadway 0: with side -1 the
  // road level is meant, whichever of the two is given.
  ASSERT_EQ(road_SaveShapeinTemplate(road_, 0, -1, rl, 1, 0, SitOn(g0, 0), &error), 1);
  ASSERT_EQ(road_SaveBufferSit(SitOn(g0, 1), &error), 1);
  ASSERT_EQ(road_SaveBufferSit(SitOn(g1, 1), &error), 1);

  ASSERT_EQ(road_DeleteShape(g1, 0), 1); // shape 1 of G1 becomes 0
  Sit s;
  ASSERT_EQ(road_NumberShapesinTemplate(road_, way_, 1, t1, 1), 1);
  ASSERT_EQ(road_GetShapeinTemplate(road_, way_, 0, 0, 0, 1, &s), 1);
  EXPECT_EQ(s.shape, 0);

  ASSERT_EQ(road_DeleteShapeGroup(g0), 1);
  EXPECT_EQ(road_NumberShapesinTemplate(road_, way_, 0, 0, 0), 1);
  EXPECT_EQ(road_NumberShapesinTemplate(road_, way_, 1, t1, 1), 0);
  EXPECT_EQ(road_NumberShapesinTemplate(road_, 0, -1, rl, 1), 0);
  ASSERT_EQ(road_NumberBufferSit(), 1);
  ASSERT_EQ(road_GetBufferSit(0, &s), 1);
  EXPECT_EQ(s.shapeGroup, 0);
  ASSERT_EQ(road_GetShapeinTemplate(road_, way_, 0, 0, 0, 0, &s), 1);
  EXPECT_EQ(s.shapeGroup, 0);
}

// The three kinds of side number their SITs by different rules. The road level counts 1, 2, 3 and
// clears the chained flag, side 0 chains its SITs and gives them the number 0, and side 1 compares
// neighbouring SITs.
TEST_F(RoadTemplates, RenumberingBySide) {
  // Road level: 1, 2, 3 unchained.
  int rl = -1;
  int32_t error = 0;
  ASSERT_EQ(road_SaveTemplate(road_, -1, -1, 10, 1, "", &rl, &error), 1);
  for (int i = 0; i < 3; ++i) {
    Sit s;
    // The flag is set beforehand so that the check below can see it being cleared.
    s.sitFlagsA = kSitChained;
    ASSERT_EQ(road_SaveShapeinTemplate(road_, 0, -1, rl, 0, i, s, &error), 1);
  }
  EXPECT_EQ(road_RenumberSits(road_, 0, -1, rl, 0), 3);
  for (int i = 0; i < 3; ++i) {
    Sit s;
    ASSERT_EQ(road_GetShapeinTemplate(road_, 0, -1, rl, 0, i, &s), 1);
    EXPECT_EQ(s.sitWord3, i + 1);
    EXPECT_EQ(s.sitFlagsA & kSitChained, 0);
  }
  // Side 0: all chained, sequence 0.
  const int t0 = Template(0, 10);
  AddSit(0, t0, 0, SitOn(-1, -1));
  AddSit(0, t0, 0, SitOn(-1, -1));
  EXPECT_EQ(road_RenumberSits(road_, way_, 0, t0, 0), 0);
  Sit s;
  ASSERT_EQ(road_GetShapeinTemplate(road_, way_, 0, t0, 0, 1, &s), 1);
  EXPECT_EQ(s.sitWord3, 0);
  EXPECT_NE(s.sitFlagsA & kSitChained, 0);
  // Side 1: the chaining test. Shape "A" has two points.
  const int g = GroupWithShapes("G");
  const int t1 = Template(1, 10);
  // Attach type 2 is held in the three bits from bit 3 upwards. The SITs that carry it end up with
  // the chained flag, whether or not they share the number of the SIT before them.
  const uint16_t attach2 = 2u << 3;
  Sit first = SitOn(g, 0, 4);
  Sit continues = SitOn(g, 0, 4); // attach node 0, same material, zero offsets
  continues.sitFlagsA = attach2;
  Sit inside = continues; // attach node 1 lies inside the previous shape
  inside.sitWord2 = 1;
  Sit past = continues; // attach node 2 is not below the point count
  past.sitWord2 = 2;
  Sit otherMaterial = continues;
  otherMaterial.sitMaterial = 5;
  Sit moved = continues;
  moved.sitReal2 = 0.5f;
  Sit notAttached = SitOn(g, 0, 4);
  // Order matters, because a SIT is compared with the one before it. "continues" shares number 1
  // with "first". "inside" attaches at node 1 of a two-point shape and starts number 2, while
  // "past" with node 2 is outside the shape and stays on 2. "otherMaterial" starts 3, "moved"
  // starts 4, and "notAttached" starts 5 without being chained.
  for (const Sit &x : {first, continues, inside, past, otherMaterial, moved, notAttached})
    AddSit(1, t1, 0, x);
  // The result is 6 although the highest number given is 5, whereas the road level returned 3 for
  // the numbers 1 to 3. It should not be taken for the number of SITs or for the last number.
  EXPECT_EQ(road_RenumberSits(road_, way_, 1, t1, 0), 6);
  const int expected[] = {1, 1, 2, 2, 3, 4, 5};
  const bool chained[] = {false, true, true, true, true, true, false};
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(road_GetShapeinTemplate(road_, way_, 1, t1, 0, i, &s), 1);
    EXPECT_EQ(s.sitWord3, expected[i]) << i;
    EXPECT_EQ((s.sitFlagsA & kSitChained) != 0, chained[i]) << i;
  }
}

TEST_F(RoadTemplates, BuffersCopyTemplatesAndSits) {
  const int t = Template(0, 100, "Src");
  AddSit(0, t, 0, SitOn(-1, -1, 1));
  AddSit(0, t, 1, SitOn(-1, -1, 2));
  int32_t error = 0;
  ASSERT_EQ(road_SaveTemplateBuffer(road_, way_, 0, t, &error), 1);
  const int u = Template(0, 300, "Dst");
  AddSit(0, u, 0, SitOn(-1, -1, 9));
  // Retrieving replaces the name and both lists of the target but not its station. "Dst" at 300
  // becomes "Src" at 300, and its SIT with material 9 gives way to the buffered one, so list 0
  // still has one SIT.
  ASSERT_EQ(road_RetrieveTemplateBuffer(road_, way_, 0, u, &error), 1);
  double station = 0;
  char name[kRoadNameLen] = {};
  int n0 = 0, n1 = 0;
  ASSERT_EQ(road_GetHeaderTemplate(road_, way_, 0, u, &station, nullptr, name, &n0, &n1), 1);
  EXPECT_DOUBLE_EQ(station, 300);
  EXPECT_STREQ(name, "Src");
  EXPECT_EQ(n0, 1);
  EXPECT_EQ(n1, 1);
  // The buffer's SITs are addressed with road -1.
  EXPECT_EQ(road_NumberShapesinTemplate(-1, 0, 0, 0, 1), 1);
  // Nothing is deleted, although the template buffer holds SITs at this moment: the SIT buffer is
  // a separate store and is still empty.
  ASSERT_EQ(road_DeleteBufferSit(0), 0);
  ASSERT_EQ(road_SaveBufferSit(SitOn(-1, -1, 7), &error), 1);
  Sit s;
  ASSERT_EQ(road_GetBufferSit(0, &s), 1);
  EXPECT_EQ(s.sitMaterial, 7);
  EXPECT_EQ(road_DeleteBufferSit(0), 1);
  EXPECT_EQ(road_NumberBufferSit(), 0);
}

TEST_F(RoadTemplates, FixupOfOldFiles) {
  const int g = GroupWithShapes("G");
  // Written straight into the shapes, because the fix-up takes the material of a SIT from its
  // shape. Both get 6, so that two SITs with different shapes end up with equal materials.
  road_GetShapePtr(g, 0)->shapeMaterial2 = 6;
  road_GetShapePtr(g, 1)->shapeMaterial2 = 6;
  const int t = Template(1, 100);
  Sit a = SitOn(g, 0, 2);
  a.sitReal1 = 1;
  a.sitReal2 = 2;
  a.halLink1 = 3;
  // Sets bits 0 to 10. The mask 0x7F8 used below covers bits 3 to 10, the part that must be
  // cleared in the first SIT.
  a.sitFlagsA = 0x7FF;
  Sit b = a;
  b.shape = 1;
  b.sitWord2 = 5;
  Sit unresolved = a;
  unresolved.shape = 40;
  // The save at this level accepts shape 40, which the group does not have; the export tested
  // further down refuses an unknown shape on a roadway side. The fix-up later gives this SIT the
  // material -1.
  for (const Sit &x : {a, b, unresolved})
    AddSit(1, t, 1, x);
  road_FixupSitsAfterRead();
  Sit s;
  // The first SIT keeps its first offset of 1 but loses the second offset, the link and the attach
  // bits. The next SIT ends up with the same material 6, so it is turned into a continuation:
  // attach type 2 at node 0, zero first offset, and the number 1.
  ASSERT_EQ(road_GetShapeinTemplate(road_, way_, 1, t, 1, 0, &s), 1);
  EXPECT_EQ(s.sitMaterial, 6);
  EXPECT_FLOAT_EQ(s.sitReal1, 1);
  EXPECT_FLOAT_EQ(s.sitReal2, 0);
  EXPECT_EQ(s.halLink1, -1);
  EXPECT_EQ(s.sitFlagsA & 0x7F8, 0);
  ASSERT_EQ(road_GetShapeinTemplate(road_, way_, 1, t, 1, 1, &s), 1);
  EXPECT_EQ(s.sitMaterial, 6); // equals the previous: continues it
  EXPECT_FLOAT_EQ(s.sitReal1, 0);
  EXPECT_EQ(s.sitWord2, 0);
  EXPECT_EQ((s.sitFlagsA >> 3) & 7, 2);
  EXPECT_EQ(s.sitWord3, 1);
  ASSERT_EQ(road_GetShapeinTemplate(road_, way_, 1, t, 1, 2, &s), 1);
  EXPECT_EQ(s.sitMaterial, -1);
}

// Walks the node chain from first to last and drops z, so that outlines can be compared as plain
// points.
std::vector<GEO_Point> Nodes(const Wendrel &w) {
  std::vector<GEO_Point> out;
  for (const WendrelNode *n = w.first; n; n = n->next)
    out.push_back({n->point.x, n->point.y});
  return out;
}

void ExpectNodes(const Wendrel &w, std::vector<GEO_Point> want, const char *what) {
  const auto got = Nodes(w);
  // Stops before the loop when the counts differ, since the loop indexes the expected points by
  // the position of the built ones. It leaves this function alone; the calling test goes on, and
  // "what" tells which check failed.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << what << " node " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << what << " node " << i;
  }
}

// A SIT without a shape stands for a construction line, whose kind is in sitWord1. Kind 0 is the
// edge that belongs to the list, left for list 0 and right for list 1. Kinds 5 and 6 give the left
// and right edge, here in the list that kind 0 would send to the other side. Kinds 1 and 2 cross
// the box at y = 0 and x = 0.
TEST_F(RoadTemplates, ConstructionLinesInTheSectionBox) {
  const GEO_Rect box{-10, -5, 10, 5};
  // The box is 20 wide and 10 high, so the diagonal is the root of 400 + 100, about 22.36. Kind 3
  // runs that far from the origin both ways, which takes it beyond the box at any angle. Its angle
  // is in degrees from the vertical: 0 gives an upright line, 90 a level one, and list 0 reverses
  // the direction of list 1.
  const double d = std::sqrt(500.0); // the box diagonal
  struct Case {
    int kind, list;
    float angle;
    std::vector<GEO_Point> nodes;
  } cases[] = {
      {0, 0, 0, {{-10, -5}, {-10, 5}}}, {0, 1, 0, {{10, -5}, {10, 5}}},
      {1, 0, 0, {{-10, 0}, {10, 0}}},   {2, 1, 0, {{0, -5}, {0, 5}}},
      {3, 1, 90, {{-d, 0}, {d, 0}}},    {3, 0, 90, {{d, 0}, {-d, 0}}},
      {3, 1, 0, {{0, -d}, {0, d}}},     {5, 1, 0, {{-10, -5}, {-10, 5}}},
      {6, 0, 0, {{10, -5}, {10, 5}}},
  };
  for (const Case &c : cases) {
    ::Template t;
    Sit s;
    s.sitWord1 = static_cast<int16_t>(c.kind);
    s.sitReal3 = c.angle;
    t.sits[c.list].push_back(s);
    Wendrel w;
    int32_t error = 0;
    // These receive the nodes built for this SIT. The wendrel was empty before, so they must be
    // its two ends. Both pointers may be null, as in the calls below.
    WendrelNode *first = nullptr, *last = nullptr;
    ASSERT_EQ(road_BuildSitWendrel(t, false, c.list, 0, box, &w, &first, &last, &error), 1);
    ExpectNodes(w, c.nodes, "construction");
    EXPECT_EQ(first, w.first);
    EXPECT_EQ(last, w.last);
    EXPECT_EQ(w.first->point.z, -9.99e29);
    WDRL_DeleteWendrel(&w);
  }
  // A road-level list without the SIT: the list's edge; a roadway list gives nothing.
  ::Template empty;
  Wendrel w;
  int32_t error = 0;
  ASSERT_EQ(road_BuildSitWendrel(empty, true, 1, 0, box, &w, nullptr, nullptr, &error), 1);
  ExpectNodes(w, {{10, -5}, {10, 5}}, "road level");
  WDRL_DeleteWendrel(&w);
  EXPECT_EQ(road_BuildSitWendrel(empty, false, 1, 0, box, &w, nullptr, nullptr, &error), 0);
}

// An outline is mirrored about the x of its first point when it faces away from its list. With the
// first point at x = 1 the point at 3 moves to 2 * 1 - 3 = -1. A shape can name its direction, 1
// for right and -1 for left; with 0 the outline itself decides, and one that ends to the right of
// its start counts as right.
TEST_F(RoadTemplates, OutlinesTurnToTheirSide) {
  int group = -1, failed = 0;
  road_NewShapeGroup("G", 0, &group, &failed);
  auto save = [&](const char *name, std::vector<GEO_Point> points, int mirror) {
    Shape h;
    std::strcpy(h.name, name);
    h.shapeWord10 = static_cast<int16_t>(mirror);
    Wendrel w = Outline(points, false);
    int shape = -1;
    int32_t error = 0;
    EXPECT_EQ(road_SaveShape(group, h, w, &shape, &error), 1);
    WDRL_DeleteWendrel(&w);
    return shape;
  };
  const int right = save("R", {{1, 0}, {3, -1}}, 1);
  const int left = save("L", {{1, 0}, {3, -1}}, -1);
  const int own = save("O", {{1, 0}, {3, -1}}, 0);
  // Starts and ends at x = 1, so the ends say nothing about the direction. The node at -2 is 3
  // away, much farther than 1.00005, so the outline counts as left: list 0 takes it as it is, and
  // list 1 mirrors -2 to 4 and 1.00005 to 0.99995.
  const int back = save("B", {{1, 0}, {1.00005, -1}, {-2, -2}, {1, -3}}, 0);
  const std::vector<GEO_Point> plain{{1, 0}, {3, -1}}, mirrored{{1, 0}, {-1, -1}};
  struct Case {
    int shape, list;
    std::vector<GEO_Point> nodes;
  } cases[] = {
      {right, 0, mirrored}, {right, 1, plain}, {left, 0, plain}, {left, 1, mirrored},
      {own, 0, mirrored},   {own, 1, plain},
      // The ends level (within 0.0001): the node farthest across decides.
      {back, 1, {{1, 0}, {0.99995, -1}, {4, -2}, {1, -3}}},
      {back, 0, {{1, 0}, {1.00005, -1}, {-2, -2}, {1, -3}}},
  };
  for (const Case &c : cases) {
    ::Template t;
    Sit s = SitOn(group, c.shape);
    t.sits[c.list].push_back(s);
    Wendrel w;
    int32_t error = 0;
    ASSERT_EQ(road_BuildSitWendrel(t, false, c.list, 0, {-10, -5, 10, 5}, &w, nullptr, nullptr,
                                   &error),
              1);
    ExpectNodes(w, c.nodes, "outline");
    EXPECT_EQ(w.index, 0);
    WDRL_DeleteWendrel(&w);
  }
}

TEST_F(RoadTemplates, TemplatesPlacedAlongTheirChain) {
  const int g = GroupWithShapes("G"); // "A": (0, 0) to (2, -1)
  const int t = Template(1, 100);
  Sit first = SitOn(g, 0, 4);
  first.sitReal1 = 1;
  first.sitReal2 = 2;
  Sit next = SitOn(g, 0, 4);
  next.sitFlagsA = 2u << 3;
  AddSit(1, t, 1, first);
  AddSit(1, t, 1, next);
  Xsection x;
  xs_InitXsection(x);
  // The functions below take the position in x.roadways, here 0, and the entry holds the real
  // roadway. The entry has to exist and carry way_ before a template is placed in it.
  x.roadways.emplace_back();
  x.roadways[0].roadway = way_;
  const GEO_Point start[2] = {{0, 0}, {0, 0}};
  int counts[2] = {};
  int32_t error = 0;
  // Skewed 60 degrees: every x doubles, offsets too.
  ASSERT_EQ(road_InterpolateTemplate(road_, 0, 1, 100, 1, 60, start, x, counts, &error), 1);
  // List 0 has no SIT and still gives 1, so these values are not the sizes of the lists.
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[1], 2);
  EXPECT_EQ(xs_GetTemplateIndex(x, 0, 1), t);
  ASSERT_EQ(xs_GetNumberSits(x, 0, 1, 1), 2);
  ASSERT_EQ(x.sitWendrels.size(), 2u);
  const auto &sits = *xs_GetSitList(x, 0, 1, 1);
  EXPECT_EQ(sits[0].sequence, 0);
  EXPECT_EQ(sits[1].sequence, 1);
  // B = (4, -1), C = (8, -1): the chained SIT starts at C.
  ExpectNodes(*xs_GetSitWendrel(x, 0), {{0, 0}, {4, -1}}, "first");
  ExpectNodes(*xs_GetSitWendrel(x, 1), {{8, -1}, {12, -2}}, "chained");
  xs_FreeXsection(x);
  EXPECT_TRUE(x.sitWendrels.empty());
  EXPECT_EQ(x.zone, 1u);
}

// A value of a SIT moves from its template towards the same list of the next template in
// proportion to the station. The test then lays a skip over the station, which suppresses the
// template altogether.
TEST_F(RoadTemplates, InterpolationBetweenTemplatesAndSkips) {
  RoadDesign *d = road_Get();
  d->settings.flags |= 1u << 6;
  const int g = GroupWithShapes("G");
  const int t0 = Template(0, 100);
  const int t1 = Template(0, 200);
  Sit a = SitOn(g, 0);
  a.sitReal1 = 1;
  a.sitFlagsB = 1;
  Sit b = a;
  b.sitReal1 = 3;
  AddSit(0, t0, 1, a);
  AddSit(0, t0, 0, a); // list 0 of the next template is empty
  AddSit(0, t1, 1, b);
  Xsection x;
  xs_InitXsection(x);
  x.roadways.emplace_back();
  x.roadways[0].roadway = way_;
  int counts[2] = {};
  int32_t error = 0;
  ASSERT_EQ(road_InterpolateTemplate(road_, 0, 0, 125, 1, 0, nullptr, x, counts, &error), 1);
  const TemplateSlot &slot = *xs_GetTemplateSlot(x, 0, 0);
  // Station 125 is a quarter of the way from 100 to 200, so the offset is 1 + 0.25 * (3 - 1) =
  // 1.5.
  EXPECT_DOUBLE_EQ(slot.ratio, 0.25);
  EXPECT_FLOAT_EQ(slot.sits[1][0].sitReal1, 1.5f);
  EXPECT_FLOAT_EQ(slot.sits[0][0].sitReal1, 1.0f); // nothing to move towards
  int index = -1;
  int32_t e = 0;
  ASSERT_EQ(road_SaveSkip(road_, 120, 180, 1, 1, "", &index, &e), 1);
  // The section still holds the result for station 125. It must be cleared, and its roadway
  // entered again, before it can show that a station inside the skip from 120 to 180 yields no
  // template and no outline.
  xs_ClearXsection(x);
  x.roadways.emplace_back();
  x.roadways[0].roadway = way_;
  EXPECT_EQ(road_InterpolateTemplate(road_, 0, 0, 150, 1, 0, nullptr, x, counts, &error), 0);
  EXPECT_EQ(xs_GetTemplateIndex(x, 0, 0), -1);
  EXPECT_TRUE(x.sitWendrels.empty());
  xs_FreeXsection(x);
}

// Shows a template as it is stored: the section takes the template's own station, with ratio 0 and
// thus no share of a neighbour. The extra template at 100 makes the tested one index 1, so a
// mix-up of index and position would show. The roadway entry need not be prepared here, unlike for
// road_InterpolateTemplate.
TEST_F(RoadTemplates, OneTemplateAtItsOwnStation) {
  Template(1, 100);
  const int t = Template(1, 200);
  Sit s;
  // A construction line without a shape still yields an outline in the section.
  s.sitWord1 = 1;
  AddSit(1, t, 1, s);
  Xsection *x = nullptr;
  ASSERT_EQ(DN_InitXsection(&x), 0);
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(DN_GetTemplate(road_, way_, 1, t, x), 0);
  EXPECT_DOUBLE_EQ(x->station, 200);
  ASSERT_EQ(x->roadways.size(), 1u);
  EXPECT_EQ(xs_GetTemplateIndex(*x, 0, 1), t);
  EXPECT_EQ(xs_GetTemplateSlot(*x, 0, 1)->ratio, 0);
  EXPECT_EQ(x->sitWendrels.size(), 1u);
  EXPECT_EQ(DN_GetTemplate(road_, way_, 1, 9, x), -1);
  EXPECT_EQ(DN_FreeXsection(x), 0);
  EXPECT_EQ(DN_FreeXsection(nullptr), 0);
}

// The transition values are packed into sitFlagsB and four shared bytes. The kind sits in the
// lowest bits, three switches at bits 7, 8 and 9, the control value from bit 11 and the slide at
// bit 14. The angle is turned into a slope in percent on the way in and back on the way out.
TEST_F(RoadTemplates, TransitionPartAtTheExports) {
  const int t = Template(0, 100);
  AddSit(0, t, 1, SitOn(-1, -1));
  // pi/4 from the vertical is a slope of 100 percent.
  ASSERT_EQ(DN_EditSITTrans(M_PI / 4, 2.5, road_, way_, 0, t, 1, 0, 3, 0, 1, 0, 1, 0, 5, 3, 4, 5, 6,
                            7, 11, -12, 1),
            0);
  Sit s;
  ASSERT_EQ(road_GetShapeinTemplate(road_, way_, 0, t, 1, 0, &s), 1);
  EXPECT_NEAR(s.AttachReal(), 100.0f, 1e-4);
  EXPECT_EQ(s.sitFlagsB, 3 | 1 << 7 | 1 << 9 | 5 << 11 | 1 << 14);
  EXPECT_EQ(s.sitWord6, 7);
  double angle = 0, value = 0;
  // The outputs start with values that differ from the expected ones, for example -1 for a slope
  // kind that must come back as 0, so an output left unwritten is noticed.
  int32_t kind = 0, slopeKind = -1, f7 = 0, f8 = 0, f9 = 0, f10 = 0, control = 0, t1 = 0, t2 = 0,
          t3 = 0, t4 = 0, t5 = 0, p1 = 9, p2 = 9, slide = 0;
  auto get = [&](int32_t position) {
    return DN_GetSITTrans(road_, way_, 0, t, 1, position, &angle, &value, &kind, &slopeKind, &f7,
                          &f8, &f9, &f10, &control, &t1, &t2, &t3, &t4, &t5, &p1, &p2, &slide);
  };
  ASSERT_EQ(get(0), 0);
  EXPECT_NEAR(angle, M_PI / 4, 1e-6);
  EXPECT_DOUBLE_EQ(value, 2.5);
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(slopeKind, 0);
  EXPECT_EQ(f9, 1);
  EXPECT_EQ(control, 5);
  EXPECT_EQ(t1, 3);
  EXPECT_EQ(slide, 1);
  // Slope kind 2 keeps the two point references in the same four bytes.
  ASSERT_EQ(DN_EditSITTrans(0, 0, road_, way_, 0, t, 1, 0, 1, 2, 1, 0, 1, 0, 0, 3, 4, 5, 6, 7, 11,
                            -12, 0),
            0);
  ASSERT_EQ(get(0), 0);
  EXPECT_EQ(slopeKind, 2);
  EXPECT_EQ(p1, 11);
  EXPECT_EQ(p2, -12);
  ASSERT_EQ(road_GetShapeinTemplate(road_, way_, 0, t, 1, 0, &s), 1);
  // The first reference, 11, is the low half, 0x000B, and the second, -12, is the high half,
  // 0xFFF4 in 16 bits. Since these bytes held the slope before, they can be read correctly only
  // together with the slope kind.
  EXPECT_EQ(s.attach, 0xFFF4000Bu);
  EXPECT_EQ(get(5), -1);
}

TEST_F(RoadTemplates, TemplateAndShapeGroupExports) {
  int32_t index = 7, result = 7;
  // The return value says that the call itself worked; whether a template was found is in result.
  // An empty side is therefore 0 with result 0 and index -1.
  ASSERT_EQ(DN_FindTemplate(150, road_, way_, 1, FIND_LE, 1, &index, &result), 0);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(result, 0);
  int32_t error = 0;
  ASSERT_EQ(DN_SaveTemplate(100, road_, way_, 1, 1, "A", &index, &error), 0);
  ASSERT_EQ(DN_FindTemplate(150, road_, way_, 1, FIND_GT, 1, &index, &result), 0);
  // The one template is at 100, so nothing lies above 150, yet the index is 0: with a non-empty
  // list the index alone does not prove a hit.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(index, 0);
  int32_t group = -1;
  ASSERT_EQ(DN_NewShapeGroup(2, "Kerbs", &group, &error), 0);
  int32_t again = -1;
  // Refused because the name is taken, apart from case, but the index of the existing group is
  // handed back, so a caller can go on with that group.
  EXPECT_EQ(DN_NewShapeGroup(2, "KERBS", &again, &error), -1);
  EXPECT_EQ(again, group);
  EXPECT_EQ(DN_GetShapeGroupIndex("none", &again), -1);
  // For an unknown name the index is 1, the number of groups so far, and not -1. The return value
  // must be checked before the index is used.
  EXPECT_EQ(again, 1);
  ASSERT_EQ(DN_CopyShapeGroup("Kerbs", "Walls", &error), 0);
  EXPECT_EQ(DN_CopyShapeGroup("Kerbs", "kerbs", &error), -1);
  int32_t count = 0, kind = 0;
  char name[kRoadNameLen] = {};
  ASSERT_EQ(DN_GetShapeGroup(1, &count, &kind, name), 0);
  EXPECT_STREQ(name, "Walls");
  EXPECT_EQ(kind, 2);
  ASSERT_EQ(DN_EditShapeGroup(1, 3, "kerbs"), 0); // the name of another group: unchanged
  ASSERT_EQ(DN_GetShapeGroup(1, &count, &kind, name), 0);
  EXPECT_STREQ(name, "Walls");
  EXPECT_EQ(DN_DeleteShapeGroup(1), 0);
  // The group at index 1 was the last one, so after its deletion the same index is out of range.
  EXPECT_EQ(DN_DeleteShapeGroup(1), -1);
}

TEST_F(RoadTemplates, ShapeExportsMirrorAndColour) {
  int32_t group = -1, error = 0;
  ASSERT_EQ(DN_NewShapeGroup(0, "G", &group, &error), 0);
  Wendrel w;
  WDRL_InitializeWendrel(&w);
  const GEO_Point3d a{0, 0, 0}, b{2, -1, 0};
  int e = 0;
  WDRL_InsertPointWendrel(&w, nullptr, &a, 1, 0, 0, 0, 0, nullptr, &e);
  // The arguments of this point differ from those of the first one and make the shape come back
  // with a third node: the second point reflected through the first, from (2, -1) to (-2, 1).
  WDRL_InsertPointWendrel(&w, w.last, &b, 1, 0, 25, 0, 1, nullptr, &e);
  int material = -1;
  ASSERT_EQ(road_SaveMaterial("Clay", 1, 0, 0, 6, &material, &error), 1);
  int32_t shape = -1;
  // The attach nodes 4 and 4 do not exist in a two-point outline; being open, it gets 1 and 2. The
  // kind 6 comes back as 2. The material is given as the third of the three, with the others at
  // -1, and its colour 6 becomes the fill colour of the returned outline.
  ASSERT_EQ(DN_SaveShape(1.5, group, &w, 4, 4, 6, -1, -1, material, 1, 2, 3, 0, "S", &shape,
                         &error),
            0);
  WDRL_DeleteWendrel(&w);
  Wendrel out;
  double value = 0;
  int32_t f = 0, l = 0, code = 0, m1 = 0, m2 = 0, m3 = 0, v1 = 0, v2 = 0, v3 = 0, mirror = 0;
  char name[kRoadNameLen] = {};
  ASSERT_EQ(DN_GetShape(group, shape, &out, &value, &f, &l, &code, &m1, &m2, &m3, &v1, &v2, &v3,
                        &mirror, name),
            0);
  ExpectNodes(out, {{0, 0}, {2, -1}, {-2, 1}}, "mirrored end");
  EXPECT_EQ(out.fillColor, 6);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(f, 1);
  EXPECT_EQ(l, 2);
  EXPECT_DOUBLE_EQ(value, 1.5);
  EXPECT_STREQ(name, "S");
  WDRL_DeleteWendrel(&out);
}

TEST_F(RoadTemplates, EditingAShapeAndItsHeader) {
  const int group = GroupWithShapes("G");
  // A closed outline drawn by a host: visible segments, which the trim keeps.
  Wendrel w;
  WDRL_InitializeWendrel(&w);
  int e = 0;
  for (const GEO_Point3d &p : {GEO_Point3d{0, 0, 0}, GEO_Point3d{3, 0, 0}, GEO_Point3d{3, -2, 0},
                               GEO_Point3d{0, 0, 0}})
    WDRL_InsertPointWendrel(&w, w.last, &p, 1, 0, 0, 0, -1, nullptr, &e);
  int32_t error = 0;
  // The name of the other shape (in any case) is refused and changes nothing.
  EXPECT_EQ(DN_EditShape(2.5, group, 0, &w, 2, 9, 7, 1, 2, 3, 4, 5, 6, -1, "b", &error), -1);
  EXPECT_STREQ(road_GetShapePtr(group, 0)->name, "A");
  // Colour and line type travel with the outline and come back from the header as a1 and a2.
  w.color = 4;
  w.linetype = 2;
  ASSERT_EQ(DN_EditShape(2.5, group, 0, &w, 2, 9, 7, 1, 2, 3, 4, 5, 6, -1, "Kerb", &error), 0);
  WDRL_DeleteWendrel(&w);
  double value = 0;
  int32_t f = 0, l = 0, code = 0, m1 = 0, m2 = 0, m3 = 0, v1 = 0, v2 = 0, v3 = 0, a1 = 0, a2 = 0,
          points = 0, mirror = 0;
  char name[kRoadNameLen] = {};
  ASSERT_EQ(DN_GetShapeHeader(group, 0, &value, &f, &l, &code, &m1, &m2, &m3, &v1, &v2, &v3, &a1,
                              &a2, &points, &mirror, name),
            0);
  // A closed outline of four points keeps its attach nodes, limited to the count.
  EXPECT_EQ(points, 4);
  EXPECT_EQ(f, 2);
  EXPECT_EQ(l, 4);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(a1, 4);
  EXPECT_EQ(a2, 2);
  EXPECT_DOUBLE_EQ(value, 2.5);
  // Puts three one-digit values into one number, so a swapped pair shows up: 1, 2, 3 must give
  // 123.
  EXPECT_EQ(m1 * 100 + m2 * 10 + m3, 123);
  EXPECT_EQ(v1 * 100 + v2 * 10 + v3, 456);
  EXPECT_EQ(mirror, -1);
  EXPECT_STREQ(name, "Kerb");
  EXPECT_EQ(DN_GetShapeHeader(group, 2, &value, &f, &l, &code, &m1, &m2, &m3, &v1, &v2, &v3, &a1,
                              &a2, &points, &mirror, name),
            -1);
}

// One shape index is shared by all groups and is checked against the current group when it is
// read. Without a current group the read fails and gives -1.
TEST_F(RoadTemplates, CurrentShapeOfTheCurrentGroup) {
  int32_t shape = 7;
  road_Get()->currentShapeGroup = -1;
  EXPECT_EQ(DN_GetCurrentShape(&shape), -1);
  EXPECT_EQ(shape, -1);
  const int g0 = GroupWithShapes("G0");
  int g1 = -1, failed = 0;
  road_NewShapeGroup("G1", 0, &g1, &failed); // made current, without shapes
  EXPECT_EQ(DN_SetCurrentShape(g0, 1), -1);  // shape 1 is not in the current group G1
  EXPECT_EQ(DN_SetCurrentShape(5, 0), -1);   // no group 5
  ASSERT_EQ(road_SetCurrentShapeGroup(g0), 1);
  ASSERT_EQ(DN_SetCurrentShape(g1, 1), 0);   // the group argument is only range-checked
  ASSERT_EQ(DN_GetCurrentShape(&shape), 0);
  EXPECT_EQ(shape, 1);
  // A kept index beyond the group's shapes is reset.
  ASSERT_EQ(road_SetCurrentShapeGroup(g1), 1);
  ASSERT_EQ(DN_GetCurrentShape(&shape), 0);
  EXPECT_EQ(shape, -1);
  // Going back to G0 does not bring shape 1 back: the reset made while G1 was current has replaced
  // the kept index.
  ASSERT_EQ(road_SetCurrentShapeGroup(g0), 1);
  ASSERT_EQ(DN_GetCurrentShape(&shape), 0);
  EXPECT_EQ(shape, -1);
}

TEST_F(RoadTemplates, TemplateHeaderAndCopyExports) {
  const int t = Template(0, 100, "Source");
  AddSit(0, t, 0, SitOn(-1, -1, 3));
  AddSit(0, t, 1, SitOn(-1, -1, 4));
  AddSit(0, t, 1, SitOn(-1, -1, 5));
  double station = -1;
  int32_t zone = 0, n0 = -1, n1 = -1;
  char name[kRoadNameLen] = "x";
  ASSERT_EQ(DN_GetHeaderTemplate(road_, way_, 0, t, &station, &zone, &n0, &n1, name), 0);
  EXPECT_DOUBLE_EQ(station, 100);
  EXPECT_EQ(zone, 1);
  EXPECT_EQ(n0, 1);
  EXPECT_EQ(n1, 2);
  EXPECT_STREQ(name, "Source");
  // Template 4 does not exist. The outputs are still written, with station 0, zone 1, no SITs and
  // an empty name, so nothing is left over from the successful call before.
  EXPECT_EQ(DN_GetHeaderTemplate(road_, way_, 0, 4, &station, &zone, &n0, &n1, name), -1);
  EXPECT_EQ(station, 0);
  EXPECT_EQ(zone, 1);
  EXPECT_EQ(n0 + n1, 0);
  EXPECT_STREQ(name, "");

  // The copy lands at its station, with both lists, under the given name.
  ASSERT_EQ(DN_CopyTemplate(100, road_, way_, 1, 250, road_, way_, 1, 0, "Copy"), 0);
  ASSERT_EQ(road_GetNumberTemplates(road_, way_, 0), 2);
  ASSERT_EQ(DN_GetHeaderTemplate(road_, way_, 0, 1, &station, &zone, &n0, &n1, name), 0);
  EXPECT_DOUBLE_EQ(station, 250);
  EXPECT_EQ(n0, 1);
  EXPECT_EQ(n1, 2);
  EXPECT_STREQ(name, "Copy");
  EXPECT_EQ(road_GetTemplatePtr(road_, way_, 0, 1)->sits[1][1].sitMaterial, 5);
  // An absent source, or the template onto itself, is refused and the target stays.
  EXPECT_EQ(DN_CopyTemplate(180, road_, way_, 1, 250, road_, way_, 1, 0, "None"), -1);
  EXPECT_EQ(DN_CopyTemplate(100, road_, way_, 1, 100, road_, way_, 1, 0, "Self"), -1);
  // Read after both refusals: the template at 250 still has its two SITs in list 1 and its name,
  // so a refused copy did not clear the target first.
  ASSERT_EQ(DN_GetHeaderTemplate(road_, way_, 0, 1, &station, &zone, &n0, &n1, name), 0);
  EXPECT_EQ(n1, 2);
  EXPECT_STREQ(name, "Copy");
}

TEST_F(RoadTemplates, SitExportsMoveTheTwentyValues) {
  const int group = GroupWithShapes("G");
  Shape *b = road_GetShapePtr(group, 1);
  // A SIT takes over these three values from its shape when it is saved, into sitWord4 to
  // sitWord6.
  b->shapeWord7 = 1;
  b->shapeWord8 = 2;
  b->shapeWord9 = 3;
  const int t = Template(1, 100);
  AddSit(1, t, 0, SitOn(group, 0));
  int32_t at = -9;
  // A position beyond the list appends; the flags count when above 0.
  ASSERT_EQ(DN_SaveShapeinTemplate(1.25, -0.5, M_PI / 6, road_, way_, 1, t, 0, 40, group, 1, 3,
                                   2, 7, 8, 9, 55, 2, 5, 1, 0, 2, 6, 11, 4, &at),
            0);
  EXPECT_EQ(at, 1);
  Sit s;
  ASSERT_EQ(road_GetShapeinTemplate(road_, way_, 1, t, 0, 1, &s), 1);
  EXPECT_NEAR(s.sitReal3, 30.0f, 1e-5); // degrees inside
  // Fields A=3, B=2, D, E, F=2, G=5; bit 2 is the chaining of horizontal attach type 2.
  EXPECT_EQ(s.sitFlagsA, 3 | 1 << 2 | 2 << 3 | 1 << 7 | 1 << 8 | 2 << 9 | 5 << 11);
  EXPECT_EQ(s.sitFlagsB, 0);
  EXPECT_EQ(s.halLink2, -1);
  EXPECT_EQ(s.valLink2, -1);
  EXPECT_EQ(s.sitWord4 * 100 + s.sitWord5 * 10 + s.sitWord6, 123); // the shape's values 1-3
  EXPECT_EQ(s.sequence, -1);
  EXPECT_EQ(s.attach, 0u);

  double v1 = 0, v2 = 0, rotation = 0;
  int32_t o[17] = {};
  ASSERT_EQ(DN_GetShapeinTemplate(road_, way_, 1, t, 0, 1, &v1, &v2, &rotation, &o[0], &o[1],
                                  &o[2], &o[3], &o[4], &o[5], &o[6], &o[7], &o[8], &o[9],
                                  &o[10], &o[11], &o[12], &o[13], &o[14], &o[15], &o[16]),
            0);
  EXPECT_DOUBLE_EQ(v1, 1.25);
  EXPECT_DOUBLE_EQ(v2, -0.5);
  EXPECT_NEAR(rotation, M_PI / 6, 1e-6);
  // group, shape, design slot, A, F, HAL, VAL, material, sequence, B, G, D, C, E, attach node,
  // phase, kind; the sequence number is the renumbering's.
  const int32_t want[17] = {group, 1, -1, 3, 2, 7, 8, 9, s.sitWord3, 2, 5, 1, 0, 1, 6, 11, 4};
  for (int i = 0; i < 17; ++i)
    EXPECT_EQ(o[i], want[i]) << "value " << i;

  // An unknown shape is refused on a roadway side, taken on the road level.
  EXPECT_EQ(DN_SaveShapeinTemplate(0, 0, 0, road_, way_, 1, t, 0, 0, group, 5, 0, 0, 0, 0, 0, 0,
                                   0, 0, 0, 0, 0, 0, 0, 0, &at),
            -1);
  EXPECT_EQ(at, -1);
  const int r = Template(-1, 100);
  // Position -3 on an empty list ends up at 0. With no shape there are no values to take over, and
  // the three words stay 0.
  ASSERT_EQ(DN_SaveShapeinTemplate(0, 0, 0, road_, -1, -1, r, 1, -3, -1, -1, 0, 0, -1, -1, -1,
                                   0, 0, 0, 0, 0, 0, 0, -1, 1, &at),
            0);
  EXPECT_EQ(at, 0);
  ASSERT_EQ(road_GetShapeinTemplate(road_, -1, -1, r, 1, 0, &s), 1);
  EXPECT_EQ(s.sitWord4 + s.sitWord5 + s.sitWord6, 0);

  // An edit replaces the given values and keeps the transition part.
  ASSERT_EQ(DN_EditSITTrans(M_PI / 4, 0.5, road_, way_, 1, t, 0, 1, 1, 0, 0, 1, 0, 0, 2, 1, 2, 3, 4,
                            5, 0, 0, 0),
            0);
  ASSERT_EQ(DN_EditShapeinTemplate(2, 3, 0, road_, way_, 1, t, 0, 1, group, 0, 1, 0, -1, -1, 2,
                                   0, 0, 0, 0, 1, 0, 1, -1, 4),
            0);
  ASSERT_EQ(road_GetShapeinTemplate(road_, way_, 1, t, 0, 1, &s), 1);
  EXPECT_EQ(s.shape, 0);
  EXPECT_EQ(s.sitMaterial, 2);
  EXPECT_EQ(s.sitFlagsA, 1 | 1 << 6);
  // These flags, the slope and sitWord6 come from DN_EditSITTrans just before. The edit changed
  // the shape from 1 to 0 without touching them; in particular sitWord6 stays 5 and is not taken
  // from the new shape.
  EXPECT_EQ(s.sitFlagsB, 1 | 1 << 8 | 2 << 11);
  EXPECT_NEAR(s.AttachReal(), 100.0f, 1e-4);
  EXPECT_EQ(s.sitWord6, 5);
  EXPECT_EQ(DN_EditShapeinTemplate(2, 3, 0, road_, way_, 1, t, 0, 2, group, 0, 1, 0, -1, -1, 2,
                                   0, 0, 0, 0, 1, 0, 1, -1, 4),
            -1);
  EXPECT_EQ(DN_GetShapeinTemplate(road_, way_, 1, t, 0, 2, &v1, &v2, &rotation, &o[0], &o[1],
                                  &o[2], &o[3], &o[4], &o[5], &o[6], &o[7], &o[8], &o[9],
                                  &o[10], &o[11], &o[12], &o[13], &o[14], &o[15], &o[16]),
            -1);
}

// A link records where a SIT stands, and the nodes of an outline carry the index of their link.
// The section is filled by hand with two SITs in road-level list 1 and one SIT in list 0 of side
// 1, so the valid and invalid positions are known.
TEST_F(RoadTemplates, SitLinksNameTheSitOfEveryNode) {
  Xsection x;
  xs_InitXsection(x);
  x.templateIndex = 3;
  x.roadTemplate.sits[1].resize(2);
  x.roadways.resize(1);
  x.roadways[0].roadway = 4;
  x.roadways[0].templateIndex[1] = 6;
  x.roadways[0].sides[1].sits[0].resize(1);
  Wendrel w = Outline({{0, 0}, {1, -1}, {2, -1}}, false);
  int32_t error = 0;
  EXPECT_EQ(xs_NodeSitLink(w.first), -1); // never linked
  ASSERT_EQ(xs_LinkSitWendrel(7, -1, -1, 1, 1, x, w, &error), 1);
  // The second link takes over the nodes, which then carry index 1, while the first link stays in
  // the list as it was.
  ASSERT_EQ(xs_LinkSitWendrel(8, 0, 1, 0, 0, x, w, &error), 1);
  // Outside its list: no link, the nodes keep theirs.
  EXPECT_EQ(xs_LinkSitWendrel(9, 0, 1, 0, 1, x, w, &error), 0);
  EXPECT_EQ(xs_LinkSitWendrel(9, 2, 0, 0, 0, x, w, &error), 0);
  ASSERT_EQ(x.sitLinks.size(), 2u);
  for (WendrelNode *n = w.first; n; n = n->next)
    EXPECT_EQ(xs_NodeSitLink(n), 1);
  const SitLink &road = x.sitLinks[0], &way = x.sitLinks[1];
  EXPECT_EQ(road.key, 7);
  EXPECT_EQ(road.roadway, -1);
  EXPECT_EQ(road.templateIndex, 3);
  EXPECT_EQ(road.list, 1);
  EXPECT_EQ(road.position, 1);
  // The call passed position 0 in x.roadways; the link stores the real roadway 4 and the template
  // index 6 of side 1 found there.
  EXPECT_EQ(way.roadway, 4);
  EXPECT_EQ(way.templateIndex, 6);
  EXPECT_EQ(way.side, 1);
  EXPECT_EQ(way.list, 0);
  {
    // The failure is confined to the inner block, so the checks and the clean-up after it can
    // allocate again.
    suite::testing::AllocationFailure fail(0);
    EXPECT_EQ(xs_AddSitLink(1, 0, 0, 0, 0, 2, x, &error), -1);
  }
  EXPECT_EQ(error, 1);
  EXPECT_EQ(x.sitLinks.size(), 2u);
  WDRL_DeleteWendrel(&w);
  xs_FreeXsection(x);
}

// Under a memory failure at any allocation, each change either completes or leaves every
// list as it was, with error 1.
TEST_F(RoadTemplates, MemoryFailuresLeaveTheListsAsTheyWere) {
  const int group = GroupWithShapes("G");
  const int t = Template(1, 100, "Src");
  AddSit(1, t, 0, SitOn(group, 0, 1));
  AddSit(1, t, 1, SitOn(group, 1, 2));
  const int other = Template(1, 200, "Dst");
  AddSit(1, other, 0, SitOn(group, 1, 7));
  // Turns the templates of side 1 into text, with station, name and the shape and material of
  // their SITs, so that a change in order, number or content makes the rows differ.
  auto snapshot = [&] {
    std::vector<std::string> rows;
    for (const ::Template &tp : *road_GetTemplateList(road_, way_, 1)) {
      std::string row = std::to_string(tp.station) + tp.name;
      for (const auto &list : tp.sits)
        for (const Sit &s : list)
          row += "," + std::to_string(s.shape) + "/" + std::to_string(s.sitMaterial);
      rows.push_back(row);
    }
    return rows;
  };
  const auto before = snapshot();
  // A full copy of the list, put back after each run so that a run starts from the same templates
  // even when the one before it completed.
  const std::vector<::Template> saved = *road_GetTemplateList(road_, way_, 1);
  int32_t error = 0;
  // Filled before any failure is set up, because one of the changes below retrieves this buffer.
  ASSERT_EQ(road_SaveTemplateBuffer(road_, way_, 1, t, &error), 1);
  using Change = std::function<int(int32_t *)>;
  const std::vector<std::pair<const char *, Change>> changes = {
      {"copy onto a new station",
       [&](int32_t *e) { return road_CopyTemplate(1, road_, way_, 100, 1, road_, way_, 300, 1, e); }},
      {"copy onto an existing template",
       [&](int32_t *e) { return road_CopyTemplate(1, road_, way_, 100, 1, road_, way_, 200, 1, e); }},
      {"insert a SIT",
       [&](int32_t *e) { return road_SaveShapeinTemplate(road_, way_, 1, other, 0, 0, SitOn(group, 0), e); }},
      {"retrieve the buffer",
       [&](int32_t *e) { return road_RetrieveTemplateBuffer(road_, way_, 1, other, e); }},
      {"save a template", [&](int32_t *e) {
         int i = -1;
         return road_SaveTemplate(road_, way_, 1, 150, 1, "New", &i, e);
       }}};
  for (const auto &entry : changes) {
    const char *what = entry.first;
    const Change &change = entry.second;
    long completed = 0;
    suite::testing::ForEachFailingAllocation([&] {
      int32_t e = 0;
      const int done = change(&e);
      // Must come before the checks and before the list is put back: the snapshot, the messages
      // and the assignment allocate memory themselves.
      suite::testing::StopFailingAllocations();
      if (done) {
        ++completed;
      } else {
        EXPECT_EQ(e, 1) << what;
        EXPECT_EQ(snapshot(), before) << what;
      }
      *road_GetTemplateList(road_, way_, 1) = saved;
    });
    // Without this a change that failed in all runs would pass, since an unchanged list is all
    // that the failing runs ask for.
    EXPECT_GE(completed, 1) << what;
  }
  // At the export the failure reaches the host once, with code 1.
  FakeHost::Get().errors.reserve(4); // the fake host records without allocating
  suite::testing::FailAllocationsAfter(0);
  const int copied = DN_CopyTemplate(100, road_, way_, 1, 300, road_, way_, 1, 1, "X");
  // The result is kept in a variable and the failures are switched off first, so that the checks
  // below run with working allocations.
  suite::testing::StopFailingAllocations();
  EXPECT_EQ(copied, -1);
  EXPECT_EQ(snapshot(), before);
  ASSERT_EQ(FakeHost::Get().errors.size(), 1u);
  EXPECT_EQ(FakeHost::Get().errors[0].code, 1);
  EXPECT_EQ(FakeHost::Get().errors[0].module, "dn_rdjob");
}

} // namespace
