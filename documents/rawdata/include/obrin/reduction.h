#pragma once
// The reduction of observations to coordinates: slope-distance corrections, eccentric
// target offsets and the traverse from the station. Directions are radians clockwise from
// north, vertical angles zenith angles; the engine's inverse and traverse take and give
// radians counter-clockwise from +x.

#include <obrin/convert_pages.h>

#include <functional>

// The engine calls of the reduction; tests replace single ones.
struct ReductionEngine {
  std::function<int(double x1, double y1, double x2, double y2, double *angle, double *distance)>
      inverse;
  std::function<int(double x, double y, double angle, double distance, double *xOut, double *yOut)>
      traverse;
};
// The engine's own exports.
const ReductionEngine &CorvexReductionEngine();

// US survey feet in a metre.
inline constexpr double kFeetPerMetre = 3.2808333290409095;

// Prism constant, additive offset, atmosphere and (when applied) curvature and refraction.
// `distanceUnit` 2 means US survey feet, any other metres.
struct DistanceCorrection {
  double slopeDistance = 0.0;
  double horizontalTerm = 0.0; // taken off the horizontal distance
  double verticalTerm = 0.0;   // added to the elevation
};
DistanceCorrection ApplyDistanceCorrections(double zenith, double slopeDistance,
                                            const CorrectionFactors &factors, int distanceUnit);

// A target offset `along` the line of sight and `across` it changes the slope distance and
// the zenith angle; `directionCorrection` is taken off the horizontal circle reading.
struct EccentricResult {
  double slopeDistance = 0.0;
  double zenith = 0.0;
  double directionCorrection = 0.0;
};
EccentricResult ApplyEccentricOffsets(double slopeDistance, double zenith, double along,
                                      double across);

// Horizontal distance and height difference of a slope distance.
struct SlopeSplit {
  double horizontal = 0.0;
  double vertical = 0.0;
};
SlopeSplit SplitSlopeDistance(double slopeDistance, double zenith);

// One point from the station; 0, or -1 when the engine refuses the traverse.
struct ReductionInput {
  double stationE = 0.0, stationN = 0.0, stationZ = 0.0;
  double scale = 1.0;
  double instrumentHeight = 0.0, targetHeight = 0.0;
  double slopeDistance = 0.0;
  double azimuth = 0.0;
  double zenith = 0.0;
  double verticalTerm = 0.0, horizontalTerm = 0.0;
};
int ReducePoint(const ReductionInput &in, double &n, double &e, double &z,
                const ReductionEngine &engine = CorvexReductionEngine());
