// Road-view state: its module block. Exports of the roads files.
#include "roads/module_blocks.h"

#include "core/runtime/shell.h"
#include "core/file/dn_db.h"
#include "corvex.h"
#include "roads/road_files.h"

using namespace corvex;

int dn_roads_AllocState(ProjectState *state) {
  return corvex::AllocBlock<RoadViewState>(state, corvex::kRoadViewBlock);
}

void dn_roads_FreeState(ProjectState *state) {
  corvex::FreeBlock<RoadViewState>(state, corvex::kRoadViewBlock);
}

namespace {

constexpr char kModule[] = "dn_roads";

// A nonzero code goes to the host's error callback.
int Report(int code, int line) { return code ? ReportCode(code, kModule, line) : 0; }

} // namespace

extern "C" {

CORVEX_API int DN_RDOpen(int32_t write, const char *path, RdFile **file) {
  return Export([&] {
    if (!file || !path)
      return kRefused;
    return Report(write ? rd_Create(path, file) : rd_Open(path, file), __LINE__);
  });
}

CORVEX_API int DN_RDClose(RdFile *file) {
  return ExportAnyTime([&] {
    if (!file)
      return kRefused;
    return Report(rd_Close(file), __LINE__);
  });
}

CORVEX_API int DN_RDWriteInit(RdFile *file, int32_t kind) {
  return Export([&] {
    if (!file || !file->writing || (kind != 0 && kind != 1))
      return kRefused;
    return Report(rd_WriteHeader(file, kind), __LINE__);
  });
}

CORVEX_API int DN_RDCheckImport(RdFile *file, int32_t kind) {
  return Export([&] {
    if (!file || file->writing || (kind != 0 && kind != 1))
      return kRefused;
    return Report(rd_CheckHeader(file, kind), __LINE__);
  });
}

CORVEX_API int DN_RDExportShape(RdFile *file, int32_t group, int32_t shape) {
  return Export([&] {
    if (!file)
      return kRefused;
    return Report(rd_ExportShape(file, group, shape), __LINE__);
  });
}

CORVEX_API int DN_RDScanShapeImport(RdFile *file, char *groupName, char *shapeName) {
  return Export([&] {
    if (!file || file->writing || !groupName || !shapeName)
      return kRefused;
    const int code = rd_ScanShapeImport(file, groupName, shapeName);
    return code == -1 ? -1 : Report(code, __LINE__);
  });
}

CORVEX_API int DN_RDImportShape(RdFile *file, int32_t count) {
  return Export([&] {
    if (!file || file->writing || count < 0)
      return kRefused;
    int imported = 0;
    const int code = rd_ImportShape(file, count, &imported);
    if (imported > 0)
      dn_db_MarkDirty(); // what was imported stays, also when a later entry fails
    return Report(code, __LINE__);
  });
}

CORVEX_API int DN_RDExportTemplate(RdFile *file, int32_t road, int32_t roadway, int32_t side,
                                   int32_t templateIndex) {
  return Export([&] {
    if (!file)
      return kRefused;
    return Report(rd_ExportTemplate(file, road, roadway, side, templateIndex), __LINE__);
  });
}

CORVEX_API int DN_RDImportTemplate(double station, RdFile *file, int32_t road, int32_t roadway,
                                   int32_t side, int32_t zone) {
  return Export([&] {
    if (!file || file->writing)
      return kRefused;
    bool changed = false;
    const int code = rd_ImportTemplate(file, station, road, roadway, side, zone, &changed);
    if (changed)
      dn_db_MarkDirty();
    return Report(code, __LINE__);
  });
}

} // extern "C"
