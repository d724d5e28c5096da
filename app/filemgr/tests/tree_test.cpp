// The file-system tree without a window: publication of the open
// instruments, items and sorting, marks and paste, transfers with their RAW
// files, drops and renaming.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "fixture.h"
#include "tollan/tree.h"

using tollan_test::Exists;
using tollan_test::Names;
using tollan_test::ReadFile;
using tollan_test::WriteFile;

namespace {

// Tests CQBTreeModel without a widget, joined to a CTollan and the fixture's simulators. OnCreate
// links the model to the file manager; from then on, opening, writing to or closing an instrument
// updates its registry key and list file, and the manager's mark and paste calls act on the
// model's selection. A test expands a folder so that its items exist, finds them by kind and path,
// acts on them, and checks disk, simulator and messages. Kinds also appear as plain numbers: 1 is
// an instrument file, 2 a disk file, 256 an open instrument and 512 a disk folder.
class Tree : public tollan_test::FileTest {
 protected:
  // The base runs first because it sets the home folder, temporary folder and registry that the
  // manager and the model use.
  void SetUp() override {
    FileTest::SetUp();
    files = std::make_unique<CTollan>();
    tree = std::make_unique<CQBTreeModel>();
    tree->OnCreate();
  }
  // Takes things down in the reverse order: the model, then the manager it is linked to, then the
  // folder under both.
  void TearDown() override {
    tree.reset();
    files.reset();
    FileTest::TearDown();
  }
  CQBTreeItem* Home() { return tree->FindPath(tagID::OBJ_DISK_FOLDER, home); }
  // A missing item fails the test but is still returned as null, since googletest's ASSERT macros
  // cannot be used in a function that returns a value.
  CQBTreeItem* Item(int kind, const std::string& path) {
    CQBTreeItem* item = tree->FindPath(kind, path);
    EXPECT_NE(item, nullptr) << path;
    return item;
  }
  std::vector<std::string> Texts(const CQBTreeItem* item) {
    std::vector<std::string> out;
    for (const auto& child : item->Children()) out.push_back(child->Text());
    return out;
  }
  static std::string Key(int n) { return platform::AppRegistryKey("OpenedVelDev") + "\\Com" + std::to_string(n); }

