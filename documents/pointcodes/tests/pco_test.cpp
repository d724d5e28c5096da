// The point-code document and view: reading and writing through the parser, the columns, the
// sorts with their menu checks, renumbering, and the find and replace dialogs.
#include <olwen/pco_commands.h>
#include <olwen/pco_doc.h>
#include <olwen/pco_template.h>
#include <olwen/pco_view.h>
#include <olwen/strings.h>
#include <suite_testing/scoped_env.h>

#include "fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cwctype>

namespace {

using Rows = std::vector<std::vector<std::string>>;
using yarrick_test::Slurp;
using yarrick_test::Spit;

// A collation that ignores case, unlike the "C" locale's.
class FoldingCollate : public std::collate<wchar_t> {
protected:
  // Compares character by character after lowering both, and the first difference decides: "a"
  // against "B" gives -1, where the "C" locale puts "B" first.
  int do_compare(const wchar_t *a, const wchar_t *ae, const wchar_t *b,
                 const wchar_t *be) const override {
    for (; a != ae && b != be; ++a, ++b) {
      const wint_t x = std::towlower(static_cast<wint_t>(*a));
      const wint_t y = std::towlower(static_cast<wint_t>(*b));
      if (x != y) {
        return x < y ? -1 : 1;
      }
    }
    // One text has run out without a difference, so the shorter sorts first: "TR" against "TRK"
    // gives -1, and equal lengths give 0.
    return a == ae ? (b == be ? 0 : -1) : 1;
  }
};

// Registers a fresh point-code template for each test. Show then opens a document from it and lays
// a view over that document; tests that need only files work on docTemplate directly and leave
// view empty.
class PcodeTest : public yarrick_test::AreaTest {
protected:
  void SetUp() override {
    AreaTest::SetUp();
    docTemplate = CQBTemplateList::Instance().AddDocTemplate(olwen::MakeTemplate());
  }
  void TearDown() override {
    // The view refers to the document, so it is destroyed before the base class tears down the
    // rest.
    view.reset();
    AreaTest::TearDown();
  }
  // A new document of the rows and a view over it.
  void Show(const Rows &rows) {
    // The empty path asks for a new document. The cast is unchecked and relies on the template
    // creating CVelPCodeDoc; a null result stays null and is caught on the next line.
    doc = static_cast<CVelPCodeDoc *>(docTemplate->OpenDocumentFile(""));
    // A failed ASSERT in this helper leaves only Show; the calling test runs on.
    ASSERT_NE(doc, nullptr);
    yarrick_test::Rows(*doc, rows);
    view = std::make_unique<CVelPCodeView>(doc);
    view->resize(600, 300);
    // Called by hand because the view is constructed directly; the grid's columns and the starting
    // sort kind are set up here.
    view->OnInitialUpdate();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  CQBGridModel &grid() { return *view->GetGrid(); }
  std::vector<std::string> Column(int col) { return yarrick_test::ColumnTexts(grid(), col); }
  static std::string Cell(CQBDocument &d, int col, long row) {
    return yarrick_test::Cell(d, col, row);
  }

  CQBDocTemplate *docTemplate = nullptr;
  CVelPCodeDoc *doc = nullptr;
  std::unique_ptr<CVelPCodeView> view;
};

// Reads a file with a full line, a comment and a short line, adds two rows by hand and compares
// the saved bytes, so that reading, dropping, cutting and the choice of fields are all checked in
// one pass.
TEST_F(PcodeTest, BothExtensionsOpenAndSaveWritesEveryFieldAndDropsUnnumberedRows) {
  EXPECT_STREQ(docTemplate->GetRuntimeClassName(), "CQBMultiDocTemplate");
  std::string filter;
  docTemplate->GetDocString(filter, QB_DOC_FILTER_EXT);
  // The second extension comes back with an asterisk before its dot, the first without one.
  EXPECT_EQ(filter, ".pco;*.cod");
  const std::string cod = home + "/codes.cod";
  Spit(cod, "1,TR,Tree,T1\r\n;a note\r\n7,HY\r\n");
  const std::string pco = home + "/codes.pco";
  Spit(pco, "3,FE,Fence\n");
  CQBDocument *match = nullptr;
  EXPECT_EQ(docTemplate->MatchDocType(cod, match), QB_YES_ATTEMPT_NATIVE);
  EXPECT_EQ(docTemplate->MatchDocType(pco, match), QB_YES_ATTEMPT_NATIVE);
  ASSERT_NE(docTemplate->OpenDocumentFile(pco), nullptr);
  CQBDocument *opened = docTemplate->OpenDocumentFile(cod);
  ASSERT_NE(opened, nullptr);
  EXPECT_STREQ(opened->GetRuntimeClassName(), "CVelPCodeDoc");
  EXPECT_FALSE(opened->IsModified());
  EXPECT_EQ(opened->GetCutCopyList(), &CVelPCodeDoc::m_CutCopyList);
  // The comment line is a row of its own, the whole line in the number column.
  ASSERT_EQ(opened->m_dataSource.GetNumRows(), 3);
  EXPECT_EQ(Cell(*opened, 0, 0), "1");
  EXPECT_EQ(Cell(*opened, 1, 0), "TR");
  EXPECT_EQ(Cell(*opened, 2, 0), "Tree");
  EXPECT_EQ(Cell(*opened, 3, 0), "T1");
  EXPECT_EQ(Cell(*opened, 0, 1), ";a note");
  EXPECT_EQ(Cell(*opened, 0, 2), "7");
  EXPECT_EQ(Cell(*opened, 2, 2), "");

  // The fields up to the last that holds something; a row without a number is dropped; the
  // number is the cell's.
  CUGCell cell;
  // Row 3 gets a description but no number, so the save leaves it out altogether.
  cell.SetText("x");
  opened->m_dataSource.SetCell(2, 3, &cell); // no number
  // The leading digits count as the number: "12ab" is saved as 12.
  cell.SetText("12ab");
  opened->m_dataSource.SetCell(0, 4, &cell);
  cell.SetText(std::string(40, 'e'));
  opened->m_dataSource.SetCell(3, 4, &cell); // cut to 32 characters
  opened->SetModifiedFlag(true);
  const std::string out = home + "/out.pco";
  ASSERT_TRUE(opened->OnSaveDocument(out));
  EXPECT_EQ(Slurp(out), "1,TR,Tree,T1\r\n;a note\r\n7,HY\r\n12,,," + std::string(32, 'e') + "\r\n");
  EXPECT_FALSE(opened->IsModified());
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_TRUE(Shown().empty());
}

// Covers a missing file, a line that does not parse and a list that cannot be written. Each must
// give one message with the reason, and the failed save must leave neither a target file nor a
// temporary one.
TEST_F(PcodeTest, UnreadableFilesAndFailedSavesSayWhyAndKeepTheDocument) {
  EXPECT_EQ(docTemplate->OpenDocumentFile(home + "/missing.pco"), nullptr);
  Spit(home + "/bad.pco", "1,TR\r\nnot a number,X\r\n");
  EXPECT_EQ(docTemplate->OpenDocumentFile(home + "/bad.pco"), nullptr);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"File open failed.\ncannot read " + home +
                                                   "/missing.pco: No such file or directory",
                                               "File open failed.\n" + home +
                                                   "/bad.pco, line 2: not a point-code line "
                                                   "(number,abbreviation,description,extension)"}));
  // Drops the two open messages so that the next comparison sees only what the save reports.
  sink.Clear();
  Show({{"1", "A,B"}});
  // Set by hand, so that the check after the save can tell a kept flag from one that was never
  // set.
  doc->SetModifiedFlag(true);
  EXPECT_FALSE(doc->OnSaveDocument(home + "/codes.pco"));
  EXPECT_EQ(Shown(), std::vector<std::string>{"File save failed.\ncannot write " + home +
                                               "/codes.pco: element 1: a comma in the abbreviation would "
                                               "split the line"});
  EXPECT_TRUE(doc->IsModified());
  EXPECT_FALSE(std::filesystem::exists(home + "/codes.pco"));
  EXPECT_TRUE(TempFiles().empty());
}

