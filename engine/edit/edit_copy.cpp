// Copying, clipping and breaking, converting and mirroring the selection, and the
// segment-label styles of set elements.
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/records/attrib.h"
#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/runtime/host.h"
#include "core/records/layer.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "core/records/table.h"
#include "core/runtime/undo.h"
#include "core/records/views.h"
#include "edit/edit.h"
#include "edit/edit_internal.h"
#include "edit/owned_wendrel.h"
#include "edit/polyrec.h"
#include "wendrel.h"

using namespace corvex;

namespace {

// Copies, clips, breaks, converts and mirrors records, and keeps the label style numbers of set
// elements in step when a style goes. SELECT marks what a command works on and SELECT2 marks
// either the copies just made or the clipping boundaries, so the order in which those flags are
// set and cleared matters throughout. Copying handles points first and collects an old-to-new
// number map, then copies the other records and redirects their point references. Mirroring builds
// on copying and reflects whatever carries SELECT2. Clipping, breaking and converting turn records
// into Wendrels, work on those and write new records from them.
constexpr uint32_t kPtBit26 = 1u << 26;

int ViewOf(int32_t r) { return (rec_GetFlags(r) & flag::kViewMask) >> flag::kViewShift; }
// The body test comes first, so an empty slot counts as having no flag set.
bool Has(int32_t r, RecordFlagWord bit) { return rec_GetBody(r) && (rec_GetFlags(r) & bit); }
// The clearing is applied last, so a bit given in both masks ends up cleared.
void SetBits(int32_t r, RecordFlagWord on, RecordFlagWord off) {
  rec_SetFlags(r, static_cast<RecordFlagWord>((rec_GetFlags(r) | on) & ~off));
}
int32_t PointNumberOf(const RecordBody *b) {
  return static_cast<int32_t>(static_cast<const PointBody *>(b)->number) & kPointNumberMask;
}
// Gives 0 for a number without a point, which callers use as the test for existence.
int32_t RecordOfPoint(int32_t number) {
  int32_t *entry = rec_PointEntry(number);
  return entry && rec_PointExists(number) ? *entry : 0;
}

// Marks a record deleted (with its before-image); purged at the end of the command.
void MarkDeleted(int32_t r) {
  undo_SaveBefore(r);
  SetBits(r, flag::kDeleted, 0);
  dn_db_MarkDirty();
}

// Marks with SELECT2 every record that holds a body now but held none in `used` (the slots
// in use when the command began, beyond them every slot): a record the store made before it
// failed goes with the copies.
void MarkMadeSince(const std::vector<bool> &used) {
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    const bool was = static_cast<std::size_t>(r) < used.size() && used[static_cast<std::size_t>(r)];
    if (!was && rec_GetBody(r))
      SetBits(r, flag::kSelect2, flag::kSelect1);
  }
}

// Removes what a failed copy made: every record with SELECT2.
void RemoveCopies() {
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (Has(r, flag::kSelect2))
      SetBits(r, flag::kDeleted, 0);
  int32_t e = 0;
  rec_MarkDeleted(0, &e);
}

// Holds several Wendrels and frees them all on every way out of the scope. The reference from Add
// lasts only until the next Add, which may move the list.
class OwnedWendrels {
public:
  ~OwnedWendrels() {
    for (Wendrel &w : list_)
      WDRL_DeleteWendrel(&w);
  }
  Wendrel &Add() {
    list_.emplace_back();
    WDRL_InitializeWendrel(&list_.back());
    return list_.back();
  }
  std::vector<Wendrel> &list() { return list_; }

private:
  std::vector<Wendrel> list_;
};

using OneWendrel = OwnedWendrel;

// The old-to-new point map of one copy, kept apart from the points' own work words (which
// hold the hosts' reference points).
using PointMap = std::unordered_map<int32_t, int32_t>;

// Gives 0 when the point was not copied, and callers then keep the original reference.
int32_t Mapped(const PointMap &map, int32_t number) {
  auto it = map.find(number & kPointNumberMask);
  return it == map.end() ? 0 : it->second;
}

