// Layer table and layer lists of a project.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/records/rec.h"

struct LayerEntry {
  double worldX = 0, worldY = 0;
  char name[16] = {}; // upper case; no terminator when all 16 are used
  uint8_t colour = 0, pointColour = 0, linetype = 0;
  uint16_t flags = 0;
  uint8_t pen = 0;
};

namespace corvex::layerbit {
constexpr uint16_t kMarked = 1u << 0;
constexpr uint16_t kLinked = 1u << 1;
constexpr uint16_t kOn = 1u << 2;
constexpr uint16_t kLockMask = 3u << 3;
constexpr uint16_t kSelectable = 1u << 5;
constexpr uint16_t kHasTerrain = 1u << 9;
constexpr uint16_t kColourByLayer = 1u << 12;
constexpr uint16_t kPointColourByLayer = 1u << 13;
constexpr uint16_t kLinetypeByLayer = 1u << 14;
constexpr uint16_t kPenShift = 1u << 15;
} // namespace corvex::layerbit

struct LayerList {
  std::string name;
  std::vector<uint8_t> data;
};

struct LayerTable {
  std::vector<LayerEntry> entries;
  int32_t currentLayer = 0;
  int32_t isolateOn = 0, isolatedLayer = 0;
  int32_t filter[3] = {};
  std::string filterText;
  std::vector<LayerList> lists;
};

constexpr int kMaxLayers = 3000;

// Whether the layer's records show: its switch is on and the isolation, when on, is of it. A
// layer the table does not hold shows.
inline bool layer_Shows(const LayerTable *t, int layer) {
  if (!t || layer < 0 || layer >= static_cast<int>(t->entries.size()))
    return true;
  return (t->entries[static_cast<std::size_t>(layer)].flags & corvex::layerbit::kOn) &&
         !(t->isolateOn && t->isolatedLayer != layer);
}

// The current project's table (layer "0" made on first use), or none without a project.
LayerTable *layer_Table();
// The new-project table: exactly layer "0", current; isolate off; empty filter; no lists.
void layer_Reset();
// Empties the table and the layer lists (layer "0" comes back on the next use).
void layer_FreeAll();
int layer_Count();
// 1 for an index 0..count-1.
int layer_IsValid(int index);
int layer_Find(const char *name);
void layer_GetName(int index, char name[17]);
// For an invalid index all zero except on = 1. The name buffer holds 17 bytes.
void layer_GetInfo(int index, char *name, int *colour, int *pointColour, int *linetype,
                   int *selectable, int *lockState, int *on, int *linked, int *pen);
int layer_GetColor(int index);
void layer_GetByLayerFlags(int index, int *colour, int *pointColour, int *linetype);
void layer_SetByLayerFlags(int index, int colour, int pointColour, int linetype);
int layer_Add(const char *name, int colour, int pointColour, int linetype, int selectable,
              int lockState, int on, int pen, int32_t *error);
void layer_Set(int index, char *name, int colour, int pointColour, int linetype, int selectable,
               int lockState, int on, int linked, int renameReferences, int pen);
void layer_SetName(int index, char *name, int renameReferences);
void layer_World2Xy(int index, int mode, double *x, double *y);
void layer_Xy2World(int index, int mode, double *x, double *y);
// Marks the layers whose names match the wildcard pattern, unmarks the others.
void layer_MarkByFilter(const char *pattern, int32_t *count);
int layer_CountRecords(int index);
int layer_IsLocked(int index, int withMessage);
int layer_CheckLocked(int index);
// 1 when the record exists and lies on a locked layer.
int rec_OnLockedLayer(int32_t record);
int rec_OnLockedLayerEx(int32_t record, int withMessage);
// Drops selected records on locked layers from the selection.
void sel_DropLocked(int withMessage);
// 1 when the layer state, isolation, group or elevation filter hides the record.
int rec_IsFilteredOut(int32_t record, int requireSelectable, int skipLocked,
                      int groupAndElevation, double elevation, int32_t group,
                      int32_t groupStop, int groupRequired, int *flag);
// The same for a record whose flag word and body (both rec_GetFlags and rec_GetBody of
// `record`, > 0) the caller holds.
int rec_IsFilteredOutBody(int32_t record, RecordFlagWord flags, RecordBody *b,
                          int requireSelectable, int skipLocked, int groupAndElevation,
                          double elevation, int32_t group, int32_t groupStop, int groupRequired,
                          int *flag);
// Selects (select 1) the non-point records of a view and layer that belong to groupRecord;
// the number selected.
int layer_SelectRecords(int view, int layer, int32_t groupRecord);
int layer_DeleteObjects(int view, int layer);
// Moves the records of view 1 on the layer by the change of its world offset (with undo
// images) and stores the offset; the number of records moved.
int layer_SetWorldOffset(int index, double worldX, double worldY);
int layer_Delete(int index, int32_t *error);

// ---- Layer lists
int layerlist_Count();
// 0, or 1 for an invalid index (size 0, name empty). The name buffer holds 17 bytes.
int layerlist_Get(int index, int32_t *size, char *name);
int layerlist_SetName(int index, const char *name);
int layerlist_GetData(int index, int size, uint8_t *buffer);
int layerlist_Find(const char *name);
void layerlist_Put(const char *name, int size, const uint8_t *data, int32_t *error);
int layerlist_Delete(int index);
void layerlist_RemoveLayer(int index);

// The colour, point colour and linetype a fresh record takes (by-layer values as 256 for
// colours and 255 for the linetype); 0 for an invalid layer.
int layer_GetRecordStyle(int layer, int *colour, int *pointColour, int *linetype);
void layer_ClearSetFlag(int layer);
// 1 when the record passes the drawing filter of its view (layer state, elevation filter).
int layer_PassesDrawFilter(int32_t record);
