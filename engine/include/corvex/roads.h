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

/* ---- Shape groups and shapes (names match case-insensitively) */
CORVEX_API int DN_GetNumberShapeGroups(int32_t *count);
CORVEX_API int DN_GetCurrentShapeGroup(int32_t *group);
CORVEX_API int DN_SetCurrentShapeGroup(int32_t group);
/* -1 with *group the group count when no group has the name. */
CORVEX_API int DN_GetShapeGroupIndex(const char *name, int32_t *group);
/* -1 with the index of the group when the name exists. */
CORVEX_API int DN_NewShapeGroup(int32_t kind, const char *name, int32_t *group, int32_t *error);
/* Nothing changes when the name belongs to another group; 0 always. */
CORVEX_API int DN_EditShapeGroup(int32_t group, int32_t kind, const char *name);
/* name: 18 bytes. */
CORVEX_API int DN_GetShapeGroup(int32_t group, int32_t *shapeCount, int32_t *kind, char *name);
CORVEX_API int DN_CopyShapeGroup(const char *from, const char *to, int32_t *error);
/* Every SIT on the group goes too. */
CORVEX_API int DN_DeleteShapeGroup(int32_t group);
CORVEX_API int DN_GetNumberShapes(int32_t group, int32_t *count);
CORVEX_API int DN_GetShapeIndex(int32_t group, const char *name, int32_t *shape);
struct Wendrel;
/* The outline is trimmed first; a shape of the same name is replaced. */
CORVEX_API int DN_SaveShape(double value, int32_t group, struct Wendrel *outline,
                            int32_t firstAttach,
                            int32_t lastAttach, int32_t shapeCode, int32_t material1,
                            int32_t material2, int32_t material3, int32_t value1, int32_t value2,
                            int32_t value3, int32_t mirror, const char *name, int32_t *shape,
                            int32_t *error);
/* -1 when the name belongs to another shape; the outline is trimmed first. */
CORVEX_API int DN_EditShape(double value, int32_t group, int32_t shape,
                            struct Wendrel *outline, int32_t firstAttach, int32_t lastAttach,
                            int32_t shapeCode, int32_t material1, int32_t material2,
                            int32_t material3, int32_t value1, int32_t value2, int32_t value3,
                            int32_t mirror, const char *name, int32_t *error);
/* The header without the outline: attributes 1 and 2 and the point count; name: 18 bytes. */
CORVEX_API int DN_GetShapeHeader(int32_t group, int32_t shape, double *value,
                                 int32_t *firstAttach, int32_t *lastAttach, int32_t *shapeCode,
                                 int32_t *material1, int32_t *material2, int32_t *material3,
                                 int32_t *value1, int32_t *value2, int32_t *value3,
                                 int32_t *attribute1, int32_t *attribute2, int32_t *pointCount,
                                 int32_t *mirror, char *name);
/* -1 with *shape -1 when there is no current shape group; a kept shape index beyond the
   group's shapes is reset to -1. */
CORVEX_API int DN_GetCurrentShape(int32_t *shape);
/* `group` is checked against the group count; the shape must be one of the current
   group's. */
CORVEX_API int DN_SetCurrentShape(int32_t group, int32_t shape);
/* outline: filled (initialised here), coloured by material 3; name: 18 bytes. */
CORVEX_API int DN_GetShape(int32_t group, int32_t shape, struct Wendrel *outline,
                           double *value,
                           int32_t *firstAttach, int32_t *lastAttach, int32_t *shapeCode,
                           int32_t *material1, int32_t *material2, int32_t *material3,
                           int32_t *value1, int32_t *value2, int32_t *value3, int32_t *mirror,
                           char *name);
CORVEX_API int DN_CopyShape(int32_t fromGroup, int32_t toGroup, const char *name,
                            const char *newName, int32_t *error);
CORVEX_API int DN_DeleteShape(int32_t group, int32_t shape);

/* ---- Templates (side -1: the road's own list; sides 0-3 a roadway's) and their SITs
   (lists 0 and 1; road -1 addresses the template buffer). Search modes: 0 before, 1 at or
   before, 2 exact, 3 nearest (the later on a tie), 4 at or after, 5 after. */
CORVEX_API int DN_GetNumberTemplates(int32_t road, int32_t roadway, int32_t side,
                                     int32_t *count);
/* name: 18 bytes (16 characters); counts of SIT lists 0 and 1. On failure -1 with station 0,
   zone 1, an empty name and counts 0. */
CORVEX_API int DN_GetHeaderTemplate(int32_t road, int32_t roadway, int32_t side, int32_t index,
                                    double *station, int32_t *zone, int32_t *count0,
                                    int32_t *count1, char *name);
CORVEX_API int DN_PutTemplateName(int32_t road, int32_t roadway, int32_t side, int32_t index,
                                  const char *name);
/* *index: the template at the station, or where one would go; *result 1 found. */
CORVEX_API int DN_FindStationTemplate(double station, int32_t road, int32_t roadway,
                                      int32_t side, int32_t zone, int32_t *index,
                                      int32_t *result);
/* *index -1 when the list is empty. */
CORVEX_API int DN_FindTemplate(double station, int32_t road, int32_t roadway, int32_t side,
                               int32_t mode, int32_t zone, int32_t *index, int32_t *result);
/* A template at the station keeps its place and loses its SITs. */
CORVEX_API int DN_SaveTemplate(double station, int32_t road, int32_t roadway, int32_t side,
                               int32_t zone, const char *name, int32_t *index,
                               int32_t *error);
CORVEX_API int DN_DeleteTemplate(int32_t road, int32_t roadway, int32_t side, int32_t index,
                                 int32_t *result);
/* Copies the template of one side's list at the source station to the target station (a
   template there loses its SITs) and names the copy; an absent source changes nothing. */
CORVEX_API int DN_CopyTemplate(double fromStation, int32_t fromRoad, int32_t fromRoadway,
                               int32_t fromZone, double toStation, int32_t toRoad,
                               int32_t toRoadway, int32_t toZone, int32_t side,
                               const char *name);
CORVEX_API int DN_NumberShapesinTemplate(int32_t road, int32_t roadway, int32_t side,
                                         int32_t index, int32_t list, int32_t *count);
CORVEX_API int DN_DeleteShapeinTemplate(int32_t road, int32_t roadway, int32_t side,
                                        int32_t index, int32_t list, int32_t position);
/* The SIT's values: depth and offset, the rotation in radians, shape group and shape, the
   design slot, placement fields A (bits 0-1), F (bits 9-10), the HAL and VAL links, the
   material, the sequence number, fields B (bits 3-5) and G (bits 11-13), flags D (bit 7),
   C (bit 6) and E (bit 8), the attach node, the phase and the construction kind. */
