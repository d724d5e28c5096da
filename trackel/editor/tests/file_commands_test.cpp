// The editor's file commands, the question before edits are dropped, and the
// split pages' focus and Copy through the running editor.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor.h"
#include "editor_fakes.h"
#include "layout.h"
#include "pages.h"
#include "platform/file_dialogs.h"
#include "platform/messages.h"
#include "suite_testing/temp_dir.h"

namespace {

using namespace trackel3d;
using platform::FileDialogAnswer;
using platform::MessageResult;
using trackel3d::testing::FakeGrid;
using trackel3d::testing::FakeUi;

// Relative to the working directory, so the tests must be started from the folder that holds
// tests/data.
const std::string kEveryPage = "tests/data/every_page.tkl";

class FileCommandsTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the registry file, the message sink and the
  // scripted dialogs are in place when the editor is made and started.
  FileCommandsTest() {
    // The widths are reached through a free function and not through the editor, so they are set
    // to a known value before each test.
    tk3d_ColumnWidths().fill(12);
    std::array<GridPort*, kViewCount> ports{};
    // The editor gets plain pointers into the grids array, which must therefore outlive it.
    for (int i = 0; i < kViewCount; ++i) ports[i] = &grids[i];
    // The settings file lies in the test's own folder, so no test sees what another one stored.
    editor = std::make_unique<Tk3dEditor>(ui, dir.File("OV Fenwray.ini"), ports);
    editor->Start();
  }
  Tk3dLocals& L() { return editor->Locals(); }
  // Makes an edit the way a user does, through the page. This sets the modified flag and adds a
  // row, so the horizontal view then counts two rows.
  void Modify() {
    Tk3dView& hal = L().views[kViewHal];
    hal.page->Commit(hal, 0, 0, "12");
    ASSERT_EQ(L().modified, 1);
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (const auto& box : sink.Boxes()) out.push_back(box.caption);
    return out;
  }
  // The answer must be scripted before the command runs, because the dialog is asked during
  // OnCommand. A chosen file is a full path plus the name after its last slash.
  void Open(const std::string& path) {
    dialogs.Script({FileDialogAnswer::Chosen(path, path.substr(path.find_last_of('/') + 1))});
    editor->OnCommand(kCmdOpen);
  }
  // Works like Open(); the script is replaced on each call, so a test may mix the two freely.
  void SaveAs(const std::string& path) {
    dialogs.Script({FileDialogAnswer::Chosen(path, path.substr(path.find_last_of('/') + 1))});
    editor->OnCommand(kCmdSaveAs);
  }

  suite_testing::TempDir dir;
  trackel3d::testing::ScopedRegistryFile registry{dir.File("registry")};
  platform::RecordingMessageSink sink;
  platform::ScopedMessageSink installed{sink};
  platform::ScriptedFileDialogs dialogs;
  // Puts the scripted dialogs in place and gives back the earlier ones on destruction. It is
  // declared after them, so it goes first and the platform is not left pointing at a dead object.
  struct Install {
    explicit Install(platform::FileDialogs* d) : previous(platform::SetFileDialogs(d)) {}
    ~Install() { platform::SetFileDialogs(previous); }
    platform::FileDialogs* previous;
  } installDialogs{&dialogs};
  FakeUi ui;
  std::array<FakeGrid, kViewCount> grids;
  // Declared last and so destroyed first, while the user interface, grids, dialogs and sink it
  // works with still exist.
  std::unique_ptr<Tk3dEditor> editor;
};

