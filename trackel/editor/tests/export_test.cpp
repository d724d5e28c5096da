// ExportTrackelToRoads as a host calls it: a file set into the current engine
// project, read back through the engine's road exports.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "corvex.h"
#include "platform/messages.h"
#include "suite_testing/temp_dir.h"
#include "testing/fake_host.h"
#include "trackel3d.h"
#include "wendrel.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The sections of a single-file set; each holds its label lines.
struct FileSet {
  // The Pcode EP in this section is looked for in the placed templates. Tests that place templates
  // without an EP point, or that place an unknown one, empty this string first.
  std::string main = "15=ROAD\n82=20.000\n80=100.000\n4=EP\n86=L1\n0=base\n87=0.100\n";
  // A line north, a quarter circle of radius 100 to the right, a line east.
  std::string hal =
      "80=100.000\n37=1000.000\n38=500.000\n"
      "80=200.000\n37=1100.000\n38=500.000\n64=100.000\n"
      "80=357.080\n37=1200.000\n38=600.000\n"
      "80=457.080\n37=1200.000\n38=700.000\n";
  // Grade 0.01 into a parabola from 200 to 400, grade -0.01 after it.
  std::string val =
      "80=100.000\n39=100.000\n"
      "80=200.000\n39=101.000\n44=0.0100\n84=-0.00005000\n"
      "80=400.000\n39=101.000\n"
      "80=457.080\n39=100.429\n";
  // The 83 and 85 values are measured from the centre line, not from the point before. The
  // exported shapes hold the differences, so a changed number here alters two steps in the
  // expected groups.
  std::string xsect =
      "88=T1\n4=EP\n83=2.000\n85=0.100\n4=SH\n83=3.500\n85=-0.050\n"
      "88=T2\n4=EP\n83=1.000\n85=0.020\n4=SH\n83=3.000\n85=-0.040\n4=DT\n83=4.000\n85=-0.540\n";
  // The right side has one placement, so it gives a single template and no transition.
  std::string right = "80=100.000\n88=T1\n";
  // The third station has no 88 line. The export repeats T2 there, which makes 300 the end of the
  // stretch that began at 200.
  std::string left = "80=100.000\n88=T1\n80=200.000\n88=T2\n80=300.000\n";

  // The order of the pieces decides their meaning, because a section is known only by its marker.
  // Right goes under #4 and left under #5; sections 6 and 7 stay empty.
  std::string Text() const {
    return ".are\n" + main + "#1.are\n" + hal + "#2.are\n" + val + "#3.are\n" + xsect + "#4.are\n" + right +
           "#5.are\n" + left + "#6.are\n#7.are\n";
  }
};

// The order of the fields matters to the brace lists in the tests: {1, 1, 1, 2} is one HAL, one
// VAL, one road and two shape groups.
struct Counts {
  int32_t hals = 0, vals = 0, roads = 0, groups = 0;
  // The defaulted comparison lets one EXPECT_EQ check the whole project, so an object too many or
  // too few in a single table is enough to fail.
  bool operator==(const Counts&) const = default;
};

// Counts whatever project is current at the time of the call. A count taken before Renew()
// therefore belongs to a different project than one taken after it.
Counts ProjectCounts() {
  Counts c;
  DN_GetNumberHals(&c.hals);
  DN_GetNumberVals(&c.vals);
  DN_GetNumberRoad(&c.roads);
  DN_GetNumberShapeGroups(&c.groups);
  return c;
}

// The SITs of a template lie in two lists, counted separately. The export fills list 0 on the left
// roadway and list 1 on the right one.
struct TemplateAt {
  double station;
  std::string name;
  int32_t sits0, sits1;
};

// Asks for the count first and then reads the headers by index, in the engine's order. The count
// starts at zero, so a roadway without templates gives an empty list, which several tests rely on
// after a failed export.
std::vector<TemplateAt> Templates(int32_t road, int32_t roadway) {
  std::vector<TemplateAt> list;
  int32_t count = 0;
  DN_GetNumberTemplates(road, roadway, 0, &count);
  for (int32_t i = 0; i < count; ++i) {
    TemplateAt t{};
    int32_t zone = 0;
    // Room for 16 characters, the longest name the tests expect, and a terminator. The buffer is
    // cleared on each turn, so no name can carry over from the template before.
    char name[18] = {};
    DN_GetHeaderTemplate(road, roadway, 0, i, &t.station, &zone, &t.sits0, &t.sits1, name);
    t.name = name;
    list.push_back(t);
  }
  return list;
}

// A SIT's construction kind and shape, and the kind of its transition part.
struct SitRead {
  // Starting at -1 keeps a value that was not filled in from passing for index 0 or transition 0,
  // both of which are expected results.
  int32_t group = -1, shape = -1, kind = -1, transition = -1;
};

