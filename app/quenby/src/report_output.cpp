#include "report_output.h"

#include "qt_services.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QTextCharFormat>
#include <QTextCursor>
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

}  // namespace

bool CRptDocument::OnOpenDocument(const std::string&) { return false; }

bool CRptDocument::OnSaveDocument(const std::string&) { return false; }

CRptDocTemplate::CRptDocTemplate()
    : CQBDocTemplate(
          CRptDocument::kResourceId, CRptDocument::kDocString, QBResourceSet{},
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
    cursor.insertText(quenby::ToQt(run.text), format);
  }
}

namespace quenby {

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
