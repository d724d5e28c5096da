// The edit commands on the selection: the current transform and its application, copying,
// clipping and breaking at boundaries, converting plines and sets, exploding, mirroring,
// and the segment-label styles of set elements.
#pragma once

#include <cstdint>

#include "fenlow.h"

namespace corvex {
// Kinds of the current transform.
enum TransformKind : int {
  XF_TRANSLATE = 1,
  XF_SCALE = 2,
  XF_ROTATE = 3,
  XF_SCALE_Z = 4,
};
constexpr int kWhichSelect2 = 128;
} // namespace corvex

// The current transform: process-wide, kept until set again.
struct EditTransform {
  int kind = corvex::XF_TRANSLATE;
  double dx = 0, dy = 0, dz = 0;
  double sx = 1, sy = 1, sz = 1;
  double cx = 0, cy = 0, z0 = 0;
  double angle = 0; // degrees, counter-clockwise
  double cos = 1, sin = 0;
};
const EditTransform &edit_GetTransform();
// The number of records the current transform command applies to.
int edit_TransformCount();

// Stores the current transform (angle in degrees) and sets the count to 2.
void edit_SetTransform(int flag, int kind, double dx, double dy, double dz, double cx,
                       double cy, double z0, double sx, double sy, double sz, double angle);
// One location through the current transform (z: a null elevation stays null).
void edit_TransformPoint(double *x, double *y, double *z);
// Applies the current transform to the selection (which 128: SELECT2, else SELECT).
void edit_TransformSelect(int which, int32_t *error);
// One record: mode 1 a record another command places, 2 and 3 a selected record (3 under
// SELECT2), 4 and 5 an unselected text whose leader may follow.
void edit_TransformRec(int32_t record, int mode, int32_t *error);

// Copies the selection (copies marked SELECT2); a negative layer keeps each original's.
// 1 when it completed, else 0 (copies made so far removed).
int edit_CopySelect(int saveUndo, int layer, int ignored, int32_t *error);
// side 0 breaks the selection at the SELECT2 boundaries, 1 clips away what lies inside,
// -1 what lies outside.
void edit_ChangeClip(int side, int32_t *error);
// Converts one pline or set into the target type (3 or 5); a negative layer keeps the
// record's. The new record, or 0.
int32_t edit_ConvertRec(int32_t record, int targetType, int deleteOriginal, int reusePoints,
                        int layer, int32_t *error);
// Mirrors the selection about the line P1-P2, in place or as copies. 0, or -1 (with the
// code in *error when one was raised).
int edit_MirrorSelect(int ignored, const GEO_Point &p1, const GEO_Point &p2, int inPlace,
                      int32_t *error);

// Segment-label styles of set elements.
int edit_SetCurrentTable(const char *name);
int edit_RemoveLabelStyleRefs(int style);

