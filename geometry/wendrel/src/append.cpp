// Growing a polyline at its end: lines, arcs, spirals, parabolas, spline spans, records and
// the curves fitted between two tangents at a PI; deleting runs of segments.
#include <algorithm>
#include <cmath>

#include "wendrel_internal.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Passed as the curve point for lines and spline spans, which have no centre or PI of their own.
const GEO_Point3d kZero{0, 0, 0};

// Callers may pass a null error pointer, so results are stored through this helper.
void setError(int *error, int value) {
  if (error)
    *error = value;
}

// The start node of the segment to append: a new first node at `start`, or the last node
// moved to `start`. Null when memory runs out.
WendrelNode *startNode(Wendrel *w, int32_t startIndex, const GEO_Point3d &start, int *error) {
  // startIndex is used only when this creates the first node. An existing last node keeps its
  // index, so a caller that wants it changed must set it afterwards.
  if (!w->first)
    return WDRL_InsertNodeWendrel(w, nullptr, startIndex, &start, error);
  // Moving the shared node also moves the end of the segment before it, which keeps the polyline
  // connected.
  w->last->point = start;
  return w->last;
}

// Appends the end node after the start node; the start node, or null on failure.
WendrelNode *appendNodes(Wendrel *w, int32_t startIndex, int32_t endIndex, const GEO_Point3d &start,
                         const GEO_Point3d &end, int *error) {
  WendrelNode *s = startNode(w, startIndex, start, error);
  if (!s)
    return nullptr;
  if (!WDRL_InsertNodeWendrel(w, w->last, endIndex, &end, error))
    return nullptr;
  return s;
}

// Tells on which side of the plan line a-b the point p lies, ignoring z. Callers pass start, PI
// and end to get the turn direction, and treat 0 as no turn at all.
int sideOf(const GEO_Point3d &a, const GEO_Point3d &b, const GEO_Point3d &p) {
  GEO_Point pa = wdrl_Plan(a), pb = wdrl_Plan(b), pp = wdrl_Plan(p);
  double d2 = 0;
  int side = 0;
  GEO_Distance2ToLine(&pa, &pb, &pp, &d2, &side);
  return side;
}

double planDistance(const GEO_Point3d &a, const GEO_Point3d &b) {
  GEO_Point pa = wdrl_Plan(a), pb = wdrl_Plan(b);
  return GEO_DistanceLine(&pa, &pb);
}

// Lays out and appends the pieces of a spiral-curve-spiral; false on a memory failure.
bool appendPieces(Wendrel *w, int32_t index, int side, int count, const GEO_Point3d *starts,
                  const GEO_Point3d *pis, const GEO_Point3d *ends, const double *r1,
                  const double *r2, const double *lengths, int *error) {
  for (int i = 0; i < count; ++i) {
    // A piece of no length must be skipped here, because the arc routine reads coinciding ends as
    // a full circle.
    if (wdrl_Coincide(starts[i], ends[i]))
      continue;
    int e = WDRL_OK;
    // Equal radii at both ends mean a circular piece. For such a piece pis[i] is handed over as
    // the arc centre, while for a spiral it is the PI.
    if (std::fabs(r1[i] - r2[i]) < WDRL_TOLERANCE)
      WDRL_AddArcSegmentWendrel(w, side, index, index, index, &starts[i], &pis[i], &ends[i], &r1[i],
                                &e);
    else
      WDRL_AddSpiralSegmentWendrel(w, index, &starts[i], &pis[i], &ends[i], &r1[i], &r2[i],
                                   &lengths[i], &e);
    // The first failure stops the loop; pieces appended before it stay in the polyline.
    if (e != WDRL_OK) {
      setError(error, e);
      return false;
    }
  }
  return true;
}

} // namespace

