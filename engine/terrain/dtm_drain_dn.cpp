// Exports of the drainage over a terrain model.
#include <cmath>

#include "core/records/layer.h"
#include "core/runtime/engine.h"
#include "core/runtime/settings_groups.h"
#include "corvex.h"
#include "terrain/dtm.h"
#include "terrain/dtm_drain.h"

namespace {

// Both exports do their work inside corvex::Shell, turn away unsuitable layers first, and pass the
// drainage code's result through ReportCode under this tag.
constexpr char kTag[] = "dn_dtm";

} // namespace

extern "C" {

CORVEX_API int DN_DtmBoundaryDrainage(double depth, int32_t layer, int32_t output) {
  return corvex::Shell(corvex::kNeedsProject | corvex::kMarkDirty, 0, [&] {
    // Written as !(depth >= 0) so that a NaN depth is refused too; depth < 0 would let it through.
    if (layer == output || !layer_IsValid(output) || layer_IsLocked(output, 0) || !(depth >= 0))
      return corvex::kRefused;
    int32_t hull = 0, error = 0;
    dtm_DtmLink(layer, &hull, &error);
    if (error)
      return corvex::ReportCode(error, kTag, __LINE__);
    SubsystemSettings *groups = settings_Groups();
    if (!groups)
      return corvex::ReportCode(1, kTag, __LINE__);
    // a new depth: the points' drainage marks of the last run no longer hold
    if (std::fabs(depth - groups->drainage.depth) >= 0.0001)
      drain_SetLinkFlag30(0);
    error = dtm_BoundaryDrainage(layer, output, depth);
    // Kept only on success: with 0.5 stored, a failed run at 0.8 leaves 0.5, so a retry at 0.8
    // clears the marks again.
    if (error == 0)
      groups->drainage.depth = depth;
    return corvex::ReportCode(error, kTag, __LINE__);
  });
}

CORVEX_API int DN_ModelPtDrain(int32_t layer, int32_t output, double x, double y) {
  return corvex::Shell(corvex::kNeedsProject | corvex::kMarkDirty, 0, [&] {
    if (layer == output || layer_IsLocked(output, 0))
      return corvex::kRefused;
    // No area (1) and a point outside the model (100) also arrive here as codes.
    return corvex::ReportCode(drain_ModelPtDrain(layer, output, x, y), kTag, __LINE__);
  });
}

} // extern "C"
