/*
 * Pins the line conversions between the instrument's form and the disk's, and the driver's
 * character translation, as pairs of input and expected result. The sequence and point-code tests
 * call plain functions and need no instrument. The CodeSets tests write profile values into a
 * registry file of their own first and then create a driver, since a driver takes its settings
 * from the profile as it stood at that moment.
 */
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

TEST(Conversions, SequenceLinesFromTheInstrument) {
  // "5=1" is simply swapped to "1=5", whereas "7=12" goes behind the label 79 and becomes
  // "79=7/12". A line without "=" passes through.
  const std::pair<const char*, const char*> cases[] = {
      {"5=1\r\n", "1=5\r\n"},         {"7=12\r\n", "79=7/12\r\n"}, {"9=A\r\n", "79=9/A\r\n"},
      {"43=Text\r\n", "43=Text\r\n"}, {"342=X\r\n", "342=X\r\n"},  {"no label\r\n", "no label\r\n"},
      {"X=342\r\n", "342=X\r\n"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(SequenceToDisk(in), out) << in;
}

TEST(Conversions, SequenceLinesToTheInstrument) {
  const std::pair<std::string, std::string> cases[] = {
      {"79=7/12\r\n", "7=12\r"},
      {"79=6\r\n", "6=79\r"},
      {"342=X\r\n", "X=342\r"},
      {"43=Text\n", "43=Text\r"},
      {"42=A\r\n", "42=A\r"},
      {"1=5\r\n", "5=1\r"},
      {"no label\r\n", "no label\r"},
      {"1=" + std::string(40, 'x') + "\r\n", "1=" + std::string(40, 'x') + "\r\n"},  // past 31: unchanged
      {"1=5>", "1=5>"},                                                                // no line end: unchanged
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(SequenceToInstrument(in), out) << in;
}

TEST(Conversions, PointCodeLinesBothWays) {
  EXPECT_EQ(PointCodeToDisk("12=TREE\r\n"), "12,TREE\r\n");
  EXPECT_EQ(PointCodeToDisk("=TREE\r\n"), "=TREE\r\n");
  EXPECT_EQ(PointCodeToInstrument("12,TREE\r\n"), "12=TREE\r\n");
  EXPECT_EQ(PointCodeToInstrument("12,TREE,OAK\r\n"), "12=TREE\n\r");
  EXPECT_EQ(PointCodeToInstrument(",X\r\n"), ",X\r\n");
}

class CodeSets : public maundy_test::SimulatorTest {};

TEST_F(CodeSets, RowsTranslateByTheirFirstMatchingColumn) {
  struct Case {
    int row;
    unsigned char instrument, disk;
  };
  const Case cases[] = {
      {2, '[', 196}, {2, '|', 246}, {2, '~', 246}, {1, '{', 249}, {8, '~', 204},
      {0, '[', '['}, {9, '@', '@'}, {12, '[', '['},  // outside 0..9: row 0
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(platform::WriteAppProfileInt("QuenbySettings\\JobFileDL", "IntlLanguageSetIndex", c.row));
    CStationDriver d;
    d.LoadCodeSets();
    EXPECT_EQ(static_cast<unsigned char>(d.ToDisk(static_cast<char>(c.instrument))), c.disk) << c.row;
  }
  // Row 2 maps both '|' and '~' to 246, so the way back is ambiguous and the lower column wins.
  // 'A' has no entry to match and stays itself.
  ASSERT_TRUE(platform::WriteAppProfileInt("QuenbySettings\\JobFileDL", "IntlLanguageSetIndex", 2));
  CStationDriver d;
  d.LoadCodeSets();
  EXPECT_EQ(d.ToInstrument(static_cast<char>(246)), '|');  // the first column holding 246
  EXPECT_EQ(d.ToInstrument('A'), 'A');
}

TEST_F(CodeSets, SettingsOfTheChosenModel) {
  ASSERT_TRUE(platform::WriteAppProfileString("QBInstrSettings", "LastDeviceName", "Velmora A20"));
  ASSERT_TRUE(platform::WriteAppProfileInt("QBInstrSettings\\Velmora A20", "EOT", 35));
  ASSERT_TRUE(platform::WriteAppProfileInt("QBInstrSettings\\Velmora A20", "TimeOut", 9));
  CStationDriver d;
  EXPECT_EQ(d.EotChar(), 35);
  EXPECT_EQ(d.TimeOut(), 9);
  // An empty model name brings the defaults back: 62 is '>', and the time-out is 5.
  ASSERT_TRUE(platform::WriteAppProfileString("QBInstrSettings", "LastDeviceName", ""));
  CStationDriver defaults;
  EXPECT_EQ(defaults.EotChar(), 62);
  EXPECT_EQ(defaults.TimeOut(), 5);
}

}  // namespace
