// SEAM (named keyed items): an empty item block, until the named-item module is built.
// Delete this file with that module.
#include <new>

#include "core/rec_body.h"
#include "core/rec_callees.h"

struct NkaItems {
  int unused = 0;
};

NkaItems *nka_CloneItems(const NkaItems *items) {
  if (!items)
    return nullptr;
  return new (std::nothrow) NkaItems(*items);
}

void nka_FreeItems(NkaItems *items) { delete items; }

void nka_MapRecordRefs(const int32_t * /*map*/, int32_t /*oldCount*/) {}
