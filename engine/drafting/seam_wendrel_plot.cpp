// SEAM (record plotter and views): the drawing outputs of a record's Wendrel and the current
// view setter, until the record plotter and the view module are built. Drawing outputs draw
// nothing; the extents output and the transform are plain. Delete this file with them.
#include "drafting/wendrel_plot.h"

void view_SetCurrent(int /*view*/) {}
void plot_TransformPoint(double * /*x*/, double * /*y*/, double * /*z*/) {}
void plot_LinetypeSegment(const Wendrel * /*w*/, const WendrelNode * /*node*/, int /*linetype*/,
                          int /*pen*/, double /*scale*/, int32_t *error) {
  if (error)
    *error = 0;
}
void blocks_WriteLine(double, double, double, double, double, double, int, int, int,
                      int32_t *error) {
  if (error)
    *error = 0;
}
void blocks_WritePlineRec(int32_t /*pline*/, int32_t *error) {
  if (error)
    *error = 0;
}
void host_TransferArc(const GEO_Point3d *, const GEO_Point3d *, const GEO_Point3d *, int, int,
                      int, int, int32_t *error) {
  if (error)
    *error = 0;
}
void host_TransferLine(const GEO_Point3d *, const GEO_Point3d *, int, int, int,
                       int32_t *error) {
  if (error)
    *error = 0;
}
void plot_AddExtentPoint(double, double, double) {}
