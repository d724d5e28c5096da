#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <csignal>
#include <string>
#include <vector>

#include "builtin.h"
#include "platform/escape.h"
#include "platform/messages.h"
#include "suite_testing/temp_dir.h"
#include "suite_testing/write_failure.h"

using suite_testing::ReadText;
using suite_testing::TempDir;
using suite_testing::WriteText;
using zennor::Format;

namespace {

struct Recorder : zennor::Progress {
  void Caption(std::string_view text) override { captions.emplace_back(text); }
  void Count(int count) override { counts.push_back(count); }
  std::vector<std::string> captions;
  std::vector<int> counts;
};

std::string PointLines(int number, const std::string& description = "") {
  std::string s = "5=" + std::to_string(number) + "\n37=" + std::to_string(number * 10) + "\n38=1.5\n";
  if (!description.empty()) s += "4=" + description + "\n";
  return s + "61=0\n";
}

class BuiltinTest : public ::testing::Test {
 protected:
  zennor::ConvertResult Convert(const std::string& text, Format format) {
    WriteText(source, text);
    return zennor::ConvertBuiltin(source, destination, format, progress);
  }
  TempDir dir;
  std::string source = dir.File("a.xyz");
  std::string destination = dir.File("a.out");
  Recorder progress;
  platform::RecordingMessageSink sink;
  platform::ScopedMessageSink scoped{sink};
};

}  // namespace

