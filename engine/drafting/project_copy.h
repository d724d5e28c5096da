// Copying the selection between two open projects (the master and its references).
#pragma once

#include <cstdint>

struct RefFileEntry;

// Copies the records with select flag 1 of the source project into the destination (a null
// entry: the master project of the current transaction), with the points, layers,
// linetypes, fonts, styles, layer lists, attributes and block definitions they use. The
// copies carry select flag 2. 1 done, 0 failed with the error set (what was copied stays).
// The current project is the same after the call.
int edit_CopyBetweenProjects(const RefFileEntry *source, const RefFileEntry *destination,
                             int32_t *error);
