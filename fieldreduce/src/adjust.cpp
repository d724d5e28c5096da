// The data adjustment: compass, transit, Crandall and least squares, then the side shots.
#include <cmath>

#include "ashgrove.h"
#include "closure.h"
#include "corvex.h"
#include "fenlow.h"
#include "means.h"

namespace ashgrove {
namespace {

// Arc seconds in a radian, rounded: 180 * 3600 / pi is about 206264.8.
constexpr double kSecondsPerRadian = 206265;

double Normalised(double a) {
  GEO_ThreesixtyAngle(&a);
  return a;
}

// The coefficients of methods 1 to 3; a zero divisor leaves its axis (for Crandall both)
// uncorrected.
void Coefficients(AdjustmentResults &a, const ClosureResults &c) {
  switch (a.method) {
  case 1:
    if (c.totalLength != 0) {
      // The misclosures are computed minus reference, so the minus sign makes the coefficients
      // work against them. A latitude misclosure of 0.2 over 1000 gives kN = -0.0002, and
      // TraversePass then moves a leg of 100 by -0.02 in northing.
      a.kN = -c.latitudeMisclosure / c.totalLength;
      a.kE = -c.departureMisclosure / c.totalLength;
    } else {
      Trace("Compass adjustment: total length 0, no correction");
    }
    break;
  case 2:
    if (c.sumAbsLatitude != 0)
      a.kN = -c.latitudeMisclosure / c.sumAbsLatitude;
    else
      Trace("Transit adjustment: sum of latitudes 0, no northing correction");
    if (c.sumAbsDeparture != 0)
      a.kE = -c.departureMisclosure / c.sumAbsDeparture;
    else
      Trace("Transit adjustment: sum of departures 0, no easting correction");
    break;
  case 3: {
    const double sen = c.sumDepLatH, snn = c.sumLat2H, see = c.sumDep2H;
    // Solves snn * kN + sen * kE = -latitudeMisclosure and sen * kN + see * kE =
    // -departureMisclosure, so that the leg corrections of method 3 add up to the negated
    // misclosures. Legs that all run due north make see and sen 0, and with them the determinant.
    const double det = see * snn - sen * sen;
    if (det != 0) {
      a.kN = (c.departureMisclosure * sen - c.latitudeMisclosure * see) / det;
      a.kE = (c.latitudeMisclosure * sen - c.departureMisclosure * snn) / det;
    } else {
      Trace("Crandall adjustment: determinant 0, no correction");
    }
    break;
  }
  default:
    break;
  }
}

// The weight term s of a leg of length L.
double WeightTerm(const AdjustmentResults &a, double length, int32_t n) {
  // Both callers divide by the square of this term and skip it when it is 0, so an error of 0
  // means no weight.
  const double error = (length * a.p + a.c) * kSecondsPerRadian;
  return error != 0 ? (length * a.sigma / std::sqrt(n + 1.0)) / error : 0;
}

// Finds c1 and c2, which TraversePass uses for method 4. One sweep over the TRs gathers the
// weighted sums and the centroid, a second takes the offsets from that centroid, and a 2 by 2
// system gives the result. Both values stay 0, meaning no correction, on the early return or a
// determinant of 0.
void LeastSquares(AdjustmentResults &a, const ClosureResults &c, double cmm, double ppm,
                  int32_t n) {
  a.c1 = a.c2 = 0;
  double foot = 1, largeArea, volume;
  int32_t letter = 0, letter2, zeroLength;
  char labels[6][64];
  if (DN_GetUnitSettings(&foot, &largeArea, &volume, &letter, &letter2, &zeroLength, labels[0],
                         labels[1], labels[2], labels[3], labels[4], labels[5]) != 0)
    letter = 0;
  const double f = letter == 'M' ? foot : 1;
  // Millimetres to feet (1 / 304.8), then through f to the unit in use: a cmm of 5 gives 0.0164
  // with f = 1 and 0.005 with f = 0.3048.
  a.c = f * cmm * 0.003280839895013123;
  a.p = ppm * 1e-6;
  if (a.c == 0)
    return;

  // compute_mean
  const FieldTState &s = State();
  // The applied correction is in degrees per angle, so sigma is its total in arc seconds: 4 angles
  // at 0.005 give 72. With unbalanced angles it is 0, and so are the weight terms.
  a.sigma = n * c.applied * 3600;
  a.sxx = a.syy = a.sxy = 0;
  double sumX = 0, sumY = 0, lastFx = 0, lastFy = 0;
  for (auto &r : s.list) {
    if (r->type != kTR)
      continue;
    double ox, oy, oz, fx, fy, fz;
    const bool haveF = ft_point_coordinates(r->foresight, &fx, &fy, &fz, 1) != kNotFound;
    const bool haveO = ft_point_coordinates(r->occupied, &ox, &oy, &oz, 1) != kNotFound;
    if (!haveF)
      Trace("**No fs in compute_mean");
    if (!haveO)
      Trace("**No oc in compute_mean");
    // The occupied points leave out the end of the last leg, so the last foresight found joins the
    // centroid and the sums below as one more station.
    if (haveF) {
      lastFx = fx;
      lastFy = fy;
    }
    if (!haveO)
      continue;
    sumX += ox;
    sumY += oy;
    if (!haveF)
      continue;
    const double dx = fx - ox, dy = fy - oy;
    const double w = std::pow(WeightTerm(a, std::sqrt(dx * dx + dy * dy), n), 2);
    if (w != 0) {
      a.sxx += dx * dx / w;
      a.syy += dy * dy / w;
      a.sxy += dx * dy / w;
    }
  }
  // This is a true mean only if n equals the number of TRs whose occupied point was found.
  a.centroidX = (sumX + lastFx) / (n + 1);
  a.centroidY = (sumY + lastFy) / (n + 1);

  // compute C1C2
  double sxx = 0, syy = 0, sxy = 0;
  for (auto &r : s.list) {
    if (r->type != kTR)
      continue;
    double ox, oy, oz;
    if (ft_point_coordinates(r->occupied, &ox, &oy, &oz, 1) == kNotFound) {
      Trace("**No oc in compute C1C2");
      continue;
    }
    const double ex = ox - a.centroidX, ey = oy - a.centroidY;
    // TraversePass reads these offsets to turn the leg's azimuth.
    r->centroidDN = ey;
    r->centroidDE = ex;
    sxx += ex * ex;
    syy += ey * ey;
    sxy += ex * ey;
  }
  const double ex = lastFx - a.centroidX, ey = lastFy - a.centroidY;
  sxx += ex * ex;
  syy += ey * ey;
  sxy += ex * ey;
  const double A = syy + a.sxx, B = a.sxy - sxy, C = sxx + a.syy;
  const double det = C * A - B * B;
  if (det != 0) {
    a.c1 = (B * c.latitudeMisclosure - C * c.departureMisclosure) / det;
    a.c2 = (B * c.departureMisclosure - A * c.latitudeMisclosure) / det;
  }
}

struct PassResult {
  double length = 0;
  double azimuth = 0;
  double reference = 0; // the side shots' BB-derived direction
  const FieldTRecord *lastLeg = nullptr;
};

// Recomputes the legs from their observations in walk order, with the balanced angles and the
// corrections of the chosen method, and stores the coordinates in the records. It needs the
// results of the closure and of the coefficients, and hands SideShotPass the starting direction
// and the last leg.
PassResult TraversePass(int32_t n) {
  FieldTState &s = State();
  const ClosureResults &c = s.closure;
  const AdjustmentResults &a = s.adjustment;
  PassResult out;
  s.scale = 1;
  double running = 0;
  for (auto &r : s.list)
    if (r->type == kBB) {
      running = Normalised(r->horizontal + 180);
      out.reference = running;
      out.azimuth = s.traverseType == 2 ? running : Normalised(running + 180);
      break;
    }
  const auto &walk = ft_walk();
  for (const WalkStep &step : walk) {
    FieldTRecord &l = *step.leg;
    s.scale = step.scale;
    // Without a BB the first leg supplies the starting azimuth; if it can't, running stays 0. The
    // address comparison works because walk is a reference to the list being looped over.
    if (&step == &walk.front() && !s.present[kBB])
      ft_initial_azimuth(l, running, out.azimuth);
    // A leg walked backwards turns by the complement to 360, so 90 becomes 270.
    ft_apply_angle(step.direction == 1 ? 360 - l.horizontal : l.horizontal, l.angleCode, c.applied,
                   running);
    out.lastLeg = &l;
    const Observation o = ft_leg_observation(step);
    if (o.distance <= 0)
      continue; // no leg: the angle only turns the azimuth
    const Reduced red =
        ft_reduce_observation(o.distance, o.distanceCode, o.vertical, o.verticalCode);
    double h = red.h * s.scale;
    double dN = h * std::cos(running * kDegToRad);
    double dE = h * std::sin(running * kDegToRad);
    double corrN = 0, corrE = 0;
    switch (a.method) {
    case 1:
      corrN = h * a.kN;
      corrE = h * a.kE;
      break;
    case 2:
      corrN = std::fabs(dN) * a.kN;
      corrE = std::fabs(dE) * a.kE;
      break;
    case 3:
      // The terms below divide by h, so a leg of almost no length gets no correction.
      if (std::fabs(h) >= 0.0001) {
        const double t = dE * dN / h;
        corrN = (dN * dN / h) * a.kN + a.kE * t;
        corrE = (dE * dE / h) * a.kE + a.kN * t;
      }
      break;
    case 4: {
      if (a.c1 == 0 && a.c2 == 0)
        break;
      const double w = std::pow(WeightTerm(a, h, n), 2);
      if (w != 0) {
        // The new length uses dE and dN from before the turn, so they are recomputed only
        // afterwards. The change to running, converted from radians to degrees, also carries into
        // the legs that follow.
        h += (h / w) * (dE * a.c1 + dN * a.c2);
        running += (a.c2 * l.centroidDE - a.c1 * l.centroidDN) * kSecondsPerRadian / 3600;
        dN = h * std::cos(running * kDegToRad);
        dE = h * std::sin(running * kDegToRad);
      }
      break;
    }
    default:
      break;
    }
    double ox, oy, oz;
    if (ft_occupied_coordinates(l, &ox, &oy, &oz) == kNotFound) {
      Trace("**No oc pt in ft_adjustment");
      continue;
    }
    l.x = ox + corrE + dE;
    l.y = oy + corrN + dN;
    l.status |= kComputed;
    l.z = l.verticalCode == 42 ? kUnset : l.adjusted;
    double ex, ey, ez;
    if (ft_point_coordinates(LegEnd(l, step.direction), &ex, &ey, &ez, 1) == kNotFound) {
      Trace("**No fs pt in ft_adjustment");
      continue;
    }
    // The reported length is measured between looked-up points, so a leg with a missing end adds
    // nothing.
    const double d = GEO_Distance(&ox, &oy, &ex, &ey);
    if (d > 0)
      out.length += d;
  }
  if (const FieldTRecord *cb = [&]() -> const FieldTRecord * {
        for (auto &r : s.list)
          if (r->type == kCB)
            return r.get();
        return nullptr;
      }())
    out.azimuth = cb->horizontal;
  // A CB has priority; without one, the end points of the last leg give the closing azimuth of
  // type 3, and if they aren't found the earlier value stands.
  if (s.traverseType == 3 && !s.present[kCB] && !walk.empty())
    ft_last_leg_azimuth(walk.back(), out.azimuth);
  return out;
}

// The side shots in list order; ends at the first whose occupied or backsight point is
// missing.
void SideShotPass(const PassResult &traverse, int32_t *occupiedMissing, int32_t *backsightMissing) {
  FieldTState &s = State();
  double scale = 1, reference = traverse.reference;
  auto lookup = [&](int32_t point, double &x, double &y, double &z) {
    return ft_point_coordinates(point, &x, &y, &z, point == s.startPoint ? 4 : 1) != kNotFound;
  };
  for (auto &p : s.list) {
    FieldTRecord &r = *p;
    if (r.type == kBB)
      reference = Normalised(r.horizontal + 180);
    if (r.type == kSC)
      scale = r.scale;
    if (r.type != kSS)
      continue;
    double ox, oy, oz;
    if (!lookup(r.occupied, ox, oy, oz)) {
      // The remaining side shots are left as they were. The exported function still returns 0, so
      // this flag is how its caller learns of the stop.
      if (occupiedMissing)
        *occupiedMissing = 1;
      return;
    }
    double az = reference;
    if (r.backsight != 0) {
      double bx, by, bz, distance;
      if (!lookup(r.backsight, bx, by, bz)) {
        if (backsightMissing)
          *backsightMissing = 1;
        return;
      }
      // Taken from the backsight towards the setup, the same sense as reference, so ft_apply_angle
      // treats both alike.
      GEO_Inverse(&bx, &by, &ox, &oy, &az, &distance);
    } else if (s.traverseType == 2 && s.adjustment.method != 0 && traverse.lastLeg) {
      double lx, ly, lz;
      if (lookup(traverse.lastLeg->occupied, lx, ly, lz))
        az = GEO_Azimuth(&lx, &ly, &ox, &oy);
    }
    // The correction is 0 because the angular misclosure is shared among the traverse angles, not
    // the side shots.
    ft_apply_angle(r.horizontal, r.angleCode, 0, az);
    const Reduced red =
        ft_reduce_observation(r.distance, r.distanceCode, r.vertical, r.verticalCode);
    const double h = red.h * scale;
    GEO_Traverse(&ox, &oy, &az, &h, &r.x, &r.y);
    r.status |= kComputed;
    // Setup elevation plus instrument height, less target height, plus the vertical part: 100 +
    // 1.5 - 1.6 + 2 = 101.9.
    r.z = r.verticalCode != 8 && oz > kUnset ? oz + r.ih - r.thfs + red.v : kUnset;
  }
}

} // namespace
} // namespace ashgrove

