// Road-design chunks of the project file. The container reaches them through
// core/chunk_io.h (roadchunk_Known, roadchunk_WriteAll, roadchunk_Read); the shared shape,
// template and SIT bodies are in core/chunk_elements.h.
#pragma once

#include "core/chunk_elements.h"
#include "core/chunk_io.h"

// The defaults of both view groups and the common values of the roads settings for older
// files: first form (chunk 1077) or chunk 1095 before version 846.
void roadchunk_DefaultViewGroups(RoadsSettings &settings, bool firstForm);
