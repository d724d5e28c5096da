/* Corvex: Project tables. Part of corvex.h, which hosts include. */
#ifndef CORVEX_TABLES_H
#define CORVEX_TABLES_H

#include "corvex/base.h"

#ifdef __cplusplus
extern "C" {
#endif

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

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_TABLES_H */
