// Exports of the road alignments: HALs, station equations, HAL offsets, VALs and VAL
// offsets. Road-table changes mark the project dirty once and journal nothing themselves.
#include "core/runtime/shell.h"
#include "core/file/dn_db.h"
#include "corvex.h"
#include "roads/alignments.h"

using namespace corvex;

namespace {

// The export result of a core that answers 1 (or more) for success.
int Ok(int coreResult) { return coreResult >= 1 ? 0 : -1; }

// Marks the project dirty only when the result is 0, then hands the result on unchanged. The road
// call runs first as the argument, so a failed change leaves the dirty state alone: a core answer
// of 0 becomes -1 in Ok and passes through here without a mark.
int Dirty(int result) {
  if (result == 0)
    dn_db_MarkDirty();
  return result;
}

} // namespace

extern "C" {

// ---- HALs

CORVEX_API int DN_GetNumberHals(int32_t *count) {
  return ExportValue(count, [&] { return road_GetNumberHals(); });
}

CORVEX_API int DN_GetCurrentHal(int32_t *hal) {
  return ExportValue(hal, [&] { return road_GetCurrentHal(); });
}

CORVEX_API int DN_GetHalIndex(const char *name, int32_t *index) {
  return Export([&] {
    if (!index)
      return kRefused;
    int i = 0;
    // The return value of the lookup is dropped and the export answers 0 for a name that has no
    // match too. The index then holds whatever the lookup left in i, which starts at 0, so a
    // return of 0 does not prove that the name exists.
    road_GetHalIndex(name, &i);
    *index = i;
    return 0;
  });
}

CORVEX_API int DN_FindHalRec(int32_t record, int32_t *hal, int32_t *count) {
  return Export([&] {
    if (!hal || !count)
      return kRefused;
    // Starting at -1 keeps "no HAL" apart from HAL index 0 when the search stores nothing. The
    // number of matches goes out through count, and the return is 0 even when that number is 0.
    int i = -1;
    *count = road_FindHalRec(record, &i);
    *hal = i;
    return 0;
  });
}

CORVEX_API int DN_SetCurrentHal(int32_t hal) {
  return Export([&] {
    // A nonzero answer means the index is rejected. The test has to come before the assignment,
    // because currentHal is written straight into the road table with no further check.
    if (road_CheckHalIndex(hal))
      return -1;
    road_Get()->currentHal = hal;
    return Dirty(0);
  });
}

CORVEX_API int DN_GetHal(int32_t hal, double *startStation, int32_t *offsetCount,
                         int32_t *equationCount, int32_t *record, char *name) {
  return Export([&] {
    if (!startStation || !offsetCount || !equationCount || !record || !name)
      return kRefused;
    int offsets = 0, equations = 0;
    // The core takes its arguments in another order than the export. Both counts start at 0 and
    // are copied out before the result is judged, so they are written on failure as well.
    const int found = road_GetHal(hal, name, record, &offsets, &equations, startStation);
    *offsetCount = offsets;
    *equationCount = equations;
    return Ok(found);
  });
}

CORVEX_API int DN_SaveHal(double startStation, int32_t record, const char *name, int32_t *hal,
                          int32_t *error) {
  return Export([&] {
    if (!hal || !error)
      return kRefused;
    // The index is copied out whether or not the save succeeds, so a save that stores no index
    // gives the caller -1 instead of a usable-looking 0.
    int index = -1;
    const int saved = road_SaveHal(name, record, startStation, &index, error);
    *hal = index;
    return Dirty(Ok(saved));
  });
}

CORVEX_API int DN_EditHal(double startStation, int32_t hal, int32_t record, const char *name,
                          int32_t *error) {
  return Export([&] {
    if (!error)
      return kRefused;
    road_EditHal(hal, name, record, startStation, error);
    // Success is judged by the error code here, not by a return value. Code 0 marks the project
    // dirty and returns 0, a positive code returns -1, and a negative code returns 0 without a
    // mark: -2 gives return 0, project not marked, and the caller still sees -2 in error.
    if (*error == 0)
      dn_db_MarkDirty();
    return *error > 0 ? -1 : 0;
  });
}

CORVEX_API int DN_DeleteHal(int32_t hal) {
  return Export([&] { return Dirty(Ok(road_DeleteHal(hal))); });
}

CORVEX_API int DN_LengthToStationHal(double length, int32_t hal, double *station,
                                     int32_t *zone) {
  return Export([&] {
    if (!station || !zone)
      return kRefused;
    // The zone starts at 1 and is copied out whatever the outcome. The core's result is returned
    // as it is, without Ok, so the rule that 1 or more means success is not applied to it.
    int z = 1;
    const int result = road_LengthToStationHal(hal, length, station, &z);
    *zone = z;
    return result;
  });
}

CORVEX_API int DN_StationToLengthHal(double station, int32_t zone, int32_t hal,
                                     double *length) {
  return Export([&] {
    if (!length)
      return kRefused;
    return road_StationToLengthHal(hal, station, zone, length);
  });
}

CORVEX_API int DN_LocatePointWendrelHal(double x, double y, int32_t hal, double *offset,
                                        double *station, int32_t *zone) {
  return Export([&] {
    if (!offset || !station || !zone)
      return kRefused;
    // Notes whether the HAL's Wendrel was already held before the point is located. If it was not,
    // it is released after a successful locate, so a plain query does not leave it behind; if it
    // was, it stays for whoever built it.
    const bool cached = road_HasHalWendrel(hal);
    int z = 1;
    if (!road_LocatePointWendrelHal(GEO_Point{x, y}, hal, offset, station, &z))
      return -1;
    *zone = z;
    if (!cached)
      road_FreeHalWendrel(hal);
    return 0;
  });
}

CORVEX_API int DN_GetScratchHal(int32_t record, int32_t *hal, int32_t *count) {
  return Export([&] {
    if (!hal || !count)
      return kRefused;
    const int before = road_GetNumberHals();
    int index = -1, n = 0;
    const int found = road_GetScratchHal(record, &index, &n);
    *hal = index;
    *count = n;
    // Asking for the scratch HAL can add one to the table. Comparing the count before and after
    // detects that, so fetching an existing HAL does not mark the project dirty. The test does not
    // depend on found: a changed count is marked even when the export then returns -1.
    if (road_GetNumberHals() != before)
      dn_db_MarkDirty();
    return Ok(found);
  });
}

// ---- Station equations

CORVEX_API int DN_GetNumberEquations(int32_t hal, int32_t *count) {
  return ExportValue(count, [&] { return road_GetNumberEquations(hal); });
}

CORVEX_API int DN_FindStationEquation(double backStation, int32_t hal, int32_t *index) {
  return Export([&] {
    if (!index)
      return kRefused;
    int n = 0;
    // The equation is looked up by its back station. The index is written in either case and is 0
    // if the search stores nothing, so only the return value tells a miss from a hit on the first
    // equation.
    const int found = road_FindStationEquation(hal, backStation, &n);
    *index = n;
    return Ok(found);
  });
}

CORVEX_API int DN_GetStationEquation(int32_t hal, int32_t index, double *back, double *ahead,
                                     int32_t *direction) {
  return Export([&] {
    if (!back || !ahead || !direction)
      return kRefused;
    int d = 1;
    const int found = road_GetStationEquation(hal, index, back, ahead, &d);
    *direction = d;
    return Ok(found);
  });
}

CORVEX_API int DN_SaveStationEquation(double back, double ahead, int32_t direction,
                                      int32_t hal, int32_t *index, int32_t *error) {
  return Export([&] {
    if (!index || !error)
      return kRefused;
    *error = 0;
    int n = -1;
    // Saves by update or insert, keyed on the back station. If an equation is found at back 500,
    // saving 500 with ahead 530 changes that equation and returns its index; otherwise a new one
    // is added. The update takes no error pointer, which is why error is cleared beforehand.
    if (road_FindStationEquation(hal, back, &n)) {
      road_SetStationEquation(hal, back, ahead, direction);
      *index = n;
      return Dirty(0);
    }
    const int saved = road_SaveStationEquation(hal, back, ahead, direction, &n, error);
    *index = n;
    return Dirty(Ok(saved));
  });
}

CORVEX_API int DN_DeleteStationEquation(int32_t hal, int32_t index) {
  return Export([&] { return Dirty(Ok(road_DeleteStationEquation(hal, index))); });
}

// ---- HAL offsets

CORVEX_API int DN_GetNumberHalOffsets(int32_t hal, int32_t *count) {
  return ExportValue(count, [&] { return road_GetNumberHalOffsets(hal); });
}

CORVEX_API int DN_GetHalOffsetIndex(double station, int32_t hal, int32_t zone, int32_t *index) {
  return Export([&] {
    if (!index)
      return kRefused;
    int i = 0;
    const int found = road_GetHalOffsetIndex(hal, station, zone, &i);
    *index = i;
    return Ok(found);
  });
}

CORVEX_API int DN_SaveHalOffset(double station, double offset, int32_t hal, int32_t zone,
                                int32_t *index, int32_t *error) {
  return Export([&] {
    if (!index || !error)
      return kRefused;
    *error = 0;
    int at = -1;
    // An offset already present at this station and zone is replaced, otherwise one is inserted.
    // Calling the insert without this search would skip the replace path for repeated saves.
    if (road_GetHalOffsetIndex(hal, station, zone, &at)) {
      *index = road_SaveHalOffset(hal, at, station, zone, offset, error);
      // road_SaveHalOffset answers with an index, so 0 is a success here and only a negative value
      // fails. Passing it through Ok would turn a valid index 0 into -1.
      return Dirty(*index >= 0 ? 0 : -1);
    }
    // The insert follows the other convention: it answers 1 or more for success and delivers the
    // index through its pointer, so Ok is the right test on this path.
    const int saved = road_InsertHalOffset(hal, station, zone, offset, &at, error);
    *index = at;
    return Dirty(Ok(saved));
  });
}

CORVEX_API int DN_GetHalOffset(int32_t hal, int32_t index, double *station, double *offset,
                               int32_t *zone) {
  return Export([&] {
    if (!station || !offset || !zone)
      return kRefused;
    int z = 0;
    const int found = road_GetHalOffset(hal, index, station, &z, offset);
    *zone = z;
    return Ok(found);
  });
}

CORVEX_API int DN_OffsetAtStationHal(double station, int32_t zone, int32_t hal,
                                     double *offset) {
  // The argument order changes between the export and the core: the HAL comes third outside and
  // first inside.
  return ExportValue(offset, [&] { return road_OffsetAtStationHal(hal, station, zone); });
}

CORVEX_API int DN_DeleteHalOffset(int32_t hal, int32_t index) {
  return Export([&] { return Dirty(Ok(road_DeleteHalOffset(hal, index))); });
}

// ---- VALs

CORVEX_API int DN_GetNumberVals(int32_t *count) {
  return ExportValue(count, [&] { return road_GetNumberVals(); });
}

CORVEX_API int DN_GetCurrentVal(int32_t *val) {
  return ExportValue(val, [&] { return road_GetCurrentVal(); });
}

CORVEX_API int DN_GetValIndex(const char *name, int32_t *index) {
  return Export([&] {
    if (!index)
      return kRefused;
    int i = 0;
    // As with HAL names, the lookup's answer is not passed on; the return is 0 and the index stays
    // 0 if nothing is stored.
    road_GetValIndex(name, &i);
    *index = i;
    return 0;
  });
}

CORVEX_API int DN_FindValRec(int32_t record, int32_t *val, int32_t *count) {
  return Export([&] {
    if (!val || !count)
      return kRefused;
    int i = -1;
    *count = road_FindValRec(record, &i);
    *val = i;
    return 0;
  });
}

CORVEX_API int DN_FindValRoadway(int32_t record, int32_t *road, int32_t *roadway,
                                 int32_t *count) {
  return Export([&] {
    if (!road || !roadway || !count)
      return kRefused;
    // Both indices start at -1 so that road 0 and roadway 0 remain distinct from "none stored".
    // The caller should read count before using either of them.
    int r = -1, w = -1;
    *count = road_FindValRoadway(record, &r, &w);
    *road = r;
    *roadway = w;
    return 0;
  });
}

CORVEX_API int DN_SetCurrentVal(int32_t val) {
  return Export([&] {
    // Nonzero means the index is refused, and the current VAL then stays as it was, with no dirty
    // mark.
    if (road_CheckValIndex(val))
      return -1;
    road_Get()->currentVal = val;
    return Dirty(0);
  });
}

CORVEX_API int DN_GetVal(int32_t val, int32_t *record, int32_t *offsetCount, char *name) {
  return Export([&] {
    if (!record || !offsetCount || !name)
      return kRefused;
    int offsets = 0;
    // The record and the name are filled by the core directly, while the offset count passes
    // through a local that starts at 0 and is copied out even on failure.
    const int found = road_GetVal(val, name, record, &offsets);
    *offsetCount = offsets;
    return Ok(found);
  });
}

CORVEX_API int DN_SaveVal(int32_t record, const char *name, int32_t *val, int32_t *error) {
  return Export([&] {
    if (!val || !error)
      return kRefused;
    int index = -1;
    const int saved = road_SaveVal(name, record, &index, error);
    *val = index;
    return Dirty(Ok(saved));
  });
}

CORVEX_API int DN_EditVal(int32_t val, int32_t record, const char *name, int32_t *error) {
  return Export([&] {
    if (!error)
      return kRefused;
    road_EditVal(val, name, record, error);
    return Dirty(0);
  });
}

CORVEX_API int DN_DeleteVal(int32_t val) {
  return Export([&] { return Dirty(Ok(road_DeleteVal(val))); });
}

CORVEX_API int DN_GetNumberValOffsets(int32_t val, int32_t *count) {
  return ExportValue(count, [&] { return road_GetNumberValOffsets(val); });
}

CORVEX_API int DN_GetValOffsetIndex(double station, int32_t val, int32_t hal, int32_t zone,
                                    int32_t *index) {
  return Export([&] {
    if (!index)
      return kRefused;
    int i = 0;
    // A VAL offset is identified by VAL, HAL, station and zone together, one key more than a HAL
    // offset needs. The same station on another HAL is a separate lookup.
    const int found = road_GetValOffsetIndex(val, hal, station, zone, &i);
    *index = i;
    return Ok(found);
  });
}

CORVEX_API int DN_SaveValOffset(double station, double offset, int32_t val, int32_t hal,
                                int32_t zone, int32_t *index, int32_t *error) {
  return Export([&] {
    if (!index || !error)
      return kRefused;
    *error = 0;
    int at = -1;
    // Works like the HAL offset save: replace when the full key is found, insert otherwise. The
    // replace returns an index, where 0 is valid and negative fails, while the insert below
    // returns 1 or more for success.
    if (road_GetValOffsetIndex(val, hal, station, zone, &at)) {
      *index = road_SaveValOffset(val, hal, at, station, zone, offset, error);
      return Dirty(*index >= 0 ? 0 : -1);
    }
    const int saved = road_InsertValOffset(val, hal, station, zone, offset, &at, error);
    *index = at;
    return Dirty(Ok(saved));
  });
}

CORVEX_API int DN_GetValOffset(int32_t val, int32_t index, double *station, double *offset,
                               int32_t *zone) {
  return Export([&] {
    if (!station || !offset || !zone)
      return kRefused;
    // The zone starts at 0 here, not at 1 as in the station conversions, and is written even when
    // the offset is not found.
    int z = 0;
    const int found = road_GetValOffset(val, index, station, &z, offset);
    *zone = z;
    return Ok(found);
  });
}

CORVEX_API int DN_DeleteValOffset(int32_t val, int32_t index) {
  // Ok has to sit inside Dirty: Dirty expects 0 for success, while the core answers 1 or more.
  // Without Ok, a successful delete would not be marked.
  return Export([&] { return Dirty(Ok(road_DeleteValOffset(val, index))); });
}

} // extern "C"
