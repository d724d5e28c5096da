#pragma once
// Bounded copies of the model's 16-character texts.

#include <cstddef>
#include <cstring>
#include <string_view>

#include "tessik.h"

namespace tessik {

inline constexpr std::size_t kTextChars = TKL_TEXT_SIZE - 1;

// Stores at most 16 characters of `text` and a terminator; the rest of the field is cleared.
inline void StoreText(char (&field)[TKL_TEXT_SIZE], std::string_view text) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), text.size() < kTextChars ? text.size() : kTextChars);
}

inline void StoreText(char (&field)[TKL_TEXT_SIZE], const char* text) {
  StoreText(field, std::string_view(text, ::strnlen(text, kTextChars)));
}

// The stored text; a field filled without a terminator gives its first 16 characters.
inline std::string_view StoredText(const char (&field)[TKL_TEXT_SIZE]) {
  return std::string_view(field, ::strnlen(field, kTextChars));
}

// Copies a stored text into a caller's buffer of at least 17 bytes.
inline void CopyText(char* out, const char (&field)[TKL_TEXT_SIZE]) {
  if (!out) return;
  const std::string_view text = StoredText(field);
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
}

}  // namespace tessik
