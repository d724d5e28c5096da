// The builtin registry: every engine builtin, host-request builtin and named constant is
// registered here while the runtime is built. The builtin families add their tables here.
#include "macro/dnl.h"

int dnl_RegisterAll() { return 1; }
