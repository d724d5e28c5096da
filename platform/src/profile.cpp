/*
 * Reads and writes INI files in the manner of the Windows private profile calls. Load parses a
 * file into lines that keep their text and line end, so Render returns untouched lines unchanged.
 * Lookups go through Sections and Find, which ignore case. Writing checks the names, edits the
 * parsed lines and hands the rendered text to ReplaceFile; the functions at the end adapt strings
 * and numbers to the same calls. Nothing is cached between calls.
 */
#include "platform/profile.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace platform {
namespace {

enum class LineKind { Other, Section, Key };

// Classify derives kind, name and value from text. Render uses only text and end, so a change made
// to value alone would not reach the file.
struct Line {
  std::string text;  // without its line end
  std::string end;   // "\r\n", "\n" or "" for a last line without one
  LineKind kind = LineKind::Other;
  std::string name;  // section or key name, trimmed
  std::string value;  // key value, trimmed and unquoted
};

// Removes one matching pair of quotes; a single quote character or an unequal pair stays as it is.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

void Classify(Line& line) {
  const std::string_view t = Trim(line.text);
  // Blank lines and comments stay Other: they are kept on writing but not found by a lookup.
  if (t.empty() || t.front() == ';') return;
  if (t.front() == '[') {
    std::string_view inner = t.substr(1);
    const auto close = inner.find(']');
    // Text after the bracket is ignored, so "[a] x" is section "a"; without a closing bracket the
    // name runs to the end of the line.
    if (close != std::string_view::npos) inner = inner.substr(0, close);
    line.kind = LineKind::Section;
    line.name = std::string(Trim(inner));
    return;
  }
  // The first equals sign splits the line: "k=a=b" has the value "a=b". A line without one stays
  // Other.
  const auto eq = t.find('=');
  if (eq == std::string_view::npos) return;
  line.kind = LineKind::Key;
  line.name = std::string(Trim(t.substr(0, eq)));
  line.value = std::string(Unquote(Trim(t.substr(eq + 1))));
}

struct Profile {
  std::vector<Line> lines;
  std::string newline = "\r\n";

  void Parse(const std::string& data) {
    std::size_t pos = 0;
    bool first = true;
    while (pos < data.size()) {
      const auto lf = data.find('\n', pos);
      Line line;
      if (lf == std::string::npos) {
        line.text = data.substr(pos);
        pos = data.size();
      } else {
        std::size_t stop = lf;
        // The stop > pos test keeps an empty line from looking at the character before its own
        // start.
        if (stop > pos && data[stop - 1] == '\r') {
          --stop;
          line.end = "\r\n";
        } else {
          line.end = "\n";
        }
        line.text = data.substr(pos, stop - pos);
        pos = lf + 1;
        // The first line end sets the style for lines added later; the other lines keep their own.
        if (first) newline = line.end;
        first = false;
      }
      Classify(line);
      lines.push_back(std::move(line));
    }
  }

  std::string Render() const {
    std::string out;
    for (const Line& line : lines) {
      out += line.text;
      out += line.end;
    }
    return out;
  }

  // Index range [begin, end) of the key lines of each section named `section`.
  std::vector<std::pair<std::size_t, std::size_t>> Sections(std::string_view section) const {
    // begin is the header line itself, so callers start at begin + 1. A header at 0, keys at 1 and
    // 2 and the next header at 3 give (0, 3).
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].kind != LineKind::Section || !EqualsNoCase(lines[i].name, section)) continue;
      std::size_t end = i + 1;
      while (end < lines.size() && lines[end].kind != LineKind::Section) ++end;
      out.emplace_back(i, end);
      // The loop's ++i then lands on the next header.
      i = end - 1;
    }
    return out;
  }

  // The first match in file order wins. The pointer leads into lines, so it is lost once lines are
  // added or removed.
  const Line* Find(std::string_view section, std::string_view key) const {
    for (auto [begin, end] : Sections(section))
      for (std::size_t i = begin + 1; i < end; ++i)
        if (lines[i].kind == LineKind::Key && EqualsNoCase(lines[i].name, key)) return &lines[i];
    return nullptr;
  }
};

std::optional<Profile> Load(const char* file) {
  Profile profile;
  if (!file) return std::nullopt;
  std::string data;
  const ReadResult r = ReadWholeFile(file, data);
  // A missing file gives an empty profile, not a failure, so lookups in it end in the default.
  if (r == ReadResult::Failed) return std::nullopt;
  profile.Parse(data);
  return profile;
}

