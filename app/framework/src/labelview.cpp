/*
 * A grid view that pairs label numbers in column 0 with their text in column 1, which the user can
 * hide. An edit of column 0 is checked by CheckCellText, and OnCellTextAccepted then fills in the
 * text beside it; other columns go to CQBView. Both take this path only after CheckLabelEntries
 * has been called.
 */
#include <quillary/labelview.h>

#include <quillary/docfiles.h>

#include <platform/messages.h>

#include <optional>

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
  // Applies the choice given to the constructor, which sets the flag without touching the column.
  GetGrid()->ShowColumn(1, m_bShowLabelText);
  if (labelTextReadOnly) {
    GetGrid()->SetColReadOnly(1);
  }
}

void CQBLabelView::CheckLabelEntries(const std::string &message, bool errorBox) {
  m_checksLabels = true;
  m_labelMessage = message;
  m_labelErrorBox = errorBox;
}

bool CQBLabelView::CheckCellText(int column, long row, const std::string &text) {
  if (!m_checksLabels || column != 0) {
    return CQBView::CheckCellText(column, row, text);
  }
  // Only a negative number is refused: -3 shows the message, 0 passes. An entry that reads as no
  // number passes too, and OnCellTextAccepted then leaves column 1 as it was.
  const std::optional<int> label = QBReadLabelEntry(text);
  if (label && *label < 0) {
    if (m_labelErrorBox) {
      platform::Messages().Show(m_labelMessage, "Error", platform::MessageButtons::Ok,
                                platform::MessageIcon::Error);
    } else {
      platform::ShowMessage(m_labelMessage, platform::MessageButtons::Ok,
                            platform::MessageIcon::Warning);
    }
    return false;
  }
  return true;
}

void CQBLabelView::OnCellTextAccepted(int column, long row, const std::string &text) {
  if (!m_checksLabels || column != 0) {
    CQBView::OnCellTextAccepted(column, row, text);
    return;
  }
  if (const std::optional<int> label = QBReadLabelEntry(text); label && *label >= 0) {
    QBPutLabelText(*GetGrid(), row, *label);
  }
}

bool CQBLabelView::WriteLabelAndText(int label) {
  CQBGridModel& grid = *GetGrid();
  if (!grid.HasCurrentCell()) {
    return false;
  }
  const long row = grid.GetCurrentRow();
  // Each cell goes to AddToUndo before its text changes; after QuickSetText the old text would be
  // gone.
  grid.AddToUndo(0, row, 1);
  grid.QuickSetText(0, row, std::to_string(label));
  grid.AddToUndo(1, row, 0);
  grid.QuickSetText(1, row, QBLabelText(label));
  SetDocumentModified(true);
  grid.RedrawAll();
  return true;
}
