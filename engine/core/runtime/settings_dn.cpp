// Exports of the unit, number-format and drawing-aid settings of the current project.
#include <cmath>
#include <cstring>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/runtime/host.h"
#include "core/runtime/modules.h"
#include "core/records/rec.h"
#include "core/runtime/settings.h"
#include "core/runtime/str.h"
#include "corvex.h"

namespace {

// Index into a per-view table, or -1 for a view outside 0..7.
int ViewIndex(int32_t view) { return view >= 0 && view < corvex::kViewCount ? view : -1; }

// A null out pointer means the caller does not want that value, so each getter can be asked for
// part of a group. The cast also narrows or widens, as for the size_t text length or the one-byte
// grid and plot fields handed out as int32_t.
template <class T, class V> void Put(T *out, V value) {
  if (out)
    *out = static_cast<T>(value);
}

// Copies a whole field out (the caller's buffer holds the field's width).
template <std::size_t N> void GetText(char *out, const char (&field)[N]) {
  // The copy stops after the terminator, so the field must contain one, and bytes of the caller's
  // buffer past the text stay as they were. Fields that may fill their whole width, such as
  // autoName1, are copied with memcpy by their export instead.
  if (out)
    std::memcpy(out, field, std::strlen(field) + 1);
}

// Needs a current project, because settings_Get has nothing to point to without one. The reference
// is to the live settings, so writes through it change the project at once.
ProjectSettings &All() { return *settings_Get(); }

// positions and outs run in parallel: outs[i] receives the decimals stored at positions[i]. With
// kPrecisionPositions, i = 10 reads decimals[11] and i = 11 reads decimals[13]. A null entry in
// outs is skipped by Put.
void GetPrecision(const PrecisionSet &set, const int *positions, int32_t *const *outs, int n) {
  for (int i = 0; i < n; ++i)
    Put(outs[i], set.decimals[positions[i]]);
}

// Mirror of GetPrecision over the same position tables. Positions that the table leaves out keep
// their stored decimals.
void SetPrecision(PrecisionSet &set, const int *positions, const int32_t *values, int n) {
  for (int i = 0; i < n; ++i)
    set.decimals[positions[i]] = values[i];
}

// Positions 0 to 12 in order. Temperature (13) and pressure (14) are not reached by the decimal
// exports, so setting the decimals leaves those two unchanged.
constexpr int kDecimalPositions[13] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
// Skips 10 and 12. Position 10 is exchanged by the DN_Formatting defaults exports and by the
// decimal exports, position 12 by the decimal exports alone. The order must match the k parameters
// of the two precision exports.
constexpr int kPrecisionPositions[13] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 14};

} // namespace

