// Macro language runtime settings the engine core hands over.
#pragma once

// Trace level of the macro runtime (the `DnlDebug` setting of the server INI).
void dnl_SetDebugLevel(int level);
int dnl_GetDebugLevel();
