// The road table: roads, roadways, surfaces, skips, earthwork phases, materials and the two
// road settings blocks, with the alignment rows of dnl_alignments.cpp and the slots of the
// shape, template, cross-section, superelevation and mass-haul rows. Results go to the
// macro in the exchange registers, written only when the builtin succeeds unless a row says
// otherwise.
#include "macro/builtins/dnl_roads.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/file/dn_db.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl_args.h"
#include "roads/alignments.h"
#include "roads/haul.h"
#include "roads/haul_gen.h"
#include "roads/road.h"
#include "roads/road_tables.h"
#include "roads/road_templates.h"
#include "roads/xsection.h"

namespace {

using namespace dnlargs;

// The size counts the terminator. It sizes the buffers that names are read into and also marks
// where GetRoadway, GetPhaseName and GetMaterial cut the engine's names, so a macro gets at most
// 16 characters in both directions.
constexpr int kNameSize = 17;        // 16 characters kept
constexpr int kDescriptionSize = 81; // 80 characters kept
// Settings argument k, bit k - 1 of the flag word and register Ik belong together for k from 1 to
// 13, so both settings builtins must use the same count.
constexpr int kSettingsBits = 13;

// Shorthand for the exchange registers. The rows here number them from 1, so I1 is i[1] and D1 is
// d[1].
DnlHostRegisters &R() { return dnl_Registers(); }

// The index check returns nonzero for a bad index, hence the negation. Null covers both no road
// design and an index out of range, so a caller needs only one test.
const Road *RoadEntry(int road) {
  RoadDesign *d = road_Get();
  return d && !road_CheckRoadIndex(road) ? &d->roads[static_cast<size_t>(road)] : nullptr;
}

// The text of a fixed field, which may fill it without a terminator.
template <size_t N> std::string Field(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// A count with no arguments.
template <int (*Count)()> void Count0(int n) {
  // Count is a template argument, not a parameter, so each instantiation is a plain void(int)
  // function that a table row can hold.
  dnl_CheckArgCount(n, 0);
  dnl_ReturnInt(n, Count());
}

// A count of one integer argument.
template <int (*Count)(int)> void Count1(int n) {
  dnl_CheckArgCount(n, 1);
  // The argument goes to Count as given; what an index out of range returns is up to the engine
  // function.
  dnl_ReturnInt(n, Count(Int(n, 1)));
}

// The road of an optional argument at position k (of at most k arguments), else `absent`.
int OptionalRoad(int n, int k, int absent) {
  // Both k - 1 and k arguments are accepted. Any other count is checked against the nearer legal
  // one: with k = 2, a call with no arguments is checked against 1 and a call with three against
  // 2.
  if (n != k - 1)
    dnl_CheckArgCount(n, n < k - 1 ? k - 1 : k);
  // The road is read only when it was passed; otherwise the caller's default is returned as it
  // stands.
  return n == k ? Int(n, k) : absent;
}

// ---- Roads

void SetCurrentRoad(int n) {
  // Failure is -1 here, unlike the road and roadway edits below, which report 1.
  dnl_CheckArgCount(n, 1);
  char name[kNameSize];
  String(n, 1, name, sizeof name);
  dnl_ReturnInt(n, road_SetCurrentRoad(name) ? 0 : -1);
}

// The result is a truth value, 1 for found, not the 0-for-success code of the other rows. I1 is
// written only on a hit, so after a miss it still holds its earlier value.
void FindRoad(int n) {
  dnl_CheckArgCount(n, 1);
  char name[kNameSize];
  String(n, 1, name, sizeof name);
  int index = 0;
  const int found = road_FindNameRoad(name, &index);
  if (found)
    R().i[1] = index;
  dnl_ReturnInt(n, found ? 1 : 0);
}

// An unknown road returns 1 before any register is written. I2 to I8 are the sizes of the road's
// lists, which bound the indices a macro can pass to the matching Get builtins.
void GetRoad(int n) {
  dnl_CheckArgCount(n, 1);
  const Road *r = RoadEntry(Int(n, 1));
  if (!r) {
    dnl_ReturnInt(n, 1);
    return;
  }
  dnl_SetRegisterString(1, Field(r->name).c_str());
  dnl_SetRegisterString(2, r->description.c_str());
  int32_t *i = R().i;
  i[1] = r->hal;
  i[2] = static_cast<int32_t>(r->roadways.size());
  i[3] = static_cast<int32_t>(r->sections.size());
  i[4] = static_cast<int32_t>(r->skips.size());
  i[5] = static_cast<int32_t>(r->surfaces.size());
  i[6] = static_cast<int32_t>(r->templates.size());
  i[7] = static_cast<int32_t>(r->haulMaterials.size());
  i[8] = static_cast<int32_t>(r->massHauls.size());
  dnl_ReturnInt(n, 0);
}

// The engine's error code is dropped, so a macro sees only 0 or 1. I1 gets the index the engine
// reports, and the project is marked changed only after a successful save.
void SaveRoad(int n) {
  dnl_CheckArgCount(n, 3);
  char name[kNameSize], description[kDescriptionSize];
  String(n, 1, name, sizeof name);
  String(n, 2, description, sizeof description);
  const int hal = Int(n, 3);
  int index = -1;
  int32_t error = 0;
  const int saved = road_SaveRoad(name, description, hal, &index, &error);
  if (saved) {
    R().i[1] = index;
    dnl_RoadChanged();
  }
  dnl_ReturnInt(n, saved ? 0 : 1);
}

void DeleteRoad(int n) {
  dnl_CheckArgCount(n, 1);
  dnl_RoadEditResult(n, road_DeleteRoad(Int(n, 1)), 1);
}

// ---- Roadways

void GetRoadway(int n) {
  // The locals start with neutral values and are copied to the registers only after the engine
  // call succeeds, so a failed call leaves the registers as they were.
  dnl_CheckArgCount(n, 2);
  const int road = Int(n, 1), roadway = Int(n, 2);
  char name[corvex::kRoadNameLen] = {};
  int hal = -1, val = -1, supers = 0, side0 = 0, side1 = 0;
  if (!road_GetRoadway(road, roadway, name, &hal, &val, &supers, &side0, &side1)) {
    dnl_ReturnInt(n, 1);
    return;
  }
  // The engine's buffer has its own length, kRoadNameLen. Cutting at 16 characters gives the macro
  // a name it can pass back unchanged to SaveRoadway.
  name[kNameSize - 1] = '\0';
  dnl_SetRegisterString(1, name);
  int32_t *i = R().i;
  i[1] = hal;
  i[2] = val;
  i[3] = supers;
  i[4] = side0;
  i[5] = side1;
  // I6 is written as a constant 0, so a macro reading six values does not pick up a leftover from
  // an earlier builtin.
  i[6] = 0;
  dnl_ReturnInt(n, 0);
}

// An index out of range adds or replaces the roadway by name; a valid one is edited in place.
void SaveRoadway(int n) {
  dnl_CheckArgCount(n, 5);
  const int road = Int(n, 1), roadway = Int(n, 2), hal = Int(n, 3), val = Int(n, 4);
  char name[kNameSize];
  String(n, 5, name, sizeof name);
  // Starts as the caller's index, which is the right answer for an edit in place; only the save by
  // name below replaces it.
  int index = roadway;
  // Nonzero means the index is not a roadway of this road. That is a normal way to ask for an add,
  // not an error, so the choice is made here and not rejected.
  if (road_CheckRoadwayIndex(road, roadway)) {
    int32_t error = 0;
    if (!road_SaveRoadway(road, name, hal, val, &index, &error)) {
      dnl_ReturnInt(n, 1);
      return;
    }
  } else {
    road_EditRoadway(road, roadway, name, hal, val);
  }
  // Both paths meet here, so I1 holds the roadway's index whether it was added, replaced or
  // edited. A failed save has already returned, which is why the result below is given a constant
  // 1 for done.
  R().i[1] = index;
  dnl_RoadEditResult(n, 1, 1);
}

void DeleteRoadway(int n) {
  dnl_CheckArgCount(n, 2);
  const int road = Int(n, 1), roadway = Int(n, 2);
  dnl_RoadEditResult(n, road_DeleteRoadway(road, roadway), 1);
}

// A station of the road's HAL on the roadway's HAL; the input when they share the HAL or
// the station cannot be carried across.
void LocateStationRoadway(int n) {
  dnl_CheckArgCount(n, 4);
  const double station = Number(n, 1);
  const int road = Int(n, 2), roadway = Int(n, 3), zone = Int(n, 4);
  // Preset to the input because the result of road_LocateStationRoad is not looked at: whatever
  // the call leaves alone comes back to the macro unchanged, and the builtin returns 0 either way.
  double out = station;
  int outZone = zone;
  road_LocateStationRoad(road, roadway, station, zone, &out, &outZone);
  R().d[1] = out;
  R().i[1] = outZone;
  dnl_ReturnInt(n, 0);
}

// ---- Surfaces

void GetNumberSurfaces(int n) {
  // No argument means the current road and one names the road; any other count goes to the check
  // against 1.
  if (n != 0)
    dnl_CheckArgCount(n, 1);
  const int road = n == 1 ? Int(n, 1) : road_GetCurrentRoad();
  dnl_ReturnInt(n, road_GetNumberSurfaces(road));
}

// SaveSurface lowers a layer name before looking it up and storing it, and GetSurface lowers it
// again on the way out, so a macro gets lower case even for a layer stored otherwise.
std::string Lower(const char *text) {
  std::string out(text);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char above 127 can be.
  for (char &c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void GetSurface(int n) {
  // This call also checks the argument count, so it has to stay ahead of the read of argument 1.
  // Without a road argument the current road is used.
  const int road = OptionalRoad(n, 2, road_GetCurrentRoad());
  const int index = Int(n, 1);
  RoadSurface s;
  if (!road_GetSurface(road, index, &s)) {
    dnl_ReturnInt(n, 1);
    return;
  }
  int32_t *i = R().i;
  // The flag word is taken apart into the kind in I1 and one bit each in I2 to I4. A word with
  // bits 2 and 4 set, 20, gives I2 = 1, I3 = 0 and I4 = 1. SaveSurface packs the same bits, so the
  // two must change together.
  i[1] = static_cast<int32_t>(s.sourceFlags & corvex::kSurfaceKindMask);
  i[2] = (s.sourceFlags >> 2) & 1;
  i[3] = (s.sourceFlags >> 3) & 1;
  i[4] = (s.sourceFlags >> 4) & 1;
  i[5] = s.sourceValue;
  i[6] = s.colour;
  i[7] = s.linetype;
  dnl_SetRegisterString(1, Lower(Field(s.layer).c_str()).c_str());
  dnl_ReturnInt(n, 0);
}

void SaveSurface(int n) {
  // With seven arguments the road is passed on as -1, not as the current road that GetSurface
  // would take.
  const int road = OptionalRoad(n, 8, -1);
  const int position = Int(n, 1), kind = Int(n, 2), flag2 = Int(n, 3), flag3 = Int(n, 4),
            flag4 = Int(n, 5), material = Int(n, 6);
  char layer[kNameSize];
  String(n, 7, layer, sizeof layer);
  const std::string name = Lower(layer);
  int existing = 0;
  // A layer that already has a surface in this road is refused with 1, whatever position was asked
  // for. The index found is not used; only the fact of a match counts.
  if (road_GetSurfaceIndex(road, name.c_str(), &existing)) {
    dnl_ReturnInt(n, 1);
    return;
  }
  RoadSurface s;
  // Every nonzero argument counts as set, so kind 5 is stored as 1. Kind 5 with flags 1, 0, 1
  // packs to 1 + 4 + 16 = 21.
  s.sourceFlags = (kind ? 1u : 0u) | (flag2 ? 4u : 0u) | (flag3 ? 8u : 0u) | (flag4 ? 16u : 0u);
  // A material number outside the material table is not an error; the surface is saved with -1 in
  // its place.
  s.sourceValue = material >= 0 && material < road_NumberMaterials() ? material : -1;
  // The name was read into a 17-byte buffer and Lower keeps its length, so at most 17 bytes are
  // copied, terminator included. The layer field must have room for them if kNameSize grows.
  std::memcpy(s.layer, name.c_str(), name.size() + 1);
  int at = -1;
  int32_t error = 0;
  dnl_RoadEditResult(n, road_SaveSurface(road, position, s, &at, &error), 1);
}

void DeleteSurface(int n) {
  // As in SaveSurface, a missing road is passed on as -1. The call also checks the argument count
  // before argument 1 is read below.
  const int road = OptionalRoad(n, 2, -1);
  dnl_RoadEditResult(n, road_DeleteSurface(road, Int(n, 1)), 1);
}

// ---- Skips

void GetSkip(int n) {
  dnl_CheckArgCount(n, 2);
  const int road = Int(n, 1), skip = Int(n, 2);
  // This check has to come first: the lines below index the skips and dereference the result of
  // RoadEntry without a null test of their own.
  if (road_CheckSkipIndex(road, skip)) {
    dnl_ReturnInt(n, 1);
    return;
  }
  const Skip &s = RoadEntry(road)->skips[static_cast<size_t>(skip)];
  int32_t *i = R().i;
  i[1] = s.beginZone;
  i[2] = s.endZone;
  R().d[1] = s.beginStation;
  R().d[2] = s.endStation;
  dnl_SetRegisterString(1, Field(s.description).c_str());
  dnl_ReturnInt(n, 0);
}

// ---- Phases

// Any arguments are dropped unread.
void GetNumberPhaseNames(int n) { dnl_ReturnInt(n, haul_GetNumberPhases()); }

void GetPhaseName(int n) {
  dnl_CheckArgCount(n, 1);
  char name[corvex::kRoadNameLen];
  int flag = 0, first = 0, second = 0;
  if (!haul_GetPhase(Int(n, 1), name, &flag, &first, &second)) {
    dnl_ReturnInt(n, 1);
    return;
  }
  // Cut to the 16 characters a macro name holds, as in GetRoadway.
  name[kNameSize - 1] = '\0';
  dnl_SetRegisterString(1, name);
  R().i[1] = flag;
  R().i[2] = first;
  R().i[3] = second;
  dnl_ReturnInt(n, 0);
}

// ---- Mass haul

void OpenMassHaul(int n) {
  dnl_CheckArgCount(n, 1);
  // The mass-haul rows report failure as -1. Opening counts as an edit, so a success marks the
  // project changed.
  dnl_RoadEditResult(n, haul_OpenMassHauls(Int(n, 1)), -1);
}

void CloseMassHaul(int n) {
  dnl_CheckArgCount(n, 1);
  const int road = Int(n, 1);
  // The close call's outcome is not reported; the result says only whether the road index was
  // valid. Unlike opening, closing does not mark the project changed from here.
  const bool valid = road_CheckRoadIndex(road) == 0;
  if (valid)
    haul_CloseMassHauls(road);
  dnl_ReturnInt(n, valid ? 0 : -1);
}

void GenerateMassOrdLines(int n) {
  dnl_CheckArgCount(n, 1);
  // No change is marked from this row; the result only tells whether the engine call succeeded.
  dnl_ReturnInt(n, haul_GenerateMassOrdLines(Int(n, 1), 0) ? 0 : -1);
}

// 0 when a record was made.
void PlotOrdinates(int n) {
  dnl_CheckArgCount(n, 2);
  const int road = Int(n, 1), view = Int(n, 2);
  // The engine's value is reduced to made or not made, and the macro gets 0 or -1 and not the
  // value itself.
  dnl_RoadEditResult(n, haul_PlotOrdinates(road, view) != 0, -1);
}

// ---- Materials

void GetMaterial(int n) {
  dnl_CheckArgCount(n, 1);
  char name[corvex::kRoadNameLen];
  double factor = 0;
  int flag1 = 0, flag2 = 0, colour = 0;
  // The engine fills locals and the registers are written only after it succeeds, so an unknown
  // material returns 1 with the registers untouched.
  if (!road_GetMaterial(Int(n, 1), name, &factor, &flag1, &flag2, &colour)) {
    dnl_ReturnInt(n, 1);
    return;
  }
  name[kNameSize - 1] = '\0';
  dnl_SetRegisterString(1, name);
  R().d[1] = factor;
  R().i[1] = flag1;
  R().i[2] = flag2;
  R().i[3] = colour;
  dnl_ReturnInt(n, 0);
}

void SaveMaterial(int n) {
  dnl_CheckArgCount(n, 5);
  char name[kNameSize];
  String(n, 1, name, sizeof name);
  const double factor = Number(n, 2);
  const int flag1 = Int(n, 3), flag2 = Int(n, 4), colour = Int(n, 5);
  int index = -1;
  int32_t error = 0;
  // As with SaveRoad, the error code stays here and the macro sees 1 for any failure. I1 gets the
  // material's index only when the save went through.
  const int saved = road_SaveMaterial(name, factor, flag1, flag2, colour, &index, &error);
  if (saved)
    R().i[1] = index;
  dnl_RoadEditResult(n, saved, 1);
}

void DeleteMaterial(int n) {
  dnl_CheckArgCount(n, 1);
  dnl_RoadEditResult(n, road_DeleteMaterial(Int(n, 1)), 1);
}

// ---- Road settings

// Argument k sets bit k - 1 when positive and clears it otherwise; the word's other bits stay.
void SetRoadsSettings(int n) {
  dnl_CheckArgCount(n, kSettingsBits);
  // All thirteen arguments are read before the flag word is touched, so the update below works
  // from a complete set.
  int32_t values[kSettingsBits];
  for (int k = 1; k <= kSettingsBits; ++k)
    values[k - 1] = Int(n, k);
  if (RoadDesign *d = road_Get()) {
    // The new word is built in a copy and compared with the stored one, so setting the values
    // already in force does not mark the project changed.
    uint32_t flags = d->settings.flags;
    // With flags 5 (bits 0 and 2) and arguments 1, 1, 0 and zeros after them, bit 1 is set and bit
    // 2 cleared, which gives 3. Bits from 13 up are not visited.
    for (int k = 0; k < kSettingsBits; ++k)
      flags = values[k] > 0 ? flags | 1u << k : flags & ~(1u << k);
    if (flags != d->settings.flags) {
      d->settings.flags = flags;
      dnl_RoadChanged();
    }
  }
  // The result is 0 even when there is no road design and nothing was stored.
  dnl_ReturnInt(n, 0);
}

void GetRoadsSettings(int n) {
  dnl_CheckArgCount(n, 0);
  // Without a road design the registers keep their earlier contents while the result is still 0,
  // so a macro cannot tell the two cases apart from the result.
  if (const RoadDesign *d = road_Get())
    for (int k = 0; k < kSettingsBits; ++k)
      R().i[k + 1] = static_cast<int32_t>((d->settings.flags >> k) & 1u);
  dnl_ReturnInt(n, 0);
}

// The fields of the terrain-model flag word in register order: first bit and width.
constexpr struct {
  // The rows cover bits 0 to 15 with no gap or overlap. A width of 2 yields 0 to 3 and a width of
  // 1 yields 0 or 1.
  int bit, width;
} kDtmFlagFields[] = {{0, 2}, {2, 2}, {4, 1},  {5, 1},  {6, 1},  {7, 1},
                      {8, 1}, {9, 1}, {10, 1}, {11, 2}, {13, 2}, {15, 1}};

// Fills D1 to D6, I1 to I18 and strings 1 to 3. As with GetRoadsSettings, no road design means
// untouched registers and a result of 0.
void GetRoadDtmSettings(int n) {
  dnl_CheckArgCount(n, 0);
  if (const RoadDesign *d = road_Get()) {
    const RoadDtmSettings &t = d->dtm;
    DnlHostRegisters &x = R();
    x.d[1] = t.value1;
    x.d[2] = t.value2;
    for (int k = 0; k < 4; ++k)
      x.d[3 + k] = t.floats[k];
    for (int k = 0; k < 6; ++k)
      x.i[1 + k] = t.ints[k];
    // The twelve flag fields follow the six integers, in I7 to I18. Bits 11 and 12 are the tenth
    // field, so a flag word of 0x1800 puts 3 in I16 and 0 in the others. A row inserted in the
    // field table would shift every later register.
    int reg = 7;
    for (const auto &f : kDtmFlagFields)
      x.i[reg++] = (t.flags >> f.bit) & ((1 << f.width) - 1);
    for (int k = 0; k < 3; ++k)
      dnl_SetRegisterString(1 + k, Field(t.texts[k]).c_str());
  }
  dnl_ReturnInt(n, 0);
}

// Every name in its fixed place.
constexpr DnlBuiltinRow kRoadRows[] = {
    dnl_Row("rdsGetNumberRoad", Count0<road_GetNumberRoad>),
    dnl_Row("rdsGetCurrentRoad", Count0<road_GetCurrentRoad>),
    dnl_Row("rdsSetCurrentRoad", SetCurrentRoad),
    dnl_Row("rdsFindRoad", FindRoad),
    dnl_Row("rdsGetRoad", GetRoad),
    dnl_Row("rdsSaveRoad", SaveRoad),
    dnl_Row("rdsDeleteRoad", DeleteRoad),
    dnl_Row("rdsGetNumberRoadway", Count1<road_GetNumberRoadway>),
    dnl_Row("rdsGetCurrentRoadway", Count0<road_GetCurrentRoadway>),
    dnl_Row("rdsGetRoadway", GetRoadway),
    dnl_Row("rdsSaveRoadway", SaveRoadway),
    dnl_Row("rdsDeleteRoadway", DeleteRoadway),
    dnl_Row("rdsGetDesignData", dnl_rdsGetDesignData),
    dnl_Row("rdsGetNumberSurfaces", GetNumberSurfaces),
    dnl_Row("rdsGetSurface", GetSurface),
    dnl_Row("rdsSaveSurface", SaveSurface),
    dnl_Row("rdsDeleteSurface", DeleteSurface),
    dnl_Row("rdsGetNumberHals", Count0<road_GetNumberHals>),
    dnl_Row("rdsGetCurrentHal", Count0<road_GetCurrentHal>),
    dnl_Row("rdsGetHal", dnl_rdsGetHal),
    dnl_Row("rdsGetScratchHal", dnl_rdsGetScratchHal),
    dnl_Row("rdsSaveHal", dnl_rdsSaveHal),
    dnl_Row("rdsDeleteHal", dnl_rdsDeleteHal),
    dnl_Row("rdsGetNumberVals", Count0<road_GetNumberVals>),
    dnl_Row("rdsGetCurrentVal", Count0<road_GetCurrentVal>),
    dnl_Row("rdsGetVal", dnl_rdsGetVal),
    dnl_Row("rdsGetNumberEquations", Count1<road_GetNumberEquations>),
    dnl_Row("rdsGetStationEquation", dnl_rdsGetStationEquation),
    dnl_Row("rdsFindStationEquation", dnl_rdsFindStationEquation),
    dnl_Row("rdsAppendStationEquation", dnl_rdsAppendStationEquation),
    dnl_Row("rdsDeleteStationEquation", dnl_rdsDeleteStationEquation),
    dnl_Row("rdsGetNumberShapeGroups", Count0<road_GetNumberShapeGroups>),
    dnl_Row("rdsGetCurrentShapeGroup", Count0<road_GetCurrentShapeGroup>),
    dnl_Row("rdsGetShapeGroup", dnl_rdsGetShapeGroup),
    dnl_Row("rdsGetShapeHeader", dnl_rdsGetShapeHeader),
    dnl_Row("rdsGetShape", dnl_rdsGetShape),
    dnl_Row("rdsGetNumberHalOffsets", Count1<road_GetNumberHalOffsets>),
    dnl_Row("rdsGetHalOffsetIndex", dnl_rdsGetHalOffsetIndex),
    dnl_Row("rdsGetHalOffset", dnl_rdsGetHalOffset),
    dnl_Row("rdsFindHalOffset", dnl_rdsFindHalOffset),
    dnl_Row("rdsAppendHalOffset", dnl_rdsAppendHalOffset),
    dnl_Row("rdsDeleteHalOffset", dnl_rdsDeleteHalOffset),
    dnl_Row("rdsGetNumberValOffsets", Count1<road_GetNumberValOffsets>),
    dnl_Row("rdsGetValOffsetIndex", dnl_rdsGetValOffsetIndex),
    dnl_Row("rdsGetValOffset", dnl_rdsGetValOffset),
    dnl_Row("rdsGetNumberTemplates", dnl_rdsGetNumberTemplates),
    dnl_Row("rdsGetHeaderTemplate", dnl_rdsGetHeaderTemplate),
    dnl_Row("rdsFindStationTemplate", dnl_rdsFindStationTemplate),
    dnl_Row("rdsFindTemplate", dnl_rdsFindTemplate),
    dnl_Row("rdsNumberShapesinTemplate", dnl_rdsNumberShapesinTemplate),
    dnl_Row("rdsGetShapeinTemplate", dnl_rdsGetShapeinTemplate),
    dnl_Row("rdsGetSITStatus", dnl_rdsGetSITStatus),
    dnl_Row("rdsGetSITTrans", dnl_rdsGetSITTrans),
    dnl_Row("rdsGetNumberSitsXsection", dnl_rdsGetNumberSitsXsection),
    dnl_Row("rdsGetSitXsection", dnl_rdsGetSitXsection),
    dnl_Row("rdsGetSitIndexXdesign", dnl_rdsGetSitIndexXdesign),
    dnl_Row("rdsFindSit", dnl_rdsFindSit),
    dnl_Row("rdsFindSitType", dnl_rdsFindSitType),
    dnl_Row("rdsNumberXsections", Count0<xs_NumberXsections>),
    dnl_Row("rdsOpenXsections", dnl_rdsOpenXsections),
    dnl_Row("rdsFindXsection", dnl_rdsFindXsection),
    dnl_Row("rdsGetXsection", dnl_rdsGetXsection),
    dnl_Row("rdsSaveXsection", dnl_rdsSaveXsection),
    dnl_Row("rdsCloseXsections", dnl_rdsCloseXsections),
    dnl_Row("rdsSetRoadsSettings", SetRoadsSettings),
    dnl_Row("rdsGetRoadsSettings", GetRoadsSettings),
    dnl_Row("rdsGetRoadDtmSettings", GetRoadDtmSettings),
    dnl_Row("rdsNumberMaterials", Count0<road_NumberMaterials>),
    dnl_Row("rdsGetMaterial", GetMaterial),
    dnl_Row("rdsSaveMaterial", SaveMaterial),
    dnl_Row("rdsDeleteMaterial", DeleteMaterial),
    dnl_Row("rdsInitXsection", dnl_rdsInitXsection),
    dnl_Row("rdsSetCurrXsection", dnl_rdsSetCurrXsection),
    dnl_Row("rdsFreeXsection", dnl_rdsFreeXsection),
    dnl_Row("rdsGetSurfaceArray", dnl_rdsGetSurfaceArray),
    dnl_Row("rdsGetShapesArray", dnl_rdsGetShapesArray),
    dnl_Row("rdsGetXDesignWendrelArray", dnl_rdsGetXDesignWendrelArray),
    dnl_Row("rdsGetTemplate", dnl_rdsGetTemplate),
    dnl_Row("rdsAddXsectionPoint", dnl_rdsAddXsectionPoint),
    dnl_Row("rdsGetXDesign", dnl_rdsGetXDesign),
    dnl_Row("rdsGetXDesignPoint", dnl_rdsGetXDesignPoint),
    dnl_Row("rdsGetXStakeLine", dnl_rdsGetXStakeLine),
    dnl_Row("rdsLocatePointWendrelHal", dnl_rdsLocatePointWendrelHal),
    dnl_Row("rdsInitializeVolumes", dnl_rdsInitializeVolumes),
    dnl_Row("rdsGetVolume", dnl_rdsGetVolume),
    dnl_Row("rdsGetVolumeData", dnl_rdsGetVolumeData),
    dnl_Row("rdsGetSurfAreaData", dnl_rdsGetSurfAreaData),
    dnl_Row("rdsNumberSupers", dnl_rdsNumberSupers),
    dnl_Row("rdsSaveSuper", dnl_rdsSaveSuper),
    dnl_Row("rdsGetSuper", dnl_rdsGetSuper),
    dnl_Row("rdsGetSuperReportPolys", dnl_rdsGetSuperReportPolys),
    dnl_Row("rdsStationToLengthHal", dnl_rdsStationToLengthHal),
    dnl_Row("rdsLengthToStationHal", dnl_rdsLengthToStationHal),
    dnl_Row("rdsSuperDisplayDiagnostic", dnl_rdsSuperDisplayDiagnostic),
    dnl_Row("rdsLocateStationRoadway", LocateStationRoadway),
    dnl_Row("rdsOpenMassHaul", OpenMassHaul),
    dnl_Row("rdsCloseMassHaul", CloseMassHaul),
    dnl_Row("rdsGenerateMassOrdLines", GenerateMassOrdLines),
    dnl_Row("rdsPlotOrdinates", PlotOrdinates),
    dnl_Row("rdsGetNumberPhaseNames", GetNumberPhaseNames),
    dnl_Row("rdsGetPhaseName", GetPhaseName),
    dnl_Row("rdsGetNumberSkips", Count1<road_GetNumberSkips>),
    dnl_Row("rdsGetSkip", GetSkip),
};

// The search modes of the station searches and the Wendrel arrays of a designed section.
constexpr struct {
  // The two groups both count from 0, so a value such as 2 is FIND_EQ or CONNECT_ARRAY depending
  // on the argument it is passed for.
  const char *name;
  int value;
} kRoadConstants[] = {
    {"FIND_LT", 0},       {"FIND_LE", 1},     {"FIND_EQ", 2},       {"FIND_NR", 3},
    {"FIND_GE", 4},       {"FIND_GT", 5},     {"SURFACE_ARRAY", 0}, {"SHAPE_ARRAY", 1},
    {"CONNECT_ARRAY", 2}, {"AREA_ARRAY", 3},  {"SUBGRADE_ARRAY", 4},
};

} // namespace

// The rows have static storage, so a table that refers to them stays valid after this returns.
DnlBuiltinTable dnl_RoadBuiltins() { return kRoadRows; }

void dnl_RegisterRoadConstants() {
  for (const auto &c : kRoadConstants)
    dnl_DefineConstant(c.name, dnl_Int(c.value));
}

void dnl_RegisterRoadBuiltins() {
  dnl_RegisterTable(dnl_RoadBuiltins());
  dnl_RegisterRoadConstants();
}

void dnl_RoadChanged() { dn_db_MarkDirty(); }

// The caller chooses the failure value because the rows differ: road, roadway, surface and
// material edits use 1, mass haul uses -1. A failed edit does not mark the project changed.
void dnl_RoadEditResult(int n, int done, int failure) {
  if (done)
    dnl_RoadChanged();
  dnl_ReturnInt(n, done ? 0 : failure);
}
