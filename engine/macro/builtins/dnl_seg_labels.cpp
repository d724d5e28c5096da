// Segment-label style and precision-table builtins of the settings table, and the
// database table's ConvertSegmentLabels. A macro numbers only the styles after the built-in
// ones: its style k is list entry k + 5.
#include <cstring>
#include <new>
#include <string>

#include "core/file/dn_db.h"
#include "core/file/mainblock.h"
#include "core/records/style.h"
#include "core/records/table.h"
#include "core/runtime/settings.h"
#include "drafting/lab_seg.h"
#include "edit/edit.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;
using namespace corvex::seglab;

// Name buffers are one byte longer for the terminator. Creating, renaming and looking up a style
// all cut the name at this length.
constexpr int kNameMax = 15;
// With its terminator a unit text fills the 8 bytes of its field exactly.
constexpr int kUnitTextMax = 7;
// Positions are stored in one byte, where 128 becomes 0x80 and reads back as -128. That is why
// both signs mean the same thing.
constexpr int kOmitted = 128; // a position of 128 or -128 leaves the item out

// Null when there are no table settings. The pointer leads to the live list, built-in styles
// included.
std::vector<SegmentLabelStyle> *Styles() {
  LabelTableSettings *t = table_Settings();
  return t ? &t->segStyles : nullptr;
}

// Only the styles after the built-in ones count: a list of 7 gives 2, numbered 0 and 1. No
// settings gives 0, so the range checks that use this refuse every number.
int MacroCount() {
  const std::vector<SegmentLabelStyle> *s = Styles();
  return s ? static_cast<int>(s->size()) - kFirstUserStyle : 0;
}

// The style of macro number k, or none.
SegmentLabelStyle *MacroStyle(int k) {
  std::vector<SegmentLabelStyle> *s = Styles();
  if (!s || k < 0 || k >= MacroCount())
    return nullptr;
  // Points into the list itself, so adding a style can move the entry and leave this pointer
  // stale.
  return &(*s)[static_cast<size_t>(k + kFirstUserStyle)];
}

// The length is bounded by the field, because a name may fill it with no terminator.
std::string NameOf(const SegmentLabelStyle &s) { return {s.name, strnlen(s.name, sizeof s.name)}; }

// The four unit texts of the current unit system (the segment-label group keeps four per
// English and metric system, 8 bytes each).
char *UnitText(int k) {
  ProjectMainBlock *m = dn_db_Main();
  if (!m)
    return nullptr;
  // The eight texts lie in one array, 0 to 3 for one unit system and 4 to 7 for the other. With
  // system index 1, text 2 is entry 6. k must be 0 to 3 or it reaches into the other system's
  // half.
  const int base = settings_CurrentIndex() == 1 ? 4 : 0;
  return m->settings.oldUnits.oldDistanceLabels[base + k];
}

// Position keys in the exchange order of GetLabelSegmentStyle's I1-10.
struct PositionKey {
  const char *key;
  int code; // curve code index, or -1/-2 for the distance and bearing positions
};
constexpr PositionKey kPositions[] = {
    {"ARC_LEN", kArcLen},  {"CHORD_BRG", kChordBrg}, {"MID_ORD", kMidOrd}, {"DOC", kDoc},
    {"TANGENT", kTangent}, {"CHORD_LEN", kChordLen}, {"DELTA", kDelta},    {"RADIUS", kRadius},
    {"DIST_POS", -1},      {"BRG_POS", -2},
};

// Curve items live in codes and the two line items in flags: -1 is flags[0] and -2 is flags[1].
// The pointer serves both reading and writing, so it needs a style that can be modified.
uint8_t *PositionField(SegmentLabelStyle &s, int code) {
  return code >= 0 ? &s.codes[code] : &s.flags[code == -1 ? 0 : 1];
}

