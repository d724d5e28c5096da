// Nothing typed is lost when the program closes, and files keep what they hold: the real
// plug-ins in a temporary home folder, closing the program from its window, its menu and
// the end of the session, and a points file with comments edited and saved.
#include "app.h"
#include "fixture.h"

#include <ludden.h>
#include <quillary/filedialog.h>
#include <quillary/mdiframe.h>
#include <quillary/view.h>

#include <QMdiArea>
#include <QTimer>

#include <sys/stat.h>

namespace {

using quenby_test::QuenbyTest;
using quenby_test::Slurp;
using quenby_test::Spit;

int ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

class CloseTest : public QuenbyTest {
protected:
  void SetUp() override {
    QuenbyTest::SetUp();
    // The frame closes here without ending the tests' application.
    QApplication::setQuitOnLastWindowClosed(false);
    ini = dir + "/OV Fenwray.ini";
    Spit(ini, "[System]\r\nFiletypes=AreaFile,PointsFile\r\n[AreaFile]\r\nDLL=libyarrick.so\r\n"
              "[PointsFile]\r\nDLL=libnimbrel.so\r\n");
    ASSERT_EQ(SetAppIniFile(ini.c_str()), 1);
    ASSERT_TRUE(app.InitInstance({}));
    frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
  }
  void TearDown() override {
    app.ExitInstance();
    QApplication::setQuitOnLastWindowClosed(true);
    QuenbyTest::TearDown();
  }

  // Opens the file and types `text` into a cell of its first window, as the user does.
  CQBDocument* OpenAndType(const std::string& path, int column, long row, const std::string& text) {
    CQBDocument* document = app.GetDocManager().OpenDocumentFile(path);
    EXPECT_NE(document, nullptr) << path;
    if (!document) {
      return nullptr;
    }
    CQBGridModel* grid = document->GetViews().front()->GetGrid();
    grid->GotoCell(column, row);
    EXPECT_TRUE(grid->StartEdit(0));
    EXPECT_TRUE(grid->FinishEdit(text, false));
    EXPECT_TRUE(document->IsModified());
    return document;
  }

  int Windows() const { return static_cast<int>(frame->GetMdiArea()->subWindowList().size()); }

  std::string ini;
  CQuenbyApp app;
  CMainFrame* frame = nullptr;
};

// Two modified area documents, one of them in two windows: closing the window asks once
// about each; Cancel keeps the program open with both; Save writes each over its file,
// which keeps its permission bits.
TEST_F(CloseTest, ClosingTheWindowAsksOnceAboutEachModifiedDocumentAndCancelKeepsItOpen) {
  const std::string a = home + "/A.ARE";
  const std::string b = home + "/B.ARE";
  Spit(a, "5=1\r\n;kept note\r\n4=TREE\r\n");
  Spit(b, "5=2\r\n4=WALL\r\n");
  ASSERT_EQ(::chmod(a.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(b.c_str(), 0640), 0);
  CQBDocument* first = OpenAndType(a, 2, 2, "HEDGE");
  CQBDocument* second = OpenAndType(b, 2, 0, "3");
  ASSERT_TRUE(first && second);
  frame->CreateDocumentWindow(first);
  ASSERT_EQ(Windows(), 3);

  // Cancel on the first question: nothing more is asked, nothing written, all stays open.
  sink.Clear();
  sink.Script({platform::MessageResult::Cancel});
  EXPECT_FALSE(frame->close());
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Save changes to A.ARE?"});
  EXPECT_EQ(sink.Boxes()[0].buttons, platform::MessageButtons::YesNoCancel);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(Windows(), 3);
  EXPECT_TRUE(first->IsModified() && second->IsModified());
  EXPECT_EQ(Slurp(a), "5=1\r\n;kept note\r\n4=TREE\r\n");

  // Cancel on the second: the first was saved, the second stays modified and open.
  sink.Clear();
  sink.Script({platform::MessageResult::Yes, platform::MessageResult::Cancel});
  EXPECT_FALSE(frame->close());
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"Save changes to A.ARE?", "Save changes to B.ARE?"}));
  EXPECT_EQ(Slurp(a), "5=1\r\n;kept note\r\n4=HEDGE\r\n");
  EXPECT_EQ(ModeOf(a), 0644);
  EXPECT_FALSE(first->IsModified());
  EXPECT_TRUE(second->IsModified());
  EXPECT_EQ(Windows(), 3);

  // Save: one question, the file written with its mode, every window closed.
  sink.Clear();
  sink.Script({platform::MessageResult::Yes});
  EXPECT_TRUE(frame->close());
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Save changes to B.ARE?"});
  EXPECT_EQ(Slurp(b), "5=3\r\n4=WALL\r\n");
  EXPECT_EQ(ModeOf(b), 0640);
  EXPECT_FALSE(frame->isVisible());
  quenby_test::WaitFor([this] { return Windows() == 0; });
  EXPECT_EQ(Windows(), 0);
  // Nothing is asked again when the program ends.
  sink.Clear();
  app.ExitInstance();
  EXPECT_TRUE(sink.Texts().empty());
}

