// DN_DgnIn: Draxel loaded per call, and files written by Draxel and by GDAL's ogr2ogr.
#include <fstream>

#include "binding.h"
#include "blocknames.h"
#include "import_fixture.h"

namespace {

using namespace kelpin::testing;

// Record types as DN_GetRecInfo reports them. A set is what a line with varying z becomes, and its
// vertices are point records of their own.
constexpr int kPoint = 1, kPline = 3, kText = 4, kSet = 5, kInsert = 10;

// Puts the file, map and count first so that the options can default to off. A null path cannot
// pass through std::string, so the test for it calls DN_DgnIn directly.
int In(const std::string &dgn, const std::string &map, int32_t *count, int view = 0,
       int shortLines = 0, int smallCircles = 0, int classOne = 0, int skipZero = 0) {
  return DN_DgnIn(view, shortLines, smallCircles, classOne, skipZero, dgn.c_str(), map.c_str(),
                  count);
}

// A path without a slash comes back whole, since substr then gets npos as its length.
std::string Folder(const std::string &file) { return file.substr(0, file.find_last_of('/')); }

// RTLD_NOLOAD gives a handle only if the library is already in the process, so asking does not
// load it. That handle still counts as a reference, and without the dlclose this check would
// itself keep the library loaded.
bool Loaded(const std::string &library) {
  void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle)
    dlclose(handle);
  return handle != nullptr;
}

// ---- Binding

