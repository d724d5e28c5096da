// The area view on the offscreen platform, through the real grid control: the columns, the
// label check, label insertion, renumbering, selection by point code and the dialogs.
#include <yarrick/are_doc.h>
#include <yarrick/are_view.h>
#include <yarrick/pcode_select.h>
#include <yarrick/strings.h>

#include "fixture.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace {

using yarrick_test::AreaTest;

class AreaViewTest : public AreaTest {
protected:
  void SetUp() override {
    AreaTest::SetUp();
    doc = std::make_unique<CAREDoc>();
    ASSERT_TRUE(doc->OnNewDocument());
  }
  void TearDown() override {
    view.reset();
    doc.reset();
    CPcodeSelectDlg::SetPresenter(nullptr);
    AreaTest::TearDown();
  }
  // Rows of label and data, then the view over them.
  void Show(const std::vector<std::pair<std::string, std::string>> &rows) {
    for (long r = 0; r < static_cast<long>(rows.size()); ++r) {
      yarrick_test::Put(*doc, 0, r, rows[static_cast<size_t>(r)].first);
      yarrick_test::Put(*doc, 2, r, rows[static_cast<size_t>(r)].second);
    }
    view = std::make_unique<CAREView>(doc.get());
    view->resize(500, 200);
    view->OnInitialUpdate();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->GetControl()->setFocus();
  }
  CQBGridModel &grid() { return *view->GetGrid(); }
  // Types text into the current cell through the grid control, ending with a key.
  void Type(const QString &text, Qt::Key end = Qt::Key_Return) {
    yarrick_test::TypeInto(*view, text, end);
  }

  std::unique_ptr<CAREDoc> doc;
  std::unique_ptr<CAREView> view;
};

TEST_F(AreaViewTest, NewDocumentShowsThreeColumnsAndOneEmptyRow) {
  Show({});
  EXPECT_EQ(grid().GetNumberRows(), 1);
  ASSERT_EQ(grid().GetNumberCols(), 3);
  EXPECT_EQ(grid().QuickGetText(0, -1), "Label Num.");
  EXPECT_EQ(grid().QuickGetText(1, -1), "Label Text");
  EXPECT_EQ(grid().QuickGetText(2, -1), "Data");
  const int x = QFontMetrics(QApplication::font()).horizontalAdvance(QLatin1Char('X'));
  EXPECT_EQ(grid().GetColWidth(0), 10 * x);
  EXPECT_EQ(grid().GetColWidth(1), 0); // hidden until shown
  EXPECT_EQ(grid().GetColWidth(2), 12 * x);
  EXPECT_TRUE(grid().IsColReadOnly(1));
  CUGCell cell;
  grid().GetColDefault(0, &cell);
  EXPECT_EQ(cell.GetAlignment(), QB_ALIGNCENTER);

  ASSERT_TRUE(view->OnCommand(yarrick::ID_SHOW_LABEL_TEXT));
  EXPECT_TRUE(view->IsLabelTextShown());
  EXPECT_EQ(grid().GetColWidth(1), 10 * x);
  view->OnCommand(yarrick::ID_SHOW_LABEL_TEXT);
  EXPECT_EQ(grid().GetColWidth(1), 0);
}

TEST_F(AreaViewTest, LabelEntryKeepsTheTextAsTypedAndShowsTheLabelText) {
  Show({{"5", "1"}});
  grid().GotoCell(0, 1);
  Type("37xyz");
  EXPECT_EQ(grid().QuickGetText(0, 1), "37xyz");
  EXPECT_EQ(grid().QuickGetText(1, 1), "Northing");
  EXPECT_EQ(grid().GetNumberRows(), 3); // a new empty row below
  EXPECT_TRUE(doc->IsModified());
  // The label text joined the edit's own undo entry.
  EXPECT_EQ(grid().GetUndoCount(), 1);
  ASSERT_TRUE(view->OnCommand(QB_ID_EDIT_UNDO));
  EXPECT_EQ(grid().QuickGetText(0, 1), "");
  EXPECT_EQ(grid().QuickGetText(1, 1), "");

  grid().GotoCell(0, 0);
  Type("12abc");
  EXPECT_EQ(grid().QuickGetText(0, 0), "12abc");
  EXPECT_EQ(grid().QuickGetText(1, 0), settings->LabelTextOf(12, 1));
  EXPECT_TRUE(sink.Texts().empty());
}

