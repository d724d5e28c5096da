// Earthwork areas and volumes of a designed section (the tables are described beside
// VolumeEntry in roads/xsection.h).
#pragma once

#include <cstdint>
#include <vector>

#include "roads/xsection.h"

// The entry of a table with the keys, none when absent (binary search).
VolumeEntry *xs_FindVolume(std::vector<VolumeEntry> &table, int key0, int key1);
// The entry with the keys, inserted at its sorted place (all values 0) when absent; none
// with error 1 when memory fails.
VolumeEntry *xs_InsertVolume(std::vector<VolumeEntry> &table, int key0, int key1,
                             int32_t *error);
// 1 when the road's skips allow volume between the designed length and this one.
int xs_VolumeAllowed(int road, const Xsection &x);
// The curvature factor side * run / (2R) of the HAL between the previous section and this
// one (moment times factor is the correction); 0 when there is none.
int xs_CurvatureCorrection(int road, Xsection &x, double *factor);
// Adds the visible segments of `ground` in cut (key1 1) and in fill (key1 0) against
// `design` to the surface-area entries of the phase. 1 done, 0 with error 1.
int xs_SurfaceArea(Xsection &x, int phase, Wendrel &design, Wendrel &ground, int32_t *error);
