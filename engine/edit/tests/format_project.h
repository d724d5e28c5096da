// A current project whose unit and format settings are set the way the formatting tests
// expect: English (or metric) units, degrees-minutes-seconds, quadrant bearings and the
// usual decimals.
#pragma once

#include <cstring>

#include "core/runtime/settings.h"
#include "testing/engine_fixture.h"

namespace corvex::testing {

// Fills the unit settings in the constructor, then hands out the current unit system's entry for a
// test to read or change. All three systems are filled, so 0, 1 or 2 as the argument selects a
// prepared one. Both accessors ask for the current settings at each call and dereference the
// result unchecked, so they need a project with settings in place.
class FormatProject {
public:
  explicit FormatProject(int unitSystem = 0) {
    ProjectSettings *all = settings_Get();
    if (!all)
      return;
    UnitSettings &units = all->units;
    units.unitSystem = unitSystem;
    units.metresPerFoot = 0.3048;
    const char *pressure[9] = {"mmHg", "inHg", "hPa", "mBar", "Bar", "Pascal", "atm", "psi", "psf"};
    for (int i = 0; i < 9; ++i)
      std::strcpy(units.pressureLabels[i], pressure[i]);
    std::strcpy(units.temperatureLabels[0], "C");
    std::strcpy(units.temperatureLabels[1], "K");
    std::strcpy(units.temperatureLabels[2], "F");
    static const int32_t kDecimals[15] = {0, 0, 2, 2, 2, 2, 1, 2, 3, 3, 2, 2, 0, 2, 2};
    // System 0 gets feet and acres (43560 square feet each), while 1 and 2 both get metres and
    // hectares (10000 square metres each).
    for (int s = 0; s < 3; ++s) {
      UnitSystemSettings &u = units.system[s];
      std::memcpy(u.precision.decimals, kDecimals, sizeof kDecimals);
      u.angleNotation = 1;
      u.verticalNotation = 1;
      u.directionMode = 0;
      u.distanceKind = 13;
      u.verticalKind = 11;
      u.temperatureUnit = s == 0 ? 2 : 0;
      u.pressureUnit = s == 0 ? 1 : 0;
      u.largeAreaFactor = s == 0 ? 43560.0 : 10000.0;
      std::strcpy(u.areaLabel, s == 0 ? "SQ FT" : "SQ M");
      std::strcpy(u.largeAreaLabel, s == 0 ? "ACRES" : "HA");
      const char *en[5] = {"ft", "'", "FT", "Ft", "feet"};
      const char *me[5] = {"m", "meters", "METERS", "M", "m"};
      for (int w = 0; w < 5; ++w)
        std::strcpy(u.distanceLabels[w], s == 0 ? en[w] : me[w]);
      u.areaTable.clear();
      u.largeAreaTable.clear();
      u.distanceTable.clear();
      u.bearingTable.clear();
    }
  }

  UnitSystemSettings &units() { return *settings_Current(); }
  int32_t *decimals() { return settings_Current()->precision.decimals; }

private:
  // Members are constructed before the constructor body runs, so this project already exists when
  // the body calls settings_Get().
  CurrentProject project_;
};

} // namespace corvex::testing