TEST_F(AreaViewTest, LabelWithoutLeadingDigitsIsRefusedAndTheCellEnteredAgain) {
  Show({{"5", "1"}});
  grid().GotoCell(0, 0);
  Type("abc");
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{"You must enter a valid ID."});
  EXPECT_TRUE(grid().IsEditing());
  EXPECT_EQ(grid().GetEditCol(), 0);
  EXPECT_EQ(grid().GetEditRow(), 0);
  EXPECT_EQ(grid().GetCurrentRow(), 0);
  // The edit line shows the cell's own label again: leaving the cell keeps it.
  EXPECT_EQ(view->GetControl()->GetEditor()->text(), QStringLiteral("5"));
  EXPECT_EQ(grid().QuickGetText(0, 0), "5");
  // The user stays in the cell and types a label.
  Type("4");
  EXPECT_FALSE(grid().IsEditing());
  EXPECT_EQ(grid().QuickGetText(0, 0), "4");
  EXPECT_EQ(grid().QuickGetText(1, 0), "Pcode");
  // Blanks only are accepted as they are.
  grid().GotoCell(0, 1);
  Type("  ");
  EXPECT_EQ(grid().QuickGetText(0, 1), "  ");
  EXPECT_EQ(sink.Texts().size(), 1u);
}

// Text another program put on the clipboard meets the label check typing applies. A label
// without leading digits anywhere in it refuses the whole paste with the typing message:
// every cell, the row count, the undo list and the modified flag stay as they were. Good
// labels bring their texts into column 1, and one Undo takes the paste back with them.
TEST_F(AreaViewTest, PastedLabelsAreCheckedAsTypedOnesAndARefusedPasteChangesNothing) {
  Show({{"5", "A1"}, {"4", "TREE"}});
  const auto before = yarrick_test::GridTexts(grid());
  const struct {
    int col;
    long row;
    const char *text;
  } refused[] = {
      {0, 0, "N"},
      {0, 0, "37\t5000.000\r\nE\t6000.000"}, // the first row is good, the second not
      {0, 2, "x\t1"},                        // onto the empty last row: no row added
  };
  for (const auto &r : refused) {
    SCOPED_TRACE(r.text);
    sink.Clear();
    yarrick_test::PasteFromAnotherProgram(*view, r.col, r.row, QString::fromLatin1(r.text));
    EXPECT_EQ(Shown(), std::vector<std::string>{yarrick::kMsgInvalidId});
    EXPECT_EQ(yarrick_test::GridTexts(grid()), before);
    EXPECT_EQ(grid().GetUndoCount(), 0);
    EXPECT_FALSE(doc->IsModified());
  }

  sink.Clear();
  yarrick_test::PasteFromAnotherProgram(*view, 0, 2,
                                        QStringLiteral("37\t5000.000\n38x\t6000.000\n"));
  EXPECT_TRUE(Shown().empty()) << testing::PrintToString(Shown());
  EXPECT_EQ(yarrick_test::GridTexts(grid()),
            (std::vector<std::vector<std::string>>{{"5", "", "A1"},
                                                   {"4", "", "TREE"},
                                                   {"37", "Northing", "5000.000"},
                                                   {"38x", "Easting", "6000.000"},
                                                   {"", "", ""}}));
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(grid().GetUndoCount(), 1);
  ASSERT_TRUE(view->OnCommand(QB_ID_EDIT_UNDO));
  EXPECT_EQ(yarrick_test::GridTexts(grid()), before);
}

