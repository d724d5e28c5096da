// Reading and updating the coordinate-system dictionaries.
#include "edit/cs_dict.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "core/runtime/engine.h"
#include "core/runtime/path.h"
#include "platform/files.h"

namespace {

// Reads, looks up and rewrites text dictionaries of "[KEY]" entries. A lookup walks the file
// afresh through ForEachLine, collects one entry's fields as strings in FindEntry, then turns them
// into a typed definition that reaches the caller only when the checks have passed. A write
// validates first, formats a complete block and hands it to PutBlock, which rebuilds the whole
// file and renames it into place. Both paths depend on the directory that csdict_Directory finds
// once and keeps in two globals until csdict_Reset. Entries are not cached, so a lookup sees what
// was written before it.
constexpr const char *kDirectoryName = "voruze.dir/";
constexpr const char *kProbeFile = "Coordsys";
// Indexed by CsDictKind, so the order must follow the enum's values.
constexpr const char *kFileNames[3] = {"Ellipsoid", "Datum", "Coordsys"};
// Field names of a system's eleven numbers, in their stored order.
constexpr const char *kNumbers[11] = {"origin_longitude",
                                      "origin_latitude",
                                      "false_easting",
                                      "false_northing",
                                      "scale_reduction",
                                      "n6",
                                      "n7",
                                      "n8",
                                      "n9",
                                      "n10",
                                      "n11"};

// Set once a search has run, even a failed one: an empty g_directory then means that none was
// found.
bool g_searched = false;
std::string g_directory;

// Returns a view into the same characters, so the result lives no longer than the argument's text;
// a blank text gives an empty view.
std::string_view Trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
    ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
    --e;
  return text.substr(b, e - b);
}