// Two engine calls with the same address (road, roadway, template, list, position) give the two
// halves of the answer. The checks are EXPECTs because the function returns a value, so a failed
// read is reported and the caller goes on with the -1 values.
SitRead ReadSit(int32_t road, int32_t roadway, int32_t index, int32_t list, int32_t position) {
  SitRead s;
  double v1 = 0, v2 = 0, rotation = 0;
  int32_t slot = 0, a = 0, f = 0, hal = 0, val = 0, material = 0, sequence = 0, b = 0, g = 0, d = 0, c = 0, e = 0,
          attach = 0, phase = 0;
  EXPECT_EQ(DN_GetShapeinTemplate(road, roadway, 0, index, list, position, &v1, &v2, &rotation, &s.group, &s.shape,
                                  &slot, &a, &f, &hal, &val, &material, &sequence, &b, &g, &d, &c, &e, &attach,
                                  &phase, &s.kind),
            0);
  double angle = 0, value = 0;
  int32_t slopeKind = 0, f7 = 0, f8 = 0, f9 = 0, f10 = 0, control = 0, t1 = 0, t2 = 0, t3 = 0,
          t4 = 0, t5 = 0, point1 = 0, point2 = 0, slide = 0;
  EXPECT_EQ(DN_GetSITTrans(road, roadway, 0, index, list, position, &angle, &value, &s.transition,
                           &slopeKind, &f7, &f8, &f9, &f10, &control, &t1, &t2, &t3, &t4, &t5,
                           &point1, &point2, &slide),
            0);
  return s;
}

// The segments of an alignment record.
struct Segments {
  std::vector<WendrelSegment> list;
  // Stations at the two ends of the record, as the engine computes them from the geometry.
  double begin = 0, end = 0;
};

// Turns a stored record into plain values. The engine hands out a Wendrel that this function must
// release, so the segments are copied into the list before the Wendrel is deleted.
Segments ReadRecord(int32_t record) {
  Segments s;
  Wendrel* w = nullptr;
  EXPECT_EQ(DN_ComputeWendrelRec(record, 1, 0.0, &s.begin, &s.end, &w), 0);
  // Without a Wendrel there is nothing to walk or release. The empty list then fails the caller's
  // size check.
  if (!w) return s;
  // A segment runs from a node to the next one, so the last node starts none: four nodes give
  // three segments.
  for (WendrelNode* node = w->first; node && node->next; node = node->next) {
    WendrelSegment seg{};
    WDRL_GetSegmentWendrel(w, node, &seg);
    s.list.push_back(seg);
  }
  DN_DeleteWendrel(w);
  return s;
}

// A line record in the plan (view 0) or profile (view 1) view.
int32_t LineRecord(int32_t view) {
  // The Wendrel is only a means to build the record. Once stored, the record is known by its
  // number and the Wendrel can go.
  Wendrel* w = nullptr;
  EXPECT_EQ(DN_NewWendrel(&w), 0);
  EXPECT_EQ(DN_AddLine2Wendrel(w, -1, -1, 0, 0, 0, 10, 0, 0), 0);
  int32_t record = 0;
  EXPECT_EQ(DN_WendrelToRec(w, 1, nullptr, 0, 0, 0, 3, view, 0, 1, 0, &record), 0);
  DN_DeleteWendrel(w);
  return record;
}

// ASSERT needs a function returning void, so the helper reports through the test framework. A
// failure leaves only this helper, not the test that called it.
void AddHal(const std::string& name) {
  int32_t hal = -1, error = 0;
  ASSERT_EQ(DN_SaveHal(0.0, LineRecord(0), name.c_str(), &hal, &error), 0) << name;
}

// Takes a record of the profile view, where AddHal takes one of the plan view.
void AddVal(const std::string& name) {
  int32_t val = -1, error = 0;
  ASSERT_EQ(DN_SaveVal(LineRecord(1), name.c_str(), &val, &error), 0) << name;
}

void AddRoad(const std::string& name) {
  int32_t saved = 0, index = -1;
  ASSERT_EQ(DN_SaveRoad(name.c_str(), "", -1, &saved, &index), 0) << name;
  // The zero return alone is not enough here: the call also reports through this flag whether the
  // road was stored.
  ASSERT_EQ(saved, 1) << name;
}

std::string HalName(int32_t hal) {
  double start = 0;
  int32_t offsets = 0, equations = 0, record = 0;
  char name[18] = {};
  DN_GetHal(hal, &start, &offsets, &equations, &record, name);
  return name;
}

std::string ValName(int32_t val) {
  int32_t record = 0, offsets = 0;
  char name[18] = {};
  DN_GetVal(val, &record, &offsets, name);
  return name;
}

