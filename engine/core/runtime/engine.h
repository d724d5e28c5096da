// Engine lock, engine and support directories, and the shell of every engine export.
#pragma once

#include <cstdint>
#include <exception>
#include <new>

namespace corvex {
constexpr int kPathLen = 256; // fixed width of every path the engine keeps
}

// The one re-entrant engine lock, created when the library is loaded.
void engine_InitCriticalSection();
void engine_DeleteCriticalSection();
void engine_EnterCriticalSection();
void engine_LeaveCriticalSection();
// 1 when the calling thread got the lock without waiting (it must then leave it).
int engine_TryEnterCriticalSection();
// How often the lock was taken so far (re-entries too): unchanged over a stretch of work,
// no export ran in it, from a host callback or another thread. Only for the lock's holder.
uint64_t engine_LockTakenCount();

// What the export shell calls (host.h, dn_db.h).
struct ProjectFileBlock;
void notify_ClearBits();
void notify_Flush(int reason);
ProjectFileBlock *dn_db_MarkDirty();
int host_ReportError(const int32_t *code, const void *data, const char *module, int line);

// Directory of the engine library, without a trailing separator.
void path_SetEngineDir(const char *dir);
const char *path_GetEngineDir();
// Support directories (';'-separated), without a trailing separator.
void path_SetSupportDir(const char *dirs);
const char *path_GetSupportDir();
// Directory of the loaded file that holds `address` (dladdr), with a trailing '/';
// empty when it cannot be found. `out` holds corvex::kPathLen bytes.
int path_ModuleDirOf(const void *address, char *out);

namespace corvex {

// Holds the engine lock for its scope.
class EngineLock {
public:
  EngineLock() { engine_EnterCriticalSection(); }
  ~EngineLock() { engine_LeaveCriticalSection(); }
  EngineLock(const EngineLock &) = delete;
  EngineLock &operator=(const EngineLock &) = delete;
};

bool HasCurrentProject(); // see slot.h

// Clears the pending notification bits on entry and delivers them with `reason` when it
// goes out of scope (on every path).
class NotifyScope {
public:
  explicit NotifyScope(int reason);
  ~NotifyScope();
  NotifyScope(const NotifyScope &) = delete;
  NotifyScope &operator=(const NotifyScope &) = delete;

private:
  int reason_;
};

// ---- The export shell: every exported function runs through Shell.
//
// In this order: take the engine lock (re-entrant: a host callback may call exports
// again); refuse without a current project (after locking, so no other thread can free the
// project in between; no out-parameter is written then); clear the notification bits;
// run `work`; mark the project dirty; deliver the raised bits with `reason`; release the
// lock once on every path. `work` returns the export's result (0, -1 or a count of its
// own), or kRefused when an argument check fails: the export then gives -1 and neither
// marks the project dirty nor delivers notifications. An exception becomes -1.
enum ShellFlags : unsigned {
  kNeedsProject = 1u, // -1 at once when no project is current
  kClearBits = 2u,    // notification bits cleared before the work
  kMarkDirty = 4u,    // dirty counter incremented after the work
  kFlushBits = 8u,    // raised bits delivered after the work
};

constexpr int kRefused = INT32_MIN; // a value no export gives as its own result

template <class Work> int Shell(unsigned flags, int reason, Work &&work) noexcept {
  EngineLock lock;
  if ((flags & kNeedsProject) && !HasCurrentProject())
    return -1;
  if (flags & kClearBits)
    notify_ClearBits();
  int result = -1;
  try {
    result = work();
  } catch (...) {
    result = -1;
  }
  if (result == kRefused)
    return -1;
  if (flags & kMarkDirty)
    dn_db_MarkDirty();
  if (flags & kFlushBits)
    notify_Flush(reason);
  return result;
}

// The plain export: lock and project test.
template <class Work> int Export(Work &&work) noexcept {
  return Shell(kNeedsProject, 0, static_cast<Work &&>(work));
}

// Settings and table setters: bits cleared before the work and delivered with `reason`
// after it.
template <class Work> int ExportNotify(int reason, Work &&work) noexcept {
  return Shell(kNeedsProject | kClearBits | kFlushBits, reason, static_cast<Work &&>(work));
}

// Setters of project settings that count as a change: as ExportNotify, with the dirty mark.
template <class Work> int ExportNotifyDirty(int reason, Work &&work) noexcept {
  return Shell(kNeedsProject | kClearBits | kMarkDirty | kFlushBits, reason,
               static_cast<Work &&>(work));
}

// Exports usable before any project exists (context creation and destruction, host
// registrations): the lock without the project test.
template <class Work> int ExportAnyTime(Work &&work) noexcept {
  return Shell(0u, 0, static_cast<Work &&>(work));
}

// Reporting exports end with this: the code (also 0) goes to the host's error callback with
// the family's source tag and the call site's line; 0 when the code is 0, else -1. The
// callback's answer never changes the result.
inline int ReportCode(int32_t code, const char *tag, int line) {
  host_ReportError(&code, nullptr, tag, line);
  return code == 0 ? 0 : -1;
}

} // namespace corvex
