// The terrain-model table: linking a layer's model, the link rings of its points, locating
// and elevations, triangles and normals, slicing, isopachs, volumes, ground sections,
// contours at one elevation, inserting a point and the elevation chain of selected points.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/settings_groups.h"
#include "core/records/views.h"
#include "fenlow.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl_args.h"
#include "terrain/dtm.h"
#include "terrain/dtm_contour.h"
#include "terrain/dtm_isopach.h"
#include "terrain/dtm_volume.h"
#include "roads/xs_ground.h"
#include "terrain/model.h"

namespace {

using namespace dnlargs;

// Stands for no elevation in results. GenerateContourAtElev also reads an argument at or below it
// as no single elevation given.
constexpr double kNoElevation = -9.99e29;
constexpr int kTableCut = 20; // result tables reach the macro cut to this many entries
constexpr int kSliceNameSize = 3000;

DnlHostRegisters &R() { return dnl_Registers(); }

// The view comes from the flag word of the record that holds the point, not from the point itself.
int PointView(int32_t point) {
  double x = 0, y = 0, z = 0;
  int32_t record = 0;
  if (!dntype_PtGetLocal(point, &x, &y, &z, &record))
    return 0;
  return (rec_GetFlags(record) & corvex::flag::kViewMask) >> corvex::flag::kViewShift;
}

// A query of one guarded point: its value, 0 for an invalid point.
template <int (*Query)(int32_t)> void PointQuery(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t p = Int(n, 1);
  dnl_ReturnInt(n, dnl_GuardPoint(p) ? Query(p) : 0);
}

// A query of a guarded point and a link number.
template <int (*Query)(int32_t, int)> void LinkQuery(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t p = Int(n, 1);
  const int link = Int(n, 2);
  // Only the point is guarded here; the link number goes to the query as the macro gave it.
  dnl_ReturnInt(n, dnl_GuardPoint(p) ? Query(p, link) : 0);
}

// A query of two guarded points.
template <int (*Query)(int32_t, int32_t)> void PairQuery(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t p = Int(n, 1), q = Int(n, 2);
  dnl_ReturnInt(n, dnl_GuardPoint(p) && dnl_GuardPoint(q) ? Query(p, q) : 0);
}

void LinkDtm(int n) {
  dnl_CheckArgCount(n, 1);
  const int layer = Int(n, 1);
  int32_t hull = -1, error = 0;
  if (dnl_GuardLayer(layer))
    dtm_DtmLink(layer, &hull, &error); // checks the rings itself when the option is on
  else
    error = 1;
  // Both a refused layer and a failed link give -1, so a macro tests for that before using the
  // hull point.
  dnl_ReturnInt(n, error ? -1 : hull);
}

void CheckDtm(int n) {
  dnl_CheckArgCount(n, 1);
  const int layer = Int(n, 1);
  int32_t count = 0, hull = -1, view = 0, linked = 0;
  // A refused layer leaves I1 to I3 as they were and returns 0, the same result as a model found
  // not linked.
  if (dnl_GuardLayer(layer)) {
    dtm_CheckDtm(layer, &count, &hull, &view, &linked);
    R().i[1] = count;
    R().i[2] = hull;
    R().i[3] = view;
  }
  dnl_ReturnInt(n, linked ? 1 : 0);
}

// The neighbour at a link; none with fewer than two links.
int LinkPoint(int32_t p, int link) {
  return dntype_PtLinkCount(p) < 2 ? 0 : dntype_PtGetLinkPt(p, link);
}

void PutRefPoint(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t p = Int(n, 1), value = Int(n, 2);
  // A refused point returns 0, which is also the result of storing the value 0.
  if (!dnl_GuardPoint(p)) {
    dnl_ReturnInt(n, 0);
    return;
  }
  // The value goes into the point's flags word, the same word that RefPoint reads back.
  dntype_PtSetFlags(p, static_cast<uint32_t>(value));
  dnl_ReturnInt(n, value);
}

int RefPoint(int32_t p) { return static_cast<int>(dntype_PtGetFlags(p)); }

void DtmLocator(int n) {
  dnl_CheckArgCount(n, 3);
  // Start is both input and output: the locator begins at this point and may replace it, and the
  // new number goes back in I4.
  int32_t start = Int(n, 1);
  const double xy[2] = {Number(n, 2), Number(n, 3)};
  // This exit comes before any register is written, so the registers still hold the results of an
  // earlier call.
  if (!dnl_GuardPoint(start)) {
    dnl_ReturnDouble(n, kNoElevation);
    return;
  }
  int32_t second = 0, third = 0, duplicate = 0, inside = 0;
  double z = kNoElevation;
  dtm_LocatePoint(xy, &start, &second, &third, &duplicate, &inside, &z);
  DnlHostRegisters &r = R();
  r.i[4] = start;
  r.i[5] = second;
  r.i[6] = third;
  // The sense is turned round for the macro: I1 is 0 inside the model and 1 outside.
  r.i[1] = inside ? 0 : 1;
  r.i[2] = duplicate;
  double x = 0, y = 0, pz = 0;
  dntype_PtGetXyz(start, &x, &y, &pz);
  // The squared plan distance to the point now in start, without a square root: offsets of 3 and 4
  // give 25.
  r.d[1] = (x - xy[0]) * (x - xy[0]) + (y - xy[1]) * (y - xy[1]);
  r.z[1] = z;
  dnl_ReturnDouble(n, z);
}

void SliceDtm(int n) {
  dnl_CheckArgCount(n, 8);
  const int mode = Int(n, 1), filter = Int(n, 2), maximum = Int(n, 3), layer = Int(n, 4);
  const int32_t first = Int(n, 5);
  const int keepEnds = Int(n, 6);
  char name[kSliceNameSize];
  String(n, 7, name, sizeof name);
  int32_t start = Int(n, 8);
  if (!dnl_GuardPoint(start)) {
    dnl_ReturnInt(n, 0);
    return;
  }
  DnlHostRegisters &r = R();
  // The line to cut along runs from register P1 to P2 and is not among the arguments, so a macro
  // must set both points before the call.
  const double from[3] = {r.x[1], r.y[1], r.z[1]}, to[3] = {r.x[2], r.y[2], r.z[2]};
  // The start point's view is made current for the slice and is not put back afterwards.
  view_SetCurrent(PointView(start));
  int32_t count = 0, head = 0, error = 0;
  dtm_SliceLine(mode, keepEnds, filter, 0.001, maximum, layer, first, name, &start, from, to,
                nullptr, &count, &head, &error);
  r.i[1] = count;
  r.i[2] = head;
  // I3 returns start as the slice left it, not necessarily the point passed in.
  r.i[3] = start;
  dnl_ReturnInt(n, count);
}

void FreeSecPts(int n) {
  dnl_CheckArgCount(n, 1);
  // The guard needs a positive number. INT32_MIN is turned away before that, because negating it
  // would overflow.
  const int32_t p = Int(n, 1);
  // A chain's last point comes negated when the line left the model after it.
  if (p == INT32_MIN || !dnl_GuardPoint(p < 0 ? -p : p)) {
    dnl_ReturnInt(n, 0);
    return;
  }
  // The sign is passed on unchanged; only the guard works on the positive number.
  dtm_FreeSlicePts(p);
  dnl_ReturnInt(n, p);
}

GEO_Point3d PointXyz(int32_t p) {
  GEO_Point3d q{};
  dntype_PtGetXyz(p, &q.x, &q.y, &q.z);
  return q;
}

void TriInfo(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t p = Int(n, 1);
  const int link = Int(n, 2);
  if (!dnl_GuardPoint(p)) {
    dnl_ReturnInt(n, 0);
    return;
  }
  // The triangle is the point with its neighbours at this link and the next one.
  const int32_t b = dntype_PtGetLinkPt(p, link), c = dntype_PtGetLinkPt(p, link + 1);
  // A link number the point does not have can lead to no point, so both corners are checked before
  // their coordinates are read.
  if (!dntype_PtExists(b) || !dntype_PtExists(c)) {
    dnl_ReturnInt(n, 0);
    return;
  }
  const GEO_Point3d v[3] = {PointXyz(p), PointXyz(b), PointXyz(c)};
  GEO_Plane plane{};
  GEO_TriangleToPlane(&v[0], &v[1], &v[2], &plane);
  DnlHostRegisters &r = R();
  GEO_MaxSlopeOfPlane(&plane, &r.d[2], &r.d[3], &r.d[4]);
  // Only X and Y go into the area, so D1 is the plan area and not the area on the slope.
  const double a[2] = {v[0].x, v[0].y}, bb[2] = {v[1].x, v[1].y}, cc[2] = {v[2].x, v[2].y};
  r.d[1] = GEO_AreaOfTriangle(a, bb, cc);
  dnl_ReturnInt(n, 1);
}

void DtmNormal(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t p = Int(n, 1);
  if (!dnl_GuardPoint(p)) {
    dnl_ReturnInt(n, 0);
    return;
  }
  const int triangles = dntype_PtTriangleCount(p);
  // A point without triangles returns 0.0 and leaves D1 to D3 alone; it also keeps the divisions
  // by the count below from dividing by zero.
  if (triangles < 1) {
    dnl_ReturnDouble(n, 0.0);
    return;
  }
  const GEO_Point3d P = PointXyz(p);
  std::vector<std::array<double, 3>> normals;
  double mean[3] = {0, 0, 0};
  // Links count from 1, and triangle i lies between links i and i + 1, so the last triangle reads
  // one link past the triangle count.
  for (int i = 1; i <= triangles; ++i) {
    const GEO_Point3d Rp = PointXyz(dntype_PtGetLinkPt(p, i));
    const GEO_Point3d S = PointXyz(dntype_PtGetLinkPt(p, i + 1));
    const double u[3] = {P.x - Rp.x, P.y - Rp.y, P.z - Rp.z};
    const double w[3] = {S.x - Rp.x, S.y - Rp.y, S.z - Rp.z};
    // The cross product of two edges from Rp, whose direction follows the order of the neighbours.
    // With P at the origin, Rp at (1,0,0) and S at (0,1,0) it is (0,0,-1); with the two swapped it
    // is (0,0,1).
    std::array<double, 3> c = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                               u[0] * w[1] - u[1] * w[0]};
    // Corners in one line give length 0. Their normal stays zero instead of being divided by zero,
    // but it still counts in the mean.
    const double length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (length > 0)
      for (double &k : c)
        k /= length;
    normals.push_back(c);
    for (int k = 0; k < 3; ++k)
      mean[k] += c[k] / triangles;
  }
  // The result measures how far the triangles differ in direction: the summed absolute differences
  // from the mean, per triangle. A plane gives about 0; normals (0,0,1) and (1,0,0) have the mean
  // (0.5,0,0.5) and give 1.
  double deviation = 0;
  for (const auto &c : normals)
    for (int k = 0; k < 3; ++k)
      deviation += std::fabs(c[k] - mean[k]);
  DnlHostRegisters &r = R();
  // The mean is not scaled back to unit length, so the vector in D1 to D3 gets shorter as the
  // triangles diverge.
  for (int k = 0; k < 3; ++k)
    r.d[k + 1] = mean[k];
  dnl_ReturnDouble(n, deviation / triangles);
}

