// Reference projects: the list a master project keeps of other project files, each of which
// can be opened into a slot of its own and made current for a while.
#pragma once

#include <cstdint>
#include <list>

#include "core/runtime/engine.h"

namespace corvex {
constexpr int kRefTagLen = 5; // four characters and the terminator

// Entry states and results.
enum RefState : int32_t { kRefClosed = 1, kRefReading = 2, kRefEditing = 3 };
enum RefResult : int32_t { kRefOk = 0, kRefNotFound = 2, kRefFailed = 3, kRefSaveFailed = 5 };
} // namespace corvex

struct RefFileEntry {
  int32_t hostValue1 = 0, hostValue2 = 0, hostValue3 = 0, hostValue4 = 0;
  char path[corvex::kPathLen] = {};         // unused for the master entry (its project path counts)
  char autosavePath[corvex::kPathLen] = {}; // the entry's current autosave copy; empty when none
  char tag[corvex::kRefTagLen] = {};
  int32_t slot = -1;                // slot holding the entry's project, -1 when not open
  int32_t result = corvex::kRefOk;  // of the last open or save
  int32_t state = corvex::kRefClosed;
  int32_t modified = 0; // dirty counter when the autosave copy was written; 0 = no current copy
};

// The list in the master's main block. Entries never move, so hosts hold their addresses.
struct RefFileList {
  int32_t linked = 0; // first field of the list state (kept in the project file)
  std::list<RefFileEntry> entries;
  RefFileEntry *current = nullptr; // the reference made current, none at first
};

// The list of the project in `slot` (none for a free slot).
RefFileList *reffile_List(int slot);
// Master entry of the list, or none.
RefFileEntry *reffile_Master(int slot);
// 1 when `entry` is an entry of the list of `slot`.
int reffile_IsEntry(int slot, const RefFileEntry *entry);

// Appends an entry (the first one becomes the master's own: slot `slot`, state 3);
// 0, or -1 when memory runs out.
int reffile_New(int slot, int32_t value1, int32_t value2, int32_t value3, int32_t value4,
                const char *path, const char *tag, RefFileEntry **entry);
// Moves the one entry held by `node` into the list of `slot` after `after` (at the head
// when none); the first entry linked becomes the current one when none is set. The linked
// entry (its address stays valid), or none when `node` does not hold exactly one entry or
// `after` is not in the list.
RefFileEntry *reffile_Link(RefFileEntry *after, std::list<RefFileEntry> &node, int slot);
// Stores the values (the path is not stored into the master entry); -1 for no entry.
int reffile_SetInfo(int slot, RefFileEntry *entry, int32_t value1, int32_t value2,
                    int32_t value3, int32_t value4, const char *path, const char *tag);
// Without an entry only `next` (the first entry) is given; otherwise every field, the
// master entry's path being the master's project path.
int reffile_GetInfo(int slot, const RefFileEntry *entry, int32_t *value1, int32_t *value2,
                    int32_t *value3, int32_t *value4, char *path, char *tag, int32_t *entrySlot,
                    int32_t *state, int32_t *result, RefFileEntry **next);
// Removes and frees the entry (its open project is not closed).
void reffile_Unlink(RefFileEntry *entry, int slot);
void reffile_UnlinkAll(int slot);
// The first used slot whose project path equals `path` (case ignored), or -1.
int reffile_FindOpenSlot(const char *path);

// The file the entry names, a relative path taken from the master's directory (kPathLen
// bytes; empty when none).
void reffile_ResolvePath(const RefFileEntry *entry, char *out);

// Opening, saving and closing (results of RefResult).
int reffile_Open(RefFileEntry *entry, int readOnly);
int reffile_Save(RefFileEntry *entry);
int reffile_Close(RefFileEntry *entry);
// Closes every open reference of the transaction project after its master entry.
int reffile_CloseAll();

// The slot of the transaction project's first reference, or -1.
int reffile_FirstReferenceSlot();
