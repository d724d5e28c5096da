// User coordinate systems, the coordinate-system record and their exports.
#include "core/records/ucs.h"

#include <cstring>
#include <new>
#include <strings.h>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/runtime/host.h"
#include "core/file/mainblock.h"
#include "core/runtime/str.h"
#include "corvex.h"

using namespace corvex;

namespace {

// Keeps the named coordinate systems of the current project as a list in its main block, together
// with the index of the current one, and gives access to them and to the separate
// coordinate-system record. The list functions reach their data through ucs_Table, which yields
// null without a main block, so they report failure or do nothing in that case. A system is
// addressed by its position, so a deletion shifts the later ones and the current index has to be
// adjusted with them. The exports at the end wrap these functions for callers outside the engine.
constexpr int kCoordSystemBit = 17;

UserCoordSystem *Entry(int index) {
  // The returned pointer goes straight into the vector, so it holds only until an entry is added
  // or removed.
  UcsTable *t = ucs_Table();
  if (!t || index < 0 || index >= static_cast<int>(t->entries.size()))
    return nullptr;
  return &t->entries[static_cast<std::size_t>(index)];
}

// The scan stops at 31 characters because a stored name that fills its field has no terminator.
std::size_t NameLength(const char *name) { return strnlen(name, kUcsNameLen); }

void Fill(UserCoordSystem &u, const char *name, const double origin[3], const double xAxis[3],
          const double yAxis[3], const double zAxis[3]) {
  // Clearing the whole field first leaves no rest of a longer old name when an existing entry is
  // overwritten.
  std::memset(u.name, 0, sizeof u.name);
  if (name)
    std::memcpy(u.name, name, NameLength(name));
  // The origin and the three axes are copied as given, with no scaling to unit length; a null
  // pointer stores three zeros.
  const double *from[4] = {origin, xAxis, yAxis, zAxis};
  double *to[4] = {u.origin, u.xAxis, u.yAxis, u.zAxis};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k)
      to[i][k] = from[i] ? from[i][k] : 0.0;
}

// Lengths are compared before the letters, so "Site" matches "SITE" but not "Site1". A null name
// counts as an empty one. The table must exist, as it is not tested here.
bool NameExists(const char *name) {
  UcsTable *t = ucs_Table();
  std::size_t n = name ? NameLength(name) : 0;
  for (const UserCoordSystem &u : t->entries)
    if (NameLength(u.name) == n && strncasecmp(u.name, name ? name : "", n) == 0)
      return true;
  return false;
}


} // namespace

UcsTable *ucs_Table() {
  ProjectMainBlock *main = dn_db_Main();
  return main ? &main->ucs : nullptr;
}

int ucs_Count() {
  UcsTable *t = ucs_Table();
  return t ? static_cast<int>(t->entries.size()) : 0;
}

int ucs_Add(const char *name, const double origin[3], const double xAxis[3],
            const double yAxis[3], const double zAxis[3]) {
  UcsTable *t = ucs_Table();
  // The table test has to come first, since NameExists reads the table without checking it.
  if (!t || NameExists(name))
    return -1;
  UserCoordSystem u;
  Fill(u, name, origin, xAxis, yAxis, zAxis);
  try {
    // If the list cannot grow, push_back leaves it as it was, so a failed add changes nothing.
    t->entries.push_back(u);
  } catch (const std::bad_alloc &) {
    return -1;
  }
  return 0;
}

int ucs_Modify(int index, const char *name, const double origin[3], const double xAxis[3],
               const double yAxis[3], const double zAxis[3]) {
  if (UserCoordSystem *u = Entry(index)) {
    // Overwriting keeps the entry's position, so the current index needs no change.
    Fill(*u, name, origin, xAxis, yAxis, zAxis);
    return 0;
  }
  return ucs_Add(name, origin, xAxis, yAxis, zAxis);
}

int ucs_Get(int index, char *name, double origin[3], double xAxis[3], double yAxis[3],
            double zAxis[3]) {
  const UserCoordSystem *u = Entry(index);
  if (!u)
    return -1;
  // The buffer needs 32 bytes: all 31 name bytes are copied and the terminator goes to index 31.
  // Null output pointers are skipped.
  if (name) {
    std::memcpy(name, u->name, kUcsNameLen);
    name[kUcsNameLen] = '\0';
  }
  const double *from[4] = {u->origin, u->xAxis, u->yAxis, u->zAxis};
  double *to[4] = {origin, xAxis, yAxis, zAxis};
  for (int i = 0; i < 4; ++i)
    if (to[i])
      std::memcpy(to[i], from[i], 3 * sizeof(double));
  return 0;
}

