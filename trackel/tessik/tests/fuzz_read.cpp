// Feeds arbitrary bytes to the TKL reader; whatever it reads must write and
// read back to the same file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_files.h"
#include "tessik.h"

using trackel_fuzz::Read;
using trackel_fuzz::Write;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string folder = trackel_fuzz::Folder("tessik-fuzz");
  const std::string input = folder + "/input.tkl";
  const std::string first = folder + "/first.tkl";
  const std::string second = folder + "/second.tkl";
  Write(input, data, size);
  TklDecimals decimals{};
  decimals.elevationDecimals = 3;
  int32_t status = -1;
  TklModel* model = TklRead(input.c_str(), &decimals, &status);
  if (!model) {
    // A null model is acceptable only with status 3 or 1; any other status traps, which the fuzzer
    // reports as a crash.
    if (status != 3 && status != 1) __builtin_trap();
    return 0;
  }
  if (status != 0 || TklWrite(first.c_str(), model, &decimals, 0) != 1) __builtin_trap();
  TklFree(model);
  // The decimals record filled by the first read serves both writes. The input itself is never
  // compared, because it may be laid out differently from what the writer produces; only the
  // writer's two outputs have to agree.
  model = TklRead(first.c_str(), &decimals, &status);
  if (!model || TklWrite(second.c_str(), model, &decimals, 0) != 1) __builtin_trap();
  TklFree(model);
  if (Read(first) != Read(second)) __builtin_trap();
  return 0;
}
