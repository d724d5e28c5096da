// The stroke renderer of the drafting layer with its text state (module block 14).
#pragma once

#include <cstdint>

struct TextState {
  int32_t cache = -1; // -1 after a reset, then counts the fonts read
  double startX = 0, startY = 0;
  int32_t font = -1;
  int32_t pen = 1, layer = 0;
  int32_t mode = 0;
  int32_t penDown = 0;
  float fontHeight = 1.0f;
  double vertExag = 1.0;
  double height = 1.0;
  double slant = 0; // tangent of the slant angle
  double widthRatio = 1.0;
  double angle = 0, sinA = 0, cosA = 1;
  double penX = 0, penY = 0;
  double elevation = 0;
  double boxX[4] = {}, boxY[4] = {};
  int32_t depth = 0;
  double stackX[5] = {}, stackY[5] = {};
  int32_t explodeRec = 0;
  double lastX = -9.99e9, lastY = -9.99e9;
};

TextState *text_State();
// 0, -101 (index outside the table; message 201) or -102 (no file could be opened; message
// 202 with the path); a reading error of the fallback font too is returned as its code.
int text_SelectFont(int index);
void text_SetHeight(double height);
void text_SetWidthRatio(double ratio);
void text_SetVertExag(double factor);
void text_SetElevation(double z);
void text_SetSlant(double degrees);
void text_SetPenLayer(int pen, int layer);
void text_SetAngle(double *degrees);
void text_SetAngleAbout(double *degrees, double reference);
// Corners bottom-left, top-left, top-right, bottom-right into xs, ys; the pen starts at the
// first.
void text_ComputeBox(double x, double y, double width, double height, int hJust, int vJust,
                     double xs[4], double ys[4]);
// Draws one line of text in the output mode; errors 106, 107, 108, 109 in *error.
void text_DrawString(const char *text, int mode, int32_t *error);
void text_ResetExplode();
int text_GetFontDetails(int font, int *above, int *below);
void text_Reset();
// Font `index` removed from the table, later fonts moving down (-1: every font freed): the
// text state follows.
void text_FontRemoved(int index);
// The plotter's point transform kind the strokes pass through (0 none).
void text_SetStrokeTransform(int kind);
// The polyline record being filled in output mode 2 (0 none).
int32_t text_ExplodeRecord();