CORVEX_API int DN_GetShapeinTemplate(int32_t road, int32_t roadway, int32_t side,
                                     int32_t index, int32_t list, int32_t position,
                                     double *value1, double *value2, double *rotation,
                                     int32_t *group, int32_t *shape, int32_t *designSlot,
                                     int32_t *fieldA, int32_t *fieldF, int32_t *halLink,
                                     int32_t *valLink, int32_t *material, int32_t *sequence,
                                     int32_t *fieldB, int32_t *fieldG, int32_t *flagD,
                                     int32_t *flagC, int32_t *flagE, int32_t *attachNode,
                                     int32_t *phase, int32_t *kind);
/* Inserts a SIT at the position (beyond the list: appended) on a valid shape (any on side
   -1); the flags are set when above 0. The transition part starts empty, its three values
   taken from the shape's values 1-3 (0 on side -1). *sitIndex: where it went, -1 none. */
CORVEX_API int DN_SaveShapeinTemplate(double value1, double value2, double rotation,
                                      int32_t road, int32_t roadway, int32_t side,
                                      int32_t index, int32_t list, int32_t position,
                                      int32_t group, int32_t shape, int32_t fieldA,
                                      int32_t fieldF, int32_t halLink, int32_t valLink,
                                      int32_t material, int32_t sequence, int32_t fieldB,
                                      int32_t fieldG, int32_t flagD, int32_t flagC,
                                      int32_t flagE, int32_t attachNode, int32_t phase,
                                      int32_t kind, int32_t *sitIndex);
/* Replaces those values of an existing SIT; its transition part stays. */
CORVEX_API int DN_EditShapeinTemplate(double value1, double value2, double rotation,
                                      int32_t road, int32_t roadway, int32_t side,
                                      int32_t index, int32_t list, int32_t position,
                                      int32_t group, int32_t shape, int32_t fieldA,
                                      int32_t fieldF, int32_t halLink, int32_t valLink,
                                      int32_t material, int32_t sequence, int32_t fieldB,
                                      int32_t fieldG, int32_t flagD, int32_t flagC,
                                      int32_t flagE, int32_t attachNode, int32_t phase,
                                      int32_t kind);
/* The transition part: the slope as an angle from the vertical, pi/2 - atan(percent / 100);
   slope kind 2 carries two point references instead (the angle is then 0). flag7 to flag10:
   bits 7-10 of the transition word, control its bits 11-13, slide its bit 14; t1 and t2 the
   second HAL and VAL links, t3 to t5 the three transition values. */
CORVEX_API int DN_GetSITTrans(int32_t road, int32_t roadway, int32_t side, int32_t index,
                              int32_t list, int32_t position, double *slopeAngle, double *value,
                              int32_t *kind, int32_t *slopeKind, int32_t *flag7, int32_t *flag8,
                              int32_t *flag9, int32_t *flag10, int32_t *control, int32_t *t1,
                              int32_t *t2, int32_t *t3, int32_t *t4, int32_t *t5, int32_t *point1,
                              int32_t *point2, int32_t *slide);
/* Bit 15 of the transition word stays; with slope kind 2 the point references are stored in
   place of the grade. */
CORVEX_API int DN_EditSITTrans(double slopeAngle, double value, int32_t road, int32_t roadway,
                               int32_t side, int32_t index, int32_t list, int32_t position,
                               int32_t kind, int32_t slopeKind, int32_t flag7, int32_t flag8,
                               int32_t flag9, int32_t flag10, int32_t control, int32_t t1,
                               int32_t t2, int32_t t3, int32_t t4, int32_t t5, int32_t point1,
                               int32_t point2, int32_t slide);
CORVEX_API int DN_SaveTemplateBuffer(int32_t road, int32_t roadway, int32_t side,
                                     int32_t index, int32_t *result);
CORVEX_API int DN_FreeTemplateBuffer(void);
CORVEX_API int DN_RetrieveTemplateBuffer(int32_t road, int32_t roadway, int32_t side,
                                         int32_t index, int32_t *result);
/* The SIT buffer: copies of SITs, by buffer index. */
CORVEX_API int DN_NumberBufferSIT(int32_t *count);
CORVEX_API int DN_FreeBufferSIT(void);
/* The SIT's values as DN_GetShapeinTemplate and DN_GetSITTrans give them; the slope angle is
   -9.99e29 with slope kind 2, the point references -1 with any other. -1 when the buffer
   index is invalid. */
CORVEX_API int DN_GetBufferSIT(int32_t bufferIndex, double *value1, double *slopeAngle,
                               double *value2, double *transitionValue, double *rotation,
                               int32_t *group, int32_t *shape, int32_t *designSlot, int32_t *fieldA,
                               int32_t *fieldF, int32_t *halLink, int32_t *valLink,
                               int32_t *material, int32_t *sequence, int32_t *fieldB,
                               int32_t *fieldG, int32_t *flagD, int32_t *flagC, int32_t *flagE,
                               int32_t *attachNode, int32_t *phase, int32_t *constructionKind,
                               int32_t *transitionKind, int32_t *slopeKind, int32_t *flag7,
                               int32_t *flag8, int32_t *flag9, int32_t *flag10, int32_t *control,
                               int32_t *t1, int32_t *t2, int32_t *t3, int32_t *t4, int32_t *t5,
                               int32_t *slide, int32_t *point1, int32_t *point2);
/* Appends a copy of the SIT; *bufferIndex its place there. */
CORVEX_API int DN_SaveBufferSIT(int32_t road, int32_t roadway, int32_t side, int32_t index,
                                int32_t list, int32_t position, int32_t *bufferIndex);
CORVEX_API int DN_DeleteBufferSIT(int32_t bufferIndex);

/* ---- The cross-section work record (allocated here, owned by the caller) */
typedef struct Xsection Xsection;
/* -1 with *record null when memory fails. */
CORVEX_API int DN_InitXsection(Xsection **record);
/* A null record is accepted. */
CORVEX_API int DN_FreeXsection(Xsection *record);
/* Fills the record with that one template at its own station. */
CORVEX_API int DN_GetTemplate(int32_t road, int32_t roadway, int32_t side, int32_t index,
                              Xsection *record);

/* ---- Cross sections: the open station list of a HAL and/or road, and the surface sections
   at a station. Stations come with their equation zone. */
