// Report definitions and the report data stream through the report exports.
#include <cmath>
#include <cstring>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "api/report.h"
#include "api/tests/report_test_util.h"
#include "core/file/stream.h"

using namespace reporttest;
using namespace corvex;

namespace {

// Loads report definition files and inspects the resulting ReportDef, then writes report commands
// to temporary files and checks the bytes. A definition keeps its phrases in one string with a
// table of start offsets, and loading or finding one sets the current definition. Opening a file
// or calling DN_SetReportFileHandle sets the current stream, DN_ReportData writes to it, and
// closing it clears it. Both are shared state, so a test that installs a stream of its own has to
// detach it before closing it.
constexpr double kPi = 3.14159265358979323846;

using ReportDefs = ReportTest;

TEST_F(ReportDefs, LoadsWordsSymbolsAndPhrasesCountingOnlyRealLines) {
  // comments and blank lines among the header and phrase lines are not counted
  std::string text = "# a comment\n\n" + Header("Deeds", 72, "dmsPyc");
  // The search gives the start of the RIGHT line, so the comment and the blank line land between
  // left and right. If the loader counted them, the later words would shift.
  text.insert(text.find(" RIGHT"), "# between left and right\n   \r\n");
  // These four lines fill def->cardinal. The other tests, whose symbol words have no y, add
  // nothing between the header and the phrases.
  text += "N\nE\nS\nW\n";
  text += "TITL Title \\NAME\\<\n# between phrases\n\nLBEG first<LLIN next<\n";
  ASSERT_EQ(Load(text), 0);
  int32_t count = 0;
  ASSERT_EQ(DN_NumReports(&count), 0);
  ASSERT_EQ(count, 1);
  const ReportDef *def = report_Current();
  ASSERT_NE(def, nullptr);
  EXPECT_STREQ(def->name, "Deeds");
  // Compared by length, so the check does not rely on a terminator after the five characters.
  EXPECT_EQ(std::string(def->options, 5), "ABC12");
  EXPECT_EQ(def->lineWidth, 72);
  // The word dmsPyc is read by position: three symbols, then mode, eight-line and closure. The
  // last three are stored as capitals, so y and c become Y and C.
  EXPECT_EQ(def->degreeSymbol, 'd');
  EXPECT_EQ(def->minuteSymbol, 'm');
  EXPECT_EQ(def->secondSymbol, 's');
  EXPECT_EQ(def->mode, 'P');
  EXPECT_EQ(def->eightLine, 'Y');
  EXPECT_EQ(def->closure, 'C');
  EXPECT_STREQ(def->left, " LEFT");
  EXPECT_STREQ(def->right, " RIGHT");
  EXPECT_STREQ(def->compass[0], "North");
  EXPECT_STREQ(def->compass[7], "Northwest");
  EXPECT_STREQ(def->course[2], "easterly");
  EXPECT_STREQ(def->connector, "and");
  EXPECT_STREQ(def->bearing[0], "N \\ E");
  EXPECT_STREQ(def->bearing[3], "N \\ W");
  EXPECT_STREQ(def->cardinal[1], "E");
  EXPECT_STREQ(def->cardinal[3], "W");
  // phrase lines joined without line feeds, found names become SKIP
  EXPECT_EQ(def->phrases, "SKIP Title \\NAME\\<SKIP first<SKIP next<");
  // A start lies five characters past the name's first letter, after the name and its blank. The
  // PH_ numbers count from 1, hence the - 1 into the table.
  EXPECT_EQ(def->phrases.substr(def->starts[PH_LBEG - 1], 6), "first<");
  EXPECT_EQ(def->phrases.substr(def->starts[PH_LLIN - 1], 5), "next<");
  // a phrase the file lacks takes the start of the one before it in the list
  EXPECT_EQ(def->starts[PH_LTNC - 1], def->starts[PH_LLIN - 1]);
}

TEST_F(ReportDefs, SymbolWordsAndTheirBlanks) {
  struct Case {
    const char *word;
    // An underscore gives a blank as the degree symbol but 0 as the second symbol. Mode is 0 when
    // the word ends before its fourth character, and a lower-case t is stored as T.
    char degree, minute, second, mode;
  } cases[] = {{"dms", 'd', 'm', 's', 0}, {"_'_", ' ', '\'', 0, 0}, {"dm_t", 'd', 'm', 0, 'T'}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.word);
    ASSERT_EQ(Load(Header("Sym", 60, c.word) + "TITL x<\n"), 0);
    const ReportDef *def = report_Current();
    EXPECT_EQ(def->degreeSymbol, c.degree);
    EXPECT_EQ(def->minuteSymbol, c.minute);
    EXPECT_EQ(def->secondSymbol, c.second);
    EXPECT_EQ(def->mode, c.mode);
    EXPECT_EQ(def->eightLine, 0);
  }
}