TEST(BuiltinFormat, EachFormatsThreeParts) {
  zennor::Point p;
  p.number = 12;
  p.northing = 1000;
  p.easting = 2000;
  p.elevation = 100.5;
  p.description = "TREE";
  zennor::Point flat = p;
  flat.elevation = zennor::kUnset;
  struct Case {
    Format format;
    const char* withElevation;
    const char* withoutElevation;
  };
  const Case cases[] = {
      {Format::Civilsoft1, "STORE12,1000.000000,2000.000000,100.500000*TREE\r\n",
       "STORE12,1000.000000,2000.000000,-999999*TREE\r\n"},
      {Format::Civilsoft2, "12       1000.0000    2000.0000  100.5000 * TREE\r\n",
       "12       1000.0000    2000.0000           * TREE\r\n"},
      {Format::Geopak, "12,1000.000000,2000.000000,100.500000,TREE\r\n", "12,1000.000000,2000.000000,,TREE\r\n"},
      {Format::LewisLewis, "12,1000.000000,2000.000000,100.500000,TREE\r\n",
       "12,1000.000000,2000.000000,99999999,TREE\r\n"},
      {Format::Lietz, "12,1000.000000,2000.000000,100.500000,TREE,\r\n", "12,1000.000000,2000.000000,,TREE,\r\n"},
      {Format::LisCad, "12,1000.000000,2000.000000,100.500000,TREE\r\n", "12,1000.000000,2000.000000,,TREE\r\n"},
      {Format::Tds, "12,1000.000000,2000.000000,100.500000,TREE\r\n", "12,1000.000000,2000.000000,,TREE\r\n"},
      {Format::Wildsoft, "12,1000.000000,2000.000000,100.500000,TREE\r\n", "12,1000.000000,2000.000000,,TREE\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zennor::FormatName(c.format));
    EXPECT_EQ(zennor::FormatPoint(c.format, p), c.withElevation);
    EXPECT_EQ(zennor::FormatPoint(c.format, flat), c.withoutElevation);
  }
}

TEST(BuiltinFormat, DescriptionsAreCutPerFormat) {
  zennor::Point p;
  p.number = 1;
  p.northing = 0;
  p.easting = 0;
  p.description = "ABCDEFGHIJKL";
  EXPECT_EQ(zennor::FormatPoint(Format::Civilsoft1, p), "STORE1,0.000000,0.000000,-999999*ABCDEFGHIJ\r\n");
  EXPECT_EQ(zennor::FormatPoint(Format::Geopak, p), "1,0.000000,0.000000,,ABCDEFGHI\r\n");
  EXPECT_EQ(zennor::FormatPoint(Format::LisCad, p), "1,0.000000,0.000000,,ABCDEFGHIJKL\r\n");
}

TEST(LabelLine, Forms) {
  struct Case {
    const char* line;
    bool ok;
    long label;
    const char* value;
  } const cases[] = {
      {"5=12", true, 5, "12"},      {"  +37=100.5", true, 37, "100.5"}, {"-3=x", true, -3, "x"},
      {"\t4=A B=C", true, 4, "A B=C"}, {"4=", true, 4, ""},            {"5 =12", false, 0, ""},
      {"=12", false, 0, ""},        {"x5=1", false, 0, ""},            {"+=1", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    long label = 0;
    std::string_view value;
    ASSERT_EQ(zennor::ParseLabelLine(c.line, label, value), c.ok);
    if (c.ok) {
      EXPECT_EQ(label, c.label);
      EXPECT_EQ(value, c.value);
    }
  }
  long label = 0;
  std::string_view value;
  const std::string longValue = "4=" + std::string(100, 'x');
  ASSERT_TRUE(zennor::ParseLabelLine(longValue, label, value));
  EXPECT_EQ(value.size(), 79u);
}

TEST_F(BuiltinTest, SortsByNumberAndCountsOnlyClosedPoints) {
  EXPECT_EQ(Convert("5=7\n37=100\n38=200\n61=0\n5=3\n37=10\n38=20\n", Format::Civilsoft1), zennor::ConvertResult::Done);
  EXPECT_EQ(ReadText(destination),
            "STORE3,10.000000,20.000000,-999999*\r\nSTORE7,100.000000,200.000000,-999999*\r\n");
  ASSERT_FALSE(progress.captions.empty());
  EXPECT_EQ(progress.captions.front(), "Points read:");
  EXPECT_EQ(progress.captions.back(), "Points written:");
  // The reading counter shows 1, then the writing counter 2.
  EXPECT_EQ(progress.counts, (std::vector<int>{1, 2}));
}

TEST_F(BuiltinTest, IncompletePointsAreDroppedAndEqualNumbersComeLastReadFirst) {
  const std::string text = "5=1\n37=1\n61=0\n"                      // no easting
                           "5=5\n37=1\n38=2\n4=FIRST\n61=0\n"
                           "5=5\n37=3\n38=4\n339=7.25\n4=SECOND\n61=0\n"
                           "37=1\n38=1\n61=0\n";                 // no number
  Convert(text, Format::Geopak);
  EXPECT_EQ(ReadText(destination), "5,3.000000,4.000000,7.250000,SECOND\r\n5,1.000000,2.000000,,FIRST\r\n");
}

TEST_F(BuiltinTest, CrLfSourcesReadAsLfOnes) {
  Convert("5=2\r\n337=1.5\r\n338=2.5\r\n4=TREE\r\n61=0\r\n", Format::LisCad);
  EXPECT_EQ(ReadText(destination), "2,1.500000,2.500000,,TREE\r\n");
}

TEST_F(BuiltinTest, NoCompletePointLeavesNoDestinationAndSaysSo) {
  const std::string nothing = "No points were written.\n" + source +
                              ": no point with a point number, a northing and an easting.";
  EXPECT_EQ(Convert("5=1\n37=1\n61=0\n", Format::Tds), zennor::ConvertResult::NoPoints);
  EXPECT_TRUE(dir.Names() == std::vector<std::string>{"a.xyz"});
  WriteText(destination, "earlier");
  // An empty source, and a binary one.
  Convert("", Format::Tds);
  Convert(std::string("\x7f"
                      "ELF\0\x02\x01\0\0\xff\xfe\n\x00=\x10",
                      16),
          Format::Lietz);
  EXPECT_EQ(ReadText(destination), "earlier");
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{nothing, nothing, nothing}));
  for (const auto &box : sink.Boxes())
    EXPECT_EQ(box.caption, "XYZ to Third Party Conversion");
}

