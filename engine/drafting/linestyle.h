// Styled lines beyond what the record plotter calls (plotter.h): curves carrying the pattern,
// pline runs, symbols and exploded dashes.
#pragma once

#include <cstdint>

// One symbol character of a linetype; the angle is the line's azimuth in degrees and the
// offset moves it at right angles to the line (to its left for positive values).
struct LinetypeSymbolArgs {
  int font = 0;
  int character = 0;
  int pen = 0;
  double x = 0, y = 0;
  double size = 0;
  double angle = 0;
  double offset = 0;
};

// 1 when the master project draws every linetype solid.
int plot_LinetypesDrawnSolid();

void plot_CurveBegin(double length, int startAllowed, int endAllowed, int last);
// One chord of a curve with the pattern carried on; 1 when a symbol failed.
int plot_CurvePiece(double x1, double y1, double z1, double x2, double y2, double z2, int draw,
                    int32_t *error);
// which 1 the start symbol, 2 the end (or, for kinds 0 and 1 when not allowed, the vertex)
// symbol; -1 when it failed.
int plot_CurveSymbol(int which, int allowed, double x1, double y1, double x2, double y2,
                     int32_t *error);
// Points from..to of xs, ys (not yet transformed) as one patterned curve; 1 when aborted.
int plot_PlineRun(const double *xs, const double *ys, int from, int to, int startAllowed,
                  int last, int draw, int first, int endAllowed, int32_t *error);
// Output 2: adds the dash to the pline being filled, or starts a new one; -1 on failure.
int plot_ExplodeDash(int pen, int linetype, double x1, double y1, double x2, double y2,
                     int32_t *error);
// 1 drawn, 0 not drawn, -1 when the font could not be selected or a record not made.
int plot_LinetypeSymbol(const LinetypeSymbolArgs &symbol, int32_t *error);
