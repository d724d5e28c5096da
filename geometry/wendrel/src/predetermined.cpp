// Predetermined areas: a cutter is moved across a network of boundary edges, trial by trial,
// until the region it cuts off has the wanted area.
#include <cmath>

#include "offset_internal.h"

namespace {

// Lies below every index in use here: 0 and up for network elements, -1 and -2 for cutter pieces.
constexpr int32_t kNoSource = -9999;
// Upper limit of the search, so it ends even when the area never settles.
constexpr int kMaxMoves = 100000;

void setError(int *error, int value) {
  if (error)
    *error = value;
}

GEO_Point plan(const GEO_Point3d &p) { return GEO_Point{p.x, p.y}; }

bool marked(const WendrelNode *n) { return (n->flags & WDRL_FLAG_MARK) != 0; }

// Node indexes of a traced region become the sources of their elements; the region is
// turned so that its first visible cutter piece is walked forward. false when it does not
// touch the cutter.
bool relabel(Wendrel *region, const Wendrel *network, int count, int *turning) {
  // On entry an index is a slot of the broken-up network, and here it becomes the index stored in
  // that slot. This must happen before the network is restored, while the pieces are still in
  // their slots.
  for (WendrelNode *n = region->first; n && n != region->last; n = n->next) {
    int k = n->index;
    n->index = wdrl_Visible(n) && k >= 0 && k < count ? network[k].index
                                                      : kNoSource;
  }
  const WendrelNode *cutterNode = nullptr;
  for (const WendrelNode *n = region->first; n && n != region->last && !cutterNode; n = n->next)
    if (n->index == -1)
      cutterNode = n;
  if (!cutterNode)
    return false;
  // A marked segment was walked against its element's own direction. Turning the region round also
  // flips its turning sense.
  if (marked(cutterNode)) {
    WDRL_ReverseWendrel(region);
    if (turning)
      *turning = -*turning;
    for (WendrelNode *n = region->first; n && n != region->last; n = n->next) {
      // Labels sit on the start node of a segment, which becomes its end node after the reversal,
      // so each node takes the label of the next. Going forwards reads every label before it is
      // overwritten. The marks are inverted too, as each element is now walked the other way.
      n->index = n->next->index;
      wdrl_SetFlag(n, WDRL_FLAG_MARK, !marked(n->next));
    }
  }
  return true;
}

// The region walks some element of the reference in the same orientation.
bool sharesElement(const Wendrel &region, const Wendrel &reference) {
  // Starts one below kNoSource so that the first node never looks like a repeat. Successive nodes
  // of the same element are then compared only once.
  int32_t previous = kNoSource - 1;
  for (const WendrelNode *n = region.first; n && n != region.last; n = n->next) {
    if (n->index == previous)
      continue;
    previous = n->index;
    // Cutter pieces and unlabelled segments are no proof that this is the same region.
    if (n->index < 0)
      continue;
    for (const WendrelNode *r = reference.first; r && r != reference.last; r = r->next)
      if (r->index == n->index && marked(r) == marked(n))
        return true;
  }
  return false;
}

// Mode 1 moves the cutter m along the direction (sx, sy), and mode 2 turns it by m about the
// centre.
void moveCutter(Wendrel *cutter, int mode, double sx, double sy, const GEO_Point *centre,
                double m) {
  if (!cutter->first)
    return;
  if (mode == 1) {
    GEO_Point3d v{sx * m, sy * m, 0};
    WDRL_TranslateWendrel(cutter, cutter->first, cutter->last, &v);
  } else if (mode == 2 && centre) {
    WDRL_RotateWendrel(cutter, centre, m);
  }
}

} // namespace

