// Merging terrain models: model B whole and model A outside B's hull on one output layer,
// A's breaklines clipped at B's hull.
#include "terrain/merge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "core/runtime/host.h"
#include "core/runtime/settings_groups.h"
#include "core/records/views.h"
#include "edit/polyrec.h"
#include "terrain/dtm.h"
#include "wendrel.h"

using namespace corvex;

namespace {

// Combines two linked terrain models, either by copying both to an output layer with B ruling
// inside its hull, or by trimming and bending both to meet along a match line. Both entry points
// link the two layers first and work from the hull points this gives them. The merge keeps its map
// from old to new points in the points' own reference words. The edge match drapes the line before
// it changes anything, then clips, relinks, adjusts and adds the shared points, in that order.
constexpr const char *kModule = "design";
// A node word holds the point number in its low 26 bits; masking with this drops whatever the
// upper six carry.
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
  // j trails i and starts at the last vertex, so the closing edge is tested too. For the square
  // (0,0) to (10,10) and the point (5,5) only the edge at x = 10 toggles, so the point is inside.
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const GEO_Point &a = poly[i], &b = poly[j];
    // Comparing both ends with > gives a vertex level with the point a definite side and skips
    // horizontal edges, which also keeps the divisor from being zero.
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
    // A node whose point is gone leaves previous as it was, so nodes 4, 5, 6 with 5 missing give
    // the one segment 4 to 6.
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

// A node's flag governs the segment from it to the next node, so hiding both segments at a node
// takes the node and its prev.
void SetVisible(WendrelNode *n, bool on) {
  n->flags = on ? n->flags | WDRL_FLAG_VISIBLE : n->flags & ~WDRL_FLAG_VISIBLE;
}

} // namespace

// A failure once the copying has begun only clears ok, so control still reaches the clean-up of
// the hull and the reference words at the end.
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
  // Zero has to mean that a point has no copy. A's points inside B's hull get none, so an old
  // value in their words would be taken for a copy's number.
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
  // Listed before any set is written, so the new sets cannot be picked up as source lines when the
  // output layer is A or B.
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
    // Only segments that are links of the triangulated model are carried over; a pair of real
    // points without a link between them is hidden.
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
    // Carried from node to node so that each location walk starts where the last one ended; it
    // begins on B's hull to run in model B.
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
      // The node falls on a vertex of B, left in start. The live points of B were all copied in
      // step 2, so its word names a point on the output layer.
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

// ---- Edge match