// Copies a list of terminated names, cut to fit as the Windows calls do.
std::uint32_t CopyList(const std::vector<std::string>& names, char* buffer, std::uint32_t size) {
  if (!buffer || size == 0) return 0;
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  std::uint32_t used = 0;
  for (const std::string& name : names) {
    for (char c : name) {
      // Keeps two bytes for the closing zeros. With size 6, "ab" and "cd" become a, b, 0, c, 0, 0
      // and the result is 4, which is size - 2.
      if (used + 2 >= size) {
        buffer[used] = '\0';
        buffer[used + 1] = '\0';
        return size - 2;
      }
      buffer[used++] = c;
    }
    if (used + 2 >= size) {
      buffer[used] = '\0';
      buffer[used + 1] = '\0';
      return size - 2;
    }
    buffer[used++] = '\0';
  }
  buffer[used] = '\0';
  // The final zero is not counted: "ab" and "cd" in a large buffer return 6.
  return used;
}

std::uint32_t CopyValue(std::string_view value, char* buffer, std::uint32_t size) {
  if (!buffer || size == 0) return 0;
  // Leaves room for the zero: "hello" with size 4 is stored as "hel" and returns 3. The test for
  // size 0 above keeps size - 1 from wrapping.
  const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(value.size(), size - 1));
  if (n > 0) std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return n;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* def,
                                      char* buffer, std::uint32_t size, const char* file) {
  std::optional<Profile> profile = Load(file);
  // A null section asks for the section names, each listed once in its first spelling.
  if (profile && !section) {
    std::vector<std::string> names;
    for (const Line& line : profile->lines)
      if (line.kind == LineKind::Section &&
          std::none_of(names.begin(), names.end(), [&](const std::string& n) { return EqualsNoCase(n, line.name); }))
        names.push_back(line.name);
    return CopyList(names, buffer, size);
  }
  if (profile && !key) {
    std::vector<std::string> names;
    // A null key asks for the key names; sections of the same name are joined and repeated keys
    // stay repeated.
    for (auto [begin, end] : profile->Sections(section))
      for (std::size_t i = begin + 1; i < end; ++i)
        if (profile->lines[i].kind == LineKind::Key) names.push_back(profile->lines[i].name);
    return CopyList(names, buffer, size);
  }
  if (profile && section && key) {
    // A key that is present but empty returns an empty text, not the default.
    if (const Line* line = profile->Find(section, key)) return CopyValue(line->value, buffer, size);
  }
  // Also reached when the file could not be read, even if a list of names was asked for. Trailing
  // spaces of the default are cut.
  std::string_view fallback = def ? def : "";
  const auto last = fallback.find_last_not_of(' ');
  fallback = last == std::string_view::npos ? std::string_view{} : fallback.substr(0, last + 1);
  return CopyValue(fallback, buffer, size);
}

