// The cross-section design pipeline: reset, surfaces, ground preparation, roadway crossings,
// templates and the later earthwork steps; the design point and elevations by design.
#include "roads/xs_design.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>
#include <new>

#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/runtime/settings.h"
#include "core/runtime/undo.h"
#include "roads/alignments.h"
#include "roads/road_tables.h"

using namespace corvex;

namespace {

// Set on a node, this bit shows the segment that runs from that node to the next one; on the last
// node it shows nothing.
constexpr uint32_t kVisible = 0x40;

const RoadsSettings *Settings() {
  const RoadDesign *d = road_Get();
  return d ? &d->settings : nullptr;
}

// Without an open design every bit reads as 0, so callers take the path for a cleared bit.
bool Bit(int n) {
  const RoadsSettings *s = Settings();
  return s && (s->flags & (1u << n));
}

// Empties a Wendrel and gives it the colour and linetype of the existing ground surface, or 15 and
// 1 when x.existingGround is not a valid index. It reads x.surfaces, so it has to run again after
// the surfaces are loaded.
void FreshHeader(Wendrel &w, const Xsection &x) {
  WDRL_DeleteWendrel(&w);
  WDRL_InitializeWendrel(&w);
  const Wendrel *ground = x.existingGround >= 0 &&
                                  x.existingGround < static_cast<int>(x.surfaces.size())
                              ? &x.surfaces[static_cast<std::size_t>(x.existingGround)]
                              : nullptr;
  w.color = ground ? ground->color : 15;
  w.linetype = ground ? ground->linetype : 1;
  int e = 0; // a definition that does not fit the header stays 0
  WDRL_PutHeaderWendrel(&w, w.index, settings_CurveDefinition(), w.color, w.linetype,
                        w.fillColor, w.mod, &e);
}

// Returns false so that a bool helper can fail in one statement; int functions write "return
// Fail(error), 0" instead.
bool Fail(int32_t *error, int e = 1) {
  if (error)
    *error = e;
  return false;
}

// Appends a line node at the end (or start) of a section Wendrel.
bool AddEnd(Wendrel &w, bool atStart, double x, double y, double value, int visible,
            int32_t *error) {
  int e = 0;
  const GEO_Point3d p{x, y, kXsUnsetZ};
  WendrelNode *n = WDRL_InsertPointWendrel(&w, atStart ? nullptr : w.last, &p, visible, 0, 0, 0,
                                           -1, nullptr, &e);
  if (e || !n)
    return Fail(error);
  n->station = value;
  xs_SetNodeSitLink(n, -1);
  // A node put before the old first one owns the segment between them, so the requested visibility
  // is set on the new node itself.
  if (atStart && n->next) {
    n->flags = (n->flags & ~kVisible) | (visible ? kVisible : 0);
  }
  WDRL_ComputeMinmaxWendrel(&w);
  return true;
}

// Extends both ends of a section straight by a length (new nodes, invisible).
bool ExtendStraight(Wendrel &w, double length, int32_t *error) {
  // With fewer than two nodes there is no direction to extend along; that counts as success, not
  // as an error.
  if (w.count < 2)
    return true;
  int e = 0;
  WDRL_ExtendStartWendrel(&w, 0, 1, length, 0, &e);
  if (!e)
    WDRL_ExtendEndWendrel(&w, 0, 1, length, 0, &e);
  if (e)
    return Fail(error);
  return true;
}

constexpr uint32_t kSurfaceNoGroundRole = 0x10;

} // namespace

// The existing ground and indices out of range do not count. An index past the end of the road's
// surface table does count as used, as there is no flag there to exclude it.
int xs_SurfaceUsed(const Xsection &x, int i) {
  if (i == x.existingGround || i < 0 || i >= static_cast<int>(x.surfaces.size()))
    return false;
  const std::vector<RoadSurface> &s = road_GetSurfaceArray(x.road);
  return i >= static_cast<int>(s.size()) ||
         !(s[static_cast<std::size_t>(i)].sourceFlags & kSurfaceNoGroundRole);
}

