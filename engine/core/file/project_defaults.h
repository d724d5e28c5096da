// New-project defaults: the state of a new, empty project.
#pragma once

#include <cstdint>

// Gives the current project the settings, tables and lists of a new project named `path`
// (cut to 255 characters). The caller has emptied the project's tables and passes the
// error as 0; it becomes 1 when the layer or linetype table or the reference list's master
// entry cannot be allocated. Fields that no default names keep their values. Text styles
// are not added here (style_AddDefaults). Neither marks the project dirty nor takes undo
// images.
void project_NewDefaults(const char *path, int32_t *error);
// The second step of the defaults: the path, every settings group but the label ones, the
// views, the lists, the file header mirror and the reference list's master entry. Where
// the label defaults set a field too, the value set here stands.
void project_DefaultNames(const char *path);
