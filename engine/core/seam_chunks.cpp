// SEAM (settings and road chunk codecs): no settings group and no road chunk is known yet,
// so the project file carries none of them. Delete this file with the real codecs.
#include "core/chunk_io.h"

bool settingschunk_Known(int) { return false; }
void settingschunk_Write(int, BinStream *) {}
void settingschunk_Read(int, BinStream *, int32_t) {}

bool roadchunk_Known(int) { return false; }
int roadchunk_WriteAll(ChunkWriter &) { return 0; }
int roadchunk_Read(int, int, BinStream *, int32_t) { return 0; }
bool roadchunk_FailureEndsRead(int) { return false; }
