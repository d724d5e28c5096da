/*
 * Translates between the packed forms of a design file and ordinary C++ values, in both
 * directions. Word and PutWord fix the byte order, low byte first, and the wider accessors build
 * on them: Mixed32 joins two words, while Vax and PutVax pass four words through R8pc and R8pdp.
 * Nothing here keeps state between calls or reports an error, so callers answer for buffer sizes
 * and value ranges.
 */
#include "encodings.h"

#include <cmath>
#include <cstring>

namespace draxel {

double R8pc(const uint16_t words[4]) {
  const uint16_t w0 = words[0], w1 = words[1], w2 = words[2], w3 = words[3];
  const unsigned sign = w0 & 0x8000u;
  const unsigned exponent = (w0 >> 7) & 0xFFu;
  const unsigned f0 = w0 & 0x7Fu;
  // The fraction moves right by three bits across all four words, because its field has 55 bits
  // here and 52 in an IEEE double.
  const uint16_t second = static_cast<uint16_t>((f0 & 7u) << 13 | w1 >> 3);
  const uint16_t third = static_cast<uint16_t>((w1 & 7u) << 13 | w2 >> 3);
  const uint16_t fourth = static_cast<uint16_t>((w2 & 7u) << 13 | w3 >> 3);
  // 894 is the IEEE bias 1023 less 129, since D_floating has bias 128 and a fraction below one.
  // For 1.0, word 0 is 0x4080, the exponent is 129, and 129 + 894 = 1023.
  const unsigned ieeeExponent = exponent != 0 ? exponent + 894u : 0u;
  const uint16_t first = static_cast<uint16_t>(sign | ieeeExponent << 4 | f0 >> 3);
  if (first == 0)
    return 0.0;
  const uint64_t bits = static_cast<uint64_t>(first) << 48 | static_cast<uint64_t>(second) << 32 |
                        static_cast<uint64_t>(third) << 16 | fourth;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void R8pdp(double value, uint16_t words[4]) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const unsigned u3 = static_cast<unsigned>(bits >> 48) & 0xFFFFu;
  const unsigned u2 = static_cast<unsigned>(bits >> 32) & 0xFFFFu;
  const unsigned u1 = static_cast<unsigned>(bits >> 16) & 0xFFFFu;
  const unsigned u0 = static_cast<unsigned>(bits) & 0xFFFFu;
  const unsigned exponent = (u3 >> 4) & 0x7FFu;
  if (exponent == 0) {  // zero (and IEEE subnormals, far below the D_floating range)
    words[0] = words[1] = words[2] = words[3] = 0;
    return;
  }
  // The fraction moves left by three bits, which leaves the three lowest bits of the last word
  // zero.
  words[3] = static_cast<uint16_t>(u0 << 3);
  words[2] = static_cast<uint16_t>(u1 << 3 | u0 >> 13);
  words[1] = static_cast<uint16_t>(u2 << 3 | u1 >> 13);
  const unsigned fraction = (u3 & 15u) << 3 | u2 >> 13;
  // Undoes the rebasing in R8pc: 1.0 has 1023, which gives 129 and so word 0 = 0x4080. The mask
  // keeps the exponent out of the sign bit.
  const unsigned vaxExponent = (exponent - 894u) << 7 & 0x7FFFu;
  words[0] = static_cast<uint16_t>((u3 & 0x8000u) | vaxExponent | fraction);
}

uint16_t Iishft(uint16_t value, int16_t count) {
  // Settled first, so the shifts below stay narrower than the promoted int.
  if (count >= 16 || count <= -16)
    return 0;
  if (count > 0)
    return static_cast<uint16_t>(value << count);
  if (count < 0)
    return static_cast<uint16_t>(value >> -count);
  return value;
}

void Swpwrd(int32_t *values, int16_t n) {
  for (int i = 0; i < n; ++i) {
    // Unsigned, so that the right shift brings in zeros: 0x00010002 becomes 0x00020001.
    const uint32_t v = static_cast<uint32_t>(values[i]);
    values[i] = static_cast<int32_t>(v << 16 | v >> 16);
  }
}

// Exchanging halves undoes itself, so one routine can serve both names.
void Ucswpw(int32_t *values, int16_t n) { Swpwrd(values, n); }

void Swpbyt(uint16_t *words, int16_t n) {
  for (int i = 0; i < n; ++i)
    words[i] = static_cast<uint16_t>(words[i] << 8 | words[i] >> 8);
}

namespace {

char Rad50Char(unsigned code) {
  if (code == 0)
    return ' ';
  if (code <= 26)
    return static_cast<char>('A' + code - 1);
  if (code == 27)
    return '$';
  if (code >= 30 && code <= 39)
    return static_cast<char>('0' + code - 30);
  return '_';  // 28, 29 and 40
}

// Small letters fold to capitals, and unknown characters get 29. Codes 28 and 29 both decode to an
// underscore, so a point or hyphen does not survive a round trip.
unsigned Rad50Code(char c) {
  if (c == ' ' || c == '\0')
    return 0;
  if (c >= 'A' && c <= 'Z')
    return static_cast<unsigned>(c - 'A' + 1);
  if (c >= 'a' && c <= 'z')
    return static_cast<unsigned>(c - 'a' + 1);
  if (c == '$')
    return 27;
  if (c == '.' || c == '-')
    return 28;
  if (c >= '0' && c <= '9')
    return static_cast<unsigned>(c - '0' + 30);
  return 29;
}

}  // namespace

int16_t Rad50(int16_t n, const uint16_t *words, char *chars) {
  if (n <= 0)
    return 0;
  const int count = 3 * n;
  for (int i = 0; i < n; ++i) {
    const unsigned v = words[i];
    // Three base-40 digits, highest first: 1683 gives 1, 2 and 3, so "ABC". A word above 63999 has
    // a first digit of 40, which Rad50Char also accepts.
    chars[3 * i] = Rad50Char(v / 1600);
    chars[3 * i + 1] = Rad50Char(v % 1600 / 40);
    chars[3 * i + 2] = Rad50Char(v % 40);
  }
  // Blanks before the last character become underscores, while trailing blanks stay as padding.
  const int last = LastNonBlank(chars, count);
  for (int i = 0; i < last - 1; ++i)
    if (chars[i] == ' ')
      chars[i] = '_';
  return static_cast<int16_t>(count);
}

int16_t Irad50(int16_t n, const char *chars, uint16_t *words) {
  if (n <= 0)
    return 0;
  // Rounds up, so four characters take two words and the second is filled with blanks.
  const int wordCount = (n + 2) / 3;
  for (int i = 0; i < wordCount; ++i) {
    unsigned codes[3];
    for (int j = 0; j < 3; ++j) {
      const int at = 3 * i + j;
      codes[j] = at < n ? Rad50Code(chars[at]) : 0;
    }
    // The largest result is 39 * 1600 + 39 * 40 + 39 = 63999, which fits 16 bits.
    words[i] = static_cast<uint16_t>(codes[0] * 1600 + codes[1] * 40 + codes[2]);
  }
  return 0;
}

int32_t Jiand(int32_t a, int32_t b) { return a & b; }

int16_t strlenc(const char *chars, int16_t n) {
  for (int16_t i = 0; i < n; ++i)
    if (chars[i] == '\0')
      return i;
  return n < 0 ? 0 : n;
}

double RoundTo(double x, int32_t k) { return std::round(x * k) / k; }

void CopyChars(char *to, const char *from, int n) {
  for (int i = 0; i < n; ++i)
    to[i] = from[i];
}

// A negative n must not reach memcpy, where it would turn into a huge size. The two areas must not
// overlap.
void CopyBytes(void *to, const void *from, int n) {
  if (n > 0)
    std::memcpy(to, from, static_cast<size_t>(n));
}

void FillChars(char *to, char c, int n) {
  for (int i = 0; i < n; ++i)
    to[i] = c;
}

// The result also serves as the length of the text without its trailing blanks.
int LastNonBlank(const char *chars, int n) {
  for (int i = n; i > 0; --i)
    if (chars[i - 1] != ' ' && chars[i - 1] != '\0')
      return i;
  return 0;
}

void LowerCase(char *chars, int n) {
  for (int i = 0; i < n && chars[i] != '\0'; ++i)
    if (chars[i] >= 'A' && chars[i] <= 'Z')
      chars[i] = static_cast<char>(chars[i] - 'A' + 'a');
}

double AngleDegrees(int32_t value) { return RoundTo(value / 360000.0, 1000000); }

double SweepDegrees(int32_t value) {
  const bool negative = value < 0;
  // The top bit is only a sign here, so it is masked off and the number is not negated: 0x80057E40
  // leaves 360000, which gives -1 degree.
  const int32_t magnitude = negative ? Jiand(value, 0x7FFFFFFF) : value;
  const double degrees = RoundTo(magnitude / 360000.0, 1000000);
  return negative ? -degrees : degrees;
}

// Subtracted as doubles, so no 32-bit overflow can occur: 0x80000000 gives 0 and 0 gives -2^31.
double RangeValue(uint32_t value) { return static_cast<double>(value) - kTwoTo31; }

uint16_t Word(const uint8_t *at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

void PutWord(uint8_t *at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// The high half comes first, though each half has its low byte first: bytes 01 00 02 00 give
// 0x00010002, or 65538.
int32_t Mixed32(const uint8_t *at) {
  return static_cast<int32_t>(static_cast<uint32_t>(Word(at)) << 16 | Word(at + 2));
}

void PutMixed32(uint8_t *at, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  PutWord(at, static_cast<uint16_t>(v >> 16));
  PutWord(at + 2, static_cast<uint16_t>(v & 0xFFFF));
}

double Vax(const uint8_t *at) {
  const uint16_t words[4] = {Word(at), Word(at + 2), Word(at + 4), Word(at + 6)};
  return R8pc(words);
}

void PutVax(uint8_t *at, double value) {
  uint16_t words[4];
  R8pdp(value, words);
  for (int i = 0; i < 4; ++i)
    PutWord(at + 2 * i, words[i]);
}

}  // namespace draxel
