// GDAL's seed design files (Debian package gdal-data), when they are installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "elements.h"
#include "slots.h"

using namespace dgntest;

namespace {

const char kSeed2d[] = "/usr/share/gdal/seed_2d.dgn";
const char kSeed3d[] = "/usr/share/gdal/seed_3d.dgn";

}  // namespace

class SeedTest : public DgnTest {
 protected:
  void Need(const char *seed) {
    if (!std::filesystem::exists(seed))
      GTEST_SKIP() << seed << " is not installed (package gdal-data)";
  }
};

TEST_F(SeedTest, TwoDimensionalSeed) {
  Need(kSeed2d);
  const int16_t h = dgnOpenR(kSeed2d, 0);
  ASSERT_EQ(h, 1);
  DgnFileHeader fh;
  ASSERT_EQ(dgnGetFileHeader(h, &fh), 0);
  EXPECT_EQ(fh.dimension, 2);
  EXPECT_STREQ(fh.units, "ft");
  EXPECT_EQ(fh.uorPerMaster, 120.0);
  EXPECT_NEAR(fh.origin[0], 2082328.4666667, 1e-6);
  EXPECT_EQ(fh.origin[1], 5579064.25);
  EXPECT_EQ(fh.origin[2], 0.0);
  EXPECT_EQ(dgnClose(h), 0);
}

TEST_F(SeedTest, ThreeDimensionalSeed) {
  Need(kSeed3d);
  int16_t h = dgnOpenR(kSeed3d, 0);
  ASSERT_EQ(h, 1);
  DgnFileHeader fh;
  ASSERT_EQ(dgnGetFileHeader(h, &fh), 0);
  EXPECT_EQ(fh.dimension, 3);
  EXPECT_STREQ(fh.units, "m");
  EXPECT_EQ(fh.uorPerMaster, 1000.0);
  for (double o : fh.origin)
    EXPECT_EQ(o, 0.0);
  // The file ends at byte 2048 without an end-of-design word.
  EXPECT_EQ(draxel::g_slots[0].endOfDesign, 2048);
  EXPECT_EQ(dgnClose(h), 0);

  h = dgnOpenR(kSeed3d, 1);
  ASSERT_EQ(h, 1);
  EXPECT_TRUE(draxel::g_slots[0].symbology);
  EXPECT_EQ(draxel::g_slots[0].filePosition, 0);
  EXPECT_EQ(dgnClose(h), 0);
}

TEST_F(SeedTest, CopiesOfTheSeedsAreExact) {
  Need(kSeed2d);
  Need(kSeed3d);
  for (const char *seed : {kSeed2d, kSeed3d}) {
    const std::string made = Path("made.dgn");
    const int16_t h = dgnOpenCreate(made.c_str(), seed);
    ASSERT_EQ(h, 1) << seed;
    EXPECT_EQ(ReadFile(made), ReadFile(seed)) << seed;
    EXPECT_EQ(dgnClose(h), 0);
    EXPECT_EQ(ReadFile(made), ReadFile(seed)) << seed;
  }
}

TEST_F(SeedTest, SeedsHoldNothingToDeliver) {
  Need(kSeed2d);
  Need(kSeed3d);
  for (const char *seed : {kSeed2d, kSeed3d}) {
    for (int16_t view : {0, 1}) {
      const int16_t h = dgnOpenR(seed, view);
      ASSERT_EQ(h, 1) << seed;
      EXPECT_EQ(WalkAll(h).results, std::vector<int>{-99}) << seed << " view " << view;
      EXPECT_EQ(dgnClose(h), 0);
    }
  }
}

// The seed files the build ships beside the programs, written by make_seeds: metres with
// millimetre sub-units (1000 UORs a metre), the global origin at 0 and so the design plane
// from -2147483.648 to 2147483.648 m, nothing in them, and every view showing every level.
class ShippedSeedTest : public DgnTest {
 protected:
  static std::string Shipped(int dimension) {
    return dimension == 3 ? DRAXEL_SEED_DIR "/seed_3d.dgn" : DRAXEL_SEED_DIR "/seed_2d.dgn";
  }
};

TEST_F(ShippedSeedTest, HeadersOfBothSeeds) {
  for (int dimension : {2, 3}) {
    SCOPED_TRACE(dimension);
    const std::string seed = Shipped(dimension);
    const int16_t h = dgnOpenR(seed.c_str(), 0);
    ASSERT_EQ(h, 1);
    DgnFileHeader fh;
    ASSERT_EQ(dgnGetFileHeader(h, &fh), 0);
    EXPECT_EQ(fh.dimension, dimension);
    EXPECT_STREQ(fh.units, "m");
    EXPECT_EQ(fh.uorPerMaster, 1000.0);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_EQ(fh.origin[axis], 0.0);
      EXPECT_EQ(fh.planeLow[axis], -2147483.648);
      EXPECT_EQ(fh.planeHigh[axis], 2147483.648);
    }
    EXPECT_EQ(WalkAll(h).results, std::vector<int>{-99});
    EXPECT_EQ(dgnClose(h), 0);
    // a header element of 768 words, the end-of-design word, zeros to the end of the block
    const Bytes bytes = ReadFile(seed);
    ASSERT_EQ(bytes.size(), 2048u);
    EXPECT_EQ(bytes[0], dimension == 3 ? 0xC8 : 0x08);
    EXPECT_EQ(bytes[1214], dimension == 3 ? 0x40 : 0); // the 3D flag GDAL reads
    EXPECT_EQ(bytes[1], 9);
    EXPECT_EQ(bytes[2] | bytes[3] << 8, 766);
    EXPECT_EQ(bytes[1536] | bytes[1537] << 8, 0xFFFF);
  }
}

// A file made from each seed takes elements, and reads them back in every view: an element
// on level 63 at the plane's far corner, a line at 1 mm.
TEST_F(ShippedSeedTest, FilesMadeFromThemShowEveryLevelInEveryView) {
  for (int dimension : {2, 3}) {
    SCOPED_TRACE(dimension);
    const std::string made = Path("made" + std::to_string(dimension) + ".dgn");
    const int16_t h = dgnOpenCreate(made.c_str(), Shipped(dimension).c_str());
    ASSERT_EQ(h, 1);
    DgnEntity line{};
    line.type = 3;
    line.level = 63;
    line.body.line.start[0] = -2147483.6;
    line.body.line.start[1] = 2147483.6;
    line.body.line.end[0] = 0.001;
    line.body.line.end[2] = dimension == 3 ? -2.5 : 0.0;
    ASSERT_EQ(dgnEntWrite(h, &line), 0);
    ASSERT_EQ(dgnClose(h), 0);
    for (int16_t view = 0; view <= 8; ++view) {
      const int16_t r = dgnOpenR(made.c_str(), view);
      ASSERT_EQ(r, 1);
      const Walk w = WalkAll(r);
      ASSERT_EQ(w.results, (std::vector<int>{3, -99})) << "view " << view;
      const auto &l = w.records[0].body.line;
      EXPECT_EQ(w.records[0].level, 63);
      EXPECT_NEAR(l.start[0], -2147483.6, 1e-9);
      EXPECT_NEAR(l.start[1], 2147483.6, 1e-9);
      EXPECT_NEAR(l.end[0], 0.001, 1e-9);
      EXPECT_EQ(l.end[2], dimension == 3 ? -2.5 : 0.0);
      EXPECT_EQ(dgnClose(r), 0);
    }
  }
}
