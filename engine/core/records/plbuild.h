// Pline builders: circles, ellipses, the thinning filter and the positions of the parts of
// a spiral curve.
#pragma once

#include <cstdint>

// 0, or -1 with the error set (the plines made so far stay).
int dntype_PlineFilter(int32_t record, double lengthTol, double offsetTol, int32_t *error, int layer);
// One thinned point: the first is only remembered (remembered: x, y, z).
void dntype_PlineFilterEmit(int layer, int32_t *output, int *emitted, double x, double y, double z,
                            double remembered[3], double elevation, int32_t *error);
int32_t dntype_CreatePlineCircle(double x, double y, double radius, int layer, int32_t *error);
// Angles in degrees.
int32_t dntype_CreatePlineEllipse(double cx, double cy, double a, double ratio, double rotation,
                                  double start, double end, int view, int layer);
// The vertex positions where the parts of the curve at control point i begin; the count.
int dntype_PlineSpiralParams(int32_t record, int i, int capacity, int *out);
int dntype_PlineArcParams(int32_t record, int i, int capacity, int *out);
int dntype_StepCapped(int limit, int step, int current);
void dntype_RotateArrays3(double *a, double *b, double *c, int count, int direction);
