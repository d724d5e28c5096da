// Document text read and written as Windows-1252 or UTF-8.
#include <quillary/encoding.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using quillary::DecodeText;
using quillary::EncodeText;

TEST(TextEncodingTest, BytesReadAsTheirCharacters) {
  const struct {
    std::string bytes;
    QBTextEncoding encoding;
    std::u32string characters;
  } cases[] = {
      {"CAF\xC9 \x80", QBTextEncoding::Cp1252, U"CAF\u00C9 \u20AC"},
      {"CAF\xC3\x89", QBTextEncoding::Cp1252, U"CAF\u00C3\u2030"},
      {"CAF\xC3\x89 \xCE\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", QBTextEncoding::Utf8,
       U"CAF\u00C9 \u03A9 \u20AC \U0001F600"},
      // What is no well-formed UTF-8 reads as Windows-1252: a lone byte, a cut sequence, an
      // overlong form, a surrogate, a code point past U+10FFFF.
      {"M\xFCller", QBTextEncoding::Utf8, U"M\u00FCller"},
      {"\xE2\x82", QBTextEncoding::Utf8, U"\u00E2\u201A"},
      {"\xC0\xAF", QBTextEncoding::Utf8, U"\u00C0\u00AF"},
      {"\xED\xA0\x80", QBTextEncoding::Utf8, U"\u00ED\u00A0\u20AC"},
      {"\xF4\x90\x80\x80", QBTextEncoding::Utf8, U"\u00F4\u0090\u20AC\u20AC"},
      // The five bytes Windows-1252 leaves unassigned read as Windows reads them: the control
      // characters of the same number.
      {"\x81\x8D\x8F\x90\x9D", QBTextEncoding::Cp1252, U"\u0081\u008D\u008F\u0090\u009D"},
      {"A\x81\x9F", QBTextEncoding::Utf8, U"A\u0081\u0178"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(DecodeText(c.bytes, c.encoding), c.characters) << testing::PrintToString(c.bytes);
  }
}

TEST(TextEncodingTest, CharactersWrittenOrRefused) {
  std::string out;
  char32_t unheld = 0;
  EXPECT_TRUE(EncodeText(U"CAF\u00C9 \u03A9 \U0001F600", QBTextEncoding::Utf8, out, &unheld));
  EXPECT_EQ(out, "CAF\xC3\x89 \xCE\xA9 \xF0\x9F\x98\x80");
  EXPECT_TRUE(EncodeText(U"CAF\u00C9 \u20AC", QBTextEncoding::Cp1252, out, &unheld));
  EXPECT_EQ(out, "CAF\xC9 \x80");
  EXPECT_EQ(unheld, 0u);
  // The first character Windows-1252 lacks is named; each one lacking is "?".
  EXPECT_FALSE(EncodeText(U"\u00C9\u03A9\u0142", QBTextEncoding::Cp1252, out, &unheld));
  EXPECT_EQ(out, "\xC9??");
  EXPECT_EQ(unheld, U'\u03A9');
  // An unassigned byte read from a file goes back as the same byte; the other C1 controls
  // have no byte (0x9F is "\u0178").
  unheld = 0;
  EXPECT_TRUE(EncodeText(U"\u0081\u008D\u008F\u0090\u009D", QBTextEncoding::Cp1252, out, &unheld));
  EXPECT_EQ(out, "\x81\x8D\x8F\x90\x9D");
  EXPECT_FALSE(EncodeText(U"\u009F", QBTextEncoding::Cp1252, out, &unheld));
  EXPECT_EQ(unheld, U'\u009F');
}

} // namespace
