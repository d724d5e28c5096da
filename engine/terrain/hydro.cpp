// Hydrology of the storm sewer design: rainfall tables.
#include "terrain/hydro.h"

#include <cmath>
#include <string>
#include <strings.h>

#include "core/runtime/path.h"
#include "terrain/sewer.h"

using namespace corvex;

namespace {

// Looks up one rainfall figure in a single forward pass over a table. The first line not skipped
// is the header, whose position for the key fixes the column read from every later row. Mode 0
// then uses the rows above the "TOTAL" line, mode 1 those below it, so the header must come before
// both.
bool IsTotalLine(const std::string &line) {
  return line.size() >= 5 && strncasecmp(line.c_str(), "TOTAL", 5) == 0;
}

} // namespace

int hydro_ReadRainfallTable(const char *file, int mode, double duration, int key, double *value,
                            int *lines) {
  *value = 0;
  *lines = 0;
  FilePtr in = file ? file_OpenOnPath(file, "r", 1) : nullptr;
  if (!in)
    return kRainNoFile;
  std::string line;
  int column = -1;    // the key's position in the header
  bool total = false; // past the "TOTAL" line
  bool havePrevious = false;
  double previousDuration = 0, previousValue = 0;
  while (sewer_ReadTableLine(in.get(), line)) {
    if (IsTotalLine(line)) {
      if (column < 0)
        return kRainBadLine;
      if (mode == 0)
        break;
      total = true;
      continue;
    }
    ++*lines;
    if (sewer_IsSkippedLine(line))
      continue;
    if (column < 0) {
      int keys[11] = {};
      int n = sewer_ReadIntegers(line.c_str(), keys, 11);
      if (n == 0)
        return kRainBadLine;
      // With a repeated key the first column wins.
      for (int k = 0; k < n && column < 0; ++k)
        if (keys[k] == key)
          column = k;
      if (column < 0)
        return kRainNoKey;
      continue;
    }
    // Rows above "TOTAL" are counted but not parsed in mode 1.
    if (mode != 0 && !total)
      continue;
    double row[12] = {};
    // The duration comes first, so column 2 is row[3] and needs four numbers.
    if (sewer_ReadNumbers(line.c_str(), row, 12) < column + 2)
      return kRainBadLine;
    const double d = row[0], v = row[column + 1];
    if (mode != 0) {
      if (d == duration) {
        *value = v;
        return 0;
      }
      continue;
    }
    // Relies on rows in ascending duration: the first longer one ends the search.
    if (duration >= d) {
      havePrevious = true;
      previousDuration = d;
      previousValue = v;
      continue;
    }
    // No usable lower row for the logarithms, so this row's value is taken as it stands.
    if (!havePrevious || previousDuration <= 0) {
      *value = v;
      return 0;
    }
    if (duration <= 0 || d <= 0)
      return kRainBadLine;
    // Values 4 at 10 and 2 at 40, wanted at 20: f = ln 2 / ln 4 = 0.5, giving 4^0.5 * 2^0.5, about
    // 2.83.
    const double f = std::log(duration / previousDuration) / std::log(d / previousDuration);
    *value = std::pow(previousValue, 1 - f) * std::pow(v, f);
    return 0;
  }
  if (column < 0)
    return kRainBadLine;
  if (mode != 0)
    return kRainNoTotal;
  // Past the last row: the last value whose duration was not beyond the wanted one.
  *value = havePrevious ? previousValue : 0;
  return 0;
}