// On success the contents of w are in the slot and w holds what the slot had. On failure w has
// been emptied. Growing may move the array, so pointers into it must be taken again.
int wdrl_StoreInFreeSlot(int reuse, Wendrel *w, Wendrel **array, int *count, int *error) {
  setError(error, WDRL_OK);
  int slot = -1;
  if (reuse) {
    for (int i = 0; i < *count && slot < 0; ++i)
      if (!(*array)[i].first)
        slot = i;
  }
  if (slot < 0) {
    int e = WDRL_OK;
    WDRL_ReallocWendrels(*count + 1, array, count, &e);
    if (e != WDRL_OK) {
      WDRL_DeleteWendrel(w);
      setError(error, e);
      return -1;
    }
    slot = *count - 1;
  }
  WDRL_SwapWendrel(&(*array)[slot], w);
  return slot;
}

int wdrl_InsertCutter(int keep, const Wendrel *cutter, Wendrel **network, int *count,
                      Wendrel **saved, int *savedCount, int *error) {
  setError(error, WDRL_OK);
  *saved = nullptr;
  *savedCount = 0;
  if (!cutter || cutter->count < 2)
    return 0;
  int e = WDRL_OK;
  // The cutter is broken on a copy, so the caller's own stays whole for the next move.
  Wendrel n;
  WDRL_InitializeWendrel(&n);
  WDRL_CopyWendrel(&n, cutter, &e);
  if (e != WDRL_OK) {
    setError(error, e);
    return 0;
  }
  auto fail = [&](int code) {
    WDRL_DeleteWendrel(&n);
    WDRL_FreeWendrels(saved, savedCount);
    setError(error, code);
    return 0;
  };
  // Old break flags would make WDRL_ExplodeWendrel split the cutter where nothing crosses it.
  for (WendrelNode *p = n.first; p; p = p->next)
    wdrl_SetFlag(p, WDRL_FLAG_BREAK, false);
  // The position is written into each element so that its pieces, and the regions traced along
  // them, can be led back to it.
  for (int i = 0; i < *count; ++i) {
    (*network)[i].index = i;
    (*network)[i].mod = 0;
  }

  // Fixed before the loop because storing pieces adds elements. Pieces that land in an emptied
  // slot are recognised by mod 1 and not cut again.
  const int atEntry = *count;
  for (int i = 0; i < atEntry; ++i) {
    if (!(*network)[i].first || (*network)[i].mod == 1)
      continue;
    int broken = 0;
    WendrelNode *unsupported = nullptr;
    // Breaks the cutter copy at this element. The element itself is still whole, so the copy saved
    // below has no breaks.
    WDRL_WendrelBreakWendrel(0, 0, &(*network)[i], &n, n.first, n.last, &broken, &unsupported, &e);
    if (e != WDRL_OK)
      return fail(e);
    if (!broken)
      continue;
    if (keep) {
      Wendrel copy;
      WDRL_InitializeWendrel(&copy);
      WDRL_CopyWendrel(&copy, &(*network)[i], &e);
      if (e != WDRL_OK)
        return fail(e);
      copy.index = i;
      copy.mod = 0;
      if (wdrl_StoreInFreeSlot(0, &copy, saved, savedCount, &e) < 0)
        return fail(e);
    }
    // Valid only until a piece is stored, because that may move the array. The code below
    // therefore uses i, not this pointer.
    Wendrel *element = &(*network)[i];
    int cut = 0;
    WDRL_WendrelBreakWendrel(0, 0, &n, element, element->first, element->last, &cut,
                             &unsupported, &e);
    if (e != WDRL_OK)
      return fail(e);
    if (!cut)
      continue;
    Wendrel *pieces = nullptr;
    int pieceCount = 0;
    WDRL_ExplodeWendrel(1, element, &pieces, &pieceCount, &e);
    if (e != WDRL_OK)
      return fail(e);
    for (int k = 0; k < pieceCount; ++k) {
      // Fewer than two nodes make no segment, so there is nothing to store.
      if (pieces[k].count < 2)
        continue;
      // The pieces carry the position of their source. mod 1 tells wdrl_RestoreNetwork to delete
      // them.
      pieces[k].index = i;
      pieces[k].mod = 1;
      if (wdrl_StoreInFreeSlot(1, &pieces[k], network, count, &e) < 0) {
        WDRL_FreeWendrels(&pieces, &pieceCount);
        return fail(e);
      }
    }
    WDRL_FreeWendrels(&pieces, &pieceCount);
  }

  int broken = 0;
  WendrelNode *unsupported = nullptr;
  // Here the cutter is broken where it crosses itself, so that its loops can bound regions too.
  WDRL_WendrelBreakWendrel(1, 0, &n, &n, n.first, n.last, &broken, &unsupported, &e);
  if (e != WDRL_OK)
    return fail(e);
  for (WendrelNode *p = n.first; p; p = p->next) {
    if (p != n.last && !wdrl_Visible(p)) {
      // Hidden parts are shown so that they can bound a region, and -2 remembers that they were
      // hidden.
      wdrl_SetVisible(p, true);
      p->index = -2;
    } else {
      p->index = -1;
    }
  }
  Wendrel *pieces = nullptr;
  int pieceCount = 0;
  WDRL_ExplodeWendrel(1, &n, &pieces, &pieceCount, &e);
  if (e != WDRL_OK)
    return fail(e);
  for (int k = 0; k < pieceCount; ++k) {
    Wendrel *piece = &pieces[k];
    if (piece->count < 2)
      continue;
    bool visiblePart = false;
    // One visible segment is enough to label the whole piece -1. Only pieces labelled -1 are used
    // by wdrl_TrialCut to start from.
    for (const WendrelNode *p = piece->first; p && p != piece->last; p = p->next)
      visiblePart = visiblePart || p->index == -1;
    piece->index = visiblePart ? -1 : -2;
    piece->mod = 1;
    if (wdrl_StoreInFreeSlot(1, piece, network, count, &e) < 0) {
      WDRL_FreeWendrels(&pieces, &pieceCount);
      return fail(e);
    }
  }
  WDRL_FreeWendrels(&pieces, &pieceCount);
  WDRL_DeleteWendrel(&n);
  return 1;
}

