// The project-settings table: Get/Set pairs that move one settings block through the exchange
// registers, the pen map, the label abbreviations and the project units. A pair is one row
// whose field list drives both directions: Get copies field k into the next register of its
// kind, Set takes argument k into field k, in the same order. Values move as stored (angles in
// degrees, single-precision fields narrowed), without change mark or notification.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>

#include "core/file/dn_db.h"
#include "core/file/mainblock.h"
#include "core/records/ptlabel.h"
#include "core/records/rec.h"
#include "core/records/table.h"
#include "core/runtime/settings.h"
#include "core/runtime/settings_groups.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;

// How a field is stored; its register and argument kind follow from it.
enum class FieldType : uint8_t {
  kF64,  // double: D, N
  kF32,  // float: D, N
  kI32,  // integer: I, I
  kU8,   // byte read unsigned: I, I (the low byte stored)
  kI8,   // byte read signed: I, I (the low byte stored)
  kChar, // one character: S, S (the first character stored)
  kText, // text of at most `width` characters in width + 1 bytes: S, Tn
};

// One typed slot of a pair. The address comes from a function rather than a stored pointer because
// the settings block, the view and the current unit system are known only when the builtin runs.
struct Field {
  FieldType type = FieldType::kI32;
  uint8_t width = 0;
  void *(*at)(int view) = nullptr; // the field in the current project (view: 0..7 or 0)
};

// The contour pair fills all 18 places: three doubles, eleven integers, one byte and three texts.
// Pair stores nothing past this limit, so raise it before giving a row more fields.
constexpr int kMaxFields = 18;

// What tells one pair from another sits here as data, so RunGet and RunSet hold no code for a
// single pair. The defaults describe a plain pair without a view, whose Set takes all its fields.
struct SettingsPair {
  const char *get = nullptr;
  const char *set = nullptr;
  bool perView = false;     // a leading view argument 0..7; result the view or -1
  bool getAnyCount = false; // Get ignores its arguments
  // Filled by Pair as it copies the fields in. Entries from this index on keep a null `at`, so
  // loops must stop here.
  int8_t count = 0;         // fields
  int8_t minSet = 0;        // Set accepts minSet or count values, else reports against bound
  // In the rows below this equals minSet or count, so the check made for a refused count meets a
  // real mismatch: SetAngleSettings with 7 values is neither 6 nor 8 and is checked against 8.
  int8_t bound = 0;
  void (*after)(int view) = nullptr; // keeps derived fields in step after a Set
  Field fields[kMaxFields] = {};
};

// P, G, L and T dereference what the settings modules return without a test of their own;
// HaveProject tests those same four pointers and has to come first. The pointers are fetched on
// each call, not cached.
ProjectSettings &P() { return *settings_Get(); }
SubsystemSettings &G() { return *settings_Groups(); }
PointLabelSettings &L() { return *ptlabel_Settings(); }
LabelTableSettings &T() { return *table_Settings(); }
UnitSystemSettings &U() { return *settings_Current(); }
// Picks the column of fields kept once per unit system, such as plotReal3. It is called inside the
// field functions, so a row follows a change of units without being rebuilt.
int Us() { return settings_CurrentIndex(); }

// The gate before a field function or an accessor is used. All four blocks are required even when
// a pair touches just one, which lets one test serve the whole table.
bool HaveProject() {
  return settings_Get() && settings_Groups() && ptlabel_Settings() && table_Settings();
}

// Wraps an lvalue in a lambda without captures, which converts to the plain function pointer a
// constexpr row can hold. The expression may use v, the view; the cast to void quiets the warning
// in rows that do not.
#define AT(expr)                                                                                   \
  [](int v) -> void * {                                                                            \
    (void)v;                                                                                       \
    return &(expr);                                                                                \
  }
// For texts given as array plus offset: `texts + 1` is a temporary pointer whose address cannot be
// taken, so the expression is returned as it is.
#define TEXT_AT(expr)                                                                              \
  [](int v) -> void * {                                                                            \
    (void)v;                                                                                       \
    return (expr);                                                                                 \
  }

constexpr Field D(void *(*at)(int)) { return {FieldType::kF64, 0, at}; }
constexpr Field F(void *(*at)(int)) { return {FieldType::kF32, 0, at}; }
constexpr Field I(void *(*at)(int)) { return {FieldType::kI32, 0, at}; }
constexpr Field U8(void *(*at)(int)) { return {FieldType::kU8, 0, at}; }
constexpr Field I8(void *(*at)(int)) { return {FieldType::kI8, 0, at}; }
// The width of 1 gives RunSet a two-byte read limit, one character and its terminator. The field
// itself is a single byte.
constexpr Field C(void *(*at)(int)) { return {FieldType::kChar, 1, at}; }
// The width leaves out the terminator, so the storage behind it must have width + 1 bytes. It has
// to fit a uint8_t; the largest, 255, just fills the 256-byte buffer in Value.
constexpr Field Tx(int width, void *(*at)(int)) {
  return {FieldType::kText, static_cast<uint8_t>(width), at};
}

