// SEAM (blocks): block inserts keep the block name they were made with until the block
// insert editing is built; renaming one fails. Delete this file with that module.
#include "edit/sel_change.h"

int blocks_SetInsertName(int32_t, const char *) { return -1; }
