// SEAM (set-element labels and label sets): no segment labels, label sets or label tables
// are drawn until the label modules are built. Delete this file with them.
#include "drafting/plot_emitters.h"

void segplot_SetVertexLabels(int32_t, int, int, int32_t *) {}

