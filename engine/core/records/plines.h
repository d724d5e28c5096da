// Pline records: control points with curve definitions and their stored curve vertices,
// creation, editing, recurving, spline flags, reversal and the geometry queries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/rec_body.h"
#include "fenlow.h"
#include "corvex/records.h"
#include "wendrel.h"

namespace corvex {
// Pline control-point kinds.
enum ControlPointKind : int {
  CP_PT = 1,
  CP_VCURVE = 3,
  CP_SPLINE = 4,
  CP_ARC = 5,
  CP_OVERSPLINE = 6,
};
// The spiral kinds are the public curve codes.
using ::CP_SPIRAL;
using ::CP_SPIRAL2;
// Pline line kinds.
enum PlineKind : int {
  PLINE_HORZ = 1,
  PLINE_VERT = 2,
  PLINE_SPLINE = 3,
};
constexpr int kCurveParamCount = 7;  // parameter 0 (the stored float) and parameters 1 to 6
constexpr int kPolyrecOptionCount = 8; // chord counts indexed by Wendrel segment class
} // namespace corvex

// Build options: chord counts per segment class as the Wendrel linearising and vertex
// expansion take them: 0, 0, 1 (lines), then the project's arc, spiral, spline and parabola
// chord counts at their classes (3, 4, 5, 6), and the spline count again for Overhauser
// spans (class 7).
void polyrec_InitOptions(int32_t options[corvex::kPolyrecOptionCount]);

namespace corvex {
constexpr int kMaxControlPoints = 65000;
constexpr int kCurveParams = 7;    // a curve parameter block: parameter 0 and 1..6
constexpr int kMaxCurveVertices = 101;
constexpr double kSameTol = 0.0001;
inline bool IsSpiralKind(int kind) { return kind >= 11; }
} // namespace corvex

// ---- Reading
int dntype_PlineCpCount(int32_t record);
void dntype_PlineGetCp(int32_t record, int i, double *x, double *y);
void dntype_PlineGetCurveCp(int32_t record, int i, int *kind, double params[7]);
namespace corvex::curves {
// Kind and pair count of control point i (1-based).
inline int KindAt(const PlineBody *pl, int i) { return pl->codes[2 * static_cast<std::size_t>(i - 1)]; }
inline int PairsAt(const PlineBody *pl, int i) { return pl->codes[2 * static_cast<std::size_t>(i - 1) + 1]; }
} // namespace corvex::curves

// The same of the body of a pline that has control point i.
inline void dntype_PlineBodyCurveCp(const PlineBody &pl, int i, int *kind, double params[7]) {
  const std::size_t at = static_cast<std::size_t>(i - 1);
  const ControlPoint &cp = pl.cps[at];
  *kind = corvex::curves::KindAt(&pl, i);
  params[0] = cp.param;
  for (int k = 1; k < corvex::kCurveParams; ++k)
    params[k] = 0;
  if (corvex::IsSpiralKind(*kind) && corvex::curves::PairsAt(&pl, i) > 2 && cp.pairs.size() >= 6)
    for (int k = 1; k < corvex::kCurveParams; ++k)
      params[k] = cp.pairs[static_cast<std::size_t>(k - 1)];
}
// xs, ys hold 1 + the vertex count (at most 1 + 255 entries).
void dntype_PlineGetCpXY(int all, int32_t record, int i, int *kind, double *xs, double *ys, int *n);
// The same of the body of a pline that has control point i; *n is set on every path.
inline void dntype_PlineBodyCpXY(const PlineBody &pl, int all, int i, int *kind, double *xs,
                                 double *ys, int *n) {
  const std::size_t at = static_cast<std::size_t>(i - 1);
  const ControlPoint &cp = pl.cps[at];
  *kind = corvex::curves::KindAt(&pl, i);
  *n = 0;
  xs[0] = xs[1] = cp.x;
  ys[0] = ys[1] = cp.y;
  const int skip = corvex::IsSpiralKind(*kind) ? 3 : 0;
  const int pairs = corvex::curves::PairsAt(&pl, i), have = static_cast<int>(cp.pairs.size() / 2);
  const int vertices = (pairs < have ? pairs : have) - skip;
  if (vertices <= 0)
    return;
  auto vertex = [&](int k, int slot) { // k: 0-based vertex
    const std::size_t p = 2 * static_cast<std::size_t>(skip + k);
    xs[slot] = cp.x + cp.pairs[p];
    ys[slot] = cp.y + cp.pairs[p + 1];
  };
  if (all) {
    for (int k = 0; k < vertices; ++k)
      vertex(k, k + 1);
    *n = vertices;
  } else {
    vertex(0, 1);
    *n = 1;
    if (vertices > 1) {
      vertex(vertices - 1, 2);
      *n = 2;
    }
  }
}
int dntype_IsPlineClosed(int32_t record);
// name: at least 81 bytes, or none.
void dntype_PlineGetHeader(int32_t record, char *name, int *kind, double *begStation,
                           double *elevation);
