// The file dialog on the offscreen platform: typed instrument paths, disk names and the
// initial folder.
#include <quillary/filedialog.h>

#include "instrument_fixture.h"

#include <emberly.h>
#include <emberly_view/collector_pane.h>
#include <platform/file_dialogs.h>
#include <platform/library.h>
#include <tollan/tree.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <fstream>

namespace {

using quillary_test::InstrumentTest;

// Drives the real dialog widget through its name field, its buttons and the pane of published
// instrument ports. DoModal blocks until the dialog closes, so each test that calls it queues its
// steps on a zero-delay timer first, and they run inside the dialog's own event loop. Those steps
// must close the dialog in the end, or the test would hang. DoModal returns 1 when a name was
// accepted and 2 when the dialog was cancelled.
class FileDialogTest : public InstrumentTest {
protected:
  // Types each text into the name field and presses OK, one after the other; cancels when
  // the dialog is still open after the last one.
  int Run(CQBFileDialog& dialog, std::vector<QString> texts) {
    // Queued before DoModal, which would otherwise block with nothing left to drive it. The texts
    // are copied into the callback; the dialog is held by reference and outlives the call.
    QTimer::singleShot(0, [&dialog, texts] {
      for (const QString& text : texts) {
        // A text that was accepted closes the dialog, and the remaining texts are dropped.
        if (!dialog.isVisible()) {
          return;
        }
        dialog.GetFileNameEdit()->setText(text);
        dialog.accept();
        visitsOpen += dialog.isVisible() ? 1 : 0;
      }
      if (dialog.isVisible()) {
        dialog.reject();
      }
    });
    return dialog.DoModal();
  }
  // Counts the texts after which the dialog was still open. It is static, so it carries over from
  // run to run and a test that reads it sets it to 0 first.
  static inline int visitsOpen = 0;
};

TEST_F(FileDialogTest, TypedInstrumentPathClosesTheDialog) {
  Sim(2).PutFile("SURVEY1.job", "5=1\r\n");
  ASSERT_TRUE(Open(2));
  CQBFileDialog dialog(true, ".raw", "", platform::kFileMustExist | platform::kPathMustExist);
  ASSERT_NE(dialog.GetFileNameEdit(), nullptr);
  // A native dialog would have no Qt name field for the test to type into.
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_EQ(Run(dialog, {"com2:\\survey1.job"}), 1);
  EXPECT_EQ(dialog.GetPathName(), "com2:\\survey1.job");
  EXPECT_EQ(dialog.GetFileTitle(), "survey1.job");
  EXPECT_TRUE(sink.Texts().empty());
}

TEST_F(FileDialogTest, ClosedPortAndBarePrefixKeepItOpen) {
  visitsOpen = 0;
  CQBFileDialog dialog(true, "", "", platform::kPathMustExist);
  // Neither text is accepted, so Run cancels the dialog and the result is 2. The bare prefix gives
  // no message, which leaves one message for two refusals.
  EXPECT_EQ(Run(dialog, {"COM3:\\X.ARE", "COM1:\\"}), 2);
  EXPECT_EQ(visitsOpen, 2);
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"COM3 is not open"}));
  EXPECT_EQ(CQBFileDialog::m_bInstrument, 0);
}

TEST_F(FileDialogTest, DiskNamesAreCompletedAndTheDialogStartsInTheTreesFolder) {
  std::filesystem::create_directories(home + "/jobs");
  CQBTreeModel tree;
  ASSERT_EQ(tree.OnCreate(), 0);
  CQBTreeItem* root = tree.FindPath(tagID::OBJ_DISK_FOLDER, home);
  ASSERT_NE(root, nullptr);
  tree.Expand(root);
  CQBTreeItem* jobs = tree.FindPath(tagID::OBJ_DISK_FOLDER, home + "/jobs");
  ASSERT_NE(jobs, nullptr);
  // The selection is made before any dialog exists, since each one is expected to start in this
  // folder.
  tree.Select(jobs);

  struct Case {
    const char* typed;
    const char* name;
  };
  for (const Case& c : {Case{"NAME.", "NAME.pts"}, Case{"NAME.longext", "NAME.longext.pts"},
                        Case{"NAME.abc", "NAME.abc"}}) {
    // The folder is new and no typed name exists in it, so kOverwritePrompt has nothing to ask.
    CQBFileDialog dialog(false, ".pts", "", platform::kOverwritePrompt);
    EXPECT_EQ(dialog.directory().absolutePath().toStdString(), home + "/jobs");
    EXPECT_EQ(Run(dialog, {c.typed}), 1) << c.typed;
    EXPECT_EQ(dialog.GetPathName(), home + "/jobs/" + c.name);
    EXPECT_EQ(dialog.GetFileTitle(), c.name);
  }
}

