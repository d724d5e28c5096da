// Project life cycle: the lock around reads and writes, refusals that leave the open
// project alone, the slot switch and use counts, and the small project exports.
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/file/lock.h"
#include "core/file/mainblock.h"
#include "core/file/project_file.h"
#include "core/file/reffile.h"
#include "core/runtime/ctx.h"
#include "core/runtime/engine.h"
#include "core/runtime/ini.h"
#include "core/runtime/slot.h"
#include "core/tests/context_test_util.h"
#include "corvex.h"
#include "platform/clock.h"
#include "suite_testing/write_failure.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::FakeHost;
using corvex::testing::ReadFile;
using corvex::testing::ScopedEnv;
using corvex::testing::TempDir;

namespace {

constexpr char kOtherLock[] = "DunmerVale Lock File 100\nLocked\nmapper\nOFFICE\nMon\n\n";
constexpr char kWriting[] = "DunmerVale Lock File 100\nLocked for Write\nmapper\nOFFICE\nMon\n\n";
constexpr char kReading[] = "DunmerVale Lock File 100\nLocked for Read\nmapper\nOFFICE\nMon\n\n";

class LifeCycle : public rectest::ContextTest {
protected:
  LifeCycle() : ContextTest({.serverIni = "[USER]\nLockFileOnOpen=1\n"}) {}
  static int32_t Slot(TransactionContext *context) {
    int32_t slot = -1, found = 0;
    DN_ContextGetItem(context, 5, 4, &found, &slot);
    return slot;
  }
  static int UseCount(int slot) {
    corvex::EngineLock lock;
    return slot_GetUseCount(slot);
  }
  static std::string Title() {
    char title[42];
    EXPECT_EQ(DN_GetProjectTitle(title), 0);
    return title;
  }
  std::vector<int> ReportedCodes() {
    std::vector<int> codes;
    for (const auto &e : FakeHost::Get().errors)
      codes.push_back(e.code);
    return codes;
  }

  TempDir dir_;
  ScopedEnv noSupportIni_{"RUZEZID", nullptr};
};

TEST_F(LifeCycle, FreshProjectOfANewContext) {
  EXPECT_EQ(Name(), "");
  EXPECT_EQ(Dirty(), 0);
  EXPECT_EQ(Title(), "");
  double value = 0;
  int32_t record = -1;
  ASSERT_EQ(DN_GetActiveRec(&value, &record), 0);
  EXPECT_EQ(value, -9.99e29);
  EXPECT_EQ(record, 0);
  int32_t count = 0;
  ASSERT_EQ(DN_RefFile_GetCount(&count), 0);
  EXPECT_EQ(count, 1); // the master's own entry
  RefFileEntry *master = nullptr;
  int32_t result = -1;
  ASSERT_EQ(DN_RefFileStatus(nullptr, 10, &result, &master), 0);
  int32_t v[4], isCurrent = -1, state = 0, entryResult = -1;
  char path[256], tag[5];
  RefFileEntry *next = nullptr;
  ASSERT_EQ(DN_RefFile_GetInfo(master, &v[0], &v[1], &v[2], &v[3], &isCurrent, path, tag,
                               &state, &entryResult, &next),
            0);
  EXPECT_EQ(state, 3);
  EXPECT_EQ(isCurrent, 1);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[3], 15);
  EXPECT_EQ(next, nullptr);
  // A new context's project has an empty path, so a new project without one collides.
  int32_t lockState = 0;
  EXPECT_EQ(DN_NewProject("", &lockState), -1);
  EXPECT_EQ(lockState, 4);
}

TEST_F(LifeCycle, TitleUserSettingsAndActiveRecord) {
  ASSERT_EQ(DN_SetProjectTitle(std::string(60, 't').c_str()), 0);
  EXPECT_EQ(Title(), std::string(41, 't'));
  ASSERT_EQ(DN_SetUserSettings(1, 7), 0);
  int32_t a = 0, b = 0;
  ASSERT_EQ(DN_GetUserSettings(&a, &b), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 7);
  ASSERT_EQ(DN_SetActiveRec(2.5, 999), 0); // no such linear record
  double value = 0;
  int32_t record = -1;
  ASSERT_EQ(DN_GetActiveRec(&value, &record), 0);
  EXPECT_EQ(value, 2.5);
  EXPECT_EQ(record, 0);
  ASSERT_EQ(DN_SetProjectName("/data/road.pro"), 0);
  EXPECT_EQ(Name(), "/data/road.pro");
}