TEST_F(ImportTest, DraxelIsLoadedFromKelpinsFolderForEachImport) {
  const std::string dgn = Written({dgntest::LineRecord({0, 0, 0}, {10, 0, 0})});
  const std::string beside = kelpin::dgnx_OwnFolder() + "/libdraxel.so";
  // An absolute path makes Loaded ask about this very file, not about a name looked up in the
  // library search path.
  ASSERT_EQ(beside[0], '/');
  // The second run shows that Draxel can be loaded again after it was unloaded.
  for (int run = 0; run < 2; ++run) {
    int32_t count = -1;
    EXPECT_EQ(In(dgn, "", &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(Loaded(beside)) << "unloaded before the import returned";
  }
  // One line from each of the two runs, as the project is not renewed between them.
  EXPECT_EQ(Records(kPline).size(), 2u);

  // A copy of Kelpin in a folder without Draxel, then with a library of that name that
  // lacks Draxel's entry points: -1, the project untouched, nothing of it loaded.
  TempDir other;
  // The copy is another file to dlopen, so it is loaded as a second instance of Kelpin with a
  // folder of its own, while the instance linked to the test stays as it was.
  std::filesystem::copy_file(KELPIN_LIBRARY_FILE, other / "libkelpin.so");
  void *copy = dlopen((other / "libkelpin.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(copy, nullptr) << dlerror();
  auto dgnIn = reinterpret_cast<decltype(&DN_DgnIn)>(dlsym(copy, "DN_DgnIn"));
  ASSERT_NE(dgnIn, nullptr);
  // Counted before both failing calls and compared after them, so a record left by either one
  // shows.
  const size_t before = Records().size();
  int32_t count = -1;
  EXPECT_EQ(dgnIn(0, 0, 0, 0, 0, dgn.c_str(), "", &count), -1);
  // A real library that loads but lacks the entry points takes the place of the absent one, so
  // this call fails at a later step than the one above.
  std::filesystem::copy_file(Folder(KELPIN_LIBRARY_FILE) + "/libfenlow.so", other / "libdraxel.so");
  EXPECT_EQ(dgnIn(0, 0, 0, 0, 0, dgn.c_str(), "", &count), -1);
  // Asked while the copy of Kelpin is still open, so the library must have been released by the
  // failed import and not by the dlclose below.
  EXPECT_FALSE(Loaded(other / "libdraxel.so"));
  EXPECT_EQ(Records().size(), before);
  dlclose(copy);
}

TEST_F(ImportTest, FailuresAndAbort) {
  int32_t count = -1;
  EXPECT_EQ(In(dir_ / "absent.dgn", "", &count), -1);
  // Both the file and the map are null here.
  EXPECT_EQ(DN_DgnIn(0, 0, 0, 0, 0, nullptr, nullptr, &count), -1);

  // 150 lines; the poll before the 101st read aborts: -1, error 6, the first 100 kept.
  std::vector<DgnEntity> lines;
  for (int i = 0; i < 150; ++i)
    lines.push_back(dgntest::LineRecord({0, double(i), 0}, {10, double(i), 0}));
  const std::string dgn = Written(lines);
  auto &host = corvex::testing::FakeHost::Get();
  // The first poll lets the import go on and the second stops it. The count of exactly 2 checked
  // below also shows that the host is not polled again after it has said to abort.
  host.abortAfterPolls = 2;
  int32_t dirty = 0, after = 0;
  ASSERT_EQ(DN_IsProjectDirty(&dirty), 0);
  EXPECT_EQ(In(dgn, "", &count), -1);
  EXPECT_EQ(host.abortPolls, 2);
  ASSERT_EQ(host.intMessages.size(), 1u);
  // The abort is the only message: the pair holds error 6 and a second value of 0.
  EXPECT_EQ(host.intMessages[0], std::make_pair(6, 0));
  EXPECT_EQ(Records(kPline).size(), 100u);
  // The next import must run to its end, so the host's abort setting and recorded messages are
  // cleared first.
  host.Reset();
  ASSERT_EQ(DN_IsProjectDirty(&after), 0);
  // A finished import raises the dirty counter by one beyond what the records did.
  const int32_t made = after;
  EXPECT_EQ(In(Written({dgntest::LineRecord({0, 0, 0}, {1, 1, 0})}, false, "one.dgn"), "", &count),
            0);
  ASSERT_EQ(DN_IsProjectDirty(&after), 0);
  EXPECT_GT(after, made);
  EXPECT_GE(made, dirty);
}

// ---- Files Draxel wrote

struct DraxelCase {
  // count is what the import reports, type and radius what is then found in the project.
  const char *what;
  std::vector<DgnEntity> elements;
  int smallCircles;
  int32_t count;
  int type;      // the one record expected, or 0 for none
  double radius; // of its first segment, when an arc
};

TEST_F(ImportTest, CirclesAndArcs) {
  // Draxel writes a sweep of 360 as an ellipse; this one reads back as a full arc.
  const double full = 359.99995;
  // Axes that differ by 0.00005 still make a circle, a difference of 0.1 makes nothing. With
  // smallCircles the radii 1.00003 and 0.5 become a point at the centre; without it the first
  // stays a circle and the second is left out. Radius 5 is imported as an arc.
  const std::vector<DraxelCase> cases = {
      {"axes 2.0 and 2.00005", {Ellipse(2.0, 2.00005, 50, 50)}, 0, 1, kPline, 2.0},
      {"axes 2.0 and 2.1", {Ellipse(2.0, 2.1, 50, 50)}, 0, 0, 0, 0},
      {"radius 1.00003", {Ellipse(1.00003, 1.00003, 50, 50)}, 0, 1, kPline, 1.00003},
      {"radius 1.00003 as a point", {Ellipse(1.00003, 1.00003, 50, 50)}, 1, 1, kPoint, 0},
      {"full arc of radius 0.5", {ArcRecord(0.5, 0, full, 50, 50)}, 0, 0, 0, 0},
      {"full arc of radius 0.5 as a point", {ArcRecord(0.5, 0, full, 50, 50)}, 1, 1, kPoint, 0},
      {"full arc of radius 5", {ArcRecord(5, 0, full, 50, 50)}, 0, 1, kPline, 5},
  };
  for (const DraxelCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Records looks at the whole project, so what an earlier case made would spoil the counts of
    // this one.
    Fresh();
    int32_t count = -1;
    ASSERT_EQ(In(Written(c.elements), "", &count, 0, 0, c.smallCircles), 0);
    EXPECT_EQ(count, c.count);
    const auto plines = Records(kPline);
    const auto points = Records(kPoint);
    if (c.type == kPoint) {
      // The size is an ASSERT because points[0] is read next.
      ASSERT_EQ(points.size(), 1u);
      EXPECT_TRUE(plines.empty());
      double x = 0, y = 0, z = 0;
      ASSERT_EQ(DN_GetPtXyz(points[0].number, &x, &y, &z), 0);
      EXPECT_NEAR(x, 50, 1e-3);
      EXPECT_NEAR(y, 50, 1e-3);
    } else if (c.type == kPline) {
      ASSERT_EQ(plines.size(), 1u);
      const auto nodes = Nodes(plines[0].record);
      ASSERT_FALSE(nodes.empty());
      // Class 3 is an arc. Nodes has already dropped the zero-length line that may stand before
      // it.
      EXPECT_EQ(nodes[0].segmentClass, 3);
      EXPECT_NEAR(nodes[0].radius, c.radius, 1e-3);
      EXPECT_NEAR(nodes[0].cx, 50, 1e-3);
      EXPECT_NEAR(nodes[0].cy, 50, 1e-3);
    } else {
      // Neither kind of record may appear, which agrees with the count of 0 in these cases.
      EXPECT_TRUE(plines.empty());
      EXPECT_TRUE(points.empty());
    }
  }
}

// The same arc goes through a 2D file, whose rotation is an angle, and through a 3D one. A lost
// rotation or a swapped direction would move the end points or change the direction code.
TEST_F(ImportTest, ACounterClockwiseQuarterArcKeepsItsDirection) {
  struct Case {
    const char *what;
    bool three;
    double rotation;
  } const cases[] = {{"2D", false, 0}, {"2D rotated", false, 30}, {"3D matrix", true, 30}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    int32_t count = -1;
    ASSERT_EQ(In(Written({ArcRecord(10, 0, 90, 100, 100, c.rotation)}, c.three), "", &count), 0);
    // The 3D case takes records of any type, so it checks the geometry without fixing which type
    // holds it.
    const auto plines = Records(c.three ? -1 : kPline);
    ASSERT_FALSE(plines.empty());
    const auto nodes = Nodes(plines[0].record);
    ASSERT_EQ(nodes.size(), 2u);
    // For a rotation of 30 the arc runs from 30 to 120 degrees about (100, 100): from about
    // (108.66, 105) to (95, 108.66).
    const double a = c.rotation * std::acos(-1.0) / 180;
    const double b = a + std::acos(-1.0) / 2;
    EXPECT_NEAR(nodes[0].x, 100 + 10 * std::cos(a), 2e-3);
    EXPECT_NEAR(nodes[0].y, 100 + 10 * std::sin(a), 2e-3);
    EXPECT_NEAR(nodes[1].x, 100 + 10 * std::cos(b), 2e-3);
    EXPECT_NEAR(nodes[1].y, 100 + 10 * std::sin(b), 2e-3);
    EXPECT_EQ(nodes[0].segmentClass, 3);
    EXPECT_EQ(nodes[0].directionCode, 0); // counter-clockwise: -1 + 1
    EXPECT_NEAR(nodes[0].radius, 10, 2e-3);
    EXPECT_NEAR(nodes[0].cx, 100, 2e-3);
    EXPECT_NEAR(nodes[0].cy, 100, 2e-3);
  }
}

TEST_F(ImportTest, TextJustifications) {
  // Each entry is a justification and its horizontal and vertical code. For 0-2, 6-8 and 12-14 the
  // horizontal code is the number divided by 6 and the vertical one is 2 minus the remainder: 13
  // gives 2 and 2 - 1 = 1. The 3 lies outside these groups and falls back to (0, 0), left bottom.
  const std::pair<int, std::pair<int, int>> table[] = {
      {0, {0, 2}}, {1, {0, 1}},  {2, {0, 0}},  {6, {1, 2}},  {7, {1, 1}},
      {8, {1, 0}}, {12, {2, 2}}, {13, {2, 1}}, {14, {2, 0}}, {3, {0, 0}}};
  std::vector<DgnEntity> texts;
  for (size_t i = 0; i < std::size(table); ++i)
    texts.push_back(TextRecord("ABC", table[i].first, 10, 10.0 * double(i)));
  int32_t count = -1;
  ASSERT_EQ(In(Written(texts), "", &count), 0);
  EXPECT_EQ(count, static_cast<int32_t>(std::size(table)));
  const auto records = Records(kText);
  ASSERT_EQ(records.size(), std::size(table));
  // The records are matched to the table by position, so this also relies on the import keeping
  // the order of the file.
  for (size_t i = 0; i < records.size(); ++i) {
    // h and v start at -1, which no table entry holds, so an output left unset cannot pass.
    int32_t font = 0, h = -1, v = -1, style = 0, length = 0;
    double x = 0, y = 0, z = 0, height = 0, angle = 0, ratio = 0, slant = 0;
    ASSERT_EQ(DN_GetTextInfo(records[i].record, &font, &h, &v, &style, &length, &x, &y, &z, &height,
                             &angle, &ratio, &slant),
              0);
    EXPECT_EQ(std::make_pair(h, v), table[i].second) << "justification " << table[i].first;
    EXPECT_NEAR(height, 2, 1e-3);
  }
}

TEST_F(ImportTest, AChainIsOnePolylineWithTheHeadersAttributes) {
  // The linetype must exist in the project before the import, as the map names it.
  const int32_t dashed = AddLinetype("DASHED");
  // Draxel gives the header the symbology of the last component; the first one's differs.
  DgnEntity header = dgntest::Record(12, 5, 4);
  header.style = 2;
  // The count covers the line and the arc; the marker that closes the chain is not a component.
  header.body.complexHeader.count = 2;
  // Level 9 is not in the map and colour 7 differs from the header's 4, so a polyline that took
  // its attributes from the first component would fail the checks below.
  DgnEntity line = dgntest::LineRecord({0, 0, 0}, {10, 0, 0}, 9);
  line.colour = 7;
  line.component = 1;
  DgnEntity arc = ArcRecord(10, 270, 90, 10, 10, 0, 5); // from (10, 0) to (20, 10)
  arc.colour = 4;
  arc.style = 2;
  arc.component = 1;
  int32_t count = -1;
  ASSERT_EQ(In(Written({header, line, arc, Marker()}),
               Map("[DGN to DN Layer Map]\n5=ROADS\n[DGN to DN Linetype Map]\n2=DASHED\n"), &count),
            0);
  EXPECT_EQ(count, 1);
  const auto plines = Records(kPline);
  ASSERT_EQ(plines.size(), 1u);
  EXPECT_EQ(plines[0].layer, roads_);
  EXPECT_EQ(plines[0].colour, 4);
  EXPECT_EQ(plines[0].linetype, dashed);
  const auto nodes = Nodes(plines[0].record);
  // The vertices are (0, 0), (10, 0) and (20, 10). The line's end and the arc's start are one
  // node; if the joint were repeated there would be four.
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[0].segmentClass, 2);
  EXPECT_EQ(nodes[1].segmentClass, 3);
  EXPECT_NEAR(nodes[2].x, 20, 1e-3);
  EXPECT_NEAR(nodes[2].y, 10, 1e-3);
}

// Line strings and shapes outside a chain, each one record: a repeated vertex is left out, a
// 3D file's flat line is a pline at its z, a rising one a set, and one inside a shared cell
// definition goes into the block.
TEST_F(ImportTest, LineStringsAndShapes) {
  // nodes holds the vertices expected after the import, so the repeat case lists three for the
  // four written.
  struct Case {
    const char *what;
    bool three;
    DgnEntity element;
    int type;
    std::vector<dgntest::Xyz> nodes;
  };
  // The shape keeps its closing vertex, equal to the first. The two 3D cases differ only in the z
  // of the middle vertex, 7 or 8, and that alone decides between a pline and a set.
  const std::vector<Case> cases = {
      {"repeat", false, dgntest::VertexRecord(4, {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 20, 0}}),
       kPline, {{0, 0, 0}, {10, 0, 0}, {10, 20, 0}}},
      {"shape", false, dgntest::VertexRecord(6, {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 0, 0}}),
       kPline, {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 0, 0}}},
      {"flat 3D", true, dgntest::VertexRecord(4, {{1, 2, 7}, {3, 2, 7}, {3, 9, 7}}), kPline,
       {{1, 2, 7}, {3, 2, 7}, {3, 9, 7}}},
      {"rising 3D", true, dgntest::VertexRecord(4, {{1, 2, 7}, {3, 2, 8}, {3, 9, 7}}), kSet,
       {{1, 2, 7}, {3, 2, 8}, {3, 9, 7}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    int32_t count = -1;
    ASSERT_EQ(In(Written({c.element}, c.three), "", &count), 0);
    EXPECT_EQ(count, 1);
    const auto all = Records();
    // The set itself and its three points make 4 records, yet the import counts the element once.
    ASSERT_EQ(all.size(), c.type == kSet ? 4u : 1u); // a set's three points
    const auto made = Records(c.type);
    ASSERT_EQ(made.size(), 1u);
    const auto nodes = Nodes(made[0].record);
    ASSERT_EQ(nodes.size(), c.nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
      // The tolerance can be this tight because the vertices are whole units, which 1000 steps per
      // unit hold exactly.
      EXPECT_NEAR(nodes[i].x, c.nodes[i][0], 1e-9) << i;
      EXPECT_NEAR(nodes[i].y, c.nodes[i][1], 1e-9) << i;
      EXPECT_NEAR(nodes[i].z, c.nodes[i][2], 1e-9) << i;
    }
  }

  Fresh();
  // The marker ends the definition. What stands between it and the type 34 element belongs to the
  // block; the type 35 element after it places the block at (10, 20).
  const std::vector<DgnEntity> definition = {
      SharedCell(34, "POST"), dgntest::VertexRecord(4, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}),
      Marker(), SharedCell(35, "POST", 10, 20)};
  int32_t count = -1;
  ASSERT_EQ(In(Written(definition), "", &count), 0);
  EXPECT_EQ(count, 1); // the insert
  EXPECT_TRUE(Records(kPline).empty());
  int32_t blocks = 0;
  ASSERT_EQ(DN_NumBlockDefinitions(&blocks), 0);
  // Makes sure that blocks - 1 is a valid row; the definition just imported is the last one.
  ASSERT_GE(blocks, 1);
  char name[64] = "", description[256] = "";
  int32_t fromFile = 0, view = 0, lines = 0, entities = 0, texts = 0, inserts = 0;
  ASSERT_EQ(DN_GetBlockDefinitionInfo(blocks - 1, name, description, &fromFile, &view, &lines,
                                      &entities, &texts, &inserts),
            0);
  EXPECT_STREQ(name, "POST");
  EXPECT_EQ(lines, 0);
  EXPECT_EQ(entities, 1); // the pline, one entity of the block
  EXPECT_EQ(texts, 0);
  EXPECT_EQ(Records(kInsert).size(), 1u);
}

TEST_F(ImportTest, SharedCellsBecomeBlocks) {
  // The project has a block TREE (and in the second run TR01 too).
  auto define = [](const char *name) {
    int32_t point = 0, record = 0;
    ASSERT_EQ(DN_PutPtRec(1, 2, 3, 0, 0, 900, 0, 1, &point, &record), 0);
    ASSERT_EQ(DN_SetRecInfo(record, 64, 1), 0);
    ASSERT_EQ(DN_CreateBlockDefinition(0, 0, name, name, 0, 0, 0), 0);
    DN_ChangeRecStatus(FLAG_CLEAR1, 0, 0);
  };
  define("TREE");
  const std::vector<DgnEntity> elements = {
      SharedCell(34, "TREE"),         dgntest::LineRecord({0, 0, 0}, {1, 0, 0}),
      TextRecord("T", 2, 0, 1),       Marker(),
      SharedCell(35, "TREE", 10, 20), SharedCell(35, "TREE", 30, 40),
      SharedCell(35, "NEVER", 5, 5)};
  const std::string dgn = Written(elements);
  // The project is kept between the runs. The first finds TREE taken and names its block TR01; the
  // second finds TR01 taken too and goes on to TR02.
  for (const char *expected : {"TR01", "TR02"}) {
    SCOPED_TRACE(expected);
    // The second run adds to what the first left, so both runs are measured against these counts.
    const size_t plinesBefore = Records(kPline).size();
    const size_t insertsBefore = Records(kInsert).size();
    int32_t count = -1;
    ASSERT_EQ(In(dgn, "", &count), 0);
    EXPECT_EQ(count, 3); // two inserts and the unknown one; nothing of the definition
    int32_t blocks = 0;
    ASSERT_EQ(DN_NumBlockDefinitions(&blocks), 0);
    char name[64] = "", description[256] = "";
    int32_t fromFile = 0, view = 0, lines = 0, entities = 0, texts = 0, inserts = 0;
    ASSERT_EQ(DN_GetBlockDefinitionInfo(blocks - 1, name, description, &fromFile, &view, &lines,
                                        &entities, &texts, &inserts),
              0);
    EXPECT_STREQ(name, expected);
    EXPECT_EQ(texts, 1);
    // The definition's records are gone from the drawing; two inserts of the new block.
    EXPECT_EQ(Records(kPline).size(), plinesBefore);
    EXPECT_TRUE(Records(kText).empty());
    // New inserts stand behind the earlier ones, so the loop starts at insertsBefore. They are
    // told apart by block name, so that whatever the cell NEVER, which has no definition, leaves
    // here is not taken for an insert of the new block.
    const auto all = Records(kInsert);
    int ofBlock = 0;
    for (size_t i = insertsBefore; i < all.size(); ++i) {
      char block[64] = "";
      int32_t f1, f2, f3, f4, anchor;
      double x, y, z, sx, sy, sz, r1, r2, r3;
      ASSERT_EQ(DN_GetBlockInsert(all[i].record, block, &f1, &f2, &f3, &f4, &anchor, &x, &y, &z,
                                  &sx, &sy, &sz, &r1, &r2, &r3),
                0);
      ofBlock += std::string(block) == expected;
    }
    EXPECT_EQ(ofBlock, 2);
  }
}

// One file holds a class 1 line and a line of zero length. With the options off both are left out;
// with classOne and shortLines on, the first becomes a pline and the second a point.
TEST_F(ImportTest, ClassOneShortLinesAndViews) {
  DgnEntity classOne = dgntest::LineRecord({0, 0, 0}, {5, 0, 0});
  classOne.elementClass = 1;
  const DgnEntity zero = dgntest::LineRecord({7, 7, 0}, {7, 7, 0});
  const std::string dgn = Written({classOne, zero});
  int32_t count = -1;
  ASSERT_EQ(In(dgn, "", &count), 0);
  EXPECT_EQ(count, 0);
  // The second import can use the same project because the first left no records in it.
  EXPECT_TRUE(Records().empty());
  ASSERT_EQ(In(dgn, "", &count, 99, 1, 0, 1), 0);
  EXPECT_EQ(count, 2);
  const auto plines = Records(kPline);
  ASSERT_EQ(plines.size(), 1u);
  EXPECT_EQ(plines[0].view, 0); // view 99: the file's own, view 0
  const auto points = Records(kPoint);
  ASSERT_EQ(points.size(), 1u);
  double x = 0, y = 0, z = 0;
  // Takes the point's own number, not its record.
  ASSERT_EQ(DN_GetPtXyz(points[0].number, &x, &y, &z), 0);
  EXPECT_NEAR(x, 7, 1e-3);
}

// ---- Files GDAL wrote

class GdalImport : public ImportTest {
protected:
  // A GTEST_SKIP in SetUp also keeps the test body from running. The base comes first, because
  // dir_ and the project must be ready either way.
  void SetUp() override {
    ImportTest::SetUp();
    ogr2ogr_ = dgntest::FindProgram("ogr2ogr");
    if (ogr2ogr_.empty() || !std::filesystem::exists(kSeed2d))
      GTEST_SKIP() << "ogr2ogr and GDAL's seed files are not installed (gdal-bin, gdal-data)";
  }
  // The extension of source matters: ogr2ogr picks its reader by it, .csv or .geojson here.
  std::string Convert(const std::string &source, const std::string &text, bool three = false) {
    const std::string in = dir_.Write(source, text);
    const std::string out = dir_ / "gdal.dgn";
    // Removes the result of an earlier call, so that the file returned can only come from this
    // run.
    std::filesystem::remove(out);
    std::vector<std::string> args = {"-q", "-f", "DGN", "-dsco",
                                     std::string("SEED=") + (three ? kSeed3d : kSeed2d)};
    // A 3D design needs both the 3D seed and this option.
    if (three) {
      args.push_back("-dsco");
      args.push_back("3D=YES");
    }
    // ogr2ogr takes the destination before the source.
    args.push_back(out);
    args.push_back(in);
    EXPECT_TRUE(dgntest::RunProgram(ogr2ogr_, args, dir_ / "ogr2ogr.out"));
    return out;
  }
  std::string ogr2ogr_;
};

TEST_F(GdalImport, LinesPolygonsAndLabels) {
  // The columns Level, ColorIndex and Weight set the element's attributes, and OGR_STYLE turns the
  // point into a label with a height of 2 ground units and an angle of 30 degrees.
  const std::string dgn =
      Convert("in.csv", "WKT,Level,ColorIndex,Weight,OGR_STYLE\n"
                        "\"LINESTRING (10 20,30 40)\",5,3,2,\n"
                        "\"POLYGON ((0 0,10 0,10 10,0 0))\",5,3,2,\n"
                        "\"POINT (50 60)\",5,3,2,\"LABEL(t:\"\"ABC\"\",s:2g,a:30)\"\n"
                        "\"LINESTRING (1 1,2 2)\",7,1,0,\n");
  const std::string map = Map("[DGN to DN Layer Map]\n5=ROADS\n");
  int32_t count = -1;
  // The last argument is skipZero, which leaves out elements whose level has no layer in the map.
  ASSERT_EQ(In(dgn, map, &count, 0, 0, 0, 0, 1), 0);
  EXPECT_EQ(count, 3); // level 7 is unmapped and left out
  const auto plines = Records(kPline);
  ASSERT_EQ(plines.size(), 2u);
  for (const Rec &r : plines) {
    EXPECT_EQ(r.layer, roads_);
    EXPECT_EQ(r.colour, 3);
  }
  // The plines come in the order of the rows: the line string first, then the polygon.
  auto line = Nodes(plines[0].record);
  ASSERT_EQ(line.size(), 2u);
  EXPECT_NEAR(line[0].x, 10, 1.0 / 120);
  EXPECT_NEAR(line[1].y, 40, 1.0 / 120);
  auto polygon = Nodes(plines[1].record);
  // Three corners and the first one again.
  ASSERT_EQ(polygon.size(), 4u);
  EXPECT_NEAR(polygon[3].x, polygon[0].x, 1e-9); // closed
  EXPECT_NEAR(polygon[3].y, polygon[0].y, 1e-9);
  const auto texts = Records(kText);
  ASSERT_EQ(texts.size(), 1u);
  int32_t style = 0, font = 0, h = -1, v = -1;
  double x = 0, y = 0, z = 0, height = 0, angle = 0, ratio = 0, slant = 0;
  char text[64] = "";
  ASSERT_EQ(DN_GetTextRec(texts[0].record, sizeof text, &style, &font, &h, &v, &x, &y, &z, &height,
                          &angle, &ratio, &slant, text),
            0);
  EXPECT_STREQ(text, "ABC");
  EXPECT_NEAR(height, 2, 1.0 / 120);
  EXPECT_EQ(h, 0); // left bottom
  EXPECT_EQ(v, 0);
  // The label's 30 degrees come back in radians, about 0.5236.
  EXPECT_NEAR(angle, 30 * 0.017453292522222223, 1e-6);
  EXPECT_NEAR(x, 50, 1.0 / 120);
  EXPECT_NEAR(y, 60, 1.0 / 120);

  // Without skipLayerZero the unmapped level goes to layer 0.
  ASSERT_EQ(In(dgn, map, &count), 0);
  EXPECT_EQ(count, 4);
}

TEST_F(GdalImport, PointsAndLongLines) {
  std::string json =
      R"({"type":"FeatureCollection","features":[)"
      R"({"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[7.5,3.25]}},)"
      R"({"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[)";
  // Gives [100,200], [101,201] and so on up to [249,202]. The y restarts every seven vertices, so
  // a lost or misplaced vertex shows in the comparison below.
  for (int i = 0; i < 150; ++i)
    json += (i ? ",[" : "[") + std::to_string(100 + i) + "," + std::to_string(200 + i % 7) + "]";
  json += "]}}]}";
  const std::string dgn = Convert("in.geojson", json);
  int32_t count = -1;
  ASSERT_EQ(In(dgn, "", &count), 0);
  EXPECT_EQ(count, 1); // the long line; the zero-length line makes nothing
  EXPECT_TRUE(Records(kPoint).empty());
  auto plines = Records(kPline);
  ASSERT_EQ(plines.size(), 1u);
  const auto nodes = Nodes(plines[0].record);
  // The line is stored in more than one piece, and each joint vertex is in both of its pieces.
  // With a joint repeated there would be 151 nodes or more.
  ASSERT_EQ(nodes.size(), 150u); // the pieces' shared vertices are not repeated
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_NEAR(nodes[i].x, 100 + double(i), 1.0 / 120) << i;
    EXPECT_NEAR(nodes[i].y, 200 + double(i % 7), 1.0 / 120) << i;
  }

  Fresh();
  // shortLines is on now, so the zero-length line that GDAL writes for the point becomes a point
  // record, and the count rises from 1 to 2.
  ASSERT_EQ(In(dgn, "", &count, 0, 1), 0);
  EXPECT_EQ(count, 2);
  const auto points = Records(kPoint);
  ASSERT_EQ(points.size(), 1u);
  double x = 0, y = 0, z = 0;
  ASSERT_EQ(DN_GetPtXyz(points[0].number, &x, &y, &z), 0);
  EXPECT_NEAR(x, 7.5, 1.0 / 120);
  EXPECT_NEAR(y, 3.25, 1.0 / 120);
}

