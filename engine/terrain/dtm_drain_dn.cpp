// Exports of the drainage over a terrain model.
#include "core/records/layer.h"
#include "core/runtime/engine.h"
#include "corvex.h"
#include "terrain/dtm.h"
#include "terrain/dtm_drain.h"

namespace {

constexpr char kTag[] = "dn_dtm";

} // namespace

extern "C" {

CORVEX_API int DN_DtmBoundaryDrainage(double depth, int32_t layer, int32_t output) {
  return corvex::Shell(corvex::kNeedsProject | corvex::kMarkDirty, 0, [&] {
    if (layer == output || !layer_IsValid(output) || layer_IsLocked(output, 0) || !(depth >= 0))
      return corvex::kRefused;
    int32_t hull = 0, error = 0;
    dtm_DtmLink(layer, &hull, &error);
    if (error)
      return corvex::ReportCode(error, kTag, __LINE__);
    return corvex::ReportCode(drain_BoundaryDrainage(layer, output, depth), kTag, __LINE__);
  });
}

CORVEX_API int DN_ModelPtDrain(int32_t layer, int32_t output, double x, double y) {
  return corvex::Shell(corvex::kNeedsProject | corvex::kMarkDirty, 0, [&] {
    if (layer == output || layer_IsLocked(output, 0))
      return corvex::kRefused;
    return corvex::ReportCode(drain_ModelPtDrain(layer, output, x, y), kTag, __LINE__);
  });
}

} // extern "C"
