/*
 * Runs the template editor on top of a grid: it stores picked or typed labels as coded cell text,
 * shows them as readable captions, and writes UDS programs from the finished layout. One dialog
 * model serves all views; moving to a cell loads its fields into that model, and applying the
 * dialog writes them back. Typed text passes OnQBGridEditFinish, which may refuse it, and then
 * OnQBGridSetCell, which reshapes it; m_storingEdit links the two. The document keeps the rows of
 * the section breaks, and these must be looked up again after rows are inserted or deleted.
 */
#include <harlowe/qbr_model.h>

#include <qbsettings/settings.h>
#include <quillary/docfiles.h>

#include <platform/files.h>
#include <platform/messages.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

using namespace harlowe;

namespace {

std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const size_t last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// Comes back empty when no settings are loaded, and PutLabelHeader then refuses the label.
std::string LabelText(int label) {
  return CQBSettings::m_settings ? CQBSettings::m_settings->LabelTextOf(label, 1) : std::string();
}

// Without settings each label has type 0, for which SetSelected turns the options off.
int DataType(int label) { return CQBSettings::m_settings ? CQBSettings::m_settings->GetDataType(label) : 0; }

void Tell(const char* text) {
  platform::ShowMessage(text, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
}

// The number after "#": digits, with a minus sign allowed in front; false when there is none.
bool NumberAfterHash(const std::string& text, int* number) {
  // Reads only the start of the text, so "#5|0|1" gives 5. QBRReferenceNumber is stricter and
  // wants nothing but the number after the "#".
  if (text.size() < 2 || text[0] != '#') return false;
  size_t p = 1;
  if (text[p] == '-') ++p;
  if (p >= text.size() || text[p] < '0' || text[p] > '9') return false;
  *number = static_cast<int>(std::strtol(text.c_str() + 1, nullptr, 10));
  return true;
}

const char* JustifyName(int justify) {
  switch (justify) {
    case 1: return "Right";
    case 2: return "Center";
    case 3: return "Decimal";
    default: return "Left";
  }
}

}  // namespace

// ---- Insert Label Reference

void CQbrDialogModel::FillList() {
  m_entries.clear();
  // The text entry goes in first, so the list is never empty and SetSelected(0) below always finds
  // an entry.
  m_entries.push_back({ID_TEXT_ENTRY, "Text"});
  if (const CQBSettings* settings = CQBSettings::m_settings) {
    const int n = settings->GetLblElementCount();
    for (int i = 0; i < n; ++i) {
      const CLblElement e = settings->GetLblElement(i);
      char text[128];
      // An element is listed by name if it has one, and as unknown if it has only a description;
      // other masks are left out.
      if (e.mask == QB_LBL_NAME || e.mask == (QB_LBL_NAME | QB_LBL_DESCRIPTION)) {
        std::snprintf(text, sizeof text, "%d - %s", e.label, e.name);
      } else if (e.mask == QB_LBL_DESCRIPTION) {
        std::snprintf(text, sizeof text, "%d - (unknown)", e.label);
      } else {
        continue;
      }
      m_entries.push_back({e.label, text});
    }
  }
  SetSelected(0);
}

// Sets which options the dialog offers for the entry. Type 2 turns on all four, other known types
// only the first, and type 0 none. For type 0 the position is also forced to 2, which writes no
// caption, so callers that need another position must set it after this call.
void CQbrDialogModel::SetSelected(int index) {
  if (index < 0 || index >= static_cast<int>(m_entries.size())) {
    m_selected = -1;
    return;
  }
  m_selected = index;
  const int type = DataType(m_entries[static_cast<size_t>(index)].label);
  if (type == 2) {
    m_enabled = {true, true, true, true};
  } else if (type != 0) {
    m_enabled = {true, false, false, false};
  } else {
    m_enabled = {false, false, false, false};
    position = 2;
  }
}

// Takes the exact label, or else the last smaller one in list order, which is the closest when the
// list runs in rising order: with 3, 5 and 9, asking for 7 picks 5. If no label is small enough,
// the first entry is taken.
void CQbrDialogModel::SelectNearest(int label) {
  int best = -1;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (m_entries[i].label == label) {
      best = static_cast<int>(i);
      break;
    }
    if (m_entries[i].label < label) best = static_cast<int>(i);
  }
  SetSelected(best < 0 ? 0 : best);
}