TEST_F(FileCommandsTest, TheQuestionBeforeEditsAreDropped) {
  Modify();
  // These values make visible what New touches. The template names belong to the set and are
  // dropped; the name, interval, modes, undo size and decimals are kept.
  L().trackelName = "ROAD";
  L().stationInterval = 10;
  L().useStationInterval = 1;
  L().crossSlopeMode = 0;
  L().undoBufferSize = 3;
  L().decimals.stationDecimals = 5;
  L().templateNames = {"T"};

  // Cancel must leave everything as it was, the edited row and the flag included.
  sink.Script({MessageResult::Cancel});
  editor->OnCommand(kCmdNew);
  EXPECT_EQ(L().views[kViewHal].rows.Count(), 2);
  EXPECT_EQ(L().modified, 1);
  EXPECT_EQ(L().templateNames.size(), 1u);

  // Yes on a set without a name: the name dialog is cancelled, so nothing is
  // written and the edits stay.
  sink.Clear();
  sink.Script({MessageResult::Yes});
  editor->OnCommand(kCmdNew);
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"Save previous fileset?", "Unable to open fileset for writing."}));
  EXPECT_EQ(sink.Boxes()[0].caption, "Trackel 3D Set Save");
  EXPECT_EQ(sink.Boxes()[0].buttons, platform::MessageButtons::YesNoCancel);
  EXPECT_EQ(L().views[kViewHal].rows.Count(), 2);
  EXPECT_EQ(L().modified, 1);
  // Requests add up over the test, so a count of one also shows that Cancel did not reach the name
  // dialog.
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  // The name is offered without its .tkl extension, and a set that was never saved has no folder
  // to offer.
  EXPECT_EQ(dialogs.Requests()[0].initialName, "noname");
  EXPECT_EQ(dialogs.Requests()[0].initialFolder, "");

  sink.Clear();
  sink.Script({MessageResult::No});
  editor->OnCommand(kCmdNew);
  EXPECT_EQ(L().modified, 0);
  EXPECT_TRUE(L().templateNames.empty());
  for (int v = 0; v < kViewCount; ++v) {
    // An empty view still counts one row, the blank one at its end.
    EXPECT_EQ(L().views[v].rows.Count(), 1);
    EXPECT_EQ(L().views[v].undo.Count(), 0);
  }
  EXPECT_EQ(L().trackelName, "ROAD");
  EXPECT_EQ(L().stationInterval, 10);
  EXPECT_EQ(L().useStationInterval, 1);
  EXPECT_EQ(L().crossSlopeMode, 0);
  EXPECT_EQ(L().undoBufferSize, 3);
  EXPECT_EQ(L().decimals.stationDecimals, 5);
  EXPECT_EQ(editor->Title(), "Trackel 3D Editor - noname.tkl - Horizontal Alignment");
  EXPECT_EQ(dir.Path().empty(), false);
  // After No, the question is the only box: nothing was saved and nothing failed.
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"Save previous fileset?"}));
}

TEST_F(FileCommandsTest, ExitAsksFirst) {
  Modify();
  sink.Script({MessageResult::Cancel});
  editor->OnCommand(kCmdExit);
  // Cancel keeps the editor running. The next command, answered with No, ends it once, so the list
  // holds a single entry.
  EXPECT_TRUE(ui.ended.empty());
  sink.Script({MessageResult::No});
  editor->OnCommand(kCmdClose);
  EXPECT_EQ(ui.ended, (std::vector<int>{1}));
}

TEST_F(FileCommandsTest, OpenAsksReadsAndTitles) {
  // Set to the other value first, so the 1 expected below can only come from opening the set.
  L().spiralMode = 0;
  Open(kEveryPage);
  const auto requests = dialogs.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].kind, platform::FileDialogKind::Open);
  // No file has been named yet, so the dialog starts with the pattern in the current folder.
  EXPECT_EQ(requests[0].initialName, "*.tkl");
  EXPECT_EQ(requests[0].initialFolder, ".");
  EXPECT_EQ(L().path, kEveryPage);
  EXPECT_EQ(L().fileName, "every_page.tkl");
  EXPECT_EQ(editor->Title(), "Trackel 3D Editor - every_page.tkl - Horizontal Alignment");
  EXPECT_EQ(L().spiralMode, 1);
  EXPECT_EQ(L().trackelName, "ROAD 9");
  EXPECT_EQ(L().stationInterval, 20);
  // The counts include the blank row at the end of each view, so the horizontal alignment with 4
  // has three rows of data.
  const int rows[kViewCount] = {4, 6, 5, 7, 3, 2, 3, 2};
  for (int v = 0; v < kViewCount; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(L().views[v].rows.Count(), rows[v]);
  }
  EXPECT_TRUE(sink.Boxes().empty());
}

