// Unit, number-format and drawing-aid settings of a project: the groups of the main block,
// the precision tables, the conversions and the helpers that read the current unit system.
#pragma once

#include <cstdint>
#include <vector>

namespace corvex {
constexpr int kUnitSystems = 3;     // 0 English, 1 metric, 2 a third set reached by index
constexpr int kPrecisionCount = 15; // decimals per quantity, PrecisionSet
constexpr int kViewCount = 8;       // views with their own grid and snap settings
constexpr double kUnsetValue = -9.99e29;

// Positions k of a PrecisionSet.
enum PrecisionKind : int {
  kPrecAngle = 0,
  kPrecVertical = 1,
  kPrecDistance = 2,
  kPrecCoordinate = 3,
  kPrecElevation = 4,
  kPrecArea = 5,
  kPrecRoadView = 6,
  kPrecPlainDistance = 7,
  kPrecFieldTraverse = 8,
  kPrecExtra9 = 9,
  kPrecDefaults = 10,
  kPrecLargeArea = 11,
  kPrecExtra12 = 12,
  kPrecTemperature = 13,
  kPrecPressure = 14,
};
} // namespace corvex

// Display decimals per quantity (see corvex::PrecisionKind).
struct PrecisionSet {
  int32_t decimals[corvex::kPrecisionCount] = {};
};

// Entries of the value-dependent precision tables, kept sorted by ascending threshold.
// The first value is the number of decimals.
struct AreaPrecisionEntry {
  double threshold = 0;
  int32_t values[4] = {};
};
struct PrecisionEntry { // distance and bearing tables
  double threshold = 0;
  int32_t values[3] = {};
};

// The settings that exist once per unit system.
struct UnitSystemSettings {
  int32_t sheetUnit = 0;    // 0 inch, 1 mm, 2 cm, 3 dm, 4 m (4 only for English)
  int32_t sheetIsWorld = 0; // nonzero: sheet sizes in project units
  char offsetFormat[30] = {};   // "{VAL}" the value, "{DIR}" the side text
  char offsetLeftText[10] = {};
  char offsetRightText[10] = {};
  char offsetZeroText[30] = {}; // empty: none
  double largeAreaFactor = 0;   // square project units per large-area unit
  double volumeFactor = 0;      // cubic project units per volume unit
  double curveBase = 0;         // <0 arc definition over |v|, >0 chord definition, 0 100-unit arc
  PrecisionSet precision;
  std::vector<AreaPrecisionEntry> areaTable;
  std::vector<AreaPrecisionEntry> largeAreaTable;
  std::vector<PrecisionEntry> distanceTable;
  std::vector<PrecisionEntry> bearingTable;
  int32_t directionMode = 0;    // 0 quadrant bearings, 1 azimuths from north, 2 from south
  int32_t distanceKind = 0;     // 12 horizontal, 13 slope
  int32_t angleInputKind = 0;   // format kind 14..23
  int32_t verticalKind = 0;     // code-letter kind 1..11
  int32_t angleNotation = 0;    // 1-3 DMS (blank, packed, dotted), 4 degrees, 5 grads, 6 mils
  int32_t verticalNotation = 0; // notation of the vertical-angle formatter (not a DMS style)
  int32_t temperatureUnit = 0;  // 0 Celsius, 1 Kelvin, 2 Fahrenheit
  int32_t pressureUnit = 0;     // 0..8, see settings_ConvertPressure
  char areaLabel[10] = {};
  char largeAreaLabel[10] = {};
  char volumeLabel[10] = {};
  char distanceLabels[5][10] = {}; // the first is the project unit's word
};

struct UnitSettings {
  int32_t unitSystem = 0; // current unit system (see settings_CurrentIndex)
  UnitSystemSettings system[corvex::kUnitSystems];
  double metresPerFoot = 0; // one value for all systems
  char pressureLabels[9][12] = {};   // per pressure unit code
  char temperatureLabels[3][12] = {}; // per temperature unit code
};

