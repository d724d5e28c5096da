// Unit, number-format and drawing-aid settings: access to the current unit system, the
// precision tables, the pressure and temperature conversions, the sheet scale factor, the
// key-character maps and the conversion of older unit fields.
#include "core/runtime/settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/file/dn_db.h"
#include "core/runtime/fmt.h"
#include "core/runtime/settings_groups.h"
#include "core/runtime/str.h"

namespace {

// Gives the rest of the engine its access to the project's unit settings and does the arithmetic
// that depends on them. settings_Get reaches the settings in the project's main block, and
// settings_System picks one unit system from them; the precision-table functions go through these
// two and share the templates FindIn, AddTo and DeleteFrom. Without a project the accessors give
// null or a neutral value. The tables are kept sorted by rising threshold, which the lookup relies
// on. The pressure, temperature and key-character functions use only their arguments.
constexpr double kSameThreshold = 0.0001;

std::vector<AreaPrecisionEntry> *AreaTable(int index, int kind) {
  UnitSystemSettings *s = settings_System(index);
  if (!s)
    return nullptr;
  return kind == 1 ? &s->largeAreaTable : &s->areaTable;
}

// Gives the first entry whose threshold is not below the value. With thresholds 10 and 100, the
// value 10 gives 0, 50 gives 1 and 500 gives -1. The test is written as a negated comparison so
// that a value that is not a number also gives -1.
template <class Entry> int FindIn(const std::vector<Entry> *table, double value) {
  if (!table || !(value > corvex::kUnsetValue) || table->empty())
    return -1;
  for (std::size_t i = 0; i < table->size(); ++i)
    if (!((*table)[i].threshold < value))
      return static_cast<int>(i);
  return -1;
}

template <std::size_t N, class Entry>
int AddTo(std::vector<Entry> *table, double threshold, const int32_t *given) {
  if (!table || !given)
    return 0;
  // An entry within 0.0001 of the threshold is replaced: the one Find gives, or the one
  // just below it (Find skips a threshold a hair below the new one).
  int found = FindIn(table, threshold);
  // When the lookup finds nothing, the neighbour to test is the last entry. Example: with
  // thresholds 10 and 100, adding 10.00005 finds position 1, but position 0 is the one within
  // 0.0001 and is replaced.
  int below = found >= 0 ? found - 1 : static_cast<int>(table->size()) - 1;
  for (int position : {found, below}) {
    if (position < 0 || static_cast<std::size_t>(position) >= table->size())
      continue;
    Entry &entry = (*table)[static_cast<std::size_t>(position)];
    if (std::fabs(entry.threshold - threshold) < kSameThreshold) {
      entry.threshold = threshold;
      std::copy(given, given + N, entry.values);
      return 1;
    }
  }
  Entry entry;
  entry.threshold = threshold;
  std::copy(given, given + N, entry.values);
  try {
    // If memory runs out, push_back leaves the table as it was, so returning 0 means that nothing
    // changed.
    table->push_back(entry);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  // The new entry went in at the end; sorting moves it to its place, because FindIn stops at the
  // first threshold that is high enough.
  std::stable_sort(table->begin(), table->end(),
                   [](const Entry &a, const Entry &b) { return a.threshold < b.threshold; });
  return 1;
}

template <class Entry> int DeleteFrom(std::vector<Entry> *table, int position) {
  if (!table || position < 0 || static_cast<std::size_t>(position) >= table->size())
    return 0;
  // Later entries move down by one, so positions a caller got earlier from a lookup no longer
  // hold.
  table->erase(table->begin() + position);
  if (table->empty())
    std::vector<Entry>().swap(*table); // the only entry gone: no storage left
  return 1;
}

// Factors to pascals by unit code; a code without a case counts as pascals. Each factor here has
// its reciprocal in UnitsPerPascal, so a change to one switch needs the matching change in the
// other.
double PascalsPer(int code) {
  switch (code) {
  case 0: return 133.36;
  case 1: return 3387.3;
  case 2:
  case 3: return 100.0;
  case 4: return 100000.0;
  case 6: return 101325.0;
  case 7: return 6894.76;
  case 8: return 47.88;
  default: return 1.0;
  }
}

double UnitsPerPascal(int code) {
  switch (code) {
  case 0: return 0.007498500299940011;
  case 1: return 0.00029522038201517433;
  case 2:
  case 3: return 0.01;
  case 4: return 0.00001;
  case 6: return 9.869232667160129e-6;
  case 7: return 0.0001450376807894691;
  case 8: return 0.020885547201336674;
  default: return 1.0;
  }
}

} // namespace

ProjectSettings *settings_Get() {
  ProjectMainBlock *main = dn_db_Main();
  return main ? &main->settings : nullptr;
}

int settings_CurrentIndex() {
  const ProjectSettings *all = settings_Get();
  if (!all)
    return 0;
  int system = all->units.unitSystem;
  // A unit system outside the three sets (a damaged file) reads as metric, as its letter does.
  return system >= 0 && system < corvex::kUnitSystems ? system : 1;
}

// An index outside the sets means the current system, which is how settings_Current asks for it
// with -1. The pointer leads into the project's own settings, so writing through it changes the
// project.
UnitSystemSettings *settings_System(int index) {
  ProjectSettings *all = settings_Get();
  if (!all)
    return nullptr;
  if (index < 0 || index >= corvex::kUnitSystems)
    index = settings_CurrentIndex();
  return &all->units.system[index];
}

UnitSystemSettings *settings_Current() { return settings_System(-1); }

double settings_CurveDefinition() {
  const UnitSystemSettings *u = settings_Current();
  return u ? u->curveBase : 0.0;
}

int settings_AddAreaPrecisionTable(int index, int kind, double threshold, const int32_t values[4]) {
  return AddTo<4>(AreaTable(index, kind), threshold, values);
}

int settings_DeleteAreaPrecisionTable(int index, int kind, int position) {
  return DeleteFrom(AreaTable(index, kind), position);
}

int settings_FindAreaPrecisionTableIndex(int index, int kind, double value) {
  return FindIn(AreaTable(index, kind), value);
}

namespace {
std::vector<PrecisionEntry> *DistanceTable(int index) {
  UnitSystemSettings *s = settings_System(index);
  return s ? &s->distanceTable : nullptr;
}
std::vector<PrecisionEntry> *BearingTable(int index) {
  UnitSystemSettings *s = settings_System(index);
  return s ? &s->bearingTable : nullptr;
}
} // namespace

int settings_AddDistancePrecisionTable(int index, double threshold, const int32_t values[3]) {
  return AddTo<3>(DistanceTable(index), threshold, values);
}

int settings_DeleteDistancePrecisionTable(int index, int position) {
  return DeleteFrom(DistanceTable(index), position);
}

int settings_FindDistancePrecisionTableIndex(int index, double value) {
  return FindIn(DistanceTable(index), value);
}

int settings_AddBearingPrecisionTable(int index, double threshold, const int32_t values[3]) {
  return AddTo<3>(BearingTable(index), threshold, values);
}

int settings_DeleteBearingPrecisionTable(int index, int position) {
  return DeleteFrom(BearingTable(index), position);
}

int settings_FindBearingPrecisionTableIndex(int index, double value) {
  return FindIn(BearingTable(index), value);
}

void settings_FreePrecisionTables() {
  ProjectSettings *all = settings_Get();
  if (!all)
    return;
  for (UnitSystemSettings &s : all->units.system) {
    // Swapping with an empty vector gives the storage back, where clear() would be free to keep
    // it.
    std::vector<AreaPrecisionEntry>().swap(s.areaTable);
    std::vector<AreaPrecisionEntry>().swap(s.largeAreaTable);
    std::vector<PrecisionEntry>().swap(s.distanceTable);
    std::vector<PrecisionEntry>().swap(s.bearingTable);
  }
}

double settings_ConvertPressure(double value, int from, int to) {
  // Equal codes return the value untouched, without the rounding that two multiplications could
  // bring.
  if (from == to)
    return value;
  // Goes through pascals, so one factor per unit is enough: 2 in code 4 becomes 200000 pascals and
  // then 2000 in code 2.
  return value * PascalsPer(from) * UnitsPerPascal(to);
}

double settings_ConvertTemperature(double value, int from, int to) {
  if (from == to)
    return value;
  // Celsius is the middle step, and a code other than 1 or 2 is taken as Celsius. Example: 212
  // from code 2 gives 100 here, and code 1 then gives 373.15.
  double celsius = value;
  if (from == 1)
    celsius = value - 273.15;
  else if (from == 2)
    celsius = (value - 32.0) * 0.5555555555555556;
  if (to == 1)
    return celsius + 273.15;
  if (to == 2)
    return 32.0 + 1.8 * celsius;
  return celsius;
}

// The number of sheet units in one world unit, or 1 when the sheet is measured in world units. For
// system 0 with sheet unit 1 and 0.3048 metres per foot, this is 1000 * 0.3048 = 304.8. Systems
// other than 0 and 1 give 1.
double settings_GetSheetScaleFactor() {
  const ProjectSettings *all = settings_Get();
  if (!all)
    return 1.0;
  const UnitSettings &u = all->units;
  int system = u.unitSystem;
  if (system >= 0 && system < corvex::kUnitSystems && u.system[system].sheetIsWorld)
    return 1.0;
  const double mpf = u.metresPerFoot;
  if (system == 0) {
    switch (u.system[0].sheetUnit) {
    case 0: return 12.0;
    case 1: return 1000.0 * mpf;
    case 2: return 100.0 * mpf;
    case 3: return 10.0 * mpf;
    case 4: return mpf;
    default: return 1.0;
    }
  }
  if (system == 1) {
    switch (u.system[1].sheetUnit) {
    // The test keeps an unset metres-per-foot value of zero from dividing.
    case 0: return mpf != 0.0 ? 12.0 / mpf : 1.0;
    case 1: return 1000.0;
    case 2: return 100.0;
    case 3: return 10.0;
    default: return 1.0;
    }
  }
  return 1.0;
}

int parse_KeyCharToKind(int mode, int c) {
  if (mode == 0) {
    // The digits 1 to 9 map to kinds 14 to 22 and 0 maps to 23, following the key row. Any other
    // character gives 18, the same as the digit 5.
    if (c >= '1' && c <= '9')
      return 14 + (c - '1');
    return c == '0' ? 23 : 18;
  }
  if (mode == 1) {
    const char text[2] = {static_cast<char>(c), '\0'};
    return parse_CodeLetterKind(text);
  }
  return c;
}

int parse_KindToKeyChar(int mode, int kind) {
  if (mode == 0) {
    // The reverse of the digit map in parse_KeyCharToKind. Kind 20 has no test of its own: it
    // falls through to '7', as does a kind outside 14 to 23.
    if (kind >= 14 && kind <= 19)
      return '1' + (kind - 14);
    if (kind == 21 || kind == 22)
      return '8' + (kind - 21);
    return kind == 23 ? '0' : '7';
  }
  if (mode == 1)
    return parse_FormatCodeLetter(kind);
  return kind;
}

// Keeps the sines and cosines of the snap angle, given in degrees, and of its negative. They are
// derived from snapAngle, so call this after changing the angle or the four values stay those of
// the old one.
void settings_UpdateSnapTrig(ViewSnap &snap) {
  const double r = snap.snapAngle * 0.017453292519943295;
  snap.snapSin = std::sin(r);
  snap.snapCos = std::cos(r);
  snap.snapSinNeg = std::sin(-r);
  snap.snapCosNeg = std::cos(-r);
}

// Fills the unit settings from the older single set of fields. That set described one unit system,
// so most values go only to the system its letter selects; the sheet settings and distance labels
// are set for both systems 0 and 1.
void settings_ConvertOldUnits() {
  ProjectSettings *all = settings_Get();
  if (!all)
    return;
  UnitSettings &u = all->units;
  const OldUnitFields &old = all->oldUnits;
  const int s = old.unitLetter2[0] == 'E' ? 0 : 1;
  u.unitSystem = s;
  u.system[0].sheetUnit = 0;
  u.system[1].sheetUnit = 2;
  u.system[0].sheetIsWorld = 1;
  u.system[1].sheetIsWorld = 0;

  UnitSystemSettings &sys = u.system[s];
  u.metresPerFoot = old.oldMetresPerFoot;
  sys.largeAreaFactor = old.oldLargeAreaFactor;
  sys.volumeFactor = old.oldVolumeFactor;
  // The old fields come from a file: each is read within its own width.
  auto text = [](const char *field, std::size_t n, auto &to) {
    // The zeroed copy always keeps a final zero byte, so an old field that fills its whole width
    // without a terminator still ends properly.
    char copy[32] = {};
    std::memcpy(copy, field, std::min(n, sizeof copy - 1));
    str_SetField(to, copy);
  };
  text(old.oldAreaLabel, sizeof old.oldAreaLabel, sys.areaLabel);
  text(old.oldLargeAreaLabel, sizeof old.oldLargeAreaLabel, sys.largeAreaLabel);
  text(old.oldVolumeLabel, sizeof old.oldVolumeLabel, sys.volumeLabel);
  text(old.oldOffsetFormat, sizeof old.oldOffsetFormat, sys.offsetFormat);
  text(old.oldLeftText, sizeof old.oldLeftText, sys.offsetLeftText);
  text(old.oldRightText, sizeof old.oldRightText, sys.offsetRightText);
  str_SetField(sys.offsetZeroText, old.oldZeroFlag ? "0.0" : "");
  sys.curveBase = -100.0;
  // The order matters: 'Q' decides first, and the north letter counts only when it is absent.
  if (old.oldAzimuthLetter == 'Q')
    sys.directionMode = 0;
  else if (old.oldNorthLetter == 'N')
    sys.directionMode = 1;
  else
    sys.directionMode = 2;
  sys.distanceKind = old.oldSlopeLetter == 'S' ? 13 : 12;
  sys.angleNotation = old.oldAngleNotation;
  sys.verticalNotation = old.oldVerticalNotation;
  // The casts to unsigned char keep bytes above 127 from turning negative. The vertical letter
  // goes through the code-letter map, the angle digit through the digit map: '3' gives kind 16.
  sys.verticalKind = parse_KeyCharToKind(1, static_cast<unsigned char>(old.oldVerticalLetter));
  sys.angleInputKind = parse_KeyCharToKind(0, static_cast<unsigned char>(old.oldAngleDigit[0]));
  sys.precision = old.oldPrecision;

  // Slot 0 has no old label and gets a fixed one, which shifts the rest up by one: old labels 0 to
  // 3 go to slots 1 to 4 of system 0, and 4 to 7 to the same slots of system 1.
  str_SetField(u.system[0].distanceLabels[0], "ft");
  str_SetField(u.system[1].distanceLabels[0], "m");
  for (int i = 0; i < 4; ++i) {
    // One byte more than the eight copied, so the label stays terminated even when all eight are
    // used.
    char label[9] = {};
    std::memcpy(label, old.oldDistanceLabels[i], 8);
    str_SetField(u.system[0].distanceLabels[i + 1], label);
    std::memcpy(label, old.oldDistanceLabels[i + 4], 8);
    str_SetField(u.system[1].distanceLabels[i + 1], label);
  }
}

int settings_GetDesignType() {
  const SubsystemSettings *all = settings_Groups();
  if (!all)
    return 0;
  // The kind is read as single bytes inside the group: D gives 3, H gives 1, S followed by H gives
  // 2, and anything else gives 0.
  const uint8_t *text = all->designSlope.bytes + DesignSlopeGroup::kKindAt;
  if (text[0] == 'D')
    return 3;
  if (text[0] == 'H')
    return 1;
  return text[0] == 'S' && text[1] == 'H' ? 2 : 0;
}

// Turns a search mask into one flag per kind of object. Mask 0 takes the flags from the project's
// search settings and returns 0; another mask is read bit by bit and returns 1. Example: 18 is 2 +
// 16, so only point and text are set. The block flag is 2 when the mask is exactly 1024, and 1
// when other bits come with it.
int sel_DecodeSearchMask(int mask, int *point, int *breakline, int *set, int *pline, int *text,
                         int *table, int *dynaview, int *block) {
  if (mask == 0) {
    const ProjectSettings *s = settings_Get();
    // Stands in for the project's settings when there is no project, so the flags below can be
    // read the same way.
    const SearchSettings none{};
    const SearchSettings &q = s ? s->search : none;
    *point = q.searchPoints != 0;
    *breakline = q.searchBreaklines != 0;
    *set = q.searchSets != 0;
    *pline = q.searchPlines != 0;
    *text = q.searchTexts != 0;
    *table = q.searchTables != 0;
    *dynaview = q.searchDynaviews != 0;
    *block = q.searchBlocks != 0;
    return 0;
  }
  *point = (mask & 2) != 0;
  *breakline = (mask & 4) != 0;
  *pline = (mask & 8) != 0;
  *text = (mask & 16) != 0;
  *set = (mask & 32) != 0;
  *table = (mask & 128) != 0;
  *dynaview = (mask & 512) != 0;
  *block = mask == 1024 ? 2 : (mask & 1024) != 0;
  return 1;
}
