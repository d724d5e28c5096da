// Binary streams.
#include "core/stream.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Moves fixed-width little-endian values between memory and stdio files through a fixed pool of
// stream slots, where a null file marks a free slot. stream_Open claims a slot; the Read and Write
// calls go through ReadValue and WriteValue, which copy straight to or from the stdio buffer when
// the value fits and otherwise fall back to ReadBytes and WriteBytes. Either path advances the
// slot's byte counter. Failures do not stop a transfer: the first errno stays in the slot until
// stream_GetError turns it into a code.
std::array<BinStream, corvex::kMaxStreams> g_streams;

// Keeps the first errno only, so a later failure cannot hide the cause; stream_ClearError,
// stream_Close and a new open set it back to 0.
void NoteFailure(BinStream *s) {
  if (s->sysError == 0)
    s->sysError = errno;
}

// The engine lock serialises every use of a stream, so the stdio calls below skip the
// stream's own locking.

// A run that fits in what the file's buffer holds (or has room for) is copied there
// directly, as the byte macros getc_unlocked and putc_unlocked would do it byte by byte;
// anything else goes through the stdio calls, which refill or flush the buffer.
inline bool TakeBuffered(std::FILE *f, unsigned char *out, std::size_t n) {
  // Both pointers are equal while nothing is buffered, so the first read of a newly opened file
  // goes to fread_unlocked, which fills the buffer.
  if (f->_IO_read_end - f->_IO_read_ptr < static_cast<std::ptrdiff_t>(n))
    return false;
  std::memcpy(out, f->_IO_read_ptr, n);
  f->_IO_read_ptr += n;
  return true;
}

inline bool PutBuffered(std::FILE *f, const void *src, std::size_t n) {
  if (f->_IO_write_end - f->_IO_write_ptr < static_cast<std::ptrdiff_t>(n))
    return false;
  std::memcpy(f->_IO_write_ptr, src, n);
  f->_IO_write_ptr += n;
  return true;
}

// Reads `width` bytes; past the end a byte reads as `fill`.
void ReadBytes(void *dst, BinStream *s, std::size_t width, unsigned char fill) {
  auto *out = static_cast<unsigned char *>(dst);
  // Counts the bytes asked for, not those delivered: a 4-byte read with 1 byte left still adds 4.
  // stream_Remaining therefore asks ftell once the end has been met.
  s->counter += static_cast<int32_t>(width);
  if (s->file && TakeBuffered(s->file, out, width))
    return;
  std::size_t got = s->file ? fread_unlocked(out, 1, width, s->file) : 0;
  if (got < width) {
    if (s->file && ferror_unlocked(s->file))
      NoteFailure(s);
    // Only the missing tail is filled. A 4-byte read that gets one byte keeps it and sets the
    // other three to the fill value.
    std::memset(out + got, fill, width - got);
  }
}

void WriteBytes(const void *src, BinStream *s, std::size_t width) {
  // A write can change the file's length, so the cached size is dropped and the next
  // stream_Remaining asks again.
  s->size = -1;
  s->counter += static_cast<int32_t>(width);
  if (s->file && !PutBuffered(s->file, src, width) &&
      fwrite_unlocked(src, 1, width, s->file) != width)
    NoteFailure(s);
}

// Values are held little-endian on every platform the suite builds for; a big-endian host
// would need the bytes reversed here.
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);

// Past the end a single byte reads as 0 but wider values read as all ones, so a missing 2-byte
// value is 0xFFFF, or -1 when signed. ReadBytes does its own counting, so only the direct path
// adds Width here.
template <int Width> void ReadValue(void *dst, BinStream *s) {
  unsigned char bytes[Width];
  if (s->file && TakeBuffered(s->file, bytes, Width))
    s->counter += Width;
  else
    ReadBytes(bytes, s, Width, Width == 1 ? 0x00 : 0xFF);
  if constexpr (std::endian::native == std::endian::big)
    for (int i = 0; i < Width / 2; ++i)
      std::swap(bytes[i], bytes[Width - 1 - i]);
  std::memcpy(dst, bytes, Width);
}

