// Block definitions (the project's list and block files) and block insert records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/file/chunk_elements.h"
#include "core/file/stream.h"
#include "fenlow.h"

struct SelPick;

namespace corvex::blocks {

constexpr int kNameLen = 60;
constexpr int kInsertNameMax = 59;
constexpr int kVersion = 802;
constexpr int kNoDefinition = 9999;
constexpr double kUnknownRadius = 9.99e9;

constexpr int32_t kPoint = 1, kBl = 2, kPline = 3, kText = 4, kSet = 5, kNested = 10;
constexpr int32_t kPlainLine = 998, kLine = 999;

struct General {
  int32_t code = kLine;
  int32_t layer = 0, pen = 0, linetype = 0, lineKind = 0;
  std::vector<BlockVertex> vertices;
};
struct PlainLine {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct Text {
  int32_t layer = 0, pen = 0, font = 0;
  BlockTextBody body; // geometry: x, y, z, height, width ratio, slant, angle
  std::string text;
};
struct Nested {
  int32_t layer = 0, pen = 0;
  BlockInsertBody body;
};

struct Definition {
  char name[kNameLen] = {};
  char description[kNameLen] = {};
  double radius = 0;
  int32_t fromFile = 0;
  int32_t purge = 0;
  int32_t view = 0;
  std::vector<PlainLine> lines;
  std::vector<General> entities;
  std::vector<Text> texts;
  std::vector<Nested> inserts;
};
using DefinitionPtr = std::unique_ptr<Definition>;

// A name that may become "<name>.blk": not empty, no separator, drive or "..".
bool IsSafeName(const char *name);
// "<name>.blk" in lower case; empty when the name is not safe.
std::string FileName(const char *name);
// Where the block file goes: an existing one on the search path, else the project's folder,
// else the first support folder, else the current folder.
std::string WritePath(const std::string &file);
// The definitions of the current project (none without one).
std::vector<DefinitionPtr> *List();

} // namespace corvex::blocks

// ---- Block insert records (type 10)
int32_t blocks_NewBlockInsert(const char *name, int layer, int flag1, int flag2, int flag3,
                              int32_t anchor, double x, double y, double z, const double more[6],
                              int32_t *error);
// flags: bits 28 to 31 of the flag word as 0/1 values.
int blocks_GetBlockInsert(int32_t record, char name[60], int32_t flags[4], int32_t *anchor,
                          double *x, double *y, double *z, double more[6]);
void blocks_ModifyBlockInsert(int32_t record, const char *name, const int32_t flags[4],
                              int32_t anchor, double x, double y, double z, const double more[6],
                              int32_t *error);
void blocks_SetInsertName(int32_t record, const char *name, int32_t *error);
// The parts of a block insert near a pick point, handed to sel_PackHit.
void blocks_InsertInWindow(int32_t insert, double px, double py, int options,
                           const GEO_Rect &window, double tolerance, SelPick &result);

// ---- Definitions
int blocks_StoreDefinition(const char *name, corvex::blocks::DefinitionPtr def, int32_t *error);
int blocks_ReadBlockDefinition(const char *name, int acceptAny, int read, int fromFile,
                               BinStream *stream, int32_t *error);
int blocks_GetBlockDefinitionInfo(int index, char name[60], char description[60],
                                  int32_t *fromFile, int32_t *view, int32_t counts[4],
                                  double *radius);
void blocks_ModBlockDefinitionInfo(int index, const char *name, const char *description,
                                   int32_t fromFile, int32_t view, int32_t *error);
int blocks_SaveBlockFile(int index, int toFile, const char *path, BinStream *stream,
                         int32_t *error);
int blocks_FreeDefinitions(int onlyMarked);
int blocks_PurgeUnused(int keep, int underscoreRule);
int blocks_DefinitionCount();
corvex::blocks::Definition *blocks_Definition(int index);
// The index of the definition (name case ignored), or -1.
int blocks_FindDefinition(const char *name);
// The block module's chunk codec (block definitions kept in the project, chunks 1059 of
// write-order group 15), its hooks: every definition freed, unused ones purged before a
// write, and the entities' linetypes counted and lowered by a linetype purge.
struct ChunkCodec;
ChunkCodec blocks_Codec();
void blocks_FreeAll();
void blocks_PurgeBeforeWrite();
int blocks_LinetypeInUse(int index);
void blocks_LinetypeRemoved(int index);
// 1 when the block an insert record names (read when needed) holds a text with text codes.
int blocks_InsertHasTextCodes(int32_t insert);

// ---- Building a definition
int blocks_CreateBlockDefinition(int view, const char *name, const char *description,
                                 int toFile, double x, double y, double z, int32_t *error);
void blocks_BeginDefinition(const char *name, const char *description, double x, double y,
                            double z);
int blocks_EndDefinition(int32_t *error);
// Plots the selected records of the view in block mode into the definition being built.
void blocks_PlotSelection(int view, int32_t *error);
void blocks_DefinitionAddLine(double x1, double y1, double x2, double y2);
void blocks_WriteLine(double x1, double y1, double z1, double x2, double y2, double z2, int layer,
                      int pen, int linetype, int32_t *error);
void blocks_WritePoint(int32_t number, double x, double y, double z, int layer, int pen,
                       int32_t *error);
void blocks_PutText(const char *text, int layer, int pen, int font, int hJust, int vJust,
                    double x, double y, double z, double height, double widthRatio, double slant,
                    double angle, int angleKind, int32_t *error);
void blocks_PutInsert(const char *name, int layer, int pen, const int32_t flags[3],
                      const double geometry[9], int32_t *error);
