#pragma once
// Files for the Trackel fuzzers: one folder per run and whole-file bytes.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "suite_testing/fuzz_folder.h"

namespace trackel_fuzz {

// The run's folder, removed at exit.
inline const std::string &Folder(const char *) { return suite_testing::FuzzFolder::Get().Path(); }

inline void Write(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace trackel_fuzz
