// User coordinate systems with a current one, and the project's coordinate-system record.
#pragma once

#include <cstdint>
#include <vector>

struct UserCoordSystem {
  char name[31] = {}; // no terminator when all 31 are used; unique (case ignored)
  double origin[3] = {}, xAxis[3] = {}, yAxis[3] = {}, zAxis[3] = {};
};

struct UcsTable {
  std::vector<UserCoordSystem> entries;
  int32_t currentUcs = -1; // -1 none
};

struct CoordSystemRecord {
  int32_t csCode = 0;
  char csText1[81] = {}, csText2[81] = {}, csText3[81] = {};
  char csText4[256] = {};
};

constexpr int kUcsNameLen = 31;

UcsTable *ucs_Table();
int ucs_Count();
// Appends with the name cut to 31 characters; 0, or -1 when the name exists (case ignored)
// or memory fails.
int ucs_Add(const char *name, const double origin[3], const double xAxis[3],
            const double yAxis[3], const double zAxis[3]);
// A valid index is overwritten, any other index adds as ucs_Add.
int ucs_Modify(int index, const char *name, const double origin[3], const double xAxis[3],
               const double yAxis[3], const double zAxis[3]);
// `name` holds 32 bytes. 0, or -1 for an index outside the table.
int ucs_Get(int index, char *name, double origin[3], double xAxis[3], double yAxis[3],
            double zAxis[3]);
// 1 deleted, 0 nothing deleted. The current index follows its entry; -1 when it was the
// one deleted.
int ucs_Delete(int index);
int ucs_GetCurrent();
void ucs_SetCurrent(int index);
void ucs_FreeAll();

CoordSystemRecord *cs_Record();
