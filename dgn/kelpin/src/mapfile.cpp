// The map configuration file: eight sections, four per direction, read into the map
// object and written back from it.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <strings.h>

#include "corvex.h"
#include "maps.h"
#include "platform/files.h"

namespace kelpin {
namespace {

constexpr const char *kOutColour = "[DN to DGN Color Map]";
constexpr const char *kOutLayer = "[DN to DGN Layer Map]";
constexpr const char *kOutLinetype = "[DN to DGN Linetype Map]";
constexpr const char *kOutFont = "[DN to DGN Font Map]";
constexpr const char *kInColour = "[DGN to DN Color Map]";
constexpr const char *kInLayer = "[DGN to DN Layer Map]";
constexpr const char *kInLinetype = "[DGN to DN Linetype Map]";
constexpr const char *kInFont = "[DGN to DN Font Map]";

constexpr int kPiece = 127;     // lines are read 126 characters at a time
constexpr size_t kNameKey = 16; // longest layer or linetype key
constexpr size_t kFontKey = 10; // longest font key
constexpr int32_t kNoLinetype = 32768;
constexpr int32_t kByLayer = 255;

// Reads a file, or a text held in memory, in pieces; a piece continues a line when the one
// before had no line end. A file is read whole when it is opened.
class Pieces {
public:
  explicit Pieces(const std::string &path) {
    open_ = ReadWhole(path, &owned_, &failed_);
    bytes_ = owned_;
  }
  // Reads the file into *bytes; false when it cannot be opened.
  static bool ReadWhole(const std::string &path, std::string *bytes, bool *failed) {
    std::FILE *file = std::fopen(path.c_str(), "r");
    if (!file)
      return false;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
      bytes->append(buffer, n);
    *failed = std::ferror(file) != 0;
    std::fclose(file);
    return true;
  }
  // The text as if it were a file's bytes.
  struct Text {
    std::string_view bytes;
  };
  explicit Pieces(Text text) : bytes_(text.bytes), open_(true) {}
  Pieces(const Pieces &) = delete;
  Pieces &operator=(const Pieces &) = delete;

