// Record exports (common properties, names, copy, close, delete, begin stations) and the
// point exports beside the ones of the point module: existence and numbers, alphanumeric
// names, coordinates, arrays of points, point labels and the project's point-label settings.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/runtime/shell.h"
#include "core/runtime/chk.h"
#include "core/file/dn_db.h"
#include "core/records/layer.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/ptlabel.h"
#include "core/records/rec.h"
#include "core/runtime/settings.h"
#include "core/runtime/undo.h"
#include "corvex.h"
#include "core/records/views.h"
#include "drafting/wendrel_plot.h"
#include "edit/polyrec.h"
#include "wendrel.h"

using namespace corvex;

namespace {

constexpr char kModule[] = "dn_obj";
// This bit shares a word with the point number, so the word must be masked with kPointNumberMask
// before it is used as a number.
constexpr uint32_t kPtBit26 = 1u << 26;
// The polyline counterpart of kPtBit26: both are reported and set through the same API value,
// 0x80000 (524288), but a polyline keeps its bit in the presence word.
constexpr uint32_t kPlineBit9 = 1u << 9;
// Tolerance for duplicate points in DN_PutPtArray, applied to x, y and z separately and not to the
// distance between the points.
constexpr double kSameXy = 0.0001;

int ViewOf(int32_t r) { return (rec_GetFlags(r) & flag::kViewMask) >> flag::kViewShift; }

int32_t RecordOf(int32_t point) {
  int32_t *entry = rec_PointEntry(point);
  // The entry is read only after both the pointer and the point's existence are confirmed. Callers
  // take 0 as "no such point", which works because record indexes start at 1.
  return entry && rec_PointExists(point) ? *entry : 0;
}

PointBody *PointOf(int32_t point) {
  int32_t r = RecordOf(point);
  return r ? static_cast<PointBody *>(rec_GetBody(r)) : nullptr;
}

void SetFlagBit(int32_t r, RecordFlagWord bit, bool on) {
  RecordFlagWord f = rec_GetFlags(r);
  rec_SetFlags(r, static_cast<RecordFlagWord>(on ? (f | bit) : (f & ~bit)));
}

double Reduce360(double deg) {
  // fmod keeps the sign of its argument, so -30 stays -30 and needs the added 360 to become 330.
  deg = std::fmod(deg, 360.0);
  return deg < 0 ? deg + 360.0 : deg;
}

// Degrees of an API angle, as angle * 180 / pi (so that whole degrees stay whole).
double Degrees(double radians) { return ApiAngle(radians) * 180.0 / 3.14159265358979323846; }

// Steps of 22.5 degrees; 16 wraps to 0.
int Sector(double deg) {
  // The factor is 1/22.5 and the 0.5 rounds to the nearest step. For 350 degrees this gives 15.56
  // + 0.5 = 16.06, cut to 16, which is the same direction as 0 and would not fit into four bits.
  int s = static_cast<int>(Reduce360(deg) * 0.044444444444444446 + 0.5);
  return s >= 16 ? 0 : s;
}

// The symbol angle as steps of 2 degrees in two nibbles.
void AngleNibbles(double radians, int *high, int *low) {
  // Adding 1 and halving rounds to the nearest 2 degrees: 50 gives 25.5, cut to 25, stored as low
  // 9 and high 1, and read back as 32 + 18 = 50. An angle of 359 gives 180 steps, a full turn, and
  // becomes 0.
  int m = static_cast<int>((Degrees(radians) + 1.0) * 0.5);
  if (m >= 180 || m < 0)
    m = 0;
  *low = m % 16;
  *high = std::min(m / 16, 15);
}

int OffsetSteps(double offset, double unit) {
  // Written as a negated comparison so that a NaN unit is caught along with zero and negative
  // ones, before the division.
  if (!(unit > 0))
    return 0;
  // The sign is dropped and the fraction cut, not rounded: an offset of 0.7 with unit 0.2 gives
  // 3.5 and is kept as 3 steps, read back as 0.6. The limit of 15 is what four bits can hold.
  double n = std::fabs(offset / unit);
  return n >= 15 ? 15 : static_cast<int>(n);
}

double CurrentOffsetUnit() {
  const PointLabelSettings *s = ptlabel_Settings();
  // Without settings the unit is 0, which makes OffsetSteps return 0 and DN_GetPtLabel report an
  // offset of 0.
  return s ? s->offsetUnit[settings_CurrentIndex()] : 0;
}

float CurrentSymbolSize() {
  const PointLabelSettings *s = ptlabel_Settings();
  return s ? s->symbolSize[settings_CurrentIndex()] : 0;
}

// Point record store shared by DN_PutPtArray's entries.
int32_t Store(int layer, int32_t existing, int autoFlag, int32_t *number, double x, double y,
              double z, int view, int32_t *error) {
  int32_t r = dntype_PtPut(layer, existing, autoFlag, number, x, y, z, nullptr, error);
  // The view is written into new records only; a replaced point keeps the view it had. The three
  // view bits are cleared first so the old and new values do not mix.
  if (r && existing == 0) {
    RecordFlagWord f = rec_GetFlags(r);
    rec_SetFlags(r, static_cast<RecordFlagWord>((f & ~flag::kViewMask) |
                                                ((view & 7) << flag::kViewShift)));
  }
  return r;
}

} // namespace