// Builds a row at compile time. Fields keep the order of the list, which becomes both the register
// order of Get and the argument order of Set.
constexpr SettingsPair Pair(const char *get, const char *set, std::initializer_list<Field> fields,
                            bool perView = false, void (*after)(int) = nullptr) {
  SettingsPair p;
  p.get = get;
  p.set = set;
  p.perView = perView;
  p.after = after;
  for (const Field &f : fields)
    if (p.count < kMaxFields)
      p.fields[p.count++] = f;
  // By default Set takes exactly the full list; Optional loosens this afterwards.
  p.minSet = p.bound = p.count;
  return p;
}

// Lets Set stop after the first minSet fields. Only the tail can be left out, so a field that may
// be omitted has to stand last in its row.
constexpr SettingsPair Optional(SettingsPair p, int minSet, int bound) {
  p.minSet = static_cast<int8_t>(minSet);
  p.bound = static_cast<int8_t>(bound);
  return p;
}

constexpr SettingsPair AnyGetCount(SettingsPair p) {
  p.getAnyCount = true;
  return p;
}

// Brings the start number back into 1..maxPt after a Set. With maxPt at 120, a stored 120 stays
// and 121 or 0 becomes 1; with no table or no points the highest is 0, so the result is 1 whatever
// was stored.
void StartPoint(int) {
  PointSettings &p = P().points;
  const RecordTable *table = rec_Table();
  const int32_t highest = table ? table->maxPt : 0;
  if (p.nextPointNumber < 1 || p.nextPointNumber > highest)
    p.nextPointNumber = 1;
}

// Runs after the new snap values are stored, as the update works from that view's whole snap
// entry. RunSet has already checked the view, so the index is in range.
void SnapTrig(int v) { settings_UpdateSnapTrig(P().snap[v]); }

// Link-group bytes and texts, as the terrain and volume exports place them.
constexpr int kLinkByte8 = 51, kVolumeByte11 = 53, kVolumeByte12 = 52, kVolumeNameAt = 156;
// Byte offset into designSlope.bytes. The five-character text there takes six bytes with its
// terminator, 2 to 7.
constexpr int kDesignCodeAt = 2;

// These are the indexes of kPairs, so the two lists must keep the same order. A new pair needs an
// entry before kPairCount, a row at the same position and its GetRow and SetRow in
// MakeSettingsRows.
enum PairIndex : int {
  kPoints,
  kFieldTrav,
  kPlot,
  kContour,
  kGrid,
  kDraft,
  kSnap,
  kDesign,
  kLabelPoint,
  kLink,
  kAngle,
  kVolume,
  kLeader,
  kDisplay,
  kPairCount,
};

