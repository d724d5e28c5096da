// The field-traverse view: lines, markers and labels of the computed traverse and side
// shots, drawn by the engine's plot callback, and the extents callback.
#include "draw.h"

#include <algorithm>
#include <cmath>

#include "corvex.h"
#include "fenlow.h"
#include "report.h"
#include "walk.h"

namespace ashgrove {
namespace {

// Draws the computed traverse and its side shots, and works out the box that holds them. The
// engine calls the two callbacks registered at load. Plotting reads the settings once, follows the
// walk from the start point, then goes through the record list for side shots. Leg labels are
// placed from the coordinates of both leg ends, and output goes through Sink(), which picks a
// replacement sink when one is set. Coordinates and kComputed status must have been filled
// beforehand, because nothing is computed here and the walk stops at the first leg without that
// status.
DrawSink g_engine;
// Not owned: whoever sets a sink must keep it alive until it is replaced or reset to null.
DrawSink *g_sink = nullptr;

DrawSink &Sink() { return g_sink ? *g_sink : g_engine; }

struct Settings {
  int32_t traverseFlags = 0, sideShotFlags = 0, traverseLine = 0, sideShotLine = 0, label = 0;
  double height = 1, size2 = 1;
  int32_t font = 0;
};

// When the field-traverse settings can't be read, the defaults go back with both flag words 0, so
// the plot draws nothing. A failed style query is milder: height stays 0, and DrawLabel then uses
// 1.
Settings ReadSettings() {
  Settings s;
  double r[6];
  int32_t f[5];
  if (DN_GetFieldTSettings(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &f[0], &f[1], &f[2], &f[3],
                           &f[4], &s.traverseFlags, &s.sideShotFlags, &s.traverseLine,
                           &s.sideShotLine, &s.label) != 0)
    return s;
  int32_t style = 0;
  DN_GetCurStyleIndex(&style);
  double height = 0, ratio = 1, slant = 0;
  int32_t flags, font = 0, v1, v2, v3;
  char name[64] = "";
  if (DN_GetStyleInfo(style, &height, &ratio, &slant, &flags, &font, &v1, &v2, &v3, name) == 0) {
    s.size2 = ratio;
    s.font = font;
  }
  char names[4][16];
  int32_t a, b, c, d;
  double exaggeration = 1, scale = 1;
  DN_GetViewProps(0, names[0], names[1], names[2], names[3], &a, &b, &c, &d, &exaggeration, &scale);
  // A zero or negative scale would give text no usable height, so it counts as 1.
  if (scale <= 0)
    scale = 1;
  // The style height is multiplied by the view scale: 0.1 at scale 500 gives text 50 units high.
  s.height = height * scale;
  return s;
}

struct Anchor {
  double x, y;
};

// The offset is counted in text heights and measured at right angles to the azimuth, towards
// azimuth - 90. For a line running east (90) that is north, so a positive offset lies above the
// line and a negative one below. The rotation 90 - azimuth turns the azimuth into an angle counted
// from the horizontal: 90 gives 0 and 30 gives 60.
void DrawLabel(const Settings &s, const std::string &text, Anchor at, double azimuth, double offset,
               int32_t hJust, int32_t vJust) {
  double x = at.x, y = at.y;
  const double h = s.height > 0 ? s.height : 1;
  if (std::fabs(offset * h) >= 0.0001) {
    const double across = azimuth - 90, distance = offset * h;
    GEO_Traverse(&at.x, &at.y, &across, &distance, &x, &y);
  }
  Sink().Text(text, s.label, s.font, hJust, vJust, x, y, h, s.size2, 90 - azimuth);
}

// ft_label_leg: the labels of a TR or SS that its flags select.
void LabelLeg(const Settings &s, const FieldTRecord &r, int32_t flags) {
  const FieldTState &st = State();
  double ox, oy, oz, px, py, pz;
  // The start point is looked up with mode 4, as in the plot itself, and other points with mode 1.
  // If either end is missing, the leg gets no labels.
  if (ft_point_coordinates(r.occupied, &ox, &oy, &oz, r.occupied == st.startPoint ? 4 : 1) ==
          kNotFound ||
      ft_point_coordinates(r.foresight, &px, &py, &pz, 1) == kNotFound)
    return;
  double azimuth, distance;
  GEO_Inverse(&ox, &oy, &px, &py, &azimuth, &distance);
  // Coincident ends give no direction to align text with, so such a leg is skipped.
  if (distance <= 0.0001)
    return;
  bool flipped = false;
  double sx = ox, sy = oy;
  // Measuring from the other end keeps the azimuth below 180, so the text is not upside down. A
  // leg at 270 is labelled at 90, rotation 0, starting from its foresight. The midpoint stays the
  // same, but sx and sy must change together with the azimuth.
  if (azimuth >= 180) {
    GEO_Inverse(&px, &py, &ox, &oy, &azimuth, &distance);
    flipped = true;
    sx = px;
    sy = py;
  }
  Anchor mid{};
  const double half = distance / 2;
  GEO_Traverse(&sx, &sy, &azimuth, &half, &mid.x, &mid.y);
  if (flags & 4)
    DrawLabel(s, Format("%s V%s", DistanceText(r).c_str(), VerticalText(r).c_str()), mid, azimuth,
              0.25, 1, 0);
  if (flags & 8)
    DrawLabel(s, AngleText(r.horizontal, r.angleCode), mid, azimuth, 1.5, 1, 0);
  if (flags & 16) {
    const int32_t backsight = r.angleCode >= 19 && r.angleCode <= 22 ? r.backsight : 0;
    // The numbers are swapped along with the direction, so they read in the order in which the
    // points lie along the text.
    const int32_t from = flipped ? r.foresight : r.occupied;
    const int32_t to = flipped ? r.occupied : r.foresight;
    DrawLabel(s, Format("<%d %d %d>", from, backsight, to), mid, azimuth, -0.25, 1, 2);
  }
  if (flags & 32)
    DrawLabel(s, Format("%s R# %d", TypeCode(r.type), r.pos + 1), mid, azimuth, -1.5, 1, 2);
  // Point numbers use a fixed azimuth of 90, which keeps them horizontal whatever the leg's
  // direction.
  if (flags & 64)
    DrawLabel(s, Format("%d", r.occupied), Anchor{ox, oy}, 90, 0.25, 1, 0);
  if (flags & 128)
    DrawLabel(s, Format("%d", r.foresight), Anchor{px, py}, 90, 0.25, 1, 0);
}

} // namespace

void DrawSink::Line(int32_t setting, double x1, double y1, double z1, double x2, double y2,
                    double z2) {
  V5_DrawLine(0, setting, 0, x1, y1, z1, x2, y2, z2);
}

void DrawSink::Marker(double x, double y) { V5_DrawMarker(0, 0, 0, x, y, 0); }

void DrawSink::Text(const std::string &text, int32_t setting, int32_t font, int32_t hJust,
                    int32_t vJust, double x, double y, double height, double size2,
                    double rotation) {
  V5_DrawText(text.c_str(), 0, setting, font, hJust, vJust, x, y, 0, height, size2, 0, rotation, 0,
              0);
}

void SetDrawSink(DrawSink *sink) { g_sink = sink; }

// Returns 0 also when the start point is missing and nothing is drawn. Exceptions end here as -1
// and do not pass into the engine that made the call.
int ft_plot_traverse() {
  try {
    const FieldTState &st = State();
    const Settings s = ReadSettings();
    double px, py, pz;
    if (ft_point_coordinates(st.startPoint, &px, &py, &pz, 4) == kNotFound)
      return 0;
    if (s.traverseFlags != 0) {
      const auto &walk = ft_walk();
      for (size_t k = 0; k < walk.size() && (walk[k].leg->status & kComputed); ++k) {
        const FieldTRecord &leg = *walk[k].leg;
        // A step with direction 1 takes its labels from the leg of the following step, and has
        // none at the end of the walk. Other steps label their own leg.
        const FieldTRecord *labels =
            walk[k].direction == 1 ? (k + 1 < walk.size() ? walk[k + 1].leg : nullptr) : &leg;
        // Bits 1 and 2 are lines and markers, so a value above 3 means that at least one label bit
        // is set: 3 draws both without text.
        if (s.traverseFlags > 3 && labels)
          LabelLeg(s, *labels, s.traverseFlags);
        if (s.traverseFlags & 2)
          Sink().Marker(leg.x, leg.y);
        if (s.traverseFlags & 1)
          Sink().Line(s.traverseLine, px, py, pz, leg.x, leg.y, leg.z);
        // The point just reached becomes the start of the next line. This must happen even when
        // lines are switched off for the loop to keep its place.
        px = leg.x;
        py = leg.y;
        pz = leg.z;
      }
    }
    if (s.sideShotFlags != 0)
      for (auto &p : st.list) {
        const FieldTRecord &r = *p;
        if (r.type != kSS)
          continue;
        double ox, oy, oz;
        const bool occupied = ft_point_coordinates(r.occupied, &ox, &oy, &oz, 1) != kNotFound;
        if (!(r.status & kComputed))
          continue;
        // The line needs the occupied point, but the marker below depends on the shot's own
        // coordinates alone.
        if ((s.sideShotFlags & 1) && occupied)
          Sink().Line(s.sideShotLine, ox, oy, oz, r.x, r.y, r.z);
        if (s.sideShotFlags & 2)
          Sink().Marker(r.x, r.y);
        if (s.sideShotFlags > 3)
          LabelLeg(s, r, s.sideShotFlags);
      }
    return 0;
  } catch (...) {
    return -1;
  }
}

// The default box of -100 to 100 stands unless the list yields a better one, and the result is 0
// either way.
int ft_traverse_extents(double *xmin, double *ymin, double *xmax, double *ymax) {
  *xmin = *ymin = -100;
  *xmax = *ymax = 100;
  const FieldTState &st = State();
  double x, y, z;
  if (st.list.empty() || ft_point_coordinates(st.startPoint, &x, &y, &z, 4) == kNotFound)
    return 0;
  // Seeding with the start point keeps it inside the box although it may be no leg's own computed
  // point.
  double lx = x, hx = x, ly = y, hy = y;
  bool any = false;
  for (auto &p : st.list)
    if (p->IsLeg() && (p->status & kComputed)) {
      any = true;
      lx = std::min(lx, p->x);
      hx = std::max(hx, p->x);
      ly = std::min(ly, p->y);
      hy = std::max(hy, p->y);
    }
  // A box without width and height can't be shown, so the default remains. One zero side is
  // accepted: points (0,0) and (50,0) give 0 to 50 by 0 to 0.
  if (!any || (hx - lx == 0 && hy - ly == 0))
    return 0;
  *xmin = lx;
  *ymin = ly;
  *xmax = hx;
  *ymax = hy;
  return 0;
}

namespace {

// The library registers its callbacks with the engine when it is loaded; they are never
// withdrawn.
__attribute__((constructor)) void RegisterFieldTCallbacks() {
  V5RegisterCallbacksFieldTExtents(ft_traverse_extents);
  V5RegisterCallbacksFieldTPlot(ft_plot_traverse);
}

} // namespace
} // namespace ashgrove
