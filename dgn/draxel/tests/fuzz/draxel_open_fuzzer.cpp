// Fuzzes opening a design file: the input is the file; its last byte picks the view.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "draxel.h"
#include "suite_testing/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string path = suite_testing::FuzzFolder::Get().Path() + "/fuzz.dgn";
  FILE *out = std::fopen(path.c_str(), "wb");
  if (!out)
    abort();
  const size_t body = size > 0 ? size - 1 : 0;
  std::fwrite(data, 1, body, out);
  std::fclose(out);
  const auto view = static_cast<int16_t>(size > 0 ? data[size - 1] % 10 : 0);

  dgnInit();
  const int16_t handle = dgnOpen(path.c_str(), view);
  if (handle > 0) {
    DgnFileHeader header;
    dgnGetFileHeader(handle, &header);
    dgnWriteFileHeader(handle, &header);
    dgnClose(handle);
  }
  return 0;
}