  bool IsOpen() const { return open_; }
  // True once a piece ran into the end (as a file's end-of-file mark).
  bool AtEnd() const { return atEnd_; }
  bool Failed() const { return failed_; }
  // The next piece in text(); false at the end. The line end is found by the bytes read,
  // so a NUL byte inside a line does not make the next line a piece of it.
  bool Next() {
    startsLine_ = atLineStart_;
    const size_t left = bytes_.size() - read_;
    const size_t most = std::min(left, static_cast<size_t>(kPiece - 1));
    const void *end = std::memchr(bytes_.data() + read_, '\n', most);
    size_t size = most;
    if (end)
      size = static_cast<size_t>(static_cast<const char *>(end) - (bytes_.data() + read_)) + 1;
    else if (most < static_cast<size_t>(kPiece - 1))
      atEnd_ = true; // the piece stopped at the end of the bytes
    if (size)
      std::memcpy(text_, bytes_.data() + read_, size);
    read_ += size;
    size_ = static_cast<int>(size);
    text_[size_] = '\0';
    if (size_ == 0)
      return false;
    atLineStart_ = text_[size_ - 1] == '\n';
    return true;
  }
  const char *text() const { return text_; }
  // Every byte of the piece, NUL bytes too: what a rewrite copies.
  std::string_view bytes() const { return {text_, static_cast<size_t>(size_)}; }
  bool StartsLine() const { return startsLine_; }
  bool EndsLine() const { return atLineStart_; }
  // Where the next piece starts; the bytes from one such place to another.
  size_t Offset() const { return read_; }
  std::string_view Between(size_t from, size_t to) const { return bytes_.substr(from, to - from); }
  // Passes over what is left of the line and every line after it that does not start with
  // `first`: the next piece is the start of such a line, or the end.
  void SkipToLine(char first) {
    size_t at = read_;
    if (!atLineStart_) {
      const size_t end = bytes_.find('\n', at);
      at = end == std::string_view::npos ? bytes_.size() : end + 1;
    }
    while (at < bytes_.size() && bytes_[at] != first) {
      const size_t end = bytes_.find('\n', at);
      at = end == std::string_view::npos ? bytes_.size() : end + 1;
    }
    read_ = at;
    atLineStart_ = true;
  }
  // The bytes not read yet, which are then read.
  std::string_view TakeRest() {
    const std::string_view rest = bytes_.substr(read_);
    read_ = bytes_.size();
    atEnd_ = true;
    size_ = 0;
    return rest;
  }

private:
  std::string owned_;
  std::string_view bytes_;
  size_t read_ = 0;
  bool open_ = false, failed_ = false, atEnd_ = false;
  char text_[kPiece] = {};
  int size_ = 0;
  bool atLineStart_ = true;
  bool startsLine_ = true;
};

bool IsHeader(const char *line, const char *header) {
  return strncasecmp(line, header, std::strlen(header)) == 0;
}

bool IsLineEnd(const char *line) {
  return line[0] == '\0' || line[0] == '\n' || (line[0] == '\r' && (line[1] == '\n' || !line[1]));
}

// A line that the reader passes over inside a section: a comment or an empty line.
bool IsPassedOver(const char *line) { return line[0] == ';' || IsLineEnd(line); }

// The decimal integer at the start (blanks before it allowed), 0 when there is none.
int32_t LeadingInt(const char *text, const char **end = nullptr) {
  char *stop = nullptr;
  errno = 0;
  const long value = std::strtol(text, &stop, 10);
  if (end)
    *end = stop;
  return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

std::string Trimmed(const std::string &text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos)
    return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// "index=value": the index, and the text after the character that follows it.
int32_t IndexAndRest(const char *line, const char **rest) {
  const char *end = line;
  const int32_t index = LeadingInt(line, &end);
  *rest = *end ? end + 1 : end;
  return index;
}

// The key before the first "=", as it stands; none without "=".
std::optional<std::string> KeyOf(const char *line) {
  const char *equals = std::strchr(line, '=');
  if (!equals)
    return std::nullopt;
  return std::string(line, static_cast<size_t>(equals - line));
}

const char *ValueOf(const char *line) { return std::strchr(line, '=') + 1; }

int32_t LayerIndex(const std::string &name) {
  int32_t index = -1;
  if (name.size() > kNameKey || DN_GetLayerIndex(name.c_str(), &index) != 0)
    return -1;
  return index;
}

int32_t LinetypeIndex(const std::string &name) {
  int32_t index = kNoLinetype;
  if (name.size() > kNameKey || DN_GetLinetypeIndex(name.c_str(), &index) != 0)
    return kNoLinetype;
  return index;
}

int32_t FontIndex(const std::string &name) {
  int32_t index = -1;
  if (DN_FontFileFindIndex(0, name.c_str(), &index) != 0)
    return -1;
  return index;
}

int32_t FontCount() {
  int32_t count = 0;
  return DN_GetNumberFonts(&count) == 0 ? std::max(count, 0) : 0;
}

void Store(std::vector<int32_t> &table, int32_t index, int32_t value) {
  if (index >= 0 && index < static_cast<int32_t>(table.size()))
    table[static_cast<size_t>(index)] = value;
}

// The map file where the search finds it, read once for all its sections; none without a
// path or when it cannot be opened.
std::optional<std::string> ReadMapFile(const char *path) {
  std::string bytes;
  bool failed = false;
  if (!path || !Pieces::ReadWhole(cfg_FoundPath(path), &bytes, &failed))
    return std::nullopt;
  return bytes;
}

// Reads the section's entries; false when the file or the section is missing, so the
// caller applies the default.
bool ReadSection(const std::optional<std::string> &file, const char *header,
                 const std::function<void(const char *)> &entry) {
  if (!file)
    return false;
  Pieces in(Pieces::Text{*file});
  bool found = false;
  while (!found) {
    in.SkipToLine('[');
    if (!in.Next())
      break;
    found = IsHeader(in.text(), header);
  }
  if (!found || in.AtEnd())
    return false;
  // A line longer than a piece counts by its first piece, as the writer keeps or drops it
  // whole: the rest of a comment is no entry, nor is a "[" in it the section's end.
  while (in.Next()) {
    if (!in.StartsLine() || IsPassedOver(in.text()))
      continue;
    if (in.text()[0] == '[')
      break;
    entry(in.text());
  }
  return true;
}

void ReadColours(const std::optional<std::string> &file, const char *header,
                 std::vector<int32_t> &table) {
  const bool found = ReadSection(file, header, [&](const char *line) {
    const char *rest = nullptr;
    const int32_t index = IndexAndRest(line, &rest);
    Store(table, index, LeadingInt(rest));
  });
  if (!found)
    for (size_t i = 0; i < table.size(); ++i)
      table[i] = static_cast<int32_t>(i);
}

// ---- Writing

struct SectionText {
  const char *header;
  bool mayStartFile;                      // the colour writers start a new file
  std::string entries;                    // the map's entry lines
  std::function<bool(const char *)> keep; // an old entry line that stays
};

// Entry lines "key=value", numbers written as printf's "%d" writes them.
void Append(std::string &text, int32_t value) {
  char digits[12];
  text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}
void Append(std::string &text, std::string_view name) { text += name; }
template <class Key, class Value> void AppendEntry(std::string &text, Key key, Value value) {
  Append(text, key);
  text += '=';
  Append(text, value);
  text += '\n';
}

// The text read from `in` with the section replaced or appended, in *text.
int RewriteSection(Pieces &in, const SectionText &section, std::string *text) {
  std::string &out = *text;
  out.clear();
  if (!in.IsOpen()) {
    if (!section.mayStartFile)
      return -1;
    out = std::string(section.header) + "\n" + section.entries;
    return 0;
  }
  // What comes before the header is copied as it stands, as is all after the section.
  bool found = false;
  size_t header = 0;
  while (!found) {
    in.SkipToLine('[');
    header = in.Offset();
    if (!in.Next())
      break;
    found = IsHeader(in.text(), section.header);
  }
  out = in.Between(0, found ? header : in.Offset());
  if (found) {
    out += in.bytes();
    while (!in.EndsLine() && in.Next())
      out += in.bytes();
    if (out.back() != '\n')
      out += '\n';
    out += section.entries;
    bool copyLine = true;
    while (in.Next()) {
      const char *text = in.text();
      if (in.StartsLine()) {
        if (text[0] == '[') {
          out += in.bytes();
          out += in.TakeRest();
          break;
        }
        copyLine = IsPassedOver(text) || section.keep(text);
      }
      if (copyLine)
        out += in.bytes();
    }
  } else {
    if (!out.empty() && out.back() != '\n')
      out += '\n';
    out += std::string(section.header) + "\n" + section.entries;
  }
  return in.Failed() ? -1 : 0;
}

std::string LayerName(int32_t index) {
  char name[64] = "";
  DN_GetLayerName(index, name);
  return name;
}

std::string LinetypeName(int32_t index) {
  char name[64] = "";
  DN_GetLinetypeName(index, name);
  return name;
}

std::string FontName(int32_t index) {
  char name[64] = "";
  DN_FontFileGetName(index, 0, name);
  return name;
}

std::string ColourEntries(const std::vector<int32_t> &table) {
  std::string text;
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i] != -1)
      AppendEntry(text, static_cast<int32_t>(i), table[i]);
  return text;
}

// Entries "index=name" of the in-direction tables, for entries that are not negative.
template <class Name> std::string InNameEntries(const std::vector<int32_t> &table, Name &&name) {
  std::string text;
  std::map<int32_t, std::string> names; // each name asked for once
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i] >= 0) {
      auto [at, added] = names.try_emplace(table[i]);
      if (added)
        at->second = name(table[i]);
      AppendEntry(text, static_cast<int32_t>(i), std::string_view(at->second));
    }
  return text;
}

