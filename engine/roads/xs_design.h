// Designing a cross section: the pipeline, the ground under the design, the roadway crossings,
// the side-0 templates assembled into the design line and outline, and the design point.
#pragma once

#include <cstdint>

#include "roads/xsection.h"

namespace corvex {
constexpr double kXsTol = 0.0001;
constexpr double kXsGroundReach = 5000000;
constexpr double kXsLineReach = 10000000;
constexpr double kXsPin = 9.99e9;
constexpr double kXsUnsetZ = -9.99e29;
} // namespace corvex

// ---- The pipeline
// Designs the road of the open sections at a station into the record. restart 1 starts the
// volume tables afresh. 1 done; 0 with the error (1 memory) and the record as far as it got.
int xs_DesignXsection(int restart, int keepDuplicates, double *station, int zone, Xsection &x,
                      int32_t *error);
void xs_ResetDesign(int restart, Xsection &x);
int xs_PrepareGround(int road, Xsection &x, int32_t *error);
int xs_AllocRoadwaySlots(int road, Xsection &x, int32_t *error);
int xs_LocateRoadways(int road, Xsection &x, int32_t *error);
void xs_TrimXsection(Xsection &x);
// The design at an offset: position, elevation, cross slope and grade. 1 found.
int xs_GetXDesignPoint(double offset, double *station, int zone, Xsection &x, int sideMode,
                       int gradeMode, int sideRule, double *px, double *py, double *elevation,
                       double *slope, double *grade, int32_t *error);
// The design elevation of selected points off the road's surfaces: the points changed, -1
// for an invalid road or when the sections cannot be opened.
int xs_ModElevByXDesign(int road, int *count, int32_t *error);

// Roads-settings bit n of the project (false without a project).
inline bool xs_RoadsBit(int n) {
  const RoadDesign *d = road_Get();
  return d && (d->settings.flags & (1u << n));
}

// 1 when surface i takes part as ground or layer: not the existing ground, not one the road
// keeps out of the design.
int xs_SurfaceUsed(const Xsection &x, int i);

// ---- Section Wendrels
void xs_RemoveDuplicateNodes(Xsection &x, Wendrel &w);
// Before a duplicate node goes, the one kept takes what it carries: a node of a SIT of list 1
// hands over its SIT link, text and point code; another only what the kept node lacks.
void xs_MergeDuplicateNode(const Xsection &x, WendrelNode &gone, WendrelNode &kept);
WendrelNode *xs_InsertSectionNode(Wendrel &w, WendrelNode *node, const GEO_Point &point,
                                  double value, int visible, int32_t *error);
int xs_TieVerticalWendrel(Wendrel &target, Wendrel &line, int side, int32_t *error);
// The elevation of a section Wendrel at an offset; 0 when it has none there.
int xs_ElevationAt(const Wendrel &w, double offset, double *elevation);

// ---- Templates in the section
int xs_SideZeroTemplates(int road, int keepDuplicates, Xsection &x, int32_t *error);
int xs_InterpolateSlot(int road, int slot, int side, Xsection &x, int counts[2],
                       int32_t *error);
void xs_SortSlots(Xsection &x);
int xs_PlaceSits(int road, int slot, int side, int key, Xsection &x, int32_t *error);
int xs_ConnectRoadways(Xsection &x, int32_t *error);
int xs_AssembleDesign(int road, int keepDuplicates, Xsection &x, int32_t *error);
void xs_AddWarning(int code, int kind, Xsection &x, int32_t *error, int32_t **details = nullptr);
void xs_AddSitWarning(int code, Xsection &x, int slot, int side, int list, int position,
                      int detail1, int detail2, int32_t *error);
void xs_SitEnds(Xsection &x, const Sit &sit, WendrelNode **first, WendrelNode **second);
void xs_ShiftSit(Xsection &x, std::vector<Sit> &list, int count, int position,
                 WendrelNode *first, WendrelNode *last, const GEO_Point3d &vector,
                 int32_t *error);
// Rebuilds an open SIT along the design line between its end offsets, lowered to start at its
// own first point; the chained SITs after it follow its last point. 1 when refitted.
int xs_FitSitToDesign(Xsection &x, std::vector<Sit> &list, int position, int outward,
                      int32_t *error);
// Moves the SITs after `position` while each is chained to the one before.
void xs_MoveFollowers(Xsection &x, std::vector<Sit> &list, int position,
                      const GEO_Point3d &vector, int32_t *error);
// The two paths of a SIT, towards larger offsets: to the design line and to the outline.
bool xs_SplitSit(Xsection &x, const Sit &s, int list, Wendrel &toDesign, Wendrel &toOutline,
                 int32_t *error);
// Removes a SIT that is not placed: its Wendrel goes and its chained followers start where it
// started.
void xs_RemoveSit(Xsection &x, std::vector<Sit> &list, int position, int32_t *error);
// Where a HAL crosses the cross line: the offset along it, the HAL's station and zone. 1 when
// it crosses.
int xs_HalCrossing(Xsection &x, int hal, double *offset, double *station, int *zone,
                   int32_t *error);
// A SIT's material, else its shape's; -1 none.
int xs_SitMaterial(const Sit &s);
// The reference line of a SIT: the design line for a negative depth, else the base line.
Wendrel &xs_ReferenceLine(Xsection &x, const Sit &s);

// The SIT's Wendrel when it has nodes, else null.
Wendrel *xs_PlacedSitWendrel(Xsection &x, const Sit &s);
// Sets error 1 (memory); false.
inline bool xs_Fail(int32_t *error) {
  if (error)
    *error = 1;
  return false;
}

// ---- Side 1 and the road level inside the placement of a SIT
// Moves a side-1 SIT's first attach point to its target point.
void xs_PositionSideOneSit(Xsection &x, int slot, int list, int position, int32_t *error);
// Moves a road-level SIT to its attach point; 0 when a warning removed it.
int xs_PositionRoadSit(int road, Xsection &x, int list, int position, int32_t *error);
// The tie direction of a road-level SIT from the material shapes around its attach point.
int xs_RoadTieDirection(Xsection &x, const GEO_Point &p, int rule);
// After the tie of a side-1 SIT: trimmed at its reference line, the last one extended along
// the material surface, cut to the reference line's range. 0 when it was removed.
int xs_FinishSideOneSit(Xsection &x, int slot, int list, int position, int key,
                        int32_t *error);
// The pieces of a surface section sliced by a design line, appended as material shapes.
int xs_SliceMaterial(int mode, int direction, int table, int material, Wendrel &surface,
                     Wendrel &design, Xsection &x, int32_t *error);

// ---- Later steps (the earthwork of the section)
int xs_SideOneTemplates(int road, int one, int keepDuplicates, Xsection &x, int32_t *error);
int xs_SliceGround(Xsection &x, int32_t *error);
int xs_TemplateMaterials(Xsection &x, int32_t *error);
int xs_RoadTemplates(int road, Xsection &x, int32_t *error);
int xs_ClipByPhases(Xsection &x, int32_t *error);
int xs_SumAreas(int road, Xsection &x, int32_t *error);
// Volumes from the section designed before (restart 0, skips allowing); the current areas
// then become the previous ones in every case.
int xs_AccumulateVolumes(int restart, int road, Xsection &x, int32_t *error);
int xs_FinishSurfaceAreas(int road, Xsection &x, int restart, int32_t *error);
int xs_ControlsBeforeTie(int road, int slot, int side, int list, int position, Xsection &x,
                         int32_t *error);
int xs_ControlsAfterTie(int target, int slot, int side, int list, int position, Xsection &x,
                        int32_t *error);
