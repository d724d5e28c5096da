// Settings chunks of the project file: one chunk per settings group of the main block. The
// container reaches them through core/file/chunk_io.h (settingschunk_Known, settingschunk_Write,
// settingschunk_Read); a reader tests the file version before each field an older file lacks.
#pragma once

#include <cstdint>

#include "core/file/chunk_io.h"
#include "core/runtime/settings_groups.h"

// Default names of views 0 to 7 given to views that an older file leaves unnamed.
const char *settingschunk_DefaultViewName(int view);
