// DEM input: fields, header and profile records, elevations with the Z resolution and voids,
// free point numbers, the boundary pline, and the points GDAL's reader gives for our file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/points.h"
#include "core/records/rec.h"
#include "corvex.h"
#include "edit/dem.h"
#include "edit/tests/dem_writer.h"
#include "edit/tests/edit_project.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using corvex::testing::FakeHost;
using corvex::testing::TempDir;

namespace {

struct Xyz {
  double x, y, z;
};

// Every point as (number, x, y, z), in number order.
std::map<int32_t, Xyz> Points() {
  std::map<int32_t, Xyz> out;
  for (int32_t p = 1; p <= dntype_PtHighestNumber(); ++p)
    if (dntype_PtExists(p)) {
      Xyz v{};
      dntype_PtGetXyz(p, &v.x, &v.y, &v.z);
      out[p] = v;
    }
  return out;
}

demfile::Grid SmallGrid() {
  demfile::Grid g;
  g.dz = 0.5;
  g.datum = 5;
  for (int c = 0; c < g.columns; ++c)
    for (int r = 0; r < g.rows; ++r)
      g.values.push_back(100 + 10 * c + r);
  g.values[1 * g.rows + 2] = kDemVoid;
  return g;
}

class Dem : public ::testing::Test {
protected:
  Dem() {
    FakeHost::Get().Install();
    FakeHost::Get().Reset();
  }
  ~Dem() override { FakeHost::Get().Reset(); }
  corvex::testing::CurrentProject project_;
  TempDir dir_;
};

TEST(DemFields, RealFieldsWithAndWithoutExponent) {
  const struct {
    const char *field;
    double value;
  } cases[] = {
      {"   0.123456789012345D+06", 123456.789012345},
      {"                 0.5D-01", 0.05},
      {"                    12.5", 12.5},
      {"  -0.250000000000000D+02", -25},
      {"   0.360000000000000E+04", 3600},
      {"                        ", 0},
  };
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(dem_ParseReal(c.field, 24), c.value) << c.field;
}

TEST(DemFields, LinesEndAtALineFeedOrAfter1024Characters) {
  TempDir dir;
  const std::string text = "\nAB\r\nCD\n" + std::string(1030, 'x') + "\n";
  const std::string path = dir.Write("lines.txt", text);
  FILE *f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char line[kDemLineMax + 1];
  EXPECT_EQ(dem_ReadLine(line, f), 3); // the leading line feed skipped, the CR dropped
  EXPECT_STREQ(line, "AB\n");
  EXPECT_EQ(dem_ReadLine(line, f), 3);
  EXPECT_EQ(dem_ReadLine(line, f), 1024);
  EXPECT_EQ(dem_ReadLine(line, f), 7);
  EXPECT_STREQ(line, "xxxxxx\n");
  EXPECT_EQ(dem_ReadLine(line, f), 0);
  std::fclose(f);
}

TEST_F(Dem, HeaderRecordAndItsExport) {
  demfile::Grid g = SmallGrid();
  const std::string path = dir_.Write("small.dem", demfile::Text(g));
  double corners[8] = {}, d[6] = {};
  int32_t i[9] = {};
  char name[41], text[41], codes[4];
  ASSERT_EQ(DN_GetDemInfo(path.c_str(), corners, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &i[0],
                          &i[1], &i[2], &i[3], &i[4], &i[5], &i[6], &i[7], &i[8], name, text,
                          codes),
            0);
  const double expected[8] = {500010, 4000020, 500010, 4000110, 500070, 4000110, 500070, 4000020};
  for (int k = 0; k < 8; ++k)
    EXPECT_DOUBLE_EQ(corners[k], expected[k]) << k;
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[1], 1000);
  EXPECT_EQ(d[3], 30);
  EXPECT_EQ(d[4], 30);
  EXPECT_EQ(d[5], 0.5);
  const int32_t ints[9] = {1, 1, 1, 17, 2, 2, 4, 1, 3};
  for (int k = 0; k < 9; ++k)
    EXPECT_EQ(i[k], ints[k]) << k;
  EXPECT_EQ(std::string(name), std::string("OUR TEST DEM") + std::string(28, ' '));
  EXPECT_STREQ(codes, "ABC");