// Field order here is what macros see, not the order of the struct: the point pair runs pointOpt2,
// 3, 1, 4, and the contour pair skips reals[1]. Some rows draw on several blocks, as the volume
// pair does with the link group. The contour texts share one array, at bytes 1 to 17, 18 to 34 and
// 39 to 51, so widening the first would overwrite the second.
constexpr SettingsPair kPairs[kPairCount] = {
    Pair("GetPtSettings", "SetPtSettings",
         {I(AT(P().points.nextPointNumber)), I(AT(P().points.pointOpt2)),
          I(AT(P().points.pointOpt3)), I(AT(P().points.pointOpt1)), I(AT(P().points.pointOpt4))},
         false, StartPoint),
    Pair("GetFieldTSettings", "SetFieldTSettings",
         {D(AT(P().fieldTrav.ftReal1)), D(AT(P().fieldTrav.ftReal2)),
          D(AT(P().fieldTrav.earthRadius)), D(AT(P().fieldTrav.refractionCoeff)),
          D(AT(P().fieldTrav.ftScaleFactor)), D(AT(P().fieldTrav.ftReal6)),
          I(AT(P().fieldTrav.ftFlag1)), I(AT(P().fieldTrav.ftFlag2)), I(AT(P().fieldTrav.ftFlag3)),
          I(AT(P().fieldTrav.ftFlag4)), I(AT(P().fieldTrav.ftFlag5))}),
    Pair("GetPlotSettings", "SetPlotSettings",
         {D(AT(P().plot.plotHead[0])), D(AT(P().plot.plotHead[1])), D(AT(P().plot.plotHead[2])),
          D(AT(P().plot.plotHead[3])), D(AT(P().plot.plotReal3[Us()])),
          D(AT(P().plot.plotReal1[Us()])), D(AT(P().plot.plotReal2[Us()])), I(AT(P().plot.plotInt)),
          I(AT(P().plot.plotTail)), C(AT(P().plot.plotText[0])), C(AT(P().plot.plotByte1)),
          C(AT(P().plot.plotByte2))}),
    Pair("GetContourSettings", "SetContourSettings",
         {D(AT(G().contour.reals[0])), D(AT(G().contour.reals[2])), D(AT(G().contour.reals[3])),
          I(AT(G().contour.ints[0])), I(AT(G().contour.ints[1])), I(AT(G().contour.ints[2])),
          I(AT(G().contour.ints[3])), I(AT(G().contour.ints[4])), I(AT(G().contour.ints[5])),
          I(AT(G().contour.ints[6])), I(AT(G().contour.ints[7])), I(AT(G().contour.ints[8])),
          I(AT(G().contour.ints[9])), I(AT(G().contour.ints[10])), U8(AT(G().contour.texts[0])),
          Tx(16, TEXT_AT(G().contour.texts + 1)), Tx(16, TEXT_AT(G().contour.texts + 18)),
          Tx(12, TEXT_AT(G().contour.texts + 39))}),
    Pair("GetGridSettings", "SetGridSettings",
         {D(AT(P().grid[v].gridValue[Us()][0])), D(AT(P().grid[v].gridValue[Us()][1])),
          D(AT(P().grid[v].gridValue[Us()][2])), D(AT(P().grid[v].gridValue[Us()][3])),
          I(AT(P().grid[v].gridInt)), U8(AT(P().grid[v].gridByte1)), C(AT(P().grid[v].gridByte2))},
         true),
    Pair("GetDraftSettings", "SetDraftSettings",
         {F(AT(T().draftAngle)), D(AT(G().draft.gapFactor)), F(AT(G().draft.textGap[Us()])),
          F(AT(G().draft.lineSpacing[Us()])), F(AT(G().draft.detailHeight[Us()])),
          I(AT(G().draft.pens[0])), I(AT(G().draft.pens[1])), I(AT(G().draft.pens[2])),
          I(AT(G().draft.pens[3])), I(AT(G().draft.headingPercent))}),
    Pair("GetSnapSettings", "SetSnapSettings",
         {D(AT(P().snap[v].snapValue[Us()][0])), D(AT(P().snap[v].snapValue[Us()][1])),
          D(AT(P().snap[v].snapValue[Us()][2])), D(AT(P().snap[v].snapValue[Us()][3])),
          D(AT(P().snap[v].snapAngle)), I(AT(P().snap[v].snapInt))},
         true, SnapTrig),
    Optional(Pair("GetDesignSettings", "SetDesignSettings",
                  {D(AT(G().general.design[Us()][0])), D(AT(G().general.design[Us()][1])),
                   D(AT(G().general.design[Us()][2])), D(AT(G().designSlope.reals[0])),
                   D(AT(G().designSlope.reals[1])),
                   Tx(5, TEXT_AT(G().designSlope.bytes + kDesignCodeAt)),
                   I(AT(G().designSlope.int840))}),
             6, 6),
    AnyGetCount(
        Optional(Pair("GetLabelPointSettings", "SetLabelPointSettings",
                      {I(AT(L().blockWords[0])), I(AT(L().blockWords[1])), I(AT(L().blockWords[2])),
                       U8(AT(L().value)), I8(AT(L().defaultSymbol)), F(AT(L().blockSize)),
                       F(AT(L().blockAngle)), F(AT(L().symbolSize[Us()])), I(AT(L().lastValue)),
                       I(AT(L().flag22))}),
                 8, 10)),
    Pair("GetLinkSettings", "SetLinkSettings",
         {D(AT(G().link.link3)), D(AT(G().link.link2)), D(AT(G().link.real1)),
          I(AT(G().link.ints5[0])), I(AT(G().link.link5)), I(AT(G().link.link6)),
          I(AT(G().link.link4)), I(AT(G().link.link10)), I(AT(G().link.link11)),
          U8(AT(G().link.texts[kLinkByte8]))}),
    Optional(Pair("GetAngleSettings", "SetAngleSettings",
                  {I(AT(U().angleNotation)), I(AT(U().verticalNotation)), I(AT(U().directionMode)),
                   I(AT(U().angleInputKind)), I(AT(U().verticalKind)), I(AT(U().distanceKind)),
                   I(AT(U().temperatureUnit)), I(AT(U().pressureUnit))}),
             6, 8),
    Pair("GetVolumeSettings", "SetVolumeSettings",
         {I(AT(G().volume.ints[0])), I(AT(G().volume.ints[1])), I(AT(G().volume.ints[2])),
          I(AT(G().volume.ints[3])), I(AT(G().volume.ints[4])),
          U8(AT(G().link.texts[kVolumeByte11])), U8(AT(G().link.texts[kVolumeByte12])),
          I(AT(G().link.ints5[4])), D(AT(G().volume.reals[0])), D(AT(G().volume.reals[1])),
          D(AT(G().volume.reals[2])), D(AT(G().volume.reals[3])), D(AT(G().volume.reals[4])),
          D(AT(G().volume.reals[5])), Tx(16, TEXT_AT(G().link.texts + kVolumeNameAt))}),
    Pair("GetLabSegLeaderInfo", "SetLabSegLeaderInfo",
         {D(AT(T().segInfo.offset[Us()])), I(AT(T().segInfo.values[2])),
          I(AT(T().segInfo.values[3])), I(AT(T().segInfo.values[4])),
          I(AT(T().segInfo.values[5]))}),
    Pair("GetDisplaySettings", "SetDisplaySettings",
         {I(AT(P().display.dispOpt10)), I(AT(P().display.dispOpt2)), I(AT(P().display.dispOpt4)),
          I(AT(P().display.dispOpt3)), I(AT(P().display.dispOpt6)), I(AT(P().display.dispOpt7)),
          I(AT(P().display.dispOpt5)), I(AT(P().display.dispOpt1)),
          I(AT(P().display.parabolaChords)), I(AT(P().display.splineChords)),
          I(AT(P().display.arcChords)), I(AT(P().display.spiralChords))}),
};

