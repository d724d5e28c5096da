// The source reader and lexer: tokens, numbers, strings, long lines, the scrambled form.
#include <string>
#include <vector>

#include "macro/tests/dnl_source_util.h"

namespace {

using dnltest::TextChar;
using dnltest::TextSource;

// Feeds short in-memory sources to the lexer and checks the kind, text and value of the tokens
// that come back. Scan starts the lexer with dnl_LexBegin and drains it into Token records, Kinds
// keeps just their kinds, and Scrambled builds an encoded source for the tests at the end. The
// lexer's state is global: dnl_TokenText, dnl_TokenInt and dnl_TokenDouble describe the latest
// token, so they are read before the next dnl_NextToken. Lexical errors throw DnlAbort and leave
// their message in register string 0.
struct Token {
  int token;
  std::string text;
  int32_t i;
  double d;
};

std::vector<Token> Scan(const std::string &text) {
  TextSource s{text};
  dnl_LexBegin(TextChar, &s);
  std::vector<Token> out;
  // The end token stops the loop and is not stored. Both number values are read whatever the kind,
  // so compare only the one that fits the token.
  for (int t = dnl_NextToken(); t != kTokEof; t = dnl_NextToken())
    out.push_back({t, dnl_TokenText(), dnl_TokenInt(), dnl_TokenDouble()});
  return out;
}

std::vector<int> Kinds(const std::string &text) {
  std::vector<int> out;
  for (const Token &t : Scan(text))
    out.push_back(t.token);
  return out;
}

TEST(Lexer, KeywordsAreLowerCaseOnly) {
  EXPECT_EQ(Kinds("IF If if iF"), (std::vector<int>{kTokIdent, kTokIdent, kTokIf, kTokIdent}));
  EXPECT_EQ(Kinds("class static else while return for break continue do new nil"),
            (std::vector<int>{kTokClass, kTokStatic, kTokElse, kTokWhile, kTokReturn, kTokFor,
                              kTokBreak, kTokContinue, kTokDo, kTokNew, kTokNil}));
}

TEST(Lexer, OperatorsScanAsTheLongestKnownToken) {
  EXPECT_EQ(Kinds("a%=2"), (std::vector<int>{kTokIdent, '%', '=', kTokNumber}));
  EXPECT_EQ(Kinds("x->y(1)"),
            (std::vector<int>{kTokIdent, kTokArrow, kTokIdent, '(', kTokNumber, ')'}));
  // Within each group the longer form comes first, so <<= must not fall apart into << and =.
  // One-character operators use their character code as token.
  EXPECT_EQ(Kinds("<<= << <= < >>= >> >= > == = != ! && &= & || |= | ++ += + -- -= - *= * /= / "
                  ":: : ^= ^ ~ ? ;"),
            (std::vector<int>{kTokShlSet, kTokShl, kTokLe, '<', kTokShrSet, kTokShr, kTokGe, '>',
                              kTokEq, '=', kTokNe, '!', kTokAnd, kTokAndSet, '&', kTokOr,
                              kTokOrSet, '|', kTokInc, kTokAddSet, '+', kTokDec, kTokSubSet, '-',
                              kTokMulSet, '*', kTokDivSet, '/', kTokScope, ':', kTokXorSet, '^',
                              '~', '?', ';'}));
  // Comments yield no token, and an unclosed one swallows the rest of the source without an error.
  EXPECT_EQ(Kinds("a /* b */ c // d\ne /* open"), (std::vector<int>{kTokIdent, kTokIdent, kTokIdent}));
}

TEST(Lexer, NumbersTakeTheirBaseAndKind) {
  struct Case {
    const char *text;
    int token;
    int32_t i;
    double d;
  };
  // The value column that does not fit the kind is a filler 0 and is not compared. 017 is octal, 8
  // + 7 = 15; 4294967297 is 2^32 + 1 and keeps 1; 4294967295 has all 32 low bits set and reads as
  // -1.
  const Case cases[] = {
      {"0x1f", kTokNumber, 31, 0},
      {"017", kTokNumber, 15, 0},
      {"42", kTokNumber, 42, 0},
      {"1e3", kTokDouble, 0, 1000.0},
      {"5.", kTokDouble, 0, 5.0},
      {".25", kTokDouble, 0, 0.25},
      {"2.5e-1", kTokDouble, 0, 0.25},
      // 32-bit constants: the low 32 bits of the 64-bit value.
      {"4294967297", kTokNumber, 1, 0},
      {"0x100000005", kTokNumber, 5, 0},
      {"4294967295", kTokNumber, -1, 0},
  };
  for (const Case &c : cases) {
    std::vector<Token> t = Scan(c.text);
    ASSERT_EQ(t.size(), 1u) << c.text;
    EXPECT_EQ(t[0].token, c.token) << c.text;
    if (c.token == kTokNumber)
      EXPECT_EQ(t[0].i, c.i) << c.text;
    else
      EXPECT_DOUBLE_EQ(t[0].d, c.d) << c.text;
  }
  // A second point ends the number and starts another: 1.2, then .3.
  std::vector<Token> two = Scan("1.2.3");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].token, kTokDouble);
  EXPECT_DOUBLE_EQ(two[0].d, 1.2);
  EXPECT_EQ(two[1].token, kTokDouble);
  EXPECT_DOUBLE_EQ(two[1].d, 0.3);
}