extern "C" {

// ---- Records

CORVEX_API int DN_GetObjectCount(int32_t *count) {
  // This is the highest record index and not the number of live records. A caller walking from 1
  // to count must expect empty and deleted slots on the way.
  return Export([&] {
    if (!count)
      return kRefused;
    *count = rec_HighWater();
    return 0;
  });
}

CORVEX_API int DN_GetRecInfo(int32_t record, int32_t *type, int32_t *layer, int32_t *colour,
                             int32_t *linetype, int32_t *group, int32_t *pen, int32_t *view,
                             int32_t *flags, int32_t *number) {
  return Export([&] {
    // None of the nine outputs is optional: a single null pointer refuses the call before anything
    // is written.
    if (!type || !layer || !colour || !linetype || !group || !pen || !view || !flags ||
        !number || !chk_IsRecordIndex(record))
      return kRefused;
    RecordBody *b = rec_GetBody(record);
    RecordFlagWord f = rec_GetFlags(record);
    const int t = b->Type();
    *type = t;
    *layer = b->h.layer;
    *colour = b->h.colour;
    *linetype = b->h.linetype;
    *group = static_cast<int32_t>(b->h.link & kLinkNumberMask);
    *pen = b->h.group;
    *view = ViewOf(record);
    // From 0x20 upwards most of these bits equal the "what" codes of DN_SetRecInfo. A record that
    // is on and has kSelect1 set reports 0x20 + 0x40 = 96, and the codes 32 and 64 change those
    // two. The bits 4, 0x100 and 0x200 can be read here, but DN_SetRecInfo refuses them as codes.
    int32_t v = 0;
    if (b->h.presence & (1u << 6))
      v |= 4;
    if (b->h.link & kLinkNumberMask)
      v |= 8;
    if (f & flag::kOn)
      v |= 0x20;
    if (f & flag::kSelect1)
      v |= 0x40;
    if (f & flag::kSelect2)
      v |= 0x80;
    if (!b->name.empty())
      v |= 0x100;
    if (f & flag::kBit11)
      v |= 0x200;
    if (f & flag::kHighlight)
      v |= 0x800;
    if (f & flag::kNew)
      v |= 0x1000;
    // Bits 31 and 30 of the link word are left out for points, matching DN_SetRecInfo, which does
    // not write them for a point either. The masked group value above keeps them out of the group
    // number.
    if (t != POINT && (b->h.link & (1u << 31)))
      v |= 0x2000;
    if (t != POINT && (b->h.link & (1u << 30)))
      v |= 0x4000;
    if ((t == POINT && (static_cast<PointBody *>(b)->number & kPtBit26)) ||
        (t == PLINE && (b->h.presence & kPlineBit9)))
      v |= 0x80000;
    *flags = v;
    *number = t == POINT ? static_cast<int32_t>(static_cast<PointBody *>(b)->number &
                                                static_cast<uint32_t>(kPointNumberMask))
                         : b->h.count;
    return 0;
  });
}

CORVEX_API int DN_SetRecInfo(int32_t record, int32_t what, int32_t value) {
  return Export([&] {
    if (!chk_IsRecordIndex(record) || rec_OnLockedLayer(record))
      return kRefused;
    // This first switch only validates. An unknown code or a bad value returns here, before the
    // before-image is saved and before any field changes, so a new code must be added to both
    // switches.
    switch (what) {
    case 1:
      if (!chk_IsColorIndex(value))
        return -1;
      break;
    case 2:
      if (!chk_IsLinetypeIndex(value))
        return -1;
      break;
    case 1024:
      if (!layer_IsValid(value))
        return -1;
      break;
    case 8: case 16: case 32: case 64: case 128: case 2048: case 4096: case 8192:
    case 16384: case 65536: case 524288:
      break;
    default:
      return -1;
    }
    undo_SaveBefore(record);
    RecordBody *b = rec_GetBody(record);
    // For the plain flag codes any nonzero value switches the flag on, so 2 works like 1. Code
    // 524288 is different and looks at the lowest bit alone.
    const bool on = value != 0;
    switch (what) {
    case 1: b->h.colour = static_cast<uint8_t>(value); break;
    case 2: b->h.linetype = static_cast<uint8_t>(value); break;
    case 8: b->h.link = static_cast<uint32_t>(value); break;
    case 16: b->h.group = static_cast<uint16_t>(value); break;
    case 32: SetFlagBit(record, flag::kOn, on); break;
    case 64: SetFlagBit(record, flag::kSelect1, on); break;
    case 128: SetFlagBit(record, flag::kSelect2, on); break;
    // A layer change goes through a function of the record module, not by writing the layer field
    // directly as colour and linetype do.
    case 1024: rec_SetLayerUnlinking(record, value); break;
    case 2048: SetFlagBit(record, flag::kHighlight, on); break;
    case 4096: SetFlagBit(record, flag::kNew, on); break;
    case 8192:
    case 16384:
      // For a point the codes 8192 and 16384 change nothing, yet the call still succeeds and marks
      // the project as changed.
      if (b->Type() != POINT) {
        uint32_t bit = what == 8192 ? (1u << 31) : (1u << 30);
        b->h.link = (b->h.link & ~bit) | (on ? bit : 0u);
      }
      break;
    case 65536:
      // Just the low three bits of the value are used, which limits the view to 0 to 7; the other
      // flags in the word are kept.
      rec_SetFlags(record, static_cast<RecordFlagWord>((rec_GetFlags(record) & ~flag::kViewMask) |
                                                       ((value & 7) << flag::kViewShift)));
      break;
    case 524288:
      if (b->Type() == POINT) {
        auto *p = static_cast<PointBody *>(b);
        // The lowest bit of value decides, so 2 clears the flag here. The rest of the word, which
        // holds the point number, has to be preserved.
        p->number = (p->number & ~kPtBit26) | ((value & 1) ? kPtBit26 : 0u);
      } else if (b->Type() == PLINE) {
        b->h.presence = (b->h.presence & ~kPlineBit9) | ((value & 1) ? kPlineBit9 : 0u);
      }
      break;
    default: break;
    }
    dn_db_MarkDirty();
    return 0;
  });
}

CORVEX_API int DN_ValidRec(int32_t record, int32_t node) {
  // The node is looked at only after the record index has passed, since chk_NodeIndex is given
  // that same index.
  return Export([&] { return chk_IsRecordIndex(record) && chk_NodeIndex(record, node) == 0 ? 0 : -1; });
}

CORVEX_API int DN_GetRecName(int32_t record, int32_t size, char *name) {
  return Export([&] {
    if (!name || size <= 0 || !chk_IsRecordIndex(record))
      return kRefused;
    dntype_GetNameText(rec_GetBody(record), name, size);
    // The last byte is forced to zero, so the caller gets a terminated string even when the name
    // fills the buffer.
    name[size - 1] = '\0';
    return 0;
  });
}

CORVEX_API int DN_CloseRec(int32_t record) {
  return Export([&] {
    if (!chk_IsRecordIndex(record) || rec_OnLockedLayer(record))
      return kRefused;
    int32_t error = 0;
    rec_Close(record, &error);
    // The caller receives what ReportCode makes of the error, not the raw code. __LINE__ ties the
    // report to this call, so the number moves when lines are added above.
    return ReportCode(error, kModule, __LINE__);
  });
}

CORVEX_API int DN_CopyRec(int32_t record, int32_t *newRecord) {
  return Export([&] {
    if (!newRecord)
      return kRefused;
    *newRecord = 0;
    if (!chk_IsRecordIndex(record))
      return kRefused;
    int32_t error = 0;
    *newRecord = rec_CopyWithin(record, &error);
    // newRecord was set to 0 before the checks, so after a refusal the caller does not find an old
    // index in it.
    return ReportCode(error, kModule, __LINE__);
  });
}

CORVEX_API int DN_DeleteRecs(int32_t record) {
  return Export([&] {
    int32_t error = 0;
    // Record 0 means "every record with kSelect1 set", whereas any other value deletes that one
    // record.
    if (record == 0) {
      // Has to come before the loop: the loop itself does not test for locked layers, unlike the
      // branch for a single record.
      sel_DropLocked(1);
      // Slots without a body are skipped before their flags are read. The final call with 0 then
      // follows once the chosen records carry the deleted flag.
      for (int32_t r = 1; r <= rec_HighWater(); ++r)
        if (rec_GetBody(r) && (rec_GetFlags(r) & flag::kSelect1))
          SetFlagBit(r, flag::kDeleted, true);
      rec_MarkDeleted(0, &error);
    } else {
      if (!chk_IsRecordIndex(record) || rec_OnLockedLayer(record))
        return kRefused;
      rec_MarkDeleted(record, &error);
    }
    return ReportCode(error, kModule, __LINE__);
  });
}

CORVEX_API int DN_GetBegStation(int32_t record, double *station) {
  return Export([&] {
    if (!station)
      return kRefused;
    *station = 0;
    if (!chk_IsRecordIndex(record))
      return kRefused;
    // The station was set to 0 beforehand, and the call returns 0 for any valid record, so a
    // result of 0 may also mean that the record has no begin station.
    dntype_GetBegStation(record, station);
    return 0;
  });
}

CORVEX_API int DN_PutBegStation(int32_t record, double station) {
  return Export([&] {
    if (!chk_IsRecordIndex(record))
      return kRefused;
    RecordBody *b = rec_GetBody(record);
    // Other record types cannot carry a begin station here. They are left alone and the call
    // reports success, without marking the project as changed.
    if (b->Type() != PLINE && b->Type() != SET)
      return 0;
    dn_db_MarkDirty();
    // This must be found out before the write, because afterwards the set would already have its
    // begin-station part and the answer would be lost.
    const bool addsPart = b->Type() == SET && !static_cast<SetBody *>(b)->BeginStation();
    int32_t error = 0;
    const int written = polyrec_PutBeginStation(record, station, &error);
    // The error code is reported only when a set had to gain the part; the return value depends on
    // written in either case.
    if (addsPart)
      ReportCode(error, kModule, __LINE__);
    return written == 0 ? 0 : -1;
  });
}

// ---- Points

CORVEX_API int DN_ValidPoint(int32_t point) {
  return Export([&] { return rec_PointExists(point) ? 0 : -1; });
}

CORVEX_API int DN_PtRec2PtNum(int32_t record, int32_t *point) {
  return Export([&] {
    // The type test matters because a record index of another kind is valid in itself but has no
    // point number.
    if (!point || !chk_IsRecordIndex(record) || rec_GetType(record) != POINT)
      return kRefused;
    *point = dntype_PtNumberOfRec(record);
    return 0;
  });
}

CORVEX_API int DN_PtNum2PtRec(int32_t point, int32_t *record) {
  return Export([&] {
    if (!record || !rec_PointExists(point))
      return kRefused;
    *record = RecordOf(point);
    return 0;
  });
}

CORVEX_API int DN_GetPtAlphaName(int32_t point, char *name) {
  return Export([&] {
    if (!name)
      return kRefused;
    // The caller's buffer has no size: the name field's length bounds the copy.
    char local[kAlphaNameLen + 64] = {};
    // The local buffer starts as zeros and is longer than a name, so the fixed-length copy below
    // reads defined bytes even for a short name. The caller's buffer must hold kAlphaNameLen
    // bytes.
    int found = dntype_PtGetAlphaName(point, local);
    std::memcpy(name, local, kAlphaNameLen - 1);
    name[kAlphaNameLen - 1] = '\0';
    return found ? 0 : -1;
  });
}

CORVEX_API int DN_PutPtAlphaName(int32_t point, const char *name) {
  return Export([&] {
    if (!name || !rec_PointExists(point) || rec_OnLockedLayer(RecordOf(point)))
      return kRefused;
    char copy[kAlphaNameLen + 1] = {};
    // A name that is too long is rejected and not cut, since a shortened name could match a
    // different point. The test also guarantees that the strcpy below fits, terminator included.
    if (std::strlen(name) > kAlphaNameLen - 1)
      return -1;
    std::strcpy(copy, name);
    if (dntype_PtPutAlphaName(point, copy) != 1)
      return -1;
    dn_db_MarkDirty();
    return 0;
  });
}

CORVEX_API int DN_PutPtRecMetric(double x, double y, double z, int32_t layer, int32_t view,
                                 int32_t point, int32_t existing, int32_t freeNumber,
                                 int32_t *pointOut, int32_t *recordOut) {
  return Export([&] {
    // Converts this function's own copies of the coordinates, so the wrapped export sees project
    // units. The caller's values are unaffected.
    dn_obj_MetricToProject(&x, &y, &z);
    return DN_PutPtRec(x, y, z, layer, view, point, existing, freeNumber, pointOut, recordOut);
  });
}

CORVEX_API int DN_GetPtXyz(int32_t point, double *x, double *y, double *z) {
  return Export([&] {
    if (!x || !y || !z || !rec_PointExists(point))
      return kRefused;
    int32_t record = 0;
    // The record index is demanded by the called function and dropped here. DN_PtNum2PtRec is the
    // export that returns it.
    return dntype_PtGetLocal(point, x, y, z, &record) ? 0 : -1;
  });
}

CORVEX_API int DN_GetPtXyzMetric(int32_t point, double *x, double *y, double *z) {
  return Export([&] {
    int result = DN_GetPtXyz(point, x, y, z);
    // Conversion is skipped on failure, when the outputs may be null or unset. A result of 0
    // proves that all three pointers are valid, as DN_GetPtXyz refuses null ones.
    if (result == 0)
      dn_obj_ProjectToMetric(x, y, z);
    return result;
  });
}

CORVEX_API int DN_PutPtXyz(int32_t point, double x, double y, double z) {
  return Export([&] {
    int32_t r = RecordOf(point);
    if (!r || rec_OnLockedLayer(r))
      return kRefused;
    // Saved ahead of both the unlinking and the new coordinates, so that undo covers the two
    // together.
    undo_SaveBefore(r);
    auto *p = static_cast<PointBody *>(rec_GetBody(r));
    double dx = x - p->x, dy = y - p->y, dz = z - p->z;
    // The link to the DTM is given up once the point really moves. A shift of 0.001 in height
    // alone is enough, while rewriting the same coordinates, within 1e-6, keeps the link.
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > 1e-6)
      dntype_PtUnlinkDtm(point);
    const double xyz[3] = {x, y, z};
    return dntype_PtSetXyz(point, xyz) ? 0 : -1;
  });
}

