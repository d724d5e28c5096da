// Engine state: library load and unload, the engine lock, the engine and support
// directories, the main and file blocks of a project and the core exports.
#include "core/runtime/str.h"
#include "core/file/dn_db.h"

#include <dlfcn.h>
#include <limits.h>
#include <mutex>
#include <optional>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "core/runtime/host.h"
#include "core/runtime/ini.h"
#include "core/records/rec.h"
#include "core/runtime/undo.h"
#include "corvex.h"

namespace {

constexpr int32_t kEngineVersion = 423;

// Optional, so the mutex exists only between engine_InitCriticalSection and
// engine_DeleteCriticalSection; entering, trying and leaving all need it to exist. Recursive, so
// the thread that holds it may enter again, and each successful enter or try needs its own leave.
std::optional<std::recursive_mutex> g_lock;
uint64_t g_lockTaken = 0; // changed and read only by the holder of g_lock
char g_engineDir[corvex::kPathLen] = {};
char g_supportDir[corvex::kPathLen] = {};

// Copies at most 255 characters and drops one trailing separator.
void SetDir(char *dir, const char *text) {
  str_CopyCut(dir, corvex::kPathLen, text);
  std::size_t n = strlen(dir);
  // Only one separator goes: "/opt/app/" becomes "/opt/app", while "/" alone becomes the empty
  // string.
  if (n > 0 && (dir[n - 1] == '/' || dir[n - 1] == '\\'))
    dir[n - 1] = '\0';
}

// Library load and unload.
__attribute__((constructor)) void EngineLoad() {
  // Runs while the library loads, possibly before other static initialisers. That works because
  // g_lock and the directory buffers are constant-initialised, so no later initialiser wipes what
  // is set here.
  engine_InitCriticalSection();
  char dir[corvex::kPathLen];
  // The address of an engine function finds the module that holds the engine, which may differ
  // from the host program. On failure dir is empty, and so is the engine directory.
  path_ModuleDirOf(reinterpret_cast<const void *>(&engine_EnterCriticalSection), dir);
  path_SetEngineDir(dir);
}

__attribute__((destructor)) void EngineUnload() { engine_DeleteCriticalSection(); }

} // namespace

void engine_InitCriticalSection() {
  // A repeated call keeps the existing mutex; emplacing again would destroy one that may be held.
  if (!g_lock)
    g_lock.emplace();
}

void engine_DeleteCriticalSection() { g_lock.reset(); }

void engine_EnterCriticalSection() {
  g_lock->lock();
  ++g_lockTaken;
}

void engine_LeaveCriticalSection() { g_lock->unlock(); }

// Also succeeds when the calling thread already holds the lock. Only an answer of 1 must be paired
// with a leave.
int engine_TryEnterCriticalSection() {
  if (!g_lock->try_lock())
    return 0;
  ++g_lockTaken;
  return 1;
}

// Read this while holding the lock, as the counter is a plain integer. Nested entries count too:
// entering twice on one thread adds 2.
uint64_t engine_LockTakenCount() { return g_lockTaken; }

void path_SetEngineDir(const char *dir) { SetDir(g_engineDir, dir); }

const char *path_GetEngineDir() { return g_engineDir; }

void path_SetSupportDir(const char *dirs) { SetDir(g_supportDir, dirs); }

const char *path_GetSupportDir() { return g_supportDir; }

int path_ModuleDirOf(const void *address, char *out) {
  out[0] = '\0';
  Dl_info info{};
  char file[PATH_MAX] = {};
  if (dladdr(address, &info) && info.dli_fname && strchr(info.dli_fname, '/')) {
    // Resolves symbolic links, so the directory is that of the real library file rather than of a
    // link to it.
    if (!realpath(info.dli_fname, file))
      return 0;
  } else {
    // The main program (the engine linked into it) has no file name of its own here.
    ssize_t n = readlink("/proc/self/exe", file, sizeof file - 1);
    if (n <= 0)
      return 0;
    // readlink does not terminate its result; the size passed above leaves room for this zero.
    file[n] = '\0';
  }
  char *slash = strrchr(file, '/');
  if (!slash)
    return 0;
  // The length includes the slash: for "/opt/app/libx.so" the last slash is at index 8, so 9
  // characters are copied, giving "/opt/app/".
  std::size_t length = static_cast<std::size_t>(slash - file) + 1;
  // A directory that does not fit with its terminator is refused, since a cut path would name
  // another place; out stays empty.
  if (length >= corvex::kPathLen)
    return 0;
  memcpy(out, file, length);
  out[length] = '\0';
  return 1;
}

int dn_db_AllocMainState(ProjectState *state) {
  return corvex::AllocBlock<ProjectMainBlock>(state, corvex::kMainBlock, corvex::kMainBlockOwner);
}