void Spot(int n) {
  dnl_CheckArgCount(n, 3);
  const int layer = Int(n, 1);
  const double xy[2] = {Number(n, 2), Number(n, 3)};
  if (!dnl_GuardLayer(layer)) {
    dnl_ReturnDouble(n, kNoElevation);
    return;
  }
  int32_t hull = -1, error = 0;
  // The layer is linked on each call, because the hull point it returns is where the locator
  // starts.
  dtm_DtmLink(layer, &hull, &error);
  double z = kNoElevation;
  if (!error && hull > 0) {
    int32_t second = 0, third = 0, duplicate = 0, inside = 0;
    dtm_LocatePoint(xy, &hull, &second, &third, &duplicate, &inside, &z);
    // Whatever the locator left in z is dropped for a position outside the model, so the macro
    // sees the no-elevation value.
    if (!inside)
      z = kNoElevation;
  }
  DnlHostRegisters &r = R();
  // P1 is set also when linking failed or the position lies outside; only a refused layer leaves
  // it alone.
  r.x[1] = xy[0];
  r.y[1] = xy[1];
  r.z[1] = z;
  dnl_ReturnDouble(n, z);
}

void ComputeDtmIsopach(int n) {
  dnl_CheckArgCount(n, 7);
  const int first = Int(n, 1), second = Int(n, 2), output = Int(n, 3);
  const int32_t boundary = Int(n, 4);
  int negative = Int(n, 5), positive = Int(n, 6);
  const double plane = Number(n, 7);
  // The project's isopach colours for 0 or less.
  if (const SubsystemSettings *g = settings_Groups()) {
    if (negative <= 0)
      negative = g->link.texts[53];
    if (positive <= 0)
      positive = g->link.texts[52];
  }
  // The limits start the wrong way round, lowest above highest, as usual for a running minimum and
  // maximum.
  double lowest = 9.99e8, highest = -9.99e7;
  int32_t error = 0;
  const int failed = dtm_ComputeIsopach(first, second, output, boundary, negative, positive, plane,
                                        &lowest, &highest, &error);
  R().d[1] = lowest;
  R().d[2] = highest;
  dnl_ReturnInt(n, failed ? 1 : 0);
}