TEST_F(FileCommandsTest, ASetThatCannotBeReadChangesNothing) {
  Open(dir.File("missing.tkl"));
  // The path, name and title change only after a successful read. A missing file is passed over
  // without a box.
  EXPECT_EQ(L().path, "noname.tkl");
  EXPECT_EQ(editor->Title(), "Trackel 3D Editor - noname.tkl - Horizontal Alignment");
  EXPECT_TRUE(sink.Boxes().empty());
  // The start file goes the same way.
  tk3d_OpenStartFile(*editor, dir.File("missing.tkl").c_str());
  EXPECT_EQ(L().fileName, "noname.tkl");
  EXPECT_TRUE(sink.Boxes().empty());
}

TEST_F(FileCommandsTest, DecimalsBelowOneGetTheirDefaultsAfterOpen) {
  const std::string set = dir.File("bare.tkl");
  // The decimals are taken from how the numbers are written. Here 80=0, 83=0 and 44=0 have none,
  // while 37=0.000 has three.
  suite_testing::WriteText(set,
                           ".are\r\n#1.are\r\n80=0\r\n37=0.000\r\n38=0.000\r\n80=100\r\n37=100.000\r\n38=0.000\r\n"
                           "#2.are\r\n#3.are\r\n#4.are\r\n#5.are\r\n#6.are\r\n80=10\r\n83=0\r\n44=0\r\n#7.are\r\n");
  tk3d_OpenStartFile(*editor, set.c_str());
  EXPECT_EQ(L().path, set);
  // Zero decimals would lose the fractions, so the default of the field takes their place: 3 for
  // stations and offsets, 5 for slopes.
  EXPECT_EQ(L().decimals.stationDecimals, 3);
  EXPECT_EQ(L().decimals.offsetDecimals, 3);
  EXPECT_EQ(L().decimals.slopeDecimals, 5);
  EXPECT_EQ(L().decimals.northingDecimals, 3);
  EXPECT_EQ(L().views[kViewHal].rows.Count(), 3);
  // The start file appears in the title with its full path, unlike a file chosen in the dialog,
  // which appears by its name alone.
  EXPECT_EQ(editor->Title(), "Trackel 3D Editor - " + set + " - Horizontal Alignment");

  // All zero, so each field shows its own default. They differ: 5 for slopes, 4 for radius, spiral
  // and thickness, 3 for the rest.
  TklDecimals d{0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  tk3d_RepairDecimals(d);
  EXPECT_EQ((std::array<int, 10>{d.slopeDecimals, d.northingDecimals, d.eastingDecimals, d.elevationDecimals,
                                 d.radiusDecimals, d.stationDecimals, d.spiralDecimals, d.intervalDecimals,
                                 d.offsetDecimals, d.thicknessDecimals}),
            (std::array<int, 10>{5, 3, 3, 3, 4, 3, 4, 3, 3, 4}));
}

// A set opened after another takes nothing of the other's decimals: a label it lacks gets
// the default, as when it is the first set opened.
TEST_F(FileCommandsTest, ASetOpenedAfterAnotherGetsNoneOfItsDecimals) {
  const std::string earlier = dir.File("earlier.tkl");
  // One decimal in the radius, spiral and offset values, a number that is neither a default nor
  // found in the later set.
  suite_testing::WriteText(earlier,
                           ".are\r\n#1.are\r\n80=0\r\n37=0.0\r\n38=0.0\r\n64=100.5\r\n80=50\r\n37=1.0\r\n38=1.0\r\n"
                           "81=20.5\r\n#2.are\r\n"
                           "#3.are\r\n#4.are\r\n#5.are\r\n#6.are\r\n80=10.5\r\n83=1.5\r\n44=0.5\r\n#7.are\r\n");
  const std::string later = dir.File("later.tkl");
  // Two decimals for station, northing and easting, and no line at all for radius, spiral, slope
  // or offset.
  suite_testing::WriteText(later, ".are\r\n#1.are\r\n80=0.00\r\n37=0.00\r\n38=0.00\r\n#2.are\r\n#3.are\r\n"
                                  "#4.are\r\n#5.are\r\n#6.are\r\n#7.are\r\n");
  Open(earlier);
  ASSERT_EQ(L().path, earlier);
  // Shows that the earlier set did leave its mark, without which the check after the second open
  // would prove nothing.
  EXPECT_EQ(L().decimals.radiusDecimals, 1);
  Open(later);
  ASSERT_EQ(L().path, later);
  const TklDecimals& d = L().decimals;
  // The labels present give 2. The missing ones give the defaults 5, 4, 4 and 3, not the 1 of the
  // earlier set.
  EXPECT_EQ((std::array<int, 7>{d.slopeDecimals, d.northingDecimals, d.eastingDecimals, d.radiusDecimals,
                                d.stationDecimals, d.spiralDecimals, d.offsetDecimals}),
            (std::array<int, 7>{5, 2, 2, 4, 2, 4, 3}));
}

TEST_F(FileCommandsTest, ReaderStatusTexts) {
  EXPECT_STREQ(tk3d_LoadFailureText(1), "TklLoad() failed - memory allocation failed");
  EXPECT_STREQ(tk3d_LoadFailureText(2), "TklLoad() failed - fileset not found");
  EXPECT_STREQ(tk3d_LoadFailureText(3), "TklLoad() failed - parsing errors");
  EXPECT_STREQ(tk3d_LoadFailureText(4), "TklLoad() failed - other");
}

TEST_F(FileCommandsTest, SaveAsksWithTheNameAndFolderAndWrites) {
  Open(kEveryPage);
  const std::string first = dir.File("first.tkl");
  SaveAs(first);
  auto requests = dialogs.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].kind, platform::FileDialogKind::Save);
  // Taken from the open set: the name without its extension and the folder with its closing slash.
  EXPECT_EQ(requests[1].initialName, "every_page");
  EXPECT_EQ(requests[1].initialFolder, "tests/data/");
  // After saving, the title ends with the file name; the page name that Open adds is not there.
  EXPECT_EQ(editor->Title(), "Trackel 3D Editor - first.tkl");
  EXPECT_EQ(L().path, first);
  EXPECT_EQ(L().modified, 0);
  ASSERT_FALSE(sink.Boxes().empty());
  EXPECT_EQ(sink.Boxes().back().text, "Fileset written.");
  EXPECT_EQ(sink.Boxes().back().icon, platform::MessageIcon::Warning);

  // Save on a named set asks nothing.
  Modify();
  editor->OnCommand(kCmdSave);
  // Still the two requests from before: Save uses the path that Save As stored.
  EXPECT_EQ(dialogs.Requests().size(), 2u);
  EXPECT_EQ(L().modified, 0);
}

