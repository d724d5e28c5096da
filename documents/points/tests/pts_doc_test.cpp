// The points document on disk: reading in the settings' input format, the rules of writing,
// failures that keep the data, and the conversion to an area file.
#include <nimbrel/pts_doc.h>
#include <nimbrel/pts_template.h>
#include <nimbrel/strings.h>

#include <qbparsers/are_parser.h>

#include "fixture.h"

namespace {

using yarrick_test::Slurp;
using yarrick_test::Spit;

using yarrick_test::Cell;

class PointsDocTest : public yarrick_test::AreaTest {
protected:
  void SetUp() override {
    AreaTest::SetUp();
    docTemplate = CQBTemplateList::Instance().AddDocTemplate(nimbrel::MakeTemplate());
  }
  static void Row(CQBDocument &doc, long row, std::vector<std::string> texts) {
    texts.resize(5);
    yarrick_test::Row(doc, row, texts);
  }
  CQBDocTemplate *docTemplate = nullptr;
};

TEST_F(PointsDocTest, FileOpensIntoFiveColumnsAndSavesEachCellAsItStands) {
  const std::string path = home + "/site.pts";
  Spit(path, "1,5000.5,6000.25,250,TREE\r\n2,5010,6010,,\r\nA3,1,2,3,HYDRANT \xA9\n");
  CQBDocument *doc = docTemplate->OpenDocumentFile(path);
  ASSERT_NE(doc, nullptr);
  EXPECT_STREQ(doc->GetRuntimeClassName(), "CPTSDoc");
  EXPECT_EQ(doc->GetCutCopyList(), &CPTSDoc::m_CutCopyList);
  EXPECT_FALSE(doc->IsModified());
  ASSERT_EQ(doc->m_dataSource.GetNumRows(), 3);
  const char *expected[3][5] = {{"1", "5000.5", "6000.25", "250", "TREE"},
                                {"2", "5010", "6010", "", ""},
                                {"A3", "1", "2", "3", "HYDRANT \xA9"}};
  for (long r = 0; r < 3; ++r) {
    for (int c = 0; c < 5; ++c) {
      EXPECT_EQ(Cell(*doc, c, r), expected[r][c]) << r << "," << c;
    }
  }
  EXPECT_TRUE(TempFiles().empty());

  // Each cell as it stands, in the order of "P,.3N,.3E,.3Z,16D": the point without elevation
  // gets none, its empty fields kept as the file had them, and each line keeps its own end.
  ASSERT_TRUE(doc->OnSaveDocument(path));
  EXPECT_EQ(Slurp(path), "1,5000.5,6000.25,250,TREE\r\n"
                         "2,5010,6010,,\r\n"
                         "A3,1,2,3,HYDRANT \xA9\n");
  // Emptied by the user, the elevation and descriptor are no fields of the line; a point the
  // user adds gets the end most lines have.
  yarrick_test::Row(*doc, 0, {"1", "5000.5", "6000.25", "", ""});
  yarrick_test::Row(*doc, 3, {"4", "1", "2"});
  ASSERT_TRUE(doc->OnSaveDocument(path));
  EXPECT_EQ(Slurp(path), "1,5000.5,6000.25\r\n"
                         "2,5010,6010,,\r\n"
                         "A3,1,2,3,HYDRANT \xA9\n"
                         "4,1,2\r\n");
  EXPECT_TRUE(Shown().empty());
}

// A ";" line is a row of its own, the whole line in the point-number column, and goes back
// where it stood; the file's line end (CR LF, or LF alone) is kept.
TEST_F(PointsDocTest, CommentLinesKeepTheirPlaceThroughOpenEditAndSave) {
  for (const std::string end : {"\r\n", "\n"}) {
    SCOPED_TRACE(end == "\n" ? "LF" : "CR LF");
    const std::string path = home + "/notes.pts";
    const auto file = [&end](std::initializer_list<const char *> lines) {
      std::string text;
      for (const char *line : lines)
        text += std::string(line) + end;
      return text;
    };
    Spit(path, file({";site survey, 3 May", "1,5000.000,6000.000,250.000,TREE", ";; the wall",
                     "2,5010.000,6010.000,251.000,WALL", ";end"}));
    CQBDocument *doc = docTemplate->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_dataSource.GetNumRows(), 5);
    EXPECT_EQ(Cell(*doc, 0, 0), ";site survey, 3 May");
    EXPECT_EQ(Cell(*doc, 1, 0), "");
    EXPECT_EQ(Cell(*doc, 0, 1), "1");
    EXPECT_EQ(Cell(*doc, 0, 2), ";; the wall");
    EXPECT_EQ(Cell(*doc, 0, 4), ";end");

    // An edited point, a new comment and a new point at the end.
    Row(*doc, 3, {"2", "5010.000", "6010.000", "252.500", "WALL"});
    Row(*doc, 5, {";added"});
    Row(*doc, 6, {"3", "1.000", "2.000", "3.000", "PEG"});
    doc->SetModifiedFlag(true);
    ASSERT_TRUE(doc->OnSaveDocument(path));
    EXPECT_EQ(Slurp(path), file({";site survey, 3 May", "1,5000.000,6000.000,250.000,TREE",
                                 ";; the wall", "2,5010.000,6010.000,252.500,WALL", ";end",
                                 ";added", "3,1.000,2.000,3.000,PEG"}));
    docTemplate->CloseDocument(doc);
  }
  // A file of comments only.
  Spit(home + "/only.pts", ";a\r\n;b\r\n");
  CQBDocument *doc = docTemplate->OpenDocumentFile(home + "/only.pts");
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->OnSaveDocument(home + "/only.pts"));
  EXPECT_EQ(Slurp(home + "/only.pts"), ";a\r\n;b\r\n");
}

