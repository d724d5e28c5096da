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