// The number of roadways is written only when the caller passes somewhere to put it, so most
// callers can ask for the name alone.
std::string RoadName(int32_t road, int32_t* roadways = nullptr) {
  char name[18] = {}, description[256] = {};
  int32_t hal = -1, count = 0, sections = 0, skips = 0, found = 0;
  DN_GetRoad(road, name, description, &hal, &count, &sections, &skips, &found);
  if (roadways) *roadways = count;
  return name;
}

std::vector<std::string> ShapeNames(const char* groupName) {
  std::vector<std::string> names;
  int32_t group = -1, count = 0;
  // An unknown group gives an empty list rather than a failure here; a caller that expects names
  // then sees the mismatch.
  if (DN_GetShapeGroupIndex(groupName, &group) != 0) return names;
  DN_GetNumberShapes(group, &count);
  for (int32_t i = 0; i < count; ++i) {
    double value = 0;
    int32_t first = 0, last = 0, code = 0, m1 = 0, m2 = 0, m3 = 0, v1 = 0, v2 = 0, v3 = 0, a1 = 0, a2 = 0, points = 0,
            mirror = 0;
    char name[18] = {};
    DN_GetShapeHeader(group, i, &value, &first, &last, &code, &m1, &m2, &m3, &v1, &v2, &v3, &a1, &a2, &points, &mirror,
                      name);
    names.push_back(name);
  }
  return names;
}

// The segments of a HAL's record.
Segments HalSegments(int32_t hal) {
  double start = 0;
  int32_t offsets = 0, equations = 0, record = 0;
  char name[18] = {};
  EXPECT_EQ(DN_GetHal(hal, &start, &offsets, &equations, &record, name), 0);
  // The HAL itself holds only the number of its record; the geometry has to be computed from that
  // record.
  return ReadRecord(record);
}

class Export : public ::testing::Test {
 protected:
  // The fake host is reset first, so the errors it lists at the end of a test come from that test.
  // The recording sink goes in before the project is created, so messages from then on are caught
  // too.
  void SetUp() override {
    corvex::testing::FakeHost::Get().Reset();
    previousSink_ = platform::SetMessageSink(&sink_);
    Renew();
  }
  // A new empty project, current.
  void Renew() {
    // On the call from SetUp there is no project yet. Later calls must release the old one here,
    // because the pointer to it is about to be replaced.
    if (context_) DN_ContextDestroy(context_);
    // Cleared so that a failed create does not leave a pointer to the destroyed project.
    context_ = nullptr;
    ASSERT_EQ(DN_ContextCreate(&context_), 0);
    TransactionContext* previous = nullptr;
    // Creating a project does not make it the one the DN_ calls work on; this call does. Without
    // it the counts and reads would go to some other project.
    ASSERT_EQ(DN_SetTransactionContext(context_, &previous), 0);
  }
  void TearDown() override {
    DN_ContextDestroy(context_);
    // The sink is a member of the fixture and dies with it, so the platform must be given back the
    // earlier one before that happens.
    platform::SetMessageSink(previousSink_);
  }

  // Writes the set as one file in the test's own folder and returns the path for the export. Using
  // the default name again within a test replaces the earlier set.
  std::string Write(const FileSet& set, const std::string& name = "road.tkl") {
    const std::string path = dir_.File(name);
    suite_testing::WriteText(path, set.Text());
    return path;
  }

  suite_testing::TempDir dir_;
  platform::RecordingMessageSink sink_;
  platform::MessageSink* previousSink_ = nullptr;
  TransactionContext* context_ = nullptr;
};

