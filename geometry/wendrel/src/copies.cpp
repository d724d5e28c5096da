// Deleting and deep-copying polylines, arrays of polylines and the sameness test.
#include <algorithm>
#include <cmath>

#include "wendrel_internal.h"

namespace {

// A deep copy of one node, not linked; null when memory runs out.
WendrelNode *copyNode(const WendrelNode *src) {
  WendrelNode *n = wdrl_Allocate<WendrelNode>();
  if (!n)
    return nullptr;
  *n = *src;
  // The assignment above also copied the source's links, curve and text pointers. Clearing them
  // keeps the copy from sharing blocks that the source owns.
  n->prev = n->next = nullptr;
  n->curve = nullptr;
  n->text = nullptr;
  if (!wdrl_CopyCurve(src->curve, &n->curve) || !wdrl_SetText(n, src->text)) {
    wdrl_FreeNode(n);
    return nullptr;
  }
  return n;
}

// Grows or shrinks a block of headers to m (>= 1); the new headers are initialised.
bool resizeBlock(Wendrel **array, int count, int m) {
  // The old block is released only after the new one is filled, so a failed allocation leaves
  // *array and its headers as they were.
  Wendrel *block = wdrl_AllocateArray<Wendrel>(static_cast<std::size_t>(m));
  if (!block)
    return false;
  // Headers are copied member by member: the nodes stay where they are and simply change to the
  // new header.
  int keep = std::min(count, m);
  if (*array)
    std::copy(*array, *array + keep, block);
  for (int i = keep; i < m; ++i)
    WDRL_InitializeWendrel(&block[i]);
  wdrl_FreeArray(*array);
  *array = block;
  return true;
}

} // namespace

// Opens a gap of n empty polylines before position p; p equal to *count appends. On failure array
// and count stay unchanged.
void wdrl_InsertEmptyWendrels(int n, int p, Wendrel **array, int *count, int *error) {
  if (error)
    *error = WDRL_OK;
  if (!array || !count || n < 1 || p < 0 || p > *count)
    return;
  int old = *count;
  if (!resizeBlock(array, old, old + n)) {
    if (error)
      *error = WDRL_ERROR_MEMORY;
    return;
  }
  Wendrel *a = *array;
  // Copying from the back is needed because source and target overlap. With 3 polylines, p = 1 and
  // n = 2, headers 1 and 2 move to 3 and 4, then 1 and 2 are initialised.
  std::copy_backward(a + p, a + old, a + old + n);
  for (int i = p; i < p + n; ++i)
    WDRL_InitializeWendrel(&a[i]);
  *count = old + n;
}

int wdrl_SameWendrels(const Wendrel *a, const Wendrel *b) {
  if (!a || !b || a->count != b->count)
    return 0;
  const WendrelNode *m = b->first;
  for (const WendrelNode *n = a->first; n; n = n->next, m = m->next) {
    if (!m)
      return 0;
    if (wdrl_Visible(n) != wdrl_Visible(m) || wdrl_Class(n) != wdrl_Class(m) ||
        wdrl_DirectionField(n) != wdrl_DirectionField(m))
      return 0;
    // Points count as equal within the tolerance of wdrl_Coincide, so sameness does not mean
    // bitwise equality.
    if (!wdrl_Coincide(n->point, m->point))
      return 0;
    if (n->curve && m->curve) {
      const WendrelCurveData &c = *n->curve, &d = *m->curve;
      if (std::fabs(c.length - d.length) > WDRL_TOLERANCE ||
          std::fabs(c.value1 - d.value1) > WDRL_TOLERANCE ||
          std::fabs(c.value2 - d.value2) > WDRL_TOLERANCE)
        return 0;
    }
  }
  return 1;
}

