// Changes of every selected record at once: a property, the name, the elevation (set,
// shift or check) and point elevations onto a surface tilted about a hinge line.
#pragma once

#include <cstdint>

#include "fenlow.h"

namespace corvex {
// Property codes of sel_ChangeProperties.
enum SelProperty : int {
  PROP_COLOUR = 1,
  PROP_LINETYPE = 2,
  PROP_GROUP_WORD = 8,
  PROP_GROUP = 16,
  PROP_NOTHING = 444,
  PROP_LAYER = 1024,
  PROP_VIEW = 0x10000,
  PROP_FLAG = 0x80000,
};
} // namespace corvex

// 0, or -1 for an unknown code or a value that fails its check (nothing changed then).
int sel_ChangeProperties(int code, int32_t value);
// 0, or -1 at the first record that could not be renamed.
int sel_ChangeName(const char *name);
// 1 when the selected elevations agree (each within 0.0001 of the previous), else 0.
int sel_CheckElevation();
// Sets (or, relative, shifts) the elevation of the selected records. 0.
int sel_ChangeElevation(double z, int relative);
// Points onto the surface through the hinge A-B with the slopes on its right and left. 0.
int sel_SurfaceRotate(const GEO_Point3d &a, const GEO_Point3d &b, double rightSlope,
                      double leftSlope, int relative);

