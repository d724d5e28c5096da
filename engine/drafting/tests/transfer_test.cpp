// Transfer callbacks, the database dump and the 4x4 transforms.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/runtime/engine.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "core/runtime/settings.h"
#include "core/file/stream.h"
#include "corvex.h"
#include "drafting/plotbuff.h"
#include "drafting/plotter.h"
#include "drafting/transfer.h"
#include "drafting/xform.h"
#include "edit/polyrec.h"
#include "edit/tests/linework.h"
#include "drafting/tests/draft_fixture.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using corvex::testing::FakeHost;

namespace {

// What a transfer host was given, and how it answers.
struct Received {
  std::string kind; // "marker", "line", "arc", "point", "set", "pline", "text", "insert"
  // The record field doubles as a flag holder: a line keeps its clipped flag here and an arc its
  // sweep, since neither callback is given a record number.
  int record = 0, layer = 0, pen = 0;
  // Layout depends on kind. A line holds both ends, an arc start, centre, end and two radii (v[9],
  // v[10]), a text x, y, z, height, angle and two box corners. Record kinds leave it empty.
  std::vector<double> v;
  std::string text;
};

// Records each callback in order and answers from its fields. The lambdas capture nothing, as they
// must convert to plain function pointers, so they reach this state through the one static
// instance. For plines and arcs a nonzero answer means the host took the item whole; 0 makes the
// engine send its lines as well.
struct TransferHost {
  std::vector<Received> calls;
  // By default points, arcs and inserts are taken, while sets and plines are refused and so arrive
  // broken into lines.
  int skipPoints = 0, pointAnswer = 1, setAnswer = 0, plineAnswer = 0, arcAnswer = 1;
  int insertAnswer = 1;
  int32_t errorToStore = 0;

  static TransferHost &Get() {
    static TransferHost h;
    return h;
  }
  // Clears the calls and restores the default answers before installing the nine callbacks,
  // because the static instance outlives each test. Call it on Get(), the object the lambdas write
  // to. It also serves to put these callbacks back after a dump has installed its own.
  void Register() {
    *this = TransferHost{};
    V5_RegisterTransferCallbacks(
        [] { return Get().skipPoints; },
        [](int, double x, double y, double z, int layer, int pen, int32_t *) {
          Get().calls.push_back({"marker", 0, layer, pen, {x, y, z}, {}});
          return 0;
        },
        [](double x1, double y1, double z1, double x2, double y2, double z2, int layer, int pen,
           int clipped, int32_t *error) {
          // The clipped flag goes into the record field, so 0 there means the line was not
          // clipped.
          Get().calls.push_back({"line", clipped, layer, pen, {x1, y1, z1, x2, y2, z2}, {}});
          *error = Get().errorToStore;
          return 0;
        },
        [](double sx, double sy, double sz, double cx, double cy, double cz, double ex, double ey,
           double ez, double r1, double r2, int layer, int pen, int, int sweep, int, int, int,
           int, int, int32_t *error) {
          Get().calls.push_back(
              {"arc", sweep, layer, pen, {sx, sy, sz, cx, cy, cz, ex, ey, ez, r1, r2}, {}});
          *error = Get().errorToStore;
          return Get().arcAnswer;
        },
        [](int record, int, int32_t *) {
          Get().calls.push_back({"point", record, 0, 0, {}, {}});
          return Get().pointAnswer;
        },
        [](int record, int, int32_t *) {
          Get().calls.push_back({"set", record, 0, 0, {}, {}});
          return Get().setAnswer;
        },
        [](int record, int, int32_t *) {
          Get().calls.push_back({"pline", record, 0, 0, {}, {}});
          return Get().plineAnswer;
        },
        [](int layer, int pen, int, int, int, const double box[8], double x, double y, double z,
           double height, double angle, double, double, const char *text, int32_t *) {
          // The box holds four x values followed by four y values, so indexes 0 and 4 are the
          // first corner and 2 and 6 the third.
          Get().calls.push_back({"text", 0, layer, pen,
                                 {x, y, z, height, angle, box[0], box[4], box[2], box[6]},
                                 text});
          return 0;
        },
        [](const char *name, double x, double y, double z, double, double, double, double,
           double, double rotation, int layer, int pen, int32_t *) {
          Get().calls.push_back({"insert", 0, layer, pen, {x, y, z, rotation}, name});
          return Get().insertAnswer;
        });
  }
  // Each kind is followed by a space, the last one too, so expected strings must end in a space;
  // no calls give an empty string.
  std::string Kinds() const {
    std::string s;
    for (const Received &c : calls)
      s += c.kind + " ";
    return s;
  }
};

// The quarter circle from (10, 0) to (0, 10) about the origin.
bool QuarterArc(Wendrel *w) {
  const GEO_Point3d a{10, 0, 0}, c{0, 0, 0}, b{0, 10, 0};
  const double radius = 10;
  int error = 0;
  // The centre goes between the two ends in the argument list. The count of 2 holds for a wendrel
  // that was empty before the call.
  WDRL_AddArcSegmentWendrel(w, -1, 0, 0, 0, &a, &c, &b, &radius, &error);
  return error == 0 && w->count == 2;
}

// Adds the recording host and a temporary folder to the drafting fixture. The helpers build small
// records and start a drawing whose output lands in transfer_.calls.
class Transfer : public corvex::testing::DraftingTest {
protected:
  TransferHost &transfer_ = TransferHost::Get();
  corvex::testing::TempDir dir_;

