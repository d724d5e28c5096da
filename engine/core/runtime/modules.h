// The engine's modules as the core sees them: the module blocks of a project state, the chunk
// codecs of the modules that own chunks and the hooks the core calls on project events. The
// core includes no module's header: the list is engine_Modules (api/modules.cpp), read once
// at first use, in its order.
#pragma once

#include <cstdint>

#include "core/runtime/slot.h"

struct ChunkCodec;

// One module block with its allocation pair.
struct ModuleBlockPair {
  int index;
  ModuleAllocFn alloc;
  ModuleFreeFn free;
};

// The hooks of one module; any may be none.
struct ModuleHooks {
  // The project's data emptied (dn_db_FreeProject).
  void (*freeAll)() = nullptr;
  // New project: the design settings (with the other subsystems' settings) and the module's
  // state (after the tables).
  void (*defaultSettings)() = nullptr;
  void (*defaultState)() = nullptr;
  // Layers: the number of the message that tells why the module keeps the layer in use (it
  // cannot be deleted), or 0; a layer renamed; layer `index` removed, later indices moving
  // down by one.
  int (*layerInUse)(const char *name) = nullptr;
  void (*layerRenamed)(const char *oldName, const char *newName) = nullptr;
  void (*layerRemoved)(int index) = nullptr;
  // Records: references checked after records were deleted or purged; references mapped
  // after a compaction (map over 1..oldCount, 0 for a record that went).
  void (*recordsPurged)() = nullptr;
  void (*recordsRenumbered)(const int32_t *map, int32_t oldCount) = nullptr;
  // Settings: the plot transform reset to the given scales.
  void (*resetTransform)(double sx, double sy, double sz) = nullptr;
  // Fonts: font `index` removed, later fonts moving down by one (-1: every font freed).
  void (*fontRemoved)(int index) = nullptr;
  // Font `index` made the font of the stroke text, its glyphs read: 0 or the error code.
  int (*selectFont)(int index) = nullptr;
};

struct EngineModule {
  const char *name = "";
  // The module's chunk codec (registered with the project file container); may be none.
  ChunkCodec (*codec)() = nullptr;
  ModuleHooks hooks;
};

// The lists, defined beside the modules: every module block in allocation order (they are
// freed in the same order), and the modules that register codecs or hooks.
const ModuleBlockPair *engine_ModuleBlocks(int *count);
const EngineModule *engine_Modules(int *count);

// The core's calls of the hooks, module by module in list order.
void modules_FreeAll();
void modules_DefaultSettings();
void modules_DefaultState();
int modules_LayerInUse(const char *name);
void modules_LayerRenamed(const char *oldName, const char *newName);
void modules_LayerRemoved(int index);
void modules_RecordsPurged();
void modules_RecordsRenumbered(const int32_t *map, int32_t oldCount);
void modules_ResetTransform(double sx, double sy, double sz);
void modules_FontRemoved(int index);
// The first module's answer; 0 when none selects fonts.
int modules_SelectFont(int index);
