// Material shapes of a designed section: the ground sliced by the design into fill and cut by
// layer, the closed template shapes, and their clipping by the road-level phase regions.
#include <algorithm>
#include <new>
#include <utility>

#include "roads/road_tables.h"
#include "roads/road_templates.h"
#include "roads/xs_design.h"
#include "roads/xs_volumes.h"

using namespace corvex;

namespace {

// A missing design reads as a clear bit, so each option tested here falls back to its unset
// behaviour without a project.
bool Bit(int n) {
  const RoadDesign *d = road_Get();
  return d && (d->settings.flags & (1u << n));
}

bool Fail(int32_t *error) {
  // The error pointer may be null. The false returned becomes 0 in the functions here that return
  // int, which is their failure result.
  if (error)
    *error = 1;
  return false;
}

// Returns null without a design, for a negative index and for one past the end, so callers also
// use it as the test that a material number is valid.
const Material *MaterialAt(int m) {
  const RoadDesign *d = road_Get();
  return d && m >= 0 && static_cast<std::size_t>(m) < d->materials.size()
             ? &d->materials[static_cast<std::size_t>(m)]
             : nullptr;
}

// A material shape's header: phase none, the material and table, the material's colour when
// it has one, else the colour given.
void MarkShape(Wendrel &w, int material, int table, int colour) {
  const Material *m = MaterialAt(material);
  // As a signed number this is -1. xs_ClipByPhases reads the sign to tell shapes that still have
  // no phase from those already claimed.
  w.mod = static_cast<uint32_t>(-1);
  w.index = material;
  w.curveDefinition = static_cast<int16_t>(table);
  // A colour of 0 or less in the material counts as none and gives way to the colour passed in.
  const int c = m && m->colour > 0 ? m->colour : colour;
  w.color = static_cast<int16_t>(c);
  w.fillColor = static_cast<int16_t>(c);
}

// Moves headers of a library array into the shapes at a position; the array's slots are left
// empty for the caller to free.
bool MovePieces(Xsection &x, std::size_t at, Wendrel *pieces, int count, int32_t *error) {
  if (count <= 0)
    return true;
  try {
    x.materialShapes.insert(x.materialShapes.begin() + static_cast<std::ptrdiff_t>(at), pieces,
                            pieces + count);
  } catch (const std::bad_alloc &) {
    // The insert failed, so the pieces still own their nodes and the caller's free releases them.
    return Fail(error);
  }
  // The headers now in the list own the nodes. Emptying the source slots keeps the caller's free
  // from releasing those nodes a second time.
  for (int i = 0; i < count; ++i)
    WDRL_InitializeWendrel(&pieces[i]);
  return true;
}

// Run before each slice, because HideOutsideMarks would take a mark left from earlier work for an
// end of the new slice.
void ClearMarks(Wendrel &w) {
  for (WendrelNode *n = w.first; n; n = n->next)
    n->flags &= ~WDRL_FLAG_MARK;
}

// Hides the surface before its first and after its last node the slice marked.
void HideOutsideMarks(Wendrel &w) {
  WendrelNode *first = w.first, *last = w.last;
  while (first && !(first->flags & WDRL_FLAG_MARK))
    first = first->next;
  while (last && !(last->flags & WDRL_FLAG_MARK))
    last = last->prev;
  // With no marked node there is no range to keep, and the surface keeps its visibility.
  if (!first || !last)
    return;
  for (WendrelNode *n = w.first; n && n != first; n = n->next)
    n->flags &= ~WDRL_FLAG_VISIBLE;
  // Starts at the last marked node itself, whereas the loop above stops short of the first marked
  // one. With nodes A to E and marks on B and D, the nodes A, D and E are hidden.
  for (WendrelNode *n = last; n; n = n->next)
    n->flags &= ~WDRL_FLAG_VISIBLE;
}

} // namespace