// A point-code list has no typing check: another program's text is pasted as it stands, a
// number without digits too, as one undo step.
TEST_F(PcodeTest, PastedTextIsTakenAsTypedTextIs) {
  Show({{"1", "TR", "Tree", ""}});
  // Kept for the comparison after the undo: a single undo must bring back all four pasted cells.
  const auto before = yarrick_test::GridTexts(grid());
  yarrick_test::PasteFromAnotherProgram(*view, 0, 0, QStringLiteral("x2\tHY\tHydrant\tRED"));
  EXPECT_TRUE(Shown().empty()) << testing::PrintToString(Shown());
  EXPECT_EQ(yarrick_test::GridTexts(grid()),
            (Rows{{"x2", "HY", "Hydrant", "RED"}, {"", "", "", ""}}));
  EXPECT_TRUE(doc->IsModified());
  ASSERT_TRUE(view->OnCommand(QB_ID_EDIT_UNDO));
  EXPECT_EQ(yarrick_test::GridTexts(grid()), before);
}

TEST_F(PcodeTest, FourColumnsWithTheirWidthsAndAlignment) {
  Show({{"1", "TR", "Tree", ""}});
  ASSERT_EQ(grid().GetNumberCols(), 4);
  // One row of data plus the empty row that closes the grid.
  EXPECT_EQ(grid().GetNumberRows(), 2);
  const std::vector<std::string> headings = {"Pcode Num.", "Abbrev. Text", "Description",
                                             "Extension"};
  for (int c = 0; c < 4; ++c) {
    // Row -1 holds the column headings.
    EXPECT_EQ(grid().QuickGetText(c, -1), headings[static_cast<size_t>(c)]);
  }
  // Widths are counted in the width of an "X" in the application's font, so the expected values
  // hold whatever font the test machine uses.
  const int x = QFontMetrics(QApplication::font()).horizontalAdvance(QLatin1Char('X'));
  EXPECT_EQ(grid().GetColWidth(0), 10 * x);
  EXPECT_EQ(grid().GetColWidth(1), 12 * x);
  EXPECT_EQ(grid().GetColWidth(2), 30 * x);
  EXPECT_EQ(grid().GetColWidth(3), 10 * x);
  CUGCell cell;
  grid().GetColDefault(0, &cell);
  EXPECT_EQ(cell.GetAlignment(), QB_ALIGNCENTER);
  grid().GetColDefault(2, &cell);
  EXPECT_EQ(cell.GetAlignment(), QB_ALIGNLEFT);
}

