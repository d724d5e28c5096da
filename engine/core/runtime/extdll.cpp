// External data: host data handles kept with each project.
#include <cstring>

#include "core/file/dn_db.h"
#include "core/runtime/host.h"

int extdll_SetHandle(int32_t key, int32_t size, void *data) {
  ProjectMainBlock *main = dn_db_Main();
  if (!main)
    return 1;
  try {
    // Data the engine read from a project file is kept as its own copy and freed with the
    // project; host data is kept as the host's pointer.
    std::unique_ptr<unsigned char[]> owned;
    if (size > 0) {
      owned = std::make_unique<unsigned char[]>(static_cast<std::size_t>(size));
      if (data)
        std::memcpy(owned.get(), data, static_cast<std::size_t>(size));
    }
    void *stored = owned ? owned.get() : data;
    for (ExternalData &entry : main->externalData) {
      if (entry.key == key) {
        entry.size = size > 0 ? size : 0;
        entry.data = stored;
        entry.owned = std::move(owned);
        return 0;
      }
    }
    ExternalData entry;
    entry.key = key;
    entry.size = size > 0 ? size : 0;
    entry.data = stored;
    entry.owned = std::move(owned);
    main->externalData.push_back(std::move(entry));
    return 0;
  } catch (...) {
    return 1;
  }
}

void *extdll_GetHandle(int32_t key) {
  ProjectMainBlock *main = dn_db_Main();
  if (!main)
    return nullptr;
  for (const ExternalData &entry : main->externalData)
    if (entry.key == key)
      return entry.data;
  return nullptr;
}

void extdll_FreeAll() {
  if (ProjectMainBlock *main = dn_db_Main())
    main->externalData.clear();
}

extern "C" {

CORVEX_API int V5ExternalDllSetHandle(int32_t key, void *data) {
  return corvex::ExportAnyTime([&] { return extdll_SetHandle(key, 0, data); });
}

CORVEX_API void *V5ExternalDllGetHandle(int32_t key) {
  corvex::EngineLock lock;
  return extdll_GetHandle(key);
}

} // extern "C"
