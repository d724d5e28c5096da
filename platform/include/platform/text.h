#pragma once
// Byte-text helpers shared by the platform services. Text is Windows-1252.

#include "platform/export.h"
#include <string>
#include <string_view>

namespace platform {

// Upper-case form of one Windows-1252 byte.
PLATFORM_API char FoldCase(char c);

// Case-insensitive comparison of two Windows-1252 texts.
PLATFORM_API bool EqualsNoCase(std::string_view a, std::string_view b);

// Upper-case copy, used as a lookup key.
PLATFORM_API std::string FoldedKey(std::string_view text);

// Lower-case copy (ASCII letters only).
PLATFORM_API std::string ToLowerAscii(std::string_view text);

// Text without leading and trailing blanks and tabs.
PLATFORM_API std::string_view Trim(std::string_view text);

}  // namespace platform
