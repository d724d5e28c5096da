// Records and Wendrel polylines: building, fitting curves at PIs, writing records back.
#include "edit/polyrec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/records/dntype_text.h"
#include "core/records/views.h"
#include "core/runtime/host.h"
#include "core/records/layer.h"
#include "core/records/plines.h"
#include "core/records/sets.h"
#include "core/runtime/undo.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/runtime/settings.h"

using namespace corvex;

namespace {

// Plan lengths, curve lengths and radii up to about this size count as zero. ChordGrade uses it
// for a vertical chord, OnParabola and OnArc for a missing curve, and RunCurve to tell a spiral
// end with a radius from one that meets a straight.
constexpr double kTol = 0.0001;

// Gives null both for a record without a body and for one of another type, so callers need a
// single test before they read control points.
const PlineBody *PlineOf(int32_t record) {
  const RecordBody *b = rec_GetBody(record);
  if (!b || b->Type() != PLINE)
    return nullptr;
  return static_cast<const PlineBody *>(b);
}

// Kind and stored pair count of control point i (1-based).
int CpKind(const PlineBody &pl, int i) {
  // The codes lie in twos, kind first and pair count second, so control point 3 uses codes[4] and
  // codes[5]. A list too short for the point reads as a plain point with no pairs.
  std::size_t k = static_cast<std::size_t>(i - 1) * 2;
  return k < pl.codes.size() ? static_cast<int>(pl.codes[k]) : static_cast<int>(CP_PT);
}

// The vertex pairs of control point i's span (parameter pairs of spiral kinds skipped).
int VertexCount(const PlineBody &pl, int i, std::size_t *first) {
  std::size_t k = static_cast<std::size_t>(i - 1) * 2;
  int stored = k + 1 < pl.codes.size() ? pl.codes[k + 1] : 0;
  // Spiral kinds keep six parameters in their first three pairs, the same values PlineWendrel
  // copies into params[1] to params[6]. With 8 pairs stored, 5 are vertices and the first of them
  // is pair 3.
  int skip = CpKind(pl, i) >= CP_SPIRAL ? 3 : 0;
  const ControlPoint &c = pl.cps[static_cast<std::size_t>(i - 1)];
  int available = static_cast<int>(c.pairs.size() / 2);
  // The smaller of the two counts keeps VertexPoint inside the pairs even when the stored count is
  // larger than the list. A spiral with fewer than three pairs goes negative here and is returned
  // as 0.
  int n = std::min(stored, available) - skip;
  *first = static_cast<std::size_t>(skip);
  return std::max(n, 0);
}

GEO_Point CpPoint(const PlineBody &pl, int i) {
  const ControlPoint &c = pl.cps[static_cast<std::size_t>(i - 1)];
  return GEO_Point{c.x, c.y};
}

// Pairs are offsets from their control point, not coordinates, so the point has to be added back.
// The control point number counts from 1, the pair from 0.
GEO_Point VertexPoint(const PlineBody &pl, int i, std::size_t pair) {
  const ControlPoint &c = pl.cps[static_cast<std::size_t>(i - 1)];
  return GEO_Point{c.x + c.pairs[pair * 2], c.y + c.pairs[pair * 2 + 1]};
}

// First vertex of control point i's span: the control point itself without curve vertices.
GEO_Point SpanFirst(const PlineBody &pl, int i) {
  std::size_t first = 0;
  return VertexCount(pl, i, &first) > 0 ? VertexPoint(pl, i, first) : CpPoint(pl, i);
}

// The counterpart of SpanFirst at the far end. A spiral with 5 vertices starting at pair 3 ends at
// pair 3 + 5 - 1 = 7.
GEO_Point SpanLast(const PlineBody &pl, int i) {
  std::size_t first = 0;
  int n = VertexCount(pl, i, &first);
  return n > 0 ? VertexPoint(pl, i, first + static_cast<std::size_t>(n) - 1) : CpPoint(pl, i);
}

GEO_Point3d At(const GEO_Point &p, double z) { return GEO_Point3d{p.x, p.y, z}; }

// The foot of p on the line a-b; false when it falls outside the segment.
bool TangentPoint(const GEO_Point &a, const GEO_Point &b, const GEO_Point &p, GEO_Point *foot) {
  double t = 0;
  int where = 0;
  GEO_PointOntoLine(&a, &b, &p, &t, foot, &where);
  return where == 0;
}

} // namespace

int polyrec_ViewExaggerated(int view) { return view_GetProfileFlag(view) ? 1 : 0; }

void polyrec_WendrelAtCp(int32_t pline, int cp, int curveOnly, double *params, Wendrel *w,
                         int32_t *error) {
  polyrec_WendrelAtCpInView(pline, cp, curveOnly, params, w, error,
                            polyrec_ViewExaggerated(rec_View(pline)));
}

// Fits the curve of one control point between the free parts of its two tangents, then adds the
// straight on to where the next span begins, unless curveOnly is set. The fitted radius or lengths
// are written back into params. A wrong record, a cp out of range or a missing tangent point
// leaves w empty with error 0, so callers have to look at w->count as well.
void polyrec_WendrelAtCpInView(int32_t pline, int cp, int curveOnly, double *params, Wendrel *w,
                               int32_t *error, int exaggerated) {
  int err = 0;
  if (error)
    *error = 0;
  if (!w)
    return;
  // Done before the record is looked at, so the early returns below still leave an initialised
  // Wendrel that the caller can walk or delete.
  WDRL_InitializeWendrel(w);
  const PlineBody *pl = PlineOf(pline);
  if (!pl)
    return;
  const int n = static_cast<int>(pl->cps.size());
  if (cp < 1 || cp > n)
    return;
  // Stands in when the caller passes no params. All its values are zero, so a vertical curve or an
  // arc fits nothing and the span becomes a straight line.
  double local[kCurveParamCount] = {};
  double *p = params ? params : local;

  const double z = pl->elevation;
  const GEO_Point pi = CpPoint(*pl, cp);
  const bool hasNext = cp < n;
  // The straight ends at the first curve vertex of the next control point, not at the control
  // point itself; otherwise it would run on along the tangent under the next curve.
  const GEO_Point nextStart = hasNext ? SpanFirst(*pl, cp + 1) : pi;
  int kind = CpKind(*pl, cp);

  GEO_Point back{}, ahead = nextStart;
  if (kind != CP_PT && kind != CP_OVERSPLINE) {
    // A curve needs a tangent on both sides, so the first and last control points are treated as
    // plain whatever kind they store. The same holds below for a PI in line with its neighbours
    // (side 0), where there is no angle to round off.
    bool plain = cp == 1 || cp == n;
    if (!plain) {
      const GEO_Point prev = CpPoint(*pl, cp - 1);
      const GEO_Point next = CpPoint(*pl, cp + 1);
      double d2 = 0;
      int side = 0;
      GEO_Distance2ToLine(&prev, &next, &pi, &d2, &side);
      plain = side == 0;
      if (!plain) {
        // The tangent left for this curve begins at the foot of the previous span's last vertex
        // and ends at the foot of the next span's first vertex. If either foot falls outside its
        // segment, neighbouring curves leave no room and nothing is built.
        if (!TangentPoint(prev, pi, SpanLast(*pl, cp - 1), &back) ||
            !TangentPoint(pi, next, nextStart, &ahead))
          return;
      }
    }
    if (plain)
      kind = CP_PT;
  }

  const GEO_Point3d pi3 = At(pi, z), back3 = At(back, z), ahead3 = At(ahead, z);
  double overrun = 0;
  switch (kind) {
  case CP_VCURVE:
    if (p[0] > 0) {
      // In an exaggerated view the routine works with the length on one side of the PI, while the
      // record holds the whole. A stored 200 goes in as 100 and a fitted 90 comes back as 180.
      // RunCurve doubles in the same way when a Wendrel is written back.
      double t1 = exaggerated ? p[0] / 2 : p[0];
      double t2 = t1;
      WDRL_AddParabolaCurveWendrel(w, exaggerated, cp, &back3, &pi3, &ahead3, &t1, &t2, &overrun,
                                   &err);
      p[0] = exaggerated ? t1 * 2 : t1;
    }
    break;
  case CP_ARC:
    if (p[0] > 0) {
      double radius = p[0];
      WDRL_AddArcCurveWendrel(w, cp, &back3, &pi3, &ahead3, 1, &radius, &overrun, &err);
      p[0] = radius;
    }
    break;
  case CP_OVERSPLINE:
    if (hasNext)
      WDRL_AddOverhauserSplineSegmentWendrel(w, cp, cp, &pi3, &ahead3, &err);
    break;
  case CP_SPIRAL: {
    // Only the two spiral lengths can come back changed; the radius p[0] is passed by value.
    double lengths[2] = {p[1], p[2]};
    WDRL_AddSimpleSpiralCurveWendrel(w, settings_CurveDefinition(), cp, &back3, &pi3, &ahead3, lengths,
                                     p[0], &overrun, &err);
    p[1] = lengths[0];
    p[2] = lengths[1];
    break;
  }
  case CP_SPIRAL2: {
    // Lengths go in the order they are met along the curve, first, middle, last, but the middle
    // one is stored in p[4]. RunCurve fills the same slots, so a change here has to be made there
    // and in the write-back below too.
    double lengths[3] = {p[1], p[4], p[2]};
    double radii[2] = {p[0], p[3]};
    double share = p[5];
    WDRL_AddCompoundSpiralCurveWendrel(w, settings_CurveDefinition(), cp, &back3, &pi3, &ahead3, 3,
                                       lengths, 2, radii, &share, &overrun, &err);
    p[1] = lengths[0];
    p[4] = lengths[1];
    p[2] = lengths[2];
    p[0] = radii[0];
    p[3] = radii[1];
    p[5] = share;
    break;
  }
  default: break;
  }
  if (err) {
    if (error)
      *error = err;
    return;
  }
  if (curveOnly || !hasNext)
    return;
  if (kind == CP_PT || kind == CP_VCURVE || kind == CP_ARC || kind == CP_SPIRAL ||
      kind == CP_SPIRAL2) {
    if (w->count == 0) {
      // a plain point, or a curve that did not fit: the straight line on
      WDRL_AddLineSegmentWendrel(w, cp, cp, &pi3, &ahead3, &err);
    } else {
      // The straight starts where the fitted curve ended. When the curve already reaches the next
      // span no line is added, which would have no length.
      GEO_Point3d last = w->last->point;
      if (!GEO_Duplicate3dPoint(&last, &ahead3))
        WDRL_AddLineSegmentWendrel(w, cp, cp, &last, &ahead3, &err);
    }
  }
  if (err && error)
    *error = err;
}

