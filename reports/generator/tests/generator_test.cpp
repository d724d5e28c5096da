/*
 * Runs whole reports from small source and template files and compares the laid-out lines, then
 * exercises single generator steps on hand-made records and the stake-out file names. In the
 * Report tests WriteTemplate stores a template, Write stores a source, Run scripts the file
 * dialogs and calls Init, and Headers and Laid turn the result into plain strings. Presenters are
 * static and take their input from globals, so whoever sets one clears it at the end. The header
 * cursor is shared between generators too, so a test has to know where it stands.
 */
#include <harlowe/template_file.h>
#include <platform/file_dialogs.h>
#include <platform/messages.h>
#include <scrivel/report_dialogs.h>

#include <fstream>
#include <string>
#include <vector>

#include "generator_fixture.h"
#include "suite_testing/temp_dir.h"

namespace {

using platform::FileDialogAnswer;

// Values for SetJustify. In the expected lines kLeft text starts at the column's left edge, while
// kRight and kDecimal numbers end at its right edge.
constexpr int kLeft = 0, kRight = 1, kDecimal = 3;

// One template cell in short form. An id of -1 is fixed text, taken from the text field; other ids
// are filled from the source line with the same label, such as id 50 from 50=JOB7. The date cell
// is the exception, as its value comes from the clock.
struct CellSpec {
  int id;
  int col;
  const char* text = "";
  int justify = kLeft;
  // Used for both the precision and the maximum decimals, so 4 prints 10.5 as 10.5000.
  int precision = 3;
  int orientation = 0;
};
// The line number is the template's own; finished report lines keep it, and the section offsets
// are worked out from it.
struct LineSpec {
  Section_Type section;
  int line;
  std::vector<CellSpec> cells;
};

// A template as the template editor stores it: the column layout, then each section
// opened by its marker row.
std::string WriteTemplate(const std::string& path, const std::vector<int>& widths,
                          const std::vector<LineSpec>& lines) {
  CQBRecordArray records;
  auto layout = std::make_unique<CQBRptDataRecord>(QB_SECTION_COLUMNS, -1);
  for (std::size_t c = 0; c < widths.size(); ++c) {
    auto cell = new CQBReportData(QB_ID_COLUMN_LAYOUT, static_cast<int>(c), -1, "", CFormFont());
    cell->SetColumnWidth(widths[c]);
    layout->AddData(cell);
  }
  records.push_back(std::move(layout));
  // Starting from the column section makes the first spec open its own section, whichever that is.
  // Later specs of the same section add no second marker, so the two header lines share one.
  Section_Type open = QB_SECTION_COLUMNS;
  for (const LineSpec& spec : lines) {
    if (spec.section != open) {
      open = spec.section;
      const int marker = open == QB_SECTION_HEADER       ? QB_ID_HEADER_START
                         : open == QB_SECTION_INSTRUMENT ? QB_ID_INSTRUMENT_START
                                                         : QB_ID_DATA_START;
      // The marker sits on the line before the section's first one: 0 for a header at 1, 4 for an
      // instrument section at 5, 7 for data at 8.
      auto row = std::make_unique<CQBRptDataRecord>(open, spec.line - 1);
      row->AddData(new CQBReportData(marker, 0, spec.line - 1, "", CFormFont()));
      records.push_back(std::move(row));
    }
    auto record = std::make_unique<CQBRptDataRecord>(spec.section, spec.line);
    for (const CellSpec& c : spec.cells) {
      auto cell = new CQBReportData(c.id, c.col, spec.line, c.text, CFormFont());
      cell->SetJustify(c.justify);
      cell->SetWidth(8);
      cell->SetPrecision(c.precision);
      cell->SetMaxDecimal(c.precision);
      cell->SetOrientation(c.orientation);
      // A column without an entry in widths falls back to 10, which also keeps the index inside
      // the vector.
      cell->SetColumnWidth(c.col >= 0 && c.col < static_cast<int>(widths.size()) ? widths[c.col] : 10);
      record->AddData(cell);
    }
    records.push_back(std::move(record));
  }
  std::string error;
  // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void. After
  // a failed write the path is still returned, and the test goes on with the failure recorded.
  EXPECT_EQ(QBWriteTemplateFile(path.c_str(), records, &error), 1) << error;
  return path;
}

const std::vector<LineSpec> kHeader = {
    {QB_SECTION_HEADER, 1, {{-1, 0, "Report"}, {QB_ID_DATE, 1}}},
    {QB_SECTION_HEADER, 2, {{-1, 0, "Job:"}, {50, 1}}},
};
const std::vector<LineSpec> kInstrument = {
    {QB_SECTION_INSTRUMENT, 5, {{-1, 0, "Station:"}, {5, 1}, {3, 2, "", kRight}}},
    {QB_SECTION_INSTRUMENT, 6, {{-1, 0, "Backsight:"}, {5, 1}}},
};
// With column widths of 12, 10 and 10, the labels 5=P1, 7=10.5 and 9=100 give P1 in the first 12
// places, then 10.5000 and 100.000, each ending its own column of 10.
const std::vector<LineSpec> kData = {
    {QB_SECTION_DATA, 8, {{5, 0}, {7, 1, "", kRight, 4}, {9, 2, "", kDecimal}}},
};

// Joins in argument order, so callers pass the sections in the order the template should hold
// them.
std::vector<LineSpec> Join(std::initializer_list<std::vector<LineSpec>> parts) {
  std::vector<LineSpec> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// tm counts years from 1900 and months from 0, so 126 and 11 mean December 2026. Noon keeps the
// time well away from midnight, and -1 leaves it to mktime to work out daylight saving.
std::time_t December5th2026() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 5;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// The dialog as a user fills it: both names through Browse, or the source typed.
bool g_typeSource = false;
// A presenter is a plain function and cannot capture anything, so the typed path reaches it
// through these globals.
std::string g_typedSource;
// Asks for the source before the template, the same order in which Run scripts the answers;
// swapped, the template's path would land in the source field. The result follows OnOK, so a
// dialog that refuses its paths ends as cancelled.
int BrowsingPresenter(CFileReportDlg& dialog) {
  if (g_typeSource)
    dialog.SetSource(g_typedSource);
  else
    dialog.OnBrowseSource();
  dialog.OnBrowseTemplate();
  return dialog.OnOK() ? QB_IDOK : QB_IDCANCEL;
}
// Uses up both scripted answers but leaves without OnOK, so Init has good paths at hand and must
// still obey the cancel code.
int CancellingPresenter(CFileReportDlg& dialog) {
  dialog.OnBrowseSource();
  dialog.OnBrowseTemplate();
  return QB_IDCANCEL;
}

// Adds a fixed date, scripted file dialogs and recorded messages to the base fixture, so that Init
// runs from start to finish without a user.
class Report : public GeneratorTest {
 protected:
  void SetUp() override {
    GeneratorTest::SetUp();
    CQBReportGenerator::SetDateClock(&December5th2026);
    CFileReportDlg::SetPresenter(&BrowsingPresenter);
    g_typeSource = false;
  }
  void TearDown() override {
    // Only the presenter is cleared here; the date clock set in SetUp is put back by the base
    // class.
    CFileReportDlg::SetPresenter(nullptr);
    GeneratorTest::TearDown();
  }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    // Binary mode keeps the line endings as the test wrote them. The temporary stream closes at
    // the end of this statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string MainTemplate() {
    return WriteTemplate(dir_ + "/main.qbr", {12, 10, 10}, Join({kHeader, kInstrument, kData}));
  }
  // Init(0) with the source and the template chosen through Browse.
  int Run(CQBReportGenerator& generator, const std::string& source, const std::string& templatePath) {
    // The presenter uses these answers in order, source and then template. An empty templatePath
    // stands for a second Browse that the user cancels.
    files_.Script({FileDialogAnswer::Chosen(source, "source"),
                   templatePath.empty() ? FileDialogAnswer::Cancelled()
                                        : FileDialogAnswer::Chosen(templatePath, "template")});
    return generator.Init(0);
  }

  // Every header, which leaves the cursor at the start again.
  static std::vector<CQBRptHeader*> Headers(CQBReportGenerator& generator) {
    std::vector<CQBRptHeader*> headers;
    // The loop has to run until GetHeader returns 0, because that call is what sends the shared
    // cursor back; stopping earlier would make the next generator start in the middle.
    CQBRptHeader* header = nullptr;
    while (generator.GetHeader(header)) headers.push_back(header);
    return headers;
  }
  static std::vector<std::string> Laid(CQBReportGenerator& generator, QBRecordArray* lines) {
    std::vector<std::string> out;
    for (const auto& line : *lines) {
      // The record is written into this buffer. Copying it out through c_str() ends the string at
      // the terminating zero instead of keeping all 1024 places, and so keeps the trailing blank
      // that belongs to the line.
      std::string buffer(1024, ' ');
      generator.GetFormatedRecord(line.get(), buffer.data(), 1024);
      out.emplace_back(buffer.c_str());
    }
    return out;
  }

  // files_ and messages_ are declared before the scoped objects that refer to them, so they are
  // built first and destroyed last.
  platform::ScriptedFileDialogs files_;
  platform::ScopedFileDialogs scopedFiles_{files_};
  platform::RecordingMessageSink messages_;
  platform::ScopedMessageSink scopedMessages_{messages_};
};

// At 17 characters the date is wider than its column of 10, and the report is expected to print it
// uncut.
const char kDate[] = "Sat, Dec 05, 2026";

// Walks through the codes under label 61: 0 starts a set-up, 1 gives its backsight, 2 and 3 add
// data lines, and 10 starts a new header. The source makes two set-ups under the first header,
// with three lines and one, and a single set-up under the second.
TEST_F(Report, SetUpsAndHeadersByActivityCode) {
  const std::string raw = Write("field.raw",
                                "61=0\r\n5=ST1\r\n3=1.5\r\n50=JOB7\r\n"
                                "61=1\r\n5=BS1\r\n"
                                "61=3\r\n5=P1\r\n7=10.5\r\n9=100\r\n"
                                "61=2\r\n5=X\r\n7=1\r\n"
                                "61=3\r\n5=P2\r\n7=20\r\n9=50.25\r\n"
                                "61=0\r\n5=ST2\r\n3=1.6\r\n"
                                "61=3\r\n5=P3\r\n7=30\r\n9=12.5\r\n"
                                "61=10\r\n50=JOB8\r\n"
                                "61=3\r\n5=P4\r\n7=40\r\n9=1\r\n");
  CQBReportGenerator generator;
  ASSERT_EQ(Run(generator, raw, MainTemplate()), 1);
  EXPECT_TRUE(messages_.Boxes().empty());

  const auto headers = Headers(generator);
  ASSERT_EQ(headers.size(), 2u);

  EXPECT_EQ(Laid(generator, headers[0]->GetHeaderArray()),
            (std::vector<std::string>{std::string("Report      ") + kDate + " ", "Job:        JOB7 "}));
  ASSERT_EQ(headers[0]->GetNumSetup(), 2);
  CQBSetupData* first = headers[0]->GetSetup(0);
  // The backsight completed the station lines of the same set-up; the foresight (code 2)
  // is an observation like the side shots, in its place.
  EXPECT_EQ(Laid(generator, first->GetStationArray()),
            (std::vector<std::string>{"Station:    ST1            1.500 ", "Backsight:  BS1 "}));
  // X has no label 9, so its line stops after the second column: 12 places, 10 places and the
  // closing blank make 23 characters.
  EXPECT_EQ(Laid(generator, first->GetDataArray()),
            (std::vector<std::string>{"P1             10.5000   100.000 ",
                                      "X               1.0000 ",
                                      "P2             20.0000    50.250 "}));
  // ST2 has no backsight of its own. Its cell must come out empty and not repeat BS1 from the
  // set-up before.
  CQBSetupData* second = headers[0]->GetSetup(1);
  EXPECT_EQ(Laid(generator, second->GetStationArray()),
            (std::vector<std::string>{"Station:    ST2            1.600 ", "Backsight:   "}));
  EXPECT_EQ(Laid(generator, second->GetDataArray()),
            (std::vector<std::string>{"P3             30.0000    12.500 "}));

  // Code 10 opened a header of its own; the observation made its set-up.
  EXPECT_EQ(Laid(generator, headers[1]->GetHeaderArray())[1], "Job:        JOB8 ");
  ASSERT_EQ(headers[1]->GetNumSetup(), 1);
  // No code 0 came before this observation, so its own label 5 also fills the station cell. Label
  // 3 was not given, and that place stays empty.
  EXPECT_EQ(Laid(generator, headers[1]->GetSetup(0)->GetStationArray()),
            (std::vector<std::string>{"Station:    P4         ", "Backsight:   "}));
  EXPECT_EQ(Laid(generator, headers[1]->GetSetup(0)->GetDataArray()),
            (std::vector<std::string>{"P4             40.0000     1.000 "}));

  // Lines keep their template line numbers and section types.
  EXPECT_EQ(first->GetStationArray()->at(1)->GetLine(), 6);
  EXPECT_EQ(first->GetDataArray()->at(0)->GetSectionType(), QB_SECTION_DATA);
  EXPECT_EQ(first->GetDataArray()->at(0)->GetLine(), 8);
  // Two set-ups mean the numbers 0 and 1; an index beyond either end gives null.
  EXPECT_EQ(headers[0]->GetSetup(2), nullptr);
  EXPECT_EQ(headers[0]->GetSetup(-1), nullptr);
}

TEST_F(Report, AnObservationFirstMakesTheHeaderAndSetUp) {
  // One record supplies all three sections. 50=J reaches the header though it comes last, 5 and 3
  // fill the station line, and 5, 7 and 9 fill the data line. The upper-case extension and the
  // bare newlines have to be accepted as well.
  const std::string raw = Write("obs.RAW", "61=3\n5=P1\n3=1.25\n7=1.5\n9=10\n50=J\n");
  CQBReportGenerator generator;
  ASSERT_EQ(Run(generator, raw, MainTemplate()), 1);
  const auto headers = Headers(generator);
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(Laid(generator, headers[0]->GetHeaderArray())[1], "Job:        J ");
  ASSERT_EQ(headers[0]->GetNumSetup(), 1);
  CQBSetupData* setup = headers[0]->GetSetup(0);
  EXPECT_EQ(Laid(generator, setup->GetStationArray()),
            (std::vector<std::string>{"Station:    P1             1.250 ", "Backsight:   "}));
  EXPECT_EQ(Laid(generator, setup->GetDataArray()),
            (std::vector<std::string>{"P1              1.5000    10.000 "}));
}

TEST_F(Report, ActivityCodeTexts) {
  // Letters through the settings, leading digits, blanks before them; unknown letters
  // and codes outside the list add nothing.
  const std::string raw = Write("codes.raw",
                                "61= OS\n5=ST1\n"
                                "61=3abc\n5=P1\n"
                                "61=SS\n5=P2\n"
                                "61=ZZ\n5=P3\n"
                                "61=11\n5=P4\n"
                                "61=\n5=P5\n"
                                "61=  4\n5=P6\n"
                                "61=99999999999999999999\n5=P7\n");
  CQBReportGenerator generator;
  ASSERT_EQ(Run(generator, raw, MainTemplate()), 1);
  const auto headers = Headers(generator);
  ASSERT_EQ(headers.size(), 1u);
  ASSERT_EQ(headers[0]->GetNumSetup(), 1);
  const auto data = Laid(generator, headers[0]->GetSetup(0)->GetDataArray());
  // Four of the eight texts count: OS opens the set-up for ST1, and P1, P2 and P6 follow as
  // observations. P3, P4, P5 and P7 must not appear; their codes are unknown letters, 11, nothing
  // at all, and a number too large for 64 bits.
  ASSERT_EQ(data.size(), 3u);
  EXPECT_EQ(data[0].substr(0, 2), "P1");
  EXPECT_EQ(data[1].substr(0, 2), "P2");
  EXPECT_EQ(data[2].substr(0, 2), "P6");
  EXPECT_EQ(Laid(generator, headers[0]->GetSetup(0)->GetStationArray())[0].substr(0, 15),
            "Station:    ST1");
}

TEST_F(Report, ColumnModePrintsTheHeadingOncePerSetUp) {
  const std::vector<LineSpec> columns = {
      {QB_SECTION_DATA, 8, {{-1, 0, "Point"}, {-1, 1, "Angle", kRight}}},
      {QB_SECTION_DATA, 9, {{5, 0, "", kLeft, 3, 1}, {7, 1, "", kRight, 4, 1}}},
  };
  const std::string raw = Write("col.raw",
                                "61=0\n5=ST1\n61=3\n5=P1\n7=1\n61=3\n5=P2\n7=2\n"
                                "61=0\n5=ST2\n61=3\n5=P3\n7=3\n");
  const std::string path =
      WriteTemplate(dir_ + "/col.qbr", {12, 10, 10}, Join({kHeader, kInstrument, columns}));
  CQBReportGenerator generator;
  ASSERT_EQ(Run(generator, raw, path), 1);
  const auto headers = Headers(generator);
  ASSERT_EQ(headers.size(), 1u);
  ASSERT_EQ(headers[0]->GetNumSetup(), 2);
  EXPECT_EQ(Laid(generator, headers[0]->GetSetup(0)->GetDataArray()),
            (std::vector<std::string>{"Point            Angle ", " ", "P1              1.0000 ",
                                      "P2              2.0000 "}));
  auto* lines = headers[0]->GetSetup(0)->GetDataArray();
  // The generator adds this line itself, so it has no template line number and carries -1, yet it
  // still belongs to the data section.
  EXPECT_EQ(lines->at(1)->GetLine(), -1);  // the blank line
  EXPECT_EQ(lines->at(1)->GetSectionType(), QB_SECTION_DATA);
  EXPECT_EQ(Laid(generator, headers[0]->GetSetup(1)->GetDataArray()),
            (std::vector<std::string>{"Point            Angle ", " ", "P3              3.0000 "}));

  // A cell shown with its label on the left: no column mode, every line each time.
  std::vector<LineSpec> plain = columns;
  // One cell is enough to leave column mode. The heading then comes before every point, and the
  // blank line is gone.
  plain[1].cells[1].orientation = 0;
  const std::string plainPath =
      WriteTemplate(dir_ + "/plain.qbr", {12, 10, 10}, Join({kHeader, kInstrument, plain}));
  CQBReportGenerator other;
  ASSERT_EQ(Run(other, raw, plainPath), 1);
  const auto plainHeaders = Headers(other);
  ASSERT_EQ(plainHeaders.size(), 1u);
  EXPECT_EQ(Laid(other, plainHeaders[0]->GetSetup(0)->GetDataArray()),
            (std::vector<std::string>{"Point            Angle ", "P1              1.0000 ",
                                      "Point            Angle ", "P2              2.0000 "}));
}

TEST_F(Report, BlocksOfTheHeaderAndInstrumentSections) {
  struct Case {
    std::vector<int> headerCells;
    // Neighbouring lines with the same number of cells share a block, and a change of number opens
    // the next one. So 2, 2, 3, 3, 2 gives 1, 1, 2, 2, 3: the last line does not go back to block
    // 1. A header of a single line has no block and keeps -1.
    std::vector<int> blocks;
  } cases[] = {
      {{3}, {-1}},
      {{3, 3}, {1, 1}},
      {{3, 4}, {1, 2}},
      {{2, 2, 3, 3, 2}, {1, 1, 2, 2, 3}},
  };
  const std::string raw = Write("blocks.raw", "61=0\n5=ST\n61=3\n5=P\n");
  for (const Case& c : cases) {
    std::vector<LineSpec> lines;
    int line = 1;
    for (int cells : c.headerCells) {
      LineSpec spec{QB_SECTION_HEADER, line++, {}};
      for (int k = 0; k < cells; ++k) spec.cells.push_back({-1, k, "h"});
      lines.push_back(spec);
    }
    const auto all = Join({lines, kInstrument, kData});
    // Four widths, since one case has a header line of four cells.
    const std::string path = WriteTemplate(dir_ + "/blocks.qbr", {12, 10, 10, 10}, all);
    CQBReportGenerator generator;
    ASSERT_EQ(Run(generator, raw, path), 1);
    const auto headers = Headers(generator);
    ASSERT_EQ(headers.size(), 1u);
    std::vector<int> blocks;
    for (const auto& l : *headers[0]->GetHeaderArray()) blocks.push_back(l->GetBlockNumber());
    EXPECT_EQ(blocks, c.blocks) << c.headerCells.size();
    // Station lines of 3 and 2 cells; data lines keep no block.
    CQBSetupData* setup = headers[0]->GetSetup(0);
    EXPECT_EQ(setup->GetStationArray()->at(0)->GetBlockNumber(), 1);
    EXPECT_EQ(setup->GetStationArray()->at(1)->GetBlockNumber(), 2);
    EXPECT_EQ(setup->GetDataArray()->at(0)->GetBlockNumber(), -1);
  }
}

TEST_F(Report, OffsetsFollowTheTemplateLines) {
  struct Case {
    std::vector<LineSpec> lines;
    // Each offset runs from the last line of the section before to the first line of its own: 5 -
    // 2 = 3 for the station and 8 - 6 = 2 for the data, or 8 - 2 = 6 when the instrument section
    // is left out. It is 0 when nothing comes before, or when the section itself is absent.
    long station, data;
  } cases[] = {
      {Join({kHeader, kInstrument, kData}), 3, 2},
      {Join({kHeader, kData}), 0, 6},
      {Join({kInstrument, kData}), 0, 2},
      {Join({kHeader, kInstrument}), 3, 0},
      {kData, 0, 0},
  };
  const std::string raw = Write("offsets.raw", "61=3\n5=P\n");
  for (const Case& c : cases) {
    CQBReportGenerator generator;
    ASSERT_EQ(Run(generator, raw, WriteTemplate(dir_ + "/offsets.qbr", {12, 10, 10}, c.lines)), 1);
    EXPECT_EQ(generator.GetStationOffset(), c.station);
    EXPECT_EQ(generator.GetDataOffset(), c.data);
    Headers(generator);
  }
}

TEST_F(Report, AreaAndXyzSources) {
  const std::vector<LineSpec> coordinates = {
      {QB_SECTION_DATA, 8, {{5, 0}, {37, 1, "", kDecimal}, {38, 2, "", kDecimal}}},
  };
  const std::string path =
      WriteTemplate(dir_ + "/coords.qbr", {12, 10, 10}, Join({kHeader, kInstrument, coordinates}));
  // An area file has no 61 lines, yet its two points must still come out as separate data lines,
  // under one header and one set-up that the source does not mention.
  const std::string area = Write("design.are", "5=A1\n37=100\n38=200.5\n5=A2\n37=110.25\n38=-5\n");
  // The mixed-case extension checks that the type is recognised whatever its case.
  const std::string xyz = Write("result.Xyz", "61=3\n5=X1\n37=1\n38=2\n61=3\n5=X2\n37=3.5\n38=4\n");
  struct Case {
    // Refers to the strings above, which outlive the loop.
    const std::string& source;
    std::vector<std::string> data;
  } cases[] = {
      {area, {"A1             100.000   200.500 ", "A2             110.250    -5.000 "}},
      {xyz, {"X1               1.000     2.000 ", "X2               3.500     4.000 "}},
  };
  for (const Case& c : cases) {
    CQBReportGenerator generator;
    ASSERT_EQ(Run(generator, c.source, path), 1) << c.source;
    const auto headers = Headers(generator);
    ASSERT_EQ(headers.size(), 1u);
    ASSERT_EQ(headers[0]->GetNumSetup(), 1);
    EXPECT_EQ(Laid(generator, headers[0]->GetSetup(0)->GetDataArray()), c.data);
  }
}

TEST_F(Report, TheHeaderCursorIsSharedAndStartsAgain) {
  const std::string raw = Write("two.raw", "61=10\n50=A\n61=10\n50=B\n61=10\n50=C\n");
  const std::string path = MainTemplate();
  CQBReportGenerator generator;
  ASSERT_EQ(Run(generator, raw, path), 1);
  // With three headers the calls return 1, 1, 1 and then 0. That 0 also moves the cursor back, so
  // the fifth call gives the first header again.
  CQBRptHeader* header = nullptr;
  ASSERT_EQ(generator.GetHeader(header), 1);
  CQBRptHeader* first = header;
  ASSERT_EQ(generator.GetHeader(header), 1);
  ASSERT_EQ(generator.GetHeader(header), 1);
  EXPECT_EQ(generator.GetHeader(header), 0);
  // The next report starts at its first header.
  ASSERT_EQ(generator.GetHeader(header), 1);
  EXPECT_EQ(header, first);
  {
    // A report of fewer headers read while the cursor stands past its end.
    ASSERT_EQ(generator.GetHeader(header), 1);
    ASSERT_EQ(generator.GetHeader(header), 1);
    const std::string one = Write("one.raw", "61=10\n50=Z\n");
    CQBReportGenerator small;
    ASSERT_EQ(Run(small, one, path), 1);
    // The cursor stands at 3 but this report has one header, so the first call only ends the round
    // and resets. The second call then finds Z, and the third ends the round again, leaving the
    // cursor at the start.
    EXPECT_EQ(small.GetHeader(header), 0);
    ASSERT_EQ(small.GetHeader(header), 1);
    EXPECT_EQ(Laid(small, header->GetHeaderArray())[1], "Job:        Z ");
    EXPECT_EQ(small.GetHeader(header), 0);
  }
  // A generator without headers leaves the cursor alone.
  CQBReportGenerator empty;
  EXPECT_EQ(empty.GetHeader(header), 0);
  // All three headers are read, which shows that the cursor was at the start when this generator's
  // turn came.
  EXPECT_EQ(Headers(generator).size(), 3u);
}

TEST_F(Report, NothingIsBuiltAndOnlyTheDialogTellsWhy) {
  const std::string raw = Write("ok.raw", "61=3\n5=P\n");
  // With no label line in the source no header is opened, so Init returns 0.
  const std::string empty = Write("empty.raw", ";only a comment\n");
  const std::string txt = Write("notes.txt", "61=3\n5=P\n");
  const std::string path = MainTemplate();
  struct Case {
    const char* what;
    std::string source, templatePath;
  } cases[] = {
      {"no template", raw, ""},
      {"other extension", txt, path},
      {"missing source", dir_ + "/missing.raw", path},
      {"missing template", raw, dir_ + "/missing.qbr"},
      {"template is a folder", raw, dir_},
      {"no activity", empty, path},
  };
  // Four of the six cases leave a message, and these are compared in case order at the end. The
  // cancelled template and the source without activity stay silent.
  for (const Case& c : cases) {
    // A new generator for each case, so that headers left by an earlier one cannot blur the check
    // below.
    CQBReportGenerator generator;
    EXPECT_EQ(Run(generator, c.source, c.templatePath), 0) << c.what;
    CQBRptHeader* header = nullptr;
    EXPECT_EQ(generator.GetHeader(header), 0) << c.what;
  }
  // Cancelled after both names were chosen.
  CFileReportDlg::SetPresenter(&CancellingPresenter);
  CQBReportGenerator cancelled;
  EXPECT_EQ(Run(cancelled, raw, path), 0);
  // No dialog at all.
  CFileReportDlg::SetPresenter(nullptr);
  CQBReportGenerator none;
  EXPECT_EQ(none.Init(0), 0);
  // A source typed by hand reports as a browsed one does: its type is its name's.
  CFileReportDlg::SetPresenter(&BrowsingPresenter);
  g_typeSource = true;
  g_typedSource = raw;
  // One answer is enough, for the template: with the source typed, the presenter does not browse
  // for it.
  files_.Script({FileDialogAnswer::Chosen(path, "main.qbr")});
  CQBReportGenerator typed;
  EXPECT_EQ(typed.Init(0), 1);
  g_typeSource = false;
  // The stake-out report cancelled in its dialog.
  CQBReportGenerator stake;
  EXPECT_EQ(stake.Init(1), 0);
  // The dialog's OK names each path it cannot use; the generator adds nothing.
  EXPECT_EQ(messages_.Texts(), (std::vector<std::string>{txt + " is not a RAW, area or XYZ file.",
                                                         dir_ + "/missing.raw does not exist.",
                                                         dir_ + "/missing.qbr does not exist.",
                                                         dir_ + " is not a file."}));
}

TEST_F(Report, ADamagedTemplateIsToldOnce) {
  const std::string raw = Write("ok.raw", "61=3\n5=P\n");
  std::string bytes;
  {
    std::ifstream in(MainTemplate(), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Half of a real template, so the file starts properly and then breaks off.
  const std::string cut = Write("cut.qbr", bytes.substr(0, bytes.size() / 2));
  // The explicit length of 11 is needed because the bytes contain zeros; without it the string
  // would stop after the first byte.
  const std::string other = Write("other.qbr", std::string("\x01\x00\xff\xff\x01\x00\x03\x00XYZ", 11));
  for (const std::string& path : {cut, other}) {
    // Cleared for each template, so the count of one below covers this run alone.
    messages_.Clear();
    CQBReportGenerator generator;
    EXPECT_EQ(Run(generator, raw, path), 0);
    const auto boxes = messages_.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(path), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("damaged report template"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].icon, platform::MessageIcon::Error);
    CQBRptHeader* header = nullptr;
    EXPECT_EQ(generator.GetHeader(header), 0);
  }
}

TEST_F(Report, ADamagedSourceLineIsTold) {
  // The last line has no label with an equals sign. That one line is enough to stop the whole
  // report, although the observation before it is complete.
  const std::string raw = Write("bad.raw", "61=3\n5=P\nnot a label line\n");
  CQBReportGenerator generator;
  EXPECT_EQ(Run(generator, raw, MainTemplate()), 0);
  const auto texts = messages_.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("bad.raw"), std::string::npos) << texts[0];
}

}  // namespace

