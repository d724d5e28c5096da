// SEAM (reference projects): no references are open until the reference module is built.
// Delete this file with that module.
#include "core/rec_callees.h"

int reffile_FirstReferenceSlot() { return -1; }
