// Reference projects: the master's list, opening a reference into a slot of its own,
// saving, closing, making one current, and the exports.
#include "core/runtime/str.h"
#include "core/file/reffile.h"

#include "core/file/project_defaults.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

#include "core/file/autosave.h"
#include "core/runtime/ctx.h"
#include <memory>
#include "core/file/dn_db.h"
#include "core/runtime/host.h"
#include "core/file/lock.h"
#include "core/file/project.h"
#include "core/file/project_file.h"
#include "core/records/rec.h"
#include "core/runtime/undo.h"
#include "corvex.h"

namespace {

constexpr char kModule[] = "reffile";

// Gives null when the slot has no main block. reffile_List passes that null on, which is how the
// list functions notice a slot without a project.
ProjectMainBlock *MainOf(int slot) {
  return static_cast<ProjectMainBlock *>(slot_GetState(slot, corvex::kMainBlock));
}

ProjectFileBlock *FileOf(int slot) {
  return static_cast<ProjectFileBlock *>(slot_GetState(slot, corvex::kFileBlock));
}

// A slot without a file block counts as unchanged, so mode 9 of DN_RefFileStatus reports 0 for it.
int DirtyOf(int slot) {
  ProjectFileBlock *file = FileOf(slot);
  return file ? file->dirty : 0;
}

// Puts the current slot back when it goes out of scope: the slot selected before, or the
// master entry's slot when that one is no longer valid.
class RestoreCurrent {
public:
  // Construct it before the first slot_SetCurrent of a scope, because the slot to go back to is
  // noted here.
  explicit RestoreCurrent(int master) : previous_(slot_GetCurrent()), master_(master) {}
  // The earlier slot may have been freed within the scope, for instance when reffile_Close
  // releases the slot that was current. Selecting it again would leave a dead slot current, hence
  // the fallback to the master.
  ~RestoreCurrent() { slot_SetCurrent(slot_IsUsed(previous_) ? previous_ : master_); }
  // A copy would switch the slot a second time, at the end of its own scope.
  RestoreCurrent(const RestoreCurrent &) = delete;
  RestoreCurrent &operator=(const RestoreCurrent &) = delete;

private:
  int previous_;
  int master_;
};

int Master() { return slot_GetTransaction(); }

// stat follows symbolic links, so a link to a regular file passes, while a directory, a device, or
// a null, empty or missing path does not.
bool IsRegularFile(const char *path) {
  struct stat st {};
  return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// ---- List management

RefFileList *reffile_List(int slot) {
  // The list lives inside the slot's main block, so the pointer is valid only as long as that
  // block is.
  ProjectMainBlock *main = MainOf(slot);
  return main ? &main->refFiles : nullptr;
}

// The master entry is known by its position alone: it is the front of the list. Anything that
// inserts must keep it there.
RefFileEntry *reffile_Master(int slot) {
  RefFileList *list = reffile_List(slot);
  return list && !list->entries.empty() ? &list->entries.front() : nullptr;
}

// Compares addresses and reads nothing through `entry`, so a handle the host kept after the entry
// was deleted can be tested here before it is used.
int reffile_IsEntry(int slot, const RefFileEntry *entry) {
  RefFileList *list = reffile_List(slot);
  if (!list || !entry)
    return 0;
  for (const RefFileEntry &e : list->entries)
    if (&e == entry)
      return 1;
  return 0;
}

// Builds the entry in a one-node list, appends it through reffile_Link and then fills it in.
// Returns 0, or -1 with `*entry` null and the slot's list unchanged.
int reffile_New(int slot, int32_t value1, int32_t value2, int32_t value3, int32_t value4,
                const char *path, const char *tag, RefFileEntry **entry) {
  if (entry)
    *entry = nullptr;
  RefFileList *list = reffile_List(slot);
  if (!list)
    return -1;
  std::list<RefFileEntry> node;
  // The allocation is the step that can throw; doing it on a separate list means a failure leaves
  // the real one untouched.
  try {
    node.emplace_back();
  } catch (...) {
    return -1;
  }
  // The first entry of a list stands for the project that owns the list. That project is already
  // open in `slot`, so the entry starts in the editing state without passing through reffile_Open.
  if (list->entries.empty()) {
    node.front().slot = slot;
    node.front().state = corvex::kRefEditing;
  }
  // A null `last` makes reffile_Link insert at the front, which is correct here because it is null
  // only for an empty list.
  RefFileEntry *last = list->entries.empty() ? nullptr : &list->entries.back();
  RefFileEntry *added = reffile_Link(last, node, slot);
  if (!added)
    return -1;
  list->linked = 1;
  reffile_SetInfo(slot, added, value1, value2, value3, value4, path, tag);
  if (entry)
    *entry = added;
  return 0;
}

// Inserts the single node behind `after`, or at the front when `after` is null. Returns null and
// leaves `node` with its owner when `after` is not in the list or `node` does not hold exactly one
// entry.
RefFileEntry *reffile_Link(RefFileEntry *after, std::list<RefFileEntry> &node, int slot) {
  RefFileList *list = reffile_List(slot);
  if (!list || node.size() != 1)
    return nullptr;
  auto at = list->entries.begin();
  if (after) {
    while (at != list->entries.end() && &*at != after)
      ++at;
    if (at == list->entries.end())
      return nullptr;
    ++at;
  }
  RefFileEntry *entry = &node.front();
  // Splicing moves the node without copying it, so `entry`, taken just before, still points to the
  // same object. Entry addresses serve as handles for the host, which is why they must not change.
  list->entries.splice(at, node);
  if (!list->current)
    list->current = entry;
  return entry;
}

int reffile_SetInfo(int slot, RefFileEntry *entry, int32_t value1, int32_t value2,
                    int32_t value3, int32_t value4, const char *path, const char *tag) {
  if (!reffile_IsEntry(slot, entry))
    return -1;
  entry->hostValue1 = value1;
  entry->hostValue2 = value2;
  entry->hostValue3 = value3;
  entry->hostValue4 = value4;
  // The master's path is not stored in its entry; reffile_GetInfo takes it from the project
  // itself, so a path given for the master is ignored.
  if (entry != reffile_Master(slot))
    str_CopyCut(entry->path, sizeof entry->path, path);
  str_CopyCut(entry->tag, sizeof entry->tag, tag);
  return 0;
}

// Also walks the list: a null `entry` yields the first entry in `next`, and passing each `next`
// back in continues until it is null. Output pointers may be null; `path` must hold kPathLen
// characters and `tag` kRefTagLen.
int reffile_GetInfo(int slot, const RefFileEntry *entry, int32_t *value1, int32_t *value2,
                    int32_t *value3, int32_t *value4, char *path, char *tag, int32_t *entrySlot,
                    int32_t *state, int32_t *result, RefFileEntry **next) {
  RefFileList *list = reffile_List(slot);
  if (!list)
    return -1;
  if (!entry) {
    if (next)
      *next = list->entries.empty() ? nullptr : &list->entries.front();
    return 0;
  }
  auto it = list->entries.begin();
  while (it != list->entries.end() && &*it != entry)
    ++it;
  if (it == list->entries.end())
    return -1;
  if (value1)
    *value1 = entry->hostValue1;
  if (value2)
    *value2 = entry->hostValue2;
  if (value3)
    *value3 = entry->hostValue3;
  if (value4)
    *value4 = entry->hostValue4;
  if (path) {
    // MainOf needs no null test here, since a list was found above and it is part of that same
    // block.
    if (it == list->entries.begin())
      str_CopyCut(path, corvex::kPathLen, MainOf(slot)->projectPath);
    else
      str_CopyCut(path, corvex::kPathLen, entry->path);
  }
  if (tag)
    str_CopyCut(tag, corvex::kRefTagLen, entry->tag);
  if (entrySlot)
    *entrySlot = entry->slot;
  if (state)
    *state = entry->state;
  if (result)
    *result = entry->result;
  if (next) {
    ++it;
    *next = it == list->entries.end() ? nullptr : &*it;
  }
  return 0;
}

// Removes the entry from the list and destroys it, so pointers to it are invalid afterwards. An
// entry that is not in the list is ignored.
void reffile_Unlink(RefFileEntry *entry, int slot) {
  RefFileList *list = reffile_List(slot);
  if (!list)
    return;
  for (auto it = list->entries.begin(); it != list->entries.end(); ++it) {
    if (&*it != entry)
      continue;
    // `current` must not point to the erased node. It moves to the next entry, else to the one
    // before, else to null: in A, B, C with C current, deleting C makes B current.
    if (list->current == entry) {
      auto next = std::next(it);
      list->current = next != list->entries.end() ? &*next
                      : it != list->entries.begin() ? &*std::prev(it)
                                                     : nullptr;
    }
    list->entries.erase(it);
    return;
  }
}

void reffile_UnlinkAll(int slot) {
  if (RefFileList *list = reffile_List(slot)) {
    list->entries.clear();
    list->current = nullptr;
    list->linked = 0;
  }
}

// Gives the slot whose project path equals `path`, ignoring case, or -1. Paths are compared as
// text, so callers pass a resolved path as reffile_ResolvePath makes it.
int reffile_FindOpenSlot(const char *path) {
  if (!path)
    return -1;
  int32_t iterator = -1;
  // The loop ends when the iterator turns negative; the returned slot number is not what is
  // tested.
  for (int slot = slot_First(&iterator); iterator >= 0; slot = slot_Next(&iterator)) {
    ProjectMainBlock *main = MainOf(slot);
    if (main && strcasecmp(main->projectPath, path) == 0)
      return slot;
  }
  return -1;
}

// Returns the slot of the entry behind the master. An entry closed by reffile_Close holds -1, so
// the result can be -1 although a reference is listed.
int reffile_FirstReferenceSlot() {
  RefFileList *list = reffile_List(Master());
  if (!list || list->entries.size() < 2)
    return -1;
  return std::next(list->entries.begin())->slot;
}

// The file an entry names: a relative path is taken from the master project's directory,
// never from wherever the engine runs. Empty when the result does not fit.
void reffile_ResolvePath(const RefFileEntry *entry, char *out) {
  out[0] = '\0';
  if (!entry || !entry->path[0])
    return;
  std::string path = entry->path;
  // Stored paths may use backslashes. They are turned into slashes first, because both the
  // absolute-path test and the directory search look for '/'.
  for (char &c : path)
    if (c == '\\')
      c = '/';
  // With the master at "/jobs/a/main.prj", the entry "refs\b.prj" becomes "/jobs/a/refs/b.prj";
  // `slash + 1` keeps the separator.
  if (path[0] != '/') {
    ProjectMainBlock *main = MainOf(Master());
    std::string dir = main ? main->projectPath : "";
    std::size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos)
      path = dir.substr(0, slash + 1) + path;
  }
  // The path must be shorter than kPathLen to leave room for the terminator. A longer one yields
  // an empty result, since a cut path could name a different file.
  if (path.size() < static_cast<std::size_t>(corvex::kPathLen))
    str_CopyCut(out, corvex::kPathLen, path.c_str());
}

// ---- Opening, saving and closing

int reffile_Open(RefFileEntry *entry, int readOnly) {
  // Loads the entry's project into a new slot, or shares a slot that already holds it. Either way
  // the entry ends in the reading state; OpenForEditing raises it to editing afterwards. The
  // result is also kept in the entry, except when `entry` is null, and the caller's slot is
  // current again on return.
  const int master = Master();
  if (!entry)
    return corvex::kRefFailed;
  RestoreCurrent restore(master);
  char path[corvex::kPathLen];
  reffile_ResolvePath(entry, path);
  // A project already open in this process is shared.
  int open = path[0] ? reffile_FindOpenSlot(path) : -1;
  // Sharing takes one more reference on the slot, which reffile_Close gives back. Nothing is read
  // from disk, so unsaved changes in that slot are visible through this entry too.
  if (open >= 0) {
    entry->slot = open;
    entry->state = corvex::kRefReading;
    slot_AddRef(open);
    return entry->result = corvex::kRefOk;
  }
  // An autosave copy that still exists is preferred to the project file. If its path is set but
  // the file is gone, the project file is read as usual.
  const bool fromCopy = entry->autosavePath[0] && IsRegularFile(entry->autosavePath);
  const char *source = fromCopy ? entry->autosavePath : path;
  if (!IsRegularFile(source))
    return entry->result = corvex::kRefNotFound;

  ProjectFileHeader header{};
  project_ReadHeader(nullptr, source, &header, nullptr, 0);
  // The table is sized before reading, with room to spare. A header with 250 records, highest
  // point 400 and highest alpha 30 gives 500 records, 500 points and 40 alpha points; a header
  // left zeroed gives 100, 100 and 10.
  const int32_t wanted = std::max(header.recordCount, header.highestPoint) + 100;
  const int32_t wantedAlpha = header.highestAlpha + 10;
  int32_t maxRec = wanted, maxPt = wanted, maxAlpha = wantedAlpha;
  // A project that may be changed gets at least the capacities of the table in use at the call, as
  // it can grow. A read-only one needs just what its file holds.
  if (!readOnly || fromCopy) {
    RecordTable *t = rec_Table();
    if (t) {
      maxRec = std::max(maxRec, t->maxRec);
      maxPt = std::max(maxPt, t->maxPt);
      maxAlpha = std::max(maxAlpha, t->maxAlphaPt);
    }
  }
  // Read before the new slot becomes current and applied to it by undo_Init at the end.
  const int undoSize = undo_GetSize();

  int slot = slot_Create();
  if (slot < 0)
    return entry->result = corvex::kRefFailed;
  slot_SetCurrent(slot);
  int32_t error = 0;
  rec_AllocTable(maxRec, maxPt, maxAlpha, &error);
  // Must run while the new slot is current, because dn_db_FreeProjectData takes no slot number;
  // reffile_Close switches slots for the same reason.
  auto freeSlot = [&] {
    dn_db_FreeProjectData();
    slot_Free(slot);
  };
  if (error) {
    freeSlot();
    return entry->result = error;
  }
  int32_t lockState = 0;
  dn_db_StartNewProject("", &lockState);
  project_NewDefaults(source, &error);
  if (!error) {
    dn_db_FreeProject();
    // 101 is the code project_Read is told to give for a missing file, so that case can be told
    // apart below and become kRefNotFound; other errors become kRefFailed.
    project_Read(source, 0, 0, 101, &error);
  }
  if (error) {
    freeSlot();
    entry->state = corvex::kRefClosed;
    return entry->result = error == 101 ? corvex::kRefNotFound : corvex::kRefFailed;
  }
  entry->state = corvex::kRefReading;
  entry->slot = slot;
  slot_AddRef(slot);
  rec_FlagOp(FLAG_CLEAR1, 1, rec_HighWater());
  rec_FlagOp(FLAG_CLEAR2, 1, rec_HighWater());
  rec_FlagOp(FLAG_CLEAR_HI, 1, rec_HighWater());
  // This is the project's own path even when the autosave copy was read, so a later reffile_Save
  // writes to the project file and not to the copy.
  dn_db_SetProjectPath(path);
  dn_db_ClearDirty();
  // The host learns which file a stored reference made the engine open.
  host_StatusText((std::string("Reference project opened: ") + source).c_str());
  // Content from an autosave copy has not been saved to the project file, so the project is marked
  // dirty again after the clearing above. Emptying `autosavePath` keeps the next open from taking
  // the copy a second time.
  if (fromCopy) {
    dn_db_MarkDirty();
    entry->modified = dn_db_GetDirty();
    entry->autosavePath[0] = '\0';
  }
  undo_Init(undoSize);
  return entry->result = corvex::kRefOk;
}

// Writes the project of an entry open for editing to the path held by its slot, not to the path in
// the entry. Dirty marks and the autosave copy are dropped only after the write succeeded, so a
// failed save keeps both.
int reffile_Save(RefFileEntry *entry) {
  const int master = Master();
  if (!entry || entry->state != corvex::kRefEditing || !slot_IsUsed(entry->slot))
    return corvex::kRefSaveFailed;
  RestoreCurrent restore(master);
  slot_SetCurrent(entry->slot);
  char path[corvex::kPathLen];
  dn_db_GetProjectPath(path);
  int32_t error = 0;
  // A path that does not exist yet is accepted and will be created. One that exists but is not a
  // regular file, such as a directory, gets 14, the code project_Write uses for a file it cannot
  // create.
  if (!path[0] || (access(path, F_OK) == 0 && !IsRegularFile(path)))
    error = 14;
  else
    project_Write(0, path, &error);
  host_ReportError(&error, nullptr, kModule, __LINE__);
  if (error)
    return entry->result = corvex::kRefSaveFailed;
  dn_db_ClearDirty();
  entry->modified = 0;
  autosave_DeleteCopy(entry);
  autosave_WriteTable();
  return entry->result = corvex::kRefOk;
}

// Gives back the entry's reference and resets the entry. The project's data is freed only when no
// reference to the slot is left, so entries sharing it keep working. Unsaved changes are not
// written here.
int reffile_Close(RefFileEntry *entry) {
  if (!entry || !slot_IsUsed(entry->slot))
    return 0;
  const int slot = entry->slot;
  if (slot_Release(slot) <= 0) {
    const int previous = slot_GetCurrent();
    slot_SetCurrent(slot);
    dn_db_FreeProjectData();
    slot_Free(slot);
    // If the freed slot was itself the current one there is nothing to return to here; under
    // DN_RefFileStatus the RestoreCurrent guard then selects a valid slot.
    if (previous != slot)
      slot_SetCurrent(previous);
  }
  entry->slot = -1;
  entry->result = corvex::kRefOk;
  entry->modified = 0;
  entry->state = corvex::kRefClosed;
  autosave_DeleteCopy(entry);
  autosave_WriteTable();
  return 0;
}

int reffile_CloseAll() {
  RefFileList *list = reffile_List(slot_GetCurrent());
  if (!list || list->entries.empty())
    return 0;
  // Starts behind the front entry, because the master project is not closed as a reference.
  for (auto it = std::next(list->entries.begin()); it != list->entries.end(); ++it)
    if (slot_IsUsed(it->slot) &&
        (it->state == corvex::kRefReading || it->state == corvex::kRefEditing))
      reffile_Close(&*it);
  return 0;
}

// ---- Exports

namespace {

// The lock file of the entry's project; empty when the entry names no regular file (no
// lock file is ever made beside anything else).
void EntryLock(const RefFileEntry *entry, char *lockPath) {
  char path[corvex::kPathLen];
  reffile_ResolvePath(entry, path);
  lockPath[0] = '\0';
  // The lock is named after the project path even when just the autosave copy exists, so users of
  // the same project meet at the same lock file.
  if (IsRegularFile(path) || (entry->autosavePath[0] && IsRegularFile(entry->autosavePath)))
    lock_MakeName(path, lockPath);
}

// Undoes a temporary lock state. An open lock is represented by having no lock file, so that case
// deletes the file instead of writing a state into it.
void RestoreLock(const char *lockPath, int32_t before) {
  if (before == corvex::kLockOpen)
    lock_Delete(lockPath);
  else
    lock_SetState(lockPath, before);
}

void SetSlotLock(int slot, const char *lockPath, int held) {
  if (ProjectFileBlock *file = FileOf(slot)) {
    str_CopyCut(file->lockPath, sizeof file->lockPath, lockPath);
    file->lockHeld = held;
  }
}

// Mode 1: (re)opens the entry for reading with the lock in the reading state meanwhile.
int OpenForReading(RefFileEntry *entry) {
  // Closing first drops the old contents and sets the state to closed, so the file is read afresh
  // unless another entry still shares the slot.
  if (entry->state == corvex::kRefReading || entry->state == corvex::kRefEditing)
    reffile_Close(entry);
  else if (entry->state != corvex::kRefClosed)
    return entry->result;
  char lockPath[corvex::kPathLen];
  EntryLock(entry, lockPath);
  if (!lockPath[0])
    return entry->result = corvex::kRefNotFound;
  if (!lock_WaitUnlocked(lockPath, 0))
    return 1;
  // The state found here is put back after the read, whether or not the open succeeded, so a lock
  // that existed before outlives this call.
  int32_t before = corvex::kLockOpen;
  lock_GetState(lockPath, &before);
  lock_SetState(lockPath, corvex::kLockRead);
  int result = reffile_Open(entry, 1);
  RestoreLock(lockPath, before);
  // The slot remembers the lock file only if one existed before. It is recorded as not held,
  // because reading does not take ownership.
  if (result == corvex::kRefOk)
    SetSlotLock(entry->slot, before == corvex::kLockOpen ? "" : lockPath, 0);
  return result;
}

// Mode 0: opens the entry for editing, which needs a lock free for this user.
int OpenForEditing(RefFileEntry *entry) {
  if (entry->state == corvex::kRefEditing)
    return 0;
  if (entry->state != corvex::kRefClosed && entry->state != corvex::kRefReading)
    return 0;
  char lockPath[corvex::kPathLen];
  EntryLock(entry, lockPath);
  if (!lockPath[0]) {
    entry->result = corvex::kRefNotFound;
    return 3;
  }
  // Tested before the reading slot is closed, so a refusal with 1 leaves the entry readable as it
  // was.
  if (!lock_IsFree(lockPath))
    return 1;
  if (entry->state == corvex::kRefReading)
    reffile_Close(entry);
  // The lock shows reading during the load and changes to kLockMine only once the project is open;
  // a failed open removes it again.
  lock_SetState(lockPath, corvex::kLockRead);
  if (reffile_Open(entry, 0) != corvex::kRefOk) {
    lock_Delete(lockPath);
    entry->state = corvex::kRefClosed;
    return 3;
  }
  // reffile_Open left the state at reading. reffile_Save accepts nothing but the editing state, so
  // it has to be raised here.
  entry->state = corvex::kRefEditing;
  SetSlotLock(entry->slot, lockPath, lock_SetState(lockPath, corvex::kLockMine));
  return 0;
}

// Mode 3: saves an entry open for editing while its lock shows the writing state.
int SaveEntry(RefFileEntry *entry) {
  if (entry->state != corvex::kRefEditing)
    return 0;
  char lockPath[corvex::kPathLen];
  EntryLock(entry, lockPath);
  if (!lockPath[0] || !lock_IsFree(lockPath))
    return 0;
  // An entry opened through OpenForEditing normally has its lock at kLockMine. Restoring that
  // state after the write, on success and on failure, keeps the project reserved for this user.
  int32_t before = corvex::kLockOpen;
  lock_GetState(lockPath, &before);
  lock_SetState(lockPath, corvex::kLockWrite);
  int result = reffile_Save(entry);
  RestoreLock(lockPath, before);
  return result == corvex::kRefOk ? 0 : corvex::kRefSaveFailed;
}

// Modes 7 and 11: makes an open entry current.
int MakeCurrent(RefFileList *list, RefFileEntry *entry, RefFileEntry **previous, bool notify) {
  if (!slot_IsUsed(entry->slot) || entry->state == corvex::kRefClosed)
    return entry->state;
  if (previous)
    *previous = list->current;
  // Both the list and the slot must match: another call may have selected a different slot while
  // the list still names this entry.
  if (list->current == entry && slot_GetCurrent() == entry->slot)
    return entry->state;
  list->current = entry;
  slot_SetCurrent(entry->slot);
  int32_t slot = entry->slot, done = 0;
  // Publishes the new slot number as a context item, before the notifications, so that whoever
  // reacts to them can already read it.
  ctx_PutItem(nullptr, corvex::kItemCurrentSlot, sizeof slot, &slot, &done);
  if (notify) {
    // Earlier bits are cleared first, so the flush reports just the bits raised for this switch.
    notify_ClearBits();
    for (int bit : {4, 13, 14, 15, 16})
      notify_Raise(bit);
    notify_Flush(9);
  }
  return entry->result;
}

} // namespace

extern "C" {

CORVEX_API int DN_RefFile_GetCount(int32_t *count) {
  return corvex::Export([&] {
    RefFileList *list = reffile_List(Master());
    if (!count || !list)
      return -1;
    *count = static_cast<int32_t>(list->entries.size());
    return 0;
  });
}

CORVEX_API int DN_RefFile_Add(const char *path, const char *tag, RefFileEntry **entry) {
  return corvex::Export([&] {
    // Checked here because reffile_SetInfo would silently cut a path that is too long.
    if (!path || std::strlen(path) >= static_cast<std::size_t>(corvex::kPathLen))
      return -1;
    if (reffile_New(Master(), 1, 1, 0, 15, path, tag, entry) != 0)
      return -1;
    // The list belongs to the master project, so it is the master that now needs saving, whichever
    // slot is current.
    if (ProjectFileBlock *file = FileOf(Master()))
      ++file->dirty;
    return 0;
  });
}

CORVEX_API int DN_RefFile_GetInfo(RefFileEntry *entry, int32_t *value1, int32_t *value2,
                                  int32_t *value3, int32_t *value4, int32_t *isCurrent,
                                  char *path, char *tag, int32_t *state, int32_t *result,
                                  RefFileEntry **next) {
  return corvex::Export([&] {
    const int master = Master();
    if (entry && !reffile_IsEntry(master, entry))
      return -1;
    int32_t slot = -1;
    if (reffile_GetInfo(master, entry, value1, value2, value3, value4, path, tag, &slot, state,
                        result, next) != 0)
      return -1;
    // A closed entry has slot -1 and is therefore not reported as current. With a null `entry`,
    // the call that starts a walk, `*isCurrent` is left alone.
    if (isCurrent && entry)
      *isCurrent = slot >= 0 && slot == slot_GetCurrent() ? 1 : 0;
    return 0;
  });
}

CORVEX_API int DN_RefFile_ModifyInfo(RefFileEntry *entry, int32_t value1, int32_t value2,
                                     int32_t value3, int32_t value4, const char *path,
                                     const char *tag) {
  return corvex::ExportNotify(0, [&] {
    const int master = Master();
    if (!reffile_IsEntry(master, entry) ||
        (path && std::strlen(path) >= static_cast<std::size_t>(corvex::kPathLen)))
      return -1;
    if (ProjectFileBlock *file = FileOf(master))
      ++file->dirty;
    return reffile_SetInfo(master, entry, value1, value2, value3, value4, path, tag);
  });
}

CORVEX_API int DN_RefFile_Delete(RefFileEntry *entry) {
  return corvex::ExportNotify(0, [&] {
    const int master = Master();
    // The master entry cannot be deleted; it stands for the project that holds the list.
    if (!reffile_IsEntry(master, entry) || entry == reffile_Master(master))
      return -1;
    reffile_Unlink(entry, master);
    dn_db_MarkDirty();
    return 0;
  });
}

// Runs one operation chosen by `mode`. The return value says only whether the arguments were
// usable (0 or -1); the outcome of the operation is in `*result`. A mode outside 0 to 11 returns 0
// and leaves `*result` untouched.
CORVEX_API int DN_RefFileStatus(RefFileEntry *entry, int32_t mode, int32_t *result,
                                RefFileEntry **other) {
  return corvex::Export([&] {
    const int master = Master();
    RefFileList *list = reffile_List(master);
    if (!result || !list)
      return -1;
    // These modes work on the whole list or merely query it, so `entry` may be null for them. The
    // others read through `entry` and need it checked first.
    const bool needsEntry = mode != 2 && mode != 4 && mode != 6 && mode != 8 && mode != 10;
    if (needsEntry && mode >= 0 && mode <= 11 && !reffile_IsEntry(master, entry))
      return -1;
    // Modes 7 and 11 exist to change the current slot, so the guard that would switch it back is
    // created for the other modes only.
    const bool switches = mode == 7 || mode == 11;
    std::unique_ptr<RestoreCurrent> restore;
    if (!switches)
      restore = std::make_unique<RestoreCurrent>(master);
    switch (mode) {
    case 0:
      *result = OpenForEditing(entry);
      break;
    case 1:
      *result = OpenForReading(entry);
      break;
    // Opens the closed references that have a path and carries on after a failure, so one bad file
    // does not stop the rest; 4 tells that at least one failed.
    case 2: {
      int failed = 0;
      for (auto it = std::next(list->entries.begin()); it != list->entries.end(); ++it)
        if (it->state == corvex::kRefClosed && it->path[0] && OpenForReading(&*it) != 0)
          failed = 1;
      *result = failed ? 4 : 0;
      break;
    }
    case 3:
      *result = SaveEntry(entry);
      break;
    // Saves the references open for editing in the same manner, with 6 for at least one failed
    // save. The master is skipped and has to be saved separately.
    case 4: {
      int failed = 0;
      for (auto it = std::next(list->entries.begin()); it != list->entries.end(); ++it)
        if (it->state == corvex::kRefEditing && it->path[0] && SaveEntry(&*it) != 0)
          failed = 1;
      *result = failed ? 6 : 0;
      break;
    }
    case 5:
      *result = reffile_Close(entry);
      break;
    case 6:
      *result = reffile_CloseAll();
      break;
    case 7:
    case 11:
      if (mode == 11 && entry->state == corvex::kRefClosed) {
        *result = entry->state;
        break;
      }
      *result = MakeCurrent(list, entry, other, mode == 11);
      break;
    case 8:
      if (other)
        *other = list->current;
      *result = list->current ? list->current->result : 0;
      break;
    case 9:
      *result = slot_IsUsed(entry->slot) && entry->state != corvex::kRefClosed ? DirtyOf(entry->slot) : 0;
      break;
    case 10:
      if (other)
        *other = reffile_Master(master);
      *result = reffile_Master(master) ? reffile_Master(master)->result : 0;
      break;
    default:
      break;
    }
    return 0;
  });
}

} // extern "C"
