// SEAM (views): no view has flag A until the view properties are built. Delete this file
// with the views module.
#include "api/seams.h"

int view_GetFlagA(int /*view*/) { return 0; }
