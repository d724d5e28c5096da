/*
 * Converts between the stored array of report records and an editable grid, where each cell is one
 * string of the form name|orientation|justify|width|precision. A name of "#" and a number is a
 * reference, and other names are plain text. Opening unpacks the records into m_dataSource, the
 * column widths and the rows of the three section breaks; saving throws the records away and
 * builds them again from the cells. While a view with a grid is attached, its column widths and
 * default font take precedence over the document's own.
 */
#include <harlowe/qbr_doc.h>

#include <quillary/docfiles.h>
#include <quillary/viewbase.h>

#include <platform/messages.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

std::string TrimLeft(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  return first == std::string::npos ? std::string() : s.substr(first);
}

// One "%d" of the cell format: optional blanks and sign, then digits; false when none.
bool ReadInt(const std::string& s, size_t& pos, int& out) {
  size_t p = pos;
  while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
  const size_t start = p;
  if (p < s.size() && (s[p] == '-' || s[p] == '+')) ++p;
  const size_t digits = p;
  while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p;
  if (p == digits) return false;
  out = static_cast<int>(std::strtol(s.substr(start, p - start).c_str(), nullptr, 10));
  // Moved only on success, so a failed read leaves the caller at the same place.
  pos = p;
  return true;
}

QBLogFont DefaultFont() {
  QBLogFont f;
  f.face = "Courier New";
  f.height = 16;
  f.weight = 400;
  f.fixedPitch = true;
  return f;
}

}  // namespace

// Fields are filled from left to right until one is missing or is not followed by a bar, and the
// rest keep their defaults. "#5|1|2|10|3" gives name "#5", orientation 1, justify 2, width 10 and
// precision 3. Anything after the fourth field is ignored, so a closing bar does no harm.
QBRCellText QBRParseCellText(const std::string& text) {
  QBRCellText out;
  const size_t bar = text.find('|');
  out.name = text.substr(0, bar);
  if (bar == std::string::npos) return out;
  size_t pos = bar + 1;
  int* fields[] = {&out.orientation, &out.justify, &out.width, &out.precision};
  for (int* field : fields) {
    if (!ReadInt(text, pos, *field)) break;
    if (pos >= text.size() || text[pos] != '|') break;
    ++pos;
  }
  return out;
}

// The whole name must fit: "#-100" gives -100, while "#5a" is refused instead of being read as 5.
// `id` may be null when only the test matters.
bool QBRReferenceNumber(const std::string& name, int* id) {
  if (name.size() < 2 || name[0] != '#') return false;
  for (size_t i = 1; i < name.size(); ++i) {
    if (!(name[i] >= '0' && name[i] <= '9') && name[i] != '-') return false;
  }
  if (id) *id = static_cast<int>(std::strtol(name.c_str() + 1, nullptr, 10));
  return true;
}

CFormFont QBRFormFontOf(const QBLogFont& font, std::uint32_t colour) {
  CFormFont f;
  // A negative height in a Windows font description means character height without the leading.
  // QBRLogFontOf takes the absolute value, so 16 is stored as -16 and comes back as 16.
  f.SetHeight(-font.height);
  f.SetWeigth(font.weight);
  f.SetItalic(font.italic ? 1 : 0);
  f.SetUnderLine(font.underline ? 1 : 0);
  f.SeStrikeOut(font.strikeOut ? 1 : 0);
  f.SetPitchAndFamily(font.fixedPitch ? 0x31 : 0);  // fixed pitch, modern family
  f.SetFaceName(font.face.c_str());
  f.SetColor(colour);
  return f;
}

QBLogFont QBRLogFontOf(const CFormFont& font) {
  QBLogFont f;
  f.face = font.GetFaceName();
  f.height = std::abs(font.GetHeight());
  f.weight = font.GetWeight();
  f.italic = font.IsItalic() != 0;
  f.underline = font.IsUnderLine() != 0;
  f.strikeOut = font.IsStrikeOut() != 0;
  // The low two bits hold the pitch, and 1 is fixed: 0x31 & 3 is 1.
  f.fixedPitch = (font.GetPitchAndFamily() & 3) == 1;
  return f;
}

// Static, so every document's m_pCutCopyList points at the same list.
CQBGridCommands CQBRDoc::m_CutCopyList;

CQBRDoc::CQBRDoc()
    : m_columnChars(kQBRColumns, kQBRColumnChars), m_defFont(DefaultFont()) {
  m_pCutCopyList = &m_CutCopyList;
}

CQBRDoc::~CQBRDoc() { Clean(); }

// Takes ownership of the record, so the caller must not delete it.
void CQBRDoc::AddFormData(CQBRptDataRecord* record) {
  if (record) m_records.emplace_back(record);
}

void CQBRDoc::Clean() { m_records.clear(); }

