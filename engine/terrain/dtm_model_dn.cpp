// Exports of the terrain queries: spot, line, callback and grid elevations, slope classes,
// points given the model's elevation and rays to the ground.
#include <cmath>

#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/views.h"
#include "core/runtime/engine.h"
#include "core/runtime/settings_groups.h"
#include "corvex.h"
#include "terrain/dtm.h"
#include "terrain/model.h"

namespace {

// Checks the caller's arguments and hands the terrain work to the dtm_ and model_ functions, with
// each body run as a lambda inside a corvex export wrapper. The grid, the model points and the ray
// go through ExportNotifyDirty and pass the engine's code to ReportCode. The spot, line and
// callback queries use plain Export and fold a negative engine result into kRefused. Record
// arguments are tested before any work starts, so a refused call changes nothing.
constexpr char kTag[] = "dn_dtm";
constexpr double kDegreesPerRadian = 57.29577951308232;

// An angle in radians as degrees, a magnitude above 1000 taken as 0.
double Degrees(double radians) {
  // The grid and the ray then take 90 minus this result, so their out-of-range direction ends up
  // as 90, and pi/2 ends up as 0.
  return std::fabs(radians) > 1000 ? 0 : radians * kDegreesPerRadian;
}

} // namespace

extern "C" {

CORVEX_API int DN_ComputeDtmSpot(double x, double y, double /*reserved*/, int32_t start,
                                 double *z) {
  return corvex::Export([&] {
    if (!z || !dntype_PtExists(start))
      return corvex::kRefused;
    // The engine takes the start by address; the copy gives it a place to write, and the caller
    // gets only z.
    int32_t s = start;
    return dtm_ComputeSpot(x, y, &s, z) >= 0 ? 0 : corvex::kRefused;
  });
}

CORVEX_API int DN_ComputeDtmGridLine(double x1, double y1, double x2, double y2, double step,
                                     double fallback, int32_t maximum, int32_t start,
                                     int32_t *startOut, float *values) {
  return corvex::Export([&] {
    // Written as !(step > 0) so that a NaN step is refused along with zero and negative ones.
    if (!(step > 0) || !values || !dntype_PtExists(start))
      return corvex::kRefused;
    return dtm_ComputeGridLine(x1, y1, x2, y2, step, fallback, maximum, start, startOut, values) >=
                   0
               ? 0
               : corvex::kRefused;
  });
}

CORVEX_API int DN_ComputeDtmGridFn(int32_t /*reserved*/, int32_t start, int32_t *count,
                                   int (*position)(int32_t i, double *x, double *y), int32_t size,
                                   double fallback, void *values) {
  return corvex::Export([&] {
    if (!count || !position || !values || !dntype_PtExists(start))
      return corvex::kRefused;
    return dtm_ComputeGridFn(start, count, position, size, fallback, values) >= 0
               ? 0
               : corvex::kRefused;
  });
}

CORVEX_API int DN_ComputeDtmGrid(double rowSpacing, double columnSpacing, double originX,
                                 double originY, double angle, struct Wendrel *boundary,
                                 int32_t view, int32_t /*reserved*/, int32_t layer, int32_t start,
                                 int32_t sets, int32_t breaklines) {
  return corvex::ExportNotifyDirty(0, [&] {
    if (!dntype_PtExists(start))
      return corvex::kRefused;
    // Set only after the start point passes, so a refused call keeps the current view; the view is
    // not put back afterwards.
    view_SetCurrent(view);
    const int32_t error =
        dtm_ComputeGrid(rowSpacing, columnSpacing, originX, originY, 90 - Degrees(angle), boundary,
                        layer, start, sets, breaklines);
    return corvex::ReportCode(error, kTag, __LINE__);
  });
}

CORVEX_API int DN_DtmSlopeArea(const double *table, int32_t layer, int32_t count, double *plan,
                               double *surface) {
  return corvex::Export([&] {
    if (!table || !plan || !surface || count < 1)
      return corvex::kRefused;
    int32_t hull = 0, error = 0;
    // The link must come before the ring check and the area sums, which work on the linked layer.
    dtm_DtmLink(layer, &hull, &error);
    if (corvex::ReportCode(error, kTag, __LINE__) != 0)
      return corvex::kRefused;
    // The ring check runs only with this setting on, and any nonzero result refuses the call
    // before plan or surface is filled.
    if (settings_Groups()->link.int850 && dtm_CheckLinkRings(layer) != 0)
      return corvex::kRefused;
    model_DtmSlopeArea(table, layer, count, plan, surface);
    return 0;
  });
}

CORVEX_API int DN_ModelDtmPts(int32_t layer, int32_t *count) {
  return corvex::ExportNotifyDirty(0, [&] {
    int32_t n = 0;
    const int32_t error = model_ModelDtmPts(layer, &n);
    // Written on failure too, so the caller sees 0 or whatever number was reached before the
    // error.
    if (count)
      *count = n;
    return corvex::ReportCode(error, kTag, __LINE__);
  });
}

CORVEX_API int DN_ModelDtmShot(double direction, double vertical, int32_t dtmLayer,
                               int32_t baseRecord, int32_t resultLayer, char mode, int32_t *hit) {
  return corvex::ExportNotifyDirty(0, [&] {
    if (!rec_GetBody(baseRecord))
      return corvex::kRefused;
    int32_t point = 0;
    // Only the horizontal direction is turned into 90 minus the angle; the vertical angle is just
    // converted to degrees.
    const int32_t error =
        model_ModelDtmShot(dtmLayer, baseRecord, resultLayer, 90 - Degrees(direction), mode,
                           Degrees(vertical), &point);
    // Stored before the code is reported; it stays 0 unless the engine sets a point.
    if (hit)
      *hit = point;
    return corvex::ReportCode(error, kTag, __LINE__);
  });
}

} // extern "C"
