// Find, replace, go-to and insert-label models.
#include <quillary/search.h>

#include <platform/messages.h>
#include <qbsettings/settings.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The search, replace, go-to and insert-label models run here on a plain grid model, with no
// dialog or window. A search test fills the host's grid, sets masks and direction on a model's
// search member, usually places the current cell with GotoCell, and then calls the model. Results
// show in the returned row or count, in the grid and host state, and in the texts the recording
// sink caught. The sink keeps its texts from call to call, so the order of calls within a test
// decides what Shown returns.
const std::string k133 = "OV Fenwray has finished searching the document.";
const std::string k133and134 = k133 + " The search item was not found.";

// Lends its own grid to the models and records what they ask of a view. topRow starts at -1, which
// is no row, so a later 0 proves that a search scrolled to row 0. A test with a grid wider than
// three columns must raise lastColumn, because the block selected on a hit ends there.
struct Host : CQBSearchHost {
  CQBGridModel* GetSearchGrid() override { return &grid; }
  void ScrollRowToTop(long row) override { topRow = row; }
  void SetSearchModified() override { ++modified; }
  int GetSearchLastColumn() override { return lastColumn; }
  CQBGridModel grid;
  long topRow = -1;
  int modified = 0;
  int lastColumn = 2;
};

class SearchTest : public ::testing::Test {
protected:
  // Rows of (label, value) in columns 0 and 2.
  void Rows(const std::vector<std::pair<std::string, std::string>>& rows) {
    // The size is set before the texts so that the cells exist when they are written. Column 1
    // gets no text.
    host.grid.SetNumberCols(3);
    host.grid.SetNumberRows(static_cast<long>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
      host.grid.QuickSetText(0, static_cast<long>(i), rows[i].first);
      host.grid.QuickSetText(2, static_cast<long>(i), rows[i].second);
    }
  }
  std::vector<std::string> Shown() const { return sink.Texts(); }

  Host host;
  platform::RecordingMessageSink sink;
  // Must stay below sink: members are destroyed in reverse order, so the sink outlives the object
  // that refers to it.
  platform::ScopedMessageSink installed{sink};
};

