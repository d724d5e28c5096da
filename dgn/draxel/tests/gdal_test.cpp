// Design files written by another program: GDAL's ogr2ogr (Debian package gdal-bin)
// and its seed files (gdal-data), when they are installed.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "elements.h"
#include "programs.h"

using namespace dgntest;

namespace {

using Types = std::vector<int>;

// Coordinates in master units, used both to write the GeoJSON input and as the expected values
// after the conversion.
struct Point {
  double x, y, z;
};

// 150 vertices are more than ogr2ogr puts into one element, which forces the chain checked below.
// x rises by 0.5 at each step, so no two vertices are equal.
std::vector<Point> LongLine() {
  std::vector<Point> points;
  for (int i = 0; i < 150; ++i)
    points.push_back({100 + 0.5 * i, 200 + 0.25 * (i % 7), 10 + 0.125 * (i % 3)});
  return points;
}

const std::vector<Point> kTwoPoints = {{10.5, 20.25, 1.5}, {30.75, 40.0, 2.5}};
// A GeoJSON ring repeats its first point at the end, hence four points for a triangle.
const std::vector<Point> kTriangle = {{0, 0, 4}, {10, 0, 4}, {5, 8, 4}, {0, 0, 4}};
const Point kPoint = {7.5, 3.25, 6.0};

// 17 significant digits bring a double back unchanged. Such a number takes at most 24 characters,
// so three of them with brackets and commas fit the 96-byte buffer.
std::string Coordinates(const std::vector<Point> &points) {
  std::string s = "[";
  char buffer[96];
  for (size_t i = 0; i < points.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, "%s[%.17g,%.17g,%.17g]", i ? "," : "", points[i].x,
                  points[i].y, points[i].z);
    s += buffer;
  }
  return s + "]";
}

std::string Feature(const char *type, const std::string &coordinates) {
  return std::string(R"({"type":"Feature","properties":{},"geometry":{"type":")") + type +
         R"(","coordinates":)" + coordinates + "}}";
}

// The order of the features fixes the order of the records that the test indexes. The polygon
// needs one more pair of brackets because its coordinates are a list of rings.
std::string GeoJson() {
  char point[96];
  std::snprintf(point, sizeof point, "[%.17g,%.17g,%.17g]", kPoint.x, kPoint.y, kPoint.z);
  return R"({"type":"FeatureCollection","features":[)" +
         Feature("LineString", Coordinates(kTwoPoints)) + "," +
         Feature("LineString", Coordinates(LongLine())) + "," +
         Feature("Polygon", "[" + Coordinates(kTriangle) + "]") + "," + Feature("Point", point) + "]}";
}

class GdalTest : public DgnTest {
 protected:
  // A skip raised in SetUp keeps the test body from running, so a machine without the program does
  // not report a failure.
  void SetUp() override {
    DgnTest::SetUp();
    ogr2ogr_ = FindProgram("ogr2ogr");
    if (ogr2ogr_.empty())
      GTEST_SKIP() << "ogr2ogr is not installed (package gdal-bin)";
  }
  // ogr2ogr's default design plane spans about 596 master units around (200, 200) and
  // leaves no room for z; a zero origin gives z room too.
  std::string Convert(bool three, bool zeroOrigin) {
    const std::string source = Path("in.geojson");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // ogr2ogr reads it.
    std::ofstream(source) << GeoJson();
    const std::string target = Path("out.dgn");
    // Each variant uses the same target name. Removing the old file keeps a failed conversion from
    // passing with the previous variant's output.
    std::filesystem::remove(target);
    std::vector<std::string> args = {"-f", "DGN"};
    if (three) {
      args.push_back("-dsco");
      args.push_back("3D=YES");
    }
    if (zeroOrigin) {
      args.push_back("-dsco");
      args.push_back("ORIGIN=0,0,0");
    }
    args.push_back(target);
    args.push_back(source);
    // An ASSERT cannot be used in a function that returns a value. After a failure here the test
    // goes on to its own check of the open.
    EXPECT_TRUE(RunProgram(ogr2ogr_, args));
    return target;
  }
  std::string ogr2ogr_;
};

