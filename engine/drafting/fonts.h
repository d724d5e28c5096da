// Stroke-font table of a project as the text styles and text records use it.
#pragma once

// 0, or 98 (more than 64 fonts) or 99 (no font file "<name>.fnt" on the search path; with
// mustExist 0 the font is still added). A name already present is accepted at once.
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