TEST_F(PointsDocTest, TheInputFormatIsHandedToTheParserBeforeTheRead) {
  QBSettingsValues values = settings->Values();
  values.ptsInFormat = "P,E,N,Z,D";
  settings->SetValues(values);
  const std::string path = home + "/en.pts";
  Spit(path, "7,600,500,10,X\r\n");
  CQBDocument *doc = docTemplate->OpenDocumentFile(path);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Cell(*doc, 1, 0), "500"); // northing
  EXPECT_EQ(Cell(*doc, 2, 0), "600"); // easting
}

// Every row that holds something is written, a full point or not: nothing typed is dropped.
TEST_F(PointsDocTest, SaveWritesEveryRowThatHoldsSomething) {
  CQBDocument *doc = docTemplate->OpenDocumentFile("");
  ASSERT_NE(doc, nullptr);
  Row(*doc, 0, {"1", "100", "200", "", "both plan"});
  Row(*doc, 1, {"2", "100", "", "", "northing only"});
  Row(*doc, 2, {"3", "", "200", "", "easting only"});
  Row(*doc, 3, {"", "", "", "12", "elevation only"});
  Row(*doc, 4, {"5", "", "", "", "number only"});
  Row(*doc, 5, {std::string(17, '9'), "1", "2", "3", std::string(79, 'd')});
  Row(*doc, 6, {});
  doc->SetModifiedFlag(true);
  const std::string path = home + "/new.pts";
  ASSERT_TRUE(doc->OnSaveDocument(path));
  // Texts as long as their fields hold (17 and 79 characters) go whole; a new file has CR LF
  // line ends.
  EXPECT_EQ(Slurp(path), "1,100,200,,both plan\r\n"
                         "2,100,,,northing only\r\n"
                         "3,,200,,easting only\r\n"
                         ",,,12,elevation only\r\n"
                         "5,,,,number only\r\n" +
                             std::string(17, '9') + ",1,2,3," + std::string(79, 'd') + "\r\n");
  EXPECT_FALSE(doc->IsModified());
}

