// Linetype table, linetype definition files and the linetype exports.
#include "core/records/ltype.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/file/dn_db.h"
#include "core/file/mainblock.h"
#include "core/records/layer.h"
#include "core/records/rec.h"
#include "core/records/table.h"
#include "core/runtime/host.h"
#include "core/runtime/modules.h"
#include "core/runtime/path.h"
#include "core/runtime/settings_groups.h"
#include "corvex.h"

using namespace corvex;

namespace {

// Keeps the project's linetype table, reads linetype definitions from text files and offers both
// to callers through C functions. Records, layers, module data and a few settings refer to a
// linetype by its index in the table, so replacing an entry keeps its index, and purging lowers
// the references above the removed one before the entry goes. Index 0 holds "SOLID", which
// ltype_Table() puts back whenever it finds the table empty. A definition file is split into
// tokens, parsed as pairs of header and pattern lines, and each finished pair goes to ltype_Add().
constexpr char kSolid[] = "SOLID";
constexpr char kByLayer[] = "BYLAYER";
constexpr int kMaxLine = 511;  // characters of a definition line kept
constexpr int kMaxToken = 127; // characters of one token

// Clears all 17 bytes first, then copies at most 16, so a name of full length still ends in a NUL
// and no bytes of an earlier name remain behind a shorter one.
void SetName(LinetypeEntry &e, const char *name) {
  std::memset(e.name, 0, sizeof e.name);
  if (name)
    std::memcpy(e.name, name, strnlen(name, kLinetypeNameLen));
}

// One plain dash of length 1, with elementCount and patternLength set by hand to agree with the
// single element.
LinetypeEntry Solid() {
  LinetypeEntry e;
  SetName(e, kSolid);
  e.patternLength = 1.0;
  e.elementCount = 1;
  e.elements.push_back(LinetypeElement{1.0, 0.0, -1});
  return e;
}

// The table as it stands, without the refill that ltype_Table() does. Resetting and freeing go
// through here so that they don't create an entry just to drop it.
LinetypeTable *Raw() {
  auto *main = CurrentBlock<ProjectMainBlock>(kMainBlock);
  return main ? &main->linetypes : nullptr;
}

// Appends "SOLID"; false when memory fails.
bool AddSolid(LinetypeTable &t) {
  try {
    t.entries.push_back(std::make_unique<LinetypeEntry>(Solid()));
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

// The bound is the whole 17-byte field, so the NUL takes part in the comparison: "DASH" does not
// match "DASHDOT". Case matters.
bool NameIs(const LinetypeEntry &e, const char *name) {
  return std::strncmp(e.name, name, sizeof e.name) == 0;
}

// Lowers a reference above the purged index; 255 (by layer) stays.
void Lower(uint8_t &ref, int index) {
  if (ref != kLinetypeByLayer && ref > index)
    --ref;
}

// Hands each linetype byte to the visitor by reference, so the same walk serves the in-use test,
// which reads, and the purge, which writes. Both must cover the same places: a reference missed by
// the test could lose its linetype, and one missed by the purge would point one entry too high.
// Record numbers start at 1, and numbers without a body are skipped.
template <class Visit> void ForEachRecordLinetype(Visit &&visit) {
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b)
      continue;
    switch (b->Type()) {
    case PLINE:
    case SET: visit(b->h.linetype); break;
    case TEXT:
      // Only a text with a leader has these two codes; other texts hold no reference that this
      // walk visits.
      if (auto *t = static_cast<TextBody *>(b); t->leader) {
        visit(t->leader->codes[2]); // leader linetype
        visit(t->leader->codes[3]); // frame linetype
      }
      break;
    default: break;
    }
  }
}

// The linetype settings the core keeps: the depression linetype of contours and the end-mark
// linetype of segment labels. The road model's cut and fill line types are the roads
// module's (its linetype hooks).
template <class Visit> void ForEachSettingLinetype(Visit &&visit) {
  // These settings are int32_t, unlike the uint8_t references in records, so visitors passed here
  // need a different parameter type. Either group may be absent and is then skipped.
  if (SubsystemSettings *g = settings_Groups())
    visit(g->contour.c16);
  if (LabelTableSettings *t = table_Settings())
    visit(t->segInfo.values[1]);
}

// ---- Definition file reader

struct Token {
  bool symbol = false;
  std::string text;
};

// Splits a line at commas: blanks and tabs before a token are skipped, a leading backslash
// makes a symbol token, and a run longer than 127 characters goes on as the next token.
std::vector<Token> Tokens(const std::string &line) {
  std::vector<Token> out;
  std::size_t i = 0, n = line.size();
  while (i < n) {
    // Blanks are dropped only in front of a token. Those before the next comma stay in the text,
    // so "DASH ,4" gives a name with a trailing blank.
    while (i < n && (line[i] == ' ' || line[i] == '\t'))
      ++i;
    if (i >= n)
      break;
    Token t;
    if (line[i] == '\\') {
      t.symbol = true;
      ++i;
    }
    // Two commas in a row give an empty token, which still takes up a position in a header and
    // reads as 0 as a number. A comma at the end of the line adds no token.
    while (i < n && line[i] != ',' && t.text.size() < static_cast<std::size_t>(kMaxToken))
      t.text += line[i++];
    out.push_back(std::move(t));
    if (i < n && line[i] == ',')
      ++i;
  }
  return out;
}

bool IsBlank(const std::string &line) {
  return line.find_first_not_of(" \r\n") == std::string::npos;
}

// A file name without any directory part.
bool IsBareName(const char *name) {
  // Refuses the directory names "." and ".." along with both kinds of slash and the drive colon,
  // so a definition file is looked up by name on the search path and not by a location the caller
  // spells out.
  if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
    return false;
  return !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strchr(name, ':');
}

// Header line: kind, name, maxRepeats and up to two symbols. 0 or 143.
int ParseHeader(const std::vector<Token> &tokens, LinetypeEntry &e) {
  int plain = 0, symbols = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token &t = tokens[i];
    if (t.symbol) {
      // A symbol needs three plain numbers after it: x, y and length. With the symbol as token 3,
      // the tokens up to 6 must exist. Testing the size first keeps the following lookups in
      // range.
      if (i + 3 >= tokens.size() || tokens[i + 1].symbol || tokens[i + 2].symbol ||
          tokens[i + 3].symbol)
        return 143;
      LinetypeSymbol s;
      s.symbol = static_cast<int16_t>(std::atoi(t.text.c_str()));
      s.x = std::atof(tokens[i + 1].text.c_str());
      // The file's y is stored with its sign turned; ParsePattern() does the same for symbols
      // inside the pattern.
      s.y = -std::atof(tokens[i + 2].text.c_str());
      s.length = std::atof(tokens[i + 3].text.c_str());
      if (symbols == 0)
        e.startSymbol = s;
      else if (symbols == 1)
        e.endSymbol = s;
      // Counted even past two, so a third symbol has its numbers consumed and checked but replaces
      // neither the start nor the end symbol.
      ++symbols;
      // Steps over the three numbers just read; otherwise they would be taken for the kind, name
      // or repeat field.
      i += 3;
      continue;
    }
    if (plain == 0) {
      e.kind = static_cast<int16_t>(std::atoi(t.text.c_str()));
    } else if (plain == 1) {
      // Names from a file are cut to 16 characters and put in upper case. ltype_Find() compares
      // case exactly, so a linetype written as "dash" in the file is found as "DASH".
      std::string upper = t.text.substr(0, kLinetypeNameLen);
      for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      SetName(e, upper.c_str());
    } else if (plain == 2) {
      e.maxRepeats = static_cast<int16_t>(std::atoi(t.text.c_str()));
    }
    ++plain;
  }
  return 0;
}