TEST_F(BuiltinTest, FailuresNameTheFileAndTheReason) {
  EXPECT_EQ(zennor::ConvertBuiltin(dir.File("none.xyz"), destination, Format::Tds, progress),
            zennor::ConvertResult::Failed);
  WriteText(source, PointLines(1));
  EXPECT_EQ(zennor::ConvertBuiltin(source, dir.File("no/folder.txt"), Format::Tds, progress),
            zennor::ConvertResult::Failed);
  EXPECT_EQ(zennor::ConvertBuiltin(source, dir.Path(), Format::Tds, progress),
            zennor::ConvertResult::Failed);
  // A file that opens but cannot be read.
  EXPECT_EQ(zennor::ConvertBuiltin("/proc/self/mem", destination, Format::Tds, progress),
            zennor::ConvertResult::Failed);
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{
                              "Unable to open input file.\n" + dir.File("none.xyz") +
                                  ": No such file or directory",
                              "Unable to open output file.\n" + dir.File("no/folder.txt") +
                                  ": No such file or directory",
                              "Unable to open output file.\n" + dir.Path() + ": Is a directory",
                              "Unable to read input file.\n/proc/self/mem: Input/output error"}));
  for (const auto &box : sink.Boxes())
    EXPECT_EQ(box.caption, "XYZ to Third Party Conversion");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.xyz"}));
}

// Empty values are no values: an empty elevation takes the format's
// no-elevation form, an empty northing or easting leaves the point without
// one, and the summary says how many points could not be written.
TEST_F(BuiltinTest, EmptyValuesAreAbsentInEveryFormat) {
  const std::string text = "5=1\n37=10\n38=20\n339=\n4=A\n61=0\n"
                           "5=2\n37=10\n38=20\n339=0\n4=B\n61=0\n"
                           "5=3\n37=\n38=20\n39=5\n61=0\n"
                           "5=  \n37=1\n38=2\n61=0\n"
                           "5=4\n337=10\n338=\n";
  struct Case {
    Format format;
    std::string expected;
  } const cases[] = {
      {Format::Civilsoft1,
       "STORE1,10.000000,20.000000,-999999*A\r\nSTORE2,10.000000,20.000000,0.000000*B\r\n"},
      {Format::Civilsoft2, "STORE\r\n"
                           "1    "
                           " "
                           "     10.0000"
                           " "
                           "     20.0000"
                           " "
                           "         "
                           " * A\r\n"
                           "2    "
                           " "
                           "     10.0000"
                           " "
                           "     20.0000"
                           " "
                           "   0.0000"
                           " * B\r\n"},
      {Format::Geopak, "1,10.000000,20.000000,,A\r\n2,10.000000,20.000000,0.000000,B\r\n"},
      {Format::LewisLewis,
       "1,10.000000,20.000000,99999999,A\r\n2,10.000000,20.000000,0.000000,B\r\n"},
      {Format::Lietz,
       "1,1,1,1,1\r\n1,10.000000,20.000000,,A,\r\n2,10.000000,20.000000,0.000000,B,\r\n"},
      {Format::LisCad, "1,10.000000,20.000000,,A\r\n2,10.000000,20.000000,0.000000,B\r\n"},
      {Format::Tds, "1,10.000000,20.000000,,A\r\n2,10.000000,20.000000,0.000000,B\r\n"},
      {Format::Wildsoft, "1,10.000000,20.000000,,A\r\n2,10.000000,20.000000,0.000000,B\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(zennor::FormatName(c.format));
    sink.Clear();
    EXPECT_EQ(Convert(text, c.format), zennor::ConvertResult::Done);
    EXPECT_EQ(ReadText(destination), c.expected);
    EXPECT_EQ(sink.Texts(),
              (std::vector<std::string>{
                  "Points written: 2\nPoints skipped (no point number, northing or easting): 3"}));
  }
}

// A code that holds the field separator keeps the line's field count: LisCAD
// and TDS put it in quotes, the other comma formats (and Civilsoft 1 its "*")
// write a blank for the separator; Civilsoft 2 is in columns and keeps it.
// The cut comes first, so a separator cut away changes nothing.
TEST_F(BuiltinTest, CodesWithTheSeparatorKeepTheFieldCount) {
  const std::string text =
      PointLines(1, "WALL, N*E") + PointLines(2, "6\" PIPE") + PointLines(3, "ABCDEFGHIJ,K");
  const std::string a = ",10.000000,1.500000,";
  const std::string b = ",20.000000,1.500000,";
  const std::string c = ",30.000000,1.500000,";
  struct Case {
    Format format;
    std::string expected;
    int changed;
  } const cases[] = {
      {Format::Civilsoft1,
       "STORE1" + a + "-999999*WALL  N E\r\nSTORE2" + b + "-999999*6\" PIPE\r\nSTORE3" + c +
           "-999999*ABCDEFGHIJ\r\n",
       1},
      {Format::Civilsoft2,
       "STORE\r\n1          10.0000       1.5000           * WALL, N*E\r\n"
       "2          20.0000       1.5000           * 6\" PIPE\r\n"
       "3          30.0000       1.5000           * ABCDEFGHIJ\r\n",
       0},
      {Format::Geopak, "1" + a + ",WALL  N*E\r\n2" + b + ",6\" PIPE\r\n3" + c + ",ABCDEFGHI\r\n",
       1},
      {Format::LewisLewis,
       "1" + a + "99999999,WALL  N*E\r\n2" + b + "99999999,6\" PIPE\r\n3" + c +
           "99999999,ABCDEFGHIJ K\r\n",
       2},
      {Format::Lietz,
       "1,1,1,1,1\r\n1" + a + ",WALL  N*E,\r\n2" + b + ",6\" PIPE,\r\n3" + c + ",ABCDEFGHIJ,\r\n",
       1},
      {Format::LisCad,
       "1" + a + ",\"WALL, N*E\"\r\n2" + b + ",\"6\"\" PIPE\"\r\n3" + c + ",\"ABCDEFGHIJ,K\"\r\n",
       3},
      {Format::Tds,
       "1" + a + ",\"WALL, N*E\"\r\n2" + b + ",\"6\"\" PIPE\"\r\n3" + c + ",\"ABCDEFGHIJ,K\"\r\n",
       3},
      {Format::Wildsoft,
       "1" + a + ",WALL  N*E\r\n2" + b + ",6\" PIPE\r\n3" + c + ",ABCDEFGHIJ K\r\n", 2},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(zennor::FormatName(t.format));
    sink.Clear();
    EXPECT_EQ(Convert(text, t.format), zennor::ConvertResult::Done);
    EXPECT_EQ(ReadText(destination), t.expected);
    if (t.changed == 0) {
      EXPECT_TRUE(sink.Boxes().empty());
    } else {
      const std::string how = t.format == Format::LisCad || t.format == Format::Tds
                                  ? "Codes put in quotes (they hold the field separator): "
                                  : "Codes whose field separators were replaced by blanks: ";
      EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"Points written: 3\n" + how +
                                                        std::to_string(t.changed)}));
    }
  }
}

