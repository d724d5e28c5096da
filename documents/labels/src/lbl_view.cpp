/*
 * Fits the shared label grid view to label files: their headings, and label insertion that ignores
 * the sending dialog.
 */
#include <cattrin/lbl_view.h>

#include <cattrin/lbl_doc.h>
#include <cattrin/strings.h>

CLBLView::CLBLView(CQBDocument *document, QWidget *parent) : CQBLabelView(document, parent, true) {}

// Null when the attached document is no CLBLDoc.
CLBLDoc *CLBLView::GetLblDocument() const { return dynamic_cast<CLBLDoc *>(GetDocument()); }

void CLBLView::OnInitialUpdate() {
  CQBView::OnInitialUpdate();
  SetUpLabelGrid(cattrin::kColumnHeadings, 30, false);
}

void CLBLView::OnInsertLabelNumber(int label, void *) { WriteLabelNumber(label); }
