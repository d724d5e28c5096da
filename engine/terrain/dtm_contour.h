// Contours of a terrain model: the elevation chain of its points, contour polylines at an
// interval or at one elevation with their labels, and labels placed on a contour later.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fenlow.h"
#include "wendrel.h"

struct PointBody;

// The elevation chain over the point records whose reference-point word is 1: the points
// in ascending elevation (equal ones in descending record order), each reference-point word
// rewritten as the next point's number (0 at the end). The lowest and highest point and the
// count; 0, 0, 0 for none.
void dtm_SortPointsByElevation(int32_t *lowest, int32_t *highest, int32_t *count);
// The same chain as bodies, lowest first.
std::vector<PointBody *> dtm_ElevationChain();
// Sorts bodies given in descending record order into the chain's order: ascending
// elevation, equal ones keeping their order.
void dtm_ChainOrder(std::vector<PointBody *> &list);

// Contours of the model on `dtmLayer` on the minor and major layers, from the contour
// settings; `single` makes one contour at `elevation`, major by `major`. 0, or -1 with
// *error (1 memory or a record that could not be made, -2 stopped, the link's code).
int dtm_GenerateContours(int dtmLayer, int minorLayer, int majorLayer, int single, int major,
                         double elevation, int32_t *error);
// Labels the contour record at the foot of each node of `picks`; with gap on the record is
// rewritten with the gaps. 0, or -1 with *error (2 a text could not be made, 1 memory).
int dtm_LabelContour(int32_t record, Wendrel *picks, int32_t *error);

namespace contour {

// First and last contour index over the elevation range (level kind 0 or 1).
void IndexRange(int kind, double interval, double lowest, double highest, double *first,
                double *last);
// The level of index c.
double Level(int kind, int64_t c, double interval);
// The major (or label-every) rule for index c.
bool Every(int kind, int every, int64_t c);
// The label text of a level: 6 decimals, trailing zeros and point removed.
std::string LabelText(double z, bool negate);
// The contours of the model on `layer` at z as traced (before smoothing and filtering by
// length): their nodes, closed ones ending on their first node; `smoothing` repeats the
// nodes on links of kind 1 and 2. For tests.
int Traces(int layer, double z, int smoothing, std::vector<std::vector<GEO_Point3d>> *out);

} // namespace contour
