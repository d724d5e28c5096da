// For the engine's fuzz targets: a fresh current project for one input, under the engine
// lock, with the support directory pointed at the target's own folder so that the engine's
// file search finds the input written there.
//
// The project is made once per process (a slot, its record table); each FuzzProject starts a
// new project in it: the engine settings read again, the table made anew when its size
// differs, a new project started (which empties the table). At the end of the input the project's
// data is freed and every module block of the slot but the record table made afresh, so that the
// next input starts from what a new slot holds, and an input's allocations are its own for
// libFuzzer's leak check.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/file/dn_db.h"
#include "core/file/reffile.h"
#include "core/records/rec.h"
#include "core/runtime/engine.h"
#include "core/runtime/ini.h"
#include "core/runtime/modules.h"
#include "core/runtime/slot.h"
#include "core/runtime/undo.h"
#include "suite_testing/fuzz_folder.h"

namespace corvex::testing {

class FuzzProject {
public:
  explicit FuzzProject(int32_t maxRecords = 5000, int32_t maxPoints = 2000) {
    Shared::Get().Reset(maxRecords, maxPoints);
  }
  ~FuzzProject() { Shared::Get().Clear(); }
  FuzzProject(const FuzzProject &) = delete;
  FuzzProject &operator=(const FuzzProject &) = delete;

  // Writes the input as `name` in the folder; its path.
  static std::string Write(const std::string &name, const uint8_t *data, std::size_t size) {
    return suite_testing::FuzzFolder::Get().Write(name, data, size);
  }

private:
  // The process's project: its slot stays current and the engine lock held for the run.
  class Shared {
  public:
    static Shared &Get() {
      static Shared shared;
      return shared;
    }

    void Reset(int32_t maxRecords, int32_t maxPoints) {
      path_SetSupportDir(folder_.c_str());
      slot_SetTransaction(slot_);
      slot_SetCurrent(slot_);
      ini_SetDefaults();
      int32_t error = 0;
      ini_ReadEngineSettings(1, &error);
      path_SetSupportDir(folder_.c_str()); // a support INI's TSP moved it
      notify_ClearBits();
      const RecordTable *t = rec_Table();
      if (!t)
        std::abort();
      if (t->maxRec != maxRecords || t->maxPt != maxPoints || t->maxAlphaPt != kAlphaPoints) {
        rec_AllocTable(maxRecords, maxPoints, kAlphaPoints, &error);
        if (error != 0)
          std::abort();
      }
      int32_t lockState = 0; // the new project empties the table
      if (dn_db_StartNewProject("", &lockState) == -1)
        std::abort();
      undo_Init(100);
      notify_Flush(0);
    }

    // Frees what the input's project holds and makes the slot's blocks anew; the slot and
    // its table stay.
    void Clear() {
      slot_SetTransaction(slot_);
      slot_SetCurrent(slot_);
      reffile_CloseAll();
      reffile_UnlinkAll(slot_);
      undo_Init(0);
      dn_db_FreeProject();
      RenewBlocks();
    }

  private:
    static constexpr int32_t kAlphaPoints = 50;

    Shared() : folder_(suite_testing::FuzzFolder::Get().Path()), support_(path_GetSupportDir()) {
      path_SetSupportDir(folder_.c_str());
      slot_ = slot_Create();
      if (slot_ < 0)
        std::abort();
      slot_SetTransaction(slot_);
      slot_SetCurrent(slot_);
    }
    ~Shared() {
      slot_SetTransaction(slot_);
      slot_SetCurrent(slot_);
      dn_db_FreeProjectData();
      slot_Free(slot_);
      slot_SetTransaction(-1);
      slot_SetCurrent(-1);
      path_SetSupportDir(support_.c_str());
    }

    // Every module block of the current slot but the record table, freed and made anew.
    static void RenewBlocks() {
      ProjectState *state = slot_CurrentState();
      int count = 0;
      const ModuleBlockPair *blocks = engine_ModuleBlocks(&count);
      for (int i = 0; i < count; ++i)
        if (blocks[i].index != kRecordBlock) {
          blocks[i].free(state);
          if (!blocks[i].alloc(state))
            std::abort();
        }
    }

    EngineLock lock_;
    std::string folder_;
    std::string support_;
    int slot_ = -1;
  };
};

} // namespace corvex::testing
