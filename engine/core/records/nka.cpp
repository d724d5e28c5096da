// Named keyed items: typed values under numeric keys, grouped per index name, kept as packed
// item blocks on set and attribute records.
#include "core/records/nka.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <strings.h>

#include "core/file/dn_db.h"
#include "core/records/rec.h"
#include "core/runtime/slot.h"
#include "core/runtime/undo.h"

using namespace corvex;

namespace {

// Stores small typed values under numeric keys on set and attribute records, one packed byte block
// per index number, where the number is a name's position in the project's index table. An item is
// a 16-bit header with the key in the low 12 bits and the type in the high 4, then a length for
// strings and gaps, then the value. Writing goes through PutItem(), which overwrites in place or
// appends; removed items turn into gaps that saving leaves out. Code that walks a block relies on
// ItemShape() to step from item to item.
constexpr int kNameBytes = 16;

// The current project's index-name table, or none without a project.
NkaIndexTable *CurrentTable() {
  ProjectMainBlock *m = dn_db_Main();
  return m ? &m->nkaIndex : nullptr;
}

// Put together byte by byte, low byte first, because items follow each other without padding and a
// 16-bit field may start at an odd position.
uint16_t Get16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put16(uint8_t *p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The one place that decides which records can carry items. Other record types, and a missing
// body, give null, which callers must test before using the handle.
NkaHandle *ItemsOf(RecordBody *b) {
  if (!b)
    return nullptr;
  if (b->Type() == SET)
    return &static_cast<SetBody *>(b)->items;
  if (b->Type() == ATTRIBUTE)
    return &static_cast<AttributeBody *>(b)->items;
  return nullptr;
}

// Expects a set or an attribute record: whatever is not a set is read with the attribute's
// presence field. Callers rule out other types first.
bool HasItemsPart(const RecordBody *b) {
  if (b->Type() == SET)
    return field::kSetItems.Get(b->h.presence) != 0;
  return field::kAtItems.Get(b->h.presence) != 0;
}

// Value size and the bytes before the value (after the header) of an item at `pos`; false
// for a type code without a size or an item running past the end.
bool ItemShape(const std::vector<uint8_t> &bytes, std::size_t pos, int *type, int *lenBytes,
               int *valueSize) {
  // The length field can be read only once the header is known to be inside the block, and the
  // value only once the length is, so each part is checked before the next. A string with a stored
  // length of 3 takes 2 + 1 + 3 = 6 bytes.
  if (pos + 2 > bytes.size())
    return false;
  *type = Get16(&bytes[pos]) >> 12;
  switch (*type) {
  case NKA_TYPE_GAP:
  case NKA_TYPE_LONGSTRING:
    if (pos + 4 > bytes.size())
      return false;
    *lenBytes = 2;
    *valueSize = Get16(&bytes[pos + 2]);
    break;
  case NKA_TYPE_STRING:
    if (pos + 3 > bytes.size())
      return false;
    *lenBytes = 1;
    *valueSize = bytes[pos + 2];
    break;
  case NKA_TYPE_INT:
  case NKA_TYPE_REC:
  case NKA_TYPE_LAYER:
    *lenBytes = 0;
    *valueSize = 4;
    break;
  case NKA_TYPE_DOUBLE:
    *lenBytes = 0;
    *valueSize = 8;
    break;
  default: return false;
  }
  return pos + 2 + static_cast<std::size_t>(*lenBytes + *valueSize) <= bytes.size();
}

// Turns the item at `pos` into a gap of its own size.
void MakeGap(NkaBlock &block, std::size_t pos, int total, bool trim) {
  // A zero header means gap type and key 0. The 4 bytes taken off are the gap's own header and
  // length, so a 6-byte item becomes a gap of length 2 and the walk still lands on the item behind
  // it. The item must be at least 4 bytes long, as the smallest string, a lone NUL, is.
  Put16(&block.bytes[pos], 0);
  Put16(&block.bytes[pos + 2], static_cast<uint16_t>(total - 4));
  // A gap at the very end is cut off if trim is set, since no item follows that depends on its
  // place.
  if (trim && pos + static_cast<std::size_t>(total) == block.bytes.size())
    block.bytes.resize(pos);
}

// Finds or adds the block of `index` on `record`; none on refusal (error 1 for memory).
NkaBlock *BlockForPut(int32_t record, int index, int32_t *error) {
  RecordBody *b = rec_GetBody(record);
  if (!b || (b->Type() != SET && b->Type() != ATTRIBUTE) || index < 0 ||
      index >= nka_GetNumberIndex())
    return nullptr;
  // Saved before the record gains its items part or a new block, so undo goes back to the state
  // without them.
  undo_SaveBefore(record);
  if (!HasItemsPart(b)) {
    // The body is taken anew from the result, and the handle below is read from that one, not from
    // the body looked up at the start.
    b = rec_Modify(record, b->Type() == SET ? 129 : 17, 0, error);
    if (!b)
      return nullptr;
  }
  NkaHandle *handle = ItemsOf(b);
  try {
    if (!handle->get())
      handle->reset(std::make_unique<NkaItems>().release());
    // The pointer handed out goes into the blocks vector, so it holds until a block is added to
    // this record or its items are freed.
    for (NkaBlock &blk : handle->get()->blocks)
      if (blk.index == index)
        return &blk;
    NkaBlock blk;
    blk.index = static_cast<int16_t>(index);
    handle->get()->blocks.push_back(std::move(blk));
  } catch (const std::bad_alloc &) {
    if (error)
      *error = 1;
    return nullptr;
  }
  return &handle->get()->blocks.back();
}

int PutItem(int32_t record, int index, int key, int type, const void *value, int size,
            int32_t *error) {
  // The key has 12 bits in the header; a larger one would run into the type bits.
  if (key < 0 || key > 4095)
    return 1;
  NkaBlock *block = BlockForPut(record, index, error);
  if (!block)
    return 1;
  int oldType = 0, offset = 0, oldSize = 0;
  int pos = nka_FindItem(*block, key, &oldType, &offset, &oldSize);
  if (pos >= 0) {
    // A key keeps the type it was first given. To change it, the item has to be deleted before it
    // is put again.
    if (oldType != type) {
      if (error)
        *error = 161;
      return 1;
    }
    if (type == NKA_TYPE_STRING || type == NKA_TYPE_LONGSTRING) {
      // Both sizes include the NUL. Over a stored "HELLO" of 6 bytes, "HI" writes 3 bytes and the
      // length remains 6, so a later string of up to 5 characters still fits in place.
      if (size <= oldSize) {
        // Fits: overwritten in place, the NUL ends it; the length field stays.
        std::memcpy(&block->bytes[static_cast<std::size_t>(offset)], value,
                    static_cast<std::size_t>(size));
        dn_db_MarkDirty();
        return 0;
      }
      int lenBytes = type == NKA_TYPE_STRING ? 1 : 2;
      // A longer string can't grow where it stands without moving the items behind it, so the old
      // one becomes a gap and the new one is appended below. Here lenBytes belongs to the old
      // item, which has the same type.
      MakeGap(*block, static_cast<std::size_t>(pos), 2 + lenBytes + oldSize, false);
    } else {
      std::memcpy(&block->bytes[static_cast<std::size_t>(offset)], value,
                  static_cast<std::size_t>(size));
      dn_db_MarkDirty();
      return 0;
    }
  }
  int lenBytes = type == NKA_TYPE_STRING ? 1 : type == NKA_TYPE_LONGSTRING ? 2 : 0;
  std::size_t at = block->bytes.size();
  std::size_t total = 2 + static_cast<std::size_t>(lenBytes + size);
  if (at + total > 0xFFFF)
    return 1; // the used length is a 16-bit value
  try {
    block->bytes.resize(at + total);
  } catch (const std::bad_alloc &) {
    if (error)
      *error = 1;
    return 1;
  }
  uint8_t *p = &block->bytes[at];
  // Key 5 with type code 3, for example, packs to 0x3005.
  Put16(p, static_cast<uint16_t>(key | (type << 12)));
  if (lenBytes == 1)
    p[2] = static_cast<uint8_t>(size);
  else if (lenBytes == 2)
    Put16(p + 2, static_cast<uint16_t>(size));
  std::memcpy(p + 2 + lenBytes, value, static_cast<std::size_t>(size));
  dn_db_MarkDirty();
  return 0;
}

} // namespace

// ---- Index names

int nka_GetNumberIndex() {
  NkaIndexTable *t = CurrentTable();
  return t ? static_cast<int>(t->entries.size()) : 0;
}

// Names match without regard to case. Cleared slots are passed over, and an empty name is refused,
// so a free slot can't be found as if it were a name.
int nka_FindIndex(const char *name) {
  NkaIndexTable *t = CurrentTable();
  if (!t || !name || !*name)
    return -1;
  for (std::size_t i = 0; i < t->entries.size(); ++i)
    if (t->entries[i][0] && strcasecmp(t->entries[i].data(), name) == 0)
      return static_cast<int>(i);
  return -1;
}

// Defining a name that exists is no error and gives back its number. The limit is 15 characters,
// which leaves room for the NUL in the 16-byte slot.
int nka_DefineIndex(const char *name, int *index) {
  if (index)
    *index = -1;
  if (!name || std::strlen(name) >= kNameBytes || !*name)
    return 1;
  int found = nka_FindIndex(name);
  if (found >= 0) {
    if (index)
      *index = found;
    return 0;
  }
  NkaIndexTable *t = CurrentTable();
  if (!t)
    return 1;
  std::size_t i = 0;
  // Takes the first cleared slot before growing the table, so numbers of deleted names are handed
  // out again.
  while (i < t->entries.size() && t->entries[i][0])
    ++i;
  try {
    if (i == t->entries.size())
      t->entries.emplace_back();
  } catch (const std::bad_alloc &) {
    return 1;
  }
  t->entries[i] = {};
  std::memcpy(t->entries[i].data(), name, std::strlen(name));
  if (index)
    *index = static_cast<int>(i);
  dn_db_MarkDirty();
  return 0;
}

// Clears the slot and doesn't erase it, because blocks refer to names by position and erasing
// would shift the later ones. Empty slots at the end are dropped: with three names, deleting 1
// leaves the count at 3, and deleting 2 next brings it down to 1.
int nka_DeleteIndex(int n) {
  NkaIndexTable *t = CurrentTable();
  if (!t || n < 0 || n >= static_cast<int>(t->entries.size()))
    return 1;
  t->entries[static_cast<std::size_t>(n)] = {};
  while (!t->entries.empty() && !t->entries.back()[0])
    t->entries.pop_back();
  if (t->entries.empty())
    nka_FreeIndexTable();
  dn_db_MarkDirty();
  return 0;
}

// The buffer needs 16 bytes. A cleared slot below the count succeeds with an empty name, so a
// caller listing the names has to skip those.
int nka_GetIndex(int n, char *name) {
  NkaIndexTable *t = CurrentTable();
  if (name)
    name[0] = 0;
  if (!t || n < 0 || n >= static_cast<int>(t->entries.size()))
    return 1;
  if (name)
    std::memcpy(name, t->entries[static_cast<std::size_t>(n)].data(), kNameBytes);
  return 0;
}

void nka_FreeIndexTable() {
  if (NkaIndexTable *t = CurrentTable())
    std::vector<std::array<char, kNameBytes>>().swap(t->entries);
}

// ---- Items

NkaBlock *nka_FindBlock(int32_t record, int index) {
  RecordBody *b = rec_GetBody(record);
  NkaHandle *h = ItemsOf(b);
  if (!h || !HasItemsPart(b) || !h->get() || index >= nka_GetNumberIndex())
    return nullptr;
  for (NkaBlock &blk : h->get()->blocks)
    if (index == -1 || blk.index == index)
      return &blk;
  return nullptr;
}

// Walks from the start of the block and returns the position of the item's header, while
// valueOffset points past the header and any length field. An item that ItemShape() can't measure
// ends the search with -1, since the start of the next one is then unknown.
int nka_FindItem(const NkaBlock &block, int key, int *type, int *valueOffset, int *valueSize) {
  std::size_t pos = 0;
  while (pos < block.bytes.size()) {
    int t = 0, lenBytes = 0, size = 0;
    if (!ItemShape(block.bytes, pos, &t, &lenBytes, &size))
      return -1;
    if ((Get16(&block.bytes[pos]) & 0x0FFF) == key) {
      if (type)
        *type = t;
      if (valueOffset)
        *valueOffset = static_cast<int>(pos) + 2 + lenBytes;
      if (valueSize)
        *valueSize = size;
      return static_cast<int>(pos);
    }
    pos += 2 + static_cast<std::size_t>(lenBytes + size);
  }
  return -1;
}

int nka_GetItemType(int32_t record, int index, int key, int *type) {
  NkaBlock *blk = nka_FindBlock(record, index);
  int t = 0;
  if (!blk || nka_FindItem(*blk, key, &t, nullptr, nullptr) < 0)
    return 1;
  if (type)
    *type = t;
  return 0;
}

namespace {
int GetBytes(int32_t record, int index, int key, void *out, int size) {
  // Cleared first, so a missing item reads as 0, and a value shorter than asked for leaves zeros
  // in the remaining bytes.
  std::memset(out, 0, static_cast<std::size_t>(size));
  NkaBlock *blk = nka_FindBlock(record, index);
  int t = 0, off = 0, vs = 0;
  if (!blk || nka_FindItem(*blk, key, &t, &off, &vs) < 0)
    return 1;
  std::memcpy(out, &blk->bytes[static_cast<std::size_t>(off)],
              static_cast<std::size_t>(std::min(vs, size)));
  return 0;
}
} // namespace

int nka_GetItemInt(int32_t record, int index, int key, int32_t *value) {
  int32_t v = 0;
  int r = GetBytes(record, index, key, &v, 4);
  if (value)
    *value = v;
  return r;
}

int nka_GetItemDbl(int32_t record, int index, int key, double *value) {
  double v = 0;
  int r = GetBytes(record, index, key, &v, 8);
  if (value)
    *value = v;
  return r;
}

// The buffer is measured against the stored length, not the visible text: after "HI" has
// overwritten a 6-byte "HELLO", a buffer of 4 is still refused. The last stored byte is forced to
// NUL so the result is terminated.
int nka_GetItemString(int32_t record, int index, int key, int size, char *buffer) {
  NkaBlock *blk = nka_FindBlock(record, index);
  int t = 0, off = 0, vs = 0;
  if (!blk || !buffer || nka_FindItem(*blk, key, &t, &off, &vs) < 0 || vs > size || vs < 1)
    return 1;
  std::memcpy(buffer, &blk->bytes[static_cast<std::size_t>(off)], static_cast<std::size_t>(vs));
  buffer[vs - 1] = 0;
  return 0;
}

int nka_PutItemInt(int32_t record, int index, int key, int type, int32_t value, int32_t *error) {
  // Codes 6 to 11 have no size any walker knows: refused.
  if (type < NKA_TYPE_INT || type > NKA_TYPE_LAYER)
    return 1;
  return PutItem(record, index, key, type, &value, 4, error);
}

int nka_PutItemDbl(int32_t record, int index, int key, int type, double value, int32_t *error) {
  if (type != NKA_TYPE_DOUBLE)
    return 1;
  return PutItem(record, index, key, type, &value, 8, error);
}

int nka_PutItemString(int32_t record, int index, int key, int type, const char *string,
                      int32_t *error) {
  if ((type != NKA_TYPE_STRING && type != NKA_TYPE_LONGSTRING) || !string)
    return 1;
  // The NUL counts, so the short type holds up to 254 characters and the long type up to 65519.
  // The block's own limit of 65535 bytes is checked later, in PutItem().
  std::size_t len = std::strlen(string) + 1;
  if (len > (type == NKA_TYPE_STRING ? 255u : 0xFFF0u))
    return 1;
  return PutItem(record, index, key, type, string, static_cast<int>(len), error);
}

int nka_DeleteItem(int32_t record, int index, int key) {
  NkaBlock *blk = nka_FindBlock(record, index);
  int t = 0, off = 0, vs = 0;
  int pos = blk ? nka_FindItem(*blk, key, &t, &off, &vs) : -1;
  // Gaps carry key 0, so a search for key 0 can end on one; that counts as nothing to delete.
  if (pos < 0 || t == NKA_TYPE_GAP)
    return 1;
  undo_SaveBefore(record);
  // Looked up again after the undo save, so the change isn't made through a pointer taken before
  // it. The position found earlier is an offset and is still used.
  blk = nka_FindBlock(record, index);
  // Header and length bytes plus the value: an item at 10 with its value at 13 and 3 bytes long
  // gives 3 + 3 = 6.
  MakeGap(*blk, static_cast<std::size_t>(pos), off - pos + vs, true);
  dn_db_MarkDirty();
  return 0;
}

// Rewrites record and layer numbers inside items after records are renumbered or a layer is
// deleted. The map is indexed by old record number from 1, so it needs oldCount + 1 places; a null
// map leaves record items alone, and a negative deletedLayer leaves layer items alone. Values are
// changed in place, so no item moves.
int nka_FixReferences(const int32_t *map, int32_t oldCount, int deletedLayer) {
  int result = 0;
  int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n; ++r) {
    RecordBody *b = rec_GetBody(r);
    NkaHandle *h = ItemsOf(b);
    if (!h || !h->get())
      continue;
    for (NkaBlock &blk : h->get()->blocks) {
      std::size_t pos = 0;
      while (pos < blk.bytes.size()) {
        int t = 0, lenBytes = 0, size = 0;
        // A malformed item ends the walk of this block alone; the other blocks and records are
        // still fixed, and the result becomes 1.
        if (!ItemShape(blk.bytes, pos, &t, &lenBytes, &size)) {
          result = 1;
          break;
        }
        uint8_t *v = &blk.bytes[pos + 2 + static_cast<std::size_t>(lenBytes)];
        int32_t value = 0;
        if (size >= 4)
          std::memcpy(&value, v, 4);
        if (t == NKA_TYPE_REC && map && value >= 1 && value <= oldCount) {
          value = map[value];
          std::memcpy(v, &value, 4);
        } else if (t == NKA_TYPE_LAYER && deletedLayer >= 0) {
          // With layer 3 deleted, an item naming 3 goes to 0, 5 becomes 4 and 2 stays.
          if (value == deletedLayer)
            value = 0;
          else if (value > deletedLayer)
            --value;
          std::memcpy(v, &value, 4);
        }
        pos += 2 + static_cast<std::size_t>(lenBytes + size);
      }
    }
  }
  return result;
}

