/*
 * Keeps the state and editing rules of a grid and leaves the painting to an observer. Cell
 * contents live in a data source, the grid's own unless SetDataSource puts in another, and are
 * read and written through GetCell and SetCell. Keys and mouse events pass through On... handlers,
 * which move the current cell, change the selection blocks, start an edit or run a command. Cut,
 * paste and row deletion record the old cells on m_undo before changing them, and Undo and Redo
 * exchange entries between the two lists. RedrawAll is the way repaints are asked for, and
 * EnableUpdate can hold them back.
 */
#include <quillary/gridmodel.h>

#include <algorithm>
#include <set>
#include <utility>

namespace {

constexpr size_t kMaxHeaderText = 255;

// A text metric for a grid no widget measures for.
class FixedMetric : public CQBTextMetric {
public:
  int GetWidthOfX() const override { return 8; }
};
const FixedMetric kFixedMetric;

}  // namespace

// Source, clipboard and metric start at built-in fallbacks, so the other methods can use them
// before anything is set. The view may be null, which is why the handlers that forward to it test
// m_view first.
CQBGridModel::CQBGridModel(CQBViewEvents* view)
    : m_view(view), m_source(&m_ownSource), m_clipboard(&m_ownClipboard), m_metric(&kFixedMetric) {
  m_ownSource.SetControl(this);
}

CQBGridModel::~CQBGridModel() {
  CleanCommandsList();
  // The source may have been handed to another grid since, so it is detached only if it still
  // points here. Left attached, it would keep a pointer to a destroyed grid.
  if (m_source->GetControl() == this) {
    m_source->SetControl(nullptr);
  }
  m_ownSource.SetControl(nullptr);
}

// Falls back to the grid's own source, so that m_source does not dangle. SetControl is not called
// on the old source, because it is already being destroyed, and an edit in progress is dropped
// because its cell goes with it.
void CQBGridModel::OnDataSourceDestroyed(const CQBDataSource* source) {
  if (source == m_source && source != &m_ownSource) {
    AbandonEdit();
    m_source = &m_ownSource;
  }
}

// Null selects the grid's own source, so m_source is not left null. The row and column counts are
// not taken from the new source; the caller sets them.
void CQBGridModel::SetDataSource(CQBDataSource* source) {
  if (m_source->GetControl() == this) {
    m_source->SetControl(nullptr);
  }
  m_source = source ? source : &m_ownSource;
  m_source->SetControl(this);
  RedrawAll();
}

void CQBGridModel::SetClipboard(CQBClipboard* clipboard) {
  m_clipboard = clipboard ? clipboard : &m_ownClipboard;
}

void CQBGridModel::Notify(void (CQBGridObserver::*what)()) {
  if (m_observer) {
    (m_observer->*what)();
  }
}

// ---- grid window state

void CQBGridModel::SetNumberRows(long rows, bool redraw) {
  // Negative counts become 0. With 0 rows the current row stays at 0, and HasCurrentCell then
  // reports that there is no current cell.
  m_numRows = std::max(0L, rows);
  if (m_currentRow >= m_numRows) {
    m_currentRow = std::max(0L, m_numRows - 1);
  }
  // Blocks are cut back to the rows that remain: with 5 rows left, a block over rows 3 to 8
  // becomes 3 to 4. With no rows left the limit is -1, and the erase below removes every block.
  for (auto& block : m_blocks) {
    block.startRow = std::min(block.startRow, m_numRows - 1);
    block.endRow = std::min(block.endRow, m_numRows - 1);
  }
  std::erase_if(m_blocks, [](const QBBlock& b) { return b.startRow < 0 || b.endRow < 0; });
  if (redraw) {
    RedrawAll();
  }
}

void CQBGridModel::SetNumberCols(int cols, bool redraw) {
  m_numCols = std::max(0, cols);
  // resize leaves the existing columns as they are and gives the new ones the defaults in force
  // now. A default width or look changed afterwards does not reach columns already made, so
  // defaults have to be set first.
  m_colWidths.resize(static_cast<size_t>(m_numCols), m_defColWidth);
  m_colDefaults.resize(static_cast<size_t>(m_numCols), m_gridDefault);
  if (m_currentCol >= m_numCols) {
    m_currentCol = std::max(0, m_numCols - 1);
  }
  // Unlike rows, columns are not cut back: a block that reaches past the last column is dropped
  // whole.
  std::erase_if(m_blocks, [this](const QBBlock& b) {
    return b.startCol >= m_numCols || b.endCol >= m_numCols;
  });
  if (redraw) {
    RedrawAll();
  }
}

// Returns 0 on success and 1 for a column out of range, in which case *width is left untouched.
// The overload below relies on that to answer 0 for such a column.
int CQBGridModel::GetColWidth(int column, int* width) const {
  if (column < 0 || column >= m_numCols) {
    return 1;
  }
  if (width) {
    *width = m_colWidths[static_cast<size_t>(column)];
  }
  return 0;
}

int CQBGridModel::GetColWidth(int column) const {
  int width = 0;
  GetColWidth(column, &width);
  return width;
}

void CQBGridModel::SetColWidth(int column, int width) {
  if (column >= 0 && column < m_numCols) {
    m_colWidths[static_cast<size_t>(column)] = std::max(0, width);
  }
}

int CQBGridModel::GetColDefault(int column, CUGCell* cell) const {
  if (column < 0 || column >= m_numCols) {
    return 1;
  }
  if (cell) {
    cell->CopyInfoFrom(m_colDefaults[static_cast<size_t>(column)]);
  }
  return 0;
}

int CQBGridModel::SetColDefault(int column, const CUGCell& cell) {
  if (column < 0 || column >= m_numCols) {
    return 1;
  }
  m_colDefaults[static_cast<size_t>(column)].CopyInfoFrom(cell);
  return 0;
}

bool CQBGridModel::IsColReadOnly(int column) const {
  return column >= 0 && column < m_numCols && m_colDefaults[static_cast<size_t>(column)].GetReadOnly();
}

// A width of 0 means hidden, and a hidden column does not count as editable. Copying and pasting
// text use this test to choose their columns.
bool CQBGridModel::IsColEditable(int column) const {
  return column >= 0 && column < m_numCols && GetColWidth(column) > 0 && !IsColReadOnly(column);
}

// ---- cells

int CQBGridModel::GetCell(int column, long row, CUGCell* cell) {
  if (!cell) {
    return 1;
  }
  cell->ClearAll();
  return m_source->GetCell(column, row, cell) == 0 ? 0 : 1;
}

// The view gets a copy it may alter before it is stored, so the source can end up with something
// other than what was passed in, while the caller's cell stays unchanged.
int CQBGridModel::SetCell(int column, long row, const CUGCell& cell) {
  CUGCell stored;
  stored.CopyInfoFrom(cell);
  OnSetCell(column, row, &stored);
  return m_source->SetCell(column, row, &stored);
}

std::string CQBGridModel::QuickGetText(int column, long row) {
  CUGCell cell;
  GetCell(column, row, &cell);
  return cell.GetText();
}

// Reads the cell before writing it back, so that changing the text keeps its font, colour and
// other attributes.
void CQBGridModel::QuickSetText(int column, long row, const std::string& text) {
  CUGCell cell;
  GetCell(column, row, &cell);
  cell.SetText(text);
  SetCell(column, row, cell);
}

