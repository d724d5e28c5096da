// Undo, redo and cut/copy entries of the grid editors.
#pragma once

#include <quillary/cell.h>
#include <quillary/encoding.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CQBGridModel;

enum QBGridCommand_Type : int {
  QBGRIDCMD_NONE = 0,        // an empty cut/copy list before its first use
  QBGRIDCMD_CUT = 1,         // cells before a cut
  QBGRIDCMD_CLEAR = 2,       // cells before a clear
  QBGRIDCMD_EDIT = 3,        // cells before an edit, a replacement or AddToUndo
  QBGRIDCMD_COPY = 4,        // copied cells; acting changes nothing
  QBGRIDCMD_PASTE = 5,       // target cells before a paste, plus the rows it added
  QBGRIDCMD_INSERTROWS = 6,  // one group per inserted row
  QBGRIDCMD_DELETEROWS = 7,  // one group per deleted row with its cells
};

// One remembered cell: its content and where it was.
class QUILLARY_API CQBCell : public CUGCell {
public:
  CQBCell() = default;
  CQBCell(int column, long row, int selected);

  virtual long GetRow() const { return m_row; }
  virtual void SetRow(long row) { m_row = row; }
  virtual int GetCol() const { return m_col; }
  virtual void SetCol(int column) { m_col = column; }
  virtual int IsSelected() const { return m_selected; }
  virtual void SetSelection(int selected) { m_selected = selected; }

private:
  long m_row = 0;
  int m_col = 0;
  int m_selected = 0;
};

// A group of remembered cells, usually one row.
class QUILLARY_API CQBGridData {
public:
  CQBGridData() = default;
  explicit CQBGridData(long row) : m_row(row) {}
  CQBGridData(const CQBGridData&) = delete;
  CQBGridData& operator=(const CQBGridData&) = delete;
  virtual ~CQBGridData();

  virtual long GetRow() const { return m_row; }
  virtual void SetRow(long row) { m_row = row; }
  virtual int GetNumCells() const { return static_cast<int>(m_cells.size()); }
  virtual bool IsEmpty() const { return m_cells.empty(); }
  // Whether the block fits when its first cell goes to column (paste bounds).
  virtual bool IsInColBoundary(int column, int lastColumn) const;
  // Whether the block fits when its first cell goes to row; when not, extra is the
  // block's height less one. Reaching the last row counts as not fitting.
  virtual bool IsInRowBoundary(long row, long lastRow, long* extra) const;
  // Writes the cells back, the last first; the current cell ends on the first writable one.
  virtual void PutData(CQBGridModel& grid) const;
  // Remembers the grid's present content of (column, row).
  virtual void AddCell(int column, long row, int selected, CQBGridModel& grid);
  // The i-th cell, or null outside 0..GetNumCells()-1.
  virtual CQBCell* GetCell(int i) const;
  virtual void ClearList();

private:
  long m_row = 0;
  std::vector<std::unique_ptr<CQBCell>> m_cells;
};

// One entry of an undo or redo list, or the cut/copy list of a document type.
class QUILLARY_API CQBGridCommands {
public:
  CQBGridCommands() = default;
  explicit CQBGridCommands(QBGridCommand_Type type) : m_type(type) {}
  CQBGridCommands(const CQBGridCommands&) = delete;
  CQBGridCommands& operator=(const CQBGridCommands&) = delete;
  virtual ~CQBGridCommands();

  virtual QBGridCommand_Type GetCommandType() const { return m_type; }
  virtual void SetCommandType(QBGridCommand_Type type) { m_type = type; }
  virtual int GetNumItems() const { return static_cast<int>(m_items.size()); }
  virtual bool IsEmpty() const { return m_items.empty(); }
  virtual void AddGridData(std::unique_ptr<CQBGridData> group);
  // Keeps the groups in descending row order; equal rows keep their arrival order.
  virtual void AddSorted(std::unique_ptr<CQBGridData> group);
  virtual CQBGridCommands* GetEmbeddedCommand() const { return m_embedded.get(); }
  virtual void SetEmbeddedCommand(std::unique_ptr<CQBGridCommands> command);
  // The i-th group, or null outside 0..GetNumItems()-1.
  virtual CQBGridData* GetGridData(int i) const;
  // Deletes the groups; the type and the embedded entry stay.
  virtual void ClearList();
  // Performs (undo false) or reverts (undo true) the entry on the grid.
  virtual void Act(CQBGridModel& grid, bool undo);
  // A cut/copy list's: the encoding of its cells' texts and the text (UTF-8) the cut or copy
  // put on the clipboard.
  void SetCopied(QBTextEncoding encoding, std::string clipboardText) {
    m_encoding = encoding;
    m_clipboardText = std::move(clipboardText);
  }
  QBTextEncoding GetTextEncoding() const { return m_encoding; }
  const std::string &GetClipboardText() const { return m_clipboardText; }

private:
  std::unique_ptr<CQBGridCommands> m_embedded;
  QBGridCommand_Type m_type = QBGRIDCMD_NONE;
  QBTextEncoding m_encoding = QBTextEncoding::Cp1252;
  std::string m_clipboardText;
  std::vector<std::unique_ptr<CQBGridData>> m_items;
};
