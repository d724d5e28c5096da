// Point exports: storing points, numbers, reference points, raw-data flags, terrain links,
// renumbering, record names, point-number text and the extents of the points.
#include <algorithm>
#include <cstring>

#include "core/runtime/chk.h"
#include "core/file/dn_db.h"
#include "core/runtime/host.h"
#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/runtime/undo.h"
#include "corvex.h"

using namespace corvex;

namespace {

constexpr char kModule[] = "dn_obj";
// The limits start reversed, so the first point replaces both.
constexpr double kEmptyMin = 9.99e9;
constexpr double kEmptyMax = -9.99e9;

int32_t RecordOf(int32_t number) {
  int32_t *entry = rec_PointEntry(number);
  return entry ? *entry : 0;
}

// Stores one point the way DN_NewPtRec and DN_PutPtRec do.
int PutPoint(double x, double y, double z, int32_t layer, int32_t view, int32_t point,
             int32_t existing, int32_t autoFlag, int32_t *pointOut, int32_t *recordOut) {
  // Refusals for missing outputs or a locked layer come before any output is written.
  if (!pointOut || !recordOut)
    return kRefused;
  if (layer_IsLocked(layer, 1))
    return kRefused;
  // View 1 callers pass layer coordinates, but records hold world coordinates. This is the reverse
  // of the conversion in dntype_PtGetLocal, and a null x is again left alone.
  if ((view & 7) == 1 && x != kNullCoord)
    layer_Xy2World(layer, 1, &x, &y);
  *pointOut = point;
  *recordOut = 0;
  int32_t error = 0;
  int32_t r = dntype_PtPut(layer, existing, autoFlag, pointOut, x, y, z, nullptr, &error);
  if (r && existing == 0) {
    // A fresh record lies in the view it was made for.
    RecordFlagWord f = rec_GetFlags(r);
    rec_SetFlags(r, static_cast<RecordFlagWord>((f & ~flag::kViewMask) |
                                                ((view & 7) << flag::kViewShift)));
  }
  *recordOut = r;
  return ReportCode(error, kModule, __LINE__);
}

} // namespace

extern "C" {

CORVEX_API int DN_FirstAvailablePt(int32_t *point) {
  return Export([&] {
    // When every number is in use the call still returns 0 and point is set to 0, so test the
    // number as well as the result.
    if (!point)
      return kRefused;
    *point = dntype_PtFirstFree();
    return 0;
  });
}

// Always adds a record and always picks the number itself: point is only the lowest one to try,
// and pointOut tells which was used.
CORVEX_API int DN_NewPtRec(double x, double y, double z, int32_t layer, int32_t view,
                           int32_t point, int32_t *pointOut, int32_t *recordOut) {
  return Export([&] { return PutPoint(x, y, z, layer, view, point, 0, 1, pointOut, recordOut); });
}

// An existing number of 0 adds a point, and another value rewrites that one. With freeNumber at 0
// the number in point is used exactly or the call fails.
CORVEX_API int DN_PutPtRec(double x, double y, double z, int32_t layer, int32_t view,
                           int32_t point, int32_t existing, int32_t freeNumber,
                           int32_t *pointOut, int32_t *recordOut) {
  return Export([&] {
    return PutPoint(x, y, z, layer, view, point, existing, freeNumber, pointOut, recordOut);
  });
}

CORVEX_API int DN_SetPntRefPnt(int32_t point, int32_t value) {
  return Export([&] {
    if (!dntype_PtExists(point))
      return kRefused;
    // The value sits in the record header, where dntype_PtPut resets it to 0, so set it again
    // after storing the point anew.
    dntype_PtSetFlags(point, static_cast<uint32_t>(value));
    return 0;
  });
}

CORVEX_API int DN_GetPntRefPnt(int32_t point, int32_t *value) {
  return Export([&] {
    if (!value || !dntype_PtExists(point))
      return kRefused;
    *value = static_cast<int32_t>(dntype_PtGetFlags(point));
    return 0;
  });
}

CORVEX_API int DN_PutRawFlag(int32_t point, int32_t value) {
  return Export([&] {
    // The undo copy must come before the write, which may also enlarge the record. For a missing
    // point nothing is saved or changed and the result is 0.
    if (dntype_PtExists(point)) {
      undo_SaveBefore(RecordOf(point));
      dn_db_MarkDirty();
    }
    return dntype_PtPutRawFlag(point, value) == 1 ? -1 : 0;
  });
}

// A missing point is not refused here: it yields 0, just as a point without a raw flag does.
CORVEX_API int DN_GetRawFlag(int32_t point, int32_t *value) {
  return Export([&] {
    if (!value)
      return kRefused;
    *value = dntype_PtGetRawFlag(point);
    return 0;
  });
}

CORVEX_API int DN_IsEdgePnt(int32_t point, int32_t *answer) {
  return Export([&] {
    if (!answer || !dntype_PtExists(point))
      return kRefused;
    *answer = dntype_PtIsEdge(point);
    return 0;
  });
}

// The index counts from 1. A point that is not a neighbour gives index 0 with a result of 0, not a
// refusal.
CORVEX_API int DN_FindLinkIndex(int32_t point, int32_t other, int32_t *index) {
  return Export([&] {
    if (!index || !dntype_PtExists(point))
      return kRefused;
    *index = dntype_PtFindLink(point, other);
    return 0;
  });
}

CORVEX_API int DN_IsEdgeLink(int32_t point, int32_t other, int32_t *answer) {
  return Export([&] {
    if (!answer || !dntype_PtExists(point) || !dntype_PtExists(other))
      return kRefused;
    *answer = dntype_PtIsEdgeLink(point, other);
    return 0;
  });
}

// The lambda returns 0 even when renumbering stops, so the outcome is found only in error, which
// may be null if the caller does not need it.
CORVEX_API int DN_RenumberPts(int32_t mode, int32_t value, int32_t *error) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&] {
    int32_t e = 0;
    pt_Renumber(mode, value, &e);
    if (error)
      *error = e;
    return 0;
  });
}

