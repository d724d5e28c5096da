// The file report of the shipped sample as a user sees it, and its window: the program's
// menus and toolbar stay, File > Print, Print Preview and Save As work on the report, and
// closing a report not saved asks as a document does.
#include "app.h"
#include "fixture.h"
#include "pdf_text.h"
#include "report_output.h"

#include <platform/file_dialogs.h>
#include <quillary/filedialog.h>
#include <quillary/mdiframe.h>
#include <quillary/printsetup.h>
#include <quillary/view.h>
#include <scrivel/report_dialogs.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include <sys/resource.h>

namespace {

using platform::FileDialogAnswer;
using platform::MessageResult;
using quenby_test::AnswerTheSaveAsDialog;
using quenby_test::InstallDir;
using quenby_test::Slurp;

int ChooseBoth(CFileReportDlg& dialog) {
  dialog.OnBrowseSource();
  dialog.OnBrowseTemplate();
  return dialog.OnOK() ? QB_IDOK : QB_IDCANCEL;
}

// The shipped design area and staking job in the Stakeout Report dialog, then OK.
int ChooseTheSampleStakeout(CStakeoutReportDlg &dialog) {
  dialog.SetArea(QUENBY_SAMPLES "/DESIGN.ARE");
  dialog.SetJob(QUENBY_SAMPLES "/STAKE.JOB");
  dialog.SetComment("Lot 7");
  return dialog.OnOK() ? QB_IDOK : QB_IDCANCEL;
}

// The words of a text, each with the number of times it stands there.
std::map<std::string, int> Words(const std::string &text) {
  std::map<std::string, int> words;
  std::istringstream in(text);
  for (std::string word; in >> word;)
    ++words[word];
  return words;
}

// The words of `shown` that `printed` lacks, or holds fewer times.
std::vector<std::string> Missing(const std::string &shown, const std::string &printed) {
  std::map<std::string, int> have = Words(printed);
  std::vector<std::string> missing;
  for (const auto &[word, count] : Words(shown))
    if (have[word] < count)
      missing.push_back(word);
  return missing;
}

// The left and right edges, in points, of every word pdftotext finds on the pages.
std::vector<std::pair<double, double>> WordEdges(const std::string &bbox) {
  static const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)")re");
  std::vector<std::pair<double, double>> edges;
  for (auto it = std::sregex_iterator(bbox.begin(), bbox.end(), word); it != std::sregex_iterator();
       ++it)
    edges.emplace_back(std::stod((*it)[1].str()), std::stod((*it)[2].str()));
  return edges;
}

// The action of command `id` among `actions` and their popups.
QAction* FindAction(const QList<QAction*>& actions, int id) {
  for (QAction* action : actions) {
    if (action->data().toInt() == id && !action->menu())
      return action;
    if (QMenu* sub = action->menu()) {
      if (QAction* found = FindAction(sub->actions(), id))
        return found;
    }
  }
  return nullptr;
}

std::string Spaces(int n) { return std::string(static_cast<size_t>(n), ' '); }

