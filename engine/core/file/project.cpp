// Project life cycle: new, read (whole, tolerating another user's lock, partial, settings
// only, header only), write, compress and close, with the lock file around each step, and
// the project's name, title, active record and user settings.
#include "core/runtime/str.h"
#include "core/file/project.h"

#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file/autosave.h"
#include "core/runtime/ctx.h"
#include "core/file/dn_db.h"
#include "core/runtime/host.h"
#include "core/runtime/ini.h"
#include "core/file/lock.h"
#include "core/runtime/path.h"
#include "core/file/project_defaults.h"
#include "core/file/project_file.h"
#include "core/records/style.h"
#include "core/records/rec.h"
#include "core/file/reffile.h"
#include "core/runtime/settings.h"
#include "core/runtime/undo.h"
#include "corvex.h"

namespace {

constexpr char kModule[] = "dn_db";
constexpr int32_t kNotFound = 101;

// Reasons of the notifications the life-cycle exports deliver.
constexpr int kReasonClosed = 2;
constexpr int kReasonNew = 3;
constexpr int kReasonRead = 4;
constexpr int kReasonWritten = 5;
constexpr int kReasonRenamed = 6;

bool PathOk(const char *path) {
  return path && std::strlen(path) < static_cast<std::size_t>(corvex::kPathLen);
}

void Report(int32_t code, int line) { host_ReportError(&code, nullptr, kModule, line); }

// Puts the state found before an operation back: deletes the lock file when there was none
// (state 1), else writes the state.
void RestoreLock(const char *lockPath, int32_t before) {
  if (before == corvex::kLockOpen)
    lock_Delete(lockPath);
  else
    lock_SetState(lockPath, before);
}

// Repoints the current context at `slot` (items 5 and 4).
void RepointContext(int32_t slot) {
  int32_t done = 0;
  ctx_PutItem(nullptr, corvex::kItemTransactionSlot, sizeof slot, &slot, &done);
  ctx_PutItem(nullptr, corvex::kItemCurrentSlot, sizeof slot, &slot, &done);
}

// A fresh slot for the context, selected as transaction and current project and
// initialised; false when none can be made.
bool MoveToNewSlot() {
  int slot = slot_Create();
  if (slot < 0)
    return false;
  slot_SetTransaction(slot);
  slot_SetCurrent(slot);
  slot_InitProject();
  RepointContext(slot);
  return true;
}

// Reads the project file into the emptied current project: the defaults for `path`, the
// tables freed, the file read. 0, or the error (already reported).
int32_t ReadInto(const char *path, int settingsOnly) {
  int32_t error = 0;
  project_NewDefaults(path, &error);
  if (error) {
    Report(error, __LINE__);
    return error;
  }
  dn_db_FreeProject();
  error = 0;
  project_Read(path, settingsOnly, 0, kNotFound, &error);
  return error;
}

} // namespace

// ---- Internal operations

corvex::SlotSwitch::SlotSwitch() {
  int slot = slot_GetTransaction();
  if (slot_Release(slot) > 0) {
    ok_ = MoveToNewSlot();
    if (!ok_)
      slot_SetCurrent(slot);
  } else {
    kept_ = true;
    ok_ = slot_IsUsed(slot) != 0;
    slot_SetCurrent(slot);
  }
}

corvex::SlotSwitch::~SlotSwitch() { slot_AddRef(slot_GetTransaction()); }

void dn_db_ResetProject() {
  if (!dn_db_Main())
    return;
  undo_Init(-1);
  // The master's open references belong to it: they are closed with it.
  reffile_CloseAll();
  reffile_UnlinkAll(slot_GetCurrent());
  dn_db_FreeProject();
  dn_db_ClearDirty();
  int32_t error = 0;
  project_NewDefaults("noname", &error);
  if (error)
    Report(error, __LINE__);
  style_AddDefaults();
  ProjectFileBlock *file = dn_db_File();
  if (file->lockPath[0] && lock_IsFree(file->lockPath))
    lock_Delete(file->lockPath);
  file->lockHeld = 0;
  file->lockPath[0] = '\0';
  notify_Raise(2);
}

