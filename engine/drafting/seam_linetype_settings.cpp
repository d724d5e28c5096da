// SEAM (display settings): the master project's switch that draws every linetype solid is
// not stored yet; linetypes are always drawn with their patterns until it is. Delete this
// file when the switch exists.
#include "drafting/linestyle.h"

int plot_LinetypesDrawnSolid() { return 0; }
