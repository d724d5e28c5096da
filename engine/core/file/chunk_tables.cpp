// Table chunks of the project file.
#include "core/file/chunk_tables.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "core/records/attrib.h"
#include "core/file/dn_db.h"
#include "core/records/dtype.h"
#include "core/records/image.h"
#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/records/nka.h"
#include "core/file/reffile.h"
#include "core/runtime/settings.h"
#include "core/runtime/slot.h"
#include "core/records/style.h"
#include "core/records/table.h"
#include "core/records/ucs.h"
#include "core/records/var.h"
#include "core/records/fonts.h"

using corvex::io::Get;
using corvex::io::GetBytes;
using corvex::io::Put;
using corvex::io::PutBytes;

namespace {

// Results of the readers. A table that cannot be reached, or an entry there is no memory for,
// still gives kOk, so one lost entry does not stop the load.
constexpr int kOk = 0;
// ReadNkaNames alone returns this; the other readers drop what does not fit in memory and go on.
constexpr int kMemory = 1;
// Given when a size or count in the file is negative or larger than the bytes left, or when a
// table is already at its limit.
constexpr int kDamaged = 12;

// Set by a header or count chunk: the next element chunk replaces the table's entries
// (asking for a table may put its default entry back, so it is emptied only then).
bool g_freshLayers = false;
// Layer lists, attribute definitions, data types, segment-label styles and reference projects need
// no such flag: they are emptied as soon as their header chunk is read.
bool g_freshLinetypes = false;
bool g_freshStyles = false;
bool g_freshUcs = false;

// Gates the full arrays of text heights and label offsets, and the second block of image data.
// Below it one height or offset is spread over the whole array.
constexpr int32_t kExtension = 880; // from this version per-unit-system values come whole

// Checks a size taken from the file before memory is reserved or a loop is run for it. Callers
// multiply in 64 bits, so a huge 32-bit count cannot wrap round to a small size.
bool Fits(BinStream *s, int64_t bytes) { return bytes >= 0 && bytes <= stream_Remaining(s); }

// A fixed text field: `n` bytes of `text`, zero-padded.
void PutField(BinStream *s, const char *text, std::size_t n) {
  // strnlen never looks past n bytes, so text may fill its field without a terminator; it is then
  // written without one.
  std::size_t len = strnlen(text, n);
  PutBytes(s, text, len);
  corvex::io::PutZeros(s, n - len);
}

// Copies by the string's size, so unlike the pointer version it does not stop at a zero byte
// inside the text. Longer text is cut at n bytes; with 17, a 20-byte name loses its last 3.
void PutField(BinStream *s, const std::string &text, std::size_t n) {
  std::string padded(n, '\0');
  std::memcpy(padded.data(), text.data(), std::min(n, text.size()));
  PutBytes(s, padded.data(), n);
}

// Takes all n bytes from the stream even when the text is short, so the next field lines up, then
// cuts the result at the first zero. A field with no zero in it gives all n characters.
std::string GetField(BinStream *s, std::size_t n) {
  std::string text(n, '\0');
  GetBytes(s, text.data(), n);
  text.resize(strnlen(text.c_str(), n));
  return text;
}

// ---- Layers (1003, 1004)

uint16_t LayerFlagsToFile(uint16_t m) {
  // Bits 0 to 9 have the same place in memory and in the file. Memory bits 12 to 14 move down to
  // file bits 10 to 12, and memory bits 10, 11 and 15 are not stored. Example: 0x5003 keeps
  // 0x0003, its upper group 5 becomes 0x1400, and the file gets 0x1403.
  uint16_t f = static_cast<uint16_t>(m & 0x3FFu);
  f = static_cast<uint16_t>(f | (((m >> 12) & 7u) << 10));
  return f;
}

// Reverses LayerFlagsToFile: 0x1403 from a file of version 881 or later gives 0x5003 again. For
// older files the three upper bits are not taken over and stay 0.
uint16_t LayerFlagsFromFile(uint16_t f, int32_t version) {
  uint16_t m = static_cast<uint16_t>(f & 0x3FFu);
  if (version >= 881)
    m = static_cast<uint16_t>(m | (((f >> 10) & 7u) << 12));
  // For files before 830 these bits do not come from the file: every layer is made on and
  // selectable, with no lock and no terrain bit, whatever was stored.
  if (version < 830) {
    m = static_cast<uint16_t>(m | corvex::layerbit::kOn | corvex::layerbit::kSelectable);
    m = static_cast<uint16_t>(m & ~(corvex::layerbit::kLockMask | corvex::layerbit::kHasTerrain));
  }
  return m;
}

// Writes one 1003 header and then a 1004 chunk per layer. The header has to come first, because
// reading it is what makes the next 1004 replace the old layers. The field order must match
// ReadLayerHeader and ReadLayer, as nothing in the body names the fields.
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
  // A layer's place in the table is not stored; it follows from the order of these chunks.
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

// Takes over the table-wide values and leaves the entries alone until the first 1004 arrives. For
// files before 830 the isolate and filter values keep what the table already holds.
int ReadLayerHeader(BinStream *s, int32_t version) {
  LayerTable *t = layer_Table();
  if (!t)
    return kOk;
  t->currentLayer = Get<int32_t>(s);
  int32_t count = Get<int32_t>(s);
  (void)count; // the 1004 chunks that follow make the table
  if (version >= 830) {
    t->isolateOn = Get<int32_t>(s);
    t->isolatedLayer = Get<int32_t>(s);
    for (int32_t &v : t->filter)
      v = Get<int32_t>(s);
    t->filterText = GetField(s, 128);
  }
  g_freshLayers = true;
  return kOk;
}

int ReadLayer(BinStream *s, int32_t version) {
  LayerTable *t = layer_Table();
  if (!t)
    return kOk;
  // Must stay after the layer_Table call above, since that call may put a default entry back.
  // Clearing here removes that entry too, and the flag is dropped so that later 1004 chunks
  // append.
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
  // Files before 830 have no separate point colour, so the layer's own colour stands in; newer
  // ones overwrite it on the next read.
  e.pointColour = e.colour;
  if (version >= 830)
    e.pointColour = Get<uint8_t>(s);
  // Below 872 the pen keeps the value a new LayerEntry starts with.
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
  // The 1081 chunk has an empty body; the number of lists travels as the chunk's element count. On
  // reading, the chunk only empties the present lists.
  if (!w.begin(1081, static_cast<int>(t->lists.size())) || !w.end())
    return w.error();
  for (const LayerList &l : t->lists) {
    if (!w.begin(1082, 1))
      return w.error();
    // The data length goes ahead of the name, so the reader knows it before it reaches the data.
    Put<int32_t>(s, static_cast<int32_t>(l.data.size()));
    PutField(s, l.name, 17);
    PutBytes(s, l.data.data(), l.data.size());
    if (!w.end())
      return w.error();
  }
  return kOk;
}

// Reads one list: length, 17-byte name, then the data. The length is tested only after the name is
// read, so that it is compared with the bytes left for the data alone.
int ReadLayerList(BinStream *s) {
  LayerTable *t = layer_Table();
  if (!t)
    return kOk;
  int32_t size = Get<int32_t>(s);
  std::string name = GetField(s, 17);
  if (!Fits(s, size))
    return kDamaged;
  LayerList list;
  list.name = name;
  try {
    list.data.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc &) {
    // Without memory the list is still added, by name and with no data. Its bytes are skipped
    // here, and the GetBytes below then asks for none.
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
  // A symbol takes 26 bytes, three doubles and a 16-bit number. ReadLinetype counts on this size
  // in its check.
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

// Writes an empty 1065 chunk carrying the number of linetypes, then one 1062 chunk each. The
// element count comes from the vector, not from the elementCount field.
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
    int16_t n = static_cast<int16_t>(e.elements.size());
    Put<int16_t>(s, n);
    Put<double>(s, e.patternLength);
    Put<int16_t>(s, e.kind);
    Put<int16_t>(s, e.maxRepeats);
    PutField(s, e.name, 16);
    // The count is stored a second time, after the name. ReadLinetype uses the first one and only
    // steps over this one.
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
  g_freshLinetypes = true;
  return kOk;
}

// Checks the size first and empties the table second, so a first chunk with a bad count leaves the
// existing linetypes in place.
int ReadLinetype(BinStream *s) {
  LinetypeTable *t = ltype_Table();
  if (!t)
    return kOk;
  int16_t n = Get<int16_t>(s);
  // After the count come 82 fixed bytes: pattern length 8, kind and repeats 4, name 16, second
  // count 2, two symbols 52. Each element adds 18, two doubles and a 16-bit number. With n = 3 the
  // stream must still hold 82 + 54 = 136 bytes.
  if (n < 0 || !Fits(s, 8 + 4 + 16 + 2 + 2 * 26 + 18 * static_cast<int64_t>(n)))
    return kDamaged;
  if (g_freshLinetypes) {
    t->entries.clear();
    g_freshLinetypes = false;
  }
  // Holds the table to 32767 entries, so the highest index is 32766 and fits a signed 16-bit
  // number.
  if (t->entries.size() >= 0x7FFF)
    return kDamaged;
  std::unique_ptr<LinetypeEntry> e;
  try {
    e = std::make_unique<LinetypeEntry>();
    // All elements are made before any is read, so the loop below fills them in place and cannot
    // run out of memory halfway.
    e->elements.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc &) {
    return kOk; // skipped; the container finds the next chunk through the index
  }
  e->patternLength = Get<double>(s);
  e->kind = Get<int16_t>(s);
  e->maxRepeats = Get<int16_t>(s);
  GetBytes(s, e->name, 16);
  // The record has one byte more than the 16 in the file, so a name that uses the whole field is
  // kept complete.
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
  // Keeps the separate count equal to the size of the vector; both come from the same n.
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
  // ReadAttribHeader discards this 0 and the count after it, but both must be written to keep the
  // layout.
  Put<int32_t>(s, 0);
  Put<int32_t>(s, count);
  if (!w.end())
    return w.error();
  for (int i = 0; i < count; ++i) {
    const AttribDef *d = attrib_GetDef(i);
    // A missing definition gets no chunk, so fewer 1052 chunks than the stored count may follow.
    // The reader does not use that count.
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
    // Second copy of the field count, which ReadAttribDef steps over.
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

// Drops the present definitions at once, so the 1052 chunks that follow add to an empty set.
int ReadAttribHeader(BinStream *s) {
  Get<int32_t>(s);
  Get<int32_t>(s); // the definitions come one by one in the 1052 chunks
  attrib_FreeDefs();
  return kOk;
}

int ReadAttribDef(BinStream *s) {
  int16_t n = Get<int16_t>(s);
  // Fixed part after the count: two names 32, codes 2, four 16-bit values 8, together 42 bytes. A
  // field is two doubles, four 16-bit values and a 16-byte name, 40 bytes. Two fields therefore
  // need 42 + 80 = 122 bytes.
  if (n < 0 || !Fits(s, 42 + 40 * static_cast<int64_t>(n)))
    return kDamaged;
  std::unique_ptr<AttribDef> d;
  try {
    d = std::make_unique<AttribDef>();
    d->fields.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc &) {
    return kOk;
  }
  // Names go through this buffer because the file field is always 16 bytes while the record takes
  // kAttribNameLen of them. Reading fewer bytes would shift every field after it.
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
  // Ownership passes on here; d must not be used afterwards.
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
  // Needs no test of its own for a negative n: the product is then negative too, and Fits refuses
  // it. The old names are cleared only after this check.
  if (!Fits(s, 16 * static_cast<int64_t>(n)))
    return kDamaged;
  auto &names = main->nkaIndex.entries;
  names.clear();
  try {
    names.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc &) {
    names.clear();
    return kMemory;
  }
  for (auto &name : names) {
    GetBytes(s, name.data(), 16);
    // The last byte is given up for the terminator, so a name has at most 15 characters.
    name[15] = '\0';
  }
  return kOk;
}

// ---- Text styles (1007, 1008)

char JustLetter(int32_t just, const char letters[3]) {
  // Values 1 and 2 pick the second and third letter and any other value the first. With "LCR", 2
  // gives R, while 0 or 7 gives L.
  return letters[just == 1 ? 1 : just == 2 ? 2 : 0];
}

// Reverses JustLetter. Any letter other than the two given, including a lower-case one, counts as
// 0, which is left or bottom.
int32_t JustFromLetter(uint8_t c, char middle, char end) {
  if (c == static_cast<uint8_t>(middle))
    return 1;
  if (c == static_cast<uint8_t>(end))
    return 2;
  return 0;
}

// Comes to 31 bytes: three floats and the font number 16, the two justification letters 2, the
// name field 13. It is a lower bound, as later versions store more per style.
constexpr int64_t kStyleMinSize = 4 * 4 + 2 + 13; // the fields of every version

int WriteStyles(ChunkWriter &w) {
  StyleTable *t = style_Table();
  if (!t)
    return kOk;
  BinStream *s = w.body();
  if (!w.begin(1007, 1))
    return w.error();
  Put<int32_t>(s, t->currentStyle);
  Put<int32_t>(s, static_cast<int32_t>(t->styles.size()));
  if (!w.end())
    return w.error();
  for (const TextStyle &e : t->styles) {
    if (!w.begin(1008, 1))
      return w.error();
    // The first height is stored twice, here and again with the whole array at the end, because
    // the early part of the record is what readers of every version take.
    Put<float>(s, e.height[0]);
    Put<float>(s, e.widthRatio);
    Put<float>(s, e.slant);
    Put<int32_t>(s, e.font);
    Put<uint8_t>(s, static_cast<uint8_t>(JustLetter(e.horizontalJust, "LCR")));
    Put<uint8_t>(s, static_cast<uint8_t>(JustLetter(e.verticalJust, "BMT")));
    PutBytes(s, e.name, kStyleNameLen);
    // Closes the name field. ReadStyle takes 13 bytes for the name, so kStyleNameLen and this byte
    // together must make 13.
    Put<uint8_t>(s, 0);
    Put<int32_t>(s, e.kind);
    Put<int32_t>(s, e.userValue);
    for (float h : e.height)
      Put<float>(s, h);
    if (!w.end())
      return w.error();
  }
  return kOk;
}

int ReadStyleHeader(BinStream *s) {
  StyleTable *t = style_Table();
  if (!t)
    return kOk;
  int32_t current = Get<int32_t>(s);
  int32_t count = Get<int32_t>(s);
  // The count serves only as a plausibility test: 10 styles need at least 310 bytes still in the
  // stream. The current style is set, and the table marked for replacement, only when it passes.
  if (count < 0 || !Fits(s, kStyleMinSize * count))
    return kDamaged;
  t->currentStyle = current;
  g_freshStyles = true;
  return kOk;
}

int ReadStyle(BinStream *s, int32_t version) {
  StyleTable *t = style_Table();
  if (!t)
    return kOk;
  // The style_Table call comes first because it may put a default style back, which must go
  // together with the old ones.
  if (g_freshStyles) {
    t->styles.clear();
    g_freshStyles = false;
  }
  if (t->styles.size() >= 0x7FFF)
    return kDamaged;
  TextStyle e;
  e.height[0] = Get<float>(s);
  e.widthRatio = Get<float>(s);
  e.slant = Get<float>(s);
  e.font = Get<int32_t>(s);
  e.horizontalJust = JustFromLetter(Get<uint8_t>(s), 'C', 'R');
  e.verticalJust = JustFromLetter(Get<uint8_t>(s), 'M', 'T');
  char name[13];
  GetBytes(s, name, 13);
  std::memcpy(e.name, name, kStyleNameLen);
  // Before 840 the file has neither value and both keep the defaults of TextStyle.
  if (version >= 840) {
    e.kind = Get<int32_t>(s);
    e.userValue = Get<int32_t>(s);
  }
  // From 880 the file gives every height, the first one again included. Before that the single
  // height is copied to all: a file of version 860 with 2.5 ends with 2.5 in each place.
  if (version >= kExtension)
    for (float &h : e.height)
      h = Get<float>(s);
  else
    for (float &h : e.height)
      h = e.height[0];
  try {
    t->styles.push_back(e);
  } catch (const std::bad_alloc &) {
  }
  return kOk;
}

// ---- Data types (1121, 1122)

constexpr int64_t kDataTypeSize = 2 + 3 + 2;

// The 1121 chunk is empty and carries the number of entries as its element count. Each 1122 chunk
// then holds the 7 bytes of kDataTypeSize.
int WriteDataTypes(ChunkWriter &w) {
  DataTypeTable *t = dtype_Table();
  if (!t)
    return kOk;
  BinStream *s = w.body();
  if (!w.begin(1121, static_cast<int>(t->entries.size())) || !w.end())
    return w.error();
  for (const DataType &e : t->entries) {
    if (!w.begin(1122, 1))
      return w.error();
    Put<uint16_t>(s, e.code);
    Put<uint8_t>(s, e.colour);
    Put<uint8_t>(s, e.linetype);
    Put<uint8_t>(s, e.thirdByte);
    Put<uint16_t>(s, e.flags);
    if (!w.end())
      return w.error();
  }
  return kOk;
}

// Checks the element count against 7 bytes per entry, then clears the table straight away.
int ReadDataTypeCount(int elementCount, BinStream *s) {
  DataTypeTable *t = dtype_Table();
  if (!t)
    return kOk;
  if (elementCount < 0 || !Fits(s, kDataTypeSize * elementCount))
    return kDamaged;
  t->entries.clear();
  try {
    // Only saves repeated growing. If it fails, ReadDataType still adds the entries one by one.
    t->entries.reserve(static_cast<std::size_t>(elementCount));
  } catch (const std::bad_alloc &) {
  }
  return kOk;
}

int ReadDataType(BinStream *s) {
  DataTypeTable *t = dtype_Table();
  if (!t)
    return kOk;
  // Lets the table grow to 65536 entries, as many as a 16-bit code has values.
  if (t->entries.size() > 0xFFFF)
    return kDamaged;
  DataType e;
  e.code = Get<uint16_t>(s);
  e.colour = Get<uint8_t>(s);
  e.linetype = Get<uint8_t>(s);
  e.thirdByte = Get<uint8_t>(s);
  // Only the visible and active bits are taken over; whatever else the file holds in the flags is
  // dropped.
  e.flags = static_cast<uint16_t>(Get<uint16_t>(s) &
                                  (corvex::dtypebit::kVisible | corvex::dtypebit::kActive));
  try {
    t->entries.push_back(e);
  } catch (const std::bad_alloc &) {
  }
  return kOk;
}

// ---- User coordinate systems (1126, 1127)

constexpr int64_t kUcsSize = 32 + 12 * 8;

// Three doubles, 24 bytes. A coordinate system has four such triples, the 12 * 8 in kUcsSize.
void PutTriple(BinStream *s, const double v[3]) {
  for (int i = 0; i < 3; ++i)
    Put<double>(s, v[i]);
}

void GetTriple(BinStream *s, double v[3]) {
  for (int i = 0; i < 3; ++i)
    v[i] = Get<double>(s);
}

int WriteUcs(ChunkWriter &w) {
  UcsTable *t = ucs_Table();
  if (!t)
    return kOk;
  BinStream *s = w.body();
  if (!w.begin(1126, 1))
    return w.error();
  Put<int32_t>(s, t->currentUcs);
  Put<int32_t>(s, static_cast<int32_t>(t->entries.size()));
  if (!w.end())
    return w.error();
  for (const UserCoordSystem &e : t->entries) {
    if (!w.begin(1127, 1))
      return w.error();
    PutBytes(s, e.name, kUcsNameLen);
    // ReadUcs takes 32 bytes for the name, so kUcsNameLen and this byte together must make 32.
    Put<uint8_t>(s, 0);
    PutTriple(s, e.origin);
    PutTriple(s, e.xAxis);
    PutTriple(s, e.yAxis);
    PutTriple(s, e.zAxis);
    if (!w.end())
      return w.error();
  }
  return kOk;
}

int ReadUcsHeader(BinStream *s) {
  UcsTable *t = ucs_Table();
  if (!t)
    return kOk;
  int32_t current = Get<int32_t>(s);
  int32_t count = Get<int32_t>(s);
  // An entry takes 128 bytes, 32 for the name and 96 for the triples, so a count of 3 needs 384
  // bytes. A count that fails leaves the current system and the table as they were.
  if (count < 0 || !Fits(s, kUcsSize * count))
    return kDamaged;
  t->currentUcs = current;
  g_freshUcs = true;
  return kOk;
}

int ReadUcs(BinStream *s) {
  UcsTable *t = ucs_Table();
  if (!t)
    return kOk;
  // The same delayed replacement as for layers: the first 1127 after a header clears, the later
  // ones append.
  if (g_freshUcs) {
    t->entries.clear();
    g_freshUcs = false;
  }
  if (t->entries.size() >= 0x7FFF)
    return kDamaged;
  UserCoordSystem e;
  char name[32];
  GetBytes(s, name, 32);
  std::memcpy(e.name, name, kUcsNameLen);
  GetTriple(s, e.origin);
  GetTriple(s, e.xAxis);
  GetTriple(s, e.yAxis);
  GetTriple(s, e.zAxis);
  try {
    t->entries.push_back(e);
  } catch (const std::bad_alloc &) {
  }
  return kOk;
}

// ---- Coordinate-system record (1128)

int WriteCoordSystem(ChunkWriter &w) {
  CoordSystemRecord *c = cs_Record();
  if (!c)
    return kOk;
  BinStream *s = w.body();
  if (!w.begin(1128, 1))
    return w.error();
  Put<int32_t>(s, c->csCode);
  PutBytes(s, c->csText1, 81);
  PutBytes(s, c->csText2, 81);
  PutBytes(s, c->csText3, 81);
  PutBytes(s, c->csText4, 256);
  return w.end() ? kOk : w.error();
}

int ReadCoordSystem(BinStream *s, int32_t version) {
  CoordSystemRecord *c = cs_Record();
  if (!c)
    return kOk;
  c->csCode = Get<int32_t>(s);
  GetBytes(s, c->csText1, 81);
  GetBytes(s, c->csText2, 81);
  GetBytes(s, c->csText3, 81);
  // Ends each text inside its field even if the file has no zero byte there.
  c->csText1[80] = c->csText2[80] = c->csText3[80] = '\0';
  // Files before 879 lack the fourth text. Clearing it first keeps the text of an earlier record
  // from staying behind.
  std::memset(c->csText4, 0, sizeof c->csText4);
  if (version >= 879) {
    GetBytes(s, c->csText4, 256);
    c->csText4[255] = '\0';
  }
  return kOk;
}

// ---- Project variables (1069)

constexpr int32_t kMaxVarText = 3000; // a text's length with its terminator

// Puts all variables into one chunk, each as type, 20-byte name and value, with no count ahead of
// them. Names beginning with an underscore and types outside kInt to kText are left out.
int WriteVariables(ChunkWriter &w) {
  ProjectMainBlock *main = dn_db_Main();
  if (!main)
    return kOk;
  BinStream *s = w.body();
  if (!w.begin(1069, 1))
    return w.error();
  for (const ProjectVariable &v : main->variables.entries) {
    if (v.name[0] == '_' || v.type < corvex::var::kInt || v.type > corvex::var::kText)
      continue;
    Put<int32_t>(s, v.type);
    PutField(s, v.name, 20);
    if (v.type == corvex::var::kInt) {
      Put<int32_t>(s, v.intValue);
    } else if (v.type == corvex::var::kDouble) {
      Put<double>(s, v.doubleValue);
    } else {
      std::size_t len = strnlen(v.text.c_str(), v.text.size());
      // The stored length counts the terminator: "abc" is written as 4, the three letters and a
      // zero byte. An empty text has length 1.
      Put<int32_t>(s, static_cast<int32_t>(len + 1));
      PutBytes(s, v.text.data(), len);
      Put<uint8_t>(s, 0);
    }
  }
  // A type of 0 ends the list, as ReadVariables stops at the first type below kInt. That works
  // only as long as kInt is above 0.
  Put<int32_t>(s, 0);
  return w.end() ? kOk : w.error();
}

// Reads until a type outside the known range turns up. Nothing is cleared here; each variable is
// passed on as soon as it is read, so those before an early stop remain.
int ReadVariables(BinStream *s) {
  for (;;) {
    int32_t type = Get<int32_t>(s);
    // The stream error is tested along with the type, since after a failed read the type means
    // nothing and the loop has no other bound.
    if (type < corvex::var::kInt || type > corvex::var::kText || stream_GetError(s, nullptr))
      return kOk;
    char name[20];
    GetBytes(s, name, 20);
    name[19] = '\0';
    if (type == corvex::var::kInt) {
      projvar_AddInt(name, Get<int32_t>(s));
    } else if (type == corvex::var::kDouble) {
      projvar_AddDbl(name, Get<double>(s));
    } else {
      int32_t len = Get<int32_t>(s);
      // Must come before the read below: the limit is also the size of the buffer on the stack. A
      // length outside it ends the reading without an error.
      if (len < 1 || len > kMaxVarText)
        return kOk;
      if (!Fits(s, len))
        return kDamaged;
      char text[kMaxVarText];
      GetBytes(s, text, static_cast<std::size_t>(len));
      text[len - 1] = '\0';
      projvar_AddString(name, text);
    }
  }
}

// ---- Images (1070)

constexpr int64_t kImageSize = 256 + 2 * 4 + 4 * 8;
// One image has 296 bytes in the first block and these 344 in the second, 640 in all from version
// 880.
constexpr int64_t kImageExtraSize = 4 * 4 + 256 + 2 * 4 + 64;

// Writes two blocks, the basic fields of all images and then the extra fields of all images. The
// first block thus has the same layout as in files before 880, which end there.
int WriteImages(ChunkWriter &w) {
  ImageList *l = image_List();
  if (!l)
    return kOk;
  BinStream *s = w.body();
  if (!w.begin(1070, 1))
    return w.error();
  Put<int32_t>(s, static_cast<int32_t>(l->entries.size()));
  for (const ImageEntry &e : l->entries) {
    PutBytes(s, e.path, 256);
    Put<int32_t>(s, e.info1);
    Put<int32_t>(s, e.info2);
    for (double p : e.placement)
      Put<double>(s, p);
  }
  for (const ImageEntry &e : l->entries) {
    for (int32_t v : e.extraInfo)
      Put<int32_t>(s, v);
    PutBytes(s, e.extraText, 256);
    for (int32_t v : e.extraInfo2)
      Put<int32_t>(s, v);
    PutBytes(s, e.extraText2, 64);
  }
  return w.end() ? kOk : w.error();
}

int ReadImages(BinStream *s, int32_t version) {
  ImageList *l = image_List();
  if (!l)
    return kOk;
  int32_t n = Get<int32_t>(s);
  // The second block counts only when the version has it. Two images need 2 * 296 = 592 bytes
  // before 880 and 2 * 640 = 1280 from then on.
  int64_t each = kImageSize + (version >= kExtension ? kImageExtraSize : 0);
  if (n < 0 || !Fits(s, each * n))
    return kDamaged;
  l->entries.clear();
  try {
    // Makes every entry at once, because the extra fields come in a second pass over the same
    // entries.
    l->entries.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc &) {
    l->entries.clear(); // an empty table; the rest of the chunk is not read
    return kOk;
  }
  for (ImageEntry &e : l->entries) {
    GetBytes(s, e.path, 256);
    e.path[255] = '\0';
    e.info1 = Get<int32_t>(s);
    e.info2 = Get<int32_t>(s);
    for (double &p : e.placement)
      p = Get<double>(s);
  }
  // The entries are complete for these files; the extra fields keep the values a new ImageEntry
  // starts with.
  if (version < kExtension)
    return kOk;
  for (ImageEntry &e : l->entries) {
    for (int32_t &v : e.extraInfo)
      v = Get<int32_t>(s);
    GetBytes(s, e.extraText, 256);
    e.extraText[255] = '\0';
    for (int32_t &v : e.extraInfo2)
      v = Get<int32_t>(s);
    GetBytes(s, e.extraText2, 64);
    e.extraText2[63] = '\0';
  }
  return kOk;
}

// ---- Segment-label settings and styles (1005, 1006)

constexpr int64_t kSegStyleMinSize = 4 + 2 * 4 + 24;

// Needs the main block as well as the label table, because the old distance labels in the header
// belong to the project settings.
int WriteSegLabels(ChunkWriter &w) {
  LabelTableSettings *t = table_Settings();
  ProjectMainBlock *main = dn_db_Main();
  if (!t || !main)
    return kOk;
  const SegmentLabelInfo &g = t->segInfo;
  BinStream *s = w.body();
  if (!w.begin(1005, 1))
    return w.error();
  Put<int32_t>(s, g.currentStyle);
  Put<int32_t>(s, static_cast<int32_t>(t->segStyles.size()));
  Put<int32_t>(s, g.setting);
  Put<int32_t>(s, g.values[0]);
  Put<int32_t>(s, g.values[1]);
  PutBytes(s, main->settings.oldUnits.oldDistanceLabels, 64);
  // The first offset stands alone here and comes again in the full array at the end; files from
  // 852 up to 879 have just this one.
  Put<double>(s, g.offset[0]);
  // The order 2, 4, 3, 5 is the file's layout and is repeated in ReadSegLabelHeader. Putting the
  // indexes in sequence on one side only would swap two values.
  Put<int32_t>(s, g.values[2]);
  Put<int32_t>(s, g.values[4]);
  Put<int32_t>(s, g.values[3]);
  Put<int32_t>(s, g.values[5]);
  for (double v : g.offset)
    Put<double>(s, v);
  if (!w.end())
    return w.error();
  for (const SegmentLabelStyle &e : t->segStyles) {
    if (!w.begin(1006, 1))
      return w.error();
    Put<float>(s, e.value);
    Put<int32_t>(s, e.values[0]);
    Put<int32_t>(s, e.values[1]);
    PutBytes(s, e.name, 16);
    PutBytes(s, e.codes, 8);
    for (int32_t v : e.settings)
      Put<int32_t>(s, v);
    PutBytes(s, e.flags, 2);
    Put<int32_t>(s, e.lastValue);
    if (!w.end())
      return w.error();
  }
  return kOk;
}

// Reads the header in steps by version: basic values, those added at 841, at 852, and the full
// offsets from 880. A value the file lacks keeps what is in memory. The old styles are cleared
// first, so the 1006 chunks append to an empty table.
int ReadSegLabelHeader(BinStream *s, int32_t version) {
  LabelTableSettings *t = table_Settings();
  ProjectMainBlock *main = dn_db_Main();
  if (!t || !main)
    return kOk;
  t->segStyles.clear();
  SegmentLabelInfo &g = t->segInfo;
  g.currentStyle = Get<int32_t>(s);
  int32_t count = Get<int32_t>(s);
  g.setting = Get<int32_t>(s);
  if (version >= 841) {
    g.values[0] = Get<int32_t>(s);
    g.values[1] = Get<int32_t>(s);
    GetBytes(s, main->settings.oldUnits.oldDistanceLabels, 64);
  }
  if (version >= 852) {
    g.offset[0] = Get<double>(s);
    g.values[2] = Get<int32_t>(s);
    g.values[4] = Get<int32_t>(s);
    g.values[3] = Get<int32_t>(s);
    g.values[5] = Get<int32_t>(s);
  }
  // Older files get the first offset in every place. Below 852 not even that one is in the file,
  // so the value already in memory is spread.
  if (version >= kExtension)
    for (double &v : g.offset)
      v = Get<double>(s);
  else
    for (double &v : g.offset)
      v = g.offset[0];
  // Tested last so that only the bytes after the header count. A style takes at least 36 bytes in
  // any version, so 5 styles need 180.
  if (count < 0 || !Fits(s, kSegStyleMinSize * count))
    return kDamaged;
  try {
    t->segStyles.reserve(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc &) {
  }
  return kOk;
}

int ReadSegLabelStyle(BinStream *s, int32_t version) {
  LabelTableSettings *t = table_Settings();
  if (!t)
    return kOk;
  if (t->segStyles.size() >= 0x7FFF)
    return kDamaged;
  SegmentLabelStyle e;
  e.value = Get<float>(s);
  e.values[0] = Get<int32_t>(s);
  e.values[1] = Get<int32_t>(s);
  GetBytes(s, e.name, 16);
  GetBytes(s, e.codes, 8);
  if (version >= 841) {
    for (int32_t &v : e.settings)
      v = Get<int32_t>(s);
    GetBytes(s, e.flags, 2);
  } else {
    // The file has no settings before 841, so all three start at 50.
    e.settings[0] = e.settings[1] = e.settings[2] = 50;
  }
  if (version >= 852)
    e.lastValue = Get<int32_t>(s);
  try {
    t->segStyles.push_back(e);
  } catch (const std::bad_alloc &) {
  }
  return kOk;
}

// ---- Reference projects (1131, 1132)

constexpr int64_t kRefSize = 4 * 4 + 256 + corvex::kRefTagLen;

// The 1131 header holds only the linked value. The entries follow in list order, which matters on
// reading, as the first one is treated differently.
int WriteRefFiles(ChunkWriter &w) {
  ProjectMainBlock *main = dn_db_Main();
  if (!main)
    return kOk;
  const RefFileList &l = main->refFiles;
  BinStream *s = w.body();
  if (!w.begin(1131, 1))
    return w.error();
  Put<int32_t>(s, l.linked);
  if (!w.end())
    return w.error();
  for (const RefFileEntry &e : l.entries) {
    if (!w.begin(1132, 1))
      return w.error();
    Put<int32_t>(s, e.hostValue1);
    Put<int32_t>(s, e.hostValue2);
    Put<int32_t>(s, e.hostValue3);
    Put<int32_t>(s, e.hostValue4);
    PutBytes(s, e.path, 256);
    PutBytes(s, e.tag, corvex::kRefTagLen);
    if (!w.end())
      return w.error();
  }
  return kOk;
}

// Unlinks the present reference projects before the list is cleared, because clearing destroys the
// entries. The current pointer is reset so that it does not outlast them.
int ReadRefHeader(BinStream *s) {
  ProjectMainBlock *main = dn_db_Main();
  if (!main)
    return kOk;
  int32_t linked = Get<int32_t>(s);
  reffile_UnlinkAll(slot_GetCurrent());
  RefFileList &l = main->refFiles;
  l.entries.clear();
  l.current = nullptr;
  l.linked = linked;
  return kOk;
}

int ReadRefFile(BinStream *s) {
  ProjectMainBlock *main = dn_db_Main();
  if (!main)
    return kOk;
  RefFileList &l = main->refFiles;
  if (l.entries.size() >= 0x7FFF)
    return kDamaged;
  if (!Fits(s, kRefSize))
    return kDamaged;
  // The entry is made in a list of its own and filled there, so a failed allocation leaves the
  // project's list untouched.
  std::list<RefFileEntry> node;
  try {
    node.emplace_back();
  } catch (const std::bad_alloc &) {
    // Passes over the whole record, whose size was checked above, so the stream stands where a
    // normal read would leave it.
    corvex::io::SkipBytes(s, static_cast<std::size_t>(kRefSize));
    return kOk;
  }
  RefFileEntry *e = &node.front();
  e->hostValue1 = Get<int32_t>(s);
  e->hostValue2 = Get<int32_t>(s);
  e->hostValue3 = Get<int32_t>(s);
  e->hostValue4 = Get<int32_t>(s);
  GetBytes(s, e->path, 256); // as stored: the life cycle resolves it against the project
  e->path[sizeof e->path - 1] = '\0';
  GetBytes(s, e->tag, corvex::kRefTagLen);
  e->tag[corvex::kRefTagLen - 1] = '\0';
  // The first entry stands for the project being loaded: it gets the current slot and is marked as
  // being edited. Later ones have no slot yet, shown by -1, and start closed.
  if (l.entries.empty()) {
    e->slot = slot_GetCurrent();
    e->state = corvex::kRefEditing;
  } else {
    e->slot = -1;
    e->state = corvex::kRefClosed;
  }
  // The first argument is the entry to link behind: none for the first, otherwise the last in the
  // list. Slot and state are set before this call, while the entry is still on its own.
  reffile_Link(l.entries.empty() ? nullptr : &l.entries.back(), node, slot_GetCurrent());
  return kOk;
}

// ---- Font list (1063)

int WriteFonts(ChunkWriter &w) {
  BinStream *s = w.body();
  int n = font_Count();
  if (!w.begin(1063, n))
    return w.error();
  for (int i = 0; i < n; ++i) {
    // Zeroed anew in each turn, so the bytes after a short name are zeros and not the rest of the
    // one before. A 6-letter name is stored with 4 zero bytes.
    char name[10] = {};
    font_GetName(i, name); // at most 8 characters and the terminator
    PutBytes(s, name, 10);
  }
  return w.end() ? kOk : w.error();
}

// The number of names comes from the chunk's element count, as the body holds nothing but fields
// of 10 bytes. Fonts already present are not removed.
int ReadFonts(int elementCount, BinStream *s) {
  if (elementCount < 0 || !Fits(s, 10 * static_cast<int64_t>(elementCount)))
    return kDamaged;
  for (int i = 0; i < elementCount; ++i) {
    // One byte more than is read, so a field without a zero byte still ends properly.
    char name[11] = {};
    GetBytes(s, name, 10);
    // The name comes from the file and is about to be used as a font file name, so one that fails
    // the test is passed over and the rest are still read.
    if (tablechunk_IsSafeFontName(name))
      font_AddFontFile(0, name); // a missing font file is tolerated
  }
  return kOk;
}

} // namespace

bool tablechunk_IsSafeFontName(const char *name) { return font_IsSafeName(name); }

// These are exactly the ids tablechunk_Write acts on. Element chunks are missing because the
// writer of their header puts them out itself.
bool tablechunk_IsHeader(int id) {
  switch (id) {
  case 1003:
  case 1081:
  case 1065:
  case 1050:
  case 1117:
  case 1063:
  case 1007:
  case 1121:
  case 1126:
  case 1128:
  case 1069:
  case 1070:
  case 1005:
  case 1131: return true;
  default: return false;
  }
}

// Adds the element ids to the headers; together they are the ids tablechunk_Read handles. A new
// chunk id has to be entered in both places.
bool tablechunk_Known(int id) {
  switch (id) {
  case 1004:
  case 1082:
  case 1062:
  case 1052:
  case 1008:
  case 1122:
  case 1127:
  case 1006:
  case 1132: return true;
  default: return tablechunk_IsHeader(id);
  }
}

// One call writes a header and all its element chunks. Asked for an element id or an unknown one,
// it writes nothing and reports success.
int tablechunk_Write(int id, ChunkWriter &w) {
  switch (id) {
  case 1003: return WriteLayers(w);
  case 1081: return WriteLayerLists(w);
  case 1065: return WriteLinetypes(w);
  case 1050: return WriteAttribDefs(w);
  case 1117: return WriteNkaNames(w);
  case 1063: return WriteFonts(w);
  case 1007: return WriteStyles(w);
  case 1121: return WriteDataTypes(w);
  case 1126: return WriteUcs(w);
  case 1128: return WriteCoordSystem(w);
  case 1069: return WriteVariables(w);
  case 1070: return WriteImages(w);
  case 1005: return WriteSegLabels(w);
  case 1131: return WriteRefFiles(w);
  default: return kOk;
  }
}

// Handles one chunk per call. What links the calls is the tables and the g_fresh flags, so a
// header must be read before its elements. The version goes only to readers whose layout depends
// on it, and the element count only to those that use or receive it.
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
  case 1007: return ReadStyleHeader(s);
  case 1008: return ReadStyle(s, fileVersion);
  case 1121: return ReadDataTypeCount(elementCount, s);
  case 1122: return ReadDataType(s);
  case 1126: return ReadUcsHeader(s);
  case 1127: return ReadUcs(s);
  case 1128: return ReadCoordSystem(s, fileVersion);
  case 1069: return ReadVariables(s);
  case 1070: return ReadImages(s, fileVersion);
  case 1005: return ReadSegLabelHeader(s, fileVersion);
  case 1006: return ReadSegLabelStyle(s, fileVersion);
  case 1131: return ReadRefHeader(s);
  case 1132: return ReadRefFile(s);
  default: return kOk;
  }
}
