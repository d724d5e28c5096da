// Reading type texts and the rules of which types a label may take.
#include <brackley/uds_types.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using brackley::IsValidLabelType;
using brackley::ParseLabelType;

// ParseLabelType gives the type number, or -1 for a text it cannot read. A number has to be one of
// the known types, so 11 fails, and one too long for an integer fails instead of wrapping round.
// An empty text reads as 0, the Measure type.
TEST(LabelTypeText, ReadsNumbersLinksAndNamesWithoutCase) {
  // Only 7 and 9 may carry a link, so "8/1" fails, while "9/" passes with nothing after its slash.
  // Blanks before a number are skipped, but one after a name is not. The dialog's own wording
  // "Incr./Decr." is not a readable name; the form without the dot is.
  const std::vector<std::pair<std::string, int>> cases = {
      {"7/3", 7},
      {"9/2", 9},
      {"9/", 9},
      {"prompt", 1},
      {"PROMPT", 1},
      {"Incr/Decr", 4},
      {"incr/decr", 4},
      {"", 0},
      {"42", 42},
      {"343", 343},
      {"10", 10},
      {"0", 0},
      {"  5", 5},
      {"Link To UDS", 7},
      {"go sub", 9},
      {"UDS Prog. Num", 42},
      {"name", 343},
      {"Logon", 10},
      {"11", -1},
      {"42x", -1},
      {"8/1", -1},
      {"Incr./Decr.", -1},
      {"-1", -1},
      {"Prompt ", -1},
      {"99999999999999999999", -1},
  };
  for (const auto &[text, type] : cases) {
    EXPECT_EQ(ParseLabelType(text), type) << '"' << text << '"';
  }
}

// The second argument is the linked sequence. It is ignored for other types, so type 2 with link 5
// gives just "2".
TEST(LabelTypeText, InsertedTextsCarryTheLinkOnlyFor7And9) {
  EXPECT_EQ(brackley::LabelTypeText(7, 12), "7/12");
  EXPECT_EQ(brackley::LabelTypeText(9, 1), "9/1");
  EXPECT_EQ(brackley::LabelTypeText(2, 5), "2");
  EXPECT_EQ(brackley::LabelTypeText(343, 1), "343");
}

// The first argument is the row, counted from 0; 1 stands for a row after the name line. The empty
// text fails because it reads as type 0, which label 79 does not take.
TEST(LabelTypeRules, Label79TakesLoopSingleLinksAndLogonOnly) {
  for (const char *text : {"5", "6", "7/3", "9/2", "10", "Loop", "logon"}) {
    EXPECT_TRUE(IsValidLabelType(1, 79, text)) << text;
  }
  for (const char *text : {"0", "8", "42", "343", "1", ""}) {
    EXPECT_FALSE(IsValidLabelType(1, 79, text)) << text;
  }
}

TEST(LabelTypeRules, LoopSingleAndLogonBelongToLabel79Alone) {
  for (const char *text : {"Loop", "5", "6", "10"}) {
    EXPECT_FALSE(IsValidLabelType(1, 5, text)) << text;
  }
  // The empty text passes here for the same reason it fails for 79: it reads as 0, and label 5
  // takes 0.
  for (const char *text : {"1", "prompt", "42", "343", "8", ""}) {
    EXPECT_TRUE(IsValidLabelType(1, 5, text)) << text;
  }
}

TEST(LabelTypeRules, Label21TakesPromptAndSetOnly) {
  EXPECT_TRUE(IsValidLabelType(3, 21, "1"));
  EXPECT_TRUE(IsValidLabelType(3, 21, "Set"));
  // Label 21 also refuses 42 and 343, which even labels with an empty mask accept.
  for (const char *text : {"0", "3", "42", "343", ""}) {
    EXPECT_FALSE(IsValidLabelType(3, 21, text)) << text;
  }
}

TEST(LabelTypeRules, LabelsWithoutTypesAndAbove150TakeOnlyProgramAndName) {
  // 151 is the first label past the table and 100000 lies far beyond it; both have to be answered
  // without a table entry.
  for (int label : {32, 45, 50, 70, 71, 151, 500, 100000}) {
    EXPECT_TRUE(IsValidLabelType(2, label, "42")) << label;
    EXPECT_TRUE(IsValidLabelType(2, label, "Name")) << label;
    for (const char *text : {"0", "1", "3", "8", ""}) {
      EXPECT_FALSE(IsValidLabelType(2, label, text)) << label << ' ' << text;
    }
  }
}

