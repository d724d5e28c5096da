// Side-1 templates in a cross section: their SITs positioned against the design or base line,
// kept to that line, joined into layers, and the layers' areas as material shapes.
#include <algorithm>
#include <cmath>
#include <new>

#include "roads/alignments.h"
#include "roads/road_tables.h"
#include "roads/road_templates.h"
#include "roads/xs_design.h"

using namespace corvex;

namespace {

bool Fail(int32_t *error) { return xs_Fail(error); }

Wendrel *SitW(Xsection &x, const Sit &s) { return xs_PlacedSitWendrel(x, s); }

void Relink(Wendrel &w, int link) {
  for (WendrelNode *n = w.first; n; n = n->next)
    xs_SetNodeSitLink(n, link);
}

bool Copy(Wendrel &to, const Wendrel &from, int32_t *error) {
  WDRL_InitializeWendrel(&to);
  int e = 0;
  WDRL_CopyWendrel(&to, &from, &e);
  if (e) {
    WDRL_DeleteWendrel(&to);
    return Fail(error);
  }
  return true;
}

int TieRule(const Sit &s) { return (s.sitFlagsA >> 9) & 3; }

int MaterialOf(const Sit &s) { return xs_SitMaterial(s); }

// A vertical line at an offset, reaching 10,000,000 up and down.
bool Vertical(Wendrel &v, double offset, int32_t *error) {
  WDRL_InitializeWendrel(&v);
  WendrelNode *a = xs_InsertSectionNode(v, nullptr, {offset, -kXsLineReach}, 0, 1, error);
  return a && xs_InsertSectionNode(v, a, {offset, kXsLineReach}, 0, 1, error);
}

// Cuts a SIT after its first crossing with a line, keeping the SIT's link on its nodes and the
// line untouched. 1 when cut.
int CutAt(Wendrel &w, const Wendrel &line, int32_t *error) {
  Wendrel cutter;
  if (!Copy(cutter, line, error))
    return 0;
  const int link = xs_NodeSitLink(w.first);
  int e = 0;
  const int cut = WDRL_WendrelCutWendrel(&cutter, &w, w.first, 0, 0, &e);
  WDRL_DeleteWendrel(&cutter);
  Relink(w, link);
  WDRL_ComputeMinmaxWendrel(&w);
  if (e)
    return Fail(error), 0;
  return cut;
}

// Appends the material surface to an open SIT from its second attach point to where the
// surface meets the reference line, as invisible segments.
bool ExtendAlongSurface(Xsection &x, Wendrel &w, const GEO_Point &from, int outward,
                        const Wendrel &surface, const Wendrel &reference, int32_t *error) {
  const double lo = reference.extents.xmin, hi = reference.extents.xmax;
  const int way = (from.x < lo || from.x > hi) ? -outward : outward;
  Wendrel meets;
  int e = 0;
  WDRL_WendrelXWendrel(&reference, &surface, &meets, &e);
  if (e) {
    WDRL_DeleteWendrel(&meets);
    return Fail(error);
  }
  bool found = false;
  GEO_Point end{};
  for (const WendrelNode *m = meets.first; m; m = m->next) {
    const double d = (m->point.x - from.x) * way;
    if (d > kXsTol && (!found || d < (end.x - from.x) * way)) {
      end = {m->point.x, m->point.y};
      found = true;
    }
  }
  WDRL_DeleteWendrel(&meets);
  // A line tied onto the surface only touches it at its end.
  double y = 0;
  if (!found) {
    const double edge = way > 0 ? hi : lo;
    if ((edge - from.x) * way <= kXsTol || !xs_ElevationAt(surface, edge, &y))
      return true;
    end = {edge, y};
  }
  const int link = xs_NodeSitLink(w.last);
  auto add = [&](const GEO_Point &p) {
    WendrelNode *n = xs_InsertSectionNode(w, w.last, p, kXsLineReach, 0, error);
    if (n)
      xs_SetNodeSitLink(n, link);
    return n != nullptr;
  };
  if (xs_ElevationAt(surface, from.x, &y) && !add({from.x, y}))
    return false;
  const WendrelNode *n = way > 0 ? surface.first : surface.last;
  for (; n; n = way > 0 ? n->next : n->prev) {
    const double d = (n->point.x - from.x) * way, toEnd = (end.x - n->point.x) * way;
    if (d > kXsTol && toEnd > kXsTol && !add({n->point.x, n->point.y}))
      return false;
  }
  if (!add(end))
    return false;
  (void)x;
  WDRL_ComputeMinmaxWendrel(&w);
  return true;
}

} // namespace

