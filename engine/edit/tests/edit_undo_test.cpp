// Every edit command on the selection undoes as one step: the project after DN_UndoCommand
// is the project before the command, record by record; and a copy that fails part way
// leaves no copies behind.
#include <cmath>
#include <cstring>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/body_codec.h"
#include "core/runtime/engine.h"
#include "core/records/ltype.h"
#include "core/file/stream.h"
#include "core/records/table.h"
#include "corvex.h"
#include "core/records/views.h"
#include "edit/edit.h"
#include "edit/edit_lines.h"
#include "edit/tests/edit_project.h"
#include "suite_testing/failing_alloc.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"
#include "drafting/lab_seg.h"

using namespace corvex;
using namespace editrecs;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A record as the project file holds it, with the flag word less the selection marks and the
// highlight (the undo walk sets and clears those itself).
struct RecordImage {
  int32_t record = 0;
  RecordFlagWord flags = 0;
  std::string body;
  bool operator==(const RecordImage &) const = default;
};

// The non-empty records in record order and the point table (number to record).
struct ProjectImage {
  std::vector<RecordImage> records;
  std::vector<int32_t> points;
  bool operator==(const ProjectImage &) const = default;
};

std::ostream &operator<<(std::ostream &out, const ProjectImage &image) {
  out << image.records.size() << " records:";
  for (const RecordImage &r : image.records)
    out << " " << r.record << "/" << (r.flags & flag::kTypeMask) << "/" << std::hex << r.flags
        << std::dec << "/" << r.body.size();
  out << "; points:";
  for (int32_t p : image.points)
    out << " " << p;
  return out;
}

ProjectImage Capture() {
  EngineLock lock;
  corvex::testing::TempDir dir;
  const std::string path = dir / "image.bin";
  BinStream *s = stream_Open(path.c_str(), "wb");
  ProjectImage image;
  std::vector<std::pair<int32_t, int32_t>> spans;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    const RecordBody *b = rec_GetBody(r);
    if (!b || b->Type() == 0)
      continue;
    const int32_t start = stream_Tell(s);
    recio_WriteRecord(b, s);
    spans.emplace_back(start, stream_Tell(s));
    const auto marks = static_cast<RecordFlagWord>(flag::kSelect1 | flag::kSelect2 |
                                                   flag::kHighlight);
    image.records.push_back({r, static_cast<RecordFlagWord>(rec_GetFlags(r) & ~marks), {}});
  }
  stream_Close(s);
  const std::string bytes = corvex::testing::ReadFile(path);
  for (std::size_t i = 0; i < spans.size(); ++i)
    image.records[i].body = bytes.substr(static_cast<std::size_t>(spans[i].first),
                                         static_cast<std::size_t>(spans[i].second -
                                                                  spans[i].first));
  for (int32_t n = 1; n <= dntype_PtHighestNumber(); ++n) {
    const int32_t *entry = rec_PointEntry(n);
    image.points.push_back(entry ? *entry : 0);
  }
  return image;
}

// Internal commands run under the engine lock, as their exports and builtins run them.
int Locked(const std::function<int()> &work) {
  EngineLock lock;
  return work();
}

void SelectAll(std::initializer_list<int32_t> records) {
  for (int32_t r : records)
    Select(r);
}

// Points 1 to 4 round a square, a set through them, a pline and a text, all selected.
void Mixed() {
  Point(1, 0, 0, 10);
  Point(2, 10, 0, 11);
  Point(3, 10, 10, 12);
  Point(4, 0, 10, kNullCoord);
  const int32_t set = Set({1, 2, 3, 4, 1});
  const int32_t pline = Pline({{20, 0}, {30, 5}, {40, 0}});
  const int32_t text = Text(5, 5, "NORTH", 2, 30);
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (rec_GetBody(r) && rec_GetType(r) == POINT)
      Select(r);
  SelectAll({set, pline, text});
}

