/*
 * Checks the script side of the converter: parsing field lines, listing the formats a script file
 * names, and turning a label=value source into text laid out by one format. The fixture keeps its
 * three paths in one temporary folder, and its Convert helper writes script and source, runs
 * ConvertScript and returns the destination's text. Tests that need the result code call
 * ConvertScript themselves. Messages are collected in a sink, so a test can compare their texts
 * whole and in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/escape.h"
#include "platform/messages.h"
#include "script.h"
#include "suite_testing/temp_dir.h"

using suite_testing::ReadText;
using suite_testing::TempDir;
using suite_testing::WriteText;

namespace {

class ScriptTest : public ::testing::Test {
 protected:
  // The result is dropped, so a conversion that fails shows up only in the returned text, which is
  // then whatever the destination held before.
  std::string Convert(const std::string& scriptText, const std::string& sourceText, const std::string& name = "Points CSV") {
    WriteText(script, scriptText);
    WriteText(source, sourceText);
    zennor::ConvertScript(script, name, source, destination, progress);
    return ReadText(destination);
  }
  TempDir dir;
  std::string script = dir.File("FORMATS.ZNF");
  std::string source = dir.File("a.xyz");
  std::string destination = dir.File("a.out");
  zennor::Progress progress;
  platform::RecordingMessageSink sink;
  platform::ScopedMessageSink scoped{sink};
};

// The last separator reaches the script as a backslash and an n, which the conversion writes as CR
// LF.
const char* kCsv =
    "; comma-separated points\n"
    "ZN:Points CSV\n"
    "Header=PNT,N,E,Z,DESC\n"
    "EXT=csv\n"
    "5 0 L 1,\n"
    "37 0 L 1,\n"
    "38 0 L 1,\n"
    "39 0 L 1,\n"
    "4 0 L 1\\n\n";

}  // namespace

TEST(ScriptField, Lines) {
  // A line is label, width, alignment and an optional count with its separator. No count or a 0
  // becomes 1, and -2 becomes -1; no separator gives NUL. S stands for a blank and \x for a tab.
  // Without an alignment the line is no field.
  struct Case {
    const char* line;
    bool ok;
    int label, width;
    bool right;
    int count;
    char separator;
  } const cases[] = {
      {"5 8 L ,", true, 5, 8, false, 1, ','},     {"4 0 L 1\\n", true, 4, 0, false, 1, '\n'},
      {"5 8 R 2S", true, 5, 8, true, 2, ' '},     {"5 8 right 3s", true, 5, 8, true, 3, ' '},
      {"5 8 L 1", true, 5, 8, false, 1, '\0'},    {"5 8 L 0;", true, 5, 8, false, 1, ';'},
      {"5 8 L -2,", true, 5, 8, false, -1, ','},  {"5 8 L \\r", true, 5, 8, false, 1, '\r'},
      {"5 8 L 2\\x", true, 5, 8, false, 2, '\t'}, {"5 8 l", true, 5, 8, false, 1, '\0'},
      // a width or count past 2^20 is kept to 2^20
      {"5 1048577 L 99999999999,", true, 5, 1048576, false, 1048576, ','},
      {"5 88888888888 R 1048576,", true, 5, 1048576, true, 1048576, ','},
      {"", false, 0, 0, false, 0, 0},             {"x 8 L ,", false, 0, 0, false, 0, 0},
      {"5 8", false, 0, 0, false, 0, 0},          {"Header", false, 0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    zennor::ScriptField f;
    ASSERT_EQ(zennor::ParseFieldLine(c.line, f), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(f.label, c.label);
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.right, c.right);
    EXPECT_EQ(f.separators, c.count);
    EXPECT_EQ(f.separator, c.separator);
  }
}

TEST_F(ScriptTest, CommaSeparatedPointsWithAHeader) {
  // The second point has CR LF line ends; the CR must not reach the values.
  const std::string out = Convert(kCsv, "5=1\n37=100.5\n38=200.25\n39=10\n4=TREE\n61=0\n"
                                        "5=2\r\n37=101\r\n38=201\r\n39=11\r\n4=FENCE\r\n61=0\r\n");
  EXPECT_EQ(out, "PNT,N,E,Z,DESC\r\n1,100.5,200.25,10,TREE\r\n2,101,201,11,FENCE\r\n");
  EXPECT_TRUE(sink.Boxes().empty());
}

TEST_F(ScriptTest, RightAlignedInItsWidthThenTwoBlanks) {
  const char* text = "ZN:Numbers\n5 8 R 2S\n4 0 L 1\\r\n";
  // The name is matched whatever its case. 123 is padded to 8 characters, while 123456789 is
  // longer than the width and is written whole, not cut.
  EXPECT_EQ(Convert(text, "5=123\n61=0\n5=123456789\n4=X\n61=0\n", "numbers"),
            "     123  \r123456789  X\r");
}

TEST_F(ScriptTest, ACountWithNothingAfterItWritesNul) {
  // The length is given because a string built from the literal alone would end before the NUL.
  EXPECT_EQ(Convert("ZN:Nul\n5 0 L 1\n", "5=7\n61=0\n", "Nul"), std::string("7\0", 2));
}

TEST_F(ScriptTest, ABlankLineEndsTheFields) {
  const char* text = "ZN:Short\n5 4 L 1,\n\n4 0 L 1\\n\nZN:Other\n4 0 L 1\\n\n";
  // The label 4 field after the blank line is not part of Short, so neither TREE nor a line end is
  // written.
  EXPECT_EQ(Convert(text, "5=1\n4=TREE\n61=0\n", "Short"), "1   ,");
}

TEST_F(ScriptTest, OnlyTheFirstFieldOfALabelIsFilled) {
  const char* text = "ZN:Twice\n4 0 L 1|\n4 3 L 1|\n5 0 L 1\\n\n";
  // The second label 4 field gets no value but still takes up its width of 3.
  EXPECT_EQ(Convert(text, "5=9\n4=TREE\n61=0\n", "Twice"), "TREE|   |9\r\n");
}

TEST_F(ScriptTest, ALastPointWithoutItsCloseIsWritten) {
  // The second 61 in a row closes nothing and adds no empty line.
  EXPECT_EQ(Convert(kCsv, "5=1\n37=1\n38=2\n61=0\n61=0\n5=2\n37=3\n38=4\n"),
            "PNT,N,E,Z,DESC\r\n1,1,2,,\r\n2,3,4,,\r\n");
  EXPECT_TRUE(sink.Boxes().empty());
}

// The script path writes the points the built-in formats write: point number
// 0 and a last point without its 61 line.
TEST_F(ScriptTest, ScriptAndBuiltInFormatsWriteTheSamePoints) {
  const std::string text = "5=0\n37=1\n38=2\n4=ZERO\n61=0\n5=9\n37=3\n38=4\n4=LAST\n";
  EXPECT_EQ(Convert(kCsv, text), "PNT,N,E,Z,DESC\r\n0,1,2,,ZERO\r\n9,3,4,,LAST\r\n");
  EXPECT_EQ(zennor::ConvertBuiltin(source, destination, zennor::Format::LisCad, progress),
            zennor::ConvertResult::Done);
  // LisCad writes the numbers with six decimals, where the script copied their text.
  EXPECT_EQ(ReadText(destination), "0,1.000000,2.000000,,ZERO\r\n9,3.000000,4.000000,,LAST\r\n");
  EXPECT_TRUE(sink.Boxes().empty());
}

TEST_F(ScriptTest, AnEmptyElevationStaysEmptyAndAZeroStaysZero) {
  EXPECT_EQ(
      Convert(kCsv,
              "5=1\n37=10\n38=20\n339=\n39=\n4=A\n61=0\n5=2\n37=10\n38=20\n39=0\n4=B\n61=0\n"),
      "PNT,N,E,Z,DESC\r\n1,10,20,,A\r\n2,10,20,0,B\r\n");
}

TEST_F(ScriptTest, SeparatorsInValuesBecomeBlanks) {
  const char *text = "ZN:Tabs\n5 0 L 1\\x\n4 0 L 1,\n37 6 R 2S\n38 0 L 1\\n\n";
  // The tab in the first value becomes a blank, and the comma in "WALL, NORTH" becomes one beside
  // the blank already there; "1 5" is not counted, which gives 2 replaced values. Point 3 has no
  // 37, so the width of 6 and the 2 separators make 8 blanks.
  EXPECT_EQ(
      Convert(text, "5=1\t2\n4=WALL, NORTH\n37=1 5\n38=2\n61=0\n5=3\n4=OK\n38=4\n61=0\n", "Tabs"),
      "1 2\tWALL  NORTH,   1 5  2\r\n3\tOK,        4\r\n");
  // Blanks pad the columns and are left as they are.
  EXPECT_EQ(sink.Texts(),
            (std::vector<std::string>{
                "Points written: 2\nValues whose field separators were replaced by blanks: 2"}));
}

TEST_F(ScriptTest, AConversionThatWritesNothingSaysSo) {
  WriteText(script, std::string(kCsv) + "ZN:Empty\nHeader=X\nZNX:Second\n5 0 L 1\\n\n");
  WriteText(source, "5=1\n61=0\n");
  WriteText(destination, "earlier");
  EXPECT_EQ(zennor::ConvertScript(script, "Empty", source, destination, progress), zennor::ConvertResult::Failed);
  // listed by its "ZNX:" line, but no section starts "ZN:Second"
  EXPECT_EQ(zennor::ConvertScript(script, "Second", source, destination, progress),
            zennor::ConvertResult::Failed);
  // an empty source, and one without label lines
  WriteText(source, "");
  EXPECT_EQ(zennor::ConvertScript(script, "Points CSV", source, destination, progress),
            zennor::ConvertResult::NoPoints);
  // The length of 10 keeps the NUL in the text. The literal is split after \x7f because the E
  // would be read as another hex digit. The 61 line has no equals sign and so is no label line.
  WriteText(source, std::string("\x7f"
                                "ELF\0\x02\n61\n",
                                10));
  EXPECT_EQ(zennor::ConvertScript(script, "Points CSV", source, destination, progress),
            zennor::ConvertResult::NoPoints);
  EXPECT_EQ(ReadText(destination), "earlier");
  // No partly written output may be left beside the destination.
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"FORMATS.ZNF", "a.out", "a.xyz"}));
  EXPECT_EQ(sink.Texts(),
            (std::vector<std::string>{
                "No points were written.\n" + script + ": no format \"Empty\" with fields.",
                "No points were written.\n" + script + ": no format \"Second\" with fields.",
                "No points were written.\n" + source + ": no label=value points.",
                "No points were written.\n" + source + ": no label=value points.",
            }));
}

TEST_F(ScriptTest, FailuresNameTheFileAndTheReason) {
  WriteText(source, "5=1\n61=0\n");
  zennor::ConvertScript(dir.File("none.znf"), "Points CSV", source, destination, progress);
  WriteText(script, kCsv);
  zennor::ConvertScript(script, "Points CSV", dir.File("none.xyz"), destination, progress);
  zennor::ConvertScript(script, "Points CSV", source, dir.File("no/out.txt"), progress);
  WriteText(destination, "earlier");
  // On Linux this file opens, but reading it from the start fails, which gives a read error after
  // a successful open. The destination written just before must survive it.
  zennor::ConvertScript(script, "Points CSV", "/proc/self/mem", destination, progress);
  EXPECT_EQ(
      sink.Texts(),
      (std::vector<std::string>{
          "Unable to open script file.\n" + dir.File("none.znf") + ": No such file or directory",
          "Unable to open input file.\n" + dir.File("none.xyz") + ": No such file or directory",
          "Unable to open output file.\n" + dir.File("no/out.txt") + ": No such file or directory",
          "Unable to read input file.\n/proc/self/mem: Input/output error"}));
  for (const auto& box : sink.Boxes()) EXPECT_EQ(box.caption, "XYZ to Third Party Conversion");
  EXPECT_EQ(ReadText(destination), "earlier");
}

TEST_F(ScriptTest, EscKeepsWhatWasWritten) {
  platform::ScriptedEscapePoll poll({4});  // at the first label line of the second point
  platform::ScopedEscapePoll scopedPoll(poll);
  WriteText(destination, "earlier");
  // The fourth label line is 5=2. Point 1 is complete by then and replaces the earlier text,
  // whereas a failed conversion leaves that text alone.
  EXPECT_EQ(Convert("ZN:P\n5 0 L 1\\n\n", "5=1\n4=A\n61=0\n5=2\n61=0\n", "P"), "1\r\n");
}

TEST(ScriptFile, NamesAndExtensions) {
  TempDir dir;
  const std::string path = dir.File("A.ZNF");
  WriteText(path, ";ZN:Comment\r\nZN:Road points\r\nEXT=rpt\r\n5 0 L 1\\n\r\nZNX:Second\r\n5 0 L 1\\n\r\n"
                  "zn:lower\r\nZN:Third\r\n5 0 L 1\\n\r\nZN:\r\n");
  // Comment, lower-case and empty ZN: lines name no format, and the CR is not part of a name.
  EXPECT_EQ(zennor::ScriptNames(path), (std::vector<std::string>{"Road points", "Second", "Third"}));
  EXPECT_EQ(zennor::ScriptExtension(path, "Road points"), ".rpt");
  EXPECT_EQ(zennor::ScriptExtension(path, "Third"), "");
  // Unlike ConvertScript, this lookup depends on case.
  EXPECT_EQ(zennor::ScriptExtension(path, "road points"), "");
  EXPECT_EQ(zennor::ScriptExtension(dir.File("none.znf"), "Road points"), "");
}
