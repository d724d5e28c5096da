// Changes of selected records.
#include "edit/sel_change.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/runtime/chk.h"
#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/runtime/undo.h"
#include "core/runtime/modules.h"

using namespace corvex;

namespace {

// Loops over record numbers 1 to rec_HighWater() and edits, or for the elevation check only
// compares, the records that carry the kSelect1 flag. The editing calls run sel_DropLocked(1)
// before their loops. Where a body is written here, undo_SaveBefore comes first, since a
// before-image taken later would already hold the new value. New point elevations go through
// StorePointZ, while other records are written in place through the pointer that ElevationOf
// returns.
constexpr double kNoElevation = -9.99e7;
constexpr uint32_t kPtBit26 = 1u << 26;
constexpr uint32_t kPlineBit9 = 1u << 9;

bool Selected(int32_t r) {
  return rec_GetBody(r) && (rec_GetFlags(r) & flag::kSelect1);
}

bool IsNull(double z) { return z <= kNoElevation; }

// The number word carries flag bits beside the number (PROP_FLAG sets or clears bit 26 in it), so
// it is masked before it serves as a point number.
int32_t PointNumber(const RecordBody *b) {
  return static_cast<int32_t>(static_cast<const PointBody *>(b)->number) & kPointNumberMask;
}

// Runs once before the record loop, so a refused value stops the call before a record is written.
// A new property code needs a case here as well as in the switch of sel_ChangeProperties, or it is
// refused by the default.
bool ValueOk(int code, int32_t value) {
  switch (code) {
  case PROP_COLOUR: return value >= 0 && value <= 256;
  case PROP_LINETYPE: return chk_IsLinetypeIndex(value) != 0;
  case PROP_GROUP_WORD: return value >= 0 && value <= rec_HighWater();
  case PROP_GROUP: return value >= 0 && value <= 65535;
  case PROP_NOTHING:
  case PROP_VIEW:
  case PROP_FLAG: return true;
  case PROP_LAYER: return chk_IsLayerIndex(value) && !layer_CheckLocked(value);
  default: return false;
  }
}

// The elevation field of a record, or none.
double *ElevationOf(RecordBody *b) {
  switch (b->Type()) {
  case POINT: return &static_cast<PointBody *>(b)->z;
  case PLINE: return &static_cast<PlineBody *>(b)->elevation;
  case TEXT: return &static_cast<TextBody *>(b)->z;
  case BLOCK: return &static_cast<BlockBody *>(b)->values[2];
  default: return nullptr;
  }
}

// Stores a point's new elevation; the terrain model lets go of it when it gains or loses
// its elevation.
void StorePointZ(int32_t number, double z) {
  double xyz[3] = {};
  dntype_PtGetXyzVec(number, xyz);
  // Only a change between null and a real elevation unlinks: null to 12.5 does, 10 to 12 does not.
  if (IsNull(xyz[2]) != IsNull(z))
    dntype_PtUnlinkDtm(number);
  // Any value at or below kNoElevation is stored as the one null value kNullCoord; x and y go back
  // as they were read.
  xyz[2] = IsNull(z) ? kNullCoord : z;
  dntype_PtSetXyz(number, xyz);
}

} // namespace

int sel_ChangeProperties(int code, int32_t value) {
  sel_DropLocked(1);
  if (!ValueOk(code, value))
    return -1;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    if (!Selected(r) || !chk_IsRecordIndex(r))
      continue;
    const int type = rec_GetBody(r)->Type();
    if (code == PROP_GROUP_WORD && type == POINT)
      continue;
    if (code == PROP_LINETYPE && type != BL && type != PLINE && type != SET)
      continue;
    if (code == PROP_FLAG && type != POINT && type != PLINE)
      continue;
    // A valid code that leaves the records alone: the call still returns 0.
    if (code == PROP_NOTHING)
      continue;
    if (code == PROP_LAYER) { // saves its own before-image
      rec_SetLayerUnlinking(r, value);
      continue;
    }
    undo_SaveBefore(r);
    RecordBody *b = rec_GetBody(r);
    switch (code) {
    case PROP_COLOUR: b->h.colour = static_cast<uint8_t>(value); break;
    case PROP_LINETYPE: b->h.linetype = static_cast<uint8_t>(value); break;
    case PROP_GROUP_WORD: b->h.link = static_cast<uint32_t>(value); break;
    case PROP_GROUP: b->h.group = static_cast<uint16_t>(value); break;
    case PROP_VIEW: {
      const RecordFlagWord f = rec_GetFlags(r);
      // Replaces the view bits and keeps the other flags. Only the low three bits of the value
      // count, so 9 stores view 1.
      rec_SetFlags(r, static_cast<RecordFlagWord>((f & ~flag::kViewMask) |
                                                  ((value & 7) << flag::kViewShift)));
      break;
    }
    case PROP_FLAG:
      // Only bit 0 of the value decides, so 3 sets the flag and 2 clears it. Points keep it in the
      // number word, polylines in the presence word.
      if (type == POINT) {
        auto *p = static_cast<PointBody *>(b);
        p->number = (value & 1) ? (p->number | kPtBit26) : (p->number & ~kPtBit26);
      } else {
        b->h.presence = (value & 1) ? (b->h.presence | kPlineBit9) : (b->h.presence & ~kPlineBit9);
      }
      break;
    default: break;
    }
    dn_db_MarkDirty();
  }
  return 0;
}