CORVEX_API int DN_PutRecName(int32_t record, int32_t length, const char *name) {
  return Export([&] {
    // The index is checked before the lock test uses it. The length is then capped at kNameMax,
    // whatever the caller passes.
    if (!chk_IsRecordIndex(record) || rec_OnLockedLayerEx(record, 0))
      return kRefused;
    return dntype_PutRecName(record, std::min<int32_t>(length, kNameMax), name);
  });
}

// text has no length argument, so the caller must provide the 24 characters that
// dntype_PtFormatNum may use.
CORVEX_API int DN_FormatPtNum(int32_t number, char *text) {
  return Export([&] {
    if (!text)
      return kRefused;
    return dntype_PtFormatNum(number, text) > 0 ? 0 : -1;
  });
}

CORVEX_API int DN_GetPointExtents(int32_t layer, double *minX, double *minY, double *minZ,
                                  double *maxX, double *maxY, double *maxZ, int32_t *count) {
  return Export([&] {
    double *all[] = {minX, minY, minZ, maxX, maxY, maxZ};
    // Each output that was given is zeroed before the call decides whether all are present. If one
    // is missing, the result is -1 and the others hold 0.
    bool complete = count != nullptr;
    for (double *v : all) {
      if (v)
        *v = 0;
      complete = complete && v;
    }
    if (count)
      *count = 0;
    if (!complete)
      return -1;
    *minX = *minY = *minZ = kEmptyMin;
    *maxX = *maxY = *maxZ = kEmptyMax;
    for (int32_t r = 1; r <= rec_HighWater(); ++r) {
      RecordBody *b = rec_GetBody(r);
      // Only points whose view bits are 0 are measured. Layer -1 takes in all layers.
      if (!b || b->Type() != POINT || (rec_GetFlags(r) & flag::kViewMask) != 0)
        continue;
      if (layer != -1 && b->h.layer != layer)
        continue;
      auto *p = static_cast<PointBody *>(b);
      // A point without a position is neither measured nor counted.
      if (p->x == kNullCoord)
        continue;
      *minX = std::min(*minX, p->x);
      *minY = std::min(*minY, p->y);
      *maxX = std::max(*maxX, p->x);
      *maxY = std::max(*maxY, p->y);
      // A point without a height still widens x and y and is counted. If no point has a height,
      // minZ stays at 9.99e9 and maxZ at -9.99e9 although count is above 0, so compare the two
      // before using them.
      if (!rec_IsNullValue(p->z)) {
        *minZ = std::min(*minZ, p->z);
        *maxZ = std::max(*maxZ, p->z);
      }
      ++*count;
    }
    return 0;
  });
}

} // extern "C"
