// Mass-haul ordinates collected from the designed cross sections of a road.
#include <functional>

#include "core/runtime/host.h"
#include "roads/alignments.h"
#include "roads/haul.h"
#include "roads/haul_gen.h"
#include "roads/road.h"
#include "roads/xs_design.h"
#include "roads/xsection.h"

namespace {

// Closes the sections and frees the record however the walk ends.
struct OpenSections {
  // Must be constructed only after xs_OpenXsections has succeeded, since the destructor closes the
  // sections.
  Xsection x;
  OpenSections() { xs_InitXsection(x); }
  ~OpenSections() {
    xs_FreeXsection(x);
    xs_CloseXsections();
  }
};

bool Counts(int material, unsigned bit) {
  RoadDesign *d = road_Get();
  return material >= 0 && material < static_cast<int>(d->materials.size()) &&
         (d->materials[static_cast<std::size_t>(material)].flags & (1u << bit));
}

} // namespace

// Returns 1 only after a complete walk; an escape returns 0 even though some sections have already
// been handed to the callback.
int haul_WalkDesignedSections(int road, int progressBase,
                              const std::function<void(const Xsection &, double)> &designed,
                              const std::function<void()> &opened) {
  Road *r = haul_Road(road);
  if (!r || road_CheckHalIndex(r->hal) ||
      road_Get()->hals[static_cast<std::size_t>(r->hal)].recordIndex < 0)
    return 0;
  int32_t error = 0;
  if (!xs_OpenXsections(r->hal, road, &error))
    return 0;
  OpenSections open;
  Xsection &x = open.x;
  // Runs only once the sections are open, so a failed open does not clear the existing ordinates.
  if (opened)
    opened();
  const int stations = xs_NumberXsections();
  // Starts below any real station so that the search begins with the first section.
  double station = -9.99e29;
  int zone = 0, walked = 0;
  bool first = true;
  for (;;) {
    double length = 0;
    int xline = 0, saved = 0, skip = 0, templateIndex = 0;
    if (!xs_FindXsection(5, &station, &zone, &length, &xline, &saved, &skip, &templateIndex) ||
        station > 9.99e29)
      break;
    // The design call receives a copy, so it cannot disturb the station the walk continues from.
    double at = station;
    if (xs_DesignXsection(first ? 1 : 0, 0, &at, zone, x, &error)) {
      // Cleared only by a success, so the first-call argument stays 1 until a section has been
      // designed.
      first = false;
      designed(x, length);
    }
    ++walked;
    // Progress runs from the base to base + 100: section 3 of 12 gives base + 25.
    host_Progress(progressBase + (stations > 0 ? walked * 100 / stations : 100));
    if (host_CheckEscape())
      return 0;
  }
  return 1;
}

int haul_CollectSectionVolumes(int road, int progressBase) {
  Road *r = haul_Road(road);
  if (!r || r->massHauls.empty())
    return 0;
  // Unset marks that no section precedes the first one.
  double previous = corvex::kRoadUnset;
  auto collect = [&](const Xsection &x, double length) {
    for (int list = 0; list < 2; ++list)
      for (const VolumeEntry &e : x.volumes[list])
        if (list == 0 || Counts(e.key1, 1))
          haul_AddPtToMaterialOrdinate(road, e.key0, e.key1, list, list, length, previous,
                                       e.cumulativeVolume);
    // Updated after both lists, so each entry of a section gets the same previous length.
    previous = length;
  };
  // The walk builds the ordinates afresh.
  auto clear = [&] {
    // Deletes from the last index down, so the indices still to be visited do not shift.
    for (int m = 0; m < haul_NumberMassHauls(road); ++m)
      for (int o = static_cast<int>(r->massHauls[static_cast<std::size_t>(m)].ordinates.size()) -
                   1;
           o >= 0; --o)
        haul_DeleteOrdinate(road, m, o);
  };
  return haul_WalkDesignedSections(road, progressBase, collect, clear);
}
