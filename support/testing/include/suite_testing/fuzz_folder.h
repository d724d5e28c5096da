#pragma once
// The one folder of a fuzz target's run: made in the temporary folder ($TMPDIR, else
// /tmp) on first use, emptied and removed when the process exits.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace suite_testing {

// `name` starts the folder's name; the same folder is given back on every call.
inline const std::string &FuzzFolder(const char *name) {
  static const std::string folder = [name] {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec)
      base = "/tmp";
    std::string pattern = (base / (std::string(name) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
      std::abort();
    return pattern;
  }();
  static const bool removed_at_exit = [] {
    return std::atexit([] {
             std::error_code ignored;
             std::filesystem::remove_all(folder, ignored);
           }) == 0;
  }();
  (void)removed_at_exit;
  return folder;
}

} // namespace suite_testing
