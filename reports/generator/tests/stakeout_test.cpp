/*
 * Runs the stake-out report from small text files to laid-out lines and compares the result. The
 * Stakeout generator answers the file dialog itself, so Prepare writes the files and sets their
 * names, Init(1) builds the report, and GetHeader then hands out the title lines and the setup
 * whose data lines are compared. The fixture records message boxes and points TMPDIR at the test
 * folder, so a test can also check which messages came up and that no temporary file is left.
 * Three tests skip the files and call the title, query and joining steps directly.
 */
#include <harlowe/template_file.h>
#include <platform/messages.h>

#include <fstream>
#include <string>
#include <vector>

#include "generator_fixture.h"

namespace {

// A generator whose Stakeout Report dialog answers with fixed names.
class Stakeout : public TestGenerator {
 public:
  // Must be set before Init, because the override below hands these out as the dialog's answers.
  std::string area, job, templatePath, comment;
  bool ok = true;

  // The names are filled in even when ok is false, so a cancelled dialog is told apart by the
  // return value 0 alone and not by empty names.
  int GetStakeFileNames(std::string* a, std::string* j, std::string* t, std::string* c) override {
    *a = area;
    *j = job;
    *t = templatePath;
    *c = comment;
    return ok ? 1 : 0;
  }
  using CQBReportGenerator::CutomizeHeader;
  using CQBReportGenerator::FormatStakeData;
  using CQBReportGenerator::GetJobAreRec;
  // Returns the generator's own section and not a copy, so lines added by CutomizeHeader show up
  // in it.
  QBRecordArray& Header() { return m_headerSection; }
};

struct TCell {
  int id;
  int col;
  const char* text = "";
};

// Column layout, then a header line 1 and one data line 3 with the given cells.
std::string WriteStakeTemplate(const std::string& path, const std::vector<TCell>& data,
                               bool withHeader = true) {
  CQBRecordArray records;
  auto layout = std::make_unique<CQBRptDataRecord>(QB_SECTION_COLUMNS, -1);
  // Eight columns of 10 put column n at place 10 * n, so the cell in column 6 starts at place 60.
  // The expected strings below depend on this width.
  for (int c = 0; c < 8; ++c) {
    auto* cell = new CQBReportData(QB_ID_COLUMN_LAYOUT, c, -1, "", CFormFont());
    cell->SetColumnWidth(10);
    layout->AddData(cell);
  }
  records.push_back(std::move(layout));
  // A marker is a row with a single empty cell, whose id tells where a section starts. Line
  // numbers rise through the template: 0 header start, 1 header text, 2 data start, 3 data line.
  const auto marker = [&](Section_Type type, int id, int line) {
    auto row = std::make_unique<CQBRptDataRecord>(type, line);
    row->AddData(new CQBReportData(id, 0, line, "", CFormFont()));
    records.push_back(std::move(row));
  };
  if (withHeader) {
    marker(QB_SECTION_HEADER, QB_ID_HEADER_START, 0);
    auto header = std::make_unique<CQBRptDataRecord>(QB_SECTION_HEADER, 1);
    header->AddData(new CQBReportData(QB_ID_TEXT, 0, 1, "Survey Co.", CFormFont()));
    records.push_back(std::move(header));
  }
  marker(QB_SECTION_DATA, QB_ID_DATA_START, 2);
  auto line = std::make_unique<CQBRptDataRecord>(QB_SECTION_DATA, 3);
  for (const TCell& c : data) {
    auto* cell = new CQBReportData(c.id, c.col, 3, c.text, CFormFont());
    cell->SetColumnWidth(10);
    cell->SetPrecision(3);
    cell->SetMaxDecimal(3);
    // Text and point names (id 5) stand at the left of their column and the numbers at the right,
    // so 5010.000 in a column of 10 gets two leading spaces.
    cell->SetJustify(c.id == QB_ID_TEXT || c.id == 5 ? 0 : 1);
    line->AddData(cell);
  }
  records.push_back(std::move(line));
  std::string error;
  // ASSERT_EQ cannot be used in a function that returns a value, so a failed write is recorded
  // with its error text and the path is returned all the same.
  EXPECT_EQ(QBWriteTemplateFile(path.c_str(), records, &error), 1) << error;
  return path;
}

// Id 39 stands twice on purpose: the first one, in column 3, takes the design elevation and the
// second, in column 4, the staked one. Ids 42 and 75 are the two columns that share the elevation
// difference.
const std::vector<TCell> kStakeCells = {{5, 0}, {37, 1}, {38, 2}, {39, 3}, {39, 4}, {42, 5}, {75, 6}};

class StakeoutTest : public GeneratorTest {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    // Binary mode keeps each newline as one byte. The temporary stream closes at the end of this
    // statement, so the file is complete before its path is used.
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Call before Init. A test that needs another name or template overwrites that member
  // afterwards, since this sets all three.
  void Prepare(Stakeout& g, const std::string& areaText, const std::string& jobText) {
    g.area = Write("design.are", areaText);
    g.job = Write("staked.job", jobText);
    g.templatePath = WriteStakeTemplate(dir_ + "/stake.qbr", kStakeCells);
  }
  static std::vector<std::string> Laid(CQBReportGenerator& g, QBRecordArray* lines) {
    std::vector<std::string> out;
    for (const auto& line : *lines) {
      // The cells are written over spaces and the gaps between them stay as they were, so the
      // buffer has to start out blank. Reading it back as a C string stops at the terminator that
      // ends the line.
      std::string buffer(1024, ' ');
      g.GetFormatedRecord(line.get(), buffer.data(), 1024);
      out.emplace_back(buffer.c_str());
    }
    return out;
  }
  // Files in the temporary folder whose names start with "QBL".
  int TempRawFiles() const {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      if (entry.path().filename().string().rfind("QBL", 0) == 0) ++n;
    return n;
  }
  void SetUp() override {
    GeneratorTest::SetUp();
    // The per-user temporary folder of the file manager lies inside the test folder.
    env_.Set("TMPDIR", dir_);
  }