// A new project is created when it is made, not at its first save, and carries nothing of
// the header of a project the slot held before.
struct FixedClock {
  static int32_t Now() { return now; }
  static inline int32_t now = 0;
};

TEST_F(LifeCycle, ANewProjectIsCreatedWhenItIsMade) {
  using Clock = FixedClock;
  project_SetClock(Clock::Now);
  auto header = [] {
    corvex::EngineLock lock;
    return dn_db_Main()->fileHeader;
  };
  int32_t lockState = 0;
  const std::string first = dir_ / "first.pro", second = dir_ / "second.pro";
  Clock::now = 1000;
  ASSERT_EQ(DN_NewProject(first.c_str(), &lockState), 0);
  EXPECT_EQ(header().createdTime, 1000);
  EXPECT_EQ(header().savedTime, 1000);
  Clock::now = 1500;
  ASSERT_EQ(DN_WriteProject(0, first.c_str(), &lockState), 0);
  EXPECT_EQ(header().saveCount, 1);
  ASSERT_EQ(DN_CloseProject(), 0);

  Clock::now = 2000;
  ASSERT_EQ(DN_NewProject(second.c_str(), &lockState), 0);
  EXPECT_EQ(header().createdTime, 2000);
  EXPECT_EQ(header().savedTime, 2000);
  EXPECT_EQ(header().saveCount, 0);
  Clock::now = 3000;
  ASSERT_EQ(DN_WriteProject(0, second.c_str(), &lockState), 0);
  EXPECT_EQ(header().createdTime, 2000);
  EXPECT_EQ(header().savedTime, 3000);
  // A write that fails at the last step (the target is a folder) counts no save.
  const std::string folder = dir_ / "taken.pro";
  std::filesystem::create_directories(std::filesystem::path(folder) / "inside");
  Clock::now = 4000;
  EXPECT_NE(DN_WriteProject(0, folder.c_str(), &lockState), 0);
  EXPECT_EQ(header().saveCount, 1);
  EXPECT_EQ(header().savedTime, 3000);
  EXPECT_EQ(header().writeInProgress, 0);
  project_SetClock(nullptr);
  ASSERT_EQ(DN_CloseProject(), 0);
}

TEST_F(LifeCycle, NewProjectTakesItsLock) {
  std::string path = dir_ / "road.pro";
  int32_t lockState = 0;
  ASSERT_EQ(DN_NewProject(path.c_str(), &lockState), 0);
  EXPECT_EQ(lockState, 3);
  EXPECT_EQ(Name(), path);
  int32_t state = 0, version = 0;
  char user[256], machine[256];
  ASSERT_EQ(DN_GetLockInfo(path.c_str(), &state, &version, user, machine), 0);
  EXPECT_EQ(state, 3);
  EXPECT_STREQ(user, "Surveyor");
  // The same path again is open already.
  EXPECT_EQ(DN_NewProject(path.c_str(), &lockState), -1);
  EXPECT_EQ(lockState, 4);
  // Closing releases the lock file with the project.
  ASSERT_EQ(DN_CloseProject(), 0);
  EXPECT_EQ(Name(), "");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "road.plk"));
  EXPECT_EQ(UseCount(Slot(context_)), 1);
}

