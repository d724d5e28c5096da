/*
 * Checks CQBDataSource as an in-memory store of cells addressed by column and row, with -1 for
 * headings. Put, Get and Fill write and read text through SetCell and GetCell, and Host plays the
 * grid that the source asks for its column count, for cell comparisons during a sort, and tells of
 * its own end. Each test builds its own source, so no state passes between them. In most calls 0
 * means success and 1 means nothing was found or done.
 */
#include <quillary/datasource.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CUGCell Text(const std::string& text) {
  CUGCell cell;
  cell.SetText(text);
  return cell;
}

// The ASSERT leaves only this helper when it fails; the calling test runs on with the cell
// missing.
void Put(CQBDataSource& ds, int col, long row, const std::string& text) {
  const CUGCell cell = Text(text);
  ASSERT_EQ(ds.SetCell(col, row, &cell), 0);
}

std::string Get(CQBDataSource& ds, int col, long row) {
  CUGCell cell;
  return ds.GetCell(col, row, &cell) == 0 ? cell.GetText() : "<none>";
}

// Fills rows 0.. with the given texts in columns 0, 1, ...
void Fill(CQBDataSource& ds, const std::vector<std::vector<std::string>>& rows) {
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      Put(ds, static_cast<int>(c), static_cast<long>(r), rows[r][c]);
    }
  }
}

// Counts the callbacks it receives, so a test can prove that the source really went through its
// grid. Comparison is plain, case-sensitive string order and ignores the flags.
class Host : public CQBGridHost {
public:
  int GetNumberCols() const override { return cols; }
  int OnSortEvaluate(const CUGCell* a, const CUGCell* b, int) override {
    ++calls;
    return a->GetText().compare(b->GetText());
  }
  void OnDataSourceDestroyed(const CQBDataSource*) override { ++destroyed; }
  int destroyed = 0;
  int cols = 4;
  int calls = 0;
};

// AppendRow and AppendCol differ from the others by answering 0, yet the row count stays 0
// afterwards. Empty answers QB_NA as well, although it does clear the source, as the last test
// shows.
TEST(DataSource, UnusedOperationsAnswerNotAvailable) {
  CQBDataSource ds;
  EXPECT_EQ(ds.Open("x", ""), QB_NA);
  EXPECT_EQ(ds.SetPassword("u", "p"), QB_NA);
  EXPECT_EQ(ds.Close(), QB_NA);
  EXPECT_EQ(ds.Save(), QB_NA);
  EXPECT_EQ(ds.SaveAs("x", ""), QB_NA);
  EXPECT_EQ(ds.GetColName(0, nullptr), QB_NA);
  EXPECT_EQ(ds.GetColType(0, nullptr), QB_NA);
  EXPECT_EQ(ds.SetOption(1, 0, 0), QB_NA);
  EXPECT_EQ(ds.GetOption(1, nullptr, nullptr), QB_NA);
  EXPECT_EQ(ds.Empty(), QB_NA);
  EXPECT_EQ(ds.AppendRow(), 0);
  EXPECT_EQ(ds.AppendCol(), 0);
  EXPECT_EQ(ds.GetNumRows(), 0);
}

TEST(DataSource, SetCellIntoEmptySourceCreatesRowsAndNodesUpToTheCell) {
  CQBDataSource ds;
  // Writing to column 2 of row 5 creates rows 0 to 5, hence the count of 6, and nodes 0 to 2 in
  // row 5 alone. Only node 2 gets a cell.
  Put(ds, 2, 5, "x");
  EXPECT_EQ(ds.GetNumRows(), 6);
  EXPECT_EQ(Get(ds, 2, 5), "x");
  CUGCell cell;
  EXPECT_EQ(ds.GetCell(0, 5, &cell), 1);  // node without object
  EXPECT_EQ(ds.GetCell(3, 5, &cell), 1);  // no node
  EXPECT_EQ(ds.GetCell(0, 6, &cell), 1);  // no row
  EXPECT_EQ(ds.GetCell(0, 0, &cell), 1);
  // The nodes are there: a delete of (1, 5) finds one, of (3, 5) does not.
  EXPECT_EQ(ds.DeleteCell(1, 5), 0);
  EXPECT_EQ(ds.DeleteCell(3, 5), 1);
}