TEST_F(GdalImport, RisingLinesOfA3dFileBecomeSets) {
  // The first line has z 1, 5 and 6 and must become a set. The second stays at z 2 and must become
  // a pline, although it comes from the same 3D file.
  const std::string dgn = Convert("in.csv",
                                  "WKT,Level\n"
                                  "\"LINESTRING Z (0 0 1,10 0 5,20 0 6)\",1\n"
                                  "\"LINESTRING Z (0 5 2,10 5 2)\",1\n",
                                  true);
  int32_t count = -1;
  ASSERT_EQ(In(dgn, "", &count), 0);
  EXPECT_EQ(count, 2);
  const auto sets = Records(kSet);
  const auto plines = Records(kPline);
  ASSERT_EQ(sets.size(), 1u);
  ASSERT_EQ(plines.size(), 1u);
  const auto rising = Nodes(sets[0].record);
  ASSERT_EQ(rising.size(), 3u);
  // The middle vertex keeps its own z, so the set is not flattened to one elevation.
  EXPECT_NEAR(rising[1].z, 5, 1.0 / 120);
}

} // namespace

namespace {

using namespace kelpin::testing;

// Blocks of the names, each made from one selected point.
void DefineBlocks(const std::vector<std::string> &names) {
  // An ASSERT that fails ends this function and leaves the remaining names undefined, while the
  // calling test runs on.
  for (const std::string &name : names) {
    int32_t point = 0, record = 0;
    ASSERT_EQ(DN_PutPtRec(1, 2, 3, 0, 0, 900, 0, 1, &point, &record), 0);
    ASSERT_EQ(DN_SetRecInfo(record, 64, 1), 0);
    ASSERT_EQ(DN_CreateBlockDefinition(0, 0, name.c_str(), name.c_str(), 0, 0, 0), 0) << name;
    DN_ChangeRecStatus(FLAG_CLEAR1, 0, 0);
  }
}

TEST_F(ImportTest, UniqueBlockNames) {
  // TREE and TR01 are both taken, so the search has to pass over one candidate. OAK stays free and
  // must come back unchanged.
  DefineBlocks({"TREE", "TR01", "A", "LONGCELLNAME"});
  struct Case {
    const char *cell, *expected;
  } const cases[] = {
      {"TREE", "TR02"}, {"OAK", "OAK"}, {"A", "A01"}, {"LONGCELLNAME", "LONGCELLNA01"}};
  for (const Case &c : cases)
    EXPECT_EQ(kelpin::dgnx_UniqueBlockName(c.cell), c.expected) << c.cell;

  // AB99 counts on to AB10 (the first digits of 100): with AB10 to AB99 taken there is no
  // name after 100 candidates.
  std::vector<std::string> taken;
  // AB01 to AB09 stay free, so the empty result below also shows that the count does not go back
  // to them.
  for (int i = 10; i <= 99; ++i)
    taken.push_back("AB" + std::to_string(i));
  DefineBlocks(taken);
  EXPECT_EQ(kelpin::dgnx_UniqueBlockName("AB99"), "");
  kelpin::BlockNames names;
  // A cell for which no name is left gives -1 and takes up no row, so OAK still gets row 0. Asking
  // for OAK again finds that row and does not add another.
  EXPECT_EQ(names.Row("AB99"), -1);
  EXPECT_EQ(names.Row("OAK"), 0);
  EXPECT_EQ(names.Row("OAK"), 0);
}

} // namespace

