// Stand-ins for the earthwork steps of the cross-section design until they are built.
#include "roads/xs_design.h"

int xs_SliceGround(Xsection &, int32_t *) { return 1; }
int xs_TemplateMaterials(Xsection &, int32_t *) { return 1; }
int xs_ClipByPhases(Xsection &, int32_t *) { return 1; }
int xs_SumAreas(int, Xsection &, int32_t *) { return 1; }
int xs_AccumulateVolumes(int, int, Xsection &, int32_t *) { return 1; }
int xs_FinishSurfaceAreas(int, Xsection &, int, int32_t *) { return 1; }

