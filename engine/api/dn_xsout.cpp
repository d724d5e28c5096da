// Exports of the cross lines and the cross-section text file.
#include "core/runtime/shell.h"
#include "core/file/dn_db.h"
#include "core/records/rec.h"
#include "corvex.h"
#include "core/records/views.h"
#include "roads/alignments.h"
#include "roads/road.h"
#include "roads/xsection.h"
#include "roads/xsout.h"

using namespace corvex;

namespace {

// Wraps the cross line routines and the cross-section text output as calls for the host. The cross
// line exports share one path: XlineExport checks the records, settles on an alignment, sets the
// view, opens the sections, runs the lambda it was given and undoes the setup. The lambdas signal
// failure by a negative result or through the error value they receive. DN_XsOut skips that path
// and calls its core directly.
constexpr const char *kTag = "xsout";

// The range test comes first, so a zero, negative or too large number never reaches the body and
// flag lookups.
bool Live(int32_t r) {
  return r > 0 && r <= rec_HighWater() && rec_GetBody(r) && !(rec_GetFlags(r) & flag::kDeleted);
}

// Finds the HAL (a scratch one when needed), takes the view of the alignment record, opens
// the HAL's cross sections, runs the core and closes them again; a scratch HAL made here is
// deleted and the current HAL put back. The core's code goes to the host.
template <class Core>
int XlineExport(int32_t alignment, int hal, Core &&core, int32_t mustExist = -1) {
  return Export([&] {
    if (mustExist >= 0 && !Live(mustExist))
      return kRefused;
    // A usable hal index wins over the alignment argument, which may then be dead, because the
    // record is read back from the HAL further down.
    const bool given = hal >= 0 && road_CheckHalIndex(hal) == 0;
    if (!given && !Live(alignment))
      return kRefused;
    RoadDesign *d = road_Get();
    const int current = d ? d->currentHal : -1;
    int made = 0;
    const int h = xsout_HalForRecord(hal, alignment, &made);
    if (h < 0)
      return kRefused;
    int32_t record = alignment;
    if (given || !Live(record))
      road_GetHal(h, nullptr, &record, nullptr, nullptr, nullptr);
    if (Live(record))
      view_SetCurrent(static_cast<int>((rec_GetFlags(record) & flag::kViewMask) >>
                                       flag::kViewShift));
    // Compared again after the sections are closed: a moved mark means that records were added, so
    // the project is marked dirty.
    const int32_t high = rec_HighWater();
    int32_t error = 0;
    xs_OpenXsections(h, -1, &error);
    int result = 0;
    // A failed open skips the core, but closing, scratch removal and reporting still run.
    if (!error)
      result = core(h, &error);
    xs_CloseXsections();
    if (rec_HighWater() != high)
      dn_db_MarkDirty();
    if (made) {
      // The index is put back after the deletion, so whatever the deletion does to currentHal does
      // not last.
      road_DeleteHal(h);
      if (d)
        d->currentHal = current;
    }
    return ReportCode(error, kTag, __LINE__) != 0 || result < 0 ? -1 : 0;
  });
}

int ZoneOf(int hal, double station) { return road_SearchEquationZone(station, hal); }

} // namespace

extern "C" {

CORVEX_API int DN_Pline2Xline(int32_t alignment, int32_t pline) {
  // A negative pline is passed as 0, which is refused as not live; -1 would switch the check off.
  return XlineExport(
      alignment, -1,
      [&](int, int32_t *error) { return xsout_Pline2Xline(pline, error) ? 0 : -1; },
      pline < 0 ? 0 : pline);
}

CORVEX_API int DN_CreateXlineAtStation(double station, double left, double right,
                                       int32_t layer, int32_t alignment, int32_t hal,
                                       int32_t *record) {
  if (!record)
    return -1;
  *record = -1;
  return XlineExport(alignment, hal, [&](int h, int32_t *error) {
    return xsout_CreateXlineAtStation(layer, station, ZoneOf(h, station), left, right, record,
                                      error) > 0
               ? 0
               : -1;
  });
}

CORVEX_API int DN_CreateXlineAtPoint(double x, double y, double left, double right,
                                     int32_t layer, int32_t alignment, int32_t hal,
                                     int32_t *record) {
  if (!record)
    return -1;
  *record = -1;
  return XlineExport(alignment, hal, [&](int, int32_t *error) {
    return xsout_CreateXlineAtPoint(layer, GEO_Point{x, y}, left, right, record, error) > 0
               ? 0
               : -1;
  });
}

CORVEX_API int DN_CreateXlinesAtHalPts(double first, double last, double left, double right,
                                       int32_t layer, int32_t alignment, int32_t hal) {
  return XlineExport(alignment, hal, [&](int h, int32_t *error) {
    xsout_CreateXlinesAtHalPts(layer, left, right, first, ZoneOf(h, first), last,
                               ZoneOf(h, last), error);
    return 0;
  });
}

CORVEX_API int DN_CreateXlinesAtInterval(double first, double last, double left,
                                         double right, double interval, int32_t layer,
                                         int32_t alignment, int32_t hal) {
  return XlineExport(alignment, hal, [&](int h, int32_t *error) {
    const int z1 = ZoneOf(h, first), z2 = ZoneOf(h, last);
    const double step = std::fabs(interval);
    double from = first;
    int zone = z1;
    // Splitting needs a rising range that crosses an equation, and a step large enough to divide
    // by. In other cases the single call after the loop covers first to last.
    if (z1 > 0 && z2 > z1 && first < last && step > 0.0001) {
      // Zone by zone: up to each equation's back station, then on from the first multiple
      // of the interval past its ahead station.
      for (; zone < z2; ++zone) {
        double back = 0, ahead = 0;
        int direction = 1;
        // Zones count from 1 and equations from 0, so zone 1 ends at equation 0.
        if (!road_GetStationEquation(h, zone - 1, &back, &ahead, &direction))
          break;
        xsout_CreateXlinesAtInterval(layer, left, right, from, zone, back, zone, interval,
                                     error);
        if (*error)
          return 0;
        // The nudge steps past the equation itself: ahead 500, step 50 and direction 1 give
        // 500.0001 / 50, rounded up to 11, so the next zone starts at 550.
        const double past = ahead + (direction < 0 ? -0.0001 : 0.0001);
        from = direction < 0 ? std::floor(past / step) * step : std::ceil(past / step) * step;
      }
    }
    xsout_CreateXlinesAtInterval(layer, left, right, from, zone, last, z2, interval, error);
    return 0;
  });
}

CORVEX_API int DN_XsOut(double band, double first, double last, int32_t alignment,
                        int32_t mode, const char *layout, const char *file) {
  return Export([&] {
    const int hals = road_GetNumberHals();
    const int code = xsout_XsOut(band, first, last, alignment, mode, layout, file);
    if (road_GetNumberHals() != hals)
      dn_db_MarkDirty();
    return code == 0 ? 0 : -1;
  });
}

} // extern "C"