std::string Lower(std::string_view view) {
  std::string text(view);
  for (char &c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Lengths are compared first, because strncasecmp over the view's length alone would accept a mere
// prefix: "WGS8" must not match "WGS84".
bool SameKey(std::string_view a, const char *b) {
  return b && a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// The key of a "[KEY]" line, or false.
bool BlockKey(std::string_view line, std::string_view *key) {
  // Blanks are trimmed outside and inside the brackets, so " [ WGS84 ] " gives "WGS84"; "[]"
  // counts as an entry line with an empty key.
  const std::string_view t = Trim(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']')
    return false;
  *key = Trim(t.substr(1, t.size() - 2));
  return true;
}

bool IsComment(std::string_view line) {
  const std::string_view t = Trim(line);
  return !t.empty() && (t[0] == '#' || t[0] == ';');
}

using Fields = std::map<std::string, std::string>;

struct Entry {
  std::string key;
  Fields fields;
};

std::vector<std::string> ReadLines(const std::string &path, bool *ok) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  *ok = static_cast<bool>(in);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Gives `line` every line of the dictionary that is neither blank nor a comment, trimmed,
// until it answers false.
template <typename Fn> void ForEachLine(CsDictKind kind, Fn &&line) {
  // Without a directory csdict_Path gives a bare file name, which would be opened in the current
  // directory.
  if (csdict_Directory().empty())
    return;
  std::ifstream in(csdict_Path(kind), std::ios::binary);
  // The whole file is held here and the callback gets views into it, so a callback must copy what
  // it wants to keep.
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string_view all(text);
  for (std::size_t at = 0; at < all.size();) {
    std::size_t end = all.find('\n', at);
    if (end == std::string_view::npos)
      end = all.size();
    const std::string_view t = Trim(all.substr(at, end - at));
    at = end + 1;
    if (!t.empty() && !IsComment(t) && !line(t))
      return;
  }
}

// The first entry of `key`: its "name = value" lines up to the next entry (a later line of
// a name wins; a line without "=" is passed over).
bool FindEntry(CsDictKind kind, const char *key, Entry *out) {
  if (!key || !*key)
    return false;
  bool found = false;
  ForEachLine(kind, [&](std::string_view line) {
    std::string_view k;
    if (BlockKey(line, &k)) {
      if (found)
        return false;
      found = SameKey(k, key);
      if (found)
        *out = {std::string(k), {}};
      return true;
    }
    // Splits at the first "=", so a value may hold further ones: "description = a=b" gives "a=b".
    const std::size_t eq = line.find('=');
    if (found && eq != std::string_view::npos)
      out->fields[Lower(Trim(line.substr(0, eq)))] = Trim(line.substr(eq + 1));
    return true;
  });
  return found;
}

std::string Text(const Fields &f, const char *name) {
  auto it = f.find(name);
  return it == f.end() ? std::string() : it->second;
}

// The entry of `key`, with its key and description copied into the definition.
template <typename Def> bool Found(CsDictKind kind, const char *key, Entry *e, Def *d) {
  if (!FindEntry(kind, key, e))
    return false;
  d->key = e->key;
  d->description = Text(e->fields, "description");
  return true;
}

// A number in the C locale; false when the field is present but not a number.
bool Number(const Fields &f, const char *name, double *value) {
  // An absent field leaves *value alone, so the caller's default stands: a system without
  // "scale_reduction" keeps the 1 of its definition.
  auto it = f.find(name);
  if (it == f.end())
    return true;
  const std::string &s = it->second;
  const char *begin = s.c_str();
  if (*begin == '+')
    ++begin;
  double v = 0;
  auto [end, ec] = std::from_chars(begin, s.c_str() + s.size(), v);
  // The number must fill the whole field: "12 m" and an empty value fail, and so do "inf" and
  // "nan", which from_chars itself accepts.
  if (ec != std::errc() || end != s.c_str() + s.size() || !std::isfinite(v))
    return false;
  *value = v;
  return true;
}

// to_chars writes the shortest text that reads back as the same double, 0.1 as "0.1", whatever the
// locale, so a finite value survives a write and a lookup unchanged.
std::string Format(double v) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  if (ec != std::errc())
    return "0";
  return std::string(buffer, end);
}

// `size` counts the terminator, so 24 allows 23 characters. Outer blanks are refused because
// reading would trim them, control characters, brackets and "=" because they could upset the line
// structure.
bool ValidName(const std::string &text, std::size_t size) {
  if (text.empty() || text.size() >= size || Trim(text) != text)
    return false;
  for (char c : text)
    if (static_cast<unsigned char>(c) < 32 || c == '[' || c == ']' || c == '=')
      return false;
  return true;
}

// Looser than ValidName: the text may be empty and may hold brackets or "=", since it stands after
// the first "=" of its line. A line feed is still refused, as it would start a new dictionary
// line.
bool ValidText(const std::string &text, std::size_t size) {
  if (text.size() >= size || Trim(text) != text)
    return false;
  for (char c : text)
    if (static_cast<unsigned char>(c) < 32)
      return false;
  return true;
}

// Replaces (or appends) the block of `key` with `block` lines and writes the dictionary
// through a temporary file beside it.
int PutBlock(CsDictKind kind, const std::string &key, const std::vector<std::string> &block,
             int *error) {
  if (csdict_Directory().empty()) {
    *error = 4;
    return -1;
  }
  const std::string path = csdict_Path(kind);
  bool exists = false;
  std::vector<std::string> lines = ReadLines(path, &exists);
  if (!exists && access(path.c_str(), F_OK) == 0) {
    *error = 3; // there but unreadable: never replace it blindly
    return -1;
  }
  std::vector<std::string> out;
  bool replaced = false;
  for (std::size_t i = 0; i < lines.size();) {
    std::string_view k;
    // Replaces only the first entry of the key, the same one that FindEntry returns.
    if (!replaced && BlockKey(lines[i], &k) && SameKey(k, key.c_str())) {
      out.insert(out.end(), block.begin(), block.end());
      replaced = true;
      // The old entry's lines end at the next entry. Its comments stay; its other lines go,
      // as left behind they would read as fields of the new entry.
      std::vector<std::string> comments;
      for (++i; i < lines.size() && !BlockKey(lines[i], &k); ++i)
        if (IsComment(lines[i]))
          comments.push_back(lines[i]);
      // Keep the blank line that separated it from what follows.
      if (i < lines.size() || !comments.empty())
        out.emplace_back();
      out.insert(out.end(), comments.begin(), comments.end());
      continue;
    }
    out.push_back(lines[i++]);
  }
  if (!replaced) {
    if (!out.empty() && !Trim(out.back()).empty())
      out.emplace_back();
    out.insert(out.end(), block.begin(), block.end());
  }
  std::string text;
  for (const std::string &line : out)
    text += line + "\n";

  // The temporary file lies in the same directory because rename cannot cross file systems;
  // mkstemp puts the name it chose into the string.
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    *error = 3;
    return -1;
  }
  // mkstemp creates the file for its owner alone, so the mode is set before the rename. fsync also
  // comes first, so that the final name does not come to stand for data not yet on disk.
  bool ok =
      fchmod(fd, platform::ReplacementMode(path)) == 0 && file_WriteAll(fd, text) && fsync(fd) == 0;
  // close must run even after a failure, so it stands first in the condition; its own result
  // counts, as a write error may show up only here.
  ok = close(fd) == 0 && ok;
  if (ok)
    ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    *error = 3;
    return -1;
  }
  file_SyncFolder(path.c_str());
  *error = 0;
  return replaced ? 1 : 0;
}