/* -1 when *error is not 0 (1 memory, or the error of the HAL, a surface or the session). */
CORVEX_API int DN_OpenXsections(int32_t hal, int32_t road, int32_t *error);
CORVEX_API int DN_CloseXsections(void);
CORVEX_API int DN_NumberXsections(int32_t *count);
/* mode: 0 the station before, 1 at or before, 2 at, 3 the nearest (a tie takes the one before),
   4 at or after, 5 after. flags: bit 0 a saved section, bit 1 a skip end, bit 2 a template
   station. -1 when none. */
CORVEX_API int DN_FindXsection(double station, int32_t zone, int32_t mode, double *stationOut,
                               double *length, int32_t *zoneOut, int32_t *xlineRecord,
                               int32_t *flags);
/* flag nonzero takes any station; with 0 a station off the list fills in only its station
   and zone. The Wendrel outputs point into the record; warningCodes holds 25. */
CORVEX_API int DN_GetXsection(double station, Xsection *record, int32_t zone, int32_t flag,
                              double *halX, double *halY, double *halZ, double *skew,
                              int32_t *nonLinear, struct Wendrel **surfaces,
                              int32_t *surfaceCount, struct Wendrel **sitWendrels,
                              int32_t *sitCount, int32_t *warningCount, int32_t *warningCodes);
/* Designs the road at a station into the record (restart 1 starts the volume tables afresh;
   duplicates 1 also removes repeated nodes of the design and base lines). The Wendrel
   outputs point into the record; warningCodes holds 25. */
CORVEX_API int DN_GetXDesign(double station, Xsection *record, int32_t zone,
                             int32_t duplicates, int32_t restart, double *halX, double *halY,
                             double *halZ, double *skew, int32_t *nonLinear,
                             struct Wendrel **surfaces, int32_t *surfaceCount,
                             struct Wendrel **sitWendrels, int32_t *sitCount,
                             int32_t *volumeCount0, int32_t *volumeCount1,
                             int32_t *volumeCount2, struct Wendrel **crossLine,
                             struct Wendrel **designLine, struct Wendrel **baseLine,
                             int32_t *warningCount, int32_t *warningCodes);
/* The design at an offset of the section at a station. sideMode at a node: 0 the segment to
   the left, 1 the mean, 2 the segment to the right. gradeMode: 0 behind, 1 both, 2 ahead.
   sideRule 0 reads the slope away from the centre by the SIT's list. The design line is
   always returned. */
CORVEX_API int DN_GetXDesignPoint(double offset, double station, Xsection *record, int32_t zone,
                                  int32_t sideMode, int32_t gradeMode, int32_t sideRule,
                                  double *x, double *y, double *elevation, double *crossSlope,
                                  double *grade, struct Wendrel **designLine);
/* The crossing of a roadway in the designed record; -1 when no slot carries it. */
CORVEX_API int DN_GetXRoadway(Xsection *record, int32_t roadway, double *station,
                              double *offset, double *elevation, double *skew,
                              int32_t *crossing, int32_t *zone, int32_t *side0Template,
                              int32_t *side1Template);
/* Sets the selected points off the road's surfaces to the design elevation; count: the
   points changed. */
CORVEX_API int DN_ModElevByXDesign(int32_t road, int32_t *count);
CORVEX_API int DN_SaveXsection(Xsection *record, int32_t road);
CORVEX_API int DN_DeleteXsection(double station, int32_t zone, int32_t deleteXline,
                                 int32_t deleteSaved);
/* node: the 1-based position of the new node in its section, 0 when none was inserted. */
CORVEX_API int DN_InsertPointXsection(double offset, double elevation, double z,
                                      Xsection *record, int32_t surface, int32_t code,
                                      int32_t unused, const char *description, int32_t *node);
CORVEX_API int DN_GetXsectionVolume(Xsection *record, int32_t table, int32_t index,
                                    double *previousArea, double *previousCentroid,
                                    double *area, double *centroidOffset, double *volume,
                                    double *cumulativeVolume, double *centroidElevation,
                                    double *correctionPercent, int32_t *key0, int32_t *key1);
CORVEX_API int DN_GetNumberXWarnings(Xsection *record, int32_t *count);
CORVEX_API int DN_GetXsectionWarning(Xsection *record, int32_t index, int32_t *code,
                                     int32_t *v1, int32_t *v2, int32_t *v3, int32_t *v4,
                                     int32_t *v5, int32_t *v6, int32_t *v7, int32_t *v8,
                                     int32_t *v9);
/* The record (or none) becomes the section of the cross-section view; it stays the caller's.
   content: bit 0 material shapes, 1 surface sections, 2 connectors, 3 SIT Wendrels. */
CORVEX_API int DN_SetCurrXsection(Xsection *record, int32_t show, int32_t content);

/* ---- Superelevation records of a roadway and sessions of a road. v1 to v17: the record's
   seventeen values (1-8 and 11-13 must be set for the record to take part); direction: 1
   when a station record's curve turns clockwise; element: the HAL's curve element, negative
   for a record given by stations. Records are kept by full-superelevation begin (v14). */
CORVEX_API int DN_NumberSupers(int32_t road, int32_t roadway, int32_t *count);
CORVEX_API int DN_DeleteSuper(int32_t road, int32_t roadway, int32_t index);
/* Replaces the record of the same element, or of the same full begin within 0.0001. */
CORVEX_API int DN_SaveSuper(double v1, double v2, double v3, double v4, double v5, double v6,
                            double v7, double v8, double v9, double v10, double v11, double v12,
                            double v13, double v14, double v15, double v16, double v17,
                            int32_t road, int32_t roadway, int32_t direction, int32_t element,
                            int32_t kind, int32_t bit3, int32_t bit4, int32_t *index);
CORVEX_API int DN_GetSuper(int32_t road, int32_t roadway, int32_t index, double *v1, double *v2,
                           double *v3, double *v4, double *v5, double *v6, double *v7, double *v8,
                           double *v9, double *v10, double *v11, double *v12, double *v13,
                           double *v14, double *v15, double *v16, double *v17, int32_t *direction,
                           int32_t *element, int32_t *kind, int32_t *bit3, int32_t *bit4);
/* An element of 0 or more finds its record, else the record whose full begin is within
   0.0001 of the station; *index the count when none. */
CORVEX_API int DN_GetSuperIndex(double station, int32_t road, int32_t roadway, int32_t element,
                                int32_t *found, int32_t *index);
/* The record's lengths on the roadway's HAL and its normal slopes (ratios); *side 1 for a
   clockwise curve. -1 when the record's range is invalid. */
