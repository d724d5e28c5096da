// Autosave copies and their table.
#include "core/runtime/str.h"
#include "core/file/autosave.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/file/dn_db.h"
#include "core/runtime/host.h"
#include "corvex.h"
#include "core/file/lock.h"
#include "core/file/project.h"
#include "core/file/project_file.h"
#include "core/file/reffile.h"
#include "core/file/project_defaults.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace {

constexpr char kSection[] = "AutoSave";
// The master key shares its section with the project paths. Its value is the master's project
// path, not a copy name, so the master turns up twice: as the value here and, once it has a copy,
// as a key of its own.
constexpr char kMasterKey[] = "MasterProject";

void CopyText(char *out, std::size_t size, const std::string &text) {
  str_CopyCut(out, size, text.c_str());
}

// Asked anew on each call; a function that needs one and the same master throughout takes it into
// a local first.
int Master() { return slot_GetTransaction(); }

// Null when the slot has no autosave block. DirectoryOf then answers with an empty text and
// SetDirectory does nothing.
AutosaveBlock *BlockOf(int slot) {
  return static_cast<AutosaveBlock *>(slot_GetState(slot, corvex::kAutosaveBlock));
}

// The result points into the block itself, so the next SetDirectory on that slot changes it.
// Callers that keep it copy it into a std::string.
const char *DirectoryOf(int slot) {
  AutosaveBlock *block = BlockOf(slot);
  return block ? block->directory : "";
}

void SetDirectory(int slot, const char *directory) {
  if (AutosaveBlock *block = BlockOf(slot))
    CopyText(block->directory, sizeof block->directory, directory ? directory : "");
}

