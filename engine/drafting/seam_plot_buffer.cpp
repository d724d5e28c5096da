// SEAM (plot buffer): until the plot buffer is built, client lines are drawn at once in the
// output of the drawing under way and texts are not queued (nothing to flush). Delete this
// file with the plot buffer.
#include "drafting/plot_emitters.h"
#include "drafting/plotter.h"

void plotbuff_Begin() {}
void plotbuff_End() {}
void plotbuff_Flush(int /*output*/, double /*scale*/) {}

int plotbuff_AddLine(int layer, int pen, int /*linetype*/, double x1, double y1, double z1,
                     double x2, double y2, double z2) {
  int32_t error = 0;
  plot_EmitLine(0, plot_CurrentOutput(), 0, layer, pen, &x1, &y1, &z1, &x2, &y2, &z2, &error);
  return 0;
}

int plotbuff_AddText(const char *, int, int, int, int, int, double, double, double, double,
                     double, double, double, int, int) {
  return 0;
}

void plotbuff_NestingScale(double *sx, double *sy) {
  *sx = 1;
  *sy = 1;
}
