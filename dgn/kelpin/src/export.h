// The export's routines that the tests reach.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wendrel.h"

namespace kelpin {

// One segment of a Wendrel as the export writes it.
struct Segment {
  int32_t segmentClass = 0, direction = 0;
  double start[3] = {}, centre[3] = {}, end[3] = {};
  double length = 0, radius = 0;
};

// The segment that starts at the node, read from the nodes as WDRL_GetSegmentWendrel reads
// it: to the next node (the first after the last), the curve's own length or else a line's
// plan length, the curve's first value as the radius.
Segment dgnx_SegmentAt(const Wendrel *w, const WendrelNode *node);

// Cuts the box (x1, y1, x2, y2) to the design plane from low to high: 1 when nothing moved,
// -1 when it was cut, 0 when it lies wholly outside.
int dgnx_FitSeedPlane(double box[4], const double low[2], const double high[2]);

// The arc element's start angle (degrees counter-clockwise from east, in [0, 360)), signed
// sweep and radius for the arc from s about c to e: size code 1 the smaller of the two arcs
// between the rays, 2 the larger, 0 by the side of the centre.
void dgnx_ArcAngles(const double s[3], const double c[3], const double e[3], int sizeCode,
                    double *start, double *sweep, double *radius);

// The DGN cell name of a block name, unique in six characters against the taken names;
// empty when 100 candidates all clash.
std::string dgnx_CellName(const std::string &block, const std::vector<std::string> &taken);

} // namespace kelpin
