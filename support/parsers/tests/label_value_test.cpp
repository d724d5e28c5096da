#include <qbparsers/qbparsers.h>

#include "test_util.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

template <class P>
struct Fixture;
template <>
struct Fixture<CQBRawParser> {
  using Element = CRawElement;
  static constexpr const char* file = "survey.raw";
};
template <>
struct Fixture<CQBAreParser> {
  using Element = CAreElement;
  static constexpr const char* file = "design.are";
};
template <>
struct Fixture<CQBXyzParser> {
  using Element = CXyzElement;
  static constexpr const char* file = "results.xyz";
};
template <>
struct Fixture<CQBUdsParser> {
  using Element = CUdsElement;
  static constexpr const char* file = "topo.uds";
};

template <class P>
class LabelValueParser : public ::testing::Test {
 protected:
  using Element = typename Fixture<P>::Element;
  TempDir dir;

  static Element Make(int kind, int label, const std::string& text) {
    Element e;
    e.kind = kind;
    e.label = label;
    QBCopyText(e.text, text);
    return e;
  }
};

using LabelValueTypes = ::testing::Types<CQBRawParser, CQBAreParser, CQBXyzParser, CQBUdsParser>;
TYPED_TEST_SUITE(LabelValueParser, LabelValueTypes);

TYPED_TEST(LabelValueParser, FixtureRoundTripsByteForByte) {
  const std::string source = DataFile(Fixture<TypeParam>::file);
  TypeParam p;
  ASSERT_TRUE(p.ParseFile(source.c_str())) << p.GetErrorText();
  EXPECT_EQ(p.GetErrorLine(), 0);
  EXPECT_STREQ(p.GetErrorText(), "");
  const std::string out = this->dir.File("out");
  ASSERT_TRUE(p.RenderFile(out.c_str())) << p.GetErrorText();
  EXPECT_EQ(TempDir::Read(out), TempDir::Read(source));

  // Every fixture starts with a comment; its first label line follows the comments.
  const auto c = p.GetElement(0);
  EXPECT_EQ(c.kind, QB_KIND_COMMENT);
  EXPECT_EQ(c.label, -1);
  int i = 0;
  while (!(p.GetElement(i).kind & 1)) ++i;
  EXPECT_GT(p.GetElement(i).label, 0);
  // Outside the range: an empty element.
  EXPECT_STREQ(p.GetElement(p.NumElements()).text, "");
  EXPECT_STREQ(p.GetElement(-1).text, "");
}