void dntype_PlineSetHeader(int32_t record, const char *name, int kind, double begStation,
                           double elevation, int32_t *error);
int dntype_GetBegStation(int32_t record, double *out);

// ---- Creating and editing
int32_t dntype_NewPlineRec(int layer, double x1, double y1, double x2, double y2, int32_t *error);
// The same with n plain control points at once, (x, y) at the start of every `stride` values of
// `coords`: the record, or 0 with *error set (a record whose points could not be had stays).
int32_t dntype_NewPlineRecWith(int layer, const double *coords, int stride, int n, int32_t *error);
int dntype_PlineAddCp(int32_t record, int position, double x, double y, int32_t *error);
int dntype_PlineMoveCp(int32_t record, int i, double x, double y, int32_t *error);
int32_t dntype_PlineDeleteCp(int32_t record, int i, int32_t *error);
int dntype_PlineAddCurveCp(int32_t record, int i, int kind, const double params[7], int32_t *error);
// xs[0], ys[0]: the control point; xs[1..n], ys[1..n]: absolute vertices.
int dntype_PlineStoreCurve(int32_t record, int i, int kind, const double params[7], const double *xs,
                           const double *ys, int n, int32_t *error);
void dntype_PlineFreeCurve(int32_t record, int i);
int dntype_PlineRecurveCp(int32_t record, int i, int32_t *error);
int dntype_PlineRecurveAll(int32_t record, int32_t *error);
int dntype_PlineRecurve(int32_t record, int32_t *error);
int dntype_PlineRecurveSplines(int32_t record, int32_t *error);
int dntype_PlineSplineFlag(int mode, int32_t record, int32_t *error);
int dntype_PlineReverse(int32_t record, int first, int last, int32_t *error);
int dntype_DeleteDegeneratePline(int32_t record);

// ---- Geometry
void dntype_PlineExtents(int32_t record, GEO_Rect *extents);
int dntype_PointInPline(int32_t record, double x, double y);
// Appends the vertices of B-spline span i (m per span) to xs, ys from index *n + 1.
void dntype_PlineBsplinePoints(int32_t record, int i, int m, int capacity, double *xs, double *ys,
                               int *n);
void dntype_PlineOverhauserPoints(int32_t record, int i, int m, int capacity, double *xs,
                                  double *ys, int *n);
// Appends the vertices of a Wendrel to xs, ys from index *n + 1 (at most `capacity` in all);
// the vertex numbers where segments start go to breaks (from 0) while there is room.
void dntype_WendrelVertices(const Wendrel *w, const int32_t *counts, const double *steps, int capacity,
                            double *xs, double *ys, int *n, int breakCapacity, int32_t *breaks,
                            int *breakCount);
void dntype_SwapInts(int *a, int *b);
