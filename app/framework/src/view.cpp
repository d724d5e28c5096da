/*
 * Puts a grid control in a Qt widget, ties it to a document, and runs the dialogs, cell checks and
 * printing around it. Typed and pasted cell text passes the same check before it is accepted.
 * Printing goes through PrintTo, which lays out the pages once and then draws them one by one;
 * resolution, page list and current page travel between the steps in members. An open find or
 * replace dialog is tracked in a flag that disables both commands.
 */
#include <quillary/view.h>

#include <quillary/dialogs.h>
#include <quillary/printsetup.h>

#include "qtext.h"

#include <algorithm>

#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

CQBView::CQBView(CQBDocument* document, QWidget* parent) : QWidget(parent), m_grid(new CQBGridCtrl(nullptr, this)) {
  m_grid->setObjectName(QString::number(kGridId));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_grid);
  setFocusProxy(m_grid);
  // The grid model is bound before the document is set, and the data source is attached last, when
  // both are in place.
  BindGrid(&m_grid->GetModel());
  SetDocument(document);
  AttachDataSource();
}

CQBView::~CQBView() {
  // The dialogs are children and go with the view; the grid lets go of the document first.
  GetGrid()->SetDataSource(nullptr);
}

// Returns at once; the message is handled later from the event loop. Whatever lParam points to
// must therefore live until then. A view destroyed in the meantime gets no call.
void CQBView::PostQBMessage(int message, long wParam, void* lParam) {
  QPointer<CQBView> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, message, wParam, lParam] {
        if (self) {
          self->OnQBMessage(message, wParam, lParam);
        }
      },
      Qt::QueuedConnection);
}

void CQBView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  m_grid->setFocus();
  m_grid->viewport()->update();
}

// The row number is used directly as the scroll value, so the bar has to count in rows.
void CQBView::ScrollRowToTop(long row) { m_grid->verticalScrollBar()->setValue(static_cast<int>(row)); }

namespace {

// The MDI child around a view, else its parent.
QWidget* ParentFrame(QWidget* view) {
  // Takes the nearest MDI window above the view. Without one the direct parent is used, and a view
  // with no parent stands for itself, so the result is never null.
  for (QWidget* w = view->parentWidget(); w; w = w->parentWidget()) {
    if (qobject_cast<QMdiSubWindow*>(w)) {
      return w;
    }
  }
  return view->parentWidget() ? view->parentWidget() : view;
}

} // namespace

void CQBView::SizeWindowFitGrid() {
  const int width = FitWidth(style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  QWidget* frame = ParentFrame(this);
  frame->resize(width, frame->height());
}

void CQBView::SizeWindowToOpen(const QSize& area) {
  // A file's values fit their columns; a grid whose widths are the document's own keeps them.
  if (m_fitsCellsOnOpen) {
    GetGrid()->FitOpenWidths();
  } else {
    GetGrid()->FitHeadingWidths();
  }
  // With no area to fit into, only the column widths are adjusted and the window keeps its size.
  if (area.isEmpty()) {
    return;
  }
  QWidget* frame = ParentFrame(this);
  const int border = 2 * frame->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, frame);
  // At least three quarters of the area, more if the grid needs it, but not beyond the area. For
  // an area 1200 wide, a grid needing 700 gets 900, one needing 1000 gets 1000 and one needing
  // 1500 gets 1200.
  const int width = std::max(FitWidth(style()->pixelMetric(QStyle::PM_ScrollBarExtent)) + border, area.width() * 3 / 4);
  frame->resize(std::min(width, area.width()), area.height() * 3 / 4);
}

long CQBView::AskGotoRow(long rows) {
  CGotoLineDlg dialog(rows, this);
  return dialog.exec() == QDialog::Accepted ? dialog.GetRow() : 0;
}

void CQBView::OnFilePrint() {
  QPrinter printer(QPrinter::HighResolution);
  if (CQBPrintSetup::RunPrintDialog(printer, this)) {
    PrintTo(printer);
  }
}

