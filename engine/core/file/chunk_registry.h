// The chunk codecs of the modules that own chunks, as the project file container calls them.
// The container walks the codecs in write-order group order and never sees a module's data.
#pragma once

#include <cstdint>

#include "core/file/stream.h"

class ChunkWriter;

struct ChunkCodec {
  // Group of the write order (1 to 16); the container writes its own chunks (records, module
  // chunks, external data, block definitions) in groups 11, 12, 13 and 15.
  int group = 0;
  // The ids the codec reads; none: the codec only writes.
  bool (*known)(int id) = nullptr;
  // Reads one chunk: 0, or the error code that ends the read.
  int (*read)(int id, int elementCount, BinStream *s, int32_t fileVersion) = nullptr;
  // Writes every chunk of the codec's group: 0 or an error code.
  int (*write)(ChunkWriter &w) = nullptr;
  // Empties the module's tables before a file is read into the project; may be none.
  void (*reset)() = nullptr;
  // Repairs the module's data after a whole file of `fileVersion` was read; may be none.
  void (*repair)(int32_t fileVersion) = nullptr;
};

// The registered codecs in write order (registration order within a group).
const ChunkCodec *chunkreg_Codecs(int *count);
// The first codec that reads `id`, or none.
const ChunkCodec *chunkreg_Reader(int id);