int GetPrivateProfileInt(const char* section, const char* key, int def, const char* file) {
  if (!section || !key) return def;
  std::optional<Profile> profile = Load(file);
  if (!profile) return def;
  const Line* line = profile->Find(section, key);
  // Unlike the string call, an empty value gives the default here.
  if (!line || line->value.empty()) return def;
  std::string_view v = line->value;
  std::size_t i = 0;
  while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
  long long n = 0;
  // Stops at the first other character, so "12abc" gives 12, and a value without leading digits
  // gives 0 instead of def.
  while (i < v.size() && v[i] >= '0' && v[i] <= '9') {
    n = n * 10 + (v[i++] - '0');
    if (n > 0xFFFFFFFFLL) n = 0xFFFFFFFFLL;  // wraps as the 32-bit call does beyond this
  }
  // Goes through 32 unsigned bits, so both "-1" and "4294967295" come out as -1.
  const auto bits = static_cast<std::uint32_t>(negative ? -n : n);
  return static_cast<int>(bits);
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file) {
  if (!section || !file) return false;
  const std::string_view sec = Trim(section);
  // Refuses names that would not read back the same: a bracket ends the name early and a line
  // break would start another line.
  if (sec.empty() || HasLineBreak(sec) || sec.find(']') != std::string_view::npos) return false;
  std::string_view k;
  if (key) {
    k = Trim(key);
    // An equals sign would move the split, and a leading bracket or semicolon would make Classify
    // see a section or a comment.
    if (k.empty() || HasLineBreak(k) || k.find('=') != std::string_view::npos || k.front() == '[' ||
        k.front() == ';')
      return false;
  }
  if (value && HasLineBreak(value)) return false;

  std::string data;
  const ReadResult read = ReadWholeFile(file, data);
  // Going on after a failed read would replace the file with just the new entry. A missing file is
  // fine and starts out empty.
  if (read == ReadResult::Failed) return false;
  Profile profile;
  profile.Parse(data);
  const auto sections = profile.Sections(sec);
  bool changed = false;

  if (!key) {  // delete the section
    // Works from the back so that the remaining ranges stay right: with (2, 5) and (8, 10),
    // erasing the second leaves the first in place.
    for (auto it = sections.rbegin(); it != sections.rend(); ++it)
      profile.lines.erase(profile.lines.begin() + static_cast<std::ptrdiff_t>(it->first),
                          profile.lines.begin() + static_cast<std::ptrdiff_t>(it->second));
    changed = !sections.empty();
  } else if (!value) {  // delete the key
    // Removes each repeat of the key in all sections of this name, again from the back. For a
    // range (0, 3), i takes 2 and then 1, so the header stays.
    for (auto it = sections.rbegin(); it != sections.rend(); ++it)
      for (std::size_t i = it->second; i-- > it->first + 1;)
        if (profile.lines[i].kind == LineKind::Key && EqualsNoCase(profile.lines[i].name, k)) {
          profile.lines.erase(profile.lines.begin() + static_cast<std::ptrdiff_t>(i));
          changed = true;
        }
  } else {
    Line fresh;
    // The value is stored without added quotes, so outer spaces are trimmed when it is read back.
    fresh.text = std::string(k) + "=" + value;
    fresh.end = profile.newline;
    Classify(fresh);
    Line* existing = nullptr;
    for (auto [begin, end] : sections) {
      for (std::size_t i = begin + 1; i < end && !existing; ++i)
        if (profile.lines[i].kind == LineKind::Key && EqualsNoCase(profile.lines[i].name, k))
          existing = &profile.lines[i];
      if (existing) break;
    }
    if (existing) {
      // A last line without a line end gets one when its key is rewritten.
      fresh.end = existing->end.empty() ? profile.newline : existing->end;
      // Compares whole lines: "K = 1" differs from "k=1" and is rewritten in the caller's
      // spelling, while an equal line causes no write.
      if (existing->text != fresh.text) {
        *existing = std::move(fresh);
        changed = true;
      }
    } else if (!sections.empty()) {
      // After the section's last non-blank line.
      std::size_t at = sections.front().second;
      while (at > sections.front().first + 1 && Trim(profile.lines[at - 1].text).empty()) --at;
      // The line before may be the last of the file and lack a line end; the new key would then
      // run on from it.
      if (profile.lines[at - 1].end.empty()) profile.lines[at - 1].end = profile.newline;
      profile.lines.insert(profile.lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(fresh));
      changed = true;
    } else {
      if (!profile.lines.empty()) {
        if (profile.lines.back().end.empty()) profile.lines.back().end = profile.newline;
        // Sets the new section off with a blank line unless the file already ends with one.
        if (!Trim(profile.lines.back().text).empty()) {
          Line blank;
          blank.end = profile.newline;
          profile.lines.push_back(std::move(blank));
        }
      }
      Line header;
      header.text = "[" + std::string(sec) + "]";
      header.end = profile.newline;
      Classify(header);
      profile.lines.push_back(std::move(header));
      profile.lines.push_back(std::move(fresh));
      changed = true;
    }
  }
  // Deleting something absent, or storing what is already there, succeeds without touching the
  // file.
  if (!changed) return true;
  return ReplaceFile(file, profile.Render());
}

// Returns the value whole, with no buffer to cut it, and trims the default as the buffer call
// does.
std::string ReadProfileString(const std::string& file, std::string_view section, std::string_view key,
                              std::string_view def) {
  std::optional<Profile> profile = Load(file.c_str());
  if (profile)
    if (const Line* line = profile->Find(section, key)) return line->value;
  const auto last = def.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string{} : std::string(def.substr(0, last + 1));
}

int ReadProfileInt(const std::string& file, std::string_view section, std::string_view key, int def) {
  // The views need not end in a zero, so they are copied into strings for the call.
  return GetPrivateProfileInt(std::string(section).c_str(), std::string(key).c_str(), def, file.c_str());
}

bool WriteProfileValue(const std::string& file, std::string_view section, std::string_view key,
                       std::string_view value) {
  // The value is never null here, so an empty one writes "key=" and does not delete the key.
  return WritePrivateProfileString(std::string(section).c_str(), std::string(key).c_str(),
                                   std::string(value).c_str(), file.c_str());
}

bool WriteProfileInt(const std::string& file, std::string_view section, std::string_view key, int value) {
  return WriteProfileValue(file, section, key, std::to_string(value));
}

bool DeleteProfileKey(const std::string& file, std::string_view section, std::string_view key) {
  // The null value selects deletion. An empty key is refused, so it cannot turn into deleting the
  // section.
  return WritePrivateProfileString(std::string(section).c_str(), std::string(key).c_str(), nullptr, file.c_str());
}

bool DeleteProfileSection(const std::string& file, std::string_view section) {
  return WritePrivateProfileString(std::string(section).c_str(), nullptr, nullptr, file.c_str());
}

}  // namespace platform
