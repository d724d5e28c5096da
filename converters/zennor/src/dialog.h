#pragma once
// The conversion dialog without its toolkit: the format list, the source and
// destination, the counter and what each button does. The view shows the
// state and forwards the user's actions.

#include <functional>
#include <string>
#include <vector>

#include "builtin.h"

namespace zennor {

// Where the converter finds its plug-ins, scripts, INI file and files.
struct Places {
  std::string installDir;
  std::string searchPath;  // ";"-list
  std::string projectDir;
  std::string iniFile;     // empty when there is none
};

// The places as Ludden knows them. The INI file is "ov fenwray.ini" (or the
// file the variable QUENBY names), found in the install directory whatever
// the letter case of its name.
Places LocatePlaces();

// Item data of the format list.
inline constexpr int kScriptMethod = 0;
inline constexpr int kPluginMethod = 1;

struct Entry {
  std::string text;  // "name\tpath" for scripts and plug-ins
  int data = 0;
};

// What the file dialogs offer for a method.
struct Target {
  std::string name;     // "Third Party" for scripts and plug-ins
  std::string filterText;
  std::string filterPattern;
  std::string extension;  // with its dot
  std::string title;
  // The second choice of a script or plug-in with its own extension.
  std::string allFilesText;
  std::string allFilesPattern;
};

// Plug-ins first, then the scripts of the search path, then the built-in formats.
std::vector<Entry> ListMethods(const Places& places);
// The filter, extension and title of a list entry; null for no selection.
Target TargetOf(const Entry* entry, const Places& places);
// The position of the first entry, from the second on and wrapping, whose text
// begins with `prefix` (letter case ignored); 0 when none does.
int FindPrefix(const std::vector<Entry>& entries, const std::string& prefix);
// The name in `folder` that equals `name` without regard to letter case; empty when none.
std::string FindNoCase(const std::string& folder, const std::string& name);

class Dialog : private Progress {
 public:
  explicit Dialog(Places places, void* owner = nullptr);

  // Opens the dialog: fills the list, preselects "ZennorFormat", takes the
  // initial source (null for none) and derives the destination.
  void Open(const char* initialSource);

  const std::vector<Entry>& Entries() const { return entries_; }
  int Selection() const { return selection_; }
  // Selects an entry (-1 for none) as the user does; the destination follows.
  void Select(int index);

  void BrowseSource();
  void BrowseDestination();
  void Convert();

  const std::string& Source() const { return source_; }
  const std::string& Destination() const { return destination_; }
  std::string SourceLabel() const;       // 903
  std::string DestinationLabel() const;  // 904
  const std::string& CounterCaption() const { return caption_; }  // 907
  const std::string& Counter() const { return counter_; }         // 908
  bool Busy() const { return busy_; }

  // Called whenever a shown text changes; the view repaints.
  void OnChange(std::function<void()> callback) { changed_ = std::move(callback); }

 private:
  void SelectionChanged();
  void Caption(std::string_view text) override;
  void Count(int count) override;
  void Changed();

  Places places_;
  void* owner_;
  std::vector<Entry> entries_;
  int selection_ = -1;
  std::string source_;
  std::string destination_;
  std::string caption_ = "Pts read / write:";
  std::string counter_;
  bool busy_ = false;
  std::function<void()> changed_;
};

}  // namespace zennor
