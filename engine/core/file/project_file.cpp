// Project file container.
#include "core/file/project_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/file/body_codec.h"
#include "core/file/body_read.h"
#include "core/file/chunk_io.h"
#include "core/file/chunk_registry.h"
#include "core/file/chunk_tables.h"
#include "core/runtime/ctx.h"
#include "core/runtime/engine.h"
#include "core/file/dn_db.h"
#include "core/runtime/host.h"
#include "core/runtime/path.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_changes.h"
#include "core/records/plines.h"
#include "core/records/rec_prefetch.h"
#include "core/records/sets.h"
#include "core/runtime/settings.h"
#include "core/records/var.h"
#include "core/records/fonts.h"
#include "platform/files.h"
#include "core/runtime/modules.h"

using corvex::io::Get;
using corvex::io::Put;
using namespace corvex;

namespace {

// The 32-byte marker field of a segment block holds the 31 characters and their zero byte;
// a field filled with all 32 characters ("PFD-" eight times) is read as well.
const char kBlockMarker[] = "PFD-PFD-PFD-PFD-PFD-PFD-PFD-PFD";
static_assert(sizeof kBlockMarker == 32);

bool IsBlockMarker(const char field[32]) {
  return std::memcmp(field, kBlockMarker, 31) == 0 && (field[31] == '\0' || field[31] == '-');
}
const char kHeaderText[] = "DUNMERVALE Project File, DBVersion ";
constexpr const char *kModule = "project";

int32_t SystemNow() { return static_cast<int32_t>(std::time(nullptr)); }
int32_t (*g_clock)() = SystemNow;

} // namespace

// ---- Chunk writer

bool ChunkWriter::addStep(uint8_t step) {
  if (stepFill_ == kStepBlock) {
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kStepBlock]);
    if (!block)
      return false;
    steps_.push_back(std::move(block)); // may throw: the block is freed then
    stepFill_ = 0;
  }
  steps_.back()[stepFill_++] = step;
  return true;
}

bool ChunkWriter::addEntrySlowly(int id, int elementCount, uint32_t offset) {
  const auto id16 = static_cast<uint16_t>(id);
  const auto count16 = static_cast<uint16_t>(elementCount);
  try {
    const uint32_t step = offset - last_;
    if (!runs_.empty() && runs_.back().id == id16 && runs_.back().count == count16 && step > 0 &&
        step < 256) {
      if (!addStep(static_cast<uint8_t>(step))) {
        error_ = 1;
        return false;
      }
      ++runs_.back().length;
    } else {
      runs_.push_back({id16, count16, offset, 1});
    }
  } catch (const std::bad_alloc &) {
    error_ = 1;
    return false;
  }
  last_ = offset;
  return true;
}

void ChunkWriter::writeIndex(BinStream *s) const {
  // The entries go out a batch at a time, each batch packed in the stream's buffer.
  const std::size_t batch = s ? std::max<std::size_t>(static_cast<std::size_t>(s->capacity) / 8, 1) : 1;
  std::size_t block = 0, at = 0;
  unsigned char *out = nullptr;
  std::size_t room = 0, used = 0;
  for (const Run &run : runs_) {
    uint32_t offset = run.first;
    for (uint32_t i = 0; i < run.length; ++i) {
      if (i > 0) {
        if (at == kStepBlock) {
          ++block;
          at = 0;
        }
        offset += steps_[block][at++];
      }
      if (used == room) {
        if (out)
          stream_Commit(s, used * 8);
        room = std::min<std::size_t>(run.length - i, batch);
        out = stream_Reserve(s, room * 8);
        used = 0;
        if (!out)
          room = 0;
      }
      if (out) {
        const uint64_t word = uint64_t{run.id} | uint64_t{run.count} << 16 | uint64_t{offset} << 32;
        corvex::io::detail::Pack(out + used * 8, word, std::make_index_sequence<8>{});
        ++used;
      } else {
        project_WriteIndexEntry(run.id, run.count, static_cast<int32_t>(offset), s);
      }
    }
  }
  if (out)
    stream_Commit(s, used * 8);
}

