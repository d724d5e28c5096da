// Rows of the road table for the alignments: HALs and VALs, station equations, offset
// points, and stations, lengths and points along a HAL.
#include <cstring>
#include <string>

#include "macro/builtins/dnl_roads.h"
#include "macro/dnl_args.h"
#include "roads/alignments.h"

namespace {

using namespace dnlargs;

// Each handler here serves one macro call: it checks the argument count, reads its arguments by
// 1-based position, calls a road_ function and hands back a status. Other results go into the
// shared string, integer and double registers, so a macro must read them before a later call
// overwrites them. Most handlers fill the registers only on success, which makes the status the
// only sign that their contents are fresh. Failure is usually -1, but a few HAL handlers use 1.
// Successful edits are also reported to the road side, through dnl_RoadChanged or
// dnl_RoadEditResult.
constexpr int kNameSize = 17; // 16 characters kept

// Hands out a reference, so an assignment through R() changes the shared registers themselves.
DnlHostRegisters &R() { return dnl_Registers(); }

// 0/-1 from an engine result of 1/0.
int Ok(int done) { return done ? 0 : -1; }

// A road-table name field as text.
std::string Name(const char *field) {
  // The length is capped at the field width, so a name that fills the field with no terminating
  // zero is still read correctly. The string copy then supplies the terminator that c_str()
  // callers need.
  return std::string(field, strnlen(field, static_cast<size_t>(corvex::kRoadNameChars)));
}

// An offset point read into D1, I1 and D2, written always (zeros when there is none).
void OffsetPointResult(int n, int (*get)(int, int, double *, int *, double *)) {
  // The getter comes in as a pointer because the HAL and VAL lookups share one signature. Argument
  // 1 is the alignment and argument 2 the point, whichever getter is used.
  dnl_CheckArgCount(n, 2);
  const int alignment = Int(n, 1), point = Int(n, 2);
  double station = 0, offset = 0;
  int zone = 0;
  const int found = get(alignment, point, &station, &zone, &offset);
  if (!found) {
    // Clears anything a failed lookup left in the locals, since the registers below are written
    // regardless of the outcome.
    station = offset = 0;
    zone = 0;
  }
  R().d[1] = station;
  R().i[1] = zone;
  R().d[2] = offset;
  dnl_ReturnInt(n, Ok(found));
}

// The offset point of a HAL at a station: I1 its index when there is one.
void HalOffsetAt(int n, int hal, double station, int zone) {
  // When nothing is found I1 keeps its earlier value, so a macro has to test the status before
  // using it.
  int index = 0;
  const int found = road_GetHalOffsetIndex(hal, station, zone, &index);
  if (found)
    R().i[1] = index;
  dnl_ReturnInt(n, Ok(found));
}

} // namespace

// ---- HALs

void dnl_rdsGetHal(int n) {
  dnl_CheckArgCount(n, 1);
  char name[corvex::kRoadNameLen];
  int32_t record = 0;
  int offsets = 0, equations = 0;
  double start = 0;
  // Failure here is 1, not the -1 that Ok() gives, and it leaves every register as it was.
  if (!road_GetHal(Int(n, 1), name, &record, &offsets, &equations, &start)) {
    dnl_ReturnInt(n, 1);
    return;
  }
  dnl_SetRegisterString(1, Name(name).c_str());
  R().i[1] = record;
  R().i[2] = offsets;
  R().i[3] = equations;
  R().d[1] = start;
  dnl_ReturnInt(n, 0);
}

// Returns 1 when there is no result, like dnl_rdsGetHal.
void dnl_rdsGetScratchHal(int n) {
  dnl_CheckArgCount(n, 1);
  int index = -1, count = 0;
  const int found = road_GetScratchHal(Int(n, 1), &index, &count);
  if (found) {
    R().i[1] = index;
    R().i[2] = count;
    // A lookup that reports a count of 0 is announced as a road table change; one with a larger
    // count is not.
    if (count == 0)
      dnl_RoadChanged();
  }
  dnl_ReturnInt(n, found ? 0 : 1);
}

