// SEAM (views): the view values the record table reads, until the view module is built.
// Delete this file with that module.
#include "core/rec_callees.h"

int view_GetCurrent() { return 0; }
double view_GetScaleFactor(int /*view*/) { return 0; }
double view_GetExaggeration(int /*view*/) { return 0; }
double view_GetSheetScale() { return 1.0; }
int view_ShowsActiveLinear() { return 0; }
