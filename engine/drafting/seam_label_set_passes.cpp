// SEAM (label sets and label tables): no label set or label table is drawn by the record
// plotter's label passes until those modules are built. Delete this file with them.
#include "drafting/lab_seg.h"
#include "drafting/plotter.h"

int label_LabelSetAndTablePasses(const PlotRecordsArgs &, bool, int32_t *) { return 0; }
