// Terrain-model state (its module block and the start grids of long location walks) and the
// queries on a linked model: spot and grid elevations, slope classes, points given the
// model's elevation, rays to the ground and grids of points.
#include "terrain/model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "core/file/dn_db.h"
#include "core/records/layer.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/sets.h"
#include "core/records/views.h"
#include "core/runtime/engine.h"
#include "core/runtime/host.h"
#include "core/runtime/settings.h"
#include "core/runtime/settings_groups.h"
#include "core/runtime/undo.h"
#include "edit/polyrec.h"
#include "fenlow.h"
#include "platform/files.h"
#include "terrain/dtm.h"
#include "terrain/each_triangle.h"
#include "terrain/module_blocks.h"
#include "wendrel.h"

// Keeps the terrain state of a project and answers questions put to a linked model: elevations at
// spots, along lines and over grids, areas by slope class, and where a ray meets the ground.
// Elevation lookups go through dtm_LocatePoint, which starts from a given point and hands one back
// for the next call, so successive walks stay short. For long walks a coarse grid of sample points
// is built on first use of a layer and kept until forgotten. The grid builder at the end uses the
// points' reference words as scratch space between its steps.
int model_AllocState(ProjectState *state) {
  return corvex::AllocBlock<ModelState>(state, corvex::kModelBlock);
}

void model_FreeState(ProjectState *state) {
  corvex::FreeBlock<ModelState>(state, corvex::kModelBlock);
}

namespace {

constexpr int kPointsPerCell = 16;
constexpr int kSearchRings = 3;

ModelState *State() { return corvex::CurrentBlock<ModelState>(corvex::kModelBlock); }

// The grid over the linked points of `layer`; false when the layer has none.
bool Build(int layer, JumpGrid &g) {
  RecordTable *t = rec_Table();
  if (!t)
    return false;
  std::vector<int32_t> records;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (int32_t r = 1; r <= t->highWater; ++r) {
    const RecordBody *b = t->bodies[static_cast<std::size_t>(r)].get();
    if (!b || b->Type() != corvex::POINT || b->h.layer != layer || b->h.count < 2)
      continue;
    const auto *p = static_cast<const PointBody *>(b);
    if (!std::isfinite(p->x) || !std::isfinite(p->y))
      continue;
    records.push_back(r);
    x0 = std::min(x0, p->x);
    y0 = std::min(y0, p->y);
    x1 = std::max(x1, p->x);
    y1 = std::max(y1, p->y);
  }
  if (records.empty())
    return false;
  // Sized for sixteen points a cell on average: 1600 points over 1000 by 1000 give 100 cells, a
  // cell side of sqrt(1000000 / 100) = 100 and 11 cells each way.
  const double cells = std::max(1.0, static_cast<double>(records.size()) / kPointsPerCell);
  // The floor of 1e-6 keeps the cell side above zero when the points share one x, one y or one
  // spot.
  const double w = std::max(x1 - x0, 1e-6), h = std::max(y1 - y0, 1e-6);
  g.layer = layer;
  g.cell = std::max(std::sqrt(w * h / cells), 1e-6);
  g.x0 = x0;
  g.y0 = y0;
  g.nx = static_cast<int>(std::min(w / g.cell + 1, 4096.0));
  g.ny = static_cast<int>(std::min(h / g.cell + 1, 4096.0));
  g.sample.assign(static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.ny), 0);
  for (int32_t r : records) {
    const auto *p = static_cast<const PointBody *>(t->bodies[static_cast<std::size_t>(r)].get());
    int cx = std::clamp(static_cast<int>((p->x - x0) / g.cell), 0, g.nx - 1);
    int cy = std::clamp(static_cast<int>((p->y - y0) / g.cell), 0, g.ny - 1);
    int32_t &s = g.sample[static_cast<std::size_t>(cy) * static_cast<std::size_t>(g.nx) +
                          static_cast<std::size_t>(cx)];
    // The first point in record order stands for its cell; 0 stays for an empty cell, which is how
    // model_JumpStart tells the two apart.
    if (!s)
      s = static_cast<int32_t>(p->number & static_cast<uint32_t>(corvex::kPointNumberMask));
  }
  return true;
}

} // namespace

