// The seam between the project file container and the chunk codecs (core/file/chunk_registry.h).
// The container owns the index and the order of the groups; a codec writes and reads only the
// body of a chunk through the stream operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/file/stream.h"

// Chunk writer handed to codecs that emit a run of chunks of their own.
// For each chunk: begin(id, elementCount) writes the index entry at the body stream's byte
// counter, the codec writes the body to body(), then end() checks the body stream. Both
// answer false once an error is set (error() then gives its code). Without an index stream
// the entries are kept in memory and written by writeIndex().
class ChunkWriter {
public:
  ChunkWriter(BinStream *body, BinStream *index) : body_(body), index_(index) {}
  // Writes the kept entries to `s` as the file holds them (id, element count, offset).
  void writeIndex(BinStream *s) const;

  bool begin(int id, int elementCount);
  bool end();
  // For a chunk the caller packed whole into the body stream's buffer starting at `offset`:
  // its index entry and count, as begin() and end() would leave them. Only without an index
  // stream (packed() is false otherwise, and the caller then takes begin() and end()).
  bool packed(int id, int elementCount, int32_t offset) {
    if (error_ != 0 || index_ || !addEntry(id, elementCount, offset))
      return false;
    ++entries_;
    return true;
  }
  BinStream *body() const { return body_; }
  int32_t entries() const { return entries_; }
  int32_t error() const { return error_; }
  // Sets an error of the writer's own (an abort, say); the first error stays.
  void fail(int32_t code) {
    if (error_ == 0)
      error_ = code;
  }

private:
  // The entry of a chunk at `at`; false (the writer failed) when memory runs out.
  bool addEntry(int id, int elementCount, int32_t at) {
    const auto offset = static_cast<uint32_t>(at);
    const uint32_t step = offset - last_;
    // Most entries continue the last run with room in the last block.
    if (!runs_.empty() && stepFill_ < kStepBlock && step > 0 && step < 256 &&
        runs_.back().id == static_cast<uint16_t>(id) &&
        runs_.back().count == static_cast<uint16_t>(elementCount)) {
      steps_.back()[stepFill_++] = static_cast<uint8_t>(step);
      ++runs_.back().length;
      last_ = offset;
      return true;
    }
    return addEntrySlowly(id, elementCount, offset);
  }
  bool addEntrySlowly(int id, int elementCount, uint32_t offset);

  BinStream *body_;
  BinStream *index_;
  // The kept entries as runs of one id and count whose offsets grow by less than 256 bytes
  // from entry to entry: the first offset, then one byte per further entry. A project of
  // many small records keeps about a byte per record instead of the file's eight, and the
  // bytes sit in blocks that never move.
  struct Run {
    uint16_t id = 0;
    uint16_t count = 0;
    uint32_t first = 0;  // offset of the run's first chunk
    uint32_t length = 0; // entries
  };
  static constexpr std::size_t kStepBlock = 1 << 16;
  bool addStep(uint8_t step);
  std::vector<Run> runs_;
  std::vector<std::unique_ptr<uint8_t[]>> steps_;
  std::size_t stepFill_ = kStepBlock; // bytes used in the last block of steps_
  uint32_t last_ = 0;                  // offset of the last entry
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
