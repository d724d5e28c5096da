// Autosave: copies of the changed projects of a master's reference list in an autosave
// directory, with the table "AutoSave.tbl" there naming which copy belongs to which
// project, so that they can be read back after a crash. Module block 16 holds the
// project's autosave directory.
#pragma once

#include "core/runtime/engine.h"
#include "core/runtime/slot.h"

struct RefFileEntry;

struct AutosaveBlock {
  char directory[corvex::kPathLen] = {};
};

int autosave_AllocState(ProjectState *state);
void autosave_FreeState(ProjectState *state);

// Results of autosave_Save, autosave_Recover and autosave_Delete.
namespace corvex {
enum AutosaveResult : int {
  kAutosaveOk = 0,
  kAutosaveNoDirectory = 1,
  kAutosaveNoMaster = 2,  // recovery: no master project in the table, or refused lock
  kAutosaveNoEntry = 3,   // no master entry in the list
  kAutosaveReadFailed = 4,
  kAutosaveWriteFailed = 5,
  kAutosaveNoName = 6,
};
} // namespace corvex

// The table file of `directory` (kPathLen bytes).
void autosave_TableName(const char *directory, char *out);
// A new unique copy "tpXXXXXX" in the master's autosave directory (the file is created);
// empty when none can be made.
void autosave_TempName(char *out);
// 1 when `name` is a copy name this engine makes: "tp" and six characters, no separator.
int autosave_IsCopyName(const char *name);
// Rewrites the table of the master's autosave directory; 1 (nothing written) when it has none.
int autosave_WriteTable();
int autosave_Save(const char *directory);
// Reads the master (from its copy when the table names one) into the context and gives
// every reference entry its copy; the caller opens the references.
int autosave_Recover(const char *directory);
// Deletes the copies the table and the list record, this user's lock files of the
// projects the table names (only with a directory), and the table.
int autosave_Delete(const char *directory);
// Deletes the entry's copy file and clears its copy path and change mark.
void autosave_DeleteCopy(RefFileEntry *entry);
// After the master was written: its copy deleted and the table rewritten.
void autosave_DropMasterCopy();
void file_DeleteIfExists(const char *path);