// A returned 0 means no help: no state, a position that is not finite, a layer without usable
// points, or no sample near enough. A layer's grid is built once and then reused as it is, so
// model_ForgetJumps has to be called when its points change.
int32_t model_JumpStart(int layer, const double xy[2]) {
  ModelState *m = State();
  if (!m || !std::isfinite(xy[0]) || !std::isfinite(xy[1]))
    return 0;
  auto it = std::find_if(m->grids.begin(), m->grids.end(),
                         [&](const JumpGrid &g) { return g.layer == layer; });
  if (it == m->grids.end()) {
    JumpGrid g;
    if (!Build(layer, g))
      return 0;
    m->grids.push_back(std::move(g));
    // Taken anew because push_back may move the grids and leave the old iterator dangling.
    it = m->grids.end() - 1;
  }
  const JumpGrid &g = *it;
  // Clamped while still a double, so a position far outside the model lands in an edge cell
  // instead of overflowing the int.
  const int cx = static_cast<int>(std::clamp((xy[0] - g.x0) / g.cell, 0.0, g.nx - 1.0));
  const int cy = static_cast<int>(std::clamp((xy[1] - g.y0) / g.cell, 0.0, g.ny - 1.0));
  for (int ring = 0; ring <= kSearchRings; ++ring)
    for (int y = std::max(0, cy - ring); y <= std::min(g.ny - 1, cy + ring); ++y)
      for (int x = std::max(0, cx - ring); x <= std::min(g.nx - 1, cx + ring); ++x) {
        // Only the rim of the square is new at each ring: ring 1 skips the centre and looks at up
        // to eight cells. The sample comes from the nearest ring that has one and need not be the
        // nearest point.
        if (std::max(std::abs(x - cx), std::abs(y - cy)) != ring)
          continue;
        int32_t s = g.sample[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.nx) +
                             static_cast<std::size_t>(x)];
        if (s)
          return s;
      }
  return 0;
}

void model_ForgetJumps(int layer) {
  ModelState *m = State();
  if (!m)
    return;
  std::erase_if(m->grids, [&](const JumpGrid &g) { return layer == 0 || g.layer == layer; });
}

// ---- Queries

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

// z is written only for a position inside the model, so callers can load it with their fallback
// first. start goes to the walk by pointer and may come back moved.
bool Inside(const double xy[2], int32_t *start, double *z) {
  int32_t second = 0, third = 0, duplicate = 0, inside = 0;
  double elevation = -9.99e29;
  dtm_LocatePoint(xy, start, &second, &third, &duplicate, &inside, &elevation);
  if (inside)
    *z = elevation;
  return inside != 0;
}

PointBody *PointAt(int32_t number) {
  const int32_t *entry = rec_PointEntry(number);
  RecordBody *b = entry ? rec_GetBody(*entry) : nullptr;
  return b && b->Type() == corvex::POINT ? static_cast<PointBody *>(b) : nullptr;
}

} // namespace

int dtm_ComputeSpot(double x, double y, int32_t *start, double *z) {
  const double xy[2] = {x, y};
  return Inside(xy, start, z) ? 0 : -1;
}

int dtm_ComputeGridLine(double x1, double y1, double x2, double y2, double step, double fallback,
                        int32_t maximum, int32_t start, int32_t *startOut, float *values) {
  const double length = std::hypot(x2 - x1, y2 - y1);
  // Rounds to whole intervals and adds the closing point: length 10 with step 3 gives 3 intervals,
  // so 4 points at 0, 3.33, 6.67 and 10. With two or more points both ends are hit, so the real
  // spacing can differ from step, also when maximum cuts the count.
  const double wanted = std::trunc(length / step + 0.5) + 1;
  const int32_t n =
      static_cast<int32_t>(std::clamp(wanted, 0.0, static_cast<double>(std::max(maximum, 0))));
  int32_t running = start, first = start;
  bool found = false;
  for (int32_t i = 0; i < n; ++i) {
    const double t = n == 1 ? 0.0 : static_cast<double>(i) / (n - 1);
    const double xy[2] = {x1 + t * (x2 - x1), y1 + t * (y2 - y1)};
    double z = fallback;
    if (Inside(xy, &running, &z) && !found) {
      found = true;
      first = running;
    }
    values[i] = static_cast<float>(z);
  }
  if (startOut)
    *startOut = first;
  return n;
}