bool ChunkWriter::begin(int id, int elementCount) {
  if (error_ != 0)
    return false;
  if (!index_)
    return addEntry(id, elementCount, stream_Tell(body_));
  project_WriteIndexEntry(id, elementCount, stream_Tell(body_), index_);
  if (stream_GetError(index_, &error_)) {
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
  if (!IsBlockMarker(marker) || stream_GetError(s, nullptr)) {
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
    if (c == '/' || c == '\\')
      break;
    if (c == '.') {
      cut = i - 1;
      break;
    }
  }
  std::size_t extLen = std::strlen(ext);
  if (cut + extLen + 1 > static_cast<std::size_t>(outSize))
    return;
  std::memcpy(out, path, cut);
  std::memcpy(out + cut, ext, extLen + 1);
}

// ---- Header

void project_SetClock(int32_t (*now)()) { g_clock = now ? now : SystemNow; }
int32_t project_Now() { return g_clock(); }

namespace {

// Stores the first error code; a stream failure without a system error number still counts.
bool Check(BinStream *s, int32_t *error) {
  if (!s || (!s->atEnd && !s->failed))
    return true; // as stream_GetError answers it, without the call
  int32_t code = 0;
  if (!stream_GetError(s, &code))
    return true;
  if (error && *error == 0)
    *error = code != 0 ? code : 9;
  return false;
}

void WriteHeaderFields(const ProjectFileHeader &h, BinStream *s) {
  char line[corvex::kHeaderLineSize] = {};
  std::snprintf(line, sizeof line, "DUNMERVALE Project File, DBVersion %d.%02d\r\n%c",
                h.dbVersion / 100, h.dbVersion % 100, 26);
  corvex::io::PutBytes(s, line, sizeof line);
  Put<int32_t>(s, h.dbVersion);
  Put<int32_t>(s, h.recordCount);
  Put<int32_t>(s, h.highestPoint);
  Put<int32_t>(s, h.writeInProgress);
  Put<int32_t>(s, h.highestAlpha);
  Put<int32_t>(s, h.saveCount);
  Put<int32_t>(s, h.createdTime);
  Put<int32_t>(s, h.savedTime);
  Put<uint16_t>(s, h.appVersionMajor);
  Put<uint16_t>(s, h.appVersionMinor);
  corvex::io::PutBytes(s, h.userName, sizeof h.userName);
  Put<int32_t>(s, h.reserved);
  corvex::io::PutZeros(s, static_cast<std::size_t>(corvex::kFirstBlockOffset - 136));
}

// Reads the 136 header bytes; false when the text line is not a project file's.
bool ReadHeaderFields(BinStream *s, ProjectFileHeader &h) {
  char line[corvex::kHeaderLineSize];
  corvex::io::GetBytes(s, line, sizeof line);
  h.dbVersion = Get<int32_t>(s);
  h.recordCount = Get<int32_t>(s);
  h.highestPoint = Get<int32_t>(s);
  h.writeInProgress = Get<int32_t>(s);
  h.highestAlpha = Get<int32_t>(s);
  h.saveCount = Get<int32_t>(s);
  h.createdTime = Get<int32_t>(s);
  h.savedTime = Get<int32_t>(s);
  h.appVersionMajor = Get<uint16_t>(s);
  h.appVersionMinor = Get<uint16_t>(s);
  corvex::io::GetBytes(s, h.userName, sizeof h.userName);
  h.reserved = Get<int32_t>(s);
  return std::memcmp(line, kHeaderText, corvex::kHeaderCompareLen) == 0 &&
         !stream_GetError(s, nullptr);
}

void WriteTypeCounts(BinStream *s) {
  int32_t counts[64] = {};
  if (const RecordTable *table = rec_Table())
    for (int32_t r = 1; r <= table->highWater; ++r)
      ++counts[table->flags[static_cast<std::size_t>(r)] & corvex::flag::kTypeMask];
  for (int t = 1; t < 64; ++t) {
    if (counts[t] > 0) {
      Put<uint8_t>(s, static_cast<uint8_t>(t));
      Put<int32_t>(s, counts[t]);
    }
  }
}

// Reads the record-count table at 512 into counts[type] for types below countSize.
void ReadTypeCounts(BinStream *s, int32_t *counts, int countSize) {
  stream_Seek(s, corvex::kTypeTableOffset, 0);
  while (stream_Tell(s) + 5 <= corvex::kFirstBlockOffset) {
    uint8_t t = Get<uint8_t>(s);
    if (t == 0 || stream_GetError(s, nullptr))
      break;
    int32_t c = Get<int32_t>(s);
    if (t < countSize)
      counts[t] = c;
  }
}

} // namespace

int project_ReadHeader(BinStream *s, const char *path, ProjectFileHeader *header, int32_t *counts,
                       int countSize) {
  BinStream *own = nullptr;
  if (!s) {
    char found[corvex::kPathLen] = {};
    if (!path || !path_FindFile(path, found, 1, nullptr, nullptr))
      return 0;
    own = stream_Open(found, "rb");
    if (!own)
      return 0;
    s = own;
  }
  stream_Seek(s, 0, 0);
  ProjectFileHeader h;
  bool ok = ReadHeaderFields(s, h);
  if (ok && header)
    *header = h;
  if (ok && counts && countSize > 0)
    ReadTypeCounts(s, counts, countSize);
  if (own)
    stream_Close(own);
  return ok ? 1 : 0;
}

void project_CheckHeader(BinStream *s, int32_t *error) {
  ProjectMainBlock *main = dn_db_Main();
  RecordTable *t = rec_Table();
  if (!main || !t) {
    *error = 12;
    return;
  }
  stream_Seek(s, 0, 0);
  const int64_t fileSize = stream_Remaining(s);
  ProjectFileHeader h;
  bool ok = ReadHeaderFields(s, h);
  if (h.dbVersion < 875)
    h.highestAlpha = 0;
  main->fileHeader = h;
  main->dbaseVersion = h.dbVersion;
  main->appVersionMajor = static_cast<int16_t>(h.appVersionMajor);
  main->appVersionMinor = static_cast<int16_t>(h.appVersionMinor);
  if (!ok || h.writeInProgress != 0 || h.recordCount < 0 || h.highestPoint < 0 || h.highestAlpha < 0)
    *error = 12;
  else if (h.recordCount > t->maxRec)
    *error = 2;
  else if (h.highestPoint > t->maxPt)
    *error = 4;
  else if (h.highestAlpha > t->maxAlphaPt && h.highestAlpha > fileSize)
    *error = 12; // the alpha index would grow beyond anything the file can describe
  else if (h.highestAlpha > t->maxAlphaPt && rec_ResizeAlphaTable(h.highestAlpha) != 0)
    *error = 4;
}

// ---- Writing

namespace {


// The host's abort is asked every so many records.
constexpr int32_t kAbortPollRecords = 1024;

// A point record's chunk (record number, flag word, body) packed into the buffer in one
// piece; false when the buffer cannot take it so or the writer keeps an index stream, and
// nothing is written then.
// `word` is the file's flag word of `f`.
bool PackPointChunk(ChunkWriter &w, int32_t r, uint16_t word, const RecordBody &b) {
  BinStream *s = w.body();
  unsigned char *at = stream_Reserve(s, 6 + recio_PointRoom(b));
  if (!at)
    return false;
  const int32_t offset = stream_Tell(s);
  const auto number = static_cast<uint32_t>(r);
  const unsigned char head[6] = {
      static_cast<unsigned char>(number), static_cast<unsigned char>(number >> 8),
      static_cast<unsigned char>(number >> 16), static_cast<unsigned char>(number >> 24),
      static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8)};
  std::memcpy(at, head, sizeof head);
  const std::size_t used = sizeof head + recio_PackPoint(b, at + sizeof head);
  if (!w.packed(corvex::kRecordChunk, 1, offset))
    return false;
  stream_Commit(s, used);
  return true;
}

int WriteRecords(ChunkWriter &w) {
  BinStream *s = w.body();
  RecordTable *t = rec_Table();
  if (!t)
    return 0;
  // The last flag word converted and what it gave (records mostly share one).
  RecordFlagWord lastFlags = 0;
  uint16_t lastWord = project_WriteFlagWord(0);
  for (int32_t r = 1; r <= t->highWater; ++r) {
    rec_PrefetchAhead(*t, r);
    RecordBody *b = t->bodies[static_cast<std::size_t>(r)].get();
    if (b && b->h.layer < 0) {
      rec_Remove(r); // a scratch record is not kept
      continue;
    }
    if (r % kAbortPollRecords == 1 && host_PollAbort()) {
      w.fail(12);
      return 12;
    }
    RecordFlagWord f = t->flags[static_cast<std::size_t>(r)];
    if (f != lastFlags) {
      lastFlags = f;
      lastWord = project_WriteFlagWord(f);
    }
    if (b && (f & corvex::flag::kTypeMask) && b->Type() == POINT &&
        PackPointChunk(w, r, lastWord, *b))
      continue;
    if (w.error() != 0)
      return w.error();
    if (!w.begin(corvex::kRecordChunk, 1))
      return w.error();
    Put<int32_t>(s, r);
    if (!b)
      f = static_cast<RecordFlagWord>(f & ~corvex::flag::kTypeMask);
    Put<uint16_t>(s, project_WriteFlagWord(f));
    if (f & corvex::flag::kTypeMask)
      recio_WriteRecord(b, s);
    if (!w.end())
      return w.error();
  }
  return 0;
}

int WriteModules(ChunkWriter &w) {
  std::vector<std::pair<int32_t, DN_ChunkWriteProc>> modules;
  const ChunkModule *m = nullptr;
  int32_t id = 0;
  DN_ChunkWriteProc writer = nullptr;
  while ((m = host_NextChunkModule(m, &id, nullptr, &writer, nullptr)))
    if (writer)
      modules.emplace_back(id, writer);
  std::reverse(modules.begin(), modules.end()); // registration order
  for (auto &[moduleId, write] : modules) {
    if (!w.begin(moduleId, 1))
      return w.error();
    int32_t error = 0;
    write(w.body(), &error, stream_WriteOps());
    if (error != 0) {
      w.fail(error);
      return error;
    }
    if (!w.end())
      return w.error();
  }
  return 0;
}

int WriteExternal(const ProjectMainBlock *main, ChunkWriter &w) {
  if (!main)
    return 0;
  for (const ExternalData &e : main->externalData) {
    if (e.size < 1 || !e.data)
      continue;
    if (!w.begin(e.key, 1))
      return w.error();
    corvex::io::PutBytes(w.body(), e.data, static_cast<std::size_t>(e.size));
    if (!w.end())
      return w.error();
  }
  return 0;
}

// The chunk groups in write order: the registered codecs of each group, and the container's
// own chunks in groups 11 (records), 12 (module chunks) and 13 (external data); group 16
// holds the engine's own chunks after all of them.
int WriteChunks(const ProjectMainBlock *main, ChunkWriter &w) {
  constexpr int kLastGroup = 16;
  int count = 0;
  const ChunkCodec *codecs = chunkreg_Codecs(&count);
  int next = 0;
  for (int group = 1; group <= kLastGroup; ++group) {
    int rc = 0;
    if (group == 11)
      rc = WriteRecords(w);
    else if (group == 12)
      rc = WriteModules(w);
    else if (group == 13)
      rc = WriteExternal(main, w);
    for (; rc == 0 && next < count && codecs[next].group == group; ++next)
      if (codecs[next].write)
        rc = codecs[next].write(w);
    if (rc != 0)
      return rc;
  }
  return 0;
}

void UserName(char out[corvex::kUserNameLen]) {
  std::memset(out, 0, corvex::kUserNameLen);
  char buffer[260] = {};
  int32_t found = 0;
  if (ctx_GetItem(nullptr, 0, sizeof buffer, &found, buffer) == 0 && found)
    std::memcpy(out, buffer, std::min<std::size_t>(strnlen(buffer, sizeof buffer), corvex::kUserNameLen));
}

} // namespace

int project_WriteChunks(ProjectMainBlock *main, int32_t *entryCount, BinStream *body,
                        BinStream *index, int32_t *error) {
  ChunkWriter w(body, index);
  int rc = WriteChunks(main, w);
  if (entryCount)
    *entryCount = w.entries();
  int32_t code = w.error() != 0 ? w.error() : rc;
  if (error && *error == 0)
    *error = code;
  return code;
}

