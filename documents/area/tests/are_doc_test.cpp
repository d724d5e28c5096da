// The area document on disk: reading, the rules of writing, failures that keep the data,
// and the conversion to a points file.
#include <yarrick/are_doc.h>
#include <yarrick/are_template.h>
#include <yarrick/strings.h>

#include <qbparsers/are_parser.h>
#include <qbparsers/pts_parser.h>

#include "fixture.h"

namespace {

using yarrick_test::AreaTest;
using yarrick_test::Cell;
using yarrick_test::kAreaFile;
using yarrick_test::Row;
using yarrick_test::Slurp;
using yarrick_test::Spit;

// Adds a fresh area template to the template list before each test. The tests open their documents
// through it, so the parser, the file handling and the document are exercised together.
class AreaDocTest : public AreaTest {
protected:
  void SetUp() override {
    AreaTest::SetUp();
    docTemplate = CQBTemplateList::Instance().AddDocTemplate(yarrick::MakeTemplate());
  }
  // Borrowed: the list took over the template that MakeTemplate returned.
  CQBDocTemplate *docTemplate = nullptr;
};

TEST_F(AreaDocTest, DiskFileOpensIntoRowsAndSavesBackByteForByte) {
  const std::string path = home + "/AREA.ARE";
  Spit(path, kAreaFile);
  CQBDocument *doc = docTemplate->OpenDocumentFile(path);
  ASSERT_NE(doc, nullptr);
  EXPECT_STREQ(doc->GetRuntimeClassName(), "CAREDoc");
  EXPECT_EQ(doc->GetTitle(), "AREA.ARE");
  EXPECT_FALSE(doc->IsModified());
  // Compares addresses: the document must use the one static list of the class, not a list of its
  // own.
  EXPECT_EQ(doc->GetCutCopyList(), &CAREDoc::m_CutCopyList);
  ASSERT_EQ(doc->m_dataSource.GetNumRows(), 9);
  // The comment: its text in the data column, marked in the label-text column.
  EXPECT_EQ(Cell(*doc, 0, 0), "");
  EXPECT_EQ(Cell(*doc, 1, 0), "Comment");
  // The byte 0xA9 reaches the cell as it stood in the file, with no conversion to UTF-8.
  EXPECT_EQ(Cell(*doc, 2, 0), "Design points \xA9 Orvane");
  EXPECT_EQ(Cell(*doc, 0, 1), "5");
  EXPECT_EQ(Cell(*doc, 1, 1), "Point no.");
  EXPECT_EQ(Cell(*doc, 2, 1), "A1");
  EXPECT_EQ(Cell(*doc, 1, 3), "Northing");
  EXPECT_EQ(Cell(*doc, 2, 8), "5010.000");
  // Opening works through a temporary copy, which must be gone once the rows are filled.
  EXPECT_TRUE(TempFiles().empty());

  // Saved unedited, the file comes back as it was, its comment included.
  ASSERT_TRUE(doc->OnSaveDocument(path));
  EXPECT_EQ(Slurp(path), kAreaFile);
  EXPECT_TRUE(TempFiles().empty());
  // Neither opening nor a successful save shows a message.
  EXPECT_TRUE(Shown().empty());
}

TEST_F(AreaDocTest, FileWithLfEndsIsWrittenBackWithLf) {
  const std::string path = home + "/lf.are";
  // The blank line takes a row of its own, so the rows are 5=1, the blank one, and 4=TREE.
  Spit(path, "5=1\n\n4=TREE\n");
  CQBDocument *doc = docTemplate->OpenDocumentFile(path);
  ASSERT_NE(doc, nullptr);
  // An edit keeps the line ends and the blank line too.
  CUGCell cell;
  cell.SetText("OAK");
  // Column 2 of row 2 is the value TREE. The cell is set directly in the data source, without
  // going through a view.
  doc->m_dataSource.SetCell(2, 2, &cell);
  ASSERT_TRUE(doc->OnSaveDocument(path));
  EXPECT_EQ(Slurp(path), "5=1\n\n4=OAK\n");
}

TEST_F(AreaDocTest, SaveWritesLabelRowsAndCommentsAndSkipsRowsWithoutALabel) {
  // An empty path gives a new document without rows.
  CQBDocument *doc = docTemplate->OpenDocumentFile("");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->m_dataSource.GetNumRows(), 0);
  Row(*doc, 0, "5", "Point no.", "1");
  Row(*doc, 1, "", "", "no label");      // a value without a label number
  Row(*doc, 2, "", "Comment", "a note"); // a comment, whatever column 0 says
  Row(*doc, 3, "9", "Comment", "also a note");
  Row(*doc, 4, "12abc", "", "typed label");    // the number of the leading digits
  Row(*doc, 5, "7", "comment", "case counts"); // not a comment
  Row(*doc, 6, "abc", "", "no digits");        // reads as 0
  Row(*doc, 7, " +38", "", "");                // blanks and a sign before the digits
  Row(*doc, 8, "", "", "");                    // the empty row below the data
  doc->SetModifiedFlag(true);
  const std::string path = home + "/new.are";
  ASSERT_TRUE(doc->OnSaveDocument(path));
  // Nine rows give seven lines. Rows 1 and 8 have neither a label number nor the comment mark and
  // are dropped, while row 7 has a number and is written although its value is empty. No file was
  // read that could set the line ends, so they are CR LF.
  EXPECT_EQ(Slurp(path), "5=1\r\n;a note\r\n;also a note\r\n12=typed label\r\n7=case "
                         "counts\r\n0=no digits\r\n38=\r\n");
  // The successful save clears the flag set above.
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(AreaDocTest, LongValuesAreCutToTheirFieldOnSave) {
  CQBDocument *doc = docTemplate->OpenDocumentFile("");
  ASSERT_NE(doc, nullptr);
  Row(*doc, 0, "0", "", std::string(100, 'x'));
  const std::string path = home + "/long.are";
  ASSERT_TRUE(doc->OnSaveDocument(path));
  // Of the 100 characters 79 are kept, and the save still succeeds without an error.
  EXPECT_EQ(Slurp(path), "0=" + std::string(79, 'x') + "\r\n");
}

TEST_F(AreaDocTest, FilesThatCannotBeReadGiveNoDocumentAndLeaveNoTemporaryFile) {
  // A copy that fails.
  EXPECT_EQ(docTemplate->OpenDocumentFile(home + "/missing.are"), nullptr);
  // A file the parser refuses.
  Spit(home + "/bad.are", "5=1\r\nnot a label line\r\n");
  // The first line is valid and the second has no equals sign. One bad line refuses the whole
  // file, rather than opening it with the rows read so far.
  EXPECT_EQ(docTemplate->OpenDocumentFile(home + "/bad.are"), nullptr);
  // Both messages open with the same text; the reason after it tells a failed copy from a refused
  // line, which is given by its number counted from 1.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"File open failed.\ncannot read " + home +
                                                   "/missing.are: No such file or directory",
                                               "File open failed.\n" + home +
                                                   "/bad.are, line 2: not a label=value line"}));
  // A failed open must not leave a half-built document in the template's list.
  EXPECT_TRUE(docTemplate->GetDocuments().empty());
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(AreaDocTest, SaveThatFailsKeepsTheRowsAndTheModifiedFlag) {
  const std::string path = home + "/AREA.ARE";
  Spit(path, kAreaFile);
  CQBDocument *doc = docTemplate->OpenDocumentFile(path);
  ASSERT_NE(doc, nullptr);
  // This edit exists only in memory. The checks at the end rely on that: the cell must still say
  // B7 while the file keeps its old content.
  Row(*doc, 1, "5", "Point no.", "B7");
  doc->SetModifiedFlag(true);
  // The folder does not exist: the copy fails.
  EXPECT_FALSE(doc->OnSaveDocument(home + "/gone/AREA.ARE"));
  // A value the parser cannot write (a line break) makes rendering fail.
  Row(*doc, 2, "4", "Pcode", "two\nlines");
  // This time the path is good and the rendering fails. Elements are counted from 1 and each of
  // the first three rows gives one, so row 2 is reported as element 3.
  EXPECT_FALSE(doc->OnSaveDocument(path));
  // Each names the file and the reason.
  EXPECT_EQ(Shown(), (std::vector<std::string>{
                         "File save failed.\ncannot write " + home + "/gone/AREA.ARE: No such file or directory",
                         "File save failed.\ncannot write " + path + ": element 3: the text holds a line break"}));
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(Cell(*doc, 2, 1), "B7");
  // The failed save has not touched the existing file, not even in part.
  EXPECT_EQ(Slurp(path), kAreaFile);
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(AreaDocTest, ProposedPointsNames) {
  EXPECT_EQ(yarrick::ProposedPointsPath("/data/site.are"), "/data/site.pts");
  // An instrument path keeps its port prefix; only the last four characters are replaced.
  EXPECT_EQ(yarrick::ProposedPointsPath("COM1:\\AREA.ARE"), "COM1:\\AREA.pts");
  EXPECT_EQ(yarrick::ProposedPointsPath("/data/site"), "/data/site");
  // Exactly four characters long, so there is no name before the extension and nothing is
  // replaced.
  EXPECT_EQ(yarrick::ProposedPointsPath(".are"), ".are");
}

TEST_F(AreaDocTest, ConversionWritesOnePointPerPointNumber) {
  CQBDocument *doc = docTemplate->OpenDocumentFile("");
  ASSERT_NE(doc, nullptr);
  // Two points in ten rows. The row without a label and the one with label 99 must neither end a
  // point nor change one.
  const char *rows[][2] = {{"5", "1"},    {"4", "TREE"},  {"37", "100"}, {"38", "200"},
                           {"39", "10"},  {"", "x"},      {"5", "2"},    {"37", "110"},
                           {"38", "210"}, {"99", "other"}};
  for (long r = 0; r < static_cast<long>(std::size(rows)); ++r) {
    Row(*doc, r, rows[r][0], "", rows[r][1]);
  }
  const std::string path = home + "/site.pts";
  // Answers the file dialog in advance, so that OnConvertToPoints runs through to the written
  // file.
  dialogs.Script({platform::FileDialogAnswer::Chosen(path, "site.pts")});
  static_cast<CAREDoc *>(doc)->OnConvertToPoints();
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  const platform::FileDialogRequest request = dialogs.Requests()[0];
  EXPECT_EQ(request.kind, platform::FileDialogKind::Save);
  EXPECT_EQ(request.defaultExtension, "pts");
  EXPECT_EQ(request.filterPattern, "*.pts");
  EXPECT_EQ(request.flags, platform::kHideReadOnly | platform::kOverwritePrompt);
  EXPECT_EQ(Shown(), std::vector<std::string>{path + ": conversion succeeded."});
  EXPECT_TRUE(TempFiles().empty());

  CQBPtsParser reader;
  // The reader needs the format the conversion took from the settings, or it could not tell the
  // fields apart in the same way.
  reader.SetFormat(settings->GetPtsOutFormat(), settings->GetUndefinedElevation());
  ASSERT_TRUE(reader.ParseFile(path.c_str()));
  ASSERT_EQ(reader.NumElements(), 2);
  const CPtsElement first = reader.GetElement(0);
  EXPECT_STREQ(first.pointNumber, "1");
  EXPECT_STREQ(first.descriptor, "TREE");
  // The grid held "100"; the coordinates come back with three decimals.
  EXPECT_STREQ(first.northing, "100.000");
  EXPECT_STREQ(first.easting, "200.000");
  EXPECT_STREQ(first.elevation, "10.000");
  const CPtsElement second = reader.GetElement(1);
  EXPECT_STREQ(second.pointNumber, "2");
  // The second point has no label 4 row. An empty descriptor shows that TREE was cleared when the
  // first point was added.
  EXPECT_STREQ(second.descriptor, "");
  EXPECT_STREQ(second.northing, "110.000");
  EXPECT_STREQ(second.easting, "210.000");
  // No elevation: the points file carries the undefined elevation (0 by default).
  EXPECT_STREQ(second.elevation, "0.000");
}

TEST_F(AreaDocTest, ConversionCancelledOrFailedWritesNothing) {
  CQBDocument *doc = docTemplate->OpenDocumentFile("");
  ASSERT_NE(doc, nullptr);
  Row(*doc, 0, "5", "", std::string(30, '7'));      // a point number cut to 17 characters
  static_cast<CAREDoc *>(doc)->OnConvertToPoints(); // the dialog is cancelled
  // Cancelling is not a failure and shows no message.
  EXPECT_TRUE(Shown().empty());
  EXPECT_FALSE(static_cast<CAREDoc *>(doc)->ConvertToPoints(home + "/gone/site.pts"));
  EXPECT_EQ(Shown(), std::vector<std::string>{"File save failed.\ncannot write " + home +
                                               "/gone/site.pts: No such file or directory"});
  EXPECT_TRUE(TempFiles().empty());
  // The failed attempt leaves the rows as they were, so the same document converts once the folder
  // exists.
  ASSERT_TRUE(static_cast<CAREDoc *>(doc)->ConvertToPoints(home + "/site.pts"));
  // The first 18 characters are the 17 that fit the point number and the comma after it, which
  // proves that the other 13 sevens were dropped and did not run into the next field.
  EXPECT_EQ(Slurp(home + "/site.pts").substr(0, 18), std::string(17, '7').append(","));
}

} // namespace
