// Exports of the earthwork data store: phases, skips, haul materials and factors, haul
// volumes, mass hauls with their ranges, significant points, haul balances and balance
// volumes. Exports that take a road and a phase work on the road's mass haul of that phase.
#include <cstring>
#include <utility>

#include "core/runtime/shell.h"
#include "core/file/dn_db.h"
#include "corvex.h"
#include "roads/haul.h"
#include "roads/haul_gen.h"
#include "roads/road_tables.h"

using namespace corvex;

namespace {

constexpr int kSigptText = 256; // bytes of a significant point's description handed out

// Folds a core result into the status the exports return: 1 or more means success and gives 0,
// anything lower gives -1. A core result of 2 becomes 0, and a core result of 0 becomes -1, so a
// raw core value must not be returned to a caller directly.
int Ok(int coreResult) { return coreResult >= 1 ? 0 : -1; }

// The project is marked dirty after a successful change.
int Dirty(int result) {
  // Expects a status already folded by Ok, where 0 is success. The calls therefore nest as
  // Dirty(Ok(r)): a raw core success of 1 passed here would go back unchanged and leave the
  // project unmarked.
  if (result == 0)
    dn_db_MarkDirty();
  return result;
}

// A count export: -1 only for a null pointer.
template <class Count> int CountExport(int32_t *count, Count &&get) {
  // The whole body, null test included, runs inside Export, and the value the lambda returns is
  // the status handed to it. Each return in such a lambda must have the same type, because the
  // return type is deduced.
  return Export([&] {
    if (!count)
      return kRefused;
    *count = get();
    // The status says nothing about the amount. An empty table gives a count of 0 with status 0,
    // so callers have to read the two separately.
    return 0;
  });
}

// An index out of a finder: 0 found, -1 not (the finder's index is written either way).
template <class Find> int FindExport(int32_t *out, Find &&find) {
  // Shared by the finders that need no prior lookup. `find` gets the address of a local int and
  // returns the core's own result, which Ok turns into the status.
  return Export([&] {
    if (!out)
      return kRefused;
    // The local starts at 0, so a miss can leave 0 in the caller's variable. The returned status,
    // not the index, tells whether something was found.
    int i = 0;
    const int found = find(&i);
    *out = i;
    return Ok(found);
  });
}

// Work on the road's mass haul of `phase`; -1 when the road has none.
template <class Work> int ByPhase(int32_t road, int32_t phase, Work &&work) {
  // Turns a phase into a mass-haul index and hands that index to `work`. Lookup and work share one
  // Export call, so callers of these exports never hold the index themselves and each call
  // resolves it again.
  return Export([&] {
    int m = -1;
    if (!haul_FindMassHaul(road, phase, &m))
      return kRefused;
    // The result of `work` is returned untouched, so the lambda itself must apply Ok, and Dirty
    // too where it changes data.
    return work(m);
  });
}

// Adds a balance index check to ByPhase. The mass haul has to be resolved first because the number
// of balances is counted per mass haul. The work receives only the mass-haul index; callers
// capture the balance index themselves.
template <class Work> int ByBalance(int32_t road, int32_t phase, int32_t balance, Work &&work) {
  return ByPhase(road, phase, [&](int m) {
    // Valid indexes run from 0 to the count minus one. With three balances, 0, 1 and 2 pass while
    // -1 and 3 are refused; with no balances every index is refused.
    if (balance < 0 || balance >= haul_NumberHaulBalances(road, m))
      return kRefused;
    return work(m);
  });
}

// Common body of the save and insert exports for significant points. The core function comes in as
// a pointer, so both functions must keep exactly this signature; a parameter added to one has to
// be added to the other and here.
int SigptSave(int (*save)(int, double, int, int, int, int, int, const char *, int *,
                          int32_t *),
              double station, int32_t road, int32_t zone, int32_t first, int32_t second,
              int32_t kind, int32_t subKind, const char *description, int32_t *sigpt) {
  return Export([&] {
    if (!sigpt)
      return kRefused;
    // Starts at -1 and is copied to the caller even when the save fails, so a core call that
    // leaves it alone yields -1 rather than what looks like the first entry.
    int i = -1;
    // The core needs somewhere to put its error code, but the exports built on this function have
    // no argument for it, so the code stops here and the caller sees only 0 or -1.
    int32_t error = 0;
    const int r = save(road, station, zone, first, second, kind, subKind, description, &i,
                       &error);
    *sigpt = i;
    return Dirty(Ok(r));
  });
}

} // namespace