void project_Write(int makeBackup, const char *path, int32_t *error, bool keepSaveStamp) {
  int32_t localError = 0;
  if (!error)
    error = &localError;
  *error = 0;
  ProjectMainBlock *main = dn_db_Main();
  if (!main || !path || !path[0]) {
    *error = 14;
    return;
  }
  char tmpPath[corvex::kPathLen], bakPath[corvex::kPathLen];
  project_SiblingPath(path, ".pr~", tmpPath, sizeof tmpPath);
  project_SiblingPath(path, ".~pr", bakPath, sizeof bakPath);
  if (!tmpPath[0] || !bakPath[0] || std::strcmp(tmpPath, path) == 0) {
    *error = 14;
    return;
  }
  modules_BeforeWrite();
  font_PurgeUnused();

  // A memory failure thrown from inside the write still closes the file it has open.
  struct OpenStream {
    BinStream *s = nullptr;
    ~OpenStream() {
      if (s)
        stream_Close(s);
    }
  } open;
  BinStream *&body = open.s;
  body = stream_Open(tmpPath, "wb");
  if (!body) {
    *error = 14;
    return;
  }
  stream_PrepareLargeFile(body);

  ProjectFileHeader &h = main->fileHeader;
  // A write that fails leaves the header as it was: no save is counted or stamped.
  struct RestoreOnFailure {
    ProjectFileHeader &h;
    const ProjectFileHeader before;
    bool done = false;
    ~RestoreOnFailure() {
      if (!done)
        h = before;
    }
  } stamp{h, h};
  h.dbVersion = corvex::kDbVersion;
  h.writeInProgress = 1;
  h.recordCount = rec_HighWater();
  h.highestPoint = dntype_PtHighestNumber();
  h.highestAlpha = dntype_PtHighestAlpha();
  if (!keepSaveStamp) {
    h.saveCount += 1;
    h.savedTime = g_clock();
    if (h.createdTime <= 0)
      h.createdTime = h.savedTime;
  }
  h.appVersionMajor = static_cast<uint16_t>(main->appVersionMajor);
  h.appVersionMinor = static_cast<uint16_t>(main->appVersionMinor);
  UserName(h.userName);

  WriteHeaderFields(h, body);
  bool ok = Check(body, error);
  if (ok) {
    project_WriteBlock(0, 0, body, error);
    ok = *error == 0;
  }
  // The index entries are kept in memory and follow the chunks, after the closing block.
  ChunkWriter chunks(body, nullptr);
  if (ok) {
    int rc = WriteChunks(main, chunks);
    int32_t code = chunks.error() != 0 ? chunks.error() : rc;
    if (code != 0 && *error == 0)
      *error = code;
    ok = *error == 0;
  }
  const int32_t entries = chunks.entries();
  int32_t indexAt = stream_Tell(body);
  if (ok) {
    project_WriteBlock(entries, 0, body, error);
    ok = *error == 0;
  }
  if (ok) {
    chunks.writeIndex(body);
    ok = Check(body, error);
  }
  const int closed = stream_Close(body);
  body = nullptr;
  if (ok && closed != 0) {
    ok = false;
    *error = 9;
  }
  if (!ok)
    return;

  body = stream_Open(tmpPath, "r+b");
  if (!body) {
    *error = 10;
    return;
  }
  stream_Seek(body, corvex::kTypeTableOffset, 0);
  WriteTypeCounts(body);
  stream_Seek(body, corvex::kFirstBlockOffset, 0);
  project_WriteBlock(0, indexAt, body, error);
  stream_Seek(body, 0, 2);
  project_WriteBlock(0, indexAt, body, error);
  if (*error == 0) {
    stream_Seek(body, 76, 0);
    Put<int32_t>(body, 0);
    h.writeInProgress = 0;
    // The file must be on the disk before it replaces the old one.
    if (stream_Sync(body) != 0)
      Check(body, error);
  }
  const int reclosed = stream_Close(body);
  body = nullptr;
  if (reclosed != 0 && *error == 0)
    *error = 9;
  if (*error != 0)
    return;

  // The old file stays whole until the new one replaces it in one rename.
  if (makeBackup && access(path, F_OK) == 0) {
    std::remove(bakPath);
    if (link(path, bakPath) != 0) {
      // No hard links here: keep a copy instead.
      FilePtr in(std::fopen(path, "rb"));
      FilePtr out(std::fopen(bakPath, "wb"));
      if (in && out) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, in.get())) > 0)
          std::fwrite(buf, 1, n, out.get());
      }
    }
  }
  // The new file gets the old one's permissions (a new project 0666 less the umask).
  if (chmod(tmpPath, platform::ReplacementMode(path)) != 0 || std::rename(tmpPath, path) != 0) {
    *error = 9; // the project stays in ".pr~" and the old file as it was
    return;
  }
  stamp.done = true;
  file_SyncFolder(path);
}

// ---- Reading

namespace {

// An array of many numbers: in pages of 2 MiB where the system gives them, so that filling
// it faults a page in rarely.
struct BigArrayDelete {
  void operator()(int32_t *p) const noexcept {
    ::operator delete (static_cast<void *>(p), std::align_val_t{kBigPage});
  }
  static constexpr std::size_t kBigPage = std::size_t{2} << 20;
};
using BigArray = std::unique_ptr<int32_t[], BigArrayDelete>;

BigArray NewBigArray(std::size_t count) {
  const std::size_t bytes = std::max<std::size_t>(count, 1) * sizeof(int32_t);
  void *p = ::operator new (bytes, std::align_val_t{BigArrayDelete::kBigPage}, std::nothrow);
#ifdef MADV_HUGEPAGE
  if (p && bytes >= BigArrayDelete::kBigPage)
    madvise(p, bytes / BigArrayDelete::kBigPage * BigArrayDelete::kBigPage, MADV_HUGEPAGE);
#endif
  return BigArray(static_cast<int32_t *>(p));
}

// What the repairs after a read need of each record's body, noted while the read has the
// body at hand, so that the walk after the read reads no body it does not change: a
// point's number for each record, and over all bodies the range of the attribute links and
// whether each body has its flag word's type. A later entry of a record notes its new body.
// The notes hold only while nothing but the record reader changes a record: a chunk of
// any other reader after the first record, an export (from a host callback), a second
// record table or a failed allocation drops them all.
class BodyNotes {
  // Records first to first + count - 1 noted value, value + step, value + 2 * step and so on.
  struct Run {
    int32_t first;
    int32_t count;
    int32_t value;
    int32_t step;
  };

public:
  static constexpr int32_t kNone = -1; // a record without a note

  BodyNotes() = default;
  BodyNotes(const BodyNotes &) = delete;
  BodyNotes &operator=(const BodyNotes &) = delete;
  ~BodyNotes() {
    if (Spare &kept = spare(); numbers_ && room_ > kept.room) {
      kept.numbers = std::move(numbers_);
      kept.room = room_;
    }
  }

