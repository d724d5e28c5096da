// Layer table and layer lists of a project.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Describes the layers stored with a project and the calls that work on them. A layer is known by
// its position in LayerTable::entries, and records and layer lists refer to it by that number, so
// a layer must be removed through layer_Delete, which renumbers them. Functions with an `error`
// argument set it to 0 first, so it must not be null.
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
// A two-bit state from 0 to 3; anything but 0 counts as locked.
constexpr uint16_t kLockMask = 3u << 3;
constexpr uint16_t kSelectable = 1u << 5;
constexpr uint16_t kHasTerrain = 1u << 9;
constexpr uint16_t kColourByLayer = 1u << 12;
constexpr uint16_t kPointColourByLayer = 1u << 13;
constexpr uint16_t kLinetypeByLayer = 1u << 14;
constexpr uint16_t kPenShift = 1u << 15;
} // namespace corvex::layerbit

// Byte n of `data` belongs to layer n; a list may be shorter than the table.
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

// Layer 0 is included, so the highest index is 2999.
constexpr int kMaxLayers = 3000;

// The current project's table (layer "0" made on first use), or none without a project.
LayerTable *layer_Table();
// The new-project table: exactly layer "0".
void layer_Reset();
int layer_Count();
int layer_Find(const char *name);
void layer_GetName(int index, char name[17]);
int layer_Add(const char *name, int colour, int pointColour, int linetype, int selectable,
              int lockState, int on, int pen, int32_t *error);
void layer_Set(int index, char *name, int colour, int pointColour, int linetype, int selectable,
               int lockState, int on, int linked, int renameReferences, int pen);
void layer_SetName(int index, char *name, int renameReferences);
void layer_World2Xy(int index, int mode, double *x, double *y);
void layer_Xy2World(int index, int mode, double *x, double *y);
int layer_CountRecords(int index);
int layer_IsLocked(int index, int withMessage);
// Returns the number of layers left, or -1 with `error` set.
int layer_Delete(int index, int32_t *error);
void layerlist_Put(const char *name, int size, const uint8_t *data, int32_t *error);
void layerlist_RemoveLayer(int index);