namespace {

bool Used(const Xsection &x, int i) { return xs_SurfaceUsed(x, i) != 0; }

// Packs the surface index into details[0] and up to 14 characters of the layer name into
// details[1] to details[14], one per element. The array needs room for 15 values, and no
// terminator is written.
void SurfaceName(int road, int i, int32_t *details) {
  if (!details)
    return;
  const std::vector<RoadSurface> &s = road_GetSurfaceArray(road);
  details[0] = i;
  if (i >= 0 && i < static_cast<int>(s.size())) {
    const char *name = s[static_cast<std::size_t>(i)].layer;
    for (int k = 0; k < 14 && name[k]; ++k)
      details[k + 1] = static_cast<unsigned char>(name[k]);
  }
}

// Fills the invisible stretches of the first ground surface, out to 10,000,000 either side,
// with the nodes of the other surfaces over them, each surface in turn.
bool FillGround(Xsection &x, Wendrel &ground, int32_t *error) {
  const int n = static_cast<int>(x.surfaces.size());
  // The filling runs only if another used surface passes an end of the ground by at least kXsTol.
  // For example, ground from -50 to 50 and a surface from -80 to 60 qualifies.
  bool reaches = false;
  for (int i = 0; i < n && !reaches; ++i) {
    const Wendrel &w = x.surfaces[static_cast<std::size_t>(i)];
    reaches = Used(x, i) && i != x.firstGround && w.count >= 2 &&
              (w.first->point.x <= ground.first->point.x - kXsTol ||
               w.last->point.x >= ground.last->point.x + kXsTol);
  }
  if (!reaches)
    return true;
  // Two temporary end nodes turn the space outside the ground into ordinary invisible segments, so
  // one loop serves both the gaps inside and the reaches beyond. Both nodes are deleted again at
  // the end.
  if (!AddEnd(ground, true, -kXsLineReach, ground.first->point.y, -kXsLineReach, 0, error) ||
      !AddEnd(ground, false, kXsLineReach, ground.last->point.y, kXsLineReach, 0, error))
    return false;
  // The old last node now owns the segment out to the temporary end, and that segment must be
  // invisible to be filled.
  ground.last->prev->flags &= ~kVisible;
  for (int i = 0; i < n; ++i) {
    const Wendrel &w = x.surfaces[static_cast<std::size_t>(i)];
    if (!Used(x, i) || i == x.firstGround || w.count < 2)
      continue;
    // Segments made visible by an earlier surface are skipped here, so the surfaces have priority
    // in index order and a later one only gets what is still invisible.
    for (WendrelNode *g = ground.first; g && g->next; g = g->next) {
      if (g->flags & kVisible)
        continue;
      const double x0 = g->point.x, x1 = g->next->point.x;
      WendrelNode *after = g, *end = g->next;
      for (const WendrelNode *m = w.first; m; m = m->next) {
        // Only nodes strictly inside the gap are taken. One within kXsTol of either end would
        // double the ground's own node.
        if (m->point.x <= std::min(x0, x1) + kXsTol || m->point.x >= std::max(x0, x1) - kXsTol)
          continue;
        int e = 0;
        WendrelNode *k = WDRL_InsertPointWendrel(&ground, after, &m->point, 0, 0, 0, 0, -1,
                                                 nullptr, &e);
        if (e || !k)
          return Fail(error);
        k->station = m->point.x;
        xs_SetNodeSitLink(k, -1);
        // Visible where the surface runs on.
        if (after != g && m->prev && (m->prev->flags & kVisible))
          after->flags |= kVisible;
        after = k;
      }
      // The link from the last inserted node back to the ground stays invisible, as no surface was
      // followed across it. If nothing was inserted, this is g itself.
      after->flags &= ~kVisible;
      // Resumes at the last inserted node, so the loop's step lands on end and the new nodes are
      // not scanned again for this surface.
      g = end->prev;
    }
  }
  // Hides the segments that touch the temporary ends before those go. With ground from -50 to 50
  // and a surface with end nodes at -80 and 60, the ground then runs from -80 to 60.
  ground.first->flags &= ~kVisible;
  ground.last->prev->flags &= ~kVisible;
  WDRL_DeleteNodeWendrel(&ground, ground.first);
  WDRL_DeleteNodeWendrel(&ground, ground.last);
  WDRL_ComputeMinmaxWendrel(&ground);
  return true;
}

} // namespace

// ---- Section Wendrels

int xs_ElevationAt(const Wendrel &w, double offset, double *elevation) {
  // Looks the line up by offset alone. When it returns 0, *elevation is left untouched, so a
  // caller's preset value survives.
  if (!w.first)
    return 0;
  const GEO_Point p{offset, 0};
  GEO_Point hit{};
  WendrelNode *n = nullptr;
  int exact = 0;
  if (!WDRL_LocateXWendrel(&w, &p, &n, &hit, &exact))
    return 0;
  *elevation = hit.y;
  return 1;
}

