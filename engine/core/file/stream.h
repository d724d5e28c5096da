// Binary streams: a process-wide table of 8 buffered files that read and write values
// little-endian, byte by byte, with their own byte counter. Callers read or write a logical
// item and then ask stream_GetError; the stream itself reports nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "corvex.h"

namespace corvex {
constexpr int kMaxStreams = 8;
constexpr int kStreamBufferSize = 4096;
constexpr int kLargeStreamBufferSize = 1 << 20; // for whole project files
constexpr int kLargeReadBufferSize = 1 << 18;   // the same, read only

} // namespace corvex

// Each stream owns its buffer. While reading it holds `filled` bytes read from the file at
// `base`; while writing it holds the `cursor` bytes not yet written at `base`.
struct BinStream {
  int32_t counter = 0;   // bytes since open, rewind or the last positioning
  int fd = -1;           // none when the entry is free
  int sysError = 0;      // errno of the first failed transfer since the last clear
  bool atEnd = false;    // a read met the end of the file
  bool failed = false;   // a transfer failed
  bool canRead = false;  // the open mode allows reading
  bool canWrite = false; // the open mode allows writing
  bool appending = false;
  bool writeBehind = false; // written bytes are handed to the disk as they go
  int64_t writtenBehind = 0; // file offset up to which the disk has been asked to write
  int32_t cursor = 0;   // next byte of the buffer
  int32_t filled = 0;   // bytes of the buffer read from the file; 0 unless reading
  int32_t writeEnd = 0; // the buffer size while writing, else 0
  int64_t base = 0;     // file offset of the buffer's first byte
  int64_t size = -1;    // size of the file when last asked; -1 unknown
  int32_t capacity = corvex::kStreamBufferSize;
  unsigned char small[corvex::kStreamBufferSize] = {};
  unsigned char *buffer = small; // `small`, or `large` for a whole project file
  std::unique_ptr<unsigned char[]> large;
};

// Takes the first free entry; none when all 8 are in use or the file cannot be opened. The
// mode is that of fopen ("rb", "wb", "r+b", "w+b", "ab", ...).
BinStream *stream_Open(const char *path, const char *mode);
// The same over a descriptor the caller opened with a matching mode; the stream owns it
// from then on (none: the descriptor stays the caller's).
BinStream *stream_OpenDescriptor(int fd, const char *mode);
// Writes out what the buffer holds, closes the file and frees the entry; 0, or -1 when that
// last write or the close failed.
int stream_Close(BinStream *s);

void stream_Read1(void *dst, BinStream *s);
void stream_Read2(void *dst, BinStream *s);
void stream_Read4(void *dst, BinStream *s);
void stream_Read8(void *dst, BinStream *s);
void stream_Write1(const void *src, BinStream *s);
void stream_Write2(const void *src, BinStream *s);
void stream_Write4(const void *src, BinStream *s);
void stream_Write8(const void *src, BinStream *s);

inline int32_t stream_Tell(const BinStream *s) { return s ? s->counter : 0; }
int stream_Seek(BinStream *s, long offset, int origin);
void stream_Rewind(BinStream *s);
int stream_Eof(const BinStream *s);
int stream_Error(const BinStream *s);
void stream_ClearError(BinStream *s);
// 1 at end of file (code 12) or in the error state (19 disk full, 9 other file error, code
// untouched without a system error number); 0 and nothing stored otherwise.
int stream_GetError(BinStream *s, int32_t *code);

// Bytes between the file position and the end of the file (0 when unknown). Readers bound
// every count they read by it.
int64_t stream_Remaining(BinStream *s);
// Writes the buffer out and forces the file to the disk; 0, or the error state set.
int stream_Sync(BinStream *s);
// For a whole project file, right after opening: a larger buffer and, while writing, the
// disk write started as the file grows, so that the final stream_Sync waits only for the
// last part. Without memory for the buffer the stream keeps its own.
void stream_PrepareLargeFile(BinStream *s);

// The bytes the read buffer holds from the position on (`n` of them), for a reader that
// decodes a whole item from them and hands the bytes it used to stream_Consume; none while
// the stream is not reading from its buffer.
inline const unsigned char *stream_Window(const BinStream *s, std::size_t *n) {
  if (s->fd < 0 || s->writeEnd != 0 || s->filled <= s->cursor)
    return nullptr;
  *n = static_cast<std::size_t>(s->filled - s->cursor);
  return s->buffer + s->cursor;
}
inline void stream_Consume(BinStream *s, std::size_t used) {
  s->counter = static_cast<int32_t>(static_cast<uint32_t>(s->counter) + static_cast<uint32_t>(used));
  s->cursor += static_cast<int32_t>(used);
}

