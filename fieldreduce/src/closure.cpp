// Closure and balance: the angular, linear and vertical misclosures, and the balance of
// the angles and elevations.
#include "closure.h"

#include <cmath>

#include "ashgrove.h"
#include "corvex.h"
#include "fenlow.h"
#include "means.h"

namespace ashgrove {
namespace {

// Takes a copy because GEO_ThreesixtyAngle works in place; callers can so pass a sum.
double Normalised(double a) {
  GEO_ThreesixtyAngle(&a);
  return a;
}

// These codes turn from the running azimuth, while those of IsBearing give a direction of their
// own.
bool IsAngle(int32_t code) { return code >= 19 && code <= 22; }
bool IsBearing(int32_t code) { return code >= 14 && code <= 17; }
bool IsSet(double v) { return v > kUnsetPlan; }

const FieldTRecord *FirstOfType(const FieldTState &s, int32_t type) {
  for (auto &r : s.list)
    if (r->type == type)
      return r.get();
  return nullptr;
}

// The EL at the leg's setup: the first one before it (the list's first record is not
// looked at) with a backsight point, at the leg's occupied point, with the leg's IH.
const FieldTRecord *ft_check_ih_elevation(const FieldTRecord &leg) {
  const FieldTState &s = State();
  // Searches backwards, so the nearest suitable EL wins. One with another instrument height is
  // traced and passed over, and the search goes on.
  for (int32_t i = leg.pos - 1; i >= 1; --i) {
    const FieldTRecord &r = *s.At(i);
    if (r.type != kEL || r.backsight == 0 || r.occupied != leg.occupied)
      continue;
    if (std::fabs(r.ih - leg.ih) <= 0.0001)
      return &r;
    Trace("Elevation IH at pnt %d does not match TR record. Ignored.", r.occupied);
  }
  return nullptr;
}

// The elevation of an EL's backsight point; false when it has none.
bool BacksightElevation(const FieldTRecord &el, double &z) {
  double x, y;
  z = kUnset;
  return ft_point_coordinates(el.backsight, &x, &y, &z, 1) != kNotFound && z > kUnset;
}

double ReducedH(const Observation &o) {
  return ft_reduce_observation(o.distance, o.distanceCode, o.vertical, o.verticalCode).h;
}

// Handles one step of the walk: turns the azimuth, computes the leg's position, adds to the sums
// for the adjustment and carries the elevation. The first pass records the raw elevations and the
// total length; the balancing pass builds on both, so it can't come first.
void ClosureLeg(const WalkStep &step, bool balance, double &balancedLength, int32_t &error) {
  FieldTState &s = State();
  ClosureResults &c = s.closure;
  FieldTRecord &l = *step.leg;
  if (l.distance > 0)
    c.lastForesight = LegEnd(l, step.direction);
  const Observation o = ft_leg_observation(step);
  // In type 2 a leg walked backwards without a reversed observation doesn't even turn the azimuth.
  // In other cases a missing distance stops the work only after the turn.
  if (s.traverseType == 2 && step.direction == 1 && o.distance <= 0)
    return;
  ft_apply_angle(step.direction == 1 ? 360 - l.horizontal : l.horizontal, l.angleCode,
                 balance ? c.applied : 0, c.running);
  if (o.distance <= 0)
    return;
  const Reduced r = ft_reduce_observation(o.distance, o.distanceCode, o.vertical, o.verticalCode);
  const double h = r.h * s.scale;
  const double az = c.running * kDegToRad;
  const double latitude = h * std::cos(az);
  const double departure = h * std::sin(az);
  double x, y, z;
  if (ft_occupied_coordinates(l, &x, &y, &z) != kNotFound) {
    l.x = x + departure;
    l.y = y + latitude;
    l.status |= kComputed;
    l.latitude = latitude;
    l.departure = departure;
  }
  c.sumAbsLatitude += std::fabs(latitude);
  c.sumAbsDeparture += std::fabs(departure);
  if (h >= 0.0001) {
    // These sums divide by h, hence the lower limit. Coefficients solves its Crandall equations
    // from them.
    c.sumDepLatH += departure * latitude / h;
    c.sumLat2H += latitude * latitude / h;
    c.sumDep2H += departure * departure / h;
  }
  double dh = 0;
  const FieldTRecord *el = nullptr;
  if (h >= 0.0001) {
    el = ft_check_ih_elevation(l);
    if (el) {
      double zb;
      // An EL without a backsight elevation can't act as a control, so the error ends the walk in
      // ft_closure.
      if (!BacksightElevation(*el, zb)) {
        error = 1;
        return;
      }
    }
    // Vertical part plus instrument height less target height: 2 + 1.5 - 1.6 raises the elevation
    // by 1.9.
    dh = r.v + l.ih - l.thfs;
  }
  if (!balance) {
    c.totalLength += h;
    l.elevationPoint = l.foresight;
    if (el)
      l.status |= kHasElevation;
    else
      l.status &= ~kHasElevation;
    l.carried = l.adjusted = l.z = c.runningCarried + dh;
    c.runningCarried = c.runningAdjusted = l.carried;
  } else if (s.elevationsBalanced) {
    balancedLength += h;
    const double share = c.totalLength != 0 ? balancedLength / c.totalLength : 0;
    // The share grows with the length walked. Legs of 100 and 300 with a misclosure of 0.04 are
    // raised by 0.01 and 0.04.
    l.adjusted = c.runningCarried + dh + share * c.verticalMisclosure;
    // Goes on from the raw elevation, not the adjusted one; otherwise the shares, already
    // cumulative, would be added twice.
    c.runningCarried = l.carried;
    c.runningAdjusted = l.adjusted;
  } else {
    // The angles alone: the carried elevations stand.
    c.runningCarried = c.runningAdjusted = l.carried;
  }
}

// The scale in force at a record walked in list order from its start.
double ScaleBefore(const FieldTState &s, int32_t pos) {
  // Needed because a segment can begin in the middle of the list, after the SC that governs it.
  for (int32_t i = pos - 1; i >= 0; --i)
    if (s.At(i)->type == kSC)
      return s.At(i)->scale;
  return 1;
}

double OwnH(const FieldTRecord &r) {
  return ft_reduce_observation(r.distance, r.distanceCode, r.vertical, r.verticalCode).h;
}

// Spreads the misclosure m over the TRs from `first` to `last` (inclusive; -1 the end of
// the list) by their cumulative length over S, on top of the offset o.
void ft_distribute_elevation(int32_t first, int32_t last, double m, double length, double o) {
  FieldTState &s = State();
  double scale = ScaleBefore(s, first);
  double cumulative = 0;
  const int32_t end = last < 0 ? s.Count() - 1 : last;
  for (int32_t i = first; i <= end && i < s.Count(); ++i) {
    FieldTRecord &r = *s.At(i);
    if (r.type == kSC)
      scale = r.scale;
    if (r.type != kTR)
      continue;
    cumulative += OwnH(r) * scale;
    // Starts from the raw elevation, so it replaces the value ClosureLeg left. With carried 50,
    // 100 of 400 walked, m = 0.04 and o = 0.01 the result is 50 + 0.01 + 0.01 = 50.02.
    r.adjusted = r.carried + (length != 0 ? cumulative / length : 0) * m + o;
  }
}

// The balance of the elevations with the EL records as controls.
void BalanceElevations(int32_t &error) {
  // Splits the walk at each setup where an EL fixes the elevation and spreads the difference found
  // there over the segment before it. The correction reached at one control is the offset of the
  // next segment, so adjusted elevations don't jump at the joint.
  FieldTState &s = State();
  int32_t segmentStart = 0;
  double segmentLength = 0, offset = 0, lastElevation = kUnset;
  for (const WalkStep &step : ft_walk()) {
    FieldTRecord &l = *step.leg;
    segmentLength += ReducedH(ft_leg_observation(step)) * step.scale;
    if (const FieldTRecord *el = ft_check_ih_elevation(l)) {
      double zb;
      if (!BacksightElevation(*el, zb)) {
        error = 1;
        return;
      }
      const double ve =
          ft_reduce_observation(el->distance, el->distanceCode, el->vertical, el->verticalCode).v;
      // Works back from the known point to the setup: 100 + 1.6 - 2 - 1.5 = 98.1.
      const double zs = zb + el->thfs - ve - el->ih;
      if (const FieldTRecord *p = ft_find_reciprocal_leg(l)) {
        // The offset is already in the segment, so only the rest of the difference is spread.
        // Without a reciprocal leg the segment simply stays open.
        ft_distribute_elevation(segmentStart, l.pos, (zs - p->carried) - offset, segmentLength,
                                offset);
        offset = zs - p->carried;
        segmentStart = l.pos + 1;
        segmentLength = 0;
      }
    }
    if (l.carried > kUnset)
      lastElevation = l.carried;
  }
  // The legs after the last control are fitted to the closing elevation; with no control at all,
  // this is the whole traverse.
  if (segmentLength > 0)
    ft_distribute_elevation(segmentStart, -1, (s.closingZ - lastElevation) - offset, segmentLength,
                            offset);
}

// The reference the computed end is compared with.
void Reference(FieldTState &s, double &x, double &y, double &z) {
  x = y = z = kUnset;
  if (s.startPoint == s.closingPoint || s.traverseType == 3) {
    x = s.closingX;
    y = s.closingY;
    z = s.closingZ;
    return;
  }
  // With no closing point set, the end of the last measured leg in the walk becomes it and stays
  // so in the shared state.
  if (s.closingPoint == 0)
    for (const WalkStep &step : ft_walk())
      if (step.leg->distance > 0)
        s.closingPoint = LegEnd(*step.leg, step.direction);
  for (const WalkStep &step : ft_walk())
    if (LegEnd(*step.leg, step.direction) == s.closingPoint) {
      ft_point_coordinates(s.closingPoint, &x, &y, &z, 1);
      return;
    }
}

void Misclosures(FieldTState &s) {
  ClosureResults &c = s.closure;
  double ex = kUnset, ey = kUnset, ez;
  if (ft_point_coordinates(c.lastForesight, &ex, &ey, &ez, 1) == kNotFound)
    Trace("NO LAST FS %d", s.closingPoint);
  double rx, ry, rz;
  Reference(s, rx, ry, rz);
  // Without a reference position the computed end stands in for it, which makes both plan
  // misclosures 0.
  if (!IsSet(rx) || !IsSet(ry)) {
    rx = ex;
    ry = ey;
  }
  c.endX = ex;
  c.endY = ey;
  c.latitudeMisclosure = ey - ry;
  c.departureMisclosure = ex - rx;
  const AngularMisclosure a = ft_angular_misclosure(c.running, c.closing);
  c.angularMisclosure = a.misclosure;
  // An equal part for each angle, signed so that it is added: 0.02 over 4 angles gives 0.005.
  c.correction = c.angles != 0 ? a.sign * a.misclosure / c.angles : 0;
  GEO_Inverse(&ex, &ey, &rx, &ry, &c.lineAzimuth, &c.lineLength);
  // The length per unit of misclosure: 1000 over 0.05 gives 20000, or 1:20000. Below 0.001 the
  // ratio would say nothing and is left unset.
  c.accuracy = c.lineLength >= 0.001 ? c.totalLength / c.lineLength : kUnset;
  // Reference minus computed, the opposite of the plan misclosures, so the balance adds it as it
  // is.
  c.verticalMisclosure = rz - c.runningCarried;
  if (std::fabs(c.verticalMisclosure) < 0.001)
    c.verticalMisclosure = 0;
}

} // namespace

// Gives a whole direction for a bearing code and the amount to turn for an angle code. With code
// 20, an azimuth of 70 and an angle of 90, the turn is 270 and the new azimuth 340, which is 90
// past the backsight direction of 250. The result may be negative or above 360; the callers
// normalise it.
double ft_direction_to_azimuth(double a, int32_t code) {
  switch (code) {
  case 15:
  case 19:
    return 180 - a;
  case 16:
  case 20:
  case 23:
    return a + 180;
  case 17:
    return 360 - a;
  case 21:
    return -a;
  default:
    return a;
  }
}

void ft_apply_angle(double angle, int32_t code, double correction, double &azimuth) {
  const double d = ft_direction_to_azimuth(angle, code);
  // An angle builds on the azimuth so far, while other codes replace it, and with it any error
  // carried from earlier legs.
  azimuth = IsAngle(code) ? azimuth + d + correction : d + correction;
  GEO_ThreesixtyAngle(&azimuth);
}

Observation ft_leg_observation(const WalkStep &step) {
  Observation o;
  const FieldTRecord *from = step.direction == 0 ? step.leg : ft_reversed_observation(*step.leg);
  if (!from) {
    // A leg walked backwards needs its own reversed observation; without one the distance of 0
    // tells callers that there is no leg to compute.
    o.distance = 0;
    return o;
  }
  o.distance = from->distance;
  o.vertical = from->vertical;
  o.distanceCode = from->distanceCode;
  o.verticalCode = from->verticalCode;
  return o;
}

// Prefers the direction between two project points over the bearing in the record. If neither is
// there it returns false and leaves both azimuths as they were.
bool ft_initial_azimuth(const FieldTRecord &first, double &running, double &closing) {
  const int32_t type = State().traverseType;
  double az, ox, oy, oz, bx, by, bz;
  if (DN_ValidPoint(first.occupied) == 0 && DN_ValidPoint(first.backsight) == 0 &&
      DN_GetPtXyz(first.occupied, &ox, &oy, &oz) == 0 &&
      DN_GetPtXyz(first.backsight, &bx, &by, &bz) == 0) {
    double distance;
    GEO_Inverse(&bx, &by, &ox, &oy, &az, &distance);
  } else if (IsBearing(first.angleCode)) {
    az = Normalised(ft_direction_to_azimuth(first.horizontal, first.angleCode));
  } else {
    return false;
  }
  running = az;
  closing = type == 2 ? az : Normalised(az + 180);
  return true;
}

int32_t ft_occupied_coordinates(const FieldTRecord &leg, double *x, double *y, double *z) {
  return ft_point_coordinates(leg.occupied, x, y, z, leg.occupied == State().startPoint ? 4 : 1);
}

bool ft_last_leg_azimuth(const WalkStep &last, double &azimuth) {
  const FieldTRecord &l = *last.leg;
  double ox, oy, oz, fx, fy, fz;
  if (l.occupied == 0 || l.foresight == 0 ||
      ft_point_coordinates(l.occupied, &ox, &oy, &oz, 4) == kNotFound ||
      ft_point_coordinates(l.foresight, &fx, &fy, &fz, 4) == kNotFound)
    return false;
  azimuth = Normalised(GEO_Azimuth(&ox, &oy, &fx, &fy));
  return true;
}

AngularMisclosure ft_angular_misclosure(double running, double closing) {
  // The difference lies between -360 and 360, and the four cases bring it to 0 to 180 with the
  // sign that leads from running to closing. For running 359.99 and closing 0.01 it is -359.98,
  // which gives 0.02 with sign 1.
  const double d = Normalised(closing) - Normalised(running);
  AngularMisclosure a;
  if (d >= 0 && d <= 180) {
    a.misclosure = d;
    a.sign = 1;
  } else if (d > 180) {
    a.misclosure = 360 - d;
    a.sign = -1;
  } else if (d >= -180) {
    a.misclosure = -d;
    a.sign = -1;
  } else {
    a.misclosure = 360 + d;
    a.sign = 1;
  }
  return a;
}

void ft_closure(bool balance, int32_t &error) {
  FieldTState &s = State();
  ClosureResults &c = s.closure;
  // The balancing pass divides by the length from the first pass, so it must survive here.
  if (!balance)
    c.totalLength = 0;
  c.angles = 0;
  c.sumAbsLatitude = c.sumAbsDeparture = c.sumDepLatH = c.sumLat2H = c.sumDep2H = 0;
  c.running = 0;
  s.scale = 1;
  if (const FieldTRecord *bb = FirstOfType(s, kBB)) {
    c.running = Normalised(bb->horizontal + 180);
    c.closing = s.traverseType == 2 ? c.running : bb->horizontal;
  }
  double balancedLength = 0;
  const auto &walk = ft_walk();
  for (const WalkStep &step : walk) {
    s.scale = step.scale;
    if (c.angles == 0) {
      c.runningCarried = c.runningAdjusted = s.startZ;
      if (!s.present[kBB])
        ft_initial_azimuth(*step.leg, c.running, c.closing);
    }
    // Counted before the leg is handled, so a step that has an angle but no distance takes its
    // share of the misclosure too.
    ++c.angles;
    ClosureLeg(step, balance, balancedLength, error);
    if (error)
      break;
  }
  if (const FieldTRecord *cb = FirstOfType(s, kCB))
    c.closing = cb->horizontal;
  // The last step walked is at angles - 1, as the count goes up once per step.
  if (s.traverseType == 3 && !s.present[kCB] && c.angles > 0)
    ft_last_leg_azimuth(walk[static_cast<size_t>(c.angles - 1)], c.closing);
  if (error)
    return;
  // Runs after the walk because it spreads from the carried elevations and replaces the adjusted
  // ones.
  if (balance && s.elevationsBalanced) {
    BalanceElevations(error);
    if (error)
      return;
  }
  if (c.angles != 0 && s.traverseType != 4)
    Misclosures(s);
}

} // namespace ashgrove