int xs_SitMaterial(const Sit &s) {
  if (s.sitMaterial >= 0)
    return s.sitMaterial;
  const Shape *shape = road_GetShapePtr(s.shapeGroup, s.shape);
  return shape ? shape->shapeMaterial2 : -1;
}

int xs_HalCrossing(Xsection &x, int hal, double *offset, double *station, int *zone,
                   int32_t *error) {
  int32_t e = 0;
  if (hal < 0 || x.crossLine.count < 2 || !road_GetHalWendrel(hal, &e)) {
    if (e && error)
      *error = e;
    return 0;
  }
  GEO_Point3d at{};
  double s = 0, skew = 0, along = 0;
  int z = 1;
  const GEO_Point reference{x.halPoint[0], x.halPoint[1]};
  if (!road_CrossHalWithWendrel(hal, &x.crossLine, reference, &at, &s, &z, &skew, &along))
    return 0;
  if (offset)
    *offset = along;
  if (station)
    *station = s;
  if (zone)
    *zone = z;
  return 1;
}

void xs_PositionSideOneSit(Xsection &x, int slot, int list, int position, int32_t *error) {
  std::vector<Sit> *sits = xs_GetSitList(x, slot, 1, list);
  RoadwaySlot *rs = xs_GetRoadwaySlot(x, slot);
  if (!sits || !rs || position < 0 || position >= static_cast<int>(sits->size()))
    return;
  Sit &s = (*sits)[static_cast<std::size_t>(position)];
  Wendrel *w = SitW(x, s);
  if (!w)
    return;
  const int type = (s.sitFlagsA >> 3) & 7;
  double offset = rs->offset + s.sitReal2, elevation = 0;
  bool high = false;
  if (type == 1) {
    double along = 0;
    offset = (xs_HalCrossing(x, s.halLink1, &along, nullptr, nullptr, error) ? along : rs->offset) +
             s.sitReal2;
  } else if (type == 2) {
    for (int k = position - 1; k >= 0; --k) {
      const Sit &before = (*sits)[static_cast<std::size_t>(k)];
      Wendrel *bw = SitW(x, before);
      if (!bw)
        continue;
      WendrelNode *node = s.sitWord2 >= 1 ? WDRL_FindIndexWendrel(bw, s.sitWord2) : nullptr;
      if (!node) {
        WendrelNode *a = nullptr;
        xs_SitEnds(x, before, &a, &node);
      }
      if (node) {
        offset = s.sitReal2 + node->point.x;
        double y = 0;
        if (xs_ElevationAt(*bw, offset, &y)) {
          elevation = y - s.sitReal1;
          high = true;
        }
      }
      break;
    }
  }
  if (!high) {
    double y = 0;
    if (xs_ElevationAt(xs_ReferenceLine(x, s), offset, &y)) {
      elevation = y - s.sitReal1;
    } else {
      xs_AddSitWarning(1136, x, slot, 1, list, position, 0, 0, error);
      elevation = rs->elevation - s.sitReal1;
    }
  }
  WendrelNode *a = nullptr, *b = nullptr;
  xs_SitEnds(x, s, &a, &b);
  if (!a)
    return;
  const GEO_Point3d v{offset - a->point.x, elevation - a->point.y, 0};
  xs_ShiftSit(x, *sits, static_cast<int>(sits->size()), position, w->first, w->last, v, error);
}

