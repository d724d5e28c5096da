// The current transform and its application to records.
#include "edit/edit.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/records/dynaview.h"
#include "core/records/layer.h"
#include "core/file/mainblock.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/runtime/settings.h"
#include "core/runtime/settings_groups.h"
#include "core/runtime/undo.h"
#include "edit/edit_internal.h"

using namespace corvex;

namespace {

// Moves, scales or rotates records with one process-wide transform. A caller stores it with
// edit_SetTransform, then either edit_TransformSelect walks the record table or another command
// passes single records to edit_TransformRec. That function saves a before-image, refetches the
// body and sends the coordinates through edit_TransformPoint, where the geometry is worked out.
// g_count, the number of records involved, is shared state too: it decides whether a lone text
// gets a new anchor code and whether a free leader end moves.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;
// Elevations at or below this count as null and are left unchanged by the transform.
constexpr double kNoElevation = -9.99e7;

EditTransform g_transform;
int g_count = 0;

// The label clearance of the current unit system (the label gap).
double LabelTextSize() {
  // Gives 0 without settings; a unit index outside the table falls back to entry 0.
  SubsystemSettings *g = settings_Groups();
  if (!g)
    return 0;
  const int u = settings_CurrentIndex();
  return g->draft.textGap[u >= 0 && u < kUnitSystems ? u : 0];
}

void TransformXy(double *x, double *y) {
  // The null elevation makes the transform skip z, so this suits locations that have none.
  double z = kNullCoord;
  edit_TransformPoint(x, y, &z);
}

// Rewrites the leading "\ALOC{" code of a single moved text from its new place beside the
// anchor line.
void RelocateAnchoredText(int32_t record, const TextBody &t, int32_t *error) {
  // Leaves the text alone unless a digit, with or without a minus sign, follows the opening brace
  // and both reference points exist, because the new code is measured against the line between
  // them.
  const char *s = t.h.count ? const_cast<TextBody &>(t).Chars() : "";
  if (std::strncmp(s, "\\ALOC{", 6) != 0)
    return;
  const char *p = s + 6;
  if (*p == '-')
    ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p)))
    return;
  int32_t a1 = 0, a2 = 0, a3 = 0;
  dntype_GetTextPts(record, &a1, &a2, &a3);
  if (!a1 || !a2 || !dntype_PtExists(a1) || !dntype_PtExists(a2))
    return;
  double z = 0;
  GEO_Point a{}, b{};
  dntype_PtGetXyz(a1, &a.x, &a.y, &z);
  dntype_PtGetXyz(a2, &b.x, &b.y, &z);
  const GEO_Point at{t.x, t.y};
  const double along = GEO_TOnLine(&a, &b, &at);
  double d2 = 0;
  int side = 0;
  GEO_Distance2ToLine(&a, &b, &at, &d2, &side);
  const double d = std::sqrt(d2);
  // Adding 0.005 rounds to the nearest percent: 0.374 gives 37 and 0.376 gives 38. Places beyond
  // the ends of the line are held at 0 or 100.
  int percent = static_cast<int>(std::floor((along + 0.005) * 100));
  percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  const int view = (rec_GetFlags(record) & flag::kViewMask) >> flag::kViewShift;
  const double h = dntype_ViewTextHeight(LabelTextSize(), view);
  const double g = text_GetLineSpacing();
  // Counts the text lines between label and anchor line. Within the clearance h it stays 0; beyond
  // that each started line pitch adds one, up to 5. With d 5, h 1, spacing 0.5 and height 2, 4 / 3
  // rounds down to 1, so m is 2.
  int m = 0;
  if (d > h && t.height > 0)
    m = static_cast<int>(std::floor((d - h) / ((g + 1) * t.height))) + 1;
  if (m > 5)
    m = 5;
  // Whatever follows the old closing brace is kept. The new string is built in full before it is
  // stored, since s still points into the text being replaced.
  const char *rest = std::strchr(s, '}');
  char head[40];
  std::snprintf(head, sizeof head, "\\ALOC{%d,%d}", -(m * side), percent);
  std::string text = std::string(head) + (rest ? rest + 1 : "");
  dntype_SetTextString(record, text.data(), error);
}

