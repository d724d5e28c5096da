// The cross-section work record: what one section at a station holds while it is designed.
// The caller allocates it through the engine and owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "roads/road.h"

// What the template interpolation fills for one side at the station.
struct TemplateSlot {
  int32_t before = -1, after = -1; // the templates around the station
  double ratio = 0;                // towards `after`
  std::vector<Sit> sits[2];        // copies; each sequence field holds its SIT Wendrel, -1 none
};

struct RoadwaySlot {
  int32_t roadway = -1;
  int32_t crossing = 0;
  double station = 0;
  int32_t zone = 1;
  double offset = 0, elevation = 0, skew = 0;
  int32_t templateIndex[2] = {-1, -1};
  TemplateSlot sides[2];
};

// One entry of a section's earthwork tables. Each table is a contiguous std::vector kept
// sorted by key0, then key1, and keeps its entries from one designed section to the next
// (a restart frees it), so a run of sections fills the same slots:
// - volumes[0] earthwork (ground against design), volumes[1] side-1 template layers,
//   volumes[2] template shapes: key0 the clipping phase (-1 none), key1 the material;
//   area and centroid of this section (areas square to the alignment), previousArea and
//   previousCentroid of the section designed before, volume between the two (average end
//   areas plus correctionPercent of curvature), cumulativeVolume since the restart;
// - surfaceAreas: key0 the phase, key1 1 ground in cut, 0 ground in fill; "area" is a length
//   of ground line, the centroids its mean half extents; arm and previousArm (this table
//   only) the length-weighted midpoint offset that serves as its curvature moment arm.
struct VolumeEntry {
  int32_t key0 = 0, key1 = 0;
  double previousArea = 0, previousCentroid = 0;
  double area = 0, centroidOffset = 0, centroidElevation = 0;
  double correctionPercent = 0, volume = 0, cumulativeVolume = 0;
  double arm = 0, previousArm = 0;
};

struct SitLink {
  int32_t key = 0;
  int32_t roadway = -1; // -1 road level
  int32_t templateIndex = -1;
  int16_t side = 0, list = 0;
  int32_t position = 0;
};

struct Xsection {
  Xsection() = default;
  Xsection(const Xsection &) = delete;
  Xsection &operator=(const Xsection &) = delete;

  double station = 0;
  double length = 0;
  double designedLength = 0;
  double skew = 0; // degrees
  uint32_t zone = 1;
  int32_t nonLinear = 0;
  int32_t road = -1;
  int32_t firstGround = -1, materialSurface = -1, existingGround = -1;
  double halPoint[3] = {}, previousHalPoint[3] = {};
  GEO_Rect extents = {};
  Wendrel crossLine{}, groundBox{}, designLine{}, designOutline{}, baseLine{};
  std::vector<Wendrel> surfaces;
  std::vector<Wendrel> sitWendrels;
  std::vector<Wendrel> connectors;
  std::vector<Wendrel> layers;
  std::vector<Wendrel> materialShapes;
  int32_t templateIndex = -1;
  TemplateSlot roadTemplate;
  std::vector<RoadwaySlot> roadways;
  std::vector<VolumeEntry> surfaceAreas;
  std::vector<VolumeEntry> volumes[3];
  std::vector<SitLink> sitLinks;
};

void xs_InitXsection(Xsection &x);
// Frees the Wendrels, slots, SIT lists and SIT links, keeping the lists' room for the next
// section; the volume tables stay.
void xs_ClearXsection(Xsection &x);
// Frees everything, then re-initialises.
void xs_FreeXsection(Xsection &x);
void xs_InitializeVolumes(Xsection &x);

// ---- Accessors (null when the index is out of range)
// Slot -1 is none; the roadway slots from 0.
RoadwaySlot *xs_GetRoadwaySlot(Xsection &x, int slot);
// Slot -1 is the road-level slot; side 0 or 1 of a roadway slot otherwise.
TemplateSlot *xs_GetTemplateSlot(Xsection &x, int slot, int side);
// The template index of a slot's side (the road-level index for slot -1); -1 none.
int xs_GetTemplateIndex(const Xsection &x, int slot, int side);
std::vector<Sit> *xs_GetSitList(Xsection &x, int slot, int side, int list);
int xs_GetNumberSits(Xsection &x, int slot, int side, int list);
Wendrel *xs_GetSitWendrel(Xsection &x, int n);
Wendrel *xs_GetSurfaceWendrel(Xsection &x, int n);

