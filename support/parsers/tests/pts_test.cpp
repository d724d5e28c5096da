#include <qbparsers/pts_parser.h>

#include "test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace {

CPtsElement Point(const char* number, const char* n, const char* e, const char* z, const char* d) {
  CPtsElement p;
  QBCopyText(p.pointNumber, number);
  QBCopyText(p.northing, n);
  QBCopyText(p.easting, e);
  QBCopyText(p.elevation, z);
  QBCopyText(p.descriptor, d);
  return p;
}

}  // namespace

TEST(PtsParser, FixtureRoundTripsByteForByte) {
  TempDir dir;
  CQBPtsParser p;
  p.SetFormat("P,N,E,Z,D", 0.0);
  ASSERT_TRUE(p.ParseFile(DataFile("points.pts").c_str())) << p.GetErrorText();
  ASSERT_EQ(p.NumElements(), 4);
  const CPtsElement second = p.GetElement(1);
  EXPECT_STREQ(second.pointNumber, "102");
  EXPECT_STREQ(second.elevation, "");
  EXPECT_STREQ(second.descriptor, "CAF\xc9 NOIR");
  EXPECT_STREQ(p.GetElement(2).descriptor, "FENCE, NORTH SIDE");  // the last field takes the rest
  EXPECT_STREQ(p.GetElement(3).elevation, "");                  // fields left off are empty
  EXPECT_STREQ(p.GetElement(3).descriptor, "");
  // Written back in the same format with the texts kept, every field stands as read: an
  // empty elevation stays empty and a point that ended after its easting still does.
  p.SetFormat("P,N,E,Z,D", 0.0);
  p.KeepFieldTexts(true);
  const std::string out = dir.File("out.pts");
  ASSERT_TRUE(p.RenderFile(out.c_str())) << p.GetErrorText();
  EXPECT_EQ(TempDir::Read(out), TempDir::Read(DataFile("points.pts")));
}

