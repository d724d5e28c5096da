// Undo journal of the current project (module block 11).
#pragma once

#include <cstdint>

#include "core/slot.h"

struct UndoJournal {
  int32_t command = 1;   // current command number
  int32_t position = -1; // newest entry, -1 when none
  int32_t savingOff = 0;
  int32_t walkCommand = 0;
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
