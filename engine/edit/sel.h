// The selection model: the two flag-word states and the eight states of a caller's bitmap,
// the five combinations, the search masks, the selection criteria and the record searches
// (next selected record, the record under a pick position).
#pragma once

#include <cstdint>
#include <vector>

#include "fenlow.h"

struct RecordBody;
struct RecordTable;
struct RefFileEntry;
struct Wendrel;

// Combinations of a new value with a state's old bit.
enum SelOp : int { SEL_AND = 0, SEL_OR = 1, SEL_XOR = 2, SEL_COPY = 3, SEL_NOT = 4, SEL_CNT = 5 };

namespace corvex {
constexpr int kStateSelect = 0;  // flag-word SELECT bit
constexpr int kStateSelect2 = 9; // flag-word SELECT2 bit
constexpr double kNoPickLimit = 9.99e7;
} // namespace corvex

// A caller's bitmap: a 32-bit size S, then one byte per record (record r at offset 4 + r).
// Allocated for the current N with size N + 10; none when memory runs out.
unsigned char *sel_InitFlags();
void sel_FreeFlags(unsigned char *bitmap);
int32_t sel_BitmapSize(const unsigned char *bitmap);
// The combination of `op` with an old bit and a new value (0 or 1).
int sel_Combine(int op, int oldBit, int value);
// The bit of a state of a record (0 for an empty slot, an unknown state or a record beyond
// the bitmap).
int sel_TestFlag(const unsigned char *bitmap, int state, int32_t record);
void sel_SetFlag(int32_t record, unsigned char *bitmap, int op, int state, int value);
// Combines states of every record into `destination`; with SEL_CNT the number of records
// with the `source2` bit set.
int sel_FlagOp(unsigned char *bitmap, int op, int source1, int source2, int destination);


// The visibility test of the criteria and the pick search (rec_IsFilteredOut with the
// view's filter switch, the section elevation and the active linear record), with the layer
// part worked out once.
struct SelVisibility {
  std::vector<char> layerOk; // per layer: on, displayed when required, not locked when excluded
  int filter = 0;            // the view's filter switch
  int requireDisplay = 0, excludeLocked = 0, testOn = 0;
  int32_t activeLinear = 0;
  double elevation = 0;      // the section elevation: the elevation filter of view 3
  SelVisibility(int view, int requireDisplay, int excludeLocked, int testOn);
  bool Passes(int32_t record) const;
  // The same for a record of `table` (the current one) whose body is in hand.
  bool Passes(const RecordTable &table, int32_t record, const RecordBody *body) const;
};

// ---- Criteria (each merges one value per record 1..N into `state` with `op`)
void sel_ByRec(int32_t record, unsigned char *bitmap, int op, int state);
void sel_ByWindow(int view, int mask, const GEO_Rect &window, unsigned char *bitmap, int op,
                  int state, int crossing);
void sel_ByModIntent(unsigned char *bitmap, int op, int state);
void sel_ByPrevious(int view, unsigned char *bitmap, int op, int state);
void sel_ByDistanceToLine(int mask, int32_t line, double distance, unsigned char *bitmap,
                          int op, int state);
void sel_ByOfLine(int32_t line, unsigned char *bitmap, int op, int state);
void sel_InsideTest(int mask, Wendrel *boundary, int view, int32_t excluded,
                    unsigned char *bitmap, int op, int state);
void sel_ByInsideRec(int32_t boundary, int mask, unsigned char *bitmap, int op, int state);
void sel_ByInsideCircle(double x, double y, double radius, int view, int mask,
                        unsigned char *bitmap, int op, int state);
void sel_ByName(char *pattern, int mask, unsigned char *bitmap, int op, int state);
void sel_ByColor(int colour, int mask, unsigned char *bitmap, int op, int state);
void sel_ByRefer(int32_t record, int mask, unsigned char *bitmap, int op, int state);
void sel_ByGroup(int group, int mask, unsigned char *bitmap, int op, int state);
void sel_ByAttrIndex(int definition, int mask, unsigned char *bitmap, int op, int state);
void sel_ByLinetype(int linetype, int mask, unsigned char *bitmap, int op, int state);
void sel_ByElevation(char *condition, int mask, unsigned char *bitmap, int op, int state);
void sel_ByLayer(char *pattern, int mask, unsigned char *bitmap, int op, int state);
void sel_ByView(int view, int mask, unsigned char *bitmap, int op, int state);
void sel_ByType(int type, unsigned char *bitmap, int op, int state);
void sel_ByPointRange(int32_t first, int32_t last, unsigned char *bitmap, int op, int state);
void sel_ByInsideConvexPolyhedron(int count, const double *vertices, unsigned char *bitmap,
                                  int op, int state);
// Comparison of an elevation: 0 equal, 1 not equal, 2 less, 3 greater, 4 less or equal,
// 5 inclusive range.
int sel_CompareValues(int comparison, double z, double low, double high);

// ---- Searches
// The next record from `start` (forward or backward) with the state set: 0 found, else -1.
int sel_Search4Select(const unsigned char *bitmap, int state, int32_t start, int forward,
                      int32_t *record);

// The best hit of a pick search so far and what the search looks for.
struct SelPick {
  double px = 0, py = 0; // pick position
  GEO_Rect box{};        // search box
  double boxDist2 = 0;   // squared distance from the centre to a corner
  // best hit
  int32_t record = 0;
  int span = 0;
  int kind = 0;
  int type = 0;
  double x = 0, y = 0, z = 0;
  double dist2 = 0;
  RefFileEntry *project = nullptr;
  RefFileEntry *searching = nullptr; // the project being walked
  // what is looked for
  int kinds[8] = {}; // the decoded mask (point, BL, set, pline, text, table, dynaview, block)
  int plineKind = 0; // 0 any
  int view = 0;
};

// Offers one candidate hit to the search (the rules that decide the best hit).
void sel_PackHit(SelPick &pick, int32_t record, int type, int span, int kind, double x,
                 double y, double z, double dist2);
// Runs the hit test of one record; 1 when it produced a hit.
int sel_RecInWindow(SelPick &pick, int32_t record);
// The pick search behind DN_SearchObject.
void sel_SearchObject(double x, double y, double z, double halfX, double halfY, int state,
                      int mask, int plineKind, int view, int excludeLocked,
                      const unsigned char *bitmap, int wholeDrawing, double *outX,
                      double *outY, double *outZ, int32_t *outRecord, int32_t *outSpan,
                      int32_t *outKind, RefFileEntry **outProject);