// The first view that has a grid decides. Callers must be ready for null, as a document may have
// no view yet.
CQBGridModel* CQBRDoc::GetGrid() const {
  for (CQBViewBase* view : GetViews()) {
    if (view && view->GetGrid()) return view->GetGrid();
  }
  return nullptr;
}

long CQBRDoc::RowCount() const {
  // The stored cells and the grid can differ in length, and the larger count covers both.
  long rows = const_cast<CQBDataSource&>(m_dataSource).GetNumRows();
  if (const CQBGridModel* grid = GetGrid()) rows = std::max(rows, grid->GetNumberRows());
  return rows;
}

std::string CQBRDoc::CellText(int column, long row) {
  CUGCell cell;
  if (m_dataSource.GetCell(column, row, &cell) != 0) return {};
  return cell.GetText();
}

int CQBRDoc::ColumnChars(int column) const {
  if (const CQBGridModel* grid = GetGrid()) return grid->GetColumnWidthInChars(column);
  return column >= 0 && column < static_cast<int>(m_columnChars.size())
             ? m_columnChars[static_cast<size_t>(column)]
             : kQBRColumnChars;
}

// Looks for the nearest font: the cell's own, then the grid's default, then the document's.
QBLogFont CQBRDoc::FontOf(const CUGCell& cell) const {
  if (cell.GetFont()) return cell.GetFont()->GetLogFont();
  if (const CQBGridModel* grid = GetGrid(); grid && grid->GetDefFont()) {
    return grid->GetDefFont()->GetLogFont();
  }
  return m_defFont;
}

bool CQBRDoc::OnNewDocument() {
  if (!CQBDocument::OnNewDocument()) return false;
  m_columnChars.assign(kQBRColumns, kQBRColumnChars);
  m_defFont = DefaultFont();
  m_nHeaderRow = 0;
  m_nInsSetupRow = 10;
  m_nDataRow = 20;
  if (CQBGridModel* grid = GetGrid()) {
    grid->SetNumberCols(kQBRColumns);
    for (int c = 0; c < kQBRColumns; ++c) grid->SetColumnWidth(c, kQBRColumnChars);
  }
  return true;
}

bool CQBRDoc::OnOpenDocument(const std::string& path) {
  if (!CQBDocument::OnOpenDocument(path)) return false;
  // Read into a local array, so a file that fails to load does not touch m_records or the cells.
  CQBRecordArray records;
  std::string error;
  if (!QBReadTemplateFile(path.c_str(), records, &error)) {
    QBTellOpenFailed(kQBFailedToOpenDocument, path, error);
    return false;
  }
  m_records = std::move(records);
  m_dataSource.Empty();
  m_dataSource.ClearFontList();
  m_columnChars.assign(kQBRColumns, kQBRColumnChars);
  bool first = true;
  std::shared_ptr<CQBFont> font;
  for (const auto& record : m_records) {
    for (int i = 0; i < record->GetNumData(); ++i) {
      CQBReportData* cell = record->GetData(i);
      const int id = cell->GetID();
      int col = cell->GetCol();
      // Layout cells carry only a column width and are saved with line -1, so they must be handled
      // before the check below drops negative lines.
      if (id == QB_ID_COLUMN_LAYOUT) {
        if (col >= 0 && col < kQBRColumns) {
          m_columnChars[static_cast<size_t>(col)] = cell->GetColumnWidth();
        }
        continue;
      }
      // A section break keeps its stored text; the view shows it in column 0 of its row.
      const bool sectionBreak =
          id == QB_ID_HEADER_START || id == QB_ID_INSTRUMENT_START || id == QB_ID_DATA_START;
      if (sectionBreak)
        col = 0;
      if (col < 0 || cell->GetLine() < 0)
        continue;
      if (id == QB_ID_HEADER_START)
        m_nHeaderRow = cell->GetLine();
      if (id == QB_ID_INSTRUMENT_START)
        m_nInsSetupRow = cell->GetLine();
      if (id == QB_ID_DATA_START)
        m_nDataRow = cell->GetLine();
      char text[64];
      std::string stored;
      if (id == QB_ID_TEXT) {
        // Plain text keeps only its justification: "Total" with justify 2 becomes "Total|0|2|0|0".
        std::snprintf(text, sizeof text, "|0|%d|0|0", cell->GetJustify());
        stored = std::string(cell->GetData()) + text;
      } else {
        std::snprintf(text, sizeof text, "#%d|%d|%d|%d|%d", id, cell->GetOrientation(),
                      cell->GetJustify(), cell->GetWidth(), cell->GetPrecision());
        stored = text;
      }
      // The first cell placed in the grid sets the one font that all cells share; later cells add
      // only their text colour.
      if (first) {
        m_defFont = QBRLogFontOf(cell->Font());
        font = std::make_shared<CQBFont>(m_defFont);
        m_dataSource.AddFont(font);
        first = false;
      }
      CUGCell grid;
      grid.SetText(stored);
      grid.SetFont(font);
      grid.SetTextColor(cell->Font().GetColor());
      m_dataSource.SetCell(col, cell->GetLine(), &grid);
    }
  }
  SetModifiedFlag(false);
  return true;
}

