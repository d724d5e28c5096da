#pragma once
// The folder of a fuzz target whose reader takes a path: made on first use, each input
// written into it as a file, removed with everything in it when the process exits.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "suite_testing/temp_dir.h"

namespace suite_testing {

class FuzzFolder {
public:
  static FuzzFolder &Get() {
    static FuzzFolder folder;
    return folder;
  }
  const std::string &Path() const { return dir_.Path(); }
  std::string File(const std::string &name) const { return dir_.File(name); }

  // Writes the bytes as `name` in the folder (replacing any file of that name); its path.
  std::string Write(const std::string &name, const void *data, std::size_t size) const {
    const std::string path = dir_.File(name);
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
      std::abort();
    const bool whole = size == 0 || std::fwrite(data, 1, size, out) == size;
    if (std::fclose(out) != 0 || !whole)
      std::abort();
    return path;
  }
  std::string Write(const std::string &name, const std::string &text) const {
    return Write(name, text.data(), text.size());
  }

private:
  FuzzFolder() {
    if (dir_.Path().empty())
      std::abort();
  }
  TempDir dir_;
};

} // namespace suite_testing