extern "C" {

void WDRL_AddLineSegmentWendrel(Wendrel *w, int32_t startIndex, int32_t endIndex,
                                const GEO_Point3d *start, const GEO_Point3d *end, int *error) {
  setError(error, WDRL_OK);
  if (!w || !start || !end)
    return;
  WendrelNode *s = appendNodes(w, startIndex, endIndex, *start, *end, error);
  if (!s)
    return;
  double zero = 0;
  // The segment's data is formed on its start node s, and the end node only closes it. Direction 0
  // and curve id -1 go with a segment that has no curve.
  WDRL_FormSegmentWendrel(w, s, WDRL_CLASS_LINE, 0, -1, &kZero, &zero, &zero, &zero, error);
}

void WDRL_AddArcSegmentWendrel(Wendrel *w, int direction, int32_t startIndex, int32_t curveId,
                               int32_t endIndex, const GEO_Point3d *start,
                               const GEO_Point3d *centre, const GEO_Point3d *end,
                               const double *radius, int *error) {
  setError(error, WDRL_OK);
  if (!w || !start || !centre || !end || !radius)
    return;
  WendrelNode *s = appendNodes(w, startIndex, endIndex, *start, *end, error);
  if (!s)
    return;
  GEO_Point ps = wdrl_Plan(*start), pc = wdrl_Plan(*centre), pe = wdrl_Plan(*end);
  // Coinciding start and end points stand for a whole circle, so the angle is set to 360 instead
  // of being measured. The angle is in degrees: 90 with a radius of 100 gives a length of about
  // 157.08.
  double angle = GEO_DuplicatePoint(&ps, &pe) ? 360.0 : GEO_AngleOfArc(direction, &ps, &pc, &pe);
  double length = angle * *radius * kPi / 180.0;
  WDRL_FormSegmentWendrel(w, s, WDRL_CLASS_ARC, direction, curveId, centre, radius, radius, &length,
                          error);
}

void WDRL_AddSpiralSegmentWendrel(Wendrel *w, int32_t index, const GEO_Point3d *start,
                                  const GEO_Point3d *pi, const GEO_Point3d *end,
                                  const double *startRadius, const double *endRadius,
                                  const double *length, int *error) {
  if (!w || !start || !pi || !end || !startRadius || !endRadius || !length)
    return;
  // Returns without touching error. This routine writes error only on failure, so the caller has
  // to initialise it.
  if (wdrl_Coincide(*start, *end))
    return;
  int e = WDRL_OK;
  WendrelNode *s = appendNodes(w, index, index, *start, *end, &e);
  if (s) {
    // When the start is the existing last node, appendNodes leaves its old index in place, so it
    // is set here. Lines and arcs do not do this.
    s->index = index;
    // The direction is not passed in but derived from the side of the start-PI line on which the
    // end lies.
    WDRL_FormSegmentWendrel(w, s, WDRL_CLASS_SPIRAL, sideOf(*start, *pi, *end), index, pi,
                            startRadius, endRadius, length, &e);
  }
  if (e != WDRL_OK)
    setError(error, e);
}

void WDRL_AddParabolaSegmentWendrel(Wendrel *w, int32_t index, const GEO_Point3d *start,
                                    const GEO_Point3d *pi, const GEO_Point3d *end,
                                    const double *tangent1, const double *tangent2, int *error) {
  if (!w || !start || !pi || !end || !tangent1 || !tangent2)
    return;
  if (wdrl_Coincide(*start, *end))
    return;
  int e = WDRL_OK;
  WendrelNode *s = appendNodes(w, index, index, *start, *end, &e);
  if (s) {
    s->index = index;
    // The two tangents take the slots that hold the radii in arcs and spirals, and the length is
    // their sum: 40 and 60 give 100.
    double length = *tangent1 + *tangent2;
    WDRL_FormSegmentWendrel(w, s, WDRL_CLASS_PARABOLA, sideOf(*start, *pi, *end), index, pi,
                            tangent1, tangent2, &length, &e);
  }
  if (e != WDRL_OK)
    setError(error, e);
}

void WDRL_AddOverhauserSplineSegmentWendrel(Wendrel *w, int32_t startIndex, int32_t endIndex,
                                            const GEO_Point3d *start, const GEO_Point3d *end,
                                            int *error) {
  setError(error, WDRL_OK);
  if (!w || !start || !end)
    return;
  WDRL_AddLineSegmentWendrel(w, startIndex, endIndex, start, end, error);
  if ((error && *error != WDRL_OK) || !w->last || !w->last->prev)
    return;
  // This must follow the line call, which forms the segment as a plain line. Both the start node
  // and the end node take the spline class.
  wdrl_SetClass(w->last->prev, WDRL_CLASS_OVERHAUSER);
  wdrl_SetClass(w->last, WDRL_CLASS_OVERHAUSER);
}

void WDRL_AddSegmentWendrel(Wendrel *w, const WendrelSegment *r, int *error) {
  setError(error, WDRL_OK);
  if (!w || !r)
    return;
  int e = WDRL_OK;
  // The meaning of the record's fields depends on the class. curvePoint is the centre of an arc
  // but the PI of a spiral or parabola; value1 and value2 are radii or tangents. Arc and parabola
  // lengths are computed again, so only the spiral uses the stored length. An unknown class
  // appends nothing and reports no error.
  switch (r->segmentClass) {
  case WDRL_CLASS_LINE:
    WDRL_AddLineSegmentWendrel(w, r->startIndex, r->endIndex, &r->start, &r->end, &e);
    break;
  case WDRL_CLASS_ARC:
    WDRL_AddArcSegmentWendrel(w, r->direction, r->startIndex, r->curveId, r->startIndex, &r->start,
                              &r->curvePoint, &r->end, &r->value1, &e);
    break;
  case WDRL_CLASS_SPIRAL:
    WDRL_AddSpiralSegmentWendrel(w, r->startIndex, &r->start, &r->curvePoint, &r->end, &r->value1,
                                 &r->value2, &r->length, &e);
    break;
  case WDRL_CLASS_PARABOLA:
    WDRL_AddParabolaSegmentWendrel(w, r->startIndex, &r->start, &r->curvePoint, &r->end, &r->value1,
                                   &r->value2, &e);
    break;
  case WDRL_CLASS_BSPLINE:
  case WDRL_CLASS_OVERHAUSER: {
    // The span is first appended as a line to get its nodes, then formed again with its spline
    // class.
    WDRL_AddLineSegmentWendrel(w, r->startIndex, r->endIndex, &r->start, &r->end, &e);
    if (e != WDRL_OK || !w->last->prev)
      break;
    WendrelNode *s = w->last->prev;
    double zero = 0;
    WDRL_FormSegmentWendrel(w, s, r->segmentClass, 0, -1, &kZero, &zero, &zero, &zero, &e);
    // An Overhauser span depends on the points beyond its ends, so a new end point changes the
    // span before it, which is formed again. For an Overhauser record this happens only if that
    // segment is already one; for a B-spline record it happens whatever its class.
    WendrelNode *before = s->prev;
    if (e == WDRL_OK && before &&
        (r->segmentClass == WDRL_CLASS_BSPLINE || wdrl_Class(before) == WDRL_CLASS_OVERHAUSER))
      WDRL_FormSegmentWendrel(w, before, r->segmentClass, 0, -1, &kZero, &zero, &zero, &zero, &e);
    break;
  }
  default:
    break;
  }
  setError(error, e);
}

void WDRL_AddArcCurveWendrel(Wendrel *w, int32_t index, const GEO_Point3d *back,
                             const GEO_Point3d *pi, const GEO_Point3d *ahead, int kind,
                             double *radius, double *overrun, int *error) {
  // Any kind other than 1 is ignored, and then neither overrun nor error is written.
  if (!w || !back || !pi || !ahead || !radius || kind != 1)
    return;
  if (overrun)
    *overrun = 0;
  int side = sideOf(*back, *pi, *ahead);
  // Side 0 means back, PI and ahead are in line, so no arc fits. The negated comparison also turns
  // away a NaN radius.
  if (side == 0 || !(*radius >= WDRL_TOLERANCE))
    return;
  GEO_Point pb = wdrl_Plan(*back), pp = wdrl_Plan(*pi), pa = wdrl_Plan(*ahead);
  // The deflection is what the angle at the PI lacks to 180 degrees. Its half-angle tangent links
  // radius and tangent length: tangent = radius * t.
  double delta = 180.0 - std::fabs(GEO_AngleOfArc(0, &pb, &pp, &pa));
  double t = std::tan(delta / 2 * kPi / 180.0);
  // Keeps t away from zero, with its sign, because the radius is later found by dividing by it.
  if (std::fabs(t) < 1e-29)
    t = t < 0 ? -1e-29 : 1e-29;

  double tangent = *radius * t;
  double lb = planDistance(*pi, *back), la = planDistance(*pi, *ahead);
  // The excess is measured before the tangent is cut back. With radius 100, t = 1, lb = 60 and la
  // = 200 the tangent is 100 and the overrun 40; the tangent then becomes 60 and the caller's
  // radius is rewritten to 60.
  double over = std::max(tangent - lb, tangent - la);
  if (overrun)
    *overrun = over > 0 ? over : 0;
  tangent = std::min({tangent, lb, la});
  *radius = tangent / t;

  double zero = 0;
  GEO_Point pc, pt, centre;
  GEO_PointOffsetLine(&pp, &pb, &tangent, &zero, &pc);
  GEO_PointOffsetLine(&pp, &pa, &tangent, &zero, &pt);
  double offset = side * *radius;
  // The centre lies square to the back tangent at the curve's start, one radius away; the sign of
  // side puts it on the inside of the turn.
  GEO_PointOffsetLine(&pc, &pp, &zero, &offset, &centre);
  // Without this return, a curve shrunk to a point would be appended as a full circle.
  if (GEO_DuplicatePoint(&pc, &pt))
    return;
  // The whole arc is laid flat at the height of the PI.
  GEO_Point3d start{pc.x, pc.y, pi->z}, end{pt.x, pt.y, pi->z}, centre3{centre.x, centre.y, pi->z};
  int e = WDRL_OK;
  WDRL_AddArcSegmentWendrel(w, side, index, index, index, &start, &centre3, &end, radius, &e);
  if (e != WDRL_OK)
    setError(error, e);
}

void WDRL_AddSimpleSpiralCurveWendrel(Wendrel *w, double curveDefinition, int32_t index,
                                      const GEO_Point3d *back, const GEO_Point3d *pi,
                                      const GEO_Point3d *ahead, double *lengths, double radius,
                                      double *overrun, int *error) {
  setError(error, WDRL_OK);
  if (!w || !back || !pi || !ahead || !lengths)
    return;
  // A curve definition of practically zero is replaced by -100 before it is used.
  double d = std::fabs(curveDefinition) <= WDRL_TOLERANCE ? -100.0 : curveDefinition;
  int16_t stored = 0;
  // The definition must fit the polyline's 16-bit field. If it does not, the range error is
  // returned before anything is changed or appended.
  if (!wdrl_EncodeCurveDefinition(d, &stored)) {
    setError(error, WDRL_ERROR_RANGE);
    return;
  }
  w->curveDefinition = stored;
  GEO_Point pb = wdrl_Plan(*back), pa = wdrl_Plan(*ahead);
  // Room for at most three pieces; the count is clamped to that before the arrays are read.
  GEO_Point3d starts[3], pis[3], ends[3];
  double r1[3], r2[3], lens[3];
  int side = 0, count = 0;
  double result = GEO_SegmentSimpleSpiralCurve(d, &pb, pi, &pa, lengths, radius, &side, starts, pis,
                                               ends, r1, r2, lens, &count);
  if (overrun)
    *overrun = result;
  appendPieces(w, index, side, std::clamp(count, 0, 3), starts, pis, ends, r1, r2, lens, error);
}

// Works like the simple form but with up to five pieces. The two unnamed int arguments are
// ignored.
void WDRL_AddCompoundSpiralCurveWendrel(Wendrel *w, double curveDefinition, int32_t index,
                                        const GEO_Point3d *back, const GEO_Point3d *pi,
                                        const GEO_Point3d *ahead, int, double *lengths, int,
                                        double *radii, double *share, double *overrun, int *error) {
  setError(error, WDRL_OK);
  if (!w || !back || !pi || !ahead || !lengths || !radii || !share)
    return;
  double d = std::fabs(curveDefinition) <= WDRL_TOLERANCE ? -100.0 : curveDefinition;
  GEO_Point pb = wdrl_Plan(*back), pa = wdrl_Plan(*ahead);
  GEO_Point3d starts[5], pis[5], ends[5];
  double r1[5], r2[5], lens[5];
  int side = 0, count = 0;
  double result = GEO_SegmentCompoundSpiralCurve(d, &pb, pi, &pa, lengths, radii, share, &side,
                                                 starts, pis, ends, r1, r2, lens, &count);
  if (overrun)
    *overrun = result;
  appendPieces(w, index, side, std::clamp(count, 0, 5), starts, pis, ends, r1, r2, lens, error);
}

void WDRL_AddParabolaCurveWendrel(Wendrel *w, int vertical, int32_t index, const GEO_Point3d *back,
                                  const GEO_Point3d *pi, const GEO_Point3d *ahead, double *tangent1,
                                  double *tangent2, double *overrun, int *error) {
  if (overrun)
    *overrun = 0;
  if (!w || !back || !pi || !ahead || !tangent1 || !tangent2)
    return;
  if (sideOf(*back, *pi, *ahead) == 0 || !(*tangent1 >= WDRL_TOLERANCE) ||
      !(*tangent2 >= WDRL_TOLERANCE))
    return;
  // Equality is decided before the tangents are trimmed, so that a symmetrical curve stays
  // symmetrical.
  bool equal = std::fabs(*tangent1 - *tangent2) < WDRL_TOLERANCE;
  double dxb = back->x - pi->x, dyb = back->y - pi->y;
  double dxa = ahead->x - pi->x, dya = ahead->y - pi->y;
  double lb, la;
  if (vertical == 1) {
    // In a vertical curve x runs along the profile, so back and ahead may not lie on the same side
    // of the PI. Lengths are then measured along x alone.
    if ((dxb > 0 && dxa > 0) || (dxb < 0 && dxa < 0))
      return;
    lb = std::fabs(dxb);
    la = std::fabs(dxa);
  } else {
    lb = planDistance(*pi, *back);
    la = planDistance(*pi, *ahead);
  }
  // Both lengths are divisors below, so legs of practically no length are refused.
  if (lb < WDRL_TOLERANCE || la < WDRL_TOLERANCE)
    return;

  double t1 = *tangent1, t2 = *tangent2;
  double over = std::max({t1 - lb, t2 - la, 0.0});
  // Equal tangents shrink together. With 80 and 80 on legs of 100 and 60 both become 60 and the
  // overrun is 20; unequal tangents of 80 and 70 become 80 and 60. The caller's values are
  // rewritten.
  if (equal) {
    t1 = t2 = std::min({t1, lb, la});
  } else {
    t1 = std::min(t1, lb);
    t2 = std::min(t2, la);
  }
  *tangent1 = t1;
  *tangent2 = t2;
  if (overrun)
    *overrun = over;

  GEO_Point3d start{pi->x + t1 / lb * dxb, pi->y + t1 / lb * dyb, pi->z};
  GEO_Point3d end{pi->x + t2 / la * dxa, pi->y + t2 / la * dya, pi->z};
  // For a vertical curve x is set directly from the tangent, while y follows the grade. With the
  // PI at (100, 10), back at (0, 5) and t1 = 40, the start is (60, 8).
  if (vertical == 1) {
    start.x = pi->x + (dxb < 0 ? -t1 : t1);
    end.x = pi->x + (dxa < 0 ? -t2 : t2);
  }
  WDRL_AddParabolaSegmentWendrel(w, index, &start, pi, &end, tangent1, tangent2, error);
}

// Removes the nodes from `from` up to but not including `to`, then closes the gap by moving the
// rest. Returns 1 when done and 0 when nothing was changed.
int WDRL_DeleteSegmentsWendrel(int mode, Wendrel *w, WendrelNode *from, WendrelNode *to) {
  if (!w)
    return 0;
  // A run covering the whole polyline deletes all of it. This comes before the from == to test, so
  // a polyline of a single node is handled here too.
  if (from && from == w->first && to == w->last) {
    WDRL_DeleteWendrel(w);
    return 1;
  }
  if (!from || !to || from == to)
    return 0;
  // `to` must follow `from`; the other order would walk off the end of the list.
  const WendrelNode *n = from;
  while (n && n != to)
    n = n->next;
  if (!n)
    return 0;

  // The shift has to be taken while `from` still exists. From (10, 0) to (25, 5) it is (-15, -5),
  // which brings `to` onto (10, 0).
  GEO_Point3d d{from->point.x - to->point.x, from->point.y - to->point.y,
                from->point.z - to->point.z};
  uint32_t attrs = WDRL_FLAG_ATTR1_MASK | WDRL_FLAG_ATTR2_MASK | WDRL_FLAG_ATTR3_MASK;
  // `to` takes the place of `from`, so it inherits its attribute bits, index and text but keeps
  // its other flags.
  to->flags = (to->flags & ~attrs) | (from->flags & attrs);
  to->index = from->index;
  wdrl_FreeArray(to->text);
  to->text = from->text;
  // The text now belongs to `to`; clearing the pointer keeps it from being released along with
  // `from`.
  from->text = nullptr;

  for (WendrelNode *m = from; m != to;) {
    // The next pointer is read before the node is deleted.
    WendrelNode *next = m->next;
    WDRL_DeleteNodeWendrel(w, m);
    m = next;
  }
  WendrelNode *end = w->last;
  // With mode 0 everything up to the last node is shifted; otherwise the visibility search is
  // given the chance to set a different end.
  if (mode != 0)
    WDRL_FindVisibilityWendrel(w, 0, to, &end);
  WDRL_ShiftWendrel(w, to, end, &d);
  // The segment before `to` now has a different end node, so its extents are computed again, after
  // the shift has settled the position.
  if (to->prev)
    WDRL_ComputeMinmaxSegmentWendrel(w, to->prev);
  return 1;
}

} // extern "C"
