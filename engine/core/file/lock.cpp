// Project lock file.
#include "core/file/lock.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/runtime/ctx.h"
#include "core/runtime/ini.h"
#include "core/runtime/path.h"
#include "corvex.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

constexpr char kHeader[] = "DunmerVale Lock File";
constexpr auto kRetryWait = std::chrono::milliseconds(500);
constexpr int kPolls = 6;
constexpr std::size_t kMaxLockFile = 4096; // a lock file is a few hundred bytes

void Wait() { platform::CurrentClock().Sleep(kRetryWait); }

void CopyText(char *out, std::size_t size, const std::string &text) {
  std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Item `type` of the current context as text: its bytes up to the terminating zero; empty
// when missing or too long for a lock field.
std::string ContextText(int32_t type) {
  const ContextItem *item = ctx_FindItem(ctx_GetCurrent(), type);
  if (!item)
    return {};
  const auto *data = reinterpret_cast<const char *>(item->data.data());
  std::size_t n = strnlen(data, item->data.size());
  if (n >= static_cast<std::size_t>(corvex::kLockUserLen))
    return {};
  return std::string(data, n);
}

// Opens the lock file for reading. Links and special files are refused, so a planted link
// cannot point the engine at another file. -1 when it cannot be opened now.
int OpenForReading(const char *path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0)
    return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

int OpenWithRetry(const char *path) {
  int fd = OpenForReading(path);
  if (fd < 0) {
    Wait();
    fd = OpenForReading(path);
  }
  return fd;
}

// A busy lock (being read or written) carries an advisory lock of its writer for as long as
// that state is the writer's: an open-file-description write lock over the whole file, which
// the kernel drops when the writer's process ends, however it ends. Other engines on this
// machine ask for it without taking anything.
void HoldBusy(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  fcntl(fd, F_OFD_SETLK, &lock);
}

// False only when the kernel says nobody holds the lock file's advisory lock; a file system
// that cannot tell counts as held.
bool WriterRuns(int fd) {
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0)
    return true;
  return lock.l_type != F_UNLCK;
}

bool IsBusy(int32_t state) { return state == corvex::kLockRead || state == corvex::kLockWrite; }

// The lock files this process has set busy, by path, each with the open file that holds
// its advisory lock. An entry goes when its lock file gets another state or is deleted.
std::mutex g_heldMutex;
std::map<std::string, int> g_held;

// Keeps `fd` (or none, -1) as the holder of `path`, closing the one held before.
void SetHolder(const char *path, int fd) {
  std::lock_guard guard(g_heldMutex);
  auto it = g_held.find(path);
  if (it != g_held.end()) {
    close(it->second);
    if (fd >= 0)
      it->second = fd;
    else
      g_held.erase(it);
  } else if (fd >= 0) {
    g_held.emplace(path, fd);
  }
}

void (*g_writeHook)(int step) = nullptr;

void Step(int step) {
  if (g_writeHook)
    g_writeHook(step);
}

// A new file beside `path` for its next contents; -1 when none can be made.
int CreateBeside(const char *path, std::string &name) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned tag = static_cast<unsigned>(getpid()) * 2654435761u ^
                   static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                   (counter.fetch_add(1) * 40503u);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "~%08x", tag);
    name = std::string(path) + suffix;
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0)
      return fd;
    if (errno != EEXIST)
      return -1;
  }
  return -1;
}

// Writes `text` beside `path` and renames it over the lock file, so that a reader sees the
// old lock file or the new one, never a part. A busy state is held until it is replaced.
bool Replace(const char *path, const std::string &text, bool busy) {
  struct stat st {};
  if (lstat(path, &st) == 0 && !S_ISREG(st.st_mode))
    return false; // a link or a special file is not replaced
  std::string temp;
  int fd = CreateBeside(path, temp);
  if (fd < 0)
    return false;
  Step(1);
  bool ok = fchmod(fd, platform::ReplacementMode(path)) == 0 && file_WriteAll(fd, text) && fsync(fd) == 0;
  if (ok && busy)
    HoldBusy(fd); // where the file system keeps no such locks, nobody can ask for it either
  Step(2);
  if (ok && rename(temp.c_str(), path) != 0)
    ok = false;
  if (!ok) {
    unlink(temp.c_str());
    close(fd);
    return false;
  }
  file_SyncFolder(path);
  SetHolder(path, busy ? fd : -1);
  if (!busy)
    close(fd);
  return true;
}

bool ReadAll(int fd, std::string &text) {
  char buffer[512];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    if (n == 0)
      return true;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMaxLockFile) {
      text.resize(kMaxLockFile);
      return true;
    }
  }
}

// The file's lines without their line feed (and a carriage return before it, as a lock
// written on Windows has); missing lines are empty.
std::vector<std::string> SplitLines(const std::string &text, std::size_t count) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (lines.size() < count && start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  lines.resize(count);
  return lines;
}

