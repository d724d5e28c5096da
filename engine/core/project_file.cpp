// Project file container.
#include "core/project_file.h"

#include <cstring>

#include "core/chunk_io.h"

using corvex::io::Get;
using corvex::io::Put;

namespace {

// Converts the pieces of a project file to and from stream fields: marked block headers, index
// entries that point at chunk bodies, and packed flag words. ChunkWriter ties the writing
// together: begin records where the body stream stands, the caller writes the body, and end checks
// that stream and counts the chunk. While error_ is set, both return false.
const char kBlockMarker[] = "PFD-PFD-PFD-PFD-PFD-PFD-PFD-PFD"; // 32 characters, no terminator

} // namespace

// ---- Chunk writer

bool ChunkWriter::begin(int id, int elementCount) {
  if (error_ != 0)
    return false;
  // The offset is taken here, so begin must be called before the first byte of the chunk is
  // written.
  project_WriteIndexEntry(id, elementCount, stream_Tell(body_), index_);
  if (stream_GetError(index_, &error_)) {
    // A failure can be reported without a code; 9 keeps error_ non-zero so that later calls stop
    // as well.
    if (error_ == 0)
      error_ = 9;
    return false;
  }
  return true;
}

bool ChunkWriter::end() {
  if (error_ != 0)
    return false;
  if (stream_GetError(body_, &error_)) {
    if (error_ == 0)
      error_ = 9;
    return false;
  }
  ++entries_;
  return true;
}

// ---- Pieces of the file form

void project_WriteBlock(int32_t entryCount, int32_t next, BinStream *s, int32_t *error) {
  // The 32 bytes are 24 letters, 7 dashes and the closing zero; with the two numbers a block takes
  // 40.
  corvex::io::PutBytes(s, kBlockMarker, 32);
  Put<int32_t>(s, entryCount);
  Put<int32_t>(s, next);
  if (error && *error == 0)
    stream_GetError(s, error);
}

int32_t project_ReadBlock(int32_t *entryCount, BinStream *s, int32_t *error) {
  char marker[32];
  corvex::io::GetBytes(s, marker, sizeof marker);
  int32_t count = Get<int32_t>(s);
  int32_t next = Get<int32_t>(s);
  if (entryCount)
    *entryCount = count;
  // A wrong marker and a failed read both give 12. Since 0 may also be a stored `next`, only
  // `error` tells them apart.
  if (std::memcmp(marker, kBlockMarker, 32) != 0 || stream_GetError(s, nullptr)) {
    if (error)
      *error = 12;
    return 0;
  }
  return next;
}

void project_WriteIndexEntry(int id, int elementCount, int32_t offset, BinStream *s) {
  Put<uint16_t>(s, static_cast<uint16_t>(id));
  Put<uint16_t>(s, static_cast<uint16_t>(elementCount));
  Put<int32_t>(s, offset);
}

void project_ReadIndexEntry(int *id, int *elementCount, int32_t *offset, BinStream *s) {
  // All three fields are read, wanted or not, so the stream always moves on by one whole entry.
  uint16_t i = Get<uint16_t>(s);
  uint16_t n = Get<uint16_t>(s);
  int32_t o = Get<int32_t>(s);
  if (id)
    *id = i;
  if (elementCount)
    *elementCount = n;
  if (offset)
    *offset = o;
}

// Memory bits: 0-5 type, 6 highlight, 7 deleted, 8 on, 9 select 1, 10 select 2, 11 free,
// 12-14 view, 15 new. File bits: 9-14 type, 8 highlight, 7 deleted, 6 on, 5 select 1,
// 4 bit 11, 1-3 view, 0 new.
uint16_t project_WriteFlagWord(uint16_t m) {
  // Example: 0x8145 (type 5, highlight, on, new) becomes 0x0A00 + 0x100 + 0x40 + 1 = 0x0B41.
  // Memory bit 10 is not stored.
  unsigned f = 0;
  f |= (m & 0x3Fu) << 9;
  f |= ((m >> 6) & 1u) << 8;
  f |= ((m >> 7) & 1u) << 7;
  f |= ((m >> 8) & 1u) << 6;
  f |= ((m >> 9) & 1u) << 5;
  f |= ((m >> 11) & 1u) << 4;
  f |= ((m >> 12) & 7u) << 1;
  f |= (m >> 15) & 1u;
  return static_cast<uint16_t>(f);
}

// Highlight and new are not taken back: 0x0B41 gives 0x0105, type 5 and on.
uint16_t project_ReadFlagWord(uint16_t f) {
  unsigned m = 0;
  m |= (f >> 9) & 0x3Fu;
  m |= ((f >> 7) & 1u) << 7;
  m |= ((f >> 6) & 1u) << 8;
  m |= ((f >> 5) & 1u) << 9;
  m |= ((f >> 4) & 1u) << 11;
  m |= ((f >> 1) & 7u) << 12;
  return static_cast<uint16_t>(m);
}

// Replaces the extension, dot included: "plan.old" with ".new" gives "plan.new". `out` is emptied
// first, so it must not be the same buffer as `path`.
void project_SiblingPath(const char *path, const char *ext, char *out, int outSize) {
  if (!out || outSize <= 0)
    return;
  out[0] = '\0';
  if (!path || !ext)
    return;
  std::size_t len = std::strlen(path);
  std::size_t cut = len;
  for (std::size_t i = len; i > 0; --i) {
    char c = path[i - 1];
    // Stops at the file name, so a dot in a folder name is not taken for an extension.
    if (c == '/' || c == '\\')
      break;
    if (c == '.') {
      cut = i - 1;
      break;
    }
  }
  std::size_t extLen = std::strlen(ext);
  // A result that does not fit leaves `out` empty instead of cut short.
  if (cut + extLen + 1 > static_cast<std::size_t>(outSize))
    return;
  std::memcpy(out, path, cut);
  std::memcpy(out + cut, ext, extLen + 1);
}

// ---- Whole-file operations (built in the next steps).

void project_Write(int, const char *, int32_t *error) {
  if (error)
    *error = 14;
}

void project_Read(const char *, int, int, int notFoundCode, int32_t *error) {
  if (error)
    *error = notFoundCode;
}

int project_ReadHeader(BinStream *, const char *, ProjectFileHeader *, int32_t *, int) {
  return 0;
}

void project_CheckHeader(BinStream *, int32_t *error) {
  if (error)
    *error = 12;
}

void project_RebuildPointIndex() {}