// Calls one entry point of the module as the application does.
int32_t CallModule(const char* name) {
  platform::Library module = platform::Library::Open(EMBERLY_MODULE);
  auto call = module.Function<EmberlyServerProc>(name);
  // An entry point that is not found gives -1, which fails the callers' comparison with 0. The
  // library object stays in scope until the call has returned.
  return call ? call() : -1;
}

// Makes up to 200 rounds of at least 5 ms, so it gives up after about a second or somewhat more.
// The condition is tested once more at the end, so a change in the last round still counts.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 200 && !done(); ++i) {
    QApplication::processEvents();
    QTest::qWait(5);
  }
  return done();
}

// Positions are relative to the list's viewport, so the events go there and not to the list
// itself. The assertion on a null item leaves only this helper; the caller carries on.
void DoubleClick(QListWidget* list, QListWidgetItem* item) {
  ASSERT_NE(item, nullptr);
  const QPoint at = list->visualItemRect(item).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

TEST_F(FileDialogTest, DataCollectorsFolderPicksAnInstrumentFileOfAPublishedPort) {
  {
    // Before the module is registered and a port is published, the dialog has neither the button
    // nor a widget of that name.
    CQBFileDialog dialog(true, ".are", "", platform::kFileMustExist | platform::kPathMustExist);
    EXPECT_EQ(dialog.GetCollectorButton(), nullptr);
    EXPECT_EQ(dialog.findChild<QToolButton*>(QStringLiteral("dataCollectors")), nullptr);
  }
  // The tree publishes the port opened; the application registered the module.
  CQBTreeModel tree;
  ASSERT_EQ(tree.OnCreate(), 0);
  Sim(1).PutFile("A.ARE", "1=x\r\n");
  Sim(1).PutFile("B.JOB", "5=1\r\n");
  ASSERT_TRUE(Open(1));
  ASSERT_EQ(CallModule("DllRegisterServer"), 0);

  // Built only now, after the port was opened and the module registered, because both have to be
  // in place for the button to appear.
  CQBFileDialog dialog(true, ".are", "", platform::kFileMustExist | platform::kPathMustExist);
  QToolButton* button = dialog.GetCollectorButton();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "Data Collectors");
  emberly::CCollectorPane* pane = dialog.GetCollectorPane();
  ASSERT_NE(pane, nullptr);
  emberly::CCollectorList* list = pane->List();
  std::string typedAfterClick;
  bool enteredPort = false;
  bool okEnabled = false;
  // A failed assertion in here leaves only this lambda. The results are therefore kept in
  // variables outside it and checked again once DoModal has returned.
  const auto steps = [&] {
    button->click();
    QApplication::processEvents();
    EXPECT_TRUE(pane->isVisible());
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "VKRA10 (COM1:)");
    // A double click enters the port (one click activates where the style says so).
    if (list->ActivatesOnSingleClick()) {
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    } else {
      DoubleClick(list, list->item(0));
    }
    // The instrument's files as it lists them, the ports' folders gone.
    enteredPort = WaitFor([&] { return list->FindText("A.are") != nullptr; });
    ASSERT_TRUE(enteredPort);
    EXPECT_NE(list->FindText("B.job"), nullptr);
    EXPECT_EQ(list->FindText("VKRA10 (COM1:)"), nullptr);
    EXPECT_EQ(pane->StatusText(), "OV Fenwray: VKRA10 (COM1:)");
    // One click on a file names it in the box.
    QListWidgetItem* file = list->FindText("A.are");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(file).center());
    // Copied now, while the dialog is still open, to record what the single click alone put in the
    // box.
    typedAfterClick = dialog.GetFileNameEdit()->text().toStdString();
    // OK takes it, though no such file is on disk.
    okEnabled = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                    ->button(QDialogButtonBox::Open)
                    ->isEnabled();
    // Two accept it.
    if (!list->ActivatesOnSingleClick()) DoubleClick(list, file);
    // Where one click activates, the click above was already enough. The answer is not used here,
    // since DoModal's result tells whether the dialog was accepted.
    WaitFor([&] { return !dialog.isVisible(); });
  };
  QTimer::singleShot(0, [&] {
    steps();
    // Also reached when an assertion ended the steps early; without it DoModal would not return.
    if (dialog.isVisible()) dialog.reject();
  });
  EXPECT_EQ(dialog.DoModal(), 1);
  EXPECT_TRUE(enteredPort);
  // The file was put in as "A.ARE" and is listed as "A.are". The path takes the listed spelling
  // behind the port's prefix.
  EXPECT_EQ(typedAfterClick, "COM1:\\A.are");
  EXPECT_TRUE(okEnabled);
  EXPECT_EQ(CQBFileDialog::m_bInstrument, 1);
  EXPECT_EQ(dialog.GetPathName(), "COM1:\\A.are");
  EXPECT_EQ(dialog.GetFileTitle(), "A.are");
  EXPECT_TRUE(sink.Texts().empty());

  // Unregistered: no longer offered.
  ASSERT_EQ(CallModule("DllUnregisterServer"), 0);
  // The registration does not end with the dialog, so it is taken back explicitly, and a dialog
  // built afterwards has no button.
  CQBFileDialog later(true);
  EXPECT_EQ(later.GetCollectorButton(), nullptr);
}

