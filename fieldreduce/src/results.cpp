// The closure, TBM elevation and adjusted traverse reports.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ashgrove.h"
#include "corvex.h"
#include "fenlow.h"
#include "report.h"
#include "walk.h"

namespace ashgrove {
namespace {

// Writes three text reports from the shared field traverse: the closure figures, the TBM
// elevations, and the adjusted traverse with its side shots, total length and area. Each exported
// function gives RunReport a lambda, so a refused handle or an exception ends as return code 1.
// The reports read the figures that the closure, balance and adjustment left in State() and write
// none of its fields themselves. In the adjusted traverse the walk sets the order: a leg prints
// its bearing and end point, then the side shots of its occupied point follow.
constexpr double kHalfPi = 1.5707963267948966;

std::string Angle2(double degrees) {
  char text[256] = "";
  DN_FormatAngle(degrees * kDegToRad, 0, 2, text);
  return text;
}

// Turns an azimuth, clockwise from north in degrees, into an angle counterclockwise from east in
// radians: azimuth 0 is passed on as half pi, azimuth 90 as 0.
std::string BearingText(double azimuth) {
  char text[256] = "";
  DN_FormatBearing(kHalfPi - azimuth * kDegToRad, 0, 98, 99, text);
  return text;
}

std::string LengthText(double length) {
  char text[256] = "";
  DN_FormatDistance(length, kHalfPi, 0, 72, 72, 98, text);
  return text;
}

// A value at or below kUnset prints as a single asterisk (character 42) instead of a huge negative
// number.
std::string Elevation(double z, int32_t decimals) {
  return z > kUnset ? Format("%10.*f", decimals, z) : Format("%c", 42);
}

const std::string kDashes(80, '-');

// The first leg in list order that sights the point supplies its note, so later shots to it are
// ignored. A point that no leg sights gets an empty text. The cut to 28 matches the column width
// in PointLine.
std::string Description(int32_t point) {
  for (auto &r : State().list)
    if (r->IsLeg() && r->foresight == point)
      return r->text.substr(0, 28);
  return std::string();
}

// Callers use x, y and z only after a true result. They pass mode 4 for the start point and for
// the closing point of a type 3 traverse.
bool Lookup(int32_t point, int32_t mode, double &x, double &y, double &z) {
  return ft_point_coordinates(point, &x, &y, &z, mode) != kNotFound;
}

void PointLine(Report &report, int32_t point, int32_t mode, bool all, char mark) {
  double x, y, z;
  const std::string description = Description(point);
  // Without `all`, or without coordinates, only the number and description print; x, y and z have
  // no value until Lookup succeeds.
  if (!all || !Lookup(point, mode, x, y, z)) {
    report.Body("%5d %-*s", point, 28, description.c_str());
    return;
  }
  const int32_t d4 = Decimals(4);
  // y goes before x because the column heading lists northing ahead of easting.
  report.Body("%5d %-*s %7s%12.*f %12.*f %10s %c", point, 28, description.c_str(), "", d4, y, d4, x,
              Elevation(z, Decimals(5)).c_str(), mark);
}

void BearingLine(Report &report, int32_t from, int32_t to, char mark) {
  const FieldTState &s = State();
  double ax, ay, az, bx, by, bz;
  const bool haveA = Lookup(from, from == s.startPoint ? 4 : 1, ax, ay, az);
  const bool haveB = Lookup(to, s.traverseType == 3 && to == s.closingPoint ? 4 : 1, bx, by, bz);
  double azimuth = 0, distance = 0;
  // If either end has no coordinates the distance stays 0, and the point line at the end then
  // leaves out its coordinates.
  if (haveA && haveB)
    GEO_Inverse(&ax, &ay, &bx, &by, &azimuth, &distance);
  const std::string bearing = BearingText(azimuth);
  const std::string length = LengthText(distance);
  if (length.size() > 12)
    report.Body("%14s%15s %s", "", bearing.c_str(), length.c_str());
  else
    report.Body("%14s%15s %12s", "", bearing.c_str(), length.c_str());
  PointLine(report, to, 1, distance > 0, mark);
}

// Scans the whole list for SS records taken from the point and returns how many it printed, which
// tells the caller whether its own heading must be repeated.
int SideShots(Report &report, int32_t occupied) {
  int printed = 0;
  int32_t lastOccupied = 0, lastBacksight = 0;
  for (auto &p : State().list) {
    const FieldTRecord &r = *p;
    if (r.type != kSS || r.occupied != occupied)
      continue;
    // The rule waits for the first match, so a point without side shots prints nothing.
    if (printed == 0)
      report.Body("%s", kDashes.c_str());
    // A new heading starts whenever the backsight changes: shots with backsights 5, 5, 7 print two
    // headings, while 5, 7, 5 print three.
    if (printed == 0 || r.occupied != lastOccupied || r.backsight != lastBacksight)
      report.Body("SIDE SHOTS   OCCUPY %-5d  BACKSIGHT %-5d", r.occupied, r.backsight);
    lastOccupied = r.occupied;
    lastBacksight = r.backsight;
    BearingLine(report, occupied, r.foresight, ' ');
    ++printed;
  }
  return printed;
}

// The area is signed, positive for vertices running counterclockwise, so users take its absolute
// value.
struct Boundary {
  bool valid = false;
  double area = 0, perimeter = 0;
};

// The area (fan from the first vertex) and perimeter of a boundary of vertices; invalid
// without three vertices that form a triangle of area 0.01 or more.
Boundary MeasureBoundary(const std::vector<std::pair<double, double>> &v) {
  Boundary b;
  // Only sides between successive vertices count; the closing side is included when the first
  // vertex is repeated at the end.
  for (size_t i = 1; i < v.size(); ++i)
    b.perimeter += std::hypot(v[i].first - v[i - 1].first, v[i].second - v[i - 1].second);
  // Signed triangles let reentrant corners subtract. The square (0,0), (10,0), (10,10), (0,10),
  // (0,0) gives 50 + 50 + 0 = 100, with a perimeter of 40.
  for (size_t i = 1; i + 1 < v.size(); ++i) {
    const double t = ((v[i].first - v[0].first) * (v[i + 1].second - v[0].second) -
                      (v[i + 1].first - v[0].first) * (v[i].second - v[0].second)) /
                     2;
    // One large enough triangle is sufficient, so a figure whose triangles cancel out is still
    // valid with an area near 0.
    if (std::fabs(t) >= 0.01)
      b.valid = true;
    b.area += t;
  }
  return b;
}

const char *MethodName(int32_t method) {
  static const char *const kNames[] = {"No Adjustment", "Compass Adjustment", "Transit Adjustment",
                                       "Crandall Adjustment", "Least Square Adjustment"};
  return method >= 0 && method <= 4 ? kNames[method] : "";
}

} // namespace
} // namespace ashgrove

