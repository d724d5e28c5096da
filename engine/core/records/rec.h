// Record table of the current project (module block 1/8), the record flag word and its bulk
// operations, record creation, modification, deletion, copying and compaction, and the
// active-record block (6).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/records/rec_body.h"
#include "core/records/rec_changes.h"
#include "core/runtime/slot.h"
#include "corvex/select.h"
#include "fenlow.h"

using RecordFlagWord = uint16_t;

namespace corvex::flag {
constexpr RecordFlagWord kTypeMask = 0x003F;
constexpr RecordFlagWord kHighlight = 0x0040;
constexpr RecordFlagWord kDeleted = 0x0080;
constexpr RecordFlagWord kOn = 0x0100;
constexpr RecordFlagWord kSelect1 = 0x0200;
constexpr RecordFlagWord kSelect2 = 0x0400;
constexpr RecordFlagWord kBit11 = 0x0800;
constexpr RecordFlagWord kViewMask = 0x7000;
constexpr int kViewShift = 12;
constexpr RecordFlagWord kNew = 0x8000;
} // namespace corvex::flag

// Flag operations of rec_FlagOp: the public codes of DN_ChangeRecStatus.
using FlagOp = DN_RecStatusCode;

namespace corvex {
constexpr int32_t kAlphaBit = 0x2000000; // point numbers: an alphanumeric point's index
constexpr int32_t kPointNumberMask = 0x3FFFFFF;
constexpr uint32_t kLinkNumberMask = 0x3FFFFFFF;
} // namespace corvex

// Index of the point records by position (kept by the record layer; see point_index.cpp).
struct PointPositions;
struct PointPositionsDeleter {
  void operator()(PointPositions *index) const;
};

// The plan position of every record in one array, for walks that test many points by where
// they lie: a point's x and y, x NaN for a record that holds no point. It holds while the
// change count is the one it was made at and no point was placed since (rec_PointPlaced).
// A walk that finds it not holding makes it when the walk before found the same counts, so
// the first walk after a change costs what it did without the plan.
struct RecordPlanXy {
  double x, y;
  RecordPlanXy() {} // left unset: the walk that makes the plan writes every entry
  RecordPlanXy(double px, double py) : x(px), y(py) {}
};
struct RecordPlan {
  std::vector<RecordPlanXy> at; // by record number, 0 unused
  bool made = false;
  int32_t records = 0;     // the high-water mark when made: entries 1..records
  uint64_t changes = 0;    // rec_Changes() when made
  uint64_t placed = 0;     // grows with every point placed
  uint64_t placedThen = 0; // `placed` when made
  bool asked = false;      // a walk found the plan not holding, at these counts:
  uint64_t askedChanges = 0, askedPlaced = 0;
  // Whether the plan holds for records 1..n now that the change count is `changesNow`.
  bool Holds(uint64_t changesNow, int32_t n) const {
    return made && changes == changesNow && placed == placedThen && n == records &&
           at.size() > static_cast<std::size_t>(n);
  }
};

struct RecordTable {
  std::vector<int32_t> pointIndex;          // maxPt + 1 entries: record of numeric point p
  std::vector<int32_t> alphaIndex;          // maxAlphaPt + 1 entries (none when 0)
  std::vector<RecordFlagWord> flags;        // maxRec + 1 entries (0 unused)
  std::vector<RecordBodyPtr> bodies;        // maxRec + 1 entries (none = empty slot)
  int32_t maxPt = 0;
  int32_t maxAlphaPt = 0;
  int32_t maxRec = 0;
  int32_t freeHint = 0;  // 0 = never reuse free record numbers, else the lowest maybe free
  int32_t highWater = 0; // N: highest record number in use
  int32_t pointFloor = 1; // every numeric point number below it is in use
  std::unique_ptr<PointPositions, PointPositionsDeleter> positions; // none until first asked
  RecordPlan plan;
};

// Module block 6: the active record. The active linear record is kept beside it.
struct ActiveRecordBlock {
  int32_t record = 0;
  int32_t linear = 0;
};

int rec_AllocState(ProjectState *state);
void rec_FreeState(ProjectState *state);
int active_AllocState(ProjectState *state);
void active_FreeState(ProjectState *state);

inline RecordTable *rec_Table() { return corvex::CurrentBlock<RecordTable>(corvex::kRecordBlock); }

// ---- Table management
void rec_AllocTable(int32_t maxRec, int32_t maxPt, int32_t maxAlphaPt, int32_t *error);
void rec_FreeAll();
void rec_FreeTable();
int rec_ResizeAlphaTable(int32_t count);
void rec_SetFreeHint(int32_t value);
// Empties the current project's data (records and every table; the arrays stay).
void dn_db_FreeProject();

// Numeric point number `number` no longer names a record (1 when the whole index was
// cleared): the search for a free number starts there again. Whatever zeroes an entry of
// the point index calls it.
void rec_PointNumberFreed(int32_t number);

// ---- The position index of the point records
// Record r may now hold a point at another position: a body was put into the table or a
// point's x or y changed in place. Whatever writes a point's x or y in the table calls it.
void rec_PointPlaced(int32_t record);
// Every record may have changed (the table emptied, reallocated or renumbered).
void rec_ForgetPointPositions();

