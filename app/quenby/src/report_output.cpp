#include "report_output.h"

#include "qt_services.h"

#include <platform/files.h>
#include <quillary/docfiles.h>
#include <quillary/gridmodel.h>
#include <quillary/printsetup.h>
#include <quillary/qtcodec.h>
#include <quillary/viewbase.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QPrinter>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The report's columns are counted in characters, so its face must be fixed-pitch on every
// machine: the system's fixed font where it is one, else the monospace hint, else the first
// fixed-pitch family installed.
QFont FixedPitchFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (QFontInfo(font).fixedPitch()) {
    return font;
  }
  QFont hinted(QStringLiteral("monospace"));
  hinted.setStyleHint(QFont::Monospace);
  hinted.setFixedPitch(true);
  hinted.setPointSize(font.pointSize() > 0 ? font.pointSize() : 10);
  if (QFontInfo(hinted).fixedPitch()) {
    return hinted;
  }
  for (const QString& family : QFontDatabase::families()) {
    if (QFontDatabase::isFixedPitch(family)) {
      QFont candidate(family, hinted.pointSize());
      if (QFontInfo(candidate).fixedPitch()) {
        return candidate;
      }
    }
  }
  return hinted;
}

// The report window keeps the program's menus: the file commands (a report is saved as a
// text and printed), Copy and Select All, the views, the reports and the windows.
QBResourceSet ReportResources() {
  QBResourceSet set;
  set.menu = {QBDocumentFileMenu(),
              {0, "&Edit", {{QB_ID_EDIT_COPY, "&Copy\tCtrl+C"}, {QB_ID_EDIT_SELECT_ALL, "Select &All"}}},
              {0, "&View", {{10017, "&File System"}, {59392, "&Toolbar"}, {59393, "&Status Bar"}}},
              {0, "&Reports", {{10011, "OV Fenwray &File Report..."}, {10010, "&Stakeout Report..."}}}};
  for (QBMenuEntry& popup : QBDocumentWindowAndHelpMenus()) {
    set.menu.push_back(std::move(popup));
  }
  // The documents' toolbar less the grid's editing buttons.
  for (const QBToolbarButton& button : QBDocumentToolbar()) {
    const int id = button.id;
    if (id != QB_ID_EDIT_UNDO && id != QB_ID_EDIT_REDO && id != QB_ID_EDIT_CUT && id != QB_ID_EDIT_PASTE) {
      set.toolbar.push_back(button);
    }
  }
  set.accelerators = {{57600, "Ctrl+N"}, {57601, "Ctrl+O"}, {57603, "Ctrl+S"}, {QB_ID_FILE_PRINT, "Ctrl+P"}};
  return set;
}

}  // namespace

bool CRptDocument::OnOpenDocument(const std::string&) { return false; }

std::string CRptDocument::GetFileText() const {
  const std::string text = m_text.GetText();
  std::string out;
  out.reserve(text.size() + text.size() / 40);
  for (const char c : text) {
    if (c == '\n') {
      out += '\r';
    }
    out += c;
  }
  return out;
}

bool CRptDocument::OnSaveDocument(const std::string& path) {
  std::string error;
  if (!platform::ReplaceFile(path, GetFileText(), &error)) {
    QBTellSaveFailed("File save failed.", path, error);
    return false;
  }
  SetModifiedFlag(false);
  return true;
}

CRptDocTemplate::CRptDocTemplate()
    : CQBDocTemplate(
          CRptDocument::kResourceId, CRptDocument::kDocString, ReportResources(),
          [] { return std::make_unique<CRptDocument>(); },
          [](CQBDocument* document) -> std::unique_ptr<CQBView> {
            auto* report = dynamic_cast<CRptDocument*>(document);
            return report ? std::make_unique<CRptView>(report) : nullptr;
          }) {}

QBConfidence CRptDocTemplate::MatchDocType(const std::string& path, CQBDocument*& match) const {
  match = nullptr;
  for (CQBDocument* document : GetDocuments()) {
    if (!path.empty() && document->GetPathName() == path) {
      match = document;
      return QB_YES_ALREADY_OPEN;
    }
  }
  return QB_NO_ATTEMPT;
}