// ---- Wendrels of records

namespace {

// A record colour of 0 means the colour of its layer. With no layer table, or a layer number
// outside it, the result stays 0.
int RecordColour(const RecordBody &b) {
  if (b.h.colour != 0)
    return b.h.colour;
  const LayerTable *t = layer_Table();
  if (t && b.h.layer >= 0 && static_cast<std::size_t>(b.h.layer) < t->entries.size())
    return t->entries[static_cast<std::size_t>(b.h.layer)].colour;
  return 0;
}

// Appends one segment of a temporary Wendrel by its class, with the element number.
void AppendSegment(Wendrel *w, const Wendrel *from, const WendrelNode *n, int32_t element,
                   int *err) {
  // The segment is read out and added anew, since its nodes belong to the temporary Wendrel that
  // PlineWendrel deletes. The element number replaces the old one, so all parts of one curve carry
  // the number of their control point.
  WendrelSegment s{};
  WDRL_GetSegmentWendrel(from, n, &s);
  switch (s.segmentClass) {
  case WDRL_CLASS_ARC:
    WDRL_AddArcSegmentWendrel(w, s.direction, element, element, element, &s.start,
                              &s.curvePoint, &s.end, &s.value1, err);
    break;
  case WDRL_CLASS_SPIRAL:
    *err = 0;
    WDRL_AddSpiralSegmentWendrel(w, element, &s.start, &s.curvePoint, &s.end, &s.value1,
                                 &s.value2, &s.length, err);
    break;
  case WDRL_CLASS_PARABOLA:
    *err = 0;
    WDRL_AddParabolaSegmentWendrel(w, element, &s.start, &s.curvePoint, &s.end, &s.value1,
                                   &s.value2, err);
    break;
  case WDRL_CLASS_OVERHAUSER:
    WDRL_AddOverhauserSplineSegmentWendrel(w, element, element, &s.start, &s.end, err);
    break;
  default: WDRL_AddLineSegmentWendrel(w, element, element, &s.start, &s.end, err); break;
  }
}

// Walks the spans from control point i to i + 1, so n points give n - 1 spans. Straight spans are
// added directly; curved ones are fitted by polyrec_WendrelAtCp into a temporary Wendrel and
// copied over. Fewer than two points leave w empty without an error.
void PlineWendrel(int32_t record, const PlineBody &pl, Wendrel *w, int *err) {
  const int n = static_cast<int>(pl.cps.size());
  if (n < 2)
    return;
  // For a spline the lines join the bare control points, ignoring kinds and curve vertices, and
  // WDRL_BsplineWendrel works on that polygon once it is complete.
  const bool spline = pl.LineKind() == PLINE_SPLINE;
  const double z = pl.elevation;
  for (int i = 1; i < n && !*err; ++i) {
    const int kind = CpKind(pl, i);
    if (kind == CP_PT || spline) {
      const GEO_Point3d a = At(CpPoint(pl, i), z);
      const GEO_Point3d b = At(spline ? CpPoint(pl, i + 1) : SpanFirst(pl, i + 1), z);
      WDRL_AddLineSegmentWendrel(w, i, i + 1, &a, &b, err);
      continue;
    }
    double params[kCurveParamCount] = {};
    params[0] = pl.cps[static_cast<std::size_t>(i - 1)].param;
    if (kind >= CP_SPIRAL) {
      const std::vector<float> &pairs = pl.cps[static_cast<std::size_t>(i - 1)].pairs;
      // Writes up to params[6], so kCurveParamCount must be at least 7. A short pair list leaves
      // the remaining parameters at zero.
      for (std::size_t k = 0; k < 6 && k < pairs.size(); ++k)
        params[k + 1] = pairs[k];
    }
    Wendrel span{};
    int32_t spanErr = 0;
    polyrec_WendrelAtCp(record, i, 0, params, &span, &spanErr);
    *err = spanErr;
    // w->last is the end node of the last segment, so the node before it is the one that starts
    // that segment. It has to be taken now, before the loop below appends more nodes.
    WendrelNode *before = w->last ? w->last->prev : nullptr;
    const bool lineBefore = before && (before->flags & WDRL_FLAG_CLASS_MASK) == WDRL_CLASS_LINE;
    // A node stands for the segment that starts at it. The last node starts none, so the loop
    // stops in front of it.
    for (const WendrelNode *s = span.first; s && s != span.last && !*err; s = s->next)
      AppendSegment(w, &span, s, i, err);
    if (lineBefore && span.count > 1)
      WDRL_ComputeMinmaxSegmentWendrel(w, before);
    // Reached after a failed append as well, because the outer loop tests the error only on its
    // next pass; the temporary nodes are released either way.
    WDRL_DeleteWendrel(&span);
  }
  if (*err)
    return;
  if (spline)
    WDRL_BsplineWendrel(w, err);
  // Overhauser segments depend on the points before and after them, so they are updated once when
  // the whole chain is in place.
  if (!*err)
    WDRL_UpdateOverhauserSplineWendrel(w, err);
}

// The element word of set element i (1-based).
uint32_t SetWord(SetBody &s, int i) { return s.Elements()[i - 1]; }
// Bit 26 marks an element as an arc centre; the point number sits in the bits of kPointNumberMask
// and bit 27 says whether the segment starting there is drawn.
bool IsCurveElem(uint32_t word) { return (word & (1u << 26)) != 0; }
int32_t ElemPoint(uint32_t word) { return static_cast<int32_t>(word & kPointNumberMask); }

// Returns false and leaves p alone when the number has no stored point, which lets SetWendrel drop
// just the segment that needs it.
bool PointXyz(int32_t number, GEO_Point3d *p) {
  const double *xyz = dntype_PtXyzPtr(number);
  if (!xyz)
    return false;
  *p = GEO_Point3d{xyz[0], xyz[1], xyz[2]};
  return true;
}

// Whether the project draws set segments whose visible bit is clear.
bool ShowAllSetSegments() { return false; }

// Elements run start, centre elements if the segment is an arc, end, and the end is also the start
// of the next segment. One centre element gives an arc turning towards the side its centre lies
// on, more than one the opposite way. A second pass then puts point numbers and visibility on the
// nodes, which PieceToSets reads when the Wendrel is written back.
void SetWendrel(SetBody &s, Wendrel *w, int *err) {
  const int n = s.h.count;
  for (int i = 1; i < n && !*err; ++i) {
    const uint32_t word = SetWord(s, i);
    if (IsCurveElem(word))
      continue; // part of the arc that started before it
    // the arc starting at i: its centre elements and the element that closes it
    int endPos = i + 1;
    // Stops at the last element at the latest, so SetWord stays in range. For start, centre,
    // centre, end at 1 to 4, endPos becomes 4 and centres 2; the centres are skipped when i
    // reaches them.
    while (endPos < n && IsCurveElem(SetWord(s, endPos)))
      ++endPos;
    const int centres = endPos - i - 1;
    GEO_Point3d start{}, end{}, centre{};
    if (!PointXyz(ElemPoint(word), &start) || !PointXyz(ElemPoint(SetWord(s, endPos)), &end))
      continue;
    if (IsCurveElem(SetWord(s, endPos)))
      continue; // the set ends inside an arc
    if (centres == 0) {
      WDRL_AddLineSegmentWendrel(w, i, i + 1, &start, &end, err);
      continue;
    }
    const int centrePos = endPos - 1;
    if (!PointXyz(ElemPoint(SetWord(s, centrePos)), &centre))
      continue;
    const GEO_Point a{start.x, start.y}, b{end.x, end.y}, c{centre.x, centre.y};
    double d2 = 0;
    int side = 0;
    if (centres == 1) {
      if (GEO_DuplicatePoint(&a, &b))
        continue; // start == end around one centre: nothing to draw
      // With one centre, the direction is the side of the chord on which the centre lies. A centre
      // exactly on the chord, a half circle, counts as side 1.
      GEO_Distance2ToLine(&a, &b, &c, &d2, &side);
      if (side == 0)
        side = 1;
    } else {
      // With a repeated centre the test is turned round, which flips the sign. For start (0,0),
      // end (2,0), centre (1,1) the centre is left of the chord, but the end is right of the line
      // from start to centre. A full circle or a half circle gives side 0 and takes -1, the
      // opposite of the single-centre case.
      GEO_Distance2ToLine(&a, &c, &b, &d2, &side);
      if (side == 0)
        side = -1;
    }
    const double radius = GEO_DistanceLine(&c, &a);
    WDRL_AddArcSegmentWendrel(w, side, i, centrePos, endPos, &start, &centre, &end, &radius, err);
  }
  if (*err)
    return;
  // point numbers: the node's second code (negative for a centre), the centre's in the
  // curve data
  const bool showAll = ShowAllSetSegments();
  for (WendrelNode *node = w->first; node; node = node->next) {
    if (node->index >= 1 && node->index <= n) {
      // node->index is the element number given when the segment was added, which is how the node
      // finds its element again. Nodes with an index outside the set keep their code and flags.
      const uint32_t word = SetWord(s, node->index);
      int32_t pt = ElemPoint(word);
      node->code = static_cast<uint32_t>(IsCurveElem(word) ? -pt : pt);
      // The bit belongs to the segment that starts at the node, so the last node, which starts
      // none, is left out. PieceToPlines and PieceToSets later pass over segments without this
      // flag.
      if (!showAll && node != w->last && !(word & (1u << 27)))
        node->flags &= ~WDRL_FLAG_VISIBLE;
    }
    if (node->curve && node->curve->curveId >= 1 && node->curve->curveId <= n)
      node->curve->spare = static_cast<uint32_t>(ElemPoint(SetWord(s, node->curve->curveId)));
  }
}

// The project's clearance around text boxes, in text heights.
double TextClearanceFactor() { return 0.0; }

// Draws the text box as a closed ring of four lines. The corners are turned into a centre and two
// side vectors, the sides are lengthened by the clearance, and the corners are rebuilt around the
// same centre.
void TextWendrel(int32_t record, const TextBody &t, Wendrel *w, int *err) {
  double xs[4] = {}, ys[4] = {};
  dntype_TextBoxCorners(record, xs, ys);
  // box axes: corner 0 -> 1 along the text, 0 -> 3 up
  const double exaggeration = view_GetScale(rec_View(record));
  double cx = (xs[0] + xs[2]) / 2, cy = (ys[0] + ys[2]) / 2;
  // The y parts are divided by the view's exaggeration so that side lengths are true lengths on a
  // turned text; the corners are multiplied back below.
  double ux = xs[1] - xs[0], uy = (ys[1] - ys[0]) / exaggeration;
  double vx = xs[3] - xs[0], vy = (ys[3] - ys[0]) / exaggeration;
  const double wlen = std::hypot(ux, uy), hlen = std::hypot(vx, vy);
  const double grow = 2 * TextClearanceFactor() * t.height;
  // The clearance counts on both ends, hence the 2. With factor 0.5 and height 5, grow is 5 and a
  // box 20 long is scaled by 1.25. A side of practically no length keeps the factor 1, which
  // avoids dividing by zero.
  const double ws = wlen > 1e-12 ? (wlen + grow) / wlen : 1.0;
  const double hs = hlen > 1e-12 ? (hlen + grow) / hlen : 1.0;
  ux *= ws, uy *= ws, vx *= hs, vy *= hs;
  const double z = kNullCoord;
  GEO_Point3d c[5];
  const double sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
  for (int k = 0; k < 4; ++k)
    c[k] = GEO_Point3d{cx + (sx[k] * ux + sy[k] * vx) / 2,
                       cy + (sx[k] * uy + sy[k] * vy) * exaggeration / 2, z};
  c[4] = c[0];
  for (int k = 0; k < 4 && !*err; ++k)
    WDRL_AddLineSegmentWendrel(w, 0, 0, &c[k], &c[k + 1], err);
  for (WendrelNode *node = w->first; node; node = node->next)
    node->flags |= WDRL_FLAG_USER;
}

} // namespace

