// Exports of the road job terrain model: its settings and the generation.
#include "core/runtime/shell.h"
#include "core/file/dn_db.h"
#include "core/runtime/host.h"
#include "corvex.h"
#include "core/records/views.h"
#include "roads/road.h"
#include "roads/road_job_dtm.h"

using namespace corvex;

namespace {

constexpr char kModule[] = "dn_rdjob";
// Tested in the road settings' flags before a terrain model is generated.
constexpr uint32_t kRoadsSettingsBit0 = 1u;

} // namespace

extern "C" {

CORVEX_API int DN_GetRoadDtmSettings(double *start, double *end, double *leftAngle,
                                     double *rightAngle, double *verticalOffset,
                                     double *horizontalOffset, int32_t *source,
                                     int32_t *roadway, int32_t *cutLinetype,
                                     int32_t *cutColour, int32_t *fillLinetype,
                                     int32_t *fillColour, int32_t *f1, int32_t *f2,
                                     int32_t *f3, int32_t *f4, int32_t *f5, int32_t *f6,
                                     int32_t *f7, int32_t *f8, int32_t *f9, int32_t *f10,
                                     int32_t *f11, int32_t *f12, char *defaultDescription,
                                     char *filter, char *offsetFilter) {
  return Export([&] {
    // The position in these arrays is the only link to a setting: index 0 is start and 5 is
    // horizontalOffset. DN_SetRoadDtmSettings must list them in the same order.
    double *doubles[6] = {start, end, leftAngle, rightAngle, verticalOffset, horizontalOffset};
    // Index 0 is source, 6 is f1 and 17 is f12; a change here needs the same change in the setter.
    int32_t *ints[18] = {source, roadway, cutLinetype, cutColour, fillLinetype, fillColour,
                         f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12};
    char *texts[3] = {defaultDescription, filter, offsetFilter};
    // All 27 pointers are checked before anything is fetched, so a refused call leaves the host's
    // variables untouched.
    for (double *p : doubles)
      if (!p)
        return kRefused;
    for (int32_t *p : ints)
      if (!p)
        return kRefused;
    for (char *p : texts)
      if (!p)
        return kRefused;
    double d[6];
    int32_t v[18];
    // The texts are written straight into the host's buffers and no sizes are passed, so the host
    // must provide enough room. The numbers go through local arrays because their targets are
    // separate variables.
    road_GetDtmSettings(d, v, texts);
    for (int k = 0; k < 6; ++k)
      *doubles[k] = d[k];
    for (int k = 0; k < 18; ++k)
      *ints[k] = v[k];
    return 0;
  });
}

CORVEX_API int DN_SetRoadDtmSettings(double start, double end, double leftAngle,
                                     double rightAngle, double verticalOffset,
                                     double horizontalOffset, int32_t source, int32_t roadway,
                                     int32_t cutLinetype, int32_t cutColour,
                                     int32_t fillLinetype, int32_t fillColour, int32_t f1,
                                     int32_t f2, int32_t f3, int32_t f4, int32_t f5,
                                     int32_t f6, int32_t f7, int32_t f8, int32_t f9,
                                     int32_t f10, int32_t f11, int32_t f12,
                                     const char *defaultDescription, const char *filter,
                                     const char *offsetFilter) {
  return Export([&] {
    // Same order as in DN_GetRoadDtmSettings, so that values read there can be passed back
    // unchanged.
    const double d[6] = {start, end, leftAngle, rightAngle, verticalOffset, horizontalOffset};
    const int32_t v[18] = {source, roadway, cutLinetype, cutColour, fillLinetype, fillColour,
                           f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12};
    const char *const texts[3] = {defaultDescription, filter, offsetFilter};
    road_SetDtmSettings(d, v, texts);
    // The settings belong to the data that is saved, so the database is marked as changed.
    dn_db_MarkDirty();
    return 0;
  });
}

CORVEX_API int DN_GenerateRoadJobDtm(int32_t, int32_t, int32_t, int32_t, int32_t road,
                                     int32_t layer, int32_t view, int32_t, int32_t, int32_t,
                                     const char *description) {
  // The unnamed parameters are ignored; they only keep their places in the argument list.
  return Export([&] {
    const RoadDesign *d = road_Get();
    // A clear bit 0 makes the host get code 1108, but generation goes on all the same. Without a
    // road design there are no flags to test and the report is skipped.
    if (d && !(d->settings.flags & kRoadsSettingsBit0)) {
      // A named constant is needed because HOST_REPORT is given its address.
      const int32_t code = 1108;
      HOST_REPORT(&code, nullptr);
    }
    // The view has to be current before generation starts, and it remains so after the call; the
    // earlier view is not restored.
    view_SetCurrent(view);
    const int rc = road_GenerateJobDtm(road, layer, description);
    // Marked without looking at rc, so a run that ends with an error also leaves the database
    // marked as changed.
    dn_db_MarkDirty();
    return rc;
  });
}

} // extern "C"
