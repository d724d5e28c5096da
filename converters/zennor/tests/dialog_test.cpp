/*
 * Checks the conversion dialog: which methods it offers, what it preselects, how the destination
 * path follows the source and the method, and what a conversion writes and reports. The fixture
 * builds temporary folders with a two-format script and a two-point source, and passes them on in
 * one Places value. A typical test constructs a Dialog, calls Open to fill the list and take an
 * optional source, then drives it with Select, the Browse calls and Convert. File dialogs and
 * message boxes are scripted, and their answers must be queued before the call that asks for them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog.h"
#include "ludden.h"
#include "platform/file_dialogs.h"
#include "platform/messages.h"
#include "suite_testing/scoped_env.h"
#include "suite_testing/temp_dir.h"

using suite_testing::ReadText;
using suite_testing::TempDir;
using suite_testing::WriteText;

namespace {

std::vector<std::string> Texts(const std::vector<zennor::Entry>& entries) {
  std::vector<std::string> texts;
  for (const auto& e : entries) texts.push_back(e.text);
  return texts;
}

const std::vector<std::string> kBuiltins = {"Civilsoft 1", "Civilsoft 2", "GEOPAK", "Lewis & Lewis",
                                            "Lietz",       "LisCAD",      "TDS",    "Wildsoft"};

class DialogTest : public ::testing::Test {
 protected:
  DialogTest() {
    env.Unset("ZENNOR_TEST_LOADED");  // set by a test plug-in when it is loaded
    places.installDir = install.Path() + "/";
    // The same folder is given twice, with and without its closing slash, yet a script in it must
    // be listed once.
    places.searchPath = scripts.Path() + ";" + scripts.Path() + "/";
    places.projectDir = work.Path();
    // Two formats: the first names its extension, the second does not and so falls back to .asc.
    // The blank line after each ends its fields.
    WriteText(scripts.File("ROAD.ZNF"), "ZN:Road points\nEXT=rpt\n5 0 L 1,\n4 0 L 1\\n\nZN:Plain\n5 0 L 1\\n\n");
    // Point 2 stands before point 1, which tells the outputs apart: a script writes the points in
    // this order, the GEOPAK and TDS formats by rising number.
    WriteText(source, "5=2\n37=1\n38=2\n61=0\n5=1\n37=3\n38=4\n61=0\n");
  }
  void Ini(const std::string& format) {
    places.iniFile = work.File("OV Fenwray.ini");
    WriteText(places.iniFile, "[Quenby]\nZennorFormat=" + format + "\n");
  }
  // Gives the number of entries when the text is not in the list, so a misspelt text reaches
  // Select as an index past the end.
  int IndexOf(const zennor::Dialog& d, const std::string& text) {
    const auto texts = Texts(d.Entries());
    return static_cast<int>(std::find(texts.begin(), texts.end(), text) - texts.begin());
  }
  suite_testing::ScopedEnv env;
  // These folders must be declared before source, whose initializer calls work.File; members are
  // built in the order of declaration.
  TempDir install, scripts, work;
  zennor::Places places;
  std::string source = work.File("a.xyz");
  platform::RecordingMessageSink sink;
  platform::ScopedMessageSink scoped{sink};
};

}  // namespace

TEST_F(DialogTest, ListsPluginsThenScriptsOnceThenTheBuiltInFormats) {
  std::filesystem::copy_file(std::string(TEST_PLUGIN_DIR) + "/zennor_test_full.so", install.File("full.so"));
  const auto entries = zennor::ListMethods(places);
  std::vector<std::string> expected = {"Test Points\t" + install.File("full.so"),
                                       "Road points\t" + scripts.File("ROAD.ZNF"), "Plain\t" + scripts.File("ROAD.ZNF")};
  expected.insert(expected.end(), kBuiltins.begin(), kBuiltins.end());
  EXPECT_EQ(Texts(entries), expected);
  // The number tells the kind: 1 a plug-in, 0 a script format, 2 to 9 the built-in formats in the
  // order of kBuiltins.
  std::vector<int> data;
  for (const auto& e : entries) data.push_back(e.data);
  EXPECT_EQ(data, (std::vector<int>{1, 0, 0, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(DialogTest, TargetsOfEachKindOfMethod) {
  const auto entries = zennor::ListMethods(places);
  const zennor::Target road = zennor::TargetOf(&entries[0], places);
  EXPECT_EQ(road.filterText, "Road points (*.rpt)");
  EXPECT_EQ(road.filterPattern, "*.rpt");
  EXPECT_EQ(road.extension, ".rpt");
  EXPECT_EQ(road.title, "XYZ to Third Party format");
  EXPECT_EQ(road.allFilesText, "All files (*.*)");
  EXPECT_EQ(road.allFilesPattern, "*.*");
  const zennor::Target plain = zennor::TargetOf(&entries[1], places);
  EXPECT_EQ(plain.filterText, "Third party files (*.asc)");
  EXPECT_EQ(plain.extension, ".asc");
  // No plug-in is installed here, so the two script formats take 0 and 1 and the built-in ones
  // start at 2; Lietz is 4 in kBuiltins, hence 6.
  const zennor::Target lietz = zennor::TargetOf(&entries[6], places);
  EXPECT_EQ(lietz.filterText, "Lietz SDRMap (*.asc)");
  EXPECT_EQ(lietz.title, "XYZ to Lietz format");
  const zennor::Target none = zennor::TargetOf(nullptr, places);
  EXPECT_EQ(none.filterText, "Third party files(*.txt)");
  EXPECT_EQ(none.extension, ".txt");
}

TEST(DialogFind, PrefixFromTheSecondEntryWrapping) {
  std::vector<zennor::Entry> entries;
  for (const auto& t : kBuiltins) entries.push_back({t, 2});
  // The search starts at index 1 and comes to index 0 last. So "CIVILSOFT" finds Civilsoft 2 at 1,
  // while "civilsoft 1" fits only index 0. No match also gives 0, which a caller cannot tell from
  // a match there.
  struct Case {
    const char* prefix;
    int index;
  } const cases[] = {{"lietz", 4}, {"CIVILSOFT", 1}, {"civilsoft 1", 0}, {"Li", 4}, {"nothing", 0}};
  for (const Case& c : cases) EXPECT_EQ(zennor::FindPrefix(entries, c.prefix), c.index) << c.prefix;
}

TEST(DialogFind, IniNameWhateverItsCase) {
  TempDir dir;
  WriteText(dir.File("OV Fenwray.ini"), "");
  EXPECT_EQ(zennor::FindNoCase(dir.Path(), "ov fenwray.ini"), "OV Fenwray.ini");
  EXPECT_EQ(zennor::FindNoCase(dir.Path(), "other.ini"), "");
}

TEST_F(DialogTest, PreselectsTheFormatOfTheIniFile) {
  // Here the list is Road points, Plain, then the built-in formats from 2. The search again begins
  // at 1: "Civilsoft" stops at 2, and "road" is reached only after wrapping to 0. An empty key, or
  // one that fits nothing, leaves 0 selected.
  struct Case {
    const char* key;
    const char* selected;
  } const cases[] = {{"lisc", "LisCAD"}, {"Civilsoft", "Civilsoft 1"}, {"p", "Plain"}, {"road", "Road points\t"}, {"", ""}, {"x", ""}};
  for (const Case& c : cases) {
    Ini(c.key);
    zennor::Dialog dialog(places);
    dialog.Open(nullptr);
    SCOPED_TRACE(c.key);
    ASSERT_GE(dialog.Selection(), 0);
    const std::string text = dialog.Entries()[static_cast<std::size_t>(dialog.Selection())].text;
    if (*c.selected) EXPECT_EQ(text.substr(0, std::string(c.selected).size()), c.selected);
    else EXPECT_EQ(dialog.Selection(), 0);
  }
}

TEST_F(DialogTest, TheDestinationFollowsTheDestinationElseTheSource) {
  Ini("Civilsoft 1");
  zennor::Dialog dialog(places);
  int changes = 0;
  dialog.OnChange([&] { ++changes; });
  dialog.Open(source.c_str());
  EXPECT_EQ(dialog.Source(), source);
  EXPECT_EQ(dialog.SourceLabel(), "a.xyz");
  EXPECT_EQ(dialog.Destination(), work.File("a.cvl"));
  EXPECT_EQ(dialog.DestinationLabel(), "a.cvl");
  EXPECT_EQ(dialog.CounterCaption(), "");
  EXPECT_GT(changes, 0);

  platform::ScriptedFileDialogs dialogs;
  platform::ScopedFileDialogs scopedDialogs(dialogs);
  dialogs.Script({platform::FileDialogAnswer::Chosen(install.File("out.cvl"), "out.cvl")});
  dialog.BrowseDestination();
  // From here the chosen file is the base, not the source: out.cvl keeps its folder and stem, and
  // only the extension changes, giving out.rpt.
  dialog.Select(IndexOf(dialog, "Road points\t" + scripts.File("ROAD.ZNF")));
  EXPECT_EQ(dialog.Destination(), install.File("out.rpt"));
  const auto requests = dialogs.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].kind, platform::FileDialogKind::Save);
  EXPECT_EQ(requests[0].title, "XYZ to Civilsoft 1 format");
  EXPECT_EQ(requests[0].filterText, "Civilsoft 1 (*.cvl)");
  EXPECT_EQ(requests[0].defaultExtension, "cvl");
  EXPECT_EQ(requests[0].initialFolder, work.Path());
  EXPECT_TRUE(requests[0].flags & platform::kOverwritePrompt);

  zennor::Dialog empty(places);
  empty.Open(nullptr);
  empty.Select(3);
  EXPECT_EQ(empty.Destination(), "");
}

TEST_F(DialogTest, BrowsingTheSource) {
  zennor::Dialog dialog(places);
  dialog.Open(nullptr);
  platform::ScriptedFileDialogs dialogs;
  platform::ScopedFileDialogs scopedDialogs(dialogs);
  // The second answer makes the file dialog itself fail. Its code is shown as eight hex digits,
  // and the one box at the end belongs to it.
  dialogs.Script({platform::FileDialogAnswer::Chosen(source, "a.xyz"), platform::FileDialogAnswer::Failed(0x3002)});
  dialog.BrowseSource();
  EXPECT_EQ(dialog.Source(), source);
  EXPECT_EQ(dialog.Destination(), work.File("a.rpt"));  // the first entry, Road points
  dialog.BrowseSource();
  const auto requests = dialogs.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].title, "XYZ to Third Party input file");
  EXPECT_EQ(requests[0].filterText, "XYZ files (*.xyz)");
  // No source is set at the first request, so the folder comes from places.projectDir.
  EXPECT_EQ(requests[0].initialFolder, work.Path());
  EXPECT_TRUE(requests[0].flags & platform::kFileMustExist);
  EXPECT_EQ(requests[1].initialFolder, work.Path());
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "Common dialog error: 0x00003002");
  EXPECT_EQ(sink.Boxes()[0].caption, "File error");
}

TEST_F(DialogTest, ConvertAsksForWhatIsMissingAndBeforeOverwriting) {
  Ini("GEOPAK");
  zennor::Dialog dialog(places);
  dialog.Open(nullptr);
  // Stops at the missing source with a box, before any file dialog or yes/no answer is needed.
  dialog.Convert();
  platform::ScriptedFileDialogs dialogs;
  platform::ScopedFileDialogs scopedDialogs(dialogs);
  dialogs.Script({platform::FileDialogAnswer::Chosen(source, "a.xyz")});
  dialog.BrowseSource();
  dialog.Select(-1);
  dialog.Select(IndexOf(dialog, "GEOPAK"));
  ASSERT_EQ(dialog.Destination(), work.File("a.txt"));

  WriteText(dialog.Destination(), "earlier");
  // One answer for each Convert below: No leaves the file as it is, Yes replaces it.
  sink.Script({platform::MessageResult::No, platform::MessageResult::Yes});
  dialog.Convert();
  EXPECT_EQ(ReadText(dialog.Destination()), "earlier");
  dialog.Convert();
  // The points come out by number though the source has 2 first. Neither has an elevation or a
  // description, so the last two fields are empty.
  EXPECT_EQ(ReadText(dialog.Destination()), "1,3.000000,4.000000,,\r\n2,1.000000,2.000000,,\r\n");
  EXPECT_EQ(dialog.CounterCaption(), "Points written:");
  EXPECT_EQ(dialog.Counter(), "2");

  const auto boxes = sink.Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "The source file has not been specified.");
  EXPECT_EQ(boxes[0].caption, "Missing data");
  EXPECT_EQ(boxes[1].text, "The destination file has already existed.\nDo you want to overwrite it?");
  EXPECT_EQ(boxes[1].caption, "XYZ to Third Party Conversion");
  EXPECT_EQ(boxes[1].buttons, platform::MessageButtons::YesNo);

  sink.Clear();
  zennor::Dialog noDestination(places);
  noDestination.Open(nullptr);
  dialogs.Script({platform::FileDialogAnswer::Chosen(source, "a.xyz")});
  noDestination.Select(-1);
  noDestination.BrowseSource();
  // With no entry selected the destination takes ".txt".
  EXPECT_EQ(noDestination.Destination(), work.File("a.txt"));
}

TEST_F(DialogTest, ConvertsWithAScript) {
  Ini("Road");
  zennor::Dialog dialog(places);
  dialog.Open(source.c_str());
  ASSERT_EQ(dialog.Destination(), work.File("a.rpt"));
  dialog.Convert();
  EXPECT_EQ(ReadText(work.File("a.rpt")), "2,\r\n1,\r\n");
}

TEST_F(DialogTest, AnInitialSourceIsFoundAlongTheSearchPath) {
  ASSERT_EQ(SetAppProjectDir(work.Path().c_str()), 1);
  zennor::Dialog dialog(places);
  dialog.Open("a.xyz");
  EXPECT_EQ(dialog.Source(), work.File("a.xyz"));
  EXPECT_EQ(dialog.SourceLabel(), "a.xyz");
  zennor::Dialog missing(places);
  missing.Open("none.xyz");
  EXPECT_EQ(missing.Source(), "");
}

TEST_F(DialogTest, EachConversionCountsFromZero) {
  Ini("TDS");
  zennor::Dialog dialog(places);
  dialog.Open(source.c_str());
  ASSERT_EQ(dialog.Destination(), work.File("a.txt"));
  dialog.Convert();
  EXPECT_EQ(dialog.Counter(), "2");
  WriteText(source, "");
  // The first conversion left a.txt behind, so the second asks before it writes; that question is
  // the first of the two boxes.
  sink.Script({platform::MessageResult::Yes});
  dialog.Convert();
  EXPECT_EQ(dialog.Counter(), "0");
  // With no points to write, the earlier output survives even though overwriting was agreed to.
  EXPECT_EQ(ReadText(dialog.Destination()), "1,3.000000,4.000000,,\r\n2,1.000000,2.000000,,\r\n");
  ASSERT_EQ(sink.Boxes().size(), 2u);
  EXPECT_EQ(sink.Boxes()[1].text, "No points were written.\n" + source +
                                      ": no point with a point number, a northing and an easting.");
}