// Saving under a new path, for a project without one and a project saved under another
// name: while the file is written the new lock is this user's, being written, held by this
// process; afterwards it is this user's lock, and the old one is gone.
TEST_F(LifeCycle, SavingUnderANewPathLocksItForTheWrite) {
  int32_t lockState = 0; // a new context's project has no path
  int32_t point = 0, record = 0;
  ASSERT_EQ(DN_NewPtRec(1, 2, 3, 0, 0, 1, &point, &record), 0);
  struct Seen {
    int32_t state = 0;
    std::string text;
  } seen;
  std::string watched;
  FakeHost::Get().onAbortPoll = [&] {
    int32_t version = 0;
    char user[256], machine[256];
    DN_GetLockInfo(watched.c_str(), &seen.state, &version, user, machine);
    seen.text = ReadFile(std::filesystem::path(watched).replace_extension(".plk"));
  };
  for (const char *name : {"first.pro", "second.pro"}) {
    const std::string old = watched;
    watched = dir_ / name;
    seen = {};
    ASSERT_EQ(DN_WriteProject(0, watched.c_str(), &lockState), 0) << name;
    EXPECT_EQ(seen.state, 6) << name; // held: read as busy here too
    EXPECT_EQ(seen.text.rfind("DunmerVale Lock File 100\nLocked for Write\nSurveyor\n", 0), 0u)
        << seen.text;
    const std::string after = ReadFile(std::filesystem::path(watched).replace_extension(".plk"));
    EXPECT_EQ(after.rfind("DunmerVale Lock File 100\nLocked\nSurveyor\n", 0), 0u) << after;
    // The same holder and time as while it was written.
    EXPECT_EQ(after.substr(after.find("Surveyor")), seen.text.substr(seen.text.find("Surveyor")));
    int32_t state = 0, version = 0;
    char user[256], machine[256];
    ASSERT_EQ(DN_GetLockInfo(watched.c_str(), &state, &version, user, machine), 0);
    EXPECT_EQ(state, 3);
    if (!old.empty()) {
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(old).replace_extension(".plk")));
    }
  }
  FakeHost::Get().onAbortPoll = nullptr;
}

TEST_F(LifeCycle, ReadRefusedByTheLockLeavesTheOpenProjectAlone) {
  ASSERT_EQ(DN_SetProjectTitle("open one"), 0);
  ASSERT_EQ(DN_SetDirtyFlag(5), 0);
  const int slot = Slot(context_);
  std::string path = dir_.Write("road.pro", "not read");
  platform::ManualClock clock;
  platform::ScopedClock useClock(clock);
  struct Case {
    const char *lock;
    int32_t state;
  } cases[] = {{kOtherLock, 4}, {kWriting, 6}, {kReading, 5}};
  for (const Case &c : cases) {
    dir_.Write("road.plk", c.lock);
    int32_t lockState = 0;
    EXPECT_EQ(DN_ReadProject(path.c_str(), &lockState), 0); // nothing read: the state says why
    EXPECT_EQ(lockState, c.state);
    EXPECT_EQ(Title(), "open one");
    EXPECT_EQ(Dirty(), 5);
    EXPECT_EQ(Name(), "");
    EXPECT_EQ(Slot(context_), slot);
    EXPECT_EQ(UseCount(slot), 1);
    EXPECT_EQ(ReadFile(dir_ / "road.plk"), c.lock); // the other user's lock stays
  }
  EXPECT_EQ(clock.Slept(), std::chrono::milliseconds(5000)); // both busy locks were waited for

  // A lock file that cannot be written refuses too (its folder is gone).
  int32_t lockState = 0;
  std::string gone = dir_ / "gone/road.pro";
  EXPECT_EQ(DN_ReadProject(gone.c_str(), &lockState), -1);
  EXPECT_EQ(ReportedCodes().back(), 101); // not found comes first
}

TEST_F(LifeCycle, FailedReadEmptiesTheProjectAndRemovesTheLock) {
  ASSERT_EQ(DN_SetProjectTitle("open one"), 0);
  std::string path = dir_.Write("road.pro", "damaged");
  int32_t lockState = 0;
  FakeHost::Get().Reset();
  EXPECT_EQ(DN_ReadProject(path.c_str(), &lockState), -1);
  EXPECT_EQ(Title(), "");
  EXPECT_EQ(Dirty(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "road.plk"));
  EXPECT_FALSE(ReportedCodes().empty());
  EXPECT_NE(ReportedCodes().back(), 0);
  EXPECT_EQ(UseCount(Slot(context_)), 1);

  // Not on the search path: code 101.
  FakeHost::Get().Reset();
  EXPECT_EQ(DN_ReadProject((dir_ / "none.pro").c_str(), &lockState), -1);
  EXPECT_EQ(ReportedCodes(), std::vector<int>{101});
  EXPECT_EQ(DN_ReadProject(std::string(300, 'a').c_str(), &lockState), -1);
  EXPECT_EQ(DN_ReadProject(nullptr, &lockState), -1);
}

