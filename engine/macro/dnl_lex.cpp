// The macro source reader and lexer: logical lines of at most 200 characters, the scrambled
// source form, tokens with one token of push-back, and the compile-error report.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "core/runtime/host.h"
#include "macro/dnl.h"

namespace {

// Turns macro source bytes into tokens, one at a time. dnl_LexBegin must come first: it clears the
// shared state in g_lex, decides from the first 32 bytes whether the source is scrambled, and
// leaves a plain source to be read from its start. After that each token pulls characters from the
// line buffer, which is refilled from the source when it runs out. The value of a token stays in
// g_lex, for the caller to fetch before the next scan. Errors do not return: they show the current
// line with a caret and throw DnlAbort.
constexpr int kLineChars = 200;
constexpr int kHeaderBytes = 32;
constexpr char kHeaderText[] = "Binary DNL Ver ";
// Counts the 15 characters without the closing zero, which the source does not contain.
constexpr int kHeaderTextLength = 15;
constexpr int kReportSize = 200;

struct Lexer {
  DnlGetChar getCharacter = nullptr;
  void *source = nullptr;
  // Bytes read while looking for the header, handed out again for a plain source.
  unsigned char prefix[kHeaderBytes] = {};
  int prefixLength = 0;
  int prefixPos = 0;
  // Room for 200 characters, the newline that ReadLine puts back and the closing zero.
  char line[kLineChars + 2] = {};
  int pos = 0;
  int lineCount = 0;
  int last = 0; // the last value read from the source; -1 at its end
  // Zero means that nothing is pushed back. The line buffer holds no zero before its end, so no
  // real character is lost to this.
  int pushedChar = 0;
  int pushedToken = -1;
  bool scrambled = false;
  char text[kLineChars + 8] = {};
  int32_t intValue = 0;
  double doubleValue = 0.0;
};

Lexer g_lex;

// Indexed by token minus kTokString, so the order must follow the token enum. The assertion below
// checks only the count, not the order.
constexpr const char *kTokenNames[] = {
    "<string>", "<identifier>", "<number>", "class", "static", "if", "else", "while",
    "return", "for", "break", "continue", "do", "new", "nil", "<=", "==", "!=", ">=",
    "<<", ">>", "&&", "||", "++", "--", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=",
    "<<=", ">>=", "::", "->", "<double>"};
static_assert(sizeof kTokenNames / sizeof kTokenNames[0] == kTokDouble - kTokString + 1);

struct Keyword {
  const char *text;
  int token;
};
// Compared with case, so "IF" is an identifier, although dnl_Intern later folds names to upper
// case.
constexpr Keyword kKeywords[] = {{"class", kTokClass},     {"static", kTokStatic},
                                 {"if", kTokIf},           {"else", kTokElse},
                                 {"while", kTokWhile},     {"return", kTokReturn},
                                 {"for", kTokFor},         {"break", kTokBreak},
                                 {"continue", kTokContinue}, {"do", kTokDo},
                                 {"new", kTokNew},         {"nil", kTokNil}};

// Any negative value from the callback, or a missing callback, counts as the end of the source.
int RawChar() {
  if (g_lex.prefixPos < g_lex.prefixLength)
    return g_lex.prefix[g_lex.prefixPos++];
  int c = g_lex.getCharacter ? g_lex.getCharacter(g_lex.source) : -1;
  return c < 0 ? -1 : (c & 0xff);
}

// Reads the next logical line into the line buffer.
void ReadLine() {
  int n = 0;
  bool ended = false; // a zero byte ended the line; skip to the newline
  // A line that reaches 200 characters stops here with its rest unread, and the rest becomes the
  // next logical line. So 450 characters before a newline make three lines of 200, 200 and 50,
  // each counted in lineCount and each starting again at scramble position 0.
  while (n < kLineChars) {
    int c = RawChar();
    // Stored before unscrambling, because ReadChar tests it for the end of the source.
    g_lex.last = c;
    if (c < 0)
      break;
    if (g_lex.scrambled)
      c = dnl_Unscramble(c, n);
    if (c == '\n')
      break;
    if (c == 0) {
      ended = true;
      break;
    }
    g_lex.line[n++] = static_cast<char>(c);
  }
  // The skipped rest keeps counting positions after the zero byte; the line ends at n.
  for (int skipped = n + 1; ended; ++skipped) {
    int c = RawChar();
    g_lex.last = c;
    if (c < 0)
      break;
    if (g_lex.scrambled)
      c = dnl_Unscramble(c, skipped);
    if (c == '\n')
      break;
  }
  // Even the last line gets a newline when the source has none, so a token at the very end is
  // still closed by a character.
  g_lex.line[n] = '\n';
  g_lex.line[n + 1] = '\0';
  ++g_lex.lineCount;
  g_lex.pos = 0;
  // Polled once a line, after the buffer is complete, because the error report prints that line
  // and its number.
  if (host_CheckEscape())
    dnl_CompileError("Escape");
}

int ReadChar() {
  if (g_lex.pushedChar) {
    int c = g_lex.pushedChar;
    g_lex.pushedChar = 0;
    return c;
  }
  // The end is reported only when the buffer is used up as well, so the text read just before it
  // is still delivered. Later calls keep returning -1.
  if (g_lex.line[g_lex.pos] == '\0') {
    if (g_lex.last < 0)
      return -1;
    ReadLine();
  }
  return static_cast<unsigned char>(g_lex.line[g_lex.pos++]);
}

// The end (-1) needs no storing, since ReadChar returns it again by itself.
void PushBackChar(int c) {
  if (c > 0)
    g_lex.pushedChar = c;
}

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// One character of a string or character literal, escapes resolved; -1 at the end.
int LiteralChar(int c) {
  if (c != '\\')
    return c;
  int next = ReadChar();
  if (next < 0)
    return '\\';
  if (next == 'n')
    return '\n';
  if (next == 't')
    return '\t';
  // Any other escaped character stands for itself, which is how a backslash, a quote or an
  // apostrophe is written.
  return next;
}

int ScanString() {
  int n = 0;
  for (;;) {
    int c = ReadChar();
    // The quote is tested before escapes are resolved, so an escaped quote does not end the
    // string.
    if (c < 0 || c == '"')
      break;
    c = LiteralChar(c);
    // At most 199 characters are kept. The bound holds because dnl_CompileError throws and never
    // comes back to the store below.
    if (n >= kLineChars - 1)
      dnl_CompileError("String to long");
    g_lex.text[n++] = static_cast<char>(c);
  }
  g_lex.text[n] = '\0';
  return kTokString;
}

// A character constant is an ordinary number token: 'A' gives 65, and '\n' gives 10.
int ScanCharacter() {
  int c = ReadChar();
  if (c >= 0)
    c = LiteralChar(c);
  if (ReadChar() != '\'')
    dnl_CompileError("Expecting a closing single quote");
  g_lex.intValue = c < 0 ? 0 : c;
  g_lex.text[0] = static_cast<char>(g_lex.intValue);
  g_lex.text[1] = '\0';
  return kTokNumber;
}

// Integer constant with automatic base; scanned in 64 bits, the low 32 kept.
int32_t IntegerValue(const char *t) {
  uint64_t v = 0;
  int base = 10;
  if (t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t += 2;
  } else if (t[0] == '0') {
    base = 8;
  }
  for (; *t; ++t) {
    int d;
    if (IsDigit(*t))
      d = *t - '0';
    else if (*t >= 'a' && *t <= 'f')
      d = *t - 'a' + 10;
    else if (*t >= 'A' && *t <= 'F')
      d = *t - 'A' + 10;
    else
      break;
    if (d >= base)
      break;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

double DoubleValue(const char *t) {
  // Created once and kept, so that the decimal point is a dot whatever locale the process has set.
  // If it cannot be created, the process locale is used.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c ? strtod_l(t, nullptr, c) : std::strtod(t, nullptr);
}

int ScanNumber(int first) {
  int n = 0;
  g_lex.text[n++] = static_cast<char>(first);
  bool dot = first == '.';
  bool hex = false;
  bool exponent = false;
  for (;;) {
    int c = ReadChar();
    bool take = false;
    if (IsDigit(c)) {
      take = true;
    } else if (c == '.') {
      // A second dot starts a new token: "1.2.3" is read as 1.2 and then .3.
      if (dot) {
        PushBackChar(c);
        break;
      }
      dot = take = true;
    } else if (c == 'x' || c == 'X') {
      if (dot || exponent) {
        PushBackChar(c);
        break;
      }
      hex = take = true;
    } else if (c == 'e' || c == 'E') {
      exponent = take = true;
    } else if (hex && (c == 'a' || c == 'b' || c == 'c' || c == 'd' || c == 'f')) {
      take = true;
    } else if ((c == '+' || c == '-') && n > 0 &&
               (g_lex.text[n - 1] == 'e' || g_lex.text[n - 1] == 'E')) {
      // A sign belongs to the number only right after its exponent letter.
      take = true;
    }
    if (!take) {
      PushBackChar(c);
      break;
    }
    // Characters beyond 207 are still consumed but not stored, so the rest of an overlong number
    // does not turn into another token.
    if (n < static_cast<int>(sizeof g_lex.text) - 1)
      g_lex.text[n++] = static_cast<char>(c);
  }
  g_lex.text[n] = '\0';
  if (dot || exponent) {
    g_lex.doubleValue = DoubleValue(g_lex.text);
    return kTokDouble;
  }
  g_lex.intValue = IntegerValue(g_lex.text);
  return kTokNumber;
}

int ScanIdentifier(int first) {
  int n = 0;
  g_lex.text[n++] = static_cast<char>(first);
  for (;;) {
    int c = ReadChar();
    if (!(IsLetter(c) || IsDigit(c) || c == '_')) {
      PushBackChar(c);
      break;
    }
    if (n < static_cast<int>(sizeof g_lex.text) - 1)
      g_lex.text[n++] = static_cast<char>(c);
  }
  g_lex.text[n] = '\0';
  for (const Keyword &k : kKeywords)
    if (std::strcmp(g_lex.text, k.text) == 0)
      return k.token;
  return kTokIdent;
}

// The second character c2 makes `two`; else it is pushed back and `one` stands.
int Pair(int c2, int two, int one) {
  int c = ReadChar();
  if (c == c2)
    return two;
  PushBackChar(c);
  return one;
}

int Scan() {
  for (;;) {
    int c = ReadChar();
    while (IsSpace(c))
      c = ReadChar();
    // Operators keep only their first character as text, so after "+=" dnl_TokenText gives "+".
    // Strings, numbers and names overwrite it.
    g_lex.text[0] = c < 0 ? '\0' : static_cast<char>(c);
    g_lex.text[1] = '\0';
    switch (c) {
    case -1:
      return kTokEof;
    case '!':
      return Pair('=', kTokNe, '!');
    case '"':
      return ScanString();
    case '\'':
      return ScanCharacter();
    case '*':
      return Pair('=', kTokMulSet, '*');
    case ':':
      return Pair(':', kTokScope, ':');
    case '=':
      return Pair('=', kTokEq, '=');
    case '^':
      return Pair('=', kTokXorSet, '^');
    case '&': {
      int d = ReadChar();
      if (d == '&')
        return kTokAnd;
      if (d == '=')
        return kTokAndSet;
      PushBackChar(d);
      return '&';
    }
    case '|': {
      int d = ReadChar();
      if (d == '|')
        return kTokOr;
      if (d == '=')
        return kTokOrSet;
      PushBackChar(d);
      return '|';
    }
    case '+': {
      int d = ReadChar();
      if (d == '+')
        return kTokInc;
      if (d == '=')
        return kTokAddSet;
      PushBackChar(d);
      return '+';
    }
    case '-': {
      int d = ReadChar();
      if (d == '-')
        return kTokDec;
      if (d == '=')
        return kTokSubSet;
      if (d == '>')
        return kTokArrow;
      PushBackChar(d);
      return '-';
    }
    case '/': {
      int d = ReadChar();
      if (d == '*') {
        int previous = 0;
        for (;;) {
          int e = ReadChar();
          if (e < 0 || (previous == '*' && e == '/'))
            break;
          previous = e;
        }
        continue;
      }
      if (d == '/') {
        int e = ReadChar();
        while (e >= 0 && e != '\n')
          e = ReadChar();
        continue;
      }
      if (d == '=')
        return kTokDivSet;
      PushBackChar(d);
      return '/';
    }
    case '<': {
      int d = ReadChar();
      if (d == '<')
        return Pair('=', kTokShlSet, kTokShl);
      if (d == '=')
        return kTokLe;
      PushBackChar(d);
      return '<';
    }
    case '>': {
      int d = ReadChar();
      if (d == '=')
        return kTokGe;
      if (d == '>')
        return Pair('=', kTokShrSet, kTokShr);
      PushBackChar(d);
      return '>';
    }
    default:
      break;
    }
    if (IsDigit(c) || c == '.')
      return ScanNumber(c);
    if (IsLetter(c) || c == '_')
      return ScanIdentifier(c);
    return c;
  }
}

} // namespace

// An exclusive or with a key that depends on the position, so applying it twice restores the byte.
// The key is 0x5a at position 0 and 0x5a + 37 = 0x7f at position 1, so 'A' (0x41) at position 0
// becomes 0x1b.
int dnl_Unscramble(int c, int position) {
  return (c ^ (0x5a + 37 * position)) & 0xff;
}

void dnl_LexBegin(DnlGetChar getCharacter, void *source) {
  g_lex = Lexer{};
  g_lex.getCharacter = getCharacter;
  g_lex.source = source;
  int n = 0;
  while (n < kHeaderBytes) {
    int c = RawChar();
    if (c < 0) {
      g_lex.last = -1;
      break;
    }
    g_lex.prefix[n++] = static_cast<unsigned char>(c);
  }
  // The text and version take 18 bytes, but the whole 32-byte block is dropped. With another
  // version the message is shown and the rest is read as plain text.
  if (n >= kHeaderTextLength && std::memcmp(g_lex.prefix, kHeaderText, kHeaderTextLength) == 0) {
    // The header is dropped; the rest is read after it.
    if (n >= kHeaderTextLength + 3 && std::memcmp(g_lex.prefix + kHeaderTextLength, "1.0", 3) == 0)
      g_lex.scrambled = true;
    else
      host_ShowText("Unknown DNL version number");
    g_lex.prefixLength = 0;
  } else {
    g_lex.prefixLength = n; // plain text: read from the start again
  }
  g_lex.prefixPos = 0;
  // A source shorter than 32 bytes has already set this to -1 above. Without the reset ReadChar
  // would report the end before the prefix was read again.
  g_lex.last = 0;
}

int dnl_NextToken() {
  if (g_lex.pushedToken != -1) {
    int t = g_lex.pushedToken;
    g_lex.pushedToken = -1;
    return t;
  }
  return Scan();
}

// There is one slot, so a second push-back replaces the first. Only the token code is held: text
// and values remain those of the latest scan.
void dnl_PushBackToken(int token) { g_lex.pushedToken = token; }

const char *dnl_TokenName(int token) {
  if (token == kTokEof)
    return "<eof>";
  if (token >= kTokString && token <= kTokDouble)
    return kTokenNames[token - kTokString];
  // Single-character tokens share this buffer, so the next such call overwrites the name returned
  // here.
  static char single[2];
  single[0] = static_cast<char>(token);
  single[1] = '\0';
  return single;
}

int dnl_LexLine() { return g_lex.lineCount; }
// Points into the lexer's own buffer, which the next scan overwrites. Copy the text if it must
// last longer.
const char *dnl_TokenText() { return g_lex.text; }
int32_t dnl_TokenInt() { return g_lex.intValue; }
double dnl_TokenDouble() { return g_lex.doubleValue; }

// Drops the callback and source pointer too, so later reads find only the end until dnl_LexBegin
// is called again.
void dnl_LexReset() { g_lex = Lexer{}; }

void dnl_CompileError(const char *message) {
  // ">>> message <<< line n\n" and the line, cut to the report's 200 bytes.
  char report[kReportSize];
  size_t n = 0;
  auto append = [&](const char *text) {
    for (; *text && n + 1 < sizeof report; ++text)
      report[n++] = *text;
    report[n] = '\0';
  };
  char number[32];
  std::snprintf(number, sizeof number, " <<< line %d\n", g_lex.lineCount);
  report[0] = '\0';
  append(">>> ");
  append(message ? message : "");
  append(number);
  append(g_lex.line);
  host_ShowText(report);
  dnl_SetRegisterString(0, report);

  // The caret goes under the last character read and not pushed back.
  int at = g_lex.pos - 1 - (g_lex.pushedChar ? 1 : 0);
  char caret[kReportSize];
  int c = 0;
  for (int k = 0; k < at && g_lex.line[k] && c < kReportSize - 2; ++k)
    caret[c++] = g_lex.line[k] == '\t' ? '\t' : ' ';
  caret[c++] = '^';
  caret[c] = '\0';
  host_ShowText(caret);
  dnl_SetRegisterString(1, caret);
  throw DnlAbort();
}
