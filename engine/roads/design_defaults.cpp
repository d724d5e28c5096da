// New-project values of the road settings groups that the settings exports carry: the
// cross-section settings and the vertical-alignment design settings.
#include <cstring>

#include "core/runtime/settings_groups.h"
#include "roads/defaults.h"

void roads_DefaultDesignSettings() {
  SubsystemSettings *groups = settings_Groups();
  if (!groups)
    return;
  // Cross sections: #1 50, #2 100, #3 100, #4 0, #5 100000, #6 0. Only the reported values
  // are set here; the others belong to the cross-section design.
  XsGroup &x = groups->xs;
  x.reals[0] = 0;        // #4
  x.reals[1] = 100000.0; // #5
  x.reals[3] = 100.0;    // #2
  x.reals[4] = 50.0;     // #1
  x.reals[5] = 100.0;    // #3
  x.x6 = 0;

  ValDesignGroup &v = groups->valDesign;
  v = ValDesignGroup{};
  v.v1 = 0.01;
  v.v4 = 1.0;
  for (double &value : v.v6)
    value = 50.0;
  v.v7 = 1;
}
