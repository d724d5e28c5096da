// Engine lock, engine and support directories, and the frame of every engine export.
#pragma once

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

// The frame of an engine export: take the lock, refuse without a current project (no
// out-parameter is written then), run `work`, release the lock once on every path.
// `work` returns 0 or -1; an exception becomes -1.
template <class Work> int Export(Work &&work) noexcept {
  EngineLock lock;
  if (!HasCurrentProject())
    return -1;
  try {
    return work();
  } catch (...) {
    return -1;
  }
}

// The frame of an export that changes settings, tables or project state: as Export, with
// the notification bits cleared before the work and delivered with `reason` after it.
template <class Work> int ExportNotify(int reason, Work &&work) noexcept {
  EngineLock lock;
  if (!HasCurrentProject())
    return -1;
  try {
    NotifyScope notify(reason);
    return work();
  } catch (...) {
    return -1;
  }
}

} // namespace corvex