CORVEX_API int DN_PutPtXyzMetric(int32_t point, double x, double y, double z) {
  return Export([&] {
    dn_obj_MetricToProject(&x, &y, &z);
    return DN_PutPtXyz(point, x, y, z);
  });
}

CORVEX_API int DN_Same2dPoint(double x, double y, int32_t *point) {
  return Export([&] {
    if (!point)
      return kRefused;
    *point = dntype_PtFindAt(x, y);
    return 0;
  });
}

// Stores up to ten points in one call and tells through five optional counters what became of
// them. A point that fails does not stop the others; its entries in points and records are set to
// 0.
CORVEX_API int DN_PutPtArray(const double *xs, const double *ys, const double *zs,
                             const char *names, int32_t count, int32_t layer, int32_t view,
                             struct Wendrel *boundary, int32_t /*spare*/, int32_t numberMode,
                             int32_t mode, int32_t firstNew, const char *descriptions,
                             int32_t *stored, int32_t *points, int32_t *records,
                             int32_t *ownNumber, int32_t *duplicates, int32_t *kept,
                             int32_t *replaced, int32_t *renumbered) {
  return Export([&] {
    // The loop below addresses the counters by this order: 0 own number, 1 duplicates, 2 kept, 3
    // replaced, 4 renumbered. They are zeroed before the arguments are checked, so a refused call
    // also leaves clean counts.
    int32_t *counters[] = {ownNumber, duplicates, kept, replaced, renumbered};
    for (int32_t *c : counters)
      if (c)
        *c = 0;
    int32_t dummy[5] = {};
    // Counters the caller left out are pointed at a local array, which lets the loop count without
    // testing for null.
    for (int i = 0; i < 5; ++i)
      if (!counters[i])
        counters[i] = &dummy[i];
    if (!stored || !points || !records || count <= 0 || !xs || !ys || !zs || !names)
      return -1;
    // Entries beyond the tenth are ignored without an error, so a caller with more points has to
    // send them in groups of ten.
    count = std::min(count, 10);
    *stored = 0;
    if (layer_IsLocked(layer, 1))
      return -1;
    view_SetCurrent(view);
    // Base is the starting number for points that must be renumbered. It begins at firstNew and
    // then follows the last ordinary number handled.
    int32_t base = firstNew;
    for (int i = 0; i < count; ++i) {
      char name[kAlphaNameLen + 1] = {};
      // Names lie in fixed slots of kAlphaNameLen bytes, not one after another. The last byte of a
      // slot is not read; the zeroed buffer supplies the terminator.
      std::memcpy(name, names + static_cast<std::ptrdiff_t>(i) * kAlphaNameLen, kAlphaNameLen - 1);
      int32_t number = 0;
      if (!dntype_PtParseNum(name, &number))
        number = 0;
      // The conflict handling applies in numberMode 0 alone. In other modes the point goes
      // straight to Store, which receives numberMode as its auto flag.
      const bool exists = numberMode == 0 && number != 0 && rec_PointExists(number);
      if (boundary) {
        GEO_Point at{xs[i], ys[i]};
        // Points the test puts outside the boundary are skipped with zero results and are not
        // counted in stored or in any counter.
        if (WDRL_PointInWendrel(boundary, &at) == -1) {
          points[i] = records[i] = 0;
          continue;
        }
      }
      int32_t error = 0, r = 0, n = number;
      if (exists) {
        // Mode 105 first looks for a true duplicate: the same number with x, y and z each within
        // 0.0001. If one coordinate differs by more, the point is renumbered just as in mode 0.
        if (mode == 105) {
          PointBody *p = PointOf(number);
          if (p && std::fabs(p->x - xs[i]) <= kSameXy && std::fabs(p->y - ys[i]) <= kSameXy &&
              std::fabs(p->z - zs[i]) <= kSameXy) {
            ++*counters[1];
            continue;
          }
        }
        if (mode == 0 || mode == 105) {
          // Existing is 0 and the auto flag 1, so a new record is made, starting from base and not
          // from the number that is taken. Store may change n, and the number found there
          // afterwards counts.
          n = base;
          r = Store(layer, 0, 1, &n, xs[i], ys[i], zs[i], view, &error);
          ++*counters[4];
        } else if (mode == 2 || mode == 107) {
          // Passing the existing number makes Store overwrite that point, which is why its view
          // bits stay as they were.
          r = Store(layer, number, 0, &n, xs[i], ys[i], zs[i], view, &error);
          ++*counters[3];
        } else {
          // Kept (modes 1 and 106; other modes count nothing): the point stays as it is.
          if (mode == 1 || mode == 106)
            ++*counters[2];
          ReportCode(0, kModule, __LINE__);
          ++*stored;
          points[i] = number;
          // Alphanumeric points carry kAlphaBit in their number and are left out, so base stays
          // within the ordinary numbers.
          if (!(number & kAlphaBit))
            base = number;
          continue;
        }
      } else {
        r = Store(layer, 0, numberMode, &n, xs[i], ys[i], zs[i], view, &error);
        ++*counters[0];
        // An alphanumeric number does not show its text, so the name is stored separately once the
        // record exists.
        if (r && (n & kAlphaBit))
          dntype_PtPutAlphaName(n, name);
      }
      ReportCode(error, kModule, __LINE__);
      // Either sign of failure is enough: an error code, or no record. The counter for the chosen
      // way was already raised, so counters can add up to more than stored.
      if (error || !r) {
        points[i] = records[i] = 0;
        continue;
      }
      if (descriptions) {
        // Descriptions use slots of kNameMax + 1 bytes. An empty one is skipped, so replacing a
        // point without giving a description keeps its old text.
        char text[kNameMax + 1] = {};
        std::memcpy(text, descriptions + static_cast<std::ptrdiff_t>(i) * (kNameMax + 1), kNameMax);
        if (text[0])
          dntype_PutRecName(r, static_cast<int>(std::strlen(text)), text);
      }
      ++*stored;
      points[i] = n;
      records[i] = r;
      if (!(n & kAlphaBit))
        base = n;
    }
    dn_db_MarkDirty();
    return 0;
  });
}

