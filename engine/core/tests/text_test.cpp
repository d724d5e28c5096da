// Text records: text codes, creation and measuring, slant byte, anchors, leader,
// re-anchoring, changing selected texts and reading text files.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/records/dntype_text.h"
#include "core/runtime/engine.h"
#include "core/file/mainblock.h"
#include "core/records/fonts.h"
#include "core/records/rec.h"
#include "core/tests/rec_test_util.h"
#include "testing/engine_fixture.h"

using namespace corvex;
using corvex::testing::CurrentProject;
using corvex::testing::TempDir;

namespace {

// The stand-in font measures one text height per character; the line spacing is 0 and
// view 0 has the scale 50.
// A text font one unit high whose characters each advance one unit; as the symbol font it
// keeps the whole last advance, so a line is as wide as its characters times the height.
std::string UnitFont() {
  std::string glyphs;
  int count = 1;
  glyphs += std::string("\0\2\0\0\1\0", 6);
  for (int c = 32; c < 127; ++c, ++count)
    glyphs += std::string(1, static_cast<char>(c)) + std::string("\1\0\1\0", 4);
  return "unit font\n" + std::string(1, static_cast<char>(count)) + std::string("\0\0", 2) + glyphs;
}

class Texts : public rectest::ProjectTest {
protected:
  void SetUp() override {
    ProjectTest::SetUp();
    saved_ = path_GetSupportDir();
    fonts_.Write("vaderod.fnt", UnitFont());
    path_SetSupportDir(fonts_.path().string().c_str());
    font_SetCurrent(0);
    // The measurements below take lines one height apart (line spacing factor 0).
    for (float &f : dn_db_Main()->groups.draft.lineSpacing)
      f = 0;
  }
  void TearDown() override {
    path_SetSupportDir(saved_.c_str());
    ProjectTest::TearDown();
  }
  corvex::testing::TempDir fonts_;
  std::string saved_;

  int32_t New(const char *text, double x, double y, double height, double angle = 0,
              int h = 0, int v = 0, int kind = 0, double slant = 0) {
    std::string copy(text);
    int32_t error = 0;
    return dntype_NewTextRec(1, 0, h, v, kind, x, y, kNullCoord, height, angle, 1.0, slant,
                             copy.data(), &error);
  }
  TextBody *Body(int32_t r) { return static_cast<TextBody *>(rec_GetBody(r)); }
  void Select(int32_t r) { rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | flag::kSelect1)); }
};

std::string Decoded(const char *text) {
  std::string s(text);
  dntype_DecodeTextEscapes(s.data());
  return std::string(s.c_str());
}

std::string Encoded(const std::string &text, int size) {
  std::string s = text;
  s.resize(std::max<std::size_t>(s.size(), static_cast<std::size_t>(size)) + 8, '\0');
  dntype_EncodeTextEscapes(s.data(), size);
  return std::string(s.c_str());
}

