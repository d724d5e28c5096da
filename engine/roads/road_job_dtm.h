// The road job terrain model: stake lines of designed sections, their points and the
// breaklines joining them, the settings that steer them, and the searches for placed SITs.
#pragma once

#include <cstdint>

#include "roads/xsection.h"

// ---- Settings (the project's road terrain-model block)
// doubles: start and end length, left and right end angle, vertical and horizontal offset;
// ints: source, roadway, cut line type, cut colour, fill line type, fill colour, then the
// twelve flag fields (bits 0-1, 2-3, 4, 5, 6, 7, 8, 9, 10, 11-12, 13-14, 15); texts: 81
// bytes each (null: not read).
void road_GetDtmSettings(double doubles[6], int32_t ints[18], char *texts[3]);
void road_SetDtmSettings(const double doubles[6], const int32_t ints[18],
                         const char *const texts[3]);
// The cut and fill line types of the settings: 1 when either is linetype `index`; both
// lowered by one when above a purged linetype.
int road_DtmLinetypeInUse(int index);
void road_DtmLinetypeRemoved(int index);

// ---- SITs placed in a designed section
// The placed SIT of a roadway's side list (roadway -1: the road level) at or after the
// position, or for a negative position p at or before |p| (clamped to the last), whose
// Wendrel has nodes and, for a shape group of 0 or more, belongs to it. 0 with the SIT's
// shape group, shape, Wendrel number, Wendrel, node count and first value, and the position
// found (negative when searched backwards); -1 when there is none.
int xs_FindSit(Xsection &x, int roadway, int side, int list, int *position, int *shapeGroup,
               int *shape, int *wendrelNumber, Wendrel **wendrel, int *nodeCount,
               double *value);
// xs_FindSit repeated from the position on until the SIT's shape group has the kind.
int xs_FindSitType(Xsection &x, int roadway, int side, int list, int *position,
                   int *shapeGroup, int *shape, int *wendrelNumber, Wendrel **wendrel,
                   int *nodeCount, double *value, int kind);

// ---- Stake lines
// The stake line of a designed section into `out` (initialised here): nodes at offset and
// elevation, each with its SIT link and description; third coordinate 0. 1 when it has a node.
int road_DtmStakeLine(Xsection &x, Wendrel &out, int32_t *error);
// The stake line with the offset stakes merged in (third coordinate 1) and its roadway
// centres labelled; SIT nodes that pass the description filter read 1 (-1 for a closed
// shape), nodes failing a filter 0. `out` must hold no nodes. 1 done, 0 without a line.
int road_GetXStakeLine(Xsection &x, Wendrel *out);

// ---- Generation
// Points and breaklines of every designed station of the road within the settings' range
// on the layer; the cross breaklines take the description. 0, or -1 for an invalid road, a
// HAL without record or sections that cannot be opened.
int road_GenerateJobDtm(int road, int layer, const char *description);
