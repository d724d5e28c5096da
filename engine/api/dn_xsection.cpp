// Exports of the open cross-section list, the surface sections at a station, saved sections,
// the record's volume tables and design warnings, and the cross-section view.
#include <cstring>

#include "core/runtime/shell.h"
#include "core/file/dn_db.h"
#include "corvex.h"
#include "roads/road_tables.h"
#include "roads/xs_design.h"
#include "roads/xsection.h"

using namespace corvex;

namespace {

// Lets the host open the cross-section list, find or compute the section at a station, and then
// read, edit, save or delete it. The caller supplies the Xsection; DN_GetXsection and
// DN_GetXDesign pass it on to be filled, and the roadway, volume and point exports then work on
// that same object. Surface and line pointers given out lead into its storage, so they hold only
// while it exists and its containers are not refilled. Design warnings are read from the shared
// road state instead.
constexpr int kWarningCodesOut = 25;

// Makes an output optional: null is skipped, and other values are converted to the caller's type.
template <class T, class V> void Put(T *out, V value) {
  if (out)
    *out = static_cast<T>(value);
}

// The full count and at most 25 codes of the design warnings.
void PutWarnings(int32_t *count, int32_t *codes) {
  const int warnings = road_GetNumberWarnings();
  if (count)
    *count = warnings;
  // With 40 warnings the count says 40 but codes 0 to 24 are written, so a caller must not read as
  // many codes as the count says. A null codes array ends the loop at once.
  for (int i = 0; codes && i < warnings && i < kWarningCodesOut; ++i)
    codes[i] = road_GetWarning(i)->code;
}

} // namespace