bool CQbrDialogModel::Select(const std::string& widthText, const std::string& precisionText) {
  int w = 0, p = 0;
  // Both fields are read into locals first, so an error in one leaves the old width and precision
  // in place.
  if (!QBReadIntField(widthText, 0, 25, &w) || !QBReadIntField(precisionText, 0, 8, &p)) return false;
  width = w;
  precision = p;
  if (m_selected < 0) {
    Tell(kMsgNoSelection);
    return false;
  }
  m_chosen = m_entries[static_cast<size_t>(m_selected)].label;
  return true;
}

// The limit of 17 is for the first of three files; QBUdsFileNames counts up from it, so the
// highest number used is 19.
bool CUdsProgramModel::Validate() { return QBReadIntField(number, 0, 17, &value); }

// ---- UDS program

std::vector<std::string> QBUdsFileNames(const std::string& folder, int number) {
  // Folder "/jobs" and number 5 give "/jobs/5.UDS", "/jobs/6.UDS" and "/jobs/7.UDS". An empty
  // folder gives bare file names.
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) names.push_back(base + std::to_string(number + i) + ".UDS");
  return names;
}

// Gives the number written after "=" in a UDS line. The instrument section has its own rule, so
// label 5 gives 1 there and 4 in the other sections.
int CQBRViewModel::GetLabelTypeOf(int label, int section) {
  if (section == QB_ID_INSTRUMENT_START) return label == 7 || label == 8 || label == 9 ? 0 : 1;
  switch (label) {
    case 0: case 1: case 2: case 3: case 21: case 62:
      return 1;
    case 4: case 6: case 20: case 23: case 33: case 51: case 52: case 53: case 54: case 55:
    case 56: case 74:
      return 3;
    case 5:
      return 4;
    default:
      return 0;
  }
}

// Walks the cells row by row and from left to right, and that is the order of the lines in the
// files. Each reference goes to the file of the section whose break was met last: header,
// instrument or data. Returns 1 when all three files are written, or 0 with the reason in `error`.
int QBWriteUdsProgram(CQBDataSource& cells, long rows, int cols, const std::string& folder, int number,
                      std::string* error) {
  const std::vector<std::string> names = QBUdsFileNames(folder, number);
  std::string text[3] = {"43=Administration\r\n79=10\r\n", "43=Station estab.\r\n79=10\r\n",
                         "43=Data collection\r\n79=10\r\n"};
  int section = 0;  // none before the first break
  int fives = 0;
  for (long r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      CUGCell cell;
      if (cells.GetCell(c, r, &cell) != 0) continue;
      const std::string t = Trim(cell.GetText());
      if (t.empty() || t[0] != '#') continue;
      int label = 0;
      if (!NumberAfterHash(t, &label)) continue;
      if (label == QB_ID_HEADER_START || label == QB_ID_INSTRUMENT_START || label == QB_ID_DATA_START) {
        section = label;
        continue;
      }
      if (label == QB_ID_SEPARATOR || label == QB_ID_DATE || label == -100) continue;
      // References above the first break belong to no section and are left out.
      if (section == 0) continue;
      // In the instrument section the first label 5 is written as 2 and the second as 62, and
      // later ones stay 5. Three such cells therefore give "2=1", "62=1" and "5=1".
      if (section == QB_ID_INSTRUMENT_START && label == 5) {
        ++fives;
        if (fives == 1) label = 2;
        else if (fives == 2) label = 62;
      }
      char line[48];
      std::snprintf(line, sizeof line, "%d=%d\r\n", label, CQBRViewModel::GetLabelTypeOf(label, section));
      text[section == QB_ID_HEADER_START ? 0 : section == QB_ID_INSTRUMENT_START ? 1 : 2] += line;
    }
  }
  // The first two files end with the number of the next one, in step with QBUdsFileNames: starting
  // at 5, they end with "79=7/6" and "79=7/7".
  text[0] += "79=7/" + std::to_string(number + 1) + "\r\n";
  text[1] += "79=7/" + std::to_string(number + 2) + "\r\n";
  text[2] += "79=6\r\n";

  // The three are replaced together or not at all.
  std::vector<platform::FileContent> files;
  for (int i = 0; i < 3; ++i) files.push_back({names[static_cast<size_t>(i)], std::move(text[i])});
  std::string why;
  if (!platform::ReplaceFiles(files, &why)) {
    if (error) *error = "Cannot write the UDS program: " + why + ".";
    return 0;
  }
  return 1;
}