TEST_F(BuiltinTest, PointNumberZeroAndTheLastPointWithoutItsCloseAreWritten) {
  EXPECT_EQ(Convert("5=0\n37=1\n38=2\n4=ZERO\n61=0\n5=9\n37=3\n38=4\n4=LAST\n", Format::Tds),
            zennor::ConvertResult::Done);
  EXPECT_EQ(ReadText(destination), "0,1.000000,2.000000,,ZERO\r\n9,3.000000,4.000000,,LAST\r\n");
  EXPECT_TRUE(sink.Boxes().empty());
  // A point without any number line is still not one.
  EXPECT_EQ(Convert("37=1\n38=2\n61=0\n", Format::Tds), zennor::ConvertResult::NoPoints);
}

TEST_F(BuiltinTest, LietzStopsAfterAThousandPoints) {
  std::string text;
  for (int i = 1; i <= 1500; ++i) text += PointLines(i);
  EXPECT_EQ(Convert(text, Format::Lietz), zennor::ConvertResult::Stopped);
  const std::string out = ReadText(destination);
  EXPECT_EQ(out.substr(0, 11), "1,1,1,1,1\r\n");
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1001);
  EXPECT_NE(out.find("\r\n1000,10000.000000,1.500000,,,\r\n"), std::string::npos);
  EXPECT_EQ(out.find("\r\n1001,"), std::string::npos);
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "More then 1000 points exist.  Prematurely ending conversion.");
  EXPECT_EQ(sink.Boxes()[0].caption, "Invalid data found");
  EXPECT_EQ(progress.counts.back(), 1000);
}