// Inserts after node, or before the first node when node is null. If the point coincides with
// either neighbour, that neighbour is moved onto the point and returned instead; its flags stay as
// they are and visible is ignored. Callers must therefore allow for getting back a node they
// already had.
WendrelNode *xs_InsertSectionNode(Wendrel &w, WendrelNode *node, const GEO_Point &point,
                                  double value, int visible, int32_t *error) {
  WendrelNode *next = node ? node->next : w.first;
  for (WendrelNode *c : {node, next}) {
    if (!c)
      continue;
    const GEO_Point q{c->point.x, c->point.y};
    if (GEO_DuplicatePoint(&point, &q)) {
      c->point.x = point.x;
      c->point.y = point.y;
      c->station = value;
      WDRL_ComputeMinmaxWendrel(&w);
      return c;
    }
  }
  int e = 0;
  const GEO_Point3d p{point.x, point.y, kXsUnsetZ};
  WendrelNode *n = WDRL_InsertNodeWendrel(&w, node, -1, &p, &e);
  if (e || !n) {
    Fail(error);
    return nullptr;
  }
  n->station = value;
  xs_SetNodeSitLink(n, -1);
  if (node) {
    // The new node now starts the rest of the split segment, so it takes over the old node's type
    // bits, visibility and curve. The old node keeps only the straight piece up to the new one,
    // with type 2 and the visibility asked for. Moving the curve pointer leaves just one node
    // holding it.
    n->flags = (n->flags & ~(0xFu | 0x30u | kVisible)) | (node->flags & (0xFu | 0x30u | kVisible));
    n->curve = node->curve;
    node->curve = nullptr;
    node->flags = (node->flags & ~(0xFu | kVisible)) | 2u | (visible ? kVisible : 0);
  } else {
    n->flags = (n->flags & ~(0xFu | kVisible)) | 2u | (visible ? kVisible : 0);
  }
  WDRL_ComputeMinmaxWendrel(&w);
  return n;
}

// Adds a vertical piece from one end of line to the elevation of target at the same offset. A
// return of 0 with no error set means that there was nothing to tie to: too few nodes, or target
// does not cover that offset.
int xs_TieVerticalWendrel(Wendrel &target, Wendrel &line, int side, int32_t *error) {
  if (target.count < 2 || line.count < 2)
    return 0;
  // Picks the end by offset, whichever way the line was drawn. For side 1, a line from 0 to 12
  // gives its last node and a line from 12 to 0 gives its first.
  const bool lastEnd = (line.last->point.x >= line.first->point.x) == (side > 0);
  WendrelNode *end = lastEnd ? line.last : line.first;
  double y = 0;
  if (!xs_ElevationAt(target, end->point.x, &y))
    return 0;
  const double d = std::fabs(y - end->point.y);
  // The vertical piece copies the visibility of the segment next to it. At the last end that flag
  // sits on the previous node, at the first end on the end node itself.
  const int visible = lastEnd ? (end->prev && (end->prev->flags & kVisible) ? 1 : 0)
                              : ((end->flags & kVisible) ? 1 : 0);
  const GEO_Point p{end->point.x, y};
  // The station carries on by the vertical distance. An end at station 12 and elevation 101.5 tied
  // to elevation 100 gives d = 1.5 and a new node at station 13.5; at the first end d is
  // subtracted.
  WendrelNode *n = xs_InsertSectionNode(line, lastEnd ? end : nullptr, p,
                                        lastEnd ? end->station + d : end->station - d, visible,
                                        error);
  if (!n)
    return 0;
  // If the end already lay on the target, the insertion returned the end itself and there is no
  // link to copy.
  if (n != end)
    xs_SetNodeSitLink(n, xs_NodeSitLink(end));
  return 1;
}

// Moves what is worth keeping from a node about to be deleted to its twin. A node linked to an
// entry with list 1 wins: its link replaces the other's, and so do its text and codes where it has
// them. Otherwise it only fills in text or codes that the kept node lacks.
void xs_MergeDuplicateNode(const Xsection &x, WendrelNode &gone, WendrelNode &kept) {
  constexpr uint32_t kCode = WDRL_FLAG_ATTR1_MASK | WDRL_FLAG_ATTR2_MASK | WDRL_FLAG_ATTR3_MASK;
  const int link = xs_NodeSitLink(&gone);
  const bool wins = link >= 0 && link < static_cast<int>(x.sitLinks.size()) &&
                    x.sitLinks[static_cast<std::size_t>(link)].list == 1;
  if (wins)
    xs_SetNodeSitLink(&kept, link);
  auto hasText = [](const WendrelNode &n) { return n.text && *n.text; };
  // Swapped, not copied, so that each text pointer still belongs to exactly one node when gone is
  // deleted.
  if (wins ? hasText(gone) : !hasText(kept))
    std::swap(gone.text, kept.text);
  if (wins ? (gone.flags & kCode) != 0 : (kept.flags & kCode) == 0)
    kept.flags = (kept.flags & ~kCode) | (gone.flags & kCode);
}

