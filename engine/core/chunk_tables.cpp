// Table chunks of the project file.
#include "core/chunk_tables.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "core/attrib.h"
#include "core/dn_db.h"
#include "core/layer.h"
#include "core/ltype.h"
#include "core/nka.h"

using corvex::io::Get;
using corvex::io::GetBytes;
using corvex::io::Put;
using corvex::io::PutBytes;

namespace {

// Also the result when there is no table to work on, and when most readers drop an entry for lack
// of memory.
constexpr int kOk = 0;
constexpr int kMemory = 1;
// A count or size does not fit the bytes left in the stream, or a table is already at its limit.
constexpr int kDamaged = 12;

// Set by a header or count chunk: the next element chunk replaces the table's entries
// (asking for a table may put its default entry back, so it is emptied only then).
bool g_freshLayers = false;
bool g_freshLinetypes = false;

// Checks a size taken from the file before anything is allocated or read for it. Callers multiply
// in 64 bits, so a large count cannot wrap round and a negative one is refused.
bool Fits(BinStream *s, int64_t bytes) { return bytes >= 0 && bytes <= stream_Remaining(s); }

// A fixed text field: `n` bytes of `text`, zero-padded.
void PutField(BinStream *s, const char *text, std::size_t n) {
  // Text that fills the field is stored without a closing zero, so readers must not count on one.
  std::size_t len = strnlen(text, n);
  PutBytes(s, text, len);
  corvex::io::PutZeros(s, n - len);
}

void PutField(BinStream *s, const std::string &text, std::size_t n) {
  std::string padded(n, '\0');
  std::memcpy(padded.data(), text.data(), std::min(n, text.size()));
  PutBytes(s, padded.data(), n);
}

// Takes all n bytes from the stream, then cuts the text at its first zero, if there is one.
std::string GetField(BinStream *s, std::size_t n) {
  std::string text(n, '\0');
  GetBytes(s, text.data(), n);
  text.resize(strnlen(text.c_str(), n));
  return text;
}

// ---- Layers (1003, 1004)

uint16_t LayerFlagsToFile(uint16_t m) {
  // Bits 0..9 keep their place and bits 12..14 move down to 10..12; bits 10, 11 and 15 are not
  // stored. For example, 0x7001 becomes 0x1C01.
  uint16_t f = static_cast<uint16_t>(m & 0x3FFu);
  f = static_cast<uint16_t>(f | (((m >> 12) & 7u) << 10));
  return f;
}

// The reverse of LayerFlagsToFile, adjusted by file version. Before 881 the upper three bits are
// ignored and stay zero in memory.
uint16_t LayerFlagsFromFile(uint16_t f, int32_t version) {
  uint16_t m = static_cast<uint16_t>(f & 0x3FFu);
  if (version >= 881)
    m = static_cast<uint16_t>(m | (((f >> 10) & 7u) << 12));
  // For these files the stored on, selectable, lock and terrain bits do not count: each layer
  // comes in on, selectable, unlocked and without terrain.
  if (version < 830) {
    m = static_cast<uint16_t>(m | corvex::layerbit::kOn | corvex::layerbit::kSelectable);
    m = static_cast<uint16_t>(m & ~(corvex::layerbit::kLockMask | corvex::layerbit::kHasTerrain));
  }
  return m;
}

// Writes the 1003 chunk with the table's settings, then one 1004 chunk for each layer.
// ReadLayerHeader and ReadLayer take the fields in this same order, so a change here needs the
// same change there.
int WriteLayers(ChunkWriter &w) {
  LayerTable *t = layer_Table();
  if (!t)
    return kOk;
  BinStream *s = w.body();
  if (!w.begin(1003, 1))
    return w.error();
  Put<int32_t>(s, t->currentLayer);
  Put<int32_t>(s, static_cast<int32_t>(t->entries.size()));
  Put<int32_t>(s, t->isolateOn);
  Put<int32_t>(s, t->isolatedLayer);
  for (int32_t v : t->filter)
    Put<int32_t>(s, v);
  PutField(s, t->filterText, 128);
  if (!w.end())
    return w.error();
  for (const LayerEntry &e : t->entries) {
    if (!w.begin(1004, 1))
      return w.error();
    Put<double>(s, e.worldX);
    Put<double>(s, e.worldY);
    PutBytes(s, e.name, 16);
    Put<uint8_t>(s, e.colour);
    Put<uint8_t>(s, e.linetype);
    Put<uint16_t>(s, LayerFlagsToFile(e.flags));
    Put<uint8_t>(s, e.pointColour);
    Put<uint8_t>(s, e.pen);
    if (!w.end())
      return w.error();
  }
  return kOk;
}

int ReadLayerHeader(BinStream *s, int32_t version) {
  LayerTable *t = layer_Table();
  if (!t)
    return kOk;
  t->currentLayer = Get<int32_t>(s);
  int32_t count = Get<int32_t>(s);
  (void)count; // the 1004 chunks that follow make the table
  // In an older file these fields are absent, and the table keeps the values it has.
  if (version >= 830) {
    t->isolateOn = Get<int32_t>(s);
    t->isolatedLayer = Get<int32_t>(s);
    for (int32_t &v : t->filter)
      v = Get<int32_t>(s);
    t->filterText = GetField(s, 128);
  }
  // The old layers stay until the first 1004 chunk arrives, so a header without layers leaves them
  // in place.
  g_freshLayers = true;
  return kOk;
}

int ReadLayer(BinStream *s, int32_t version) {
  LayerTable *t = layer_Table();
  if (!t)
    return kOk;
  // Only the first layer after a header empties the table; the later ones are appended.
  if (g_freshLayers) {
    t->entries.clear();
    g_freshLayers = false;
  }
  if (t->entries.size() >= static_cast<std::size_t>(kMaxLayers))
    return kDamaged;
  LayerEntry e;
  e.worldX = Get<double>(s);
  e.worldY = Get<double>(s);
  GetBytes(s, e.name, 16);
  e.colour = Get<uint8_t>(s);
  e.linetype = Get<uint8_t>(s);
  e.flags = LayerFlagsFromFile(Get<uint16_t>(s), version);
  // Files before 830 have no point colour of their own, so the layer colour stands in; the pen
  // keeps its default before 872.
  e.pointColour = e.colour;
  if (version >= 830)
    e.pointColour = Get<uint8_t>(s);
  if (version >= 872)
    e.pen = Get<uint8_t>(s);
  try {
    t->entries.push_back(e);
  } catch (const std::bad_alloc &) {
    return kOk; // skipped
  }
  return kOk;
}

// ---- Layer lists (1081, 1082)

int WriteLayerLists(ChunkWriter &w) {
  LayerTable *t = layer_Table();
  if (!t)
    return kOk;
  BinStream *s = w.body();
  // The 1081 chunk has an empty body: it carries the number of lists as its element count, and on
  // reading it empties the old lists.
  if (!w.begin(1081, static_cast<int>(t->lists.size())) || !w.end())
    return w.error();
  for (const LayerList &l : t->lists) {
    if (!w.begin(1082, 1))
      return w.error();
    Put<int32_t>(s, static_cast<int32_t>(l.data.size()));
    PutField(s, l.name, 17);
    PutBytes(s, l.data.data(), l.data.size());
    if (!w.end())
      return w.error();
  }
  return kOk;
}

int ReadLayerList(BinStream *s) {
  LayerTable *t = layer_Table();
  if (!t)
    return kOk;
  // The size comes before the name but counts only the data after it, so it is checked once the
  // name has been read.
  int32_t size = Get<int32_t>(s);
  std::string name = GetField(s, 17);
  if (!Fits(s, size))
    return kDamaged;
  LayerList list;
  list.name = name;
  try {
    list.data.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc &) {
    // Without memory for the data, its bytes are passed over and the list is still added, with its
    // name and no data.
    list.data.clear();
    corvex::io::SkipBytes(s, static_cast<std::size_t>(size));
    size = 0;
  }
  GetBytes(s, list.data.data(), list.data.size());
  try {
    t->lists.push_back(std::move(list));
  } catch (const std::bad_alloc &) {
  }
  return kOk;
}

// ---- Linetypes (1065, 1062)

void PutSymbol(BinStream *s, const LinetypeSymbol &y) {
  // A symbol takes 26 bytes, three doubles and an int16; the size check in ReadLinetype relies on
  // this.
  Put<double>(s, y.x);
  Put<double>(s, y.y);
  Put<double>(s, y.length);
  Put<int16_t>(s, y.symbol);
}

void GetSymbol(BinStream *s, LinetypeSymbol &y) {
  y.x = Get<double>(s);
  y.y = Get<double>(s);
  y.length = Get<double>(s);
  y.symbol = Get<int16_t>(s);
}

int WriteLinetypes(ChunkWriter &w) {
  LinetypeTable *t = ltype_Table();
  if (!t)
    return kOk;
  BinStream *s = w.body();
  if (!w.begin(1065, static_cast<int>(t->entries.size())) || !w.end())
    return w.error();
  for (const auto &entry : t->entries) {
    const LinetypeEntry &e = *entry;
    if (!w.begin(1062, 1))
      return w.error();
    // The element count is written twice, first and again after the name. The reader goes by the
    // first and drops the second.
    int16_t n = static_cast<int16_t>(e.elements.size());
    Put<int16_t>(s, n);
    Put<double>(s, e.patternLength);
    Put<int16_t>(s, e.kind);
    Put<int16_t>(s, e.maxRepeats);
    PutField(s, e.name, 16);
    Put<int16_t>(s, n);
    PutSymbol(s, e.startSymbol);
    PutSymbol(s, e.endSymbol);
    for (const LinetypeElement &el : e.elements) {
      Put<double>(s, el.value);
      Put<double>(s, el.offset);
      Put<int16_t>(s, el.symbol);
    }
    if (!w.end())
      return w.error();
  }
  return kOk;
}

int ReadLinetypeCount(int elementCount) {
  LinetypeTable *t = ltype_Table();
  if (!t)
    return kOk;
  (void)elementCount; // the 1062 chunks that follow make the table
  // As with layers, the old linetypes go only when the first 1062 chunk passes its size check.
  g_freshLinetypes = true;
  return kOk;
}

int ReadLinetype(BinStream *s) {
  LinetypeTable *t = ltype_Table();
  if (!t)
    return kOk;
  int16_t n = Get<int16_t>(s);
  // After the count come the pattern length (8), kind and repeats (4), name (16), second count (2)
  // and two symbols (52), then 18 bytes for each element. With 3 elements, 82 + 54 = 136 bytes
  // must remain.
  if (n < 0 || !Fits(s, 8 + 4 + 16 + 2 + 2 * 26 + 18 * static_cast<int64_t>(n)))
    return kDamaged;
  if (g_freshLinetypes) {
    t->entries.clear();
    g_freshLinetypes = false;
  }
  if (t->entries.size() >= 0x7FFF)
    return kDamaged;
  std::unique_ptr<LinetypeEntry> e;
  try {
    e = std::make_unique<LinetypeEntry>();
    e->elements.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc &) {
    return kOk; // skipped; the container finds the next chunk through the index
  }
  e->patternLength = Get<double>(s);
  e->kind = Get<int16_t>(s);
  e->maxRepeats = Get<int16_t>(s);
  GetBytes(s, e->name, 16);
  // The file field may use all 16 bytes, so the end is set in a seventeenth.
  e->name[16] = '\0';
  int16_t stored = Get<int16_t>(s);
  (void)stored;
  GetSymbol(s, e->startSymbol);
  GetSymbol(s, e->endSymbol);
  for (LinetypeElement &el : e->elements) {
    el.value = Get<double>(s);
    el.offset = Get<double>(s);
    el.symbol = Get<int16_t>(s);
  }
  // Keeps the separate count in step with the size of the elements vector.
  e->elementCount = n;
  try {
    t->entries.push_back(std::move(e));
  } catch (const std::bad_alloc &) {
  }
  return kOk;
}

// ---- Attribute definitions (1050, 1052)

int WriteAttribDefs(ChunkWriter &w) {
  BinStream *s = w.body();
  int count = attrib_DefCount();
  if (!w.begin(1050, 1))
    return w.error();
  Put<int32_t>(s, 0);
  // A definition that attrib_GetDef does not return is passed over below, so fewer 1052 chunks
  // than this may follow. ReadAttribHeader does not use the number.
  Put<int32_t>(s, count);
  if (!w.end())
    return w.error();
  for (int i = 0; i < count; ++i) {
    const AttribDef *d = attrib_GetDef(i);
    if (!d)
      continue;
    if (!w.begin(1052, 1))
      return w.error();
    int16_t n = static_cast<int16_t>(d->fields.size());
    Put<int16_t>(s, n);
    PutField(s, d->name, 16);
    PutField(s, d->name2, 16);
    PutBytes(s, d->codes, 2);
    Put<int16_t>(s, static_cast<int16_t>(d->table));
    Put<int16_t>(s, static_cast<int16_t>(d->hasName2));
    Put<int16_t>(s, static_cast<int16_t>(d->rowWidth));
    Put<int16_t>(s, n);
    for (const AttribField &f : d->fields) {
      Put<double>(s, f.minimum);
      Put<double>(s, f.maximum);
      Put<int16_t>(s, f.type);
      Put<int16_t>(s, f.width);
      Put<int16_t>(s, f.decimals);
      Put<int16_t>(s, f.start);
      PutField(s, f.name, 16);
    }
    if (!w.end())
      return w.error();
  }
  return kOk;
}

int ReadAttribHeader(BinStream *s) {
  Get<int32_t>(s);
  Get<int32_t>(s); // the definitions come one by one in the 1052 chunks
  // Here the old definitions go at once, with no flag that waits for the first element chunk.
  attrib_FreeDefs();
  return kOk;
}

int ReadAttribDef(BinStream *s) {
  int16_t n = Get<int16_t>(s);
  // The fixed part after the count is two names (32), the codes (2) and four int16 values (8), 42
  // bytes; each field adds two doubles, four int16 values and a name, 40 bytes. With 5 fields, 242
  // bytes must remain.
  if (n < 0 || !Fits(s, 42 + 40 * static_cast<int64_t>(n)))
    return kDamaged;
  std::unique_ptr<AttribDef> d;
  try {
    d = std::make_unique<AttribDef>();
    d->fields.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc &) {
    return kOk;
  }
  // Each name takes 16 bytes in the file whatever kAttribNameLen is, so it is read whole into this
  // buffer to keep the stream in step.
  char name[16];
  GetBytes(s, name, 16);
  std::memcpy(d->name, name, kAttribNameLen);
  GetBytes(s, name, 16);
  std::memcpy(d->name2, name, kAttribNameLen);
  GetBytes(s, d->codes, 2);
  d->table = Get<int16_t>(s);
  d->hasName2 = Get<int16_t>(s);
  d->rowWidth = Get<int16_t>(s);
  Get<int16_t>(s);
  for (AttribField &f : d->fields) {
    f.minimum = Get<double>(s);
    f.maximum = Get<double>(s);
    f.type = Get<int16_t>(s);
    f.width = Get<int16_t>(s);
    f.decimals = Get<int16_t>(s);
    f.start = Get<int16_t>(s);
    GetBytes(s, name, 16);
    std::memcpy(f.name, name, kAttribNameLen);
  }
  // Ownership of the finished definition passes on here.
  attrib_AddDef(std::move(d));
  return kOk;
}

// ---- Named-item index names (1117)

int WriteNkaNames(ChunkWriter &w) {
  BinStream *s = w.body();
  ProjectMainBlock *main = dn_db_Main();
  if (!main)
    return kOk;
  const auto &names = main->nkaIndex.entries;
  if (!w.begin(1117, 1))
    return w.error();
  // The names follow in the same chunk, 16 bytes each, so this count alone tells the reader how
  // many there are.
  Put<int32_t>(s, static_cast<int32_t>(names.size()));
  for (const auto &n : names)
    PutBytes(s, n.data(), 16);
  return w.end() ? kOk : w.error();
}

int ReadNkaNames(BinStream *s) {
  ProjectMainBlock *main = dn_db_Main();
  if (!main)
    return kOk;
  int32_t n = Get<int32_t>(s);
  if (!Fits(s, 16 * static_cast<int64_t>(n)))
    return kDamaged;
  auto &names = main->nkaIndex.entries;
  names.clear();
  try {
    names.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc &) {
    names.clear();
    // Unlike the other tables, lack of memory is reported here, and the index is left empty.
    return kMemory;
  }
  for (auto &name : names) {
    GetBytes(s, name.data(), 16);
    // At most 15 characters of a stored name are kept, so that it always ends in a zero.
    name[15] = '\0';
  }
  return kOk;
}

// ---- Font list (1063)

int WriteFonts(ChunkWriter &w) {
  BinStream *s = w.body();
  int n = fontlist_Count();
  // The number of fonts travels as the chunk's element count; the body holds nothing but 10-byte
  // names.
  if (!w.begin(1063, n))
    return w.error();
  for (int i = 0; i < n; ++i) {
    char name[10];
    fontlist_GetName(i, name);
    PutBytes(s, name, 10);
  }
  return w.end() ? kOk : w.error();
}

int ReadFonts(int elementCount, BinStream *s) {
  if (!Fits(s, 10 * static_cast<int64_t>(elementCount)))
    return kDamaged;
  for (int i = 0; i < elementCount; ++i) {
    // One byte more than the file field, zeroed, so a name of 10 characters is still terminated.
    char name[11] = {};
    GetBytes(s, name, 10);
    // A refused name is left out and reading goes on. The names are added to the font list without
    // emptying it here.
    if (tablechunk_IsSafeFontName(name))
      fontlist_Add(name); // a missing font file is tolerated
  }
  return kOk;
}

} // namespace