// Builds the Wendrel by record type; a type without a case here, BL included, gives an empty
// Wendrel and error 0. Node indices are control point or element numbers of the record, and 0 for
// text.
void polyrec_WendrelFromRec(int32_t record, Wendrel *w, int32_t *error) {
  int err = 0;
  if (error)
    *error = 0;
  if (!w)
    return;
  WDRL_InitializeWendrel(w);
  RecordBody *b = rec_GetBody(record);
  if (!b)
    return;
  switch (b->Type()) {
  case PLINE:
    w->color = static_cast<int16_t>(RecordColour(*b));
    PlineWendrel(record, *static_cast<PlineBody *>(b), w, &err);
    break;
  case SET:
    w->color = static_cast<int16_t>(RecordColour(*b));
    SetWendrel(*static_cast<SetBody *>(b), w, &err);
    break;
  case TEXT:
    w->color = static_cast<int16_t>(RecordColour(*b));
    TextWendrel(record, *static_cast<TextBody *>(b), w, &err);
    break;
  default: break;
  }
  if (error)
    *error = err;
}

// Finds the begin station of the record and lets WDRL_StationPlanWendrel number the Wendrel from
// it. Record 0, BL, TEXT and a set without a station begin at 0. Other types, and a record without
// a body, set error 1 and leave both stations unwritten.
void polyrec_StationWendrel(int32_t record, Wendrel *w, int32_t *error, double *beginStation,
                            double *endStation) {
  if (error)
    *error = 0;
  double begin = 0;
  if (record != 0) {
    RecordBody *b = rec_GetBody(record);
    const int type = b ? b->Type() : REC_EMPTY;
    if (type == PLINE) {
      begin = static_cast<PlineBody *>(b)->begStation;
    } else if (type == SET) {
      if (const double *s = static_cast<SetBody *>(b)->BeginStation())
        begin = *s;
    } else if (type != BL && type != TEXT) {
      if (error)
        *error = 1;
      return;
    }
  }
  if (beginStation)
    *beginStation = begin;
  int err = 0;
  // Without a Wendrel the end station equals the begin station, so the call can be used just to
  // read where a record begins.
  double end = w ? WDRL_StationPlanWendrel(w, settings_CurveDefinition(), &begin, &err) : begin;
  if (endStation)
    *endStation = end;
  if (error)
    *error = err;
}