using namespace ashgrove;

extern "C" {

// With balanced 0 the angle count and angular error come first; with both flags nonzero a shorter
// heading replaces them. Balanced without balanced angles prints the titles alone and still
// returns 0.
ASHGROVE_API int DN_FieldTClosureRpt(void *handle, int32_t balanced, int32_t anglesBalanced,
                                     const char *title2, const char *title1) {
  return RunReport(handle, [&](Report &report) {
    const FieldTState &s = State();
    const ClosureResults &c = s.closure;
    report.Header("%s", title1 ? title1 : "");
    report.Header("%s", title2 ? title2 : "");
    if (balanced == 0) {
      report.Body("%24s%s", "", "          PRE-BALANCED");
      report.Body("%24s---------------------------------", "");
      report.Body("%24sNumber of angles:%16d", "", c.angles);
      report.Body("%21sTotal angular error:%16s", "", Angle2(c.angularMisclosure).c_str());
      report.Body("%9sCorrection per angle to balance: %15s", "", Angle2(c.correction).c_str());
      // The vertical error compares two known elevations, so it is left out unless both ends have
      // one.
      if (s.startZ > kUnset && s.closingZ > kUnset)
        report.Body("%20sTotal vertical error:%16.3f", "", c.verticalMisclosure);
    } else if (anglesBalanced != 0) {
      report.Body("%24s%s", "", "   HORIZONTAL ANGLES BALANCED");
      report.Body("%24s---------------------------------", "");
    } else {
      return;
    }
    report.Body("%28sClosing line:%16s%16.3f", "", BearingText(c.lineAzimuth).c_str(),
                c.lineLength);
    report.Body("%28sLatitude    :%16.3f", "", c.latitudeMisclosure);
    report.Body("%28sDeparture   :%16.3f", "", c.departureMisclosure);
    report.Body("%19sTotal traverse length:%16.3f", "", c.totalLength);
    // kUnset is stored as a marker, not computed, so an exact comparison works. A value of 12345.6
    // prints as "1 in 12346".
    const std::string accuracy =
        c.accuracy == kUnset ? std::string("PERFECT") : Format("1 in %0.0f", c.accuracy);
    report.Body("%32sAccuracy:%16s", "", accuracy.c_str());
  });
}

ASHGROVE_API int DN_FieldTElevationRpt(void *handle, int32_t wanted, const char *title2,
                                       const char *title1) {
  return RunReport(handle, [&](Report &report) {
    const FieldTState &s = State();
    report.Header("%s", title1 ? title1 : "");
    report.Header("%s", title2 ? title2 : "");
    if (wanted == 0) {
      report.Body("**No topo for elevation report . . .");
      return;
    }
    // Decides whether the adjusted and adjustment columns are filled; without it only the carried
    // elevations print.
    const bool balanced = s.elevationsBalanced != 0;
    report.Body("%24s TBM      ELEVATIONS", "");
    report.Body("%24s-----------------------------------------", "");
    if (balanced)
      report.Body("%24s PT# Pre-Adjusted   Adjusted   Adjustment", "");
    else
      report.Body("%24s PT# Pre-Adjusted", "");
    const int32_t d = Decimals(5);
    // The start elevation is the fixed reference, so it shows the same value in both columns and
    // no adjustment.
    const std::string start = Elevation(s.startZ, d);
    report.Body("%24s%5d %10s %10s %c", "", s.startPoint, start.c_str(),
                balanced ? start.c_str() : "", ' ');
    for (auto &p : s.list) {
      const FieldTRecord &r = *p;
      // Only TR legs with a positive distance and a point to carry the elevation to get a row.
      if (r.type != kTR || r.elevationPoint <= 0 || r.distance <= 0)
        continue;
      const std::string carried = r.carried > kUnset ? Format("%10.*f", d, r.carried) : "";
      const std::string adjusted =
          balanced && r.adjusted > kUnset ? Format("%10.*f", d, r.adjusted) : "";
      // One decimal more than the elevations: with d of 2, a change of 0.004 prints as 0.004 and
      // not as 0.00.
      const std::string change =
          balanced ? Format("%10.*f", d + 1, r.adjusted - r.carried) : std::string();
      report.Body("%24s%5d %10s %10s %c %s", "", r.elevationPoint, carried.c_str(),
                  adjusted.c_str(), (r.status & kHasElevation) ? 'E' : ' ', change.c_str());
    }
  });
}

ASHGROVE_API int DN_FieldTAdjustmentRpt(double length, void *handle, int32_t pointCount,
                                        int32_t method, const char *title) {
  return RunReport(handle, [&](Report &report) {
    const FieldTState &s = State();
    report.Header("%s", title ? title : "");
    // The gap includes elevation. If just one end has an elevation, the other's kUnset makes the
    // gap huge and rules out the area; if both are unset, the term is 0.
    const double gap =
        std::sqrt(std::pow(s.startX - s.closingX, 2) + std::pow(s.startY - s.closingY, 2) +
                  std::pow(s.startZ - s.closingZ, 2));
    // An area needs a traverse that returns to its start, an adjustment method and at least three
    // points.
    const bool areaAllowed = gap <= 0.0001 && method != 0 && pointCount >= 3;
    report.Body("%s", TraverseTypeName(s.traverseType));
    if (s.traverseType != 4)
      report.Body("%s", MethodName(method));
    report.Body("%s", "");
    report.Header("PT#  DESCRIPTOR%7sBEARING%5sDISTANCE%4sNORTHING%6sEASTING  ELEVATION", "", "",
                  "", "");

    std::vector<int32_t> collection;
    // Gathers each occupied point once, in list order. The walk below strikes out the points it
    // handles, and the rest print their side shots afterwards.
    for (auto &r : s.list)
      if (r->IsLeg() &&
          std::find(collection.begin(), collection.end(), r->occupied) == collection.end())
        collection.push_back(r->occupied);

    int32_t previous = 0;
    bool heading = true;
    for (const WalkStep &step : ft_walk()) {
      const FieldTRecord &l = *step.leg;
      const int32_t from = l.occupied, to = LegEnd(l, step.direction);
      // Skips a step that occupies the same point as the last printed one, a step with a missing
      // end, and in type 3 any leg that leaves the closing point.
      if (from == previous || from == 0 || to == 0 ||
          (s.traverseType == 3 && from == s.closingPoint))
        continue;
      const char mark = (l.status & kHasElevation) ? 'E' : ' ';
      // Side shots interrupt the run of legs, so the heading and the occupied point are printed
      // again before the next leg.
      if (heading) {
        report.Body("%s", kDashes.c_str());
        report.Body("TRAVERSE");
        PointLine(report, from, from == s.startPoint ? 4 : 1, true, mark);
        heading = false;
      }
      BearingLine(report, from, to, mark);
      if (SideShots(report, from) > 0)
        heading = true;
      collection.erase(std::remove(collection.begin(), collection.end(), from), collection.end());
      previous = from;
    }
    // Side shots from points that the walk did not print would otherwise be lost.
    for (int32_t occupied : collection)
      SideShots(report, occupied);

    // Starts out invalid with perimeter 0 and stays so for types other than 1 and 2.
    Boundary boundary;
    if (pointCount != 0) {
      if ((s.traverseType == 1 || s.traverseType == 2) && pointCount > 2) {
        std::vector<std::pair<double, double>> vertices;
        const auto &walk = ft_walk();
        double x, y, z;
        if (!walk.empty() && Lookup(walk.front().leg->occupied, 4, x, y, z))
          vertices.emplace_back(x, y);
        for (const WalkStep &step : walk) {
          // One vertex more than the point count leaves room for the return to the start: four
          // points give five vertices.
          if (vertices.size() >= static_cast<size_t>(pointCount) + 1)
            break;
          if (Lookup(LegEnd(*step.leg, step.direction), 1, x, y, z))
            vertices.emplace_back(x, y);
        }
        boundary = MeasureBoundary(vertices);
      }
      // The measured perimeter is used when the area is allowed and the perimeter is positive, or
      // when the caller gives no positive length. With length 1200 and a gap of 0.5, the total is
      // 1200.
      const double total =
          (areaAllowed && boundary.perimeter > 0) || length <= 0 ? boundary.perimeter : length;
      report.Body("%s", kDashes.c_str());
      report.Body("%s", kDashes.c_str());
      report.Body("%29s%s TOTAL %s", "", LengthText(std::fabs(total)).c_str(),
                  s.traverseType == 3 ? "LENGTH" : "PERIMETER");
    }
    if (areaAllowed) {
      if (boundary.valid) {
        // Of these outputs only `large` and two labels are used, but the call takes them all.
        double foot, large = 1, volume;
        int32_t letter, letter2, zero;
        char labels[6][64] = {};
        DN_GetUnitSettings(&foot, &large, &volume, &letter, &letter2, &zero, labels[0], labels[1],
                           labels[2], labels[3], labels[4], labels[5]);
        const double area = std::fabs(boundary.area);
        // The second figure is the area in the larger unit: 25000 with `large` at 10000 gives 2.5.
        // A zero `large` prints 0 instead of dividing.
        report.Body("AREA %16.*f %s %16.*f %s", Decimals(12), area, labels[1], Decimals(6),
                    large != 0 ? area / large : 0.0, labels[2]);
      } else {
        report.Body("Traverse invalid for area computation");
      }
    }
  });
}

} // extern "C"