namespace {

// The texts stay valid until the next run (hosts may keep the pointer).
std::string g_reports[10];
int g_reported = 0;
// The ten slots are used in turn. One run of dtm_EdgeMatch sends at most eight texts, so it
// overwrites none of its own; added reports must keep within ten.
void Report(const char *text) {
  std::string &t = g_reports[g_reported++ % 10];
  t = text;
  host_MessageText(-1, t.c_str());
}

// The ends of the match line: control points k and k + 1 (1-based) of a pline or set.
bool MatchLine(int32_t record, int k, GEO_Point3d *a, GEO_Point3d *b) {
  RecordBody *body = rec_GetBody(record);
  // Both k and k + 1 must exist: with four control points k may be 1 to 3, and 3 gives cps[2] and
  // cps[3].
  if (!body || k < 1)
    return false;
  if (body->Type() == PLINE) {
    auto *pl = static_cast<PlineBody *>(body);
    if (static_cast<std::size_t>(k) >= pl->cps.size())
      return false;
    *a = {pl->cps[static_cast<std::size_t>(k - 1)].x, pl->cps[static_cast<std::size_t>(k - 1)].y, 0};
    *b = {pl->cps[static_cast<std::size_t>(k)].x, pl->cps[static_cast<std::size_t>(k)].y, 0};
    return true;
  }
  if (body->Type() == SET && k < body->h.count) {
    const int32_t p = dntype_GetNodePt(record, k - 1) & static_cast<int32_t>(kNumberBits);
    const int32_t q = dntype_GetNodePt(record, k) & static_cast<int32_t>(kNumberBits);
    if (!dntype_PtExists(p) || !dntype_PtExists(q))
      return false;
    dntype_PtGetXyz(p, &a->x, &a->y, &a->z);
    dntype_PtGetXyz(q, &b->x, &b->y, &b->z);
    return true;
  }
  return false;
}

// Plan geometry of the match line a -> b.
struct Line2 {
  // SideOf is a cross product: positive left of a to b, negative right, 0 on the line. For a =
  // (0,0), b = (10,0) and the point (5,2) it gives 20, and Foot gives t = 0.5 and offset 2.
  GEO_Point3d a{}, b{};
  double dx = 0, dy = 0, len2 = 0;
  Line2(const GEO_Point3d &s, const GEO_Point3d &e) : a(s), b(e), dx(e.x - s.x), dy(e.y - s.y), len2(dx * dx + dy * dy) {}
  double SideOf(double x, double y) const { return dx * (y - a.y) - dy * (x - a.x); }
  // The foot's parameter along the line and the plan offset.
  double Foot(double x, double y, double *offset) const {
    const double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0;
    *offset = std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
    return t;
  }
};

// The elevation of draped `w` at plan distance s from its start (kUnset where it has none).
double DrapedZ(const Wendrel &w, double s) {
  double at = 0;
  for (const WendrelNode *n = w.first; n && n->next; n = n->next) {
    const double len = std::hypot(n->next->point.x - n->point.x, n->next->point.y - n->point.y);
    // The last segment also takes distances beyond the end. With segments of 4 and 6 and s = 7,
    // the second gives u = 3 / 6 = 0.5.
    if (s <= at + len || !n->next->next) {
      const double za = n->point.z, zb = n->next->point.z;
      const double u = len > 0 ? std::clamp((s - at) / len, 0.0, 1.0) : 0;
      // An unset end cannot be interpolated, so the nearer end's value is returned, which may
      // itself be unset; callers compare with -9.99e28.
      if (za < -9.99e28 || zb < -9.99e28)
        return u < 0.5 ? za : zb;
      return za + u * (zb - za);
    }
    at += len;
  }
  return w.first ? w.first->point.z : -9.99e29;
}

// The centre of the hull extents of the model from `hull`; false without one.
bool HullCentre(int32_t hull, double *x, double *y) {
  Wendrel w;
  WDRL_InitializeWendrel(&w);
  int32_t error = 0;
  dtm_RingToWendrel(hull, &w, &error);
  if (error || !w.first)
    return false;
  double x0 = w.first->point.x, x1 = x0, y0 = w.first->point.y, y1 = y0;
  for (const WendrelNode *n = w.first; n; n = n->next) {
    x0 = std::min(x0, n->point.x);
    x1 = std::max(x1, n->point.x);
    y0 = std::min(y0, n->point.y);
    y1 = std::max(y1, n->point.y);
  }
  WDRL_DeleteWendrel(&w);
  *x = 0.5 * (x0 + x1);
  *y = 0.5 * (y0 + y1);
  return true;
}

// Breaks the BL and SET records of the layer crossing the match line there: each is
// rewritten with a new point at every crossing and the old one gets the delete mark.
int32_t ClipLines(int layer, const Line2 &m) {
  std::vector<int32_t> lines;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b || b->h.layer != layer || (rec_GetFlags(r) & flag::kDeleted))
      continue;
    rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | flag::kSelect1));
    if (b->Type() == BL || b->Type() == SET)
      lines.push_back(r);
  }
  for (int32_t r : lines) {
    if (host_CheckEscape())
      return 0;
    RecordBody *b = rec_GetBody(r);
    const int type = b->Type();
    std::vector<int32_t> pts;
    bool crossed = false;
    for (int k = 0; k < b->h.count; ++k) {
      const int32_t word = type == SET ? dntype_SetElemValue(static_cast<SetBody *>(b)->Elements()[k])
                                       : static_cast<int32_t>(static_cast<BlBody *>(b)->Points()[k] & kNumberBits);
      if (!pts.empty() && word > 0 && pts.back() > 0) {
        GEO_Point3d p{}, q{};
        dntype_PtGetXyz(pts.back(), &p.x, &p.y, &p.z);
        dntype_PtGetXyz(word, &q.x, &q.y, &q.z);
        const double sp = m.SideOf(p.x, p.y), sq = m.SideOf(q.x, q.y);
        // Strict signs on both sides: a node lying on the match line counts as no crossing, so no
        // second point is made on top of it.
        if ((sp < 0 && sq > 0) || (sp > 0 && sq < 0)) {
          // Share of the way from p to q: side values -20 and 60 give -20 / -80 = 0.25. The
          // elevation is taken at the same share.
          const double u = sp / (sp - sq);
          const double x = p.x + u * (q.x - p.x), y = p.y + u * (q.y - p.y);
          double offset = 0;
          const double t = m.Foot(x, y, &offset);
          // The side values refer to the endless line; t keeps only crossings within the match
          // segment itself.
          if (t >= 0 && t <= 1) {
            int32_t number = 1, error = 0;
            if (!dntype_PtPut(layer, 0, 1, &number, x, y, p.z + u * (q.z - p.z), nullptr, &error))
              return error ? error : 1;
            pts.push_back(number);
            crossed = true;
          }
        }
      }
      pts.push_back(word);
      // Fetched again because dntype_PtPut above adds a record, and the next turn must not depend
      // on a pointer taken before that.
      b = rec_GetBody(r);
    }
    if (!crossed)
      continue;
    int32_t error = 0, made = 0;
    if (type == SET) {
      made = dntype_NewSetRec(layer, static_cast<int>(pts.size()), pts.data(), &error);
    } else {
      made = rec_Add(BL, 8, static_cast<int>(pts.size()), &error);
      if (made) {
        rec_InitFlags(made, BL, 1);
        uint32_t *words = static_cast<BlBody *>(rec_GetBody(made))->Points();
        for (std::size_t k = 0; k < pts.size(); ++k)
          words[k] = static_cast<uint32_t>(pts[k]);
        rec_GetBody(made)->h.layer = static_cast<int16_t>(layer);
      }
    }
    if (!made)
      return error ? error : 1;
    RecordBody *old = rec_GetBody(r);
    rec_GetBody(made)->h.colour = old->h.colour;
    rec_GetBody(made)->h.linetype = old->h.linetype;
    rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | flag::kDeleted));
  }
  return 0;
}

} // namespace

