// Reads arbitrary bytes as a pipe or manhole size table: looked up by the key of each of
// its first lines and by keys it may lack, with room for fewer and more values than a line
// holds; every line is also read as numbers and as integers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "terrain/sewer.h"
#include "testing/fuzz_project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  corvex::testing::FuzzProject project;
  const std::string path = corvex::testing::FuzzProject::Write("dnpipe.siz", data, size);
  std::vector<std::string> keys{"C/12 INCH", "24", "r/box4x2", ""};
  if (std::FILE *in = std::fopen(path.c_str(), "r")) {
    std::string line;
    while (sewer_ReadTableLine(in, line)) {
      if (line.size() > 127)
        std::abort();
      sewer_IsSkippedLine(line);
      double numbers[12];
      int integers[12];
      if (sewer_ReadNumbers(line.c_str(), numbers, 12) > 12 ||
          sewer_ReadIntegers(line.c_str(), integers, 12) > 12)
        std::abort();
      if (keys.size() < 12) {
        const char *text = line.c_str() + std::strspn(line.c_str(), " \t");
        keys.emplace_back(text, std::strcspn(text, " \t"));
      }
    }
    std::fclose(in);
  }
  for (const std::string &key : keys)
    for (int max : {2, 10, 20, -1}) {
      double values[20];
      int count = -1;
      if (sewer_ReadSizeTable("dnpipe.siz", key.c_str(), max, values, &count) == 1 &&
          (count < 0 || count > 10 || count > (max < 0 ? 0 : max)))
        std::abort();
    }
  return 0;
}
