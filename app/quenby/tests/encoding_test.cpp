// Text in the program's windows as the files and the system write it: a file that starts
// with a UTF-8 byte-order mark is shown and edited as UTF-8, any other as Windows-1252; file
// names are shown as the system writes them (UTF-8).
#include "app.h"
#include "fixture.h"
#include "mainframe.h"
#include "splash.h"

#include <platform/file_dialogs.h>
#include <quillary/columndialogs.h>
#include <quillary/gridctrl.h>
#include <quillary/mdiframe.h>
#include <quillary/view.h>
#include <scrivel/report_dialogs.h>
#include <tollan/tree_ctrl.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidgetItem>

#include <filesystem>

namespace {

using platform::FileDialogAnswer;
using quenby_test::InstallDir;
using quenby_test::QuenbyTest;
using quenby_test::Slurp;
using quenby_test::Spit;

const std::string kBom = "\xEF\xBB\xBF";

class EncodingTest : public QuenbyTest {
protected:
  void SetUp() override {
    QuenbyTest::SetUp();
    UseIni(Slurp(InstallDir() + "OV Fenwray.ini"));
    std::filesystem::current_path(home);
  }
  platform::ScriptedFileDialogs files;
  platform::ScopedFileDialogs scopedFiles{files};
};

// A points file: a comment, three points (the second one's descriptor "CAFÉ NOIR" with `e`
// for its "É"), a comment and a last point.
std::string PointsFile(const std::string &e) {
  return ";Points of ROAD1\r\n"
         "101,1013.722,2020.991,100.512,TREE\r\n"
         "102,991.250,1991.000,,CAF" +
         e +
         " NOIR\r\n"
         "103,980.1,1980.2,99.0,FENCE\r\n"
         ";last point\r\n"
         "104,970,1970\r\n";
}

QWidget *Focused() { return QApplication::focusWidget(); }

// A key typed into the widget that has the focus, with the text it makes.
void Type(Qt::Key key, const QString &text) {
  QWidget *to = Focused();
  ASSERT_NE(to, nullptr);
  QTest::sendKeyEvent(QTest::Click, to, key, text, Qt::NoModifier);
}

void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget *to = Focused();
  ASSERT_NE(to, nullptr);
  QTest::keyClick(to, key, modifiers);
}

// The File Report dialog: the source and the template browsed for, then OK.
int BrowseBothForReport(CFileReportDlg &dialog) {
  dialog.OnBrowseSource();
  dialog.OnBrowseTemplate();
  return dialog.OnOK() ? QB_IDOK : QB_IDCANCEL;
}

QMdiSubWindow *WindowOf(QWidget *view) {
  for (QWidget *w = view; w; w = w->parentWidget()) {
    if (auto *window = qobject_cast<QMdiSubWindow *>(w)) {
      return window;
    }
  }
  return nullptr;
}

// The texts of the File menu's recent-file entries.
QStringList RecentEntries(QMenuBar *bar) {
  QStringList texts;
  for (QAction *top : bar->actions()) {
    if (QMenu *menu = top->menu()) {
      for (QAction *action : menu->actions()) {
        if (action->property("qbRecentEntry").toBool()) {
          texts << action->text();
        }
      }
    }
  }
  return texts;
}

// The program started with `path` open in its grid, the splash gone and the focus on the grid;
// null when it did not open.
CQBView *OpenInGrid(CQuenbyApp &app, const std::string &path) {
  if (!app.InitInstance({})) {
    return nullptr;
  }
  CMainFrame &frame = *app.GetMainFrame();
  frame.show();
  QApplication::setActiveWindow(&frame);
  if (!app.GetDocManager().OpenDocumentFile(path)) {
    return nullptr;
  }
  CQBView *view = frame.GetActiveView();
  if (!view) {
    return nullptr;
  }
  view->GetControl()->setFocus();
  // The splash goes with a click, which it takes.
  if (CSplashWnd *splash = CSplashWnd::Current()) {
    QTest::mouseClick(splash, Qt::LeftButton);
  }
  return quenby_test::WaitFor([] { return CSplashWnd::Current() == nullptr; }) ? view : nullptr;
}