// ---- the view

int CQBRViewModel::m_nNumViews = 0;

// One model for all views, created on first use, so what one view loads into it is seen by the
// others.
CQbrDialogModel& CQBRViewModel::Dialog() {
  static CQbrDialogModel dialog;
  return dialog;
}

CQBRViewModel::CQBRViewModel(CQBViewBase& host) : m_host(host) {
  // The first view fills the shared list and the last one to go clears it, so the count must match
  // the number of live views.
  if (m_nNumViews++ == 0) Dialog().FillList();
}

CQBRViewModel::~CQBRViewModel() {
  if (--m_nNumViews == 0) {
    Dialog().ClearList();
    Dialog().visible = false;
  }
}

// Null when the host shows another kind of document, so callers check the result.
CQBRDoc* CQBRViewModel::GetDocument() const { return dynamic_cast<CQBRDoc*>(m_host.GetDocument()); }

void CQBRViewModel::Modified() { m_host.SetDocumentModified(true); }

// Reads the data source itself and so gets the coded text, not the caption that OnQBGridGetCell
// puts in its place. An empty string also stands for a missing grid or a failed read.
std::string CQBRViewModel::StoredText(int col, long row) {
  CQBGridModel* grid = GetGrid();
  if (!grid) return {};
  CUGCell cell;
  if (grid->GetDataSource()->GetCell(col, row, &cell) != 0) return {};
  return cell.GetText();
}

void CQBRViewModel::OnInitialUpdate() {
  CQBGridModel* grid = GetGrid();
  CQBRDoc* doc = GetDocument();
  if (!grid || !doc) return;
  grid->SetNumberCols(kQBRColumns);
  // At least 30 rows, and always enough to include the data break: a break at row 40 needs 41
  // rows.
  const long rows = std::max<long>({30, doc->m_dataSource.GetNumRows(), doc->GetDataSectionRow() + 1});
  grid->SetRowHeader(rows);
  for (int c = 0; c < kQBRColumns; ++c) {
    grid->SetColumnWidth(c, doc->GetColumnChars()[static_cast<size_t>(c)]);
  }
  QBLogFont font = doc->GetDefaultFont();
  // Column widths are counted in characters, so a proportional default font gives way to a
  // fixed-pitch face; its height and weight are kept.
  if (!font.fixedPitch) {
    font.face = "Courier New";
    font.fixedPitch = true;
  }
  grid->ChangeDefFont(font);
  m_nLabelMode = 0;
  InsertPredefinedSectionBreaks(doc);
  // Comes after the breaks are written, because those writes are not the user's edits and must not
  // leave the document marked as changed.
  grid->CleanCommandsList();
  doc->SetModifiedFlag(false);
}

void CQBRViewModel::InsertPredefinedSectionBreaks(CQBRDoc* doc) {
  CQBGridModel* grid = GetGrid();
  if (!grid || !doc) return;
  const std::pair<long, int> breaks[] = {{doc->GetHeaderRow(), QB_ID_HEADER_START},
                                         {doc->GetInsSetupRow(), QB_ID_INSTRUMENT_START},
                                         {doc->GetDataSectionRow(), QB_ID_DATA_START}};
  for (const auto &[row, id] : breaks) {
    // A break read from the file stays as it was stored.
    int stored = 0;
    if (GetID(Trim(StoredText(0, row)), nullptr, &stored, nullptr, nullptr, nullptr, nullptr) &&
        stored == id) {
      continue;
    }
    // The fields after the id come from whatever the shared dialog holds at this moment.
    grid->QuickSetText(0, row, GetFormattedText(id));
  }
}

// Compares with the rows kept in the document, so it is right only while AdjustNewHeaderRows has
// kept them up to date.
bool CQBRViewModel::IsSectionRow(long row) const {
  const CQBRDoc* doc = GetDocument();
  return doc && (row == doc->GetHeaderRow() || row == doc->GetInsSetupRow() || row == doc->GetDataSectionRow());
}