// File Exit and the end of the session ask the same way; Don't Save closes without writing.
TEST_F(CloseTest, ExitFromTheMenuAndTheSessionEndAskToo) {
  const std::string a = home + "/A.ARE";
  Spit(a, "5=1\r\n");
  ASSERT_NE(OpenAndType(a, 2, 0, "9"), nullptr);

  sink.Clear();
  sink.Script({platform::MessageResult::Cancel});
  EXPECT_FALSE(app.OnSessionEnd());
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Save changes to A.ARE?"});

  sink.Clear();
  sink.Script({platform::MessageResult::Cancel});
  EXPECT_TRUE(app.OnAppCommand(57665));
  EXPECT_EQ(sink.Texts().size(), 1u);
  EXPECT_TRUE(frame->isVisible());

  sink.Clear();
  sink.Script({platform::MessageResult::No});
  EXPECT_TRUE(app.OnAppCommand(57665));
  EXPECT_EQ(sink.Texts().size(), 1u);
  EXPECT_FALSE(frame->isVisible());
  EXPECT_EQ(Slurp(a), "5=1\r\n");
}

// A new document has no file yet: Save on closing asks for its name with Save As.
TEST_F(CloseTest, ANewDocumentIsSavedThroughSaveAsOnClosing) {
  CQBDocTemplate* area = CQBTemplateList::Instance().GetTemplates()[0].get();
  CQBDocument* document = area->OpenDocumentFile({});
  ASSERT_NE(document, nullptr);
  frame->CreateDocumentWindow(document);
  CQBGridModel* grid = document->GetViews().front()->GetGrid();
  grid->GotoCell(0, 0);
  ASSERT_TRUE(grid->StartEdit(0));
  ASSERT_TRUE(grid->FinishEdit("5", false));
  grid->GotoCell(2, 0);
  ASSERT_TRUE(grid->StartEdit(0));
  ASSERT_TRUE(grid->FinishEdit("77", false));
  const std::string path = home + "/NEW.are";
  quenby_test::WhenShown<CQBFileDialog>([&](CQBFileDialog *dialog) {
    dialog->selectFile(QString::fromStdString(path));
    dialog->accept();
  });
  sink.Clear();
  sink.Script({platform::MessageResult::Yes});
  EXPECT_TRUE(frame->close());
  EXPECT_EQ(sink.Texts().size(), 1u);
  EXPECT_EQ(Slurp(path), "5=77\r\n");
}

// A points file read, edited in its grid and saved with the Save command: its comment
// lines stay where they were and every line not edited keeps its bytes.
TEST_F(CloseTest, APointsFileKeepsItsCommentsThroughAnEditAndSave) {
  const std::string path = home + "/SITE.PTS";
  const std::string before = ";survey of 3 May\r\n1,5000.000,6000.000,250.000,TREE\r\n;the wall\r\n"
                             "2,5010.000,6010.000,251.000,WALL\r\n;end\r\n";
  Spit(path, before);
  ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
  CQBDocument* document = OpenAndType(path, 3, 3, "252.500");
  ASSERT_NE(document, nullptr);
  EXPECT_STREQ(document->GetRuntimeClassName(), "CPTSDoc");
  sink.Clear();
  frame->OnCommand(57603);
  EXPECT_TRUE(sink.Texts().empty()) << sink.Texts()[0];
  EXPECT_FALSE(document->IsModified());
  EXPECT_EQ(Slurp(path), ";survey of 3 May\r\n1,5000.000,6000.000,250.000,TREE\r\n;the wall\r\n"
                         "2,5010.000,6010.000,252.500,WALL\r\n;end\r\n");
  EXPECT_EQ(ModeOf(path), 0664);

  // Saved as a new file: 0666 less the umask, not the temporary file's 0600.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(document->OnSaveDocument(home + "/COPY.PTS"));
  EXPECT_EQ(ModeOf(home + "/COPY.PTS"), 0644);
  ::umask(mask);
  EXPECT_TRUE(frame->close());
}

} // namespace