// The rows mix three plain numbers, one number with a letter, an empty row and a row with only an
// extension. Numbered rows must sort to the front, the other rows with text must follow in their
// old order, and the empty ones must end up last.
TEST_F(PcodeTest, SortsByNumberAbbreviationAndDescriptionWithTheCheckFollowingTheKind) {
  const std::string longDescription(70, 'z');
  Show({{"10", "b", "Cherry", "e1"},
        {"2", "C", longDescription, "e2"},
        {"A5", "kept", "row", ""},
        {},
        {"7", "a", "apple", "e3"},
        {"", "", "", "no number"}});
  // A real edit turns "b" into "B" and leaves something to undo, so the undo count of 0 after the
  // sort shows that sorting empties the history.
  grid().GotoCell(1, 0);
  ASSERT_TRUE(grid().StartEdit('b'));
  ASSERT_TRUE(grid().FinishEdit("B", false));
  // Cleared after the edit so that the modified flag seen later can come only from the sort.
  doc->SetModifiedFlag(false);
  EXPECT_EQ(view->GetSortKind(), olwen::kSortByNumber);
  EXPECT_EQ(view->GetCommandState(olwen::ID_SORT_BY_NUMBER), QBCommandState::Checked);
  EXPECT_EQ(view->GetCommandState(olwen::ID_SORT_BY_DESCRIPTION), QBCommandState::Enabled);

  ASSERT_TRUE(view->OnCommand(olwen::ID_SORT_BY_DESCRIPTION));
  EXPECT_EQ(view->GetCommandState(olwen::ID_SORT_BY_DESCRIPTION), QBCommandState::Checked);
  EXPECT_EQ(view->GetCommandState(olwen::ID_SORT_BY_NUMBER), QBCommandState::Enabled);
  // The "C" locale of the tests orders capitals first; whole texts are carried through.
  EXPECT_EQ(Column(2),
            (std::vector<std::string>{"Cherry", "apple", longDescription, "row", "", "", ""}));
  // Seven entries: three sorted rows, A5, the row without a number, then the empty row and the
  // closing one.
  EXPECT_EQ(Column(0), (std::vector<std::string>{"10", "7", "2", "A5", "", "", ""}));
  EXPECT_EQ(Column(3), (std::vector<std::string>{"e1", "e3", "e2", "", "no number", "", ""}));
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(grid().GetUndoCount(), 0);

  view->OnCommand(olwen::ID_SORT_BY_ABBREVIATION);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"B", "C", "a", "kept", "", "", ""}));
  view->OnCommand(olwen::ID_SORT_BY_NUMBER);
  // Numbers compare by value; as texts, 10 would come before 2.
  EXPECT_EQ(Column(0), (std::vector<std::string>{"2", "7", "10", "A5", "", "", ""}));
  EXPECT_EQ(view->GetSortKind(), olwen::kSortByNumber);

  // With a collation that ignores case, the order follows it.
  const std::locale folding(std::locale::classic(), new FoldingCollate);
  // Called directly to pass a locale, which the menu command has no way to do. The locale object
  // takes over the new facet and deletes it.
  ASSERT_TRUE(olwen::SortGridBy(*view, olwen::kSortByAbbreviation, folding));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"a", "B", "C", "kept", "", "", ""}));
}

TEST_F(PcodeTest, CollationComesFromTheEnvironmentOrTheCLocale) {
  // Names a locale that the system does not have, which forces the fall back to "C".
  suite_testing::ScopedEnv env("LC_ALL", "xx_NOWHERE.bogus");
  const std::locale fallback = olwen::UserLocale();
  EXPECT_EQ(fallback.name(), "C");
  // In the "C" locale capitals come before small letters, so "B" sorts ahead of "a".
  EXPECT_LT(olwen::CollateCompare(fallback, "B", "a"), 0);
  EXPECT_EQ(olwen::CollateCompare(fallback, "a", "a"), 0);
  // Windows-1252 letters compare as their characters: E-acute (0xE9) after z.
  EXPECT_GT(olwen::CollateCompare(fallback, "\xE9", "z"), 0);
}

