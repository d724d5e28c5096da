// The built module loaded through the platform loader: its template and resources, and a
// points file opened in a frame, sorted and searched through the view's own dialog.
#include <nimbrel/pts_template.h>
#include <nimbrel/pts_view.h>
#include <nimbrel/strings.h>

#include "module_fixture.h"

#include <quillary_testing/resources.h>

#include <platform/library.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

using yarrick_test::Slurp;
using yarrick_test::Spit;

// Names the built module for the base fixture, so that the tests reach the template by loading it
// instead of calling MakeTemplate.
class PointsModuleTest : public yarrick_test::ModuleTest {
protected:
  PointsModuleTest() : ModuleTest(NIMBREL_MODULE) {}
};

TEST_F(PointsModuleTest, ModuleRegistersThePointsTemplateWithItsMenuAndToolbar) {
  ASSERT_TRUE(module.ExportsRegistration());
  CQBDocTemplate &docTemplate = Load();
  // Loading alone must register the template, and exactly once.
  ASSERT_EQ(CQBTemplateList::Instance().GetTemplates().size(), 1u);
  EXPECT_EQ(docTemplate.GetResourceId(), 2600u);
  EXPECT_EQ(docTemplate.GetDocumentString(),
            "\nPTS\nPoints\nPoints (*.pts)\n.pts\nPTSFileType\nPoints File");
  CQBDocument *match = nullptr;
  // The template takes a points file as its own type, but an area file only as a foreign one.
  EXPECT_EQ(docTemplate.MatchDocType(home + "/a.pts", match), QB_YES_ATTEMPT_NATIVE);
  EXPECT_EQ(docTemplate.MatchDocType(home + "/a.are", match), QB_YES_ATTEMPT_FOREIGN);

  const QBResourceSet *resources = CQBResources::Find(2600);
  ASSERT_NE(resources, nullptr);
  const std::vector<int> ids = quillary_testing::MenuIds(resources->menu);
  // Checks that these ids are present and lets the menu hold others; the toolbar below must match
  // in full, order included.
  EXPECT_EQ(quillary_testing::MissingIds(ids, {37000, 37001, 37002, 10026, 57636, 57641}),
            std::vector<int>{});
  EXPECT_EQ(std::find(ids.begin(), ids.end(), 10038), ids.end()); // no label numbers here
  EXPECT_EQ(quillary_testing::ToolbarIds(*resources),
            (std::vector<int>{10017, 0, 57600, 57601, 57603, 57607, 0, 57643, 57644, 57635, 57634,
                              57637, 0, 10016, 10015, 0, 57669}));
  CQBDocument *doc = docTemplate.OpenDocumentFile("");
  ASSERT_NE(doc, nullptr);
  EXPECT_STREQ(doc->GetRuntimeClassName(), "CPTSDoc");
  EXPECT_STREQ(docTemplate.CreateView(doc)->GetRuntimeClassName(), "CPTSView");
}

TEST_F(PointsModuleTest, PointsFileIsShownSortedSearchedAndSaved) {
  const std::string path = home + "/site.pts";
  // The numbers 10 and 2 show how the sort compares: as text "10" would stay ahead of "2", as
  // numbers 2 comes first.
  Spit(path, "10,1,2,3,TEN\r\n2,4,5,6,TWO\r\n");
  CQBDocTemplate &docTemplate = Load();
  CQBDocument *doc = docTemplate.OpenDocumentFile(path);
  ASSERT_NE(doc, nullptr);

  auto *view = OpenWindow<CPTSView>(doc);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(frame->GetFrameState().GetMenu(), 2600u);
  CQBGridModel &grid = *view->GetGrid();
  // Two points give three rows, as the grid shows one row more than the file fills.
  EXPECT_EQ(grid.GetNumberRows(), 3);
  EXPECT_EQ(grid.QuickGetText(4, 1), "TWO");

  ASSERT_TRUE(view->OnCommand(nimbrel::ID_SORT_BY_POINT));
  EXPECT_EQ(grid.QuickGetText(0, 0), "2");
  // The sort changes order and coordinates, so the document must now count as modified; the save
  // further down has to clear that again.
  EXPECT_TRUE(doc->IsModified());

  ASSERT_TRUE(view->OnCommand(QB_ID_EDIT_FIND));
  CPTSFindDlg *find = view->GetPtsFindDialog();
  ASSERT_NE(find, nullptr);
  // Searches the descriptor column only. The mask T?N fits TEN but not TWO, and after the sort TEN
  // stands in row 1, so the current row also proves the new order.
  find->columns[4]->setChecked(true);
  find->maskEdit->setText(QStringLiteral("T?N"));
  find->findNext->click();
  EXPECT_EQ(grid.GetCurrentRow(), 1);
  find->cancel->click();
  // The view lets go of the dialog only once the pending events have run, so the check for null
  // has to wait for them.
  QApplication::processEvents();
  EXPECT_EQ(view->GetPtsFindDialog(), nullptr);

  ASSERT_TRUE(doc->OnSaveDocument(path));
  // The cells as the sort wrote them, each as it stands.
  EXPECT_EQ(Slurp(path),
            "2,4.000000,5.000000,6.000000,TWO\r\n10,1.000000,2.000000,3.000000,TEN\r\n");
  EXPECT_FALSE(doc->IsModified());
  // The whole round must pass without a message to the user and leave no temporary file behind.
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(TempFiles().empty());

  // Closing the windows must also release the document: after the events have run, the template
  // lists none.
  frame->GetMdiArea()->closeAllSubWindows();
  QApplication::processEvents();
  EXPECT_TRUE(docTemplate.GetDocuments().empty());
}

// The template's menus, toolbar and accelerators, entry by entry, ids and texts as the
// fixture file lists them.
TEST(MenuTreeTest, MenusToolbarAndAcceleratorsAreTheFixtures) {
  // Calls Resources() directly, without loading the module, so a difference here lies in the menu
  // tables and not in the registration.
  quillary_testing::ExpectResourceTree(nimbrel::Resources(), MENU_FIXTURE);
}

} // namespace