CORVEX_API int DN_GetSuperRange(int32_t road, int32_t roadway, int32_t index,
                                double *crownBegin, double *crownEnd, double *fullBegin,
                                double *fullEnd, double *slopeIn, double *slopeOut,
                                int32_t *side);
typedef struct SuperSession SuperSession;
/* -1 with *session null when memory fails; free it with DN_FreeSuper. */
CORVEX_API int DN_InitSuper(SuperSession **session);
CORVEX_API int DN_OpenSuper(SuperSession *session, int32_t road);
/* The number of slope entries of each side of a roadway. */
CORVEX_API int DN_GetNumberSuperSlopes(SuperSession *session, int32_t roadway, int32_t *left,
                                       int32_t *right);
/* The normal slope of an entry, in units of 0.0001. */
CORVEX_API int DN_GetSuperSlope(SuperSession *session, int32_t roadway, int32_t index,
                                int32_t side, int32_t *slope);
/* Slope profiles as pline records "<roadway> - SuperLeft"/"- SuperRight" in a layer. mode 0:
   the crown slope of every record of every roadway; 1: one roadway and normal slope (units of
   0.0001); 2: every profile. The sixth int is unused. */
CORVEX_API int DN_SuperSlopeToRec(SuperSession *session, int32_t road, int32_t roadway,
                                  int32_t mode, int32_t slope, int32_t layer, int32_t unused);
CORVEX_API int DN_CloseSuper(SuperSession *session);
CORVEX_API int DN_FreeSuper(SuperSession *session);

/* ---- Roads and roadways (names 16 characters, case-sensitive). Only DN_SaveRoad and
   DN_EditRoad report to the host's error callback (code 1, source "dn_rdjob"). */
CORVEX_API int DN_GetNumberRoad(int32_t *count);
CORVEX_API int DN_GetCurrentRoad(int32_t *index);
/* *index: the road made current, or 0 when no road has the name. */
CORVEX_API int DN_SetCurrentRoad(const char *name, int32_t *index);
/* *index -1 when absent; *hal the road's HAL. */
CORVEX_API int DN_FindNameRoad(const char *name, int32_t *hal, int32_t *index);
/* name: 18 bytes, description: 256 bytes (cut to 255 characters); *result 1 found. */
CORVEX_API int DN_GetRoad(int32_t index, char *name, char *description, int32_t *hal,
                          int32_t *roadways, int32_t *sections, int32_t *skips,
                          int32_t *result);
/* Adds or replaces the road of that name; *saved 1 when stored. */
CORVEX_API int DN_SaveRoad(const char *name, const char *description, int32_t hal,
                           int32_t *saved, int32_t *index);
CORVEX_API int DN_EditRoad(int32_t index, int32_t hal, const char *name,
                           const char *description);
CORVEX_API int DN_DeleteRoad(int32_t index, int32_t *result);
CORVEX_API int DN_GetNumberRoadway(int32_t road, int32_t *count);
CORVEX_API int DN_GetCurrentRoadway(int32_t *index);
CORVEX_API int DN_SetCurrentRoadway(int32_t index, int32_t *result);
/* *index is the roadway count when absent. */
CORVEX_API int DN_GetRoadwayIndex(int32_t road, const char *name, int32_t *found,
                                  int32_t *index);
/* name: 18 bytes. */
CORVEX_API int DN_GetRoadway(int32_t road, int32_t roadway, int32_t *hal, int32_t *val,
                             int32_t *templates0, int32_t *templates1, int32_t *supers,
                             char *name);
/* Adds a roadway when `roadway` is not one of the road's, else edits it. */
CORVEX_API int DN_SaveRoadway(int32_t road, int32_t roadway, int32_t hal, int32_t val,
                              const char *name, int32_t *result);
CORVEX_API int DN_DeleteRoadway(int32_t road, int32_t roadway, int32_t *result);
/* file: 256 bytes. */
CORVEX_API int DN_GetRoadwayDesignCriteria(int32_t road, int32_t roadway, int32_t *c1,
                                           int32_t *c2, int32_t *c3, int32_t *c4, char *file);
CORVEX_API int DN_SetRoadwayDesignCriteria(int32_t road, int32_t roadway, int32_t c1,
                                           int32_t c2, int32_t c3, int32_t c4,
                                           const char *file);
/* A station of the road's HAL on the roadway's HAL, and the reverse. */
CORVEX_API int DN_LocateStationRoad(double station, int32_t road, int32_t roadway,
                                    int32_t zone, double *outStation, int32_t *outZone);
CORVEX_API int DN_LocateStationRoadway(double station, int32_t road, int32_t roadway,
                                       int32_t zone, double *outStation, int32_t *outZone);

/* ---- Surfaces (road -1: the project's list). Layer names are upper-cased in and out;
   `material` is the surface's material (-1 outside the material table). */
CORVEX_API int DN_GetNumberSurfaces(int32_t road, int32_t *count);
CORVEX_API int DN_GetSurfaceIndex(int32_t road, const char *layer, int32_t *found,
                                  int32_t *index);
/* layer: 18 bytes. */
CORVEX_API int DN_GetSurface(int32_t road, int32_t surface, int32_t *kind, int32_t *flag2,
                             int32_t *flag3, int32_t *flag4, int32_t *material, char *layer);
CORVEX_API int DN_SaveSurface(int32_t road, int32_t position, int32_t kind, int32_t flag2,
                              int32_t flag3, int32_t flag4, int32_t material,
                              const char *layer, int32_t *index);
CORVEX_API int DN_EditSurface(int32_t road, int32_t surface, int32_t kind, int32_t flag2,
                              int32_t flag3, int32_t flag4, int32_t material,
                              const char *layer);
CORVEX_API int DN_DeleteSurface(int32_t road, int32_t surface, int32_t *result);
CORVEX_API int DN_MoveSurface(int32_t road, int32_t from, int32_t to);

/* ---- Materials (names 16 characters, case-sensitive) */
CORVEX_API int DN_NumberMaterials(int32_t *count);
CORVEX_API int DN_FindMaterial(const char *name, int32_t *index, int32_t *found);
CORVEX_API int DN_SaveMaterial(double factor, int32_t flag0, int32_t flag1, int32_t colour,
                               const char *name, int32_t *index, int32_t *error);
CORVEX_API int DN_EditMaterial(double factor, int32_t index, int32_t flag0, int32_t flag1,
                               int32_t colour, const char *name);
/* name: 18 bytes; -1 with an empty name, factor 1, flags 0 and colour 1. */
CORVEX_API int DN_GetMaterial(int32_t index, double *factor, int32_t *flag0, int32_t *flag1,
                              int32_t *colour, char *name);
