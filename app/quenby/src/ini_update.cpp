/*
 * Merges one INI file into another key by key. UpdateIniFile first reads both files whole, which
 * tells a missing target from an unreadable one, then walks the sections and keys that Names lists
 * and writes the values that differ.
 */
#include "ini_update.h"

#include <platform/files.h>
#include <platform/profile.h>

#include <vector>

namespace quenby {

namespace {

// The names a profile listing gives: each ended by a zero, the list by a second one.
std::vector<std::string> Names(const char *section, const std::string &file) {
  std::vector<char> buffer(64 * 1024);
  const std::uint32_t n = platform::GetPrivateProfileString(
      section, nullptr, "", buffer.data(), static_cast<std::uint32_t>(buffer.size()), file.c_str());
  std::vector<std::string> names;
  // For "ab", zero, "c", zero the names start at 0 and 3. An empty name or the end of the `n`
  // characters stops the walk.
  for (std::uint32_t at = 0; at < n && buffer[at] != '\0';) {
    names.emplace_back(buffer.data() + at);
    at += static_cast<std::uint32_t>(names.back().size()) + 1;
  }
  return names;
}

} // namespace

bool UpdateIniFile(const std::string &made, const std::string &target, std::string &error) {
  std::string text;
  if (platform::ReadWholeFile(made, text, &error) != platform::ReadResult::Ok) {
    error = made + ": " + error;
    return false;
  }
  std::string existing;
  switch (platform::ReadWholeFile(target, existing, &error)) {
  // The whole text is written at once, so the new file also has the comments of `made`.
  case platform::ReadResult::Missing:
    if (!platform::ReplaceFile(target, text, &error)) {
      error = target + ": " + error;
      return false;
    }
    return true;
  case platform::ReadResult::Failed:
    error = target + ": " + error;
    return false;
  case platform::ReadResult::Ok:
    break;
  }
  for (const std::string &section : Names(nullptr, made)) {
    for (const std::string &key : Names(section.c_str(), made)) {
      const std::string value = platform::ReadProfileString(made, section, key);
      // A key that is not there reads as a value no key holds.
      if (platform::ReadProfileString(target, section, key, "\n") == value) {
        continue;
      }
      if (!platform::WriteProfileValue(target, section, key, value)) {
        error = target + ": [" + section + "] " + key + " could not be written";
        return false;
      }
    }
  }
  return true;
}

} // namespace quenby
