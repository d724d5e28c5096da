/*
 * Carries out the points commands on the grid: numbering rows anew, sorting them by number and
 * deleting those outside a range, with the check of the typed range. The sort also rewrites
 * coordinates, through SortedCoordinate.
 */
#include <nimbrel/pts_commands.h>

#include <nimbrel/pts_doc.h>

#include <quillary/docfiles.h>
#include <quillary/rowsort.h>

#include <charconv>
#include <optional>

namespace nimbrel {

// Comment rows keep their text and use up no number: "7", ";wall", "9" become "1", ";wall", "2". A
// row with an empty number gets one too.
void RenumberRows(CQBGridModel &grid) {
  const long rows = grid.GetNumberRows();
  long number = 0;
  for (long row = 0; row < rows; ++row) {
    if (!IsCommentRow(grid.QuickGetText(0, row))) {
      grid.QuickSetText(0, row, std::to_string(++number));
    }
  }
  grid.RedrawAll();
}

// Text that is not wholly a plain decimal number comes back unchanged; "1" becomes "1.000000".
std::string SortedCoordinate(const std::string &text) {
  if (text.empty() || text.find_first_not_of("0123456789+-.") != std::string::npos) {
    return text;
  }
  const char *begin = text.data();
  const char *const end = text.data() + text.size();
  // from_chars takes no leading plus, so it is skipped here; the test below then turns away "+-5".
  if (*begin == '+') {
    ++begin;
  }
  double value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::fixed);
  if (begin == end || (begin != text.data() && *begin == '-') || error != std::errc() ||
      stop != end) {
    return text;
  }
  char buffer[400];
  const auto [out, outError] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return outError == std::errc() ? std::string(buffer, out) : text;
}

bool SortByPoint(CQBViewBase &view) {
  return QBSortNumberedRows(
      view, 5, [](const QBSortRow &a, const QBSortRow &b) { return a.number < b.number; },
      [](QBSortRow &record) {
        for (size_t i = 1; i <= 3; ++i) {
          record.texts[i] = SortedCoordinate(record.texts[i]);
        }
      });
}

void DeleteOutsideRange(CQBGridModel &grid, long from, long to) {
  CQBDataSource *source = grid.GetDataSource();
  bool deleted = false;
  // From the bottom up, as a deletion moves up the rows below it, which are already done. Both
  // bounds belong to the range, and rows without a number stay.
  for (long row = grid.GetNumberRows() - 1; row >= 0; --row) {
    const std::string text = grid.QuickGetText(0, row);
    const std::optional<long> number = IsCommentRow(text) ? std::nullopt : QBCellNumber(text);
    if (number && (*number < from || *number > to)) {
      source->DeleteRow(row);
      grid.SetNumberRows(grid.GetNumberRows() - 1, false);
      deleted = true;
    }
  }
  if (deleted) {
    grid.UpdateRowHeader();
  }
}

} // namespace nimbrel

bool CPTSSortModel::Validate() {
  int from = 0;
  int to = 0;
  // Both fields are read into locals first, so a bad one leaves the stored range as it was.
  if (!QBReadIntField(fromText, 0, kMaxPoint, &from) ||
      !QBReadIntField(toText, 0, kMaxPoint, &to)) {
    return false;
  }
  m_from = from;
  m_to = to;
  return true;
}
