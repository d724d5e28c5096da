// Records for the bridge tests, made directly in the record table: plines with their
// control points, kinds and stored curve vertices, points and sets.
#pragma once

#include <initializer_list>
#include <vector>

#include "core/records/rec.h"
#include "edit/owned_wendrel.h"
#include "edit/polyrec.h"

namespace linework {

using ::OwnedWendrel;

struct Cp {
  double x, y;
  int kind = corvex::CP_PT;
  float param = 0;
  // absolute vertices of the control point's span (stored relative to it)
  std::vector<GEO_Point> vertices = {};
  // parameters 1 to 6 of spiral kinds
  std::vector<float> extra = {};
};

inline int32_t AddPline(const std::vector<Cp> &cps, double elevation = 0, int view = 0) {
  int32_t error = 0;
  int32_t r = rec_Add(corvex::PLINE, 8, static_cast<int>(cps.size()), &error);
  if (!r)
    return 0;
  rec_InitFlags(r, corvex::PLINE, 1);
  RecordFlagWord f = rec_GetFlags(r);
  f = static_cast<RecordFlagWord>((f & ~corvex::flag::kViewMask) |
                                  (view << corvex::flag::kViewShift));
  rec_SetFlags(r, f);
  auto *pl = static_cast<PlineBody *>(rec_GetBody(r));
  pl->elevation = elevation;
  std::size_t i = 0;
  for (const Cp &c : cps) {
    ControlPoint &p = pl->cps[i];
    p.x = c.x;
    p.y = c.y;
    p.param = c.param;
    p.pairs.clear();
    int stored = 0;
    if (c.kind >= corvex::CP_SPIRAL) {
      std::vector<float> extra = c.extra;
      extra.resize(6, 0.0f);
      p.pairs.insert(p.pairs.end(), extra.begin(), extra.end());
      stored = 3;
    }
    for (const GEO_Point &v : c.vertices) {
      p.pairs.push_back(static_cast<float>(v.x - c.x));
      p.pairs.push_back(static_cast<float>(v.y - c.y));
      ++stored;
    }
    pl->codes[i * 2] = static_cast<uint8_t>(c.kind);
    pl->codes[i * 2 + 1] = static_cast<uint8_t>(stored);
    ++i;
  }
  return r;
}

// Segment classes in node order (the last node's closing chord left out).
inline std::vector<int> Classes(const Wendrel &w) {
  std::vector<int> out;
  for (const WendrelNode *n = w.first; n && n != w.last; n = n->next)
    out.push_back(static_cast<int>(n->flags & WDRL_FLAG_CLASS_MASK));
  return out;
}

} // namespace linework
