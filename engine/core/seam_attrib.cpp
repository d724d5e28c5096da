// SEAM (attribute records): copying a record's attribute chain, until the attribute module
// is built. Delete this file with that module.
#include "core/rec_callees.h"

int attrib_CopyChain(int32_t /*from*/, int32_t /*to*/, int32_t * /*error*/) { return 0; }
