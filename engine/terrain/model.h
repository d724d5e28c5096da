// Terrain queries on a linked model: elevations at positions, slope classes, elevations for
// points without one, rays to the ground and grids of points.
#pragma once
#include <cstdint>

struct Wendrel;

// The elevation at (x, y), located from *start (moved to the vertex reached); 0 inside, -1
// outside (z untouched).
int dtm_ComputeSpot(double x, double y, int32_t *start, double *z);
// Elevations at n evenly spaced positions from (x1, y1) to (x2, y2), n = round(length /
// step) + 1 but at most `maximum`; outside positions take `fallback`. *startOut gets the
// vertex reached by the first position inside (else *start). The count of values.
int dtm_ComputeGridLine(double x1, double y1, double x2, double y2, double step, double fallback,
                        int32_t maximum, int32_t start, int32_t *startOut, float *values);
// Elevations at the positions `position` hands out (0 compute, 1 take `fallback`, anything
// else stops: *count cut to that index and -1), as floats when size is 4, else doubles.
int dtm_ComputeGridFn(int32_t start, int32_t *count,
                      int (*position)(int32_t i, double *x, double *y), int32_t size,
                      double fallback, void *values);
// Plan and surface area of the layer's triangles by slope class (`table`: slope percentages
// from the steepest boundary down, entry 0 not compared).
void model_DtmSlopeArea(const double *table, int layer, int count, double *plan, double *surface);
// Selected points without an elevation inside the layer's model take its elevation (undo
// kept); the count given one. The link error, or 0.
int model_ModelDtmPts(int layer, int32_t *count);
// Where the ray from the base point (azimuth and zenith angle in degrees) first meets the
// model of `dtmLayer`: a point record on `resultLayer`, its number in *hit. 24 the base has
// no elevation, 34 no hit, else the link or record error.
int model_ModelDtmShot(int dtmLayer, int32_t baseRecord, int resultLayer, double azimuth, int mode,
                       double vertical, int32_t *hit);
// A grid of points on `layer` over the model reached from `start`: rows `rowSpacing` apart
// at azimuth `azimuth` (degrees), positions `columnSpacing` apart across them, from the
// origin; inside the closed `boundary` only, when given. With `sets` row and column sets,
// with `breaklines` the model's sets copied and the grid lines sliced on break links. The
// error code.
int dtm_ComputeGrid(double rowSpacing, double columnSpacing, double originX, double originY,
                    double azimuth, Wendrel *boundary, int layer, int32_t start, int sets,
                    int breaklines);
