// Offsets: parallel copies of a polyline by trimming and extending separately offset
// segments, the expansion of a closed polyline, and one segment record as a polyline.
#include <cmath>
#include <vector>

#include "offset_internal.h"
#include "segment_geometry.h"

namespace {

// Serves both as the shortest usable length or radius and as the largest accepted difference
// between unit direction components.
constexpr double kTol = 0.0001;
constexpr double kDegToRad = 0.017453292519943295;

void setError(int *error, int value) {
  if (error)
    *error = value;
}

GEO_Point plan(const GEO_Point3d &p) { return GEO_Point{p.x, p.y}; }

void unitDirection(const GEO_Point3d &a, const GEO_Point3d &b, double *ux, double *uy,
                   double *length) {
  GEO_Point pa = plan(a), pb = plan(b);
  GEO_InverseLine(&pa, &pb, ux, uy, length);
}

// p moved by d along the right-hand normal of the direction (ux, uy).
GEO_Point3d moveRight(const GEO_Point3d &p, double ux, double uy, double d) {
  // Heading north, (0, 1), with d = 2 the point moves 2 to the east. A negative d moves it left,
  // and z is kept.
  return GEO_Point3d{p.x + uy * d, p.y - ux * d, p.z};
}

// These classes are offset by moving their end points along the chord's normal, so they share one
// treatment throughout.
bool isChordClass(int k) {
  return k == WDRL_CLASS_LINE || k == WDRL_CLASS_BSPLINE || k == WDRL_CLASS_OVERHAUSER;
}

double chordLength(const WendrelSegment &s) {
  GEO_Point a = plan(s.start), b = plan(s.end);
  return GEO_DistanceLine(&a, &b);
}

// An arc whose start and end coincide measures 0 degrees but stands for a full circle.
double normalisedAngle(double a) { return std::fabs(a) < 1e-8 ? 360.0 : a; }

// The walk over the source segments.
class OffsetBuilder {
public:
  // Neither polyline is owned. The run rewrites the mark flags of the source nodes.
  OffsetBuilder(Wendrel *source, Wendrel *result, double d, int density)
      : src_(source), out_(result), d_(d), density_(density) {}

  // false on an allocation failure.
  bool run();

private:
  Wendrel *src_;
  Wendrel *out_;
  double d_;
  int density_;
  std::vector<WendrelNode *> nodes_;   // source nodes, first to last
  std::vector<WendrelSegment> rec_;    // source segment records
  std::vector<WendrelSegment> off_;    // the same, offset
  // 1 where the offset chord or radius fell below 0.0001. Indexed like rec_ and off_.
  std::vector<char> degenerate_;
  bool closed_ = false;
  // Set by append and formBy. It lets run() notice a failure even where their return value is not
  // looked at.
  bool failed_ = false;

  int segments() const { return static_cast<int>(rec_.size()); }
  // The mark on a source node means that the segment starting there still takes part. Clearing it
  // drops the segment for good.
  bool marked(int i) const { return (nodes_[i]->flags & WDRL_FLAG_MARK) != 0; }
  void unmark(int i) { wdrl_SetFlag(nodes_[i], WDRL_FLAG_MARK, false); }
  bool usable(int i) const { return !degenerate_[i] && marked(i); }