// A point number starting with ";" would read back as a comment and lose the coordinates: it
// is refused where it is typed, and a save of such a row (pasted, say) writes nothing.
TEST_F(PointsDocTest, APointNumberStartingWithASemicolonIsRefused) {
  const std::string path = home + "/semi.pts";
  Spit(path, "1,1,2,3,A\r\n");
  CQBDocument *doc = docTemplate->OpenDocumentFile(path);
  ASSERT_NE(doc, nullptr);
  auto &pts = static_cast<CPTSDoc &>(*doc);
  Row(*doc, 1, {"", "10", "20", "30", ""});
  EXPECT_EQ(pts.CheckEntry(0, 1, ";5"), nimbrel::kMsgSemicolonNumber);
  EXPECT_EQ(pts.CheckEntry(0, 2, ";a comment"), ""); // a row of its own is a comment
  Row(*doc, 2, {";a comment"});
  EXPECT_EQ(pts.CheckEntry(1, 2, "10"), nimbrel::kMsgSemicolonNumber);
  EXPECT_EQ(pts.CheckEntry(0, 1, "5"), "");
  // The widths: the field's, or the output format's when less (16 for the descriptor).
  EXPECT_EQ(pts.CheckEntry(4, 1, std::string(16, 'd')), "");
  EXPECT_EQ(pts.CheckEntry(4, 1, std::string(17, 'd')),
            "The descriptor may hold at most 16 characters.");
  EXPECT_EQ(pts.CheckEntry(0, 1, std::string(18, '9')),
            "The point number may hold at most 17 characters.");

  Row(*doc, 1, {";5", "10", "20", "30", ""});
  doc->SetModifiedFlag(true);
  EXPECT_FALSE(doc->OnSaveDocument(path));
  EXPECT_EQ(Shown(), std::vector<std::string>{nimbrel::kMsgSemicolonNumber});
  EXPECT_EQ(Slurp(path), "1,1,2,3,A\r\n");
  EXPECT_TRUE(doc->IsModified());
  // Numbered, the point is written and reads back with its coordinates; the comment too.
  Row(*doc, 1, {"5", "10", "20", "30", ""});
  ASSERT_TRUE(doc->OnSaveDocument(path));
  EXPECT_EQ(Slurp(path), "1,1,2,3,A\r\n5,10,20,30\r\n;a comment\r\n");
  docTemplate->CloseDocument(doc);
  CQBDocument *back = docTemplate->OpenDocumentFile(path);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Cell(*back, 3, 1), "30");
  EXPECT_EQ(Cell(*back, 0, 2), ";a comment");
}

