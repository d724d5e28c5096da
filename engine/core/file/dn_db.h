// Engine state of the current project: main and file blocks, dirty counter, project path,
// slot initialisation and freeing of the project's data.
#pragma once

#include <cstdint>

#include "core/runtime/engine.h"
#include "core/file/mainblock.h"
#include "core/runtime/slot.h"

// Module block 3.
struct ProjectFileBlock {
  int32_t dirty = 0;    // 0 = unchanged since the last read or write
  int32_t lockHeld = 0; // this project wrote its own lock file
  char lockPath[corvex::kPathLen] = {};
};

int dn_db_AllocMainState(ProjectState *state);
void dn_db_FreeMainState(ProjectState *state);
int dn_db_AllocFileState(ProjectState *state);
void dn_db_FreeFileState(ProjectState *state);

// Blocks of the current project, or none.
inline ProjectMainBlock *dn_db_Main() {
  return corvex::CurrentBlock<ProjectMainBlock>(corvex::kMainBlock);
}
ProjectFileBlock *dn_db_File();

// Clears the notification bits, resets the file block, reads the engine settings (with the
// record table, prototype project and undo ring) and delivers the bits; -1 when that fails.
int slot_InitProject();
// Empties the project and frees its tables and record table arrays before slot_Free.
int dn_db_FreeProjectData();

ProjectFileBlock *dn_db_MarkDirty();
int dn_db_GetDirty();
void dn_db_ClearDirty();

// The current project's path (at most 255 characters; empty when none).
void dn_db_GetProjectPath(char *out);
void dn_db_SetProjectPath(const char *path);

// The project life cycle (core/file/project.h).
void dn_db_ResetProject();
int dn_db_StartNewProject(const char *path, int32_t *lockState);
// Frees every table of the current project (core/records/rec.cpp).
void dn_db_FreeProject();

// User settings of the project (1 and 2).
int dn_db_GetUserSetting(int which);
void dn_db_SetUserSetting(int which, int value);