// "/tmp/a" and "/tmp/a/" both give "/tmp/a/x" for the name "x". With no directory the bare name
// comes back.
std::string Join(const std::string &directory, const std::string &name) {
  if (directory.empty())
    return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

std::string BaseName(const std::string &path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path an entry stands for in the table: the master entry by the master's project path.
std::string EntryPath(int master, const RefFileEntry &entry) {
  // The master entry is known by its address, so the caller must pass a reference into the list
  // itself; a copy of the entry would be taken for an ordinary one.
  if (&entry == reffile_Master(master)) {
    auto *main = static_cast<ProjectMainBlock *>(slot_GetState(master, corvex::kMainBlock));
    return main ? main->projectPath : "";
  }
  return entry.path;
}

// A counter rather than a flag: autosave_Save compares it with the count at which the last copy
// was made. A slot without a file block counts as unchanged.
int DirtyOf(int slot) {
  auto *file = static_cast<ProjectFileBlock *>(slot_GetState(slot, corvex::kFileBlock));
  return file ? file->dirty : 0;
}

// The keys of the table's section, in file order.
std::vector<std::string> TableKeys(const std::string &table) {
  std::vector<char> buffer(65536);
  std::uint32_t n = platform::GetPrivateProfileString(kSection, nullptr, "", buffer.data(),
                                                      static_cast<std::uint32_t>(buffer.size()),
                                                      table.c_str());
  std::vector<std::string> keys;
  // The names lie one after another, each ended by a zero byte. With "AB", "CDE" and a closing
  // zero, i goes 0, 3, 7 and stops on the empty name there.
  for (std::size_t i = 0; i < n && buffer[i];) {
    std::string key(buffer.data() + i);
    i += key.size() + 1;
    keys.push_back(std::move(key));
  }
  return keys;
}

// The copy the table records for `key`, joined to the directory; empty when the table has
// none or its value is not a bare copy name (a name from the file never leads elsewhere).
std::string RecordedCopy(const std::string &directory, const std::string &table,
                         const std::string &key) {
  if (key.empty())
    return {};
  std::string name = platform::ReadProfileString(table, kSection, key);
  if (!autosave_IsCopyName(name.c_str()))
    return {};
  return Join(directory, name);
}

// Writing a copy makes another slot current. This puts the earlier slot back on every return, or
// the master when the earlier slot is no longer in use.
class RestoreCurrent {
public:
  RestoreCurrent() : previous_(slot_GetCurrent()) {}
  ~RestoreCurrent() { slot_SetCurrent(slot_IsUsed(previous_) ? previous_ : Master()); }
  RestoreCurrent(const RestoreCurrent &) = delete;
  RestoreCurrent &operator=(const RestoreCurrent &) = delete;

private:
  int previous_;
};

} // namespace

int autosave_AllocState(ProjectState *state) {
  return corvex::AllocBlock<AutosaveBlock>(state, corvex::kAutosaveBlock);
}

void autosave_FreeState(ProjectState *state) {
  corvex::FreeBlock<AutosaveBlock>(state, corvex::kAutosaveBlock);
}

// lstat looks at the path itself, so a symbolic link is removed rather than the file it leads to,
// and a link to nothing is removed too. Null and empty paths are ignored.
void file_DeleteIfExists(const char *path) {
  struct stat st {};
  if (path && *path && lstat(path, &st) == 0)
    unlink(path);
}

void autosave_TableName(const char *directory, char *out) {
  CopyText(out, corvex::kPathLen, Join(directory ? directory : "", "AutoSave.tbl"));
}

int autosave_IsCopyName(const char *name) {
  // The prefix is compared without regard to case, so "tpAb12Cd" and "TPAb12Cd" both pass.
  // "tp../abc" also has eight characters but is refused at its first dot.
  if (!name || std::strlen(name) != 8 || strncasecmp(name, "tp", 2) != 0)
    return 0;
  for (const char *p = name + 2; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == '.' || *p == ':')
      return 0;
  return 1;
}

void autosave_TempName(char *out) {
  // Emptied first, so that each early way out leaves the empty name the callers test for.
  out[0] = '\0';
  const char *directory = DirectoryOf(Master());
  if (!*directory)
    return;
  std::string made = platform::MakeTempFile(directory, "tp");
  // A path of kPathLen characters or more would not fit with its closing zero. The file already
  // exists by then, so it is removed instead of being left with no record of it.
  if (made.size() < static_cast<std::size_t>(corvex::kPathLen))
    CopyText(out, corvex::kPathLen, made);
  else if (!made.empty())
    unlink(made.c_str());
}

int autosave_WriteTable() {
  const int master = Master();
  const std::string directory = DirectoryOf(master);
  if (directory.empty())
    return 1;
  char table[corvex::kPathLen];
  autosave_TableName(directory.c_str(), table);
  // The section is rebuilt from the list each time, so a project whose copy was dropped leaves no
  // old line behind.
  platform::DeleteProfileSection(table, kSection);
  RefFileEntry *masterEntry = reffile_Master(master);
  platform::WriteProfileValue(table, kSection, kMasterKey,
                              masterEntry ? EntryPath(master, *masterEntry) : "");
  // Only an entry with both a change mark and a copy is recorded, as project path = bare name, for
  // example "/work/a" = "tpAb12Cd". RecordedCopy joins the directory again when it reads the line.
  if (RefFileList *list = reffile_List(master))
    for (const RefFileEntry &entry : list->entries)
      if (entry.modified != 0 && entry.autosavePath[0])
        platform::WriteProfileValue(table, kSection, EntryPath(master, entry),
                                    BaseName(entry.autosavePath));
  return 0;
}

// With the mark back at 0, the next autosave sees a dirty count above zero as newer and writes a
// new copy. The table is not touched here; that is left to the caller.
void autosave_DeleteCopy(RefFileEntry *entry) {
  if (!entry)
    return;
  file_DeleteIfExists(entry->autosavePath);
  entry->autosavePath[0] = '\0';
  entry->modified = 0;
}

void autosave_DropMasterCopy() {
  const int master = Master();
  RefFileEntry *entry = reffile_Master(master);
  if (!entry || !entry->autosavePath[0])
    return;
  autosave_DeleteCopy(entry);
  autosave_WriteTable();
}

// Writes a copy of each listed project that changed since its last copy and stops at the first
// failure. Copies finished before that stay on disk and in the table.
int autosave_Save(const char *directory) {
  if (!directory || !*directory || std::strlen(directory) >= static_cast<std::size_t>(corvex::kPathLen))
    return corvex::kAutosaveNoDirectory;
  const int master = Master();
  RefFileList *list = reffile_List(master);
  if (!list || list->entries.empty())
    return corvex::kAutosaveNoEntry;
  RestoreCurrent restore;
  // Must come before the loop: autosave_TempName and autosave_WriteTable take the directory from
  // the master's block, not from an argument.
  SetDirectory(master, directory);
  RefFileEntry &masterEntry = list->entries.front();
  CopyText(masterEntry.path, sizeof masterEntry.path, EntryPath(master, masterEntry));
  for (RefFileEntry &entry : list->entries) {
    const int slot = &entry == &masterEntry ? master : entry.slot;
    if (!slot_IsUsed(slot) || DirtyOf(slot) == 0)
      continue;
    char fresh[corvex::kPathLen];
    autosave_TempName(fresh);
    if (!fresh[0])
      return corvex::kAutosaveNoName;
    bool freshIsCopy = false;
    // A first copy is written straight under the new name. Later ones go to the new name and then
    // take over the old one, so the entry keeps its copy path.
    if (!entry.autosavePath[0]) {
      CopyText(entry.autosavePath, sizeof entry.autosavePath, fresh);
      freshIsCopy = true;
    }
    const int dirty = DirtyOf(slot);
    // With modified 3 and dirty 5 a copy is written and modified becomes 5; a second call at dirty
    // 5 then writes nothing.
    if (dirty > entry.modified) {
      slot_SetCurrent(slot);
      int32_t error = 0;
      project_Write(0, fresh, &error, true);
      if (error) {
        // A failed write leaves its temporary files beside the copy.
        for (const char *ext : {".pr~", ".idx"}) {
          char sibling[corvex::kPathLen];
          project_SiblingPath(fresh, ext, sibling, sizeof sibling);
          file_DeleteIfExists(sibling);
        }
        // An earlier copy is still whole, because the write went to the new name. Only a path that
        // was this very file is cleared, and modified stays as it was, so the next call tries
        // again.
        file_DeleteIfExists(fresh);
        if (freshIsCopy)
          entry.autosavePath[0] = '\0';
        return corvex::kAutosaveWriteFailed;
      }
      if (std::strcmp(fresh, entry.autosavePath) != 0) {
        file_DeleteIfExists(entry.autosavePath);
        if (std::rename(fresh, entry.autosavePath) != 0) {
          // The old copy is already gone here, so the entry is cleared and the table rewritten;
          // otherwise it would go on naming a missing file.
          file_DeleteIfExists(fresh);
          entry.autosavePath[0] = '\0';
          entry.modified = 0;
          autosave_WriteTable();
          return corvex::kAutosaveWriteFailed;
        }
      }
      entry.modified = dirty;
      // Rewritten after each copy, so that a crash later in the loop still finds the copies made
      // so far.
      autosave_WriteTable();
    } else if (!freshIsCopy) {
      // The entry's present copy is up to date, so the file made for a new one is dropped.
      file_DeleteIfExists(fresh);
    }
  }
  autosave_WriteTable();
  return corvex::kAutosaveOk;
}

// Finds the master in the table, checks its lock, changes slot, reads the project and hands out
// the copies. The order matters: up to the lock check, the project in memory has not been touched.
int autosave_Recover(const char *directory) {
  if (!directory || !*directory || std::strlen(directory) >= static_cast<std::size_t>(corvex::kPathLen))
    return corvex::kAutosaveNoDirectory;
  SetDirectory(slot_GetCurrent(), directory);
  char table[corvex::kPathLen];
  autosave_TableName(directory, table);
  const std::string masterPath = platform::ReadProfileString(table, kSection, kMasterKey);
  if (masterPath.empty() || masterPath.size() >= static_cast<std::size_t>(corvex::kPathLen))
    return corvex::kAutosaveNoMaster;
  const std::string copy = RecordedCopy(directory, table, masterPath);
  struct stat st {};
  // A copy that is missing or is not a regular file is passed over, and the master's own project
  // file is read instead.
  const bool fromCopy = !copy.empty() && stat(copy.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  const std::string source = fromCopy ? copy : masterPath;

  // A master that is busy or locked by another user is refused before anything changes.
  char masterLock[corvex::kPathLen];
  lock_MakeName(masterPath.c_str(), masterLock);
  if (!lock_WaitUnlocked(masterLock, 1))
    return corvex::kAutosaveNoMaster;

  corvex::SlotSwitch change;
  // -1 is not one of the AutosaveResult values; the export hands it on in *result like the others.
  if (!change.ok())
    return -1;
  if (change.kept()) {
    dn_db_ClearDirty();
    dn_db_ResetProject();
  }
  // Set again because the current slot may now be a different one from the slot set above.
  SetDirectory(slot_GetCurrent(), directory);
  int32_t state = 0;
  // The lock is taken for the project's own path even when the data comes from the copy, since the
  // project goes back to that path.
  if (!dn_db_LockForRead(masterPath.c_str(), 1, &state))
    return corvex::kAutosaveNoMaster;
  ProjectFileBlock *file = dn_db_File();
  int32_t error = 0;
  project_NewDefaults(source.c_str(), &error);
  if (!error) {
    dn_db_FreeProject();
    project_Read(source.c_str(), 0, 0, 101, &error);
  }
  if (error) {
    // The lock taken above is given up on a failed read, and its fields are cleared so that the
    // block no longer claims it.
    if (file->lockHeld)
      lock_Delete(file->lockPath);
    file->lockPath[0] = '\0';
    file->lockHeld = 0;
    dn_db_ResetProject();
    return corvex::kAutosaveReadFailed;
  }
  // The project gets its own path, not that of the copy, so that a later save does not go to the
  // autosave file.
  dn_db_SetProjectPath(masterPath.c_str());
  dn_db_ClearDirty();
  dn_db_MarkDirty();
  const int master = slot_GetCurrent();
  RefFileList *list = reffile_List(master);
  if (!list || list->entries.empty())
    return corvex::kAutosaveNoMaster;
  RefFileEntry &masterEntry = list->entries.front();
  for (RefFileEntry &entry : list->entries) {
    if (&entry == &masterEntry && fromCopy) {
      CopyText(entry.autosavePath, sizeof entry.autosavePath, copy);
      // The copy matches what was just read, so it counts as current; autosave_Save writes the
      // master again only once its dirty count rises above this.
      entry.modified = dn_db_GetDirty();
      continue;
    }
    // An entry the table does not know gets an empty path, which also clears any path it held.
    std::string recorded = RecordedCopy(directory, table, EntryPath(master, entry));
    CopyText(entry.autosavePath, sizeof entry.autosavePath, recorded);
  }
  return corvex::kAutosaveOk;
}

int autosave_Delete(const char *directory) {
  const int master = Master();
  // Without a directory, the one kept in the master's block is used, but then no lock files are
  // removed.
  std::string dir = directory && *directory ? directory : DirectoryOf(master);
  if (dir.empty() || dir.size() >= static_cast<std::size_t>(corvex::kPathLen))
    return corvex::kAutosaveNoDirectory;
  RefFileList *list = reffile_List(master);
  if (!list || list->entries.empty())
    return corvex::kAutosaveNoEntry;
  RestoreCurrent restore;
  for (RefFileEntry &entry : list->entries)
    autosave_DeleteCopy(&entry);
  // Only what the table records: the copies by their bare names, and the lock files of
  // its projects that this user on this machine holds.
  char table[corvex::kPathLen];
  autosave_TableName(dir.c_str(), table);
  for (const std::string &key : TableKeys(table)) {
    if (strcasecmp(key.c_str(), kMasterKey) == 0)
      continue;
    std::string copy = RecordedCopy(dir, table, key);
    if (!copy.empty())
      file_DeleteIfExists(copy.c_str());
    if (directory && *directory && key.size() < static_cast<std::size_t>(corvex::kPathLen)) {
      char lockPath[corvex::kPathLen];
      lock_MakeName(key.c_str(), lockPath);
      int32_t state = 0;
      if (lock_GetState(lockPath, &state) && state == corvex::kLockMine)
        lock_Delete(lockPath);
    }
  }
  // Deleted last, since the loop above still looks up each copy name in it.
  file_DeleteIfExists(table);
  // With no directory left, autosave_TempName makes no file and autosave_WriteTable writes nothing
  // until the next autosave_Save sets one.
  SetDirectory(master, "");
  return corvex::kAutosaveOk;
}

extern "C" {

// The return value only tells whether the call ran; the outcome of the save is in *result. So 0
// may come with a *result that names a failure.
CORVEX_API int DN_AutoSave_SaveProject(const char *directory, int32_t *result) {
  return corvex::Export([&] {
    if (!result)
      return -1;
    *result = autosave_Save(directory);
    return 0;
  });
}

CORVEX_API int DN_AutoSave_RecoverProject(const char *directory, int32_t *result) {
  return corvex::ExportNotify(0, [&] {
    if (!result)
      return -1;
    *result = autosave_Recover(directory);
    if (*result != corvex::kAutosaveOk)
      return 0;
    // Reached only after a full recovery: the references are opened now that each entry holds its
    // copy path. The bits raised below go out when ExportNotify's scope ends.
    int32_t opened = 0;
    DN_RefFileStatus(nullptr, 2, &opened, nullptr);
    for (int bit : {4, 13, 14, 15, 16})
      notify_Raise(bit);
    return 0;
  });
}

CORVEX_API int DN_AutoSave_DeleteProject(const char *directory, int32_t *result) {
  return corvex::Export([&] {
    if (!result)
      return -1;
    *result = autosave_Delete(directory);
    return 0;
  });
}

} // extern "C"