const char *StateWord(int32_t state) {
  switch (state) {
  case corvex::kLockMine:
  case corvex::kLockOther:
    return "Locked";
  case corvex::kLockRead:
    return "Locked for Read";
  case corvex::kLockWrite:
    return "Locked for Write";
  default:
    return "Open";
  }
}

int32_t ParseVersion(const std::string &line) {
  constexpr std::size_t n = sizeof kHeader - 1;
  if (line.compare(0, n, kHeader) != 0)
    return 0;
  return static_cast<int32_t>(std::strtol(line.c_str() + n, nullptr, 10));
}

} // namespace

void lock_MakeName(const char *projectPath, char *lockPath) {
  path_ChangeExt(projectPath, "plk", lockPath);
}

void lock_InitInfo(LockInfo *info) {
  *info = LockInfo{};
  info->version = corvex::kLockVersion;
  info->state = corvex::kLockMine;
  CopyText(info->user, sizeof info->user, ContextText(corvex::kItemUserName));
  CopyText(info->machine, sizeof info->machine, ContextText(corvex::kItemMachineName));
  std::time_t now = std::time(nullptr);
  std::tm local {};
  if (!localtime_r(&now, &local) ||
      std::strftime(info->time, sizeof info->time, "%a %b %e %H:%M:%S %Y\n", &local) == 0)
    info->time[0] = '\0';
}

namespace {

// The lock of `text` into `info`, which lock_InitInfo filled; `writerRuns` tells whether a
// process holds the file's advisory lock.
void ParseLock(const std::string &text, bool writerRuns, LockInfo *info) {
  // This user on this machine, as lock_InitInfo would write them.
  const std::string user = info->user;
  const std::string machine = info->machine;

  std::vector<std::string> lines = SplitLines(text, 5);
  info->version = ParseVersion(lines[0]);
  CopyText(info->user, sizeof info->user, lines[2]);
  CopyText(info->machine, sizeof info->machine, lines[3]);
  // The time line is kept as the C library writes it, with its own line feed.
  CopyText(info->time, sizeof info->time, lines[4].empty() ? lines[4] : lines[4] + "\n");
  const char *word = lines[1].c_str();
  if (strcasecmp(word, "Locked for Read") == 0)
    info->state = corvex::kLockRead;
  else if (strcasecmp(word, "Locked for Write") == 0)
    info->state = corvex::kLockWrite;
  else if (strcasecmp(word, "Locked") == 0)
    info->state = strcasecmp(info->user, user.c_str()) == 0 &&
                          strcasecmp(info->machine, machine.c_str()) == 0
                      ? corvex::kLockMine
                      : corvex::kLockOther;
  else
    info->state = corvex::kLockOpen;
  if (info->version < corvex::kLockVersion) {
    info->state = corvex::kLockOther;
    CopyText(info->user, sizeof info->user, "Unknown");
    CopyText(info->machine, sizeof info->machine, "Unknown");
  }
  // This user's busy lock on this machine whose writer has ended (it crashed or was killed
  // while reading or writing the project) no longer stands: the project is open. Another
  // user's or another machine's lock stands, as this machine cannot see its writer.
  if (IsBusy(info->state) && !writerRuns && strcasecmp(info->user, user.c_str()) == 0 &&
      strcasecmp(info->machine, machine.c_str()) == 0)
    info->state = corvex::kLockOpen;
}

std::string FormatLock(const LockInfo *info) {
  char first[64];
  std::snprintf(first, sizeof first, "%s %d\n", kHeader, static_cast<int>(info->version));
  std::string text = first;
  text += StateWord(info->state);
  text += '\n';
  text += std::string(info->user, strnlen(info->user, sizeof info->user)) + '\n';
  text += std::string(info->machine, strnlen(info->machine, sizeof info->machine)) + '\n';
  text += std::string(info->time, strnlen(info->time, sizeof info->time)) + '\n';
  return text;
}

int WriteText(const char *path, const std::string &text, bool busy) {
  if (Replace(path, text, busy))
    return 0;
  Wait();
  return Replace(path, text, busy) ? 0 : 2;
}

} // namespace

int lock_ReadFile(const char *path, LockInfo *info) {
  lock_InitInfo(info);
  struct stat st {};
  if (!path || !*path || (lstat(path, &st) != 0 && errno == ENOENT))
    return 1;
  int fd = OpenWithRetry(path);
  if (fd < 0)
    return 2;
  std::string text;
  bool ok = ReadAll(fd, text);
  // Asked now, while the file read is open: the answer belongs to these contents.
  const bool writerRuns = !ok || WriterRuns(fd);
  close(fd);
  if (!ok)
    return 2;
  ParseLock(text, writerRuns, info);
  return 0;
}

int lock_WriteFile(const char *path, const LockInfo *info) {
  if (!path || !*path)
    return 2;
  return WriteText(path, FormatLock(info), IsBusy(info->state));
}

void lock_SetWriteHook(void (*hook)(int step)) { g_writeHook = hook; }