// position answers 0 to have the spot looked up and 1 to leave the fallback there; another answer
// stops the run with *count set to the values already written. Stopping at i = 5 leaves 5 values,
// 0 to 4. A size of 4 stores floats, other sizes doubles.
int dtm_ComputeGridFn(int32_t start, int32_t *count,
                      int (*position)(int32_t i, double *x, double *y), int32_t size,
                      double fallback, void *values) {
  int32_t running = start;
  for (int32_t i = 0; i < *count; ++i) {
    double xy[2] = {0, 0}, z = fallback;
    const int how = position(i, &xy[0], &xy[1]);
    if (how == 0)
      Inside(xy, &running, &z);
    else if (how != 1) {
      *count = i;
      return -1;
    }
    if (size == 4)
      static_cast<float *>(values)[i] = static_cast<float>(z);
    else
      static_cast<double *>(values)[i] = z;
  }
  return 0;
}

void model_DtmSlopeArea(const double *table, int layer, int count, double *plan, double *surface) {
  std::fill(plan, plan + count, 0.0);
  std::fill(surface, surface + count, 0.0);
  terrain::EachTriangle(layer, [&](const PointBody *const v[3]) {
    const double ab[3] = {v[1]->x - v[0]->x, v[1]->y - v[0]->y, v[1]->z - v[0]->z};
    const double ac[3] = {v[2]->x - v[0]->x, v[2]->y - v[0]->y, v[2]->z - v[0]->z};
    // The cross product of two sides: half its length is the surface area, and its horizontal part
    // over its vertical part is the slope as rise over run.
    const double n[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                         ab[0] * ac[1] - ab[1] * ac[0]};
    const double across = std::hypot(n[0], n[1]), up = std::fabs(n[2]);
    const double area = std::sqrt(across * across + up * up) / 2;
    int eAcross = 0, eUp = 0;
    std::frexp(across, &eAcross);
    std::frexp(up, &eUp);
    const double slope = up == 0 || std::abs(eAcross - eUp) >= 67 ? 1e20 : across / up;
    int cls = count - 1;
    // table holds percentages that have to fall from entry to entry; table[0] is not read. With
    // {100, 20, 5}, slope 0.25 gives 2500 > 2000, class 0; slope 0.1 gives 1000 > 500, class 1;
    // slope 0.03 ends in class 2. Both sides are rounded to hundredths of a percent, and a slope
    // equal to a threshold falls to the next class.
    const double steep = std::round(slope * 10000);
    for (int j = 0; j + 1 < count; ++j)
      if (steep > std::round(table[j + 1] * 100)) {
        cls = j;
        break;
      }
    // Dividing by sqrt(slope^2 + 1) projects the surface area onto the plan: 50 at slope 0.75
    // gives 50 / 1.25 = 40.
    plan[cls] += area / std::sqrt(slope * slope + 1);
    surface[cls] += area;
  });
}

