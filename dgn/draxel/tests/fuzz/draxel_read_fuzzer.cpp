// Fuzzes the element walk: a valid header, then the input as the elements. The first
// input byte picks the dimension, the view and whether headers and data are read apart.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "draxel.h"
#include "encodings.h"
#include "suite_testing/fuzz_folder.h"

namespace {

void Put16(std::vector<uint8_t> &b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

std::vector<uint8_t> Header(bool three) {
  std::vector<uint8_t> b(1536, 0);
  Put16(b, 0, three ? 0x09C8 : 0x0908);
  Put16(b, 2, 766);
  Put16(b, 1112, 0);
  Put16(b, 1114, 10);  // sub-units per master unit
  Put16(b, 1116, 0);
  Put16(b, 1118, 100);  // UORs per sub-unit
  for (int view = 1; view <= 8; ++view)
    for (int i = 0; i < 4; ++i)  // every view shows levels 1 to 32 and hides 33 to 64
      Put16(b, static_cast<size_t>(48 + 118 * (view - 1) + 2 * i), i < 2 ? 0xFFFF : 0);
  uint16_t one[4];
  draxel::R8pdp(1.0, one);
  for (int view = 1; view <= 8; ++view)
    for (int i = 0; i < 9; i += 4)
      for (int w = 0; w < 4; ++w)
        Put16(b, static_cast<size_t>(80 + 118 * (view - 1) + 8 * i + 2 * w), one[w]);
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string path = suite_testing::FuzzFolder::Get().Path() + "/fuzz.dgn";
  if (size == 0)
    return 0;
  const uint8_t mode = data[0];
  std::vector<uint8_t> file = Header(mode & 1);
  file.insert(file.end(), data + 1, data + size);
  FILE *out = std::fopen(path.c_str(), "wb");
  if (!out)
    abort();
  std::fwrite(file.data(), 1, file.size(), out);
  std::fclose(out);

  dgnInit();
  const auto view = static_cast<int16_t>(mode >> 1 & 7);
  const int16_t handle = dgnOpenR(path.c_str(), view);
  if (handle < 0)
    return 0;  // only a view with level symbology and no table refuses this header
  const bool split = (mode & 0x10) != 0;
  // Every call reads at least one element or closes one open level, and no element is
  // shorter than 4 bytes: a walk longer than this has stopped moving.
  const size_t limit = 2 * (file.size() / 4) + 8;
  DgnEntity entity;
  std::memset(&entity, 0, sizeof entity);
  size_t calls = 0;
  for (;;) {
    int16_t result;
    if (split) {
      result = dgnEntHeaderRead(handle, &entity);
      if (result == 0 && entity.type != DGN_END_MARKER) {
        const int16_t body = dgnEntDataRead(handle, &entity);
        if (body != 0 && body != -3 && body != -99)
          break;
      }
    } else {
      result = dgnEntRead(handle, &entity);
    }
    if (++calls > limit)
      abort();
    if (result != 0 && result != -3)
      break;
  }
  dgnClose(handle);
  return 0;
}
