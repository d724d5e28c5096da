/*
 * Finds grid rows by mask, wrapping round the grid, and builds find, replace and replace-all on
 * that search. FindFirstItem fixes the stop row and FindNextItem scans up to it, so a search has
 * to begin with the former. The models take the grid from their host, check the field lengths, and
 * then show or change the row that was found. The rest checks a typed row number and builds the
 * list of label numbers to choose from.
 */
#include <quillary/search.h>

#include <quillary/encoding.h>

#include <platform/messages.h>
#include <platform/text.h>
#include <qbsettings/settings.h>
#include <regex/regex.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A mask compiled into an expression; not ok when it could not be converted whole or compiled.
// A case-blind mask and the texts it is tested on are both folded to lower case.
class CompiledMask {
public:
  CompiledMask(const std::string &mask, bool matchCase, QBTextEncoding encoding)
      : m_fold(!matchCase), m_encoding(encoding) {
    std::string expression;
    if (!quillary::MaskExpression(m_fold ? quillary::FoldText(mask, encoding) : mask, encoding,
                                  expression)) {
      return;  // the expression did not fit: it would match something else
    }
    m_ok = RegComp(&m_expr, expression.c_str(), 0) == REGX_OK;
  }
  ~CompiledMask() { RegFree(&m_expr); }
  // A copy would free the same compiled expression twice.
  CompiledMask(const CompiledMask&) = delete;
  CompiledMask& operator=(const CompiledMask&) = delete;

  bool Ok() const { return m_ok; }
  // Meaningful only after Ok(), which the search checks before testing a row.
  bool Matches(const std::string& text) const {
    const std::string folded = m_fold ? quillary::FoldText(text, m_encoding) : std::string();
    return RegExec(&m_expr, (m_fold ? folded : text).c_str(), 0, nullptr, 0) == REGX_OK;
  }

private:
  // Starts zeroed because the destructor frees it even when the mask was never compiled.
  RegExp m_expr{};
  bool m_ok = false;
  bool m_fold;
  QBTextEncoding m_encoding;
};

// Brings a row number into 0 to n - 1, where % alone would keep the sign: Mod(-1, 10) is 9 and
// Mod(10, 10) is 0. n must be above zero.
long Mod(long value, long n) { return ((value % n) + n) % n; }

void Tell(const std::string& text) {
  platform::ShowMessage(text, platform::MessageButtons::Ok, platform::MessageIcon::Information);
}

bool CheckLength(const std::string& text, int max) {
  if (static_cast<int>(text.size()) <= max) {
    return true;
  }
  platform::ShowMessage("Please enter no more than " + std::to_string(max) + " characters.",
                        platform::MessageButtons::Ok, platform::MessageIcon::Warning);
  return false;
}

// Stops at the first field that is too long, so the user gets one message, not two.
bool CheckFields(const CQBRowSearch& search) {
  // A one-column search has no label mask.
  return (search.column >= 0 || CheckLength(search.labelMask, quillary::kMaxLabelMask)) &&
         CheckLength(search.dataMask, search.maxDataMask);
}

// Shows a found row: selection cleared, scrolled to the top, current, its columns selected.
void ShowRow(CQBSearchHost& host, CQBGridModel& grid, long row) {
  grid.ClearSelections();
  host.ScrollRowToTop(row);
  grid.GotoRow(row);
  grid.SelectRange(0, row, host.GetSearchLastColumn(), row);
  grid.RedrawAll();
}

std::string NotFoundText() { return std::string(quillary::kMsgFinished) + " " + quillary::kMsgNotFound; }

}  // namespace

// ---- the row search

long CQBRowSearch::FindFirstItem(CQBGridModel& grid, long start) {
  const long n = grid.GetNumberRows();
  if (n <= 0) {
    m_stopRow = 0;
  } else {
    // The stop row is the one just behind the start, which makes a full circle. With 10 rows and
    // start 4, searching down stops at 3 and searching up stops at 5.
    m_stopRow = down ? Mod(n + start - 1, n) : Mod(start + 1, n);
  }
  return FindNextItem(grid, start);
}