int xs_FinishSideOneSit(Xsection &x, int slot, int list, int position, int key, int32_t *error) {
  std::vector<Sit> *sits = xs_GetSitList(x, slot, 1, list);
  if (!sits || position < 0 || position >= static_cast<int>(sits->size()))
    return 1;
  Sit &s = (*sits)[static_cast<std::size_t>(position)];
  Wendrel *w = SitW(x, s);
  if (!w)
    return 1;
  Wendrel &reference = xs_ReferenceLine(x, s);
  if (reference.count >= 2 && w->count >= 2)
    CutAt(*w, reference, error);
  if (error && *error)
    return 0;
  const Shape *shape = road_GetShapePtr(s.shapeGroup, s.shape);
  bool last = true;
  for (std::size_t k = static_cast<std::size_t>(position) + 1; k < sits->size() && last; ++k)
    last = !((*sits)[k].sitWord3 == key && SitW(x, (*sits)[k]));
  const bool open = !(w->count > 2 && WDRL_ClosedWendrel(w));
  if (open && last && shape && shape->shapeWord7 != 0 && reference.count >= 2) {
    Wendrel *surface = xs_GetSurfaceWendrel(x, x.materialSurface);
    if (!surface || surface->count < 2) {
      xs_AddSitWarning(1132, x, slot, 1, list, position, 0, 0, error);
      xs_RemoveSit(x, *sits, position, error);
      return 0;
    }
    WendrelNode *a = nullptr, *b = nullptr;
    xs_SitEnds(x, s, &a, &b);
    if (b && !ExtendAlongSurface(x, *w, {b->point.x, b->point.y}, list == 1 ? 1 : -1, *surface,
                                 reference, error))
      return 0;
  }
  if (reference.count < 2)
    return 1;
  WDRL_ComputeMinmaxWendrel(&reference);
  const double lo = reference.extents.xmin, hi = reference.extents.xmax;
  if (w->first->point.x < lo - kXsTol || w->first->point.x > hi + kXsTol) {
    xs_RemoveSit(x, *sits, position, error);
    return 0;
  }
  const double end = w->last->point.x;
  if (end <= lo || end >= hi) {
    Wendrel v;
    if (!Vertical(v, end <= lo ? lo + kXsTol : hi - kXsTol, error))
      return WDRL_DeleteWendrel(&v), 0;
    CutAt(*w, v, error);
    WDRL_DeleteWendrel(&v);
  }
  return error && *error ? 0 : 1;
}

// ---- Layers and the step

namespace {

struct SideOne {
  int road, slot, key;
  Xsection &x;
  int32_t *error;

  std::vector<Sit> &Sits(int list) { return *xs_GetSitList(x, slot, 1, list); }

  // The first attach point of a SIT of the key in the other list with the same material
  // lies on `p`.
  bool SharedStart(int list, int material, const GEO_Point &p) {
    for (const Sit &o : Sits(1 - list)) {
      if (o.sitWord3 != key || !SitW(x, o) || MaterialOf(o) != material)
        continue;
      WendrelNode *a = nullptr, *b = nullptr;
      xs_SitEnds(x, o, &a, &b);
      const GEO_Point q{a ? a->point.x : 0, a ? a->point.y : 0};
      if (a && GEO_DuplicatePoint(&p, &q))
        return true;
    }
    return false;
  }

