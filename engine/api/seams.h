// Operations of areas not built yet that the exports here call; each has a stand-in in a
// seam_*.cpp file that goes away with its module.
#pragma once

#include <cstdint>

// Flag A of a view's properties (views 0..7): the view's x and y are exchanged.
int view_GetFlagA(int view);
// The own-scale (exaggerated) flag of a view's properties (views 0..7): coordinates in the
// view are read as a distance part and a vertical part.
int view_GetOwnScale(int view);
