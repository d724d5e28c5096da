#pragma once
// The report generator: turns an instrument file and a report template into report lines
// whose cells hold the exact text printed for them, laid out in characters of a
// fixed-pitch font.

#include <harlowe/report_data.h>
#include <scrivel/export.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

// An owned array of report lines.
using QBRecordArray = std::vector<std::unique_ptr<CQBRptDataRecord>>;

// One instrument set-up of a report: its station lines and its data lines.
class SCRIVEL_API CQBSetupData : public CObject {
 public:
  CQBSetupData();
  CQBSetupData(const CQBSetupData&) = delete;
  CQBSetupData& operator=(const CQBSetupData&) = delete;
  ~CQBSetupData() override;

  const char* GetRuntimeClassName() const override;

  virtual QBRecordArray* GetStationArray() { return &m_stationLines; }
  virtual int IsStationEmpty() const { return m_stationLines.empty() ? 1 : 0; }
  virtual QBRecordArray* GetDataArray() { return &m_dataLines; }
  virtual int IsDataEmpty() const { return m_dataLines.empty() ? 1 : 0; }

 private:
  QBRecordArray m_stationLines;
  QBRecordArray m_dataLines;
};

// One report header: its header lines and its set-ups.
class SCRIVEL_API CQBRptHeader : public CObject {
 public:
  CQBRptHeader();
  CQBRptHeader(const CQBRptHeader&) = delete;
  CQBRptHeader& operator=(const CQBRptHeader&) = delete;
  ~CQBRptHeader() override;

  const char* GetRuntimeClassName() const override;

  virtual QBRecordArray* GetHeaderArray() { return &m_headerLines; }
  virtual int IsSetupEmpty() const { return m_setups.empty() ? 1 : 0; }
  virtual int GetNumSetup() const { return static_cast<int>(m_setups.size()); }
  // The last set-up; null when there is none.
  virtual CQBSetupData* GetLastSetup();
  // Set-up `index`; null outside 0 to GetNumSetup()-1.
  virtual CQBSetupData* GetSetup(int index);
  // Appends the set-up; the header owns it from now on. A null set-up is ignored.
  virtual void Add(CQBSetupData* setup);

 private:
  QBRecordArray m_headerLines;
  std::vector<std::unique_ptr<CQBSetupData>> m_setups;
};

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

  // Builds the report: 0 a file report, any other kind the stake-out report. Non-zero
  // when a report was built.
  virtual int Init(int kind);
  // The headers of the report one by one: 1 with the next header, then 0 once after
  // the last (the cursor, shared by every generator of the process, starts again).
  virtual int GetHeader(CQBRptHeader*& header);
  // Line breaks the report puts before the station lines and before the data lines of
  // each set-up, from the line numbers of the template.
  virtual long GetStationOffset();
  virtual long GetDataOffset();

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

  // Column mode: two data lines of equal cell count whose second shows every label on
  // top; a blank line goes between them.
  virtual void SetColumnHeader();
  // The query cell of the same line, column and id gives its text to the cell; 0 when
  // there is none.
  virtual int GetDataInfo(CQBRptDataRecord* query, CQBReportData* cell);
  // Adds the lines of one activity of the source to the report.
  virtual void ProcessData(CQBRptDataRecord* query);
  // The lines of one data record; in column mode a record that is not the first of
  // its set-up starts at the column-data index.
  virtual void PopulateData(CQBRptDataRecord* query, const QBRecordArray& section,
                            QBRecordArray& lines, int first);
  // New lines from the template lines, filled from the query and formatted.
  virtual void Populate(CQBRptDataRecord* query, const QBRecordArray& section,
                        QBRecordArray& lines);
  virtual int IsHeaderEmpty() const { return m_headers.empty() ? 1 : 0; }
  virtual CQBRptHeader* GetLastHeader();
  // Fills the cells of existing station lines that are still without a value.
  virtual void PopulateSection(CQBRptDataRecord* query, QBRecordArray& lines);
  // The File Report dialog; non-zero after OK with all three names given.
  virtual int GetFileNames(std::string* source, std::string* extension,
                           std::string* templatePath);
  // Reads the template into the sections and the query; 0 when it cannot be opened or
  // read (a damaged template is reported to the user).
  virtual int GetFormData(const char* path, CQBRptDataRecord* query);
  virtual void ParseFormData(QBRecordArray& records, CQBRptDataRecord* query);

  // The comma-separated form of a cell that follows `previous` (null: the first of a line);
  // format 0 keeps the cell's text as it is.
  virtual void FormatData(CQBReportData* previous, CQBReportData* cell, int format);
  virtual void AppendTabs(CQBReportData* previous, CQBReportData* cell);
  // The two reports; the steps of the stake-out report follow.
  virtual int InitStakeOutReport();
  virtual int InitReport();
  // The Stakeout Report dialog; non-zero after OK with area, job and template given.
  virtual int GetStakeFileNames(std::string* area, std::string* job, std::string* templatePath,
                                std::string* comment);
  virtual void CutomizeHeader(const char* area, const char* job, const char* comment);
  virtual void GetJobAreRec(CQBRptDataRecord* query, CQBRptDataRecord* areaQuery,
                            CQBRptDataRecord* jobQuery);
  virtual int GetJobRecord(const std::string& point, QBRecordArray& staked,
                           CQBRptDataRecord*& found);
  virtual void CollectData(CQBRptDataRecord* query, QBRecordArray& points);
  virtual int CollateData(QBRecordArray& areaPoints, QBRecordArray& staked,
                          QBRecordArray& lines);
  virtual void FormatStakeData(CQBRptDataRecord* areaPoint, CQBRptDataRecord* stakedPoint,
                               QBRecordArray& lines, int first);

  // The widest value of the column among the lines, as measured by `dc`.
  virtual int GetMaxDataLength(const QBRecordArray& lines, CQBTextMeasure* dc, int col,
                               int numeric);
  // Clears one other instrument-section occurrence of the cell's label in the query.
  virtual void RemoveDuplicateRecord(CQBRptDataRecord* query, CQBReportData* cell);
  // Non-zero when an instrument-section template cell has the cell's line, column and id.
  virtual int IsSetUpSectionData(CQBReportData* cell);
  // Block numbers: runs of lines of equal cell count share one.
  virtual void PartitionSectionIntoBlocks(QBRecordArray& lines);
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
  std::vector<std::unique_ptr<CQBRptHeader>> m_headers;
};
