/*
 * Checks how the report generator turns cell values into the text of a report column: alignment,
 * rounding, separators, dates, stations and point codes. Most tests build a cell with the
 * fixture's helper, let the generator format it and compare the exact text, blanks included.
 * Station tests change the settings first and then call ApplyStationFormat, which carries the
 * chosen format over to the engine. The last tests feed in extreme widths and check that the
 * output stays bounded.
 */
#include <climits>
#include <ctime>
#include <fstream>

#include "generator_fixture.h"

namespace {

constexpr int kLeft = 0, kRight = 1, kCenter = 2, kDecimal = 3;

// Labels the settings library types: 7 (horizontal angle) a decimal number, 5 (point
// number) text, 80 (station) a decimal number that is formatted as text.
using Field = GeneratorTest;

// The padding is the place of the point less the characters before it. With the point at 6,
// "12.35" gets 4 blanks, "-12.5" gets 3 after its own leading blank is dropped, and "7" gets 5.
TEST_F(Field, DecimalAlignmentWithinTheColumn) {
  struct Case {
    const char* value;
    int columnWidth, maxDecimal, precision;
    const char* text;
  } cases[] = {
      {"12.346", 10, 3, 2, "    12.35"},  // point at 6 = 10 - 3 - 1
      {"1", 10, 3, 3, "     1.000"},
      {" -12.5", 10, 3, 1, "   -12.5"},
      {"7", 10, 3, 0, "     7"},        // no point: the whole number counts
      {"12345.678", 6, 3, 2, "12345"},  // cut to 6 - 3 + 2 characters
      {"3.5abc", 8, 2, 2, "    3.50"},  // the leading number of the text
      {"", 10, 3, 2, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Formatted(Cell(7, c.value, kDecimal, c.columnWidth, 8, c.precision, c.maxDecimal)),
              c.text)
        << c.value;
  }
}

// Centring pads on the left only, by half the free width rounded down: "ABC" in 6 columns gets (6
// - 3) / 2 = 1 blank. A text as wide as the column or wider gets none.
TEST_F(Field, TextsArePaddedToTheColumnWidthAndNeverCut) {
  struct Case {
    int id;
    const char* value;
    int justify;
    const char* text;
  } cases[] = {
      {5, "AB", kRight, "    AB"},
      {5, "AB", kCenter, "  AB"},
      {5, "ABC", kCenter, " ABC"},
      {5, " AB  ", kLeft, "AB"},
      {5, "AB", kDecimal, "    AB"},  // text with Decimal pads like Right
      {5, "ABCDEFGH", kRight, "ABCDEFGH"},
      {5, "ABCDEFGH", kCenter, "ABCDEFGH"},
      {5, "", kRight, ""},
      // Numbers go through the field width and precision, then the column.
      {7, "3.14159", kRight, "  3.14"},
      {7, "3.14159", kLeft, "3.14"},
      {7, "", kRight, ""},
      // A station is text whatever its justification or data type.
      {80, "12+34.50", kDecimal, "12+34.50"},
      {80, "1+234", kDecimal, " 1+234"},
      {80, "1+234", kRight, " 1+234"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Formatted(Cell(c.id, c.value, c.justify, 6, 8, 2)), c.text)
        << c.id << " '" << c.value << "' " << c.justify;
  }
}

TEST_F(Field, WithoutTheSettingsLibraryEveryValueIsText) {
  // Without settings label 7 is no longer known as a number, so the value is not rounded and pads
  // like right-aligned text: 10 - 7 = 3 blanks.
  settings_.reset();
  EXPECT_EQ(Formatted(Cell(7, "3.14159", kDecimal, 10, 8, 2)), "   3.14159");
}

TEST_F(Field, SeparatorIsEightyEqualSigns) {
  // One width is below 80 and one above, so neither cutting nor padding to the column can go
  // unnoticed.
  for (int columnWidth : {10, 200}) {
    EXPECT_EQ(Formatted(Cell(QB_ID_SEPARATOR, "", kRight, columnWidth)), std::string(80, '='));
  }
}

// tm counts years from 1900 and months from 0, so 11 is December. Noon keeps the date clear of
// midnight, and -1 lets mktime work out daylight saving time.
std::time_t December5th2026() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 5;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST_F(Field, DateFromTheClockWithoutLeadingSpaces) {
  CQBReportGenerator::SetDateClock(&December5th2026);
  // The cell is 40 wide and aligned right, then centred, yet the date gets no padding, and the "x"
  // in the second cell is ignored.
  EXPECT_EQ(Formatted(Cell(QB_ID_DATE, "", kRight, 40)), "Sat, Dec 05, 2026");
  EXPECT_EQ(Formatted(Cell(QB_ID_DATE, "x", kCenter, 40)), "Sat, Dec 05, 2026");
}

TEST_F(Field, StationFormatOfTheSettingsBecomesTheEngines) {
  // Formatting defaults unlike a new project's, so a write that loses one shows.
  ASSERT_EQ(DN_Formatting_SetDefaults(-1, 50.0, 1, 4, 2, 1, 21, 12, 12, 4, 2, 3), 0);
  // The settings' index is not the engine's number: indexes 0, 1, 2, 3 stand for 0, 2, 3, 4. The
  // engine starts at 4 and the loop writes 2, 0, 4, 3, so each step changes the value and a
  // skipped write shows.
  const int formats[] = {0, 2, 3, 4};
  for (int index : {1, 0, 3, 2}) {
    QBSettingsValues values = settings_->Values();
    values.stationFormatIndex = index;
    settings_->SetValues(values);
    generator_.ApplyStationFormat();
    double length = 0;
    int32_t v[10] = {};
    ASSERT_EQ(DN_Formatting_GetDefaults(-1, &length, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                                        &v[6], &v[7], &v[8], &v[9]),
              0);
    EXPECT_EQ(length, 50.0);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 4);
    EXPECT_EQ(v[2], 2);
    EXPECT_EQ(v[3], 1);
    EXPECT_EQ(v[4], 21);
    EXPECT_EQ(v[5], 12);
    EXPECT_EQ(v[6], 12);
    EXPECT_EQ(v[7], formats[index]) << index;
    EXPECT_EQ(v[8], 2);
    EXPECT_EQ(v[9], 3);
  }
}

