// Road-design chunks of the project file. The container reaches them through the codec the
// roads module registers (roadchunk_Codec in roads/module_blocks.h); the shared shape,
// template and SIT bodies are in roads/road_bodies.h.
#pragma once

#include "core/file/chunk_io.h"
#include "roads/road_bodies.h"

// The defaults of both view groups and the common values of the roads settings for older
// files: first form (chunk 1077) or chunk 1095 before version 846.
void roadchunk_DefaultViewGroups(RoadsSettings &settings, bool firstForm);

// ---- Road data (write-order group 9, with its own repetitions and nesting).
bool roadchunk_Known(int id);
// Writes every road chunk through w; 0 or an error code (w.error() after a failed begin/end).
int roadchunk_WriteAll(ChunkWriter &w);
// Reads one road chunk. 0 read; 1 the reader's failure flag (the read ends with error 1 for
// the chunks that act on it, roadchunk_FailureEndsRead); any other value is an error code that
// ends the read as it stands (12 for a count or index that the rest of the file cannot hold).
int roadchunk_Read(int id, int elementCount, BinStream *s, int32_t fileVersion);
// True for the chunks whose reader's failure flag ends the read with error 1.
bool roadchunk_FailureEndsRead(int id);