// Fills only selected points whose elevation is null; points outside the model keep the null.
// Escape ends the loop early but keeps the elevations already set and still returns 0.
int model_ModelDtmPts(int layer, int32_t *count) {
  *count = 0;
  int32_t hull = 0, error = 0;
  dtm_DtmLink(layer, &hull, &error);
  if (error)
    return error;
  RecordTable *t = rec_Table();
  bool ownLayer = false;
  int32_t start = hull;
  for (int32_t r = 1; t && r <= t->highWater; ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b || b->Type() != corvex::POINT || !(rec_GetFlags(r) & corvex::flag::kSelect1))
      continue;
    if (!rec_IsNullValue(static_cast<PointBody *>(b)->z))
      continue;
    if (host_CheckEscape())
      break;
    const double xy[2] = {static_cast<PointBody *>(b)->x, static_cast<PointBody *>(b)->y};
    double z = 0;
    if (!Inside(xy, &start, &z))
      continue;
    undo_SaveBefore(r);
    auto *p = static_cast<PointBody *>(rec_GetBody(r));
    p->z = z;
    ++*count;
    ownLayer = ownLayer || p->h.layer == layer;
  }
  if (*count)
    dn_db_MarkDirty();
  // A model whose own layer gained elevations loses its terrain mark; filling points on other
  // layers leaves it.
  if (ownLayer) {
    LayerTable *lt = layer_Table();
    if (lt && layer >= 1 && layer < layer_Count()) {
      auto &e = lt->entries[static_cast<std::size_t>(layer)];
      e.flags = static_cast<uint16_t>(e.flags & ~corvex::layerbit::kHasTerrain);
    }
  }
  return 0;
}

// Returns 7 when the base record is not a point, 24 when it has no usable elevation, 34 when the
// ray meets nothing, or the error of the link or the slice.
int model_ModelDtmShot(int dtmLayer, int32_t baseRecord, int resultLayer, double azimuth, int mode,
                       double vertical, int32_t *hit) {
  *hit = 0;
  RecordBody *b = rec_GetBody(baseRecord);
  if (!b || b->Type() != corvex::POINT)
    return 7;
  const auto *base = static_cast<const PointBody *>(b);
  if (rec_IsNullValue(base->z) || base->z < -9.99e7)
    return 24;
  if (ModelState *m = State()) {
    m->shotPoint =
        static_cast<int32_t>(base->number & static_cast<uint32_t>(corvex::kPointNumberMask));
    m->shotAzimuth = azimuth;
    m->shotVertical = vertical;
  }
  const double from[3] = {base->x, base->y, base->z};
  const double distance = 10000000.0;
  double to[3] = {0, 0, 0};
  GEO_Traverse3d(&from[0], &from[1], &from[2], &azimuth, &distance, &vertical, 83, &to[0], &to[1],
                 &to[2]);
  if (mode == 'E')
    to[2] = vertical;
  int32_t hull = 0, error = 0;
  dtm_DtmLink(dtmLayer, &hull, &error);
  if (error)
    return error;
  int32_t start = hull, count = 0, head = 0;
  dtm_SliceLine(2, 1, 1, 0.001, 1, resultLayer, dntype_PtFirstFree(), "", &start, from, to, nullptr,
                &count, &head, &error);
  if (error)
    return error;
  if (count < 1 || head == 0)
    return 34;
  *hit = head < 0 ? -head : head;
  if (PointBody *p = PointAt(*hit))
    p->h.link = 0;
  return 0;
}

// ---- Grids