  void SetUp() override {
    DraftingTest::SetUp();
    int32_t error = 0;
    if (rec_Table()->maxRec == 0)
      rec_AllocTable(1000, 1000, 0, &error);
    transfer_.Register();
  }

  // Returns the record number, which Select needs; sets name their points by the point number
  // passed in. The two must not be mixed.
  static int32_t Point(int32_t number, double x, double y, double z = 0) {
    int32_t point = 0, record = 0;
    DN_PutPtRec(x, y, z, 0, 0, number, 0, 0, &point, &record);
    return record;
  }
  // Adds the select bit to the flags already there, so the record's view and other bits stay as
  // they were.
  static void Select(int32_t r) { rec_SetFlags(r, rec_GetFlags(r) | flag::kSelect1); }
  // Kelpin's call: select set 1 of view 0 through the transfer callbacks.
  static int Kelpin(int scope = 3) {
    // The window of 1e9 either way takes in all the test geometry. Scope 3 draws what Select has
    // marked, while the tests that pass 4 get records that were never selected.
    return DN_CreateVectors(-1e9, -1e9, 1e9, 1e9, 0.0, 0 | 0x8000, 0, 0, scope, 0, 1);
  }
  // Uses three consecutive point numbers from first on, so callers making several sets must step
  // first by 3. The differing z values 1, 2, 3 let a reader tell the points apart.
  static int32_t Set3(int32_t first) {
    Point(first, 0, 0, 1);
    Point(first + 1, 10, 0, 2);
    Point(first + 2, 10, 10, 3);
    int32_t points[3] = {first, first + 1, first + 2};
    int32_t error = 0;
    return dntype_NewSetRec(0, 3, points, &error);
  }
};

TEST_F(Transfer, APlineTakenGetsNoLinesAPlineRefusedGetsItsLines) {
  const int32_t pl = linework::AddPline({{0, 0}, {10, 0}, {10, 10}});
  // Colour 4 comes back as the pen of the lines sent for this pline, which is checked below.
  rec_SetColorAndLinetype(pl, 4, 0);
  transfer_.plineAnswer = 1;
  ASSERT_EQ(Kelpin(4), 0);
  EXPECT_EQ(transfer_.Kinds(), "pline ");
  EXPECT_EQ(transfer_.calls[0].record, pl);
  // Clearing the calls alone keeps the callbacks and the chosen answers; Register would reset
  // those too.
  transfer_.calls.clear();
  transfer_.plineAnswer = 0;
  ASSERT_EQ(Kelpin(4), 0);
  ASSERT_EQ(transfer_.Kinds(), "pline line line ");
  EXPECT_EQ(transfer_.calls[1].v, (std::vector<double>{0, 0, 0, 10, 0, 0}));
  EXPECT_EQ(transfer_.calls[2].v, (std::vector<double>{10, 0, 0, 10, 10, 0}));
  EXPECT_EQ(transfer_.calls[1].pen, 4);
  EXPECT_EQ(transfer_.calls[1].record, 0); // not clipped
  // an error stored by the line slot stops the drawing: the export fails
  transfer_.calls.clear();
  transfer_.errorToStore = 77;
  EXPECT_EQ(Kelpin(4), -1);
}

TEST_F(Transfer, NullSlotsDropTheirPrimitives) {
  linework::AddPline({{0, 0}, {10, 0}});
  Point(1, 5, 5);
  V5_RegisterTransferCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr);
  EXPECT_EQ(Kelpin(4), 0); // nothing to receive it, nothing fails
  // a null record slot answers 0: the pline's lines are sent to the line slot
  static int lines = 0;
  // The counter is static so that a lambda without captures can reach it, and it is zeroed here
  // because a static keeps its value if the test is repeated in one process.
  lines = 0;
  V5_RegisterTransferCallbacks(nullptr, nullptr,
                               [](double, double, double, double, double, double, int, int, int,
                                  int32_t *) { return ++lines; },
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Kelpin(4), 0);
  // One segment gives one call. The slot returned 1 for it and the drawing still succeeded, so a
  // nonzero return from the line slot is no failure.
  EXPECT_EQ(lines, 1);
}

// The same two records are drawn twice, and just the point call differs. The point was created
// first yet arrives last, so delivery does not follow the order of creation.
TEST_F(Transfer, SkipPointsSendsNoPointRecords) {
  Point(1, 5, 5);
  linework::AddPline({{0, 0}, {10, 0}});
  transfer_.skipPoints = 1;
  ASSERT_EQ(Kelpin(4), 0);
  EXPECT_EQ(transfer_.Kinds(), "pline line ");
  transfer_.calls.clear();
  transfer_.skipPoints = 0;
  ASSERT_EQ(Kelpin(4), 0);
  EXPECT_EQ(transfer_.Kinds(), "pline line point ");
}

