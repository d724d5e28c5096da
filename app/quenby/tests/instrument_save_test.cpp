// A save to the instrument that stops reading in the middle of the upload: the old file was
// deleted first, so the user is told it is gone, the window keeps every edit and Save As to
// a disk file still takes them; a later read that fails is told by the instrument alone.
#include "app.h"
#include "fixture.h"

#include <quillary/mdiframe.h>
#include <quillary/view.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using quenby_test::AnswerTheSaveAsDialog;
using quenby_test::QuenbyTest;
using quenby_test::Slurp;

constexpr const char *kPortReadFailed =
    "Reading from the COM port failed.\nPlease check the connection and power.";

class InstrumentSaveTest : public QuenbyTest {
protected:
  void SetUp() override {
    QuenbyTest::SetUp();
    UseIni(Slurp(quenby_test::InstallDir() + "OV Fenwray.ini"));
    std::filesystem::current_path(home);
  }
  // Types `text` into a cell as the user does: the cell chosen, an edit started and ended.
  static void TypeInto(CQBGridModel &grid, int column, long row, const std::string &text) {
    grid.GotoCell(column, row);
    EXPECT_TRUE(grid.StartEdit(0));
    EXPECT_TRUE(grid.FinishEdit(text, false));
  }
};

TEST_F(InstrumentSaveTest, AnUploadStoppedMidwayTellsTheFileIsGoneAndKeepsTheEdits) {
  PrepareOpen(1);
  Sim(1).PutFile("AREA1.ARE", Slurp(QUENBY_DATA "/AREA1.ARE"));
  Sim(1).PutFile("SITE7.JOB", Slurp(QUENBY_SAMPLES "/SITE7.JOB"));
  CQuenbyApp app;
  ASSERT_TRUE(app.InitInstance({}));
  CMainFrame &frame = *app.GetMainFrame();
  CVelSettings::SetPresenter(&quenby_test::PressOk);
  ASSERT_TRUE(frame.OnCommand(CMainFrame::ID_OPEN_INSTRUMENT));
  CQBDocument *doc = app.GetDocManager().OpenDocumentFile("COM1:\\AREA1.ARE");
  ASSERT_NE(doc, nullptr);
  CQBView *view = frame.GetActiveView();
  ASSERT_NE(view, nullptr);
  CQBGridModel &grid = *view->GetGrid();
  // Row 2 is the first point's descriptor (TREE), row 6 the second point's number (A2).
  ASSERT_EQ(grid.QuickGetText(2, 2), "TREE");
  ASSERT_EQ(grid.QuickGetText(2, 6), "A2");
  TypeInto(grid, 2, 2, "OAK");
  TypeInto(grid, 2, 6, "A22");
  const int undo = grid.GetUndoCount();
  ASSERT_GE(undo, 2);

  // File > Save while the instrument stops reading 20 bytes into the file: the old file was
  // deleted before the upload, and the user learns it is gone.
  maundy_testing::SimulatorFaults stopped;
  stopped.quietAfter = 20;
  Sim(1).SetFaults(stopped);
  sink.Clear();
  ASSERT_TRUE(frame.OnCommand(57603));
  EXPECT_EQ(sink.Texts(),
            (std::vector<std::string>{kPortReadFailed,
                                      "File save failed.\nAREA1.ARE is no longer on the "
                                      "instrument; your changes are kept in this window."}));
  EXPECT_FALSE(Sim(1).File("AREA1.ARE").has_value());
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(doc->GetPathName(), "COM1:\\AREA1.ARE");
  EXPECT_EQ(grid.QuickGetText(2, 2), "OAK");
  EXPECT_EQ(grid.QuickGetText(2, 6), "A22");
  EXPECT_EQ(grid.GetUndoCount(), undo);

  // A read while the line is still stopped: the instrument's message, nothing after it.
  sink.Clear();
  EXPECT_EQ(app.GetDocManager().OpenDocumentFile("COM1:\\SITE7.JOB"), nullptr);
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{kPortReadFailed});

  // File > Save As onto the disk: the file holds both edits and the window names it.
  sink.Clear();
  const std::string kept = home + "/AREA1.ARE";
  AnswerTheSaveAsDialog(kept);
  ASSERT_TRUE(frame.OnCommand(57604));
  EXPECT_TRUE(sink.Texts().empty()) << ::testing::PrintToString(sink.Texts());
  const std::string saved = Slurp(kept);
  EXPECT_NE(saved.find("4=OAK\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("5=A22\r\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("TREE"), std::string::npos) << saved;
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(doc->GetPathName(), kept);
  app.ExitInstance();
}

} // namespace