namespace {

// Points joined into sets, a run broken where asked; runs of one point make no set.
class SetRun {
public:
  explicit SetRun(int layer) : layer_(layer) {}
  // Writes a run still open when the object goes out of scope. Its error can no longer be read
  // then, so a caller that needs it calls Break() and tests error() first.
  ~SetRun() { Break(); }
  void Add(int32_t point) {
    if (run_.empty() || run_.back() != point)
      run_.push_back(point);
  }
  // After a failure later runs are dropped unwritten, so error() keeps the first one. The points
  // are cleared in each case, so the next run starts empty.
  void Break() {
    if (run_.size() >= 2 && !error_) {
      int32_t e = 0;
      const int32_t r = dntype_NewSetRec(layer_, static_cast<int>(run_.size()), run_.data(), &e);
      if (!r || e)
        error_ = e ? e : 1;
    }
    run_.clear();
  }
  int32_t error() const { return error_; }

private:
  int layer_;
  std::vector<int32_t> run_;
  int32_t error_ = 0;
};

bool OutsideBoundary(const Wendrel *boundary, double x, double y) {
  if (!boundary)
    return false;
  const GEO_Point at{x, y};
  return WDRL_PointInWendrel(boundary, &at) < 0;
}

int32_t NamePoint(int32_t record, const char *name) {
  RecordBody *b = rec_GetBody(record);
  int32_t e = 0;
  if (!corvex::field::kName.Get(b->h.presence) && !rec_Modify(record, 5, 0, &e))
    return e ? e : 1;
  return dntype_SetNameText(rec_GetBody(record), name, corvex::kNameMax) != 0 ? 1 : 0;
}

// The model's sets on its own layer copied to `layer` inside the boundary: each original
// point's reference word names its copy. The originals marked, for clearing afterwards.
int32_t CopyBreaklines(int dtmLayer, int layer, const Wendrel *boundary,
                       std::vector<int32_t> *marked) {
  RecordTable *t = rec_Table();
  // Fixed before the loop, so sets written here are not copied again when layer is the model's
  // own.
  const int32_t high = t ? t->highWater : 0;
  for (int32_t r = 1; r <= high; ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b || b->Type() != corvex::SET || b->h.layer != dtmLayer)
      continue;
    std::vector<int32_t> nodes;
    for (int i = 1; i <= dntype_SetCount(r); ++i)
      nodes.push_back(
          dntype_SetElemValue(static_cast<SetBody *>(rec_GetBody(r))->Elements()[i - 1]));
    SetRun run(layer);
    for (int32_t v : nodes) {
      const int32_t n = v < 0 ? -v : v;
      PointBody *p = PointAt(n);
      // A missing or excluded node ends the run: nodes 1, 2, 3, 4, 5 with 3 outside give the sets
      // 1-2 and 4-5.
      if (!p || OutsideBoundary(boundary, p->x, p->y)) {
        run.Break();
        continue;
      }
      // A node shared by several sets finds the copy made for the first one here, so the copied
      // sets stay joined at a single point.
      int32_t copy = static_cast<int32_t>(p->h.link);
      if (!copy || !PointAt(copy)) {
        int32_t number = 1, e = 0;
        // Read out before dntype_PtPut, and PointAt asked again after it, so nothing depends on p
        // once a record was added.
        const double x = p->x, y = p->y, z = p->z;
        if (!dntype_PtPut(layer, 0, 1, &number, x, y, z, "", &e) || e)
          return e ? e : 1;
        copy = number;
        PointAt(n)->h.link = static_cast<uint32_t>(copy);
        marked->push_back(n);
      }
      run.Add(copy);
    }
    run.Break();
    if (run.error())
      return run.error();
  }
  return 0;
}

} // namespace

