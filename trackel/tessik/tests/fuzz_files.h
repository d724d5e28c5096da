#pragma once
// Files for the Trackel fuzzers: one folder per run and whole-file bytes.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace trackel_fuzz {

// A folder made once per process from `pattern` (ending in XXXXXX).
inline std::string Folder(const char* pattern) {
  static const std::string folder = [pattern] {
    std::string name = pattern;
    const char* made = ::mkdtemp(name.data());
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

inline void Write(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace trackel_fuzz