// An old in-direction entry stays when its index has no entry of the map.
std::function<bool(const char *)> KeepUnsetIndex(const std::vector<int32_t> &table) {
  return [&table](const char *line) {
    const int32_t index = LeadingInt(line);
    return index < 0 || index >= static_cast<int32_t>(table.size()) ||
           table[static_cast<size_t>(index)] < 0;
  };
}

std::vector<SectionText> OutSections(const DgnMaps &maps) {
  std::vector<SectionText> sections;
  sections.push_back(
      {kOutColour, true, ColourEntries(maps.outColour), [](const char *) { return false; }});

  std::string layers;
  for (size_t i = 0; i < maps.outLayer.size(); ++i) {
    const OutLayer &e = maps.outLayer[i];
    if (e.level == -1)
      continue;
    char line[96];
    std::snprintf(line, sizeof line, "%s=%d, %d, %d\n", LayerName(static_cast<int32_t>(i)).c_str(),
                  static_cast<int>(e.level), static_cast<int>(e.style), static_cast<int>(e.weight));
    layers += line;
  }
  sections.push_back({kOutLayer, false, layers, [&maps](const char *line) {
                        const auto key = KeyOf(line);
                        const int32_t index = key ? LayerIndex(*key) : -1;
                        return index < 0 || index >= static_cast<int32_t>(maps.outLayer.size());
                      }});

  std::string linetypes;
  for (size_t i = 0; i < maps.outLinetype.size(); ++i)
    if (maps.outLinetype[i] != -1)
      AppendEntry(linetypes, std::string_view(LinetypeName(static_cast<int32_t>(i))),
                  maps.outLinetype[i]);
  sections.push_back({kOutLinetype, false, linetypes, [&maps](const char *line) {
                        const auto key = KeyOf(line);
                        const int32_t index = key ? LinetypeIndex(*key) : kNoLinetype;
                        if (index == kByLayer)
                          return false;
                        return index < 0 || index >= static_cast<int32_t>(maps.outLinetype.size());
                      }});

  std::string fonts;
  const size_t loaded = std::min(maps.outFont.size(), static_cast<size_t>(FontCount()));
  for (size_t i = 0; i < loaded; ++i)
    if (maps.outFont[i] != -1)
      AppendEntry(fonts, std::string_view(FontName(static_cast<int32_t>(i))), maps.outFont[i]);
  sections.push_back({kOutFont, false, fonts, [&maps](const char *line) {
                        const auto key = KeyOf(line);
                        const int32_t index = key && key->size() <= kFontKey ? FontIndex(*key) : -1;
                        return index < 0 || index >= static_cast<int32_t>(maps.outFont.size());
                      }});
  return sections;
}