TEST_F(PcodeTest, RenumberNumbersEveryRowAndMarksTheDocumentModified) {
  Show({{"10", "a"}, {"4", "b"}, {"", "c"}});
  // One scripted answer serves the first command, which must then change nothing; the second
  // command gets its Yes without a script entry.
  sink.Script({platform::MessageResult::No});
  view->OnCommand(olwen::ID_RENUMBER);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"10", "4", "", ""}));
  EXPECT_FALSE(doc->IsModified());
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, olwen::kMsgRenumber);
  view->OnCommand(olwen::ID_RENUMBER); // Yes
  // Numbers go by position and ignore the old ones: 10, 4 and the blank become 1, 2, 3, and the
  // closing empty row takes 4.
  EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(grid().GetUndoCount(), 0);
}

TEST_F(PcodeTest, FindMaskTakesTenCharactersAndReplaceWorksOnTheChosenColumn) {
  Show({{"1", "TR", "Tree"}, {"2", "FE", "Fence"}, {"3", "TRK", "Trunk"}});
  ASSERT_TRUE(view->OnCommand(QB_ID_EDIT_FIND));
  // QPointer turns null when the dialog is destroyed, which is how the check after Cancel can tell
  // that it is gone.
  QPointer<CPcodeFindDlg> find = view->GetPcodeFindDialog();
  ASSERT_TRUE(find);
  ASSERT_EQ(find->columns.size(), 4u);
  EXPECT_EQ(find->columns[1]->text(), QStringLiteral("Abbreviated &Text"));
  EXPECT_EQ(find->maskEdit->maxLength(), 10);
  find->maskEdit->setText(QString(12, QLatin1Char('T')));
  EXPECT_EQ(find->maskEdit->text().size(), 10);
  // The model holds the same limit for text that did not come through the edit.
  find->GetModel().search.column = 1;
  // Eleven characters set straight in the model bypass the edit's limit, so the search itself must
  // refuse them, with -1 and a message.
  find->GetModel().search.dataMask = std::string(11, 'T');
  EXPECT_EQ(find->GetModel().FindNext(), -1);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Please enter no more than 10 characters."});
  find->columns[2]->setChecked(true);
  find->maskEdit->setText(QStringLiteral("Tr*"));
  find->matchCase->setChecked(true);
  // The search starts after the current row, so "Tree" in row 0 is passed over although it matches
  // "Tr*", and "Trunk" in row 2 is found.
  grid().GotoCell(0, 0);
  find->findNext->click();
  EXPECT_EQ(grid().GetCurrentRow(), 2);
  // The found row is selected as a block from column 0 to column 3.
  EXPECT_EQ(grid().GetSelectedBlocks(), (std::vector<QBBlock>{{0, 2, 3, 2}}));
  // Replace is disabled while the find dialog is open.
  EXPECT_EQ(view->GetCommandState(QB_ID_EDIT_REPLACE), QBCommandState::Disabled);
  find->cancel->click();
  // Lets the closing finish; the pointer and the view's dialog state are checked only after that.
  QApplication::processEvents();
  EXPECT_FALSE(find);
  EXPECT_FALSE(view->IsDialogOpen());

  ASSERT_TRUE(view->OnCommand(QB_ID_EDIT_REPLACE));
  QPointer<CPcodeReplaceDlg> replace = view->GetPcodeReplaceDialog();
  ASSERT_TRUE(replace);
  EXPECT_EQ(replace->columns[3]->objectName(), QStringLiteral("1011"));
  replace->columns[1]->setChecked(true);
  replace->searchEdit->setText(QStringLiteral("TR*"));
  replace->replaceEdit->setText(QStringLiteral("X"));
  sink.Clear();
  grid().GotoCell(0, 0);
  replace->replaceAll->click();
  // The mask covers the whole cell, so "TRK" becomes "X" and not "XK"; the descriptions stay
  // because only column 1 is chosen.
  EXPECT_EQ(Column(1), (std::vector<std::string>{"X", "FE", "X", ""}));
  EXPECT_EQ(Column(2), (std::vector<std::string>{"Tree", "Fence", "Trunk", ""}));
  EXPECT_EQ(Shown(), std::vector<std::string>{
                         "OV Fenwray has completed its search of the document and has made 2 "
                         "replacements."});
  EXPECT_TRUE(doc->IsModified());
  replace->cancel->click();
  QApplication::processEvents();
  EXPECT_FALSE(replace);
}

} // namespace
