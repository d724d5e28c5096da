// Stroke-font services the record code calls (selecting a font, measuring a string).
#pragma once

// Makes font `index` of the project's font table current for stroke text; 0, or -101 for
// an index outside the table.
int text_SelectFont(int index);
// Width of `text` (lines split at LF) in world units at `height`: line `line` (1-based), or
// the widest line for 0; `lines` receives the number of lines. 0 for a font outside the table.
double font_StrWidth(const char *text, int font, int line, double height, int *lines);
// Number of fonts in the project's font table.
int font_GetCount();