// A square boundary (SELECT2) and what it cuts: points in and out, a line across it twice.
void Boundary() {
  Select2(Pline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
  Select(Point(1, 5, 5));
  Select(Point(2, 15, 5));
  Select(Pline({{-5, 5}, {15, 5}}));
  Point(3, -5, 2);
  Point(4, 15, 2);
  Select(Set({3, 4}));
}

int32_t RunRows(int join) {
  return Locked([join] {
    int32_t error = 0;
    edit_IntersectRow(join, &error);
    return error;
  });
}

void Crossing() { CrossingRoads(2); }

// Five segment-label styles and a set whose elements 1 to 3 carry styles 1, 2 and 1.
void LabelledSet() {
  LabelTableSettings *settings = table_Settings();
  settings->segStyles.clear();
  for (const char *name : {"NONE", "ROAD", "CURB", "LOT", "FENCE"}) {
    SegmentLabelStyle style;
    std::memcpy(style.name, name, std::strlen(name));
    settings->segStyles.push_back(style);
  }
  for (int32_t n = 1; n <= 4; ++n)
    Point(n, n * 10.0, n % 2 * 5.0);
  const int32_t set = Set({1, 2, 3, 4});
  auto *b = static_cast<SetBody *>(rec_GetBody(set));
  const uint8_t styles[4] = {1, 2, 1, 0};
  for (std::size_t i = 0; i < 4; ++i) {
    b->styles[i] = styles[i];
    if (styles[i])
      b->Elements()[i] |= 1u << 30;
  }
}

int32_t g_master = 0; // the record a case's command is given
int32_t g_made = 0;   // what the command made, where it tells

struct UndoCase {
  const char *name;
  std::function<void()> setup;
  std::function<int()> command; // the export's result (0 done)
};

int Transform(int kind, double dx, double dy, double dz, double cx, double cy, double z0,
              double sx, double sy, double sz, double rotation) {
  if (DN_SetTransform(0, kind, dx, dy, dz, cx, cy, z0, sx, sy, sz, rotation) != 0)
    return -1;
  return DN_TransformSelect(0);
}

int Pvi() {
  const int32_t flags[10] = {};
  const double values[10] = {};
  double gIn = 0, gOut = 0, x = 0, y = 0, length = 0;
  int32_t status = -1;
  return DN_ValEditPVILocation(100, 103, values, 30, 30, 10, g_master, 2, flags, &gIn, &gOut,
                               &x, &y, &length, &status);
}

const UndoCase kCases[] = {
    {"Translate", Mixed, [] { return Transform(1, 10, 5, 1, 0, 0, 0, 1, 1, 1, 0); }},
    {"Rotate", Mixed, [] { return Transform(3, 0, 0, 0, 5, 5, 0, 1, 1, 1, kPi / 2); }},
    {"ScaleInPlan", Mixed, [] { return Transform(2, 0, 0, 0, 0, 0, 0, 2, 2, 1, 0); }},
    {"ScaleWithElevation", Mixed, [] { return Transform(4, 0, 0, 0, 0, 0, 5, 2, 2, 3, 0); }},
    {"Copy", Mixed, [] { return DN_CopySelectObjects(-1, 0); }},
    {"MirrorInPlace", Mixed, [] { return DN_MirrorSelect(0, 0, 0, 1, 1, 0, 0, 1); }},
    {"MirrorCopy", Mixed, [] { return DN_MirrorSelect(0, 0, 0, 0, 1, 0, 0, 0); }},
    {"Clip", Boundary, [] { return DN_ChangeClip(1); }},
    {"ClipOutside", Boundary, [] { return DN_ChangeClip(-1); }},
    {"Break", Boundary, [] { return DN_ChangeClip(0); }},
    {"ConvertPlineToSet",
     [] { Select(Pline({{0, 0}, {10, 0}, {10, 10}})); },
     [] { return DN_ConvertRec(0, SET, 1, 0, 0); }},
    {"ConvertSetToPline",
     [] {
       Point(1, 0, 0);
       Point(2, 10, 0);
       Point(3, 10, 10);
       g_master = Set({1, 2, 3});
     },
     [] { return DN_ConvertRec(g_master, PLINE, 1, 1, 0); }},
    {"Explode",
     [] {
       LinetypeEntry e;
       std::snprintf(e.name, sizeof e.name, "DASHED");
       e.kind = 2;
       const LinetypeElement dashes[2] = {{3, 0, -1}, {-2, 0, -1}};
       e.elementCount = 2;
       e.patternLength = 5;
       int32_t error = 0;
       const int dashed = ltype_Add(e, dashes, &error);
       g_master = Pline({{0, 0}, {20, 0}});
       rec_SetColorAndLinetype(g_master, 5, dashed);
     },
     [] { return DN_ExplodeRec(g_master, 1, 0); }},
    {"IntersectRows", Crossing, [] { return RunRows(0); }},
    {"IntersectRowsAndJoin", Crossing, [] { return RunRows(1); }},
    {"Join",
     [] {
       g_master = Pline({{10, 0}, {20, 0}});
       SelectAll({Pline({{0, 0}, {10, 0}}), g_master, Pline({{20, 0}, {30, 5}})});
     },
     [] { return DN_JoinSelectObjects(g_master, 1, 1); }},
    {"TrimPline",
     [] { g_master = Pline({{0, 0}, {60, 0}, {100, 0}}); },
     [] {
       int32_t status = -1;
       return DN_TrimRec(5, 90, 1, g_master, 'D', nullptr, 0, &g_made, &status);
     }},
    {"TrimSet",
     [] {
       Point(1, 0, 0);
       Point(2, 50, 0);
       Point(3, 100, 0);
       g_master = Set({1, 2, 3});
     },
     [] {
       int32_t status = -1;
       return DN_TrimRec(5, 90, 1, g_master, 'D', nullptr, 0, &g_made, &status);
     }},
    {"Extend",
     [] { g_master = Pline({{0, 0}, {60, 0}, {100, 0}}); },
     [] {
       int32_t status = -1;
       return DN_ExtendRec(5, 90, 0, g_master, 'D', nullptr, 0, &g_made, &status);
     }},
    {"Hatch",
     [] { Select(Pline({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}})); },
     [] { return DN_Hatch(5, 0, 0, 10, 0, 1, 0, 0, "USER", &g_made); }},
    {"SetAuto",
     [] {
       for (int i = 0; i < 5; ++i)
         Select(Point(i + 1, 10 * std::cos(i * 1.2566), 10 * std::sin(i * 1.2566)));
     },
     [] { return DN_SetAuto(0, 100, &g_made); }},
    {"RemoveLabelStyle", LabelledSet,
     [] { return Locked([] { return edit_RemoveLabelStyleRefs(1); }); }},
    {"LabelsIntoTexts", LabelledSet,
     [] { return Locked([] { return edit_RemoveLabelSegStyle(1, 0) > 0 ? 0 : -1; }); }},
    {"MovePvi",
     [] {
       view_SetCurrent(1);
       g_master = Pline({{0, 100}, {100, 102}, {200, 100}});
     },
     Pvi},
};