TEST_F(FileCommandsTest, OpenedAndSavedTwiceGivesTheSameBytes) {
  Open(kEveryPage);
  // The first save may rewrite numbers and leave out lines by the writer's rules, so the
  // comparison is between two saved files and not with the original.
  SaveAs(dir.File("once.tkl"));
  Open(dir.File("once.tkl"));
  SaveAs(dir.File("twice.tkl"));
  const std::string once = suite_testing::ReadText(dir.File("once.tkl"));
  // Two empty files would be equal as well.
  EXPECT_FALSE(once.empty());
  EXPECT_EQ(once, suite_testing::ReadText(dir.File("twice.tkl")));
  // Every page reached the file.
  for (const char* line : {"15=ROAD 9", "86=L2", "81=", "84=", "88=T2", "#5.are\r\n80=0.000\r\n88=T2", "44=0.0400"})
    EXPECT_NE(once.find(line), std::string::npos) << line;
}

namespace {

// The section is part of the comparison, because the same label occurs in several sections with
// different meanings.
struct LabelLine {
  int section;
  int label;
  std::string value;
  bool operator==(const LabelLine &) const = default;
};

// Lets a failed comparison print a line as #3 88=T2 instead of raw bytes.
std::ostream &operator<<(std::ostream &out, const LabelLine &l) {
  return out << "#" << l.section << " " << l.label << "=" << l.value;
}

bool IsTextLabel(int label) {
  // A label not listed here is read as a number. A new text label must be added, or std::stod
  // throws on a value such as T2.
  return label == 0 || label == 4 || label == 15 || label == 86 || label == 88;
}

// The label lines of a single-file set, by section. Numbers are compared by
// value, texts without the trailing blanks the writer drops.
std::vector<LabelLine> LabelLines(const std::string &text) {
  std::vector<LabelLine> lines;
  // Stays -1 until the first marker, so a line ahead of it would not pass for one of section 0.
  int section = -1;
  std::size_t at = 0;
  while (at < text.size()) {
    // The last line may lack its newline; the end of the text closes it.
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    // The sets may end their lines with CR LF or with LF alone; neither should count as a
    // difference.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line == ".are")
      section = 0;
    // Six characters with one digit, as in #3.are, which covers sections 1 to 7.
    if (line.size() == 6 && line[0] == '#' && line.substr(2) == ".are")
      section = line[1] - '0';
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0)
      continue;
    const int label = std::stoi(line.substr(0, equals));
    std::string value = line.substr(equals + 1);
    if (IsTextLabel(label)) {
      while (!value.empty() && value.back() == ' ')
        value.pop_back();
    } else {
      std::ostringstream number;
      // Both sides go through the same conversion, so 20, 20.0 and 20.000 all become 20. Seventeen
      // digits keep any two different doubles apart. An empty value, as in 81=, counts as zero.
      number << std::setprecision(17) << (value.empty() ? 0.0 : std::stod(value));
      value = number.str();
    }
    lines.push_back({section, label, value});
  }
  return lines;
}

