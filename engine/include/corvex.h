/* Corvex: the engine library (project database, survey computations, drafting, roads,
   terrain models and the DNL macro language).

   Every DN_ export works on the current project, holds the engine lock for its whole run,
   returns 0 on success and -1 on failure (also when no project is current, in which case
   no out-parameter is written) and gives details through out-parameters. The V5
   registration exports and the context exports also hold the lock but need no project.
   Host callbacks run on the calling thread with the lock held and may call exports again.

   Angles cross this interface in radians: a direction counter-clockwise from +x (east), a
   rotation counter-clockwise; an angle whose magnitude exceeds 1000 counts as 0. Lengths
   are in project units except in the exports named ...Metric (metres; -9.99e29, the unset
   value, passes unchanged).

   Each area has its own section below; add declarations only inside your area's section. */
#ifndef CORVEX_H
#define CORVEX_H

#include <stdint.h>

#if defined(CORVEX_BUILD)
#define CORVEX_API __attribute__((visibility("default")))
#else
#define CORVEX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Engine load, slots and frame ==== */

/* Takes and releases the engine lock: waits until the engine is idle. */
CORVEX_API int DN_NoOP(void);
/* Writes the engine version (423). */
CORVEX_API int DN_GetEngineVersion(int32_t *version);
/* Writes the database version kept with the current project. */
CORVEX_API int DN_GetDbaseVersion(int32_t *version);
/* Stores the host's version numbers; they go into the project file header. */
CORVEX_API int DN_SetAppVersion(int16_t major, int16_t minor);
/* Dirty counter: 0 when unchanged since the last read or write. */
CORVEX_API int DN_IsProjectDirty(int32_t *dirty);
CORVEX_API int DN_SetDirtyFlag(int32_t value);

/* (end of section) */


/* ==== Host callbacks and notifications ==== */

/* Error callbacks. */
typedef int (*DN_AbortPollProc)(void);            /* non-zero: the user asked to abort */
typedef int (*DN_ProgressProc)(int percent);
typedef int (*DN_ErrorReportProc)(int code, const void *data, const char *module, int line);
typedef int (*DN_MessageDataProc)(int code, const void *data);
typedef int (*DN_MessageIntProc)(int code, int value);
/* Message callbacks. */
typedef int (*DN_TextLineProc)(const char *text);
typedef void (*DN_StatusTextProc)(const char *text);
/* Graphic callbacks, in device units. */
typedef int (*DN_SetPenProc)(int pen);
typedef int (*DN_MoveToProc)(int x, int y);
typedef int (*DN_DrawToProc)(int x, int y);
typedef int (*DN_MarkerProc)(int x, int y);
typedef int (*DN_FillPolygonProc)(int kind, int count, const int *x, const int *y);

/* A notification procedure gets the reason and the raised bit numbers (1..31) in
   ascending order. */
typedef int (*DN_NotifyProc)(int reason, int count, const int16_t *bits);

/* Stream operations handed to an add-project module's writer and reader, in this order:
   8-byte, 4-byte, 4-byte, 2-byte and 1-byte value (writes while writing, reads while
   reading). Each takes the value's address and the stream. */
typedef void (*DN_StreamOp)(void *value, void *stream);
typedef struct DN_StreamOps {
  DN_StreamOp op8;
  DN_StreamOp op4;
  DN_StreamOp op4b;
  DN_StreamOp op2;
  DN_StreamOp op1;
} DN_StreamOps;
typedef void (*DN_ChunkResetProc)(void);
typedef int (*DN_ChunkWriteProc)(void *stream, int32_t *error, const DN_StreamOps *ops);
typedef int (*DN_ChunkReadProc)(void *stream, int32_t version, const void *chunk,
                                const DN_StreamOps *ops);

/* Registrations are process-wide and never withdrawn; empty pointers are allowed. */
CORVEX_API int V5RegisterCallbacksError(DN_AbortPollProc abortPoll, DN_ProgressProc progress,
                                        DN_ErrorReportProc errorReport,
                                        DN_MessageDataProc messageData,
                                        DN_MessageIntProc messageInt);
CORVEX_API int V5RegisterCallbacksMessage(DN_TextLineProc textLine, DN_StatusTextProc statusText);
CORVEX_API int V5RegisterCallbacksGraphic(DN_SetPenProc setPen, DN_MoveToProc moveTo,
                                          DN_DrawToProc drawTo, DN_MarkerProc marker,
                                          DN_FillPolygonProc fillPolygon);
/* 1 registered, 0 out of memory. */
CORVEX_API int V5RegisterAddProjectCallbacks(int32_t id, DN_ChunkResetProc resetProc,
                                             DN_ChunkWriteProc writer, DN_ChunkReadProc reader);
CORVEX_API int V5SetNotifyProc(DN_NotifyProc proc);
/* Clears the bits, raises one and delivers it with reason 0. */
CORVEX_API int V5SetNotification(int32_t bit);
CORVEX_API uint32_t *V5GetNotifications(void);
CORVEX_API int V5ClearNotifications(void);
/* Returns the previous state; switching on delivers the pending bits. */
CORVEX_API int V5NotificationsOnOff(int32_t on);
/* Host data kept with the current project: 0 stored, 1 not stored. */
CORVEX_API int V5ExternalDllSetHandle(int32_t key, void *data);
CORVEX_API void *V5ExternalDllGetHandle(int32_t key);

/* (end of section) */


/* ==== INI settings and search path ==== */

/* Re-reads the engine's INI files over the current values. */
CORVEX_API int DN_UpdateIni(void);
/* Reads a value of the server INI ("v5server.ini") into the buffer (empty when absent). */
CORVEX_API int DN_ReadIni(const char *section, const char *key, int32_t size, int32_t *length,
                          char *buffer);
/* Writes a value into the server INI; result 1 written, 0 not. */
CORVEX_API int DN_WriteIni(const char *section, const char *key, int32_t unused,
                           const char *value, int32_t *result);

/* (end of section) */


/* ==== Transaction contexts ==== */

/* A context holds one open project of the engine and a few items of the host (item 0 the
   user name, 1 the application name, 2 the machine name, any other number host data; 4 and
   5 read and write the context's current and transaction slot numbers, 32-bit integers).
   A null context means the current context. */
typedef struct TransactionContext TransactionContext;

/* Creates a context with a new project, which becomes the transaction and current project;
   the context itself becomes current only through DN_SetTransactionContext. Needs no
   project. -1 when memory or the 256 project slots run out (*context is then null). */
CORVEX_API int DN_ContextCreate(TransactionContext **context);
/* Releases the context's project (freed with its last holder) and the context; no project
   is current afterwards. Needs no project. */
CORVEX_API int DN_ContextDestroy(TransactionContext *context);
/* Makes the context current (null: none) and selects its projects; writes the previous
   current context. */
CORVEX_API int DN_SetTransactionContext(TransactionContext *context,
                                        TransactionContext **previous);
/* The newest context for null, else the one after `context`; null at the end. */
CORVEX_API int DN_Context_Next(TransactionContext *context, TransactionContext **next);
/* Copies the item into the buffer (zero-filled first) when it fits: *found 1; an absent
   item or a buffer too small gives *found 0. Items 4 and 5 copy the slot number. */
CORVEX_API int DN_ContextGetItem(TransactionContext *context, int32_t type, int32_t size,
                                 int32_t *found, void *buffer);
/* Replaces the item of the type by `size` bytes of `data` (size 0 removes it): *done 1. */
CORVEX_API int DN_ContextPutItem(TransactionContext *context, int32_t type, int32_t size,
                                 const void *data, int32_t *done);
/* The address of the item's data inside the engine (null when absent), valid until the
   item is replaced or the context destroyed. */
CORVEX_API int DN_Context_GetItemPtr(TransactionContext *context, int32_t type,
                                     void **pointer);

/* (end of section) */


/* ==== Project settings ==== */

/* Units of the current unit system. The letters are 'E' (69) English or 'M' (77) metric;
   the sixth value is the length of the zero-offset text. Label buffers hold 10 bytes,
   the offset template 30. */
CORVEX_API int DN_GetUnitSettings(double *metresPerFoot, double *largeAreaFactor,
                                  double *volumeFactor, int32_t *unitLetter,
                                  int32_t *unitLetter2, int32_t *zeroTextLength,
                                  char *volumeLabel, char *areaLabel, char *largeAreaLabel,
                                  char *offsetFormat, char *offsetLeftText,
                                  char *offsetRightText);
/* 'E' makes English current, any other letter metric; the rest go to that system. Texts
   longer than their fields (labels 9, template 29 characters) are cut. */
CORVEX_API int DN_SetUnitSettings(double metresPerFoot, double largeAreaFactor,
                                  double volumeFactor, int32_t unitLetter, int32_t ignored1,
                                  int32_t ignored2, const char *volumeLabel,
                                  const char *areaLabel, const char *largeAreaLabel,
                                  const char *offsetFormat, const char *offsetLeftText,
                                  const char *offsetRightText);
/* The unit system and the sheet unit and sheet-is-world flag of each of the three sets. */
CORVEX_API int DN_GetProjectUnits(int32_t *unitSystem, int32_t *sheetUnit0, int32_t *sheetUnit1,
                                  int32_t *sheetUnit2, int32_t *sheetIsWorld0,
                                  int32_t *sheetIsWorld1, int32_t *sheetIsWorld2);
CORVEX_API int DN_SetProjectUnits(int32_t unitSystem, int32_t sheetUnit0, int32_t sheetUnit1,
                                  int32_t sheetUnit2, int32_t sheetIsWorld0,
                                  int32_t sheetIsWorld1, int32_t sheetIsWorld2);
/* Decimals k = 0..12 of the current unit system. */
CORVEX_API int DN_GetDecimalSettings(int32_t *k0, int32_t *k1, int32_t *k2, int32_t *k3,
                                     int32_t *k4, int32_t *k5, int32_t *k6, int32_t *k7,
                                     int32_t *k8, int32_t *k9, int32_t *k10, int32_t *k11,
                                     int32_t *k12);
CORVEX_API int DN_SetDecimalSettings(int32_t k0, int32_t k1, int32_t k2, int32_t k3, int32_t k4,
                                     int32_t k5, int32_t k6, int32_t k7, int32_t k8, int32_t k9,
                                     int32_t k10, int32_t k11, int32_t k12);
/* Decimals k = 0..9, 11, 13, 14 of a unit system (index outside 0..2: the current one). */
CORVEX_API int DN_GetPrecisionSettings(int32_t index, int32_t *k0, int32_t *k1, int32_t *k2,
                                       int32_t *k3, int32_t *k4, int32_t *k5, int32_t *k6,
                                       int32_t *k7, int32_t *k8, int32_t *k9, int32_t *k11,
                                       int32_t *k13, int32_t *k14);
CORVEX_API int DN_SetPrecisionSettings(int32_t index, int32_t k0, int32_t k1, int32_t k2,
                                       int32_t k3, int32_t k4, int32_t k5, int32_t k6,
                                       int32_t k7, int32_t k8, int32_t k9, int32_t k11,
                                       int32_t k13, int32_t k14);
/* Curve base, notations, the direction pair ((1,0) quadrant bearings, (1,1) azimuths
   from north, (2,2) from south) and the default input kinds of the current system. */
CORVEX_API int DN_GetCogoSettings(double *curveBase, int32_t *angleNotation,
                                  int32_t *verticalNotation, int32_t *directionReference,
                                  int32_t *directionFlag, int32_t *angleInputKind,
                                  int32_t *verticalKind, int32_t *distanceKind);
CORVEX_API int DN_SetCogoSettings(double curveBase, int32_t angleNotation,
                                  int32_t verticalNotation, int32_t directionReference,
                                  int32_t directionFlag, int32_t angleInputKind,
                                  int32_t verticalKind, int32_t distanceKind);
/* Formatting defaults of a unit system: curve length and chord flag, notations, direction
   mode, input kinds, decimals, temperature and pressure units. The setter neither marks
   the project changed nor notifies. */
CORVEX_API int DN_Formatting_GetDefaults(int32_t index, double *length, int32_t *chordFlag,
                                         int32_t *angleNotation, int32_t *verticalNotation,
                                         int32_t *directionMode, int32_t *angleInputKind,
                                         int32_t *verticalKind, int32_t *distanceKind,
                                         int32_t *decimals, int32_t *temperatureUnit,
                                         int32_t *pressureUnit);
CORVEX_API int DN_Formatting_SetDefaults(int32_t index, double length, int32_t chordFlag,
                                         int32_t angleNotation, int32_t verticalNotation,
                                         int32_t directionMode, int32_t angleInputKind,
                                         int32_t verticalKind, int32_t distanceKind,
                                         int32_t decimals, int32_t temperatureUnit,
                                         int32_t pressureUnit);
/* Drawing aids: traverse, field traverse, point, grid and snap (per view 0..7; other views
   do nothing), display, automatic display, object snap, search and plot settings. */
CORVEX_API int DN_GetTravSettings(double *real1, double *real2, double *real3, double *real4,
                                  double *real5, int32_t *int1, int32_t *int2, int32_t *int3,
                                  int32_t *int4, int32_t *int5);
CORVEX_API int DN_SetTravSettings(double real1, double real2, double real3, double real4,
                                  double real5, int32_t int1, int32_t int2, int32_t int3,
                                  int32_t int4, int32_t int5);
CORVEX_API int DN_GetFieldTSettings(double *real1, double *real2, double *earthRadius,
                                    double *refractionCoeff, double *scaleFactor, double *real6,
                                    int32_t *flag1, int32_t *flag2, int32_t *flag3,
                                    int32_t *flag4, int32_t *flag5, int32_t *int1,
                                    int32_t *int2, int32_t *int3, int32_t *int4, int32_t *int5);
CORVEX_API int DN_SetFieldTSettings(double real1, double real2, double earthRadius,
                                    double refractionCoeff, double scaleFactor, double real6,
                                    int32_t flag1, int32_t flag2, int32_t flag3, int32_t flag4,
                                    int32_t flag5, int32_t int1, int32_t int2, int32_t int3,
                                    int32_t int4, int32_t int5);
CORVEX_API int DN_GetPointSettings(int32_t *nextPointNumber, int32_t *opt1, int32_t *opt2,
                                   int32_t *opt3, int32_t *opt4);
CORVEX_API int DN_SetPointSettings(int32_t nextPointNumber, int32_t opt1, int32_t opt2,
                                   int32_t opt3, int32_t opt4);
CORVEX_API int DN_GetGridSettings(int32_t view, double *value1, double *value2, double *value3,
                                  double *value4, int32_t *gridInt, int32_t *byte1,
                                  int32_t *byte2);
CORVEX_API int DN_SetGridSettings(int32_t view, double value1, double value2, double value3,
                                  double value4, int32_t gridInt, int32_t byte1, int32_t byte2);
/* The snap angle crosses in radians counter-clockwise from +x. */
CORVEX_API int DN_GetSnapSettings(int32_t view, double *value1, double *value2, double *value3,
                                  double *value4, double *angle, int32_t *snapInt);
CORVEX_API int DN_SetSnapSettings(int32_t view, double value1, double value2, double value3,
                                  double value4, double angle, int32_t snapInt);
/* opt3 is the smallest text drawn on the screen, in device units (smaller texts are drawn as
   their boxes). */
CORVEX_API int DN_GetDisplaySettings(double *one, int32_t *opt1, int32_t *opt2, int32_t *opt3,
                                     int32_t *opt4, int32_t *opt5, int32_t *opt6, int32_t *opt7,
                                     int32_t *opt8, int32_t *opt9, int32_t *opt10,
                                     int32_t *arcChords, int32_t *spiralChords,
                                     int32_t *parabolaChords, int32_t *splineChords);
CORVEX_API int DN_SetDisplaySettings(double ignored, int32_t opt1, int32_t opt2, int32_t opt3,
                                     int32_t opt4, int32_t opt5, int32_t opt6, int32_t opt7,
                                     int32_t opt8, int32_t opt9, int32_t opt10,
                                     int32_t arcChords, int32_t spiralChords,
                                     int32_t parabolaChords, int32_t splineChords);
/* Arrays of six values; the names are 17 bytes. The six low and high values and the six
   integers make the pen-by-size table (a pen of 0 leaves its range unused): plot files take
   text pens from it while opt2 is on, and linetype symbols while opt4 is on. */
CORVEX_API int DN_GetDisplayAutoSettings(double *low, double *high, int32_t *autoInt,
                                         int32_t *opt1, int32_t *opt2, int32_t *opt3,
                                         int32_t *opt4, int32_t *opt5, int32_t *opt6,
                                         char *name1, char *name2);
CORVEX_API int DN_SetDisplayAutoSettings(const double *low, const double *high,
                                         const int32_t *autoInt, int32_t opt1, int32_t opt2,
                                         int32_t opt3, int32_t opt4, int32_t opt5, int32_t opt6,
                                         const char *name1, const char *name2);
/* Drawing switches of the project (each 0 or non-zero): texts drawn as boxes, text codes
   shown unexpanded, every linetype drawn solid, dynaviews drawn as their boundaries only, and
   the sheet option (a dynaview in the sheet view scales its symbols by the sheet view). The
   setter marks the project dirty. */
CORVEX_API int DN_GetDrawingSwitches(int32_t *textsAsBoxes, int32_t *codesUnexpanded,
                                     int32_t *linetypesSolid, int32_t *dynaviewBoundaries,
                                     int32_t *sheetOption);
CORVEX_API int DN_SetDrawingSwitches(int32_t textsAsBoxes, int32_t codesUnexpanded,
                                     int32_t linetypesSolid, int32_t dynaviewBoundaries,
                                     int32_t sheetOption);
CORVEX_API int DN_GetObjSnapSettings(int32_t *opt1, int32_t *opt2, int32_t *opt3,
                                     int32_t *opt4);
CORVEX_API int DN_SetObjSnapSettings(int32_t opt1, int32_t opt2, int32_t opt3, int32_t opt4);
CORVEX_API int DN_GetSearchSettings(int32_t *mode, int32_t *points, int32_t *breaklines,
                                    int32_t *plines, int32_t *texts, int32_t *sets,
                                    int32_t *tables, int32_t *dynaviews, int32_t *blocks,
                                    int32_t *opt);
CORVEX_API int DN_SetSearchSettings(int32_t mode, int32_t points, int32_t breaklines,
                                    int32_t plines, int32_t texts, int32_t sets, int32_t tables,
                                    int32_t dynaviews, int32_t blocks, int32_t opt);
/* penMap: 256 values, one per colour. */
CORVEX_API int DN_GetPlotSettings(double *real1, double *real2, double *real3, int32_t *plotInt,
                                  int32_t *byte1, int32_t *byte2, int32_t *penMap);
CORVEX_API int DN_SetPlotSettings(double real1, double real2, double real3, int32_t plotInt,
                                  int32_t byte1, int32_t byte2, const int32_t *penMap);
/* Writes the plot of a view as a pen-plotter file into the open binary stream *stream:
   d0, d1 the offsets, d2 the resolution (plotter units per sheet unit), d3, d4 the x and y
   scales (a negative x scale writes the text form), d5..d12 the four sheet corners in world
   units, d13, d14 the sheet width and height; flip mirrors x on the sheet. The plot's error
   code comes back in *error (0 is returned also then); -1 without a stream. */
CORVEX_API int DN_CreatePlotFile(double d0, double d1, double d2, double d3, double d4,
                                 double d5, double d6, double d7, double d8, double d9,
                                 double d10, double d11, double d12, double d13, double d14,
                                 void **stream, int32_t view, int32_t penByPen,
                                 int32_t flip, int32_t *error);
/* Sheet units per project unit. */
CORVEX_API int DN_GetSheetScaleFactor(double *factor);

/* (end of section) */


/* ==== Records ==== */

struct Wendrel;

/* ---- Common record properties */