  void begin(int32_t records) {
    lockTaken_ = engine_LockTakenCount();
    // Notes begin as runs, which need no array of a number per record.
    room_ = std::max(records, 0) + 1;
    valid_ = true;
  }
  void drop() {
    valid_ = false;
    table_ = nullptr; // each note goes the slow way, and stops there
    numbers_.reset();
    runs_.clear();
    room_ = 0;
  }
  // A chunk read by a reader other than the record reader.
  void otherChunk() {
    if (table_)
      drop();
  }
  // Record r of table t just put in with its flag word f.
  void note(const RecordTable &t, int32_t r, RecordFlagWord f) {
    const auto at = static_cast<std::size_t>(r);
    note(t, r, f, at < t.bodies.size() ? t.bodies[at].get() : nullptr);
  }
  // The same, with b the body now held for r.
  [[gnu::always_inline]] void note(const RecordTable &t, int32_t r, RecordFlagWord f,
                                   const RecordBody *b) {
    if (&t != table_ || r != last_ + 1 || r >= room_ || !b ||
        b->Type() != (f & corvex::flag::kTypeMask)) {
      noteSlowly(t, r, f, b);
      return;
    }
    keep(r, b, f);
    last_ = r;
  }
  // The same for a point body b, where f is a point's flag word.
  [[gnu::always_inline]] void notePoint(const RecordTable &t, int32_t r, RecordFlagWord f,
                                        const PointBody &b) {
    if (&t != table_ || r != last_ + 1 || r >= room_) {
      noteSlowly(t, r, f, &b);
      return;
    }
    keep(r, b, f);
    last_ = r;
  }
  // For a walk of records 1 to n of table t: each record's point number (0 for another
  // body, kNone without a note) where the notes hold and no noted link lies beyond n, else
  // none. A record with a note has its body still, of its flag word's type.
  bool held(const RecordTable &t, int32_t n) const {
    return valid_ && table_ == &t && highLink_ <= static_cast<uint32_t>(n) &&
           engine_LockTakenCount() == lockTaken_;
  }
  // Where held(t, n) and every record 1 to n has a note, all with one flag word: that word.
  bool allOf(const RecordTable &t, int32_t n, RecordFlagWord *f) const {
    if (!held(t, n) || numbers_ || n < 1 || last_ != n || flagsAny_ != flagsAll_)
      return false;
    *f = flagsAll_;
    return true;
  }
  // The notes of held() in record order, from record 1 on.
  class Reader {
  public:
    explicit Reader(const BodyNotes &notes)
        : numbers_(notes.numbers_.get()), run_(notes.runs_.data()),
          end_(notes.runs_.data() + notes.runs_.size()) {}
    // The note of record r, where r is not below any record asked before.
    int32_t operator()(int32_t r) {
      if (numbers_)
        return numbers_[static_cast<std::size_t>(r)];
      return seek(r) ? run_->value + run_->step * (r - run_->first) : kNone;
    }
    // Where the notes are runs and r lies in one: the notes of records r, r + 1 and so on
    // are value, value + step and so on, for count records.
    bool run(int32_t r, int32_t *count, int32_t *value, int32_t *step) {
      if (numbers_ || !seek(r))
        return false;
      *count = run_->first + run_->count - r;
      *value = run_->value + run_->step * (r - run_->first);
      *step = run_->step;
      return true;
    }

  private:
    // Whether r lies in a run, the run then at run_.
    bool seek(int32_t r) {
      while (run_ != end_ && r >= run_->first + run_->count)
        ++run_;
      return run_ != end_ && r >= run_->first;
    }

    const int32_t *numbers_;
    const Run *run_;
    const Run *end_;
  };
  // Records 0 to last() have an entry.
  int32_t last() const { return last_; }
  uint64_t lockTaken() const { return lockTaken_; }

private:
  // Beyond so many runs the notes go into an array.
  static constexpr std::size_t kMostRuns = 1 << 14;

  // The note of body b of record r with flag word f, within the room; while the notes are
  // runs, r is the record after the last noted.
  [[gnu::always_inline]] void keep(int32_t r, const RecordBody *b, RecordFlagWord f) {
    if (b->Type() == POINT) {
      keep(r, *static_cast<const PointBody *>(b), f);
      return;
    }
    // A negative link counts as beyond every record.
    keep(r, static_cast<uint32_t>(dntype_GetAttrLink(b)), 0, f);
  }
  [[gnu::always_inline]] void keep(int32_t r, const PointBody &b, RecordFlagWord f) {
    const uint32_t link = b.HasAttrLink() ? b.Slot(1) : 0;
    keep(r, link, static_cast<int32_t>(b.number) & corvex::kPointNumberMask, f);
  }
  // The note `value` of record r, its body's attribute link `link`.
  [[gnu::always_inline]] void keep(int32_t r, uint32_t link, int32_t value, RecordFlagWord f) {
    flagsAny_ = static_cast<RecordFlagWord>(flagsAny_ | f);
    flagsAll_ = static_cast<RecordFlagWord>(flagsAll_ & f);
    highLink_ = std::max(highLink_, link);
    if (numbers_) {
      numbers_[static_cast<std::size_t>(r)] = value;
      return;
    }
    if (!runs_.empty()) {
      Run &last = runs_.back();
      if (last.count > 1 && value == last.value + last.step * last.count) {
        ++last.count;
        return;
      }
    }
    addToRuns(r, value);
  }
  // The note of record r that does not take the last run of two or more on.
  [[gnu::noinline]] void addToRuns(int32_t r, int32_t value) {
    if (!runs_.empty()) {
      Run &last = runs_.back();
      if (last.count == 1 && (value == last.value || value == last.value + 1)) {
        last.step = value - last.value;
        last.count = 2;
        return;
      }
    }
    if (runs_.size() < kMostRuns) {
      try {
        runs_.push_back({r, 1, value, 0});
        return;
      } catch (const std::bad_alloc &) {
      }
    }
    if (toArray())
      numbers_[static_cast<std::size_t>(r)] = value;
  }
  // The runs into an array of room_ entries: false, with the notes dropped, when there is
  // no memory for it.
  bool toArray() {
    if (numbers_)
      return true;
    if (!grow(room_))
      return false;
    for (const Run &run : runs_)
      for (int32_t k = 0; k < run.count; ++k)
        numbers_[static_cast<std::size_t>(run.first + k)] = run.value + run.step * k;
    runs_.clear();
    return true;
  }
  void noteSlowly(const RecordTable &t, int32_t r, RecordFlagWord f, const RecordBody *b) {
    if (!valid_)
      return;
    if (table_ != &t) {
      if (table_) {
        drop();
        return;
      }
      table_ = &t;
      if (r == last_ + 1 && r < room_ && b && b->Type() == (f & corvex::flag::kTypeMask)) {
        keep(r, b, f); // the first note
        last_ = r;
        return;
      }
    }
    if (!toArray())
      return;
    if (r >= room_ && !grow(std::max(std::min(std::max(r + 1, 2 * room_), t.maxRec), r + 1)))
      return;
    for (; last_ < r; ++last_)
      numbers_[static_cast<std::size_t>(last_) + 1] = kNone;
    if (!b) {
      numbers_[static_cast<std::size_t>(r)] = kNone;
      return;
    }
    if (b->Type() != (f & corvex::flag::kTypeMask)) {
      drop();
      return;
    }
    keep(r, b, f);
  }
  // The array of the last read, kept for the next one: a new one of megabytes costs the
  // system a page fault every few thousand entries.
  struct Spare {
    BigArray numbers;
    int32_t room = 0;
  };
  static Spare &spare() {
    thread_local Spare kept;
    return kept;
  }

  // Room for `room` entries: false, with the notes dropped, when there is none.
  bool grow(int32_t room) {
    BigArray more;
    if (Spare &kept = spare(); kept.numbers && kept.room >= room) {
      more = std::move(kept.numbers);
      room = kept.room;
      kept.room = 0;
    } else {
      more = NewBigArray(static_cast<std::size_t>(room));
    }
    if (!more) {
      drop();
      return false;
    }
    if (numbers_)
      std::copy(numbers_.get(), numbers_.get() + last_ + 1, more.get());
    else
      more[0] = kNone;
    numbers_ = std::move(more);
    room_ = room;
    return true;
  }

