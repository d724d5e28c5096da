// Hatch fills: lines of a pattern (or one user family) cut by the boundaries, stored as a
// block definition and inserted as one block-insert record.
#include "drafting/hatch_fill.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/runtime/host.h"
#include "core/records/rec.h"
#include "drafting/blocks.h"
#include "drafting/hatch.h"
#include "core/records/views.h"
#include "edit/polyrec.h"

using namespace corvex;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

struct Vec {
  double x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double Length(Vec a) { return std::hypot(a.x, a.y); }

// One boundary as the hatch lines see it: the polylines whose crossings count (its visible
// runs alone with the skip-hidden flag) and whether it is a text outline (an island).
struct Boundary {
  const Wendrel *whole = nullptr;
  std::vector<Wendrel> runs; // owned
  bool text = false;
  Boundary() = default;
  Boundary(const Boundary &) = delete;
  Boundary &operator=(const Boundary &) = delete;
  Boundary(Boundary &&o) noexcept : whole(o.whole), runs(std::move(o.runs)), text(o.text) {
    o.runs.clear();
  }
  ~Boundary() {
    for (Wendrel &w : runs)
      WDRL_DeleteWendrel(&w);
  }
};

bool IsTextOutline(const Wendrel &w) { return w.first && (w.first->flags & WDRL_FLAG_USER); }

// Parameters along the line (from its start, unit direction u) of its crossings with the
// boundary, sorted, repeats within 1e-9 dropped.
bool Crossings(const Wendrel &line, Vec start, Vec u, const Boundary &b, std::vector<double> &out,
               int32_t *error) {
  out.clear();
  std::vector<const Wendrel *> parts;
  if (b.whole)
    parts.push_back(b.whole);
  for (const Wendrel &w : b.runs)
    parts.push_back(&w);
  for (const Wendrel *part : parts) {
    Wendrel c{};
    int err = 0;
    WDRL_WendrelXWendrel(&line, part, &c, &err);
    for (const WendrelNode *n = c.first; n; n = n->next)
      out.push_back(Dot(Vec{n->point.x, n->point.y} - start, u));
    WDRL_DeleteWendrel(&c);
    if (err) {
      *error = err;
      return false;
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end(),
                        [](double a, double b) { return std::fabs(a - b) < 1e-9; }),
            out.end());
  return true;
}

struct Span {
  double a, b;
};

// Removes the islands from the spans.
std::vector<Span> CutIslands(const std::vector<Span> &spans, const std::vector<Span> &islands) {
  std::vector<Span> out = spans;
  for (const Span &hole : islands) {
    std::vector<Span> next;
    for (const Span &s : out) {
      if (hole.b <= s.a || hole.a >= s.b) {
        next.push_back(s);
        continue;
      }
      if (hole.a > s.a)
        next.push_back({s.a, hole.a});
      if (hole.b < s.b)
        next.push_back({hole.b, s.b});
    }
    out.swap(next);
  }
  return out;
}

// What one pattern line draws, in world units.
struct Family {
  Vec origin;  // a point of the first line
  Vec u;       // unit direction along the lines
  Vec step;    // from one line to the next
  std::vector<double> dashes;
  double period = 0; // 0: continuous
};

void AddPiece(Vec start, Vec u, double t1, double t2) {
  const Vec p = start + t1 * u, q = start + t2 * u;
  blocks_DefinitionAddLine(p.x, p.y, q.x, q.y);
}

// Draws the span [a, b] of the line from `start`, continuous or by the dash list from the
// period boundary before a (the line starts on a period boundary).
void DrawSpan(const Family &f, Vec start, double a, double b) {
  if (b - a <= 0)
    return;
  if (f.period <= 0) {
    AddPiece(start, f.u, a, b);
    return;
  }
  double t = std::floor(a / f.period) * f.period;
  std::size_t k = 0;
  while (t < b) {
    const double d = f.dashes[k];
    const double len = std::fabs(d);
    if (d >= 0) {
      const double e = t + std::max(len, 0.01);
      const double s1 = std::max(t, a), s2 = std::min(e, b);
      if (s2 > s1)
        AddPiece(start, f.u, s1, s2);
    }
    t += len;
    k = (k + 1) % f.dashes.size();
  }
}

// The family of one pattern line: rotated by the hatch angle, scaled, and distorted for a
// view whose vertical scale factor is not 1.
Family MakeFamily(const HatchLine &line, double angle, double scale, double viewScale,
                  bool user) {
  Family f;
  const double a = (user ? line.angle : line.angle + angle) * kDegree;
  Vec u{std::cos(a), std::sin(a)};
  Vec v{-std::sin(a), std::cos(a)};
  Vec origin{line.x, line.y};
  if (!user) {
    const double r = angle * kDegree;
    origin = Vec{line.x * std::cos(r) - line.y * std::sin(r),
                 line.x * std::sin(r) + line.y * std::cos(r)};
  }
  Vec step = line.dx * u + line.dy * v;
  double dashFactor = 1;
  if (viewScale != 1 && viewScale > 0) {
    const Vec su{u.x, u.y / viewScale};
    dashFactor = Length(su);
    u = (1 / dashFactor) * su;
    step.y /= viewScale;
    origin.y /= viewScale;
  }
  f.origin = scale * origin;
  f.u = u;
  f.step = scale * step;
  double sum = 0;
  for (int k = 0; k < line.dashCount && k < 6; ++k) {
    f.dashes.push_back(line.dashes[k] * scale * dashFactor);
    sum += std::fabs(line.dashes[k]) * scale;
  }
  f.period = f.dashes.empty() || sum < 0.01 ? 0 : sum * dashFactor;
  return f;
}

std::string Upper(const char *s) {
  std::string out = s ? s : "";
  for (char &c : out)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The first free "__hatch_%03d" name; empty when all are taken.
std::string FreeBlockName() {
  char name[32];
  for (int k = 0; k < 1000; ++k) {
    std::snprintf(name, sizeof name, "__hatch_%03d", k);
    if (blocks_FindDefinition(name) < 0)
      return name;
  }
  return {};
}

} // namespace

namespace {

// Pairs of sorted crossings: first to second, third to fourth, ...
void Pairs(const std::vector<double> &t, std::vector<Span> &out) {
  for (std::size_t k = 0; k + 1 < t.size(); k += 2)
    out.push_back({t[k], t[k + 1]});
}

// Builds the boundaries the lines are cut with; false on an error.
bool PrepareBoundaries(int count, Wendrel *boundaries, int skipHidden,
                       std::vector<Boundary> &out, int32_t *error) {
  for (int k = 0; k < count; ++k) {
    Wendrel &w = boundaries[k];
    if (!w.first || w.count < 2)
      continue;
    Boundary b;
    b.text = count > 1 && IsTextOutline(w);
    if (!skipHidden) {
      b.whole = &w;
    } else {
      Wendrel copy{};
      WDRL_InitializeWendrel(&copy);
      int err = 0;
      WDRL_CopyWendrel(&copy, &w, &err);
      Wendrel *array = nullptr;
      int n = 0;
      if (!err)
        WDRL_ExplodeWendrel(0, &copy, &array, &n, &err);
      WDRL_DeleteWendrel(&copy);
      for (int i = 0; i < n && !err; ++i) {
        if (array[i].count >= 2) {
          WDRL_ComputeMinmaxWendrel(&array[i]);
          b.runs.push_back(array[i]);
          WDRL_InitializeWendrel(&array[i]);
        }
      }
      WDRL_FreeWendrels(&array, &n);
      if (err) {
        *error = err;
        return false;
      }
    }
    out.push_back(std::move(b));
  }
  return true;
}

// Draws the lines of one family into the definition being built; false on an error or
// when it would need too many lines (then *error is set).
bool DrawFamily(const Family &f, const GEO_Rect &ext, const std::vector<Boundary> &bounds,
                int32_t *error) {
  const Vec n{-f.u.y, f.u.x};
  const double across = Dot(f.step, n);
  if (std::fabs(across) < 1e-12)
    return true;
  const Vec corners[4] = {{ext.xmin, ext.ymin}, {ext.xmax, ext.ymin}, {ext.xmax, ext.ymax},
                          {ext.xmin, ext.ymax}};
  double lo = 1e300, hi = -1e300;
  for (const Vec &c : corners) {
    const double k = Dot(c - f.origin, n) / across;
    lo = std::min(lo, k);
    hi = std::max(hi, k);
  }
  const double first = std::ceil(lo), last = std::floor(hi);
  if (last - first + 1 > kHatchMaxLines) {
    *error = kHatchTooManyLines;
    return false;
  }
  const int lines = static_cast<int>(last - first + 1) + 2;
  const double period = f.period > 0 ? f.period : 100;
  const double back = period < 10 ? 1e7 : 1e6;
  const double length = period < 1 ? 2e7 : 2e7 * period;
  Vec origin = f.origin + (first - 1) * f.step;
  origin = origin - (back * period) * f.u;
  std::vector<double> t, all;
  std::vector<Span> spans, islands;
  for (int k = 0; k < lines; ++k, origin = origin + f.step) {
    if (host_PollAbort())
      break;
    Wendrel line{};
    WDRL_InitializeWendrel(&line);
    int err = 0;
    const Vec end = origin + length * f.u;
    const GEO_Point3d p{origin.x, origin.y, WDRL_NO_ELEVATION};
    const GEO_Point3d q{end.x, end.y, WDRL_NO_ELEVATION};
    WDRL_AddLineSegmentWendrel(&line, 0, 0, &p, &q, &err);
    if (err) {
      WDRL_DeleteWendrel(&line);
      *error = err;
      return false;
    }
    // every ordinary crossing breaks the line, taken in pairs; each text outline (among
    // several boundaries) is an island cut out of the spans
    spans.clear();
    islands.clear();
    all.clear();
    bool ok = true;
    for (const Boundary &b : bounds) {
      if (!Crossings(line, origin, f.u, b, t, error)) {
        ok = false;
        break;
      }
      if (b.text)
        Pairs(t, islands);
      else
        all.insert(all.end(), t.begin(), t.end());
    }
    WDRL_DeleteWendrel(&line);
    if (!ok)
      return false;
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end(),
                          [](double a, double b) { return std::fabs(a - b) < 1e-9; }),
              all.end());
    Pairs(all, spans);
    for (const Span &s : CutIslands(spans, islands))
      DrawSpan(f, origin, s.a, s.b);
  }
  return true;
}

} // namespace