// Adds to the stored cell what is wanted for showing it. Alignment 0 stands for "not set" and
// takes the column's default; headings are left out of that. The view comes last and so can
// override the result, and nothing is written back to the source.
void CQBGridModel::GetCellForDisplay(int column, long row, CUGCell* cell) {
  if (!cell) {
    return;
  }
  GetCell(column, row, cell);
  if (cell->GetAlignment() == 0 && column >= 0 && column < m_numCols && row >= 0) {
    cell->SetAlignment(m_colDefaults[static_cast<size_t>(column)].GetAlignment());
  }
  OnGetCell(column, row, cell);
}

// ---- current cell and selection

bool CQBGridModel::HasCurrentCell() const {
  return m_currentCol >= 0 && m_currentCol < m_numCols && m_currentRow >= 0 &&
         m_currentRow < m_numRows;
}

// Does no range check and leaves the blocks alone; GotoCell does both jobs for callers that need
// them. The new position is stored before the view is told, so a handler that asks for the current
// cell gets the new one. If the cell is unchanged there is neither a notification nor a redraw.
void CQBGridModel::SetCurrentCell(int column, long row) {
  const int oldCol = m_currentCol;
  const long oldRow = m_currentRow;
  if (oldCol == column && oldRow == row) {
    return;
  }
  m_currentCol = column;
  m_currentRow = row;
  OnCellChange(oldCol, column, oldRow, row);
  if (oldCol != column) {
    OnColChange(oldCol, column);
  }
  RedrawAll();
}

int CQBGridModel::GotoCell(int column, long row) {
  if (column < 0 || column >= m_numCols || row < 0 || row >= m_numRows) {
    return 1;
  }
  // The blocks go before the move, so a handler told of the new cell sees the selection already
  // reduced to that one cell.
  ClearSelections();
  SetCurrentCell(column, row);
  return 0;
}

void CQBGridModel::ClearSelections() {
  if (!m_blocks.empty()) {
    m_blocks.clear();
    RedrawAll();
  }
}

// Adds a block to the selection without removing the others. Corners may come in any order and are
// then cut to the grid: with 5 columns, columns 7 to 3 become 3 to 7 and then 3 to 4. A range
// wholly outside the grid adds nothing.
void CQBGridModel::SelectRange(int startCol, long startRow, int endCol, long endRow) {
  QBBlock block{std::min(startCol, endCol), std::min(startRow, endRow), std::max(startCol, endCol),
                std::max(startRow, endRow)};
  block.startCol = std::max(0, block.startCol);
  block.startRow = std::max(0L, block.startRow);
  block.endCol = std::min(m_numCols - 1, block.endCol);
  block.endRow = std::min(m_numRows - 1, block.endRow);
  if (block.startCol > block.endCol || block.startRow > block.endRow) {
    return;
  }
  m_blocks.push_back(block);
  RedrawAll();
}

// Stored blocks may run backwards, since ExtendSelection moves their end freely around the anchor;
// the copies returned here have start before end. With no block the current cell counts as the
// selection, so commands such as Cut work without one. The result is empty only if there is no
// current cell either.
std::vector<QBBlock> CQBGridModel::GetSelectedBlocks() const {
  if (!m_blocks.empty()) {
    std::vector<QBBlock> blocks;
    for (const QBBlock& b : m_blocks) {
      blocks.push_back({std::min(b.startCol, b.endCol), std::min(b.startRow, b.endRow),
                        std::max(b.startCol, b.endCol), std::max(b.startRow, b.endRow)});
    }
    return blocks;
  }
  if (HasCurrentCell()) {
    return {QBBlock{m_currentCol, m_currentRow, m_currentCol, m_currentRow}};
  }
  return {};
}

// Lists the blocks in the order they were made, row by row within each. A cell covered by
// overlapping blocks appears once, at its first block, because each cell is checked against the
// earlier blocks. The first cell returned is the top left of the first block, which Paste takes as
// its target.
std::vector<std::pair<int, long>> CQBGridModel::GetSelectedCells() const {
  std::vector<std::pair<int, long>> cells;
  const auto blocks = GetSelectedBlocks();
  for (size_t b = 0; b < blocks.size(); ++b) {
    const QBBlock& block = blocks[b];
    for (long row = block.startRow; row <= block.endRow; ++row) {
      for (int col = block.startCol; col <= block.endCol; ++col) {
        bool seen = false;
        for (size_t e = 0; e < b && !seen; ++e) {
          const QBBlock& o = blocks[e];
          seen = col >= o.startCol && col <= o.endCol && row >= o.startRow && row <= o.endRow;
        }
        if (!seen) {
          cells.emplace_back(col, row);
        }
      }
    }
  }
  return cells;
}

bool CQBGridModel::IsSelected(int column, long row) const {
  for (const QBBlock& b : GetSelectedBlocks()) {
    if (column >= b.startCol && column <= b.endCol && row >= b.startRow && row <= b.endRow) {
      return true;
    }
  }
  return false;
}

void CQBGridModel::ExtendSelection(int column, long row) {
  // std::clamp needs its upper bound not to be below the lower one, hence the max with 0 for a
  // grid without rows or columns.
  column = std::clamp(column, 0, std::max(0, m_numCols - 1));
  row = std::clamp(row, 0L, std::max(0L, m_numRows - 1));
  // Without multiple selection the blocks are started afresh from the current cell. This has to
  // happen before SetCurrentCell below, which moves that cell to the far end.
  if (m_blocks.empty() || !m_multiSelect) {
    m_blocks.clear();
    m_blocks.push_back({m_currentCol, m_currentRow, m_currentCol, m_currentRow});
  }
  // The last block keeps its start as the anchor; its end follows.
  m_blocks.back().endCol = column;
  m_blocks.back().endRow = row;
  SetCurrentCell(column, row);
  // SetCurrentCell skips its redraw when the cell is unchanged, but the block may have changed all
  // the same.
  RedrawAll();
}

// Gives each row once, in the order the selection reaches it, which need not be ascending.
// DeleteRows and InsertRows therefore add their groups with AddSorted.
std::vector<long> CQBGridModel::SelectedRows() const {
  std::vector<long> rows;
  std::set<long> seen;
  for (const auto& [col, row] : GetSelectedCells()) {
    if (seen.insert(row).second) {
      rows.push_back(row);
    }
  }
  return rows;
}

// ---- drawing

void CQBGridModel::RedrawAll() {
  // While updates are suspended a request is only remembered, so a long run of cell changes ends
  // in one repaint.
  if (m_updateSuspended > 0) {
    m_redrawPending = true;
    return;
  }
  Notify(&CQBGridObserver::OnGridRedraw);
}

// Calls nest: updates resume when each disabling call has been matched by an enabling one. An
// enabling call too many is ignored, because the count does not go below 0.
void CQBGridModel::EnableUpdate(bool enable) {
  if (!enable) {
    ++m_updateSuspended;
    return;
  }
  if (m_updateSuspended > 0 && --m_updateSuspended == 0 && m_redrawPending) {
    m_redrawPending = false;
    RedrawAll();
  }
}

// ---- editing