// Accepts only a bare file name, since the name comes from the project file and must not lead to
// another folder. Empty names, path separators, colons and any ".." are refused, so "a..b" fails
// too.
bool tablechunk_IsSafeFontName(const char *name) {
  if (!name || !name[0])
    return false;
  if (std::strstr(name, ".."))
    return false;
  for (const char *p = name; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':')
      return false;
  return true;
}

// The chunks that tablechunk_Write can be asked for. 1117 and 1063 hold their whole table; the
// others are followed by element chunks.
bool tablechunk_IsHeader(int id) {
  switch (id) {
  case 1003:
  case 1081:
  case 1065:
  case 1050:
  case 1117:
  case 1063: return true;
  default: return false;
  }
}

// Adds the four element chunks, which are read by their own id but written only along with their
// header.
bool tablechunk_Known(int id) {
  switch (id) {
  case 1004:
  case 1082:
  case 1062:
  case 1052: return true;
  default: return tablechunk_IsHeader(id);
  }
}

// One call writes a header and all its elements. An element id or an unknown id writes nothing and
// gives kOk.
int tablechunk_Write(int id, ChunkWriter &w) {
  switch (id) {
  case 1003: return WriteLayers(w);
  case 1081: return WriteLayerLists(w);
  case 1065: return WriteLinetypes(w);
  case 1050: return WriteAttribDefs(w);
  case 1117: return WriteNkaNames(w);
  case 1063: return WriteFonts(w);
  default: return kOk;
  }
}

// A header has to be read before its elements, because it is what makes the old entries go; an
// element chunk without one is added to the table as it stands.
int tablechunk_Read(int id, int elementCount, BinStream *s, int32_t fileVersion) {
  switch (id) {
  case 1003: return ReadLayerHeader(s, fileVersion);
  case 1004: return ReadLayer(s, fileVersion);
  case 1081:
    if (LayerTable *t = layer_Table())
      t->lists.clear();
    return kOk;
  case 1082: return ReadLayerList(s);
  case 1065: return ReadLinetypeCount(elementCount);
  case 1062: return ReadLinetype(s);
  case 1050: return ReadAttribHeader(s);
  case 1052: return ReadAttribDef(s);
  case 1117: return ReadNkaNames(s);
  case 1063: return ReadFonts(elementCount, s);
  default: return kOk;
  }
}