// z is checked against `z` unless it is NaN.
void ExpectPoint(const double (&got)[3], const Point &want, double z, double uor,
                 const std::string &what) {
  // The tolerance is one unit of resolution, since the file stores coordinates as whole units.
  EXPECT_NEAR(got[0], want.x, uor) << what;
  EXPECT_NEAR(got[1], want.y, uor) << what;
  if (!std::isnan(z)) {
    EXPECT_NEAR(got[2], z, uor) << what;
  }
}

}  // namespace

TEST_F(GdalTest, FilesWrittenByOgr2ogr) {
  struct Variant {
    const char *name;
    bool three, zeroOrigin;
  } const variants[] = {{"2D", false, false}, {"3D", true, false}, {"3D at origin 0", true, true}};
  for (const Variant &v : variants) {
    const std::string file = Convert(v.three, v.zeroOrigin);
    const std::string dim = std::string(v.name) + " ";
    const int16_t h = dgnOpenR(file.c_str(), 0);
    ASSERT_EQ(h, 1) << dim;
    DgnFileHeader fh;
    ASSERT_EQ(dgnGetFileHeader(h, &fh), 0);
    EXPECT_EQ(fh.dimension, v.three ? 3 : 2);
    const double uor = 1.0 / fh.uorPerMaster;  // one unit of resolution
    // A 2D file's z is its origin offset; the default 3D plane cannot hold the input z.
    auto z = [&](const Point &p) {
      return !v.three ? fh.origin[2] : v.zeroOrigin ? p.z : std::nan("");
    };

    const Walk w = WalkAll(h);
    // The records in order: the two-point line, the chain header with its five pieces, 101 where
    // the chain closes, the triangle as a shape, the point as a line, and the end of the design.
    ASSERT_EQ(w.results, (Types{4, 12, 4, 4, 4, 4, 4, 101, 6, 3, -99})) << dim;
    for (const DgnEntity &e : w.records)
      EXPECT_EQ(e.level, 0) << dim << e.type;

    const auto &two = w.records[0].body.vertices;
    ASSERT_EQ(two.count, 2) << dim;
    for (size_t i = 0; i < 2; ++i)
      ExpectPoint(two.points[i], kTwoPoints[i], z(kTwoPoints[i]), uor, dim + "two-point line");

    // The long line: a chain of five pieces, each starting where the last one ended.
    EXPECT_EQ(w.records[1].body.complexHeader.count, 5) << dim;
    const std::vector<Point> line = LongLine();
    // Counts input vertices across the pieces. Each piece after the first repeats one vertex, so
    // the five hold 150 + 4 = 154, and stepping back once per joint must end at 150.
    size_t next = 0;
    for (size_t piece = 2; piece < 7; ++piece) {
      const auto &vertices = w.records[piece].body.vertices;
      EXPECT_EQ(w.records[piece].component, 1);
      ASSERT_GE(vertices.count, 2);
      if (piece > 2)
        --next;  // the shared end vertex
      for (int i = 0; i < vertices.count; ++i, ++next) {
        // Stops before the lookup below could run past the input if the pieces held too many
        // vertices.
        ASSERT_LT(next, line.size()) << dim;
        ExpectPoint(vertices.points[i], line[next], z(line[next]), uor,
                    dim + "long line " + std::to_string(next));
      }
    }
    // Catches a chain that ends early, which the checks inside the loop would not notice.
    EXPECT_EQ(next, line.size()) << dim;

    const auto &shape = w.records[8].body.vertices;
    ASSERT_EQ(shape.count, 4) << dim;
    for (size_t i = 0; i < 4; ++i)
      ExpectPoint(shape.points[i], kTriangle[i], z(kTriangle[i]), uor, dim + "triangle");

    // A point arrives as a line of zero length, so both ends must match it.
    const auto &point = w.records[9].body.line;
    ExpectPoint(point.start, kPoint, z(kPoint), uor, dim + "point start");
    ExpectPoint(point.end, kPoint, z(kPoint), uor, dim + "point end");
    EXPECT_EQ(dgnClose(h), 0);
  }
}