// The return value is the index itself, with -1 for failure, so a result of 0 must not be read as
// a plain success code.
void dnl_rdsSaveHal(int n) {
  dnl_CheckArgCount(n, 3);
  char name[kNameSize];
  String(n, 1, name, sizeof name);
  const int32_t record = Int(n, 2);
  const double start = Number(n, 3);
  int index = -1;
  int32_t error = 0;
  const int saved = road_SaveHal(name, record, start, &index, &error);
  if (saved)
    dnl_RoadChanged();
  dnl_ReturnInt(n, saved ? index : -1);
}

void dnl_rdsDeleteHal(int n) {
  dnl_CheckArgCount(n, 1);
  // The last argument is 1 here, while the station equation and offset point edits pass -1. Keep
  // the difference when copying this line.
  dnl_RoadEditResult(n, road_DeleteHal(Int(n, 1)), 1);
}

// ---- VALs

void dnl_rdsGetVal(int n) {
  dnl_CheckArgCount(n, 1);
  char name[corvex::kRoadNameLen];
  int32_t record = 0;
  int offsets = 0;
  // Unlike dnl_rdsGetHal, a failed lookup returns -1. I2 holds the offset count in both.
  const int found = road_GetVal(Int(n, 1), name, &record, &offsets);
  if (found) {
    dnl_SetRegisterString(1, Name(name).c_str());
    R().i[1] = record;
    R().i[2] = offsets;
  }
  dnl_ReturnInt(n, Ok(found));
}

// ---- Station equations

void dnl_rdsGetStationEquation(int n) {
  dnl_CheckArgCount(n, 2);
  const int hal = Int(n, 1), index = Int(n, 2);
  double back = 0, ahead = 0;
  int direction = 1;
  const int found = road_GetStationEquation(hal, index, &back, &ahead, &direction);
  if (found) {
    // D1 is the back station and D2 the ahead station, the same order in which
    // dnl_rdsAppendStationEquation takes them.
    R().d[1] = back;
    R().d[2] = ahead;
    R().i[1] = direction;
  }
  dnl_ReturnInt(n, Ok(found));
}

void dnl_rdsFindStationEquation(int n) {
  dnl_CheckArgCount(n, 2);
  const int hal = Int(n, 1);
  const double station = Number(n, 2);
  int index = 0;
  const int found = road_FindStationEquation(hal, station, &index);
  if (found)
    R().i[1] = index;
  dnl_ReturnInt(n, Ok(found));
}

void dnl_rdsAppendStationEquation(int n) {
  dnl_CheckArgCount(n, 4);
  const int hal = Int(n, 1);
  const double back = Number(n, 2), ahead = Number(n, 3);
  const int direction = Int(n, 4);
  int index = -1;
  int32_t error = 0;
  const int saved = road_SaveStationEquation(hal, back, ahead, direction, &index, &error);
  // The index travels in I1, whereas dnl_rdsSaveHal returns its index directly.
  if (saved)
    R().i[1] = index;
  dnl_RoadEditResult(n, saved, -1);
}

void dnl_rdsDeleteStationEquation(int n) {
  dnl_CheckArgCount(n, 2);
  const int hal = Int(n, 1), index = Int(n, 2);
  dnl_RoadEditResult(n, road_DeleteStationEquation(hal, index), -1);
}

// ---- Offset points

void dnl_rdsGetHalOffsetIndex(int n) {
  dnl_CheckArgCount(n, 3);
  // The station comes first here, but dnl_rdsFindHalOffset takes the HAL first. Both end in the
  // same lookup, so swapping the two arguments is an easy mistake in a macro.
  const double station = Number(n, 1);
  const int hal = Int(n, 2), zone = Int(n, 3);
  HalOffsetAt(n, hal, station, zone);
}

void dnl_rdsGetHalOffset(int n) { OffsetPointResult(n, road_GetHalOffset); }