TEST_F(BuiltinTest, PointTwentyThousandStopsCivilsoft2ButNotCivilsoft1) {
  std::string text = PointLines(20001) + PointLines(19999) + PointLines(20000);
  EXPECT_EQ(Convert(text, Format::Civilsoft2), zennor::ConvertResult::Stopped);
  EXPECT_EQ(ReadText(destination), "STORE\r\n19999  199990.0000       1.5000           * \r\n");
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "Point numbers greater the 20000 found.  Prematurely ending conversion.");
  EXPECT_EQ(sink.Boxes()[0].caption, "Invalid data found");

  sink.Clear();
  EXPECT_EQ(Convert(text, Format::Civilsoft1), zennor::ConvertResult::Done);
  EXPECT_EQ(ReadText(destination), "STORE19999,199990.000000,1.500000,-999999*\r\n"
                                   "STORE20000,200000.000000,1.500000,-999999*\r\n"
                                   "STORE20001,200010.000000,1.500000,-999999*\r\n");
  EXPECT_TRUE(sink.Boxes().empty());
}

TEST_F(BuiltinTest, EscWhileReadingConvertsWhatWasRead) {
  platform::ScriptedEscapePoll poll({9});  // before the ninth line
  platform::ScopedEscapePoll scopedPoll(poll);
  Convert(PointLines(2) + PointLines(1) + PointLines(3), Format::Tds);
  EXPECT_EQ(ReadText(destination), "1,10.000000,1.500000,,\r\n2,20.000000,1.500000,,\r\n");
}

TEST_F(BuiltinTest, EscWhileWritingKeepsWhatWasWritten) {
  std::string text;
  for (int i = 1; i <= 250; ++i) text += PointLines(i);
  // 1000 lines and the end of the file are polled while reading; the next
  // poll comes after the 100th point written.
  platform::ScriptedEscapePoll poll({1002});
  platform::ScopedEscapePoll scopedPoll(poll);
  WriteText(destination, "earlier");
  EXPECT_EQ(Convert(text, Format::Tds), zennor::ConvertResult::Stopped);
  const std::string out = ReadText(destination);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 100);
  EXPECT_EQ(progress.counts.back(), 100);
}

TEST_F(BuiltinTest, AFailedWriteKeepsTheEarlierDestinationAndSaysSo) {
  std::string text;
  for (int i = 1; i <= 5000; ++i) text += PointLines(i, "DESCRIPTION");
  WriteText(source, text);
  WriteText(destination, "earlier");
  // A file-size limit stands in for a full disk.
  auto result = zennor::ConvertResult::Failed;
  {
    suite_testing::FileSizeLimit limit(16 * 1024);
    result = zennor::ConvertBuiltin(source, destination, Format::LisCad, progress);
  }
  EXPECT_EQ(result, zennor::ConvertResult::Failed);
  EXPECT_EQ(ReadText(destination), "earlier");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.out", "a.xyz"}));
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text,
            "Unable to write output file.\n" + destination + ": File too large");
}

TEST(LabelLine, NumbersAsAtofReadsThem) {
  struct Case {
    const char* text;
    double value;
  } const cases[] = {{" 1.5", 1.5},  {"+2", 2},        {"-3.25", -3.25}, {"0x10", 16}, {"abc", 0},
                     {"7,5", 7},     {"12.5 m", 12.5}, {".25", 0.25},    {"", 0},     {"1e400", HUGE_VAL}};
  const zennor::CLocale c;
  for (const Case& t : cases) EXPECT_EQ(zennor::ToDouble(t.text), t.value) << t.text;
  for (const char* text : {" -42x", "99999999999", "-99999999999", "+7", "+-5", "++5", "- 5", "abc", "", "0x10",
                           "\t12", "-2147483648", "2147483647", "99999999999999999999999"}) {
    const long expected = std::strtol(text, nullptr, 10);
    EXPECT_EQ(zennor::ToInt(text), expected > INT32_MAX ? INT32_MAX : expected < INT32_MIN ? INT32_MIN : expected)
        << text;
  }
}

