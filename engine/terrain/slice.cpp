// Slicing the terrain model: the module block and the chains of section points.
#include <cstdint>
#include <cstdlib>

#include "core/records/points.h"
#include "core/records/rec.h"
#include "terrain/dtm.h"
#include "terrain/module_blocks.h"

int dtm_AllocSliceState(ProjectState *state) {
  return corvex::AllocBlock<SliceState>(state, corvex::kSliceBlock);
}

void dtm_FreeSliceState(ProjectState *state) {
  corvex::FreeBlock<SliceState>(state, corvex::kSliceBlock);
}

namespace {

// A chain word's point number (negative words mark breaks).
int32_t ChainPt(int32_t word) { return word == INT32_MIN ? 0 : std::abs(word); }

} // namespace

SliceState *dtm_SliceState() { return corvex::CurrentBlock<SliceState>(corvex::kSliceBlock); }

void dtm_FreeSlicePts(int32_t head) {
  const int32_t limit = dntype_PtHighestNumber() + dntype_PtHighestAlpha() + 1;
  int32_t p = ChainPt(head);
  for (int32_t step = 0; step < limit && p != 0 && dntype_PtExists(p); ++step) {
    int32_t next = ChainPt(static_cast<int32_t>(dntype_PtGetFlags(p)));
    int32_t *entry = rec_PointEntry(p);
    rec_Delete(entry ? *entry : 0);
    p = next;
  }
}
