// Stroke-font table of a project: the one table that the text styles, the text records and
// the project file's font list use.
#pragma once

// A font name is a file name on the search path: only a bare name (not empty, no separator,
// no "..") is taken.
bool font_IsSafeName(const char *name);

// 0, or 98 (more than 64 fonts) or 99 (a name that is not safe, or no font file "<name>.fnt"
// on the search path; with mustExist 0 a missing file is tolerated and the font still added).
// A name already present is accepted at once. Names are cut to 8 characters.
int font_AddFontFile(int mustExist, const char *name);
// Index of the font (name case ignored), or -1.
int font_FindIndex(const char *name);
int font_Count();
// `name` holds 9 bytes; empty for an index outside the table.
void font_GetName(int index, char *name);
// Current symbol font: the setter returns the previous index.
int font_SetCurrent(int index);
int font_GetCurrent();
// 1 when the current symbol font, a text style or a TEXT record uses the font.
int font_IsUsed(int index);
// Removes the font; later fonts move down one place.
void font_Delete(int index);
// With lower non-zero, font references at or above the index (text records and their
// before-images) are lowered by one; text styles are always lowered. 0.
int font_ReindexUsers(int lower, int index);
// Frees every font of the current project.
void font_FreeAll();

// Makes font `index` of the table current for stroke text; 0, or -101 for an index outside
// the table.
int text_SelectFont(int index);
// Width of `text` (lines split at LF) in world units at `height`: line `line` (1-based), or
// the widest line for 0; `lines` receives the number of lines. 0 for a font outside the table.
double font_StrWidth(const char *text, int font, int line, double height, int *lines);
// Number of fonts in the table (as font_Count).
int font_GetCount();
