// SEAM (plot files): the plot-file output of the plotter writes nothing and maps nothing to
// the sheet until the plot-file writer is built. Delete this file with it.
#include "drafting/plot_emitters.h"

void plotfile_SheetTransform(double * /*x*/, double * /*y*/) {}
void plotfile_Point(int, int, double, double, int32_t *) {}
void plotfile_Line(int, int, double, double, double, double, int32_t *) {}