// Points a copied text, set or block at the copies of its points. A reference to a point outside
// the selection stays on the original, so the copy then shares that point.
void RedirectCopy(int32_t copy, const PointMap &map) {
  RecordBody *b = rec_GetBody(copy);
  if (!b || map.empty())
    return;
  switch (b->Type()) {
  case TEXT: {
    int32_t a[3] = {};
    dntype_GetTextPts(-copy, &a[0], &a[1], &a[2]);
    bool changed = false;
    for (int32_t &p : a)
      if (int32_t m = p ? Mapped(map, p) : 0) {
        p = m;
        changed = true;
      }
    int32_t e = 0;
    if (changed)
      dntype_SetTextPts(copy, a[0], a[1], a[2], &e);
    break;
  }
  case SET: {
    auto *s = static_cast<SetBody *>(b);
    uint32_t *elements = s->Elements();
    // Only the number bits of an element are replaced; its other bits carry over from the
    // original.
    for (int i = 0; i < s->h.count; ++i)
      if (int32_t n = Mapped(map, static_cast<int32_t>(elements[i])))
        elements[i] = (elements[i] & ~static_cast<uint32_t>(kPointNumberMask)) |
                      (static_cast<uint32_t>(n) & kPointNumberMask);
    break;
  }
  case BLOCK: {
    auto *k = static_cast<BlockBody *>(b);
    if (int32_t n = k->anchor ? Mapped(map, k->anchor) : 0)
      k->anchor = n;
    break;
  }
  default: break;
  }
}

// Copies one selected point; false on an error.
bool CopyPoint(int32_t number, int saveUndo, int layer, bool &told, int32_t &next,
               PointMap &map, int32_t *error) {
  // A missing or unselected point is no error: true lets the loop go on.
  const int32_t r = RecordOfPoint(number);
  if (!r || !Has(r, flag::kSelect1))
    return true;
  if (saveUndo)
    undo_SaveBefore(r);
  view_SetCurrent(ViewOf(r));
  const auto *src = static_cast<const PointBody *>(rec_GetBody(r));
  const int target = layer >= 0 ? layer : src->h.layer;
  // Points bound for a locked layer are skipped. The second argument is 1 only until the first
  // such point, after which told keeps it at 0.
  if (layer_IsLocked(target, told ? 0 : 1)) {
    told = true;
    return true;
  }
  char name[kNameMax + 1] = {};
  double x = 0, y = 0, z = 0;
  int found = 0;
  dntype_PtGet(number, &x, &y, &z, name, &found);
  int32_t n = next; // the point store goes on to the first free number at or above
  const int32_t copy = dntype_PtPut(target, 0, 1, &n, x, y, z, name[0] ? name : nullptr, error);
  if (!copy || *error)
    return false;
  // The number actually used came back in n, so the next search starts just above it. With 1 to 7
  // taken, the first copy gets 8 and the next starts at 9.
  next = n + 1;
  // The source is fetched again because adding a record may have moved the bodies.
  src = static_cast<const PointBody *>(rec_GetBody(r));
  auto *dst = static_cast<PointBody *>(rec_GetBody(copy));
  // The source colour is carried over only when the copy stays on the source's layer.
  if (layer < 0)
    dst->h.colour = src->h.colour;
  dst->h.linetype = src->h.linetype;
  dst->h.group = src->h.group;
  // Bit 26 of the number word is taken from the source, while the rest, including the new number,
  // stays as the store set it.
  dst->number = (dst->number & ~kPtBit26) | (src->number & kPtBit26);
  attrib_CopyAttribs(copy, r, error);
  if (*error)
    return false;
  // Dropping SELECT from the copy keeps it from being copied in turn when the loop reaches its
  // number.
  SetBits(copy, flag::kSelect2, flag::kSelect1);
  map[number & kPointNumberMask] = n & kPointNumberMask;
  return true;
}

