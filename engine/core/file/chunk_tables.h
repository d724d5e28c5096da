// Table chunks of the project file: a header or count chunk and one element chunk per
// entry for layers, layer lists, linetypes, attribute definitions, the named-item index
// names and the font list.
#pragma once

#include <cstdint>

#include "core/file/chunk_io.h"

// Header and count chunks whose table this module writes (with its element chunks).
bool tablechunk_IsHeader(int id);
// Every id this module reads (headers and elements).
bool tablechunk_Known(int id);
// Writes the header chunk `id` and the element chunks that follow it; 0 or an error code.
int tablechunk_Write(int id, ChunkWriter &w);
// Reads one table chunk; 0, 1 (memory that fails the chunk) or 12 (a count or size that the
// rest of the file cannot hold, or more entries than the table takes).
int tablechunk_Read(int id, int elementCount, BinStream *s, int32_t fileVersion);

// A font name from a project file is used as a file name on the search path: only a bare
// name (no separator, no "..", not empty) is taken (font_IsSafeName).
bool tablechunk_IsSafeFontName(const char *name);