void ComputeDtmVolumes(int n) {
  // A wrong count is checked against the nearer limit: two arguments against 3, seven against 6.
  if (n < 3 || n > 6)
    dnl_CheckArgCount(n, n < 3 ? 3 : 6);
  const int layer = Int(n, 1), mode = Int(n, 2);
  const double value = Number(n, 3);
  const int second = n >= 4 ? Int(n, 4) : 0;
  const double low = n >= 5 ? Number(n, 5) : 0, high = n >= 6 ? Number(n, 6) : 0;
  // Modes other than 1 and 2 run as method 0, which reports totals without a table.
  const int method = mode == 1 || mode == 2 ? mode : 0;
  VolumeResult v;
  int32_t error = 0;
  // A failure that brings no error code is given 1, since the macro reads 0 as success.
  if (dtm_ComputeVolumes(layer, method, value, second, low, high, 0, value, &v, &error) && !error)
    error = 1;
  if (error) {
    dnl_ReturnInt(n, error);
    return;
  }
  DnlHostRegisters &r = R();
  // The index of the last entry, -1 for an empty table, which keeps the copy loops from running.
  const int lastNegative = static_cast<int>(v.negative.size()) - 1;
  const int lastPositive = static_cast<int>(v.positive.size()) - 1;
  // I1 and I2 hold the last index, not the size: a table of five entries gives 4.
  r.i[1] = method ? lastNegative : 0;
  r.i[2] = method ? lastPositive : 0;
  r.d[1] = v.negative.empty() ? 0 : v.negative[0];
  r.d[2] = v.positive.empty() ? 0 : v.positive[0];
  r.d[3] = v.negativeArea;
  r.d[4] = v.positiveArea;
  // Entries 0 to 19 at most are copied. A table of 25 fills X0 to X19 while I1 still says 24.
  for (int k = 0; k <= std::min(lastNegative, kTableCut - 1); ++k)
    r.x[k] = v.negative[static_cast<size_t>(k)];
  for (int k = 0; k <= std::min(lastPositive, kTableCut - 1); ++k)
    r.y[k] = v.positive[static_cast<size_t>(k)];
  // Only method 2 has levels; they go to the Z registers beside the volumes of the same index in X
  // and Y.
  if (method == 2) {
    const std::vector<double> levels = dtm_VolumeLevels(low, high, 0, value);
    for (size_t k = 0; k < levels.size() && k < static_cast<size_t>(kTableCut); ++k)
      r.z[k] = levels[k];
  }
  dnl_ReturnInt(n, 0);
}