struct TypedCase {
  const char *name;
  std::string stored; // the file's "É" as it stores it
  std::string mark;   // the file's start
  std::string omega;  // a typed "Ω" as the file stores it; empty: refused
};

// Point 102's descriptor edited as a user does (F2, then each key to the focused editor) and
// saved with Ctrl+S.
TEST_F(EncodingTest, TypedTextIsShownAndWrittenInTheFilesOwnEncoding) {
  const TypedCase cases[] = {
      {"UTF-8 with its mark", "\xC3\x89", kBom, "\xCE\xA9"},
      {"Windows-1252", "\xC9", "", ""},
  };
  for (const TypedCase &c : cases) {
    SCOPED_TRACE(c.name);
    sink.Clear();
    const std::string path = home + "/points.pts";
    const std::string original = c.mark + PointsFile(c.stored);
    Spit(path, original);
    CQuenbyApp app;
    CQBView *view = OpenInGrid(app, path);
    ASSERT_NE(view, nullptr);
    CQBDocument *doc = view->GetDocument();
    CQBGridCtrl *control = view->GetControl();
    view->GetGrid()->GotoCell(4, 2);
    ASSERT_EQ(Focused(), control);
    Press(Qt::Key_F2);
    ASSERT_EQ(Focused(), control->GetEditor());
    EXPECT_EQ(control->GetEditor()->text(), QStringLiteral("CAF\u00C9 NOIR"));

    Type(Qt::Key_Eacute, QStringLiteral("\u00C9"));
    Type(Qt::Key_unknown, QStringLiteral("\u03A9"));
    if (c.omega.empty()) {
      // Refused at typing, named in the message; what was typed before stays.
      ASSERT_EQ(sink.Texts().size(), 1u);
      EXPECT_NE(sink.Texts()[0].find("\"\xCE\xA9\""), std::string::npos) << sink.Texts()[0];
      EXPECT_NE(sink.Texts()[0].find("Windows-1252"), std::string::npos) << sink.Texts()[0];
      EXPECT_EQ(control->GetEditor()->text(), QStringLiteral("CAF\u00C9 NOIR\u00C9"));
    } else {
      EXPECT_TRUE(sink.Texts().empty());
      EXPECT_EQ(control->GetEditor()->text(), QStringLiteral("CAF\u00C9 NOIR\u00C9\u03A9"));
    }
    Press(Qt::Key_Return);
    EXPECT_FALSE(view->GetGrid()->IsEditing());
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(doc->IsModified());
    // The other rows byte for byte, the mark kept, the typed letters in the file's encoding.
    std::string expected = original;
    const std::string before = "CAF" + c.stored + " NOIR";
    expected.replace(expected.find(before), before.size(), before + c.stored + c.omega);
    EXPECT_EQ(Slurp(path), expected);
    app.ExitInstance();
  }
}

// The five bytes Windows-1252 leaves unassigned read as Windows reads them: a cell holding them
// edits like any other and they are written back as they were.
TEST_F(EncodingTest, ACellWithAnUnassignedWindows1252ByteCanBeEdited) {
  const std::string path = home + "/points.pts";
  const std::string original = PointsFile("\x81\x8D\x8F\x90\x9D");
  Spit(path, original);
  CQuenbyApp app;
  CQBView *view = OpenInGrid(app, path);
  ASSERT_NE(view, nullptr);
  CQBGridCtrl *control = view->GetControl();
  view->GetGrid()->GotoCell(4, 2);
  ASSERT_EQ(Focused(), control);
  Press(Qt::Key_F2);
  ASSERT_EQ(Focused(), control->GetEditor());
  EXPECT_EQ(control->GetEditor()->text(), QStringLiteral("CAF\u0081\u008D\u008F\u0090\u009D NOIR"));
  Press(Qt::Key_End);
  Type(Qt::Key_Eacute, QStringLiteral("\u00C9"));
  Press(Qt::Key_Return);
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{});
  EXPECT_FALSE(view->GetGrid()->IsEditing());
  Press(Qt::Key_S, Qt::ControlModifier);
  std::string expected = original;
  expected.replace(expected.find(" NOIR"), 5, " NOIR\xC9");
  EXPECT_EQ(Slurp(path), expected);
  app.ExitInstance();
}