// Works in two stages. Modes up to 3 move the text itself; then, in all modes, the leader is
// tested separately, because its end may belong to a record that moves while the text stays, or
// the other way round.
void TransformText(int32_t record, int mode, int32_t *error) {
  const EditTransform &tf = g_transform;
  auto *t = static_cast<TextBody *>(rec_GetBody(record));
  if (mode <= 3) {
    undo_SaveBefore(record);
    t = static_cast<TextBody *>(rec_GetBody(record));
    const double oldWidth = std::hypot(t->widthVec[0], t->widthVec[1]);
    double x = t->x, y = t->y, z = t->z;
    edit_TransformPoint(&x, &y, &z);
    t->x = x;
    t->y = y;
    t->z = z;
    if (tf.kind == XF_ROTATE && textword::Kind(t->word) != 2) {
      t->angle = static_cast<float>(t->angle + tf.angle);
      dntype_UpdateTextExtents(t);
    } else if (tf.kind == XF_SCALE && oldWidth > 0) {
      // the height follows the box width through the scaling
      double wx = t->widthVec[0], wy = t->widthVec[1];
      // The height grows by the ratio of new to old box width: a width vector (3, 4) scaled by 2
      // goes from 5 to 10, so the height doubles. A result under 0.0001 is dropped and the old
      // height stays.
      const double nw = std::hypot(wx * tf.sx, wy * tf.sy);
      const double height = t->height * nw / oldWidth;
      if (height >= 0.0001) {
        t->height = static_cast<float>(height);
        dntype_UpdateTextExtents(t);
      }
    } else if (tf.kind == XF_SCALE_Z) {
      t->height = static_cast<float>(t->height * tf.sx);
      dntype_UpdateTextExtents(t);
    }
    dn_db_MarkDirty();
    if (g_count == 1)
      RelocateAnchoredText(record, *t, error);
    // Relocating the anchor code may have replaced the string, so the body is fetched again before
    // the leader is read.
    t = static_cast<TextBody *>(rec_GetBody(record));
  }
  if (!t || !t->leader)
    return;
  const RecordFlagWord bit = (mode == 3 || mode == 5) ? flag::kSelect2 : flag::kSelect1;
  const int32_t target = t->leader->ref1;
  const bool targetValid = target >= 1 && target <= rec_HighWater() && rec_GetBody(target);
  // A leader with a valid target moves when that target is selected. Without one it moves with its
  // selected text, but only when more than one record is involved, so a text moved alone keeps
  // pointing at the same spot. Mode 1 and XF_SCALE_Z move it regardless.
  bool follows = mode == 1 || tf.kind == XF_SCALE_Z;
  if (targetValid && (rec_GetFlags(target) & bit))
    follows = true;
  if (!targetValid && (rec_GetFlags(record) & bit) && g_count > 1)
    follows = true;
  if (!follows)
    return;
  // Modes 4 and 5 skipped the first stage, so the before-image has not been taken yet.
  if (mode >= 4)
    undo_SaveBefore(record);
  // Works on a copy and hands the complete set of values back through dntype_SetTextLeader.
  TextLeader l = *t->leader;
  double z = kNullCoord;
  edit_TransformPoint(&l.values[0], &l.values[1], &z);
  if (tf.kind == XF_SCALE_Z)
    l.values[2] *= tf.sx;
  dntype_SetTextLeader(record, l.codes[0], l.codes[1], l.codes[2], l.codes[3], l.ref1, l.ref2,
                       l.values[0], l.values[1], l.values[2], error);
}

void TransformPline(int32_t record, int32_t *error) {
  const EditTransform &tf = g_transform;
  undo_SaveBefore(record);
  auto *pl = static_cast<PlineBody *>(rec_GetBody(record));
  // The elevation belongs to the whole pline, so it goes through once with a throwaway location.
  double ox = 0, oy = 0;
  edit_TransformPoint(&ox, &oy, &pl->elevation);
  for (ControlPoint &cp : pl->cps)
    TransformXy(&cp.x, &cp.y);
  const int n = pl->h.count;
  // Curve parameters hold lengths that do not follow from the moved control points, so they are
  // scaled and stored again by sx. The sixth is scaled only when positive; plain CP_PT points have
  // none to scale.
  if (tf.kind == XF_SCALE || tf.kind == XF_SCALE_Z) {
    for (int i = 1; i <= n; ++i) {
      int kind = 0;
      double params[kCurveParams] = {};
      dntype_PlineGetCurveCp(record, i, &kind, params);
      if (kind == CP_PT)
        continue;
      for (int k = 0; k < 5; ++k)
        params[k] *= tf.sx;
      if (params[5] > 0)
        params[5] *= tf.sx;
      if (dntype_PlineAddCurveCp(record, i, kind, params, error) != 0 || *error)
        return;
    }
  }
  if (tf.kind != XF_TRANSLATE)
    for (int i = 1; i <= n && !*error; ++i)
      dntype_PlineRecurveCp(record, i, error);
  dn_db_MarkDirty();
}

} // namespace

const EditTransform &edit_GetTransform() { return g_transform; }
int edit_TransformCount() { return g_count; }
void edit_SetTransformCount(int count) { g_count = count; }

void edit_SetTransform(int, int kind, double dx, double dy, double dz, double cx, double cy,
                       double z0, double sx, double sy, double sz, double angle) {
  g_transform.kind = kind;
  g_transform.dx = dx;
  g_transform.dy = dy;
  g_transform.dz = dz;
  g_transform.cx = cx;
  g_transform.cy = cy;
  g_transform.z0 = z0;
  g_transform.sx = sx;
  g_transform.sy = sy;
  g_transform.sz = sz;
  g_transform.angle = angle;
  g_transform.cos = std::cos(angle * kDegree);
  g_transform.sin = std::sin(angle * kDegree);
  // A count of 2 keeps the single-text rules off until edit_TransformSelect or
  // edit_SetTransformCount says otherwise.
  g_count = 2;
}

