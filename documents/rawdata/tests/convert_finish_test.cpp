// The merge of the Stations page's results into the raw sequence, and the outputs written
// from it.
#include <gtest/gtest.h>
#include <obrin/convert_finish.h>
#include <obrin/convert_pages.h>
#include <qbparsers/raw_parser.h>
#include <qbparsers/xyz_parser.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rawdata_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// A comment element has no label to show, so it is written with a leading semicolon, the form it
// has in the fixture's lines.
std::string LineOf(const CXyzElement &e) {
  return e.kind == QB_KIND_COMMENT ? ";" + std::string(e.text) : std::to_string(e.label) + "=" + e.text;
}

Lines Merged(const CQBXyzParser &xyz) {
  Lines out;
  for (int i = 0; i < xyz.NumElements(); ++i) out.push_back(LineOf(xyz.GetElement(i)));
  return out;
}

// The activity whose run starts at element `first` and holds `count` elements.
RawActivity RunOf(CQBRawParser &raw, int first, int count) {
  // Besides the copied texts the activity keeps a pointer to its first element in raw, so raw has
  // to outlive it.
  RawActivity a;
  int n = 0;
  FillActivity(a, raw.FindFirstActivity(&n) + first, count);
  return a;
}

// The fixture holds a raw sequence and two set-ups taken from it, with values changed as the pages
// would change them. Elements 16-17 and 31-32 belong to neither set-up, which shows what the merge
// does with lines nobody claimed.
class Merge : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *line : {
             ";Header",                                                   // 0
             "61=0", "2=ST1", "3=1.5", "37=100", "38=200", "39=10",       // 1-6 station, bearing bs
             "61=1", "5=B1", "37=1", "38=2", "39=3",                      // 7-11 bearing-kind backsight
             "61=3", "5=10", "7=90", "9=10",                              // 12-15 observation
             "61=0", "2=DROP",                                            // 16-17 dropped set-up
             "61=0", "2=ST2", "37=500", "38=600",                         // 18-21 station
             "61=1", "5=B2", "37=7", "38=8", "39=9",                      // 22-26 point-kind backsight
             "61=3", "5=11", "37=55", "38=66",                            // 27-30 observation with N, E
             "61=1", "5=B3",                                              // 31-32 later backsight
         })
      raw_.AddElement(MakeElement<CRawElement>(line));
    RawStation a;
    a.station = RunOf(raw_, 1, 6);
    // The raw line says 100; the different value shows that the merge writes the set-up's text and
    // not the file's.
    a.station.Text(37) = "101";  // as confirmed on the page
    a.backsightKind = 0;
    a.backsight = RunOf(raw_, 7, 5);
    a.observations.push_back(RunOf(raw_, 12, 4));
    // Labels 337 to 339 do not occur in the raw lines, so the merge has to add them after the
    // run's own elements.
    a.observations[0].Text(337) = "110";
    a.observations[0].Text(338) = "210";
    a.observations[0].Text(339) = "11";
    RawStation b;
    b.station = RunOf(raw_, 18, 4);
    // The raw run of ST2 has no 39, so this value must appear as a new line at the end of the
    // station's run.
    b.station.Text(39) = "20";  // from the area file
    b.backsightKind = 1;
    b.backsight = RunOf(raw_, 22, 5);
    b.backsight.Text(37) = "70";
    b.observations.push_back(RunOf(raw_, 27, 4));
    // This observation already has 37 and 38 of its own, which is what separates mode 0 from mode
    // 1. It gets no 339, and none may appear in the output.
    b.observations[0].Text(337) = "56";
    b.observations[0].Text(338) = "67";
    // The copies still point into raw_, which is declared before stations_ and so is destroyed
    // after it.
    stations_ = {a, b};
  }

  CQBRawParser raw_;
  std::vector<RawStation> stations_;
};

// The 33 raw elements come out as 39: three computed values for the first observation, one 39 for
// ST2 and two computed values for the second observation. Changed texts stay at the place of their
// original line.
TEST_F(Merge, ModeZeroPutsEveryElementOnceInFileOrder) {
  CQBXyzParser xyz;
  MergeStations(raw_, stations_, 0, xyz);
  const Lines expected = {
      ";Header",
      "61=0", "2=ST1", "3=1.5", "37=101", "38=200", "39=10",
      "61=1", "5=B1", "37=1", "38=2", "39=3",
      "61=3", "5=10", "7=90", "9=10", "337=110", "338=210", "339=11",
      "61=0", "2=DROP",
      "61=0", "2=ST2", "37=500", "38=600", "39=20",
      "61=1", "5=B2", "37=70", "38=8", "39=9",
      "61=3", "5=11", "37=55", "38=66", "337=56", "338=67",
      "61=1", "5=B3",
  };
  EXPECT_EQ(Merged(xyz), expected);
}

TEST_F(Merge, ModeOneComputesOnlyWithoutNorthingOrEasting) {
  CQBXyzParser xyz;
  MergeStations(raw_, stations_, 1, xyz);
  const Lines merged = Merged(xyz);
  // In mode 0 the last six lines would include 337=56 and 338=67. Here the observation that has
  // its own coordinates ends at 38=66, while the search below finds the first one's 337 still
  // added.
  const Lines tail(merged.end() - 6, merged.end());
  EXPECT_EQ(tail, (Lines{"61=3", "5=11", "37=55", "38=66", "61=1", "5=B3"}));
  EXPECT_NE(std::find(merged.begin(), merged.end(), "337=110"), merged.end());
}

// With no set-ups there is nothing to replace or add, so the element count and both ends must
// match the raw sequence.
TEST_F(Merge, NoSetupsCopiesTheSequence) {
  CQBXyzParser xyz;
  MergeStations(raw_, {}, 0, xyz);
  ASSERT_EQ(xyz.NumElements(), raw_.NumElements());
  EXPECT_EQ(Merged(xyz).front(), ";Header");
  EXPECT_EQ(Merged(xyz).back(), "5=B3");
}

TEST(ConvertOutputs, OnlyTheChosenOutputsAreReported) {
  TempFolder folder;
  CQBXyzParser xyz;
  AddLines<CQBXyzParser, CXyzElement>(xyz, {"61=3", "5=1", "37=10", "38=20", "39=30"});
  CRawConvertFiles files;
  files.SetDefaultNames(folder.Path("job.raw"));
  // The first flag selects the pts output and the second the xyz output, as the names in the two
  // reports show.
  files.SetOutputTypes(0, 1, 0, 0, 0);
  EXPECT_EQ(WriteConvertOutputs(xyz, files, 0), folder.Path("job.xyz") + ": conversion succeeded.\n");
  EXPECT_TRUE(Exists(folder.Path("job.xyz")));

  // The folder "missing" does not exist, so both files fail. The second is still tried and
  // reported after the first has failed, and xyz comes before pts in the report.
  files.SetDefaultNames(folder.Path("missing/job.raw"));
  files.SetOutputTypes(1, 1, 0, 0, 0);
  EXPECT_EQ(WriteConvertOutputs(xyz, files, 0), folder.Path("missing/job.xyz") + ": conversion failed.\n" +
                                                    folder.Path("missing/job.pts") + ": conversion failed.\n");
}

}  // namespace