int32_t dtm_EdgeMatch(double distance, int layerA, int layerB, int32_t record, int firstCp,
                      int differenceFlag, int32_t *adjusted) {
  int32_t dummy = 0;
  adjusted = adjusted ? adjusted : &dummy;
  *adjusted = 0;
  g_reported = 0;
  const int layers[2] = {layerA, layerB};
  int32_t hull[2] = {0, 0}, error = 0;
  auto link = [&]() {
    for (int k = 0; k < 2; ++k) {
      dtm_DtmLink(layers[k], &hull[k], &error);
      if (error)
        return false;
    }
    return true;
  };
  if (!link())
    return Fail(error);
  GEO_Point3d a{}, b{};
  if (!MatchLine(record, firstCp, &a, &b) || std::hypot(b.x - a.x, b.y - a.y) < 0.0001)
    return Fail(1);
  const Line2 m(a, b);
  // Only the signs are used, to tell the models' sides apart. A centre exactly on the line gives 0
  // and decides nothing, so it fails.
  double side[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    double x = 0, y = 0;
    if (!HullCentre(hull[k], &x, &y) || (side[k] = m.SideOf(x, y)) == 0) {
      Report("Can't find center of DTM?");
      return Fail(-1);
    }
  }
  if ((side[0] > 0) == (side[1] > 0)) {
    Report("DTM's on same side of match line???");
    return Fail(-1);
  }
  // The match line draped over each model.
  Wendrel draped[2];
  // Draped before the clipping and not redone, so DrapedZ keeps answering with the elevations both
  // models had at the start while points are being moved.
  auto drape = [&]() {
    for (int k = 0; k < 2; ++k) {
      WDRL_DeleteWendrel(&draped[k]);
      WDRL_InitializeWendrel(&draped[k]);
      int e = 0;
      WDRL_AddLineSegmentWendrel(&draped[k], -1, -1, &a, &b, &e);
      int32_t start = hull[k], count = 0;
      if (!e)
        dtm_DrapeWendrel(0.001, &draped[k], &start, &count, &error);
      if (e || error)
        return false;
    }
    return true;
  };
  // drape() deletes each Wendrel before refilling it, so they must be initialised before its first
  // call.
  for (Wendrel &w : draped)
    WDRL_InitializeWendrel(&w);
  auto finish = [&](int32_t code) {
    for (Wendrel &w : draped)
      WDRL_DeleteWendrel(&w);
    return code ? Fail(code) : 0;
  };
  if (!drape())
    return finish(error ? error : 1);
  Report("Clip DN_BL/Sets crossing match line");
  for (int layer : layers)
    if (int32_t code = ClipLines(layer, m))
      return finish(code);
  Report("relink after clip");
  for (int k = 0; k < 2; ++k)
    settings_Groups()->link.relink = 1;
  if (!link())
    return finish(error);
  Report("adjust elev of nearby points");
  const double length = std::sqrt(m.len2);
  double maxAdjust = 0;
  for (int k = 0; k < 2; ++k) {
    const int other = 1 - k;
    for (int32_t p : PointsOf(layers[k])) {
      double x = 0, y = 0, z = 0;
      dntype_PtGetXyz(p, &x, &y, &z);
      double offset = 0;
      const double t = m.Foot(x, y, &offset);
      if (t < 0 || t > 1)
        continue;
      const double s = m.SideOf(x, y);
      // A point on the other model's side goes, whatever its distance; the 0.0001 spares points on
      // the line itself, where the sign means nothing.
      if (offset > 0.0001 && (s > 0) == (side[other] > 0)) {
        int32_t *entry = rec_PointEntry(p);
        rec_SetFlags(*entry, static_cast<RecordFlagWord>(rec_GetFlags(*entry) | flag::kDeleted));
        continue;
      }
      // This also guards the division below: an offset under distance means distance is above
      // zero.
      if (offset >= distance)
        continue;
      const double w = 1 - offset / distance;
      double d = 0;
      // With the flag, the gap is measured at the point itself against the other model's surface;
      // otherwise, and for points on the line, between the two drapes at the foot of the
      // perpendicular.
      if (differenceFlag && offset >= 0.0001) {
        const double xy[2] = {x, y};
        int32_t start = hull[other], second = 0, third = 0, duplicate = 0, inside = 0;
        double zo = 0;
        dtm_LocatePoint(xy, &start, &second, &third, &duplicate, &inside, &zo);
        if (!inside)
          continue;
        d = z - zo;
      } else {
        const double zs = DrapedZ(draped[k], t * length), zo = DrapedZ(draped[other], t * length);
        if (zs < -9.99e28 || zo < -9.99e28)
          continue;
        d = zs - zo;
      }
      // Half the gap, fading with the offset, as the other model moves the other half. With
      // distance 10, offset 5 and elevations 102 against 100, w is 0.5 and the change 2 * 0.5 / 2
      // = 0.5, so the point drops to 101.5.
      const double change = d * w / 2;
      const double xyz[3] = {x, y, z - change};
      dntype_PtSetXyz(p, xyz);
      ++*adjusted;
      maxAdjust = std::max(maxAdjust, std::fabs(change));
    }
  }
  Report("Create points along match line");
  double maxDiff = 0;
  std::vector<int32_t> made[2];
  // The positions come from the first model's drape alone, but each point goes into both layers
  // with the same mean elevation, so the two models share the edge exactly.
  for (const WendrelNode *n = draped[0].first; n; n = n->next) {
    if (n->point.z < -9.99e28)
      continue;
    const double along = std::hypot(n->point.x - a.x, n->point.y - a.y);
    double zb = DrapedZ(draped[1], along);
    // Within 0.01 of either end a missing elevation of B is replaced by A's, which makes the mean
    // A's own; elsewhere the position is dropped.
    if (zb < -9.99e28 && (along < 0.01 || along > length - 0.01))
      zb = n->point.z;
    if (zb < -9.99e28)
      continue;
    const double z = 0.5 * (n->point.z + zb);
    maxDiff = std::max(maxDiff, std::fabs(n->point.z - zb));
    for (int k = 0; k < 2; ++k) {
      int32_t number = 1;
      if (!dntype_PtPut(layers[k], 0, 1, &number, n->point.x, n->point.y, z, "MatchLn", &error))
        return finish(error ? error : 1);
      made[k].push_back(number);
    }
  }
  for (int k = 0; k < 2; ++k)
    if (made[k].size() >= 2 && !dntype_NewSetRec(layers[k], static_cast<int>(made[k].size()), made[k].data(), &error))
      return finish(error ? error : 1);
  Report("delete points on 'other side' of match line");
  rec_MarkDeleted(0, &error);
  char text[64];
  std::snprintf(text, sizeof text, "Max elev adjust %.2f", maxAdjust);
  Report(text);
  std::snprintf(text, sizeof text, "Max elev diff at match line %.2f", maxDiff);
  Report(text);
  if (*adjusted > 0) {
    std::snprintf(text, sizeof text, "%d points adjusted", *adjusted);
    Report(text);
  }
  return finish(error);
}