// Scaling works from the base point: with cx 10 and sx 2, x 13 becomes 16. Elevation changes only
// under XF_TRANSLATE and XF_SCALE_Z, the latter then falling through to the plan scaling.
void edit_TransformPoint(double *x, double *y, double *z) {
  const EditTransform &t = g_transform;
  const bool hasZ = z && *z > kNoElevation;
  switch (t.kind) {
  case XF_TRANSLATE:
    *x += t.dx;
    *y += t.dy;
    if (hasZ)
      *z += t.dz;
    break;
  case XF_SCALE_Z:
    if (hasZ)
      *z = t.z0 + (*z - t.z0) * t.sz;
    [[fallthrough]];
  case XF_SCALE:
    *x = t.cx + (*x - t.cx) * t.sx;
    *y = t.cy + (*y - t.cy) * t.sy;
    break;
  case XF_ROTATE: {
    // Both offsets are taken before x is overwritten, as the new y needs the old x. A quarter turn
    // about the origin takes (1, 0) to (0, 1).
    const double u = *x - t.cx, v = *y - t.cy;
    *x = t.cx + u * t.cos - v * t.sin;
    *y = t.cy + v * t.cos + u * t.sin;
    break;
  }
  default: break;
  }
}

void edit_TransformRec(int32_t record, int mode, int32_t *error) {
  RecordBody *b = rec_GetBody(record);
  if (!b)
    return;
  const int type = b->Type();
  // The lock stops modes 1 to 3 only; the leader of an unselected text on a locked layer may still
  // follow its target.
  if (mode <= 3 && rec_OnLockedLayer(record))
    return;
  const EditTransform &tf = g_transform;
  switch (type) {
  case POINT: {
    if (mode > 3)
      return;
    const int32_t number = static_cast<int32_t>(static_cast<PointBody *>(b)->number) &
                           kPointNumberMask;
    // A point with its raw flag set keeps its coordinates, yet its links are still dropped below.
    if (dntype_PtGetRawFlag(number) == 0) {
      undo_SaveBefore(record);
      double xyz[3] = {};
      dntype_PtGetXyzVec(number, xyz);
      edit_TransformPoint(&xyz[0], &xyz[1], &xyz[2]);
      dntype_PtSetXyz(number, xyz);
      dn_db_MarkDirty();
    }
    if (dntype_PtLinkCount(number) > 0)
      dntype_PtUnlinkDtm(number);
    return;
  }
  case PLINE:
    if (mode <= 3)
      TransformPline(record, error);
    return;
  case TEXT: TransformText(record, mode, error); return;
  case TABLE: {
    if (mode > 3)
      return;
    undo_SaveBefore(record);
    auto *t = static_cast<TableBody *>(rec_GetBody(record));
    TransformXy(&t->originX, &t->originY);
    if (tf.kind == XF_ROTATE)
      t->angle = static_cast<float>(t->angle - tf.angle);
    dn_db_MarkDirty();
    return;
  }
  case DYNAVIEW: {
    if (mode > 3)
      return;
    undo_SaveBefore(record);
    auto *d = static_cast<DynaviewBody *>(rec_GetBody(record));
    TransformXy(&d->cx, &d->cy);
    if (tf.kind == XF_ROTATE)
      d->rotation -= tf.angle;
    if (tf.kind == XF_SCALE)
      d->size *= tf.sx;
    // The box is reset to 0.1 either side of the new centre.
    d->box[0] = d->cx - 0.1;
    d->box[1] = d->cy - 0.1;
    d->box[2] = d->cx + 0.1;
    d->box[3] = d->cy + 0.1;
    dn_db_MarkDirty();
    return;
  }
  case BLOCK: {
    if (mode > 3)
      return;
    undo_SaveBefore(record);
    auto *k = static_cast<BlockBody *>(rec_GetBody(record));
    edit_TransformPoint(&k->values[0], &k->values[1], &k->values[2]);
    if (tf.kind == XF_ROTATE)
      k->values[6] += tf.angle;
    if (tf.kind == XF_SCALE || tf.kind == XF_SCALE_Z) {
      k->values[3] *= tf.sx;
      k->values[4] *= tf.sy;
    }
    dn_db_MarkDirty();
    return;
  }
  default: return; // BL and set records follow their points
  }
}

// The caller must pass *error as 0, or no record is transformed. The count has to be complete
// before the first record, because the text rules read it.
void edit_TransformSelect(int which, int32_t *error) {
  const bool second = which == kWhichSelect2;
  const RecordFlagWord bit = second ? flag::kSelect2 : flag::kSelect1;
  if (second) {
    g_count = 2;
  } else {
    int count = 0;
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      if (rec_GetBody(r) && (rec_GetFlags(r) & bit))
        ++count;
    g_count = count;
  }
  for (int32_t r = 1; r <= rec_HighWater() && !*error; ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b)
      continue;
    // Unselected texts are visited as well, since their leaders may point at a record that moves.
    if (rec_GetFlags(r) & bit)
      edit_TransformRec(r, second ? 3 : 2, error);
    else if (b->Type() == TEXT)
      edit_TransformRec(r, second ? 5 : 4, error);
  }
}
