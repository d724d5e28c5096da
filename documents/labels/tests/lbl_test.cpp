// The label document and view: open and save through the label parser, the fields cut to
// fit, the label-text column and label insertion, on the offscreen platform.
#include <cattrin/lbl_doc.h>
#include <cattrin/lbl_template.h>
#include <cattrin/lbl_view.h>
#include <cattrin/strings.h>

#include "fixture.h"

#include <qbparsers/lbl_parser.h>
#include <quillary/mdiframe.h>

#include <QApplication>
#include <QMdiArea>
#include <QPushButton>

namespace {

using yarrick_test::AreaTest;
using yarrick_test::Cell;
using yarrick_test::Put;
using yarrick_test::Slurp;
using yarrick_test::Spit;

using LabelTest = AreaTest;

TEST_F(LabelTest, OpenFillsOnlyTheFieldsALineHolds) {
  const std::string path = home + "/a.lbl";
  Spit(path, ";site labels\r\n2,PT,Point number\r\n4,,Descriptor only\r\n12\r\n37,N\r\n");
  CLBLDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path)) << testing::PrintToString(Shown());
  // The comment line is a row of its own, the whole line in the label column.
  ASSERT_EQ(doc.m_dataSource.GetNumRows(), 5);
  EXPECT_EQ(Cell(doc, 0, 0), ";site labels");
  EXPECT_EQ(Cell(doc, 0, 1), "2");
  EXPECT_EQ(Cell(doc, 1, 1), "PT");
  EXPECT_EQ(Cell(doc, 2, 1), "Point number");
  EXPECT_EQ(Cell(doc, 1, 2), "");
  EXPECT_EQ(Cell(doc, 2, 2), "Descriptor only");
  EXPECT_EQ(Cell(doc, 0, 3), "12");
  EXPECT_EQ(Cell(doc, 1, 3), "");
  EXPECT_EQ(Cell(doc, 1, 4), "N");
  EXPECT_EQ(Cell(doc, 2, 4), "");
  EXPECT_FALSE(doc.IsModified());
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(LabelTest, SaveWritesEveryLabelledRowWithBothFieldsCutToFit) {
  CLBLDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  const std::string longText(25, 'T');
  const std::string longDescription(100, 'd');
  Put(doc, 0, 0, "5");      // empty text and description
  Put(doc, 1, 1, "ORPHAN"); // no label: not written
  Put(doc, 2, 1, "nothing");
  Put(doc, 0, 2, "62");
  Put(doc, 1, 2, longText);
  Put(doc, 2, 2, longDescription);
  doc.SetModifiedFlag(true);
  const std::string path = home + "/b.lbl";
  ASSERT_TRUE(doc.OnSaveDocument(path)) << testing::PrintToString(Shown());
  EXPECT_FALSE(doc.IsModified());
  EXPECT_TRUE(TempFiles().empty());

  CQBLblParser parser;
  ASSERT_TRUE(parser.ParseFile(path.c_str()));
  ASSERT_EQ(parser.NumElements(), 2) << Slurp(path);
  const CLblElement first = parser.GetElement(0);
  EXPECT_EQ(first.label, 5);
  EXPECT_EQ(first.mask, 0); // nothing after the label: written as the label alone
  EXPECT_STREQ(first.name, "");
  EXPECT_STREQ(first.description, "");
  const CLblElement second = parser.GetElement(1);
  EXPECT_EQ(second.label, 62);
  EXPECT_EQ(second.mask, 3);
  EXPECT_EQ(std::string(second.name), std::string(17, 'T'));
  EXPECT_EQ(std::string(second.description), std::string(80, 'd'));
}

TEST_F(LabelTest, FailuresAreToldAndLoseNothing) {
  CLBLDoc doc;
  EXPECT_FALSE(doc.OnOpenDocument(home + "/missing.lbl"));
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ(Shown().back(), "Not a valid LBL file.\ncannot read " + home +
                                "/missing.lbl: No such file or directory");

  // A comma in the text would split the line: the save is refused and the old file kept.
  const std::string path = home + "/c.lbl";
  Spit(path, "1,OLD,kept\r\n");
  CLBLDoc edited;
  Put(edited, 0, 0, "1");
  Put(edited, 1, 0, "A,B");
  edited.SetModifiedFlag(true);
  sink.Clear();
  EXPECT_FALSE(edited.OnSaveDocument(path));
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ(Shown().back(), "File save failed.\ncannot write " + path + ": element 1: a comma in the name would split the line");
  EXPECT_TRUE(edited.IsModified());
  EXPECT_EQ(Slurp(path), "1,OLD,kept\r\n");
  EXPECT_TRUE(TempFiles().empty());
}

class LabelViewTest : public AreaTest {
protected:
  void SetUp() override {
    AreaTest::SetUp();
    cattrin::RegisterTemplate();
    frame = std::make_unique<CQBMDIFrameWnd>();
    frame->LoadFrame(128);
    frame->show();
  }
  void TearDown() override {
    frame->GetMdiArea()->closeAllSubWindows();
    QApplication::processEvents();
    frame.reset();
    AreaTest::TearDown();
  }
  std::unique_ptr<CQBMDIFrameWnd> frame;
};

