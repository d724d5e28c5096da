// Ground sections of an alignment over a terrain model: one as a record, or every one dumped
// to a file.
#pragma once
#include <cstdint>

// The ground section at the first cross-section station of the alignment's HAL after
// *station (at most 0.0001 beyond `endStation`): the cross line between the two offsets
// (negative left of the HAL), draped over the model from *start (moved on), as one PLINE
// record in view 2 on `layer`, named after the model's layer, grouped to the alignment record
// and carrying the station (*station). The error code.
int model_GenerateSheetXsection(int32_t alignment, int layer, double endStation, double left,
                                double right, int32_t *start, double *station, int32_t *pline);
// The cross-section dump of the alignment's ground sections over the model of `dtmLayer` to
// `file`: placement 0 at model edges, 1 at the interval, 2 at the cross lines; format 0 the
// model form, 1 through `layout`. The error code (reported).
int model_XsectionDump(int32_t alignment, int dtmLayer, int placement, int format,
                       const char *layout, const char *file);
