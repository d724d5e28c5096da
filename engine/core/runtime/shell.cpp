// Unit conversion of the ...Metric exports.
#include "core/runtime/shell.h"

#include "core/runtime/settings.h"

namespace {

// Metres per project unit, or 0 when nothing is converted (metric project, no project).
double MetricFactor() {
  const ProjectSettings *settings = settings_Get();
  if (!settings || settings->units.unitSystem == 1 || settings->units.metresPerFoot == 0.0)
    return 0.0;
  return settings->units.metresPerFoot;
}

void Scale(double *value, double factor, bool toProject) {
  if (!value || *value == corvex::kUnsetValue)
    return;
  *value = toProject ? *value / factor : *value * factor;
}

} // namespace

void dn_obj_MetricToProject(double *a, double *b, double *c) {
  double factor = MetricFactor();
  if (factor == 0.0)
    return;
  Scale(a, factor, true);
  Scale(b, factor, true);
  Scale(c, factor, true);
}

void dn_obj_ProjectToMetric(double *a, double *b, double *c) {
  double factor = MetricFactor();
  if (factor == 0.0)
    return;
  Scale(a, factor, false);
  Scale(b, factor, false);
  Scale(c, factor, false);
}
