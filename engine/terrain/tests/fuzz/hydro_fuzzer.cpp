// Reads arbitrary bytes as a rainfall table: intensities (mode 0) and total depths (mode 1)
// at several durations and return periods.
#include <cstdint>
#include <cstdlib>

#include "terrain/hydro.h"
#include "testing/fuzz_project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  corvex::testing::FuzzProject project;
  corvex::testing::FuzzProject::Write("rain.rnf", data, size);
  for (int mode : {0, 1})
    for (double duration : {5.0, 45.0, 60.0, 1440.0, 0.0})
      for (int key : {2, 10, 100}) {
        double value = -1;
        int lines = -1;
        const int res = hydro_ReadRainfallTable("rain.rnf", mode, duration, key, &value, &lines);
        if (res != 0 && (res < corvex::kRainNoFile || res > corvex::kRainNoTotal))
          std::abort();
        if (res == corvex::kRainNoFile || lines < 0)
          std::abort();
      }
  return 0;
}
