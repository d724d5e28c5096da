// The file report as a user makes it, through the real widgets: Reports > OV Fenwray File
// Report..., both paths typed and OK; then both chosen with Browse in the real file dialog.
// The report window opens inside the work area, the menu bar and toolbar in view. Runs
// offscreen with the other tests and again in a real X window under a virtual X server.
#include "app.h"
#include "fixture.h"
#include "report_output.h"
#include "splash.h"

#include <quillary/mdiframe.h>
#include <quillary/view.h>
#include <scrivel/report_dialogs.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

using quenby_test::InstallDir;
using quenby_test::QuenbyTest;
using quenby_test::Slurp;
using quenby_test::Spit;

QAction* FindAction(const QList<QAction*>& actions, int id) {
  for (QAction* action : actions) {
    if (action->data().toInt() == id) {
      return action;
    }
    if (QMenu* sub = action->menu()) {
      if (QAction* found = FindAction(sub->actions(), id)) {
        return found;
      }
    }
  }
  return nullptr;
}

// Runs `act` once on the first modal window of type T to show (not on `skip`), or fails
// after ten seconds.
template <class T>
void WhenShown(std::function<void(T*)> act, QWidget* skip = nullptr) {
  auto* timer = new QTimer;
  auto* waited = new int(0);
  QObject::connect(timer, &QTimer::timeout, [timer, waited, act, skip] {
    auto* shown = qobject_cast<T*>(QApplication::activeModalWidget());
    if (shown && shown != skip && shown->isVisible()) {
      timer->stop();
      timer->deleteLater();
      delete waited;
      act(shown);
    } else if (++*waited > 200) {
      timer->stop();
      timer->deleteLater();
      delete waited;
      ADD_FAILURE() << "no " << T::staticMetaObject.className() << " showed";
    }
  });
  timer->start(50);
}

void Type(QWidget* parent, const char* name, const QString& text) {
  auto* edit = parent->findChild<QLineEdit*>(QString::fromLatin1(name));
  ASSERT_NE(edit, nullptr) << name;
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

void Click(QWidget* parent, const char* name) {
  auto* button = parent->findChild<QPushButton*>(QString::fromLatin1(name));
  ASSERT_NE(button, nullptr) << name;
  QTest::mouseClick(button, Qt::LeftButton);
}

// In a file dialog: the name typed into its name field in `folder`, then Open.
void ChooseInFileDialog(QFileDialog* dialog, const QString& folder, const QString& name, QStringList* filters,
                        QString* startedIn) {
  *filters = dialog->nameFilters();
  *startedIn = dialog->directory().absolutePath();
  dialog->setDirectory(folder);
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  QTest::keyClicks(edit, name);
  QTest::keyClick(edit, Qt::Key_Return);
}

class ReportRoadTest : public QuenbyTest {
protected:
  void SetUp() override {
    QuenbyTest::SetUp();
    const std::string built = Slurp(InstallDir() + "OV Fenwray.ini");
    ASSERT_FALSE(built.empty());
    UseIni(built);
    std::filesystem::current_path(home);
    Spit(home + "/survey.raw", Slurp(QUENBY_SAMPLES "/survey.raw"));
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
};

TEST_F(ReportRoadTest, TypedPathsThenBrowsedOnesOpenTheReport) {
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
  EXPECT_NE(typed.find("Station:    ST1           Inst. ht.:        1.500 "), std::string::npos) << typed;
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
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("source"))->text(), source);
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("template"))->text(), shipped);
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
