// Dynaview records and small conversions.
#include "core/records/dynaview.h"

#include <cmath>

#include "core/file/dn_db.h"
#include "core/records/rec.h"
#include "core/records/views.h"
#include "core/runtime/undo.h"

using namespace corvex;

namespace {

// Creates and edits records that show an owner record again at another centre, scale and rotation.
// The owner's number sits in the low part of the record's own link word, and the owner's link word
// is marked in turn through MarkOwner. Edits of an existing record save a before-image first, then
// write the fields, then mark the project dirty. At the end stand conversions for font bytes,
// powers of ten and clock time, which touch no record.
constexpr uint32_t kOwnerBits = 3u << 30; // owner's link word: has dynaviews
constexpr uint32_t kHiddenBit = 1u << 31;
// The box is a fixed 0.2 by 0.2 square round the centre, whatever the size or scale: a centre of
// (5, 2) gives 4.9, 1.9, 5.1, 2.1. It is derived, so SetBox must run again after each change of
// the centre.
constexpr double kBoxHalf = 0.1;

DynaviewBody *DynaviewOf(int32_t record) {
  RecordBody *b = rec_GetBody(record);
  return b && b->Type() == DYNAVIEW ? static_cast<DynaviewBody *>(b) : nullptr;
}

void SetBox(DynaviewBody &d) {
  d.box[0] = d.cx - kBoxHalf;
  d.box[1] = d.cy - kBoxHalf;
  d.box[2] = d.cx + kBoxHalf;
  d.box[3] = d.cy + kBoxHalf;
}

// The owner's link word gets bits 30 and 31 (only the types that keep a group link). The
// group setter keeps the top bits, so they are set here directly.
void MarkOwner(int32_t owner, bool unlessHidden) {
  RecordBody *b = rec_GetBody(owner);
  if (!b)
    return;
  int type = b->Type();
  if (type != BL && type != PLINE && type != TEXT && type != SET && type != BLOCK)
    return;
  // With both bits already set there is nothing to change, so no before-image is spent on the
  // owner. An owner with only bit 30 goes on and gains bit 31.
  if ((unlessHidden && (b->h.link & kHiddenBit)) || (b->h.link & kOwnerBits) == kOwnerBits)
    return;
  // The before-image has to be taken while the link word still holds its old bits.
  undo_SaveBefore(owner);
  rec_GetBody(owner)->h.link |= kOwnerBits;
}

} // namespace

int32_t dynaview_New(int32_t owner, int layer, double x, double y, double size, double scale,
                     double rotation, int32_t *error) {
  int32_t r = rec_Add(DYNAVIEW, 0, 0, error);
  if (!r)
    return 0;
  rec_InitFlags(r, DYNAVIEW, 1);
  rec_SetLayer(r, layer);
  DynaviewBody *d = DynaviewOf(r);
  d->cx = x;
  d->cy = y;
  d->size = size;
  d->rotation = rotation;
  d->tiltX = d->tiltY = 0;
  d->scale = scale;
  d->exaggeration = 0;
  SetBox(*d);
  // This assignment clears the top bits of the new record's link word, so the hidden bit below can
  // only be added after it.
  d->h.link = static_cast<uint32_t>(owner) & kLinkNumberMask;
  MarkOwner(owner, false);
  int ownerView = (rec_GetFlags(owner) & flag::kViewMask) >> flag::kViewShift;
  int flags[4];
  double exaggeration = 1, viewScale = 1;
  view_GetProps(ownerView, flags, &exaggeration, &viewScale);
  if (!flags[3])
    DynaviewOf(r)->h.link |= kHiddenBit;
  dn_db_MarkDirty();
  return r;
}

int dynaview_Get(int32_t record, int32_t *owner, double *x, double *y, double *size,
                 double *scale, double *rotation) {
  DynaviewBody *d = DynaviewOf(record);
  *owner = d ? static_cast<int32_t>(d->h.link & kLinkNumberMask) : 0;
  *x = d ? d->cx : 0;
  *y = d ? d->cy : 0;
  *size = d ? d->size : 0;
  *scale = d ? d->scale : 0;
  *rotation = d ? d->rotation : 0;
  return d ? 1 : 0;
}

int dynaview_Modify(int32_t record, int32_t owner, double x, double y, double size, double scale,
                    double rotation) {
  if (!DynaviewOf(record))
    return 0;
  undo_SaveBefore(record);
  DynaviewBody *d = DynaviewOf(record);
  d->cx = x;
  d->cy = y;
  d->size = size;
  d->scale = scale;
  d->rotation = rotation;
  // Only the owner number is replaced; the bits outside the mask, such as a hidden bit set at
  // creation, survive the edit.
  d->h.link = (d->h.link & ~kLinkNumberMask) | (static_cast<uint32_t>(owner) & kLinkNumberMask);
  MarkOwner(owner, true);
  SetBox(*d);
  dn_db_MarkDirty();
  return 1;
}

int dynaview_SetVef(int32_t record, double value) {
  if (!DynaviewOf(record))
    return 0;
  undo_SaveBefore(record);
  DynaviewOf(record)->exaggeration = value;
  dn_db_MarkDirty();
  return 1;
}

int dynaview_GetVef(int32_t record, double *value) {
  DynaviewBody *d = DynaviewOf(record);
  *value = d ? d->exaggeration : 0;
  return d ? 1 : 0;
}

int dynaview_SetLayerList(int32_t record, int32_t index) {
  DynaviewBody *d = DynaviewOf(record);
  if (!d)
    return 0;
  undo_SaveBefore(record);
  // A record without a layer list gets one through rec_Modify, and the body is looked up again
  // before the index is written. If that fails, the project is not marked dirty.
  if (!d->LayerList()) {
    int32_t error = 0;
    if (!rec_Modify(record, 9, 0, &error))
      return 0;
    d = DynaviewOf(record);
  }
  *d->LayerList() = index;
  dn_db_MarkDirty();
  return 1;
}

int dynaview_GetLayerList(int32_t record, int32_t *index) {
  DynaviewBody *d = DynaviewOf(record);
  int32_t *list = d ? d->LayerList() : nullptr;
  *index = list ? *list : -1;
  return list ? 1 : 0;
}

// ---- Small conversions

int font_ReadLe16(std::FILE *file) {
  int lo = std::fgetc(file);
  int hi = std::fgetc(file);
  if (lo == EOF || hi == EOF)
    return 0;
  // The cast through 16 bits carries the sign: the bytes FE FF form 0xFFFE and come back as -2.
  return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

double fmt_PowerOfTen(int n) { return std::pow(10.0, n); }

int fmt_SplitSeconds(double seconds, int *hours, int *minutes, int *wholeSeconds) {
  // The casts drop fractions: 3725.9 gives 1 hour, a rest of 125.9, then 2 minutes and 5 seconds.
  int h = static_cast<int>(seconds / 3600);
  int m = 0, s = 0;
  double rest = seconds - 3600.0 * h;
  if (rest > 0) {
    m = static_cast<int>(rest / 60);
    if (rest - 60.0 * m > 0)
      s = static_cast<int>(rest - 60.0 * m);
  }
  *hours = h;
  *minutes = m;
  *wholeSeconds = s;
  return h;
}