TEST_F(LifeCycle, FailedWriteKeepsTheDirtyCounterAndTheLock) {
  std::string path = dir_ / "road.pro";
  int32_t lockState = 0;
  ASSERT_EQ(DN_NewProject(path.c_str(), &lockState), 0);
  ASSERT_EQ(DN_SetDirtyFlag(3), 0);
  const std::string lockBefore = ReadFile(dir_ / "road.plk");
  FakeHost::Get().Reset();
  // The temporary file of the write cannot be made: a folder has its name.
  std::filesystem::create_directories(dir_ / "road.pr~");
  EXPECT_EQ(DN_WriteProject(0, path.c_str(), &lockState), -1);
  EXPECT_EQ(Dirty(), 3);
  EXPECT_EQ(ReadFile(dir_ / "road.plk"), lockBefore); // back to "Locked", not "for Write"
  ASSERT_FALSE(ReportedCodes().empty());
  EXPECT_NE(ReportedCodes().back(), 0);
  EXPECT_EQ(DN_WriteProject(2, path.c_str(), &lockState), -1);
  EXPECT_EQ(Dirty(), 3);
}

TEST_F(LifeCycle, AWriteThatFailsMidwayKeepsTheOldFileWhole) {
  std::string path = dir_ / "road.pro";
  int32_t lockState = 0;
  ASSERT_EQ(DN_NewProject(path.c_str(), &lockState), 0);
  ASSERT_EQ(DN_SetProjectTitle("first"), 0);
  ASSERT_EQ(DN_WriteProject(0, path.c_str(), &lockState), 0);
  const std::string before = ReadFile(path);
  ASSERT_GT(before.size(), 2u);
  ASSERT_EQ(DN_SetProjectTitle("second"), 0);
  ASSERT_EQ(DN_SetDirtyFlag(2), 0);
  FakeHost::Get().Reset();
  int32_t written = 0;
  {
    // The new file stops half way (EFBIG), for root as well.
    suite_testing::FileSizeLimit limit(before.size() / 2);
    written = DN_WriteProject(0, path.c_str(), &lockState);
  }
  EXPECT_EQ(written, -1);
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(Dirty(), 2);
  ASSERT_FALSE(ReportedCodes().empty());
  EXPECT_NE(ReportedCodes().back(), 0);
}

TEST_F(LifeCycle, SaveAsChecksTheTargetsLock) {
  std::string path = dir_ / "road.pro";
  int32_t lockState = 0;
  ASSERT_EQ(DN_NewProject(path.c_str(), &lockState), 0);
  std::string target = dir_.Write("copy.pro", "someone's");
  dir_.Write("copy.plk", kOtherLock);
  EXPECT_EQ(DN_WriteProject(0, target.c_str(), &lockState), -1);
  EXPECT_EQ(lockState, 4);
  EXPECT_EQ(Name(), path);                                   // not renamed
  EXPECT_TRUE(std::filesystem::exists(dir_ / "road.plk"));   // own lock kept
  EXPECT_EQ(ReadFile(dir_ / "copy.plk"), kOtherLock);         // theirs untouched
  EXPECT_EQ(ReadFile(target), "someone's");

  // A read-only target refuses with its lock state, root as well (in a child held to
  // the permission bits): the child answers the lock state of a refusal, else 100.
  std::filesystem::remove(dir_ / "copy.plk");
  std::filesystem::permissions(target, std::filesystem::perms::owner_read);
  EXPECT_EQ(suite_testing::RunWithoutPermissionOverrides([&] {
              int32_t state = 0;
              return DN_WriteProject(0, target.c_str(), &state) == -1 ? state : 100;
            }),
            1);
  EXPECT_EQ(ReadFile(target), "someone's");

  // With mode 2 the locks are not consulted; the project is renamed to the target.
  std::string fresh = dir_ / "fresh.pro";
  dir_.Write("fresh.plk", kOtherLock);
  std::filesystem::create_directories(dir_ / "fresh.pr~"); // the write itself fails
  EXPECT_EQ(DN_WriteProject(2, fresh.c_str(), &lockState), -1);
  EXPECT_EQ(Name(), fresh);
  EXPECT_EQ(ReadFile(dir_ / "fresh.plk"), kOtherLock);
}