TEST(TextCodes, DecodeCharacterCodesLineBreaksAndDegreeSign) {
  struct Case {
    const char *in;
    std::string out;
  } cases[] = {
      {"\\065", "A"},
      {"\\300", "\\300"},          // above 255: the backslash stays
      {"x%%dy", "x\x7fy"},
      {"a\\nb", "a\nb"},
      {"\\12x", "\\12x"},          // two digits are no code
      {"\\q", "\\q"},
      {"$File:C:\\065\\n", "$File:C:\\065\\n"}, // never decoded
      {"\\0659", "A9"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Decoded(c.in), c.out) << c.in;
}

TEST(TextCodes, EncodeWritesThreeDigitCodesAndStopsAtTheSize) {
  EXPECT_EQ(Encoded("\x7f", 100), "\\127");
  EXPECT_EQ(Encoded("a\tb\nc", 100), "a\\009b\nc");
  EXPECT_EQ(Encoded("\xe9", 100), "\\233");
  std::string printable(300, 'k');
  EXPECT_EQ(Encoded(printable, 100), std::string(99, 'k'));
  // An escape that would not fit whole is left out.
  EXPECT_EQ(Encoded("abc\x01", 6), "abc");
  // Decoding undoes encoding.
  std::string round = Encoded("d\x7f\x02 e", 100);
  EXPECT_EQ(Decoded(round.c_str()), "d\x7f\x02 e");
}

TEST_F(Texts, NewTextMeasuresItsLinesAndStoresTheWord) {
  int32_t r = New("AB\\nCDE", 10, 20, 2.0, 0, 0, 0, 3, 7.9);
  ASSERT_GT(r, 0);
  TextBody *t = Body(r);
  EXPECT_STREQ(t->Chars(), "AB\nCDE");
  EXPECT_EQ(t->h.count, 6);
  EXPECT_EQ(textword::Kind(t->word), 3);
  EXPECT_EQ(textword::Slant(t->word), 7); // truncated
  EXPECT_EQ(t->word >> 29, 0u);
  // Two lines: the block is 2 x 2 high, the widest line 3 x 2 wide.
  EXPECT_FLOAT_EQ(t->heightVec[0], 0);
  EXPECT_FLOAT_EQ(t->heightVec[1], 4);
  EXPECT_FLOAT_EQ(t->widthVec[0], 6);
  EXPECT_FLOAT_EQ(t->widthVec[1], 0);
  double xs[4], ys[4];
  dntype_TextBoxCorners(r, xs, ys);
  EXPECT_DOUBLE_EQ(xs[0], 10);
  EXPECT_DOUBLE_EQ(ys[1], 24);
  EXPECT_DOUBLE_EQ(xs[2], 16);
  EXPECT_DOUBLE_EQ(ys[3], 20);
  // Nothing for an empty string or a tiny height, and no error.
  int32_t error = 0;
  char empty[] = "";
  EXPECT_EQ(dntype_NewTextRec(1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, empty, &error), 0);
  char text[] = "x";
  EXPECT_EQ(dntype_NewTextRec(1, 0, 0, 0, 0, 0, 0, 0, 0.00005, 0, 1, 0, text, &error), 0);
  EXPECT_EQ(error, 0);
}

TEST_F(Texts, RotatedAndSymbolTextsHaveTheirVectors) {
  int32_t r = New("ABC", 0, 0, 1.0, 90);
  EXPECT_NEAR(Body(r)->heightVec[0], -1, 1e-6);
  EXPECT_NEAR(Body(r)->heightVec[1], 0, 1e-6);
  EXPECT_NEAR(Body(r)->widthVec[0], 0, 1e-6);
  EXPECT_NEAR(Body(r)->widthVec[1], 3, 1e-6);
  // A symbol text measures its first two characters; its box is the square around it.
  int32_t s = New("XYZ", 5, 5, 1.5, 30, 1, 1, 1);
  EXPECT_FLOAT_EQ(Body(s)->heightVec[0], 3);
  EXPECT_FLOAT_EQ(Body(s)->heightVec[1], 3);
  EXPECT_FLOAT_EQ(Body(s)->widthVec[0], 3);
  EXPECT_FLOAT_EQ(Body(s)->widthVec[1], 3);
  double xs[4], ys[4];
  dntype_TextBoxCorners(s, xs, ys);
  EXPECT_DOUBLE_EQ(xs[0], 3.5);
  EXPECT_DOUBLE_EQ(ys[0], 3.5);
  EXPECT_DOUBLE_EQ(ys[1], 6.5);
  EXPECT_DOUBLE_EQ(xs[2], 6.5);
  EXPECT_DOUBLE_EQ(ys[3], 3.5);
  // Justification moves the box back along its vectors: centre-top of a 4 x 1 text.
  dntype_TextBoxAtAngle(0, 0, 0, 1, 4, 0, 1, 2, xs, ys);
  EXPECT_DOUBLE_EQ(xs[0], -2);
  EXPECT_DOUBLE_EQ(ys[0], -1);
  EXPECT_DOUBLE_EQ(xs[2], 2);
  EXPECT_DOUBLE_EQ(ys[2], 0);
}

TEST_F(Texts, SlantByteReadsSigned) {
  EXPECT_EQ(textword::Slant(Body(New("s", 0, 0, 1, 0, 0, 0, 0, -5))->word), -5);
  TextBody *t = Body(New("s", 0, 0, 1));
  t->word = (t->word & ~0xff00u) | (129u << 8);
  EXPECT_EQ(textword::Slant(t->word), -127);
  t->word = (t->word & ~0xff00u) | (128u << 8);
  EXPECT_EQ(textword::Slant(t->word), 128);
}

TEST_F(Texts, ReanchoringKeepsTheBoxWhereItWas) {
  int32_t r = New("ABCD", 0, 0, 2.0); // bottom-left, box 8 x 2
  double before[8], after[8];
  dntype_TextBoxCorners(r, before, before + 4);
  dntype_SetTextJustifyInPlace(Body(r), 1, 1);
  EXPECT_DOUBLE_EQ(Body(r)->x, 4);
  EXPECT_DOUBLE_EQ(Body(r)->y, 1);
  int h = 0, v = 0;
  dntype_GetTextJustify(r, &h, &v);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(v, 1);
  dntype_TextBoxCorners(r, after, after + 4);
  for (int i = 0; i < 8; ++i)
    EXPECT_NEAR(after[i], before[i], 1e-9) << i;
  dntype_SetTextJustifyInPlace(Body(r), 2, 2);
  EXPECT_DOUBLE_EQ(Body(r)->x, 8);
  EXPECT_DOUBLE_EQ(Body(r)->y, 2);
}

TEST_F(Texts, LinesStringAndJustifyLetters) {
  char line[255];
  EXPECT_EQ(dntype_GetTextLine(2, "first\nsecond", line), 6);
  EXPECT_STREQ(line, "second");
  dntype_GetTextLine(3, "first\nsecond", line);
  EXPECT_STREQ(line, "");
  std::string longLine(300, 'z');
  EXPECT_EQ(dntype_GetTextLine(1, longLine.c_str(), line), 254);

  int32_t r = New("old", 0, 0, 1);
  char text[] = "new\\nlines";
  int32_t error = 0;
  EXPECT_EQ(dntype_SetTextString(r, text, &error), 0);
  EXPECT_STREQ(Body(r)->Chars(), "new\nlines");
  EXPECT_FLOAT_EQ(Body(r)->heightVec[1], 2); // two lines now
  char empty[] = "";
  EXPECT_EQ(dntype_SetTextString(r, empty, &error), 0);
  char out[8];
  EXPECT_EQ(dntype_GetTextString(Body(r), sizeof out, out), 7);
  EXPECT_STREQ(out, "new\nlin");

  EXPECT_EQ(dntype_HJustToLetter(1), 'C');
  EXPECT_EQ(dntype_HJustToLetter(7), 'L');
  EXPECT_EQ(dntype_VJustToLetter(2), 'T');
  EXPECT_EQ(dntype_LetterToHJust('R'), 2);
  EXPECT_EQ(dntype_LetterToVJust('x'), 0);
  EXPECT_EQ(dntype_MirrorTextJustify(r), 1);
  EXPECT_EQ(textword::HJust(Body(r)->word), 2);
  Body(r)->word = textword::WithHJust(Body(r)->word, 1);
  EXPECT_EQ(dntype_MirrorTextJustify(r), 0);
}

TEST_F(Texts, AnchorsAreReturnedOnlyForExistingPoints) {
  rectest::AddPoint(1, 0, 0, 0);
  rectest::AddPoint(2, 1, 1, 0);
  rectest::AddPoint(3, 2, 2, 0);
  int32_t r = New("anchored", 0, 0, 1);
  int32_t a = -1, b = -1, c = -1;
  EXPECT_EQ(dntype_GetTextPts(r, &a, &b, &c), 0);
  int32_t error = 0;
  ASSERT_EQ(dntype_SetTextPts(r, 1, 2, 0, &error), 0);
  EXPECT_FALSE(Body(r)->h.presence & field::kTxThirdBit);
  ASSERT_EQ(dntype_SetTextPts(r, 1, 9, -3, &error), 0); // adds the third anchor
  EXPECT_EQ(dntype_GetTextPts(r, &a, &b, &c), 0);        // point 9 does not exist
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, -3);
  EXPECT_EQ(dntype_GetTextPts(-r, &a, &b, &c), 1); // stored values
  EXPECT_EQ(b, 9);
  EXPECT_STREQ(Body(r)->Chars(), "anchored");
}

