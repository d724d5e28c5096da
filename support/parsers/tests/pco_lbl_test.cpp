/*
 * Tests the point code and label parsers, which both read comma-separated lines into elements
 * whose mask records the fields present. Fixtures must come back byte for byte, damaged lines must
 * be counted while the good ones are kept, and elements that would not read back must be refused.
 * The refusal tests render onto a file that already has content, so that a failed render can be
 * seen to leave it alone.
 */
#include <qbparsers/lbl_parser.h>
#include <qbparsers/pco_parser.h>

#include "test_util.h"

#include <gtest/gtest.h>

#include <string>

TEST(PcoParser, FixtureRoundTripsByteForByte) {
  TempDir dir;
  CQBPcoParser p;
  ASSERT_TRUE(p.ParseFile(DataFile("codes.pco").c_str())) << p.GetErrorText();
  ASSERT_EQ(p.NumElements(), 5);
  const CPcoElement tree = p.GetElement(0);
  // One bit per field: number 1, abbreviation 2, description 4, extension 8. A full line gives 15,
  // and one without an extension gives 7.
  EXPECT_EQ(tree.mask, 15);
  EXPECT_EQ(tree.number, 1);
  EXPECT_STREQ(tree.abbreviation, "TREE");
  EXPECT_STREQ(tree.description, "Deciduous tree");
  EXPECT_STREQ(tree.extension, "TR");
  EXPECT_EQ(p.GetElement(1).mask, 7);
  EXPECT_EQ(p.GetElement(2).mask, 3);
  // The extension is the last field, so it takes the rest of the line, commas included.
  EXPECT_STREQ(p.GetElement(3).extension, "EXT,WITH,COMMAS");
  EXPECT_EQ(p.GetElement(4).mask, 1);
  EXPECT_EQ(p.GetElement(4).number, 13);
  const std::string out = dir.File("out.pco");
  ASSERT_TRUE(p.RenderFile(out.c_str())) << p.GetErrorText();
  EXPECT_EQ(TempDir::Read(out), TempDir::Read(DataFile("codes.pco")));
}

TEST(PcoParser, WrittenElementsCarryEveryField) {
  TempDir dir;
  CQBPcoParser p;
  CPcoElement e;
  e.mask = 15;
  e.number = 40;
  QBCopyText(e.abbreviation, "MH");
  p.AddElement(e);
  e.mask = 4;  // a later field makes the earlier ones written, empty
  e.number = 41;
  QBCopyText(e.abbreviation, "");
  QBCopyText(e.description, "Manhole");
  p.AddElement(e);
  const std::string out = dir.File("out.pco");
  ASSERT_TRUE(p.RenderFile(out.c_str()));
  // Mask 15 with empty description and extension still writes both commas: "40,MH,,".
  EXPECT_EQ(TempDir::Read(out), "40,MH,,\r\n41,,Manhole\r\n");
  CQBPcoParser back;
  ASSERT_TRUE(back.ParseFile(out.c_str()));
  EXPECT_EQ(back.GetElement(0).mask, 15);
  // Set as 4, read back as 7: the number and the empty abbreviation before the description now
  // count as present.
  EXPECT_EQ(back.GetElement(1).mask, 7);
}

TEST(PcoParser, DamagedLinesAndUnwritableCodes) {
  TempDir dir;
  const std::string in = dir.Write("bad.pco", "1,A\r\nTREE,1\r\n2=B\r\n3," + std::string(18, 'a') + "\r\n4,B,,E\r\n");
  CQBPcoParser p;
  EXPECT_FALSE(p.ParseFile(in.c_str()));
  EXPECT_EQ(p.GetErrorLine(), 2);
  EXPECT_EQ(p.GetErrorCount(), 3);
  EXPECT_EQ(p.NumElements(), 2);
  EXPECT_EQ(p.GetElement(1).number, 4);

  const std::string out = dir.Write("keep.pco", "1,A\r\n");
  // Each pass spoils one field, and the error text must name that field.
  for (const char* field : {"abbreviation", "description", "number"}) {
    CQBPcoParser q;
    CPcoElement e;
    e.mask = 15;
    e.number = 5;
    if (std::string(field) == "abbreviation") QBCopyText(e.abbreviation, "A,B");
    // Written out, this comma would move "B" into the extension on the next read.
    if (std::string(field) == "description") QBCopyText(e.description, "A,B");
    if (std::string(field) == "number") e.number = -5;
    q.AddElement(e);
    EXPECT_FALSE(q.RenderFile(out.c_str())) << field;
    EXPECT_NE(std::string(q.GetErrorText()).find(field), std::string::npos) << q.GetErrorText();
  }
  EXPECT_EQ(TempDir::Read(out), "1,A\r\n");
}

TEST(LblParser, FixtureRoundTripsByteForByte) {
  TempDir dir;
  CQBLblParser p;
  ASSERT_TRUE(p.ParseFile(DataFile("labels.lbl").c_str())) << p.GetErrorText();
  ASSERT_EQ(p.NumElements(), 5);
  EXPECT_EQ(p.GetElement(0).mask, 3);
  EXPECT_EQ(p.GetElement(0).label, 5);
  EXPECT_STREQ(p.GetElement(0).name, "Pt");
  EXPECT_STREQ(p.GetElement(0).description, "Point number");
  EXPECT_EQ(p.GetElement(2).mask, 1);
  // The label has no bit in this mask: 0 is a label alone, 1 adds the name and 2 the description.
  EXPECT_EQ(p.GetElement(3).mask, 0);
  EXPECT_EQ(p.GetElement(4).mask, 3);  // an empty name is still there
  EXPECT_STREQ(p.GetElement(4).name, "");
  EXPECT_STREQ(p.GetElement(4).description, "Caf\xe9 label, long");
  const std::string out = dir.File("out.lbl");
  ASSERT_TRUE(p.RenderFile(out.c_str()));
  EXPECT_EQ(TempDir::Read(out), TempDir::Read(DataFile("labels.lbl")));
}

TEST(LblParser, DamagedLinesAndUnwritableLabels) {
  TempDir dir;
  // Three lines fail: an 18-character name, an 81-character description and a negative label.
  // Labels 5 and 8 remain.
  const std::string in =
      dir.Write("bad.lbl", "5,Pt\n" + std::string("6,") + std::string(18, 'n') + "\n7," + "x," + std::string(81, 'd') +
                               "\n-1,Neg\n8,Ok\n");
  CQBLblParser p;
  EXPECT_FALSE(p.ParseFile(in.c_str()));
  EXPECT_EQ(p.GetErrorLine(), 2);
  EXPECT_EQ(p.GetErrorCount(), 3);
  EXPECT_NE(std::string(p.GetErrorText()).find("line 2: name longer than 17"), std::string::npos) << p.GetErrorText();
  EXPECT_EQ(p.NumElements(), 2);

  CQBLblParser q;
  CLblElement e;
  e.mask = 3;
  e.label = 9;
  // Written as "9,A,B", this would read back as name "A" and description "B".
  QBCopyText(e.name, "A,B");
  q.AddElement(e);
  const std::string out = dir.Write("keep.lbl", "1,A\r\n");
  EXPECT_FALSE(q.RenderFile(out.c_str()));
  EXPECT_NE(std::string(q.GetErrorText()).find("comma in the name"), std::string::npos);
  EXPECT_EQ(TempDir::Read(out), "1,A\r\n");
}
