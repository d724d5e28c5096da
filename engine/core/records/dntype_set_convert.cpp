// Set conversions: a Wendrel into sets (with the points it needs) and a set into plines.
#include <algorithm>
#include <cmath>

#include "core/records/curve_records.h"
#include "core/runtime/host.h"
#include "core/records/layer.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "fenlow.h"

using namespace corvex;
using namespace corvex::curves;

namespace {

// The number of the point at a node, or a new point there.
int32_t PointAt(int32_t index, const GEO_Point3d &p, int layer, int32_t *running, int32_t *error) {
  // A positive index is an existing point and is used as it is, so neighbouring segments share it.
  if (index > 0)
    return index;
  int32_t e = 0;
  // The call gets a copy of the running number and may change it; running is updated only after
  // success.
  int32_t number = *running;
  if (!dntype_PtPut(layer, 0, 1, &number, p.x, p.y, p.z, nullptr, &e)) {
    SetError(error, e ? e : 1);
    return 0;
  }
  *running = number;
  return number;
}

constexpr int kSetSplit = 3900;
constexpr int kPlineRoom = 64999;
constexpr double kNudge = 0.00011;

} // namespace

// Walks the segments and builds sets point by point. A gap or the size limit starts another set,
// and the last one finished is returned. pointNumber carries the running point number in and out.
int32_t dntype_WendrelToSet(const Wendrel *w, int layer, int32_t *pointNumber, int32_t *error) {
  if (!w || !w->first)
    return 0;
  int32_t running = pointNumber ? *pointNumber : 1;
  bool closed = WDRL_ClosedWendrel(w) != 0;
  int32_t set = 0, last = 0, firstPoint = 0;
  int32_t e = 0;
  // A set is created on layer 0 and moved to its layer when it is finished, so during building the
  // insertion compares the points' layers with 0.
  auto finish = [&] {
    if (set) {
      rec_SetLayer(set, layer);
      last = set;
    }
    set = 0;
  };
  for (WendrelNode *node = w->first; node && node != w->last && !e; node = node->next) {
    WendrelSegment seg{};
    WDRL_GetSegmentWendrel(w, node, &seg);
    // An invisible segment ends the current set; the next visible one starts another.
    if (!seg.visible) {
      finish();
      continue;
    }
    // The start is needed only for a new set. Otherwise the end of the previous segment is already
    // the last element.
    if (!set) {
      int32_t p = PointAt(seg.startIndex, seg.start, layer, &running, &e);
      if (!p)
        break;
      set = dntype_NewSetRec(0, 1, &p, &e);
      if (!set)
        break;
      firstPoint = p;
    }
    if (seg.segmentClass == WDRL_CLASS_ARC) {
      int32_t c = PointAt(seg.curveId, seg.curvePoint, layer, &running, &e);
      if (!c)
        break;
      dntype_SetAppendPt(set, -c, &e);
      GEO_Point s{seg.start.x, seg.start.y}, en{seg.end.x, seg.end.y}, cp{seg.curvePoint.x, seg.curvePoint.y};
      double d2 = 0;
      int side = 0;
      // The centre's side of the chord tells which way a single curve element would turn. When the
      // segment turns the other way, the centre is added twice. A centre on the chord counts as
      // side 1.
      GEO_Distance2ToLine(&s, &en, &cp, &d2, &side);
      if (side == 0)
        side = 1;
      if (side != seg.direction)
        dntype_SetAppendPt(set, -c, &e); // the long way round
    }
    int32_t end = seg.endIndex;
    if (end <= 0 && closed && node->next == w->last)
      end = firstPoint;
    end = PointAt(end, seg.end, layer, &running, &e);
    if (!end)
      break;
    dntype_SetAppendPt(set, end, &e);
    // Tested after a whole segment, which adds at most three elements, so an arc is not cut apart
    // and a set ends with at most 3903.
    if (dntype_SetCount(set) > kSetSplit) {
      finish();
      // The next set starts in mid-course, so its first point must not serve as the closing point.
      closed = false;
    }
  }
  finish();
  if (pointNumber)
    *pointNumber = running;
  if (e)
    SetError(error, e);
  return last;
}