bool CQBGridModel::StartEdit(int key) {
  if (m_editing || !HasCurrentCell() || IsColReadOnly(m_currentCol)) {
    return false;
  }
  CUGCell cell;
  GetCell(m_currentCol, m_currentRow, &cell);
  if (cell.GetReadOnly()) {
    return false;
  }
  void* edit = m_editWindow;
  // Comes after the other refusals because OnEditStart also records an undo entry once the view
  // agrees. The entry then exists only for edits that do begin.
  if (OnEditStart(m_currentCol, m_currentRow, &edit) == 0) {
    return false;
  }
  m_editing = true;
  // The edited cell is remembered apart from the current one, so the text goes back to the right
  // place even if the current cell moves meanwhile.
  m_editCol = m_currentCol;
  m_editRow = m_currentRow;
  m_editText = key > 0 ? std::string(1, static_cast<char>(key)) : cell.GetText();
  Notify(&CQBGridObserver::OnGridEditStarted);
  return true;
}

int CQBGridModel::EditVerify(int* key) {
  if (!m_editing) {
    return 0;
  }
  return OnEditVerify(m_editCol, m_editRow, m_editWindow, key);
}

// Returns false if the view refuses the text; the edit then stays open and nothing is stored. A
// cancelled edit ends whatever the view answers. With no edit open the call succeeds and does
// nothing.
bool CQBGridModel::FinishEdit(const std::string& text, bool cancelled) {
  if (!m_editing) {
    return true;
  }
  const int result = OnEditFinish(m_editCol, m_editRow, m_editWindow, text, cancelled);
  if (!cancelled) {
    if (result == 0) {
      return false;
    }
    QuickSetText(m_editCol, m_editRow, text);
  }
  m_editing = false;
  m_editText.clear();
  Notify(&CQBGridObserver::OnGridEditEnded);
  RedrawAll();
  return true;
}

// Ends the edit without storing its text and without asking the view. The undo entry made at the
// start stays on the list, and Undo counts on that when it is called during an edit.
void CQBGridModel::AbandonEdit() {
  if (m_editing) {
    m_editing = false;
    m_editText.clear();
    Notify(&CQBGridObserver::OnGridEditEnded);
  }
}

// ---- input

void CQBGridModel::KeyDown(int key, unsigned modifiers) {
  // The modifiers are kept in a member because the handlers do not get them as an argument. They
  // hold for this one key and are reset afterwards, so a later call does not see a stale Shift or
  // Ctrl.
  m_modifiers = modifiers;
  // A handler that returns true has dealt with the key; otherwise the built-in movement gets its
  // turn.
  if (!OnKeyDown(key, 0)) {
    KitKeyDown(key);
  }
  m_modifiers = 0;
}

// Moves stop at the edges of the grid: page up from row 3 goes to row 0, not -7. Shift stretches
// the selection to the new cell when multiple selection is on; any other move clears it.
void CQBGridModel::KitKeyDown(int key) {
  if (!HasCurrentCell()) {
    return;
  }
  int col = m_currentCol;
  long row = m_currentRow;
  switch (key) {
  case QB_VK_LEFT: col = std::max(0, col - 1); break;
  case QB_VK_RIGHT: col = std::min(m_numCols - 1, col + 1); break;
  case QB_VK_UP: row = std::max(0L, row - 1); break;
  case QB_VK_DOWN: row = std::min(m_numRows - 1, row + 1); break;
  case QB_VK_PRIOR: row = std::max(0L, row - 10); break;
  case QB_VK_NEXT: row = std::min(m_numRows - 1, row + 10); break;
  case QB_VK_HOME: col = 0; break;
  case QB_VK_END: col = m_numCols - 1; break;
  case QB_VK_F2: StartEdit(0); return;
  default: return;
  }
  if ((m_modifiers & QB_MOD_SHIFT) && m_multiSelect) {
    ExtendSelection(col, row);
  } else {
    GotoCell(col, row);
  }
}

void CQBGridModel::CharDown(int key, unsigned modifiers) {
  m_modifiers = modifiers;
  OnCharDown(key, 0);
  m_modifiers = 0;
}

void CQBGridModel::LButtonDown(int column, long row, unsigned modifiers, QBRect rect,
                               QBPoint point) {
  if (column < 0 || column >= m_numCols || row < 0 || row >= m_numRows) {
    return;
  }
  m_modifiers = modifiers;
  if (m_multiSelect && (modifiers & QB_MOD_SHIFT)) {
    ExtendSelection(column, row);
  } else if (m_multiSelect && (modifiers & QB_MOD_CTRL)) {
    // Until now the current cell was selected merely by being current. It is made a block of its
    // own first, or a Ctrl click elsewhere would drop it from the selection.
    if (m_blocks.empty() && HasCurrentCell()) {
      m_blocks.push_back({m_currentCol, m_currentRow, m_currentCol, m_currentRow});
    }
    m_blocks.push_back({column, row, column, row});
    SetCurrentCell(column, row);
    RedrawAll();
  } else {
    GotoCell(column, row);
  }
  // Runs after the selection has changed, so the view sees the new state, and before the modifiers
  // are reset. The 1 means button down; LButtonUp passes 0.
  OnLClicked(column, row, 1, &rect, &point, 0);
  m_modifiers = 0;
}

void CQBGridModel::LButtonUp(int column, long row, QBRect rect, QBPoint point) {
  OnLClicked(column, row, 0, &rect, &point, 0);
}

void CQBGridModel::DragTo(int column, long row) {
  // Extending the selection makes the cell under the pointer current, so further movement inside
  // the same cell does nothing here.
  if (m_multiSelect && (column != m_currentCol || row != m_currentRow)) {
    ExtendSelection(column, row);
  }
}

void CQBGridModel::LDblClick(int column, long row) {
  // The press that came before has normally made this cell current; a double click that lands on
  // another cell starts no edit.
  if (column == m_currentCol && row == m_currentRow) {
    StartEdit(0);
  }
}

void CQBGridModel::SideHeadingLButton(long row, int updn, unsigned modifiers, QBRect rect,
                                      QBPoint point) {
  if (row < 0 || row >= m_numRows) {
    return;
  }
  m_modifiers = modifiers;
  OnSH_LClicked(-1, row, updn, &rect, &point, 0);
  m_modifiers = 0;
}

void CQBGridModel::UserSizedColumn(int column, int width) {
  // The view gets a pointer to the width and may change it before it is stored.
  OnColSized(column, &width);
  SetColWidth(column, width);
  RedrawAll();
}

// An empty result means that no menu is to be shown. OnMenuStart allows one over the cells but not
// over the headings.
std::vector<QBMenuItem> CQBGridModel::PopupMenuAt(int column, long row, int section) {
  if (!m_menuEnabled || OnMenuStart(column, row, section) == 0) {
    return {};
  }
  // The menu's items are grayed by what can be done now.
  for (QBMenuItem& item : m_menuItems) {
    switch (item.id) {
    case QB_ID_EDIT_PASTE:
      item.enabled = CanPaste();
      break;
    case QB_ID_EDIT_UNDO: item.enabled = !m_undo.empty(); break;
    case QB_ID_EDIT_REDO: item.enabled = !m_redo.empty(); break;
    default: item.enabled = true; break;
    }
  }
  return m_menuItems;
}

// ---- notifications

