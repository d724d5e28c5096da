// SEAM (road design): no road state is kept here yet, so a new project resets only the
// vertical-alignment design settings. Delete this file with the road-design module, which
// resets its lists, buffers and settings.
#include "core/settings_groups.h"
#include "roads/defaults.h"

void roads_DefaultState() {
  // The vertical-alignment design settings (the road-design module takes them over).
  if (SubsystemSettings *g = settings_Groups()) {
    ValDesignGroup &v = g->valDesign;
    v = ValDesignGroup{};
    v.v1 = 0.01;
    v.v4 = 1.0;
    for (double &sight : v.v6)
      sight = 50.0;
    v.v7 = 1;
  }
}