TEST_F(Transfer, KelpinsCallDeliversSelectSetOneRecordByRecord) {
  const int32_t p = Point(1, 5, 5);
  // This pline is left out of the selection, so a second "pline" in the result would mean that the
  // scope was ignored.
  const int32_t skipped = linework::AddPline({{0, 0}, {1, 1}});
  const int32_t pl = linework::AddPline({{0, 0}, {10, 0}});
  const int32_t set = Set3(10);
  for (int32_t r : {p, pl, set})
    Select(r);
  // Both are taken whole, which keeps their lines out of the list and leaves one call per selected
  // record.
  transfer_.plineAnswer = transfer_.setAnswer = 1;
  ASSERT_EQ(Kelpin(), 0);
  // The single "point" is p: the set's own points 10 to 12 were not selected and are not reported
  // separately.
  ASSERT_EQ(transfer_.Kinds(), "pline set point ");
  EXPECT_EQ(transfer_.calls[0].record, pl);
  EXPECT_EQ(transfer_.calls[1].record, set);
  EXPECT_EQ(transfer_.calls[2].record, p);
  (void)skipped;
}

TEST_F(Transfer, QueuedTextsReachTheTextSlot) {
  plotbuff_Begin();
  int32_t error = 0;
  plotbuff_AddTextEx("AB", 2, -3, 0, 0, 0, 10, 20, 5, 2.5, 1, 0, 30, 0, 0, 0, &error);
  // Adding the text sends nothing by itself here; this flush with transfer output hands the queue
  // to the text slot, and it has to come before the buffer is ended.
  plotbuff_FlushEx(0, 0, PLOT_TRANSFER, 0, 0, &error);
  plotbuff_End();
  ASSERT_EQ(transfer_.Kinds(), "text ");
  const Received &t = transfer_.calls[0];
  EXPECT_EQ(t.text, "AB");
  EXPECT_EQ(t.layer, 2);
  EXPECT_EQ(t.pen, 3); // a negative pen is taken as it is
  EXPECT_EQ(t.v[0], 10);
  EXPECT_EQ(t.v[1], 20);
  EXPECT_EQ(t.v[2], 5);
  EXPECT_EQ(t.v[3], 2.5);
  EXPECT_DOUBLE_EQ(t.v[4], 30);
  EXPECT_DOUBLE_EQ(t.v[5], 10); // the box starts at the insertion point (left, bottom)
  EXPECT_DOUBLE_EQ(t.v[6], 20);
}

