// Exports of the road tables: roads, roadways and their design criteria, surfaces,
// materials, design warnings, the road settings, stations between a road's alignments and
// the host's Wendrel list of the road views.
#include <cctype>
#include <cstring>
#include <string>

#include "core/runtime/shell.h"
#include "core/file/dn_db.h"
#include "core/runtime/slot.h"
#include "corvex.h"
#include "roads/alignments.h"
#include "roads/module_blocks.h"
#include "roads/road_tables.h"
#include "roads/view_lists.h"

using namespace corvex;

namespace {

constexpr char kModule[] = "dn_rdjob";
// Does not count the terminator, so a host buffer for a description needs 256 bytes.
constexpr int kDescriptionChars = 255;

// Core functions return 1 or more for success, the exports 0: Ok(1) and Ok(2) give 0, while Ok(0)
// and Ok(-1) give -1.
int Ok(int coreResult) { return coreResult >= 1 ? 0 : -1; }

// Passes the result through, so it can wrap a return value: Dirty(Ok(1)) marks the database and
// returns 0, Dirty(Ok(0)) returns -1 and marks nothing.
int Dirty(int result) {
  if (result == 0)
    dn_db_MarkDirty();
  return result;
}

// A layer name upper-cased and cut to the characters a surface keeps.
std::string UpperLayer(const char *name) {
  // A null name gives an empty string. Callers copy the result with its terminator into fixed
  // fields, so those need room for kRoadNameChars + 1 bytes.
  std::string out;
  for (int i = 0; name && name[i] && i < kRoadNameChars; ++i)
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  return out;
}

// The source word's bits 0, 2, 3 and 4 from the export's kind and three flags.
uint32_t SourceBits(int32_t kind, int32_t flag2, int32_t flag3, int32_t flag4) {
  // Any nonzero argument counts as set, so a kind of 5 still gives only bit 0. With kind 1 and
  // flag3 set the word is 1 + 8 = 9. Bit 1 is never set here.
  return (kind ? 1u : 0u) | (flag2 ? 4u : 0u) | (flag3 ? 8u : 0u) | (flag4 ? 16u : 0u);
}

// The exports of the finders: the found flag and the index (the count when absent).
template <class Find> int FindExport(int32_t *found, int32_t *index, Find &&find) {
  // Absence is not an error: the result is 0 and the host must look at the found flag before it
  // uses the index.
  return Export([&] {
    if (!found || !index)
      return kRefused;
    int i = 0;
    *found = find(&i);
    *index = i;
    return 0;
  });
}

// A station carried between a road's HAL and a roadway's HAL by `locate`; always 0.
int LocateExport(void (*locate)(int, int, double, int, double *, int *), double station,
                 int32_t road, int32_t roadway, int32_t zone, double *outStation,
                 int32_t *outZone) {
  return Export([&] {
    if (!outStation || !outZone)
      return kRefused;
    // Starts as the caller's zone, which is handed back if locate does not change it. The station
    // has no such start value; locate writes it directly.
    int z = zone;
    locate(road, roadway, station, zone, outStation, &z);
    *outZone = z;
    return 0;
  });
}

// Valid indexes run from 0 to the count less one: with three materials 2 is kept, while 3 and -5
// become -1, the mark for no material.
int32_t MaterialOrNone(int32_t material) {
  return material >= 0 && material < road_NumberMaterials() ? material : -1;
}

} // namespace