namespace {

// The report values into the export's outs (any may be null).
void PutReport(const HaulReport &r, double *cutLow, double *cutHigh, double *fillLow,
               double *fillHigh, double *cut, double *volume0, double *volume1, double *fill,
               double *crossHaul, double *hauled, double *distance, double *haulDistance,
               double *limit, int32_t *kind, int32_t *sigpts) {
  // Pairs each out pointer with its report value, so that one loop can do the null test for all
  // the doubles. A new double in the report needs a pair here and a parameter in the function; the
  // order of the pairs has no effect.
  const std::pair<double *, double> values[] = {
      {cutLow, r.cutLow}, {cutHigh, r.cutHigh},     {fillLow, r.fillLow},
      {fillHigh, r.fillHigh}, {cut, r.cut},         {volume0, r.volume0},
      {volume1, r.volume1}, {fill, r.fill},         {crossHaul, r.crossHaul},
      {hauled, r.hauled},   {distance, r.distance}, {haulDistance, r.haulDistance},
      {limit, r.limit}};
  // A null out is skipped, not refused, so a caller may ask for just the values it wants.
  for (const auto &[out, value] : values)
    if (out)
      *out = value;
  // The two integers stay out of the table because its pairs hold pointers to double.
  if (kind)
    *kind = r.kind;
  if (sigpts)
    *sigpts = r.sigpts;
}

} // namespace

