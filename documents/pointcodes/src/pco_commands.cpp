#include <olwen/pco_commands.h>

#include <quillary/cp1252.h>

#include <platform/messages.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

std::optional<long long> PcodeNumber(const std::string &text) {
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

std::wstring Widen(const std::string &text) {
  std::wstring out;
  out.reserve(text.size());
  for (char c : text) {
    out += static_cast<wchar_t>(quillary::Cp1252ToUnicode(static_cast<unsigned char>(c)));
  }
  return out;
}

using RowTexts = std::array<std::string, 4>;

struct PcodeRecord {
  long long number = 0;
  RowTexts texts; // the number's text unused; abbreviation, description, extension
};

RowTexts ReadRow(CQBGridModel &grid, long row) {
  RowTexts texts;
  for (int col = 0; col < 4; ++col) {
    texts[static_cast<size_t>(col)] = grid.QuickGetText(col, row);
  }
  return texts;
}

void WriteRow(CQBGridModel &grid, long row, const RowTexts &texts) {
  for (int col = 0; col < 4; ++col) {
    grid.QuickSetText(col, row, texts[static_cast<size_t>(col)]);
  }
}

} // namespace

namespace olwen {

std::locale UserLocale() {
  try {
    return std::locale("");
  } catch (const std::runtime_error &) {
    return std::locale::classic();
  }
}

int CollateCompare(const std::locale &locale, const std::string &a, const std::string &b) {
  const std::wstring wa = Widen(a);
  const std::wstring wb = Widen(b);
  return std::use_facet<std::collate<wchar_t>>(locale).compare(wa.data(), wa.data() + wa.size(),
                                                               wb.data(), wb.data() + wb.size());
}

void RenumberPcodes(CQBViewBase &view) {
  CQBGridModel &grid = *view.GetGrid();
  const long rows = grid.GetNumberRows();
  for (long row = 0; row < rows; ++row) {
    grid.QuickSetText(0, row, std::to_string(row + 1));
  }
  grid.RedrawAll();
  view.SetDocumentModified(true);
}

bool SortGridBy(CQBViewBase &view, int kind, const std::locale &locale) {
  CQBGridModel &grid = *view.GetGrid();
  const long n = grid.GetNumberRows();
  std::vector<PcodeRecord> records;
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
    if (const std::optional<long long> number = PcodeNumber(texts[0])) {
      records.push_back({*number, std::move(texts)});
    } else if (std::any_of(texts.begin(), texts.end(),
                           [](const std::string &t) { return !t.empty(); })) {
      others.push_back(std::move(texts));
    }
  }
  const auto byText = [&locale](size_t column) {
    return [&locale, column](const PcodeRecord &a, const PcodeRecord &b) {
      return CollateCompare(locale, a.texts[column], b.texts[column]) < 0;
    };
  };
  switch (kind) {
  case kSortByAbbreviation:
    std::stable_sort(records.begin(), records.end(), byText(1));
    break;
  case kSortByDescription:
    std::stable_sort(records.begin(), records.end(), byText(2));
    break;
  default:
    std::stable_sort(
        records.begin(), records.end(),
        [](const PcodeRecord &a, const PcodeRecord &b) { return a.number < b.number; });
    break;
  }
  long row = 0;
  for (PcodeRecord &record : records) {
    record.texts[0] = std::to_string(record.number);
    WriteRow(grid, row++, record.texts);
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

} // namespace olwen
