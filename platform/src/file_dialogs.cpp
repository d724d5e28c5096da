#include "platform/file_dialogs.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<FileDialogs*> current{nullptr};

}  // namespace

FileDialogAnswer AskFileName(const FileDialogRequest& request) {
  FileDialogs* dialogs = current.load();
  return dialogs ? dialogs->Ask(request) : FileDialogAnswer::Cancelled();
}

FileDialogs* SetFileDialogs(FileDialogs* dialogs) { return current.exchange(dialogs); }

void ScriptedFileDialogs::Script(std::vector<FileDialogAnswer> answers) {
  const std::lock_guard lock(mutex_);
  script_.assign(answers.begin(), answers.end());
}

FileDialogAnswer ScriptedFileDialogs::Ask(const FileDialogRequest& request) {
  const std::lock_guard lock(mutex_);
  requests_.push_back(request);
  if (script_.empty()) return FileDialogAnswer::Cancelled();
  FileDialogAnswer answer = std::move(script_.front());
  script_.pop_front();
  return answer;
}

std::vector<FileDialogRequest> ScriptedFileDialogs::Requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace platform