// The array does not shrink. Slots added for pieces stay behind empty and are filled again by the
// next trial.
void wdrl_RestoreNetwork(Wendrel *network, int count, Wendrel **saved, int *savedCount) {
  for (int i = 0; i < count; ++i) {
    if (network[i].mod == 1) {
      WDRL_DeleteWendrel(&network[i]);
      network[i].mod = 0;
    }
    network[i].index = i;
  }
  for (int k = 0; k < *savedCount; ++k) {
    int p = (*saved)[k].index;
    // The saved index is the original position. The swap leaves the slot's old contents in the
    // saved array, which is freed below.
    if (p >= 0 && p < count)
      WDRL_SwapWendrel(&network[p], &(*saved)[k]);
  }
  WDRL_FreeWendrels(saved, savedCount);
}

int wdrl_TrialCut(const Wendrel *cutter, const Wendrel *reference, int sense,
                  const GEO_Point *point, int holes, Wendrel **network, int *count,
                  Wendrel *region, int *turning, double *area, int *error) {
  WDRL_InitializeWendrel(region);
  *turning = 0;
  *area = 0;
  setError(error, WDRL_OK);
  Wendrel *saved = nullptr;
  int savedCount = 0;
  int e = WDRL_OK;
  // The network is put back here too, so the caller finds no cutter pieces in it after a failure.
  if (!wdrl_InsertCutter(1, cutter, network, count, &saved, &savedCount, &e)) {
    wdrl_RestoreNetwork(*network, *count, &saved, &savedCount);
    setError(error, e);
    return 0;
  }
  GEO_Point centre{};
  // The first trial takes the region around the point and gives it up when no visible cutter piece
  // bounds it.
  if (!reference || !reference->first) {
    WDRL_ContainmentOfNetworkWendrels(*network, *count, -1, 0, point, holes, region, area,
                                      &centre, turning, &e);
    if (e == WDRL_OK && region->first && !relabel(region, *network, *count, turning))
      WDRL_DeleteWendrel(region);
  } else {
    // Later the cutter may have passed the point, so the region is found from the cutter instead.
    // Each visible piece is tried until its region matches the reference.
    for (int k = 0; k < *count && e == WDRL_OK; ++k) {
      if ((*network)[k].index != -1 || (*network)[k].count < 2)
        continue;
      WDRL_ContainmentOfNetworkWendrels(*network, *count, k, sense, point, holes, region, area,
                                        &centre, turning, &e);
      if (e != WDRL_OK)
        break;
      // The order matters: turning is tested before relabel may flip it, and sharesElement needs
      // the source indexes that relabel writes.
      if (region->first && *turning == sense && relabel(region, *network, *count, turning) &&
          sharesElement(*region, *reference))
        break;
      WDRL_DeleteWendrel(region);
    }
  }
  // Restored before the outcome is looked at, so every trial starts from the same whole network.
  wdrl_RestoreNetwork(*network, *count, &saved, &savedCount);
  if (e != WDRL_OK) {
    WDRL_DeleteWendrel(region);
    setError(error, e);
    return 0;
  }
  if (!region->first) {
    *area = 0;
    return 0;
  }
  return 1;
}