template <int Width> void WriteValue(const void *src, BinStream *s) {
  unsigned char bytes[Width];
  std::memcpy(bytes, src, Width);
  if constexpr (std::endian::native == std::endian::big)
    for (int i = 0; i < Width / 2; ++i)
      std::swap(bytes[i], bytes[Width - 1 - i]);
  // The direct path has to repeat the bookkeeping of WriteBytes, both the size and the counter.
  if (s->file && PutBuffered(s->file, bytes, Width)) {
    s->size = -1;
    s->counter += Width;
  } else {
    WriteBytes(bytes, s, Width);
  }
}

void ReloadCounter(BinStream *s) {
  long pos = s->file ? std::ftell(s->file) : 0;
  s->counter = pos < 0 ? 0 : static_cast<int32_t>(pos);
}

// Entries handed to add-project modules.
void OpR8(void *v, void *s) { stream_Read8(v, static_cast<BinStream *>(s)); }
void OpR4(void *v, void *s) { stream_Read4(v, static_cast<BinStream *>(s)); }
void OpR2(void *v, void *s) { stream_Read2(v, static_cast<BinStream *>(s)); }
void OpR1(void *v, void *s) { stream_Read1(v, static_cast<BinStream *>(s)); }
void OpW8(void *v, void *s) { stream_Write8(v, static_cast<BinStream *>(s)); }
void OpW4(void *v, void *s) { stream_Write4(v, static_cast<BinStream *>(s)); }
void OpW2(void *v, void *s) { stream_Write2(v, static_cast<BinStream *>(s)); }
void OpW1(void *v, void *s) { stream_Write1(v, static_cast<BinStream *>(s)); }

// Two entries share the 4-byte function because only the width decides how a value is moved.
const DN_StreamOps kReadOps = {OpR8, OpR4, OpR4, OpR2, OpR1};
const DN_StreamOps kWriteOps = {OpW8, OpW4, OpW4, OpW2, OpW1};

} // namespace

BinStream *stream_Open(const char *path, const char *mode) {
  if (!path || !mode)
    return nullptr;
  for (BinStream &s : g_streams) {
    if (s.file)
      continue;
    std::FILE *f = std::fopen(path, mode);
    if (!f)
      return nullptr;
    // setvbuf has to come before any other operation on the file. The buffer lives in the slot, so
    // it lasts until stream_Close has run fclose.
    if (std::setvbuf(f, s.buffer, _IOFBF, sizeof s.buffer) != 0) {
      std::fclose(f);
      return nullptr;
    }
    // The slot is claimed only after both calls succeeded; a failed open leaves it free.
    s.file = f;
    s.counter = 0;
    s.sysError = 0;
    s.size = -1;
    return &s;
  }
  return nullptr;
}

int stream_Close(BinStream *s) {
  if (!s)
    return 0;
  int result = 0;
  // fclose writes out what is still buffered, so a late write failure first shows here as -1. The
  // slot is freed in either case.
  if (s->file)
    result = std::fclose(s->file) == 0 ? 0 : -1;
  s->file = nullptr;
  s->counter = 0;
  s->sysError = 0;
  return result;
}

void stream_Read1(void *dst, BinStream *s) { ReadValue<1>(dst, s); }
void stream_Read2(void *dst, BinStream *s) { ReadValue<2>(dst, s); }
void stream_Read4(void *dst, BinStream *s) { ReadValue<4>(dst, s); }
void stream_Read8(void *dst, BinStream *s) { ReadValue<8>(dst, s); }
void stream_Write1(const void *src, BinStream *s) { WriteValue<1>(src, s); }
void stream_Write2(const void *src, BinStream *s) { WriteValue<2>(src, s); }
void stream_Write4(const void *src, BinStream *s) { WriteValue<4>(src, s); }
void stream_Write8(const void *src, BinStream *s) { WriteValue<8>(src, s); }

int32_t stream_Tell(const BinStream *s) { return s ? s->counter : 0; }

