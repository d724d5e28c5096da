// The device transform, the line clip, pen selection and the host callback tables.
#include "drafting/device.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/file/dn_db.h"
#include "core/runtime/host.h"
#include "core/records/layer.h"
#include "core/file/mainblock.h"

namespace {

DeviceTransform g_device;
using plot_detail::g_state;
VectorCallbacks g_vectors;
FieldTCallbacks g_fieldT;

// Device coordinates beyond this are clipped in floating point before they become ints.
constexpr double kDeviceLimit = 1073741824.0; // 2^30

// t(): truncation toward zero, on long double like the rest of the mapping.
inline long double Trunc(long double v) { return std::trunc(v); }

void MapLong(double x, double y, double *dx, double *dy) {
  const DeviceTransform &d = g_device;
  long double xr = static_cast<long double>(x) * d.cosRot - static_cast<long double>(y) * d.sinRot;
  long double yr = static_cast<long double>(x) * d.sinRot + static_cast<long double>(y) * d.cosRot;
  long double px = (xr - d.left) / d.width * d.vpWidth + 0.5L + d.vpLeft;
  long double py = (1.0L - (yr - d.bottom) / d.height) * d.vpHeight + 0.5L + d.vpTop;
  *dx = static_cast<double>(Trunc(px));
  *dy = static_cast<double>(Trunc(py));
}

// Largest device coordinate of the double form; beyond it the long double form is used.
constexpr double kFastLimit = 1099511627776.0; // 2^40

uint64_t Bits(double v) {
  uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Factors of the double form and the last point mapped: worked out again after the
// setters of the window and the viewport, and after plot_Device() handed the transform out
// (its fields may be written through it).
struct MapFactors {
  bool valid = false;
  bool usable = false; // a window far from the underflow range
  bool plain = false;  // no rotation: cosRot 1 and sinRot 0
  double kx = 0, invH = 0, vpHeight = 0, offX = 0, offY = 0; // vpWidth / width, 1 / height
  double cosRot = 1, sinRot = 0, left = 0, bottom = 0;
  // error bound of x: ax * |x| + bx * |y| + cx + k64 * |vpWidth * (xr - left) / width|;
  // of y likewise with ay, by, cy
  double ax = 0, bx = 0, cx = 0, ay = 0, by = 0, cy = 0;
  // Without rotation and within kTight device units of the viewport's corner the bounds are
  // at most ex and ey (ex1 = 1 - ex, ey1 = 1 - ey); tight: both below 0.25.
  bool tight = false;
  double ex = 0, ex1 = 0, ey = 0, ey1 = 0;
  // tight with the viewport's corner within 2^29 of the origin: then a position within
  // kDeviceLimit of the origin lies within kTight of the corner
  bool tightNear = false;
  // the last point mapped; lastInt: mapped by the tight form, lastIx and lastIy its
  // position as ints
  uint64_t lastX = 0, lastY = 0;
  bool haveLast = false, lastInt = false;
  double lastDx = 0, lastDy = 0;
  int lastIx = 0, lastIy = 0;
  // the tight form's factors in pairs for x and y: v = ((p - base) * scale, with y's part
  // taken from 1) * scale2 + 0.5 + off, sure where e < |v - t(v)| < e1
  alignas(16) double base[2] = {}, scale[2] = {}, scale2[2] = {}, off[2] = {}, e[2] = {},
                     e1[2] = {};
} g_factors;

constexpr double k64 = 64 * 0x1p-53; // 64 units in the last place of 1
constexpr double kTight = 2147483648.0; // 2^31

[[gnu::noinline]] void Refresh() {
  const DeviceTransform &d = g_device;
  MapFactors &f = g_factors;
  f.valid = true;
  f.haveLast = false;
  f.kx = d.vpWidth / d.width;
  f.invH = 1 / d.height;
  f.vpHeight = d.vpHeight;
  f.offX = d.vpLeft;
  f.offY = d.vpTop;
  f.cosRot = d.cosRot;
  f.sinRot = d.sinRot;
  f.left = d.left;
  f.bottom = d.bottom;
  f.plain = d.cosRot == 1 && d.sinRot == 0;
  const double sx = std::fabs(f.kx), vh = std::fabs(f.vpHeight), sy = vh * std::fabs(f.invH);
  const double c = std::fabs(d.cosRot), s = std::fabs(d.sinRot);
  f.ax = k64 * sx * c;
  f.bx = k64 * sx * s;
  f.cx = 1e-6 + k64 * (std::fabs(d.left) * sx + std::fabs(f.offX) + 1);
  f.ay = k64 * sy * s;
  f.by = k64 * sy * c;
  f.cy = 1e-6 + k64 * (std::fabs(d.bottom) * sy + vh + std::fabs(f.offY) + 1);
  f.usable = std::fabs(d.width) > 1e-150 && std::fabs(d.height) > 1e-150 &&
             std::isfinite(f.kx) && std::isfinite(f.invH) && std::isfinite(f.cx) &&
             std::isfinite(f.cy) && std::isfinite(f.ax + f.bx + f.ay + f.by);
  // |cx| <= kTight gives |x| <= |left| + kTight (1 + 3u) / sx, so ax |x| + cx + k64 |cx| is at
  // most ax |left| + cx + k64 kTight (2 + 3u); |cy| <= kTight gives
  // |y| <= |bottom| + (1 + kTight (1 + 3u) / vh) (1 + 3u) / |invH|, so the bound of y is at most
  // by |bottom| + cy + k64 (vh + kTight) (1 + 6u) + k64 kTight. Twice these, and a unit more.
  f.ex = 2 * (f.ax * std::fabs(d.left) + f.cx + k64 * (2 * kTight + 1));
  f.ey = 2 * (f.by * std::fabs(d.bottom) + f.cy + k64 * (vh + 2 * kTight + 1));
  f.ex1 = 1 - f.ex;
  f.ey1 = 1 - f.ey;
  f.tight = f.plain && f.usable && f.ex < 0.25 && f.ey < 0.25;
  f.tightNear = f.tight && std::fabs(f.offX) <= 0x1p29 && std::fabs(f.offY) <= 0x1p29;
  f.base[0] = f.left;
  f.base[1] = f.bottom;
  f.scale[0] = f.kx;
  f.scale[1] = f.invH;
  f.scale2[0] = 1;
  f.scale2[1] = f.vpHeight;
  f.off[0] = f.offX;
  f.off[1] = f.offY;
  f.e[0] = f.ex;
  f.e[1] = f.ey;
  f.e1[0] = f.ex1;
  f.e1[1] = f.ey1;
}

// The tight form of (x, y) to ints when it is sure and within kDeviceLimit of the origin
// (TruncToInt of both coordinates); *vx and *vy: the values truncated. False otherwise.
inline bool TightPair(const MapFactors &f, double x, double y, int *ix, int *iy, double *vx,
                      double *vy) {
#if defined(__SSE2__)
  // x and y side by side, each step the scalar form's: x's part is added to 0 and multiplied
  // by 1, which keeps it but for the sign of a zero, lost when 0.5 is added
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d a = _mm_mul_pd(_mm_sub_pd(_mm_set_pd(y, x), _mm_load_pd(f.base)),
                               _mm_load_pd(f.scale));
  const __m128d b = _mm_add_pd(_mm_set_pd(1.0, 0.0), _mm_xor_pd(a, _mm_set_pd(-0.0, 0.0)));
  const __m128d v = _mm_add_pd(_mm_add_pd(_mm_mul_pd(b, _mm_load_pd(f.scale2)), _mm_set1_pd(0.5)),
                               _mm_load_pd(f.off));
  const __m128i t = _mm_cvttpd_epi32(v);
  const __m128d r = _mm_andnot_pd(sign, _mm_sub_pd(v, _mm_cvtepi32_pd(t)));
  const __m128d ok =
      _mm_and_pd(_mm_and_pd(_mm_cmple_pd(_mm_andnot_pd(sign, v), _mm_set1_pd(kDeviceLimit)),
                            _mm_cmpgt_pd(r, _mm_load_pd(f.e))),
                 _mm_cmplt_pd(r, _mm_load_pd(f.e1)));
  if (_mm_movemask_pd(ok) != 3)
    return false;
  *ix = _mm_cvtsi128_si32(t);
  *iy = _mm_cvtsi128_si32(_mm_shuffle_epi32(t, 1));
  _mm_storel_pd(vx, v);
  _mm_storeh_pd(vy, v);
  return true;
#else
  const double cx = (x - f.left) * f.kx + 0.5 + f.offX;
  const double cy = (1.0 - (y - f.bottom) * f.invH) * f.vpHeight + 0.5 + f.offY;
  if (!(std::fabs(cx) <= kDeviceLimit && std::fabs(cy) <= kDeviceLimit))
    return false;
  const int tx = static_cast<int>(cx), ty = static_cast<int>(cy);
  const double rx = std::fabs(cx - static_cast<double>(tx));
  const double ry = std::fabs(cy - static_cast<double>(ty));
  if (!(rx > f.ex && rx < f.ex1 && ry > f.ey && ry < f.ey1))
    return false;
  *ix = tx;
  *iy = ty;
  *vx = cx;
  *vy = cy;
  return true;
#endif
}

inline MapFactors &Factors() {
  MapFactors &f = g_factors;
  if (!f.valid)
    Refresh();
  return f;
}

// t(v) of a double v within e of the long double value, when no whole number lies within e
// of v (then both truncate alike); false otherwise.
inline bool TruncSure(double v, double e, double *out) {
  if (!(std::fabs(v) < kFastLimit) || !(e < 0.25))
    return false;
  const double t = static_cast<double>(static_cast<int64_t>(v));
  const double r = std::fabs(v - t);
  if (!(r > e && r < 1 - e))
    return false;
  *out = std::copysign(t, v);
  return true;
}

// t(v) when no whole number lies within e of v (e1 = 1 - e); |v| below 2^40.
inline bool TruncWithin(double v, double e, double e1, double *out) {
  const double t = static_cast<double>(static_cast<int64_t>(v));
  const double r = std::fabs(v - t);
  if (!(r > e && r < e1))
    return false;
  *out = std::copysign(t, v);
  return true;
}

// Keeps the point mapped last (x and y as their bits) with its device position.
inline void Remember(MapFactors &f, uint64_t bx, uint64_t by, double dx, double dy) {
  f.lastX = bx;
  f.lastY = by;
  f.lastDx = dx;
  f.lastDy = dy;
  f.haveLast = true;
  f.lastInt = false;
}

[[gnu::noinline]] void MapSlow(MapFactors &f, double x, double y, double *dx, double *dy) {
  MapLong(x, y, dx, dy);
  Remember(f, Bits(x), Bits(y), *dx, *dy);
}

// The mapping in doubles, with a bound on its error and on that of the long double form
// (64 units in the last place of every magnitude met on the way, plus 10^-6 device units,
// well above both). Where a coordinate could truncate to another whole number than the long
// double form gives, that form is used: the device coordinates stay the same to the bit.
// Without rotation x * 1 - y * 0 is x (and x * 0 + y * 1 is y) but for the sign of a zero,
// which the sums after it lose, while both are finite; otherwise the long double form runs.
inline void MapWith(MapFactors &f, double x, double y, double *dx, double *dy) {
  const uint64_t bx = Bits(x), by = Bits(y);
  if (f.haveLast && bx == f.lastX && by == f.lastY) {
    *dx = f.lastDx;
    *dy = f.lastDy;
    return;
  }
  if (f.tight) {
    // finite cx and cy come from finite x and y
    const double cx = (x - f.left) * f.kx;
    const double cy = (1.0 - (y - f.bottom) * f.invH) * f.vpHeight;
    if (std::fabs(cx) <= kTight && std::fabs(cy) <= kTight) {
      if (!(TruncWithin(cx + 0.5 + f.offX, f.ex, f.ex1, dx) &&
            TruncWithin(cy + 0.5 + f.offY, f.ey, f.ey1, dy)))
        return MapSlow(f, x, y, dx, dy);
      Remember(f, bx, by, *dx, *dy);
      return;
    }
  }
  const double ax = std::fabs(x), ay = std::fabs(y);
  double cx, cy, ex, ey;
  if (f.plain) {
    if (!(ax <= std::numeric_limits<double>::max() && ay <= std::numeric_limits<double>::max()))
      return MapSlow(f, x, y, dx, dy);
    cx = (x - f.left) * f.kx;
    cy = (1.0 - (y - f.bottom) * f.invH) * f.vpHeight;
    ex = f.ax * ax + f.cx + k64 * std::fabs(cx);
    ey = f.by * ay + f.cy + k64 * std::fabs(cy);
  } else {
    cx = (x * f.cosRot - y * f.sinRot - f.left) * f.kx;
    cy = (1.0 - (x * f.sinRot + y * f.cosRot - f.bottom) * f.invH) * f.vpHeight;
    ex = f.ax * ax + f.bx * ay + f.cx + k64 * std::fabs(cx);
    ey = f.ay * ax + f.by * ay + f.cy + k64 * std::fabs(cy);
  }
  const double px = cx + 0.5 + f.offX;
  const double py = cy + 0.5 + f.offY;
  if (!(f.usable && TruncSure(px, ex, dx) && TruncSure(py, ey, dy)))
    return MapSlow(f, x, y, dx, dy);
  Remember(f, bx, by, *dx, *dy);
}

void MapDouble(double x, double y, double *dx, double *dy) { MapWith(Factors(), x, y, dx, dy); }

bool InRange(double v) { return v >= -kDeviceLimit && v <= kDeviceLimit; }

int ToInt(double v) {
  if (!(v >= -kDeviceLimit))
    return static_cast<int>(-kDeviceLimit);
  if (!(v <= kDeviceLimit))
    return static_cast<int>(kDeviceLimit);
  return static_cast<int>(v);
}

// Clips the segment to the ±2^30 box in floating point; false when nothing is left.
bool ClipToDeviceRange(double &sx, double &sy, double &ex, double &ey) {
  if (std::isnan(sx) || std::isnan(sy) || std::isnan(ex) || std::isnan(ey))
    return false;
  const double dx = ex - sx, dy = ey - sy;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {sx + kDeviceLimit, kDeviceLimit - sx, sy + kDeviceLimit, kDeviceLimit - sy};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0)
        return false;
      continue;
    }
    double r = q[i] / p[i];
    if (std::isnan(r))
      return false;
    if (p[i] < 0) {
      if (r > t1)
        return false;
      if (r > t0)
        t0 = r;
    } else {
      if (r < t0)
        return false;
      if (r < t1)
        t1 = r;
    }
  }
  const double ox = sx, oy = sy;
  if (t1 < 1) {
    ex = std::trunc(ox + t1 * dx);
    ey = std::trunc(oy + t1 * dy);
  }
  if (t0 > 0) {
    sx = std::trunc(ox + t0 * dx);
    sy = std::trunc(oy + t0 * dy);
  }
  return InRange(sx) && InRange(sy) && InRange(ex) && InRange(ey);
}