TEST(PtsParser, FieldsAreWrittenAsTheyStand) {
  TempDir dir;
  struct Case {
    const char* format;
    const char* text;
  } const cases[] = {
      {"P,N,E,Z,16D", "7,100.5,200.25,,TREE\n"},         // empty elevation, kept
      {"P,N,E,Z,16D", "7,100.5,200.25\n"},               // ended after its easting
      {"P,N,E,Z,16D", "7,100.5,200.25,,A DESCRIPTOR OF 23\n"},  // longer than the width
      {"P,N,E,Z,D", "7,100.50,200.250,0012.0, TREE \n"},  // number texts and blanks as written
      {"P,N,E,Z,D", ",100,200,3,no number\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string in = dir.Write("in.pts", c.text);
    CQBPtsParser p;
    p.SetFormat(c.format, -9999.0);
    p.KeepFieldTexts(true);
    ASSERT_TRUE(p.ParseFile(in.c_str())) << p.GetErrorText();
    const std::string out = dir.File("out.pts");
    ASSERT_TRUE(p.RenderFile(out.c_str())) << p.GetErrorText();
    EXPECT_EQ(TempDir::Read(out), c.text);
  }
  CQBPtsParser p;
  p.SetFormat("P,N,E,Z,16D", 0);
  EXPECT_EQ(p.FieldWidth('D'), 16);
  EXPECT_EQ(p.FieldWidth('P'), 0);
}

TEST(PtsParser, APointThatWouldReadBackAsACommentIsNotWritten) {
  TempDir dir;
  const std::string out = dir.Write("keep.pts", "old\r\n");
  for (const CPtsElement& e : {Point(";5", "1", "2", "3", ""), Point("", "", "", "", "")}) {
    CQBPtsParser p;
    p.SetFormat("P,N,E,Z,D", 0);
    p.KeepFieldTexts(true);
    p.AddElement(e);
    EXPECT_FALSE(p.RenderFile(out.c_str())) << e.pointNumber;
    EXPECT_EQ(TempDir::Read(out), "old\r\n");
  }
  CQBPtsParser d;
  d.SetFormat("D,P,N,E,Z", 0);
  d.AddElement(Point("5", "1", "2", "3", ";desc"));
  EXPECT_FALSE(d.RenderFile(out.c_str()));
  EXPECT_NE(std::string(d.GetErrorText()).find("would read back as a comment"), std::string::npos);
}

TEST(PtsParser, OutputFormatSetsDecimalsWidthsAndOrder) {
  TempDir dir;
  CQBPtsParser p;
  p.AddElement(Point("101", "1013.7226", "2020.9", "", "A LONG DESCRIPTOR TEXT"));
  p.AddElement(Point("102", "n/a", "5", "7.25", "B"));
  p.SetFormat("P,.3N,.3E,.3Z,16D", -9999.0);
  const std::string out = dir.File("out.pts");
  ASSERT_TRUE(p.RenderFile(out.c_str())) << p.GetErrorText();
  EXPECT_EQ(TempDir::Read(out),
            "101,1013.723,2020.900,-9999.000,A LONG DESCRIPTO\r\n"
            "102,n/a,5.000,7.250,B\r\n");
  p.SetFormat("d, p, 2.0z , e,n", 1.5);
  ASSERT_TRUE(p.RenderFile(out.c_str())) << p.GetErrorText();
  EXPECT_EQ(TempDir::Read(out), "A LONG DESCRIPTOR TEXT,101,2,2020.9,1013.7226\r\nB,102,7,5,n/a\r\n");
  // Kept as texts, the fields go as they stand in the format's order: no height is made up
  // and the width is no cut.
  p.SetFormat("P,.3N,.3E,.3Z,16D", 0);
  p.KeepFieldTexts(true);
  ASSERT_TRUE(p.RenderFile(out.c_str())) << p.GetErrorText();
  EXPECT_EQ(TempDir::Read(out), "101,1013.7226,2020.9,,A LONG DESCRIPTOR TEXT\r\n102,n/a,5,7.25,B\r\n");
  // The elements themselves are unchanged.
  EXPECT_STREQ(p.GetElement(0).northing, "1013.7226");
}

TEST(PtsParser, ReadsInTheGivenFormat) {
  TempDir dir;
  CQBPtsParser p;
  p.SetFormat("P,E,N,D,Z", 0);
  ASSERT_TRUE(p.ParseFile(dir.Write("in.pts", "7,200.5,100.25,TREE,12\n\n8,1,2\n").c_str()));
  ASSERT_EQ(p.NumElements(), 2);
  EXPECT_STREQ(p.GetElement(0).easting, "200.5");
  EXPECT_STREQ(p.GetElement(0).northing, "100.25");
  EXPECT_STREQ(p.GetElement(0).descriptor, "TREE");
  EXPECT_STREQ(p.GetElement(0).elevation, "12");
  EXPECT_STREQ(p.GetElement(1).descriptor, "");
}

TEST(PtsParser, BadFormatsFailBothWays) {
  TempDir dir;
  const std::string in = dir.Write("in.pts", "1,2,3,4,5\r\n");
  for (const char* format : {"", "P,,N", "P,X", "P,N,P", ".P", ".3D", "P.N", "3.N", "P,N E"}) {
    CQBPtsParser p;
    p.SetFormat(format, 0);
    EXPECT_FALSE(p.ParseFile(in.c_str())) << format;
    EXPECT_NE(std::string(p.GetErrorText()).find("is not valid"), std::string::npos) << format;
    p.AddElement(Point("1", "2", "3", "4", "5"));
    EXPECT_FALSE(p.RenderFile(in.c_str())) << format;
  }
  EXPECT_EQ(TempDir::Read(in), "1,2,3,4,5\r\n");
}

TEST(PtsParser, DamagedLinesAndUnwritablePoints) {
  TempDir dir;
  const std::string in = dir.Write("bad.pts", "1,2,3,4,ok\r\n" + std::string(18, '9') + ",2,3\r\n2,3,4,5," +
                                                  std::string(80, 'd') + "\r\n3,4,5,6,fine\r\n");
  CQBPtsParser p;
  p.SetFormat("P,N,E,Z,D", 0);
  EXPECT_FALSE(p.ParseFile(in.c_str()));
  EXPECT_EQ(p.GetErrorLine(), 2);
  EXPECT_EQ(p.GetErrorCount(), 2);
  EXPECT_NE(std::string(p.GetErrorText()).find("line 2: point number longer than 17 characters"), std::string::npos)
      << p.GetErrorText();
  EXPECT_EQ(p.NumElements(), 2);

  // A comma inside a field that is not the last would split the line.
  const std::string out = dir.Write("keep.pts", "old\r\n");
  CQBPtsParser q;
  q.SetFormat("P,N,E,D,Z", 0);
  q.AddElement(Point("1", "2", "3", "4", "A,B"));
  EXPECT_FALSE(q.RenderFile(out.c_str()));
  EXPECT_NE(std::string(q.GetErrorText()).find("comma in the descriptor"), std::string::npos) << q.GetErrorText();
  EXPECT_EQ(TempDir::Read(out), "old\r\n");
}

TEST(PtsParser, ClearAllEmptiesEveryField) {
  CPtsElement p = Point("1", "2", "3", "4", "5");
  p.ClearAll();
  EXPECT_STREQ(p.pointNumber, "");
  EXPECT_STREQ(p.northing, "");
  EXPECT_STREQ(p.easting, "");
  EXPECT_STREQ(p.elevation, "");
  EXPECT_STREQ(p.descriptor, "");
}

TEST(PtsParser, ALineWhoseTextEndsInACarriageReturnIsEndedWithCrLf) {
  // Ended with LF, the text's own CR would read back as part of the line end, and the text
  // would lose it; that line is ended with CR LF, the others with the file's LF.
  TempDir dir;
  CQBPtsParser p;
  p.SetFormat("P,N,E,Z,D", 0.0);
  p.KeepFieldTexts(true);
  p.SetLineEnd("\n");
  p.AddElement(Point("1", "10", "20", "3", "A"));
  p.AddElement(Point("2", "11", "21", "4", "B\r"));
  const std::string out = dir.File("out.pts"), again = dir.File("again.pts");
  ASSERT_TRUE(p.RenderFile(out.c_str()));
  EXPECT_EQ(TempDir::Read(out), "1,10,20,3,A\n2,11,21,4,B\r\r\n");
  CQBPtsParser q;
  q.SetFormat("P,N,E,Z,D", 0.0);
  ASSERT_TRUE(q.ParseFile(out.c_str()));
  EXPECT_STREQ(q.GetElement(1).descriptor, "B\r");
  ASSERT_TRUE(q.RenderFile(again.c_str()));
  EXPECT_EQ(TempDir::Read(again), TempDir::Read(out));
  // A plain LF file stays LF.
  const std::string lf = dir.Write("lf.pts", "1,10,20,3,A\n2,11,21,4,B\n");
  CQBPtsParser r;
  r.SetFormat("P,N,E,Z,D", 0.0);
  ASSERT_TRUE(r.ParseFile(lf.c_str()));
  ASSERT_TRUE(r.RenderFile(again.c_str()));
  EXPECT_EQ(TempDir::Read(again), TempDir::Read(lf));
}