// The report of survey.raw with RawReport.qbr, worked out from the file and the template:
// columns of 12, 14, 12, 14, 14 and 14 characters start at 0, 12, 26, 38, 52 and 66; a
// right-justified text ends at its column's end; a decimal number puts its point at the
// column's width less the largest precision of that column and section less one, and ends
// one blank after its last text. The station lines follow the header 10 lines on (line 11
// less line 1), the data 8 lines after the last station line (21 less 13), each data line
// one line below the one before; the first observation of the set-up prints the heading and
// a blank line, the foresight (FS) and the side shot (3) a line each.
std::string SurveyReport(const std::string& date) {
  const std::string header = "Job:" + Spaces(8) + "ROAD1" + Spaces(21) + "Date:" + Spaces(9) + date + " ";
  const std::string station = "Station:" + Spaces(4) + "ST1" + Spaces(13) + "Inst. ht.:" + Spaces(8) + "1.500 ";
  const std::string position = "Northing:" + Spaces(9) + "1000.000" + Spaces(4) + "Easting:" + Spaces(5) +
                               "2000.000" + Spaces(5) + "Elevation:" + Spaces(7) + "100.000 ";
  const std::string backsight = "Backsight:" + Spaces(2) + "BS1" + Spaces(15) + "Hz ref.:" + Spaces(8) + "0.0000 ";
  const std::string heading = "Point" + Spaces(7) + "Code" + Spaces(12) + "Target ht." + Spaces(2) +
                              "Horiz. angle" + Spaces(2) + "Zenith angle" + Spaces(3) + "Slope dist. ";
  const std::string p101 = "101" + Spaces(9) + "TREE" + Spaces(17) + "1.600" + Spaces(6) + "123.4560" + Spaces(7) +
                           "90.1234" + Spaces(8) + "25.123 ";
  const std::string p102 = "102" + Spaces(9) + "Stra\xDF" "e M\xFChle" + Spaces(9) + "1.700" + Spaces(6) + "200.0000" +
                           Spaces(7) + "89.5000" + Spaces(8) + "30.000 ";
  return header + "\n" + std::string(10, '\n') + station + "\n" + position + "\n" + backsight + "\n" +
         std::string(8, '\n') + "\n" + heading + "\n" + " " + "\n" + p101 + "\n" + p102;
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  char text[64] = {};
  std::strftime(text, sizeof text, "%a, %b %d, %Y", std::localtime(&now));
  return text;
}

std::string CrLf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}

class ReportWindowTest : public quenby_test::QuenbyTest {
protected:
  void SetUp() override {
    QuenbyTest::SetUp();
    UseIni(Slurp(InstallDir() + "OV Fenwray.ini"));
    std::filesystem::current_path(home);
    CQBPrintSetup::Reset();
  }
  void TearDown() override {
    CFileReportDlg::SetPresenter(nullptr);
    CStakeoutReportDlg::SetPresenter(nullptr);
    CQBPrintSetup::SetPresenter({});
    CQBPrintSetup::Reset();
    QuenbyTest::TearDown();
  }
  // Reports > File Report through the menu bar's own action; the report's document.
  CRptDocument* FileReport(CMainFrame& frame, const std::string& source, const std::string& qbr) {
    CFileReportDlg::SetPresenter(&ChooseBoth);
    files.Script({FileDialogAnswer::Chosen(source, "source"), FileDialogAnswer::Chosen(qbr, "template")});
    QAction* command = FindAction(frame.menuBar()->actions(), CMainFrame::ID_FILE_REPORT);
    EXPECT_NE(command, nullptr);
    if (!command)
      return nullptr;
    command->trigger();
    CQBMDIChildWnd* child = frame.MDIGetActive();
    return child ? dynamic_cast<CRptDocument*>(child->GetActiveDocument()) : nullptr;
  }

  // File > Print of the active report onto `size`, portrait, with margins of 15 mm, into a
  // PDF file; then File > Print Preview on the same page. Every word of the window's text is
  // on a page, within the margins, and the preview has as many pages as the PDF file.
  void PrintsWhole(CMainFrame &frame, const std::string &name, QPageSize::PageSizeId size,
                   double widthPt, double heightPt) {
    SCOPED_TRACE(name);
    auto *view = dynamic_cast<CRptView *>(frame.GetActiveView());
    ASSERT_NE(view, nullptr);
    const std::string pdf = dir + "/" + name + ".pdf";
    QBPrintPresenter presenter;
    presenter.print = [&](QPrintDialog &dialog) {
      QPrinter &printer = *dialog.printer();
      printer.setPageSize(QPageSize(size));
      printer.setPageOrientation(QPageLayout::Portrait);
      printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(pdf));
      return true;
    };
    int previewPages = -1;
    presenter.preview = quenby_test::CountPreviewPages(&previewPages);
    CQBPrintSetup::SetPresenter(presenter);
    FindAction(frame.menuBar()->actions(), QB_ID_FILE_PRINT)->trigger();
    const auto [width, height] = quenby_test::MediaBox(pdf);
    EXPECT_NEAR(width, widthPt, 1);
    EXPECT_NEAR(height, heightPt, 1);
    const int pages = quenby_test::PdfPages(pdf);
    EXPECT_GE(pages, 1);
    FindAction(frame.menuBar()->actions(), QB_ID_FILE_PRINT_PREVIEW)->trigger();
    EXPECT_EQ(previewPages, pages);

