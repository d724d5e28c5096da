// The engine's modules as the areas below them see them: the module blocks of a project state,
// the chunk codecs of the modules that own chunks, the hooks called on project events and the
// services a lower area asks of a higher one. No area includes the header of one above it:
// the list is engine_Modules (api/modules.cpp), read once at first use, in its order.
#pragma once

#include <cstdint>

#include "core/runtime/slot.h"
#include "fenlow.h"
#include "wendrel.h"

struct ChunkCodec;
struct SelPick;

// One module block with its allocation pair.
struct ModuleBlockPair {
  int index;
  ModuleAllocFn alloc;
  ModuleFreeFn free;
};

// The hooks of one module; any may be none.
struct ModuleHooks {
  // The project's data emptied (dn_db_FreeProject).
  void (*freeAll)() = nullptr;
  // New project: the design settings (with the other subsystems' settings) and the module's
  // state (after the tables).
  void (*defaultSettings)() = nullptr;
  void (*defaultState)() = nullptr;
  // Layers: the number of the message that tells why the module keeps the layer in use (it
  // cannot be deleted), or 0; a layer renamed; layer `index` removed, later indices moving
  // down by one.
  int (*layerInUse)(const char *name) = nullptr;
  void (*layerRenamed)(const char *oldName, const char *newName) = nullptr;
  void (*layerRemoved)(int index) = nullptr;
  // Records: references checked after records were deleted or purged; references mapped
  // after a compaction (map over 1..oldCount, 0 for a record that went).
  void (*recordsPurged)() = nullptr;
  void (*recordsRenumbered)(const int32_t *map, int32_t oldCount) = nullptr;
  // References to record `from` now go to `to` (records joined into one).
  void (*recordReplaced)(int32_t from, int32_t to) = nullptr;
  // New project, before the point-label settings: the label and drafting settings.
  void (*defaultLabelSettings)() = nullptr;
  // Before a project write: the module's unused definitions purged.
  void (*beforeWrite)() = nullptr;
  // Linetypes: 1 when the module holds linetype `index`; linetype `index` removed, the
  // module's references above it moving down by one.
  int (*linetypeInUse)(int index) = nullptr;
  void (*linetypeRemoved)(int index) = nullptr;
  // Fonts: font `index` removed, later fonts moving down by one (-1: every font freed).
  void (*fontRemoved)(int index) = nullptr;

  // Services of one module that a lower area calls; the first module that has one answers.
  // Font `index` made the font of the stroke text, its glyphs read: 0 or the error code.
  int (*selectFont)(int index) = nullptr;
  // Draws one record on the screen.
  void (*drawRecord)(int32_t record) = nullptr;
  // The accumulated rotation (degrees) of the nested block plotting under way.
  double (*plotRotation)() = nullptr;
  // The first segment text record from `first` on of the segment (a, b, third), 0 when none.
  int32_t (*segmentTextRecord)(int32_t first, int32_t a, int32_t b, int32_t third) = nullptr;
  // The plan tag of entry `entry` (1-based) of a label table on side `side`: made as a text
  // record with makeText, else removed; errors in *error.
  void (*tableTagText)(int32_t table, int entry, double viewScale, int side, int makeText,
                       int32_t *error) = nullptr;
  // The Wendrel of the curve of control point `cp` (1-based) of a pline between the tangents
  // at the PI; `params` gives the curve's parameters and receives the fitted ones.
  void (*controlPointCurve)(int32_t pline, int cp, double *params, Wendrel *w,
                            int32_t *error) = nullptr;
  // The terrain model of a layer triangulated and linked: the hull point found, errors in
  // *error.
  void (*triangulateLayer)(int layer, int32_t *hullPoint, int32_t *error) = nullptr;
  // The macro language's debug level from the engine INI.
  void (*macroDebugLevel)(int level) = nullptr;
  // 1 when horizontal alignment `index` exists and has an alignment record.
  int (*alignmentHasRecord)(int index) = nullptr;
  // A road view's scale factor (0 when none) and the extents of its contents.
  double (*roadViewFactor)(int view, GEO_Rect *extents) = nullptr;
  // The block name of a block-insert record set (the definition read when needed).
  void (*setInsertName)(int32_t record, const char *name, int32_t *error) = nullptr;
  // The parts of a block insert near a pick point, offered to the pick search `pick`.
  void (*insertInWindow)(int32_t insert, double px, double py, int options, const GEO_Rect &window,
                         double tolerance, SelPick &pick) = nullptr;
  // The pen a record is drawn with in an output (-1 not drawn).
  int (*recordPen)(int output, int penMap, int32_t record, int highlighted, int colour, int layer,
                   int pen) = nullptr;
  // The pick search of a road view (view 8 and above).
  void (*roadViewPick)(double x, double y, double z, double halfX, double halfY, int view,
                       int32_t *record, int32_t *span, int32_t *kind, double *outX, double *outY,
                       double *outZ) = nullptr;
  // A position located on the linked terrain model from *start: the triangle's other two
  // points, the duplicate and inside flags and the surface elevation.
  void (*locateOnModel)(const double xy[2], int32_t *start, int32_t *second, int32_t *third,
                        int32_t *duplicate, int32_t *inside, double *z) = nullptr;
  // The stationing of horizontal alignment `hal`: a length to a station and its equation
  // zone and back (0 done), the offset of the alignment at a length, a length as station text,
  // the station equations (n 0-based; 1 found), a point located on it (1 located), the
  // alignment's entry (non-zero when it exists) and the vertical alignment's offset at a
  // station.
  int (*halLengthToStation)(int hal, double length, double *station, int *zone) = nullptr;
  int (*halStationToLength)(int hal, double station, int zone, double *length) = nullptr;
  double (*halOffsetAtLength)(int hal, double length) = nullptr;
  int (*halFormatStation)(double length, int hal, int plainDistance, char *text) = nullptr;
  int (*halEquationCount)(int hal) = nullptr;
  int (*halStationEquation)(int hal, int n, double *back, double *ahead, int *direction) = nullptr;
  int (*halLocatePoint)(const GEO_Point &point, int hal, double *offset, double *station,
                        int *zone) = nullptr;
  int (*halGet)(int index, char *name, int32_t *record, int *offsetCount, int *equationCount,
                double *startStation) = nullptr;
  double (*valOffsetAtStation)(int val, int hal, double station, int zone) = nullptr;
};

