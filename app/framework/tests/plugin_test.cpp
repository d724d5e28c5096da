// The plug-in contract: a module built beside the tests is loaded through the platform
// loader, adds its template, and its document opens, edits and saves.
#include <quillary/mdiframe.h>
#include <quillary/view.h>

#include "instrument_fixture.h"

#include <platform/library.h>

#include <QApplication>
#include <QMdiArea>

#include <fstream>
#include <iterator>

namespace {

using quillary_test::InstrumentTest;

// Loads the test module as a plug-in and takes its document through a full round: register, match,
// open, edit, save and close. The first test works on a file in the home folder and edits through
// the grid; the second opens a file on a simulated instrument and changes the data source
// directly. Both rely on the fixture's file manager, which the module's document uses for its
// copies. Teardown removes the templates, closes the module and only then lets the base fixture
// go.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PluginTest : public InstrumentTest {
protected:
  void TearDown() override {
    // Templates hold the module's code: they go before it is unloaded.
    CQBTemplateList::Instance().RemoveAll();
    module.Close();
    // Last, so that the file manager and the folder outlive the plug-in's templates.
    InstrumentTest::TearDown();
  }
  platform::Library module;
};

TEST_F(PluginTest, ModuleRegistersItsTemplateAndItsDocumentOpensEditsAndSaves) {
  ASSERT_TRUE(platform::ExportsSymbol(QUILLARY_TEST_MODULE, QB_REGISTER_TEMPLATE_EXPORT));
  std::string error;
  module = platform::Library::Open(QUILLARY_TEST_MODULE, &error);
  ASSERT_TRUE(module.IsOpen()) << error;
  auto reg = module.Function<QBRegisterDocumentTemplateProc>(QB_REGISTER_TEMPLATE_EXPORT);
  ASSERT_NE(reg, nullptr);
  reg();
  const auto& templates = CQBTemplateList::Instance().GetTemplates();
  ASSERT_EQ(templates.size(), 1u);
  CQBDocTemplate& docTemplate = *templates[0];
  EXPECT_STREQ(docTemplate.GetRuntimeClassName(), "CQBMultiDocTemplate");
  std::string filter;
  docTemplate.GetDocString(filter, QB_DOC_FILTER_EXT);
  // The template was given ".tst;.tsx"; the filter comes back with an asterisk before the second
  // extension.
  EXPECT_EQ(filter, ".tst;*.tsx");
  // Nothing in the test registers 650: the resources came with the module's template.
  ASSERT_NE(CQBResources::Find(650), nullptr);
  EXPECT_EQ(CQBResources::Find(650)->accelerators.size(), 2u);

  const std::string path = home + "/trees.tsx";
  {
    std::ofstream out(path, std::ios::binary);
    out << "5=1\r\n4=TREE\r\n";
  }
  CQBDocument* match = nullptr;
  // The same path is matched twice: before opening, the extension alone makes it a native
  // candidate; afterwards the open document is found.
  EXPECT_EQ(docTemplate.MatchDocType(path, match), QB_YES_ATTEMPT_NATIVE);
  CQBDocument* doc = docTemplate.OpenDocumentFile(path);
  ASSERT_NE(doc, nullptr);
  EXPECT_STREQ(doc->GetRuntimeClassName(), "CTestDocument");
  EXPECT_EQ(doc->GetTitle(), "trees.tsx");
  EXPECT_EQ(docTemplate.MatchDocType(path, match), QB_YES_ALREADY_OPEN);
  ASSERT_NE(doc->GetCutCopyList(), nullptr);

  CQBMDIFrameWnd frame;
  frame.LoadFrame(501);
  frame.show();
  CQBMDIChildWnd* child = frame.CreateDocumentWindow(doc);
  ASSERT_NE(child, nullptr);
  CQBGridModel& grid = *child->GetActiveView()->GetGrid();
  EXPECT_EQ(grid.GetNumberRows(), 3);  // the two lines and one empty row
  EXPECT_EQ(grid.QuickGetText(2, 1), "TREE");

  // Row 1 is the second line, "4=TREE", so only its value changes.
  grid.GotoCell(2, 1);
  ASSERT_TRUE(grid.StartEdit(0));
  ASSERT_TRUE(grid.FinishEdit("OAK", false));
  // Row 2 is the empty one. Filling it adds another below, which takes the count from 3 to 4.
  grid.GotoCell(0, 2);
  ASSERT_TRUE(grid.StartEdit('6'));
  ASSERT_TRUE(grid.FinishEdit("6", false));
  grid.GotoCell(2, 2);
  ASSERT_TRUE(grid.StartEdit('1'));
  ASSERT_TRUE(grid.FinishEdit("1.5", false));
  EXPECT_EQ(grid.GetNumberRows(), 4);
  EXPECT_TRUE(doc->IsModified());

  ASSERT_TRUE(doc->OnSaveDocument(path));
  // The typed row is written, while the new empty row has no label and adds no line.
  EXPECT_EQ(Slurp(path), "5=1\r\n4=OAK\r\n6=1.5\r\n");
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(grid.GetUndoCount(), 0);
  // The temporary copies are gone.
  EXPECT_EQ(std::filesystem::directory_iterator(dir + "/tmp"), std::filesystem::directory_iterator());

  // A missing file does not open, and leaves no document behind.
  EXPECT_EQ(docTemplate.OpenDocumentFile(home + "/missing.tst"), nullptr);
  // The one document left is trees.tsx, still open in the frame.
  EXPECT_EQ(docTemplate.GetDocuments().size(), 1u);
  frame.GetMdiArea()->closeAllSubWindows();
  QApplication::processEvents();
  EXPECT_TRUE(docTemplate.GetDocuments().empty());
}

TEST_F(PluginTest, InstrumentDocumentOpensAndSavesThroughTheInstrument) {
  // Stored as TREES.ARE but opened below as TREES.are, so the name must match whatever its case.
  Sim(1).PutFile("TREES.ARE", "5=7\r\n");
  ASSERT_TRUE(Open(1));
  module = platform::Library::Open(QUILLARY_TEST_MODULE);
  ASSERT_TRUE(module.IsOpen());
  module.Function<QBRegisterDocumentTemplateProc>(QB_REGISTER_TEMPLATE_EXPORT)();
  CQBDocTemplate& docTemplate = *CQBTemplateList::Instance().GetTemplates().at(0);
  // Emptied first, so that the check after opening speaks for this document alone: an instrument
  // path is not added to the list.
  CQBTemplateList::Instance().GetRecentFileList().Clear();
  CQBDocument* doc = docTemplate.OpenDocumentFile("COM1:\\TREES.are");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetPathName(), "COM1:\\TREES.are");
  EXPECT_EQ(doc->GetTitle(), "TREES.are");
  EXPECT_TRUE(CQBTemplateList::Instance().GetRecentFileList().GetFiles().empty());
  CUGCell cell;
  cell.SetText("8");
  // No window is made here, so the cell is set in the data source itself: column 2 of row 0 is the
  // value of "5=7", and saving sends "5=8" back.
  doc->m_dataSource.SetCell(2, 0, &cell);
  ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
  const auto stored = Sim(1).File("TREES.ARE");
  ASSERT_TRUE(stored.has_value());
  EXPECT_NE(stored->find("5=8"), std::string::npos);
}

}  // namespace
