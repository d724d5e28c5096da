// The map object, its exports and the lookups of both directions.
#include "maps.h"

#include <algorithm>
#include <memory>
#include <new>

#include "corvex.h"
#include "kelpin.h"

namespace kelpin {
namespace {

// The single map object behind every lookup and exported call here. Both directions share it, so
// loading maps for one direction discards those of the other, and calls for the discarded
// direction then find no object.
std::unique_ptr<DgnMaps> g_maps;

// A failed call or a negative count becomes 0, so Make can cast the result to size_t without
// getting a huge table size.
int32_t LayerCount() {
  int32_t count = 0;
  return DN_NumLayers(&count) == 0 ? std::max(count, 0) : 0;
}

int32_t LinetypeCount() {
  int32_t count = 0;
  return DN_NumLinetypes(&count) == 0 ? std::max(count, 0) : 0;
}

// Entry i of a table, or -1 outside it.
int32_t At(const std::vector<int32_t> &table, int64_t i) {
  return i >= 0 && i < static_cast<int64_t>(table.size()) ? table[static_cast<size_t>(i)] : -1;
}

// Turns any exception into -1, because none may leave the extern "C" functions that wrap their
// work in it. Make itself catches only bad_alloc, so other exceptions reach this wrapper, or the
// caller when the load came through dgnx_LoadMaps.
template <class Work> int Guard(Work &&work) noexcept {
  try {
    return work();
  } catch (...) {
    return -1;
  }
}

int Make(Direction direction, const char *path) {
  // The old object goes first, so a failed load leaves no maps at all instead of the previous
  // ones.
  g_maps.reset();
  try {
    auto maps = std::make_unique<DgnMaps>();
    maps->direction = direction;
    if (direction == Direction::Out) {
      // New entries have level -1, which marks a layer as unmapped. Each table gets its full size
      // before the configuration is read.
      maps->outLayer.resize(static_cast<size_t>(LayerCount()));
      maps->outLinetype.assign(static_cast<size_t>(LinetypeCount()), -1);
      maps->outColour.assign(KELPIN_OUT_COLOURS, -1);
      maps->outFont.assign(KELPIN_OUT_FONTS, -1);
      cfg_ReadOut(*maps, path);
    } else {
      maps->inLayer.assign(KELPIN_IN_LAYERS, -1);
      maps->inColour.assign(KELPIN_IN_COLOURS, -1);
      maps->inFont.assign(KELPIN_IN_FONTS, -1);
      maps->inLinetype.assign(KELPIN_IN_LINETYPES, -1);
      cfg_ReadIn(*maps, path);
    }
    // Published only after reading has finished, so an exception on the way never exposes a
    // half-filled object.
    g_maps = std::move(maps);
    return 0;
  } catch (const std::bad_alloc &) {
    return -1;
  }
}

// Copies a fixed table out or in when the current object has it.
int CopyOut(const std::vector<int32_t> &table, int32_t *map) {
  // The length comes from the table, so the caller's array must hold at least that many entries. A
  // null array is accepted and copies nothing.
  if (map && !table.empty())
    std::copy(table.begin(), table.end(), map);
  return 0;
}

int CopyIn(std::vector<int32_t> &table, const int32_t *map) {
  if (map && !table.empty())
    std::copy(map, map + table.size(), table.begin());
  return 0;
}

// Calls fn(entry, slot) for entries first to end - 1 that lie inside the project's count;
// slot is the position in the caller's array.
template <class Fn> void ForRange(int32_t first, int32_t end, int32_t count, Fn &&fn) {
  // With first -2, end 3 and count 10, entries 0 to 2 are visited with slots 2 to 4; slots 0 and 1
  // stay untouched. The 64-bit index keeps i - first from overflowing when first is a large
  // negative number.
  const int64_t stop = std::min<int64_t>(end, count);
  for (int64_t i = std::max<int64_t>(first, 0); i < stop; ++i)
    fn(i, static_cast<size_t>(i - first));
}

DgnMaps *Current(Direction direction) {
  return g_maps && g_maps->direction == direction ? g_maps.get() : nullptr;
}

} // namespace

// The pointer is borrowed from g_maps and becomes invalid at the next load of either direction or
// when the maps are ended.
DgnMaps *dgnx_Maps(Direction direction) { return Current(direction); }

int dgnx_LoadMaps(Direction direction, const char *path) { return Make(direction, path); }

void dgnx_EndMaps() { g_maps.reset(); }

// ---- Export lookups

namespace {
// Returns null both without an export object and for an unmapped layer; hasTable tells the two
// apart, so callers can answer -1 for the first and a default for the second.
const OutLayer *OutLayerOf(int32_t layer, bool *hasTable) {
  const DgnMaps *maps = Current(Direction::Out);
  *hasTable = maps != nullptr;
  // The project's count is asked for anew on each call while the table keeps its size from
  // loading. A layer added since then has no entry and counts as unmapped.
  if (!maps || layer < 0 || layer >= LayerCount() ||
      layer >= static_cast<int32_t>(maps->outLayer.size()))
    return nullptr;
  const OutLayer &entry = maps->outLayer[static_cast<size_t>(layer)];
  return entry.level == -1 ? nullptr : &entry;
}
} // namespace

int dgnx_OutLevel(int32_t layer) {
  bool table = false;
  const OutLayer *entry = OutLayerOf(layer, &table);
  return !table ? -1 : entry ? entry->level : 1;
}

int dgnx_OutWeight(int32_t layer) {
  bool table = false;
  const OutLayer *entry = OutLayerOf(layer, &table);
  return !table ? -1 : entry ? entry->weight : 0;
}

int dgnx_OutColour(int32_t colour) {
  const DgnMaps *maps = Current(Direction::Out);
  if (!maps)
    return -1;
  // Only the low eight bits count: 256 looks up entry 0, and -1 becomes 255.
  const int32_t index = colour & 255;
  // The table ends at 254: colour 255 stays 255.
  return index < static_cast<int32_t>(maps->outColour.size())
             ? maps->outColour[static_cast<size_t>(index)]
             : 255;
}

int dgnx_OutStyle(int32_t linetype) {
  const DgnMaps *maps = Current(Direction::Out);
  if (!maps)
    return -1;
  const int32_t style = At(maps->outLinetype, linetype);
  return style == -1 ? 0 : style;
}

// Tells a linetype mapped to style 0 from one without a mapping, which dgnx_OutStyle both reports
// as 0.
bool dgnx_LinetypeMapped(int32_t linetype) {
  const DgnMaps *maps = Current(Direction::Out);
  return maps && At(maps->outLinetype, linetype) != -1;
}

int dgnx_OutFont(int32_t font) {
  const DgnMaps *maps = Current(Direction::Out);
  if (!maps)
    return -1;
  if (font < 0 || font >= static_cast<int32_t>(maps->outFont.size()))
    return 0;
  return maps->outFont[static_cast<size_t>(font)];
}

// ---- Import lookups

int dgnx_InLayer(int32_t level) {
  const DgnMaps *maps = Current(Direction::In);
  if (!maps)
    return -1;
  // Levels wrap at 64, so 69 reads entry 5. An unmapped level falls back to layer 0.
  const int32_t layer = At(maps->inLayer, level & 63);
  return layer < 0 ? 0 : layer;
}

int dgnx_InColour(int32_t colour) {
  const DgnMaps *maps = Current(Direction::In);
  return maps ? At(maps->inColour, colour & 255) : -1;
}

int dgnx_InLinetype(int32_t style, int32_t layer) {
  const DgnMaps *maps = Current(Direction::In);
  if (!maps)
    return -1;
  // An unmapped style takes the linetype of the given layer, or 0 if that layer can't be read.
  const int32_t mapped = At(maps->inLinetype, style & 7);
  if (mapped >= 0)
    return mapped;
  double x = 0, y = 0;
  int32_t colour = 0, pointColour = 0, linetype = 0, linked = 0, on = 0, lock = 0, selectable = 0,
          terrain = 0, pen = 0;
  if (DN_GetLayerInfo(layer, &x, &y, &colour, &pointColour, &linetype, &linked, &on, &lock,
                      &selectable, &terrain, &pen) != 0)
    return 0;
  return linetype;
}

int dgnx_InFont(int32_t font) {
  const DgnMaps *maps = Current(Direction::In);
  if (!maps)
    return -1;
  // Unlike levels, colours and styles, the font number isn't masked: one outside the table gives
  // 0, as an unmapped one does.
  const int32_t mapped = At(maps->inFont, font);
  return mapped < 0 ? 0 : mapped;
}

} // namespace kelpin

