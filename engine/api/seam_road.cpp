// SEAM (road design): the station writer and the equation walk over the alignments' stored
// station equations, and the offsets of horizontal and vertical alignments (none until the
// road module computes them), until the road module's own code takes them over. Delete
// this file with that code.
#include <cstdio>
#include <cstring>

#include "api/seams.h"
#include "edit/fmt.h"
#include "roads/road.h"

namespace {

const Hal *HalAt(int alignment) {
  const RoadDesign *roads = road_Get();
  if (!roads || alignment < 0 || alignment >= static_cast<int>(roads->hals.size()))
    return nullptr;
  return &roads->hals[static_cast<std::size_t>(alignment)];
}

// The plain station (along the alignment from its begin station) at which equation n
// (1-based) lies: zone 1 runs on plain stations; equation k starts zone k + 1 at its ahead
// station, counting in its direction.
double PlainAtEquation(const Hal &hal, int n) {
  double plain = hal.equations[0].backStation;
  for (int k = 1; k < n; ++k) {
    const StationEquation &previous = hal.equations[static_cast<std::size_t>(k - 1)];
    const StationEquation &next = hal.equations[static_cast<std::size_t>(k)];
    plain += (next.backStation - previous.aheadStation) * (previous.direction < 0 ? -1 : 1);
  }
  return plain;
}

} // namespace

int road_FindHalRec(int32_t record, int *alignment) {
  if (alignment)
    *alignment = -1;
  const RoadDesign *roads = road_Get();
  if (!roads || record <= 0)
    return 0;
  int count = 0;
  for (std::size_t i = 0; i < roads->hals.size(); ++i) {
    if (roads->hals[i].recordIndex != record)
      continue;
    if (count++ == 0 && alignment)
      *alignment = static_cast<int>(i);
  }
  return count;
}

int road_GetNumberEquations(int alignment) {
  const Hal *hal = HalAt(alignment);
  return hal ? static_cast<int>(hal->equations.size()) : 0;
}

int road_GetStationEquation(int alignment, int n, double *back, double *ahead, int *direction) {
  const Hal *hal = HalAt(alignment);
  if (!hal || n < 1 || n > static_cast<int>(hal->equations.size()))
    return -1;
  const StationEquation &e = hal->equations[static_cast<std::size_t>(n - 1)];
  if (back)
    *back = e.backStation;
  if (ahead)
    *ahead = e.aheadStation;
  if (direction)
    *direction = e.direction < 0 ? -1 : 1;
  return 0;
}

void road_LengthToStationHal(int alignment, double length, double *station, long *zone) {
  double s = length;
  long z = 1;
  const Hal *hal = HalAt(alignment);
  if (hal && !hal->equations.empty()) {
    const int count = static_cast<int>(hal->equations.size());
    for (int n = 1; n <= count; ++n) {
      const double plain = PlainAtEquation(*hal, n);
      if (length < plain)
        break;
      const StationEquation &e = hal->equations[static_cast<std::size_t>(n - 1)];
      s = e.aheadStation + (length - plain) * (e.direction < 0 ? -1 : 1);
      z = n + 1;
    }
  }
  if (station)
    *station = s;
  if (zone)
    *zone = z;
}

int road_FormatStation(double length, int alignment, int flags, char *text) {
  if (length <= -9.99e29) {
    std::strcpy(text, "*");
    return 0;
  }
  double station = length;
  long zone = 1;
  road_LengthToStationHal(alignment, length, &station, &zone);
  if (flags & 1)
    fmt_PlainDistance(text, &station);
  else
    fmt_Station(station, text);
  if (road_GetNumberEquations(alignment) > 0) {
    char zoned[64];
    std::snprintf(zoned, sizeof zoned, ":%ld", zone);
    std::strcat(text, zoned);
  }
  return 0;
}

int road_StationToLengthHal(int alignment, double station, int zone, double *length) {
  const Hal *hal = HalAt(alignment);
  if (!hal || hal->equations.empty()) {
    *length = station;
    return 0;
  }
  const int count = static_cast<int>(hal->equations.size());
  if (zone < 1 || zone > count + 1)
    return -1;
  if (zone == 1) {
    *length = station;
    return 0;
  }
  const StationEquation &e = hal->equations[static_cast<std::size_t>(zone - 2)];
  *length =
      PlainAtEquation(*hal, zone - 1) + (station - e.aheadStation) * (e.direction < 0 ? -1 : 1);
  return 0;
}

double road_OffsetAtLengthHal(int alignment, double length) {
  (void)alignment;
  (void)length;
  return 0;
}

double road_OffsetAtStationVal(int val, int hal, double station, long zone) {
  (void)val;
  (void)hal;
  (void)station;
  (void)zone;
  return 0;
}