// A cell longer than its field holds, however it got there (a replace, a script), is not cut
// to fit on save: the save is refused with the message typing it gives, the file stays.
TEST_F(PointsDocTest, ACellPastItsFieldIsNotCutOnSave) {
  const std::string path = home + "/long.pts";
  Spit(path, "1,1,2,3,A\r\n");
  CQBDocument *doc = docTemplate->OpenDocumentFile(path);
  ASSERT_NE(doc, nullptr);
  const struct {
    int column;
    size_t room;
    const char *message;
  } cases[] = {
      {0, 17, "The point number may hold at most 17 characters."},
      {1, 47, "The northing may hold at most 47 characters."},
      {4, 79, "The descriptor may hold at most 79 characters."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    sink.Clear();
    std::vector<std::string> cells = {"2", "5", "6", "7", "B"};
    cells[static_cast<size_t>(c.column)] = std::string(c.room + 1, '8');
    Row(*doc, 1, cells);
    doc->SetModifiedFlag(true);
    const std::string before = Slurp(path);
    EXPECT_FALSE(doc->OnSaveDocument(path));
    EXPECT_EQ(Shown(), std::vector<std::string>{c.message});
    EXPECT_EQ(Slurp(path), before);
    EXPECT_TRUE(doc->IsModified());
    // At the field's room it goes whole.
    cells[static_cast<size_t>(c.column)] = std::string(c.room, '8');
    Row(*doc, 1, cells);
    sink.Clear();
    ASSERT_TRUE(doc->OnSaveDocument(path)) << testing::PrintToString(Shown());
    std::string line;
    for (const std::string &cell : cells) {
      line += (line.empty() ? "" : ",") + cell;
    }
    EXPECT_EQ(Slurp(path), "1,1,2,3,A\r\n" + line + "\r\n");
  }
}

TEST_F(PointsDocTest, FilesThatCannotBeReadSayWhyAndLeaveNoDocument) {
  EXPECT_EQ(docTemplate->OpenDocumentFile(home + "/missing.pts"), nullptr);
  Spit(home + "/bad.pts", "1,2,3,4,5\r\n" + std::string(40, '1') + ",2,3,4,x\r\n");
  EXPECT_EQ(docTemplate->OpenDocumentFile(home + "/bad.pts"), nullptr);
  EXPECT_EQ(Shown(), (std::vector<std::string>{
                         "File open failed.\ncannot read " + home +
                             "/missing.pts: No such file or directory",
                         "File parsing failed.\n" + home +
                             "/bad.pts, line 2: point number longer than 17 characters"}));
  EXPECT_TRUE(docTemplate->GetDocuments().empty());
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(PointsDocTest, SaveThatFailsKeepsTheRowsAndTheModifiedFlag) {
  const std::string path = home + "/site.pts";
  Spit(path, "1,1,2,3,A\r\n");
  CQBDocument *doc = docTemplate->OpenDocumentFile(path);
  ASSERT_NE(doc, nullptr);
  Row(*doc, 0, {"1", "1", "2", "3", "B"});
  doc->SetModifiedFlag(true);
  EXPECT_FALSE(doc->OnSaveDocument(home + "/gone/site.pts"));
  Row(*doc, 1, {"2", "x,y", "2", "3", ""}); // a comma would split the line
  EXPECT_FALSE(doc->OnSaveDocument(path));
  EXPECT_EQ(Shown(), (std::vector<std::string>{
                         "File save failed.\ncannot write " + home + "/gone/site.pts: No such file or directory",
                         "File save failed.\ncannot write " + path +
                             ": element 2: a comma in the northing \"x,y\" would split the line"}));
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(Cell(*doc, 4, 0), "B");
  EXPECT_EQ(Slurp(path), "1,1,2,3,A\r\n");
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(PointsDocTest, ProposedAreaNames) {
  EXPECT_EQ(nimbrel::ProposedAreaPath("/data/site.pts"), "/data/site.are");
  EXPECT_EQ(nimbrel::ProposedAreaPath("/data/v1.2/site.txt"), "/data/v1.2/site.are");
  EXPECT_EQ(nimbrel::ProposedAreaPath("/data/site.ptsx"), "/data/site.ptsx");
  EXPECT_EQ(nimbrel::ProposedAreaPath("/data/site.pt"), "/data/site.pt");
  EXPECT_EQ(nimbrel::ProposedAreaPath("/data/v1.234/site"), "/data/v1.234/site");
  EXPECT_EQ(nimbrel::ProposedAreaPath(""), "");
}

TEST_F(PointsDocTest, ConversionWritesLabelsFiveAndFourThenTheCoordinatesThatAreSet) {
  CQBDocument *doc = docTemplate->OpenDocumentFile("");
  ASSERT_NE(doc, nullptr);
  Row(*doc, 0, {"1", "100", "200", "10", "TREE"});
  Row(*doc, 1, {"2", "110", "", "", ""});        // 38 even without an easting, 4 even empty
  Row(*doc, 2, {"", "1", "2", "3", "no point"}); // skipped
  Row(*doc, 3, {"3", "", "300", "", "X"});       // no northing: no 37 nor 38
  Row(*doc, 4, {"4", "", "", "7", std::string(90, 'd')});
  const std::string path = home + "/site.are";
  ASSERT_TRUE(static_cast<CPTSDoc *>(doc)->ConvertToArea(path));
  EXPECT_EQ(Shown(), std::vector<std::string>{path + ": conversion succeeded."});
  EXPECT_EQ(Slurp(path), "5=1\r\n4=TREE\r\n37=100\r\n38=200\r\n39=10\r\n"
                         "5=2\r\n4=\r\n37=110\r\n38=\r\n"
                         "5=3\r\n4=X\r\n"
                         "5=4\r\n4=" +
                             std::string(79, 'd') + "\r\n39=7\r\n");
  EXPECT_TRUE(TempFiles().empty());

  sink.Clear();
  EXPECT_FALSE(static_cast<CPTSDoc *>(doc)->ConvertToArea(home + "/gone/site.are"));
  EXPECT_EQ(Shown(), std::vector<std::string>{"Conversion to Are failed.\ncannot write " + home +
                                               "/gone/site.are: No such file or directory"});
  EXPECT_TRUE(TempFiles().empty());
}

// The area file of a points file that is UTF-8 with its mark is UTF-8 with its mark too, or
// its text would read back as Windows-1252.
TEST_F(PointsDocTest, ConversionKeepsTheFilesEncoding) {
  for (const std::string mark : {"\xEF\xBB\xBF", ""}) {
    const std::string path = home + "/caf\xC3\xA9.pts";
    Spit(path, mark + "1,100,200,10,CAF\xC3\x89\r\n");
    CQBDocument *doc = docTemplate->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_dataSource.GetTextEncoding(),
              mark.empty() ? QBTextEncoding::Cp1252 : QBTextEncoding::Utf8);
    const std::string area = home + "/caf\xC3\xA9.are";
    ASSERT_TRUE(static_cast<CPTSDoc *>(doc)->ConvertToArea(area));
    EXPECT_EQ(Slurp(area), mark + "5=1\r\n4=CAF\xC3\x89\r\n37=100\r\n38=200\r\n39=10\r\n");
    docTemplate->CloseDocument(doc);
  }
}

} // namespace
