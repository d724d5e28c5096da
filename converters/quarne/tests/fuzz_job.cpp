// Feeds arbitrary bytes through the packing test, the splitter and the RAW writer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "job.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (job_IsPacked(text)) {
    std::string split;
    job_SplitPackedLines(text, split);
    text.swap(split);
  }
  std::string out;
  int line = 0;
  char bad[16];
  job_WriteRaw(text, out, 5, &line, sizeof bad, bad);
  return 0;
}
