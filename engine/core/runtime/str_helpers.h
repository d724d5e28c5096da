// String helpers used across the engine.
#pragma once

#include <cstddef>
#include <memory>

// 1 when both are non-empty and the text ends with `ending`, case ignored.
int str_EndsWith(const char *text, const char *ending);
// Length without trailing blanks (only the blank character counts).
int str_LenNoTrailingBlanks(const char *text);
// 1 when the text holds only blanks, carriage returns and line feeds (also when empty).
int str_IsBlank(const char *text);
// 1 when the text is non-empty and reads completely as a number / a decimal integer /
// is exactly "*"; 0 for a null text.
int str_IsNumber(const char *text);
int str_IsInteger(const char *text);
int str_IsStar(const char *text);

// One heap text that grows as needed.
struct StrHolder {
  std::unique_ptr<char[]> text;
  std::size_t capacity = 0;
};
// Copies `source` into the holder, growing it to the source's length plus one; the copy,
// or null with `*error` set to 1 when memory runs out (the holder keeps its old text).
char *str_SetAlloc(StrHolder *holder, const char *source, int *error);
