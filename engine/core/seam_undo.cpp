// SEAM (undo journal): stands in for the undo ring until the undo module is built; it keeps
// only the header fields. Delete this file with that module.
#include "core/undo.h"

void undo_Init(int n) {
  UndoJournal *journal = undo_Journal();
  if (!journal)
    return;
  journal->command = 257;
  journal->position = -1;
  if (n >= 0)
    journal->size = n;
}
