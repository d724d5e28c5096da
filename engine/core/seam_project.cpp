// SEAM (project life cycle): stands in for emptying the project and loading the prototype
// project until the life-cycle module is built. Delete this file with that module.
#include <cstring>

#include "core/dn_db.h"
#include "core/host.h"
#include "core/ptlabel.h"
#include "core/settings.h"

void dn_db_ResetProject() {
  dn_db_ClearDirty();
  dn_db_SetProjectPath("noname");
  if (ProjectFileBlock *file = dn_db_File()) {
    file->lockHeld = 0;
    file->lockPath[0] = '\0';
  }
  // The new-project defaults (only the settings groups built so far).
  project_DefaultOldUnitLabels();
  project_DefaultUnitSettings();
  ptlabel_DefaultSettings();
  notify_Raise(2);
}

int dn_db_StartNewProject(const char *path, int32_t *lockState) {
  dn_db_ClearDirty();
  dn_db_ResetProject();
  if (lockState)
    *lockState = 0;
  dn_db_SetProjectPath(path ? path : "");
  return 0;
}
