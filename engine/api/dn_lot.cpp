// Exports of the subdivision-lot layout: layout life, the working boundary, lot requests and
// the lot defaults.
#include "core/runtime/shell.h"
#include "core/runtime/host.h"
#include "core/records/layer.h"
#include "corvex.h"
#include "core/records/views.h"
#include "edit/lot.h"

using namespace corvex;

namespace {
// Passed to ReportCode together with __LINE__. The text differs from this file's name, so
// searching for a reported module by file name does not lead here.
constexpr char kModule[] = "dn_utl";
} // namespace

extern "C" {

CORVEX_API int DN_PredAreaInit(LotLayout **layout, LotHistory **history) {
  return Export([&] {
    if (!layout || !history)
      return kRefused;
    // The two objects are created as a pair and have to be released as a pair through
    // DN_PredAreaDel. A nonzero result of lot_Init becomes -1.
    return lot_Init(layout, history) == 0 ? 0 : -1;
  });
}

CORVEX_API int DN_PredAreaDel(LotLayout *layout, LotHistory *history) {
  // ExportAnyTime is used in place of Export because this release must also work after the project
  // has been closed.
  return ExportAnyTime([&] {
    // Without a project the working set has gone with it: only the memory is freed.
    if (layout && !HasCurrentProject())
      layout->workingSet = 0;
    lot_Delete(layout, history);
    return 0;
  });
}

CORVEX_API int DN_PredAreaBndry(double pickX, double pickY, LotLayout *layout,
                                int32_t frontageSet, int32_t frontageSegment,
                                int32_t boundarySet, int32_t boundarySegment, int32_t layer,
                                int32_t view, int32_t *error) {
  return Export([&] {
    if (!layout || !error)
      return kRefused;
    // The view is made current before the boundary is built, and it stays current after the call
    // returns.
    view_SetCurrent(view);
    *error = 0;
    const int result = lot_SetBoundary(layout, frontageSet, frontageSegment, boundarySet,
                                       boundarySegment, pickX, pickY, layer, error);
    // The code is reported whether or not the call worked, and the caller also gets it in error.
    // Success is judged by result, not by this code.
    ReportCode(*error, kModule, __LINE__);
    return result != 0 ? -1 : 0;
  });
}

// Works one lot request. The return value says whether the request could be tried: 0 also comes
// back when no lot was made, so callers must read error to learn the outcome.
CORVEX_API int DN_PredArea(double x, double y, double x2, double y2, double bearing,
                           LotLayout *layout, LotHistory *history, int32_t mode, int32_t layer,
                           int32_t view, int32_t spare1, int32_t spare2, int32_t count,
                           double *area, double *frontageWidth, double *widthAtFrontSetback,
                           double *widthAtBuildingDepth, double *widthAtRearSetback,
                           double *widthAtRear, int32_t *countOut, int32_t *error) {
  (void)spare1;
  (void)spare2;
  return Export([&] {
    if (!countOut || !error)
      return kRefused;
    *countOut = count;
    *error = 0;
    // In mode 1 the bearing is a direction and is converted to an azimuth; in other modes the
    // number passes through untouched. The lambda captures by reference, so this changes the
    // function's own copy and not the caller's.
    if (mode == 1)
      bearing = DirectionToAzimuth(bearing);
    // A negative layer skips the lock test and is passed on as given. For a locked layer the call
    // ends with error still 0 and countOut equal to count, so here the -1 is the sole sign of
    // refusal.
    if (layer >= 0 && layer_CheckLocked(layer))
      return -1;
    view_SetCurrent(view);
    // Starting from zeros means that a measure lot_PredArea does not fill reaches the caller as 0
    // and not as a stray value.
    double out[6] = {0, 0, 0, 0, 0, 0};
    const int made = lot_PredArea(x, y, x2, y2, bearing, out, mode, layer, countOut, layout,
                                  history, error);
    // The order of these pointers must match the order in which lot_PredArea fills out, as the
    // loop pairs them by index: out[0] goes to area and out[5] to widthAtRear. A null pointer
    // drops that measure.
    double *outputs[6] = {area, frontageWidth, widthAtFrontSetback, widthAtBuildingDepth,
                          widthAtRearSetback, widthAtRear};
    for (int k = 0; k < 6; ++k)
      if (outputs[k])
        *outputs[k] = out[k];
    // A nonzero made means success, the reverse of lot_SetBoundary, where nonzero is failure. Any
    // code left by a successful request is cleared, so a nonzero error goes with a lot that was
    // not made.
    if (made)
      *error = 0;
    return 0;
  });
}

CORVEX_API int DN_GetPredAreaDef(double *lotArea, double *minFrontage, double *minRearWidth,
                                 double *curveRadiusLimit, double *frontSetbackStraight,
                                 double *minWidthStraight, double *frontSetbackLargeCurve,
                                 double *minWidthLargeCurve, double *frontSetbackSmallCurve,
                                 double *minWidthSmallCurve, double *rearSetback,
                                 double *minBuildingWidth, double *buildingDepth,
                                 int32_t *squareSideLines, int32_t *setbackOutput,
                                 int32_t *drawNewLineOnly) {
  return Export([&] {
    // Thirteen doubles and three integers are passed by position, so two swapped names would still
    // compile. The order has to agree with lot_SetDefaults below.
    lot_GetDefaults(lotArea, minFrontage, minRearWidth, curveRadiusLimit, frontSetbackStraight,
                    minWidthStraight, frontSetbackLargeCurve, minWidthLargeCurve,
                    frontSetbackSmallCurve, minWidthSmallCurve, rearSetback, minBuildingWidth,
                    buildingDepth, squareSideLines, setbackOutput, drawNewLineOnly);
    return 0;
  });
}

CORVEX_API int DN_SetPredAreaDef(double lotArea, double minFrontage, double minRearWidth,
                                 double curveRadiusLimit, double frontSetbackStraight,
                                 double minWidthStraight, double frontSetbackLargeCurve,
                                 double minWidthLargeCurve, double frontSetbackSmallCurve,
                                 double minWidthSmallCurve, double rearSetback,
                                 double minBuildingWidth, double buildingDepth,
                                 int32_t squareSideLines, int32_t setbackOutput,
                                 int32_t drawNewLineOnly) {
  // All sixteen defaults are replaced in one call; to change a single one, read them with
  // DN_GetPredAreaDef first and send the rest back unchanged.
  return ExportNotify(0, [&] {
    lot_SetDefaults(lotArea, minFrontage, minRearWidth, curveRadiusLimit, frontSetbackStraight,
                    minWidthStraight, frontSetbackLargeCurve, minWidthLargeCurve,
                    frontSetbackSmallCurve, minWidthSmallCurve, rearSetback, minBuildingWidth,
                    buildingDepth, squareSideLines, setbackOutput, drawNewLineOnly);
    return 0;
  });
}

} // extern "C"