// Reflection of a location about the mirror line; unchanged beyond 10000 past its ends.
struct MirrorLine {
  GEO_Point p1, p2;
  double length;
  // Finds the foot of the perpendicular and goes the same distance past it: for a line from (0, 0)
  // to (10, 0), point (3, 4) has its foot at (3, 0) and lands on (3, -4). The length must be above
  // 0, since it is a divisor; edit_MirrorSelect tests that first.
  bool Reflect(double *x, double *y) const {
    const double ux = (p2.x - p1.x) / length, uy = (p2.y - p1.y) / length;
    const double s = (*x - p1.x) * ux + (*y - p1.y) * uy;
    if (s < -10000 || s > length + 10000)
      return false;
    const double fx = p1.x + s * ux, fy = p1.y + s * uy;
    *x = 2 * fx - *x;
    *y = 2 * fy - *y;
    return true;
  }
};

// Brings an angle into 0 up to, but not including, 360: -30 becomes 330. The last test catches a
// tiny negative value that rounds to exactly 360 when 360 is added.
double Reduce360(double a) {
  a = std::fmod(a, 360.0);
  if (a < 0)
    a += 360.0;
  return a >= 360.0 ? 0.0 : a;
}

// The mirrored angle (degrees counter-clockwise) for a mirror line of azimuth a.
double MirrorAngle(double t, double a) {
  return 90.0 - Reduce360(2 * a + 360.0 - Reduce360(90.0 - t)) + 180.0;
}

// Takes no before-image itself; the caller saves one when mirroring in place.
void MirrorRecord(int32_t r, const MirrorLine &line, double azimuth, int32_t *error) {
  RecordBody *b = rec_GetBody(r);
  switch (b->Type()) {
  case POINT: {
    const int32_t number = PointNumberOf(b);
    double xyz[3] = {};
    dntype_PtGetXyzVec(number, xyz);
    if (line.Reflect(&xyz[0], &xyz[1]))
      dntype_PtSetXyz(number, xyz);
    break;
  }
  case PLINE: {
    auto *pl = static_cast<PlineBody *>(b);
    for (ControlPoint &cp : pl->cps)
      line.Reflect(&cp.x, &cp.y);
    if (dntype_PlineRecurveAll(r, error) == 0 && !*error)
      dntype_PlineRecurveAll(r, error);
    break;
  }
  case TEXT: {
    auto *t = static_cast<TextBody *>(b);
    line.Reflect(&t->x, &t->y);
    t->angle = static_cast<float>(MirrorAngle(t->angle, azimuth));
    dntype_MirrorTextJustify(r);
    // Changing the justification may replace the body, so it is fetched again before the extents
    // are updated.
    t = static_cast<TextBody *>(rec_GetBody(r));
    dntype_UpdateTextExtents(t);
    break;
  }
  case BLOCK: {
    auto *k = static_cast<BlockBody *>(b);
    line.Reflect(&k->values[0], &k->values[1]);
    k->values[6] = MirrorAngle(k->values[6], azimuth);
    // The negated x factor cancels the half turn in MirrorAngle along x and leaves it along y,
    // which together give a true mirror image.
    k->values[3] = -k->values[3];
    break;
  }
  default: break; // BL and set records follow their points
  }
  dn_db_MarkDirty();
}

} // namespace

