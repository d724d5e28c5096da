// Feeds arbitrary bytes to the ALN reader; whatever it reads must write and
// read back to the same file.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "vistrel.h"

namespace {

std::string Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/vistrel-fuzz-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

void Write(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = Folder() + "/input.aln";
  const std::string first = Folder() + "/first.aln";
  const std::string second = Folder() + "/second.aln";
  Write(input, data, size);
  TklDecimals decimals{};
  int32_t status = -1;
  AlnModel* model = AlnRead(input.c_str(), &decimals, &status);
  if (!model) {
    if (status != ALN_PARSE_ERROR && status != ALN_NO_MEMORY) __builtin_trap();
    return 0;
  }
  if (status != ALN_OK || AlnWrite(first.c_str(), model, &decimals) != ALN_OK) __builtin_trap();
  AlnFree(model);
  model = AlnRead(first.c_str(), &decimals, &status);
  if (!model || AlnWrite(second.c_str(), model, &decimals) != ALN_OK) __builtin_trap();
  AlnFree(model);
  if (Read(first) != Read(second)) __builtin_trap();
  return 0;
}
