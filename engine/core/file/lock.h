// Project lock file: a small text file beside each project (extension "plk") naming the
// user and machine that hold the project and whether it is being read or written.
//
// The lock is advisory: it names the user and machine the host put into the context items
// and only coordinates engines that honour it. A lock file is written beside itself and
// renamed over the old one, so a reader sees one whole lock file or the other; opening it
// is tried once more after 500 ms. While a lock says the project is being read or written,
// its writer holds an advisory lock on it: a busy lock of this user on this machine whose
// writer has ended (a crash) reads as open.
#pragma once

#include <cstdint>

#include "core/runtime/engine.h"

namespace corvex {

constexpr int32_t kLockVersion = 100;

// Lock states.
enum LockState : int32_t {
  kLockOpen = 1,       // no lock (also when no lock file exists)
  kLockUnwritable = 2, // the lock file cannot be written
  kLockMine = 3,       // locked by this user on this machine
  kLockOther = 4,      // locked by another user (or an older lock file)
  kLockRead = 5,       // being read
  kLockWrite = 6,      // being written
};

// Answers of lock_Acquire.
enum LockAcquire : int {
  kAcquireTaken = 0,      // lock file written for this user (lockHeld 1)
  kAcquireFree = 1,       // free; LockFileOnOpen is off, so nothing was written
  kAcquireUnwritable = 2, // the lock file cannot be written
  kAcquireBusy = 3,       // being read or written
  kAcquireOther = 4,      // locked by another user
};

constexpr int kLockUserLen = 256;
constexpr int kLockTimeLen = 128;

} // namespace corvex

struct LockInfo {
  int32_t version = 0;
  int32_t state = 0;
  char user[corvex::kLockUserLen] = {};
  char machine[corvex::kLockUserLen] = {};
  char time[corvex::kLockTimeLen] = {};
};

// The project path with its extension replaced by "plk" (kPathLen bytes).
void lock_MakeName(const char *projectPath, char *lockPath);
// Version 100, state 3, user and machine from items 0 and 2 of the current context (empty
// when missing or 256 bytes or longer), the local time as text ending in a line feed.
void lock_InitInfo(LockInfo *info);
// 0 read, 1 no file, 2 cannot be opened after the retry.
int lock_ReadFile(const char *path, LockInfo *info);
// 0 written, 2 cannot be written after the retry.
int lock_WriteFile(const char *path, const LockInfo *info);
// Test seam: called by lock_WriteFile with step 1 once the new file beside the lock file
// exists (still empty) and step 2 once it is written, before it replaces the lock file.
void lock_SetWriteHook(void (*hook)(int step));
// 1 when a lock file was read. The state is 1 without a lock file, and 6 (busy) when the
// lock file exists but cannot be opened.
int lock_GetState(const char *path, int32_t *state);
// Writes the state into the lock file, keeping its user, machine and time (a fresh lock
// when there is none); 1 written, 0 not.
int lock_SetState(const char *path, int32_t state);
// Takes the lock for this user when the INI option LockFileOnOpen is set (LockAcquire).
int lock_Acquire(const char *path, int32_t *lockHeld);
// lock_Acquire, then lock_GetState and lock_SetState(path, busy) with one write of the lock
// file: when the lock is taken (kAcquireTaken) it is written in the busy state `busy` at
// once, holding the same user, machine and time, and `taken` gets the state lock_GetState
// would have read before the busy state was set. Any other answer writes nothing and leaves
// `taken` alone.
int lock_AcquireBusy(const char *path, int32_t *lockHeld, int32_t busy, int32_t *taken);
// Polls up to 6 times, waiting 500 ms after each poll that finds the project busy; then
// 0 when still busy or (forWriting) locked by another user, else 1.
int lock_WaitUnlocked(const char *path, int forWriting);
// lock_WaitUnlocked(path, 1): 1 when the project may be written.
int lock_IsFree(const char *path);
// The field of the lock file; 1 when it was read (empty or 0 otherwise).
int lock_GetUser(const char *path, char *user);
int lock_GetMachine(const char *path, char *machine);
int lock_GetVersion(const char *path, int32_t *version);
// Deletes the lock file when the path is not empty.
void lock_Delete(const char *path);
