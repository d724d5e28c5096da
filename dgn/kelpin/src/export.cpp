// DN_DgnOut: what a view shows into a design file made from a seed. The engine walks the
// view in transfer mode and hands records and drawing primitives to the callbacks here,
// which write DGN elements through Draxel. The file is written beside its destination and
// renamed into place only when every element went out.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "export.h"
#include "platform/files.h"

#include "binding.h"
#include "corvex.h"
#include "fenlow.h"
#include "kelpin.h"
#include "maps.h"
#include "wendrel.h"

namespace kelpin {
namespace {

constexpr double kUnset = -9.99e29;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kClose = 0.0001;
constexpr int kMostVertices = 101;
constexpr int kMostClosed = 100;
// Statuses of DN_DgnOut after the seed's own: the drawing stopped, the file system failed.
constexpr int32_t kStatusStopped = -7;
constexpr int32_t kStatusFileSystem = -8;
// Written, but a block inserted in another block is left out of that block's cell.
constexpr int32_t kStatusBlockLeftOut = -9;
// The code of the host messages that tell what an export left out.
constexpr int kLeftOutMessage = -1;

double Elevation(double z) { return z <= -9.99e29 ? 0.0 : z; }

// A block definition's row: written as a shared cell yet, and its cell name.
struct CellRow {
  bool written = false;
  std::string block; // at most 12 characters
  std::string cell;
};

// The state of the export that runs; null while none does, and then every callback takes
// nothing and writes nothing.
struct ExportState {
  int16_t handle = 0;
  std::unique_ptr<DgnEntity> collect; // the line string being collected
  std::unique_ptr<DgnEntity> element;
  double yFactor = 1;
  bool complex = false;
  int32_t writeError = 0; // the first failed dgnEntWrite
  // the design plane: every coordinate written lies within reach of the seed's origin
  // offset (`origin`), in master units; what reaches past it is cut or left out
  double reach = 0;
  bool planeCut = false;
  bool blockLeftOut = false; // a block in a block left out of the cell that inserts it
  std::unique_ptr<DgnEntity> piece;  // a piece of a line string cut to the plane
  std::vector<int8_t> representable; // per linetype: -1 not known yet, 0 no, 1 yes
  // the seed's origin offset and 3D flag, for the contents of cell definitions
  double origin[3] = {};
  bool three = false;
  int32_t objectLimit = 1000;
  std::vector<CellRow> cells; // one per block definition
  std::vector<char> text;     // block texts
  std::vector<Segment> segments; // those of the Wendrel being written
};

ExportState *g_export = nullptr;

// The texts of the host messages of the last export; kept until the next export starts, so
// that a host may show them after the export has returned (a deque keeps them in place).
std::deque<std::string> g_messages;

void Report(const std::string &text) {
  g_messages.push_back(text);
  V5_ErrorMessage(kLeftOutMessage, g_messages.back().c_str());
}

// "(x, y)" of a position in master units.
std::string At(const double p[3]) {
  char at[96];
  std::snprintf(at, sizeof at, "(%.3f, %.3f)", p[0], p[1]);
  return at;
}

int Send(DgnEntity &e) {
  const int result = g_dgn.entWrite(g_export->handle, &e);
  if (result != 0 && g_export->writeError == 0)
    g_export->writeError = result;
  return result;
}

// ---- The design plane. A DGN coordinate is a 32-bit count of UORs from the global origin,
// so an element fits only when every coordinate lies within 2^31 UORs of the origin offset
// (two UORs are kept in hand against rounding). Lines and line strings are cut at the
// plane's edge; an element that cannot be cut (a marker, circle, arc, text or cell instance)
// is left out when it reaches past it. Either way the export goes on and ends with -3.

constexpr double kPlaneUors = 2147483646.0;

// The axes a coordinate has in the file: x and y, and z in a 3D file.
int PlaneAxes() { return g_export->three ? 3 : 2; }

bool InPlane(const double p[3], double margin = 0) {
  const ExportState &x = *g_export;
  for (int axis = 0; axis < PlaneAxes(); ++axis)
    if (!(std::fabs(p[axis] - x.origin[axis]) + margin <= x.reach))
      return false;
  return true;
}

// The share [t0, t1] of the segment from a to b that lies in the plane; false when none.
bool ClipToPlane(const double a[3], const double b[3], double *t0, double *t1) {
  const ExportState &x = *g_export;
  *t0 = 0;
  *t1 = 1;
  for (int axis = 0; axis < PlaneAxes(); ++axis) {
    const double d = b[axis] - a[axis];
    const double low = x.origin[axis] - x.reach, high = x.origin[axis] + x.reach;
    if (d == 0) {
      if (!(a[axis] >= low && a[axis] <= high))
        return false;
      continue;
    }
    double ta = (low - a[axis]) / d, tb = (high - a[axis]) / d;
    if (ta > tb)
      std::swap(ta, tb);
    *t0 = std::max(*t0, ta);
    *t1 = std::min(*t1, tb);
    if (!(*t0 <= *t1))
      return false;
  }
  return true;
}

void Along(const double a[3], const double b[3], double t, double (&out)[3]) {
  for (int axis = 0; axis < 3; ++axis)
    out[axis] = t == 0 ? a[axis] : t == 1 ? b[axis] : a[axis] + t * (b[axis] - a[axis]);
}

bool Fits(const DgnEntity &e) {
  switch (e.type) {
  case 3:
    return InPlane(e.body.line.start) && InPlane(e.body.line.end);
  case 4:
  case 6:
    for (int i = 0; i < e.body.vertices.count; ++i)
      if (!InPlane(e.body.vertices.points[i]))
        return false;
    return true;
  case 15:
    return InPlane(e.body.ellipse.origin, std::max(std::fabs(e.body.ellipse.primaryAxis),
                                                   std::fabs(e.body.ellipse.secondaryAxis)));
  case 16:
    return InPlane(e.body.arc.origin, std::max(std::fabs(e.body.arc.primaryAxis),
                                               std::fabs(e.body.arc.secondaryAxis)));
  case 17: {
    // The box Draxel gives the text's range: from its lower left (the anchor of every text
    // written here) along the text by the width of its characters and up by its height,
    // turned by its rotation; taken either way along, for a mirrored text.
    const auto &t = e.body.text;
    const double a = t.rotation / kRadToDeg;
    const double length = std::fabs(t.width) * (1.2 * t.length + 1);
    const double along[2] = {length * std::cos(a), length * std::sin(a)};
    const double up[2] = {-t.height * std::sin(a), t.height * std::cos(a)};
    for (int s = -1; s <= 1; ++s)
      for (int u = 0; u <= 1; ++u) {
        const double corner[3] = {t.anchor[0] + s * along[0] + u * up[0],
                                  t.anchor[1] + s * along[1] + u * up[1], t.anchor[2]};
        if (!InPlane(corner))
          return false;
      }
    return true;
  }
  case 35:
    return InPlane(e.body.cell.origin, 1.0); // its range: the origin give or take one unit
  default:
    return true;
  }
}

// A line string piece of the vertices, as a line when it has two.
int WritePiece(const DgnEntity &e, const std::vector<std::array<double, 3>> &run) {
  if (run.size() < 2)
    return 0;
  DgnEntity &piece = *g_export->piece;
  piece = e;
  if (run.size() == 2) {
    piece.type = 3;
    std::memcpy(piece.body.line.start, run[0].data(), sizeof piece.body.line.start);
    std::memcpy(piece.body.line.end, run[1].data(), sizeof piece.body.line.end);
  } else {
    piece.type = 4; // a shape that was cut is no longer closed
    piece.body.vertices.count = static_cast<int16_t>(run.size());
    for (size_t i = 0; i < run.size(); ++i)
      std::memcpy(piece.body.vertices.points[i], run[i].data(), sizeof run[i]);
  }
  return Send(piece);
}

// A line or line string cut to the plane: every run of it inside goes out on its own.
int WriteCut(const DgnEntity &e) {
  std::vector<std::array<double, 3>> points;
  if (e.type == 3) {
    points = {{e.body.line.start[0], e.body.line.start[1], e.body.line.start[2]},
              {e.body.line.end[0], e.body.line.end[1], e.body.line.end[2]}};
  } else {
    for (int i = 0; i < e.body.vertices.count; ++i)
      points.push_back({e.body.vertices.points[i][0], e.body.vertices.points[i][1],
                        e.body.vertices.points[i][2]});
  }
  std::vector<std::array<double, 3>> run;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    double t0 = 0, t1 = 0;
    if (!ClipToPlane(points[i].data(), points[i + 1].data(), &t0, &t1)) {
      if (const int error = WritePiece(e, run))
        return error;
      run.clear();
      continue;
    }
    double from[3], to[3];
    Along(points[i].data(), points[i + 1].data(), t0, from);
    Along(points[i].data(), points[i + 1].data(), t1, to);
    if (t0 > 0 || run.empty()) { // the line enters the plane here
      if (const int error = WritePiece(e, run))
        return error;
      run.clear();
      run.push_back({from[0], from[1], from[2]});
    }
    run.push_back({to[0], to[1], to[2]});
    if (t1 < 1) { // and leaves it
      if (const int error = WritePiece(e, run))
        return error;
      run.clear();
    }
  }
  return WritePiece(e, run);
}

// What an element that cannot be cut is called in the message that reports it left out,
// and where it stands.
std::string LeftOutName(const DgnEntity &e) {
  switch (e.type) {
  case 3:
    return "point at " + At(e.body.line.start);
  case 15:
    return "circle at " + At(e.body.ellipse.origin);
  case 16:
    return "arc about " + At(e.body.arc.origin);
  case 17:
    return "text \"" + std::string(e.body.text.text, static_cast<size_t>(e.body.text.length)) +
           "\" at " + At(e.body.text.anchor);
  case 35:
    return "cell " + std::string(e.body.cell.name) + " at " + At(e.body.cell.origin);
  default:
    return "element of type " + std::to_string(e.type);
  }
}

int Write(DgnEntity &e) {
  if (Fits(e))
    return Send(e);
  g_export->planeCut = true;
  const bool marker =
      e.type == 3 && std::memcmp(e.body.line.start, e.body.line.end, sizeof e.body.line.start) == 0;
  if (!marker && (e.type == 3 || e.type == 4 || e.type == 6))
    return WriteCut(e);
  Report("DGN export: the " + LeftOutName(e) +
         " reaches past the seed's design plane and is left out");
  return 0;
}

// A zeroed element of the type with the mapped attributes; `linetype` < 0: no line style.
// A line string or shape is zeroed up to its vertices: those it holds are each put in
// before it is written, and Draxel reads no others.
DgnEntity &Start(DgnEntity &e, int type, int32_t layer, int32_t colour, int32_t linetype,
                 bool complexable) {
  if (type == 4 || type == 6)
    std::memset(&e, 0, offsetof(DgnEntity, body.vertices.points));
  else
    std::memset(&e, 0, sizeof e);
  e.type = static_cast<int16_t>(type);
  e.level = static_cast<int16_t>(std::max(0, dgnx_OutLevel(layer)));
  e.colour = static_cast<int16_t>(std::max(0, dgnx_OutColour(colour)));
  e.weight = static_cast<int16_t>(std::max(0, dgnx_OutWeight(layer)));
  e.style = static_cast<int16_t>(linetype < 0 ? 0 : std::max(0, dgnx_OutStyle(linetype)));
  e.component = complexable && g_export->complex ? 1 : 0;
  return e;
}

void Put(double (&to)[3], double x, double y, double z) {
  to[0] = x;
  to[1] = y * g_export->yFactor;
  to[2] = Elevation(z);
}

// ---- Element writers (each returns the dgnEntWrite result)

int WriteLine(double x1, double y1, double z1, double x2, double y2, double z2, int32_t layer,
              int32_t colour, int32_t linetype) {
  DgnEntity &e = Start(*g_export->element, 3, layer, colour, linetype, true);
  Put(e.body.line.start, x1, y1, z1);
  Put(e.body.line.end, x2, y2, z2);
  return Write(e);
}

int WriteMarker(double x, double y, double z, int32_t layer, int32_t colour) {
  DgnEntity &e = Start(*g_export->element, 3, layer, colour, -1, false);
  Put(e.body.line.start, x, y, z);
  Put(e.body.line.end, x, y, z);
  return Write(e);
}

// Mode 1 starts an element, 0 adds a vertex, 2 adds the last one. Pieces of more than 101
// vertices share their joining vertex; an element of two vertices goes out as a line.
int CollectVertex(bool closed, double x, double y, double z, int32_t layer, int32_t colour,
                  int32_t linetype, int mode) {
  DgnEntity &e = *g_export->collect;
  auto &v = e.body.vertices;
  if (e.type == 0 || v.count == 0 || mode == 1)
    Start(e, closed && !g_export->complex ? 6 : 4, layer, colour, linetype, true);
  Put(v.points[v.count], x, y, z);
  ++v.count;
  if (v.count < kMostVertices && mode != 2)
    return 0;
  int result = 0;
  if (mode != 2) {
    result = Write(e);
    const int16_t type = e.type;
    double last[3];
    std::memcpy(last, v.points[v.count - 1], sizeof last);
    v.count = 1;
    e.type = type == 6 ? 4 : type; // a cut shape goes on as open line strings
    std::memcpy(v.points[0], last, sizeof last);
    return result;
  }
  if (v.count == 2) {
    DgnEntity &line = *g_export->element;
    line = e;
    line.type = 3;
    std::memcpy(line.body.line.start, v.points[0], sizeof line.body.line.start);
    std::memcpy(line.body.line.end, v.points[1], sizeof line.body.line.end);
    result = Write(line);
  } else if (v.count > 2) {
    result = Write(e);
  }
  e.type = 0;
  v.count = 0;
  return result;
}

int WriteCircle(double x, double y, double z, double radius, int32_t layer, int32_t colour,
                int32_t linetype) {
  DgnEntity &e = Start(*g_export->element, 15, layer, colour, linetype, false);
  e.body.ellipse.primaryAxis = radius;
  e.body.ellipse.secondaryAxis = radius * g_export->yFactor;
  Put(e.body.ellipse.origin, x, y, z);
  return Write(e);
}

} // namespace

