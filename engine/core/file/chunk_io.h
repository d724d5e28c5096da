// The seam between the project file container and the chunk codecs (core/chunk_registry.h).
// The container owns the index and the order of the groups; a codec writes and reads only the
// body of a chunk through the stream operations.
#pragma once

#include <cstdint>
#include <vector>

#include "core/file/stream.h"

// Chunk writer handed to codecs that emit a run of chunks of their own.
// For each chunk: begin(id, elementCount) writes the index entry at the body stream's byte
// counter, the codec writes the body to body(), then end() checks the body stream. Both
// answer false once an error is set (error() then gives its code). Without an index stream
// the entries are kept in memory (indexBytes(), as the file holds them).
class ChunkWriter {
public:
  ChunkWriter(BinStream *body, BinStream *index) : body_(body), index_(index) {}
  // One entry as the file holds it.
  struct IndexEntry {
    unsigned char bytes[8];
  };
  const std::vector<IndexEntry> &indexBytes() const { return indexBytes_; }

  bool begin(int id, int elementCount);
  bool end();
  // For a chunk the caller packed whole into the body stream's buffer starting at `offset`:
  // its index entry and count, as begin() and end() would leave them. Only without an index
  // stream (packed() is false otherwise, and the caller then takes begin() and end()).
  bool packed(int id, int elementCount, int32_t offset);
  // Room kept ahead for the index entries of `chunks` more chunks; without it they grow as
  // they come.
  void expect(std::size_t chunks);
  BinStream *body() const { return body_; }
  int32_t entries() const { return entries_; }
  int32_t error() const { return error_; }
  // Sets an error of the writer's own (an abort, say); the first error stays.
  void fail(int32_t code) {
    if (error_ == 0)
      error_ = code;
  }

private:
  bool addEntry(int id, int elementCount, int32_t offset);

  BinStream *body_;
  BinStream *index_;
  std::vector<IndexEntry> indexBytes_;
  int32_t entries_ = 0;
  int32_t error_ = 0;
};

// ---- Settings groups (one chunk each, element count 1). The container calls these by id
// in its write order; an id the codecs do not know is not written, and on reading it is
// skipped like any unknown chunk.
// The chunk of this engine's own settings, which the groups have no place for: written after
// the coordinate-system record, ahead of the records. Its id lies outside the settings and
// table ids (1001 to 1132), the record chunk (2001) and the external data (10001 to 19999).
constexpr int kOwnSettingsChunk = 1901;
bool settingschunk_Known(int id);
void settingschunk_Write(int id, BinStream *s);
void settingschunk_Read(int id, BinStream *s, int32_t fileVersion);
