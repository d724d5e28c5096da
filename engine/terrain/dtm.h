// Terrain models kept in the point records: which records form a model, triangulating a
// layer, inserting one point, checking the rings and locating a position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "wendrel.h"

// Marks the model records of `layer` (record flag bit 11) and tells whether its model is
// current: the number of model points, a hull point (-1 none), the view holding most of the
// layer's points and the linked flag.
void dtm_CheckDtm(int layer, int32_t *count, int32_t *hullPoint, int32_t *view, int32_t *linked);
// Triangulates the model of `layer`; the number of points linked, a hull point and the error
// code (0, -247, -3, 8, 6 or 1).
int dtm_DtmLink(int layer, int32_t *hullPoint, int32_t *error);
// Inserts one point into the model its position falls in, located from *start (updated to
// the point reached); a duplicate position leaves it unlinked. The model reached from *start
// is read into the triangulation core for the insertion, so one call costs a pass over it.
void dtm_LinkPointToDtm(int32_t point, int32_t *start, int32_t *duplicate, int32_t *error);
// Ring consistency of the layer's points (layer 0: every model point); 0 when sound.
int dtm_CheckLinkRings(int layer);
// Locates a plan position from *start (updated to the vertex reached): the triangle's other
// two points, the duplicate flag (the position is a model point's), the inside flag and the
// surface elevation (-9.99e29 outside).
void dtm_LocatePoint(const double xy[2], int32_t *start, int32_t *second, int32_t *third,
                     int32_t *duplicate, int32_t *inside, double *z);
// Drapes `w` over the model: linearised, a node at every model edge each visible segment
// crosses with the surface elevation, the nodes a segment added and that lie within
// `tolerance` of the 3D line through their neighbours filtered out again (described ones
// kept); parts outside the model invisible. *start is the location start (updated); the
// count of visible nodes; error 1 when memory ran out. With `crossings`, each crossing of a
// model edge a-b away from its ends is added to it in order: the edge, the crossing's
// position and the node that holds it (the one made there, or the one it fell on within the
// node tolerance; null when filtered out).
struct DtmEdgeCrossing {
  int32_t a, b;
  double x, y;
  WendrelNode *node;
};
void dtm_DrapeWendrel(double tolerance, Wendrel *w, int32_t *start, int32_t *count,
                      int32_t *error, std::vector<DtmEdgeCrossing> *crossings = nullptr);
// Slices the model along the plan line from `from` to `to` (both shifted by 3 and 4
// micrometres so that the line misses the vertices): mode 0 a point at every edge crossed,
// 1 the same after the start point when it lies inside, 2 only where the 3D line meets the
// surface, 3 the trace of the plane through `from`, `to` and `third` (kept in the slicing
// block; `third` null: the plane the block holds) followed over the surface from the
// triangle at the start, a point at every edge it crosses and the trace point level with
// the end last, none through a triangle parallel to the plane. Edge filter 1 every edge, 2
// hull edges only, 3 break links only. Points closer
// than `tolerance` in x and y to the previous one (and without keep-ends to either end) are
// left out; at most `maximum`. The end point, when inside, comes last. The points are point
// records on `layer` numbered upward from `firstNumber`, chained through their
// reference-point words from *head (the last) back; a negative word marks a break where the
// line left the model. *error is the record service's code.
void dtm_SliceLine(int mode, int keepEnds, int edgeFilter, double tolerance, int32_t maximum,
                   int layer, int32_t firstNumber, const char *name, int32_t *start,
                   const double from[3], const double to[3], const double third[3],
                   int32_t *count, int32_t *head, int32_t *error);
// Slices the visible segments of `w` inside the closed `boundary` (linearised first, the
// parts outside hidden) with dtm_SliceLine in `mode`: each section point becomes a node
// (feature bit, the station of its distance along the segment), the segment starts on the
// surface; mode 3 traces the plane the slicing block holds. The count of visible nodes; error 1 when memory ran out.
void dtm_SliceWendrel(int mode, Wendrel *boundary, Wendrel *w, int32_t *start, int32_t *count,
                      int32_t *error);
// Deletes the chain of section points from `head` (through the reference-point words,
// negative numbers marking breaks read as their absolute values); at most as many steps as
// there are points, so that a cycle ends.
void dtm_FreeSlicePts(int32_t head);

// The hull from `hullPoint` as set records on `layer` (a new set after 3900 points); the
// last set made.
void dtm_DtmEdge(int layer, int32_t hullPoint, int32_t *setRecord, int32_t *error);
// The points as set records on `layer`, a new set taking over from the last point after
// 3900 points; the last set made (0 with *error when one could not be made).
int32_t dtm_PointsToSets(int layer, std::vector<int32_t> &points, int32_t *error);
// The closed hull from `hullPoint` as line segments of `w` (deleted on failure).
void dtm_RingToWendrel(int32_t hullPoint, Wendrel *w, int32_t *error);

// Scratch TIN: points added one by one as point records on a layer (numbered from a first
// number), chained through their reference-point words from the last added back to the
// first, triangulated once three of them span a triangle.
struct TinScratch;
TinScratch *tin_NewScratch(int layer, int32_t firstNumber);
// The number of the point added, or of the point already within 0.001 of the position; 0
// when the point could not be linked (it is deleted then); *error 1 when memory ran out.
int32_t tin_ScratchAddPoint(TinScratch *s, double x, double y, double z, int32_t *error);
// Before the first point: the scratch only finds the positions it holds and triangulates
// nothing (no rings are written), for a layer that is linked anew before it is used.
void tin_ScratchPositionsOnly(TinScratch *s);
// Asks for the memory that adding a point at (x, y) will read (a hint only; positions-only
// scratches).
void tin_ScratchPrefetch(const TinScratch *s, double x, double y);
// Room for about `points` points, taken once the scratch is triangulated (a hint only).
void tin_ScratchReserve(TinScratch *s, std::size_t points);
int32_t tin_ScratchHead(const TinScratch *s);
int32_t tin_ScratchCount(const TinScratch *s);
// The rings of the points that insertions changed are written into their records here, when
// the hull is asked for and when the scratch is freed; false when memory ran out.
bool tin_ScratchWriteRings(TinScratch *s);
int32_t tin_ScratchHullPoint(TinScratch *s);
// Frees the scratch, its rings written; its points stay, their reference-point words cleared.
void tin_FreeScratch(TinScratch *s);
// The same without writing the rings the insertions changed, for a layer that is linked anew
// next (the link writes every ring of its points).
void tin_DiscardScratch(TinScratch *s);