// Returns 0 when stored, 1 when the record is neither a pline nor a set, and -1 when a set could
// not be given room for a station.
int polyrec_PutBeginStation(int32_t record, double station, int32_t *error) {
  RecordBody *b = rec_GetBody(record);
  if (!b || (b->Type() != PLINE && b->Type() != SET))
    return 1;
  undo_SaveBefore(record);
  // The body is fetched again after the undo call, and once more after rec_Modify below, so that
  // no pointer taken before those calls is written through.
  b = rec_GetBody(record);
  if (b->Type() == PLINE) {
    static_cast<PlineBody *>(b)->begStation = station;
    return 0;
  }
  // A pline has a field for its station, while a set may have none; rec_Modify is then asked for
  // one before the value can be stored.
  if (!static_cast<SetBody *>(b)->BeginStation()) {
    b = rec_Modify(record, 33, b->h.count, error);
    if (!b || (error && *error))
      return -1;
  }
  double *s = static_cast<SetBody *>(rec_GetBody(record))->BeginStation();
  if (!s)
    return -1;
  *s = station;
  return 0;
}

// Building comes before stationing, which works on the finished segments. A failure of the first
// step is noticed through error, so pass one if the second step has to be held back.
void polyrec_WendrelOfRec(int32_t record, Wendrel *w, int32_t *error) {
  polyrec_WendrelFromRec(record, w, error);
  if (error && *error)
    return;
  double b = 0, e = 0;
  polyrec_StationWendrel(record, w, error, &b, &e);
}

void polyrec_ExtendWendrel(int32_t record, Wendrel *w, double length, int32_t *error,
                           double *beginStation, double *endStation) {
  double b = 0, e = 0;
  int32_t err = 0;
  polyrec_StationWendrel(record, w, &err, &b, &e);
  // The extension takes both stations by address, and the values reported are what they hold after
  // it. On a stationing error the Wendrel is not extended.
  if (!err && w)
    WDRL_ExtendWendrel(w, length, &b, &e);
  if (beginStation)
    *beginStation = b;
  if (endStation)
    *endStation = e;
  if (error)
    *error = err;
}

// Returns 1 with an array holding one Wendrel for each selected record of the four types, in
// record order. The caller then owns the array and releases it with WDRL_FreeWendrels. Nothing
// selected gives 0 with error 0, a failed build gives 0 with the error set.
int polyrec_SelectedWendrels(int *count, Wendrel **array, int32_t *error) {
  if (count)
    *count = 0;
  if (array)
    *array = nullptr;
  if (error)
    *error = 0;
  if (!count || !array)
    return 0;
  std::vector<int32_t> records;
  const int32_t high = rec_HighWater();
  for (int32_t r = 1; r <= high; ++r) {
    if (!(rec_GetFlags(r) & flag::kSelect1))
      continue;
    const int type = rec_GetType(r);
    if (rec_GetBody(r) && (type == BL || type == PLINE || type == TEXT || type == SET))
      records.push_back(r);
  }
  if (records.empty())
    return 0;
  int err = 0;
  int n = 0;
  Wendrel *out = nullptr;
  WDRL_ReallocWendrels(static_cast<int>(records.size()), &out, &n, &err);
  for (std::size_t k = 0; k < records.size() && !err; ++k) {
    // A BL keeps its place in the array, although nothing is built into it, so the positions still
    // match the list of selected records.
    if (rec_GetType(records[k]) == BL)
      continue;
    int32_t e = 0;
    polyrec_WendrelFromRec(records[k], &out[k], &e);
    err = e;
  }
  // One failure gives up the whole array; count and array then still hold the 0 and null set at
  // the start.
  if (err) {
    WDRL_FreeWendrels(&out, &n);
    if (error)
      *error = err;
    return 0;
  }
  *array = out;
  *count = n;
  return 1;
}

// ---- Profile plines

namespace {
int gGradeSpan = 1; // span the last grade query ended in (all projects)

// Grade of the chord from control point i to i + 1, as rise over run: (0,10) to (100,13) gives
// 0.03. A practically vertical chord sets shortChord and gives 0 instead of dividing by almost
// nothing. i must be less than the number of control points.
double ChordGrade(const PlineBody &pl, int i, bool *shortChord) {
  const ControlPoint &a = pl.cps[static_cast<std::size_t>(i - 1)];
  const ControlPoint &b = pl.cps[static_cast<std::size_t>(i)];
  const double dx = std::fabs(b.x - a.x);
  *shortChord = dx < kTol;
  return *shortChord ? 0.0 : (b.y - a.y) / dx;
}

// On the vertical curve at interior control point k: true with elevation and grade.
bool OnParabola(const PlineBody &pl, int k, double st, double *elev, double *grade) {
  const int n = static_cast<int>(pl.cps.size());
  if (k <= 1 || k >= n || CpKind(pl, k) != CP_VCURVE)
    return false;
  const ControlPoint &pi = pl.cps[static_cast<std::size_t>(k - 1)];
  // The parameter is the whole curve length, half on each side of the PI. The curve at 500 with L
  // = 200 covers stations 400 to 600.
  const double L = pi.param;
  if (L <= kTol || st < pi.x - L / 2 || st > pi.x + L / 2)
    return false;
  bool s1 = false, s2 = false;
  const double g1 = ChordGrade(pl, k - 1, &s1), g2 = ChordGrade(pl, k, &s2);
  const double x0 = pi.x - L / 2;
  // The curve starts half its length back along the incoming grade, and r makes the grade change
  // evenly from g1 to g2. With g1 0.02, g2 -0.03, L 100 and the PI at (500, 50), y0 is 49 and r is
  // -0.00025; at station 500 the elevation is 49 + 1 - 0.625 = 49.375 and the grade -0.005.
  const double y0 = pi.y - g1 * L / 2;
  const double l = std::fabs(st - x0);
  const double r = (g2 - g1) / (2 * L);
  *elev = y0 + g1 * l + r * l * l;
  *grade = g1 + 2 * r * l;
  return true;
}

// On the arc at interior control point k: 1 on it, 0 not in its span, -1 off the circle.
int OnArc(const PlineBody &pl, int k, double st, double *elev, double *grade) {
  const int n = static_cast<int>(pl.cps.size());
  if (k <= 1 || k >= n || CpKind(pl, k) != CP_ARC)
    return 0;
  const ControlPoint &prev = pl.cps[static_cast<std::size_t>(k - 2)];
  const ControlPoint &pi = pl.cps[static_cast<std::size_t>(k - 1)];
  const ControlPoint &next = pl.cps[static_cast<std::size_t>(k)];
  const double R = pi.param;
  if (R <= kTol)
    return 0;
  const double l1 = std::hypot(pi.x - prev.x, pi.y - prev.y);
  const double l2 = std::hypot(next.x - pi.x, next.y - pi.y);
  if (l1 < kTol || l2 < kTol)
    return 0;
  const double u1x = (pi.x - prev.x) / l1, u1y = (pi.y - prev.y) / l1;
  const double u2x = (next.x - pi.x) / l2, u2y = (next.y - pi.y) / l2;
  const double cross = u1x * u2y - u1y * u2x;
  // Rounding can push the product of two unit vectors just past 1, for which acos has no result;
  // hence the clamp.
  const double cosd = std::clamp(u1x * u2x + u1y * u2y, -1.0, 1.0);
  if (std::fabs(cross) < 1e-12)
    return 0;
  const double delta = std::acos(cosd);
  // T is the distance from the PI to each end of the arc along its tangent. For R = 100 and a 90
  // degree turn it is 100 * tan(45 degrees) = 100.
  const double T = R * std::tan(delta / 2);
  const double pcx = pi.x - T * u1x, pcy = pi.y - T * u1y;
  const double ptx = pi.x + T * u2x;
  if (st < std::min(pcx, ptx) || st > std::max(pcx, ptx))
    return 0;
  const double side = cross > 0 ? 1.0 : -1.0; // centre to the left for a left turn
  const double cx = pcx - side * R * u1y, cy = pcy + side * R * u1x;
  // This is the squared height of the circle above or below its centre at the station. For a sag
  // with centre (0,100) and R = 100, station 60 gives 6400, so the elevation is 100 - 80 = 20 and
  // the grade -60 / -80 = 0.75. Close to zero the circle is vertical and the division would fail,
  // so the result is -1.
  const double rem = R * R - (st - cx) * (st - cx);
  if (rem < 1e-8)
    return -1;
  // a left turn (sag) runs below its centre
  const double y = side > 0 ? cy - std::sqrt(rem) : cy + std::sqrt(rem);
  *elev = y;
  *grade = -(st - cx) / (y - cy);
  return 1;
}
} // namespace

