// Significant points of a road: finding and deleting them.
#include "roads/haul.h"

#include <cmath>

#include "roads/alignments.h"

namespace {

Road *RoadAt(int road) {
  RoadDesign *d = road_Get();
  if (!d || road < 0 || static_cast<std::size_t>(road) >= d->roads.size())
    return nullptr;
  return &d->roads[static_cast<std::size_t>(road)];
}

bool SameStation(double a, int za, double b, int zb) {
  return za == zb && std::fabs(a - b) < corvex::kRoadTol;
}

} // namespace

int haul_FindSigpt(int road, double station, int zone, int kind, int first, int second,
                   int *index) {
  *index = -1;
  Road *r = RoadAt(road);
  if (!r)
    return 0;
  auto matches = [&](const Sigpt &p) {
    switch (kind) {
    case corvex::kSigptRoadway: return p.ref1 == first && p.ref2 == second;
    case corvex::kSigptHal:
      if (p.Kind() == corvex::kSigptHal)
        return p.ref1 == first;
      if (p.Kind() == corvex::kSigptRoadway) {
        Road *owner = RoadAt(p.ref1);
        return owner && p.ref2 >= 0 &&
               static_cast<std::size_t>(p.ref2) < owner->roadways.size() &&
               owner->roadways[static_cast<std::size_t>(p.ref2)].hal == first;
      }
      return false;
    default: return SameStation(p.station, p.zone, station, zone);
    }
  };
  for (int k = static_cast<int>(r->sigpts.size()) - 1; k >= 0; --k)
    if (matches(r->sigpts[static_cast<std::size_t>(k)])) {
      *index = k;
      return 1;
    }
  if (kind != corvex::kSigptSkip)
    return 0;
  for (int k = static_cast<int>(r->skips.size()) - 1; k >= 0; --k) {
    const Skip &s = r->skips[static_cast<std::size_t>(k)];
    if (SameStation(s.beginStation, s.beginZone, station, zone))
      return 1;
  }
  return 0;
}

int haul_DeleteSigpt(int road, int index) {
  Road *r = RoadAt(road);
  if (!r || index < 0 || static_cast<std::size_t>(index) >= r->sigpts.size())
    return 0;
  r->sigpts.erase(r->sigpts.begin() + index);
  if (r->sigpts.empty())
    std::vector<Sigpt>().swap(r->sigpts);
  return 1;
}
