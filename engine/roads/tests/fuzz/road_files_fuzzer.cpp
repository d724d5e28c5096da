// Reads arbitrary bytes as a roads file into a fresh project holding one road and roadway
// with a template: scanned, imported whole as a shape file and imported as a template file
// at the template's station. Every SIT of the templates then names a shape of the project or
// none.
#include <cstdint>
#include <cstdlib>

#include "core/records/plines.h"
#include "corvex.h"
#include "roads/road.h"
#include "roads/road_files.h"
#include "roads/road_tables.h"
#include "roads/road_templates.h"
#include "testing/fuzz_project.h"

namespace {

// Road 0 with roadway 0 on a 1000-long straight alignment, template "Old" at station 250.
void OneRoad() {
  int32_t error = 0, hal = -1;
  const int32_t line = dntype_NewPlineRec(0, 0, 0, 1000, 0, &error);
  if (!line || DN_SaveHal(0, line, "CL", &hal, &error) != 0)
    std::abort();
  int index = -1;
  if (road_SaveRoad("R", "", hal, &index, &error) != 1 ||
      road_SaveRoadway(index, "W", hal, -1, &index, &error) != 1 ||
      road_SaveTemplate(0, 0, 1, 250, 1, "Old", &index, &error) != 1)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  corvex::testing::FuzzProject project;
  OneRoad();
  const std::string path = corvex::testing::FuzzProject::Write("in.rd", data, size);
  RdFile *file = nullptr;
  if (rd_Open(path.c_str(), &file) != 0 || !file)
    std::abort();
  if (rd_CheckHeader(file, 0) == 0) {
    char group[40] = {}, shape[40] = {};
    rd_ScanShapeImport(file, group, shape);
  }
  rd_Close(file);

  if (rd_Open(path.c_str(), &file) != 0)
    std::abort();
  int imported = 0;
  rd_ImportShape(file, 0, &imported);
  rd_Close(file);

  if (rd_Open(path.c_str(), &file) != 0)
    std::abort();
  bool changed = false;
  if (rd_CheckHeader(file, 1) == 0)
    rd_ImportTemplate(file, 250, 0, 0, 1, 1, &changed);
  rd_Close(file);
  for (int t = 0; t < road_GetNumberTemplates(0, 0, 1); ++t)
    for (const auto &list : road_GetTemplatePtr(0, 0, 1, t)->sits)
      for (const Sit &sit : list)
        if (sit.shape != -1 && road_CheckShapeIndex(sit.shapeGroup, sit.shape) != 0)
          std::abort();
  return 0;
}
