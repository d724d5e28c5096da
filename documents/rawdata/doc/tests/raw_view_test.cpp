// The raw-data view on the offscreen platform: the drawn texts of activity and point codes,
// renumbering of side shots, the search for undefined point codes, label insertion and the
// label check.
#include <obrin/doc/raw_doc.h>
#include <obrin/doc/raw_view.h>
#include <obrin/doc/strings.h>

#include "../../views/tests/qt_app.h"
#include "fixture.h"

#include <QLineEdit>
#include <QTest>

namespace {

using yarrick_test::AreaTest;

class RawViewTest : public AreaTest {
protected:
  void SetUp() override {
    App();
    AreaTest::SetUp();
    doc = std::make_unique<CRAWDoc>();
    ASSERT_TRUE(doc->OnNewDocument());
  }
  void TearDown() override {
    view.reset();
    doc.reset();
    AreaTest::TearDown();
  }
  void Show(const std::vector<std::pair<std::string, std::string>> &rows) {
    for (long r = 0; r < static_cast<long>(rows.size()); ++r) {
      yarrick_test::Put(*doc, 0, r, rows[static_cast<size_t>(r)].first);
      yarrick_test::Put(*doc, 2, r, rows[static_cast<size_t>(r)].second);
    }
    view = std::make_unique<CRawView>(doc.get());
    view->resize(500, 200);
    view->OnInitialUpdate();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  CQBGridModel &grid() { return *view->GetGrid(); }
  std::string Drawn(long row) {
    CUGCell cell;
    cell.SetText(grid().QuickGetText(2, row));
    view->OnQBGridGetCell(2, row, &cell);
    return cell.GetText();
  }

  std::unique_ptr<CRAWDoc> doc;
  std::unique_ptr<CRawView> view;
};

TEST_F(RawViewTest, ActivityAndPcodeTextsAreDrawnOnlyWhenAsked) {
  Show({{"61", "3"}, {"61", " 3 "}, {"61", "3a"}, {"61", "42"}, {"4", "7"}, {"5", "3"}});
  EXPECT_EQ(grid().GetNumberRows(), 7);
  EXPECT_EQ(grid().QuickGetText(2, -1), "Data");
  EXPECT_EQ(Drawn(0), "3");
  EXPECT_TRUE(view->OnCommand(obrin::ID_SHOW_ACTIVITY_TEXT));
  EXPECT_EQ(view->GetCommandState(obrin::ID_SHOW_ACTIVITY_TEXT), QBCommandState::Checked);
  EXPECT_EQ(view->GetCommandState(obrin::ID_SHOW_ACTIVITY_NUMBERS), QBCommandState::Enabled);
  EXPECT_EQ(Drawn(0), "[SS]");
  EXPECT_EQ(Drawn(1), "[SS]");
  EXPECT_EQ(Drawn(2), "3a");
  EXPECT_EQ(Drawn(3), "42"); // no letters
  EXPECT_EQ(Drawn(5), "3");  // not an activity row
  // An unknown point code is drawn as stored; the stored cells never change.
  view->OnCommand(obrin::ID_SHOW_PCODE_TEXT);
  EXPECT_EQ(Drawn(4), "7");
  EXPECT_EQ(grid().QuickGetText(2, 0), "3");
  view->OnCommand(obrin::ID_SHOW_ACTIVITY_NUMBERS);
  EXPECT_EQ(Drawn(1), " 3 ");
  // A new initial update starts with both off.
  view->OnCommand(obrin::ID_SHOW_ACTIVITY_TEXT);
  view->OnInitialUpdate();
  EXPECT_FALSE(view->IsActivitiesAsText());
  EXPECT_FALSE(view->IsPcodesAsText());
}

TEST_F(RawViewTest, RenumberCountsSideShotsOnly) {
  Show({{"61", "SS"},
        {"5", "100"},
        {"5", "101"},
        {"61", "FS"},
        {"5", "102"},
        {"61", "ss"},
        {"5", "7"},
        {"61", ""},
        {"5", "8"}});
  sink.Script({platform::MessageResult::No});
  view->OnRenumber();
  EXPECT_EQ(grid().QuickGetText(2, 1), "100");
  view->OnRenumber();
  EXPECT_EQ(Shown().back(), obrin::kMsgRenumber);
  std::vector<std::string> numbers;
  for (long row : {1, 2, 4, 6, 8})
    numbers.push_back(grid().QuickGetText(2, row));
  // An activity row without text keeps the side-shot state.
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "102", "3", "4"}));
}

