// SEAM (point records): see seam_ptlookup.h.
#include "core/seam_ptlookup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// Holds a process-wide map of points by number and answers parse, format and lookup calls from it.
// The map is empty until ptlookup_TestAdd fills it, so no coordinates are found before then, while
// plain numbers can still be read and written.
struct TestPoint {
  std::string name;
  double x, y, z;
  int32_t record;
};

std::map<int32_t, TestPoint> &Points() {
  static std::map<int32_t, TestPoint> points;
  return points;
}

} // namespace

int ptlookup_ParseNum(const char *text, int32_t *number) {
  if (!text || !number)
    return 0;
  const char *p = text[0] == '+' ? text + 1 : text;
  std::size_t n = std::strlen(p);
  // Up to nine digits fit an int32_t; a longer run of digits is looked up as a name. "0" is stored
  // in number yet reported as not read.
  if (n > 0 && n <= 9 && std::strspn(p, "0123456789") == n) {
    *number = static_cast<int32_t>(std::strtol(p, nullptr, 10));
    return *number > 0 ? 1 : 0;
  }
  for (const auto &[key, point] : Points())
    if (!point.name.empty() && point.name == text) {
      *number = key;
      return 1;
    }
  return 0;
}

int ptlookup_FormatNum(int32_t number, char *text) {
  if (!text)
    return -1;
  // A negative number is looked up without its sign, which the formatted name gets back: -5, with
  // point 5 named "A1", gives "-A1".
  auto it = Points().find(number < 0 ? -number : number);
  if (it != Points().end() && !it->second.name.empty())
    std::snprintf(text, 81, "%s%s", number < 0 ? "-" : "", it->second.name.c_str());
  else
    std::snprintf(text, 16, "%ld", static_cast<long>(number));
  return 0;
}

int ptlookup_Get(int32_t number, double *x, double *y, double *z, int32_t *record) {
  auto it = Points().find(number);
  if (it == Points().end())
    return 0;
  *x = it->second.x;
  *y = it->second.y;
  *z = it->second.z;
  if (record)
    *record = it->second.record;
  return 1;
}

void ptlookup_TestAdd(int32_t number, const char *name, double x, double y, double z,
                      int32_t record) {
  Points()[number] = TestPoint{name ? name : "", x, y, z, record};
}

void ptlookup_TestClear() { Points().clear(); }
