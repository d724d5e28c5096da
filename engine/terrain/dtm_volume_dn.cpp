// Exports of the isopach, the volumes of a thickness model and the level lists they hand over.
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/runtime/engine.h"
#include "core/runtime/host.h"
#include "corvex.h"
#include "core/records/views.h"
#include "core/records/layer.h"
#include "core/runtime/settings_groups.h"
#include "terrain/dtm_isopach.h"
#include "terrain/dtm_volume.h"

namespace {

constexpr char kTag[] = "dn_dtm";

// The level lists handed to the host and not yet returned, with their entry counts.
std::map<double *, int32_t> &HandedOut() {
  static std::map<double *, int32_t> lists;
  return lists;
}

// A list of 2 entries or more is handed over; a shorter one gives null.
double *HandOver(const std::vector<double> &values) {
  if (values.size() < 2)
    return nullptr;
  auto *p = static_cast<double *>(std::malloc(values.size() * sizeof(double)));
  if (!p)
    return nullptr;
  std::memcpy(p, values.data(), values.size() * sizeof(double));
  HandedOut()[p] = static_cast<int32_t>(values.size());
  return p;
}

template <class T> void Put(T *out, T value) {
  if (out)
    *out = value;
}

} // namespace

extern "C" {

CORVEX_API int DN_ComputeDtmIsopach(int32_t view, int32_t first, int32_t second, int32_t output,
                                    int32_t boundary, int32_t negativeColour,
                                    int32_t positiveColour, double plane, double *lowest,
                                    double *highest) {
  return corvex::Shell(corvex::kNeedsProject | corvex::kMarkDirty, 0, [&] {
    if (!layer_IsValid(output) || layer_IsLocked(output, 1))
      return corvex::kRefused;
    view_SetCurrent(view);
    // 0 or less: the project's isopach colours (negative 14, positive 13 in a new project).
    const LinkGroup &link = settings_Groups()->link;
    if (negativeColour <= 0)
      negativeColour = link.texts[53];
    if (positiveColour <= 0)
      positiveColour = link.texts[52];
    double lo = 0, hi = 0;
    int32_t error = 0;
    const int failed = dtm_ComputeIsopach(first, second, output, boundary, negativeColour,
                                          positiveColour, plane, &lo, &hi, &error);
    Put(lowest, lo);
    Put(highest, hi);
    if (failed && error == -1)
      return -1; // the boundary message went to the host
    return corvex::ReportCode(failed ? (error ? error : 1) : 0, kTag, __LINE__);
  });
}

CORVEX_API int DN_ComputeDtmVolumes(int32_t view, int32_t layer, int32_t method, double band,
                                    int32_t secondLayer, double from, double to, double base,
                                    double levelInterval, double *negativeArea,
                                    double *positiveArea, double *negativeVolume,
                                    double *positiveVolume, double **negative,
                                    int32_t *negativeCount, double **positive,
                                    int32_t *positiveCount) {
  return corvex::Export([&] {
    if (method < 0 || method > 2)
      return corvex::kRefused;
    Put<double *>(negative, nullptr);
    Put<double *>(positive, nullptr);
    view_SetCurrent(view);
    VolumeResult r;
    int32_t error = 0;
    dtm_ComputeVolumes(layer, method, band, secondLayer, from, to, base, levelInterval, &r,
                       &error);
    Put(negativeArea, r.negativeArea);
    Put(positiveArea, r.positiveArea);
    Put(negativeVolume, r.negative.empty() ? 0.0 : r.negative[0]);
    Put(positiveVolume, r.positive.empty() ? 0.0 : r.positive[0]);
    Put(negativeCount, static_cast<int32_t>(r.negative.size()));
    Put(positiveCount, static_cast<int32_t>(r.positive.size()));
    if (!error) {
      if (negative)
        *negative = HandOver(r.negative);
      if (positive)
        *positive = HandOver(r.positive);
      if ((negative && r.negative.size() > 1 && !*negative) ||
          (positive && r.positive.size() > 1 && !*positive))
        error = 1;
    }
    return corvex::ReportCode(error, kTag, __LINE__);
  });
}

CORVEX_API int DN_GetVolLevels(double *levels, int32_t count, double *buffer) {
  return corvex::Export([&] {
    // Only a list handed out and not yet returned, and no more of it than it holds.
    auto it = HandedOut().find(levels);
    if (!levels || it == HandedOut().end() || count > it->second)
      return corvex::kRefused;
    if (count <= 1)
      return 0;
    if (!buffer)
      return corvex::kRefused;
    std::memcpy(buffer, levels, static_cast<std::size_t>(count) * sizeof(double));
    std::free(levels);
    HandedOut().erase(it);
    return 0;
  });
}

} // extern "C"