// Tells whether a label can go here together with its caption. Position 0 puts the caption to the
// left, so column 0 is refused; position 1 puts it above, so row 0 and the row just below a break
// are refused. Position 2 has no caption and needs only a row that is not a break.
int CQBRViewModel::IsValidEntrySpot(int col, long row, int position) {
  switch (position) {
    case 0: return col == 0 || IsSectionRow(row) ? 0 : 1;
    case 1: return row == 0 || IsSectionRow(row) || IsSectionRow(row - 1) ? 0 : 1;
    case 2: return IsSectionRow(row) ? 0 : 1;
    default: return 1;
  }
}

// Returns 0 for a label without a caption even when nothing is to be written, so it also serves as
// the test that a label is known. The neighbouring cell is not checked here; IsValidEntrySpot must
// have accepted the place first.
int CQBRViewModel::PutLabelHeader(int col, long row, int position, int label) {
  const std::string caption = LabelText(label);
  if (caption.empty()) return 0;
  CQBGridModel* grid = GetGrid();
  if (!grid) return 0;
  // In both cases AddToUndo runs while the cell still holds its old text.
  if (position == 0) {
    grid->AddToUndo(col - 1, row, 1);
    grid->QuickSetText(col - 1, row, caption);
  } else if (position == 1) {
    grid->AddToUndo(col, row - 1, 1);
    grid->QuickSetText(col, row - 1, caption);
  }
  return 1;
}

// Builds the coded text in the order that QBRParseCellText reads. Label 5 with position 1, justify
// 2, width 10 and precision 3 gives "#5|1|2|10|3".
std::string CQBRViewModel::GetFormattedText(int id) const {
  const CQbrDialogModel& d = Dialog();
  char text[96];
  if (id == ID_TEXT_ENTRY) {
    std::snprintf(text, sizeof text, "Text|0|%d|0|0", d.justify);
  } else {
    std::snprintf(text, sizeof text, "#%d|%d|%d|%d|%d", id, d.position, d.justify, d.width, d.precision);
  }
  return text;
}

// Finds the breaks again by scanning column 0. Without this, after rows have moved, IsSectionRow
// would protect the wrong rows and CalculateMaxDecimals would search the wrong range. If a break
// occurs twice, the lower one counts.
void CQBRViewModel::AdjustNewHeaderRows() {
  CQBGridModel* grid = GetGrid();
  CQBRDoc* doc = GetDocument();
  if (!grid || !doc) return;
  for (long r = 0; r < grid->GetNumberRows(); ++r) {
    int id = 0;
    if (!GetID(Trim(StoredText(0, r)), nullptr, &id, nullptr, nullptr, nullptr, nullptr)) continue;
    if (id == QB_ID_HEADER_START) doc->SetHeaderRow(r);
    if (id == QB_ID_INSTRUMENT_START) doc->SetInsSetupRow(r);
    if (id == QB_ID_DATA_START) doc->SetDataSectionRow(r);
  }
}

// Returns 1 only for a "#" reference. The four layout fields are filled for plain text as well,
// which GetCellDisplayInfo uses for its justification, while `name` and `id` are left alone.
// Pointers the caller does not need may be null.
int CQBRViewModel::GetID(const std::string& text, std::string* name, int* id, int* orientation,
                         int* justify, int* width, int* precision) {
  const QBRCellText parts = QBRParseCellText(text);
  if (orientation) *orientation = parts.orientation;
  if (justify) *justify = parts.justify;
  if (width) *width = parts.width;
  if (precision) *precision = parts.precision;
  int number = 0;
  if (!QBRReferenceNumber(parts.name, &number)) return 0;
  if (name) *name = parts.name;
  if (id) *id = number;
  return 1;
}

// Holds for reference cells set to right or center; plain text gives 0 whatever its justification.
int CQBRViewModel::IsFixedPitchFontRequired(int col, long row) {
  int justify = 0;
  return GetID(Trim(StoredText(col, row)), nullptr, nullptr, nullptr, &justify, nullptr, nullptr) &&
                 (justify == 1 || justify == 2)
             ? 1
             : 0;
}

