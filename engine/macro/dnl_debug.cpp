// Trace level of the macro runtime.
#include "macro/dnl.h"

namespace {
int g_debugLevel = 1;
}

void dnl_SetDebugLevel(int level) { g_debugLevel = level; }

int dnl_GetDebugLevel() { return g_debugLevel; }