// Returns a row from 0 to n - 1, or -1 when nothing matches, the grid is empty or a mask does not
// compile. The start may lie just outside the grid, as the row after the last does; it is wrapped
// when a row is read.
long CQBRowSearch::FindNextItem(CQBGridModel& grid, long start) {
  const long n = grid.GetNumberRows();
  if (n <= 0) {
    return -1;
  }
  const bool oneColumn = column >= 0;
  const QBTextEncoding encoding = grid.GetTextEncoding();
  // A one-column search never tests the label, so "*" is compiled in its place and an unusable
  // label mask cannot fail the search.
  const CompiledMask label(oneColumn ? std::string("*") : labelMask, matchCase, encoding);
  const CompiledMask data(dataMask, matchCase, encoding);
  if (!label.Ok() || !data.Ok()) {
    return -1;
  }
  const auto matches = [&](long i) {
    const long row = Mod(i, n);
    if (oneColumn) {
      return data.Matches(grid.QuickGetText(column, row));
    }
    // A search over both fields tests column 0 against the label mask and column 2 against the
    // data mask.
    return label.Matches(grid.QuickGetText(0, row)) && data.Matches(grid.QuickGetText(2, row));
  };
  // Never more than one pass, whatever start and stop row came in.
  if (down) {
    long stop = m_stopRow;
    // Unrolls the circle into a rising range. With 10 rows, start 4 and stop 3, the stop becomes
    // 13 and i = 13 reads row 3.
    if (stop < start) {
      stop += n;
    }
    for (long i = start, k = 0; i <= stop && k < n; ++i, ++k) {
      if (matches(i)) {
        return Mod(i, n);
      }
    }
  } else {
    long from = start;
    // The same for the way up: with 10 rows, start 4 and stop 5, the scan runs from 14 down to 5,
    // which is rows 4 to 0 and then 9 to 5.
    if (from < m_stopRow) {
      from += n;
    }
    for (long i = from, k = 0; i >= m_stopRow && k < n; --i, ++k) {
      if (matches(i)) {
        return Mod(i, n);
      }
    }
  }
  return -1;
}

// ---- find

long CFindModel::FindNext() {
  CQBGridModel* grid = m_host ? m_host->GetSearchGrid() : nullptr;
  if (!grid || !CheckFields(search)) {
    return -1;
  }
  const long current = grid->GetCurrentRow();
  // Starting one row beyond the current one leaves the current row to be tested last, so it is
  // found again only if no other row matches.
  const long row = search.FindFirstItem(*grid, search.down ? current + 1 : current - 1);
  if (row >= 0) {
    ShowRow(*m_host, *grid, row);
  } else {
    Tell(NotFoundText());
  }
  return row;
}

// ---- replace

long CReplaceModel::FindNext(int mode) {
  CQBGridModel* grid = m_host ? m_host->GetSearchGrid() : nullptr;
  if (!grid || !CheckFields(search)) {
    return -1;
  }
  // Replacing works downwards only; this overwrites the direction held in the search.
  search.down = true;
  const long row = search.FindFirstItem(*grid, grid->GetCurrentRow() + 1);
  if (row >= 0) {
    ShowRow(*m_host, *grid, row);
  } else {
    // Replace passes -100 after it has changed a row; running out of matches then shows just the
    // finished message.
    Tell(mode == -100 ? std::string(quillary::kMsgFinished) : NotFoundText());
  }
  return row;
}

// The callers have checked m_host, which is used here without a test. AddToUndo comes before the
// cells change, while the grid still holds the old text. The new-entry flag goes with the first
// cell only; the second cell of a row passes 0.
void CReplaceModel::ReplaceRow(CQBGridModel& grid, long row, bool newEntry) {
  if (search.column >= 0) {
    grid.AddToUndo(search.column, row, newEntry ? 1 : 0);
    grid.QuickSetText(search.column, row, replaceData);
    grid.RedrawAll();
    m_host->SetSearchModified();
    return;
  }
  grid.AddToUndo(0, row, newEntry ? 1 : 0);
  grid.AddToUndo(2, row, 0);
  grid.QuickSetText(0, row, replaceLabel);
  grid.QuickSetText(2, row, replaceData);
  grid.RedrawAll();
  m_host->SetSearchModified();
}

// Works in two steps: a match elsewhere is only shown, and a match on the current row is replaced.
// With current row 4 and a match at 7, the first call moves to 7 and returns -1; the next call
// replaces row 7, returns 7 and moves on to the following match.
long CReplaceModel::Replace() {
  CQBGridModel* grid = m_host ? m_host->GetSearchGrid() : nullptr;
  if (!grid || !CheckFields(search) || !CheckLength(replaceLabel, quillary::kMaxLabelMask) ||
      !CheckLength(replaceData, quillary::kMaxDataMask)) {
    return -1;
  }
  search.down = true;
  const long current = grid->GetCurrentRow();
  // Starts on the current row itself, unlike FindNext, so that a row just shown can be replaced.
  const long row = search.FindFirstItem(*grid, current);
  if (row < 0) {
    Tell(NotFoundText());
    return -1;
  }
  if (row != current) {
    ShowRow(*m_host, *grid, row);
    return -1;
  }
  ReplaceRow(*grid, row, true);
  FindNext(-100);
  return row;
}