using kelpin::Direction;

extern "C" {

KELPIN_API int DN_DGNOutInitCfg(const char *path) {
  return kelpin::Guard([&] { return kelpin::Make(Direction::Out, path); });
}

KELPIN_API int DN_DGNInInitCfg(const char *path) {
  return kelpin::Guard([&] { return kelpin::Make(Direction::In, path); });
}

KELPIN_API int DN_DGNEndCfg(void) {
  kelpin::g_maps.reset();
  return 0;
}

// Defines a getter and setter pair for one fixed table. Both answer 0 even when no object of that
// direction is current, and then leave the array and the maps unchanged. The size in the parameter
// only documents the length, since an array parameter is a pointer.
#define KELPIN_FIXED_TABLE(Get, Set, Dir, table, size)                                             \
  KELPIN_API int Get(int32_t map[size]) {                                                          \
    kelpin::DgnMaps *maps = kelpin::Current(Direction::Dir);                                       \
    return maps ? kelpin::CopyOut(maps->table, map) : 0;                                           \
  }                                                                                                \
  KELPIN_API int Set(const int32_t map[size]) {                                                    \
    kelpin::DgnMaps *maps = kelpin::Current(Direction::Dir);                                       \
    return maps ? kelpin::CopyIn(maps->table, map) : 0;                                            \
  }

KELPIN_FIXED_TABLE(DN_DGNOutGetColorMap, DN_DGNOutSetColorMap, Out, outColour, KELPIN_OUT_COLOURS)
KELPIN_FIXED_TABLE(DN_DGNOutGetFontMap, DN_DGNOutSetFontMap, Out, outFont, KELPIN_OUT_FONTS)
KELPIN_FIXED_TABLE(DN_DGNInGetColorMap, DN_DGNInSetColorMap, In, inColour, KELPIN_IN_COLOURS)
KELPIN_FIXED_TABLE(DN_DGNInGetFontMap, DN_DGNInSetFontMap, In, inFont, KELPIN_IN_FONTS)
KELPIN_FIXED_TABLE(DN_DGNInGetLinetypeMap, DN_DGNInSetLinetypeMap, In, inLinetype,
                   KELPIN_IN_LINETYPES)
KELPIN_FIXED_TABLE(DN_DGNInGetLayerMap, DN_DGNInSetLayerMap, In, inLayer, KELPIN_IN_LAYERS)
#undef KELPIN_FIXED_TABLE

KELPIN_API int DN_DGNOutGetLinetypeMap(int32_t first, int32_t end, int32_t *map) {
  return kelpin::Guard([&] {
    const kelpin::DgnMaps *maps = kelpin::Current(Direction::Out);
    if (maps && map)
      kelpin::ForRange(first, end, kelpin::LinetypeCount(), [&](int64_t i, size_t slot) {
        map[slot] = kelpin::At(maps->outLinetype, i);
      });
    return 0;
  });
}

KELPIN_API int DN_DGNOutSetLinetypeMap(int32_t first, int32_t end, const int32_t *map) {
  return kelpin::Guard([&] {
    kelpin::DgnMaps *maps = kelpin::Current(Direction::Out);
    if (maps && map)
      kelpin::ForRange(first, end, kelpin::LinetypeCount(), [&](int64_t i, size_t slot) {
        // Linetypes added since loading have no entry and are skipped; the table never grows here.
        if (i < static_cast<int64_t>(maps->outLinetype.size()))
          maps->outLinetype[static_cast<size_t>(i)] = map[slot];
      });
    return 0;
  });
}

KELPIN_API int DN_DGNOutGetLayerMap(int32_t first, int32_t end, int32_t *map) {
  return kelpin::Guard([&] {
    const kelpin::DgnMaps *maps = kelpin::Current(Direction::Out);
    if (maps && map)
      kelpin::ForRange(first, end, kelpin::LayerCount(), [&](int64_t i, size_t slot) {
        map[slot] = -1;
        if (i < static_cast<int64_t>(maps->outLayer.size())) {
          const kelpin::OutLayer &e = maps->outLayer[static_cast<size_t>(i)];
          // Packs the entry into one number: level 5, style 3 and weight 2 give 2 + 192 + 5120 =
          // 5314. Unmapped layers keep the -1 set above.
          if (e.level != -1)
            map[slot] = e.weight + 64 * e.style + 1024 * e.level;
        }
      });
    return 0;
  });
}

KELPIN_API int DN_DGNOutSetLayerMap(int32_t first, int32_t end, const int32_t *map) {
  return kelpin::Guard([&] {
    kelpin::DgnMaps *maps = kelpin::Current(Direction::Out);
    if (maps && map)
      kelpin::ForRange(first, end, kelpin::LayerCount(), [&](int64_t i, size_t slot) {
        const int32_t value = map[slot];
        // -1 leaves the entry as it was, so this call can't unmap a layer.
        if (value == -1 || i >= static_cast<int64_t>(maps->outLayer.size()))
          return;
        kelpin::OutLayer &e = maps->outLayer[static_cast<size_t>(i)];
        // Reverses the packing of the getter: 5314 & 31 is 2, 5314 >> 6 is 83 and 83 & 7 is 3, and
        // 5314 >> 10 is 5. The masks limit weight to 0-31, style to 0-7 and level to 0-63.
        e.weight = value & 31;
        e.style = (value >> 6) & 7;
        e.level = (value >> 10) & 63;
      });
    return 0;
  });
}

KELPIN_API int DN_DGNOutWriteCfgFile(const char *path) {
  return kelpin::Guard([&] {
    const kelpin::DgnMaps *maps = kelpin::Current(Direction::Out);
    // Fails with -1 when the import maps are the ones loaded, or none are.
    return maps ? kelpin::cfg_Write(*maps, path) : -1;
  });
}

KELPIN_API int DN_DGNInWriteCfgFile(const char *path) {
  return kelpin::Guard([&] {
    const kelpin::DgnMaps *maps = kelpin::Current(Direction::In);
    return maps ? kelpin::cfg_Write(*maps, path) : -1;
  });
}

} // extern "C"