// polyrec_GradeAt keeps its span between calls; this makes the next search start at the first one
// again.
void polyrec_ResetGradeSpan() { gGradeSpan = 1; }

// Finds the span holding the station, then tries the curves at its two ends and falls back to the
// chord. Status is 0 for an answer, -1 in front of the first control point, and 1 past the last
// one, for a pline with fewer than two points, or for a span touching an unsupported kind. The
// grade is rise over run.
void polyrec_GradeAt(int32_t pline, double station, double *elevation, double *grade,
                     int *status) {
  double e = 0, g = 0;
  int st = 0;
  const PlineBody *pl = PlineOf(pline);
  const int n = pl ? static_cast<int>(pl->cps.size()) : 0;
  const int layer = pl ? pl->h.layer : 0;
  const int view = rec_View(pline);
  if (n < 2) {
    st = 1;
  } else {
    double x = station, y = 0;
    layer_Xy2World(layer, view, &x, &y);
    // Stations up to 0.02 outside either end are still answered, by running the first or last
    // chord on.
    if (x < pl->cps[0].x - 0.02) {
      st = -1;
    } else if (x > pl->cps[static_cast<std::size_t>(n - 1)].x + 0.02) {
      st = 1;
    } else {
      int &i = gGradeSpan;
      // The kept span may come from another pline or a later station, so it is used only if it
      // exists here and starts at or before x. Queries with rising stations then go on from where
      // the last one ended.
      if (i < 1 || i >= n || pl->cps[static_cast<std::size_t>(i - 1)].x > x)
        i = 1;
      // A station exactly on a control point belongs to the span that starts there. The limit i +
      // 1 < n keeps the last span for the last point, so control point i + 1 exists for the code
      // below.
      while (i + 1 < n && pl->cps[static_cast<std::size_t>(i)].x <= x)
        ++i;
      auto usable = [&](int k) {
        const int kind = CpKind(*pl, k);
        return kind == CP_PT || kind == CP_VCURVE || kind == CP_ARC;
      };
      if (!usable(i) || !usable(i + 1)) {
        st = 1;
      } else {
        int arc = 0;
        // Both ends have to be tried, because the first half of the curve at i + 1 and the second
        // half of the curve at i both reach into span i.
        bool done = OnParabola(*pl, i + 1, x, &e, &g) || OnParabola(*pl, i, x, &e, &g);
        if (!done) {
          arc = OnArc(*pl, i + 1, x, &e, &g);
          if (arc == 0)
            arc = OnArc(*pl, i, x, &e, &g);
          done = arc != 0;
        }
        if (arc == -1) {
          e = 0, g = 0; // the station lies outside the circle
        } else {
          if (!done) {
            bool shortChord = false;
            g = ChordGrade(*pl, i, &shortChord);
            const ControlPoint &a = pl->cps[static_cast<std::size_t>(i - 1)];
            // A vertical chord has no usable grade, so the elevation of its far end is taken.
            e = shortChord ? pl->cps[static_cast<std::size_t>(i)].y : a.y + g * (x - a.x);
          }
          double ex = 0, ey = e;
          layer_World2Xy(layer, view, &ex, &ey);
          e = ey;
        }
      }
    }
  }
  if (elevation)
    *elevation = e;
  if (grade)
    *grade = g;
  if (status)
    *status = st;
}

// Solves the crest or sag formula for the curve length or for the sight distance, whichever
// computeLength selects, and writes just that one; the other is the input and reads as 0 when
// null. Grades are ratios, not percent. It returns 0 without writing anything when the two grades
// are equal.
int polyrec_SightDistance(int computeLength, double gradeIn, double gradeOut, double eye,
                          double object, double headlight, double beamDegrees, double *length,
                          double *sight) {
  const double A = std::fabs(gradeOut - gradeIn);
  if (A < 1e-8)
    return 0;
  const double P = 100 * A;
  double result = 0;
  if (gradeOut <= gradeIn) { // crest
    // K and K2 have the same value in two forms. For eye and object 2 both are 16, and with A =
    // 0.05 a sight distance of 400 needs a length of 0.05 * 160000 / 16 = 500.
    const double K = std::pow(std::sqrt(2 * eye) + std::sqrt(2 * object), 2);
    const double K2 = 2 * std::pow(std::sqrt(eye) + std::sqrt(object), 2);
    if (computeLength) {
      const double S = sight ? *sight : 0;
      result = A * S * S / K;
      // The first formula holds while the curve is at least as long as the sight distance. When
      // its result contradicts that, the formula for a sight line reaching past the curve replaces
      // it. The other three cases are decided in the same way.
      if (result < S)
        result = 2 * S - K2 / A;
    } else {
      const double L = length ? *length : 0;
      result = std::sqrt(L * K / A);
      if (result > L)
        result = (L + K2 / A) / 2;
    }
  } else { // sag
    const double tb = std::tan(beamDegrees * 0.017453292519943295);
    const double h = headlight;
    if (computeLength) {
      const double S = sight ? *sight : 0;
      result = P * S * S / (200 * (h + S * tb));
      if (result < S)
        result = 2 * S - 200 * (h + S * tb) / P;
    } else {
      const double L = length ? *length : 0;
      const double a = 200 * L * tb;
      // The positive root of P * S * S - 200 * L * tb * S - 200 * h * L = 0, which is the length
      // formula above solved for S.
      result = (a + std::sqrt(a * a + 800 * P * h * L)) / (2 * P);
      if (result > L)
        result = (P * L + 200 * h) / (2 * P - 200 * tb);
    }
  }
  int ok = 1;
  // Written as a negation so that a result that is not a number fails too. The value is then
  // stored as 0 and the return value tells it from a real one.
  if (!(result >= 0)) {
    result = 0;
    ok = 0;
  }
  if (computeLength) {
    if (length)
      *length = result;
  } else if (sight) {
    *sight = result;
  }
  return ok;
}

// ---- Wendrels back into records