TEST_F(Export, AValidSetBecomesAlignmentsARoadShapesAndTemplates) {
  ASSERT_EQ(ExportTrackelToRoads(Write(FileSet{}).c_str(), "Main St"), 0);
  EXPECT_TRUE(sink_.Boxes().empty());
  // The two shape groups are the cross-sections T1 and T2, one group for each 88 name in section
  // 3.
  EXPECT_EQ(ProjectCounts(), (Counts{1, 1, 1, 2}));

  // HAL and VAL named Meridel; the HAL starts at its first row's station.
  double start = 0;
  int32_t offsets = 0, equations = 0, halRecord = 0, valRecord = 0;
  char name[18] = {};
  ASSERT_EQ(DN_GetHal(0, &start, &offsets, &equations, &halRecord, name), 0);
  EXPECT_STREQ(name, "Meridel");
  EXPECT_NEAR(start, 100.0, 1e-9);
  ASSERT_EQ(DN_GetVal(0, &valRecord, &offsets, name), 0);
  EXPECT_STREQ(name, "Meridel");

  // The road with its two roadways on the HAL and the VAL.
  char description[256] = {};
  int32_t hal = -1, roadways = 0, sections = 0, skips = 0, found = 0;
  ASSERT_EQ(DN_GetRoad(0, name, description, &hal, &roadways, &sections, &skips, &found), 0);
  EXPECT_STREQ(name, "Main St");
  EXPECT_STREQ(description, "Conversion from Trackel file set");
  EXPECT_EQ(hal, 0);
  EXPECT_EQ(roadways, 2);
  // Roadway 0 is the left one and roadway 1 the right. Both hang on the same HAL and VAL, since
  // the set has one alignment.
  for (int32_t r = 0; r < 2; ++r) {
    int32_t rwHal = -1, rwVal = -1, t0 = 0, t1 = 0, supers = 0;
    ASSERT_EQ(DN_GetRoadway(0, r, &rwHal, &rwVal, &t0, &t1, &supers, name), 0);
    EXPECT_STREQ(name, r == 0 ? "Left" : "Right");
    EXPECT_EQ(rwHal, 0);
    EXPECT_EQ(rwVal, 0);
  }

  // Groups T1 and T2: each point the step from the one before (the first from
  // the centre line), named by its Pcode, mirrored.
  struct Step {
    const char* name;
    double dx, dy;
  };
  // The steps are differences of neighbouring points. In T1, SH is 3.5 - 2.0 = 1.5 across and
  // -0.05 - 0.1 = -0.15 up; in T2, DT is 4.0 - 3.0 = 1.0 and -0.54 + 0.04 = -0.5.
  const std::vector<std::pair<std::string, std::vector<Step>>> groups = {
      {"T1", {{"EP", 2.0, 0.1}, {"SH", 1.5, -0.15}}},
      {"T2", {{"EP", 1.0, 0.02}, {"SH", 2.0, -0.06}, {"DT", 1.0, -0.5}}}};
  for (const auto& [groupName, steps] : groups) {
    int32_t group = -1, count = 0;
    ASSERT_EQ(DN_GetShapeGroupIndex(groupName.c_str(), &group), 0) << groupName;
    ASSERT_EQ(DN_GetNumberShapes(group, &count), 0);
    // Has to be an ASSERT: the loop below uses the engine's count to index the expected steps.
    ASSERT_EQ(count, static_cast<int32_t>(steps.size())) << groupName;
    for (int32_t i = 0; i < count; ++i) {
      // The Wendrel lives on the stack and the engine fills in its nodes, so it is emptied with
      // WDRL_DeleteWendrel at the end of each turn, not with DN_DeleteWendrel.
      Wendrel outline{};
      double value = 0;
      int32_t first = 0, last = 0, code = 0, m1 = 0, m2 = 0, m3 = 0, v1 = 0, v2 = 0, v3 = 0, mirror = 0;
      ASSERT_EQ(DN_GetShape(group, i, &outline, &value, &first, &last, &code, &m1, &m2, &m3, &v1, &v2, &v3, &mirror,
                            name),
                0);
      EXPECT_STREQ(name, steps[i].name);
      EXPECT_EQ(mirror, 1);
      // A shape is a single line from the origin to the step, hence two points.
      EXPECT_EQ(outline.count, 2);
      ASSERT_TRUE(outline.first && outline.first->next);
      EXPECT_NEAR(outline.first->point.x, 0.0, 1e-9);
      EXPECT_NEAR(outline.first->point.y, 0.0, 1e-9);
      EXPECT_NEAR(outline.first->next->point.x, steps[i].dx, 1e-9) << groupName << " " << i;
      EXPECT_NEAR(outline.first->next->point.y, steps[i].dy, 1e-9) << groupName << " " << i;
      WDRL_DeleteWendrel(&outline);
    }
  }

  // Left: T1 at 100, T2 from 200 to 300 on roadway 0, list 0; the end of the
  // transition marked. Right: T1 at 100 on roadway 1, list 1.
  const std::vector<TemplateAt> left = Templates(0, 0);
  ASSERT_EQ(left.size(), 3u);
  const double stations[3] = {100, 200, 300};
  const char* names[3] = {"T1", "T2", "T2"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(left[i].station, stations[i], 1e-9);
    EXPECT_EQ(left[i].name, names[i]);
    // One SIT for each point of the template: two for T1, three for T2.
    EXPECT_EQ(left[i].sits0, i == 0 ? 2 : 3);
    EXPECT_EQ(left[i].sits1, 0);
    for (int32_t p = 0; p < left[i].sits0; ++p) {
      const SitRead sit = ReadSit(0, 0, i, 0, p);
      EXPECT_EQ(sit.kind, 4);
      // The SITs stand in the order of the group's shapes, so position and shape index agree.
      EXPECT_EQ(sit.shape, p);
      EXPECT_EQ(sit.transition, i == 2 ? 1 : 0) << i << " " << p;
    }
  }
  const std::vector<TemplateAt> right = Templates(0, 1);
  ASSERT_EQ(right.size(), 1u);
  EXPECT_NEAR(right[0].station, 100, 1e-9);
  // The right roadway is the mirror case: its list 0 stays empty and its SITs are in list 1.
  EXPECT_EQ(right[0].sits0, 0);
  EXPECT_EQ(right[0].sits1, 2);
  EXPECT_EQ(ReadSit(0, 1, 0, 1, 0).kind, 4);

  // No engine call failed.
  for (const auto& e : corvex::testing::FakeHost::Get().errors) EXPECT_EQ(e.code, 0) << e.module << " " << e.line;
}

