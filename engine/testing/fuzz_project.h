// For the engine's fuzz targets: a fresh current project for one input, under the engine
// lock, with the support directory pointed at the target's own folder so that the engine's
// file search finds the input written there. Everything is put back at the end.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/file/dn_db.h"
#include "core/records/rec.h"
#include "core/runtime/engine.h"
#include "core/runtime/slot.h"
#include "suite_testing/fuzz_folder.h"

namespace corvex::testing {

class FuzzProject {
public:
  explicit FuzzProject(int32_t maxRecords = 5000, int32_t maxPoints = 2000) {
    support_ = path_GetSupportDir();
    path_SetSupportDir(suite_testing::FuzzFolder::Get().Path().c_str());
    slot_ = slot_Create();
    if (slot_ < 0)
      std::abort();
    slot_SetTransaction(slot_);
    slot_SetCurrent(slot_);
    slot_InitProject();
    int32_t error = 0;
    rec_AllocTable(maxRecords, maxPoints, 50, &error);
    if (error != 0)
      std::abort();
  }
  ~FuzzProject() {
    dn_db_FreeProjectData();
    slot_Free(slot_);
    slot_SetTransaction(-1);
    slot_SetCurrent(-1);
    path_SetSupportDir(support_.c_str());
  }
  FuzzProject(const FuzzProject &) = delete;
  FuzzProject &operator=(const FuzzProject &) = delete;

  // Writes the input as `name` in the folder; its path.
  static std::string Write(const std::string &name, const uint8_t *data, std::size_t size) {
    return suite_testing::FuzzFolder::Get().Write(name, data, size);
  }

private:
  EngineLock lock_;
  std::string support_;
  int slot_ = -1;
};

} // namespace corvex::testing
