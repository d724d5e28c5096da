// What a printed PDF file holds: its pages, the first page's size and the text of a page
// read back with pdftotext; and the page count Print Preview shows.
#pragma once

#include "fixture.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace quenby_test {

inline int PdfPages(const std::string &path) {
  const std::string pdf = Slurp(path);
  int count = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1)) {
    if (pdf.compare(at, 12, "/Type /Pages") != 0) {
      ++count;
    }
  }
  return count;
}

// Width and height of the first page's media box, in points.
inline std::pair<double, double> MediaBox(const std::string &path) {
  const std::string pdf = Slurp(path);
  const size_t at = pdf.find("/MediaBox [");
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (at == std::string::npos ||
      std::sscanf(pdf.c_str() + at + 11, "%lf %lf %lf %lf", &x0, &y0, &x1, &y1) != 4) {
    return {0, 0};
  }
  return {x1 - x0, y1 - y0};
}

// pdftotext's output for pages `first` to `last` (1-based; 0 for the last page) with the
// options given; none where the tool is not installed.
inline std::optional<std::string> PdfToText(const std::string &pdf, int first, int last,
                                            const QStringList &options = {}) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  if (tool.isEmpty()) {
    return std::nullopt;
  }
  QStringList arguments = options;
  arguments << QStringLiteral("-f") << QString::number(first);
  if (last > 0) {
    arguments << QStringLiteral("-l") << QString::number(last);
  }
  arguments << QString::fromStdString(pdf) << QStringLiteral("-");
  QProcess run;
  run.start(tool, arguments);
  if (!run.waitForFinished(30000) || run.exitCode() != 0) {
    ADD_FAILURE() << "pdftotext failed on " << pdf;
    return std::string();
  }
  return run.readAllStandardOutput().toStdString();
}

// The text of one page (1-based).
inline std::optional<std::string> PageText(const std::string &pdf, int page) {
  return PdfToText(pdf, page, page);
}

// A preview presenter that shows the dialog, puts its page count into `pages` and closes it.
inline std::function<void(QPrintPreviewDialog &)> CountPreviewPages(int *pages) {
  return [pages](QPrintPreviewDialog &dialog) {
    dialog.show();
    QApplication::processEvents();
    if (auto *widget = dialog.findChild<QPrintPreviewWidget *>())
      *pages = widget->pageCount();
    dialog.close();
  };
}

} // namespace quenby_test