extern "C" {

CORVEX_API int DN_OpenXsections(int32_t hal, int32_t road, int32_t *error) {
  return Export([&] {
    int32_t e = 0;
    xs_OpenXsections(hal, road, &e);
    // Written on success too, so the caller can tell 0 from an error number without looking at the
    // result.
    if (error)
      *error = e;
    return e ? -1 : 0;
  });
}

CORVEX_API int DN_CloseXsections(void) {
  return Export([] {
    xs_CloseXsections();
    return 0;
  });
}

CORVEX_API int DN_NumberXsections(int32_t *count) {
  return ExportValue(count, [] { return xs_NumberXsections(); });
}

CORVEX_API int DN_FindXsection(double station, int32_t zone, int32_t mode, double *stationOut,
                               double *length, int32_t *zoneOut, int32_t *xlineRecord,
                               int32_t *flags) {
  return Export([&] {
    if (!stationOut || !length || !zoneOut || !xlineRecord || !flags)
      return kRefused;
    // The search takes station and zone by address, so it works on copies; the caller's outputs
    // stay untouched when nothing is found.
    double s = station, l = 0;
    // Each index starts at -1 for absent, and 0 counts as present. In flags, saved adds 1, skip
    // adds 2 and template adds 4: saved 3, skip -1 and templateIndex 0 give 5.
    int z = zone, xline = -1, saved = -1, skip = -1, templateIndex = -1;
    if (!xs_FindXsection(mode, &s, &z, &l, &xline, &saved, &skip, &templateIndex))
      return -1;
    *stationOut = s;
    *length = l;
    *zoneOut = z;
    *xlineRecord = xline;
    *flags = (saved >= 0 ? 1 : 0) | (skip >= 0 ? 2 : 0) | (templateIndex >= 0 ? 4 : 0);
    return 0;
  });
}

CORVEX_API int DN_GetXsection(double station, Xsection *record, int32_t zone, int32_t flag,
                              double *halX, double *halY, double *halZ, double *skew,
                              int32_t *nonLinear, struct Wendrel **surfaces,
                              int32_t *surfaceCount, struct Wendrel **sitWendrels,
                              int32_t *sitCount, int32_t *warningCount, int32_t *warningCodes) {
  return Export([&] {
    if (!record)
      return kRefused;
    int32_t error = 0;
    double s = station;
    // On failure none of the outputs is written, though the record itself has already been handed
    // over for filling.
    if (!xs_GetXsection(flag, &s, zone, *record, &error) || error)
      return -1;
    const Xsection &x = *record;
    if (halX)
      *halX = x.halPoint[0];
    if (halY)
      *halY = x.halPoint[1];
    if (halZ)
      *halZ = x.halPoint[2];
    if (skew)
      *skew = x.skew;
    if (nonLinear)
      *nonLinear = x.nonLinear;
    // Points at the record's own array, not a copy, and is null when there are no surfaces. It
    // goes stale once the record is refilled.
    if (surfaces)
      *surfaces = x.surfaces.empty() ? nullptr : record->surfaces.data();
    if (surfaceCount)
      *surfaceCount = static_cast<int32_t>(x.surfaces.size());
    if (sitWendrels)
      *sitWendrels = x.sitWendrels.empty() ? nullptr : record->sitWendrels.data();
    if (sitCount)
      *sitCount = static_cast<int32_t>(x.sitWendrels.size());
    PutWarnings(warningCount, warningCodes);
    return 0;
  });
}

CORVEX_API int DN_GetXDesign(double station, Xsection *record, int32_t zone,
                             int32_t duplicates, int32_t restart, double *halX, double *halY,
                             double *halZ, double *skew, int32_t *nonLinear,
                             struct Wendrel **surfaces, int32_t *surfaceCount,
                             struct Wendrel **sitWendrels, int32_t *sitCount,
                             int32_t *volumeCount0, int32_t *volumeCount1,
                             int32_t *volumeCount2, struct Wendrel **crossLine,
                             struct Wendrel **designLine, struct Wendrel **baseLine,
                             int32_t *warningCount, int32_t *warningCodes) {
  return Export([&] {
    if (!record)
      return kRefused;
    int32_t error = 0;
    double s = station;
    Xsection &x = *record;
    if (!xs_DesignXsection(restart, duplicates, &s, zone, x, &error))
      return -1;
    // Cleaned before any line is handed out, so the caller sees the reduced node lists. The cross
    // line and the surfaces are not treated.
    if (duplicates) {
      xs_RemoveDuplicateNodes(x, x.designLine);
      xs_RemoveDuplicateNodes(x, x.baseLine);
    }
    Put(halX, x.halPoint[0]);
    Put(halY, x.halPoint[1]);
    Put(halZ, x.halPoint[2]);
    Put(skew, x.skew);
    Put(nonLinear, x.nonLinear);
    Put(surfaces, x.surfaces.empty() ? nullptr : x.surfaces.data());
    Put(surfaceCount, static_cast<int32_t>(x.surfaces.size()));
    Put(sitWendrels, x.sitWendrels.empty() ? nullptr : x.sitWendrels.data());
    Put(sitCount, static_cast<int32_t>(x.sitWendrels.size()));
    // These sizes bound the index that DN_GetXsectionVolume accepts for tables 0, 1 and 2.
    Put(volumeCount0, static_cast<int32_t>(x.volumes[0].size()));
    Put(volumeCount1, static_cast<int32_t>(x.volumes[1].size()));
    Put(volumeCount2, static_cast<int32_t>(x.volumes[2].size()));
    // Addresses of members of the record, so these three are not null even when a line has no
    // nodes.
    Put(crossLine, &x.crossLine);
    Put(designLine, &x.designLine);
    Put(baseLine, &x.baseLine);
    PutWarnings(warningCount, warningCodes);
    return 0;
  });
}

CORVEX_API int DN_GetXDesignPoint(double offset, double station, Xsection *record, int32_t zone,
                                  int32_t sideMode, int32_t gradeMode, int32_t sideRule,
                                  double *x, double *y, double *elevation, double *crossSlope,
                                  double *grade, struct Wendrel **designLine) {
  return Export([&] {
    if (!record)
      return kRefused;
    int32_t error = 0;
    double s = station, px = 0, py = 0, z = 0, slope = 0, g = 0;
    const int found = xs_GetXDesignPoint(offset, &s, zone, *record, sideMode, gradeMode,
                                         sideRule, &px, &py, &z, &slope, &g, &error);
    // Set before the result is tested, so the design line is available even when no point is found
    // at the offset. The other outputs are written on success alone.
    if (designLine)
      *designLine = &record->designLine;
    if (!found || error)
      return -1;
    Put(x, px);
    Put(y, py);
    Put(elevation, z);
    Put(crossSlope, slope);
    Put(grade, g);
    return 0;
  });
}

// Searches the slots already held in the record and computes nothing, so the section has to be
// filled first. The first slot with this roadway number wins; with no match the result is -1 and
// the outputs stay as they were.
CORVEX_API int DN_GetXRoadway(Xsection *record, int32_t roadway, double *station,
                              double *offset, double *elevation, double *skew,
                              int32_t *crossing, int32_t *zone, int32_t *side0Template,
                              int32_t *side1Template) {
  return Export([&] {
    if (!record)
      return kRefused;
    for (const RoadwaySlot &s : record->roadways) {
      if (s.roadway != roadway)
        continue;
      Put(station, s.station);
      Put(offset, s.offset);
      Put(elevation, s.elevation);
      Put(skew, s.skew);
      Put(crossing, s.crossing);
      Put(zone, s.zone);
      Put(side0Template, s.templateIndex[0]);
      Put(side1Template, s.templateIndex[1]);
      return 0;
    }
    return -1;
  });
}

CORVEX_API int DN_ModElevByXDesign(int32_t road, int32_t *count) {
  return Export([&] {
    int32_t error = 0;
    int n = 0;
    const int rc = xs_ModElevByXDesign(road, &n, &error);
    // The count is given whatever rc says, so a caller can see how many elevations changed before
    // a failure.
    if (count)
      *count = n;
    // Depends on the count and not on rc: a run that changed something marks the project dirty
    // even if it then failed, and one that changed nothing does not.
    if (n > 0)
      dn_db_MarkDirty();
    return rc;
  });
}

CORVEX_API int DN_SaveXsection(Xsection *record, int32_t road) {
  return Export([&] {
    if (!record)
      return kRefused;
    int32_t error = 0;
    xs_SaveXsection(road, *record, &error);
    dn_db_MarkDirty();
    return 0;
  });
}

CORVEX_API int DN_DeleteXsection(double station, int32_t zone, int32_t deleteXline,
                                 int32_t deleteSaved) {
  return Export([&] {
    double s = station;
    xs_DeleteXsection(&s, zone, deleteXline, deleteSaved);
    dn_db_MarkDirty();
    return 0;
  });
}

CORVEX_API int DN_InsertPointXsection(double offset, double elevation, double z,
                                      Xsection *record, int32_t surface, int32_t code,
                                      int32_t /*unused*/, const char *description,
                                      int32_t *node) {
  return Export([&] {
    // Cleared before anything can fail. Positions start at 1, so 0 tells the caller that no point
    // was inserted.
    if (node)
      *node = 0;
    if (!record)
      return kRefused;
    int32_t error = 0;
    // Offset and elevation go in as the first two coordinates and z as the third.
    WendrelNode *n = xs_InsertPoint(*record, surface, GEO_Point3d{offset, elevation, z}, code,
                                    description, &error);
    if (!n)
      return -1;
    dn_db_MarkDirty();
    if (node) {
      int32_t position = 1;
      // Counts from the head of the surface's list, so a node placed third gives 3. The surface
      // number is used as an index here only after xs_InsertPoint has returned a node.
      for (const WendrelNode *m = record->surfaces[static_cast<std::size_t>(surface)].first;
           m && m != n; m = m->next)
        ++position;
      *node = position;
    }
    return 0;
  });
}

CORVEX_API int DN_GetXsectionVolume(Xsection *record, int32_t table, int32_t index,
                                    double *previousArea, double *previousCentroid,
                                    double *area, double *centroidOffset, double *volume,
                                    double *cumulativeVolume, double *centroidElevation,
                                    double *correctionPercent, int32_t *key0, int32_t *key1) {
  return Export([&] {
    // The order matters: the record is tested before it is read, and the table number before it
    // selects a size. An index equal to the size is refused, so with 4 entries the last usable one
    // is 3.
    if (!record || table < 0 || table > 2 || index < 0 ||
        static_cast<std::size_t>(index) >= record->volumes[table].size())
      return kRefused;
    const VolumeEntry &e = record->volumes[table][static_cast<std::size_t>(index)];
    Put(previousArea, e.previousArea);
    Put(previousCentroid, e.previousCentroid);
    Put(area, e.area);
    Put(centroidOffset, e.centroidOffset);
    Put(volume, e.volume);
    Put(cumulativeVolume, e.cumulativeVolume);
    Put(centroidElevation, e.centroidElevation);
    Put(correctionPercent, e.correctionPercent);
    Put(key0, e.key0);
    Put(key1, e.key1);
    return 0;
  });
}

CORVEX_API int DN_GetNumberXWarnings(Xsection *record, int32_t *count) {
  return Export([&] {
    // The record has to be given but is not read; the number comes from the shared warning list.
    if (!record || !count)
      return kRefused;
    *count = road_GetNumberWarnings();
    return 0;
  });
}

CORVEX_API int DN_GetXsectionWarning(Xsection *record, int32_t index, int32_t *code,
                                     int32_t *v1, int32_t *v2, int32_t *v3, int32_t *v4,
                                     int32_t *v5, int32_t *v6, int32_t *v7, int32_t *v8,
                                     int32_t *v9) {
  return Export([&] {
    // Indexes run from 0 to one less than the current count, so an empty list refuses them all.
    // Unlike DN_GetXDesign, this reaches warnings past the first 25.
    if (!record || index < 0 || index >= road_GetNumberWarnings())
      return kRefused;
    if (code)
      *code = road_GetWarning(index)->code;
    // The loop counts from 0, so i == 3 is v4, which gets -2 while the others get -1. Null outputs
    // are skipped.
    int32_t *outs[9] = {v1, v2, v3, v4, v5, v6, v7, v8, v9};
    for (int i = 0; i < 9; ++i)
      if (outs[i])
        *outs[i] = i == 3 ? -2 : -1;
    return 0;
  });
}

CORVEX_API int DN_SetCurrXsection(Xsection *record, int32_t show, int32_t content) {
  return Export([&] {
    // The record goes on as given, with no null test in front as in the other exports that take
    // one.
    xs_SetCurrXsection(record, show, content);
    return 0;
  });
}

} // extern "C"
