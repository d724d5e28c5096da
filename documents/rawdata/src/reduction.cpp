/*
 * Corrects measured slope distances and reduces them to coordinates. ApplyDistanceCorrections
 * yields a corrected distance and two curvature terms, and ReducePoint takes such a distance and
 * terms, splits the distance with SplitSlopeDistance and lets the engine's traverse place the
 * point. Angles are in radians.
 */
#include <corvex.h>
#include <obrin/reduction.h>

#include <cmath>

namespace {

constexpr double kHalfPi = 1.5707963267948966;

} // namespace

const ReductionEngine &CorvexReductionEngine() {
  // ReducePoint receives this table as a parameter, so a caller can pass other functions in place
  // of the engine's.
  static const ReductionEngine engine{DN_Inverse, DN_Traverse};
  return engine;
}

DistanceCorrection ApplyDistanceCorrections(double zenith, double slopeDistance,
                                            const CorrectionFactors &factors, int distanceUnit) {
  const bool feet = distanceUnit == 2;
  double sd = slopeDistance;
  if (factors.applyPrism) {
    // The constant is in millimetres and is subtracted: -30 gives c = -0.03 and lengthens a metric
    // distance by 0.03.
    double c = factors.prismConstant * 0.001;
    if (feet)
      c *= kFeetPerMetre;
    sd -= c;
  }
  if (factors.applyOffset)
    sd += factors.offset;
  // The rate applies to the distance after prism and offset, so the order of these steps matters.
  // 12.5 parts per million on 1000 adds 0.0125.
  if (factors.applyAtmospheric)
    sd += factors.partsPerMillion * sd * 1e-6;
  DistanceCorrection out;
  if (factors.applyCurvature) {
    // The radius is given in kilometres and must end in the unit of sd.
    double radius = factors.earthRadius * 1000.0;
    if (feet)
      radius *= kFeetPerMetre;
    const double k = factors.refraction;
    const double sd2 = sd * sd;
    const double sinV = std::sin(zenith);
    out.horizontalTerm = (1.0 - 0.5 * k) * std::fabs(std::sin(2.0 * zenith) * sd2) / (2.0 * radius);
    // For a level sight of 1000 m with k = 0.142 and a radius of 6372 km this is 0.858 * 1e6 /
    // 12744000, about 0.067 m; the horizontal term is then practically 0.
    out.verticalTerm = (1.0 - k) * std::fabs(sinV * sinV * sd2) / (2.0 * radius);
  }
  out.slopeDistance = sd;
  return out;
}

EccentricResult ApplyEccentricOffsets(double slopeDistance, double zenith, double along,
                                      double across) {
  const double a = slopeDistance * std::cos(zenith);
  // The along offset lengthens the horizontal leg and the across offset stands at right angles to
  // it. A level distance of 3 with along 1 and across 3 gives b = 4, h = 5 and a direction
  // correction of atan2(3, 4), about 0.6435.
  const double b = slopeDistance * std::sin(zenith) + along;
  const double h = std::sqrt(b * b + across * across);
  EccentricResult out;
  out.slopeDistance = std::sqrt(a * a + h * h);
  out.zenith = std::atan2(h, a);
  out.directionCorrection = std::atan2(across, b);
  return out;
}

SlopeSplit SplitSlopeDistance(double slopeDistance, double zenith) {
  // This comes before the sign test, so a tiny negative zenith such as -1e-10 is treated as
  // straight up.
  if (std::fabs(zenith) < 1e-9)
    zenith = 1e-9;
  // With a negative zenith the distance is taken as already horizontal, with no height part.
  if (zenith < 0)
    return {slopeDistance, 0.0};
  return {std::fabs(std::sin(zenith)) * slopeDistance, std::cos(zenith) * slopeDistance};
}

int ReducePoint(const ReductionInput &in, double &n, double &e, double &z,
                const ReductionEngine &engine) {
  const SlopeSplit split = SplitSlopeDistance(in.slopeDistance, in.zenith);
  const double horizontal = (split.horizontal - in.horizontalTerm) * in.scale;
  double x = 0.0, y = 0.0;
  // The traverse wants easting first and an angle counted from east, so azimuth 0 (north) is
  // passed as half pi. On failure n, e and z keep their old values.
  if (!engine.traverse ||
      engine.traverse(in.stationE, in.stationN, kHalfPi - in.azimuth, horizontal, &x, &y) < 0)
    return -1;
  e = x;
  n = y;
  z = in.instrumentHeight - in.targetHeight + split.vertical + in.stationZ + in.verticalTerm;
  return 0;
}