// Range-checked and unchecked integer keys: the field and its range.
struct ValueKey {
  const char *key;
  // The range is inclusive and applies only when checked is set; the unchecked keys carry 0, 0 as
  // filler.
  int lo, hi;
  bool checked;
  // Lambdas without captures convert to plain function pointers, which lets the table below be
  // constexpr.
  int32_t *(*field)(SegmentLabelStyle &);
};
// GetLabelSegmentStyle walks this table after the ten positions, so the rows land in I11 to I18 in
// this order. Moving a row changes the registers a macro reads.
constexpr ValueKey kValues[] = {
    {"TEXT_STYLE", 0, 0, false, [](SegmentLabelStyle &s) { return &s.values[1]; }},
    {"ARC_PLACE", 0, 100, true, [](SegmentLabelStyle &s) { return &s.settings[0]; }},
    {"BRG_PLACE", 0, 100, true, [](SegmentLabelStyle &s) { return &s.settings[1]; }},
    {"DIST_PLACE", 0, 100, true, [](SegmentLabelStyle &s) { return &s.settings[2]; }},
    {"DIST_SUFIX", 1, 3, true, [](SegmentLabelStyle &s) { return &s.settings[3]; }},
    {"BRG_FMT", 1, 5, true, [](SegmentLabelStyle &s) { return &s.settings[4]; }},
    {"DUAL_UNITS", 0, 0, false, [](SegmentLabelStyle &s) { return &s.settings[5]; }},
    {"MARK_ENDS", 0, 0, false, [](SegmentLabelStyle &s) { return &s.lastValue; }},
};

// 0 stored, 1 out of range, -1 the slot is another item's.
int SetPosition(SegmentLabelStyle &s, int code, int32_t value) {
  if (value > kOmitted || value < -kOmitted)
    return 1;
  // Leaving an item out skips the clash test, so any number of items can be omitted at once.
  if (value != kOmitted && value != -kOmitted) {
    // Items clash only within their own group, curve with curve and line with line. If MID_ORD is
    // at 3, setting DELTA to 3 gives -1, but DIST_POS can still take 3 unless BRG_POS holds it.
    // The stored byte goes through int8_t so that 0xFD compares as -3.
    const bool line = code < 0;
    for (const PositionKey &p : kPositions)
      if (p.code != code && (p.code < 0) == line &&
          static_cast<int8_t>(*PositionField(s, p.code)) == value)
        return -1;
  }
  *PositionField(s, code) = static_cast<uint8_t>(value & 0xff);
  return 0;
}

// ---- Precision tables: u is checked after the arguments, before the tables are read.

bool UnitSystemArg(int32_t u) { return u == 0 || u == 1; }

// The threshold goes to D1 and the integers to I1 onward. EntryOut calls this only for an entry
// that exists, so a miss leaves the registers alone.
void GetEntryOut(double threshold, const int32_t *values, int count) {
  DnlHostRegisters &r = dnl_Registers();
  r.d[1] = threshold;
  for (int k = 0; k < count; ++k)
    r.i[1 + k] = values[k];
}

// Reads `count` integers from argument `first` on.
template <int N> void ReadInts(int n, int first, int32_t (&out)[N]) {
  // The count comes from the size of the caller's array: an array of 4 with first = 4 reads
  // arguments 4 to 7.
  for (int k = 0; k < N; ++k)
    out[k] = Int(n, first + k);
}

template <class Entry>
const std::vector<Entry> *TableOf(int u, std::vector<Entry> UnitSystemSettings::*table) {
  // The settings are tested before the unit system is asked for. The table is named by a pointer
  // to member, so one function serves the area, distance and bearing tables.
  UnitSystemSettings *s = settings_Get() ? settings_System(u) : nullptr;
  return s ? &(s->*table) : nullptr;
}

const std::vector<AreaPrecisionEntry> *AreaTableOf(int u, int list) {
  // List 0 is the area table and every other number the large-area one, the same folding the add,
  // delete and find builtins do with list == 0 ? 0 : 1.
  return TableOf(u,
                 list == 0 ? &UnitSystemSettings::areaTable : &UnitSystemSettings::largeAreaTable);
}

template <class Entry> int CountOf(const std::vector<Entry> *t) {
  // A missing table counts as an empty one, so the macro gets 0 for both.
  return t ? static_cast<int>(t->size()) : 0;
}

// Entry `entry` of the table into D1 and I1..; 1 found, 0 otherwise.
template <class Entry> int EntryOut(const std::vector<Entry> *t, int entry) {
  if (!t || entry < 0 || entry >= static_cast<int>(t->size()))
    return 0;
  const Entry &e = (*t)[static_cast<size_t>(entry)];
  // The number of integers follows the entry type, so area entries and the distance and bearing
  // entries share this code.
  GetEntryOut(e.threshold, e.values, static_cast<int>(std::size(e.values)));
  return 1;
}

// The add, delete and find paths call the settings functions directly and need this test first;
// the count and get paths have it inside TableOf.
bool HaveUnits() { return settings_Get() != nullptr; }

using DistanceOp = int (*)(int, double, const int32_t[3]);