/* Every stored material index follows (SITs, surfaces, haul data, shapes). */
CORVEX_API int DN_DeleteMaterial(int32_t index);

/* ---- Earthwork: phases (a project table; names keep 16 characters and match in any letter
   case) and skips. Changing exports mark the project dirty only when they succeed. */
CORVEX_API int DN_GetNumberPhases(int32_t *count);
/* phase: the index, or the count when no phase has the name (then -1). */
CORVEX_API int DN_FindPhase(const char *name, int32_t *phase);
/* display1 the pen, display2 the line type of the phase's factored ordinate; name: 18 bytes. */
CORVEX_API int DN_GetPhase(int32_t phase, int32_t *flag, int32_t *display1, int32_t *display2,
                           char *name);
CORVEX_API int DN_EditPhase(int32_t phase, int32_t flag, int32_t display1, int32_t display2,
                            const char *name);
/* A phase of that name is changed, else one is appended and made current. */
CORVEX_API int DN_SavePhase(int32_t flag, int32_t display1, int32_t display2, const char *name,
                            int32_t *phase, int32_t *error);
CORVEX_API int DN_GetCurrentPhase(int32_t *phase);
/* Any negative phase sets none (-1). */
CORVEX_API int DN_SetCurrentPhase(int32_t phase);
/* SITs and mass hauls of the phase go with it; higher phases drop by one. */
CORVEX_API int DN_DeletePhase(int32_t phase);
CORVEX_API int DN_GetNumberSkips(int32_t road, int32_t *count);
/* zone1 the begin zone, zone2 the end zone; description: 18 bytes. */
CORVEX_API int DN_GetSkip(int32_t road, int32_t skip, double *beginStation, double *endStation,
                          int32_t *zone1, int32_t *zone2, char *description);
CORVEX_API int DN_EditSkip(double beginStation, double endStation, int32_t road, int32_t skip,
                           int32_t zone1, int32_t zone2, const char *description);
CORVEX_API int DN_SaveSkip(double beginStation, double endStation, int32_t road, int32_t zone1,
                           int32_t zone2, const char *description, int32_t *skip,
                           int32_t *error);
CORVEX_API int DN_DeleteSkip(int32_t road, int32_t skip);

/* ---- Earthwork: haul materials (one per project material) and their haul factors (in zone
   and station order; factor 1 is the shrink, factor 2 the swell percentage). Finders give
   the count when nothing matches (then -1). */
CORVEX_API int DN_NumberHaulMaterials(int32_t road, int32_t *count);
CORVEX_API int DN_FindHaulMaterial(int32_t road, int32_t material, int32_t *haulMaterial);
CORVEX_API int DN_SaveHaulMaterial(int32_t road, int32_t material, int32_t flags,
                                   int32_t *haulMaterial);
/* Always 0 and the project marked dirty, also for a bad index. */
CORVEX_API int DN_EditHaulMaterial(int32_t road, int32_t haulMaterial, int32_t material,
                                   int32_t flags);
/* -1 with flag 0, material -1 and count 0 for a bad index; spare is set to 0. */
CORVEX_API int DN_GetHaulMaterial(int32_t road, int32_t haulMaterial, int32_t *flag,
                                  int32_t *material, int32_t *factorCount, int32_t *spare);
CORVEX_API int DN_DeleteHaulMaterial(int32_t road, int32_t haulMaterial);
CORVEX_API int DN_NumberHaulFactors(int32_t road, int32_t haulMaterial, int32_t *count);
CORVEX_API int DN_FindHaulFactor(double station, int32_t road, int32_t haulMaterial,
                                 int32_t zone, int32_t *factor);
/* -1 with station -9.99e29, zone 0 and both factors 1.0 for a missing factor. */
CORVEX_API int DN_GetHaulFactor(int32_t road, int32_t haulMaterial, int32_t factor,
                                double *station, double *factor1, double *factor2,
                                int32_t *zone);
/* A factor within 0.0001 of the station in the zone is replaced. */
CORVEX_API int DN_SaveHaulFactor(double station, double factor1, double factor2, int32_t road,
                                 int32_t haulMaterial, int32_t zone, int32_t *factor);
CORVEX_API int DN_DeleteHaulFactor(int32_t road, int32_t haulMaterial, int32_t factor);

/* ---- Earthwork: haul volumes of a mass haul (by its index), lists 0 and 1 in zone and
   station order. The five doubles are the station, the three volumes and the destination
   as a length along the road's HAL (-9.99e29 none); the three 32-bit values the two
   references and the flag. */
CORVEX_API int DN_NumberHaulVolumes(int32_t road, int32_t massHaul, int32_t list,
                                    int32_t *count);
CORVEX_API int DN_FindHaulVolume(double station, int32_t road, int32_t massHaul,
                                 int32_t material, int32_t list, int32_t zone,
                                 int32_t *volume);
CORVEX_API int DN_SaveHaulVolume(double station, double volume1, double volume2,
                                 double volume3, double destination, int32_t road,
                                 int32_t massHaul, int32_t list, int32_t material, int32_t zone,
                                 int32_t reference1, int32_t reference2, int32_t flag,
                                 int32_t *volume);
CORVEX_API int DN_EditHaulVolume(double station, double volume1, double volume2,
                                 double volume3, double destination, int32_t road,
                                 int32_t massHaul, int32_t list, int32_t material, int32_t zone,
                                 int32_t reference1, int32_t reference2, int32_t flag,
                                 int32_t volume);
CORVEX_API int DN_GetHaulVolume(int32_t road, int32_t massHaul, int32_t list, int32_t volume,
                                double *station, double *volume1, double *volume2,
                                double *volume3, double *destination, int32_t *material,
                                int32_t *zone, int32_t *reference1, int32_t *reference2,
                                int32_t *flag);
CORVEX_API int DN_DeleteHaulVolume(int32_t road, int32_t massHaul, int32_t list,
                                   int32_t volume);

/* ---- Earthwork: mass hauls (one per phase, phase -1 all phases) and their haul ranges
   (positive distances, ascending). The range, balance and balance-volume exports name the
   mass haul by its phase and give -1 when the road has none for it. */
CORVEX_API int DN_NumberMassHauls(int32_t road, int32_t *count);
CORVEX_API int DN_FindMassHaul(int32_t road, int32_t phase, int32_t *massHaul);
/* percentage in: a positive percentage (null: 100); out: the mass haul's percentage (an
   existing mass haul of the phase keeps its own). */
CORVEX_API int DN_SaveMassHaul(int32_t road, int32_t phase, double *percentage,
                               int32_t *massHaul);
