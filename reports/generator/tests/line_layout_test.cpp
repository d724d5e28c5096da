#include <ctime>
#include <string>
#include <vector>

#include "generator_fixture.h"

namespace {

using Layout = GeneratorTest;

// A line of cells (column, text) as the generator makes it.
std::unique_ptr<CQBRptDataRecord> Line(const std::vector<std::pair<int, const char*>>& cells) {
  auto line = std::make_unique<CQBRptDataRecord>(QB_SECTION_DATA, 0);
  for (const auto& [col, text] : cells) {
    auto cell = Cell(-1, text);
    cell->SetCol(col);
    line->AddData(cell.release());
  }
  return line;
}

// The line laid into a buffer of spaces as the report driver does it.
std::string Laid(TestGenerator& generator, CQBRptDataRecord* line, std::string* buffer = nullptr) {
  std::string spaces(1024, ' ');
  generator.GetFormatedRecord(line, spaces.data(), 1024);
  if (buffer) *buffer = spaces;
  return spaces.c_str();
}

TEST_F(Layout, ColumnsStartAtTheSumOfTheWidthsBeforeThem) {
  EXPECT_EQ(generator_.GetColStartingPosition(0), 0);
  EXPECT_EQ(generator_.GetColStartingPosition(3), 0);  // no column layout
  generator_.SetColumnWidths({4, 7, 5});
  const std::pair<int, int> starts[] = {{0, 0}, {1, 4}, {2, 11}, {3, 16}, {9, 16}, {-1, 0}};
  for (const auto& [col, start] : starts) EXPECT_EQ(generator_.GetColStartingPosition(col), start);
}

TEST_F(Layout, TheLineEndsOnePlaceAfterTheLastCell) {
  generator_.SetColumnWidths({10, 10, 10});
  auto line = Line({{0, "AB"}, {2, "XYZ"}});
  std::string buffer;
  EXPECT_EQ(Laid(generator_, line.get(), &buffer), "AB" + std::string(18, ' ') + "XYZ ");
  EXPECT_EQ(buffer[23], ' ');
  EXPECT_EQ(buffer[24], '\0');
  EXPECT_EQ(buffer[25], ' ');

  // A text longer than its column is overwritten by the next cell's; the line still ends
  // one place after the last cell.
  auto overlap = Line({{0, "ABCDEFGHIJKLMN"}, {1, "xy"}});
  EXPECT_EQ(Laid(generator_, overlap.get()), "ABCDEFGHIJxyM");
  // Without a layout every cell starts at 0.
  TestGenerator plain;
  EXPECT_EQ(Laid(plain, overlap.get()), "xyC");
}

TEST_F(Layout, ACellReachingTheEndOfTheBufferIsCut) {
  generator_.SetColumnWidths({1020});
  auto line = Line({{0, "A"}, {1, "ABCDEFGHIJ"}, {0, "never"}});
  std::string buffer;
  EXPECT_EQ(Laid(generator_, line.get(), &buffer).size(), 1023u);
  EXPECT_EQ(buffer.substr(1020, 3), "ABC");
  EXPECT_EQ(buffer[1023], '\0');
  EXPECT_EQ(buffer[0], 'A');

  // A line that would end on the last byte ends there.
  auto exact = Line({{1, "ABC"}});
  EXPECT_EQ(Laid(generator_, exact.get(), &buffer).size(), 1023u);
  EXPECT_EQ(buffer[1023], '\0');

  // A short buffer.
  char small[8];
  std::memset(small, ' ', sizeof small);
  TestGenerator plain;
  auto longText = Line({{0, "ABCDEFGHIJ"}});
  plain.GetFormatedRecord(longText.get(), small, sizeof small);
  EXPECT_STREQ(small, "ABCDEFG");
}

TEST_F(Layout, ALineWithoutCellsIsEmpty) {
  CQBRptDataRecord empty(QB_SECTION_DATA, 3);
  EXPECT_EQ(Laid(generator_, &empty), "");
}

TEST_F(Layout, NegativeColumnWidthsStillStartInsideTheBuffer) {
  generator_.SetColumnWidths({-50});
  auto line = Line({{1, "AB"}});
  EXPECT_EQ(Laid(generator_, line.get()), "AB ");
}

// Measures a probe as 100 per character and remembers what it was given.
class RecordingMeasure : public CQBTextMeasure {
 public:
  long GetTextExtent(const QBLogFont& font, const char* text, int length) override {
    probes.emplace_back(text, static_cast<std::size_t>(length));
    heights.push_back(font.lfHeight);
    return 100L * length;
  }
  std::vector<std::string> probes;
  std::vector<int> heights;
};

TEST_F(Layout, TabStopsEveryThreeQuartersOfAnInch) {
  long tabs[32] = {};
  QBRecordArray lines;
  RecordingMeasure measure;
  generator_.GetDataTabStops(tabs, lines, &measure);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(tabs[i], 1080L * (i + 1)) << i;
  EXPECT_EQ(tabs[31], 34560);
  EXPECT_TRUE(measure.probes.empty());
}

TEST_F(Layout, TabStopsInColumnModeByTheWidestValue) {
  // Data section: a heading, the blank line, the value line (point number in column 0,
  // horizontal angle in column 2).
  QBRecordArray& data = generator_.DataSection();
  data.push_back(Line({{0, "Point"}, {2, "Angle"}}));
  data.push_back(Line({{0, ""}}));
  auto values = std::make_unique<CQBRptDataRecord>(QB_SECTION_DATA, 2);
  auto point = Cell(5, "");
  auto angle = Cell(7, "");
  angle->SetCol(2);
  values->AddData(point.release());
  values->AddData(angle.release());
  data.push_back(std::move(values));
  generator_.SetColumnData(1);
  generator_.SetColDataIndex(2);

  QBRecordArray lines;
  lines.push_back(Line({{0, "P1"}, {2, "12.5"}}));
  lines.push_back(Line({{0, "P100"}, {2, "1,234.567"}}));  // measured after the last comma
  lines.push_back(Line({{1, "other"}}));
  RecordingMeasure measure;
  long tabs[32];
  std::fill(std::begin(tabs), std::end(tabs), -1L);
  generator_.GetDataTabStops(tabs, lines, &measure);

  EXPECT_EQ(tabs[0], 600);        // "P100" and 2: six W
  EXPECT_EQ(tabs[1], 600 + 360);  // skipped column
  EXPECT_EQ(tabs[2], 960 + 900);  // "234.567" and 2: nine 9
  for (int i = 3; i < 32; ++i) EXPECT_EQ(tabs[i], 0) << i;
  const std::vector<std::string> probes = {"WWWW", "WWWWWW", "999999", "999999999"};
  EXPECT_EQ(measure.probes, probes);
  const int height = 20 * CFormFont().GetFontSize();
  EXPECT_EQ(height, 240);  // 16 pixels at 96 per inch are 12 points
  for (int h : measure.heights) EXPECT_EQ(h, height);

  EXPECT_EQ(generator_.GetMaxDataLength(lines, &measure, 2, 1), 900);
  EXPECT_EQ(generator_.GetMaxDataLength(QBRecordArray(), &measure, 2, 1), 0);
}

std::time_t December5th2026() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 5;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST_F(Layout, CommaSeparatedCells) {
  CQBReportGenerator::SetDateClock(&December5th2026);
  struct Case {
    int previousCol;  // -1: first cell of the line
    int id, col, justify, width, precision;
    const char* value;
    int format;
    const char* text;
  } cases[] = {
      {-1, -1, 2, 0, 6, 0, "Name", 1, ",,Name"},
      {-1, -1, 0, 0, 6, 0, " Name", 1, " Name"},
      {2, 7, 3, 1, 8, 2, "3.14159", 1, ",    3.14"},
      {2, 7, 3, 3, 8, 2, "3.14159", 1, ",    3.14"},
      {2, 7, 4, 0, 8, 2, "3.14159", 1, ",,3.14"},
      {2, 7, 4, 2, 8, 2, "3.14159", 1, ",,  3.14"},
      {0, 5, 1, 2, 8, 0, "AB", 1, ",   AB"},
      {0, 5, 1, 1, 4, 0, "AB", 1, ",  AB"},
      {3, 5, 1, 1, 4, 0, "AB", 1, "  AB"},            // no commas backwards
      {0, 7, 2, 1, 8, 2, "3.14159", 0, ",,3.14159"},  // format 0 keeps the text
      {0, 7, 2, 1, 8, 2, "", 1, ",,"},
      {0, QB_ID_SEPARATOR, 2, 0, 0, 0, "", 0,
       "================================================================================"},
      {0, QB_ID_DATE, 1, 0, 0, 0, "", 0, ",Sat, Dec 05, 2026"},
  };
  for (const Case& c : cases) {
    auto previous = Cell(-1, "x");
    previous->SetCol(c.previousCol);
    auto cell = Cell(c.id, c.value, c.justify, 10, c.width, c.precision);
    cell->SetCol(c.col);
    generator_.FormatData(c.previousCol < 0 ? nullptr : previous.get(), cell.get(), c.format);
    EXPECT_STREQ(cell->GetData(), c.text) << c.id << " '" << c.value << "'";
  }
}

}  // namespace
