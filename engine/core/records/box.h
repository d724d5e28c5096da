// Extents boxes and the box tests of the selection and plotting code (plan coordinates,
// boxes as GEO_Rect).
#pragma once

#include "fenlow.h"

// The empty box: mins 9.99e9, maxes -9.99e9.
GEO_Rect *ext_Init(GEO_Rect *box);
void ext_AddPoint(double x, double y, GEO_Rect *box);
// 1 when the line through the segment separates corners of the box.
int ext_LineCrossesBox(double x1, double y1, double x2, double y2, const GEO_Rect *box);
// 1 when all three vertices lie beyond one side of the box.
int ext_TriangleOutsideBox(double x1, double y1, double x2, double y2, double x3, double y3,
                           const GEO_Rect *box);
// Clips the segment to a quadrilateral (four x values then four y values, corner order);
// 1 when both ends were settled.
int ext_SegmentInBox(double *x1, double *y1, double *x2, double *y2, const double quad[8]);
// Clips the segment to the box: 0 wholly outside, 1 unchanged, -1 an end moved.
int ext_ArcCrossesBox(double *x1, double *y1, double *x2, double *y2, const GEO_Rect *box);