namespace {

constexpr int kAppend = 65001;       // a control-point position past the limit: appends
constexpr int kSetSplit = 3990;      // a set holding more elements ends before the next segment
// The PI of an arc moves away as the arc grows: T = R * tan(angle / 2) is 3.73 R at 150 degrees
// and has no limit towards 180. Arcs are therefore held to this angle before they become PIs of a
// pline.
constexpr double kLimitArcDegrees = 150.0;

// The settings of one polyrec_WendrelToRec call, handed unchanged to each piece. Without a
// suitable template templ is 0 and sameType false, and view is the current view instead of the
// template's.
struct Target {
  int alwaysNew;
  PolyrecMoveCallback moved;
  int32_t templ;    // 0 none
  bool sameType;    // the template is of the target's very type
  int layer, colour, linetype;
  int view;
};

double Azimuth(const GEO_Point &a, const GEO_Point &b) {
  return GEO_Azimuth(&a.x, &a.y, &b.x, &b.y);
}

// b lies on the straight course from a through b on to c (directions within 1 degree).
bool Straight(const GEO_Point &a, const GEO_Point &b, const GEO_Point &c) {
  // Coinciding points have no direction to compare, so they count as straight; the callers then
  // leave out the extra control point.
  if (GEO_DuplicatePoint(&a, &b) || GEO_DuplicatePoint(&b, &c))
    return true;
  const double az1 = Azimuth(a, b), az2 = Azimuth(b, c);
  return std::fabs(GEO_DeflectionAngle(&az1, &az2)) < 1.0;
}

GEO_Point Plan(const GEO_Point3d &p) { return GEO_Point{p.x, p.y}; }

// New records: the template's view, on bit, group and name, or SELECT2 without one; the
// layer, colour and linetype given.
void ApplyProperties(int32_t record, const Target &t, int32_t *error) {
  rec_SetLayer(record, t.layer);
  rec_SetColorAndLinetype(record, t.colour, t.linetype);
  RecordFlagWord f = rec_GetFlags(record);
  if (!t.templ) {
    rec_SetFlags(record, static_cast<RecordFlagWord>(f | flag::kSelect2));
    return;
  }
  const RecordFlagWord tf = rec_GetFlags(t.templ);
  const RecordFlagWord keep = flag::kViewMask | flag::kOn;
  // Only the view and the on bit come from the template. The remaining flags stay as the new
  // record got them.
  rec_SetFlags(record, static_cast<RecordFlagWord>((f & ~keep) | (tf & keep)));
  RecordBody *b = rec_GetBody(record);
  const RecordBody *tb = rec_GetBody(t.templ);
  b->h.group = tb->h.group;
  b->h.link = tb->h.link;
  char name[kNameMax + 1] = {};
  rec_GetName(tb, name);
  if (name[0])
    rec_PutName(record, name, error);
}

// The point a node stands for: its own number when it carries one (moved or re-stored when
// its coordinates changed), else a matching live point, else a new one.
int32_t NodePointOnce(const WendrelNode *node, const GEO_Point3d &at, const Target &t,
                      int32_t *error) {
  // A code above 0 is the number of a point. SetWendrel stores centres as negative numbers, and
  // those fall through to the search by coordinates.
  const int32_t carried = static_cast<int32_t>(node ? node->code : 0);
  const double xyz[3] = {at.x, at.y, at.z};
  if (carried > 0) {
    const double *stored = dntype_PtXyzPtr(carried);
    if (stored) {
      const GEO_Point3d was{stored[0], stored[1], stored[2]};
      // A node still lying on its own point reuses it even when alwaysNew is set; that setting
      // acts only on nodes without a number of their own.
      if (GEO_Duplicate3dPoint(&was, &at))
        return carried;
      if (t.moved) {
        const int32_t *entry = rec_PointEntry(carried);
        if (entry && *entry) {
          // The undo copy must be taken before the coordinates change, and the callback runs last,
          // when the stored point already has its new position.
          undo_SaveBefore(*entry);
          dntype_PtSetXyz(carried, xyz);
          dntype_PtUnlinkDtm(carried);
          t.moved(carried, at.x, at.y, at.z);
          return carried;
        }
      }
    }
    char name[81] = {};
    double x = 0, y = 0, z = 0;
    int found = 0;
    dntype_PtGet(carried, &x, &y, &z, name, &found);
    int32_t number = carried;
    const int32_t r = dntype_PtPut(t.layer, found ? carried : 0, 0, &number, at.x, at.y, at.z,
                                   found && name[0] ? name : nullptr, error);
    if (!r && error && *error) {
      const int32_t code = *error;
      host_ReportError(&code, nullptr, "polyrec", __LINE__);
    }
    return r ? number : 0;
  }
  int32_t number = 0;
  if (!t.alwaysNew) {
    // The target's own layer is searched first and layer -1 only afterwards, so a match on that
    // layer wins.
    dntype_PtFindAtXyz(t.view, t.layer, xyz, &number);
    if (!number)
      dntype_PtFindAtXyz(t.view, -1, xyz, &number);
    if (number)
      return number;
  }
  const int32_t r = dntype_PtPut(t.layer, 0, 1, &number, at.x, at.y, at.z, nullptr, error);
  if (!r)
    return 0;
  RecordFlagWord f = rec_GetFlags(r);
  // The new point is moved to the target's view by replacing just the view bits.
  rec_SetFlags(r, static_cast<RecordFlagWord>((f & ~flag::kViewMask) |
                                              ((t.view << flag::kViewShift) & flag::kViewMask)));
  return number;
}

// The same; the node keeps the number, so a later segment (or set) reaches the same point.
int32_t NodePoint(WendrelNode *node, const GEO_Point3d &at, const Target &t, int32_t *error) {
  const int32_t number = NodePointOnce(node, at, t, error);
  if (node && number > 0)
    node->code = static_cast<uint32_t>(number);
  return number;
}

// The curve kind and parameters of a curve run from its first node up to (not including)
// `end`.
int RunCurve(const Wendrel *w, const WendrelNode *first, const WendrelNode *end,
             bool exaggerated, double params[kCurveParamCount]) {
  // Slots: 0 and 3 hold the radii of the first and later arc, 1 and 2 the outer spiral lengths, 4
  // the middle spiral, 5 the length of the first arc. Spiral 60, arc of radius 300, spiral 40
  // gives CP_SPIRAL with 300, 60, 40 in slots 0 to 2, and slot 5 is cleared at the end.
  // polyrec_WendrelAtCpInView reads the same slots.
  std::fill(params, params + kCurveParamCount, 0.0);
  int kind = CP_PT;
  bool spiralRun = false;
  int arcs = 0, spirals = 0;
  for (const WendrelNode *n = first; n && n != end; n = n->next) {
    WendrelSegment s{};
    WDRL_GetSegmentWendrel(w, n, &s);
    switch (s.segmentClass) {
    case WDRL_CLASS_ARC:
      if (!spiralRun)
        kind = CP_ARC;
      if (arcs == 0) {
        params[0] = s.value1;
        params[5] = s.length; // share of the first curve, as its arc length
      } else {
        params[3] = s.value1;
      }
      ++arcs;
      break;
    case WDRL_CLASS_SPIRAL: {
      // A radius at both ends means the spiral joins two arcs, which makes the curve a compound
      // one. A later spiral running out to a straight does not change that kind back.
      const bool between = s.value1 >= kTol && s.value2 >= kTol;
      if (between) {
        kind = CP_SPIRAL2;
        params[4] = s.length;
      } else {
        if (kind != CP_SPIRAL2)
          kind = CP_SPIRAL;
        params[spirals == 0 ? 1 : 2] = s.length;
        if (spirals == 0 && arcs == 0)
          spiralRun = true;
        ++spirals;
      }
      break;
    }
    case WDRL_CLASS_PARABOLA:
      kind = CP_VCURVE;
      params[0] = exaggerated ? 2 * s.value1 : s.value1;
      break;
    default: break;
    }
  }
  if (kind == CP_SPIRAL)
    params[5] = 0;
  return kind;
}

// One visible run into plines.
int32_t PieceToPlines(Wendrel *piece, const Target &t, int32_t *error) {
  int32_t pl = 0;
  int32_t last = 0;
  const bool exaggerated = polyrec_ViewExaggerated(t.view) != 0;
  const WendrelNode *runStart = nullptr;
  bool spline = false;
  auto lastCp = [&]() {
    double x = 0, y = 0;
    dntype_PlineGetCp(pl, dntype_PlineCpCount(pl), &x, &y);
    return GEO_Point{x, y};
  };
  auto addCp = [&](const GEO_Point &p) { return dntype_PlineAddCp(pl, kAppend, p.x, p.y, error); };
  // The ends of straight segments, gathered and stored at once as appending them one by one
  // stores them (a template's table rows would have to follow each one, so not with one).
  std::vector<GEO_Point> pending;
  auto addLineCp = [&](const GEO_Point &p) {
    if (t.templ)
      addCp(p);
    else
      pending.push_back(p);
  };
  auto flush = [&]() {
    // Also reached when the pline could not be made or an earlier step failed; the gathered points
    // are then dropped.
    if (pending.empty() || !pl || *error) {
      pending.clear();
      return;
    }
    const int have = dntype_PlineCpCount(pl);
    // At most kMaxControlPoints fit into one pline. The points that do fit are still stored, and
    // the rest is reported with error 28.
    const int take =
        std::min(std::max(kMaxControlPoints - have, 0), static_cast<int>(pending.size()));
    int32_t e = 0;
    auto *body = take > 0 ? static_cast<PlineBody *>(rec_Modify(pl, 8, have + take, &e)) : nullptr;
    if (take > 0 && !body) {
      *error = e ? e : 1;
    } else {
      for (int i = 0; i < take; ++i) {
        const auto at = static_cast<std::size_t>(have + i);
        ControlPoint &cp = body->cps[at];
        cp.x = pending[static_cast<std::size_t>(i)].x;
        cp.y = pending[static_cast<std::size_t>(i)].y;
        cp.param = 0;
        cp.pairs.clear();
        body->codes[2 * at] = CP_PT;
        body->codes[2 * at + 1] = 0;
      }
      if (take < static_cast<int>(pending.size()))
        *error = 28;
    }
    pending.clear();
  };
  auto finish = [&]() {
    flush();
    if (!pl)
      return;
    // A degenerate pline is removed and does not count as made, so last stays 0. For the others
    // the recurve comes after the points and the spline flag are stored, since fitting at a PI
    // needs its neighbours.
    if (dntype_DeleteDegeneratePline(pl)) {
      pl = 0;
      return;
    }
    if (spline)
      dntype_PlineSplineFlag(1, pl, error);
    if (!*error)
      dntype_PlineRecurveAll(pl, error);
    last = pl;
  };
  for (WendrelNode *n = piece->first; n && n != piece->last && !*error; n = n->next) {
    if (!(n->flags & WDRL_FLAG_VISIBLE))
      continue;
    WendrelSegment s{};
    WDRL_GetSegmentWendrel(piece, n, &s);
    if (!pl) {
      pl = dntype_NewPlineRec(t.layer, s.start.x, s.start.y, s.end.x, s.end.y, error);
      if (!pl)
        break;
      // A new pline comes with two points, but the end of the first segment is not always wanted:
      // before a curve the PI takes its place. The second point is removed and the code below adds
      // what is needed.
      dntype_PlineDeleteCp(pl, 2, error);
      if (s.segmentClass == WDRL_CLASS_OVERHAUSER) {
        const double none[kCurveParamCount] = {};
        dntype_PlineStoreCurve(pl, 1, CP_OVERSPLINE, none, nullptr, nullptr, 0, error);
      }
      ApplyProperties(pl, t, error);
      char name[kNameMax + 1] = {};
      int kind = 0;
      double bs = 0, elev = 0;
      dntype_PlineGetHeader(pl, name, &kind, &bs, &elev);
      if (t.templ && t.sameType) {
        double tb = 0, te = 0;
        dntype_PlineGetHeader(t.templ, name, &kind, &tb, &te);
      }
      // Name and kind come from the new pline or from a template of the same type. Station and
      // elevation always come from the first segment, so the template's own values read above are
      // not used.
      dntype_PlineSetHeader(pl, name, kind, s.startStation, s.start.z, error);
    }
    int sc = 0, bc = 0, ec = 0;
    WDRL_ClassifySegmentWendrel(piece, n, &sc, &bc, &ec);
    const bool curve = s.segmentClass == WDRL_CLASS_ARC || s.segmentClass == WDRL_CLASS_SPIRAL ||
                       s.segmentClass == WDRL_CLASS_PARABOLA;
    const bool line =
        !curve && s.segmentClass != WDRL_CLASS_BSPLINE && s.segmentClass != WDRL_CLASS_OVERHAUSER;
    if (!line) {
      // Gathered line ends have to be stored before anything is appended directly, or the control
      // points would get out of order and lastCp would return the wrong one.
      flush();
      if (*error)
        break;
    }
    if (curve) {
      if (!runStart)
        runStart = n;
      if (ec != WDRL_CODE_ARC_LINE && ec != WDRL_CODE_SPIRAL_LINE)
        continue; // the run goes on
      GEO_Point pi{};
      int piErr = 0;
      // Spirals and arcs that follow one another share a single PI, so it is computed for the
      // whole run from its first node to the end of this segment. Without a PI the run is replaced
      // by a straight to its end.
      WDRL_PiOnWendrel(piece, runStart, n->next, &pi, &piErr);
      const GEO_Point start = Plan(runStart->point), end = Plan(s.end);
      if (piErr) {
        addCp(end);
      } else {
        // The start of the curve becomes a control point only where the course bends there. On a
        // straight tangent the line from the last control point to the PI passes through it
        // already.
        if (!Straight(lastCp(), start, pi))
          addCp(start);
        double params[kCurveParamCount] = {};
        const int kind = RunCurve(piece, runStart, n->next, exaggerated, params);
        addCp(pi);
        // The curve is stored on the last control point, so the PI has to be appended first.
        dntype_PlineStoreCurve(pl, dntype_PlineCpCount(pl), kind, params, nullptr, nullptr, 0,
                               error);
        const WendrelNode *after = n->next;
        bool skipEnd = false;
        if (after && after != piece->last && (after->flags & WDRL_FLAG_VISIBLE) &&
            (after->flags & WDRL_FLAG_CLASS_MASK) == WDRL_CLASS_LINE) {
          const GEO_Point beyond = Plan(after->next->point);
          // If the following line goes straight on from the PI through the curve's end, the end
          // lies on the tangent and needs no control point. In all other cases, such as another
          // curve or a hidden segment next, it is added to hold the shape.
          skipEnd = Straight(pi, end, beyond);
        }
        if (!skipEnd)
          addCp(end);
      }
      runStart = nullptr;
      continue;
    }
    runStart = nullptr;
    if (s.segmentClass == WDRL_CLASS_BSPLINE) {
      addCp(Plan(s.end));
      spline = true;
    } else if (s.segmentClass == WDRL_CLASS_OVERHAUSER) {
      addCp(Plan(s.end));
      // The kind belongs to the control point that starts the segment, which after the append is
      // the one before the last.
      const int k = dntype_PlineCpCount(pl) - 1;
      const double none[kCurveParamCount] = {};
      dntype_PlineStoreCurve(pl, k, CP_OVERSPLINE, none, nullptr, nullptr, 0, error);
    } else if (ec == WDRL_CODE_LINE_LINE || ec == WDRL_CODE_ON_LINE) {
      addLineCp(Plan(s.end));
    }
    // a line ending where a curve begins adds nothing: the curve's start comes with its PI
  }
  finish();
  return last;
}

// One visible run into sets (a new set after more than kSetSplit elements).
int32_t PieceToSets(Wendrel *piece, const Target &t, int32_t *error) {
  int32_t set = 0, last = 0, first = 0;
  const bool closed = WDRL_ClosedWendrel(piece) != 0;
  const SetBody *templ = t.templ && t.sameType ? static_cast<const SetBody *>(rec_GetBody(t.templ))
                                               : nullptr;
  // Bits 27 to 30 are copied from the template element with the node's index, which SetWendrel
  // took from the set. Nodes without such an element get just the visible bit.
  auto templateFlags = [&](const WendrelNode *node) -> uint32_t {
    if (!templ || !node || node->index < 1 || node->index > templ->h.count)
      return 1u << 27;
    const uint32_t word = const_cast<SetBody *>(templ)->Elements()[node->index - 1];
    return word & (0xFu << 27);
  };
  auto append = [&](int32_t value, const WendrelNode *node) {
    dntype_SetAppendPt(set, value, error);
    auto *b = static_cast<SetBody *>(rec_GetBody(set));
    if (b && b->h.count > 0) {
      uint32_t &word = b->Elements()[b->h.count - 1];
      word = (word & ~(0xFu << 27)) | templateFlags(node);
    }
  };
  for (WendrelNode *n = piece->first; n && n != piece->last && !*error; n = n->next) {
    if (!(n->flags & WDRL_FLAG_VISIBLE))
      continue;
    WendrelSegment s{};
    WDRL_GetSegmentWendrel(piece, n, &s);
    // Also opens the next set after a split. NodePoint has left the number on the node by then, so
    // the new set starts on the very point where the previous one ended.
    if (!set) {
      int32_t p = NodePoint(n, s.start, t, error);
      if (!p)
        break;
      if (!first)
        first = p;
      set = dntype_NewSetRec(t.layer, 1, &p, error);
      if (!set)
        break;
      ApplyProperties(set, t, error);
      auto *b = static_cast<SetBody *>(rec_GetBody(set));
      b->Elements()[0] = (b->Elements()[0] & ~(0xFu << 27)) | templateFlags(n);
      if (templ && templ->label) {
        b->label = templ->label;
      }
      double station = s.startStation;
      // The template's station is used only when the Wendrel has none of its own. A station of 0
      // is not stored, as a set without one already begins at 0.
      if (templ && const_cast<SetBody *>(templ)->BeginStation() && station == 0)
        station = *const_cast<SetBody *>(templ)->BeginStation();
      if (station != 0) {
        if (!static_cast<SetBody *>(rec_GetBody(set))->BeginStation())
          rec_Modify(set, 32 | 1, 0, error);
        if (double *bs = static_cast<SetBody *>(rec_GetBody(set))->BeginStation())
          *bs = station;
      }
    }
    if (s.segmentClass == WDRL_CLASS_ARC) {
      const int32_t centre = NodePoint(nullptr, s.curvePoint, t, error);
      if (!centre)
        break;
      append(-centre, n);
      const GEO_Point a = Plan(s.start), b = Plan(s.end), c = Plan(s.curvePoint);
      double d2 = 0;
      int side = 0;
      // The centre is written twice when the arc turns away from the side its centre lies on, as
      // SetWendrel expects. A half circle has side 0 and counts as 1, so direction 1 gets one
      // centre and direction -1 two, and both are read back with the same direction.
      GEO_Distance2ToLine(&a, &b, &c, &d2, &side);
      if (side == 0)
        side = 1;
      if (side != s.direction)
        append(-centre, n);
    }
    int32_t end = 0;
    WendrelNode *endNode = n->next;
    // A point number on the end node comes first. Otherwise the last node of a closed chain takes
    // the first point, so that the ring closes on one point instead of two at the same place.
    if (endNode && static_cast<int32_t>(endNode->code) > 0)
      end = NodePoint(endNode, s.end, t, error);
    else if (closed && endNode == piece->last && first)
      end = first;
    else
      end = NodePoint(endNode, s.end, t, error);
    if (!end)
      break;
    append(end, endNode);
    last = set;
    // Tested after a complete segment, so an arc is never divided between two sets. A set can
    // therefore end slightly above kSetSplit.
    if (static_cast<SetBody *>(rec_GetBody(set))->h.count > kSetSplit)
      set = 0;
  }
  return last;
}

} // namespace

