#include <quillary/labelview.h>

#include <quillary/docfiles.h>

#include <platform/messages.h>

CQBLabelView::CQBLabelView(CQBDocument* document, QWidget* parent, bool showLabelText)
    : CQBView(document, parent), m_bShowLabelText(showLabelText ? 1 : 0) {
  OfferFindReplace();
}

void CQBLabelView::OnShowLabelText() {
  m_bShowLabelText = !m_bShowLabelText;
  GetGrid()->ShowColumn(1, m_bShowLabelText);
}

bool CQBLabelView::OnCommand(int id) {
  if (id == kShowLabelTextId) {
    OnShowLabelText();
    return true;
  }
  return CQBView::OnCommand(id);
}

QBCommandState CQBLabelView::GetCommandState(int id) {
  if (id == kShowLabelTextId) {
    return m_bShowLabelText ? QBCommandState::Checked : QBCommandState::Enabled;
  }
  return CQBView::GetCommandState(id);
}

void CQBLabelView::SetUpLabelGrid(const std::string& headings, int valueWidth, bool labelTextReadOnly) {
  SetUpGrid(3, headings, {{2, valueWidth}});
  GetGrid()->ShowColumn(1, m_bShowLabelText);
  if (labelTextReadOnly) {
    GetGrid()->SetColReadOnly(1);
  }
}

bool CQBLabelView::CheckLabelEntry(long row, const std::string& text, const std::string& message, bool errorIcon) {
  const std::optional<int> label = QBReadLabelEntry(text);
  if (!label) {
    return true;
  }
  if (*label < 0) {
    platform::ShowMessage(message, platform::MessageButtons::Ok,
                          errorIcon ? platform::MessageIcon::Error : platform::MessageIcon::Warning);
    return false;
  }
  QBPutLabelText(*GetGrid(), row, *label);
  return true;
}

bool CQBLabelView::WriteLabelAndText(int label) {
  CQBGridModel& grid = *GetGrid();
  if (!grid.HasCurrentCell()) {
    return false;
  }
  const long row = grid.GetCurrentRow();
  grid.AddToUndo(0, row, 1);
  grid.QuickSetText(0, row, std::to_string(label));
  grid.AddToUndo(1, row, 0);
  grid.QuickSetText(1, row, QBLabelText(label));
  SetDocumentModified(true);
  grid.RedrawAll();
  return true;
}
