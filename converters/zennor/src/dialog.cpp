/*
 * Holds what the conversion dialog shows and carries out its buttons, while a view registered by
 * callback does the drawing. Open fills entries_ through ListMethods; selection_ is an index into
 * that list or -1. A new selection goes through SelectionChanged, which takes the extension from
 * TargetOf and rewrites destination_. Convert checks the paths, then hands the run to the script,
 * plug-in or built-in converter according to the entry's data. Scripts and built-in formats report
 * back through Caption and Count, which tell the view to repaint.
 */
#include "dialog.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

#include "ludden.h"
#include "platform/file_dialogs.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "plugin.h"
#include "script.h"

namespace zennor {
namespace {

constexpr const char* kThirdParty = "Third Party";
constexpr const char* kMissingCaption = "Missing data";

void Show(const std::string& text, const char* caption) {
  platform::Messages().Show(text, caption, platform::MessageButtons::Ok, platform::MessageIcon::None);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The path that Ludden's finder gives for `name`, searching the application's
// folders; empty when it finds none.
std::string Find(const std::string& name) {
  char found[LUDDEN_MAX_PATH] = "";
  if (name.empty() || !FindFile(name.c_str(), found, 1, nullptr, nullptr, nullptr)) return {};
  return found;
}

// Replaces the extension, or adds one when there is none. A dot counts only after the last slash:
// with ".txt", "/jobs/a.xyz" becomes "/jobs/a.txt" and "/jobs.v2/a" becomes "/jobs.v2/a.txt".
std::string WithExtension(const std::string& base, const std::string& extension) {
  const auto slash = base.find_last_of('/');
  const auto dot = base.find_last_of('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExt ? base.substr(0, dot) : base) + extension;
}

// Undoes the "name\tpath" join made by ListMethods. Without a tab the whole text is the name and
// the path is empty.
void SplitEntry(const std::string& text, std::string& name, std::string& path) {
  const auto tab = text.find('\t');
  name = text.substr(0, tab);
  path = tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

bool SameText(const Entry& entry, const std::string& text) { return platform::EqualsNoCase(entry.text, text); }

}  // namespace

std::vector<Entry> ListMethods(const Places& places) {
  std::vector<Entry> entries;
  for (const PluginEntry& plugin : ListPlugins(places.installDir))
    entries.push_back({plugin.name + "\t" + plugin.path, kPluginMethod});

  if (FF_Result* found = places.searchPath.empty() ? nullptr : FF_Find(places.searchPath.c_str(), "*.ZNF")) {
    const int count = FF_FileCount(found);
    for (int i = 0; i < count; ++i) {
      char dir[LUDDEN_MAX_PATH] = "";
      char name[LUDDEN_MAX_PATH] = "";
      FF_File(found, i, dir, name, nullptr, nullptr);
      // Normalized so that one file reached as "/s/./a" and as "/s/a" gives the same entry text
      // and is caught by the duplicate test below.
      const std::string path = std::filesystem::path(JoinPath(dir, name)).lexically_normal().string();
      for (const std::string& script : ScriptNames(path)) {
        const std::string text = script + "\t" + path;
        // Name and path are compared together: one script name in two files gives two entries,
        // while a name repeated within a file is listed once.
        bool listed = false;
        for (const Entry& e : entries) listed = listed || SameText(e, text);
        if (!listed) entries.push_back({text, kScriptMethod});
      }
    }
    FF_Free(found);
  }

  // The data of a built-in entry is its Format value, 2 to 9, which keeps clear of kScriptMethod
  // (0) and kPluginMethod (1), so that Convert can cast it straight back.
  for (int data = kFirstFormat; data <= kLastFormat; ++data)
    entries.push_back({FormatName(static_cast<Format>(data)), data});
  return entries;
}

Target TargetOf(const Entry* entry, const Places& places) {
  Target t;
  if (!entry) {
    t.name = kThirdParty;
    t.filterText = "Third party files(*.txt)";
    t.extension = ".txt";
  } else if (entry->data == kScriptMethod || entry->data == kPluginMethod) {
    std::string name;
    std::string path;
    SplitEntry(entry->text, name, path);
    t.name = kThirdParty;
    t.extension = entry->data == kScriptMethod ? ScriptExtension(path, name) : PluginExtension(places.installDir, path);
    // Empty when no extension could be had from the script or the plug-in; ".asc" then stands in,
    // without the "All files" choice.
    if (t.extension.empty()) {
      t.filterText = "Third party files (*.asc)";
      t.extension = ".asc";
    } else {
      t.filterText = name + " (*" + t.extension + ")";
      t.allFilesText = "All files (*.*)";
      t.allFilesPattern = "*.*";
    }
  } else if (entry->data >= kFirstFormat && entry->data <= kLastFormat) {
    const auto format = static_cast<Format>(entry->data);
    t.name = FormatName(format);
    t.filterText = FormatFilter(format);
    t.extension = FormatExtension(format);
  }
  t.filterPattern = "*" + t.extension;
  t.title = "XYZ to " + t.name + " format";
  return t;
}

int FindPrefix(const std::vector<Entry>& entries, const std::string& prefix) {
  const std::size_t n = entries.size();
  // Taken modulo n, k visits three entries in the order 1, 2, 0, so the first entry is tried last.
  // An empty list returns 0, which is no valid index there; Open tests for that case before
  // calling.
  for (std::size_t k = 1; k <= n; ++k) {
    const std::string& text = entries[k % n].text;
    if (text.size() >= prefix.size() && platform::EqualsNoCase(std::string_view(text).substr(0, prefix.size()), prefix))
      return static_cast<int>(k % n);
  }
  return 0;
}

std::string FindNoCase(const std::string& folder, const std::string& name) {
  std::error_code ec;
  // With ec passed, a folder that cannot be opened gives an empty range instead of an exception.
  for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
    const std::string candidate = item.path().filename().string();
    if (platform::EqualsNoCase(candidate, name)) return candidate;
  }
  return {};
}

Places LocatePlaces() {
  Places places;
  char text[3 * LUDDEN_MAX_PATH + 8] = "";
  if (GetAppInstallDir(sizeof text, text) > 0) places.installDir = text;
  text[0] = '\0';
  if (GetAppProjectDir(sizeof text, text) > 0) places.projectDir = text;
  text[0] = '\0';
  if (GetAppSearchPath(sizeof text, text) == 1) places.searchPath = text;
  char ini[LUDDEN_MAX_PATH] = "";
  constexpr const char* kIniName = "ov fenwray.ini";
  constexpr const char* kIniVariable = "QUENBY";
  if (GetAppIniFile(kIniName, kIniVariable, sizeof ini, ini) > 0) {
    places.iniFile = ini;
  } else if (!std::getenv(kIniVariable) && !places.installDir.empty()) {
    // Reached only when the fixed spelling gave nothing and QUENBY is unset. The name goes to the
    // second lookup as it is spelt on disk.
    const std::string name = FindNoCase(places.installDir, kIniName);
    if (!name.empty() && GetAppIniFile(name.c_str(), kIniVariable, sizeof ini, ini) > 0) places.iniFile = ini;
  }
  return places;
}

Dialog::Dialog(Places places, void* owner) : places_(std::move(places)), owner_(owner) {}

// With a null source both paths stay empty and no destination is derived, but the list is still
// filled and a format preselected.
void Dialog::Open(const char* initialSource) {
  source_.clear();
  destination_.clear();
  if (initialSource) source_ = Find(initialSource);
  caption_.clear();
  counter_.clear();
  entries_ = ListMethods(places_);
  std::string format;
  if (!places_.iniFile.empty()) {
    char text[80] = "";
    platform::GetPrivateProfileString("Quenby", "ZennorFormat", "", text, sizeof text, places_.iniFile.c_str());
    format = text;
  }
  // An empty list gives -1, and no stored format gives the first entry. The stored name is matched
  // as a prefix because script and plug-in texts go on with a tab and a path.
  selection_ = entries_.empty() ? -1 : format.empty() ? 0 : FindPrefix(entries_, format);
  if (initialSource) SelectionChanged();
  Changed();
}

void Dialog::Select(int index) {
  // An index outside the list becomes -1, for which TargetOf offers ".txt".
  selection_ = index >= 0 && index < static_cast<int>(entries_.size()) ? index : -1;
  SelectionChanged();
}

void Dialog::SelectionChanged() {
  const Entry* entry = selection_ >= 0 ? &entries_[static_cast<std::size_t>(selection_)] : nullptr;
  // Once a destination is set it is the base, so its folder and name survive a change of format
  // and just the extension changes. WithExtension builds a new string before the assignment, so
  // base may refer to destination_ itself.
  const std::string& base = !destination_.empty() ? destination_ : source_;
  if (base.empty()) return;
  destination_ = WithExtension(base, TargetOf(entry, places_).extension);
  Changed();
}

void Dialog::BrowseSource() {
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::Open;
  request.owner = owner_;
  request.title = "XYZ to Third Party input file";
  request.filterText = "XYZ files (*.xyz)";
  request.filterPattern = "*.xyz";
  request.defaultExtension = "xyz";
  request.flags = platform::kFileMustExist | platform::kPathMustExist | platform::kHideReadOnly;
  const std::string found = Find(source_);
  request.initialFolder = found.empty() ? places_.projectDir : platform::FolderOf(found);
  const platform::FileDialogAnswer answer = platform::AskFileName(request);
  if (answer.chosen) {
    source_ = answer.path;
    Changed();
    SelectionChanged();
  } else if (answer.error != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "Common dialog error: 0x%08lx", answer.error);
    Show(text, "File error");
  }
}

void Dialog::BrowseDestination() {
  const Entry* entry = selection_ >= 0 ? &entries_[static_cast<std::size_t>(selection_)] : nullptr;
  const Target target = TargetOf(entry, places_);
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::Save;
  request.owner = owner_;
  request.title = target.title;
  request.filterText = target.filterText;
  request.filterPattern = target.filterPattern;
  // The request takes the extension without its dot, ".txt" as "txt". An empty extension is cut at
  // 0, because substr(1) on an empty string throws.
  request.defaultExtension = target.extension.substr(target.extension.empty() ? 0 : 1);
  request.flags = platform::kOverwritePrompt | platform::kPathMustExist | platform::kHideReadOnly;
  request.initialFolder =
      !source_.empty() && !target.extension.empty() ? platform::FolderOf(source_) : places_.projectDir;
  const platform::FileDialogAnswer answer = platform::AskFileName(request);
  if (answer.chosen) {
    destination_ = answer.path;
    Changed();
  } else if (answer.error != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "Common dialog error: 0x%08lx", answer.error);
    Show(text, "File error");
  }
}

// Each check returns before busy_, the counter or the wait cursor is touched. The converters'
// results are not used, so every run that starts and returns ends with the same three steps.
void Dialog::Convert() {
  if (busy_) return;
  if (source_.empty()) {
    Show("The source file has not been specified.", kMissingCaption);
    return;
  }
  if (destination_.empty()) {
    Show("The destination file has not been specified.", kMissingCaption);
    return;
  }
  if (Exists(destination_) &&
      platform::Messages().Show("The destination file has already existed.\nDo you want to overwrite it?",
                                kConversionCaption, platform::MessageButtons::YesNo,
                                platform::MessageIcon::Question) != platform::MessageResult::Yes)
    return;
  if (selection_ < 0) return;
  // A copy, so that the run holds no reference into entries_, which Open replaces.
  const Entry entry = entries_[static_cast<std::size_t>(selection_)];
  // Each run counts from 0, whatever the one before showed.
  counter_ = "0";
  Changed();
  // Set before the converter starts, because Caption and Count call the view's callback in the
  // middle of a run; a Convert made from there returns at its first line.
  busy_ = true;
  platform::Messages().WaitCursor(true);
  if (entry.data == kScriptMethod || entry.data == kPluginMethod) {
    std::string name;
    std::string path;
    SplitEntry(entry.text, name, path);
    // A script gets this dialog as its Progress, as the built-in formats do. A plug-in gets none,
    // so the counter stays at "0" during its run.
    if (entry.data == kScriptMethod) ConvertScript(path, name, source_, destination_, *this);
    else ConvertPlugin(places_.installDir, path, source_, destination_);
  } else if (entry.data >= kFirstFormat && entry.data <= kLastFormat) {
    ConvertBuiltin(source_, destination_, static_cast<Format>(entry.data), *this);
  }
  platform::Messages().WaitCursor(false);
  busy_ = false;
  Changed();
}

std::string Dialog::SourceLabel() const { return NameOf(source_); }
std::string Dialog::DestinationLabel() const { return NameOf(destination_); }

void Dialog::Caption(std::string_view text) {
  caption_ = text;
  Changed();
}

void Dialog::Count(int count) {
  counter_ = std::to_string(count);
  Changed();
}

void Dialog::Changed() {
  // Calling an empty std::function throws, so a dialog without a registered view is tested for
  // here.
  if (changed_) changed_();
}

}  // namespace zennor
