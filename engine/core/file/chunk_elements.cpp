// Shared element codecs: the helpers of every chunk codec and the block entity bodies.
#include "core/file/chunk_elements.h"

#include <cstdio>
#include <cstring>

#include "core/records/rec.h"
#include "core/runtime/settings.h"

using namespace corvex::io;
using namespace corvex::chunk;

namespace corvex::chunk {

// Holds the low-level helpers that chunk readers and writers share, and the field order of the
// block entity bodies. CountFits divides the bytes left by the smallest element size, so 100 bytes
// left at 8 bytes each admit 12 elements and refuse 13, with no product that could overflow.
// GetCountedText and the SizeFor template use it before they allocate for a count taken from a
// file. The blocks_ functions come in write and read pairs that must keep the same field order.
bool CountFits(BinStream *s, int64_t count, int64_t minBytes) {
  if (count < 0)
    return false;
  if (count == 0)
    return true;
  if (minBytes < 1)
    minBytes = 1;
  return count <= stream_Remaining(s) / minBytes;
}

void PutCountedText16(BinStream *s, const std::string &text) {
  // Clamped to the largest int16_t, so a text of 40000 bytes is stored as 32767 and the length
  // always matches the bytes that follow.
  std::size_t n = std::min<std::size_t>(text.size(), 32767);
  Put<int16_t>(s, static_cast<int16_t>(n));
  PutBytes(s, text.data(), n);
}

void PutCountedText32(BinStream *s, const std::string &text) {
  std::size_t n = std::min<std::size_t>(text.size(), 0x7FFFFFFF);
  Put<int32_t>(s, static_cast<int32_t>(n));
  PutBytes(s, text.data(), n);
}

int GetCountedText(BinStream *s, int64_t n, std::string &text, std::size_t keep) {
  text.clear();
  if (n <= 0)
    return kReadOk;
  if (!CountFits(s, n, 1))
    return kReadDamaged;
  std::string bytes(static_cast<std::size_t>(n), '\0');
  GetBytes(s, bytes.data(), bytes.size());
  // The string's own terminator bounds strlen when the n bytes hold no zero. The stream has moved
  // past all n bytes however short the kept text is.
  std::size_t len = std::min(std::strlen(bytes.c_str()), keep);
  text.assign(bytes.data(), len);
  return kReadOk;
}

void MarkDamaged(BinStream *s) {
  stream_Seek(s, 0, SEEK_END);
  uint8_t byte = 0;
  stream_Read1(&byte, s);
}

} // namespace corvex::chunk

namespace {

// Justification letters of text entities.
char HJustToLetter(int32_t j) { return j == 1 ? 'C' : j == 2 ? 'R' : 'L'; }
char VJustToLetter(int32_t j) { return j == 1 ? 'M' : j == 2 ? 'T' : 'B'; }
// Any letter other than C or R reads as 0, so an unexpected byte becomes left-justified text.
int32_t LetterToHJust(char c) { return c == 'C' ? 1 : c == 'R' ? 2 : 0; }
int32_t LetterToVJust(char c) { return c == 'M' ? 1 : c == 'T' ? 2 : 0; }

} // namespace

// ---- Block entities

void blocks_WriteEntityHeader(const BlockEntityHeader &h, BinStream *s) {
  PutText(s, h.layer, sizeof h.layer);
  PutText(s, h.name2, sizeof h.name2);
  Put(s, h.value1);
  Put(s, h.value2);
}

void blocks_ReadEntityHeader(BlockEntityHeader &h, BinStream *s) {
  GetText(s, h.layer, sizeof h.layer);
  GetText(s, h.name2, sizeof h.name2);
  Get(s, h.value1);
  Get(s, h.value2);
}

void blocks_WriteVertex(const BlockVertex &v, BinStream *s) {
  Put(s, v.flag);
  Put(s, v.number);
  Put(s, v.x);
  Put(s, v.y);
  Put(s, v.z);
}

int blocks_ReadVertex(BlockVertex &v, BinStream *s) {
  Get(s, v.flag);
  Get(s, v.number);
  Get(s, v.x);
  Get(s, v.y);
  Get(s, v.z);
  // Null is tested on z alone; x and y are passed on as read.
  if (rec_IsNullValue(v.z)) {
    v.z = corvex::kUnsetValue;
    return 1;
  }
  return 0;
}

void blocks_WriteText(const BlockTextBody &t, BinStream *s) {
  PutBytes(s, t.lead, sizeof t.lead);
  for (double g : t.geometry)
    Put(s, g);
  Put(s, t.value);
  Put<char>(s, HJustToLetter(t.hjust));
  Put<char>(s, VJustToLetter(t.vjust));
}

void blocks_ReadText(BlockTextBody &t, BinStream *s) {
  // Stepping over the lead bytes keeps the geometry in place, and t.lead keeps whatever it held
  // before the call.
  SkipBytes(s, sizeof t.lead);
  for (double &g : t.geometry)
    Get(s, g);
  Get(s, t.value);
  t.hjust = LetterToHJust(Get<char>(s));
  t.vjust = LetterToVJust(Get<char>(s));
}

void blocks_WriteInsert(const BlockInsertBody &b, BinStream *s) {
  for (int32_t v : b.values)
    Put(s, v);
  PutText(s, b.name, sizeof b.name);
  for (double g : b.geometry)
    Put(s, g);
}

void blocks_ReadInsert(BlockInsertBody &b, BinStream *s) {
  for (int32_t &v : b.values)
    Get(s, v);
  GetText(s, b.name, sizeof b.name);
  for (double &g : b.geometry)
    Get(s, g);
}