void CQBView::OnFilePrintPreview() {
  // May run several times while the preview is open; each run lays out the pages afresh for the
  // printer it is given.
  CQBPrintSetup::RunPreview([this](QPrinter& printer) { PrintTo(printer); }, this);
}

// Builds the dialog on first use and afterwards brings the same one back to the front, until
// OnFindClosed deletes it.
CFindDlg* CQBView::OpenFindDialog() {
  if (!m_find) {
    m_find = new CFindDlg(this);
  }
  m_find->show();
  m_find->raise();
  return m_find;
}

CReplaceDlg* CQBView::OpenReplaceDialog() {
  if (!m_replace) {
    m_replace = new CReplaceDlg(this);
  }
  m_replace->show();
  m_replace->raise();
  return m_replace;
}

void CQBView::OnFind() {
  OpenFindDialog()->repaint();
  // While this is set, GetCommandState greys both Find and Replace.
  m_dialogOpen = true;
}

void CQBView::OnReplace() {
  OpenReplaceDialog()->repaint();
  m_dialogOpen = true;
}

void CQBView::OnFindClosed(void* dialog) {
  // Acts only on the dialog this view holds; a notice about another one is ignored. Clearing the
  // pointer lets the next OpenFindDialog build a new dialog.
  if (m_find && dialog == static_cast<void*>(m_find.data())) {
    delete m_find.data();
    m_find = nullptr;
    SetDialogOpen(false);
  }
}

void CQBView::OnReplaceClosed(void* dialog) {
  if (m_replace && dialog == static_cast<void*>(m_replace.data())) {
    delete m_replace.data();
    m_replace = nullptr;
    SetDialogOpen(false);
  }
}

bool CQBView::OnCommand(int id) {
  // A view that does not offer find and replace passes these commands on to the base class like
  // the others.
  if (m_offersFindReplace) {
    switch (id) {
    case QB_ID_EDIT_FIND: OnFind(); return true;
    case QB_ID_EDIT_REPLACE: OnReplace(); return true;
    default: break;
    }
  }
  return CQBViewBase::OnCommand(id);
}

QBCommandState CQBView::GetCommandState(int id) {
  if (id == QB_ID_EDIT_FIND || id == QB_ID_EDIT_REPLACE) {
    // The shared Search menu offers them to every view; one without them greys them.
    return m_offersFindReplace && !m_dialogOpen ? QBCommandState::Enabled
                                                : QBCommandState::Disabled;
  }
  return CQBViewBase::GetCommandState(id);
}

void CQBView::SetUpGrid(int columns, const std::string& headings, std::initializer_list<std::pair<int, int>> widths,
                        bool align) {
  CQBGridModel& grid = *GetGrid();
  // Makes SizeWindowToOpen fit the columns to the cell values instead of the headings.
  m_fitsCellsOnOpen = true;
  // One more than the document's rows: 10 rows give 11, and a view without a document gets 1.
  grid.SetRowHeader((GetDocument() ? GetDocument()->m_dataSource.GetNumRows() : 0) + 1);
  grid.SetColHeader(columns, headings);
  for (const auto& [column, characters] : widths) {
    grid.SetColumnWidth(column, characters);
  }
  if (align) {
    grid.SetColumnAlignment(0, QB_ALIGNCENTER);
    for (int column = 1; column < columns; ++column) {
      grid.SetColumnAlignment(column, QB_ALIGNLEFT);
    }
  }
  SetDialogOpen(false);
}

// Asked for both typed and pasted text before it is taken; this version accepts any text.
bool CQBView::CheckCellText(int, long, const std::string &) { return true; }

void CQBView::OnCellTextAccepted(int, long, const std::string &) {}

