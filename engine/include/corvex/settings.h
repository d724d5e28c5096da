/* Corvex: Project settings. Part of corvex.h, which hosts include. */
#ifndef CORVEX_SETTINGS_H
#define CORVEX_SETTINGS_H

#include "corvex/base.h"

#ifdef __cplusplus
extern "C" {
#endif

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

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_SETTINGS_H */