// Pattern line: dashes and symbols. 0 or 143.
int ParsePattern(const std::vector<Token> &tokens, LinetypeEntry &e) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token &t = tokens[i];
    if (t.symbol) {
      if (i + 2 >= tokens.size() || tokens[i + 1].symbol || tokens[i + 2].symbol)
        return 143;
      e.elements.push_back(LinetypeElement{std::atof(tokens[i + 1].text.c_str()),
                                           -std::atof(tokens[i + 2].text.c_str()),
                                           static_cast<int16_t>(std::atoi(t.text.c_str()))});
      i += 2;
      continue;
    }
    double v = std::atof(t.text.c_str());
    // Zero dashes are left out, which also drops empty tokens and text that doesn't read as a
    // number. Symbols add nothing to the pattern length; negative dashes add their magnitude.
    if (v != 0) {
      e.elements.push_back(LinetypeElement{v, 0.0, -1});
      e.patternLength += std::fabs(v);
    }
  }
  e.elementCount = static_cast<int16_t>(e.elements.size());
  return 0;
}

} // namespace

LinetypeTable *ltype_Table() {
  LinetypeTable *t = Raw();
  // Linetype 0 always exists: an empty table is one not yet filled.
  if (t && t->entries.empty())
    AddSolid(*t);
  return t;
}