int Outcode(int x, int y, const DeviceTransform &d) {
  int code = 0;
  if (x < d.clipXmin)
    code = 1;
  else if (x > d.clipXmax)
    code = 2;
  if (y > d.clipYmax)
    code |= 4;
  else if (y < d.clipYmin)
    code |= 8;
  return code;
}

} // namespace

PlotState plot_detail::g_state;

DeviceTransform &plot_Device() {
  g_factors.valid = false;
  return g_device;
}
VectorCallbacks &host_Vectors() { return g_vectors; }
FieldTCallbacks &host_FieldT() { return g_fieldT; }

int plot_WorldToDevice(double x, double y, int *dx, int *dy) {
  double fx = 0, fy = 0;
  MapDouble(x, y, &fx, &fy);
  *dx = ToInt(fx);
  *dy = ToInt(fy);
  return *dy;
}

void plot_DeviceMoveTo(double x, double y) {
  MapDouble(x, y, &g_device.penX, &g_device.penY);
  g_device.moved = true;
}

namespace {

// The host's calls for the clipped line s-e: a move when the host's pen is elsewhere, then
// the draw, unless the line is one point and nothing was moved to since the last draw.
inline void SendLine(DeviceTransform &d, const int s[2], const int e[2]) {
  if (s[0] != d.hostX || s[1] != d.hostY) {
    host_GraphicMoveTo(s[0], s[1]);
    d.hostX = s[0];
    d.hostY = s[1];
  }
  const bool same = s[0] == e[0] && s[1] == e[1];
  if (!same || d.moved) {
    d.moved = false;
    host_GraphicDrawTo(e[0], same ? e[1] + 1 : e[1]);
    d.hostX = e[0];
    d.hostY = e[1];
  }
}

// Draws from the pen position (sx, sy) to (ex, ey), both device units, and leaves the pen
// there.
int DrawDevice(double sx, double sy, double ex, double ey) {
  DeviceTransform &d = g_device;
  d.penX = ex;
  d.penY = ey;
  if (!(InRange(sx) && InRange(sy) && InRange(ex) && InRange(ey)) &&
      !ClipToDeviceRange(sx, sy, ex, ey))
    return 0;
  int s[2] = {static_cast<int>(sx), static_cast<int>(sy)};
  int e[2] = {static_cast<int>(ex), static_cast<int>(ey)};
  const int c1 = Outcode(s[0], s[1], d), c2 = Outcode(e[0], e[1], d);
  if ((c1 | c2) != 0 && plot_ClipDeviceLine(&s[0], &s[1], &e[0], &e[1]) != 0)
    return 0;
  SendLine(d, s, e);
  return 0;
}

} // namespace

