// Feeds arbitrary bytes to the ALN reader; whatever it reads must write and
// read back to the same file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_files.h"
#include "vistrel.h"

using trackel_fuzz::Read;
using trackel_fuzz::Write;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string folder = trackel_fuzz::Folder("vistrel-fuzz");
  const std::string input = folder + "/input.aln";
  const std::string first = folder + "/first.aln";
  const std::string second = folder + "/second.aln";
  Write(input, data, size);
  TklDecimals decimals{};
  int32_t status = -1;
  AlnModel* model = AlnRead(input.c_str(), &decimals, &status);
  if (!model) {
    // A failed read may give only these two reasons; a null model with any other status, ALN_OK
    // included, stops the run.
    if (status != ALN_PARSE_ERROR && status != ALN_NO_MEMORY) __builtin_trap();
    return 0;
  }
  // A model that was read must also be writable. The raw input is not compared, since it may
  // differ from what the writer produces; the first written file is the reference for the second.
  if (status != ALN_OK || AlnWrite(first.c_str(), model, &decimals) != ALN_OK) __builtin_trap();
  AlnFree(model);
  model = AlnRead(first.c_str(), &decimals, &status);
  if (!model || AlnWrite(second.c_str(), model, &decimals) != ALN_OK) __builtin_trap();
  AlnFree(model);
  // Equal bytes show that writing and reading again lost nothing the writer puts out.
  if (Read(first) != Read(second)) __builtin_trap();
  return 0;
}