    const std::optional<std::string> printed = quenby_test::PdfToText(pdf, 1, 0);
    if (!printed)
      GTEST_SKIP() << "pdftotext is not installed (package poppler-utils)";
    const std::string shown = view->GetTextBox()->toPlainText().toStdString();
    EXPECT_EQ(Missing(shown, *printed), std::vector<std::string>{}) << *printed;
    // 15 mm is 42.52 points.
    const auto edges = WordEdges(*quenby_test::PdfToText(pdf, 1, 0, {QStringLiteral("-bbox")}));
    ASSERT_GE(edges.size(), Words(shown).size());
    double leftmost = widthPt, rightmost = 0;
    for (const auto &[left, right] : edges) {
      leftmost = std::min(leftmost, left);
      rightmost = std::max(rightmost, right);
    }
    EXPECT_GE(leftmost, 42.52 - 0.5);
    EXPECT_LE(rightmost, widthPt - 42.52 + 0.5);
  }

  platform::ScriptedFileDialogs files;
  platform::ScopedFileDialogs scopedFiles{files};
};

TEST_F(ReportWindowTest, TheSurveyReportHoldsEveryObservationEachFieldInItsColumn) {
  CQuenbyApp app;
  ASSERT_TRUE(app.InitInstance({}));
  CRptDocument* report = FileReport(*app.GetMainFrame(), QUENBY_SAMPLES "/survey.raw", InstallDir() + "RawReport.qbr");
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->GetReportOutput().GetText(), SurveyReport(Today()));
  EXPECT_TRUE(sink.Texts().empty());
  app.ExitInstance();
}

// A4 is 210 mm by 297 mm (595.28 by 841.89 points), Letter 8.5 by 11 inches (612 by 792).
TEST_F(ReportWindowTest, PrintedReportsHoldEveryFieldOnA4AndLetter) {
  CQuenbyApp app;
  ASSERT_TRUE(app.InitInstance({}));
  CMainFrame &frame = *app.GetMainFrame();
  frame.show();
  ASSERT_NE(FileReport(frame, QUENBY_SAMPLES "/survey.raw", InstallDir() + "RawReport.qbr"),
            nullptr);
  PrintsWhole(frame, "survey-a4", QPageSize::A4, 595.28, 841.89);
  PrintsWhole(frame, "survey-letter", QPageSize::Letter, 612, 792);

  CStakeoutReportDlg::SetPresenter(&ChooseTheSampleStakeout);
  FindAction(frame.menuBar()->actions(), CMainFrame::ID_STAKEOUT_REPORT)->trigger();
  auto *stakeout = dynamic_cast<CRptView *>(frame.GetActiveView());
  ASSERT_NE(stakeout, nullptr);
  // The columns the printed page lost before.
  const std::string shown = stakeout->GetTextBox()->toPlainText().toStdString();
  for (const char *heading : {"East", "Cut", "Fill"})
    EXPECT_NE(shown.find(heading), std::string::npos) << shown;
  PrintsWhole(frame, "stakeout-a4", QPageSize::A4, 595.28, 841.89);
  PrintsWhole(frame, "stakeout-letter", QPageSize::Letter, 612, 792);

  // A report of many pages: each line on one page, the pages the same in Print Preview.
  std::string raw = Slurp(QUENBY_SAMPLES "/survey.raw");
  raw = raw.substr(0, raw.find("61=FS"));
  for (int i = 0; i < 150; ++i)
    raw += "61=3\r\n5=" + std::to_string(200 + i) + "\r\n4=SIDE SHOT " + std::to_string(i) +
           "\r\n6=1.500\r\n7=12.3456\r\n8=90.0000\r\n9=" + std::to_string(10 + i) + ".250\r\n";
  quenby_test::Spit(home + "/long.raw", raw);
  ASSERT_NE(FileReport(frame, home + "/long.raw", InstallDir() + "RawReport.qbr"), nullptr);
  PrintsWhole(frame, "long-a4", QPageSize::A4, 595.28, 841.89);
  EXPECT_GT(quenby_test::PdfPages(dir + "/long-a4.pdf"), 2);
  EXPECT_TRUE(sink.Texts().empty()) << ::testing::PrintToString(sink.Texts());
  app.ExitInstance();
}

