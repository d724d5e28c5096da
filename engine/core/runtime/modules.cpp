// The core's calls of the modules' hooks, in the order of the module list.
#include "core/runtime/modules.h"

#include "core/runtime/settings.h"

namespace {

// Passes the core's events and questions on to the hooks of the modules that engine_Modules()
// lists. Events go through EachModule to every module that has the hook, in list order; "in use"
// questions take the same way but keep the first nonzero answer. Services go through Service to
// the first module that offers one, so list order decides who serves. When none does, the wrapper
// returns a fixed value or does nothing, and callers must be ready for that. The list is fetched
// anew on each call.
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

// Runs from the first module to the last, not in reverse: when a later module's hook runs, the
// earlier ones have already freed their data.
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

// Returns the first nonzero answer, or 0 when no module objects to the name.
int modules_LayerInUse(const char *name) {
  int message = 0;
  EachModule([&](const ModuleHooks &h) {
    // EachModule cannot stop early, so this test skips the remaining hooks: with answers 0, 7 and
    // 3 the result is 7 and the third hook is not called.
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

// The hooks share one const map, so each module reads the same numbers whatever its place in the
// list.
void modules_RecordsRenumbered(const int32_t *map, int32_t oldCount) {
  EachModule([&](const ModuleHooks &h) {
    if (h.recordsRenumbered)
      h.recordsRenumbered(map, oldCount);
  });
}

void modules_RecordReplaced(int32_t from, int32_t to) {
  EachModule([&](const ModuleHooks &h) {
    if (h.recordReplaced)
      h.recordReplaced(from, to);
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
    // Once a module has answered nonzero, later ones are not asked and cannot overwrite the
    // answer.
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

// Without the hook *error is not written, so the caller has to set it beforehand. The same holds
// for modules_TriangulateLayer and modules_SetInsertName.
void modules_TableTagText(int32_t table, int entry, double viewScale, int side, int makeText,
                          int32_t *error) {
  if (auto f = Service(&ModuleHooks::tableTagText))
    f(table, entry, viewScale, side, makeText, error);
}

// Unlike the other services with an error output, a missing hook is reported here as *error = 1,
// so `error` must not be null; params and w are then left untouched.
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

// ini_ReadEngineSettings calls this on every read, and on a full start before it allocates the
// record table, so the hook must not count on records being there.
void modules_MacroDebugLevel(int level) {
  if (auto f = Service(&ModuleHooks::macroDebugLevel))
    f(level);
}

int modules_AlignmentHasRecord(int index) {
  auto f = Service(&ModuleHooks::alignmentHasRecord);
  return f ? f(index) : 0;
}

// 0.0 means there is no hook as well as whatever the hook means by it; a caller that divides by
// the factor must test it first. extents is then unchanged.
double modules_RoadViewFactor(int view, GEO_Rect *extents) {
  auto f = Service(&ModuleHooks::roadViewFactor);
  return f ? f(view, extents) : 0.0;
}

void modules_SetInsertName(int32_t record, const char *name, int32_t *error) {
  if (auto f = Service(&ModuleHooks::setInsertName))
    f(record, name, error);
}

// Without the hook `pick` stays as the caller prepared it.
void modules_InsertInWindow(int32_t insert, double px, double py, int options,
                            const GEO_Rect &window, double tolerance, SelPick &pick) {
  if (auto f = Service(&ModuleHooks::insertInWindow))
    f(insert, px, py, options, window, tolerance, pick);
}

// Without the hook the answer is 0, not the `pen` passed in.
int modules_RecordPen(int output, int penMap, int32_t record, int highlighted, int colour,
                      int layer, int pen) {
  auto f = Service(&ModuleHooks::recordPen);
  return f ? f(output, penMap, record, highlighted, colour, layer, pen) : 0;
}

// Has no result to show whether a hook ran, so the caller should give the outputs their "nothing
// found" values first.
void modules_RoadViewPick(double x, double y, double z, double halfX, double halfY, int view,
                          int32_t *record, int32_t *span, int32_t *kind, double *outX, double *outY,
                          double *outZ) {
  if (auto f = Service(&ModuleHooks::roadViewPick))
    f(x, y, z, halfX, halfY, view, record, span, kind, outX, outY, outZ);
}

// Without the hook only *inside and *z are set; start, second, third and duplicate keep their old
// values, so look at *inside before using them.
void modules_LocateOnModel(const double xy[2], int32_t *start, int32_t *second, int32_t *third,
                           int32_t *duplicate, int32_t *inside, double *z) {
  if (auto f = Service(&ModuleHooks::locateOnModel)) {
    f(xy, start, second, third, duplicate, inside, z);
    // Returns here so that the fallback values below do not overwrite the hook's results.
    return;
  }
  *inside = 0;
  *z = corvex::kUnsetValue;
}

// The fallback is 1, not the 0 of most services, and station and zone stay unwritten.
// modules_HalStationToLength does the same with its length.
int modules_HalLengthToStation(int hal, double length, double *station, int *zone) {
  auto f = Service(&ModuleHooks::halLengthToStation);
  return f ? f(hal, length, station, zone) : 1;
}

int modules_HalStationToLength(int hal, double station, int zone, double *length) {
  auto f = Service(&ModuleHooks::halStationToLength);
  return f ? f(hal, station, zone, length) : 1;
}

// A missing hook gives 0.0, which cannot be told from a real offset of zero.
double modules_HalOffsetAtLength(int hal, double length) {
  auto f = Service(&ModuleHooks::halOffsetAtLength);
  return f ? f(hal, length) : 0.0;
}

// The fallback still ends the text, so the caller can use it as an empty string; the buffer needs
// room for at least one character.
int modules_HalFormatStation(double length, int hal, int plainDistance, char *text) {
  if (auto f = Service(&ModuleHooks::halFormatStation))
    return f(length, hal, plainDistance, text);
  *text = '\0';
  return 0;
}

// 0 without the hook, so a loop over the equations simply does not run.
int modules_HalEquationCount(int hal) {
  auto f = Service(&ModuleHooks::halEquationCount);
  return f ? f(hal) : 0;
}

int modules_HalStationEquation(int hal, int n, double *back, double *ahead, int *direction) {
  auto f = Service(&ModuleHooks::halStationEquation);
  return f ? f(hal, n, back, ahead, direction) : 0;
}

int modules_HalLocatePoint(const GEO_Point &point, int hal, double *offset, double *station,
                           int *zone) {
  auto f = Service(&ModuleHooks::halLocatePoint);
  return f ? f(point, hal, offset, station, zone) : 0;
}

// On the fallback 0 none of the outputs, name included, has been written.
int modules_HalGet(int index, char *name, int32_t *record, int *offsetCount, int *equationCount,
                   double *startStation) {
  auto f = Service(&ModuleHooks::halGet);
  return f ? f(index, name, record, offsetCount, equationCount, startStation) : 0;
}

// As with modules_HalOffsetAtLength, 0.0 may be a real value or a missing hook.
double modules_ValOffsetAtStation(int val, int hal, double station, int zone) {
  auto f = Service(&ModuleHooks::valOffsetAtStation);
  return f ? f(val, hal, station, zone) : 0.0;
}