CORVEX_API int DN_EditMassHaul(double percentage, int32_t road, int32_t massHaul,
                               int32_t phase);
/* The counts: list-0 volumes, list-1 volumes, haul ranges, haul balances. */
CORVEX_API int DN_GetMassHaul(int32_t road, int32_t massHaul, double *percentage,
                              int32_t *phase, int32_t *volumes0, int32_t *volumes1,
                              int32_t *ranges, int32_t *balances);
/* Does not mark the project dirty. */
CORVEX_API int DN_DeleteMassHaul(int32_t road, int32_t massHaul);
CORVEX_API int DN_NumberHaulRanges(int32_t road, int32_t phase, int32_t *count);
CORVEX_API int DN_FindHaulRange(double distance, int32_t road, int32_t phase, int32_t *range);
CORVEX_API int DN_SaveHaulRange(double distance, int32_t road, int32_t phase, int32_t *range);
CORVEX_API int DN_GetHaulRange(int32_t road, int32_t phase, int32_t range, double *distance);
CORVEX_API int DN_DeleteHaulRange(int32_t road, int32_t phase, int32_t range);

/* ---- Earthwork: mass-haul ordinates. Curves are Wendrels of (length along the road's HAL,
   volume). */
/* One point (length, volume) on Wendrel `which` (0..3) of the material's ordinate in the
   phase's mass haul; previousLength: the length of the point before (a new ordinate starts
   with (previousLength, 0)); the volume is divided by the volume unit factor. */
CORVEX_API int DN_AddPtToMaterialOrdinate(double length, double previousLength, double volume,
                                          int32_t road, int32_t phase, int32_t material,
                                          int32_t which);
/* position: the material's ordinate in the phase's mass haul (-1 none); lines: the address of
   its four contiguous Wendrel headers W0..W3 (volume list 0, list 1, factored, mass ordinate),
   null before its first point. */
CORVEX_API int DN_GetOrdinate(int32_t road, int32_t phase, int32_t material, int32_t *position,
                              int32_t *flag, struct Wendrel **lines);
/* A mass haul for every phase the road's templates use, then one of all phases. */
CORVEX_API int DN_OpenMassHauls(int32_t road);
/* Frees the ordinates and balance results of every mass haul; the user's data stays. */
CORVEX_API int DN_CloseMassHauls(int32_t road);
/* From the cross sections: ordinates, factoring, totals, then the recorded haul volumes and
   balances again in their order. -1 when a step fails or the host aborts. */
CORVEX_API int DN_GenerateMassOrdLines(int32_t road, int32_t progressBase);
/* The same from the ordinates already collected (after factors, volumes or balances
   changed). */
CORVEX_API int DN_EditMassOrdLines(int32_t road, int32_t progressBase);
/* Shows (show 1) or hides (0) curves of a mass haul in view 33. what: 0 all, 1 the mass
   ordinate and every balance, 2 the factored cross haul, 3 the kept-apart ordinate, 4 the
   material's W1, W2 and W3, 5 haul balance number `material`. Always 0. */
CORVEX_API int DN_SetMassHaulVisibility(int32_t road, int32_t massHaul, int32_t what,
                                        int32_t material, int32_t show);
/* mode 0: one balance at the turning point nearest station1 (station2 unused); mode 1: -1;
   other modes: the whole ordinate. material -1: the mass haul's total ordinate. */
CORVEX_API int DN_BalanceHaul(double station1, double station2, int32_t road, int32_t massHaul,
                              int32_t material, int32_t mode, int32_t a);
/* One balance volume of a balance of `material`: its ends, cut, the list-0 and list-1 haul
   volumes in it, fill, cross haul, hauled volume, class and haul distance, the balance's
   limit and kind (+1 crest, -1 trough), and the counted significant points the haul
   crosses. */
CORVEX_API int DN_BalanceReportData(int32_t road, int32_t massHaul, int32_t balance,
                                    int32_t material, int32_t index, double *cutLow,
                                    double *cutHigh, double *fillLow, double *fillHigh,
                                    double *cut, double *volume0, double *volume1, double *fill,
                                    double *crossHaul, double *hauled, double *classDistance,
                                    double *haulDistance, double *limit, int32_t *kind,
                                    int32_t *sigpts);
/* Totals over the balances of `material`: mode 0 all, 1 balance `selector`, 2 the balance
   volumes of haul range `selector`, 3 only hauls crossing counted significant points; such
   hauls are taken only with includeCrossing. The outs as DN_BalanceReportData's, with the
   haul range's distance (mode 2, else 0) and the average haul distance; unset ends
   -9.99e29. */
CORVEX_API int DN_BalanceTotalData(int32_t road, int32_t massHaul, int32_t selector,
                                   int32_t material, int32_t mode, int32_t includeCrossing,
                                   double *cutLow, double *cutHigh, double *fillLow,
                                   double *fillHigh, double *cut, double *volume0,
                                   double *volume1, double *fill, double *crossHaul,
                                   double *hauled, double *rangeDistance, double *haulDistance,
                                   double *limit, int32_t *kind, int32_t *sigpts);

/* ---- Earthwork: significant points (kinds 0 skip: first the skip; 1 roadway: first the
   road, second the roadway; 2 HAL: first the HAL; 3 named: a description). */
CORVEX_API int DN_NumberSigpts(int32_t road, int32_t *count);
/* Kind 0 also matches a skip beginning at the station: 0 with sigpt -1. */
CORVEX_API int DN_FindSigpt(double station, int32_t road, int32_t kind, int32_t first,
                            int32_t second, int32_t zone, int32_t *sigpt);
/* The reference is tested against the kind; refused when the point exists. */
CORVEX_API int DN_SaveSigpt(double station, int32_t road, int32_t zone, int32_t first,
                            int32_t second, int32_t kind, int32_t subKind, int32_t spare,
                            const char *description, int32_t *sigpt);
/* In station order, without the tests. */
CORVEX_API int DN_InsertSigpt(double station, int32_t road, int32_t zone, int32_t first,
                              int32_t second, int32_t kind, int32_t subKind, int32_t spare,
                              const char *description, int32_t *sigpt);
/* description: 256 bytes (longer descriptions are cut). */
CORVEX_API int DN_GetSigpt(int32_t road, int32_t sigpt, int32_t spare, double *station,
                           int32_t *zone, int32_t *first, int32_t *second, int32_t *kind,
                           int32_t *subKind, char *description);
