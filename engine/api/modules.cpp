// The module list: every module block of a project state in allocation order, and the modules
// that hand the core a chunk codec, hooks on project events or the services its records call.
// The core reads these lists once, at first use, and includes none of the modules' headers.
#include "core/runtime/modules.h"

#include "core/file/autosave.h"
#include "core/file/chunk_registry.h"
#include "core/file/dn_db.h"
#include "core/records/rec.h"
#include "core/runtime/undo.h"
#include "drafting/blocks.h"
#include "drafting/lab_seg.h"
#include "drafting/label.h"
#include "drafting/label_settings.h"
#include "drafting/module_blocks.h"
#include "drafting/plotbuff.h"
#include "drafting/plotter.h"
#include "edit/mappts.h"
#include "edit/polyrec.h"
#include "macro/dnl.h"
#include "roads/alignments.h"
#include "roads/defaults.h"
#include "roads/module_blocks.h"
#include "roads/road.h"
#include "roads/road_job_dtm.h"
#include "roads/road_views.h"
#include "terrain/defaults.h"
#include "terrain/dtm.h"
#include "terrain/module_blocks.h"

namespace {

// Ties the feature modules to the core through two constant tables and two accessors. The first
// table pairs a state block with the functions that allocate and free it; the second names the
// modules and fills in the codec and hooks they supply. Where a function's signature does not fit
// its hook, a small lambda adapts it by fixing arguments or turning an output pointer into a
// return value. The order of the block entries matters, because it is the allocation order.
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

// Designated initializers must follow the declaration order of the members, so a new hook goes in
// at the place it has in the hook structure, and a hook left out takes its default. Some hooks
// have more than one supplier: roads and drafting both fill linetypeInUse, linetypeRemoved and
// freeAll, and terrain, roads and edit fill defaultSettings. One module's entry is therefore not
// the whole answer for such a hook.
const EngineModule kModules[] = {
    {.name = "terrain",
     .hooks = {.defaultSettings = terrain_DefaultSettings,
               .triangulateLayer = [](int layer, int32_t *hullPoint,
                                      int32_t *error) { dtm_DtmLink(layer, hullPoint, error); },
               .locateOnModel = dtm_LocatePoint}},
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
               .recordReplaced = dn_roads_RedirectAlignmentRecord,
               .linetypeInUse = road_DtmLinetypeInUse,
               .linetypeRemoved = road_DtmLinetypeRemoved,
               .alignmentHasRecord = rd_HorzAlignmentHasRecord,
               .roadViewFactor = dn_roads_GetViewFactor,
               .roadViewPick = dn_roads_SearchViewObjects,
               .halLengthToStation = road_LengthToStationHal,
               .halStationToLength = road_StationToLengthHal,
               .halOffsetAtLength = road_OffsetAtLengthHal,
               .halFormatStation = road_FormatStation,
               .halEquationCount = road_GetNumberEquations,
               .halStationEquation = road_GetStationEquation,
               .halLocatePoint = road_LocatePointWendrelHal,
               .halGet = road_GetHal,
               .valOffsetAtStation = road_OffsetAtStationVal}},
    {.name = "drafting",
     .codec = blocks_Codec,
     .hooks = {.freeAll = blocks_FreeAll,
               .defaultLabelSettings = drafting_DefaultLabelSettings,
               .beforeWrite = blocks_PurgeBeforeWrite,
               .linetypeInUse = blocks_LinetypeInUse,
               .linetypeRemoved = blocks_LinetypeRemoved,
               .fontRemoved = text_FontRemoved,
               .selectFont = text_SelectFont,
               .drawRecord =
                   [](int32_t record) {
                     // The hook passes just a record number; these constants fix the scope and the
                     // target of the drawing.
                     constexpr int kOneRecord = 2, kScreenDraw = 1;
                     plot_DrawRecord(kOneRecord, record, 0, 0, kScreenDraw);
                   },
               .plotRotation = plotbuff_GetRotation,
               .segmentTextRecord =
                   [](int32_t first, int32_t a, int32_t b, int32_t third) {
                     // The lookup answers through a pointer and the hook by value, so the result
                     // is 0 when the lookup writes nothing.
                     int32_t record = 0;
                     table_GetSegmentTextRec(first, a, b, third, &record);
                     return record;
                   },
               .tableTagText =
                   [](int32_t table, int entry, double viewScale, int side, int makeText,
                      int32_t *error) {
                     // Failure is passed on through the error pointer; the hook itself returns
                     // nothing.
                     label_TableTagText(table, entry, viewScale, side, makeText, error);
                   },
               .setInsertName = blocks_SetInsertName,
               .insertInWindow = blocks_InsertInWindow,
               .recordPen = plot_ResolvePen}},
    {.name = "edit",
     .hooks = {.defaultSettings = mappts_DefaultSettings,
               .controlPointCurve =
                   [](int32_t pline, int cp, double *params, Wendrel *w, int32_t *error) {
                     // The third argument is fixed at 1, so a caller of the hook cannot choose it.
                     polyrec_WendrelAtCp(pline, cp, 1, params, w, error);
                   }}},
    {.name = "macro", .hooks = {.macroDebugLevel = dnl_SetDebugLevel}},
};

} // namespace

// The table has static storage: the pointer stays valid for the whole run and must not be freed.
// The count is taken from the array, so a new entry needs no change here, and callers that don't
// want it may pass null.
const ModuleBlockPair *engine_ModuleBlocks(int *count) {
  if (count)
    *count = static_cast<int>(sizeof kBlocks / sizeof kBlocks[0]);
  return kBlocks;
}

// Works like engine_ModuleBlocks. A caller that walks the list meets terrain, roads, drafting,
// edit and macro in that order.
const EngineModule *engine_Modules(int *count) {
  if (count)
    *count = static_cast<int>(sizeof kModules / sizeof kModules[0]);
  return kModules;
}