namespace {

// The steps on hand-made sections and query records.
class Steps : public TestGenerator {
 public:
  using CQBReportGenerator::GetDataInfo;
  using CQBReportGenerator::IsSetUpSectionData;
  using CQBReportGenerator::ParseFormData;
  using CQBReportGenerator::PopulateSection;
  using CQBReportGenerator::RemoveDuplicateRecord;
  // A live reference, so a test can put instrument lines in place without reading a template.
  QBRecordArray& Instrument() { return m_instrumentSection; }
};

// Takes the line before the column, while the constructor wants the column first; the two are
// swapped here.
std::unique_ptr<CQBReportData> At(int id, int line, int col, const char* text = "") {
  return std::make_unique<CQBReportData>(id, col, line, text, CFormFont());
}

TEST_F(GeneratorTest, QueryLookupsByLineColumnAndId) {
  Steps steps;
  auto station = std::make_unique<CQBRptDataRecord>(QB_SECTION_INSTRUMENT, 5);
  // release() gives up the pointer, so the temporary unique_ptr does not delete the cell that the
  // record now holds.
  station->AddData(At(5, 5, 1).release());
  station->AddData(At(5, 6, 1).release());
  station->AddData(At(5, 7, 1).release());
  steps.Instrument().push_back(std::move(station));

  // The checks below go by position: 61 is at 0, D at 1, A at 2, B at 3 and C at 4.
  CQBRptDataRecord query;
  query.AddData(At(61, 0, 0, "0").release());
  query.AddData(At(5, 8, 0, "D").release());  // a data cell
  query.AddData(At(5, 5, 1, "A").release());
  query.AddData(At(5, 6, 1, "B").release());
  query.AddData(At(5, 7, 1, "C").release());

  auto cell = At(5, 6, 1);
  EXPECT_EQ(steps.GetDataInfo(&query, cell.get()), 1);
  EXPECT_STREQ(cell->GetData(), "B");
  // Nothing stands at column 2, and a failed lookup has to leave the cell's own text as it was.
  auto missing = At(5, 6, 2, "keep");
  EXPECT_EQ(steps.GetDataInfo(&query, missing.get()), 0);
  EXPECT_STREQ(missing->GetData(), "keep");

  EXPECT_EQ(steps.IsSetUpSectionData(query.GetData(2)), 1);
  EXPECT_EQ(steps.IsSetUpSectionData(query.GetData(1)), 0);

  // One other instrument occurrence per call, skipping the data cell and itself.
  auto first = At(5, 5, 1);
  // D is passed over as a data cell and A as the cell itself, so B is the one cleared. Its text is
  // emptied but the cell stays in the query, so the positions after it do not shift.
  steps.RemoveDuplicateRecord(&query, first.get());
  EXPECT_STREQ(query.GetData(1)->GetData(), "D");
  EXPECT_STREQ(query.GetData(2)->GetData(), "A");
  EXPECT_STREQ(query.GetData(3)->GetData(), "");
  EXPECT_STREQ(query.GetData(4)->GetData(), "C");
  // The first other occurrence again, though it is empty already.
  steps.RemoveDuplicateRecord(&query, first.get());
  EXPECT_STREQ(query.GetData(3)->GetData(), "");
  EXPECT_STREQ(query.GetData(4)->GetData(), "C");
}

TEST_F(GeneratorTest, PopulateSectionFillsOnlyCellsWithoutAValue) {
  Steps steps;
  // The query offers a new value for ids 5, 50 and 51 and an empty one for 52.
  CQBRptDataRecord query;
  query.AddData(At(61, 0, 0, "1").release());
  query.AddData(At(5, 5, 0, "new").release());
  query.AddData(At(50, 5, 1, "new").release());
  query.AddData(At(51, 5, 2, "new").release());
  query.AddData(At(52, 5, 3, "").release());

  QBRecordArray lines;
  auto line = std::make_unique<CQBRptDataRecord>(QB_SECTION_INSTRUMENT, 5);
  line->AddData(At(5, 5, 0, "").release());
  // Text ending in a comma counts as still waiting for its value and is replaced whole. The next
  // cell holds the same word without the comma and keeps it.
  line->AddData(At(50, 5, 1, "old,").release());
  line->AddData(At(51, 5, 2, "old").release());
  line->AddData(At(52, 5, 3, "").release());
  // A text cell has no partner in the query, so it stays empty.
  line->AddData(At(-1, 5, 4, "").release());
  lines.push_back(std::move(line));
  steps.PopulateSection(&query, lines);
  const CQBRptDataRecord& done = *lines[0];
  EXPECT_STREQ(done.GetData(0)->GetData(), "new");
  EXPECT_STREQ(done.GetData(1)->GetData(), "new");
  EXPECT_STREQ(done.GetData(2)->GetData(), "old");
  EXPECT_STREQ(done.GetData(3)->GetData(), "");
  EXPECT_STREQ(done.GetData(4)->GetData(), "");
}

TEST_F(GeneratorTest, TemplateCellsGoToTheirPlaces) {
  Steps steps;
  QBRecordArray records;
  auto layout = std::make_unique<CQBRptDataRecord>(QB_SECTION_COLUMNS, -1);
  // No width is set on these cells. Column 1 starts where column 0 ends, so the last check of the
  // test reads column 0's default width, 100.
  layout->AddData(At(QB_ID_COLUMN_LAYOUT, -1, 0).release());
  layout->AddData(At(QB_ID_COLUMN_LAYOUT, -1, 1).release());
  records.push_back(std::move(layout));
  auto marker = std::make_unique<CQBRptDataRecord>(QB_SECTION_HEADER, 0);
  marker->AddData(At(QB_ID_HEADER_START, 0, 0).release());
  records.push_back(std::move(marker));
  auto header = std::make_unique<CQBRptDataRecord>(QB_SECTION_HEADER, 1);
  header->AddData(At(-1, 1, 0, "Title").release());
  header->AddData(At(QB_ID_DATE, 1, 1).release());
  header->AddData(At(50, 1, 2).release());
  records.push_back(std::move(header));
  // Not one of the section types used elsewhere in these tests. Its cell 9 must still reach the
  // query.
  auto unknown = std::make_unique<CQBRptDataRecord>(static_cast<Section_Type>(7), 3);
  unknown->AddData(At(9, 3, 0).release());
  records.push_back(std::move(unknown));
  auto data = std::make_unique<CQBRptDataRecord>(QB_SECTION_DATA, 8);
  // Marker and real cell share this record, so the marker alone must be taken out, leaving a data
  // line of one cell.
  data->AddData(At(QB_ID_DATA_START, 8, 0).release());
  data->AddData(At(7, 8, 0).release());
  records.push_back(std::move(data));

  CQBRptDataRecord query;
  // Put in beforehand, because ParseFormData appends behind what the query already holds; the
  // expected list therefore starts with 61.
  query.AddData(At(61, 0, 0).release());
  steps.ParseFormData(records, &query);
  // The query: 61, then every cell of a label or marker other than text, of every kept
  // or dropped line, in template order.
  std::vector<int> ids;
  for (int i = 0; i < query.GetNumData(); ++i) ids.push_back(query.GetData(i)->GetID());
  EXPECT_EQ(ids, (std::vector<int>{61, QB_ID_DATE, 50, 9, 7}));
  ASSERT_EQ(steps.DataSection().size(), 1u);
  EXPECT_EQ(steps.DataSection()[0]->GetNumData(), 1);
  EXPECT_EQ(steps.GetColStartingPosition(1), 100);  // the layout's default width
}

}  // namespace

