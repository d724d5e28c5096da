// Undo journal of the current project (module block 11): a ring of before-images, one per
// record per command.
#pragma once

#include <cstdint>
#include <vector>

#include "core/records/rec_body.h"
#include "core/runtime/slot.h"

struct UndoEntry {
  int32_t command = 0;  // command number of the save; 0 = free entry
  int32_t record = -1;  // -1 = free entry
  uint16_t flags = 0;   // the record's flag word at save time
  RecordBodyPtr body;   // deep copy; none when the record was empty
};

struct UndoJournal {
  int32_t command = 1;   // current command number
  int32_t position = -1; // newest entry, -1 when none
  int32_t savingOff = 0;
  int32_t walkCommand = 0;
  std::vector<UndoEntry> entries;
  int32_t walkRecord = 0;
  int32_t lastSavedCommand = 0;
  int32_t overrun = 0;
  int32_t walk = 0;
  int32_t size = 0; // entries; 0 = journal off
};

int undo_AllocState(ProjectState *state);
void undo_FreeState(ProjectState *state);
UndoJournal *undo_Journal();

// Starts the ring afresh with n entries (n < 0 keeps the size).
void undo_Init(int n);
int undo_GetSize();
// -1 a sub-step (+1), 0 a new command (+256), any other value becomes the command number.
int undo_NextCommand(int value);
int undo_SetEnabled(int on);
// 0, or 1 when a copy failed and the journal was switched off.
int undo_SaveBefore(int32_t record);
void undo_SelectUndoRecs(int distance, int32_t *count);
void undo_Undo(int distance, int32_t *error);
void undo_SelectRedoRecs(int distance, int32_t *count);
void undo_Redo(int distance, int32_t *error);
void undo_RestoreEntry(int32_t *error);
// Called after each undo or redo walk has restored its records (tables outside the record
// store that follow record numbers mend themselves there). One hook; none clears it.
void undo_SetWalkHook(void (*hook)());
void undo_FixLayerIndices(int k);
void undo_FixFontIndices(int k);
void undo_FixStyleIndices(int k);
