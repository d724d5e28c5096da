// Reads arbitrary bytes as a USGS DEM file: its header, then its points into a fresh
// project, once without a boundary and once inside a pline through the header's corners.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/records/plines.h"
#include "edit/dem.h"
#include "testing/fuzz_project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  corvex::testing::FuzzProject project;
  const std::string path = corvex::testing::FuzzProject::Write("fuzz.dem", data, size);
  DemHeader header;
  const int info = dem_GetInfo(path.c_str(), &header);
  if (info != 0 && info != 1)
    std::abort();
  const int plain = dem_Input(path.c_str(), 1, 0, 0);
  if (plain == 10)
    std::abort();
  if (info != 0)
    return 0;
  bool finite = true;
  for (int k = 0; k < 4; ++k)
    finite = finite && std::isfinite(header.cornerX[k]) && std::isfinite(header.cornerY[k]);
  if (!finite)
    return 0;
  int32_t error = 0;
  const int32_t boundary = dntype_NewPlineRec(0, header.cornerX[0], header.cornerY[0],
                                              header.cornerX[1], header.cornerY[1], &error);
  if (!boundary)
    return 0;
  dntype_PlineAddCp(boundary, 65001, header.cornerX[2], header.cornerY[2], &error);
  dntype_PlineAddCp(boundary, 65001, header.cornerX[0], header.cornerY[0], &error);
  dem_Input(path.c_str(), 1000, 0, boundary);
  return 0;
}