int xs_SliceMaterial(int mode, int direction, int table, int material, Wendrel &surface,
                     Wendrel &design, Xsection &x, int32_t *error) {
  // A surface without a valid material is no failure: nothing is added and the caller goes on to
  // the next surface.
  if (!MaterialAt(material))
    return 1;
  Wendrel *pieces = nullptr;
  int count = 0, e = 0;
  WDRL_SliceWendrel(mode, direction, &surface, &design, &pieces, &count, &e);
  if (e) {
    WDRL_FreeWendrels(&pieces, &count);
    return Fail(error);
  }
  // The fill takes the existing ground's colour where there is one.
  int colour = surface.color;
  if (table == 0 && material == 0 && x.existingGround >= 0 &&
      x.existingGround < static_cast<int>(x.surfaces.size()))
    colour = x.surfaces[static_cast<std::size_t>(x.existingGround)].color;
  for (int i = 0; i < count; ++i) {
    MarkShape(pieces[i], material, table, colour);
    // Fewer than three nodes enclose no area. The emptied header is still moved with the rest, so
    // the list can hold shapes without nodes.
    if (pieces[i].count < 3)
      WDRL_DeleteWendrel(&pieces[i]);
    for (WendrelNode *n = pieces[i].first; n; n = n->next)
      xs_SetNodeSitLink(n, -1);
  }
  const bool ok = MovePieces(x, x.materialShapes.size(), pieces, count, error);
  WDRL_FreeWendrels(&pieces, &count);
  return ok ? 1 : 0;
}

int xs_SliceGround(Xsection &x, int32_t *error) {
  // A base line of fewer than two nodes cannot slice anything, which counts as done.
  if (x.baseLine.count < 2)
    return 1;
  Wendrel d;
  WDRL_InitializeWendrel(&d);
  int e = 0;
  // The slices work on a copy, so nothing they do to the design line reaches x.baseLine.
  WDRL_CopyWendrel(&d, &x.baseLine, &e);
  if (e)
    return Fail(error);
  // Marks where the new shapes begin, for the reordering at the end.
  const std::size_t before = x.materialShapes.size();
  const int n = static_cast<int>(x.surfaces.size());
  bool ok = true;
  // The material surface is sliced first, in direction -1, with table 0 and material 0. The cut
  // slices in the loop below use direction 1 and the surface's own material.
  if (x.materialSurface >= 0 && x.materialSurface < n)
    ok = xs_SliceMaterial(1, -1, 0, 0, x.surfaces[static_cast<std::size_t>(x.materialSurface)],
                          d, x, error) != 0;
  const std::vector<RoadSurface> &roadSurfaces = road_GetSurfaceArray(x.road);
  for (int i = n - 1; ok && i >= 0; --i) {
    Wendrel &s = x.surfaces[static_cast<std::size_t>(i)];
    if (!xs_SurfaceUsed(x, i) || s.count <= 1)
      continue;
    const int material = i < static_cast<int>(roadSurfaces.size())
                             ? roadSurfaces[static_cast<std::size_t>(i)].sourceValue
                             : -1;
    ClearMarks(s);
    ok = xs_SliceMaterial(1, 1, 0, material, s, d, x, error) != 0;
    // Relies on the marks the slice just made. The first ground surface stays as it is, and bit 10
    // leaves the others whole too.
    if (ok && !Bit(10) && i != x.firstGround) {
      HideOutsideMarks(s);
      WDRL_HideSideOfWendrel(1, &s, &d);
    }
  }
  WDRL_DeleteWendrel(&d);
  if (!ok)
    return 0;
  auto &shapes = x.materialShapes;
  // The whole list is reversed below, so reversing the new part first restores its slicing order.
  // With old shapes A B and new ones 1 2 3, the bit gives 1 2 3 B A; without it the result is 3 2
  // 1 B A.
  if (Bit(15))
    std::reverse(shapes.begin() + static_cast<std::ptrdiff_t>(before), shapes.end());
  std::reverse(shapes.begin(), shapes.end());
  return 1;
}

