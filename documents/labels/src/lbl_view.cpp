#include <cattrin/lbl_view.h>

#include <cattrin/lbl_doc.h>
#include <cattrin/strings.h>

CLBLView::CLBLView(CQBDocument *document, QWidget *parent) : CQBLabelView(document, parent, true) {}

// The find and replace dialogs are children and go with the view.
CLBLView::~CLBLView() = default;

CLBLDoc *CLBLView::GetLblDocument() const { return dynamic_cast<CLBLDoc *>(GetDocument()); }

void CLBLView::OnInitialUpdate() {
  CQBView::OnInitialUpdate();
  SetUpLabelGrid(cattrin::kColumnHeadings, 30, false);
}

void CLBLView::OnDraw(QPainter &painter) { CQBView::OnDraw(painter); }

void CLBLView::OnInsertLabelNumber(int label, void *) { WriteLabelNumber(label); }
