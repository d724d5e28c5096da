// Reads arbitrary bytes as a project file into a fresh project.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/file/dn_db.h"
#include "core/file/project_file.h"
#include "core/records/rec.h"
#include "core/runtime/engine.h"
#include "core/runtime/slot.h"
#include "suite_testing/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string file = suite_testing::FuzzFolder::Get().Path() + "/fuzz.pro";
  const char *path = file.c_str();
  FILE *out = std::fopen(path, "wb");
  if (!out)
    return 0;
  const bool written = std::fwrite(data, 1, size, out) == size;
  if (std::fclose(out) != 0 || !written) {
    unlink(path);
    return 0;
  }

  corvex::EngineLock lock;
  int slot = slot_Create();
  if (slot >= 0) {
    slot_SetTransaction(slot);
    slot_SetCurrent(slot);
    slot_InitProject();
    int32_t error = 0;
    rec_AllocTable(5000, 2000, 50, &error);
    if (error == 0)
      project_Read(path, 0, 0, 101, &error);
    dn_db_FreeProjectData();
    slot_Free(slot);
    slot_SetTransaction(-1);
    slot_SetCurrent(-1);
  }
  unlink(path);
  return 0;
}
