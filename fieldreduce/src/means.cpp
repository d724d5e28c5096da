// Observation reduction and means.
#include "means.h"

#include <cmath>

#include "corvex.h"
#include "fenlow.h"

namespace ashgrove {
namespace {

// Reduces distance and zenith observations to horizontal and vertical parts, and averages the
// backsight and foresight records in front of a leg into that leg. ft_mean_observations goes up
// the list and calls ft_mean_observation for each leg, which finds its group, reduces the readings
// and writes the means. With backsight averaging on, it then combines the backsight means with the
// earlier leg observed the opposite way and changes that leg. The upward order matters, because
// the earlier leg's means must be ready by then.
struct Correction {
  bool on = false;
  double k = 0;
  double r2 = 0; // twice the earth radius in project units
};

// The correction stays off when the settings can't be read, the switch is 0 or the units can't be
// read, so a half-filled result is not applied.
Correction ReadCorrection() {
  Correction c;
  double r1, r2, radius = 0, k = 0, scale, r6;
  int32_t f1, f2, on = 0, f4, f5, i1, i2, i3, i4, i5;
  if (DN_GetFieldTSettings(&r1, &r2, &radius, &k, &scale, &r6, &f1, &f2, &on, &f4, &f5, &i1, &i2,
                           &i3, &i4, &i5) != 0 ||
      on == 0)
    return c;
  double foot = 1, largeArea, volume;
  int32_t letter = 0, letter2, zeroLength;
  char volumeLabel[64], areaLabel[64], largeLabel[64], format[64], left[64], right[64];
  if (DN_GetUnitSettings(&foot, &largeArea, &volume, &letter, &letter2, &zeroLength, volumeLabel,
                         areaLabel, largeLabel, format, left, right) != 0)
    return c;
  c.on = true;
  c.k = k;
  // This brings the radius to the unit of the distances. A radius of 6000 gives 12,000,000, and
  // with letter 'E' and a foot of 0.3048 about 39,370,079.
  c.r2 = 2 * 1000 * radius;
  if (letter == 'E')
    c.r2 /= foot;
  return c;
}

} // namespace

Reduced ft_reduce_observation(double distance, int32_t distanceCode, double zenith,
                              int32_t verticalCode) {
  Reduced r;
  // With this code the zenith is ignored: the distance counts as horizontal and the height
  // difference stays 0.
  if (verticalCode == 8) {
    r.h = distance;
    return r;
  }
  // Exactly zero would make the tangent below zero, and the height is found by dividing by it.
  if (std::fabs(zenith) < 1e-9)
    zenith = 1e-9;
  if (zenith < 0) {
    r.h = distance;
    return r;
  }
  const double z = zenith * kDegToRad;
  // Code 12 is a distance that is already horizontal, so only the height is derived: 100 at zenith
  // 45 gives +100, at 135 it gives -100. The curvature correction is not applied on this path.
  if (distanceCode == 12) {
    r.h = distance;
    // Within about 0.01 second of level the height stays exactly 0, which spares it the rounding
    // noise of a huge tangent.
    if (std::fabs(zenith - 90) >= 2.7777e-6 && zenith > 1e-9) {
      double t = std::tan(z);
      if (std::fabs(t) < 1e-9)
        t = 1e-9;
      r.v = distance / t;
    }
    return r;
  }
  // A slope distance is split by the zenith angle: 100 at 60 degrees gives h 86.603 and v 50.
  r.h = distance * std::fabs(std::sin(z));
  r.v = distance * std::cos(z);
  const Correction c = ReadCorrection();
  if (c.on && c.r2 != 0) {
    const double d2 = distance * distance;
    const double s = std::sin(z);
    r.h -= (1 - c.k / 2) * std::fabs(d2 * std::sin(2 * z)) / c.r2;
    // Curvature less refraction raises the height with the square of the distance. For 1000 at
    // zenith 90, k 0.14 and r2 12,740,000 it adds 0.86 * 1,000,000 / 12,740,000, about 0.0675.
    r.v += (1 - c.k) * std::fabs(d2 * s * s) / c.r2;
  }
  return r;
}

int32_t ft_find_bsfs_context(int32_t legPos) {
  const FieldTState &s = State();
  int32_t first = -1;
  for (int32_t i = legPos - 1; i >= 0; --i) {
    const int32_t type = s.At(i)->type;
    // A BB, TR or SS ends the group, while other types such as notes may lie within it. In TR, BS,
    // FS, NM, BS, FS, TR the last leg gets position 1.
    if (type == kBB || type == kTR || type == kSS)
      break;
    if (type == kBS || type == kFS)
      first = i;
  }
  return first;
}

FieldTRecord *ft_find_reciprocal_leg(const FieldTRecord &leg) {
  const FieldTState &s = State();
  for (int32_t i = leg.pos; i >= 1; --i) {
    FieldTRecord *p = s.At(i);
    // The nearest earlier match wins, since the search runs backwards. A leg at 2 with backsight 1
    // finds the leg observed from 1 to 2.
    if (p->IsLeg() && p->foresight == leg.occupied && p->occupied == leg.backsight)
      return p;
  }
  return nullptr;
}

bool ft_mean_observation(FieldTRecord &leg) {
  const FieldTState &s = State();
  const int32_t first = ft_find_bsfs_context(leg.pos);
  // A leg without a group keeps its own observation and counts as good.
  if (first < 0)
    return true;

  double bsH = 0, bsV = 0, fsH = 0, fsV = 0, angles = 0;
  int32_t nBS = 0, nFS = 0;
  bool averaging = s.option2 != 0;
  double lastBS = 0, lastFS = 0;
  bool haveFS = false;
  int32_t angleCode = 0, verticalCode = 0;
  for (int32_t i = first; i < leg.pos; ++i) {
    const FieldTRecord &r = *s.At(i);
    if (r.type == kBS) {
      ++nBS;
      lastBS = r.horizontal;
      // One backsight without a distance turns averaging off for the rest of the group and for the
      // reciprocal step below.
      if (r.distance <= 0)
        averaging = false;
      if (averaging) {
        const Reduced o =
            ft_reduce_observation(r.distance, r.distanceCode, r.vertical, r.verticalCode);
        bsH += o.h;
        bsV += o.v;
      }
    } else if (r.type == kFS) {
      ++nFS;
      lastFS = r.horizontal;
      haveFS = true;
      angleCode = r.angleCode;
      verticalCode = r.verticalCode;
      const Reduced o =
          ft_reduce_observation(r.distance, r.distanceCode, r.vertical, r.verticalCode);
      fsH += o.h;
      fsV += o.v;
    }
    // An even count closes a set. Folding turns a foresight of 10 less a backsight of 350 into 20,
    // not -340. Both readings are then zeroed, so a note between two complete sets comes through
    // here again and adds 0.
    if ((nBS + nFS) % 2 == 0) {
      double set = lastFS - lastBS;
      GEO_ThreesixtyAngle(&set);
      angles += set;
      lastBS = lastFS = 0;
    }
  }
  if (nBS > 0) {
    bsH /= nBS;
    bsV /= nBS;
  }
  const int32_t divisor = nFS == 0 ? 1 : nFS;
  int32_t sets = (nBS + nFS) / 2;
  if (sets < 1)
    sets = 1;
  const double hf = fsH / divisor;
  const double vf = fsV / divisor;
  double zenith = 90, slope = 0;
  // The means of H and V are turned back into zenith and slope: 100 and 100 give 45 degrees and
  // 141.421. Without a positive horizontal part the zenith stays 90 and the slope 0.
  if (hf > 0) {
    zenith = 90 - std::atan(vf / hf) * kRadToDeg;
    if (zenith != 0)
      slope = hf / std::cos(std::fabs(90 - zenith) * kDegToRad);
  }
  leg.horizontal = angles / sets;
  if (haveFS) {
    leg.angleCode = angleCode;
    leg.verticalCode = verticalCode;
  }
  // The means are stored twice because the reciprocal step may later overwrite distance and
  // vertical, yet needs the leg's own means as input.
  leg.distance = leg.meanDistance = slope;
  leg.distanceCode = 13;
  leg.vertical = leg.meanVertical = zenith;

  if (averaging && nBS > 0) {
    const double vb = leg.ih + (bsV - leg.thbs);
    const double hb = bsH;
    FieldTRecord *p = ft_find_reciprocal_leg(leg);
    if (p) {
      const Reduced o =
          ft_reduce_observation(p->meanDistance, p->distanceCode, p->meanVertical, p->verticalCode);
      const double dp = p->type == kTR ? p->ih + (o.v - p->thfs) : p->thfs + o.v - p->ih;
      // The two heights run in opposite directions, so half their difference is the average: +2.00
      // forward and -2.04 back give 2.02.
      const double t = (dp - vb) / 2;
      const double havg = (hb + o.h) / 2;
      if (havg > 0) {
        const double w = p->thfs + t - p->ih;
        const double zp = 90 - std::atan(w / havg) * kRadToDeg;
        p->distance = zp == 0 ? havg : havg / std::cos(std::fabs(90 - zp) * kDegToRad);
        p->distanceCode = 13;
        p->vertical = zp;
      }
    }
  }
  // Unequal counts are reported only after the means have been written, so the leg is changed even
  // when the result is false.
  return nBS == nFS;
}

// A bad group doesn't stop the loop: later legs still get their means, and firstBad keeps the
// first one. Starting at 4, a bad leg at position 9 gives 6.
MeansResult ft_mean_observations(int32_t startPos) {
  const FieldTState &s = State();
  MeansResult result;
  for (int32_t i = startPos < 0 ? 0 : startPos; i < s.Count(); ++i) {
    FieldTRecord &r = *s.At(i);
    if (r.IsLeg() && !ft_mean_observation(r)) {
      result.ok = false;
      if (result.firstBad == 0)
        result.firstBad = i - startPos + 1;
    }
  }
  return result;
}

} // namespace ashgrove
