// Services of other modules that the text, dynaview and point-label records call: view
// settings and the selection. Each is a stand-in (seam_textdeps.cpp) until its own module is built.
#pragma once

#include <cstdint>

#include "drafting/views.h"

// Selection: clears select 1 of selected records on locked or frozen layers.
void sel_DropLocked();