// Unit fields of project files before version 878, converted by settings_ConvertOldUnits.
struct OldUnitFields {
  double oldMetresPerFoot = 0;
  double oldVolumeFactor = 0;
  char unitLetter[2] = {};  // "E" or "M"
  char unitLetter2[2] = {}; // "E" or "M"; the unit system of an old file
  char oldVolumeLabel[10] = {};
  char oldAreaLabel[10] = {};
  char oldLargeAreaLabel[10] = {};
  int32_t oldZeroFlag = 0;
  char oldOffsetFormat[30] = {};
  char oldLeftText[10] = {};
  char oldRightText[10] = {};
  float oldLargeAreaFactor = 0; // stored with the label-set settings
  PrecisionSet oldPrecision;    // chunk 1019
  char oldDistanceLabels[8][8] = {}; // four English, four metric (segment-label group)
  char oldAzimuthLetter = 0;  // 'Q' quadrant bearings
  char oldNorthLetter = 0;    // 'N' north
  char oldSlopeLetter = 0;    // 'S' slope distances
  char oldVerticalLetter = 0; // a code letter
  char oldAngleDigit[2] = {}; // a key digit
  int32_t oldAngleNotation = 0;
  int32_t oldVerticalNotation = 0;
};

// Drawing aids. The order of the fields is the order of their get and set exports.
struct TraverseSettings {
  double travReal1 = 0, travReal2 = 0, travReal3 = 0, travReal4 = 0, travReal5 = 0;
  // travInt2..travInt4 are also reported by the draft settings.
  int32_t travInt1 = 0, travInt2 = 0, travInt3 = 0, travInt4 = 0, travInt5 = 0;
};

struct FieldTraverseSettings {
  double ftReal1 = 0, ftReal2 = 0;
  double earthRadius = 0; // km
  double refractionCoeff = 0;
  double ftScaleFactor = 0;
  double ftReal6 = 0;
  int32_t ftFlag1 = 0, ftFlag2 = 0, ftFlag3 = 0, ftFlag4 = 0, ftFlag5 = 0;
  int32_t ftInt1 = 0, ftInt2 = 0, ftInt3 = 0, ftInt4 = 0, ftInt5 = 0;
};

struct PointSettings {
  double pointReal = 0; // stored ahead of the exported fields
  int32_t nextPointNumber = 0;
  int32_t pointOpt1 = 0, pointOpt2 = 0, pointOpt3 = 0, pointOpt4 = 0; // pointOpt4: record deletion
};

struct ViewGrid {
  double gridValue[corvex::kUnitSystems][4] = {}; // gridValue1..4 of each unit system
  int32_t gridInt = 0;
  uint8_t gridByte1 = 0;
  int8_t gridByte2 = 0;
  uint8_t gridSpare = 0;
};

struct ViewSnap {
  double snapValue[corvex::kUnitSystems][4] = {}; // snapValue1..4 of each unit system
  double snapAngle = 0; // degrees clockwise from north (90 - host angle)
  // Kept in step with snapAngle: sin and cos of it and of its negative.
  double snapSin = 0, snapCos = 0, snapSinNeg = 0, snapCosNeg = 0;
  int32_t snapInt = 0;
};

struct DisplaySettings {
  int32_t dispOpt1 = 0, dispOpt2 = 0, dispOpt3 = 0, dispOpt4 = 0, dispOpt5 = 0;
  int32_t dispOpt6 = 0, dispOpt7 = 0, dispOpt8 = 0, dispOpt9 = 0, dispOpt10 = 0;
  // Chords per curve when plines become Wendrel chords: -1 and 0 keep the curve.
  int32_t arcChords = 0, spiralChords = 0, parabolaChords = 0, splineChords = 0;
};

struct DisplayAutoSettings {
  double autoLow[corvex::kUnitSystems][6] = {};
  double autoHigh[corvex::kUnitSystems][6] = {};
  int32_t autoInt[6] = {};
  int32_t autoOpt1 = 0, autoOpt2 = 0, autoOpt3 = 0, autoOpt4 = 0, autoOpt5 = 0, autoOpt6 = 0;
  char autoName1[17] = {};
  char autoName2[17] = {};
};

struct ObjSnapSettings {
  int32_t osnapOpt1 = 0, osnapOpt2 = 0, osnapOpt3 = 0, osnapOpt4 = 0;
};

