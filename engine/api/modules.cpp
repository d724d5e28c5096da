// The module list: every module block of a project state in allocation order, and the modules
// that hand the core a chunk codec or hooks on project events. The core reads these lists once,
// at first use, and includes none of the modules' headers.
#include "core/runtime/modules.h"

#include "core/file/autosave.h"
#include "core/file/chunk_registry.h"
#include "core/file/dn_db.h"
#include "core/records/rec.h"
#include "core/runtime/undo.h"
#include "drafting/module_blocks.h"
#include "roads/defaults.h"
#include "roads/module_blocks.h"
#include "roads/road.h"
#include "roads/transform.h"
#include "terrain/module_blocks.h"

namespace {

constexpr ModuleBlockPair kBlocks[] = {
    {corvex::kFileBlock, dn_db_AllocFileState, dn_db_FreeFileState},
    {corvex::kRoadViewBlock, dn_roads_AllocState, dn_roads_FreeState},
    {corvex::kMainBlock, dn_db_AllocMainState, dn_db_FreeMainState},
    {corvex::kActiveBlock, active_AllocState, active_FreeState},
    {corvex::kBlockDefBlock, blocks_AllocState, blocks_FreeState},
    {corvex::kRecordBlock, rec_AllocState, rec_FreeState},
    {corvex::kFontBlock, font_AllocState, font_FreeState},
    {corvex::kHatchBlock, hatch_AllocState, hatch_FreeState},
    {corvex::kUndoBlock, undo_AllocState, undo_FreeState},
    {corvex::kModelBlock, model_AllocState, model_FreeState},
    {corvex::kSliceBlock, dtm_AllocSliceState, dtm_FreeSliceState},
    {corvex::kStrokeTextBlock, text_AllocState, text_FreeState},
    {corvex::kAutosaveBlock, autosave_AllocState, autosave_FreeState},
    {corvex::kRoadFileBlock, rd_AllocState, rd_FreeState},
};

const EngineModule kModules[] = {
    {.name = "roads",
     .codec = roadchunk_Codec,
     .hooks = {.freeAll = road_FreeAll,
               .defaultSettings = roads_DefaultDesignSettings,
               .defaultState = roads_DefaultState,
               .layerInUse = road_SurfaceLayerInUse,
               .layerRenamed = road_RenameSurfaceLayer,
               .layerRemoved = road_ShiftSurfaceLayerIndex,
               .recordsPurged = rd_CheckRecordRefs,
               .recordsRenumbered = rd_MapRecordRefs,
               .resetTransform = dn_roads_ResetTransform}},
    {.name = "drafting",
     .hooks = {.fontRemoved = text_FontRemoved, .selectFont = text_SelectFont}},
};

} // namespace

const ModuleBlockPair *engine_ModuleBlocks(int *count) {
  if (count)
    *count = static_cast<int>(sizeof kBlocks / sizeof kBlocks[0]);
  return kBlocks;
}

const EngineModule *engine_Modules(int *count) {
  if (count)
    *count = static_cast<int>(sizeof kModules / sizeof kModules[0]);
  return kModules;
}