// Cuts the Wendrel into pieces and writes them as plines or sets, returning the last record made.
// A Wendrel passed in is deleted here on success and on failure, so the caller must not use its
// nodes afterwards. On an error some records may already have been made.
int32_t polyrec_WendrelToRec(int alwaysNewPoints, PolyrecMoveCallback moved, int explodeMode,
                             int32_t templateRecord, int replace, Wendrel *w, int targetType,
                             int layer, int colour, int linetype, int32_t *error) {
  int32_t err = 0;
  if (error)
    *error = 0;
  if (!w)
    return 0;
  Target t{alwaysNewPoints, moved, 0, false, layer, colour, linetype, view_GetCurrent()};
  const int templType = rec_GetBody(templateRecord) ? rec_GetType(templateRecord) : REC_EMPTY;
  // A pline goes with a pline, while BL and SET can stand in for each other. In a mixed pair
  // sameType is false, so view, name and group are taken over but element flags, label and station
  // are not.
  const bool suits = (targetType == PLINE && templType == PLINE) ||
                     ((targetType == BL || targetType == SET) &&
                      (templType == BL || templType == SET));
  if (suits) {
    t.templ = templateRecord;
    t.sameType = templType == targetType;
    t.view = rec_View(templateRecord);
    // The current view remains the template's view after the call returns.
    view_SetCurrent(t.view);
  } else {
    replace = 0;
  }
  Wendrel *pieces = nullptr;
  int count = 0;
  int explodeErr = 0;
  WDRL_ExplodeWendrel(explodeMode, w, &pieces, &count, &explodeErr);
  if (explodeErr) {
    WDRL_DeleteWendrel(w);
    if (error)
      *error = explodeErr;
    return 0;
  }
  int32_t last = 0;
  for (int k = 0; k < count && !err; ++k) {
    Wendrel *piece = &pieces[k];
    if (piece->count < 2)
      continue;
    if (targetType == PLINE && !t.templ) {
      int e = 0;
      WDRL_LimitArcsWendrel(piece, &kLimitArcDegrees, &e);
      err = e;
    }
    // Both ends of an open piece can carry the same point number although they lie apart. The end
    // would then move or re-store the point the start already uses, so it gives up its number and
    // gets a point by its coordinates.
    if (!WDRL_ClosedWendrel(piece) && piece->first->code != 0 &&
        piece->first->code == piece->last->code)
      piece->last->code = 0;
    int32_t made = 0;
    if (targetType == PLINE) {
      int32_t attr = 0;
      // Read before the new pline is made. Since replace is cleared after the first record, the
      // link goes to that one and not to later pieces.
      if (replace && t.templ)
        attr = dntype_GetAttrLink(rec_GetBody(t.templ));
      made = PieceToPlines(piece, t, &err);
      if (made && attr) { // the attribute link moves to the new pline
        undo_SaveBefore(t.templ);
        dntype_SetAttrLink(rec_GetBody(t.templ), 0);
        dntype_SetAttrLink(rec_GetBody(made), attr);
      }
    } else if (targetType == SET || targetType == BL) {
      made = PieceToSets(piece, t, &err);
    }
    if (made)
      last = made;
    if (replace && made) {
      int32_t e = 0;
      // When this returns 0 the template record's number is the result instead of the new one.
      // Only the first record made can take the template's place; further pieces stay records of
      // their own.
      if (rec_CopyProperties(t.templ, made, &e) == 0)
        last = t.templ;
      replace = 0;
    }
  }
  WDRL_FreeWendrels(&pieces, &count);
  WDRL_DeleteWendrel(w);
  if (error)
    *error = err;
  return last;
}