std::vector<SectionText> InSections(const DgnMaps &maps) {
  std::vector<SectionText> sections;
  sections.push_back(
      {kInColour, true, ColourEntries(maps.inColour), [](const char *) { return false; }});
  sections.push_back(
      {kInLayer, false, InNameEntries(maps.inLayer, LayerName), KeepUnsetIndex(maps.inLayer)});
  sections.push_back({kInLinetype, false, InNameEntries(maps.inLinetype, LinetypeName),
                      KeepUnsetIndex(maps.inLinetype)});
  sections.push_back(
      {kInFont, false, InNameEntries(maps.inFont, FontName), KeepUnsetIndex(maps.inFont)});
  return sections;
}

} // namespace

std::string cfg_FoundPath(const char *path) {
  if (!path)
    return {};
  char found[256] = "";
  if (std::strlen(path) < sizeof found && V5_FindFile(path, found, 1, nullptr, nullptr) == 1)
    return found;
  return path;
}

void cfg_ReadOut(DgnMaps &maps, const char *path) {
  const std::optional<std::string> file = ReadMapFile(path);
  ReadColours(file, kOutColour, maps.outColour);

  if (!ReadSection(file, kOutLayer, [&](const char *line) {
        const auto key = KeyOf(line);
        const int32_t index = key ? LayerIndex(*key) : -1;
        if (index < 0 || index >= static_cast<int32_t>(maps.outLayer.size()))
          return;
        // Level, style and weight in up to three comma-separated pieces; a value not
        // given keeps the default's.
        int32_t values[3] = {1, 0, 1};
        const char *piece = ValueOf(line);
        for (int32_t &value : values) {
          value = LeadingInt(piece);
          piece = std::strchr(piece, ',');
          if (!piece)
            break;
          ++piece;
        }
        maps.outLayer[static_cast<size_t>(index)] = {values[0], values[1], values[2]};
      }))
    std::fill(maps.outLayer.begin(), maps.outLayer.end(), OutLayer{1, 0, 1});

  if (!ReadSection(file, kOutLinetype, [&](const char *line) {
        const auto key = KeyOf(line);
        if (!key)
          return; // a line without "=" is no entry
        const int32_t index = LinetypeIndex(*key);
        if (index != kByLayer)
          Store(maps.outLinetype, index, LeadingInt(ValueOf(line)));
      }))
    std::fill(maps.outLinetype.begin(), maps.outLinetype.end(), 0);

  if (!ReadSection(file, kOutFont, [&](const char *line) {
        const auto key = KeyOf(line);
        if (key && key->size() <= kFontKey)
          Store(maps.outFont, FontIndex(*key), LeadingInt(ValueOf(line)));
      })) {
    const size_t loaded = std::min(maps.outFont.size(), static_cast<size_t>(FontCount()));
    for (size_t i = 0; i < loaded; ++i)
      maps.outFont[i] = static_cast<int32_t>(i);
  }
}

