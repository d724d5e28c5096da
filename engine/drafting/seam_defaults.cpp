// SEAM (drafting and label settings): the point-label block, draft, label, grid-label,
// abbreviation and label-set groups have no fields here yet, so a new project sets none
// of them. Delete this file with the label settings module, which fills them.
#include "drafting/views.h"

void drafting_DefaultLabelSettings() {}
