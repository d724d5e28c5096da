// The grid view of every document type: a window holding one grid control bound to the
// document's cells, with printing through QPrinter. The behaviour is CQBViewBase's.
#pragma once

#include <quillary/dialogs.h>
#include <quillary/gridctrl.h>
#include <quillary/print.h>
#include <quillary/search.h>
#include <quillary/viewbase.h>

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class QPainter;
class QPrinter;

class QUILLARY_API CQBView : public QWidget, public CQBViewBase, public CQBSearchHost {
  Q_OBJECT

public:
  // The grid's child id.
  static constexpr int kGridId = 1001;

  explicit CQBView(CQBDocument* document = nullptr, QWidget* parent = nullptr);
  ~CQBView() override;

  virtual const char* GetRuntimeClassName() const { return "CQBView"; }
  CQBGridCtrl* GetControl() const { return m_grid; }

  // Posts a message to the view: it arrives later, from the event loop.
  void PostQBMessage(int message, long wParam, void* lParam);

  // Printing: the whole job on the printer; answers the pages printed.
  int PrintTo(QPrinter& printer);
  virtual void OnPreparePrinting();
  // Lays the grid out on the printer's pages; answers the page count.
  virtual int OnBeginPrinting(QPrinter& printer);
  virtual void OnPrint(QPainter& painter, const QRect& pageRect, int page);
  // Draws nothing on screen; while printing, the remembered page of the grid.
  virtual void OnDraw(QPainter& painter);
  virtual void OnEndPrinting();
  // "OV Fenwray 2.0 - " and the title, centred at the top; offered to derived views.
  virtual void PrintTitle(QPainter& painter);
  const QBPrintOptions& GetPrintOptions() const { return m_printOptions; }
  const std::vector<QBPrintPage>& GetPrintPages() const { return m_pages; }
  bool IsPrinting() const { return m_printing; }

  // The view's find and replace dialogs (made on first use); null when none is open.
  CFindDlg* OpenFindDialog();
  CReplaceDlg* OpenReplaceDialog();
  CFindDlg* GetFindDialog() const { return m_find; }
  CReplaceDlg* GetReplaceDialog() const { return m_replace; }
  // Find and Replace of a view that offers them: the dialog shown, and both commands disabled
  // until it closes. A view with dialogs of its own overrides these.
  virtual void OnFind();
  virtual void OnReplace();
  bool IsDialogOpen() const { return m_dialogOpen; }
  // Find and Replace routed to OnFind and OnReplace, disabled while a dialog is open; only
  // for a view that offers them.
  bool OnCommand(int id) override;
  QBCommandState GetCommandState(int id) override;

  // A new window's size in an MDI area of the given size: the headings widened to their
  // texts, then every column shown, at least three quarters of the area and at most all of it.
  void SizeWindowToOpen(const QSize& area);

  // A text typed or pasted into a cell goes through CheckCellText: refused, the edit stays
  // open on the cell and a paste leaves every cell as it was; accepted, the cell takes it
  // and OnCellTextAccepted follows.
  int OnQBGridEditFinish(int column, long row, void *edit, const std::string &text,
                         bool cancelled) override;
  int OnQBGridPasteVerify(int column, long row, const std::string &text) override;
  void OnQBGridPasted(int column, long row, const std::string &text) override;

  // CQBSearchHost
  CQBGridModel* GetSearchGrid() override { return GetGrid(); }
  void ScrollRowToTop(long row) override;
  void SetSearchModified() override { SetDocumentModified(true); }

protected:
  void SizeWindowFitGrid() override;
  long AskGotoRow(long rows) override;
  // The print dialog, then the job on the printer chosen.
  void OnFilePrint() override;
  // The preview dialog: its pages are the ones PrintTo lays out and draws.
  void OnFilePrintPreview() override;
  void OnFindClosed(void* dialog) override;
  void OnReplaceClosed(void* dialog) override;
  void OfferFindReplace() { m_offersFindReplace = true; }
  // A document view's grid: a side heading for each of the document's rows and one more,
  // then the `columns` headings (after the row count: stored into an empty source they would
  // make a row), the widths given (column, characters), column 0 centred and the others
  // left-aligned when `align`; no dialog of the view's own open. Such a grid opens with its
  // columns as wide as their values (CQBGridModel::FitOpenWidths).
  void SetUpGrid(int columns, const std::string& headings, std::initializer_list<std::pair<int, int>> widths,
                 bool align = true);
  // The check of a text typed or pasted into the cell (the cell's own text not yet or
  // already changed, the row's other cells as they are): false refuses it, after the view
  // told the user why. Every text passes by default.
  virtual bool CheckCellText(int column, long row, const std::string &text);
  // What an accepted text brings into other cells (each through AddToUndo (column, row, 0),
  // joining the edit's or the paste's undo step). Nothing by default.
  virtual void OnCellTextAccepted(int column, long row, const std::string &text);
  // A refused text: the edit left open on the cell, showing the cell's own text again (the
  // grid's 0).
  int RefuseEdit(void* edit, int column, long row);
  // A dialog of the view's own shown or gone; the grid is redrawn when it goes.
  void SetDialogOpen(bool open);
  void focusInEvent(QFocusEvent* event) override;

private:
  CQBGridCtrl* m_grid;
  QPointer<CFindDlg> m_find;
  QPointer<CReplaceDlg> m_replace;
  bool m_offersFindReplace = false;
  bool m_fitsCellsOnOpen = false;
  bool m_dialogOpen = false;
  QBPrintOptions m_printOptions;
  std::vector<QBPrintPage> m_pages;
  double m_printDpi = 96;
  QRect m_pageRect;
  int m_page = 0;
  bool m_printing = false;
};