int stream_Seek(BinStream *s, long offset, int origin) {
  if (!s || !s->file)
    return -1;
  // Origin 1 counts from the current position, 2 from the end, and every other value from the
  // start.
  int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  int result = std::fseek(s->file, offset, whence);
  if (result != 0)
    NoteFailure(s);
  // Reloaded after a failed seek too, because the counter may have run ahead of the file in reads
  // past the end.
  ReloadCounter(s);
  return result;
}

void stream_Rewind(BinStream *s) {
  if (!s)
    return;
  if (s->file)
    std::rewind(s->file);
  s->counter = 0;
}

int stream_Eof(const BinStream *s) { return s && s->file && feof_unlocked(s->file) ? 1 : 0; }

int stream_Error(const BinStream *s) { return s && s->file && ferror_unlocked(s->file) ? 1 : 0; }

void stream_ClearError(BinStream *s) {
  if (s && s->file)
    std::clearerr(s->file);
  if (s)
    s->sysError = 0;
}

int stream_GetError(BinStream *s, int32_t *code) {
  if (!s)
    return 0;
  // The end of the file is tested first, so a stream with both flags set reports 12.
  if (stream_Eof(s)) {
    if (code)
      *code = 12;
    return 1;
  }
  if (stream_Error(s)) {
    int e = s->sysError;
    // Without a recorded errno the caller's code is left alone, though the result is still 1.
    if (code && e != 0)
      *code = (e == ENOSPC || e == EFBIG || e == EDQUOT) ? 19 : 9;
    return 1;
  }
  return 0;
}

int64_t stream_Remaining(BinStream *s) {
  if (!s || !s->file)
    return 0;
  // The size is asked once and kept until the stream writes; readers ask for every record.
  if (s->size < 0) {
    struct stat st {};
    if (fstat(fileno(s->file), &st) != 0)
      return 0;
    s->size = static_cast<int64_t>(st.st_size);
  }
  // Until the end of the file or a failure is met, the counter is the file position.
  int64_t pos = stream_Eof(s) || stream_Error(s) ? std::ftell(s->file) : s->counter;
  // A counter beyond the size gives 0, never a negative count; with size 100 and position 96 the
  // result is 4.
  if (pos < 0 || s->size <= pos)
    return 0;
  return s->size - pos;
}

int stream_Sync(BinStream *s) {
  if (!s || !s->file)
    return -1;
  // The order matters: fsync covers only data the kernel already has, so the stdio buffer must be
  // flushed first.
  if (std::fflush(s->file) != 0) {
    NoteFailure(s);
    return -1;
  }
  if (fsync(fileno(s->file)) != 0) {
    NoteFailure(s);
    return -1;
  }
  return 0;
}

int stream_OpenCount() {
  int n = 0;
  for (const BinStream &s : g_streams)
    n += s.file ? 1 : 0;
  return n;
}

const DN_StreamOps *stream_ReadOps() { return &kReadOps; }
const DN_StreamOps *stream_WriteOps() { return &kWriteOps; }

namespace corvex::io {

void PutBytes(BinStream *s, const void *data, std::size_t n) { WriteBytes(data, s, n); }

// Missing bytes read as zero here, unlike the all-ones fill of the wider values, and no byte order
// is applied.
void GetBytes(BinStream *s, void *data, std::size_t n) { ReadBytes(data, s, n, 0x00); }

void PutZeros(BinStream *s, std::size_t n) {
  static const unsigned char zeros[256] = {};
  while (n > 0) {
    // Works in blocks of at most 256 bytes: 600 zeros go out as 256, 256 and 88.
    std::size_t part = n < sizeof zeros ? n : sizeof zeros;
    WriteBytes(zeros, s, part);
    n -= part;
  }
}

// Skips by reading rather than seeking, so the counter still advances by n when the file ends
// early.
void SkipBytes(BinStream *s, std::size_t n) {
  unsigned char sink[256];
  while (n > 0) {
    std::size_t part = n < sizeof sink ? n : sizeof sink;
    ReadBytes(sink, s, part, 0x00);
    n -= part;
  }
}

} // namespace corvex::io
