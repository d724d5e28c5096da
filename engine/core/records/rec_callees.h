// Functions of other modules that the record table and the undo journal call (points, sets,
// plines, texts, label tables, named keyed items, attributes, layers, views, roads, the
// search mask, the user settings and reference projects).
#pragma once

#include <cstdint>

#include "fenlow.h"

// Points.
int dntype_PtExists(int32_t number);
void dntype_PtUnlinkDtm(int32_t number);
void dntype_PtStaleDtm(int32_t number);
// Point-label settings of the project put on a fresh point record.
void ptlabel_ApplyToRecord(int32_t record);
// Sets: deletes elements first..last (1-based); 0 or -1 with the error set.
int dntype_SetDeletePts(int32_t record, int first, int last, int32_t *error);
// Plines: recomputes the curve data of every control point; 0 or -1.
int dntype_PlineRecurveAll(int32_t record, int32_t *error);
// Texts: the four corners of a text's box.
void dntype_TextBoxCorners(int32_t record, double xs[4], double ys[4]);
// Label tables: clears a set's label data (with a before-image); a table's box corners.
void dntype_ClearRecLabel(int32_t record);
void table_BoxCorners(int32_t record, double xs[4], double ys[4]);
// Named keyed items: record references mapped after a compaction (map over 1..oldCount).
void nka_MapRecordRefs(const int32_t *map, int32_t oldCount);
// Attributes: copies the attribute chain of record `from` onto record `to`; 0 or -1.
int attrib_CopyChain(int32_t from, int32_t to, int32_t *error);
// Layers: the colour, point colour and linetype a fresh record takes (by-layer values as
// 256 for colours and 255 for the linetype); 0 for an invalid layer.
int layer_GetRecordStyle(int layer, int *colour, int *pointColour, int *linetype);
void layer_ClearSetFlag(int layer);
// 1 when the record passes the drawing filter of its view (layer state, elevation filter).
int layer_PassesDrawFilter(int32_t record);
// Views: the current view, a view's scale factor (0 when none) and vertical exaggeration
// (0 when none), the sheet scale and the current view's flag for the active linear record.
int view_GetCurrent();
double view_GetScaleFactor(int view);
double view_GetExaggeration(int view);
double view_GetSheetScale();
int view_ShowsActiveLinear();
// Roads: the road view's factor (0 when none) and the extents of its contents.
double dn_roads_GetViewFactor(int view, GEO_Rect *extents);
// Roads: horizontal (kind 0) and vertical (kind 1) alignment entries and their record
// references; whether horizontal alignment k has an alignment record.
int rd_AlignmentCount(int kind);
int32_t *rd_AlignmentRecordRef(int kind, int index);
int rd_HorzAlignmentHasRecord(int index);
// Search mask: one flag per record kind; 1, or 0 when the project's search settings were taken.
int sel_DecodeSearchMask(int mask, int *point, int *breakline, int *set, int *pline, int *text,
                         int *table, int *dynaview, int *block);
// User settings of the project (1 and 2).
int dn_db_GetUserSetting(int which);
void dn_db_SetUserSetting(int which, int value);
// Reference projects: the slot of the transaction project's first reference, or -1.
int reffile_FirstReferenceSlot();
