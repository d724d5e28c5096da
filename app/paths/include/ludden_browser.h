// The search-path browser behind BrowseSearchPath: what the dialog
// "BrowseSearchPathDlg" shows and does, without its toolkit. The host's view
// binds to it and is installed with SetBrowseSearchPathView.
#pragma once

#include <string>
#include <vector>

#include "ludden.h"

class LUDDEN_API CSearchPathBrowser {
public:
  static constexpr const char* kTemplate = "BrowseSearchPathDlg";
  static constexpr const char* kCaption = "OV Fenwray Search Path Browser";
  static constexpr const char* kLabel = "OV Fenwray search path:";
  static constexpr int kFolderList = 801;
  static constexpr int kMaskField = 802;
  static constexpr int kFileList = 803;
  static constexpr int kFileListTabStop = 42;  // quarter-character units

  // `buffer` (LUDDEN_MAX_PATH) holds the mask and receives the chosen path.
  explicit CSearchPathBrowser(char* buffer);

  // Fills the lists from the search path and the buffer's mask; the field
  // shows the buffer's mask.
  void Fill();
  const std::vector<std::string>& Folders() const { return folders_; }
  // "%-20s\t%s" of name and folder, sorted.
  const std::vector<std::string>& Files() const { return files_; }

  const std::string& FieldText() const { return field_; }
  void SetFieldText(const std::string& text) { field_ = text; }
  // The field lost the focus: a changed mask goes to the buffer and the lists fill again.
  void MaskFieldLeft();
  // OK, or a double click on the file list, with the selected row (-1 for
  // none). True when the dialog ends with 1 (the buffer then holds the
  // file's path); otherwise the field's text became the mask, the lists
  // filled again and the view selects the field's text.
  bool Accept(int selected);

private:
  char* buffer_;
  std::string field_;
  std::vector<std::string> folders_;
  std::vector<std::string> files_;
  std::vector<std::string> paths_;  // full path of each row of files_
};

// The view that runs the dialog modally over `browser` and answers 1 for OK
// (after Accept answered true) or 0 for Cancel.
using BrowseSearchPathView = int (*)(void* owner, CSearchPathBrowser& browser);
// Installs the view (null removes it) and answers the previous one.
LUDDEN_API BrowseSearchPathView SetBrowseSearchPathView(BrowseSearchPathView view);