/* The record table's high-water mark. */
CORVEX_API int DN_GetObjectCount(int32_t *count);
/* group: the group word without bits 30-31; pen: the header's pen word; number: the point
   number of a point, else the record's node count; flags: 4 attribute link, 8 grouped, 0x20
   on, 0x40 select 1, 0x80 select 2, 0x100 named, 0x200 terrain mark, 0x800 highlight,
   0x1000 new, 0x2000 and 0x4000 group-word bits 31 and 30, 0x80000 the point's or pline's
   extra bit. */
CORVEX_API int DN_GetRecInfo(int32_t record, int32_t *type, int32_t *layer, int32_t *colour,
                             int32_t *linetype, int32_t *group, int32_t *pen, int32_t *view,
                             int32_t *flags, int32_t *number);
/* what: 1 colour (0-256), 2 linetype, 8 group word, 16 pen, 32 on, 64 select 1, 128 select 2,
   1024 layer, 2048 highlight, 4096 new, 8192 group-word bit 31, 16384 bit 30, 65536 view,
   524288 the extra bit; -1 for another code, a bad value or a locked layer. */
CORVEX_API int DN_SetRecInfo(int32_t record, int32_t what, int32_t value);
CORVEX_API int DN_ValidRec(int32_t record, int32_t node);
CORVEX_API int DN_GetRecName(int32_t record, int32_t size, char *name);
CORVEX_API int DN_CloseRec(int32_t record);
CORVEX_API int DN_CopyRec(int32_t record, int32_t *newRecord);
/* Record 0: every selected record (those on locked or frozen layers are unselected and kept). */
CORVEX_API int DN_DeleteRecs(int32_t record);
CORVEX_API int DN_GetBegStation(int32_t record, double *station);
CORVEX_API int DN_PutBegStation(int32_t record, double station);

/* (end of common record properties) */

/* ---- Points */

/* Point numbers: 1 to the project's maximum for numeric points; an alphanumeric point is
   its index in the name table with bit 25 (0x2000000) set; 0 is no point. Error codes of
   a put: 4 number out of range or none free, 5 number in use, 7 the existing point is not
   that point, 29 elevation above 9.99e8, 74 x or y beyond 9.99e9, 162 a raw-data point
   cannot be renumbered (reported to the host with the module name "dn_obj"). */
/* The first free numeric number from the project's starting point number (0 when none). */
CORVEX_API int DN_FirstAvailablePt(int32_t *point);
/* Stores a new point under the first free number at or above the given one. In view 1 the
   layer's world offset is added to x and y. Refuses a locked layer. */
CORVEX_API int DN_NewPtRec(double x, double y, double z, int32_t layer, int32_t view,
                           int32_t point, int32_t *pointOut, int32_t *recordOut);
/* existing: 0 for a new point, else the point updated (and renumbered to `point`);
   freeNumber: take the first free number at or above the given one. */
CORVEX_API int DN_PutPtRec(double x, double y, double z, int32_t layer, int32_t view,
                           int32_t point, int32_t existing, int32_t freeNumber,
                           int32_t *pointOut, int32_t *recordOut);
/* The point's reference point (0 none); -1 for a missing point. */
CORVEX_API int DN_SetPntRefPnt(int32_t point, int32_t value);
CORVEX_API int DN_GetPntRefPnt(int32_t point, int32_t *value);
/* Non-zero marks a point whose coordinates come from raw field data: it can be neither
   moved nor renumbered. */
CORVEX_API int DN_PutRawFlag(int32_t point, int32_t value);
CORVEX_API int DN_GetRawFlag(int32_t point, int32_t *value);
/* Terrain-model links: hull point, 1-based position of a neighbour (0 none), hull edge. */
CORVEX_API int DN_IsEdgePnt(int32_t point, int32_t *answer);
CORVEX_API int DN_FindLinkIndex(int32_t point, int32_t other, int32_t *index);
CORVEX_API int DN_IsEdgeLink(int32_t point, int32_t other, int32_t *answer);
/* Terrain models: marks the model records of a layer (count, a hull point or -1, the view
   with most points, 1 when the model is current); triangulates a layer (the hull point
   out; -1 on error, reported with module "dn_dtm"). */
CORVEX_API int DN_CheckDtm(int32_t layer, int32_t *count, int32_t *hullPoint, int32_t *view,
                           int32_t *linked);
CORVEX_API int DN_DtmLink(int32_t layer, int32_t *hullPoint);
/* Inserts one point into the terrain model its position falls in, located from `start`: the
   point reached out, 1 in *duplicate when the position is a model point's (the point is not
   linked then), *error 1 when memory ran out. A linked point takes that model's layer. */
CORVEX_API int DN_LinkPointToDtm(int32_t point, int32_t start, int32_t *startOut,
                                 int32_t *duplicate, int32_t *error);
/* The hull from a hull point as set records on a layer (a new set after 3900 points; the
   last set out), or as the closed line segments of a Wendrel. */
CORVEX_API int DN_DtmEdge(int32_t layer, int32_t hullPoint, int32_t *setRecord);
CORVEX_API int DN_BoundaryOfDtm(int32_t point, struct Wendrel *w);
/* Link settings: hull angle (radians), hull length, flat tolerance; ten integers (extra
   links second, stride third); four 17-byte layer names. */
CORVEX_API int DN_GetLinkSettings(double *angle, double *distance, double *value, int32_t *i1,
                                  int32_t *i2, int32_t *i3, int32_t *i4, int32_t *i5,
                                  int32_t *i6, int32_t *i7, int32_t *i8, int32_t *i9,
                                  int32_t *i10, char *name1, char *name2, char *name3,
                                  char *name4);
CORVEX_API int DN_SetLinkSettings(double angle, double distance, double value, int32_t i1,
                                  int32_t i2, int32_t i3, int32_t i4, int32_t i5, int32_t i6,
                                  int32_t i7, int32_t i8, int32_t i9, int32_t i10,
                                  const char *name1, const char *name2, const char *name3,
                                  const char *name4);
/* Renumbers numeric points (mode 1 the selected points from value, 2 all points from
   value, 3 the selected points shifted by value) and every reference to them; cannot be
   undone. error: 0, or 1 memory, 2 beyond the maximum, 3 the target is held by an
   unselected point, 4 below 1, 5 a raw-data point. */
CORVEX_API int DN_RenumberPts(int32_t mode, int32_t value, int32_t *error);
/* Names any record (at most 80 characters of `length`); an empty name removes it. */
CORVEX_API int DN_PutRecName(int32_t record, int32_t length, const char *name);
/* A numeric point in decimal, a named point by its name ("__APt<index>" without one), with
   "-" for a negative number. */
CORVEX_API int DN_FormatPtNum(int32_t number, char *text);
/* Extents of the points of view 0 on a layer (-1 any layer) that have a plan position;
   without points the minima are 9.99e9 and the maxima -9.99e9. Elevations only from set
   values. */
CORVEX_API int DN_GetPointExtents(int32_t layer, double *minX, double *minY, double *minZ,
                                  double *maxX, double *maxY, double *maxZ, int32_t *count);

CORVEX_API int DN_ValidPoint(int32_t point);
CORVEX_API int DN_PtRec2PtNum(int32_t record, int32_t *point);
CORVEX_API int DN_PtNum2PtRec(int32_t point, int32_t *record);
/* name: at least 17 bytes. */
CORVEX_API int DN_GetPtAlphaName(int32_t point, char *name);
CORVEX_API int DN_PutPtAlphaName(int32_t point, const char *name);
CORVEX_API int DN_PutPtRecMetric(double x, double y, double z, int32_t layer, int32_t view,
                                 int32_t point, int32_t existing, int32_t freeNumber,
                                 int32_t *pointOut, int32_t *recordOut);
/* In view 1 relative to the point's layer. */
CORVEX_API int DN_GetPtXyz(int32_t point, double *x, double *y, double *z);
CORVEX_API int DN_GetPtXyzMetric(int32_t point, double *x, double *y, double *z);
CORVEX_API int DN_PutPtXyz(int32_t point, double x, double y, double z);
CORVEX_API int DN_PutPtXyzMetric(int32_t point, double x, double y, double z);
/* The first point within 0.0001 in x and y (0 none). */
CORVEX_API int DN_Same2dPoint(double x, double y, int32_t *point);
/* Up to 10 points: names of 17 characters each, descriptions of 81. Modes for a number in
   use: 0 and 105 renumber, 1 and 106 keep, 2 and 107 replace; under 105 a point equal
   within 0.0001 is only counted as a duplicate. */
CORVEX_API int DN_PutPtArray(const double *xs, const double *ys, const double *zs,
                             const char *names, int32_t count, int32_t layer, int32_t view,
                             struct Wendrel *boundary, int32_t spare, int32_t numberMode,
                             int32_t mode, int32_t firstNew, const char *descriptions,
                             int32_t *stored, int32_t *points, int32_t *records,
                             int32_t *ownNumber, int32_t *duplicates, int32_t *kept,
                             int32_t *replaced, int32_t *renumbered);
/* Up to 10 selected points from `first` on (descriptions of 81 characters each). */
CORVEX_API int DN_GetPtArray(int32_t first, struct Wendrel *w, double *xs, double *ys,
                             double *zs, double *stations, double *offsets, int32_t *points,
                             char *descriptions, int32_t *count);

/* (end of points) */

/* ---- Texts */

/* A text record: a string placed at x, y, z with a height, angle (radians), width ratio,
   slant (degrees, kept whole), kind (`style`, 0..255), font and justification (horizontal
   0 left, 1 centre, 2 right; vertical 0 bottom, 1 middle, 2 top). Strings accept the text
   codes \ddd (a character code 0..255), \n (a line break) and %%d (the degree sign);
   a string beginning with "$File:" is taken as it is. -1 and no record for an empty
   string or a height below 0.0001. `colour` >= 0 and a non-zero `group` are stored. */
CORVEX_API int DN_NewTextRec(double x, double y, double z, double height, double angle,
                             double widthRatio, double slant, int32_t style, int32_t layer,
                             int32_t colour, int32_t view, int32_t font, int32_t horizontal,
                             int32_t vertical, int32_t group, int32_t spare, const char *text,
                             int32_t *record);
/* The string of a text record when its length is below `size`. */
CORVEX_API int DN_GetNameText(int32_t record, int32_t size, char *text);
CORVEX_API int DN_SetNameText(int32_t record, int32_t spare, const char *text);
/* Changes every selected text by `mask`: 1 height (scaled for the text's view), 2 width
   ratio, 4 slant, 8 angle, 16 font, 32 horizontal and 64 vertical justification (with
   `fit` the text keeps its place), 128 kind (`style`), 256 x := position, 512 y :=
   position, 1024 height times `factor`, 2048 angle turned by `angle`, 4096 flip. */
CORVEX_API int DN_ModifySelectedText(double height, double widthRatio, double slant,
                                     double angle, double position, double factor,
                                     int32_t mask, int32_t font, int32_t horizontal,
                                     int32_t vertical, int32_t style, int32_t fit);
/* Anchor points of a text (0 none); a point that does not exist reads 0. */
CORVEX_API int DN_GetTextPts(int32_t record, int32_t *point1, int32_t *point2, int32_t *point3);
CORVEX_API int DN_SetTextPts(int32_t record, int32_t point1, int32_t point2, int32_t point3);
/* Expands the text codes of `text` as record `record` would show them (0: copied as it is)
   into `out` (256 bytes); object codes (\OBJ{, \PAR{, \PROJ{) only with `objectCodes`;
   `flipped` exchanges the whole and fraction parts. -1 without a project. */
CORVEX_API int DN_ExpandTextCodes(int32_t record, int32_t objectCodes, int32_t flipped,
                                  const char *text, char *out);

/* Texts in full: angle in radians, slant in whole degrees (-128..128). The string of
   DN_GetTextRec holds at most size - 1 characters, unprintable ones written as escapes;
   DN_ModifyTextRec decodes the escapes of `text` in place. */
CORVEX_API int DN_GetTextInfo(int32_t record, int32_t *font, int32_t *horizontal,
                              int32_t *vertical, int32_t *style, int32_t *length, double *x,
                              double *y, double *z, double *height, double *angle,
                              double *widthRatio, double *slant);
CORVEX_API int DN_GetTextRec(int32_t record, int32_t size, int32_t *style, int32_t *font,
                             int32_t *horizontal, int32_t *vertical, double *x, double *y,
                             double *z, double *height, double *angle, double *widthRatio,
                             double *slant, char *text);
CORVEX_API int DN_ModifyTextRec(int32_t record, double x, double y, double z, double height,
                                double angle, double widthRatio, double slant, int32_t style,
                                int32_t font, int32_t horizontal, int32_t vertical, int32_t spare,
                                char *text);
/* The text's leader: point1 and value from its three values, four codes and the two
   referenced records; everything reset first (points unset, the rest 0). */
CORVEX_API int DN_GetTextLeader(int32_t record, double *point1, double *point2, double *value,
                                int32_t *code1, int32_t *code2, int32_t *code3, int32_t *code4,
                                int32_t *ref1, int32_t *ref2);
/* The leader stores the codes v1, v3, v2, v4, the records v5, v6 and the values a, b, c;
   -1 when it cannot be stored. */
CORVEX_API int DN_SetTextLeader(double a, double b, double c, int32_t record, int32_t v1,
                                int32_t v2, int32_t v3, int32_t v4, int32_t v5, int32_t v6);
/* Reads a text file into text records placed from (x, y); z is the lines' angle (radians). */
CORVEX_API int DN_TxtIn(double x, double y, double z, int32_t view, int32_t layer, int32_t a,
                        const char *file, int32_t *count);
/* The project's text settings: a value of the current unit system and four integers. */
CORVEX_API int DN_GetTextSettings(double *value, int32_t *v2, int32_t *v3, int32_t *v4,
                                  int32_t *v5);
CORVEX_API int DN_SetTextSettings(double value, int32_t v2, int32_t v3, int32_t v4, int32_t v5);
/* Width of line `line` (0: the widest) of `text` at the height; lines counted. */
CORVEX_API int DN_StrWidth(double height, int32_t font, int32_t line, int32_t spare,
                           const char *text, double *width, int32_t *lines);

/* (end of texts) */

/* ---- Sets */

/* Set elements count from 1; a curve element (an arc centre) reads as the negative point
   number. At most 4000 points; an empty result makes no record. */
CORVEX_API int DN_NewSetRec(int32_t layer, int32_t view, int32_t count, const int32_t *points,
                            int32_t *record);
/* A negative point stores a curve element; the element's label flags stay. */
CORVEX_API int DN_PutSetPoint(int32_t set, int32_t position, int32_t point);
CORVEX_API int DN_GetSetPoint(int32_t set, int32_t position, int32_t *point);
CORVEX_API int DN_SetAddPt(int32_t spare, int32_t set, int32_t position, int32_t point);
CORVEX_API int DN_SetDelPt(int32_t spare, int32_t set, int32_t first, int32_t last);
CORVEX_API int DN_SetReverseElems(int32_t spare, int32_t set, int32_t first, int32_t last);
/* The four label flags of an element (bits 30, 27, 29, 31) and its segment-label style. */
CORVEX_API int DN_PutSetLabel(int32_t set, int32_t position, int32_t flag30, int32_t flag27,
                              int32_t flag29, int32_t flag31, int32_t style);
CORVEX_API int DN_GetSetLabel(int32_t set, int32_t position, int32_t *flag30, int32_t *flag27,
                              int32_t *flag29, int32_t *flag31, int32_t *style);
/* Smoothing kind 0..3 of the terrain-model links along a set (set 0: every selected set);
   kind 3 unlinks. */
CORVEX_API int DN_PutSetSmoothFlag(int32_t set, int32_t kind);
CORVEX_API int DN_GetSetSmoothFlag(int32_t set, int32_t *kind);
/* Side slopes in radians and two bytes; a set without its own reads the project's defaults
   with isDefault 1. */
CORVEX_API int DN_PutSetSlopes(int32_t set, double slope1, double slope2, int32_t byte1,
                               int32_t byte2, int32_t spare);
CORVEX_API int DN_GetSetSlopes(int32_t set, double *slope1, double *slope2, int32_t *byte1,
                               int32_t *byte2, int32_t *isDefault);

/* Label settings of a closed set (set 0: the project default). The angle is a direction;
   texts keep 16 characters (the getter writes 17 bytes each). The getter gives -1 for a set
   without label settings of its own. */
CORVEX_API int DN_SetLabelSetSettings(double angle, double spacing, double symbolSize,
                                      double height3, double height4, double height1,
                                      double height2, int32_t set, int32_t pen, int32_t symbol,
                                      int32_t textStyle, int32_t freeze, int32_t justify,
                                      const char *text1, const char *text2);
CORVEX_API int DN_GetLabelSetSettings(int32_t set, double *angle, double *spacing,
                                      double *symbolSize, double *height3, double *height4,
                                      double *height1, double *height2, int32_t *pen,
                                      int32_t *symbol, int32_t *textStyle, int32_t *freeze,
                                      int32_t *justify, char *text1, char *text2);
/* The project's set-label freeze switch. */
CORVEX_API int DN_SetLabelSetFreeze(int32_t freeze);
CORVEX_API int DN_GetLabelSetFreeze(int32_t *freeze);
/* Over the selected closed sets: label on with settings from the project default where a
   set has none, label switched on or off, labels turned into text records. */
CORVEX_API int DN_LabelSetLabel(void);
CORVEX_API int DN_LabelSetOn(int32_t on);
CORVEX_API int DN_LabelSetMaketext(int32_t mode);
/* Names a closed set prefix and number ("L", 12: L12). */
CORVEX_API int DN_LabelSetNumber(int32_t number, int32_t set, const char *prefix);

/* Segment-label settings: the label offset (current unit system), current style, style
   count and six settings. Growing the count adds empty styles. */
CORVEX_API int DN_GetSegmentLabelInfo(double *offset, int32_t *currentStyle, int32_t *styleCount,
                                      int32_t *s1, int32_t *s2, int32_t *s3, int32_t *s4,
                                      int32_t *s5, int32_t *s6);
CORVEX_API int DN_SetSegmentLabelInfo(double offset, int32_t currentStyle, int32_t styleCount,
                                      int32_t s1, int32_t s2, int32_t s3, int32_t s4, int32_t s5,
                                      int32_t s6);
/* codes: ten values, ARC_LEN, CHORD_BRG, MID_ORD, DOC, TANGENT, CHORD_LEN, DELTA, RADIUS,
   DIST_POS, BRG_POS. name: 16 bytes. */
CORVEX_API int DN_SetSegmentLabelSettings(int32_t style, int32_t textStyle, const int32_t *codes,
                                          int32_t arcPlace, int32_t brgPlace, int32_t distPlace,
                                          int32_t distSuffix, int32_t brgFormat,
                                          int32_t dualUnits, int32_t markEnds, const char *name);
CORVEX_API int DN_GetSegmentLabelSettings(int32_t style, int32_t *textStyle, int32_t *codes,
                                          int32_t *arcPlace, int32_t *brgPlace,
                                          int32_t *distPlace, int32_t *distSuffix,
                                          int32_t *brgFormat, int32_t *dualUnits,
                                          int32_t *markEnds, char *name);
/* The first segment text from `first` on of the two points (either order) with that third
   anchor; 0 when there is none. */
CORVEX_API int DN_GetSegmentTextRec(int32_t first, int32_t pointA, int32_t pointB,
                                    int32_t third, int32_t *record);
CORVEX_API int DN_LabelSelectSegments(int32_t layer);
CORVEX_API int DN_RemoveOldLabSegStyle(int32_t set, int32_t position);
/* Styles 0 to 5 stay; the result is the error code. */
CORVEX_API int DN_RemoveLabelSegmentStyle(int32_t style, int32_t remove, int32_t makeText,
                                          int32_t layer);

/* (end of sets) */

/* ---- Plines */

/* Control points count from 1. points: count x, y pairs (converted in place in view 1); at
   least two. The record made so far stays when a later point fails. */
CORVEX_API int DN_NewPlineRec(int32_t layer, int32_t view, int32_t count, double *points,
                              int32_t *record);