TEST_F(ReportWindowTest, AReportWindowKeepsTheMenusPrintsSavesAndAsksBeforeItGoes) {
  CQuenbyApp app;
  ASSERT_TRUE(app.InitInstance({}));
  CMainFrame& frame = *app.GetMainFrame();
  frame.show();
  CRptDocument* report = FileReport(frame, QUENBY_SAMPLES "/survey.raw", InstallDir() + "RawReport.qbr");
  ASSERT_NE(report, nullptr);
  CQBMDIChildWnd* window = frame.MDIGetActive();
  ASSERT_NE(window, nullptr);
  const std::string text = report->GetReportOutput().GetText();
  EXPECT_TRUE(report->IsModified());

  // The menu bar and the toolbar of the program, with the report's commands in them.
  QStringList titles;
  for (QAction* top : frame.menuBar()->actions())
    titles << top->text().remove(QLatin1Char('&'));
  EXPECT_EQ(titles, (QStringList{"File", "Edit", "View", "Reports", "Window", "Help"}));
  frame.UpdateCommandStates();
  for (int id : std::initializer_list<int>{57603, 57604, QB_ID_FILE_PRINT, QB_ID_FILE_PRINT_PREVIEW, QB_ID_FILE_PRINT_SETUP, 57602,
                 CMainFrame::ID_FILE_REPORT, QB_ID_EDIT_SELECT_ALL}) {
    QAction* action = FindAction(frame.menuBar()->actions(), id);
    ASSERT_NE(action, nullptr) << id;
    EXPECT_TRUE(action->isEnabled()) << id;
  }
  ASSERT_TRUE(frame.GetToolBar()->isVisible());
  for (int id : std::initializer_list<int>{57603, QB_ID_FILE_PRINT}) {
    QAction* button = FindAction(frame.GetToolBar()->actions(), id);
    ASSERT_NE(button, nullptr) << id;
    EXPECT_TRUE(button->isEnabled()) << id;
  }
  // Ctrl+S and Ctrl+P are the report's too.
  QAction* save = FindAction(frame.menuBar()->actions(), 57603);
  QAction* print = FindAction(frame.menuBar()->actions(), QB_ID_FILE_PRINT);
  EXPECT_EQ(save->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
  EXPECT_EQ(print->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));

  // Edit > Select All, then Copy: the whole report.
  FindAction(frame.menuBar()->actions(), QB_ID_EDIT_SELECT_ALL)->trigger();
  auto* view = dynamic_cast<CRptView*>(frame.GetActiveView());
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->GetTextBox()->textCursor().hasSelection());

  // File > Print, to a PDF file chosen in the print dialog.
  const std::string pdf = dir + "/report.pdf";
  QBPrintPresenter presenter;
  bool printShown = false;
  presenter.print = [&](QPrintDialog& dialog) {
    printShown = true;
    dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog.printer()->setOutputFileName(QString::fromStdString(pdf));
    return true;
  };
  int previewPages = -1;
  presenter.preview = quenby_test::CountPreviewPages(&previewPages);
  CQBPrintSetup::SetPresenter(presenter);
  print->trigger();
  EXPECT_TRUE(printShown);
  EXPECT_EQ(Slurp(pdf).rfind("%PDF", 0), 0u);
  // File > Print Preview: the report's page.
  FindAction(frame.menuBar()->actions(), QB_ID_FILE_PRINT_PREVIEW)->trigger();
  EXPECT_EQ(previewPages, 1);

  // File > Save As: the text with CR LF line ends, and the window takes the file's name.
  const std::string kept = home + "/survey report.txt";
  AnswerTheSaveAsDialog(kept);
  FindAction(frame.menuBar()->actions(), 57604)->trigger();
  EXPECT_EQ(Slurp(kept), CrLf(text));
  EXPECT_FALSE(report->IsModified());
  EXPECT_EQ(report->GetPathName(), kept);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("survey report.txt"));
  // Nothing of the writing is left beside it.
  for (const auto& entry : std::filesystem::directory_iterator(home)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "survey report.txt" || name.find("survey report") == std::string::npos) << name;
  }

  // A save the system refuses (a file-size limit below the report's): the message names the
  // file and the reason, nothing is left of the new file, and the report stays unsaved.
  const std::string big = home + "/big.txt";
  AnswerTheSaveAsDialog(big);
  report->SetModifiedFlag(true);
  {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    FindAction(frame.menuBar()->actions(), 57604)->trigger();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldSignal);
  }
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{"File save failed.\ncannot write " + big + ": File too large"});
  EXPECT_FALSE(std::filesystem::exists(big));
  EXPECT_TRUE(report->IsModified());
  EXPECT_EQ(report->GetPathName(), kept);

  // Closing a report not saved asks: Cancel keeps it open, No lets it go.
  sink.Clear();
  sink.Script({MessageResult::Cancel});
  FindAction(frame.menuBar()->actions(), 57602)->trigger();
  QApplication::processEvents();
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Save changes to survey report.txt?"});
  ASSERT_EQ(frame.GetMdiArea()->subWindowList().size(), 1);
  sink.Script({MessageResult::No});
  FindAction(frame.menuBar()->actions(), 57602)->trigger();
  EXPECT_TRUE(quenby_test::WaitFor([&] { return frame.GetMdiArea()->subWindowList().isEmpty(); }));
  EXPECT_EQ(sink.Texts().size(), 2u);
  // The program's own menus again.
  EXPECT_NE(FindAction(frame.menuBar()->actions(), CMainFrame::ID_OPEN_INSTRUMENT), nullptr);
  app.ExitInstance();
}

TEST_F(ReportWindowTest, ASavedReportClosesWithoutAQuestion) {
  CQuenbyApp app;
  ASSERT_TRUE(app.InitInstance({}));
  CMainFrame& frame = *app.GetMainFrame();
  CRptDocument* report = FileReport(frame, QUENBY_SAMPLES "/DESIGN.ARE", InstallDir() + "AreaReport.qbr");
  ASSERT_NE(report, nullptr);
  // Ctrl+S on a report never saved asks for a name, as Save As does.
  const std::string kept = home + "/design.txt";
  AnswerTheSaveAsDialog(kept);
  ASSERT_TRUE(frame.OnCommand(57603));
  EXPECT_EQ(Slurp(kept), CrLf(report->GetReportOutput().GetText()));
  FindAction(frame.menuBar()->actions(), 57602)->trigger();
  EXPECT_TRUE(quenby_test::WaitFor([&] { return frame.GetMdiArea()->subWindowList().isEmpty(); }));
  EXPECT_TRUE(sink.Texts().empty());
  app.ExitInstance();
}

} // namespace
