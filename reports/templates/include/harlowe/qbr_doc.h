// The report template document: the grid of a template (".qbr") converted to and from the
// records of the template file, and the rows of its three section breaks.
#pragma once

#ifndef HARLOWE_NO_QBLOGFONT
#define HARLOWE_NO_QBLOGFONT
#endif
#include <harlowe/export.h>
#include <harlowe/template_file.h>

#include <quillary/document.h>
#include <quillary/gridmodel.h>

#include <string>
#include <vector>

// The parts of a stored cell text "name|orientation|justify|width|precision|"; numbers the
// text lacks read 0, and the final "|" is optional.
struct QBRCellText {
  std::string name;
  int orientation = 0;
  int justify = 0;
  int width = 0;
  int precision = 0;
};
QBRCellText QBRParseCellText(const std::string& text);
// A "#" name whose rest is made only of digits and "-" gives its number; otherwise false.
bool QBRReferenceNumber(const std::string& name, int* id);

inline constexpr int kQBRColumns = 30;
inline constexpr int kQBRColumnChars = 14;

class CQBRDoc : public CQBDocument {
public:
  static CQBGridCommands m_CutCopyList;

  CQBRDoc();
  ~CQBRDoc() override;
  const char* GetRuntimeClassName() const override { return "CQBRDoc"; }

  bool OnNewDocument() override;
  // Reads the template; a damaged file is told to the user and gives no document.
  bool OnOpenDocument(const std::string& path) override;
  bool OnSaveDocument(const std::string& path) override;

  virtual void AddFormData(CQBRptDataRecord* record);
  virtual long GetHeaderRow() const { return m_nHeaderRow; }
  virtual void SetHeaderRow(long row) { m_nHeaderRow = row; }
  virtual long GetInsSetupRow() const { return m_nInsSetupRow; }
  virtual void SetInsSetupRow(long row) { m_nInsSetupRow = row; }
  virtual long GetDataSectionRow() const { return m_nDataRow; }
  virtual void SetDataSectionRow(long row) { m_nDataRow = row; }
  virtual void Clean();

  // Builds the records from the cells (Clean, the column layout, one record per used row).
  void BuildRecords();
  void SaveColumnInfo();
  int CalculateMaxDecimals(CQBReportData* cell);
  const CQBRecordArray& GetRecords() const { return m_records; }

  // The column widths (characters) and default font a view's grid starts with; a bound
  // grid's own values take their place when there is one.
  const std::vector<int>& GetColumnChars() const { return m_columnChars; }
  // Sets one of them (columns 0 to kQBRColumns - 1; others are ignored).
  void SetColumnChars(int column, int chars) {
    if (column >= 0 && column < static_cast<int>(m_columnChars.size())) {
      m_columnChars[static_cast<size_t>(column)] = chars;
    }
  }
  const QBLogFont& GetDefaultFont() const { return m_defFont; }
  // The grid of the first view, or null.
  CQBGridModel* GetGrid() const;
  long RowCount() const;

private:
  std::string CellText(int column, long row);
  int ColumnChars(int column) const;
  QBLogFont FontOf(const CUGCell& cell) const;

  long m_nHeaderRow = 0;
  long m_nInsSetupRow = 10;
  long m_nDataRow = 20;
  CQBRecordArray m_records;
  std::vector<int> m_columnChars;
  QBLogFont m_defFont;
};

// Conversions between the grid's font and the font of a stored cell.
CFormFont QBRFormFontOf(const QBLogFont& font, std::uint32_t colour);
QBLogFont QBRLogFontOf(const CFormFont& font);