using namespace ashgrove;

extern "C" {

// Starts from empty results, so an earlier balance is lost. A control without elevation is
// reported through error with a return of 0, and possible is then left unwritten.
ASHGROVE_API int DN_FieldTClosure(int32_t *possible, int32_t *error) {
  FieldTState &s = State();
  s.closure = ClosureResults{};
  int32_t e = 0;
  try {
    ft_closure(false, e);
  } catch (...) {
    return -1;
  }
  if (error)
    *error = e;
  if (e == 0 && possible)
    *possible = s.closurePossible;
  return 0;
}

ASHGROVE_API int DN_FieldTBalance(int32_t angles, int32_t elevations) {
  FieldTState &s = State();
  ClosureResults &c = s.closure;
  s.anglesBalanced = angles;
  // Elevations can be balanced only between two known ones, and with option1 set.
  s.elevationsBalanced = s.startZ > kUnset && s.closingZ > kUnset && s.option1 ? elevations : 0;
  // No angles means that no closure has walked a leg yet, so there is nothing to balance.
  if (c.angles == 0)
    return 0;
  // Keeps the correction used, because the second pass works out a new one from the balanced
  // angles. DN_FieldTDataAdjustment reads the applied value.
  c.applied = s.anglesBalanced ? c.correction : 0;
  c.correction = c.applied;
  if (!s.anglesBalanced && !s.elevationsBalanced)
    return 0;
  int32_t error = 0;
  try {
    ft_closure(true, error);
  } catch (...) {
    return -1;
  }
  return error == 1 ? -1 : 0;
}

} // extern "C"