void nka_MapRecordRefs(const int32_t *map, int32_t oldCount) {
  nka_FixReferences(map, oldCount, -1);
}

// ---- Owned blocks

NkaItems *nka_CloneItems(const NkaItems *items) {
  if (!items)
    return nullptr;
  try {
    return std::make_unique<NkaItems>(*items).release();
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

void nka_FreeItems(NkaItems *items) { delete items; }
void nka_FreeBlocks(NkaItems *items) { nka_FreeItems(items); }

// ---- File form

namespace {
void Out16(std::vector<uint8_t> &out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Out32(std::vector<uint8_t> &out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void OutBytes(std::vector<uint8_t> &out, const uint8_t *p, std::size_t n) {
  out.insert(out.end(), p, p + n);
}

// Holds the caller's position by reference, so each read moves it for the caller as well. Le()
// does no check of its own: Has() must have confirmed the bytes first.
struct Reader {
  std::span<const uint8_t> in;
  std::size_t &pos;
  // Comparing the position with the size first keeps the unsigned subtraction from wrapping when
  // the position is already past the end.
  bool Has(std::size_t n) const { return pos <= in.size() && in.size() - pos >= n; }
  uint32_t Le(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
      v |= static_cast<uint32_t>(in[pos + static_cast<std::size_t>(i)]) << (8 * i);
    pos += static_cast<std::size_t>(n);
    return v;
  }
};
} // namespace

// Each block starts with a 32-bit word, 1 if another block follows it and 0 for the last; a lone 2
// stands for no blocks. Then come index, reserved value, byte count and the items. On file the
// type and key take 16 bits each, so an integer item uses 8 bytes against 6 in memory.
void nka_WriteBlocks(const NkaItems *items, std::vector<uint8_t> &out) {
  if (!items || items->blocks.empty()) {
    Out32(out, 2);
    return;
  }
  for (std::size_t b = 0; b < items->blocks.size(); ++b) {
    const NkaBlock &blk = items->blocks[b];
    Out32(out, b + 1 < items->blocks.size() ? 1u : 0u);
    Out16(out, static_cast<uint16_t>(blk.index));
    Out16(out, static_cast<uint16_t>(blk.reserved));
    // This is the size in memory, gaps included, and not the number of bytes that follow. The
    // reader uses it as an upper limit for the block it rebuilds.
    Out16(out, static_cast<uint16_t>(blk.bytes.size()));
    std::size_t pos = 0;
    while (pos < blk.bytes.size()) {
      int t = 0, lenBytes = 0, size = 0;
      if (!ItemShape(blk.bytes, pos, &t, &lenBytes, &size))
        break;
      const uint8_t *v = &blk.bytes[pos + 2 + static_cast<std::size_t>(lenBytes)];
      if (t != NKA_TYPE_GAP) {
        Out16(out, static_cast<uint16_t>(t));
        Out16(out, Get16(&blk.bytes[pos]) & 0x0FFF);
        if (t == NKA_TYPE_STRING || t == NKA_TYPE_LONGSTRING) {
          // The string's actual length with its NUL: strings overwritten in place go compact.
          std::size_t len = strnlen(reinterpret_cast<const char *>(v), static_cast<std::size_t>(size));
          len = len < static_cast<std::size_t>(size) ? len + 1 : static_cast<std::size_t>(size);
          Out32(out, static_cast<uint32_t>(len));
          OutBytes(out, v, len);
        } else {
          OutBytes(out, v, static_cast<std::size_t>(size));
        }
      }
      pos += 2 + static_cast<std::size_t>(lenBytes + size);
    }
    // A type of 0 closes the item list. That is also the gap's code, so a gap written out would
    // end the block early.
    Out16(out, 0);
  }
}

// Returns 0, 12 for malformed data or 1 when memory fails. *items stays null unless the whole list
// was read, and the caller then owns it. On failure pos is left where the reading stopped.
int nka_ReadBlocks(NkaItems **items, std::span<const uint8_t> in, std::size_t &pos) {
  *items = nullptr;
  Reader rd{in, pos};
  if (!rd.Has(4))
    return 12;
  uint32_t more = rd.Le(4);
  if (more == 2)
    return 0;
  std::unique_ptr<NkaItems> list;
  try {
    list = std::make_unique<NkaItems>();
    while (true) {
      // The value 2 is valid just as the very first word; in front of a later block it is an
      // error.
      if (more > 1 || !rd.Has(6))
        return 12;
      NkaBlock blk;
      blk.index = static_cast<int16_t>(rd.Le(2));
      blk.reserved = static_cast<int16_t>(rd.Le(2));
      std::size_t used = rd.Le(2);
      blk.bytes.reserve(used);
      while (true) {
        if (!rd.Has(2))
          return 12;
        int type = static_cast<int>(rd.Le(2));
        if (type == 0)
          break;
        if (!rd.Has(2))
          return 12;
        int key = static_cast<int>(rd.Le(2));
        // A larger key would spill into the type bits when the two are packed below.
        if (key > 0x0FFF)
          return 12;
        std::size_t header = blk.bytes.size();
        blk.bytes.resize(header + 2);
        // The header is packed before the type is checked. An unknown code reaches the last else
        // branch, which returns and drops the whole list, so such a header doesn't get out.
        Put16(&blk.bytes[header], static_cast<uint16_t>(key | (type << 12)));
        if (type == NKA_TYPE_STRING || type == NKA_TYPE_LONGSTRING) {
          if (!rd.Has(4))
            return 12;
          uint32_t len = rd.Le(4);
          uint32_t limit = type == NKA_TYPE_STRING ? 255u : 0xFFFFu;
          if (len < 1 || len > limit || !rd.Has(len))
            return 12;
          // The file's 32-bit length shrinks back to the one or two bytes the type uses in memory;
          // the limit above makes sure it fits.
          if (type == NKA_TYPE_STRING)
            blk.bytes.push_back(static_cast<uint8_t>(len));
          else
            Out16(blk.bytes, static_cast<uint16_t>(len));
          OutBytes(blk.bytes, &in[pos], len);
          pos += len;
        } else if (type >= NKA_TYPE_INT && type <= NKA_TYPE_LAYER) {
          if (!rd.Has(4))
            return 12;
          OutBytes(blk.bytes, &in[pos], 4);
          pos += 4;
        } else if (type == NKA_TYPE_DOUBLE) {
          if (!rd.Has(8))
            return 12;
          OutBytes(blk.bytes, &in[pos], 8);
          pos += 8;
        } else {
          return 12;
        }
        // Measured in the packed form, so two integer items count 12 bytes. A smaller total than
        // stated is normal, because gaps and unused string space were not written.
        if (blk.bytes.size() > used)
          return 12; // more items than the block's stated length
      }
      list->blocks.push_back(std::move(blk));
      if (more == 0)
        break;
      if (!rd.Has(4))
        return 12;
      more = rd.Le(4);
    }
  } catch (const std::bad_alloc &) {
    return 1;
  }
  *items = list.release();
  return 0;
}