// Passing 0 makes ltype_Init() free the old entries first. The error code is dropped, so a caller
// learns of failure from the -1 alone.
int ltype_Reset() {
  int32_t error = 0;
  return ltype_Init(0, &error);
}

// Swapping with an empty vector also gives back the vector's own storage, which clear() would
// keep. Pointers obtained from ltype_Get() are dead after this, and the next ltype_Table() call
// fills in "SOLID" again.
void ltype_FreeAll() {
  if (LinetypeTable *t = Raw())
    std::vector<std::unique_ptr<LinetypeEntry>>().swap(t->entries);
}

int ltype_Init(int tableIsEmpty, int32_t *error) {
  LinetypeTable *t = Raw();
  // Without a project the result is -1 and *error is left untouched; it is set to 1 just for a
  // failed allocation.
  if (!t)
    return -1;
  if (!tableIsEmpty)
    ltype_FreeAll();
  t->entries.clear();
  if (!AddSolid(*t)) {
    *error = 1;
    return -1;
  }
  return 0;
}

int ltype_Count() {
  LinetypeTable *t = ltype_Table();
  return t ? static_cast<int>(t->entries.size()) : 0;
}

// The entry stays owned by the table, so the pointer is good until that linetype is replaced,
// purged or freed.
const LinetypeEntry *ltype_Get(int index) {
  LinetypeTable *t = ltype_Table();
  if (!t || index < 0 || index >= static_cast<int>(t->entries.size()))
    return nullptr;
  return t->entries[static_cast<std::size_t>(index)].get();
}

int ltype_Find(const char *name) {
  if (!name)
    return kLinetypeNotFound;
  // Tested before the table is searched, so "BYLAYER" gives 255 even without a project.
  if (std::strcmp(name, kByLayer) == 0)
    return kLinetypeByLayer;
  // Stored names have at most 16 characters, so a longer one cannot match and is not cut down to
  // fit.
  if (std::strlen(name) > static_cast<std::size_t>(kLinetypeNameLen))
    return kLinetypeNotFound;
  for (int i = 0; i < ltype_Count(); ++i)
    if (NameIs(*ltype_Get(i), name))
      return i;
  return kLinetypeNotFound;
}

// The caller's buffer needs 17 bytes: the whole name field is copied, and the last byte is then
// set to NUL.
int ltype_GetName(int index, char name[17]) {
  name[0] = '\0';
  if (index < 0)
    index = -index;
  if (index == kLinetypeByLayer) {
    std::memcpy(name, kByLayer, sizeof kByLayer);
    return 0;
  }
  const LinetypeEntry *e = ltype_Get(index);
  if (!e)
    return kLinetypeNotFound;
  std::memcpy(name, e->name, sizeof e->name);
  name[kLinetypeNameLen] = '\0';
  return 0;
}

int ltype_Add(const LinetypeEntry &entry, const LinetypeElement *elements, int32_t *error) {
  *error = 0;
  LinetypeTable *t = ltype_Table();
  if (!t) {
    *error = 1;
    return -1;
  }
  // A terminated copy of the name, cut to 16 characters, used from here on for the comparisons,
  // the stored name and the search.
  char name[kLinetypeNameLen + 1] = {};
  std::memcpy(name, entry.name, strnlen(entry.name, kLinetypeNameLen));
  if (NameIs(*t->entries[0], name) || std::strcmp(name, kByLayer) == 0)
    return 0;
  notify_Raise(14);
  try {
    // The new entry is built in full before the table is touched, so running out of memory here
    // leaves the old linetype of that name in place.
    auto stored = std::make_unique<LinetypeEntry>();
    stored->patternLength = entry.patternLength;
    stored->startSymbol = entry.startSymbol;
    stored->endSymbol = entry.endSymbol;
    stored->kind = entry.kind;
    stored->maxRepeats = entry.maxRepeats;
    SetName(*stored, name);
    // A negative count is taken as 0. When a count comes without elements, that many default
    // elements are made, so elementCount and the vector's size agree either way.
    int count = entry.elementCount > 0 ? entry.elementCount : 0;
    stored->elementCount = static_cast<int16_t>(count);
    if (count > 0 && elements)
      stored->elements.assign(elements, elements + count);
    else
      stored->elements.resize(static_cast<std::size_t>(count));
    int index = ltype_Find(name);
    // Replacing in the same slot keeps the index, so records and layers that refer to it take the
    // new pattern unchanged. The upper test turns away 32768, the result for a name not found.
    if (index >= 0 && index < static_cast<int>(t->entries.size())) {
      t->entries[static_cast<std::size_t>(index)] = std::move(stored);
      return index;
    }
    t->entries.push_back(std::move(stored));
  } catch (const std::bad_alloc &) {
    *error = 1;
    return -1;
  }
  return static_cast<int>(t->entries.size()) - 1;
}