int CQBView::OnQBGridEditFinish(int column, long row, void *edit, const std::string &text,
                                bool cancelled) {
  // A cancelled edit puts the old text back: there is nothing to check.
  if (cancelled) {
    return CQBViewBase::OnQBGridEditFinish(column, row, edit, text, cancelled);
  }
  if (!CheckCellText(column, row, text)) {
    return RefuseEdit(edit, column, row);
  }
  // The base class finishes the edit before OnCellTextAccepted is told, so that call comes after
  // the base has handled the text.
  const int result = CQBViewBase::OnQBGridEditFinish(column, row, edit, text, cancelled);
  OnCellTextAccepted(column, row, text);
  return result;
}

int CQBView::OnQBGridPasteVerify(int column, long row, const std::string &text) {
  // 1 lets the pasted text in and 0 refuses it.
  return CheckCellText(column, row, text) ? 1 : 0;
}

void CQBView::OnQBGridPasted(int column, long row, const std::string &text) {
  OnCellTextAccepted(column, row, text);
}

int CQBView::RefuseEdit(void* edit, int column, long row) {
  // The edit line shows the cell as it is (selected, so that typing replaces it): leaving
  // the cell now keeps it as it was, where an emptied line would clear it.
  if (edit) {
    // The cast from void* is not checked, so the caller must pass a QLineEdit pointer or null.
    auto *line = static_cast<QLineEdit *>(edit);
    line->setText(quillary::ToQt(GetGrid()->QuickGetText(column, row), *GetGrid()));
    line->selectAll();
  }
  // Goes back to the refused cell, so the user stays on it; the 0 is what OnQBGridEditFinish then
  // returns.
  GetGrid()->GotoCell(column, row);
  return 0;
}

void CQBView::SetDialogOpen(bool open) {
  m_dialogOpen = open;
  // Closing a dialog redraws the grid; opening one changes the flag alone.
  if (!open && GetGrid()) {
    GetGrid()->RedrawAll();
  }
}

// ---- printing

void CQBView::OnPreparePrinting() {
  // Set again for every job, so other values for these three options do not last; the remaining
  // margins stay as they are in m_printOptions. The margin is in millimetres.
  m_printOptions.rowHeadings = true;
  m_printOptions.colHeadings = true;
  m_printOptions.topMargin = 20;
}

int CQBView::OnBeginPrinting(QPrinter& printer) {
  CQBGridModel& grid = *GetGrid();
  // Kept for OnDraw, which must scale with the same resolution as the layout.
  m_printDpi = printer.resolution();
  // The whole sheet in device dots, without the printer's margins, because the layout subtracts
  // those in m_printOptions.
  const QRect page = printer.pageLayout().fullRectPixels(printer.resolution());
  // The last column and row are counts minus one. An empty grid gives -1, for which the layout
  // returns no pages and this method 0.
  m_pages = QBLayoutPrintPages(grid, m_printOptions, page.width(), page.height(), m_printDpi, 0, 0,
                               grid.GetNumberCols() - 1, grid.GetNumberRows() - 1);
  m_printing = true;
  return static_cast<int>(m_pages.size());
}

void CQBView::OnPrint(QPainter& painter, const QRect& pageRect, int page) {
  m_pageRect = pageRect;
  m_page = page;
  OnDraw(painter);
}