int plot_DeviceDrawTo(double x, double y) {
  double ex = 0, ey = 0;
  MapDouble(x, y, &ex, &ey);
  return DrawDevice(g_device.penX, g_device.penY, ex, ey);
}

namespace {

// MapWith of a point, when it is the last one mapped by the tight form or that form is sure,
// and in the device range, as ints (f.lastDx and f.lastDy: the doubles); false otherwise. For
// tightNear factors: a position within kDeviceLimit of the origin is within kTight of the
// viewport's corner, and truncates into the device range.
inline bool TightInt(MapFactors &f, double x, double y, int *ix, int *iy) {
  const uint64_t bx = Bits(x), by = Bits(y);
  if (f.haveLast && bx == f.lastX && by == f.lastY) {
    // a point the general form mapped last goes that way again, to the same position
    if (!f.lastInt)
      return false;
    *ix = f.lastIx;
    *iy = f.lastIy;
    return true;
  }
  int tx, ty;
  double vx, vy;
  if (!TightPair(f, x, y, &tx, &ty, &vx, &vy))
    return false;
  f.lastX = bx;
  f.lastY = by;
  f.lastDx = std::copysign(static_cast<double>(tx), vx);
  f.lastDy = std::copysign(static_cast<double>(ty), vy);
  f.haveLast = true;
  f.lastInt = true;
  f.lastIx = *ix = tx;
  f.lastIy = *iy = ty;
  return true;
}

// plot_DeviceLine through the general mapping.
[[gnu::noinline]] int MappedLine(MapFactors &f, double x1, double y1, double x2, double y2) {
  double sx = 0, sy = 0, ex = 0, ey = 0;
  MapWith(f, x1, y1, &sx, &sy);
  MapWith(f, x2, y2, &ex, &ey);
  g_device.moved = true;
  return DrawDevice(sx, sy, ex, ey);
}

} // namespace

