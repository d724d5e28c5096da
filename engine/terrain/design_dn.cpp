// Exports of the design surfaces and profiles.
#include "core/records/layer.h"
#include "core/records/rec.h"
#include "core/runtime/engine.h"
#include "corvex.h"
#include "terrain/design.h"
#include "terrain/merge.h"
#include "terrain/profile.h"

namespace {

// Shared by the five exports below, so in a reported code the line number passed beside it is what
// tells them apart.
constexpr char kTag[] = "dn_dtm";

// A null `out` is skipped, so a caller may pass null for a result it does not want; otherwise the
// value is cast to the caller's type.
template <class T, class V> void Put(T *out, V value) {
  if (out)
    *out = static_cast<T>(value);
}

} // namespace

extern "C" {

CORVEX_API int DN_DesignDtm(int32_t view, int32_t groundLayer, int32_t designLayer,
                            int32_t smoothKind, int32_t *lastSet, int32_t *count) {
  return corvex::ExportNotifyDirty(0, [&] {
    // Cleared ahead of the checks, so a refused call leaves zeros rather than the caller's old
    // values.
    Put(lastSet, 0);
    Put(count, 0);
    // The design layer receives the new points and sets, so it must differ from the ground layer
    // and be unlocked; the ground layer may be locked. Validity is tested first, so the lock test
    // sees only a valid layer number.
    if (designLayer == groundLayer || !layer_IsValid(groundLayer) || !layer_IsValid(designLayer) ||
        layer_IsLocked(designLayer, 1))
      return corvex::kRefused;
    int32_t set = 0, n = 0;
    const int32_t error = dtm_DesignDtm(view, groundLayer, designLayer, smoothKind, &set, &n);
    // Stored before the code is looked at, so a failed run also hands back whatever it had set.
    Put(lastSet, set);
    Put(count, n);
    return corvex::ReportCode(error, kTag, __LINE__);
  });
}

CORVEX_API int DN_QuickProfile(int32_t view, const char *filter, double x1, double y1, double x2,
                               double y2, int32_t *layers, int32_t *profiles, double *aspect) {
  return corvex::ExportNotifyDirty(0, [&] {
    // There is no refusal path here: the outputs are written once, after the call, and any result
    // the call leaves unset comes back as 0.
    int32_t l = 0, p = 0;
    double a = 0;
    const int32_t error = dtm_QuickProfile(view, filter, x1, y1, x2, y2, &l, &p, &a);
    Put(layers, l);
    Put(profiles, p);
    Put(aspect, a);
    return corvex::ReportCode(error, kTag, __LINE__);
  });
}

CORVEX_API int DN_MergeDtm(int32_t view, int32_t layerA, int32_t layerB, int32_t outputLayer,
                           int32_t startPointB) {
  return corvex::ExportNotifyDirty(0, [&] {
    // Only the output layer has to be unlocked; the two source layers need only be valid.
    if (!layer_IsValid(layerA) || !layer_IsValid(layerB) || !layer_IsValid(outputLayer) ||
        layer_IsLocked(outputLayer, 1))
      return corvex::kRefused;
    const int32_t error = dtm_MergeDtm(view, layerA, layerB, outputLayer, startPointB);
    return corvex::ReportCode(error, kTag, __LINE__);
  });
}

CORVEX_API int DN_EdgeMatchDtm(double distance, int32_t layerA, int32_t layerB,
                               int32_t matchRecord, int32_t firstControlPoint,
                               int32_t differenceFlag, int32_t *adjusted) {
  return corvex::ExportNotifyDirty(0, [&] {
    Put(adjusted, 0);
    // Both layers must be unlocked, unlike the sources of a merge. A record number of 0 or less is
    // refused before its body is looked up.
    if (!layer_IsValid(layerA) || !layer_IsValid(layerB) || matchRecord < 1 || !rec_GetBody(matchRecord) ||
        layer_IsLocked(layerA, 1) || layer_IsLocked(layerB, 1))
      return corvex::kRefused;
    int32_t n = 0;
    const int32_t error = dtm_EdgeMatch(distance, layerA, layerB, matchRecord,
                                        firstControlPoint, differenceFlag, &n);
    Put(adjusted, n);
    return corvex::ReportCode(error, kTag, __LINE__);
  });
}

CORVEX_API int DN_CutProfiles(int32_t record, const char *filter, int32_t profileLayer,
                              int32_t mode, int32_t nodeFlag, double interval,
                              double startStation, double endStation, int32_t *profiles,
                              int32_t *layers, int32_t *notLocated) {
  return corvex::ExportNotifyDirty(0, [&] {
    Put(profiles, 0);
    Put(layers, 0);
    Put(notLocated, 0);
    // `filter`, the stations and the interval are passed on unchecked; only the record and the
    // target layer are tested here.
    if (record < 1 || !rec_GetBody(record) || !layer_IsValid(profileLayer) ||
        layer_IsLocked(profileLayer, 1))
      return corvex::kRefused;
    // The results gather in locals because the caller's pointers may be null.
    int32_t p = 0, l = 0, n = 0;
    const int32_t error = dtm_CutProfiles(record, filter, profileLayer, mode, nodeFlag, interval,
                                          startStation, endStation, &p, &l, &n);
    Put(profiles, p);
    Put(layers, l);
    Put(notLocated, n);
    return corvex::ReportCode(error, kTag, __LINE__);
  });
}

} // extern "C"
