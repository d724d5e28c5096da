// What the build ships, tried as a new user would: the INI file beside the program with
// its seven document types, the sample files of examples/files, the file-report templates,
// the document menus, disk names that start with "com", and the tree.
#include "app.h"
#include "fixture.h"
#include "ini_update.h"
#include "pdf_text.h"
#include "report_output.h"
#include "splash.h"

#include <ludden.h>
#include <platform/file_dialogs.h>
#include <quillary/mdiframe.h>
#include <quillary/printsetup.h>
#include <quillary/view.h>
#include <scrivel/report_dialogs.h>
#include <tollan/tree.h>
#include <tollan/tree_ctrl.h>
#include <platform/profile.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <functional>
#include <set>

namespace {

using platform::FileDialogAnswer;
using quenby_test::Find;
using quenby_test::QuenbyTest;
using quenby_test::Slurp;
using quenby_test::Spit;
using quenby_test::WhenShown;

using quenby_test::InstallDir;

const std::string kSamples = QUENBY_SAMPLES;

std::vector<std::string> DocNames() {
  std::vector<std::string> names;
  for (const auto &t : CQBTemplateList::Instance().GetTemplates()) {
    std::string name;
    t->GetDocString(name, QB_DOC_NAME);
    names.push_back(name);
  }
  return names;
}

CQBDocTemplate *TemplateNamed(const std::string &name) {
  for (const auto &t : CQBTemplateList::Instance().GetTemplates()) {
    std::string docName;
    if (t->GetDocString(docName, QB_DOC_NAME) && docName == name)
      return t.get();
  }
  return nullptr;
}

int ChooseBoth(CFileReportDlg &dialog) {
  dialog.OnBrowseSource();
  dialog.OnBrowseTemplate();
  return dialog.OnOK() ? QB_IDOK : QB_IDCANCEL;
}

// A menu's actions by command id, through its popups.
QAction *FindAction(const QList<QAction *> &actions, int id) {
  for (QAction *action : actions) {
    if (action->data().toInt() == id)
      return action;
    if (QMenu *sub = action->menu()) {
      if (QAction *found = FindAction(sub->actions(), id))
        return found;
    }
  }
  return nullptr;
}

// Whether the menu bar holds the recent-file entry (its place or its files).
bool HasRecentFileEntry(QMenuBar *bar) {
  for (QAction *top : bar->actions()) {
    if (QMenu *menu = top->menu()) {
      for (QAction *action : menu->actions()) {
        if (action->property("qbRecentAnchor").toBool() ||
            action->property("qbRecentEntry").toBool())
          return true;
      }
    }
  }
  return false;
}

// The line of the report that starts with `start`, up to its line end.
std::string LineStarting(const std::string &text, const std::string &start) {
  size_t at = text.rfind("\n" + start);
  at = at == std::string::npos ? (text.rfind(start, 0) == 0 ? 0 : std::string::npos) : at + 1;
  if (at == std::string::npos)
    return {};
  const size_t end = text.find('\n', at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

void Type(QWidget* parent, const char* name, const QString& text) {
  auto *edit = Find<QLineEdit>(parent, name);
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

void Click(QWidget *parent, const char *name) {
  QTest::mouseClick(Find<QPushButton>(parent, name), Qt::LeftButton);
}

// In a file dialog: the name typed into its name field in `folder`, then Open.
void ChooseInFileDialog(QFileDialog* dialog, const QString& folder, const QString& name, QStringList* filters,
                        QString* startedIn) {
  *filters = dialog->nameFilters();
  *startedIn = dialog->directory().absolutePath();
  dialog->setDirectory(folder);
  auto *edit = Find<QLineEdit>(dialog, "fileNameEdit");
  QTest::keyClicks(edit, name);
  QTest::keyClick(edit, Qt::Key_Return);
}

class ShippedTest : public QuenbyTest {
protected:
  void SetUp() override {
    QuenbyTest::SetUp();
    // The INI the build wrote, taken as it is; the program writes its working directory
    // back into this copy.
    const std::string built = Slurp(InstallDir() + "OV Fenwray.ini");
    ASSERT_FALSE(built.empty());
    UseIni(built);
    ASSERT_EQ(Slurp(ini), built);
    std::filesystem::current_path(home);
  }
  void TearDown() override {
    CFileReportDlg::SetPresenter(nullptr);
    CQBPrintSetup::SetPresenter({});
    QuenbyTest::TearDown();
  }
  // Runs Reports > File Report over `source` with `qbr`; the report's text.
  std::string FileReport(CMainFrame &frame, const std::string &source, const std::string &qbr) {
    CFileReportDlg::SetPresenter(&ChooseBoth);
    const std::string name = std::filesystem::path(source).filename().string();
    files.Script({FileDialogAnswer::Chosen(source, name), FileDialogAnswer::Chosen(qbr, "t.qbr")});
    CQBDocTemplate *rpt = TemplateNamed("RPT");
    const size_t before = rpt ? rpt->GetDocuments().size() : 0;
    EXPECT_TRUE(frame.OnCommand(CMainFrame::ID_FILE_REPORT));
    if (!rpt || rpt->GetDocuments().size() != before + 1) {
      ADD_FAILURE() << "no report from " << source << " with " << qbr;
      return {};
    }
    auto *report = dynamic_cast<CRptDocument *>(rpt->GetDocuments().back());
    return report ? report->GetReportOutput().GetText() : std::string();
  }

  // The reports open now, newest last.
  static std::vector<CRptDocument*> Reports() {
    std::vector<CRptDocument*> reports;
    for (const auto& t : CQBTemplateList::Instance().GetTemplates()) {
      for (CQBDocument* doc : t->GetDocuments()) {
        if (auto* report = dynamic_cast<CRptDocument*>(doc)) {
          reports.push_back(report);
        }
      }
    }
    return reports;
  }

  // The report's window lies inside the work area; the frame's menu bar and toolbar are
  // shown above it, on the screen.
  static void ExpectInView(CMainFrame& frame, CRptDocument* report) {
    ASSERT_FALSE(report->GetViews().empty());
    auto* view = dynamic_cast<CQBView*>(report->GetViews().front());
    ASSERT_NE(view, nullptr);
    QMdiSubWindow* window = nullptr;
    for (QWidget* w = view; w && !window; w = w->parentWidget()) {
      window = qobject_cast<QMdiSubWindow*>(w);
    }
    ASSERT_NE(window, nullptr);
    const QRect area(QPoint(0, 0), frame.GetMdiArea()->viewport()->size());
    EXPECT_TRUE(area.contains(window->geometry()))
        << "window " << window->geometry().x() << "," << window->geometry().y() << " "
        << window->geometry().width() << "x" << window->geometry().height() << " in " << area.width() << "x"
        << area.height();
    const QRect screen = frame.screen()->availableGeometry();
    for (QWidget* bar : {static_cast<QWidget*>(frame.menuBar()), static_cast<QWidget*>(frame.GetToolBar())}) {
      EXPECT_TRUE(bar->isVisible());
      const QRect global(bar->mapToGlobal(QPoint(0, 0)), bar->size());
      EXPECT_TRUE(screen.contains(global.topLeft())) << bar->metaObject()->className();
      EXPECT_LT(bar->mapTo(&frame, QPoint(0, bar->height())).y(),
                frame.GetMdiArea()->mapTo(&frame, QPoint(0, 0)).y() + 1);
    }
  }

  platform::ScriptedFileDialogs files;
  platform::ScopedFileDialogs scopedFiles{files};
};

TEST_F(ShippedTest, TheBuildsIniLoadsSevenTypesThatOpenTheSamplesAndShowInTheTree) {
  // The build's own copy, with the line ends of the program's other files, and its keys in
  // the one beside the program.
  EXPECT_EQ(Slurp(QUENBY_MADE_INI)
                .rfind("[System]\r\nFiletypes=AreaFile,RawDataFile,PointsFile,PointCodeFile,"
                       "SequenceFile,LabelFile,ReportTemplateFile\r\n\r\n[AreaFile]\r\n",
                       0),
            0u)
      << Slurp(QUENBY_MADE_INI);
  EXPECT_EQ(platform::ReadProfileString(ini, "System", "Filetypes"),
            platform::ReadProfileString(QUENBY_MADE_INI, "System", "Filetypes"));
  CQuenbyApp app;
  ASSERT_TRUE(app.InitInstance({}));
  EXPECT_TRUE(sink.Texts().empty());
  EXPECT_EQ(app.GetPlugins().size(), 7u);
  // File > New lists them in this order; the reports' own type has no name to list.
  EXPECT_EQ(DocNames(),
            (std::vector<std::string>{"ARE", "RAW", "PTS", "PCO", "UDS", "LBL", "QBR", "RPT"}));
  EXPECT_EQ(app.GetSupportedExtensions(), ".are;.raw;*.job;.pts;.pco;*.cod;.uds;.lbl;.qbr;");

  // The tree shows every extension a template takes, and what the conversion wizard writes
  // beside them (results, fieldbook, drawing, design project).
  const CTollan &manager = app.GetFileManager();
  for (const char *name : {"A.ARE", "s.raw", "S.JOB", "p.PTS", "c.pco", "C.COD", "t.uds", "l.LBL",
                           "r.qbr", "r.xyz", "f.FBK", "d.dxf", "p.pro"}) {
    EXPECT_EQ(manager.IsDocumentSupported(name), 1) << name;
  }
  EXPECT_EQ(manager.IsDocumentSupported("notes.TXT"), 0);
  for (const char *name : {"SITE7.JOB", "survey.raw", "notes.txt", "results.xyz"}) {
    Spit(home + "/" + name,
         name == std::string("notes.txt") ? "x\r\n" : Slurp(kSamples + "/" + name));
  }
  Spit(home + "/survey.fbk", "UNITS METER DMS\r\n");
  CQBTreeModel &tree = app.GetMainFrame()->GetTree()->GetModel();
  ASSERT_FALSE(tree.Roots().empty());
  CQBTreeItem *homeItem = tree.Roots().front().get();
  ASSERT_EQ(homeItem->Path(), home);
  tree.Expand(homeItem);
  std::vector<std::string> shown;
  for (const auto &child : homeItem->Children())
    shown.push_back(child->Text());
  EXPECT_EQ(shown, (std::vector<std::string>{"results.xyz", "SITE7.JOB", "survey.fbk", "survey.raw"}));

  // One sample of each type, opened by its extension into a document of its own type.
  struct Sample {
    std::string path;
    const char *type;
    const char *document;
  };
  const Sample samples[] = {
      {kSamples + "/DESIGN.ARE", "ARE", "CAREDoc"},
      {kSamples + "/survey.raw", "RAW", "CRAWDoc"},
      {kSamples + "/SITE7.JOB", "RAW", "CRAWDoc"},
      {kSamples + "/points.pts", "PTS", "CPTSDoc"},
      {kSamples + "/codes.pco", "PCO", "CVelPCodeDoc"},
      {kSamples + "/topo.uds", "UDS", "CUDSDoc"},
      {kSamples + "/labels.lbl", "LBL", "CLBLDoc"},
      {InstallDir() + "RawReport.qbr", "QBR", "CQBRDoc"},
  };
  // A chooser or message would mean a type was not recognised: it is closed and told.
  QStringList asked;
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [&asked] {
    if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
      asked << dialog->windowTitle();
      dialog->reject();
    }
  });
  guard.start(1000);
  for (const Sample &s : samples) {
    CQBDocument *doc = app.GetDocManager().OpenDocumentFile(s.path);
    ASSERT_NE(doc, nullptr) << s.path;
    EXPECT_STREQ(doc->GetRuntimeClassName(), s.document) << s.path;
    EXPECT_EQ(doc->GetDocTemplate(), TemplateNamed(s.type)) << s.path;
    EXPECT_EQ(doc->GetPathName(), s.path);
    EXPECT_GT(doc->m_dataSource.GetNumRows(), 1) << s.path;
    EXPECT_EQ(app.GetMainFrame()->GetActiveView()
                  ? app.GetMainFrame()->GetActiveView()->GetDocument()
                  : nullptr,
              doc);
  }
  guard.stop();
  EXPECT_TRUE(asked.isEmpty()) << asked.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(sink.Texts().empty());
  app.ExitInstance();
}

// Every sample opens with each shown column wide enough for its widest value, up to 40 widths
// of "X": "Design points of lot 7", "FENCE, NORTH SIDE" and "EXT,WITH,COMMAS" are not cut.
TEST_F(ShippedTest, TheSamplesOpenWithColumnsWideEnoughForTheirValues) {
  CQuenbyApp app;
  ASSERT_TRUE(app.InitInstance({}));
  const QFontMetrics metrics(QApplication::font());
  const int limit = 40 * metrics.horizontalAdvance(QLatin1Char('X'));
  std::set<std::string> seen;
  for (const char *name : {"DESIGN.ARE", "survey.raw", "SITE7.JOB", "points.pts", "codes.pco",
                           "topo.uds", "labels.lbl"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(app.GetDocManager().OpenDocumentFile(kSamples + "/" + name), nullptr);
    ASSERT_NE(app.GetMainFrame()->GetActiveView(), nullptr);
    CQBGridModel &grid = *app.GetMainFrame()->GetActiveView()->GetGrid();
    for (int col = 0; col < grid.GetNumberCols(); ++col) {
      const int width = grid.GetColWidth(col);
      for (long row = 0; width > 0 && row < grid.GetNumberRows(); ++row) {
        const std::string text = grid.QuickGetText(col, row);
        seen.insert(text);
        // The painter keeps two pixels each side.
        const int needed = metrics.horizontalAdvance(QString::fromLatin1(text)) + 4;
        EXPECT_GE(width, std::min(needed, limit)) << col << ", " << row << ": " << text;
      }
    }
  }
  for (const char *text : {"Design points of lot 7", "FENCE, NORTH SIDE", "EXT,WITH,COMMAS"})
    EXPECT_TRUE(seen.count(text)) << text;
  app.ExitInstance();
}

// Save of an unchanged JOB asks for the RAW file to write, with the name of the RAW beside the
// JOB in the real dialog's name field and its folder.
TEST_F(ShippedTest, SaveOfAnUnchangedJobProposesTheRawBesideIt) {
  platform::SetFileDialogs(nullptr); // the program's own dialogs, nothing scripted
  Spit(home + "/SITE7.JOB", Slurp(kSamples + "/SITE7.JOB"));
  CQuenbyApp app;
  ASSERT_TRUE(app.InitInstance({}));
  ASSERT_NE(app.GetDocManager().OpenDocumentFile(home + "/SITE7.JOB"), nullptr);
  QString proposed;
  QString folder;
  WhenShown<QFileDialog>([&](QFileDialog *dialog) {
    proposed = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
    folder = dialog->directory().absolutePath();
    dialog->reject();
  });
  ASSERT_TRUE(app.GetMainFrame()->OnCommand(57603));
  EXPECT_EQ(proposed, QStringLiteral("SITE7.raw"));
  EXPECT_EQ(folder.toStdString(), home);
  EXPECT_FALSE(std::filesystem::exists(home + "/SITE7.raw"));
  app.ExitInstance();
}

TEST_F(ShippedTest, DiskNamesStartingWithComOpenFromDiskOnTheCommandLineAndInFileOpen) {
  Spit(home + "/combined.raw", Slurp(kSamples + "/survey.raw"));
  Spit(home + "/compass.are", Slurp(kSamples + "/DESIGN.ARE"));
  // The INI's working directory is another folder: the name is the current folder's.
  const std::string working = dir + "/working";
  std::filesystem::create_directories(working);
  ASSERT_TRUE(platform::WriteProfileValue(ini, "System", "WorkingDirectory", working));
  CQuenbyApp app;
  ASSERT_TRUE(app.InitInstance({"combined.raw"}));
  CMainFrame &frame = *app.GetMainFrame();
  ASSERT_NE(frame.GetActiveView(), nullptr);
  CQBDocument *raw = frame.GetActiveView()->GetDocument();
  EXPECT_STREQ(raw->GetRuntimeClassName(), "CRAWDoc");
  EXPECT_EQ(raw->GetPathName(), home + "/combined.raw");
  EXPECT_EQ(CQBDocManager::WholeDiskName("COM1:\\A.ARE"), "COM1:\\A.ARE");
  EXPECT_EQ(CQBDocManager::WholeDiskName("com12:\\x.job"), "com12:\\x.job");
  // after start-up the current folder is the INI's working directory
  EXPECT_EQ(CQBDocManager::WholeDiskName("com1.raw"), working + "/com1.raw");

  // File > Open with the name typed in the dialog's folder.
  bool typed = false;
  WhenShown<QFileDialog>([&](QFileDialog *dialog) {
    dialog->setDirectory(QString::fromStdString(home));
    Find<QLineEdit>(dialog, "fileNameEdit")->setText(QStringLiteral("compass.are"));
    typed = true;
    static_cast<QDialog *>(dialog)->accept();
  });
  ASSERT_TRUE(frame.OnCommand(57601));
  EXPECT_TRUE(typed);
  CQBDocument *area = frame.GetActiveView() ? frame.GetActiveView()->GetDocument() : nullptr;
  ASSERT_NE(area, nullptr);
  EXPECT_STREQ(area->GetRuntimeClassName(), "CAREDoc");
  EXPECT_EQ(area->GetPathName(), home + "/compass.are");
  EXPECT_TRUE(sink.Texts().empty());
  app.ExitInstance();
}

TEST_F(ShippedTest, TheShippedTemplatesReportRawAndAreaFilesAndAnEditedOneReportsToo) {
  CQuenbyApp app;
  ASSERT_TRUE(app.InitInstance({}));
  CMainFrame &frame = *app.GetMainFrame();

  // Columns of 12, 14, 12, 14, 14 and 14 characters start at 0, 12, 26, 38, 52 and 66; a
  // decimal column puts its point at its width less its largest precision less one; a line
  // ends one blank after its last text. (The whole report: ReportWindowTest.)
  const std::string raw =
      FileReport(frame, PARSER_DATA "/survey.raw", InstallDir() + "RawReport.qbr");
  EXPECT_EQ(LineStarting(raw, "Job:").substr(0, 43),
            "Job:        ROAD1" + std::string(21, ' ') + "Date:");
  EXPECT_EQ(LineStarting(raw, "Station:"), "Station:    ST1             Inst. ht.:        1.500 ");
  EXPECT_EQ(LineStarting(raw, "Northing:"),
            "Northing:         1000.000    Easting:     2000.000     Elevation:       100.000 ");
  EXPECT_EQ(LineStarting(raw, "Backsight:"), "Backsight:  BS1               Hz ref.:        0.0000 ");
  EXPECT_EQ(LineStarting(raw, "Point"),
            "Point       Code            Target ht.  Horiz. angle  Zenith angle   Slope dist. ");
  // The foresight (code 2) and the side shot (code 3) make a line each.
  EXPECT_EQ(LineStarting(raw, "101"),
            "101         TREE                 1.600      123.4560       90.1234        25.123 ");
  EXPECT_EQ(LineStarting(raw, "102"),
            "102         Stra\xDF"
            "e M\xFChle         1.700      200.0000       89.5000        30.000 ");
  // The heading, a blank line, the values.
  EXPECT_NE(raw.find("Slope dist. \n \n101 "), std::string::npos) << raw;

  // An area file: one line per point, under the headings, with the file's name above.
  const std::string area =
      FileReport(frame, kSamples + "/DESIGN.ARE", InstallDir() + "AreaReport.qbr");
  EXPECT_EQ(LineStarting(area, "Area file:").substr(0, 45),
            "Area file:  DESIGN" + std::string(22, ' ') + "Date:");
  EXPECT_EQ(LineStarting(area, "Point"),
            "Point       Code                Northing       Easting     Elevation ");
  EXPECT_EQ(LineStarting(area, "D1"),
            "D1          CORNER              5000.000      6000.000       250.000 ");
  EXPECT_EQ(LineStarting(area, "D2"),
            "D2          CORNER              5010.000      6020.500       251.250 ");
  EXPECT_EQ(LineStarting(area, "D3"),
            "D3          CORNER              5020.000      6040.000       252.000 ");

  // An XYZ file: the station of each set-up and the computed coordinates of its side shots
  // (an empty elevation prints nothing).
  const std::string xyz = FileReport(frame, kSamples + "/results.xyz", InstallDir() + "XyzReport.qbr");
  EXPECT_EQ(LineStarting(xyz, "Station:"), "Station:    ST1 ");
  EXPECT_EQ(LineStarting(xyz, "Northing:"),
            "Northing:         1000.000      Easting:      2000.000    Elevation:       100.000 ");
  EXPECT_EQ(LineStarting(xyz, "101"), "101         TREE                1013.722      2020.991       100.512 ");
  EXPECT_EQ(LineStarting(xyz, "102"), "102         CAF\xC9                 991.250      1991.000 ");
  // A side shot without coordinates still has its line: its empty cells end it at the last
  // column's start.
  EXPECT_EQ(LineStarting(xyz, "103"), "103         NOCOORD" + std::string(36, ' '));

  // The template editor opens the shipped template: its cells as the editor keeps them.
  const std::string mine = home + "/mine.qbr";
  Spit(mine, Slurp(InstallDir() + "RawReport.qbr"));
  // (The document is the plug-in's own class: it is reached through the framework's base.)
  CQBDocument *doc = app.GetDocManager().OpenDocumentFile(mine);
  ASSERT_NE(doc, nullptr);
  EXPECT_STREQ(doc->GetRuntimeClassName(), "CQBRDoc");
  const auto text = [doc](int col, long row) {
    CUGCell cell;
    return doc->m_dataSource.GetCell(col, row, &cell) == 0 ? cell.GetText() : std::string("(none)");
  };
  EXPECT_EQ(text(1, 1), "#50|0|0|0|0");
  EXPECT_EQ(text(3, 13), "#21|0|3|9|4");
  EXPECT_EQ(text(0, 21), "Point|0|0|0|0");
  EXPECT_EQ(text(5, 22), "#9|1|3|9|3");
  // Road 4: a heading changed in the editor, saved, and the report made with it.
  CQBView *view = frame.GetActiveView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->GetDocument(), doc);
  view->GetGrid()->QuickSetText(0, 1, "Project:");
  doc->SetModifiedFlag(true);
  ASSERT_TRUE(app.GetDocManager().DoSave(doc, false));
  const std::string edited = FileReport(frame, PARSER_DATA "/survey.raw", mine);
  EXPECT_EQ(LineStarting(edited, "Project:").substr(0, 17), "Project:    ROAD1");
  EXPECT_EQ(LineStarting(edited, "Station:"), LineStarting(raw, "Station:"));
  EXPECT_TRUE(sink.Texts().empty());
  app.ExitInstance();
}

TEST_F(ShippedTest, DocumentMenusKeepTheFramesEntriesAndPreviewShowsEveryPageOfAnInstrumentFile) {
  // About three pages of points on A4.
  std::string big;
  constexpr int kPoints = 70;
  for (int i = 1; i <= kPoints; ++i) {
    big += "5=P" + std::to_string(i) + "\r\n37=" + std::to_string(5000 + i) + ".000\r\n";
  }
  PrepareOpen(1);
  Sim(1).PutFile("BIG.ARE", big);
  CQuenbyApp app;
  ASSERT_TRUE(app.InitInstance({}));
  CMainFrame &frame = *app.GetMainFrame();
  // The program put in its own sheet: the test's answers again.
  CVelSettings::SetPresenter(&quenby_test::PressOk);
  QToolBar *toolbar = frame.GetToolBar();
  frame.UpdateCommandStates();
  ASSERT_NE(FindAction(toolbar->actions(), 57603), nullptr);
  EXPECT_FALSE(FindAction(toolbar->actions(), 57603)->isEnabled()); // nothing to save

  frame.OnCommand(CMainFrame::ID_OPEN_INSTRUMENT);
  CQBDocument *doc = app.GetDocManager().OpenDocumentFile("COM1:\\BIG.ARE");
  ASSERT_NE(doc, nullptr);
  EXPECT_STREQ(doc->GetRuntimeClassName(), "CAREDoc");
  frame.UpdateCommandStates();
  EXPECT_TRUE(FindAction(frame.GetToolBar()->actions(), 57603)->isEnabled());
  QMenuBar *bar = frame.menuBar();
  for (int id : {57606, 57609, 57667, 57649}) {
    QAction *action = FindAction(bar->actions(), id);
    ASSERT_NE(action, nullptr) << id;
    EXPECT_TRUE(action->isEnabled()) << id;
  }
  EXPECT_TRUE(HasRecentFileEntry(bar));

  // Print Preview: every row of the document on the preview's pages.
  int previewPages = -1;
  QBPrintPresenter presenter;
  presenter.preview = quenby_test::CountPreviewPages(&previewPages);
  CQBPrintSetup::SetPresenter(presenter);
  ASSERT_TRUE(frame.OnCommand(QB_ID_FILE_PRINT_PREVIEW));
  CQBView *view = frame.GetActiveView();
  ASSERT_NE(view, nullptr);
  const std::vector<QBPrintPage> pages = view->GetPrintPages();
  EXPECT_EQ(pages.size(), 3u);
  EXPECT_EQ(previewPages, static_cast<int>(pages.size()));
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(pages.front().firstRow, 0);
  EXPECT_EQ(pages.back().lastRow, view->GetGrid()->GetNumberRows() - 1);
  for (size_t p = 1; p < pages.size(); ++p)
    EXPECT_EQ(pages[p].firstRow, pages[p - 1].lastRow + 1);

  // Window > Arrange Icons: the minimised windows side by side along the bottom.
  CQBDocument *second = app.GetDocManager().OpenDocumentFile(kSamples + "/DESIGN.ARE");
  ASSERT_NE(second, nullptr);
  QList<QMdiSubWindow *> windows = frame.GetMdiArea()->subWindowList(QMdiArea::CreationOrder);
  ASSERT_EQ(windows.size(), 2);
  for (QMdiSubWindow *w : windows)
    w->showMinimized();
  windows[0]->move(40, 30);
  windows[1]->move(5, 60);
  ASSERT_TRUE(frame.OnCommand(57649));
  const int bottom = frame.GetMdiArea()->viewport()->height();
  EXPECT_EQ(windows[0]->pos(), QPoint(0, bottom - windows[0]->height()));
  EXPECT_EQ(windows[1]->pos(), QPoint(windows[0]->width(), bottom - windows[1]->height()));
  doc->SetModifiedFlag(false);
  app.ExitInstance();
}

// Every document window carries the shared menus: Reports among them, and the main frame's
// own File commands. The file report starts from each of the seven types' windows through
// the menu bar's Reports menu, as a user chooses it.
TEST_F(ShippedTest, EveryDocumentWindowStartsTheFileReportFromItsReportsMenu) {
  CQuenbyApp app;
  ASSERT_TRUE(app.InitInstance({}));
  CMainFrame &frame = *app.GetMainFrame();
  frame.show();
  CFileReportDlg::SetPresenter(&ChooseBoth);
  const std::string source = kSamples + "/survey.raw";
  const std::string qbr = InstallDir() + "RawReport.qbr";
  // The popups of the menu bar by their titles, and an item of one of them.
  const auto popups = [&frame] {
    QStringList titles;
    for (QAction *top : frame.menuBar()->actions())
      titles << top->text().remove(QLatin1Char('&'));
    return titles;
  };
  const auto item = [&frame](const QString &popup, int id) -> QAction * {
    for (QAction *top : frame.menuBar()->actions()) {
      if (top->menu() && top->text().remove(QLatin1Char('&')) == popup)
        return FindAction(top->menu()->actions(), id);
    }
    return nullptr;
  };
  struct Sample {
    std::string path;
    const char *document;
  };
  const Sample samples[] = {
      {kSamples + "/survey.raw", "CRAWDoc"},       {kSamples + "/DESIGN.ARE", "CAREDoc"},
      {kSamples + "/points.pts", "CPTSDoc"},       {kSamples + "/codes.pco", "CVelPCodeDoc"},
      {kSamples + "/labels.lbl", "CLBLDoc"},       {kSamples + "/topo.uds", "CUDSDoc"},
      {InstallDir() + "RawReport.qbr", "CQBRDoc"},
  };
  for (const Sample &s : samples) {
    SCOPED_TRACE(s.document);
    CQBDocument *doc = app.GetDocManager().OpenDocumentFile(s.path);
    ASSERT_NE(doc, nullptr);
    ASSERT_STREQ(doc->GetRuntimeClassName(), s.document);
    ASSERT_NE(frame.GetActiveView(), nullptr);
    ASSERT_EQ(frame.GetActiveView()->GetDocument(), doc);
    const QStringList titles = popups();
    for (const char *title :
         {"File", "Edit", "View", "Search", "Format", "Reports", "Window", "Help"})
      EXPECT_TRUE(titles.contains(QLatin1String(title)))
          << title << " in " << titles.join(' ').toStdString();
    EXPECT_LT(titles.indexOf("Format"), titles.indexOf("Reports"));
    EXPECT_LT(titles.indexOf("Reports"), titles.indexOf("Window"));
    frame.UpdateCommandStates();
    for (int id :
         {CMainFrame::ID_SETTINGS, CMainFrame::ID_UPLOAD_DOWNLOAD, CMainFrame::ID_OPEN_INSTRUMENT,
          CMainFrame::ID_CLOSE_INSTRUMENT, CMainFrame::ID_L1_DOWNLOAD,
          CMainFrame::ID_L1_CARD_READER, CMainFrame::ID_HALCYRA_TRANSFER}) {
      QAction *command = item("File", id);
      ASSERT_NE(command, nullptr) << id;
      EXPECT_TRUE(command->isEnabled()) << id;
    }
    // Delete follows the tree's selection, as in the main frame's own menu.
    ASSERT_NE(item("File", CMainFrame::ID_FILE_DELETE), nullptr);
    EXPECT_EQ(item("File", CMainFrame::ID_FILE_DELETE)->isEnabled(),
              app.GetFileManager().IsFileSelected() == 1);

    QAction *report = item("Reports", CMainFrame::ID_FILE_REPORT);
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(report->isEnabled());
    files.Script({FileDialogAnswer::Chosen(source, "survey.raw"),
                  FileDialogAnswer::Chosen(qbr, "RawReport.qbr")});
    const size_t before = Reports().size();
    report->trigger();
    ASSERT_EQ(Reports().size(), before + 1);
    const std::string text = Reports().back()->GetReportOutput().GetText();
    EXPECT_EQ(LineStarting(text, "Station:"),
              "Station:    ST1             Inst. ht.:        1.500 ")
        << text;
  }
  // The main frame's command is reached from a document window: Upload/Download's dialog.
  ASSERT_NE(app.GetDocManager().OpenDocumentFile(kSamples + "/DESIGN.ARE"), nullptr);
  QString shown;
  WhenShown<QDialog>([&](QDialog *dialog) {
    shown = dialog->windowTitle();
    dialog->reject();
  });
  item("File", CMainFrame::ID_UPLOAD_DOWNLOAD)->trigger();
  EXPECT_FALSE(shown.isEmpty());
  EXPECT_TRUE(sink.Texts().empty());
  app.ExitInstance();
}

// Edit > Paste follows the system clipboard: text another program puts there enables it at
// once, and pasting it through the menu bar fills the cell; the file saved holds it.
TEST_F(ShippedTest, EditPasteTakesTextAnotherProgramPutOnTheClipboard) {
  const std::string path = home + "/p.pts";
  Spit(path, Slurp(kSamples + "/points.pts"));
  CQuenbyApp app;
  ASSERT_TRUE(app.InitInstance({path}));
  CMainFrame &frame = *app.GetMainFrame();
  frame.show();
  CQBView *view = frame.GetActiveView();
  ASSERT_NE(view, nullptr);
  view->GetDocument()->GetCutCopyList()->ClearList();
  QApplication::clipboard()->clear();
  QAction *paste = FindAction(frame.menuBar()->actions(), QB_ID_EDIT_PASTE);
  ASSERT_NE(paste, nullptr);
  ASSERT_TRUE(quenby_test::WaitFor([paste] { return !paste->isEnabled(); }));
  QApplication::clipboard()->setText(QStringLiteral("HEDGE"));
  EXPECT_TRUE(quenby_test::WaitFor([paste] { return paste->isEnabled(); }));
  view->GetGrid()->GotoCell(4, 2);
  paste->trigger();
  EXPECT_EQ(view->GetGrid()->QuickGetText(4, 2), "HEDGE");
  ASSERT_TRUE(app.GetDocManager().DoSave(view->GetDocument(), false));
  EXPECT_NE(Slurp(path).find("\r\n102,991.250,1991.000,,HEDGE\r\n"), std::string::npos)
      << Slurp(path);
  EXPECT_TRUE(sink.Texts().empty());
  QApplication::clipboard()->clear();
  app.ExitInstance();
}

// The build's copy of the INI file put into the one beside the program.
TEST_F(ShippedTest, TheBuildPutsItsKeysIntoTheIniAndKeepsEverythingElse) {
  const std::string made = dir + "/made.ini";
  const std::string target = dir + "/target.ini";
  Spit(made, "[System]\r\nFiletypes=A,B\r\n\r\n[A]\r\nDLL=liba.so\r\n\r\n[B]\r\nDLL=libb.so\r\n");
  std::string error;
  // None there yet: the build's, byte for byte.
  ASSERT_TRUE(quenby::UpdateIniFile(made, target, error)) << error;
  EXPECT_EQ(Slurp(target), Slurp(made));

  // The program's working directory, a user's key and section, and an older type list.
  const std::string edited = "; mine\r\n[System]\r\nWorkingDirectory=/home/u\r\nFiletypes=A\r\n\r\n[A]\r\n"
                             "DLL=old.so\r\nMine=1\r\n\r\n[Other]\r\nX=y\r\n";
  Spit(target, edited);
  ASSERT_TRUE(quenby::UpdateIniFile(made, target, error)) << error;
  const std::string now = Slurp(target);
  EXPECT_EQ(platform::ReadProfileString(target, "System", "WorkingDirectory"), "/home/u");
  EXPECT_EQ(platform::ReadProfileString(target, "System", "Filetypes"), "A,B");
  EXPECT_EQ(platform::ReadProfileString(target, "A", "DLL"), "liba.so");
  EXPECT_EQ(platform::ReadProfileString(target, "A", "Mine"), "1");
  EXPECT_EQ(platform::ReadProfileString(target, "B", "DLL"), "libb.so");
  EXPECT_EQ(platform::ReadProfileString(target, "Other", "X"), "y");
  EXPECT_EQ(now.rfind("; mine\r\n", 0), 0u);
  // Every line still ends in CR LF.
  for (size_t at = now.find('\n'); at != std::string::npos; at = now.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && now[at - 1] == '\r') << now;
  }
  // Nothing to change: the file stays as it is.
  ASSERT_TRUE(quenby::UpdateIniFile(made, target, error)) << error;
  EXPECT_EQ(Slurp(target), now);
  // A build copy that cannot be read changes nothing.
  EXPECT_FALSE(quenby::UpdateIniFile(dir + "/none.ini", target, error));
  EXPECT_NE(error.find("none.ini"), std::string::npos);
  EXPECT_EQ(Slurp(target), now);
}

// Reports > OV Fenwray File Report... as a user makes it, through the real widgets: both
// paths typed and OK, then both chosen with Browse in the real file dialog. The report
// window opens inside the work area with the menu bar and toolbar in view. Runs offscreen
// and again in a real X window under a virtual X server.
TEST_F(ShippedTest, TheFileReportRoadTypedThenBrowsed) {
  platform::SetFileDialogs(nullptr);  // the program's own dialogs, nothing scripted
  Spit(home + "/survey.raw", Slurp(kSamples + "/survey.raw"));
  CQuenbyApp app;
  ASSERT_TRUE(app.InitInstance({}));
  CMainFrame& frame = *app.GetMainFrame();
  frame.show();
  // The splash goes with a click, which it takes.
  if (CSplashWnd* splash = CSplashWnd::Current()) {
    QTest::mouseClick(splash, Qt::LeftButton);
  }
  ASSERT_TRUE(quenby_test::WaitFor([] { return CSplashWnd::Current() == nullptr; }));
  QAction* command = FindAction(frame.menuBar()->actions(), CMainFrame::ID_FILE_REPORT);
  ASSERT_NE(command, nullptr);
  const QString source = QString::fromStdString(home + "/survey.raw");
  const QString shipped = QString::fromStdString(InstallDir() + "RawReport.qbr");

  // Typed.
  WhenShown<QDialog>([&](QDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "OV Fenwray File Report");
    Type(dialog, "source", source);
    Type(dialog, "template", shipped);
    Click(dialog, "ok");
  });
  command->trigger();
  ASSERT_EQ(Reports().size(), 1u);
  const std::string typed = Reports().back()->GetReportOutput().GetText();
  EXPECT_NE(typed.find("Job:        ROAD1"), std::string::npos) << typed;
  EXPECT_NE(typed.find("Station:    ST1             Inst. ht.:        1.500 "), std::string::npos) << typed;
  ExpectInView(frame, Reports().back());