TEST(DataSource, HeadingRowAndColumnAreNotCountedAsRows) {
  CQBDataSource ds;
  Put(ds, 0, -1, "Name");
  Put(ds, -1, 0, "1");
  Put(ds, -1, 1, "2");
  Put(ds, 1, 1, "b");
  // Rows 0 and 1 count; row -1 does not, and column -1 adds none of its own.
  EXPECT_EQ(ds.GetNumRows(), 2);
  EXPECT_EQ(Get(ds, 0, -1), "Name");
  EXPECT_EQ(Get(ds, -1, 1), "2");
  EXPECT_EQ(Get(ds, 1, 1), "b");
  CQBDataSource headingsOnly;
  Put(headingsOnly, 0, -1, "Name");
  EXPECT_EQ(headingsOnly.GetNumRows(), 1);  // row 0 was created as the first node
}

TEST(DataSource, SetCellStoresACopy) {
  CQBDataSource ds;
  CUGCell cell = Text("a");
  cell.SetReadOnly(true);
  cell.SetAlignment(QB_ALIGNRIGHT);
  ds.SetCell(0, 0, &cell);
  // Changed after the store: if the source kept a pointer to the caller's cell, "changed" would
  // come back below.
  cell.SetText("changed");
  CUGCell back;
  ASSERT_EQ(ds.GetCell(0, 0, &back), 0);
  EXPECT_EQ(back.GetText(), "a");
  EXPECT_TRUE(back.GetReadOnly());
  EXPECT_EQ(back.GetAlignment(), QB_ALIGNRIGHT);
}

TEST(DataSource, InsertAndDeleteRowBeyondStoredRowsChangeNothing) {
  CQBDataSource ds;
  Fill(ds, {{"a"}, {"b"}});
  EXPECT_EQ(ds.InsertRow(5), 0);
  // Row 2 is the first index past the two stored rows. Such calls still answer 0, so callers can't
  // tell from the result whether a row was moved.
  EXPECT_EQ(ds.DeleteRow(2), 0);
  EXPECT_EQ(ds.GetNumRows(), 2);
  EXPECT_EQ(Get(ds, 0, 0), "a");
  EXPECT_EQ(Get(ds, 0, 1), "b");
  CQBDataSource empty;
  EXPECT_EQ(empty.InsertRow(0), 0);
  EXPECT_EQ(empty.DeleteRow(0), 0);
  EXPECT_EQ(empty.GetNumRows(), 0);
}

TEST(DataSource, InsertRowMovesFollowingRowsDown) {
  CQBDataSource ds;
  Fill(ds, {{"a"}, {"b"}, {"c"}});
  EXPECT_EQ(ds.InsertRow(1), 0);
  EXPECT_EQ(ds.GetNumRows(), 4);
  EXPECT_EQ(Get(ds, 0, 0), "a");
  // The inserted row holds no cells, so it reads as missing and not as empty text.
  EXPECT_EQ(Get(ds, 0, 1), "<none>");
  EXPECT_EQ(Get(ds, 0, 2), "b");
  EXPECT_EQ(Get(ds, 0, 3), "c");
}

TEST(DataSource, DeleteRowMovesFollowingRowsUp) {
  CQBDataSource ds;
  Fill(ds, {{"a"}, {"b"}, {"c"}});
  EXPECT_EQ(ds.DeleteRow(1), 0);
  EXPECT_EQ(ds.GetNumRows(), 2);
  EXPECT_EQ(Get(ds, 0, 1), "c");
  EXPECT_EQ(ds.DeleteRow(1), 0);  // the last row
  EXPECT_EQ(Get(ds, 0, 0), "a");
  EXPECT_EQ(ds.DeleteRow(0), 0);
  EXPECT_EQ(ds.GetNumRows(), 0);
  Put(ds, 0, 0, "again");  // an emptied source starts over
  EXPECT_EQ(Get(ds, 0, 0), "again");
}