extern "C" {

int WDRL_PredeterminedAreaOfNetworkWendrels(Wendrel *cutter, const GEO_Point *point, int holes,
                                            int mode, double azimuth, const GEO_Point *centre,
                                            Wendrel *guide, Wendrel **array, int *count,
                                            double target, double tolerance, Wendrel *region,
                                            Wendrel *cutLine, double *area, int *error) {
  setError(error, WDRL_OK);
  if (area)
    *area = 0;
  // Done before any return, so callers may pass uninitialised polylines and delete them whatever
  // the outcome.
  if (region)
    WDRL_InitializeWendrel(region);
  if (cutLine)
    WDRL_InitializeWendrel(cutLine);
  if (!cutter || !point || !array || !count || !region || !cutLine)
    return 0;
  double step = 10, sx = 0, sy = 0;
  if (mode == 1) {
    // The azimuth is in degrees clockwise from north: 90 gives (1, 0), due east.
    sx = std::sin(azimuth * 0.017453292519943295);
    sy = std::cos(azimuth * 0.017453292519943295);
  } else if (mode == 2) {
    // A rotation starts with a step of 1 instead of the 10 used for a shift.
    step = 1;
  } else if (mode == 3) {
    WendrelNode *na = nullptr, *nb = nullptr;
    double ta = 0, tb = 0;
    GEO_Point x{};
    int found = 0;
    if (guide)
      WDRL_ClosestWendrelXWendrel(1, guide, cutter, point, &na, &nb, &ta, &tb, &x, &found);
    if (!found)
      return 0;
  } else {
    return 0;
  }
  // The comparison with the target is strict, so a tolerance of 0 could never be met.
  if (tolerance < 1e-8)
    tolerance = 1e-8;

  Wendrel reference;
  WDRL_InitializeWendrel(&reference);
  int sense = 1, hits = 0, e = WDRL_OK;
  double previous = 0, found = 0;
  bool met = false;
  for (int moves = 0; moves <= kMaxMoves; ++moves) {
    int turning = 0;
    double a = 0;
    int got = wdrl_TrialCut(cutter, &reference, sense, point, holes, array, count, region,
                            &turning, &a, &e);
    if (e != WDRL_OK)
      break;
    double factor = 1;
    if (!got) {
      // Without a first region there is nothing to search from. Later, a step below 0.0001 means
      // that the halving has run out.
      if (hits == 0 || std::fabs(step) < 0.0001)
        break;
      if (hits == 1)
        factor = 3;
      step = -step / 2;
    } else {
      ++hits;
      found = a;
      if (std::fabs(a - target) < tolerance) {
        met = true;
        break;
      }
      // The first region fixes the turning sense and the elements by which later trials recognise
      // it.
      if (hits == 1) {
        sense = turning;
        WDRL_CopyWendrel(&reference, region, &e);
        if (e != WDRL_OK)
          break;
      } else {
        // The area no longer reacts to the move, so the search ends without meeting the target.
        if (std::fabs(a - previous) < 1e-8)
          break;
        double now = target - a, before = target - previous;
        // The target lies between the last two areas. For target 100, areas 90 and 104 turn a step
        // of 10 into -5.
        if ((now < 0) != (before < 0)) {
          step = -step / 2;
        } else if (std::fabs(now) > std::fabs(before)) {
          // The first move went the wrong way. Two steps back from 10 lead to -10, one step beyond
          // the start on the other side.
          if (hits == 2) {
            step = -step;
            factor = 2;
          } else {
            step = -step / 2;
          }
        }
      }
      previous = a;
    }
    // The factor counts for this move only, while step carries on unchanged.
    moveCutter(cutter, mode, sx, sy, centre, factor * step);
    WDRL_DeleteWendrel(region);
  }
  WDRL_DeleteWendrel(&reference);
  if (e != WDRL_OK) {
    WDRL_DeleteWendrel(region);
    setError(error, e);
    return 0;
  }
  // After a miss the region is empty and the area is 0. Without a met target, region can still
  // hold the last trial.
  if (area)
    *area = region->first ? found : 0;
  if (region->first) {
    WDRL_CopyWendrel(cutLine, region, &e);
    if (e != WDRL_OK) {
      setError(error, e);
      return 0;
    }
    // The cut line is the region with only its cutter segments visible, those from hidden cutter
    // parts included.
    for (WendrelNode *n = cutLine->first; n && n != cutLine->last; n = n->next)
      wdrl_SetVisible(n, n->index == -1 || n->index == -2);
    WDRL_TrimWendrel(cutLine);
  }
  return met ? 1 : 0;
}

int WDRL_PredeterminedAreaOfWendrel(Wendrel *polygon, WendrelNode *a, WendrelNode *b,
                                    const int32_t *table, double extension, int mode,
                                    double azimuth, const GEO_Point *centre, Wendrel *guide,
                                    double target, double tolerance, double *area, int *error) {
  setError(error, WDRL_OK);
  if (area)
    *area = 0;
  if (!polygon || !a || !b || !wdrl_Closed(polygon))
    return 0;
  double polygonArea = 0;
  GEO_Point polygonCentre{};
  int clockwise = 0;
  WDRL_AreaOfWendrel(polygon, &polygonArea, &polygonCentre, &clockwise);
  // Until the search has run, the caller gets the polygon's own area, even when a later step gives
  // up.
  if (area)
    *area = polygonArea;

  GEO_Point3d mid{};
  double tx = 0, ty = 1, half = 0.5;
  if (!WDRL_PointOnWendrel(polygon, a, &half, &mid, &tx, &ty))
    return 0;
  // The inside is to the right of a clockwise polygon and to the left otherwise. Heading north
  // clockwise, the normal points east. The probe lies 0.0002 inside the middle of the segment at
  // a.
  double nx = clockwise ? ty : -ty, ny = clockwise ? -tx : tx, inward = 0.0002;
  GEO_Point from = plan(mid), inside{};
  GEO_TraverseLine(&from, &nx, &ny, &inward, &inside);

  for (WendrelNode *n = polygon->first; n; n = n->next)
    wdrl_SetFlag(n, WDRL_FLAG_BREAK, false);
  wdrl_SetFlag(a, WDRL_FLAG_BREAK, true);
  wdrl_SetFlag(b, WDRL_FLAG_BREAK, true);
  // The closing point is held by two nodes, so a break at the last must also be set at the first.
  if (b == polygon->last)
    wdrl_SetFlag(polygon->first, WDRL_FLAG_BREAK, true);

  int e = WDRL_OK;
  Wendrel copy;
  WDRL_InitializeWendrel(&copy);
  WDRL_CopyWendrel(&copy, polygon, &e);
  // If the copy started between the breaks, its seam would cut one side in two, and exactly two
  // pieces are needed below.
  if (e == WDRL_OK)
    WDRL_RestartBrokenWendrel(&copy, &e);
  if (e != WDRL_OK) {
    WDRL_DeleteWendrel(&copy);
    setError(error, e);
    return 0;
  }
  // Hidden segments get no source index in relabel, so all are shown in the copy.
  WDRL_PutVisibleWendrel(copy.first, copy.last, 1);
  Wendrel *pieces = nullptr;
  int pieceCount = 0;
  WDRL_ExplodeWendrel(1, &copy, &pieces, &pieceCount, &e);
  WDRL_DeleteWendrel(&copy);
  if (e != WDRL_OK) {
    setError(error, e);
    return 0;
  }
  int nonEmpty = 0, cutterAt = -1, fixedAt = -1;
  for (int i = 0; i < pieceCount; ++i) {
    if (!pieces[i].first)
      continue;
    ++nonEmpty;
    // The piece that starts at a becomes the moving cutter, and the other one is the fixed
    // boundary.
    if (cutterAt < 0 && wdrl_Coincide(pieces[i].first->point, a->point))
      cutterAt = i;
    else
      fixedAt = i;
  }
  if (nonEmpty != 2 || cutterAt < 0 || fixedAt < 0) {
    WDRL_FreeWendrels(&pieces, &pieceCount);
    return 0;
  }

  Wendrel cutter, *network = nullptr;
  int networkCount = 0;
  WDRL_InitializeWendrel(&cutter);
  // Swapping takes the nodes out of the array, so freeing the pieces below does not free the
  // cutter.
  WDRL_SwapWendrel(&cutter, &pieces[cutterAt]);
  WDRL_ReallocWendrels(1, &network, &networkCount, &e);
  if (e == WDRL_OK)
    WDRL_SwapWendrel(&network[0], &pieces[fixedAt]);
  WDRL_FreeWendrels(&pieces, &pieceCount);
  auto cleanUp = [&] {
    WDRL_DeleteWendrel(&cutter);
    WDRL_FreeWendrels(&network, &networkCount);
  };
  for (Wendrel *w : {&cutter, network}) {
    if (e != WDRL_OK || !w)
      break;
    // Both pieces are lengthened at both ends so that they can still cross once the cutter has
    // moved.
    WDRL_ExtendStartWendrel(w, 1, 0, extension, 1, &e);
    if (e == WDRL_OK)
      WDRL_ExtendEndWendrel(w, 1, 0, extension, 1, &e);
  }
  if (e == WDRL_OK)
    WDRL_FormNetworkWendrels(table, 0, &network, &networkCount, &e);
  if (e != WDRL_OK) {
    cleanUp();
    setError(error, e);
    return 0;
  }

  Wendrel region, cutLine;
  double found = 0;
  int result = WDRL_PredeterminedAreaOfNetworkWendrels(
      &cutter, &inside, 0, mode, azimuth, centre, guide, &network, &networkCount, target,
      tolerance, &region, &cutLine, &found, &e);
  if (area)
    *area = found;
  if (result == 1 && e == WDRL_OK) {
    // Only a met target replaces the polygon.
    WDRL_DeleteWendrel(polygon);
    // The swap replaces the whole polyline, so the polygon's own attributes are set aside and
    // copied back. Its old nodes are gone, so a and b must not be used after success.
    Wendrel attributes = *polygon;
    WDRL_SwapWendrel(polygon, &region);
    WDRL_CopyAttributesWendrel(polygon, &attributes);
  }
  WDRL_DeleteWendrel(&region);
  WDRL_DeleteWendrel(&cutLine);
  cleanUp();
  if (e != WDRL_OK) {
    setError(error, e);
    return 0;
  }
  return result;
}

} // extern "C"
