// Autosave: module block 16 holds the project's autosave directory.
#pragma once

#include "core/engine.h"
#include "core/slot.h"

struct AutosaveBlock {
  char directory[corvex::kPathLen] = {};
};

int autosave_AllocState(ProjectState *state);
void autosave_FreeState(ProjectState *state);