// Drops the earlier node of each coinciding pair, since the later one owns the segment that leads
// onwards. In a run of three, the first merges into the second and the second into the third, so
// the last one carries the result.
void xs_RemoveDuplicateNodes(Xsection &x, Wendrel &w) {
  WendrelNode *n = w.first;
  while (n && n->next) {
    WendrelNode *next = n->next;
    const GEO_Point a{n->point.x, n->point.y}, b{next->point.x, next->point.y};
    if (!GEO_DuplicatePoint(&a, &b)) {
      n = next;
      continue;
    }
    xs_MergeDuplicateNode(x, *n, *next);
    WDRL_DeleteNodeWendrel(&w, n);
    n = next;
  }
  WDRL_ComputeMinmaxWendrel(&w);
}

// ---- The pipeline

void xs_ResetDesign(int restart, Xsection &x) {
  WDRL_DeleteWendrel(&x.groundBox);
  WDRL_InitializeWendrel(&x.groundBox);
  for (Wendrel *w : {&x.designLine, &x.designOutline, &x.baseLine})
    FreshHeader(*w, x);
  // A restart swaps the tables with empty ones, which also gives back their memory. Otherwise the
  // entries stay and only their quantities are zeroed, so the rows survive for the next section.
  if (restart) {
    for (auto &t : x.volumes)
      std::vector<VolumeEntry>().swap(t);
    std::vector<VolumeEntry>().swap(x.surfaceAreas);
    return;
  }
  for (auto *t : {&x.volumes[0], &x.volumes[1], &x.volumes[2], &x.surfaceAreas})
    for (VolumeEntry &e : *t)
      e.area = e.centroidOffset = e.centroidElevation = e.correctionPercent = e.volume = 0;
}

