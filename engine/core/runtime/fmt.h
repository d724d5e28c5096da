// Formatting of survey quantities in the current project's units and notations. Every
// formatter writes into the caller's buffer (which must hold the result) and allocates
// nothing. Angles are decimal degrees, azimuths clockwise from north, vertical angles
// zenith angles.
#pragma once

#include <ctime>

namespace corvex {

// Format kinds, shared with the parsers and the macro language.
enum FormatKind : int {
  FMT_VA_HORIZON = 1,
  FMT_VA_NADIR = 2,
  FMT_VA_PERCENT1 = 3,
  FMT_VA_PERCENT2 = 4,
  FMT_VA_RATIO1 = 5,
  FMT_VA_RATIO2 = 6,
  FMT_VA_DIST = 7,
  FMT_VA_2D = 8,
  FMT_VA_ELEV = 9,
  FMT_VA_EXTRAPOLATE = 10,
  FMT_VA_ZENITH = 11,
  FMT_DIST_HORZ = 12,
  FMT_DIST_SLOPE = 13,
  FMT_HA_NE = 14,
  FMT_HA_SE = 15,
  FMT_HA_SW = 16,
  FMT_HA_NW = 17,
  FMT_HA_NA = 18,
  FMT_HA_AL = 19,
  FMT_HA_AR = 20,
  FMT_HA_DL = 21,
  FMT_HA_DR = 22,
  FMT_HA_SA = 23,
  FMT_PT_PT = 24,
  FMT_MAX_DEPTH = 25,
  FMT_OFFSET = 26,
  FMT_RELATIVE = 27,
  FMT_ALL = 100,
};

constexpr int DEFAULT_NDEC = 98; // the quantity's entry of the decimals table
constexpr int TABLE_NDEC = 99;   // decimals from the quantity's precision table
constexpr int DEFAULT_MODE = 99; // the project's bearing mode, vertical kind, distance kind
constexpr int kEntryStyle = -1;  // the data-entry form that the parsers read back
constexpr char kDegreeChar = 127; // the degree sign of the engine's stroke fonts

// Positions in the decimals table read by the formatters.
enum FormatDecimals : int {
  kDecAngle = 0,
  kDecVertical = 1,
  kDecDistance = 2,
  kDecCoordinate = 3,
  kDecElevation = 4,
  kDecLargeArea = 5,
  kDecStation = 7, // stations and plain distances
  kDecPercent = 8,
  kDecRatio = 9,
  kDecStationDigits = 10, // digits after the "+"; 0 prints stations as plain numbers
  kDecSquareArea = 11,
  kDecTemperature = 13,
  kDecPressure = 14,
};

} // namespace corvex

// Rounding core: step and mode (0 nearest, 1 up, 2 down); values not above the step print
// as they are. Result 1.
int fmt_NumberCore(double value, double step, int decimals, int keepZeros, int keepPoint,
                   int mode, char *out);

void fmt_Angle(int style, double angle, double distance, int precision, int degreeSymbol,
               char *out);
void fmt_Bearing(double azimuth, double distance, int style, int precision, int mode,
                 int degreeSymbol, char *out);
void fmt_Vertical(int style, int kind, double zenith, int distanceKind, double distance,
                  int precision, char *out);

void fmt_Distance(double distance, double zenith, int style, int givenKind, int wantedKind,
                  int precision, char *out);
int fmt_PlainDistance(char *out, const double *distance);
void fmt_Station(double station, char *out);
void fmt_Area(double area, int style, int large, int precision, char *out);

// The length written, or -1 (output untouched) when the vertical form needs a run that is
// within 1e-8 of zero.
int fmt_Coordinates(double refX, double refY, double x, double y, double z, int view,
                    int distanceKind, int verticalKind, char *out);
// View 4 (y a grade in percent): 1 written, 0 nothing written, -1 no ratio.
int fmt_CoordinatePair(double refX, double refY, double x, double y, double z, int view,
                       int distanceKind, int verticalKind, char *out);

void fmt_Temperature(double celsius, int style, int unit, int precision, char *out);
void fmt_Pressure(double hectopascals, int style, int unit, int precision, char *out);

int fmt_Time(double seconds, char *out);
int fmt_TimeHms(char *out, int hours, int minutes, int seconds);
int fmt_DateTime(const std::time_t *time, char *out);
// `buffer` holds length + 1 characters.
void fmt_GetUserName(char *buffer, int length);

// Azimuth normalised into [0, 360); magnitudes above 10000 count as 0.
double fmt_Normalize360(double angle);

// The angle notation code kept per unit system, the code that the angle parser and the
// macro language's AngleFormat speak: 1, 2, 3 degrees-minutes-seconds entered with blanks
// (D MM SS.s), packed (DDDMMSS.s) or dotted (D.MMSSs); 4 decimal degrees; 5 grads; 6 mils.
// The formatters and parsers work with the angle unit (1 degrees-minutes-seconds, 2 decimal
// degrees, 3 grads, 4 mils) and, in degrees-minutes-seconds, the entry style (1..3).
// One table serves both directions.
//
// Splits a code: true with the unit and the entry style (0 outside degrees-minutes-
// seconds); false, both 0, for any other code.
bool fmt_AngleNotationSplit(int code, int *unit, int *entryStyle);
// The code of a unit and entry style (the style counts only for unit 1); -1 for none.
int fmt_AngleNotationCode(int unit, int entryStyle);
// The current project's angle unit and entry style, both 0 without a project or with a
// code outside 1..6.
void fmt_ProjectAngleNotation(int *unit, int *entryStyle);

// Letter to kind: "%" 4, "*" 8, ":" 6, "D" 7, "E" 9, "H" 1, "N" 2, "P" 3, "R" 5, "X" 10,
// "Z" 11; any other first character gives its own code.
int parse_CodeLetterKind(const char *text);
// Kind to letter (0 none, 2 for the direction kinds).
int parse_FormatCodeLetter(int kind);
