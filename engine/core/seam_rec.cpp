// SEAM (record table): stands in for the record table arrays until the record table
// module is built; it keeps only the capacities. Delete this file with that module.
#include "core/dn_db.h"
#include "core/host.h"
#include "core/rec.h"

void rec_AllocTable(int32_t maxRec, int32_t maxPt, int32_t maxAlphaPt, int32_t *error) {
  if (error)
    *error = 0;
  RecordTable *table = rec_Table();
  if (!table) {
    if (error)
      *error = 1;
    return;
  }
  table->maxRec = maxRec;
  table->maxPt = maxPt;
  table->maxAlphaPt = maxAlphaPt;
  table->freeHint = 1;
  table->highWater = 0;
}

void rec_FreeTable() {
  if (RecordTable *table = rec_Table())
    *table = RecordTable{};
}

void dn_db_FreeProject() {
  // The tables of the project are not built yet; only the host parts exist.
  const ChunkModule *module = nullptr;
  DN_ChunkResetProc reset = nullptr;
  while ((module = host_NextChunkModule(module, nullptr, &reset, nullptr, nullptr)))
    if (reset)
      reset();
  extdll_FreeAll();
  if (RecordTable *table = rec_Table())
    table->freeHint = 1;
}
