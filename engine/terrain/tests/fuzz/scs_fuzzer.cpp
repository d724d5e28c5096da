// Reads arbitrary bytes as SCS storm data: the part before the first form feed as the storm
// file of every storm duration, the rest as its rainfall distribution. Storm data that
// loads gives unit hydrographs and storm hydrographs.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/runtime/settings_groups.h"
#include "terrain/scs.h"
#include "testing/fuzz_project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  corvex::testing::FuzzProject project;
  const std::string text(reinterpret_cast<const char *>(data), size);
  const std::size_t cut = text.find('\f');
  const std::string storm = text.substr(0, cut);
  const std::string distribution = cut == std::string::npos ? "" : text.substr(cut + 1);
  const auto &folder = suite_testing::FuzzFolder::Get();
  struct Duration {
    int hours;
    const char *storm, *distribution;
  };
  for (const Duration &d :
       {Duration{6, "sdata6.scs", "udata6.scs"}, Duration{24, "sdata24.scs", "ii.scs"},
        Duration{72, "sdata72.scs", "udata72.scs"}}) {
    folder.Write(d.storm, storm);
    folder.Write(d.distribution, distribution);
    HydroSettings h;
    h.stormDuration = d.hours;
    std::strcpy(h.distribution, "ii.scs");
    StormData storms;
    const int res = scs_LoadStormData(h, storms);
    if (res != 0 && res != corvex::kScsNoStormData)
      std::abort();
    if (res != 0)
      continue;
    for (int factor : {484, 300, 600, 100}) {
      ScsUnitHydrograph uh;
      scs_UnitHydrograph(100, 1.5, factor, storms, uh);
      if (uh.count < 0 || uh.count > 45)
        std::abort();
      double q[corvex::kScsOrdinates];
      if (scs_Hydrograph(100, 1.5, 75, 4, storms, 6, factor, q) == 0) {
        double peakTime = 0, peakQ = 0, volume = 0;
        scs_PeakAndVolume(q, 6, &peakTime, &peakQ, &volume);
      }
    }
  }
  return 0;
}