CORVEX_API int DN_PlineAddCp(double x, double y, int32_t pline, int32_t position);
CORVEX_API int DN_PlineMoveCp(double x, double y, int32_t pline, int32_t cp);
CORVEX_API int DN_PlineDeleteCp(int32_t pline, int32_t cp);
/* curve: seven doubles. */
CORVEX_API int DN_PlineAddCurveCp(int32_t pline, int32_t cp, int32_t type, const double *curve);
CORVEX_API int DN_PlineGetCurveCp(int32_t pline, int32_t cp, int32_t *type, double *curve);
CORVEX_API int DN_PlineGetCp(int32_t pline, int32_t cp, double *x, double *y);
/* x[0], y[0] the control point, x[1..last], y[1..last] its span's vertices (every vertex
   with all, else a thinned set); x and y hold 256 entries. */
CORVEX_API int DN_PlineGetCpXY(int32_t all, int32_t pline, int32_t cp, int32_t *type,
                               int32_t *last, double *x, double *y);
CORVEX_API int DN_PlineCpCount(int32_t pline, int32_t *count);
/* pline 0: every pline. */
CORVEX_API int DN_PlineRecurve(int32_t pline);
CORVEX_API int DN_PlineRecurveCp(int32_t pline, int32_t cp);
CORVEX_API int DN_PlineGetHeader(int32_t pline, int32_t *kind, double *elevation1,
                                 double *elevation2);
CORVEX_API int DN_PlineSetHeader(int32_t pline, int32_t kind, double elevation1,
                                 double elevation2);
CORVEX_API int DN_PlineReverse(int32_t pline, int32_t first, int32_t last);
/* pline 0: every selected pline (locked ones skipped). */
CORVEX_API int DN_PlineSplineFlag(int32_t pline, int32_t on);
CORVEX_API int DN_PlineFilter(double tolerance1, double tolerance2, int32_t pline, int32_t mode);
/* -1 for an unset centre or a radius of 0.0001 or less. */
CORVEX_API int DN_CreatePlineCircle(double x, double y, double radius, int32_t view,
                                    int32_t layer, int32_t *record);
/* rotation, start and end in radians. */
CORVEX_API int DN_CreatePlineEllipse(double x, double y, double semiAxis, double ratio,
                                     double rotation, double start, double end, int32_t view,
                                     int32_t layer, int32_t *record);
CORVEX_API int DN_CreatePlineEllipseMetric(double x, double y, double semiAxis, double ratio,
                                           double rotation, double start, double end,
                                           int32_t view, int32_t layer, int32_t *record);
/* Grades in percent of a profile pline at an inner control point; unset (-9.99e29) where
   there is none. */
CORVEX_API int DN_PlineBkAhGrades(int32_t pline, int32_t cp, double *back, double *ahead);

/* (end of plines) */

/* ---- Dynaviews */

/* A dynaview shows record `target` again at (x, y) with a size, scale and rotation
   (radians). A new one starts hidden unless the target's view shows dynaviews. */
CORVEX_API int DN_NewDynaview(int32_t view, int32_t target, int32_t layer, int32_t colour,
                              double x, double y, double size, double scale, double rotation,
                              int32_t *record);
CORVEX_API int DN_GetDynaview(int32_t record, int32_t *target, double *x, double *y,
                              double *size, double *scale, double *rotation, int32_t *on);
CORVEX_API int DN_ModifyDynaview(int32_t record, int32_t target, double x, double y,
                                 double size, double scale, double rotation, int32_t on);

/* The layer-list index of a dynaview (record 0: every selected dynaview). */
CORVEX_API int DN_SetDynaviewLayerList(int32_t record, int32_t list);
CORVEX_API int DN_GetDynaviewLayerList(int32_t record, int32_t *list);

/* (end of dynaviews) */

/* ---- Named keyed items */

/* Typed values on set and attribute records under a key (a decimal number 0..4095 given as
   text), grouped by index names of at most 15 characters. Types: 1 string (at most 254
   characters), 2 long string, 3 integer, 4 record number, 5 layer index, 12 double. A key
   keeps its type: putting another type fails. */
CORVEX_API int DN_NKA_GetNumberIndex(int32_t *count);
CORVEX_API int DN_NKA_DefineIndex(const char *name, int32_t *index);
CORVEX_API int DN_NKA_DeleteIndex(int32_t index);
/* `name` holds 16 bytes. */
CORVEX_API int DN_NKA_GetIndex(int32_t index, char *name);
/* The index, or -1 when absent (result 0). */
CORVEX_API int DN_NKA_FindIndex(const char *name, int32_t *index);
/* The type code; 0 when the record has no such item. */
CORVEX_API int DN_NKA_GetItemType(int32_t record, int32_t index, const char *key, int32_t *type);
CORVEX_API int DN_NKA_GetItemInt(int32_t record, int32_t index, const char *key, int32_t *value);
CORVEX_API int DN_NKA_GetItemDbl(int32_t record, int32_t index, const char *key, double *value);
CORVEX_API int DN_NKA_GetItemString(int32_t record, int32_t index, const char *key, int32_t size,
                                    char *text);
CORVEX_API int DN_NKA_PutItemInt(int32_t record, int32_t index, const char *key, int32_t type,
                                 int32_t value);
CORVEX_API int DN_NKA_PutItemDbl(int32_t record, int32_t index, const char *key, int32_t type,
                                 double value);
CORVEX_API int DN_NKA_PutItemString(int32_t record, int32_t index, const char *key,
                                    int32_t type, int32_t spare, const char *text);
CORVEX_API int DN_NKA_DeleteItem(int32_t record, int32_t index, const char *key);

/* (end of named keyed items) */

/* ---- Attributes */

/* Attribute definitions come from definition files found on the engine's search path
   (a bare file name). A record's attribute of a definition is one row of fixed columns,
   one row per element for a table definition; rows count from 1. */
CORVEX_API int DN_GetNumAttribDefs(int32_t *count);
CORVEX_API int DN_LoadAttribDefFile(const char *file);
CORVEX_API int DN_GetAttribDefIndex(const char *name, int32_t *index);
/* Field `field` (1-based; 0: the field named by `name`); `name` holds 16 bytes. */
CORVEX_API int DN_GetAttribFieldInfo(int32_t definition, int32_t field, char *name,
                                     int32_t *type, int32_t *width, int32_t *decimals,
                                     int32_t *start, double *minimum, double *maximum);
CORVEX_API int DN_NewAttrRec(int32_t *record);
/* Deletes the table rows first..last of the record's table attributes. */
CORVEX_API int DN_DelAttribTableEntry(int32_t record, int32_t first, int32_t last);
/* Reads and writes one field of one row: 0 done, 1 when the record, definition, row or field
   is invalid or a value does not fit its field's width. `value` of the string reader holds
   the field's width plus one byte (at most 4001). */
CORVEX_API int DN_GetStringAttrib(int32_t definition, const char *field, int32_t record,
                                  int32_t row, int32_t spare, char *value);
CORVEX_API int DN_GetIntAttrib(int32_t definition, const char *field, int32_t record,
                               int32_t row, int32_t *value);
CORVEX_API int DN_GetDblAttrib(int32_t definition, const char *field, int32_t record,
                               int32_t row, double *value);
CORVEX_API int DN_PutStringAttrib(int32_t definition, const char *field, int32_t record,
                                  int32_t row, int32_t spare, const char *value);
CORVEX_API int DN_PutIntAttrib(int32_t definition, const char *field, int32_t record,
                               int32_t row, int32_t value);
CORVEX_API int DN_PutDblAttrib(int32_t definition, const char *field, int32_t record,
                               int32_t row, double value);

/* Row width, table flag and the two code characters (no terminator) of a definition. */
CORVEX_API int DN_GetAttribInfo(int32_t definition, int32_t *value, int32_t *table, char *code);
/* The record's first attribute: definition, attribute record, table flag and rows (all 0
   without one). */
CORVEX_API int DN_AttributeIndex(int32_t record, int32_t *definition, int32_t *attribute,
                                 int32_t *table, int32_t *rows);
CORVEX_API int DN_RecHasAttribute(int32_t record, int32_t definition, int32_t *yes);
/* `name` holds 16 bytes. */
CORVEX_API int DN_AttribIndexName(int32_t definition, char *name);
/* A row buffer filled from the record's attribute; DN_AttribEndBuffer writes it back and
   frees it. */
CORVEX_API int DN_AttribBeginBuffer(int32_t record, int32_t definition, int32_t rows,
                                    void **buffer);
CORVEX_API int DN_PutStringBufferAttrib(void *buffer, const char *field, int32_t row,
                                        const char *value);
CORVEX_API int DN_PutIntBufferAttrib(void *buffer, const char *field, int32_t row, int32_t value);
CORVEX_API int DN_PutDblBufferAttrib(void *buffer, const char *field, int32_t row, double value);
CORVEX_API int DN_AttribEndBuffer(int32_t record, void *buffer, int32_t a);
/* At most rows x row width bytes; 1 when the record has no such attribute. */
CORVEX_API int DN_GetAttribBuffer(int32_t definition, int32_t record, int32_t rows,
                                  int32_t spare, char *data);
CORVEX_API int DN_PutAttribBuffer(int32_t definition, int32_t length, int32_t record,
                                  const char *data);

/* (end of attributes) */

/* ---- Fonts and blocks */

/* The symbol font and the project's stroke fonts (names of at most 8 characters, 9-byte
   buffers). DN_AddFontFile: error 0, 98 (table full) or 99 (no such font file). */
CORVEX_API int DN_GetSymbolFontIndex(int32_t *font);
CORVEX_API int DN_SetSymbolFontIndex(int32_t font);
CORVEX_API int DN_GetNumberFonts(int32_t *count);
CORVEX_API int DN_FontFileGetName(int32_t font, int32_t spare, char *name);
/* -1 when absent (result 0). */
CORVEX_API int DN_FontFileFindIndex(int32_t spare, const char *name, int32_t *font);
CORVEX_API int DN_AddFontFile(int32_t spare, const char *name, int32_t *error);

/* Block inserts: rotations in radians; names of at most 59 characters (60-byte buffers). */
CORVEX_API int DN_NewBlockInsert(int32_t view, const char *name, int32_t layer, int32_t colour,
                                 int32_t spare, int32_t flag1, int32_t flag2, int32_t flag3,
                                 int32_t anchor, double x, double y, double z, double scaleX,
                                 double scaleY, double scaleZ, double rotation1,
                                 double rotation2, double rotation3, int32_t *record);
CORVEX_API int DN_GetBlockInsert(int32_t record, char *name, int32_t *flag1, int32_t *flag2,
                                 int32_t *flag3, int32_t *flag4, int32_t *anchor, double *x,
                                 double *y, double *z, double *scaleX, double *scaleY,
                                 double *scaleZ, double *rotation1, double *rotation2,
                                 double *rotation3);
CORVEX_API int DN_ModifyBlockInsert(int32_t record, const char *name, int32_t flag1,
                                    int32_t flag2, int32_t flag3, int32_t flag4, int32_t anchor,
                                    double x, double y, double z, double scaleX, double scaleY,
                                    double scaleZ, double rotation1, double rotation2,
                                    double rotation3);
/* Block definitions, numbered from 0: made from the selection, read from a block file
   ("<name>.blk" on the search path), saved to a path. Counts: plain lines, general
   entities, texts, nested inserts. */
CORVEX_API int DN_CreateBlockDefinition(int32_t view, int32_t toFile, const char *name,
                                        const char *description, double x, double y, double z);
CORVEX_API int DN_ReadBlockDefinition(const char *name, int32_t acceptAny, int32_t read,
                                      int32_t *index);
CORVEX_API int DN_GetBlockDefinitionInfo(int32_t index, char *name, char *description,
                                         int32_t *fromFile, int32_t *view, int32_t *lines,
                                         int32_t *entities, int32_t *texts, int32_t *inserts);
CORVEX_API int DN_ModBlockDefinitionInfo(int32_t index, const char *name, const char *description,
                                         int32_t fromFile, int32_t view);
CORVEX_API int DN_SaveBlockFile(int32_t index, const char *path);
CORVEX_API int DN_PurgeUnusedBlocks(int32_t kept, int32_t underscoreRule, int32_t *count);
CORVEX_API int DN_NumBlockDefinitions(int32_t *count);
/* The entities of a definition, relative to its base point, each kind indexed from 0. */
CORVEX_API int DN_BlockGetEmbeddedBlockInfo(int32_t definition, int32_t entity, double *x,
                                            double *y, double *z, double *scaleX, double *scaleY,
                                            double *scaleZ, double *rotation1, double *rotation2,
                                            double *rotation3, int32_t *code, int32_t *layer,
                                            int32_t *pen, int32_t *flags1, int32_t *flags2,
                                            char *name);
/* min(size, length) characters of the text, without a terminator. */
CORVEX_API int DN_BlockGetEmbeddedTextInfo(int32_t definition, int32_t entity, int32_t size,
                                           double *x, double *y, double *z, double *height,
                                           double *widthRatio, double *slant, double *angle,
                                           int32_t *layer, int32_t *pen, int32_t *code,
                                           int32_t *font, int32_t *angleKind, int32_t *length,
                                           int32_t *horizontal, int32_t *vertical, char *text);
CORVEX_API int DN_BlockGetEmbedded2DLineInfo(int32_t definition, int32_t entity, double *x1,
                                             double *y1, double *x2, double *y2);
/* Codes 1 point, 2 BL, 3 polyline, 5 set, 999 line. */
CORVEX_API int DN_BlockGetEmbeddedLineInfo(int32_t definition, int32_t entity, int32_t *code,
                                           int32_t *layer, int32_t *pen, int32_t *linetype,
                                           int32_t *lineKind, int32_t *vertices);
CORVEX_API int DN_BlockGetEmbeddedLineVertInfo(int32_t definition, int32_t entity,
                                               int32_t vertex, double *x, double *y, double *z,
                                               int32_t *kind, int32_t *number);

/* (end of fonts and blocks) */

/* ---- Point labels */

/* Point 0: puts the project's point-label settings on every selected point (with the
   symbols of "symbol.map" when that is asked for); otherwise on that point unless its
   layer is locked. */
CORVEX_API int DN_PtLabel(int32_t point);
/* Switches the labels of the selected points on or off. */
CORVEX_API int DN_PtLabelToggle(int32_t on);
/* The point's label block (angles in radians; block number -1 and the project's symbol size
   for a point without one). */
CORVEX_API int DN_GetPtLabel(int32_t point, double *symbolSize, double *symbolAngle,
                             double *offset, double *offsetDirection, double *blockRotation,
                             int32_t *symbol, int32_t *blockForm, int32_t *on,
                             int32_t *blockNumber, int32_t *mirror, int32_t *leader);
CORVEX_API int DN_PutPtLabel(int32_t point, double symbolSize, double symbolAngle,
                             double offset, double offsetDirection, double blockRotation,
                             int32_t symbol, int32_t spare, int32_t on, int32_t blockNumber,
                             int32_t mirror, int32_t leader);
CORVEX_API int DN_GetPtLabelSettings(double *symbolSize, double *symbolAngle,
                                     double *offsetDirection, double *offset,
                                     double *offsetUnit, double *blockRotation,
                                     int32_t *value, int32_t *flag21, int32_t *defaultSymbol,
                                     int32_t *flag22, int32_t *useSymbolMap,
                                     int32_t *highLowOnly, int32_t *labelsOn,
                                     int32_t *lastValue);
CORVEX_API int DN_SetPtLabelSettings(double symbolSize, double symbolAngle,
                                     double offsetDirection, double offset, double offsetUnit,
                                     double blockRotation, int32_t value, int32_t flag21,
                                     int32_t defaultSymbol, int32_t flag22,
                                     int32_t useSymbolMap, int32_t highLowOnly,
                                     int32_t labelsOn, int32_t lastValue);

/* (end of point labels) */

/* ---- Label tables */

/* (end of label tables) */

/* (end of section) */


/* ==== Undo journal ==== */

/* Every change to a record saves a before-image of it once per command into a ring owned
   by the project (100 commands' worth of records by default). Commands are numbered: a new
   command adds 256, a sub-step 1. A distance d covers the entries whose command number
   differs from the newest by less than d; 0 means 256 (one command with its sub-steps).
   Select before undoing or redoing: the selection records where the walk starts, selects
   the records it touches and counts them (-1 when the last command overran the ring). */

/* Empties the ring; n >= 0 gives it n entries (0 switches the journal off). */
CORVEX_API int DN_UndoInit(int32_t n);
/* -1 a sub-step, 0 a new command, any other value becomes the command number. */
CORVEX_API int DN_SetUndoCmd(int32_t value, int32_t *previous);
/* Switches saving on or off; writes the previous state. */
CORVEX_API int DN_SetUndoStatus(int32_t on, int32_t *previous);
/* Saves a before-image of the record; -1 when the copy failed (the journal is then off). */
CORVEX_API int DN_SaveUndoRec(int32_t record);
CORVEX_API int DN_SelectUndoRecs(int32_t distance, int32_t *count);
CORVEX_API int DN_UndoCommand(int32_t distance);
CORVEX_API int DN_SelectRedoRecs(int32_t distance, int32_t *count);
CORVEX_API int DN_RedoCommand(int32_t distance);

/* (end of section) */


/* ==== Project tables ==== */

/* ---- Layers and layer lists */

/* Layers are numbered from 0 (layer "0", which always exists) up to 2999; names hold at
   most 16 characters (17-byte buffers) and are kept in upper case, found without regard
   to case. Colours 0..256, linetypes by index or 255 (by layer). */
CORVEX_API int DN_NumLayers(int32_t *count);
CORVEX_API int DN_GetLayerIndex(const char *name, int32_t *index);
CORVEX_API int DN_GetLayerName(int32_t index, char *name);
CORVEX_API int DN_GetCurrentLayer(char *name);
CORVEX_API int DN_SetCurrentLayer(const char *name);
CORVEX_API int DN_GetLayerInfo(int32_t index, double *worldX, double *worldY, int32_t *colour,
                               int32_t *pointColour, int32_t *linetype, int32_t *linked,
                               int32_t *on, int32_t *lockState, int32_t *selectable,
                               int32_t *hasTerrain, int32_t *pen);
/* A world offset changed by more than 0.0001 moves the layer's records of view 1 by the
   change (undoable; the project then counts as changed). */
CORVEX_API int DN_SetLayerInfo(double worldX, double worldY, int32_t index, int32_t colour,
                               int32_t pointColour, int32_t linetype, int32_t linked,
                               int32_t on, int32_t lockState, int32_t selectable,
                               int32_t marked, int32_t pen);
CORVEX_API int DN_GetLayerByLayerStatus(int32_t index, int32_t *colour, int32_t *pointColour,
                                        int32_t *linetype);
CORVEX_API int DN_PutLayerByLayerStatus(int32_t index, int32_t colour, int32_t pointColour,
                                        int32_t linetype);
/* Trims the name in place; -1 when another layer has it. */
CORVEX_API int DN_SetLayerName(int32_t index, char *name);
CORVEX_API int DN_NewLayer(int32_t colour, int32_t pointColour, int32_t linetype, int32_t on,
                           int32_t lockState, int32_t selectable, int32_t pen, const char *name,
                           int32_t *index);
/* Refuses layer 0, a locked layer, a layer with records or one a road surface names; the
   references to later layers move down by one. */
CORVEX_API int DN_DeleteLayer(int32_t index);
CORVEX_API int DN_DeleteObjectsOnLayer(int32_t view, int32_t layer);
/* Mode 1 subtracts the layer's world offset. */
CORVEX_API int DN_LayerXy2World(int32_t layer, int32_t mode, double x, double y, double *xOut,
                                double *yOut);
/* Mode 1 adds the layer's world offset. */
CORVEX_API int DN_LayerWorld2Xy(int32_t layer, int32_t mode, double x, double y, double *xOut,
                                double *yOut);