#undef AT
#undef TEXT_AT

// The three integer types fall to the default. A new FieldType would thus be checked as an integer
// until it gets a case here, and it also needs one in the switches of RunGet and RunSet.
DnlArgKind KindOf(FieldType t) {
  switch (t) {
  case FieldType::kF64:
  case FieldType::kF32:
    return DnlArgKind::kNum;
  case FieldType::kChar:
  case FieldType::kText:
    return DnlArgKind::kStr;
  default:
    return DnlArgKind::kInt;
  }
}

// The view argument of a per-view pair, or 0; -1 for a view outside 0..7.
int ViewArg(const SettingsPair &p, int n) {
  if (!p.perView)
    return 0;
  // The view is argument 1 and comes ahead of the fields, which is why RunSet shifts its field
  // arguments by one for such pairs.
  const int view = Int(n, 1);
  return view >= 0 && view < corvex::kViewCount ? view : -1;
}

// Copies the fields of one row into the registers. The result carries only the view or a status;
// the values themselves are read from the registers.
void RunGet(const SettingsPair &p, int n) {
  if (!p.getAnyCount)
    dnl_CheckArgCount(n, p.perView ? 1 : 0);
  const int view = ViewArg(p, n);
  // The view is judged first, so a bad one gives -1 even with no project open. A missing project
  // gives 0, and in both cases the registers keep their old contents.
  if (view < 0 || !HaveProject()) {
    dnl_ReturnInt(n, view < 0 ? -1 : 0);
    return;
  }
  DnlHostRegisters &r = dnl_Registers();
  // Registers count from 1, separately for each kind. GetLabelPointSettings therefore puts its
  // first five integers in I1 to I5, the three floats in D1 to D3 and the last two integers in I6
  // and I7.
  int ni = 1, nd = 1, ns = 1;
  for (int k = 0; k < p.count; ++k) {
    const Field &f = p.fields[k];
    void *at = f.at(view);
    switch (f.type) {
    case FieldType::kF64:
      r.d[nd++] = *static_cast<double *>(at);
      break;
    case FieldType::kF32:
      r.d[nd++] = *static_cast<float *>(at);
      break;
    case FieldType::kI32:
      r.i[ni++] = *static_cast<int32_t *>(at);
      break;
    case FieldType::kU8:
      // The same byte reads differently by type: 0xF0 gives 240 here and -16 as kI8.
      r.i[ni++] = *static_cast<uint8_t *>(at);
      break;
    case FieldType::kI8:
      r.i[ni++] = *static_cast<int8_t *>(at);
      break;
    case FieldType::kChar: {
      // The stored character has no terminator after it, so it is copied into a two-byte string
      // first. A zero byte comes out as an empty string.
      const char s[2] = {*static_cast<char *>(at), '\0'};
      dnl_SetRegisterString(ns++, s);
      break;
    }
    case FieldType::kText: {
      const char *text = static_cast<const char *>(at);
      // The length is capped at the width, so a field filled to its last byte is still read within
      // its bounds. The temporary string supplies the terminator.
      dnl_SetRegisterString(ns++, std::string(text, strnlen(text, f.width)).c_str());
      break;
    }
    }
  }
  dnl_ReturnInt(n, p.perView ? view : 0);
}

// One argument as read before anything is stored.
struct Value {
  double d = 0;
  int32_t i = 0;
  char s[256] = {};
};

