// The built module loaded through the platform loader: its template and resources, and the
// point-code file of the simulated instrument opened, shown, searched and saved back.
#include <olwen/pco_template.h>
#include <olwen/pco_view.h>
#include <olwen/strings.h>

#include "module_fixture.h"

#include <quillary_testing/resources.h>

#include <platform/library.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

class PcodeModuleTest : public yarrick_test::ModuleTest {
protected:
  PcodeModuleTest() : ModuleTest(OLWEN_MODULE) {}
  static QAction *FindAction(QMenuBar *bar, int id) {
    for (QAction *top : bar->actions()) {
      if (QMenu *menu = top->menu()) {
        for (QAction *a : menu->actions()) {
          if (a->data().toInt() == id) {
            return a;
          }
        }
      }
    }
    return nullptr;
  }
};

TEST_F(PcodeModuleTest, ModuleRegistersTheTwoExtensionTemplateWithItsMenu) {
  ASSERT_TRUE(module.ExportsRegistration());
  CQBDocTemplate &docTemplate = Load();
  EXPECT_STREQ(docTemplate.GetRuntimeClassName(), "CQBMultiDocTemplate");
  EXPECT_EQ(docTemplate.GetResourceId(), 3000u);
  EXPECT_EQ(docTemplate.GetDocumentString(), "\nPCO\nPcodes\nPcodes (*.pco;*.cod)\n.pco;.cod\n"
                                             "PCodeFileType\nOV Fenwray Pcodes File");
  CQBDocument *match = nullptr;
  EXPECT_EQ(docTemplate.MatchDocType(home + "/a.cod", match), QB_YES_ATTEMPT_NATIVE);
  EXPECT_EQ(docTemplate.MatchDocType("COM1:\\P.PCO", match), QB_YES_ATTEMPT_NATIVE);
  const QBResourceSet *resources = CQBResources::Find(3000);
  ASSERT_NE(resources, nullptr);
  const std::vector<int> ids = quillary_testing::MenuIds(resources->menu);
  EXPECT_EQ(quillary_testing::MissingIds(ids, {37500, 37501, 37502, 10026, 57636, 57641}),
            std::vector<int>{});
  EXPECT_EQ(std::find(ids.begin(), ids.end(), 10038), ids.end());
  CQBDocument *doc = docTemplate.OpenDocumentFile("");
  ASSERT_NE(doc, nullptr);
  EXPECT_STREQ(doc->GetRuntimeClassName(), "CVelPCodeDoc");
  EXPECT_STREQ(docTemplate.CreateView(doc)->GetRuntimeClassName(), "CVelPCodeView");
}

TEST_F(PcodeModuleTest, InstrumentListOpensModifiedAndAFailedUploadKeepsIt) {
  Sim(1).PutFile("P.PCO", "1=TR\r\n2=FE\r\n");
  ASSERT_TRUE(Open(1));
  CQBDocTemplate &docTemplate = Load();
  CQBDocument *doc = docTemplate.OpenDocumentFile("COM1:\\P.pco");
  ASSERT_NE(doc, nullptr) << testing::PrintToString(Shown());
  EXPECT_TRUE(doc->IsModified());
  EXPECT_TRUE(TempFiles().empty());

  auto *view = OpenWindow<CVelPCodeView>(doc);
  ASSERT_NE(view, nullptr);
  CQBGridModel &grid = *view->GetGrid();
  ASSERT_EQ(grid.GetNumberRows(), 3);
  EXPECT_EQ(grid.QuickGetText(1, 1), "FE");

  // The menu's check follows the sort kind.
  ASSERT_TRUE(view->OnCommand(olwen::ID_SORT_BY_ABBREVIATION));
  QAction *byNumber = FindAction(frame->menuBar(), olwen::ID_SORT_BY_NUMBER);
  QAction *byAbbreviation = FindAction(frame->menuBar(), olwen::ID_SORT_BY_ABBREVIATION);
  ASSERT_NE(byNumber, nullptr);
  ASSERT_NE(byAbbreviation, nullptr);
  // The states are brought up to date as the menu opens.
  for (QAction *top : frame->menuBar()->actions()) {
    if (top->menu() && top->menu()->actions().contains(byNumber)) {
      emit top->menu()->aboutToShow();
    }
  }
  EXPECT_TRUE(byAbbreviation->isChecked());
  EXPECT_FALSE(byNumber->isChecked());
  EXPECT_EQ(grid.QuickGetText(1, 0), "FE");

  // Its own find dialog, driven through its buttons.
  ASSERT_TRUE(view->OnCommand(QB_ID_EDIT_FIND));
  CPcodeFindDlg *find = view->GetPcodeFindDialog();
  ASSERT_NE(find, nullptr);
  find->columns[1]->setChecked(true);
  find->maskEdit->setText(QStringLiteral("T*"));
  find->findNext->click();
  EXPECT_EQ(grid.GetCurrentRow(), 1);
  find->cancel->click();
  QApplication::processEvents();

  // The instrument stops answering: one "File save failed." after the driver's own message.
  maundy_testing::SimulatorFaults faults;
  faults.silent = true;
  Sim(1).SetFaults(faults);
  sink.Clear();
  EXPECT_FALSE(doc->OnSaveDocument(doc->GetPathName()));
  const std::vector<std::string> shown = Shown();
  EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                          [](const std::string &text) { return text.rfind("File save failed.\n", 0) == 0; }),
            1);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_TRUE(TempFiles().empty());

  // It answers again: the list goes back, in the instrument's form.
  const auto stored = SaveAgain(*doc, "P.PCO");
  ASSERT_TRUE(stored.has_value());
  EXPECT_NE(stored->find("2=FE"), std::string::npos) << *stored;
  EXPECT_LT(stored->find("2=FE"), stored->find("1=TR")) << *stored;
  EXPECT_TRUE(TempFiles().empty());

  frame->GetMdiArea()->closeAllSubWindows();
  QApplication::processEvents();
  EXPECT_TRUE(docTemplate.GetDocuments().empty());
}

// The template's menus, toolbar and accelerators, entry by entry, ids and texts as the
// fixture file lists them.
TEST(MenuTreeTest, MenusToolbarAndAcceleratorsAreTheFixtures) {
  quillary_testing::ExpectResourceTree(olwen::Resources(), MENU_FIXTURE);
}

} // namespace