void Line(std::vector<std::string> &block, const char *name, const std::string &value) {
  block.push_back(std::string(name) + " = " + value);
}

} // namespace

// With radii 6378137 and 6356752.3142 this gives about 0.0033528. A definition without an
// equatorial radius gives 0 instead of a division by zero.
double CsEllipsoidDef::Flattening() const {
  return equatorialRadius > 0 ? (equatorialRadius - polarRadius) / equatorialRadius : 0;
}

// A flattening of 0.0033528 gives about 0.0818. A polar radius above the equatorial one makes the
// term negative, and fabs keeps the root from becoming NaN.
double CsEllipsoidDef::Eccentricity() const {
  double f = Flattening();
  return std::sqrt(std::fabs(2 * f - f * f));
}

const std::string &csdict_Directory() {
  if (!g_searched) {
    g_searched = true;
    g_directory.clear();
    // Only the support directories and the engine's own: a project folder received from
    // elsewhere must not redirect every conversion.
    const std::string probe = std::string(kDirectoryName) + kProbeFile;
    char found[corvex::kPathLen];
    const char *lists[2] = {path_GetSupportDir(), path_GetEngineDir()};
    for (const char *list : lists) {
      if (list && *list && path_FindFileInDirList(list, probe.c_str(), found, nullptr, nullptr)) {
        std::size_t n = std::strlen(found), cut = std::strlen(kProbeFile);
        // Cutting the probe's 8 characters from ".../voruze.dir/Coordsys" leaves
        // ".../voruze.dir/", with the slash that csdict_Path relies on.
        if (n > cut)
          g_directory.assign(found, n - cut);
        break;
      }
    }
  }
  return g_directory;
}

void csdict_Reset() {
  g_searched = false;
  g_directory.clear();
}

std::string csdict_Path(CsDictKind kind) { return csdict_Directory() + kFileNames[kind]; }

// Parses into a local definition and copies it out at the end, so *out is untouched on failure;
// the datum and system lookups do the same.
bool csdict_Ellipsoid(const char *key, CsEllipsoidDef *out) {
  Entry e;
  CsEllipsoidDef d;
  if (!Found(kCsEllipsoids, key, &e, &d))
    return false;
  if (!Number(e.fields, "equatorial_radius", &d.equatorialRadius) ||
      !Number(e.fields, "polar_radius", &d.polarRadius))
    return false;
  // A radius missing from the entry still has its default 0 and is refused here.
  if (!(d.equatorialRadius > 0) || !(d.polarRadius > 0))
    return false;
  *out = d;
  return true;
}

bool csdict_Datum(const char *key, CsDatumDef *out) {
  Entry e;
  CsDatumDef d;
  if (!Found(kCsDatums, key, &e, &d))
    return false;
  d.ellipsoid = Text(e.fields, "ellipsoid");
  double method = 0;
  if (!Number(e.fields, "method", &method) || !Number(e.fields, "dx", &d.dx) ||
      !Number(e.fields, "dy", &d.dy) || !Number(e.fields, "dz", &d.dz) ||
      !Number(e.fields, "scale", &d.scale) || !Number(e.fields, "rx", &d.rx) ||
      !Number(e.fields, "ry", &d.ry) || !Number(e.fields, "rz", &d.rz))
    return false;
  // The method is read as a double and truncated, 3.0 to 3; converting a value outside the int32_t
  // range would be undefined, so it is refused first.
  if (!(method > -2147483648.0 && method < 2147483648.0))
    return false;
  d.method = static_cast<int32_t>(method);
  *out = d;
  return true;
}

// The datum and ellipsoid keys are taken as text and not looked up, so a returned system may name
// entries that do not exist.
bool csdict_System(const char *key, CsSystemDef *out) {
  static const char *const kParams[4] = {"param1", "param2", "param3", "param4"};
  Entry e;
  CsSystemDef d;
  if (!Found(kCsSystems, key, &e, &d))
    return false;
  d.datum = Text(e.fields, "datum");
  d.ellipsoid = Text(e.fields, "ellipsoid");
  d.projection = Text(e.fields, "projection");
  d.unit = Text(e.fields, "unit");
  for (int i = 0; i < 11; ++i)
    if (!Number(e.fields, kNumbers[i], &d.n[i]))
      return false;
  for (int i = 0; i < 4; ++i)
    if (!Number(e.fields, kParams[i], &d.param[i]))
      return false;
  if (!Number(e.fields, "quadrant", &d.quadrant))
    return false;
  *out = d;
  return true;
}