TYPED_TEST(LabelValueParser, ReadsBothLineEndsAndWritesTheFileAsItWasRead) {
  struct Case {
    const char* text;     // the file as read
    const char* written;  // as written back; null: unchanged
  } const cases[] = {
      // LF: blank lines (one of blanks) where they stood, trailing blanks, no final line end.
      {"5=101\n;note\n\n  \n4=TREE \n61=3", nullptr},
      {"5=101\r\n;note\r\n\r\n \t\r\n4=TREE \r\n61=3\r\n", nullptr},
      // Both line ends in one file: each line keeps its own.
      {"5=101\n0=x\r\r\n61=3\n", nullptr},
      {"5=101\r\n\n0=x\r\n;c\n61=3\r\n", nullptr},
      // A CR without a line end after it is plainly the text's.
      {"5=101\n0=x\r", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string in = this->dir.Write("in", c.text);
    TypeParam p;
    ASSERT_TRUE(p.ParseFile(in.c_str())) << p.GetErrorText();
    const std::string out = this->dir.File("out");
    ASSERT_TRUE(p.RenderFile(out.c_str())) << p.GetErrorText();
    EXPECT_EQ(TempDir::Read(out), c.written ? c.written : c.text);
  }
  const std::string in = this->dir.Write("in", "5=101\n;note\n\n  \n4=TREE \n0=x\r\r\n61=3");
  TypeParam p;
  ASSERT_TRUE(p.ParseFile(in.c_str())) << p.GetErrorText();
  ASSERT_EQ(p.NumElements(), 5);  // blank lines are no elements
  EXPECT_STREQ(p.GetElement(2).text, "TREE ");  // trailing blanks are the value's
  EXPECT_STREQ(p.GetElement(3).text, "x\r");    // only the CR of the line end goes
  EXPECT_EQ(p.GetElement(4).label, 61);
  EXPECT_EQ(p.GetSideLines(), (CQBTextLayout::SideLines{{2, ""}, {2, "  "}}));
  // Elements added to a new parser are written with CR LF.
  TypeParam fresh;
  fresh.AddElement(p.GetElement(0));
  const std::string out = this->dir.File("out");
  ASSERT_TRUE(fresh.RenderFile(out.c_str()));
  EXPECT_EQ(TempDir::Read(out), "5=101\r\n");
}

TYPED_TEST(LabelValueParser, DamagedLinesAreNamedAndTheRestKept) {
  const std::string longText(80, 'x');
  const std::string text = "5=101\r\n"           // 1
                           "x=3\r\n"             // 2 no label
                           "61=FS\r\n"           // 3
                           "37\r\n"              // 4 no "="
                           "38=" + longText + "\r\n"  // 5 too long
                           ";" + std::string(79, 'c') + "\r\n"  // 6 longest comment
                           ";" + longText + "\r\n"   // 7 too long
                           "4=A\0B\r\n"s          // 8 zero byte
                           " 5=1\r\n"            // 9 leading blank
                           "1234567890=1\r\n"    // 10 label too long
                           "39=" + std::string(79, 'z') + "\r\n";  // 11 longest value
  const std::string in = this->dir.Write("bad", text);
  TypeParam p;
  EXPECT_FALSE(p.ParseFile(in.c_str()));
  EXPECT_EQ(p.GetErrorLine(), 2);
  EXPECT_EQ(p.GetErrorCount(), 7);
  EXPECT_NE(std::string(p.GetErrorText()).find(in + ", line 2: not a label=value line"), std::string::npos)
      << p.GetErrorText();
  ASSERT_EQ(p.NumElements(), 4);
  EXPECT_EQ(p.GetElement(0).label, 5);
  EXPECT_EQ(p.GetElement(1).label, 61);
  EXPECT_EQ(p.GetElement(2).kind, QB_KIND_COMMENT);
  EXPECT_EQ(std::string(p.GetElement(3).text), std::string(79, 'z'));
  // The damaged file itself is untouched.
  EXPECT_EQ(TempDir::Read(in), text);
}

TYPED_TEST(LabelValueParser, MissingFileFails) {
  TypeParam p;
  EXPECT_FALSE(p.ParseFile(this->dir.File("none").c_str()));
  EXPECT_NE(std::string(p.GetErrorText()).find("cannot open"), std::string::npos);
  EXPECT_EQ(p.NumElements(), 0);
}

TYPED_TEST(LabelValueParser, RefusesElementsThatWouldNotReadBack) {
  const std::string target = this->dir.Write("keep", "5=1\r\n");
  using Element = typename TestFixture::Element;
  Element unterminated = this->Make(1, 5, "");
  std::memset(unterminated.text, 'a', sizeof unterminated.text);
  const Element cases[] = {this->Make(1, -1, "x"), this->Make(1, 5, "a\r\nb"), this->Make(2, -1, "a\nb"), unterminated};
  for (const Element& bad : cases) {
    TypeParam p;
    p.AddElement(this->Make(1, 5, "2"));
    p.AddElement(bad);
    EXPECT_FALSE(p.RenderFile(target.c_str()));
    EXPECT_NE(std::string(p.GetErrorText()).find("element 2"), std::string::npos) << p.GetErrorText();
    EXPECT_EQ(TempDir::Read(target), "5=1\r\n");
  }
  // Kind 0 has bit 0 clear: written as a comment.
  TypeParam p;
  p.AddElement(this->Make(0, 7, "odd"));
  p.AddElement(this->Make(3, 7, "x"));
  ASSERT_TRUE(p.RenderFile(target.c_str()));
  EXPECT_EQ(TempDir::Read(target), ";odd\r\n7=x\r\n");
  // A folder that does not exist.
  EXPECT_FALSE(p.RenderFile(this->dir.File("no/such").c_str()));
  EXPECT_NE(std::string(p.GetErrorText()).find("cannot create"), std::string::npos);
}

TYPED_TEST(LabelValueParser, BaseDefaultsForTheOperationsAParserLacks) {
  TypeParam p;
  CQBParser& base = p;
  EXPECT_EQ(base.NumElements(), 0);
  CQBParser plain;
  EXPECT_EQ(plain.ParseFile("x"), 0);
  EXPECT_EQ(plain.RenderFile("x"), 0);
  EXPECT_EQ(plain.FindFirstRecord(nullptr), 0);
  EXPECT_EQ(plain.FindNextRecord(nullptr), 0);
}

}  // namespace