  // Has to be declared before scopedMessages_, which refers to it: members are built in this order
  // and destroyed in reverse.
  platform::RecordingMessageSink messages_;
  platform::ScopedMessageSink scopedMessages_{messages_};
};

const char kDesign[] =
    "5=A1\n37=5000.000\n38=6000.000\n39=250.000\n"
    "5=A2\n37=5010.000\n38=6020.500\n39=251.250\n"
    "5=A3\n37=5020.000\n38=6040.000\n39=252.000\n";

// A1 is not staked and gets no line. The staked a2 matches A2 and prints with the design's
// spelling, and of the two staked A3 the first counts, so 999.000 does not appear.
TEST_F(StakeoutTest, StakedPointsInDesignOrderMatchedIgnoringCase) {
  Stakeout g;
  Prepare(g, kDesign,
          "5=a2\n39=251.375\n42=-0.125\n75=\n"
          "5=A3\n39=252.000\n42=0\n75=\n"
          "5=A3\n39=999.000\n42=1.5\n75=\n");
  ASSERT_EQ(g.Init(1), 1);
  CQBRptHeader* header = nullptr;
  ASSERT_EQ(g.GetHeader(header), 1);
  ASSERT_EQ(header->GetNumSetup(), 1);
  CQBSetupData* setup = header->GetSetup(0);
  EXPECT_EQ(setup->IsStationEmpty(), 1);
  const auto lines = Laid(g, setup->GetDataArray());
  // ASSERT stops the test here, because the next checks index both lines.
  ASSERT_EQ(lines.size(), 2u);
  // The layout ends one place after the last text. Columns of 10: point, design N E H, staked H, 42 (positive), 75 (negative).
  EXPECT_EQ(lines[0], "A2          5010.000  6020.500   251.250   251.375               0.125 ");
  // A difference of 0 counts as positive: 0.000 fills places 50 to 59 under id 42 and the cell of
  // id 75 stays empty.
  EXPECT_EQ(lines[1], "A3          5020.000  6040.000   252.000   252.000     0.000 ");
  CQBRptHeader* none = nullptr;
  EXPECT_EQ(g.GetHeader(none), 0);
  EXPECT_TRUE(messages_.Boxes().empty());
  EXPECT_EQ(TempRawFiles(), 0);
}

TEST_F(StakeoutTest, TitleLinesFollowTheLastHeaderLine) {
  for (const bool withComment : {false, true}) {
    Stakeout g;
    Prepare(g, kDesign, "5=A1\n39=250\n42=0.010\n75=\n");
    g.comment = withComment ? "North boundary" : "";
    ASSERT_EQ(g.Init(1), 1);
    CQBRptHeader* header = nullptr;
    ASSERT_EQ(g.GetHeader(header), 1);
    QBRecordArray* lines = header->GetHeaderArray();
    const auto texts = Laid(g, lines);
    const std::string sep(80, '=');
    std::vector<std::string> expected = {"Survey Co.", "STAKEOUT REPORT",
                                         "Design Area File: " + g.area,
                                         "Staking Job File: " + g.job, sep};
    std::vector<int> numbers = {1, 5, 6, 7, 8};
    if (withComment) {
      expected.insert(expected.end(), {"North boundary", sep});
      numbers.insert(numbers.end(), {9, 10});
    }
    // The layout ends one place after the last cell's text.
    for (std::string& text : expected) text += ' ';
    EXPECT_EQ(texts, expected);
    ASSERT_EQ(lines->size(), numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i)
      EXPECT_EQ((*lines)[i]->GetLine(), numbers[i]) << i;
    // Reads on until GetHeader returns 0, the way a caller finishes a report.
    while (g.GetHeader(header)) {
    }
  }
}

TEST_F(StakeoutTest, ATemplateWithoutHeaderLinesStartsWithAnEmptyLineOne) {
  Stakeout g;
  g.CutomizeHeader("d.are", "s.job", "");
  const QBRecordArray& lines = g.Header();
  ASSERT_EQ(lines.size(), 5u);
  const int numbers[] = {1, 5, 6, 7, 8};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]->GetLine(), numbers[i]);
    EXPECT_EQ(lines[i]->GetSectionType(), QB_SECTION_HEADER);
    ASSERT_EQ(lines[i]->GetNumData(), 1);
    EXPECT_EQ(lines[i]->GetData(0)->GetCol(), 0);
    EXPECT_EQ(lines[i]->GetData(0)->GetJustify(), 0);
  }
  EXPECT_STREQ(lines[0]->GetData(0)->GetData(), "");
  EXPECT_EQ(lines[4]->GetData(0)->GetID(), QB_ID_SEPARATOR);
}

