// Binary streams.
#include "core/file/stream.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using corvex::kLargeStreamBufferSize;
using corvex::kStreamBufferSize;
using corvex::io::detail::Bits;
using corvex::io::detail::GetBuffered;
using corvex::io::detail::PutBuffered;

// Fixed pool of streams: an entry is free while its fd is negative. OpenEntry takes the first free
// one and stream_Close gives it back, so a pointer kept after closing may later refer to another
// file.
std::array<BinStream, corvex::kMaxStreams> g_streams;

// The engine lock serialises every use of a stream.

void AddToCounter(BinStream *s, std::size_t n) {
  // Added as unsigned so that a count past the 32-bit range wraps instead of overflowing a signed
  // integer. Callers pass the width asked for, so the counter moves even when the transfer fails
  // or the stream is closed.
  s->counter = static_cast<int32_t>(static_cast<uint32_t>(s->counter) + static_cast<uint32_t>(n));
}

// The flag stays set until it is cleared or the stream closes, and the first error code is kept,
// since later failures often only follow from it.
void Fail(BinStream *s, int error) {
  s->failed = true;
  if (s->sysError == 0)
    s->sysError = error;
}

// Records the code without setting `failed`, so stream_Error still answers 0 after a refused seek.
void NoteErrno(BinStream *s) {
  if (s->sysError == 0)
    s->sysError = errno;
}

// `base` is the file offset of the buffer's first byte, in reading and writing alike; `cursor`
// counts the bytes used from there.
int64_t Position(const BinStream *s) { return s->base + s->cursor; }

// Starts the disk write of what lies before `end` once a few megabytes have gathered; the
// call does not wait for the disk.
void StartWriteBack(BinStream *s, int64_t end) {
  constexpr int64_t kWriteBehindStep = 2 << 20;
  // The step is 2 MiB: with the mark at 0, an end at 1.5 MiB does nothing, and one at 2 MiB starts
  // the write of the whole range and moves the mark there.
  if (end - s->writtenBehind < kWriteBehindStep)
    return;
#ifdef SYNC_FILE_RANGE_WRITE
  ::sync_file_range(s->fd, static_cast<off_t>(s->writtenBehind),
                    static_cast<off_t>(end - s->writtenBehind), SYNC_FILE_RANGE_WRITE);
#endif
  s->writtenBehind = end;
}

