// Feeds arbitrary bytes to the TKL reader; whatever it reads must write and
// read back to the same file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "tessik.h"

namespace {

std::string Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/tessik-fuzz-XXXXXX";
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
  const std::string input = Folder() + "/input.tkl";
  const std::string first = Folder() + "/first.tkl";
  const std::string second = Folder() + "/second.tkl";
  Write(input, data, size);
  TklDecimals decimals{};
  decimals.elevationDecimals = 3;
  int32_t status = -1;
  TklModel* model = TklRead(input.c_str(), &decimals, &status);
  if (!model) {
    if (status != 3 && status != 1) __builtin_trap();
    return 0;
  }
  if (status != 0 || TklWrite(first.c_str(), model, &decimals, 0) != 1) __builtin_trap();
  TklFree(model);
  model = TklRead(first.c_str(), &decimals, &status);
  if (!model || TklWrite(second.c_str(), model, &decimals, 0) != 1) __builtin_trap();
  TklFree(model);
  if (Read(first) != Read(second)) __builtin_trap();
  return 0;
}