TEST_F(Transfer, WendrelLinesGoMappedInThePenAndLeaveOutWhatLiesOutsideTheWindow) {
  // (0, 0)-(10, 0)-(10, 10) under x' = 2x + 100, y' = 2y: (100, 0)-(120, 0)-(120, 20)
  linework::OwnedWendrel w;
  const GEO_Point3d p[3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
  int e = 0;
  WDRL_AddLineSegmentWendrel(w.get(), 0, 0, &p[0], &p[1], &e);
  WDRL_AddLineSegmentWendrel(w.get(), 0, 0, &p[1], &p[2], &e);
  ASSERT_EQ(e, 0);
  struct Doubled {
    // Changes the live plot matrix on construction and resets it on destruction, so a failed
    // ASSERT, which returns early, cannot leave the scaling behind for later tests.
    Doubled() {
      // The matrix is stored by rows of four: index 0 scales x, 3 moves x and 5 scales y. Point
      // (10, 10) becomes (2 x 10 + 100, 2 x 10) = (120, 20).
      double *m = plot_Matrix();
      m[0] = 2, m[3] = 100, m[5] = 2;
    }
    ~Doubled() { dn_roads_ResetTransform(); }
  } doubled;
  int32_t error = 0;
  polyrec_PlotWendrel(0, w.get(), nullptr, PLINE, 1, 5, 0, 7, PLOT_TRANSFER, 1, 1, &error);
  ASSERT_EQ(transfer_.Kinds(), "line line ");
  const double want[2][4] = {{100, 0, 120, 0}, {120, 0, 120, 20}};
  for (int k = 0; k < 2; ++k) {
    const Received &l = transfer_.calls[static_cast<std::size_t>(k)];
    EXPECT_EQ(l.pen, 7) << k; // the pen, not the colour
    EXPECT_EQ(l.layer, 1) << k;
    EXPECT_DOUBLE_EQ(l.v[0], want[k][0]) << k;
    EXPECT_DOUBLE_EQ(l.v[1], want[k][1]) << k;
    EXPECT_DOUBLE_EQ(l.v[3], want[k][2]) << k;
    EXPECT_DOUBLE_EQ(l.v[4], want[k][3]) << k;
  }
  // a window (90, -5)-(115, 5) meets only the first segment's box
  transfer_.calls.clear();
  // The window is compared with mapped coordinates. The second segment lies at x = 120, beyond
  // 115, and is dropped; the first spans 100 to 120 and overlaps.
  const GEO_Rect window{90, -5, 115, 5};
  polyrec_PlotWendrel(0, w.get(), &window, PLINE, 1, 5, 0, 7, PLOT_TRANSFER, 1, 1, &error);
  ASSERT_EQ(transfer_.Kinds(), "line ");
  // The segment that meets the window is sent whole: its end stays at 120 and is not cut back to
  // 115.
  EXPECT_DOUBLE_EQ(transfer_.calls[0].v[3], 120);
}

TEST_F(Transfer, WendrelArcsGoToTheArcSlotOrAsLines) {
  // Fixes the number of chords an arc is split into, so that the refused arc below gives exactly
  // four lines.
  settings_Get()->display.arcChords = 4;
  linework::OwnedWendrel w;
  ASSERT_TRUE(QuarterArc(w.get()));
  int32_t error = 0;
  polyrec_PlotWendrel(0, w.get(), nullptr, PLINE, 1, 5, 0, 5, PLOT_TRANSFER, 0, 1, &error);
  ASSERT_EQ(transfer_.Kinds(), "arc ");
  const Received &arc = transfer_.calls[0];
  EXPECT_EQ(arc.record, 1); // a quarter: up to 180 degrees
  EXPECT_DOUBLE_EQ(arc.v[9], 10);
  EXPECT_DOUBLE_EQ(arc.v[10], 10);
  // answered 0: four chords through the line slot, from (10, 0) to (0, 10)
  transfer_.calls.clear();
  transfer_.arcAnswer = 0;
  polyrec_PlotWendrel(0, w.get(), nullptr, PLINE, 1, 5, 0, 5, PLOT_TRANSFER, 0, 1, &error);
  ASSERT_EQ(transfer_.Kinds(), "arc line line line line ");
  // Call 0 is the arc that was refused; calls 1 to 4 are its chords, so the first starts at the
  // arc's start and the last finishes at its end.
  EXPECT_NEAR(transfer_.calls[1].v[0], 10, 1e-9);
  EXPECT_NEAR(transfer_.calls[4].v[3], 0, 1e-9);
  EXPECT_NEAR(transfer_.calls[4].v[4], 10, 1e-9);
  // a host that stores 155 gets it reported with two of the arc's coordinates, then cleared
  transfer_.calls.clear();
  transfer_.arcAnswer = 1;
  transfer_.errorToStore = 155;
  // Drops reports from earlier steps, so the count of one below belongs to this drawing alone.
  host_.Reset();
  std::string text; // the report's text lives only while the host is called
  host_.onErrorReport = [&](const corvex::testing::ErrorReport &r) { text = static_cast<const char *>(r.data); };
  polyrec_PlotWendrel(0, w.get(), nullptr, PLINE, 1, 5, 0, 5, PLOT_TRANSFER, 0, 1, &error);
  // The hook holds a reference to the local text, so it must be removed before that string goes
  // out of scope.
  host_.onErrorReport = nullptr;
  EXPECT_EQ(error, 0);
  ASSERT_EQ(host_.errors.size(), 1u);
  EXPECT_EQ(host_.errors[0].module, "polyrec");
  EXPECT_EQ(text, "10,0");
}

// ---- Transforms

std::vector<double> Apply(const double m[16], double x, double y, double z) {
  Vec3 in, out;
  xform_SetVec3(x, y, z, &in);
  xform_TransformPoint(&in, m, &out);
  // Sines and cosines of 90 degrees leave residues near 6e-17. Rounding to nine decimals allows
  // exact comparison, and adding 0.0 turns a negative zero into a plain one for readable failure
  // output.
  return {std::round(out.x * 1e9) / 1e9 + 0.0, std::round(out.y * 1e9) / 1e9 + 0.0,
          std::round(out.z * 1e9) / 1e9 + 0.0};
}

TEST(Xform, TheCasesOfTheMatrixFunctions) {
  double m[16];
  // The arguments come in threes: pivot, target, scale, then the turns about x, y and z in
  // degrees. With no move, scale 1 and no turn the result is the identity, whose ones sit at
  // indexes 0, 5, 10 and 15.
  xform_CreateMatrix(0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, m);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(m[i], i % 5 == 0 ? 1.0 : 0.0) << i;
  xform_CreateMatrix(0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 90, m);
  EXPECT_EQ(Apply(m, 1, 0, 0), (std::vector<double>{0, 1, 0}));
  xform_CreateMatrix(1, 1, 0, 5, 5, 0, 1, 1, 1, 0, 0, 0, m);
  EXPECT_EQ(Apply(m, 1, 1, 0), (std::vector<double>{5, 5, 0}));
  // pivot off, scale, turn, then to the target: (2, 0) - (1, 0) = (1, 0), x2 = (2, 0),
  // turned 90 = (0, 2), + (10, 0, 0) = (10, 2, 0)
  xform_CreateMatrix(1, 0, 0, 10, 0, 0, 2, 2, 2, 0, 0, 90, m);
  EXPECT_EQ(Apply(m, 2, 0, 0), (std::vector<double>{10, 2, 0}));
  // about x by 90: y goes to z
  xform_CreateMatrix(0, 0, 0, 0, 0, 0, 1, 1, 1, 90, 0, 0, m);
  EXPECT_EQ(Apply(m, 0, 1, 0), (std::vector<double>{0, 0, 1}));
  // x first, then y: (0, 1, 0) -> (0, 0, 1) -> turned about y by 90: (1, 0, 0)
  xform_CreateMatrix(0, 0, 0, 0, 0, 0, 1, 1, 1, 90, 90, 0, m);
  EXPECT_EQ(Apply(m, 0, 1, 0), (std::vector<double>{1, 0, 0}));
  // This function turns the opposite way from xform_CreateMatrix: 90 about z takes (1, 0, 0) to
  // (0, -1, 0) here and to (0, 1, 0) there. The translation matrix below likewise subtracts its
  // arguments.
  xform_RotationMatrix(3, 90, m);
  EXPECT_EQ(Apply(m, 1, 0, 0), (std::vector<double>{0, -1, 0}));
  xform_RotationMatrix(1, 90, m);
  EXPECT_EQ(Apply(m, 0, 1, 0), (std::vector<double>{0, 0, -1}));
  xform_TranslationMatrix(1, 2, 3, m);
  EXPECT_EQ(Apply(m, 0, 0, 0), (std::vector<double>{-1, -2, -3}));
  xform_InitScaleMatrix(1, 1, 1, m);
  // Index 11 is the z translation. A z of 2e20 comes out as the value -9.99e29, while 1e20 itself
  // passes through unchanged, so the limit lies from there up.
  m[11] = 2e20;
  EXPECT_EQ(Apply(m, 0, 0, 0)[2], -9.99e29);
  m[11] = 1e20;
  Vec3 origin, out;
  // Called directly and not through Apply, so the compared z has not been multiplied by 1e9 and
  // divided again.
  xform_TransformPoint(&origin, m, &out);
  EXPECT_EQ(out.z, 1e20);
  double a[16], b[16], c[16];
  xform_InitScaleMatrix(2, 3, 4, a);
  xform_TranslationMatrix(1, 1, 1, b);
  // The right-hand matrix acts first: the origin moves to (-1, -1, -1) and is then scaled to (-2,
  // -3, -4). Swapping a and b would give (-1, -1, -1).
  xform_MultiplyMatrix(a, b, c); // scale after the move
  EXPECT_EQ(Apply(c, 0, 0, 0), (std::vector<double>{-2, -3, -4}));
}

// ---- The dump

struct Reader {
  std::string bytes;
  std::size_t at = 0;
  // Reads the next value from packed bytes, using memcpy because fields are not aligned. Past the
  // end it returns zero but still advances, so a short file shows up as a position beyond the
  // size.
  template <class T> T Get() {
    T v{};
    if (at + sizeof v <= bytes.size())
      std::memcpy(&v, bytes.data() + at, sizeof v); // little-endian host
    at += sizeof v;
    return v;
  }
};

TEST_F(Transfer, DumpOfOneUnnamedSetOfThreePoints) {
  const int32_t set = Set3(1);
  ASSERT_GT(set, 0);
  Select(set);
  rec_SetColorAndLinetype(set, 6, 0);
  const std::string path = dir_ / "dump.bin";
  BinStream *s = stream_Open(path.c_str(), "wb");
  // The dump takes the address of a variable holding the stream, hence this extra pointer; a null
  // address is refused in a later test.
  void *handle = s;
  host_.Reset();
  EXPECT_EQ(DN_DumpDatabase(&handle), 0);
  // The stream must be closed before the file is read back, or buffered bytes could be absent from
  // it.
  stream_Close(s);
  ASSERT_FALSE(host_.errors.empty());
  // A dump that succeeds also leaves a report, with code 0; a failed write leaves the same module
  // with code 19.
  EXPECT_EQ(host_.errors.back().module, "dn_utl");
  EXPECT_EQ(host_.errors.back().code, 0);
  Reader r{corvex::testing::ReadFile(path)};
  ASSERT_GE(r.bytes.size(), 100u);
  EXPECT_EQ(r.Get<uint8_t>(), 46);
  EXPECT_EQ(r.Get<uint16_t>(), 3);   // count
  EXPECT_EQ(r.Get<uint16_t>(), 0);   // data type
  EXPECT_EQ(r.Get<int16_t>(), 0);    // layer
  EXPECT_EQ(r.Get<uint8_t>(), 0);    // linetype
  EXPECT_EQ(r.Get<uint8_t>(), 6);    // colour
  r.Get<uint32_t>();                 // group word
  EXPECT_EQ(r.Get<uint8_t>(), SET);  // presence
  EXPECT_EQ(r.Get<uint16_t>(), 0);   // no name
  const double xyz[3][3] = {{0, 0, 1}, {10, 0, 2}, {10, 10, 3}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.Get<int32_t>(), i + 1);
    for (double v : xyz[i])
      EXPECT_EQ(r.Get<double>(), v);
  }
  ASSERT_EQ(r.at, 100u); // 1 + 15 + 3 x 28
  // its drawn segments follow as lines: 1 + 3 x 4 + 6 x 8 bytes each
  EXPECT_EQ((r.bytes.size() - 100) % 61, 0u);
  // Each remaining entry is a line: code 42, layer 0 and pen 6, the set's colour. The last integer
  // and the six coordinates are stepped over, 4 + 48 bytes.
  while (r.at < r.bytes.size()) {
    EXPECT_EQ(r.Get<uint8_t>(), 42);
    EXPECT_EQ(r.Get<int32_t>(), 0);
    EXPECT_EQ(r.Get<int32_t>(), 6);
    r.at += 4 + 48;
  }
  // the writers stay installed: a transfer drawing now writes into the stream given
  EXPECT_NE(host_TransferCallbacks().setRecord, nullptr);
}