Segment dgnx_SegmentAt(const Wendrel *w, const WendrelNode *node) {
  const WendrelNode *end = node->next ? node->next : w->first;
  const WendrelCurveData *curve = node->curve;
  Segment s;
  s.segmentClass = static_cast<int32_t>(node->flags & WDRL_FLAG_CLASS_MASK);
  s.direction = static_cast<int32_t>((node->flags & WDRL_FLAG_DIRECTION_MASK) >>
                                     WDRL_FLAG_DIRECTION_SHIFT) -
                1;
  auto put = [](double (&to)[3], const GEO_Point3d &p) {
    to[0] = p.x;
    to[1] = p.y;
    to[2] = p.z;
  };
  put(s.start, node->point);
  put(s.centre, curve ? curve->point : GEO_Point3d{0, 0, 0});
  put(s.end, end->point);
  if (curve) {
    s.length = curve->length;
    s.radius = curve->value1;
  } else if (s.segmentClass == WDRL_CLASS_LINE) {
    const GEO_Point a{node->point.x, node->point.y}, b{end->point.x, end->point.y};
    s.length = GEO_DistanceLine(&a, &b);
  }
  return s;
}

// Size code 1: the smaller of the two arcs between the rays, 2: the larger, 0: by the side
// of the centre.
void dgnx_ArcAngles(const double s[3], const double c[3], const double end[3], int sizeCode,
                    double *start, double *sweep, double *radius) {
  double azS = 0, dS = 0, azE = 0, r = 0;
  GEO_Inverse(&c[0], &c[1], &s[0], &s[1], &azS, &dS);
  GEO_Inverse(&c[0], &c[1], &end[0], &end[1], &azE, &r);
  double a = 90.0 - azS;
  const double b = 90.0 - azE;
  double t = std::fabs(b - a);
  if (t <= 180.0)
    t = 360.0 - t;
  const double m = 360.0 - t;
  const GEO_Point ps{s[0], s[1]}, pe{end[0], end[1]}, pc{c[0], c[1]};
  double d2 = 0;
  int side = 0;
  GEO_Distance2ToLine(&ps, &pe, &pc, &d2, &side);
  int sign;
  if (side == 0)
    sign = sizeCode == 1 ? -1 : 1;
  else
    sign = side == sizeCode || (sizeCode != 1 && side == -1) ? -1 : 1;
  const double magnitude = sizeCode == 1 ? m : t;
  GEO_ThreesixtyAngle(&a);
  *start = a;
  *sweep = sign * magnitude;
  *radius = r;
}