using namespace ashgrove;

extern "C" {

// Run it after the closure, and after the balance if one is wanted, since it reads their results
// from the shared state. The output pointers may be null, and done becomes 1 only when both passes
// have finished without an exception.
ASHGROVE_API int DN_FieldTDataAdjustment(double /*unused1*/, double /*unused2*/, double cmm,
                                         double ppm, int32_t method, int32_t n, double *length,
                                         double *azimuth, int32_t *done, int32_t *occupiedMissing,
                                         int32_t *backsightMissing) {
  FieldTState &s = State();
  if (done)
    *done = 0;
  if (occupiedMissing)
    *occupiedMissing = 0;
  if (backsightMissing)
    *backsightMissing = 0;
  try {
    AdjustmentResults &a = s.adjustment;
    a.method = method;
    // Cleared first, so that a zero divisor or a method outside 1 to 4 gives no correction instead
    // of that of an earlier call.
    a.kN = a.kE = 0;
    if (n != 0) {
      if (method == 4)
        LeastSquares(a, s.closure, cmm, ppm, n);
      else
        Coefficients(a, s.closure);
    } else {
      // With n = 0 the passes still compute coordinates; clearing these keeps method 4 from using
      // the parameters of an earlier call.
      a.c1 = a.c2 = 0;
    }
    const PassResult pass = TraversePass(n);
    SideShotPass(pass, occupiedMissing, backsightMissing);
    if (length)
      *length = pass.length;
    if (azimuth)
      *azimuth = pass.azimuth * kDegToRad;
  } catch (...) {
    return -1;
  }
  if (done)
    *done = 1;
  return 0;
}

} // extern "C"
