// Record areas.
#include "edit/area.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/runtime/engine.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "edit/polyrec.h"
#include "fenlow.h"

using namespace corvex;

namespace {

constexpr char kModule[] = "area";
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

// Azimuth in degrees clockwise from north, [0, 360).
double Azimuth(double x1, double y1, double x2, double y2) {
  // The x difference goes first in atan2, which makes north 0 and east 90.
  double a = std::atan2(x2 - x1, y2 - y1) / kDegree;
  return a < 0 ? a + 360.0 : a;
}

// Deflection from one azimuth to another, (-180, 180].
double Deflection(double from, double to) {
  // fmod keeps the sign of its argument, so one correction is enough: from 350 to 10 gives -340
  // and then 20.
  double d = std::fmod(to - from, 360.0);
  if (d <= -180.0)
    d += 360.0;
  else if (d > 180.0)
    d -= 360.0;
  return d;
}

double Distance(const AreaElement &a, const AreaElement &b) {
  return std::hypot(b.x - a.x, b.y - a.y);
}

// G against the outline of the list's vertices: true when inside or on it.
bool Inside(int n, const AreaElement *e, double gx, double gy) {
  // Summed over all sides, where an odd total means inside. Centres are skipped, so an arc counts
  // as its chord. No side is added from the last vertex back to the first, so the list must
  // already be closed.
  int crossings = 0;
  const AreaElement *prev = nullptr;
  for (int i = 0; i < n; ++i) {
    if (AreaIsCentre(e[i]))
      continue;
    if (prev) {
      // The points are passed from index 1; index 0 is filler.
      const double xs[3] = {0, prev->x, e[i].x};
      const double ys[3] = {0, prev->y, e[i].y};
      if (GEO_PointInPolysides(&gx, &gy, xs, ys, 2, &crossings) != 0)
        return true;
    }
    prev = &e[i];
  }
  return (crossings & 1) != 0;
}

bool PointXy(int32_t number, double *x, double *y) {
  if (!dntype_PtExists(number))
    return false;
  double z = 0;
  dntype_PtGetXyz(number, x, y, &z);
  return true;
}

// The boundary list of a record: 0, 1 (no area) or 2 (failure).
int BuildList(int32_t record, std::vector<AreaElement> &list) {
  RecordBody *body = rec_GetBody(record);
  // A missing or deleted record counts as having no area, not as a failure.
  if (!body || (rec_GetFlags(record) & flag::kDeleted))
    return 1;
  switch (body->Type()) {
  case BL: {
    auto *bl = static_cast<BlBody *>(body);
    const int n = bl->h.count;
    if (n < 3)
      return 2;
    const uint32_t *words = bl->Points();
    list.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
      AreaElement v;
      if (!PointXy(std::abs(static_cast<int32_t>(words[i])), &v.x, &v.y))
        return 2;
      list.push_back(v);
    }
    // An open boundary gets a closing element, so points 1, 2, 3 give four elements, while 1, 2,
    // 3, 1 is already closed. The separate kind lets area_OfBoundary leave the added side out of
    // the length.
    if (words[0] != words[n - 1])
      list.push_back({kAreaClosing, list[0].x, list[0].y});
    return 0;
  }
  case PLINE: {
    auto *pl = static_cast<PlineBody *>(body);
    if (pl->LineKind() == PLINE_SPLINE)
      return 1;
    const int n = pl->h.count;
    if (n < 3)
      return 2;
    std::size_t reserve = 1;
    // Checks the kinds before anything is built and counts the most elements each can give: one
    // for a point, three for an arc. The extra one is for the closing element.
    for (int i = 0; i < n; ++i) {
      const int kind = pl->codes[static_cast<std::size_t>(i) * 2];
      if (kind != CP_PT && kind != CP_ARC)
        return 2;
      reserve += kind == CP_ARC ? 3 : 1;
    }
    // Resized and not just reserved, because the elements are written by index ahead of the count.
    list.resize(reserve);
    int count = 0;
    for (int i = 1; i <= n; ++i) {
      int kind = 0;
      double xs[3] = {}, ys[3] = {};
      int nv = 0;
      dntype_PlineGetCpXY(0, record, i, &kind, xs, ys, &nv);
      if (kind == CP_ARC && nv == 2) {
        double params[kCurveParams] = {};
        dntype_PlineGetCurveCp(record, i, &kind, params);
        // The centre lies at radius r from the arc's start, square to the line from the PI and on
        // the side of the arc's end. With the PI at (0, 0), start (0, -10), end (10, 0) and r 10,
        // the azimuths are 180 and 90, the turn is -90 and the centre is (10, -10).
        const double r = params[0];
        const double toBc = Azimuth(xs[0], ys[0], xs[1], ys[1]);
        const double toEc = Azimuth(xs[0], ys[0], xs[2], ys[2]);
        const double turn = Deflection(toBc, toEc) >= 0 ? 90.0 : -90.0;
        const double a = (toBc + turn) * kDegree;
        list[static_cast<std::size_t>(count)] = {kAreaVertex, xs[1], ys[1]};
        // Drops the arc's start when it falls on the vertex before it, as when one curve begins
        // where the last ended.
        area_AppendVertex(list.data(), &count);
        list[static_cast<std::size_t>(count++)] = {kAreaCentre, xs[1] + r * std::sin(a),
                                                   ys[1] + r * std::cos(a)};
        list[static_cast<std::size_t>(count++)] = {kAreaVertex, xs[2], ys[2]};
      } else {
        // an arc without its stored span counts as its PI
        list[static_cast<std::size_t>(count)] = {kAreaVertex, xs[0], ys[0]};
        area_AppendVertex(list.data(), &count);
      }
    }
    list.resize(static_cast<std::size_t>(count));
    const AreaElement &first = list.front(), &last = list.back();
    if (std::fabs(last.x - first.x) > 0.0001 || std::fabs(last.y - first.y) > 0.0001)
      list.push_back({kAreaClosing, first.x, first.y});
    return 0;
  }
  case SET: {
    auto *set = static_cast<SetBody *>(body);
    const int n = set->h.count;
    if (n < 1)
      return 2;
    const uint32_t *words = set->Elements();
    list.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
      const int32_t value = dntype_SetElemValue(words[i]);
      AreaElement el;
      if (!PointXy(std::abs(value), &el.x, &el.y))
        return 2;
      // A negative element is an arc centre, and two in a row mark the long way round: 1, -5, -5,
      // 2 becomes a vertex, one long centre and a vertex. The second is skipped and its point is
      // never looked up.
      if (value < 0) {
        el.kind = kAreaCentre;
        if (i + 1 < n && dntype_SetElemValue(words[i + 1]) < 0) {
          el.kind = kAreaCentreLong;
          ++i;
        }
      }
      list.push_back(el);
    }
    if (std::abs(dntype_SetElemValue(words[0])) != std::abs(dntype_SetElemValue(words[n - 1])))
      list.push_back({kAreaClosing, list[0].x, list[0].y});
    return 0;
  }
  default: return 1;
  }
}

} // namespace

