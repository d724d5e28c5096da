// SEAM (views): no view has flag A or the own-scale flag until the view properties are
// built. Delete this file with the views module.
#include "api/seams.h"

int view_GetFlagA(int /*view*/) { return 0; }
int view_GetOwnScale(int /*view*/) { return 0; }
