// Search and selection exports.
#include <algorithm>

#include "core/runtime/engine.h"
#include "core/records/ltype.h"
#include "core/records/rec.h"
#include "corvex.h"
#include "edit/sel.h"

using namespace corvex;

namespace {

// Exported C entry points that hand their arguments to the sel_ functions inside the engine's
// Export shell. Callers hold the selection bitmap as an opaque SelectBitmap pointer, and Bytes
// turns it into the byte array the sel_ functions work on. Calls with nothing of their own to
// report go through Select, whose work yields 0 whatever the inner call returned; those that can
// refuse, fail or hand back a result use Export directly. A bitmap comes from DN_InitSelectFlags,
// is filled and combined by the DN_Select calls, and ends with DN_FreeSelectFlags.
unsigned char *Bytes(SelectBitmap *bitmap) { return reinterpret_cast<unsigned char *>(bitmap); }
const unsigned char *Bytes(const SelectBitmap *bitmap) {
  return reinterpret_cast<const unsigned char *>(bitmap);
}

// The plain shell of the selection exports: lock and project test, result 0.
template <class Work> int Select(Work &&work) {
  return Export([&] {
    work();
    return 0;
  });
}

} // namespace

extern "C" {

// The caller owns the bitmap it receives and gives it back with DN_FreeSelectFlags.
CORVEX_API int DN_InitSelectFlags(SelectBitmap **bitmap) {
  return Export([&] {
    if (!bitmap)
      return kRefused;
    *bitmap = reinterpret_cast<SelectBitmap *>(sel_InitFlags());
    return 0;
  });
}

// Ends the life of a bitmap from DN_InitSelectFlags; the caller's pointer must not be used
// afterwards.
CORVEX_API int DN_FreeSelectFlags(SelectBitmap *bitmap) {
  return Select([&] { sel_FreeFlags(Bytes(bitmap)); });
}

CORVEX_API int DN_SelectFlag(int32_t record, SelectBitmap *bitmap, int32_t op, int32_t state,
                             int32_t value) {
  return Select([&] { sel_SetFlag(record, Bytes(bitmap), op, state, value); });
}

// Both sources and the destination are states within the same bitmap. The value sel_FlagOp returns
// is dropped here, so a count has to be asked for through DN_SelectFlagCount.
CORVEX_API int DN_SelectFlagOp(SelectBitmap *bitmap, int32_t op, int32_t source1,
                               int32_t source2, int32_t destination) {
  return Select([&] { sel_FlagOp(Bytes(bitmap), op, source1, source2, destination); });
}

// The count goes out through the pointer because the return value is the status. The operation is
// SEL_CNT, with the one state passed as both sources and the destination.
CORVEX_API int DN_SelectFlagCount(SelectBitmap *bitmap, int32_t state, int32_t *count) {
  return Export([&] {
    if (!count)
      return kRefused;
    *count = sel_FlagOp(Bytes(bitmap), SEL_CNT, state, state, state);
    return 0;
  });
}

CORVEX_API int DN_SelectByRec(int32_t record, SelectBitmap *bitmap, int32_t op, int32_t state) {
  return Select([&] { sel_ByRec(record, Bytes(bitmap), op, state); });
}

CORVEX_API int DN_SelectByWindow(double x1, double y1, double x2, double y2, int32_t view,
                                 int32_t mask, SelectBitmap *bitmap, int32_t op, int32_t state,
                                 int32_t crossing) {
  return Select([&] {
    // The corners may come in any order: x1 = 10 and x2 = 4 give xmin 4 and xmax 10. The rectangle
    // is filled in the order xmin, ymin, xmax, ymax.
    GEO_Rect w{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    sel_ByWindow(view, mask, w, Bytes(bitmap), op, state, crossing);
  });
}

// The first argument has no effect but holds its place in the exported signature, so existing
// callers still pass it.
CORVEX_API int DN_SelectByModIntent(int32_t /*ignored*/, SelectBitmap *bitmap, int32_t op,
                                    int32_t state) {
  return Select([&] { sel_ByModIntent(Bytes(bitmap), op, state); });
}

CORVEX_API int DN_SelectByPrevious(int32_t view, SelectBitmap *bitmap, int32_t op,
                                   int32_t state) {
  return Select([&] { sel_ByPrevious(view, Bytes(bitmap), op, state); });
}

// The inner call takes mask, line, distance, the reverse of the order here. Mask and line are both
// integers, so the compiler would not notice them swapped.
CORVEX_API int DN_SelectByNearLine(double distance, int32_t line, int32_t mask,
                                   SelectBitmap *bitmap, int32_t op, int32_t state) {
  return Select([&] { sel_ByDistanceToLine(mask, line, distance, Bytes(bitmap), op, state); });
}

CORVEX_API int DN_SelectByOfLine(int32_t line, SelectBitmap *bitmap, int32_t op, int32_t state) {
  return Select([&] { sel_ByOfLine(line, Bytes(bitmap), op, state); });
}

CORVEX_API int DN_SelectByInsideRec(int32_t boundary, int32_t mask, SelectBitmap *bitmap,
                                    int32_t op, int32_t state) {
  return Select([&] { sel_ByInsideRec(boundary, mask, Bytes(bitmap), op, state); });
}

CORVEX_API int DN_SelectByInsideCircle(double x, double y, double radius, int32_t view,
                                       int32_t mask, SelectBitmap *bitmap, int32_t op,
                                       int32_t state) {
  return Select([&] { sel_ByInsideCircle(x, y, radius, view, mask, Bytes(bitmap), op, state); });
}

// The pattern is passed on as the caller's own writable buffer, not as a copy.
CORVEX_API int DN_SelectByName(char *pattern, int32_t mask, SelectBitmap *bitmap, int32_t op,
                               int32_t state) {
  return Select([&] { sel_ByName(pattern, mask, Bytes(bitmap), op, state); });
}

CORVEX_API int DN_SelectByColor(int32_t first, int32_t last, int32_t mask,
                                SelectBitmap *bitmap, int32_t op, int32_t state) {
  return Select([&] {
    // Both ends are included, and the operation is applied once for each colour: 3 to 5 makes
    // three calls, each working on the state the one before left. If first is greater than last,
    // nothing is called and the result is 0.
    for (int32_t c = first; c <= last; ++c)
      sel_ByColor(c, mask, Bytes(bitmap), op, state);
  });
}

CORVEX_API int DN_SelectByRefer(int32_t record, int32_t mask, SelectBitmap *bitmap, int32_t op,
                                int32_t state) {
  return Select([&] { sel_ByRefer(record, mask, Bytes(bitmap), op, state); });
}

CORVEX_API int DN_SelectByGroup(int32_t group, int32_t mask, SelectBitmap *bitmap, int32_t op,
                                int32_t state) {
  return Select([&] { sel_ByGroup(group, mask, Bytes(bitmap), op, state); });
}

CORVEX_API int DN_SelectByAttrIndex(int32_t definition, int32_t mask, SelectBitmap *bitmap,
                                    int32_t op, int32_t state) {
  return Select([&] { sel_ByAttrIndex(definition, mask, Bytes(bitmap), op, state); });
}

CORVEX_API int DN_SelectByLtype(int32_t mask, SelectBitmap *bitmap, int32_t op, int32_t state,
                                const char *name) {
  return Export([&] {
    // A null name is looked up as an empty string. An unknown linetype returns -1 before the
    // bitmap is touched, which is why this call uses Export and not Select.
    int index = ltype_Find(name ? name : "");
    if (index < 0)
      return -1;
    sel_ByLinetype(index, mask, Bytes(bitmap), op, state);
    return 0;
  });
}

CORVEX_API int DN_SelectByElevation(char *condition, int32_t mask, SelectBitmap *bitmap,
                                    int32_t op, int32_t state) {
  return Select([&] { sel_ByElevation(condition, mask, Bytes(bitmap), op, state); });
}

CORVEX_API int DN_SelectByLayer(char *pattern, int32_t mask, SelectBitmap *bitmap, int32_t op,
                                int32_t state) {
  return Select([&] { sel_ByLayer(pattern, mask, Bytes(bitmap), op, state); });
}

CORVEX_API int DN_SelectByView(int32_t view, int32_t mask, SelectBitmap *bitmap, int32_t op,
                               int32_t state) {
  return Select([&] { sel_ByView(view, mask, Bytes(bitmap), op, state); });
}

CORVEX_API int DN_SelectByType(int32_t type, SelectBitmap *bitmap, int32_t op, int32_t state) {
  return Select([&] { sel_ByType(type, Bytes(bitmap), op, state); });
}

CORVEX_API int DN_SelectByPnRange(int32_t first, int32_t last, SelectBitmap *bitmap, int32_t op,
                                  int32_t state) {
  return Select([&] { sel_ByPointRange(first, last, Bytes(bitmap), op, state); });
}

// The first argument is ignored. Count and vertices come last here but first in the inner call.
CORVEX_API int DN_SelectByInsideConvexPolyhedron(int32_t /*ignored*/, SelectBitmap *bitmap,
                                                 int32_t op, int32_t state, int32_t count,
                                                 const double *vertices) {
  return Select([&] {
    sel_ByInsideConvexPolyhedron(count, vertices, Bytes(bitmap), op, state);
  });
}

// Steps through the records one match per call. The caller starts with *position = 0 and repeats
// until -1: a match at record 5 sets *position to 5, and the next call goes on from 6. When
// nothing more matches, *position keeps its value.
CORVEX_API int DN_SearchRecs(DN_SearchRecsProc callback, int32_t *position) {
  return Export([&] {
    if (!callback || !position || *position < 0)
      return -1;
    // The callback may call the engine again: the table is read afresh at every step.
    for (int32_t r = *position + 1; r <= rec_HighWater(); ++r) {
      RecordBody *b = rec_GetBody(r);
      // Empty slots and records with a negative layer are passed over without asking the callback.
      if (!b || b->h.layer < 0)
        continue;
      // Any nonzero answer from the callback accepts the record and ends this call.
      if (callback(b->h.layer, b->Type(), b->h.colour)) {
        *position = r;
        return 0;
      }
    }
    return -1;
  });
}

CORVEX_API int DN_Search4SelectRec(const SelectBitmap *bitmap, int32_t state, int32_t start,
                                   int32_t forward, int32_t *record) {
  return Export([&] {
    if (!record)
      return kRefused;
    // The result of the search is the return value here, unlike in the calls that go through
    // Select; the record found goes out through the pointer.
    return sel_Search4Select(Bytes(bitmap), state, start, forward, record);
  });
}

// Takes no bitmap: it works through rec_FlagOp on the records' own flags.
CORVEX_API int DN_ChangeRecStatus(int32_t code, int32_t from, int32_t to) {
  return Select([&] { rec_FlagOp(code, from, to); });
}

CORVEX_API int DN_SearchObject(double x, double y, double z, double halfX, double halfY,
                               int32_t state, int32_t mask, int32_t plineKind, int32_t view,
                               int32_t excludeLocked, const SelectBitmap *bitmap,
                               int32_t wholeDrawing, double *outX, double *outY, double *outZ,
                               int32_t *record, int32_t *span, int32_t *kind,
                               RefFileEntry **project) {
  return Export([&] {
    // The project pointer is left out of this test because sel_SearchObject accepts null for it.
    // The bitmap may be null too; a nonzero state is then tested against the records' own select
    // flag.
    if (!outX || !outY || !outZ || !record || !span || !kind)
      return kRefused;
    sel_SearchObject(x, y, z, halfX, halfY, state, mask, plineKind, view, excludeLocked,
                     Bytes(bitmap), wholeDrawing, outX, outY, outZ, record, span, kind, project);
    return 0;
  });
}

} // extern "C"