// ---- SIT links: each node of a design Wendrel names the SIT that made it.
// Appends a link; its number, or -1 with error 1 when memory fails.
int xs_AddSitLink(int key, int roadway, int side, int templateIndex, int list, int position,
                  Xsection &x, int32_t *error);
// Adds the link of SIT `position` of a slot's list (slot -1 the road level) when the position
// lies inside that list, and gives every node of `w` its number. 1 linked.
int xs_LinkSitWendrel(int key, int slot, int side, int list, int position, Xsection &x,
                      Wendrel &w, int32_t *error);
// The SitLink number a node carries, -1 none.
int xs_NodeSitLink(const WendrelNode *node);
void xs_SetNodeSitLink(WendrelNode *node, int link);

// ---- The open station list (one per project)
// The node at a length, found from the list's current node, which moves to where the search
// stopped: its position, or -1 with *after the node to insert behind (-1 the head).
int xs_FindNode(XsStationList &list, double length, int *after);
// Adds a source at a length: 1 when the list changed (a new node, or the source set on the
// matching node, which takes the given station and zone); error 1 when memory fails.
int xs_AddStation(XsStationList &list, double length, double station, int zone, int kind,
                  int index, int32_t *error);
// Opens the list of a HAL and/or a road (invalid indices open nothing of theirs); 1 done.
int xs_OpenXsections(int hal, int road, int32_t *error);
void xs_CloseXsections();
int xs_NumberXsections();
// The superelevation session of the open road; none when the list is closed.
SuperSession *xs_GetSuperSession();
// Finds a station by mode (0 before, 1 at or before, 2 at, 3 nearest, 4 at or after, 5
// after); the node's station, zone, length and source indices. 1 found.
int xs_FindXsection(int mode, double *station, int *zone, double *length, int *xline,
                    int *saved, int *skip, int *templateIndex);

// ---- Saved sections of a road
// The saved section at a length of the road's HAL (0.0001), searched from the road's
// current one: 1 and its index, or 0 and where it would go.
int xs_FindSavedXsection(int road, double length, int *index);
// The saved section at a station, made (empty) when there is none; -1 with error 1 when
// memory fails. *made tells which.
int xs_AddSavedXsection(int road, double station, int zone, int *made, int32_t *error);
// Stores the modified surface sections of the record at its station: the points stored.
int xs_SaveXsection(int road, Xsection &x, int32_t *error);
// Deletes the cross line and/or the saved section of the node at a station; a node left
// without a source leaves the list.
void xs_DeleteXsection(double *station, int zone, int deleteXline, int deleteSaved);

// ---- Surface sections at a station
// Clears the record and gives it the road's surface sections at the station: from the saved
// sections (at it or between two), else sliced from the loaded terrain models along its
// cross line. With allowAny 0 a station off the list gives only station and zone. 1 done.
int xs_GetXsection(int allowAny, double *station, int zone, Xsection &x, int32_t *error);
// Inserts a point (x offset, y elevation) in offset order into surface section `surface`,
// marking it modified; none when the surface is out of range or the point duplicates a
// neighbour (error 1 when memory fails).
WendrelNode *xs_InsertPoint(Xsection &x, int surface, const GEO_Point3d &point, int code,
                            const char *description, int32_t *error);

// ---- The cross-section road view
// Makes the record (or none) the current section of view 35 and fills its display list.
void xs_SetCurrXsection(Xsection *x, int show, int content);
// Before the record is freed: the view lets go of it when it holds it.
void xs_ForgetViewSection(const Xsection *x);

// Ties an end of `w` vertically to `reference` (end 1: the end towards larger x when the line
// runs that way, i.e. the last node when end equals the sign of last x - first x; else the
// first): a node at the reference's point at that end's x, its station the end's plus (last)
// or minus (first) the rise; the end node itself when it lies on the point. 1 tied.
int xs_TieVerticalWendrel(const Wendrel *reference, Wendrel *w, int end, int32_t *error);