// Room for `n` bytes in the write buffer (what it held written out first when needed), for
// a caller that packs a whole item at once and then hands the bytes it used to
// stream_Commit; none when the stream cannot take them so (not writing, failed, or `n` larger
// than its buffer): the caller then writes field by field.
unsigned char *stream_ReserveOut(BinStream *s, std::size_t n);
inline unsigned char *stream_Reserve(BinStream *s, std::size_t n) {
  if (s && !s->failed && s->writeEnd - s->cursor >= static_cast<int64_t>(n))
    return s->buffer + s->cursor;
  return stream_ReserveOut(s, n); // first writes out what the buffer holds, where it must
}
inline void stream_Commit(BinStream *s, std::size_t used) {
  s->counter = static_cast<int32_t>(static_cast<uint32_t>(s->counter) + static_cast<uint32_t>(used));
  s->cursor += static_cast<int32_t>(used);
}

// Number of open streams (for tests).
int stream_OpenCount();

// The five operations handed to add-project modules: 8, 4, 4, 2 and 1 bytes.
const DN_StreamOps *stream_ReadOps();
const DN_StreamOps *stream_WriteOps();

// ---- Typed helpers over the operations above.
namespace corvex::io {

namespace detail {

// A value that fits in the buffer is packed there directly, least significant byte first;
// anything else goes through the stream functions, which refill or write out the buffer.
// The bytes are spelt out one by one without a loop, so that the compiler can merge them
// into a single store or load.
template <class U, std::size_t... I>
inline void Pack(unsigned char *p, U v, std::index_sequence<I...>) {
  ((p[I] = static_cast<unsigned char>(v >> (8 * I))), ...);
}

template <class U, std::size_t... I>
inline U Unpack(const unsigned char *p, std::index_sequence<I...>) {
  return static_cast<U>((static_cast<U>(static_cast<U>(p[I]) << (8 * I)) | ...));
}

template <int Width, class U> inline bool PutBuffered(BinStream *s, U v) {
  if (s->writeEnd - s->cursor < Width)
    return false;
  Pack(s->buffer + s->cursor, v, std::make_index_sequence<Width>{});
  s->cursor += Width;
  s->counter = static_cast<int32_t>(static_cast<uint32_t>(s->counter) + Width);
  return true;
}

template <int Width, class U> inline bool GetBuffered(BinStream *s, U &v) {
  if (s->filled - s->cursor < Width)
    return false;
  v = Unpack<U>(s->buffer + s->cursor, std::make_index_sequence<Width>{});
  s->cursor += Width;
  s->counter = static_cast<int32_t>(static_cast<uint32_t>(s->counter) + Width);
  return true;
}

template <std::size_t Width> struct Bits;
template <> struct Bits<1> { using type = uint8_t; };
template <> struct Bits<2> { using type = uint16_t; };
template <> struct Bits<4> { using type = uint32_t; };
template <> struct Bits<8> { using type = uint64_t; };

} // namespace detail

template <class T> void Put(BinStream *s, T value) {
  static_assert(std::is_trivially_copyable_v<T>);
  static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
  using U = typename detail::Bits<sizeof(T)>::type;
  U bits;
  std::memcpy(&bits, &value, sizeof bits);
  if (detail::PutBuffered<sizeof(T)>(s, bits))
    return;
  if constexpr (sizeof(T) == 1)
    stream_Write1(&value, s);
  else if constexpr (sizeof(T) == 2)
    stream_Write2(&value, s);
  else if constexpr (sizeof(T) == 4)
    stream_Write4(&value, s);
  else
    stream_Write8(&value, s);
}

template <class T> T Get(BinStream *s) {
  static_assert(std::is_trivially_copyable_v<T>);
  static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
  using U = typename detail::Bits<sizeof(T)>::type;
  T value{};
  U bits = 0;
  if (detail::GetBuffered<sizeof(T)>(s, bits)) {
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  if constexpr (sizeof(T) == 1)
    stream_Read1(&value, s);
  else if constexpr (sizeof(T) == 2)
    stream_Read2(&value, s);
  else if constexpr (sizeof(T) == 4)
    stream_Read4(&value, s);
  else
    stream_Read8(&value, s);
  return value;
}

template <class T> void Get(BinStream *s, T &value) { value = Get<T>(s); }

// Fixed runs of single bytes.
void PutBytes(BinStream *s, const void *data, std::size_t n);
void GetBytes(BinStream *s, void *data, std::size_t n);
void PutZeros(BinStream *s, std::size_t n);
// Reads and drops n bytes.
void SkipBytes(BinStream *s, std::size_t n);

} // namespace corvex::io