TEST_F(LabelViewTest, TextColumnStartsShownAndHidingItStillSavesTheTexts) {
  CQBDocTemplate &docTemplate = *CQBTemplateList::Instance().GetTemplates().at(0);
  CQBDocument *doc = docTemplate.OpenDocumentFile("");
  ASSERT_NE(doc, nullptr);
  Put(*doc, 0, 0, "4");
  Put(*doc, 1, 0, "DESC");
  Put(*doc, 2, 0, "Descriptor");
  CQBMDIChildWnd *child = frame->CreateDocumentWindow(doc);
  ASSERT_NE(child, nullptr);
  auto *view = dynamic_cast<CLBLView *>(child->GetActiveView());
  ASSERT_NE(view, nullptr);
  CQBGridModel &grid = *view->GetGrid();
  EXPECT_EQ(grid.QuickGetText(1, -1), "Label Text");
  EXPECT_EQ(grid.QuickGetText(2, -1), "Description");
  EXPECT_FALSE(grid.IsColReadOnly(1));
  yarrick_test::ExpectLabelTextToggles(*view, cattrin::ID_SHOW_LABEL_TEXT, true);

  // Insert Label Number writes column 0 alone, as one undo entry.
  grid.GotoCell(1, 0);
  doc->SetModifiedFlag(false);
  view->OnQBMessage(QB_MSG_INSERT_LABEL, 39, nullptr);
  EXPECT_EQ(grid.QuickGetText(0, 0), "39");
  EXPECT_EQ(grid.QuickGetText(1, 0), "DESC");
  EXPECT_EQ(grid.QuickGetText(2, 0), "Descriptor");
  EXPECT_TRUE(doc->IsModified());
  ASSERT_TRUE(view->OnCommand(QB_ID_EDIT_UNDO));
  EXPECT_EQ(grid.QuickGetText(0, 0), "4");
  EXPECT_TRUE(grid.IsUndoListEmpty());

  const std::string path = home + "/d.lbl";
  ASSERT_TRUE(doc->OnSaveDocument(path)) << testing::PrintToString(Shown());
  EXPECT_EQ(Slurp(path), "4,DESC,Descriptor\r\n");

  ASSERT_TRUE(view->OnCommand(QB_ID_EDIT_REPLACE));
  EXPECT_EQ(view->GetCommandState(QB_ID_EDIT_FIND), QBCommandState::Disabled);
  ASSERT_NE(view->GetReplaceDialog(), nullptr);
  view->GetReplaceDialog()->cancel->click();
  QApplication::processEvents();
  EXPECT_FALSE(view->IsDialogOpen());
}

// A label file has no typing check: another program's text is pasted as it stands, a label
// without digits too, and the texts pasted into column 1 stay (no label text comes in over
// them). One undo step.
TEST_F(LabelViewTest, PastedTextIsTakenAsTypedTextIs) {
  CQBDocTemplate &docTemplate = *CQBTemplateList::Instance().GetTemplates().at(0);
  CQBDocument *doc = docTemplate.OpenDocumentFile("");
  ASSERT_NE(doc, nullptr);
  yarrick_test::Row(*doc, 0, "4", "DESC", "Descriptor");
  CQBMDIChildWnd *child = frame->CreateDocumentWindow(doc);
  ASSERT_NE(child, nullptr);
  CQBView *view = child->GetActiveView();
  ASSERT_NE(view, nullptr);
  CQBGridModel &grid = *view->GetGrid();
  const auto before = yarrick_test::GridTexts(grid);
  yarrick_test::PasteFromAnotherProgram(*view, 0, 1,
                                        QStringLiteral("37\tNORTH\tGrid north\r\nx5\t\t"));
  EXPECT_TRUE(Shown().empty()) << testing::PrintToString(Shown());
  EXPECT_EQ(yarrick_test::GridTexts(grid),
            (std::vector<std::vector<std::string>>{{"4", "DESC", "Descriptor"},
                                                   {"37", "NORTH", "Grid north"},
                                                   {"x5", "", ""},
                                                   {"", "", ""}}));
  EXPECT_TRUE(doc->IsModified());
  ASSERT_TRUE(view->OnCommand(QB_ID_EDIT_UNDO));
  EXPECT_EQ(yarrick_test::GridTexts(grid), before);

  // With the text column hidden, pasted values pass it over, and a copy leaves it out.
  ASSERT_TRUE(view->OnCommand(CQBLabelView::kShowLabelTextId));
  yarrick_test::PasteFromAnotherProgram(*view, 0, 1, QStringLiteral("37\tGrid north"));
  EXPECT_EQ(yarrick_test::GridTexts(grid),
            (std::vector<std::vector<std::string>>{
                {"4", "DESC", "Descriptor"}, {"37", "", "Grid north"}, {"", "", ""}}));
  grid.SelectRange(0, 0, 2, 0);
  QTest::keyClick(view->GetControl(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("4\tDescriptor"));
  QGuiApplication::clipboard()->clear();
}

} // namespace
