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
  std::string xsect =
      "88=T1\n4=EP\n83=2.000\n85=0.100\n4=SH\n83=3.500\n85=-0.050\n"
      "88=T2\n4=EP\n83=1.000\n85=0.020\n4=SH\n83=3.000\n85=-0.040\n4=DT\n83=4.000\n85=-0.540\n";
  std::string right = "80=100.000\n88=T1\n";
  std::string left = "80=100.000\n88=T1\n80=200.000\n88=T2\n80=300.000\n";

  std::string Text() const {
    return ".are\n" + main + "#1.are\n" + hal + "#2.are\n" + val + "#3.are\n" + xsect + "#4.are\n" + right +
           "#5.are\n" + left + "#6.are\n#7.are\n";
  }
};

struct Counts {
  int32_t hals = 0, vals = 0, roads = 0, groups = 0;
  bool operator==(const Counts&) const = default;
};

Counts ProjectCounts() {
  Counts c;
  DN_GetNumberHals(&c.hals);
  DN_GetNumberVals(&c.vals);
  DN_GetNumberRoad(&c.roads);
  DN_GetNumberShapeGroups(&c.groups);
  return c;
}

struct TemplateAt {
  double station;
  std::string name;
  int32_t sits0, sits1;
};

std::vector<TemplateAt> Templates(int32_t road, int32_t roadway) {
  std::vector<TemplateAt> list;
  int32_t count = 0;
  DN_GetNumberTemplates(road, roadway, 0, &count);
  for (int32_t i = 0; i < count; ++i) {
    TemplateAt t{};
    int32_t zone = 0;
    char name[18] = {};
    DN_GetHeaderTemplate(road, roadway, 0, i, &t.station, &zone, &t.sits0, &t.sits1, name);
    t.name = name;
    list.push_back(t);
  }
  return list;
}

// A SIT's construction kind and shape, and the kind of its transition part.
struct SitRead {
  int32_t group = -1, shape = -1, kind = -1, transition = -1;
};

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
  int32_t slopeKind = 0, control = 0, slide = 0, limits[4] = {}, t[5] = {}, points[2] = {};
  EXPECT_EQ(DN_GetSITTrans(road, roadway, 0, index, list, position, &angle, &value, &s.transition, &slopeKind, limits,
                           &control, t, points, &slide),
            0);
  return s;
}

// The segments of an alignment record.
struct Segments {
  std::vector<WendrelSegment> list;
  double begin = 0, end = 0;
};

Segments ReadRecord(int32_t record) {
  Segments s;
  Wendrel* w = nullptr;
  EXPECT_EQ(DN_ComputeWendrelRec(record, 1, 0.0, &s.begin, &s.end, &w), 0);
  if (!w) return s;
  for (WendrelNode* node = w->first; node && node->next; node = node->next) {
    WendrelSegment seg{};
    WDRL_GetSegmentWendrel(w, node, &seg);
    s.list.push_back(seg);
  }
  DN_DeleteWendrel(w);
  return s;
}

