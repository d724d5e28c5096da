// Layer and layer-list exports.
#include <cstring>
#include <string>

#include "core/runtime/chk.h"
#include "core/file/dn_db.h"
#include "core/runtime/host.h"
#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/runtime/str.h"
#include "corvex.h"

using namespace corvex;

namespace {

// Gives outside callers a C interface to the layer table and layer lists. Each function runs its
// body inside Export, ExportNotify or ExportNotifyDirty, checks its arguments there and passes the
// work to the layer_ and layerlist_ functions or to the table itself. Results are mostly 0 for
// done, -1 for a layer, list or name that does not fit, and kRefused for unusable arguments.
// Indexes shift when a lower layer or list is deleted, so callers must look them up again after a
// deletion.
constexpr char kModule[] = "dn_db";
// Longest filter text DN_SetLayerFilter keeps. With its terminator such a text takes 128 bytes of
// the buffer given to DN_GetLayerFilter.
constexpr std::size_t kFilterTextMax = 127;

// Sixteen characters fill the name field exactly; an empty name passes, null does not.
bool NameFits(const char *name) { return name && std::strlen(name) <= 16; }

LayerEntry *Entry(int index) {
  return layer_IsValid(index) ? &layer_Table()->entries[static_cast<std::size_t>(index)]
                              : nullptr;
}

} // namespace