TEST_F(ReportDefs, MissingEnloSharesEnlcAndLowerCaseNamesAreNotFound) {
  ASSERT_EQ(Load(Header("A", 60, "dms") + "titl lower<ENLC closed<\n"), 0);
  const ReportDef *def = report_Current();
  // A file with a single closing phrase thus serves both closed and open figures.
  EXPECT_EQ(def->starts[PH_ENLO - 1], def->starts[PH_ENLC - 1]);
  EXPECT_EQ(def->phrases.substr(def->starts[PH_ENLO - 1]), "closed<");
  // "titl" is not TITL: phrase 1 starts at the beginning of the phrase text
  EXPECT_EQ(def->starts[PH_TITL - 1], 0u);
}

TEST_F(ReportDefs, PhraseNameAtTheEndOfTheTextStartsAtTheEnd) {
  ASSERT_EQ(Load(Header("A", 60, "dms") + "TITL x<ENLC\n"), 0);
  const ReportDef *def = report_Current();
  // "TITL x<" is 7 characters and ENLC brings the text to 11. Skipping the name and a blank would
  // give 7 + 5 = 12, past the end, so the start is held at 11.
  EXPECT_EQ(def->starts[PH_ENLC - 1], def->phrases.size());
  ReportFile file;
  // no end mark after it: the phrase stops with the message instead of reading past the text
  EXPECT_EQ(report_RunPhrase(PH_ENLC), 1);
  EXPECT_STREQ(report_LastMessage(), " No end found in phrase file!");
}

TEST_F(ReportDefs, SeparatorOnTheLastLineLoadsAllThenReportsTheEmptyDefinition) {
  const std::string text = Header("First", 60, "dms") + "TITL one<\n******\n" +
                           Header("Second", 60, "dms") + "TITL two<\n******\n";
  // Taken before the load so that the check below proves exactly one message.
  const int before = Messages();
  EXPECT_EQ(Load(text), 0);
  int32_t count = 0;
  DN_NumReports(&count);
  EXPECT_EQ(count, 2);
  // The last separator opens a third definition with nothing in it. That one is reported and
  // dropped, while the load returns 0 and keeps the two complete ones.
  EXPECT_EQ(Messages(), before + 1);
  EXPECT_STREQ(report_LastMessage(), "File definition error.");
  char name[17] = "junk";
  EXPECT_EQ(DN_GetReportName(1, name), 0);
  EXPECT_STREQ(name, "Second");
  EXPECT_EQ(DN_GetReportName(-1, name), 0); // a negative index counts as its magnitude
  EXPECT_STREQ(name, "Second");
  // Index 2 is one past the last definition: the call fails and empties the buffer, which still
  // held "Second".
  EXPECT_EQ(DN_GetReportName(2, name), -1);
  EXPECT_STREQ(name, "");
}

TEST_F(ReportDefs, ShortDefinitionKeepsTheOnesBeforeIt) {
  // Ends after three lines, well before the header is complete.
  std::string shortOne = "Short\nABC12\n60 dms\n";
  EXPECT_EQ(Load(Header("Good", 60, "dms") + "TITL g<\n******\n" + shortOne + "******\n" +
                 Header("Never", 60, "dms") + "TITL n<\n"),
            0);
  int32_t count = 0;
  DN_NumReports(&count);
  // Loading stops at the short definition, so the complete one after the next separator is not
  // read either.
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(report_LastMessage(), "File definition error.");
}

