// Exports of the terrain models and their link settings.
#include <cmath>
#include <cstring>

#include "core/runtime/engine.h"
#include "core/runtime/host.h"
#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/runtime/settings_groups.h"
#include "corvex.h"
#include "edit/sel_change.h"
#include "fenlow.h"
#include "terrain/dtm.h"

namespace {

// Gives C callers access to the terrain models: locating, linking, slicing and checking them, and
// reading or writing the settings that steer linking. An export typically tests its arguments,
// runs the terrain routine on local copies and hands the results back through Put, which skips
// null outputs. The simple ring queries share LinkQuery, and OnLinkedModel tells whether a point's
// layer carries a model. The settings live in one shared LinkGroup, where a changed angle or
// distance raises the relink mark.
constexpr char kTag[] = "dn_dtm";
constexpr double kPi = 3.14159265358979323846;

// Offsets of the four reported names in the link group's texts: #14, #15, #16, #17.
constexpr int kNameOffsets[4] = {54, 122, 105, 71};
constexpr int kByte8 = 51; // #8

LinkGroup &Group() { return settings_Groups()->link; }

template <class T, class V> void Put(T *out, V value) {
  if (out)
    *out = static_cast<T>(value);
}

// Copies at most 16 characters and then adds the terminator, so out must have room for 17 bytes.
void GetName(char *out, const LinkGroup &g, int k) {
  if (!out)
    return;
  const char *text = reinterpret_cast<const char *>(g.texts + kNameOffsets[k]);
  std::size_t n = strnlen(text, 16);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

// A field is 17 bytes. Zeroing all of it before copying at most 16 keeps a terminator in the last
// byte and removes the tail of a longer old name. A null text leaves the name empty. The offsets
// 54 and 71 lie exactly 17 apart, so a longer write would run into the next name.
void SetName(LinkGroup &g, int k, const char *text) {
  char *field = reinterpret_cast<char *>(g.texts + kNameOffsets[k]);
  std::memset(field, 0, 17);
  if (text)
    std::memcpy(field, text, strnlen(text, 16));
}

// A point on a layer (1 .. count - 1) whose model is linked.
bool OnLinkedModel(int32_t point) {
  int layer = dntype_PtGetLayer(point);
  const LayerTable *t = layer_Table();
  return t && layer >= 1 && layer < layer_Count() &&
         (t->entries[static_cast<std::size_t>(layer)].flags & corvex::layerbit::kHasTerrain);
}

// A checked point's link query into *out.
template <class Query> int LinkQuery(int32_t point, int32_t *out, Query &&query) {
  // On refusal *out is left untouched. The link number is not tested here but goes to the point
  // routine as given.
  return corvex::Export([&] {
    if (!out || !dntype_PtExists(point))
      return corvex::kRefused;
    *out = query();
    return 0;
  });
}

} // namespace

extern "C" {

CORVEX_API int DN_GetDtmElevation(int32_t start, double x, double y, int32_t *vertex,
                                  int32_t *second, int32_t *third, int32_t *duplicate,
                                  int32_t *inside, double *z) {
  return corvex::Export([&] {
    // Defaults go out before any test, so even a refused call leaves defined values. A point whose
    // layer has no model returns 0 with these defaults, so a caller must look at inside before
    // using z.
    for (int32_t *out : {vertex, second, third, duplicate, inside})
      Put(out, 0);
    Put(z, -9.99e29);
    if (!dntype_PtExists(start))
      return corvex::kRefused;
    if (!OnLinkedModel(start))
      return 0;
    const double xy[2] = {x, y};
    // v carries the starting point into the search and comes back as the first corner of the
    // triangle found, or as the point that xy duplicates.
    int32_t v = start, b = 0, c = 0, d = 0, in = 0;
    double elevation = -9.99e29;
    dtm_LocatePoint(xy, &v, &b, &c, &d, &in, &elevation);
    Put(vertex, v);
    Put(second, b);
    Put(third, c);
    Put(duplicate, d);
    Put(inside, in);
    Put(z, elevation);
    return 0;
  });
}

CORVEX_API int DN_WendrelSliceDtm(int32_t mode, struct Wendrel *boundary, struct Wendrel *w,
                                  int32_t *count, int32_t start) {
  return corvex::Export([&] {
    // The boundary must be given in mode 1 too, although draping does not use it.
    if (!boundary || !w || mode < 0 || mode > 3)
      return corvex::kRefused;
    // s receives any change to the starting point and is dropped; n is handed out even when an
    // error is reported.
    int32_t s = start, n = 0, error = 0;
    if (mode == 1)
      dtm_DrapeWendrel(0.001, w, &s, &n, &error);
    else
      dtm_SliceWendrel(mode, boundary, w, &s, &n, &error);
    Put(count, n);
    return corvex::ReportCode(error, kTag, __LINE__);
  });
}

CORVEX_API int DN_FreeSlicePts(int32_t point) {
  return corvex::Export([&] {
    // A negative number is tested by its absolute value but passed on with its sign: -7 is checked
    // as point 7 and freed as -7. INT32_MIN is left as it is because negating it would overflow.
    if (!dntype_PtExists(point < 0 && point != INT32_MIN ? -point : point))
      return corvex::kRefused;
    dtm_FreeSlicePts(point);
    return 0;
  });
}

CORVEX_API int DN_RemoveDtmLinks(int32_t layer) {
  return corvex::Export([&] {
    for (int32_t r = 1; r <= rec_HighWater(); ++r) {
      RecordBody *b = rec_GetBody(r);
      // Layer 0 takes the points of every layer. The scan runs over record numbers, so each is
      // turned into a point number before unlinking.
      if (!b || b->Type() != corvex::POINT || (layer != 0 && b->h.layer != layer))
        continue;
      dntype_PtUnlinkDtm(dntype_PtNumberOfRec(r));
    }
    return 0;
  });
}

CORVEX_API int DN_NumLinksAtPnt(int32_t point, int32_t *count) {
  return LinkQuery(point, count, [&] { return dntype_PtRingSize(point); });
}

CORVEX_API int DN_LinkPnt(int32_t point, int32_t link, int32_t *other) {
  return LinkQuery(point, other, [&] { return dntype_PtGetLinkPt(point, link); });
}

CORVEX_API int DN_IsBreakLink(int32_t point, int32_t link, int32_t *answer) {
  return LinkQuery(point, answer, [&] { return dntype_PtIsBreakLink(point, link); });
}

CORVEX_API int DN_GetSmoothLink(int32_t point, int32_t link, int32_t *kind) {
  return LinkQuery(point, kind, [&] { return dntype_PtGetLinkKind(point, link); });
}

CORVEX_API int DN_TrianglesAroundPnt(int32_t point, int32_t *count) {
  return LinkQuery(point, count, [&] { return dntype_PtTriangleCount(point); });
}

// Links count from 1, and the triangle lies between the given link and the next one round the
// point. On an interior point with 5 links, link 5 pairs with link 1; a hull point with 5 links
// has only 4 triangles, so link 5 is refused.
CORVEX_API int DN_GetTriSlope(int32_t point, int32_t link, double *area, double *slope,
                              double *ux, double *uy) {
  return corvex::Export([&] {
    if (!area || !slope || !ux || !uy || !dntype_PtExists(point) || !OnLinkedModel(point))
      return corvex::kRefused;
    const int n = dntype_PtLinkCount(point);
    // A hull point's last link has no successor: the hull's gap is no triangle.
    if (link < 1 || link > n || (link == n && dntype_PtIsEdge(point)))
      return corvex::kRefused;
    // Links i and i + 1 (round to the first for an interior point).
    int32_t b = dntype_PtGetLinkPt(point, link);
    int32_t c = dntype_PtGetLinkPt(point, link == n ? 1 : link + 1);
    if (!dntype_PtExists(b) || !dntype_PtExists(c) || b == c)
      return corvex::kRefused;
    GEO_Point3d p[3];
    int32_t numbers[3] = {point, b, c};
    for (int k = 0; k < 3; ++k)
      dntype_PtGetXyz(numbers[k], &p[k].x, &p[k].y, &p[k].z);
    GEO_Plane plane{};
    GEO_TriangleToPlane(&p[0], &p[1], &p[2], &plane);
    GEO_MaxSlopeOfPlane(&plane, slope, ux, uy);
    // The area is taken in plan, from x and y alone, whereas the slope above uses the heights too.
    const double a[2] = {p[0].x, p[0].y}, bb[2] = {p[1].x, p[1].y}, cc[2] = {p[2].x, p[2].y};
    *area = GEO_AreaOfTriangle(a, bb, cc);
    return 0;
  });
}

CORVEX_API int DN_SurfaceRotate(double x1, double y1, double z1, double x2, double y2,
                                double z2, double rightSlope, double leftSlope,
                                int32_t relative) {
  return corvex::Export([&] {
    return sel_SurfaceRotate(GEO_Point3d{x1, y1, z1}, GEO_Point3d{x2, y2, z2}, rightSlope,
                             leftSlope, relative);
  });
}

CORVEX_API int DN_CheckDtm(int32_t layer, int32_t *count, int32_t *hullPoint, int32_t *view,
                           int32_t *linked) {
  return corvex::Export([&] {
    // These are the answers handed out where dtm_CheckDtm sets nothing; the hull point alone
    // starts at -1, not 0.
    int32_t c = 0, h = -1, v = 0, l = 0;
    dtm_CheckDtm(layer, &c, &h, &v, &l);
    Put(count, c);
    Put(hullPoint, h);
    Put(view, v);
    Put(linked, l);
    return 0;
  });
}

CORVEX_API int DN_DtmLink(int32_t layer, int32_t *hullPoint) {
  return corvex::Export([&] {
    if (!hullPoint)
      return corvex::kRefused;
    *hullPoint = 0;
    int32_t error = 0;
    dtm_DtmLink(layer, hullPoint, &error);
    return corvex::ReportCode(error, kTag, __LINE__);
  });
}

CORVEX_API int DN_LinkPointToDtm(int32_t point, int32_t start, int32_t *startOut,
                                 int32_t *duplicate, int32_t *error) {
  return corvex::Export([&] {
    if (!dntype_PtExists(point))
      return corvex::kRefused;
    // The return value tells only whether the point exists. The linking code comes out through
    // error, so a caller has to look at both.
    int32_t s = start, d = 0, e = 0;
    dtm_LinkPointToDtm(point, &s, &d, &e);
    Put(startOut, s);
    Put(duplicate, d);
    Put(error, e);
    return 0;
  });
}

CORVEX_API int DN_DtmEdge(int32_t layer, int32_t hullPoint, int32_t *setRecord) {
  return corvex::ExportNotifyDirty(0, [&] {
    if (layer_IsLocked(layer, 1))
      return corvex::kRefused;
    // r is handed out even when an error is reported, so judge success by the return value.
    int32_t r = 0, error = 0;
    dtm_DtmEdge(layer, hullPoint, &r, &error);
    Put(setRecord, r);
    return corvex::ReportCode(error, kTag, __LINE__);
  });
}

CORVEX_API int DN_BoundaryOfDtm(int32_t point, struct Wendrel *w) {
  return corvex::Export([&] {
    if (!w || !dntype_PtExists(point))
      return corvex::kRefused;
    int32_t error = 0;
    dtm_RingToWendrel(point, w, &error);
    return corvex::ReportCode(error, kTag, __LINE__);
  });
}

CORVEX_API int DN_GetLinkSettings(double *angle, double *distance, double *value, int32_t *i1,
                                  int32_t *i2, int32_t *i3, int32_t *i4, int32_t *i5,
                                  int32_t *i6, int32_t *i7, int32_t *i8, int32_t *i9,
                                  int32_t *i10, char *name1, char *name2, char *name3,
                                  char *name4) {
  return corvex::Export([&] {
    const LinkGroup &g = Group();
    // The angle is kept in degrees and handed out in radians: a stored 90 gives about 1.5708.
    Put(angle, g.real1 * kPi / 180.0);
    Put(distance, g.link2);
    Put(value, g.link3);
    Put(i1, g.link4);
    Put(i2, g.link5);
    Put(i3, g.link6);
    Put(i4, g.ints5[0]);
    Put(i5, g.texts[kByte8]);
    // i5 is a single byte inside the text block, read between the two ints5 values.
    // DN_SetLinkSettings uses the same order, so change both lists together.
    Put(i6, g.ints5[1]);
    Put(i7, g.link10);
    Put(i8, g.link11);
    Put(i9, g.link12);
    Put(i10, g.link13);
    GetName(name1, g, 0);
    GetName(name2, g, 1);
    GetName(name3, g, 2);
    GetName(name4, g, 3);
    return 0;
  });
}

CORVEX_API int DN_SetLinkSettings(double angle, double distance, double value, int32_t i1,
                                  int32_t i2, int32_t i3, int32_t i4, int32_t i5, int32_t i6,
                                  int32_t i7, int32_t i8, int32_t i9, int32_t i10,
                                  const char *name1, const char *name2, const char *name3,
                                  const char *name4) {
  return corvex::ExportNotifyDirty(0, [&] {
    LinkGroup &g = Group();
    // A difference of 0.001 or less is neither stored nor a reason to relink. The mark is only
    // raised here, not cleared.
    if (std::fabs(distance - g.link2) > 0.001) {
      g.relink = 1;
      g.link2 = distance;
    }
    // An angle beyond 1000 radians either way counts as 0 degrees. The tolerance of 0.0001 below
    // absorbs the rounding of degrees to radians and back, so writing back an angle just read does
    // not ask for relinking.
    double degrees = std::fabs(angle) > 1000 ? 0 : angle * 180.0 / kPi;
    if (std::fabs(degrees - g.real1) > 0.0001) {
      g.relink = 1;
      g.real1 = degrees;
    }
    g.link3 = value;
    g.link4 = i1;
    // Values out of range are replaced by a fixed default, not clamped to the nearest limit: i2 of
    // 0 or 101 becomes 2, and i3 of 1001 becomes 10.
    g.link5 = i2 >= 1 && i2 <= 100 ? i2 : 2;
    g.link6 = i3 >= 1 && i3 <= 1000 ? i3 : 10;
    g.ints5[0] = i4;
    // Only the low 8 bits are kept, so 256 is stored as 0.
    g.texts[kByte8] = static_cast<uint8_t>(i5);
    g.ints5[1] = i6;
    g.link10 = i7;
    g.link11 = i8;
    g.link12 = i9;
    g.link13 = i10;
    // All four names are rewritten on each call, so a caller changing one must pass the other
    // three back as well.
    SetName(g, 0, name1);
    SetName(g, 1, name2);
    SetName(g, 2, name3);
    SetName(g, 3, name4);
    return 0;
  });
}

} // extern "C"