void CQBView::OnDraw(QPainter& painter) {
  // Pages count from 1. Outside a print job, or for a page that was not laid out, nothing is
  // drawn.
  if (!m_printing || m_page < 1 || m_page > static_cast<int>(m_pages.size())) {
    return;
  }
  CQBGridModel& grid = *GetGrid();
  const QBPrintPage& page = m_pages[static_cast<size_t>(m_page - 1)];
  // Row height, heading sizes and margins are computed as in QBLayoutPrintPages. If the two drift
  // apart, cells run off the page or leave gaps.
  const int rowHeight = std::max(1, QBPixelsToDevice(grid.GetDefRowHeight(), m_printDpi));
  const int sideWidth = m_printOptions.rowHeadings ? QBPixelsToDevice(grid.GetSH_Width(), m_printDpi) : 0;
  const int topHeight = m_printOptions.colHeadings ? QBPixelsToDevice(grid.GetTH_Height(), m_printDpi) : 0;
  const int left = m_pageRect.left() + QBMillimetresToDevice(m_printOptions.leftMargin, m_printDpi);
  const int top = m_pageRect.top() + QBMillimetresToDevice(m_printOptions.topMargin, m_printDpi);
  QFont font = QApplication::font();
  // Two thirds of the row height leaves room around the text: a row of 125 dots gets a font of 83.
  // The minimum of 1 is there because Qt needs a pixel size above zero.
  font.setPixelSize(std::max(1, rowHeight * 2 / 3));
  painter.setFont(font);
  const auto cell = [&](const QRect& rect, const std::string& text) {
    painter.drawRect(rect);
    painter.drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     quillary::ToQt(text, grid));
  };
  int x = left + sideWidth;
  for (int col = page.firstCol; col <= page.lastCol; ++col) {
    const int w = QBPixelsToDevice(grid.GetColWidth(col), m_printDpi);
    // A column without width counts as 0 in the layout too, so skipping it leaves x correct for
    // the next one.
    if (w <= 0) {
      continue;
    }
    if (topHeight > 0) {
      // Row -1 holds the column headings, as column -1 below holds the row headings.
      cell(QRect(x, top, w, topHeight), grid.QuickGetText(col, -1));
    }
    int y = top + topHeight;
    for (long row = page.firstRow; row <= page.lastRow; ++row, y += rowHeight) {
      cell(QRect(x, y, w, rowHeight), grid.QuickGetText(col, row));
    }
    x += w;
  }
  // The row headings fill the strip kept free at the left, starting below the column headings, so
  // the corner where the two meet stays empty.
  if (sideWidth > 0) {
    int y = top + topHeight;
    for (long row = page.firstRow; row <= page.lastRow; ++row, y += rowHeight) {
      cell(QRect(left, y, sideWidth, rowHeight), grid.QuickGetText(-1, row));
    }
  }
}

void CQBView::OnEndPrinting() { m_printing = false; }

// Returns the number of pages drawn, which is 0 when the grid is empty or the painter cannot start
// on the printer.
int CQBView::PrintTo(QPrinter& printer) {
  printer.setFullPage(true);  // the grid keeps its own margins
  OnPreparePrinting();
  const int pages = OnBeginPrinting(printer);
  QPainter painter;
  int printed = 0;
  if (pages > 0 && painter.begin(&printer)) {
    // Full-page mode puts the painter's origin at the corner of the sheet, so the rectangle starts
    // at 0, 0 and takes just its size from the layout.
    const QRect pageRect(QPoint(0, 0), printer.pageLayout().fullRectPixels(printer.resolution()).size());
    for (int page = 1; page <= pages; ++page) {
      // Beginning the painter already opens the first page, so a new one is asked for only from
      // page 2 on. If that fails the job ends with the pages drawn so far.
      if (page > 1 && !printer.newPage()) {
        break;
      }
      OnPrint(painter, pageRect, page);
      ++printed;
    }
    painter.end();
  }
  // Runs even when nothing was printed, so that m_printing does not stay set.
  OnEndPrinting();
  return printed;
}

// Uses the page rectangle stored by OnPrint, so it belongs inside a print job. With a right edge
// of 4999 the centre is 2499, and a title 600 wide starts at 2199.
void CQBView::PrintTitle(QPainter& painter) {
  const QString title = QStringLiteral("OV Fenwray 2.0 - ") +
                        QBNameToQt(GetDocument() ? GetDocument()->GetTitle() : std::string());
  const int x = m_pageRect.right() / 2;
  const QFontMetrics metrics(painter.font());
  // drawText takes the baseline, so adding the ascent puts the top of the text at 175.
  painter.drawText(x - metrics.horizontalAdvance(title) / 2, 175 + metrics.ascent(), title);
}