extern "C" {

// ---- Phases

CORVEX_API int DN_GetNumberPhases(int32_t *count) {
  return CountExport(count, [] { return haul_GetNumberPhases(); });
}

CORVEX_API int DN_FindPhase(const char *name, int32_t *phase) {
  return FindExport(phase, [&](int *i) { return haul_FindPhase(name, i); });
}

CORVEX_API int DN_GetPhase(int32_t phase, int32_t *flag, int32_t *display1, int32_t *display2,
                           char *name) {
  // Name and numbers take different routes: the core writes the name straight into the caller's
  // buffer, while the three integers pass through locals of the core's int type.
  return Export([&] {
    if (!flag || !display1 || !display2 || !name)
      return kRefused;
    // With these zeros in place, a core call that fails without touching them hands out 0 for all
    // three along with -1. The outs are written on both outcomes.
    int f = 0, d1 = 0, d2 = 0;
    const int r = haul_GetPhase(phase, name, &f, &d1, &d2);
    *flag = f;
    *display1 = d1;
    *display2 = d2;
    return Ok(r);
  });
}

CORVEX_API int DN_EditPhase(int32_t phase, int32_t flag, int32_t display1, int32_t display2,
                            const char *name) {
  // The core takes the name directly after the index, whereas the export has it last. Ok must run
  // inside Dirty, so that only a successful edit marks the project.
  return Export([&] { return Dirty(Ok(haul_EditPhase(phase, name, flag, display1, display2))); });
}

CORVEX_API int DN_SavePhase(int32_t flag, int32_t display1, int32_t display2, const char *name,
                            int32_t *phase, int32_t *error) {
  return Export([&] {
    if (!phase || !error)
      return kRefused;
    // The new index is collected in a local and copied out whatever the result, so `phase` holds
    // -1 after a failure in which the core set nothing. The error code is cleared first and then
    // written by the core directly into the caller's variable.
    int i = -1;
    *error = 0;
    const int r = haul_SavePhase(name, flag, display1, display2, &i, error);
    *phase = i;
    return Dirty(Ok(r));
  });
}

CORVEX_API int DN_GetCurrentPhase(int32_t *phase) {
  // Uses the count helper although the value is an index: the helper passes the value through
  // unjudged, so status 0 means only that the pointer was not null and the value was read.
  return CountExport(phase, [] { return haul_GetCurrentPhase(); });
}

CORVEX_API int DN_SetCurrentPhase(int32_t phase) {
  // Choosing the current phase counts as a change to the project, so a success marks it dirty just
  // as an edit does.
  return Export([&] { return Dirty(Ok(haul_SetCurrentPhase(phase))); });
}

CORVEX_API int DN_DeletePhase(int32_t phase) {
  return Export([&] { return Dirty(Ok(haul_DeletePhase(phase))); });
}

// ---- Skips

CORVEX_API int DN_GetNumberSkips(int32_t road, int32_t *count) {
  return CountExport(count, [&] { return road_GetNumberSkips(road); });
}

CORVEX_API int DN_GetSkip(int32_t road, int32_t skip, double *beginStation, double *endStation,
                          int32_t *zone1, int32_t *zone2, char *description) {
  // All five outs are required. The stations and the description are filled directly by the core
  // and only the two zones go through locals, so the description buffer must be large enough for
  // what the core writes.
  return Export([&] {
    if (!beginStation || !endStation || !zone1 || !zone2 || !description)
      return kRefused;
    int z1 = 0, z2 = 0;
    const int r = road_GetSkip(road, skip, beginStation, endStation, &z1, &z2, description);
    *zone1 = z1;
    *zone2 = z2;
    return Ok(r);
  });
}

CORVEX_API int DN_EditSkip(double beginStation, double endStation, int32_t road, int32_t skip,
                           int32_t zone1, int32_t zone2, const char *description) {
  return Export([&] {
    // The two stations come first in the export but after the road and skip indexes in the core
    // call. Keep this in mind when changing either list, since the integer arguments would convert
    // to double without an error.
    return Dirty(
        Ok(road_EditSkip(road, skip, beginStation, endStation, zone1, zone2, description)));
  });
}

CORVEX_API int DN_SaveSkip(double beginStation, double endStation, int32_t road, int32_t zone1,
                           int32_t zone2, const char *description, int32_t *skip,
                           int32_t *error) {
  return Export([&] {
    if (!skip || !error)
      return kRefused;
    int i = -1;
    *error = 0;
    // The index is handed out only when the save succeeds; otherwise `skip` is set to -1 even if
    // the core wrote something to the local. DN_SavePhase differs here, as it passes on whatever
    // the local holds.
    const int r =
        road_SaveSkip(road, beginStation, endStation, zone1, zone2, description, &i, error);
    *skip = r >= 1 ? i : -1;
    return Dirty(Ok(r));
  });
}

CORVEX_API int DN_DeleteSkip(int32_t road, int32_t skip) {
  return Export([&] { return Dirty(Ok(road_DeleteSkip(road, skip))); });
}

// ---- Haul materials and factors

CORVEX_API int DN_NumberHaulMaterials(int32_t road, int32_t *count) {
  return CountExport(count, [&] { return haul_NumberHaulMaterials(road); });
}

CORVEX_API int DN_FindHaulMaterial(int32_t road, int32_t material, int32_t *haulMaterial) {
  return FindExport(haulMaterial,
                    [&](int *i) { return haul_FindHaulMaterial(road, material, i); });
}

CORVEX_API int DN_SaveHaulMaterial(int32_t road, int32_t material, int32_t flags,
                                   int32_t *haulMaterial) {
  return Export([&] {
    if (!haulMaterial)
      return kRefused;
    int i = -1;
    // Filled by the core but not passed on, since this export has no error argument.
    int32_t error = 0;
    const int r = haul_SaveHaulMaterial(road, material, flags, &i, &error);
    *haulMaterial = i;
    return Dirty(Ok(r));
  });
}

CORVEX_API int DN_EditHaulMaterial(int32_t road, int32_t haulMaterial, int32_t material,
                                   int32_t flags) {
  return Export([&] {
    // The core takes the flags before the material, the reverse of the export's order. Both are
    // integers, so swapping them would compile and silently store each in the other's place.
    haul_EditHaulMaterial(road, haulMaterial, flags, material);
    return Dirty(0);
  });
}

CORVEX_API int DN_GetHaulMaterial(int32_t road, int32_t haulMaterial, int32_t *flag,
                                  int32_t *material, int32_t *factorCount, int32_t *spare) {
  return Export([&] {
    if (!flag || !material || !factorCount || !spare)
      return kRefused;
    // The core call needs a place for a fourth value, but that value is not handed out: `spare` is
    // set to 0 whatever the core puts into `s`. The material starts at -1, so a call that leaves
    // it alone does not appear to name material 0.
    int f = 0, m = -1, n = 0, s = 0;
    const int r = haul_GetHaulMaterial(road, haulMaterial, &f, &m, &n, &s);
    *flag = f;
    *material = m;
    *factorCount = n;
    *spare = 0;
    return Ok(r);
  });
}

CORVEX_API int DN_DeleteHaulMaterial(int32_t road, int32_t haulMaterial) {
  return Export([&] { return Dirty(Ok(haul_DeleteHaulMaterial(road, haulMaterial))); });
}

CORVEX_API int DN_NumberHaulFactors(int32_t road, int32_t haulMaterial, int32_t *count) {
  return CountExport(count, [&] { return haul_NumberHaulFactors(road, haulMaterial); });
}

CORVEX_API int DN_FindHaulFactor(double station, int32_t road, int32_t haulMaterial,
                                 int32_t zone, int32_t *factor) {
  // The lambda puts the arguments into the core's order, with the station after the haul material,
  // and passes on the helper's local as the place for the index.
  return FindExport(
      factor, [&](int *i) { return haul_FindHaulFactor(road, haulMaterial, station, zone, i); });
}

CORVEX_API int DN_GetHaulFactor(int32_t road, int32_t haulMaterial, int32_t factor,
                                double *station, double *factor1, double *factor2,
                                int32_t *zone) {
  return Export([&] {
    if (!station || !factor1 || !factor2 || !zone)
      return kRefused;
    int z = 0;
    // The station and both factors are written by the core straight to the caller, with the zone
    // placed between station and factors in its argument list.
    const int r = haul_GetHaulFactor(road, haulMaterial, factor, station, &z, factor1, factor2);
    *zone = z;
    return Ok(r);
  });
}

CORVEX_API int DN_SaveHaulFactor(double station, double factor1, double factor2, int32_t road,
                                 int32_t haulMaterial, int32_t zone, int32_t *factor) {
  return Export([&] {
    if (!factor)
      return kRefused;
    int i = -1;
    int32_t error = 0;
    // Success gives the factor's index in `i` and marks the project. On failure the caller still
    // gets `i`, and the project is left unmarked.
    const int r =
        haul_SaveHaulFactor(road, haulMaterial, station, factor1, factor2, zone, &i, &error);
    *factor = i;
    return Dirty(Ok(r));
  });
}

CORVEX_API int DN_DeleteHaulFactor(int32_t road, int32_t haulMaterial, int32_t factor) {
  return Export([&] { return Dirty(Ok(haul_DeleteHaulFactor(road, haulMaterial, factor))); });
}

// ---- Haul volumes

CORVEX_API int DN_NumberHaulVolumes(int32_t road, int32_t massHaul, int32_t list,
                                    int32_t *count) {
  // The haul volume exports take a mass-haul index directly instead of a phase. A caller that
  // knows only the phase gets the index from DN_FindMassHaul first. `list` picks which of the mass
  // haul's volume lists is meant.
  return CountExport(count, [&] { return haul_NumberHaulVolumes(road, massHaul, list); });
}

CORVEX_API int DN_FindHaulVolume(double station, int32_t road, int32_t massHaul,
                                 int32_t material, int32_t list, int32_t zone,
                                 int32_t *volume) {
  return FindExport(volume, [&](int *i) {
    return haul_FindHaulVolume(road, massHaul, material, list, station, zone, i);
  });
}

CORVEX_API int DN_SaveHaulVolume(double station, double volume1, double volume2,
                                 double volume3, double destination, int32_t road,
                                 int32_t massHaul, int32_t list, int32_t material, int32_t zone,
                                 int32_t reference1, int32_t reference2, int32_t flag,
                                 int32_t *volume) {
  return Export([&] {
    if (!volume)
      return kRefused;
    // The core takes the three volumes as one array, so the position carries the meaning: volumes
    // of 10, 20 and 30 go in as {10, 20, 30}. DN_GetHaulVolume unpacks them in the same order, and
    // the two must stay in step.
    const double volumes[3] = {volume1, volume2, volume3};
    // The two references are packed the same way, the first at position 0. The get export reads
    // them back from these positions.
    const int32_t refs[2] = {reference1, reference2};
    int i = -1;
    int32_t error = 0;
    const int r = haul_SaveHaulVolume(road, massHaul, list, material, station, zone, volumes,
                                      destination, refs, flag, &i, &error);
    *volume = i;
    return Dirty(Ok(r));
  });
}

CORVEX_API int DN_EditHaulVolume(double station, double volume1, double volume2,
                                 double volume3, double destination, int32_t road,
                                 int32_t massHaul, int32_t list, int32_t material, int32_t zone,
                                 int32_t reference1, int32_t reference2, int32_t flag,
                                 int32_t volume) {
  return Export([&] {
    const double volumes[3] = {volume1, volume2, volume3};
    const int32_t refs[2] = {reference1, reference2};
    // The volume's own index comes last in the export but follows the list in the core call, right
    // before the material.
    return Dirty(Ok(haul_EditHaulVolume(road, massHaul, list, volume, material, station, zone,
                                        volumes, destination, refs, flag)));
  });
}

CORVEX_API int DN_GetHaulVolume(int32_t road, int32_t massHaul, int32_t list, int32_t volume,
                                double *station, double *volume1, double *volume2,
                                double *volume3, double *destination, int32_t *material,
                                int32_t *zone, int32_t *reference1, int32_t *reference2,
                                int32_t *flag) {
  return Export([&] {
    // All ten outs are required, so one null pointer refuses the call before the core is asked and
    // before anything is written.
    if (!station || !volume1 || !volume2 || !volume3 || !destination || !material || !zone ||
        !reference1 || !reference2 || !flag)
      return kRefused;
    double volumes[3];
    int32_t refs[2];
    int m = -1, z = 0, f = 0;
    // The station and the destination go straight into the caller's variables. The other values
    // come back through the arrays and locals and are copied out one by one below.
    const int r = haul_GetHaulVolume(road, massHaul, list, volume, &m, station, &z, volumes,
                                     destination, refs, &f);
    *volume1 = volumes[0];
    *volume2 = volumes[1];
    *volume3 = volumes[2];
    *material = m;
    *zone = z;
    *reference1 = refs[0];
    *reference2 = refs[1];
    *flag = f;
    return Ok(r);
  });
}

CORVEX_API int DN_DeleteHaulVolume(int32_t road, int32_t massHaul, int32_t list,
                                   int32_t volume) {
  return Export([&] { return Dirty(Ok(haul_DeleteHaulVolume(road, massHaul, list, volume))); });
}

// ---- Mass hauls and haul ranges

CORVEX_API int DN_NumberMassHauls(int32_t road, int32_t *count) {
  return CountExport(count, [&] { return haul_NumberMassHauls(road); });
}

CORVEX_API int DN_FindMassHaul(int32_t road, int32_t phase, int32_t *massHaul) {
  return FindExport(massHaul, [&](int *i) { return haul_FindMassHaul(road, phase, i); });
}

CORVEX_API int DN_SaveMassHaul(int32_t road, int32_t phase, double *percentage,
                               int32_t *massHaul) {
  // The percentage is both input and output, and it is optional. The value pointed to is what gets
  // saved, and a null pointer saves 100.0.
  return Export([&] {
    if (!massHaul)
      return kRefused;
    int i = -1;
    int32_t error = 0;
    const int r = haul_SaveMassHaul(road, phase, percentage ? *percentage : 100.0, &i, &error);
    *massHaul = i;
    // After a successful save the percentage is read back, so the caller ends up with the value
    // the core holds for this mass haul. A failed save leaves the caller's percentage as it was.
    if (r >= 1 && percentage) {
      // Throwaway places for the phase and five further integers, which the core's get function
      // demands although only the percentage is wanted here.
      int p = 0, n[5];
      haul_GetMassHaul(road, i, &p, percentage, &n[0], &n[1], &n[2], &n[3], &n[4]);
    }
    return Dirty(Ok(r));
  });
}

CORVEX_API int DN_EditMassHaul(double percentage, int32_t road, int32_t massHaul,
                               int32_t phase) {
  return Export([&] { return Dirty(Ok(haul_EditMassHaul(road, massHaul, phase, percentage))); });
}

CORVEX_API int DN_GetMassHaul(int32_t road, int32_t massHaul, double *percentage,
                              int32_t *phase, int32_t *volumes0, int32_t *volumes1,
                              int32_t *ranges, int32_t *balances) {
  return Export([&] {
    if (!percentage || !phase || !volumes0 || !volumes1 || !ranges || !balances)
      return kRefused;
    // `o` takes a value that the core call returns among the others but that this export has no
    // out for. The phase starts at -1, so a call that leaves it alone does not look like phase 0.
    int p = -1, o = 0, v0 = 0, v1 = 0, rg = 0, b = 0;
    const int r = haul_GetMassHaul(road, massHaul, &p, percentage, &o, &v0, &v1, &rg, &b);
    *phase = p;
    *volumes0 = v0;
    *volumes1 = v1;
    *ranges = rg;
    *balances = b;
    return Ok(r);
  });
}

CORVEX_API int DN_DeleteMassHaul(int32_t road, int32_t massHaul) {
  return Export([&] { return Ok(haul_DeleteMassHaul(road, massHaul)); });
}

CORVEX_API int DN_NumberHaulRanges(int32_t road, int32_t phase, int32_t *count) {
  // A road without a mass haul for this phase gives -1, not a count of 0. A count of 0 with status
  // 0 means that the mass haul exists and has no ranges.
  return ByPhase(road, phase, [&](int m) {
    if (!count)
      return kRefused;
    *count = haul_NumberHaulRanges(road, m);
    return 0;
  });
}

CORVEX_API int DN_FindHaulRange(double distance, int32_t road, int32_t phase, int32_t *range) {
  return ByPhase(road, phase, [&](int m) {
    if (!range)
      return kRefused;
    // FindExport cannot be used here because the search needs the mass-haul index from ByPhase.
    // This local starts at -1 where the helper starts at 0, so an untouched index cannot be taken
    // for the first range.
    int i = -1;
    const int r = haul_FindHaulRange(road, m, distance, &i);
    *range = i;
    return Ok(r);
  });
}

CORVEX_API int DN_SaveHaulRange(double distance, int32_t road, int32_t phase, int32_t *range) {
  return ByPhase(road, phase, [&](int m) {
    if (!range)
      return kRefused;
    int i = -1;
    int32_t error = 0;
    // The range is stored under the mass haul that ByPhase resolved, so that mass haul must have
    // been saved for the phase beforehand; this export does not create one.
    const int r = haul_SaveHaulRange(road, m, distance, &i, &error);
    *range = i;
    return Dirty(Ok(r));
  });
}

CORVEX_API int DN_GetHaulRange(int32_t road, int32_t phase, int32_t range, double *distance) {
  return ByPhase(road, phase, [&](int m) {
    if (!distance)
      return kRefused;
    // The core writes the distance directly to the caller, so its result only has to be folded
    // into the status.
    return Ok(haul_GetHaulRange(road, m, range, distance));
  });
}

CORVEX_API int DN_DeleteHaulRange(int32_t road, int32_t phase, int32_t range) {
  return ByPhase(road, phase,
                 [&](int m) { return Dirty(Ok(haul_DeleteHaulRange(road, m, range))); });
}

// ---- Significant points

CORVEX_API int DN_NumberSigpts(int32_t road, int32_t *count) {
  return CountExport(count, [&] { return haul_NumberSigpts(road); });
}

CORVEX_API int DN_FindSigpt(double station, int32_t road, int32_t kind, int32_t first,
                            int32_t second, int32_t zone, int32_t *sigpt) {
  return Export([&] {
    if (!sigpt)
      return kRefused;
    // Done without FindExport so that the index starts at -1. A search that finds nothing and
    // writes nothing then hands out -1 together with the status -1.
    int i = -1;
    const int r = haul_FindSigpt(road, station, zone, kind, first, second, &i);
    *sigpt = i;
    return Ok(r);
  });
}

CORVEX_API int DN_SaveSigpt(double station, int32_t road, int32_t zone, int32_t first,
                            int32_t second, int32_t kind, int32_t subKind, int32_t,
                            const char *description, int32_t *sigpt) {
  // Differs from DN_InsertSigpt only in the core function passed on. The unnamed integer before
  // the description belongs to the export's signature and is not read.
  return SigptSave(haul_SaveSigpt, station, road, zone, first, second, kind, subKind,
                   description, sigpt);
}

CORVEX_API int DN_InsertSigpt(double station, int32_t road, int32_t zone, int32_t first,
                              int32_t second, int32_t kind, int32_t subKind, int32_t,
                              const char *description, int32_t *sigpt) {
  return SigptSave(haul_InsertSigpt, station, road, zone, first, second, kind, subKind,
                   description, sigpt);
}

CORVEX_API int DN_GetSigpt(int32_t road, int32_t sigpt, int32_t, double *station, int32_t *zone,
                           int32_t *first, int32_t *second, int32_t *kind, int32_t *subKind,
                           char *description) {
  return Export([&] {
    if (!station || !zone || !first || !second || !kind || !subKind || !description)
      return kRefused;
    // The first and second values start at -1 and the others at 0; these are what the caller gets
    // from a core call that leaves them alone.
    int z = 0, a = -1, b = -1, k = 0, s = 0;
    // The core is told a capacity of kSigptText, so the caller's description buffer must have room
    // for 256 bytes. A smaller buffer could be overrun, because the export has no argument for its
    // real size.
    const int r = haul_GetSigpt(road, sigpt, station, &z, &a, &b, &k, &s, description,
                                kSigptText);
    *zone = z;
    *first = a;
    *second = b;
    *kind = k;
    *subKind = s;
    return Ok(r);
  });
}

CORVEX_API int DN_EditSigpt(double station, int32_t road, int32_t zone, int32_t first,
                            int32_t second, int32_t kind, int32_t subKind, int32_t sigpt,
                            int32_t, const char *description) {
  return Export([&] {
    haul_EditSigpt(road, sigpt, station, zone, first, second, kind, subKind, description);
    return Dirty(0);
  });
}

CORVEX_API int DN_DeleteSigpt(int32_t road, int32_t sigpt) {
  return Export([&] { return Dirty(Ok(haul_DeleteSigpt(road, sigpt))); });
}

// ---- Haul balances and balance volumes

CORVEX_API int DN_NumberHaulBalances(int32_t road, int32_t phase, int32_t *count) {
  return ByPhase(road, phase, [&](int m) {
    if (!count)
      return kRefused;
    *count = haul_NumberHaulBalances(road, m);
    return 0;
  });
}

CORVEX_API int DN_FindNearestHaulBalance(double, double, int32_t road, int32_t phase,
                                         int32_t) {
  return ByPhase(road, phase, [](int) { return 0; });
}

CORVEX_API int DN_FindHaulBalance(double station, int32_t road, int32_t phase, int32_t material,
                                  int32_t *balance) {
  return ByPhase(road, phase, [&](int m) {
    if (!balance)
      return kRefused;
    // Starts at -1 and is handed out on a miss too, so an index the core did not set stays
    // recognisable.
    int i = -1;
    const int r = haul_FindHaulBalance(road, m, material, station, &i);
    *balance = i;
    return Ok(r);
  });
}

CORVEX_API int DN_GetHaulBalance(int32_t road, int32_t phase, int32_t balance, double *station,
                                 double *low, double *high, double *limit, int32_t *material,
                                 int32_t *kind) {
  // The order of the tests is mass haul, then balance index, then out pointers. All three failures
  // give the same refusal, so the caller cannot tell them apart by the status.
  return ByBalance(road, phase, balance, [&](int m) {
    if (!station || !low || !high || !limit || !material || !kind)
      return kRefused;
    // `n` only satisfies the core's argument list. The number of balance volumes is available
    // through DN_NumberBalanceVolumes instead.
    int mat = -1, k = 0, n = 0;
    const int r = haul_GetHaulBalance(road, m, balance, station, low, high, limit, &mat, &k, &n);
    *material = mat;
    *kind = k;
    return Ok(r);
  });
}

CORVEX_API int DN_DeleteHaulBalance(int32_t road, int32_t phase, int32_t balance) {
  return ByPhase(road, phase,
                 [&](int m) { return Dirty(Ok(haul_DeleteHaulBalance(road, m, balance))); });
}

CORVEX_API int DN_NumberBalanceVolumes(int32_t road, int32_t phase, int32_t balance,
                                       int32_t *count) {
  // Because ByBalance checks the index first, a balance that does not exist gives -1, while an
  // existing balance without volumes gives 0 in `count` and status 0.
  return ByBalance(road, phase, balance, [&](int m) {
    if (!count)
      return kRefused;
    *count = haul_NumberBalanceVolumes(road, m, balance);
    return 0;
  });
}

CORVEX_API int DN_FindBalanceVolume(double station, int32_t road, int32_t phase,
                                    int32_t balance, int32_t byStart, int32_t *volume) {
  return ByBalance(road, phase, balance, [&](int m) {
    if (!volume)
      return kRefused;
    int i = -1;
    // Any non-zero `byStart` matches the station against the start of the volumes, and 0 matches
    // it against their end. Both searches share the same arguments and the same result handling.
    const int r = byStart ? haul_FindBalanceVolumeByStart(road, m, balance, station, &i)
                          : haul_FindBalanceVolumeByEnd(road, m, balance, station, &i);
    *volume = i;
    return Ok(r);
  });
}

CORVEX_API int DN_GetBalanceVolume(int32_t road, int32_t phase, int32_t balance,
                                   int32_t volume, double *classDistance, double *haulDistance,
                                   double *first, double *hauled, double *crossHaul,
                                   double *cut, double *fill, double *cutLow, double *cutHigh,
                                   double *fillLow, double *fillHigh) {
  // The order of this array must match the order in which haul_GetBalanceVolume fills its values,
  // since they are paired by position alone. Position 0 is the class distance, 5 the cut and 7 the
  // low end of the cut. Reordering one side would mix up the outs without any compile error.
  double *const outs[11] = {classDistance, haulDistance, first,   hauled,  crossHaul, cut,
                            fill,          cutLow,       cutHigh, fillLow, fillHigh};
  return ByBalance(road, phase, balance, [&](int m) {
    // Here a single null pointer refuses the call, unlike in the report exports, where null outs
    // are skipped. The test covers all eleven before the first one is written.
    for (double *p : outs)
      if (!p)
        return kRefused;
    // This check reads the other way round from most core calls: non-zero means the volume index
    // is refused and 0 lets the call go on.
    if (haul_CheckBalanceVolumeIndex(road, m, balance, volume))
      return kRefused;
    double values[11];
    const int r = haul_GetBalanceVolume(road, m, balance, volume, values);
    for (int k = 0; k < 11; ++k)
      *outs[k] = values[k];
    return Ok(r);
  });
}

CORVEX_API int DN_DeleteBalanceVolume(int32_t road, int32_t phase, int32_t balance,
                                      int32_t volume) {
  return ByBalance(road, phase, balance, [&](int m) {
    // ByBalance has checked the balance index only; the volume index goes to the core, whose
    // result decides the status and whether the project is marked.
    return Dirty(Ok(haul_DeleteBalanceVolume(road, m, balance, volume)));
  });
}

// ---- Mass-haul ordinates, generation and balancing

CORVEX_API int DN_AddPtToMaterialOrdinate(double length, double previousLength, double volume,
                                          int32_t road, int32_t phase, int32_t material,
                                          int32_t which) {
  return Export([&] {
    // The phase itself goes to the core here, not a mass-haul index, so this export does not pass
    // through ByPhase. The core also wants the length and the previous length ahead of the volume,
    // which the export takes in the same order but before the indexes.
    return Dirty(Ok(haul_AddPtToMaterialOrdinate(road, phase, material, 0, which, length,
                                                 previousLength, volume)));
  });
}

CORVEX_API int DN_GetOrdinate(int32_t road, int32_t phase, int32_t material, int32_t *position,
                              int32_t *flag, Wendrel **lines) {
  return ByPhase(road, phase, [&](int m) {
    if (!position || !flag || !lines)
      return kRefused;
    // The outs get their "nothing found" values of -1, 0 and null before the search, so a material
    // without an ordinate leaves them defined although the call is refused.
    int o = -1;
    *position = -1;
    *flag = 0;
    *lines = nullptr;
    if (!haul_FindOrdinate(road, m, material, &o))
      return kRefused;
    int mat = 0, f = 0;
    // The core fills four line pointers, but only the first is handed out. The pointer is passed
    // on as it is, with no copy made here.
    Wendrel *four[4] = {};
    haul_GetOrdinate(road, m, o, &mat, &f, four);
    *position = o;
    *flag = f;
    *lines = four[0];
    return 0;
  });
}

CORVEX_API int DN_OpenMassHauls(int32_t road) {
  return Export([&] { return Dirty(Ok(haul_OpenMassHauls(road))); });
}

CORVEX_API int DN_CloseMassHauls(int32_t road) {
  return Export([&] {
    // The close call gives no result to fold into a status, so the road is tested beforehand; this
    // is what makes an unknown road return -1. Closing does not mark the project dirty.
    if (!haul_Road(road))
      return kRefused;
    haul_CloseMassHauls(road);
    return 0;
  });
}

CORVEX_API int DN_GenerateMassOrdLines(int32_t road, int32_t progressBase) {
  return Export([&] { return Ok(haul_GenerateMassOrdLines(road, progressBase)); });
}

CORVEX_API int DN_EditMassOrdLines(int32_t road, int32_t progressBase) {
  return Export([&] { return Ok(haul_EditMassOrdLines(road, progressBase)); });
}

CORVEX_API int DN_SetMassHaulVisibility(int32_t road, int32_t massHaul, int32_t what,
                                        int32_t material, int32_t show) {
  return Export([&] {
    // The outcome is fixed at 0 once the body runs, and the project is not marked dirty by a
    // change of visibility.
    haul_SetMassHaulVisibility(road, massHaul, what, material, show);
    return 0;
  });
}

CORVEX_API int DN_BalanceHaul(double station1, double station2, int32_t road, int32_t massHaul,
                              int32_t material, int32_t mode, int32_t a) {
  (void)station2;
  (void)a;
  return Export([&] {
    // Mode 1 is refused before any balancing. Mode 0 balances the range at `station1`, and every
    // other value balances everything for the material, so 2 and -1 act alike. `station2` and `a`
    // are accepted but have no effect.
    if (mode == 1)
      return kRefused;
    const int done = mode == 0 ? haul_BalanceRange(road, massHaul, material, 0, station1, 0)
                               : haul_BalanceAll(road, massHaul, material, 0);
    return Dirty(Ok(done));
  });
}

CORVEX_API int DN_BalanceReportData(int32_t road, int32_t massHaul, int32_t balance,
                                    int32_t material, int32_t index, double *cutLow,
                                    double *cutHigh, double *fillLow, double *fillHigh,
                                    double *cut, double *volume0, double *volume1, double *fill,
                                    double *crossHaul, double *hauled, double *classDistance,
                                    double *haulDistance, double *limit, int32_t *kind,
                                    int32_t *sigpts) {
  return Export([&] {
    HaulReport r;
    const int done = haul_BalanceReportData(road, massHaul, balance, material, index, &r);
    // The outs are written whatever `done` says, so the caller has to look at the returned status
    // before using them. `classDistance` receives the report's `distance` field.
    PutReport(r, cutLow, cutHigh, fillLow, fillHigh, cut, volume0, volume1, fill, crossHaul,
              hauled, classDistance, haulDistance, limit, kind, sigpts);
    return Ok(done);
  });
}

CORVEX_API int DN_BalanceTotalData(int32_t road, int32_t massHaul, int32_t selector,
                                   int32_t material, int32_t mode, int32_t includeCrossing,
                                   double *cutLow, double *cutHigh, double *fillLow,
                                   double *fillHigh, double *cut, double *volume0,
                                   double *volume1, double *fill, double *crossHaul,
                                   double *hauled, double *rangeDistance, double *haulDistance,
                                   double *limit, int32_t *kind, int32_t *sigpts) {
  return Export([&] {
    HaulReport r;
    const int done =
        haul_BalanceTotalData(road, massHaul, selector, material, mode, includeCrossing, &r);
    // Same unpacking as in DN_BalanceReportData, but the report's `distance` field goes out as
    // `rangeDistance`. The outs are matched by position, so a change in the parameter order of
    // PutReport affects both exports.
    PutReport(r, cutLow, cutHigh, fillLow, fillHigh, cut, volume0, volume1, fill, crossHaul,
              hauled, rangeDistance, haulDistance, limit, kind, sigpts);
    return Ok(done);
  });
}

// ---- Buffer and make-up exports: project test and lock, then -1; no argument is read.

#define HAUL_NOT_BUILT(name, ...)                                                              \
  CORVEX_API int name(__VA_ARGS__) {                                                           \
    return Export([] { return -1; });                                                          \
  }
// What follows the name becomes the parameter list as it stands: void gives an empty list, and two
// int32_t give two unnamed parameters that the body cannot refer to. With C linkage the exported
// name carries no types, so changing a list here would not show up as a link error for callers.
HAUL_NOT_BUILT(DN_InitializeBufferSkip, void)
HAUL_NOT_BUILT(DN_SaveBufferSkip, void)
HAUL_NOT_BUILT(DN_GetBufferSkip, void)
HAUL_NOT_BUILT(DN_CopyBufferSkip, void)
HAUL_NOT_BUILT(DN_DeleteBufferSkip, void)
HAUL_NOT_BUILT(DN_FreeBufferSkip, void)
HAUL_NOT_BUILT(DN_InitializeBufferPhases, void)
HAUL_NOT_BUILT(DN_SaveBufferPhase, int32_t, int32_t)
HAUL_NOT_BUILT(DN_GetBufferPhase, int32_t)
HAUL_NOT_BUILT(DN_CopyBufferPhase, int32_t)
HAUL_NOT_BUILT(DN_DeleteBufferPhase, int32_t)
HAUL_NOT_BUILT(DN_FreeBufferPhases, void)
HAUL_NOT_BUILT(DN_EditHaulFactor, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
               int32_t, int32_t, int32_t)
HAUL_NOT_BUILT(DN_FindHaulMakeup, int32_t, int32_t, int32_t, int32_t)
HAUL_NOT_BUILT(DN_GetHaulMakeup, int32_t, int32_t, int32_t, int32_t, int32_t)
HAUL_NOT_BUILT(DN_SaveHaulMakeup, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
HAUL_NOT_BUILT(DN_EditHaulMakeup, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
HAUL_NOT_BUILT(DN_DeleteHaulMakeup, int32_t, int32_t, int32_t)
HAUL_NOT_BUILT(DN_NumberHaulMakeups, int32_t, int32_t, int32_t)
#undef HAUL_NOT_BUILT

} // extern "C"
