#pragma once
// Helpers shared by the Wendrel sources: allocation, linking, flag accessors, extents and
// the small segment helpers that many operations use. Internal: not exported.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "wendrel.h"

// ---- Allocation -------------------------------------------------------------------------
// Nodes, curve data, texts and header arrays come from the library's allocator and are
// owned by the polyline (or the caller's array) once handed out.

template <class T> T *wdrl_Allocate() noexcept {
  try {
    return std::make_unique<T>().release();
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

template <class T> T *wdrl_AllocateArray(std::size_t n) noexcept {
  try {
    return std::make_unique<T[]>(n).release();
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

template <class T> void wdrl_Free(T *p) noexcept { std::unique_ptr<T> owner(p); }
template <class T> void wdrl_FreeArray(T *p) noexcept { std::unique_ptr<T[]> owner(p); }

// A node with curve data and text freed; the node must already be unlinked.
void wdrl_FreeNode(WendrelNode *node) noexcept;

// ---- Flag word --------------------------------------------------------------------------

inline int wdrl_Class(const WendrelNode *n) {
  return static_cast<int>(n->flags & WDRL_FLAG_CLASS_MASK);
}
inline void wdrl_SetClass(WendrelNode *n, int k) {
  n->flags = (n->flags & ~WDRL_FLAG_CLASS_MASK) | (static_cast<uint32_t>(k) & WDRL_FLAG_CLASS_MASK);
}
// The stored field (direction + 1).
inline int wdrl_DirectionField(const WendrelNode *n) {
  return static_cast<int>((n->flags & WDRL_FLAG_DIRECTION_MASK) >> WDRL_FLAG_DIRECTION_SHIFT);
}
inline int wdrl_Direction(const WendrelNode *n) { return wdrl_DirectionField(n) - 1; }
inline void wdrl_SetDirection(WendrelNode *n, int d) {
  uint32_t field = static_cast<uint32_t>(d + 1) & 3u;
  n->flags = (n->flags & ~WDRL_FLAG_DIRECTION_MASK) | (field << WDRL_FLAG_DIRECTION_SHIFT);
}
inline bool wdrl_Visible(const WendrelNode *n) { return (n->flags & WDRL_FLAG_VISIBLE) != 0; }
inline void wdrl_SetFlag(WendrelNode *n, uint32_t bit, bool on) {
  n->flags = on ? (n->flags | bit) : (n->flags & ~bit);
}
inline void wdrl_SetVisible(WendrelNode *n, bool on) { wdrl_SetFlag(n, WDRL_FLAG_VISIBLE, on); }
inline bool wdrl_Break(const WendrelNode *n) { return (n->flags & WDRL_FLAG_BREAK) != 0; }

// k = 1, 2 or 3
inline int wdrl_Attr(const WendrelNode *n, int k) {
  unsigned shift = WDRL_FLAG_ATTR1_SHIFT + 5u * static_cast<unsigned>(k - 1);
  return static_cast<int>((n->flags >> shift) & WDRL_FLAG_ATTR_BITS);
}
inline void wdrl_SetAttr(WendrelNode *n, int k, int value) {
  unsigned shift = WDRL_FLAG_ATTR1_SHIFT + 5u * static_cast<unsigned>(k - 1);
  n->flags = (n->flags & ~(WDRL_FLAG_ATTR_BITS << shift)) |
             ((static_cast<uint32_t>(value) & WDRL_FLAG_ATTR_BITS) << shift);
}
inline void wdrl_SetAttrs(WendrelNode *n, int a1, int a2, int a3) {
  wdrl_SetAttr(n, 1, a1);
  wdrl_SetAttr(n, 2, a2);
  wdrl_SetAttr(n, 3, a3);
}
// Class 2, no direction, visible; the other bits are kept.
inline void wdrl_SetVisibleLine(WendrelNode *n) {
  wdrl_SetClass(n, WDRL_CLASS_LINE);
  wdrl_SetDirection(n, 0);
  wdrl_SetVisible(n, true);
}

// ---- Points and extents -----------------------------------------------------------------

inline GEO_Point wdrl_Plan(const GEO_Point3d &p) { return GEO_Point{p.x, p.y}; }
inline bool wdrl_Coincide(const GEO_Point3d &a, const GEO_Point3d &b) {
  GEO_Point pa = wdrl_Plan(a), pb = wdrl_Plan(b);
  return GEO_DuplicatePoint(&pa, &pb) != 0;
}
inline GEO_Rect wdrl_EmptyRect() {
  GEO_Rect r;
  GEO_InitMinmaxRect(&r);
  return r;
}
inline GEO_Rect wdrl_PointRect(const GEO_Point3d &p) { return GEO_Rect{p.x, p.y, p.x, p.y}; }
inline bool wdrl_HasElevation(double z) { return z >= WDRL_NO_ELEVATION_LIMIT; }

// ---- Navigation -------------------------------------------------------------------------

inline WendrelNode *wdrl_NextWrap(const Wendrel *w, const WendrelNode *n) {
  return n->next ? n->next : w->first;
}
inline WendrelNode *wdrl_PrevWrap(const Wendrel *w, const WendrelNode *n) {
  return n->prev ? n->prev : w->last;
}
inline bool wdrl_Closed(const Wendrel *w) {
  return w->first && w->last && wdrl_Coincide(w->first->point, w->last->point);
}

// ---- Linking and texts ------------------------------------------------------------------

// Links `node` after `after`, or at the front when `after` is null.
void wdrl_LinkNode(Wendrel *w, WendrelNode *after, WendrelNode *node);
// Unlinks `node`, fixing first, last and cursor, and decreases count. Frees nothing.
void wdrl_UnlinkNode(Wendrel *w, WendrelNode *node);
// Stores a copy of text (cut to WDRL_TEXT_MAX); null or empty frees the text. false and the
// old text kept when memory runs out.
bool wdrl_SetText(WendrelNode *node, const char *text);
// Copies the node's text (or an empty string) into a buffer of WDRL_TEXT_SIZE bytes.
void wdrl_GetText(const WendrelNode *node, char *buffer);
// A copy of the curve data (null when the source has none); false when memory runs out.
bool wdrl_CopyCurve(const WendrelCurveData *src, WendrelCurveData **dst);

// ---- Segments ---------------------------------------------------------------------------

// Control points C0..C3 of a spline span starting at node; false without a next node.
bool wdrl_BsplineControlPoints(const Wendrel *w, const WendrelNode *node, GEO_Point3d *ctrl);
bool wdrl_OverhauserControlPoints(const Wendrel *w, const WendrelNode *node, GEO_Point3d *ctrl);
// Length of the segment starting at node (0 for null and the last node).
double wdrl_SegmentLength(const Wendrel *w, const WendrelNode *node);
double wdrl_RecordLength(const WendrelSegment *segment);
// The node and parameter on the nearest segment of non-zero length; null when none.
WendrelNode *wdrl_NonZeroSegment(const Wendrel *w, WendrelNode *node, double t, double *outT);
// One step of the control-point count: the run after `previousLast` (null: the first run).
bool wdrl_FindCurveStep(const Wendrel *w, WendrelNode *previousLast, WendrelNode **runFirst,
                        WendrelNode **runLast);
// The last node's extents := those of the chord from the last point to the first.
void wdrl_ClosingExtents(Wendrel *w);
// Moves a node to a point with index -1, keeping a closed polyline closed.
void wdrl_MoveNodeKeepClosed(Wendrel *w, WendrelNode *node, const GEO_Point3d *point);

// ---- Header -----------------------------------------------------------------------------

// definition x 100 rounded half away from zero; false when it does not fit 16 bits.
bool wdrl_EncodeCurveDefinition(double definition, int16_t *stored);

// ---- Arrays -----------------------------------------------------------------------------

// Inserts n initialised headers at position p.
void wdrl_InsertEmptyWendrels(int n, int p, Wendrel **array, int *count, int *error);
// 1 when the two polylines have the same nodes, segments and curve values.
int wdrl_SameWendrels(const Wendrel *a, const Wendrel *b);