// Collects up to ten points with kSelect1 set, in rising number order from first. To fetch more, a
// caller can go on from the last number returned plus one.
CORVEX_API int DN_GetPtArray(int32_t first, struct Wendrel *w, double *xs, double *ys,
                             double *zs, double *stations, double *offsets, int32_t *points,
                             char *descriptions, int32_t *count) {
  return Export([&] {
    if (!count)
      return kRefused;
    *count = 0;
    if (first <= 0 || !xs || !ys || !zs || !points)
      return -1;
    // Ordinary and alphanumeric numbers are two separate ranges. The kAlphaBit of first selects
    // which one is searched, and a call does not cross from one into the other.
    const int32_t last = (first & kAlphaBit) ? (dntype_PtHighestAlpha() | kAlphaBit)
                                             : dntype_PtHighestNumber();
    for (int32_t n = first; n <= last && *count < 10; ++n) {
      // Gaps in the numbering give record 0 and are passed over before any flags are read.
      int32_t r = RecordOf(n);
      if (!r || !(rec_GetFlags(r) & flag::kSelect1))
        continue;
      auto *p = static_cast<PointBody *>(rec_GetBody(r));
      int i = *count;
      xs[i] = p->x, ys[i] = p->y, zs[i] = p->z;
      points[i] = n;
      if (descriptions)
        dntype_GetNameText(p, descriptions + static_cast<std::ptrdiff_t>(i) * (kNameMax + 1),
                           kNameMax + 1);
      // Reset for each point: without a boundary, station and offset are reported as 0 instead of
      // values from the point before.
      double station = 0, offset = 0;
      if (w) {
        GEO_Point at{p->x, p->y};
        WendrelNode *node = nullptr;
        double t = 0;
        GEO_Point3d foot{};
        WDRL_LocatePointWendrel(w, &at, &node, &t, &foot, &station, &offset);
      }
      if (stations)
        stations[i] = station;
      if (offsets)
        offsets[i] = offset;
      // Raised last, so that i stays the index of the point being filled in and count never
      // includes a half-written entry.
      ++*count;
    }
    return 0;
  });
}