// Writes what the buffer holds in one call (more only when the system takes part of it);
// false after a failure, which drops those bytes.
bool WriteOut(BinStream *s) {
  // `writeEnd` is nonzero only in write mode. Without it `cursor` counts bytes already read, which
  // must not be written back.
  if (s->writeEnd == 0 || s->cursor == 0)
    return true;
  std::size_t done = 0;
  const auto total = static_cast<std::size_t>(s->cursor);
  bool ok = true;
  while (done < total) {
    ssize_t n = ::write(s->fd, s->buffer + done, total - done);
    if (n < 0 && errno == EINTR)
      continue;
    // A write that takes nothing counts as an I/O error; otherwise this loop would never end.
    if (n <= 0) {
      Fail(s, n < 0 ? errno : EIO);
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // Emptied after a failure too, so the buffer has room again; `base` then advances only by the
  // bytes the system took.
  s->cursor = 0;
  if (ok && s->writeBehind)
    StartWriteBack(s, s->base + static_cast<int64_t>(done));
  if (ok || s->appending) {
    // With O_APPEND the system places each write at the file's current end, which another writer
    // may have moved, so the real offset is asked for rather than computed.
    off_t at = s->appending ? ::lseek(s->fd, 0, SEEK_CUR) : -1;
    s->base = at >= 0 ? static_cast<int64_t>(at) : s->base + static_cast<int64_t>(done);
  } else {
    s->base += static_cast<int64_t>(done);
  }
  return ok;
}

// Leaves the buffer empty with the file offset at the stream's position.
bool Settle(BinStream *s) {
  if (s->writeEnd != 0) {
    bool ok = WriteOut(s);
    s->writeEnd = 0;
    return ok;
  }
  // After a read the system's offset is at base + filled, ahead of the stream by the unread bytes.
  // With base 0, 4096 filled and cursor 100, the seek goes back to 100, so a following write lands
  // there and not at 4096.
  if (s->filled != s->cursor) {
    int64_t at = Position(s);
    if (::lseek(s->fd, static_cast<off_t>(at), SEEK_SET) < 0) {
      Fail(s, errno);
      return false;
    }
  }
  s->base = Position(s);
  s->cursor = 0;
  s->filled = 0;
  return true;
}

// Reads `width` bytes; past the end a byte reads as `fill`.
void ReadBytes(void *dst, BinStream *s, std::size_t width, unsigned char fill) {
  auto *out = static_cast<unsigned char *>(dst);
  AddToCounter(s, width);
  std::size_t got = 0;
  // A closed stream is no failure here: the whole destination just receives `fill`. Switching from
  // writing to reading first flushes through Settle.
  if (s->fd >= 0 && !s->canRead) {
    Fail(s, EBADF);
  } else if (s->fd >= 0 && (s->writeEnd == 0 || Settle(s))) {
    while (got < width) {
      auto avail = static_cast<std::size_t>(s->filled - s->cursor);
      if (avail == 0) {
        // Once the end was met the system is not asked again until a seek or stream_ClearError
        // clears the flag.
        if (s->atEnd)
          break;
        // The buffer is used up, so cursor equals filled and moving `base` by `filled` keeps the
        // position unchanged.
        s->base += s->filled;
        s->cursor = 0;
        s->filled = 0;
        ssize_t n = ::read(s->fd, s->buffer, static_cast<std::size_t>(s->capacity));
        if (n < 0 && errno == EINTR)
          continue;
        if (n < 0) {
          Fail(s, errno);
          break;
        }
        if (n == 0) {
          s->atEnd = true;
          break;
        }
        s->filled = static_cast<int32_t>(n);
        continue;
      }
      std::size_t part = width - got < avail ? width - got : avail;
      std::memcpy(out + got, s->buffer + s->cursor, part);
      s->cursor += static_cast<int32_t>(part);
      got += part;
    }
  }
  // Bytes that did arrive are kept; only the missing tail is filled, after the end and after a
  // failure alike.
  if (got < width)
    std::memset(out + got, fill, width - got);
}

void WriteBytes(const void *src, BinStream *s, std::size_t width) {
  AddToCounter(s, width);
  if (s->fd < 0)
    return;
  if (!s->canWrite) {
    Fail(s, EBADF);
    return;
  }
  // First write after opening, reading or seeking: Settle aligns the file offset, a nonzero
  // `writeEnd` marks write mode, and the cached size is dropped because the file may grow.
  if (s->writeEnd == 0) {
    if (!Settle(s))
      return;
    s->writeEnd = s->capacity;
    s->size = -1;
  }
  const auto *in = static_cast<const unsigned char *>(src);
  while (width > 0) {
    auto room = static_cast<std::size_t>(s->capacity - s->cursor);
    std::size_t part = width < room ? width : room;
    std::memcpy(s->buffer + s->cursor, in, part);
    s->cursor += static_cast<int32_t>(part);
    in += part;
    width -= part;
    // Flushed as soon as it is full, so the next round has room; with none, `part` would be 0 and
    // the loop would not end. A failed flush empties the buffer too, so the loop still finishes.
    if (s->cursor == s->capacity)
      WriteOut(s);
  }
}

template <int Width> void ReadValue(void *dst, BinStream *s) {
  using U = typename Bits<Width>::type;
  U bits = 0;
  // GetBuffered is tried first; otherwise the bytes are gathered one by one, lowest first,
  // whatever the host's byte order: 34 12 gives 0x1234.
  if (!GetBuffered<Width>(s, bits)) {
    unsigned char bytes[Width];
    // Past the end a single byte reads as 0, while wider values read as all ones, -1 when signed.
    // A two-byte value with only 05 left becomes 0xFF05.
    ReadBytes(bytes, s, Width, Width == 1 ? 0x00 : 0xFF);
    for (int i = 0; i < Width; ++i)
      bits = static_cast<U>(bits | static_cast<U>(static_cast<U>(bytes[i]) << (8 * i)));
  }
  std::memcpy(dst, &bits, Width);
}

template <int Width> void WriteValue(const void *src, BinStream *s) {
  using U = typename Bits<Width>::type;
  U bits;
  std::memcpy(&bits, src, Width);
  if (PutBuffered<Width>(s, bits))
    return;
  unsigned char bytes[Width];
  // Mirror of ReadValue: the lowest byte goes first, so 0x1234 is stored as 34 12.
  for (int i = 0; i < Width; ++i)
    bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
  WriteBytes(bytes, s, Width);
}

// After a seek the counter restarts from the low 32 bits of the position.
void ReloadCounter(BinStream *s) { s->counter = static_cast<int32_t>(Position(s)); }

// Turns an fopen-style mode into open flags, or -1 when the first letter is unknown. Parsing stops
// at a comma and skips letters such as 'b'; "w+" gives O_RDWR with O_CREAT and O_TRUNC.
int OpenFlags(const char *mode, bool &canRead, bool &canWrite, bool &appending) {
  int flags = 0;
  switch (mode[0]) {
  case 'r':
    flags = O_RDONLY;
    break;
  case 'w':
    flags = O_WRONLY | O_CREAT | O_TRUNC;
    break;
  case 'a':
    flags = O_WRONLY | O_CREAT | O_APPEND;
    break;
  default:
    return -1;
  }
  for (const char *c = mode + 1; *c && *c != ','; ++c) {
    if (*c == '+')
      flags = (flags & ~(O_RDONLY | O_WRONLY)) | O_RDWR;
    else if (*c == 'x')
      flags |= O_EXCL;
  }
  // The access mode is a field of values, not separate bits, so it has to be masked before
  // comparing.
  canRead = (flags & O_ACCMODE) != O_WRONLY;
  canWrite = (flags & O_ACCMODE) != O_RDONLY;
  appending = (flags & O_APPEND) != 0;
  return flags | O_CLOEXEC;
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

// The initialisers are positional and must follow the member order of DN_StreamOps; the four-byte
// entry serves both the second and third place.
const DN_StreamOps kReadOps = {OpR8, OpR4, OpR4, OpR2, OpR1};
const DN_StreamOps kWriteOps = {OpW8, OpW4, OpW4, OpW2, OpW1};

} // namespace

namespace {

// Opens `path`, or adopts `givenFd` when it is not negative; the mode then only sets the stream's
// rights, and nothing is created or truncated. On success stream_Close will close the descriptor;
// on a null result a given one is still open and the caller's.
BinStream *OpenEntry(const char *path, int givenFd, const char *mode) {
  for (BinStream &s : g_streams) {
    if (s.fd >= 0)
      continue;
    bool canRead = false, canWrite = false, appending = false;
    int flags = OpenFlags(mode, canRead, canWrite, appending);
    if (flags < 0)
      return nullptr;
    int fd = givenFd;
    if (fd < 0) {
      do
        fd = ::open(path, flags, 0666);
      while (fd < 0 && errno == EINTR);
    }
    if (fd < 0)
      return nullptr;
    // Appending starts at the file's end so that Position is right before the first write; a
    // descriptor that cannot seek starts at 0.
    off_t at = appending ? ::lseek(fd, 0, SEEK_END) : 0;
    // `buffer` and `capacity` are not set here: stream_Close has already put the small buffer
    // back.
    s.fd = fd;
    s.counter = 0;
    s.sysError = 0;
    s.atEnd = false;
    s.failed = false;
    s.canRead = canRead;
    s.canWrite = canWrite;
    s.appending = appending;
    s.writeBehind = false;
    s.writtenBehind = 0;
    s.cursor = 0;
    s.filled = 0;
    s.writeEnd = 0;
    s.base = at > 0 ? static_cast<int64_t>(at) : 0;
    s.size = -1;
    return &s;
  }
  return nullptr;
}

} // namespace

BinStream *stream_Open(const char *path, const char *mode) {
  if (!path || !mode)
    return nullptr;
  return OpenEntry(path, -1, mode);
}

BinStream *stream_OpenDescriptor(int fd, const char *mode) {
  if (fd < 0 || !mode)
    return nullptr;
  return OpenEntry(nullptr, fd, mode);
}

int stream_Close(BinStream *s) {
  if (!s)
    return 0;
  int result = 0;
  if (s->fd >= 0) {
    // The flush must come before the close, and a failed flush still closes the descriptor. The
    // result covers only these two steps; earlier failures have to be asked through stream_Error
    // beforehand, as the fields are cleared below.
    if (s->writeEnd != 0 && !WriteOut(s))
      result = -1;
    if (::close(s->fd) != 0)
      result = -1;
  }
  s->fd = -1;
  s->counter = 0;
  s->sysError = 0;
  s->atEnd = false;
  s->failed = false;
  s->cursor = 0;
  s->filled = 0;
  s->writeEnd = 0;
  s->base = 0;
  s->size = -1;
  s->writeBehind = false;
  s->writtenBehind = 0;
  s->large.reset();
  // The large buffer has just been freed, so the pointer and capacity must return to the built-in
  // one together.
  s->buffer = s->small;
  s->capacity = kStreamBufferSize;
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


// Origin 1 counts from the current position, 2 from the end, and any other value from the start.
int stream_Seek(BinStream *s, long offset, int origin) {
  if (!s || s->fd < 0)
    return -1;
  int64_t target = 0;
  if (origin == 1)
    target = Position(s) + offset;
  else if (origin != 2)
    target = offset;
  // A target inside what the buffer holds from the file needs no transfer.
  if (origin != 2 && s->writeEnd == 0 && target >= s->base && target <= s->base + s->filled) {
    // With base 4096 and 4096 bytes filled, a target of 5000 only sets the cursor to 904.
    s->cursor = static_cast<int32_t>(target - s->base);
    s->atEnd = false;
    ReloadCounter(s);
    return 0;
  }
  // Pending bytes go out before the seek, so they land at the old position and a seek from the end
  // counts them.
  if (s->writeEnd != 0) {
    bool ok = WriteOut(s);
    s->writeEnd = 0;
    if (!ok) {
      ReloadCounter(s);
      return -1;
    }
  }
  off_t at = origin == 2 ? ::lseek(s->fd, static_cast<off_t>(offset), SEEK_END)
                         : ::lseek(s->fd, static_cast<off_t>(target), SEEK_SET);
  if (at < 0) {
    // The position is kept; the failure is not a transfer's.
    NoteErrno(s);
    ReloadCounter(s);
    return -1;
  }
  s->base = static_cast<int64_t>(at);
  s->cursor = 0;
  s->filled = 0;
  s->atEnd = false;
  ReloadCounter(s);
  return 0;
}

void stream_Rewind(BinStream *s) {
  if (!s)
    return;
  if (s->fd >= 0) {
    // The seek alone keeps an earlier failure, so the flag and code are cleared afterwards.
    stream_Seek(s, 0, 0);
    s->failed = false;
    s->sysError = 0;
  }
  s->counter = 0;
}

// ReadBytes sets the flag only when the system returns no bytes: reading exactly up to the last
// byte does not set it, the next attempt does.
int stream_Eof(const BinStream *s) { return s && s->fd >= 0 && s->atEnd ? 1 : 0; }

int stream_Error(const BinStream *s) { return s && s->fd >= 0 && s->failed ? 1 : 0; }

void stream_ClearError(BinStream *s) {
  if (!s)
    return;
  s->atEnd = false;
  s->failed = false;
  s->sysError = 0;
}

int stream_GetError(BinStream *s, int32_t *code) {
  if (!s)
    return 0;
  // The end takes precedence over a failure. `code` is left alone when there is nothing to report
  // or no system error was recorded.
  if (stream_Eof(s)) {
    if (code)
      *code = 12;
    return 1;
  }
  if (stream_Error(s)) {
    int e = s->sysError;
    if (code && e != 0)
      *code = (e == ENOSPC || e == EFBIG || e == EDQUOT) ? 19 : 9;
    return 1;
  }
  return 0;
}

int64_t stream_Remaining(BinStream *s) {
  if (!s || s->fd < 0)
    return 0;
  // Readers ask for every record: the size is asked once and kept until the stream writes.
  int64_t size = s->size;
  // While writing, the size is asked each time and not kept. With 100 bytes on disk, base 100 and
  // 20 bytes buffered, the size counts as 120 and nothing remains.
  if (size < 0 || s->writeEnd != 0) {
    struct stat st {};
    if (::fstat(s->fd, &st) != 0)
      return 0;
    size = static_cast<int64_t>(st.st_size);
    if (s->writeEnd != 0) // bytes still in the buffer may lie past the end of the file
      size = size > Position(s) ? size : Position(s);
    else
      s->size = size;
  }
  int64_t pos = Position(s);
  // A seek may go past the end, which counts as nothing left rather than a negative amount.
  return size <= pos ? 0 : size - pos;
}

int stream_Sync(BinStream *s) {
  if (!s || s->fd < 0)
    return -1;
  // Write mode stays on, so writing can continue afterwards. fsync covers only what the system has
  // received, hence the flush first.
  if (s->writeEnd != 0 && !WriteOut(s))
    return -1;
  if (::fsync(s->fd) != 0) {
    Fail(s, errno);
    return -1;
  }
  return 0;
}

void stream_PrepareLargeFile(BinStream *s) {
  if (!s || s->fd < 0)
    return;
  // Set even when the buffer cannot be exchanged. The exchange needs an empty buffer because its
  // contents are not copied, so call this right after opening.
  s->writeBehind = true;
  if (s->large || s->cursor != 0 || s->filled != 0)
    return;
  // A read parses each piece while it is still in the processor's cache: smaller pieces.
  const int size = s->canWrite ? kLargeStreamBufferSize : corvex::kLargeReadBufferSize;
  s->large.reset(new (std::nothrow) unsigned char[size]);
  // When memory runs out the stream simply goes on with its small buffer.
  if (s->large) {
    s->buffer = s->large.get();
    s->capacity = size;
  }
}

// Gives `n` contiguous bytes inside the buffer for the caller to fill. Neither cursor nor counter
// moves here, so the bytes join the stream only once the caller advances them, before any other
// call on it.
unsigned char *stream_ReserveOut(BinStream *s, std::size_t n) {
  if (!s || s->fd < 0 || !s->canWrite || s->failed || n > static_cast<std::size_t>(s->capacity))
    return nullptr;
  if (s->writeEnd == 0) {
    if (!Settle(s))
      return nullptr;
    s->writeEnd = s->capacity;
    s->size = -1;
  }
  // With a capacity of 4096 and cursor 4000, asking for 200 finds only 96 free, so the buffer is
  // flushed and the room starts at its beginning.
  if (static_cast<std::size_t>(s->capacity - s->cursor) < n && !WriteOut(s))
    return nullptr;
  return s->buffer + s->cursor;
}


int stream_OpenCount() {
  int n = 0;
  for (const BinStream &s : g_streams)
    n += s.fd >= 0 ? 1 : 0;
  return n;
}

const DN_StreamOps *stream_ReadOps() { return &kReadOps; }
const DN_StreamOps *stream_WriteOps() { return &kWriteOps; }

namespace corvex::io {

void PutBytes(BinStream *s, const void *data, std::size_t n) { WriteBytes(data, s, n); }

// Unlike wider values, raw bytes missing at the end read as 0.
void GetBytes(BinStream *s, void *data, std::size_t n) { ReadBytes(data, s, n, 0x00); }

void PutZeros(BinStream *s, std::size_t n) {
  static const unsigned char zeros[256] = {};
  // Goes out in pieces of at most 256 bytes: 600 zeros take 256, 256 and 88.
  while (n > 0) {
    std::size_t part = n < sizeof zeros ? n : sizeof zeros;
    WriteBytes(zeros, s, part);
    n -= part;
  }
}

// Reads and discards instead of seeking, so the counter grows by `n` and the end or a failure is
// noted as in an ordinary read.
void SkipBytes(BinStream *s, std::size_t n) {
  unsigned char sink[256];
  while (n > 0) {
    std::size_t part = n < sizeof sink ? n : sizeof sink;
    ReadBytes(sink, s, part, 0x00);
    n -= part;
  }
}

} // namespace corvex::io