  BigArray numbers_;      // the notes of records 0 to last_, once they are not runs
  std::vector<Run> runs_; // before that, the notes of records 1 to last_
  int32_t room_ = 0;
  int32_t last_ = 0;
  uint32_t highLink_ = 0;
  // The bits set in any and in all flag words noted.
  RecordFlagWord flagsAny_ = 0;
  RecordFlagWord flagsAll_ = static_cast<RecordFlagWord>(~RecordFlagWord{0});
  const RecordTable *table_ = nullptr;
  uint64_t lockTaken_ = 0;
  bool valid_ = false;
};

struct ReadState {
  BinStream *body = nullptr;
  BinStream *index = nullptr;
  int32_t version = 0;
  int settingsOnly = 0;
  int64_t fileSize = 0;
  bool stop = false; // settings only: the first record chunk ends the read
  // The last flag word of the file converted, and what it gave (records mostly share one).
  uint16_t fileFlags = 0;
  RecordFlagWord flags = 0;
  BodyNotes *notes = nullptr; // what the repairs after the read need; may be none
  recio::PointForm pointForm; // of the last point body read in a run
  PointBodies pointBodies;    // where the runs make their bodies
};

void ResetTables() {
  int count = 0;
  const ChunkCodec *codecs = chunkreg_Codecs(&count);
  for (int i = 0; i < count; ++i)
    if (codecs[i].reset)
      codecs[i].reset();
  extdll_FreeAll();
  font_FreeAll();
  for (const char *required : {"vaderod", "symbol"}) {
    if (font_AddFontFile(0, required) != 0) {
      int32_t code = 99;
      HOST_REPORT(&code, required);
    }
  }
  if (int symbol = font_FindIndex("symbol"); symbol >= 0)
    font_SetCurrent(symbol);
}

// A record decoded straight from the bytes the stream's buffer holds; false, with nothing
// read, for one the stream path reads (a record number out of range, a body not decoded so
// or not whole in the buffer).
bool ReadRecordAt(ReadState &st, RecordTable &t, int32_t *error) {
  std::size_t n = 0;
  const unsigned char *at = stream_Window(st.body, &n);
  if (!at || n < 6)
    return false;
  using corvex::io::detail::Unpack;
  const auto r = static_cast<int32_t>(Unpack<uint32_t>(at, std::make_index_sequence<4>{}));
  if (r <= 0 || r >= t.maxRec)
    return false;
  RecordFlagWord f = project_ReadFlagWord(Unpack<uint16_t>(at + 4, std::make_index_sequence<2>{}));
  const int type = f & corvex::flag::kTypeMask;
  RecordBodyPtr b;
  std::size_t used = 0;
  const int64_t rest = st.fileSize - stream_Tell(st.body) - 6; // stream_Remaining, uncalled
  if (!recio_ReadRecordAt(type, at + 6, n - 6, rest, st.version, error, &b, &used))
    return false;
  stream_Consume(st.body, 6 + used);
  if (*error != 0)
    return true;
  const bool failed = !b;
  t.bodies[static_cast<std::size_t>(r)].reset();
  rec_PutBodyIn(t, r, std::move(b));
  t.flags[static_cast<std::size_t>(r)] = failed ? 0 : f;
  if (st.notes)
    st.notes->note(t, r, f);
  return true;
}

int ReadRecords(ReadState &st, RecordTable *t, int elementCount, int32_t *error) {
  if (!t)
    return 0;
  for (int i = 0; i < elementCount; ++i) {
    if (ReadRecordAt(st, *t, error)) {
      if (*error != 0 || !Check(st.body, error))
        return 0;
      continue;
    }
    int32_t r = Get<int32_t>(st.body);
    if (r <= 0 || r >= t->maxRec) {
      *error = 12;
      return 0;
    }
    RecordFlagWord f = project_ReadFlagWord(Get<uint16_t>(st.body));
    int type = f & corvex::flag::kTypeMask;
    RecordBodyPtr b;
    if (type != 0) {
      b = recio_ReadRecord(type, st.body, st.version, error);
      if (*error != 0)
        return 0;
    }
    bool failed = type != 0 && !b;
    t->bodies[static_cast<std::size_t>(r)].reset();
    rec_PutBodyIn(*t, r, std::move(b));
    t->flags[static_cast<std::size_t>(r)] = failed ? 0 : f;
    if (st.notes)
      st.notes->note(*t, r, f);
    if (!Check(st.body, error))
      return 0;
  }
  return 0;
}

// An unclaimed chunk of another id: a module's, external data or skipped.
void ReadOther(ReadState &st, int id, int32_t offset, bool last, int32_t *error) {
  // The next index entry (the closing block's marker after the last one) gives the size.
  int32_t here = stream_Tell(st.index);
  int nid = 0, nn = 0;
  int32_t next = 0;
  project_ReadIndexEntry(&nid, &nn, &next, st.index);
  stream_Seek(st.index, here, 0);
  stream_ClearError(st.index);
  int64_t size = static_cast<int64_t>(next) - offset;
  if (size <= 0)
    return;
  const ChunkModule *m = nullptr;
  int32_t mid = 0;
  DN_ChunkReadProc reader = nullptr;
  while ((m = host_NextChunkModule(m, &mid, nullptr, nullptr, &reader))) {
    if (mid != id)
      continue;
    if (reader) {
      int32_t moduleError = 0;
      reader(st.body, st.version, &moduleError, stream_ReadOps());
    }
    return;
  }
  if (id > 10000 && id < 20000 && !last) {
    if (size > stream_Remaining(st.body)) {
      *error = 12;
      return;
    }
    std::vector<unsigned char> bytes;
    try {
      bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc &) {
      *error = 1;
      return;
    }
    corvex::io::GetBytes(st.body, bytes.data(), bytes.size());
    if (extdll_SetHandle(id, static_cast<int32_t>(size), bytes.data()) != 0)
      *error = 1;
  }
}

// The next index entry, taken straight from the index stream's buffer where it is held
// there whole.
inline void NextIndexEntry(BinStream *index, int *id, int *n, int32_t *offset) {
  std::size_t held = 0;
  const unsigned char *at = stream_Window(index, &held);
  if (!at || held < 8) {
    project_ReadIndexEntry(id, n, offset, index);
    return;
  }
  using corvex::io::detail::Unpack;
  *id = Unpack<uint16_t>(at, std::make_index_sequence<2>{});
  *n = Unpack<uint16_t>(at + 2, std::make_index_sequence<2>{});
  *offset = static_cast<int32_t>(Unpack<uint32_t>(at + 4, std::make_index_sequence<4>{}));
  stream_Consume(index, 8);
}

// The next index entries read the way the general path of ReadChunks reads them, as long as
// each is one point record that lies where the body stream is, whole in its buffer, and
// neither stream is in its error state: each check of that path passes and none is made
// again. At most `limit` entries; how many were read (none: nothing read or taken).
// Everything it calls that can be is inlined, the string's copy of a name too, in a function
// of its own, apart from the general path.
[[gnu::noinline, gnu::flatten]] int ReadPointRun(ReadState &st, RecordTable *&table,
                                                 bool &tableTaken, int32_t limit) {
  BinStream *index = st.index;
  BinStream *body = st.body;
  if (st.settingsOnly || index->atEnd || index->failed || body->atEnd || body->failed)
    return 0;
  std::size_t indexHeld = 0, bodyHeld = 0;
  const unsigned char *entry = stream_Window(index, &indexHeld);
  if (!entry || indexHeld < 8)
    return 0;
  if (!tableTaken) {
    table = rec_Table();
    tableTaken = true;
  }
  RecordTable *t = table;
  const unsigned char *at = t ? stream_Window(body, &bodyHeld) : nullptr;
  if (!at)
    return 0;
  using corvex::io::detail::Unpack;
  const unsigned char *const entryStart = entry;
  const unsigned char *const entryEnd = entry + indexHeld;
  const unsigned char *const bodyStart = at;
  const unsigned char *const bodyEnd = at + bodyHeld;
  const int32_t firstOffset = stream_Tell(body);
  constexpr int32_t kLeast = corvex::kFirstBlockOffset + corvex::kBlockSize;
  // The table's arrays and counts, held here while the run stores bodies: each store
  // could otherwise change them as far as the compiler knows.
  RecordBodyPtr *const bodies = t->bodies.data();
  RecordFlagWord *const flags = t->flags.data();
  const int32_t maxRec = std::min<int64_t>(t->maxRec, static_cast<int64_t>(t->bodies.size()));
  const bool placing = t->positions != nullptr;
  const int64_t fileSize = st.fileSize;
  const int32_t version = st.version;
  BodyNotes *const notes = st.notes;
  uint16_t fileFlags = st.fileFlags;
  RecordFlagWord f = st.flags;
  int32_t high = t->highWater;
  recio::PointForm &form = st.pointForm;
  PointBodies &slots = st.pointBodies;
  int read = 0;
  // Every offset in the bytes held is one the general path takes (from the first block's end
  // to the file's), and the rest of the file holds them.
  if (firstOffset < kLeast ||
      firstOffset + static_cast<int64_t>(bodyHeld) > std::min<int64_t>(fileSize, INT32_MAX))
    return 0;
  // The form of the last point read so: one of this file's.
  if (form.version != version)
    form = recio::PointForm(version);
  constexpr uint32_t kOneRecord = corvex::kRecordChunk | (uint32_t{1} << 16); // id, count
  while (read < limit && entryEnd - entry >= 8) {
    const auto idAndCount = Unpack<uint32_t>(entry, std::make_index_sequence<4>{});
    const auto offset =
        static_cast<int32_t>(Unpack<uint32_t>(entry + 4, std::make_index_sequence<4>{}));
    const auto here = static_cast<int32_t>(firstOffset + (at - bodyStart));
    if (idAndCount != kOneRecord || offset != here || bodyEnd - at < 6)
      break;
    const auto r = static_cast<int32_t>(Unpack<uint32_t>(at, std::make_index_sequence<4>{}));
    if (r <= 0 || r >= maxRec)
      break;
    const auto word = Unpack<uint16_t>(at + 4, std::make_index_sequence<2>{});
    if (word != fileFlags) {
      const RecordFlagWord converted = project_ReadFlagWord(word);
      if ((converted & corvex::flag::kTypeMask) != POINT)
        break;
      fileFlags = word;
      f = converted;
    } else if ((f & corvex::flag::kTypeMask) != POINT) {
      break;
    }
    RecordBodyPtr b;
    std::size_t used = 0;
    if (!recio::ReadPointWithin(at + 6, static_cast<std::size_t>(bodyEnd - at) - 6, form, &b, &used,
                                &slots))
      break;
    entry += 8;
    at += 6 + used;
    ++read;
    // As rec_PutBodyIn, but for the change: noted once for the run, below. A body made
    // here is a point's.
    const auto *made = static_cast<const PointBody *>(b.get());
    bodies[r] = std::move(b);
    high = std::max(high, r);
    if (placing && made) {
      t->highWater = high;
      rec_PointPlaced(r);
    }
    flags[r] = made ? f : 0;
    if (notes) {
      if (made)
        notes->notePoint(*t, r, f, *made);
      else
        notes->note(*t, r, f, nullptr);
    }
  }
  st.fileFlags = fileFlags;
  st.flags = f;
  t->highWater = high;
  if (read > 0)
    rec_NoteChange();
  stream_Consume(index, static_cast<std::size_t>(entry - entryStart));
  stream_Consume(body, static_cast<std::size_t>(at - bodyStart));
  return read;
}

void ReadChunks(ReadState &st, int32_t entries, int32_t *error) {
  // The record table, taken again after any other chunk (its reader may make a new one).
  RecordTable *table = nullptr;
  bool tableTaken = false;
  for (int32_t i = 0; i < entries && *error == 0 && !st.stop; ++i) {
    if (i % kAbortPollRecords == 0) {
      tableTaken = false;
      if (host_PollAbort()) {
        *error = 12;
        return;
      }
    }
    // A run of point records up to the next poll of the host.
    const int32_t limit = std::min(entries - i, kAbortPollRecords - i % kAbortPollRecords);
    if (const int run = ReadPointRun(st, table, tableTaken, limit)) {
      i += run - 1;
      continue;
    }
    int id = 0, n = 0;
    int32_t offset = 0;
    NextIndexEntry(st.index, &id, &n, &offset);
    if (!Check(st.index, error))
      return;
    if (offset < corvex::kFirstBlockOffset + corvex::kBlockSize || offset > st.fileSize) {
      *error = 12;
      return;
    }
    if (stream_Tell(st.body) != offset)
      stream_Seek(st.body, offset, 0);
    if (id == corvex::kRecordChunk) {
      if (st.settingsOnly) {
        st.stop = true;
        return;
      }
      if (!tableTaken) {
        table = rec_Table();
        tableTaken = true;
      }
      ReadRecords(st, table, n, error);
    } else if (const ChunkCodec *codec = chunkreg_Reader(id)) {
      tableTaken = false;
      // A settings group (not a table) changes no record.
      if (st.notes && (!settingschunk_Known(id) || tablechunk_Known(id)))
        st.notes->otherChunk();
      if (int rc = codec->read(id, n, st.body, st.version))
        *error = rc;
    } else {
      tableTaken = false;
      if (st.notes)
        st.notes->otherChunk();
      ReadOther(st, id, offset, i + 1 == entries, error);
    }
    if (*error == 0)
      Check(st.body, error);
  }
}

} // namespace