int xs_PrepareGround(int road, Xsection &x, int32_t *error) {
  // Having no ground is not an error; the section simply goes on without one.
  if (x.firstGround < 0 || x.firstGround >= static_cast<int>(x.surfaces.size()))
    return 1;
  Wendrel &ground = x.surfaces[static_cast<std::size_t>(x.firstGround)];
  // a. Trimmed; too short for anything more.
  WDRL_TrimWendrel(&ground);
  if (ground.count < 2)
    return 1;
  const int n = static_cast<int>(x.surfaces.size());
  // b. Surfaces that fold back in offset.
  for (int i = 0; i < n; ++i) {
    if (!Used(x, i) || i == x.firstGround)
      continue;
    const Wendrel &w = x.surfaces[static_cast<std::size_t>(i)];
    // One warning per surface is enough, so the scan stops at the first step back. The design goes
    // on with the surface as it is.
    for (const WendrelNode *m = w.first; m && m->next; m = m->next)
      if (m->next->point.x <= m->point.x - kXsTol) {
        int32_t *details = nullptr;
        xs_AddWarning(1140, 17, x, error, &details);
        SurfaceName(road, i, details);
        break;
      }
  }
  // c. Stretches of the ground without a visible course take the other surfaces' nodes.
  if (!FillGround(x, ground, error))
    return 0;
  // d. The ground box, 0.0001 inside the ground's ends.
  for (WendrelNode *m = ground.first; m; m = m->next)
    m->station = m->point.x;
  // Taken before the ground is extended in step e, as the box has to keep the real ends of the
  // ground.
  const double left = ground.first->point.x + kXsTol, right = ground.last->point.x - kXsTol;
  // With bit 11 set the box stays empty, as xs_ResetDesign left it. Otherwise the fifth point
  // repeats the first to close the rectangle.
  if (!Bit(11)) {
    WDRL_InitializeWendrel(&x.groundBox);
    const double pts[5][2] = {
        {left, -kXsPin}, {left, kXsPin}, {right, kXsPin}, {right, -kXsPin}, {left, -kXsPin}};
    for (const auto &p : pts)
      if (!AddEnd(x.groundBox, false, p[0], p[1], 0, 1, error))
        return 0;
  }
  // e. Extended and pinned.
  if (!ExtendStraight(ground, kXsGroundReach, error))
    return 0;
  // The ground now covers the full width from -kXsPin to kXsPin, and the surfaces below take their
  // outer ends from it.
  if (!AddEnd(ground, true, -kXsPin, ground.first->point.y, -kXsPin, 0, error) ||
      !AddEnd(ground, false, kXsPin, ground.last->point.y, kXsPin, 0, error))
    return 0;
  // f. The lower surfaces layered under the ones above.
  Wendrel *previous = &ground;
  for (int i = 0; i < n; ++i) {
    if (!Used(x, i) || i == x.firstGround)
      continue;
    Wendrel &w = x.surfaces[static_cast<std::size_t>(i)];
    if (w.count < 2)
      continue;
    // The surface's own extent, kept because the steps below add nodes beyond it; it decides at
    // the end what is hidden.
    const double own0 = w.first->point.x, own1 = w.last->point.x;
    for (WendrelNode *m = w.first; m; m = m->next)
      m->station = m->point.x;
    for (int end = 0; end < 2; ++end) {
      WendrelNode *e = end == 0 ? w.first : w.last;
      double y = 0;
      const bool onPrevious = xs_ElevationAt(*previous, e->point.x, &y) &&
                              std::fabs(y - e->point.y) < kXsTol;
      // With bit 11 set, an end that is off the surface above is extended straight by
      // kXsGroundReach. In the other cases the end rises vertically to kXsPin at its own offset.
      if (Bit(11) && !onPrevious) {
        int err = 0;
        if (end == 0)
          WDRL_ExtendStartWendrel(&w, 0, 1, kXsGroundReach, 0, &err);
        else
          WDRL_ExtendEndWendrel(&w, 0, 1, kXsGroundReach, 0, &err);
        if (err)
          return Fail(error), 0;
      } else if (!AddEnd(w, end == 0, e->point.x, kXsPin, end == 0 ? -kXsPin : kXsPin, 0,
                         error)) {
        return 0;
      }
    }
    // Joins both ends to those of the surface above, so the two lines share their outermost
    // points.
    if (!AddEnd(w, true, previous->first->point.x, previous->first->point.y, -kXsPin, 0,
                error) ||
        !AddEnd(w, false, previous->last->point.x, previous->last->point.y, kXsPin, 0, error))
      return 0;
    int err = 0;
    int count = 0;
    Wendrel *pieces = nullptr;
    WDRL_SliceWendrel(0, -1, previous, &w, &pieces, &count, &err);
    // The pieces are not used. They are freed before err is checked, so the error return leaves
    // none behind.
    WDRL_FreeWendrels(&pieces, &count);
    for (Wendrel *v : {&w, previous})
      for (WendrelNode *m = v->first; m; m = m->next)
        xs_SetNodeSitLink(m, -1);
    if (err)
      return Fail(error), 0;
    // Hides segments wholly outside the surface's own extent. With own0 = -20, a segment from -60
    // to -20.5 is hidden and one from -20 to -5 is left alone.
    for (WendrelNode *m = w.first; m && m->next; m = m->next)
      if (m->next->point.x <= own0 - kXsTol || m->point.x >= own1 + kXsTol)
        m->flags &= ~kVisible;
    WDRL_ComputeMinmaxWendrel(&w);
    // The next surface is layered against this one, not against the ground, so the index order of
    // the surfaces matters.
    previous = &w;
  }
  return 1;
}

// Makes one slot per roadway of the road, in the same order. Each starts as crossing at the
// section's own station and zone, which stands if xs_LocateRoadways cannot test it. Without a
// valid road the list is left empty and that is a success.
int xs_AllocRoadwaySlots(int road, Xsection &x, int32_t *error) {
  const RoadDesign *d = road_Get();
  x.roadways.clear();
  if (!d || road_CheckRoadIndex(road) != 0)
    return 1;
  const std::size_t n = d->roads[static_cast<std::size_t>(road)].roadways.size();
  try {
    x.roadways.resize(n);
  } catch (const std::bad_alloc &) {
    return Fail(error), 0;
  }
  for (std::size_t i = 0; i < n; ++i) {
    RoadwaySlot &s = x.roadways[i];
    s.roadway = static_cast<int32_t>(i);
    s.crossing = 1;
    s.station = x.station;
    s.zone = static_cast<int32_t>(x.zone);
  }
  return 1;
}