// Add for the distance and bearing tables: u, threshold, three integers.
void AddPrecision3(int n, DistanceOp add) {
  // The arguments are all read before u is judged. A bad unit system or missing settings gives 0
  // without calling add; otherwise the result of add is passed through.
  dnl_CheckArgCount(n, 5);
  const int32_t u = Int(n, 1);
  const double threshold = Number(n, 2);
  int32_t v[3];
  ReadInts(n, 3, v);
  dnl_ReturnInt(n, UnitSystemArg(u) && HaveUnits() ? add(u, threshold, v) : 0);
}

void DeletePrecision3(int n, int (*del)(int, int)) {
  dnl_CheckArgCount(n, 2);
  const int32_t u = Int(n, 1), entry = Int(n, 2);
  // The same guard as in AddPrecision3: del runs only for unit system 0 or 1 with settings
  // present.
  dnl_ReturnInt(n, UnitSystemArg(u) && HaveUnits() ? del(u, entry) : 0);
}

void FindPrecision3(int n, int (*find)(int, double)) {
  dnl_CheckArgCount(n, 2);
  const int32_t u = Int(n, 1);
  const double value = Number(n, 2);
  dnl_ReturnInt(n, UnitSystemArg(u) && HaveUnits() ? find(u, value) : 0);
}

void CountPrecision3(int n, std::vector<PrecisionEntry> UnitSystemSettings::*table) {
  dnl_CheckArgCount(n, 1);
  const int32_t u = Int(n, 1);
  dnl_ReturnInt(n, UnitSystemArg(u) ? CountOf(TableOf(u, table)) : 0);
}

void GetPrecision3(int n, std::vector<PrecisionEntry> UnitSystemSettings::*table) {
  dnl_CheckArgCount(n, 2);
  const int32_t u = Int(n, 1), entry = Int(n, 2);
  // The result is 1 for an entry written to the registers and 0 for a bad unit system, a missing
  // table or an entry out of range.
  dnl_ReturnInt(n, UnitSystemArg(u) ? EntryOut(TableOf(u, table), entry) : 0);
}

} // namespace

// ---- Styles and segment-label settings

void dnl_GetSegmentLabelInfo(int n) {
  dnl_CheckArgCount(n, 0);
  LabelTableSettings *t = table_Settings();
  if (!t) {
    dnl_ReturnInt(n, 0);
    return;
  }
  DnlHostRegisters &r = dnl_Registers();
  const int current = t->segInfo.currentStyle;
  // Turns a list entry into a macro number: entry 7 becomes 2. A built-in style has no macro
  // number and is reported as 0, the same as the first user style.
  r.i[1] = current >= kFirstUserStyle ? current - kFirstUserStyle : 0;
  r.i[2] = MacroCount();
  r.i[3] = t->segInfo.values[0];
  r.i[4] = t->segInfo.values[1];
  // These texts go to string registers 0 to 3, not from 1 as the style name does. A text that
  // cannot be reached leaves its register unchanged.
  for (int k = 0; k < 4; ++k)
    if (const char *text = UnitText(k))
      dnl_SetRegisterString(k, std::string(text, strnlen(text, kUnitTextMax + 1)).c_str());
  dnl_ReturnInt(n, r.i[1]);
}

void dnl_SetSegmentLabelInfo(int n) {
  dnl_CheckArgCount(n, 7);
  const int32_t style = Int(n, 1), v4 = Int(n, 2), v5 = Int(n, 3);
  char texts[4][kUnitTextMax + 1];
  // Arguments 4 to 7 are the texts for the current unit system; the other system's four are not
  // touched.
  for (int k = 0; k < 4; ++k)
    String(n, 4 + k, texts[k], sizeof texts[k]);
  LabelTableSettings *t = table_Settings();
  // Everything is checked before the first write, so a refused call changes nothing. With no user
  // styles each style number is refused, because the valid range 0 to MacroCount() - 1 is then
  // empty.
  if (!t || style < 0 || style >= MacroCount()) {
    dnl_ReturnInt(n, 1);
    return;
  }
  t->segInfo.currentStyle = style + kFirstUserStyle;
  t->segInfo.values[0] = v4;
  t->segInfo.values[1] = v5;
  for (int k = 0; k < 4; ++k)
    if (char *field = UnitText(k))
      dnl_PutTextField(field, kUnitTextMax + 1, texts[k]);
  dnl_ReturnInt(n, 0);
}