extern "C" {

// Frees the nodes but not the header itself, which stays usable as an empty polyline with its
// attributes (color, linetype and so on) intact.
void WDRL_DeleteWendrel(Wendrel *w) {
  if (!w)
    return;
  for (WendrelNode *n = w->first; n;) {
    // The successor must be read before the node is freed.
    WendrelNode *next = n->next;
    wdrl_FreeNode(n);
    n = next;
  }
  w->first = w->last = w->cursor = nullptr;
  w->count = 0;
  w->extents = wdrl_EmptyRect();
}

void WDRL_CopyAttributesWendrel(Wendrel *dst, const Wendrel *src) {
  if (!dst || !src)
    return;
  dst->index = src->index;
  dst->curveDefinition = src->curveDefinition;
  dst->color = src->color;
  dst->linetype = src->linetype;
  dst->fillColor = src->fillColor;
  dst->mod = src->mod;
}

// Links copies of the nodes from `from` through `to` into dst behind `after`. If memory runs out,
// the copies already linked stay in dst and the caller has to clean up.
void WDRL_CopyNodesWendrel(Wendrel *dst, WendrelNode *after, const Wendrel *src,
                           const WendrelNode *from, const WendrelNode *to, int *error) {
  if (error)
    *error = WDRL_OK;
  if (!dst || !src || !from || !to)
    return;
  WendrelNode *previous = after;
  const WendrelNode *n = from;
  // The bound ends the walk after src->count steps even when `to` is not met.
  for (int copied = 0; n && copied < src->count; ++copied) {
    WendrelNode *copy = copyNode(n);
    if (!copy) {
      if (error)
        *error = WDRL_ERROR_MEMORY;
      return;
    }
    wdrl_LinkNode(dst, previous, copy);
    if (n == src->cursor)
      dst->cursor = copy;
    previous = copy;
    if (n == to)
      break;
    n = wdrl_NextWrap(src, n);
  }
}

// dst is initialised without freeing anything, so nodes it still owns must be deleted by the
// caller beforehand.
void WDRL_CopyWendrel(Wendrel *dst, const Wendrel *src, int *error) {
  if (error)
    *error = WDRL_OK;
  if (!dst || !src || dst == src)
    return;
  WDRL_InitializeWendrel(dst);
  WDRL_CopyAttributesWendrel(dst, src);
  int e = WDRL_OK;
  // An empty source has a null first node; the call then returns without an error and dst stays
  // empty.
  WDRL_CopyNodesWendrel(dst, nullptr, src, src->first, src->last, &e);
  if (e != WDRL_OK) {
    WDRL_DeleteWendrel(dst);
    if (error)
      *error = e;
    return;
  }
  dst->extents = src->extents;
}

void WDRL_ReallocWendrels(int count, Wendrel **array, int *arrayCount, int *error) {
  if (error)
    *error = WDRL_OK;
  if (!array || !arrayCount || count == *arrayCount)
    return;
  if (count < 1) {
    WDRL_FreeWendrels(array, arrayCount);
    return;
  }
  if (!resizeBlock(array, *arrayCount, count)) {
    if (error)
      *error = WDRL_ERROR_MEMORY;
    return;
  }
  *arrayCount = count;
}

void WDRL_DeleteWendrels(int n, int from, Wendrel *array, int *arrayCount) {
  // Comparing with *arrayCount - n avoids the sum from + n, which could overflow.
  if (!array || !arrayCount || n < 1 || from < 0 || from > *arrayCount - n)
    return;
  for (int i = from; i < from + n; ++i)
    WDRL_DeleteWendrel(&array[i]);
  // With 5 polylines, from = 1 and n = 2, headers 3 and 4 move to 1 and 2. The block keeps its
  // size; just the count drops.
  std::copy(array + from + n, array + *arrayCount, array + from);
  // The vacated tail must not keep second references to moved nodes.
  for (int i = *arrayCount - n; i < *arrayCount; ++i)
    WDRL_InitializeWendrel(&array[i]);
  *arrayCount -= n;
}

void WDRL_FreeWendrels(Wendrel **array, int *arrayCount) {
  if (!array || !arrayCount)
    return;
  if (*array) {
    for (int i = 0; i < *arrayCount; ++i)
      WDRL_DeleteWendrel(&(*array)[i]);
    wdrl_FreeArray(*array);
  }
  *array = nullptr;
  *arrayCount = 0;
}

void WDRL_CopyWendrels(Wendrel **dst, int *dstCount, const Wendrel *src, int srcCount, int *error) {
  if (error)
    *error = WDRL_OK;
  if (!dst || !dstCount)
    return;
  *dst = nullptr;
  *dstCount = 0;
  int e = WDRL_OK;
  WDRL_ReallocWendrels(srcCount, dst, dstCount, &e);
  // A null src with a positive srcCount is no error: the result is an array of srcCount empty
  // polylines.
  if (e != WDRL_OK || srcCount < 1 || !src) {
    if (error)
      *error = e;
    return;
  }
  for (int i = 0; i < srcCount; ++i) {
    WDRL_CopyWendrel(&(*dst)[i], &src[i], &e);
    if (e != WDRL_OK) {
      // The copy is all or nothing: one failure releases the pieces already made and leaves *dst
      // null with count 0.
      WDRL_FreeWendrels(dst, dstCount);
      if (error)
        *error = e;
      return;
    }
  }
}

void WDRL_ReverseWendrels(Wendrel *array, int i, int j) {
  // Only the lower bounds can be tested here; the caller must keep j inside the array.
  if (!array || i < 0 || j < 0 || i > j)
    return;
  for (; i < j; ++i, --j)
    WDRL_SwapWendrel(&array[i], &array[j]);
}

} // extern "C"