// Finds where each roadway crosses the section line, then its elevation there. It needs the slots
// that xs_AllocRoadwaySlots made for the same road, as s.roadway indexes the road's roadways
// without a check.
int xs_LocateRoadways(int road, Xsection &x, int32_t *error) {
  const RoadDesign *d = road_Get();
  if (!d || road_CheckRoadIndex(road) != 0)
    return 1;
  const Road &r = d->roads[static_cast<std::size_t>(road)];
  for (RoadwaySlot &s : x.roadways) {
    const Roadway &way = r.roadways[static_cast<std::size_t>(s.roadway)];
    // With no usable section line or alignment the crossing cannot be tested, so the slot keeps
    // its defaults and still counts as crossing.
    if (x.crossLine.count < 2 || road_GetHalWendrel(r.hal, error) == nullptr ||
        road_GetHalWendrel(way.hal, error) == nullptr)
      continue;
    GEO_Point3d at{};
    double station = 0, skew = 0, along = 0;
    int zone = 1;
    const GEO_Point reference{x.halPoint[0], x.halPoint[1]};
    if (road_CrossHalWithWendrel(way.hal, &x.crossLine, reference, &at, &station, &zone, &skew,
                                 &along)) {
      s.station = station;
      s.zone = zone;
      s.offset = along;
      s.skew = skew;
    } else {
      s.crossing = 0;
      s.offset = s.skew = 0;
    }
  }
  for (RoadwaySlot &s : x.roadways) {
    const Roadway &way = r.roadways[static_cast<std::size_t>(s.roadway)];
    if (!s.crossing)
      continue;
    double z = 0;
    int32_t e = 0;
    if (way.val >= 0 && road_ElevationAtStationVal(way.val, way.hal, s.station, s.zone, &z, &e))
      s.elevation = z;
    else {
      // An error code stops the design. A profile that is merely absent or gives no elevation here
      // sets elevation 0 and a warning, and the design continues.
      if (e)
        return Fail(error, e), 0;
      s.elevation = 0;
      int32_t *details = nullptr;
      xs_AddWarning(1115, 13, x, error, &details);
      if (details) {
        details[0] = way.val;
        details[1] = s.roadway;
      }
    }
  }
  return 1;
}

void xs_TrimXsection(Xsection &x) {
  auto trim = [](Wendrel &w) {
    // A Wendrel with nothing visible is left whole instead of being trimmed.
    if (w.count > 1 && WDRL_VisibleWendrel(&w))
      WDRL_TrimWendrel(&w);
  };
  for (Wendrel *w : {&x.designLine, &x.designOutline, &x.baseLine})
    trim(*w);
  for (auto *list : {&x.surfaces, &x.sitWendrels, &x.connectors, &x.layers, &x.materialShapes})
    for (Wendrel &w : *list)
      trim(w);
  // Records the length this design belongs to. The shortened form never gets here, so it leaves
  // the value alone.
  x.designedLength = x.length;
}

namespace {

// Steps 1 to 7 (the shortened form stops there).
int DesignToSideOne(int restart, int keepDuplicates, double *station, int zone, Xsection &x,
                    int32_t *error, bool *stopped) {
  *stopped = false;
  // The reset comes before loading, so no lines of the section designed before carry over into
  // this one.
  xs_ResetDesign(restart, x);
  int32_t e = 0;
  if (!xs_GetXsection(1, station, zone, x, &e) || e)
    return Fail(error, e ? e : 1), 0;
  // The surfaces may have named the colours of the existing ground.
  for (Wendrel *w : {&x.designLine, &x.designOutline, &x.baseLine})
    FreshHeader(*w, x);
  // A non-linear section is loaded but not designed. It returns success with *stopped set, so
  // callers must check both.
  if (x.nonLinear) {
    *stopped = true;
    return 1;
  }
  const int road = x.road;
  // Each step works on what the ones before left in x, and the first failure ends the chain.
  if (!xs_PrepareGround(road, x, error) || !xs_AllocRoadwaySlots(road, x, error) ||
      !xs_LocateRoadways(road, x, error) ||
      !xs_SideZeroTemplates(road, keepDuplicates, x, error) ||
      !xs_SideOneTemplates(road, 1, keepDuplicates, x, error))
    return 0;
  return 1;
}

} // namespace