TEST(DataSource, InsertColShiftsOnlyRowsReachingTheColumn) {
  CQBDataSource ds;
  EXPECT_EQ(ds.InsertCol(0), 1);  // no rows
  Fill(ds, {{"a", "b", "c"}, {"d"}});
  // Row 0 has nodes 0 to 2, so "b" and "c" move one to the right. Row 1 has only node 0 and
  // doesn't reach column 1. The later insert at column 0 reaches both rows and moves "a" and "d".
  EXPECT_EQ(ds.InsertCol(1), 0);
  EXPECT_EQ(Get(ds, 0, 0), "a");
  EXPECT_EQ(Get(ds, 1, 0), "<none>");
  EXPECT_EQ(Get(ds, 2, 0), "b");
  EXPECT_EQ(Get(ds, 3, 0), "c");
  EXPECT_EQ(Get(ds, 0, 1), "d");  // shorter row untouched
  EXPECT_EQ(ds.InsertCol(0), 0);  // becomes the first cell
  EXPECT_EQ(Get(ds, 0, 0), "<none>");
  EXPECT_EQ(Get(ds, 1, 0), "a");
  EXPECT_EQ(Get(ds, 1, 1), "d");
}

TEST(DataSource, DeleteColKeepsTheLastNodeOfARow) {
  CQBDataSource ds;
  EXPECT_EQ(ds.DeleteCol(0), 1);
  Fill(ds, {{"a", "b", "c"}, {"d", "e"}});
  // In row 0 the node of "b" goes and "c" moves from column 2 to 1.
  EXPECT_EQ(ds.DeleteCol(1), 0);
  EXPECT_EQ(Get(ds, 0, 0), "a");
  EXPECT_EQ(Get(ds, 1, 0), "c");
  EXPECT_EQ(Get(ds, 2, 0), "<none>");
  // In row 1 column 1 was the last cell: its node stays, empty, so the row keeps its length.
  EXPECT_EQ(Get(ds, 0, 1), "d");
  EXPECT_EQ(Get(ds, 1, 1), "<none>");
  EXPECT_EQ(ds.DeleteCell(1, 1), 0);  // node still there
  EXPECT_EQ(ds.DeleteCell(2, 1), 1);
}

TEST(DataSource, FindFirstSearchesOneColumnOrAll) {
  CQBDataSource ds;
  Fill(ds, {{"10", "Fence"}, {"20", "fence post"}, {"30", "FENCE"}});
  Put(ds, 1, -1, "fence");  // a heading never matches
  int col = 1;
  long row = 0;
  // Without flags the whole text must match in the same case, so "Fence" in row 0 and "fence post"
  // in row 1 are passed over.
  EXPECT_EQ(ds.FindFirst("FENCE", &col, &row, 0), 0);
  EXPECT_EQ(row, 2);
  col = 1;
  EXPECT_EQ(ds.FindFirst("fence", &col, &row, QB_FIND_CASEINSENSITIVE), 0);
  EXPECT_EQ(row, 0);
  // col and row are both input and output: the search goes on from the hit that the previous call
  // left in them, here row 0.
  EXPECT_EQ(ds.FindNext("fence", &col, &row, QB_FIND_CASEINSENSITIVE), 0);
  EXPECT_EQ(row, 2);  // "fence post" is not equal
  EXPECT_EQ(ds.FindNext("fence", &col, &row, QB_FIND_CASEINSENSITIVE), 1);
  col = 1;
  EXPECT_EQ(ds.FindFirst("post", &col, &row, QB_FIND_PARTIAL), 0);
  EXPECT_EQ(row, 1);
  col = 0;
  EXPECT_EQ(ds.FindFirst("Fence", &col, &row, 0), 1);  // only column 0 searched
  // All columns are searched from the top whatever col holds on entry, and col is set to the
  // column of the hit.
  EXPECT_EQ(ds.FindFirst("Fence", &col, &row, QB_FIND_ALLCOLUMNS), 0);
  EXPECT_EQ(col, 1);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(ds.FindFirst("20", &col, &row, QB_FIND_ALLCOLUMNS), 0);
  EXPECT_EQ(col, 0);
  EXPECT_EQ(row, 1);
}

// col and row name the last hit. A search in one column resumes in the next row, while one through
// all columns resumes in the next column of the same row.
TEST(DataSource, FindNextStartsPastTheGivenPosition) {
  CQBDataSource ds;
  Fill(ds, {{"x", "x", "x", "x"}, {"x", "x", "x", "x"}, {"x", "x", "x", "x"},
            {"x", "x", "x", "x"}, {"x", "x", "x", "x"}});
  int col = 0;
  long row = 3;
  EXPECT_EQ(ds.FindNext("x", &col, &row, 0), 0);
  EXPECT_EQ(row, 4);  // row 3 itself is not tested
  col = 2;
  row = 3;
  EXPECT_EQ(ds.FindNext("x", &col, &row, QB_FIND_ALLCOLUMNS), 0);
  EXPECT_EQ(col, 3);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(ds.FindNext("x", &col, &row, QB_FIND_ALLCOLUMNS), 0);
  EXPECT_EQ(col, 0);  // next row starts again at column 0
  EXPECT_EQ(row, 4);
  // Row 4 is the last, so nothing lies past it in this column.
  col = 0;
  row = 4;
  EXPECT_EQ(ds.FindNext("x", &col, &row, 0), 1);
}