CORVEX_API int DN_GetLayerIsolate(int32_t *isolateOn, int32_t *isolatedLayer);
CORVEX_API int DN_SetLayerIsolate(int32_t isolateOn, int32_t isolatedLayer);
/* text: up to 127 characters (a buffer of 128). */
CORVEX_API int DN_GetLayerFilter(int32_t *value1, int32_t *value2, int32_t *value3,
                                 char *text);
CORVEX_API int DN_SetLayerFilter(int32_t value1, int32_t value2, int32_t value3,
                                 const char *text);
/* Selects the records of a view and layer that belong to groupRecord. */
CORVEX_API int DN_OverwriteLayerRef(int32_t view, int32_t layer, int32_t groupRecord,
                                    int32_t *count);
/* Layer lists: named byte arrays, one byte per layer; names of at most 16 characters. */
CORVEX_API int DN_NumLayerLists(int32_t *count);
CORVEX_API int DN_GetLayerListInfo(int32_t index, int32_t *size, char *name);
CORVEX_API int DN_SetLayerListName(int32_t index, const char *name);
/* index -1 for an unknown name. */
CORVEX_API int DN_GetLayerListIndex(const char *name, int32_t *index);
/* Copies at most size bytes. */
CORVEX_API int DN_GetLayerList(int32_t index, int32_t size, uint8_t *bytes);
/* Replaces the data of the list of that name, or adds a list. */
CORVEX_API int DN_SetLayerList(int32_t size, const char *name, const uint8_t *data);
CORVEX_API int DN_DeleteLayerList(int32_t index);

/* (end of layers and layer lists) */

/* ---- Linetypes and groups */

/* Linetype 0 is "SOLID"; the index 255 stands for "BYLAYER" and 32768 for no such
   linetype. Names hold at most 16 characters (17-byte buffers). */
CORVEX_API int DN_NumLinetypes(int32_t *count);
/* 255 for "BYLAYER", 32768 for an unknown name (both return 0). */
CORVEX_API int DN_GetLinetypeIndex(const char *name, int32_t *index);
/* "BYLAYER" for 255; -1 for an index outside the table. */
CORVEX_API int DN_GetLinetypeName(int32_t index, char *name);
/* Reads a linetype definition file (a bare file name, found on the engine's search path);
   the definitions read replace linetypes of the same name. */
CORVEX_API int DN_ReadLinetypeFile(const char *path, int32_t *added, int32_t *lines);
CORVEX_API int DN_LinetypeInUse(const char *name, int32_t *used);
/* An empty name (or the name of linetype 0) purges every unused linetype, a name that
   linetype alone when unused; references above a purged index move down by one. */
CORVEX_API int DN_PurgeLinetype(const char *name);
/* values: one per pattern element (its dash length, or a symbol's x). */
CORVEX_API int DN_GetLinetypeGeometry(int32_t index, double *values, double *patternLength,
                                      int32_t *elementCount);
CORVEX_API int DN_GetLinetypeInfo(int32_t index, double *patternLength, int32_t *kind,
                                  int32_t *maxRepeats, int32_t *elementCount, char *name);
/* which non-zero: the start symbol, 0: the end symbol; symbol -1 when none. */
CORVEX_API int DN_GetLinetypeSymbolInfo(int32_t index, int32_t which, double *x, double *y,
                                        double *length, int32_t *symbol);
/* Does nothing; always -1. */
CORVEX_API int DN_GetLinetypeNodeInfo(int32_t index, int32_t node, double *x, double *y,
                                      int32_t *symbol);
/* Group numbers 1..65535: the first unused one (1 when none is used), or the highest used
   plus one (0 beyond 65535). */
CORVEX_API int DN_FirstAvailableGroup(int32_t *n);
CORVEX_API int DN_NextAvailableGroup(int32_t *n);

/* (end of linetypes and groups) */

/* ---- Text styles */

/* Styles are referred to by index; style 0 cannot be deleted or made current. A style's
   flags is a value kept for the host; values 1 to 3 are the text kind and the horizontal
   and vertical justification (0, 1, 2) given to texts placed with it. Names hold up to 12
   characters (name buffers 13 bytes); font names up to 8. */
CORVEX_API int DN_GetNumStyles(int32_t *count);
CORVEX_API int DN_GetCurStyleIndex(int32_t *index);
/* Only 1 to count - 1; any other index changes nothing. */
CORVEX_API int DN_SetCurStyleIndex(int32_t index);
/* The lowest index of the name, case ignored; -1 when absent. */
CORVEX_API int DN_FindStyleIndex(const char *name, int32_t *index);
/* Appends a style (names may repeat); the height goes to every unit system. A font not yet
   in the project is loaded first: error 99 (reported) when its file cannot be found. */
CORVEX_API int DN_NewTextStyle(double height, double widthRatio, double slant, int32_t flags,
                               int32_t value1, int32_t value2, int32_t value3, const char *name,
                               const char *font, int32_t *index);
/* -1 unless 0 <= style < count; the height of the current unit system. */
CORVEX_API int DN_GetStyleInfo(int32_t style, double *height, double *widthRatio, double *slant,
                               int32_t *flags, int32_t *font, int32_t *value1, int32_t *value2,
                               int32_t *value3, char *name);
/* -1 unless 0 <= style < count; the height goes to the current unit system only. */
CORVEX_API int DN_SetStyleInfo(int32_t style, double height, double widthRatio, double slant,
                               int32_t flags, int32_t font, int32_t value1, int32_t value2,
                               int32_t value3, const char *name);
/* Later styles move down; references to later styles follow them, references to the
   deleted one move to the style before it. -1 (also in result) for style 0 or an index
   outside the table. */
CORVEX_API int DN_DeleteTextStyle(int32_t style, int32_t *result);

/* (end of text styles) */

/* ---- Project variables */

/* Named integers (type 1), doubles (2) and texts (3) kept with the project, in order of
   creation. Names of 1 to 19 characters, case ignored: every call turns the caller's name
   buffer to upper case. A longer or empty name is ignored by the adds and gives type 0.
   Adding a name that exists replaces its type and value in place. */
CORVEX_API int DN_AddIntProjVar(char *name, int32_t value);
CORVEX_API int DN_AddDblProjVar(char *name, double value);
/* Texts of at most 2999 characters; a longer text is refused with -1 and nothing changes. */
CORVEX_API int DN_AddStringProjVar(char *name, int32_t unused, const char *text);
/* The type (0 when absent); the value only when the type matches, else 0. */
CORVEX_API int DN_GetIntProjVar(char *name, int32_t *value, int32_t *type);
CORVEX_API int DN_GetDblProjVar(char *name, double *value, int32_t *type);
/* The buffer is emptied first; a text is cut to size - 1 characters. */
CORVEX_API int DN_GetStringProjVar(char *name, int32_t size, int32_t *type, char *buffer);
CORVEX_API int DN_DelProjVar(char *name, int32_t *type);
/* The variable after the named one (the first for an empty name): its name (20 bytes) and
   type; type 0 when there is none or the name is absent. */
CORVEX_API int DN_GetFollowingVar(char *name, char *following, int32_t *type);

/* (end of project variables) */

/* ---- Images, data types, user coordinate systems and unit labels */

/* Images: path (up to 255 characters), two values, a placement of four doubles, and extra
   values and texts (up to 255 and 63 characters). Texts too long for their field are
   refused with -1. */
CORVEX_API int DN_NumImages(int32_t *count);
CORVEX_API int DN_NewImage(double p0, double p1, double p2, double p3, int32_t info1,
                           int32_t info2, const char *path, int32_t *index);
CORVEX_API int DN_GetImageInfo(int32_t index, double *p0, double *p1, double *p2, double *p3,
                               int32_t *info1, int32_t *info2, char *path);
CORVEX_API int DN_SetImageInfo(double p0, double p1, double p2, double p3, int32_t index,
                               int32_t info1, int32_t info2, const char *path);
/* extraInfo: four values, extraInfo2: two. */
CORVEX_API int DN_GetExtraImageInfo(int32_t index, int32_t *extraInfo, char *extraText,
                                    int32_t *extraInfo2, char *extraText2);
CORVEX_API int DN_SetExtraImageInfo(int32_t index, const int32_t *extraInfo,
                                    const char *extraText, const int32_t *extraInfo2,
                                    const char *extraText2);
CORVEX_API int DN_DeleteImage(int32_t index);

/* Data types: plot colour and linetype of records by their group number (code). When a
   data type is active and not visible its records are not plotted; active and visible, a
   by-layer colour (0) or linetype (255) of its records plots as the data type's. */
/* -1 when a data type of that code exists. */
CORVEX_API int DN_AddDataType(int32_t code, int32_t colour, int32_t linetype, int32_t thirdByte,
                              int32_t visible, int32_t active, int32_t value);
CORVEX_API int DN_GetDataType(int32_t index, int32_t *code, int32_t *colour, int32_t *linetype,
                              int32_t *thirdByte, int32_t *visible, int32_t *active,
                              int32_t *value);
/* A valid index has every field replaced; any other index adds. */
CORVEX_API int DN_ModifyDataType(int32_t index, int32_t code, int32_t colour, int32_t linetype,
                                 int32_t thirdByte, int32_t visible, int32_t active,
                                 int32_t value);
CORVEX_API int DN_GetNumDataTypes(int32_t *count);

/* User coordinate systems: a name of up to 31 characters (longer names are cut; name
   buffers 32 bytes; unique with case ignored) and origin, x, y and z axes of three doubles
   each. The current one is -1 when none. */
CORVEX_API int DN_AddUCS(const char *name, const double *origin, const double *xAxis,
                         const double *yAxis, const double *zAxis);
/* Any index outside the table adds. */
CORVEX_API int DN_ModifyUCS(int32_t index, const char *name, const double *origin,
                            const double *xAxis, const double *yAxis, const double *zAxis);
CORVEX_API int DN_GetUCS(int32_t index, char *name, double *origin, double *xAxis,
                         double *yAxis, double *zAxis);
/* The current index follows its entry; it becomes -1 when that entry is deleted. */
CORVEX_API int DN_DeleteUCS(int32_t index);
CORVEX_API int DN_GetNumUCSs(int32_t *count);
/* Only 0 <= index < count; always 0. */
CORVEX_API int DN_SetCurrentUCS(int32_t index);
CORVEX_API int DN_GetCurrentUCS(int32_t *index);

/* The coordinate-system record: three texts of up to 80 characters, a code and a text of
   up to 255 (buffers 81 and 256 bytes). Longer texts are refused with -1. */
CORVEX_API int DN_GetCoordinateSystem(char *csText1, char *csText2, char *csText3,
                                      int32_t *csCode, char *csText4);
CORVEX_API int DN_PutCoordinateSystem(const char *csText1, const char *csText2,
                                      const char *csText3, int32_t csCode, const char *csText4);

/* Unit labels of a unit system (outside 0..2: the current one): five distance labels in a
   row of 10 bytes each (up to 9 characters), the area, large-area and volume labels (up to
   9), the offset format (29), side texts (9) and zero text (29). Longer texts are cut. */
CORVEX_API int DN_GetMeasureLabels(int32_t system, char *distanceLabels, char *areaLabel,
                                   char *largeAreaLabel, char *volumeLabel, char *offsetFormat,
                                   char *offsetLeftText, char *offsetRightText,
                                   char *offsetZeroText);
CORVEX_API int DN_SetMeasureLabels(int32_t system, const char *distanceLabels,
                                   const char *areaLabel, const char *largeAreaLabel,
                                   const char *volumeLabel, const char *offsetFormat,
                                   const char *offsetLeftText, const char *offsetRightText,
                                   const char *offsetZeroText);
/* Three temperature labels (codes 0..2) and nine pressure labels (codes 0..8) of 12 bytes
   each; a label of 12 characters has no terminator. */
CORVEX_API int DN_GetTemperatureLabels(int32_t unused, char *labels);
CORVEX_API int DN_SetTemperatureLabels(const char *labels);
CORVEX_API int DN_GetPressureLabels(int32_t unused, char *labels);
CORVEX_API int DN_SetPressureLabels(const char *labels);
/* Metres per foot (one value for all systems) and the large-area and volume factors of a
   unit system (outside 0..2: the current one). */
CORVEX_API int DN_GetConversionFactors(int32_t system, double *metresPerFoot,
                                       double *largeAreaFactor, double *volumeFactor);
CORVEX_API int DN_SetConversionFactors(int32_t system, double metresPerFoot,
                                       double largeAreaFactor, double volumeFactor);
/* The record table's capacities. */
CORVEX_API int DN_GetMaxObjects(int32_t *maxRec, int32_t *maxPt, int32_t *maxAlphaPt);

/* (end of images, data types, user coordinate systems and unit labels) */

/* (end of section) */


/* ==== Project life cycle, lock file, references and autosave ==== */

/* ---- Project life cycle */

/* The out lock state gets the lock states below ("Lock file"). Paths are at most 255
   characters. */
/* A fresh project from the prototype under the path (-1 with lock state 4 when a project
   of that path is open in this process). */
CORVEX_API int DN_NewProject(const char *path, int32_t *lockState);
/* Reads the project file. A busy project, or one locked by another user, is not read:
   -1 with the lock state, and the open project stays as it was. */
CORVEX_API int DN_ReadProject(const char *path, int32_t *lockState);
/* As DN_ReadProject, but a project locked by another user is read (lock state 4). */
CORVEX_API int DN_ReadProjectEx(const char *path, int32_t *lockState);
/* The file header; userName holds 32 bytes, typeCounts (optional) 11 values. -1 when the
   project is busy or its header cannot be read. */
CORVEX_API int DN_ReadProjectHeader(const char *path, int32_t *lockState, int32_t *dbVersion,
                                    int32_t *recordCount, int32_t *highestPoint,
                                    int32_t *highestAlpha, int32_t *saveCount,
                                    int32_t *createdTime, int32_t *savedTime,
                                    int32_t *appVersionMajor, int32_t *appVersionMinor,
                                    char *userName, int32_t *typeCounts);
/* Reads the project into the current slot (the nine middle arguments are unused); the lock
   is left as it was found. */
CORVEX_API int DN_ReadPartialProject(const char *path, int32_t unused1, int32_t unused2,
                                     int32_t unused3, int32_t unused4, int32_t unused5,
                                     int32_t unused6, int32_t unused7, int32_t unused8,
                                     int32_t unused9, int32_t *lockState);
/* Reads only the settings and tables of the file into the current slot. */
CORVEX_API int DN_ReadProjectSettings(const char *path, int32_t *lockState);
/* Mode 0 plain, 1 with unused blocks and fonts purged and the old file kept as ".~pr",
   2 as 0 without the lock checks (the dirty counter is then kept). A path other than the
   project's renames the project. The dirty counter becomes 0 after a successful write. */
CORVEX_API int DN_WriteProject(int32_t mode, const char *path, int32_t *lockState);
/* Renumbers the records without gaps (nothing when the second user setting is set). */
CORVEX_API int DN_CompressProject(void);
/* Closes the references and leaves a fresh project from the prototype. */
CORVEX_API int DN_CloseProject(void);
/* path holds 256 bytes, title 42. */
CORVEX_API int DN_GetProjectName(char *path);
CORVEX_API int DN_SetProjectName(const char *path);
CORVEX_API int DN_GetProjectTitle(char *title);
CORVEX_API int DN_SetProjectTitle(const char *title);
/* The active linear record (0 when none) and the value stored with it. */
CORVEX_API int DN_GetActiveRec(double *value, int32_t *record);
CORVEX_API int DN_SetActiveRec(double value, int32_t record);
/* First: non-zero keeps free record numbers unused; second: non-zero disables
   DN_CompressProject. */
CORVEX_API int DN_GetUserSettings(int32_t *first, int32_t *second);
CORVEX_API int DN_SetUserSettings(int32_t first, int32_t second);

/* (end of project life cycle) */

/* ---- Lock file */

/* Lock states: 1 open (no lock file), 2 the lock file cannot be written, 3 locked by this
   user on this machine, 4 locked by another user, 5 being read, 6 being written. The lock
   file (the project path with the extension "plk") names the user and machine of context
   items 0 and 2; it is advisory. */
/* The lock of a project: state 1, version 0 and empty texts without a lock file; user and
   machine hold 256 bytes. */
CORVEX_API int DN_GetLockInfo(const char *projectPath, int32_t *state, int32_t *version,
                              char *user, char *machine);

/* (end of lock file) */

/* ---- Reference projects and autosave */

/* The master (the transaction project) keeps a list of reference projects; its first entry
   stands for the master itself. Entries are handles valid while they are in the list.
   States: 1 not open, 2 open for reading, 3 open for editing. Results: 0 ok, 2 file not
   found, 3 failure, 5 save failed. A relative reference path is taken from the master's
   directory; only regular files are opened. */
typedef struct RefFileEntry RefFileEntry;

CORVEX_API int DN_RefFile_GetCount(int32_t *count);
/* Tag: at most 4 characters. */
CORVEX_API int DN_RefFile_Add(const char *path, const char *tag, RefFileEntry **entry);
/* A null entry gives only next (the first entry); path holds 256 bytes, tag 5. */
CORVEX_API int DN_RefFile_GetInfo(RefFileEntry *entry, int32_t *value1, int32_t *value2,
                                  int32_t *value3, int32_t *value4, int32_t *isCurrent,
                                  char *path, char *tag, int32_t *state, int32_t *result,
                                  RefFileEntry **next);
CORVEX_API int DN_RefFile_ModifyInfo(RefFileEntry *entry, int32_t value1, int32_t value2,
                                     int32_t value3, int32_t value4, const char *path,
                                     const char *tag);
CORVEX_API int DN_RefFile_Delete(RefFileEntry *entry);
/* Modes: 0 open for editing, 1 open for reading, 2 open every reference for reading,
   3 save, 4 save every reference open for editing, 5 close, 6 close every reference,
   7 make current (other: the previous current entry), 8 the current entry, 9 the dirty
   counter, 10 the master entry, 11 make current with notification. */
CORVEX_API int DN_RefFileStatus(RefFileEntry *entry, int32_t mode, int32_t *result,
                                RefFileEntry **other);
/* Autosave results: 0 ok, 1 no directory, 2 no master project (recovery), 3 no master
   entry, 4 read failed, 5 write failed, 6 no copy name free. */
CORVEX_API int DN_AutoSave_SaveProject(const char *directory, int32_t *result);
CORVEX_API int DN_AutoSave_RecoverProject(const char *directory, int32_t *result);
CORVEX_API int DN_AutoSave_DeleteProject(const char *directory, int32_t *result);

/* (end of reference projects and autosave) */

/* ---- Copying the selection between open projects */

/* Copies the selected records of the source project into the destination (reference
   entries; null: the master project) with the points, layers, linetypes, fonts, styles,
   layer lists, attributes and block definitions they use; the copies carry SELECT2. A
   point of the same number and coordinates is shared, a clashing number renumbered, an
   existing alphanumeric name reused. Records on locked destination layers are skipped, and
   so are sets and tables whose points were. -1 with the code reported on a failure; what
   was copied stays. The current project is unchanged. */
CORVEX_API int DN_RefFile_CopySelection(const RefFileEntry *source,
                                        const RefFileEntry *destination);

/* (end of copying between projects) */

/* (end of section) */


/* ==== Formatting and parsing ==== */

/* Texts in the project's units and notations, written into the caller's buffer (which
   must hold the result). Lengths are in project units; angles in radians (directions
   counter-clockwise from +x, zenith angles by the factor alone). Styles: -1 the data-entry
   form that the parse exports read back, others display forms. Precision 98 takes the
   project's decimals, 99 its precision tables; bearing mode and vertical mode 99 the
   project's. None of these reports to the error callback or changes the project. */
#define DN_DEFAULT_NDEC 98
#define DN_TABLE_NDEC 99
#define DN_DEFAULT_MODE 99

CORVEX_API int DN_FormatAngle(double angle, int32_t style, int32_t precision, char *text);
/* Bearing modes: 0 quadrant bearings, 1 azimuths from north, 2 azimuths from south. */
CORVEX_API int DN_FormatBearing(double direction, int32_t style, int32_t precision,
                                int32_t mode, char *text);