class UndoOneStep : public ::testing::TestWithParam<UndoCase> {
protected:
  void SetUp() override {
    corvex::testing::FakeHost::Get().Install();
    corvex::testing::FakeHost::Get().Reset();
    g_master = g_made = 0;
  }
  corvex::testing::CurrentProject project_;
};

TEST_P(UndoOneStep, GivesBackTheProjectBeforeTheCommand) {
  const UndoCase &c = GetParam();
  c.setup();
  ASSERT_EQ(DN_UndoInit(100), 0);
  const ProjectImage before = Capture();
  int32_t previous = 0, count = 0;
  ASSERT_EQ(DN_SetUndoCmd(0, &previous), 0);
  ASSERT_EQ(c.command(), 0);
  ASSERT_NE(Capture(), before) << "the command changed nothing";
  ASSERT_EQ(DN_SelectUndoRecs(0, &count), 0);
  EXPECT_GT(count, 0);
  ASSERT_EQ(DN_UndoCommand(0), 0);
  EXPECT_EQ(Capture(), before);
}

INSTANTIATE_TEST_SUITE_P(EditCommands, UndoOneStep, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<UndoCase> &info) {
                           return std::string(info.param.name);
                         });

// Points, a pline with an arc and a text, all selected (no set: deleting a set's copy
// needs memory of its own, which the failing allocator below no longer gives).
void Loose() {
  for (int32_t n = 1; n <= 3; ++n)
    Select(Point(n, n * 10.0, 5, n));
  const int32_t pline = Pline({{0, 0}, {20, 0}, {20, 20}});
  int32_t error = 0;
  const double radius[7] = {5, 0, 0, 0, 0, 0, 0};
  dntype_PlineAddCurveCp(pline, 2, CP_ARC, radius, &error);
  Select(pline);
  Select(Text(5, 5, "NORTH", 2, 30));
}