// Typed into the widget that has the focus, one key a character.
void TypeText(const QString &text) {
  for (const QChar ch : text) {
    Type(Qt::Key_unknown, QString(ch));
  }
}

// Edit > Find over the descriptors of the points file, the mask typed as a user does: a
// case-blind mask folds accented letters too, and "?" is one character, in either encoding.
TEST_F(EncodingTest, FindMatchesTheTypedMaskInTheFilesOwnEncoding) {
  const struct {
    const char *name;
    std::string mark;
    std::string stored; // the file's "É"
  } files[] = {{"UTF-8 with its mark", kBom, "\xC3\x89"}, {"Windows-1252", "", "\xC9"}};
  const struct {
    QString mask;
    bool matchCase;
    long row; // the row found from the first; -1: none
  } masks[] = {
      {QStringLiteral("caf\u00E9 noir"), false, 2}, {QStringLiteral("CAF\u00C9 NOIR"), true, 2},
      {QStringLiteral("caf\u00E9 noir"), true, -1}, {QStringLiteral("CAF? NOIR"), true, 2},
      {QStringLiteral("CAF?? NOIR"), true, -1},     {QStringLiteral("*\u00E9*"), false, 2},
  };
  for (const auto &f : files) {
    SCOPED_TRACE(f.name);
    const std::string path = home + "/points.pts";
    Spit(path, f.mark + PointsFile(f.stored));
    CQuenbyApp app;
    CQBView *view = OpenInGrid(app, path);
    ASSERT_NE(view, nullptr);
    Press(Qt::Key_F, Qt::ControlModifier);
    auto *columns = dynamic_cast<CQBColumnSearchView *>(view);
    ASSERT_NE(columns, nullptr);
    CQBColumnFindDlg *find = columns->GetColumnFindDialog();
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(find->isVisible());
    find->columns.at(4)->click(); // the descriptors
    for (const auto &m : masks) {
      SCOPED_TRACE(m.mask.toStdString());
      sink.Clear();
      view->GetGrid()->GotoCell(4, 0);
      find->matchCase->setChecked(m.matchCase);
      find->maskEdit->clear();
      QApplication::setActiveWindow(find);
      find->maskEdit->setFocus();
      ASSERT_EQ(Focused(), find->maskEdit);
      TypeText(m.mask);
      find->findNext->click();
      if (m.row >= 0) {
        EXPECT_EQ(sink.Texts(), std::vector<std::string>{});
        EXPECT_EQ(view->GetGrid()->GetCurrentRow(), m.row);
      } else {
        EXPECT_EQ(view->GetGrid()->GetCurrentRow(), 0);
        ASSERT_EQ(sink.Texts().size(), 1u);
        EXPECT_NE(sink.Texts()[0].find("not found"), std::string::npos) << sink.Texts()[0];
      }
    }
    app.ExitInstance();
  }
}