namespace {

// The pline of the straight run through the n points at (coords[stride * i], coords[stride * i
// + 1]) as PieceToPlines makes it without a template, at elevation z: properties and header
// on a body sized once.
int32_t StraightPline(const double *coords, int stride, int n, double z, int layer, int colour,
                      int linetype, int32_t *error) {
  const Target t{0, nullptr, 0, false, layer, colour, linetype, view_GetCurrent()};
  const int32_t pl = dntype_NewPlineRecWith(layer, coords, stride, n, error);
  if (!pl)
    return 0;
  ApplyProperties(pl, t, error);
  char name[kNameMax + 1] = {};
  int kind = 0;
  double station = 0, elevation = 0;
  // Reads back the name and kind of the new pline, because setting the header writes all four
  // values and only station and elevation are to change.
  dntype_PlineGetHeader(pl, name, &kind, &station, &elevation);
  dntype_PlineSetHeader(pl, name, kind, 0, z, error);
  return pl;
}

} // namespace

int32_t polyrec_PointsToPline(const double *xy, int n, double z, int layer, int colour,
                              int linetype, int32_t *error) {
  int32_t err = 0;
  if (error)
    *error = 0;
  // Too many points are refused outright, with 0 and error 0, whereas polyrec_LinesToPline cuts
  // the list.
  if (!xy || n < 2 || n > kMaxControlPoints)
    return 0;
  const int32_t pl = StraightPline(xy, 2, n, z, layer, colour, linetype, &err);
  // A failure that brought no code of its own is reported as 1, to tell it from refused input.
  if (!pl && !err)
    err = 1;
  if (error)
    *error = err;
  return err ? 0 : pl;
}

// Makes the pline directly from 3D points, at the elevation of the first one. More than
// kMaxControlPoints are cut to that number; the shortened pline is still returned, together with
// error 28, so callers have to check both.
int32_t polyrec_LinesToPline(const double *xyz, int n, int layer, int colour, int linetype,
                             int32_t *error) {
  if (error)
    *error = 0;
  if (!xyz || n < 2)
    return 0;
  // The explode of the Wendrel drops a run whose segments all have no length.
  bool length = false;
  for (int i = 1; i < n && !length; ++i) {
    const auto at = 3 * static_cast<std::size_t>(i);
    const GEO_Point a{xyz[at - 3], xyz[at - 2]}, b{xyz[at], xyz[at + 1]};
    // Only plan coordinates count: (5,5,0) and (5,5,9) have no length, and the call returns 0
    // without an error.
    length = GEO_DuplicatePoint(&a, &b) == 0;
  }
  if (!length)
    return 0;
  int32_t err = 0;
  const int take = std::min(n, kMaxControlPoints);
  int32_t pl = StraightPline(xyz, 3, take, xyz[2], layer, colour, linetype, &err);
  if (pl && take < n && !err)
    err = 28;
  if (pl && dntype_DeleteDegeneratePline(pl))
    pl = 0;
  if (error)
    *error = err;
  return pl;
}
