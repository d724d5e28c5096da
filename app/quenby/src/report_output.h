// Where the report driver writes a report, and the "RPT" document type that receives it:
// a read-only text in a fixed-pitch font, to print, preview and save as a text file.
#pragma once

#include "report_driver.h"

#include <quillary/document.h>
#include <quillary/view.h>

#include <functional>
#include <string>
#include <vector>

class QFont;
class QPrinter;
class QTextDocument;
class QTextEdit;

class CRptDocument : public CQBDocument {
public:
  static constexpr unsigned kResourceId = 520;
  static constexpr const char* kDocString = "Report\nRPT\n\nReport Files (*.txt)\n.txt\n\n";

  CRptDocument() : m_text(*this) {}
  const char* GetRuntimeClassName() const override { return "CRptDocument"; }
  // A report is made by the program, never read from a file.
  bool OnOpenDocument(const std::string& path) override;
  // The report's text, CR LF line ends, written beside the file and renamed over it; a
  // failure is told with the file's name and the reason.
  bool OnSaveDocument(const std::string& path) override;
  CQBReportText& GetReportOutput() { return m_text; }
  // The text as it goes to a file.
  std::string GetFileText() const;

private:
  // A finished report is a document not saved yet.
  class Text : public CQBReportText {
  public:
    explicit Text(CRptDocument& document) : m_document(document) {}
    void EndOutput() override {
      CQBReportText::EndOutput();
      m_document.SetModifiedFlag(true);
    }

  private:
    CRptDocument& m_document;
  };
  Text m_text;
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

  // Copy, Select All, Print and Print Preview work on the text; the rest is the frame's.
  bool OnCommand(int id) override;
  QBCommandState GetCommandState(int id) override;
  void OnFilePrint() override;
  void OnFilePrintPreview() override;
  // Print and Print Preview: the report on the printer's pages; answers the page count.
  int PrintReport(QPrinter &printer);

private:
  CRptDocument* m_document;
  QTextEdit* m_text;
  size_t m_shownRuns = 0;
};

namespace quenby {

// Prints `document`, whose lines are counted in characters, onto the printer's pages: every
// line whole on its page, the text scaled down as far as the widest line needs to fit the
// page's printable width, the page number at each page's foot. `base` is the font of text
// without one of its own. Answers the pages printed.
int PrintReport(const QTextDocument &document, const QFont &base, QPrinter &printer);

// Adds the "RPT" document type to the process's templates once.
CQBDocTemplate* RegisterReportTemplate();
// Whether `docTemplate` is the "RPT" type (it opens no file).
bool IsReportTemplate(const CQBDocTemplate* docTemplate);
// The output object of a document of the "RPT" type; null for any other document.
CQBReportOutput* ReportOutputOf(CQBDocument* document);

} // namespace quenby
