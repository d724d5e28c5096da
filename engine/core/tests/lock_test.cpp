// Project lock file: its text, the states read back, taking the lock, waiting while a
// project is busy, and a second process holding the lock.
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/ctx.h"
#include "core/engine.h"
#include "core/ini.h"
#include "core/lock.h"
#include "core/tests/context_test_util.h"
#include "corvex.h"
#include "platform/clock.h"
#include "testing/engine_fixture.h"

using corvex::testing::ReadFile;
using corvex::testing::ScopedEnv;
using corvex::testing::TempDir;

namespace {

// A context made current with user and machine items, and a server INI in the engine
// directory that sets LockFileOnOpen.
class Lock : public rectest::ContextTest {
protected:
  Lock() : ContextTest({.host = false}) {}
  void SetUp() override {
    ContextTest::SetUp();
    if (HasFatalFailure())
      return;
    SetLockOnOpen(1);
  }

  void SetItem(int32_t type, const std::string &text) {
    int32_t done = 0;
    ASSERT_EQ(DN_ContextPutItem(nullptr, type, static_cast<int32_t>(text.size() + 1),
                                text.c_str(), &done),
              0);
  }

  void SetLockOnOpen(int on) {
    engineDir_.Write("v5server.ini", "[USER]\nLockFileOnOpen=" + std::to_string(on) + "\n");
    ASSERT_EQ(DN_UpdateIni(), 0);
    ASSERT_EQ(ini_GetLockFileOnOpen(), on);
  }

  // The lock state of a lock file with this text.
  int32_t StateOf(const std::string &text) {
    std::string path = dir_.Write("p.plk", text);
    corvex::EngineLock lock;
    int32_t state = -1;
    EXPECT_EQ(lock_GetState(path.c_str(), &state), 1);
    return state;
  }

  std::string LockPath() const { return dir_ / "job.plk"; }

