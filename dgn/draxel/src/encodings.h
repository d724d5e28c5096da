// Conversions between the forms a design file stores (16-bit words, mixed-order 32-bit
// values, VAX D_floating, Radix-50, angles in 1/360000 degree) and plain values.
#pragma once

#include <cstdint>

namespace draxel {

inline constexpr double kDegToRad = 0.017453292519943;  // as the writers have always used it
inline constexpr double kTwoTo31 = 2147483648.0;

// VAX D_floating words (sign and exponent first) to an IEEE double; the three lowest
// fraction bits are dropped.
double R8pc(const uint16_t words[4]);
// IEEE double to VAX D_floating words; zero (of either sign) gives four zero words.
void R8pdp(double value, uint16_t words[4]);

// Logical shift: left for a positive count, right for a negative one, 0 from 16 on.
uint16_t Iishft(uint16_t value, int16_t count);
// Swap the two 16-bit halves of n 32-bit values in place.
void Swpwrd(int32_t *values, int16_t n);
void Ucswpw(int32_t *values, int16_t n);
// Swap the two bytes of n words in place.
void Swpbyt(uint16_t *words, int16_t n);

// Decodes n Radix-50 words into 3n characters (no zero byte added); returns 3n.
int16_t Rad50(int16_t n, const uint16_t *words, char *chars);
// Encodes n characters into (n + 2) / 3 words; characters past n count as blanks.
int16_t Irad50(int16_t n, const char *chars, uint16_t *words);

int32_t Jiand(int32_t a, int32_t b);
// Characters before the first zero byte, or n when there is none.
int16_t strlenc(const char *chars, int16_t n);
// Nearest multiple of 1/k, halves away from zero.
double RoundTo(double x, int32_t k);

// Small character routines of the reader.
void CopyChars(char *to, const char *from, int n);
void CopyBytes(void *to, const void *from, int n);
void FillChars(char *to, char c, int n);
// 1-based position of the last character that is neither a blank nor a zero byte; 0 if none.
int LastNonBlank(const char *chars, int n);
// Capital letters to small ones, up to the first zero byte and at most n characters.
void LowerCase(char *chars, int n);

// Start and rotation angles (two's complement) and sweep angles (sign and magnitude),
// in 1/360000 degree, to degrees rounded to 6 decimals.
double AngleDegrees(int32_t value);
double SweepDegrees(int32_t value);
// A range word pair (offset binary) as a signed UOR value.
double RangeValue(uint32_t value);

// Field access to bytes as the file holds them.
uint16_t Word(const uint8_t *at);
void PutWord(uint8_t *at, uint16_t value);
int32_t Mixed32(const uint8_t *at);
void PutMixed32(uint8_t *at, int32_t value);
double Vax(const uint8_t *at);
void PutVax(uint8_t *at, double value);

}  // namespace draxel
