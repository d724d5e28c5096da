// The in-memory cell table of one document.
#pragma once

#include <quillary/cell.h>
#include <quillary/encoding.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CQBDataSource;

// What the data source needs of the grid that shows it.
class QUILLARY_API CQBGridHost {
public:
  virtual ~CQBGridHost() = default;
  virtual int GetNumberCols() const = 0;
  // Compares two cells for sorting: below, equal to or above 0.
  virtual int OnSortEvaluate(const CUGCell* first, const CUGCell* second, int flags) = 0;
  // The attached source is being destroyed; the grid must let go of it.
  virtual void OnDataSourceDestroyed(const CQBDataSource* source) = 0;
};

// Flags of FindFirst / FindNext and SortBy.
enum : int {
  QB_FIND_PARTIAL = 1,
  QB_FIND_CASEINSENSITIVE = 2,
  QB_FIND_UP = 4,
  QB_FIND_ALLCOLUMNS = 8,
};
enum : int {
  QB_SORT_ASCENDING = 0,
  QB_SORT_DESCENDING = 2,
};

// The "not available" answer of the data-source operations the document has no use for.
constexpr int QB_NA = -1;

// Rows of cells in linked lists reached through a movable cursor. Row -1 holds the column
// headings and column -1 the row headings; the table is sparse at its end.
class QUILLARY_API CQBDataSource {
public:
  CQBDataSource() = default;
  CQBDataSource(const CQBDataSource&) = delete;
  CQBDataSource& operator=(const CQBDataSource&) = delete;
  virtual ~CQBDataSource();

  virtual int Open(const char* name, const char* options);
  virtual int SetPassword(const char* user, const char* password);
  virtual int Close();
  virtual int Save();
  virtual int SaveAs(const char* name, const char* options);
  virtual long GetNumRows();
  virtual int GetNumCols();
  virtual int GetColName(int column, std::string* text);
  virtual int GetColType(int column, int* type);
  virtual int AppendRow();
  virtual int InsertRow(long row);
  virtual int AppendCol();
  virtual int InsertCol(int column);
  virtual int DeleteRow(long row);
  virtual int DeleteCol(int column);
  virtual int DeleteCell(int column, long row);
  virtual int Empty();
  virtual int GetCell(int column, long row, CUGCell* cell);
  virtual int SetCell(int column, long row, const CUGCell* cell);
  virtual int FindFirst(const std::string& text, int* column, long* row, int flags);
  virtual int FindNext(const std::string& text, int* column, long* row, int flags);
  virtual int SortBy(const int* columns, int count, int flags);
  virtual int SortBy(int column, int flags);
  virtual int SetOption(int option, long param1, long param2);
  virtual int GetOption(int option, long* param1, long* param2);
  virtual int GetPrevNonBlankCol(int* column, long row);
  virtual CQBGridHost* GetControl() const;
  virtual void AddFont(std::shared_ptr<CQBFont> font);
  virtual void ClearFontList();

  // Attaches the grid (done by the grid when the source is added to it).
  void SetControl(CQBGridHost* grid) { m_grid = grid; }
  int GetNumFonts() const { return static_cast<int>(m_fonts.size()); }
  // How the cells' bytes are to be read: the encoding of the file they came from.
  QBTextEncoding GetTextEncoding() const { return m_encoding; }
  void SetTextEncoding(QBTextEncoding encoding) { m_encoding = encoding; }

private:
  struct CellNode {
    std::unique_ptr<CUGCell> cell;  // null until something is stored
  };
  struct RowNode {
    std::list<CellNode> cells;
    int firstCol = 0;  // index of the first cell node
  };
  using RowIt = std::list<RowNode>::iterator;
  using CellIt = std::list<CellNode>::iterator;

  int GotoRow(long row);
  int GotoCol(int column);
  int PrevRow();
  int NextRow();
  int PrevCol();
  void ResetColCursor();
  bool HasCell(long row, int column);
  std::string CellText(int column, long row);

  CQBGridHost* m_grid = nullptr;
  QBTextEncoding m_encoding = QBTextEncoding::Cp1252;
  std::list<RowNode> m_rows;
  long m_firstRow = 0;  // index of the first row node
  long m_currentRow = 0;
  RowIt m_rowNode{};
  int m_currentCol = 0;
  CellIt m_cellNode{};
  int m_findCol = 0;
  long m_findRow = 0;
  std::vector<std::shared_ptr<CQBFont>> m_fonts;
};