int edit_CopySelect(int saveUndo, int layer, int, int32_t *error) {
  *error = 0;
  // From here on SELECT2 means "copy", so marks left by an earlier command must go before anything
  // is made.
  rec_FlagOp(FLAG_CLEAR2, 1, rec_HighWater());
  if (layer >= 0 && layer_CheckLocked(layer))
    return 0;
  std::vector<bool> used; // the slots in use before the first copy
  try {
    // One extra element lets the record number serve as the index; element 0 is unused.
    used.resize(static_cast<std::size_t>(rec_HighWater()) + 1);
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      used[static_cast<std::size_t>(r)] = rec_GetBody(r) != nullptr;
    PointMap map;
    bool told = false;
    int32_t next = 1;
    bool ok = true;
    const int32_t highest = dntype_PtHighestNumber();
    // All points go first, numbered ones and then alpha ones, so the map is complete before a
    // reference is redirected.
    for (int32_t p = 1; p <= highest && ok; ++p)
      ok = CopyPoint(p, saveUndo, layer, told, next, map, error);
    const int32_t alphas = dntype_PtHighestAlpha();
    for (int32_t i = 1; i <= alphas && ok; ++i)
      ok = CopyPoint(kAlphaBit | i, saveUndo, layer, told, next, map, error);
    // The limit is fixed before the first copy, so records appended by this loop are not visited.
    const int32_t n = rec_HighWater();
    std::vector<int32_t> copies;
    for (int32_t r = 1; r <= n && ok; ++r) {
      if (!Has(r, flag::kSelect1) || Has(r, flag::kSelect2) || rec_GetType(r) == POINT ||
          rec_GetBody(r)->Type() == POINT || rec_GetBody(r)->Type() == ATTRIBUTE)
        continue;
      if (rec_GetFlags(r) & flag::kDeleted)
        continue;
      if (saveUndo)
        undo_SaveBefore(r);
      const int32_t copy = rec_CopyWithin(r, error);
      if (!copy || *error) {
        ok = false;
        break;
      }
      if (layer >= 0) {
        RecordBody *c = rec_GetBody(copy);
        // Name and group are saved as values and put back, so that the change of layer leaves both
        // as they were in the original.
        const std::string name = c->name;
        const uint16_t group = c->h.group;
        rec_SetLayer(copy, layer);
        c = rec_GetBody(copy);
        c->name = name;
        c->h.group = group;
      }
      SetBits(copy, flag::kNew | flag::kSelect2, flag::kSelect1);
      copies.push_back(copy);
    }
    if (!ok) {
      if (!*error)
        *error = 1;
      // A record made just before the failure may not have its SELECT2 yet; marking by slot brings
      // it into the removal.
      MarkMadeSince(used);
      RemoveCopies();
      return 0;
    }
    // Redirecting waits until every copy has succeeded, so a failed command never gets this far.
    for (int32_t copy : copies)
      RedirectCopy(copy, map);
    dn_db_MarkDirty();
    return 1;
  } catch (const std::bad_alloc &) {
    *error = 1;
    // An empty list means memory ran out before the first copy. Calling MarkMadeSince then would
    // take every existing record for a new one, and RemoveCopies would delete them all.
    if (!used.empty())
      MarkMadeSince(used);
    RemoveCopies();
    return 0;
  }
}

