// The export's routines that the tests reach.
#pragma once

#include <string>
#include <vector>

namespace kelpin {

// Cuts the box (x1, y1, x2, y2) to the design plane from low to high: 1 when nothing moved,
// -1 when it was cut, 0 when it lies wholly outside.
int dgnx_FitSeedPlane(double box[4], const double low[2], const double high[2]);

// The DGN cell name of a block name, unique in six characters against the taken names;
// empty when 100 candidates all clash.
std::string dgnx_CellName(const std::string &block, const std::vector<std::string> &taken);

} // namespace kelpin
