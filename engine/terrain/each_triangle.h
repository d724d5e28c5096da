// Every triangle of a layer's model once, from its lowest-numbered point.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/host.h"
#include "terrain/point_table.h"

namespace terrain {

// Calls each(v) with the triangle's three bodies (the lowest-numbered point first, then its
// ring pair); false when the host stopped the walk.
template <class Each> bool EachTriangle(int layer, Each &&each) {
  RecordTable *t = rec_Table();
  if (!t)
    return true;
  PointTable pts;
  for (int32_t r = 1; r <= t->highWater; ++r) {
    if (!(t->flags[static_cast<std::size_t>(r)] & corvex::flag::kBit11))
      continue;
    RecordBody *b = t->bodies[static_cast<std::size_t>(r)].get();
    if (!b || b->Type() != corvex::POINT || b->h.layer != layer)
      continue;
    if (host_CheckEscape())
      return false;
    auto *p = static_cast<PointBody *>(b);
    const RingView ring = RingOf(p);
    const auto self = static_cast<int32_t>(p->number & kLinkNumberBits);
    const int pairs = ring.hull ? ring.count - 1 : ring.count;
    for (int i = 0; i < pairs; ++i) {
      const int32_t na = LinkPt(ring, i), nc = LinkPt(ring, (i + 1) % ring.count);
      if (na < self || nc < self)
        continue;
      const PointBody *a = pts.Body(na), *c = pts.Body(nc);
      if (!a || !c)
        continue;
      const PointBody *v[3] = {p, a, c};
      each(v);
    }
  }
  return true;
}

} // namespace terrain