int sel_ChangeName(const char *name) {
  sel_DropLocked(1);
  const std::string text = name ? name : "";
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    if (!Selected(r))
      continue;
    const int type = rec_GetBody(r)->Type();
    int32_t error = 0;
    if (type == TEXT) {
      // The text call takes a writable buffer, so each record gets its own copy and the next one
      // starts from the unchanged text.
      std::string copy = text;
      if (dntype_SetTextString(r, copy.data(), &error) != 0 || error)
        return -1;
    } else if (type == BLOCK) {
      modules_SetInsertName(r, text.c_str(), &error);
      if (error)
        return -1;
    } else if (type != ATTRIBUTE) {
      // Attributes are passed over. Other names are cut to kNameMax, while text strings and block
      // names go on at full length. A failure returns at once and leaves the records already
      // renamed as they are.
      undo_SaveBefore(r);
      if (!rec_PutName(r, text.substr(0, kNameMax).c_str(), &error) || error)
        return -1;
    }
  }
  return 0;
}

int sel_CheckElevation() {
  bool have = false;
  double previous = 0;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    if (!Selected(r))
      continue;
    const double *z = ElevationOf(rec_GetBody(r));
    if (!z || IsNull(*z))
      continue;
    // Compares with the previous elevation, not the first: 10, 10.0001 and 10.0002 agree. The
    // 1e-12 lets a step of just 0.0001 pass despite rounding. Records without an elevation are
    // ignored, and with nothing to compare the answer is 1.
    if (have && std::fabs(*z - previous) > 0.0001 + 1e-12)
      return 0;
    previous = *z;
    have = true;
  }
  return 1;
}

int sel_ChangeElevation(double z, int relative) {
  sel_DropLocked(1);
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    if (!Selected(r))
      continue;
    undo_SaveBefore(r);
    RecordBody *b = rec_GetBody(r);
    double *old = ElevationOf(b);
    if (!old)
      continue;
    if (b->Type() == POINT) {
      // A shift needs an elevation to start from, so a point without one stays null. With z = 2, a
      // point at 10 goes to 12 when relative and to 2 otherwise.
      if (relative && IsNull(*old))
        continue;
      StorePointZ(PointNumber(b), relative ? z + *old : z);
    } else if (!relative) {
      *old = z;
    } else if (!IsNull(*old)) {
      *old += z;
    }
    dn_db_MarkDirty();
  }
  return 0;
}

int sel_SurfaceRotate(const GEO_Point3d &a, const GEO_Point3d &b, double rightSlope,
                      double leftSlope, int relative) {
  sel_DropLocked(1);
  const GEO_Point a2{a.x, a.y}, b2{b.x, b.y};
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    if (!Selected(r))
      continue;
    undo_SaveBefore(r);
    RecordBody *body = rec_GetBody(r);
    if (body->Type() != POINT)
      continue;
    auto *p = static_cast<PointBody *>(body);
    const GEO_Point at{p->x, p->y};
    const double t = GEO_TOnLine(&a2, &b2, &at);
    // The hinge elevation at the foot of the point, null if either hinge end has none.
    double z = IsNull(a.z) || IsNull(b.z) ? kNullCoord : GEO_ElevationOnLine(&a, &b, &t);
    double d2 = 0;
    int side = 0;
    GEO_Distance2ToLine(&a2, &b2, &at, &d2, &side);
    // The distance comes back squared, hence the root. With 15 on the hinge, d2 = 9 and a right
    // slope of 0.02, the result is 15 + 0.02 * 3 = 15.06. A point on the hinge has side 0 and gets
    // no slope part.
    if (!IsNull(z)) {
      if (side > 0)
        z += rightSlope * std::sqrt(d2);
      else if (side < 0)
        z += leftSlope * std::sqrt(d2);
    }
    if (relative) {
      if (IsNull(z))
        continue;
      // Unlike sel_ChangeElevation, a relative call gives a point without an elevation the surface
      // height itself.
      if (!IsNull(p->z))
        z += p->z;
    }
    StorePointZ(PointNumber(p), z);
    dn_db_MarkDirty();
  }
  return 0;
}