std::vector<std::string> csdict_Keys(CsDictKind kind) {
  std::vector<std::string> keys;
  ForEachLine(kind, [&](std::string_view line) {
    std::string_view key;
    if (BlockKey(line, &key))
      keys.emplace_back(key);
    return true;
  });
  return keys;
}

// *error is written on success too, so it must not be null.
int csdict_PutEllipsoid(const CsEllipsoidDef &def, int *error) {
  if (!ValidName(def.key, corvex::kCsKeyLen)) {
    *error = 1;
    return -1;
  }
  // The positive checks are negated so that NaN fails them. The polar radius needs no finiteness
  // check of its own, since it may not exceed the equatorial one.
  if (!ValidText(def.description, corvex::kCsDescLen) || !(def.equatorialRadius > 0) ||
      !(def.polarRadius > 0) || def.polarRadius > def.equatorialRadius ||
      !std::isfinite(def.equatorialRadius)) {
    *error = 2;
    return -1;
  }
  std::vector<std::string> block{"[" + def.key + "]"};
  Line(block, "description", def.description);
  Line(block, "equatorial_radius", Format(def.equatorialRadius));
  Line(block, "polar_radius", Format(def.polarRadius));
  return PutBlock(kCsEllipsoids, def.key, block, error);
}

int csdict_PutDatum(const CsDatumDef &def, int *error) {
  if (!ValidName(def.key, corvex::kCsKeyLen)) {
    *error = 1;
    return -1;
  }
  const double values[7] = {def.dx, def.dy, def.dz, def.scale, def.rx, def.ry, def.rz};
  bool finite = true;
  for (double v : values)
    finite = finite && std::isfinite(v);
  if (!ValidText(def.description, corvex::kCsDescLen) ||
      !ValidName(def.ellipsoid, corvex::kCsKeyLen) || !finite) {
    *error = 2;
    return -1;
  }
  std::vector<std::string> block{"[" + def.key + "]"};
  Line(block, "description", def.description);
  Line(block, "ellipsoid", def.ellipsoid);
  Line(block, "method", std::to_string(def.method));
  const char *names[7] = {"dx", "dy", "dz", "scale", "rx", "ry", "rz"};
  for (int i = 0; i < 7; ++i)
    Line(block, names[i], Format(values[i]));
  return PutBlock(kCsDatums, def.key, block, error);
}

int csdict_PutSystem(const CsSystemDef &def, int *error) {
  if (!ValidName(def.key, corvex::kCsKeyLen)) {
    *error = 1;
    return -1;
  }
  bool finite = std::isfinite(def.quadrant);
  for (double v : def.n)
    finite = finite && std::isfinite(v);
  for (double v : def.param)
    finite = finite && std::isfinite(v);
  // Either key may be empty, but not both: a system needs a datum or an ellipsoid.
  const bool datumOk = def.datum.empty() || ValidName(def.datum, corvex::kCsKeyLen);
  const bool ellipsoidOk = def.ellipsoid.empty() || ValidName(def.ellipsoid, corvex::kCsKeyLen);
  if (!ValidText(def.description, corvex::kCsDescLen) || !datumOk || !ellipsoidOk ||
      (def.datum.empty() && def.ellipsoid.empty()) ||
      !ValidName(def.projection, corvex::kCsKeyLen) || !ValidName(def.unit, corvex::kCsUnitLen) ||
      !finite) {
    *error = 2;
    return -1;
  }
  std::vector<std::string> block{"[" + def.key + "]"};
  Line(block, "description", def.description);
  // An empty key is left out; a lookup then reads the missing field back as an empty string.
  if (!def.datum.empty())
    Line(block, "datum", def.datum);
  if (!def.ellipsoid.empty())
    Line(block, "ellipsoid", def.ellipsoid);
  Line(block, "projection", def.projection);
  Line(block, "unit", def.unit);
  for (int i = 0; i < 11; ++i)
    Line(block, kNumbers[i], Format(def.n[i]));
  Line(block, "quadrant", Format(def.quadrant));
  for (int i = 0; i < 4; ++i)
    Line(block, ("param" + std::to_string(i + 1)).c_str(), Format(def.param[i]));
  return PutBlock(kCsSystems, def.key, block, error);
}
