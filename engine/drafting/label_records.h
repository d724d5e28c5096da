// What the profile and alignment label drafting share: the project's settings they read, the
// look of a text style in a view, number texts, and the texts and lines they make (each new
// record marked with the second selection bit).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/file/mainblock.h"
#include "fenlow.h"

namespace corvex::lbl {

void Report(int32_t code, int line); // a host error from the label source
ProjectMainBlock *Main();
int Unit();             // the current unit system
int Dec(int position);  // decimals of a precision position (2 without settings)
std::string Field8(const char *field);           // an 8-byte name field as a string
std::string Fixed(int decimals, double value);   // "%.*f"

struct TextLook {
  double height = 0, widthRatio = 1, slant = 0;
  int font = 0;
};
TextLook Look(int style, int view); // the style's font, shape and height in the view

int ViewOfRecord(int32_t record);
void MarkNew(int32_t record);
// A text record (none for an empty text).
int32_t Text(const std::string &s, int layer, const TextLook &look, int hj, int vj, double x,
             double y, double angle, int32_t *error);
// A pline through the points (none for fewer than two), in the linetype when it is positive.
int32_t Pline(const std::vector<GEO_Point> &pts, int layer, int linetype, int32_t *error);

} // namespace corvex::lbl