// A linetype counts as used when a record, a module, a core setting or a layer refers to it. The
// reserved 255 is reported as unused here.
int ltype_IsUsed(int index) {
  if (index < 0 || index == kLinetypeByLayer)
    return 0;
  bool used = false;
  ForEachRecordLinetype([&](uint8_t &ref) { used = used || ref == index; });
  used = used || modules_LinetypeInUse(index) != 0;
  ForEachSettingLinetype([&](int32_t &ref) { used = used || ref == index; });
  if (LayerTable *layers = layer_Table())
    for (const LayerEntry &l : layers->entries)
      used = used || l.linetype == index;
  return used ? 1 : 0;
}

int ltype_Purge(int from) {
  notify_Raise(14);
  int count = ltype_Count();
  // With from at 0 or below the range is the last index down to 1, so "SOLID" at 0 is outside it.
  // Otherwise both ends are from, and the loop runs once.
  int high = from <= 0 ? count - 1 : from;
  int low = from <= 0 ? 1 : from;
  if (from > 0 && from > count - 1)
    return 0;
  int purged = 0;
  // Goes downward because an erase shifts just the entries above it, which have been dealt with by
  // then. In a table of 5 with 3 unused, references to 4 become 3, entry 3 is erased, and 2 and 1
  // are still where the loop expects them.
  for (int i = high; i >= low; --i) {
    if (i == kLinetypeByLayer || ltype_IsUsed(i))
      continue;
    // All references are lowered before the erase. None equals i, since ltype_IsUsed() has just
    // ruled that out, so moving those above i is enough.
    ForEachRecordLinetype([i](uint8_t &ref) { Lower(ref, i); });
    modules_LinetypeRemoved(i);
    if (LayerTable *layers = layer_Table())
      for (LayerEntry &l : layers->entries)
        Lower(l.linetype, i);
    ForEachSettingLinetype([i](int32_t &ref) {
      if (ref > i)
        --ref;
    });
    LinetypeTable *t = ltype_Table();
    t->entries.erase(t->entries.begin() + i);
    ++purged;
  }
  return purged;
}

// Header and pattern lines alternate, with comments and blank lines allowed in between. The line
// count covers those too, up to and including a line that fails. Linetypes stored before an error
// stay in the table.
int ltype_ReadFile(const char *name, int32_t *added, int32_t *lines, int32_t *error) {
  *added = 0;
  *lines = 0;
  *error = 0;
  char path[kPathLen] = {};
  if (!IsBareName(name) || path_FindFile(name, path, 1, nullptr, nullptr) != 1) {
    *error = 9;
    return -1;
  }
  FilePtr file(std::fopen(path, "r"));
  if (!file) {
    *error = 9;
    return -1;
  }
  std::string line;
  bool haveHeader = false;
  LinetypeEntry entry;
  while (file_ReadLine(file.get(), line, kMaxLine)) {
    ++*lines;
    if (!line.empty() && line[0] == '#')
      continue;
    if (IsBlank(line))
      continue;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
      line.pop_back();
    std::vector<Token> tokens = Tokens(line);
    if (!haveHeader) {
      // Starts from a fresh entry so that elements and symbols of the previous linetype don't
      // carry over.
      entry = LinetypeEntry{};
      if ((*error = ParseHeader(tokens, entry)) != 0)
        return -1;
      haveHeader = true;
      continue;
    }
    haveHeader = false;
    if ((*error = ParsePattern(tokens, entry)) != 0)
      return -1;
    // "SOLID" is built in, so its definition is passed over, but only after its pattern line has
    // been read; skipping sooner would make that pattern the next header.
    if (std::strncmp(entry.name, kSolid, sizeof entry.name) == 0)
      continue;
    int index = ltype_Add(entry, entry.elements.data(), error);
    if (index < 0)
      return -1;
    // Index 0 means the name was not stored, so it is not counted. A replaced linetype counts as
    // added.
    if (index > 0)
      ++*added;
  }
  return 0;
}