  WendrelNode *append(const GEO_Point3d &p);
  void removeLast() {
    if (out_->last)
      WDRL_DeleteNodeWendrel(out_, out_->last);
  }
  // Finds where offset segment a meets second. Returns false and leaves p alone when they do not
  // meet.
  bool join(int a, const WendrelSegment &second, GEO_Point3d *p, double z);
  // Forms the segment ending at the result's last node by A's class; false when it ran
  // backwards.
  bool formBy(int a);
  void appendSpiralChords(int a);
  int backUp(int a) const;
};

WendrelNode *OffsetBuilder::append(const GEO_Point3d &p) {
  int e = WDRL_OK;
  WendrelNode *n = WDRL_InsertNodeWendrel(out_, out_->last, -1, &p, &e);
  if (!n)
    failed_ = true;
  return n;
}

bool OffsetBuilder::join(int a, const WendrelSegment &second, GEO_Point3d *p, double z) {
  GEO_Point j{};
  int count = 0;
  // The join is worked out in plan only. The caller supplies the height, taken from the source
  // node at that corner.
  wdrl_JoinPoint(&off_[a], &second, &j, &count);
  if (count < 1)
    return false;
  *p = GEO_Point3d{j.x, j.y, z};
  return true;
}

bool OffsetBuilder::formBy(int a) {
  WendrelNode *end = out_->last;
  WendrelNode *start = end ? end->prev : nullptr;
  // A single node has no segment yet, so there is nothing that could run backwards.
  if (!start)
    return true;
  const WendrelSegment &A = off_[a];
  const GEO_Point3d zero{0, 0, 0};
  const double none = 0;
  int e = WDRL_OK;
  const int k = A.segmentClass;
  // Visibility is taken from the source record of the segment, not from the neighbour it was
  // joined with.
  wdrl_SetVisible(start, rec_[a].visible != 0);
  if (isChordClass(k)) {
    double ux = 0, uy = 0, l = 0, vx = 0, vy = 0, m = 0;
    unitDirection(A.start, A.end, &ux, &uy, &l);
    unitDirection(start->point, end->point, &vx, &vy, &m);
    // Compares the larger component of the direction, as it shows a reversal most clearly. An
    // offset heading east, (1, 0), whose trimmed piece heads west, (-1, 0), differs by 2 and is
    // rejected.
    double diff = std::fabs(ux) >= std::fabs(uy) ? std::fabs(ux - vx) : std::fabs(uy - vy);
    if (diff > kTol)
      return false;
    WDRL_FormSegmentWendrel(out_, start, k, 0, -1, &zero, &none, &none, &none, &e);
  } else if (k == WDRL_CLASS_ARC) {
    GEO_Point s = plan(A.start), c = plan(A.curvePoint), f = plan(A.end), j = plan(end->point),
              p = plan(start->point);
    double azEnd = GEO_AzimuthPolar(&s, &f), azJoin = GEO_AzimuthPolar(&s, &j);
    // Seen from the arc's offset start, the join should lie roughly towards its own end. A turn
    // above 100 degrees puts it behind the start.
    double turn = std::fabs(GEO_AngleBetweenAzimuths(0, &azEnd, &azJoin));
    double angle = normalisedAngle(GEO_AngleOfArc(A.direction, &p, &c, &j));
    double own = normalisedAngle(GEO_AngleOfArc(A.direction, &s, &c, &f));
    // An arc trimmed past its start wraps round to almost a full circle. With its own angle 30 and
    // a trimmed angle of 350, 170 > 30 rejects it, while a trimmed angle of 40 gives -140 and
    // passes.
    if (turn > 100 || angle - 180 > own)
      return false;
    double radius = A.value1;
    double length = angle * radius * kDegToRad;
    WDRL_FormSegmentWendrel(out_, start, WDRL_CLASS_ARC, A.direction, A.curveId, &A.curvePoint,
                            &radius, &radius, &length, &e);
    // WDRL_FormSegmentWendrel has no parameter for this value, so it is carried over by hand.
    if (start->curve)
      start->curve->spare = A.curveSpare;
  } else if (k == WDRL_CLASS_PARABOLA) {
    // Both tangent lengths of the offset curve, from its ends to its moved PI.
    double t1 = 0, t2 = 0, ux = 0, uy = 0;
    unitDirection(start->point, A.curvePoint, &ux, &uy, &t1);
    unitDirection(A.curvePoint, end->point, &ux, &uy, &t2);
    double length = t1 + t2;
    WDRL_FormSegmentWendrel(out_, start, WDRL_CLASS_PARABOLA, A.direction, -1, &A.curvePoint,
                            &t1, &t2, &length, &e);
  } else {
    WDRL_FormSegmentWendrel(out_, start, WDRL_CLASS_LINE, 0, -1, &zero, &none, &none, &none, &e);
  }
  // A forming error goes into failed_ and still returns true. False is reserved for a reversed
  // segment, which run() answers by dropping it and backing up.
  if (e != WDRL_OK)
    failed_ = true;
  return true;
}

// Replaces the offset of a spiral by straight chords. The points are located on the source by
// station and moved along the normal there. The result's last node must already be the start of
// the first chord.
void OffsetBuilder::appendSpiralChords(int a) {
  const WendrelSegment &r = rec_[a];
  // Density 0 gives 20 chords, 1 gives 6 and 4 gives 21.
  const int n = density_ == 0 ? 20 : 5 * density_ + 1;
  for (int i = 1; i <= n && !failed_; ++i) {
    // Counting starts at 1 because the start node exists. With start station 100, length 50 and 20
    // chords, the stations run 102.5, 105 and so on up to 150.
    double station = r.startStation + i * r.length / n;
    GEO_Point3d p{};
    double nx = 0, ny = 0;
    // A station that cannot be located is skipped, so the next chord spans the gap.
    if (!WDRL_LocateStationWendrel(src_, &station, nullptr, nullptr, &p, &nx, &ny))
      continue;
    // Taken before append changes the last node, because the chord is formed from the old last
    // node to the new one.
    WendrelNode *prev = out_->last;
    if (!append(GEO_Point3d{p.x + nx * d_, p.y + ny * d_, p.z}))
      return;
    if (prev) {
      const GEO_Point3d zero{0, 0, 0};
      const double none = 0;
      int e = WDRL_OK;
      wdrl_SetVisible(prev, r.visible != 0);
      WDRL_FormSegmentWendrel(out_, prev, WDRL_CLASS_LINE, 0, -1, &zero, &none, &none, &none, &e);
      if (e != WDRL_OK)
        failed_ = true;
    }
  }
}

// The nearest earlier segment that still takes part, or -1.
int OffsetBuilder::backUp(int a) const {
  for (int i = a - 1; i >= 0; --i)
    if (usable(i))
      return i;
  return -1;
}

// Walks the source with A, the segment being finished, and B, the next one that takes part. The
// join of their offsets ends A and starts B. When that fails, one of them is dropped or a line
// bridges the gap, and the walk may return to an earlier segment.
bool OffsetBuilder::run() {
  for (WendrelNode *n = src_->first; n; n = n->next) {
    wdrl_SetFlag(n, WDRL_FLAG_MARK, true);
    nodes_.push_back(n);
  }
  // Segment i runs from nodes_[i] to nodes_[i + 1], so there is one segment fewer than nodes, and
  // nodes_[m] is the last node.
  const int m = static_cast<int>(nodes_.size()) - 1;
  if (m < 1)
    return true;
  closed_ = wdrl_Closed(src_);
  rec_.resize(static_cast<std::size_t>(m));
  off_.resize(static_cast<std::size_t>(m));
  degenerate_.assign(static_cast<std::size_t>(m), 0);
  for (int i = 0; i < m; ++i) {
    WDRL_GetSegmentWendrel(src_, nodes_[i], &rec_[i]);
    // The unshifted record stays in rec_, because visibility and the spiral chords are read from
    // the source geometry.
    off_[i] = rec_[i];
    int deg = 0;
    wdrl_OffsetSegment(&off_[i], d_, &deg);
    degenerate_[i] = deg ? 1 : 0;
    if (deg)
      unmark(i);
  }

  // Start.
  if (closed_) {
    // A closed result starts where the last and first offsets meet. If they do not meet, no node
    // is made yet and the walk places one at A's own offset start. Only a failed append ends the
    // run here.
    GEO_Point3d p{};
    if (!degenerate_[0] && !degenerate_[m - 1] &&
        join(m - 1, off_[0], &p, nodes_[0]->point.z) && !append(p))
      return false;
  } else if (!degenerate_[0] && !append(off_[0].start)) {
    return false;
  }

  int a = 0;
  int bFrom = 1; // where the search for B starts
  while (a < m && !failed_) {
    if (!usable(a)) {
      ++a;
      bFrom = a + 1;
      continue;
    }
    // B: the next segment that takes part; m stands for the end of the source.
    int b = bFrom;
    // Segments that vanished in the offset cannot be joined, so A is tried with the next one
    // behind them.
    while (b < m && degenerate_[b]) {
      unmark(b);
      ++b;
    }
    GEO_Point3d end{};
    bool found = false;
    bool bIsFirst = false;
    if (b >= m) {
      // The last remaining segment of an open polyline has no partner and keeps its own offset
      // end.
      if (!closed_) {
        end = off_[a].end;
        found = true;
      } else if (degenerate_[0]) {
        // The first segment vanished, so there is nothing to close against. A keeps its own end in
        // plan and takes the height of the last source node.
        end = GEO_Point3d{off_[a].end.x, off_[a].end.y, nodes_[m]->point.z};
        found = true;
      } else {
        // Closes the loop by joining A with the first offset again.
        found = join(a, off_[0], &end, nodes_[m]->point.z);
        bIsFirst = true;
      }
    } else {
      found = join(a, off_[b], &end, nodes_[b]->point.z);
    }
    // Null only when A was ended without a partner. At the end of a closed source, B is the first
    // segment.
    const WendrelSegment *B = b < m ? &off_[b] : (bIsFirst ? &off_[0] : nullptr);

    if (found) {
      if (!out_->first && !append(off_[a].start))
        return false;
      if (!append(end))
        return false;
      if (off_[a].segmentClass == WDRL_CLASS_SPIRAL) {
        // The chords end at the spiral's own offset end, so the join node just appended is taken
        // out first.
        removeLast();
        appendSpiralChords(a);
      } else if (!formBy(a)) {
        // Ran backwards: drop A and join the segment before it with B.
        unmark(a);
        // With segments 0, 1, 2 and A = 1 reversed, the nodes are the start, join 0-1 and join
        // 1-2. Both joins are removed, and segment 0 is then joined directly with 2.
        int back = backUp(a);
        if (back < 0) {
          ++a;
          bFrom = a + 1;
          continue;
        }
        removeLast();
        removeLast();
        // The search resumes at the same B, so the segments between the earlier one and B are not
        // tried again.
        bFrom = b;
        a = back;
        continue;
      }
      a = b;
      bFrom = a + 1;
      continue;
    }

    if (!B) {
      ++a;
      bFrom = a + 1;
      continue;
    }
    // The two offsets do not meet.
    const bool arcs = off_[a].segmentClass == WDRL_CLASS_ARC || B->segmentClass == WDRL_CLASS_ARC;
    // An arc that no longer reaches its neighbour is not dropped. A keeps its own offset end, and
    // a straight line bridges to the start of B.
    if (arcs) {
      if (!out_->first && !append(off_[a].start))
        return false;
      if (!append(off_[a].end))
        return false;
      if (off_[a].segmentClass == WDRL_CLASS_LINE || off_[a].segmentClass == WDRL_CLASS_ARC)
        formBy(a);
      // Remembered before the next append, because the bridging line is formed from this node.
      WendrelNode *aEnd = out_->last;
      if (!append(B->start))
        return false;
      const GEO_Point3d zero{0, 0, 0};
      const double none = 0;
      int e = WDRL_OK;
      WDRL_FormSegmentWendrel(out_, aEnd, WDRL_CLASS_LINE, 0, -1, &zero, &none, &none, &none, &e);
      if (e != WDRL_OK)
        return false;
      a = b;
      bFrom = a + 1;
      continue;
    }
    // Without an arc, the shorter of the two segments gives way. With A 2 long and B 5 long, A is
    // dropped and the segment before it is tried with B.
    if (chordLength(*B) > chordLength(off_[a])) {
      unmark(a);
      int back = backUp(a);
      if (back < 0) {
        ++a;
        bFrom = a + 1;
        continue;
      }
      // Only one node goes here, the start of A. Its end was never appended, unlike in the
      // reversed case above.
      removeLast();
      bFrom = b;
      a = back;
      continue;
    }
    if (b >= m) {
      // The closing join failed: end with A's own offset end.
      if (!out_->first && !append(off_[a].start))
        return false;
      if (!append(off_[a].end))
        return false;
      formBy(a);
      break;
    }
    // B is not longer than A, so B is dropped and A is tried with the segment after it.
    unmark(b);
    bFrom = b + 1;
  }
  if (failed_)
    return false;
  // Spline spans depend on their neighbours: form them again now that all nodes are there.
  int e = WDRL_OK;
  for (WendrelNode *n = out_->first; n && n != out_->last; n = n->next) {
    int k = wdrl_Class(n);
    if (k == WDRL_CLASS_BSPLINE || k == WDRL_CLASS_OVERHAUSER) {
      const GEO_Point3d zero{0, 0, 0};
      const double none = 0;
      WDRL_FormSegmentWendrel(out_, n, k, 0, -1, &zero, &none, &none, &none, &e);
      if (e != WDRL_OK)
        return false;
    }
  }
  // Nodes were appended without refreshing the polyline's extents, so they are computed once at
  // the end.
  WDRL_ComputeMinmaxWendrel(out_);
  return true;
}

} // namespace