// An entry the view refuses leaves the editor with the cell as it was, in the file's encoding.
TEST_F(EncodingTest, ARefusedEntryShowsTheCellInTheFilesOwnEncoding) {
  const std::string path = home + "/points.pts";
  Spit(path, kBom + PointsFile("\xC3\x89"));
  CQuenbyApp app;
  CQBView *view = OpenInGrid(app, path);
  ASSERT_NE(view, nullptr);
  CQBGridCtrl *control = view->GetControl();
  view->GetGrid()->GotoCell(4, 2);
  Press(Qt::Key_F2);
  ASSERT_EQ(Focused(), control->GetEditor());
  Press(Qt::Key_End);
  TypeText(QString(100, QLatin1Char('X'))); // more than a descriptor holds
  Press(Qt::Key_Return);
  ASSERT_EQ(sink.Texts().size(), 1u);
  EXPECT_EQ(control->GetEditor()->text(), QStringLiteral("CAF\u00C9 NOIR"));
  app.ExitInstance();
}

TEST_F(EncodingTest, FileNamesAreShownAsTheSystemWritesThem) {
  const std::string name = "Caf\xC3\xA9 M\xC3\xBCller \xC3\x9F site.pts";
  const QString shown = QString::fromUtf8(name);
  const std::string path = home + "/" + name;
  Spit(path, PointsFile("\xC9"));
  CQuenbyApp app;
  ASSERT_TRUE(app.InitInstance({}));
  CMainFrame &frame = *app.GetMainFrame();
  CQBDocument *doc = app.GetDocManager().OpenDocumentFile(path);
  ASSERT_NE(doc, nullptr);
  QMdiSubWindow *window = WindowOf(frame.GetActiveView());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), shown) << window->windowTitle().toStdString();
  frame.UpdateRecentFileMenu();
  const QStringList recent = RecentEntries(frame.menuBar());
  ASSERT_FALSE(recent.isEmpty());
  EXPECT_TRUE(
      recent.front().endsWith(QString(shown).replace(QStringLiteral("&"), QStringLiteral("&&"))))
      << recent.front().toStdString();
  // The tree lists the file under the home folder.
  CQBTreeCtrl *tree = frame.GetTree();
  ASSERT_NE(tree, nullptr);
  tree->GetModel().Expand(tree->GetModel().Roots().front().get());
  QStringList listed;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem *root = tree->topLevelItem(i);
    for (int k = 0; k < root->childCount(); ++k) {
      listed << root->child(k)->text(0);
    }
  }
  EXPECT_TRUE(listed.contains(shown)) << listed.join(QStringLiteral(", ")).toStdString();

  app.ExitInstance();
}

// Reports > File Report over an area file whose name is "15=CAFÉ": the header shows it
// whether the file is UTF-8 with its mark or Windows-1252.
TEST_F(EncodingTest, TheReportShowsTheFilesTextInItsEncoding) {
  const struct {
    const char *name;
    std::string data;
  } cases[] = {
      {"UTF-8 with its mark", kBom + "15=CAF\xC3\x89\r\n5=D1\r\n4=CORNER\r\n"},
      {"Windows-1252", "15=CAF\xC9\r\n5=D1\r\n4=CORNER\r\n"},
  };
  CQuenbyApp app;
  ASSERT_TRUE(app.InitInstance({}));
  CMainFrame &frame = *app.GetMainFrame();
  CFileReportDlg::SetPresenter(&BrowseBothForReport);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string area = home + "/\xC3\x9C"
                                    "ber gr\xC3\xBCn \xC3\xA9.are";
    Spit(area, c.data);
    files.Script({FileDialogAnswer::Chosen(area, std::filesystem::path(area).filename().string()),
                  FileDialogAnswer::Chosen(InstallDir() + "AreaReport.qbr", "AreaReport.qbr")});
    EXPECT_TRUE(frame.OnCommand(CMainFrame::ID_FILE_REPORT));
    const QList<QTextEdit *> reports = frame.findChildren<QTextEdit *>(QStringLiteral("report"));
    ASSERT_FALSE(reports.isEmpty());
    const QString text = reports.back()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Area file:  CAF\u00C9 "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("D1          CORNER"))) << text.toStdString();
  }
  CFileReportDlg::SetPresenter(nullptr);
  app.ExitInstance();
}

} // namespace
