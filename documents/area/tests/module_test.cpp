// The built module loaded through the platform loader: its template and resources, and the
// road of one request against the simulated instrument: open an area file from the
// instrument, edit it in the grid, save it back.
#include <yarrick/are_template.h>
#include <yarrick/strings.h>

#include "module_fixture.h"

#include <quillary/view.h>
#include <quillary_testing/resources.h>
#include <tollan/tree.h>

#include <platform/library.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>

#include <algorithm>

namespace {

using yarrick_test::Slurp;

class ModuleTest : public yarrick_test::ModuleTest {
protected:
  ModuleTest() : yarrick_test::ModuleTest(YARRICK_MODULE) {}
  void Type(CQBView &view, const QString &text) { yarrick_test::TypeInto(view, text); }
  std::vector<std::string> CommandsSince(size_t from) const {
    const std::vector<std::string> all = sims[0]->Commands();
    return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
  }
};

TEST_F(ModuleTest, ModuleRegistersTheAreaTemplateWithItsMenuAndToolbar) {
  ASSERT_TRUE(module.ExportsRegistration());
  CQBDocTemplate &docTemplate = Load();
  ASSERT_EQ(CQBTemplateList::Instance().GetTemplates().size(), 1u);
  EXPECT_EQ(docTemplate.GetResourceId(), 1400u);
  EXPECT_EQ(docTemplate.GetDocumentString(),
            "\nARE\nArea\nArea (*.are)\n.are\nAREFileType\nOV Fenwray Area File");
  std::string part;
  ASSERT_TRUE(docTemplate.GetDocString(part, QB_DOC_FILTER_EXT));
  EXPECT_EQ(part, ".are");
  CQBDocument *match = nullptr;
  EXPECT_EQ(docTemplate.MatchDocType("COM1:\\AREA.ARE", match), QB_YES_ATTEMPT_NATIVE);
  EXPECT_EQ(docTemplate.MatchDocType(home + "/a.pts", match), QB_YES_ATTEMPT_FOREIGN);

  const QBResourceSet *resources = CQBResources::Find(1400);
  ASSERT_NE(resources, nullptr);
  const std::vector<int> ids = quillary_testing::MenuIds(resources->menu);
  EXPECT_EQ(quillary_testing::MissingIds(ids, {35500, 10021, 10026, 10033, 57636, 57641, 10038}),
            std::vector<int>{});
  EXPECT_EQ(quillary_testing::ToolbarIds(*resources),
            (std::vector<int>{10017, 0, 57600, 57601, 57603, 57607, 0, 57643, 57644, 57635, 57634,
                              57637, 0, 10016, 10015, 0, 57669}));
  // A new document of the module's own classes.
  CQBDocument *doc = docTemplate.OpenDocumentFile("");
  ASSERT_NE(doc, nullptr);
  EXPECT_STREQ(doc->GetRuntimeClassName(), "CAREDoc");
  EXPECT_STREQ(docTemplate.CreateView(doc)->GetRuntimeClassName(), "CAREView");
}

TEST_F(ModuleTest, AreaFileFromTheInstrumentIsEditedInTheGridAndSavedBack) {
  Sim(1).PutFile("AREA.ARE", "5=1\r\n4=TREE\r\n37=100.000\r\n");
  ASSERT_TRUE(Open(1));
  CQBTreeModel tree;
  tree.OnCreate();
  CQBDocTemplate &docTemplate = Load();

  // A port with no instrument: the copy fails and no document is left.
  EXPECT_EQ(docTemplate.OpenDocumentFile("COM2:\\AREA.ARE"), nullptr);
  EXPECT_EQ(Shown(), std::vector<std::string>{"File open failed.\nCOM2:\\AREA.ARE"});
  sink.Clear();

  CQBDocument *doc = docTemplate.OpenDocumentFile("COM1:\\AREA.ARE");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetTitle(), "AREA.ARE");
  EXPECT_EQ(doc->GetPathName(), "COM1:\\AREA.ARE");
  EXPECT_TRUE(doc->IsModified()); // from an instrument: modified at once
  EXPECT_TRUE(TempFiles().empty());

  CQBView *shown = OpenWindow(doc);
  ASSERT_NE(shown, nullptr);
  CQBView &view = *shown;
  CQBGridModel &grid = *view.GetGrid();
  EXPECT_EQ(frame->GetFrameState().GetMenu(), 1400u);
  EXPECT_EQ(grid.QuickGetText(0, -1), "Label Num.");
  EXPECT_EQ(grid.QuickGetText(1, -1), "Label Text");
  EXPECT_EQ(grid.QuickGetText(2, -1), "Data");
  EXPECT_EQ(grid.GetColWidth(1), 0);
  ASSERT_TRUE(view.OnCommand(yarrick::ID_SHOW_LABEL_TEXT));
  EXPECT_GT(grid.GetColWidth(1), 0);
  // The file's lines as the instrument holds them (its name line is none of them) and one
  // empty row below.
  ASSERT_EQ(grid.GetNumberRows(), 4);
  EXPECT_EQ(grid.QuickGetText(0, 0), "5");
  EXPECT_EQ(grid.QuickGetText(1, 0), "Point no.");
  EXPECT_EQ(grid.QuickGetText(1, 1), "Pcode");
  EXPECT_EQ(grid.QuickGetText(2, 1), "TREE");
  EXPECT_EQ(grid.QuickGetText(0, 3), "");