CRptView::CRptView(CRptDocument* document, QWidget* parent)
    : CQBView(document, parent), m_document(document), m_text(new QTextEdit(this)) {
  GetControl()->hide();
  m_text->setObjectName(QStringLiteral("report"));
  m_text->setReadOnly(true);
  m_text->setLineWrapMode(QTextEdit::NoWrap);
  m_text->setFont(FixedPitchFont());
  layout()->addWidget(m_text);
  setFocusProxy(m_text);
  if (m_document) {
    m_document->GetReportOutput().SetChanged([this] { Refresh(); });
  }
  Refresh();
}

void CRptView::Refresh() {
  if (!m_document) {
    return;
  }
  const auto& runs = m_document->GetReportOutput().GetRuns();
  QTextCursor cursor(m_text->document());
  cursor.movePosition(QTextCursor::End);
  const QFont fixed = m_text->font();
  for (; m_shownRuns < runs.size(); ++m_shownRuns) {
    const CQBReportText::Run& run = runs[m_shownRuns];
    QTextCharFormat format;
    // The columns are counted in characters: the face stays fixed-pitch, the rest of the
    // cell's font is kept.
    QFont font = fixed;
    if (run.hasFont) {
      if (run.font.pointSize > 0) {
        font.setPointSize(run.font.pointSize);
      }
      font.setBold(run.font.weight >= 600);
      font.setItalic(run.font.italic);
      font.setUnderline(run.font.underline);
      font.setStrikeOut(run.font.strikeOut);
    }
    format.setFont(font);
    // The file's name as the system writes it; the file's own text as it stands.
    cursor.insertText(QBNameToQt(run.text), format);
  }
}

bool CRptView::OnCommand(int id) {
  switch (id) {
  case QB_ID_EDIT_COPY: m_text->copy(); return true;
  case QB_ID_EDIT_SELECT_ALL: m_text->selectAll(); return true;
  case QB_ID_FILE_PRINT:
  case QB_ID_FILE_PRINT_DIRECT: OnFilePrint(); return true;
  case QB_ID_FILE_PRINT_PREVIEW: OnFilePrintPreview(); return true;
  // Nothing here edits: the grid's commands stay with the grid views.
  default: return false;
  }
}

QBCommandState CRptView::GetCommandState(int id) {
  switch (id) {
  case QB_ID_EDIT_COPY: return m_text->textCursor().hasSelection() ? QBCommandState::Enabled : QBCommandState::Disabled;
  case QB_ID_EDIT_SELECT_ALL:
  case QB_ID_FILE_PRINT:
  case QB_ID_FILE_PRINT_DIRECT:
  case QB_ID_FILE_PRINT_PREVIEW: return QBCommandState::Enabled;
  default: return QBCommandState::NotHandled;
  }
}

void CRptView::OnFilePrint() {
  QPrinter printer(QPrinter::HighResolution);
  if (CQBPrintSetup::RunPrintDialog(printer, this)) {
    m_text->document()->print(&printer);
  }
}

void CRptView::OnFilePrintPreview() {
  CQBPrintSetup::RunPreview([this](QPrinter& printer) { m_text->document()->print(&printer); }, this);
}

namespace quenby {

bool IsReportTemplate(const CQBDocTemplate* docTemplate) {
  return dynamic_cast<const CRptDocTemplate*>(docTemplate) != nullptr;
}

CQBDocTemplate* RegisterReportTemplate() {
  for (const auto& t : CQBTemplateList::Instance().GetTemplates()) {
    if (dynamic_cast<CRptDocTemplate*>(t.get())) {
      return t.get();
    }
  }
  return CQBTemplateList::Instance().AddDocTemplate(std::make_unique<CRptDocTemplate>());
}

CQBReportOutput* ReportOutputOf(CQBDocument* document) {
  auto* report = dynamic_cast<CRptDocument*>(document);
  return report ? &report->GetReportOutput() : nullptr;
}

} // namespace quenby