int dn_db_StartNewProject(const char *path, int32_t *lockState) {
  if (!dn_db_Main())
    return -1;
  if (!path)
    path = "";
  dn_db_ClearDirty();
  dn_db_ResetProject();
  if (lockState)
    *lockState = 0;
  int32_t error = 0;
  project_NewDefaults(path, &error);
  if (error) {
    Report(error, __LINE__);
    return -1;
  }
  dn_db_FreeProject();
  int32_t readError = 0;
  project_Read(ini_GetProtoName(), 0, 1, kNotFound, &readError);
  if (readError) {
    if (readError != kNotFound)
      Report(readError, __LINE__);
    dn_db_ResetProject();
  }
  dn_db_SetProjectPath(path);
  if (*path) {
    ProjectFileBlock *file = dn_db_File();
    lock_MakeName(path, file->lockPath);
    int answer = lock_Acquire(file->lockPath, &file->lockHeld);
    if (answer == corvex::kAcquireTaken || answer == corvex::kAcquireFree ||
        answer == corvex::kAcquireBusy)
      answer = corvex::kLockMine;
    if (lockState)
      *lockState = answer;
  }
  return 0;
}

int dn_db_LockForRead(const char *path, int forWriting, int32_t *state) {
  ProjectFileBlock *file = dn_db_File();
  lock_MakeName(path, file->lockPath);
  if (!lock_WaitUnlocked(file->lockPath, forWriting)) {
    lock_GetState(file->lockPath, state);
    return 0;
  }
  *state = lock_Acquire(file->lockPath, &file->lockHeld);
  if (*state != corvex::kAcquireUnwritable)
    lock_GetState(file->lockPath, state);
  return 1;
}

void dn_db_GetUserSettings(int32_t *first, int32_t *second) {
  ProjectMainBlock *main = dn_db_Main();
  *first = main ? main->userSetting1 : 0;
  *second = main ? main->userSetting2 : 0;
}

int dn_db_GetUserSetting(int which) {
  ProjectMainBlock *main = dn_db_Main();
  if (!main)
    return 0;
  return which == 1 ? main->userSetting1 : which == 2 ? main->userSetting2 : 0;
}

void dn_db_SetUserSetting(int which, int value) {
  ProjectMainBlock *main = dn_db_Main();
  if (!main)
    return;
  if (which == 1)
    main->userSetting1 = value;
  else if (which == 2)
    main->userSetting2 = value;
}

// ---- Exports

namespace {

// Takes the lock of `lockPath` for a read before anything of the open project changes.
// 1 may go on (held tells whether a lock file was written), else 0 with the state.
int TakeLockForRead(const char *lockPath, int32_t *held, int32_t *state) {
  *held = 0;
  if (!lock_WaitUnlocked(lockPath, 1)) {
    lock_GetState(lockPath, state);
    return 0;
  }
  int answer = lock_Acquire(lockPath, held);
  if (answer == corvex::kAcquireBusy || answer == corvex::kAcquireOther ||
      answer == corvex::kAcquireUnwritable) {
    *state = answer == corvex::kAcquireUnwritable ? corvex::kLockUnwritable
             : answer == corvex::kAcquireBusy    ? corvex::kLockWrite
                                                 : corvex::kLockOther;
    if (answer == corvex::kAcquireBusy)
      lock_GetState(lockPath, state);
    return 0;
  }
  lock_GetState(lockPath, state);
  return 1;
}

// Checks shared by the read exports: path given, found on the search path, not open in
// another slot. 0 may go on, else the result.
int CheckReadPath(const char *path, int32_t *lockState) {
  if (!PathOk(path) || !*path)
    return -1;
  char found[corvex::kPathLen];
  if (!path_FindFile(path, found, 0, nullptr, nullptr)) {
    Report(kNotFound, __LINE__);
    return -1;
  }
  if (reffile_FindOpenSlot(path) >= 0) {
    *lockState = corvex::kLockOther;
    return -1;
  }
  return 0;
}

// Empties the kept slot, reads the file and settles the lock. `after` is the lock state to
// put back after a successful read (1 deletes the lock file); `afterFailure` after a
// failed one. 0 or -1.
int SwitchAndRead(const char *path, const char *lockPath, int32_t held, int32_t after,
                  int32_t afterFailure) {
  corvex::SlotSwitch change;
  if (!change.ok()) {
    if (held)
      lock_Delete(lockPath);
    return -1;
  }
  if (change.kept()) {
    dn_db_ClearDirty();
    dn_db_ResetProject();
  }
  ProjectFileBlock *file = dn_db_File();
  str_CopyCut(file->lockPath, sizeof file->lockPath, lockPath);
  file->lockHeld = held;
  lock_SetState(lockPath, corvex::kLockRead);
  int32_t error = ReadInto(path, 0);
  if (error) {
    lock_Delete(lockPath); // before the reset, which would wait on the reading state
    file->lockPath[0] = '\0';
    dn_db_ResetProject();
    if (afterFailure != corvex::kLockOpen)
      lock_SetState(lockPath, afterFailure);
    Report(error, __LINE__);
    return -1;
  }
  dn_db_SetProjectPath(path);
  dn_db_ClearDirty();
  RestoreLock(lockPath, after);
  if (after == corvex::kLockOpen)
    file->lockHeld = 0;
  return 0;
}

} // namespace

