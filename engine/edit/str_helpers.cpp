// String helpers of the editing subsystem.
#include "edit/str_helpers.h"

#include <cstring>
#include <strings.h>

// Measures both strings and compares only the tail through strcasecmp: "job.DNP" with ".dnp"
// compares from offset 3, giving 1.
int str_EndsWith(const char *text, const char *ending) {
  if (!text || !ending || !*text || !*ending)
    return 0;
  std::size_t n = std::strlen(text);
  std::size_t m = std::strlen(ending);
  if (n < m)
    return 0;
  return strcasecmp(text + (n - m), ending) == 0 ? 1 : 0;
}
