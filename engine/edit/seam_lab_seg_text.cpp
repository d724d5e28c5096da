// SEAM (segment labels): no segment texts are made until the segment labels are built, so
// turning segment labels into texts only clears the labels. Delete this file with that module.
#include "edit/edit.h"

int32_t lab_seg_NewSegmentText(int32_t, int32_t, int, double, int, int) { return 0; }
