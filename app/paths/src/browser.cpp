/*
 * Backs the path-browser dialog: a mask in the caller's buffer becomes folder and file lists, and
 * an accepted row replaces that mask with a full path. Fill asks GetAppSearchPath and FF_Find for
 * the data, while MaskFieldLeft and Accept write a new mask to the buffer before filling again.
 * BrowseSearchPath ties this to the one process-wide view, which must be installed first.
 */
#include <algorithm>
#include <cstdio>
#include <exception>
#include <numeric>

#include "ludden_browser.h"
#include "state.h"

namespace {
BrowseSearchPathView g_view = nullptr;
}

CSearchPathBrowser::CSearchPathBrowser(char* buffer) : buffer_(buffer) {
  if (buffer_)
    field_ = buffer_;
}

void CSearchPathBrowser::Fill() {
  folders_.clear();
  files_.clear();
  paths_.clear();
  field_ = buffer_ ? buffer_ : "";
  // The three stored texts hold at most 259 characters each, so 3 * 259 plus two ';' and the
  // terminator is exactly 780.
  char path[780];
  if (!GetAppSearchPath(sizeof path, path))
    return;
  FF_Result* found = FF_Find(path, field_.c_str());
  if (!found)
    return;
  // With two folders or fewer the folder list stays empty, though the file list still fills.
  if (FF_DirCount(found) > 2)
    for (int i = 0; i < FF_DirCount(found); ++i) {
      char dir[LUDDEN_MAX_PATH];
      FF_Dir(found, i, dir);
      folders_.emplace_back(dir);
    }
  std::vector<std::pair<std::string, std::string>> rows;
  for (int i = 0; i < FF_FileCount(found); ++i) {
    char dir[LUDDEN_MAX_PATH], name[LUDDEN_MAX_PATH];
    int shadowed = 0;
    FF_File(found, i, dir, name, &shadowed, nullptr);
    std::string n = name;
    if (shadowed || n == "." || n == "..")
      continue;
    char row[2 * LUDDEN_MAX_PATH + 32];
    std::snprintf(row, sizeof row, "%-20s\t%s", name, dir);
    std::string d = dir;
    // Text and path stay paired through the sort, so row i of files_ belongs to paths_[i].
    rows.emplace_back(row, d.empty() || d.back() == '/' ? d + n : d + "/" + n);
  }
  FF_Free(found);
  std::sort(rows.begin(), rows.end());
  for (auto& [row, full] : rows) {
    files_.push_back(std::move(row));
    paths_.push_back(std::move(full));
  }
}

void CSearchPathBrowser::MaskFieldLeft() {
  if (!buffer_ || field_ == buffer_)
    return;
  ludden::CopyOut(field_, LUDDEN_MAX_PATH, buffer_);
  Fill();
}

bool CSearchPathBrowser::Accept(int selected) {
  if (!buffer_)
    return false;
  // A row counts only while the field equals the buffer; after an edit, the text is taken as a
  // mask instead.
  if (selected >= 0 && static_cast<std::size_t>(selected) < paths_.size() && field_ == buffer_ &&
      paths_[static_cast<std::size_t>(selected)].size() < LUDDEN_MAX_PATH) {
    ludden::CopyOut(paths_[static_cast<std::size_t>(selected)], LUDDEN_MAX_PATH, buffer_);
    return true;
  }
  ludden::CopyOut(field_, LUDDEN_MAX_PATH, buffer_);
  Fill();
  return false;
}

BrowseSearchPathView SetBrowseSearchPathView(BrowseSearchPathView view) {
  BrowseSearchPathView previous = g_view;
  g_view = view;
  return previous;
}

extern "C" LUDDEN_API int BrowseSearchPath(void* owner, char* buffer) {
  try {
    if (!buffer || !g_view)
      return 0;
    CSearchPathBrowser browser(buffer);
    browser.Fill();
    return g_view(owner, browser) ? 1 : 0;
  } catch (const std::exception&) {
    return 0;
  }
}
