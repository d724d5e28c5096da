#pragma once
// Whole-file reads and atomic replacement of files.

#include "platform/export.h"
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

enum class ReadResult { Ok, Missing, Failed };

// Reads the whole file into `out`. On failure `error` (when given) says why.
PLATFORM_API ReadResult ReadWholeFile(const std::string& path, std::string& out, std::string* error = nullptr);

// The permissions of a new file: 0666 less the process's umask.
PLATFORM_API mode_t NewFileMode();

// The permissions for a file written beside `path` and renamed over it: those
// of the file there now, or `fresh` when there is none. Every writer that
// replaces a file this way gives the new one these.
PLATFORM_API mode_t ReplacementMode(const std::string& path, mode_t fresh = NewFileMode());

// Replaces the file with `data`: writes a new file beside it, flushes it,
// renames it over the old one and flushes the folder. On failure the old file
// stays whole, nothing is left behind and `error` says why. A new file gets
// `mode`; an existing file keeps its own permissions.
PLATFORM_API bool ReplaceFile(const std::string& path, std::string_view data, std::string* error = nullptr,
                              mode_t mode = NewFileMode());

// A file written beside its destination and renamed over it on Commit; a
// writer destroyed without Commit removes what it wrote, so the old file
// (if any) stays whole.
class PLATFORM_API AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Makes the new file in the destination's folder.
  bool Open(const std::string& path);
  bool Append(std::string_view data);
  // Flushes, renames over the destination and flushes the folder. The file
  // gets the destination's permissions, or `fresh` when it is new.
  bool Commit(std::string* error = nullptr, mode_t fresh = NewFileMode());
  void Discard();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool failed_ = false;
  std::string path_;
  std::string temp_;
};

// One file of a set replaced together.
struct FileContent {
  std::string path;
  std::string data;
};

// Puts a finished file that a writer of its own made beside `path` (see
// MakeTempFile) into place: flushes it, gives it the permissions of the file it
// replaces (`fresh` when there is none), renames it over `path` and flushes the
// folder. On failure the temporary file is removed, the old file stays whole
// and `error` says why.
PLATFORM_API bool InstallFile(const std::string& temporary, const std::string& path, std::string* error = nullptr,
                              mode_t fresh = NewFileMode());

// Replaces a set of files whole or not at all: every new file is written beside
// its target and flushed, the old files are kept aside until every rename has
// succeeded, and when a rename fails the files already renamed are put back.
// Nothing is left behind. A replaced file keeps its mode; a new one gets `mode`.
// On failure `error` names the file and says why.
PLATFORM_API bool ReplaceFiles(std::span<const FileContent> files, std::string* error = nullptr,
                                  mode_t mode = NewFileMode());

// The rename that ReplaceFiles calls, so tests can make one fail; null restores
// the system's. Answers the previous one.
using RenameFunction = int (*)(const char* from, const char* to);
PLATFORM_API RenameFunction SetReplaceFilesRename(RenameFunction rename);

// Creates the folder and its missing parents.
PLATFORM_API bool MakeFolders(const std::string& path);

// Folder part of a path ("." when it has none).
PLATFORM_API std::string FolderOf(const std::string& path);

// A new empty file with a unique name "<folder>/<prefix>XXXXXX", made with
// mkstemp; empty text when it could not be made.
PLATFORM_API std::string MakeTempFile(const std::string& folder, std::string_view prefix);

// The temporary folder: $TMPDIR, else /tmp.
PLATFORM_API std::string TempFolder();

}  // namespace platform
