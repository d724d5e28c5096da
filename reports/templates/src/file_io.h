#pragma once
// Whole-file reads and safe replacement of files.
#include <string>
#include <string_view>

namespace harlowe {

bool ReadWholeFile(const std::string& path, std::string& out, std::string* error);
// Writes a new file beside `path`, flushes it, renames it over `path` and flushes
// the folder; on failure the old file stays whole and nothing is left behind.
bool ReplaceFile(const std::string& path, std::string_view data, std::string* error);

}  // namespace harlowe
