// Validity checks used by the exports.
#include "core/runtime/chk.h"

#include <cstring>

#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/records/rec.h"

// Both ends count: 256 passes and 257 fails.
int chk_IsColorIndex(int index) { return index >= 0 && index <= 256 ? 1 : 0; }

// The terminator is not counted, so a 16-character name passes but needs 17 bytes.
int chk_IsShortName(const char *text) { return text && std::strlen(text) <= 16 ? 1 : 0; }

int chk_IsPathName(const char *text) { return text && std::strlen(text) < 256 ? 1 : 0; }

int chk_IsUInt16(long value) { return value >= 0 && value <= 65535 ? 1 : 0; }

int chk_IsRecordIndex(int32_t number) { return rec_GetBody(number) ? 1 : 0; }

int chk_IsLayerIndex(int index) { return layer_IsValid(index); }

int chk_IsLinetypeIndex(int index) {
  // The by-layer number passes even when the project has fewer linetypes than that.
  return index == corvex::kLinetypeByLayer || (index >= 0 && index < ltype_Count()) ? 1 : 0;
}

int chk_NodeIndex(int32_t record, int node) {
  RecordBody *b = rec_GetBody(record);
  if (!b)
    return -1;
  // A point counts as one node whatever its header says. Nodes start at 1, so a count of 0 refuses
  // every node.
  int count = b->Type() == corvex::POINT ? 1 : b->h.count;
  return node >= 1 && node <= count ? 0 : -1;
}
