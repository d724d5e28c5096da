// Dynaview records: a second showing of an owner record at a centre, scale and rotation;
// and three small conversions kept in the same module.
#pragma once

#include <cstdint>
#include <cstdio>

// Rotation in degrees as stored (the exports pass -degrees); record index or 0.
int32_t dynaview_New(int32_t owner, int layer, double x, double y, double size, double scale,
                     double rotation, int32_t *error);
// 1 with the values for a dynaview, else 0 with every value 0.
int dynaview_Get(int32_t record, int32_t *owner, double *x, double *y, double *size,
                 double *scale, double *rotation);
int dynaview_Modify(int32_t record, int32_t owner, double x, double y, double size, double scale,
                    double rotation);
int dynaview_SetVef(int32_t record, double value);
int dynaview_GetVef(int32_t record, double *value);
// 1 done, 0 not a dynaview or out of memory.
int dynaview_SetLayerList(int32_t record, int32_t index);
// The index, or -1 and 0 when the record is no dynaview or has no layer list.
int dynaview_GetLayerList(int32_t record, int32_t *index);

// Two bytes, low byte first, as a signed 16-bit value (0 at the end of the file).
int font_ReadLe16(std::FILE *file);
double fmt_PowerOfTen(int n);
int fmt_SplitSeconds(double seconds, int *hours, int *minutes, int *wholeSeconds);