extern "C" {

CORVEX_API int DN_NewProject(const char *path, int32_t *lockState) {
  return corvex::ExportNotify(kReasonNew, [&] {
    if (!lockState)
      return -1;
    if (!path)
      path = "";
    if (!PathOk(path))
      return -1;
    if (reffile_FindOpenSlot(path) >= 0) {
      *lockState = corvex::kLockOther;
      return -1;
    }
    corvex::SlotSwitch change;
    if (!change.ok())
      return -1;
    notify_ClearBits();
    return dn_db_StartNewProject(path, lockState);
  });
}

CORVEX_API int DN_ReadProject(const char *path, int32_t *lockState) {
  return corvex::ExportNotify(kReasonRead, [&] {
    if (!lockState)
      return -1;
    *lockState = 0;
    if (int refused = CheckReadPath(path, lockState))
      return refused;
    // The lock is settled before anything of the open project changes.
    char lockPath[corvex::kPathLen];
    lock_MakeName(path, lockPath);
    int32_t held = 0, state = 0;
    if (!TakeLockForRead(lockPath, &held, &state)) {
      // Busy or locked by another user: nothing read, the state tells why. Only a lock file
      // that cannot be written is a failure.
      *lockState = state;
      return state == corvex::kLockUnwritable ? -1 : 0;
    }
    int result = SwitchAndRead(path, lockPath, held, state == corvex::kLockOpen ? 1 : 3, 1);
    *lockState = result == 0 ? (state == corvex::kLockOpen ? 1 : 3) : state;
    return result;
  });
}

CORVEX_API int DN_ReadProjectEx(const char *path, int32_t *lockState) {
  return corvex::ExportNotify(kReasonRead, [&] {
    if (!lockState)
      return -1;
    *lockState = 0;
    if (int refused = CheckReadPath(path, lockState))
      return refused;
    char lockPath[corvex::kPathLen];
    lock_MakeName(path, lockPath);
    int32_t state = corvex::kLockOpen, held = 0;
    if (!lock_WaitUnlocked(lockPath, 0)) { // busy
      lock_GetState(lockPath, lockState);
      return -1;
    }
    lock_GetState(lockPath, &state);
    if (state != corvex::kLockOther && state != corvex::kLockMine) {
      int answer = lock_Acquire(lockPath, &held);
      if (answer >= corvex::kAcquireUnwritable) {
        *lockState = answer == corvex::kAcquireUnwritable ? corvex::kLockUnwritable
                     : answer == corvex::kAcquireOther   ? corvex::kLockOther
                                                         : corvex::kLockWrite;
        return -1;
      }
      lock_GetState(lockPath, &state);
    }
    // A failed read deletes a lock of this user and puts any other state back.
    int32_t afterFailure = state == corvex::kLockMine ? corvex::kLockOpen : state;
    int result = SwitchAndRead(path, lockPath, held, state, afterFailure);
    *lockState = state;
    return result;
  });
}

CORVEX_API int DN_ReadProjectHeader(const char *path, int32_t *lockState, int32_t *dbVersion,
                                    int32_t *recordCount, int32_t *highestPoint,
                                    int32_t *highestAlpha, int32_t *saveCount,
                                    int32_t *createdTime, int32_t *savedTime,
                                    int32_t *appVersionMajor, int32_t *appVersionMinor,
                                    char *userName, int32_t *typeCounts) {
  return corvex::Export([&] {
    int32_t *outs[] = {lockState, dbVersion, recordCount, highestPoint, highestAlpha, saveCount,
                       createdTime, savedTime, appVersionMajor, appVersionMinor};
    for (int32_t *out : outs)
      if (!out)
        return -1;
    for (int32_t *out : outs)
      *out = 0;
    if (typeCounts)
      std::memset(typeCounts, 0, 11 * sizeof(int32_t));
    if (!PathOk(path) || !*path || !userName)
      return -1;
    char lockPath[corvex::kPathLen];
    lock_MakeName(path, lockPath);
    if (!lock_WaitUnlocked(lockPath, 0)) {
      lock_GetState(lockPath, lockState);
      return -1;
    }
    struct stat st {};
    const bool existed = lstat(lockPath, &st) == 0;
    int32_t held = 0;
    lock_Acquire(lockPath, &held);
    int32_t noted = corvex::kLockOpen;
    lock_GetState(lockPath, &noted);
    lock_SetState(lockPath, corvex::kLockRead);
    ProjectFileHeader header{};
    int read = project_ReadHeader(nullptr, path, &header, typeCounts, typeCounts ? 11 : 0);
    if (existed && noted != corvex::kLockOpen)
      lock_SetState(lockPath, noted);
    else
      lock_Delete(lockPath);
    *lockState = noted;
    if (!read)
      return -1;
    *dbVersion = header.dbVersion;
    *recordCount = header.recordCount;
    *highestPoint = header.highestPoint;
    *highestAlpha = header.highestAlpha;
    *saveCount = header.saveCount;
    *createdTime = header.createdTime;
    *savedTime = header.savedTime;
    *appVersionMajor = header.appVersionMajor;
    *appVersionMinor = header.appVersionMinor;
    std::memcpy(userName, header.userName, sizeof header.userName);
    userName[sizeof header.userName - 1] = '\0';
    return 0;
  });
}

} // extern "C"

