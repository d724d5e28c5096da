// The file dialog on the offscreen platform: typed instrument paths, disk names and the
// initial folder.
#include <quillary/filedialog.h>

#include "instrument_fixture.h"

#include <platform/file_dialogs.h>
#include <tollan/tree.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

namespace {

using quillary_test::InstrumentTest;

class FileDialogTest : public InstrumentTest {
protected:
  // Types each text into the name field and presses OK, one after the other; cancels when
  // the dialog is still open after the last one.
  int Run(CQBFileDialog& dialog, std::vector<QString> texts) {
    QTimer::singleShot(0, [&dialog, texts] {
      for (const QString& text : texts) {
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
  static inline int visitsOpen = 0;
};

TEST_F(FileDialogTest, TypedInstrumentPathClosesTheDialog) {
  Sim(2).PutFile("SURVEY1.job", "5=1\r\n");
  ASSERT_TRUE(Open(2));
  CQBFileDialog dialog(true, ".raw", "", platform::kFileMustExist | platform::kPathMustExist);
  ASSERT_NE(dialog.GetFileNameEdit(), nullptr);
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_EQ(Run(dialog, {"com2:\\survey1.job"}), 1);
  EXPECT_EQ(dialog.GetPathName(), "com2:\\survey1.job");
  EXPECT_EQ(dialog.GetFileTitle(), "survey1.job");
  EXPECT_TRUE(sink.Texts().empty());
}

TEST_F(FileDialogTest, ClosedPortAndBarePrefixKeepItOpen) {
  visitsOpen = 0;
  CQBFileDialog dialog(true, "", "", platform::kPathMustExist);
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
  tree.Select(jobs);

  struct Case {
    const char* typed;
    const char* name;
  };
  for (const Case& c : {Case{"NAME.", "NAME.pts"}, Case{"NAME.longext", "NAME.longext.pts"},
                        Case{"NAME.abc", "NAME.abc"}}) {
    CQBFileDialog dialog(false, ".pts", "", platform::kOverwritePrompt);
    EXPECT_EQ(dialog.directory().absolutePath().toStdString(), home + "/jobs");
    EXPECT_EQ(Run(dialog, {c.typed}), 1) << c.typed;
    EXPECT_EQ(dialog.GetPathName(), home + "/jobs/" + c.name);
    EXPECT_EQ(dialog.GetFileTitle(), c.name);
  }
}

}  // namespace