// Each case must end with Init returning 0, no header and no message box. The first one has a
// staked A1 that matches by name, yet both design activities carry 61=1 and do not count.
TEST_F(StakeoutTest, NoReportAndNoTemporaryFileLeft) {
  struct Case {
    const char* what;
    std::string area, job;
    bool ok = true;
  } cases[] = {
      {"area of code-1 activities only", "61=1\n5=A1\n37=1\n61=1\n5=A2\n37=2\n", "5=A1\n42=0\n"},
      {"nothing staked of the design", kDesign, "5=B7\n42=0\n"},
      {"staked file without activities", kDesign, ""},
      {"missing area file", "", "5=A1\n42=0\n"},
      {"dialog cancelled", kDesign, "5=A1\n42=0\n", false},
  };
  for (const Case& c : cases) {
    Stakeout g;
    Prepare(g, c.area, c.job);
    // Prepare has already written an empty design.are, so the name is changed to a file that does
    // not exist.
    if (c.area.empty()) g.area = dir_ + "/missing.are";
    g.ok = c.ok;
    EXPECT_EQ(g.Init(1), 0) << c.what;
    CQBRptHeader* header = nullptr;
    EXPECT_EQ(g.GetHeader(header), 0) << c.what;
    EXPECT_TRUE(messages_.Boxes().empty()) << c.what;
    EXPECT_EQ(TempRawFiles(), 0) << c.what;
  }
}

// The third line has no "=", so conversion stops there. Unlike the quiet cases above, this shows
// one box, with the job's path as its caption and the line number in its text.
TEST_F(StakeoutTest, AJobThatCannotBeConvertedIsToldWithItsPath) {
  Stakeout g;
  Prepare(g, kDesign, "5=A1\n42=0\nthis is no label line\n");
  EXPECT_EQ(g.Init(1), 0);
  const auto boxes = messages_.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, g.job);
  EXPECT_EQ(boxes[0].text.rfind("Error parsing " + g.job + "\nLine 3: ", 0), 0u) << boxes[0].text;
  EXPECT_EQ(boxes[0].buttons, platform::MessageButtons::Ok);
  CQBRptHeader* header = nullptr;
  EXPECT_EQ(g.GetHeader(header), 0);
  EXPECT_EQ(TempRawFiles(), 0);
}

