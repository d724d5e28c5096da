// Hatch fills: the lines of a pattern (or one user family) cut by the boundaries, stored as a
// block definition and inserted as one block-insert record.
#pragma once

#include <cstdint>

#include "wendrel.h"

namespace corvex {
// edit_HatchFill: more lines than this are refused.
constexpr int kHatchMaxLines = 20000;
// Error code of a hatch that would need more lines than that.
constexpr int32_t kHatchTooManyLines = 2;
} // namespace corvex

// The selection's lines hatched as the boundaries. Angle in degrees counter-clockwise from east.
void edit_Hatch(double x0, double y0, double dx, double dy, double angle, double scale,
                const char *pattern, int layer, int32_t *insert, int32_t *error);
// The boundaries hatched: 0 on success, 1 on failure (unknown pattern, too many lines, no block
// name, an error).
int edit_HatchFill(int count, Wendrel *boundaries, double x0, double y0, double dx, double dy,
                   double angle, double scale, const char *pattern, int layer, int skipHidden,
                   int32_t *insert, int32_t *error);
