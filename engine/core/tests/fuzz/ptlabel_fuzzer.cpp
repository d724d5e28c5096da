// Reads arbitrary bytes as "symbol.map" into a fresh project and labels coded points with
// the entries read.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/records/points.h"
#include "core/records/ptlabel.h"
#include "testing/fuzz_project.h"

// Loads the input as a symbol map, checks the entry limit and that the patterns are terminated,
// then stores one point per sample code and assigns it a symbol from the map.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  corvex::testing::FuzzProject project;
  corvex::testing::FuzzProject::Write("symbol.map", data, size);
  std::vector<SymbolMapEntry> map;
  dntype_ReadSymbolMap(map);
  if (map.size() > kSymbolMapMax)
    std::abort();
  for (const SymbolMapEntry &e : map)
    if (strnlen(e.pattern, sizeof e.pattern) == sizeof e.pattern)
      std::abort();
  int32_t error = 0;
  const char *codes[] = {"TREE OAK", "MH 4", "", "POLE1", "A*B?"};
  int32_t number = 1;
  for (const char *code : codes) {
    // strncpy adds no null when the source fills the buffer; the longest code here has 8
    // characters, so 16 bytes leave room for it.
    char description[16];
    std::strncpy(description, code, sizeof description);
    const int32_t r = dntype_PtPut(1, 0, 0, &number, number, 0, 0, description, &error);
    if (!r)
      std::abort();
    dntype_PointAssignSymbol(r, map.data(), static_cast<int>(map.size()), &error);
    ++number;
  }
  return 0;
}