TEST(LabelTypeRules, TheFirstLineHoldsOnlyTheName) {
  EXPECT_TRUE(IsValidLabelType(0, 343, "anything at all"));
  EXPECT_TRUE(IsValidLabelType(0, 343, "11"));
  // Label 5 takes both 42 and 1 on later rows, so it is the row that refuses them here.
  for (int label : {0, 5, 79, 21}) {
    EXPECT_FALSE(IsValidLabelType(0, label, "42")) << label;
    EXPECT_FALSE(IsValidLabelType(0, label, "1")) << label;
  }
  // A second name line is valid whatever its text; an unreadable text fails before the row.
  EXPECT_TRUE(IsValidLabelType(1, 343, "xyz"));
  EXPECT_FALSE(IsValidLabelType(5, 5, "xyz"));
}

// Every label 0 to 150 against the ranges of the allowed-types table, through the rules
// (types 0 to 9 other than 5 and 6, which only label 79 takes).
TEST(LabelTypeRules, MasksFollowTheLabelRanges) {
  struct Range {
    // Bit n stands for type n. 287 is 1+2+4+8+16+256, so types 0 to 4 and 8; 265 is 1+8+256, so 0,
    // 3 and 8; 736 is 32+64+128+512, so 5, 6, 7 and 9. Types 10, 42 and 343 have no bit here and
    // follow rules of their own.
    unsigned mask;
    std::vector<std::pair<int, int>> labels;
  };
  const std::vector<Range> ranges = {
      {287,
       {{0, 6},
        {12, 15},
        {20, 20},
        {22, 22},
        {28, 31},
        {33, 33},
        {35, 44},
        {46, 46},
        {51, 54},
        {56, 56},
        {58, 69},
        {72, 78},
        {80, 150}}},
      {265, {{7, 11}, {16, 19}, {23, 27}, {34, 34}, {47, 49}, {57, 57}}},
      {6, {{21, 21}}},
      {9, {{55, 55}}},
      {736, {{79, 79}}},
      {0, {{32, 32}, {45, 45}, {50, 50}, {70, 71}}},
  };
  // Counts how often the ranges name each label. The loop at the end wants exactly 1 for each, so
  // a gap or an overlap in the ranges fails the test.
  std::vector<int> seen(151, 0);
  for (const Range &range : ranges) {
    for (const auto &[from, to] : range.labels) {
      for (int label = from; label <= to; ++label) {
        ++seen[static_cast<size_t>(label)];
        EXPECT_EQ(brackley::AllowedTypeMask(label), range.mask) << label;
        // Types 5 and 6 are valid for 79, so the formula below would be wrong for it; its types
        // have their own test.
        if (label == 79) {
          continue;
        }
        for (int type = 0; type <= 9; ++type) {
          // The shift binds tighter than the &, so this tests bit `type`: 287 >> 8 is 1, allowed,
          // and 265 >> 4 is 16, whose lowest bit is 0, refused.
          const bool allowed = type != 5 && type != 6 && (range.mask >> type & 1u) != 0;
          EXPECT_EQ(IsValidLabelType(1, label, std::to_string(type)), allowed)
              << label << ' ' << type;
        }
      }
    }
  }
  for (int label = 0; label <= 150; ++label) {
    EXPECT_EQ(seen[static_cast<size_t>(label)], 1) << label;
  }
  // Labels on either side of the table get an empty mask.
  EXPECT_EQ(brackley::AllowedTypeMask(151), 0u);
  EXPECT_EQ(brackley::AllowedTypeMask(-1), 0u);
  // A comment checked with label -1 passes only as program or name.
  EXPECT_FALSE(IsValidLabelType(2, -1, "0"));
  EXPECT_TRUE(IsValidLabelType(2, -1, "42"));
}

TEST(LabelTypeList, ThirteenTypesInTheDialogsOrder) {
  const std::vector<std::string> expected = {
      "0 - Measure", "1 - Prompt",     "2 - Set",         "3 - Duplicate", "4 - Incr./Decr.",
      "5 - Loop",    "6 - Single",     "7 - Link to UDS", "8 - Display",   "9 - Go sub",
      "10 - Logon",  "42 - UDS prog.", "343 - Name"};
  const auto &types = brackley::LabelTypes();
  // Fatal, so that the loop cannot index past the end of a shorter list.
  ASSERT_EQ(types.size(), expected.size());
  for (size_t i = 0; i < types.size(); ++i) {
    EXPECT_EQ(types[i].listText, expected[i]);
  }
}

} // namespace
