// Hydrology of the storm sewer design: rainfall tables.
#pragma once

namespace corvex {
constexpr int kRainNoFile = 1101;
constexpr int kRainBadLine = 1102;
constexpr int kRainNoKey = 1103;
constexpr int kRainNoTotal = 1104;
} // namespace corvex

// Reads a rainfall table (found on the search path): mode 0 the intensity at `duration` for
// the return period `key` (log-log between the rows), mode 1 the total depth of a row after
// "TOTAL" whose duration is `duration` exactly. 0 or a kRain code; `*lines` counts every
// line read but the "TOTAL" line itself.
int hydro_ReadRainfallTable(const char *file, int mode, double duration, int key, double *value,
                            int *lines);
