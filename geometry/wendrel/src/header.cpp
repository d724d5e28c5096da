// The polyline header: initialising, reading and writing its attributes.
#include <cmath>

#include "wendrel_internal.h"

// Holds the value as whole hundredths, rounded half away from zero: 5.729 becomes 572.9, then
// 573.4 with the added half, and truncates to 573, while -5.729 gives -573. NaN, infinity and
// values that round outside the int16 range return false and leave *stored untouched.
bool wdrl_EncodeCurveDefinition(double definition, int16_t *stored) {
  if (!std::isfinite(definition))
    return false;
  double scaled = definition >= 0 ? definition * 100 + 0.5 : definition * 100 - 0.5;
  scaled = std::trunc(scaled);
  if (scaled < INT16_MIN || scaled > INT16_MAX)
    return false;
  *stored = static_cast<int16_t>(scaled);
  return true;
}

extern "C" {

void WDRL_InitializeWendrel(Wendrel *w) {
  if (!w)
    return;
  w->first = nullptr;
  w->last = nullptr;
  w->cursor = nullptr;
  w->extents = wdrl_EmptyRect();
  w->count = 0;
  w->color = 15;
  w->linetype = 0;
  w->fillColor = -1;
  w->curveDefinition = 0;
  w->index = -1;
  w->mod = 0;
}

// Each output pointer may be null and is then skipped; a null w leaves all outputs as they were.
// The stored hundredths are turned back into units here, so 573 reads as 5.73.
void WDRL_GetHeaderWendrel(const Wendrel *w, int32_t *index, double *curveDefinition,
                           int32_t *count, int32_t *color, int32_t *linetype, int32_t *fillColor,
                           uint32_t *mod, GEO_Rect *extents) {
  if (!w)
    return;
  if (index)
    *index = w->index;
  if (curveDefinition)
    *curveDefinition = w->curveDefinition * 0.01;
  if (count)
    *count = w->count;
  if (color)
    *color = w->color;
  if (linetype)
    *linetype = w->linetype;
  if (fillColor)
    *fillColor = w->fillColor;
  if (mod)
    *mod = w->mod;
  if (extents)
    *extents = w->extents;
}

void WDRL_PutHeaderWendrel(Wendrel *w, int32_t index, double curveDefinition, int16_t color,
                           int16_t linetype, int16_t fillColor, uint32_t mod, int *error) {
  if (error)
    *error = WDRL_OK;
  if (!w)
    return;
  int16_t stored = 0;
  // Encoding comes before the first assignment so that a definition out of range leaves the whole
  // header unchanged.
  if (!wdrl_EncodeCurveDefinition(curveDefinition, &stored)) {
    if (error)
      *error = WDRL_ERROR_RANGE;
    return;
  }
  w->index = index;
  w->curveDefinition = stored;
  w->color = color;
  w->linetype = linetype;
  w->fillColor = fillColor;
  w->mod = mod;
}

} // extern "C"