// Returns the new style's macro number, -2 when the name is empty or taken or there are no
// settings, and -1 when memory runs out.
void dnl_NewLabelSegmentStyle(int n) {
  dnl_CheckArgCount(n, 1);
  char name[kNameMax + 1];
  String(n, 1, name, sizeof name);
  std::vector<SegmentLabelStyle> *styles = Styles();
  int result = -2;
  bool taken = name[0] == '\0' || !styles;
  // The search runs over the whole list, so a name used by a built-in style is refused too.
  if (styles)
    for (const SegmentLabelStyle &s : *styles)
      taken = taken || NameOf(s) == name;
  if (!taken) {
    try {
      // The entry has to exist before the settings call, which addresses it as the last one in the
      // list. Growing the list may move it, so no style pointer taken earlier may be used
      // afterwards.
      styles->emplace_back();
      // All ten positions are passed as left out, so the macro places the items it wants
      // afterwards through SetLabelSegmentStyle.
      const int codes[10] = {kOmitted, kOmitted, kOmitted, kOmitted, kOmitted,
                             kOmitted, kOmitted, kOmitted, kOmitted, kOmitted};
      table_SetSegmentLabelSettings(static_cast<int>(styles->size()) - 1, style_GetCurrent(), codes,
                                    50, 50, 50, 0, 0, 0, 0, name);
      // The size already includes the new entry, hence the extra 1: the first user style makes the
      // list 6 long and gets 6 - 5 - 1 = 0.
      result = static_cast<int>(styles->size()) - kFirstUserStyle - 1;
    } catch (const std::bad_alloc &) {
      result = -1;
    }
  }
  dnl_ReturnInt(n, result);
}

void dnl_SetLabelSegmentStyle(int n) {
  dnl_CheckArgCount(n, 3);
  const int32_t style = Int(n, 1);
  char key[256];
  String(n, 2, key, sizeof key);
  // The keys in the tables are upper case, so this lets a macro write them in any case.
  dnl_UpperKey(key);
  SegmentLabelStyle *s = MacroStyle(style);
  // -1 stands for an unknown style here and for an occupied position further down; 1 means a value
  // out of range.
  if (!s) {
    dnl_ReturnInt(n, -1);
    return;
  }
  int result = 0;
  if (std::strcmp(key, "NAME") == 0) {
    char name[256];
    // Argument 3 is read as text only for NAME and as an integer only once another key has
    // matched, since its type depends on the key. The larger buffer takes the name first, and the
    // cut to 15 characters follows.
    String(n, 3, name, sizeof name);
    name[kNameMax] = '\0';
    dnl_PutTextField(s->name, sizeof s->name, name);
  } else {
    // No key occurs twice across the two tables, so at most one row acts. A key that matches none
    // stores nothing and leaves the result 0.
    for (const PositionKey &p : kPositions)
      if (std::strcmp(key, p.key) == 0)
        result = SetPosition(*s, p.code, Int(n, 3));
    for (const ValueKey &v : kValues)
      if (std::strcmp(key, v.key) == 0) {
        const int32_t value = Int(n, 3);
        if (v.checked && (value < v.lo || value > v.hi))
          result = 1;
        else
          *v.field(*s) = value;
      }
  }
  dnl_ReturnInt(n, result);
}

void dnl_GetLabelSegmentStyle(int n) {
  dnl_CheckArgCount(n, 1);
  const SegmentLabelStyle *s = MacroStyle(Int(n, 1));
  if (!s) {
    dnl_ReturnInt(n, 1);
    return;
  }
  DnlHostRegisters &r = dnl_Registers();
  // The field accessors take a style that can be modified, so the values are read through a copy
  // and the stored style stays const.
  SegmentLabelStyle copy = *s;
  int k = 1;
  // The cast restores the sign of the stored byte, so an omitted item reads back as -128 even if
  // it was set with 128.
  for (const PositionKey &p : kPositions)
    r.i[k++] = static_cast<int8_t>(*PositionField(copy, p.code));
  for (const ValueKey &v : kValues)
    r.i[k++] = *v.field(copy);
  dnl_SetRegisterString(1, NameOf(*s).c_str());
  dnl_ReturnInt(n, 0);
}

void dnl_GetSegLabelIndex(int n) {
  dnl_CheckArgCount(n, 1);
  char name[kNameMax + 1];
  String(n, 1, name, sizeof name);
  int found = -1;
  // Stops at the first match and returns its macro number, or -1 for none. The comparison is
  // case-sensitive, and built-in styles are not searched.
  for (int k = 0; found < 0 && k < MacroCount(); ++k)
    if (NameOf(*MacroStyle(k)) == name)
      found = k;
  dnl_ReturnInt(n, found);
}