extern "C" {

// Text buffers must hold the full field widths: 10 characters for the three labels and the two
// side texts, 30 for offsetFormat. Apart from metresPerFoot, which all systems share, the values
// come from the current unit system.
CORVEX_API int DN_GetUnitSettings(double *metresPerFoot, double *largeAreaFactor,
                                  double *volumeFactor, int32_t *unitLetter,
                                  int32_t *unitLetter2, int32_t *zeroTextLength,
                                  char *volumeLabel, char *areaLabel, char *largeAreaLabel,
                                  char *offsetFormat, char *offsetLeftText,
                                  char *offsetRightText) {
  return corvex::Export([&] {
    const UnitSettings &u = All().units;
    const UnitSystemSettings &s = *settings_Current();
    // Derived from the current unit system rather than read from the letters kept in oldUnits.
    // Systems 1 and 2 both report 'M', so DN_GetProjectUnits is the call that tells them apart.
    const int32_t letter = u.unitSystem == 0 ? 'E' : 'M';
    Put(metresPerFoot, u.metresPerFoot);
    Put(largeAreaFactor, s.largeAreaFactor);
    Put(volumeFactor, s.volumeFactor);
    Put(unitLetter, letter);
    Put(unitLetter2, letter);
    // Only the length of the zero-offset text is handed out, 0 when there is none. The text itself
    // has no parameter here.
    Put(zeroTextLength, std::strlen(s.offsetZeroText));
    GetText(volumeLabel, s.volumeLabel);
    GetText(areaLabel, s.areaLabel);
    GetText(largeAreaLabel, s.largeAreaLabel);
    GetText(offsetFormat, s.offsetFormat);
    GetText(offsetLeftText, s.offsetLeftText);
    GetText(offsetRightText, s.offsetRightText);
    return 0;
  });
}

// The two ignored parameters stand where the getter returns the second letter and the zero-text
// length, which keeps both lists in the same order. The zero-offset text is therefore left
// unchanged by this call.
CORVEX_API int DN_SetUnitSettings(double metresPerFoot, double largeAreaFactor,
                                  double volumeFactor, int32_t unitLetter, int32_t /*ignored*/,
                                  int32_t /*ignored*/, const char *volumeLabel,
                                  const char *areaLabel, const char *largeAreaLabel,
                                  const char *offsetFormat, const char *offsetLeftText,
                                  const char *offsetRightText) {
  return corvex::ExportNotifyDirty(0, [&] {
    UnitSettings &u = All().units;
    // Must come before settings_Current, so that the factors and labels below land in the system
    // just chosen and not in the previous one. Any letter other than 'E' selects 1; index 2 is
    // chosen through DN_SetProjectUnits.
    u.unitSystem = unitLetter == 'E' ? 0 : 1;
    UnitSystemSettings &s = *settings_Current();
    // Stored once for all unit systems, so this changes the value for the other two as well,
    // unlike the factors and texts that follow.
    u.metresPerFoot = metresPerFoot;
    s.largeAreaFactor = largeAreaFactor;
    s.volumeFactor = volumeFactor;
    str_SetField(s.volumeLabel, volumeLabel);
    str_SetField(s.areaLabel, areaLabel);
    str_SetField(s.largeAreaLabel, largeAreaLabel);
    str_SetField(s.offsetFormat, offsetFormat);
    str_SetField(s.offsetLeftText, offsetLeftText);
    str_SetField(s.offsetRightText, offsetRightText);
    return 0;
  });
}

// Reports the sheet settings of all three systems side by side, whichever one is current. The unit
// system is the stored number, not a letter.
CORVEX_API int DN_GetProjectUnits(int32_t *unitSystem, int32_t *sheetUnit0, int32_t *sheetUnit1,
                                  int32_t *sheetUnit2, int32_t *sheetIsWorld0,
                                  int32_t *sheetIsWorld1, int32_t *sheetIsWorld2) {
  return corvex::Export([&] {
    const UnitSettings &u = All().units;
    Put(unitSystem, u.unitSystem);
    Put(sheetUnit0, u.system[0].sheetUnit);
    Put(sheetUnit1, u.system[1].sheetUnit);
    Put(sheetUnit2, u.system[2].sheetUnit);
    Put(sheetIsWorld0, u.system[0].sheetIsWorld);
    Put(sheetIsWorld1, u.system[1].sheetIsWorld);
    Put(sheetIsWorld2, u.system[2].sheetIsWorld);
    return 0;
  });
}

CORVEX_API int DN_SetProjectUnits(int32_t unitSystem, int32_t sheetUnit0, int32_t sheetUnit1,
                                  int32_t sheetUnit2, int32_t sheetIsWorld0,
                                  int32_t sheetIsWorld1, int32_t sheetIsWorld2) {
  return corvex::ExportNotifyDirty(0, [&] {
    ProjectSettings &all = All();
    UnitSettings &u = all.units;
    // Changes which system the exports without an index read and write from now on. The sheet
    // fields below are addressed by fixed index, so their order relative to this line does not
    // matter.
    u.unitSystem = unitSystem;
    u.system[0].sheetUnit = sheetUnit0;
    u.system[1].sheetUnit = sheetUnit1;
    u.system[2].sheetUnit = sheetUnit2;
    u.system[0].sheetIsWorld = sheetIsWorld0;
    u.system[1].sheetIsWorld = sheetIsWorld1;
    u.system[2].sheetIsWorld = sheetIsWorld2;
    // Keeps the older letter fields in step with the number: 0 gives 'E', any other value 'M'.
    // Only the first character of each two-character field is written, so the second byte keeps
    // its content.
    const char letter = unitSystem != 0 ? 'M' : 'E';
    all.oldUnits.unitLetter[0] = letter;
    all.oldUnits.unitLetter2[0] = letter;
    return 0;
  });
}

CORVEX_API int DN_GetDecimalSettings(int32_t *k0, int32_t *k1, int32_t *k2, int32_t *k3,
                                     int32_t *k4, int32_t *k5, int32_t *k6, int32_t *k7,
                                     int32_t *k8, int32_t *k9, int32_t *k10, int32_t *k11,
                                     int32_t *k12) {
  return corvex::Export([&] {
    // The order must match kDecimalPositions, since GetPrecision pairs the two arrays by index
    // alone.
    int32_t *const outs[13] = {k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12};
    GetPrecision(settings_Current()->precision, kDecimalPositions, outs, 13);
    return 0;
  });
}

CORVEX_API int DN_SetDecimalSettings(int32_t k0, int32_t k1, int32_t k2, int32_t k3, int32_t k4,
                                     int32_t k5, int32_t k6, int32_t k7, int32_t k8, int32_t k9,
                                     int32_t k10, int32_t k11, int32_t k12) {
  return corvex::ExportNotifyDirty(0, [&] {
    const int32_t values[13] = {k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12};
    // Writes the current unit system only; the other two keep their own decimals. All 13 values
    // are stored, so a caller changing one should read the others first and pass them back.
    SetPrecision(settings_Current()->precision, kDecimalPositions, values, 13);
    return 0;
  });
}

// Parameter names carry the PrecisionSet position, hence the jumps from k9 to k11 and from k11 to
// k13. An index outside 0..2 reads the current unit system.
CORVEX_API int DN_GetPrecisionSettings(int32_t index, int32_t *k0, int32_t *k1, int32_t *k2,
                                       int32_t *k3, int32_t *k4, int32_t *k5, int32_t *k6,
                                       int32_t *k7, int32_t *k8, int32_t *k9, int32_t *k11,
                                       int32_t *k13, int32_t *k14) {
  return corvex::Export([&] {
    int32_t *const outs[13] = {k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k11, k13, k14};
    GetPrecision(settings_System(index)->precision, kPrecisionPositions, outs, 13);
    return 0;
  });
}

CORVEX_API int DN_SetPrecisionSettings(int32_t index, int32_t k0, int32_t k1, int32_t k2,
                                       int32_t k3, int32_t k4, int32_t k5, int32_t k6,
                                       int32_t k7, int32_t k8, int32_t k9, int32_t k11,
                                       int32_t k13, int32_t k14) {
  return corvex::ExportNotifyDirty(0, [&] {
    // The last three slots hold positions 11, 13 and 14, as in kPrecisionPositions. Listing them
    // in another order would still compile and would store the decimals under the wrong quantity.
    const int32_t values[13] = {k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k11, k13, k14};
    SetPrecision(settings_System(index)->precision, kPrecisionPositions, values, 13);
    return 0;
  });
}

// Here curveBase keeps its sign, which carries the arc or chord definition.
// DN_Formatting_GetDefaults returns the same field split into a length and a flag.
CORVEX_API int DN_GetCogoSettings(double *curveBase, int32_t *angleNotation,
                                  int32_t *verticalNotation, int32_t *directionReference,
                                  int32_t *directionFlag, int32_t *angleInputKind,
                                  int32_t *verticalKind, int32_t *distanceKind) {
  return corvex::Export([&] {
    const UnitSystemSettings &s = *settings_Current();
    Put(curveBase, s.curveBase);
    Put(angleNotation, s.angleNotation);
    Put(verticalNotation, s.verticalNotation);
    // Direction mode as a pair: 0 (1, 0), 1 (1, 1), 2 (2, 2); any other mode writes none.
    static constexpr int32_t kPairs[3][2] = {{1, 0}, {1, 1}, {2, 2}};
    // The test also protects the table lookup, which has rows for modes 0 to 2 only. In the
    // remaining case the caller's two variables keep their earlier contents, so they should be
    // preset.
    if (s.directionMode >= 0 && s.directionMode <= 2) {
      Put(directionReference, kPairs[s.directionMode][0]);
      Put(directionFlag, kPairs[s.directionMode][1]);
    }
    Put(angleInputKind, s.angleInputKind);
    Put(verticalKind, s.verticalKind);
    Put(distanceKind, s.distanceKind);
    return 0;
  });
}

CORVEX_API int DN_SetCogoSettings(double curveBase, int32_t angleNotation,
                                  int32_t verticalNotation, int32_t directionReference,
                                  int32_t directionFlag, int32_t angleInputKind,
                                  int32_t verticalKind, int32_t distanceKind) {
  return corvex::ExportNotifyDirty(0, [&] {
    UnitSystemSettings &s = *settings_Current();
    s.curveBase = curveBase;
    s.angleNotation = angleNotation;
    s.verticalNotation = verticalNotation;
    // Inverse of the pairs written by the getter. A zero flag gives mode 0 whatever the reference
    // is; otherwise reference 1 gives mode 1 and any other reference mode 2. So (1, 0), (1, 1) and
    // (2, 2) come back as 0, 1 and 2.
    s.directionMode = directionFlag == 0 ? 0 : directionReference == 1 ? 1 : 2;
    s.angleInputKind = angleInputKind;
    s.verticalKind = verticalKind;
    s.distanceKind = distanceKind;
    return 0;
  });
}

// Covers the same format fields as DN_GetCogoSettings, but for a chosen unit system and with the
// direction mode as one number instead of a pair. An index outside 0..2 means the current system.
CORVEX_API int DN_Formatting_GetDefaults(int32_t index, double *length, int32_t *chordFlag,
                                         int32_t *angleNotation, int32_t *verticalNotation,
                                         int32_t *directionMode, int32_t *angleInputKind,
                                         int32_t *verticalKind, int32_t *distanceKind,
                                         int32_t *decimals, int32_t *temperatureUnit,
                                         int32_t *pressureUnit) {
  return corvex::Export([&] {
    const UnitSystemSettings &s = *settings_System(index);
    // The signed curve base is split into size and kind: -100 gives length 100 and flag 0, 100
    // gives length 100 and flag 1. A stored 0 gives 0 and 0, so a zero length has to be read as
    // the 100-unit arc.
    Put(length, std::fabs(s.curveBase));
    Put(chordFlag, s.curveBase > 0 ? 1 : 0);
    Put(angleNotation, s.angleNotation);
    Put(verticalNotation, s.verticalNotation);
    Put(directionMode, s.directionMode);
    Put(angleInputKind, s.angleInputKind);
    Put(verticalKind, s.verticalKind);
    Put(distanceKind, s.distanceKind);
    // Position 10 of the precision set, one of the two that the indexed precision exports leave
    // out.
    Put(decimals, s.precision.decimals[corvex::kPrecDefaults]);
    Put(temperatureUnit, s.temperatureUnit);
    Put(pressureUnit, s.pressureUnit);
    return 0;
  });
}

CORVEX_API int DN_Formatting_SetDefaults(int32_t index, double length, int32_t chordFlag,
                                         int32_t angleNotation, int32_t verticalNotation,
                                         int32_t directionMode, int32_t angleInputKind,
                                         int32_t verticalKind, int32_t distanceKind,
                                         int32_t decimals, int32_t temperatureUnit,
                                         int32_t pressureUnit) {
  return corvex::Export([&] {
    UnitSystemSettings &s = *settings_System(index);
    // The flag alone decides the sign; the sign of length is dropped. Length 100 with flag 1
    // stores 100, with flag 0 or any other value -100. Length 0 compares equal to 0 under either
    // flag and so keeps its meaning of a 100-unit arc.
    s.curveBase = chordFlag == 1 ? std::fabs(length) : -std::fabs(length);
    s.angleNotation = angleNotation;
    s.verticalNotation = verticalNotation;
    // Stored directly, without the pair conversion of DN_SetCogoSettings. Values outside 0..2
    // would make DN_GetCogoSettings leave its direction outputs unwritten.
    s.directionMode = directionMode;
    s.angleInputKind = angleInputKind;
    s.verticalKind = verticalKind;
    s.distanceKind = distanceKind;
    s.precision.decimals[corvex::kPrecDefaults] = decimals;
    s.temperatureUnit = temperatureUnit;
    s.pressureUnit = pressureUnit;
    return 0;
  });
}

// Values come out in the order of the struct's fields, which the setter's initializer also depends
// on. The group is shared by all unit systems.
CORVEX_API int DN_GetTravSettings(double *real1, double *real2, double *real3, double *real4,
                                  double *real5, int32_t *int1, int32_t *int2, int32_t *int3,
                                  int32_t *int4, int32_t *int5) {
  return corvex::Export([&] {
    const TraverseSettings &t = All().trav;
    Put(real1, t.travReal1);
    Put(real2, t.travReal2);
    Put(real3, t.travReal3);
    Put(real4, t.travReal4);
    Put(real5, t.travReal5);
    Put(int1, t.travInt1);
    Put(int2, t.travInt2);
    Put(int3, t.travInt3);
    Put(int4, t.travInt4);
    Put(int5, t.travInt5);
    return 0;
  });
}

CORVEX_API int DN_SetTravSettings(double real1, double real2, double real3, double real4,
                                  double real5, int32_t int1, int32_t int2, int32_t int3,
                                  int32_t int4, int32_t int5) {
  return corvex::ExportNotifyDirty(0, [&] {
    // Replaces the whole group by position, so the parameter order must equal the field order in
    // TraverseSettings. Swapping two fields of the same type there would still compile but would
    // exchange their values.
    All().trav = TraverseSettings{real1, real2, real3, real4, real5, int1, int2, int3, int4, int5};
    return 0;
  });
}

CORVEX_API int DN_GetFieldTSettings(double *real1, double *real2, double *earthRadius,
                                    double *refractionCoeff, double *scaleFactor, double *real6,
                                    int32_t *flag1, int32_t *flag2, int32_t *flag3,
                                    int32_t *flag4, int32_t *flag5, int32_t *int1, int32_t *int2,
                                    int32_t *int3, int32_t *int4, int32_t *int5) {
  return corvex::Export([&] {
    const FieldTraverseSettings &f = All().fieldTrav;
    Put(real1, f.ftReal1);
    Put(real2, f.ftReal2);
    Put(earthRadius, f.earthRadius);
    Put(refractionCoeff, f.refractionCoeff);
    Put(scaleFactor, f.ftScaleFactor);
    Put(real6, f.ftReal6);
    Put(flag1, f.ftFlag1);
    Put(flag2, f.ftFlag2);
    Put(flag3, f.ftFlag3);
    Put(flag4, f.ftFlag4);
    Put(flag5, f.ftFlag5);
    Put(int1, f.ftInt1);
    Put(int2, f.ftInt2);
    Put(int3, f.ftInt3);
    Put(int4, f.ftInt4);
    Put(int5, f.ftInt5);
    return 0;
  });
}

CORVEX_API int DN_SetFieldTSettings(double real1, double real2, double earthRadius,
                                    double refractionCoeff, double scaleFactor, double real6,
                                    int32_t flag1, int32_t flag2, int32_t flag3, int32_t flag4,
                                    int32_t flag5, int32_t int1, int32_t int2, int32_t int3,
                                    int32_t int4, int32_t int5) {
  return corvex::ExportNotify(0, [&] {
    // Positional like DN_SetTravSettings: six doubles, five flags, then five integers. Brace
    // initialization rejects a double landing in an integer field or the reverse, but it does not
    // notice two fields of the same type changing places.
    All().fieldTrav = FieldTraverseSettings{real1, real2, earthRadius, refractionCoeff,
                                            scaleFactor, real6, flag1, flag2, flag3, flag4,
                                            flag5, int1, int2, int3, int4, int5};
    return 0;
  });
}

// The leading pointReal of the group is not handed out. The setter assigns field by field rather
// than replacing the struct, so that value survives a get and set round trip.
CORVEX_API int DN_GetPointSettings(int32_t *nextPointNumber, int32_t *opt1, int32_t *opt2,
                                   int32_t *opt3, int32_t *opt4) {
  return corvex::Export([&] {
    const PointSettings &p = All().points;
    Put(nextPointNumber, p.nextPointNumber);
    Put(opt1, p.pointOpt1);
    Put(opt2, p.pointOpt2);
    Put(opt3, p.pointOpt3);
    Put(opt4, p.pointOpt4);
    return 0;
  });
}

CORVEX_API int DN_SetPointSettings(int32_t nextPointNumber, int32_t opt1, int32_t opt2,
                                   int32_t opt3, int32_t opt4) {
  return corvex::ExportNotify(0, [&] {
    PointSettings &p = All().points;
    const RecordTable *table = rec_Table();
    // The highest point number the record table allows. Without a table it is 0, which makes every
    // requested number fall back to 1 below.
    const int32_t capacity = table ? table->maxPt : 0;
    // Keeps the next number within 1..capacity. With a capacity of 5000, 5000 is stored as given,
    // while 5001, 0 and negative numbers all become 1 instead of being clamped to the nearest
    // limit.
    p.nextPointNumber = nextPointNumber < 1 || nextPointNumber > capacity ? 1 : nextPointNumber;
    p.pointOpt1 = opt1;
    p.pointOpt2 = opt2;
    p.pointOpt3 = opt3;
    p.pointOpt4 = opt4;
    return 0;
  });
}

CORVEX_API int DN_GetGridSettings(int32_t view, double *value1, double *value2, double *value3,
                                  double *value4, int32_t *gridInt, int32_t *byte1,
                                  int32_t *byte2) {
  return corvex::Export([&] {
    const int v = ViewIndex(view);
    // A view outside 0..7 leaves all outputs untouched and returns the same 0 as a successful
    // read, so the return value does not tell the two apart.
    if (v < 0)
      return 0;
    const ViewGrid &g = All().grid[v];
    // The four values are kept per view and per unit system, while gridInt and the two bytes are
    // kept per view only. Switching the unit system therefore changes which four values are seen,
    // but not the rest.
    const double *values = g.gridValue[settings_CurrentIndex()];
    Put(value1, values[0]);
    Put(value2, values[1]);
    Put(value3, values[2]);
    Put(value4, values[3]);
    Put(gridInt, g.gridInt);
    Put(byte1, g.gridByte1);
    // This byte is signed and gridByte1 is not: a stored pattern of 0xFF is reported as -1 here
    // and as 255 there.
    Put(byte2, g.gridByte2);
    return 0;
  });
}

CORVEX_API int DN_SetGridSettings(int32_t view, double value1, double value2, double value3,
                                  double value4, int32_t gridInt, int32_t byte1, int32_t byte2) {
  return corvex::ExportNotifyDirty(0, [&] {
    const int v = ViewIndex(view);
    // An invalid view writes nothing and still returns 0. Testing before the table is touched
    // keeps the index within the eight entries.
    if (v >= 0) {
      ViewGrid &g = All().grid[v];
      double *values = g.gridValue[settings_CurrentIndex()];
      values[0] = value1;
      values[1] = value2;
      values[2] = value3;
      values[3] = value4;
      g.gridInt = gridInt;
      g.gridByte1 = static_cast<uint8_t>(byte1);
      // Keeps the low eight bits and reads them as signed, so 255 is stored as -1 and 127 stays
      // 127. The getter then returns the signed value, not the number passed in.
      g.gridByte2 = static_cast<int8_t>(static_cast<uint8_t>(byte2));
    }
    return 0;
  });
}

CORVEX_API int DN_GetSnapSettings(int32_t view, double *value1, double *value2, double *value3,
                                  double *value4, double *angle, int32_t *snapInt) {
  return corvex::Export([&] {
    const int v = ViewIndex(view);
    if (v < 0)
      return 0;
    const ViewSnap &s = All().snap[v];
    const double *values = s.snapValue[settings_CurrentIndex()];
    Put(value1, values[0]);
    Put(value2, values[1]);
    Put(value3, values[2]);
    Put(value4, values[3]);
    // Turns the stored degrees, clockwise from north, into radians counterclockwise from east. A
    // snapAngle of 30 gives 1.5708 - 0.5236 = 1.0472, which is 60 degrees; a snapAngle of 90 gives
    // 0.
    Put(angle, 1.5707963267948966 - s.snapAngle * 0.017453292519943295);
    Put(snapInt, s.snapInt);
    return 0;
  });
}

CORVEX_API int DN_SetSnapSettings(int32_t view, double value1, double value2, double value3,
                                  double value4, double angle, int32_t snapInt) {
  return corvex::ExportNotify(0, [&] {
    const int v = ViewIndex(view);
    if (v < 0)
      return 0;
    ViewSnap &s = All().snap[v];
    double *values = s.snapValue[settings_CurrentIndex()];
    values[0] = value1;
    values[1] = value2;
    values[2] = value3;
    values[3] = value4;
    // Written as a negated comparison so that NaN, for which every ordered comparison is false, is
    // caught along with infinities and sizes above 1000 radians. All of these become 0, which is
    // stored as a snapAngle of 90.
    if (!(std::fabs(angle) <= 1000.0))
      angle = 0.0;
    // Inverse of the getter's conversion: 1.0472 radians is 60 degrees and is stored as 30. The
    // result is not reduced to one turn, so an angle of pi is stored as -90.
    s.snapAngle = 90.0 - angle * 57.29577951308232;
    // Has to follow the assignment of snapAngle, because the four sine and cosine fields are
    // computed from it. Without this call they would still describe the previous angle.
    settings_UpdateSnapTrig(s);
    s.snapInt = snapInt;
    // Called here, after the view test, so that a call with an invalid view returns before
    // reaching it.
    dn_db_MarkDirty();
    return 0;
  });
}

CORVEX_API int DN_GetDisplaySettings(double *one, int32_t *opt1, int32_t *opt2, int32_t *opt3,
                                     int32_t *opt4, int32_t *opt5, int32_t *opt6, int32_t *opt7,
                                     int32_t *opt8, int32_t *opt9, int32_t *opt10,
                                     int32_t *arcChords, int32_t *spiralChords,
                                     int32_t *parabolaChords, int32_t *splineChords) {
  return corvex::Export([&] {
    const DisplaySettings &d = All().display;
    // A constant with no stored field behind it. The setter ignores the parameter in the same
    // place, so the values read can be passed back in the same order.
    Put(one, 1.0);
    Put(opt1, d.dispOpt1);
    Put(opt2, d.dispOpt2);
    Put(opt3, d.dispOpt3);
    Put(opt4, d.dispOpt4);
    Put(opt5, d.dispOpt5);
    Put(opt6, d.dispOpt6);
    Put(opt7, d.dispOpt7);
    Put(opt8, d.dispOpt8);
    Put(opt9, d.dispOpt9);
    Put(opt10, d.dispOpt10);
    Put(arcChords, d.arcChords);
    Put(spiralChords, d.spiralChords);
    Put(parabolaChords, d.parabolaChords);
    Put(splineChords, d.splineChords);
    return 0;
  });
}

CORVEX_API int DN_SetDisplaySettings(double /*ignored*/, int32_t opt1, int32_t opt2,
                                     int32_t opt3, int32_t opt4, int32_t opt5, int32_t opt6,
                                     int32_t opt7, int32_t opt8, int32_t opt9, int32_t opt10,
                                     int32_t arcChords, int32_t spiralChords,
                                     int32_t parabolaChords, int32_t splineChords) {
  return corvex::ExportNotifyDirty(0, [&] {
    // Positional, so the ten options and the four chord counts must follow the field order of
    // DisplaySettings. All fourteen have the same type, so the compiler would not notice a swap.
    All().display = DisplaySettings{opt1,  opt2,      opt3,         opt4,           opt5,
                                    opt6,  opt7,      opt8,         opt9,           opt10,
                                    arcChords, spiralChords, parabolaChords, splineChords};
    return 0;
  });
}

CORVEX_API int DN_GetDisplayAutoSettings(double *low, double *high, int32_t *autoInt,
                                         int32_t *opt1, int32_t *opt2, int32_t *opt3,
                                         int32_t *opt4, int32_t *opt5, int32_t *opt6,
                                         char *name1, char *name2) {
  return corvex::Export([&] {
    const DisplayAutoSettings &a = All().displayAuto;
    const int system = settings_CurrentIndex();
    // low and high must each have room for six doubles, and only the row of the current unit
    // system is copied. The six integers of autoInt are shared by all systems.
    if (low)
      std::memcpy(low, a.autoLow[system], sizeof a.autoLow[system]);
    if (high)
      std::memcpy(high, a.autoHigh[system], sizeof a.autoHigh[system]);
    if (autoInt)
      std::memcpy(autoInt, a.autoInt, sizeof a.autoInt);
    Put(opt1, a.autoOpt1);
    Put(opt2, a.autoOpt2);
    Put(opt3, a.autoOpt3);
    Put(opt4, a.autoOpt4);
    Put(opt5, a.autoOpt5);
    Put(opt6, a.autoOpt6);
    // Copies all 17 bytes, not just the text, so the buffer must hold 17. A name of exactly 17
    // characters arrives without a terminator, and the caller has to limit the length itself when
    // reading it.
    if (name1)
      std::memcpy(name1, a.autoName1, sizeof a.autoName1);
    if (name2)
      std::memcpy(name2, a.autoName2, sizeof a.autoName2);
    return 0;
  });
}

// A null array leaves the stored numbers as they are, but a null name clears the stored name,
// because both name fields are zeroed before anything is copied. The six options are replaced on
// every call.
CORVEX_API int DN_SetDisplayAutoSettings(const double *low, const double *high,
                                         const int32_t *autoInt, int32_t opt1, int32_t opt2,
                                         int32_t opt3, int32_t opt4, int32_t opt5, int32_t opt6,
                                         const char *name1, const char *name2) {
  return corvex::ExportNotifyDirty(0, [&] {
    DisplayAutoSettings &a = All().displayAuto;
    const int system = settings_CurrentIndex();
    if (low)
      std::memcpy(a.autoLow[system], low, sizeof a.autoLow[system]);
    if (high)
      std::memcpy(a.autoHigh[system], high, sizeof a.autoHigh[system]);
    if (autoInt)
      std::memcpy(a.autoInt, autoInt, sizeof a.autoInt);
    a.autoOpt1 = opt1;
    a.autoOpt2 = opt2;
    a.autoOpt3 = opt3;
    a.autoOpt4 = opt4;
    a.autoOpt5 = opt5;
    a.autoOpt6 = opt6;
    // Full-width names are stored without a terminator, as the field allows.
    std::memset(a.autoName1, 0, sizeof a.autoName1);
    std::memset(a.autoName2, 0, sizeof a.autoName2);
    // strnlen stops at the terminator or after 17 characters, so a short source is not read past
    // its end and a longer one is cut. The zeroing above supplies the terminator for names of up
    // to 16 characters.
    if (name1)
      std::memcpy(a.autoName1, name1, strnlen(name1, sizeof a.autoName1));
    if (name2)
      std::memcpy(a.autoName2, name2, strnlen(name2, sizeof a.autoName2));
    return 0;
  });
}

CORVEX_API int DN_GetObjSnapSettings(int32_t *opt1, int32_t *opt2, int32_t *opt3, int32_t *opt4) {
  return corvex::Export([&] {
    const ObjSnapSettings &o = All().objSnap;
    Put(opt1, o.osnapOpt1);
    Put(opt2, o.osnapOpt2);
    Put(opt3, o.osnapOpt3);
    Put(opt4, o.osnapOpt4);
    return 0;
  });
}

CORVEX_API int DN_SetObjSnapSettings(int32_t opt1, int32_t opt2, int32_t opt3, int32_t opt4) {
  return corvex::ExportNotify(0, [&] {
    // Replaces all four options at once, in field order. To change one, read the group first and
    // pass the other three back.
    All().objSnap = ObjSnapSettings{opt1, opt2, opt3, opt4};
    return 0;
  });
}

// The parameter order is not the field order: here dynaviews come before blocks, in SearchSettings
// after them. The leading searchHead is not handed out.
CORVEX_API int DN_GetSearchSettings(int32_t *mode, int32_t *points, int32_t *breaklines,
                                    int32_t *plines, int32_t *texts, int32_t *sets,
                                    int32_t *tables, int32_t *dynaviews, int32_t *blocks,
                                    int32_t *opt) {
  return corvex::Export([&] {
    const SearchSettings &s = All().search;
    Put(mode, s.searchMode);
    Put(points, s.searchPoints);
    Put(breaklines, s.searchBreaklines);
    Put(plines, s.searchPlines);
    Put(texts, s.searchTexts);
    Put(sets, s.searchSets);
    Put(tables, s.searchTables);
    Put(dynaviews, s.searchDynaviews);
    Put(blocks, s.searchBlocks);
    Put(opt, s.searchOpt);
    return 0;
  });
}

CORVEX_API int DN_SetSearchSettings(int32_t mode, int32_t points, int32_t breaklines,
                                    int32_t plines, int32_t texts, int32_t sets, int32_t tables,
                                    int32_t dynaviews, int32_t blocks, int32_t opt) {
  return corvex::ExportNotify(0, [&] {
    // Assigned by name rather than with a positional initializer. searchHead comes first in the
    // struct and would take the value of mode, shifting the rest; this way it also keeps its
    // stored value.
    SearchSettings &s = All().search;
    s.searchMode = mode;
    s.searchPoints = points;
    s.searchBreaklines = breaklines;
    s.searchPlines = plines;
    s.searchTexts = texts;
    s.searchSets = sets;
    s.searchTables = tables;
    s.searchDynaviews = dynaviews;
    s.searchBlocks = blocks;
    s.searchOpt = opt;
    return 0;
  });
}

CORVEX_API int DN_GetPlotSettings(double *real1, double *real2, double *real3, int32_t *plotInt,
                                  int32_t *byte1, int32_t *byte2, int32_t *penMap) {
  return corvex::Export([&] {
    const PlotSettings &p = All().plot;
    // Only the three real values depend on the unit system. plotInt, the two bytes and the pen map
    // are common to all three.
    const int system = settings_CurrentIndex();
    Put(real1, p.plotReal1[system]);
    Put(real2, p.plotReal2[system]);
    Put(real3, p.plotReal3[system]);
    Put(plotInt, p.plotInt);
    Put(byte1, p.plotByte1);
    Put(byte2, p.plotByte2);
    // The caller's array must hold 256 int32_t entries, one per colour. Each stored byte is
    // widened, so the results lie in 0..255.
    if (penMap)
      for (int i = 0; i < 256; ++i)
        penMap[i] = p.penMap[i];
    return 0;
  });
}

CORVEX_API int DN_SetPlotSettings(double real1, double real2, double real3, int32_t plotInt,
                                  int32_t byte1, int32_t byte2, const int32_t *penMap) {
  return corvex::ExportNotify(0, [&] {
    PlotSettings &p = All().plot;
    const int system = settings_CurrentIndex();
    p.plotReal1[system] = real1;
    p.plotReal2[system] = real2;
    p.plotReal3[system] = real3;
    p.plotInt = plotInt;
    // Both bytes are cut to eight bits and stored as signed: passing 200 stores -56, and
    // DN_GetPlotSettings returns -56.
    p.plotByte1 = static_cast<int8_t>(static_cast<uint8_t>(byte1));
    p.plotByte2 = static_cast<int8_t>(static_cast<uint8_t>(byte2));
    // A null pointer keeps the stored pen map. Otherwise all 256 entries are read and reduced to
    // their low byte, so 256 becomes 0 and -1 becomes 255.
    if (penMap)
      for (int i = 0; i < 256; ++i)
        p.penMap[i] = static_cast<uint8_t>(penMap[i]);
    return 0;
  });
}

CORVEX_API int DN_GetSheetScaleFactor(double *factor) {
  return corvex::Export([&] {
    // Computed on request rather than stored as a field of its own, so this export has no matching
    // setter.
    Put(factor, settings_GetSheetScaleFactor());
    return 0;
  });
}

} // extern "C"