TEST_F(Export, TheHalAndValRecordsHoldTheRowsGeometry) {
  struct Case {
    const char* what;
    // The two cases mirror each other about easting 500: the arc ends 100 to the right or 100 to
    // the left of the first line, and so does its centre.
    double radius, endEasting, centreEasting;
    int direction;  // as the Wendrel keeps it: 1 clockwise
  };
  int32_t made = 0;
  for (const Case& c : {Case{"radius 100 turns right", 100, 600, 600, 1},
                        Case{"radius -100 turns left", -100, 400, 400, -1}}) {
    SCOPED_TRACE(c.what);
    FileSet set;
    // The last line runs on for 100 in the direction the arc ends in: to easting 700 after the
    // right turn, to 300 after the left one.
    const std::string r = std::to_string(c.radius), e = std::to_string(c.endEasting),
                      after = std::to_string(c.endEasting + (c.radius > 0 ? 100 : -100));
    set.hal = "80=100.000\n37=1000.000\n38=500.000\n"
              "80=200.000\n37=1100.000\n38=500.000\n64=" + r + "\n"
              "80=357.080\n37=1200.000\n38=" + e + "\n"
              "80=457.080\n37=1200.000\n38=" + after + "\n";
    // Each export into a project of its own: the groups T1 and T2 are new.
    Renew();
    ASSERT_EQ(ExportTrackelToRoads(Write(set).c_str(), "R"), 0);
    ++made;
    const Segments hal = HalSegments(0);
    ASSERT_EQ(hal.list.size(), 3u);
    EXPECT_NEAR(hal.begin, 100.0, 1e-6);
    EXPECT_EQ(hal.list[0].segmentClass, WDRL_CLASS_LINE);
    EXPECT_EQ(hal.list[1].segmentClass, WDRL_CLASS_ARC);
    EXPECT_EQ(hal.list[2].segmentClass, WDRL_CLASS_LINE);
    // The centre beside the chord's start, on the side of the turn.
    EXPECT_NEAR(hal.list[1].curvePoint.x, c.centreEasting, 1e-6);
    EXPECT_NEAR(hal.list[1].curvePoint.y, 1100.0, 1e-6);
    EXPECT_EQ(hal.list[1].direction, c.direction);
    // A quarter of the circle: 2 * pi * 100 / 4 = 50 pi, about 157.0796.
    EXPECT_NEAR(hal.list[1].length, 50 * kPi, 1e-6);
    // The end comes from the summed lengths, 100 + 100 + 157.0796 + 100 = 457.0796. The rounded
    // 457.080 of the last row would miss this tolerance.
    EXPECT_NEAR(hal.end, 200 + 100 + 50 * kPi, 1e-6);
  }
  // Makes sure that both turns really were exported and checked.
  EXPECT_EQ(made, 2);
  Renew();

  // The parabola from 200 to 400: half-lengths 100, its middle at station 300
  // (g1 - g2) L / 8 = 0.02 * 200 / 8 = 0.5 below its intersection point at 102.
  ASSERT_EQ(ExportTrackelToRoads(Write(FileSet{}).c_str(), "R"), 0);
  int32_t record = 0, offsets = 0;
  char name[18] = {};
  ASSERT_EQ(DN_GetVal(0, &record, &offsets, name), 0);
  Wendrel* w = nullptr;
  double begin = 0, end = 0;
  ASSERT_EQ(DN_ComputeWendrelRec(record, 0, 0.0, &begin, &end, &w), 0);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->first && w->first->next);
  // The first node starts the grade from 100 to 200, so the parabola starts at the second.
  WendrelNode* parabola = w->first->next;
  WendrelSegment seg{};
  WDRL_GetSegmentWendrel(w, parabola, &seg);
  EXPECT_EQ(seg.segmentClass, WDRL_CLASS_PARABOLA);
  EXPECT_NEAR(seg.start.x, 200, 1e-9);
  EXPECT_NEAR(seg.end.x, 400, 1e-9);
  EXPECT_NEAR(seg.curvePoint.x, 300, 1e-6);
  // The curve point is where the two grades meet: 101 + 0.01 * 100 = 102 at station 300.
  EXPECT_NEAR(seg.curvePoint.y, 102, 1e-6);
  const double half = 0.5;
  GEO_Point3d middle{};
  double tx = 0, ty = 0;
  ASSERT_TRUE(WDRL_PointOnWendrel(w, parabola, &half, &middle, &tx, &ty));
  EXPECT_NEAR(middle.x, 300, 1e-6);
  // 102 less the 0.5 worked out above. The row's own numbers agree: 101 + 0.01 * 100 - 0.00005 *
  // 100 * 100 = 101.5.
  EXPECT_NEAR(middle.y, 101.5, 1e-4);  // the record keeps single precision
  DN_DeleteWendrel(w);
}

