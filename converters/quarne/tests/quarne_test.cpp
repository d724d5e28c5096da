#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quarne.h"

namespace {

class QuarneTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "quarneXXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    job_ = dir_ + "/A.JOB";
    raw_ = dir_ + "/A.RAW";
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Converts `job` and answers the RAW text with "|" for each CR LF.
  std::string Run(const std::string& job, int header, int separator, int expect = 1) {
    Write(job_, job);
    EXPECT_EQ(Quarne(job_.c_str(), raw_.c_str(), header, separator, &badLine_, sizeof badText_,
                     badText_),
              expect);
    std::string raw = Read(raw_);
    std::string shown;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw.compare(i, 2, "\r\n") == 0) {
        shown += '|';
        ++i;
      } else {
        shown += raw[i];
      }
    }
    return shown;
  }

  std::string dir_, job_, raw_;
  int badLine_ = -5;
  char badText_[32] = "untouched";
};

}  // namespace

TEST_F(QuarneTest, WorkedExampleIsByteExact) {
  Write(job_, "50=ROAD1\r\n2=ST1\r\n3=1.50\r\n61=FS\r\n5=101\r\n7=123.4560\r\n");
  ASSERT_EQ(Quarne(job_.c_str(), raw_.c_str(), 1, 5, &badLine_, 32, badText_), 1);
  EXPECT_EQ(Read(raw_),
            ";Converted from JOB to RAW by OV Fenwray 2.0\r\n"
            ";Activity separator label: 5\r\n"
            "50=ROAD1\r\n"
            "61=10\r\n"
            "61=0\r\n"
            "5=ST1\r\n"
            "3=1.50\r\n"
            "61=FS\r\n"
            "5=101\r\n"
            "7=123.4560\r\n");
  EXPECT_EQ(badLine_, -5);
  EXPECT_STREQ(badText_, "untouched");
}