namespace {

class StakeNames : public CQBReportGenerator {
 public:
  using CQBReportGenerator::GetStakeFileNames;
};

bool g_withJob = true;
std::string g_stakeDir;
// Returns QB_IDOK whatever OnOK says. Without a job, the 0 from GetStakeFileNames must therefore
// come from what the dialog holds and not from this return code.
int StakePresenter(CStakeoutReportDlg& dialog) {
  dialog.SetArea(g_stakeDir + "/design.are");
  dialog.SetJob(g_withJob ? g_stakeDir + "/staked.job" : "");
  dialog.OnOK();
  return QB_IDOK;
}

TEST(StakeoutNames, TakenFromTheDialogAfterOk) {
  const suite_testing::TempDir dir;
  g_stakeDir = dir.Path();
  // Both names belong to files that exist; the test compares only their paths, not their contents.
  std::ofstream(g_stakeDir + "/design.are") << "x";
  std::ofstream(g_stakeDir + "/staked.job") << "x";
  CStakeoutReportDlg::SetPresenter(&StakePresenter);
  StakeNames generator;
  // comment starts with old text to show that a successful call overwrites it, here with an empty
  // string.
  std::string area, job, templatePath, comment = "old";
  g_withJob = true;
  EXPECT_EQ(generator.GetStakeFileNames(&area, &job, &templatePath, &comment), 1);
  EXPECT_EQ(area, g_stakeDir + "/design.are");
  EXPECT_EQ(job, g_stakeDir + "/staked.job");
  EXPECT_EQ(comment, "");
  EXPECT_NE(templatePath.find("/StakeoutTemplate.qbr"), std::string::npos) << templatePath;
  g_withJob = false;
  EXPECT_EQ(generator.GetStakeFileNames(&area, &job, &templatePath, &comment), 0);
  // With no presenter nobody confirms the dialog, so the next call must return 0. This also clears
  // the static setting for later tests.
  CStakeoutReportDlg::SetPresenter(nullptr);
  EXPECT_EQ(generator.GetStakeFileNames(&area, &job, &templatePath, &comment), 0);
}

}  // namespace