/* Modes are the vertical format kinds (1 horizon angle ... 11 zenith angle) or their code
   letters; 0 or 99 the project's. */
CORVEX_API int DN_FormatVertical(double zenith, double distance, int32_t style, int32_t mode,
                                 int32_t distanceKind, int32_t precision, char *text);
/* Kinds 12 horizontal, 13 slope: the distance is reduced by the zenith when they differ. */
CORVEX_API int DN_FormatDistance(double distance, double zenith, int32_t style,
                                 int32_t givenKind, int32_t wantedKind, int32_t precision,
                                 char *text);
/* The station of a length along an alignment (-1 none); "*" for the unset length. */
CORVEX_API int DN_FormatStation(double length, int32_t alignment, int32_t plain, char *text);
CORVEX_API int DN_FormatOffset(double offset, int32_t style, char *text);
/* "*" for an unset elevation. */
CORVEX_API int DN_FormatElevation(double elevation, char *text);
/* A point relative to a reference in a view, by a distance kind and a vertical kind. */
CORVEX_API int DN_FormatCoordinates(double refX, double refY, double x, double y, double z,
                                    int32_t view, int32_t distanceKind, int32_t verticalKind,
                                    char *text);
/* Unit -1: the project's. -1 when nothing was written. */
CORVEX_API int DN_FormatTemperature(double celsius, int32_t style, int32_t unit,
                                    int32_t precision, char *text);
CORVEX_API int DN_FormatPressure(double hectopascals, int32_t style, int32_t unit,
                                 int32_t precision, char *text);

/* Parsing: the same notations read back, widened with arithmetic without precedence
   ("+", "-", "/", "X" to multiply, groups), code letters that name a value's kind and point
   pairs ("12*13") that take a value from two points. The parse exports upper-case the
   caller's text in place (the buffer must be writable). Arguments named reserved are
   ignored; pass 0. */
/* A point number or the name of an alphanumeric point. 0 read, else -1. */
CORVEX_API int DN_ParsePtNum(const char *text, int32_t *number);
/* A point relative to a reference in a view (point number, "@dx, @dy", "x, y[, z]" or, in
   own-scale views, a distance part and a vertical part). x, y, z start unset (-9.99e29).
   0, or -1. */
CORVEX_API int DN_ParseCoordinates(double refX, double refY, int32_t distanceKind,
                                   int32_t verticalKind, int32_t view, int32_t reserved,
                                   char *text, double *x, double *y, double *z,
                                   int32_t *record, int32_t *point, int32_t *distanceKindOut,
                                   int32_t *verticalKindOut);
/* Notation 0 or 99 the project's; 1 separated, 2 packed DDDMMSS.s, 3 dotted D.MMSSs,
   4 decimal degrees, 5 grads, 6 mils. A plain angle in radians and the kind of the text's
   direction code (14..23, 0 none). 0, or -1. */
CORVEX_API int DN_ParseAngle(int32_t notation, int32_t reserved, char *text, double *angle,
                             int32_t *kind);
/* A direction (radians counter-clockwise from +x); angles and deflections left and right
   turn from the reference direction. -1 with the error flag set. */
CORVEX_API int DN_ParseBearing(double reference, int32_t defaultKind, int32_t reserved,
                               char *text, double *direction, int32_t *kind, int32_t *error);
/* A zenith angle in radians; the default kind a number or a code letter, 0 or 99 the
   project's. 0, or -1. */
CORVEX_API int DN_ParseVertical(double distance, int32_t distanceKind, int32_t reserved,
                                int32_t defaultKind, char *text, double *zenith,
                                int32_t *kind);
CORVEX_API int DN_ParseDistance(int32_t defaultKind, int32_t reserved, char *text,
                                double *distance, int32_t *kind);
/* The length along an alignment of a station ("12.5:2" in equation zone 2). Always 0; a
   text that does not read gives 0. */
CORVEX_API int DN_ParseStation(int32_t alignment, int32_t defaultKind, int32_t reserved,
                               char *text, double *length, int32_t *kind);
/* Always 0; a text that does not read gives 0. */
CORVEX_API int DN_ParseOffset(int32_t defaultKind, int32_t reserved, char *text,
                              double *offset, int32_t *kind);
/* "@d" relative to the reference, "*" unset, a number, or a slope over the distance. */
CORVEX_API int DN_ParseElevation(double reference, double distance, int32_t reserved,
                                 char *text, double *elevation);
/* Unit -1: the project's; the text's own unit letter or word wins. 0, or -1. */
CORVEX_API int DN_ParseTemperature(int32_t unit, int32_t reserved, char *text,
                                   double *celsius, int32_t *unitOut);
CORVEX_API int DN_ParsePressure(int32_t unit, int32_t reserved, char *text,
                                double *hectopascals, int32_t *unitOut);

/* (end of section) */


/* ==== Geometry and COGO ==== */

/* Wendrel polylines (wendrel.h). Headers handed out by DN_NewWendrel, DN_ComputeWendrelRec,
   DN_OffsetWendrel, DN_CopyWendrel and DN_ComputeWendrelAtCp belong to the caller, who frees
   them only with DN_DeleteWendrel. Arrays of headers from DN_WendrelClipWendrel are read with
   DN_GetWendrel and freed with DN_FreeWendrels. Points are x, y, z triples. */
struct Wendrel;
struct WendrelNode;

/* Called after a point of a Wendrel node was moved to the node's coordinates. */
typedef void (*DN_PointMovedCallback)(int32_t point, double x, double y, double z);

/* ---- Elevations of the selected points by a grade from a reference. grade: a zenith angle
   (the elevation changes by the horizontal distance over its tangent); -1 when its tangent
   is 0 (a grade of 0 or pi). mode 7: elevation + grade as a height; mode 8 (or grade
   -9.99e29): unset. filter 0 all, 1 only points above the new elevation, 2 only below. */
CORVEX_API int DN_ModElevByPoint(double x, double y, double elevation, double grade,
                                 int32_t filter, int32_t mode, int32_t *count);
CORVEX_API int DN_ModElevByPlane(double x, double y, double elevation, double direction,
                                 double grade, int32_t filter, int32_t mode, int32_t *count);
CORVEX_API int DN_ModElevOnSet(double x, double y, double elevation, double grade,
                               int32_t setRecord, int32_t filter, int32_t mode, int32_t *count);

/* ---- Building and reading Wendrels */
CORVEX_API int DN_NewWendrel(struct Wendrel **out);
CORVEX_API int DN_AddLine2Wendrel(struct Wendrel *w, int32_t startIndex, int32_t endIndex,
                                  double sx, double sy, double sz, double ex, double ey,
                                  double ez);
CORVEX_API int DN_AddArc2Wendrel(struct Wendrel *w, int32_t direction, int32_t startIndex,
                                 int32_t curveId, int32_t endIndex, double sx, double sy,
                                 double sz, double cx, double cy, double cz, double ex,
                                 double ey, double ez, double radius);
CORVEX_API int DN_InsertArcWendrel(double cdx, double cdy, double cdz, double edx, double edy,
                                   double edz, struct Wendrel *w, struct WendrelNode *node,
                                   int32_t direction, int32_t runFlag, int32_t attr1,
                                   int32_t attr2, int32_t attr3, int32_t curveId,
                                   int32_t index, int32_t spare, const char *text,
                                   struct WendrelNode **result);
CORVEX_API int DN_AddParabola2Wendrel(double sx, double sy, double sz, double px, double py,
                                      double pz, double ex, double ey, double ez,
                                      double length1, double length2, struct Wendrel *w,
                                      int32_t index);
/* The Wendrel of a pline or set record, stationed from its begin station when asked and
   extended at both ends by hidden tangents when extension > 0. */
CORVEX_API int DN_ComputeWendrelRec(int32_t record, int32_t withStations, double extension,
                                    double *beginStation, double *endStation,
                                    struct Wendrel **out);
CORVEX_API int DN_StationWendrel(double beginStation, struct Wendrel *w, double *endStation);
CORVEX_API int DN_StationWendrelRec(int32_t record, struct Wendrel *w, int32_t *error,
                                    double *beginStation, double *endStation);
CORVEX_API int DN_DeleteWendrel(struct Wendrel *w);
/* where: 1 inside, 0 on the boundary, -1 outside. */
CORVEX_API int DN_PointInWendrel(struct Wendrel *w, double x, double y, int32_t *where);
CORVEX_API int DN_AreaOfWendrel(struct Wendrel *w, double *area, double *centreX,
                                double *centreY, int32_t *clockwise);
CORVEX_API int DN_OffsetWendrel(struct Wendrel *w, double offset, struct Wendrel **out);
CORVEX_API int DN_ExtendWendrel(struct Wendrel *w, double length);
/* chordCounts: one entry per segment class (8 entries). */
CORVEX_API int DN_LinearizeWendrel(const int32_t *chordCounts, int32_t maximumChords,
                                   struct Wendrel *w);
/* params: 7 curve parameters of the control point, in and out. */
CORVEX_API int DN_ComputeWendrelAtCp(double *params, int32_t record, int32_t controlPoint,
                                     int32_t curveOnly, struct Wendrel **out);
/* Pline (3) or set (5) records and their points from a copy of w; record: the last made. */
CORVEX_API int DN_WendrelToRec(struct Wendrel *w, int32_t alwaysNewPoints,
                               DN_PointMovedCallback moved, int32_t explodeMode,
                               int32_t templateRecord, int32_t replace, int32_t targetType,
                               int32_t view, int32_t layer, int32_t colour, int32_t linetype,
                               int32_t *record);
CORVEX_API int DN_LocatePointFromWendrel(struct Wendrel *w, double x, double y,
                                         struct WendrelNode **node, double *foot,
                                         double *parameter, double *station, double *offset);
CORVEX_API int DN_LocateXWendrel(double x, double y, struct Wendrel *w, double *yOut,
                                 double *zOut, struct WendrelNode **node, int32_t *onLine);
CORVEX_API int DN_OverlappingWendrel(struct Wendrel *w, struct WendrelNode **node1,
                                     struct WendrelNode **node2, int32_t *found);
CORVEX_API int DN_LocateStationOnWendrel(struct Wendrel *w, double station,
                                         struct WendrelNode **node, double *point,
                                         double *parameter, double *normalX, double *normalY);
CORVEX_API int DN_BreakWendrelAtStation(struct Wendrel *w, double station,
                                        struct WendrelNode **node);
CORVEX_API int DN_PointBreakWendrel(struct Wendrel *w, double x, double y,
                                    struct WendrelNode **node, double *breakPoint);
CORVEX_API int DN_WendrelHead(struct Wendrel *w, struct WendrelNode **first,
                              struct WendrelNode **last);
/* Of the segment starting at the node: class, direction + 1, visible, break mark. */
CORVEX_API int DN_WendrelNode(struct WendrelNode *node, int32_t *segmentClass,
                              int32_t *directionCode, int32_t *visible, int32_t *breakMark,
                              int32_t *index, int32_t *secondCode, struct WendrelNode **previous,
                              struct WendrelNode **next, double *x, double *y, double *z,
                              double *station);
/* Without a node: the extents (min x, min y in start; max x, max y in end) and nothing else. */
CORVEX_API int DN_WendrelSegment(struct Wendrel *w, struct WendrelNode *node,
                                 int32_t *startCode, int32_t *bodyCode, int32_t *endCode,
                                 double *start, double *curvePoint, double *end,
                                 double *startStation, double *curveLength, double *value1,
                                 double *value2, int32_t *segmentClass, int32_t *direction,
                                 int32_t *startIndex, int32_t *curveId, int32_t *endIndex);
CORVEX_API int DN_FormSegmentWendrel(double px, double py, double pz, double value1,
                                     double value2, double length, struct Wendrel *w,
                                     struct WendrelNode *node, int32_t segmentClass,
                                     int32_t direction, int32_t curveId);
/* result: a header of the caller's, initialised here. */
CORVEX_API int DN_WendrelXWendrel(struct Wendrel *w1, struct Wendrel *w2,
                                  struct Wendrel *result);
CORVEX_API int DN_WendrelClipWendrel(struct Wendrel *boundary, struct Wendrel *w,
                                     struct Wendrel **pieces, int32_t *pieceCount);
CORVEX_API int DN_ClosestWendrelXWendrel(double x, double y, struct Wendrel *w1,
                                         struct Wendrel *w2, double *parameter1,
                                         double *parameter2, double *xOut, double *yOut,
                                         struct WendrelNode **node1, struct WendrelNode **node2,
                                         int32_t *found);
CORVEX_API int DN_PointOnWendrel(struct Wendrel *w, struct WendrelNode *node, double parameter,
                                 double *x, double *y, double *z, double *tangentX,
                                 double *tangentY);
CORVEX_API int DN_HideWendrel(struct Wendrel *boundary, struct Wendrel *w, int32_t side,
                              int32_t *changed, int32_t *broken);
/* Element i of an array from DN_WendrelClipWendrel; -1 for an index outside the array or an
   array the engine did not hand out. */
CORVEX_API int DN_GetWendrel(struct Wendrel *array, int32_t i, struct Wendrel **out);
CORVEX_API int DN_CopyWendrel(struct Wendrel *w, struct Wendrel **out);
CORVEX_API int DN_JoinWendrel(struct Wendrel *w1, struct Wendrel *w2);
CORVEX_API int DN_DeleteNodeWendrel(struct Wendrel *w, struct WendrelNode *node);
CORVEX_API int DN_GetHeaderWendrel(struct Wendrel *w, double *minX, double *minY, double *maxX,
                                   double *maxY, double *curveDefinition, int32_t *modified,
                                   int32_t *nodeCount, int32_t *attr1, int32_t *attr2,
                                   int32_t *index, int32_t *attr3);
CORVEX_API int DN_PutHeaderWendrel(struct Wendrel *w, double curveDefinition, int32_t modified,
                                   int32_t attr1, int32_t attr2, int32_t index, int32_t attr3);
CORVEX_API int DN_GetWendrelNode(struct Wendrel *w, int32_t position, struct WendrelNode **out);
CORVEX_API int DN_GetWendrelNodeIndex(struct Wendrel *w, struct WendrelNode *node,
                                      int32_t *position);
/* text: at least 81 bytes, or null. */
CORVEX_API int DN_GetPointWendrel(struct Wendrel *w, struct WendrelNode *node, int32_t spare,
                                  double *x, double *y, double *z, int32_t *visible,
                                  int32_t *attr1, int32_t *attr2, int32_t *attr3, int32_t *index,
                                  int32_t *secondCode, char *text);
CORVEX_API int DN_GetLineWendrel(struct Wendrel *w, struct WendrelNode *node, int32_t textSize,
                                 double *sx, double *sy, double *sz, double *ex, double *ey,
                                 double *ez, double *dx, double *dy, double *dz,
                                 int32_t *visible, int32_t *attr1, int32_t *attr2,
                                 int32_t *attr3, char *text);
CORVEX_API int DN_FindCurveWendrel(struct Wendrel *w, int32_t n, struct WendrelNode **firstNode,
                                   struct WendrelNode **lastNode);

/* ---- Editing Wendrels */
CORVEX_API int DN_InsertPointWendrel(double x, double y, double z, struct Wendrel *w,
                                     struct WendrelNode *node, int32_t visible, int32_t attr1,
                                     int32_t attr2, int32_t attr3, int32_t index, int32_t spare,
                                     const char *text, struct WendrelNode **newNode,
                                     int32_t *error);
CORVEX_API int DN_InsertLineWendrel(double dx, double dy, double dz, struct Wendrel *w,
                                    struct WendrelNode *node, int32_t runFlag, int32_t visible,
                                    int32_t attr1, int32_t attr2, int32_t attr3, int32_t index,
                                    int32_t spare, const char *text,
                                    struct WendrelNode **newNode, int32_t *error);
CORVEX_API int DN_EditPointWendrel(double x, double y, double z, struct Wendrel *w,
                                   struct WendrelNode *node, int32_t visible, int32_t attr1,
                                   int32_t attr2, int32_t attr3, int32_t index,
                                   int32_t secondCode, int32_t spare, const char *text,
                                   int32_t *error);
CORVEX_API int DN_EditLineWendrel(double dx, double dy, double dz, struct Wendrel *w,
                                  struct WendrelNode *node, int32_t runFlag, int32_t visible,
                                  int32_t attr1, int32_t attr2, int32_t attr3);
CORVEX_API int DN_DeletePointWendrel(struct Wendrel *w, struct WendrelNode *node);
CORVEX_API int DN_DeleteLineWendrel(struct Wendrel *w, struct WendrelNode *node1,
                                    struct WendrelNode *node2, int32_t runFlag);
CORVEX_API int DN_FreeWendrels(struct Wendrel *array, int32_t count);
CORVEX_API int DN_ReverseWendrel(struct Wendrel *w);
CORVEX_API int DN_IsWendrelClosed(struct Wendrel *w, int32_t *closed);
/* angle: radians counter-clockwise. */
CORVEX_API int DN_WendrelPropagateChange(double dx, double dy, double angle, struct Wendrel *w,
                                         struct WendrelNode *node);

/* ---- Coordinate geometry. Directions in radians counter-clockwise from +x. */
/* Direction (in (-3pi/2, pi/2]) and plan distance from the first point to the second. */
CORVEX_API int DN_Inverse(double x1, double y1, double x2, double y2, double *direction,
                          double *distance);
/* zenith in radians (-2pi when an elevation is unset: code 12 and the plan distance; else
   code 13 and the slope distance). */
CORVEX_API int DN_Inverse3d(double x1, double y1, double z1, double x2, double y2, double z2,
                            double *direction, double *zenith, double *distance, int32_t *code);
CORVEX_API int DN_Traverse(double x, double y, double direction, double distance, double *xOut,
                           double *yOut);
/* code 12: the distance is horizontal, else slope. */
CORVEX_API int DN_Traverse3d(double x, double y, double z, double direction, double distance,
                             double zenith, int32_t code, double *xOut, double *yOut,
                             double *zOut);
/* theta in radians. */
CORVEX_API int DN_ParametersOfSpiral(double definition, double radius1, double radius2,
                                     double length, double *theta, double *x, double *y,
                                     double *longTangent, double *shortTangent, double *shift,
                                     double *k);
/* elements: R, L, theta (radians), A, LC, LT, ST; known: one flag per element. */
CORVEX_API int DN_SpiralSolution(double definition, const int32_t *known,
                                 const double *elements, double *radius, double *length);
CORVEX_API int DN_ThreePtCurveRp(double x1, double y1, double x2, double y2, double x3,
                                 double y3, double *centreX, double *centreY);
CORVEX_API int DN_TwoPointOneLineRp(double x1, double y1, double direction, double x2,
                                    double y2, double *centreX, double *centreY);
/* direction +1 clockwise, -1 counter-clockwise; failed 1 when the arc has no PI. */
CORVEX_API int DN_PiOfArc(double startX, double startY, double centreX, double centreY,
                          double endX, double endY, int32_t direction, double *x, double *y,
                          int32_t *failed);
/* The tangent point on the first circle of the common tangent nearest (*x, *y). */
CORVEX_API int DN_ClosestTangentToCurve(double centre1X, double centre1Y, double radius1,
                                        double centre2X, double centre2Y, double radius2,
                                        double *x, double *y, int32_t mode);
/* elements: R, C, L, delta (radians), T, M, E; known: one flag per element. */
CORVEX_API int DN_CurveSolution(const double *elements, const int32_t *known, double *radius,
                                double *delta);
/* plane: four doubles a, b, c, d of ax + by + cz + d = 0, freed with DN_DeletePlane. */
CORVEX_API int DN_GetPlane(double x1, double y1, double z1, double x2, double y2, double z2,
                           double x3, double y3, double z3, double **plane);
CORVEX_API int DN_GetElevOnPlane(double x, double y, const double *plane, double *elevation);
CORVEX_API int DN_DeletePlane(double *plane);

/* (end of section) */


