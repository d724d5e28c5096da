// Services of other modules that the text, dynaview and point-label records call: text
// styles, the text settings, the active-record value, view settings, the selection and
// terrain links. Each is a stand-in (seam_textdeps.cpp) until its own module is built.
#pragma once

#include <cstdint>

// Text styles: style `index` (style 0 outside the table); the height of the current unit
// system. With an empty table: font 0, height 0.1, width ratio 1, the rest 0.
void style_Get(int index, char name[12], int *font, int *userValue, double *height,
               double *widthRatio, double *slant, int *kind, int *horizontal, int *vertical);
// Text settings: the line spacing factor of the current unit system.
double text_GetLineSpacing();
// Active-record group: the value stored with the active record.
double active_GetValue();
// Views 0..7 (others count as view 0): the four view flags in export order (the second the
// profile flag, the third true size, the fourth shows dynaviews), the stored vertical
// exaggeration and scale.
void view_GetProps(int view, int flags[4], double *exaggeration, double *scale);
// Selection: clears select 1 of selected records on locked or frozen layers.
void sel_DropLocked();
// Terrain: triangulates the points of `layer` and writes their link words; the triangle
// count, with `error` 0 on success.
int dtm_DtmLink(int layer, double *modelValue, int32_t *error);
