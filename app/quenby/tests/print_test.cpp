// Printing a points document from the program: File -> Print through the print dialog onto
// the printer chosen there, Print Preview over the same pages, and the choice of Print
// Setup kept for the rest of the session.
#include "app.h"
#include "fixture.h"
#include "pdf_text.h"

#include <quillary/mdiframe.h>
#include <quillary/printsetup.h>
#include <quillary/view.h>

#include <QApplication>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <cstdio>
#include <optional>

namespace {

using quenby_test::MediaBox;
using quenby_test::PageText;
using quenby_test::PdfPages;
using quenby_test::QuenbyTest;
using quenby_test::Slurp;
using quenby_test::Spit;

constexpr int kRows = 250;

// The descriptor of row r (0-based): "ROW001" to "ROW250".
std::string RowTag(long row) {
  char tag[24];
  std::snprintf(tag, sizeof tag, "ROW%03ld", row + 1);
  return tag;
}

class PrintTest : public QuenbyTest {
protected:
  void SetUp() override {
    QuenbyTest::SetUp();
    UseIni("[System]\r\nFiletypes=PointsFile\r\n[PointsFile]\r\nDLL=libnimbrel.so\r\n");
    std::string text;
    for (long r = 0; r < kRows; ++r) {
      char fields[80];
      std::snprintf(fields, sizeof fields, "%ld,%ld.25,%ld.5,10,", 1001 + r, 5000 + r, 6000 + r);
      text += fields + RowTag(r) + "\r\n";
    }
    points = home + "/site.pts";
    Spit(points, text);
    CQBPrintSetup::Reset();
  }
  void TearDown() override {
    CQBPrintSetup::SetPresenter({});
    CQBPrintSetup::Reset();
    QuenbyTest::TearDown();
  }
  // The print dialog answered OK, printing to `pdf` when it is given.
  void PrintTo(const std::string& pdf, bool ok = true) {
    presenter.print = [pdf, ok, this](QPrintDialog& dialog) {
      shownPrinter = dialog.printer();
      orientation = dialog.printer()->pageLayout().orientation();
      if (!pdf.empty()) {
        if (orientation == QPageLayout::Portrait) {
          dialog.printer()->setPageSize(QPageSize(QPageSize::A4));
        }
        dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog.printer()->setOutputFileName(QString::fromStdString(pdf));
      }
      return ok;
    };
    CQBPrintSetup::SetPresenter(presenter);
  }

  std::string points;
  QBPrintPresenter presenter;
  QPrinter* shownPrinter = nullptr;
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
};

TEST_F(PrintTest, PrintPreviewAndSetupShareTheLayoutAndTheSessionKeepsTheChoice) {
  CQuenbyApp app;
  ASSERT_TRUE(app.InitInstance({points}));
  CMainFrame& frame = *app.GetMainFrame();
  CQBView* view = frame.GetActiveView();
  ASSERT_NE(view, nullptr);
  ASSERT_GE(view->GetGrid()->GetNumberRows(), kRows);

  // File -> Print, printed to a PDF file chosen in the dialog.
  const std::string portrait = dir + "/portrait.pdf";
  PrintTo(portrait);
  ASSERT_TRUE(frame.OnCommand(QB_ID_FILE_PRINT));
  ASSERT_NE(shownPrinter, nullptr);
  const std::vector<QBPrintPage> pages = view->GetPrintPages();
  ASSERT_GT(pages.size(), 2u);
  EXPECT_EQ(PdfPages(portrait), static_cast<int>(pages.size()));
  EXPECT_NEAR(MediaBox(portrait).second, 297 / 25.4 * 72, 1);
  EXPECT_EQ(pages.front().firstRow, 0);
  EXPECT_EQ(pages.back().lastRow, view->GetGrid()->GetNumberRows() - 1);
  EXPECT_EQ(pages.front().lastCol, view->GetGrid()->GetNumberCols() - 1);  // one band of columns
  // Each row on the page the layout gave it.
  const auto first = PageText(portrait, 1);
  if (first) {
    EXPECT_NE(first->find(RowTag(0)), std::string::npos) << *first;
    EXPECT_NE(first->find(RowTag(pages[0].lastRow)), std::string::npos);
    EXPECT_EQ(first->find(RowTag(pages[1].firstRow)), std::string::npos);
    const std::string second = *PageText(portrait, 2);
    EXPECT_NE(second.find(RowTag(pages[1].firstRow)), std::string::npos) << second;
    const std::string last = *PageText(portrait, static_cast<int>(pages.size()));
    EXPECT_NE(last.find(RowTag(kRows - 1)), std::string::npos) << last;
    EXPECT_EQ(last.find(RowTag(0)), std::string::npos);
  }

  // Print Preview: the preview dialog shows the pages of the same layout.
  int previewPages = -1;
  presenter.preview = quenby_test::CountPreviewPages(&previewPages);
  CQBPrintSetup::SetPresenter(presenter);
  ASSERT_TRUE(frame.OnCommand(QB_ID_FILE_PRINT_PREVIEW));
  EXPECT_EQ(previewPages, static_cast<int>(pages.size()));
  EXPECT_FALSE(view->IsPrinting());

  // Print Setup opens on the session's printer; landscape is kept for the next print.
  QPageSize setupPage;
  presenter.pageSetup = [&](QPageSetupDialog& dialog) {
    setupPage = dialog.printer()->pageLayout().pageSize();
    dialog.printer()->setPageOrientation(QPageLayout::Landscape);
    return true;
  };
  CQBPrintSetup::SetPresenter(presenter);
  ASSERT_TRUE(frame.OnCommand(57606));
  EXPECT_EQ(setupPage.id(), QPageSize::A4);
  const std::string landscape = dir + "/landscape.pdf";
  PrintTo(landscape);
  ASSERT_TRUE(frame.OnCommand(QB_ID_FILE_PRINT));
  EXPECT_EQ(orientation, QPageLayout::Landscape);
  const std::vector<QBPrintPage> wide = view->GetPrintPages();
  EXPECT_GT(wide.size(), pages.size());  // fewer rows to a page
  EXPECT_EQ(PdfPages(landscape), static_cast<int>(wide.size()));
  // A4 on its side: 297 mm by 210 mm.
  const auto [width, height] = MediaBox(landscape);
  EXPECT_NEAR(width, 297 / 25.4 * 72, 1);
  EXPECT_NEAR(height, 210 / 25.4 * 72, 1);

  // Cancel in the print dialog prints nothing.
  const std::string cancelled = dir + "/cancelled.pdf";
  PrintTo(cancelled, false);
  ASSERT_TRUE(frame.OnCommand(QB_ID_FILE_PRINT));
  EXPECT_FALSE(std::filesystem::exists(cancelled));
  EXPECT_TRUE(sink.Texts().empty());
  app.ExitInstance();
  if (!first)
    GTEST_SKIP()
        << "pdftotext is not installed (package poppler-utils): the rows' pages are not checked";
}

} // namespace
