// The isopach: the thickness model between two terrain surfaces.
#pragma once

#include <cstdint>

// The thickness model on `output`: points at the vertices of both surfaces and where their
// breaklines, hulls and (with the isopach-edge setting) edges cross the other surface's
// edges, each at the second surface's elevation less the first one's (first below 0: a level
// plane at `plane`), coloured by the sign, and breaklines along those lines; only inside the
// closed `boundary` record when it is above 0. The lowest and highest elevation met on
// either surface. 0, or 1 with *error (-1 a boundary that crosses itself, reported; 6
// stopped; 1 memory; the link's code). The records of negative layers are deleted at the end.
int dtm_ComputeIsopach(int first, int second, int output, int32_t boundary, int negativeColour,
                       int positiveColour, double plane, double *lowest, double *highest,
                       int32_t *error);