void CQBGridModel::OnSetup() {
  // These defaults reach the columns when SetNumberCols creates them, so setup has to run before
  // the columns are made for them to get this font and width.
  m_defFont = std::make_shared<CQBFont>(QBLogFont{"Arial", 16, 500});
  m_headingDefault.SetFont(m_defFont);
  m_gridDefault.SetFont(m_defFont);
  m_defRowHeight = 17;
  m_defColWidth = 70;
  m_topHeadingHeight = 17;
  m_sideHeadingWidth = 30;
  m_multiSelect = true;
  m_doubleBuffer = true;
  m_runOn = true;
  m_menuItems = {
      {QB_ID_EDIT_UNDO, "Undo"},
      {QB_ID_EDIT_REDO, "Redo"},
      {QB_ID_EDIT_CUT, "Cut"},
      {QB_ID_EDIT_COPY, "Copy"},
      {QB_ID_EDIT_PASTE, "Paste"},
      {QB_ID_EDIT_SELECT_ALL, "Select All"},
      {QB_ID_INSERT_ROW, "Insert Blank Row"},
      {QB_ID_DELETE_ROW, "Delete Row(s)"},
      {QB_ID_EDIT_CLEAR, "Clear Selection"},
  };
  m_menuEnabled = true;
}

void CQBGridModel::OnColSized(int column, int* width) {
  if (m_view) {
    m_view->OnQBColSized(column, width);
  }
}

void CQBGridModel::OnColChange(int oldCol, int newCol) {
  if (m_view) {
    m_view->OnQBColChange(oldCol, newCol);
  }
}

void CQBGridModel::OnCellChange(int oldCol, int newCol, long oldRow, long newRow) {
  if (m_view) {
    m_view->OnQBCellChange(oldCol, newCol, oldRow, newRow);
  }
}

void CQBGridModel::OnLClicked(int column, long row, int updn, const QBRect* rect,
                              const QBPoint* point, int processed) {
  if (m_view) {
    m_view->OnQBLClicked(column, row, updn, rect, point, processed);
  }
}

// Acts on button down only. A plain click selects the one row, Ctrl adds it to the blocks, and
// Shift stretches the last block to it. After a click on row 2, Shift on row 5 selects rows 2 to
// 5, and Shift on row 1 then selects 1 to 2, because the start of the block stays put.
void CQBGridModel::OnSH_LClicked(int, long row, int updn, const QBRect*, const QBPoint*, int) {
  if (!updn) {
    return;
  }
  const int lastCol = m_numCols - 1;
  if (!(m_modifiers & QB_MOD_CTRL)) {
    if (m_modifiers & QB_MOD_SHIFT) {
      if (m_blocks.empty()) {
        m_blocks.push_back({m_currentCol, m_currentRow, m_currentCol, m_currentRow});
      }
      m_blocks.back().endCol = lastCol;
      m_blocks.back().endRow = row;
      SetCurrentCell(0, row);
      RedrawAll();
      return;
    }
    m_blocks.clear();
  }
  SetCurrentCell(0, row);
  SelectRange(0, row, lastCol, row);
  RedrawAll();
}

bool CQBGridModel::OnKeyDown(int key, int) {
  switch (key) {
  case QB_VK_DELETE:
    // Returning true here ends the handling, so a read-only column keeps its contents.
    if (IsColReadOnly(m_currentCol)) {
      return true;
    }
    if (m_view) {
      m_view->SetDocumentModified(true);
    }
    Cut(1);
    // Returning false is harmless here: the built-in movement does nothing with this key.
    return false;
  case QB_VK_RETURN:
    // Return and Tab drop an edit still open in the model before they move. Return goes to the
    // first column of the next row, while with Shift it goes up and stays in the same column. At
    // the edge of the grid false is returned and nothing moves.
    AbandonEdit();
    if (m_modifiers & QB_MOD_SHIFT) {
      if (m_currentRow > 0) {
        const bool multi = m_multiSelect;
        m_multiSelect = false;
        GotoCell(m_currentCol, m_currentRow - 1);
        m_multiSelect = multi;
        return true;
      }
    } else if (m_currentRow < m_numRows - 1) {
      GotoCell(0, m_currentRow + 1);
      return true;
    }
    return false;
  case QB_VK_TAB:
    AbandonEdit();
    if (m_modifiers & QB_MOD_SHIFT) {
      if (m_currentCol > 0) {
        const bool multi = m_multiSelect;
        m_multiSelect = false;
        GotoCell(m_currentCol - 1, m_currentRow);
        m_multiSelect = multi;
        return true;
      }
    } else if (m_currentCol < m_numCols - 1) {
      GotoCell(m_currentCol + 1, m_currentRow);
      return true;
    }
    return false;
  default:
    return false;
  }
}

void CQBGridModel::OnCharDown(int key, int processed) {
  // Tab and Return are left out because OnKeyDown already uses them for moving.
  if (key != QB_VK_TAB && key != QB_VK_RETURN && !processed) {
    StartEdit(key);
  }
}

void CQBGridModel::OnGetCell(int column, long row, CUGCell* cell) {
  if (m_view) {
    m_view->OnQBGridGetCell(column, row, cell);
  }
}

void CQBGridModel::OnSetCell(int column, long row, CUGCell* cell) {
  if (m_view) {
    m_view->OnQBGridSetCell(column, row, cell);
  }
}

int CQBGridModel::OnEditStart(int column, long row, void** edit) {
  const int allowed = m_view ? m_view->OnQBGridEditStart(column, row, edit) : 1;
  if (allowed == 0) {
    return 0;
  }
  // Recorded before the text can change, so the entry holds the old contents. It covers the whole
  // selection, which is the current cell alone if there are no blocks.
  CopyDataToUndo(QBGRIDCMD_EDIT);
  return allowed;
}

int CQBGridModel::OnEditVerify(int column, long row, void* edit, int* key) {
  return m_view ? m_view->OnQBGridEditVerify(column, row, edit, key) : 1;
}

int CQBGridModel::OnEditFinish(int column, long row, void* edit, const std::string& text,
                               bool cancelled) {
  const int result = m_view ? m_view->OnQBGridEditFinish(column, row, edit, text, cancelled) : 1;
  if (result == 0) {
    return 0;
  }
  // A cancelled edit changed nothing, so its entry must not be left for Undo to find. Taking the
  // last one assumes that nothing else was recorded while the edit was open.
  if (cancelled && !m_undo.empty()) {
    m_undo.pop_back();  // the entry recorded when the edit started
  }
  return result;
}

int CQBGridModel::OnEditContinue(int oldCol, long oldRow, int* newCol, long* newRow) {
  return m_view ? m_view->OnQBGridEditContinue(oldCol, oldRow, newCol, newRow) : 1;
}

int CQBGridModel::OnMenuStart(int, long, int section) { return section == QB_SECTION_GRID; }