namespace {

int WriteArc(const double s[3], const double c[3], const double end[3], int32_t layer,
             int32_t colour, int32_t linetype, int sizeCode) {
  DgnEntity &e = Start(*g_export->element, 16, layer, colour, linetype, true);
  double r = 0;
  dgnx_ArcAngles(s, c, end, sizeCode, &e.body.arc.startAngle, &e.body.arc.sweepAngle, &r);
  e.body.arc.primaryAxis = e.body.arc.secondaryAxis = r;
  Put(e.body.arc.origin, c[0], c[1], c[2]);
  return Write(e);
}

int WriteComplexHeader(bool closed, int32_t layer, int32_t colour, int32_t linetype) {
  DgnEntity &e = Start(*g_export->element, closed ? 14 : 12, layer, colour, linetype, false);
  g_export->complex = true;
  return Write(e);
}

int WriteEndMarker() {
  DgnEntity &e = *g_export->element;
  std::memset(&e, 0, sizeof e);
  e.type = DGN_END_MARKER;
  g_export->complex = false;
  return Write(e);
}

// Justification of the alignment pair; a text whose anchor is the lower left of its box
// (left bottom, and the negated codes) is stored negated, except left bottom itself,
// whose code 2 names the lower left already.
int16_t Justification(int h, int v) {
  const int code = (h == 1 ? 6 : h == 2 ? 12 : 0) + (v == 0 ? 2 : v == 1 ? 1 : 0);
  if (code == 2)
    return 2;
  return static_cast<int16_t>(code == 0 ? -2 : -code);
}

int WriteText(int32_t layer, int32_t colour, int32_t font, int h, int v, const double box[8],
              double z, double height, double rotation, double widthFactor, const char *text) {
  DgnEntity &e = Start(*g_export->element, 17, layer, colour, -1, false);
  auto &t = e.body.text;
  Put(t.anchor, box[0], box[4], z);
  std::memcpy(t.origin, t.anchor, sizeof t.origin);
  t.height = height;
  t.width = widthFactor * height;
  t.rotation = rotation;
  t.font = static_cast<int16_t>(std::max(0, dgnx_OutFont(font)));
  t.justification = Justification(h, v);
  const size_t length = text ? std::min(std::strlen(text), size_t{DGN_TEXT_SIZE - 1}) : 0;
  if (length)
    std::memcpy(t.text, text, length);
  t.length = static_cast<int16_t>(length);
  return Write(e);
}

// ---- Records

bool Representable(int32_t linetype) {
  if (dgnx_LinetypeMapped(linetype))
    return true;
  int32_t count = 0;
  if (DN_NumLinetypes(&count) != 0 || linetype < 0 || linetype >= count)
    return true;
  auto &known = g_export->representable;
  if (known.size() < static_cast<size_t>(count))
    known.resize(static_cast<size_t>(count), -1);
  int8_t &entry = known[static_cast<size_t>(linetype)];
  if (entry < 0) {
    double length = 0, x = 0, y = 0, size = 0;
    int32_t kind = 0, repeats = 0, parts = 0, start = -1, end = -1;
    char name[64] = {};
    DN_GetLinetypeInfo(linetype, &length, &kind, &repeats, &parts, name);
    DN_GetLinetypeSymbolInfo(linetype, 1, &x, &y, &size, &start);
    DN_GetLinetypeSymbolInfo(linetype, 0, &x, &y, &size, &end);
    entry = kind == 1 || kind == 3 || start >= 0 || end >= 0 || parts > 16 ? 0 : 1;
  }
  return entry == 1;
}

// The segments of a Wendrel, one for each node but the last; kept in the export's buffer
// until the next Wendrel.
const std::vector<Segment> &SegmentsOf(Wendrel *w) {
  std::vector<Segment> &out = g_export->segments;
  out.clear();
  WendrelNode *first = nullptr, *last = nullptr;
  DN_WendrelHead(w, &first, &last);
  for (WendrelNode *n = first; n && n != last; n = n->next)
    out.push_back(dgnx_SegmentAt(w, n));
  return out;
}

double Sweep(const Segment &s) { return s.length / s.radius * kRadToDeg; }

bool FullCircle(const std::vector<Segment> &segments) {
  double sweep = 0;
  for (const Segment &s : segments) {
    if (s.segmentClass == WDRL_CLASS_ARC && s.radius > 0)
      sweep += Sweep(s);
    else if (s.segmentClass != WDRL_CLASS_LINE || std::fabs(s.start[0] - s.end[0]) > kClose ||
             std::fabs(s.start[1] - s.end[1]) > kClose)
      return false;
  }
  return !segments.empty() && std::fabs(sweep - 360.0) <= kClose;
}

int SizeCode(double sweep, int direction) {
  if (sweep < 180.0)
    return 1;
  if (sweep > 180.0)
    return 2;
  return direction == 1 ? 1 : direction == -1 ? 2 : 0;
}

void Transform(int kind, double (&p)[3]) { V5_TransformPt(kind, &p[0], &p[1], &p[2]); }

struct Attributes {
  int32_t layer = 0, colour = 0, linetype = 0, count = 0, number = 0;
};

Attributes AttributesOf(int32_t record) {
  Attributes a;
  int32_t type = 0, group = 0, pen = 0, view = 0, flags = 0;
  DN_GetRecInfo(record, &type, &a.layer, &a.colour, &a.linetype, &group, &pen, &view, &flags,
                &a.number);
  a.count = a.number;
  return a;
}

struct WendrelHolder {
  Wendrel *w = nullptr;
  ~WendrelHolder() {
    if (w)
      DN_DeleteWendrel(w);
  }
};

void WriteFirstArcAsCircle(const std::vector<Segment> &segments, int kind, const Attributes &a,
                           int32_t *error) {
  for (Segment s : segments) {
    if (s.segmentClass != WDRL_CLASS_ARC)
      continue;
    Transform(kind, s.centre);
    *error =
        WriteCircle(s.centre[0], s.centre[1], s.centre[2], s.radius, a.layer, a.colour, a.linetype);
    return;
  }
}

bool HasCurve(const std::vector<Segment> &segments) {
  for (const Segment &s : segments)
    if (s.segmentClass != WDRL_CLASS_LINE)
      return true;
  return false;
}

bool StartsLine(const std::vector<Segment> &segments, size_t i) {
  return i < segments.size() && segments[i].segmentClass == WDRL_CLASS_LINE;
}

// The segments of a set's or pline's Wendrel. `elevation`: the pline's (unset: each
// segment's own). `spans`: a pline record whose curve spans give the vertices of the
// classes 4 to 7 (and of arcs while the Y factor is active).
int WriteSegments(const std::vector<Segment> &segments, int kind, const Attributes &a, bool closed,
                  int n, double elevation, int32_t spansOf, int32_t *error) {
  const bool yActive = g_export->yFactor != 1.0;
  bool started = false;
  double before[3] = {}, after[3] = {}; // the last segment's end, untransformed and transformed
  for (size_t i = 0; i < segments.size(); ++i) {
    Segment s = segments[i];
    if (i > 0 && std::memcmp(s.start, before, sizeof before) == 0)
      std::memcpy(s.start, after, sizeof after);
    else
      Transform(kind, s.start);
    std::memcpy(before, s.end, sizeof before);
    Transform(kind, s.end);
    std::memcpy(after, s.end, sizeof after);
    const double zs = elevation == kUnset ? s.start[2] : elevation;
    const double ze = elevation == kUnset ? s.end[2] : elevation;
    const bool arc = s.segmentClass == WDRL_CLASS_ARC && s.radius > 0;
    bool asLine = s.segmentClass == WDRL_CLASS_LINE;
    if ((spansOf > 0 && s.segmentClass >= WDRL_CLASS_SPIRAL &&
         s.segmentClass <= WDRL_CLASS_OVERHAUSER) ||
        (spansOf > 0 && arc && yActive)) {
      double x[256], y[256];
      int32_t type = 0, last = 0;
      const int32_t cp = static_cast<int32_t>(i) + 1;
      if (DN_PlineGetCpXY(1, spansOf, cp, &type, &last, x, y) == 0 && last >= 1) {
        if (!started) {
          *error =
              CollectVertex(closed, s.start[0], s.start[1], zs, a.layer, a.colour, a.linetype, 1);
          started = true;
        }
        for (int32_t k = 1; k <= last; ++k) {
          double p[3] = {x[k], y[k], elevation};
          Transform(kind, p);
          const bool lastVertex = i + 1 == segments.size() && k == last;
          *error = CollectVertex(closed, p[0], p[1], elevation, a.layer, a.colour, a.linetype,
                                 lastVertex ? 2 : 0);
          if (*error)
            return 0;
        }
        continue;
      }
      asLine = true;
    }
    if (asLine) {
      if (n < 3) {
        *error = WriteLine(s.start[0], s.start[1], s.start[2], s.end[0], s.end[1], s.end[2],
                           a.layer, a.colour, a.linetype);
      } else {
        if (!started) {
          *error =
              CollectVertex(closed, s.start[0], s.start[1], zs, a.layer, a.colour, a.linetype, 1);
          started = true;
        }
        // Unless a line follows, the line string ends here; the next segment drawn as a line
        // starts one of its own at its start.
        const bool ends = !StartsLine(segments, i + 1);
        if (*error == 0)
          *error = CollectVertex(closed, s.end[0], s.end[1], ze, a.layer, a.colour, a.linetype,
                                 ends ? 2 : 0);
        if (ends)
          started = false;
      }
      if (*error)
        return 1;
      continue;
    }
    if (arc) {
      Transform(kind, s.centre);
      const double sweep = Sweep(s);
      const double start[3] = {s.start[0], s.start[1], zs};
      const double centre[3] = {s.centre[0], s.centre[1], zs};
      const double end[3] = {s.end[0], s.end[1], ze};
      *error =
          WriteArc(start, centre, end, a.layer, a.colour, a.linetype, SizeCode(sweep, s.direction));
      if (*error)
        return 1;
      // a line that follows starts a new collection at the arc's end
      started = true;
      g_export->collect->type = 0;
      g_export->collect->body.vertices.count = 0;
      if (StartsLine(segments, i + 1) && n >= 3)
        *error = CollectVertex(closed, s.end[0], s.end[1], ze, a.layer, a.colour, a.linetype, 1);
      else
        started = false;
    }
  }
  return 1;
}

int ExportWendrel(Wendrel *w, int kind, const Attributes &a, bool closed, int n, double elevation,
                  int32_t spansOf, int32_t *error) {
  const std::vector<Segment> &segments = SegmentsOf(w);
  if (FullCircle(segments)) {
    WriteFirstArcAsCircle(segments, kind, a, error);
    return 1;
  }
  const bool complex = HasCurve(segments);
  if (complex && (*error = WriteComplexHeader(closed, a.layer, a.colour, a.linetype)) != 0)
    return 1;
  const int result = WriteSegments(segments, kind, a, closed, n, elevation, spansOf, error);
  if (complex) {
    const int end = WriteEndMarker();
    if (*error == 0)
      *error = end;
  }
  return result;
}

int dgnx_OnPointRec(int record, int /*kind*/, int32_t *error) {
  if (!g_export)
    return 0;
  const Attributes a = AttributesOf(record);
  double x = 0, y = 0, z = 0;
  if (DN_GetPtXyz(a.number, &x, &y, &z) == 0)
    *error = WriteMarker(x, y, z, a.layer, a.colour);
  return 1;
}

// The project's chord counts by Wendrel segment class (lines 1, Overhauser spans as
// splines).
struct ChordCounts {
  int32_t count[8] = {};
};

ChordCounts ProjectChords() {
  ChordCounts c;
  double one = 0;
  int32_t o[10] = {};
  DN_GetDisplaySettings(&one, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &o[7], &o[8], &o[9],
                        &c.count[WDRL_CLASS_ARC], &c.count[WDRL_CLASS_SPIRAL],
                        &c.count[WDRL_CLASS_PARABOLA], &c.count[WDRL_CLASS_BSPLINE]);
  c.count[WDRL_CLASS_LINE] = 1;
  c.count[WDRL_CLASS_OVERHAUSER] = c.count[WDRL_CLASS_BSPLINE];
  return c;
}

int dgnx_OnSetRec(int record, int kind, int32_t *error) {
  if (!g_export)
    return 0;
  const Attributes a = AttributesOf(record);
  const int n = a.count;
  if (n < 2)
    return 1;
  int32_t first = 0, last = 0;
  DN_GetSetPoint(record, 1, &first);
  DN_GetSetPoint(record, n, &last);
  const bool closed = n > 1 && first == last && n <= kMostClosed;
  WendrelHolder holder;
  double begin = 0, end = 0;
  if (DN_ComputeWendrelRec(record, 0, 0.0, &begin, &end, &holder.w) != 0 || !holder.w)
    return 1;
  if (!Representable(a.linetype))
    return 0;
  if (g_export->yFactor != 1.0) {
    const ChordCounts chords = ProjectChords();
    if (DN_LinearizeWendrel(chords.count, 100, holder.w) != 0)
      return 0;
  }
  return ExportWendrel(holder.w, kind, a, closed, n, kUnset, 0, error);
}

bool HasSpiral(int32_t record, int32_t count) {
  for (int32_t cp = 1; cp <= count; ++cp) {
    int32_t type = 0;
    double curve[7] = {};
    if (DN_PlineGetCurveCp(record, cp, &type, curve) == 0 &&
        (type == CP_SPIRAL || type == CP_SPIRAL2))
      return true;
  }
  return false;
}

int ExportPline(int32_t record, int32_t n, int kind, int32_t *error);

// A pline with spirals goes out as a temporary pline of its linearised Wendrel.
int ExportSpiralPline(int32_t record, int kind, int32_t *error) {
  int32_t previous = 0;
  DN_SetUndoStatus(0, &previous);
  int result = 1;
  WendrelHolder holder;
  double begin = 0, end = 0;
  if (DN_ComputeWendrelRec(record, 0, 0.0, &begin, &end, &holder.w) != 0 || !holder.w) {
    DN_SetUndoStatus(previous, &previous);
    return 1;
  }
  ChordCounts chords = ProjectChords();
  chords.count[WDRL_CLASS_ARC] = 0; // arcs stay arcs; spirals and parabolas become chords
  chords.count[WDRL_CLASS_BSPLINE] = 0;
  chords.count[WDRL_CLASS_OVERHAUSER] = 0;
  if (DN_LinearizeWendrel(chords.count, 1000, holder.w) != 0) {
    result = 0;
  } else {
    Attributes a = AttributesOf(record);
    int32_t type = 0, group = 0, pen = 0, view = 0, flags = 0, number = 0;
    DN_GetRecInfo(record, &type, &a.layer, &a.colour, &a.linetype, &group, &pen, &view, &flags,
                  &number);
    int32_t temporary = 0;
    if (DN_WendrelToRec(holder.w, 0, nullptr, 0, record, 0, 3, view, a.layer, a.colour, a.linetype,
                        &temporary) == 0 &&
        temporary > 0) {
      int32_t n = 0;
      DN_PlineCpCount(temporary, &n);
      result = ExportPline(temporary, n, kind, error);
      DN_DeleteRecs(temporary);
    }
  }
  DN_SetUndoStatus(previous, &previous);
  return result;
}

// `n`: the pline's count of control points.
int ExportPline(int32_t record, int32_t n, int kind, int32_t *error) {
  if (n <= 1)
    return 0;
  double x1 = 0, y1 = 0, xn = 0, yn = 0;
  DN_PlineGetCp(record, 1, &x1, &y1);
  DN_PlineGetCp(record, n, &xn, &yn);
  const bool closed =
      n > 2 && n <= kMostClosed && std::fabs(x1 - xn) <= kClose && std::fabs(y1 - yn) <= kClose;
  int32_t plineKind = 0;
  double e1 = 0, e2 = 0;
  DN_PlineGetHeader(record, &plineKind, &e1, &e2);
  const double elevation = std::fabs(e2) >= 9.99e7 ? 0.0 : e2;
  const Attributes a = AttributesOf(record);
  if (!Representable(a.linetype))
    return 0;
  WendrelHolder holder;
  double begin = 0, end = 0;
  if (DN_ComputeWendrelRec(record, 0, 0.0, &begin, &end, &holder.w) != 0 || !holder.w)
    return 1;
  return ExportWendrel(holder.w, kind, a, closed, n, elevation, record, error);
}

int dgnx_OnPlineRec(int record, int kind, int32_t *error) {
  if (!g_export)
    return 0;
  int32_t n = 0;
  DN_PlineCpCount(record, &n);
  if (HasSpiral(record, n))
    return ExportSpiralPline(record, kind, error);
  return ExportPline(record, n, kind, error);
}

// ---- Primitives

int dgnx_OnMarker(int /*kind*/, double x, double y, double z, int layer, int pen, int32_t *error) {
  if (!g_export)
    return 0;
  *error = WriteMarker(x, y, z, layer, pen);
  return 1;
}

// The engine passes a clipped flag where a linetype would be: line style 0.
int dgnx_OnLine(double x1, double y1, double z1, double x2, double y2, double z2, int layer, int pen,
           int /*clipped*/, int32_t *error) {
  if (!g_export)
    return 0;
  *error = WriteLine(x1, y1, z1, x2, y2, z2, layer, pen, 0);
  return 1;
}

int dgnx_OnArc(double sx, double sy, double sz, double cx, double cy, double cz, double ex, double ey,
          double ez, double, double, int layer, int pen, int linetype, int sweep, int, int, int,
          int, int, int32_t *error) {
  if (!g_export)
    return 0;
  const double s[3] = {sx, sy, sz}, c[3] = {cx, cy, cz}, e[3] = {ex, ey, ez};
  *error = WriteArc(s, c, e, layer, pen, linetype, sweep);
  return 1;
}

int dgnx_OnText(int layer, int pen, int font, int h, int v, const double box[8], double, double,
           double z, double height, double angle, double, double widthRatio, const char *text,
           int32_t *error) {
  if (!g_export)
    return 0;
  *error = WriteText(layer, pen, font, h, v, box, z, height, angle, widthRatio, text);
  return 1;
}

// ---- Shared cells

constexpr int kMostNesting = 4;
constexpr int kNestingMessage = 801;

double Degrees(double radians) { return radians * kRadToDeg; }

int WriteCellHeader(const std::string &cell, int32_t layer) {
  DgnEntity &e = Start(*g_export->element, 34, layer, 0, -1, false);
  const int level = dgnx_OutLevel(layer);
  e.level = static_cast<int16_t>(level == 63 ? 1 : std::max(0, level));
  std::memcpy(e.body.sharedCell.name, cell.data(), std::min(cell.size(), size_t{12}));
  return Write(e);
}

int WriteInstance(const std::string &cell, double x, double y, double z, double sx, double sy,
                  double sz, double rotation, int32_t layer, int32_t colour) {
  DgnEntity &e = Start(*g_export->element, 35, layer, colour, -1, false);
  const int level = dgnx_OutLevel(layer);
  e.level = static_cast<int16_t>(level == 63 ? 1 : std::max(0, level));
  auto &c = e.body.cell;
  Put(c.origin, x, y, z);
  c.scale[0] = sx;
  c.scale[1] = sy;
  c.scale[2] = sz;
  c.rotation = rotation;
  std::memcpy(c.name, cell.data(), std::min(cell.size(), size_t{12}));
  return Write(e);
}

struct BlockInfo {
  int32_t index = -1;
  std::string name;
  int32_t view = 0, lines = 0, entities = 0, texts = 0, inserts = 0;
};

// The definition of the block name (read from a block file when the project lacks it).
bool FindBlock(const char *name, BlockInfo *info) {
  int32_t index = -1;
  if (!name || DN_ReadBlockDefinition(name, 1, 1, &index) != 0 || index < 0)
    return false;
  char n[64] = "", description[256] = "";
  int32_t fromFile = 0;
  if (DN_GetBlockDefinitionInfo(index, n, description, &fromFile, &info->view, &info->lines,
                                &info->entities, &info->texts, &info->inserts) != 0)
    return false;
  info->index = index;
  info->name = n;
  auto &cells = g_export->cells;
  if (cells.size() <= static_cast<size_t>(index))
    cells.resize(static_cast<size_t>(index) + 1);
  return true;
}

// The layer, colour and linetype of the first insert record of the block ("__" blocks' lines
// take them); 0, 0, 0 when there is none.
Attributes FirstInsertOf(const std::string &block) {
  Attributes found;
  DN_SelectByType(10, nullptr, 3, 9);
  for (int32_t record = 0;
       DN_Search4SelectRec(nullptr, 9, record + 1, 1, &record) == 0 && record > 0;) {
    char name[64] = "";
    int32_t f1 = 0, f2 = 0, f3 = 0, f4 = 0, anchor = 0;
    double x, y, z, sx, sy, sz, r1, r2, r3;
    if (DN_GetBlockInsert(record, name, &f1, &f2, &f3, &f4, &anchor, &x, &y, &z, &sx, &sy, &sz, &r1,
                          &r2, &r3) == 0 &&
        strcasecmp(name, block.c_str()) == 0) {
      found = AttributesOf(record);
      break;
    }
  }
  found.count = found.number = 0;
  return found;
}

// Elevation inside a block: its own (unset as 0), plus the seed's origin z in 3D, which
// the writer takes off again (a cell's contents are stored relative to its origin).
double BlockZ(double z) { return Elevation(z) + (g_export->three ? g_export->origin[2] : 0.0); }

int dgnx_OnPlineRec(int record, int kind, int32_t *error);

// An embedded pline as a temporary pline record of the project, written by the pline rules.
int WriteBlockPline(const BlockInfo &block, int32_t entity, int32_t layer, int32_t colour,
                    int32_t linetype, int32_t lineKind, int32_t count, int32_t *error) {
  struct Cp {
    double x, y;
    int32_t type;
    double curve[7];
  };
  std::vector<Cp> cps;
  double firstZ = kUnset;
  for (int32_t v = 0; v < count; ++v) {
    double x = 0, y = 0, z = 0;
    int32_t flag = 0, number = 0;
    if (DN_BlockGetEmbeddedLineVertInfo(block.index, entity, v, &x, &y, &z, &flag, &number) != 0)
      return 1;
    if (cps.empty())
      firstZ = z;
    Cp cp{x + g_export->origin[0], y + g_export->origin[1], 0, {}};
    // a curved control point is followed by its curve data
    if (flag >= 2 && flag != 4 && flag != 6 && v + 1 < count) {
      double a = 0, b = 0, c = 0;
      if (DN_BlockGetEmbeddedLineVertInfo(block.index, entity, ++v, &a, &b, &c, &flag, &number) !=
          0)
        return 1;
      cp.type = flag;
      cp.curve[0] = a, cp.curve[1] = b, cp.curve[2] = c;
    }
    cps.push_back(cp);
  }
  if (cps.size() < 2)
    return 1;
  std::vector<double> xy;
  for (const Cp &cp : cps) {
    xy.push_back(cp.x);
    xy.push_back(cp.y);
  }
  int32_t previous = 0;
  DN_SetUndoStatus(0, &previous);
  int32_t temporary = 0;
  int result = 1;
  if (DN_NewPlineRec(layer, block.view, static_cast<int32_t>(cps.size()), xy.data(), &temporary) ==
          0 &&
      temporary > 0) {
    DN_SetRecInfo(temporary, 1, colour);
    DN_SetRecInfo(temporary, 2, linetype);
    const bool unset = firstZ <= -9.99e7 || firstZ >= 9.99e8;
    double elevation = unset ? kUnset : firstZ;
    if (g_export->three)
      elevation = BlockZ(elevation); // as for the block's points and lines
    DN_PlineSetHeader(temporary, lineKind == 0 ? 1 : lineKind, 0.0, elevation);
    for (size_t i = 0; i < cps.size(); ++i)
      if (cps[i].type >= 2)
        DN_PlineAddCurveCp(temporary, static_cast<int32_t>(i) + 1, cps[i].type, cps[i].curve);
    if (lineKind == 3)
      DN_PlineSplineFlag(temporary, 1);
    result = dgnx_OnPlineRec(temporary, 0, error);
    DN_DeleteRecs(temporary);
  }
  DN_SetUndoStatus(previous, &previous);
  return result;
}

// Points, plines and the other line entities of a definition; 0, or the first write error.
int WriteBlockEntities(const BlockInfo &block) {
  const double ox = g_export->origin[0], oy = g_export->origin[1];
  for (int32_t i = 0; i < block.entities; ++i) {
    int32_t code = 0, layer = 0, colour = 0, linetype = 0, lineKind = 0, count = 0;
    if (DN_BlockGetEmbeddedLineInfo(block.index, i, &code, &layer, &colour, &linetype, &lineKind,
                                    &count) != 0 ||
        count < 1)
      continue;
    int32_t error = 0;
    if (code == 3) {
      WriteBlockPline(block, i, layer, colour, linetype, lineKind, count, &error);
      if (error)
        return error;
      continue;
    }
    double px = 0, py = 0, pz = 0;
    int32_t flag = 0, number = 0;
    if (DN_BlockGetEmbeddedLineVertInfo(block.index, i, 0, &px, &py, &pz, &flag, &number) != 0)
      continue;
    if (code == 1) {
      if ((error = WriteMarker(px + ox, py + oy, BlockZ(pz), layer, colour)) != 0)
        return error;
      continue;
    }
    for (int32_t v = 1; v < count; ++v) {
      double x = 0, y = 0, z = 0;
      if (DN_BlockGetEmbeddedLineVertInfo(block.index, i, v, &x, &y, &z, &flag, &number) != 0)
        break;
      if ((error = WriteLine(px + ox, py + oy, BlockZ(pz), x + ox, y + oy, BlockZ(z), layer, colour,
                             linetype)) != 0)
        return error;
      px = x, py = y, pz = z;
    }
  }
  return 0;
}

// The lower left corner of a block text's box: the anchor less the alignment's share of the
// text's width along its direction and of its height across it.
void BlockTextBox(double x, double y, double height, double width, double rotation, int h, int v,
                  double box[8]) {
  const double r = rotation / kRadToDeg;
  const double along[2] = {width * std::cos(r), width * std::sin(r)};
  const double up[2] = {-height * std::sin(r), height * std::cos(r)};
  const double fh = h == 1 ? 0.5 : h == 2 ? 1.0 : 0.0;
  const double fv = v == 1 ? 0.5 : v == 2 ? 1.0 : 0.0;
  const double x0 = x - along[0] * fh - up[0] * fv, y0 = y - along[1] * fh - up[1] * fv;
  const double xs[4] = {x0, x0 + up[0], x0 + up[0] + along[0], x0 + along[0]};
  const double ys[4] = {y0, y0 + up[1], y0 + up[1] + along[1], y0 + along[1]};
  for (int i = 0; i < 4; ++i) {
    box[i] = xs[i];
    box[4 + i] = ys[i];
  }
}

int WriteBlockTexts(const BlockInfo &block) {
  std::vector<char> &buffer = g_export->text;
  for (int32_t i = 0; i < block.texts; ++i) {
    double x = 0, y = 0, z = 0, height = 0, widthRatio = 1, slant = 0, angle = 0;
    int32_t layer = 0, colour = 0, code = 0, font = 0, angleKind = 0, length = 0, h = 0, v = 0;
    auto read = [&] {
      return DN_BlockGetEmbeddedTextInfo(block.index, i, static_cast<int32_t>(buffer.size()) - 1,
                                         &x, &y, &z, &height, &widthRatio, &slant, &angle, &layer,
                                         &colour, &code, &font, &angleKind, &length, &h, &v,
                                         buffer.data());
    };
    if (read() != 0)
      continue;
    if (length >= static_cast<int32_t>(buffer.size())) {
      try {
        buffer.resize(static_cast<size_t>(length) + 1);
      } catch (const std::bad_alloc &) {
        continue; // the text that cannot be held stays unwritten
      }
      if (read() != 0)
        continue;
    }
    buffer[static_cast<size_t>(std::max(0, length))] = '\0';
    double width = 0;
    int32_t lines = 0;
    DN_StrWidth(height, font, 0, 0, buffer.data(), &width, &lines);
    double box[8];
    BlockTextBox(x + g_export->origin[0], y + g_export->origin[1], height, width * widthRatio,
                 Degrees(angle), h, v, box);
    const int error = WriteText(layer, colour, font, h, v, box, BlockZ(z), height, Degrees(angle),
                                widthRatio, buffer.data());
    if (error)
      return error;
  }
  return 0;
}

// What became of a block's shared cell definition: written (now or before), skipped (an
// unknown block, one over the object limit, no free cell name: it is no cell, and a cell
// that inserts it goes on without it) or failed (nested too deep or a failed write: no
// cell of the blocks that hold it either).
enum class Cell { Written, Skipped, Failed };

Cell DefineCell(const char *name, int depth, int *deepest);

struct EmbeddedInsert {
  double x = 0, y = 0, z = 0, sx = 1, sy = 1, sz = 1, rotation = 0; // rotation in radians
  int32_t layer = 0, colour = 0;
  char name[64] = "";
};

bool ReadEmbeddedInsert(const BlockInfo &block, int32_t i, EmbeddedInsert *in) {
  double angleX = 0, angleY = 0;
  int32_t code = 0, f1 = 0, f2 = 0;
  return DN_BlockGetEmbeddedBlockInfo(block.index, i, &in->x, &in->y, &in->z, &in->sx, &in->sy,
                                      &in->sz, &in->rotation, &angleX, &angleY, &code, &in->layer,
                                      &in->colour, &f1, &f2, in->name) == 0;
}

// The embedded inserts of a definition: the blocks they insert are defined first; `layer`
// takes the last insert's layer. False when one of them failed; one skipped leaves its
// insert out of the cell.
bool DefineNested(const BlockInfo &block, int depth, int *deepest, int32_t *layer) {
  for (int32_t i = 0; i < block.inserts; ++i) {
    EmbeddedInsert in;
    if (!ReadEmbeddedInsert(block, i, &in))
      continue;
    *layer = in.layer;
    if (DefineCell(in.name, depth, deepest) == Cell::Failed)
      return false;
  }
  return true;
}

int64_t ObjectCount(const BlockInfo &block) {
  return static_cast<int64_t>(block.lines) + block.entities + block.texts + block.inserts;
}

// A block inserted in `block` that is no cell is left out of its cell: reported with the
// reason, and the export ends with its own status.
void ReportLeftOut(const BlockInfo &block, const EmbeddedInsert &in, const BlockInfo *nested) {
  std::string why = "is not defined";
  if (nested && ObjectCount(*nested) > g_export->objectLimit)
    why = "holds " + std::to_string(ObjectCount(*nested)) + " objects, more than the limit of " +
          std::to_string(g_export->objectLimit);
  else if (nested)
    why = "has no free cell name";
  const double at[3] = {in.x, in.y, in.z};
  Report("DGN export: block " + std::string(in.name) + " inserted in block " + block.name + " at " +
         At(at) + " " + why + " and is left out of its cell");
  g_export->blockLeftOut = true;
}

int WriteNestedInstances(const BlockInfo &block) {
  for (int32_t i = 0; i < block.inserts; ++i) {
    EmbeddedInsert in;
    BlockInfo nested;
    if (!ReadEmbeddedInsert(block, i, &in))
      continue;
    if (!FindBlock(in.name, &nested)) {
      ReportLeftOut(block, in, nullptr);
      continue;
    }
    const CellRow &row = g_export->cells[static_cast<size_t>(nested.index)];
    if (!row.written) {
      ReportLeftOut(block, in, &nested);
      continue;
    }
    const int error =
        WriteInstance(row.cell, in.x + g_export->origin[0], in.y + g_export->origin[1],
                      BlockZ(in.z), in.sx, in.sy, in.sz, Degrees(in.rotation), in.layer, in.colour);
    if (error)
      return error;
  }
  return 0;
}

// Writes the block's shared cell definition once, the blocks it inserts first. `depth` is
// the nesting of this block; `deepest` the most reached.
Cell DefineCell(const char *name, int depth, int *deepest) {
  if (depth > kMostNesting)
    return Cell::Failed;
  *deepest = std::max(*deepest, depth + 1);
  BlockInfo block;
  if (!FindBlock(name, &block))
    return Cell::Skipped;
  if (g_export->cells[static_cast<size_t>(block.index)].written)
    return Cell::Written;
  if (ObjectCount(block) > g_export->objectLimit)
    return Cell::Skipped;
  {
    std::vector<std::string> taken;
    for (size_t i = 0; i < g_export->cells.size(); ++i)
      if (i != static_cast<size_t>(block.index) && !g_export->cells[i].cell.empty())
        taken.push_back(g_export->cells[i].cell);
    const std::string cell = dgnx_CellName(block.name, taken);
    if (cell.empty())
      return Cell::Skipped;
    CellRow &row = g_export->cells[static_cast<size_t>(block.index)];
    row.block = block.name.substr(0, 12);
    row.cell = cell;
  }
  int32_t headerLayer = 0;
  if (!DefineNested(block, depth + 1, deepest, &headerLayer) || g_export->writeError != 0)
    return Cell::Failed;
  const std::string cell = g_export->cells[static_cast<size_t>(block.index)].cell;
  if (WriteCellHeader(cell, headerLayer) != 0)
    return Cell::Failed;
  Attributes lines;
  if (block.name.rfind("__", 0) == 0)
    lines = FirstInsertOf(block.name);
  const double ox = g_export->origin[0], oy = g_export->origin[1];
  int error = 0;
  for (int32_t i = 0; i < block.lines && error == 0; ++i) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (DN_BlockGetEmbedded2DLineInfo(block.index, i, &x1, &y1, &x2, &y2) == 0)
      error = WriteLine(x1 + ox, y1 + oy, kUnset, x2 + ox, y2 + oy, kUnset, lines.layer,
                        lines.colour, lines.linetype);
  }
  if (error == 0)
    error = WriteBlockEntities(block);
  if (error == 0)
    error = WriteBlockTexts(block);
  const bool failed = error != 0 || WriteNestedInstances(block) != 0;
  if (failed || WriteEndMarker() != 0)
    return Cell::Failed;
  g_export->cells[static_cast<size_t>(block.index)].written = true;
  return Cell::Written;
}