// ---- Point labels

CORVEX_API int DN_GetPtLabel(int32_t point, double *symbolSize, double *symbolAngle,
                             double *offset, double *offsetDirection, double *blockRotation,
                             int32_t *symbol, int32_t *blockForm, int32_t *on,
                             int32_t *blockNumber, int32_t *mirror, int32_t *leader) {
  return Export([&] {
    if (!symbolSize || !symbolAngle || !offset || !offsetDirection || !blockRotation ||
        !symbol || !blockForm || !on || !blockNumber || !mirror || !leader)
      return kRefused;
    // A missing point gives null and is refused before any output is written.
    PointBody *p = PointOf(point);
    if (!p)
      return kRefused;
    *symbol = p->h.linetype;
    uint32_t *pair = p->LabelPair();
    // Bit 20 marks the first word as holding a packed label. Its layout is bits 0-3 and 4-7 symbol
    // angle, 8-11 block rotation, 12-15 offset steps, 16-19 offset direction, 21 mirror, 22
    // leader, 23-30 block number and 31 on; the second word holds the size as a float.
    // DN_PutPtLabel must pack the same way.
    if (pair && (pair[0] & (1u << 20))) {
      uint32_t w = pair[0];
      *blockForm = 1;
      *symbolSize = std::bit_cast<float>(pair[1]);
      *on = (w >> 31) & 1;
      *blockNumber = static_cast<int32_t>((w >> 23) & 0xFF);
      *mirror = (w >> 21) & 1;
      *leader = (w >> 22) & 1;
      *symbolAngle = DegreesToRadians((w & 15) * 32.0 + ((w >> 4) & 15) * 2.0);
      *offset = ((w >> 12) & 15) * CurrentOffsetUnit();
      *offsetDirection = kHalfPi - ((w >> 16) & 15) * (kHalfPi / 4);
      *blockRotation = ((w >> 8) & 15) * (kHalfPi / 4);
      return 0;
    }
    *symbolSize = CurrentSymbolSize();
    *blockForm = pair ? 0 : 1;
    *on = 1;
    *blockNumber = -1;
    *mirror = *leader = 0;
    *symbolAngle = *offset = *blockRotation = 0;
    *offsetDirection = kHalfPi;
    return 0;
  });
}

