// Record table of the current project (module block 1/8) and the active-record block (6).
#pragma once

#include <cstdint>

#include "core/slot.h"

struct RecordTable {
  int32_t maxPt = 0;
  int32_t maxAlphaPt = 0;
  int32_t maxRec = 0;
  int32_t freeHint = 0;  // 0 = never reuse free record numbers, else the lowest maybe free
  int32_t highWater = 0; // highest record number in use
};

// Module block 6: one record number.
struct ActiveRecordBlock {
  int32_t record = 0;
};

int rec_AllocState(ProjectState *state);
void rec_FreeState(ProjectState *state);
int active_AllocState(ProjectState *state);
void active_FreeState(ProjectState *state);

RecordTable *rec_Table();

// Allocates the record table arrays with the given capacities; error 1 when memory runs out.
void rec_AllocTable(int32_t maxRec, int32_t maxPt, int32_t maxAlphaPt, int32_t *error);
void rec_FreeTable();
