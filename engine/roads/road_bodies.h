// Road exchange bodies shared by the road-design chunks and the roads exchange files: shapes,
// templates and shapes in templates; the shape-name repair of older files.
#pragma once

#include <cstdint>
#include <vector>

#include "core/file/chunk_elements.h"
#include "core/file/stream.h"
#include "roads/road.h"

// ---- Road exchange bodies. Writers take the current project's tables; readers test their
// fields against `fileVersion` and answer kReadOk, kReadFailed or kReadDamaged.

void project_WriteShapeGroup(int group, const ShapeGroup &entry, BinStream *s);
// Nothing is written for a group or shape index outside its table.
void project_WriteShape(int group, int shape, BinStream *s);
void project_WriteShapePoints(int group, int shape, int point, BinStream *s);
void project_WriteTemplate(int road, int roadway, int side, int index, const Template &t,
                           BinStream *s);
void project_WriteSit(int road, int roadway, int side, int index, int list, int sitIndex,
                      const Sit &sit, BinStream *s);

// The material body: flags (bits 0 and 1), factor, name, colour (files from 843 on).
void project_WriteMaterial(const Material &m, BinStream *s);
void project_ReadMaterial(Material &m, BinStream *s, int32_t fileVersion);

// The shape body that project_WriteShape writes, up to its point count: the group name, the
// shape index, the shape; the mirror code and material 2 from 847 on (before: 0 and material 1).
void project_ReadShapeHead(BinStream *s, int32_t fileVersion, char *groupName, int32_t *index,
                           Shape &shape, int32_t *pointCount);

// The shape's fields from attribute 1 to the last attach node.
void project_ReadShapeFields(BinStream *s, Shape &shape);

// The point-node body: x, y, flags, counted description.
void project_WritePointNode(const PointListNode &p, BinStream *s);
int project_ReadPointNode(PointListNode &p, BinStream *s);

// The first-form shape (found by name and replaced, or appended).
int project_ReadShape(BinStream *s, int32_t fileVersion);
// `count` point-node bodies into a new list (none for a count of 0 or less).
int project_ReadShapePoints(int32_t count, PointList &list, BinStream *s);
// The first-form template list: `count` templates with their first-form SITs.
int project_ReadStationSits(int32_t count, std::vector<Template> &list, BinStream *s,
                            int32_t fileVersion);
// The template body. Without a destination the template is located by the indices read;
// with one the body is read into it. `side` receives the side read.
int project_ReadTemplate(BinStream *s, int32_t fileVersion, Template *dest, int32_t *side);
int project_ReadSit(BinStream *s, int32_t fileVersion, Sit *dest);

// Makes shape-group names, and shape names within each group, unique (files before 848).
void project_RepairShapeNames();

// SIT flag words as the files hold them (exposed for the roads exchange file and tests).
uint16_t sit_PackFlagsA(uint16_t a);
uint16_t sit_PackFlagsB(uint16_t b);
// Unpacks both words and applies the fills for older files (valLink2 is needed before 856).
void sit_UnpackFlags(Sit &sit, uint16_t fileA, uint16_t fileB, int32_t fileVersion);
