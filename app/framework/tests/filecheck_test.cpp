// The file dialog's checks of typed instrument paths and its completion of disk names.
#include <quillary/filecheck.h>

#include "instrument_fixture.h"

#include <platform/file_dialogs.h>
#include <tollan/tree.h>

namespace {

using quillary_test::InstrumentTest;
using Ok = CQBFileDialogModel::OkAction;

// Feeds typed names straight to the dialog's model, without a window, and checks its answer:
// Accept closes the dialog, StayOpen keeps it, and PassOn leaves the name to the ordinary disk
// handling. Tests that need an instrument file put it into the simulated instrument and then open
// the port. An accepted instrument path is kept in static members, so it is shared by all models
// until the next one is constructed.
class FileCheckTest : public InstrumentTest {};

TEST_F(FileCheckTest, ListedInstrumentFileClosesWithTheTypedPath) {
  Sim(2).PutFile("SURVEY1.job", "5=1\r\n");
  ASSERT_TRUE(Open(2));
  CQBFileDialogModel dialog(true, ".raw", platform::kFileMustExist | platform::kPathMustExist);
  // The file is found in any case, as SURVEY1.job, but the path and title keep the spelling typed.
  EXPECT_EQ(dialog.OnOkCommand("com2:\\survey1.job"), Ok::Accept);
  EXPECT_EQ(CQBFileDialogModel::m_bInstrument, 1);
  EXPECT_EQ(CQBFileDialogModel::GetInstrumentPath(), "com2:\\survey1.job");
  EXPECT_EQ(CQBFileDialogModel::GetInstrumentTitle(), "survey1.job");
  EXPECT_TRUE(sink.Texts().empty());
  // The next dialog forgets it.
  CQBFileDialogModel next(false, "", 0);
  EXPECT_EQ(CQBFileDialogModel::m_bInstrument, 0);
  // The first constructor argument is true for opening, so false makes this a save dialog.
  EXPECT_EQ(CQBFileDialogModel::m_SaveAsDialog, 1);
}

TEST_F(FileCheckTest, InstrumentPathsThatCannotBeUsedKeepTheDialogOpen) {
  Sim(2).PutFile("SURVEY1.job", "5=1\r\n");
  ASSERT_TRUE(Open(2));
  {
    CQBFileDialogModel dialog(true, "", platform::kPathMustExist);
    EXPECT_EQ(dialog.OnOkCommand("COM3:\\X.ARE"), Ok::StayOpen);
    EXPECT_EQ(dialog.OnOkCommand("COM2:\\X.ARE"), Ok::Accept);  // the port is open; the file may be new
  }
  {
    CQBFileDialogModel dialog(true, "", platform::kFileMustExist | platform::kPathMustExist);
    EXPECT_EQ(dialog.OnOkCommand("COM2:\\NOPE.JOB"), Ok::StayOpen);
    EXPECT_EQ(dialog.OnOkCommand("COM1:\\"), Ok::StayOpen);  // nothing after the prefix: silent
    EXPECT_EQ(CQBFileDialogModel::m_bInstrument, 0);
  }
  // Three refusals but two messages, since the bare prefix adds none.
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"COM3 is not open", "COM2:\\NOPE.JOB does not exist"}));
}

TEST_F(FileCheckTest, SavingOverAnInstrumentFileAsks) {
  Sim(2).PutFile("SURVEY1.job", "5=1\r\n");
  ASSERT_TRUE(Open(2));
  CQBFileDialogModel dialog(false, ".job", platform::kOverwritePrompt | platform::kPathMustExist);
  // The answers are used up in order: No to the first question, Yes to the second.
  sink.Script({platform::MessageResult::No, platform::MessageResult::Yes});
  // The default extension is added before the lookup. "SURVEY1" thus finds SURVEY1.job, and the
  // question names the completed path.
  EXPECT_EQ(dialog.OnOkCommand("COM2:\\SURVEY1"), Ok::StayOpen);
  EXPECT_EQ(dialog.OnOkCommand("COM2:\\SURVEY1"), Ok::Accept);
  EXPECT_EQ(CQBFileDialogModel::GetInstrumentPath(), "COM2:\\SURVEY1.job");
  const auto boxes = sink.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "COM2:\\SURVEY1.job already exists.\nDo you want to replace it?");
  EXPECT_EQ(boxes[0].buttons, platform::MessageButtons::YesNo);
  // A new name is not asked about.
  EXPECT_EQ(dialog.OnOkCommand("COM2:\\NEW"), Ok::Accept);
  EXPECT_EQ(sink.Boxes().size(), 2u);
}

TEST_F(FileCheckTest, OnlyTheInstrumentPrefixIsCheckedHere) {
  CQBFileDialogModel dialog(true, "", platform::kPathMustExist);
  // The check needs "COM", a digit, a colon and a backslash. "COM2:" lacks the backslash and
  // "COM1:/A.ARE" has the wrong slash, so both are passed on without a message.
  for (const char* text : {"/home/a.raw", "a.raw", "COM2:", "COMX", "", "COM1:/A.ARE", "CON1:\\A.ARE"}) {
    EXPECT_EQ(dialog.OnOkCommand(text), Ok::PassOn) << text;
  }
  EXPECT_TRUE(sink.Texts().empty());
}

TEST_F(FileCheckTest, DiskNamesGetTheDefaultExtension) {
  const CQBFileDialogModel pts(false, ".pts", 0);
  struct Case {
    const char* typed;
    const char* expected;
  };
  // Two or three letters after the last dot count as an extension and stay; the seven of
  // ".longext" do not, so ".pts" is appended. A dot in a folder name, as in "/d.x/NAME", is
  // ignored.
  for (const Case& c : {Case{"NAME.", "NAME.pts"}, Case{"NAME.longext", "NAME.longext.pts"},
                        Case{"NAME.abc", "NAME.abc"}, Case{"NAME", "NAME.pts"}, Case{"/d.x/NAME", "/d.x/NAME.pts"},
                        Case{"/d/NAME.ab", "/d/NAME.ab"}}) {
    EXPECT_EQ(pts.OnFileNameOK(c.typed), c.expected) << c.typed;
  }
  const CQBFileDialogModel none(false, "", 0);
  // The trailing dot goes even when there is no extension to put in its place.
  EXPECT_EQ(none.OnFileNameOK("NAME."), "NAME");
  EXPECT_EQ(none.OnFileNameOK("NAME"), "NAME");
}

TEST_F(FileCheckTest, StartsInTheTreesSelectedFolder) {
  CQBTreeModel tree;
  ASSERT_EQ(tree.OnCreate(), 0);
  CQBTreeItem* item = tree.FindPath(tagID::OBJ_DISK_FOLDER, home);
  ASSERT_NE(item, nullptr);
  tree.Select(item);
  const CQBFileDialogModel dialog(true, "", 0);
  EXPECT_EQ(std::string(dialog.GetInitialFolder()), home);
}

TEST_F(FileCheckTest, ValidPathNeedsAWritableFolder) {
  const CQBFileDialogModel dialog(false, "", 0);
  EXPECT_EQ(dialog.IsValidPath(home + "/new.pts"), 1);
  EXPECT_EQ(dialog.IsValidPath(dir + "/missing/new.pts"), 0);
  // A default-constructed iterator marks the end, so this says the folder is empty: checking the
  // path left no file behind.
  EXPECT_EQ(std::filesystem::directory_iterator(home), std::filesystem::directory_iterator());
}

}  // namespace
