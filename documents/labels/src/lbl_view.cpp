#include <cattrin/lbl_view.h>

#include <cattrin/lbl_doc.h>
#include <cattrin/strings.h>

CLBLView::CLBLView(CQBDocument *document, QWidget *parent) : CQBView(document, parent) {
  OfferFindReplace();
}

// The find and replace dialogs are children and go with the view.
CLBLView::~CLBLView() = default;

CLBLDoc *CLBLView::GetLblDocument() const { return dynamic_cast<CLBLDoc *>(GetDocument()); }

void CLBLView::OnInitialUpdate() {
  CQBView::OnInitialUpdate();
  CQBGridModel &grid = *GetGrid();
  const long rows = GetDocument() ? GetDocument()->m_dataSource.GetNumRows() : 0;
  grid.SetRowHeader(rows + 1);
  // The headings after the row count: stored into an empty source they would make a row.
  grid.SetColHeader(3, cattrin::kColumnHeadings);
  grid.SetColumnWidth(2, 30);
  grid.SetColumnAlignment(0, QB_ALIGNCENTER);
  grid.SetColumnAlignment(1, QB_ALIGNLEFT);
  grid.SetColumnAlignment(2, QB_ALIGNLEFT);
  grid.ShowColumn(1, m_bShowLabelText);
  SetDialogOpen(false);
}

void CLBLView::OnDraw(QPainter &painter) { CQBView::OnDraw(painter); }

void CLBLView::OnInsertLabelNumber(int label, void *) { WriteLabelNumber(label); }

bool CLBLView::OnCommand(int id) {
  switch (id) {
  case cattrin::ID_SHOW_LABEL_TEXT:
    OnShowLabelText();
    return true;
  default:
    return CQBView::OnCommand(id);
  }
}

QBCommandState CLBLView::GetCommandState(int id) {
  switch (id) {
  case cattrin::ID_SHOW_LABEL_TEXT:
    return m_bShowLabelText ? QBCommandState::Checked : QBCommandState::Enabled;
  default:
    return CQBView::GetCommandState(id);
  }
}

void CLBLView::OnShowLabelText() {
  m_bShowLabelText = !m_bShowLabelText;
  GetGrid()->ShowColumn(1, m_bShowLabelText);
}