  std::unique_ptr<CTollan> files;
  std::unique_ptr<CQBTreeModel> tree;
};

TEST_F(Tree, PublishesTheOpenInstrument) {
  // Keys left by an earlier run go when the tree is created.
  ASSERT_TRUE(platform::RegistryStore::Current().SetString(Key(1), "PATH", "COM1:"));
  ASSERT_TRUE(platform::RegistryStore::Current().SetString(
      platform::AppRegistryKey("OpenedVelDev") + "\\COM4", "PATH", "COM4:"));
  // OnCreate does the clean-up, and it also makes this second model the one the file manager talks
  // to. That is why the model under test has to be created once more below.
  CQBTreeModel again;
  again.OnCreate();
  EXPECT_FALSE(platform::RegistryStore::Current().KeyExists(Key(1)));
  EXPECT_FALSE(platform::RegistryStore::Current().KeyExists(Key(4)));
  tree->OnCreate();  // the tree under test is registered again

  Sim(2).PutFile("SURVEY1.job", "5=1\r\n");
  ASSERT_EQ(Open(*files, 2), 1);
  const std::string key = platform::AppRegistryKey("OpenedVelDev") + "\\Com2";
  EXPECT_EQ(Stored(key, ""), "VKRA10 (COM2:)");
  EXPECT_EQ(Stored(key, "PATH"), "COM2:");
  // The user id in the folder name keeps users who share one temporary folder apart.
  const std::string file = temp + "/QBCom-" + std::to_string(::getuid()) + "/QBCom2File.txt";
  EXPECT_EQ(Stored(key, "FILE"), file);
  const std::string bytes = ReadFile(file);
  // This is the instrument's file list with each line break written as CR LF, so it too begins
  // with a break.
  EXPECT_EQ(bytes.rfind("\r\nSURVEY1.job\r\nP.pco\r\n0.uds\r\n", 0), 0u) << bytes;
  // The last eight bytes are CR, LF and the six of "19.uds", so nothing follows the last name.
  EXPECT_EQ(bytes.substr(bytes.size() - 8), "\r\n19.uds");
  struct stat st {};
  ASSERT_EQ(::stat(temp.c_str(), &st), 0);
  ASSERT_EQ(::stat((temp + "/QBCom-" + std::to_string(::getuid())).c_str(), &st), 0);
  // Both modes shut out everyone but the owner: 0700 for the folder and 0600 for the list in it.
  // The mask drops the file type bits that stat returns with them.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The open instrument is shown under "Data Collectors".
  CQBTreeItem* collectors = tree->DataCollectors();
  ASSERT_NE(collectors, nullptr);
  EXPECT_EQ(Texts(collectors), std::vector<std::string>{"VKRA10 (COM2:)"});

  // A write republishes.
  WriteFile(Path("road.are"), "1=A\r\n");
  // The file is sent as ROAD.ARE but listed as ROAD.are, the form instrument names take.
  ASSERT_EQ(files->CopyFile(Path("road.are"), "COM2:\\ROAD.ARE", 0), 1);
  EXPECT_NE(ReadFile(file).find("\r\nROAD.are"), std::string::npos);

  files->CloseInstrument(2);
  // Closing removes the registry key and the tree item, while the list file stays on disk.
  EXPECT_FALSE(platform::RegistryStore::Current().KeyExists(key));
  EXPECT_TRUE(Exists(file));
  EXPECT_TRUE(collectors->Children().empty());
}

TEST_F(Tree, ListFilesStayOutOfAFolderSomeoneElseCanEnter) {
  const std::string folder = temp + "/QBCom-" + std::to_string(::getuid());
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  // mkdir's mode is cut by the umask, for example to 0755 under 022, so the open mode has to be
  // set separately.
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  EXPECT_EQ(CQBTreeModel::ListFilePath(2), "");
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
  // Same folder, same owner, only the mode has changed, so the mode alone decided the empty answer
  // before. The list file need not exist for its path to be given.
  EXPECT_EQ(CQBTreeModel::ListFilePath(2), folder + "/QBCom2File.txt");
}

TEST_F(Tree, KindsPathsAndOrder) {
  ASSERT_EQ(tree->Roots().size(), 3u);
  EXPECT_EQ(tree->Roots()[0]->Kind(), tagID::OBJ_DISK_FOLDER);
  EXPECT_EQ(tree->Roots()[0]->Path(), home);
  EXPECT_EQ(tree->Roots()[1]->Path(), "/");
  EXPECT_EQ(tree->Roots()[2]->Kind(), tagID::OBJ_NONE);
  EXPECT_EQ(tree->Roots()[2]->Text(), "Data Collectors");

  std::filesystem::create_directories(Path("Zed"));
  for (const char* name : {"b.JOB", "A.job", "c.job", ".hidden.job"}) WriteFile(Path(name), "");
  tree->Expand(Home());
  // Folders come before files, so Zed leads although its name sorts last. Names starting with a
  // dot are left out.
  EXPECT_EQ(Texts(Home()), (std::vector<std::string>{"Zed", "A.job", "b.JOB", "c.job"}));
  std::string path;
  // The result is the item's kind and the path comes back through the second argument: 512 for
  // this folder, 2 for the file below.
  EXPECT_EQ(CQBTreeModel::QBGetPathFromIDList(Home()->Children()[0].get(), path), 512);
  EXPECT_EQ(path, Path("Zed"));
  EXPECT_EQ(CQBTreeModel::QBGetPathFromIDList(Home()->Children()[1].get(), path), 2);
  EXPECT_EQ(path, Path("A.job"));

  Sim(3).PutFile("SURVEY1.job", "5=1\r\n");
  // Set only now, so the disk listing above was made without a document list, where every
  // extension passes.
  files->SetSupportDocExt(".JOB;.ARE;");
  ASSERT_EQ(Open(*files, 3), 1);
  CQBTreeItem* instrument = Item(256, "COM3:");
  tree->Expand(instrument);
  // Only document files the instrument filter lets through.
  EXPECT_EQ(Texts(instrument), std::vector<std::string>{"SURVEY1.job"});
  EXPECT_EQ(CQBTreeModel::QBGetPathFromIDList(instrument->Children()[0].get(), path), 1);
  EXPECT_EQ(path, "COM3:\\SURVEY1.job");

  tree->Select(instrument);
  EXPECT_EQ(tree->GetSelectedInstrument(), 3);
  EXPECT_EQ(tree->IsHighLightedItemFile(), 0);
  tree->Select(Home()->Children()[1].get());
  EXPECT_EQ(tree->IsHighLightedItemFile(), 1);
  // With a disk file selected there is no port to give, so the result is -1 and the user is told.
  EXPECT_EQ(tree->GetSelectedInstrument(), -1);
  EXPECT_EQ(Shown(), std::vector<std::string>{"No Instrument Is Selected!"});
  char folder[8];
  // The path is longer than the buffer: seven characters and the terminator fit in eight bytes,
  // and the result counts what was written, not the full length.
  EXPECT_EQ(tree->GetSelectedDir(sizeof folder, folder), 7);
  EXPECT_EQ(std::string(folder), home.substr(0, 7));
}

TEST_F(Tree, NumberedNamesInTheOrderOfTheirNumbers) {
  // Disk files: a run of digits counts by its number, case is no matter, and equal numbers
  // put the shorter run first.
  for (const char* name : {"10.job", "2.job", "a10.job", "007.job", "1.job", "A1.job", "7.job", "a2.job"})
    WriteFile(Path(name), "");
  tree->Expand(Home());
  // Plain character order would put 10.job before 2.job. Here 2 comes before 7, 007 has the same
  // value as 7 but is longer and so follows it, then comes 10. Names starting with a digit precede
  // those starting with a letter.
  EXPECT_EQ(Texts(Home()), (std::vector<std::string>{"1.job", "2.job", "7.job", "007.job", "10.job", "A1.job",
                                                     "a2.job", "a10.job"}));

  // An instrument's files 0.uds to 19.uds.
  Sim(3).PutFile("SURVEY1.job", "5=1\r\n");
  // UDS has to be on the list, or the numbered files would be hidden.
  files->SetSupportDocExt(".JOB;.UDS;");
  ASSERT_EQ(Open(*files, 3), 1);
  CQBTreeItem* instrument = Item(256, "COM3:");
  tree->Expand(instrument);
  std::vector<std::string> expected;
  // Twenty names in counting order; sorted as text, 10.uds would come before 2.uds.
  for (int n = 0; n <= 19; ++n) expected.push_back(std::to_string(n) + ".uds");
  expected.push_back("SURVEY1.job");
  EXPECT_EQ(Texts(instrument), expected);
}

TEST_F(Tree, CopyCutAndPaste) {
  std::filesystem::create_directories(Path("to"));
  std::filesystem::create_directories(Path("other"));
  WriteFile(Path("a.job"), "5=1\r\n");
  tree->Expand(Home());
  CQBTreeItem* to = Item(512, Path("to"));

  // Folders cannot be marked.
  tree->Select(to);
  // Each of the three is refused with its own message, and a refused delete must not touch the
  // folder.
  for (auto op : {CTollan::FILE_CUT, CTollan::FILE_COPY, CTollan::FILE_DELETE}) tree->ActOnSelectedItem(op);
  EXPECT_EQ(Shown(), std::vector<std::string>(3, "Cut/Copy/Delete are only operable on files!"));
  EXPECT_TRUE(Exists(Path("to")));
  // From here an empty sink means that the pastes asked nothing.
  sink.Clear();

  // A copy mark stays for further pastes.
  tree->Select(Item(2, Path("a.job")));
  // Nothing is marked yet. Pasting needs both a marked file and a selected place that can take it,
  // as the next steps show one at a time.
  EXPECT_EQ(tree->IsPasteOperable(), 0);
  files->CutCopySelectedFile(CTollan::FILE_COPY);
  EXPECT_EQ(files->CanPaste(), 0);  // a file is selected
  tree->Select(to);
  EXPECT_EQ(files->CanPaste(), 1);
  files->PasteToSelectedLoc();
  tree->Select(Item(512, Path("other")));
  files->PasteToSelectedLoc();
  EXPECT_EQ(ReadFile(Path("to/a.job")), "5=1\r\n");
  EXPECT_EQ(ReadFile(Path("other/a.job")), "5=1\r\n");
  EXPECT_TRUE(Exists(Path("a.job")));
  EXPECT_EQ(tree->MarkedPath(), Path("a.job"));
  EXPECT_TRUE(Shown().empty());

  // Esc forgets it.
  tree->OnEscape();
  EXPECT_EQ(tree->IsPasteOperable(), 0);

  // Pasting into the file's own folder does nothing, not even ask.
  tree->Select(Item(2, Path("a.job")));
  tree->ActOnSelectedItem(CTollan::FILE_CUT);
  EXPECT_TRUE(Item(2, Path("a.job"))->IsCut());
  tree->Select(Home());
  // Home is where the marked file already lies. The mark outlives this paste and is the one used
  // in the next steps.
  tree->PasteToHighLightedLoc();
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(ReadFile(Path("a.job")), "5=1\r\n");

  // Onto an existing file: No leaves both.
  WriteFile(Path("to/a.job"), "5=OLD\r\n");
  // The two contents differ, so the checks can tell which file survived.
  WriteFile(Path("a.job"), "5=NEW\r\n");
  tree->Select(Item(512, Path("to")));
  sink.Script({platform::MessageResult::No});
  tree->PasteToHighLightedLoc();
  // Fatal on failure, because the next line reads the first box.
  ASSERT_GE(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, Path("to/a.job") + " already exists.\nDo you want to replace it?");
  EXPECT_EQ(ReadFile(Path("to/a.job")), "5=OLD\r\n");
  EXPECT_EQ(ReadFile(Path("a.job")), "5=NEW\r\n");
  // The scripted No is used up, so the next question gets the sink's standing Yes. The declined
  // paste has kept the cut mark, and no new one is needed.
  sink.Clear();

  // Yes: the cut pastes once and its source goes.
  tree->PasteToHighLightedLoc();
  EXPECT_EQ(ReadFile(Path("to/a.job")), "5=NEW\r\n");
  EXPECT_FALSE(Exists(Path("a.job")));
  // The source's item has to leave the tree along with the file, without a refresh by the test.
  EXPECT_EQ(tree->FindPath(2, Path("a.job")), nullptr);
  EXPECT_EQ(tree->IsPasteOperable(), 0);

  // A failed paste says so.
  WriteFile(Path("b.job"), "5=1\r\n");
  tree->Expand(Home());
  tree->Select(Item(2, Path("b.job")));
  tree->ActOnSelectedItem(CTollan::FILE_COPY);
  // Removed behind the tree's back after it was marked, so the mark now names a file that cannot
  // be read.
  std::filesystem::remove(Path("b.job"));
  tree->Select(Item(512, Path("other")));
  sink.Clear();
  tree->PasteToHighLightedLoc();
  // The message names the source file and the target folder, not the path the copy would have had.
  EXPECT_EQ(Shown(), std::vector<std::string>{"Could not transfer " + Path("b.job") + " to " + Path("other")});

  // Delete asks and removes the item.
  tree->Expand(Item(512, Path("other")));
  tree->Select(Item(2, Path("other/a.job")));
  // Takes the same way as a delete from the menu; the question is answered by the standing Yes.
  tree->OnDeleteKey();
  EXPECT_FALSE(Exists(Path("other/a.job")));
  EXPECT_EQ(tree->FindPath(2, Path("other/a.job")), nullptr);
}

TEST_F(Tree, AJobFromAnInstrumentGetsARawBesideIt) {
  Sim(1).PutFile("SURVEY1.job", "5=1\r\n7=123.4560\r\n");
  // The record "3=1x" is one the conversion refuses.
  Sim(1).PutFile("BAD.job", "5=1\r\n3=1x\r\n");
  Sim(1).PutFile("ROAD.are", "1=A\r\n");
  ASSERT_EQ(Open(*files, 1), 1);
  std::filesystem::create_directories(Path("dl"));
  // The arguments are the source's kind and path, then the target's: instrument file 1 into disk
  // folder 512.
  ASSERT_EQ(tree->TransferFiles(1, "COM1:\\SURVEY1.job", 512, Path("dl")), 1);
  EXPECT_TRUE(Exists(Path("dl/SURVEY1.job")));
  const std::string raw = ReadFile(Path("dl/SURVEY1.raw"));
  EXPECT_EQ(raw.rfind(";", 0), 0u) << raw;  // header comments by default
  // By default the 61=3 line stands directly before record 5. The two are searched as one string,
  // so their order is checked as well.
  EXPECT_NE(raw.find("61=3\r\n5=1"), std::string::npos) << raw;

  // The profile's values are used.
  ASSERT_TRUE(platform::WriteAppProfileInt("QuenbySettings\\JobFileDL", "DisplayRawFile", 0));
  // Moves the 61=3 line: with 7 it stands before the record 7=123.4560 where it stood before 5=1
  // above.
  ASSERT_TRUE(platform::WriteAppProfileInt("QuenbySettings\\JobFileDL", "ActivityLabelSeparator", 7));
  // A second folder keeps the transfer from asking to replace the first JOB, and its RAW can only
  // come from the new settings.
  std::filesystem::create_directories(Path("dl2"));
  ASSERT_EQ(tree->TransferFiles(1, "COM1:\\SURVEY1.job", 512, Path("dl2")), 1);
  const std::string raw2 = ReadFile(Path("dl2/SURVEY1.raw"));
  // With DisplayRawFile at 0 the RAW no longer starts with the ";" of the header comments.
  EXPECT_NE(raw2.rfind(";", 0), 0u) << raw2;
  EXPECT_NE(raw2.find("61=3\r\n7=123.4560"), std::string::npos) << raw2;

  // A failed conversion takes the copied JOB away again.
  EXPECT_EQ(tree->TransferFiles(1, "COM1:\\BAD.job", 512, Path("dl")), 0);
  EXPECT_FALSE(Exists(Path("dl/BAD.job")));
  EXPECT_FALSE(Exists(Path("dl/BAD.raw")));
  // Other files and disk sources get none.
  ASSERT_EQ(tree->TransferFiles(1, "COM1:\\ROAD.are", 512, Path("dl")), 1);
  WriteFile(Path("own.job"), "5=1\r\n");
  ASSERT_EQ(tree->TransferFiles(2, Path("own.job"), 512, Path("dl")), 1);
  // Of the three files that arrived, only the JOB from the instrument has a RAW. The names sort by
  // character code, so capitals come first.
  EXPECT_EQ(Names(Path("dl")), (std::vector<std::string>{"ROAD.are", "SURVEY1.job", "SURVEY1.raw", "own.job"}));
  // Even the refused BAD.job shows no message here; TransferFiles reports by its result, and the
  // wording about a failed transfer appears when a paste fails.
  EXPECT_TRUE(Shown().empty());
}

// The conversion has to succeed before either old file is replaced; copying over the JOB first
// would lose it when the converter refuses the new one.
TEST_F(Tree, AJobTheConverterRefusesLeavesTheOldJobAndRawWhole) {
  Sim(1).PutFile("BAD.job", "5=1\r\n3=1x\r\n");
  Sim(1).PutFile("GOOD.job", "5=2\r\n");
  ASSERT_EQ(Open(*files, 1), 1);
  std::filesystem::create_directories(Path("dl"));
  WriteFile(Path("dl/BAD.job"), "5=OLD\r\n");
  WriteFile(Path("dl/BAD.raw"), "5=OLD RAW\r\n");
  // The Yes matters: the user has agreed to the replacement, and the old pair must still survive
  // the failed conversion.
  sink.Script({platform::MessageResult::Yes});  // replace the existing JOB
  EXPECT_EQ(tree->TransferFiles(1, "COM1:\\BAD.job", 512, Path("dl")), 0);
  EXPECT_EQ(ReadFile(Path("dl/BAD.job")), "5=OLD\r\n");
  EXPECT_EQ(ReadFile(Path("dl/BAD.raw")), "5=OLD RAW\r\n");
  // Just the old pair is left, with no working file beside it.
  EXPECT_EQ(Names(Path("dl")), (std::vector<std::string>{"BAD.job", "BAD.raw"}));

  // A good one replaces both, and the old JOB's mode stays.
  WriteFile(Path("dl/GOOD.job"), "5=OLD\r\n");
  ::chmod(Path("dl/GOOD.job").c_str(), 0640);
  sink.Script({platform::MessageResult::Yes});
  ASSERT_EQ(tree->TransferFiles(1, "COM1:\\GOOD.job", 512, Path("dl")), 1);
  EXPECT_EQ(ReadFile(Path("dl/GOOD.job")), "5=2\r\n");
  EXPECT_NE(ReadFile(Path("dl/GOOD.raw")).find("5=2"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(Path("dl/GOOD.job").c_str(), &st), 0);
  // The content is new but the replaced file's mode is kept, as CopyFile does for a document saved
  // over its file.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Names(Path("dl")), (std::vector<std::string>{"BAD.job", "BAD.raw", "GOOD.job", "GOOD.raw"}));
}

TEST_F(Tree, DropEffectsAndDrops) {
  ASSERT_EQ(Open(*files, 1), 1);
  std::filesystem::create_directories(Path("to"));
  WriteFile(Path("a.job"), "5=1\r\n");
  tree->Expand(Home());
  CQBTreeItem* file = Item(2, Path("a.job"));
  CQBTreeItem* to = Item(512, Path("to"));
  CQBTreeItem* instrument = Item(256, "COM1:");

  // The first argument must be true for any effect at all; the second turns a move into a copy.
  EXPECT_EQ(CQBTreeModel::DragEnterEffect(true, false), CQBTreeModel::DROPEFFECT_MOVE);
  EXPECT_EQ(CQBTreeModel::DragEnterEffect(true, true), CQBTreeModel::DROPEFFECT_COPY);
  EXPECT_EQ(CQBTreeModel::DragEnterEffect(false, true), CQBTreeModel::DROPEFFECT_NONE);
  EXPECT_EQ(CQBTreeModel::DropEffect(to, false), CQBTreeModel::DROPEFFECT_MOVE);
  EXPECT_EQ(CQBTreeModel::DropEffect(to, true), CQBTreeModel::DROPEFFECT_COPY);
  // An instrument takes copies even when no copy was asked for, while a file takes nothing even
  // when one was.
  EXPECT_EQ(CQBTreeModel::DropEffect(instrument, false), CQBTreeModel::DROPEFFECT_COPY);
  EXPECT_EQ(CQBTreeModel::DropEffect(file, true), CQBTreeModel::DROPEFFECT_NONE);
  EXPECT_FALSE(tree->CanDrag(to));
  // The handle survives the trip through the drag data and is the item's id, which OnDrop takes.
  EXPECT_EQ(CQBTreeModel::DragHandle(CQBTreeModel::DragData(file)), file->Id());

  // A drop onto a file does nothing.
  EXPECT_EQ(tree->OnDrop(file->Id(), file, CQBTreeModel::DROPEFFECT_MOVE), 0);
  EXPECT_TRUE(Exists(Path("a.job")));

  // A move whose replace was declined keeps the source.
  WriteFile(Path("to/a.job"), "5=OLD\r\n");
  sink.Script({platform::MessageResult::No});
  // The source may be deleted only after a transfer that succeeded; a declined replace gives 0 and
  // leaves both files as they were.
  EXPECT_EQ(tree->OnDrop(file->Id(), to, CQBTreeModel::DROPEFFECT_MOVE), 0);
  EXPECT_EQ(ReadFile(Path("a.job")), "5=1\r\n");
  EXPECT_EQ(ReadFile(Path("to/a.job")), "5=OLD\r\n");
  // A move into the file's own folder keeps it too.
  EXPECT_EQ(tree->OnDrop(file->Id(), Home(), CQBTreeModel::DROPEFFECT_MOVE), 0);
  EXPECT_EQ(ReadFile(Path("a.job")), "5=1\r\n");

  // A copy onto the instrument keeps the source; a move to a folder takes it.
  ASSERT_EQ(tree->OnDrop(file->Id(), instrument, CQBTreeModel::DROPEFFECT_COPY), 1);
  // The simulator holds the file under the instrument's form of the name, which is why it is found
  // as A.JOB and later listed as A.job.
  EXPECT_EQ(Sim(1).File("A.JOB"), "5=1\r\n");
  EXPECT_TRUE(Exists(Path("a.job")));
  ASSERT_EQ(tree->OnDrop(file->Id(), to, CQBTreeModel::DROPEFFECT_MOVE), 1);  // Yes to replace
  EXPECT_FALSE(Exists(Path("a.job")));
  EXPECT_EQ(ReadFile(Path("to/a.job")), "5=1\r\n");
  EXPECT_EQ(tree->FindPath(2, Path("a.job")), nullptr);
  EXPECT_NE(tree->FindPath(2, Path("to/a.job")), nullptr);  // the target was re-read

  // An instrument file dragged without Ctrl is copied, never deleted.
  tree->Expand(instrument);
  CQBTreeItem* onInstrument = Item(1, "COM1:\\A.job");
  ASSERT_EQ(tree->OnDrop(onInstrument->Id(), Home(), CQBTreeModel::DROPEFFECT_MOVE), 1);
  EXPECT_TRUE(Sim(1).File("A.JOB"));
  EXPECT_TRUE(Exists(Path("A.job")));
  // Coming from an instrument, the JOB gets its RAW although it arrived by a drop.
  EXPECT_TRUE(Exists(Path("A.raw")));
}

TEST_F(Tree, RenamesOnlyDiskFiles) {
  WriteFile(Path("a.job"), "5=1\r\n");
  WriteFile(Path("taken.job"), "5=2\r\n");
  std::filesystem::create_directories(Path("sub"));
  tree->Expand(Home());
  CQBTreeItem* file = Item(2, Path("a.job"));
  EXPECT_FALSE(tree->CanRename(Item(512, Path("sub"))));
  // CanRename is not the only guard: the edit itself is refused for a folder as well.
  EXPECT_EQ(tree->OnEndlabeledit(Item(512, Path("sub")), "x"), 0);
  EXPECT_EQ(tree->OnEndlabeledit(file, ""), 0);  // cancelled
  EXPECT_TRUE(Shown().empty());
  // One character over the limit of 127.
  EXPECT_EQ(tree->OnEndlabeledit(file, std::string(128, 'n')), 0);
  // A name with a slash would move the file to another folder, so it is refused.
  EXPECT_EQ(tree->OnEndlabeledit(file, "../up.job"), 0);
  EXPECT_EQ(tree->OnEndlabeledit(file, "taken.job"), 0);
  // Renaming onto an existing name must not replace that file, and here no question is asked for
  // it either.
  EXPECT_EQ(ReadFile(Path("taken.job")), "5=2\r\n");
  EXPECT_TRUE(Exists(Path("a.job")));
  // 123 letters and the four characters of ".job" make exactly 127, the longest name allowed.
  const std::string longest(123, 'n');
  ASSERT_EQ(tree->OnEndlabeledit(file, longest + ".job"), 1);
  EXPECT_EQ(ReadFile(Path(longest + ".job")), "5=1\r\n");
  // The pointer taken before the rename is still good: the item is changed in place.
  EXPECT_EQ(file->Path(), Path(longest + ".job"));
  EXPECT_EQ(file->Text(), longest + ".job");
}

TEST_F(Tree, AWholeRefreshReexpandsWhatWasExpanded) {
  std::filesystem::create_directories(Path("one/two"));
  std::filesystem::create_directories(Path("three"));
  tree->Expand(Home());
  // Each level has to be expanded before the next one can be found, and a refresh has to reopen
  // them in the same order.
  tree->Expand(Item(512, Path("one")));
  tree->Expand(Item(512, Path("one/two")));
  tree->Expand(Item(512, Path("three")));
  // Opened and closed again, so its children have been read; the refresh must go by its present
  // state and leave it closed.
  tree->Collapse(Item(512, Path("three")));
  tree->Select(Item(512, Path("one/two")));
  // Written after the folder was expanded, so it can appear only if the refresh reads the folder
  // from disk again.
  WriteFile(Path("one/two/new.job"), "");
  files->RefreshTreeView();
  EXPECT_TRUE(Item(512, home)->IsExpanded());
  EXPECT_TRUE(Item(512, Path("one"))->IsExpanded());
  EXPECT_TRUE(Item(512, Path("one/two"))->IsExpanded());
  EXPECT_FALSE(Item(512, Path("three"))->IsExpanded());
  EXPECT_NE(tree->FindPath(2, Path("one/two/new.job")), nullptr);
  // The selection is carried over by path, so it is compared with the item found after the
  // refresh.
  EXPECT_EQ(tree->Selected(), tree->FindPath(512, Path("one/two")));
}

}  // namespace
