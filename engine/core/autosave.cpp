// Autosave: module block of the autosave directory.
#include "core/autosave.h"

int autosave_AllocState(ProjectState *state) {
  return corvex::AllocBlock<AutosaveBlock>(state, corvex::kAutosaveBlock);
}

void autosave_FreeState(ProjectState *state) {
  corvex::FreeBlock<AutosaveBlock>(state, corvex::kAutosaveBlock);
}
