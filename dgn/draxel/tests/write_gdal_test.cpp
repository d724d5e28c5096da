// Files written here, read by GDAL's ogrinfo (Debian package gdal-bin) on copies of its
// seed files (gdal-data), when they are installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "programs.h"
#include "write_fixture.h"

using namespace dgntest;

namespace {

// Writes elements through Draxel into copies of GDAL's 2D and 3D seed files, closes them, and
// checks what a separate reader, ogrinfo, reports. Each test gets a handle from FromSeed, appends
// records with Write, closes the file, then runs Info and cuts its report into features compared
// by position. The file has to be closed before it is read, and a count is asserted before
// features are indexed. A test is skipped, not failed, when ogrinfo or a seed is absent. The last
// test also reads its file back with Draxel itself.
class WriteGdalTest : public WriteTest {
protected:
  void SetUp() override {
    WriteTest::SetUp();
    ogrinfo_ = FindProgram("ogrinfo");
    if (ogrinfo_.empty())
      GTEST_SKIP() << "ogrinfo is not installed (package gdal-bin)";
  }
  // Returns 0 when the seed is absent, which callers take as the signal to skip. Any other result
  // comes from dgnOpenCreate, and callers then require a positive handle, so a failed open with a
  // negative code fails the test instead of skipping it.
  int16_t FromSeed(const char *seed, const std::string &name) {
    if (!std::filesystem::exists(seed))
      return 0;
    return dgnOpenCreate(Path(name).c_str(), seed);
  }
  // What ogrinfo -ro -al says of the file.
  std::string Info(const std::string &name) {
    const std::string out = Path(name + ".txt");
    // EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. After a failed run the caller still gets whatever text the output file holds.
    EXPECT_TRUE(RunProgram(ogrinfo_, {"-ro", "-al", Path(name)}, out));
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The features of the report, one string each (from one "OGRFeature" to the next).
  static std::vector<std::string> Features(const std::string &info) {
    std::vector<std::string> features;
    size_t at = info.find("OGRFeature(");
    while (at != std::string::npos) {
      // Searching from at + 1 steps past the marker just found. The last feature has no successor,
      // so it runs to the end of the report; text before the first marker is dropped, and a report
      // without features gives an empty vector.
      const size_t next = info.find("OGRFeature(", at + 1);
      features.push_back(
          info.substr(at, next == std::string::npos ? std::string::npos : next - at));
      at = next;
    }
    return features;
  }
  std::string ogrinfo_;
};

bool Has(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(WriteGdalTest, OgrinfoReadsWhatIsWrittenOnBothSeeds) {
  struct Seed {
    const char *path;
    bool three;
  } const seeds[] = {{"/usr/share/gdal/seed_2d.dgn", false}, {"/usr/share/gdal/seed_3d.dgn", true}};
  for (const Seed &seed : seeds) {
    const std::string name = seed.three ? "gdal3.dgn" : "gdal2.dgn";
    const int16_t h = FromSeed(seed.path, name);
    if (h == 0) {
      // Leaves the whole test, not just this pass of the loop: without the 2D seed the 3D one is
      // not tried either.
      GTEST_SKIP() << seed.path << " is not installed (package gdal-data)";
    }
    ASSERT_GT(h, 0);
    ASSERT_EQ(Write(h, LineRecord({0, 0, 0}, {1, 2, seed.three ? 3.0 : 0.0})), 0);
    // Type 12 opens a complex chain, so the two line strings that follow become its components
    // until the end marker closes it. ogrinfo reports the chain as one MULTILINESTRING feature,
    // f[1] below.
    ASSERT_EQ(Write(h, Record(12)), 0);
    ASSERT_EQ(Write(h, VertexRecord(4, {{10, 10, 0}, {11, 10, 0}})), 0);
    ASSERT_EQ(Write(h, VertexRecord(4, {{11, 10, 0}, {11, 12, 0}, {12, 12, 0}})), 0);
    ASSERT_EQ(Write(h, Record(DGN_END_MARKER)), 0);
    // The last vertex repeats the first to close the ring. The shape comes after the end marker,
    // so it is a plain element whose fill shows up as BRUSH( in the report.
    DgnEntity shape = VertexRecord(6, {{20, 20, 0}, {24, 20, 0}, {24, 23, 0}, {20, 20, 0}});
    shape.filled = 1;
    shape.colour = 5;
    ASSERT_EQ(Write(h, shape), 0);
    ASSERT_EQ(Write(h, VertexRecord(11, {{30, 30, 0}, {31, 32, 0}, {32, 31, 0}, {34, 34, 0}})), 0);
    ASSERT_EQ(dgnClose(h), 0);

    const std::string info = Info(name);
    const std::vector<std::string> f = Features(info);
    // Line, chain, shape and curve: four features from five graphic elements besides the chain's
    // header, as both line strings share one.
    ASSERT_EQ(f.size(), 4u) << info;
    const char *line = seed.three ? "LINESTRING Z (0 0 0,1 2 3)" : "LINESTRING (0 0,1 2)";
    EXPECT_TRUE(Has(f[0], line)) << f[0];
    // Level, colour and weight are not set in this test; they are the values LineRecord fills in.
    EXPECT_TRUE(Has(f[0], "Level (Integer) = 1")) << f[0];
    EXPECT_TRUE(Has(f[0], "ColorIndex (Integer) = 3")) << f[0];
    EXPECT_TRUE(Has(f[0], "Weight (Integer) = 2")) << f[0];
    EXPECT_TRUE(Has(f[1], "Type (Integer) = 12")) << f[1];
    EXPECT_TRUE(Has(f[1], seed.three
                              ? "MULTILINESTRING Z ((10 10 0,11 10 0),(11 10 0,11 12 0,12 12 0))"
                              : "MULTILINESTRING ((10 10,11 10),(11 10,11 12,12 12))"))
        << f[1];
    EXPECT_TRUE(Has(f[2], "POLYGON")) << f[2];
    EXPECT_TRUE(Has(f[2], "BRUSH(")) << f[2];
    EXPECT_TRUE(Has(f[3], "Type (Integer) = 11")) << f[3];
    // Only the first and last vertices of the curve are compared, not the points between them.
    EXPECT_TRUE(Has(f[3], seed.three ? "(30 30 0," : "(30 30,")) << f[3];
    EXPECT_TRUE(Has(f[3], seed.three ? ",34 34 0)" : ",34 34)")) << f[3];
  }
}

TEST_F(WriteGdalTest, OgrinfoReadsArcsEllipsesTextsAndCells) {
  struct Seed {
    const char *path;
    bool three;
  } const seeds[] = {{"/usr/share/gdal/seed_2d.dgn", false}, {"/usr/share/gdal/seed_3d.dgn", true}};
  for (const Seed &seed : seeds) {
    const std::string name = seed.three ? "arcs3.dgn" : "arcs2.dgn";
    const int16_t h = FromSeed(seed.path, name);
    if (h == 0) {
      GTEST_SKIP() << seed.path << " is not installed (package gdal-data)";
    }
    ASSERT_GT(h, 0);
    DgnEntity arc = Record(16);
    arc.body.arc.origin[0] = arc.body.arc.origin[1] = 10;
    arc.body.arc.primaryAxis = arc.body.arc.secondaryAxis = 2;
    arc.body.arc.startAngle = 30;
    arc.body.arc.sweepAngle = 60;
    ASSERT_EQ(Write(h, arc), 0);
    DgnEntity ellipse = Record(15);
    ellipse.body.ellipse.origin[0] = ellipse.body.ellipse.origin[1] = 20;
    ellipse.body.ellipse.primaryAxis = 3;
    ellipse.body.ellipse.secondaryAxis = 1;
    ellipse.body.ellipse.rotation = 30;
    ASSERT_EQ(Write(h, ellipse), 0);
    DgnEntity text = Record(17);
    text.body.text.anchor[0] = text.body.text.anchor[1] = 30;
    text.body.text.height = text.body.text.width = 0.5;
    text.body.text.justification = 2;
    // The length is set apart from the characters and has to match the string copied below.
    text.body.text.length = 3;
    std::strcpy(text.body.text.text, "ABC");
    ASSERT_EQ(Write(h, text), 0);
    DgnEntity cell = Record(2, 0);
    std::strcpy(cell.body.cell.name, "ROAD");
    cell.body.cell.origin[0] = cell.body.cell.origin[1] = 40;
    cell.body.cell.scale[0] = cell.body.cell.scale[1] = cell.body.cell.scale[2] = 1;
    ASSERT_EQ(Write(h, cell), 0);
    ASSERT_EQ(Write(h, LineRecord({40, 40, 0}, {41, 42, 0}, 5)), 0);
    // Closes the cell. Until then each element written would be a component of it, including the
    // definition that comes next.
    ASSERT_EQ(Write(h, Record(DGN_END_MARKER)), 0);
    DgnEntity def = Record(34, 0);
    std::strcpy(def.body.sharedCell.name, "PIT");
    ASSERT_EQ(Write(h, def), 0);
    ASSERT_EQ(Write(h, LineRecord({0, 0, 0}, {1, 1, 0}, 6)), 0);
    ASSERT_EQ(Write(h, Record(DGN_END_MARKER)), 0);
    // Copies the cell header to reuse its scale of 1, then replaces type, name and origin. The
    // instance is written alone, with no components or end marker after it.
    DgnEntity instance = cell;
    instance.type = 35;
    std::strcpy(instance.body.cell.name, "PIT");
    instance.body.cell.origin[0] = instance.body.cell.origin[1] = 50;
    ASSERT_EQ(Write(h, instance), 0);
    ASSERT_EQ(dgnClose(h), 0);

    // The cell header and the instance are not features; every component is.
    const std::string info = Info(name);
    const std::vector<std::string> f = Features(info);
    // Arc, ellipse, text, the line in the cell and the line in the shared cell definition.
    ASSERT_EQ(f.size(), 5u) << info;
    // In 3D each vertex carries a third ordinate, here 0, so the expected strings differ only by
    // this suffix and the Z in the geometry name.
    const std::string z = seed.three ? " 0" : "";
    const std::string open = seed.three ? "LINESTRING Z (" : "LINESTRING (";
    // The arc from C + r (cos 30, sin 30) to C + r (cos 90, sin 90).
    EXPECT_TRUE(Has(f[0], open + "11.7320508075689 11.0" + z + ",")) << f[0];
    EXPECT_TRUE(Has(f[0], ",10 12" + z + ")")) << f[0];
    // The 2D ellipse starts at C + R(30) (3, 0); ogrinfo leaves a 3D ellipse unturned.
    EXPECT_TRUE(
        Has(f[1], seed.three ? "LINESTRING Z (23 20 0," : "LINESTRING (22.5980762113533 21.5,"))
        << f[1];
    EXPECT_TRUE(Has(f[2], seed.three ? "POINT Z (30 30 0)" : "POINT (30 30)")) << f[2];
    EXPECT_TRUE(Has(f[2], "Text (String) = ABC")) << f[2];
    EXPECT_TRUE(Has(f[2], "LABEL(t:\"ABC\"")) << f[2];
    EXPECT_TRUE(Has(f[2], "s:0.500g")) << f[2];
    EXPECT_TRUE(Has(f[3], open + "40 40" + z + ",41 42" + z + ")")) << f[3];
    EXPECT_TRUE(Has(f[3], "Level (Integer) = 5")) << f[3];
    EXPECT_TRUE(Has(f[4], open + "0 0" + z + ",1 1" + z + ")")) << f[4];
    EXPECT_TRUE(Has(f[4], "Level (Integer) = 6")) << f[4];
  }
}

// 2D cells turned by 0, 30, 90 and -45 degrees with scales 2 and 0.5, each holding the images
// of its unit axes (the origin to the origin plus the columns of R S): ogrinfo reads the
// components where they were written, and Draxel reads each header back with its rotation.
TEST_F(WriteGdalTest, OgrinfoReadsTurnedTwoDimensionalCells) {
  const char *seed = "/usr/share/gdal/seed_2d.dgn";
  const int16_t h = FromSeed(seed, "turned.dgn");
  if (h == 0) {
    GTEST_SKIP() << seed << " is not installed (package gdal-data)";
  }
  ASSERT_GT(h, 0);
  const double rotations[] = {0, 30, 90, -45};
  std::vector<std::array<double, 4>> lines; // x1, y1, x2, y2 of every component
  for (size_t i = 0; i < 4; ++i) {
    // Origins are 10 units apart, at x = 100, 110, 120 and 130, so the cells stay clear of one
    // another.
    const double a = rotations[i] * M_PI / 180, ox = 100 + 10.0 * i, oy = 50;
    DgnEntity cell = Record(2, 0);
    std::strcpy(cell.body.cell.name, "AXES");
    cell.body.cell.origin[0] = ox;
    cell.body.cell.origin[1] = oy;
    cell.body.cell.rotation = rotations[i];
    cell.body.cell.scale[0] = 2;
    cell.body.cell.scale[1] = 0.5;
    cell.body.cell.scale[2] = 1;
    ASSERT_EQ(Write(h, cell), 0);
    // the columns of R S: 2 (cos a, sin a) and 0.5 (-sin a, cos a)
    lines.push_back({ox, oy, ox + 2 * std::cos(a), oy + 2 * std::sin(a)});
    // For the cell at 110 turned by 30 degrees the first line ends at (111.732, 51) and this one
    // at (109.75, 50.433). The components are written already turned and scaled.
    lines.push_back({ox, oy, ox - 0.5 * std::sin(a), oy + 0.5 * std::cos(a)});
    // Writes the two lines just added. Keeping lines in the order of writing lets feature k be
    // compared with lines[k] later.
    for (size_t k = lines.size() - 2; k < lines.size(); ++k)
      ASSERT_EQ(Write(h, LineRecord({lines[k][0], lines[k][1], 0}, {lines[k][2], lines[k][3], 0})),
                0);
    ASSERT_EQ(Write(h, Record(DGN_END_MARKER)), 0);
  }
  // Needs the open handle, so it comes before the close.
  DgnFileHeader header{};
  ASSERT_EQ(dgnGetFileHeader(h, &header), 0);
  ASSERT_EQ(dgnClose(h), 0);
  const double unit = 1.0 / header.uorPerMaster; // one UOR, the resolution of the file

  const std::vector<std::string> f = Features(Info("turned.dgn"));
  ASSERT_EQ(f.size(), lines.size());
  for (size_t k = 0; k < lines.size(); ++k) {
    SCOPED_TRACE(f[k]);
    double got[4];
    const size_t at = f[k].find("LINESTRING (");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(f[k].c_str() + at, "LINESTRING (%lf %lf,%lf %lf)", &got[0], &got[1],
                          &got[2], &got[3]),
              4);
    // The writer truncates coordinates to whole UORs, which can lose almost one; the extra half
    // leaves room for rounding in the printed numbers.
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(got[i], lines[k][static_cast<size_t>(i)], 1.5 * unit) << i;
  }
  const Walk read = ReadBack("turned.dgn");
  size_t cells = 0;
  for (const DgnEntity &e : read.records)
    if (e.type == 2) {
      // Keeps the index into rotations within its four entries if more cell headers are read than
      // were written.
      ASSERT_LT(cells, 4u);
      // The angle is expected in 0 to 360: -45 reads back as 315, while 30 becomes 390 and then 30
      // again.
      EXPECT_NEAR(e.body.cell.rotation, std::fmod(rotations[cells] + 360, 360), 1e-3);
      EXPECT_NEAR(e.body.cell.scale[0], 2, 1e-5);
      EXPECT_NEAR(e.body.cell.scale[1], 0.5, 1e-5);
      ++cells;
    }
  // Catches missing headers, which the checks inside the loop would pass over.
  EXPECT_EQ(cells, 4u);
}