int plot_DeviceLine(double x1, double y1, double x2, double y2) {
  MapFactors &f = Factors();
  int s[2], e[2];
  if (f.tightNear && TightInt(f, x1, y1, &s[0], &s[1]) && TightInt(f, x2, y2, &e[0], &e[1])) {
    // DrawDevice after a move, with both ends in the device range
    DeviceTransform &d = g_device;
    d.penX = f.lastDx;
    d.penY = f.lastDy;
    const bool inside = (s[0] >= d.clipXmin) & (s[0] <= d.clipXmax) & (s[1] >= d.clipYmin) &
                        (s[1] <= d.clipYmax) & (e[0] >= d.clipXmin) & (e[0] <= d.clipXmax) &
                        (e[1] >= d.clipYmin) & (e[1] <= d.clipYmax);
    d.moved = true; // a line starts with a move
    if (inside || plot_ClipDeviceLine(&s[0], &s[1], &e[0], &e[1]) == 0)
      SendLine(d, s, e);
    return 0;
  }
  return MappedLine(f, x1, y1, x2, y2);
}

namespace {

// plot_DeviceMarker off the tight form.
[[gnu::noinline]] void MappedMarker(double x, double y) {
  int dx = 0, dy = 0;
  plot_WorldToDevice(x, y, &dx, &dy);
  host_GraphicMarker(dx, dy);
}

} // namespace