// Works in three passes: check the count and kinds, read the arguments, then store. The block is
// untouched until the last pass.
void RunSet(const SettingsPair &p, int n) {
  const int lead = p.perView ? 1 : 0;
  const int given = n - lead;
  // Just two counts pass, nothing in between: SetLabelPointSettings takes 8 or 10 values, not 9.
  // The view is added back for the check, which counts all the arguments.
  if (given != p.minSet && given != p.count)
    dnl_CheckArgCount(n, p.bound + lead);
  // The second value counts back from the last argument: of three arguments, the first is at 2 and
  // the last at 0. An accepted count is at most p.count, which keeps the field index inside the
  // row.
  for (int k = 1; k <= n; ++k)
    dnl_CheckArg(k <= lead ? DnlArgKind::kInt : KindOf(p.fields[k - lead - 1].type), n - k);
  const int view = ViewArg(p, n);
  // Staging area that keeps reading apart from storing, so no field changes while later arguments
  // are still being read.
  std::array<Value, kMaxFields> values;
  for (int k = 0; k < given; ++k) {
    const DnlCell &c = Arg(n, lead + k + 1);
    const Field &f = p.fields[k];
    if (KindOf(f.type) == DnlArgKind::kStr)
      dnl_GetStringArg(values[k].s, std::min<size_t>(f.width + 1u, sizeof values[k].s), c);
    else if (KindOf(f.type) == DnlArgKind::kNum)
      values[k].d = dnl_CellToDouble(c);
    else
      values[k].i = c.v.i;
  }
  // Tested only once the arguments are read; the results are those of RunGet.
  if (view < 0 || !HaveProject()) {
    dnl_ReturnInt(n, view < 0 ? -1 : 0);
    return;
  }
  // Runs to the number given, not to p.count, so omitted fields keep their values.
  // SetAngleSettings with 6 values leaves temperatureUnit and pressureUnit as they were.
  for (int k = 0; k < given; ++k) {
    const Field &f = p.fields[k];
    void *at = f.at(view);
    const Value &v = values[k];
    switch (f.type) {
    case FieldType::kF64:
      *static_cast<double *>(at) = v.d;
      break;
    case FieldType::kF32:
      *static_cast<float *>(at) = static_cast<float>(v.d);
      break;
    case FieldType::kI32:
      *static_cast<int32_t *>(at) = v.i;
      break;
    // Both byte types store the same bits and differ only when read. 300 is stored as 44; -1 is
    // stored as 0xFF, which Get returns as 255 for kU8 and -1 for kI8.
    case FieldType::kU8:
    case FieldType::kI8:
      *static_cast<uint8_t *>(at) = static_cast<uint8_t>(v.i & 0xff);
      break;
    // An empty argument stores a zero byte, which Get turns back into an empty string.
    case FieldType::kChar:
      *static_cast<char *>(at) = v.s[0];
      break;
    case FieldType::kText:
      dnl_PutTextField(static_cast<char *>(at), f.width + 1u, v.s);
      break;
    }
  }
  // Has to follow the loop, since StartPoint and SnapTrig work from the values just stored.
  if (p.after)
    p.after(view);
  dnl_ReturnInt(n, p.perView ? view : 0);
}

// A table row holds a function that receives only the argument count. Making one function per
// index binds each name to its row without any lookup at run time.
template <int K> void GetEntry(int n) { RunGet(kPairs[K], n); }
template <int K> void SetEntry(int n) { RunSet(kPairs[K], n); }

// Name and function come from the same index, so they cannot drift apart.
template <int K> constexpr DnlBuiltinRow GetRow() { return dnl_Row(kPairs[K].get, GetEntry<K>); }
template <int K> constexpr DnlBuiltinRow SetRow() { return dnl_Row(kPairs[K].set, SetEntry<K>); }

// PenMap(pen [, newPen]): the entry, or the previous one after storing the new low byte.
void PenMap(int n) {
  // One argument only reads the entry, two also replace it; other counts are checked against 1.
  if (n != 1 && n != 2)
    dnl_CheckArgCount(n, 1);
  const int pen = Int(n, 1);
  const int next = n == 2 ? Int(n, 2) : 0;
  // Entries are bytes, so a valid result lies in 0..255 and -1 cannot be mistaken for one.
  if (pen < 0 || pen > 255 || !HaveProject()) {
    dnl_ReturnInt(n, -1);
    return;
  }
  uint8_t &entry = P().plot.penMap[pen];
  // Copied before the store because entry refers to the map itself. PenMap(7, 258) writes 2 and
  // returns what pen 7 held before.
  const int previous = entry;
  if (n == 2)
    entry = static_cast<uint8_t>(next & 0xff);
  dnl_ReturnInt(n, previous);
}

