// Reads arbitrary bytes as a point-code table and runs the point-code mapping with it over
// a few coded, selected points of a fresh project.
#include <cstdint>
#include <cstdlib>

#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "edit/mappts.h"
#include "testing/fuzz_project.h"

// Stores the input as a file, adds twelve selected points, runs the mapping over them, then reads
// the same table directly to check its entry count. The points must exist and carry the select
// flag before the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  corvex::testing::FuzzProject project;
  const std::string path = corvex::testing::FuzzProject::Write("codes.txt", data, size);
  mappts_DefaultSettings();
  const char *codes[] = {"FENCE", "FENCE", "KERB PC",  "KERB POC", "KERB", "KERB PT",
                         "TR1",   "TR1",   "BEG WALL", "WALL",     "END",  "HEDGE"};
  int32_t number = 1, error = 0;
  for (const char *code : codes) {
    // Coordinates follow the number, so the points zigzag: 1 lies at (10, 7), 2 at (20, 14), 3 at
    // (30, 0).
    const int32_t r =
        dntype_PtPut(0, 0, 0, &number, number * 10.0, (number % 3) * 7.0, 0, code, &error);
    if (!r)
      std::abort();
    rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | corvex::flag::kSelect1));
    ++number;
  }
  const int layer = layer_Add("SURVEY", 6, 6, 0, 1, 0, 1, 0, &error);
  mappts_Run(path.c_str(), layer > 0 ? layer : 0);

  MapCodeEntry table[corvex::kMapMaxCodes];
  // Starts outside the accepted range, so a read that never sets the count aborts below.
  int32_t count = -1;
  mappts_ReadTable(path.c_str(), table, &count, &error, 0);
  if (count < 0 || count > corvex::kMapMaxCodes)
    std::abort();
  return 0;
}
