// Find, replace, go-to and insert-label without their windows: the fields as the user edits
// them, the row search over a grid whose column 0 holds label numbers and column 2 values (or
// over one chosen column), the replacements with their undo entries and the messages.
#pragma once

#include <quillary/gridmodel.h>

#include <qbparsers/elements.h>

#include <string>
#include <vector>

// Texts of the framework's string table.
namespace quillary {
inline constexpr const char* kMsgFinished = "OV Fenwray has finished searching the document.";  // 133
inline constexpr const char* kMsgNotFound = "The search item was not found.";                    // 134
// 135, with the number of replacements for %d; the singular for one.
inline constexpr const char* kMsgReplaced =
    "OV Fenwray has completed its search of the document and has made %d replacements.";
inline constexpr const char *kMsgReplacedOne =
    "OV Fenwray has completed its search of the document and has made 1 replacement.";
inline constexpr int kMaxLabelMask = 10;
inline constexpr int kMaxDataMask = 256;
}  // namespace quillary

// What the search needs of the view besides its grid.
class QUILLARY_API CQBSearchHost {
public:
  virtual ~CQBSearchHost() = default;
  virtual CQBGridModel* GetSearchGrid() = 0;
  // Scrolls so the row is the top one shown.
  virtual void ScrollRowToTop(long row) { (void)row; }
  virtual void SetSearchModified() {}
  // A found row is selected from column 0 to this one.
  virtual int GetSearchLastColumn() { return 2; }
};

// The row search both dialogs share: label and data masks, case, direction and stop row.
class QUILLARY_API CQBRowSearch {
public:
  std::string labelMask;
  std::string dataMask;
  bool matchCase = false;
  bool down = true;
  // -1: the label mask is tested on column 0 and the data mask on column 2. Otherwise the
  // data mask alone is tested on this column, and replacing writes only this column.
  int column = -1;
  // The most characters the data mask may have.
  int maxDataMask = quillary::kMaxDataMask;

  // Sets the stop row to the row beside start on the side the search comes from.
  long FindFirstItem(CQBGridModel& grid, long start);
  // Tests the rows from start to the stop row, wrapping round the grid; the found row or -1.
  long FindNextItem(CQBGridModel& grid, long start);
  long GetStopRow() const { return m_stopRow; }

private:
  long m_stopRow = 0;
};

// The Find Entry dialog's model.
class QUILLARY_API CFindModel {
public:
  explicit CFindModel(CQBSearchHost* host) : m_host(host) {}
  CQBRowSearch search;
  // Find Next: checks the fields, searches from the row beside the current one and shows the
  // row found, else tells that nothing was found. The found row or -1.
  long FindNext();
  CQBSearchHost* GetHost() const { return m_host; }

private:
  CQBSearchHost* m_host;
};

// The Replace Entry dialog's model.
class QUILLARY_API CReplaceModel {
public:
  explicit CReplaceModel(CQBSearchHost* host) : m_host(host) {}
  CQBRowSearch search;  // always searches down
  std::string replaceLabel;
  std::string replaceData;

  // Find Next; mode -100 marks the call right after a replacement (message 133 alone).
  long FindNext(int mode = 0);
  // Replaces the current row when it matches, then moves to the next match; when another
  // row matches first it is only shown. The replaced row or -1.
  long Replace();
  // Replaces every matching row, once round the rows from the current one, as one undo
  // entry; answers the count (also shown in message 135).
  int ReplaceAll();
  CQBSearchHost* GetHost() const { return m_host; }

private:
  void ReplaceRow(CQBGridModel& grid, long row, bool newEntry);
  CQBSearchHost* m_host;
};

// The Go To dialog's model.
class QUILLARY_API CGotoLineModel {
public:
  explicit CGotoLineModel(long rows) : m_rows(rows) {}
  std::string rowText = "1";
  // OK: true when the dialog may close (a whole number 1 to 65000, not above the row count).
  // A malformed or out-of-range entry shows the class library's message.
  bool Accept();
  long GetRow() const { return m_row; }

private:
  long m_rows;
  long m_row = 0;
};

// One line of the Insert Label Number list.
struct QBLabelLine {
  std::string text;
  int label = 0;
};

// The Insert Label Number dialog's model.
class QUILLARY_API CLabelInsertModel {
public:
  // The list from a label table: "%d - %s" for a name, "%d - (unknown)" for a description
  // alone, other entries skipped; "343 - UDS file" is added when the table lacks 343.
  static std::vector<QBLabelLine> BuildList(const std::vector<CLblElement>& table);
  // The settings library's label table.
  static std::vector<CLblElement> SettingsLabelTable();

  void PopulateListBox();
  void PopulateListBox(const std::vector<CLblElement>& table);
  void DepopulateListBox() { lines.clear(); }
  // Insert: the label of the selected line (index into lines), or -1 after telling
  // "No selection made." in a box titled "Error".
  int Insert(int selected);

  std::vector<QBLabelLine> lines;
  int lastLabel = 0;
  int shown = 0;
};
