/*
 * Stores a sparse grid as a list of rows, each a list of nodes whose cell object may be absent,
 * and reads, writes, searches and sorts it through one shared cursor. The cursor pairs m_rowNode
 * with m_currentRow and m_cellNode with m_currentCol, and GotoRow and GotoCol walk it from where
 * it stands, so even a read moves it. A method that changes the lists must leave iterator and
 * index naming the same node. m_firstRow and firstCol are the indexes of the first nodes and go
 * negative when headings are stored.
 */
#include <quillary/datasource.h>

#include <quillary/encoding.h>

#include <iterator>

CQBDataSource::~CQBDataSource() {
  // The grid is told first, while the rows and fonts still exist.
  if (m_grid) {
    m_grid->OnDataSourceDestroyed(this);
  }
  Empty();
  ClearFontList();
}

int CQBDataSource::Open(const char*, const char*) { return QB_NA; }
int CQBDataSource::SetPassword(const char*, const char*) { return QB_NA; }
int CQBDataSource::Close() { return QB_NA; }
int CQBDataSource::Save() { return QB_NA; }
int CQBDataSource::SaveAs(const char*, const char*) { return QB_NA; }
int CQBDataSource::GetColName(int, std::string*) { return QB_NA; }
int CQBDataSource::GetColType(int, int*) { return QB_NA; }
int CQBDataSource::SetOption(int, long, long) { return QB_NA; }
int CQBDataSource::GetOption(int, long*, long*) { return QB_NA; }
// Nothing needs reserving: SetCell extends the lists as far as the position it writes.
int CQBDataSource::AppendRow() { return 0; }
int CQBDataSource::AppendCol() { return 0; }
CQBGridHost* CQBDataSource::GetControl() const { return m_grid; }

long CQBDataSource::GetNumRows() {
  // Rows run from m_firstRow (headings at negative indexes) to the end of the list.
  const long end = m_firstRow + static_cast<long>(m_rows.size());
  // Heading rows are not counted: m_firstRow -1 with 4 stored rows gives 3. After deletions only
  // headings may remain, and end can then be 0 or less.
  return end > 0 ? end : 0;
}

int CQBDataSource::GetNumCols() { return m_grid ? m_grid->GetNumberCols() : 0; }

// ---- cursor

void CQBDataSource::ResetColCursor() {
  if (m_rows.empty()) {
    return;
  }
  // In a row without nodes this is end(), so the column methods test cells.empty() before using
  // it.
  m_cellNode = m_rowNode->cells.begin();
  m_currentCol = m_rowNode->firstCol;
}

int CQBDataSource::NextRow() {
  if (m_rows.empty() || std::next(m_rowNode) == m_rows.end()) {
    return 1;
  }
  ++m_rowNode;
  ++m_currentRow;
  ResetColCursor();
  return 0;
}

int CQBDataSource::PrevRow() {
  if (m_rows.empty() || m_rowNode == m_rows.begin()) {
    return 1;
  }
  --m_rowNode;
  --m_currentRow;
  ResetColCursor();
  return 0;
}

// Steps one row at a time from the current one. On failure the cursor stays at the end it ran
// into: with rows 0 to 4, asking for 9 answers 1 and leaves it on row 4.
int CQBDataSource::GotoRow(long row) {
  if (m_rows.empty()) {
    return 1;
  }
  while (m_currentRow < row) {
    if (NextRow() != 0) {
      return 1;
    }
  }
  while (m_currentRow > row) {
    if (PrevRow() != 0) {
      return 1;
    }
  }
  return 0;
}

int CQBDataSource::PrevCol() {
  if (m_rows.empty() || m_rowNode->cells.empty() || m_cellNode == m_rowNode->cells.begin()) {
    return 1;
  }
  --m_cellNode;
  --m_currentCol;
  return 0;
}