// The ground section of the alignment record: the second argument is the section's layer,
// the third the model's start point, the fourth the half-width on both sides, the eighth the
// station to go on from (not before the begin station) and back as the section's station.
void GenerateSheetXsection(int n) {
  dnl_CheckArgCount(n, 8);
  const int32_t record = Int(n, 1);
  const int layer = Int(n, 2);
  int32_t start = Int(n, 3);
  const double width = Number(n, 4), begin = Number(n, 5), end = Number(n, 6);
  // The seventh argument is read but its value is not used.
  Int(n, 7);
  // A station before the section's begin is raised to it: 50 with a begin of 100 starts at 100.
  double station = std::max(Number(n, 8), begin);
  int32_t pline = 0;
  const int error =
      model_GenerateSheetXsection(record, layer, end, -width, width, &start, &station, &pline);
  DnlHostRegisters &r = R();
  // The registers are written on failure too, so a macro should test I0 or the result before using
  // the polyline in I2.
  r.i[0] = error;
  r.i[1] = pline ? 1 : 0;
  r.i[2] = pline;
  r.i[3] = start;
  r.d[1] = station;
  r.d[2] = 0;
  dnl_ReturnInt(n, error);
}

void LinkPointToDtm(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t p = Int(n, 1);
  int32_t start = Int(n, 2);
  // The result is an error code here, so a refused point gives 1 and not the 0 that most queries
  // return.
  if (!dnl_GuardPoint(p)) {
    dnl_ReturnInt(n, 1);
    return;
  }
  int32_t duplicate = 0, error = 0;
  dtm_LinkPointToDtm(p, &start, &duplicate, &error);
  // I1 and I2 change only on success; after an error they still hold older values.
  if (!error) {
    R().i[1] = start;
    R().i[2] = duplicate;
  }
  dnl_ReturnInt(n, error);
}

