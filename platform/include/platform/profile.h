#pragma once
// Profile (INI) files with the semantics of the Windows private-profile calls:
// sections and keys compare case-insensitively, values are trimmed and lose one
// pair of enclosing quotes, writes keep every other line (comments included)
// and replace the file atomically. Text is Windows-1252 bytes.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Copies the value of `key` in `section` into `buffer` of `size` bytes,
// always terminated, and answers the number of bytes copied without the
// terminator. A missing key copies `def` (trailing blanks removed; null is
// ""). A value that does not fit is cut to size - 1 bytes.
// A null `section` lists the section names, a null `key` the keys of the
// section: each name terminated, the list ended by a second terminator; a
// list that does not fit is cut and answers size - 2.
std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* def,
                                      char* buffer, std::uint32_t size, const char* file);

// The value of `key` read as a signed decimal number (leading blanks, an
// optional sign, digits; anything else stops the number, no digits read 0).
// A missing or empty value answers `def`.
int GetPrivateProfileInt(const char* section, const char* key, int def, const char* file);

// Sets `key` in `section` to `value`, adding the section or key when missing
// and creating the file when needed. A null `value` deletes the key, a null
// `key` deletes the whole section. Answers false when the file could not be
// written (it is then left as it was) or when a name or value would break
// the file's layout (a line break, "=" in a key, "]" in a section).
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file);

// Convenience forms for C++ callers.
std::string ReadProfileString(const std::string& file, std::string_view section, std::string_view key,
                              std::string_view def = {});
int ReadProfileInt(const std::string& file, std::string_view section, std::string_view key, int def);
bool WriteProfileValue(const std::string& file, std::string_view section, std::string_view key,
                       std::string_view value);
bool WriteProfileInt(const std::string& file, std::string_view section, std::string_view key, int value);
bool DeleteProfileKey(const std::string& file, std::string_view section, std::string_view key);
bool DeleteProfileSection(const std::string& file, std::string_view section);

}  // namespace platform