TEST_F(SearchTest, FindDownFromTheLastRowWrapsToRowZero) {
  Rows({{"5", "a"}, {"6", "b"}, {"5", "c"}, {"7", "d"}});
  CFindModel find(&host);
  find.search.labelMask = "5";
  find.search.dataMask = "*";
  // From the last row, 3, the search goes on at row 0, whose label 5 matches. The next call starts
  // after row 0, passes label 6 in row 1 and stops at row 2.
  host.grid.GotoCell(1, 3);
  EXPECT_EQ(find.FindNext(), 0);
  EXPECT_EQ(host.grid.GetCurrentRow(), 0);
  EXPECT_EQ(host.topRow, 0);
  // A hit selects the row as one block. The third number is the host's last column: 2 here, 4 in
  // the one-column test.
  EXPECT_EQ(host.grid.GetSelectedBlocks(), (std::vector<QBBlock>{{0, 0, 2, 0}}));
  EXPECT_EQ(find.FindNext(), 2);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(SearchTest, FindEndsWithTheCurrentRowWhenNothingElseMatches) {
  Rows({{"1", "x"}, {"2", "y"}, {"3", "z"}});
  CFindModel find(&host);
  find.search.labelMask = "2";
  find.search.dataMask = "*";
  host.grid.GotoCell(0, 1);
  // Rows 2 and 0 are tried first and fail, then row 1 itself is tested, so a sole match under the
  // cursor is found again instead of being reported as missing.
  EXPECT_EQ(find.FindNext(), 1);
  find.search.down = false;
  EXPECT_EQ(find.FindNext(), 1);
  find.search.labelMask = "3";
  host.grid.GotoCell(0, 0);  // up from row 0 wraps to the last row
  EXPECT_EQ(find.FindNext(), 2);
}

TEST_F(SearchTest, StopRowsAndTheirWrap) {
  Rows({{"1", ""}, {"1", ""}, {"1", ""}, {"1", ""}, {"1", ""}});
  CQBRowSearch search;
  // No row has this label, so both directions run without a hit and the calls matter only for the
  // stop row they leave behind.
  search.labelMask = "9";
  search.dataMask = "*";
  search.FindFirstItem(host.grid, 2);
  EXPECT_EQ(search.GetStopRow(), 1);  // (n + start - 1) mod n
  // Start 5 is one past the last row and acts like row 0: (5 + 5 - 1) mod 5 = 4, a full pass down.
  search.FindFirstItem(host.grid, 5);
  EXPECT_EQ(search.GetStopRow(), 4);
  search.down = false;
  search.FindFirstItem(host.grid, 2);
  EXPECT_EQ(search.GetStopRow(), 3);  // (start + 1) mod n
  // Start -1 is what going up from row 0 gives: (-1 + 1) mod 5 = 0, so the pass wraps to row 4 and
  // ends at row 0.
  search.FindFirstItem(host.grid, -1);
  EXPECT_EQ(search.GetStopRow(), 0);
}

TEST_F(SearchTest, EmptyGridFindsNothingAndSaysSo) {
  host.grid.SetNumberCols(3);
  // With no rows the stop-row formula would take a remainder by zero, so this case has to end
  // before that.
  host.grid.SetNumberRows(0);
  CFindModel find(&host);
  find.search.labelMask = "*";
  find.search.dataMask = "*";
  EXPECT_EQ(find.FindNext(), -1);
  EXPECT_EQ(Shown(), (std::vector<std::string>{k133and134}));
  CReplaceModel replace(&host);
  replace.search = find.search;
  // Only the count is checked here; the sink was read before this call.
  EXPECT_EQ(replace.ReplaceAll(), 0);
}

TEST_F(SearchTest, MasksMatchLabelsAndValuesAsWildcards) {
  Rows({{"1", "a"}, {"12", "b"}, {"21", "c"}, {"100", "Oak tree"}, {"", "e"}});
  CQBRowSearch search;
  search.labelMask = "1*";
  search.dataMask = "*";
  std::vector<long> found;
  // The search wraps, so a hit above start means the pass has gone round; -1 ends the loop by the
  // same test. Here start goes 0, 1, 2, 4, and from 4 the search comes back to row 0.
  for (long start = 0, row; (row = search.FindFirstItem(host.grid, start)) >= start;) {
    found.push_back(row);
    start = row + 1;
  }
  // Label 21 in row 2 is left out: the mask has to fit from the first character, not just
  // somewhere in the label.
  EXPECT_EQ(found, (std::vector<long>{0, 1, 3}));

  search.labelMask = "*";
  search.dataMask = "oak*";
  EXPECT_EQ(search.FindFirstItem(host.grid, 0), 3);
  search.matchCase = true;
  EXPECT_EQ(search.FindFirstItem(host.grid, 0), -1);
  // The question mark takes the space in "Oak tree", while the capital O is needed because
  // matchCase is still on.
  search.dataMask = "Oak?tree";
  EXPECT_EQ(search.FindFirstItem(host.grid, 0), 3);
  // A mask whose expression does not fit the 256-character buffer finds nothing.
  search.dataMask = std::string(256, 'a');
  EXPECT_EQ(search.FindFirstItem(host.grid, 0), -1);
}

TEST_F(SearchTest, FieldsLongerThanTheirLimitStopTheSearch) {
  Rows({{"1", "a"}});
  CFindModel find(&host);
  // Eleven characters are one over the limit. The result is -1, just as when nothing matches, so
  // only the message tells the two apart.
  find.search.labelMask = std::string(11, '1');
  find.search.dataMask = "*";
  EXPECT_EQ(find.FindNext(), -1);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Please enter no more than 10 characters."}));
}

TEST_F(SearchTest, ReplaceOnANonMatchingRowOnlySelectsTheNextMatch) {
  Rows({{"1", "a"}, {"2", "b"}, {"1", "c"}});
  CReplaceModel replace(&host);
  replace.search.labelMask = "2";
  replace.search.dataMask = "*";
  replace.replaceLabel = "9";
  replace.replaceData = "z";
  host.grid.GotoCell(0, 0);
  // -1 means that nothing was replaced, not that nothing was found: the current row has moved from
  // 0 to the match in row 1.
  EXPECT_EQ(replace.Replace(), -1);
  EXPECT_EQ(host.grid.GetCurrentRow(), 1);
  EXPECT_EQ(host.grid.QuickGetText(0, 1), "2");
  EXPECT_EQ(host.grid.GetUndoCount(), 0);
  EXPECT_TRUE(Shown().empty());
  // Now the current row matches: replaced, and the search moves on.
  EXPECT_EQ(replace.Replace(), 1);
  EXPECT_EQ(host.grid.QuickGetText(0, 1), "9");
  EXPECT_EQ(host.grid.QuickGetText(2, 1), "z");
  EXPECT_EQ(host.modified, 1);
  // Row 1 now reads 9 and no other row has label 2, so the search after the replacement comes up
  // empty. As something was replaced, the "not found" sentence is left off.
  EXPECT_EQ(Shown(), (std::vector<std::string>{k133}));
}

TEST_F(SearchTest, TheLastReplaceEndsWithMessage133Alone) {
  Rows({{"5", "a"}, {"5", "b"}, {"6", "c"}});
  CReplaceModel replace(&host);
  replace.search.labelMask = "5";
  replace.search.dataMask = "*";
  replace.replaceLabel = "8";
  replace.replaceData = "n";
  host.grid.GotoCell(0, 0);
  // The result is the row that was replaced, 0, while the current row is already the next match,
  // 1.
  EXPECT_EQ(replace.Replace(), 0);
  EXPECT_EQ(host.grid.GetCurrentRow(), 1);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(replace.Replace(), 1);
  EXPECT_EQ(Shown(), (std::vector<std::string>{k133}));
  // Each single Replace makes its own undo entry, whereas ReplaceAll puts its whole run into one.
  EXPECT_EQ(host.grid.GetUndoCount(), 2);
  // Nothing left: Replace says 133 and 134; Find Next too.
  sink.Clear();
  EXPECT_EQ(replace.Replace(), -1);
  EXPECT_EQ(replace.FindNext(), -1);
  EXPECT_EQ(Shown(), (std::vector<std::string>{k133and134, k133and134}));
}

TEST_F(SearchTest, ReplaceAllIsOnePassAndOneUndoEntry) {
  Rows({{"5", "a"}, {"6", "b"}, {"5", "c"}, {"7", "d"}, {"5", "e"}});
  CReplaceModel replace(&host);
  replace.search.labelMask = "5";
  replace.search.dataMask = "*";
  replace.replaceLabel = "5";  // still matches: the run must still end
  replace.replaceData = "new";
  // The run starts in the middle of the grid, yet it must reach the matches above and below row 3.
  host.grid.GotoCell(0, 3);
  EXPECT_EQ(replace.ReplaceAll(), 3);
  EXPECT_EQ(Shown(), (std::vector<std::string>{
                         "OV Fenwray has completed its search of the document and has made 3 replacements."}));
  for (long r : {0L, 2L, 4L}) {
    EXPECT_EQ(host.grid.QuickGetText(2, r), "new") << r;
  }
  EXPECT_EQ(host.grid.QuickGetText(2, 1), "b");
  ASSERT_EQ(host.grid.GetUndoCount(), 1);
  host.grid.Undo();
  EXPECT_EQ(host.grid.QuickGetText(2, 0), "a");
  EXPECT_EQ(host.grid.QuickGetText(2, 2), "c");
  EXPECT_EQ(host.grid.QuickGetText(2, 4), "e");
}

TEST_F(SearchTest, OneColumnSearchTestsAndReplacesOnlyThatColumn) {
  host.grid.SetNumberCols(5);
  host.grid.SetNumberRows(4);
  // T1 stands in column 4 of row 0 and in column 1 of row 1, and t1 in column 4 of row 2, so a
  // search that strayed from its column or ignored the case setting would stop at a different row.
  const char* cells[4][5] = {{"10", "x", "", "", "T1"}, {"20", "T1", "", "", ""}, {"11", "", "", "", "t1"}, {"", "", "", "", ""}};
  for (long r = 0; r < 4; ++r) {
    for (int c = 0; c < 5; ++c) {
      host.grid.QuickSetText(c, r, cells[r][c]);
    }
  }
  host.lastColumn = 4;
  CFindModel find(&host);
  find.search.column = 4;
  find.search.labelMask = "no such label";  // not used for one column
  find.search.dataMask = "T1";
  find.search.matchCase = true;
  host.grid.GotoCell(0, 0);
  EXPECT_EQ(find.FindNext(), 0);  // every row once, the current row last
  EXPECT_EQ(host.grid.GetSelectedBlocks(), (std::vector<QBBlock>{{0, 0, 4, 0}}));
  find.search.matchCase = false;
  // Without matchCase the t1 in row 2 counts, and going down from row 0 it is met first. The
  // upward search then passes row 1 and returns to row 0.
  EXPECT_EQ(find.FindNext(), 2);
  find.search.down = false;
  EXPECT_EQ(find.FindNext(), 0);
  // The mask T1 has two characters, so a limit of one refuses the search. The message takes its
  // number from this field.
  find.search.maxDataMask = 1;
  EXPECT_EQ(find.FindNext(), -1);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Please enter no more than 1 characters."}));

  // 1* by 2 in column 0: each matching cell once, though "2" would not match again anyway;
  // the row-1 cell of column 1 that reads T1 is left alone.
  CReplaceModel replace(&host);
  replace.search.column = 0;
  replace.search.dataMask = "1*";
  replace.replaceData = "2";
  host.grid.GotoCell(0, 1);
  EXPECT_EQ(replace.ReplaceAll(), 2);
  EXPECT_EQ(host.grid.QuickGetText(0, 0), "2");
  EXPECT_EQ(host.grid.QuickGetText(0, 1), "20");
  EXPECT_EQ(host.grid.QuickGetText(0, 2), "2");
  EXPECT_EQ(host.grid.QuickGetText(4, 0), "T1");
  host.grid.Undo();
  EXPECT_EQ(host.grid.QuickGetText(0, 0), "10");
  EXPECT_EQ(host.grid.QuickGetText(0, 2), "11");
}

TEST_F(SearchTest, GoToTakesOnlyRowsThatExist) {
  // A null message means that the input must be refused or accepted without any text. Row 6 is
  // such a case: it lies within 1 to 65000 but beyond the model's 5 rows.
  struct Case {
    const char* text;
    bool closes;
    const char* message;
  };
  const Case cases[] = {
      {"0", false, "Please enter an integer between 1 and 65000."},
      {"70000", false, "Please enter an integer between 1 and 65000."},
      {"6", false, nullptr},
      {"abc", false, "Please enter an integer."},
      {"", false, "Please enter an integer."},
      {"5", true, nullptr},
      {" 3 ", true, nullptr},
  };
  for (const Case& c : cases) {
    // Without this, texts from earlier cases would still be in Shown.
    sink.Clear();
    CGotoLineModel go(5);
    EXPECT_EQ(go.rowText, "1");
    go.rowText = c.text;
    EXPECT_EQ(go.Accept(), c.closes) << c.text;
    EXPECT_EQ(Shown(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}) << c.text;
    if (c.closes) {
      // atol skips the leading blank and stops at the trailing one, so " 3 " gives 3, the same row
      // the model must answer.
      EXPECT_EQ(go.GetRow(), std::atol(c.text));
    }
  }
}

CLblElement Element(int mask, int label, const char* name) {
  CLblElement e;
  e.mask = mask;
  e.label = label;
  std::strncpy(e.name, name, sizeof e.name - 1);
  return e;
}

TEST_F(SearchTest, LabelListLinesAndTheAddedUdsLine) {
  // Mask 0 keeps label 8 off the list, an empty name reads "(unknown)", and the 343 line is
  // appended because no element brings that label.
  const auto lines = CLabelInsertModel::BuildList(
      {Element(3, 5, "Point no."), Element(2, 7, ""), Element(0, 8, "skip"), Element(1, 9, "Slope")});
  std::vector<std::string> texts;
  for (const auto& l : lines) {
    texts.push_back(l.text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"5 - Point no.", "7 - (unknown)", "9 - Slope", "343 - UDS file"}));
  EXPECT_EQ(lines.back().label, 343);
  // An element that already has label 343 suppresses the added line, so the list stays at one
  // entry.
  EXPECT_EQ(CLabelInsertModel::BuildList({Element(1, 343, "Own")}).size(), 1u);

  CQBSettings settings;
  CLabelInsertModel model;
  model.PopulateListBox();
  // Stops the test before front and back are used, which need a non-empty list; two or more lines
  // also make them different entries.
  ASSERT_GT(model.lines.size(), 1u);
  EXPECT_EQ(model.lines.front().text, "0 - Info");
  EXPECT_EQ(model.lines.back().text, "343 - UDS file");
}

TEST_F(SearchTest, InsertWithoutASelectionSaysSo) {
  CLabelInsertModel model;
  model.PopulateListBox({Element(1, 5, "Point no.")});
  EXPECT_EQ(model.Insert(-1), -1);
  const auto boxes = sink.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No selection made.");
  EXPECT_EQ(boxes[0].caption, "Error");
  // Index 0 is the given element and index 1 the appended line, hence 343.
  EXPECT_EQ(model.Insert(1), 343);
  EXPECT_EQ(model.lastLabel, 343);
}

}  // namespace