// Returns the active unit system and puts the sheet settings of each system in the integer
// registers. With no project the result is 0 and the registers stay as they are.
void GetProjectUnits(int n) {
  dnl_CheckArgCount(n, 0);
  if (!HaveProject()) {
    dnl_ReturnInt(n, 0);
    return;
  }
  const UnitSettings &u = P().units;
  DnlHostRegisters &r = dnl_Registers();
  // The bases 1 and 4 leave room for three systems; a fourth would run the sheetUnit group into
  // the sheetIsWorld group.
  for (int k = 0; k < corvex::kUnitSystems; ++k) {
    r.i[1 + k] = u.system[k].sheetUnit;
    r.i[4 + k] = u.system[k].sheetIsWorld;
  }
  dnl_ReturnInt(n, u.unitSystem);
}

// Takes the unit system, then the sheetUnit values from argument 2 and the sheetIsWorld values
// from argument 5. The indexes of v match the registers of GetProjectUnits, so I1 goes back
// through v[1]. The result is 0 with or without a project.
void SetProjectUnits(int n) {
  dnl_CheckArgCount(n, 7);
  int32_t v[7];
  for (int k = 0; k < 7; ++k)
    v[k] = Int(n, k + 1);
  if (HaveProject()) {
    ProjectSettings &all = P();
    all.units.unitSystem = v[0];
    for (int k = 0; k < corvex::kUnitSystems; ++k) {
      all.units.system[k].sheetUnit = v[1 + k];
      all.units.system[k].sheetIsWorld = v[4 + k];
    }
    // The older unit letters follow the unit system, as the units export keeps them.
    const char letter = v[0] != 0 ? 'M' : 'E';
    // A unit system of 0 gives 'E', another value 'M'. Only the first character of each text is
    // replaced.
    all.oldUnits.unitLetter[0] = letter;
    all.oldUnits.unitLetter2[0] = letter;
  }
  dnl_ReturnInt(n, 0);
}

// Gives the factor twice, in D1 and as the result; both are 0 when no project is open.
void GetSheetScaleFactor(int n) {
  dnl_CheckArgCount(n, 0);
  const double factor = HaveProject() ? settings_GetSheetScaleFactor() : 0;
  dnl_Registers().d[1] = factor;
  dnl_ReturnDouble(n, factor);
}

// ---- Label abbreviations

// A selected abbreviation: its field and the most characters it keeps.
struct Abbrev {
  // Null means that nothing was selected; AbbreviationSettings then returns an empty text and
  // stores nothing.
  char *field = nullptr;
  size_t width = 0;
};

// An item key: the leading characters of the item ('?' any character), with `whole` nothing
// after them; the row it selects.
struct ItemKey {
  // Written in upper case, because the item is raised to upper case before it is compared.
  const char *prefix;
  int row;
  bool whole = false;
};

// Curve items by abbreviation slot (the slots of the segment labels).
constexpr ItemKey kCurveKeys[] = {{"R", 0}, {"DE", 1}, {"C", 2},  {"L", 3}, {"A", 4},
                                  {"T", 5}, {"M", 6},  {"DO", 7}, {"B", 8}, {"DI", 9}};
// Spiral rows: Ls, Ang, LC, LT, ST, Xs, Ys, k, p, Ts, Es; row -1 is the external, kept
// beside the curve abbreviations.
constexpr ItemKey kSpiralKeys[] = {{"A", 1}, {"C", 2}, {"LO", 3}, {"LE", 0},
                                   {"D", 5}, {"T", 6}, {"E", -1}, {"K", 7}};
// Profile rows: PVC, PVI, PVT, PVRC, PVCC, ELEV, LOW PT, HI PT, LC, MO, FGL, EGL.
constexpr ItemKey kProfileKeys[] = {{"P?C", 0, true}, {"P?CC", 4}, {"P?I", 1}, {"P?T", 2},
                                    {"P?R", 3},       {"S", 6},    {"CR", 7},  {"CU", 8},
                                    {"M", 9},         {"E", 5},    {"G", 11},  {"F", 10}};
// Point rows: POT, PI, PC, PT, RP, TS, SC, SS, CS, ST, CC, PRC.
constexpr ItemKey kPointKeys[] = {{"I", 1},  {"RA", 4},  {"RR", 11}, {"SC", 6},
                                  {"SS", 7}, {"ST", 9},  {"TS", 5},  {"TT", 1},
                                  {"TY", 0}, {"CC", 10}, {"CS", 8},  {"CU", 2}};

// Walks the key and the item together. The test for the item's end comes first, so '?' needs a
// real character and an item shorter than the key fails without being read past its terminator.
bool Matches(const ItemKey &key, const char *item) {
  size_t k = 0;
  for (; key.prefix[k]; ++k)
    if (!item[k] || (key.prefix[k] != '?' && key.prefix[k] != item[k]))
      return false;
  // Here k is just past the prefix. For the key P?C, marked whole, "PVC" ends there and matches,
  // while "PVCC" goes on and is left to P?CC.
  return !key.whole || item[k] == '\0';
}