TEST_F(ReportDefs, FindIgnoresCaseReplacesByNameAndCutsNamesTo16) {
  ASSERT_EQ(Load(Header("Legal", 60, "dms") + "TITL one<\n******\n" +
                 Header("A very long definition name", 60, "dms") + "TITL two<\n"),
            0);
  // Starts at -5, which is neither a real index nor the -1 that means not found.
  int32_t index = -5, o1 = 0, o2 = 0, o3 = 0;
  EXPECT_EQ(DN_FindReportIndex("LEGAL", &index, &o1, &o2, &o3), 0);
  EXPECT_EQ(index, 0);
  // The three outputs are the character codes of the first three options in "ABC12".
  EXPECT_EQ(o1, 'A');
  EXPECT_EQ(o2, 'B');
  EXPECT_EQ(o3, 'C');
  // Finding a definition also makes it the current one.
  EXPECT_STREQ(report_Current()->name, "Legal");
  char name[17];
  DN_GetReportName(1, name);
  EXPECT_STREQ(name, "A very long defi");
  EXPECT_EQ(DN_FindReportIndex("nothing", &index, &o1, &o2, &o3), 0);
  // Not found still returns 0, so a caller has to test the index.
  EXPECT_EQ(index, -1);

  // same name ignoring case: replaced, the count stays and the new one is current
  ASSERT_EQ(Load(Header("LEGAL", 60, "dms") + "TITL new<\n", "again"), 0);
  int32_t count = 0;
  DN_NumReports(&count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(report_Current()->phrases, "SKIP new<");
  DN_FindReportIndex("legal", &index, &o1, &o2, &o3);
  // The replacement keeps slot 0, so indexes of other definitions do not move.
  EXPECT_EQ(index, 0);

  EXPECT_EQ(DN_ReportFree(), 0);
  DN_NumReports(&count);
  EXPECT_EQ(count, 0);
  // With no definitions left the current one is null, which users of report_Current have to allow
  // for.
  EXPECT_EQ(report_Current(), nullptr);
  EXPECT_EQ(DN_NumReports(nullptr), -1);
}

TEST_F(ReportDefs, MissingFileGivesErrorTen) {
  int32_t error = 0;
  EXPECT_EQ(DN_LoadReportFile((dir_ / "absent").c_str(), &error), 0);
  // The return code stays 0 for a file that cannot be opened; the error output carries the
  // failure.
  EXPECT_EQ(error, 10);
  int32_t count = -1;
  DN_NumReports(&count);
  EXPECT_EQ(count, 0);
}

TEST_F(ReportDefs, LongPhraseTextGrowsAndLongLinesCountAsSeveral) {
  // a 300-character physical line is read in pieces of 126 characters
  std::string phrase = "TITL " + std::string(295, 'x') + "<\n";
  ASSERT_EQ(Load(Header("Long", 60, "dms") + phrase + phrase + phrase), 0);
  const ReportDef *def = report_Current();
  // Each line is 5 + 295 + 1 = 301 characters without its line feed, read as 126 + 126 + 49. A
  // total of 903 shows that the pieces join with nothing lost or added.
  EXPECT_EQ(def->phrases.size(), 3 * 301u);
  EXPECT_GE(def->capacity, static_cast<int32_t>(def->phrases.size()));
  // a 200-character name line: the rest of it becomes the options line, and so on
  std::string text = std::string(200, 'N') + "\n" + Header("x", 60, "dms").substr(2);
  ASSERT_EQ(Load(text + "TITL y<\n", "split"), 0);
  EXPECT_STREQ(report_Current()->name, std::string(16, 'N').c_str());
  // The first piece takes 126 of the 200 letters as the name, and the remaining 74 arrive as the
  // options line.
  EXPECT_EQ(std::string(report_Current()->options, 5), "NNNNN");
}

// ---- Stream and file exports

using ReportStream = ReportTest;

TEST_F(ReportStream, HeaderLineAndEndCommandBytes) {
  ReportFile file;
  ASSERT_NE(file.handle(), nullptr);
  EXPECT_EQ(DN_ReportData(4, "Title"), 0);
  EXPECT_EQ(DN_ReportData(11, nullptr), 0);
  // One command byte, the text length in two bytes with the low byte first, then the text without
  // a terminator. Command 11 is a single byte. The length 9 is passed explicitly because the
  // string holds a zero byte.
  EXPECT_EQ(file.Bytes(), std::string("\x04\x05\x00Title\x0B", 9));
}

TEST_F(ReportStream, AshgroveSession) {
  ReportFile made;
  void *handle = made.handle();
  // another stream became current in between; the host makes its handle current again
  report_SetStream(nullptr);
  EXPECT_EQ(DN_SetReportFileHandle(nullptr), -1);
  ASSERT_EQ(DN_SetReportFileHandle(handle), 0);
  DN_ReportData(1, nullptr);
  DN_ReportData(3, nullptr);
  DN_ReportData(4, "FIELD TRAVERSE");
  // An empty text is still written as a command of its own, giving an empty line.
  DN_ReportData(6, "");
  DN_ReportData(6, "Closure 1:25000");
  DN_ReportData(11, nullptr);
  EXPECT_EQ(
      made.Commands(),
      (std::vector<Command>{
          {1, ""}, {3, ""}, {4, "FIELD TRAVERSE"}, {6, ""}, {6, "Closure 1:25000"}, {11, ""}}));
}

TEST_F(ReportStream, UnknownCommandWritesNothing) {
  ReportFile file;
  // The return code is 0 even for an unknown command; the message is what tells.
  EXPECT_EQ(DN_ReportData(12, "x"), 0);
  EXPECT_EQ(DN_ReportData(0, "x"), 0);
  EXPECT_STREQ(report_LastMessage(), "unknown report cmd");
  EXPECT_EQ(file.Bytes(), "");
}

TEST_F(ReportStream, FileOperations) {
  ReportFile file;
  ASSERT_NE(file.handle(), nullptr);
  // the file is made private to its user
  struct stat st {};
  ASSERT_EQ(::stat(file.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(file.path().find("/TP_"), std::string::npos);
  // 40 bytes: 6 + 2 + 32
  DN_ReportData(6, std::string(32, 'a').c_str());
  // The text command took 1 + 2 + 32 = 35 bytes and each of the five end commands adds one, so
  // they occupy offsets 35 to 39.
  DN_ReportData(11, nullptr);
  DN_ReportData(11, nullptr);
  DN_ReportData(11, nullptr);
  DN_ReportData(11, nullptr);
  DN_ReportData(11, nullptr);
  void *h = file.handle();
  int32_t out = -1;
  EXPECT_EQ(DN_FileControl(h, 5, 0, 0, &out, nullptr), 0);
  EXPECT_EQ(out, 40);
  // Operation 4 goes back to the start; without it the read below would begin at the end of the
  // file.
  EXPECT_EQ(DN_FileControl(h, 4, 0, 0, nullptr, nullptr), 0);
  char buffer[100];
  EXPECT_EQ(DN_FileControl(h, 3, 0, 100, &out, buffer), 0);
  // A read may ask for more than there is; the output gives the bytes actually read.
  EXPECT_EQ(out, 40);
  // Operation 6 seeks from the start, 8 from the end (40 - 3 = 37) and 7 from the current position
  // (37 - 1 = 36). Operation 5 reports the position after each.
  EXPECT_EQ(DN_FileControl(h, 6, 35, 0, &out, nullptr), 0);
  EXPECT_EQ(out, 0);
  DN_FileControl(h, 5, 0, 0, &out, nullptr);
  EXPECT_EQ(out, 35);
  DN_FileControl(h, 3, 0, 100, &out, buffer);
  EXPECT_EQ(out, 5);
  EXPECT_EQ(DN_FileControl(h, 8, -3, 0, &out, nullptr), 0);
  EXPECT_EQ(out, 0);
  DN_FileControl(h, 5, 0, 0, &out, nullptr);
  EXPECT_EQ(out, 37);
  EXPECT_EQ(DN_FileControl(h, 7, -1, 0, &out, nullptr), 0);
  DN_FileControl(h, 5, 0, 0, &out, nullptr);
  EXPECT_EQ(out, 36);
  EXPECT_EQ(DN_FileControl(h, 9, 0, 0, &out, nullptr), -1);
  EXPECT_EQ(DN_FileControl(h, 0, 0, 0, &out, nullptr), -1);
  // a null handle does nothing
  for (int op = 2; op <= 8; ++op)
    EXPECT_EQ(DN_FileControl(nullptr, op, 0, 0, &out, buffer), 0);
}

TEST_F(ReportStream, CloseDeletesTheFile) {
  void *h = nullptr;
  char path[256] = {};
  // Operation 1 takes no handle: it returns the new one through the output pointer and copies the
  // path into the buffer, whose size is the fourth argument.
  ASSERT_EQ(DN_FileControl(nullptr, 1, 0, sizeof path, &h, path), 0);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(report_GetStream() != nullptr, true);
  EXPECT_EQ(DN_FileControl(h, 2, 0, 0, nullptr, nullptr), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  // Closing the current stream also clears it, so later report data cannot go to a closed stream.
  EXPECT_EQ(report_GetStream(), nullptr);
  // a buffer too small for the path is left alone
  char small[4] = "abc";
  // The path is not cut to fit, yet the file is opened all the same, so the handle still has to be
  // closed.
  ASSERT_EQ(DN_FileControl(nullptr, 1, 0, sizeof small, &h, small), 0);
  EXPECT_STREQ(small, "abc");
  DN_FileControl(h, 2, 0, 0, nullptr, nullptr);
}

TEST_F(ReportStream, AtMostEightStreams) {
  std::vector<void *> handles;
  // Streams may already be open elsewhere, so only the free slots are filled.
  const int free = corvex::kMaxStreams - stream_OpenCount();
  for (int i = 0; i < free; ++i) {
    void *h = nullptr;
    EXPECT_EQ(DN_FileControl(nullptr, 1, 0, 0, &h, nullptr), 0);
    EXPECT_NE(h, nullptr);
    handles.push_back(h);
  }
  // Starts non-null to prove that the failing call stores null. The return code is 0 even then, so
  // callers have to check the handle.
  void *h = reinterpret_cast<void *>(1);
  EXPECT_EQ(DN_FileControl(nullptr, 1, 0, 0, &h, nullptr), 0);
  EXPECT_EQ(h, nullptr);
  for (void *each : handles)
    DN_FileControl(each, 2, 0, 0, nullptr, nullptr);
  EXPECT_EQ(stream_OpenCount(), corvex::kMaxStreams - free);
}

TEST_F(ReportStream, ReportDataRoundTripsTheDirection) {
  EXPECT_EQ(DN_SetReportData(50, 2, 0, 7), 0);
  // The direction comes in as radians counter-clockwise from east and is kept as degrees clockwise
  // from north: 0 becomes 90, and pi / 2 becomes 0.
  EXPECT_DOUBLE_EQ(report_Params().referenceAzimuth, 90.0);
  double t = 0, v = 0, d = 1;
  int32_t p = 0;
  EXPECT_EQ(DN_GetReportData(&t, &v, &d, &p), 0);
  EXPECT_EQ(t, 50);
  EXPECT_EQ(v, 2);
  EXPECT_NEAR(d, 0, 1e-15);
  EXPECT_EQ(p, 7);
  DN_SetReportData(0, 0, kPi / 2, 0); // north
  EXPECT_NEAR(report_Params().referenceAzimuth, 0, 1e-12);
  DN_SetReportData(0, 0, 5000, 0); // out of range counts as 0
  EXPECT_DOUBLE_EQ(report_Params().referenceAzimuth, 90.0);
}

TEST_F(ReportStream, ReportRefusals) {
  ReportFile file;
  EXPECT_EQ(DN_Report(file.handle(), 3, 0), -1); // no definition yet
  ASSERT_EQ(Load(Header("A", 60, "dms") + "TITL t<\n"), 0);
  // Kinds 4 and 0 lie just outside the accepted 1 to 3.
  EXPECT_EQ(DN_Report(file.handle(), 4, 0), -1);
  EXPECT_EQ(DN_Report(file.handle(), 0, 0), -1);
  EXPECT_EQ(DN_Report(nullptr, 3, 0), -1);
  // Refusals come before the first write, so not even a start command reaches the file.
  EXPECT_EQ(file.Bytes(), "");
}

TEST_F(ReportStream, FullDiskIsReported) {
  // This Linux device accepts an open but fails writes with "no space left".
  if (!std::filesystem::exists("/dev/full"))
    GTEST_SKIP() << "no /dev/full";
  ASSERT_EQ(Load(Header("A", 60, "dms") + "TITL t<\n"), 0);
  // a handle whose stream goes to a full device
  struct Handle {
    // The handle is passed as an untyped pointer, so the stream has to come first and the path
    // after it, as the exports expect.
    BinStream *stream;
    char path[256];
  } handle{stream_Open("/dev/full", "r+b"), "/dev/full"};
  ASSERT_NE(handle.stream, nullptr);
  ASSERT_EQ(DN_SetReportFileHandle(&handle), 0);
  int result = 0;
  // the stream buffers; the error shows once a write reaches the device
  for (int i = 0; i < 100 && result == 0; ++i)
    result = DN_ReportData(6, std::string(200, 'x').c_str());
  // Each round offers 1 + 2 + 200 = 203 bytes, at most 20300 in all, so the loop ends even if no
  // error ever shows.
  EXPECT_EQ(result, -1);
  // Clears the old error so that the failure below comes from the report's own writes.
  stream_ClearError(handle.stream);
  // a built-in report writes its few bytes out at its end
  EXPECT_EQ(DN_Report(&handle, 3, 0), -1);
  // stream_Close is called directly here, so the current stream is detached first; otherwise it
  // would still point to the closed one.
  report_SetStream(nullptr);
  stream_Close(handle.stream);
}

} // namespace