  // Arc-seconds: corners and the X and Y resolution in degrees.
  g.groundUnit = 3;
  g.x0 = 3600;
  g.y0 = 7200;
  g.dx = g.dy = 3;
  const std::string seconds = dir_.Write("seconds.dem", demfile::Text(g));
  DemHeader h;
  ASSERT_EQ(dem_GetInfo(seconds.c_str(), &h), 0);
  EXPECT_DOUBLE_EQ(h.cornerX[0], 1.0);
  EXPECT_DOUBLE_EQ(h.cornerY[0], 2.0);
  EXPECT_DOUBLE_EQ(h.resolutionX, 3.0 / 3600);
  EXPECT_EQ(h.resolutionZ, 0.5);

  // A header of 849 characters is short; a missing file cannot be opened.
  const std::string shortHeader =
      dir_.Write("short.dem", demfile::HeaderRecord(g).substr(0, 849) + "\n");
  const std::string header850 =
      dir_.Write("h850.dem", demfile::HeaderRecord(g).substr(0, 850) + "\n");
  EXPECT_EQ(dem_GetInfo(header850.c_str(), &h), 0);
  EXPECT_EQ(dem_GetInfo(shortHeader.c_str(), &h), 1);
  EXPECT_EQ(DN_GetDemInfo(shortHeader.c_str(), corners, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            -1);
  EXPECT_EQ(dem_GetInfo((dir_ / "none.dem").c_str(), &h), 10);
  EXPECT_EQ(dem_Input(shortHeader.c_str(), 1, 0, 0), 1);
  EXPECT_TRUE(Points().empty());
}

// Elevations take the datum and the Z resolution; voids make no point; numbers in use are
// passed over and keep their points.
TEST_F(Dem, ElevationsVoidsAndFreeNumbers) {
  const std::string path = dir_.Write("small.dem", demfile::Text(SmallGrid()));
  int32_t record = editrecs::Point(3, 1, 2, 3);
  ASSERT_NE(record, 0);
  ASSERT_EQ(DN_DemInput(2, 0, 0, path.c_str()), 0);
  std::map<int32_t, Xyz> points = Points();
  ASSERT_EQ(points.size(), 12u); // 11 grid points and the one that was there
  EXPECT_EQ(points[3].x, 1);
  EXPECT_EQ(points[3].z, 3);
  // Column 0 from the south: numbers 2, 4, 5, 6; column 1: 7, 8, (void), 9.
  EXPECT_EQ(points[2].x, 500010);
  EXPECT_EQ(points[2].y, 4000020);
  EXPECT_EQ(points[2].z, 5 + 100 * 0.5);
  EXPECT_EQ(points[6].y, 4000110);
  EXPECT_EQ(points[6].z, 5 + 103 * 0.5);
  EXPECT_EQ(points[8].x, 500040);
  EXPECT_EQ(points[8].y, 4000050);
  EXPECT_EQ(points[9].y, 4000110); // the void row is passed over
  EXPECT_EQ(points[9].z, 5 + 113 * 0.5);
  EXPECT_EQ(points[13].x, 500070);
  EXPECT_EQ(points[13].z, 5 + 123 * 0.5);
  EXPECT_EQ(points.count(14), 0u);
}

TEST_F(Dem, ProfilesOverSeveralLinesAndDamagedProfiles) {
  demfile::Grid g;
  g.columns = 1;
  g.rows = 5;
  std::string text = demfile::HeaderRecord(g);
  // Five elevations over two CR LF lines.
  text += demfile::Int(1) + demfile::Int(1) + demfile::Int(5) + demfile::Int(1) +
          demfile::Real(100) + demfile::Real(200) + demfile::Real(0) + demfile::Real(1) +
          demfile::Real(5) + demfile::Int(1) + demfile::Int(2) + demfile::Int(3) + "\r\n" +
          demfile::Int(4) + demfile::Int(5) + "\r\n";
  const std::string path = dir_.Write("split.dem", text);
  ASSERT_EQ(dem_Input(path.c_str(), 1, 0, 0), 0);
  std::map<int32_t, Xyz> points = Points();
  ASSERT_EQ(points.size(), 5u);
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(points[k].z, k);
    EXPECT_EQ(points[k].y, 200 + 30 * (k - 1));
  }