void wdrl_OffsetSegment(WendrelSegment *s, double d, int *degenerate) {
  if (degenerate)
    *degenerate = 0;
  if (!s)
    return;
  switch (s->segmentClass) {
  case WDRL_CLASS_LINE:
  case WDRL_CLASS_BSPLINE:
  case WDRL_CLASS_OVERHAUSER: {
    double ux = 0, uy = 0, l = 0;
    unitDirection(s->start, s->end, &ux, &uy, &l);
    // The flag only reports. The end points are still moved, and the caller decides whether to
    // leave the segment out.
    if (l < kTol && degenerate)
      *degenerate = 1;
    s->start = moveRight(s->start, ux, uy, d);
    s->end = moveRight(s->end, ux, uy, d);
    break;
  }
  case WDRL_CLASS_ARC: {
    // With direction +1 and radius 50, moving right by 10 gives radius 40. With direction -1 it
    // gives 60.
    double r = s->value1 - s->direction * d;
    // A negative radius counts as well: offsetting by 60 towards a centre 50 away leaves -10, so
    // the arc has vanished.
    if (r < kTol && degenerate)
      *degenerate = 1;
    GEO_Point c = plan(s->curvePoint);
    // The centre stays fixed and each end slides along its own ray to the new radius, which keeps
    // the arc's angle. Heights are untouched.
    for (GEO_Point3d *p : {&s->start, &s->end}) {
      double ux = 0, uy = 0, l = 0;
      GEO_Point q = plan(*p), to{};
      GEO_InverseLine(&c, &q, &ux, &uy, &l);
      GEO_TraverseLine(&c, &ux, &uy, &r, &to);
      p->x = to.x;
      p->y = to.y;
    }
    s->value1 = r;
    break;
  }
  case WDRL_CLASS_SPIRAL:
  case WDRL_CLASS_PARABOLA: {
    double ux = 0, uy = 0, vx = 0, vy = 0, l = 0;
    unitDirection(s->start, s->curvePoint, &ux, &uy, &l);
    unitDirection(s->curvePoint, s->end, &vx, &vy, &l);
    s->start = moveRight(s->start, ux, uy, d);
    s->end = moveRight(s->end, vx, vy, d);
    GEO_Point o1 = plan(s->start), o2 = plan(s->end), x{};
    double t1 = 0, t2 = 0;
    int parallel = 0;
    // The new PI is where the two shifted tangents meet. For start (0, 0), PI (10, 0), end (10,
    // 10) and d = 2, the tangents become y = -2 and x = 12, so the PI moves to (12, -2).
    GEO_ParametricXLine(&o1, &ux, &uy, &o2, &vx, &vy, &t1, &t2, &x, &parallel);
    // Parallel tangents have no intersection, so the PI is shifted sideways like the ends.
    if (parallel)
      s->curvePoint = moveRight(s->curvePoint, ux, uy, d);
    else {
      s->curvePoint.x = x.x;
      s->curvePoint.y = x.y;
    }
    break;
  }
  default:
    break;
  }
}