extern "C" {

CORVEX_API int DN_NumLayers(int32_t *count) {
  return Export([&] {
    if (!count)
      return kRefused;
    *count = layer_Count();
    return 0;
  });
}

// The index is set to -1 before the name is tested, so a refused name does not leave a stale value
// behind.
CORVEX_API int DN_GetLayerIndex(const char *name, int32_t *index) {
  return Export([&] {
    if (!index)
      return kRefused;
    *index = -1;
    if (!NameFits(name))
      return -1;
    *index = layer_Find(name);
    return *index < 0 ? -1 : 0;
  });
}

// The buffer must hold 17 bytes. For an invalid index it is emptied and the result is -1.
CORVEX_API int DN_GetLayerName(int32_t index, char *name) {
  return Export([&] {
    if (!name)
      return kRefused;
    layer_GetName(index, name);
    return layer_IsValid(index) ? 0 : -1;
  });
}

CORVEX_API int DN_GetCurrentLayer(char *name) {
  return Export([&] {
    if (!name)
      return kRefused;
    layer_GetName(layer_Table()->currentLayer, name);
    return 0;
  });
}

CORVEX_API int DN_SetCurrentLayer(const char *name) {
  return ExportNotify(0, [&] {
    if (!NameFits(name))
      return -1;
    int k = layer_Find(name);
    if (k < 0)
      return -1;
    layer_Table()->currentLayer = k;
    return 0;
  });
}

CORVEX_API int DN_GetLayerInfo(int32_t index, double *worldX, double *worldY, int32_t *colour,
                               int32_t *pointColour, int32_t *linetype, int32_t *linked,
                               int32_t *on, int32_t *lockState, int32_t *selectable,
                               int32_t *hasTerrain, int32_t *pen) {
  return Export([&] {
    // The index is tested before the pointers, so an invalid index gives -1 even with null
    // outputs. Neither failure writes anything.
    const LayerEntry *e = Entry(index);
    if (!e)
      return -1;
    if (!worldX || !worldY || !colour || !pointColour || !linetype || !linked || !on ||
        !lockState || !selectable || !hasTerrain || !pen)
      return kRefused;
    *worldX = e->worldX;
    *worldY = e->worldY;
    *colour = e->colour;
    *pointColour = e->pointColour;
    *linetype = e->linetype;
    *linked = (e->flags & layerbit::kLinked) ? 1 : 0;
    *on = (e->flags & layerbit::kOn) ? 1 : 0;
    *lockState = (e->flags & layerbit::kLockMask) >> 3;
    *selectable = (e->flags & layerbit::kSelectable) ? 1 : 0;
    *hasTerrain = (e->flags & layerbit::kHasTerrain) ? 1 : 0;
    *pen = e->pen;
    return 0;
  });
}

CORVEX_API int DN_SetLayerInfo(double worldX, double worldY, int32_t index, int32_t colour,
                               int32_t pointColour, int32_t linetype, int32_t linked,
                               int32_t on, int32_t lockState, int32_t selectable,
                               int32_t marked, int32_t pen) {
  return ExportNotify(13, [&] {
    if (!Entry(index))
      return -1;
    notify_Raise(13);
    // Records of the plan view follow the offset (with undo images; a move marks dirty).
    layer_SetWorldOffset(index, worldX, worldY);
    // layer_SetWorldOffset has already stored the offset, so the remaining fields are written
    // here.
    LayerEntry *e = Entry(index);
    e->colour = static_cast<uint8_t>(colour);
    e->pointColour = static_cast<uint8_t>(pointColour);
    e->linetype = static_cast<uint8_t>(linetype);
    e->pen = static_cast<uint8_t>(pen);
    // The by-layer, terrain and pen-shift bits are kept. Unlike in layer_Set, the filter mark is
    // set from an argument.
    uint16_t f = e->flags & static_cast<uint16_t>(~(layerbit::kMarked | layerbit::kLinked |
                                                    layerbit::kOn | layerbit::kLockMask |
                                                    layerbit::kSelectable));
    if (marked)
      f |= layerbit::kMarked;
    if (linked)
      f |= layerbit::kLinked;
    if (on)
      f |= layerbit::kOn;
    if (selectable)
      f |= layerbit::kSelectable;
    // Two bits are kept: lockState 5 counts as 1 and is stored as 8.
    f |= static_cast<uint16_t>((lockState & 3) << 3);
    e->flags = f;
    return 0;
  });
}

CORVEX_API int DN_GetLayerByLayerStatus(int32_t index, int32_t *colour, int32_t *pointColour,
                                        int32_t *linetype) {
  return Export([&] {
    if (!layer_IsValid(index))
      return -1;
    if (!colour || !pointColour || !linetype)
      return kRefused;
    int c = 0, p = 0, l = 0;
    layer_GetByLayerFlags(index, &c, &p, &l);
    *colour = c;
    *pointColour = p;
    *linetype = l;
    return 0;
  });
}

CORVEX_API int DN_PutLayerByLayerStatus(int32_t index, int32_t colour, int32_t pointColour,
                                        int32_t linetype) {
  return Export([&] {
    if (!layer_IsValid(index))
      return -1;
    layer_SetByLayerFlags(index, colour, pointColour, linetype);
    return 0;
  });
}

// The caller's buffer is trimmed and, when the rename goes through, upper-cased in place.
CORVEX_API int DN_SetLayerName(int32_t index, char *name) {
  return ExportNotifyDirty(0, [&] {
    if (!layer_IsValid(index) || !name)
      return -1;
    str_Trim(name);
    char current[17];
    layer_GetName(index, current);
    // A name that differs from the stored one in case alone is no change, so modules are not told
    // of a rename.
    if (strcasecmp(current, name) == 0 && std::strlen(name) <= 16)
      return 0;
    // Names must stay unique because layer_Find returns the first match, which would hide the
    // second layer.
    int other = layer_Find(name);
    if (other >= 0 && other != index)
      return -1;
    layer_SetName(index, name, 1);
    return 0;
  });
}

CORVEX_API int DN_NewLayer(int32_t colour, int32_t pointColour, int32_t linetype, int32_t on,
                           int32_t lockState, int32_t selectable, int32_t pen, const char *name,
                           int32_t *index) {
  return ExportNotifyDirty(0, [&] {
    // An existing name is refused here, since layer_Add would otherwise return that layer's index
    // instead of making a new one.
    if (!index || !name || !*name || std::strlen(name) > 16 || layer_Find(name) >= 0 ||
        !chk_IsColorIndex(colour) || !chk_IsColorIndex(pointColour) ||
        !chk_IsLinetypeIndex(linetype))
      return kRefused;
    int32_t error = 0;
    *index = layer_Add(name, colour, pointColour, linetype, selectable, lockState, on, pen,
                       &error);
    return ReportCode(error, kModule, __LINE__);
  });
}

CORVEX_API int DN_DeleteLayer(int32_t index) {
  return ExportNotifyDirty(0, [&] {
    if (!layer_IsValid(index))
      return kRefused;
    // Layer 0, a locked layer and one still in use pass the index test above; layer_Delete refuses
    // them, shows the message and sets the error reported here.
    int32_t error = 0;
    layer_Delete(index, &error);
    return ReportCode(error, kModule, __LINE__);
  });
}

CORVEX_API int DN_DeleteObjectsOnLayer(int32_t view, int32_t layer) {
  return Export([&] {
    // The lock is tested here with its message because layer_DeleteObjects tests it silently.
    if (layer_IsLocked(layer, 1))
      return -1;
    return layer_DeleteObjects(view, layer);
  });
}

// Works through layer_World2Xy, so mode 1 subtracts the offset: x 1250 on a layer with worldX 1000
// gives 250.
CORVEX_API int DN_LayerXy2World(int32_t layer, int32_t mode, double x, double y, double *xOut,
                                double *yOut) {
  return Export([&] {
    if (!layer_IsValid(layer) || !xOut || !yOut)
      return kRefused;
    *xOut = x;
    *yOut = y;
    layer_World2Xy(layer, mode, xOut, yOut);
    return 0;
  });
}

// The reverse of DN_LayerXy2World: mode 1 adds the offset, so 250 becomes 1250.
CORVEX_API int DN_LayerWorld2Xy(int32_t layer, int32_t mode, double x, double y, double *xOut,
                                double *yOut) {
  return Export([&] {
    if (!layer_IsValid(layer) || !xOut || !yOut)
      return kRefused;
    *xOut = x;
    *yOut = y;
    layer_Xy2World(layer, mode, xOut, yOut);
    return 0;
  });
}

CORVEX_API int DN_GetLayerIsolate(int32_t *isolateOn, int32_t *isolatedLayer) {
  return Export([&] {
    if (!isolateOn || !isolatedLayer)
      return kRefused;
    *isolateOn = layer_Table()->isolateOn;
    *isolatedLayer = layer_Table()->isolatedLayer;
    return 0;
  });
}

// Both values are stored as given. With isolateOn nonzero, layer_Shows hides each layer of the
// table except isolatedLayer.
CORVEX_API int DN_SetLayerIsolate(int32_t isolateOn, int32_t isolatedLayer) {
  return ExportNotify(0, [&] {
    layer_Table()->isolateOn = isolateOn;
    layer_Table()->isolatedLayer = isolatedLayer;
    return 0;
  });
}

CORVEX_API int DN_GetLayerFilter(int32_t *value1, int32_t *value2, int32_t *value3,
                                 char *text) {
  return Export([&] {
    if (!text || !value1 || !value2 || !value3)
      return kRefused;
    const LayerTable *t = layer_Table();
    *value1 = t->filter[0];
    *value2 = t->filter[1];
    *value3 = t->filter[2];
    std::memcpy(text, t->filterText.c_str(), t->filterText.size() + 1);
    return 0;
  });
}

CORVEX_API int DN_SetLayerFilter(int32_t value1, int32_t value2, int32_t value3,
                                 const char *text) {
  return ExportNotifyDirty(0, [&] {
    LayerTable *t = layer_Table();
    t->filter[0] = value1;
    t->filter[1] = value2;
    t->filter[2] = value3;
    // A null text clears the filter text, and a longer one is cut to 127 characters.
    t->filterText.assign(text ? text : "", text ? strnlen(text, kFilterTextMax) : 0);
    return 0;
  });
}

// Changes no layer reference: it replaces the select 1 set with the group's members on this view
// and layer and reports how many there are.
CORVEX_API int DN_OverwriteLayerRef(int32_t view, int32_t layer, int32_t groupRecord,
                                    int32_t *count) {
  return Export([&] {
    if (!layer_IsValid(layer) || !count)
      return kRefused;
    *count = layer_SelectRecords(view, layer, groupRecord);
    return 0;
  });
}

CORVEX_API int DN_NumLayerLists(int32_t *count) {
  return Export([&] {
    if (!count)
      return kRefused;
    *count = layerlist_Count();
    return 0;
  });
}

CORVEX_API int DN_GetLayerListInfo(int32_t index, int32_t *size, char *name) {
  return Export([&] { return layerlist_Get(index, size, name) == 0 ? 0 : -1; });
}

CORVEX_API int DN_SetLayerListName(int32_t index, const char *name) {
  return ExportNotify(0, [&] {
    // Longer names are refused: a cut name could clash with another list's.
    if (!NameFits(name))
      return -1;
    return layerlist_SetName(index, name) == 0 ? 0 : -1;
  });
}

// Returns 0 even when no list has the name; *index is then -1, so callers must test it.
CORVEX_API int DN_GetLayerListIndex(const char *name, int32_t *index) {
  return Export([&] {
    if (!index)
      return kRefused;
    *index = layerlist_Find(name);
    return 0;
  });
}

// A list shorter than size is not reported, so callers need the length from DN_GetLayerListInfo to
// know how many bytes were written.
CORVEX_API int DN_GetLayerList(int32_t index, int32_t size, uint8_t *bytes) {
  return Export([&] { return layerlist_GetData(index, size, bytes) == 0 ? 0 : -1; });
}

// Creates the list or replaces the data of the one with this name. A size of 0 with null data is
// accepted and stores an empty list.
CORVEX_API int DN_SetLayerList(int32_t size, const char *name, const uint8_t *data) {
  return ExportNotify(0, [&] {
    if (!NameFits(name) || size < 0 || (size > 0 && !data))
      return kRefused;
    int32_t error = 0;
    layerlist_Put(name, size, data, &error);
    return ReportCode(error, kModule, __LINE__);
  });
}

CORVEX_API int DN_DeleteLayerList(int32_t index) {
  return Export([&] { return layerlist_Delete(index) == 0 ? 0 : -1; });
}

} // extern "C"