// Runs the whole pipeline on x. A return of 1 does not prove that there is a design line: a
// non-linear section also returns 1, with its design lines still empty.
int xs_DesignXsection(int restart, int keepDuplicates, double *station, int zone, Xsection &x,
                      int32_t *error) {
  *error = 0;
  bool stopped = false;
  if (!DesignToSideOne(restart, keepDuplicates, station, zone, x, error, &stopped))
    return 0;
  if (stopped)
    return 1;
  const int road = x.road;
  if (!xs_SliceGround(x, error) || !xs_TemplateMaterials(x, error) ||
      !xs_RoadTemplates(road, x, error) || !xs_ClipByPhases(x, error) ||
      !xs_SumAreas(road, x, error) ||
      !xs_AccumulateVolumes(restart, road, x, error) ||
      !xs_FinishSurfaceAreas(road, x, restart, error))
    return 0;
  xs_TrimXsection(x);
  return 1;
}

// ---- The design point

namespace {

// Rise over run to the next node, or NAN if there is no next node or the segment is vertical
// within kXsTol. From (0, 100) to (12, 99.76) it gives -0.02.
double SegmentSlope(const WendrelNode *a) {
  if (!a || !a->next)
    return NAN;
  const double run = a->next->point.x - a->point.x;
  if (std::fabs(run) <= kXsTol)
    return NAN;
  return (a->next->point.y - a->point.y) / run;
}

// The design elevation at an offset of a section designed by the shortened pipeline at a
// length along the HAL, in a scratch record.
bool ElevationAtLength(const Xsection &x, double length, double offset, double *elevation,
                       int32_t *error) {
  const RoadDesign *d = road_Get();
  double station = 0;
  int zone = 1;
  if (!d || road_LengthToStationHal(d->stationList.hal, length, &station, &zone) != 0)
    return false;
  // A separate record keeps the caller's section intact while the neighbouring station is
  // designed.
  Xsection scratch;
  xs_InitXsection(scratch);
  bool stopped = false;
  // False with *error still 0 means only that there is no elevation here, for instance past the
  // end of the line; the caller tells the two cases apart.
  bool ok = DesignToSideOne(0, 0, &station, zone, scratch, error, &stopped) && !stopped &&
            xs_ElevationAt(scratch.designLine, offset, elevation);
  (void)x;
  xs_ForgetViewSection(&scratch);
  xs_FreeXsection(scratch);
  return ok;
}

} // namespace

// Designs the section in full, then reads position, elevation, cross slope and grade at the
// offset. The outputs are written as they are found, so a return of 0 can leave the first ones
// already set.
int xs_GetXDesignPoint(double offset, double *station, int zone, Xsection &x, int sideMode,
                       int gradeMode, int sideRule, double *px, double *py, double *elevation,
                       double *slope, double *grade, int32_t *error) {
  if (!xs_DesignXsection(1, 0, station, zone, x, error))
    return 0;
  // Coinciding nodes would make segments without length, whose slope is NAN, right where the slope
  // is read.
  xs_RemoveDuplicateNodes(x, x.designLine);
  xs_RemoveDuplicateNodes(x, x.baseLine);
  // Position and elevation.
  GEO_Point3d at{};
  WendrelNode *n = nullptr;
  double t = 0, nx = 0, ny = 0;
  double z = 0;
  if (!WDRL_LocateStationWendrel(&x.crossLine, &offset, &n, &t, &at, &nx, &ny) ||
      !xs_ElevationAt(x.designLine, offset, &z))
    return 0;
  *px = at.x;
  *py = at.y;
  *elevation = z;
  // Cross slope.
  const GEO_Point p{offset, z};
  WendrelNode *seg = nullptr;
  GEO_Point hit{};
  int exact = 0;
  WDRL_LocateXWendrel(&x.designLine, &p, &seg, &hit, &exact);
  WendrelNode *node = nullptr;
  double s = NAN;
  // On a node two slopes meet and sideMode has to choose; between nodes there is just the slope of
  // the segment found above.
  for (WendrelNode *m = x.designLine.first; m; m = m->next)
    if (std::fabs(m->point.x - offset) <= kXsTol && std::fabs(m->point.y - z) <= kXsTol) {
      node = m;
      break;
    }
  if (node) {
    // Mode 0 takes the segment before the node, mode 2 the one after, and other modes the mean:
    // -0.02 and -0.04 give -0.03. If one of them is vertical or missing, the mean falls back to
    // the other.
    const double left = SegmentSlope(node->prev), right = SegmentSlope(node);
    if (sideMode == 0)
      s = left;
    else if (sideMode == 2)
      s = right;
    else if (std::isnan(left))
      s = right;
    else if (std::isnan(right))
      s = left;
    else
      s = (left + right) / 2;
  } else {
    s = SegmentSlope(seg);
    node = seg;
  }
  // The side turns the slope into one measured outwards, negative when falling away. At offset -12
  // a raw slope of 0.02 rises towards the centre and becomes -0.02. With sideRule 0 a valid sit
  // link decides the side instead of the sign of the offset.
  int side = offset < 0 ? -1 : 1;
  const int link = node ? xs_NodeSitLink(node) : -1;
  if (sideRule == 0 && link >= 0 && link < static_cast<int>(x.sitLinks.size()))
    side = x.sitLinks[static_cast<std::size_t>(link)].list == 0 ? -1 : 1;
  *slope = std::isnan(s) ? 0 : s * side;
  // Grade along the alignment, from scratch designs either side.
  const double length = x.length;
  // Mode 0 looks 0.001 back, mode 2 the same ahead, and mode 1 both ways. A side without an
  // elevation falls back to z and adds nothing to run. With 99.99998 behind and 100.00002 ahead,
  // run is 0.002 and the grade 0.02.
  double behind = z, ahead = z, run = 0;
  bool any = false;
  if (gradeMode == 0 || gradeMode == 1) {
    if (ElevationAtLength(x, length - 0.001, offset, &behind, error)) {
      run += 0.001;
      any = true;
    } else {
      behind = z;
    }
  }
  if (*error)
    return 0;
  if (gradeMode == 1 || gradeMode == 2) {
    if (ElevationAtLength(x, length + 0.001, offset, &ahead, error)) {
      run += 0.001;
      any = true;
    } else {
      ahead = z;
    }
  }
  // With neither side found run is still 0, so the division must not be reached.
  if (*error || !any)
    return 0;
  *grade = (ahead - behind) / run;
  return 1;
}

