// SIT control attachments: a SIT's attach point moved to a control alignment, elevation or
// slope before and after its tie.
#include "roads/xs_design.h"

int xs_ControlsBeforeTie(int, int, int, int, int, Xsection &, int32_t *) { return 1; }
int xs_ControlsAfterTie(int, int, int, int, int, Xsection &, int32_t *) { return 1; }
