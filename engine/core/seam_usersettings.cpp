// SEAM (project life cycle): the two user settings of DN_SetUserSettings, kept per slot
// until the life-cycle module keeps them with the project. Delete this file with it.
#include "core/rec_callees.h"
#include "core/slot.h"

namespace {
int g_userSettings[corvex::kMaxSlots][2] = {};
}

int dn_db_GetUserSetting(int which) {
  int slot = slot_GetCurrent();
  if (slot < 0 || slot >= corvex::kMaxSlots || which < 1 || which > 2)
    return 0;
  return g_userSettings[slot][which - 1];
}

void dn_db_SetUserSetting(int which, int value) {
  int slot = slot_GetCurrent();
  if (slot >= 0 && slot < corvex::kMaxSlots && which >= 1 && which <= 2)
    g_userSettings[slot][which - 1] = value;
}
