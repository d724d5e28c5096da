// The printer of the run: what Print Setup and the print dialog chose (printer or output
// file, paper, orientation) stays for every later print and preview until the program ends.
// The three dialogs run through one presenter, which tests replace.
#pragma once

#include <quillary.h>

#include <functional>

class QPageSetupDialog;
class QPrintDialog;
class QPrintPreviewDialog;
class QPrinter;
class QWidget;

// Each member runs its dialog modally and answers true for OK; an empty member runs the
// dialog itself.
struct QBPrintPresenter {
  std::function<bool(QPrintDialog&)> print;
  std::function<bool(QPageSetupDialog&)> pageSetup;
  std::function<void(QPrintPreviewDialog&)> preview;
};

class QUILLARY_API CQBPrintSetup {
public:
  // The session's choice put on a printer (nothing before the first choice).
  static void ApplyTo(QPrinter& printer);
  // The printer's choice becomes the session's.
  static void Keep(const QPrinter& printer);
  // Print Setup: the page setup dialog over the session's page; OK keeps the page (paper,
  // orientation) for the prints that follow.
  static bool RunPageSetup(QWidget* parent);
  // The print dialog over `printer` (which gets the session's choice first); OK keeps it.
  static bool RunPrintDialog(QPrinter& printer, QWidget* parent);
  // The preview dialog over the session's printer, its pages drawn by `paint`.
  static void RunPreview(const std::function<void(QPrinter&)>& paint, QWidget* parent);

  static void SetPresenter(QBPrintPresenter presenter);
  // Forgets the session's choice.
  static void Reset();
};