namespace kelpin::testing {

// A 2D file has no elevations: each point's z is the origin offset's, -(global origin z) /
// UORs per master unit, here -(-5000) / 1000 = 5, and the import keeps that value.
TEST_F(ImportTest, ATwoDimensionalFileGivesTheOriginOffsetsZ) {
  // The file is built by hand because Written makes its own header, with no way to set the global
  // origin.
  dgntest::Header h;
  h.globalOrigin[2] = -5000;
  const std::string seed = dir_ / "seed-z.dgn";
  dgntest::WriteFile(seed, dgntest::Design(h, {}));
  const std::string path = dir_ / "z.dgn";
  const int16_t handle = dgnOpenCreate(path.c_str(), seed.c_str());
  ASSERT_GT(handle, 0);
  // The line is written with z 0, so the 5 expected below can only come from the header.
  ASSERT_EQ(dgntest::Write(handle, dgntest::LineRecord({1, 2, 0}, {3, 4, 0})), 0);
  ASSERT_EQ(dgnClose(handle), 0);
  int32_t count = 0;
  ASSERT_EQ(DN_DgnIn(0, 0, 0, 0, 0, path.c_str(), Map("").c_str(), &count), 0);
  const std::vector<Rec> plines = Records(3);
  ASSERT_EQ(plines.size(), 1u);
  const std::vector<Node> nodes = Nodes(plines[0].record);
  ASSERT_EQ(nodes.size(), 2u);
  // Both ends must have the offset's z, while x, checked after the loop, is unchanged because only
  // the third origin value was set.
  for (const Node &n : nodes)
    EXPECT_NEAR(n.z, 5, 1e-9);
  EXPECT_NEAR(nodes[1].x, 3, 1e-9);
}

} // namespace kelpin::testing
