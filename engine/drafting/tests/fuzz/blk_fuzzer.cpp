// Fuzzes the block-file reader: any bytes read as a block file, or as the embedded form of
// the project file, give a definition or a refusal; a definition read writes back and reads
// again to the same entity counts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/file/stream.h"
#include "drafting/blocks.h"
#include "testing/fuzz_project.h"

namespace {

// The folder the block files go to (the support folder for the run).
const std::string &Folder() { return suite_testing::FuzzFolder::Get().Path(); }

void WriteFile(const std::string &path, const uint8_t *data, size_t size) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f)
    std::abort();
  if (size && std::fwrite(data, 1, size, f) != size)
    std::abort();
  std::fclose(f);
}

void Counts(int index, int32_t counts[4]) {
  if (!blocks_GetBlockDefinitionInfo(index, nullptr, nullptr, nullptr, nullptr, counts, nullptr))
    std::abort();
}

// Reads the definition, then writes it in the embedded form and reads that back.
void Run(const uint8_t *data, size_t size) {
  const bool embedded = size > 0 && (data[0] & 1);
  const std::string file = Folder() + "/fuzz.blk";
  int32_t error = 0;
  int index = -1;
  if (embedded) {
    WriteFile(file, data + 1, size - 1);
    BinStream *s = stream_Open(file.c_str(), "rb");
    if (!s)
      std::abort();
    index = blocks_ReadBlockDefinition("", 1, 1, 0, s, &error);
    stream_Close(s);
  } else {
    WriteFile(file, data, size);
    index = blocks_ReadBlockDefinition("FUZZ", 1, 1, 0, nullptr, &error);
  }
  if (index < 0) {
    if (blocks_DefinitionCount() != 0)
      std::abort();
    return;
  }
  if (error != 0 || blocks_DefinitionCount() != 1)
    std::abort();
  int32_t before[4], after[4];
  Counts(index, before);
  const std::string again = Folder() + "/again.bin";
  BinStream *out = stream_Open(again.c_str(), "wb");
  if (!out)
    std::abort();
  if (blocks_SaveBlockFile(index, 0, nullptr, out, &error) != 1 || stream_Close(out) != 0)
    std::abort();
  blocks_FreeDefinitions(0);
  BinStream *in = stream_Open(again.c_str(), "rb");
  if (!in)
    std::abort();
  index = blocks_ReadBlockDefinition("", 1, 1, 0, in, &error);
  stream_Close(in);
  if (index < 0 || error != 0)
    std::abort();
  Counts(index, after);
  if (std::memcmp(before, after, sizeof before) != 0)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  corvex::testing::FuzzProject project;
  Run(data, size);
  return 0;
}
