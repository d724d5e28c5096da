// What every grid view does, free of any toolkit: the grid's default event answers, the edit
// and row commands with their enabling, the fit-to-data width and the messages from the
// find, replace and insert-label dialogs. CQBView puts it in a window.
#pragma once

#include <quillary/document.h>
#include <quillary/gridmodel.h>

// Command ids of the views beyond the grid's own.
enum : int {
  QB_ID_FIT_WINDOW = 10029,
  QB_ID_GOTO_LINE = 10030,
  QB_ID_SCROLL_TO_CELL = 10031,
  QB_ID_INVERT_SELECTION = 10032,
  QB_ID_INSERT_LABEL = 10038,
  QB_ID_FILE_PRINT = 57607,
  QB_ID_FILE_PRINT_DIRECT = 57608,
  QB_ID_FILE_PRINT_PREVIEW = 57609,
  QB_ID_FILE_PRINT_SETUP = 57606,
  QB_ID_FILE_MRU_FIRST = 57616,
  QB_ID_WINDOW_ARRANGE = 57649,
  QB_ID_HELP_TOPICS = 57667,
};

// Messages the framework's dialogs post to a view (the last argument is the dialog).
enum : int {
  QB_MSG_FIND_CLOSED = 11114,
  QB_MSG_REPLACE_CLOSED = 11115,
  QB_MSG_INSERT_LABEL = 32000,
};

// The answer of a command-state query; Checked is enabled with its menu item checked.
enum class QBCommandState { NotHandled, Disabled, Enabled, Checked };

class QUILLARY_API CQBViewBase : public CQBViewEvents {
public:
  CQBViewBase() = default;
  CQBViewBase(const CQBViewBase&) = delete;
  CQBViewBase& operator=(const CQBViewBase&) = delete;
  ~CQBViewBase() override;

  // The grid this view drives; the grid's events come back to the view.
  void BindGrid(CQBGridModel* grid);
  CQBGridModel* GetGrid() const { return m_grid; }
  void SetDocument(CQBDocument* document);
  CQBDocument* GetDocument() const { return m_document; }

  // Window creation: the document's cells become what the grid shows.
  void AttachDataSource();
  // The grid receives the document type's cut/copy list.
  virtual void OnInitialUpdate();

  // A menu or toolbar command; false when the view does not know it.
  virtual bool OnCommand(int id);
  virtual QBCommandState GetCommandState(int id);
  // A posted message (11114, 11115, 32000).
  virtual void OnQBMessage(int message, long wParam, void* lParam);

  // The frame width that shows every column: side heading + scroll bar + 20 + the columns
  // up to the first whose width cannot be read.
  int FitWidth(int scrollBarWidth) const;

  // Grid defaults.
  int OnQBGridEditFinish(int column, long row, void* edit, const std::string& text, bool cancelled) override;
  void OnQBColChange(int oldCol, int newCol) override;
  void SetDocumentModified(bool modified) override;

protected:
  // Resizes the parent frame to fit the data (the window layer does it).
  virtual void SizeWindowFitGrid() {}
  // Asks for a row number (1-based) with the Go To dialog; 0 when it was closed.
  virtual long AskGotoRow(long rows);
  virtual void OnFilePrint() {}
  virtual void OnFilePrintPreview() {}
  // The find or replace dialog told that it closed.
  virtual void OnFindClosed(void* dialog) { (void)dialog; }
  virtual void OnReplaceClosed(void* dialog) { (void)dialog; }
  // A label number from the Insert Label Number dialog; views that take labels override it,
  // usually with WriteLabelNumber.
  virtual void OnInsertLabelNumber(int label, void* dialog) {
    (void)label;
    (void)dialog;
  }
  // Writes the label into column 0 of the current row as one undo entry; marks modified.
  void WriteLabelNumber(int label);

private:
  CQBGridModel* m_grid = nullptr;
  CQBDocument* m_document = nullptr;
};