TEST_F(QuarneTest, LineRules) {
  struct Case {
    const char* job;
    int separator;
    const char* raw;
  } cases[] = {
      // a later separator line gets its 61=3
      {"50=ROAD1\n2=ST1\n3=1.50\n61=FS\n5=101\n7=123.4560\n5=102\n", 5,
       "50=ROAD1|61=10|61=0|5=ST1|3=1.50|61=FS|5=101|7=123.4560|61=3|5=102|"},
      // an activity 10 after the job name is not repeated, by number or letters
      {"50=ROAD1\n61=10\n5=1\n", 5, "50=ROAD1|61=10|61=3|5=1|"},
      {"50=ROAD1\n61=PR\n5=1\n", 5, "50=ROAD1|61=10|61=3|5=1|"},
      // another activity after the job name stays, with the line after it raw
      {"50=ROAD1\n61=FS\n5=1\n5=2\n", 5, "50=ROAD1|61=10|61=FS|5=1|61=3|5=2|"},
      // the job name as the last line gets no 61=10
      {"4=X\n50=ROAD1\n", 0, "4=X|50=ROAD1|"},
      {"62=BS1\n", 0, "61=1|5=BS1|"},
      {"2=ST 9\n", 5, "61=0|5=ST 9|"},
      // the line after an activity run is written as it is, even a station
      {"61=BS\n61=7\n2=ST1\n5=3\n", 5, "61=BS|61=7|2=ST1|61=3|5=3|"},
      {"61=SS\n50=J\n4=A\n", 0, "61=SS|50=J|4=A|"},
      {"61=SS\n", 0, "61=SS|"},
      {"61=SS\n61=FS\n", 0, "61=SS|61=FS|"},
      // no separator label: no 61=3 at all
      {"5=1\n5=2\n", 0, "5=1|5=2|"},
      // free labels count as label 90
      {"95=x\n90=y\n", 90, "61=3|95=x|61=3|90=y|"},
      // long lines are cut to 67 characters
      {"0=12345678901234567890123456789012345678901234567890123456789012345678901234567890\n", 0,
       "0=12345678901234567890123456789012345678901234567890123456789012345|"},
      {"", 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Run(c.job, 0, c.separator), c.raw) << c.job;
}

TEST_F(QuarneTest, EmptyJobGivesOnlyTheHeader) {
  EXPECT_EQ(Run("", 1, 0),
            ";Converted from JOB to RAW by OV Fenwray 2.0|;Activity separator label: 0|");
}

TEST_F(QuarneTest, BadTokenGivesItsLineAndMarker) {
  EXPECT_EQ(Run("5=1\n\n37=100.0x\n4=A\n", 0, 0, 0), "");
  EXPECT_EQ(badLine_, 3);
  EXPECT_STREQ(badText_, "-->x<--");

  EXPECT_EQ(Run("61=FS\n;note\n", 0, 0, 0), "");
  EXPECT_EQ(badLine_, 2);
  EXPECT_STREQ(badText_, "-->;<--");

  // after a job name, after an activity run, at the first line
  EXPECT_EQ(Run("50=J\n 5=1\n", 0, 0, 0), "");
  EXPECT_EQ(badLine_, 2);
  EXPECT_STREQ(badText_, "--> <--");
  EXPECT_EQ(Run("32=5\n", 0, 0, 0), "");
  EXPECT_EQ(badLine_, 1);
  EXPECT_STREQ(badText_, "-->3<--");

  // the text is cut to the caller's buffer; no buffer, no text
  Write(job_, "5=1\n3=1x\n");
  char small[4] = "abc";
  int line = 0;
  EXPECT_EQ(Quarne(job_.c_str(), raw_.c_str(), 0, 0, &line, 4, small), 0);
  EXPECT_EQ(line, 2);
  EXPECT_STREQ(small, "-->");
  EXPECT_EQ(Quarne(job_.c_str(), raw_.c_str(), 0, 0, &line, 0, small), 0);
  EXPECT_STREQ(small, "-->");
  EXPECT_EQ(Quarne(job_.c_str(), raw_.c_str(), 0, 0, nullptr, 10, nullptr), 0);
}

TEST_F(QuarneTest, FailedConversionKeepsTheEarlierRaw) {
  Write(raw_, "OLD RAW\r\n");
  chmod(raw_.c_str(), 0640);
  Write(job_, "5=1\n4=A\n5=2\n3=1.\n");
  EXPECT_EQ(Quarne(job_.c_str(), raw_.c_str(), 1, 5, &badLine_, 32, badText_), 0);
  EXPECT_EQ(Read(raw_), "OLD RAW\r\n");
  EXPECT_EQ(badLine_, 4);
  EXPECT_STREQ(badText_, "-->.<--");
  // nothing is left beside it
  EXPECT_EQ(std::system(("test $(ls -A '" + dir_ + "' | wc -l) -eq 2").c_str()), 0);

  // a good conversion replaces it and keeps its permissions
  Write(job_, "5=1\n");
  EXPECT_EQ(Quarne(job_.c_str(), raw_.c_str(), 0, 0, &badLine_, 32, badText_), 1);
  EXPECT_EQ(Read(raw_), "5=1\r\n");
  struct stat st {};
  ASSERT_EQ(stat(raw_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(QuarneTest, ANewRawGetsTheModeTheUmaskGives) {
  Write(job_, "5=1\n");
  for (const mode_t mask : {mode_t{077}, mode_t{002}}) {
    std::remove(raw_.c_str());
    const mode_t old = umask(mask);
    const int ok = Quarne(job_.c_str(), raw_.c_str(), 0, 0, &badLine_, 32, badText_);
    umask(old);
    ASSERT_EQ(ok, 1);
    struct stat st {};
    ASSERT_EQ(stat(raw_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask) << std::oct << mask;
  }
  // An existing one keeps its own, whatever the umask.
  chmod(raw_.c_str(), 0604);
  const mode_t old = umask(077);
  EXPECT_EQ(Quarne(job_.c_str(), raw_.c_str(), 0, 0, &badLine_, 32, badText_), 1);
  umask(old);
  struct stat st {};
  ASSERT_EQ(stat(raw_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);
}

TEST_F(QuarneTest, AFailedWriteKeepsTheEarlierRawWhole) {
  Write(raw_, "OLD RAW\r\n");
  std::string job;
  for (int i = 1; i <= 4000; ++i) job += "5=" + std::to_string(i) + "\n4=CODE\n37=1000.000\n38=2000.000\n";
  Write(job_, job);
  // A file-size limit stands in for a full disk: the write fails with EFBIG, also as root.
  rlimit before {};
  getrlimit(RLIMIT_FSIZE, &before);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 8 * 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  const int ok = Quarne(job_.c_str(), raw_.c_str(), 1, 5, &badLine_, 32, badText_);
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(Read(raw_), "OLD RAW\r\n");
  EXPECT_EQ(std::system(("test $(ls -A '" + dir_ + "' | wc -l) -eq 2").c_str()), 0);
}

TEST_F(QuarneTest, FilesThatCannotBeOpenedLeaveTheOutputsUntouched) {
  EXPECT_EQ(Quarne((dir_ + "/MISSING.JOB").c_str(), raw_.c_str(), 1, 0, &badLine_, 32, badText_), 0);
  EXPECT_EQ(Quarne(dir_.c_str(), raw_.c_str(), 1, 0, &badLine_, 32, badText_), 0);
  Write(job_, "32=1\n");
  EXPECT_EQ(Quarne(job_.c_str(), (dir_ + "/no/such/A.RAW").c_str(), 1, 0, &badLine_, 32, badText_),
            0);
  EXPECT_EQ(Quarne(nullptr, raw_.c_str(), 1, 0, &badLine_, 32, badText_), 0);
  EXPECT_EQ(Quarne(job_.c_str(), nullptr, 1, 0, &badLine_, 32, badText_), 0);
  EXPECT_EQ(badLine_, -5);
  EXPECT_STREQ(badText_, "untouched");
  struct stat st {};
  EXPECT_NE(stat(raw_.c_str(), &st), 0);
}

TEST_F(QuarneTest, PackedFileSplitsBeforeScanning) {
  EXPECT_EQ(Run("50=ROAD1 2=ST1 3=1.50\r\n61=FS 5=101 7=123.4560\r\n5=102 4=TREE OAK 37=1.5\r\n",
                0, 5),
            "50=ROAD1|61=10|61=0|5=ST1|3=1.50|61=FS|5=101|7=123.4560|61=3|5=102|4=TREE OAK|"
            "37=1.5|");
  // error lines count the split lines
  unlink(raw_.c_str());
  EXPECT_EQ(Run("50=ROAD1 2=ST1 3=1.50\n61=FS 5=101 7=123.4560x\n", 0, 5, 0), "");
  EXPECT_EQ(badLine_, 6);
  EXPECT_STREQ(badText_, "-->x<--");
}

// A job of several thousand observations: set-ups of one backsight and
// twenty foresights each, the values worked out from the observation number
// so that any line can be told by hand.
namespace {

std::string Angle(int k) {  // ddd.mmss, k seconds of arc past 0
  int s = k % 1296000;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d.%02d%02d", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

std::string Millimetres(long mm) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld.%03ld", mm / 1000, mm % 1000);
  return buf;
}

std::string FieldJob(int setups) {
  std::string job = "50=SURVEY7\n51=2024.0315\n52=08:30:00\n23=2111\n";
  for (int st = 0; st < setups; ++st) {
    job += "2=STN" + std::to_string(st + 1) + "\n";
    job += "3=" + Millimetres(1500 + st % 7 * 10) + "\n";
    job += "62=STN" + std::to_string(st) + "\n";
    job += "7=0.0000\n";
    for (int i = 0; i < 20; ++i) {
      int n = st * 20 + i;  // observation number
      if (i == 10)
        job += "61=SS\n";
      job += "5=" + std::to_string(1000 + n) + "\n";
      job += "4=" + std::string(n % 3 == 0 ? "TREE" : n % 3 == 1 ? "FENCE" : "") + "\n";
      job += "6=" + Millimetres(1300 + n % 5 * 100) + "\n";
      job += "7=" + Angle(n * 4567) + "\n";
      job += "8=" + Angle(324000 + n % 90 * 60) + "\n";
      job += "9=" + Millimetres(5000 + n * 37 % 95000) + "\n";
      if (n % 100 == 99)
        job += "0=CHECK " + std::to_string(n) + "\n";
    }
  }
  return job;
}

}  // namespace

TEST_F(QuarneTest, FieldJobOfThousandsOfObservations) {
  const int setups = 150;  // 3000 observations
  std::string job = FieldJob(setups);
  Write(job_, job);
  ASSERT_EQ(Quarne(job_.c_str(), raw_.c_str(), 1, 5, &badLine_, 32, badText_), 1);
  std::vector<std::string> raw;
  std::istringstream in(Read(raw_));
  for (std::string line; std::getline(in, line);) {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r');
    line.pop_back();
    raw.push_back(line);
  }
  // Header 2 + job lines 4 + 61=10; per set-up 2+1 (station) + 1 (height) + 2 (backsight)
  // + 1 (angle) and per observation 6 lines, one 61=3 for each observation but the first
  // after the activity line, the 61=SS itself; 30 check notes in all.
  ASSERT_EQ(raw.size(), 2u + 4 + 1 + setups * (6 + 20 * 6 + 19 + 1) + 30);

  // First lines, by hand.
  const char* head[] = {";Converted from JOB to RAW by OV Fenwray 2.0",
                        ";Activity separator label: 5",
                        "50=SURVEY7",
                        "61=10",
                        "51=2024.0315",
                        "52=08:30:00",
                        "23=2111",
                        "61=0",
                        "5=STN1",
                        "3=1.500",
                        "61=1",
                        "5=STN0",
                        "7=0.0000",
                        "61=3",
                        "5=1000",
                        "4=TREE",
                        "6=1.300",
                        "7=0.0000",
                        "8=90.0000",
                        "9=5.000",
                        "61=3",
                        "5=1001",
                        "4=FENCE",
                        "6=1.400",
                        "7=1.1607",
                        "8=90.0100",
                        "9=5.037"};
  for (std::size_t i = 0; i < std::size(head); ++i)
    EXPECT_EQ(raw[i], head[i]) << "line " << i + 1;

  // STN76 (set-up 75, observations 1500 to 1519) begins after 7 lines, 75 set-ups of
  // 146 lines and the 15 notes of observations 99, 199, ... 1499.
  const std::size_t s76 = 7 + 75 * 146 + 15;
  const char* setup76[] = {"61=0", "5=STN76", "3=1.550", "61=1", "5=STN75", "7=0.0000", "61=3",
                           "5=2500", "4=TREE", "6=1.300",
                           // 1500 * 4567 = 6850500" = 1902 d 55' 0"; less 5 turns: 102 d 55' 0"
                           "7=102.5500",
                           // 1500 % 90 = 60 minutes past 90 d
                           "8=91.0000",
                           // 1500 * 37 % 95000 = 55500 mm, plus 5 m
                           "9=60.500"};
  for (std::size_t i = 0; i < std::size(setup76); ++i)
    EXPECT_EQ(raw[s76 + i], setup76[i]) << "line " << s76 + i + 1;

  // Observation 1510, the eleventh of STN76: the side-shot activity comes first and its
  // point number follows raw, without 61=3.
  const std::size_t ss = s76 + 6 + 10 * 7;
  const char* sideShot[] = {"61=SS", "5=2510", "4=FENCE", "6=1.300",
                            // 1510 * 4567 = 6896170" = 1915 d 36' 10"; less 5 turns
                            "7=115.3610",
                            // 1510 % 90 = 70 minutes: 91 d 10'
                            "8=91.1000",
                            // 1510 * 37 = 55870 mm, plus 5 m
                            "9=60.870", "61=3", "5=2511"};
  for (std::size_t i = 0; i < std::size(sideShot); ++i)
    EXPECT_EQ(raw[ss + i], sideShot[i]) << "line " << ss + i + 1;

  // The last observation, 2999, carries a check note and ends the file.
  const char* tail[] = {"61=3", "5=3999", "4=", "6=1.700",
                        // 2999 * 4567 = 13696433" = 3804 d 33' 53"; less 10 turns: 204 d 33' 53"
                        "7=204.3353",
                        // 2999 % 90 = 29 minutes
                        "8=90.2900",
                        // 2999 * 37 = 110963, % 95000 = 15963 mm, plus 5 m
                        "9=20.963", "0=CHECK 2999"};
  for (std::size_t i = 0; i < std::size(tail); ++i)
    EXPECT_EQ(raw[raw.size() - std::size(tail) + i], tail[i]);
}
