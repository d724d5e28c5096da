// Active record: module block holding one record number.
#include "core/rec.h"

int active_AllocState(ProjectState *state) {
  return corvex::AllocBlock<ActiveRecordBlock>(state, corvex::kActiveBlock);
}

void active_FreeState(ProjectState *state) {
  corvex::FreeBlock<ActiveRecordBlock>(state, corvex::kActiveBlock);
}