TEST(DataSource, AllColumnSearchSkipsNodesWithoutCells) {
  CQBDataSource ds;
  Put(ds, 0, 0, "a");
  // The search has to step over nodes 1 and 2 and go on; stopping at the first node without a cell
  // would miss column 3.
  Put(ds, 3, 0, "hit");  // nodes 1 and 2 stay without cells
  int col = 0;
  long row = 0;
  EXPECT_EQ(ds.FindFirst("hit", &col, &row, QB_FIND_ALLCOLUMNS), 0);
  EXPECT_EQ(col, 3);
}

// Case-blind finds fold accented letters in the encoding of the text; a UTF-8 lead byte is
// no letter of its own.
TEST(DataSource, CaseInsensitiveFindFoldsTheLettersOfTheTextsEncoding) {
  // Apart from the last two rows, each accented pair shows that the letters match only by case
  // folding. The last two show that a partial match must begin at a character: the same two bytes
  // match at the start of a text but not inside a three-byte character.
  const struct {
    QBTextEncoding encoding;
    std::string cell;
    std::string wanted;
    int flags;
    int found; // 0: found, 1: not
  } cases[] = {
      {QBTextEncoding::Cp1252, "\xC9glise", "\xE9GLISE", QB_FIND_CASEINSENSITIVE, 0}, // Église
      {QBTextEncoding::Cp1252, "\xC9glise", "\xE9GLISE", 0, 1},
      {QBTextEncoding::Utf8, "\xC3\x89glise", "\xC3\xA9GLISE", QB_FIND_CASEINSENSITIVE, 0},
      {QBTextEncoding::Utf8, "\xC3\x89glise", "\xC3\xA9GLISE", 0, 1},
      {QBTextEncoding::Utf8, "\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xBC\xD0\xB8\xD1\x80", // МИР, мир
       QB_FIND_CASEINSENSITIVE, 0},
      // "ã" (C3 A3) is no part of "㣁" (E3 A3 81), though C3 is the byte of "Ã" in Windows-1252.
      {QBTextEncoding::Utf8, "\xE3\xA3\x81", "\xC3\xA3", QB_FIND_CASEINSENSITIVE | QB_FIND_PARTIAL,
       1},
      {QBTextEncoding::Utf8, "\xC3\xA3\x81", "\xC3\xA3", QB_FIND_CASEINSENSITIVE | QB_FIND_PARTIAL,
       0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.cell) + " " + testing::PrintToString(c.wanted));
    CQBDataSource ds;
    // The encoding is set on the source, not passed with the search, so it has to be in place
    // before FindFirst.
    ds.SetTextEncoding(c.encoding);
    Put(ds, 0, 0, c.cell);
    int col = 0;
    long row = 0;
    EXPECT_EQ(ds.FindFirst(c.wanted, &col, &row, c.flags), c.found);
  }
}

TEST(DataSource, SortByTwoKeysAscendingKeepsTiesInOrder) {
  // The host is declared before the source so that it outlives it: the source calls its grid when
  // destroyed.
  Host host;
  CQBDataSource ds;
  ds.SetControl(&host);
  Put(ds, 0, -1, "heading");
  Fill(ds, {{"b", "1", "first"}, {"a", "2", "second"}, {"a", "1", "third"}, {"a", "1", "fourth"}});
  // Column 0 decides first and column 1 breaks its ties. The rows a/1 "third" and a/1 "fourth" tie
  // on both keys and keep their order, then come a/2 "second" and b/1 "first". Column 2 is no key
  // and only tells the rows apart.
  const int keys[] = {0, 1};
  EXPECT_EQ(ds.SortBy(keys, 2, QB_SORT_ASCENDING), 0);
  EXPECT_GT(host.calls, 0);
  EXPECT_EQ(Get(ds, 2, 0), "third");
  EXPECT_EQ(Get(ds, 2, 1), "fourth");
  EXPECT_EQ(Get(ds, 2, 2), "second");
  EXPECT_EQ(Get(ds, 2, 3), "first");
  EXPECT_EQ(Get(ds, 0, -1), "heading");  // headings stay put
  EXPECT_EQ(ds.GetNumRows(), 4);
}

