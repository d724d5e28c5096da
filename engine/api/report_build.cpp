// The built-in reports: the traverse (legal description) of a set or pline, the vertical
// profile of a pline and the traverse through the selected points. Each walks its data,
// fills the report variables and runs the definition's phrases; the closure follows the
// bearings and distances as the report shows them.
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "api/report.h"
#include "core/file/dn_db.h"
#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/file/mainblock.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/settings.h"
#include "core/runtime/fmt.h"
#include "edit/polyrec.h"
#include "fenlow.h"
#include "wendrel.h"
#include "roads/alignments.h"

using namespace corvex;

namespace {

// Turns a set, a pline or the selected points into a run of report phrases. The three entry points
// reset the shared report variables and g_walk, call Begin, run the title once the start is known,
// then fill the variables course by course and run the phrase that fits, and finish with End.
// Phrases read what the builders left in the variables, so values have to be in place before Run.
// A nonzero result from Run means that the phrase stopped. All this state is process-wide, so one
// report has to finish before the next starts.
constexpr double kDegPerRad = 57.29577951308232;
constexpr double kRadPerDeg = 0.017453292519943295;
constexpr double kApart = 0.01; // closure start and end this far apart: an open figure

// One run's builder state.
struct Walk {
  double prevAzimuth = 0;
  // -1 means that no course has been walked yet; a curve met in that state runs the phrase for a
  // beginning.
  int prevClass = -1;
  int prevDirection = 0;
  double nextStation = 0; // PAST
  int hal = -1;           // station equations of this alignment
  int nextEquation = 1;
  int32_t record = 0;
  // Borrowed from report_Traverse, where the object is a local; the pointer is cleared there at
  // the end.
  const Wendrel *w = nullptr;
} g_walk;

ReportVars &V() { return report_State().vars; }

// Without current settings two decimals are used; a stored value is held within 0 to 20.
int Decimals(int position) {
  const UnitSystemSettings *u = settings_Current();
  int d = u ? u->precision.decimals[position] : 2;
  return d < 0 ? 0 : d > 20 ? 20 : d;
}

double Normalize(double a) {
  // fmod keeps the sign of its argument, so -270 stays -270 and needs the added 360 to become 90.
  a = std::fmod(a, 360.0);
  return a < 0 ? a + 360.0 : a;
}

double Azimuth(double x1, double y1, double x2, double y2) {
  return GEO_Azimuth(&x1, &y1, &x2, &y2);
}

double Distance(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

// The start point comes in by value, so a caller may pass the same variables as start and result,
// as AdvanceClosure does.
void Move(double x, double y, double azimuth, double distance, double *ox, double *oy) {
  GEO_Traverse(&x, &y, &azimuth, &distance, ox, oy);
}

// Signed area between a course and the horizontal through the start. A 10 by 10 square walked
// clockwise from its lower left corner gives 0, 100, 0 and 0, so clockwise figures come out
// positive.
double Trapezoid(double x1, double y1, double x2, double y2) {
  return ((y2 + y1) / 2 - V().startY) * (x2 - x1);
}

double FirstInterval(double start) {
  const double t = report_Params().stationInterval;
  if (t <= 0)
    return start;
  // Gives the first multiple of the interval past the start: from 120 with an interval of 50, 170
  // / 50 + 0.01 is 3.41, so 150. From 100 it is also 150, which keeps the start from being
  // reported twice.
  return std::floor((start + t) / t + 0.01) * t;
}

int Run(int phrase) { return report_RunPhrase(phrase); }

// The report's reference point, or zeros.
void ReferencePoint() {
  ReportVars &v = V();
  v.ps = ReportPoint{0, 0, kUnsetValue, 0, 0};
  const int32_t number = report_Params().referencePoint;
  double x = 0, y = 0, z = 0;
  int found = 0;
  // Number 0 means that no reference point was chosen. Then, or when the point is not found, ps
  // keeps zero coordinates and an unset elevation.
  if (number != 0)
    dntype_PtGet(number, &x, &y, &z, nullptr, &found);
  if (found)
    v.ps = ReportPoint{x, y, z, 0, number};
  v.pa = ReportPoint{0, 0, kUnsetValue, 0, 0};
}

void FillRecordNames(int32_t record) {
  ReportVars &v = V();
  RecordBody *body = rec_GetBody(record);
  if (!body)
    return;
  char name[kNameMax + 1] = {};
  rec_GetName(body, name);
  v.name = name;
  char layer[17] = {};
  layer_GetName(body->h.layer, layer);
  // strnlen limits the copy to 16 characters, so a name that fills the field needs no terminator
  // within it.
  v.layer = std::string(layer, strnlen(layer, 16));
  char linetype[17] = {};
  int lt = body->h.linetype;
  // Linetype 255 is reported under the name of linetype 0.
  if (lt == 255)
    lt = 0;
  ltype_GetName(lt, linetype);
  v.linetype = std::string(linetype, strnlen(linetype, 16));
  v.colour = body->h.colour;
}

// Common start: the report's commands and the output switch.
void Begin() {
  const ReportDef *def = report_Current();
  ReportState &s = report_State();
  report_WriteCommand(RC_BEGIN, nullptr);
  // The two tests overlap on purpose of the modes: P gets both header mode and the header command,
  // T only header mode and H only the command.
  s.headerMode = def && (def->mode == 'P' || def->mode == 'T') ? 1 : 0;
  if (def && (def->mode == 'P' || def->mode == 'H'))
    report_WriteCommand(RC_HEADER, nullptr);
  s.output = 1;
}

// Runs the title; header mode ends with it. 1 when it stopped.
int Title() {
  int stopped = Run(PH_TITL);
  report_State().headerMode = 0;
  return stopped;
}

// Common end, also after a stop.
void End() {
  ReportState &s = report_State();
  // Sends the line still being built; it has to go out before the end command.
  report_AppendText(nullptr, -1);
  s.headerMode = 0;
  report_WriteCommand(RC_END, nullptr);
  // The cached alignment and the equation position belong to this run and must not carry over to
  // the next.
  report_FreeAlignment();
  g_walk.hal = -1;
  g_walk.nextEquation = 1;
}

// The first point of a walk: closure start and position, totals, the first interval.
void StartClosure(double station) {
  ReportVars &v = V();
  const ReportDef *def = report_Current();
  report_State().line.clear();
  v.tlenBase = station;
  v.startX = v.p1.x;
  v.startY = v.p1.y;
  v.rptx = v.p1.x;
  v.rpty = v.p1.y;
  // With closure R the walk also starts from rounded coordinates, as a reader of the printed
  // report would.
  if (def && def->closure == 'R') {
    v.rptx = report_RoundTo(v.rptx, Decimals(kDecCoordinate));
    v.rpty = report_RoundTo(v.rpty, Decimals(kDecCoordinate));
  }
  v.area = v.pacl = v.rccx = v.rccy = v.rtot = 0;
  g_walk.nextStation = FirstInterval(station);
}

// The closure advanced by a course as shown.
void AdvanceClosure(double azimuth, double length) {
  ReportVars &v = V();
  const double shownBearing = report_AngleParts(azimuth);
  const double shownLength = report_RoundTo(length, Decimals(kDecDistance));
  // The position moves by the rounded course, so the rounding of the printed values adds up in
  // rptx and rpty and shows as misclosure at the end. rtot sums the rounded lengths in the same
  // way.
  Move(v.rptx, v.rpty, shownBearing, shownLength, &v.rptx, &v.rpty);
  v.rtot += shownLength;
}

// Plan and 3D inverse P1 to P2.
void Inverses() {
  ReportVars &v = V();
  double az = 0, zenith = -360, d3 = 0;
  int code = 12;
  // The slope distance and its kind come from the 3D inverse; lnbr and lnds are the plan values,
  // and the closure and the stations build on those.
  GEO_Inverse3d(&v.p1.x, &v.p1.y, &v.p1.z, &v.p2.x, &v.p2.y, &v.p2.z, &az, &zenith, &d3, &code);
  v.lnva = zenith;
  v.lnsd = d3;
  v.slopeKind = code;
  GEO_Inverse(&v.p1.x, &v.p1.y, &v.p2.x, &v.p2.y, &v.lnbr, &v.lnds);
}

double Interpolate(double z1, double z2, double f) {
  // An elevation at or below this limit counts as unset, and so does the result. With both known,
  // 100 and 110 at f 0.25 give 102.5.
  if (z1 <= -9.99e7 || z2 <= -9.99e7)
    return kUnsetValue;
  return z1 + (z2 - z1) * f;
}

// Interval points along a straight course; false when a phrase stopped.
bool LinePoints(int phrase) {
  ReportVars &v = V();
  const double t = report_Params().stationInterval;
  if (t <= 0)
    return true;
  double px = v.p1.x, py = v.p1.y;
  // The first piece runs from the start of the course to the next multiple, later pieces are a
  // full interval: from station 120 with an interval of 50 that is 30, then 50.
  v.pacl = g_walk.nextStation - v.p1.station;
  const double end = v.p1.station + v.lnds;
  // The test is strict, so a multiple that falls on the end of the course is left to the next one.
  // nextStation lives in g_walk for this reason and runs on across courses.
  while (g_walk.nextStation < end) {
    report_StationEquations(g_walk.nextStation);
    Move(px, py, v.lnbr, v.pacl, &v.pa.x, &v.pa.y);
    v.pa.station = g_walk.nextStation;
    v.pa.z = Interpolate(v.p1.z, v.p2.z, v.lnds > 0 ? (v.pa.station - v.p1.station) / v.lnds : 0);
    px = v.pa.x;
    py = v.pa.y;
    if (Run(phrase))
      return false;
    g_walk.nextStation += t;
    v.pacl = t;
  }
  v.pacl = end - g_walk.nextStation + t;
  return true;
}

// ---- Traverse builders

bool Apart(double x, double y) { return Distance(V().startX, V().startY, x, y) >= kApart; }

// The phrase by the deflection: tangent, reverse, compound-angle point, angle point.
int ByDeflection(int tangent) {
  // The result is an offset from the phrase given, so this relies on four consecutive phrase
  // numbers from PH_LTNC and from PH_CLTN. A deflection of 0 gives the first, 90 the second, 120
  // the third and 45 the fourth; the sign plays no part.
  const double d = std::fabs(V().lndf);
  if (d <= 0.001)
    return tangent;
  if (std::fabs(d - 90.0) <= 0.001)
    return tangent + 1;
  if (d >= 90.001)
    return tangent + 2;
  return tangent + 3;
}

int32_t NodeNumber(const WendrelNode *node) {
  // Node codes are used as point numbers just for sets; for a pline the number is 0, meaning none.
  return V().walksSet && node ? static_cast<int32_t>(node->code) : 0;
}

int LineSegment(const WendrelNode *node, const WendrelSegment &seg, int cls) {
  ReportVars &v = V();
  const double length = seg.endStation - seg.startStation;
  if (node == g_walk.w->last) {
    // the last node's segment is the closing chord: the walk ends at its start
    report_StationEquations(v.p1.station);
    // Relies on PH_ENLC, PH_ENLO, PH_ENCC and PH_ENCO being consecutive: 2 is added after a curve
    // and 1 for an open figure, so an open figure that ends after a curve gets PH_ENCO.
    Run(PH_ENLC + (g_walk.prevClass == 2 ? 2 : 0) + (Apart(v.p1.x, v.p1.y) ? 1 : 0));
    return 1;
  }
  v.p2 =
      ReportPoint{seg.end.x, seg.end.y, seg.end.z, v.p1.station + length, NodeNumber(node->next)};
  Inverses();
  // The deflection is measured against the direction in which the previous course ended; for the
  // first course that is the reference azimuth.
  v.lndf = GEO_DeflectionAngle(&g_walk.prevAzimuth, &v.lnbr);
  v.area += Trapezoid(v.p1.x, v.p1.y, v.p2.x, v.p2.y);
  report_StationEquations(v.p1.station);
  int stopped = 0;
  switch (cls) {
  case 0:
  case 1:
  case 11:
    stopped = Run(node == g_walk.w->first ? PH_LBEG : PH_LLIN);
    break;
  case 3:
    stopped = Run(ByDeflection(PH_LTNC));
    break;
  case 9:
    stopped = Run(PH_LSPR);
    break;
  default:
    report_Message("1) unknown NODE type in WENDREL");
    break;
  }
  // Closure and previous azimuth are updated even after a stop, so they include the course that
  // was just reported.
  AdvanceClosure(v.lnbr, v.lnds);
  v.pacl = v.lnds;
  g_walk.prevAzimuth = v.lnbr;
  if (stopped)
    return 1;
  return LinePoints(PH_POLN) ? 0 : 1;
}

int CurveSegment(const WendrelNode *node, const WendrelSegment &seg) {
  ReportVars &v = V();
  const ReportDef *def = report_Current();
  const int dir = v.direction;
  const double length = seg.endStation - seg.startStation;
  const double r = v.crad;
  v.pr = ReportPoint{seg.curvePoint.x, seg.curvePoint.y, seg.curvePoint.z, 0, 0};
  if (v.walksSet && node->curve)
    v.pr.number = std::abs(static_cast<int32_t>(node->curve->spare));
  v.p2 =
      ReportPoint{seg.end.x, seg.end.y, seg.end.z, v.p1.station + length, NodeNumber(node->next)};
  GEO_Point a{v.p1.x, v.p1.y}, c{v.pr.x, v.pr.y}, b{v.p2.x, v.p2.y}, pi{};
  int failed = 0;
  GEO_PiOfArc(dir, &a, &c, &b, &pi, &failed);
  v.cpix = pi.x;
  v.cpiy = pi.y;
  Inverses();
  v.c1br = Azimuth(v.p1.x, v.p1.y, v.pr.x, v.pr.y);
  // The tangent is at right angles to the radius, on the side given by the direction. With the
  // centre due east (90) and a clockwise curve the entry heading is 0, north.
  const double tangentIn = v.c1br - 90.0 * dir;
  v.lndf = GEO_DeflectionAngle(&g_walk.prevAzimuth, &tangentIn);
  v.c2br = Azimuth(v.pr.x, v.pr.y, v.p2.x, v.p2.y);
  // The angle from the radius at P1 to the radius at P2, counted in the direction of the curve.
  // With c1br 90, c2br 0 and clockwise it is 0 - 270 = -270, normalized to 90, and the exit
  // heading is 0 + 90 = 90.
  v.cang = Normalize((v.c2br - (v.c1br + 180.0)) * dir);
  const double nextAzimuth = v.c2br + 90.0 * dir;
  // Two trapezoids follow the path over the centre, and the sector is added or taken away by
  // direction. The factor is half of kRadPerDeg, so a radius of 100 and an angle of 90 give a
  // sector of about 7854.
  v.area += Trapezoid(v.p1.x, v.p1.y, v.pr.x, v.pr.y) + Trapezoid(v.pr.x, v.pr.y, v.p2.x, v.p2.y) +
            dir * r * r * v.cang * 0.008726646259971648;
  if (node == g_walk.w->last) {
    report_StationEquations(v.p1.station + length);
    Run(Apart(v.p1.x, v.p1.y) ? PH_ENCO : PH_ENCC);
    return 1;
  }
  const int dd = Decimals(kDecDistance);
  const double shownR = report_RoundTo(r, dd);
  const double shownC1 = report_AngleParts(v.c1br);
  // The centre is located from the rounded bearing and radius, and the non-chord closure below
  // swings from it to the end of the curve.
  Move(v.rptx, v.rpty, shownC1, shownR, &v.rccx, &v.rccy);
  report_StationEquations(v.p1.station);
  int phrase = 0;
  switch (g_walk.prevClass) {
  case -1:
    phrase = PH_CBEG;
    break;
  case 0:
  case 1:
  case 3:
  case 9:
  case 11:
    phrase = ByDeflection(PH_CLTN);
    break;
  case 2:
    // After another curve, a kink of more than 0.001 degrees decides first; a smooth join is then
    // told apart by whether the direction stays the same or changes.
    phrase = std::fabs(v.lndf) > 0.001 ? PH_CCUV : dir == g_walk.prevDirection ? PH_CCCP : PH_CCRV;
    break;
  case 5:
  case 8:
    phrase = PH_CSPR;
    break;
  default:
    report_Message("2) unknown NODE type in WENDREL");
    break;
  }
  const int stopped = phrase ? Run(phrase) : 0;
  // With closure C the curve counts as its chord. Otherwise the closure goes over the centre with
  // the rounded arc: radius 100 and 90 degrees at two decimals give an arc of 157.08, which swings
  // back as 90.0002 degrees.
  if (def && def->closure == 'C') {
    AdvanceClosure(v.lnbr, v.lnds);
  } else {
    const double shownAngle = report_AngleParts(v.cang);
    const double shownArc = report_RoundTo(shownR * shownAngle * kRadPerDeg, dd);
    const double radial =
        Normalize(shownC1 + 180.0 + (shownR > 0 ? shownArc * kDegPerRad / shownR : 0) * dir);
    Move(v.rccx, v.rccy, radial, shownR, &v.rptx, &v.rpty);
    v.rtot += shownArc;
  }
  g_walk.prevAzimuth = nextAzimuth;
  g_walk.prevDirection = dir;
  v.pacl = v.lnds;
  if (stopped)
    return 1;
  const double t = report_Params().stationInterval;
  if (t > 0) {
    double px = v.p1.x, py = v.p1.y;
    while (g_walk.nextStation < v.p1.station + length) {
      // Arc length over radius, in degrees and signed by direction. Added to the bearing from the
      // centre back to P1, it gives the radial through the interval point.
      const double along = (g_walk.nextStation - v.p1.station) / r * dir * kDegPerRad;
      Move(v.pr.x, v.pr.y, v.c1br + 180.0 + along, r, &v.pa.x, &v.pa.y);
      v.pa.station = g_walk.nextStation;
      v.pa.z = Interpolate(v.p1.z, v.p2.z, length > 0 ? (v.pa.station - v.p1.station) / length : 0);
      // On a curve pacl is the chord from the previous point, not the arc; after the loop it is
      // the chord from the last point to the end.
      v.pacl = Distance(px, py, v.pa.x, v.pa.y);
      px = v.pa.x;
      py = v.pa.y;
      report_StationEquations(g_walk.nextStation);
      if (Run(PH_POCV))
        return 1;
      g_walk.nextStation += t;
    }
    v.pacl = Distance(px, py, v.p2.x, v.p2.y);
  }
  return 0;
}

int SpiralSegment(const WendrelNode *node, const WendrelSegment &seg) {
  ReportVars &v = V();
  const int dir = v.direction;
  const double length = seg.endStation - seg.startStation;
  v.spix = seg.curvePoint.x;
  v.spiy = seg.curvePoint.y;
  v.spln = length;
  v.p2 = ReportPoint{seg.end.x, seg.end.y, seg.end.z, v.p1.station + length, 0};
  // the pline vertex of the spiral and the deflection of the tangents there
  v.apix = v.spix;
  v.apiy = v.spiy;
  v.adel = 0;
  const int cp = node->index;
  // The node's index must name a control point of the pline; otherwise apix and apiy keep the
  // spiral's own point and adel stays 0. The deflection also needs a neighbour on both sides.
  if (cp >= 1 && cp <= dntype_PlineCpCount(g_walk.record)) {
    double x = 0, y = 0;
    dntype_PlineGetCp(g_walk.record, cp, &x, &y);
    v.apix = x;
    v.apiy = y;
    if (cp > 1 && cp < dntype_PlineCpCount(g_walk.record)) {
      double px = 0, py = 0, nx = 0, ny = 0;
      dntype_PlineGetCp(g_walk.record, cp - 1, &px, &py);
      dntype_PlineGetCp(g_walk.record, cp + 1, &nx, &ny);
      v.adel = Normalize((Azimuth(x, y, nx, ny) - Azimuth(px, py, x, y)) * dir);
    }
  }
  // A radius below 0.0001 stands for a straight end and is set to 0 for the tests that follow.
  double r1 = seg.value1 < 0.0001 ? 0 : seg.value1;
  double r2 = seg.value2 < 0.0001 ? 0 : seg.value2;
  const double toPi = Azimuth(v.p1.x, v.p1.y, v.spix, v.spiy);
  const double fromPi = Azimuth(v.spix, v.spiy, v.p2.x, v.p2.y);
  const double lenToPi = Distance(v.p1.x, v.p1.y, v.spix, v.spiy);
  const double lenFromPi = Distance(v.spix, v.spiy, v.p2.x, v.p2.y);
  v.spilSet = 0;
  int phrase;
  // Entering means that the curve tightens along the walk: from straight, or from a larger radius
  // to a smaller one. 500 to 200 is entering, while 200 to 500 or 200 to straight is leaving.
  const bool entering = r1 == 0 || (r2 != 0 && r1 > r2);
  // spil is measured from the straight end to the pline vertex. A spiral between two radii has no
  // such end, and spilSet stays 0 to show that spil does not apply.
  if (r1 == 0) {
    v.spil = Distance(v.p1.x, v.p1.y, v.apix, v.apiy);
    v.spilSet = 1;
  } else if (r2 == 0) {
    v.spil = Distance(v.p2.x, v.p2.y, v.apix, v.apiy);
    v.spilSet = 1;
  }
  if (entering) {
    // sazl and stnl describe the tangent at the flatter end, sazs and stns the one at the tighter
    // end. Leaving swaps the two, so phrases find the same roles in both cases.
    v.sazl = toPi, v.stnl = lenToPi, v.sazs = fromPi, v.stns = lenFromPi;
    v.cang = Normalize((v.sazs - v.sazl) * dir);
    phrase = PH_SPIN;
  } else {
    v.sazs = toPi, v.stns = lenToPi, v.sazl = fromPi, v.stnl = lenFromPi;
    v.cang = Normalize((v.sazl - v.sazs) * dir);
    phrase = PH_SPOT;
  }
  Inverses();
  v.lndf = 0;
  v.area += Trapezoid(v.p1.x, v.p1.y, v.p2.x, v.p2.y);
  report_StationEquations(v.p1.station);
  const int stopped = Run(phrase);
  AdvanceClosure(v.lnbr, v.lnds);
  v.pacl = v.lnds;
  // The spiral leaves along the line from its tangent intersection to P2, and the next deflection
  // is measured against that, not against the chord.
  g_walk.prevAzimuth = Normalize(fromPi);
  if (stopped)
    return 1;
  const double t = report_Params().stationInterval;
  if (t > 0 && length > 0) {
    double px = v.p1.x, py = v.p1.y;
    GEO_Point s{v.p1.x, v.p1.y}, pi{v.spix, v.spiy}, e{v.p2.x, v.p2.y};
    const double definition = g_walk.w->curveDefinition / 100.0;
    while (g_walk.nextStation < v.p1.station + length) {
      const double f = (g_walk.nextStation - v.p1.station) / length;
      GEO_Point tangent{}, point{};
      int count = 0;
      GEO_PointsOnSpiral(1, definition, &s, &pi, &e, &r1, &r2, &length, &f, &tangent, &point,
                         &count);
      v.pa.x = point.x;
      v.pa.y = point.y;
      v.pa.station = g_walk.nextStation;
      // The azimuth from the point on the spiral to the tangent point returned with it.
      v.spaz = Azimuth(point.x, point.y, tangent.x, tangent.y);
      v.pacl = Distance(px, py, point.x, point.y);
      px = point.x;
      py = point.y;
      if (Run(PH_POSP))
        return 1;
      g_walk.nextStation += t;
    }
    v.pacl = Distance(px, py, v.p2.x, v.p2.y);
  }
  return 0;
}

int ParabolaSegment(const WendrelNode *node, const WendrelSegment &seg, int cls) {
  ReportVars &v = V();
  // The last node closes the figure, and LineSegment handles that for any class.
  if (node == g_walk.w->last)
    return LineSegment(node, seg, cls);
  const double length = seg.endStation - seg.startStation;
  v.p2 =
      ReportPoint{seg.end.x, seg.end.y, seg.end.z, v.p1.station + length, NodeNumber(node->next)};
  Inverses();
  v.lndf = 0;
  v.area += Trapezoid(v.p1.x, v.p1.y, v.p2.x, v.p2.y);
  report_StationEquations(v.p1.station);
  const int stopped = Run(PH_COVR);
  AdvanceClosure(v.lnbr, v.lnds);
  // The course is reported by its chord, so the chord also serves as the direction for the next
  // deflection.
  g_walk.prevAzimuth = v.lnbr;
  return stopped;
}

// ---- Profile helpers

// The grade of a run, its magnitude kept at 1e-9 or more.
double Grade(double dz, double dx) {
  if (std::fabs(dx) < 1e-9)
    dx = dx < 0 ? -1e-9 : 1e-9;
  double g = dz / dx;
  // A level run becomes +1e-9, so that callers can divide by a grade, as the elevation search on
  // the tangents does.
  if (std::fabs(g) < 1e-9)
    g = 1e-9;
  return g;
}

// Multiples of v crossed between two elevations (exclusive of the start), in order.
std::vector<double> Crossings(double from, double to, double v) {
  std::vector<double> out;
  if (v <= 0 || from == to)
    return out;
  const bool rising = to > from;
  // From 100 with a step of 5, floor(19.99) * 5 is 95. Rising starts at 100, which is dropped for
  // not being above the start, so 105 comes first; falling starts at 95. A multiple equal to the
  // end elevation is included.
  double m = std::floor(from / v - 0.01) * v + (rising ? v : 0);
  if (!rising && m >= from)
    m -= v;
  for (int guard = 0; guard < 100000; ++guard) {
    if (rising ? m > to : m < to)
      break;
    if (rising ? m > from : m < from)
      out.push_back(m);
    m += rising ? v : -v;
  }
  return out;
}

} // namespace

void report_StationEquations(double station) {
  // Profile and free points leave hal at -1, so equations are reported in traverses alone.
  if (g_walk.hal < 0)
    return;
  // Equation n (1-based) is passed once the walk reaches the length of its back station,
  // which lies at the end of zone n.
  ReportVars &v = V();
  // One step may pass several equations, hence the loop. It ends at the first one not yet reached,
  // and the counter moves on before the phrase runs, so none is reported twice.
  while (g_walk.nextEquation <= road_GetNumberEquations(g_walk.hal)) {
    double back = 0, ahead = 0, at = 0;
    int direction = 1;
    if (!road_GetStationEquation(g_walk.hal, g_walk.nextEquation - 1, &back, &ahead,
                                 &direction) ||
        road_StationToLengthHal(g_walk.hal, back, g_walk.nextEquation, &at) != 0 ||
        station < at - corvex::kRoadTol)
      break;
    v.eqbk = back;
    v.eqah = ahead;
    v.eqdr = direction;
    ++g_walk.nextEquation;
    Run(PH_STEQ);
  }
}

void report_Traverse(int32_t record, int32_t *error) {
  if (error)
    *error = 0;
  RecordBody *body = rec_GetBody(record);
  // A record of another type, or none, leaves without output and with error 0.
  if (!body || (body->Type() != SET && body->Type() != PLINE))
    return;
  if (body->Type() == PLINE && static_cast<PlineBody *>(body)->LineKind() == PLINE_SPLINE) {
    report_Message("Can't use DOVIDAD on splined lines.");
    return;
  }
  Wendrel w{};
  int32_t err = 0;
  polyrec_WendrelFromRec(record, &w, &err);
  double begin = 0, endStation = 0;
  if (!err)
    polyrec_StationWendrel(record, &w, &err, &begin, &endStation);
  if (err || !w.first) {
    // The Wendrel belongs to this function and is released here as well as at the normal end.
    WDRL_DeleteWendrel(&w);
    if (error)
      *error = err;
    return;
  }
  ReportVars &v = V();
  v = ReportVars{};
  v.walksSet = body->Type() == SET ? 1 : 0;
  v.walksPline = v.walksSet ? 0 : 1;
  g_walk = Walk{};
  g_walk.record = record;
  g_walk.w = &w;
  g_walk.prevAzimuth = report_Params().referenceAzimuth;
  road_FindHalRec(record, &g_walk.hal);
  ReferencePoint();
  FillRecordNames(record);
  Begin();
  for (const WendrelNode *node = w.first; node; node = node->next) {
    ++v.legn;
    WendrelSegment seg{};
    WDRL_GetSegmentWendrel(&w, node, &seg);
    int cls = 0;
    WDRL_ClassifySegmentWendrel(&w, node, &cls, nullptr, nullptr);
    v.direction = seg.direction < 0 ? -1 : 1;
    v.p1 =
        ReportPoint{node->point.x, node->point.y, node->point.z, node->station, NodeNumber(node)};
    // The lower limit keeps the radius usable as a divisor.
    v.crad = seg.value1 > 0.0001 ? seg.value1 : 0.0001;
    if (node == w.first) {
      // The closure start and the first interval are taken from P1, so this follows the assignment
      // of P1 and comes before the title.
      StartClosure(v.p1.station);
      if (Title())
        break;
    }
    if (node == w.last) {
      LineSegment(node, seg, cls);
      break;
    }
    switch (cls) {
    case 0:
    case 1:
    case 11:
    case 3:
    case 9:
      LineSegment(node, seg, cls);
      break;
    case 2:
    case 6:
      CurveSegment(node, seg);
      break;
    case 5:
    case 7:
    case 8:
      SpiralSegment(node, seg);
      break;
    case 12:
    case 13:
      ParabolaSegment(node, seg, cls);
      break;
    default:
      report_Message("3) unknown NODE type in WENDREL");
      // An unknown course leaves prevClass alone, so the next one is judged against the last known
      // class.
      continue;
    }
    // Set after the builder has run, because the builder reads it as the class of the course
    // before.
    g_walk.prevClass = cls;
  }
  End();
  WDRL_DeleteWendrel(&w);
  g_walk.w = nullptr;
}

void report_FreePoints(int32_t *error) {
  if (error)
    *error = 0;
  ReportVars &v = V();
  v = ReportVars{};
  v.walksSet = 1;
  v.name = "Free Pts";
  // The first point raises this to 0, so the first course is number 1 and gets the beginning
  // phrase.
  v.legn = -1;
  g_walk = Walk{};
  g_walk.prevAzimuth = report_Params().referenceAzimuth;
  ReferencePoint();
  Begin();
  // The walk follows point numbers: plain numbers first, then the alpha ones, which are marked by
  // kAlphaBit.
  std::vector<int32_t> numbers;
  for (int32_t p = 1; p <= dntype_PtHighestNumber(); ++p)
    numbers.push_back(p);
  for (int32_t p = 1; p <= dntype_PtHighestAlpha(); ++p)
    numbers.push_back(p | kAlphaBit);
  bool first = true;
  double walked = 0;
  bool stopped = false;
  for (int32_t number : numbers) {
    const int32_t *entry = rec_PointExists(number) ? rec_PointEntry(number) : nullptr;
    if (!entry || !(rec_GetFlags(*entry) & flag::kSelect1))
      continue;
    double x = 0, y = 0, z = 0;
    int found = 0;
    dntype_PtGet(number, &x, &y, &z, nullptr, &found);
    if (!found)
      continue;
    ++v.legn;
    if (first) {
      first = false;
      v.p1 = v.p2 = ReportPoint{x, y, z, 0, number};
      StartClosure(0);
      if (Title()) {
        stopped = true;
        break;
      }
      continue;
    }
    v.p1 = v.p2;
    v.p1.station = walked;
    v.p2 = ReportPoint{x, y, z, 0, number};
    Inverses();
    // Has to follow Inverses, which supplies the length of this course.
    v.p2.station = walked + v.lnds;
    v.lndf = GEO_DeflectionAngle(&g_walk.prevAzimuth, &v.lnbr);
    v.area += Trapezoid(v.p1.x, v.p1.y, v.p2.x, v.p2.y);
    if (Run(v.legn == 1 ? PH_LBEG : PH_LLIN)) {
      stopped = true;
      break;
    }
    AdvanceClosure(v.lnbr, v.lnds);
    v.pacl = v.lnds;
    g_walk.prevAzimuth = v.lnbr;
    if (!LinePoints(PH_POLN)) {
      stopped = true;
      break;
    }
    walked += v.lnds;
  }
  // Skipped when nothing was selected or a phrase stopped. A single point lies at distance 0 from
  // the start and so ends as closed.
  if (!first && !stopped) {
    v.p1 = v.p2;
    v.p1.station = walked;
    Run(Apart(v.p2.x, v.p2.y) ? PH_ENLO : PH_ENLC);
  }
  End();
}

void report_Profile(int32_t record, int32_t *error) {
  if (error)
    *error = 0;
  RecordBody *body = rec_GetBody(record);
  if (!body || body->Type() != PLINE)
    return;
  ReportVars &v = V();
  v = ReportVars{};
  v.walksPline = 1;
  g_walk = Walk{};
  FillRecordNames(record);
  Begin();
  const auto *pl = static_cast<const PlineBody *>(body);
  const int n = static_cast<int>(pl->cps.size());
  const int layer = body->h.layer;
  const int view = static_cast<int>((rec_GetFlags(record) & flag::kViewMask) >> flag::kViewShift);
  auto cpAt = [&](int i, double *x, double *y) {
    *x = pl->cps[static_cast<std::size_t>(i - 1)].x;
    *y = pl->cps[static_cast<std::size_t>(i - 1)].y;
    layer_World2Xy(layer, view, x, y);
  };
  const ReportParams &params = report_Params();
  const double t = params.stationInterval;
  const double vi = params.verticalInterval;
  const ProjectMainBlock *main = dn_db_Main();
  const int us = settings_CurrentIndex();
  bool stopped = Title() != 0;
  double prevS = 0, prevZ = 0; // the previous control point
  for (int i = 1; i <= n && !stopped; ++i) {
    // The codes hold two entries for a control point, and the first is its kind. Any kind but
    // these three ends the walk.
    const int kind = pl->codes[static_cast<std::size_t>(i - 1) * 2];
    if (kind != CP_PT && kind != CP_VCURVE && kind != CP_ARC)
      break;
    double s = 0, z = 0;
    cpAt(i, &s, &z);
    v.pvi = ReportPoint{0, 0, z, s, 0};
    double len = pl->cps[static_cast<std::size_t>(i - 1)].param;
    // The parameter is the curve length for a vertical curve and the radius for an arc; below
    // 0.0001 the point is a plain grade break.
    v.vlen = len < 0.0001 ? 0 : len;
    if (i == 1) {
      v.pvc = v.pvt = v.pvi;
      g_walk.nextStation = FirstInterval(s);
      stopped = Run(PH_VBEG) != 0;
      prevS = s, prevZ = z;
      continue;
    }
    v.grd1 = Grade(z - prevZ, s - prevS);
    if (i < n) {
      double ns = 0, nz = 0;
      cpAt(i + 1, &ns, &nz);
      v.grd2 = Grade(nz - z, ns - s);
    }
    const bool arc = kind == CP_ARC && v.vlen > 0 && i < n;
    double tangentLength = 0;
    if (arc) {
      // The tangent length of an arc is R * tan(delta / 2). It is measured along the grade, so
      // dividing by norm gives its horizontal part.
      const double delta = std::fabs(std::atan(v.grd2) - std::atan(v.grd1));
      tangentLength = v.vlen * std::tan(delta / 2);
      const double norm = std::sqrt(1 + v.grd1 * v.grd1);
      v.pvc = ReportPoint{0, 0, z - tangentLength * v.grd1 / norm, s - tangentLength / norm, 0};
    } else if (i < n) {
      // A parabola reaches half its length to either side, measured horizontally: length 400 and a
      // grade of 0.03 put the PVC 200 before the PVI and 6 below it.
      v.pvc = ReportPoint{0, 0, z - v.vlen / 2 * v.grd1, s - v.vlen / 2, 0};
    } else {
      v.pvc = v.pvi;
    }
    // points on the incoming tangent
    if (t > 0) {
      while (g_walk.nextStation < v.pvc.station && !stopped) {
        v.pa = ReportPoint{0, 0, z - (s - g_walk.nextStation) * v.grd1, g_walk.nextStation, 0};
        stopped = Run(PH_POVT) != 0;
        g_walk.nextStation += t;
      }
    }
    if (vi > 0 && !stopped) {
      // The elevation points borrow nextStation; it is put back so that the station intervals
      // continue where they were.
      const double saved = g_walk.nextStation;
      for (double m : Crossings(v.pvt.z, z, vi)) {
        const double at = s - (z - m) / v.grd1;
        // Multiples from the PVC onward lie on the curve and are handled there.
        if (at >= v.pvc.station)
          break;
        v.pa = ReportPoint{0, 0, m, at, 0};
        g_walk.nextStation = at;
        if ((stopped = Run(PH_POVT) != 0))
          break;
      }
      g_walk.nextStation = saved;
    }
    if (stopped)
      break;
    if (i == n) {
      stopped = Run(PH_VEND) != 0;
      break;
    }
    if (v.vlen == 0) {
      stopped = Run(PH_VPVI) != 0;
      // Without a curve the next tangent starts at the PVI itself.
      v.pvt = v.pvi;
    } else if (!arc) {
      // a vertical curve (parabola)
      const double L = v.vlen;
      v.pvt = ReportPoint{0, 0, z + L / 2 * v.grd2, s + L / 2, 0};
      double A = v.grd2 - v.grd1;
      if (std::fabs(A) < 1e-9)
        A = 1e9;
      // Change of grade per unit of length. Grades 0.03 and -0.02 over 400 give -0.000125, so pvrt
      // is -1.25 and pvkf is 400 / 5 = 80.
      const double rate = (v.grd2 - v.grd1) / L;
      v.pvrt = rate * 10000.0;
      v.pvkf = static_cast<int>(std::lround(L / (std::fabs(A) * 100.0)));
      // The point where the grade passes through zero. For 0.03 and -0.02 over 400 it lies 240
      // past the PVC, and its elevation is 2.4 below the PVI.
      v.pvms = v.pvc.station - L * v.grd1 / A;
      v.pvmz = z - (v.grd1 * v.grd1 / A + v.grd1) * L / 2;
      double sight = 0, curveLength = L;
      if (main) {
        const double *d = main->groups.general.design[us];
        polyrec_SightDistance(0, v.grd1, v.grd2, d[0], d[1], d[3], main->groups.general.designValue,
                              &curveLength, &sight);
      }
      v.pvsd = sight;
      stopped = Run(PH_VCUR) != 0;
      // Elevation on the parabola at a station: 240 past the PVC in the same example it is (0.03 -
      // 0.015) * 240 = 3.6 above the PVC.
      auto elevationAt = [&](double station) {
        const double x = station - v.pvc.station;
        return (v.grd1 + x * rate / 2) * x + v.pvc.z;
      };
      if (t > 0) {
        while (!stopped && g_walk.nextStation < v.pvt.station) {
          v.pa = ReportPoint{0, 0, elevationAt(g_walk.nextStation), g_walk.nextStation, 0};
          stopped = Run(PH_POVC) != 0;
          g_walk.nextStation += t;
        }
      }
      if (vi > 0 && !stopped) {
        const double saved = g_walk.nextStation;
        // monotonic pieces: PVC to the turning point (when inside), then on to the PVT
        std::vector<std::pair<double, double>> pieces;
        // When the grades differ in sign the curve turns inside, and one elevation can be met on
        // both sides. Splitting at the turn makes each piece run one way, as Crossings needs.
        const bool turns = (v.grd1 >= 0) != (v.grd2 >= 0);
        if (turns)
          pieces = {{v.pvc.station, v.pvms}, {v.pvms, v.pvt.station}};
        else
          pieces = {{v.pvc.station, v.pvt.station}};
        for (auto [a, b] : pieces) {
          for (double m : Crossings(elevationAt(a), elevationAt(b), vi)) {
            // (rate / 2) x^2 + grd1 x + (pvcz - m) = 0, the root inside [a, b]
            const double qa = rate / 2, qb = v.grd1, qc = v.pvc.z - m;
            double x = 0;
            if (std::fabs(qa) < 1e-15) {
              x = -qc / qb;
            } else {
              // Close to the turn rounding can push the discriminant slightly below zero; the
              // clamp keeps the root real.
              const double disc = std::max(0.0, qb * qb - 4 * qa * qc);
              const double x1 = (-qb + std::sqrt(disc)) / (2 * qa);
              const double x2 = (-qb - std::sqrt(disc)) / (2 * qa);
              // Of the two roots the one within this piece is taken; the small margin admits a
              // root that rounding puts just outside its ends.
              const double lo = a - v.pvc.station - 1e-9, hi = b - v.pvc.station + 1e-9;
              x = x1 >= lo && x1 <= hi ? x1 : x2;
            }
            v.pa = ReportPoint{0, 0, m, v.pvc.station + x, 0};
            g_walk.nextStation = v.pa.station;
            if ((stopped = Run(PH_POVC) != 0))
              break;
          }
          if (stopped)
            break;
        }
        g_walk.nextStation = saved;
      }
    } else {
      // a circular vertical curve
      const double R = v.vlen;
      v.crad = R;
      const double azIn = Azimuth(0, 0, 1, v.grd1), azOut = Azimuth(0, 0, 1, v.grd2);
      v.lndf = GEO_DeflectionAngle(&azIn, &azOut);
      v.direction = v.lndf >= 0 ? 1 : -1;
      v.cang = std::fabs(v.lndf);
      const double norm = std::sqrt(1 + v.grd1 * v.grd1);
      // The centre is at right angles to the incoming grade at the PVC, below it when direction is
      // 1 and above it when -1. In pr, x holds a station and z an elevation.
      v.pr = ReportPoint{v.pvc.station + v.direction * R * v.grd1 / norm, 0,
                         v.pvc.z - v.direction * R / norm, 0, 0};
      v.pr.y = v.pr.z;
      const double outNorm = std::sqrt(1 + v.grd2 * v.grd2);
      v.pvt =
          ReportPoint{0, 0, z + tangentLength * v.grd2 / outNorm, s + tangentLength / outNorm, 0};
      if ((v.grd1 >= 0) != (v.grd2 >= 0)) {
        // The turning point lies straight above or below the centre: a falling change of grade
        // puts it at the top, a rising one at the bottom.
        v.pvms = v.pr.x;
        v.pvmz = v.grd2 <= v.grd1 ? v.pr.z + R : v.pr.z - R;
      }
      v.pvrt = 9999;
      v.pvkf = 9999;
      v.pvsd = 10000;
      stopped = Run(PH_VARC) != 0;
      if (t > 0) {
        // The second test ends the loop before the station leaves the circle, where the square
        // root below would have a negative argument.
        while (!stopped && g_walk.nextStation < v.pvt.station &&
               std::fabs(v.pr.x - g_walk.nextStation) <= R) {
          const double dx = v.pr.x - g_walk.nextStation;
          v.pa = ReportPoint{0, 0, v.pr.z + v.direction * std::sqrt(R * R - dx * dx),
                             g_walk.nextStation, 0};
          stopped = Run(PH_POVC) != 0;
          g_walk.nextStation += t;
        }
      }
    }
    prevS = s, prevZ = z;
  }
  End();
}