class Export : public ::testing::Test {
 protected:
  void SetUp() override {
    corvex::testing::FakeHost::Get().Reset();
    previousSink_ = platform::SetMessageSink(&sink_);
    Renew();
  }
  // A new empty project, current.
  void Renew() {
    if (context_) DN_ContextDestroy(context_);
    context_ = nullptr;
    ASSERT_EQ(DN_ContextCreate(&context_), 0);
    TransactionContext* previous = nullptr;
    ASSERT_EQ(DN_SetTransactionContext(context_, &previous), 0);
  }
  void TearDown() override {
    DN_ContextDestroy(context_);
    platform::SetMessageSink(previousSink_);
  }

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
  const std::vector<std::pair<std::string, std::vector<Step>>> groups = {
      {"T1", {{"EP", 2.0, 0.1}, {"SH", 1.5, -0.15}}},
      {"T2", {{"EP", 1.0, 0.02}, {"SH", 2.0, -0.06}, {"DT", 1.0, -0.5}}}};
  for (const auto& [groupName, steps] : groups) {
    int32_t group = -1, count = 0;
    ASSERT_EQ(DN_GetShapeGroupIndex(groupName.c_str(), &group), 0) << groupName;
    ASSERT_EQ(DN_GetNumberShapes(group, &count), 0);
    ASSERT_EQ(count, static_cast<int32_t>(steps.size())) << groupName;
    for (int32_t i = 0; i < count; ++i) {
      Wendrel outline{};
      double value = 0;
      int32_t first = 0, last = 0, code = 0, m1 = 0, m2 = 0, m3 = 0, v1 = 0, v2 = 0, v3 = 0, mirror = 0;
      ASSERT_EQ(DN_GetShape(group, i, &outline, &value, &first, &last, &code, &m1, &m2, &m3, &v1, &v2, &v3, &mirror,
                            name),
                0);
      EXPECT_STREQ(name, steps[i].name);
      EXPECT_EQ(mirror, 1);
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
    EXPECT_EQ(left[i].sits0, i == 0 ? 2 : 3);
    EXPECT_EQ(left[i].sits1, 0);
    for (int32_t p = 0; p < left[i].sits0; ++p) {
      const SitRead sit = ReadSit(0, 0, i, 0, p);
      EXPECT_EQ(sit.kind, 4);
      EXPECT_EQ(sit.shape, p);
      EXPECT_EQ(sit.transition, i == 2 ? 1 : 0) << i << " " << p;
    }
  }
  const std::vector<TemplateAt> right = Templates(0, 1);
  ASSERT_EQ(right.size(), 1u);
  EXPECT_NEAR(right[0].station, 100, 1e-9);
  EXPECT_EQ(right[0].sits0, 0);
  EXPECT_EQ(right[0].sits1, 2);
  EXPECT_EQ(ReadSit(0, 1, 0, 1, 0).kind, 4);

  // No engine call failed.
  for (const auto& e : corvex::testing::FakeHost::Get().errors) EXPECT_EQ(e.code, 0) << e.module << " " << e.line;
}

TEST_F(Export, TheHalAndValRecordsHoldTheRowsGeometry) {
  struct Case {
    const char* what;
    double radius, endEasting, centreEasting;
    int direction;  // as the Wendrel keeps it: 1 clockwise
  };
  int32_t made = 0;
  for (const Case& c : {Case{"radius 100 turns right", 100, 600, 600, 1},
                        Case{"radius -100 turns left", -100, 400, 400, -1}}) {
    SCOPED_TRACE(c.what);
    FileSet set;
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
    double start = 0;
    int32_t offsets = 0, equations = 0, record = 0;
    char name[18] = {};
    ASSERT_EQ(DN_GetHal(0, &start, &offsets, &equations, &record, name), 0);
    const Segments hal = ReadRecord(record);
    ASSERT_EQ(hal.list.size(), 3u);
    EXPECT_NEAR(hal.begin, 100.0, 1e-6);
    EXPECT_EQ(hal.list[0].segmentClass, WDRL_CLASS_LINE);
    EXPECT_EQ(hal.list[1].segmentClass, WDRL_CLASS_ARC);
    EXPECT_EQ(hal.list[2].segmentClass, WDRL_CLASS_LINE);
    // The centre beside the chord's start, on the side of the turn.
    EXPECT_NEAR(hal.list[1].curvePoint.x, c.centreEasting, 1e-6);
    EXPECT_NEAR(hal.list[1].curvePoint.y, 1100.0, 1e-6);
    EXPECT_EQ(hal.list[1].direction, c.direction);
    EXPECT_NEAR(hal.list[1].length, 50 * kPi, 1e-6);
    EXPECT_NEAR(hal.end, 200 + 100 + 50 * kPi, 1e-6);
  }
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
  WendrelNode* parabola = w->first->next;
  WendrelSegment seg{};
  WDRL_GetSegmentWendrel(w, parabola, &seg);
  EXPECT_EQ(seg.segmentClass, WDRL_CLASS_PARABOLA);
  EXPECT_NEAR(seg.start.x, 200, 1e-9);
  EXPECT_NEAR(seg.end.x, 400, 1e-9);
  EXPECT_NEAR(seg.curvePoint.x, 300, 1e-6);
  EXPECT_NEAR(seg.curvePoint.y, 102, 1e-6);
  const double half = 0.5;
  GEO_Point3d middle{};
  double tx = 0, ty = 0;
  ASSERT_TRUE(WDRL_PointOnWendrel(w, parabola, &half, &middle, &tx, &ty));
  EXPECT_NEAR(middle.x, 300, 1e-6);
  EXPECT_NEAR(middle.y, 101.5, 1e-4);  // the record keeps single precision
  DN_DeleteWendrel(w);
}

}  // namespace