/* Changes the point in place (the order is not restored); always 0, always dirty. */
CORVEX_API int DN_EditSigpt(double station, int32_t road, int32_t zone, int32_t first,
                            int32_t second, int32_t kind, int32_t subKind, int32_t sigpt,
                            int32_t spare, const char *description);
CORVEX_API int DN_DeleteSigpt(int32_t road, int32_t sigpt);

/* ---- Earthwork: haul balances and their balance volumes */
CORVEX_API int DN_NumberHaulBalances(int32_t road, int32_t phase, int32_t *count);
/* Searches nothing: 0 when the road has a mass haul for the phase. */
CORVEX_API int DN_FindNearestHaulBalance(double station, double a, int32_t road, int32_t phase,
                                         int32_t b);
CORVEX_API int DN_FindHaulBalance(double station, int32_t road, int32_t phase, int32_t material,
                                  int32_t *balance);
/* low and high: the ends of its last balance volume (the station when it has none). */
CORVEX_API int DN_GetHaulBalance(int32_t road, int32_t phase, int32_t balance, double *station,
                                 double *low, double *high, double *limit, int32_t *material,
                                 int32_t *kind);
CORVEX_API int DN_DeleteHaulBalance(int32_t road, int32_t phase, int32_t balance);
CORVEX_API int DN_NumberBalanceVolumes(int32_t road, int32_t phase, int32_t balance,
                                       int32_t *count);
/* By its first value when byStart is non-zero, else by its class distance. */
CORVEX_API int DN_FindBalanceVolume(double station, int32_t road, int32_t phase,
                                    int32_t balance, int32_t byStart, int32_t *volume);
CORVEX_API int DN_GetBalanceVolume(int32_t road, int32_t phase, int32_t balance,
                                   int32_t volume, double *classDistance, double *haulDistance,
                                   double *first, double *hauled, double *crossHaul,
                                   double *cut, double *fill, double *cutLow, double *cutHigh,
                                   double *fillLow, double *fillHigh);
CORVEX_API int DN_DeleteBalanceVolume(int32_t road, int32_t phase, int32_t balance,
                                      int32_t volume);

