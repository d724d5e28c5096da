// Stand-ins for the earthwork steps of the cross-section design until they are built.
#include "roads/xs_design.h"

int xs_SideOneTemplates(int /*road*/, int /*one*/, int /*keepDuplicates*/, Xsection &x,
                        int32_t *error) {
  WDRL_DeleteWendrel(&x.baseLine);
  int e = 0;
  WDRL_CopyWendrel(&x.baseLine, &x.designOutline, &e);
  if (e) {
    *error = 1;
    return 0;
  }
  return 1;
}

int xs_RoadTemplates(int, Xsection &, int32_t *) { return 1; }
int xs_ControlsBeforeTie(int, int, int, int, int, Xsection &, int32_t *) { return 1; }
int xs_ControlsAfterTie(int, int, int, int, int, Xsection &, int32_t *) { return 1; }