int CReplaceModel::ReplaceAll() {
  CQBGridModel* grid = m_host ? m_host->GetSearchGrid() : nullptr;
  if (!grid || !CheckFields(search) || !CheckLength(replaceLabel, quillary::kMaxLabelMask) ||
      !CheckLength(replaceData, quillary::kMaxDataMask)) {
    return 0;
  }
  search.down = true;
  const long n = grid->GetNumberRows();
  const long start = grid->GetCurrentRow();
  int count = 0;
  // One pass round the rows from the start row: a replacement that still matches is not
  // found again.
  for (long offset = 0; n > 0 && offset < n;) {
    const long row = search.FindFirstItem(*grid, Mod(start + offset, n));
    if (row < 0) {
      break;
    }
    // Distance from the start row, going down and round. With 10 rows and start 7, row 2 is at
    // distance 5, so the next search begins at distance 6, which is row 3.
    const long found = Mod(row - start, n);
    if (found < offset) {
      break;  // wrapped past the start row
    }
    // Only the first replaced row passes the new-entry flag.
    ReplaceRow(*grid, row, count == 0);
    ++count;
    offset = found + 1;
  }
  char text[160];
  std::snprintf(text, sizeof text, quillary::kMsgReplaced, count);
  Tell(count == 1 ? quillary::kMsgReplacedOne : text);
  return count;
}

// ---- go to

bool CGotoLineModel::Accept() {
  const std::string text(platform::Trim(rowText));
  char* end = nullptr;
  // strtol sets errno only on failure, so a value left from earlier would refuse a good number.
  errno = 0;
  const long value = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
  // The empty test must come first: end is still null then and must not be read. The last test
  // refuses trailing text such as "12x".
  if (text.empty() || errno == ERANGE || end == text.c_str() || *end != '\0') {
    platform::ShowMessage("Please enter an integer.", platform::MessageButtons::Ok, platform::MessageIcon::Warning);
    return false;
  }
  if (value < 1 || value > 65000) {
    platform::ShowMessage("Please enter an integer between 1 and 65000.", platform::MessageButtons::Ok,
                          platform::MessageIcon::Warning);
    return false;
  }
  // A row past the end is refused without a message, and m_row keeps its old value.
  if (value > m_rows) {
    return false;
  }
  m_row = value;
  return true;
}

// ---- insert label number

std::vector<QBLabelLine> CLabelInsertModel::BuildList(const std::vector<CLblElement>& table) {
  std::vector<QBLabelLine> out;
  bool has343 = false;
  for (const CLblElement& e : table) {
    if (e.label == 343) {
      has343 = true;
    }
    // Masks 1 and 3 list the entry with its name, mask 2 lists it as unknown, and other values
    // leave it out.
    if (e.mask == 1 || e.mask == 3) {
      // strnlen stops at the end of the array, so a name that fills it without a terminator is
      // still read correctly.
      out.push_back({std::to_string(e.label) + " - " + std::string(e.name, strnlen(e.name, sizeof e.name)), e.label});
    } else if (e.mask == 2) {
      out.push_back({std::to_string(e.label) + " - (unknown)", e.label});
    }
  }
  // Label 343 is added at the end only when the table has no entry with that number, whatever that
  // entry's mask.
  if (!has343) {
    out.push_back({"343 - UDS file", 343});
  }
  return out;
}

// Without settings the table is empty, and BuildList then yields just the entry for 343.
std::vector<CLblElement> CLabelInsertModel::SettingsLabelTable() {
  std::vector<CLblElement> table;
  if (const CQBSettings* settings = CQBSettings::m_settings) {
    for (int i = 0; i < settings->GetLblElementCount(); ++i) {
      table.push_back(settings->GetLblElement(i));
    }
  }
  return table;
}

void CLabelInsertModel::PopulateListBox() { PopulateListBox(SettingsLabelTable()); }

void CLabelInsertModel::PopulateListBox(const std::vector<CLblElement>& table) { lines = BuildList(table); }

// The index refers to the lines of the last PopulateListBox. An index outside them shows an error,
// returns -1 and leaves lastLabel alone.
int CLabelInsertModel::Insert(int selected) {
  if (selected < 0 || selected >= static_cast<int>(lines.size())) {
    platform::Messages().Show("No selection made.", "Error", platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return -1;
  }
  lastLabel = lines[static_cast<size_t>(selected)].label;
  return lastLabel;
}