TEST_F(Export, ASpiralBetweenALineAndAnArcHasTheLengthOfItsParameter) {
  // A = 50 into an arc of radius 250: length A^2 / R = 10.
  FileSet set;
  // The 81 line starts the spiral at 200 and the 64 line starts the arc at 210. The spiral's end
  // fits its length: the line runs east, and 10 * 10 / (6 * 250) = 0.0667 to the side gives
  // northing 999.9333.
  set.hal = "80=100.000\n37=1000.000\n38=500.000\n"
            "80=200.000\n37=1000.000\n38=600.000\n81=50.000\n"
            "80=210.000\n37=999.9333\n38=609.9996\n64=250.000\n"
            "80=310.000\n37=978.2556\n38=706.9400\n"
            "80=410.000\n37=937.4795\n38=798.2489\n";
  // The profile must cover the new stations: one grade of 3.1 / 310 = 0.01 from 100 to 410.
  set.val = "80=100.000\n39=100.000\n80=410.000\n39=103.100\n";
  ASSERT_EQ(ExportTrackelToRoads(Write(set).c_str(), "R"), 0);
  const Segments hal = HalSegments(0);
  ASSERT_EQ(hal.list.size(), 4u);
  EXPECT_EQ(hal.list[0].segmentClass, WDRL_CLASS_LINE);
  EXPECT_EQ(hal.list[1].segmentClass, WDRL_CLASS_SPIRAL);
  EXPECT_NEAR(hal.list[1].length, 10.0, 1e-6);
  EXPECT_EQ(hal.list[2].segmentClass, WDRL_CLASS_ARC);
  // For an arc, value1 is the radius.
  EXPECT_NEAR(hal.list[2].value1, 250.0, 1e-6);
  EXPECT_NEAR(hal.begin, 100.0, 1e-6);
}

TEST_F(Export, TheAlignmentRecordsGoOnTheCurrentLayerWithItsColourAndLinetype) {
  int32_t roads = -1;
  ASSERT_EQ(DN_NewLayer(12, 5, 0, 1, 0, 1, 0, "ROADS", &roads), 0);
  // The layer has to be current before the export runs, as the export takes no layer of its own.
  ASSERT_EQ(DN_SetCurrentLayer("ROADS"), 0);
  ASSERT_EQ(ExportTrackelToRoads(Write(FileSet{}).c_str(), "R"), 0);
  double start = 0;
  int32_t offsets = 0, equations = 0, halRecord = 0, valRecord = 0;
  char name[18] = {};
  ASSERT_EQ(DN_GetHal(0, &start, &offsets, &equations, &halRecord, name), 0);
  ASSERT_EQ(DN_GetVal(0, &valRecord, &offsets, name), 0);
  // The plan record belongs to view 0 and the profile record to view 1; the layer, colour and
  // linetype must be the same for both.
  for (const auto& [record, view] : {std::pair{halRecord, 0}, std::pair{valRecord, 1}}) {
    int32_t type = 0, layer = -1, colour = -1, linetype = -1, group = 0, pen = 0, recordView = -1, flags = 0,
            number = 0;
    ASSERT_EQ(DN_GetRecInfo(record, &type, &layer, &colour, &linetype, &group, &pen, &recordView, &flags, &number), 0);
    EXPECT_EQ(layer, roads);
    EXPECT_EQ(colour, 12);
    EXPECT_EQ(linetype, 0);
    EXPECT_EQ(recordView, view);
  }
}

