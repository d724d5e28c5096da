// The file report of the shipped sample as a user sees it, and its window: the program's
// menus and toolbar stay, File > Print, Print Preview and Save As work on the report, and
// closing a report not saved asks as a document does.
#include "app.h"
#include "fixture.h"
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
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTextEdit>
#include <QToolBar>

#include <csignal>
#include <ctime>
#include <filesystem>

#include <sys/resource.h>

namespace {

using platform::FileDialogAnswer;
using platform::MessageResult;
using quenby_test::InstallDir;
using quenby_test::Slurp;

int ChooseBoth(CFileReportDlg& dialog) {
  dialog.OnBrowseSource();
  dialog.OnBrowseTemplate();
  return dialog.OnOK() ? QB_IDOK : QB_IDCANCEL;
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

// The program's Save As dialog, when it opens, gets `path` as its file name and OK.
void AnswerTheSaveAsDialog(const std::string& path) {
  quenby_test::WhenShown<CQBFileDialog>([path](CQBFileDialog *dialog) {
    dialog->selectFile(QString::fromStdString(path));
    ASSERT_NE(dialog->GetFileNameEdit(), nullptr);
    EXPECT_EQ(dialog->GetFileNameEdit()->text().toStdString(), std::filesystem::path(path).filename().string());
    dialog->accept();
  });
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
  presenter.preview = [&](QPrintPreviewDialog& dialog) {
    dialog.show();
    QApplication::processEvents();
    if (auto* widget = dialog.findChild<QPrintPreviewWidget*>())
      previewPages = widget->pageCount();
    dialog.close();
  };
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
