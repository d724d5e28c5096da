// What the edit command files share.
#pragma once

#include <cstdint>

// Sets the transform count (the select transform and the mirror set it).
void edit_SetTransformCount(int count);
