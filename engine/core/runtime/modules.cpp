// The core's calls of the modules' hooks, in the order of the module list.
#include "core/runtime/modules.h"

namespace {

template <class F> void EachModule(F &&f) {
  int count = 0;
  const EngineModule *modules = engine_Modules(&count);
  for (int i = 0; i < count; ++i)
    f(modules[i].hooks);
}

// The hook of the first module that has one, or none.
template <class Fn> Fn Service(Fn ModuleHooks::*member) {
  int count = 0;
  const EngineModule *modules = engine_Modules(&count);
  for (int i = 0; i < count; ++i)
    if (Fn f = modules[i].hooks.*member)
      return f;
  return nullptr;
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

void modules_DefaultLabelSettings() {
  EachModule([](const ModuleHooks &h) {
    if (h.defaultLabelSettings)
      h.defaultLabelSettings();
  });
}

void modules_BeforeWrite() {
  EachModule([](const ModuleHooks &h) {
    if (h.beforeWrite)
      h.beforeWrite();
  });
}

int modules_LinetypeInUse(int index) {
  int used = 0;
  EachModule([&](const ModuleHooks &h) {
    if (!used && h.linetypeInUse)
      used = h.linetypeInUse(index);
  });
  return used;
}

void modules_LinetypeRemoved(int index) {
  EachModule([&](const ModuleHooks &h) {
    if (h.linetypeRemoved)
      h.linetypeRemoved(index);
  });
}

void modules_FontRemoved(int index) {
  EachModule([&](const ModuleHooks &h) {
    if (h.fontRemoved)
      h.fontRemoved(index);
  });
}

int modules_SelectFont(int index) {
  auto f = Service(&ModuleHooks::selectFont);
  return f ? f(index) : 0;
}

void modules_DrawRecord(int32_t record) {
  if (auto f = Service(&ModuleHooks::drawRecord))
    f(record);
}

double modules_PlotRotation() {
  auto f = Service(&ModuleHooks::plotRotation);
  return f ? f() : 0.0;
}

int32_t modules_SegmentTextRecord(int32_t first, int32_t a, int32_t b, int32_t third) {
  auto f = Service(&ModuleHooks::segmentTextRecord);
  return f ? f(first, a, b, third) : 0;
}

void modules_TableTagText(int32_t table, int entry, double viewScale, int side, int makeText,
                          int32_t *error) {
  if (auto f = Service(&ModuleHooks::tableTagText))
    f(table, entry, viewScale, side, makeText, error);
}

void modules_ControlPointCurve(int32_t pline, int cp, double *params, Wendrel *w, int32_t *error) {
  if (auto f = Service(&ModuleHooks::controlPointCurve))
    f(pline, cp, params, w, error);
  else
    *error = 1;
}

void modules_TriangulateLayer(int layer, int32_t *hullPoint, int32_t *error) {
  if (auto f = Service(&ModuleHooks::triangulateLayer))
    f(layer, hullPoint, error);
}

void modules_MacroDebugLevel(int level) {
  if (auto f = Service(&ModuleHooks::macroDebugLevel))
    f(level);
}

int modules_AlignmentHasRecord(int index) {
  auto f = Service(&ModuleHooks::alignmentHasRecord);
  return f ? f(index) : 0;
}

double modules_RoadViewFactor(int view, GEO_Rect *extents) {
  auto f = Service(&ModuleHooks::roadViewFactor);
  return f ? f(view, extents) : 0.0;
}