// BuildRecords calls this right after Clean, so the column record comes first in the file. Its
// line of -1 marks it as belonging to no grid row.
void CQBRDoc::SaveColumnInfo() {
  auto record = std::make_unique<CQBRptDataRecord>(QB_SECTION_COLUMNS, -1);
  const int cols = GetGrid() ? GetGrid()->GetNumberCols() : static_cast<int>(m_columnChars.size());
  for (int c = 0; c < cols; ++c) {
    auto cell = std::make_unique<CQBReportData>();
    cell->SetID(QB_ID_COLUMN_LAYOUT);
    cell->SetCol(c);
    cell->SetLine(-1);
    cell->SetColumnWidth(ColumnChars(c));
    record->AddData(cell.release());
  }
  m_records.push_back(std::move(record));
}

int CQBRDoc::CalculateMaxDecimals(CQBReportData* cell) {
  const long line = cell->GetLine();
  long from = m_nHeaderRow, to = m_nInsSetupRow;
  if (line > m_nDataRow) {
    from = m_nDataRow;
    to = RowCount();
  } else if (line > m_nInsSetupRow) {
    from = m_nInsSetupRow;
    to = m_nDataRow;
  }
  int best = cell->GetPrecision();
  for (long r = from + 1; r < to; ++r) {
    const std::string text = TrimLeft(CellText(cell->GetCol(), r));
    if (text.empty() || text[0] != '#') continue;
    best = std::max(best, QBRParseCellText(text).precision);
  }
  return best;
}

void CQBRDoc::BuildRecords() {
  Clean();
  SaveColumnInfo();
  Section_Type section = QB_SECTION_HEADER;
  const long rows = RowCount();
  const int cols = GetGrid() ? GetGrid()->GetNumberCols() : static_cast<int>(m_columnChars.size());
  for (long r = 0; r < rows; ++r) {
    // The record takes its section before its cells are read, so a row holding a break is still
    // filed under the section above, and the new section starts with the next row.
    auto record = std::make_unique<CQBRptDataRecord>(section, r);
    for (int c = 0; c < cols; ++c) {
      CUGCell gridCell;
      m_dataSource.GetCell(c, r, &gridCell);
      const std::string text = TrimLeft(gridCell.GetText());
      if (text.empty()) continue;
      const CFormFont font = QBRFormFontOf(FontOf(gridCell), gridCell.GetTextColor());
      auto cell = std::make_unique<CQBReportData>(QB_ID_TEXT, c, r, "", font);
      const QBRCellText parts = QBRParseCellText(text);
      int id = 0;
      if (text[0] == '#') {
        if (!QBRReferenceNumber(parts.name, &id)) continue;  // a "#" that names nothing
        cell->SetID(id);
        if (id == QB_ID_DATA_START) section = QB_SECTION_DATA;
        if (id == QB_ID_INSTRUMENT_START) section = QB_SECTION_INSTRUMENT;
        if (id == QB_ID_HEADER_START) section = QB_SECTION_HEADER;
        cell->SetOrientation(parts.orientation);
        cell->SetJustify(parts.justify);
        cell->SetWidth(parts.width);
        cell->SetPrecision(parts.precision);
        cell->SetMaxDecimal(CalculateMaxDecimals(cell.get()));
      } else {
        // Only the words before the first bar are stored as text; the other fields go into their
        // own members.
        cell->SetData(parts.name.c_str());
        cell->SetJustify(parts.justify);
        cell->SetOrientation(0);
        cell->SetWidth(0);
        cell->SetPrecision(0);
        cell->SetMaxDecimal(0);
      }
      cell->SetColumnWidth(ColumnChars(c));
      record->AddData(cell.release());
    }
    // Empty rows are left out without shifting the others, because each cell carries its own line
    // number.
    if (!record->IsEmpty()) m_records.push_back(std::move(record));
  }
}

bool CQBRDoc::OnSaveDocument(const std::string& path) {
  BuildRecords();
  if (CQBGridModel* grid = GetGrid()) grid->CleanCommandsList();
  std::string error;
  if (!QBWriteTemplateFile(path.c_str(), m_records, &error)) {
    platform::ShowMessage(error, platform::MessageButtons::Ok, platform::MessageIcon::Error);
    // The modified flag is left as it was, so the unsaved changes still count as unsaved.
    return false;
  }
  SetModifiedFlag(false);
  return true;
}
