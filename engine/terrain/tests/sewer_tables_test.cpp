// Size tables and rainfall tables, read from a support folder of the search path.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core/runtime/engine.h"
#include "terrain/hydro.h"
#include "terrain/sewer.h"
#include "testing/engine_fixture.h"

namespace {

using corvex::testing::TempDir;

class Tables : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = path_GetSupportDir();
    path_SetSupportDir(dir_.path().string().c_str());
  }
  void TearDown() override { path_SetSupportDir(saved_.c_str()); }
  TempDir dir_;
  std::string saved_;
};

TEST_F(Tables, SizeTableKeysAndValueCounts) {
  dir_.Write("dnpipe.siz", "# pipe sizes\r\n"
                           "\r\n"
                           "   \t \r\n"
                           "C/12 INCH/ 1.0 0.5\r\n"
                           "C/12 inch/ 9 9\r\n"
                           "A/ARCH1/ 6.8 4 1.8 1 4 5\r\n");
  double v[10] = {};
  int count = -1;
  // The key runs to the second slash and matches without regard to case; the first wins.
  ASSERT_EQ(sewer_ReadSizeTable("dnpipe.siz", "C/12 inch", 7, v, &count), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(v[0], 1.0);
  EXPECT_EQ(v[1], 0.5);
  // One slash only: the key ends at the first blank.
  EXPECT_EQ(sewer_ReadSizeTable("dnpipe.siz", "R/BOX 4X2", 2, v, &count), 0);
  dir_.Write("dnnode.siz", "R/BOX4X2 4 2 0 0 0 0 0 0 0 0 11 12\n");
  ASSERT_EQ(sewer_ReadSizeTable("dnnode.siz", "r/box4x2", 2, v, &count), 1);
  EXPECT_EQ(count, 2); // fewer asked than the line has
  EXPECT_EQ(v[0], 4);
  EXPECT_EQ(v[1], 2);
  // At most ten values are read from a line.
  ASSERT_EQ(sewer_ReadSizeTable("dnnode.siz", "R/BOX4X2", 20, v, &count), 1);
  EXPECT_EQ(count, 10);
  // Fewer on the line than asked: what there is.
  ASSERT_EQ(sewer_ReadSizeTable("dnpipe.siz", "A/ARCH1", 7, v, &count), 1);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(v[5], 5);
  // Not found, no file.
  EXPECT_EQ(sewer_ReadSizeTable("dnpipe.siz", "C/15 INCH", 7, v, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(sewer_ReadSizeTable("dnpipe_m.siz", "C/12 INCH", 7, v, &count), 0);
}

TEST_F(Tables, ALongCommentIsOneLine) {
  // A comment over 127 characters: its tail is not read as a line of its own.
  std::string comment = "#" + std::string(140, 'x') + " C/TAIL/ 7\n";
  dir_.Write("dnpipe.siz", comment + "C/12/ 1\n");
  double v[2] = {};
  int count = 0;
  EXPECT_EQ(sewer_ReadSizeTable("dnpipe.siz", "C/TAIL", 2, v, &count), 0);
  EXPECT_EQ(sewer_ReadSizeTable("dnpipe.siz", "C/12", 2, v, &count), 1);

  // In a rainfall table such a line is counted once.
  dir_.Write("long.rnf", comment + "2 5\n5 1 2\n");
  double value = 0;
  int lines = 0;
  ASSERT_EQ(hydro_ReadRainfallTable("long.rnf", 0, 100, 5, &value, &lines), 0);
  EXPECT_EQ(lines, 3);
  EXPECT_EQ(value, 2);
}

class Rainfall : public Tables {
protected:
  void SetUp() override {
    Tables::SetUp();
    dir_.Write("city.rnf", "# intensities\r\n"
                           "2 5 10 25\r\n"
                           "5 5 6 7 8\r\n"
                           "\r\n"
                           "10 4 5 6 7\r\n"
                           "30 2 2.5 3 3.5\r\n"
                           "60 1.2 1.5 1.8 2.1\r\n"
                           "total\r\n"
                           "# depths\r\n"
                           "60 2 3 4 5\r\n"
                           "1440 4 5 6 7\r\n");
  }
  int Read(int mode, double duration, int key) {
    return hydro_ReadRainfallTable("city.rnf", mode, duration, key, &value, &lines);
  }
  double value = -1;
  int lines = -1;
};

TEST_F(Rainfall, IntensitiesBetweenAndBeyondTheRows) {
  // Key 10 at 20: between 6 (at 10) and 3 (at 30), f = ln 2 / ln 3, 6^(1-f) 3^f.
  ASSERT_EQ(Read(0, 20, 10), 0);
  EXPECT_NEAR(value, 3.874561, 1e-6);
  EXPECT_EQ(lines, 6);
  // Key 2 at 7: between 5 and 4, f = ln 1.4 / ln 2.
  ASSERT_EQ(Read(0, 7, 2), 0);
  EXPECT_NEAR(value, 4.486703, 1e-6);
  EXPECT_EQ(lines, 5);
  // Shorter than the first row: its value. A row's own duration: that row.
  ASSERT_EQ(Read(0, 2, 25), 0);
  EXPECT_EQ(value, 8);
  ASSERT_EQ(Read(0, 30, 5), 0);
  EXPECT_EQ(value, 2.5);
  // Longer than the last: the last value, read to the "TOTAL" line (not counted).
  ASSERT_EQ(Read(0, 120, 25), 0);
  EXPECT_EQ(value, 2.1);
  EXPECT_EQ(lines, 7);
}

TEST_F(Rainfall, TotalsOnlyOnAnExactDuration) {
  ASSERT_EQ(Read(1, 60, 5), 0);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(lines, 9); // every line up to it but "total"
  ASSERT_EQ(Read(1, 1440, 25), 0);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(Read(1, 60.0001, 5), corvex::kRainNoTotal);
  EXPECT_EQ(value, 0);

  // Without a TOTAL line: 1104 in total mode, read to the end in intensity mode.
  dir_.Write("short.rnf", "2 5\n5 1 2\n10 0.5 1\n");
  EXPECT_EQ(hydro_ReadRainfallTable("short.rnf", 1, 5, 5, &value, &lines), corvex::kRainNoTotal);
  ASSERT_EQ(hydro_ReadRainfallTable("short.rnf", 0, 50, 5, &value, &lines), 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(lines, 3);
}

TEST_F(Rainfall, Failures) {
  EXPECT_EQ(Read(0, 20, 50), corvex::kRainNoKey);
  EXPECT_EQ(hydro_ReadRainfallTable("none.rnf", 0, 20, 10, &value, &lines), corvex::kRainNoFile);
  struct Case {
    const char *text;
    int code;
  } cases[] = {
      {"# no header\nx y\n", corvex::kRainBadLine}, // header without numbers
      {"2 5\n5 1\n", corvex::kRainBadLine},         // too few values for key 5's column
      {"2 5\n0 1 2\n10 3 4\n", 0},                  // a 0 duration only gives the value
      {"5 2 5\n5 1 7\n", 0},                        // the first of two equal keys
  };
  for (const Case &c : cases) {
    dir_.Write("bad.rnf", c.text);
    EXPECT_EQ(hydro_ReadRainfallTable("bad.rnf", 0, 1, 5, &value, &lines), c.code) << c.text;
  }
  dir_.Write("bad.rnf", "5 2 5\n5 1 7\n");
  ASSERT_EQ(hydro_ReadRainfallTable("bad.rnf", 0, 1, 5, &value, &lines), 0);
  EXPECT_EQ(value, 1);
}

} // namespace