namespace {

// DN_ReadPartialProject and DN_ReadProjectSettings: read into the current slot with the
// lock put back as it was found.
int ReadInPlace(const char *path, int settingsOnly, int32_t *lockState) {
  if (!lockState)
    return -1;
  *lockState = 0;
  if (!PathOk(path) || !*path)
    return -1;
  char lockPath[corvex::kPathLen];
  lock_MakeName(path, lockPath);
  // A busy project leaves the open one untouched.
  if (!lock_WaitUnlocked(lockPath, 0)) {
    lock_GetState(lockPath, lockState);
    return -1;
  }
  int32_t before = corvex::kLockOpen;
  lock_GetState(lockPath, &before);
  dn_db_ClearDirty();
  dn_db_ResetProject();
  lock_SetState(lockPath, corvex::kLockRead);
  int32_t error = ReadInto(path, settingsOnly);
  RestoreLock(lockPath, before);
  *lockState = before;
  if (error) {
    dn_db_ResetProject();
    Report(error, __LINE__);
    return -1;
  }
  if (!settingsOnly)
    dn_db_SetProjectPath(path);
  dn_db_ClearDirty();
  return 0;
}

} // namespace

extern "C" {

CORVEX_API int DN_ReadPartialProject(const char *path, int32_t, int32_t, int32_t, int32_t,
                                     int32_t, int32_t, int32_t, int32_t, int32_t,
                                     int32_t *lockState) {
  return corvex::ExportNotify(kReasonRead, [&] { return ReadInPlace(path, 0, lockState); });
}

CORVEX_API int DN_ReadProjectSettings(const char *path, int32_t *lockState) {
  return corvex::ExportNotify(kReasonRead, [&] { return ReadInPlace(path, 1, lockState); });
}

CORVEX_API int DN_WriteProject(int32_t mode, const char *path, int32_t *lockState) {
  return corvex::ExportNotify(kReasonWritten, [&] {
    if (!lockState || !PathOk(path) || !*path)
      return -1;
    char targetLock[corvex::kPathLen];
    lock_MakeName(path, targetLock);
    struct stat st {};
    if (stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, W_OK) != 0) {
      *lockState = corvex::kLockOpen;
      lock_GetState(targetLock, lockState);
      return -1;
    }
    *lockState = corvex::kLockOpen;
    const bool ignoreLocks = mode == 2;
    if (ignoreLocks)
      mode = 0;
    ProjectFileBlock *file = dn_db_File();
    char current[corvex::kPathLen];
    dn_db_GetProjectPath(current);
    const bool rename = strcasecmp(path, current) != 0;
    if (!ignoreLocks) {
      // The file written is the target: its lock decides.
      if (!lock_IsFree(targetLock)) {
        lock_GetState(targetLock, lockState);
        return -1;
      }
      if (!rename && std::strcmp(file->lockPath, targetLock) != 0 && file->lockPath[0] &&
          !lock_IsFree(file->lockPath)) {
        lock_GetState(file->lockPath, lockState);
        return -1;
      }
    }
    int32_t remembered = corvex::kLockOpen;
    bool busySet = false;
    if (rename) {
      // The lock moves with the project, but only a lock that is this user's (or none):
      // another user's lock of the old file stays theirs.
      int32_t carried = corvex::kLockOpen;
      if (!ignoreLocks && file->lockPath[0] && lock_IsFree(file->lockPath)) {
        lock_GetState(file->lockPath, &carried);
        lock_Delete(file->lockPath);
      }
      str_CopyCut(file->lockPath, sizeof file->lockPath, targetLock);
      file->lockHeld = 0;
      dn_db_SetProjectPath(path);
      notify_Flush(kReasonRenamed);
      notify_ClearBits();
      if (carried != corvex::kLockOpen && lock_SetState(targetLock, carried))
        file->lockHeld = 1;
      // Nothing to carry (a project without a path, or another user's file saved under a
      // new name): the new file is this user's and is locked as a new project would be,
      // straight into the writing state.
      if (carried == corvex::kLockOpen && !ignoreLocks)
        busySet = lock_AcquireBusy(targetLock, &file->lockHeld, corvex::kLockWrite,
                                   &remembered) == corvex::kAcquireTaken;
    }
    if (!busySet) {
      lock_GetState(file->lockPath, &remembered);
      lock_SetState(file->lockPath, corvex::kLockWrite);
    }
    int32_t error = 0;
    project_Write(mode == 1 ? 1 : 0, path, &error);
    RestoreLock(file->lockPath, remembered);
    if (error == 0) {
      if (!ignoreLocks)
        dn_db_ClearDirty();
      autosave_DropMasterCopy();
    }
    Report(error, __LINE__);
    return error == 0 ? 0 : -1;
  });
}

