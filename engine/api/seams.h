// Operations of areas not built yet that the exports here call; each has a stand-in in a
// seam_*.cpp file that goes away with its module.
#pragma once

// Flag A of a view's properties (views 0..7): the view's x and y are exchanged.
int view_GetFlagA(int view);
// The station of a length along a horizontal alignment (-1 none) in the project's station
// notation, with the equation zone ("%s:%ld") when the alignment has station equations;
// flags 1: a plain distance; "*" for the unset length. 0.
int road_FormatStation(double length, int alignment, int flags, char *text);