struct SearchSettings {
  int32_t searchHead = 0; // stored ahead of searchMode
  int32_t searchMode = 0;
  // Record kinds searched when no explicit mask is given (on/off).
  int32_t searchPoints = 0, searchBreaklines = 0, searchPlines = 0, searchTexts = 0;
  int32_t searchSets = 0, searchTables = 0, searchBlocks = 0, searchDynaviews = 0;
  int32_t searchOpt = 0;
};

struct PlotSettings {
  double plotHead[4] = {}; // stored ahead of the exported fields
  double plotReal1[corvex::kUnitSystems] = {};
  double plotReal2[corvex::kUnitSystems] = {};
  double plotReal3[corvex::kUnitSystems] = {};
  int32_t plotInt = 0;
  char plotText[2] = {};
  int8_t plotByte1 = 0;
  int8_t plotByte2 = 0; // read by the plot-file setup
  uint8_t penMap[256] = {}; // one byte per colour
  int32_t plotTail = 0;
};

// All groups of this area, one member of the main block.
struct ProjectSettings {
  UnitSettings units;
  OldUnitFields oldUnits;
  TraverseSettings trav;
  FieldTraverseSettings fieldTrav;
  PointSettings points;
  ViewGrid grid[corvex::kViewCount];
  ViewSnap snap[corvex::kViewCount];
  DisplaySettings display;
  DisplayAutoSettings displayAuto;
  ObjSnapSettings objSnap;
  SearchSettings search;
  PlotSettings plot;
};

// ---- Access (the current project; none when no project is current)

ProjectSettings *settings_Get();
// The current unit system's index (0..2).
int settings_CurrentIndex();
// Settings of unit system `index`; an index outside 0..2 means the current one.
UnitSystemSettings *settings_System(int index);
// Settings of the current unit system.
UnitSystemSettings *settings_Current();
// The current unit system's curve definition (0 when no project is current).
double settings_CurveDefinition();

// ---- Precision tables of one unit system (index outside 0..2: the current one)
// kind: 0 area, 1 large area. Add: 1 done, 0 out of memory. Delete: 1 done, 0 no such
// position. Find: first position whose threshold is not below the value, or -1.
int settings_AddAreaPrecisionTable(int index, int kind, double threshold, const int32_t values[4]);
int settings_DeleteAreaPrecisionTable(int index, int kind, int position);
int settings_FindAreaPrecisionTableIndex(int index, int kind, double value);
int settings_AddDistancePrecisionTable(int index, double threshold, const int32_t values[3]);
int settings_DeleteDistancePrecisionTable(int index, int position);
int settings_FindDistancePrecisionTableIndex(int index, double value);
int settings_AddBearingPrecisionTable(int index, double threshold, const int32_t values[3]);
int settings_DeleteBearingPrecisionTable(int index, int position);
int settings_FindBearingPrecisionTableIndex(int index, double value);
// Frees all twelve tables of the current project.
void settings_FreePrecisionTables();

// ---- Conversions
double settings_ConvertPressure(double value, int from, int to);
double settings_ConvertTemperature(double value, int from, int to);
// Sheet units per project unit.
double settings_GetSheetScaleFactor();
// Key characters and format kinds (mode 0 key digits, mode 1 code letters).
int parse_KeyCharToKind(int mode, int c);
int parse_KindToKeyChar(int mode, int kind);
// Converts the unit fields of a project file before version 878.
void settings_ConvertOldUnits();
// Recomputes the four trigonometric fields of a snap from its angle.
void settings_UpdateSnapTrig(ViewSnap &snap);

// ---- New-project defaults of these groups
// The older unit labels, decimals and letters set with the label defaults.
void project_DefaultOldUnitLabels();
// The unit, format, older-unit and drawing-aid settings.
void project_DefaultUnitSettings();

// Search masks: the eight record-kind flags (point, BL, set, pline, text, table, dynaview,
// block); 1, or 0 when the project's search settings were taken.
int sel_DecodeSearchMask(int mask, int *point, int *breakline, int *set, int *pline, int *text,
                         int *table, int *dynaview, int *block);
