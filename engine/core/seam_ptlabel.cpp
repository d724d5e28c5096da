// SEAM (point symbol map and labels): the point-label settings of a fresh point. Delete
// this file with the point-label module.
#include "core/rec_callees.h"

void ptlabel_ApplyToRecord(int32_t /*record*/) {}
