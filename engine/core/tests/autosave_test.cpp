// Autosave: the table, deleting only what the table records, and recovery taking copy
// names from the table only when they are bare copy names.
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/file/autosave.h"
#include "core/runtime/ctx.h"
#include "core/runtime/engine.h"
#include "core/runtime/ini.h"
#include "core/file/mainblock.h"
#include "core/tests/context_test_util.h"
#include "corvex.h"
#include "platform/profile.h"
#include "rec_test_util.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::FakeHost;
using corvex::testing::ReadFile;
using corvex::testing::ScopedEnv;
using corvex::testing::TempDir;

namespace {

// Drives the autosave entry points against two temporary directories, one for the table and the
// copies, the other for projects and their lock files. The table is a profile file whose AutoSave
// section gives the master project and, under each project's path, the name of its copy. Some
// tests let a save write the table, others write entries themselves to plant chosen names. The
// calls return 0 and report the outcome through result, so both are checked. These two lock texts
// differ in user and machine: kMine counts as the current user's lock, kOther as someone else's.
constexpr char kMine[] = "DunmerVale Lock File 100\nLocked\nSurveyor\nFIELDPC\nMon\n\n";
constexpr char kOther[] = "DunmerVale Lock File 100\nLocked\nmapper\nOFFICE\nMon\n\n";

class Autosave : public rectest::ContextTest {
protected:
  void SetUp() override {
    ContextTest::SetUp();
    if (HasFatalFailure())
      return;
    master_ = projects_ / "master.pro";
    // A save needs a named project, since this path becomes both the MasterProject value and the
    // key of its copy.
    ASSERT_EQ(DN_SetProjectName(master_.c_str()), 0);
  }
  std::string Table() const { return autosave_ / "AutoSave.tbl"; }
  std::string Value(const std::string &key) const {
    return platform::ReadProfileString(Table(), "AutoSave", key, "<none>");
  }