namespace {

int ReadChunksNoting(ProjectMainBlock *main, int settingsOnly, int32_t entryCount,
                     BinStream *body, BinStream *index, int32_t *error, BodyNotes *notes) {
  ReadState st;
  st.body = body;
  st.index = index;
  st.version = main ? main->dbaseVersion : corvex::kDbVersion;
  st.settingsOnly = settingsOnly;
  st.fileSize = stream_Tell(body) + stream_Remaining(body);
  st.notes = notes;
  ReadChunks(st, entryCount, error);
  return st.stop ? 1 : 0;
}

} // namespace

int project_ReadChunks(ProjectMainBlock *main, int settingsOnly, int32_t entryCount,
                       BinStream *body, BinStream *index, int32_t *error) {
  return ReadChunksNoting(main, settingsOnly, entryCount, body, index, error, nullptr);
}

namespace {

// Walks the segment blocks from 1024; every block must lie inside the file and the chain
// must move forward, so a damaged chain cannot loop.
void WalkSegments(ReadState &st, int32_t *error) {
  stream_Seek(st.index, corvex::kFirstBlockOffset, 0);
  int32_t at = corvex::kFirstBlockOffset;
  while (*error == 0 && !st.stop) {
    int32_t entries = 0;
    int32_t next = project_ReadBlock(&entries, st.index, error);
    if (*error != 0)
      return;
    if (entries < 0 || static_cast<int64_t>(entries) * corvex::kIndexEntrySize > stream_Remaining(st.index)) {
      *error = 12;
      return;
    }
    if (ReadChunksNoting(dn_db_Main(), st.settingsOnly, entries, st.body, st.index, error,
                         st.notes))
      st.stop = true;
    if (*error != 0 || st.stop || next == 0)
      return;
    if (next <= at || next > st.fileSize - corvex::kBlockSize) {
      *error = 12;
      return;
    }
    at = next;
    stream_Seek(st.index, next, 0);
  }
}

} // namespace

namespace {
void Repair(int32_t fileVersion, const BodyNotes *notes);
} // namespace

void project_Read(const char *path, int settingsOnly, int searchMode, int notFoundCode,
                  int32_t *error) {
  int32_t localError = 0;
  if (!error)
    error = &localError;
  *error = 0;
  char found[corvex::kPathLen] = {};
  int64_t size = 0;
  if (!path || !path_FindFile(path, found, searchMode, nullptr, &size)) {
    *error = notFoundCode;
    return;
  }
  ReadState st;
  BodyNotes notes;
  st.settingsOnly = settingsOnly;
  st.body = stream_Open(found, "rb");
  stream_PrepareLargeFile(st.body);
  st.index = st.body ? stream_Open(found, "rb") : nullptr;
  stream_PrepareLargeFile(st.index); // the index of many records is megabytes long too
  // Both closed however the read ends, memory running out in a chunk's reader too: the
  // streams are few, and one left open would stay taken.
  struct Closer {
    ReadState &st;
    ~Closer() { close(); }
    void close() {
      stream_Close(st.body);
      stream_Close(st.index);
      st.body = st.index = nullptr;
    }
  } closer{st};
  if (!st.body || !st.index) {
    closer.close();
    *error = 10;
    return;
  }
  st.fileSize = stream_Remaining(st.body);
  project_CheckHeader(st.body, error);
  if (*error == 0) {
    st.version = dn_db_Main()->dbaseVersion;
    ResetTables();
    if (!settingsOnly) {
      notes.begin(dn_db_Main()->fileHeader.recordCount);
      st.notes = &notes;
    }
    WalkSegments(st, error);
  }
  closer.close();
  if (*error != 0)
    return;
  if (!settingsOnly)
    Repair(st.version, &notes);
}

