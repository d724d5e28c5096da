// Subdivision lots of a predetermined area along a frontage: the lot layout (a closed working
// boundary built from the frontage set and the block's other boundary sets), the lot defaults,
// the area and minimum-width searches, the lot records with their setback lines, and undo of
// the last lots. The geometry of one lot and the set-walking helpers are in lot_geom.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "edit/area.h"
#include "fenlow.h"

namespace corvex {
constexpr int kLotOutlineMax = 200;   // elements of one lot outline
constexpr int kLotSetbackPlaces = 6;  // front, rear and building-depth line ends
constexpr int kLotHistorySize = 64;   // ring entries; at most 63 lots are held
constexpr int kLotNumberBuffer = 4000;
constexpr double kLotTol = 0.0001;
} // namespace corvex

// The lot defaults, in the order they are read and written.
struct LotDefaults {
  double lotArea = 0, minFrontage = 0, minRearWidth = 0, curveRadiusLimit = 0;
  double frontSetbackStraight = 0, minWidthStraight = 0;
  double frontSetbackLargeCurve = 0, minWidthLargeCurve = 0;
  double frontSetbackSmallCurve = 0, minWidthSmallCurve = 0;
  double rearSetback = 0, minBuildingWidth = 0, buildingDepth = 0;
  int32_t squareSideLines = 0, setbackOutput = 0, drawNewLineOnly = 0;
};

// What one lot made: its set, its three setback records and every point made for it.
struct LotCreated {
  int32_t lotSet = 0;
  int32_t frontSetback = 0, rearSetback = 0, depthSetback = 0;
  std::vector<int32_t> points;
  void Clear() { *this = LotCreated{}; }
};

struct LotLayout {
  double area = 0;
  int32_t frontageSet = 0;
  int32_t startSegment = 1;
  int32_t side = 0;
  int32_t direction = 0;
  int32_t segment = 0;
  int32_t frontageClasses = 0;
  int32_t carried = 0;
  int32_t workingSet = 0;
  int32_t workingSegment = 1;
  int32_t workingSide = 0;
  int32_t newWorkingSegment = 0;
  double sideBearing = 0;
  // The lot, element 0 first, and behind it the ends of the front setback line, the rear
  // setback line and the building-depth line.
  AreaElement outline[corvex::kLotOutlineMax + corvex::kLotSetbackPlaces] = {};
  int32_t outlineCount = 0;
  std::vector<int32_t> pointNumbers; // parallel to the outline (0 = no point yet)
  LotCreated created;
  double frontageWidth = 0, widthAtFrontSetback = 0, widthAtBuildingDepth = 0,
         widthAtRearSetback = 0, widthAtRear = 0;
  double targetFrontage = 0, targetArea = 0, requiredAtFrontSetback = 0,
         requiredAtBuildingDepth = 0, requiredAtRearSetback = 0, requiredAtRear = 0;
  // The defaults of the running request (changed for one call only) and where the frontage
  // corner of the lot being cut lies.
  LotDefaults defaults;
  double station = 0;
  GEO_Point corner{};
  int32_t frontIndex = 0; // outline index of the frontage corner P
};

struct LotHistoryEntry {
  int32_t startSegment = 1, workingSegment = 1, carried = 0;
  AreaElement first[2] = {};
  int32_t numbers[2] = {};
  LotCreated created;
};

struct LotHistory {
  LotHistoryEntry entries[corvex::kLotHistorySize];
  int32_t count = 0;
  int32_t base = 0;
  int32_t cursor = 0;
};

// ---- Layout life
// 0, or -1 when memory runs out (nothing kept).
int lot_Init(LotLayout **layout, LotHistory **history);
// Frees both (either may be null); the working set record is deleted when it still exists.
void lot_Delete(LotLayout *layout, LotHistory *history);

// ---- Defaults (kept in the project's main block)
void lot_GetDefaults(double *lotArea, double *minFrontage, double *minRearWidth,
                     double *curveRadiusLimit, double *frontSetbackStraight,
                     double *minWidthStraight, double *frontSetbackLargeCurve,
                     double *minWidthLargeCurve, double *frontSetbackSmallCurve,
                     double *minWidthSmallCurve, double *rearSetback, double *minBuildingWidth,
                     double *buildingDepth, int32_t *squareSideLines, int32_t *setbackOutput,
                     int32_t *drawNewLineOnly);
void lot_SetDefaults(double lotArea, double minFrontage, double minRearWidth,
                     double curveRadiusLimit, double frontSetbackStraight,
                     double minWidthStraight, double frontSetbackLargeCurve,
                     double minWidthLargeCurve, double frontSetbackSmallCurve,
                     double minWidthSmallCurve, double rearSetback, double minBuildingWidth,
                     double buildingDepth, int32_t squareSideLines, int32_t setbackOutput,
                     int32_t drawNewLineOnly);
LotDefaults lot_ReadDefaults();

// ---- Requests
// Builds or extends the working boundary: 0, or -1 (the working set unchanged).
int lot_SetBoundary(LotLayout *layout, int32_t frontageSet, int32_t frontageSegment,
                    int32_t boundarySet, int32_t boundarySegment, double pickX, double pickY,
                    int layer, int32_t *error);
// One request (modes 1 to 6). `out` receives area, frontage width and the widths at the
// front setback, building depth, rear setback and rear. Non-zero when the lot of modes 1,
// 2, 3 or 5 was made, 1 for modes 4 and 6, 0 otherwise.
int lot_PredArea(double x, double y, double x2, double y2, double bearing, double out[6],
                 int mode, int layer, int32_t *count, LotLayout *layout, LotHistory *history,
                 int32_t *error);

// ---- Geometry (lot_geom.cpp)
// The working set (new or extended); 0 when nothing could be made; the negated working set
// when an extension failed.
int32_t lot_BuildBoundary(int32_t frontageSet, int32_t frontageSegment, int32_t boundarySet,
                          int32_t boundarySegment, GEO_Point pick, int layer,
                          int32_t currentWorkingSet, int32_t *error);
// Cuts the lot whose frontage corner is `corner` on frontage segment `segment`: 1, or 0.
int lot_Cut(LotLayout *layout, int32_t segment, GEO_Point corner, int square,
            int32_t *newWorkingSegment, int32_t *frontageClasses);
// Width along the line a-b moved back where the frontage part of the outline lies nearer
// than its setback depth (plus `extra`); `place` 0 front, 1 rear, 2 building depth.
double lot_WidthAlongLine(LotLayout *layout, GEO_Point a, GEO_Point b, double extra, int place);

// Set helpers (segments are numbered by the entry they start at).
double lot_DistAlong(int32_t set, int k, GEO_Point p);
double lot_SegmentLength(int32_t set, int k);
int lot_StationOffset(int32_t set, int k, double station, double distance, int32_t *outSegment,
                      double *outStation, GEO_Point *outPoint);
int lot_NearestSegment(int32_t set, GEO_Point p, double *distance, GEO_Point *foot);
int lot_SideOfSet(int32_t set, GEO_Point p);
int lot_LineXSet(GEO_Point from, GEO_Point to, GEO_Point reference, int32_t set,
                 GEO_Point *out, int32_t *segment);
int lot_PointAtSegmentEnd(int32_t set, int k, GEO_Point p);

// The message callback with code -1.
void lot_Message(const char *text);