  TempDir autosave_;
  TempDir projects_;
  ScopedEnv noSupportIni_{"RUZEZID", nullptr};
  std::string master_;
};

TEST_F(Autosave, CopyNames) {
  // A copy name is "tp" in either case and six more characters, so seven or nine in all fail.
  // Separators and dots are refused because such a name could lead out of the directory.
  struct Case {
    const char *name;
    int ok;
  } cases[] = {{"tpA1b2C3", 1}, {"TP123456", 1}, {"tp12345", 0}, {"tp1234567", 0},
               {"tp/23456", 0}, {"tp..3456", 0}, {"tp\\23456", 0}, {"xx123456", 0},
               {"", 0}};
  for (const Case &c : cases)
    EXPECT_EQ(autosave_IsCopyName(c.name), c.ok) << c.name;
  EXPECT_EQ(autosave_IsCopyName(nullptr), 0);
}

TEST_F(Autosave, SaveWithoutChangesWritesOnlyTheTable) {
  int32_t result = -1;
  ASSERT_EQ(DN_AutoSave_SaveProject(autosave_.path().c_str(), &result), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Value("MasterProject"), master_);
  // The project has no changes, so no copy is written and no copy name is recorded.
  EXPECT_EQ(Value(master_), "<none>");
  int files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(autosave_.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
  // An empty directory name gives result 1, while the call still returns 0.
  ASSERT_EQ(DN_AutoSave_SaveProject("", &result), 0);
  EXPECT_EQ(result, 1);
}

TEST_F(Autosave, FailedCopyWriteIsReported) {
  {
    // The lock covers only the direct record call and is released before the DN_ entry points run.
    corvex::EngineLock lock;
    ASSERT_NE(rectest::AddPoint(1, 10.0, 20.0, 0.0), 0);
  }
  // Marks the project as changed; an unchanged one would get no copy, and the abort below would
  // never be reached.
  ASSERT_EQ(DN_SetDirtyFlag(2), 0);
  int32_t result = -1;
  FakeHost::Get().abortAnswer = 1; // the host aborts the write of the copy
  ASSERT_EQ(DN_AutoSave_SaveProject(autosave_.path().c_str(), &result), 0);
  // Put back at once, so the host does not abort anything written later.
  FakeHost::Get().abortAnswer = 0;
  EXPECT_EQ(result, 5);
  for (const auto &entry : std::filesystem::directory_iterator(autosave_.path()))
    EXPECT_EQ(entry.path().filename(), "AutoSave.tbl") << "left behind"; // no empty copy
}

TEST_F(Autosave, CopyKeepsTheSaveCounterAndTimes) {
  {
    corvex::EngineLock lock;
    ASSERT_NE(rectest::AddPoint(1, 10.0, 20.0, 0.0), 0);
  }
  ASSERT_EQ(DN_SetDirtyFlag(2), 0);
  ProjectFileHeader before;
  {
    corvex::EngineLock lock;
    // Copied by value, so the comparison below is with the state before the save and not with the
    // live header.
    before = dn_db_Main()->fileHeader;
  }
  int32_t result = -1;
  ASSERT_EQ(DN_AutoSave_SaveProject(autosave_.path().c_str(), &result), 0);
  EXPECT_EQ(result, 0);
  int copies = 0;
  for (const auto &entry : std::filesystem::directory_iterator(autosave_.path()))
    copies += entry.path().filename() != "AutoSave.tbl";
  EXPECT_EQ(copies, 1);
  corvex::EngineLock lock;
  const ProjectFileHeader &after = dn_db_Main()->fileHeader;
  // An autosave must not count as a save of the project: the counter and both times in the live
  // header stay as they were.
  EXPECT_EQ(after.saveCount, before.saveCount);
  EXPECT_EQ(after.savedTime, before.savedTime);
  EXPECT_EQ(after.createdTime, before.createdTime);
}

TEST_F(Autosave, DeleteRemovesOnlyWhatTheTableRecords) {
  const std::string dir = autosave_.path().string();
  const std::string other = projects_ / "other.pro";
  const std::string theirs = projects_ / "theirs.pro";
  platform::WriteProfileValue(Table(), "AutoSave", "MasterProject", master_);
  platform::WriteProfileValue(Table(), "AutoSave", master_, "tpAAAAAA");
  platform::WriteProfileValue(Table(), "AutoSave", other, "tpBBBBBB");
  // The name leads to keep.txt in another directory and is no bare copy name, so that file has to
  // survive the delete.
  platform::WriteProfileValue(Table(), "AutoSave", theirs, "../../keep.txt");
  autosave_.Write("tpAAAAAA", "copy");
  autosave_.Write("tpBBBBBB", "copy");
  // Its name has the right form but no table entry, which shows that the table decides and not a
  // name pattern.
  autosave_.Write("tpCCCCCC", "not recorded");
  autosave_.Write("tp_notes.txt", "the user's");
  projects_.Write("keep.txt", "keep");
  // A lock file sits beside its project, with the same base name and the extension plk.
  projects_.Write("master.plk", kMine);
  projects_.Write("other.plk", kMine);
  projects_.Write("theirs.plk", kOther);

  int32_t result = -1;
  ASSERT_EQ(DN_AutoSave_DeleteProject(dir.c_str(), &result), 0);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(std::filesystem::exists(autosave_ / "tpAAAAAA"));
  EXPECT_FALSE(std::filesystem::exists(autosave_ / "tpBBBBBB"));
  EXPECT_TRUE(std::filesystem::exists(autosave_ / "tpCCCCCC"));
  EXPECT_TRUE(std::filesystem::exists(autosave_ / "tp_notes.txt"));
  EXPECT_TRUE(std::filesystem::exists(projects_ / "keep.txt"));
  // The table goes too, once the copies it records are deleted.
  EXPECT_FALSE(std::filesystem::exists(Table()));
  EXPECT_FALSE(std::filesystem::exists(projects_ / "master.plk"));
  EXPECT_FALSE(std::filesystem::exists(projects_ / "other.plk"));
  EXPECT_EQ(ReadFile(projects_ / "theirs.plk"), kOther); // another user's lock stays

  // Without a directory given or kept: nothing to do.
  ASSERT_EQ(DN_AutoSave_DeleteProject(nullptr, &result), 0);
  EXPECT_EQ(result, 1);
}

TEST_F(Autosave, RecoveryTakesOnlyBareCopyNames) {
  int32_t result = -1;
  ASSERT_EQ(DN_AutoSave_RecoverProject(autosave_.path().c_str(), &result), 0);
  EXPECT_EQ(result, 2); // no table

  // The table's copy name leads outside the directory: the master file itself is read,
  // which the project layer here cannot read.
  projects_.Write("master.pro", "x");
  platform::WriteProfileValue(Table(), "AutoSave", "MasterProject", master_);
  platform::WriteProfileValue(Table(), "AutoSave", master_, "../master.pro");
  ASSERT_EQ(DN_AutoSave_RecoverProject(autosave_.path().c_str(), &result), 0);
  EXPECT_EQ(result, 4);
  // A master locked by another user is not recovered.
  projects_.Write("master.plk", kOther);
  // The table is unchanged since the last call, so the new result of 2 comes from the lock alone.
  ASSERT_EQ(DN_AutoSave_RecoverProject(autosave_.path().c_str(), &result), 0);
  EXPECT_EQ(result, 2);
  // The other user's lock file must be left exactly as it was.
  EXPECT_EQ(ReadFile(projects_ / "master.plk"), kOther);
  ASSERT_EQ(DN_AutoSave_RecoverProject(nullptr, &result), 0);
  EXPECT_EQ(result, 1);
}

} // namespace