void dn_db_FreeMainState(ProjectState *state) {
  corvex::FreeBlock<ProjectMainBlock>(state, corvex::kMainBlockOwner, corvex::kMainBlock);
}

int dn_db_AllocFileState(ProjectState *state) {
  return corvex::AllocBlock<ProjectFileBlock>(state, corvex::kFileBlock);
}

void dn_db_FreeFileState(ProjectState *state) {
  corvex::FreeBlock<ProjectFileBlock>(state, corvex::kFileBlock);
}


ProjectFileBlock *dn_db_File() { return corvex::CurrentBlock<ProjectFileBlock>(corvex::kFileBlock); }

int slot_InitProject() {
  ProjectFileBlock *file = dn_db_File();
  if (!file)
    return -1;
  // Bits left from before must go first, or the flush below would deliver them along with those of
  // this initialisation.
  notify_ClearBits();
  file->lockHeld = 0;
  file->lockPath[0] = '\0';
  file->dirty = 0;
  int32_t error = 0;
  // Only the return value decides; the error code is not looked at. On -1 the flush is skipped.
  if (ini_ReadEngineSettings(0, &error) == -1)
    return -1;
  notify_Flush(0);
  return 0;
}

int dn_db_FreeProjectData() {
  dn_db_ResetProject();
  undo_Init(0);
  dn_db_FreeProject();
  rec_FreeTable();
  return 0;
}

ProjectFileBlock *dn_db_MarkDirty() {
  ProjectFileBlock *file = dn_db_File();
  // Counts changes instead of setting a flag. Without a current project nothing is counted and the
  // caller gets null.
  if (file)
    ++file->dirty;
  return file;
}

int dn_db_GetDirty() {
  ProjectFileBlock *file = dn_db_File();
  return file ? file->dirty : 0;
}

void dn_db_ClearDirty() {
  if (ProjectFileBlock *file = dn_db_File())
    file->dirty = 0;
}

void dn_db_GetProjectPath(char *out) {
  out[0] = '\0';
  if (ProjectMainBlock *main = dn_db_Main())
    str_CopyCut(out, corvex::kPathLen, main->projectPath);
}

void dn_db_SetProjectPath(const char *path) {
  ProjectMainBlock *main = dn_db_Main();
  if (!main)
    return;
  str_CopyCut(main->projectPath, corvex::kPathLen, path);
}

extern "C" {

CORVEX_API int DN_NoOP(void) {
  return corvex::Export([] { return 0; });
}

CORVEX_API int DN_GetEngineVersion(int32_t *version) {
  return corvex::Export([&] {
    if (!version)
      return -1;
    *version = kEngineVersion;
    return 0;
  });
}

CORVEX_API int DN_GetDbaseVersion(int32_t *version) {
  return corvex::Export([&] {
    if (!version)
      return -1;
    *version = dn_db_Main()->dbaseVersion;
    return 0;
  });
}

CORVEX_API int DN_SetAppVersion(int16_t major, int16_t minor) {
  return corvex::Export([&] {
    ProjectMainBlock *main = dn_db_Main();
    main->appVersionMajor = major;
    main->appVersionMinor = minor;
    return 0;
  });
}

CORVEX_API int DN_IsProjectDirty(int32_t *dirty) {
  return corvex::Export([&] {
    if (!dirty)
      return -1;
    *dirty = dn_db_GetDirty();
    return 0;
  });
}

// Replaces the counter instead of adding to it: after a value of 5, the next dn_db_MarkDirty makes
// it 6.
CORVEX_API int DN_SetDirtyFlag(int32_t value) {
  return corvex::Export([&] {
    dn_db_File()->dirty = value;
    return 0;
  });
}

CORVEX_API int DN_UpdateIni(void) {
  return corvex::ExportNotify(0, [] {
    int32_t error = 0;
    ini_ReadEngineSettings(1, &error);
    return 0;
  });
}

CORVEX_API int DN_ReadIni(const char *section, const char *key, int32_t size, int32_t *length,
                          char *buffer) {
  return corvex::Export([&] {
    // The result of the read travels through length, so it is the one pointer required here.
    if (!length)
      return -1;
    *length = ini_ReadServerKey(section, key, buffer, size);
    return 0;
  });
}

CORVEX_API int DN_WriteIni(const char *section, const char *key, int32_t /*unused*/,
                           const char *value, int32_t *result) {
  return corvex::ExportNotify(0, [&] {
    // The write happens whether or not the caller passes result, which is the only way its outcome
    // is reported.
    int written = ini_WriteServerKey(section, key, value);
    if (result)
      *result = written;
    return 0;
  });
}

} // extern "C"