// A negative difference moves to id 75 without its sign, and zero or more stays under id 42; the
// other cell is emptied, even of the "x" in the third case. When 42 is empty the value is taken
// from 75, so -1 there gives 1.000000.
TEST_F(StakeoutTest, TheDifferenceGoesIntoOneOfTwoColumns) {
  struct Case {
    const char* d42;
    const char* last;
    const char* want42;
    const char* wantLast;
  } cases[] = {
      {"-0.125", "", "", "0.125000"},
      {"0", "", "0.000000", ""},
      {"2.5", "x", "2.500000", ""},
      {"", "-1", "", "1.000000"},
      {"", "", "", ""},
  };
  Stakeout g;
  for (const Case& c : cases) {
    CQBRptDataRecord area, staked;
    area.AddData(new CQBReportData(5, 0, 3, "P1", CFormFont()));
    staked.AddData(new CQBReportData(5, 0, 3, "p1", CFormFont()));
    staked.AddData(new CQBReportData(39, 4, 3, "10", CFormFont()));
    staked.AddData(new CQBReportData(42, 5, 3, c.d42, CFormFont()));
    staked.AddData(new CQBReportData(75, 6, 3, c.last, CFormFont()));
    // Capture the joined record through a data section of one line with every cell.
    g.DataSection().clear();
    auto line = std::make_unique<CQBRptDataRecord>(QB_SECTION_DATA, 3);
    for (const auto& [id, col] : {std::pair{5, 0}, {39, 4}, {42, 5}, {75, 6}}) {
      auto* cell = new CQBReportData(id, col, 3, "", CFormFont());
      // With precision -1 the joined values show six decimals, -0.125 becoming 0.125000, so the
      // expected texts are not rounded to a template's precision.
      cell->SetPrecision(-1);
      line->AddData(cell);
    }
    g.DataSection().push_back(std::move(line));
    QBRecordArray out;
    g.FormatStakeData(&area, &staked, out, 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_STREQ(out[0]->GetData(0)->GetData(), "P1") << c.d42;
    // Cells are read by their position in the line, not by column: index 2 is id 42 and index 3 is
    // id 75.
    EXPECT_STREQ(out[0]->GetData(2)->GetData(), c.want42) << c.d42;
    EXPECT_STREQ(out[0]->GetData(3)->GetData(), c.wantLast) << c.d42;
  }
}

// Cells up to and including the first 39 go to the design query, and the second 39 and what
// follows go to the job query. Both begin with 61 and 5, since points are joined by name. Id 4 and
// the 37 placed after the first 39 end up in neither.
TEST_F(StakeoutTest, QueriesSplitAtTheFirstElevation) {
  Stakeout g;
  CQBRptDataRecord query, areaQuery, jobQuery;
  for (const auto& [id, col] : {std::pair{5, 0}, {37, 1}, {4, 9}, {38, 2}, {39, 3}, {37, 8}, {39, 4},
                                {40, 5}, {41, 6}, {42, 7}, {75, 8}})
    query.AddData(new CQBReportData(id, col, 3, "", CFormFont()));
  g.GetJobAreRec(&query, &areaQuery, &jobQuery);
  const auto ids = [](const CQBRptDataRecord& r) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < r.GetNumData(); ++i) out.emplace_back(r.GetData(i)->GetID(), r.GetData(i)->GetCol());
    return out;
  };
  using V = std::vector<std::pair<int, int>>;
  EXPECT_EQ(ids(areaQuery), (V{{61, 0}, {5, 0}, {37, 1}, {38, 2}, {39, 3}}));
  EXPECT_EQ(ids(jobQuery), (V{{61, 0}, {5, 0}, {39, 4}, {40, 5}, {41, 6}, {42, 7}, {75, 8}}));
}

}  // namespace

namespace {

// Uses the real template in place of the one Prepare wrote. A2 is not staked, so two headings
// lines and two points make four lines.
TEST_F(StakeoutTest, TheInstalledTemplatePrintsHeadingsOnceAndOneLinePerStakedPoint) {
  Stakeout g;
  Prepare(g, kDesign,
          "5=A1\n39=250.020\n40=0.011\n41=-0.004\n42=0.020\n75=\n"
          "5=A3\n39=251.900\n40=0\n41=0\n42=-0.100\n75=\n");
  g.templatePath = STAKEOUT_TEMPLATE;
  ASSERT_EQ(g.Init(1), 1);
  CQBRptHeader* header = nullptr;
  ASSERT_EQ(g.GetHeader(header), 1);
  const auto title = Laid(g, header->GetHeaderArray());
  // The date line, the title, the two file names and a separator; no comment is set.
  ASSERT_EQ(title.size(), 5u);
  EXPECT_EQ(title[0].rfind("Date:", 0), 0u);
  EXPECT_EQ(title[1], "STAKEOUT REPORT ");
  const auto lines = Laid(g, header->GetSetup(0)->GetDataArray());
  // Headings, the blank line of column mode, then one line per point.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("Design N"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("Fill"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[2].rfind("A1 ", 0), 0u) << lines[2];
  EXPECT_NE(lines[2].find("5000.000"), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("250.020"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3].rfind("A3 ", 0), 0u) << lines[3];
  // Fill is the last column: the 0.100 stands at the end of the line.
  EXPECT_EQ(lines[3].substr(lines[3].find_last_not_of(' ') - 4, 5), "0.100") << lines[3];
  while (g.GetHeader(header)) {
  }
}

} // namespace
