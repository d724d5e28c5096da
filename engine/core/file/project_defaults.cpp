// New-project defaults: every settings group, table and list of the project, in the order
// label settings, names and settings, layers, linetypes, road state.
#include "core/file/project_defaults.h"

#include "core/file/dn_db.h"
#include "core/records/dtype.h"
#include "core/records/group.h"
#include "core/records/image.h"
#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/file/mainblock.h"
#include "core/file/project_file.h"
#include "core/records/ptlabel.h"
#include "core/records/rec.h"
#include "core/file/reffile.h"
#include "core/runtime/slot.h"
#include "core/runtime/modules.h"
#include "core/runtime/settings.h"
#include "core/records/ucs.h"
#include "core/records/var.h"
#include "core/records/views.h"

namespace {

// Step 1: label, segment-label, drafting and label-set values and the older unit labels.
void DefaultSettings() {
  modules_DefaultLabelSettings();
  ptlabel_DefaultSettings();
  project_DefaultOldUnitLabels();
}

} // namespace

void project_DefaultNames(const char *path) {
  ProjectMainBlock *project = dn_db_Main();
  if (!project)
    return;
  ProjectMainBlock &main = *project;
  dn_db_SetProjectPath(path ? path : "");
  main.projectTitle[0] = '\0';
  main.activeRecValue = -9.99e29;
  main.userSetting1 = 0;
  main.userSetting2 = 0;
  // The file header mirror: a new project is created now and not saved yet.
  ProjectFileHeader &h = main.fileHeader;
  h.writeInProgress = h.recordCount = h.highestPoint = h.highestAlpha = h.saveCount = 0;
  h.createdTime = h.savedTime = project_Now();
  main.sysVariables = ProjectSysVariables{};
  active_Set(0);
  active_SetLinear(0);
  project_DefaultUnitSettings();
  view_DefaultViews(main.views);
  modules_DefaultSettings();
  // sight-distance design settings: eye height, stopping, passing and headlight object
  // heights, headlight beam angle in degrees
  for (auto &lengths : main.groups.general.design) {
    lengths[0] = 3.5;
    lengths[1] = 0.5;
    lengths[2] = 4.25;
    lengths[3] = 2.0;
  }
  main.groups.general.designValue = 1.0;

  // Lists of this subsystem start empty.
  image_FreeAll();
  dtype_FreeAll();
  var_FreeAll();
  ucs_FreeAll();
  main.coordSystem = CoordSystemRecord{};
  // The reference list's master entry, unless a first run of the defaults made it.
  if (main.refFiles.entries.empty()) {
    RefFileEntry *master = nullptr;
    reffile_New(slot_GetCurrent(), 1, 1, 0, 15, "", "", &master);
  }
}

void project_NewDefaults(const char *path, int32_t *error) {
  int32_t local = 0;
  if (!error)
    error = &local;
  ProjectMainBlock *main = dn_db_Main();
  if (!main) {
    *error = 1;
    return;
  }
  DefaultSettings();
  project_DefaultNames(path);
  if (main->refFiles.entries.empty() && *error == 0)
    *error = 1;
  layer_Reset();
  // "SOLID" alone; a memory failure gives error 1 unless an earlier step left one.
  if (ltype_Reset() != 0 && *error == 0)
    *error = 1;
  group_Reset();
  modules_DefaultState();
}