  // The fill a layer leaves over the material surface: the surface between the layer's end
  // offsets, kept to the layer's side of the reference line, sliced by the layer tied down to
  // it; the pieces where the layer lies above it are table-0 fill.
  bool Fill(const Wendrel &layer, Wendrel &reference, int direction) {
    Wendrel *material = xs_GetSurfaceWendrel(x, x.materialSurface);
    if (!material || material->count < 2 || layer.count < 2)
      return true;
    Wendrel stretch, cover, ends[2];
    WDRL_InitializeWendrel(&cover);
    for (Wendrel &v : ends)
      WDRL_InitializeWendrel(&v);
    auto done = [&](bool ok) {
      for (Wendrel *w : {&stretch, &cover, &ends[0], &ends[1]})
        WDRL_DeleteWendrel(w);
      return ok;
    };
    const double a = layer.first->point.x, b = layer.last->point.x;
    if (!Copy(stretch, *material, error) || !Vertical(ends[0], std::min(a, b), error) ||
        !Vertical(ends[1], std::max(a, b), error))
      return done(false);
    Relink(stretch, -1);
    // Cut at the far end, then from the other way at the near end.
    CutAt(stretch, ends[1], error);
    WDRL_ReverseWendrel(&stretch);
    CutAt(stretch, ends[0], error);
    WDRL_ReverseWendrel(&stretch);
    if ((error && *error) || stretch.count < 2)
      return done(!(error && *error));
    // Where the surface lies beyond the reference line it follows the line.
    Wendrel line;
    if (!Copy(line, reference, error))
      return done(false);
    Relink(line, -1);
    Wendrel *pieces = nullptr;
    int count = 0, e = 0;
    WDRL_SliceWendrel(0, direction, &line, &stretch, &pieces, &count, &e);
    WDRL_FreeWendrels(&pieces, &count);
    WDRL_DeleteWendrel(&line);
    Relink(stretch, -1);
    WDRL_ComputeMinmaxWendrel(&stretch);
    if (e || !Copy(cover, layer, error))
      return done(e ? Fail(error) : false);
    Relink(cover, -1);
    for (int side : {-1, 1})
      xs_TieVerticalWendrel(stretch, cover, side, error);
    if (error && *error)
      return done(false);
    const bool ok = xs_SliceMaterial(1, -1, 0, 0, stretch, cover, x, error) != 0;
    Relink(stretch, -1);
    return done(ok);
  }

  // The line a layer's area is measured from: the reference line, or, when a key before it
  // left a layer on this line and list, that layer spliced into the reference line over its
  // offsets, so that each key's area is its own band and no material is counted twice.
  bool Upper(Wendrel &line, const Wendrel &reference, const Wendrel *above) {
    if (!above || above->count < 2)
      return Copy(line, reference, error);
    Wendrel band, after;
    if (!Copy(line, reference, error))
      return false;
    if (!Copy(band, *above, error) || !Copy(after, reference, error)) {
      WDRL_DeleteWendrel(&band);
      WDRL_DeleteWendrel(&line);
      return false;
    }
    if (band.first->point.x > band.last->point.x)
      WDRL_ReverseWendrel(&band);
    const double a = band.first->point.x, b = band.last->point.x;
    for (WendrelNode *n = line.first, *next = nullptr; n; n = next) {
      next = n->next;
      if (n->point.x >= a - kXsTol)
        WDRL_DeleteNodeWendrel(&line, n);
    }
    for (WendrelNode *n = after.first, *next = nullptr; n; n = next) {
      next = n->next;
      if (n->point.x <= b + kXsTol)
        WDRL_DeleteNodeWendrel(&after, n);
    }
    WDRL_ConnectWendrel(0, &line, &band);
    WDRL_ConnectWendrel(0, &line, &after);
    WDRL_DeleteWendrel(&band);
    WDRL_DeleteWendrel(&after);
    WDRL_ComputeMinmaxWendrel(&line);
    return true;
  }

