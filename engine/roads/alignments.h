// Horizontal alignments (HALs) with their station equations and offsets, vertical alignments
// (VALs) with their offsets, the offset-list and point-list operations they share, and the
// index rules of every road table. Indices are 0-based; stations come with their equation
// zone (1 before the first equation).
#pragma once

#include <cstdint>
#include <vector>

#include "roads/road.h"
#include "wendrel.h"

namespace corvex {
constexpr double kRoadTol = 0.0001;      // stations, lengths and offsets match within it
constexpr double kRoadUnset = -9.99e29;  // the unset length
constexpr int kRoadNameChars = 16;       // characters of a name kept (what the file holds)
constexpr int kMsgEquationStraddlesStart = 1118;
} // namespace corvex

// ---- Index rules of the road tables
// A stored index equal to the removed one becomes -1, a larger one drops by one.
void road_ShiftIndex32(int32_t *ref, int removed);
void road_ShiftIndex16(int16_t *ref, int removed);
// An entry moved from `from` to `to`: from becomes to, the ones between close up.
void road_MoveIndex32(int32_t *ref, int from, int to);
// Copies a name into a road-table field, cut to the characters the field keeps.
void road_PutName(char (&field)[corvex::kRoadNameLen], const char *name);
// 1 when the stored name equals `name` cut as road_PutName cuts it (case-sensitive).
int road_SameName(const char *stored, const char *name);

// ---- HAL table
int road_GetNumberHals();
int road_GetCurrentHal();
int road_GetHalIndex(const char *name, int *index);
int road_FindHalRec(int32_t record, int *index);
int road_SetCurrentHal(const char *name);
int road_SaveHal(const char *name, int32_t record, double startStation, int *index,
                 int32_t *error);
void road_EditHal(int index, const char *name, int32_t record, double startStation,
                  int32_t *error);
// name: at least corvex::kRoadNameLen bytes, or none.
int road_GetHal(int index, char *name, int32_t *record, int *offsetCount, int *equationCount,
                double *startStation);
int road_DeleteHal(int index);
void road_UnlinkHal(int removed);
int road_GetHalStartStation(int index, double *startStation);
// Writes the start station into the alignment record (a set gets its begin-station part).
// 0 when written.
int road_SetHalStartStation(int index, double startStation);
Wendrel *road_GetHalWendrel(int index, int32_t *error);
void road_FreeHalWendrel(int index);
// 1 when the HAL has a cached Wendrel.
int road_HasHalWendrel(int index);
// The alignment records of HALs and VALs that a join replaced.
void dn_roads_RedirectAlignmentRecord(int32_t from, int32_t to);

// ---- Stations, zones and lengths (0, or -1 leaving the input in the output)
int road_StationToLengthHal(int hal, double station, int zone, double *length);
int road_LengthToStationHal(int hal, double length, double *station, int *zone);
int road_FindEquationZone(double station, int tryZone, int hal);
int road_CheckEquationZone(double station, int zone, int hal);
int road_SearchEquationZone(double station, int hal);
// "*" for the unset length; "%s:%ld" with the zone when the HAL has equations. Always 0.
int road_FormatStation(double length, int hal, int plainDistance, char *text);

// ---- Station equations (n 0-based)
int road_GetNumberEquations(int hal);
int road_GetStationEquation(int hal, int n, double *back, double *ahead, int *direction);
int road_FindStationEquation(int hal, double back, int *n);
int road_SaveStationEquation(int hal, double back, double ahead, int direction, int *n,
                             int32_t *error);
int road_SetStationEquation(int hal, double back, double ahead, int direction);
int road_DeleteStationEquation(int hal, int n);

// ---- Offset lists, stations read against `hal`
int road_FindOffsetPoint(const std::vector<OffsetPoint> &list, int hal, double station,
                         int zone, int *index);
double road_OffsetAtStation(const std::vector<OffsetPoint> &list, int hal, double station,
                            int zone);
double road_OffsetAtLength(const std::vector<OffsetPoint> &list, int hal, double length);
int road_InsertOffsetPoint(std::vector<OffsetPoint> &list, int hal, double station, int zone,
                           double offset, int *index, int32_t *error);