extern "C" {

void WDRL_OffsetWendrel(Wendrel *source, Wendrel *result, double distance, int density,
                        int *error) {
  setError(error, WDRL_OK);
  if (!result)
    return;
  // The result is initialised, not freed, so it must not hold nodes when it is passed in.
  WDRL_InitializeWendrel(result);
  if (!source || !source->first)
    return;
  // This changes the source itself, so node pointers the caller holds into it may no longer be
  // valid afterwards.
  WDRL_DeleteZeroLengthSegmentsWendrel(source);
  // The builder's vectors can throw, and an exception must not cross the C interface.
  try {
    OffsetBuilder builder(source, result, distance, density);
    if (!builder.run())
      setError(error, WDRL_ERROR_MEMORY);
  } catch (const std::bad_alloc &) {
    setError(error, WDRL_ERROR_MEMORY);
  }
}

// Offsets a closed polyline outwards whichever way it turns. A null or open source, or one of
// fewer than three nodes, leaves the result empty with WDRL_OK.
void WDRL_ExpandWendrel(Wendrel *source, const double *distance, Wendrel *result, int *error) {
  setError(error, WDRL_OK);
  if (!result)
    return;
  WDRL_InitializeWendrel(result);
  if (!source || !distance || !wdrl_Closed(source) || source->count < 3)
    return;
  GEO_Point3d p{};
  double tx = 0, ty = 1, half = 0.5;
  if (!WDRL_PointOnWendrel(source, source->first, &half, &p, &tx, &ty))
    return;
  GEO_Point from = plan(p), test{};
  // The right-hand normal of (tx, ty). The probe lies 0.0005 to the right of the middle of the
  // first segment.
  double nx = ty, ny = -tx, step = 0.0005;
  GEO_TraverseLine(&from, &nx, &ny, &step, &test);
  // Any answer but -1 means that the interior is on the right, so outwards is left and the
  // distance turns negative. A clockwise square with distance 5 is offset by -5.
  double d = WDRL_PointInWendrel(source, &test) != -1 ? -*distance : *distance;
  WDRL_OffsetWendrel(source, result, d, 0, error);
}

// The return value and status are 0 on every path, so only error tells whether the segment was
// added.
int WDRL_SegmentToWendrel(WendrelSegment *segment, Wendrel *w, int *error, int *status) {
  if (status)
    *status = 0;
  setError(error, WDRL_OK);
  if (!w)
    return 0;
  WDRL_InitializeWendrel(w);
  if (!segment)
    return 0;
  // Overwrites the indexes and curve id in the caller's own record. The chord classes get separate
  // start and end numbers, 1 and 2.
  segment->startIndex = 1;
  segment->curveId = 1;
  segment->endIndex = 1;
  if (isChordClass(segment->segmentClass))
    segment->endIndex = 2;
  WDRL_AddSegmentWendrel(w, segment, error);
  return 0;
}

} // extern "C"
