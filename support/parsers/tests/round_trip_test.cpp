// Every kind of instrument file read and written back unchanged is the same bytes, with CR LF
// or LF line ends, blank lines, comments, trailing blanks and a missing last line end.
#include <qbparsers/are_parser.h>
#include <qbparsers/lbl_parser.h>
#include <qbparsers/pco_parser.h>
#include <qbparsers/pts_parser.h>
#include <qbparsers/raw_parser.h>
#include <qbparsers/uds_parser.h>
#include <qbparsers/xyz_parser.h>

#include "test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

template <class Parser>
std::string RoundTrip(const TempDir& dir, const std::string& text, const std::function<void(Parser&)>& setUp = {}) {
  const std::string in = dir.Write("in", text);
  Parser p;
  if (setUp) setUp(p);
  EXPECT_TRUE(p.ParseFile(in.c_str())) << p.GetErrorText();
  const std::string out = dir.File("out");
  EXPECT_TRUE(p.RenderFile(out.c_str())) << p.GetErrorText();
  return TempDir::Read(out);
}

std::string WithLf(std::string text) {
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
  return text;
}

struct Sample {
  const char* kind;
  std::string text;  // CR LF form
};

}  // namespace

TEST(RoundTrip, EveryFileKindKeepsItsBytes) {
  TempDir dir;
  const Sample samples[] = {
      {"raw", ";Converted\r\n\r\n50=ROAD1\r\n61=FS\r\n5=101 \r\n  \r\n7=123.4560\r\n;end\r\n"},
      {"are", ";design\r\n15=ROAD\r\n\r\n5=1\r\n4=TREE\r\n37=1000.000\r\n38=2000.000\r\n\t\r\n5=2\r\n"},
      {"xyz", "61=3\r\n5=1\r\n37=1.5\r\n\r\n38=2.5\r\n39=\r\n"},
      {"uds", ";sequence\r\n343=TOPO\r\n\r\n79=7/12\r\n5=1\r\n"},
      {"pts", ";Points\r\n1,100.5,200.25,,TREE \r\n\r\n2,101,201\r\n3,1,2,3,CAF\xc9, NOIR\r\n  \r\n;end\r\n"},
      {"pco", ";codes\r\n1,TREE,Deciduous tree,TR\r\n\r\n2,MH\r\n3,,Manhole\r\n4,X,Y,EXT,WITH,COMMAS\r\n"},
      {"lbl", ";labels\r\n5,Pt,Point number\r\n\r\n6,Ht\r\n7\r\n8,,Caf\xe9 label, long\r\n"},
  };
  const auto pts = [](CQBPtsParser& p) {
    p.SetFormat("P,N,E,Z,16D", 0.0);
    p.KeepFieldTexts(true);
  };
  for (const Sample& s : samples) {
    const std::string kind = s.kind;
    const std::string noFinalEnd = s.text.substr(0, s.text.size() - 2);
    for (const std::string& text : {s.text, WithLf(s.text), noFinalEnd, WithLf(noFinalEnd)}) {
      SCOPED_TRACE(kind + ": " + text);
      std::string out;
      if (kind == "raw") out = RoundTrip<CQBRawParser>(dir, text);
      if (kind == "are") out = RoundTrip<CQBAreParser>(dir, text);
      if (kind == "xyz") out = RoundTrip<CQBXyzParser>(dir, text);
      if (kind == "uds") out = RoundTrip<CQBUdsParser>(dir, text);
      if (kind == "pts") out = RoundTrip<CQBPtsParser>(dir, text, pts);
      if (kind == "pco") out = RoundTrip<CQBPcoParser>(dir, text);
      if (kind == "lbl") out = RoundTrip<CQBLblParser>(dir, text);
      EXPECT_EQ(out, text);
    }
  }
}

