// The tree window on the offscreen platform: what it shows, Enter, drops,
// its context menu and the file manager's calls reach the model.
#include <tollan/tree_ctrl.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>
#include <suite_testing/qt_environment.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/messages.h"
#include "suite_testing/scoped_env.h"

namespace {

// Drives a real CQBTreeCtrl with Qt events and compares what it shows with the model, the file
// manager and the disk. SetUp writes a small home folder, makes the file manager and then the
// window, and waits until the window is exposed, since item rectangles and keys need a widget that
// is laid out. Each test expands the home item, finds items by kind and path, and acts by key,
// drag event, menu action or file manager call. The variable itself registers the Qt environment
// before the tests run; googletest owns the object.
[[maybe_unused]] ::testing::Environment *const kQt =
    ::testing::AddGlobalTestEnvironment(new suite_testing::QtEnvironment<>("tollan_widget_tests"));

class TreeCtrlTest : public ::testing::Test {
 protected:
  // The environment is set before CTollan and the window are made, so that both work with this
  // test's registry and home folder. The file manager comes before the window, because the window
  // registers with it as its tree view.
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tollan-view-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    home = dir + "/home";
    std::filesystem::create_directories(home + "/to");
    // One name is on the document list set below and the other is not, which gives the extension
    // check something to hide.
    for (const char* name : {"a.job", "notes.txt"}) std::ofstream(home + "/" + name) << "5=1\r\n";
    env.Set("FENWRAY_REGISTRY", dir + "/registry");
    env.Set("TMPDIR", dir);
    env.Set("HOME", home);
    files = std::make_unique<CTollan>();
    files->SetSupportDocExt(".JOB;");
    ctrl = std::make_unique<CQBTreeCtrl>();
    ctrl->resize(400, 400);
    ctrl->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ctrl.get()));
    ctrl->setFocus();
  }
  // The window goes first, while the file manager it signs off from still exists; the folder goes
  // last.
  void TearDown() override {
    ctrl.reset();
    files.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  CQBTreeModel& model() { return ctrl->GetModel(); }
  // Looks the item up by path on each call, so a test need not hold a pointer across a re-read. An
  // unknown path gives null, which the tests use to show that an item is gone.
  QTreeWidgetItem* Shown(int kind, const std::string& path) {
    return ctrl->ItemOf(model().FindPath(kind, path));
  }
  QStringList Children(QTreeWidgetItem* item) {
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i) out << item->child(i)->text(0);
    return out;
  }
  QTreeWidgetItem* HomeItem() { return Shown(tagID::OBJ_DISK_FOLDER, home); }

  std::string dir;
  std::string home;
  suite_testing::ScopedEnv env;
  platform::RecordingMessageSink sink{platform::MessageResult::Yes};
  // Declared after the sink it refers to, so it is destroyed first.
  platform::ScopedMessageSink installed{sink};
  std::unique_ptr<CTollan> files;
  std::unique_ptr<CQBTreeCtrl> ctrl;
};

TEST_F(TreeCtrlTest, ShowsOnlyDocumentFilesUntilTheCheckIsOff) {
  ASSERT_EQ(ctrl->topLevelItemCount(), 3);
  EXPECT_EQ(ctrl->topLevelItem(2)->text(0), "Data Collectors");
  // The cast turns the window into its CQBTreeOps base, the type the file manager holds, before
  // the two pointers are compared.
  EXPECT_EQ(files->GetTreeView(), static_cast<CQBTreeOps*>(ctrl.get()));
  HomeItem()->setExpanded(true);  // as a click on its button does
  EXPECT_EQ(Children(HomeItem()), (QStringList{"to", "a.job"}));
  // No refresh call follows: switching the check off re-reads the tree by itself, and the home
  // item must stay expanded through it.
  files->CheckFileExtension(0, 1);
  ASSERT_NE(HomeItem(), nullptr);
  EXPECT_TRUE(HomeItem()->isExpanded());
  EXPECT_EQ(Children(HomeItem()), (QStringList{"to", "a.job", "notes.txt"}));
}