void dnl_GetSegLabelName(int n) {
  dnl_CheckArgCount(n, 1);
  const SegmentLabelStyle *s = MacroStyle(Int(n, 1));
  // An unknown number gives an empty name, both in string register 1 and as the result, not an
  // error code.
  const std::string name = s ? NameOf(*s) : std::string();
  dnl_SetRegisterString(1, name.c_str());
  dnl_ReturnString(n, name.c_str());
}

// ConvertSegmentLabels(style, layer): the stored segment labels of the style (-1: any) become
// label texts on the layer; the number of texts tied to their points.
void dnl_ConvertSegmentLabels(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t style = Int(n, 1), layer = Int(n, 2);
  // The conversion runs only if the layer passes the guard. A refused layer gives 0, the same as a
  // run that tied no texts.
  dnl_ReturnInt(n, dnl_GuardLayer(layer) ? edit_RemoveLabelSegStyle(style, layer) : 0);
}

// ---- Precision tables

void dnl_AddAreaPrecisionTable(int n) {
  dnl_CheckArgCount(n, 7);
  const int32_t u = Int(n, 1), list = Int(n, 2);
  const double threshold = Number(n, 3);
  int32_t v[4];
  ReadInts(n, 4, v);
  // u is judged only after all seven arguments are read, and the settings function is not called
  // unless both tests pass.
  const bool ok = UnitSystemArg(u) && HaveUnits();
  dnl_ReturnInt(n, ok ? settings_AddAreaPrecisionTable(u, list == 0 ? 0 : 1, threshold, v) : 0);
}

void dnl_DeleteAreaPrecisionTable(int n) {
  dnl_CheckArgCount(n, 3);
  const int32_t u = Int(n, 1), list = Int(n, 2), entry = Int(n, 3);
  const bool ok = UnitSystemArg(u) && HaveUnits();
  dnl_ReturnInt(n, ok ? settings_DeleteAreaPrecisionTable(u, list == 0 ? 0 : 1, entry) : 0);
}

void dnl_FindAreaPrecisionTableIndex(int n) {
  dnl_CheckArgCount(n, 3);
  const int32_t u = Int(n, 1), list = Int(n, 2);
  const double value = Number(n, 3);
  const bool ok = UnitSystemArg(u) && HaveUnits();
  dnl_ReturnInt(n, ok ? settings_FindAreaPrecisionTableIndex(u, list == 0 ? 0 : 1, value) : 0);
}

void dnl_GetNumAreaPrecisionTables(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t u = Int(n, 1), list = Int(n, 2);
  dnl_ReturnInt(n, UnitSystemArg(u) ? CountOf(AreaTableOf(u, list)) : 0);
}

void dnl_GetAreaPrecisionTable(int n) {
  dnl_CheckArgCount(n, 3);
  const int32_t u = Int(n, 1), list = Int(n, 2), entry = Int(n, 3);
  // Area entries carry four integers, so a hit fills D1 and I1 to I4; a miss returns 0 and writes
  // nothing.
  dnl_ReturnInt(n, UnitSystemArg(u) ? EntryOut(AreaTableOf(u, list), entry) : 0);
}

// The distance and bearing builtins differ only in the settings function or table member they hand
// to the shared helpers, so a change in a helper affects both families.
void dnl_AddDistancePrecisionTable(int n) { AddPrecision3(n, settings_AddDistancePrecisionTable); }
void dnl_DeleteDistancePrecisionTable(int n) {
  DeletePrecision3(n, settings_DeleteDistancePrecisionTable);
}
void dnl_FindDistancePrecisionTableIndex(int n) {
  FindPrecision3(n, settings_FindDistancePrecisionTableIndex);
}
void dnl_GetNumDistancePrecisionTables(int n) {
  CountPrecision3(n, &UnitSystemSettings::distanceTable);
}
void dnl_GetDistancePrecisionTable(int n) { GetPrecision3(n, &UnitSystemSettings::distanceTable); }
void dnl_AddBearingPrecisionTable(int n) { AddPrecision3(n, settings_AddBearingPrecisionTable); }
void dnl_DeleteBearingPrecisionTable(int n) {
  DeletePrecision3(n, settings_DeleteBearingPrecisionTable);
}
void dnl_FindBearingPrecisionTableIndex(int n) {
  FindPrecision3(n, settings_FindBearingPrecisionTableIndex);
}
void dnl_GetNumBearingPrecisionTables(int n) {
  CountPrecision3(n, &UnitSystemSettings::bearingTable);
}
void dnl_GetBearingPrecisionTable(int n) { GetPrecision3(n, &UnitSystemSettings::bearingTable); }