void plot_DeviceMarker(double x, double y) {
  // plot_WorldToDevice's tight form straight to whole numbers; the rest as it maps. With
  // the corner near the origin a position within kDeviceLimit of the origin is within kTight
  // of the corner, where the tight form's bounds hold.
  const MapFactors &f = Factors();
  int dx, dy;
  double vx, vy;
  if (f.tightNear && TightPair(f, x, y, &dx, &dy, &vx, &vy)) {
    host_GraphicMarker(dx, dy);
    return;
  }
  MappedMarker(x, y);
}

int plot_ClipDeviceLine(int *sx, int *sy, int *ex, int *ey) {
  const DeviceTransform &d = g_device;
  const int c1 = Outcode(*sx, *sy, d), c2 = Outcode(*ex, *ey, d);
  if (c1 & c2)
    return -1;
  if (c1 == 0 && c2 == 0)
    return 0;
  const double dx = static_cast<double>(*ex) - *sx, dy = static_cast<double>(*ey) - *sy;
  double tE = 0, tL = 1;
  const double edges[4][2] = {{dx, static_cast<double>(d.clipXmin) - *sx},
                              {-dx, static_cast<double>(*sx) - d.clipXmax},
                              {dy, static_cast<double>(d.clipYmin) - *sy},
                              {-dy, static_cast<double>(*sy) - d.clipYmax}};
  for (const auto &edge : edges) {
    const double den = edge[0], num = edge[1];
    if (den > 0) {
      double t = num / den;
      if (t > tL)
        return -1;
      if (t > tE)
        tE = t;
    } else if (den < 0) {
      double t = num / den;
      if (t < tE)
        return -1;
      if (t < tL)
        tL = t;
    } else if (num > 0) {
      return -1;
    }
  }
  const int ox = *sx, oy = *sy;
  if (tL < 1) {
    *ex = ox + static_cast<int>(std::trunc(tL * dx + 0.2));
    *ey = oy + static_cast<int>(std::trunc(tL * dy + 0.2));
  }
  if (tE > 0) {
    *sx = ox + static_cast<int>(std::trunc(tE * dx + 0.2));
    *sy = oy + static_cast<int>(std::trunc(tE * dy + 0.2));
  }
  return 0;
}