// What a file holds beyond its elements comes back too: each line's own end in a file that
// mixes both, numbers as written, trailing empty fields, a UTF-8 byte-order mark (read past,
// so that the first line is the file's first element).
TEST(RoundTrip, LineEndsNumbersAsWrittenEmptyFieldsAndAByteOrderMarkAreKept) {
  TempDir dir;
  const auto pts = [](CQBPtsParser& p) {
    p.SetFormat("P,N,E,Z,16D", 0.0);
    p.KeepFieldTexts(true);
  };
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    const char* kind;
    std::string text;
  } cases[] = {
      {"are", "5=1\n4=A\r\n\r\n6=B\n"},
      {"pco", "1,A\r\n2,B\n\n3,C"},
      {"are", "05=A1\r\n5=A2\r\n"},
      {"raw", "061=FS\r\n"},
      {"pco", "007,TR\r\n7,HY,,\r\n8,,Manhole,\r\n"},
      {"lbl", "05,Pt\r\n5,Pt,\r\n6,,\r\n"},
      {"pts", "1,100,200,50,\r\n2,100,200,,\r\n"},
      {"raw", bom + ";Converted\r\n5=1\r\n"},
      {"are", bom + "5=1\r\n"},
      {"xyz", bom + "5=1\r\n"},
      {"uds", bom + "343=ROAD\r\n"},
      {"pco", bom + "1,TREE\r\n"},
      {"lbl", bom + "5,Pt\r\n"},
      {"pts", bom + "1,100,200,50\r\n"},
  };
  for (const auto& c : cases) {
    const std::string kind = c.kind;
    SCOPED_TRACE(kind + ": " + c.text);
    std::string out;
    if (kind == "raw") out = RoundTrip<CQBRawParser>(dir, c.text);
    if (kind == "are") out = RoundTrip<CQBAreParser>(dir, c.text);
    if (kind == "xyz") out = RoundTrip<CQBXyzParser>(dir, c.text);
    if (kind == "uds") out = RoundTrip<CQBUdsParser>(dir, c.text);
    if (kind == "pts") out = RoundTrip<CQBPtsParser>(dir, c.text, pts);
    if (kind == "pco") out = RoundTrip<CQBPcoParser>(dir, c.text);
    if (kind == "lbl") out = RoundTrip<CQBLblParser>(dir, c.text);
    EXPECT_EQ(out, c.text);
  }
  // A first point number that starts with the mark's bytes in a file without one keeps them:
  // the file gets a mark to read past.
  {
    CQBPtsParser q;
    pts(q);
    CPtsElement e;
    QBCopyText(e.pointNumber, bom + "1");
    q.AddElement(e);
    const std::string out = dir.File("marked.pts");
    ASSERT_TRUE(q.RenderFile(out.c_str()));
    CQBPtsParser back;
    pts(back);
    ASSERT_TRUE(back.ParseFile(out.c_str()));
    EXPECT_EQ(std::string(back.GetElement(0).pointNumber), bom + "1");
  }
  // Past the mark, the first line is the first element.
  CQBPcoParser p;
  const std::string in = dir.Write("bom.pco", bom + "1,TREE\r\n");
  ASSERT_TRUE(p.ParseFile(in.c_str())) << p.GetErrorText();
  EXPECT_EQ(p.GetElement(0).number, 1);
  EXPECT_STREQ(p.GetElement(0).abbreviation, "TREE");
}

// An element changed after the read keeps what of its line it still holds: the number as
// written while it is the same number, the line's own end, trailing empty fields while they
// stay empty. A new element gets the end most lines have.
TEST(RoundTrip, AChangedElementKeepsTheFormOfItsLine) {
  TempDir dir;
  CQBPcoParser p;
  const std::string in = dir.Write("in.pco", "05,HY,,\n6,MH\r\n7,TR\r\n");
  ASSERT_TRUE(p.ParseFile(in.c_str()));
  EXPECT_EQ(p.GetLineEnd(), "\r\n");
  CQBPcoParser q;
  q.CopyLayout(p);
  CPcoElement e = p.GetElement(0);
  QBCopyText(e.abbreviation, "BUSH");
  q.AddElement(e);
  e = p.GetElement(1);
  e.number = 16;
  q.AddElement(e);
  e = p.GetElement(2);
  QBCopyText(e.description, "Tree");
  e.mask |= QB_PCO_DESCRIPTION;
  q.AddElement(e);
  e = CPcoElement();
  e.mask = QB_PCO_NUMBER | QB_PCO_ABBREVIATION;
  e.number = 8;
  QBCopyText(e.abbreviation, "NEW");
  q.AddElement(e);
  const std::string out = dir.File("out.pco");
  ASSERT_TRUE(q.RenderFile(out.c_str())) << q.GetErrorText();
  EXPECT_EQ(TempDir::Read(out), "05,BUSH,,\n16,MH\r\n7,TR,Tree\r\n8,NEW\r\n");
}