void edit_ChangeClip(int side, int32_t *error) {
  *error = 0;
  // Records written during the command lie outside this limit when appended, so the pieces are not
  // clipped again.
  const int32_t n = rec_HighWater();
  OwnedWendrels boundaries;
  std::vector<int32_t> boundaryRecs;
  for (int32_t r = 1; r <= n; ++r) {
    if (!Has(r, flag::kSelect2) || (rec_GetFlags(r) & flag::kDeleted))
      continue;
    const int type = rec_GetBody(r)->Type();
    if (type != BL && type != PLINE && type != TEXT && type != SET)
      continue;
    Wendrel &w = boundaries.Add();
    polyrec_WendrelOfRec(r, &w, error);
    boundaryRecs.push_back(r);
    if (*error) {
      // If a boundary cannot be built nothing has been cut yet; the boundaries just join the main
      // selection and the error becomes 1.
      for (int32_t k = 1; k <= n; ++k)
        if (Has(k, flag::kSelect2))
          SetBits(k, flag::kSelect1, 0);
      *error = 1;
      return;
    }
  }
  if (boundaryRecs.empty())
    return;
  host_ShowText(side ? "Clipping objects . . . " : "Breaking objects . . . ");
  bool told = false;
  std::vector<Wendrel> &bw = boundaries.list();
  for (int32_t r = 1; r <= n && !*error; ++r) {
    if (!Has(r, flag::kSelect1) || (rec_GetFlags(r) & flag::kDeleted))
      continue;
    // When clipping, a boundary is left whole. When breaking, it may be cut by the others, and the
    // test further down keeps it from being cut by itself.
    if (side && Has(r, flag::kSelect2))
      continue;
    // An abort keeps the changes made so far and raises no error; the selection is still tidied up
    // at the end.
    if (host_PollAbort())
      break;
    RecordBody *b = rec_GetBody(r);
    if (layer_IsLocked(b->h.layer, told ? 0 : 1)) {
      told = true;
      continue;
    }
    const int type = b->Type();
    if (type == POINT) {
      if (!side)
        continue;
      const GEO_Point at{static_cast<PointBody *>(b)->x, static_cast<PointBody *>(b)->y};
      // One matching boundary is enough. With side -1 and two boundaries, a point inside the first
      // but outside the second is deleted, so only points inside both remain.
      for (const Wendrel &w : bw)
        if (WDRL_PointInWendrel(&w, &at) == side) {
          MarkDeleted(r);
          break;
        }
      continue;
    }
    if (type != BL && type != PLINE && type != TEXT && type != SET)
      continue;
    if (!side && type == TEXT)
      continue;
    OneWendrel own;
    polyrec_WendrelOfRec(r, &own.w, error);
    if (*error)
      break;
    bool changed = false;
    // The boundaries act one after another on the same Wendrel, each on what the previous one
    // left.
    for (std::size_t k = 0; k < bw.size() && !*error; ++k) {
      if (boundaryRecs[k] == r)
        continue;
      int e = 0;
      if (side) {
        int hidden = 0;
        WendrelNode *unsupported = nullptr;
        WDRL_HideWendrel(&bw[k], &own.w, side, &hidden, &unsupported, &e);
        changed = changed || hidden;
      } else {
        int broken = 0;
        WendrelNode *unsupported = nullptr;
        WDRL_WendrelBreakWendrel(0, 0, &bw[k], &own.w, own.w.first, nullptr, &broken,
                                 &unsupported, &e);
        changed = changed || broken;
      }
      if (e)
        *error = e;
    }
    if (*error || !changed)
      continue;
    // Nothing visible is left after clipping, so the record goes without a replacement.
    if (side && !WDRL_VisibleWendrel(&own.w)) {
      MarkDeleted(r);
      continue;
    }
    if (type == TEXT) // a text partly inside stays as it is
      continue;
    int layer = 0, colour = 0, linetype = 0;
    // Layer, colour and linetype are read before the original is marked deleted and passed on to
    // the new record. A pline stays a pline; a BL or set record becomes a set.
    rec_GetLayerColorAndLinetype(r, &layer, &colour, &linetype);
    MarkDeleted(r);
    polyrec_WendrelToRec(0, nullptr, side ? 0 : 1, r, 0, &own.w, type == PLINE ? PLINE : SET,
                         layer, colour, linetype, error);
  }
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (Has(r, flag::kSelect2))
      SetBits(r, flag::kSelect1, 0);
}

// Does not clear *error itself, so pass it in as 0. A locked layer gives 0 without raising an
// error, whereas a failed conversion always leaves a code.
int32_t edit_ConvertRec(int32_t record, int targetType, int deleteOriginal, int reusePoints,
                        int layer, int32_t *error) {
  if (rec_OnLockedLayer(record))
    return 0;
  OneWendrel own;
  polyrec_WendrelOfRec(record, &own.w, error);
  if (*error)
    return 0;
  int ownLayer = 0, colour = 0, linetype = 0;
  rec_GetLayerColorAndLinetype(record, &ownLayer, &colour, &linetype);
  const int32_t made = polyrec_WendrelToRec(reusePoints ? 0 : 1, nullptr, 0, record, 0, &own.w,
                                            targetType, layer >= 0 ? layer : ownLayer, colour,
                                            linetype, error);
  if (*error || !made) {
    if (!*error)
      *error = 1;
    return 0;
  }
  // The original goes only after its replacement exists, so a failed conversion leaves it in
  // place.
  if (deleteOriginal)
    rec_MarkDeleted(record, error);
  return made;
}

