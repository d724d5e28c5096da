// Utility exports of the edit commands on the selection and of record areas, and the
// exports that change every selected record at once.
#include "api/records.h"
#include "core/runtime/shell.h"
#include "core/records/layer.h"
#include "core/records/rec.h"
#include "corvex.h"
#include "core/records/views.h"
#include "edit/area.h"
#include "edit/edit.h"
#include "edit/sel_change.h"
#include "core/runtime/host.h"
#include "drafting/explode.h"

using namespace corvex;

namespace {

// Hands edit commands on the selection, or on one record, to the edit and drafting code through C
// exports. Each export runs its body inside Export. Commands that yield an error number keep it in
// a local and pass it to ReportCode with this module name and the source line. DN_TransformSelect
// takes no geometry, just a selector; the offsets, scales and rotation come in through
// DN_SetTransform.
constexpr char kModule[] = "dn_utl";

} // namespace

extern "C" {

// The unnamed third and sixth arguments are ignored, so x and y alone fix the mirror line. The
// command's own result reaches the caller just when error is zero.
CORVEX_API int DN_MirrorSelect(double x1, double y1, double, double x2, double y2, double,
                               int32_t spare, int32_t inPlace) {
  return Export([&] {
    int32_t error = 0;
    const int result = edit_MirrorSelect(spare, GEO_Point{x1, y1}, GEO_Point{x2, y2}, inPlace,
                                         &error);
    if (error)
      return ReportCode(error, kModule, __LINE__);
    return result;
  });
}

CORVEX_API int DN_SetTransform(int32_t flag, int32_t kind, double dx, double dy, double dz,
                               double cx, double cy, double z0, double sx, double sy, double sz,
                               double rotation) {
  return Export([&] {
    // The caller gives the rotation in radians and it is passed on in degrees: pi/2 goes on as 90.
    edit_SetTransform(flag, kind, dx, dy, dz, cx, cy, z0, sx, sy, sz,
                      RadiansToDegrees(rotation));
    return 0;
  });
}

CORVEX_API int DN_TransformSelect(int32_t which) {
  return Export([&] {
    int32_t error = 0;
    edit_TransformSelect(which, &error);
    return ReportCode(error, kModule, __LINE__);
  });
}

CORVEX_API int DN_CopySelectObjects(int32_t layer, int32_t spare) {
  return Export([&] {
    // A negative layer skips the lock test and is passed on unchanged; a locked layer ends the
    // call before anything is copied.
    if (layer >= 0 && layer_CheckLocked(layer))
      return -1;
    int32_t error = 0;
    edit_CopySelect(1, layer, spare, &error);
    return ReportCode(error, kModule, __LINE__);
  });
}

CORVEX_API int DN_ChangeClip(int32_t side) {
  return Export([&] {
    int32_t error = 0;
    edit_ChangeClip(side, &error);
    return ReportCode(error, kModule, __LINE__);
  });
}

CORVEX_API int DN_ConvertRec(int32_t record, int32_t targetType, int32_t deleteOriginal,
                             int32_t reusePoints, int32_t layer) {
  return Export([&] {
    // With targetType PLINE a SET passes and a PLINE is left alone. The record body is
    // dereferenced here, so LiveRecord has to be checked first.
    auto convertible = [&](int32_t r) {
      const int type = rec_GetBody(r)->Type();
      return (type == PLINE || type == SET) && type != targetType;
    };
    int32_t error = 0;
    if (record) {
      if (!LiveRecord(record))
        return -1;
      if (convertible(record)) {
        view_SetCurrent(rec_View(record));
        edit_ConvertRec(record, targetType, deleteOriginal, reusePoints, layer, &error);
      }
    } else {
      // The limit is read once, so records that conversions add above it are not visited in this
      // run.
      const int32_t n = rec_HighWater();
      for (int32_t r = 1; r <= n && !error; ++r) {
        if (!LiveRecord(r) || !(rec_GetFlags(r) & flag::kSelect1))
          continue;
        view_SetCurrent(rec_View(r));
        if (convertible(r))
          edit_ConvertRec(r, targetType, deleteOriginal, reusePoints, layer, &error);
        // An abort leaves the loop with error still zero, and records converted so far stay
        // converted.
        if (host_PollAbort())
          break;
      }
    }
    return ReportCode(error, kModule, __LINE__);
  });
}

CORVEX_API int DN_RecArea(int32_t record, double *length, double *area, double *centroidX,
                          double *centroidY) {
  return Export([&] {
    if (!length || !area || !centroidX || !centroidY)
      return kRefused;
    *centroidX = *centroidY = 0;
    int32_t error = 0;
    const int result = area_OfRec(record, area, length, centroidX, centroidY, &error);
    // Called for the report alone; the return value is folded to 0 or -1 below.
    ReportCode(error, kModule, __LINE__);
    return error || result != 0 ? -1 : 0;
  });
}

CORVEX_API int DN_ExplodeRec(int32_t record, int32_t deleteOriginal, int32_t layer) {
  return Export([&] {
    if (layer_CheckLocked(layer))
      return -1;
    // A dead record skips just the view switch; edit_ExplodeRec still gets its number.
    if (LiveRecord(record))
      view_SetCurrent(rec_View(record));
    const int32_t code = edit_ExplodeRec(record, deleteOriginal, layer);
    if (code == -1)
      return -1;
    return ReportCode(code, kModule, __LINE__);
  });
}

CORVEX_API int DN_ChangeSelectProperties(int32_t code, int32_t value) {
  return Export([&] { return sel_ChangeProperties(code, value); });
}

CORVEX_API int DN_ChangeSelectName(int32_t, const char *name) {
  return Export([&] { return sel_ChangeName(name); });
}

CORVEX_API int DN_CheckSelectElev(int32_t *same) {
  return Export([&] {
    if (!same)
      return kRefused;
    *same = sel_CheckElevation();
    return 0;
  });
}

CORVEX_API int DN_ChangeSelectElev(double z, int32_t relative) {
  return Export([&] { return sel_ChangeElevation(z, relative); });
}

} // extern "C"