int CQBDataSource::GotoCol(int column) {
  if (m_rows.empty() || m_rowNode->cells.empty()) {
    return 1;
  }
  auto& cells = m_rowNode->cells;
  // An end() iterator has no node to step from, so the walk restarts at the row's first node.
  if (m_cellNode == cells.end()) {
    ResetColCursor();
  }
  while (m_currentCol < column) {
    if (std::next(m_cellNode) == cells.end()) {
      return 1;
    }
    ++m_cellNode;
    ++m_currentCol;
  }
  while (m_currentCol > column) {
    if (PrevCol() != 0) {
      return 1;
    }
  }
  return 0;
}

// On true the cursor stands on the node, and callers go on to use m_cellNode directly. The node's
// cell object may still be null, so they test that too.
bool CQBDataSource::HasCell(long row, int column) {
  return GotoRow(row) == 0 && GotoCol(column) == 0;
}

// ---- rows and columns

int CQBDataSource::InsertRow(long row) {
  if (GotoRow(row) != 0) {
    return 0;  // beyond the stored rows: they read as empty anyway
  }
  // The new row has no cell nodes, so GotoCol fails in it until SetCell writes there.
  m_rows.insert(m_rowNode, RowNode{});
  ++m_currentRow;  // the cursor still names the same node
  return 0;
}

int CQBDataSource::DeleteRow(long row) {
  if (GotoRow(row) != 0) {
    return 0;
  }
  // Erasing invalidates m_rowNode and m_cellNode, so each path below must set both again.
  auto next = m_rows.erase(m_rowNode);
  if (m_rows.empty()) {
    m_firstRow = 0;
    m_currentRow = 0;
    m_rowNode = m_rows.end();
    m_cellNode = {};
    m_currentCol = 0;
    return 0;
  }
  if (next != m_rows.end()) {
    m_rowNode = next;  // the following row takes the same index
  } else {
    m_rowNode = std::prev(m_rows.end());
    --m_currentRow;
  }
  ResetColCursor();
  return 0;
}

int CQBDataSource::InsertCol(int column) {
  if (m_rows.empty()) {
    return 1;
  }
  GotoRow(m_firstRow);
  do {
    // Rows too short to reach the column are left alone, as they read as empty there anyway.
    if (GotoCol(column) == 0) {
      m_rowNode->cells.insert(m_cellNode, CellNode{});
    }
  } while (NextRow() == 0);
  GotoRow(m_firstRow);
  // With a single row GotoRow moves nothing, and the insertion has left m_currentCol one behind
  // its node, so the reset must be explicit.
  ResetColCursor();
  return 0;
}

int CQBDataSource::DeleteCol(int column) {
  if (m_rows.empty()) {
    return 1;
  }
  GotoRow(m_firstRow);
  do {
    if (GotoCol(column) == 0) {
      if (std::next(m_cellNode) == m_rowNode->cells.end()) {
        m_cellNode->cell.reset();  // the last node stays, so the row keeps its length
      } else {
        // Later cells move one column left: in a row with nodes 0 to 3, deleting 1 makes the old 2
        // the new 1.
        m_cellNode = m_rowNode->cells.erase(m_cellNode);
      }
      ResetColCursor();
    }
  } while (NextRow() == 0);
  ResetColCursor();
  return 0;
}

int CQBDataSource::DeleteCell(int column, long row) {
  if (!HasCell(row, column)) {
    return 1;
  }
  // Only the cell object goes. The node stays, so the cells after it keep their column indexes.
  m_cellNode->cell.reset();
  ResetColCursor();
  return 0;
}

int CQBDataSource::Empty() {
  m_rows.clear();
  m_firstRow = 0;
  m_currentRow = 0;
  m_rowNode = m_rows.end();
  m_currentCol = 0;
  m_cellNode = {};
  return QB_NA;
}

// ---- cells

int CQBDataSource::GetCell(int column, long row, CUGCell* cell) {
  if (!HasCell(row, column) || !m_cellNode->cell) {
    return 1;
  }
  // A null pointer makes the call a plain test for a cell object.
  if (cell) {
    cell->CopyInfoFrom(*m_cellNode->cell);
  }
  return 0;
}

