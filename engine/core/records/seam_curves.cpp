// SEAM (views, attributes, design settings, text styles): what the set, pline and
// label-table modules call of areas not built yet. Delete each stand-in with its module.
#include <cmath>

#include "core/records/curves_callees.h"

int settings_GetDesignType() { return 0; }
