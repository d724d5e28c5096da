// Roads, roadways, skips, surfaces, materials, design warnings and the road settings word.
// Indices are 0-based; a surface operation on road -1 (or any invalid road) works on the
// project's surface list.
#pragma once

#include <cstdint>
#include <vector>

#include "roads/road.h"

namespace corvex {
constexpr int kMsgSurfaceLayerMissing = 22;
constexpr int kMsgDepthSurfaceFirst = 3;
// Road settings word bits a new project sets: 0, 1, 4-8, 11, 12 and 15.
constexpr uint32_t kNewRoadsSettings = 0x3u | 0x1F0u | 1u << 11 | 1u << 12 | 1u << 15;
constexpr char kDefaultDesignTable[] = "aashto.lut";
// Surface source flags.
constexpr uint32_t kSurfaceKindMask = 3u;
constexpr uint32_t kSurfaceLoaded = 1u << 5;
} // namespace corvex

// ---- Roads
int road_GetNumberRoad();
int road_GetCurrentRoad();
int road_FindNameRoad(const char *name, int *index);
int road_SetCurrentRoad(const char *name);
int road_SaveRoad(const char *name, const char *description, int hal, int *index,
                  int32_t *error);
void road_EditRoad(int road, const char *name, const char *description, int hal,
                   int32_t *error);
// name: kRoadNameLen bytes; description: a copy (none gives "").
int road_GetRoad(int road, char *name, std::string *description, int *hal, int *roadways,
                 int *sections, int *skips);
int road_DeleteRoad(int road);
// A station of the road's HAL on the roadway's HAL, and back.
void road_LocateStationRoad(int road, int roadway, double station, int zone, double *outStation,
                            int *outZone);
void road_LocateStationRoadway(int road, int roadway, double station, int zone,
                               double *outStation, int *outZone);

// ---- Roadways
int road_GetNumberRoadway(int road);
int road_GetCurrentRoadway();
int road_CheckRoadwayIndex(int road, int roadway);
int road_GetRoadwayIndex(int road, const char *name, int *index);
int road_SetCurrentRoadway(const char *name);
int road_SaveRoadway(int road, const char *name, int hal, int val, int *index, int32_t *error);
void road_EditRoadway(int road, int roadway, const char *name, int hal, int val);
int road_GetRoadway(int road, int roadway, char *name, int *hal, int *val, int *supers,
                    int *templates0, int *templates1);
int road_DeleteRoadway(int road, int roadway);

// ---- Skips
int road_GetNumberSkips(int road);
int road_CheckSkipIndex(int road, int skip);
int road_GetSkip(int road, int skip, double *begin, double *end, int *beginZone, int *endZone,
                 char *description);
int road_SaveSkip(int road, double begin, double end, int beginZone, int endZone,
                  const char *description, int *index, int32_t *error);
int road_EditSkip(int road, int skip, double begin, double end, int beginZone, int endZone,
                  const char *description);
int road_DeleteSkip(int road, int skip);
// 1 strictly inside a skip, -1 on a skip's end, 0 outside (on the road's HAL).
int road_StationInSkip(int road, double station, int zone);
// 1 when the volume between two lengths along the road's HAL is skipped.
int road_RangeInSkip(int road, double length1, double length2);

// ---- Surfaces
std::vector<RoadSurface> &road_GetSurfaceArray(int road);
int road_GetNumberSurfaces(int road);
int road_GetSurfaceIndex(int road, const char *layer, int *index);
int road_SaveSurface(int road, int position, const RoadSurface &surface, int *index,
                     int32_t *error);
int road_EditSurface(int road, int index, const RoadSurface &surface);
int road_GetSurface(int road, int index, RoadSurface *out);
int road_MoveSurface(int road, int from, int to);
int road_DeleteSurface(int road, int index);
int road_DeleteProjectSurface(int index);
int road_ResolveSurfaceIndex(int road, int index);
// 0, or -22 (host message 22 with the layer name) when the layer does not exist.
int road_ResolveSurfaceLayer(int road, int index);
// 0, -22, -3 (host message 3: a depth surface first) or a triangulation error.
int road_LoadSurfaceModel(int road, int index);
void road_ResetSurfaces();
void road_FreeSurfaceModels();
int road_GetSurfaceFlag4(int road, int index);
// The section of surface `index` along the plan line in `w` (stations the offsets), left in
// `w`: kind 0 draped over the model; a depth kind the section `before` of the surface above
// (at least two nodes, else nothing) within the model, lowered by the depths.
void road_SliceSurface(int road, int index, const Wendrel *before, Wendrel *w,
                       int32_t *error);
// The y of a profile at x, linear between its nodes; 0 outside its x range.
int road_ProfileY(const Wendrel &w, double x, double *y);

// ---- Materials
int road_NumberMaterials();
int road_FindMaterial(const char *name, int *index);
int road_SaveMaterial(const char *name, double factor, int flag0, int flag1, int colour,
                      int *index, int32_t *error);
void road_EditMaterial(int index, const char *name, double factor, int flag0, int flag1,
                       int colour);
// name: corvex::kRoadNameLen bytes. 1, or 0 with an empty name, factor 1, flags 0 and
// colour 1.
int road_GetMaterial(int index, char *name, double *factor, int *flag0, int *flag1,
                     int *colour);
int road_DeleteMaterial(int index);

// ---- Design warnings
int road_GetNumberWarnings();
// The new warning's sixteen detail words (all -1) for the caller to fill; none when the list
// is full or memory fails (error 1).
int32_t *road_AddWarning(int code, int kind, double station, double value1, double value2,
                         int32_t *error);
const DesignWarning *road_GetWarning(int index);
void road_DeleteWarnings();

// ---- Road settings (the nineteen options of the settings exports)
void road_SetSettings(const int32_t values[19]);
void road_GetSettings(int32_t values[19]);
