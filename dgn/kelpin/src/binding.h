// Draxel, loaded for each import and export from the folder of Kelpin's own library.
#pragma once

#include <string>

#include "draxel.h"
#include "platform/library.h"

namespace kelpin {

// The ten entry points, overwritten by every binding.
struct DraxelApi {
  int16_t (*init)(void);
  int16_t (*term)(void);
  int16_t (*open)(const char *, int16_t);
  int16_t (*openR)(const char *, int16_t);
  int16_t (*openCreate)(const char *, const char *);
  int16_t (*close)(int16_t);
  int16_t (*getFileHeader)(int16_t, DgnFileHeader *);
  int16_t (*startEntityRead)(int16_t);
  int16_t (*entRead)(int16_t, DgnEntity *);
  int16_t (*entWrite)(int16_t, DgnEntity *);
};

extern DraxelApi g_dgn;

// The library file Kelpin loads, beside its own library.
constexpr const char *kDraxelFile = "libdraxel.so";

// The absolute path of the folder that holds Kelpin's code; empty when it cannot be told.
std::string dgnx_OwnFolder();

// Loads and initialises Draxel into `module`: 1, or 0 (nothing loaded) when the file is
// missing, lacks an entry point or cannot be loaded.
int dgnx_BindLibrary(platform::Library *module);
// Terminates Draxel and unloads it; 0.
int dgnx_UnbindLibrary(platform::Library *module);

} // namespace kelpin