  // A profile that ends early: 1, and the points read before stay.
  const std::string cut = dir_.Write("cut.dem", text.substr(0, text.size() - 14));
  {
    corvex::testing::CurrentProject other;
    EXPECT_EQ(dem_Input(cut.c_str(), 1, 0, 0), 1);
    EXPECT_EQ(Points().size(), 3u);
    EXPECT_EQ(DN_DemInput(10, 0, 0, cut.c_str()), -1);
    EXPECT_EQ(DN_DemInput(10, 0, 0, (dir_ / "none.dem").c_str()), -1);
  }
}

// Only the points inside the boundary are stored; the first profile east of it ends the input
// as a success.
TEST_F(Dem, BoundaryKeepsTheInsidePoints) {
  const std::string path = dir_.Write("small.dem", demfile::Text(SmallGrid()));
  // Columns 0 and 1, the two southern rows.
  const int32_t boundary = editrecs::Pline(
      {{500000, 4000000}, {500050, 4000000}, {500050, 4000060}, {500000, 4000060}});
  ASSERT_NE(boundary, 0);
  ASSERT_EQ(DN_DemInput(1, 0, boundary, path.c_str()), 0);
  std::map<int32_t, Xyz> points = Points();
  ASSERT_EQ(points.size(), 4u);
  EXPECT_EQ(points[1].x, 500010);
  EXPECT_EQ(points[2].y, 4000050);
  EXPECT_EQ(points[3].x, 500040);
  EXPECT_EQ(points[4].y, 4000050);
}

TEST_F(Dem, LockedLayerAndHostAbort) {
  const std::string path = dir_.Write("small.dem", demfile::Text(SmallGrid()));
  int32_t error = 0;
  const int locked = layer_Add("LOCKED", 1, 1, 0, 1, 2, 1, 0, &error);
  EXPECT_EQ(DN_DemInput(1, locked, 0, path.c_str()), -1);
  EXPECT_TRUE(Points().empty());
  // The abort poll is throttled: a larger grid reaches it.
  demfile::Grid g;
  g.columns = g.rows = 20;
  g.values.assign(400, 7);
  const std::string large = dir_.Write("large.dem", demfile::Text(g));
  FakeHost::Get().abortAnswer = 1;
  EXPECT_EQ(dem_Input(large.c_str(), 1, 0, 0), 1);
  EXPECT_LT(Points().size(), 400u);
}

// gdal_translate -of XYZ of our file gives the same grid points (its voids left out).
TEST_F(Dem, PointsAgreeWithGdal) {
  if (std::system("command -v gdal_translate >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "gdal_translate is not installed";
  demfile::Grid g = SmallGrid();
  g.columns = 7;
  g.rows = 9;
  g.values.clear();
  for (int c = 0; c < g.columns; ++c)
    for (int r = 0; r < g.rows; ++r)
      g.values.push_back((c * 37 + r * 11) % 50 - 10);
  g.values[20] = kDemVoid;
  const std::string path = dir_.Write("grid.dem", demfile::Text(g));
  const std::string xyz = dir_ / "grid.xyz";
  const std::string command =
      "gdal_translate -q -of XYZ '" + path + "' '" + xyz + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<std::tuple<double, double, double>> gdal, ours;
  FILE *f = std::fopen(xyz.c_str(), "r");
  ASSERT_NE(f, nullptr);
  double x, y, z;
  while (std::fscanf(f, "%lf %lf %lf", &x, &y, &z) == 3)
    if (z != kDemVoid)
      gdal.emplace_back(x, y, z);
  std::fclose(f);
  ASSERT_EQ(DN_DemInput(1, 0, 0, path.c_str()), 0);
  for (const auto &[n, p] : Points())
    ours.emplace_back(p.x, p.y, p.z);
  std::sort(gdal.begin(), gdal.end());
  std::sort(ours.begin(), ours.end());
  ASSERT_EQ(ours.size(), static_cast<std::size_t>(g.columns * g.rows - 1));
  ASSERT_EQ(gdal.size(), ours.size());
  for (std::size_t k = 0; k < ours.size(); ++k) {
    EXPECT_NEAR(std::get<0>(ours[k]), std::get<0>(gdal[k]), 1e-6) << k;
    EXPECT_NEAR(std::get<1>(ours[k]), std::get<1>(gdal[k]), 1e-6) << k;
    EXPECT_NEAR(std::get<2>(ours[k]), std::get<2>(gdal[k]), 1e-4) << k;
  }
}

} // namespace
