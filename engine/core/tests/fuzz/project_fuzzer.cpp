// Reads arbitrary bytes as a project file into a fresh project.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/file/project_file.h"
#include "core/records/rec.h"
#include "core/runtime/slot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  char path[] = "/tmp/project_fuzzer_XXXXXX.pro";
  int fd = mkstemps(path, 4);
  if (fd < 0)
    return 0;
  if (write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    unlink(path);
    return 0;
  }
  close(fd);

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