// The area is signed, positive when the corners run counter-clockwise: (0, 0), (1, 0), (0, 1)
// gives 0.5.
int area_Triangle(double x1, double y1, double x2, double y2, double x3, double y3,
                  double *area, double centroid[2]) {
  *area = ((y3 - y1) * (x2 - x1) - (x3 - x1) * (y2 - y1)) / 2.0;
  centroid[0] = (x1 + x2 + x3) / 3.0;
  centroid[1] = (y1 + y2 + y3) / 3.0;
  return 0;
}

// The caller first writes the candidate at list[*count]; this only decides whether to count it. A
// rejected one stays beyond the count and is overwritten by the next.
int area_AppendVertex(AreaElement *list, int *count) {
  if (*count < 1) {
    *count = 1;
    return 1;
  }
  const AreaElement &e = list[*count], &prev = list[*count - 1];
  if (std::fabs(e.x - prev.x) <= 0.001 && std::fabs(e.y - prev.y) <= 0.001)
    return 0;
  ++*count;
  return 1;
}

// Returns -1 for counter-clockwise, 1 for clockwise, -2 for a boundary made up by its arcs with
// too few corners to tell, and 0 when there is no area. It slides a window of three vertices along
// the list until a triangle settles the question.
int area_Orientation(int n, const AreaElement *e) {
  if (n == 3 && e[1].kind == kAreaCentreLong)
    return -2;
  // For example one arc closed by its chord: start, centre, end, closing.
  if (n == 4 && (AreaIsCentre(e[1]) || AreaIsCentre(e[2])))
    return -2;
  int window[3] = {-1, -1, -1}; // indices of a, b, c
  int have = 0;
  for (int i = 0; i < n; ++i) {
    if (AreaIsCentre(e[i]))
      continue;
    if (have < 3) {
      window[have++] = i;
    } else {
      window[0] = window[1];
      window[1] = window[2];
      window[2] = i;
    }
    if (have < 3)
      continue;
    const AreaElement &a = e[window[0]], &b = e[window[1]], &c = e[window[2]];
    double t = 0, g[2] = {};
    area_Triangle(a.x, a.y, b.x, b.y, c.x, c.y, &t, g);
    // Corners nearly in line say nothing about the turn. Five elements with a centre can be two
    // arcs between the same two points, whose corners enclose nothing.
    if (std::fabs(t) < 0.001) {
      if (n == 5 && (AreaIsCentre(e[1]) || AreaIsCentre(e[3])))
        return -2;
    } else if (Inside(n, e, g[0], g[1])) {
      // A triangle with its centroid inside turns the way the boundary does. The square from (0,
      // 0) over (10, 0) and (10, 10) gives t 50 with the centroid inside, hence -1.
      return t > 0 ? -1 : 1;
    } else if (window[2] == n - 1) {
      // At the last window the centroid is outside, so the corner bends inwards and the boundary
      // turns against the triangle.
      return t <= 0 ? -1 : 1;
    }
    // drop a: the next vertex shifts the window
  }
  return 0;
}

