/*
 * Ties a view to one grid and one document, held as plain pointers that may be null, and turns
 * command ids into grid calls. BindGrid and SetDocument make the links, and the destructor takes
 * the view out of both again. AttachDataSource and OnInitialUpdate do nothing until both pointers
 * are set, so they belong after those two calls. Edits reach the document's modified flag through
 * SetDocumentModified.
 */
#include <quillary/viewbase.h>

CQBViewBase::~CQBViewBase() {
  if (m_document) {
    m_document->RemoveView(this);
  }
  // The grid may have been bound to another view since, and that view's link must survive, so the
  // parent is cleared only while it is still this one.
  if (m_grid && m_grid->GetParentView() == this) {
    m_grid->SetParentView(nullptr);
  }
}

void CQBViewBase::BindGrid(CQBGridModel* grid) {
  m_grid = grid;
  if (m_grid) {
    m_grid->SetParentView(this);
  }
}

void CQBViewBase::SetDocument(CQBDocument* document) {
  if (m_document) {
    m_document->RemoveView(this);
  }
  m_document = document;
  if (m_document) {
    m_document->AddView(this);
  }
}

void CQBViewBase::AttachDataSource() {
  if (m_grid && m_document) {
    m_grid->SetDataSource(&m_document->m_dataSource);
  }
}

void CQBViewBase::OnInitialUpdate() {
  if (m_grid && m_document) {
    m_grid->SetCutCopyList(m_document->GetCutCopyList());
  }
}

void CQBViewBase::SetDocumentModified(bool modified) {
  if (m_document) {
    m_document->SetModifiedFlag(modified);
  }
}

// Returns 0, which is below the first valid row number 1, so the go-to command leaves the current
// cell alone unless an override supplies a row.
long CQBViewBase::AskGotoRow(long) { return 0; }

bool CQBViewBase::OnCommand(int id) {
  if (!m_grid) {
    return false;
  }
  switch (id) {
  case QB_ID_EDIT_CLEAR: m_grid->Cut(1); SetDocumentModified(true); return true;
  case QB_ID_EDIT_COPY: m_grid->Copy(); return true;
  case QB_ID_EDIT_CUT: m_grid->Cut(0); SetDocumentModified(true); return true;
  case QB_ID_EDIT_PASTE:
    // A paste that reports zero leaves the modified flag as it was, but the command still counts
    // as handled.
    if (m_grid->Paste()) {
      SetDocumentModified(true);
    }
    return true;
  case QB_ID_EDIT_SELECT_ALL: m_grid->SelectAll(); return true;
  case QB_ID_EDIT_UNDO:
    m_grid->Undo();
    SetDocumentModified(!m_grid->IsUndoListEmpty());
    return true;
  case QB_ID_EDIT_REDO: m_grid->Redo(); SetDocumentModified(true); return true;
  case QB_ID_DELETE_ROW: m_grid->DeleteRows(); SetDocumentModified(true); return true;
  case QB_ID_INSERT_ROW: m_grid->InsertRows(); SetDocumentModified(true); return true;
  case QB_ID_FIT_WINDOW: SizeWindowFitGrid(); return true;
  case QB_ID_GOTO_LINE: {
    const long row = AskGotoRow(m_grid->GetNumberRows());
    if (row >= 1) {
      // The answer counts rows from 1 and the grid from 0: 1 goes to row 0.
      m_grid->GotoCell(0, row - 1);
    }
    return true;
  }
  case QB_ID_INVERT_SELECTION: m_grid->InvertSelection(); return true;
  case QB_ID_FONT: m_grid->ChangeFont(); return true;
  case QB_ID_FILE_PRINT:
  case QB_ID_FILE_PRINT_DIRECT: OnFilePrint(); return true;
  case QB_ID_FILE_PRINT_PREVIEW: OnFilePrintPreview(); return true;
  default: return false;
  }
}

QBCommandState CQBViewBase::GetCommandState(int id) {
  const auto state = [](bool on) { return on ? QBCommandState::Enabled : QBCommandState::Disabled; };
  if (!m_grid) {
    return QBCommandState::NotHandled;
  }
  switch (id) {
  case QB_ID_EDIT_CLEAR:
  case QB_ID_EDIT_COPY:
  case QB_ID_EDIT_CUT: return state(m_grid->IsRangeSelected() != 0);
  case QB_ID_EDIT_PASTE:
    return state(m_grid->CanPaste());
  case QB_ID_EDIT_UNDO: return state(!m_grid->IsUndoListEmpty());
  case QB_ID_EDIT_REDO: return state(!m_grid->IsRedoListEmpty());
  case QB_ID_FILE_PRINT:
  case QB_ID_FILE_PRINT_PREVIEW: return QBCommandState::Enabled;
  default: return QBCommandState::NotHandled;
  }
}

void CQBViewBase::OnQBMessage(int message, long wParam, void* lParam) {
  switch (message) {
  case QB_MSG_FIND_CLOSED: OnFindClosed(lParam); break;
  case QB_MSG_REPLACE_CLOSED: OnReplaceClosed(lParam); break;
  case QB_MSG_INSERT_LABEL: OnInsertLabelNumber(static_cast<int>(wParam), lParam); break;
  default: break;
  }
}

// Adds column widths until GetColWidth returns non-zero for an index, which is the only way out of
// the loop. With a side heading of 40, a scroll bar of 16 and columns of 100 and 50 the result is
// 40 + 16 + 20 + 150 = 226.
int CQBViewBase::FitWidth(int scrollBarWidth) const {
  if (!m_grid) {
    return 0;
  }
  int width = m_grid->GetSH_Width() + scrollBarWidth + 20;
  for (int col = 0;; ++col) {
    int w = 0;
    if (m_grid->GetColWidth(col, &w) != 0) {
      break;
    }
    width += w;
  }
  return width;
}

int CQBViewBase::OnQBGridEditFinish(int, long row, void*, const std::string& text, bool cancelled) {
  if (cancelled) {
    return 1;
  }
  if (m_document && m_grid) {
    const long n = m_document->m_dataSource.GetNumRows();
    // Text entered in the last row makes a new one below it: with n = 4 an edit in row 3 appends a
    // row and sets the row heading to 5.
    if (row + 1 == n && !text.empty()) {
      m_document->m_dataSource.AppendRow();
      m_grid->SetRowHeader(n + 1);
      m_grid->RedrawAll();
    }
  }
  SetDocumentModified(true);
  return 1;
}

void CQBViewBase::OnQBColChange(int oldCol, int newCol) {
  if (!m_grid) {
    return;
  }
  CUGCell cell;
  if (m_grid->GetColDefault(newCol, &cell) == 0 && cell.GetReadOnly()) {
    // The target is counted from the old column, to step over a read-only neighbour: moving from 1
    // to 2 lands on 3, and from 3 to 2 on 1.
    m_grid->GotoCol(oldCol < newCol ? oldCol + 2 : oldCol - 2);
  }
}

void CQBViewBase::WriteLabelNumber(int label) {
  if (!m_grid || !m_grid->HasCurrentCell()) {
    return;
  }
  const long row = m_grid->GetCurrentRow();
  // The undo entry has to be taken before the text is overwritten, or it would hold the new
  // number.
  m_grid->AddToUndo(0, row, 1);
  m_grid->QuickSetText(0, row, std::to_string(label));
  m_grid->RedrawAll();
  SetDocumentModified(true);
}
