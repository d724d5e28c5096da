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
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <deque>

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
  set.menu = {
      QBDocumentFileMenu(),
      {0, "&Edit", {{QB_ID_EDIT_COPY, "&Copy\tCtrl+C"}, {QB_ID_EDIT_SELECT_ALL, "Select &All"}}},
      QBDocumentViewMenu(),
      QBDocumentReportsMenu()};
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

// One line of the report as it is printed: its pieces, each in its own font.
struct PrintedLine {
  std::vector<std::pair<QString, QFont>> pieces;
  QFont font; // the line's own font, which sets the height of an empty line
};

std::vector<PrintedLine> PrintedLines(const QTextDocument &document, const QFont &base) {
  std::vector<PrintedLine> lines;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    PrintedLine line;
    line.font = block.charFormat().font().resolve(base);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.isValid()) {
        line.pieces.emplace_back(fragment.text(), fragment.charFormat().font().resolve(base));
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

QFont Scaled(QFont font, double scale) {
  if (font.pointSizeF() > 0) {
    font.setPointSizeF(font.pointSizeF() * scale);
  } else if (font.pixelSize() > 0) {
    font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * scale)));
  }
  return font;
}

// The report's fonts scaled by one factor and measured on one device, each font once: a
// report has a handful of fonts and many pieces.
class ScaledFonts {
public:
  struct Entry {
    QFont font;   // as the report gives it
    QFont scaled; // as it is printed
    QFontMetricsF metrics;
  };

  ScaledFonts(double scale, QPaintDevice *device) : scale_(scale), device_(device) {}

  const Entry &operator[](const QFont &font) {
    for (const Entry &entry : entries_) {
      if (entry.font == font) {
        return entry;
      }
    }
    const QFont scaled = Scaled(font, scale_);
    return entries_.emplace_back(Entry{font, scaled, QFontMetricsF(scaled, device_)});
  }

private:
  double scale_;
  QPaintDevice *device_;
  std::deque<Entry> entries_; // stays in place as it grows
};

// The width of the line's printed characters, blanks at its end left out.
double LineWidth(const PrintedLine &line, ScaledFonts &fonts) {
  size_t last = line.pieces.size();
  while (last > 0 && line.pieces[last - 1].first.trimmed().isEmpty()) {
    --last;
  }
  double width = 0;
  for (size_t i = 0; i < last; ++i) {
    QString text = line.pieces[i].first;
    if (i + 1 == last) {
      while (!text.isEmpty() && text.back().isSpace()) {
        text.chop(1);
      }
    }
    width += fonts[line.pieces[i].second].metrics.horizontalAdvance(text);
  }
  return width;
}

// The scale, 1 at most, at which the widest line fits `width`.
double FittingScale(const std::vector<PrintedLine> &lines, double width, QPaintDevice *device) {
  double scale = 1;
  // Hinted glyphs do not shrink quite in proportion: measured again until the line fits.
  for (int round = 0; round < 8; ++round) {
    ScaledFonts fonts(scale, device);
    double widest = 0;
    for (const PrintedLine &line : lines) {
      widest = std::max(widest, LineWidth(line, fonts));
    }
    if (widest <= width) {
      break;
    }
    scale *= width / widest * 0.995;
  }
  return scale;
}

}  // namespace

int quenby::PrintReport(const QTextDocument &document, const QFont &base, QPrinter &printer) {
  printer.setFullPage(false);
  // A printer that gives no margins of its own gets those a printed text document has.
  if (printer.pageLayout().margins(QPageLayout::Millimeter).isNull()) {
    printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
  }
  QPainter painter;
  if (!painter.begin(&printer)) {
    return 0;
  }
  const std::vector<PrintedLine> lines = PrintedLines(document, base);
  const double width = painter.device()->width();
  ScaledFonts fonts(FittingScale(lines, width, &printer), &printer);
  // The page number at the foot of the page, below the report's lines.
  const ScaledFonts::Entry &numberFont = fonts[base];
  const double bottom = painter.device()->height() - numberFont.metrics.lineSpacing();
  int page = 1;
  const auto number = [&] {
    painter.setFont(numberFont.scaled);
    painter.drawText(QRectF(0, bottom, width, numberFont.metrics.lineSpacing()),
                     Qt::AlignRight | Qt::AlignBottom, QString::number(page));
  };
  double y = 0;
  for (const PrintedLine &line : lines) {
    double ascent = fonts[line.font].metrics.ascent();
    double height = fonts[line.font].metrics.lineSpacing();
    for (const auto &[text, font] : line.pieces) {
      const QFontMetricsF &metrics = fonts[font].metrics;
      ascent = std::max(ascent, metrics.ascent());
      height = std::max(height, metrics.lineSpacing());
    }
    if (y > 0 && y + height > bottom) {
      number();
      if (!printer.newPage()) {
        break;
      }
      ++page;
      y = 0;
    }
    double x = 0;
    for (const auto &[text, font] : line.pieces) {
      const ScaledFonts::Entry &piece = fonts[font];
      painter.setFont(piece.scaled);
      painter.drawText(QPointF(x, y + ascent), text);
      x += piece.metrics.horizontalAdvance(text);
    }
    y += height;
  }
  number();
  painter.end();
  return page;
}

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

int CRptView::PrintReport(QPrinter &printer) {
  return quenby::PrintReport(*m_text->document(), m_text->font(), printer);
}

void CRptView::OnFilePrint() {
  QPrinter printer(QPrinter::HighResolution);
  if (CQBPrintSetup::RunPrintDialog(printer, this)) {
    PrintReport(printer);
  }
}

void CRptView::OnFilePrintPreview() {
  CQBPrintSetup::RunPreview([this](QPrinter &printer) { PrintReport(printer); }, this);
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