void CQBRViewModel::OnQBGridGetCell(int col, long row, CUGCell* cell) {
  if (!cell || col < 0 || row < 0) return;
  const auto paint = [cell](const char* text, uint32_t fore, uint32_t back) {
    if (text) cell->SetText(text);
    cell->SetTextColor(fore);
    cell->SetBackColor(back);
    cell->SetHasBackColor(true);
  };
  const std::string stored = Trim(cell->GetText());
  std::string name;
  int id = 0;
  if (!GetID(stored, &name, &id, nullptr, nullptr, nullptr, nullptr)) {
    // Plain text is shown up to its first bar, so "Total|0|2|0|0" appears as "Total".
    cell->SetText(Trim(stored.substr(0, stored.find('|'))));
    // The rest of a break row shows as one band with its first cell.
    if (col > 0 && IsSectionRow(row)) {
      const CQBRDoc* doc = GetDocument();
      if (row == doc->GetDataSectionRow()) paint("", QBRgb(0, 0, 25), QBRgb(0, 220, 220));
      else if (row == doc->GetInsSetupRow()) paint("", QBRgb(255, 255, 255), QBRgb(0, 0, 255));
      else paint("", QBRgb(255, 255, 255), QBRgb(255, 0, 0));
    }
    return;
  }
  switch (id) {
    case QB_ID_DATA_START: paint(kDataBreak, QBRgb(0, 0, 25), QBRgb(0, 220, 220)); break;
    case QB_ID_INSTRUMENT_START: paint(kInstrumentBreak, QBRgb(255, 255, 255), QBRgb(0, 0, 255)); break;
    case QB_ID_HEADER_START: paint(kHeaderBreak, QBRgb(255, 255, 255), QBRgb(255, 0, 0)); break;
    case QB_ID_SEPARATOR: cell->SetText("{-----}"); break;
    case QB_ID_DATE: cell->SetText(kDate); break;
    default: {
      const std::string label = m_nLabelMode == 1 ? LabelText(id) : std::string();
      // With captions switched on, a label without one still shows its "#" name. The brackets mark
      // text that is for display only, and OnQBGridEditFinish refuses typed text that begins with
      // one.
      cell->SetText(label.empty() ? name : "[" + label + "]");
    }
  }
}

// Returns 0 to refuse the typed text and 1 to accept it. A cancelled edit is accepted without
// setting m_storingEdit, so OnQBGridSetCell leaves the cell as it is.
int CQBRViewModel::OnQBGridEditFinish(int col, long row, const std::string& typed, bool cancelled) {
  if (cancelled) return 1;
  const std::string text = Trim(typed);
  if (text.empty()) {
    m_storingEdit = true;
    return 1;
  }
  if (text[0] == '[') {
    platform::Messages().Show(kMsgNoLabelText, "Error", platform::MessageButtons::Ok,
                              platform::MessageIcon::Error);
    return 0;
  }
  if (text[0] == '#') {
    int number = 0;
    if (!NumberAfterHash(text, &number)) {
      Tell(kMsgInvalidId);
      return 0;
    }
    // The place is tested before PutLabelHeader, which writes the caption into the neighbouring
    // cell at once.
    if (!IsValidEntrySpot(col, row, Dialog().position)) {
      Tell(kMsgNoLabelText);
      return 0;
    }
    if (!PutLabelHeader(col, row, Dialog().position, number)) {
      Tell(kMsgInvalidId);
      return 0;
    }
  }
  Modified();
  m_storingEdit = true;
  return 1;
}

void CQBRViewModel::OnQBGridSetCell(int col, long row, CUGCell* cell) {
  // Only what the user typed is reshaped; undo, paste and the view's own writes are kept.
  if (!m_storingEdit || !cell) return;
  // Cleared at once, so that one finished edit reshapes one cell and no later write.
  m_storingEdit = false;
  const std::string text = Trim(cell->GetText());
  if (text.empty()) {
    cell->SetText("");
    return;
  }
  if (text[0] == '#') {
    int number = 0;
    // Only the number is kept from what was typed; the other fields come from the dialog, even if
    // the user typed some.
    cell->SetText(NumberAfterHash(text, &number) ? GetFormattedText(number) : std::string());
    return;
  }
  const std::string previous = Trim(StoredText(col, row));
  if (previous.empty()) {
    cell->SetText(text);
    return;
  }
  // New words over an old cell keep its layout: "Total" typed over "Sum|0|2|0|0" becomes
  // "Total|0|2|0|0|". Justify 3, the decimal one, falls back to 0.
  const QBRCellText parts = QBRParseCellText(previous);
  char tail[64];
  std::snprintf(tail, sizeof tail, "|%d|%d|%d|%d|", parts.orientation, parts.justify == 3 ? 0 : parts.justify,
                parts.width, parts.precision);
  cell->SetText(text.substr(0, text.find('|')) + tail);
}

