// Terrain-model state: its module block and the start grids of long location walks.
#include <algorithm>
#include <cmath>

#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "terrain/module_blocks.h"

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
  const double cells = std::max(1.0, static_cast<double>(records.size()) / kPointsPerCell);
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
    if (!s)
      s = static_cast<int32_t>(p->number & 0x3FFFFFFu);
  }
  return true;
}

} // namespace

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
    it = m->grids.end() - 1;
  }
  const JumpGrid &g = *it;
  const int cx = static_cast<int>(std::clamp((xy[0] - g.x0) / g.cell, 0.0, g.nx - 1.0));
  const int cy = static_cast<int>(std::clamp((xy[1] - g.y0) / g.cell, 0.0, g.ny - 1.0));
  for (int ring = 0; ring <= kSearchRings; ++ring)
    for (int y = std::max(0, cy - ring); y <= std::min(g.ny - 1, cy + ring); ++y)
      for (int x = std::max(0, cx - ring); x <= std::min(g.nx - 1, cx + ring); ++x) {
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
