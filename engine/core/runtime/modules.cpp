// The core's calls of the modules' hooks, in the order of the module list.
#include "core/runtime/modules.h"

namespace {

template <class F> void EachModule(F &&f) {
  int count = 0;
  const EngineModule *modules = engine_Modules(&count);
  for (int i = 0; i < count; ++i)
    f(modules[i].hooks);
}

} // namespace

void modules_FreeAll() {
  EachModule([](const ModuleHooks &h) {
    if (h.freeAll)
      h.freeAll();
  });
}

void modules_DefaultSettings() {
  EachModule([](const ModuleHooks &h) {
    if (h.defaultSettings)
      h.defaultSettings();
  });
}

void modules_DefaultState() {
  EachModule([](const ModuleHooks &h) {
    if (h.defaultState)
      h.defaultState();
  });
}

int modules_LayerInUse(const char *name) {
  int message = 0;
  EachModule([&](const ModuleHooks &h) {
    if (message == 0 && h.layerInUse)
      message = h.layerInUse(name);
  });
  return message;
}

void modules_LayerRenamed(const char *oldName, const char *newName) {
  EachModule([&](const ModuleHooks &h) {
    if (h.layerRenamed)
      h.layerRenamed(oldName, newName);
  });
}

void modules_LayerRemoved(int index) {
  EachModule([&](const ModuleHooks &h) {
    if (h.layerRemoved)
      h.layerRemoved(index);
  });
}

void modules_RecordsPurged() {
  EachModule([](const ModuleHooks &h) {
    if (h.recordsPurged)
      h.recordsPurged();
  });
}

void modules_RecordsRenumbered(const int32_t *map, int32_t oldCount) {
  EachModule([&](const ModuleHooks &h) {
    if (h.recordsRenumbered)
      h.recordsRenumbered(map, oldCount);
  });
}

void modules_ResetTransform(double sx, double sy, double sz) {
  EachModule([&](const ModuleHooks &h) {
    if (h.resetTransform)
      h.resetTransform(sx, sy, sz);
  });
}

void modules_FontRemoved(int index) {
  EachModule([&](const ModuleHooks &h) {
    if (h.fontRemoved)
      h.fontRemoved(index);
  });
}

int modules_SelectFont(int index) {
  int count = 0;
  const EngineModule *modules = engine_Modules(&count);
  for (int i = 0; i < count; ++i)
    if (modules[i].hooks.selectFont)
      return modules[i].hooks.selectFont(index);
  return 0;
}