TEST(DataSource, SortByDescendingAndMissingCells) {
  CQBDataSource ds;
  Put(ds, 0, 0, "m");
  Put(ds, 1, 1, "only col 1");  // column 0 missing: reads as empty
  Put(ds, 0, 2, "z");
  // No grid is set here, so the source has to compare the texts without one. Descending order
  // gives "z", "m" and then the row whose column 0 reads as empty.
  EXPECT_EQ(ds.SortBy(0, QB_SORT_DESCENDING), 0);
  EXPECT_EQ(Get(ds, 0, 0), "z");
  EXPECT_EQ(Get(ds, 0, 1), "m");
  EXPECT_EQ(Get(ds, 1, 2), "only col 1");
  CQBDataSource empty;
  EXPECT_EQ(empty.SortBy(0, 0), 1);
}

TEST(DataSource, GetPrevNonBlankCol) {
  CQBDataSource ds;
  Put(ds, 1, 0, "one");
  Put(ds, 2, 0, "");
  Put(ds, 4, 0, "four");
  int col = 4;
  // The search begins left of the given column: column 3 has no cell and column 2 holds empty
  // text, so it ends at 1.
  EXPECT_EQ(ds.GetPrevNonBlankCol(&col, 0), 0);
  EXPECT_EQ(col, 1);
  col = 9;  // beyond the row: starts at its last cell
  EXPECT_EQ(ds.GetPrevNonBlankCol(&col, 0), 0);
  EXPECT_EQ(col, 4);
  // Only column 0 lies to the left, and it has no cell.
  col = 1;
  EXPECT_EQ(ds.GetPrevNonBlankCol(&col, 0), 1);
  col = 3;
  EXPECT_EQ(ds.GetPrevNonBlankCol(&col, 7), 1);  // no such row
  Put(ds, 0, 1, "a");
  Put(ds, 2, 1, "");
  ds.DeleteCell(2, 1);  // the last cell has no object
  col = 5;
  EXPECT_EQ(ds.GetPrevNonBlankCol(&col, 1), 1);
}

TEST(DataSource, GetNumColsAsksTheGrid) {
  Host host;
  CQBDataSource ds;
  // The source keeps no column count: it is 0 without a grid and the host's 4 once one is set.
  EXPECT_EQ(ds.GetNumCols(), 0);
  ds.SetControl(&host);
  EXPECT_EQ(ds.GetNumCols(), 4);
  EXPECT_EQ(ds.GetControl(), &host);
}

TEST(DataSource, TellsItsGridWhenDestroyed) {
  Host host;
  {
    // The inner scope ends the source's life while the host still exists, so the count can be read
    // afterwards.
    CQBDataSource ds;
    ds.SetControl(&host);
  }
  EXPECT_EQ(host.destroyed, 1);
}

TEST(DataSource, FontsAreOwnedButOutliveTheListWhileCellsUseThem) {
  CQBDataSource ds;
  auto font = std::make_shared<CQBFont>(QBLogFont{"Courier", 14, 400});
  ds.AddFont(font);
  CUGCell cell = Text("x");
  cell.SetFont(font);
  ds.SetCell(0, 0, &cell);
  // Drops the test's own reference, leaving the list and the stored cell as holders. After
  // ClearFontList the cell alone keeps the font alive.
  font.reset();
  EXPECT_EQ(ds.GetNumFonts(), 1);
  ds.ClearFontList();
  EXPECT_EQ(ds.GetNumFonts(), 0);
  CUGCell back;
  ds.GetCell(0, 0, &back);
  ASSERT_TRUE(back.GetFont());
  EXPECT_EQ(back.GetFont()->GetLogFont().face, "Courier");
}

TEST(DataSource, EmptyDropsEverything) {
  CQBDataSource ds;
  Fill(ds, {{"a", "b"}, {"c"}});
  // The result isn't checked here, only the effect: no rows are left and old cells can't be read.
  ds.Empty();
  EXPECT_EQ(ds.GetNumRows(), 0);
  EXPECT_EQ(Get(ds, 0, 0), "<none>");
}

}  // namespace
