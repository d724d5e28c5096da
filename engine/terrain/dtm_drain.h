// Drainage over a terrain model: the flow marks of the triangles kept in the link words
// (bit 30 the drain bit, bit 31 the crossing mark), the sinks, the catchment of a sink or of
// a point, the filling of shallow sinks and the boundary sets written from them.
#pragma once

#include <cstdint>
#include <vector>

// Computes every drain bit and crossing mark of the model on `layer` and the sink bit of
// each of its points.
void drain_MarkTin(int layer);
// The sinks of the model in increasing elevation (equal ones in descending record order);
// none when no point carries the sink bit. Every model point gets bit 31 of its own word
// and every link's crossing mark becomes a copy of its drain bit.
std::vector<int32_t> drain_CollectSinks(int layer);
// The drainage area around `start` (a model point; `xy` on it, or a position located in the
// model from it): the closed ring of boundary points from its lowest point round to it again
// (empty: no area) and its depth, the lowest boundary elevation less the start's. Mode 1
// clears the marks of the triangles taken in. false when memory ran out.
bool drain_Catchment(int mode, const double xy[2], int32_t start, std::vector<int32_t> *ring,
                     double *depth);
// Sets (on non-zero) or clears the drainage mark, bit 30 of the number word, of every point.
void drain_SetLinkFlag30(int on);
// One closed set record on `outputLayer` per sink left after filling the sinks shallower
// than `depth`. 0, or the error code.
int32_t dtm_BoundaryDrainage(int dtmLayer, int outputLayer, double depth);
// dtm_BoundaryDrainage with its code in `*error`.
void drain_BoundaryDrainage(int dtmLayer, int outputLayer, double depth, int32_t *error);
// The drainage area that holds (x, y) as a set record on `outputLayer` and its elevation
// range through the host's message callback: 0, 1 when no area was found ("Drainage not
// found"), 100 outside the model, or another error code.
int32_t drain_ModelPtDrain(int dtmLayer, int outputLayer, double x, double y);