TEST(Lexer, ASignAfterAnExponentIsTheNextOperator) {
  // Only a sign right after the exponent letter belongs to the number.
  std::vector<Token> t = Scan("1e3-1");
  ASSERT_EQ(t.size(), 3u);
  EXPECT_DOUBLE_EQ(t[0].d, 1000.0);
  EXPECT_EQ(t[1].token, '-');
  EXPECT_EQ(t[2].i, 1);
}

TEST(Lexer, StringsAndCharacters) {
  std::vector<Token> t = Scan(R"("a\tb\n\"q\\" 'x' '\n' '"' '\'')");
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0].token, kTokString);
  EXPECT_EQ(t[0].text, "a\tb\n\"q\\");
  // A character in single quotes is a number token whose value is the character code.
  EXPECT_EQ(t[1].token, kTokNumber);
  EXPECT_EQ(t[1].i, 'x');
  EXPECT_EQ(t[2].i, '\n');
  EXPECT_EQ(t[3].i, '"');
  EXPECT_EQ(t[4].i, '\'');
}

class LexerErrors : public dnltest::Runtime {};

TEST_F(LexerErrors, TheTwoHundredthStringCharacterIsTooLong) {
  // A line holds 200 characters, so the strings run over two lines.
  std::string head = "\"" + std::string(150, 's') + "\n";
  std::vector<Token> ok = Scan(head + std::string(48, 't') + "\"");
  ASSERT_EQ(ok.size(), 1u);
  EXPECT_EQ(ok[0].text.size(), 199u);
  EXPECT_THROW(Scan(head + std::string(49, 't') + "\""), DnlAbort);
  EXPECT_EQ(S(0).rfind(">>> String to long <<< line 2\n", 0), 0u);
  EXPECT_THROW(Scan("'ab'"), DnlAbort);
  EXPECT_EQ(S(0).rfind(">>> Expecting a closing single quote <<<", 0), 0u);
}

TEST(Lexer, ALineOf450CharactersCountsAsThreeLines) {
  TextSource s{std::string(450, ' ').append("\nx")};
  dnl_LexBegin(TextChar, &s);
  EXPECT_EQ(dnl_NextToken(), kTokIdent);
  EXPECT_EQ(dnl_LexLine(), 4);
  // An identifier split by the 200-character cut is two identifiers.
  EXPECT_EQ(Kinds(std::string(199, ' ').append("ab")), (std::vector<int>{kTokIdent, kTokIdent}));
}

TEST(Lexer, AZeroByteEndsItsLine) {
  // The explicit length 7 keeps the zero byte; a plain literal would end at it.
  std::vector<Token> t = Scan(std::string("a\0b c\nd", 7));
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].text, "a");
  EXPECT_EQ(t[1].text, "d");
}

TEST(Lexer, TokenNames) {
  EXPECT_STREQ(dnl_TokenName(0), "<eof>");
  EXPECT_STREQ(dnl_TokenName(kTokString), "<string>");
  EXPECT_STREQ(dnl_TokenName(kTokShl), "<<");
  EXPECT_STREQ(dnl_TokenName(kTokRemSet), "%=");
  EXPECT_STREQ(dnl_TokenName(kTokDouble), "<double>");
  EXPECT_STREQ(dnl_TokenName(';'), ";");
}

// The scrambled form of a source: the header, then every line transformed byte by byte
// from position 0, its newline included.
std::string Scrambled(const std::string &version, const std::string &text) {
  std::string out = "Binary DNL Ver " + version;
  out.resize(32, ' ');
  int position = 0;
  for (char c : text) {
    // Encoding with the reader's own function works only while that function is its own inverse at
    // a given position.
    out += static_cast<char>(dnl_Unscramble(static_cast<unsigned char>(c), position));
    position = c == '\n' ? 0 : position + 1;
  }
  return out;
}

TEST(Lexer, TheScrambledFormReadsAsItsSource) {
  std::string source = "if x\n  \"s t\" 12\n";
  std::string scrambled = Scrambled("1.0", source);
  EXPECT_NE(scrambled.find_first_not_of(' ', 32), std::string::npos);
  EXPECT_EQ(scrambled.find("if"), std::string::npos);
  std::vector<Token> t = Scan(scrambled);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].token, kTokIf);
  EXPECT_EQ(t[1].text, "x");
  EXPECT_EQ(t[2].text, "s t");
  EXPECT_EQ(t[3].i, 12);
}

TEST(Lexer, AZeroByteInAScrambledLineSkipsItsRestHoweverLong) {
  // The 450 x's exceed the 200-character line, so the skip must run on to the real newline;
  // stopping at a cut would turn the remaining x's into identifiers.
  std::string source = std::string("a\0", 2).append(450, 'x').append("\nd\n");
  std::vector<Token> t = Scan(Scrambled("1.0", source));
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].text, "a");
  EXPECT_EQ(t[1].text, "d");
}

class ScrambledSources : public dnltest::Compiled {};

TEST_F(ScrambledSources, AScrambledMacroCompilesAndRuns) {
  std::string source = "DNLscr(; t)\n{\n  t = 40;\n  return t + 2;\n}\n";
  EXPECT_EQ(Result(Scrambled("1.0", source), "DNLscr"), 42);
}

TEST_F(ScrambledSources, AnotherVersionIsShownAndReadAsPlainText) {
  std::string source = "DNLver() { return 9; }";
  std::string text = "Binary DNL Ver 2.0";
  text.resize(32, ' ');
  // The body after the 32-byte header is left unscrambled here, and it must still compile.
  EXPECT_EQ(Result(text + source, "DNLver"), 9);
  ASSERT_FALSE(host.textLines.empty());
  EXPECT_EQ(host.textLines[0], "Unknown DNL version number");
}

} // namespace