TEST_F(Export, UnreadableOrInvalidSetsLeaveTheProjectAsItWas) {
  // The project starts with one HAL, one VAL and one road, so the counts would show a loss as well
  // as an addition.
  AddHal("Old");
  AddVal("Old");
  AddRoad("Old");
  const Counts before = ProjectCounts();
  struct Case {
    const char* what;
    std::string text;  // empty: no file
    int result;
    int boxes;
    const char* road = "R";
  };
  // One row has no second point to draw an element to.
  FileSet oneRow;
  oneRow.hal = "80=100.000\n37=1000.000\n38=500.000\n";
  FileSet shortArc;  // a chord of 141 under a radius of 10
  // The arc spans 100 north and 100 east, a chord of 141.4, while a radius of 10 reaches 20 at
  // most.
  shortArc.hal = "80=100.000\n37=1000.000\n38=500.000\n"
                 "80=200.000\n37=1100.000\n38=500.000\n64=10.000\n"
                 "80=357.080\n37=1200.000\n38=600.000\n"
                 "80=457.080\n37=1200.000\n38=700.000\n";
  // The results tell the stages apart: 801 when the set cannot be read, 802 when its geometry
  // cannot be built, 901 for the road name. The name cases use a valid set, so nothing else can
  // cause their result.
  const std::vector<Case> cases = {
      {"no file", "", 801, 0},
      {"a damaged file", ".are\n15=ROAD\nno label here\n", 801, 1},
      {"one horizontal row", oneRow.Text(), 802, 0},
      {"an arc whose chord is longer than its diameter", shortArc.Text(), 802, 0},
      {"no road name", FileSet{}.Text(), 901, 0, ""},
      {"a null road name", FileSet{}.Text(), 901, 0, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A sink for each case keeps its box count apart from the cases before it.
    platform::RecordingMessageSink sink;
    platform::SetMessageSink(&sink);
    const std::string path = dir_.File("set" + std::to_string(n++) + ".tkl");
    if (!c.text.empty()) suite_testing::WriteText(path, c.text);
    EXPECT_EQ(ExportTrackelToRoads(path.c_str(), c.road), c.result);
    EXPECT_EQ(ProjectCounts(), before);
    const auto boxes = sink.Boxes();
    ASSERT_EQ(static_cast<int>(boxes.size()), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(boxes[0].caption, "Tessik");
    }
    platform::SetMessageSink(&sink_);
  }
  // A null path ends like a missing file: the same result and no box.
  EXPECT_EQ(ExportTrackelToRoads(nullptr, "R"), 801);
  EXPECT_TRUE(sink_.Boxes().empty());
}

TEST_F(Export, TheSameSetAgainStopsAtTheShapeGroups) {
  const std::string path = Write(FileSet{});
  ASSERT_EQ(ExportTrackelToRoads(path.c_str(), "Main St"), 0);
  // The groups T1 and T2 exist already: the objects made before stay.
  EXPECT_EQ(ExportTrackelToRoads(path.c_str(), "Main St"), 301);
  // The second run added one HAL, one VAL and one road, but no group.
  EXPECT_EQ(ProjectCounts(), (Counts{2, 2, 2, 2}));
  EXPECT_EQ(HalName(1), "Meridel1");
  EXPECT_EQ(ValName(1), "Meridel1");
  int32_t roadways = 0;
  EXPECT_EQ(RoadName(1, &roadways), "Main St1");
  EXPECT_EQ(roadways, 2);
  // The new road has its roadways but no templates, because placing comes after the groups.
  EXPECT_TRUE(Templates(1, 0).empty());
  EXPECT_TRUE(Templates(1, 1).empty());
}

TEST_F(Export, APlacementNamingNoCrossSectionStopsItsSide) {
  FileSet left;
  left.main = "";  // no Pcode to look for in the placed templates
  left.left = "80=100.000\n88=T9\n";
  // The results name the side: 501 for the left, 401 for the right. The left is placed first, so
  // the right has no templates either.
  EXPECT_EQ(ExportTrackelToRoads(Write(left, "left.tkl").c_str(), "L"), 501);
  EXPECT_TRUE(Templates(0, 0).empty());
  EXPECT_TRUE(Templates(0, 1).empty());

  Renew();
  FileSet right;
  right.main = "";
  // The first placement is good and the second is not, which shows that the export stops at the
  // bad one without taking back the good one.
  right.right = "80=100.000\n88=T1\n80=150.000\n88=T9\n";
  EXPECT_EQ(ExportTrackelToRoads(Write(right, "right.tkl").c_str(), "R"), 401);
  EXPECT_EQ(Templates(0, 0).size(), 3u);  // the left side is done
  const std::vector<TemplateAt> placed = Templates(0, 1);
  ASSERT_EQ(placed.size(), 1u);  // T1 stays
  EXPECT_NEAR(placed[0].station, 100, 1e-9);
  EXPECT_EQ(placed[0].sits1, 2);
}

TEST_F(Export, TakenNamesAreNumberedUntilFree) {
  struct Case {
    const char* what;
    std::vector<std::string> hals, vals, roads;
    const char* roadName;
    std::string hal, val, road;
  };
  // The first number tried is the count of objects of that kind, not 1. Among 3 HALs the new one
  // is Meridel3; among 2 with Meridel2 taken it goes on to Meridel3. For the long road name, the
  // tenth index takes two characters, so 14 of the 16 letters are kept before the 10.
  const std::vector<Case> cases = {
      {"an empty project", {}, {}, {}, "Main", "Meridel", "Meridel", "Main"},
      {"Meridel among 3, a taken road among 5",
       {"A", "Meridel", "B"},
       {"Meridel", "X", "Y"},
       {"a", "b", "Main", "c", "d"},
       "Main",
       "Meridel3",
       "Meridel3",
       "Main5"},
      {"the numbered names taken as well",
       {"Meridel", "Meridel2"},
       {"Meridel", "Meridel2", "Meridel3"},
       {"Main", "Main2"},
       "Main",
       "Meridel3",
       "Meridel4",
       "Main3"},
      {"a long road name cut so that its number fits",
       {},
       {},
       {"ABCDEFGHIJKLMNOP", "b", "c", "d", "e", "f", "g", "h", "i", "j"},
       "ABCDEFGHIJKLMNOPQR",
       "Meridel",
       "Meridel",
       "ABCDEFGHIJKLMN10"},
      {"a long free road name cut to 16", {}, {}, {}, "ABCDEFGHIJKLMNOPQR", "Meridel", "Meridel", "ABCDEFGHIJKLMNOP"},
  };
  const std::string path = Write(FileSet{});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Renew();
    for (const std::string& name : c.hals) AddHal(name);
    for (const std::string& name : c.vals) AddVal(name);
    for (const std::string& name : c.roads) AddRoad(name);
    ASSERT_EQ(ExportTrackelToRoads(path.c_str(), c.roadName), 0);
    // New objects go to the end of their tables, so the old count is the index of the new one.
    const int32_t hal = static_cast<int32_t>(c.hals.size()), val = static_cast<int32_t>(c.vals.size()),
                  road = static_cast<int32_t>(c.roads.size());
    EXPECT_EQ(ProjectCounts(), (Counts{hal + 1, val + 1, road + 1, 2}));
    EXPECT_EQ(HalName(hal), c.hal);
    EXPECT_EQ(ValName(val), c.val);
    EXPECT_EQ(RoadName(road), c.road);
    // The objects that were there keep their names.
    for (int32_t i = 0; i < hal; ++i) EXPECT_EQ(HalName(i), c.hals[static_cast<std::size_t>(i)]);
    for (int32_t i = 0; i < road; ++i) EXPECT_EQ(RoadName(i), c.roads[static_cast<std::size_t>(i)]);
  }
}

