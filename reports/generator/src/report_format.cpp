// Field formatting and line layout of the report generator.
#include <corvex.h>
#include <qbsettings/settings.h>
#include <scrivel/report_generator.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>

#include "field_text.h"

using scrivel::FormatFixed;
using scrivel::PadField;
using scrivel::ReadDouble;
using scrivel::Spaces;
using scrivel::TrimBlanks;
using scrivel::TrimTrailing;

namespace {

constexpr int kLeft = 0;
constexpr int kRight = 1;
constexpr int kCenter = 2;
constexpr int kDecimal = 3;

constexpr int kPointCodeLabel = 4;
constexpr int kStationLabel = 80;
constexpr int kDecimalType = 2;
// GetDataTabStops writes this many stops whatever the template holds, so the caller's array needs
// room for all of them.
constexpr int kTabStops = 32;

std::time_t SystemTime() { return std::time(nullptr); }
// Never null: SetDateClock puts SystemTime back when given null, so CurrentDate calls it without a
// check.
std::atomic<QBDateClock> g_dateClock{&SystemTime};

int DataType(int label) {
  // Without settings no label counts as decimal, and cells are then laid out as plain text.
  const CQBSettings* settings = CQBSettings::m_settings;
  return settings ? settings->GetDataType(label) : 1;
}

// Numbers are every label of decimal data type but the station, which is text here.
bool IsNumber(const CQBReportData& cell) {
  // RenderQueryValues has already turned the station into display text; ReadDouble would take only
  // the 1 of "1+50.00".
  return cell.GetID() != kStationLabel && DataType(cell.GetID()) == kDecimalType;
}

// The current local date as "Sat, Dec 05, 2026", in the C locale's names.
std::string CurrentDate() {
  const std::time_t now = g_dateClock.load()();
  std::tm local{};
  if (!localtime_r(&now, &local)) return {};
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << std::put_time(&local, "%a, %b %d, %Y");
  return out.str();
}

const std::string kSeparator(80, '=');

}  // namespace

void CQBReportGenerator::SetDateClock(QBDateClock clock) {
  g_dateClock = clock ? clock : &SystemTime;
}

// Lays one cell out for a report of fixed columns, padding with spaces to the column's width. The
// overload with a previous cell places text by tabs instead.
void CQBReportGenerator::FormatData(CQBReportData* cell) {
  if (!cell) return;
  if (IsNumber(*cell) && cell->GetJustify() == kDecimal)
    FormatDecimalData(cell);
  else
    FormatStringData(cell);
  // Done after the formatting, so the date and the rule replace whatever the cell held. The
  // formatters return early on an empty cell, yet it still gets its date or rule here.
  if (cell->GetID() == QB_ID_DATE) cell->SetData(CurrentDate().c_str());
  if (cell->GetID() == QB_ID_SEPARATOR) cell->SetData(kSeparator.c_str());
}

// Rounds a number to the cell's precision first, then drops the padding of that step, since only
// the column width decides the position here.
void CQBReportGenerator::FormatStringData(CQBReportData* cell) {
  if (!cell || !*cell->GetData()) return;
  std::string text = cell->GetData();
  if (IsNumber(*cell)) text = FormatFixed(ReadDouble(text), cell->GetWidth(), cell->GetPrecision());
  const std::string trimmed(TrimBlanks(text));
  const long long length = static_cast<long long>(trimmed.size());
  const long long columnWidth = cell->GetColumnWidth();
  long long spaces = 0;
  switch (cell->GetJustify()) {
    case kRight:
    case kDecimal:
      // In a column of 10, "12.50" gets 5 spaces when right justified and 2 when centred. Text
      // longer than the column gives a negative count, which Spaces turns into none, so the text
      // is not cut.
      spaces = columnWidth - length;
      break;
    case kCenter:
      spaces = (columnWidth - length) / 2;
      break;
    default:
      break;
  }
  cell->SetData((Spaces(spaces) + trimmed).c_str());
}

// Lines the decimal points of a column up: the point falls where the column's largest number of
// decimals still fits to its right.
void CQBReportGenerator::FormatDecimalData(CQBReportData* cell) {
  if (!cell || !*cell->GetData()) return;
  const std::string number(
      TrimBlanks(FormatFixed(ReadDouble(cell->GetData()), cell->GetWidth(), cell->GetPrecision())));
  // A number without decimals has no point; its length stands in, as if the point followed the
  // last digit.
  const long long point = static_cast<long long>(std::min(number.find('.'), number.size()));
  const long long columnWidth = cell->GetColumnWidth();
  const long long maxDecimal = cell->GetMaxDecimal();
  // With column width 12, 3 decimals at most and "12.50", this is 12 - 2 - 3 - 1 = 6 spaces, which
  // puts the point at index 8. "7.125" gets 7 spaces and the same index.
  std::string text = Spaces(columnWidth - point - maxDecimal - 1) + number;
  // The end of this cell's own decimals: 12 - 3 + 2 = 11 for the "12.50" above, exactly its padded
  // length. Text running past that is cut at the right.
  const long long keep = columnWidth - maxDecimal + cell->GetPrecision();
  if (keep < static_cast<long long>(text.size()))
    text.resize(static_cast<std::size_t>(std::max(keep, 0LL)));
  cell->SetData(text.c_str());
}

