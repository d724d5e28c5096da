// Active record (module block 6) and the active linear record.
#include "core/runtime/chk.h"
#include "core/file/dn_db.h"
#include "core/file/mainblock.h"
#include "core/records/rec.h"
#include "core/records/views.h"

using namespace corvex;

int active_AllocState(ProjectState *state) { return AllocBlock<ActiveRecordBlock>(state, kActiveBlock); }

void active_FreeState(ProjectState *state) { FreeBlock<ActiveRecordBlock>(state, kActiveBlock); }

namespace {
ActiveRecordBlock *Block() { return CurrentBlock<ActiveRecordBlock>(kActiveBlock); }
bool IsLinear(int type) { return type == BL || type == PLINE || type == SET; }
} // namespace

void active_Set(int32_t number) {
  if (ActiveRecordBlock *a = Block())
    a->record = number;
}

// An explicit record number takes precedence, and one that fails the index check reads as 0
// without falling back. The linear record is consulted only while the explicit number is 0.
int32_t active_Get() {
  ActiveRecordBlock *a = Block();
  if (!a)
    return 0;
  if (a->record != 0)
    return chk_IsRecordIndex(a->record) ? a->record : 0;
  return view_ShowsActiveLinear() ? active_GetLinear() : 0;
}

void active_SetLinear(int32_t number) {
  ActiveRecordBlock *a = Block();
  if (!a)
    return;
  // Clearing the explicit number lets active_Get reach the linear record; a nonzero one would hide
  // it.
  a->record = 0;
  RecordBody *b = rec_GetBody(number);
  a->linear = b && IsLinear(b->Type()) ? number : 0;
}

// The type is checked again on each read, because the record may have changed since it was set. A
// number that no longer names a linear record is cleared in the block.
int32_t active_GetLinear() {
  ActiveRecordBlock *a = Block();
  if (!a)
    return 0;
  RecordBody *b = rec_GetBody(a->linear);
  if (!b || !IsLinear(b->Type()))
    a->linear = 0;
  return a->linear;
}

double active_GetValue() {
  ProjectMainBlock *main = dn_db_Main();
  return main ? main->activeRecValue : kNullCoord;
}