  TempDir dir_;
  ScopedEnv noSupportIni_{"RUZEZID", nullptr};
};

TEST_F(Lock, NameReplacesTheExtension) {
  char out[corvex::kPathLen];
  struct Case {
    const char *in, *out;
  } cases[] = {{"/data/jobs/road.pro", "/data/jobs/road.plk"},
               {"/data/jobs/road", "/data/jobs/road.plk"},
               {"/data/v1.2/road", "/data/v1.2/road.plk"},
               {"road.x.pro", "road.x.plk"}};
  for (const Case &c : cases) {
    lock_MakeName(c.in, out);
    EXPECT_STREQ(out, c.out) << c.in;
  }
}

TEST_F(Lock, FreshLockIsWrittenAsFiveLines) {
  corvex::EngineLock lock;
  LockInfo info;
  lock_InitInfo(&info);
  EXPECT_EQ(info.version, 100);
  EXPECT_EQ(info.state, 3);
  EXPECT_STREQ(info.user, "Surveyor");
  EXPECT_STREQ(info.machine, "FIELDPC");
  ASSERT_EQ(lock_WriteFile(LockPath().c_str(), &info), 0);
  // The time is the C library's text, with its own line feed: the file ends in an empty line.
  std::string text = ReadFile(LockPath());
  const std::string head = "DunmerVale Lock File 100\nLocked\nSurveyor\nFIELDPC\n";
  ASSERT_EQ(text.substr(0, head.size()), head);
  // "Mon Jan  1 10:00:00 2024" and two line feeds.
  std::string time = text.substr(head.size());
  ASSERT_EQ(time.size(), 26u) << time;
  EXPECT_EQ(time.substr(24), "\n\n");
  EXPECT_EQ(time[3], ' ');
  EXPECT_EQ(time[7], ' ');
  EXPECT_EQ(time[13], ':');
  EXPECT_EQ(time[16], ':');
  EXPECT_EQ(time[19], ' ');
  EXPECT_STREQ(info.time, time.substr(0, 25).c_str());

  struct Case {
    int32_t state;
    const char *word;
  } words[] = {{1, "Open"}, {3, "Locked"}, {4, "Locked"}, {5, "Locked for Read"},
               {6, "Locked for Write"}, {0, "Open"}, {2, "Open"}};
  for (const Case &c : words) {
    info.state = c.state;
    ASSERT_EQ(lock_WriteFile(LockPath().c_str(), &info), 0);
    EXPECT_EQ(ReadFile(LockPath()).substr(25, std::strlen(c.word) + 1), std::string(c.word) + "\n");
  }
}

TEST_F(Lock, StatesReadBack) {
  struct Case {
    const char *text;
    int32_t state;
  } cases[] = {
      {"DunmerVale Lock File 100\nLocked\nSurveyor\nFIELDPC\nMon Jan  1 10:00:00 2024\n\n", 3},
      {"DunmerVale Lock File 100\nlocked\nSURVEYOR\nfieldpc\nt\n", 3}, // case ignored
      {"DunmerVale Lock File 100\r\nLocked\r\nSurveyor\r\nFIELDPC\r\n\r\n", 3},
      {"DunmerVale Lock File 100\nLocked\nSurveyor\nOFFICEPC\n\n", 4}, // same user elsewhere
      {"DunmerVale Lock File 100\nLocked\nSurveyor2\nFIELDPC\n\n", 4},
      {"DunmerVale Lock File 100\nLocked\nSurveyo\nFIELDPC\n\n", 4},
      {"DunmerVale Lock File 100\nlocked for read\nx\ny\n\n", 5},
      {"DunmerVale Lock File 100\nLOCKED FOR WRITE\nx\ny\n\n", 6},
      {"DunmerVale Lock File 100\nOpen\nx\ny\n\n", 1},
      {"DunmerVale Lock File 100\nLocked for\nx\ny\n\n", 1},
      {"DunmerVale Lock File 100\n", 1},
      {"DunmerVale Lock File 101\nLocked\nSurveyor\nFIELDPC\n\n", 3},
      {"DunmerVale Lock File 99\nOpen\nSurveyor\nFIELDPC\n\n", 4}, // older engine
      {"", 4},                                                      // no version at all
      {"Some other file\nLocked\nSurveyor\nFIELDPC\n", 4},
  };
  for (const Case &c : cases)
    EXPECT_EQ(StateOf(c.text), c.state) << c.text;

  corvex::EngineLock lock;
  LockInfo info;
  dir_.Write("old.plk", "DunmerVale Lock File 50\nLocked\nSurveyor\nFIELDPC\nthen\n");
  ASSERT_EQ(lock_ReadFile((dir_ / "old.plk").c_str(), &info), 0);
  EXPECT_EQ(info.version, 50);
  EXPECT_STREQ(info.user, "Unknown");
  EXPECT_STREQ(info.machine, "Unknown");
  EXPECT_STREQ(info.time, "then\n");
}

TEST_F(Lock, LongUserNamesAreComparedWhole) {
  // A 40-byte user name still recognises its own lock; one that differs only after the
  // 32nd byte is another user.
  std::string user(40, 'u');
  SetItem(0, user);
  EXPECT_EQ(StateOf("DunmerVale Lock File 100\nLocked\n" + user + "\nFIELDPC\n\n"), 3);
  EXPECT_EQ(StateOf("DunmerVale Lock File 100\nLocked\n" + user + "x\nFIELDPC\n\n"), 4);
  std::string longer(200, 'w');
  SetItem(0, longer);
  EXPECT_EQ(StateOf("DunmerVale Lock File 100\nLocked\n" + longer + "\nFIELDPC\n\n"), 3);
  EXPECT_EQ(StateOf("DunmerVale Lock File 100\nLocked\n" + longer.substr(0, 127) +
                    "\nFIELDPC\n\n"),
            4);
}

TEST_F(Lock, NoLockFileIsOpenAndGetLockInfoReportsIt) {
  int32_t state = -1, version = -1;
  char user[256] = "x", machine[256] = "y";
  std::string project = dir_ / "job.pro";
  ASSERT_EQ(DN_GetLockInfo(project.c_str(), &state, &version, user, machine), 0);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(version, 0);
  EXPECT_STREQ(user, "");
  EXPECT_STREQ(machine, "");
  {
    corvex::EngineLock lock;
    EXPECT_EQ(lock_GetState(LockPath().c_str(), &state), 0);
    EXPECT_EQ(state, 1);
  }

  dir_.Write("job.plk", "DunmerVale Lock File 100\nLocked\nmapper\nOFFICE\nMon\n\n");
  ASSERT_EQ(DN_GetLockInfo(project.c_str(), &state, &version, user, machine), 0);
  EXPECT_EQ(state, 4);
  EXPECT_EQ(version, 100);
  EXPECT_STREQ(user, "mapper");
  EXPECT_STREQ(machine, "OFFICE");
  EXPECT_EQ(DN_GetLockInfo(nullptr, &state, &version, user, machine), -1);
  EXPECT_EQ(DN_GetLockInfo(std::string(300, 'a').c_str(), &state, &version, user, machine), -1);
}

TEST_F(Lock, AcquireTakesTheLockOnlyWhenTheOptionIsOn) {
  corvex::EngineLock lock;
  std::string keep = LockPath();
  const char *path = keep.c_str();
  int32_t held = -1;
  EXPECT_EQ(lock_Acquire(path, &held), corvex::kAcquireTaken);
  EXPECT_EQ(held, 1);
  int32_t state = 0;
  EXPECT_EQ(lock_GetState(path, &state), 1);
  EXPECT_EQ(state, 3);
  // This user's own lock is taken again.
  EXPECT_EQ(lock_Acquire(path, &held), corvex::kAcquireTaken);

  struct Case {
    const char *word;
    const char *user;
    int answer;
  } cases[] = {{"Locked", "mapper", corvex::kAcquireOther},
               {"Locked for Read", "Surveyor", corvex::kAcquireBusy},
               {"Locked for Write", "mapper", corvex::kAcquireBusy}};
  for (const Case &c : cases) {
    dir_.Write("job.plk", std::string("DunmerVale Lock File 100\n") + c.word + "\n" + c.user +
                              "\nFIELDPC\n\n");
    EXPECT_EQ(lock_Acquire(path, &held), c.answer) << c.word;
    EXPECT_EQ(held, 0);
  }

  lock_Delete(path);
  SetLockOnOpen(0);
  EXPECT_EQ(lock_Acquire(path, &held), corvex::kAcquireFree);
  EXPECT_EQ(held, 0);
  EXPECT_FALSE(std::filesystem::exists(keep));

  // A lock file that cannot be written: its folder is gone.
  SetLockOnOpen(1);
  std::string unwritable = dir_ / "gone/job.plk";
  platform::ManualClock clock;
  platform::ScopedClock useClock(clock);
  EXPECT_EQ(lock_Acquire(unwritable.c_str(), &held), corvex::kAcquireUnwritable);
  EXPECT_EQ(held, 0);
  EXPECT_EQ(clock.Slept(), std::chrono::milliseconds(500)); // one retry
}

TEST_F(Lock, SetStateKeepsTheHolder) {
  corvex::EngineLock lock;
  std::string path = LockPath();
  dir_.Write("job.plk", "DunmerVale Lock File 100\nLocked\nmapper\nOFFICE\nMon Jan  1\n");
  ASSERT_EQ(lock_SetState(path.c_str(), 5), 1);
  EXPECT_EQ(ReadFile(path),
            "DunmerVale Lock File 100\nLocked for Read\nmapper\nOFFICE\nMon Jan  1\n\n");
  ASSERT_EQ(lock_SetState(path.c_str(), 4), 1);
  int32_t state = 0;
  lock_GetState(path.c_str(), &state);
  EXPECT_EQ(state, 4);
  char user[256], machine[256];
  int32_t version = 0;
  EXPECT_EQ(lock_GetUser(path.c_str(), user), 1);
  EXPECT_EQ(lock_GetMachine(path.c_str(), machine), 1);
  EXPECT_EQ(lock_GetVersion(path.c_str(), &version), 1);
  EXPECT_STREQ(user, "mapper");
  EXPECT_STREQ(machine, "OFFICE");
  EXPECT_EQ(version, 100);

  // Without a lock file a fresh one of this user is written.
  lock_Delete(path.c_str());
  EXPECT_EQ(lock_GetUser(path.c_str(), user), 0);
  EXPECT_STREQ(user, "");
  ASSERT_EQ(lock_SetState(path.c_str(), 6), 1);
  lock_GetState(path.c_str(), &state);
  EXPECT_EQ(state, 6);
  lock_GetUser(path.c_str(), user);
  EXPECT_STREQ(user, "Surveyor");
}

TEST_F(Lock, WaitingForABusyProjectGivesUpAfterSixPolls) {
  platform::ManualClock clock;
  platform::ScopedClock useClock(clock);
  corvex::EngineLock lock;
  std::string path = LockPath();
  struct Case {
    const char *word;
    const char *user;
    int forReading, forWriting;
    long sleptMs;
  } cases[] = {
      {"Locked for Write", "Surveyor", 0, 0, 2500},
      {"Locked for Read", "mapper", 0, 0, 2500},
      {"Locked", "mapper", 1, 0, 0},
      {"Locked", "Surveyor", 1, 1, 0},
      {"Open", "mapper", 1, 1, 0},
  };
  for (const Case &c : cases) {
    dir_.Write("job.plk", std::string("DunmerVale Lock File 100\n") + c.word + "\n" + c.user +
                              "\nFIELDPC\n\n");
    auto before = clock.Slept();
    EXPECT_EQ(lock_WaitUnlocked(path.c_str(), 0), c.forReading) << c.word;
    EXPECT_EQ((clock.Slept() - before).count(), c.sleptMs) << c.word;
    before = clock.Slept();
    EXPECT_EQ(lock_WaitUnlocked(path.c_str(), 1), c.forWriting) << c.word;
    EXPECT_EQ(lock_IsFree(path.c_str()), c.forWriting) << c.word;
  }
  lock_Delete(path.c_str());
  EXPECT_EQ(lock_IsFree(path.c_str()), 1);
}

// Runs `child` in a forked process that reports readiness through a pipe, keeps running
// until the parent closes its end of the second pipe, and then exits.
class Child {
public:
  template <class Work> explicit Child(Work work) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0)
      return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      char ok = work() ? 1 : 0;
      if (write(ready[1], &ok, 1) != 1)
        _exit(3);
      char c;
      while (read(release[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char ok = 0;
    ok_ = read(ready[0], &ok, 1) == 1 && ok == 1;
    close(ready[0]);
  }
  ~Child() { Finish(); }
  Child(const Child &) = delete;
  Child &operator=(const Child &) = delete;

  bool ok() const { return pid_ > 0 && ok_; }
  // Lets the child exit and waits for it; its exit status.
  int Finish() {
    if (release_ >= 0) {
      close(release_);
      release_ = -1;
    }
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return status_;
  }

private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool ok_ = false;
  int status_ = -1;
};

TEST_F(Lock, LockTakenByAnotherProcessIsAnotherUsers) {
  std::string path = LockPath();
  {
    // The other process runs the engine as another user and takes the lock.
    Child other([&] {
      int32_t done = 0, held = 0;
      const char mapper[] = "mapper";
      DN_ContextPutItem(nullptr, 0, sizeof mapper, mapper, &done);
      corvex::EngineLock lock;
      return lock_Acquire(path.c_str(), &held) == corvex::kAcquireTaken && held == 1;
    });
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(other.Finish(), 0);
  }
  int32_t state = 0, version = 0;
  char user[256], machine[256];
  std::string project = dir_ / "job.pro";
  ASSERT_EQ(DN_GetLockInfo(project.c_str(), &state, &version, user, machine), 0);
  EXPECT_EQ(state, 4);
  EXPECT_STREQ(user, "mapper");
  EXPECT_STREQ(machine, "FIELDPC");
  corvex::EngineLock lock;
  int32_t held = -1;
  EXPECT_EQ(lock_Acquire(path.c_str(), &held), corvex::kAcquireOther);
  EXPECT_EQ(lock_WaitUnlocked(path.c_str(), 0), 1); // may be read
  EXPECT_EQ(lock_IsFree(path.c_str()), 0);          // not written
}

TEST_F(Lock, LockFileHeldOpenByAnotherProcessIsBusy) {
  std::string path = LockPath();
  dir_.Write("job.plk", "DunmerVale Lock File 100\nOpen\nmapper\nOFFICE\n\n");
  // The other process is in the middle of writing the lock file.
  Child writer([&] {
    int fd = open(path.c_str(), O_WRONLY);
    return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
  });
  ASSERT_TRUE(writer.ok());

  platform::ManualClock clock;
  platform::ScopedClock useClock(clock);
  corvex::EngineLock lock;
  LockInfo info;
  EXPECT_EQ(lock_ReadFile(path.c_str(), &info), 2);
  EXPECT_EQ(clock.Slept(), std::chrono::milliseconds(500)); // one retry
  int32_t state = 0;
  EXPECT_EQ(lock_GetState(path.c_str(), &state), 0);
  EXPECT_EQ(state, 6);
  int32_t held = -1;
  EXPECT_EQ(lock_Acquire(path.c_str(), &held), corvex::kAcquireBusy);
  EXPECT_EQ(held, 0);
  EXPECT_EQ(lock_SetState(path.c_str(), 3), 0); // its lock is left alone
  LockInfo mine;
  lock_InitInfo(&mine);
  EXPECT_EQ(lock_WriteFile(path.c_str(), &mine), 2);
  EXPECT_EQ(lock_WaitUnlocked(path.c_str(), 0), 0);

  writer.Finish();
  EXPECT_EQ(lock_GetState(path.c_str(), &state), 1);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(ReadFile(path), "DunmerVale Lock File 100\nOpen\nmapper\nOFFICE\n\n");
}

TEST_F(Lock, LinksAreNotFollowed) {
  std::string target = dir_.Write("precious.txt", "keep me\n");
  std::filesystem::create_symlink(target, LockPath());
  platform::ManualClock clock;
  platform::ScopedClock useClock(clock);
  corvex::EngineLock lock;
  LockInfo info;
  lock_InitInfo(&info);
  EXPECT_EQ(lock_WriteFile(LockPath().c_str(), &info), 2);
  EXPECT_EQ(ReadFile(target), "keep me\n");
}

} // namespace
