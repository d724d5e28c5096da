/*
 * Tests the ALN reader, writer and dialogs through their public C functions. Reads pass through
 * ReadFile, which gathers the model, the status, the decimals and the message boxes of one call,
 * with the decimals prefilled so that untouched fields can be told apart. Writer tests build a
 * model with the Aln_Insert functions or read the sample road, then compare the bytes of the
 * written file and the folder's listing. The dialog test replaces the real dialogs and message
 * boxes with scripted and recording ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_dialogs.h"
#include "platform/messages.h"
#include "suite_testing/failing_alloc.h"
#include "tessik.h"
#include "tkl_test_util.h"
#include "vistrel.h"

namespace {

using tessik_test::ReadText;
using tessik_test::TempDir;
using tessik_test::WriteText;

// A relative path, so the tests have to run from the directory that holds tests/data.
const std::string kRoad = "tests/data/road.aln";

// Models live in C allocations and own their elements, so they must go through AlnFree, not
// delete. As a deleter it also runs when an ASSERT leaves a test early.
struct ModelDeleter {
  void operator()(AlnModel* model) const { AlnFree(model); }
};
using Model = std::unique_ptr<AlnModel, ModelDeleter>;

using tessik_test::Decimals;
using tessik_test::SameDecimals;
using Read = tessik_test::ReadResult<Model>;

// The tests below rely on the decimals starting at -5, a count no file can produce: a field still
// at -5 was not written.
Read ReadFile(const std::string& path) { return tessik_test::ReadRecording<Model>(path, AlnRead); }

// The folder is needed only during the call, because the model holds its own elements and no
// reference to the file.
Read ReadAlnText(const std::string& text) {
  const TempDir dir;
  WriteText(dir.File("road.aln"), text);
  return ReadFile(dir.File("road.aln"));
}

TEST(AlnRead, AFullFileReadsEveryElementInFileOrder) {
  const Read r = ReadFile(kRoad);
  ASSERT_EQ(r.status, ALN_OK);
  ASSERT_TRUE(r.model);
  EXPECT_TRUE(r.boxes.empty());
  const AlnModel& m = *r.model;
  ASSERT_EQ(m.count, 8);
  // AlnRead allocates for the 8 elements it counted: (8 / 16 + 1) * 16 = 16.
  EXPECT_EQ(m.capacity, 16);
  AlnElement* const* e = m.elements;
  EXPECT_EQ(e[0]->type, ALN_NAME);
  EXPECT_STREQ(e[0]->name, "ROAD 7  ");  // blanks kept
  EXPECT_EQ(e[1]->type, ALN_STA_INTERVAL);
  EXPECT_EQ(e[1]->value, 20.0);
  EXPECT_EQ(e[2]->type, ALN_CL_OFFSET);
  EXPECT_EQ(e[2]->value, 1.5);
  EXPECT_EQ(e[3]->type, ALN_CL_OFFSET);
  EXPECT_EQ(e[3]->value, -2.25);
  EXPECT_EQ(e[4]->type, ALN_LINE);
  EXPECT_EQ(e[4]->northing, 1000.0);
  EXPECT_EQ(e[4]->easting, 2000.0);
  EXPECT_EQ(e[5]->type, ALN_ARC);
  EXPECT_EQ(e[5]->value, 100.0);
  EXPECT_EQ(e[5]->curveValue, 250.0);
  EXPECT_EQ(e[6]->type, ALN_SPIRAL);
  EXPECT_EQ(e[6]->easting, 2004.96);
  EXPECT_EQ(e[6]->curveValue, 120.0);
  EXPECT_EQ(e[7]->type, ALN_LINE);
  EXPECT_EQ(e[7]->value, 200.0);
  // The slot after the last element is null, as the unused part of the array has to be.
  EXPECT_EQ(e[8], nullptr);

  // Only the seven fields of the alignment's labels are written.
  EXPECT_EQ(r.decimals.stationDecimals, 3);
  EXPECT_EQ(r.decimals.northingDecimals, 3);
  EXPECT_EQ(r.decimals.eastingDecimals, 3);
  EXPECT_EQ(r.decimals.radiusDecimals, 2);
  EXPECT_EQ(r.decimals.spiralDecimals, 1);
  EXPECT_EQ(r.decimals.intervalDecimals, 2);
  EXPECT_EQ(r.decimals.offsetDecimals, 3);
  // Slopes, elevations and thicknesses have no label in an ALN file, so these keep the prefilled
  // value.
  EXPECT_EQ(r.decimals.slopeDecimals, -5);
  EXPECT_EQ(r.decimals.elevationDecimals, -5);
  EXPECT_EQ(r.decimals.thicknessDecimals, -5);
}

TEST(AlnRead, SmallFilesGiveTheirElements) {
  // The smallest file the grammar takes: name, interval and offsets are all optional, but one
  // station with its northing and easting is not.
  const Read line = ReadAlnText("80=0\n37=100\n38=200\n");
  ASSERT_EQ(line.status, ALN_OK);
  ASSERT_EQ(line.model->count, 1);
  EXPECT_EQ(line.model->elements[0]->type, ALN_LINE);
  EXPECT_EQ(line.model->elements[0]->value, 0.0);
  EXPECT_EQ(line.model->elements[0]->northing, 100.0);
  EXPECT_EQ(line.model->elements[0]->easting, 200.0);
  EXPECT_EQ(line.decimals.stationDecimals, 0);

  // Repeated offsets stay separate elements in file order. The 64 line turns the element begun at
  // 80 into an arc rather than adding one, hence 3 elements from 6 lines, and a negative radius is
  // kept as it is.
  const Read offsets = ReadAlnText("83=1.5\n83=-2\n80=0\n37=1\n38=2\n64=-30\n");
  ASSERT_EQ(offsets.status, ALN_OK);
  ASSERT_EQ(offsets.model->count, 3);
  EXPECT_EQ(offsets.model->elements[0]->type, ALN_CL_OFFSET);
  EXPECT_EQ(offsets.model->elements[1]->type, ALN_CL_OFFSET);
  EXPECT_EQ(offsets.model->elements[1]->value, -2.0);
  EXPECT_EQ(offsets.model->elements[2]->type, ALN_ARC);
  EXPECT_EQ(offsets.model->elements[2]->curveValue, -30.0);

  // The scanner's line forms: blank lines, blanks after a number, no last line end.
  const Read loose = ReadAlnText("\n15=A\n\n80=1.25  \r\n37=2\r\n38=3");
  ASSERT_EQ(loose.status, ALN_OK);
  ASSERT_EQ(loose.model->count, 2);
  EXPECT_STREQ(loose.model->elements[0]->name, "A");
  EXPECT_EQ(loose.model->elements[1]->value, 1.25);
}

TEST(AlnRead, AFileWithoutAnElementFailsAfterTheBox) {
  const Read r = ReadAlnText("15=ROAD\r\n");
  EXPECT_EQ(r.status, ALN_PARSE_ERROR);
  EXPECT_FALSE(r.model);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0].caption, "Vistrel");
  EXPECT_EQ(r.boxes[0].text, "parse error at line 2:\n");
  EXPECT_EQ(r.boxes[0].buttons, platform::MessageButtons::Ok);
  EXPECT_TRUE(SameDecimals(r.decimals, Decimals(-5)));
  // An empty file fails at the same demand for a first 80.
  EXPECT_EQ(ReadAlnText("").status, ALN_PARSE_ERROR);
}

// Every failure frees the elements made before it (the leak checker sees any left).
TEST(AlnRead, FilesOutsideTheGrammarFailWithTheLineInTheBox) {
  const struct {
    const char* name;
    const char* text;
    const char* box;
  } cases[] = {
      {"interval before name", "82=20\n15=ROAD\n80=0\n37=1\n38=2\n", "parse error at line 2:\n15=ROAD"},
      {"empty name", "15=\n80=0\n37=1\n38=2\n", "parse error at line 1:\n"},
      {"empty name later", "\n15=\n80=0\n37=1\n38=2\n", "parse error at line 2:\n15="},
      {"16-character name", "\n15=ABCDEFGHIJKLMNOP\n80=0\n37=1\n38=2\n", "parse error at line 2:\n15=ABCDEFGHIJKLMNOP"},
      {"two names", "15=A\n15=B\n80=0\n37=1\n38=2\n", "parse error at line 2:\n15=B"},
      {"offset before interval", "83=1\n82=20\n80=0\n37=1\n38=2\n", "parse error at line 2:\n82=20"},
      {"offset after an element", "80=0\n37=1\n38=2\n83=1\n", "parse error at line 4:\n83=1"},
      {"missing easting", "80=0\n37=1\n80=5\n37=1\n38=2\n", "parse error at line 3:\n80=5"},
      {"easting before northing", "80=0\n38=1\n37=2\n", "parse error at line 2:\n38=1"},
      {"radius and parameter", "80=0\n37=1\n38=2\n64=5\n81=6\n", "parse error at line 5:\n81=6"},
      {"TKL label", "80=0\n37=1\n38=2\n39=5\n", "parse error at line 4:\n39=5"},
      {"unknown label", "80=0\n37=1\n38=2\n99=5\n", "parse error at line 4:\n99=5"},
      {"indented label", "80=0\n 37=1\n38=2\n", "parse error at line 2:\n 37=1"},
      {"point without digit", "80=0\n37=1.\n38=2\n", "parse error at line 2:\n37=1."},
      {"tab in name", "15=A\tB\n80=0\n37=1\n38=2\n", "parse error at line 1:\n"},
      {"marker", ".are\n80=0\n37=1\n38=2\n", "parse error at line 1:\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = ReadAlnText(c.text);
    EXPECT_EQ(r.status, ALN_PARSE_ERROR);
    EXPECT_FALSE(r.model);
    // Has to stop the test on failure, since the next lines index the first box.
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0].text, c.box);
    EXPECT_EQ(r.boxes[0].caption, "Vistrel");
    // A failed read must leave the caller's decimals alone, even those of labels already read
    // before the error.
    EXPECT_TRUE(SameDecimals(r.decimals, Decimals(-5)));
  }
  // The longest name accepted, one character under the failing case above.
  const Read fifteen = ReadAlnText("15=ABCDEFGHIJKLMNO\n80=0\n37=1\n38=2\n");
  ASSERT_EQ(fifteen.status, ALN_OK);
  EXPECT_STREQ(fifteen.model->elements[0]->name, "ABCDEFGHIJKLMNO");
}

TEST(AlnRead, AMissingFileIsStatus101WithoutABox) {
  const TempDir dir;
  // The second path is the folder itself: it exists but cannot be read as a file, and must answer
  // the same as a missing one.
  for (const std::string& path : {dir.File("none.aln"), dir.Path()}) {
    const Read r = ReadFile(path);
    EXPECT_EQ(r.status, ALN_CANNOT_OPEN);
    EXPECT_FALSE(r.model);
    EXPECT_TRUE(r.boxes.empty());
    EXPECT_TRUE(SameDecimals(r.decimals, Decimals(-5)));
  }
  int32_t status = -1;
  // A null path counts as a file that cannot be opened, and null decimals are allowed.
  EXPECT_EQ(AlnRead(nullptr, nullptr, &status), nullptr);
  EXPECT_EQ(status, ALN_CANNOT_OPEN);
}

TEST(AlnRead, ExhaustedMemoryIsStatus100AndFreesWhatWasMade) {
  TklDecimals decimals = Decimals(9);
  int32_t status = -1;
  AlnModel* model = nullptr;
  {
    // The failure is confined to this block so that the checks after it can allocate again. With
    // its first allocation refused, AlnRead must return before it opens the file.
    const suite::testing::AllocationFailure failing(0);  // not even the stack
    model = AlnRead(kRoad.c_str(), &decimals, &status);
  }
  EXPECT_EQ(model, nullptr);
  EXPECT_EQ(status, ALN_NO_MEMORY);
  EXPECT_TRUE(SameDecimals(decimals, Decimals(9)));

  std::vector<int32_t> statuses;
  // Room is reserved beforehand because push_back runs while allocations are being made to fail,
  // and must not need one itself.
  statuses.reserve(1000);
  // Repeats the read with the failure at a different allocation, so that each stage of it gets its
  // turn to run out of memory.
  const long runs = suite::testing::ForEachFailingAllocation([&] {
    int32_t s = -1;
    AlnModel* m = AlnRead(kRoad.c_str(), nullptr, &s);
    if (!m) statuses.push_back(s);
    // Harmless after a failed read, as AlnFree ignores null.
    AlnFree(m);
  }, 900);
  EXPECT_GT(runs, 2);  // some failures come after elements were pushed
  // Staying under the limit of 900 shows that the failures were used up rather than cut off.
  EXPECT_LT(runs, 900);
  // Wherever memory ran out, the status must be 100 and not that of an unreadable or malformed
  // file.
  for (const int32_t s : statuses) EXPECT_EQ(s, ALN_NO_MEMORY);
}

// Each read counts its own decimals, apart from Tessik's: a label the file lacks has 0
// whatever an earlier ALN or TKL file held.
TEST(AlnRead, DecimalCountsAreEachReadsOwn) {
  // Leaves counts of 1 for the interval and 2 for the radius, which would show up in the last read
  // if counts were carried over.
  ASSERT_EQ(ReadAlnText("82=2.5\n80=0\n37=1\n38=2\n64=100.25\n").status, ALN_OK);
  {
    const TempDir dir;
    WriteText(dir.File("set.tkl"), ".are\n#1.are\n80=0\n37=1\n38=2\n64=1.12345\n#2.are\n#3.are\n#4.are\n#5.are\n"
                                   "#6.are\n#7.are\n");
    TklDecimals tkl = Decimals(0);
    int32_t status = -1;
    TklModel* set = TklRead(dir.File("set.tkl").c_str(), &tkl, &status);
    ASSERT_EQ(status, 0);
    // The five digits of 1.12345, a second value that must not leak into the ALN read below.
    EXPECT_EQ(tkl.radiusDecimals, 5);
    TklFree(set);
  }
  const Read r = ReadAlnText("80=0.5\n37=1\n38=2\n");
  ASSERT_EQ(r.status, ALN_OK);
  // One digit from 80=0.5; the radius and interval are absent from this file and so answer 0, not
  // the 5, 2 or 1 seen earlier.
  EXPECT_EQ(r.decimals.stationDecimals, 1);
  EXPECT_EQ(r.decimals.radiusDecimals, 0);
  EXPECT_EQ(r.decimals.intervalDecimals, 0);
  EXPECT_EQ(r.decimals.slopeDecimals, -5);  // not an ALN label: the caller's own
}

TEST(AlnWrite, ReadThenWriteGivesTheFileByteForByte) {
  const Read r = ReadFile(kRoad);
  ASSERT_EQ(r.status, ALN_OK);
  const TempDir dir;
  // The decimals from the read go back in, because the model holds plain numbers: without them
  // 1.500 could not be told from 1.5.
  ASSERT_EQ(AlnWrite(dir.File("out.aln").c_str(), r.model.get(), &r.decimals), ALN_OK);
  EXPECT_EQ(ReadText(dir.File("out.aln")), ReadText(kRoad));
  // Also shows that the file written beside the target was renamed and not left behind.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.aln"});
}

TEST(AlnWrite, EachElementGivesItsLinesWithCrLf) {
  const Model model(AlnAlloc(0));
  ASSERT_EQ(Aln_InsertName(model.get(), 0, " R 1 "), 1);
  ASSERT_EQ(Aln_InsertStaInt(model.get(), 1, 25), 1);
  ASSERT_EQ(Aln_InsertClOfs(model.get(), 2, -1.25), 1);
  ASSERT_EQ(Aln_InsertLine(model.get(), 3, 0, 5000, 3000.5), 1);
  ASSERT_EQ(Aln_InsertArc(model.get(), 4, 12.3456, -1, 2, 300), 1);
  ASSERT_EQ(Aln_InsertSpiral(model.get(), 5, 40, 1, 2, 85.5), 1);
  // The seven fields the writer uses are set below; the others stay at 7, so taking a wrong one
  // would print seven digits.
  TklDecimals d = Decimals(7);
  d.stationDecimals = 2;
  d.northingDecimals = 3;
  d.eastingDecimals = 1;
  d.radiusDecimals = 0;
  d.spiralDecimals = 4;
  d.intervalDecimals = 1;
  d.offsetDecimals = 2;
  const TempDir dir;
  ASSERT_EQ(AlnWrite(dir.File("out.aln").c_str(), model.get(), &d), ALN_OK);
  // Each number is rounded to the decimals of its own label: 12.3456 with 2 gives 12.35, 25 with 1
  // gives 25.0, and 300 with 0 has no point at all. Blanks around the name are written as they
  // stand.
  EXPECT_EQ(ReadText(dir.File("out.aln")),
            "15= R 1 \r\n82=25.0\r\n83=-1.25\r\n"
            "80=0.00\r\n37=5000.000\r\n38=3000.5\r\n"
            "80=12.35\r\n37=-1.000\r\n38=2.0\r\n64=300\r\n"
            "80=40.00\r\n37=1.000\r\n38=2.0\r\n81=85.5000\r\n");
  EXPECT_STREQ(model->elements[0]->name, " R 1 ");  // the model's name is not trimmed
}

TEST(AlnWrite, AFileStrippedOfItsNameReadsBack) {
  const Read r = ReadFile(kRoad);
  ASSERT_EQ(r.status, ALN_OK);
  // Removing index 0 moves the interval to the front, which the grammar allows since the name is
  // optional.
  ASSERT_EQ(Aln_DeleteElement(r.model.get(), 0, nullptr), 1);
  const TempDir dir;
  ASSERT_EQ(AlnWrite(dir.File("out.aln").c_str(), r.model.get(), &r.decimals), ALN_OK);
  // Searching backwards from position 0 can match only there, so this tests how the file starts.
  EXPECT_EQ(ReadText(dir.File("out.aln")).rfind("82=20.00\r\n83=1.500\r\n", 0), 0u);
  const Read back = ReadFile(dir.File("out.aln"));
  ASSERT_EQ(back.status, ALN_OK);
  ASSERT_EQ(back.model->count, 7);
  EXPECT_EQ(back.model->elements[0]->type, ALN_STA_INTERVAL);
}

// A list the reader would reject answers 104 and leaves the old file alone.
TEST(AlnWrite, ListsTheReaderRejectsAreRefusedAndTouchNoFile) {
  // The builders capture nothing, so each lambda converts to a plain function pointer.
  struct Case {
    const char* name;
    void (*build)(AlnModel*);
  };
  // Most lists break the order or a limit using insertions that themselves succeed, since
  // Aln_InsertElement does not look at types or neighbours. Wrong types are set by hand afterwards
  // because the insert functions make only valid ones. In "null slot" the count is raised to 2
  // over an array whose second slot is still null.
  const Case cases[] = {
      {"two names", [](AlnModel* m) { Aln_InsertName(m, 0, "A"); Aln_InsertName(m, 1, "B"); Aln_InsertLine(m, 2, 0, 1, 2); }},
      {"interval before name",
       [](AlnModel* m) { Aln_InsertStaInt(m, 0, 20); Aln_InsertName(m, 1, "A"); Aln_InsertLine(m, 2, 0, 1, 2); }},
      {"interval after offset",
       [](AlnModel* m) { Aln_InsertClOfs(m, 0, 1); Aln_InsertStaInt(m, 1, 20); Aln_InsertLine(m, 2, 0, 1, 2); }},
      {"offset after a line", [](AlnModel* m) { Aln_InsertLine(m, 0, 0, 1, 2); Aln_InsertClOfs(m, 1, 1); }},
      {"empty name", [](AlnModel* m) { Aln_InsertName(m, 0, ""); Aln_InsertLine(m, 1, 0, 1, 2); }},
      {"16-character name", [](AlnModel* m) { Aln_InsertName(m, 0, "ABCDEFGHIJKLMNOP"); Aln_InsertLine(m, 1, 0, 1, 2); }},
      {"tab in name", [](AlnModel* m) { Aln_InsertName(m, 0, "A\tB"); Aln_InsertLine(m, 1, 0, 1, 2); }},
      {"no element", [](AlnModel* m) { Aln_InsertName(m, 0, "A"); Aln_InsertStaInt(m, 1, 20); }},
      {"empty list", [](AlnModel*) {}},
      {"type 7 after elements",
       [](AlnModel* m) { Aln_InsertLine(m, 0, 0, 1, 2); Aln_InsertLine(m, 1, 5, 1, 2); Aln_InsertLine(m, 2, 9, 1, 2); m->elements[2]->type = 7; }},
      {"type 0", [](AlnModel* m) { Aln_InsertLine(m, 0, 0, 1, 2); m->elements[0]->type = 0; }},
      {"not a number", [](AlnModel* m) { Aln_InsertArc(m, 0, 0, 1, 2, std::nan("")); }},
      {"null slot", [](AlnModel* m) { Aln_InsertLine(m, 0, 0, 1, 2); m->count = 2; }},
  };
  const TklDecimals d = Decimals(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    WriteText(dir.File("road.aln"), "old\r\n");
    const Model model(AlnAlloc(0));
    c.build(model.get());
    // Tried on an existing and on a new path: the old file must keep its content and the new one
    // must not appear. The listing below would also reveal a temporary file left behind.
    EXPECT_EQ(AlnWrite(dir.File("road.aln").c_str(), model.get(), &d), ALN_WRITE_ERROR);
    EXPECT_EQ(AlnWrite(dir.File("new.aln").c_str(), model.get(), &d), ALN_WRITE_ERROR);
    EXPECT_EQ(ReadText(dir.File("road.aln")), "old\r\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"road.aln"});
    // True only for the null-slot case; it puts the count back to the one element really held
    // before the model is freed.
    if (model->count == 2 && !model->elements[1]) model->count = 1;
  }
}

TEST(AlnWrite, AFileThatCannotBeMadeIs103) {
  const Model model(AlnAlloc(0));
  ASSERT_EQ(Aln_InsertLine(model.get(), 0, 0, 1, 2), 1);
  const TklDecimals d = Decimals(3);
  const TempDir dir;
  // The parent folder does not exist, so no file can be opened beside the target.
  EXPECT_EQ(AlnWrite(dir.File("missing/road.aln").c_str(), model.get(), &d), ALN_CANNOT_CREATE);
  // A folder is not a regular file and is refused before anything is created.
  EXPECT_EQ(AlnWrite(dir.Path().c_str(), model.get(), &d), ALN_CANNOT_CREATE);
  EXPECT_EQ(AlnWrite(nullptr, model.get(), &d), ALN_CANNOT_CREATE);
  // With a usable path but nothing to write, or no decimals to write it with, the status is 104
  // instead of 103.
  EXPECT_EQ(AlnWrite(dir.File("road.aln").c_str(), nullptr, &d), ALN_WRITE_ERROR);
  EXPECT_EQ(AlnWrite(dir.File("road.aln").c_str(), model.get(), nullptr), ALN_WRITE_ERROR);
  EXPECT_TRUE(dir.Names().empty());
  WriteText(dir.File("road.aln"), "old\r\n");
  // The same model and decimals succeed here and replace an existing file, so the failures above
  // came from the arguments they changed.
  ASSERT_EQ(AlnWrite(dir.File("road.aln").c_str(), model.get(), &d), ALN_OK);
  EXPECT_EQ(ReadText(dir.File("road.aln")), "80=0.000\r\n37=1.000\r\n38=2.000\r\n");
}

// Member order matters: the scripted dialogs and the sink are built before the two guards that
// install them, and destroyed after them, so nothing installed refers to an object already gone.
struct Dialogs {
  platform::ScriptedFileDialogs dialogs;
  platform::RecordingMessageSink sink;
  platform::ScopedFileDialogs installedDialogs{dialogs};
  platform::ScopedMessageSink installedSink{sink};
};

TEST(AlnDialogs, OpenAndSaveAskWithTheAlnTextsAndReportFailures) {
  Dialogs d;
  // The answers are used in call order: the open call gets the chosen file, the first save call
  // the failure and the second the cancellation.
  d.dialogs.Script({platform::FileDialogAnswer::Chosen("/jobs/road.aln", "road.aln"),
                    platform::FileDialogAnswer::Failed(12290), platform::FileDialogAnswer::Cancelled()});
  char path[64] = "";
  char title[32] = "";
  EXPECT_EQ(AlnGetOpenFileName(nullptr, path, sizeof path, title, sizeof title, "/jobs"), 1);
  EXPECT_STREQ(path, "/jobs/road.aln");
  EXPECT_STREQ(title, "road.aln");
  // A caller that does not want the file title passes null and size 0. Failure and cancellation
  // both answer 0 and differ only in the message box.
  EXPECT_EQ(AlnGetSaveFileName(nullptr, path, sizeof path, nullptr, 0, nullptr), 0);
  EXPECT_EQ(AlnGetSaveFileName(nullptr, path, sizeof path, nullptr, 0, nullptr), 0);

  const auto requests = d.dialogs.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].kind, platform::FileDialogKind::Open);
  EXPECT_EQ(requests[0].title, "Open a Velmora ALN File");
  EXPECT_EQ(requests[0].filterText, "ALN files (*.aln)");
  EXPECT_EQ(requests[0].filterPattern, "*.aln");
  EXPECT_EQ(requests[0].defaultExtension, "aln");
  // Opening requires the file to exist, while saving asks before overwriting one; both require the
  // folder.
  EXPECT_EQ(requests[0].flags, platform::kFileMustExist | platform::kPathMustExist | platform::kHideReadOnly);
  EXPECT_EQ(requests[0].initialFolder, "/jobs");
  EXPECT_EQ(requests[1].kind, platform::FileDialogKind::Save);
  EXPECT_EQ(requests[1].title, "Save a Velmora ALN File");
  // The save dialog shows the bare pattern as its filter text, unlike the open dialog's longer
  // wording.
  EXPECT_EQ(requests[1].filterText, "*.aln");
  EXPECT_EQ(requests[1].filterPattern, "*.aln");
  EXPECT_EQ(requests[1].flags, platform::kOverwritePrompt | platform::kPathMustExist | platform::kHideReadOnly);

  const auto boxes = d.sink.Boxes();  // the cancelled one shows nothing
  ASSERT_EQ(boxes.size(), 1u);
  // The failure came from a save call, yet the caption speaks of opening: both dialogs share one
  // error title.
  EXPECT_EQ(boxes[0].caption, "Error Opening ALN File");
  EXPECT_EQ(boxes[0].text, "A filename is invalid.");
  EXPECT_EQ(boxes[0].icon, platform::MessageIcon::Error);
}

}  // namespace
