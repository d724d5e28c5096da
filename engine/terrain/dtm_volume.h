// Volumes of a thickness model by triangles: totals of its negative and positive parts,
// volumes by thickness bands and between elevation levels over a reference surface.
#pragma once

#include <cstdint>
#include <vector>

// A triangle piece: plan corners, the value and the carried value at each, the sign.
struct VolumePiece {
  double x[3] = {}, y[3] = {}, value[3] = {}, carried[3] = {};
  int sign = 0;
};

// Splits a triangle at value 0 (values within 0.0001 of 0 count as 0) into at most three
// pieces; the count of pieces.
int dtm_SplitTriangleAtZero(const double x[3], const double y[3], const double value[3],
                            const double carried[3], VolumePiece out[3]);
// Plan area and volume (area x mean value) of a piece.
double dtm_PieceArea(const VolumePiece &p);
double dtm_PieceVolume(const VolumePiece &p);

struct VolumeResult {
  double negativeArea = 0, positiveArea = 0;
  // Entry 0 the total; 1..n the bands (method 1) or the level slices (method 2).
  std::vector<double> negative, positive;
};

// Method 2's levels: the lower and higher of from and to, with every base + k x interval at
// least 0.0001 inside them between.
std::vector<double> dtm_VolumeLevels(double from, double to, double base, double interval);

// Volumes of the thickness model on `layer`: method 0 totals, 1 bands of `band`, 2 slices at
// the levels over the model on `secondLayer`. 0, or 1 with *error (1 memory, 6 stopped, 7 a
// vertex off the reference surface, or the link's code). The records of negative layers are
// deleted at the end.
int dtm_ComputeVolumes(int layer, int method, double band, int secondLayer, double from,
                       double to, double base, double levelInterval, VolumeResult *out,
                       int32_t *error);

// Deletes the records of every negative (work) layer.
void dtm_DeleteWorkLayers();