void GenerateContourAtElev(int n) {
  dnl_CheckArgCount(n, 6);
  const int view = Int(n, 1), terrain = Int(n, 2), minor = Int(n, 3), major = Int(n, 4);
  const int a5 = Int(n, 5);
  const double elevation = Number(n, 6);
  view_SetCurrent(view);
  // An elevation at or below the no-elevation value turns the single-contour switch off; 125.0
  // turns it on.
  const int single = elevation <= kNoElevation ? 0 : 1;
  int32_t error = 0;
  const int result = dtm_GenerateContours(terrain, minor, major, single, a5, elevation, &error);
  // The function's own result goes before the error code, so 0 means that both were zero.
  dnl_ReturnInt(n, result ? result : error);
}

void SortZPts(int n) {
  dnl_CheckArgCount(n, 0);
  int selected = 0;
  for (int32_t rec = 1; rec <= rec_HighWater(); ++rec) {
    RecordBody *b = rec_GetBody(rec);
    if (!b || b->Type() != corvex::POINT)
      continue;
    const bool on = (rec_GetFlags(rec) & corvex::flag::kSelect1) != 0;
    // The sort is called without a list, so the selection is marked in the link field beforehand.
    // This overwrites the link of every point record, selected or not.
    b->h.link = on ? 1 : 0;
    selected += on ? 1 : 0;
  }
  int32_t first = 0, last = 0, count = 0;
  dtm_SortPointsByElevation(&first, &last, &count);
  R().i[1] = first;
  R().i[2] = last;
  // The result counts the selected point records; the count the sort returns is not passed on.
  dnl_ReturnInt(n, selected);
}

// Each row ties a macro name to its handler. Plain point queries need no handler of their own: the
// templates add the argument count check and the guard.
constexpr DnlBuiltinRow kRows[] = {
    dnl_Row("LinkDtm", LinkDtm),
    dnl_Row("CheckDtm", CheckDtm),
    dnl_Row("PnLinkPoint", LinkQuery<LinkPoint>),
    dnl_Row("NlinkPt", PointQuery<dntype_PtRingSize>),
    dnl_Row("IndexLinkPoint", PairQuery<dntype_PtFindLink>),
    dnl_Row("PutRefPoint", PutRefPoint),
    dnl_Row("RefPoint", PointQuery<RefPoint>),
    dnl_Row("NTrianglePoint", PointQuery<dntype_PtTriangleCount>),
    dnl_Row("EdgePoint", PointQuery<dntype_PtIsEdge>),
    dnl_Row("EdgeLinkPoint", PairQuery<dntype_PtIsEdgeLink>),
    dnl_Row("BreakLinkPoint", LinkQuery<dntype_PtIsBreakLink>),
    dnl_Row("SmoothLinkPoint", LinkQuery<dntype_PtGetLinkKind>),
    dnl_Row("DtmLocator", DtmLocator),
    dnl_Row("SliceDtm", SliceDtm),
    dnl_Row("FreeSecPts", FreeSecPts),
    dnl_Row("TriInfo", TriInfo),
    dnl_Row("DtmNormal", DtmNormal),
    dnl_Row("Spot", Spot),
    dnl_Row("ComputeDtmIsopach", ComputeDtmIsopach),
    dnl_Row("ComputeDtmVolumes", ComputeDtmVolumes),
    dnl_Row("GenerateSheetXsection", GenerateSheetXsection),
    dnl_Row("LinkPointToDtm", LinkPointToDtm),
    dnl_Row("GenerateContourAtElev", GenerateContourAtElev),
    dnl_Row("SortZPts", SortZPts),
};

} // namespace

DnlBuiltinTable dnl_DtmBuiltins() { return kRows; }

void dnl_RegisterDtmBuiltins() { dnl_RegisterTable(dnl_DtmBuiltins()); }
