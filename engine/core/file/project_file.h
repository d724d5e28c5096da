// The project file container: header, record-count table, segment blocks, the chunk index
// and the chunk loops, the temporary files of a write (".pr~", ".idx"), the backup (".~pr")
// and the repairs after reading.
#pragma once

#include <cstdint>

#include "core/file/stream.h"

struct ProjectMainBlock;

namespace corvex {
constexpr int32_t kDbVersion = 881;
constexpr int kHeaderLineSize = 64;
constexpr int kHeaderCompareLen = 35; // "DUNMERVALE Project File, DBVersion "
constexpr int kTypeTableOffset = 512;
constexpr int kFirstBlockOffset = 1024;
constexpr int kBlockSize = 40;
constexpr int kIndexEntrySize = 8;
constexpr int kUserNameLen = 32;
constexpr int kFontNameLen = 10;
constexpr int kRecordChunk = 2001;
} // namespace corvex

// The header fields of a project file.
struct ProjectFileHeader {
  int32_t dbVersion = 0;
  int32_t writeInProgress = 0;
  int32_t recordCount = 0;
  int32_t highestPoint = 0;
  int32_t highestAlpha = 0;
  int32_t saveCount = 0;
  uint16_t appVersionMajor = 0;
  uint16_t appVersionMinor = 0;
  int32_t createdTime = 0;
  int32_t savedTime = 0;
  char userName[corvex::kUserNameLen] = {};
  int32_t reserved = 0;
};

// Writes the current project to `path` through ".pr~" and ".idx" beside it; with makeBackup
// the previous file is kept as ".~pr". The new file replaces the old one by an atomic rename
// only when it is complete and on disk; otherwise the old file stays whole. `error` gets 0 or
// the code (14 cannot create, 10 cannot reopen, 12 abort, 19 disk full, 9 file error).
// With keepSaveStamp the save counter and the save and creation times stay as they are
// (an autosave copy is not a save of the project).
void project_Write(int makeBackup, const char *path, int32_t *error, bool keepSaveStamp = false);

// Finds `path` (search mode 1 for the prototype project, 0 otherwise) and reads it into the
// current project, then repairs it. `error`: 0, notFoundCode when not found, 10 cannot
// open, 12 damaged file or abort, 2 / 4 capacity, 1 memory. With settingsOnly the read stops
// at the first record chunk.
void project_Read(const char *path, int settingsOnly, int searchMode, int notFoundCode,
                  int32_t *error);

// Reads the header of an open stream, or of `path` (found with search mode 1) when `s` is
// none. `counts` (indexed by record type, `countSize` entries, zeroed by the caller) gets
// the record-count table when given. 1 read, 0 not a project file or not found.
int project_ReadHeader(BinStream *s, const char *path, ProjectFileHeader *header,
                       int32_t *counts, int countSize);

// Reads the header into the current project and checks it against the record table.
void project_CheckHeader(BinStream *s, int32_t *error);

// The chunk loops. Writing emits every chunk in the fixed order, its index entry to `index`
// and its body to `body`; `entryCount` gets the chunks written, `error` the first code;
// the result is that code. Reading dispatches `entryCount` index entries of one segment;
// 1 when a settings-only read has reached the first record chunk (the read ends there).
int project_WriteChunks(ProjectMainBlock *main, int32_t *entryCount, BinStream *body,
                        BinStream *index, int32_t *error);
int project_ReadChunks(ProjectMainBlock *main, int settingsOnly, int32_t entryCount,
                       BinStream *body, BinStream *index, int32_t *error);

// ---- Pieces of the file form.
void project_WriteBlock(int32_t entryCount, int32_t next, BinStream *s, int32_t *error);
// The next offset of the block; error 12 for a damaged marker.
int32_t project_ReadBlock(int32_t *entryCount, BinStream *s, int32_t *error);
void project_WriteIndexEntry(int id, int elementCount, int32_t offset, BinStream *s);
void project_ReadIndexEntry(int *id, int *elementCount, int32_t *offset, BinStream *s);
uint16_t project_WriteFlagWord(uint16_t memory);
uint16_t project_ReadFlagWord(uint16_t file);
// The path with its extension replaced by `ext` (".pr~", ".idx", ".~pr").
void project_SiblingPath(const char *path, const char *ext, char *out, int outSize);
// The current project's point index rebuilt from its point records.
void project_RebuildPointIndex();
// The curve data of every pline recomputed; a degenerate pline (at most 5 control points,
// extents below 0.0001 both ways) removed.
void project_RecomputePlines();
// The repairs after a read of a file of `fileVersion` (point index, BL records to sets,
// set elements without points, plines recurved, older unit and shape fields).
void project_Repair(int32_t fileVersion);
// The clock of the header's times (seconds since 1970); none restores the system clock.
void project_SetClock(int32_t (*now)());
int32_t project_Now();
