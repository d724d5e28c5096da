// The built module loaded through the platform loader: its template and menu, and a label
// file of the simulated instrument opened and saved back.
#include <cattrin/lbl_template.h>
#include <cattrin/lbl_view.h>
#include <cattrin/strings.h>

#include "module_fixture.h"

#include <quillary_testing/resources.h>

#include <platform/library.h>

#include <QApplication>
#include <QMdiArea>

#include <algorithm>

namespace {

class LabelModuleTest : public yarrick_test::ModuleTest {
protected:
  LabelModuleTest() : ModuleTest(CATTRIN_MODULE) {}
};

TEST_F(LabelModuleTest, ModuleRegistersTheLabelTemplateAndShowsAFile) {
  ASSERT_TRUE(module.ExportsRegistration());
  CQBDocTemplate &docTemplate = Load();
  EXPECT_EQ(docTemplate.GetResourceId(), 2200u);
  EXPECT_EQ(docTemplate.GetDocumentString(),
            "\nLBL\nLabels\nLabels (*.lbl)\n.lbl\nLBLFileType\nOV Fenwray Labels File");
  CQBDocument *match = nullptr;
  EXPECT_EQ(docTemplate.MatchDocType(home + "/a.lbl", match), QB_YES_ATTEMPT_NATIVE);
  const QBResourceSet *resources = CQBResources::Find(2200);
  ASSERT_NE(resources, nullptr);
  const std::vector<int> ids = quillary_testing::MenuIds(resources->menu);
  EXPECT_EQ(quillary_testing::MissingIds(ids, {10021, 10038, 57636, 57641}), std::vector<int>{});
  EXPECT_EQ(std::find(ids.begin(), ids.end(), 39500), ids.end());

  const std::string path = home + "/site.lbl";
  yarrick_test::Spit(path, "2,PT,Point number\r\n");
  CQBDocument *doc = docTemplate.OpenDocumentFile(path);
  ASSERT_NE(doc, nullptr) << testing::PrintToString(Shown());
  EXPECT_STREQ(doc->GetRuntimeClassName(), "CLBLDoc");
  auto *view = OpenWindow<CLBLView>(doc);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetGrid()->GetNumberRows(), 2);
  EXPECT_EQ(view->GetGrid()->QuickGetText(1, 0), "PT");
  view->GetGrid()->QuickSetText(2, 0, "Point id");
  ASSERT_TRUE(doc->OnSaveDocument(path));
  EXPECT_EQ(yarrick_test::Slurp(path), "2,PT,Point id\r\n");
  EXPECT_TRUE(TempFiles().empty());

  frame->GetMdiArea()->closeAllSubWindows();
  QApplication::processEvents();
  EXPECT_TRUE(docTemplate.GetDocuments().empty());
}

// The template's menus, toolbar and accelerators, entry by entry, ids and texts as the
// fixture file lists them.
TEST(MenuTreeTest, MenusToolbarAndAcceleratorsAreTheFixtures) {
  quillary_testing::ExpectResourceTree(cattrin::Resources(), MENU_FIXTURE);
}

} // namespace