int32_t dntype_SetToPlines(int32_t record, int32_t *error) {
  SetBody *st = SetOf(record);
  if (!st || st->h.count < 2)
    return 0;
  const int n = st->h.count;
  // An upper estimate made before anything is created: 4 -9 7 counts 1 + 1 + 5 + 1 = 8.
  long estimate = 1;
  for (int i = 0; i < n; ++i)
    estimate += (st->Elements()[i] & kElemCurveBit) ? 5 : 1;
  if (estimate >= kMaxControlPoints) {
    SetError(error, 28);
    return 0;
  }
  const LayerTable *layers = layer_Table();
  const int layer = layers ? layers->currentLayer : 0;
  const double begStation = st->BeginStation() ? *st->BeginStation() : 0.0;
  std::vector<int32_t> values;
  for (int i = 0; i < n; ++i)
    values.push_back(dntype_SetElemValue(st->Elements()[i]));

  int32_t pline = 0, result = 0;
  int32_t e = 0;
  auto startPline = [&](double x1, double y1, double x2, double y2) {
    pline = dntype_NewPlineRec(layer, x1, y1, x2, y2, &e);
    if (!pline)
      return false;
    auto *pl = static_cast<PlineBody *>(rec_GetBody(pline));
    pl->begStation = begStation;
    rec_CopyColorAndLinetype(record, pline);
    result = pline;
    return true;
  };
  // The first and last control points are left out, as they have a neighbour on one side only.
  auto recurveInterior = [&](int32_t r) {
    int count = dntype_PlineCpCount(r);
    for (int i = 2; i < count && !e; ++i)
      dntype_PlineRecurveCp(r, i, &e);
  };
  // Without a current pline the span's start and end create one; otherwise the end is appended.
  auto addEnd = [&](double sx, double sy, double x, double y) {
    if (!pline)
      return startPline(sx, sy, x, y);
    return dntype_PlineAddCp(pline, kMaxControlPoints + 1, x, y, &e) != 0;
  };

  double sx = 0, sy = 0, sz = 0; // the current point (start of the next span)
  dntype_PtGetXyz(values[0], &sx, &sy, &sz);
  int32_t lastEnd = 0; // the last plain element that ended a span
  int curves = 0;
  int32_t centre = 0;
  for (int i = 2; i <= n && !e; ++i) {
    int32_t v = values[static_cast<std::size_t>(i - 1)];
    if (v < 0) {
      centre = -v;
      ++curves;
      continue;
    }
    // A repeated point is skipped for straight spans only. An arc that returns to its start is a
    // full circle.
    if (curves == 0 && lastEnd != 0 && v == lastEnd)
      continue;
    double ex = 0, ey = 0, ez = 0;
    dntype_PtGetXyz(v, &ex, &ey, &ez);
    if (curves == 0) {
      double x = ex, y = ey;
      // Keeps a zero-length span from being added. The next span starts from the true end, so
      // nudges do not add up.
      if (std::fabs(x - sx) <= kSameTol && std::fabs(y - sy) <= kSameTol)
        x += kNudge, y += kNudge;
      if (!addEnd(sx, sy, x, y))
        break;
    } else {
      double cx = 0, cy = 0, cz = 0;
      dntype_PtGetXyz(centre, &cx, &cy, &cz);
      int dir = 0, got = 0;
      double radius = 0, h = 0, length = 0, tx[2], ty[2];
      GEO_ComputeArc(curves > 1 ? 1 : 0, 0.0, 0, &sx, &sy, &cx, &cy, &ex, &ey, &dir, &radius, &h,
                     &length, tx, ty, &got);
      int k = 1;
      // s is half the sweep of one piece: 90 degrees gives one piece with s = 45, 270 gives two
      // with 67.5, and 360 gives four with 45. One piece for a half circle would make s = 90,
      // where the cosine below is 0.
      double s = h / 2;
      if (h >= 359.99 && h <= 360.0) {
        k = 4, s = h / 8;
      } else if ((h >= 179.99 && h <= 180.0) || h > 180.0) {
        k = 2, s = h / 4;
      }
      if (pline && dntype_PlineCpCount(pline) + k + 1 > kPlineRoom) {
        pline = 0; // left as it is; the arc starts a new pline
      }
      // Start and end coincide on a full circle, so the end is added slightly off and moved into
      // place once the arc points are in.
      const bool fullCircle = std::fabs(ex - sx) <= kSameTol && std::fabs(ey - sy) <= kSameTol;
      double x = ex, y = ey;
      if (fullCircle)
        x += kNudge, y += kNudge;
      if (!addEnd(sx, sy, x, y))
        break;
      double az = 0, d = 0;
      GEO_Inverse(&cx, &cy, &sx, &sy, &az, &d);
      // Distance from the centre to where a piece's end tangents meet: radius 10 and s = 45 give
      // about 14.14.
      const double distance = radius / std::cos(s * 0.017453292519943295);
      for (int step = 0; step < k && !e; ++step) {
        // Half a piece before the point and half after it put each point on its piece's bisector;
        // a half circle gets them at 45 and 135 degrees from the start.
        az += s * dir;
        double px = 0, py = 0;
        GEO_Traverse(&cx, &cy, &az, &distance, &px, &py);
        // The end is already the last control point, so inserting at the count puts the new point
        // just before it and keeps the order along the arc.
        int position = dntype_PlineCpCount(pline);
        if (!dntype_PlineAddCp(pline, position, px, py, &e))
          break;
        double params[kCurveParams] = {distance, 0, 0, 0, 0, 0, 0};
        dntype_PlineStoreCurve(pline, position, CP_ARC, params, nullptr, nullptr, 0, &e);
        az += s * dir;
      }
      if (fullCircle && !e)
        dntype_PlineMoveCp(pline, dntype_PlineCpCount(pline), ex, ey, &e);
    }
    sx = ex, sy = ey;
    lastEnd = v;
    curves = 0;
    // A span adds at most five control points, so a pline without room for them is finished here
    // and the next span starts another at the current point.
    if (i < n && pline && dntype_PlineCpCount(pline) + 5 > kPlineRoom && !e) {
      host_StatusText("+");
      recurveInterior(pline);
      pline = 0;
    }
  }
  if (pline && !e)
    recurveInterior(pline);
  if (e) {
    SetError(error, e);
    return 0;
  }
  return result;
}