void plot_detail::SelectShiftedPen(int pen, int layer) {
  if (const LayerTable *t = layer_Table();
      t->entries[static_cast<std::size_t>(layer)].flags & corvex::layerbit::kPenShift) {
    pen += dn_db_Main()->views.screenPenOffset;
    pen = pen < 1 ? 1 : (pen > 255 ? 255 : pen);
  }
  SendPen(pen);
}

void dn_roads_ResetLastPen() { g_state.currentPen = -11111; }

void plot_SetClipRect(int xmin, int ymin, int xmax, int ymax) {
  g_device.clipXmin = xmin;
  g_device.clipYmin = ymin;
  g_device.clipXmax = xmax;
  g_device.clipYmax = ymax;
}

void plot_SetViewportRect(int left, int top, int right, int bottom) {
  DeviceTransform &d = g_device;
  d.vpLeft = left;
  d.vpTop = top;
  d.vpRight = right;
  d.vpBottom = bottom;
  d.vpWidth = right - left + 1;
  d.vpHeight = bottom - top + 1;
  g_factors.valid = false;
  g_state.deviceWidth = right - left;
}

int plot_SetWorldWindow(double left, double top, double right, double bottom, double rotation) {
  const double width = right - left, height = top - bottom;
  if (g_state.deviceWidth == 0 || !(width != 0) || !(height != 0) || !std::isfinite(width) ||
      !std::isfinite(height))
    return -1;
  DeviceTransform &d = g_device;
  g_state.unitsX = g_state.unitsY = std::fabs(width / g_state.deviceWidth);
  d.left = left;
  d.top = top;
  d.right = right;
  d.bottom = bottom;
  d.width = width;
  d.height = height;
  d.cosRot = std::cos(rotation);
  d.sinRot = std::sin(rotation);
  g_factors.valid = false;
  g_state.vectorWindow[0] = left;
  g_state.vectorWindow[1] = top;
  g_state.vectorWindow[2] = right;
  g_state.vectorWindow[3] = bottom;
  d.hostX = d.hostY = -32000;
  return 0;
}

void plot_GetVectorWindow(double *left, double *top, double *right, double *bottom) {
  *left = g_state.vectorWindow[0];
  *top = g_state.vectorWindow[1];
  *right = g_state.vectorWindow[2];
  *bottom = g_state.vectorWindow[3];
}

int host_GraphicSetPen(int pen) { return host_SetPen(pen); }
int host_GraphicMoveTo(int x, int y) { return host_MoveTo(x, y); }
int host_GraphicDrawTo(int x, int y) { return host_DrawTo(x, y); }
int host_GraphicMarker(int x, int y) { return host_Marker(x, y); }
int host_GraphicPolygon(int kind, int count, const int *x, const int *y) {
  return host_FillPolygon(kind, count, x, y);
}

int host_VectorPoint(int pen, int layer, double x, double y, double z) {
  return g_vectors.point ? g_vectors.point(pen, layer, x, y, z) : 0;
}

int host_VectorSegment(int pen, int layer, double x1, double y1, double z1, double x2,
                       double y2, double z2) {
  return g_vectors.line ? g_vectors.line(pen, layer, x1, y1, z1, x2, y2, z2) : 0;
}

int host_VectorPolygon(int pen, int kind, int count, const double *x, const double *y) {
  return g_vectors.polygon ? g_vectors.polygon(pen, kind, count, x, y) : 0;
}