TEST(BuiltinRead, ManyPointsSortLikeAStableSortOfTheReversedReading) {
  // Numbers across every digit of the sort, negative ones, and repeats; many points, and
  // few (from 255 down, sorted without the digit counts).
  for (const int many : {6000, 254, 253, 40, 0}) {
    SCOPED_TRACE(many);
    TempDir dir;
    const std::string source = dir.File("many.xyz");
    std::vector<int> numbers;
    uint32_t state = 12345;
    for (int i = 0; i < many; ++i) {
      state = state * 1103515245u + 12345u;
      int n = static_cast<int>(state >> 1) % 3000000 - 1000000;
      if (i % 7 == 0) n = numbers.empty() ? 5 : numbers[static_cast<std::size_t>(i) / 2];
      if (n == 0) n = 1;
      numbers.push_back(n);
    }
    numbers.push_back(INT32_MIN + 1);
    numbers.push_back(INT32_MAX);
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i)
      text += "5=" + std::to_string(numbers[i]) + "\n37=" + std::to_string(i) + "\n38=1\n4=" +
              (i % 3 ? "D" + std::to_string(i) : "LONGER DESCRIPTION " + std::to_string(i)) + "\n61=0\n";
    WriteText(source, text);
    zennor::PointList points;
    Recorder progress;
    ASSERT_EQ(zennor::ReadPoints(source, points, progress), zennor::ReadResult::Ok);
    std::vector<std::size_t> expected(numbers.size());
    for (std::size_t j = 0; j < expected.size(); ++j) expected[j] = expected.size() - 1 - j;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::size_t a, std::size_t b) { return numbers[a] < numbers[b]; });
    ASSERT_EQ(points.Size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      const zennor::PointView p = points[k];
      const std::size_t i = expected[k];
      ASSERT_EQ(p.number, numbers[i]) << k;
      ASSERT_EQ(p.northing, static_cast<double>(i)) << k;
      ASSERT_EQ(p.description, i % 3 ? "D" + std::to_string(i) : "LONGER DESCRIPTION " + std::to_string(i)) << k;
    }
  }
}

TEST(BuiltinFormat, FixedIsPrintfsRoundingEverywhere) {
  std::vector<double> values = {0.0, -0.0, 1.0, -1.5, 0.0000005, 0.0000015, 0.0000025, 2.5e-7, 1e-7,
                                0.1, 0.125, 3749.4922, 999999999.9999995, 999999999.999999, 1e9, -1e9,
                                123456789.123456789, 1e15, 1e300, 0.3, 2.675, 1.0000005, 1.00005, 4.9406564584124654e-324, -2.2250738585072014e-308, 0.5, 1.5, 2.5, 999999.9999995,
                                -0.00000049999, 4503599627370496.5, 1e-300};
  std::uint64_t state = 42;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 11;
  };
  for (int i = 0; i < 20000; ++i) {
    const double scale = std::pow(10.0, static_cast<int>(next() % 12) - 3);
    double v = static_cast<double>(next() % 100000000) / 1e4 * scale;
    if (i % 3 == 0) v = std::round(v * 1e6) / 1e6;        // typical surveyed values
    if (i % 5 == 0) v = (std::floor(v * 1e6) + 0.5) / 1e6;  // near halfway
    values.push_back(i % 2 ? -v : v);
  }
  for (double v : values) {
    for (int precision : {4, 6}) {
      char expected[512];
      std::snprintf(expected, sizeof expected, "%*.*f", 12, precision, v);
      std::string got;
      zennor::Fixed(got, v, precision, 12);
      ASSERT_EQ(got, expected) << v << " precision " << precision;
    }
  }
}

TEST(BuiltinRead, LargeBlocksComeWholeAndAligned) {
  for (std::size_t bytes : {std::size_t{100}, std::size_t{5} << 20, (std::size_t{4} << 20) + 1}) {
    char* block = static_cast<char*>(zennor::AllocateBlock(bytes));
    block[0] = 1;
    block[bytes - 1] = 2;
    if (bytes >= (std::size_t{4} << 20)) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (1u << 21), 0u);
    }
    zennor::FreeBlock(block, bytes);
  }
}