  // One list's layer: its SITs' outline paths joined from the centre outward and tied at
  // both ends to the reference line, then its area against that line, below the layer of the
  // key above it (`above`, none for the first), as table-1 shapes.
  bool Layer(int list, Wendrel &reference, int direction, const Wendrel *above) {
    std::vector<Sit> &sits = Sits(list);
    const int n = static_cast<int>(sits.size());
    Wendrel layer;
    WDRL_InitializeWendrel(&layer);
    WDRL_CopyAttributesWendrel(&layer, &x.baseLine);
    int inner = -1, outer = -1;
    Wendrel *material = xs_GetSurfaceWendrel(x, x.materialSurface);
    for (int k = 0; k < n; ++k) {
      const int i = list == 0 ? n - 1 - k : k;
      Sit &s = sits[static_cast<std::size_t>(i)];
      if (s.sitWord3 != key || !SitW(x, s))
        continue;
      const int rule = TieRule(s);
      if ((rule == 1 || rule == 2) && (!material || material->count < 2)) {
        xs_AddSitWarning(1137, x, slot, 1, list, i, rule, 0, error);
        Wendrel *w = SitW(x, s);
        WDRL_DeleteWendrel(w);
        WDRL_InitializeWendrel(w);
        continue;
      }
      // Kept between the material surface and its reference line when its rule says so.
      const bool onDesign = &xs_ReferenceLine(x, s) == &x.designLine;
      if ((rule == 2 && !onDesign) || (rule == 1 && onDesign)) {
        // Cut where it crosses the material surface, then along the surface to the line.
        Wendrel *w = SitW(x, s);
        Wendrel &reference = xs_ReferenceLine(x, s);
        if (w->count >= 2 && reference.count >= 2 && CutAt(*w, *material, error) &&
            !ExtendAlongSurface(x, *w, {w->last->point.x, w->last->point.y}, list == 1 ? 1 : -1,
                                *material, reference, error))
          return WDRL_DeleteWendrel(&layer), false;
        if (error && *error)
          return WDRL_DeleteWendrel(&layer), false;
      }
      Wendrel toDesign, toOutline;
      if (!xs_SplitSit(x, s, list, toDesign, toOutline, error)) {
        WDRL_DeleteWendrel(&layer);
        return false;
      }
      WDRL_DeleteWendrel(&toDesign);
      WDRL_ConnectWendrel(0, &layer, &toOutline);
      WDRL_DeleteWendrel(&toOutline);
      inner = inner < 0 ? i : std::min(i, inner);
      outer = std::max(outer, i);
    }
    if (layer.count < 2 || reference.count < 2) {
      WDRL_DeleteWendrel(&layer);
      return true;
    }
    // The layer's ends on the reference line, and the end SITs' but for an inner one that
    // starts where the other list's SIT of its material starts.
    const int innerSide = list == 0 ? 1 : -1;
    for (int side : {-1, 1})
      xs_TieVerticalWendrel(reference, layer, side, error);
    for (int side : {-1, 1}) {
      const int i = side == innerSide ? inner : outer;
      Sit &s = sits[static_cast<std::size_t>(i)];
      Wendrel *w = SitW(x, s);
      if (!w || w->count < 2 || (w->count > 2 && WDRL_ClosedWendrel(w)))
        continue;
      WendrelNode *a = nullptr, *b = nullptr;
      xs_SitEnds(x, s, &a, &b);
      if (side == innerSide && a && SharedStart(list, MaterialOf(s), {a->point.x, a->point.y}))
        continue;
      xs_TieVerticalWendrel(reference, *w, side, error);
    }
    WDRL_ComputeMinmaxWendrel(&layer);
    if (error && *error) {
      WDRL_DeleteWendrel(&layer);
      return false;
    }
    Wendrel line;
    if (!Upper(line, reference, above)) {
      WDRL_DeleteWendrel(&layer);
      return false;
    }
    // The opposite match of the key's last SIT leaves fill over the material surface.
    const int rule = TieRule(sits[static_cast<std::size_t>(outer)]);
    const bool onDesign = &reference == &x.designLine;
    if (((rule == 2 && onDesign) || (rule == 1 && !onDesign)) &&
        !Fill(layer, reference, direction)) {
      WDRL_DeleteWendrel(&layer);
      return false;
    }
    const int matter = MaterialOf(sits[static_cast<std::size_t>(outer)]);
    Wendrel cutter;
    bool ok = Copy(cutter, layer, error) &&
              xs_SliceMaterial(1, direction, 1, matter, cutter, line, x, error);
    WDRL_DeleteWendrel(&cutter);
    WDRL_DeleteWendrel(&line);
    try {
      if (ok)
        x.layers.push_back(layer);
      else
        WDRL_DeleteWendrel(&layer);
    } catch (const std::bad_alloc &) {
      WDRL_DeleteWendrel(&layer);
      return Fail(error);
    }
    return ok;
  }
};

} // namespace