CORVEX_API int DN_PutPtLabel(int32_t point, double symbolSize, double symbolAngle,
                             double offset, double offsetDirection, double blockRotation,
                             int32_t symbol, int32_t /*spare*/, int32_t on, int32_t blockNumber,
                             int32_t mirror, int32_t leader) {
  return Export([&] {
    // Point 0 or an unknown number gives record 0, which is refused before the lock test looks at
    // a layer.
    int32_t r = RecordOf(point);
    if (!r || rec_OnLockedLayer(r))
      return kRefused;
    // This comes before rec_Modify, so undo also covers the label pair that may be added below.
    undo_SaveBefore(r);
    if (!static_cast<PointBody *>(rec_GetBody(r))->LabelPair()) {
      int32_t error = 0;
      rec_Modify(r, 9, 0, &error);
      ReportCode(error, kModule, __LINE__);
      if (error)
        return -1;
    }
    // The body and the pair are fetched afresh, since pointers taken before rec_Modify need not be
    // valid after it.
    auto *p = static_cast<PointBody *>(rec_GetBody(r));
    uint32_t *pair = p->LabelPair();
    if (!pair)
      return -1;
    // The word is built from nothing and not merged with the old one, so a call must supply the
    // complete label and bits from an earlier one do not linger.
    uint32_t w = 1u << 20;
    w |= static_cast<uint32_t>(on & 1) << 31;
    // A block number below 1 leaves the eight bits at zero and is read back as 0. The -1 that
    // DN_GetPtLabel can return belongs to points without a packed label.
    if (blockNumber >= 1)
      w |= (static_cast<uint32_t>(blockNumber) & 0xFFu) << 23;
    w |= static_cast<uint32_t>(mirror & 1) << 21;
    w |= static_cast<uint32_t>(leader & 1) << 22;
    int high = 0, low = 0;
    AngleNibbles(symbolAngle, &high, &low);
    w |= static_cast<uint32_t>(high) | (static_cast<uint32_t>(low) << 4);
    // Steps are counted in the current offset unit, and the unit is not stored with the label. If
    // the unit is changed later, the same label reads back with a different offset.
    w |= static_cast<uint32_t>(OffsetSteps(offset, CurrentOffsetUnit())) << 12;
    // Directions are stored clockwise from the quarter turn: 0 degrees gives 90, that is sector 4,
    // which reading turns back into kHalfPi - 4 * (kHalfPi / 4) = 0.
    w |= static_cast<uint32_t>(Sector(90.0 - Degrees(offsetDirection))) << 16;
    w |= static_cast<uint32_t>(Sector(Degrees(blockRotation))) << 8;
    pair[0] = w;
    // The size is kept as the bit pattern of a float and not converted to a whole number; the
    // reader has to use the matching bit_cast.
    pair[1] = std::bit_cast<uint32_t>(static_cast<float>(symbolSize));
    p->h.linetype = static_cast<uint8_t>(symbol);
    dn_db_MarkDirty();
    return 0;
  });
}