// A block insert as a shared cell instance, the block defined first when needed; 0 makes the
// engine draw the block's contents.
int dgnx_OnBlockInsert(const char *name, double x, double y, double z, double sx, double sy, double sz,
                  double, double, double rotation, int layer, int pen, int32_t *error) {
  if (!g_export)
    return 0;
  BlockInfo block;
  if (!FindBlock(name, &block))
    return 0;
  if (!g_export->cells[static_cast<size_t>(block.index)].written) {
    int deepest = 0;
    const bool defined = DefineCell(name, 0, &deepest) == Cell::Written;
    if (g_export->writeError != 0) {
      *error = g_export->writeError;
      return 1;
    }
    if (deepest > kMostNesting) {
      V5_ErrorMessage(kNestingMessage, name);
      return 0;
    }
    if (!defined)
      return 0;
  }
  *error = WriteInstance(g_export->cells[static_cast<size_t>(block.index)].cell, x, y, z, sx, sy,
                         sz, rotation, layer, pen);
  return 1;
}

// ---- The call

} // namespace

// The box is the segment from (x1, y1) to (x2, y2); an end beyond an edge moves onto it
// along the segment. Edges in turn: high x, low x, high y, low y.
int dgnx_FitSeedPlane(double box[4], const double low[2], const double high[2]) {
  const double dx = box[2] - box[0], dy = box[3] - box[1];
  bool moved = false;
  auto edge = [&](int axis, bool above, double limit) {
    const int v = 1 - axis;
    const double du = axis == 0 ? dx : dy, dv = axis == 0 ? dy : dx;
    auto beyond = [&](double u) { return above ? u > limit : u < limit; };
    if (beyond(box[axis]) && beyond(box[2 + axis]))
      return false;
    for (int end = 0; end < 4; end += 2) {
      if (!beyond(box[end + axis]))
        continue;
      if (du != 0)
        box[end + v] += dv * (limit - box[end + axis]) / du;
      box[end + axis] = limit;
      moved = true;
    }
    return true;
  };
  if (!edge(0, true, high[0]) || !edge(0, false, low[0]) || !edge(1, true, high[1]) ||
      !edge(1, false, low[1]))
    return 0;
  return moved ? -1 : 1;
}