TEST_F(LifeCycle, HeaderThatCannotBeReadIsAFailure) {
  std::string path = dir_.Write("road.pro", "not a project file");
  int32_t lockState = -1, v[9];
  char user[32] = "x";
  int32_t counts[11];
  std::memset(counts, 0x55, sizeof counts);
  EXPECT_EQ(DN_ReadProjectHeader(path.c_str(), &lockState, &v[0], &v[1], &v[2], &v[3], &v[4],
                                 &v[5], &v[6], &v[7], &v[8], user, counts),
            -1);
  for (int32_t value : v)
    EXPECT_EQ(value, 0);
  for (int32_t value : counts)
    EXPECT_EQ(value, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "road.plk")); // none before, none after

  // Another user's lock is left as it was found.
  dir_.Write("road.plk", kOtherLock);
  EXPECT_EQ(DN_ReadProjectHeader(path.c_str(), &lockState, &v[0], &v[1], &v[2], &v[3], &v[4],
                                 &v[5], &v[6], &v[7], &v[8], user, nullptr),
            -1);
  EXPECT_EQ(lockState, 4);
  EXPECT_EQ(ReadFile(dir_ / "road.plk"), kOtherLock);
}

TEST_F(LifeCycle, PartialReadOfABusyProjectTouchesNothing) {
  ASSERT_EQ(DN_SetProjectTitle("open one"), 0);
  std::string path = dir_.Write("road.pro", "x");
  dir_.Write("road.plk", kWriting);
  platform::ManualClock clock;
  platform::ScopedClock useClock(clock);
  int32_t lockState = 0;
  EXPECT_EQ(DN_ReadPartialProject(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, &lockState), -1);
  EXPECT_EQ(lockState, 6);
  EXPECT_EQ(DN_ReadProjectSettings(path.c_str(), &lockState), -1);
  EXPECT_EQ(Title(), "open one");
  // Another user's lock does not stop these reads; it is put back afterwards.
  dir_.Write("road.plk", kOtherLock);
  EXPECT_EQ(DN_ReadProjectSettings(path.c_str(), &lockState), -1); // the read fails here
  EXPECT_EQ(lockState, 4);
  EXPECT_EQ(ReadFile(dir_ / "road.plk"), kOtherLock);
  std::filesystem::remove(dir_ / "road.plk");
  EXPECT_EQ(DN_ReadPartialProject(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, &lockState), -1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "road.plk"));
}