/* ---- Earthwork buffers and haul make-ups: not available, always -1. */
CORVEX_API int DN_InitializeBufferSkip(void);
CORVEX_API int DN_SaveBufferSkip(void);
CORVEX_API int DN_GetBufferSkip(void);
CORVEX_API int DN_CopyBufferSkip(void);
CORVEX_API int DN_DeleteBufferSkip(void);
CORVEX_API int DN_FreeBufferSkip(void);
CORVEX_API int DN_InitializeBufferPhases(void);
CORVEX_API int DN_SaveBufferPhase(int32_t a, int32_t b);
CORVEX_API int DN_GetBufferPhase(int32_t a);
CORVEX_API int DN_CopyBufferPhase(int32_t a);
CORVEX_API int DN_DeleteBufferPhase(int32_t a);
CORVEX_API int DN_FreeBufferPhases(void);
CORVEX_API int DN_EditHaulFactor(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                                 int32_t a6, int32_t a7, int32_t a8, int32_t a9, int32_t a10);
CORVEX_API int DN_FindHaulMakeup(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
CORVEX_API int DN_GetHaulMakeup(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
CORVEX_API int DN_SaveHaulMakeup(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                                 int32_t a6);
CORVEX_API int DN_EditHaulMakeup(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                                 int32_t a6);
CORVEX_API int DN_DeleteHaulMakeup(int32_t a1, int32_t a2, int32_t a3);
CORVEX_API int DN_NumberHaulMakeups(int32_t a1, int32_t a2, int32_t a3);

/* ---- Design warnings of the cross-section design (at most 100 kept) */
CORVEX_API int DN_NumberRoadsWarnings(int32_t *count);
CORVEX_API int DN_GetRoadsWarning(int32_t index, double *station, double *value1,
                                  double *value2, int32_t *code, int32_t *kind,
                                  int32_t detail[16]);
CORVEX_API int DN_DeleteRoadsWarnings(void);

/* ---- Road settings: thirteen design options and six options of the cross-section view */
CORVEX_API int DN_SetRoadsSettings(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                                   int32_t a6, int32_t a7, int32_t a8, int32_t a9, int32_t a10,
                                   int32_t a11, int32_t a12, int32_t a13, int32_t a14,
                                   int32_t a15, int32_t a16, int32_t a17, int32_t a18,
                                   int32_t a19);
CORVEX_API int DN_GetRoadsSettings(int32_t *a1, int32_t *a2, int32_t *a3, int32_t *a4,
                                   int32_t *a5, int32_t *a6, int32_t *a7, int32_t *a8,
                                   int32_t *a9, int32_t *a10, int32_t *a11, int32_t *a12,
                                   int32_t *a13, int32_t *a14, int32_t *a15, int32_t *a16,
                                   int32_t *a17, int32_t *a18, int32_t *a19);

/* ---- The host's current Wendrels for the road views (kept, not copied; both 0 clears) */
struct Wendrel;
CORVEX_API int DN_SetCurrPoly(struct Wendrel *wendrels, int32_t count);

/* ---- Road views: 32 the host's current Wendrels, 33 the mass-haul diagram, 35 the current
   cross section, 36 the superelevation diagram. One settings record per view id. */
typedef struct DN_RoadViewSettings {
  double scale; /* vertical exaggeration */
  double xIntervals[5];
  double autoX; /* the interval chosen when none of the five fits */
  double yIntervals[5];
  double autoY;
  int32_t gridStyle; /* 0 points, 1 crosses, 2 lines (above 2 stored as 2) */
  int32_t gridOn, frameOn, annotationOn, zeroLineOn;
  int32_t selectedOnly; /* view 36: only the selected transition */
  int32_t areasOn, volumesOn;
  int32_t textSize, yLineLimit, xLineLimit;
  int32_t gridPen, labelPen, framePen, zeroLinePen; /* -1: not drawn (grid: nor annotation) */
  int32_t majorVerticalPen, tablePen, majorHorizontalPen;
  int32_t view;
  int32_t selectedItem; /* view 36's selected transition */
} DN_RoadViewSettings;
/* A missing record is made with the view's defaults. */
CORVEX_API int DN_GetRDGridSettings(int32_t view, DN_RoadViewSettings *settings);
CORVEX_API int DN_SetRDGridSettings(const DN_RoadViewSettings *settings);
/* Draws view 33 as records of the target view: grid, frame, annotation and curves. flags:
   the plot mode in bits 0-2. A negative x scale fits the window into |x scale| by the y
   scale; -1 for a zero scale or a zero-size window. */
CORVEX_API int DN_ExplodeMassHaul(double xOffset, double yOffset, double xmin, double ymin,
                                  double xmax, double ymax, double xScale, double yScale,
                                  int32_t flags, int32_t view);

/* ---- Roads files: shapes (kind 0) and templates (kind 1) exchanged between projects.
   Each nonzero error code also goes to the host's error callback with the module name
   "dn_roads". A written file replaces the one of that name on a clean DN_RDClose only; a
   write that failed or an entry stopped part way leaves the old file whole. */
typedef struct RdFile RdFile;
/* write: nonzero creates the file (code 14), else opens it to read (code 10). */
CORVEX_API int DN_RDOpen(int32_t write, const char *path, RdFile **file);
/* Frees the handle; -1 with the code when the written file could not be put in place. */
CORVEX_API int DN_RDClose(RdFile *file);
CORVEX_API int DN_RDWriteInit(RdFile *file, int32_t kind);
/* Codes 1101 a wrong title, 1102 a newer format. */
CORVEX_API int DN_RDCheckImport(RdFile *file, int32_t kind);
/* -1 with the code when the group or shape is refused (-1) or a write fails. */
CORVEX_API int DN_RDExportShape(RdFile *file, int32_t group, int32_t shape);
/* Names: at least 18 bytes. Files of format 101 and newer: the group name only, read from the
   start of the next entry. -1 without a code when the file ends inside the name. */
CORVEX_API int DN_RDScanShapeImport(RdFile *file, char *groupName, char *shapeName);
/* count 0: the whole file from its header; else the next count entries (code 1103 when one
   cannot be read; the entries before it stay imported). */
CORVEX_API int DN_RDImportShape(RdFile *file, int32_t count);
/* Code 1105 when there is no such template; -1 when a SIT has no shape (nothing written). */
CORVEX_API int DN_RDExportTemplate(RdFile *file, int32_t road, int32_t roadway, int32_t side,
                                   int32_t templateIndex);
/* Saved at the station and zone; a template standing there keeps its name. */
CORVEX_API int DN_RDImportTemplate(double station, RdFile *file, int32_t road, int32_t roadway,
                                   int32_t side, int32_t zone);

/* ---- Cross lines: pline records named "XLINE" across a HAL, and the cross-section text
   file. The creators take an alignment record and a HAL index; a negative HAL index uses the
   record's HAL, or a scratch HAL made for the call and deleted again. Their codes go to the
   host's error callback. */
/* 0 when the pline became a cross line of the alignment's HAL (it must cross it). */
CORVEX_API int DN_Pline2Xline(int32_t alignment, int32_t pline);
/* The cross line at the station (the existing one, or a new line square to the HAL from
   -left to +right on the layer) into *record. */
CORVEX_API int DN_CreateXlineAtStation(double station, double left, double right,
                                       int32_t layer, int32_t alignment, int32_t hal,
                                       int32_t *record);
/* The same at the station of a point; code 132 when it does not project onto the HAL. */
CORVEX_API int DN_CreateXlineAtPoint(double x, double y, double left, double right,
                                     int32_t layer, int32_t alignment, int32_t hal,
                                     int32_t *record);
/* One cross line per HAL node between the stations (nodes closer than 0.001 give one). */
CORVEX_API int DN_CreateXlinesAtHalPts(double first, double last, double left, double right,
                                       int32_t layer, int32_t alignment, int32_t hal);
/* Cross lines at the interval, restarting at each station equation. */
CORVEX_API int DN_CreateXlinesAtInterval(double first, double last, double left,
                                         double right, double interval, int32_t layer,
                                         int32_t alignment, int32_t hal);
/* Writes the selected points within the band of every cross line of the alignment between
   the stations: mode 1 in the column layout (letters P D E N Z O X S, quoted text), mode 0 in
   the ground-model form. A bare file name goes to the project's folder; the file is
   replaced only when the run succeeds. Codes 14, 159, 157, 11 and 1 go to the host. */
CORVEX_API int DN_XsOut(double band, double first, double last, int32_t alignment,
                        int32_t mode, const char *layout, const char *file);

/* ---- Road job terrain model: points and breaklines from the designed sections. Lengths
   along the HAL (-9.99e29: from the first / to the last station), end angles in radians.
   The settings are read and written as 6 doubles (start, end, left and right end angle,
   vertical and horizontal stake offset), 6 integers (source, roadway, cut line type, cut
   colour, fill line type, fill colour), 12 flag fields (bits 0-1, 2-3, 4, 5, 6, 7, 8, 9, 10,
   11-12, 13-14, 15) and 3 texts of 80 characters (default description, description filter,
   offset-stake filter; buffers of 81 bytes). */
CORVEX_API int DN_GetRoadDtmSettings(double *start, double *end, double *leftAngle,
                                     double *rightAngle, double *verticalOffset,
                                     double *horizontalOffset, int32_t *source,
                                     int32_t *roadway, int32_t *cutLinetype,
                                     int32_t *cutColour, int32_t *fillLinetype,
                                     int32_t *fillColour, int32_t *f1, int32_t *f2,
                                     int32_t *f3, int32_t *f4, int32_t *f5, int32_t *f6,
                                     int32_t *f7, int32_t *f8, int32_t *f9, int32_t *f10,
                                     int32_t *f11, int32_t *f12, char *defaultDescription,
                                     char *filter, char *offsetFilter);
/* Single-bit flags are set by values above 0, two-bit fields take the low two bits; a null
   text clears its field, the filter is trimmed of blanks. */
CORVEX_API int DN_SetRoadDtmSettings(double start, double end, double leftAngle,
                                     double rightAngle, double verticalOffset,
                                     double horizontalOffset, int32_t source, int32_t roadway,
                                     int32_t cutLinetype, int32_t cutColour,
                                     int32_t fillLinetype, int32_t fillColour, int32_t f1,
                                     int32_t f2, int32_t f3, int32_t f4, int32_t f5,
                                     int32_t f6, int32_t f7, int32_t f8, int32_t f9,
                                     int32_t f10, int32_t f11, int32_t f12,
                                     const char *defaultDescription, const char *filter,
                                     const char *offsetFilter);
/* Makes the view current for new records and generates on the layer; the cross breaklines
   take the description. Code 1108 goes to the host first when roads-settings bit 0 is clear
   (the generation runs regardless). The a and b words are not used. */
CORVEX_API int DN_GenerateRoadJobDtm(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                     int32_t road, int32_t layer, int32_t view, int32_t b1,
                                     int32_t b2, int32_t b3, const char *description);

/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_ROADS_H */