CORVEX_API int DN_CompressProject(void) {
  return corvex::Export([] {
    dn_db_CompressProject();
    return 0;
  });
}

CORVEX_API int DN_CloseProject(void) {
  return corvex::ExportNotify(kReasonClosed, [] {
    int slot = slot_GetTransaction();
    slot_SetCurrent(slot);
    autosave_Delete(nullptr);
    reffile_CloseAll();
    reffile_UnlinkAll(slot);
    notify_ClearBits();
    int result = 0;
    {
      corvex::SlotSwitch change;
      if (!change.ok())
        result = -1;
      else
        dn_db_StartNewProject("", nullptr);
    }
    return result;
  });
}

CORVEX_API int DN_GetProjectName(char *path) {
  return corvex::Export([&] {
    if (!path)
      return -1;
    dn_db_GetProjectPath(path);
    return 0;
  });
}

CORVEX_API int DN_SetProjectName(const char *path) {
  return corvex::ExportNotify(kReasonRenamed, [&] {
    dn_db_SetProjectPath(path ? path : "");
    return 0;
  });
}

CORVEX_API int DN_GetProjectTitle(char *title) {
  return corvex::Export([&] {
    if (!title)
      return -1;
    ProjectMainBlock *main = dn_db_Main();
    str_CopyCut(title, sizeof main->projectTitle, main->projectTitle);
    return 0;
  });
}

CORVEX_API int DN_SetProjectTitle(const char *title) {
  return corvex::Export([&] {
    ProjectMainBlock *main = dn_db_Main();
    str_CopyCut(main->projectTitle, sizeof main->projectTitle, title);
    return 0;
  });
}

CORVEX_API int DN_GetActiveRec(double *value, int32_t *record) {
  return corvex::Export([&] {
    if (!value || !record)
      return -1;
    *record = active_GetLinear();
    *value = dn_db_Main()->activeRecValue;
    return 0;
  });
}

CORVEX_API int DN_SetActiveRec(double value, int32_t record) {
  return corvex::ExportNotify(0, [&] {
    dn_db_Main()->activeRecValue = value;
    active_SetLinear(record);
    return 0;
  });
}

CORVEX_API int DN_GetUserSettings(int32_t *first, int32_t *second) {
  return corvex::Export([&] {
    if (!first || !second)
      return -1;
    dn_db_GetUserSettings(first, second);
    return 0;
  });
}

CORVEX_API int DN_SetUserSettings(int32_t first, int32_t second) {
  return corvex::Export([&] {
    dn_db_SetUserSetting(1, first);
    dn_db_SetUserSetting(2, second);
    return 0;
  });
}

} // extern "C"