/* ==== Search and selection ==== */

/* A selection is one bit per record: state 0 is the record's SELECT bit, 9 its SELECT2 bit,
   1 to 8 are bits of a caller's bitmap (a 32-bit size S, then one byte per record: record
   r at byte offset 4 + r, bit state - 1). A bitmap is made for the current record count N
   with S = N + 10 and covers only records 1..S. States 0 and 9 need no bitmap.
   Every criterion computes one value per record and merges it into one state with `op`:
   0 and, 1 or, 2 xor, 3 copy, 4 not (the old bit inverted). Masks: 0 the project's search
   kinds, 2 points, 4 BL, 8 plines, 16 texts, 32 sets, 128 tables, 512 dynaviews, 1024
   blocks, -1 all. All give -1 only without a project (or as stated). */
typedef struct SelectBitmap SelectBitmap;
/* Answers non-zero for the record offered (its layer, type and colour). */
typedef int (*DN_SearchRecsProc)(int layer, int type, int colour);

/* A bitmap for the current record count; null when memory runs out (result 0). */
CORVEX_API int DN_InitSelectFlags(SelectBitmap **bitmap);
CORVEX_API int DN_FreeSelectFlags(SelectBitmap *bitmap);
CORVEX_API int DN_SelectFlag(int32_t record, SelectBitmap *bitmap, int32_t op, int32_t state,
                             int32_t value);
/* destination = op of (source 1, source 2) for every record; records beyond the bitmap lose
   their SELECT (destination 0) or SELECT2 (destination 9) bit. */
CORVEX_API int DN_SelectFlagOp(SelectBitmap *bitmap, int32_t op, int32_t source1,
                               int32_t source2, int32_t destination);
CORVEX_API int DN_SelectFlagCount(SelectBitmap *bitmap, int32_t state, int32_t *count);
CORVEX_API int DN_SelectByRec(int32_t record, SelectBitmap *bitmap, int32_t op, int32_t state);
/* Window (strictly inside) or crossing selection; the corners in any order. */
CORVEX_API int DN_SelectByWindow(double x1, double y1, double x2, double y2, int32_t view,
                                 int32_t mask, SelectBitmap *bitmap, int32_t op, int32_t state,
                                 int32_t crossing);
/* Records not on locked or frozen layers. */
CORVEX_API int DN_SelectByModIntent(int32_t ignored, SelectBitmap *bitmap, int32_t op,
                                    int32_t state);
CORVEX_API int DN_SelectByPrevious(int32_t view, SelectBitmap *bitmap, int32_t op,
                                   int32_t state);
CORVEX_API int DN_SelectByNearLine(double distance, int32_t line, int32_t mask,
                                   SelectBitmap *bitmap, int32_t op, int32_t state);
/* The points of a BL or set (with a bitmap, state 8 is used as scratch). */
CORVEX_API int DN_SelectByOfLine(int32_t line, SelectBitmap *bitmap, int32_t op, int32_t state);
CORVEX_API int DN_SelectByInsideRec(int32_t boundary, int32_t mask, SelectBitmap *bitmap,
                                    int32_t op, int32_t state);
CORVEX_API int DN_SelectByInsideCircle(double x, double y, double radius, int32_t view,
                                       int32_t mask, SelectBitmap *bitmap, int32_t op,
                                       int32_t state);
/* '*' and '?' wildcards; backslash escapes are decoded in place. */
CORVEX_API int DN_SelectByName(char *pattern, int32_t mask, SelectBitmap *bitmap, int32_t op,
                               int32_t state);
/* One pass per colour from first to last, each merged with op. */
CORVEX_API int DN_SelectByColor(int32_t first, int32_t last, int32_t mask,
                                SelectBitmap *bitmap, int32_t op, int32_t state);
CORVEX_API int DN_SelectByRefer(int32_t record, int32_t mask, SelectBitmap *bitmap, int32_t op,
                                int32_t state);
CORVEX_API int DN_SelectByGroup(int32_t group, int32_t mask, SelectBitmap *bitmap, int32_t op,
                                int32_t state);
CORVEX_API int DN_SelectByAttrIndex(int32_t definition, int32_t mask, SelectBitmap *bitmap,
                                    int32_t op, int32_t state);
CORVEX_API int DN_SelectByLtype(int32_t mask, SelectBitmap *bitmap, int32_t op, int32_t state,
                                const char *name);
/* "z", "!z", "<z", ">z", "low,high", "*" (no elevation); the operator characters of the
   text are blanked in place. */
CORVEX_API int DN_SelectByElevation(char *condition, int32_t mask, SelectBitmap *bitmap,
                                    int32_t op, int32_t state);
/* The pattern is upper-cased in place. */
CORVEX_API int DN_SelectByLayer(char *pattern, int32_t mask, SelectBitmap *bitmap, int32_t op,
                                int32_t state);
CORVEX_API int DN_SelectByView(int32_t view, int32_t mask, SelectBitmap *bitmap, int32_t op,
                               int32_t state);
/* type: a record type code 1 to 10, not a mask. */
CORVEX_API int DN_SelectByType(int32_t type, SelectBitmap *bitmap, int32_t op, int32_t state);
CORVEX_API int DN_SelectByPnRange(int32_t first, int32_t last, SelectBitmap *bitmap, int32_t op,
                                  int32_t state);
/* count vertices (x, y, z), three per face, face normals pointing outwards. */
CORVEX_API int DN_SelectByInsideConvexPolyhedron(int32_t ignored, SelectBitmap *bitmap,
                                                 int32_t op, int32_t state, int32_t count,
                                                 const double *vertices);
/* Offers the records after *position to the callback; 0 with *position the record it took,
   -1 when none. The callback may call exports again. */
CORVEX_API int DN_SearchRecs(DN_SearchRecsProc callback, int32_t *position);
/* The next record from start (included) with the state set; 0 found, -1 none (record 0). */
CORVEX_API int DN_Search4SelectRec(const SelectBitmap *bitmap, int32_t state, int32_t start,
                                   int32_t forward, int32_t *record);
/* Flag-word operation on records from..to (the FLAG_ codes). */
CORVEX_API int DN_ChangeRecStatus(int32_t code, int32_t from, int32_t to);
/* The record under a pick position: kind 1 point or vertex, 2 chord, 3 curve, 4 spiral,
   5 spline chord, 6 vertical curve, 7 Overhauser span; span the vertex or span number;
   project the reference-file entry of the project hit (mask bit 30 searches the open
   reference projects too). */
CORVEX_API int DN_SearchObject(double x, double y, double z, double halfX, double halfY,
                               int32_t state, int32_t mask, int32_t plineKind, int32_t view,
                               int32_t excludeLocked, const SelectBitmap *bitmap,
                               int32_t wholeDrawing, double *outX, double *outY, double *outZ,
                               int32_t *record, int32_t *span, int32_t *kind,
                               RefFileEntry **project);

/* (end of section) */


/* ==== Edit commands and record areas ==== */

/* The commands work on the records with SELECT (state 0) and mark what they make with
   SELECT2 (state 9); records on locked or frozen layers are skipped with message 160.
   Errors go to the host's error callback with the source tag "dn_utl". A negative layer
   means none: copies and conversions then keep each original's layer. */

/* Mirrors the selection about the line through the two points (z ignored): in place, or
   as copies (which carry SELECT2). 0, or -1 (with the code reported when one was raised). */
CORVEX_API int DN_MirrorSelect(double x1, double y1, double z1, double x2, double y2, double z2,
                               int32_t spare, int32_t inPlace);
/* Stores the current transform, shared by every project: kind 1 translate (dx, dy, dz), 2
   scale in plan (sx, sy about cx, cy), 3 rotate (radians counter-clockwise about cx, cy),
   4 scale in plan and elevation (sz about elevation z0). flag has no effect. 0. */
CORVEX_API int DN_SetTransform(int32_t flag, int32_t kind, double dx, double dy, double dz,
                               double cx, double cy, double z0, double sx, double sy, double sz,
                               double rotation);
/* Applies the current transform to the selection (which 128: SELECT2); null elevations
   stay null, points with raw-data flags keep their place; reports. */
CORVEX_API int DN_TransformSelect(int32_t which);
/* Copies the selection with the points of its sets; the copies carry SELECT2 and sets
   copied with their points name the copies. Reports; -1 for a locked layer. */
CORVEX_API int DN_CopySelectObjects(int32_t layer, int32_t spare);
/* The SELECT2 records of types BL, pline, text and set are the boundaries: side 0 breaks
   the selection at them, 1 clips away what lies inside, -1 what lies outside; reports. */
CORVEX_API int DN_ChangeClip(int32_t side);
/* Converts a pline (3) or set (5) into the other type (record 0: every selected one);
   reports. */
CORVEX_API int DN_ConvertRec(int32_t record, int32_t targetType, int32_t deleteOriginal,
                             int32_t reusePoints, int32_t layer);
/* Area (absolute), length and centroid of a BL, pline or set; reports; -1 when the record
   has no area or the area cannot be worked out. */
CORVEX_API int DN_RecArea(int32_t record, double *length, double *area, double *centroidX,
                          double *centroidY);
/* Explodes a record (0: every selected one) into plain records on the layer; reports; -1
   for a locked layer or a refused record. */
CORVEX_API int DN_ExplodeRec(int32_t record, int32_t deleteOriginal, int32_t layer);

/* Changes of every selected record (nothing reported). code: 1 colour (0-256), 2 linetype
   (BL, plines, sets), 8 group word (0..N; not points), 16 group number (0-65535), 444
   nothing, 1024 layer, 65536 view (value modulo 8), 524288 record flag (points, plines;
   value modulo 2). -1 for an unknown code or a bad value, nothing changed. */
CORVEX_API int DN_ChangeSelectProperties(int32_t code, int32_t value);
/* Texts take the name as their string, block inserts as their block name, other records
   as their name. */
CORVEX_API int DN_ChangeSelectName(int32_t ignored, const char *name);
/* *same = 1 when each selected elevation lies within 0.0001 of the one before. */
CORVEX_API int DN_CheckSelectElev(int32_t *same);
/* Sets the elevation (relative: adds z to a set elevation). */
CORVEX_API int DN_ChangeSelectElev(double z, int32_t relative);

/* (end of section) */


/* ==== Subdivision lots ==== */

/* A lot layout and its history of lots: made by DN_PredAreaInit, passed back on every lot
   call, freed by DN_PredAreaDel. Messages of failed lots go to the host's message callback
   with code -1; DN_PredAreaBndry reports its code with the source tag "dn_utl". */
typedef struct LotLayout LotLayout;
typedef struct LotHistory LotHistory;

/* A new layout and history; -1 when memory runs out. */
CORVEX_API int DN_PredAreaInit(LotLayout **layout, LotHistory **history);
/* Frees both (either may be null) and deletes the layout's working boundary set. 0. */
CORVEX_API int DN_PredAreaDel(LotLayout *layout, LotHistory *history);
/* Builds (first call: from the frontage set's segment and the boundary set's segment) or
   extends the working boundary with the boundary set walked towards the pick point. -1
   when it cannot be made (the working boundary unchanged); *error holds a record code. */
CORVEX_API int DN_PredAreaBndry(double pickX, double pickY, LotLayout *layout,
                                int32_t frontageSet, int32_t frontageSegment,
                                int32_t boundarySet, int32_t boundarySegment, int32_t layer,
                                int32_t view, int32_t *error);
/* One lot request: mode 1 a lot at (x, y) with its side line at the bearing (radians
   counter-clockwise from +x), 2 as 3 with only area and frontage counted, 3 a lot at (x, y),
   4 count further lots (countOut: the number made), 5 a lot whose side line turns about the
   frontage corner nearest (x2, y2), 6 removes the last count lots. The six outputs get the
   last lot's area, frontage width and widths at the front setback, building depth, rear
   setback and rear. 0 unless the layer is locked; *error is 0 when the request succeeded. */
CORVEX_API int DN_PredArea(double x, double y, double x2, double y2, double bearing,
                           LotLayout *layout, LotHistory *history, int32_t mode, int32_t layer,
                           int32_t view, int32_t spare1, int32_t spare2, int32_t count,
                           double *area, double *frontageWidth, double *widthAtFrontSetback,
                           double *widthAtBuildingDepth, double *widthAtRearSetback,
                           double *widthAtRear, int32_t *countOut, int32_t *error);
/* The lot defaults: lot area, minimum frontage, minimum rear width, curve radius limit,
   front setback and minimum width for straight, large-radius and small-radius frontage, rear
   setback, minimum building width, building depth, square side lines, setback output ('P'
   plines, 'S' sets) and draw the new line only. */
CORVEX_API int DN_GetPredAreaDef(double *lotArea, double *minFrontage, double *minRearWidth,
                                 double *curveRadiusLimit, double *frontSetbackStraight,
                                 double *minWidthStraight, double *frontSetbackLargeCurve,
                                 double *minWidthLargeCurve, double *frontSetbackSmallCurve,
                                 double *minWidthSmallCurve, double *rearSetback,
                                 double *minBuildingWidth, double *buildingDepth,
                                 int32_t *squareSideLines, int32_t *setbackOutput,
                                 int32_t *drawNewLineOnly);
CORVEX_API int DN_SetPredAreaDef(double lotArea, double minFrontage, double minRearWidth,
                                 double curveRadiusLimit, double frontSetbackStraight,
                                 double minWidthStraight, double frontSetbackLargeCurve,
                                 double minWidthLargeCurve, double frontSetbackSmallCurve,
                                 double minWidthSmallCurve, double rearSetback,
                                 double minBuildingWidth, double buildingDepth,
                                 int32_t squareSideLines, int32_t setbackOutput,
                                 int32_t drawNewLineOnly);

/* (end of section) */


/* ==== Reports ==== */

/* Report definitions come from ".rdf" files; the built-in reports and the host write the
   report data stream into a report file: one command byte per record, 1 begin, 3 header
   section, 4 header line and 6 body line (each followed by a 16-bit little-endian length
   and that many bytes of text), 5 form feed, 7 new page, 8 to 10 host marks, 11 end. A
   report file handle comes from DN_FileControl operation 1 and is freed by operation 2.
   None of these exports reports to the error callback. */

/* Loads "<baseName>.rdf" (project, support and engine directories, then as named); error
   0, 10 no file, 11 no memory; syntax errors go to the message callback. Always 0. */
CORVEX_API int DN_LoadReportFile(const char *baseName, int32_t *error);
/* The number of loaded definitions; -1 for a null pointer. */
CORVEX_API int DN_NumReports(int32_t *count);
/* Name of definition |index| into 17 characters; -1 (empty name) past the count. */
CORVEX_API int DN_GetReportName(int32_t index, char *name);
/* Index of the definition of that name (case ignored) or -1; found, it becomes current and
   the options receive its first three option characters. Always 0. */
CORVEX_API int DN_FindReportIndex(const char *name, int32_t *index, int32_t *option1,
                                  int32_t *option2, int32_t *option3);
/* Station interval, vertical interval (0 or less: none), reference direction (radians
   counter-clockwise from +x) and reference point of the built-in reports. */
CORVEX_API int DN_SetReportData(double stationInterval, double verticalInterval,
                                double direction, int32_t referencePoint);
CORVEX_API int DN_GetReportData(double *stationInterval, double *verticalInterval,
                                double *direction, int32_t *referencePoint);
/* Built-in report kind 1 traverse of a set or pline, 2 profile of a pline, 3 the selected
   points, through the current definition into the handle's file; -1 without a current
   definition, without a stream, for another kind or when the file could not be written. */
CORVEX_API int DN_Report(void *handle, int32_t kind, int32_t record);
/* Frees every definition. */
CORVEX_API int DN_ReportFree(void);
/* Report file operations: 1 new file (out: void ** receiving the handle, null when it
   could not be opened; its path into buffer when shorter than size), 2 close and delete,
   3 read up to size bytes into buffer (out: int count read), 4 rewind, 5 tell (out: int),
   6, 7, 8 seek by offset from the start, the position, the end (out: int 0 done). -1 for
   another operation; 2 to 8 with a null handle do nothing. */
CORVEX_API int DN_FileControl(void *handle, int32_t operation, int32_t offset, int32_t size,
                              void *out, void *buffer);
/* The handle's file receives the report commands; -1 for a null handle. */
CORVEX_API int DN_SetReportFileHandle(void *handle);
/* Writes one command (text for 4 and 6); -1 when the file could not be written. */
CORVEX_API int DN_ReportData(int32_t command, const char *text);

/* (end of section) */


/* ==== Drafting and labels ==== */

/* ---- Views and host graphics

   Views 0 to 7 hold records; view codes above 7 are drawn by other code (16 the field
   traverse, 17 a view with its own window, 32, 33, 35 and 36 road views). Drawing goes to
   the graphic callbacks in device units (y grows downward) through the device transform
   that DN_SetViewport, DN_SetWorldEx and DN_SetClip set, in that order; the transform, the
   pen and the callbacks are process-wide. */

/* Vector callbacks, in world units; results are ignored. */
typedef int (*DN_VectorPointProc)(int pen, int layer, double x, double y, double z);
typedef int (*DN_VectorLineProc)(int pen, int layer, double x1, double y1, double z1, double x2,
                                 double y2, double z2);
typedef int (*DN_VectorPolygonProc)(int pen, int kind, int count, const double *x,
                                    const double *y);
/* Field-traverse callbacks: the extents of the drawing, and the drawing itself (normally
   through V5_DrawLine, V5_DrawText and V5_DrawMarker; negative means failure). */
typedef int (*DN_FieldTExtentsProc)(double *xmin, double *ymin, double *xmax, double *ymax);
typedef int (*DN_FieldTPlotProc)(void);

CORVEX_API int V5RegisterCallbacksVectors(DN_VectorPointProc point, DN_VectorLineProc line,
                                          DN_VectorPolygonProc polygon);
CORVEX_API int V5RegisterCallbacksFieldTExtents(DN_FieldTExtentsProc extents);
CORVEX_API int V5RegisterCallbacksFieldTPlot(DN_FieldTPlotProc plot);

/* 0 to 7 becomes the current view; other views -1. */
CORVEX_API int DN_SetView(int32_t view);
/* The view is taken modulo 8; names hold 9 bytes each. */
CORVEX_API int DN_GetViewProps(int32_t view, char *name1, char *name2, char *name3, char *name4,
                               int32_t *flagA, int32_t *exaggerated, int32_t *unitScale,
                               int32_t *filter, double *exaggeration, double *symbolScale);
/* Views 0 to 7 only (others: nothing stored, 0); names are cut to 8 characters; view 0 is
   never exaggerated; an exaggeration or scale not above 0 is stored as 1. */
CORVEX_API int DN_SetViewProps(int32_t view, const char *name1, const char *name2,
                               const char *name3, const char *name4, int32_t flagA,
                               int32_t exaggerated, int32_t unitScale, int32_t filter,
                               double exaggeration, double symbolScale);
/* which <= 0 the last window, 1 to 6 a saved window; the outs start as (-100, -100, 100,
   100). Unknown view codes -1. */
CORVEX_API int DN_GetViewSavedWindow(int32_t view, int32_t which, double *x1, double *y1,
                                     double *x2, double *y2);
CORVEX_API int DN_SetViewLastWindow(int32_t view, int32_t which, double x1, double y1, double x2,
                                    double y2);
CORVEX_API int DN_GetPlanViewRotation(double *rotation, int32_t *flag);
CORVEX_API int DN_SetPlanViewRotation(double rotation, int32_t flag);
/* searchMask 4095: every record type; rotation in radians. An empty view gives count 0 and
   zero extents. */
CORVEX_API int DN_GetViewExtentsEx(int32_t view, int32_t searchMask, int32_t selectedOnly,
                                   int32_t filtered, double rotation, double *xmin, double *ymin,
                                   double *xmax, double *ymax, double *zmin, double *zmax,
                                   double *scale, int32_t *count);
CORVEX_API int DN_GetViewExtents(int32_t view, double *xmin, double *ymin, double *xmax,
                                 double *ymax, double *scale, int32_t *count);
