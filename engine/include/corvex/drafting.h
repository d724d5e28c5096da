/* Corvex: Drafting and labels. Part of corvex.h, which hosts include. */
#ifndef CORVEX_DRAFTING_H
#define CORVEX_DRAFTING_H

#include "corvex/base.h"

#ifdef __cplusplus
extern "C" {
#endif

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

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_DRAFTING_H */