// Builds the status text and also loads the cell's fields into the shared dialog, so calling it
// changes what the dialog will apply next. A negative column or row gives the font part alone and
// leaves the dialog as it was.
std::string CQBRViewModel::GetCellDisplayInfo(int col, long row) {
  CQBGridModel* grid = GetGrid();
  QBLogFont font;
  if (grid && grid->GetDefFont()) font = grid->GetDefFont()->GetLogFont();
  char text[256];
  // Converts pixels at 96 to the inch into points, and adding 48 rounds to the nearest: 16 gives
  // 12, and 17 gives 13.
  std::snprintf(text, sizeof text, "Font Name:  %s; Font Size: %d", font.face.c_str(),
                (font.height * 72 + 48) / 96);
  std::string info = text;
  if (col < 0 || row < 0) return info;
  const std::string stored = Trim(StoredText(col, row));
  if (stored.empty()) return info;
  int id = 0, orientation = 0, justify = 0, width = 0, precision = 0;
  const bool label = GetID(stored, nullptr, &id, &orientation, &justify, &width, &precision) != 0;
  // The number comes from the cell text and can be out of range; it is corrected before it reaches
  // the dialog.
  if (justify < 0 || justify > 3) justify = 0;
  info += "; Justification: ";
  info += JustifyName(justify);
  CQbrDialogModel& d = Dialog();
  if (label) {
    if (DataType(id) == 2) {
      std::snprintf(text, sizeof text, "; Width :%d; Precision: %d", width, precision);
      info += text;
    }
    d.width = width;
    d.precision = precision;
    d.position = orientation;
    d.justify = justify;
    d.SelectNearest(id);
    // Set a second time because SelectNearest goes through SetSelected, which can force the
    // position to 2.
    d.position = orientation;
  } else {
    d.SelectNearest(ID_TEXT_ENTRY);
    d.justify = justify;
  }
  return info;
}

void CQBRViewModel::UpdateStatusBar(std::string& text) { platform::Messages().Status(1, text); }

void CQBRViewModel::OnQBCellChange(int, int newCol, long, long newRow) {
  std::string info = GetCellDisplayInfo(newCol, newRow);
  UpdateStatusBar(info);
}

void CQBRViewModel::OnQBLClicked(int updn) {
  CQBGridModel* grid = GetGrid();
  // Only a selection of two or more cells matters here; a single cell is handled by
  // OnQBCellChange.
  if (updn != 0 || !grid || grid->GetSelectedCells().size() < 2) return;
  std::string info = GetCellDisplayInfo(-1, -1);  // no cell: the font part alone
  Dialog().SelectNearest(ID_TEXT_ENTRY);
  UpdateStatusBar(info);
}

// Column widths are saved with the template, so resizing a column counts as a change to the
// document.
void CQBRViewModel::OnQBColSized() { Modified(); }

void CQBRViewModel::OnActivateView(bool active) {
  if (active) return;
  // Clears the pane, so it does not go on describing a cell of a view that is no longer active.
  platform::Messages().Status(1, "");
}