// Creates whatever is missing up to the position. In an empty source, writing column 2 of row 3
// makes rows 0 to 3, but nodes 0 to 2 in row 3 alone.
int CQBDataSource::SetCell(int column, long row, const CUGCell* cell) {
  if (m_rows.empty()) {
    m_rows.emplace_back();
    m_firstRow = 0;
    m_currentRow = 0;
    m_rowNode = m_rows.begin();
    ResetColCursor();
  }
  // Rows added in front lower m_firstRow by one each, so the rows already stored, and the cursor,
  // keep their indexes.
  while (row < m_firstRow) {
    m_rows.emplace_front();
    --m_firstRow;
  }
  while (row >= m_firstRow + static_cast<long>(m_rows.size())) {
    m_rows.emplace_back();
  }
  GotoRow(row);
  RowNode& node = *m_rowNode;
  if (node.cells.empty()) {
    node.cells.emplace_back();
    node.firstCol = 0;
  }
  while (column < node.firstCol) {
    node.cells.emplace_front();
    --node.firstCol;
  }
  while (column >= node.firstCol + static_cast<int>(node.cells.size())) {
    node.cells.emplace_back();
  }
  // A row that had no nodes until now left m_cellNode at end(), so the column cursor starts
  // afresh.
  ResetColCursor();
  GotoCol(column);
  if (!m_cellNode->cell) {
    m_cellNode->cell = std::make_unique<CUGCell>();
  }
  if (cell) {
    m_cellNode->cell->CopyInfoFrom(*cell);
  } else {
    // A null argument still stores a cell, a cleared one, so GetCell then answers 0.
    m_cellNode->cell->ClearAll();
  }
  return 0;
}

std::string CQBDataSource::CellText(int column, long row) {
  if (!HasCell(row, column) || !m_cellNode->cell) {
    return {};
  }
  return m_cellNode->cell->GetText();
}

// ---- search

int CQBDataSource::FindFirst(const std::string& text, int* column, long* row, int flags) {
  if (!column || !row) {
    return 1;
  }
  // Sets the position one step before the first candidate, since FindNext steps on before it
  // looks. Both forms begin at row 0, so heading rows are not searched.
  if (flags & QB_FIND_ALLCOLUMNS) {
    *column = -1;
    *row = 0;
  } else {
    *row = -1;
  }
  return FindNext(text, column, row, flags);
}

int CQBDataSource::FindNext(const std::string& text, int* column, long* row, int flags) {
  if (!column || !row) {
    return 1;
  }
  const bool allColumns = (flags & QB_FIND_ALLCOLUMNS) != 0;
  const bool partial = (flags & QB_FIND_PARTIAL) != 0;
  const bool noCase = (flags & QB_FIND_CASEINSENSITIVE) != 0;
  m_findCol = *column;
  m_findRow = *row;
  // Steps past the last hit. In an all-column search a hit in column 2 of row 5 resumes at column
  // 3; if that row ends there, the search goes on at column 0 of row 6.
  if (allColumns) {
    ++m_findCol;
  } else {
    ++m_findRow;
  }
  if (GotoRow(m_findRow) != 0) {
    return 1;
  }
  const std::string wanted = noCase ? quillary::FoldText(text, m_encoding) : std::string();
  for (;;) {
    if (GotoCol(m_findCol) == 0) {
      for (;;) {
        const CUGCell* cell = m_cellNode->cell.get();
        if (cell) {  // a node without a cell object never matches
          const std::string& have = cell->GetText();
          bool match = false;
          if (noCase) {
            const std::string folded = quillary::FoldText(have, m_encoding);
            match = partial ? folded.find(wanted) != std::string::npos : folded == wanted;
          } else {
            match = partial ? have.find(text) != std::string::npos : have == text;
          }
          if (match) {
            *column = m_findCol;
            *row = m_findRow;
            return 0;
          }
        }
        if (!allColumns || std::next(m_cellNode) == m_rowNode->cells.end()) {
          break;
        }
        // The list cursor and the reported column advance together; if they parted, a hit would be
        // reported in the wrong column.
        ++m_cellNode;
        ++m_currentCol;
        ++m_findCol;
      }
    }
    if (allColumns) {
      m_findCol = 0;
    }
    if (NextRow() != 0) {
      return 1;
    }
    ++m_findRow;
  }
}

// ---- sorting