CORVEX_API int DN_GetPtLabelSettings(double *symbolSize, double *symbolAngle,
                                     double *offsetDirection, double *offset,
                                     double *offsetUnit, double *blockRotation,
                                     int32_t *value, int32_t *flag21, int32_t *defaultSymbol,
                                     int32_t *flag22, int32_t *useSymbolMap,
                                     int32_t *highLowOnly, int32_t *labelsOn,
                                     int32_t *lastValue) {
  return Export([&] {
    const PointLabelSettings *s = ptlabel_Settings();
    if (!s || !symbolSize || !symbolAngle || !offsetDirection || !offset || !offsetUnit ||
        !blockRotation || !value || !flag21 || !defaultSymbol || !flag22 || !useSymbolMap ||
        !highLowOnly || !labelsOn || !lastValue)
      return kRefused;
    // Symbol size and offset unit are kept separately for each settings index, so these two follow
    // the index that is current now, while the other fields are shared.
    const int u = settings_CurrentIndex();
    *symbolSize = s->symbolSize[u];
    *symbolAngle = (s->angleHigh * 16 + s->angleLow) * 0.03490658503988659;
    *offsetDirection = kHalfPi - s->direction * (kHalfPi / 4);
    *offset = s->offsetSteps * s->offsetUnit[u];
    *offsetUnit = s->offsetUnit[u];
    *blockRotation = s->secondAngle * (kHalfPi / 4);
    *value = s->value;
    *flag21 = s->flag21;
    *defaultSymbol = s->defaultSymbol;
    *flag22 = s->flag22;
    *useSymbolMap = s->useSymbolMap;
    *highLowOnly = s->highLowOnly;
    *labelsOn = s->labelsOn;
    *lastValue = s->lastValue;
    return 0;
  });
}

