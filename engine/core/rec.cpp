// Record table: module block of the table header.
#include "core/rec.h"

int rec_AllocState(ProjectState *state) {
  return corvex::AllocBlock<RecordTable>(state, corvex::kRecordBlock, corvex::kRecordBlockOwner);
}

void rec_FreeState(ProjectState *state) {
  corvex::FreeBlock<RecordTable>(state, corvex::kRecordBlockOwner, corvex::kRecordBlock);
}

RecordTable *rec_Table() { return corvex::CurrentBlock<RecordTable>(corvex::kRecordBlock); }
