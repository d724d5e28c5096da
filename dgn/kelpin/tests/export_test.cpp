// DN_DgnOut: a view's selected records into a copy of a seed file, read back with Draxel's
// reader, with GDAL's ogrinfo and through the import.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "export.h"
#include "import_fixture.h"

namespace {

using namespace kelpin::testing;

struct Element {
  int type = 0, level = 0, colour = 0, weight = 0, style = 0, component = 0;
  std::vector<std::array<double, 3>> points; // line ends, vertices or the origin
  double start = 0, sweep = 0, primary = 0, secondary = 0;
  int justification = 0;
  std::string text; // a text's characters, a cell's name
};

class ExportTest : public ImportTest {
protected:
  void SetUp() override {
    ImportTest::SetUp();
    seed_ = dir_ / "seed.dgn";
    dgntest::Header h;
    dgntest::WriteFile(seed_, dgntest::Design(h, {}));
    ASSERT_EQ(V5_SetSearchPath(dir_.path().c_str()), 0);
    map_ = dir_.Write("out.cfg", "[DN to DGN Layer Map]\nROADS=5,0,2\n");
  }

  // Selects every record of the project (select set 1).
  static void SelectAll() {
    for (const Rec &r : Records())
      DN_SetRecInfo(r.record, 64, 1);
  }

  int32_t Pline(const std::vector<std::pair<double, double>> &points, int32_t layer,
                int32_t colour = 3) {
    std::vector<double> xy;
    for (auto [x, y] : points) {
      xy.push_back(x);
      xy.push_back(y);
    }
    int32_t record = 0;
    EXPECT_EQ(DN_NewPlineRec(layer, 0, static_cast<int32_t>(points.size()), xy.data(), &record), 0);
    DN_SetRecInfo(record, 1, colour);
    return record;
  }

  // A pline in linetype MARKED (dash 3, gap 2, a start symbol), not representable: the
  // map's linetype section lacks it (a map without the section maps every linetype).
  void MarkedPline() {
    dir_.Write("marked.lin", "2,MARKED,0,\\65,0.5,0,1\n3,-2\n");
    int32_t added = 0, lines = 0, marked = -1;
    ASSERT_EQ(DN_ReadLinetypeFile("marked.lin", &added, &lines), 0);
    ASSERT_EQ(DN_GetLinetypeIndex("MARKED", &marked), 0);
    ASSERT_GT(marked, 0);
    const int32_t pline = Pline({{0, 0}, {2000, 0}, {2000, 1000}}, roads_);
    ASSERT_EQ(DN_SetRecInfo(pline, 2, marked), 0);
    map_ = dir_.Write("lines.cfg", "[DN to DGN Layer Map]\nROADS=5,0,2\n"
                                   "[DN to DGN Linetype Map]\nNOSUCH=3\n");
  }

  int32_t Out(const std::string &path, int32_t keepSetPoints = 1, int view = 0) {
    SelectAll();
    int32_t status = 99;
    EXPECT_EQ(DN_DgnOut(view, keepSetPoints, path.c_str(), "seed.dgn", map_.c_str(), &status), 0);
    return status;
  }

  // Out, with the texts of the host messages of code -1 (what the export left out).
  int32_t OutReported(const std::string &path, std::vector<std::string> *messages) {
    auto &host = corvex::testing::FakeHost::Get();
    host.dataMessages.clear();
    const int32_t status = Out(path);
    messages->clear();
    for (const auto &[code, data] : host.dataMessages)
      if (code == -1)
        messages->emplace_back(static_cast<const char *>(data));
    return status;
  }

  // Every element of the file after its header elements.
  static std::vector<Element> Read(const std::string &path) {
    std::vector<Element> out;
    const int16_t handle = dgnOpenR(path.c_str(), 0);
    EXPECT_GT(handle, 0);
    if (handle <= 0)
      return out;
    auto e = std::make_unique<DgnEntity>();
    dgnStartEntityRead(handle);
    while (dgnEntRead(handle, e.get()) == 0) {
      Element el;
      el.type = e->type;
      el.level = e->level;
      el.colour = e->colour;
      el.weight = e->weight;
      el.style = e->style;
      el.component = e->component;
      switch (e->type) {
      case 3:
        el.points = {{e->body.line.start[0], e->body.line.start[1], e->body.line.start[2]},
                     {e->body.line.end[0], e->body.line.end[1], e->body.line.end[2]}};
        break;
      case 4:
      case 6:
        for (int i = 0; i < e->body.vertices.count; ++i)
          el.points.push_back({e->body.vertices.points[i][0], e->body.vertices.points[i][1],
                               e->body.vertices.points[i][2]});
        break;
      case 15:
        el.points = {{e->body.ellipse.origin[0], e->body.ellipse.origin[1], 0}};
        el.primary = e->body.ellipse.primaryAxis;
        el.secondary = e->body.ellipse.secondaryAxis;
        break;
      case 16:
        el.points = {{e->body.arc.origin[0], e->body.arc.origin[1], e->body.arc.origin[2]}};
        el.start = e->body.arc.startAngle;
        el.sweep = e->body.arc.sweepAngle;
        el.primary = e->body.arc.primaryAxis;
        break;
      case 17:
        el.points = {{e->body.text.anchor[0], e->body.text.anchor[1], e->body.text.anchor[2]}};
        el.justification = e->body.text.justification;
        el.text.assign(e->body.text.text, static_cast<size_t>(e->body.text.length));
        break;
      case 34:
        el.text = e->body.sharedCell.name;
        break;
      case 35:
        el.points = {{e->body.cell.origin[0], e->body.cell.origin[1], 0}};
        el.text = e->body.cell.name;
        el.start = e->body.cell.rotation;
        break;
      default:
        break;
      }
      if (e->type != 9 && e->type != 10 && e->type != 8)
        out.push_back(el);
    }
    dgnClose(handle);
    return out;
  }

  // The seed's design plane.
  void Plane(double *low, double *high) {
    const int16_t handle = dgnOpenR(seed_.c_str(), 0);
    ASSERT_GT(handle, 0);
    DgnFileHeader header{};
    ASSERT_EQ(dgnGetFileHeader(handle, &header), 0);
    dgnClose(handle);
    *low = header.planeLow[0];
    *high = header.planeHigh[0];
  }