// Adds up the widths of the layout columns numbered below this one, in whatever order they are
// stored: widths 10, 20 and 15 put column 2 at 30.
int CQBReportGenerator::GetColStartingPosition(int col) {
  long long position = 0;
  if (!m_columnLayout) return 0;
  for (int i = 0; i < m_columnLayout->GetNumData(); ++i) {
    const CQBReportData* column = m_columnLayout->GetData(i);
    if (column->GetCol() < col) position += column->GetColumnWidth();
  }
  // Widths from a damaged template may not fit the result.
  return static_cast<int>(std::clamp<long long>(position, INT_MIN, INT_MAX));
}

// Writes only the cells' own characters, so the gaps between them show what the caller put into
// the buffer beforehand; it must be filled, usually with blanks, before the call. Cells are
// expected in column order, because the last one sets the end of the line.
void CQBReportGenerator::GetFormatedRecord(CQBRptDataRecord* line, char* buffer, int length) {
  if (!buffer || length <= 0) return;
  if (!line || line->IsEmpty()) {
    buffer[0] = '\0';
    return;
  }
  long long end = 0;
  for (int i = 0; i < line->GetNumData(); ++i) {
    const CQBReportData* cell = line->GetData(i);
    // Column widths from a damaged template can sum to less than 0.
    const long long start = std::max(GetColStartingPosition(cell->GetCol()), 0);
    const char* text = cell->GetData();
    const long long size = static_cast<long long>(std::strlen(text));
    for (long long k = 0; k < size; ++k) {
      // The line is full: it ends in the last place of the buffer, and the remaining text and
      // cells are dropped.
      if (start + k >= length) {
        buffer[length - 1] = '\0';
        return;
      }
      buffer[start + k] = text[k];
    }
    end = start + size;
  }
  // One place after the text keeps the caller's fill.
  buffer[std::min<long long>(end + 1, length - 1)] = '\0';
}

// Brings the library's station format in line with the settings. ProcessData calls it before
// RenderQueryValues formats the stations.
void CQBReportGenerator::ApplyStationFormat() {
  static constexpr int kStationFormats[] = {0, 2, 3, 4};
  const CQBSettings* settings = CQBSettings::m_settings;
  const int index = settings ? settings->GetStationFormatIndex() : 0;
  if (index < 0 || index > 3) return;
  const int format = kStationFormats[index];
  double length = 0;
  int32_t chord = 0, angle = 0, vertical = 0, direction = 0, angleInput = 0, verticalKind = 0,
          distanceKind = 0, station = 0, temperature = 0, pressure = 0;
  // The setter takes all the defaults at once, so the current ones are read first and handed back
  // unchanged but for the station. If they cannot be read, nothing is set.
  if (DN_Formatting_GetDefaults(-1, &length, &chord, &angle, &vertical, &direction, &angleInput,
                                &verticalKind, &distanceKind, &station, &temperature,
                                &pressure) != 0)
    return;
  if (station != format)
    DN_Formatting_SetDefaults(-1, length, chord, angle, vertical, direction, angleInput,
                              verticalKind, distanceKind, format, temperature, pressure);
}

// Rewrites point codes and stations in the query itself, before the Populate methods copy its
// values. It must run once per record: a second pass would read a station such as "1+50" as 1.
void CQBReportGenerator::RenderQueryValues(CQBRptDataRecord* query) {
  if (!query) return;
  const CQBSettings* settings = CQBSettings::m_settings;
  for (int i = 0; i < query->GetNumData(); ++i) {
    CQBReportData* cell = query->GetData(i);
    if (cell->GetID() == kPointCodeLabel && settings) {
      char text[128] = {};
      settings->Pcode_RenderAsText(cell->GetData(), sizeof text, text);
      cell->SetData(text);
    } else if (cell->GetID() == kStationLabel && !TrimBlanks(cell->GetData()).empty()) {
      // An activity without a station keeps its cell empty rather than showing 0+00.
      char text[128] = {};
      // When the station cannot be formatted, the cell keeps the text it came with.
      if (DN_FormatStation(ReadDouble(cell->GetData()), -1, 0, text) == 0) cell->SetData(text);
    }
  }
}

