// Services of other modules that the text, dynaview and point-label records call: view
// settings.
#pragma once

#include "drafting/views.h"