// An approximation: the centroid of the triangle formed by the arc's two ends and its middle
// point. An arc that ends where it starts is a full circle and gives its centre.
void area_ArcCentroid(int n, const AreaElement *e, double centroid[2]) {
  centroid[0] = centroid[1] = 0;
  if (n < 3 || !AreaIsCentre(e[1]))
    return;
  const AreaElement &s = e[0], &c = e[1], &t = e[2];
  if (Distance(s, t) < 0.0001) {
    centroid[0] = c.x;
    centroid[1] = c.y;
    return;
  }
  const double mx = (s.x + t.x) / 2, my = (s.y + t.y) / 2;
  const double r = Distance(s, c);
  const double h = std::hypot(c.x - mx, c.y - my);
  double az = Azimuth(mx, my, c.x, c.y);
  double d = r + h;
  // From the middle of the chord, the middle of a short arc lies r - h away from the centre, and
  // that of a long one r + h through it.
  if (c.kind != kAreaCentreLong) {
    d = r - h;
    az += 180.0;
  }
  const double qx = mx + d * std::sin(az * kDegree), qy = my + d * std::cos(az * kDegree);
  centroid[0] = (qx + t.x + s.x) / 3.0;
  centroid[1] = (qy + t.y + s.y) / 3.0;
}

// Adds up the polygon of the vertices first, then adds or subtracts the segment between each arc
// and its chord. Returns 1 with zero results when no orientation is found.
int area_OfBoundary(int n, const AreaElement *e, double *area, double *length,
                    double centroid[2]) {
  *area = *length = 0;
  centroid[0] = centroid[1] = 0;
  const int o = n >= 3 ? area_Orientation(n, e) : 0;
  if (o == 0)
    return 1;
  double a = 0;
  if (o == -1 || o == 1) {
    const int m = AreaIsCentre(e[n - 1]) ? n - 1 : n;
    // The fan starts from one end of the list and always runs counter-clockwise, backwards through
    // a clockwise boundary, so its sum comes out positive.
    const AreaElement &p0 = o == -1 ? e[m - 1] : e[0];
    const AreaElement *p = o == -1 ? &e[0] : &e[m - 1];
    double sx = 0, sy = 0;
    const int step = o == -1 ? 1 : -1;
    for (int i = o == -1 ? 1 : m - 2; o == -1 ? i <= m - 2 : i >= 1; i += step) {
      if (AreaIsCentre(e[i]))
        continue;
      const AreaElement &c = e[i];
      const double t = (p->x - p0.x) * (c.y - p0.y) - (p->y - p0.y) * (c.x - p0.x);
      a += t;
      sx += (p->x + c.x) * t;
      sy += (p->y + c.y) * t;
      p = &c;
    }
    // Until it is halved below, a is twice the area. The weighted sums leave out the fan's own
    // corner, which is added here. Arcs do not move this centroid.
    if (a != 0) {
      centroid[0] = (sx / a + p0.x) / 3.0;
      centroid[1] = (sy / a + p0.y) / 3.0;
    }
    a /= 2.0;
  } else {
    area_ArcCentroid(n, e, centroid);
  }
  const int last = e[n - 1].kind == kAreaClosing ? n - 2 : n - 1;
  double previous = 0; // deflection of the previous arc
  for (int i = 0; i < last; ++i) {
    *length += Distance(e[i], e[i + 1]);
    if (AreaIsCentre(e[i]) || !AreaIsCentre(e[i + 1]) || i + 2 >= n)
      continue;
    const AreaElement &s = e[i], &c = e[i + 1], &t = e[i + 2];
    const double r = Distance(c, t);
    double d = Deflection(Azimuth(c.x, c.y, s.x, s.y), Azimuth(c.x, c.y, t.x, t.y));
    // The loop has just added the distance from start to centre, which is one radius; taking r off
    // again leaves the length of the arc.
    const double delta = std::fabs(d) * kDegree;
    *length += delta * r - r;
    double tri = 0, g[2] = {};
    area_Triangle(s.x, s.y, c.x, c.y, t.x, t.y, &tri, g);
    if (180.0 - std::fabs(d) <= 0.0001)
      tri = 0;
    // Sector less triangle: a quarter circle of radius 10 gives 78.54 - 50 = 28.54.
    double seg = delta * r * r / 2.0 - std::fabs(tri);
    const bool longWay = c.kind == kAreaCentreLong;
    if (longWay) {
      // The long way takes the rest of the circle, here 314.16 - 28.54 = 285.62, and the length
      // changes from 15.71 to 47.12.
      seg = kPi * r * r - seg;
      *length += 2 * kPi * r - 2 * delta * r;
      d = d > 0 ? d - 360.0 : d + 360.0;
    }
    double sign = 1;
    if (o == -2) {
      // Without an orientation to go by, an arc is compared with the one before it: the same turn
      // adds its segment, the opposite turn subtracts it.
      if (previous != 0 && ((previous >= 0) != (d >= 0)))
        sign = -1;
    } else {
      if (o == -1)
        sign = tri < 0 ? 1 : -1;
      else
        sign = tri < 0 ? -1 : 1;
      // The long arc bulges to the other side of the chord, so it adds where the short one would
      // subtract.
      if (longWay)
        sign = -sign;
    }
    previous = d;
    a += sign * seg;
    ++i; // past the centre; the loop steps on to the end vertex
  }
  *area = a;
  return 0;
}

// Returns 0 with results, 1 for a record that has no area and 2 for a failure; the outputs are 0
// in the last two cases. The area loses its sign here.
int area_OfRec(int32_t record, double *area, double *length, double *cx, double *cy,
               int32_t *error) {
  *area = *length = *cx = *cy = 0;
  *error = 0;
  try {
    std::vector<AreaElement> list;
    const int built = BuildList(record, list);
    if (built != 0)
      return built;
    double centroid[2] = {};
    if (area_OfBoundary(static_cast<int>(list.size()), list.data(), area, length, centroid) != 0)
      return 2;
    *area = std::fabs(*area);
    *cx = centroid[0];
    *cy = centroid[1];
    return 0;
  } catch (const std::bad_alloc &) {
    *area = *length = *cx = *cy = 0;
    *error = 1;
    host_ReportError(error, nullptr, kModule, __LINE__);
    return 2;
  }
}