void cfg_ReadIn(DgnMaps &maps, const char *path) {
  const std::optional<std::string> file = ReadMapFile(path);
  ReadColours(file, kInColour, maps.inColour);

  if (!ReadSection(file, kInLayer, [&](const char *line) {
        const char *rest = nullptr;
        const int32_t index = IndexAndRest(line, &rest);
        Store(maps.inLayer, index, std::max(LayerIndex(WithoutLineEnd(rest)), 0));
      })) {
    char name[64] = "";
    int32_t current = 0;
    if (DN_GetCurrentLayer(name) != 0 || DN_GetLayerIndex(name, &current) != 0)
      current = 0;
    std::fill(maps.inLayer.begin(), maps.inLayer.end(), current);
  }

  if (!ReadSection(file, kInLinetype, [&](const char *line) {
        const char *rest = nullptr;
        const int32_t index = IndexAndRest(line, &rest);
        const int32_t linetype = LinetypeIndex(Trimmed(WithoutLineEnd(rest)));
        Store(maps.inLinetype, index, linetype == kNoLinetype || linetype < 0 ? 0 : linetype);
      }))
    std::fill(maps.inLinetype.begin(), maps.inLinetype.end(), 0);

  if (!ReadSection(file, kInFont, [&](const char *line) {
        const char *rest = nullptr;
        const int32_t index = IndexAndRest(line, &rest);
        Store(maps.inFont, index, std::max(FontIndex(Trimmed(WithoutLineEnd(rest))), 0));
      }))
    std::fill(maps.inFont.begin(), maps.inFont.end(), 0);
}

int cfg_Write(const DgnMaps &maps, const char *path) {
  if (!path || !*path)
    return -1;
  const std::vector<SectionText> sections =
      maps.direction == Direction::Out ? OutSections(maps) : InSections(maps);
  // The first section reads the file where the search finds it; the later ones read what
  // the one before made, so no section's entries are lost. The file is replaced once, with
  // every section, or not at all.
  std::string text;
  for (size_t i = 0; i < sections.size(); ++i) {
    std::string out;
    int status = 0;
    if (i == 0) {
      Pieces in(cfg_FoundPath(path));
      status = RewriteSection(in, sections[i], &out);
    } else {
      Pieces in(Pieces::Text{text});
      status = RewriteSection(in, sections[i], &out);
    }
    if (status != 0)
      return -1;
    text = std::move(out);
  }
  return sections.empty() || platform::ReplaceFile(path, text) ? 0 : -1;
}

} // namespace kelpin
