// The built module loaded through the platform loader: its template and menu, and the
// sequence 7.uds of the simulated instrument opened, shown and saved back.
#include <brackley/strings.h>
#include <brackley/uds_doc.h>
#include <brackley/uds_template.h>
#include <brackley/uds_view.h>

#include "module_fixture.h"

#include <quillary_testing/resources.h>

#include <platform/library.h>

#include <QApplication>
#include <QMdiArea>

#include <algorithm>

namespace {

class UdsModuleTest : public yarrick_test::ModuleTest {
protected:
  // BRACKLEY_MODULE is a macro the build must define; it names the module under test.
  UdsModuleTest() : ModuleTest(BRACKLEY_MODULE) {}
};

TEST_F(UdsModuleTest, ModuleRegistersTheSequenceTemplateWithItsMenu) {
  ASSERT_TRUE(module.ExportsRegistration());
  CQBDocTemplate &docTemplate = Load();
  EXPECT_EQ(docTemplate.GetResourceId(), 4600u);
  EXPECT_EQ(docTemplate.GetDocumentString(),
            "\nUDS\nUDS\nUDS (*.uds)\n.uds\nUDSFileType\nOV Fenwray UDS File");
  CQBDocument *match = nullptr;
  // The file need not exist: the match is expected from the .uds extension.
  EXPECT_EQ(docTemplate.MatchDocType(home + "/a.uds", match), QB_YES_ATTEMPT_NATIVE);
  const QBResourceSet *resources = CQBResources::Find(4600);
  ASSERT_NE(resources, nullptr);
  const std::vector<int> ids = quillary_testing::MenuIds(resources->menu);
  // MissingIds is expected to return nothing, so a failure prints the absent command ids. 10021
  // and 39500 are the ones this module adds itself.
  EXPECT_EQ(quillary_testing::MissingIds(ids, {10021, 10038, 39500, 57636, 57641}),
            std::vector<int>{});
  // An empty path asks for a new document instead of opening a file.
  CQBDocument *doc = docTemplate.OpenDocumentFile("");
  ASSERT_NE(doc, nullptr);
  EXPECT_STREQ(doc->GetRuntimeClassName(), "CUDSDoc");
  EXPECT_STREQ(docTemplate.CreateView(doc)->GetRuntimeClassName(), "CUDSView");
}

TEST_F(UdsModuleTest, InstrumentSequenceOpensModifiedAndSavesBack) {
  // The instrument keeps type=label; the driver turns it round.
  Sim(1).PutFile("7.UDS", "343=SEQ7\r\n1=5\r\n");
  ASSERT_TRUE(Open(1));
  CQBDocTemplate &docTemplate = Load();
  CQBDocument *doc = docTemplate.OpenDocumentFile("COM1:\\7.uds");
  ASSERT_NE(doc, nullptr) << testing::PrintToString(Shown());
  // A sequence read from the instrument counts as modified at once, before any edit; the save
  // below must clear that.
  EXPECT_TRUE(doc->IsModified());
  EXPECT_TRUE(TempFiles().empty());

  auto *view = OpenWindow<CUDSView>(doc);
  ASSERT_NE(view, nullptr);
  CQBGridModel &grid = *view->GetGrid();
  // The file has two lines, so the third row is the blank one that the test fills in next.
  ASSERT_EQ(grid.GetNumberRows(), 3);
  EXPECT_EQ(grid.QuickGetText(2, 0), "SEQ7");
  EXPECT_EQ(grid.QuickGetText(0, 1), "5");
  EXPECT_EQ(grid.QuickGetText(2, 1), "1");
  // Label 79 may take type 9, since 736 >> 9 is 1. On most other labels "9/4" would make the save
  // fail.
  grid.QuickSetText(0, 2, "79");
  grid.QuickSetText(2, 2, "9/4");

  sink.Clear();
  ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName())) << testing::PrintToString(Shown());
  EXPECT_FALSE(doc->IsModified());
  // Looks at the simulated instrument's own copy, which shows that the save reached it and not
  // just a local file.
  const auto stored = Sim(1).File("7.UDS");
  ASSERT_TRUE(stored.has_value());
  EXPECT_NE(stored->find("343=SEQ7"), std::string::npos) << *stored;
  EXPECT_TRUE(TempFiles().empty());
  // Read back, the sequence is the one saved.
  CUDSDoc again;
  // A second document with no view reads the same path, so the values compared below come from the
  // stored file and not from the first grid.
  ASSERT_TRUE(again.OnOpenDocument(doc->GetPathName())) << testing::PrintToString(Shown());
  CUGCell cell;
  again.m_dataSource.GetCell(0, 2, &cell);
  EXPECT_EQ(cell.GetText(), "79");
  again.m_dataSource.GetCell(2, 2, &cell);
  EXPECT_EQ(cell.GetText(), "9/4");
  // The untouched line must keep its type next to the added one.
  again.m_dataSource.GetCell(2, 1, &cell);
  EXPECT_EQ(cell.GetText(), "1");

  frame->GetMdiArea()->closeAllSubWindows();
  // Lets events queued by the closing windows run before the template's document list is expected
  // to be empty.
  QApplication::processEvents();
  EXPECT_TRUE(docTemplate.GetDocuments().empty());
}

// The template's menus, toolbar and accelerators, entry by entry, ids and texts as the
// fixture file lists them.
TEST(MenuTreeTest, MenusToolbarAndAcceleratorsAreTheFixtures) {
  // MENU_FIXTURE is likewise supplied by the build. This test calls Resources directly and needs
  // no loaded module, so a changed menu text or id must be changed in the fixture too.
  quillary_testing::ExpectResourceTree(brackley::Resources(), MENU_FIXTURE);
}

} // namespace