// The row the item selects, or -2 for none.
template <size_t N> int RowOf(const ItemKey (&keys)[N], const char *item) {
  // The first match wins. A key that is the beginning of another must be marked whole or stand
  // after the longer one.
  for (const ItemKey &key : keys)
    if (Matches(key, item))
      return key.row;
  // Kept apart from -1, which the spiral keys use as a real row.
  return -2;
}

// These widths are also the sizes passed to dnl_PutTextField, so an eight-character abbreviation
// fills its eight bytes without a terminator. Read such fields with a length limit.
constexpr size_t kShortAbbrev = 8, kHeadingWidth = 24;

// Abbreviation slot s lives in curve row s + 2 (slots 0..7) or s - 8, its table heading
// beside it, as the segment labels keep them.
int SlotRow(int slot) { return slot < 8 ? slot + 2 : slot - 8; }
// Slots 0 to 7 become rows 2 to 9 and end in labelNames[0] to [7]; slots 8 and 9 become rows 0 and
// 1 in lineLabelNames. The item "B", slot 8, thus has its heading in lineLabelNames[0].
char *Heading(int slot) {
  const int row = SlotRow(slot);
  LabelTableSettings &t = T();
  return row < 2 ? t.lineLabelNames[row] : t.labelNames[row - 2];
}

// Only the first letter of the category counts. C and T share the curve keys: the same item
// selects the abbreviation under C and its table heading under T. An empty or unlisted category
// selects nothing.
Abbrev SelectAbbrev(const char *category, const char *item) {
  AbbrevSettings &a = G().abbrev;
  int k = -2;
  switch (category[0]) {
  case 'C':
    k = RowOf(kCurveKeys, item);
    return k < 0 ? Abbrev{} : Abbrev{a.curve[SlotRow(k)], kShortAbbrev};
  case 'T':
    k = RowOf(kCurveKeys, item);
    return k < 0 ? Abbrev{} : Abbrev{Heading(k), kHeadingWidth};
  case 'S':
    k = RowOf(kSpiralKeys, item);
    // Tested before the general k < 0, which would otherwise reject it. Curve row 10 follows the
    // ten rows, 0 to 9, that SlotRow can give.
    return k == -1 ? Abbrev{a.curve[10], kShortAbbrev}
           : k < 0 ? Abbrev{}
                   : Abbrev{a.spiral[k], kShortAbbrev};
  case 'V':
    k = RowOf(kProfileKeys, item);
    return k < 0 ? Abbrev{} : Abbrev{a.profile[k], kShortAbbrev};
  case 'P':
    k = RowOf(kPointKeys, item);
    return k < 0 ? Abbrev{} : Abbrev{a.pointLabel[k], kShortAbbrev};
  default:
    return {};
  }
}

// AbbreviationSettings(category, item [, text]): the text before the call.
void AbbreviationSettings(int n) {
  if (n != 2 && n != 3)
    dnl_CheckArgCount(n, 3);
  // The text buffer has room for 25 characters, one more than the widest field; dnl_PutTextField
  // cuts the text to the selected width.
  char category[15], item[15], text[26] = {};
  String(n, 1, category, sizeof category);
  String(n, 2, item, sizeof item);
  if (n == 3)
    String(n, 3, text, sizeof text);
  // Lets macros write both words in any case.
  dnl_UpperKey(category);
  dnl_UpperKey(item);
  std::string before;
  if (HaveProject()) {
    const Abbrev sel = SelectAbbrev(category, item);
    if (sel.field) {
      // The old text is taken before the store below overwrites the same field.
      before.assign(sel.field, strnlen(sel.field, sel.width));
      if (n == 3)
        dnl_PutTextField(sel.field, sel.width, text);
    }
  }
  dnl_ReturnString(n, before.c_str());
}

// The precision-table rows in their fixed order.
constexpr DnlBuiltinRow kPrecisionRows[] = {
    dnl_Row("AddAreaPrecisionTable", dnl_AddAreaPrecisionTable),
    dnl_Row("DeleteAreaPrecisionTable", dnl_DeleteAreaPrecisionTable),
    dnl_Row("FindAreaPrecisionTableIndex", dnl_FindAreaPrecisionTableIndex),
    dnl_Row("GetNumAreaPrecisionTables", dnl_GetNumAreaPrecisionTables),
    dnl_Row("GetAreaPrecisionTable", dnl_GetAreaPrecisionTable),
    dnl_Row("AddDistancePrecisionTable", dnl_AddDistancePrecisionTable),
    dnl_Row("DeleteDistancePrecisionTable", dnl_DeleteDistancePrecisionTable),
    dnl_Row("FindDistancePrecisionTableIndex", dnl_FindDistancePrecisionTableIndex),
    dnl_Row("GetNumDistancePrecisionTables", dnl_GetNumDistancePrecisionTables),
    dnl_Row("GetDistancePrecisionTable", dnl_GetDistancePrecisionTable),
    dnl_Row("AddBearingPrecisionTable", dnl_AddBearingPrecisionTable),
    dnl_Row("DeleteBearingPrecisionTable", dnl_DeleteBearingPrecisionTable),
    dnl_Row("FindBearingPrecisionTableIndex", dnl_FindBearingPrecisionTableIndex),
    dnl_Row("GetNumBearingPrecisionTables", dnl_GetNumBearingPrecisionTables),
    dnl_Row("GetBearingPrecisionTable", dnl_GetBearingPrecisionTable),
};

