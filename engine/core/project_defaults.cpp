// New-project defaults: every settings group, table and list of the project, in the order
// label settings, names and settings, layers, linetypes, road state.
#include "core/project_defaults.h"

#include "core/dn_db.h"
#include "core/dtype.h"
#include "core/image.h"
#include "core/layer.h"
#include "core/mainblock.h"
#include "core/rec.h"
#include "core/settings.h"
#include "core/ucs.h"
#include "core/var.h"
#include "drafting/views.h"
#include "roads/defaults.h"
#include "terrain/defaults.h"

namespace {

// Step 1: label, segment-label, drafting and label-set values and the older unit labels.
void DefaultSettings(ProjectMainBlock &main) {
  drafting_DefaultLabelSettings();
  seglabel_DefaultStyles(main.segmentLabelStyles);
  project_DefaultOldUnitLabels();
}

// Step 2: every other group, the views and the lists. Where step 1 set a field too, the
// value set here stands.
void DefaultNames(ProjectMainBlock &main, const char *path) {
  dn_db_SetProjectPath(path);
  active_Set(0);
  active_SetLinear(0);
  project_DefaultUnitSettings();
  view_DefaultViews(main.views);
  terrain_DefaultSettings();

  // Lists of this subsystem start empty.
  image_FreeAll();
  dtype_FreeAll();
  var_FreeAll();
  ucs_FreeAll();
  main.coordSystem = CoordSystemRecord{};
}

} // namespace

void project_FillDefaults(const char *path, int32_t *error) {
  ProjectMainBlock *main = dn_db_Main();
  if (!main)
    return;
  DefaultSettings(*main);
  DefaultNames(*main, path ? path : "");
  layer_Reset();
  roads_DefaultState();
  (void)error;
}
