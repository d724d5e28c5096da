#pragma once
// File dialogs. Libraries ask for a file name through one interface: the
// program installs one that shows the toolkit's dialogs, tests install a
// scripted one. Until one is installed every request answers cancelled.

#include "platform/export.h"
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

enum class FileDialogKind { Open, Save };

// Flags of a request; combine them with |.
enum FileDialogFlag : unsigned {
  kFileMustExist = 1u << 0,     // only an existing file may be chosen
  kPathMustExist = 1u << 1,     // only a name in an existing folder may be chosen
  kHideReadOnly = 1u << 2,      // no read-only check box
  kOverwritePrompt = 1u << 3,   // ask before an existing file is replaced
};

// Extended error codes a failed dialog answers (the common-dialog numbers);
// 0 means the user cancelled.
inline constexpr unsigned long kDialogInitFailed = 2;
inline constexpr unsigned long kDialogNoMemory = 9;
inline constexpr unsigned long kDialogInvalidFileName = 12290;
inline constexpr unsigned long kDialogBufferTooSmall = 12291;

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::Open;
  void* owner = nullptr;          // the caller's window; null for none
  std::string title;
  // The types, "|" apart and paired by place: what the filter list shows, e.g.
  // "Text files (*.txt)|Area files (*.are)", and their patterns, e.g. "*.txt|*.are"
  // (";" between the patterns of one type). SetFileFilter fills both from a filter string.
  std::string filterText;
  std::string filterPattern;
  std::string defaultExtension;   // without the dot; added to a name typed without one
  unsigned flags = 0;
  std::string initialFolder;      // empty: the dialog's own choice
  std::string initialName;        // the name the dialog starts with; empty: none
};

struct FileDialogAnswer {
  bool chosen = false;
  std::string path;               // the chosen file
  std::string title;              // its name without the folder
  unsigned long error = 0;        // when not chosen: 0 cancelled, else an extended error code

  static FileDialogAnswer Chosen(std::string path, std::string title) {
    return {true, std::move(path), std::move(title), 0};
  }
  static FileDialogAnswer Cancelled() { return {}; }
  static FileDialogAnswer Failed(unsigned long code) { return {false, {}, {}, code}; }
};

// One type of a dialog's "Files of type" list.
struct FileFilter {
  std::string text;                   // "RAW Files (*.raw)"
  std::vector<std::string> patterns;  // "*.raw"
  bool operator==(const FileFilter&) const = default;
};

// The types of a filter string "RAW Files (*.raw)|*.raw|Area Files (*.are)|*.are||": text
// and patterns in turn, "|" apart, ";" between the patterns of one type; it ends at "||".
PLATFORM_API std::vector<FileFilter> ParseFileFilter(std::string_view filter);
// The request's filterText and filterPattern from a filter string.
PLATFORM_API void SetFileFilter(FileDialogRequest& request, std::string_view filter);
// The types of a request, paired from its filterText and filterPattern; a text without a
// pattern takes the patterns in its parentheses.
PLATFORM_API std::vector<FileFilter> FileFiltersOf(const FileDialogRequest& request);

class PLATFORM_API FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // A modal dialog; answers the user's choice.
  virtual FileDialogAnswer Ask(const FileDialogRequest& request) = 0;
};

// Asks the installed dialogs; cancelled when none is installed.
PLATFORM_API FileDialogAnswer AskFileName(const FileDialogRequest& request);
// Installs `dialogs` (not owned; null removes them) and answers the previous ones.
PLATFORM_API FileDialogs* SetFileDialogs(FileDialogs* dialogs);

// Dialogs for tests: record every request and answer from a script, then cancelled.
class PLATFORM_API ScriptedFileDialogs : public FileDialogs {
 public:
  void Script(std::vector<FileDialogAnswer> answers);
  FileDialogAnswer Ask(const FileDialogRequest& request) override;
  std::vector<FileDialogRequest> Requests() const;

 private:
  mutable std::mutex mutex_;
  std::deque<FileDialogAnswer> script_;
  std::vector<FileDialogRequest> requests_;
};

// Installs dialogs for the lifetime of a scope.
class PLATFORM_API ScopedFileDialogs {
 public:
  explicit ScopedFileDialogs(FileDialogs& dialogs) : previous_(SetFileDialogs(&dialogs)) {}
  ~ScopedFileDialogs() { SetFileDialogs(previous_); }
  ScopedFileDialogs(const ScopedFileDialogs&) = delete;
  ScopedFileDialogs& operator=(const ScopedFileDialogs&) = delete;

 private:
  FileDialogs* previous_;
};

}  // namespace platform
