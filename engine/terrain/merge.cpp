// Merging terrain models: model B whole and model A outside B's hull on one output layer,
// A's breaklines clipped at B's hull.
#include "terrain/merge.h"

#include <string>
#include <vector>

#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "core/runtime/host.h"
#include "drafting/views.h"
#include "edit/polyrec.h"
#include "terrain/dtm.h"
#include "wendrel.h"

using namespace corvex;

namespace {

constexpr const char *kModule = "design";
constexpr uint32_t kNumberBits = 0x3FFFFFFu;

int32_t Fail(int32_t code) {
  HOST_REPORT(&code, nullptr);
  return code;
}

std::vector<int32_t> PointsOf(int layer) {
  std::vector<int32_t> out;
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (RecordBody *b = rec_GetBody(r); b && b->Type() == POINT && b->h.layer == layer &&
                                        !(rec_GetFlags(r) & flag::kDeleted))
      out.push_back(dntype_PtNumberOfRec(r));
  return out;
}

// Even-odd test of (x, y) against the closed polygon.
bool InsidePolygon(const std::vector<GEO_Point> &poly, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const GEO_Point &a = poly[i], &b = poly[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
      in = !in;
  }
  return in;
}

// The Wendrel of a BL or SET record, its nodes numbered with their points.
bool LineWendrel(int32_t record, Wendrel *w) {
  WDRL_InitializeWendrel(w);
  RecordBody *b = rec_GetBody(record);
  int32_t error = 0;
  if (b->Type() == SET) {
    polyrec_WendrelFromRec(record, w, &error);
    return error == 0;
  }
  int32_t previous = 0;
  for (int k = 0; k < b->h.count; ++k) {
    const int32_t p = static_cast<int32_t>(static_cast<uint32_t>(dntype_GetNodePt(record, k)) & kNumberBits);
    if (!dntype_PtExists(p))
      continue;
    if (previous && previous != p) {
      GEO_Point3d s{}, e{};
      dntype_PtGetXyz(previous, &s.x, &s.y, &s.z);
      dntype_PtGetXyz(p, &e.x, &e.y, &e.z);
      int err = 0;
      WDRL_AddLineSegmentWendrel(w, previous, p, &s, &e, &err);
      if (err)
        return false;
    }
    previous = p;
  }
  return true;
}

void SetVisible(WendrelNode *n, bool on) {
  n->flags = on ? n->flags | WDRL_FLAG_VISIBLE : n->flags & ~WDRL_FLAG_VISIBLE;
}

} // namespace

int32_t dtm_MergeDtm(int view, int layerA, int layerB, int outputLayer, int32_t startB) {
  view_SetCurrent(view);
  int32_t hullA = 0, hullB = 0, error = 0;
  for (int layer : {layerA, layerB}) {
    dtm_DtmLink(layer, layer == layerA ? &hullA : &hullB, &error);
    if (error)
      return Fail(error);
  }
  if (dntype_PtExists(startB) && dntype_PtGetLayer(startB) == layerB && dntype_PtIsEdge(startB))
    hullB = startB;
  // Step 1: B's hull.
  Wendrel hull;
  WDRL_InitializeWendrel(&hull);
  dtm_RingToWendrel(hullB, &hull, &error);
  if (error)
    return Fail(error);
  std::vector<GEO_Point> polygon;
  for (const WendrelNode *n = hull.first; n; n = n->next)
    polygon.push_back({n->point.x, n->point.y});
  // Step 2: the copies, remembered in the originals' reference words.
  std::vector<int32_t> originals;
  auto copy = [&](int32_t p) {
    double x = 0, y = 0, z = 0;
    dntype_PtGetXyz(p, &x, &y, &z);
    char name[256] = {};
    int found = 0;
    dntype_PtGet(p, &x, &y, &z, name, &found);
    int32_t number = 1;
    if (!dntype_PtPut(outputLayer, 0, 1, &number, x, y, z, name, &error))
      return false;
    dntype_PtSetFlags(p, static_cast<uint32_t>(number));
    originals.push_back(p);
    return true;
  };
  const std::vector<int32_t> pointsB = PointsOf(layerB), pointsA = PointsOf(layerA);
  for (const auto *list : {&pointsA, &pointsB})
    for (int32_t p : *list)
      dntype_PtSetFlags(p, 0);
  bool ok = true;
  for (int32_t p : pointsB)
    ok = ok && copy(p);
  for (int32_t p : pointsA) {
    if (!ok)
      break;
    double x = 0, y = 0, z = 0;
    dntype_PtGetXyz(p, &x, &y, &z);
    if (!InsidePolygon(polygon, x, y))
      ok = copy(p);
  }
  // Step 3: the lines of both models as new sets on the output layer.
  std::vector<int32_t> lines;
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (RecordBody *b = rec_GetBody(r); b && (b->Type() == BL || b->Type() == SET) &&
                                        (b->h.layer == layerA || b->h.layer == layerB) &&
                                        !(rec_GetFlags(r) & flag::kDeleted))
      lines.push_back(r);
  for (int32_t r : lines) {
    if (!ok)
      break;
    const bool fromA = rec_GetBody(r)->h.layer == layerA;
    Wendrel w;
    if (!LineWendrel(r, &w)) {
      WDRL_DeleteWendrel(&w);
      error = 1;
      ok = false;
      break;
    }
    for (WendrelNode *n = w.first; n && n->next; n = n->next)
      if (n->index > 0 && n->next->index > 0 && !dntype_PtFindLink(n->index, n->next->index))
        SetVisible(n, false);
    if (fromA) {
      int hidden = 0, e = 0;
      WendrelNode *unsupported = nullptr;
      WDRL_HideWendrel(&hull, &w, 1, &hidden, &unsupported, &e);
      if (e) {
        WDRL_DeleteWendrel(&w);
        error = 1;
        ok = false;
        break;
      }
    }
    int32_t start = hullB;
    for (WendrelNode *n = w.first; n; n = n->next) {
      if (n->index > 0 && dntype_PtExists(n->index)) {
        n->index = static_cast<int32_t>(dntype_PtGetFlags(n->index));
        if (n->index <= 0) { // a point left out: its segments go
          SetVisible(n, false);
          if (n->prev)
            SetVisible(n->prev, false);
        }
        continue;
      }
      // A node the clipping made: on B.
      const double xy[2] = {n->point.x, n->point.y};
      int32_t second = 0, third = 0, duplicate = 0, inside = 0;
      double z = 0;
      dtm_LocatePoint(xy, &start, &second, &third, &duplicate, &inside, &z);
      if (duplicate && inside) {
        n->index = static_cast<int32_t>(dntype_PtGetFlags(start));
      } else {
        if (!inside)
          SetVisible(n, false);
        if (z > -9.99e29)
          n->point.z = z;
        n->index = -1;
      }
    }
    int32_t running = 1;
    dntype_WendrelToSet(&w, outputLayer, &running, &error);
    WDRL_DeleteWendrel(&w);
    ok = error == 0;
  }
  WDRL_DeleteWendrel(&hull);
  for (int32_t p : originals)
    dntype_PtSetFlags(p, 0);
  return ok ? 0 : Fail(error ? error : 1);
}