void CQBGridModel::OnMenuCommand(int, long, int section, int item) {
  if (section != QB_SECTION_GRID) {
    return;
  }
  // Changes made from the menu mark the document modified as the view's commands do.
  auto modified = [this](bool on) {
    if (m_view) {
      m_view->SetDocumentModified(on);
    }
  };
  switch (item) {
  case QB_ID_DELETE_ROW: DeleteRows(); modified(true); break;
  case QB_ID_INSERT_ROW: InsertRows(); modified(true); break;
  case QB_ID_EDIT_CLEAR: Cut(1); modified(true); break;
  case QB_ID_EDIT_COPY: Copy(); break;
  case QB_ID_EDIT_CUT: Cut(0); modified(true); break;
  case QB_ID_EDIT_PASTE:
    if (Paste()) {
      modified(true);
    }
    break;
  case QB_ID_EDIT_SELECT_ALL: SelectAll(); break;
  // The document counts as modified while undo entries remain, and as unmodified once the last one
  // has been undone.
  case QB_ID_EDIT_UNDO: Undo(); modified(!m_undo.empty()); break;
  case QB_ID_EDIT_REDO: Redo(); modified(true); break;
  default: break;
  }
}

// Compares as text, byte by byte, and not as numbers: "10" comes before "9". A null cell counts as
// empty text, and the result is -1, 0 or 1.
int CQBGridModel::OnSortEvaluate(const CUGCell* first, const CUGCell* second, int) {
  const std::string& a = first ? first->GetText() : std::string();
  const std::string& b = second ? second->GetText() : std::string();
  const int result = a.compare(b);
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// ---- the editing rules

void CQBGridModel::CopyDataToUndo(QBGridCommand_Type type) {
  auto entry = std::make_unique<CQBGridCommands>(type);
  const auto cells = GetSelectedCells();
  auto group = std::make_unique<CQBGridData>(cells.empty() ? 0 : cells.front().second);
  for (const auto& [col, row] : cells) {
    group->AddCell(col, row, 1, *this);
  }
  if ((type == QBGRIDCMD_CUT || type == QBGRIDCMD_COPY) && m_cutCopyList) {
    m_cutCopyList->ClearList();
    m_cutCopyList->SetCommandType(type);
    auto copy = std::make_unique<CQBGridData>(group->GetRow());
    for (const auto& [col, row] : cells) {
      copy->AddCell(col, row, 1, *this);
    }
    m_cutCopyList->AddGridData(std::move(copy));
  }
  entry->AddGridData(std::move(group));
  m_undo.push_back(std::move(entry));
}

// Builds an entry for the same cells but with the contents the grid has now. If an undo entry
// holds "a" and the grid shows "b", the mirror holds "b", which is what Redo needs to bring back.
// It therefore has to be made before Act changes the grid.
std::unique_ptr<CQBGridCommands> CQBGridModel::Mirror(const CQBGridCommands& entry) {
  auto mirror = std::make_unique<CQBGridCommands>(entry.GetCommandType());
  for (int i = 0; i < entry.GetNumItems(); ++i) {
    const CQBGridData* group = entry.GetGridData(i);
    auto copy = std::make_unique<CQBGridData>(group->GetRow());
    // For inserted rows the row numbers are enough, as InsertRows records them without cells.
    if (entry.GetCommandType() != QBGRIDCMD_INSERTROWS) {
      for (int c = 0; c < group->GetNumCells(); ++c) {
        const CQBCell* cell = group->GetCell(c);
        copy->AddCell(cell->GetCol(), cell->GetRow(), cell->IsSelected(), *this);
      }
    }
    mirror->AddGridData(std::move(copy));
  }
  // A paste that had to add rows carries that insertion inside it, so the embedded command is
  // mirrored too.
  if (const CQBGridCommands* embedded = entry.GetEmbeddedCommand()) {
    mirror->SetEmbeddedCommand(Mirror(*embedded));
  }
  return mirror;
}

void CQBGridModel::CopyDataToRedo(const CQBGridCommands& entry) { m_redo.push_back(Mirror(entry)); }

void CQBGridModel::CopyDataToUndo(const CQBGridCommands& entry) { m_undo.push_back(Mirror(entry)); }

void CQBGridModel::CopySelectionText() {
  const auto cells = GetSelectedCells();
  // Other programs get what the user could type: a column hidden or read-only here only
  // when it is all there is.
  const bool editable = std::any_of(cells.begin(), cells.end(),
                                    [&](const auto &cell) { return IsColEditable(cell.first); });
  std::string text;
  long lastRow = 0;
  bool first = true;
  for (const auto &[col, row] : cells) {
    if (editable && !IsColEditable(col)) {
      continue;
    }
    if (!first) {
      // The separator goes in front of each cell but the first: a newline if the row has changed,
      // otherwise a tab. Cells a and b in one row and c in the next give a, tab, b, newline, c.
      text += row != lastRow ? '\n' : '\t';
    }
    first = false;
    lastRow = row;
    text += QuickGetText(col, row);
  }
  std::string shown;
  // The clipboard holds UTF-8, whatever encoding the grid's own text has.
  quillary::EncodeText(quillary::DecodeText(text, GetTextEncoding()), QBTextEncoding::Utf8, shown);
  m_clipboard->SetText(shown);
  if (m_cutCopyList) {
    // The list remembers the very text put on the clipboard. PastedBlock compares the two later to
    // tell whether the clipboard still holds this copy.
    m_cutCopyList->SetCopied(GetTextEncoding(), shown);
  }
}

// With clear set the text is not kept for pasting and the clipboard is emptied; with 0 it is a
// real cut. Both the undo record and the clipboard text have to be taken before the loop blanks
// the cells.
void CQBGridModel::Cut(int clear) {
  CopyDataToUndo(clear ? QBGRIDCMD_CLEAR : QBGRIDCMD_CUT);
  if (clear) {
    m_clipboard->Empty();
  } else {
    CopySelectionText();
  }
  for (const auto &[col, row] : GetSelectedCells()) {
    CUGCell cell;
    // Cells already empty are skipped, so the view is not asked about writes that change nothing.
    // The others lose their text but keep their look.
    if (GetCell(col, row, &cell) == 0 && cell.GetTextLength() > 0) {
      cell.SetText("");
      SetCell(col, row, cell);
    }
  }
  ClearSelections();
  RedrawAll();
}

void CQBGridModel::Copy() {
  CopyDataToUndo(QBGRIDCMD_COPY);
  CopySelectionText();
  ClearSelections();
  RedrawAll();
}

void CQBGridModel::DeleteRows() {
  const auto rows = SelectedRows();
  if (rows.empty()) {
    return;
  }
  auto entry = std::make_unique<CQBGridCommands>(QBGRIDCMD_DELETEROWS);
  for (long row : rows) {
    // Each row gets a group of its own with all its columns, hidden ones included, so that Undo
    // can bring back the full row.
    auto group = std::make_unique<CQBGridData>(row);
    GetRowData(row, *group);
    entry->AddSorted(std::move(group));
  }
  // The entry is moved into the list first and then run from there, since the local pointer is
  // empty after the move.
  m_undo.push_back(std::move(entry));
  m_undo.back()->Act(*this, false);
  ClearSelections();
  RedrawAll();
}

// Runs the insertion but does not put it on the undo list. The caller owns the entry and decides
// where it belongs; Paste embeds it in its own. A count of 0 or less gives null.
std::unique_ptr<CQBGridCommands> CQBGridModel::InsertRows(long row, long count) {
  if (count <= 0) {
    return nullptr;
  }
  auto entry = std::make_unique<CQBGridCommands>(QBGRIDCMD_INSERTROWS);
  for (long r = row; r < row + count; ++r) {
    entry->AddGridData(std::make_unique<CQBGridData>(r));
  }
  entry->Act(*this, false);
  return entry;
}

// Adds one row for each selected row: with rows 2 and 4 selected, the entry has two groups.
void CQBGridModel::InsertRows() {
  const auto rows = SelectedRows();
  if (rows.empty()) {
    return;
  }
  auto entry = std::make_unique<CQBGridCommands>(QBGRIDCMD_INSERTROWS);
  for (long row : rows) {
    entry->AddSorted(std::make_unique<CQBGridData>(row));
  }
  m_undo.push_back(std::move(entry));
  m_undo.back()->Act(*this, false);
  RedrawAll();
}

// Chooses between the cut and copy list and the clipboard. If another program has put different
// text there, the texts no longer match and the clipboard wins. Null means that there is nothing
// to paste or that the text does not fit the grid's encoding.
std::unique_ptr<CQBGridData> CQBGridModel::PastedBlock(int column, long row) {
  std::string text;
  const bool hasText = m_clipboard->GetText(text) && !text.empty();
  const bool listed =
      m_cutCopyList && !m_cutCopyList->IsEmpty() && !m_cutCopyList->GetGridData(0)->IsEmpty();
  // The list's own text is pasted from the list, with its cells' looks.
  if (listed && (!hasText || text == m_cutCopyList->GetClipboardText())) {
    return ListBlock(column, row);
  }
  return hasText ? TextBlock(text, column, row) : nullptr;
}

// Places the cells by their distance from the first one copied. If that was column 2, row 5, a
// cell from column 3, row 6 pasted at column 1, row 10 lands in column 2, row 11. The caller must
// have checked that the list has a first cell.
std::unique_ptr<CQBGridData> CQBGridModel::ListBlock(int column, long row) {
  const CQBGridData &copied = *m_cutCopyList->GetGridData(0);
  const CQBCell &origin = *copied.GetCell(0);
  // Cells of a file of this grid's encoding are pasted as their bytes stand.
  const bool convert = m_cutCopyList->GetTextEncoding() != GetTextEncoding();
  auto block = std::make_unique<CQBGridData>(row);
  for (int i = 0; i < copied.GetNumCells(); ++i) {
    const CQBCell &cell = *copied.GetCell(i);
    std::string text = convert ? std::string() : cell.GetText();
    // One text that cannot be expressed in the grid's encoding refuses the whole block, so no
    // paste is done by halves.
    if (convert && !quillary::EncodeOrRefuse(
                       quillary::DecodeText(cell.GetText(), m_cutCopyList->GetTextEncoding()),
                       GetTextEncoding(), text)) {
      return nullptr;
    }
    block->AddCell(column + cell.GetCol() - origin.GetCol(), row + cell.GetRow() - origin.GetRow(),
                   1, *this);
    // Index i fits because each round adds exactly one cell. The text is set after the look has
    // been copied, so that the converted one stays.
    CQBCell &pasted = *block->GetCell(i);
    pasted.CopyInfoFrom(cell);
    pasted.SetText(text);
  }
  return block;
}

// Lines become rows and tabs separate values. PastedBlock calls this with text that is not empty,
// which the look at the last character below needs.
std::unique_ptr<CQBGridData> CQBGridModel::TextBlock(const std::string &utf8, int column,
                                                     long row) {
  std::string text;
  if (!quillary::EncodeOrRefuse(quillary::DecodeText(utf8, QBTextEncoding::Utf8), GetTextEncoding(),
                                text)) {
    return nullptr;
  }
  // One line end closing the text makes no row of its own.
  if (text.back() == '\n') {
    text.pop_back();
    if (!text.empty() && text.back() == '\r') {
      text.pop_back();
    }
  }
  // A line's values go to the editable columns from `column` on; past the last one, to
  // columns the grid does not have.
  std::vector<int> columns;
  for (int c = column; c < m_numCols; ++c) {
    if (IsColEditable(c)) {
      columns.push_back(c);
    }
  }
  // With 4 columns of which 1 and 3 are editable, the values go to columns 1 and 3, and a third
  // value goes to column 4. That column does not exist, which makes Paste refuse the block instead
  // of silently losing the value.
  const auto columnOf = [&](size_t value) {
    return value < columns.size() ? columns[value]
                                  : m_numCols + static_cast<int>(value - columns.size());
  };
  auto block = std::make_unique<CQBGridData>(row);
  long r = row;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    size_t value = 0;
    size_t from = 0;
    for (;;) {
      const size_t tab = line.find('\t', from);
      block->AddCell(columnOf(value), r, 1, *this);
      block->GetCell(block->GetNumCells() - 1)
          ->SetText(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
      if (tab == std::string::npos) {
        break;
      }
      from = tab + 1;
      ++value;
    }
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
    ++r;
  }
  return block;
}

// A quick test for the menu that says only that there is something to try. Paste can still refuse
// it, for its encoding or its width.
bool CQBGridModel::CanPaste() const {
  return (m_cutCopyList && !m_cutCopyList->IsEmpty()) || m_clipboard->HasText();
}

bool CQBGridModel::Paste() {
  const auto selected = GetSelectedCells();
  if (selected.empty()) {
    return false;
  }
  const int c = selected.front().first;
  const long r = selected.front().second;
  const std::unique_ptr<CQBGridData> block = PastedBlock(c, r);
  if (!block || block->IsEmpty()) {
    return false;
  }
  // Columns are checked before anything is touched, since a paste may add rows but not columns. A
  // cell copied from left of the first one can also end up below column 0.
  for (int i = 0; i < block->GetNumCells(); ++i) {
    const int col = block->GetCell(i)->GetCol();
    if (col < 0 || col >= m_numCols) {
      return false;
    }
  }
  std::unique_ptr<CQBGridCommands> added;
  long extra = 0;
  // Rows that are lacking at the bottom are added before any cell is written. The insertion is
  // kept in the paste's entry, so both are undone in one step.
  if (!block->IsInRowBoundary(r, m_numRows - 1, &extra)) {
    added = InsertRows(m_numRows - 1, extra + 1);
  }
  ClearSelections();
  GotoCell(c, r);
  auto entry = std::make_unique<CQBGridCommands>(QBGRIDCMD_PASTE);
  auto group = std::make_unique<CQBGridData>(block->GetRow());
  // Holds back the repaints that handlers may ask for while the cells are being written.
  EnableUpdate(false);
  for (int i = 0; i < block->GetNumCells(); ++i) {
    const CQBCell* cell = block->GetCell(i);
    // The old cell is recorded before the new one overwrites it; the other order would leave Undo
    // with the pasted contents.
    group->AddCell(cell->GetCol(), cell->GetRow(), 0, *this);
    SetCell(cell->GetCol(), cell->GetRow(), *cell);
  }
  EnableUpdate(true);
  entry->AddGridData(std::move(group));
  entry->SetEmbeddedCommand(std::move(added));
  // Every cell is checked as a typed one would be; one refusal undoes the whole paste.
  for (int i = 0; m_view && i < block->GetNumCells(); ++i) {
    const CQBCell *cell = block->GetCell(i);
    if (!m_view->OnQBGridPasteVerify(cell->GetCol(), cell->GetRow(), cell->GetText())) {
      entry->Act(*this, true);
      RedrawAll();
      return false;
    }
  }
  m_undo.push_back(std::move(entry));
  // The view is told in a second pass, once every cell has been accepted, so it does not act on a
  // paste that is still going to be undone.
  for (int i = 0; m_view && i < block->GetNumCells(); ++i) {
    const CQBCell *cell = block->GetCell(i);
    m_view->OnQBGridPasted(cell->GetCol(), cell->GetRow(), cell->GetText());
  }
  RedrawAll();
  return true;
}

void CQBGridModel::Undo() {
  if (m_undo.empty()) {
    return;
  }
  CQBGridCommands& entry = *m_undo.back();
  if (m_editing) {
    AbandonEdit();  // the entry is the one the edit recorded; no redo for it
  } else {
    // The redo entry reads the grid's present contents and so must be made before Act puts the old
    // ones back.
    CopyDataToRedo(entry);
  }
  entry.Act(*this, true);
  RedrawAll();
  // Removed last, because entry refers to the object that this list owns.
  m_undo.pop_back();
}

void CQBGridModel::Redo() {
  if (m_redo.empty()) {
    return;
  }
  // The entry is taken off the redo list and held here, then mirrored onto the undo list before
  // Act changes the cells it covers.
  std::unique_ptr<CQBGridCommands> entry = std::move(m_redo.back());
  m_redo.pop_back();
  CopyDataToUndo(*entry);
  entry->Act(*this, false);
  RedrawAll();
}

void CQBGridModel::SelectAll() {
  m_blocks.clear();
  SelectRange(0, 0, m_numCols - 1, m_numRows - 1);
  RedrawAll();
}

// Numbers the headings from 1, in column -1. It goes by the source's row count, which may differ
// from the grid's.
void CQBGridModel::UpdateRowHeader() {
  const long n = m_source->GetNumRows();
  for (long row = 0; row < n; ++row) {
    QuickSetText(-1, row, std::to_string(row + 1));
  }
  RedrawAll();
}

void CQBGridModel::CleanCommandsList() {
  m_undo.clear();
  m_redo.clear();
}

void CQBGridModel::SetColHeader(int count) {
  // Set before the columns are made, since SetNumberCols gives new columns the default width of
  // that moment.
  SetDefColWidth(50);
  SetNumberCols(count);
}

// Takes the names from one string, divided by bars or newlines, and sizes each column to its name.
// "Name||Qty" with a count of 3 names the first two columns and leaves the third as it was, so an
// empty name cannot be given this way. Text beyond kMaxHeaderText is cut off.
void CQBGridModel::SetColHeader(int count, const std::string& names) {
  SetNumberCols(count);
  const std::string text = names.substr(0, kMaxHeaderText);
  size_t pos = 0;
  for (int col = 0; col < count; ++col) {
    // Pieces between the delimiters; runs of delimiters count as one.
    pos = text.find_first_not_of("|\n", pos);
    if (pos == std::string::npos) {
      break;
    }
    const size_t end = std::min(text.find_first_of("|\n", pos), text.size());
    const std::string piece = text.substr(pos, end - pos);
    pos = end;
    QuickSetText(col, -1, piece);
    SetColumnWidth(col, piece);
  }
  RedrawAll();
}

void CQBGridModel::SetRowHeader(long rows) {
  // A count of 0 or less gives a grid of 200 rows.
  if (rows <= 0) {
    rows = 200;
  }
  SetNumberRows(rows);
  for (long row = 0; row < rows; ++row) {
    QuickSetText(-1, row, std::to_string(row + 1));
  }
}

int CQBGridModel::WidthOfX() const { return m_metric ? m_metric->GetWidthOfX() : 0; }

// Also updates the saved width if the column has one, so that hiding and showing it later does not
// bring back an older size. With an X 8 pixels wide, 5 characters give 40.
void CQBGridModel::SetColumnWidth(int column, int characters) {
  const int width = characters * WidthOfX();
  SetColWidth(column, width);
  if (column >= 0 && column < static_cast<int>(m_savedWidths.size())) {
    m_savedWidths[static_cast<size_t>(column)] = width;
  }
  RedrawAll();
}

void CQBGridModel::SetColumnWidth(int column, const std::string& text) {
  SetColumnWidth(column, static_cast<int>(text.size()));
}

// Rounds down: 70 pixels at 8 per character give 8. Without a metric X is 0 wide, and the test
// avoids dividing by it.
int CQBGridModel::GetColumnWidthInChars(int column) const {
  const int x = WidthOfX();
  return x > 0 ? GetColWidth(column) / x : 0;
}

int CQBGridModel::GetSavedWidth(int column) const {
  if (column < 0 || column >= static_cast<int>(m_savedWidths.size())) {
    return 0;
  }
  return m_savedWidths[static_cast<size_t>(column)];
}

namespace {

// The painter's two pixels each side, the cell border and a little air.
constexpr int kCellPadding = 10;

} // namespace

// Makes a column wider but not narrower, and does not reveal a hidden one. A hidden column with a
// saved width of 40 that needs 60 stays at 0, but its saved width becomes 60, so it is wide enough
// when shown. A column with both at 0 is left alone.
void CQBGridModel::WidenColumn(int column, int needed) {
  const int width = GetColWidth(column);
  if (width > 0 && width < needed) {
    SetColWidth(column, needed);
  }
  if (column >= 0 && column < static_cast<int>(m_savedWidths.size())) {
    int &saved = m_savedWidths[static_cast<size_t>(column)];
    if ((width > 0 || saved > 0) && saved < needed) {
      saved = needed;
    }
  }
}

void CQBGridModel::FitHeadingWidths() {
  if (!m_metric) {
    return;
  }
  for (int col = 0; col < m_numCols; ++col) {
    CUGCell cell;
    // Column headings are the cells of row -1. An empty one says nothing about the width and is
    // skipped.
    GetCell(col, -1, &cell);
    if (cell.GetText().empty()) {
      continue;
    }
    const CQBFontPtr& font = cell.GetFont() ? cell.GetFont() : m_headingDefault.GetFont();
    WidenColumn(col, m_metric->GetTextWidth(cell.GetText(), font) + kCellPadding);
  }
  RedrawAll();
}

void CQBGridModel::FitCellWidths(int maxCharacters) {
  if (!m_metric) {
    return;
  }
  const int limit = maxCharacters * WidthOfX();
  const long rows = GetNumberRows();
  for (int col = 0; col < m_numCols; ++col) {
    int needed = 0;
    // Reading stops at the first text that reaches the limit, since more rows could not change the
    // result. This matters in long grids, where each row is a read from the source.
    for (long row = 0; row < rows && needed < limit; ++row) {
      CUGCell cell;
      GetCell(col, row, &cell);
      if (cell.GetText().empty()) {
        continue;
      }
      const CQBFontPtr &font = cell.GetFont() ? cell.GetFont() : m_defFont;
      needed = std::max(needed, m_metric->GetTextWidth(cell.GetText(), font) + kCellPadding);
    }
    if (needed > 0) {
      // With a limit of 20 characters at 8 pixels, a text that needs 200 gets 160. A column with
      // no text at all keeps its width.
      WidenColumn(col, std::min(needed, limit));
    }
  }
  RedrawAll();
}

void CQBGridModel::FitOpenWidths() {
  // The order does not matter, because both steps only widen. Headings are fitted in full, while
  // the limit applies to the cells.
  FitHeadingWidths();
  FitCellWidths(kOpenWidthLimit);
}

// Hiding sets the width to 0 and keeps the old one in m_savedWidths; showing puts it back. Columns
// without a place in that list are left as they are.
void CQBGridModel::ShowColumn(int column, int show) {
  if (column < 0 || column >= static_cast<int>(m_savedWidths.size())) {
    return;
  }
  int& saved = m_savedWidths[static_cast<size_t>(column)];
  if (show) {
    SetColWidth(column, saved);
  } else {
    const int width = GetColWidth(column);
    if (width > 0) {
      saved = width;  // hiding a hidden column keeps the width it had
    }
    SetColWidth(column, 0);
  }
  RedrawAll();
}

// Changes the column's default, not its cells. GetCellForDisplay applies it to cells that have no
// alignment of their own.
void CQBGridModel::SetColumnAlignment(int column, uint16_t alignment) {
  CUGCell cell;
  if (GetColDefault(column, &cell) == 0) {
    cell.SetAlignment(alignment);
    SetColDefault(column, cell);
  }
  RedrawAll();
}

// Marks the column's default, which StartEdit, the Delete key and the copying and pasting of text
// look at. SetCell does not, so the program itself can still write to the column.
void CQBGridModel::SetColReadOnly(int column) {
  CUGCell cell;
  if (GetColDefault(column, &cell) == 0) {
    cell.SetReadOnly(true);
    SetColDefault(column, cell);
  }
  RedrawAll();
}

void CQBGridModel::GetRowData(long row, CQBGridData& group) {
  for (int col = 0; col < m_numCols; ++col) {
    group.AddCell(col, row, 1, *this);
  }
}

// Looks in the given cells and not in the current selection.
int CQBGridModel::IsCellSelected(int column, long row, const CQBGridData& cells) const {
  for (int i = 0; i < cells.GetNumCells(); ++i) {
    const CQBCell* cell = cells.GetCell(i);
    if (cell->GetCol() == column && cell->GetRow() == row) {
      return 1;
    }
  }
  return 0;
}

// Records a whole row for a change about to be made outside this class's own commands, so it has
// to be called before that change.
void CQBGridModel::AddToUndo(long row) {
  auto entry = std::make_unique<CQBGridCommands>(QBGRIDCMD_EDIT);
  auto group = std::make_unique<CQBGridData>(row);
  GetRowData(row, *group);
  entry->AddGridData(std::move(group));
  m_undo.push_back(std::move(entry));
}

// With newEntry 0 the cell joins the last entry, so a change over several cells is undone in one
// step. If there is no entry to join, a new one is made anyway.
void CQBGridModel::AddToUndo(int column, long row, int newEntry) {
  if (!newEntry && !m_undo.empty()) {
    CQBGridCommands& last = *m_undo.back();
    // An entry without groups gets one first; the index below would otherwise be -1.
    if (last.IsEmpty()) {
      last.AddGridData(std::make_unique<CQBGridData>(row));
    }
    last.GetGridData(last.GetNumItems() - 1)->AddCell(column, row, 1, *this);
    return;
  }
  auto entry = std::make_unique<CQBGridCommands>(QBGRIDCMD_EDIT);
  auto group = std::make_unique<CQBGridData>(row);
  group->AddCell(column, row, 1, *this);
  entry->AddGridData(std::move(group));
  m_undo.push_back(std::move(entry));
}

// Works on whole rows: a row with any selected cell ends up unselected, and the others are
// selected across all columns. With 6 rows and cells selected in rows 1 and 4, the new blocks are
// row 0, rows 2 to 3 and row 5. If every row was touched, no block is made and the current cell
// stays.
void CQBGridModel::InvertSelection() {
  auto blocks = GetSelectedBlocks();
  std::stable_sort(blocks.begin(), blocks.end(),
                   [](const QBBlock& a, const QBBlock& b) { return a.startRow < b.startRow; });
  EnableUpdate(false);
  // The old blocks were copied above, because this empties the list they came from.
  ClearSelections();
  std::vector<bool> touched(static_cast<size_t>(std::max(0L, m_numRows)), false);
  for (const QBBlock& b : blocks) {
    for (long row = std::max(0L, b.startRow); row <= b.endRow && row < m_numRows; ++row) {
      touched[static_cast<size_t>(row)] = true;
    }
  }
  bool moved = false;
  for (long row = 0; row < m_numRows;) {
    if (touched[static_cast<size_t>(row)]) {
      ++row;
      continue;
    }
    long end = row;
    while (end + 1 < m_numRows && !touched[static_cast<size_t>(end + 1)]) {
      ++end;
    }
    if (!moved) {
      // The current cell moves once, to the start of the first new block, so it lies inside the
      // selection.
      SetCurrentCell(0, row);
      moved = true;
    }
    SelectRange(0, row, m_numCols - 1, end);
    row = end + 1;
  }
  EnableUpdate(true);
  RedrawAll();
}

// Returns 1 if at least one selected cell has text, and 0 for a selection of empty cells.
int CQBGridModel::IsRangeSelected() {
  for (const auto& [col, row] : GetSelectedCells()) {
    if (!QuickGetText(col, row).empty()) {
      return 1;
    }
  }
  return 0;
}

void CQBGridModel::SetCellFont(int column, long row, CQBFontPtr font, uint32_t colour) {
  CUGCell cell;
  GetCell(column, row, &cell);
  cell.SetFont(std::move(font));
  cell.SetTextColor(colour);
  SetCell(column, row, cell);
}

void CQBGridModel::ChangeFont() {
  if (!m_fontChooser) {
    return;
  }
  QBLogFont font = m_defFont ? m_defFont->GetLogFont() : QBLogFont{};
  uint32_t colour = 0;
  if (m_fontChooser->ChooseFont(font, colour, false)) {
    ChangeDefFont(font);
    RedrawAll();
  }
}

void CQBGridModel::ChangeDefFont(const QBLogFont& logFont) {
  m_defFont = std::make_shared<CQBFont>(logFont);
  RedrawAll();
}

void CQBGridModel::ChangeFontForSelection(int fixedPitch) {
  if (!m_fontChooser) {
    return;
  }
  QBLogFont font = m_defFont ? m_defFont->GetLogFont() : QBLogFont{};
  uint32_t colour = 0;
  if (!m_fontChooser->ChooseFont(font, colour, fixedPitch != 0)) {
    return;
  }
  const auto cells = GetSelectedCells();
  if (!cells.empty()) {
    // One font object is made for the whole selection and shared by its cells. It is added to the
    // source before any cell refers to it, and not at all if nothing is selected.
    auto chosen = std::make_shared<CQBFont>(font);
    m_source->AddFont(chosen);
    for (const auto& [col, row] : cells) {
      SetCellFont(col, row, chosen, colour);
    }
  }
  RedrawAll();
}

// Index 0 is the oldest entry, as new ones are added at the end. The list keeps ownership, so the
// pointer is good only until that entry is removed; an index out of range gives null.
const CQBGridCommands* CQBGridModel::GetUndoEntry(int i) const {
  return i >= 0 && i < GetUndoCount() ? m_undo[static_cast<size_t>(i)].get() : nullptr;
}

const CQBGridCommands* CQBGridModel::GetRedoEntry(int i) const {
  return i >= 0 && i < GetRedoCount() ? m_redo[static_cast<size_t>(i)].get() : nullptr;
}
