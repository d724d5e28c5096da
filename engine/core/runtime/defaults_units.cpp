// New-project defaults of the unit, number-format, older-unit and drawing-aid settings.
#include <cstring>

#include "core/runtime/settings.h"
#include "core/runtime/str.h"

namespace {

// Sets every decimal of `to` from `from` except k = 12, which the defaults leave alone.
void CopyDecimals(PrecisionSet &to, const PrecisionSet &from) {
  for (int k = 0; k < corvex::kPrecisionCount; ++k)
    if (k != corvex::kPrecExtra12)
      to.decimals[k] = from.decimals[k];
}

// The first two values of a row are coarse and the last two fine: 100 and 0.2 give {100, 100, 0.2,
// 0.2}.
void DefaultGrid(ViewGrid &grid, double coarse, double fine) {
  for (double(&values)[4] : grid.gridValue) {
    values[0] = values[1] = coarse;
    values[2] = values[3] = fine;
  }
  grid.gridInt = 0;
  grid.gridByte1 = 7;
  grid.gridByte2 = 'D';
  grid.gridSpare = 0;
}

// Only the first two values of a row take the step. The angle is set before the trig update, which
// gets the snap as it then stands.
void DefaultSnap(ViewSnap &snap, double step) {
  for (double(&values)[4] : snap.snapValue) {
    values[0] = values[1] = step;
    values[2] = values[3] = 0.0;
  }
  snap.snapAngle = 0.0;
  settings_UpdateSnapTrig(snap);
  snap.snapInt = 0;
}

} // namespace

// project_DefaultUnitSettings copies these decimals into every unit system, so they reach the
// newer settings only if this runs first. Without project settings nothing happens.
void project_DefaultOldUnitLabels() {
  ProjectSettings *all = settings_Get();
  if (!all)
    return;
  OldUnitFields &old = all->oldUnits;
  str_SetField(old.oldAreaLabel, "SQ FT");
  str_SetField(old.oldLargeAreaLabel, "ACRES");
  // An acre has 43560 square feet, so 87120 SQ FT make 2 ACRES.
  old.oldLargeAreaFactor = 43560.0f;
  // Covers k = 0..11 only. The area, temperature and pressure decimals are set in
  // project_DefaultUnitSettings.
  static constexpr int32_t kOldDecimals[12] = {0, 0, 2, 2, 2, 4, 1, 2, 3, 3, 2, 2};
  for (int k = 0; k < 12; ++k)
    old.oldPrecision.decimals[k] = kOldDecimals[k];
  // Eight labels in two halves: 0..3 take the foot mark and 4..7 the metre.
  for (int i = 0; i < 4; ++i) {
    str_SetField(old.oldDistanceLabels[i], "'");
    str_SetField(old.oldDistanceLabels[i + 4], "m");
  }
}