// ---- Access (none / 0 outside 1..N)
int32_t rec_HighWater();
inline RecordBody *rec_GetBody(int32_t number) {
  RecordTable *t = rec_Table();
  if (!t || number < 1 || number > t->highWater)
    return nullptr;
  return t->bodies[static_cast<std::size_t>(number)].get();
}
RecordFlagWord rec_GetFlags(int32_t number);
// The view a record lies in: its flag word's view bits.
inline int rec_View(int32_t number) {
  return static_cast<int>((rec_GetFlags(number) & corvex::flag::kViewMask) >> corvex::flag::kViewShift);
}
void rec_SetFlags(int32_t number, RecordFlagWord flags);
int rec_GetType(int32_t number); // type bits of the flag word
// 1 when the point number (numeric, or alphanumeric with bit 25) names a point record.
int rec_PointExists(int32_t number);
// Takes the body out of the table (the slot becomes empty, the flag word stays).
RecordBodyPtr rec_TakeBody(int32_t number);
// Stores a body in the table, freeing any old one; raises N.
void rec_PutBody(int32_t number, RecordBodyPtr body);
// The same in a table the caller holds (a file read puts every body of a table so).
inline void rec_PutBodyIn(RecordTable &t, int32_t number, RecordBodyPtr body) {
  if (number < 1 || number >= static_cast<int32_t>(t.bodies.size()))
    return;
  const bool point = body && body->Type() == corvex::POINT;
  rec_NoteChange();
  t.bodies[static_cast<std::size_t>(number)] = std::move(body);
  t.highWater = std::max(t.highWater, number);
  if (point && t.positions)
    rec_PointPlaced(number);
}

// ---- Flag word
void rec_FlagOp(int op, int32_t first, int32_t last);
void rec_InitFlags(int32_t number, int type, int on);

// ---- Records
int32_t rec_CreateAt(int type, int32_t number, int flags, int count, int32_t *error);
int32_t rec_Add(int type, int flags, int count, int32_t *error);
void rec_SetLayer(int32_t number, int layer);
RecordBody *rec_Modify(int32_t number, int flags, int value, int32_t *error);
void rec_Remove(int32_t number);
void rec_Delete(int32_t number);
void rec_MarkDeleted(int32_t number, int32_t *error);
// rec_MarkDeleted(0, error) for a caller that has just looked at every body: `refsPossible`
// false when none is of a type that can refer to another record (a line, text, set, view
// or block), so that no dead reference can be left to clear; `marksPossible` false when it
// knows that no record has the deletion mark, so that there is none to look for.
void rec_MarkDeletedAll(int32_t *error, bool refsPossible, bool marksPossible = true);
void rec_PurgeMarked(int unused, int32_t *error);
int32_t rec_CopyWithin(int32_t number, int32_t *error);
// `reference` is the slot of an open reference project; -1 means the first reference of the
// transaction project.
int32_t rec_CopyFromProject(int reference, int32_t number, int32_t *error);
int rec_CopyProperties(int32_t target, int32_t source, int32_t *error);
void rec_CopyColorAndLinetype(int32_t from, int32_t to);
void rec_SetColorAndLinetype(int32_t number, int colour, int linetype);
void rec_GetLayerColorAndLinetype(int32_t number, int *layer, int *colour, int *linetype);
void rec_GetLayer(int32_t number, int *layer);
int rec_SetLayerUnlinking(int32_t number, int layer);
void rec_PutNameRaw(RecordBody *body, const char *text);
int rec_PutName(int32_t number, const char *text, int32_t *error);
void rec_GetName(const RecordBody *body, char *text);
void rec_SetGroup(int32_t number, uint32_t value);
void rec_GetGroup(int32_t number, uint32_t *word);
int rec_Close(int32_t number, int32_t *error);
int rec_GetNodeXyz(int32_t number, int node, double *x, double *y, double *z);
struct NodeXyzArgs {
  int32_t number;
  int node;
  double x, y, z;
};
int rec_GetNodeXyzEx(NodeXyzArgs *args);
int rec_IsNullValue(double v);
void rec_GetElevation(int32_t number, double *z);
int rec_CheckNodeCount(int32_t number, int type, int n);
int rec_ClearPointIndex();
// map[old] = new point number for 0..maxPt (map size maxPt + 1).
int pt_ApplyNumberMap(const int32_t *map);

// ---- Cascade and compaction
void rec_ClearDeadTextRefs();
void dn_db_CompressProject();

// ---- Queries
double view_GetScale(int view);
void dn_db_GetViewExtentsEx(int view, int searchMask, int selectedOnly, int visibleOnly,
                            double angleDegrees, GEO_Rect *extents, double *zmin, double *zmax,
                            int32_t *count);

// ---- Active record
void active_Set(int32_t number);
int32_t active_Get();
void active_SetLinear(int32_t number);
int32_t active_GetLinear();
// The value stored with the active record (DN_GetActiveRec #1); the null value without a
// project.
double active_GetValue();

// Point numbers of the tables: the entry of a point number, or none.
int32_t *rec_PointEntry(int32_t pointNumber);
// The point record a point number names, when its flag word and its body both say point;
// none otherwise (dntype_PtExists).
inline PointBody *rec_PointBodyOf(int32_t number) {
  const int32_t *entry = number >= 1 ? rec_PointEntry(number) : nullptr;
  RecordTable *t = rec_Table();
  if (!entry || !t || *entry < 1 || *entry > t->highWater)
    return nullptr;
  const auto r = static_cast<std::size_t>(*entry);
  if (r >= t->flags.size() || (t->flags[r] & corvex::flag::kTypeMask) != corvex::POINT)
    return nullptr;
  RecordBody *b = t->bodies[r].get();
  return b && b->Type() == corvex::POINT ? static_cast<PointBody *>(b) : nullptr;
}
