/*
 * Carries the user's printer and page choice from one print job to the next within the running
 * program. The choice lives in one static session; each dialog works on a QPrinter that is first
 * filled from it. The print dialog stores printer and page back when accepted, page setup stores
 * the page alone, and the preview stores nothing.
 */
#include <quillary/printsetup.h>

#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <optional>

namespace {

// The printer chosen in the print dialog, and the page chosen in either dialog.
struct SessionPrinter {
  bool chosen = false;
  QString printerName;
  QPrinter::OutputFormat format = QPrinter::NativeFormat;
  QString outputFile;
  std::optional<QPageLayout> layout;
};

SessionPrinter& Session() {
  static SessionPrinter session;
  return session;
}

// Callbacks that, where set, are called with the prepared dialog in place of its exec().
QBPrintPresenter& Presenter() {
  static QBPrintPresenter presenter;
  return presenter;
}

} // namespace

// Without an accepted print dialog the printer keeps its own default, but a page from page setup
// still applies. The layout goes last so that it lands on the printer or output format just
// selected.
void CQBPrintSetup::ApplyTo(QPrinter& printer) {
  const SessionPrinter& session = Session();
  if (session.chosen) {
    if (session.format == QPrinter::NativeFormat && !session.printerName.isEmpty()) {
      printer.setPrinterName(session.printerName);
    } else {
      printer.setOutputFormat(session.format);
      printer.setOutputFileName(session.outputFile);
    }
  }
  if (session.layout && session.layout->isValid()) {
    printer.setPageLayout(*session.layout);
  }
}

void CQBPrintSetup::Keep(const QPrinter& printer) {
  SessionPrinter& session = Session();
  session.chosen = true;
  session.printerName = printer.printerName();
  session.format = printer.outputFormat();
  session.outputFile = printer.outputFileName();
  session.layout = printer.pageLayout();
}

bool CQBPrintSetup::RunPageSetup(QWidget* parent) {
  // The page only: the printer stays the one the print dialog chose.
  QPrinter printer(QPrinter::HighResolution);
  if (const auto& layout = Session().layout; layout && layout->isValid()) {
    printer.setPageLayout(*layout);
  }
  QPageSetupDialog dialog(&printer, parent);
  const bool ok = Presenter().pageSetup ? Presenter().pageSetup(dialog) : dialog.exec() == QDialog::Accepted;
  if (ok) {
    // Leaves chosen as it was, so accepting a page does not pin a printer in ApplyTo.
    Session().layout = printer.pageLayout();
  }
  return ok;
}

// A cancelled dialog leaves the session as it was, though the caller's printer has already been
// given the session's settings.
bool CQBPrintSetup::RunPrintDialog(QPrinter& printer, QWidget* parent) {
  ApplyTo(printer);
  QPrintDialog dialog(&printer, parent);
  const bool ok = Presenter().print ? Presenter().print(dialog) : dialog.exec() == QDialog::Accepted;
  if (ok) {
    Keep(printer);
  }
  return ok;
}

void CQBPrintSetup::RunPreview(const std::function<void(QPrinter&)>& paint, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  ApplyTo(printer);
  QPrintPreviewDialog dialog(&printer, parent);
  // Holding paint by reference is enough: the dialog is local, and the connection ends with it
  // before this call returns. The signal can come more than once, so paint must be repeatable.
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&paint](QPrinter* target) {
    if (target) {
      paint(*target);
    }
  });
  if (Presenter().preview) {
    Presenter().preview(dialog);
  } else {
    dialog.exec();
  }
}

void CQBPrintSetup::SetPresenter(QBPrintPresenter presenter) { Presenter() = std::move(presenter); }

// Forgets printer and page; the presenter stays set.
void CQBPrintSetup::Reset() { Session() = SessionPrinter(); }