// Applies the dialog to the selection, or to the current cell if nothing is selected. A single
// cell takes the chosen entry, while several cells take only the justification.
void CQBRViewModel::OnApplySelection(const CQbrDialogModel* dialog) {
  if (dialog != &Dialog()) return;
  CQBGridModel* grid = GetGrid();
  if (!grid) return;
  const CQbrDialogModel& d = Dialog();
  auto cells = grid->GetSelectedCells();
  if (cells.empty() && grid->HasCurrentCell()) cells.push_back({grid->GetCurrentCol(), grid->GetCurrentRow()});
  if (cells.empty()) return;
  char text[96];
  if (cells.size() == 1) {
    const auto [col, row] = cells.front();
    if (d.GetChosen() == ID_TEXT_ENTRY) {
      // The words already in the cell are kept and only the layout is new: "Total|0|0|0|0" with
      // justify 2 becomes "Total|0|2|0|0". An empty cell gets the word "Text" to start from.
      const std::string current = Trim(Trim(StoredText(col, row)).substr(0, Trim(StoredText(col, row)).find('|')));
      if (current.empty()) {
        std::snprintf(text, sizeof text, "Text|0|%d|0|0", d.justify);
        grid->AddToUndo(col, row, 1);
        grid->QuickSetText(col, row, text);
      } else {
        std::snprintf(text, sizeof text, "|0|%d|0|0", d.justify);
        grid->AddToUndo(col, row, 1);
        grid->QuickSetText(col, row, current + text);
      }
    } else {
      if (!IsValidEntrySpot(col, row, d.position)) {
        Tell(kMsgNoRoom);
        return;
      }
      // The caption is written first; if the label has none, the cell itself stays unchanged.
      if (!PutLabelHeader(col, row, d.position, d.GetChosen())) return;
      grid->AddToUndo(col, row, 1);
      grid->QuickSetText(col, row, GetFormattedText(d.GetChosen()));
    }
  } else {
    for (const auto& [col, row] : cells) {
      const std::string stored = Trim(StoredText(col, row));
      if (stored.empty()) continue;
      const QBRCellText parts = QBRParseCellText(stored);
      // Everything but the justification is carried over: "#5|1|0|10|3" with justify 2 becomes
      // "#5|1|2|10|3|". Empty cells stay empty.
      std::snprintf(text, sizeof text, "|%d|%d|%d|%d|", parts.orientation, d.justify, parts.width,
                    parts.precision);
      grid->QuickSetText(col, row, parts.name + text);
    }
  }
  Modified();
  grid->RedrawAll();
  std::string info = GetCellDisplayInfo(grid->GetCurrentCol(), grid->GetCurrentRow());
  UpdateStatusBar(info);
}

void CQBRViewModel::OnInsertDate() {
  CQBGridModel* grid = GetGrid();
  if (!grid || !grid->HasCurrentCell() || IsSectionRow(grid->GetCurrentRow())) return;
  grid->AddToUndo(grid->GetCurrentCol(), grid->GetCurrentRow(), 1);
  grid->QuickSetText(grid->GetCurrentCol(), grid->GetCurrentRow(), GetFormattedText(QB_ID_DATE));
  Modified();
}

void CQBRViewModel::OnInsertSeparator() {
  CQBGridModel* grid = GetGrid();
  if (!grid || !grid->HasCurrentCell() || IsSectionRow(grid->GetCurrentRow())) return;
  // A separator goes into column 0 of the current row, whatever the current column is.
  grid->AddToUndo(0, grid->GetCurrentRow(), 1);
  grid->QuickSetText(0, grid->GetCurrentRow(), GetFormattedText(QB_ID_SEPARATOR));
  Modified();
}

void CQBRViewModel::OnEditInsertRow() {
  CQBGridModel* grid = GetGrid();
  if (!grid) return;
  grid->InsertRows();
  // Rows below the insertion have moved, so the break rows must be found again before anything
  // relies on them.
  AdjustNewHeaderRows();
  Modified();
}

void CQBRViewModel::OnEditDeleteRow() {
  CQBGridModel* grid = GetGrid();
  if (!grid) return;
  auto cells = grid->GetSelectedCells();
  if (cells.empty() && grid->HasCurrentCell()) cells.push_back({grid->GetCurrentCol(), grid->GetCurrentRow()});
  // The whole selection is checked before the first row goes, so a selection that touches a break
  // deletes nothing.
  for (const auto& cell : cells) {
    if (IsSectionRow(cell.second)) {
      Tell(kMsgBreakDelete);
      return;
    }
  }
  grid->DeleteRows();
  AdjustNewHeaderRows();
  Modified();
}

void CQBRViewModel::OnFormatFont() {
  CQBGridModel* grid = GetGrid();
  if (!grid || !m_fontChooser) return;
  QBLogFont font = grid->GetDefFont() ? grid->GetDefFont()->GetLogFont() : QBLogFont{};
  uint32_t colour = 0;
  // False means that no font was chosen, and nothing has been changed up to here.
  if (!m_fontChooser->ChooseFont(font, colour, true)) return;
  if (font.face.empty()) font.face = "Courier";
  grid->ChangeDefFont(font);
  // A template has one font: the cells read from the file, which hold the font they were
  // read with, take the new one as well.
  CQBDataSource &cells = *grid->GetDataSource();
  const long rows = std::max(cells.GetNumRows(), grid->GetNumberRows());
  for (long r = 0; r < rows; ++r) {
    for (int c = 0; c < grid->GetNumberCols(); ++c) {
      CUGCell cell;
      if (cells.GetCell(c, r, &cell) != 0 || !cell.GetFont())
        continue;
      // A cell without a font of its own falls back to the grid's default in CQBRDoc::FontOf, so
      // the new font also reaches the saved file.
      cell.SetFont(nullptr);
      cells.SetCell(c, r, &cell);
    }
  }
  Modified();
  grid->RedrawAll();
}

