// Element bodies shared by the project file and other engine files: block entities (block
// definitions and block files). Helpers for fixed text fields, counted texts and file-bounded
// counts used by every codec. The road bodies are in roads/road_bodies.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/file/stream.h"

// ---- Results of the readers below and of the chunk readers built on them.
namespace corvex {
constexpr int kReadOk = 0;
constexpr int kReadFailed = 1;   // the reader's failure flag
constexpr int kReadDamaged = 12; // a count or index that the file or its table cannot hold
} // namespace corvex

namespace corvex::chunk {

// text[n]: n bytes of a field, written and read byte for byte.
inline void PutText(BinStream *s, const char *field, std::size_t n) { io::PutBytes(s, field, n); }
inline void GetText(BinStream *s, char *field, std::size_t n) { io::GetBytes(s, field, n); }

// True when `count` elements of at least `minBytes` bytes each can still follow in the file.
bool CountFits(BinStream *s, int64_t count, int64_t minBytes);
// Bytes an element chunk needs at the least beyond its body: its index entry.
constexpr int64_t kIndexEntryBytes = 8;

// Counted texts: a length n (2 or 4 bytes as the chunk says) and n bytes without terminator.
void PutCountedText16(BinStream *s, const std::string &text);
void PutCountedText32(BinStream *s, const std::string &text);
// Reads n bytes (n as read by the caller) into `text`, keeping at most `keep` characters (the
// text ends at its first zero byte). n <= 0 gives no text and reads nothing. kReadDamaged when
// the file cannot hold n more bytes (nothing is read then).
int GetCountedText(BinStream *s, int64_t n, std::string &text, std::size_t keep = SIZE_MAX);

// Sizes a vector for a count read from a file: kReadDamaged when the count is negative or the
// rest of the file cannot hold `count` elements of `minBytes`; kReadFailed when memory is
// exhausted (the vector is left empty).
template <class V> int SizeFor(BinStream *s, V &v, int64_t count, int64_t minBytes) {
  if (count < 0 || !CountFits(s, count, minBytes))
    return kReadDamaged;
  try {
    V fresh(static_cast<std::size_t>(count));
    v.swap(fresh);
  } catch (...) {
    V().swap(v);
    return kReadFailed;
  }
  return kReadOk;
}

// Puts the stream at its end and reads past it, so the caller's stream test reports a damaged
// file (code 12). For codecs whose callers test only the stream.
void MarkDamaged(BinStream *s);

} // namespace corvex::chunk

// ---- Block entities (the entity code that selects the body is written by the caller).

struct BlockEntityHeader {
  char layer[17] = {};
  char name2[17] = {}; // linetype of drawn entities, font of text entities
  int32_t value1 = 0, value2 = 0;
};

struct BlockVertex {
  int32_t flag = 0;
  int32_t number = 0;
  double x = 0, y = 0, z = 0; // relative to the block's base point
};

struct BlockTextBody {
  uint8_t lead[10] = {}; // the first bytes of the entity record; not read back
  double geometry[7] = {};
  int32_t value = 0;
  int32_t hjust = 0; // 0 left, 1 centre, 2 right
  int32_t vjust = 0; // 0 bottom, 1 middle, 2 top
};

struct BlockInsertBody {
  int32_t values[3] = {};
  char name[60] = {};
  double geometry[9] = {}; // position, scales and rotation
};

void blocks_WriteEntityHeader(const BlockEntityHeader &h, BinStream *s);
void blocks_ReadEntityHeader(BlockEntityHeader &h, BinStream *s);
void blocks_WriteVertex(const BlockVertex &v, BinStream *s);
// 1 when the z read is null (it becomes -9.99e29), else 0.
int blocks_ReadVertex(BlockVertex &v, BinStream *s);
void blocks_WriteText(const BlockTextBody &t, BinStream *s);
void blocks_ReadText(BlockTextBody &t, BinStream *s);
void blocks_WriteInsert(const BlockInsertBody &b, BinStream *s);
void blocks_ReadInsert(BlockInsertBody &b, BinStream *s);
