// Utility exports of the linework commands: hatch patterns and hatching, trim, extend,
// joins, a closed set through the selected points, curves at set vertices, profile grades
// and sight distances, the explode of a view's grid.
#include <cstring>

#include "api/seams.h"
#include "api/shell.h"
#include "core/layer.h"
#include "core/host.h"
#include "core/rec.h"
#include "corvex.h"
#include "drafting/hatch.h"
#include "drafting/views.h"
#include "edit/edit_lines.h"
#include "edit/polyrec.h"
#include "edit/scurve.h"

using namespace corvex;

namespace {

constexpr char kModule[] = "dn_utl";

int ViewOf(int32_t r) { return (rec_GetFlags(r) & flag::kViewMask) >> flag::kViewShift; }

bool ValidRecord(int32_t r) {
  return r >= 1 && r <= rec_HighWater() && rec_GetBody(r) &&
         !(rec_GetFlags(r) & flag::kDeleted);
}

} // namespace

extern "C" {

CORVEX_API int DN_HatchPatternOpen(const char *file, int32_t *count) {
  return Export([&] {
    if (!file || !count)
      return kRefused;
    int32_t error = 0;
    *count = hatch_HatchPatternOpen(file, &error);
    return error ? -1 : 0;
  });
}

CORVEX_API int DN_HatchPatternString(int32_t n, char *name) {
  return Export([&] {
    if (!name)
      return kRefused;
    char buffer[17] = {};
    const int length = hatch_HatchPatternString(n, buffer);
    std::memcpy(name, buffer, sizeof buffer);
    return length <= 0 ? -1 : 0;
  });
}

CORVEX_API int DN_HatchPatternClose(void) {
  return Export([&] {
    hatch_HatchPatternClose();
    return 0;
  });
}

CORVEX_API int DN_Hatch(double x0, double y0, double dx, double dy, double angle, double scale,
                        int32_t view, int32_t layer, const char *pattern, int32_t *insert) {
  return Export([&] {
    if (insert)
      *insert = 0;
    if (layer_CheckLocked(layer))
      return -1;
    if (view >= 0 && view <= 7)
      view_SetCurrent(view);
    int32_t error = 0;
    int32_t made = 0;
    edit_Hatch(x0, y0, dx, dy, RadiansToDegrees(angle), scale, pattern ? pattern : "", layer,
               &made, &error);
    if (insert)
      *insert = made;
    return ReportCode(error, kModule, __LINE__);
  });
}

CORVEX_API int DN_SetAuto(int32_t layer, int32_t maximum, int32_t *set) {
  return Export([&] {
    if (set)
      *set = 0;
    if (layer_CheckLocked(layer))
      return -1;
    const int32_t made = edit_SetAuto(layer, maximum);
    if (set)
      *set = made;
    return made ? 0 : -1;
  });
}

CORVEX_API int DN_ExtendRec(double distance, double pickX, double pickY, int32_t record,
                            int32_t mode, const Wendrel *boundary, int32_t newPoints,
                            int32_t *newRecord, int32_t *status) {
  return Export([&] {
    if (newRecord)
      *newRecord = 0;
    if (status)
      *status = 0;
    if (!ValidRecord(record) || rec_OnLockedLayer(record))
      return -1;
    view_SetCurrent(ViewOf(record));
    int32_t error = 0;
    double length = distance;
    const int result = edit_ExtendRec(record, newRecord, mode, &length, boundary, newPoints,
                                      pickX, pickY, status, &error);
    ReportCode(error, kModule, __LINE__);
    return result == 0 && !error ? 0 : -1;
  });
}

CORVEX_API int DN_TrimRec(double distance, double pickX, double pickY, int32_t record,
                          int32_t mode, const Wendrel *cutter, int32_t newPoints,
                          int32_t *newRecord, int32_t *status) {
  return Export([&] {
    if (newRecord)
      *newRecord = 0;
    if (status)
      *status = 0;
    if (!ValidRecord(record) || rec_OnLockedLayer(record))
      return -1;
    view_SetCurrent(ViewOf(record));
    int32_t error = 0;
    const int result = edit_TrimRec(record, newRecord, mode, distance, cutter, newPoints, pickX,
                                    pickY, status, &error);
    ReportCode(error, kModule, __LINE__);
    return result == 0 && !error ? 0 : -1;
  });
}

CORVEX_API int DN_JoinSelectObjects(int32_t master, int32_t set, int32_t pline) {
  return Export([&] {
    if (!ValidRecord(master))
      return -1;
    view_SetCurrent(ViewOf(master));
    int32_t error = 0;
    edit_JoinSelect(master, set, pline, &error);
    return ReportCode(error, kModule, __LINE__);
  });
}

CORVEX_API int DN_Scurve(double value, int32_t set, int32_t vertex, int32_t method,
                         double *results) {
  return Export([&] {
    if (!results || !ValidRecord(set) || rec_OnLockedLayer(set))
      return -1;
    const int32_t code = edit_Scurve(set, vertex, method, value, results);
    return ReportCode(code, kModule, __LINE__);
  });
}

} // extern "C"