// Letters, digits, "_" and "$" kept, any other character "_". While a taken name agrees in
// its first six characters, the fifth and sixth become the two digits ("%02d", letters as 0)
// of their value plus one, a shorter name padded with "_" first. Empty after 100 candidates.
std::string dgnx_CellName(const std::string &block, const std::vector<std::string> &taken) {
  std::string name = block.substr(0, 12);
  for (char &c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$')
      c = '_';
  auto clashes = [&](const std::string &candidate) {
    for (const std::string &t : taken)
      if (std::strncmp(t.c_str(), candidate.c_str(), 6) == 0)
        return true;
    return false;
  };
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : 0; };
  for (int tried = 0; tried < 100; ++tried) {
    if (!clashes(name))
      return name;
    if (name.size() < 6)
      name.resize(6, '_');
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", digit(name[4]) * 10 + digit(name[5]) + 1);
    name[4] = digits[0];
    name[5] = digits[1];
  }
  return {};
}

namespace {

struct Seed {
  bool read = false;
  double low[2] = {}, high[2] = {};
  double origin[3] = {};
  double uorPerMaster = 1;
  bool three = false;
};

Seed ReadSeedHeader(const std::string &path) {
  Seed seed;
  const int16_t handle = g_dgn.openR(path.c_str(), 0);
  if (handle <= 0)
    return seed;
  auto header = std::make_unique<DgnFileHeader>();
  if (g_dgn.getFileHeader(handle, header.get()) == 0) {
    seed.read = true;
    seed.low[0] = header->planeLow[0];
    seed.low[1] = header->planeLow[1];
    seed.high[0] = header->planeHigh[0];
    seed.high[1] = header->planeHigh[1];
    std::memcpy(seed.origin, header->origin, sizeof seed.origin);
    seed.uorPerMaster = header->uorPerMaster;
    seed.three = header->dimension == 3;
  }
  g_dgn.close(handle);
  return seed;
}

bool SameFile(const std::string &a, const std::string &b) {
  struct stat sa {
  }, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// A fresh name beside the destination, reserved on disk; empty when none can be made.
std::string TemporaryBeside(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return platform::MakeTempFile(platform::FolderOf(path), "." + name + ".");
}

void ClearSetPointMarks() {
  DN_SelectByType(5, nullptr, 3, 9);
  for (int32_t record = 0;
       DN_Search4SelectRec(nullptr, 9, record + 1, 1, &record) == 0 && record > 0;) {
    const Attributes a = AttributesOf(record);
    for (int32_t i = 1; i <= a.count; ++i) {
      int32_t point = 0, pointRecord = 0;
      if (DN_GetSetPoint(record, i, &point) != 0)
        continue;
      if (DN_PtNum2PtRec(point < 0 ? -point : point, &pointRecord) == 0 && pointRecord > 0)
        DN_SetRecInfo(pointRecord, 64, 0);
    }
  }
}

// Key DgnExportMaxObjsInBlock of the server INI's USER section; 1000 when missing or empty.
int32_t ObjectLimit() {
  char value[50] = "";
  int32_t length = 0;
  if (DN_ReadIni("USER", "DgnExportMaxObjsInBlock", sizeof value, &length, value) != 0 ||
      value[0] == '\0')
    return 1000;
  return static_cast<int32_t>(std::strtol(value, nullptr, 10));
}

double YFactor(int32_t view) {
  char n1[9] = {}, n2[9] = {}, n3[9] = {}, n4[9] = {};
  int32_t flagA = 0, exaggerated = 0, unitScale = 0, filter = 0;
  double exaggeration = 1, symbolScale = 1;
  if (DN_GetViewProps(view, n1, n2, n3, n4, &flagA, &exaggerated, &unitScale, &filter,
                      &exaggeration, &symbolScale) != 0)
    return 1;
  if (!exaggerated || !(exaggeration > 0.0001 && exaggeration < 10000))
    return 1;
  return exaggeration;
}

int DgnOut(int32_t view, int32_t keepSetPoints, const char *dgnPath, const char *seedName,
           const char *mapPath, int32_t *status) {
  int32_t dummy = 0;
  int32_t &out = status ? *status : dummy;
  out = 0;
  DN_SetView(view);
  platform::Library module;
  if (!dgnx_BindLibrary(&module)) {
    out = -5;
    return -5;
  }
  double box[4] = {9.99e9, 9.99e9, -9.99e9, -9.99e9};
  double zmin = 0, zmax = 0, scale = 0;
  int32_t count = 0;
  DN_GetViewExtentsEx(view, 4095, 1, 1, 0.0, &box[0], &box[1], &box[2], &box[3], &zmin, &zmax,
                      &scale, &count);
  char seedPath[256] = {};
  if (!seedName || !dgnPath || V5_FindFile(seedName, seedPath, 1, nullptr, nullptr) != 1) {
    dgnx_UnbindLibrary(&module);
    out = -6;
    return 0;
  }
  const Seed seed = ReadSeedHeader(seedPath);
  const int fit = seed.read ? dgnx_FitSeedPlane(box, seed.low, seed.high) : 0;
  if (fit == 0) {
    dgnx_UnbindLibrary(&module);
    out = -2;
    return 0;
  }
  // The seed is never the file written.
  const std::string temporary = SameFile(seedPath, dgnPath) ? "" : TemporaryBeside(dgnPath);
  const int16_t handle = temporary.empty() ? 0 : g_dgn.openCreate(temporary.c_str(), seedPath);
  if (handle <= 0) {
    if (!temporary.empty())
      unlink(temporary.c_str());
    dgnx_UnbindLibrary(&module);
    out = -4;
    return 0;
  }
  dgnx_LoadMaps(Direction::Out, mapPath);
  V5_RegisterTransferCallbacks(nullptr, dgnx_OnMarker, dgnx_OnLine, dgnx_OnArc, dgnx_OnPointRec, dgnx_OnSetRec, dgnx_OnPlineRec,
                               dgnx_OnText, dgnx_OnBlockInsert);
  ExportState state;
  g_messages.clear();
  bool allocated = true;
  try {
    state.element = std::make_unique<DgnEntity>();
    state.collect = std::make_unique<DgnEntity>();
    state.piece = std::make_unique<DgnEntity>();
    std::memset(state.element.get(), 0, sizeof(DgnEntity));
    std::memset(state.collect.get(), 0, sizeof(DgnEntity));
    state.text.assign(512, '\0');
    int32_t blocks = 0;
    if (DN_NumBlockDefinitions(&blocks) == 0 && blocks > 0)
      state.cells.resize(static_cast<size_t>(blocks));
  } catch (const std::bad_alloc &) {
    allocated = false;
  }
  if (!allocated) {
    g_dgn.close(handle);
    unlink(temporary.c_str());
    dgnx_UnbindLibrary(&module);
    dgnx_EndMaps();
    out = -1;
    return 0;
  }
  state.handle = handle;
  state.objectLimit = ObjectLimit();
  std::memcpy(state.origin, seed.origin, sizeof state.origin);
  state.three = seed.three;
  state.reach = seed.uorPerMaster > 0 ? kPlaneUors / seed.uorPerMaster : 0;
  state.yFactor = YFactor(view);
  g_export = &state;
  DN_SetView(view);
  if (keepSetPoints == 0)
    ClearSetPointMarks();
  // A drawing that stops (a failed write, an engine error, the user's abort) leaves the
  // file incomplete.
  const int drawn =
      DN_CreateVectors(box[0], box[1], box[2], box[3], 0.0, view + 32768, 0, 0, 3, 0, 1);
  g_export = nullptr;
  const int closed = g_dgn.close(handle);
  dgnx_UnbindLibrary(&module);
  dgnx_EndMaps();
  // A failed write, close or install is the file system's (a full disk, a size limit);
  // any other stop is the drawing's. Either way the destination stays as it was.
  const bool stopped = drawn != 0 || state.writeError != 0;
  if (state.writeError == DGN_ERR_IO || closed != 0 ||
      (!stopped && !platform::InstallFile(temporary, dgnPath))) {
    unlink(temporary.c_str());
    out = kStatusFileSystem;
    return 0;
  }
  if (stopped) {
    unlink(temporary.c_str());
    out = kStatusStopped;
    return 0;
  }
  if (state.blockLeftOut)
    out = kStatusBlockLeftOut;
  else if (fit < 0 || state.planeCut)
    out = -3;
  return 0;
}

} // namespace
} // namespace kelpin

extern "C" KELPIN_API int DN_DgnOut(int32_t view, int32_t keepSetPoints, const char *dgnPath,
                                    const char *seedName, const char *mapPath, int32_t *status) {
  try {
    return kelpin::DgnOut(view, keepSetPoints, dgnPath, seedName, mapPath, status);
  } catch (...) {
    kelpin::g_export = nullptr;
    if (status)
      *status = -1;
    return 0;
  }
}