// ---- Elevations by design

int xs_ModElevByXDesign(int road, int *count, int32_t *error) {
  *count = 0;
  RoadDesign *d = road_Get();
  if (!d || road_CheckRoadIndex(road) != 0)
    return -1;
  const Road &r = d->roads[static_cast<std::size_t>(road)];
  d->currentRoad = road;
  // The sections are closed on this path too, even though opening them failed.
  if (!xs_OpenXsections(r.hal, road, error) || *error) {
    xs_CloseXsections();
    return -1;
  }
  // Points on the layers of the road's surfaces are passed over below, so the design does not move
  // points on the layers it is built from.
  std::vector<int> surfaceLayers;
  for (const RoadSurface &s : road_GetSurfaceArray(road))
    surfaceLayers.push_back(layer_Find(s.layer));
  Xsection x;
  xs_InitXsection(x);
  bool designed = false, good = false;
  double lastStation = 0;
  int lastZone = 0;
  const int32_t n = rec_HighWater();
  for (int32_t rec = 1; rec <= n && !*error; ++rec) {
    if (!(rec_GetFlags(rec) & corvex::flag::kSelect1) || rec_GetType(rec) != POINT)
      continue;
    const int32_t number = dntype_PtNumberOfRec(rec);
    if (!dntype_PtExists(number))
      continue;
    const int layer = dntype_PtGetLayer(number);
    if (std::find(surfaceLayers.begin(), surfaceLayers.end(), layer) != surfaceLayers.end())
      continue;
    double xyz[3] = {};
    dntype_PtGetXyzVec(number, xyz);
    double offset = 0, station = 0;
    int zone = 1;
    if (road_LocatePointWendrelHal({xyz[0], xyz[1]}, r.hal, &offset, &station, &zone) != 1)
      continue;
    // Consecutive points at the same station and zone share one design. A failed design is
    // remembered in good as well, so it is not tried again for the next point there.
    if (!designed || std::fabs(station - lastStation) >= kXsTol || zone != lastZone) {
      // A copy is passed because the pipeline takes the station by pointer; lastStation must hold
      // the value measured from the point for the comparison to work.
      double s = station;
      good = xs_DesignXsection(0, 0, &s, zone, x, error) == 1;
      designed = true;
      lastStation = station;
      lastZone = zone;
    }
    double z = 0;
    if (!good || !xs_ElevationAt(x.designLine, offset, &z))
      continue;
    // The undo copy has to be taken before the point is changed, or it would hold the new
    // elevation.
    undo_SaveBefore(rec);
    xyz[2] = z;
    dntype_PtSetXyz(number, xyz);
    dntype_PtUnlinkDtm(number);
    ++*count;
  }
  // The loop also ends here on an error, so everything opened is released either way. *count then
  // still tells how many points were changed before it.
  road_FreeHalWendrel(r.hal);
  xs_FreeXsection(x);
  xs_CloseXsections();
  return *error ? -1 : 0;
}