TEST_F(Transfer, ARecordDrawnThroughAClipPolygonDumpsItsArcs) {
  // the quarter circle from (10, 0) about (0, 0) to (0, 10), inside the square of side 40
  Point(1, 10, 0);
  Point(2, 0, 0);
  Point(3, 0, 10);
  // The negative number marks point 2 as the centre of an arc, so the set runs from point 1 to
  // point 3 around it instead of through it.
  int32_t values[3] = {1, -2, 3}, error = 0;
  const int32_t set = dntype_NewSetRec(0, 3, values, &error);
  ASSERT_GT(set, 0);
  rec_SetColorAndLinetype(set, 6, 0);
  linework::OwnedWendrel clip, hide;
  for (Wendrel *w : {clip.get(), hide.get()}) {
    // The fifth corner repeats the first, so four segments close the square. It reaches 20 each
    // way and the arc has radius 10, so nothing of the arc is cut off.
    const GEO_Point3d c[5] = {{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}, {-20, -20, 0}};
    int e = 0;
    for (int k = 0; k < 4; ++k)
      WDRL_AddLineSegmentWendrel(w, 0, 0, &c[k], &c[k + 1], &e);
  }
  const std::string path = dir_ / "dump.bin";
  BinStream *s = stream_Open(path.c_str(), "wb");
  void *handle = s;
  // Replaces the recording callbacks with the dump writers, which keep using this stream; that is
  // why the recorder is registered again once the stream is closed.
  host_InstallDumpCallbacks(&handle);
  plot_SetClipPolygons(clip.get(), hide.get());
  PlotRecordsArgs a;
  a.output = PLOT_TRANSFER;
  a.clipKind = 3;
  a.scope = 4;
  plotbuff_Begin();
  EXPECT_EQ(plot_Records(a, &error), 0);
  plotbuff_End();
  // The clip polygons were handed over as pointers to the local wendrels, so they are withdrawn
  // before those are destroyed.
  plot_SetClipPolygons(nullptr, nullptr);
  stream_Close(s);
  transfer_.Register(); // the stream is gone
  EXPECT_EQ(error, 0);
  Reader r{corvex::testing::ReadFile(path)};
  ASSERT_EQ(r.Get<uint8_t>(), 43);
  const int32_t ints[9] = {0, 6, 0, 1, 1, 1, 1, 1, 1}; // layer, pen, linetype, sweep, first,
                                                       // last, draw and both symbols allowed
  for (int32_t v : ints)
    EXPECT_EQ(r.Get<int32_t>(), v);
  // Start (10, 0, 0), centre (0, 0, 0), end (0, 10, 0) and then the two radii, both 10.
  const double doubles[11] = {10, 0, 0, 0, 0, 0, 0, 10, 0, 10, 10};
  for (double v : doubles)
    EXPECT_NEAR(r.Get<double>(), v, 1e-12);
  ASSERT_EQ(r.at, 1u + 9 * 4 + 11 * 8);
  // its chords follow as lines, then the three points; the set is not written whole
  int lines = 0, points = 0;
  while (r.at < r.bytes.size()) {
    const int code = r.Get<uint8_t>();
    if (code == 42) {
      ++lines;
      r.at += 3 * 4;
      const double x1 = r.Get<double>(), y1 = r.Get<double>();
      // The z of each end has to be read to keep the position right, though its value is not
      // checked.
      r.Get<double>();
      const double x2 = r.Get<double>(), y2 = r.Get<double>();
      r.Get<double>();
      EXPECT_NEAR(std::hypot(x1, y1), 10, 1e-9);
      EXPECT_NEAR(std::hypot(x2, y2), 10, 1e-9);
    } else {
      ASSERT_EQ(code, 44);
      ++points;
      // After its code byte a point entry has a 15-byte header, a 4-byte number and three 8-byte
      // coordinates, 43 bytes to step over.
      r.at += 15 + 4 + 24;
    }
  }
  EXPECT_EQ(lines, settings_Get()->display.arcChords);
  EXPECT_EQ(points, 3);
}