// Joins three lists into one array at compile time: the head, the precision-table rows and the
// tail. The array length follows from the lists, so adding a row needs no count to be changed.
constexpr auto MakeSettingsRows() {
  constexpr DnlBuiltinRow head[] = {
      dnl_Row("GetTextPts", dnl_GetTextPts),
      dnl_Row("SetTextPts", dnl_SetTextPts),
      dnl_Row("GetSegmentLabelInfo", dnl_GetSegmentLabelInfo),
      dnl_Row("SetSegmentLabelInfo", dnl_SetSegmentLabelInfo),
      dnl_Row("NewLabelSegmentStyle", dnl_NewLabelSegmentStyle),
      dnl_Row("SetLabelSegmentStyle", dnl_SetLabelSegmentStyle),
      dnl_Row("GetLabelSegmentStyle", dnl_GetLabelSegmentStyle),
      dnl_Row("GetSegLabelIndex", dnl_GetSegLabelIndex),
      dnl_Row("GetSegLabelName", dnl_GetSegLabelName),
      dnl_Row("GetStyleInfo", dnl_GetStyleInfo),
      dnl_Row("SetStyleInfo", dnl_SetStyleInfo),
      SetRow<kPoints>(),
      GetRow<kPoints>(),
      SetRow<kFieldTrav>(),
      GetRow<kFieldTrav>(),
      SetRow<kPlot>(),
      GetRow<kPlot>(),
      dnl_Row("PenMap", PenMap),
      GetRow<kContour>(),
      SetRow<kContour>(),
      GetRow<kGrid>(),
      SetRow<kGrid>(),
      GetRow<kDraft>(),
      SetRow<kDraft>(),
      GetRow<kSnap>(),
      SetRow<kSnap>(),
      GetRow<kDesign>(),
      SetRow<kDesign>(),
      GetRow<kLabelPoint>(),
      SetRow<kLabelPoint>(),
      GetRow<kLink>(),
      SetRow<kLink>(),
      GetRow<kAngle>(),
      SetRow<kAngle>(),
      GetRow<kVolume>(),
      SetRow<kVolume>(),
      dnl_Row("AbbreviationSettings", AbbreviationSettings),
      GetRow<kLeader>(),
      SetRow<kLeader>(),
      GetRow<kDisplay>(),
      SetRow<kDisplay>(),
  };
  constexpr DnlBuiltinRow tail[] = {
      dnl_Row("GetProjectUnits", GetProjectUnits),
      dnl_Row("SetProjectUnits", SetProjectUnits),
      dnl_Row("GetSheetScaleFactor", GetSheetScaleFactor),
  };
  constexpr size_t kHead = std::size(head), kPrec = std::size(kPrecisionRows);
  std::array<DnlBuiltinRow, kHead + kPrec + std::size(tail)> rows{};
  // One running index over the three loops, so each list starts where the last one stopped.
  size_t k = 0;
  for (const DnlBuiltinRow &r : head)
    rows[k++] = r;
  for (const DnlBuiltinRow &r : kPrecisionRows)
    rows[k++] = r;
  for (const DnlBuiltinRow &r : tail)
    rows[k++] = r;
  return rows;
}

constexpr auto kSettingsRows = MakeSettingsRows();

} // namespace

DnlBuiltinTable dnl_SettingsBuiltins() { return kSettingsRows; }

void dnl_RegisterSettingsBuiltins() { dnl_RegisterTable(dnl_SettingsBuiltins()); }

// Clears the field first, so a shorter text leaves no remains of a longer one. With size 8,
// "RADIUS" is followed by two zero bytes, while a text of eight or more characters fills the field
// and leaves no terminator.
void dnl_PutTextField(char *field, size_t size, const char *text) {
  std::memset(field, 0, size);
  std::memcpy(field, text, strnlen(text, size));
}

// Changes the key in place. The cast to unsigned char is needed because toupper is undefined for
// negative values, which a plain char above 127 can have.
void dnl_UpperKey(char *key) {
  for (; *key; ++key)
    *key = static_cast<char>(std::toupper(static_cast<unsigned char>(*key)));
}