// What the writer leaves out by its own rules: a zero station interval, a
// zero template point radius, a zero cross-slope offset, and the names after
// the markers of sections 1 to 7, which the reader ignores.
bool WriterOmits(const LabelLine &l) {
  // The values have been normalised by LabelLines, so comparing with "0" also covers 0.000.
  return (l.section == 0 && l.label == 82 && l.value == "0") ||
         (l.section == 3 && l.label == 64 && l.value == "0") ||
         ((l.section == 6 || l.section == 7) && l.label == 83 && l.value == "0") ||
         (l.section > 0 && l.label == 15);
}

} // namespace

// Open and Save As, with no edit between, give back every label the file
// held: the station interval, a Pcode without layers, a template without
// points included.
TEST_F(FileCommandsTest, EveryTestSetSavedUneditedKeepsItsLabels) {
  std::vector<std::string> sets;
  for (const auto &entry : std::filesystem::directory_iterator("tests/data"))
    if (entry.path().extension() == ".tkl")
      sets.push_back(entry.path().string());
  sets.push_back("../tessik/tests/data/full.tkl");
  // Fails if the folder was not found as expected or is nearly empty, when the loop would check
  // too little.
  ASSERT_GE(sets.size(), 3u);
  for (const std::string &set : sets) {
    SCOPED_TRACE(set);
    Open(set);
    // A set that cannot be read leaves the earlier one open without a word. This stops the test
    // from saving and comparing the wrong set.
    ASSERT_EQ(L().path, set);
    const std::string saved = dir.File("saved.tkl");
    SaveAs(saved);
    ASSERT_EQ(sink.Texts().back(), "Fileset written.");
    std::vector<LabelLine> expected = LabelLines(suite_testing::ReadText(set));
    // Only the original is thinned out. If the writer did write such a line, it would show up
    // below as an added one.
    std::erase_if(expected, WriterOmits);
    // Every line in its order; the save's validation may add rows to the
    // horizontal alignment (an end row after a closing curve), nothing else.
    const std::vector<LabelLine> written = LabelLines(suite_testing::ReadText(saved));
    // Index of the next original line still to be found. It moves on only at a match, so the
    // original lines must appear in their order. With a, b expected and a, x, b written, x is
    // checked as an addition and the index ends at 2.
    std::size_t next = 0;
    for (const LabelLine &line : written) {
      if (next < expected.size() && line == expected[next])
        ++next;
      else
        EXPECT_EQ(line.section, 1) << "added: " << line;
    }
    // An index short of the end points at the first line that was lost, which is the one printed.
    EXPECT_EQ(next, expected.size())
        << "lost from: " << (next < expected.size() ? expected[next] : LabelLine{});
  }
}