extern "C" {

// ---- Roads

CORVEX_API int DN_GetNumberRoad(int32_t *count) {
  return ExportValue(count, [&] { return road_GetNumberRoad(); });
}

CORVEX_API int DN_GetCurrentRoad(int32_t *index) {
  return ExportValue(index, [&] { return road_GetCurrentRoad(); });
}

CORVEX_API int DN_SetCurrentRoad(const char *name, int32_t *index) {
  return Export([&] {
    if (!index)
      return kRefused;
    *index = 0;
    // An unknown name leaves the current road and the database mark alone, and the index goes out
    // as 0.
    if (road_SetCurrentRoad(name)) {
      *index = road_GetCurrentRoad();
      dn_db_MarkDirty();
    }
    return 0;
  });
}

CORVEX_API int DN_FindNameRoad(const char *name, int32_t *hal, int32_t *index) {
  return Export([&] {
    if (!hal || !index)
      return kRefused;
    int i = -1;
    // The index is forced to -1 for an unknown name, whatever the finder left in i.
    const int found = road_FindNameRoad(name, &i);
    *index = found ? i : -1;
    int roadways = 0, sections = 0, skips = 0, h = -1;
    // Only the HAL is wanted, so name and description are passed as null and the counts are
    // dropped. For an unknown road the index is -1, and the HAL keeps its start value of -1 unless
    // road_GetRoad changes it.
    road_GetRoad(*index, nullptr, nullptr, &h, &roadways, &sections, &skips);
    *hal = h;
    return 0;
  });
}

CORVEX_API int DN_GetRoad(int32_t index, char *name, char *description, int32_t *hal,
                          int32_t *roadways, int32_t *sections, int32_t *skips,
                          int32_t *result) {
  return Export([&] {
    if (!name || !description || !hal || !roadways || !sections || !skips || !result)
      return kRefused;
    // The description is fetched as a string because it may be longer than what the host gets. It
    // is cut to 255 characters and terminated: a text of 400 arrives as its first 255.
    std::string text;
    int h = -1, w = 0, x = 0, k = 0;
    *result = road_GetRoad(index, name, &text, &h, &w, &x, &k);
    const std::size_t n = std::min<std::size_t>(text.size(), kDescriptionChars);
    std::memcpy(description, text.data(), n);
    description[n] = '\0';
    *hal = h;
    *roadways = w;
    *sections = x;
    *skips = k;
    return 0;
  });
}

CORVEX_API int DN_SaveRoad(const char *name, const char *description, int32_t hal,
                           int32_t *saved, int32_t *index) {
  return Export([&] {
    if (!saved || !index)
      return kRefused;
    int i = -1;
    int32_t error = 0;
    *saved = road_SaveRoad(name, description, hal, &i, &error);
    *index = i;
    // The index decides about the mark, not the error code, so a road that was stored is marked
    // even if an error is reported next.
    if (i >= 0)
      dn_db_MarkDirty();
    // The saved flag and the index are already set at this point, so the host has them even when
    // the call ends in a reported error.
    if (error)
      return ReportCode(1, kModule, __LINE__);
    return 0;
  });
}

CORVEX_API int DN_EditRoad(int32_t index, int32_t hal, const char *name,
                           const char *description) {
  return Export([&] {
    // The check returns nonzero for a bad index, the opposite of the finders, where nonzero means
    // found.
    if (road_CheckRoadIndex(index))
      return -1;
    int32_t error = 0;
    road_EditRoad(index, name, description, hal, &error);
    // Marked before the error is looked at, so an edit that reports an error leaves the database
    // marked too.
    dn_db_MarkDirty();
    return error ? ReportCode(1, kModule, __LINE__) : 0;
  });
}

CORVEX_API int DN_DeleteRoad(int32_t index, int32_t *result) {
  return Export([&] {
    if (!result)
      return kRefused;
    *result = road_DeleteRoad(index);
    // The return value stays 0 when nothing was deleted; the outcome is in the result.
    if (*result)
      dn_db_MarkDirty();
    return 0;
  });
}

// ---- Roadways

CORVEX_API int DN_GetNumberRoadway(int32_t road, int32_t *count) {
  return ExportValue(count, [&] { return road_GetNumberRoadway(road); });
}

CORVEX_API int DN_GetCurrentRoadway(int32_t *index) {
  return ExportValue(index, [&] { return road_GetCurrentRoadway(); });
}

CORVEX_API int DN_SetCurrentRoadway(int32_t index, int32_t *result) {
  return Export([&] {
    if (!result)
      return kRefused;
    const int road = road_GetCurrentRoad();
    *result = road_CheckRoadwayIndex(road, index) ? 0 : 1;
    if (*result)
      road_Get()->roads[static_cast<std::size_t>(road)].currentRoadway = index;
    dn_db_MarkDirty();
    return 0;
  });
}

CORVEX_API int DN_GetRoadwayIndex(int32_t road, const char *name, int32_t *found,
                                  int32_t *index) {
  // The name is looked up within the given road only, so the index means nothing for another road.
  return FindExport(found, index, [&](int *i) { return road_GetRoadwayIndex(road, name, i); });
}

CORVEX_API int DN_GetRoadway(int32_t road, int32_t roadway, int32_t *hal, int32_t *val,
                             int32_t *templates0, int32_t *templates1, int32_t *supers,
                             char *name) {
  return Export([&] {
    if (!hal || !val || !templates0 || !templates1 || !supers || !name)
      return kRefused;
    // These start values reach the host when the roadway does not exist: unless the core changes
    // them, both alignments are -1 and the counts 0, with a return value of -1.
    int h = -1, v = -1, t0 = 0, t1 = 0, s = 0;
    // The core hands back supers before the two template counts, unlike the order of this export's
    // parameters.
    const int found = road_GetRoadway(road, roadway, name, &h, &v, &s, &t0, &t1);
    *hal = h;
    *val = v;
    *templates0 = t0;
    *templates1 = t1;
    *supers = s;
    return Ok(found);
  });
}

CORVEX_API int DN_SaveRoadway(int32_t road, int32_t roadway, int32_t hal, int32_t val,
                              const char *name, int32_t *result) {
  return Export([&] {
    if (!result)
      return kRefused;
    // An index that passes the check means edit this roadway in place; one that fails it means add
    // a new roadway. The index of a new one is not handed out, so the host has to look it up by
    // name.
    if (!road_CheckRoadwayIndex(road, roadway)) {
      road_EditRoadway(road, roadway, name, hal, val);
      *result = 1;
      return Dirty(0);
    }
    int index = -1;
    int32_t error = 0;
    *result = road_SaveRoadway(road, name, hal, val, &index, &error);
    // The raw core result goes to the host, while the return value and the database mark follow
    // from whether it is at least 1.
    return Dirty(Ok(*result));
  });
}

CORVEX_API int DN_DeleteRoadway(int32_t road, int32_t roadway, int32_t *result) {
  return Export([&] {
    if (!result)
      return kRefused;
    *result = road_DeleteRoadway(road, roadway);
    if (*result)
      dn_db_MarkDirty();
    return 0;
  });
}

CORVEX_API int DN_GetRoadwayDesignCriteria(int32_t road, int32_t roadway, int32_t *c1,
                                           int32_t *c2, int32_t *c3, int32_t *c4, char *file) {
  return Export([&] {
    if (!c1 || !c2 || !c3 || !c4 || !file)
      return kRefused;
    // Must come before the lookup, because the vectors are indexed without a check of their own.
    if (road_CheckRoadwayIndex(road, roadway))
      return -1;
    const Roadway &w = road_Get()->roads[static_cast<std::size_t>(road)]
                           .roadways[static_cast<std::size_t>(roadway)];
    int32_t *out[4] = {c1, c2, c3, c4};
    for (int k = 0; k < 4; ++k)
      *out[k] = w.criteria[k];
    // The whole field is copied, not just the text in it, so the host's buffer must be as large as
    // designTable even for a short name.
    std::memcpy(file, w.designTable, sizeof w.designTable);
    return 0;
  });
}

CORVEX_API int DN_SetRoadwayDesignCriteria(int32_t road, int32_t roadway, int32_t c1,
                                           int32_t c2, int32_t c3, int32_t c4,
                                           const char *file) {
  return Export([&] {
    if (road_CheckRoadwayIndex(road, roadway))
      return -1;
    Roadway &w = road_Get()->roads[static_cast<std::size_t>(road)]
                     .roadways[static_cast<std::size_t>(roadway)];
    const int32_t in[4] = {c1, c2, c3, c4};
    // The criteria are kept in 16 bits, so only values from -32768 to 32767 come back unchanged.
    for (int k = 0; k < 4; ++k)
      w.criteria[k] = static_cast<int16_t>(in[k]);
    // Clearing first keeps the last byte zero, which strncpy does not write, so a name that is too
    // long is cut but still terminated. A null file simply empties the name.
    std::memset(w.designTable, 0, sizeof w.designTable);
    if (file)
      std::strncpy(w.designTable, file, sizeof w.designTable - 1);
    return 0;
  });
}

CORVEX_API int DN_LocateStationRoad(double station, int32_t road, int32_t roadway,
                                    int32_t zone, double *outStation, int32_t *outZone) {
  return LocateExport(road_LocateStationRoad, station, road, roadway, zone, outStation, outZone);
}

CORVEX_API int DN_LocateStationRoadway(double station, int32_t road, int32_t roadway,
                                       int32_t zone, double *outStation, int32_t *outZone) {
  return LocateExport(road_LocateStationRoadway, station, road, roadway, zone, outStation,
                      outZone);
}

// ---- Surfaces

CORVEX_API int DN_GetNumberSurfaces(int32_t road, int32_t *count) {
  return ExportValue(count, [&] { return road_GetNumberSurfaces(road); });
}

CORVEX_API int DN_GetSurfaceIndex(int32_t road, const char *layer, int32_t *found,
                                  int32_t *index) {
  return FindExport(found, index, [&](int *i) {
    // Surfaces are saved under upper-case names, so the name sought is converted the same way and
    // "topsoil" finds "TOPSOIL". The temporary string lives until the call returns, which keeps
    // its c_str valid.
    return road_GetSurfaceIndex(road, UpperLayer(layer).c_str(), i);
  });
}

CORVEX_API int DN_GetSurface(int32_t road, int32_t surface, int32_t *kind, int32_t *flag2,
                             int32_t *flag3, int32_t *flag4, int32_t *material, char *layer) {
  return Export([&] {
    if (!kind || !flag2 || !flag3 || !flag4 || !material || !layer)
      return kRefused;
    RoadSurface s;
    // A missing surface returns -1 before any output is written. Otherwise the flags are unpacked
    // from the word that SourceBits builds: 13 is 8 + 4 + 1, so flag2 and flag3 are 1 and flag4 is
    // 0.
    if (!road_GetSurface(road, surface, &s))
      return -1;
    *kind = static_cast<int32_t>(s.sourceFlags & kSurfaceKindMask);
    *flag2 = (s.sourceFlags >> 2) & 1;
    *flag3 = (s.sourceFlags >> 3) & 1;
    *flag4 = (s.sourceFlags >> 4) & 1;
    *material = s.sourceValue;
    // Converted again on the way out, so a name stored in lower case by some other route also
    // reaches the host in upper case.
    const std::string upper = UpperLayer(s.layer);
    std::memcpy(layer, upper.c_str(), upper.size() + 1);
    return 0;
  });
}

CORVEX_API int DN_SaveSurface(int32_t road, int32_t position, int32_t kind, int32_t flag2,
                              int32_t flag3, int32_t flag4, int32_t material,
                              const char *layer, int32_t *index) {
  return Export([&] {
    if (!index)
      return kRefused;
    const std::string upper = UpperLayer(layer);
    int existing = 0;
    // Layer names are unique within a road. A name already in use is refused before anything is
    // built, and the host's index is not written.
    if (road_GetSurfaceIndex(road, upper.c_str(), &existing))
      return -1;
    RoadSurface s;
    s.sourceFlags = SourceBits(kind, flag2, flag3, flag4);
    // An index that names no existing material is stored as -1 rather than refused.
    s.sourceValue = MaterialOrNone(material);
    std::memcpy(s.layer, upper.c_str(), upper.size() + 1);
    int at = -1;
    int32_t error = 0;
    const int saved = road_SaveSurface(road, position, s, &at, &error);
    *index = at;
    return Dirty(Ok(saved));
  });
}

CORVEX_API int DN_EditSurface(int32_t road, int32_t surface, int32_t kind, int32_t flag2,
                              int32_t flag3, int32_t flag4, int32_t material,
                              const char *layer) {
  return Export([&] {
    const std::string upper = UpperLayer(layer);
    int other = 0;
    RoadSurface s;
    // The surface may keep its own name, so the name is a conflict only if it belongs to another
    // index. The second half loads the stored surface into s, which the lines below then change.
    if ((road_GetSurfaceIndex(road, upper.c_str(), &other) && other != surface) ||
        !road_GetSurface(road, surface, &s))
      return -1;
    // Only the five low bits are replaced; the higher ones keep what was stored. With 0x65 stored,
    // kind 1 and flag3 set, the word becomes 0x60 | 0x09 = 0x69.
    s.sourceFlags = (s.sourceFlags & ~0x1Fu) | SourceBits(kind, flag2, flag3, flag4);
    s.sourceValue = MaterialOrNone(material);
    // The field still holds the old name, so it is cleared first; otherwise the end of a longer
    // one would remain behind the new terminator.
    std::memset(s.layer, 0, sizeof s.layer);
    std::memcpy(s.layer, upper.c_str(), upper.size() + 1);
    return Dirty(Ok(road_EditSurface(road, surface, s)));
  });
}

CORVEX_API int DN_DeleteSurface(int32_t road, int32_t surface, int32_t *result) {
  return Export([&] {
    if (!result)
      return kRefused;
    *result = road_DeleteSurface(road, surface);
    // The core's own result is handed out as well, so the host sees it even when the return value
    // is -1.
    return Dirty(Ok(*result));
  });
}

CORVEX_API int DN_MoveSurface(int32_t road, int32_t from, int32_t to) {
  return Export([&] {
    // No outcome is taken from the move, so the call returns 0 and marks the database whatever the
    // two positions were.
    road_MoveSurface(road, from, to);
    return Dirty(0);
  });
}

// ---- Materials

CORVEX_API int DN_NumberMaterials(int32_t *count) {
  return ExportValue(count, [&] { return road_NumberMaterials(); });
}

CORVEX_API int DN_FindMaterial(const char *name, int32_t *index, int32_t *found) {
  // The host passes index before found here, the reverse of DN_GetSurfaceIndex, so the two are
  // swapped for FindExport.
  return FindExport(found, index, [&](int *i) { return road_FindMaterial(name, i); });
}

CORVEX_API int DN_SaveMaterial(double factor, int32_t flag0, int32_t flag1, int32_t colour,
                               const char *name, int32_t *index, int32_t *error) {
  return Export([&] {
    if (!index || !error)
      return kRefused;
    int i = -1;
    // The error code is written straight into the host's variable, while the index starts at -1
    // and stays there if the core sets none.
    const int saved = road_SaveMaterial(name, factor, flag0, flag1, colour, &i, error);
    *index = i;
    return Dirty(Ok(saved));
  });
}

CORVEX_API int DN_EditMaterial(double factor, int32_t index, int32_t flag0, int32_t flag1,
                               int32_t colour, const char *name) {
  return Export([&] {
    // No success is checked, so the database is marked even if the index matched nothing.
    road_EditMaterial(index, name, factor, flag0, flag1, colour);
    return Dirty(0);
  });
}

CORVEX_API int DN_GetMaterial(int32_t index, double *factor, int32_t *flag0, int32_t *flag1,
                              int32_t *colour, char *name) {
  return Export([&] {
    if (!factor || !flag0 || !flag1 || !colour || !name)
      return kRefused;
    int f0 = 0, f1 = 0, c = 0;
    // The factor and the name are written directly by the core. The flags and the colour pass
    // through locals, so for a missing material they go out as 0 unless the core sets them, along
    // with a return value of -1.
    const int found = road_GetMaterial(index, name, factor, &f0, &f1, &c);
    *flag0 = f0;
    *flag1 = f1;
    *colour = c;
    return found ? 0 : -1;
  });
}

CORVEX_API int DN_DeleteMaterial(int32_t index) {
  // The mark is set only if the core confirms the deletion.
  return Export([&] { return Dirty(Ok(road_DeleteMaterial(index))); });
}

// ---- Design warnings

CORVEX_API int DN_NumberRoadsWarnings(int32_t *count) {
  return ExportValue(count, [&] { return road_GetNumberWarnings(); });
}

CORVEX_API int DN_GetRoadsWarning(int32_t index, double *station, double *value1,
                                  double *value2, int32_t *code, int32_t *kind,
                                  int32_t detail[16]) {
  return Export([&] {
    if (!station || !value1 || !value2 || !code || !kind || !detail)
      return kRefused;
    // A null pointer means there is no warning with this index, and the host's variables are then
    // left alone.
    const DesignWarning *w = road_GetWarning(index);
    if (!w)
      return -1;
    *station = w->station;
    *value1 = w->value1;
    *value2 = w->value2;
    *code = w->code;
    *kind = w->kind;
    // The size must come from the stored array: the parameter detail is only a pointer despite its
    // [16], so its own sizeof would give the size of a pointer.
    std::memcpy(detail, w->detail, sizeof w->detail);
    return 0;
  });
}

CORVEX_API int DN_DeleteRoadsWarnings(void) {
  return Export([&] {
    road_DeleteWarnings();
    return 0;
  });
}

// ---- Road settings

CORVEX_API int DN_SetRoadsSettings(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                                   int32_t a6, int32_t a7, int32_t a8, int32_t a9, int32_t a10,
                                   int32_t a11, int32_t a12, int32_t a13, int32_t a14,
                                   int32_t a15, int32_t a16, int32_t a17, int32_t a18,
                                   int32_t a19) {
  return Export([&] {
    // Position is the only link between argument and setting: a1 is values[0] and a19 is
    // values[18]. DN_GetRoadsSettings uses the same order, so what it returns can be passed back
    // here.
    const int32_t values[19] = {a1,  a2,  a3,  a4,  a5,  a6,  a7,  a8,  a9, a10,
                                a11, a12, a13, a14, a15, a16, a17, a18, a19};
    road_SetSettings(values);
    return Dirty(0);
  });
}

CORVEX_API int DN_GetRoadsSettings(int32_t *a1, int32_t *a2, int32_t *a3, int32_t *a4,
                                   int32_t *a5, int32_t *a6, int32_t *a7, int32_t *a8,
                                   int32_t *a9, int32_t *a10, int32_t *a11, int32_t *a12,
                                   int32_t *a13, int32_t *a14, int32_t *a15, int32_t *a16,
                                   int32_t *a17, int32_t *a18, int32_t *a19) {
  return Export([&] {
    int32_t *out[19] = {a1,  a2,  a3,  a4,  a5,  a6,  a7,  a8,  a9, a10,
                        a11, a12, a13, a14, a15, a16, a17, a18, a19};
    // All nineteen pointers are checked before any is written, so the host gets either the
    // complete set or nothing.
    for (int32_t *p : out)
      if (!p)
        return kRefused;
    int32_t values[19];
    road_GetSettings(values);
    for (int k = 0; k < 19; ++k)
      *out[k] = values[k];
    return 0;
  });
}

// ---- The road views' Wendrel list

CORVEX_API int DN_SetCurrPoly(struct Wendrel *wendrels, int32_t count) {
  return Export([&] {
    // The list serves the road views and this export does not mark the database as changed.
    dn_roads_SetViewWendrels(wendrels, count);
    return 0;
  });
}

} // extern "C"