/* Record 0: the records of select set 1. Leaves the record's view current. */
CORVEX_API int DN_GetRecExtents(int32_t record, double *xmin, double *ymin, double *xmax,
                                double *ymax);

CORVEX_API int DN_SetClip(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax);
CORVEX_API int DN_SetViewport(int32_t left, int32_t top, int32_t right, int32_t bottom);
/* -1 (the transform kept) without a viewport of some width or with a world window of no
   width or height. Rotation in radians counter-clockwise. */
CORVEX_API int DN_SetWorldEx(double left, double top, double right, double bottom,
                             double rotation);
CORVEX_API int DN_SetWorld(double left, double top, double right, double bottom);
/* Draws a view through the graphic callbacks (mode 0). */
CORVEX_API int DN_PlotWindow(double xmin, double ymin, double xmax, double ymax, int32_t mode,
                             int32_t view, int32_t penMap, int32_t pen, int32_t grid,
                             int32_t scope, int32_t record, int32_t firstVertex,
                             int32_t lastVertex, int32_t penMode, int32_t ignored);
/* Draws a view through the vector callbacks or, with bit 0x8000 of the view, the transfer
   callbacks; resolution: world units per device unit (not above 0: 1e-6). */
CORVEX_API int DN_CreateVectorsEx(double xmin, double ymin, double xmax, double ymax,
                                  double resolution, int32_t view, int32_t penMap, int32_t grid,
                                  int32_t scope, int32_t record, int32_t firstVertex,
                                  int32_t lastVertex, int32_t penMode);
CORVEX_API int DN_CreateVectors(double xmin, double ymin, double xmax, double ymax,
                                double resolution, int32_t view, int32_t penMap, int32_t grid,
                                int32_t scope, int32_t record, int32_t penMode);

/* Transfer callbacks (output through DN_CreateVectors with view | 0x8000): world
   coordinates after the plot transform in force. A callback reports failure by storing an
   engine error code in *error, which stops the drawing at the next record. A null slot
   answers 0. Record callbacks get the record number and the transform kind in force (0
   none, 1 two-dimensional, 2 matrix; map with V5_TransformPt) and answer non-zero when they
   took the record; 0 makes the engine send its lines and arcs instead. */
typedef int (*DN_TransferSkipPointsProc)(void); /* non-zero: no point records are sent */
typedef int (*DN_TransferMarkerProc)(int kind, double x, double y, double z, int layer, int pen,
                                     int32_t *error);
/* clipped: 1 when the line was cut by a box clip. */
typedef int (*DN_TransferLineProc)(double x1, double y1, double z1, double x2, double y2,
                                   double z2, int layer, int pen, int clipped, int32_t *error);
/* sweep: 1 up to 180 degrees, 2 beyond; non-zero: the arc is taken, 0: it is sent as
   lines. */
typedef int (*DN_TransferArcProc)(double startX, double startY, double startZ, double centreX,
                                  double centreY, double centreZ, double endX, double endY,
                                  double endZ, double startRadius, double endRadius, int layer,
                                  int pen, int linetype, int sweep, int firstSegment,
                                  int lastSegment, int draw, int startSymbolAllowed,
                                  int endSymbolAllowed, int32_t *error);
typedef int (*DN_TransferRecordProc)(int record, int transformKind, int32_t *error);
/* box: the four corners of the text's box, x values then y values; angle in degrees. */
typedef int (*DN_TransferTextProc)(int layer, int pen, int font, int hJust, int vJust,
                                   const double box[8], double x, double y, double z,
                                   double height, double angle, double slant, double widthRatio,
                                   const char *text, int32_t *error);
/* rotation in degrees, the nesting rotation added; non-zero: the insert is taken, 0: the
   engine draws the block's entities. */
typedef int (*DN_TransferBlockInsertProc)(const char *name, double x, double y, double z,
                                          double xScale, double yScale, double zScale,
                                          double xAngle, double yAngle, double rotation,
                                          int layer, int pen, int32_t *error);

/* Registers the nine transfer callbacks in this slot order; they stay until replaced. */
CORVEX_API int V5_RegisterTransferCallbacks(DN_TransferSkipPointsProc skipPoints,
                                            DN_TransferMarkerProc marker,
                                            DN_TransferLineProc line, DN_TransferArcProc arc,
                                            DN_TransferRecordProc pointRecord,
                                            DN_TransferRecordProc setRecord,
                                            DN_TransferRecordProc plineRecord,
                                            DN_TransferTextProc text,
                                            DN_TransferBlockInsertProc blockInsert);
/* Writes the records of select set 1 of the current view with their geometry into the open
   binary stream *stream, in the engine's dump format. Replaces the transfer callbacks by
   its own writers (a host registers its callbacks again afterwards). -1 for a null pointer
   or when the drawing or a write failed (the code is reported), else 0. */
CORVEX_API int DN_DumpDatabase(void **stream);

/* Host interface of drawings in progress (the field-traverse callback uses them). */
CORVEX_API int V5_DrawLine(int32_t layer, int32_t pen, int32_t linetype, double x1, double y1,
                           double z1, double x2, double y2, double z2);
CORVEX_API int V5_DrawText(const char *text, int32_t layer, int32_t pen, int32_t font,
                           int32_t hJust, int32_t vJust, double x, double y, double z,
                           double height, double widthRatio, double slant, double angle,
                           int32_t group, int32_t angleKind);
/* A cross in the marker pen through the graphic callbacks, whatever the drawing's output. */
CORVEX_API int V5_DrawMarker(int32_t a, int32_t b, int32_t c, double x, double y, double z);
CORVEX_API int V5_ViewXYScaleMatch(int32_t view, int32_t *match);
CORVEX_API int V5_TransformPt(int32_t kind, double *x, double *y, double *z);
CORVEX_API int V5_EscapeCheck(void);
CORVEX_API int V5_EscapeCount(void);
CORVEX_API int V5_EscapePercentCount(int32_t percent);
CORVEX_API int V5_ErrorMessage(int32_t code, const void *text);
CORVEX_API int V5_ErrorNumber(int32_t code, int32_t value);
CORVEX_API int V5_DiagLSay(const char *text);
/* The engine's file search (the project's folder, the search path, the engine's folder,
   then the name as given; search 0 stops after the project's folder): 1 found, else 0.
   path holds 256 bytes (the name as given when not found); mode and size may be null, path
   not (-1). */
CORVEX_API int V5_FindFile(const char *name, char *path, int32_t search, int32_t *mode,
                           int32_t *size);
/* Bytes 0 and 1 of glyph 0 of a font: 1, or 0 (both 0) when the font is not loaded; -1 for
   a null out-parameter. */
CORVEX_API int V5_GetFontDetails(int32_t font, double *above, double *below);
/* Sets the support folders of the file search (a ';' list); usable without a project. */
CORVEX_API int V5_SetSearchPath(const char *directory);

/* (end of views and host graphics) */

/* ---- Label exports: abbreviations, label settings, drafting settings, drafting labels

   Exchange records are arrays of fixed-size, NUL-padded strings. */

/* 1, 2 line bearing and distance prefixes; 3 to 10 radius, delta, chord bearing, chord,
   arc length, tangent, middle ordinate, degree of curve; 11 external; 12 angle. */
typedef struct DnAbbrevCurve {
  char text[12][8];
} DnAbbrevCurve;
/* Spiral length, angle, long chord, long tangent, short tangent, x, y, k, p, Ts, Es. */
typedef struct DnAbbrevSpiral {
  char text[11][8];
} DnAbbrevSpiral;
/* PVC, PVI, PVT, PVRC, PVCC, ELEV, LOW PT, HI PT, LC, MO, FGL, EGL. */
typedef struct DnAbbrevProfile {
  char text[12][8];
} DnAbbrevProfile;
/* Line bearing and distance titles, then the column titles of the eight curve values. */
typedef struct DnAbbrevTable {
  char text[10][24];
} DnAbbrevTable;
/* Alignment point kinds POT, PI, PC, PT, RP, TS, SC, SS, CS, ST, CC, then the reverse curve. */
typedef struct DnAbbrevPointLabel {
  char text[12][8];
} DnAbbrevPointLabel;

CORVEX_API int DN_GetAbbrevCurveSettings(DnAbbrevCurve *record);
CORVEX_API int DN_SetAbbrevCurveSettings(const DnAbbrevCurve *record);
CORVEX_API int DN_GetAbbrevSpiralSettings(DnAbbrevSpiral *record);
CORVEX_API int DN_SetAbbrevSpiralSettings(const DnAbbrevSpiral *record);
CORVEX_API int DN_GetAbbrevProfileSettings(DnAbbrevProfile *record);
CORVEX_API int DN_SetAbbrevProfileSettings(const DnAbbrevProfile *record);
CORVEX_API int DN_GetAbbrevTableSettings(DnAbbrevTable *record);
CORVEX_API int DN_SetAbbrevTableSettings(const DnAbbrevTable *record);
CORVEX_API int DN_GetAbbrevPointLabelSettings(DnAbbrevPointLabel *record);
CORVEX_API int DN_SetAbbrevPointLabelSettings(const DnAbbrevPointLabel *record);

/* boxJust: 1 centre, 2 right, else left; side: 2 right, else left. Texts: text 16 bytes,
   items 39, text1..3 12. */
CORVEX_API int DN_SetVertLabelSettings(double tangentInterval, double blockOffset,
                                       double designSpeed, double curveInterval,
                                       double dimensionOffset, int32_t curveBlock,
                                       int32_t blockFrame, int32_t abbreviations,
                                       int32_t secondProfile, int32_t switch5, int32_t boxJust,
                                       int32_t side, const char *text, const char *items,
                                       const char *text1, const char *text2, const char *text3);
/* Buffers: text 17, items 40, text1..3 13. */
CORVEX_API int DN_GetVertLabelSettings(double *tangentInterval, double *blockOffset,
                                       double *designSpeed, double *curveInterval,
                                       double *dimensionOffset, int32_t *curveBlock,
                                       int32_t *blockFrame, int32_t *abbreviations,
                                       int32_t *secondProfile, int32_t *switch5,
                                       int32_t *boxJust, int32_t *side, char *text, char *items,
                                       char *text1, char *text2, char *text3);
/* The six lengths are those of the current unit system. Switches: 1 station text square to
   the tick, 2 keep "+00" of whole stations, 3 curve notes, 4 note frame, 5 round the first
   station. tickSide: 1 centre, 2 right, else left. Buffers: text 17, item lists 40,
   text2 13. */
CORVEX_API int DN_SetHorzLabelSettings(double textInterval, double tickLength,
                                       double minorInterval, double minorLength,
                                       double labelOffset, double textOffset, int32_t switch1,
                                       int32_t switch2, int32_t switch3, int32_t switch4,
                                       int32_t switch5, int32_t tickSide, const char *text,
                                       const char *curveItems, const char *spiralItems,
                                       const char *text2);
CORVEX_API int DN_GetHorzLabelSettings(double *textInterval, double *tickLength,
                                       double *minorInterval, double *minorLength,
                                       double *labelOffset, double *textOffset,
                                       int32_t *switch1, int32_t *switch2, int32_t *switch3,
                                       int32_t *switch4, int32_t *switch5, int32_t *tickSide,
                                       char *text, char *curveItems, char *spiralItems,
                                       char *text2);
/* placement: 1 middle, 2 below, else above. Buffers: text1 17, text2 13. */
CORVEX_API int DN_SetHorzGridLabelSettings(double interval, int32_t placement, const char *text1,
                                           const char *text2);
CORVEX_API int DN_GetHorzGridLabelSettings(double *interval, int32_t *placement, char *text1,
                                           char *text2);
/* Buffers: text1, text2 17; text3, text4 13. */
CORVEX_API int DN_SetVertGridLabelSettings(double stationInterval, double elevationInterval,
                                           int32_t placement, const char *text1,
                                           const char *text2, const char *text3,
                                           const char *text4);
CORVEX_API int DN_GetVertGridLabelSettings(double *stationInterval, double *elevationInterval,
                                           int32_t *placement, char *text1, char *text2,
                                           char *text3, char *text4);

/* Gap factor; readable-text tolerance (radians); text gap, line spacing factor and detail
   height of the current unit system; bearing-arrow switch; the second to fourth integers of
   DN_GetTravSettings; four drafting pens (0: the text's colour); heading enlargement in
   percent. Changing the line spacing factor recomputes the box of every text. */
CORVEX_API int DN_GetDraftSettings(double *gapFactor, double *tolerance, double *textGap,
                                   double *lineSpacing, double *detailHeight,
                                   int32_t *bearingArrow, int32_t *trav2, int32_t *trav3,
                                   int32_t *trav4, int32_t *pen1, int32_t *pen2, int32_t *pen3,
                                   int32_t *pen4, int32_t *headingPercent);
CORVEX_API int DN_SetDraftSettings(double gapFactor, double tolerance, double textGap,
                                   double lineSpacing, double detailHeight, int32_t bearingArrow,
                                   int32_t trav2, int32_t trav3, int32_t trav4, int32_t pen1,
                                   int32_t pen2, int32_t pen3, int32_t pen4,
                                   int32_t headingPercent);

/* Drafting labels: each makes text and pline records marked with the SELECT2 bit and
   reports its error code once; -1 when the code is not 0 or nothing could be made. VAL and
   HAL indices -1: no alignments. direction: +1 up, -1 down. sideLetter 'L' (or 0) writes
   the texts at -90 degrees. */
CORVEX_API int DN_LabelValPoint(double station, double elevation, int32_t textStyle,
                                int32_t pointLayer, int32_t labelLayer, int32_t sideLetter,
                                int32_t direction, int32_t stationSwitch, int32_t sideSwitch,
                                int32_t elevationSwitch, int32_t val, int32_t hal,
                                const char *stationPrefix, const char *stationSuffix,
                                const char *elevationPrefix, const char *elevationSuffix,
                                double *leaderLength);
CORVEX_API int DN_LabelValSingle(double station, int32_t textStyle, int32_t profile,
                                 int32_t labelLayer, int32_t pointLayer, int32_t sideSwitch,
                                 int32_t direction, int32_t val, int32_t hal,
                                 int32_t *profileError);
CORVEX_API int DN_LabelVal(double from, double to, int32_t stationStyle, int32_t gradeStyle,
                           int32_t profile, int32_t labelLayer, int32_t pointLayer,
                           int32_t sideSwitch, int32_t val, int32_t hal);
/* position: 0 above, 1 middle, else below the grid lines. An interval not above 0.0001 is
   refused. */
CORVEX_API int DN_LabelPlanGrid(double interval, int32_t textStyle, int32_t frame, int32_t layer,
                                int32_t position);
CORVEX_API int DN_LabelProfileGrid(double stationInterval, double elevationInterval,
                                   int32_t stationStyle, int32_t elevationStyle, int32_t frame,
                                   int32_t stationLayer, int32_t elevationLayer,
                                   int32_t position);
/* The last two values are not read. */
CORVEX_API int DN_LabelValBox(int32_t textStyle, int32_t profile, int32_t second, int32_t box,
                              int32_t layer, int32_t unused1, int32_t unused2);

/* Station ticks and texts, alignment points, PI chevrons and curve notes of an alignment
   between two stations, with the horizontal label settings. */
CORVEX_API int DN_LabelHal(double from, double to, int32_t textStyle, int32_t alignment,
                           int32_t layer, int32_t hal);

/* Station and offset of a picked point, written at a label point: rotation in radians
   (beyond 1000 taken as 0), the given angle a direction; angleMode 'P' stands the texts
   square to the alignment less the rotation. Justification codes 0 left, 1 centre,
   2 right, for label points left and right of the alignment. zone: the equation zone, 1
   also when the point cannot be located. */
CORVEX_API int DN_LabelHalSingle(double pickX, double pickY, double labelX, double labelY,
                                 double rotation, double givenAngle, int32_t textStyle,
                                 int32_t alignment, int32_t layer, int32_t leader,
                                 int32_t leftJust, int32_t rightJust, int32_t fullStation,
                                 int32_t oneLine, int32_t angleMode, int32_t hal,
                                 const char *prefix, const char *leftWord, const char *rightWord,
                                 int32_t *zone);

/* Segment-label styles of label tables: size, layer and text style of one style, the eight
   position codes (radius, delta, chord bearing, chord, arc length, tangent, middle
   ordinate, degree of curve; the low byte is kept) and name (16 bytes; at most 15
   characters are kept) of another. -1 when a style index is not below the style count. */
CORVEX_API int DN_GetLabelTableSetup(int32_t codeStyle, int32_t sizeStyle, double *size,
                                     int32_t *layer, int32_t *textStyle, int32_t codes[8],
                                     char *name);
CORVEX_API int DN_SetLabelTableSetup(double size, int32_t codeStyle, int32_t sizeStyle,
                                     int32_t layer, int32_t textStyle, const int32_t codes[8],
                                     const char *name);
/* The style's name without trailing blanks (17 bytes). */
CORVEX_API int DN_GetSegDefaultName(int32_t style, int32_t ignored, char *name);

/* ---- Label tables. "table" is a TABLE record (0: the settings block), "set" a set record,
   "element" an element index of that set. While the freeze switch is set every table edit
   gives -1. The table exports report nothing. */
typedef struct DnLabelTableSettings DnLabelTableSettings;

/* A new settings block with the defaults (free it with DN_LabelTableEnd). */
CORVEX_API int DN_LabelTableInit(DnLabelTableSettings **settings);
CORVEX_API int DN_LabelTableEnd(DnLabelTableSettings *settings);
/* angle: a direction in radians; columns: up to ten codes ended by 128. A refused kind or
   plan style still gives 0. */
CORVEX_API int DN_SetLabelTableSettings(
    double x, double y, double angle, double titleSize, double entrySize, int32_t table,
    int32_t firstLine, int32_t firstCurve, int32_t titleStyle, int32_t optionA, int32_t option3,
    int32_t kind, int32_t planStyle, int32_t entryStyle, int32_t optionB, int32_t option1,
    int32_t optionC, int32_t option2, int32_t optionWord, int32_t freeze,
    DnLabelTableSettings *settings, const int32_t *columns, const char *title1,
    const char *title2, const char *title3, const char *linePrefix, const char *curvePrefix);
/* columns: ten; titles 16 bytes each, prefixes 8. */
CORVEX_API int DN_GetLabelTableSettings(
    const DnLabelTableSettings *settings, int32_t table, double *x, double *y, double *angle,
    double *titleSize, double *entrySize, int32_t *firstLine, int32_t *firstCurve,
    int32_t *titleStyle, int32_t *optionA, int32_t *option3, int32_t *kind, int32_t *planStyle,
    int32_t *entryStyle, int32_t *optionB, int32_t *option1, int32_t *optionC,
    int32_t *option2, int32_t *optionWord, int32_t *freeze, int32_t *columns, char *title1,
    char *title2, char *title3, char *linePrefix, char *curvePrefix);
/* table 0 makes one (its number goes to *outTable). */
CORVEX_API int DN_LabelTableLabel(double x, double y, const DnLabelTableSettings *settings,
                                  int32_t layer, int32_t set, int32_t element, int32_t table,
                                  int32_t view, int32_t *outTable);
CORVEX_API int DN_LabelTableFreeze(int32_t on);
CORVEX_API int DN_LabelTableEntry(double x, double y, double x2, double y2, int32_t table,
                                  int32_t set, int32_t element, int32_t on, int32_t style,
                                  int32_t type);
/* buffer: 472 bytes for type 3. */
CORVEX_API int DN_LabelTableTbl(double x, double y, unsigned char *buffer, int32_t table,
                                int32_t on, int32_t type);
CORVEX_API int DN_LabelTableName(int32_t table, const char *name);
/* table 0: an empty name. */
CORVEX_API int DN_LabelTableGetName(int32_t table, char *name);
CORVEX_API int DN_GetTableEntryNumber(double x, double y, int32_t table, int32_t *entry);
CORVEX_API int DN_TableGetNumEntries(int32_t table, int32_t *count);
CORVEX_API int DN_TableDeleteEntry(int32_t table, int32_t entry);
/* 0 also when the segment is in the table already (nothing is added). */
CORVEX_API int DN_TableAddEntry(double x, double y, int32_t table, int32_t set,
                                int32_t element);