TEST_F(LifeCycle, ContextsSharingASlotTriggerTheSlotSwitch) {
  // Context A's project is named road.pro; context B's master refers to it and opens it
  // for reading, which shares A's slot.
  std::string path = dir_.Write("road.pro", "x");
  ASSERT_EQ(DN_SetProjectName(path.c_str()), 0);
  ASSERT_EQ(DN_SetProjectTitle("shared"), 0);
  const int shared = Slot(context_);
  TransactionContext *other = NewContext("Mapper");
  RefFileEntry *entry = nullptr;
  ASSERT_EQ(DN_RefFile_Add(path.c_str(), "R1", &entry), 0);
  int32_t result = -1;
  ASSERT_EQ(DN_RefFileStatus(entry, 1, &result, nullptr), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(UseCount(shared), 2);

  // A replaces its project: the shared slot stays with B, A gets a slot of its own.
  Select(context_);
  int32_t lockState = 0;
  std::string fresh = dir_ / "fresh.pro";
  ASSERT_EQ(DN_NewProject(fresh.c_str(), &lockState), 0);
  const int own = Slot(context_);
  EXPECT_NE(own, shared);
  EXPECT_EQ(UseCount(shared), 1);
  EXPECT_EQ(UseCount(own), 1);
  EXPECT_EQ(Name(), fresh);
  EXPECT_EQ(Title(), "");
  int32_t current = -1, found = 0;
  DN_ContextGetItem(context_, 4, 4, &found, &current);
  EXPECT_EQ(current, own);

  // B's reference still sees the project; making it current shows it.
  Select(other);
  RefFileEntry *previous = nullptr;
  ASSERT_EQ(DN_RefFileStatus(entry, 7, &result, &previous), 0);
  EXPECT_EQ(Title(), "shared");
  ASSERT_EQ(DN_RefFileStatus(entry, 5, &result, nullptr), 0); // closed: the slot goes
  EXPECT_EQ(UseCount(shared), -1);

  // A read that fails in a shared slot and a close keep the counts right as well.
  Select(context_);
  ASSERT_EQ(DN_CloseProject(), 0);
  EXPECT_EQ(UseCount(Slot(context_)), 1);
}

TEST_F(LifeCycle, ReferenceListEntries) {
  RefFileEntry *a = nullptr, *b = nullptr;
  ASSERT_EQ(DN_RefFile_Add("a.pro", "TAGGED", &a), 0);
  ASSERT_EQ(DN_RefFile_Add("/abs/b.pro", "B", &b), 0);
  EXPECT_EQ(Dirty(), 2);
  int32_t count = 0;
  DN_RefFile_GetCount(&count);
  EXPECT_EQ(count, 3);
  int32_t v[4], isCurrent = 0, state = 0, result = 0;
  char path[256], tag[5];
  RefFileEntry *next = nullptr;
  ASSERT_EQ(DN_RefFile_GetInfo(a, &v[0], &v[1], &v[2], &v[3], &isCurrent, path, tag, &state,
                               &result, &next),
            0);
  EXPECT_STREQ(path, "a.pro");
  EXPECT_STREQ(tag, "TAGG");
  EXPECT_EQ(state, 1);
  EXPECT_EQ(isCurrent, 0);
  EXPECT_EQ(next, b);
  ASSERT_EQ(DN_RefFile_ModifyInfo(a, 5, 6, 7, 8, "c.pro", "C"), 0);
  DN_RefFile_GetInfo(a, &v[0], &v[1], &v[2], &v[3], &isCurrent, path, tag, &state, &result,
                     &next);
  EXPECT_EQ(v[0], 5);
  EXPECT_EQ(v[3], 8);
  EXPECT_STREQ(path, "c.pro");
  ASSERT_EQ(DN_RefFile_Delete(a), 0);
  DN_RefFile_GetCount(&count);
  EXPECT_EQ(count, 2);
  // A handle no longer in the list is refused, not followed.
  EXPECT_EQ(DN_RefFile_GetInfo(a, &v[0], &v[1], &v[2], &v[3], &isCurrent, path, tag, &state,
                               &result, &next),
            -1);
  EXPECT_EQ(DN_RefFileStatus(a, 0, &result, nullptr), -1);
  // Opening a missing reference leaves it closed with "not found".
  ASSERT_EQ(DN_RefFileStatus(b, 1, &result, nullptr), 0);
  EXPECT_EQ(result, 2);
  DN_RefFile_GetInfo(b, &v[0], &v[1], &v[2], &v[3], &isCurrent, path, tag, &state, &result,
                     &next);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(result, 2);
}

TEST_F(LifeCycle, ReferencePathsAreTakenFromTheMastersDirectory) {
  std::string master = dir_ / "jobs/master.pro";
  std::filesystem::create_directories(dir_ / "jobs");
  ASSERT_EQ(DN_SetProjectName(master.c_str()), 0);
  RefFileEntry *entry = nullptr;
  ASSERT_EQ(DN_RefFile_Add("ref.pro", "", &entry), 0);
  char resolved[256];
  {
    corvex::EngineLock lock;
    reffile_ResolvePath(entry, resolved);
  }
  EXPECT_EQ(std::string(resolved), dir_ / "jobs/ref.pro");
  // A folder is not a project file.
  std::filesystem::create_directories(dir_ / "jobs/folder.pro");
  RefFileEntry *folder = nullptr;
  ASSERT_EQ(DN_RefFile_Add("folder.pro", "", &folder), 0);
  int32_t result = -1;
  ASSERT_EQ(DN_RefFileStatus(folder, 1, &result, nullptr), 0);
  EXPECT_EQ(result, 2);
  // Opening for editing a reference locked by another user is refused.
  dir_.Write("jobs/ref.pro", "x");
  dir_.Write("jobs/ref.plk", kOtherLock);
  ASSERT_EQ(DN_RefFileStatus(entry, 0, &result, nullptr), 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ReadFile(dir_ / "jobs/ref.plk"), kOtherLock);
}

} // namespace