// Tab-separated values fill the columns the user types into: the label's text (hidden, or
// shown and read-only) is passed over and comes from the label. What Copy gives other
// programs holds those same columns, so a copy pastes back as it was, from the program's own
// list or as another program's text, whether the label texts show or not.
TEST_F(AreaViewTest, PastedValuesFillTheColumnsTheUserTypesInAndCopiesMatchThem) {
  Show({{"5", "A1"}, {"4", "TREE"}});
  using Rows = std::vector<std::vector<std::string>>;
  const Rows before = yarrick_test::GridTexts(grid());
  const QString text = QStringLiteral("37\t5000.000\n38\t6000.000");
  const Rows pasted = {{"37", "Northing", "5000.000"}, {"38", "Easting", "6000.000"}};
  const auto rowsFrom = [&](long row) {
    const Rows all = yarrick_test::GridTexts(grid());
    return Rows(all.begin() + row, all.begin() + row + 2);
  };
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "label text shown" : "label text hidden");
    if (shown) {
      ASSERT_TRUE(view->OnCommand(CQBLabelView::kShowLabelTextId));
    }
    sink.Clear();
    yarrick_test::PasteFromAnotherProgram(*view, 0, 2, text);
    EXPECT_EQ(rowsFrom(2), pasted);
    // Started on the label's text, the values go on from the next column typed in.
    yarrick_test::PasteFromAnotherProgram(*view, 1, 3, QStringLiteral("6100.000"));
    EXPECT_EQ(grid().QuickGetText(1, 3), "Easting");
    EXPECT_EQ(grid().QuickGetText(2, 3), "6100.000");
    ASSERT_TRUE(view->OnCommand(QB_ID_EDIT_UNDO));

    grid().SelectRange(0, 2, 2, 3);
    QTest::keyClick(view->GetControl(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    grid().GotoCell(0, 4);
    QTest::keyClick(view->GetControl(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(rowsFrom(4), pasted);
    const QString copied = QGuiApplication::clipboard()->text();
    doc->GetCutCopyList()->ClearList(); // as if another program had put the text there
    yarrick_test::PasteFromAnotherProgram(*view, 0, 6, copied);
    EXPECT_EQ(rowsFrom(6), pasted);
    EXPECT_TRUE(Shown().empty()) << testing::PrintToString(Shown());
    while (grid().GetUndoCount() > 0) {
      ASSERT_TRUE(view->OnCommand(QB_ID_EDIT_UNDO));
    }
    EXPECT_EQ(yarrick_test::GridTexts(grid()), before);
  }
}

TEST_F(AreaViewTest, InsertedLabelWritesItsNumberAndTextAsOneUndoEntry) {
  Show({{"5", "1"}, {"", "TREE"}});
  grid().GotoCell(0, 1);
  view->PostQBMessage(QB_MSG_INSERT_LABEL, 4, nullptr);
  EXPECT_EQ(grid().QuickGetText(0, 1), ""); // posted: it comes from the event loop
  QApplication::processEvents();
  EXPECT_EQ(grid().QuickGetText(0, 1), "4");
  EXPECT_EQ(grid().QuickGetText(1, 1), "Pcode");
  EXPECT_EQ(grid().GetUndoCount(), 1);
  EXPECT_TRUE(doc->IsModified());
  ASSERT_TRUE(view->OnCommand(QB_ID_EDIT_UNDO));
  EXPECT_EQ(grid().QuickGetText(0, 1), "");
  EXPECT_EQ(grid().QuickGetText(1, 1), "");
  // A label without a text writes the number alone.
  view->OnQBMessage(QB_MSG_INSERT_LABEL, 998, nullptr);
  EXPECT_EQ(grid().QuickGetText(0, 1), "998");
  EXPECT_EQ(grid().QuickGetText(1, 1), "");
}

TEST_F(AreaViewTest, RenumberNumbersPointRowsFromOneAndLeavesTheModifiedFlag) {
  Show({{"5", "A1"}, {"4", "TREE"}, {"5", "A2"}, {"62", "R"}, {"5x", "A3"}, {"", "5"}});
  sink.Script({platform::MessageResult::No});
  view->OnCommand(yarrick::ID_RENUMBER);
  EXPECT_EQ(grid().QuickGetText(2, 0), "A1");
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, yarrick::kMsgRenumber);
  EXPECT_EQ(sink.Boxes()[0].buttons, platform::MessageButtons::YesNo);

  for (bool modified : {false, true}) {
    doc->SetModifiedFlag(modified);
    view->OnCommand(yarrick::ID_RENUMBER); // answered Yes
    EXPECT_EQ(grid().QuickGetText(2, 0), "1");
    EXPECT_EQ(grid().QuickGetText(2, 1), "TREE");
    EXPECT_EQ(grid().QuickGetText(2, 2), "2");
    EXPECT_EQ(grid().QuickGetText(2, 3), "R");
    EXPECT_EQ(grid().QuickGetText(2, 4), "3");
    EXPECT_EQ(grid().QuickGetText(2, 5), "5");
    EXPECT_EQ(doc->IsModified(), modified);
    EXPECT_EQ(grid().GetUndoCount(), 0);
  }
}

TEST_F(AreaViewTest, PcodeSelectionSelectsTheRecordsWhoseLastPcodeMatches) {
  std::vector<std::pair<std::string, std::string>> rows = {
      {"15", "SITE"},                                            // 0: before the first record
      {"5", "1"},     {"4", "TREE"},  {"37", "1"},               // 1-3: matches
      {"5", "2"},     {"4", "tree"},                             // 4-5: case counts
      {"5", "3"},     {"4", "TRUNK"}, {"4", "OAK"},              // 6-8: the last Pcode decides
      {"5", "4"},     {"4", "OAK"},   {"", "x"},    {"4", "TR"}, // 9-12: a later Pcode matches
      {"5", "5"},     {"4", ""}};                                // 13-14: empty Pcode
  for (int i = 0; i < 40; ++i) {
    rows.push_back({"5", std::to_string(10 + i)});
  }
  rows.push_back({"4", "TRAIL"}); // the last record runs to the last row
  Show(rows);
  view->resize(500, 120);
  QApplication::processEvents();
  grid().SelectRange(0, 0, 0, 0);
  CPcodeSelectDlg::SetPresenter([](CPcodeSelectModel &model, QWidget *) {
    EXPECT_EQ(model.labelText, "5"); // the settings' activity label separator
    EXPECT_EQ(model.wildname, "");
    model.wildname = "TR*";
    return model.Validate() ? 1 : 2;
  });
  view->OnCommand(yarrick::ID_SELECT_PCODE);
  EXPECT_EQ(view->GetBeginRecordLabel(), 5);
  EXPECT_EQ(view->GetPcodeWildname(), "TR*");
  const long last = grid().GetNumberRows() - 1;
  EXPECT_EQ(grid().GetSelectedBlocks(),
            (std::vector<QBBlock>{{0, 1, 2, 3}, {0, 9, 2, 12}, {0, last - 2, 2, last}}));
  EXPECT_EQ(view->GetControl()->verticalScrollBar()->value(), 1);
  EXPECT_TRUE(sink.Texts().empty());

  // Begin label 4: each Pcode row starts a record and decides it.
  grid().ClearSelections();
  ASSERT_TRUE(view->SelectByPcode(4, "OAK"));
  EXPECT_EQ(grid().GetSelectedBlocks(), (std::vector<QBBlock>{{0, 8, 2, 9}, {0, 10, 2, 11}}));

  // An expression that does not compile selects nothing.
  grid().ClearSelections();
  EXPECT_FALSE(view->SelectByExpression(5, "^[TR"));
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Pcode selection failed."});
  EXPECT_EQ(grid().GetSelectedBlocks().size(), 1u); // the current cell alone
}

TEST_F(AreaViewTest, PcodeDialogChecksItsFields) {
  CPcodeSelectModel model;
  model.labelText = "1001";
  EXPECT_FALSE(model.Validate());
  model.labelText = "x";
  EXPECT_FALSE(model.Validate());
  model.labelText = " 1000 ";
  model.wildname = std::string(257, 'A');
  EXPECT_FALSE(model.Validate());
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"Please enter an integer between 0 and 1000.",
                                                    "Please enter an integer.",
                                                    "Please enter no more than 256 characters."}));
  model.wildname = "TR*";
  EXPECT_TRUE(model.Validate());
  EXPECT_EQ(model.GetLabel(), 1000);

  // The window: Select stores the fields, an unusable one keeps it open.
  CPcodeSelectModel shown;
  CPcodeSelectDlg dialog(shown);
  dialog.show();
  dialog.labelEdit->setText(QStringLiteral("abc"));
  dialog.select->click();
  EXPECT_TRUE(dialog.isVisible());
  dialog.labelEdit->setText(QStringLiteral("4"));
  dialog.wildnameEdit->setText(QStringLiteral("TR\u00c9*"));
  dialog.select->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(shown.GetLabel(), 4);
  EXPECT_EQ(shown.wildname, "TR\xC9*");
}

