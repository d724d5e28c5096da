/*
 * Puts file name questions to one replaceable dialog object and converts file type lists between
 * strings and parsed filters. ParseFileFilter reads alternating text and pattern parts from one
 * string; SetFileFilter stores the result in a request as two separate bar lists, and
 * FileFiltersOf reads those back by position. The scripted dialogs record each request and hand
 * out queued answers under their mutex.
 */
#include "platform/file_dialogs.h"

#include <algorithm>
#include <atomic>

namespace platform {
namespace {

std::atomic<FileDialogs*> current{nullptr};

// The parts of `text` between `bar`s, in order; empty ones kept.
std::vector<std::string_view> Split(std::string_view text, char bar) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t at = text.find(bar);
    // Without another bar, at is npos and substr takes the whole rest, so even an empty text
    // yields one (empty) part.
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// "*.raw;*.job" as its patterns; a type given without patterns takes those in the
// parentheses of its text ("Text files (*.txt)").
FileFilter MakeFilter(std::string_view text, std::string_view patterns) {
  FileFilter filter{std::string(Trimmed(text)), {}};
  if (Trimmed(patterns).empty()) {
    // The last parentheses count, so "Data (old) (*.txt)" gives "*.txt"; the text itself keeps
    // them.
    const std::size_t open = text.rfind('(');
    const std::size_t close = text.rfind(')');
    if (open != std::string_view::npos && close != std::string_view::npos && close > open)
      patterns = text.substr(open + 1, close - open - 1);
  }
  for (std::string_view pattern : Split(patterns, ';')) {
    // Qt's and the shell's lists put spaces between patterns too.
    for (std::string_view part : Split(pattern, ' '))
      if (!part.empty()) filter.patterns.emplace_back(part);
  }
  return filter;
}

}  // namespace

std::vector<FileFilter> ParseFileFilter(std::string_view filter) {
  std::vector<FileFilter> filters;
  const std::vector<std::string_view> parts = Split(filter, '|');
  // An empty text ends the list. "Text|*.txt||" splits into "Text", "*.txt", "" and "", so the
  // loop stops at i = 2 with one filter.
  for (std::size_t i = 0; i < parts.size() && !parts[i].empty(); i += 2)
    filters.push_back(MakeFilter(parts[i], i + 1 < parts.size() ? parts[i + 1] : std::string_view()));
  return filters;
}

void SetFileFilter(FileDialogRequest& request, std::string_view filter) {
  request.filterText.clear();
  request.filterPattern.clear();
  for (const FileFilter& type : ParseFileFilter(filter)) {
    if (!request.filterText.empty()) {
      request.filterText += '|';
      request.filterPattern += '|';
    }
    request.filterText += type.text;
    for (std::size_t i = 0; i < type.patterns.size(); ++i) {
      if (i > 0) request.filterPattern += ';';
      request.filterPattern += type.patterns[i];
    }
  }
}

std::vector<FileFilter> FileFiltersOf(const FileDialogRequest& request) {
  std::vector<FileFilter> filters;
  if (request.filterText.empty() && request.filterPattern.empty()) return filters;
  const std::vector<std::string_view> texts = Split(request.filterText, '|');
  const std::vector<std::string_view> patterns = Split(request.filterPattern, '|');
  // The longer list sets the count and a missing part reads as empty, so a text without a pattern
  // can still supply one from its parentheses.
  for (std::size_t i = 0; i < std::max(texts.size(), patterns.size()); ++i) {
    const std::string_view text = i < texts.size() ? texts[i] : std::string_view();
    const std::string_view pattern = i < patterns.size() ? patterns[i] : std::string_view();
    FileFilter type = MakeFilter(text, pattern);
    // A pattern without a text shows as itself.
    if (type.text.empty()) type.text = std::string(Trimmed(pattern));
    if (!type.text.empty() || !type.patterns.empty()) filters.push_back(std::move(type));
  }
  return filters;
}

FileDialogAnswer AskFileName(const FileDialogRequest& request) {
  FileDialogs* dialogs = current.load();
  // With no dialogs installed the question counts as cancelled.
  return dialogs ? dialogs->Ask(request) : FileDialogAnswer::Cancelled();
}

// Only the pointer is kept; the previous one is returned so that a caller can put it back.
FileDialogs* SetFileDialogs(FileDialogs* dialogs) { return current.exchange(dialogs); }

void ScriptedFileDialogs::Script(std::vector<FileDialogAnswer> answers) {
  const std::lock_guard lock(mutex_);
  // Answers left from an earlier script are dropped, while recorded requests stay.
  script_.assign(answers.begin(), answers.end());
}

FileDialogAnswer ScriptedFileDialogs::Ask(const FileDialogRequest& request) {
  const std::lock_guard lock(mutex_);
  requests_.push_back(request);
  // A used-up script answers as a cancel, after the request has been recorded.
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
