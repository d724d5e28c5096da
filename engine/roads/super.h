// Superelevation: the records of a roadway, their transition ranges, and the session of a road
// that turns them into transition lists and slope profiles.
#pragma once

#include <cstdint>
#include <vector>

#include "roads/road.h"

namespace corvex {
constexpr double kSuperUnset = -9.99e29;
constexpr double kSuperNone = 9.99e9; // no slope, no node
constexpr int kSuperMaxSlopes = 20;   // slope entries per side
} // namespace corvex

// Transition node types; their names are what reports print.
enum SuperNodeType {
  SUPER_BEG_FS = 0,
  SUPER_ROUT_IN,
  SUPER_ROUT_OUT,
  SUPER_ROFF_IN,
  SUPER_ROFF_OUT,
  SUPER_COMPOUND,
  SUPER_REVERSE,
  SUPER_HALF,
  SUPER_FLAT_IN,
  SUPER_FLAT_OUT,
  SUPER_FLAT_HOLD,
  SUPER_NORMAL
};
const char *super_NodeTypeName(int type);

// The transition range of one record (lengths along the roadway's HAL, rates as ratios).
struct SuperRange {
  int valid = 0;
  int side = 0; // 1 when the curve turns clockwise
  double rate = 0;
  double crownBegin = 0, crownEnd = 0;
  double flatIn = 0, flatOut = 0;
  double fullBegin = 0, fullEnd = 0;
  double slopeIn = 0, slopeOut = 0;
  double rounding = 0;
  double curveBegin = 0, curveEnd = 0;
};

struct SuperNode {
  int side = 0, kind = 0, bit3 = 0, type = SUPER_NORMAL;
  double rounding = 0;
  double length = 0;    // where the phase ends
  double rateEnd = 0;   // at the phase end
  double rateStart = 0; // at the phase start
  double value9 = 0, value10 = 0, value16 = 0, value17 = 0;
};

struct SuperSlope {
  int32_t slope = 0; // the normal slope in units of 0.0001
  Wendrel profile{}; // x the length along the HAL, y the cross slope there
};

struct SuperSession {
  SuperSession() = default;
  SuperSession(const SuperSession &) = delete;
  SuperSession &operator=(const SuperSession &) = delete;
  ~SuperSession();

  int32_t road = -1;
  // Per roadway: its transition list by length (empty without records), and its slope
  // tables of side 0 (left) and side 1 (right), sorted by decreasing slope.
  std::vector<std::vector<SuperNode>> lists;
  std::vector<std::vector<SuperSlope>> tables[2];
  // Per roadway side: the vertical changes code-2 SITs got since the last level adjustment.
  double levelChange[2] = {0, 0};
};

// ---- Records
int super_NumberSupers(int road, int roadway);
Super *super_GetSuperPtr(int road, int roadway, int n);
// Replaces the record of the same element (element records) or of the same full begin
// within 0.0001 (station records), else inserts it in order. 1 stored.
int super_SaveSuper(int road, int roadway, int direction, int element, int kind, int bit3,
                    int bit4, const double values[17], int *index, int32_t *error);
int super_GetSuper(int road, int roadway, int n, int *direction, int *element, int *kind,
                   int *bit3, int *bit4, double values[17]);
int super_DeleteSuper(int road, int roadway, int n);
// 1 found; index = the count when not.
int super_GetSuperIndex(double station, int road, int roadway, int element, int *index);
// The range of record n on `hal` (its Wendrel `w`); 1 valid.
int super_GetSuperRange(int road, int roadway, const Wendrel *w, int n, SuperRange *range);
// The same on the roadway's own HAL.
int super_GetSuperRangeOnHal(int road, int roadway, int n, SuperRange *range);

// ---- Session
// Builds nothing (and succeeds) unless road setting bit 7 is on and the road has roadways.
int super_OpenSuper(SuperSession &s, int road, int32_t *error);
void super_CloseSuper(SuperSession &s);
int super_GetNumberSuperSlopes(const SuperSession &s, int roadway, int *left, int *right);
// The normal slope of entry n of a side, in units of 0.0001; 1 when it exists.
int super_GetSuperSlope(const SuperSession &s, int roadway, int side, int n, int *slope);
const SuperSlope *super_FindSlope(const SuperSession &s, int roadway, int side, int slope);
// The superelevated slope of a segment of normal slope `normal` at a length: 1 when it
// differs from `normal` by more than 0.0001.
int super_LookupSlope(SuperSession &s, double normal, double length, int roadway, int side,
                      double *slope, int32_t *error);

// ---- Reports
// Copies of the roadway's slope profiles per side (a session of the road is opened and
// closed), every node described: "BC\t" where a rounding parabola begins, "EC\t" after one,
// "PI\t" otherwise, then the type of the first transition node at least 0.0001 beyond the
// node (beyond the parabola's corner for BC and EC). Free with WDRL_DeleteWendrel. 1 built.
int super_GetSuperReportPolys(int road, int roadway, std::vector<Wendrel> out[2],
                              int32_t *error);

// ---- Superelevated SITs
struct Xsection;
// The SIT of `other` whose Wendrel starts at the x where `w` starts; -1 none.
int super_MatchSitStart(Xsection &x, const std::vector<Sit> &other, const Wendrel *w);
// The outward slope of largest magnitude of a SIT Wendrel (dx negated for list 0); 0 none.
double super_ShapeMaxSlope(const Wendrel *w, int list);
// Superelevates placed SIT `index` of `list` (`sits`, `count` placed) of the roadway's slot
// on roadway side `side`. 1 asks the caller to come back to it after the other list.
int super_ApplyToSit(SuperSession &s, int road, int roadway, int list, std::vector<Sit> &sits,
                     int count, int index, Xsection &x, int side, int waits, int32_t *error);
// Moves both lists of the slot's side the curve tilts to by minus the summed code-2 changes
// made since the last call, and starts the sums again.
void super_AdjustSideLevel(SuperSession &s, int road, int roadway, Xsection &x, int slot);

// ---- Profile records
// A "SuperLeft"/"SuperRight" pline record of every slope profile of every roadway of the
// road, its normal slope in percent after the begin station. 1 done.
int super_DisplayDiagnostic(int road, int32_t *error);
// "<roadway> - SuperLeft"/"<roadway> - SuperRight" records of profiles in `layer`, grouped
// with the roadway HAL's alignment record and scaled by 100 in y. mode 0: the crown slope of
// every record of every roadway; 1: roadway `roadway`, normal slope `slope` (units of
// 0.0001); 2: every profile. The number of records made; -1 with error set on failure.
int super_SuperSlopeToRec(SuperSession &s, int road, int roadway, int mode, int slope,
                          int layer, int32_t *error);