int CQBDataSource::SortBy(int column, int flags) { return SortBy(&column, 1, flags); }

int CQBDataSource::SortBy(const int* columns, int count, int flags) {
  // Sorting starts at row 0, leaving the cursor there for the loop below; heading rows keep their
  // places.
  if (m_rows.empty() || GotoRow(0) != 0) {
    return 1;
  }
  if (!columns || count <= 0) {
    return 0;
  }
  // Looks cells up without the shared cursor, because two different rows are compared at once. A
  // column outside the row gives null, which evaluate treats as an empty cell.
  auto cellAt = [](RowNode& node, int column) -> const CUGCell* {
    if (column < node.firstCol) {
      return nullptr;
    }
    int index = node.firstCol;
    for (auto& c : node.cells) {
      if (index++ == column) {
        return c.cell.get();
      }
    }
    return nullptr;
  };
  auto evaluate = [this, flags](const CUGCell* a, const CUGCell* b) {
    const CUGCell empty;
    const CUGCell* x = a ? a : &empty;
    const CUGCell* y = b ? b : &empty;
    if (m_grid) {
      return m_grid->OnSortEvaluate(x, y, flags);
    }
    return x->GetText().compare(y->GetText());
  };
  const bool descending = (flags & QB_SORT_DESCENDING) != 0;

  std::vector<RowIt> sorted;
  for (RowIt it = m_rowNode; it != m_rows.end(); ++it) {
    if (sorted.empty()) {
      sorted.push_back(it);
      continue;
    }
    size_t place = sorted.size();
    for (size_t s = 0; s < sorted.size() && place == sorted.size(); ++s) {
      for (int k = 0; k < count; ++k) {
        const int result = evaluate(cellAt(*it, columns[k]), cellAt(*sorted[s], columns[k]));
        // The direction is applied here, so a negative result is read as "a before b" whatever the
        // flags say.
        if (descending ? result > 0 : result < 0) {
          place = s;
          break;
        }
        if (result != 0) {
          break;  // belongs after this sorted row
        }
      }
    }
    // A row is placed before the first sorted row it must precede, else at the end, so rows with
    // equal keys keep their order. Comparisons grow with the square of the row count.
    sorted.insert(sorted.begin() + static_cast<std::ptrdiff_t>(place), it);
  }
  // Moving every row from 0 on to the end, in sorted order, leaves the headings in front. Splicing
  // relinks nodes without copying cells and keeps the iterators valid.
  for (RowIt it : sorted) {
    m_rows.splice(m_rows.end(), m_rows, it);
  }
  // m_rowNode now sits at an unknown index, so the cursor is rebuilt from the first row.
  m_rowNode = m_rows.begin();
  m_currentRow = m_firstRow;
  GotoRow(0);
  ResetColCursor();
  return 0;
}

// ---- drawing help

int CQBDataSource::GetPrevNonBlankCol(int* column, long row) {
  if (!column || GotoRow(row) != 0 || m_rowNode->cells.empty()) {
    return 1;
  }
  const int given = *column;
  if (GotoCol(given) != 0) {
    m_cellNode = std::prev(m_rowNode->cells.end());
    m_currentCol = m_rowNode->firstCol + static_cast<int>(m_rowNode->cells.size()) - 1;
    if (!m_cellNode->cell) {
      return 1;
    }
  }
  for (;;) {
    // Heading columns, at negative indexes, are not answered.
    if (m_currentCol < 0) {
      break;
    }
    // The given column itself is skipped, as are blank cells: with text in columns 0 and 3 only,
    // asking from 3 answers 0.
    if (m_currentCol != given && m_cellNode->cell && m_cellNode->cell->GetTextLength() > 0) {
      *column = m_currentCol;
      return 0;
    }
    if (PrevCol() != 0) {
      break;
    }
  }
  return 1;
}

// ---- fonts

void CQBDataSource::AddFont(std::shared_ptr<CQBFont> font) {
  if (font) {
    // The list shares ownership, so a font held elsewhere outlives ClearFontList.
    m_fonts.push_back(std::move(font));
  }
}

void CQBDataSource::ClearFontList() { m_fonts.clear(); }