int lock_GetState(const char *path, int32_t *state) {
  LockInfo info;
  int read = lock_ReadFile(path, &info);
  *state = read == 0 ? info.state : read == 2 ? corvex::kLockWrite : corvex::kLockOpen;
  return read == 0 ? 1 : 0;
}

int lock_SetState(const char *path, int32_t state) {
  LockInfo info;
  int read = lock_ReadFile(path, &info);
  if (read == 2) // it cannot be read: leave it alone
    return 0;
  info.state = state;
  return lock_WriteFile(path, &info) == 0 ? 1 : 0;
}

namespace {

// lock_Acquire; when the lock is to be taken and `busy` is a busy state, the lock file is
// written once, as lock_SetState(path, busy) would rewrite the lock just taken, and
// `taken` gets the state lock_GetState would have read of that lock (else it is left).
int Acquire(const char *path, int32_t *lockHeld, int32_t busy, int32_t *taken) {
  *lockHeld = 0;
  LockInfo info;
  int read = lock_ReadFile(path, &info);
  if (read == 2) // it cannot be read
    return corvex::kAcquireBusy;
  if (read == 0 && (info.state == corvex::kLockRead || info.state == corvex::kLockWrite))
    return corvex::kAcquireBusy;
  if (read == 0 && info.state == corvex::kLockOther)
    return corvex::kAcquireOther;
  if (!ini_GetLockFileOnOpen())
    return corvex::kAcquireFree;
  LockInfo fresh;
  lock_InitInfo(&fresh);
  if (!IsBusy(busy)) {
    if (lock_WriteFile(path, &fresh) != 0)
      return corvex::kAcquireUnwritable;
  } else {
    // The lock taken, as a read of it would give it back (it is not busy, so no writer
    // is asked for), in the busy state.
    LockInfo back;
    lock_InitInfo(&back);
    ParseLock(FormatLock(&fresh), false, &back);
    const int32_t state = back.state;
    back.state = busy;
    if (!path || !*path || WriteText(path, FormatLock(&back), true) != 0)
      return corvex::kAcquireUnwritable;
    *taken = state;
  }
  *lockHeld = 1;
  return corvex::kAcquireTaken;
}

} // namespace

int lock_Acquire(const char *path, int32_t *lockHeld) {
  return Acquire(path, lockHeld, corvex::kLockOpen, nullptr);
}

int lock_AcquireBusy(const char *path, int32_t *lockHeld, int32_t busy, int32_t *taken) {
  return Acquire(path, lockHeld, busy, taken);
}

int lock_WaitUnlocked(const char *path, int forWriting) {
  int32_t state = corvex::kLockOpen;
  for (int poll = 1;; ++poll) {
    lock_GetState(path, &state);
    if ((state != corvex::kLockRead && state != corvex::kLockWrite) || poll == kPolls)
      break;
    Wait();
  }
  if (state == corvex::kLockRead || state == corvex::kLockWrite)
    return 0;
  if (state == corvex::kLockOther)
    return forWriting ? 0 : 1;
  return 1;
}

int lock_IsFree(const char *path) { return lock_WaitUnlocked(path, 1); }

int lock_GetUser(const char *path, char *user) {
  LockInfo info;
  user[0] = '\0';
  if (lock_ReadFile(path, &info) != 0)
    return 0;
  CopyText(user, corvex::kLockUserLen, info.user);
  return 1;
}

int lock_GetMachine(const char *path, char *machine) {
  LockInfo info;
  machine[0] = '\0';
  if (lock_ReadFile(path, &info) != 0)
    return 0;
  CopyText(machine, corvex::kLockUserLen, info.machine);
  return 1;
}

int lock_GetVersion(const char *path, int32_t *version) {
  LockInfo info;
  *version = 0;
  if (lock_ReadFile(path, &info) != 0)
    return 0;
  *version = info.version;
  return 1;
}

void lock_Delete(const char *path) {
  if (path && *path) {
    unlink(path);
    SetHolder(path, -1);
  }
}

extern "C" {

CORVEX_API int DN_GetLockInfo(const char *projectPath, int32_t *state, int32_t *version,
                              char *user, char *machine) {
  return corvex::Export([&] {
    if (!projectPath || !state || !version || !user || !machine ||
        std::strlen(projectPath) >= static_cast<std::size_t>(corvex::kPathLen))
      return -1;
    char lockPath[corvex::kPathLen];
    lock_MakeName(projectPath, lockPath);
    LockInfo info;
    int read = lock_ReadFile(lockPath, &info);
    *state = read == 0 ? info.state : read == 2 ? corvex::kLockWrite : corvex::kLockOpen;
    *version = read == 0 ? info.version : 0;
    user[0] = machine[0] = '\0';
    if (read == 0) {
      CopyText(user, corvex::kLockUserLen, info.user);
      CopyText(machine, corvex::kLockUserLen, info.machine);
    }
    return 0;
  });
}

} // extern "C"