TEST_F(Transfer, DumpOfNothingSelectedWritesNothing) {
  // The set exists but is not selected, so success with an empty file shows that the dump goes by
  // selection.
  Set3(1);
  const std::string path = dir_ / "dump.bin";
  BinStream *s = stream_Open(path.c_str(), "wb");
  void *handle = s;
  EXPECT_EQ(DN_DumpDatabase(&handle), 0);
  stream_Close(s);
  EXPECT_TRUE(corvex::testing::ReadFile(path).empty());
  host_.Reset();
  EXPECT_EQ(DN_DumpDatabase(nullptr), -1);
  EXPECT_TRUE(host_.errors.empty());
}

TEST_F(Transfer, ADumpThatCannotBeWrittenFails) {
  // On Linux this device opens normally and fails writes with "no space left", which tests the
  // write path and not the opening.
  BinStream *s = stream_Open("/dev/full", "wb");
  if (!s)
    GTEST_SKIP() << "no /dev/full";
  // Set number i uses points 1 + 3i to 3 + 3i, so no point is shared. At 100 bytes per set, the
  // sets alone come to 4000 bytes.
  for (int i = 0; i < 40; ++i)
    Select(Set3(1 + 3 * i));
  void *handle = s;
  host_.Reset();
  EXPECT_EQ(DN_DumpDatabase(&handle), -1);
  stream_Close(s);
  ASSERT_FALSE(host_.errors.empty());
  EXPECT_EQ(host_.errors.back().module, "dn_utl");
  EXPECT_EQ(host_.errors.back().code, 19);
}

