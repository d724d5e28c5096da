#pragma once
// The report generator: turns an instrument file and a report template into report lines
// whose cells hold the exact text printed for them, laid out in characters of a
// fixed-pitch font.

#include <harlowe/report_data.h>
#include <scrivel/export.h>

#include <ctime>
#include <memory>
#include <vector>

// An owned array of report lines.
using QBRecordArray = std::vector<std::unique_ptr<CQBRptDataRecord>>;

// Measures text for proportional output, in place of a device context.
class SCRIVEL_API CQBTextMeasure {
 public:
  virtual ~CQBTextMeasure();
  // Width of the first `length` characters of `text` in the font.
  virtual long GetTextExtent(const QBLogFont& font, const char* text, int length) = 0;
};

// The wall clock that date cells read.
using QBDateClock = std::time_t (*)();

class SCRIVEL_API CQBReportGenerator : public CObject {
 public:
  CQBReportGenerator();
  CQBReportGenerator(const CQBReportGenerator&) = delete;
  CQBReportGenerator& operator=(const CQBReportGenerator&) = delete;
  ~CQBReportGenerator() override;

  const char* GetRuntimeClassName() const override;

  // 32 tab stops in twips for the lines: every 1080, or in column mode by the widest
  // value of each column.
  virtual void GetDataTabStops(long* tabs, const QBRecordArray& lines, CQBTextMeasure* dc);

  // Lays the cells of the line into the buffer (which the caller has filled with spaces)
  // at their column positions and ends it with a zero one place after the last cell's
  // text; nothing is written at or past `length`.
  void GetFormatedRecord(CQBRptDataRecord* line, char* buffer, int length);

  // Date cells read this clock; null restores the system clock.
  static void SetDateClock(QBDateClock clock);

 protected:
  virtual int IsColumnData() const { return m_columnData; }
  virtual void SetColumnData(int columnData) { m_columnData = columnData; }
  virtual int GetColDataIndex() const { return m_colDataIndex; }
  virtual void SetColDataIndex(int index) { m_colDataIndex = index; }

  // The comma-separated form of a cell that follows `previous` (null: the first of a line);
  // format 0 keeps the cell's text as it is.
  virtual void FormatData(CQBReportData* previous, CQBReportData* cell, int format);
  virtual void AppendTabs(CQBReportData* previous, CQBReportData* cell);
  // The widest value of the column among the lines, as measured by `dc`.
  virtual int GetMaxDataLength(const QBRecordArray& lines, CQBTextMeasure* dc, int col,
                               int numeric);
  // First character position of the column: the widths of the columns before it.
  virtual int GetColStartingPosition(int col);

  // Gives the cell the text printed for it.
  void FormatData(CQBReportData* cell);
  void FormatDecimalData(CQBReportData* cell);
  void FormatStringData(CQBReportData* cell);

  // Makes the engine's station format the one of the settings.
  void ApplyStationFormat();
  // Point codes (label 4) become their texts and stations (label 80) the engine's form.
  void RenderQueryValues(CQBRptDataRecord* query);

  int m_columnData = 0;
  int m_colDataIndex = -1;
  std::unique_ptr<CQBRptDataRecord> m_columnLayout;
  QBRecordArray m_headerSection;
  QBRecordArray m_instrumentSection;
  QBRecordArray m_dataSection;
};