int xs_TemplateMaterials(Xsection &x, int32_t *error) {
  for (RoadwaySlot &slot : x.roadways)
    for (int side = 0; side < 2; ++side) {
      if (slot.templateIndex[side] < 0)
        continue;
      for (const auto &list : slot.sides[side].sits)
        for (const Sit &s : list) {
          Wendrel *w = xs_GetSitWendrel(x, s.sequence);
          if (!w || !w->first)
            continue;
          // The header is reset for each placed SIT, even one whose shape yields no material
          // below.
          w->index = -1;
          w->curveDefinition = -1;
          w->mod = static_cast<uint32_t>(-1);
          const Shape *shape = road_GetShapePtr(s.shapeGroup, s.shape);
          if (w->count <= 3 || !WDRL_ClosedWendrel(w) || !shape ||
              !MaterialAt(shape->shapeMaterial3))
            continue;
          // The section keeps its SIT Wendrel, and the material list gets a copy with its own
          // nodes and header. Table 2 sets these shapes apart from the ground slices in table 0.
          Wendrel copy;
          WDRL_InitializeWendrel(&copy);
          int e = 0;
          WDRL_CopyWendrel(&copy, w, &e);
          if (e)
            return Fail(error);
          MarkShape(copy, shape->shapeMaterial3, 2, copy.color);
          if (copy.count < 3)
            WDRL_DeleteWendrel(&copy);
          try {
            x.materialShapes.push_back(copy);
          } catch (const std::bad_alloc &) {
            // On success the list entry owns the copied nodes, so only this path deletes them.
            WDRL_DeleteWendrel(&copy);
            return Fail(error);
          }
        }
    }
  return 1;
}

int xs_ClipByPhases(Xsection &x, int32_t *error) {
  const RoadDesign *d = road_Get();
  if (!Bit(8) || !d)
    return 1;
  for (const auto &list : x.roadTemplate.sits)
    for (const Sit &s : list) {
      Wendrel *clipper = xs_GetSitWendrel(x, s.sequence);
      // Only a closed SIT whose phase exists and has flag bit 0 set acts as a clipping region.
      if (!clipper || clipper->count <= 2 || !WDRL_ClosedWendrel(clipper) || s.sitPhase < 0 ||
          static_cast<std::size_t>(s.sitPhase) >= d->phases.size() ||
          !(d->phases[static_cast<std::size_t>(s.sitPhase)].flags & 1u))
        continue;
      // Runs backwards because pieces are inserted after position i. Splitting shape 2 into three
      // puts the new ones at 3 and 4, and the loop goes on with 1, so this region does not meet
      // its own pieces again.
      for (std::size_t i = x.materialShapes.size(); i-- > 0;) {
        // A shape with a phase is skipped, so where regions overlap the earlier one in list order
        // keeps it.
        if (static_cast<int32_t>(x.materialShapes[i].mod) >= 0)
          continue;
        Wendrel *pieces = nullptr;
        int count = 0, last = 0, e = 0;
        WDRL_ReallocWendrels(1, &pieces, &count, &e);
        if (e)
          return Fail(error);
        // The clip works on a library array that can grow, so the shape is swapped into slot 0 and
        // its place in the list holds an empty header meanwhile.
        WDRL_SwapWendrel(&pieces[0], &x.materialShapes[i]);
        WDRL_WendrelClipWendrel(clipper, 0, &last, &pieces, &count, &e);
        for (int k = 0; k < count; ++k)
          if (pieces[k].first && (pieces[k].first->flags & WDRL_FLAG_VISIBLE))
            pieces[k].mod = static_cast<uint32_t>(s.sitPhase);
        // The first piece returns to the shape's own place and only the others are inserted behind
        // it, which keeps the drawing order of the neighbours.
        WDRL_SwapWendrel(&pieces[0], &x.materialShapes[i]);
        const bool ok = !e && MovePieces(x, i + 1, pieces + 1, count - 1, error);
        WDRL_FreeWendrels(&pieces, &count);
        if (!ok)
          return Fail(error);
      }
    }
  return 1;
}