TEST_F(TreeCtrlTest, EnterOpensTheSelectedFile) {
  std::vector<std::string> opened;
  // The hook only records the path, so Enter can be tested without a document window.
  model().SetOpenDocumentHook([&](const std::string& path) { opened.push_back(path); });
  HomeItem()->setExpanded(true);
  ctrl->setCurrentItem(HomeItem());
  QTest::keyClick(ctrl.get(), Qt::Key_Return);
  EXPECT_TRUE(opened.empty());  // a folder
  ctrl->setCurrentItem(Shown(tagID::OBJ_DISK_FILE, home + "/a.job"));
  QTest::keyClick(ctrl.get(), Qt::Key_Return);
  EXPECT_EQ(opened, std::vector<std::string>{home + "/a.job"});
}

TEST_F(TreeCtrlTest, ADropReachesTheModel) {
  HomeItem()->setExpanded(true);
  CQBTreeItem* source = model().FindPath(tagID::OBJ_DISK_FILE, home + "/a.job");
  QTreeWidgetItem* target = Shown(tagID::OBJ_DISK_FOLDER, home + "/to");
  ASSERT_NE(source, nullptr);
  ASSERT_NE(target, nullptr);
  const QPoint at = ctrl->visualItemRect(target).center();
  const std::string handle = CQBTreeModel::DragData(source);
  QMimeData data;
  // The payload is a 4-byte handle standing for the tree item, not its path, so it has meaning
  // only to the model that made it.
  data.setData("QB Drag Drop", QByteArray(handle.data(), 4));

  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  // An item view receives its drag events on the viewport, and the positions above are in viewport
  // coordinates too. The enter event goes first, as in a real drag.
  QApplication::sendEvent(ctrl->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDragMoveEvent over(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(ctrl->viewport(), &over);
  EXPECT_TRUE(over.isAccepted());
  EXPECT_EQ(over.dropAction(), Qt::MoveAction);
  // Over a file nothing is accepted.
  QDragMoveEvent overFile(ctrl->visualItemRect(ctrl->ItemOf(source)).center(), Qt::CopyAction | Qt::MoveAction,
                          &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(ctrl->viewport(), &overFile);
  EXPECT_FALSE(overFile.isAccepted());

  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(ctrl->viewport(), &drop);
  EXPECT_TRUE(std::filesystem::exists(home + "/to/a.job"));
  EXPECT_FALSE(std::filesystem::exists(home + "/a.job"));  // moved
  // The test asks for no refresh, so the drop itself has to update both the source folder and the
  // target.
  EXPECT_EQ(Shown(tagID::OBJ_DISK_FILE, home + "/a.job"), nullptr);
  ASSERT_NE(Shown(tagID::OBJ_DISK_FILE, home + "/to/a.job"), nullptr);
}

TEST_F(TreeCtrlTest, TheContextMenuReachesTheModel) {
  HomeItem()->setExpanded(true);
  // Builds a new menu for each call and checks its full list of entries, which is the same for
  // files and folders. The "&" marking a shortcut letter is removed before texts are compared.
  const auto trigger = [&](QTreeWidgetItem* item, const QString& text) {
    std::unique_ptr<QMenu> menu(ctrl->CreateContextMenu(item));
    QStringList texts;
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) texts << action->text().remove('&');
    EXPECT_EQ(texts, (QStringList{"Open", "Rename", "Delete", "Copy", "Cut", "Paste"}));
    for (QAction* action : menu->actions())
      if (action->text().remove('&') == text) {
        // A disabled action ignores trigger(), so without this check a greyed entry would show up
        // only as a missing result later.
        EXPECT_TRUE(action->isEnabled()) << text.toStdString();
        action->trigger();
      }
  };
  trigger(Shown(tagID::OBJ_DISK_FILE, home + "/a.job"), "Copy");
  EXPECT_EQ(model().MarkedPath(), home + "/a.job");
  trigger(Shown(tagID::OBJ_DISK_FOLDER, home + "/to"), "Paste");
  EXPECT_TRUE(std::filesystem::exists(home + "/to/a.job"));
  EXPECT_TRUE(std::filesystem::exists(home + "/a.job"));

  trigger(Shown(tagID::OBJ_DISK_FILE, home + "/a.job"), "Rename");
  // Rename opens an in-place editor as a child of the viewport, which is how it is found here.
  auto* editor = ctrl->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  // The same limit the model keeps: it refuses a new name of 128 characters.
  EXPECT_EQ(editor->maxLength(), 127);
  editor->selectAll();
  QTest::keyClicks(editor, "b.job");
  // The edit ends as the delegate ends it on Return.
  emit ctrl->itemDelegate()->commitData(editor);
  emit ctrl->itemDelegate()->closeEditor(editor);
  EXPECT_TRUE(std::filesystem::exists(home + "/b.job"));
  EXPECT_FALSE(std::filesystem::exists(home + "/a.job"));
  ASSERT_NE(Shown(tagID::OBJ_DISK_FILE, home + "/b.job"), nullptr);
  EXPECT_EQ(Shown(tagID::OBJ_DISK_FILE, home + "/b.job")->text(0), "b.job");

  trigger(Shown(tagID::OBJ_DISK_FILE, home + "/b.job"), "Delete");
  EXPECT_FALSE(std::filesystem::exists(home + "/b.job"));
  // One message in all: copy, paste and rename asked nothing, and the sink's Yes let the delete go
  // on.
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Delete File:  " + home + "/b.job"});
}

TEST_F(TreeCtrlTest, TheFileManagerMarksAndPastesThroughTheWindow) {
  HomeItem()->setExpanded(true);
  char dir[260] = {};

  ctrl->setCurrentItem(Shown(tagID::OBJ_DISK_FILE, home + "/a.job"));  // as a click does
  EXPECT_EQ(files->IsFileSelected(), 1);
  // For a selected file this is the folder holding it. The result is the length of the path.
  EXPECT_EQ(files->GetCurrentSelectedDir(sizeof dir, dir), static_cast<int>(home.size()));
  EXPECT_EQ(std::string(dir), home);
  // A cut only marks the file; it stays on disk until the paste.
  files->CutCopySelectedFile(CTollan::FILE_CUT);
  EXPECT_TRUE(Shown(tagID::OBJ_DISK_FILE, home + "/a.job")->font(0).italic());  // the cut look
  EXPECT_EQ(files->CanPaste(), 0);  // a file is selected

  ctrl->setCurrentItem(Shown(tagID::OBJ_DISK_FOLDER, home + "/to"));
  EXPECT_EQ(files->IsFileSelected(), 0);
  // The selected folder is itself the answer, and "/to" adds three characters to the home path.
  EXPECT_EQ(files->GetCurrentSelectedDir(sizeof dir, dir), static_cast<int>(home.size() + 3));
  EXPECT_EQ(std::string(dir), home + "/to");
  EXPECT_EQ(files->CanPaste(), 1);
  files->PasteToSelectedLoc();
  EXPECT_TRUE(std::filesystem::exists(home + "/to/a.job"));
  EXPECT_FALSE(std::filesystem::exists(home + "/a.job"));
  EXPECT_EQ(Shown(tagID::OBJ_DISK_FILE, home + "/a.job"), nullptr);
  EXPECT_NE(Shown(tagID::OBJ_DISK_FILE, home + "/to/a.job"), nullptr);
  EXPECT_EQ(files->CanPaste(), 0);  // a cut mark goes with its paste

  // A new file shows once the file manager has the tree re-read.
  std::ofstream(home + "/c.job") << "5=1\r\n";
  files->RefreshTreeView();
  ASSERT_NE(HomeItem(), nullptr);
  EXPECT_EQ(Children(HomeItem()), (QStringList{"to", "c.job"}));

  // A closed window is no longer called.
  ctrl.reset();
  EXPECT_EQ(files->GetTreeView(), nullptr);
  // Without a window the file manager answers 0 by itself.
  EXPECT_EQ(files->CanPaste(), 0);
}

}  // namespace