CORVEX_API int DN_SetPtLabelSettings(double symbolSize, double symbolAngle,
                                     double offsetDirection, double offset, double offsetUnit,
                                     double blockRotation, int32_t value, int32_t flag21,
                                     int32_t defaultSymbol, int32_t flag22,
                                     int32_t useSymbolMap, int32_t highLowOnly,
                                     int32_t labelsOn, int32_t lastValue) {
  // Marking the project as changed is left to the kMarkDirty option of Shell, which is why there
  // is no dn_db_MarkDirty call as in the label export above.
  return Shell(kNeedsProject | kMarkDirty, 0, [&] {
    PointLabelSettings *s = ptlabel_Settings();
    if (!s)
      return kRefused;
    const int u = settings_CurrentIndex();
    s->offsetUnit[u] = offsetUnit;
    AngleNibbles(symbolAngle, &s->angleHigh, &s->angleLow);
    // Uses the unit passed in this call. The stored offset is a whole number of such units, so it
    // can read back smaller than the value given.
    s->offsetSteps = OffsetSteps(offset, offsetUnit);
    // Neither reduced nor wrapped: the sector as the host's direction gives it.
    s->direction = static_cast<int32_t>(0.5 + (90.0 - Degrees(offsetDirection)) / 22.5);
    // The block rotation is rounded and wrapped to sectors 0 to 15, unlike the direction just
    // above. For 45 degrees it stores 2, read back as two steps of 22.5 degrees.
    s->secondAngle = Sector(Degrees(blockRotation));
    s->symbolSize[u] = static_cast<float>(symbolSize);
    s->value = static_cast<uint8_t>(value);
    s->flag21 = flag21;
    s->defaultSymbol = static_cast<uint8_t>(defaultSymbol);
    s->flag22 = flag22;
    s->useSymbolMap = useSymbolMap;
    s->highLowOnly = highLowOnly;
    s->labelsOn = labelsOn;
    s->lastValue = lastValue;
    return 0;
  });
}

} // extern "C"
