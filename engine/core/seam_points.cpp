// SEAM (point records): the point lookups the record table needs until the point module is
// built. Delete this file with that module.
#include "core/rec.h"
#include "core/rec_callees.h"

int dntype_PtExists(int32_t number) {
  if (number < 1)
    return 0;
  int32_t *entry = rec_PointEntry(number);
  if (!entry || *entry < 1 || *entry > rec_HighWater())
    return 0;
  return rec_GetType(*entry) == corvex::POINT && rec_GetBody(*entry) ? 1 : 0;
}

// Terrain links are not built yet: nothing links a point.
void dntype_PtUnlinkDtm(int32_t /*number*/) {}
