// Fuzzes the hatch pattern reader: any text reads as a pattern list, every pattern name is
// terminated within its 16 characters, lookup finds each name, and no line holds more than
// six dashes (a repeated name finds its first pattern).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "drafting/hatch.h"
#include "testing/fuzz_project.h"

namespace {

const std::string &Folder() { return suite_testing::FuzzFolder::Get().Path(); }

void Run(const uint8_t *data, size_t size) {
  const std::string file = Folder() + "/fuzz.pat";
  std::FILE *f = std::fopen(file.c_str(), "wb");
  if (!f)
    std::abort();
  if (size && std::fwrite(data, 1, size, f) != size)
    std::abort();
  std::fclose(f);
  int32_t error = -1;
  const int n = hatch_HatchPatternOpen("fuzz.pat", &error);
  if (error != 0 || n < 0)
    std::abort();
  for (int i = 0; i < n; ++i) {
    char name[17];
    const int len = hatch_HatchPatternString(i, name);
    if (len < 0 || len > 16 || std::strlen(name) != static_cast<size_t>(len))
      std::abort();
    int32_t lines = -1;
    const int found = hatch_FindPattern(name, &lines);
    if (found < 0 || found > i || lines < 0)
      std::abort();
    HatchLine l;
    for (int k = 0; hatch_GetPatternLine(i, k, &l) == 1; ++k)
      if (l.dashCount < 0 || l.dashCount > 6 || (found == i && k >= lines))
        std::abort();
  }
  if (hatch_HatchPatternClose() != n)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  corvex::testing::FuzzProject project;
  Run(data, size);
  return 0;
}