  // Browsed: the source in the real file dialog, listed among its types, and the template
  // where the last one was taken.
  QStringList sourceFilters, templateFilters;
  QString sourceStart, templateStart;
  QDialog* reportDialog = nullptr;
  WhenShown<QDialog>([&](QDialog* dialog) {
    reportDialog = dialog;
    WhenShown<QFileDialog>([&](QFileDialog* files) {
      ChooseInFileDialog(files, QString::fromStdString(home), QStringLiteral("survey.raw"), &sourceFilters,
                         &sourceStart);
    });
    Click(dialog, "browseSource");
    WhenShown<QFileDialog>([&](QFileDialog* files) {
      ChooseInFileDialog(files, files->directory().absolutePath(), QStringLiteral("RawReport.qbr"), &templateFilters,
                         &templateStart);
    });
    Click(dialog, "browseTemplate");
    EXPECT_EQ(Find<QLineEdit>(dialog, "source")->text(), source);
    EXPECT_EQ(Find<QLineEdit>(dialog, "template")->text(), shipped);
    Click(dialog, "ok");
  });
  command->trigger();
  EXPECT_NE(reportDialog, nullptr);
  EXPECT_EQ(sourceFilters, (QStringList{"RAW Files (*.raw)", "Area Files (*.are)", "XYZ Files (*.xyz)"}));
  EXPECT_EQ(templateFilters, QStringList{"QBR Files (*.qbr)"});
  EXPECT_EQ(templateStart + "/", QString::fromStdString(InstallDir()));
  ASSERT_EQ(Reports().size(), 2u);
  // The same files: the same report.
  EXPECT_EQ(Reports().back()->GetReportOutput().GetText(), typed);
  ExpectInView(frame, Reports().back());
  EXPECT_TRUE(sink.Texts().empty());
  app.ExitInstance();
}

} // namespace