void dnl_rdsFindHalOffset(int n) {
  dnl_CheckArgCount(n, 3);
  const int hal = Int(n, 1);
  const double station = Number(n, 2);
  const int zone = Int(n, 3);
  HalOffsetAt(n, hal, station, zone);
}

void dnl_rdsAppendHalOffset(int n) {
  dnl_CheckArgCount(n, 4);
  const int hal = Int(n, 1);
  const double station = Number(n, 2);
  const int zone = Int(n, 3);
  const double offset = Number(n, 4);
  int index = -1;
  int32_t error = 0;
  // The engine call is an insert and reports the index it used. A macro should take the position
  // from I1 and not assume the point went to the end.
  const int saved = road_InsertHalOffset(hal, station, zone, offset, &index, &error);
  if (saved)
    R().i[1] = index;
  dnl_RoadEditResult(n, saved, -1);
}

void dnl_rdsDeleteHalOffset(int n) {
  dnl_CheckArgCount(n, 2);
  const int hal = Int(n, 1), index = Int(n, 2);
  dnl_RoadEditResult(n, road_DeleteHalOffset(hal, index), -1);
}

// I1: the point at the station, else where one would go; written always.
void dnl_rdsGetValOffsetIndex(int n) {
  dnl_CheckArgCount(n, 4);
  // The macro passes the station first, then VAL, HAL and zone, while the engine call wants the
  // VAL and HAL ahead of the station.
  const double station = Number(n, 1);
  const int val = Int(n, 2), hal = Int(n, 3), zone = Int(n, 4);
  int index = 0;
  const int found = road_GetValOffsetIndex(val, hal, station, zone, &index);
  // Set even when the status is -1, unlike in HalOffsetAt, because the insertion position is
  // useful when no point exists.
  R().i[1] = index;
  dnl_ReturnInt(n, Ok(found));
}

void dnl_rdsGetValOffset(int n) { OffsetPointResult(n, road_GetValOffset); }

// ---- Along a HAL

// The HAL's Wendrel is built afresh and freed again, so a changed alignment record is seen.
void dnl_rdsLocatePointWendrelHal(int n) {
  dnl_CheckArgCount(n, 3);
  const GEO_Point point{Number(n, 1), Number(n, 2)};
  const int hal = Int(n, 3);
  double offset = 0, station = 0;
  int zone = 1;
  const int found = road_LocatePointWendrelHal(point, hal, &offset, &station, &zone);
  // Runs whether or not the point was located, so a failed call leaves no built Wendrel behind.
  // The results are already in locals by then.
  road_FreeHalWendrel(hal);
  if (found) {
    // The engine gives offset before station, but the registers follow the layout of
    // OffsetPointResult: station in D1, zone in I1, offset in D2.
    R().d[1] = station;
    R().i[1] = zone;
    R().d[2] = offset;
  }
  dnl_ReturnInt(n, Ok(found));
}

void dnl_rdsStationToLengthHal(int n) {
  dnl_CheckArgCount(n, 3);
  const int hal = Int(n, 1);
  const double station = Number(n, 2);
  const int zone = Int(n, 3);
  double length = station;
  const int result = road_StationToLengthHal(hal, station, zone, &length);
  // Here 0 means success, the reverse of the found and saved flags above, so passing this result
  // to Ok() would invert the status. Every nonzero result becomes -1.
  if (result == 0)
    R().d[1] = length;
  dnl_ReturnInt(n, result == 0 ? 0 : -1);
}

void dnl_rdsLengthToStationHal(int n) {
  dnl_CheckArgCount(n, 2);
  const int hal = Int(n, 1);
  const double length = Number(n, 2);
  double station = length;
  int zone = 1;
  const int result = road_LengthToStationHal(hal, length, &station, &zone);
  if (result == 0) {
    // D1 and I1 form the station and zone pair that dnl_rdsStationToLengthHal takes as its
    // arguments 2 and 3. The zone is needed as well as the station for the way back.
    R().d[1] = station;
    R().i[1] = zone;
  }
  dnl_ReturnInt(n, result == 0 ? 0 : -1);
}