TEST_F(Export, EveryPointGivesOneShapeWhateverItsPcode) {
  FileSet set;
  // The third point of T1 has no 4 line and so no Pcode. The two Pcodes of T2 are 16 characters
  // long and differ only in case.
  set.xsect =
      "88=T1\n4=EP\n83=2.000\n85=0.100\n4=EP\n83=3.500\n85=-0.050\n83=4.000\n85=-0.100\n"
      "88=T2\n4=ABCDEFGHIJKLMNOP\n83=1.000\n85=0.020\n4=abcdefghijklmnop\n83=3.000\n85=-0.040\n";
  set.main = "";
  set.left = "80=100.000\n88=T1\n";
  set.right = "80=100.000\n88=T2\n";
  ASSERT_EQ(ExportTrackelToRoads(Write(set).c_str(), "R"), 0);
  // A Pcode already used in the group gets # and the point's position. The point without a Pcode
  // is named by its position alone, so it still has a name of its own.
  EXPECT_EQ(ShapeNames("T1"), (std::vector<std::string>{"EP", "EP#2", "#3"}));
  // The names count as equal despite their case. The second is cut to 14 characters so that #2
  // fits within 16.
  EXPECT_EQ(ShapeNames("T2"), (std::vector<std::string>{"ABCDEFGHIJKLMNOP", "abcdefghijklmn#2"}));
  // The nameless third point gets a SIT like the others.
  EXPECT_EQ(Templates(0, 0)[0].sits0, 3);
  EXPECT_EQ(Templates(0, 1)[0].sits1, 2);
}

TEST_F(Export, AStationWhoseTemplateHasSitsMovesOnByAHundredth) {
  FileSet set;
  // Station 200 comes twice: first without a name, which ends T1 there, then as the start of T2.
  set.left = "80=100.000\n88=T1\n80=200.000\n80=200.000\n88=T2\n";
  ASSERT_EQ(ExportTrackelToRoads(Write(set, "moved.tkl").c_str(), "R"), 0);
  const std::vector<TemplateAt> left = Templates(0, 0);
  ASSERT_EQ(left.size(), 3u);
  EXPECT_NEAR(left[1].station, 200.0, 1e-9);
  EXPECT_EQ(left[1].name, "T1");
  // The first template at 200 keeps the two SITs of T1. T2 has to go to 200.01 so that its SITs do
  // not land among them.
  EXPECT_EQ(left[1].sits0, 2);
  EXPECT_NEAR(left[2].station, 200.01, 1e-9);
  EXPECT_EQ(left[2].name, "T2");
  EXPECT_EQ(left[2].sits0, 3);

  // A third placement there finds SITs at both stations.
  Renew();
  // With 200 and 200.01 both occupied, the placement fails with the left side's result. There is
  // no second step to 200.02, and the three earlier templates stay.
  set.left += "80=200.000\n88=T1\n";
  EXPECT_EQ(ExportTrackelToRoads(Write(set, "twice.tkl").c_str(), "R"), 501);
  EXPECT_EQ(Templates(0, 0).size(), 3u);
}

}  // namespace
