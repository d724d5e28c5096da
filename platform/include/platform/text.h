#pragma once
// Byte-text helpers shared by the platform services. Text is Windows-1252.

#include <string>
#include <string_view>

namespace platform {

// Upper-case form of one Windows-1252 byte.
char FoldCase(char c);

// Case-insensitive comparison of two Windows-1252 texts.
bool EqualsNoCase(std::string_view a, std::string_view b);

// Upper-case copy, used as a lookup key.
std::string FoldedKey(std::string_view text);

// Lower-case copy (ASCII letters only).
std::string ToLowerAscii(std::string_view text);

// Text without leading and trailing blanks and tabs.
std::string_view Trim(std::string_view text);

}  // namespace platform