// ---- Exports

extern "C" {

CORVEX_API int DN_NumLinetypes(int32_t *count) {
  return Export([&] {
    if (!count)
      return kRefused;
    *count = ltype_Count();
    return 0;
  });
}

// The call succeeds for an unknown name as well; the caller has to compare the index with 32768.
CORVEX_API int DN_GetLinetypeIndex(const char *name, int32_t *index) {
  return Export([&] {
    if (!index)
      return kRefused;
    *index = ltype_Find(name);
    return 0;
  });
}

CORVEX_API int DN_GetLinetypeName(int32_t index, char *name) {
  return Export([&] {
    if (!name)
      return kRefused;
    name[0] = '\0';
    // Stricter than ltype_GetName(): a negative index is refused here and not taken by its
    // magnitude.
    if (index != kLinetypeByLayer && (index < 0 || index >= ltype_Count()))
      return -1;
    ltype_GetName(index, name);
    return 0;
  });
}

CORVEX_API int DN_ReadLinetypeFile(const char *path, int32_t *added, int32_t *lines) {
  constexpr char kModule[] = "dn_db";
  return ExportNotifyDirty(0, [&] {
    int32_t a = 0, n = 0, error = 0;
    ltype_ReadFile(path, &a, &n, &error);
    // Both counts are handed back on failure too, so a caller can see how far the reading got.
    if (added)
      *added = a;
    if (lines)
      *lines = n;
    return ReportCode(error, kModule, __LINE__);
  });
}

CORVEX_API int DN_LinetypeInUse(const char *name, int32_t *used) {
  return Export([&] {
    if (!used)
      return kRefused;
    int index = ltype_Find(name);
    *used = index < ltype_Count() ? ltype_IsUsed(index) : 0;
    return 0;
  });
}

CORVEX_API int DN_PurgeLinetype(const char *name) {
  return ExportNotifyDirty(0, [&] {
    // A null or empty name asks for all unused linetypes.
    if (!name || !*name) {
      ltype_Purge(0);
      return 0;
    }
    int index = ltype_Find(name);
    if (index < ltype_Count() && index != kLinetypeByLayer)
      ltype_Purge(index);
    return 0;
  });
}

CORVEX_API int DN_GetLinetypeGeometry(int32_t index, double *values, double *patternLength,
                                      int32_t *elementCount) {
  return Export([&] {
    const LinetypeEntry *e = ltype_Get(index);
    if (!e)
      return -1;
    // The caller provides room for elementCount doubles and can learn that number from a first
    // call with values null. Symbols put their x among the dash lengths.
    if (values)
      for (int i = 0; i < e->elementCount && i < static_cast<int>(e->elements.size()); ++i)
        values[i] = e->elements[static_cast<std::size_t>(i)].value;
    if (patternLength)
      *patternLength = e->patternLength;
    if (elementCount)
      *elementCount = e->elementCount;
    return 0;
  });
}

CORVEX_API int DN_GetLinetypeInfo(int32_t index, double *patternLength, int32_t *kind,
                                  int32_t *maxRepeats, int32_t *elementCount, char *name) {
  return Export([&] {
    const LinetypeEntry *e = ltype_Get(index);
    if (!e)
      return -1;
    if (patternLength)
      *patternLength = e->patternLength;
    if (kind)
      *kind = e->kind;
    if (maxRepeats)
      *maxRepeats = e->maxRepeats;
    if (elementCount)
      *elementCount = e->elementCount;
    if (name)
      ltype_GetName(index, name);
    return 0;
  });
}

CORVEX_API int DN_GetLinetypeSymbolInfo(int32_t index, int32_t which, double *x, double *y,
                                        double *length, int32_t *symbol) {
  return Export([&] {
    const LinetypeEntry *e = ltype_Get(index);
    if (!e)
      return -1;
    // Any nonzero which selects the start symbol, 0 the end symbol. A symbol number of -1 means
    // there is none at that end.
    const LinetypeSymbol &s = which ? e->startSymbol : e->endSymbol;
    if (x)
      *x = s.x;
    if (y)
      *y = s.y;
    if (length)
      *length = s.length;
    if (symbol)
      *symbol = s.symbol;
    return 0;
  });
}

CORVEX_API int DN_GetLinetypeNodeInfo(int32_t /*index*/, int32_t /*node*/, double * /*x*/,
                                      double * /*y*/, int32_t * /*symbol*/) {
  return Export([] { return -1; });
}

} // extern "C"
