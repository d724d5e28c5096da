// Shape groups and shapes, templates with their shapes (SITs), the SIT and template buffers.
// Indices are 0-based; template side -1 is the road-level list of a road (the roadway is
// ignored), sides 0-3 the lists of a roadway; road -1 in the SIT operations addresses the
// template buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "roads/road.h"

namespace corvex {
// Modes of road_FindTemplate.
enum FindTemplateMode { FIND_LT = 0, FIND_LE = 1, FIND_EQ = 2, FIND_NR = 3, FIND_GE = 4, FIND_GT = 5 };
constexpr double kTemplateMatch = 0.0001;
constexpr uint16_t kSitChained = 1u << 2;
} // namespace corvex

// ---- Shape groups
int road_GetNumberShapeGroups();
int road_GetCurrentShapeGroup();
int road_SetCurrentShapeGroup(int group);
// 1 changed; 0 when the name belongs to another group or the index is invalid.
int road_EditShapeGroup(int group, int kind, const char *name);
int road_GetShapeGroup(int group, int *shapeCount, int *kind, char *name);
// The number of shapes copied, -1 when refused (same names, "from" absent, "to" taken).
int road_CopyShapeGroup(const char *from, const char *to, int32_t *error);
int road_DeleteShapeGroup(int group);
void road_UnlinkShapeGroup(int group);

// ---- Shapes
int road_GetNumberShapes(int group);
int road_CheckShapeIndex(int group, int shape);
Shape *road_GetShapePtr(int group, int shape);
// Stores `header` with the outline's point list under the header's name: a shape of that name
// (any case) is replaced, else one is appended. 1 stored.
int road_SaveShape(int group, const Shape &header, const Wendrel &outline, int *shape,
                   int32_t *error);
// 0 when the name belongs to another shape.
int road_EditShape(int group, int shape, const Shape &header, const Wendrel &outline,
                   int32_t *error);
// The header without the points.
int road_GetShape(int group, int shape, Shape *header);
int road_GetShapeWendrel(int group, int shape, Wendrel *w, int32_t *error);
int road_CopyShape(int fromGroup, int toGroup, const char *name, const char *newName,
                   int32_t *error);
int road_DeleteShape(int group, int shape);
void road_UnlinkShape(int group, int shape);

// ---- Templates
std::vector<Template> *road_GetTemplateList(int road, int roadway, int side);
int road_GetNumberTemplates(int road, int roadway, int side);
Template *road_GetTemplatePtr(int road, int roadway, int side, int index);
double road_GetTemplateLength(int road, int roadway, int side, int index);
// A station as a length on the HAL of a template list.
double road_TemplateStationLength(int road, int roadway, int side, double station, int zone);
// 1 when a template stands within 0.0001 of the station; index: it, or the insert position.
int road_FindStationTemplate(int road, int roadway, int side, double station, int zone,
                             int *index);
int road_FindTemplate(int road, int roadway, int side, int mode, double station, int zone,
                      int *index);
int road_SaveTemplate(int road, int roadway, int side, double station, int zone,
                      const char *name, int *index, int32_t *error);
// 0 with station 0, zone 1, an empty name and counts 0 when there is no such template.
int road_GetHeaderTemplate(int road, int roadway, int side, int index, double *station,
                           int *zone, char *name, int *count0, int *count1);
int road_PutTemplateName(int road, int roadway, int side, int index, const char *name);
int road_DeleteTemplate(int road, int roadway, int side, int index);
int road_CopyTemplate(int side, int fromRoad, int fromRoadway, double fromStation, int fromZone,
                      int toRoad, int toRoadway, double toStation, int toZone, int32_t *error);
void road_FreeSitList(std::vector<Sit> &list);

// ---- SITs
std::vector<Sit> *road_GetSitList(int road, int roadway, int side, int index, int list);
int road_NumberShapesinTemplate(int road, int roadway, int side, int index, int list);
int road_SaveShapeinTemplate(int road, int roadway, int side, int index, int list,
                             int position, const Sit &sit, int32_t *error);
int road_EditShapeinTemplate(int road, int roadway, int side, int index, int list,
                             int position, const Sit &sit);
int road_GetShapeinTemplate(int road, int roadway, int side, int index, int list,
                            int position, Sit *sit);
int road_DeleteShapeinTemplate(int road, int roadway, int side, int index, int list,
                               int position);
// The number of sequences (side 1: plus one); 0 for the sides never renumbered.
int road_RenumberSits(int road, int roadway, int side, int index, int list);

// ---- Placing SITs into a cross section
struct Xsection;
// The Wendrel of SIT `position` of a template list (a construction, or the shape's outline
// turned to the list's side) within the section box (left, bottom, right, top); 1 built,
// 0 empty. For road-level templates a missing SIT gives the edge line of its list.
int road_BuildSitWendrel(const Template &t, bool roadLevel, int list, int position,
                         const GEO_Rect &box, Wendrel *w, WendrelNode **firstAttach,
                         WendrelNode **lastAttach, int32_t *error);
// Moves `sit` (a copy) and its Wendrel `w` by `ratio` towards the SIT at the same position of
// `next`; nothing moves when there is no such SIT or its Wendrel is empty.
void road_InterpolateSit(double ratio, Sit &sit, const Template *next, bool roadLevel, int list,
                         int position, const GEO_Rect &box, Wendrel *w, int32_t *error);
// Fills the template slot of roadway slot `slot` (-1 the road level) for `side` at the
// station: 1 when SITs were placed. counts: the sequence counts of list 0 and list 1.
int road_InterpolateTemplate(int road, int slot, int side, double station, int zone,
                             double skew, const GEO_Point start[2], Xsection &x, int counts[2],
                             int32_t *error);
// The cross section holding one template at its own station.
int road_GetTemplate(int road, int roadway, int side, int index, Xsection &x, int32_t *error);

// ---- Buffers
int road_NumberBufferSit();
void road_FreeBufferSit();
int road_GetBufferSit(int n, Sit *sit);
int road_SaveBufferSit(const Sit &sit, int32_t *error);
int road_DeleteBufferSit(int n);
void road_FreeTemplateBuffer();
int road_SaveTemplateBuffer(int road, int roadway, int side, int index, int32_t *error);
int road_RetrieveTemplateBuffer(int road, int roadway, int side, int index, int32_t *error);