// ---- Repairs after reading

namespace {

// The point index's entries as the repairs rebuild it, held apart from the table so that a
// store to an entry does not make the compiler read the table again.
struct PointIndexView {
  int32_t *points, *alphas;
  int32_t maxPt, maxAlphaPt;

  explicit PointIndexView(RecordTable &t)
      : points(t.pointIndex.data()), alphas(t.alphaIndex.data()), maxPt(t.maxPt),
        maxAlphaPt(t.maxAlphaPt) {}
  // The entry of point number `number` (masked), none when it is out of the table's range.
  int32_t *entry(int32_t number) const {
    const bool alpha = (number & corvex::kAlphaBit) != 0;
    const int32_t k = number & (corvex::kAlphaBit - 1);
    if (k < 1 || k > (alpha ? maxAlphaPt : maxPt))
      return nullptr;
    return (alpha ? alphas : points) + k;
  }
};

// Point record r of number `number` (masked) into the rebuilt point index: a point whose
// number is out of range is dropped; of two points with one number the later record stays.
// True when the host was asked (the abort poll or a report); `poll` false when the host has
// no abort poll to ask.
inline bool IndexPointNumbered(RecordTable &t, int32_t r, int32_t number, bool poll = true) {
  int32_t *entry = PointIndexView(t).entry(number);
  if (!entry) {
    t.bodies[static_cast<std::size_t>(r)].reset();
    t.flags[static_cast<std::size_t>(r)] = 0;
    rec_NoteChange();
    return false;
  }
  if (*entry != 0 && *entry != r) {
    int32_t e = *entry;
    *entry = 0;
    rec_Remove(e);
    *entry = r;
    char text[80];
    std::snprintf(text, sizeof text, "Pt %d. Rec(s) %d %d.", number, e, r);
    int32_t code = 5;
    HOST_REPORT(&code, text);
  } else {
    *entry = r;
    if (!poll)
      return false;
    host_PollAbort();
  }
  return true;
}

// Record r into the rebuilt point index, when it is a point.
inline void IndexPoint(RecordTable &t, int32_t r) {
  if ((t.flags[static_cast<std::size_t>(r)] & corvex::flag::kTypeMask) != POINT)
    return;
  RecordBody *b = t.bodies[static_cast<std::size_t>(r)].get();
  if (!b || b->Type() != POINT)
    return;
  IndexPointNumbered(t, r, static_cast<int32_t>(static_cast<PointBody *>(b)->number) &
                               corvex::kPointNumberMask);
}

void ClearPointIndex(RecordTable &t) {
  std::fill(t.pointIndex.begin(), t.pointIndex.end(), 0);
  rec_PointNumberFreed(1);
  std::fill(t.alphaIndex.begin(), t.alphaIndex.end(), 0);
}

} // namespace

void project_RebuildPointIndex() {
  RecordTable *t = rec_Table();
  if (!t)
    return;
  ClearPointIndex(*t);
  for (int32_t r = 1; r <= t->highWater; ++r) {
    rec_PrefetchAhead(*t, r);
    IndexPoint(*t, r);
  }
}

namespace {

// A BL record becomes a set of the same points on its layer.
void ConvertBl(int32_t r) {
  auto *bl = static_cast<BlBody *>(rec_GetBody(r));
  RecordFlagWord f = rec_GetFlags(r);
  if (bl->h.count >= 2) {
    std::vector<int32_t> pts(bl->h.count);
    for (int i = 0; i < bl->h.count; ++i)
      pts[static_cast<std::size_t>(i)] = static_cast<int32_t>(bl->Points()[i]);
    int layer = bl->h.layer, linetype = bl->h.linetype, colour = bl->h.colour;
    std::string name = bl->name;
    int32_t error = 0;
    int32_t set = dntype_NewSetRec(layer, static_cast<int>(pts.size()), pts.data(), &error);
    if (!set) {
      std::vector<int32_t> first{pts[0], pts[1]};
      error = 0;
      set = dntype_NewSetRec(layer, 2, first.data(), &error);
      for (std::size_t i = 2; set && i < pts.size(); ++i)
        dntype_SetAppendPt(set, pts[i], &error);
    }
    if (!set)
      return; // the BL stays as it is
    RecordFlagWord sf = rec_GetFlags(set);
    sf = static_cast<RecordFlagWord>((sf & ~corvex::flag::kOn) | (f & corvex::flag::kOn));
    rec_SetFlags(set, sf);
    rec_SetColorAndLinetype(set, colour, linetype);
    if (!name.empty()) {
      int32_t e2 = 0;
      rec_PutName(set, name.substr(0, corvex::kNameMax).c_str(), &e2);
    }
  }
  rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | corvex::flag::kDeleted));
}

void CheckSet(int32_t r) {
  auto *st = static_cast<SetBody *>(rec_GetBody(r));
  if (st->h.count < 2) {
    rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | corvex::flag::kDeleted));
    return;
  }
  for (int i = st->h.count - 1; i >= 0; --i) {
    st = static_cast<SetBody *>(rec_GetBody(r));
    if (!st || i >= st->h.count)
      continue;
    int32_t p = static_cast<int32_t>(st->Elements()[i]) & corvex::kPointNumberMask;
    if (!dntype_PtExists(p)) {
      int32_t error = 0;
      dntype_SetDeletePts(r, i + 1, i + 1, &error);
      host_MessageInt(4, 0);
    }
  }
}

bool DegeneratePline(int32_t r) {
  auto *pl = static_cast<PlineBody *>(rec_GetBody(r));
  if (!pl || pl->cps.size() > 5)
    return false;
  if (pl->cps.empty())
    return true;
  double x0 = pl->cps[0].x, x1 = x0, y0 = pl->cps[0].y, y1 = y0;
  for (const ControlPoint &cp : pl->cps) {
    x0 = std::min(x0, cp.x);
    x1 = std::max(x1, cp.x);
    y0 = std::min(y0, cp.y);
    y1 = std::max(y1, cp.y);
  }
  return x1 - x0 < 0.0001 && y1 - y0 < 0.0001;
}

} // namespace