// The names the dialog's file list shows for its folder, once it has read it.
QStringList Listed(QFileDialog& dialog, const QStringList& expected) {
  // Without the list view the result is empty, and the caller's comparison fails instead of
  // following a null pointer.
  auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
  QStringList names;
  if (!list) {
    return names;
  }
  QElapsedTimer timer;
  timer.start();
  // The folder is read in the background, so the rows are collected again until they match or five
  // seconds have passed. On a timeout the last names seen are returned, which lets the failure
  // show them.
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    names.clear();
    const QModelIndex root = list->rootIndex();
    for (int row = 0; row < list->model()->rowCount(root); ++row) {
      names << list->model()->index(row, 0, root).data().toString();
    }
    // Sorting makes the view's order irrelevant, but the expected names must be sorted the same
    // way, capitals before small letters.
    names.sort();
  } while (names != expected && timer.elapsed() < 5000);
  return names;
}

// The filter string holds pairs of text and pattern separated by "|" and closed by "||". Each pair
// becomes one entry, in which "*.*" is shown as "*" and ";" as a blank: "Raw data (*.raw;*.job)"
// turns into "Raw data (*.raw *.job)".
TEST_F(FileDialogTest, EachFileTypeOfTheFilterIsOneEntryOfTheList) {
  struct Case {
    const char* filter;
    QStringList shown;
  } cases[] = {
      {"RAW Files (*.raw)|*.raw|Area Files (*.are)|*.are||", {"RAW Files (*.raw)", "Area Files (*.are)"}},
      {"QBR Files (*.qbr)|*.qbr||", {"QBR Files (*.qbr)"}},
      {"All Files (*.*)|*.*||", {"All Files (*)"}},
      {"Raw data (*.raw;*.job)|*.raw;*.job|All Files (*.*)|*.*||", {"Raw data (*.raw *.job)", "All Files (*)"}},
      {"Area (*.are)|*.are||", {"Area (*.are)"}},
  };
  for (const Case& c : cases) {
    CQBFileDialog dialog(true, "", "", 0, c.filter);
    EXPECT_EQ(dialog.nameFilters(), c.shown) << c.filter;
    EXPECT_EQ(dialog.selectedNameFilter(), c.shown.first()) << c.filter;
  }
}

TEST_F(FileDialogTest, TheListShowsTheFilesOfTheChosenTypeInAnyCase) {
  const std::string folder = dir + "/site";
  // old.are is a folder despite its extension, so it is expected under every filter, including the
  // one for .raw.
  std::filesystem::create_directories(folder + "/old.are");
  // "rare" and "xare" end in the right letters without the dot, and "design.are.bak" has the
  // extension in the middle; none may appear as an area file. The two spellings of design.are are
  // separate files and both must be listed.
  for (const char* name : {"DESIGN.ARE", "design.are", "Site7.Are", "survey.raw", "SURVEY2.RAW", "results.xyz",
                           "notes.txt", "design.are.bak", "rare", "xare"}) {
    std::ofstream(folder + "/" + name) << "x";
  }
  CQBFileDialog dialog(true, "", "", 0, "RAW Files (*.raw)|*.raw|Area Files (*.are)|*.are|XYZ Files (*.xyz)|*.xyz||");
  dialog.setDirectory(QString::fromStdString(folder));
  // Shown without blocking, because Listed processes the events itself.
  dialog.show();
  // Folders are always listed.
  const QStringList raw{"SURVEY2.RAW", "old.are", "survey.raw"};
  EXPECT_EQ(Listed(dialog, raw), raw);
  dialog.selectNameFilter(QStringLiteral("Area Files (*.are)"));
  const QStringList area{"DESIGN.ARE", "Site7.Are", "design.are", "old.are"};
  EXPECT_EQ(Listed(dialog, area), area);
  dialog.selectNameFilter(QStringLiteral("XYZ Files (*.xyz)"));
  const QStringList xyz{"old.are", "results.xyz"};
  EXPECT_EQ(Listed(dialog, xyz), xyz);
  dialog.reject();
}

}  // namespace