// The index sets how many digits follow the plus: two for 1, three for 2, four for 3, and no plus
// for 0. Missing digits are filled with zeros, so 12.5 becomes 0+012.50. A text without a number
// stays as it is.
TEST_F(Field, StationsAndPointCodesOfTheQueryRecord) {
  const std::string pco = dir_ + "/codes.pco";
  std::ofstream(pco, std::ios::binary) << ";Point codes\r\n1,TREE,Deciduous tree,TR\r\n";
  QBSettingsValues values = settings_->Values();
  values.pcodeFile = pco;

  struct Case {
    int index;
    const char* station;
    const char* text;
  } cases[] = {
      {0, "1234.5", "1234.50"},
      {1, "1234.5", "12+34.50"},
      {2, "1234.5", "1+234.50"},
      {3, "1234.5", "0+1234.50"},
      {2, "-1234.5", "-1+234.50"},
      {2, "12.5 m", "0+012.50"},
      {2, "", ""},  // an activity without a station
      {2, "  ", "  "},
  };
  for (const Case& c : cases) {
    values.stationFormatIndex = c.index;
    settings_->SetValues(values);
    // Has to follow SetValues, or the stations would still be written in the format of the
    // previous row.
    generator_.ApplyStationFormat();
    CQBRptDataRecord query;
    query.AddData(Cell(61, "2").release());
    query.AddData(Cell(80, c.station).release());
    query.AddData(Cell(4, "1").release());
    query.AddData(Cell(4, "WALL").release());
    query.AddData(Cell(5, "1234.5").release());
    generator_.RenderQueryValues(&query);
    EXPECT_STREQ(query.GetData(0)->GetData(), "2");
    EXPECT_STREQ(query.GetData(1)->GetData(), c.text) << c.index << " " << c.station;
    // The numeric code 1 is looked up in the point code file and becomes its name, while "WALL" is
    // already a name and stays. The point number in the last cell is not touched, although it
    // looks like a station.
    EXPECT_STREQ(query.GetData(2)->GetData(), "TREE");
    EXPECT_STREQ(query.GetData(3)->GetData(), "WALL");
    EXPECT_STREQ(query.GetData(4)->GetData(), "1234.5");
  }
}

TEST_F(Field, PointCodesAreCutToTheBuffer) {
  CQBRptDataRecord query;
  const std::string code(300, 'C');
  query.AddData(Cell(4, code.c_str()).release());
  generator_.RenderQueryValues(&query);
  // 127 characters are what a buffer of 128 bytes holds beside its terminator.
  EXPECT_EQ(std::string(query.GetData(0)->GetData()), std::string(127, 'C'));
}

}  // namespace

namespace {

// A damaged template can carry any 32-bit widths; the texts stay within a line's worth.
TEST_F(Field, ExtremeWidthsFromADamagedTemplate) {
  // INT_MAX overflows when anything is added to it, and INT_MIN has no positive counterpart in an
  // int, so plain width arithmetic would go wrong on both.
  const int extremes[] = {INT_MAX, INT_MIN, -1};
  for (int big : extremes) {
    for (int justify : {kLeft, kRight, kCenter, kDecimal}) {
      auto cell = Cell(7, "1.5", justify, big, big, big, big);
      generator_.FormatData(cell.get());
      EXPECT_LE(std::strlen(cell->GetData()), 3000u) << big << " " << justify;
      auto text = Cell(5, "AB", justify, big, big);
      generator_.FormatData(text.get());
      EXPECT_LE(std::strlen(text->GetData()), 3000u) << big << " " << justify;
    }
  }
  // Two of these widths together already exceed an int, so adding up column positions is put to
  // the test too.
  generator_.SetColumnWidths({INT_MAX, INT_MAX, INT_MAX});
  CQBRptDataRecord line(QB_SECTION_DATA, 0);
  line.AddData(Cell(-1, "AB", kLeft, 10, 0, 0, 3, 3).release());
  char buffer[16];
  // Filled with blanks and no terminator, so a zero in the last byte can only come from the call
  // below.
  std::memset(buffer, ' ', sizeof buffer);
  generator_.GetFormatedRecord(&line, buffer, sizeof buffer);
  EXPECT_EQ(buffer[15], '\0');
}

}  // namespace