int xs_SideOneTemplates(int road, int /*one*/, int /*keepDuplicates*/, Xsection &x,
                        int32_t *error) {
  // 1. The base line: the outline before any layer.
  WDRL_DeleteWendrel(&x.baseLine);
  int e = 0;
  WDRL_CopyWendrel(&x.baseLine, &x.designOutline, &e);
  if (e)
    return Fail(error), 0;
  for (Wendrel &w : x.layers)
    WDRL_DeleteWendrel(&w);
  x.layers.clear();
  bool design = false;
  const int n = static_cast<int>(x.roadways.size());
  for (int slot = 0; slot < n; ++slot) {
    int counts[2] = {};
    xs_InterpolateSlot(road, slot, 1, x, counts, error);
    if (*error)
      return 0;
    if (xs_GetTemplateIndex(x, slot, 1) < 0)
      continue;
    const int top = std::max(counts[0], counts[1]);
    // The layer each list last left on the base line (0) and on the design line (1).
    int above[2][2] = {{-1, -1}, {-1, -1}};
    for (int key = 1; key < top; ++key) {
      // 3. Positioned; the last one positioned chooses the slicing line.
      const Sit *last = nullptr;
      for (int list = 0; list < 2; ++list) {
        std::vector<Sit> &sits = *xs_GetSitList(x, slot, 1, list);
        for (int i = 0; i < static_cast<int>(sits.size()); ++i) {
          if (sits[static_cast<std::size_t>(i)].sitWord3 != key ||
              !SitW(x, sits[static_cast<std::size_t>(i)]))
            continue;
          xs_PositionSideOneSit(x, slot, list, i, error);
          if (*error)
            return 0;
          last = &sits[static_cast<std::size_t>(i)];
        }
      }
      if (!last)
        continue;
      const bool onDesign = last->sitReal1 < 0;
      design = design || onDesign;
      // 4. Placed.
      if (!xs_PlaceSits(road, slot, 1, key, x, error))
        return 0;
      // 5. and 6. Layers and their areas.
      SideOne one{road, slot, key, x, error};
      Wendrel &reference = onDesign ? x.designLine : x.baseLine;
      for (int list = 0; list < 2; ++list) {
        int &upper = above[onDesign ? 1 : 0][list];
        const std::size_t before = x.layers.size();
        // A copy: the layer array grows under it.
        Wendrel band;
        WDRL_InitializeWendrel(&band);
        if (upper >= 0 && !Copy(band, x.layers[static_cast<std::size_t>(upper)], error))
          return 0;
        const bool ok = one.Layer(list, reference, onDesign ? 1 : -1, upper >= 0 ? &band : nullptr);
        WDRL_DeleteWendrel(&band);
        if (!ok)
          return 0;
        if (x.layers.size() > before)
          upper = static_cast<int>(before);
      }
    }
  }
  // 7. The extents take the lines the layers referred to.
  if (design && x.designLine.first)
    GEO_RectUpdateMinmaxRect(&x.designLine.extents, &x.extents);
  if (x.baseLine.first)
    GEO_RectUpdateMinmaxRect(&x.baseLine.extents, &x.extents);
  return 1;
}