int edit_MirrorSelect(int, const GEO_Point &p1, const GEO_Point &p2, int inPlace,
                      int32_t *error) {
  *error = 0;
  // A set has no coordinates of its own and follows its points, so these are added to the
  // selection. This comes before sel_DropLocked, which therefore sees them too.
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    if (!Has(r, flag::kSelect1) || rec_GetBody(r)->Type() != SET)
      continue;
    auto *s = static_cast<SetBody *>(rec_GetBody(r));
    for (int i = 0; i < s->h.count; ++i)
      if (int32_t pr = RecordOfPoint(static_cast<int32_t>(s->Elements()[i]) & kPointNumberMask))
        SetBits(pr, flag::kSelect1, 0);
  }
  sel_DropLocked(1);
  if (!inPlace) {
    int32_t selected = 0;
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      if (Has(r, flag::kSelect1))
        ++selected;
    RecordTable *t = rec_Table();
    // Refuses before copying when the table could not take all copies: with 900 slots used of
    // 1000, 99 selected records pass and 100 do not. *error stays 0 here.
    if (!t || selected + rec_HighWater() >= t->maxRec)
      return -1;
    if (!edit_CopySelect(0, -1, 0, error))
      return -1;
  } else {
    // In place, the originals take the SELECT2 mark, so the loop below serves both cases.
    rec_FlagOp(FLAG_COPY1_TO_2, 1, rec_HighWater());
  }
  MirrorLine line{p1, p2, std::hypot(p2.x - p1.x, p2.y - p1.y)};
  // Written as a negated test so that a length that is not a number is refused as well.
  if (!(line.length > 0)) { // a line without length cannot be stationed
    *error = 148;
  } else {
    // With dx before dy the angle runs clockwise from north: a line due east has azimuth 90.
    const double azimuth = Reduce360(std::atan2(p2.x - p1.x, p2.y - p1.y) * 180.0 / 3.14159265358979323846);
    try {
      for (int32_t r = 1; r <= rec_HighWater() && !*error; ++r) {
        if (!Has(r, flag::kSelect2) || (rec_GetFlags(r) & flag::kDeleted))
          continue;
        if (inPlace)
          undo_SaveBefore(r);
        MirrorRecord(r, line, azimuth, error);
      }
    } catch (const std::bad_alloc &) {
      *error = 1; // the copies go below, as after any other error
    }
  }
  // Copies are removed, but records already mirrored in place stay mirrored; their before-images
  // have been saved.
  if (*error) {
    if (!inPlace)
      RemoveCopies();
    return -1;
  }
  return 0;
}

int edit_SetCurrentTable(const char *name) {
  if (!name || !*name)
    return -1;
  // The name is cut to 16 characters before the lookup, so longer names that agree up to there
  // find the same style.
  const std::string cut = std::string(name).substr(0, 16);
  const int style = table_FindSegStyle(cut.c_str());
  LabelTableSettings *s = table_Settings();
  if (style < 0 || !s)
    return -1;
  s->segInfo.currentStyle = style;
  dn_db_MarkDirty();
  return 0;
}

// Closes the gap left by a removed style: on removing 3, elements with 3 lose their label and
// those with 5 get 4. Call it once per removed style, since each call shifts the higher numbers
// again.
int edit_RemoveLabelStyleRefs(int style) {
  bool used = false;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    if (!rec_GetBody(r) || rec_GetBody(r)->Type() != SET)
      continue;
    auto *s = static_cast<SetBody *>(rec_GetBody(r));
    for (int i = 0; i < s->h.count; ++i) {
      // Saving or clearing in the previous pass may have moved the body, so the pointer is renewed
      // for each element.
      s = static_cast<SetBody *>(rec_GetBody(r));
      // The style list may be shorter than the element list; elements beyond its end have no style
      // to adjust.
      if (dntype_SetElemValue(s->Elements()[i]) < 0 ||
          static_cast<std::size_t>(i) >= s->styles.size())
        continue;
      const int byte = s->styles[static_cast<std::size_t>(i)];
      if (byte == style) {
        undo_SaveBefore(r);
        dntype_ClearSegLabel(r, i + 1);
        used = true;
      } else if (byte > style) {
        undo_SaveBefore(r);
        static_cast<SetBody *>(rec_GetBody(r))->styles[static_cast<std::size_t>(i)] =
            static_cast<uint8_t>(byte - 1);
        dn_db_MarkDirty();
      }
    }
  }
  // Success means that at least one label was cleared; renumbering alone still gives -1.
  return used ? 0 : -1;
}