// ---- Transfer output as an exchange file

// A minimal ASCII DXF of what a transfer host received.
std::string Dxf(const std::vector<Received> &calls, int *entities) {
  std::string layers, blocks, body;
  // Layer "0" is present from the start because the block definitions below are placed on it.
  // Being sets, both collections declare a name once however often it is used.
  std::set<std::string> layerNames{"0"}, blockNames;
  auto num = [](double v) {
    char b[40];
    // The value -9.99e29 stands for no elevation and is written as 0, since a reader would take it
    // as a real coordinate.
    std::snprintf(b, sizeof b, "%.6f", v == -9.99e29 ? 0.0 : v);
    return std::string(b);
  };
  auto layer = [&](int l) {
    const std::string n = "L" + std::to_string(l);
    layerNames.insert(n);
    return n;
  };
  // DXF colour numbers run from 1 to 255; a pen outside that range falls back to 7.
  auto colour = [](int pen) { return std::to_string(pen >= 1 && pen <= 255 ? pen : 7); };
  *entities = 0;
  for (const Received &c : calls) {
    // DXF is made of line pairs, a group code and then its value: 8 is the layer and 62 the
    // colour. Asking for the layer name also registers it for the layer table.
    const std::string head = "  8\n" + layer(c.layer) + "\n 62\n" + colour(c.pen) + "\n";
    if (c.kind == "line") {
      body += "  0\nLINE\n" + head + " 10\n" + num(c.v[0]) + "\n 20\n" + num(c.v[1]) + "\n 30\n" +
              num(c.v[2]) + "\n 11\n" + num(c.v[3]) + "\n 21\n" + num(c.v[4]) + "\n 31\n" +
              num(c.v[5]) + "\n";
    } else if (c.kind == "arc") {
      // DXF wants angles at the centre in degrees, running counterclockwise from code 50 to 51.
      // For the quarter circle the start (10, 0) gives 0 and the end (0, 10) gives 90.
      const double a1 = std::atan2(c.v[1] - c.v[4], c.v[0] - c.v[3]) * 180 / 3.14159265358979323846;
      const double a2 = std::atan2(c.v[7] - c.v[4], c.v[6] - c.v[3]) * 180 / 3.14159265358979323846;
      body += "  0\nARC\n" + head + " 10\n" + num(c.v[3]) + "\n 20\n" + num(c.v[4]) + "\n 30\n" +
              num(c.v[5]) + "\n 40\n" + num(c.v[9]) + "\n 50\n" + num(a1) + "\n 51\n" + num(a2) +
              "\n";
    } else if (c.kind == "marker") {
      body += "  0\nPOINT\n" + head + " 10\n" + num(c.v[0]) + "\n 20\n" + num(c.v[1]) +
              "\n 30\n" + num(c.v[2]) + "\n";
    } else if (c.kind == "text") {
      body += "  0\nTEXT\n" + head + " 10\n" + num(c.v[0]) + "\n 20\n" + num(c.v[1]) +
              "\n 30\n" + num(c.v[2]) + "\n 40\n" + num(c.v[3]) + "\n  1\n" + c.text +
              "\n 50\n" + num(c.v[4]) + "\n";
    } else if (c.kind == "insert") {
      blockNames.insert(c.text);
      body += "  0\nINSERT\n" + head + "  2\n" + c.text + "\n 10\n" + num(c.v[0]) + "\n 20\n" +
              num(c.v[1]) + "\n 30\n" + num(c.v[2]) + "\n 50\n" + num(c.v[3]) + "\n";
    } else {
      // Point, set and pline calls carry a record number and no geometry, so they are neither
      // written nor counted.
      continue;
    }
    ++*entities;
  }
  // The tables come before the entities in the file but depend on the names the entities use, so
  // they are built after the loop and joined in file order at the end.
  for (const std::string &n : layerNames)
    layers += "  0\nLAYER\n  2\n" + n + "\n 70\n0\n 62\n7\n  6\nCONTINUOUS\n";
  // An INSERT must name a defined block, so each name gets a stand-alone definition holding one
  // line of unit length.
  for (const std::string &n : blockNames)
    blocks += "  0\nBLOCK\n  8\n0\n  2\n" + n + "\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\n" +
              n + "\n  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n"
              "  0\nENDBLK\n  8\n0\n";
  return "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n"
         "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLTYPE\n 70\n1\n  0\nLTYPE\n  2\nCONTINUOUS\n"
         " 70\n0\n  3\nSolid line\n 72\n65\n 73\n0\n 40\n0.0\n  0\nENDTAB\n"
         "  0\nTABLE\n  2\nLAYER\n 70\n" +
         std::to_string(layerNames.size()) + "\n" + layers + "  0\nENDTAB\n  0\nENDSEC\n" +
         "  0\nSECTION\n  2\nBLOCKS\n" + blocks + "  0\nENDSEC\n" + "  0\nSECTION\n  2\nENTITIES\n" +
         body + "  0\nENDSEC\n  0\nEOF\n";
}

