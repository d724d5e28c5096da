/* Corvex: Road design. Part of corvex.h, which hosts include. */
#ifndef CORVEX_ROADS_H
#define CORVEX_ROADS_H

#include "corvex/base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Road design ==== */

/* Every road export returns -1 at once, touching no argument, when no project is current.
   Indices are 0-based; a station always comes with its equation zone (1 before the first
   station equation). Error outputs: 0 none, 1 out of memory, -1 a refused argument. Names
   keep 16 characters; HAL and VAL names match case-sensitively. */

/* ---- Horizontal alignments (HALs) */
CORVEX_API int DN_GetNumberHals(int32_t *count);
CORVEX_API int DN_GetCurrentHal(int32_t *hal);
/* 0 always; *index is the HAL count when no HAL has the name. */
CORVEX_API int DN_GetHalIndex(const char *name, int32_t *index);
/* The lowest HAL on the record (-1 none) and the number of HALs on it. */
CORVEX_API int DN_FindHalRec(int32_t record, int32_t *hal, int32_t *count);
CORVEX_API int DN_SetCurrentHal(int32_t hal);
/* name: at least 18 bytes. */
CORVEX_API int DN_GetHal(int32_t hal, double *startStation, int32_t *offsetCount,
                         int32_t *equationCount, int32_t *record, char *name);
/* Edits the HAL of that name or adds one (made current); the start station is written into
   the alignment record (a pline or set). */
CORVEX_API int DN_SaveHal(double startStation, int32_t record, const char *name, int32_t *hal,
                          int32_t *error);
/* -1 only when *error is positive. */
CORVEX_API int DN_EditHal(double startStation, int32_t hal, int32_t record, const char *name,
                          int32_t *error);
/* Fixes every stored HAL index (roads, roadways, SITs, significant points, text leaders). */
CORVEX_API int DN_DeleteHal(int32_t hal);
CORVEX_API int DN_LengthToStationHal(double length, int32_t hal, double *station,
                                     int32_t *zone);
CORVEX_API int DN_StationToLengthHal(double station, int32_t zone, int32_t hal,
                                     double *length);
/* The point's station, zone and offset from the HAL's offset line (positive right). */
CORVEX_API int DN_LocatePointWendrelHal(double x, double y, int32_t hal, double *offset,
                                        double *station, int32_t *zone);
/* A HAL on the record, or a new scratch HAL "__V5_<count>" on it. */
CORVEX_API int DN_GetScratchHal(int32_t record, int32_t *hal, int32_t *count);

/* ---- Station equations */
CORVEX_API int DN_GetNumberEquations(int32_t hal, int32_t *count);
/* 0 when an equation has exactly that back station (*index its position). */
CORVEX_API int DN_FindStationEquation(double backStation, int32_t hal, int32_t *index);
/* -1 (outs 0, 0, 1) when there is no such equation. */
CORVEX_API int DN_GetStationEquation(int32_t hal, int32_t index, double *back, double *ahead,
                                     int32_t *direction);
/* Replaces the equation with that back station or adds one (direction +1 or -1). An
   equation around the start station is refused with host message 1118. */
CORVEX_API int DN_SaveStationEquation(double back, double ahead, int32_t direction,
                                      int32_t hal, int32_t *index, int32_t *error);
CORVEX_API int DN_DeleteStationEquation(int32_t hal, int32_t index);

/* ---- HAL offsets (kept in order of length) */
CORVEX_API int DN_GetNumberHalOffsets(int32_t hal, int32_t *count);
/* 0 when a point stands at the station, else -1 with the insert position. */
CORVEX_API int DN_GetHalOffsetIndex(double station, int32_t hal, int32_t zone, int32_t *index);
/* Replaces the point at the station or inserts one. */
CORVEX_API int DN_SaveHalOffset(double station, double offset, int32_t hal, int32_t zone,
                                int32_t *index, int32_t *error);
CORVEX_API int DN_GetHalOffset(int32_t hal, int32_t index, double *station, double *offset,
                               int32_t *zone);
CORVEX_API int DN_OffsetAtStationHal(double station, int32_t zone, int32_t hal,
                                     double *offset);
CORVEX_API int DN_DeleteHalOffset(int32_t hal, int32_t index);

/* ---- Vertical alignments (VALs); their stations are read against a HAL */
CORVEX_API int DN_GetNumberVals(int32_t *count);
CORVEX_API int DN_GetCurrentVal(int32_t *val);
CORVEX_API int DN_GetValIndex(const char *name, int32_t *index);
CORVEX_API int DN_FindValRec(int32_t record, int32_t *val, int32_t *count);
/* The roadway of the lowest road, then roadway, whose VAL is on the record; the count. */
CORVEX_API int DN_FindValRoadway(int32_t record, int32_t *road, int32_t *roadway,
                                 int32_t *count);
CORVEX_API int DN_SetCurrentVal(int32_t val);
/* name: at least 18 bytes. */
CORVEX_API int DN_GetVal(int32_t val, int32_t *record, int32_t *offsetCount, char *name);
CORVEX_API int DN_SaveVal(int32_t record, const char *name, int32_t *val, int32_t *error);
CORVEX_API int DN_EditVal(int32_t val, int32_t record, const char *name, int32_t *error);
/* Drops the SITs that hang on the VAL and fixes every stored VAL index. */
CORVEX_API int DN_DeleteVal(int32_t val);
CORVEX_API int DN_GetNumberValOffsets(int32_t val, int32_t *count);
CORVEX_API int DN_GetValOffsetIndex(double station, int32_t val, int32_t hal, int32_t zone,
                                    int32_t *index);
CORVEX_API int DN_SaveValOffset(double station, double offset, int32_t val, int32_t hal,
                                int32_t zone, int32_t *index, int32_t *error);
CORVEX_API int DN_GetValOffset(int32_t val, int32_t index, double *station, double *offset,
                               int32_t *zone);
CORVEX_API int DN_DeleteValOffset(int32_t val, int32_t index);

/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_ROADS_H */