  std::string seed_, map_;
};

TEST_F(ExportTest, StatusByTheSeedsDesignPlane) {
  double low = 0, high = 0;
  Plane(&low, &high);
  ASSERT_LT(low, 0);
  ASSERT_GT(high, 100);
  const std::string seedBytes = ReadFile(seed_);
  {
    Pline({{10, 20}, {30, 40}}, roads_);
    const std::string path = dir_ / "inside.dgn";
    EXPECT_EQ(Out(path), 0);
    EXPECT_TRUE(std::filesystem::exists(path));
  }
  Fresh();
  {
    // A pline that reaches 10 m past the plane's high x edge (at 2147483.648 m, 1000 UORs a
    // metre) is cut there; the view box is cut as well. Everything else is written: a line
    // inside, a line string that leaves the plane and comes back (two pieces), a circle and
    // a text inside. A circle, a point and a text that reach past the edge are left out.
    const std::string path = dir_.Write("kept.dgn", "kept");
    Pline({{high - 10, 0}, {high + 10, 0}}, roads_);
    Pline({{10, 20}, {30, 40}}, roads_);
    Pline({{high - 20, 5}, {high + 20, 5}, {high + 20, 9}, {high - 20, 9}, {high - 20, 12}},
          roads_);
    int32_t in = 0, across = 0, point = 0, record = 0, text = 0, edgeText = 0;
    ASSERT_EQ(DN_CreatePlineCircle(high - 50, 50, 8, 0, roads_, &in), 0);
    ASSERT_EQ(DN_CreatePlineCircle(high - 5, 50, 8, 0, roads_, &across), 0);
    ASSERT_EQ(DN_NewPtRec(high + 1, 60, 0, roads_, 0, 0, &point, &record), 0);
    ASSERT_EQ(
        DN_NewTextRec(high - 40, 70, 0, 2, 0, 1, 0, 0, roads_, 0, 0, 0, 0, 0, 0, 0, "IN", &text),
        0);
    // turned clockwise its height runs along x: from high - 1 to high + 1
    ASSERT_EQ(DN_NewTextRec(high - 1, 80, 0, 2, -M_PI / 2, 1, 0, 0, roads_, 0, 0, 0, 0, 0, 0, 0,
                            "ACROSS THE EDGE", &edgeText),
              0);
    std::vector<std::string> messages;
    EXPECT_EQ(OutReported(path, &messages), -3);
    // each element left out is named with its position
    ASSERT_EQ(messages.size(), 3u) << ::testing::PrintToString(messages);
    EXPECT_EQ(messages[0], "DGN export: the circle at (2147478.648, 50.000) reaches past the "
                           "seed's design plane and is left out");
    // the text's anchor: the lower left of its box, turned clockwise
    EXPECT_EQ(messages[1], "DGN export: the text \"ACROSS THE EDGE\" at (2147482.648, 80.000) "
                           "reaches past the seed's design plane and is left out");
    EXPECT_EQ(messages[2], "DGN export: the point at (2147484.648, 60.000) reaches past the "
                           "seed's design plane and is left out");
    const std::vector<Element> els = Read(path);
    std::vector<std::string> got;
    for (const Element &e : els) {
      std::string line = std::to_string(e.type);
      for (const auto &p : e.points) {
        char xy[64];
        std::snprintf(xy, sizeof xy, " (%.3f %.3f)", p[0] - (p[0] > 1e6 ? high : 0), p[1]);
        line += xy;
      }
      got.push_back(line + (e.text.empty() ? "" : " " + e.text));
    }
    // x past 1e6 written relative to the edge (the cut ends lie 2 UORs inside it)
    EXPECT_EQ(got, (std::vector<std::string>{
                       "3 (-10.000 0.000) (-0.002 0.000)",
                       "3 (10.000 20.000) (30.000 40.000)",
                       "3 (-20.000 5.000) (-0.002 5.000)",
                       "4 (-0.002 9.000) (-20.000 9.000) (-20.000 12.000)",
                       "15 (-50.000 50.000)",
                       "17 (-40.000 70.000) IN",
                   }))
        << ::testing::PrintToString(got);
  }
  Fresh();
  {
    Pline({{high + 10, 0}, {high + 20, 0}}, roads_);
    const std::string path = dir_ / "beyond.dgn";
    EXPECT_EQ(Out(path), -2);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  {
    const std::string path = dir_ / "noseed.dgn";
    int32_t status = 0;
    EXPECT_EQ(DN_DgnOut(0, 1, path.c_str(), "nosuch.dgn", map_.c_str(), &status), 0);
    EXPECT_EQ(status, -6);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  // The seed itself is never the file written.
  {
    Fresh();
    Pline({{10, 20}, {30, 40}}, roads_);
    EXPECT_EQ(Out(seed_), -4);
    EXPECT_EQ(ReadFile(seed_), seedBytes);
  }
  // No temporary file stays behind.
  for (const auto &entry : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

TEST(ExportFit, TheBoxIsCutToTheDesignPlane) {
  const double low[2] = {-100, -100}, high[2] = {100, 100};
  struct Case {
    const char *what;
    double box[4];
    int result;
    double fitted[4];
  };
  const Case cases[] = {
      {"inside", {-10, -20, 30, 40}, 1, {-10, -20, 30, 40}},
      // the high end moves onto x = 100 along the box's diagonal
      {"across the high x edge", {50, 0, 150, 50}, -1, {50, 0, 100, 25}},
      {"across the low y edge", {0, -150, 20, 50}, -1, {5, -100, 20, 50}},
      {"beyond the high x edge", {110, 0, 150, 50}, 0, {}},
      {"below the low y edge", {0, -300, 10, -200}, 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    double box[4] = {c.box[0], c.box[1], c.box[2], c.box[3]};
    EXPECT_EQ(kelpin::dgnx_FitSeedPlane(box, low, high), c.result);
    if (c.result != 0) {
      for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(box[i], c.fitted[i]) << i;
    }
  }
}

TEST(ExportArcs, StartAndSweepBySizeCode) {
  struct Case {
    const char *what;
    double s[3], c[3], e[3];
    int sizeCode;
    double start, sweep;
  };
  // the quarter from east to north about the origin, radius 5
  const Case cases[] = {
      {"the smaller arc", {5, 0, 0}, {0, 0, 0}, {0, 5, 0}, 1, 0, 90},
      {"the larger arc, clockwise", {5, 0, 0}, {0, 0, 0}, {0, 5, 0}, 2, 0, -270},
      {"from north to east, the smaller", {0, 5, 0}, {0, 0, 0}, {5, 0, 0}, 1, 90, -90},
      {"from north to east, the larger", {0, 5, 0}, {0, 0, 0}, {5, 0, 0}, 2, 90, 270},
      // the centre on the chord: code 0 counter-clockwise, code 1 clockwise
      {"a half, code 0", {5, 0, 0}, {0, 0, 0}, {-5, 0, 0}, 0, 0, 180},
      {"a half, code 1", {5, 0, 0}, {0, 0, 0}, {-5, 0, 0}, 1, 0, -180},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    double start = -1, sweep = 0, radius = 0;
    kelpin::dgnx_ArcAngles(c.s, c.c, c.e, c.sizeCode, &start, &sweep, &radius);
    EXPECT_NEAR(start, c.start, 1e-9);
    EXPECT_NEAR(sweep, c.sweep, 1e-9);
    EXPECT_NEAR(radius, 5, 1e-9);
  }
}

TEST_F(ExportTest, AReplacedFileKeepsItsMode) {
  const std::string path = dir_.Write("old.dgn", "old");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  Pline({{10, 20}, {30, 40}}, roads_);
  EXPECT_EQ(Out(path), 0);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Read(path).size(), 1u);
}

TEST_F(ExportTest, LinesShapesLineStringsMarkersAndCircles) {
  const int32_t other = AddLayer("OTHER");
  Pline({{10, 20}, {30, 40}}, roads_, 3);
  Pline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, roads_);
  std::vector<std::pair<double, double>> ring;
  for (int i = 0; i < 149; ++i)
    ring.push_back({200 + 50 * std::cos(i * 0.042), 200 + 50 * std::sin(i * 0.042)});
  ring.push_back(ring.front());
  Pline(ring, roads_);
  // a circle of radius 8 about (300, 50) on a layer without a map entry
  int32_t circle = 0;
  ASSERT_EQ(DN_CreatePlineCircle(300, 50, 8, 0, other, &circle), 0);
  int32_t point = 0, record = 0;
  ASSERT_EQ(DN_NewPtRec(7, 8, 9, roads_, 0, 0, &point, &record), 0);
  const std::string path = dir_ / "out.dgn";
  ASSERT_EQ(Out(path), 0);
  const std::vector<Element> els = Read(path);
  ASSERT_GE(els.size(), 5u);
  // the one-segment pline
  EXPECT_EQ(els[0].type, 3);
  EXPECT_EQ(els[0].level, 5);
  EXPECT_EQ(els[0].colour, 3);
  EXPECT_EQ(els[0].weight, 2);
  EXPECT_EQ(els[0].style, 0);
  EXPECT_NEAR(els[0].points[0][0], 10, 1e-3);
  EXPECT_NEAR(els[0].points[0][1], 20, 1e-3);
  EXPECT_NEAR(els[0].points[1][0], 30, 1e-3);
  EXPECT_NEAR(els[0].points[1][1], 40, 1e-3);
  // the closed five-point pline as a shape
  EXPECT_EQ(els[1].type, 6);
  EXPECT_EQ(els[1].points.size(), 5u);
  // 150 points, closed: open line strings of 101 and 50 vertices sharing a vertex
  ASSERT_EQ(els[2].type, 4);
  ASSERT_EQ(els[3].type, 4);
  EXPECT_EQ(els[2].points.size(), 101u);
  EXPECT_EQ(els[3].points.size(), 50u);
  EXPECT_EQ(els[2].points.back(), els[3].points.front());
  // the circle: one ellipse of equal axes, level 1 and weight 0 for the unmapped layer
  ASSERT_EQ(els[4].type, 15);
  EXPECT_NEAR(els[4].primary, 8, 1e-6);
  EXPECT_NEAR(els[4].secondary, 8, 1e-6);
  EXPECT_NEAR(els[4].points[0][0], 300, 1e-6);
  EXPECT_NEAR(els[4].points[0][1], 50, 1e-6);
  EXPECT_EQ(els[4].level, 1);
  EXPECT_EQ(els[4].weight, 0);
  // the point: a zero-length line
  bool marker = false;
  for (const Element &e : els)
    if (e.type == 3 && e.points[0] == e.points[1]) {
      marker = true;
      EXPECT_NEAR(e.points[0][0], 7, 1e-3);
      EXPECT_NEAR(e.points[0][1], 8, 1e-3);
    }
  EXPECT_TRUE(marker);
}

// Every segment the export reads from a Wendrel's nodes, of each class and both turns and
// the closing one from the last node, is the segment DN_WendrelSegment gives.
TEST_F(ExportTest, SegmentsReadFromTheNodesAreTheEnginesSegments) {
  Wendrel w;
  WDRL_InitializeWendrel(&w);
  int error = 0;
  const GEO_Point3d p[] = {{0, 0, 1},   {10, 0, 2},  {20, 10, 3}, {10, 20, 4}, {40, 30, 5},
                           {70, 30, 6}, {90, 50, 7}, {120, 40, 8}, {130, 60, 9}, {150, 55, 10}};
  const GEO_Point3d left{10, 10, 0}, right{10, 30, 0}, pi1{50, 30, 0}, pi2{80, 30, 0};
  const double radius = 10, none = 0, spiralEnd = 40, spiralLength = 25, t1 = 12, t2 = 9;
  WDRL_AddLineSegmentWendrel(&w, 1, 2, &p[0], &p[1], &error);
  WDRL_AddArcSegmentWendrel(&w, 1, 2, 7, 3, &p[1], &left, &p[2], &radius, &error);
  WDRL_AddArcSegmentWendrel(&w, -1, 3, 8, 4, &p[2], &right, &p[3], &radius, &error);
  WDRL_AddLineSegmentWendrel(&w, 4, 5, &p[3], &p[4], &error);
  WDRL_AddSpiralSegmentWendrel(&w, 5, &p[4], &pi1, &p[5], &none, &spiralEnd, &spiralLength,
                               &error);
  WDRL_AddParabolaSegmentWendrel(&w, 6, &p[5], &pi2, &p[6], &t1, &t2, &error);
  WDRL_AddOverhauserSplineSegmentWendrel(&w, 7, 8, &p[6], &p[7], &error);
  WDRL_AddOverhauserSplineSegmentWendrel(&w, 8, 9, &p[7], &p[8], &error);
  WDRL_AddLineSegmentWendrel(&w, 9, 10, &p[8], &p[9], &error);
  ASSERT_EQ(error, 0);
  std::set<int32_t> classes;
  for (const WendrelNode *n = w.first; n; n = n->next) {
    const kelpin::Segment s = kelpin::dgnx_SegmentAt(&w, n);
    int32_t segmentClass = 0, direction = 0;
    double start[3], centre[3], end[3], length = 0, radiusOut = 0;
    ASSERT_EQ(DN_WendrelSegment(&w, const_cast<WendrelNode *>(n), nullptr, nullptr, nullptr, start,
                                centre, end, nullptr, &length, &radiusOut, nullptr, &segmentClass,
                                &direction, nullptr, nullptr, nullptr),
              0);
    SCOPED_TRACE(segmentClass);
    classes.insert(segmentClass);
    EXPECT_EQ(s.segmentClass, segmentClass);
    EXPECT_EQ(s.direction, direction);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_EQ(s.start[axis], start[axis]);
      EXPECT_EQ(s.centre[axis], centre[axis]);
      EXPECT_EQ(s.end[axis], end[axis]);
    }
    EXPECT_EQ(s.length, length);
    EXPECT_EQ(s.radius, radiusOut);
  }
  // the closing segment runs from the last node back to the first
  const kelpin::Segment closing = kelpin::dgnx_SegmentAt(&w, w.last);
  EXPECT_EQ(closing.segmentClass, WDRL_CLASS_LINE);
  EXPECT_EQ(closing.end[0], p[0].x);
  EXPECT_EQ(closing.end[2], p[0].z);
  EXPECT_EQ(classes, (std::set<int32_t>{WDRL_CLASS_LINE, WDRL_CLASS_ARC, WDRL_CLASS_SPIRAL,
                                        WDRL_CLASS_PARABOLA, WDRL_CLASS_OVERHAUSER}));
  WDRL_DeleteWendrel(&w);
}

// A line string or shape collected after a longer one, whose vertices are still in the
// element being filled, goes out as it does on its own.
TEST_F(ExportTest, AShortLineStringAfterALongOneIsWrittenAsAlone) {
  auto fileBytes = [](const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    bytes.erase(bytes.find_last_not_of('\0') + 1); // the zeros that fill the last block
    return bytes;
  };
  const std::vector<std::pair<double, double>> open = {{1, 1}, {4, 2}, {6, 5}};
  const std::vector<std::pair<double, double>> closed = {{1, 1}, {4, 1}, {4, 3}, {1, 1}};
  for (const auto &shortLine : {open, closed}) {
    SCOPED_TRACE(shortLine.size());
    for (const Rec &r : Records())
      DN_DeleteRecs(r.record);
    const int32_t only = Pline(shortLine, roads_);
    const std::string alone = dir_ / "alone.dgn";
    ASSERT_EQ(Out(alone), 0);
    DN_DeleteRecs(only);
    std::vector<std::pair<double, double>> wide;
    for (int i = 0; i < 12; ++i)
      wide.push_back({5000.0 + 700 * i, 9000.0 - 300 * (i % 2)});
    Pline(wide, roads_);
    Pline(shortLine, roads_);
    const std::string after = dir_ / "after.dgn";
    ASSERT_EQ(Out(after), 0);
    const std::vector<Element> els = Read(after);
    ASSERT_EQ(els.size(), 2u);
    EXPECT_EQ(els[1].type, shortLine.size() == 3 ? 4 : 6);
    ASSERT_EQ(els[1].points.size(), shortLine.size());
    // the short element is the file's last: the same bytes as the whole tail of the file
    // that holds it alone, up to the end marker
    const std::string a = fileBytes(alone), b = fileBytes(after);
    const std::string seed = fileBytes(seed_);
    ASSERT_GT(a.size(), seed.size());
    ASSERT_GE(b.size(), a.size());
    EXPECT_EQ(b.substr(b.size() - (a.size() - seed.size())), a.substr(seed.size()));
  }
}

// An arc that reaches past the plane's high x edge is left out of its chain and named by its
// centre; the lines of the chain are cut at the edge.
TEST_F(ExportTest, AnArcPastThePlaneIsNamed) {
  double low = 0, high = 0;
  Plane(&low, &high);
  // the corner's arc of radius 5 about (high - 4, 205) reaches to high + 1
  const int32_t corner = Pline({{high - 20, 200}, {high + 1, 200}, {high + 1, 220}}, roads_);
  const double radius[7] = {5, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(DN_PlineAddCurveCp(corner, 2, 5, radius), 0);
  Pline({{10, 20}, {30, 40}}, roads_);
  const std::string path = dir_ / "arc.dgn";
  std::vector<std::string> messages;
  EXPECT_EQ(OutReported(path, &messages), -3);
  EXPECT_EQ(messages,
            std::vector<std::string>{"DGN export: the arc about (2147479.648, 205.000) reaches "
                                     "past the seed's design plane and is left out"});
  std::vector<int> types;
  for (const Element &e : Read(path))
    types.push_back(e.type);
  EXPECT_EQ(types, (std::vector<int>{12, 3, 101, 3})) << ::testing::PrintToString(types);
}

// A splined pline whose spans come out straight (a bent contour): each span goes out as a
// line of its own in the complex chain, the second from the bend to the end.
TEST_F(ExportTest, ASplinedPlineWithStraightSpansKeepsEverySpan) {
  const int32_t pline = Pline({{1000, 3000}, {2000, 2000}, {3000, 3000}}, roads_);
  ASSERT_EQ(DN_PlineSplineFlag(pline, 1), 0);
  int32_t type = 0, last = -1;
  double x[256], y[256];
  ASSERT_EQ(DN_PlineGetCpXY(1, pline, 1, &type, &last, x, y), 0);
  ASSERT_EQ(last, 0) << "the spans are meant to be straight";
  ASSERT_EQ(Out(dir_ / "bent.dgn"), 0);
  std::vector<std::array<double, 2>> drawn;
  for (const Element &e : Read(dir_ / "bent.dgn"))
    if (e.type == 3 || e.type == 4)
      for (const auto &p : e.points)
        drawn.push_back({p[0], p[1]});
  EXPECT_EQ(drawn, (std::vector<std::array<double, 2>>{
                       {1000, 3000}, {2000, 2000}, {2000, 2000}, {3000, 3000}}));
}

TEST_F(ExportTest, ArcsAndCircles) {
  // a square corner of radius 5 between two lines, and a circle of two half arcs
  const int32_t corner = Pline({{0, 0}, {20, 0}, {20, 20}}, roads_);
  const double radius[7] = {5, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(DN_PlineAddCurveCp(corner, 2, 5, radius), 0);
  const std::string path = dir_ / "arcs.dgn";
  ASSERT_EQ(Out(path), 0);
  const std::vector<Element> els = Read(path);
  std::vector<int> types;
  for (const Element &e : els)
    types.push_back(e.type);
  // the complex chain: a line, the arc, a line, its end marker
  EXPECT_EQ(types, (std::vector<int>{12, 3, 16, 3, 101}));
  const Element *arc = nullptr;
  for (const Element &e : els)
    if (e.type == 16)
      arc = &e;
  ASSERT_TRUE(arc) << ::testing::PrintToString(types);
  // centre (15, 5), from (15, 0) (start angle 270) to (20, 5), counter-clockwise 90
  EXPECT_NEAR(arc->points[0][0], 15, 1e-3);
  EXPECT_NEAR(arc->points[0][1], 5, 1e-3);
  EXPECT_NEAR(arc->primary, 5, 1e-3);
  EXPECT_NEAR(arc->start, 270, 1e-3);
  EXPECT_NEAR(std::fabs(arc->sweep), 90, 1e-3);
  for (const Element &e : els)
    if (e.type != 12 && e.type != 101) {
      EXPECT_EQ(e.component, 1) << e.type;
    }
}

TEST_F(ExportTest, AClosedPlineWithAnArcIsAComplexShape) {
  const int32_t square = Pline({{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}}, roads_);
  const double radius[7] = {5, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(DN_PlineAddCurveCp(square, 2, 5, radius), 0);
  const std::string path = dir_ / "shape.dgn";
  ASSERT_EQ(Out(path), 0);
  std::vector<int> types;
  for (const Element &e : Read(path))
    types.push_back(e.type);
  // the header of a complex shape, the line to the arc, the arc, the line string of the
  // other three sides (never a shape inside it), the end marker
  EXPECT_EQ(types, (std::vector<int>{14, 3, 16, 4, 101}));
}

TEST_F(ExportTest, ALinetypeWithSymbolsGoesOutAsTheEnginesDashes) {
  // a symbol font whose "A" is one stroke
  const std::string glyphs = std::string("test font\n") + '\x02' + '\0' + '\x07' +
                             std::string("\0\x03\0\0\x0a\x03\0", 7) +
                             std::string("A\x02\0\x0a\x10\0", 6);
  dir_.Write("lsym.fnt", glyphs);
  int32_t fontError = 0, font = -1;
  ASSERT_EQ(DN_AddFontFile(1, "lsym", &fontError), 0);
  ASSERT_EQ(fontError, 0);
  ASSERT_EQ(DN_FontFileFindIndex(0, "lsym", &font), 0);
  ASSERT_EQ(DN_SetSymbolFontIndex(font), 0);
  MarkedPline();
  const std::string path = dir_ / "dashes.dgn";
  ASSERT_EQ(Out(path), 0);
  const std::vector<Element> els = Read(path);
  std::vector<std::array<double, 4>> dashes;
  for (const Element &e : els) {
    EXPECT_TRUE(e.type == 3 || e.type == 17) << e.type; // the dashes and the symbols
    EXPECT_EQ(e.style, 0);
    if (e.type == 3)
      dashes.push_back({e.points[0][0], e.points[0][1], e.points[1][0], e.points[1][1]});
  }
  // at the project's pattern scale 50: the start symbol's length 50, dashes of 150 and gaps
  // of 100, the phase carried round the corner (the last gap's 50 before it, 50 after)
  ASSERT_EQ(dashes.size(), 12u) << ::testing::PrintToString(dashes);
  const std::array<double, 4> first{50, 0, 200, 0}, second{300, 0, 450, 0}, up{2000, 50, 2000, 200};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(dashes[0][i], first[i], 1e-6);
    EXPECT_NEAR(dashes[1][i], second[i], 1e-6);
    EXPECT_NEAR(dashes[8][i], up[i], 1e-6);
  }
}

// Without a readable symbol font the engine stops the drawing with error 101 at the first
// symbol; the user's abort stops it too. The export fails and the file that was there stays.
TEST_F(ExportTest, ADrawingThatStopsFailsTheExportAndKeepsTheFile) {
  // damaged fonts on the search path, found before the ones beside the engine
  dir_.Write("symbol.fnt", "hdr\n");
  dir_.Write("vaderod.fnt", "hdr\n");
  Pline({{10, 20}, {30, 40}}, roads_);
  MarkedPline();
  const std::string path = dir_.Write("earlier.dgn", "earlier");
  auto &host = corvex::testing::FakeHost::Get();
  host.errors.clear();
  EXPECT_EQ(Out(path), -7);
  EXPECT_TRUE(ReadFile(path) == "earlier");
  ASSERT_FALSE(host.errors.empty());
  EXPECT_EQ(host.errors[0].code, 101);
  // nothing at all for a destination that did not exist
  const std::string fresh = dir_ / "fresh.dgn";
  EXPECT_EQ(Out(fresh), -7);
  EXPECT_FALSE(std::filesystem::exists(fresh));
  // the user's abort stops it too (polled once in 101 records)
  Fresh();
  for (int i = 0; i < 150; ++i)
    Pline({{0, i * 1.0}, {10, i * 1.0}}, roads_);
  host.abortAnswer = 1;
  EXPECT_EQ(Out(path), -7);
  host.abortAnswer = 0;
  EXPECT_TRUE(ReadFile(path) == "earlier");
  for (const auto &entry : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// A file system that fails while the file is written (here a file-size limit just above the
// seed's size, with SIGXFSZ ignored so that the write fails with EFBIG, in a child process):
// status -8, the earlier file stays whole and nothing is left beside it.
TEST_F(ExportTest, AFailingFileSystemLeavesNoHalfWrittenFile) {
  for (int i = 0; i < 200; ++i)
    Pline({{0, i * 1.0}, {10, i * 1.0}}, roads_);
  const std::string path = dir_.Write("earlier.dgn", "earlier");
  const auto seedSize = static_cast<rlim_t>(std::filesystem::file_size(seed_));
  SelectAll();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{seedSize + 1024, seedSize + 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
      _exit(99);
    int32_t status = 99;
    DN_DgnOut(0, 1, path.c_str(), "seed.dgn", map_.c_str(), &status);
    _exit(-status);
  }
  int wstatus = 0;
  ASSERT_EQ(waitpid(child, &wstatus, 0), child);
  ASSERT_TRUE(WIFEXITED(wstatus)) << wstatus;
  EXPECT_EQ(-WEXITSTATUS(wstatus), -8);
  EXPECT_EQ(ReadFile(path), "earlier");
  for (const auto &entry : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  // without the limit the same drawing is written
  EXPECT_EQ(Out(path), 0);
  EXPECT_EQ(Read(path).size(), 200u);
}

TEST_F(ExportTest, ASpiralPlineGoesOutThroughATemporaryPline) {
  const int32_t pline = Pline({{-300, 0}, {0, 0}, {0, 300}}, roads_);
  const double spiral[7] = {100, 30, 30, 0, 0, 0, 0};
  ASSERT_EQ(DN_PlineAddCurveCp(pline, 2, CP_SPIRAL, spiral), 0);
  int32_t previous = 0, undo = 0;
  ASSERT_EQ(DN_SetUndoStatus(1, &previous), 0);
  const size_t before = Records().size();
  const std::string path = dir_ / "spiral.dgn";
  ASSERT_EQ(Out(path), 0);
  EXPECT_EQ(Records().size(), before) << "the temporary pline is deleted";
  ASSERT_EQ(DN_SetUndoStatus(1, &undo), 0);
  EXPECT_EQ(undo, 1) << "undo saving switched back";
  const std::vector<Element> els = Read(path);
  std::vector<int> types;
  size_t vertices = 0;
  for (const Element &e : els) {
    types.push_back(e.type);
    if (e.type == 4)
      vertices += e.points.size();
  }
  // a complex chain of the line, the spirals' chords, the arc and the line
  ASSERT_FALSE(els.empty());
  EXPECT_EQ(els.front().type, 12) << ::testing::PrintToString(types);
  EXPECT_EQ(els.back().type, 101) << ::testing::PrintToString(types);
  EXPECT_NE(std::find(types.begin(), types.end(), 16), types.end())
      << ::testing::PrintToString(types);
  EXPECT_GT(vertices, 4u) << ::testing::PrintToString(types);
}

TEST_F(ExportTest, TextsAreAnchoredAtTheirLowerLeft) {
  int32_t text = 0;
  ASSERT_EQ(DN_NewTextRec(5, 6, 0, 2, 0, 1, 0, 0, roads_, 0, 0, 0, 0, 0, 0, 0, "NORTH", &text), 0);
  const std::string path = dir_ / "text.dgn";
  ASSERT_EQ(Out(path), 0);
  const std::vector<Element> els = Read(path);
  ASSERT_EQ(els.size(), 1u);
  EXPECT_EQ(els[0].type, 17);
  EXPECT_EQ(els[0].text, "NORTH");
  EXPECT_EQ(els[0].justification, 2); // left bottom, not left top
  EXPECT_NEAR(els[0].points[0][0], 5, 1e-3);
  EXPECT_NEAR(els[0].points[0][1], 6, 1e-3);
}

TEST_F(ExportTest, TextJustificationsAsDraxelReadsThem) {
  struct Case {
    int horizontal, vertical, justification;
  };
  const Case cases[] = {{0, 2, 0}, {1, 1, 7}, {0, 0, 2}, {2, 0, 14}, {2, 2, 12}};
  for (const Case &c : cases) {
    int32_t text = 0;
    ASSERT_EQ(DN_NewTextRec(5, 6, 0, 2, 0, 1, 0, 0, roads_, 0, 0, 0, c.horizontal, c.vertical, 0, 0,
                            "T", &text),
              0);
  }
  const std::string path = dir_ / "justified.dgn";
  ASSERT_EQ(Out(path), 0);
  const std::vector<Element> els = Read(path);
  ASSERT_EQ(els.size(), std::size(cases));
  for (size_t i = 0; i < els.size(); ++i)
    EXPECT_EQ(els[i].justification, cases[i].justification) << i;
}

TEST_F(ExportTest, ExportedLinesComeBackThroughTheImport) {
  Pline({{10, 20}, {30, 40}}, roads_);
  Pline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, roads_);
  const std::string path = dir_ / "round.dgn";
  ASSERT_EQ(Out(path), 0);
  Fresh();
  const std::string in = dir_.Write("in.cfg", "[DGN to DN Layer Map]\n5=ROADS\n");
  int32_t count = 0;
  ASSERT_EQ(DN_DgnIn(0, 0, 0, 0, 0, path.c_str(), in.c_str(), &count), 0);
  EXPECT_EQ(count, 2);
  const std::vector<Rec> plines = Records(3);
  ASSERT_EQ(plines.size(), 2u);
  EXPECT_EQ(plines[0].layer, roads_);
  const std::vector<Node> line = Nodes(plines[0].record);
  ASSERT_EQ(line.size(), 2u);
  EXPECT_NEAR(line[0].x, 10, 1e-3);
  EXPECT_NEAR(line[1].y, 40, 1e-3);
  EXPECT_EQ(Nodes(plines[1].record).size(), 5u);
}

TEST_F(ExportTest, CallbacksTakeNothingOnceTheExportIsOver) {
  Pline({{10, 20}, {30, 40}}, roads_);
  const std::string path = dir_ / "once.dgn";
  ASSERT_EQ(Out(path), 0);
  const std::string bytes = ReadFile(path);
  // the registration stays; a transfer drawing now reaches no file
  EXPECT_EQ(DN_CreateVectors(-1e9, -1e9, 1e9, 1e9, 0.0, 0 | 0x8000, 0, 0, 3, 0, 1), 0);
  EXPECT_EQ(ReadFile(path), bytes);
}

TEST_F(ExportTest, WithoutDraxelBesideKelpin) {
  // A copy of Kelpin in a folder without Draxel: -5 in the result and the status.
  TempDir other;
  std::filesystem::copy_file(KELPIN_LIBRARY_FILE, other / "libkelpin.so");
  void *copy = dlopen((other / "libkelpin.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(copy, nullptr) << dlerror();
  auto dgnOut = reinterpret_cast<decltype(&DN_DgnOut)>(dlsym(copy, "DN_DgnOut"));
  ASSERT_NE(dgnOut, nullptr);
  Pline({{10, 20}, {30, 40}}, roads_);
  SelectAll();
  const std::string path = dir_ / "none.dgn";
  int32_t status = 0;
  EXPECT_EQ(dgnOut(0, 1, path.c_str(), "seed.dgn", map_.c_str(), &status), -5);
  EXPECT_EQ(status, -5);
  EXPECT_FALSE(std::filesystem::exists(path));
  dlclose(copy);
}

TEST_F(ExportTest, AViewOfYScaleTenStretchesYAndDrawsArcsAsLineStrings) {
  constexpr int kView = 2;
  ASSERT_EQ(DN_SetViewProps(kView, "", "", "", "", 0, 1, 0, 0, 10, 1), 0);
  std::vector<double> xy = {10, 2, 30, 4};
  int32_t line = 0;
  ASSERT_EQ(DN_NewPlineRec(roads_, kView, 2, xy.data(), &line), 0);
  std::vector<double> corner = {0, 0, 20, 0, 20, 20};
  int32_t arc = 0;
  ASSERT_EQ(DN_NewPlineRec(roads_, kView, 3, corner.data(), &arc), 0);
  const double radius[7] = {5, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(DN_PlineAddCurveCp(arc, 2, 5, radius), 0);
  const std::string path = dir_ / "yscale.dgn";
  ASSERT_EQ(Out(path, 1, kView), 0);
  const std::vector<Element> els = Read(path);
  ASSERT_FALSE(els.empty());
  EXPECT_EQ(els[0].type, 3);
  EXPECT_NEAR(els[0].points[0][1], 20, 1e-3);
  EXPECT_NEAR(els[0].points[1][1], 40, 1e-3);
  bool arcs = false, strings = false;
  for (const Element &e : els) {
    arcs = arcs || e.type == 16;
    strings = strings || e.type == 4;
  }
  EXPECT_FALSE(arcs);
  EXPECT_TRUE(strings);
}

TEST_F(ExportTest, KeepSetPointsZeroUnselectsTheSetsPoints) {
  int32_t point = 0, record = 0;
  std::vector<int32_t> pointRecords;
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(DN_NewPtRec(10.0 * i, 5, 0, roads_, 0, i, &point, &record), 0);
    pointRecords.push_back(record);
  }
  int32_t lone = 0;
  ASSERT_EQ(DN_NewPtRec(100, 100, 0, roads_, 0, 9, &point, &lone), 0);
  const int32_t points[3] = {1, 2, 3};
  int32_t set = 0;
  ASSERT_EQ(DN_NewSetRec(roads_, 0, 3, points, &set), 0);
  auto selected = [](int32_t r) {
    int32_t type = 0, layer = 0, colour = 0, linetype = 0, group = 0, pen = 0, view = 0, flags = 0,
            number = 0;
    DN_GetRecInfo(r, &type, &layer, &colour, &linetype, &group, &pen, &view, &flags, &number);
    return (flags & 0x40) != 0;
  };
  ASSERT_EQ(Out(dir_ / "keep.dgn", 1), 0);
  for (int32_t r : pointRecords)
    EXPECT_TRUE(selected(r));
  ASSERT_EQ(Out(dir_ / "clear.dgn", 0), 0);
  for (int32_t r : pointRecords)
    EXPECT_FALSE(selected(r));
  EXPECT_TRUE(selected(lone));
  EXPECT_TRUE(selected(set));
}

// A block of the records, which leave the drawing.
void DefineBlock(const char *name, const std::vector<int32_t> &records) {
  ASSERT_EQ(DN_ChangeRecStatus(FLAG_CLEAR1, 0, 0), 0);
  for (int32_t r : records)
    ASSERT_EQ(DN_SetRecInfo(r, 64, 1), 0);
  ASSERT_EQ(DN_CreateBlockDefinition(0, 0, name, name, 0, 0, 0), 0) << name;
  ASSERT_EQ(DN_DeleteRecs(0), 0);
}

int32_t Insert(const char *name, double x, double y, int32_t layer, double rotation = 0) {
  int32_t record = 0;
  EXPECT_EQ(DN_NewBlockInsert(0, name, layer, 0, 0, 0, 0, 0, 0, x, y, 0, 1, 1, 1, rotation, 0, 0,
                              &record),
            0);
  return record;
}

TEST(ExportCells, NamesUniqueInSixCharacters) {
  using kelpin::dgnx_CellName;
  EXPECT_EQ(dgnx_CellName("MANHOLE1", {}), "MANHOLE1");
  // agrees with MANHOLE1 in six characters: "OL" counts as 0, so 01
  EXPECT_EQ(dgnx_CellName("MANHOLE2", {"MANHOLE1"}), "MANH01E2");
  EXPECT_EQ(dgnx_CellName("MANHOLE3", {"MANHOLE1", "MANH01E2"}), "MANH02E3");
  EXPECT_EQ(dgnx_CellName("PIPE-1", {}), "PIPE_1");
  EXPECT_EQ(dgnx_CellName("A B$c", {}), "A_B$c");
  EXPECT_EQ(dgnx_CellName("LONGBLOCKNAME1", {}), "LONGBLOCKNAM");
  // a short name is padded before its fifth and sixth characters count
  EXPECT_EQ(dgnx_CellName("TREE", {"TREE"}), "TREE01");
  // 99 counts on to 10 ("%02d" of 100 cut to two): with every name from 10 to 99 taken the
  // candidates run out instead of looping
  std::vector<std::string> taken;
  for (int i = 10; i <= 99; ++i)
    taken.push_back("BLOC" + std::to_string(i));
  EXPECT_EQ(dgnx_CellName("BLOC99", taken), "");
  taken.pop_back();
  EXPECT_EQ(dgnx_CellName("BLOC98", taken), "BLOC99");
}

TEST_F(ExportTest, BlockInsertsGoOutAsSharedCellsDefinedOnce) {
  // PIPE-1: one line; MANHOLE1: a pline with an arc and a text; MANHOLE2: a line and an
  // insert of PIPE-1.
  DefineBlock("PIPE-1", {Pline({{0, 0}, {4, 0}}, roads_)});
  const int32_t corner = Pline({{0, 0}, {20, 0}, {20, 20}}, roads_);
  const double radius[7] = {5, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(DN_PlineAddCurveCp(corner, 2, 5, radius), 0);
  int32_t text = 0;
  ASSERT_EQ(DN_NewTextRec(2, 3, 0, 2, 0, 1, 0, 0, roads_, 0, 0, 0, 0, 0, 0, 0, "MH", &text), 0);
  DefineBlock("MANHOLE1", {corner, text});
  DefineBlock("MANHOLE2",
              {Pline({{0, 0}, {0, 6}}, roads_), Insert("PIPE-1", 1, 1, roads_, M_PI / 6)});
  Insert("MANHOLE1", 50, 50, roads_);
  Insert("MANHOLE1", 70, 50, roads_, M_PI / 4);
  Insert("MANHOLE2", 60, 60, roads_);
  const size_t before = Records().size();
  int32_t previous = 0, undo = 0;
  ASSERT_EQ(DN_SetUndoStatus(1, &previous), 0);
  const std::string path = dir_ / "cells.dgn";
  ASSERT_EQ(Out(path), 0);
  EXPECT_EQ(Records().size(), before) << "the temporary pline is deleted";
  ASSERT_EQ(DN_SetUndoStatus(1, &undo), 0);
  EXPECT_EQ(undo, 1) << "undo saving switched back";
  const std::vector<Element> els = Read(path);
  std::vector<std::string> cells; // the definitions and instances in file order
  std::vector<int> types;
  for (const Element &e : els) {
    types.push_back(e.type);
    if (e.type == 34)
      cells.push_back("def " + e.text);
    if (e.type == 35)
      cells.push_back("ins " + e.text);
  }
  // Draxel keeps six characters of a shared cell's name: MANHOLE1, MANH01E2 and PIPE_1
  EXPECT_EQ(cells, (std::vector<std::string>{"def MANHOL", "ins MANHOL", "ins MANHOL", "def PIPE_1",
                                             "def MANH01", "ins PIPE_1", "ins MANH01"}))
      << ::testing::PrintToString(types);
  // MANHOLE1: its header, the pline as a complex chain (line, arc, line), the text, the end
  EXPECT_EQ(std::vector<int>(types.begin(), types.begin() + 8),
            (std::vector<int>{34, 12, 3, 16, 3, 101, 17, 101}));
  // the block's text at its anchor, the lower left of its box (the seed's origin is 0)
  EXPECT_EQ(els[6].text, "MH");
  EXPECT_NEAR(els[6].points[0][0], 2, 1e-6);
  EXPECT_NEAR(els[6].points[0][1], 3, 1e-6);
  EXPECT_EQ(els[6].justification, 2);
  auto instance = [&](const char *name, size_t nth) -> const Element * {
    for (const Element &e : els)
      if (e.type == 35 && e.text == name && nth-- == 0)
        return &e;
    return nullptr;
  };
  const Element *second = instance("MANHOL", 1);
  ASSERT_TRUE(second);
  EXPECT_NEAR(second->points[0][0], 70, 1e-3);
  EXPECT_NEAR(second->points[0][1], 50, 1e-3);
  const Element *pipe = instance("PIPE_1", 0);
  ASSERT_TRUE(pipe);
  EXPECT_NEAR(pipe->points[0][0], 1, 1e-3); // at its place inside MANHOLE2, turned 30°
  EXPECT_NEAR(pipe->start, 30, 1e-6);
  EXPECT_NEAR(second->start, 45, 1e-6);
  // nothing of the blocks is drawn outside the cells
  int depth = 0, outside = 0;
  for (const Element &e : els) {
    if (e.type == 34 || e.type == 12)
      ++depth;
    else if (e.type == 101)
      --depth;
    else if (depth == 0 && e.type != 35)
      ++outside;
  }
  EXPECT_EQ(outside, 0) << ::testing::PrintToString(types);
}

// A seed whose global origin lies at (-5000000, -3000000, -100000) UORs, 1000 UORs per
// metre: its origin offset is (5000, 3000, 100) m. Inside a cell definition Draxel writes
// (value - offset) x 1000 UORs and reads UORs / 1000 without the offset, so the export adds
// the offset to the contents: a vertex (1, 2) is stored as (1000, 2000) UORs and read back
// as (1, 2), an elevation 5 of a 3D seed as 5000 UORs. The instance at (100, 200) is stored
// as (-4900000, -2800000) UORs and read as -4900 + 5000 = 100, -2800 + 3000 = 200. The
// import takes both as they are read.
TEST_F(ExportTest, BlockContentsComeBackThroughASeedWithAnOrigin) {
  for (const bool three : {false, true}) {
    SCOPED_TRACE(three ? "3D" : "2D");
    Fresh();
    dgntest::Header h;
    h.dimension = three ? 3 : 2;
    h.globalOrigin[0] = -5e6;
    h.globalOrigin[1] = -3e6;
    h.globalOrigin[2] = three ? -1e5 : 0;
    dgntest::WriteFile(seed_, dgntest::Design(h, {}));
    // WELL: a line, a point at elevation 7, a text at elevation 5 and a pline with an arc
    // at elevation 9 (a 2D file has no elevations: 0)
    const double pz = three ? 7 : 0, tz = three ? 5 : 0, cz = three ? 9 : 0;
    int32_t point = 0, marker = 0, text = 0;
    ASSERT_EQ(DN_PutPtRec(3, 1, 7, roads_, 0, 900, 0, 1, &point, &marker), 0);
    ASSERT_EQ(DN_NewTextRec(2, 3, 5, 2, 0, 1, 0, 0, roads_, 0, 0, 0, 0, 0, 0, 0, "W", &text), 0);
    const int32_t corner = Pline({{0, 0}, {20, 0}, {20, 20}}, roads_);
    const double radius[7] = {5, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(DN_PlineAddCurveCp(corner, 2, 5, radius), 0);
    ASSERT_EQ(DN_PlineSetHeader(corner, 1, 0, 9), 0);
    DefineBlock("WELL", {Pline({{1, 2}, {4, 6}}, roads_), marker, text, corner});
    Insert("WELL", 100, 200, roads_);
    const std::string path = dir_ / (three ? "origin3.dgn" : "origin2.dgn");
    ASSERT_EQ(Out(path), 0);
    // in the file: the definition's contents where they are in the block, the instance at
    // (100, 200)
    int found = 0;
    for (const Element &e : Read(path)) {
      SCOPED_TRACE(e.type);
      if (e.type == 3 && e.points[0] == e.points[1]) { // the point's marker
        ++found;
        EXPECT_NEAR(e.points[0][0], 3, 1e-6);
        EXPECT_NEAR(e.points[0][2], pz, 1e-6);
      } else if (e.type == 3 && e.points[0][0] == 1) {
        ++found;
        EXPECT_NEAR(e.points[0][1], 2, 1e-6);
        EXPECT_NEAR(e.points[1][0], 4, 1e-6);
        EXPECT_NEAR(e.points[1][1], 6, 1e-6);
      } else if (e.type == 16) { // the corner's arc: centre (15, 5)
        ++found;
        EXPECT_NEAR(e.points[0][0], 15, 1e-6);
        EXPECT_NEAR(e.points[0][1], 5, 1e-6);
        EXPECT_NEAR(e.points[0][2], cz, 1e-6);
      } else if (e.type == 17) {
        ++found;
        EXPECT_NEAR(e.points[0][0], 2, 1e-6);
        EXPECT_NEAR(e.points[0][1], 3, 1e-6);
        EXPECT_NEAR(e.points[0][2], tz, 1e-6);
      } else if (e.type == 35) {
        ++found;
        EXPECT_NEAR(e.points[0][0], 100, 1e-6);
        EXPECT_NEAR(e.points[0][1], 200, 1e-6);
      }
    }
    EXPECT_EQ(found, 5);

    Fresh();
    const std::string in = dir_.Write("in.cfg", "[DGN to DN Layer Map]\n5=ROADS\n");
    int32_t count = 0;
    ASSERT_EQ(DN_DgnIn(0, 1, 0, 0, 0, path.c_str(), in.c_str(), &count), 0);
    int32_t blocks = 0;
    ASSERT_EQ(DN_NumBlockDefinitions(&blocks), 0);
    ASSERT_EQ(blocks, 1);
    char name[64] = "", description[256] = "";
    int32_t fromFile = 0, view = 0, lines = 0, entities = 0, texts = 0, inserts = 0;
    ASSERT_EQ(DN_GetBlockDefinitionInfo(0, name, description, &fromFile, &view, &lines, &entities,
                                        &texts, &inserts),
              0);
    EXPECT_STREQ(name, "WELL");
    // the first vertex of each entity: the line's, the point's and the corner's
    std::vector<std::array<double, 3>> firsts;
    for (int32_t i = 0; i < entities; ++i) {
      int32_t code = 0, layer = 0, colour = 0, linetype = 0, kind = 0, n = 0, flag = 0, number = 0;
      double x = 0, y = 0, z = 0;
      ASSERT_EQ(DN_BlockGetEmbeddedLineInfo(0, i, &code, &layer, &colour, &linetype, &kind, &n), 0);
      ASSERT_EQ(DN_BlockGetEmbeddedLineVertInfo(0, i, 0, &x, &y, &z, &flag, &number), 0);
      firsts.push_back({x, y, z});
    }
    const std::array<double, 3> expected[] = {{1, 2, 0}, {3, 1, pz}, {0, 0, cz}};
    for (const auto &want : expected) {
      const bool at = std::any_of(firsts.begin(), firsts.end(), [&](const auto &v) {
        return std::fabs(v[0] - want[0]) < 1e-6 && std::fabs(v[1] - want[1]) < 1e-6 &&
               std::fabs(v[2] - want[2]) < 1e-6;
      });
      EXPECT_TRUE(at) << ::testing::PrintToString(want) << " in "
                      << ::testing::PrintToString(firsts);
    }
    ASSERT_EQ(texts, 1);
    char characters[16] = "";
    double x = 0, y = 0, z = 0, height = 0, ratio = 0, slant = 0, angle = 0;
    int32_t layer = 0, pen = 0, code = 0, font = 0, angleKind = 0, length = 0, hj = 0, vj = 0;
    ASSERT_EQ(DN_BlockGetEmbeddedTextInfo(0, 0, 15, &x, &y, &z, &height, &ratio, &slant, &angle,
                                          &layer, &pen, &code, &font, &angleKind, &length, &hj, &vj,
                                          characters),
              0);
    EXPECT_STREQ(characters, "W");
    EXPECT_NEAR(x, 2, 1e-6);
    EXPECT_NEAR(y, 3, 1e-6);
    EXPECT_NEAR(z, tz, 1e-6);
    // the insert where it was
    const std::vector<Rec> all = Records(10);
    ASSERT_EQ(all.size(), 1u);
    char block[64] = "";
    int32_t f1, f2, f3, f4, anchor;
    double ix, iy, iz, sx, sy, sz, r1, r2, r3;
    ASSERT_EQ(DN_GetBlockInsert(all[0].record, block, &f1, &f2, &f3, &f4, &anchor, &ix, &iy, &iz,
                                &sx, &sy, &sz, &r1, &r2, &r3),
              0);
    EXPECT_NEAR(ix, 100, 1e-6);
    EXPECT_NEAR(iy, 200, 1e-6);
  }
}

TEST_F(ExportTest, TheLinesOfAnUnderscoredBlockTakeItsFirstInsertsLook) {
  // a hatch: block __hatch_000 of ten upright lines x = 5, 15, ..., 95 inserted on ROADS
  const int32_t square = Pline({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, roads_);
  ASSERT_EQ(DN_ChangeRecStatus(FLAG_CLEAR1, 0, 0), 0);
  ASSERT_EQ(DN_SetRecInfo(square, 64, 1), 0);
  int32_t insert = 0;
  ASSERT_EQ(DN_Hatch(5, 0, 0, 10, M_PI / 2, 1, 0, roads_, "USER", &insert), 0);
  ASSERT_GT(insert, 0);
  ASSERT_EQ(DN_SetRecInfo(insert, 1, 4), 0);
  const std::string path = dir_ / "hatch.dgn";
  ASSERT_EQ(Out(path), 0);
  bool inCell = false;
  std::vector<double> xs;
  for (const Element &e : Read(path)) {
    if (e.type == 34) {
      EXPECT_EQ(e.text, "__HATC"); // six characters, in capitals
      inCell = true;
    } else if (e.type == 101) {
      inCell = false;
    } else if (inCell) {
      ASSERT_EQ(e.type, 3);
      EXPECT_EQ(e.level, 5);
      EXPECT_EQ(e.colour, 4);
      EXPECT_NEAR(e.points[0][0], e.points[1][0], 1e-6);
      xs.push_back(e.points[0][0]);
    }
  }
  std::sort(xs.begin(), xs.end());
  ASSERT_EQ(xs.size(), 10u);
  for (size_t i = 0; i < xs.size(); ++i)
    EXPECT_NEAR(xs[i], 5 + 10.0 * static_cast<double>(i), 1e-6);
}

TEST_F(ExportTest, BlocksTooLargeOrTooDeepAreDrawnAsPlainElements) {
  // 1200 points over the limit of 1000
  std::vector<int32_t> points;
  for (int i = 0; i < 1200; ++i) {
    int32_t number = 0, record = 0;
    ASSERT_EQ(DN_NewPtRec(i * 0.1, 0, 0, roads_, 0, i + 1, &number, &record), 0);
    points.push_back(record);
  }
  DefineBlock("BIG", points);
  Insert("BIG", 10, 10, roads_);
  std::string path = dir_ / "big.dgn";
  ASSERT_EQ(Out(path), 0);
  std::vector<Element> els = Read(path);
  size_t markers = 0;
  for (const Element &e : els) {
    EXPECT_NE(e.type, 34);
    EXPECT_NE(e.type, 35);
    markers += e.type == 3;
  }
  EXPECT_EQ(markers, 1200u);
  // with the limit raised in the server INI it is a cell
  dir_.Write("v5server.ini", "[USER]\nDgnExportMaxObjsInBlock=1200\n");
  ASSERT_EQ(DN_UpdateIni(), 0);
  path = dir_ / "raised.dgn";
  ASSERT_EQ(Out(path), 0);
  els = Read(path);
  ASSERT_FALSE(els.empty());
  EXPECT_EQ(els.front().type, 34);
  EXPECT_EQ(els.back().type, 35);
  dir_.Write("v5server.ini", "");
  ASSERT_EQ(DN_UpdateIni(), 0);

  // Blocks L0 (a line) to Ln, each holding the one before, and an insert of Ln.
  auto chain = [&](int n) {
    Fresh();
    DefineBlock("L0", {Pline({{0, 0}, {1, 0}}, roads_)});
    for (int level = 1; level <= n; ++level) {
      const std::string name = "L" + std::to_string(level);
      const std::string inner = "L" + std::to_string(level - 1);
      DefineBlock(name.c_str(), {Insert(inner.c_str(), 0, 1, roads_)});
    }
    Insert(("L" + std::to_string(n)).c_str(), 10, 10, roads_);
  };
  // six blocks nested one in the next: message 801, and no cell at all, so that no cell
  // holds an instance of a block that is no cell (the engine draws what it can)
  chain(5);
  auto &host = corvex::testing::FakeHost::Get();
  host.dataMessages.clear();
  path = dir_ / "deep.dgn";
  ASSERT_EQ(Out(path), 0);
  ASSERT_EQ(host.dataMessages.size(), 1u);
  EXPECT_EQ(host.dataMessages[0].first, 801);
  for (const Element &e : Read(path)) {
    EXPECT_NE(e.type, 34);
    EXPECT_NE(e.type, 35);
  }

  // four levels are cells, each defined before the one that holds it
  chain(3);
  host.dataMessages.clear();
  path = dir_ / "nested.dgn";
  ASSERT_EQ(Out(path), 0);
  EXPECT_TRUE(host.dataMessages.empty());
  std::vector<std::string> cells;
  for (const Element &e : Read(path))
    if (e.type == 34 || e.type == 35)
      cells.push_back(std::to_string(e.type) + " " + e.text);
  EXPECT_EQ(cells, (std::vector<std::string>{"34 L0", "34 L1", "35 L0", "34 L2", "35 L1", "34 L3",
                                             "35 L2", "35 L3"}));
}

// A block that holds a good block and one over the object limit is still a cell: it holds
// its own line and an instance of the good one; the block over the limit is no cell. The
// export answers -9 and names the block left out, its parent and the insert's position.
TEST_F(ExportTest, ANestedBlockThatFailsLeavesItsParentACell) {
  dir_.Write("v5server.ini", "[USER]\nDgnExportMaxObjsInBlock=3\n");
  ASSERT_EQ(DN_UpdateIni(), 0);
  DefineBlock("GOOD", {Pline({{0, 0}, {1, 0}}, roads_)});
  std::vector<int32_t> points;
  for (int i = 0; i < 4; ++i) {
    int32_t number = 0, record = 0;
    ASSERT_EQ(DN_NewPtRec(i, 0, 0, roads_, 0, i + 1, &number, &record), 0);
    points.push_back(record);
  }
  DefineBlock("BIG", points);
  DefineBlock("PARENT", {Pline({{0, 0}, {0, 2}}, roads_), Insert("GOOD", 5, 0, roads_),
                         Insert("BIG", 0, 5, roads_)});
  Insert("PARENT", 100, 100, roads_);
  const std::string path = dir_ / "nested.dgn";
  std::vector<std::string> messages;
  const int32_t status = OutReported(path, &messages);
  dir_.Write("v5server.ini", "");
  ASSERT_EQ(DN_UpdateIni(), 0);
  ASSERT_EQ(status, -9);
  EXPECT_EQ(messages,
            std::vector<std::string>{"DGN export: block BIG inserted in block PARENT at (0.000, "
                                     "5.000) holds 4 objects, more than the limit of 3 and is "
                                     "left out of its cell"});
  std::vector<std::string> got;
  for (const Element &e : Read(path)) {
    std::string line = std::to_string(e.type) + (e.text.empty() ? "" : " " + e.text);
    if (e.type == 3 || e.type == 35) {
      char xy[48];
      std::snprintf(xy, sizeof xy, " (%g %g)", e.points[0][0], e.points[0][1]);
      line += xy;
    }
    got.push_back(line);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"34 GOOD", "3 (0 0)", "101", "34 PARENT", "3 (0 0)",
                                           "35 GOOD (5 0)", "101", "35 PARENT (100 100)"}))
      << ::testing::PrintToString(got);
}

// A block whose nested block is no longer defined (renamed after the parent was made): the
// parent is a cell of its own line, the export answers -9 and names the missing block; a
// text beside it is still written.
TEST_F(ExportTest, AnUnknownNestedBlockIsReported) {
  DefineBlock("CHILD", {Pline({{0, 0}, {1, 0}}, roads_)});
  DefineBlock("PARENT", {Pline({{0, 0}, {0, 2}}, roads_), Insert("CHILD", 2, 3, roads_)});
  int32_t child = -1;
  ASSERT_EQ(DN_ReadBlockDefinition("CHILD", 1, 0, &child), 0);
  ASSERT_EQ(DN_ModBlockDefinitionInfo(child, "OTHER", "OTHER", 0, 0), 0);
  Insert("PARENT", 100, 100, roads_);
  int32_t text = 0;
  ASSERT_EQ(DN_NewTextRec(5, 6, 0, 2, 0, 1, 0, 0, roads_, 0, 0, 0, 0, 0, 0, 0, "AFTER", &text), 0);
  const std::string path = dir_ / "unknown.dgn";
  std::vector<std::string> messages;
  ASSERT_EQ(OutReported(path, &messages), -9);
  EXPECT_EQ(messages,
            std::vector<std::string>{"DGN export: block CHILD inserted in block PARENT at (2.000, "
                                     "3.000) is not defined and is left out of its cell"});
  std::vector<std::string> got;
  for (const Element &e : Read(path))
    got.push_back(std::to_string(e.type) + (e.text.empty() ? "" : " " + e.text));
  EXPECT_EQ(got, (std::vector<std::string>{"34 PARENT", "3", "101", "35 PARENT", "17 AFTER"}))
      << ::testing::PrintToString(got);
}

class GdalExport : public ExportTest {
protected:
  void SetUp() override {
    ExportTest::SetUp();
    ogrinfo_ = dgntest::FindProgram("ogrinfo");
    if (ogrinfo_.empty() || !std::filesystem::exists(kSeed2d))
      GTEST_SKIP() << "ogrinfo and GDAL's seed files are not installed (gdal-bin, gdal-data)";
    std::filesystem::copy_file(kSeed2d, seed_, std::filesystem::copy_options::overwrite_existing);
  }
  std::string Info(const std::string &dgn) {
    const std::string out = dir_ / "ogrinfo.out";
    EXPECT_TRUE(dgntest::RunProgram(ogrinfo_, {"-ro", "-al", dgn}, out));
    return ReadFile(out);
  }
  std::string ogrinfo_;
};

TEST_F(GdalExport, OgrinfoReadsTheExportedElements) {
  const int32_t other = AddLayer("OTHER");
  int32_t circle = 0, point = 0, pointRecord = 0;
  ASSERT_EQ(DN_CreatePlineCircle(300, 50, 8, 0, other, &circle), 0);
  ASSERT_EQ(DN_NewPtRec(7, 8, 0, roads_, 0, 0, &point, &pointRecord), 0);
  const int32_t corner = Pline({{100, 0}, {120, 0}, {120, 20}}, roads_);
  const double radius[7] = {5, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(DN_PlineAddCurveCp(corner, 2, 5, radius), 0);
  DefineBlock("PIPE-1", {Pline({{0, 0}, {4, 0}}, roads_)});
  Insert("PIPE-1", 200, 200, roads_);
  Pline({{10, 20}, {30, 40}}, roads_, 3);
  Pline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, roads_);
  int32_t text = 0;
  ASSERT_EQ(DN_NewTextRec(5, 6, 0, 2, 0, 1, 0, 0, roads_, 0, 0, 0, 0, 0, 0, 0, "NORTH", &text), 0);
  const std::string path = dir_ / "gdal.dgn";
  ASSERT_EQ(Out(path), 0);
  const std::string info = Info(path);
  for (const char *expected :
       {"Type (Integer) = 3", "Level (Integer) = 5", "ColorIndex (Integer) = 3",
        "Weight (Integer) = 2", "Style (Integer) = 0", "LINESTRING (10 20,30 40)",
        "Type (Integer) = 6", "POLYGON ((0 0,10 0,10 10,0 10,0 0))", "Type (Integer) = 17",
        "Text (String) = NORTH", "POINT (5 6)",
        // the point: a line of no length
        "LINESTRING (7 8,7 8)",
        // the chain flattened: the line, the arc from C + r(cos 270, sin 270) = (115, 0) to
        // C + r(cos 0, sin 0) = (120, 5) about C (115, 5), the line
        "Type (Integer) = 12", "MULTILINESTRING ((100 0,115 0),(115 0,",
        ",120.0 5.0),(120 5,120 20))"})
    EXPECT_NE(info.find(expected), std::string::npos) << expected << "\n" << info;
  // The circle on the unmapped layer: an ellipse on level 1 with weight 0.
  const size_t ellipse = info.find("Type (Integer) = 15");
  ASSERT_NE(ellipse, std::string::npos) << info;
  const std::string feature = info.substr(ellipse, info.find("OGRFeature", ellipse) - ellipse);
  for (const char *expected :
       {"Level (Integer) = 1", "Weight (Integer) = 0", "LINESTRING (308 50,", ",300 42,"})
    EXPECT_NE(feature.find(expected), std::string::npos) << expected << "\n" << feature;
}

} // namespace

namespace {

// Every coordinate tuple of the "coordinates" arrays of a GeoJSON text.
std::vector<std::vector<double>> GeoJsonTuples(const std::string &json) {
  std::vector<std::vector<double>> out;
  for (size_t at = json.find("\"coordinates\""); at != std::string::npos;
       at = json.find("\"coordinates\"", at + 1)) {
    size_t i = json.find('[', at);
    int depth = 0;
    size_t open = i;
    for (; i < json.size(); ++i) {
      if (json[i] == '[') {
        ++depth;
        open = i;
      } else if (json[i] == ']') {
        if (open != std::string::npos) {
          std::vector<double> tuple;
          const char *p = json.c_str() + open + 1;
          char *end = nullptr;
          for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
            tuple.push_back(v);
            p = end;
            while (*p == ',' || *p == ' ')
              ++p;
          }
          if (!tuple.empty())
            out.push_back(tuple);
          open = std::string::npos;
        }
        if (--depth == 0)
          break;
      }
    }
  }
  return out;
}

bool HasTuple(const std::vector<std::vector<double>> &tuples, const std::array<double, 3> &p,
              int axes, double tolerance) {
  for (const auto &t : tuples) {
    if (static_cast<int>(t.size()) < axes)
      continue;
    bool same = true;
    for (int i = 0; i < axes; ++i)
      same = same && std::fabs(t[static_cast<size_t>(i)] - p[static_cast<size_t>(i)]) <= tolerance;
    if (same)
      return true;
  }
  return false;
}

} // namespace

// A drawing of every element kind the export writes goes out on GDAL's seeds (2D: 120 UORs a
// foot, 3D: 1000 a metre), through ogr2ogr into GeoJSON with our coordinates, and back from
// that GeoJSON through ogr2ogr into a DGN file, which the import reads with the same
// coordinates: points, lines, line strings, a shape, a chain with an arc, a circle, texts at
// three justifications and a cell. Coordinates are multiples of 1/120, so the 2D seed
// holds them exactly; stroked arcs are compared at their ends.
TEST_F(GdalExport, RoundTripsThroughOgr2ogrBothWays) {
  const std::string ogr2ogr = dgntest::FindProgram("ogr2ogr");
  if (ogr2ogr.empty() || !std::filesystem::exists(kSeed3d))
    GTEST_SKIP() << "ogr2ogr and GDAL's seed files are not installed (gdal-bin, gdal-data)";
  for (const bool three : {false, true}) {
    SCOPED_TRACE(three ? "3D" : "2D");
    Fresh();
    std::filesystem::copy_file(three ? kSeed3d : kSeed2d, seed_,
                               std::filesystem::copy_options::overwrite_existing);
    const double z = three ? 2.5 : 0;
    int32_t number = 0, record = 0;
    ASSERT_EQ(DN_NewPtRec(7, 8, z, roads_, 0, 0, &number, &record), 0);
    Pline({{10, 20}, {30, 40}}, roads_);
    Pline({{40, 0}, {50, 0}, {50, 10}}, roads_);
    Pline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, roads_);
    const int32_t corner = Pline({{100, 0}, {120, 0}, {120, 20}}, roads_);
    const double radius[7] = {5, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(DN_PlineAddCurveCp(corner, 2, 5, radius), 0);
    int32_t circle = 0;
    ASSERT_EQ(DN_CreatePlineCircle(300, 50, 8, 0, roads_, &circle), 0);
    struct Justified {
      double x, y;
      int h, v;
    } const justified[] = {{60, 60, 0, 0}, {70, 60, 1, 1}, {80, 60, 2, 2}};
    for (const Justified &j : justified) {
      int32_t text = 0;
      ASSERT_EQ(
          DN_NewTextRec(j.x, j.y, 0, 2, 0, 1, 0, 0, roads_, 0, 0, 0, j.h, j.v, 0, 0, "TX", &text),
          0);
    }
    DefineBlock("PIPE-1", {Pline({{0, 0}, {4, 0}}, roads_)});
    Insert("PIPE-1", 200, 200, roads_);
    const std::string ours = dir_ / "ours.dgn";
    ASSERT_EQ(Out(ours), 0);

    // Our coordinates: the known ones, and the texts' lower left corners as written. The
    // cell's line (0, 0) to (4, 0) is stored relative to the cell's origin, not to the global
    // origin; GDAL takes it from the global origin and so moves it by the seed's origin
    // offset (0 in the 3D seed).
    double offset[3] = {};
    {
      const int16_t handle = dgnOpenR(seed_.c_str(), 0);
      ASSERT_GT(handle, 0);
      DgnFileHeader header{};
      ASSERT_EQ(dgnGetFileHeader(handle, &header), 0);
      dgnClose(handle);
      std::memcpy(offset, header.origin, sizeof offset);
    }
    std::vector<std::array<double, 3>> expected = {
        {7, 8, z},   {10, 20, 0},  {30, 40, 0},  {40, 0, 0},
        {50, 0, 0},  {50, 10, 0},  {0, 0, 0},    {10, 0, 0},
        {10, 10, 0}, {0, 10, 0},   {100, 0, 0},  {115, 0, 0},
        {120, 5, 0}, {120, 20, 0}, {308, 50, 0}, {4 + offset[0], offset[1], 0},
        {60, 60, 0}};
    {
      const int16_t handle = dgnOpenR(ours.c_str(), 0);
      ASSERT_GT(handle, 0);
      auto e = std::make_unique<DgnEntity>();
      dgnStartEntityRead(handle);
      int texts = 0;
      while (dgnEntRead(handle, e.get()) == 0)
        if (e->type == 17) {
          ++texts;
          if (e->body.text.justification != 2)
            expected.push_back({e->body.text.origin[0], e->body.text.origin[1], 0});
        }
      dgnClose(handle);
      EXPECT_EQ(texts, 3);
    }
    const int axes = three ? 3 : 2;
    const double tolerance = 1.0 / 120;

    const std::string json = dir_ / "ours.json";
    ASSERT_TRUE(dgntest::RunProgram(ogr2ogr, {"-f", "GeoJSON", json, ours}));
    const std::vector<std::vector<double>> tuples = GeoJsonTuples(ReadFile(json));
    for (const auto &p : expected)
      EXPECT_TRUE(HasTuple(tuples, p, axes, tolerance))
          << "GeoJSON lacks " << ::testing::PrintToString(p);

    const std::string theirs = dir_ / "theirs.dgn";
    std::vector<std::string> args = {"-f", "DGN", "-dsco",
                                     std::string("SEED=") + (three ? kSeed3d : kSeed2d)};
    if (three)
      args.insert(args.end(), {"-dsco", "3D=YES"});
    args.insert(args.end(), {theirs, json});
    ASSERT_TRUE(dgntest::RunProgram(ogr2ogr, args));
    Fresh();
    const std::string in = dir_.Write("in.cfg", "");
    int32_t count = 0;
    ASSERT_EQ(DN_DgnIn(0, 1, 0, 1, 0, theirs.c_str(), in.c_str(), &count), 0);
    std::vector<std::vector<double>> imported;
    for (const Rec &r : Records()) {
      if (r.type == 1) {
        double x = 0, y = 0, pz = 0;
        ASSERT_EQ(DN_GetPtXyz(r.number, &x, &y, &pz), 0);
        imported.push_back({x, y, pz});
      } else if (r.type == 4) {
        // GeoJSON keeps no label style: ogr2ogr writes each text left bottom at its point
        int32_t font = 0, h = 0, v = 0, style = 0, length = 0;
        double x = 0, y = 0, tz = 0, height = 0, angle = 0, ratio = 0, slant = 0;
        ASSERT_EQ(DN_GetTextInfo(r.record, &font, &h, &v, &style, &length, &x, &y, &tz, &height,
                                 &angle, &ratio, &slant),
                  0);
        imported.push_back({x, y, tz});
      } else {
        for (const Node &n : Nodes(r.record))
          imported.push_back({n.x, n.y, n.z});
      }
    }
    for (auto p : expected) {
      if (!three)
        p[2] = 0; // the import of a 2D file gives z = the origin offset's z, 0 in GDAL's seed
      EXPECT_TRUE(HasTuple(imported, p, 3, tolerance))
          << "the import lacks " << ::testing::PrintToString(p) << " in "
          << ::testing::PrintToString(imported);
    }
  }
}

namespace {

// A pline reaching 10 feet past the high x edge of GDAL's 2D seed (120 UORs a foot) is cut
// at the edge, the line beside it written whole; ogrinfo reads the file.
TEST_F(GdalExport, OgrinfoReadsAnExportCutToTheDesignPlane) {
  double low = 0, high = 0;
  Plane(&low, &high);
  Pline({{high - 10, 100}, {high + 10, 100}}, roads_);
  Pline({{10, 20}, {30, 40}}, roads_);
  const std::string path = dir_ / "cut.dgn";
  ASSERT_EQ(Out(path), -3);
  const std::string info = Info(path);
  EXPECT_NE(info.find("LINESTRING (10 20,30 40)"), std::string::npos) << info;
  const size_t at = info.find("LINESTRING (1997");
  ASSERT_NE(at, std::string::npos) << info;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_EQ(std::sscanf(info.c_str() + at, "LINESTRING (%lf %lf,%lf %lf)", &x1, &y1, &x2, &y2), 4);
  EXPECT_NEAR(x1, high - 10, 1.0 / 120);
  EXPECT_NEAR(x2, high, 3.0 / 120); // two UORs inside the edge
  EXPECT_LT(x2, high);
  EXPECT_NEAR(y1, 100, 1e-9);
  EXPECT_NEAR(y2, 100, 1e-9);
}

} // namespace

// The seed files the build ships beside the engine, found by their bare names without any
// settings: a fresh project exports into each with the default maps, and ogrinfo reads the
// files made.
class ShippedSeedExport : public ExportTest {
protected:
  void SetUp() override {
    ExportTest::SetUp();
    ASSERT_EQ(V5_SetSearchPath(""), 0);
  }
  int32_t OutTo(const std::string &path, const char *seed) {
    SelectAll();
    int32_t status = 99;
    EXPECT_EQ(DN_DgnOut(0, 1, path.c_str(), seed, "", &status), 0);
    return status;
  }
};

TEST_F(ShippedSeedExport, AFreshProjectExportsWithTheDefaults) {
  for (const char *seed : {"seed_2d.dgn", "seed_3d.dgn"}) {
    SCOPED_TRACE(seed);
    char found[256] = "";
    ASSERT_EQ(V5_FindFile(seed, found, 1, nullptr, nullptr), 1);
    EXPECT_EQ(std::filesystem::path(found).filename(), seed);
    EXPECT_EQ(std::string(found).rfind(dir_.path().string(), 0), std::string::npos) << found;
    Fresh();
    const std::string empty = dir_ / ("empty_" + std::string(seed));
    EXPECT_EQ(OutTo(empty, seed), 0);
    EXPECT_TRUE(Read(empty).empty());
    Pline({{10, 20}, {30, 40}}, roads_);
    Pline({{-1000, -500}, {1500.25, -500}, {1500.25, 700}}, roads_);
    const std::string path = dir_ / ("site_" + std::string(seed));
    ASSERT_EQ(OutTo(path, seed), 0);
    const std::vector<Element> els = Read(path);
    ASSERT_EQ(els.size(), 2u);
    EXPECT_EQ(els[0].type, 3);
    EXPECT_EQ(els[0].points[1][0], 30.0);
    EXPECT_EQ(els[1].type, 4);
    EXPECT_EQ(els[1].points[1][0], 1500.25);
    EXPECT_EQ(els[1].points[0][1], -500.0);
  }
}

TEST_F(ShippedSeedExport, OgrinfoReadsTheFilesMade) {
  const std::string ogrinfo = dgntest::FindProgram("ogrinfo");
  if (ogrinfo.empty())
    GTEST_SKIP() << "ogrinfo is not installed (gdal-bin)";
  Pline({{10, 20}, {30, 40}}, roads_);
  Pline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, roads_);
  int32_t text = 0;
  ASSERT_EQ(DN_NewTextRec(5, 6, 0, 2, 0, 1, 0, 0, roads_, 0, 0, 0, 0, 0, 0, 0, "NORTH", &text), 0);
  for (const char *seed : {"seed_2d.dgn", "seed_3d.dgn"}) {
    SCOPED_TRACE(seed);
    const std::string path = dir_ / ("gdal_" + std::string(seed));
    ASSERT_EQ(OutTo(path, seed), 0);
    const std::string out = dir_ / "ogrinfo.out";
    ASSERT_TRUE(dgntest::RunProgram(ogrinfo, {"-ro", "-al", path}, out));
    const std::string info = ReadFile(out);
    const bool three = std::string(seed) == "seed_3d.dgn";
    for (const char *expected : {"Feature Count: 3", "Type (Integer) = 3", "Type (Integer) = 6",
                                 "Type (Integer) = 17", "Text (String) = NORTH"})
      EXPECT_NE(info.find(expected), std::string::npos) << expected << "\n" << info;
    for (const char *expected :
         {three ? "LINESTRING Z (10 20 0,30 40 0)" : "LINESTRING (10 20,30 40)",
          three ? "POLYGON Z ((0 0 0,10 0 0,10 10 0,0 10 0,0 0 0))"
                : "POLYGON ((0 0,10 0,10 10,0 10,0 0))",
          three ? "POINT Z (5 6 0)" : "POINT (5 6)"})
      EXPECT_NE(info.find(expected), std::string::npos) << expected << "\n" << info;
  }
}

// A seed of the same name on the search path stands before the shipped one.
TEST_F(ShippedSeedExport, ASeedOnTheSearchPathIsFoundFirst) {
  dgntest::Header feet;
  feet.subPerMaster = 12;
  feet.uorPerSub = 10;
  feet.master = "ft";
  feet.sub = "in";
  dgntest::WriteFile(dir_ / "seed_2d.dgn", dgntest::Design(feet, {}));
  ASSERT_EQ(V5_SetSearchPath(dir_.path().c_str()), 0);
  Pline({{10, 20}, {30, 40}}, roads_);
  const std::string path = dir_ / "feet.dgn";
  ASSERT_EQ(OutTo(path, "seed_2d.dgn"), 0);
  const int16_t handle = dgnOpenR(path.c_str(), 0);
  ASSERT_GT(handle, 0);
  DgnFileHeader header{};
  EXPECT_EQ(dgnGetFileHeader(handle, &header), 0);
  dgnClose(handle);
  EXPECT_EQ(header.uorPerMaster, 120.0);
  EXPECT_STREQ(header.units, "in");
}