// The Pcode mask typed into the real dialog, as the file keeps its text: UTF-8 after its
// byte-order mark, else Windows-1252. "?" is one character, whatever its bytes.
TEST_F(AreaViewTest, PcodeSelectionTakesTheMaskInTheEncodingOfTheFile) {
  static QString mask;
  CPcodeSelectDlg::SetPresenter([](CPcodeSelectModel &model, QWidget *) {
    CPcodeSelectDlg dialog(model);
    dialog.show();
    for (QChar ch : mask) { // typed as keys; QTest::keyClicks takes only ASCII
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(dialog.wildnameEdit, &press);
    }
    dialog.select->click();
    return dialog.result() == QDialog::Accepted ? 1 : 2;
  });
  const struct {
    const char *name;
    std::string mark;
    std::string e; // "É" as the file keeps it
  } files[] = {{"UTF-8 with its mark", "\xEF\xBB\xBF", "\xC3\x89"}, {"Windows-1252", "", "\xC9"}};
  const struct {
    QString mask;
    std::vector<QBBlock> selected;
  } masks[] = {
      {QStringLiteral("CAF\u00C9"), {{0, 0, 2, 1}}},
      {QStringLiteral("CAF?"), {{0, 0, 2, 1}, {0, 2, 2, 3}}},
      {QStringLiteral("C?F\u00C9"), {{0, 0, 2, 1}}},
  };
  for (const auto &f : files) {
    SCOPED_TRACE(f.name);
    const std::string path = home + "/pcodes.are";
    yarrick_test::Spit(path,
                       f.mark + "5=1\r\n4=CAF" + f.e + "\r\n5=2\r\n4=CAFE\r\n5=3\r\n4=TREE\r\n");
    view.reset();
    doc = std::make_unique<CAREDoc>();
    ASSERT_TRUE(doc->OnOpenDocument(path));
    Show({});
    for (const auto &m : masks) {
      SCOPED_TRACE(m.mask.toStdString());
      mask = m.mask;
      view->OnCommand(yarrick::ID_SELECT_PCODE);
      EXPECT_EQ(grid().GetSelectedBlocks(), m.selected);
    }
    mask = QStringLiteral("CAF\u00C9");
    view->OnCommand(yarrick::ID_SELECT_PCODE);
    EXPECT_EQ(view->GetPcodeWildname(), "CAF" + f.e);
  }
  // A character the file cannot hold is refused: it would have become "?".
  mask = QStringLiteral("CAF\u03A9");
  view->OnCommand(yarrick::ID_SELECT_PCODE);
  ASSERT_EQ(sink.Texts().size(), 1u);
  EXPECT_NE(sink.Texts().back().find("Windows-1252"), std::string::npos) << sink.Texts().back();
}

