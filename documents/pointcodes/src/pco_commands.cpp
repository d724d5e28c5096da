/*
 * Renumbers and sorts the point-code grid through the view it is handed. Sorting picks a
 * comparison by kind and passes it to QBSortNumberedRows with the four columns; text keys are
 * widened to Unicode first, then compared by the locale's collation.
 */
#include <olwen/pco_commands.h>

#include <quillary/cp1252.h>
#include <quillary/rowsort.h>

#include <stdexcept>

namespace {

std::wstring Widen(const std::string &text) {
  std::wstring out;
  out.reserve(text.size());
  for (char c : text) {
    // The cast to unsigned char matters where plain char is signed: byte 0xE9 must be looked up as
    // 233, not as -23.
    out += static_cast<wchar_t>(quillary::Cp1252ToUnicode(static_cast<unsigned char>(c)));
  }
  return out;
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
  const auto byText = [&locale](size_t column) {
    return [&locale, column](const QBSortRow &a, const QBSortRow &b) {
      // Strictly below 0, so equal texts rank neither before the other, as a sort's ordering
      // requires.
      return CollateCompare(locale, a.texts[column], b.texts[column]) < 0;
    };
  };
  switch (kind) {
  case kSortByAbbreviation:
    return QBSortNumberedRows(view, 4, byText(1));
  case kSortByDescription:
    return QBSortNumberedRows(view, 4, byText(2));
  // kSortByNumber lands here, and so does a kind outside the enum.
  default:
    return QBSortNumberedRows(
        view, 4, [](const QBSortRow &a, const QBSortRow &b) { return a.number < b.number; });
  }
}

} // namespace olwen
