// Undo journal: module block of the journal header.
#include "core/undo.h"

int undo_AllocState(ProjectState *state) {
  return corvex::AllocBlock<UndoJournal>(state, corvex::kUndoBlock);
}

void undo_FreeState(ProjectState *state) {
  corvex::FreeBlock<UndoJournal>(state, corvex::kUndoBlock);
}

UndoJournal *undo_Journal() { return corvex::CurrentBlock<UndoJournal>(corvex::kUndoBlock); }