struct EngineModule {
  const char *name = "";
  // The module's chunk codec (registered with the project file container); may be none.
  ChunkCodec (*codec)() = nullptr;
  ModuleHooks hooks;
};

// The lists, defined beside the modules: every module block in allocation order (they are
// freed in the same order), and the modules that register codecs or hooks.
const ModuleBlockPair *engine_ModuleBlocks(int *count);
const EngineModule *engine_Modules(int *count);

// The core's calls of the hooks, module by module in list order.
void modules_FreeAll();
void modules_DefaultSettings();
void modules_DefaultState();
int modules_LayerInUse(const char *name);
void modules_LayerRenamed(const char *oldName, const char *newName);
void modules_LayerRemoved(int index);
void modules_RecordsPurged();
void modules_RecordsRenumbered(const int32_t *map, int32_t oldCount);
void modules_RecordReplaced(int32_t from, int32_t to);
void modules_DefaultLabelSettings();
void modules_BeforeWrite();
int modules_LinetypeInUse(int index);
void modules_LinetypeRemoved(int index);
void modules_FontRemoved(int index);
// The services: the answer of the first module that has one; without one nothing is done
// and the result is 0 (no record, no rotation, no factor; a curve with error 1).
int modules_SelectFont(int index);
void modules_DrawRecord(int32_t record);
double modules_PlotRotation();
int32_t modules_SegmentTextRecord(int32_t first, int32_t a, int32_t b, int32_t third);
void modules_TableTagText(int32_t table, int entry, double viewScale, int side, int makeText,
                          int32_t *error);
void modules_ControlPointCurve(int32_t pline, int cp, double *params, Wendrel *w, int32_t *error);
void modules_TriangulateLayer(int layer, int32_t *hullPoint, int32_t *error);
void modules_MacroDebugLevel(int level);
int modules_AlignmentHasRecord(int index);
double modules_RoadViewFactor(int view, GEO_Rect *extents);
void modules_SetInsertName(int32_t record, const char *name, int32_t *error);
void modules_InsertInWindow(int32_t insert, double px, double py, int options,
                            const GEO_Rect &window, double tolerance, SelPick &pick);
int modules_RecordPen(int output, int penMap, int32_t record, int highlighted, int colour,
                      int layer, int pen);
void modules_RoadViewPick(double x, double y, double z, double halfX, double halfY, int view,
                          int32_t *record, int32_t *span, int32_t *kind, double *outX, double *outY,
                          double *outZ);
// Without a model nothing is located: *inside 0 and the elevation the outside one.
void modules_LocateOnModel(const double xy[2], int32_t *start, int32_t *second, int32_t *third,
                           int32_t *duplicate, int32_t *inside, double *z);
// Without alignments a conversion fails (1), nothing is found or located, the text is empty.
int modules_HalLengthToStation(int hal, double length, double *station, int *zone);
int modules_HalStationToLength(int hal, double station, int zone, double *length);
double modules_HalOffsetAtLength(int hal, double length);
int modules_HalFormatStation(double length, int hal, int plainDistance, char *text);
int modules_HalEquationCount(int hal);
int modules_HalStationEquation(int hal, int n, double *back, double *ahead, int *direction);
int modules_HalLocatePoint(const GEO_Point &point, int hal, double *offset, double *station,
                           int *zone);
int modules_HalGet(int index, char *name, int32_t *record, int *offsetCount, int *equationCount,
                   double *startStation);
double modules_ValOffsetAtStation(int val, int hal, double station, int zone);