int ucs_Delete(int index) {
  UcsTable *t = ucs_Table();
  // Entry also fails when there is no table, so t can be used freely below this test.
  if (!Entry(index))
    return 0;
  // Removing the last entry goes through ucs_FreeAll, which also resets the current index.
  if (t->entries.size() == 1) {
    ucs_FreeAll();
    return 1;
  }
  // With entry 3 current, deleting 1 makes the current index 2, deleting 3 makes it -1, and
  // deleting 4 leaves it at 3.
  t->entries.erase(t->entries.begin() + index);
  t->entries.shrink_to_fit();
  // The current index follows its entry.
  if (t->currentUcs == index)
    t->currentUcs = -1;
  else if (t->currentUcs > index)
    --t->currentUcs;
  return 1;
}

int ucs_GetCurrent() {
  UcsTable *t = ucs_Table();
  return t ? t->currentUcs : -1;
}

void ucs_SetCurrent(int index) {
  UcsTable *t = ucs_Table();
  // An index outside the list, -1 included, is ignored and the current system stays.
  if (t && index >= 0 && index < static_cast<int>(t->entries.size()))
    t->currentUcs = index;
}

void ucs_FreeAll() {
  if (UcsTable *t = ucs_Table()) {
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<UserCoordSystem>().swap(t->entries);
    t->currentUcs = -1;
  }
}

CoordSystemRecord *cs_Record() {
  ProjectMainBlock *main = dn_db_Main();
  return main ? &main->coordSystem : nullptr;
}

extern "C" {

CORVEX_API int DN_AddUCS(const char *name, const double *origin, const double *xAxis,
                         const double *yAxis, const double *zAxis) {
  return Shell(kNeedsProject | kMarkDirty, 0,
               [&] { return ucs_Add(name, origin, xAxis, yAxis, zAxis); });
}

CORVEX_API int DN_ModifyUCS(int32_t index, const char *name, const double *origin,
                            const double *xAxis, const double *yAxis, const double *zAxis) {
  return Shell(kNeedsProject | kMarkDirty, 0,
               [&] { return ucs_Modify(index, name, origin, xAxis, yAxis, zAxis); });
}

CORVEX_API int DN_GetUCS(int32_t index, char *name, double *origin, double *xAxis,
                         double *yAxis, double *zAxis) {
  return Export([&] { return ucs_Get(index, name, origin, xAxis, yAxis, zAxis); });
}

CORVEX_API int DN_DeleteUCS(int32_t index) {
  // Turns the 1 or 0 of ucs_Delete into the exports' convention of 0 for success and -1 for
  // failure.
  return Shell(kNeedsProject | kMarkDirty, 0, [&] { return ucs_Delete(index) ? 0 : -1; });
}

CORVEX_API int DN_GetNumUCSs(int32_t *count) {
  return Export([&] {
    if (count)
      *count = ucs_Count();
    return 0;
  });
}

CORVEX_API int DN_SetCurrentUCS(int32_t index) {
  return Export([&] {
    ucs_SetCurrent(index);
    return 0;
  });
}

CORVEX_API int DN_GetCurrentUCS(int32_t *index) {
  return Export([&] {
    if (index)
      *index = ucs_GetCurrent();
    return 0;
  });
}

CORVEX_API int DN_GetCoordinateSystem(char *csText1, char *csText2, char *csText3,
                                      int32_t *csCode, char *csText4) {
  return Export([&] {
    const CoordSystemRecord *cs = cs_Record();
    str_GetField(csText1, cs->csText1);
    str_GetField(csText2, cs->csText2);
    str_GetField(csText3, cs->csText3);
    if (csCode)
      *csCode = cs->csCode;
    str_GetField(csText4, cs->csText4);
    return 0;
  });
}

CORVEX_API int DN_PutCoordinateSystem(const char *csText1, const char *csText2,
                                      const char *csText3, int32_t csCode, const char *csText4) {
  return ExportNotify(0, [&] {
    // All four texts are tested before the first is stored, so a refusal leaves the record wholly
    // unchanged.
    if (!str_FitsField<sizeof CoordSystemRecord::csText1>(csText1) ||
        !str_FitsField<sizeof CoordSystemRecord::csText2>(csText2) ||
        !str_FitsField<sizeof CoordSystemRecord::csText3>(csText3) ||
        !str_FitsField<sizeof CoordSystemRecord::csText4>(csText4))
      return kRefused;
    CoordSystemRecord *cs = cs_Record();
    str_SetField(cs->csText1, csText1);
    str_SetField(cs->csText2, csText2);
    str_SetField(cs->csText3, csText3);
    cs->csCode = csCode;
    str_SetField(cs->csText4, csText4);
    // Raised only after every field is stored, so whoever reacts to it finds the complete record.
    notify_Raise(kCoordSystemBit);
    return 0;
  });
}

} // extern "C"
