// The project both terrain benchmarks work in: a work folder, a transaction context and the
// layer GROUND, with the hull settings that keep every point in the model.
#pragma once

#include <string>

#include "bench/bench_folder.h"
#include "core/records/layer.h"
#include "core/runtime/settings_groups.h"
#include "corvex.h"

namespace terrain_bench {

// The layer, or 0 with *failure saying what failed.
inline int OpenGround(BenchFolder &work, const std::string &folder, const char *name, long points,
                      TransactionContext **context, const char **failure) {
  TransactionContext *previous = nullptr;
  *failure = nullptr;
  if (!work.Make(folder, name, points + 1000)) {
    *failure = "making the work folder";
    return 0;
  }
  if (DN_ContextCreate(context) != 0 || DN_SetTransactionContext(*context, &previous) != 0) {
    *failure = "creating the context";
    return 0;
  }
  int32_t error = 0;
  int layer = layer_Add("GROUND", 1, 1, 0, 1, 0, 1, 0, &error);
  if (layer <= 0) {
    *failure = "adding the layer";
    return 0;
  }
  LinkGroup &s = settings_Groups()->link;
  s.real1 = 180; // hull angle
  s.link2 = 0;   // hull length
  s.int1 = 0;    // no flat-triangle removal
  return layer;
}

} // namespace terrain_bench