CORVEX_API int DN_TableMoveEntry(int32_t table, int32_t from, int32_t to);
CORVEX_API int DN_TableFlipLabel(int32_t table, int32_t set, int32_t element);
CORVEX_API int DN_TableMakeText(int32_t table, int32_t set, int32_t element);
CORVEX_API int DN_TableSegOnOff(int32_t table, int32_t set, int32_t element, int32_t on);
CORVEX_API int DN_TableTurnRef(int32_t table, int32_t set, int32_t element);
CORVEX_API int DN_TableLabelSeg(double x, double y, int32_t table, int32_t set,
                                int32_t element, int32_t style);
CORVEX_API int DN_TablesOnOff(int32_t on);
CORVEX_API int DN_TableRevise(double x, double y, int32_t table);
CORVEX_API int DN_TableDelete(int32_t table);
/* buffer: 472 bytes, the table's settings head. */
CORVEX_API int DN_TableCopy(int32_t table, unsigned char *buffer);
/* An empty table, kept. */
CORVEX_API int DN_TableCreate(const DnLabelTableSettings *settings, int32_t layer, int32_t view,
                              int32_t *outTable);

/* (end of label exports) */

/* (end of section) */


/* ==== Road design ==== */

/* (end of section) */


/* ==== Terrain models and drainage ==== */

/* (end of section) */


/* ==== Macro language ==== */

/* A running or suspended macro; it belongs to the host from DN_DnlExecute to
   DN_DnlKillMacro. */
typedef struct DnlMacro DnlMacro;

/* Compiles the macro source file (".dnl" added when missing, found on the search path):
   result 1 compiled or, for a name without ".dnl", already defined; 2 compile error (the
   report in S0, the caret line in S1); 0 not found or no runtime. */
CORVEX_API int DN_DnlCompile(int32_t reserved, const char *file, int32_t *result);
/* Makes the activation of the macro command (kind 0, "DNL" + name), the dialog procedure
   (kind 1, "DLG" + name) or the function named (any other kind): result 1 prepared, else 0
   and *macro null. */
CORVEX_API int DN_DnlExecute(int32_t kind, int32_t hostValue, int32_t reserved,
                             const char *name, DnlMacro **macro, int32_t *result);
/* Starts (start non-zero) or resumes the macro with the host's answer. status: a request
   code (> 0), 0 returned (ret its last integer result), -1 runtime error, -2 cannot run. */
CORVEX_API int DN_DnlInterpret(int32_t start, int32_t value, DnlMacro *macro, int32_t *ret,
                               int32_t *status);
/* Frees the activation; null is ignored. */
CORVEX_API int DN_DnlKillMacro(DnlMacro *macro);
/* The macro's start values (macro may be null) and I1..I5. */
CORVEX_API int DN_DnlPut5Ints(DnlMacro *macro, int32_t a, int32_t b, int32_t c, int32_t d,
                              int32_t e);

/* Exchange registers: I0..I19, D0..D19, P0..P19, S0..S5 (2999 characters). A register number
   out of range, a size below 1 or a null pointer gives -1 with nothing read or written. */
CORVEX_API int DN_DnlPutRecInfo(const double *d6, const int32_t *i20);
CORVEX_API int DN_DnlGetRecInfo(double *d6, int32_t *i20);
CORVEX_API int DN_DnlGetInt(int32_t n, int32_t *value);
CORVEX_API int DN_DnlPutInt(int32_t n, int32_t value);
CORVEX_API int DN_DnlGetDbl(int32_t n, double *value);
CORVEX_API int DN_DnlPutDbl(int32_t n, double value);
CORVEX_API int DN_DnlGet4Dbl(int32_t n, double *a, double *b, double *c, double *d);
CORVEX_API int DN_DnlPut4Dbl(int32_t n, double a, double b, double c, double d);
CORVEX_API int DN_DnlGetXYZ(int32_t n, double *x, double *y, double *z);
CORVEX_API int DN_DnlPutXYZ(int32_t n, double x, double y, double z);
/* Copies Sn, at most size - 1 bytes, and a terminating zero. */
CORVEX_API int DN_DnlGetString(int32_t n, int32_t size, char *buffer);
/* Sn = text, cut to 2999 bytes. */
CORVEX_API int DN_DnlPutString(int32_t n, int32_t reserved, const char *text);

/* (end of section) */

/* ---- Astronomic azimuths and coordinate systems */

/* Ephemeris of the sun (body 0), the pole star (1) or the star given by its right ascension
   (hours), declination (degrees) and proper motions (hours and degrees per century), for a
   civil date and a time in hours (time + time2, UT): the Greenwich hour angle, declination and
   semi-diameter in degrees. */
CORVEX_API int DN_AstroEmperiphus(int32_t body, int32_t spare, double rightAscension,
                                  double declination, double pmRightAscension,
                                  double pmDeclination, int32_t month, int32_t day, int32_t year,
                                  double time, double time2, double *gha, double *dec,
                                  double *semiDiameter);
/* Azimuth of a reference mark from circle readings to the mark and to the body, in degrees;
   longitudes positive west; limb -1, 0 or +1. markAzimuth is read when the mark reading is
   below -0.1 (altitude and body azimuth are then left alone). */
CORVEX_API int DN_AstroAzimuth(double latitude, double longitude, double gha, double dec,
                               double semiDiameter, double markReading, double bodyReading,
                               double referenceLongitude, double convergenceFactor,
                               int32_t limb, double *markAzimuth, double *gridAzimuth,
                               double *altitude, double *bodyAzimuth);

/* Coordinate systems of the dictionary, by key name. Handles stay the caller's until
   DN_FreeCS. */
typedef struct DnCoordSys DnCoordSys;
typedef struct DnDatumConv DnDatumConv;
/* *handle = the system, or null when it is not in the dictionary. */
CORVEX_API int DN_GetCS(const char *keyName, DnCoordSys **handle);
/* Unit (16 bytes), description (64), datum key (24), datum name (64), projection key (24),
   ellipsoid name (64); factor: project units per system unit (1, or metresPerFoot for a foot
   system in a metric project, its reciprocal for a metre system in an English one).
   -1 for a null handle. */
CORVEX_API int DN_GetCSInfo(const DnCoordSys *handle, double *factor, char *unit,
                            char *description, char *datumKey, char *datumName,
                            char *projectionKey, char *ellipsoidName);
/* The datum conversion from source to destination; -1 when either is null. */
CORVEX_API int DN_GetCSdatum(const DnCoordSys *source, const DnCoordSys *destination,
                             DnDatumConv **datum);
/* Frees what is given (nulls are skipped). */
CORVEX_API int DN_FreeCS(DnCoordSys *a, DnCoordSys *b, DnDatumConv *datum);
/* Grid to grid, through the datum conversion when one is given; no unit conversion. */
CORVEX_API int DN_CS_convert(double x, double y, const DnCoordSys *source,
                             const DnCoordSys *destination, const DnDatumConv *datum,
                             double *xOut, double *yOut);
/* Grid scale factor and convergence (radians) at a grid point. */
CORVEX_API int DN_CSscale(double x, double y, const DnCoordSys *handle, double *scale,
                          double *convergence);

/* (end of section) */

/* ---- Settings of terrain models, drainage, design surfaces, profiles, cross sections,
   vertical-alignment design, streams and point-code mapping; point codes and DEM input.
   Getters copy a group out (per-unit-system values of the current unit system); setters
   store the values in the getter's order. */
/* Contours: three doubles, thirteen integers, names of 16, 16 and 12 characters; -1 when
   any of the first ten pointers is null. The setter does not mark the project dirty. */
CORVEX_API int DN_GetContourSettings(double *r1, double *r2, double *r3, int32_t *i4,
                                     int32_t *i5, int32_t *i6, int32_t *i7, int32_t *i8,
                                     int32_t *i9, int32_t *i10, int32_t *i11, int32_t *i12,
                                     int32_t *i13, int32_t *i14, int32_t *i15, int32_t *i16,
                                     char *name17, char *name18, char *name19);
CORVEX_API int DN_SetContourSettings(double r1, double r2, double r3, int32_t i4, int32_t i5,
                                     int32_t i6, int32_t i7, int32_t i8, int32_t i9,
                                     int32_t i10, int32_t i11, int32_t i12, int32_t i13,
                                     int32_t i14, int32_t i15, int32_t i16,
                                     const char *name17, const char *name18,
                                     const char *name19);
/* Volumes: eight doubles, six integers (the third and fourth kept as bytes), a layer name of
   16 characters. */
CORVEX_API int DN_GetVolumeSettings(double *r1, double *r2, double *r3, double *r4, double *r5,
                                    double *r6, double *r7, double *r8, int32_t *i9,
                                    int32_t *i10, int32_t *i11, int32_t *i12, int32_t *i13,
                                    int32_t *i14, char *name);
CORVEX_API int DN_SetVolumeSettings(double r1, double r2, double r3, double r4, double r5,
                                    double r6, double r7, double r8, int32_t i9, int32_t i10,
                                    int32_t i11, int32_t i12, int32_t i13, int32_t i14,
                                    const char *name);
/* Streams: nine doubles, seven integers, two names kept in 15-byte fields (stored with at
   most 15 characters, returned with at most 14 and a terminator). */
CORVEX_API int DN_GetStreamSettings(double *r1, double *r2, double *r3, double *r4, double *r5,
                                    double *r6, double *r7, double *r8, double *r9,
                                    int32_t *i10, int32_t *i11, int32_t *i12, int32_t *i13,
                                    int32_t *i14, int32_t *i15, int32_t *i16, char *name1,
                                    char *name2);
CORVEX_API int DN_SetStreamSettings(double r1, double r2, double r3, double r4, double r5,
                                    double r6, double r7, double r8, double r9, int32_t i10,
                                    int32_t i11, int32_t i12, int32_t i13, int32_t i14,
                                    int32_t i15, int32_t i16, const char *name1,
                                    const char *name2);
/* Vertical-alignment design: six doubles (the second, third and sixth per unit system), four
   integers, the design-table file name of the unit system (256-byte buffer). */
CORVEX_API int DN_GetRdsValDesignSettings(double *v1, double *v2, double *v3, double *v4,
                                          double *v5, double *v6, int32_t *v7, int32_t *v8,
                                          int32_t *v9, int32_t *v10, char *file);
CORVEX_API int DN_SetRdsValDesignSettings(double v1, double v2, double v3, double v4, double v5,
                                          double v6, int32_t v7, int32_t v8, int32_t v9,
                                          int32_t v10, const char *file);
/* Point-code mapping: begin, end and join markers, the PT, POC and PC curve codes (9-byte
   buffers) and sixteen ignored codes (one buffer of sixteen 9-byte entries). */
CORVEX_API int DN_GetMapSettings(char *begin, char *end, char *join, char *pt, char *poc,
                                 char *pc, char *ignore);
CORVEX_API int DN_PutMapSettings(const char *begin, const char *end, const char *join,
                                 const char *pt, const char *poc, const char *pc,
                                 const char *ignore);
/* The terrain layer (17-byte buffer; -1 when null). The setter takes a name of at most 16
   characters that names an existing layer, else -1. */
CORVEX_API int DN_GetDtmLayer(char *name);
CORVEX_API int DN_SetDtmLayer(const char *name);
/* Drainage depth and layer (17-byte buffer). */
CORVEX_API int DN_GetDrainageSettings(double *depth, char *layer);
/* Design surfaces: two slope angles (radians), four lengths of the unit system, a third
   angle (radians), two flag letters, the breakline kind (0 soft, 1 hard, 2 sharp, 3 dead;
   any other kind is stored as soft). */
CORVEX_API int DN_GetDesignSettings(double *angle1, double *angle2, double *length1,
                                    double *length2, double *length3, double *length4,
                                    double *angle3, int32_t *flag1, int32_t *flag2,
                                    int32_t *kind);
CORVEX_API int DN_SetDesignSettings(double angle1, double angle2, double length1,
                                    double length2, double length3, double length4,
                                    double angle3, int32_t flag1, int32_t flag2, int32_t kind);
/* Profiles: three doubles, three integers, two layer names (17-byte buffers; the setter
   keeps at most 16 characters of each). */
CORVEX_API int DN_GetProfileSettings(double *p1, double *p2, double *p3, int32_t *p4,
                                     int32_t *p5, int32_t *p6, char *name7, char *name8);
CORVEX_API int DN_SetProfileSettings(double p1, double p2, double p3, int32_t p4, int32_t p5,
                                     int32_t p6, const char *name7, const char *name8);
/* Cross sections: five doubles and one integer. */
CORVEX_API int DN_GetXSettings(double *x1, double *x2, double *x3, double *x4, double *x5,
                               int32_t *x6);
CORVEX_API int DN_SetXSettings(double x1, double x2, double x3, double x4, double x5,
                               int32_t x6);
/* Field-traverse values as text: the distance, the vertical value of the vertical kind and
   the horizontal angle (radians) in the angle style, with the decimals of the unit system;
   -1 unless all three texts are given. */
CORVEX_API int DN_FieldTFmtDistVAHA(double distance, double horizontalAngle, double zenith,
                                    int32_t angleStyle, int32_t distanceKind,
                                    int32_t verticalKind, char *distanceText,
                                    char *verticalText, char *angleText);
/* An area as text; -1 when the text comes out empty. */
CORVEX_API int DN_FormatArea(double area, int32_t style, int32_t large, int32_t precision,
                             char *text);
/* Point-code mapping of the selected points (a locked layer gives -1 with message 160):
   count = the number of sets that went through curve fitting. The code table file may be
   null or empty. */
CORVEX_API int DN_Mappts(int32_t layer, int32_t spare, const char *tableFile, int32_t *count);
/* Reads a USGS DEM file into points on the layer, numbered from firstPoint on (numbers in
   use are passed over), only inside the boundary pline record when it is not 0; -1 when the
   file cannot be read whole (points read before stay). */
CORVEX_API int DN_DemInput(int32_t firstPoint, int32_t layer, int32_t boundary,
                           const char *file);
/* The header of a DEM file: eight corner values (x in the even places, y in the odd), six
   doubles, nine integers, the file name (41 bytes), the free text (41 bytes) and the two
   short codes side by side (4 bytes). */
CORVEX_API int DN_GetDemInfo(const char *file, double *corners, double *minElevation,
                             double *maxElevation, double *rotation, double *resolutionX,
                             double *resolutionY, double *resolutionZ, int32_t *levelCode,
                             int32_t *pattern, int32_t *referenceSystem, int32_t *zone,
                             int32_t *groundUnit, int32_t *elevationUnit, int32_t *sides,
                             int32_t *rows, int32_t *columns, char *fileName, char *freeText,
                             char *codes);
/* (end of section) */

/* ==== Linework commands: hatching, trim, extend, joins, curves at set vertices, PVI moves ==== */
/* Loads a hatch pattern file in place of the loaded patterns; *count the patterns read;
   -1 when the file could not be read. */
CORVEX_API int DN_HatchPatternOpen(const char *file, int32_t *count);
/* The name (17 bytes) of loaded pattern n (from 0); -1 when there is none. */
CORVEX_API int DN_HatchPatternString(int32_t n, char *name);
CORVEX_API int DN_HatchPatternClose(void);
/* Hatches the selected closed records with the pattern ("USER": one family of lines at the
   angle through (x0, y0), dx along and dy across the lines) as a block "__hatch_nnn"
   inserted on the layer; angle in radians counter-clockwise. *insert the insert record (0
   none). Reports; -1 for a locked layer or an error (more than 20000 lines among them). */
CORVEX_API int DN_Hatch(double x0, double y0, double dx, double dy, double angle, double scale,
                        int32_t view, int32_t layer, const char *pattern, int32_t *insert);
/* A closed set through the selected points (at most maximum), clockwise from the direction
   of the lower-left corner of their extents; -1 when none was made. */
CORVEX_API int DN_SetAuto(int32_t layer, int32_t maximum, int32_t *set);

/* Extends the end of a pline or set nearer the pick point: mode 'B' to the boundary (an open
   boundary counts as extended 100000 at both ends; the caller's stays as it is), 'D' by the
   distance. *status: 0 done, 1 the pick is not on the record, 2 the trial extension failed,
   3 the extension meets no boundary, 4 the extension failed. Reports; -1 unless done. */
CORVEX_API int DN_ExtendRec(double distance, double pickX, double pickY, int32_t record,
                            int32_t mode, const struct Wendrel *boundary, int32_t newPoints,
                            int32_t *newRecord, int32_t *status);
/* Trims a pline or set: mode 'B' at the crossing with the cutting line nearest the pick (the
   part on the pick's side goes), 'D' the distance from the end nearer the pick. *status: 0
   done, 1 no crossing, 2 the cut lies outside the record, 3 no break there. Reports; -1
   unless done. */
CORVEX_API int DN_TrimRec(double distance, double pickX, double pickY, int32_t record,
                          int32_t mode, const struct Wendrel *cutter, int32_t newPoints,
                          int32_t *newRecord, int32_t *status);
/* Joins the selected open plines (pline flag) and sets (set flag) end to end with lines of
   their own type; the master record's line survives where it takes part, and references to
   the joined records (group words, alignment records) move to the record made for it, which
   gets SELECT2. Reports; -1 for a record that does not exist or an error. */
CORVEX_API int DN_JoinSelectObjects(int32_t master, int32_t set, int32_t pline);
/* A curve at vertex (from 1) of a set, in results (nine doubles, three points x, y, z):
   method 1 fits a curve of radius value (first tangent point, centre, second tangent point;
   the set is not changed), method 3 gives the arc beginning at the vertex the radius value
   (new start, PI, new end; radius 0 removes the arc). Reports; -1 when it cannot be done. */
CORVEX_API int DN_Scurve(double value, int32_t set, int32_t vertex, int32_t method,
                         double *results);
/* Elevation and grade of a profile pline at a station; *status 0 on it, -1 before the first
   control point, 1 past the last. -1 unless the record is a pline. */
CORVEX_API int DN_ComputeGradeVal(int32_t record, double station, int32_t *status,
                                  double *elevation, double *grade);
/* Sight distance over a vertical curve (grades as ratios): computeLength != 0 takes known as
   the sight distance and gives the curve length, 0 the other way round. With grades less
   than 1e-8 apart *result is left alone. 0. */
CORVEX_API int DN_ProfileSightDistance(int32_t computeLength, double gradeIn, double gradeOut,
                                       double eye, double object, double headlight,
                                       double beamAngle, double known, double *result);
/* Explodes the grid of the pline's view into records on the layer (which becomes current):
   the first four control points are the grid window, the pline's extents the area. -1
   unless the layer is unlocked and the pline has exactly five control points; reports. */
CORVEX_API int DN_ExplodeGrid(int32_t pline, int32_t layer);
/* Moves PVI pvi (from 1) of a profile pline to (x, y) in its layer's coordinates under the
   maximum grade (percent) and the constraints in force (flags[10], values[10]: grade in,
   grade out, station, elevation, curve length, turning-point station, turning-point
   elevation, length by stopping sight distance, crest K, sag K), recomputing the vertical
   curves of the PVI and its neighbours with the default crest and sag K. Out: grades, the
   final position, the curve length at the PVI and the status (0 done, 100 first PVI or 200
   last PVI held at the maximum grade, 500 a curve with K 0, 16 x index + rule when a curve
   could not take its length). -1 unless the record is a pline with that PVI. */
CORVEX_API int DN_ValEditPVILocation(double x, double y, const double *values, double crestK,
                                     double sagK, double maxGrade, int32_t pline, int32_t pvi,
                                     const int32_t *flags, double *gradeIn, double *gradeOut,
                                     double *outX, double *outY, double *length,
                                     int32_t *status);
/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_H */