// Estimates a column's width from character counts, not from the text itself: each line is
// measured as a run of equal wide characters, and the widest wins.
int CQBReportGenerator::GetMaxDataLength(const QBRecordArray& lines, CQBTextMeasure* dc, int col,
                                         int numeric) {
  if (!dc) return 0;
  long widest = 0;
  for (const auto& line : lines) {
    if (!line) continue;
    for (int i = 0; i < line->GetNumData(); ++i) {
      CQBReportData* cell = line->GetData(i);
      if (cell->GetCol() != col) continue;
      const std::string_view text = cell->GetData();
      // AppendTabs puts commas before the text to stand for tabs, and those must not count towards
      // the width.
      const std::size_t comma = text.rfind(',');
      const std::size_t size =
          comma == std::string_view::npos ? text.size() : text.size() - comma - 1;
      // Two characters more than the text leave a gap before the next column: ",,125.50" is
      // measured as eight nines.
      const std::string probe(size + 2, numeric ? '9' : 'W');
      QBLogFont font;
      cell->GetFont()->GetLogFont(&font);
      font.lfHeight = 20 * cell->GetFont()->GetFontSize();
      widest =
          std::max(widest, dc->GetTextExtent(font, probe.c_str(), static_cast<int>(probe.size())));
      break;
    }
  }
  return static_cast<int>(widest);
}

// Without column data the stops are evenly spaced. Otherwise each stop is the one before it plus
// the measured width of its column, taken from the template line that GetColDataIndex points to.
void CQBReportGenerator::GetDataTabStops(long* tabs, const QBRecordArray& lines,
                                         CQBTextMeasure* dc) {
  if (!tabs) return;
  if (!IsColumnData()) {
    for (int i = 0; i < kTabStops; ++i) tabs[i] = 1080L * (i + 1);
    return;
  }
  std::fill(tabs, tabs + kTabStops, 0L);
  const int index = GetColDataIndex();
  if (index < 0 || index >= static_cast<int>(m_dataSection.size()) || !m_dataSection[index]) return;
  const CQBRptDataRecord& columns = *m_dataSection[static_cast<std::size_t>(index)];
  int set = 0;  // stops 0 to set-1 hold their place
  for (int i = 0; i < columns.GetNumData() && set < kTabStops; ++i) {
    const CQBReportData* cell = columns.GetData(i);
    const int c = cell->GetCol();
    if (c < 0 || c >= kTabStops) continue;
    const long width = GetMaxDataLength(lines, dc, c, IsNumber(*cell) ? 1 : 0);
    // Columns without a cell still need a stop, or later ones would shift. With widths 900 and 700
    // in columns 0 and 2, the stops are 900, 1260 and 1960.
    for (int k = set; k < c; ++k) tabs[k] = (k ? tabs[k - 1] : 0L) + 360;
    tabs[c] = width + (c ? tabs[c - 1] : 0L);
    set = std::max(set, c + 1);
  }
}

// The layout by tabs: a cell is justified within its own width, not the column's, and AppendTabs
// then moves it to its column. With a format of 0 the text is taken as it is.
void CQBReportGenerator::FormatData(CQBReportData* previous, CQBReportData* cell, int format) {
  if (!cell) return;
  if (format != 0) {
    if (!*cell->GetData()) {
      AppendTabs(previous, cell);
      return;
    }
    const bool number = IsNumber(*cell);
    const double value = number ? ReadDouble(cell->GetData()) : 0.0;
    // Limited before std::abs is applied, which has no valid result for the smallest int.
    const int width = scrivel::LimitField(cell->GetWidth());
    const int precision = cell->GetPrecision();
    std::string text;
    switch (cell->GetJustify()) {
      case kLeft:
        text = number ? FormatFixed(value, -std::abs(width), precision)
                      : PadField(cell->GetData(), -std::abs(width));
        text = std::string(TrimTrailing(text));
        break;
      case kCenter: {
        text = std::string(TrimBlanks(number ? FormatFixed(value, width, precision)
                                             : PadField(cell->GetData(), width)));
        // The padding is trimmed and half of the free room put in front: "1.25" in a width of 10
        // gets 3 spaces.
        text.insert(
            0, Spaces((static_cast<long long>(width) - static_cast<long long>(text.size())) / 2));
        break;
      }
      default:
        text = number ? FormatFixed(value, width, precision) : PadField(cell->GetData(), width);
        break;
    }
    cell->SetData(text.c_str());
  }
  if (cell->GetID() == QB_ID_DATE) cell->SetData(CurrentDate().c_str());
  if (cell->GetID() == QB_ID_SEPARATOR) {
    cell->SetData(kSeparator.c_str());
    // The rule gets no tabs, so it starts at the left edge whatever its column.
    return;
  }
  AppendTabs(previous, cell);
}

// Puts one comma per column step before the text, not after it: from column 1 to column 3 "N 45"
// becomes ",,N 45". Without a previous cell the steps count from column 0, and a cell that is not
// further right stays as it is.
void CQBReportGenerator::AppendTabs(CQBReportData* previous, CQBReportData* cell) {
  if (!cell) return;
  const long long steps =
      previous ? static_cast<long long>(cell->GetCol()) - previous->GetCol() : cell->GetCol();
  if (steps <= 0) return;
  cell->SetData(
      (std::string(static_cast<std::size_t>(scrivel::LimitField(steps)), ',') + cell->GetData())
          .c_str());
}