// Asks for a folder and number through `ask` until the program is written or the user gives up.
// The dialog model lives outside the loop, so after a refusal or an error the user finds the
// earlier entries again.
void CQBRViewModel::OnCreateUds(const std::function<bool(CUdsProgramModel&)>& ask) {
  CQBGridModel* grid = GetGrid();
  if (!grid) return;
  CUdsProgramModel dialog;
  if (const CQBRDoc* doc = GetDocument(); doc && !doc->GetPathName().empty()) {
    dialog.folder = platform::FolderOf(doc->GetPathName()) + "/";
  }
  for (;;) {
    if (!ask(dialog)) return;
    const std::vector<std::string> names = QBUdsFileNames(dialog.folder, dialog.value);
    bool again = false;
    for (const std::string& name : names) {
      // The error code keeps exists from throwing; a path that cannot be examined counts as
      // absent, and any trouble then shows up in the write.
      std::error_code ec;
      if (!std::filesystem::exists(name, ec)) continue;
      std::string question = kMsgUdsExists;
      // The message must contain "%1": without it find returns npos and replace throws.
      question.replace(question.find("%1"), 2, name);
      if (platform::ShowMessage(question, platform::MessageButtons::YesNo, platform::MessageIcon::Question) !=
          platform::MessageResult::Yes) {
        again = true;
        break;
      }
    }
    if (again) continue;
    std::string error;
    int ok = 0;
    {
      // The block ends the wait cursor before an error message is shown.
      CQBWaitCursor wait;
      ok = QBWriteUdsProgram(*grid->GetDataSource(), grid->GetNumberRows(), grid->GetNumberCols(), dialog.folder,
                             dialog.value, &error);
    }
    if (ok) return;
    platform::ShowMessage(error, platform::MessageButtons::Ok, platform::MessageIcon::Error);
  }
}

// False means that the id was not handled. Creating a UDS program is not run from here, as
// OnCreateUds needs a callback to ask with.
bool CQBRViewModel::OnCommand(int id) {
  switch (id) {
    case ID_INSERT_DATE: OnInsertDate(); return true;
    case ID_INSERT_SEPARATOR: OnInsertSeparator(); return true;
    // The label mode changes only how cells are painted, so a redraw is enough and the document is
    // not marked as changed.
    case ID_VIEW_LABELS: m_nLabelMode = 0; if (GetGrid()) GetGrid()->RedrawAll(); return true;
    case ID_VIEW_LABEL_TEXT: m_nLabelMode = 1; if (GetGrid()) GetGrid()->RedrawAll(); return true;
    case QB_ID_FONT: OnFormatFont(); return true;
    case QB_ID_INSERT_ROW: OnEditInsertRow(); return true;
    case QB_ID_DELETE_ROW: OnEditDeleteRow(); return true;
    default: return false;
  }
}

QBCommandState CQBRViewModel::GetCommandState(int id) {
  switch (id) {
    // All views share one label dialog, so the command is disabled while it is open, whichever
    // view opened it.
    case ID_QBR_INS_LABEL: return Dialog().visible ? QBCommandState::Disabled : QBCommandState::Enabled;
    case ID_VIEW_LABELS: return m_nLabelMode == 0 ? QBCommandState::Checked : QBCommandState::Enabled;
    case ID_VIEW_LABEL_TEXT: return m_nLabelMode == 1 ? QBCommandState::Checked : QBCommandState::Enabled;
    case ID_INSERT_DATE: case ID_INSERT_SEPARATOR: case ID_CREATE_UDS: case QB_ID_FONT:
    case QB_ID_INSERT_ROW: case QB_ID_DELETE_ROW:
      return QBCommandState::Enabled;
    default: return QBCommandState::NotHandled;
  }
}