  // A value changed and a row typed through the grid control.
  view.GetControl()->setFocus();
  grid.GotoCell(2, 1);
  Type(view, "OAK");
  grid.GotoCell(0, 3);
  Type(view, "39");
  grid.GotoCell(2, 3);
  Type(view, "12.5");
  EXPECT_EQ(grid.QuickGetText(1, 3), "Elevation");
  EXPECT_EQ(grid.GetNumberRows(), 5);
  EXPECT_GT(grid.GetUndoCount(), 0);

  std::filesystem::remove(CQBTreeModel::ListFilePath(1));
  const size_t before = Sim(1).Commands().size();
  ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
  EXPECT_TRUE(Shown().empty());
  const std::vector<std::string> commands = CommandsSince(before);
  const auto at = [&](const std::string &c) {
    return std::find(commands.begin(), commands.end(), c);
  };
  ASSERT_NE(at("KI=AREA"), commands.end());
  ASSERT_NE(at("M"), commands.end());
  ASSERT_NE(at("LI=AREA"), commands.end());
  EXPECT_LT(at("KI=AREA"), at("M"));
  EXPECT_LT(at("M"), at("LI=AREA"));
  const auto stored = Sim(1).File("AREA.ARE");
  ASSERT_TRUE(stored.has_value());
  EXPECT_NE(stored->find("4=OAK\r\n"), std::string::npos) << *stored;
  EXPECT_NE(stored->find("37=100.000\r\n39=12.5\r\n"), std::string::npos) << *stored;
  EXPECT_EQ(*stored, "5=1\r\n4=OAK\r\n37=100.000\r\n39=12.5\r\n"); // no name row it never held
  // The tree republished the instrument's list.
  EXPECT_NE(Slurp(CQBTreeModel::ListFilePath(1)).find("AREA"), std::string::npos);
  EXPECT_EQ(grid.GetUndoCount(), 0);
  EXPECT_EQ(grid.GetRedoCount(), 0);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_TRUE(TempFiles().empty());

  frame->GetMdiArea()->closeAllSubWindows();
  QApplication::processEvents();
  EXPECT_TRUE(docTemplate.GetDocuments().empty());
}

TEST_F(ModuleTest, InstrumentThatStopsAnsweringDuringASaveKeepsTheDocument) {
  Sim(1).PutFile("AREA.ARE", "5=1\r\n4=TREE\r\n");
  ASSERT_TRUE(Open(1));
  CQBDocTemplate &docTemplate = Load();
  CQBDocument *doc = docTemplate.OpenDocumentFile("COM1:\\AREA.ARE");
  ASSERT_NE(doc, nullptr);
  CUGCell cell;
  cell.SetText("OAK");
  doc->m_dataSource.SetCell(2, 1, &cell); // below the point
  maundy_testing::SimulatorFaults faults;
  faults.silent = true;
  Sim(1).SetFaults(faults);
  EXPECT_FALSE(doc->OnSaveDocument(doc->GetPathName()));
  // The deletion before the upload went unanswered: the old file may be gone, and is.
  EXPECT_EQ(
      Shown(),
      (std::vector<std::string>{
          "Deleting file from the instrument failed.\nPlease check the connection and power.",
          "Writing file to the instrument failed.\nPlease check the connection and power.",
          "File save failed.\nAREA.ARE may no longer be on the instrument; your changes are kept "
          "in this window."}));
  EXPECT_FALSE(Sim(1).File("AREA.ARE").has_value());
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(doc->m_dataSource.GetNumRows(), 2);
  EXPECT_TRUE(TempFiles().empty());

  // The instrument answers again: the same save goes through.
  const auto stored = SaveAgain(*doc, "AREA.ARE");
  ASSERT_TRUE(stored.has_value());
  EXPECT_NE(stored->find("4=OAK"), std::string::npos);
  EXPECT_TRUE(TempFiles().empty());
}

// The template's menus, toolbar and accelerators, entry by entry, ids and texts as the
// fixture file lists them.
TEST(MenuTreeTest, MenusToolbarAndAcceleratorsAreTheFixtures) {
  quillary_testing::ExpectResourceTree(yarrick::Resources(), MENU_FIXTURE);
}

} // namespace
