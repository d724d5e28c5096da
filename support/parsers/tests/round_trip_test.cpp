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

// What the readers cannot keep: the line ends of a file that mixes both, written with CR LF
// throughout.
TEST(RoundTrip, MixedLineEndsBecomeCrLf) {
  TempDir dir;
  EXPECT_EQ(RoundTrip<CQBAreParser>(dir, "5=1\n4=A\r\n"), "5=1\r\n4=A\r\n");
  EXPECT_EQ(RoundTrip<CQBPcoParser>(dir, "1,A\r\n2,B\n"), "1,A\r\n2,B\r\n");
}

// Label and code numbers are read as numbers: leading zeros do not come back. A byte-order
// mark is no part of a Windows-1252 file: before a label or code number it makes the first
// line damaged and the file is refused, so nothing is written from it; in a points file it is
// part of the first point number's text and kept.
TEST(RoundTrip, NumbersComeBackAsNumbersAndAByteOrderMarkIsNoText) {
  TempDir dir;
  EXPECT_EQ(RoundTrip<CQBAreParser>(dir, "05=A1\r\n5=A2\r\n"), "5=A1\r\n5=A2\r\n");
  EXPECT_EQ(RoundTrip<CQBRawParser>(dir, "061=FS\r\n"), "61=FS\r\n");
  EXPECT_EQ(RoundTrip<CQBPcoParser>(dir, "007,TR\r\n"), "7,TR\r\n");
  EXPECT_EQ(RoundTrip<CQBLblParser>(dir, "05,Pt\r\n"), "5,Pt\r\n");

  const std::string bom = "\xEF\xBB\xBF";
  const auto refused = [&](auto parser, const std::string& text) {
    const std::string in = dir.Write("bom", text);
    EXPECT_FALSE(parser.ParseFile(in.c_str())) << text;
    EXPECT_EQ(parser.GetErrorLine(), 1) << text;
  };
  refused(CQBRawParser(), bom + ";Converted\r\n5=1\r\n");
  refused(CQBAreParser(), bom + "5=1\r\n");
  refused(CQBXyzParser(), bom + "5=1\r\n");
  refused(CQBUdsParser(), bom + "343=ROAD\r\n");
  refused(CQBPcoParser(), bom + "1,TREE\r\n");
  refused(CQBLblParser(), bom + "5,Pt\r\n");
  const auto pts = [](CQBPtsParser& p) {
    p.SetFormat("P,N,E,Z,16D", 0.0);
    p.KeepFieldTexts(true);
  };
  EXPECT_EQ(RoundTrip<CQBPtsParser>(dir, bom + "1,100,200,50\r\n", pts), bom + "1,100,200,50\r\n");
}
