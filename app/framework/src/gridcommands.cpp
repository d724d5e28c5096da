/*
 * Records grid edits as groups of cells and replays them for undo and redo. CQBGridData holds the
 * cells of one group, and CQBGridCommands holds the groups of one command with its type. Act runs
 * a command in either direction through the grid and its data source. The order of the groups
 * matters for row commands, because inserting or deleting a row moves the rows below it.
 */
#include <quillary/gridcommands.h>
#include <quillary/gridmodel.h>

#include <algorithm>

CQBCell::CQBCell(int column, long row, int selected)
    : m_row(row), m_col(column), m_selected(selected) {}

// ---- CQBGridData

CQBGridData::~CQBGridData() = default;

// Tells whether the group fits when its first cell lands on the given column; lastColumn is itself
// allowed. Columns 2 to 4 put at 5 end at 4 + 5 - 2 = 7, which fits a last column of 7. A single
// cell fits without a check.
bool CQBGridData::IsInColBoundary(int column, int lastColumn) const {
  if (m_cells.empty()) {
    return false;
  }
  if (m_cells.size() == 1) {
    return true;
  }
  const int c0 = m_cells.front()->GetCol();
  int low = c0;
  int high = c0;
  for (const auto& cell : m_cells) {
    low = std::min(low, cell->GetCol());
    high = std::max(high, cell->GetCol());
  }
  return high + column - c0 <= lastColumn && low + column - c0 >= 0;
}

// Here lastRow is the first row that is not allowed. Rows 3 to 5 put at 8 reach 10, so with
// lastRow 10 they do not fit and extra gets 2, the distance from the first to the lowest row. An
// empty group fits.
bool CQBGridData::IsInRowBoundary(long row, long lastRow, long* extra) const {
  long height = 0;
  bool fits = true;
  if (!m_cells.empty()) {
    const long r0 = m_cells.front()->GetRow();
    long high = r0;
    for (const auto& cell : m_cells) {
      high = std::max(high, cell->GetRow());
    }
    if (high + row - r0 >= lastRow) {
      fits = false;
      height = high - r0;
    }
  }
  if (extra) {
    *extra = height;
  }
  return fits;
}

void CQBGridData::PutData(CQBGridModel& grid) const {
  if (m_cells.empty()) {
    return;
  }
  grid.ClearSelections();
  // Going backwards leaves the current cell on the first cell of the group that may be edited.
  // Read-only cells are written too but never gone to.
  for (auto it = m_cells.rbegin(); it != m_cells.rend(); ++it) {
    const CQBCell& cell = **it;
    grid.SetCell(cell.GetCol(), cell.GetRow(), cell);
    if (!cell.GetReadOnly() && !grid.IsColReadOnly(cell.GetCol())) {
      grid.GotoCell(cell.GetCol(), cell.GetRow());
    }
  }
}

void CQBGridData::AddCell(int column, long row, int selected, CQBGridModel& grid) {
  auto cell = std::make_unique<CQBCell>(column, row, selected);
  // The content is taken from the grid at this moment, so for undo the call must come before the
  // change.
  grid.GetCell(column, row, cell.get());
  m_cells.push_back(std::move(cell));
}

CQBCell* CQBGridData::GetCell(int i) const {
  if (i < 0 || i >= GetNumCells()) {
    return nullptr;
  }
  return m_cells[static_cast<size_t>(i)].get();
}

void CQBGridData::ClearList() { m_cells.clear(); }

// ---- CQBGridCommands

CQBGridCommands::~CQBGridCommands() {
  m_items.clear();
  m_embedded.reset();
}

void CQBGridCommands::AddGridData(std::unique_ptr<CQBGridData> group) {
  if (group) {
    m_items.push_back(std::move(group));
  }
}

void CQBGridCommands::AddSorted(std::unique_ptr<CQBGridData> group) {
  if (!group) {
    return;
  }
  // Groups stay in descending row order, and equal rows keep their order of arrival: 5 added to 9,
  // 5, 2 goes before the 2. Deleting from the bottom up then leaves the remaining row numbers
  // valid.
  auto before = std::find_if(m_items.begin(), m_items.end(), [&](const auto& have) {
    return have->GetRow() < group->GetRow();
  });
  m_items.insert(before, std::move(group));
}

void CQBGridCommands::SetEmbeddedCommand(std::unique_ptr<CQBGridCommands> command) {
  m_embedded = std::move(command);
}

CQBGridData* CQBGridCommands::GetGridData(int i) const {
  if (i < 0 || i >= GetNumItems()) {
    return nullptr;
  }
  return m_items[static_cast<size_t>(i)].get();
}

void CQBGridCommands::ClearList() { m_items.clear(); }

void CQBGridCommands::Act(CQBGridModel& grid, bool undo) {
  if (m_items.empty()) {
    return;
  }
  const long n = GetNumItems();
  CQBDataSource* source = grid.GetDataSource();
  switch (m_type) {
  case QBGRIDCMD_CUT:
  case QBGRIDCMD_CLEAR:
  case QBGRIDCMD_EDIT:
    // The direction plays no part here, so the group must already hold the content to be written.
    m_items.front()->PutData(grid);
    break;
  case QBGRIDCMD_PASTE:
    // Undo puts the cells back before the added rows go, so no cell lands on a row that
    // moved up; redo adds the rows before writing into them.
    if (undo) {
      m_items.front()->PutData(grid);
      if (m_embedded) {
        m_embedded->Act(grid, true);
      }
    } else {
      if (m_embedded) {
        m_embedded->Act(grid, false);
      }
      m_items.front()->PutData(grid);
    }
    break;
  case QBGRIDCMD_INSERTROWS: {
    int result = 1;
    if (undo) {
      // Undo runs the groups in reverse, so the last row inserted is the first to go.
      for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        result = source->DeleteRow((*it)->GetRow());
      }
      if (result == 0) {
        grid.SetNumberRows(std::max(0L, grid.GetNumberRows() - n));
      }
    } else {
      for (const auto& group : m_items) {
        result = source->InsertRow(group->GetRow());
      }
      if (result == 0) {
        grid.SetNumberRows(grid.GetNumberRows() + n);
      }
    }
    grid.UpdateRowHeader();
    break;
  }
  case QBGRIDCMD_DELETEROWS: {
    int result = 1;
    if (undo) {
      // For groups at 9 and 5, redo deletes 9 and then 5, and undo inserts 5 and then 9. Each row
      // must exist again before its cells are put back.
      for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        result = source->InsertRow((*it)->GetRow());
        (*it)->PutData(grid);
      }
      if (result == 0) {
        grid.SetNumberRows(grid.GetNumberRows() + n);
      }
    } else {
      for (const auto& group : m_items) {
        result = source->DeleteRow(group->GetRow());
      }
      if (result == 0) {
        grid.SetNumberRows(std::max(0L, grid.GetNumberRows() - n));
      }
    }
    grid.UpdateRowHeader();
    break;
  }
  case QBGRIDCMD_NONE:
  case QBGRIDCMD_COPY:
  default:
    break;
  }
}
