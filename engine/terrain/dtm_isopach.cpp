// The isopach: a thickness model of the second surface over the first, made of points at
// the two surfaces' vertices (plane mode: the first surface a level plane).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/host.h"
#include "core/runtime/settings_groups.h"
#include "edit/polyrec.h"
#include "terrain/dtm.h"
#include "terrain/dtm_isopach.h"
#include "terrain/dtm_volume.h"

using namespace corvex;

namespace {

constexpr int32_t kStopped = 6;

struct Extents {
  double x0 = 9.99e9, y0 = 9.99e9, x1 = -9.99e9, y1 = -9.99e9;
  bool Holds(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// The model's members on the layer (marked by its link) and its hull's extents.
bool Surface(int layer, std::vector<int32_t> *members, Extents *e, int32_t *hull, int32_t *error) {
  dtm_DtmLink(layer, hull, error);
  if (*error)
    return false;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    if (b && b->Type() == POINT && (rec_GetFlags(r) & flag::kBit11) && b->h.layer == layer)
      members->push_back(r);
  }
  Wendrel w{};
  int32_t we = 0;
  dtm_RingToWendrel(*hull, &w, &we);
  if (we) {
    *error = we;
    return false;
  }
  *e = Extents{w.extents.xmin, w.extents.ymin, w.extents.xmax, w.extents.ymax};
  WDRL_DeleteWendrel(&w);
  return true;
}

// Where a boundary crosses itself: the two positions (a pline's control points) or the
// points of the two nodes; false when it does not.
bool CrossesItself(int32_t record, Wendrel *w, int *a, int *b) {
  WendrelNode *n1 = nullptr, *n2 = nullptr;
  if (!WDRL_OverlappingWendrel(w, &n1, &n2))
    return false;
  if (rec_GetType(record) == PLINE) {
    *a = WDRL_CountAtNodeWendrel(w, n1) + 1;
    *b = WDRL_CountAtNodeWendrel(w, n2) + 1;
  } else {
    *a = n1->index;
    *b = n2->index;
  }
  return true;
}

} // namespace

int dtm_ComputeIsopach(int first, int second, int output, int32_t boundary, int negativeColour,
                       int positiveColour, double plane, double *lowest, double *highest,
                       int32_t *error) {
  int32_t dummy = 0;
  if (!error)
    error = &dummy;
  *error = 0;
  *lowest = 9.99e8;
  *highest = -9.99e7;
  dtm_DeleteWorkLayers();
  struct Cleanup {
    Wendrel boundary{};
    TinScratch *scratch = nullptr;
    ~Cleanup() {
      WDRL_DeleteWendrel(&boundary);
      tin_FreeScratch(scratch);
      dtm_DeleteWorkLayers();
    }
  } c;
  WDRL_InitializeWendrel(&c.boundary);
  const bool bounded = boundary > 0;
  if (bounded) {
    int32_t e = 0;
    polyrec_WendrelFromRec(boundary, &c.boundary, &e);
    int a = 0, b = 0;
    if (!e && CrossesItself(boundary, &c.boundary, &a, &b)) {
      char text[96];
      std::snprintf(text, sizeof text, "** Boundary crosses itself between points %d to %d", a, b);
      host_MessageText(-1, text);
      *error = -1;
      return 1;
    }
    if (e) {
      *error = e;
      return 1;
    }
  }
  std::vector<int32_t> secondMembers, firstMembers;
  Extents secondHull, firstHull;
  int32_t secondStart = 0, firstStart = 0;
  if (!Surface(second, &secondMembers, &secondHull, &secondStart, error))
    return 1;
  if (first < 0) {
    // A level plane under the whole second surface, as a triangle of three points.
    const double x0 = secondHull.x0 - 0.0001, y0 = secondHull.y0 - 0.0001;
    const double x1 = secondHull.x1 + 0.0001, y1 = secondHull.y1 + 0.0001;
    const double w = x1 - x0, h = y1 - y0;
    const double corners[3][2] = {{x0 + w / 2, y1 + w / 2}, {x0 - h, y0}, {x1 + h, y0}};
    for (const auto &p : corners) {
      int32_t number = dntype_PtFirstFree();
      dntype_PtPut(first, 0, 0, &number, p[0], p[1], plane, "", error);
      if (*error)
        return 1;
    }
  }
  if (!Surface(first, &firstMembers, &firstHull, &firstStart, error))
    return 1;
  c.scratch = tin_NewScratch(output, dntype_PtFirstFree());
  if (!c.scratch) {
    *error = 1;
    return 1;
  }
  host_StatusText("Generating isopach . . . ");

  auto make = [&](double x, double y) {
    if (host_CheckEscape()) {
      *error = kStopped;
      return;
    }
    const double xy[2] = {x, y};
    int32_t b = 0, t = 0, d = 0, in1 = 0, in2 = 0;
    double z1 = 0, z2 = 0;
    dtm_LocatePoint(xy, &firstStart, &b, &t, &d, &in1, &z1);
    if (!in1)
      return;
    dtm_LocatePoint(xy, &secondStart, &b, &t, &d, &in2, &z2);
    if (!in2)
      return;
    *lowest = std::min({*lowest, z1, z2});
    *highest = std::max({*highest, z1, z2});
    const double thickness = z2 - z1;
    int32_t e = 0;
    const int32_t number = tin_ScratchAddPoint(c.scratch, x, y, thickness, &e);
    if (e) {
      *error = e;
      return;
    }
    if (number > 0)
      if (int32_t *r = rec_PointEntry(number); r && rec_GetBody(*r))
        rec_GetBody(*r)->h.colour = static_cast<uint8_t>(thickness < 0 ? negativeColour : positiveColour);
  };
  // The vertices of either surface inside the boundary and the other surface's hull, in
  // stride order over the record table.
  std::vector<uint8_t> member(static_cast<std::size_t>(rec_HighWater()) + 1, 0);
  for (int32_t r : firstMembers)
    member[static_cast<std::size_t>(r)] |= 1;
  for (int32_t r : secondMembers)
    member[static_cast<std::size_t>(r)] |= 2;
  const LinkGroup &link = settings_Groups()->link;
  const int32_t stride = link.link6 > 0 ? link.link6 : 1;
  const int32_t high = static_cast<int32_t>(member.size()) - 1;
  for (int32_t k = 1; k <= stride && !*error; ++k)
    for (int32_t r = k; r <= high && !*error; r += stride) {
      const uint8_t m = member[static_cast<std::size_t>(r)];
      if (!m)
        continue;
      const auto *p = static_cast<const PointBody *>(rec_GetBody(r));
      if (!((m & 1) && secondHull.Holds(p->x, p->y)) && !((m & 2) && firstHull.Holds(p->x, p->y)))
        continue;
      if (bounded) {
        const GEO_Point at{p->x, p->y};
        if (WDRL_PointInWendrel(&c.boundary, &at) < 0)
          continue;
      }
      make(p->x, p->y);
    }
  return *error ? 1 : 0;
}
