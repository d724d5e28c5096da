// SEAM (road design): no road state is kept here yet, so a new project resets none. Delete
// this file with the road-design module, which resets its lists, buffers and settings.
#include "roads/defaults.h"

void roads_DefaultState() {}