int road_DeleteOffsetPoint(std::vector<OffsetPoint> &list, int n);
// Point n of a list (none: zeros, 0).
int road_GetOffsetPoint(const std::vector<OffsetPoint> *list, int n, double *station, int *zone,
                        double *offset);
// Deletes point n and inserts the new point in order: its position, -1 on failure.
int road_ReplaceOffsetPoint(std::vector<OffsetPoint> *list, int hal, int n, double station,
                            int zone, double offset, int32_t *error);

int road_GetNumberHalOffsets(int hal);
int road_GetHalOffsetIndex(int hal, double station, int zone, int *index);
int road_InsertHalOffset(int hal, double station, int zone, double offset, int *index,
                         int32_t *error);
int road_GetHalOffset(int hal, int n, double *station, int *zone, double *offset);
// Replaces point n: the new position, -1 on failure.
int road_SaveHalOffset(int hal, int n, double station, int zone, double offset, int32_t *error);
int road_DeleteHalOffset(int hal, int n);
double road_OffsetAtStationHal(int hal, double station, int zone);
double road_OffsetAtLengthHal(int hal, double length);

// ---- Points and lines against a HAL
int road_LocatePointWendrelHal(const GEO_Point &point, int hal, double *offset,
                               double *station, int *zone);
// The line across the HAL at a station from the left to the right offset (positive right),
// moved by the HAL offset; `point` receives the moved point on the HAL. Bit 0 of `flags`:
// the line is visible. An empty Wendrel (error set) when the station cannot be placed.
int road_BuildXlineAtStation(int hal, double station, int zone, double left, double right,
                             int flags, GEO_Point *point, Wendrel *line, int32_t *error);

// The crossing of the HAL with a Wendrel nearest `reference`, moved along the Wendrel onto
// the HAL's offset line: the point (with the Wendrel's elevation), the HAL station and zone,
// the skew (degrees, the deflection from the HAL's right normal to the Wendrel) and the
// station along the Wendrel. 0 when there is none.
int road_CrossHalWithWendrel(int hal, Wendrel *w, const GEO_Point &reference,
                             GEO_Point3d *crossing, double *station, int *zone, double *skew,
                             double *wendrelStation);

// ---- Scratch HALs of older files
int road_GetScratchHal(int32_t record, int *index, int *count);

// ---- VAL table
int road_GetNumberVals();
int road_GetCurrentVal();
int road_CheckValIndex(int index);
int road_GetValIndex(const char *name, int *index);
int road_FindValRec(int32_t record, int *index);
int road_FindValRoadway(int32_t record, int *road, int *roadway);
int road_SetCurrentVal(const char *name);
int road_SaveVal(const char *name, int32_t record, int *index, int32_t *error);
void road_EditVal(int index, const char *name, int32_t record, int32_t *error);
int road_GetVal(int index, char *name, int32_t *record, int *offsetCount);
int road_DeleteVal(int index);
void road_UnlinkVal(int removed);
Wendrel *road_GetValWendrel(int index, int32_t *error);
void road_FreeValWendrel(int index);
double road_OffsetAtStationVal(int val, int hal, double station, int zone);
int road_ElevationAtStationVal(int val, int hal, double station, int zone, double *elevation,
                               int32_t *error);
int road_GetNumberValOffsets(int val);
int road_GetValOffsetIndex(int val, int hal, double station, int zone, int *index);
int road_InsertValOffset(int val, int hal, double station, int zone, double offset, int *index,
                         int32_t *error);
int road_GetValOffset(int val, int n, double *station, int *zone, double *offset);
int road_SaveValOffset(int val, int hal, int n, double station, int zone, double offset,
                       int32_t *error);
int road_DeleteValOffset(int val, int n);

// ---- Point lists
// `w` is initialised here; error 1 (w emptied) on failure.
void road_PointListToWendrel(const PointList &list, Wendrel *w, int32_t *error);
void road_WendrelToPointList(const Wendrel &w, PointList &list, int32_t *error);