std::string RunCommand(const std::string &command) {
  std::string out;
  if (FILE *p = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
      out.append(buffer, n);
    // A failing command is marked in the returned text, which is what the caller searches for. If
    // the command cannot be started at all, the result is empty.
    if (pclose(p) != 0)
      out += "\n(exit status not 0)";
  }
  return out;
}

bool Has(const char *command) { return std::system(command) == 0; }

TEST_F(Transfer, WhatAHostReceivesMakesAnExchangeFileThatOutsideReadersAccept) {
  settings_Get()->display.arcChords = 8;
  linework::AddPline({{0, 0}, {10, 0}, {10, 10}});
  Point(1, 5, 5);
  // The refused point adds no entity: the count of six has room for just the one marker sent by
  // hand below.
  transfer_.pointAnswer = 0;
  ASSERT_EQ(Kelpin(4), 0);
  linework::OwnedWendrel w;
  ASSERT_TRUE(QuarterArc(w.get()));
  int32_t error = 0;
  polyrec_PlotWendrel(0, w.get(), nullptr, PLINE, 1, 5, 0, 5, PLOT_TRANSFER, 0, 1, &error);
  double m = 0;
  // These three calls go straight to the transfer functions, so marker, insert and text reach the
  // file without records behind them.
  host_TransferMarker(0, 1, 2, 3, 0, 2, &error);
  host_TransferBlockInsert("TREE", 4, 5, 0, 1, 1, 1, 0, 0, 30, 0, 3, &error);
  const double box[8] = {};
  host_TransferText(1, 4, 0, 0, 0, box, 2, 3, 0, 1.5, 45, 0, 1, "PT 1", &error);
  (void)m;
  int entities = 0;
  const std::string dxf = Dxf(transfer_.calls, &entities);
  EXPECT_EQ(entities, 6); // two lines, an arc, a marker, an insert and a text
  const std::string path = dir_ / "transfer.dxf";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the outside programs open it.
  std::ofstream(path, std::ios::binary) << dxf;

  // Importing the module checks the interpreter and the package in one step. The system Python is
  // tried first, then the one on the search path; an empty string means neither can load it.
  const std::string python = Has("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1")
                                 ? "/usr/bin/python3"
                                 : (Has("python3 -c 'import ezdxf' >/dev/null 2>&1") ? "python3" : "");
  const bool ogr = Has("command -v ogrinfo >/dev/null 2>&1");
  // One reader is enough to run the test, and with both installed both must accept the file.
  if (python.empty() && !ogr)
    GTEST_SKIP() << "neither ezdxf nor ogrinfo is installed";
  if (!python.empty()) {
    const std::string audit = RunCommand(python + " -m ezdxf audit '" + path + "' 2>&1");
    EXPECT_EQ(audit.find("exit status"), std::string::npos) << audit;
    EXPECT_NE(audit.find("No errors found"), std::string::npos) << audit;
  }
  if (ogr) {
    const std::string info = RunCommand("ogrinfo -al -so '" + path + "' 2>&1");
    // The reader has to find as many features as Dxf counted, so an entity it silently skipped
    // would fail here.
    EXPECT_NE(info.find("Feature Count: " + std::to_string(entities)), std::string::npos) << info;
  }
}

} // namespace