// Fills the older fields first, because the unit systems further down take their decimals from
// them. Returns without effect when there are no project settings.
void project_DefaultUnitSettings() {
  ProjectSettings *all = settings_Get();
  if (!all)
    return;

  // Older unit fields (overwritten and converted by files before version 878).
  OldUnitFields &old = all->oldUnits;
  old.oldMetresPerFoot = 0.3048;
  // A cubic yard has 27 cubic feet, so 54 cubic feet make 2 yd3.
  old.oldVolumeFactor = 27.0;
  str_SetField(old.unitLetter, "E");
  str_SetField(old.unitLetter2, "E");
  str_SetField(old.oldVolumeLabel, "yd3");
  old.oldZeroFlag = 0;
  str_SetField(old.oldOffsetFormat, "{VAL} {DIR}");
  str_SetField(old.oldLeftText, "L");
  str_SetField(old.oldRightText, "R");
  // These three must be in place before the loop over the unit systems copies the older decimals.
  old.oldPrecision.decimals[corvex::kPrecArea] = 2;
  old.oldPrecision.decimals[corvex::kPrecTemperature] = 2;
  old.oldPrecision.decimals[corvex::kPrecPressure] = 2;
  old.oldAzimuthLetter = 'Q';
  old.oldNorthLetter = 'N';
  old.oldSlopeLetter = 'S';
  old.oldVerticalLetter = 'Z';
  str_SetField(old.oldAngleDigit, "7");
  old.oldAngleNotation = 1;
  old.oldVerticalNotation = 1;

  // Units and formats.
  UnitSettings &u = all->units;
  u.unitSystem = 0;
  u.metresPerFoot = 0.3048;
  settings_FreePrecisionTables();
  struct PerSystem {
    int32_t sheetUnit;
    double largeAreaFactor, volumeFactor, curveBase;
    int32_t temperatureUnit, pressureUnit;
    const char *areaLabel, *largeAreaLabel, *volumeLabel;
    const char *distanceLabels[5];
  };
  // One row for each unit system, in index order: feet, metres, and a third with placeholder or
  // empty labels. In the metric row the large area has the same label as the plain one, so its
  // factor is 1. Taken as positions in the label lists below, temperature 2 and pressure 1 of the
  // first row are F and inHg.
  static const PerSystem kSystems[corvex::kUnitSystems] = {
      {0, 43560.0, 27.0, -100.0, 2, 1, "SQ FT", "ACRES", "yd3", {"ft", "'", "FT", "Ft", "feet"}},
      {2, 1.0, 1.0, -20.0, 0, 0, "SQ M", "SQ M", "m^3", {"m", "meters", "METERS", "M", "m"}},
      {2, 1.0, 1.0, -100.0, 0, 0, "SQ ??", "SQ ??", "", {"", "", "", "", ""}},
  };
  for (int i = 0; i < corvex::kUnitSystems; ++i) {
    const PerSystem &d = kSystems[i];
    UnitSystemSettings &s = u.system[i];
    s.sheetUnit = d.sheetUnit;
    s.sheetIsWorld = 0;
    str_SetField(s.offsetFormat, "{VAL} {DIR}");
    str_SetField(s.offsetLeftText, "L");
    str_SetField(s.offsetRightText, "R");
    str_SetField(s.offsetZeroText, "");
    s.largeAreaFactor = d.largeAreaFactor;
    s.volumeFactor = d.volumeFactor;
    s.curveBase = d.curveBase;
    // All three systems start with the same decimals. The one at k = 12 keeps whatever value it
    // had, so nothing here may count on it being reset.
    CopyDecimals(s.precision, old.oldPrecision);
    s.directionMode = 0;
    s.distanceKind = 13;
    s.angleInputKind = 20;
    s.verticalKind = 11;
    s.angleNotation = 1;
    s.verticalNotation = 1;
    s.temperatureUnit = d.temperatureUnit;
    s.pressureUnit = d.pressureUnit;
    str_SetField(s.areaLabel, d.areaLabel);
    str_SetField(s.largeAreaLabel, d.largeAreaLabel);
    str_SetField(s.volumeLabel, d.volumeLabel);
    for (int j = 0; j < 5; ++j)
      str_SetField(s.distanceLabels[j], d.distanceLabels[j]);
  }
  static const char *const kPressureLabels[9] = {"mmHg", "inHg", "hPa", "mBar", "Bar",
                                                 "Pascal", "atm", "psi", "psf"};
  for (int i = 0; i < 9; ++i)
    str_SetField(u.pressureLabels[i], kPressureLabels[i]);
  static const char *const kTemperatureLabels[3] = {"C", "K", "F"};
  for (int i = 0; i < 3; ++i)
    str_SetField(u.temperatureLabels[i], kTemperatureLabels[i]);

  // Drawing aids.
  all->trav = TraverseSettings{0.0, 0.0, 90.0, 0.0, 0.0, 0, 0, 0, 0, 1};
  // These brace lists fill the members by position, so they must follow the declaration order of
  // each struct. Inserting or moving a member there shifts the values here, often without a
  // compile error.
  all->fieldTrav = FieldTraverseSettings{0.0, 0.0, 6372.0, 0.142, 1.0, 0.0, 0, 0, 0, 0, 0,
                                         255, 135, 15, 15, 15};
  all->points = PointSettings{corvex::kUnsetValue, 1, 1, 1, 0, 0};
  // The first two grids and snaps share one spacing. The third of each is finer, with a step of 1
  // instead of 100.
  DefaultGrid(all->grid[0], 100.0, 0.2);
  DefaultGrid(all->grid[1], 100.0, 0.2);
  DefaultGrid(all->grid[2], 1.0, 0.1);
  DefaultSnap(all->snap[0], 100.0);
  DefaultSnap(all->snap[1], 100.0);
  DefaultSnap(all->snap[2], 1.0);
  all->display = DisplaySettings{1, 0, 5, 0, 0, 0, 0, 0, 0, 1, 10, 5, 10, 0};
  // Empty braces reset every member to its default initializer, or to zero where it has none.
  all->displayAuto = DisplayAutoSettings{};
  all->objSnap = ObjSnapSettings{};
  all->search = SearchSettings{4, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1};

  PlotSettings &plot = all->plot;
  plot.plotHead[0] = 50.0;
  plot.plotHead[1] = 0.0;
  plot.plotHead[2] = 20.0;
  plot.plotHead[3] = 20.0;
  // The plot values are the same numbers in every unit system; they are not converted between feet
  // and metres.
  for (int i = 0; i < corvex::kUnitSystems; ++i) {
    plot.plotReal1[i] = 0.05;
    plot.plotReal2[i] = 0.1;
    plot.plotReal3[i] = 0.1;
  }
  plot.plotInt = 10;
  str_SetField(plot.plotText, "D");
  plot.plotByte1 = 'A';
  plot.plotByte2 = 'A';
  // memset writes bytes, so an entry becomes 1 only while penMap has one-byte elements. With
  // 32-bit elements each would read 16843009.
  std::memset(plot.penMap, 1, sizeof plot.penMap);
  plot.plotTail = 0;
}
