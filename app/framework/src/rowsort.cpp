/*
 * Sorts the grid rows that start with a number and packs the rest behind them. All rows are read
 * into memory first, then written back from row 0: numbered rows in the order the caller's
 * comparison gives, other rows with text in their old order, and blank rows last.
 */
#include <quillary/rowsort.h>

#include <platform/messages.h>

#include <algorithm>
#include <charconv>
#include <new>

namespace {

std::vector<std::string> ReadRow(CQBGridModel& grid, long row, int columns) {
  std::vector<std::string> texts(static_cast<size_t>(columns));
  for (int col = 0; col < columns; ++col) {
    texts[static_cast<size_t>(col)] = grid.QuickGetText(col, row);
  }
  return texts;
}

void WriteRow(CQBGridModel& grid, long row, int columns, const std::vector<std::string>& texts) {
  for (int col = 0; col < columns; ++col) {
    grid.QuickSetText(col, row,
                      static_cast<size_t>(col) < texts.size() ? texts[static_cast<size_t>(col)] : std::string());
  }
}

} // namespace

// Takes plain digits only: "007" gives 7, while "-5", "1.5", " 7" and the empty text give nothing.
// A number too large for long long is refused too, so its row counts as unnumbered.
std::optional<long long> QBDigitsNumber(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// Needs at least one column, because the first text of each row decides its group. Sorted by
// number, the rows "10", "", "x", "2" come back as "2", "10", "x", "".
bool QBSortNumberedRows(CQBViewBase& view, int columns,
                        const std::function<bool(const QBSortRow&, const QBSortRow&)>& less,
                        const std::function<void(QBSortRow&)>& prepare) {
  CQBGridModel& grid = *view.GetGrid();
  const long n = grid.GetNumberRows();
  std::vector<QBSortRow> records;
  std::vector<std::vector<std::string>> others;
  try {
    // Reserving before the grid is touched means that a failure here returns with the grid
    // unchanged.
    records.reserve(static_cast<size_t>(n));
    others.reserve(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    platform::ShowMessage("Out of memory.", platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return false;
  }
  grid.CleanCommandsList();
  for (long row = 0; row < n; ++row) {
    std::vector<std::string> texts = ReadRow(grid, row, columns);
    if (const std::optional<long long> number = QBDigitsNumber(texts[0])) {
      QBSortRow record{*number, std::move(texts)};
      if (prepare) {
        // Runs before the sort, so the comparison can use whatever it changes in the record.
        prepare(record);
      }
      records.push_back(std::move(record));
    } else if (std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return !t.empty(); })) {
      others.push_back(std::move(texts));
    }
  }
  // Stable, so rows that compare equal keep their order in the grid.
  std::stable_sort(records.begin(), records.end(), less);
  long row = 0;
  for (QBSortRow& record : records) {
    // The number is written back in plain form: "007" becomes "7", and a number altered by prepare
    // reaches the grid.
    record.texts[0] = std::to_string(record.number);
    WriteRow(grid, row++, columns, record.texts);
  }
  for (const std::vector<std::string>& texts : others) {
    WriteRow(grid, row++, columns, texts);
  }
  // Blank rows were dropped while reading, so the rows left over at the end still hold old text
  // and must be cleared.
  for (; row < n; ++row) {
    WriteRow(grid, row, columns, {});
  }
  grid.RedrawAll();
  view.SetDocumentModified(true);
  return true;
}