TEST_F(Texts, LeaderValuesRoundTrip) {
  int32_t r = New("lead", 0, 0, 1);
  int c1, c2, c3, c4;
  int32_t r1, r2;
  double v1, v2, v3;
  EXPECT_EQ(dntype_GetTextLeader(r, &c1, &c2, &c3, &c4, &r1, &r2, &v1, &v2, &v3), 0);
  int32_t error = 0;
  ASSERT_EQ(dntype_SetTextLeader(r, 1, 2, 3, 250, ~4, 17, 1.5, -2.5, 3.25, &error), 0);
  EXPECT_EQ(dntype_GetTextLeader(r, &c1, &c2, &c3, &c4, &r1, &r2, &v1, &v2, &v3), 1);
  EXPECT_EQ(c4, 250);
  EXPECT_EQ(r1, ~4);
  EXPECT_EQ(r2, 17);
  EXPECT_EQ(v2, -2.5);
  EXPECT_STREQ(Body(r)->Chars(), "lead");
}

TEST_F(Texts, ModifySelectedFlipsScalesAndReanchors) {
  int32_t a = New("two", 0, 0, 1, 10, 0, 2, 2);
  int32_t b = New("sym", 0, 0, 1, 350, 1, 1, 1);
  int32_t untouched = New("not selected", 0, 0, 1, 10, 0, 2, 2);
  Select(a);
  Select(b);
  EXPECT_EQ(dntype_ModifySelectedText(TXT_FLIP, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(textword::Kind(Body(a)->word), 0);
  EXPECT_EQ(textword::HJust(Body(a)->word), 2);
  EXPECT_EQ(textword::VJust(Body(a)->word), 0);
  EXPECT_FLOAT_EQ(Body(a)->angle, 190);
  EXPECT_EQ(textword::Kind(Body(b)->word), 4);
  EXPECT_EQ(textword::HJust(Body(b)->word), 1);
  EXPECT_FLOAT_EQ(Body(b)->angle, 170);
  EXPECT_EQ(textword::Kind(Body(untouched)->word), 2);

  // Heights are scaled for the record's view unless that view is true size.
  EXPECT_EQ(dntype_ModifySelectedText(TXT_HEIGHT | TXT_ROTATE, 0.1, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_FLOAT_EQ(Body(a)->height, 5.0f);
  EXPECT_FLOAT_EQ(Body(a)->angle, 30);
  rec_SetFlags(a, static_cast<RecordFlagWord>((rec_GetFlags(a) & ~flag::kViewMask) | (2 << flag::kViewShift)));
  EXPECT_EQ(dntype_ModifySelectedText(TXT_HEIGHT, 0.1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_FLOAT_EQ(Body(a)->height, 0.1f);
  EXPECT_EQ(dntype_ModifySelectedText(TXT_SCALE | TXT_X | TXT_SLANT, 0, 0, -12.7, 0, 42, 3, 0, 0, 0, 0, 0), 0);
  EXPECT_NEAR(Body(a)->height, 0.3, 1e-6);
  EXPECT_DOUBLE_EQ(Body(a)->x, 42);
  EXPECT_EQ(textword::Slant(Body(a)->word), -12);

  // Re-anchored to centre-middle with the keep flag: the box stays.
  int32_t c = New("WXYZ", 0, 0, 1);
  rec_SetFlags(a, static_cast<RecordFlagWord>(rec_GetFlags(a) & ~flag::kSelect1));
  rec_SetFlags(b, static_cast<RecordFlagWord>(rec_GetFlags(b) & ~flag::kSelect1));
  Select(c);
  EXPECT_EQ(dntype_ModifySelectedText(TXT_HJUST | TXT_VJUST, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1), 0);
  EXPECT_DOUBLE_EQ(Body(c)->x, 2);
  EXPECT_DOUBLE_EQ(Body(c)->y, 0.5);
  EXPECT_EQ(dntype_ModifySelectedText(TXT_HJUST, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0), 0);
  EXPECT_DOUBLE_EQ(Body(c)->x, 2); // without keep only the field changes
  EXPECT_EQ(textword::HJust(Body(c)->word), 2);
  EXPECT_EQ(textword::VJust(Body(c)->word), 1);
}

TEST_F(Texts, TextFileLinesBecomeTextsWithoutTheirLineEnds) {
  TempDir dir;
  std::string path = dir.Write("notes.txt", "first\r\nsecond\n\nlast");
  int32_t count = 0;
  ASSERT_EQ(dntype_TxtIn(100, 200, 0, 0, 1, 0, path.c_str(), &count), 0);
  EXPECT_EQ(count, 4);
  std::vector<int32_t> texts;
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (rec_GetBody(r) && rec_GetBody(r)->Type() == TEXT)
      texts.push_back(r);
  ASSERT_EQ(texts.size(), 3u); // the empty line makes no text
  EXPECT_STREQ(Body(texts[0])->Chars(), "first");
  EXPECT_STREQ(Body(texts[1])->Chars(), "second");
  EXPECT_STREQ(Body(texts[2])->Chars(), "last");
  // Style height 0.1 at the view's scale 50: lines 5 apart, running down.
  EXPECT_FLOAT_EQ(Body(texts[0])->height, 5.0f);
  EXPECT_DOUBLE_EQ(Body(texts[0])->y, 200);
  // The style height is a 32-bit float: 0.1f * 50 is 5 to about 1e-7.
  EXPECT_NEAR(Body(texts[1])->y, 195, 1e-6);
  EXPECT_NEAR(Body(texts[2])->y, 185, 1e-6);
  EXPECT_DOUBLE_EQ(Body(texts[2])->x, 100);
  EXPECT_FLOAT_EQ(Body(texts[1])->heightVec[1], 5.0f); // one line each
  EXPECT_EQ(dntype_TxtIn(0, 0, 0, 0, 1, 0, (dir / "missing.txt").c_str(), &count), -1);
}

TEST_F(Texts, TextFileInAViewAtAnAngle) {
  TempDir dir;
  std::string path = dir.Write("two.txt", "a\nb\n");
  int32_t count = 0;
  const double pi = 3.14159265358979323846;
  ASSERT_EQ(dntype_TxtIn(0, 0, pi / 2, 2, 1, 0, path.c_str(), &count), 0); // sheet: true size
  EXPECT_EQ(count, 2);
  TextBody *second = Body(rec_HighWater());
  EXPECT_FLOAT_EQ(second->height, 0.1f);
  EXPECT_FLOAT_EQ(second->angle, 90);
  EXPECT_NEAR(second->x, 0.1, 1e-8); // 0.1f
  EXPECT_NEAR(second->y, 0, 1e-12);
  EXPECT_EQ((rec_GetFlags(rec_HighWater()) & flag::kViewMask) >> flag::kViewShift, 2);
}

} // namespace
