// Operations of areas not built yet that the exports here call; each has a stand-in in a
// seam_*.cpp file that goes away with its module.
#pragma once

#include <cstdint>

// Flag A of a view's properties (views 0..7): the view's x and y are exchanged.
int view_GetFlagA(int view);
// The own-scale (exaggerated) flag of a view's properties (views 0..7): coordinates in the
// view are read as a distance part and a vertical part.
int view_GetOwnScale(int view);
// The station of a length along a horizontal alignment (-1 none) in the project's station
// notation, with the equation zone ("%s:%ld") when the alignment has station equations;
// flags 1: a plain distance; "*" for the unset length. 0.
int road_FormatStation(double length, int alignment, int flags, char *text);
// The length along horizontal alignment `alignment` of a station in an equation zone, the
// station equations applied; without an alignment or equations the station itself (0);
// -1 when the zone is not one of the alignment's.
int road_StationToLengthHal(int alignment, double station, int zone, double *length);
// The first horizontal alignment whose alignment record is `record` (-1 none); the number
// of alignments that refer to it.
int road_FindHalRec(int32_t record, int *alignment);
int road_GetNumberEquations(int alignment);
// Station equation n (1-based) of an alignment: back and ahead station, direction +1/-1;
// 0, or -1 when there is no such equation.
int road_GetStationEquation(int alignment, int n, double *back, double *ahead, int *direction);
// The station and equation zone (1 before the first equation) of a length along an
// alignment, lengths counted as plain stations from the alignment's begin station.
void road_LengthToStationHal(int alignment, double length, double *station, long *zone);
// The offset of a horizontal alignment at a length along it (0 for a negative index).
double road_OffsetAtLengthHal(int alignment, double length);
// The vertical alignment's offset (an elevation difference) at a station of a horizontal
// alignment's equation zone (0 when either index is negative).
double road_OffsetAtStationVal(int val, int hal, double station, long zone);
// The grid window (four corners x, y) and the area (x1, y1, x2, y2) of a grid explode, kept
// for the road views.
void dn_roads_SetExplodeWindow(const double corners[8], const double area[4]);
void dn_roads_GetExplodeWindow(double corners[8], double area[4]);