int dtm_ComputeGrid(double rowSpacing, double columnSpacing, double originX, double originY,
                    double azimuth, Wendrel *boundary, int layer, int32_t start, int sets,
                    int breaklines) {
  if (!(rowSpacing > 0) || !(columnSpacing > 0) || !dntype_PtExists(start))
    return 4;
  const int dtmLayer = dntype_PtGetLayer(start);
  int32_t hull = 0, error = 0;
  dtm_DtmLink(dtmLayer, &hull, &error);
  if (error)
    return error;
  Wendrel edge{};
  dtm_RingToWendrel(hull, &edge, &error);
  if (error)
    return error;
  const double ex[4] = {edge.extents.xmin, edge.extents.xmax, edge.extents.xmax, edge.extents.xmin};
  const double ey[4] = {edge.extents.ymin, edge.extents.ymin, edge.extents.ymax, edge.extents.ymax};
  WDRL_DeleteWendrel(&edge);
  // The hull's extents in the grid frame, snapped to the spacings.
  const double c = std::cos(azimuth * kDeg), s = std::sin(azimuth * kDeg);
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (int k = 0; k < 4; ++k) {
    const double dx = ex[k] - originX, dy = ey[k] - originY;
    const double gx = dx * c - dy * s, gy = dx * s + dy * c;
    x0 = std::min(x0, gx);
    x1 = std::max(x1, gx);
    y0 = std::min(y0, gy);
    y1 = std::max(y1, gy);
  }
  // Snapping puts the grid points a whole number of spacings from the origin. Extents 3 to 27 at
  // spacing 10 become 0 to 30, 4 columns; an upper extent of exactly 30 goes on to 40, so the
  // upper side reaches past the hull.
  x0 = std::floor(x0 / columnSpacing) * columnSpacing;
  y0 = std::floor(y0 / rowSpacing) * rowSpacing;
  x1 = std::floor(x1 / columnSpacing + 1) * columnSpacing;
  y1 = std::floor(y1 / rowSpacing + 1) * rowSpacing;
  const double columns = std::trunc((x1 - x0) / columnSpacing + 0.5) + 1;
  const double rows = std::trunc((y1 - y0) / rowSpacing + 0.5) + 1;
  constexpr double kMost = 2147483647.0;
  if (!(columns <= kMost) || !(rows <= kMost))
    return 28;
  const auto nc = static_cast<int32_t>(columns), nr = static_cast<int32_t>(rows);
  // Back into the world: the frame turned by -azimuth.
  const double wx = originX + x0 * c + y0 * s, wy = originY - x0 * s + y0 * c;
  const double along[2] = {std::sin((azimuth + 90) * kDeg), std::cos((azimuth + 90) * kDeg)};
  const double across[2] = {std::sin(azimuth * kDeg), std::cos(azimuth * kDeg)};

  std::vector<int32_t> marked; // points whose reference words this run set
  // Its destructor zeroes the listed points' reference words on every return after this, errors
  // included. It holds marked by reference, so points added later are covered.
  struct ClearMarks {
    std::vector<int32_t> &points;
    ~ClearMarks() {
      for (int32_t p : points)
        if (PointBody *b = PointAt(p))
          b->h.link = 0;
    }
  } clear{marked};
  // Has to come before the grid: a grid position falling on a copied vertex takes over that copy
  // instead of putting a second point there.
  if (breaklines) {
    if (int32_t e = CopyBreaklines(dtmLayer, layer, boundary, &marked))
      return e;
  }
  int32_t running = hull;
  std::vector<int32_t> gridPoints;
  for (int32_t j = 1; j <= nr; ++j) {
    SetRun row(layer);
    char name[16];
    // The row number is kept as the point's name, and the column number goes into its reference
    // word; the column sets are rebuilt from these two.
    std::snprintf(name, sizeof name, "%d", j);
    const double rx = wx + (j - 1) * rowSpacing * across[0],
                 ry = wy + (j - 1) * rowSpacing * across[1];
    for (int32_t k = 1; k <= nc; ++k) {
      if (host_CheckEscape())
        return 6;
      const double xy[2] = {rx + (k - 1) * columnSpacing * along[0],
                            ry + (k - 1) * columnSpacing * along[1]};
      if (OutsideBoundary(boundary, xy[0], xy[1])) {
        row.Break();
        continue;
      }
      int32_t second = 0, third = 0, duplicate = 0, inside = 0;
      double z = -9.99e29;
      dtm_LocatePoint(xy, &running, &second, &third, &duplicate, &inside, &z);
      if (!inside) {
        row.Break();
        continue;
      }
      int32_t point = 0;
      PointBody *vertex = duplicate ? PointAt(running) : nullptr;
      const int32_t copy = vertex ? static_cast<int32_t>(vertex->h.link) : 0;
      if (copy && PointAt(copy) && PointAt(copy)->h.layer == layer) {
        point = copy;
        if (int32_t e = NamePoint(*rec_PointEntry(point), name))
          return e;
      } else {
        int32_t number = 1, e = 0;
        if (!dntype_PtPut(layer, 0, 1, &number, xy[0], xy[1], z, name, &e) || e)
          return e ? e : 1;
        point = number;
      }
      PointAt(point)->h.link = static_cast<uint32_t>(k);
      gridPoints.push_back(point);
      if (sets)
        row.Add(point);
    }
    row.Break();
    if (row.error())
      return row.error();
  }
  marked.insert(marked.end(), gridPoints.begin(), gridPoints.end());
  if (sets) {
    // Column sets: the layer's points of each column in record order, broken where the row
    // numbers jump.
    std::vector<std::vector<std::pair<int32_t, int32_t>>> columnsOf(static_cast<std::size_t>(nc) +
                                                                    1);
    for (int32_t r = 1; r <= rec_HighWater(); ++r) {
      RecordBody *b = rec_GetBody(r);
      if (!b || b->Type() != corvex::POINT || b->h.layer != layer)
        continue;
      const auto *p = static_cast<const PointBody *>(b);
      // Reference words outside 1 to nc belong to no column; the test also keeps the index inside
      // columnsOf, whose slot 0 stays empty.
      if (p->h.link < 1 || p->h.link > static_cast<uint32_t>(nc))
        continue;
      char text[corvex::kNameMax + 1] = {};
      rec_GetName(b, text);
      columnsOf[p->h.link].push_back(
          {static_cast<int32_t>(p->number & static_cast<uint32_t>(corvex::kPointNumberMask)),
           std::atoi(text)});
    }
    for (const auto &column : columnsOf) {
      SetRun run(layer);
      int32_t previousRow = 0;
      for (const auto &[point, rowNumber] : column) {
        // Rows 3, 4, 6 give one set of 3 and 4, while 6 alone makes none. A previousRow of 0
        // stands for the start of a column.
        if (previousRow && rowNumber != previousRow + 1)
          run.Break();
        run.Add(point);
        previousRow = rowNumber;
      }
      run.Break();
      if (run.error())
        return run.error();
    }
  }
  if (breaklines) {
    // Every row and column line sliced on break links; section points outside go again.
    auto slice = [&](const double a[2], const double b[2]) -> int32_t {
      const double from[3] = {a[0], a[1], 0}, to[3] = {b[0], b[1], 0};
      int32_t count = 0, head = 0, e = 0, s0 = hull;
      dtm_SliceLine(1, 0, 3, 0.001, 8000000, layer, dntype_PtFirstFree(), "", &s0, from, to,
                    nullptr, &count, &head, &e);
      if (e)
        return e;
      // The whole chain is read before any link is cleared, since clearing would cut off the rest.
      // The step count stops a chain that runs in a circle.
      std::vector<int32_t> chain;
      for (int32_t p = head, steps = 0; p != 0 && steps <= count; ++steps) {
        const int32_t n = p < 0 ? -p : p;
        PointBody *pb = PointAt(n);
        if (!pb)
          break;
        chain.push_back(n);
        p = static_cast<int32_t>(pb->h.link);
      }
      for (int32_t n : chain) {
        PointBody *pb = PointAt(n);
        pb->h.link = 0;
        if (OutsideBoundary(boundary, pb->x, pb->y))
          rec_Delete(*rec_PointEntry(n));
      }
      return 0;
    };
    // Lengths of a row line and of a column line, ends included: 4 columns at spacing 10 span 30.
    const double span[2] = {(nc - 1) * columnSpacing, (nr - 1) * rowSpacing};
    for (int32_t j = 0; j < nr; ++j) {
      const double a[2] = {wx + j * rowSpacing * across[0], wy + j * rowSpacing * across[1]};
      const double b[2] = {a[0] + span[0] * along[0], a[1] + span[0] * along[1]};
      if (int32_t e = slice(a, b))
        return e;
    }
    for (int32_t k = 0; k < nc; ++k) {
      const double a[2] = {wx + k * columnSpacing * along[0], wy + k * columnSpacing * along[1]};
      const double b[2] = {a[0] + span[1] * across[0], a[1] + span[1] * across[1]};
      if (int32_t e = slice(a, b))
        return e;
    }
  }
  return 0;
}
