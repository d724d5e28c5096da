// Where the report driver writes a report, and the "RPT" document type that receives it:
// a read-only text in a fixed-pitch font.
#pragma once

#include "report_driver.h"

#include <quillary/document.h>
#include <quillary/view.h>

#include <functional>
#include <string>
#include <vector>

class QTextEdit;

class CRptDocument : public CQBDocument {
public:
  static constexpr unsigned kResourceId = 520;
  static constexpr const char* kDocString = "Report\nRPT\n\n\n\n\n";

  const char* GetRuntimeClassName() const override { return "CRptDocument"; }
  // A report is made by the program, never read from a file nor saved.
  bool OnOpenDocument(const std::string& path) override;
  bool OnSaveDocument(const std::string& path) override;
  CQBReportText& GetReportOutput() { return m_text; }

private:
  CQBReportText m_text;
};

// Claims no file: a report document is only made new.
class CRptDocTemplate : public CQBDocTemplate {
public:
  CRptDocTemplate();
  const char* GetRuntimeClassName() const override { return "CRptDocTemplate"; }
  QBConfidence MatchDocType(const std::string& path, CQBDocument*& match) const override;
};

// The report in a read-only text box in place of the grid.
class CRptView : public CQBView {
public:
  explicit CRptView(CRptDocument* document, QWidget* parent = nullptr);
  const char* GetRuntimeClassName() const override { return "CRptView"; }
  QTextEdit* GetTextBox() const { return m_text; }
  void Refresh();

private:
  CRptDocument* m_document;
  QTextEdit* m_text;
  size_t m_shownRuns = 0;
};

namespace quenby {

// Adds the "RPT" document type to the process's templates once.
CQBDocTemplate* RegisterReportTemplate();
// The output object of a document of the "RPT" type; null for any other document.
CQBReportOutput* ReportOutputOf(CQBDocument* document);

} // namespace quenby