TEST_F(FileCommandsTest, AnUneditedSaveKeepsTheStationInterval) {
  Open(kEveryPage);
  EXPECT_EQ(L().useStationInterval, 1);
  EXPECT_EQ(L().stationInterval, 20.0);
  SaveAs(dir.File("set.tkl"));
  // The exact bytes matter here: the interval stands between the set name and the first layer row.
  EXPECT_NE(suite_testing::ReadText(dir.File("set.tkl"))
                .find(".are\r\n15=ROAD 9\r\n82=20.000\r\n80=0.000\r\n"),
            std::string::npos);
  // A set without an interval writes none.
  std::string text = suite_testing::ReadText(kEveryPage);
  // Eleven characters: nine of text and the CR LF, so no blank line is left behind.
  text.erase(text.find("82=20.000\r\n"), 11);
  suite_testing::WriteText(dir.File("plain.tkl"), text);
  Open(dir.File("plain.tkl"));
  // The set opened before had an interval, so this also shows that it is not carried over.
  EXPECT_EQ(L().useStationInterval, 0);
  SaveAs(dir.File("plain_saved.tkl"));
  EXPECT_EQ(suite_testing::ReadText(dir.File("plain_saved.tkl")).find("82="), std::string::npos);
}

TEST_F(FileCommandsTest, MessagesNameTheFile) {
  Open(kEveryPage);
  // The folder does not exist, so the write fails and the system's reason appears after the file
  // name.
  const std::string missing = dir.File("no/such/folder/set.tkl");
  SaveAs(missing);
  EXPECT_EQ(sink.Texts().back(),
            "Unable to write to fileset.\n" + missing + ": No such file or directory");
  EXPECT_EQ(sink.Boxes().back().caption, "Error Message");
  EXPECT_EQ(sink.Boxes().back().icon, platform::MessageIcon::Error);

  // A damaged set: the reader's box keeps its title and text, and names the file.
  std::string text = suite_testing::ReadText(kEveryPage);
  std::size_t at = 0;
  for (int line = 1; line < 38; ++line)
    at = text.find('\n', at) + 1;
  // The stretch replaced ends just before the newline and includes the CR, so the new text brings
  // its own.
  text.replace(at, text.find('\n', at) - at, "44=x1\r");
  const std::string damaged = dir.File("damaged.tkl");
  suite_testing::WriteText(damaged, text);
  sink.Clear();
  Open(damaged);
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].caption, "Tessik");
  EXPECT_EQ(sink.Boxes()[0].text, "parse error at line 38:\n44=x1\n" + damaged);
  // The damaged file must not become the open set.
  EXPECT_NE(L().path, damaged);
}

TEST_F(FileCommandsTest, AFullTableIsNotWrittenAndSaysSo) {
  Open(kEveryPage);
  SaveAs(dir.File("set.tkl"));
  const std::string before = suite_testing::ReadText(dir.File("set.tkl"));
  Tk3dView& right = L().views[kViewPlaceRight];
  // Together with the rows already there, these are more than the writer accepts for one side.
  for (int i = 0; i < 512; ++i) {
    Tk3dPlaceRow row;
    row.startStation = 150;
    std::strcpy(row.templateName, "T1");
    right.rows.GoTo(right.rows.Count() - 1);
    right.rows.Insert(1, sizeof row, &row);
  }
  // Inserting straight into the rows goes past the page's Commit, so the flag is set by hand.
  L().modified = 1;
  sink.Clear();
  editor->OnCommand(kCmdSave);
  EXPECT_EQ(sink.Texts().back(), "Unable to write to fileset.\n" + dir.File("set.tkl"));
  EXPECT_EQ(sink.Boxes().back().caption, "Error Message");
  EXPECT_EQ(sink.Boxes().back().icon, platform::MessageIcon::Error);
  // The edits are still unsaved, so the flag must stay up.
  EXPECT_EQ(L().modified, 1);
  // The refusal comes before the file is touched: the earlier set is still there, byte for byte.
  EXPECT_EQ(suite_testing::ReadText(dir.File("set.tkl")), before);
}

