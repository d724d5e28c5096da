#include <nimbrel/pts_commands.h>

#include <nimbrel/pts_doc.h>

#include <quillary/docfiles.h>

#include <platform/messages.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <new>
#include <optional>
#include <vector>

namespace {

bool IsDigits(const std::string &text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The value of a point number of digits only; none when it does not fit.
std::optional<long long> PointNumber(const std::string &text) {
  if (!IsDigits(text)) {
    return std::nullopt;
  }
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

struct PointRecord {
  long long number = 0;
  std::array<std::string, 4> texts; // northing, easting, elevation, descriptor
};

using RowTexts = std::array<std::string, 5>;

RowTexts ReadRow(CQBGridModel &grid, long row) {
  RowTexts texts;
  for (int col = 0; col < 5; ++col) {
    texts[static_cast<size_t>(col)] = grid.QuickGetText(col, row);
  }
  return texts;
}

void WriteRow(CQBGridModel &grid, long row, const RowTexts &texts) {
  for (int col = 0; col < 5; ++col) {
    grid.QuickSetText(col, row, texts[static_cast<size_t>(col)]);
  }
}

} // namespace

namespace nimbrel {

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

std::string SortedCoordinate(const std::string &text) {
  if (text.empty() || text.find_first_not_of("0123456789+-.") != std::string::npos) {
    return text;
  }
  const char *begin = text.data();
  const char *const end = text.data() + text.size();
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
  CQBGridModel &grid = *view.GetGrid();
  const long n = grid.GetNumberRows();
  std::vector<PointRecord> records;
  std::vector<RowTexts> others;
  try {
    records.reserve(static_cast<size_t>(n));
    others.reserve(static_cast<size_t>(n));
  } catch (const std::bad_alloc &) {
    platform::ShowMessage("Out of memory.", platform::MessageButtons::Ok,
                          platform::MessageIcon::Error);
    return false;
  }
  grid.CleanCommandsList();
  for (long row = 0; row < n; ++row) {
    RowTexts texts = ReadRow(grid, row);
    if (const std::optional<long long> number = PointNumber(texts[0])) {
      PointRecord record;
      record.number = *number;
      for (size_t i = 0; i < 3; ++i) {
        record.texts[i] = SortedCoordinate(texts[i + 1]);
      }
      record.texts[3] = std::move(texts[4]);
      records.push_back(std::move(record));
    } else if (std::any_of(texts.begin(), texts.end(),
                           [](const std::string &t) { return !t.empty(); })) {
      others.push_back(std::move(texts));
    }
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const PointRecord &a, const PointRecord &b) { return a.number < b.number; });
  long row = 0;
  for (const PointRecord &record : records) {
    WriteRow(grid, row++,
             {std::to_string(record.number), record.texts[0], record.texts[1], record.texts[2],
              record.texts[3]});
  }
  for (const RowTexts &texts : others) {
    WriteRow(grid, row++, texts);
  }
  for (; row < n; ++row) {
    WriteRow(grid, row, {});
  }
  grid.RedrawAll();
  view.SetDocumentModified(true);
  return true;
}

void DeleteOutsideRange(CQBGridModel &grid, long from, long to) {
  CQBDataSource *source = grid.GetDataSource();
  bool deleted = false;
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
  if (!QBReadIntField(fromText, 0, kMaxPoint, &from) ||
      !QBReadIntField(toText, 0, kMaxPoint, &to)) {
    return false;
  }
  m_from = from;
  m_to = to;
  return true;
}
