// Reads arbitrary bytes as a linetype definition file into a fresh project; whatever it
// stored keeps its element count, a terminated name and a name that finds it.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/records/ltype.h"
#include "testing/fuzz_project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  corvex::testing::FuzzProject project;
  corvex::testing::FuzzProject::Write("fuzz.lin", data, size);
  int32_t added = 0, lines = 0, error = 0;
  const int res = ltype_ReadFile("fuzz.lin", &added, &lines, &error);
  if (res != 0 && res != -1)
    std::abort();
  if (res == 0 && error != 0)
    std::abort();
  // A replaced linetype counts as added too.
  if (ltype_Count() < 1 || added < 0 || added > lines)
    std::abort();
  for (int i = 0; i < ltype_Count(); ++i) {
    const LinetypeEntry *e = ltype_Get(i);
    if (!e || e->elementCount < 0 || e->elements.size() != static_cast<size_t>(e->elementCount))
      std::abort();
    if (strnlen(e->name, sizeof e->name) == sizeof e->name)
      std::abort();
    const int found = ltype_Find(e->name);
    if (found == corvex::kLinetypeNotFound || found > i)
      std::abort();
  }
  return 0;
}
