/*
 * Shows the document's rows in a grid and can draw point codes and activities as text in place of
 * their stored form. Two flags choose the form, and DisplayText applies them whenever a data cell
 * is fetched, so switching needs only a redraw. Renumbering and the code search read the grid's
 * cells directly and work row by row. Commands are tried here first, then in the document, then in
 * the base view.
 */
#include <obrin/doc/raw_view.h>

#include <obrin/doc/raw_doc.h>
#include <obrin/doc/strings.h>

#include <qbsettings/settings.h>
#include <quillary/docfiles.h>

#include <platform/messages.h>

#include <cstring>
#include <strings.h>

namespace {

std::string Trim(const std::string &text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Whether the code is known; its text in `out`.
bool PcodeText(const std::string &code, int size, std::string *out) {
  // Without settings no code counts as known, and DisplayText then shows the stored text.
  if (!CQBSettings::m_settings) {
    return false;
  }
  // The size must be at least 1, because back() below needs an element. The callers pass 256 and
  // 80.
  std::vector<char> buffer(static_cast<size_t>(size), '\0');
  if (!CQBSettings::m_settings->Pcode_RenderAsText(code.c_str(), size, buffer.data())) {
    return false;
  }
  buffer.back() = '\0';
  if (out) {
    *out = buffer.data();
  }
  return true;
}

} // namespace

CRawView::CRawView(CQBDocument *document, QWidget *parent) : CQBLabelView(document, parent, false) {
  CheckLabelEntries(obrin::kMsgInvalidId, true);
}

CRAWDoc *CRawView::GetRawDocument() const { return dynamic_cast<CRAWDoc *>(GetDocument()); }

void CRawView::OnInitialUpdate() {
  CQBView::OnInitialUpdate();
  // Also runs after Save As has reloaded the document, so both displays start again with the
  // stored values.
  m_bPcodesAsText = 0;
  m_bActivitiesAsText = 0;
  SetUpLabelGrid(obrin::kColumnHeadings, 30, true);
}

std::string CRawView::DisplayText(long row, const std::string &stored) {
  const std::optional<long> label = QBCellNumber(GetGrid()->QuickGetText(0, row));
  if (!label) {
    return stored;
  }
  // A row has one label, so at most one of the two can be true.
  const bool pcode = *label == 4 && m_bPcodesAsText;
  const bool activity = *label == 61 && m_bActivitiesAsText;
  if (!pcode && !activity) {
    return stored;
  }
  const std::string t = Trim(stored);
  if (t.empty()) {
    return stored;
  }
  std::string text;
  if (pcode) {
    return PcodeText(t, 256, &text) ? "[" + text + "]" : stored;
  }
  // Only plain digits are looked up, so "SS" stays as it is. Nine digits always fit an int, while
  // a tenth could make stoi throw.
  if (t.find_first_not_of("0123456789") != std::string::npos || t.size() > 9 ||
      !CQBSettings::m_settings) {
    return stored;
  }
  char buffer[20] = {};
  if (!CQBSettings::m_settings->Activity_NumericToAlpha(std::stoi(t), sizeof buffer, buffer)) {
    return stored;
  }
  buffer[sizeof buffer - 1] = '\0';
  return std::string("[") + buffer + "]";
}

void CRawView::OnQBGridGetCell(int column, long row, CUGCell *cell) {
  // Only the data column is translated. Label numbers and label texts are drawn as they come.
  if (column != 2 || !cell || !GetGrid()) {
    return;
  }
  const std::string shown = DisplayText(row, cell->GetText());
  if (shown != cell->GetText()) {
    cell->SetText(shown);
  }
}

void CRawView::OnInsertLabelNumber(int label, void *) { WriteLabelAndText(label); }

bool CRawView::OnCommand(int id) {
  switch (id) {
  case obrin::ID_SHOW_ACTIVITY_TEXT:
    SetActivitiesAsText(true);
    return true;
  case obrin::ID_SHOW_ACTIVITY_NUMBERS:
    SetActivitiesAsText(false);
    return true;
  case obrin::ID_SHOW_PCODE_TEXT:
    SetPcodesAsText(true);
    return true;
  case obrin::ID_SHOW_PCODE_NUMBERS:
    SetPcodesAsText(false);
    return true;
  case obrin::ID_RENUMBER:
    OnRenumber();
    return true;
  case obrin::ID_FIND_UNDEFINED_PCODES:
    OnFindUndefinedPcodes();
    return true;
  default:
    // The document answers false for what it leaves to others, such as Save on a RAW file, and the
    // base view then gets the command.
    if (CRAWDoc *doc = GetRawDocument(); doc && doc->OnCommand(id)) {
      return true;
    }
    return CQBLabelView::OnCommand(id);
  }
}

QBCommandState CRawView::GetCommandState(int id) {
  const auto checked = [](bool on) {
    return on ? QBCommandState::Checked : QBCommandState::Enabled;
  };
  switch (id) {
  case obrin::ID_SHOW_ACTIVITY_TEXT:
    return checked(m_bActivitiesAsText);
  case obrin::ID_SHOW_ACTIVITY_NUMBERS:
    return checked(!m_bActivitiesAsText);
  case obrin::ID_SHOW_PCODE_TEXT:
    return checked(m_bPcodesAsText);
  case obrin::ID_SHOW_PCODE_NUMBERS:
    return checked(!m_bPcodesAsText);
  case obrin::ID_RENUMBER:
  case obrin::ID_FIND_UNDEFINED_PCODES:
    return QBCommandState::Enabled;
  default:
    break;
  }
  if (CRAWDoc *doc = GetRawDocument()) {
    // Disabled is final, so Save is greyed for an edited JOB. State 0, and Save when the document
    // allows it, go on to the base view.
    switch (doc->CommandState(id)) {
    case 1:
      return QBCommandState::Disabled;
    case 2:
      // Save itself stays with the application.
      if (id != obrin::ID_FILE_SAVE) {
        return QBCommandState::Enabled;
      }
      break;
    default:
      break;
    }
  }
  return CQBLabelView::GetCommandState(id);
}

void CRawView::SetActivitiesAsText(bool on) {
  m_bActivitiesAsText = on;
  GetGrid()->RedrawAll();
}

void CRawView::SetPcodesAsText(bool on) {
  m_bPcodesAsText = on;
  GetGrid()->RedrawAll();
}

void CRawView::OnRenumber() {
  if (platform::ShowMessage(obrin::kMsgRenumber, platform::MessageButtons::YesNo,
                            platform::MessageIcon::Question) != platform::MessageResult::Yes) {
    return;
  }
  CQBGridModel &grid = *GetGrid();
  // One counter runs through the whole file. With rows 61=SS, 5=9, 61=FS, 5=101, 61=3, 5=12, the
  // points become 1, 101 and 2.
  long counter = 1;
  bool sideShot = false;
  const long rows = grid.GetNumberRows();
  for (long row = 0; row < rows; ++row) {
    const std::optional<long> label = QBCellNumber(grid.QuickGetText(0, row));
    if (!label) {
      continue;
    }
    if (*label == 61) {
      const std::string text = grid.QuickGetText(2, row);
      // An empty activity leaves the previous state in force. The text must match whole, in any
      // case for "SS". Points before the first activity row keep their numbers.
      if (!text.empty()) {
        sideShot = strcasecmp(text.c_str(), "SS") == 0 || text == "3";
      }
    } else if (*label == 5 && sideShot) {
      grid.QuickSetText(2, row, std::to_string(counter++));
    }
  }
  grid.RedrawAll();
}

void CRawView::OnFindUndefinedPcodes() {
  const CQBWaitCursor wait;
  CQBGridModel &grid = *GetGrid();
  bool first = true;
  const long rows = grid.GetNumberRows();
  for (long row = 0; row < rows; ++row) {
    const std::optional<long> label = QBCellNumber(grid.QuickGetText(0, row));
    if (!label || *label != 4) {
      continue;
    }
    const std::string data = grid.QuickGetText(2, row);
    // Empty codes are not reported. The null pointer asks only whether the code is known, not for
    // its text.
    if (data.empty() || PcodeText(data, 80, nullptr)) {
      continue;
    }
    // Only the first hit scrolls the grid. Later ones are selected without moving the view away
    // from it.
    if (first) {
      ScrollRowToTop(row);
      first = false;
    }
    grid.SelectRange(0, row, 2, row);
  }
  grid.RedrawAll();
}
