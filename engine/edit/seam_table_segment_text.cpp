// SEAM (label tables): no label text of a segment is known until segment texts are indexed
// by the label tables. Delete this file with that module.
#include "edit/edit.h"

int32_t table_GetSegmentTextRec(int32_t, int32_t, int) { return 0; }