TEST_F(AreaViewTest, FindAndReplaceAreDisabledWhileEitherDialogIsOpen) {
  Show({{"5", "1"}});
  EXPECT_EQ(view->GetCommandState(QB_ID_EDIT_FIND), QBCommandState::Enabled);
  ASSERT_TRUE(view->OnCommand(QB_ID_EDIT_FIND));
  QPointer<CFindDlg> find = view->GetFindDialog();
  ASSERT_TRUE(find);
  EXPECT_TRUE(find->isVisible());
  EXPECT_TRUE(view->IsDialogOpen());
  EXPECT_EQ(view->GetCommandState(QB_ID_EDIT_FIND), QBCommandState::Disabled);
  EXPECT_EQ(view->GetCommandState(QB_ID_EDIT_REPLACE), QBCommandState::Disabled);

  // Another view's dialog closing leaves this one open.
  CAREDoc otherDoc;
  CAREView other(&otherDoc);
  other.OnCommand(QB_ID_EDIT_REPLACE);
  view->OnQBMessage(QB_MSG_REPLACE_CLOSED, 0, other.GetReplaceDialog());
  view->OnQBMessage(QB_MSG_FIND_CLOSED, 0, other.GetReplaceDialog());
  EXPECT_TRUE(find);
  EXPECT_TRUE(view->IsDialogOpen());

  find->cancel->click(); // posts 11114
  QApplication::processEvents();
  EXPECT_FALSE(find);
  EXPECT_FALSE(view->IsDialogOpen());
  EXPECT_EQ(view->GetCommandState(QB_ID_EDIT_REPLACE), QBCommandState::Enabled);

  ASSERT_TRUE(view->OnCommand(QB_ID_EDIT_REPLACE));
  QPointer<CReplaceDlg> replace = view->GetReplaceDialog();
  ASSERT_TRUE(replace);
  EXPECT_EQ(view->GetCommandState(QB_ID_EDIT_FIND), QBCommandState::Disabled);
  replace->cancel->click();
  QApplication::processEvents();
  EXPECT_FALSE(replace);
  EXPECT_FALSE(view->IsDialogOpen());
  // A dialog still open goes with its view.
  view->OnCommand(QB_ID_EDIT_FIND);
  find = view->GetFindDialog();
  view.reset();
  EXPECT_FALSE(find);
}

} // namespace