namespace {

// The repair of record r that involves no other record: an attribute link beyond the last
// record `n` is cut and the deletion mark cleared. False for a record without type or body.
inline bool RepairOwn(RecordTable &t, int32_t r, int32_t n) {
  RecordFlagWord &flags = t.flags[static_cast<std::size_t>(r)];
  RecordBody *b = t.bodies[static_cast<std::size_t>(r)].get();
  if ((flags & corvex::flag::kTypeMask) == 0 || !b)
    return false;
  int32_t link = dntype_GetAttrLink(b);
  if (link < 0 || link > n)
    dntype_SetAttrLink(b, 0);
  flags = static_cast<RecordFlagWord>(flags & ~corvex::flag::kDeleted);
  return true;
}

// Body types that may refer to other records (the dead-reference walk looks into them).
constexpr uint64_t kRefTypes = (1u << BL) | (1u << PLINE) | (1u << TEXT) | (1u << SET) |
                               (1u << DYNAVIEW) | (1u << BLOCK);

// Rebuilds the point index and repairs every record's own parts in one walk where that
// gives what the two walks one after the other give: no record is a BL or a set (their
// repair looks up points further on and makes records), and the last record has a body,
// so that the removal of a point met twice never lowers the record count under the walk.
// False, with nothing done, otherwise; else the body types met, a bit each.
// Where a point body keeps its number: after the common part and x, y and z (a hint for the
// prefetch only, which reads nothing).
constexpr std::size_t kPointNumberAt = sizeof(RecordBody) + 3 * sizeof(double);

// Records r to stop - 1 of the walk below, noted in one run (the first value, each next
// one step on), while the host has no abort poll: what the walk does to a noted record.
// Stops at a point whose number is out of range or another record's, for the walk to take
// itself: that record, else stop. With `same`, every record has that flag word.
int32_t RepairNotedRun(RecordTable &t, int32_t r, int32_t stop, int32_t value, int32_t step,
                       const RecordFlagWord *same, uint64_t *met) {
  RecordFlagWord *const flags = t.flags.data();
  const PointIndexView index(t);
  if (same && (*same & corvex::flag::kTypeMask) == POINT && r < stop) {
    // Points of one flag word: their entries lie one step apart, all in range where the
    // first and the last are, and of one kind.
    const int32_t start = r;
    int32_t *entry = index.entry(value);
    int32_t *last = index.entry(value + step * (stop - 1 - r));
    if (entry && last && ((value ^ (value + step * (stop - 1 - r))) & corvex::kAlphaBit) == 0) {
      for (; r < stop && (*entry == 0 || *entry == r); ++r, entry += step)
        *entry = r;
      if (*same & corvex::flag::kDeleted) {
        const auto cleared = static_cast<RecordFlagWord>(*same & ~corvex::flag::kDeleted);
        std::fill(flags + start, flags + r, cleared);
      }
      if (r > start)
        *met |= uint64_t{1} << POINT;
      return r;
    }
  }
  uint64_t types = 0;
  for (; r < stop; ++r, value += step) {
    RecordFlagWord &f = flags[static_cast<std::size_t>(r)];
    const int type = f & corvex::flag::kTypeMask;
    if (type == POINT) {
      int32_t *entry = index.entry(value);
      if (!entry || (*entry != 0 && *entry != r))
        break;
      *entry = r;
    }
    if (type != 0) {
      f = static_cast<RecordFlagWord>(f & ~corvex::flag::kDeleted);
      types |= uint64_t{1} << type;
    }
  }
  *met |= types;
  return r;
}

// With the notes of the read, a noted record's body is read only to change it; from an
// export run by a host callback on, every body is read again. `marksLeft` false when no
// record can have the deletion mark after the walk.
bool RepairInOneWalk(RecordTable &t, uint64_t *typesMet, const BodyNotes *bodyNotes,
                     bool *marksLeft) {
  const int32_t n = t.highWater;
  if (n > 0 && !t.bodies[static_cast<std::size_t>(n)])
    return false;
  // Where the notes give every record's flag word as one, its type is every record's.
  RecordFlagWord sameFlags = 0;
  const bool same = bodyNotes && bodyNotes->allOf(t, n, &sameFlags);
  const int sameType = sameFlags & corvex::flag::kTypeMask;
  if (same && (sameType == BL || sameType == SET))
    return false;
  for (int32_t r = 1; !same && r <= n; ++r) {
    const int type = t.flags[static_cast<std::size_t>(r)] & corvex::flag::kTypeMask;
    if (type == BL || type == SET)
      return false;
  }
  ClearPointIndex(t);
  int32_t inRuns = 0; // records the runs below took, all of one flag word
  const bool held = bodyNotes && bodyNotes->held(t, n);
  std::optional<BodyNotes::Reader> numbers;
  if (held)
    numbers.emplace(*bodyNotes);
  // Records below `noted` may have notes.
  int32_t noted = held ? std::min(bodyNotes->last() + 1, n + 1) : 0;
  const uint64_t lockTaken = bodyNotes ? bodyNotes->lockTaken() : 0;
  uint64_t met = 0;
  constexpr int32_t kAhead = 16;
  // Whether the host has an abort poll, asked again every so many records and after each
  // time the host was asked.
  bool poll = host_HasAbortPoll();
  int32_t slowAt = 0; // a record the run above left to the walk
  for (int32_t r = 1; r <= n; ++r) {
    const auto at = static_cast<std::size_t>(r);
    if (r % kAbortPollRecords == 0)
      poll = host_HasAbortPoll();
    int32_t count = 0, value = 0, step = 0;
    if (!poll && r < noted && r != slowAt && numbers->run(r, &count, &value, &step)) {
      const int32_t stop =
          std::min({r + count, noted, (r / kAbortPollRecords + 1) * kAbortPollRecords});
      const int32_t next =
          RepairNotedRun(t, r, stop, value, step, same ? &sameFlags : nullptr, &met);
      inRuns += next - r;
      slowAt = next < stop ? next : 0;
      r = next - 1;
      continue;
    }
    int32_t number = BodyNotes::kNone;
    if (r < noted && (number = (*numbers)(r)) != BodyNotes::kNone) {
      // The body is there, of the flag word's type, its link within 0 to n: nothing to cut.
      RecordFlagWord &flags = t.flags[at];
      const int type = flags & corvex::flag::kTypeMask;
      if (type == POINT && IndexPointNumbered(t, r, number, poll) &&
          (poll = host_HasAbortPoll(), engine_LockTakenCount() != lockTaken)) {
        noted = 0; // what the host did may have changed r as well
        if (RepairOwn(t, r, n))
          met |= uint64_t{1} << t.bodies[at]->Type();
        continue;
      }
      if (const int now = flags & corvex::flag::kTypeMask; now != 0) { // 0: a point dropped
        flags = static_cast<RecordFlagWord>(flags & ~corvex::flag::kDeleted);
        met |= uint64_t{1} << now;
      }
      continue;
    }
    // The lines of the header, the first slot and a point's number of a record ahead.
    if (noted == 0 && r + kAhead <= n)
      if (const RecordBody *ahead = t.bodies[static_cast<std::size_t>(r + kAhead)].get()) {
        rec_Prefetch(&ahead->h);
        rec_Prefetch(reinterpret_cast<const char *>(&ahead->slots) + sizeof(SlotWords) / 2);
        if ((t.flags[static_cast<std::size_t>(r + kAhead)] & corvex::flag::kTypeMask) == POINT)
          rec_Prefetch(reinterpret_cast<const char *>(ahead) + kPointNumberAt);
      }
    IndexPoint(t, r);
    if (noted != 0 && engine_LockTakenCount() != lockTaken)
      noted = 0;
    if (RepairOwn(t, r, n))
      met |= uint64_t{1} << t.bodies[static_cast<std::size_t>(r)]->Type();
  }
  *typesMet = met;
  // Each record the runs took has a type and its mark cleared.
  *marksLeft = !same || inRuns != n;
  return true;
}

void Repair(int32_t fileVersion, const BodyNotes *notes) {
  RecordTable *t = rec_Table();
  uint64_t typesMet = 0;
  int32_t error = 0;
  // Without an export from a host callback, the walk in one sees every record there is.
  const uint64_t lockTaken = engine_LockTakenCount();
  bool plines = true;
  bool marksLeft = true;
  if (t && RepairInOneWalk(*t, &typesMet, notes, &marksLeft)) {
    rec_MarkDeletedAll(&error, (typesMet & kRefTypes) != 0, marksLeft);
    plines = (typesMet & (uint64_t{1} << PLINE)) != 0 || engine_LockTakenCount() != lockTaken;
  } else {
    project_RebuildPointIndex();
    const int32_t n = t ? t->highWater : 0;
    for (int32_t r = 1; r <= n; ++r) {
      rec_PrefetchAhead(*t, r);
      if (!RepairOwn(*t, r, n))
        continue;
      const int type = t->flags[static_cast<std::size_t>(r)] & corvex::flag::kTypeMask;
      const int bodyType = t->bodies[static_cast<std::size_t>(r)]->Type();
      if (type == BL && bodyType == BL)
        ConvertBl(r);
      else if (type == SET && bodyType == SET)
        CheckSet(r);
    }
    rec_MarkDeleted(0, &error);
  }
  if (plines)
    project_RecomputePlines();
  if (fileVersion < 878)
    settings_ConvertOldUnits();
  int count = 0;
  const ChunkCodec *codecs = chunkreg_Codecs(&count);
  for (int i = 0; i < count; ++i)
    if (codecs[i].repair)
      codecs[i].repair(fileVersion);
}
} // namespace

void project_RecomputePlines() {
  RecordTable *t = rec_Table();
  for (int32_t r = t ? t->highWater : 0; r >= 1; --r) {
    if ((t->flags[static_cast<std::size_t>(r)] & corvex::flag::kTypeMask) != PLINE ||
        !t->bodies[static_cast<std::size_t>(r)] || r > t->highWater)
      continue;
    if (DegeneratePline(r)) {
      rec_Remove(r);
      continue;
    }
    int32_t e = 0;
    dntype_PlineRecurveAll(r, &e);
  }
}

void project_Repair(int32_t fileVersion) { Repair(fileVersion, nullptr); }
