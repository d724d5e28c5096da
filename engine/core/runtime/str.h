// String utilities shared by the engine's modules.
#pragma once

#include <cstddef>
#include <cstring>

int str_Compare(const char *a, const char *b, int length, int caseless);
// Writes at most `size` bytes, always terminated.
void str_FormatNumber(double value, int decimals, int strip, char *out, std::size_t size);
void str_StripZeros(char *text);
int str_IndexOfChar(const char *text, char c);
int str_Find(const char *text, const char *part);
// Replaces the first occurrence of `part` in place when the result fits in `capacity`
// bytes; its offset, or -1 when absent or when it does not fit (text unchanged).
int str_ReplaceFirst(char *text, std::size_t capacity, const char *part, const char *replacement);
int str_ParseDouble(const char *text, double *value);
int str_ParseInt(const char *text, int *value);
int str_IsZeroText(const char *text);
int str_Trim(char *text);
void str_StripCR(char *text);
void str_ReplaceChar(char *text, char c, char replacement);
void str_PadBlanks(char *text, char replacement);
void str_KeepChars(char *text, const char *set);
// '*' any run, '?' one character, others exact; patterns over 126 characters never match.
int str_WildcardMatch(const char *pattern, const char *text);
void str_Copy32(const void *source, void *destination);

// Copies at most size - 1 characters of a text (none: empty) and terminates.
inline void str_CopyCut(char *out, std::size_t size, const char *text) {
  if (!out || size == 0)
    return;
  std::size_t n = text ? strnlen(text, size - 1) : 0;
  if (n)
    std::memcpy(out, text, n);
  out[n] = '\0';
}

// ---- Fixed text fields of the tables
// True when the text (or none) fits the field with its terminator.
template <std::size_t N> bool str_FitsField(const char *text) {
  return !text || std::strlen(text) < N;
}
// Copies a text into a field, cut to fit; the rest of the field is zeroed.
template <std::size_t N> void str_SetField(char (&field)[N], const char *text) {
  std::memset(field, 0, N);
  str_CopyCut(field, N, text);
}
// Copies a field out with its terminator (the caller's buffer holds the field's width).
template <std::size_t N> void str_GetField(char *out, const char (&field)[N]) {
  if (out)
    std::memcpy(out, field, strnlen(field, N - 1) + 1);
}
