// Named keyed items on set and attribute records: the project's index-name table, the
// packed item blocks of a record, and their file form.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/records/rec_body.h"

enum NkaType : int {
  NKA_TYPE_GAP = 0,
  NKA_TYPE_STRING = 1,
  NKA_TYPE_LONGSTRING = 2,
  NKA_TYPE_INT = 3,
  NKA_TYPE_REC = 4,
  NKA_TYPE_LAYER = 5,
  NKA_TYPE_DOUBLE = 12,
};

// One item block: the items of one index on one record (header u16 key | type << 12).
struct NkaBlock {
  int16_t index = 0;
  int16_t reserved = 0;
  std::vector<uint8_t> bytes; // used length = size
};

// Index-name table of a project (in its main block): 16-byte entries, a name of at most 15
// characters and its NUL; an entry whose first byte is 0 is free.
struct NkaIndexTable {
  std::vector<std::array<char, 16>> entries;
};

// A record's blocks in list order.
struct NkaItems {
  std::vector<NkaBlock> blocks;
};

// ---- Index names
int nka_GetNumberIndex();
int nka_DefineIndex(const char *name, int *index);
int nka_DeleteIndex(int n);
int nka_GetIndex(int n, char *name); // name: 16 bytes
int nka_FindIndex(const char *name);
void nka_FreeIndexTable();

// ---- Items
NkaBlock *nka_FindBlock(int32_t record, int index);
int nka_FindItem(const NkaBlock &block, int key, int *type, int *valueOffset, int *valueSize);
int nka_GetItemType(int32_t record, int index, int key, int *type);
int nka_GetItemInt(int32_t record, int index, int key, int32_t *value);
int nka_GetItemDbl(int32_t record, int index, int key, double *value);
int nka_GetItemString(int32_t record, int index, int key, int size, char *buffer);
int nka_PutItemInt(int32_t record, int index, int key, int type, int32_t value, int32_t *error);
int nka_PutItemDbl(int32_t record, int index, int key, int type, double value, int32_t *error);
int nka_PutItemString(int32_t record, int index, int key, int type, const char *string,
                      int32_t *error);
int nka_DeleteItem(int32_t record, int index, int key);
// map: new number of each old record 1..oldCount (0 none), or none; layer: deleted layer or -1.
int nka_FixReferences(const int32_t *map, int32_t oldCount, int deletedLayer);
void nka_FreeBlocks(NkaItems *items);

// ---- File form (little-endian bytes, as the record chunk embeds them)
void nka_WriteBlocks(const NkaItems *items, std::vector<uint8_t> &out);
// Reads blocks from `in` at `pos`; 0 done (items none when the record has none), 12 damaged,
// 1 out of memory.
int nka_ReadBlocks(NkaItems **items, std::span<const uint8_t> in, std::size_t &pos);

// Record references mapped after a compaction (map over 1..oldCount).
void nka_MapRecordRefs(const int32_t *map, int32_t oldCount);