// Each allocation of the command failing in turn, and every one after it: the command
// either completes with every copy made, or fails and leaves the project as it was.
void ExpectNoCopiesLeft(const std::function<int()> &command) {
  using namespace suite::testing;
  // A host without error and message callbacks: the fake host's own records would run out
  // of memory too.
  struct QuietHost {
    QuietHost() {
      V5RegisterCallbacksError(nullptr, nullptr, nullptr, nullptr, nullptr);
      V5RegisterCallbacksMessage(nullptr, nullptr);
    }
    ~QuietHost() { corvex::testing::FakeHost::Get().Install(); }
  } quiet;
  int failed = 0;
  for (long k = 0; k < 20000; ++k) {
    corvex::testing::CurrentProject project;
    Loose();
    const ProjectImage before = Capture();
    const std::size_t records = before.records.size();
    ResetAllocationCount();
    FailAllocationsAfter(k);
    const int result = command();
    StopFailingAllocations();
    const bool injected = AllocationCount() > k;
    const ProjectImage after = Capture();
    if (result != 0) {
      ++failed;
      EXPECT_EQ(after, before) << "allocation " << k;
    } else {
      EXPECT_EQ(after.records.size(), 2 * records) << "allocation " << k;
    }
    if (!injected || ::testing::Test::HasFailure())
      break;
  }
  EXPECT_GT(failed, 0);
}

TEST(UndoCopyFailure, ACopyThatRunsOutOfMemoryLeavesNoCopies) {
  ExpectNoCopiesLeft([] { return DN_CopySelectObjects(-1, 0); });
}

TEST(UndoCopyFailure, AMirrorCopyThatRunsOutOfMemoryLeavesNoCopies) {
  ExpectNoCopiesLeft([] { return DN_MirrorSelect(0, 0, 0, 0, 1, 0, 0, 0); });
}

// A record table that fills up after `room` more records: the copy of the points and the
// set stops part way and takes back what it made.
TEST(UndoCopyFailure, ACopyThatFindsTheTableFullLeavesNoCopies) {
  corvex::testing::FakeHost::Get().Install();
  for (int32_t room = 0; room < 5; ++room) {
    corvex::testing::CurrentProject project;
    Mixed(); // four points, a set, a pline and a text: seven copies
    const ProjectImage before = Capture();
    RecordTable *table = rec_Table();
    const int32_t saved = table->maxRec;
    table->maxRec = rec_HighWater() + room;
    EXPECT_EQ(DN_CopySelectObjects(-1, 0), -1) << room;
    table->maxRec = saved;
    EXPECT_EQ(Capture(), before) << room;
  }
}

} // namespace