int edit_HatchFill(int count, Wendrel *boundaries, double x0, double y0, double dx, double dy,
                   double angle, double scale, const char *pattern, int layer, int skipHidden,
                   int32_t *insert, int32_t *error) {
  int32_t localError = 0;
  if (!error)
    error = &localError;
  *error = 0;
  if (insert)
    *insert = 0;
  if (count <= 0 || !boundaries)
    return 1;
  const std::string name = Upper(pattern);
  const bool user = name == "USER";
  std::vector<HatchLine> lines;
  if (user) {
    HatchLine l;
    l.angle = angle;
    l.x = x0;
    l.y = y0;
    l.dx = dx;
    l.dy = dy;
    lines.push_back(l);
  } else {
    int32_t lineCount = 0;
    const int p = hatch_FindPattern(name.c_str(), &lineCount);
    if (p < 0)
      return 1;
    for (int k = 0; k < lineCount; ++k) {
      HatchLine l;
      if (hatch_GetPatternLine(p, k, &l))
        lines.push_back(l);
    }
  }

  // Extents and the base point: the first node of the boundary reaching farthest left.
  GEO_Rect all{1e300, 1e300, -1e300, -1e300};
  Vec base;
  double leftmost = 1e300;
  for (int k = 0; k < count; ++k) {
    Wendrel &w = boundaries[k];
    if (!w.first)
      continue;
    WDRL_ComputeMinmaxWendrel(&w);
    all.xmin = std::min(all.xmin, w.extents.xmin);
    all.ymin = std::min(all.ymin, w.extents.ymin);
    all.xmax = std::max(all.xmax, w.extents.xmax);
    all.ymax = std::max(all.ymax, w.extents.ymax);
    if (w.extents.xmin < leftmost) {
      leftmost = w.extents.xmin;
      base = Vec{w.first->point.x, w.first->point.y};
    }
  }
  if (leftmost == 1e300)
    return 1;

  std::vector<Boundary> bounds;
  std::string blockName;
  try {
    if (!PrepareBoundaries(count, boundaries, skipHidden, bounds, error))
      return 1;
    blockName = FreeBlockName();
  } catch (const std::bad_alloc &) {
    *error = 1;
    return 1;
  }
  if (blockName.empty()) { // all 1000 names in use: never replace one of them
    *error = 1;
    return 1;
  }
  char description[64];
  std::snprintf(description, sizeof description, "Hatch=<%.16s>. Scl=%.0f", name.c_str(), scale);
  blocks_BeginDefinition(blockName.c_str(), description, base.x, base.y, 0);

  const double viewScale = view_GetScale(view_GetCurrent());
  bool ok = true;
  try {
    for (const HatchLine &l : lines) {
      if (l.dy == 0)
        continue;
      const Family f = MakeFamily(l, angle, scale, viewScale, user);
      if (!DrawFamily(f, all, bounds, error)) {
        ok = false;
        break;
      }
    }
  } catch (const std::bad_alloc &) {
    *error = 1;
    ok = false;
  }
  if (!ok) {
    // drop the definition being built: begin an empty one and end it
    blocks_BeginDefinition(blockName.c_str(), "", 0, 0, 0);
    blocks_EndDefinition(error);
    if (!*error)
      *error = 1;
    return 1;
  }
  if (!blocks_EndDefinition(error) || *error)
    return *error ? 1 : 0;
  const double more[6] = {1, 1, 1, 0, 0, 0};
  const int32_t r =
      blocks_NewBlockInsert(blockName.c_str(), layer, 0, 0, 0, 0, base.x, base.y, 0, more, error);
  if (r <= 0 || *error)
    return 1;
  if (rec_GetType(r) != BLOCK) // the insert's flag word, in the current view
    rec_InitFlags(r, BLOCK, 1);
  char n[60];
  int32_t flags[4] = {};
  int32_t anchor = 0;
  double x = 0, y = 0, z = 0, m[6] = {};
  if (blocks_GetBlockInsert(r, n, flags, &anchor, &x, &y, &z, m))
    blocks_ModifyBlockInsert(r, n, flags, anchor, x, y, z, m, error);
  if (insert)
    *insert = r;
  return *error ? 1 : 0;
}

void edit_Hatch(double x0, double y0, double dx, double dy, double angle, double scale,
                const char *pattern, int layer, int32_t *insert, int32_t *error) {
  if (insert)
    *insert = 0;
  int count = 0;
  Wendrel *array = nullptr;
  if (!polyrec_SelectedWendrels(&count, &array, error) || count == 0)
    return;
  edit_HatchFill(count, array, x0, y0, dx, dy, angle, scale, pattern, layer, 0, insert, error);
  WDRL_FreeWendrels(&array, &count);
}
