// Combining terrain models: merging one into another.
#pragma once

#include <cstdint>

// Copies the model of layer B and the points of layer A outside B's hull (from `startB`) to
// `outputLayer`, with the BL and SET lines of both as new sets there, A's clipped at B's
// hull; the error code (0 on success), already reported with the module "design".
int32_t dtm_MergeDtm(int view, int layerA, int layerB, int outputLayer, int32_t startB);

// Joins the models of layers A and B along the match line from control point `firstCp`
// (1-based) of `record` to the next, as DN_EdgeMatchDtm describes; the points adjusted and
// the error code (0 on success), already reported with the module "design".
int32_t dtm_EdgeMatch(double distance, int layerA, int layerB, int32_t record, int firstCp,
                      int differenceFlag, int32_t *adjusted);
