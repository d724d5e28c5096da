// Project lock file: its text, the states read back, taking the lock, waiting while a
// project is busy, and a second process holding the lock.
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <poll.h>
#include <random>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/runtime/ctx.h"
#include "core/runtime/engine.h"
#include "core/runtime/ini.h"
#include "core/file/lock.h"
#include "core/records/rec.h"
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
    // Written on another machine, so that the busy ones stand without a writer here.
    dir_.Write("job.plk", std::string("DunmerVale Lock File 100\n") + c.word + "\n" + c.user +
                              "\nOFFICE\n\n");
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

// Taking the lock straight into a busy state writes what taking it and then setting the
// state writes, and answers the state read between the two, for awkward user and machine
// items too; an answer that takes nothing writes nothing.
TEST_F(Lock, AcquireBusyWritesWhatAcquireAndSetStateWrite) {
  corvex::EngineLock lock;
  std::string keep = LockPath();
  const char *path = keep.c_str();
  struct Items {
    std::string user, machine;
  } items[] = {{"Surveyor", "FIELDPC"},
               {"", ""},
               {"user\r", "PC\r\r"},
               {"two\nlines", "FIELDPC"},
               {"Surveyor", "two\nlines\nmore"},
               {std::string(255, 'u'), std::string(255, 'm')},
               {std::string(256, 'u'), "FIELDPC"}};
  for (const Items &it : items) {
    SetItem(0, it.user);
    SetItem(2, it.machine);
    for (int32_t busy : {corvex::kLockRead, corvex::kLockWrite}) {
      // Twice at most: the two ways may take their time in different seconds.
      std::string reference, fast;
      int32_t before = -1, taken = -1, heldReference = -1, heldFast = -1;
      for (int attempt = 0; attempt < 2 && (attempt == 0 || fast != reference); ++attempt) {
        lock_Delete(path);
        ASSERT_EQ(lock_Acquire(path, &heldReference), corvex::kAcquireTaken);
        lock_GetState(path, &before);
        ASSERT_EQ(lock_SetState(path, busy), 1);
        reference = ReadFile(keep);
        lock_Delete(path);
        ASSERT_EQ(lock_AcquireBusy(path, &heldFast, busy, &taken), corvex::kAcquireTaken);
        fast = ReadFile(keep);
      }
      EXPECT_EQ(fast, reference) << it.user.size() << " " << busy;
      EXPECT_EQ(taken, before) << it.user.size() << " " << busy;
      EXPECT_EQ(heldFast, 1);
      int32_t state = 0;
      lock_GetState(path, &state);
      EXPECT_EQ(state, busy); // held by this process
    }
  }
  lock_Delete(path);

  // Not taken: another user's lock, a busy one, the option off.
  SetItem(0, "Surveyor");
  SetItem(2, "FIELDPC");
  for (const char *word : {"Locked", "Locked for Write"}) {
    const std::string text = std::string("DunmerVale Lock File 100\n") + word + "\nmapper\nOFFICE\n\n";
    dir_.Write("job.plk", text);
    int32_t held = -1, taken = -7;
    EXPECT_NE(lock_AcquireBusy(path, &held, corvex::kLockWrite, &taken), corvex::kAcquireTaken);
    EXPECT_EQ(held, 0);
    EXPECT_EQ(taken, -7);
    EXPECT_EQ(ReadFile(keep), text);
  }
  lock_Delete(path);
  SetLockOnOpen(0);
  int32_t held = -1, taken = -7;
  EXPECT_EQ(lock_AcquireBusy(path, &held, corvex::kLockWrite, &taken), corvex::kAcquireFree);
  EXPECT_EQ(taken, -7);
  EXPECT_FALSE(std::filesystem::exists(keep));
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

// The lock file is replaced by a new one beside it: it keeps its permissions, and a new
// lock file gets 0666 less the umask.
TEST_F(Lock, AReplacedLockFileKeepsItsMode) {
  corvex::EngineLock lock;
  const std::string path = LockPath();
  const mode_t mask = umask(022);
  const auto mode = [&path] {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  };
  ASSERT_EQ(lock_SetState(path.c_str(), 5), 1);
  EXPECT_EQ(mode(), 0644);
  ASSERT_EQ(chmod(path.c_str(), 0664), 0);
  ASSERT_EQ(lock_SetState(path.c_str(), 6), 1);
  EXPECT_EQ(mode(), 0664);
  umask(mask);
}

TEST_F(Lock, WaitingForABusyProjectGivesUpAfterSixPolls) {
  platform::ManualClock clock;
  platform::ScopedClock useClock(clock);
  corvex::EngineLock lock;
  std::string path = LockPath();
  struct Case {
    const char *word;
    const char *user;
    const char *machine;
    int forReading, forWriting;
    long sleptMs;
  } cases[] = {
      {"Locked for Write", "Surveyor", "OFFICE", 0, 0, 2500},
      {"Locked for Read", "mapper", "FIELDPC", 0, 0, 2500},
      // This user's busy lock on this machine with no writer holding it: left by a crash.
      {"Locked for Write", "surveyor", "FIELDPC", 1, 1, 0},
      {"Locked for Read", "Surveyor", "FIELDPC", 1, 1, 0},
      {"Locked", "mapper", "FIELDPC", 1, 0, 0},
      {"Locked", "Surveyor", "FIELDPC", 1, 1, 0},
      {"Open", "mapper", "FIELDPC", 1, 1, 0},
  };
  for (const Case &c : cases) {
    dir_.Write("job.plk", std::string("DunmerVale Lock File 100\n") + c.word + "\n" + c.user +
                              "\n" + c.machine + "\n\n");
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

// A forked process that runs `work` and stays until it is killed; its pid.
template <class Work> pid_t Spawn(Work work) {
  pid_t pid = fork();
  if (pid == 0) {
    work();
    for (;;)
      pause();
  }
  return pid;
}

void KillAndWait(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

// Reads one byte from the pipe, waiting at most `ms`; false when none came.
bool Await(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  char c;
  return poll(&p, 1, ms) == 1 && read(fd, &c, 1) == 1;
}

// A process that set the project busy and was then killed leaves a busy lock file behind; it
// no longer blocks this user on this machine, but another user's or another machine's does.
TEST_F(Lock, BusyLockOfAKilledWriterBlocksOnlyOthers) {
  std::string path = LockPath();
  std::string project = dir_ / "job.pro";
  struct Case {
    const char *user, *machine;
    int32_t state;
    int32_t stateAfterKill;
  } cases[] = {
      {"Surveyor", "FIELDPC", 6, 1},
      {"SURVEYOR", "fieldpc", 5, 1},
      {"mapper", "FIELDPC", 6, 6},
      {"Surveyor", "OFFICE", 5, 5},
  };
  for (const Case &c : cases) {
    lock_Delete(path.c_str());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = Spawn([&] {
      int32_t done = 0;
      DN_ContextPutItem(nullptr, 0, static_cast<int32_t>(std::strlen(c.user) + 1), c.user, &done);
      DN_ContextPutItem(nullptr, 2, static_cast<int32_t>(std::strlen(c.machine) + 1), c.machine,
                        &done);
      corvex::EngineLock lock;
      char ok = lock_SetState(path.c_str(), c.state) == 1 ? 1 : 0;
      if (write(ready[1], &ok, 1) != 1)
        _exit(3);
    });
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Await(ready[0], 5000)) << c.user;
    close(ready[0]);
    close(ready[1]);

    platform::ManualClock clock;
    platform::ScopedClock useClock(clock);
    int32_t state = 0, version = 0;
    char user[256], machine[256];
    {
      // While its writer runs, the lock stands for everybody.
      corvex::EngineLock lock;
      EXPECT_EQ(lock_WaitUnlocked(path.c_str(), 0), 0) << c.user;
      EXPECT_EQ(clock.Slept(), std::chrono::milliseconds(2500));
    }
    KillAndWait(pid);
    ASSERT_EQ(DN_GetLockInfo(project.c_str(), &state, &version, user, machine), 0);
    EXPECT_EQ(state, c.stateAfterKill) << c.user << " " << c.machine;
    EXPECT_STREQ(user, c.user);
    corvex::EngineLock lock;
    auto before = clock.Slept();
    int free = c.stateAfterKill == 1 ? 1 : 0;
    EXPECT_EQ(lock_WaitUnlocked(path.c_str(), 0), free) << c.user << " " << c.machine;
    EXPECT_EQ(lock_IsFree(path.c_str()), free) << c.user << " " << c.machine;
    EXPECT_EQ((clock.Slept() - before).count(), free ? 0 : 5000) << c.user << " " << c.machine;
    int32_t held = -1;
    EXPECT_EQ(lock_Acquire(path.c_str(), &held), free ? corvex::kAcquireTaken : corvex::kAcquireBusy);
  }
}

// A writer killed while it writes the lock file leaves the old lock file whole (or none, when
// there was none): never an empty or half-written one.
int g_hookPipe = -1;
int g_hookStep = 0;
void StopAtStep(int step) {
  if (step != g_hookStep)
    return;
  char c = 1;
  if (write(g_hookPipe, &c, 1) != 1)
    _exit(3);
  for (;;)
    pause();
}

TEST_F(Lock, WriterKilledWhileWritingTheLockFileLeavesTheOldOne) {
  std::string path = LockPath();
  const std::string old = "DunmerVale Lock File 100\nLocked\nSurveyor\nFIELDPC\nMon Jan  1\n";
  for (bool existed : {true, false}) {
    for (int step : {1, 2}) {
      lock_Delete(path.c_str());
      if (existed)
        dir_.Write("job.plk", old);
      int ready[2];
      ASSERT_EQ(pipe(ready), 0);
      g_hookPipe = ready[1];
      g_hookStep = step;
      pid_t pid = Spawn([&] {
        lock_SetWriteHook(StopAtStep);
        corvex::EngineLock lock;
        lock_SetState(path.c_str(), corvex::kLockWrite);
      });
      ASSERT_GT(pid, 0);
      ASSERT_TRUE(Await(ready[0], 5000)) << step;
      KillAndWait(pid);
      close(ready[0]);
      close(ready[1]);
      corvex::EngineLock lock;
      int32_t state = 0;
      if (existed) {
        EXPECT_EQ(ReadFile(path), old) << step;
        EXPECT_EQ(lock_GetState(path.c_str(), &state), 1);
        EXPECT_EQ(state, corvex::kLockMine) << step;
      } else {
        EXPECT_FALSE(std::filesystem::exists(path)) << step;
        EXPECT_EQ(lock_GetState(path.c_str(), &state), 0);
        EXPECT_EQ(state, corvex::kLockOpen) << step;
      }
      // The next write replaces it as usual.
      EXPECT_EQ(lock_SetState(path.c_str(), corvex::kLockRead), 1);
      EXPECT_EQ(ReadFile(path).substr(25, 16), "Locked for Read\n");
      lock_Delete(path.c_str());
    }
  }
}

// Repeated saves of a project killed at random moments: the project file is always whole,
// and the next open and save go ahead at once.
TEST_F(Lock, ProjectSavesKilledAtRandomLeaveAProjectThatOpensAtOnce) {
  std::string project = dir_ / "job.pro";
  std::string path = LockPath();
  constexpr int kPoints = 2000;
  for (int i = 0; i < kPoints; ++i) {
    int32_t point = 0, record = 0;
    ASSERT_EQ(DN_NewPtRec(i, 2.0 * i, 0.5, 0, 0, i + 1, &point, &record), 0);
    std::string name = "KERB " + std::to_string(i);
    ASSERT_EQ(DN_PutRecName(record, static_cast<int32_t>(name.size()), name.c_str()), 0);
  }
  int32_t lockState = 0;
  ASSERT_EQ(DN_WriteProject(0, project.c_str(), &lockState), 0);
  std::mt19937 random(29);
  int sawWriting = 0;
  for (int trial = 0; trial < 8; ++trial) {
    // The project is the child's alone: this process leaves it first.
    ASSERT_EQ(DN_NewProject("", &lockState), 0);
    pid_t pid = Spawn([&] {
      int32_t state = 0;
      if (DN_ReadProject(project.c_str(), &state) != 0)
        _exit(3);
      for (int n = 0;; ++n) {
        int32_t point = 0, record = 0;
        DN_NewPtRec(n, n, 0, 0, 0, kPoints + 1 + n, &point, &record);
        DN_WriteProject(0, project.c_str(), &state);
      }
    });
    ASSERT_GT(pid, 0);
    // Kill it while it writes, a random moment after it has set the lock.
    for (int wait = 0; wait < 5000; ++wait) {
      std::string text = ReadFile(path);
      if (text.find("Locked for Write") != std::string::npos)
        break;
      usleep(1000);
    }
    if (ReadFile(path).find("Locked for Write") != std::string::npos)
      ++sawWriting;
    usleep(std::uniform_int_distribution<int>(0, 20000)(random));
    KillAndWait(pid);

    platform::ManualClock clock;
    platform::ScopedClock useClock(clock);
    ASSERT_EQ(DN_ReadProject(project.c_str(), &lockState), 0) << trial;
    EXPECT_EQ(clock.Slept().count(), 0) << trial;
    int32_t state = 0;
    {
      corvex::EngineLock lock;
      EXPECT_GE(rec_HighWater(), kPoints) << trial;
      lock_GetState(path.c_str(), &state);
    }
    EXPECT_EQ(state, corvex::kLockMine) << trial;
    ASSERT_EQ(DN_WriteProject(0, project.c_str(), &lockState), 0) << trial;
    EXPECT_EQ(clock.Slept().count(), 0) << trial;
  }
  EXPECT_GT(sawWriting, 0);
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