TEST_F(RawViewTest, FindUndefinedPcodesAddsToTheSelection) {
  Show({{"5", "1"}, {"4", "77"}, {"5", "2"}, {"4", ""}, {"4", "78"}});
  grid().SelectRange(0, 0, 2, 0);
  view->OnCommand(obrin::ID_FIND_UNDEFINED_PCODES);
  std::vector<long> rows;
  for (const auto &[col, row] : grid().GetSelectedCells()) {
    if (col == 0)
      rows.push_back(row);
  }
  EXPECT_EQ(rows, (std::vector<long>{0, 1, 4}));
}

TEST_F(RawViewTest, InsertingALabelWithoutTextEmptiesColumnOne) {
  Show({{"5", "1"}});
  grid().QuickSetText(1, 0, "Point no.");
  grid().GotoCell(2, 0);
  view->OnQBMessage(QB_MSG_INSERT_LABEL, 99, nullptr);
  EXPECT_EQ(grid().QuickGetText(0, 0), "99");
  EXPECT_EQ(grid().QuickGetText(1, 0), "");
  EXPECT_TRUE(doc->IsModified());
}

// Typed through the grid, a label without leading digits gets the view's error box; the
// edit stays open on the cell, which keeps its label.
TEST_F(RawViewTest, LabelWithoutLeadingDigitsIsRefused) {
  Show({{"5", "1"}});
  grid().GotoCell(0, 0);
  view->GetControl()->setFocus();
  yarrick_test::TypeInto(*view, QStringLiteral("x5"));
  const auto boxes = sink.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "You must enter valid ID.");
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].buttons, platform::MessageButtons::Ok);
  EXPECT_EQ(boxes[0].icon, platform::MessageIcon::Error);
  EXPECT_TRUE(grid().IsEditing());
  EXPECT_EQ(view->GetControl()->GetEditor()->text(), QStringLiteral("5"));
  EXPECT_EQ(grid().QuickGetText(0, 0), "5");
  QTest::keyClick(view->GetControl()->GetEditor(), Qt::Key_Escape);
  sink.Clear();
  EXPECT_EQ(view->OnQBGridEditFinish(0, 0, nullptr, "x5", false), 0);
  EXPECT_EQ(Shown(), std::vector<std::string>{"You must enter valid ID."});
  EXPECT_EQ(view->OnQBGridEditFinish(0, 0, nullptr, "5", false), 1);
  EXPECT_EQ(grid().QuickGetText(1, 0), "Point no.");
}

// A label pasted from another program's text meets the typing check: without leading digits
// the typing box (error icon) and nothing changes; a good one brings its label text, and the
// paste is one undo step.
TEST_F(RawViewTest, PastedLabelsAreCheckedAsTypedOnes) {
  Show({{"5", "1"}});
  const auto before = yarrick_test::GridTexts(grid());
  yarrick_test::PasteFromAnotherProgram(*view, 0, 0, QStringLiteral("x5"));
  const auto boxes = sink.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "You must enter valid ID.");
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].icon, platform::MessageIcon::Error);
  EXPECT_EQ(yarrick_test::GridTexts(grid()), before);
  EXPECT_EQ(grid().GetUndoCount(), 0);
  EXPECT_FALSE(doc->IsModified());

  sink.Clear();
  yarrick_test::PasteFromAnotherProgram(*view, 0, 1, QStringLiteral("39\t250.000"));
  EXPECT_TRUE(Shown().empty()) << testing::PrintToString(Shown());
  EXPECT_EQ(yarrick_test::GridTexts(grid()),
            (std::vector<std::vector<std::string>>{
                {"5", "", "1"}, {"39", "Elevation", "250.000"}, {"", "", ""}}));
  EXPECT_TRUE(doc->IsModified());
  ASSERT_TRUE(view->OnCommand(QB_ID_EDIT_UNDO));
  EXPECT_EQ(yarrick_test::GridTexts(grid()), before);
}

TEST_F(RawViewTest, FindAndReplaceAreDisabledWhileADialogIsOpen) {
  Show({{"5", "1"}});
  EXPECT_EQ(view->GetCommandState(QB_ID_EDIT_FIND), QBCommandState::Enabled);
  view->OnCommand(QB_ID_EDIT_FIND);
  EXPECT_EQ(view->GetCommandState(QB_ID_EDIT_REPLACE), QBCommandState::Disabled);
  view->OnQBMessage(QB_MSG_FIND_CLOSED, 0, view->GetFindDialog());
  EXPECT_EQ(view->GetCommandState(QB_ID_EDIT_FIND), QBCommandState::Enabled);
}

} // namespace
