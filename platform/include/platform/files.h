#pragma once
// Whole-file reads and atomic replacement of files.

#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

enum class ReadResult { Ok, Missing, Failed };

// Reads the whole file into `out`. On failure `error` (when given) says why.
ReadResult ReadWholeFile(const std::string& path, std::string& out, std::string* error = nullptr);

// Replaces the file with `data`: writes a new file beside it, flushes it,
// renames it over the old one and flushes the folder. On failure the old file
// stays whole, nothing is left behind and `error` says why. A new file gets
// `mode`; an existing file keeps its own permissions.
bool ReplaceFile(const std::string& path, std::string_view data, std::string* error = nullptr,
                 mode_t mode = 0644);

// Creates the folder and its missing parents.
bool MakeFolders(const std::string& path);

// Folder part of a path ("." when it has none).
std::string FolderOf(const std::string& path);

// A new empty file with a unique name "<folder>/<prefix>XXXXXX", made with
// mkstemp; empty text when it could not be made.
std::string MakeTempFile(const std::string& folder, std::string_view prefix);

// The temporary folder: $TMPDIR, else /tmp.
std::string TempFolder();

}  // namespace platform
