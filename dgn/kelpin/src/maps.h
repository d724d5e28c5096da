// The translation maps of one direction and the lookups the import and export make
// through them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelpin {

enum class Direction { Out, In };

struct OutLayer {
  int32_t level = -1;
  int32_t style = -1;
  int32_t weight = -1;
};

// The current map object. The tables of the other direction stay empty.
struct DgnMaps {
  Direction direction = Direction::Out;
  // engine to DGN
  std::vector<OutLayer> outLayer;   // one per project layer
  std::vector<int32_t> outLinetype; // one per project linetype
  std::vector<int32_t> outColour;   // 255
  std::vector<int32_t> outFont;     // 64
  // DGN to engine
  std::vector<int32_t> inLayer;    // 64
  std::vector<int32_t> inColour;   // 256
  std::vector<int32_t> inFont;     // 256
  std::vector<int32_t> inLinetype; // 8
};

// The current object of the direction, or null.
DgnMaps *dgnx_Maps(Direction direction);

// Releases any current object and makes one of the direction from the file (result
// not checked by the callers); dgnx_EndMaps frees it.
int dgnx_LoadMaps(Direction direction, const char *path);
void dgnx_EndMaps();

// Export lookups (-1 when the table is missing).
int dgnx_OutLevel(int32_t layer);
int dgnx_OutWeight(int32_t layer);
int dgnx_OutColour(int32_t colour);
int dgnx_OutStyle(int32_t linetype);
bool dgnx_LinetypeMapped(int32_t linetype);
int dgnx_OutFont(int32_t font);

// Import lookups (-1 when the table is missing).
int dgnx_InLayer(int32_t level);
int dgnx_InColour(int32_t colour);
int dgnx_InLinetype(int32_t style, int32_t layer);
int dgnx_InFont(int32_t font);

// Map configuration file sections: defaults and reading (mapfile.cpp).
void cfg_ReadOut(DgnMaps &maps, const char *path);
void cfg_ReadIn(DgnMaps &maps, const char *path);
// Writes the four sections of the object's direction: 0, or -1 at the first section that
// fails.
int cfg_Write(const DgnMaps &maps, const char *path);

// The file the engine's search finds for the path, else the path as given.
std::string cfg_FoundPath(const char *path);

} // namespace kelpin