TEST_F(FileCommandsTest, ValidateData) {
  Open(kEveryPage);
  editor->OnCommand(kCmdValidate);
  // This set has faults to list, so the answer is the error dialog and not a message box.
  EXPECT_EQ(ui.dialogs, (std::vector<DialogKind>{DialogKind::Errors}));
  EXPECT_TRUE(sink.Boxes().empty());
  editor->OnCommand(kCmdNew);
  sink.Clear();
  // A small valid set: a line, a Pcode on one template placed on both sides.
  auto put = [&](int v, auto row) { L().views[v].rows.GoTo(0), L().views[v].rows.Insert(1, sizeof row, &row); };
  // The helper inserts ahead of row 0, so rows go in last first: b at station 100, then a at
  // station 0.
  Tk3dHalRow a, b;
  a.station = 0, a.northing = 0, a.easting = 0;
  b.station = 100, b.northing = 0, b.easting = 100;
  put(kViewHal, b);
  put(kViewHal, a);
  Tk3dValRow va, vb;
  va.station = 0, va.elevation = 10;
  vb.station = 100, vb.elevation = 11;
  put(kViewVal, vb);
  put(kViewVal, va);
  Tk3dLayerRow layer;
  layer.station = 0;
  // The same Pcode must appear in the template below, since the layer refers to the point by it.
  std::strcpy(layer.pcode, "CL");
  std::strcpy(layer.layerId, "L1");
  layer.thickness = 0.1;
  put(kViewMain, layer);
  Tk3dXsectRow name, point;
  std::strcpy(name.name, "T");
  name.flags = 0x20;
  std::strcpy(point.pcode, "CL");
  point.offset = 0, point.verticalOffset = 0, point.type = 11, point.flags = 0x1f;
  // The point goes in before the name row, which then lands above it as the head of its template.
  put(kViewXsect, point);
  put(kViewXsect, name);
  Tk3dPlaceRow place;
  place.startStation = 0;
  std::strcpy(place.templateName, "T");
  put(kViewPlaceRight, place);
  put(kViewPlaceLeft, place);
  // Drops the error dialog of the first validation, so an empty list speaks for the second alone.
  ui.dialogs.clear();
  editor->OnCommand(kCmdValidate);
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"Valid alignment"}));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Check Alignment"}));
}

TEST_F(FileCommandsTest, FocusAndCopyOnTheSplitPage) {
  editor->OnCommand(kCmdViewPlace);
  // Until one half has the focus, the menu text shows no direction.
  EXPECT_EQ(editor->CopyText(), "&Copy");
  Tk3dView& left = L().views[kViewPlaceLeft];
  Tk3dView& right = L().views[kViewPlaceRight];
  // Taken before the focus changes, to show that the other half is drawn again although it was not
  // the one clicked.
  const int redraws = grids[kViewPlaceRight].redraws;
  editor->OnGridFocus(kLeftCells);
  EXPECT_EQ(editor->CopyText(), ">> &Copy >>");
  // Both views get the same value: 1 while the left half has the focus, 0 for the right.
  EXPECT_EQ(left.activeSide, 1);
  EXPECT_EQ(right.activeSide, 1);
  EXPECT_GT(grids[kViewPlaceRight].redraws, redraws);
  // The view without the focus is drawn in the highlight colour on the window colour.
  EXPECT_EQ(right.page->DrawCell(right, 0, 0).colours.background, SysColour::Window);
  EXPECT_NE(left.page->DrawCell(left, 0, 0).colours.background, SysColour::Window);

  left.page->Commit(left, 0, 0, "100");
  left.page->Commit(left, 0, 1, "T");
  editor->OnCommand(kCmdCopy);
  // The copied row and the blank one at the end.
  ASSERT_EQ(right.rows.Count(), 2);
  Tk3dPlaceRow copied;
  ASSERT_TRUE(ReadRecordAt(right.rows, 0, copied));
  EXPECT_STREQ(copied.templateName, "T");
  editor->OnCommand(kCmdUndo);  // on the active (left) view
  // The copy is recorded in the undo list of the right view, so Undo on the left does not take it
  // back.
  EXPECT_EQ(right.rows.Count(), 2);

  editor->OnGridFocus(kRightCells);
  EXPECT_EQ(editor->CopyText(), "<< &Copy <<");
  EXPECT_EQ(left.activeSide, 0);
  editor->OnCommand(kCmdUndo);
  // With the focus on the right, the same command removes the copied row and only the blank one is
  // left.
  EXPECT_EQ(right.rows.Count(), 1);
}

}  // namespace
