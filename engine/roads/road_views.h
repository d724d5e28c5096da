// Road views 32 (the host's current Wendrels), 33 (mass haul), 35 (cross section) and 36
// (superelevation): their settings records, extents, picks, explode transform and drawing.
#pragma once

#include <cstdint>

#include "corvex.h"
#include "roads/road.h"

struct Wendrel;
struct WendrelNode;

namespace corvex {
constexpr int kRoadViewHost = 32;
constexpr int kGridTooFine = 500; // a grid, frame or annotation spacing below the minimum
} // namespace corvex

// ---- Settings records
// The view's record, or none.
RoadViewRecord *dn_roads_ViewRecord(int viewId);
// The record with the defaults of the view id (not stored).
RoadViewRecord dn_roads_DefaultRoadView(int viewId);
// The view's record, made with the defaults when missing (none when memory fails).
RoadViewRecord *dn_roads_GetOrMakeRoadView(int viewId);
// The selected transition of view 36.
int32_t dn_roads_SelectedItem();
// View 36 from the open superelevation session: 1 built.
int dn_roads_BuildSuperView();

// ---- Extents (x min, y min, x max, y max)
// Grows the box by the visible segments of the view's list, or of the extra Wendrels when
// the list is empty; sides still unset become -100 / 100.
void dn_roads_GetViewListExtents(int viewId, GEO_Rect *box);
void dn_roads_GetViewWendrelExtents(GEO_Rect *box);
// The current section's ground lines in x, its surfaces in y within them. 1 found.
int dn_roads_GetSectionExtents(GEO_Rect *box);
void dn_roads_GetRoadViewExtents(int viewId, GEO_Rect *box);

// ---- Picks: searching the view's list from its end.
Wendrel *dn_roads_PickViewWendrel(int viewId, double x, double y, double halfX, double halfY,
                                  WendrelNode **node, int *position);

// ---- Explode transform and window
void dn_roads_SetTransform(double tx, double ty, double tz, double ox, double oy, double oz,
                           double sx, double sy, double sz, double ax, double ay, double az);

// ---- Grid intervals
struct RoadGridAxis {
  double interval = 0;
  int count = 0; // 0: no lines
  double first = 0;
  double automatic = 0; // the fallback interval (0 when it cannot be formed)
  bool fallback = false; // no candidate fitted
};
// One axis over lo..hi: a candidate, else the automatic interval; 0 or kGridTooFine.
int dn_roads_ChooseGridAxis(double lo, double hi, const double candidates[5], int limit,
                            double minSpacing, int maxAutoCount, RoadGridAxis *axis);
// Both axes over area (x min, y min, x max, y max); the automatic intervals go to the
// record when no candidate fits. 0, or kGridTooFine when either axis fails.
int dn_roads_ChooseGridIntervals(const double area[4], const double xCandidates[5],
                                 const double yCandidates[5], int xLimit, int yLimit,
                                 double minX, double minY, RoadGridAxis *x, RoadGridAxis *y);

// ---- Drawing
struct RoadViewMetrics {
  double area[4] = {};        // x min, y min, x max, y max
  double charW = 1, charH = 1; // one character at the record's text size
  double minX = 0, minY = 0;  // minimum grid spacings
  bool explode = false;
};
int dn_roads_GetViewTextMetrics(int output, int viewId, const double window[4],
                                RoadViewMetrics *m);
// The steps; each returns 0 (a host abort ends it early), codes in *error.
int dn_roads_PlotViewGrid(int output, int viewId, const double window[4], int32_t *error);
// The frame's rectangle: the area widened by the text sizes.
int dn_roads_PlotFrameBox(const RoadViewMetrics &m, int output, int pen, int32_t *error);
int dn_roads_PlotZeroLineLabels(const RoadViewMetrics &m, int32_t *error);
int dn_roads_PlotViewFrame(int output, int viewId, const double window[4], int32_t *error);
int dn_roads_PlotViewZeroLine(int output, int viewId, const double window[4], int32_t *error);
int dn_roads_PlotViewAnnotation(int output, int viewId, const double window[4],
                                int32_t *error);
int dn_roads_PlotSectionTables(int output, int viewId, const double window[4], int32_t *error);
// View 35 with a current section: its station, title, header and one row per material of
// its first volume table (areas with bit 7, volumes with bit 8), from the top of the area.
int dn_roads_PlotAreasVolumesTable(int output, int viewId, const double window[4],
                                   int32_t *error);
int dn_roads_PlotViewObjects(int output, int viewId, const double window[4], int32_t *error);
// Every step of the view in its order (views 32, 33, 35, 36); 0 for another view.
int dn_roads_PlotRoadView(int output, int viewId, const double window[4], int32_t *error);
// Slope label text of a segment (run, rise) on side k (+1 right, -1 left); empty: none.
void dn_roads_SlopeText(double run, double rise, int side, int percentDecimals,
                        int ratioDecimals, char *out, int size);

// The road view's factor (0 when none) and the extents of its contents.
double dn_roads_GetViewFactor(int view, GEO_Rect *extents);
// The pick search of a road view (view 8 and above).
void dn_roads_SearchViewObjects(double x, double y, double z, double halfX, double halfY,
                                int view, int32_t *record, int32_t *span, int32_t *kind,
                                double *outX, double *outY, double *outZ);
