/*
 * Checks the splitter by writing a small input into a temporary folder, splitting it, and
 * comparing the folder's listing and the bytes of the files with what is expected. Split calls
 * tklsplit::Run in this process and keeps its messages, while RunProgram starts the built
 * executable to see the exit status a shell would get. Each test has a folder of its own, so an
 * unexpected output shows up as an extra name in the listing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "split.h"
#include "tessik.h"
#include "tkl_test_util.h"

// POSIX leaves the declaration of environ to the program; RunProgram hands it on so that the child
// gets this process's environment.
extern char** environ;

namespace {

using namespace std::string_literals;
using tessik_test::ReadText;
using tessik_test::TempDir;
using tessik_test::WriteText;

// Keeps the messages with the status, since a run can answer 0 and still have something to report,
// such as a dropped line.
struct Result {
  int status;
  std::string err;
};

Result Split(const std::vector<std::string>& args) {
  std::ostringstream err;
  const int status = tklsplit::Run(args, err);
  return {status, err.str()};
}

// For "road" this gives road.are, then road#1.are to road#7.are. That is section order, not sorted
// order: '#' sorts before '.', so a caller comparing with a listing must sort.
std::vector<std::string> EightFiles(const std::string& base) {
  std::vector<std::string> names{base + ".are"};
  for (int k = 1; k <= 7; ++k) names.push_back(base + "#" + std::to_string(k) + ".are");
  return names;
}

// The program itself, for its exit status.
int RunProgram(const std::vector<std::string>& args) {
  // The strings must all be in place before argv is filled, because argv points into them and
  // adding more could move them.
  std::vector<std::string> all{TKLSPLIT_PROGRAM};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns its error directly and does not search PATH, so argv[0] has to be a usable
  // path. The answer -1 lies outside the 0 to 255 of an exit status and cannot be mistaken for
  // one.
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // Waiting also reaps the child. One ended by a signal has no exit status and gives -1, so a
  // crash fails the comparison.
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(TklSplit, TheProgramNeedsExactlyOneArgument) {
  const TempDir dir;
  WriteText(dir.File("a.tkl"), ".are\n80=0\n");
  EXPECT_EQ(RunProgram({}), 1);
  EXPECT_EQ(RunProgram({dir.File("a.tkl"), dir.File("a.tkl")}), 1);
  // Both refused runs must leave the folder as it was, even though the two-argument run named a
  // valid input.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.tkl"});
  EXPECT_EQ(RunProgram({dir.File("a.tkl")}), 0);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.are", "a.tkl"}));

  // The message is checked through Split because RunProgram does not capture the child's error
  // output.
  const Result none = Split({});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("usage"), std::string::npos);
}

TEST(TklSplit, OnlyAnArgumentEndingInTheTklExtensionIsSplit) {
  const TempDir dir;
  const std::string set = ".are\r\n80=0\r\n#1.are\r\n";
  // Near misses: more text after the extension, a letter short, no dot, and the bare letters.
  // Their content is a valid set, so a wrong match would produce files.
  for (const char* name : {"road.tkl.bak", "road.tk", "roadtkl", "tkl"}) {
    SCOPED_TRACE(name);
    WriteText(dir.File(name), set);
    const Result r = Split({dir.File(name)});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.err.empty());
  }
  EXPECT_EQ(dir.Names().size(), 4u);  // nothing written

  WriteText(dir.File("ROAD.TKL"), set);
  WriteText(dir.File("Mixed.tKl"), set);
  // The extension matches in any case, and the rest of the name keeps its own: ROAD.TKL gives
  // ROAD.are.
  EXPECT_EQ(Split({dir.File("ROAD.TKL")}).status, 0);
  EXPECT_EQ(Split({dir.File("Mixed.tKl")}).status, 0);
  EXPECT_EQ(ReadText(dir.File("ROAD.are")), "80=0\r\n");
  EXPECT_EQ(ReadText(dir.File("ROAD#1.are")), "");
  EXPECT_EQ(ReadText(dir.File("Mixed.are")), "80=0\r\n");
}

// The split of TklWrite's single file equals TklWrite's eight files, the
// empty sections included, and replaces the files of an earlier split.
TEST(TklSplit, ASingleFileSetSplitsIntoTheEightFileForm) {
  TklModel* model = TklAlloc(0);
  ASSERT_TRUE(model);
  ASSERT_EQ(Tkl_InsertName(model, 0, "ROAD 7"), 1);
  ASSERT_EQ(Tkl_InsertStaInt(model, 0, 20), 1);
  ASSERT_EQ(Tkl_InsertPcode(model, -1, 0, "ASPH", "L1", "wearing", 0.05), 1);
  ASSERT_EQ(Tkl_InsertLine(model, -1, 0, 1000, 2000), 1);
  ASSERT_EQ(Tkl_InsertArc(model, -1, 100, 1100, 2000, 250), 1);
  ASSERT_EQ(Tkl_InsertTDef(model, -1, "T1"), 1);
  ASSERT_EQ(Tkl_InsertTPoint(model, 0, -1, "CL", 0, 0, 0), 1);
  ASSERT_EQ(Tkl_InsertPlace(model, -1, 0, 0, "T1", 100), 1);
  ASSERT_EQ(Tkl_InsertXSlope(model, -1, 0, 0, -0.02), 1);
  // Both writes use the same decimals; otherwise the numbers would differ in digits and the byte
  // comparison would fail.
  TklDecimals d{3, 3, 3, 3, 2, 3, 1, 2, 3, 3};
  // Two folders are needed because the split's road.are would otherwise overwrite the reference
  // file of the same name.
  const TempDir single;
  const TempDir eight;
  ASSERT_EQ(TklWrite(single.File("road.tkl").c_str(), model, &d, 0), 1);
  ASSERT_EQ(TklWrite(eight.File("road.are").c_str(), model, &d, 1), 1);
  TklFree(model);
  // Sections 2 and 5 are empty in this model, so a splitter that opened a file only at its first
  // content line would leave this old text standing.
  WriteText(single.File("road#2.are"), "80=5\r\n39=1\r\n");  // left by an earlier split
  WriteText(single.File("road#5.are"), "stale\r\n");

  const Result r = Split({single.File("road.tkl")});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.err.empty()) << r.err;
  std::vector<std::string> expected = EightFiles("road");
  expected.push_back("road.tkl");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(single.Names(), expected);
  for (const std::string& name : EightFiles("road")) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadText(single.File(name)), ReadText(eight.File(name)));
  }
  // Pins the compared content itself: these sections really are empty and section 1 is not, so the
  // equality above cannot hold merely because everything was empty.
  EXPECT_EQ(ReadText(single.File("road#2.are")), "");
  EXPECT_EQ(ReadText(single.File("road#5.are")), "");
  EXPECT_EQ(ReadText(single.File("road#1.are")), ReadText(eight.File("road#1.are")));
  EXPECT_FALSE(ReadText(single.File("road#1.are")).empty());
}

TEST(TklSplit, MarkerLinesAndTheLinesAroundThem) {
  const TempDir dir;
  // Input line ends are mixed on purpose; every copied line comes out with CR LF, so "15=A\n"
  // becomes "15=A\r\n".
  WriteText(dir.File("road.tkl"),
            "stray\n"              // before any marker: dropped and named
            "   \n"                // blank: dropped quietly
            ".are\r\n"             // a marker once its CR is stripped
            "15=A\n"
            ".are \n"              // not a marker: copied
            "#3.are old\r\n"       // the whole line names the file
            "80=1\n"
            "#1.are\n"
            "80=2\n"
            "#3.are\n"
            "first\n"
            "#8.are\n"             // no such section: copied
            " #1.are\n"            // not at the start of the line: copied
            "#1.are\n"             // repeated: emptied and written again
            "80=3\n"
            "last without line end");
  const Result r = Split({dir.File("road.tkl")});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("line 1 "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("line 2 "), std::string::npos) << r.err;
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"road#1.are", "road#3.are", "road#3.are old", "road.are",
                                                   "road.tkl"}));
  EXPECT_EQ(ReadText(dir.File("road.are")), "15=A\r\n.are \r\n");
  EXPECT_EQ(ReadText(dir.File("road#3.are old")), "80=1\r\n");
  EXPECT_EQ(ReadText(dir.File("road#3.are")), "first\r\n#8.are\r\n #1.are\r\n");
  // The first "#1.are" section held 80=2, which is gone because the second marker starts the file
  // afresh.
  EXPECT_EQ(ReadText(dir.File("road#1.are")), "80=3\r\nlast without line end\r\n");
}

// A marker's tail with a slash or a NUL byte cannot steer the output out of the folder.
TEST(TklSplit, ATailThatWouldLeaveTheFolderIsDropped) {
  const TempDir dir;
  std::filesystem::create_directory(dir.File("jobs"));
  // The s suffix keeps the whole length; as a plain C string the text would end at the NUL byte.
  WriteText(dir.File("jobs/road.tkl"), "#2.are/../../escaped\n80=1\n#4.are x\0y\n80=2\n"s);
  const Result r = Split({dir.File("jobs/road.tkl")});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("line 1:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 3:"), std::string::npos) << r.err;
  // Taken literally, the first tail would lead from jobs up to a file "escaped" in this outer
  // folder, so its listing must show jobs alone.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"jobs"});
  EXPECT_EQ(ReadText(dir.File("jobs/road#2.are")), "80=1\r\n");
  EXPECT_EQ(ReadText(dir.File("jobs/road#4.are")), "80=2\r\n");
  // The three entries are the input and its two outputs.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("jobs")), {}), 3);
}

TEST(TklSplit, AnInputOrOutputFailureIsExitTwoWithAMessage) {
  const TempDir dir;
  const Result missing = Split({dir.File("none.tkl")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("none.tkl"), std::string::npos) << missing.err;
  // A folder passes the extension test but cannot be read as a file, which must give the same
  // status as a missing input.
  std::filesystem::create_directory(dir.File("folder.tkl"));
  EXPECT_EQ(Split({dir.File("folder.tkl")}).status, 2);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"folder.tkl"});

  WriteText(dir.File("road.tkl"), ".are\n80=0\n#1.are\n80=1\n#2.are\n80=2\n");
  std::filesystem::create_directory(dir.File("road#1.are"));  // cannot be replaced
  const Result r = Split({dir.File("road.tkl")});
  // One output that fails does not stop the others: sections 0 and 2 are still written, and the
  // status and message report section 1.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("road#1.are"), std::string::npos) << r.err;
  EXPECT_EQ(ReadText(dir.File("road.are")), "80=0\r\n");
  EXPECT_EQ(ReadText(dir.File("road#2.are")), "80=2\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("road#1.are")));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"folder.tkl", "road#1.are", "road#2.are", "road.are", "road.tkl"}));
}

}  // namespace
