// Formatting of angles, bearings, distances, vertical angles and slopes, stations, areas,
// coordinates, temperatures, pressures and times in the current project's notations.
#include "core/runtime/fmt.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/runtime/settings.h"

using namespace corvex;

namespace {

constexpr double kRadPerDeg = 0.017453292519943295;
constexpr double kDegPerRad = 57.29577951308232;

// Intermediate text of a formatter; long enough for any "%.*lf" of a double at the
// decimals the settings allow.
struct Text {
  char s[512] = {};

  // Output beyond 511 characters is cut and still terminated. The arguments must not point into s,
  // because it is overwritten while they are read.
  __attribute__((format(printf, 2, 3))) void Set(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(s, sizeof s, format, args);
    va_end(args);
  }
  // Writes over the old terminator and passes vsnprintf only the space left, so a full buffer cuts
  // the addition instead of overrunning.
  __attribute__((format(printf, 2, 3))) void Append(const char *format, ...) {
    std::size_t n = std::strlen(s);
    va_list args;
    va_start(args, format);
    std::vsnprintf(s + n, sizeof s - n, format, args);
    va_end(args);
  }
  void CopyTo(char *out) const { std::strcpy(out, s); }
};

// Without a project this yields one shared default object, so the formatters read settings through
// it with no null check of their own.
const UnitSystemSettings &Current() {
  static const UnitSystemSettings none;
  const UnitSystemSettings *settings = settings_Current();
  return settings ? *settings : none;
}

// The position is not range-checked; pass one of the kDec constants.
int Decimals(int position) { return Current().precision.decimals[position]; }

// Angle notation codes with their unit and degrees-minutes-seconds entry style.
struct NotationRow {
  int code, unit, entryStyle;
};
// Unit 1 is the only unit with several codes, told apart by entry style. Units 2 to 4 have one row
// each, which is why fmt_AngleNotationCode can ignore the style for them.
constexpr NotationRow kAngleNotations[] = {
    {1, 1, 1}, {2, 1, 2}, {3, 1, 3}, // degrees-minutes-seconds: blank, packed, dotted
    {4, 2, 0},                       // decimal degrees
    {5, 3, 0},                       // grads
    {6, 4, 0},                       // mils
};

// The current project's angle unit and DMS entry style.
struct AngleNotation {
  int unit = 0;
  int entryStyle = 0;
};
// An unknown code leaves both members 0, and AngleText then produces an empty text.
AngleNotation CurrentAngleNotation() {
  AngleNotation n;
  fmt_AngleNotationSplit(Current().angleNotation, &n.unit, &n.entryStyle);
  return n;
}

double PowerOfTen(int exponent) { return std::pow(10.0, exponent); }

bool IsUnset(double value) { return value <= kUnsetValue; }

// A precision table entry that applies to a value: decimals, keep zeros, keep point.
struct TableEntry {
  int decimals;
  int keepZeros;
  int keepPoint;
};

// The index is checked against the table again before use. On false the entry is left untouched
// and the caller stays with the project's own decimals; DistanceEntry and AreaEntry follow the
// same contract.
bool BearingEntry(double value, TableEntry *entry) {
  const UnitSystemSettings &settings = Current();
  int index = settings_FindBearingPrecisionTableIndex(-1, value);
  if (index < 0 || static_cast<std::size_t>(index) >= settings.bearingTable.size())
    return false;
  const int32_t *v = settings.bearingTable[static_cast<std::size_t>(index)].values;
  *entry = {v[0], v[1], v[2]};
  return true;
}

bool DistanceEntry(double value, TableEntry *entry) {
  const UnitSystemSettings &settings = Current();
  int index = settings_FindDistancePrecisionTableIndex(-1, value);
  if (index < 0 || static_cast<std::size_t>(index) >= settings.distanceTable.size())
    return false;
  const int32_t *v = settings.distanceTable[static_cast<std::size_t>(index)].values;
  *entry = {v[0], v[1], v[2]};
  return true;
}

// The value must already be in the unit of the chosen table: fmt_Area divides by the large area
// factor before it asks.
bool AreaEntry(int large, double value, TableEntry *entry) {
  const UnitSystemSettings &settings = Current();
  const auto &table = large ? settings.largeAreaTable : settings.areaTable;
  int index = settings_FindAreaPrecisionTableIndex(-1, large ? 1 : 0, value);
  if (index < 0 || static_cast<std::size_t>(index) >= table.size())
    return false;
  const int32_t *v = table[static_cast<std::size_t>(index)].values;
  *entry = {v[0], v[1], v[2]};
  return true;
}

// Rounds through the number core with keep zeros set, keep point clear, to the nearest.
void Round(double value, int decimals, char *out) {
  fmt_NumberCore(value, PowerOfTen(-decimals), decimals, 1, 0, 0, out);
}

// Degrees, minutes and seconds. `p` the decimals of the seconds (negative: a step of
// several seconds).
void FormatDms(int style, double angle, int p, int degreeSymbol, Text &text) {
  // The sign is split off first, so truncation works on a magnitude and a small negative angle
  // keeps its minus: -0.5 degrees has 0 whole degrees but still prints with "-0".
  const char *sign = "";
  if (angle < 0) {
    angle = -angle;
    sign = "-";
  }
  // Precision -1 picks the first step, 5 seconds; -4 picks 30 seconds and -8 picks 3600, a whole
  // degree. The seconds then print without decimals.
  static constexpr double kSteps[] = {5, 10, 20, 30, 60, 600, 1800, 3600};
  double h;
  if (p <= -1 && p >= -8) {
    h = kSteps[-p - 1];
    p = 0;
  } else {
    if (p < 0 || p > 9)
      p = 2;
    h = PowerOfTen(-p);
  }
  // Rounded on the total seconds before the split, so seconds and minutes never reach 60.
  double s = angle * 3600.0;
  // For 29.99999 degrees with p 0, s is 107999.964 and q is 107999. The remainder 0.964 lifts q to
  // 108000, which splits into 30 degrees, 0 minutes, 0 seconds.
  double q = std::trunc(s / h);
  // The remainder is taken against the same quotient, so a step that binary fractions
  // cannot hold exactly (0.1, 0.01) does not round a whole step up.
  if ((s - q * h) / h + 1e-8 >= 0.5)
    q += 1;
  // The small surplus keeps the two truncations below from dropping a whole degree or minute when
  // the product falls just short of it. It stays under half of the last printed digit, so the
  // seconds still print as rounded.
  double total = q * h + (p > 0 ? h / 3.0 : 0.1);
  double degrees = std::trunc(total / 3600.0);
  double minutes = std::trunc((total - 3600.0 * degrees) / 60.0);
  double seconds = total - 3600.0 * degrees - 60.0 * minutes;

  char secText[64];
  // The width covers two whole digits, the point and p decimals, so with p 2 five seconds print as
  // "05.00". The packed and dotted forms need that leading zero to be readable.
  std::snprintf(secText, sizeof secText, "%0*.*f", p > 0 ? p + 3 : 2, p, seconds);
  if (style == kEntryStyle) {
    // 10.5125 degrees with p 0 gives "10 30 45", "103045" or "10.3045" for entry styles 1, 2 and
    // 3.
    switch (CurrentAngleNotation().entryStyle) {
    case 1:
      text.Set("%s%.0f %02.0f %s", sign, degrees, minutes, secText);
      break;
    case 2:
      text.Set("%s%.0f%02.0f%s", sign, degrees, minutes, secText);
      break;
    case 3: {
      // The dotted form already has a point after the degrees, so the one in the seconds is
      // removed: "45.25" becomes "4525". The moved length equals the tail plus its terminator.
      if (char *dot = std::strchr(secText, '.'))
        std::memmove(dot, dot + 1, std::strlen(dot));
      text.Set("%s%.0f.%02.0f%s", sign, degrees, minutes, secText);
      break;
    }
    default:
      break;
    }
    return;
  }
  text.Set("%s%.0f%c%02.0f'%s\"", sign, degrees, degreeSymbol ? kDegreeChar : ' ', minutes,
           secText);
}

// Turns decimal degrees into the project's angle unit. The style and degree symbol matter only for
// degrees-minutes-seconds, and the distance only there with TABLE_NDEC, where it selects the
// bearing table entry.
void AngleText(int style, double angle, double distance, int precision, int degreeSymbol,
               Text &text) {
  text.s[0] = '\0';
  int unit = CurrentAngleNotation().unit;
  int entry = Decimals(kDecAngle);
  if (unit == 1) {
    int p;
    TableEntry table{};
    // Negative values down to -8 pass through on purpose, since FormatDms reads them as steps of
    // several seconds. Larger magnitudes fall back to the project's angle decimals.
    if (precision == DEFAULT_NDEC)
      p = entry;
    else if (precision == TABLE_NDEC)
      p = BearingEntry(distance, &table) ? table.decimals : entry;
    else
      p = std::abs(precision) < 9 ? precision : entry;
    FormatDms(style, angle, p, degreeSymbol, text);
    return;
  }
  double scale, circle;
  const char *full;
  switch (unit) {
  case 2:
    scale = 1.0, circle = 360.0, full = "360";
    break;
  case 3:
    scale = 400.0 / 360.0, circle = 400.0, full = "400";
    break;
  case 4:
    scale = 6400.0 / 360.0, circle = 6400.0, full = "6400";
    break;
  default:
    return;
  }
  // 45 degrees become 50 grads or 800 mils.
  double value = angle * scale;
  // fmod brings a huge value down at once, so the subtraction loop below stays short.
  if (value >= circle * 1000.0)
    value = std::fmod(value, circle);
  // Only the upper end is wrapped. Negative values keep their sign, which fmt_Vertical relies on
  // for horizon angles below the horizontal.
  while (value >= circle)
    value -= circle;
  // Steps of seconds and the bearing table have no meaning in these units, so negative precisions,
  // DEFAULT_NDEC and TABLE_NDEC all end at the project's decimals.
  int decimals = precision >= 0 && precision <= 9 ? precision : entry;
  Round(value, decimals, text.s);
  // Rounded up to a full circle: that is 0.
  if (std::strncmp(text.s, full, std::strlen(full)) == 0)
    text.Set("%.*f", decimals, 0.0);
}

// A kind may arrive as its FormatKind number or as the character code of its letter, so 1 and 'H'
// both select the horizon angle.
bool IsKind(int kind, int number, char letter) { return kind == number || kind == letter; }

} // namespace

double fmt_Normalize360(double angle) {
  // The limit bounds the loops below to at most 28 turns.
  if (std::fabs(angle) > 10000.0)
    angle = 0.0;
  while (angle < 0.0)
    angle += 360.0;
  // This also catches a tiny negative angle whose sum with 360 rounds to exactly 360.0, so the
  // result stays below 360.
  while (angle >= 360.0)
    angle -= 360.0;
  return angle;
}

bool fmt_AngleNotationSplit(int code, int *unit, int *entryStyle) {
  *unit = *entryStyle = 0;
  for (const NotationRow &row : kAngleNotations) {
    if (row.code == code) {
      *unit = row.unit;
      *entryStyle = row.entryStyle;
      return true;
    }
  }
  return false;
}

int fmt_AngleNotationCode(int unit, int entryStyle) {
  for (const NotationRow &row : kAngleNotations)
    if (row.unit == unit && (unit != 1 || row.entryStyle == entryStyle))
      return row.code;
  return -1;
}

void fmt_ProjectAngleNotation(int *unit, int *entryStyle) {
  AngleNotation n = CurrentAngleNotation();
  *unit = n.unit;
  *entryStyle = n.entryStyle;
}

int fmt_NumberCore(double value, double step, int decimals, int keepZeros, int keepPoint,
                   int mode, char *out) {
  Text text;
  // Zero, negative values and values up to one step leave here, rounded by printf alone; mode,
  // keepZeros and keepPoint do not apply to them. The negated comparison sends NaN this way too,
  // and the first test prevents a division by zero.
  if (step == 0.0 || !(value > step)) {
    text.Set("%.*f", decimals, value);
    text.CopyTo(out);
    return 1;
  }
  // Splits the value into whole steps and a remainder; the mode only decides whether one more step
  // is added. The fmod folds a remainder that floating point left at a full step or more.
  double q = std::trunc(value / step);
  double r = std::fmod(value - step * q, step);
  switch (mode) {
  case 0:
    // The tolerance rounds up halves that binary fractions store slightly low: 2.675 with step
    // 0.01 gives 268 steps and prints "2.68".
    if (r / step + 0.0001 >= 0.5)
      q += 1;
    break;
  case 1:
    // An excess of up to a ten-thousandth of a step is taken as binary noise and does not round
    // up.
    if (r / step > 0.0001)
      q += 1;
    break;
  case 2:
    // Rounding down still adds a step when the remainder is practically a whole one: 0.3 / 0.1
    // truncates to 2, and this restores 3.
    if (r / step + 0.0001 >= 1.0)
      q += 1;
    break;
  default:
    break;
  }
  // Zero or negative decimals print a whole number, since a negative precision would make printf
  // fall back to six decimals.
  if (decimals > 0)
    text.Set("%.*f", decimals, q * step);
  else
    text.Set("%.0f", q * step);
  if (keepPoint && !std::strchr(text.s, '.'))
    text.Append(".");
  // Trimming needs a point, so the zeros of "1200" survive. "12.500" becomes "12.5", and "12.000"
  // becomes "12", or "12." with keepPoint.
  if (!keepZeros && std::strchr(text.s, '.')) {
    std::size_t n = std::strlen(text.s);
    while (n > 1 && text.s[n - 1] == '0')
      text.s[--n] = '\0';
    if (n > 0 && text.s[n - 1] == '.' && !keepPoint)
      text.s[--n] = '\0';
  }
  text.CopyTo(out);
  return 1;
}

void fmt_Angle(int style, double angle, double distance, int precision, int degreeSymbol,
               char *out) {
  out[0] = '\0';
  Text text;
  AngleText(style, angle, distance, precision, degreeSymbol, text);
  text.CopyTo(out);
}

void fmt_Bearing(double azimuth, double distance, int style, int precision, int mode,
                 int degreeSymbol, char *out) {
  if (mode == DEFAULT_MODE)
    mode = Current().directionMode;
  char c1, c2;
  double angle;
  // Mode 1 measures a full-circle azimuth from north, mode 2 from south; every other mode gives a
  // quadrant bearing.
  bool quadrant = mode != 1 && mode != 2;
  if (!quadrant) {
    c2 = 'A';
    // The entry form of an azimuth prints the angle without letters, so c1 is not needed there.
    c1 = style == kEntryStyle ? '\0' : (mode == 1 ? 'N' : 'S');
    if (mode == 2)
      azimuth -= 180.0;
    // With mode 2 an azimuth of 190 becomes 10, counted from south; normalising also brings
    // results below 0 back into the circle.
    angle = fmt_Normalize360(azimuth);
  } else {
    // Each quadrant measures from north or south towards east or west: 225 becomes S 45 W. On the
    // borders, 90 is N 90 E, 180 is S 0 W and 270 is N 90 W.
    double a = fmt_Normalize360(azimuth);
    if (a >= 270.0)
      c1 = 'N', c2 = 'W', angle = 360.0 - a;
    else if (a >= 180.0)
      c1 = 'S', c2 = 'W', angle = a - 180.0;
    else if (a > 90.0)
      c1 = 'S', c2 = 'E', angle = 180.0 - a;
    else
      c1 = 'N', c2 = 'E', angle = a;
  }

  Text t;
  AngleText(style, angle, distance, precision, degreeSymbol, t);
  // A rounded full circle prints as 0.
  AngleNotation notation = CurrentAngleNotation();
  int unit = notation.unit;
  const char *angleText = t.s;
  // Packed DDDMMSS: 36 degrees 0x minutes also begin with "360"; only seven digits before
  // the point are a full circle.
  bool packed = unit == 1 && style == kEntryStyle && notation.entryStyle == 2;
  // Skipping two characters turns "360" into "0" and keeps whatever follows. In packed form 36
  // degrees 5 minutes 30 seconds is "360530", six digits, and must stay as it is.
  if ((unit == 1 || unit == 2) && std::strncmp(t.s, "360", 3) == 0 &&
      (!packed || std::strcspn(t.s, ".") >= 7))
    angleText += 2;
  else if (unit == 3 && std::strncmp(t.s, "400", 3) == 0)
    angleText += 2;
  else if (unit == 4 && std::strncmp(t.s, "6400", 4) == 0)
    angleText += 3;

  Text text;
  // For S 45 W and an angle text "45", styles 1 to 5 give "S 45 W", "SW45", "SW 45", "45SW" and
  // "45 SW"; the default gives "S45W".
  switch (style) {
  case 1:
    if (quadrant)
      text.Set("%c %s %c", c1, angleText, c2);
    else
      text.Set("%c%c%s", c1, c2, angleText);
    break;
  case 2:
    text.Set("%c%c%s", c1, c2, angleText);
    break;
  case 3:
    text.Set("%c%c %s", c1, c2, angleText);
    break;
  case 4:
    text.Set("%s%c%c", angleText, c1, c2);
    break;
  case 5:
    text.Set("%s %c%c", angleText, c1, c2);
    break;
  default:
    if (quadrant)
      text.Set("%c%s%c", c1, angleText, c2);
    else
      text.Set("%s", angleText);
    break;
  }
  text.CopyTo(out);
}

// Converts between horizontal and slope distance if a zenith angle is known, then rounds and adds
// the label or the entry letter. A negative zenith means there is none.
void fmt_Distance(double distance, double zenith, int style, int givenKind, int wantedKind,
                  int precision, char *out) {
  Text text;
  // Beyond this size the value prints with three significant digits, without conversion, letter or
  // label.
  if (std::fabs(distance) > 1e7) {
    text.Set("%.3g", distance);
    text.CopyTo(out);
    return;
  }
  if (zenith >= 0.0) {
    // Slope is horizontal divided by the sine: 100 horizontal at zenith 60 is 115.470. Near zenith
    // 0 or 180 the sine vanishes, and the distance is left unconverted.
    double s = std::sin(zenith * kRadPerDeg);
    if (std::fabs(s) > 1e-9) {
      if (givenKind == FMT_DIST_HORZ && wantedKind == FMT_DIST_SLOPE)
        distance /= s;
      else if (givenKind != FMT_DIST_HORZ && wantedKind == FMT_DIST_HORZ)
        distance *= s;
    }
  } else if (givenKind == FMT_DIST_HORZ && wantedKind == FMT_DIST_SLOPE) {
    wantedKind = FMT_DIST_HORZ; // no zenith to reduce by
  }

  int d = Decimals(kDecDistance);
  // The caller's precision counts only while the project entry is an ordinary one. With an entry
  // of -1 that entry wins, the step is 10, and 127 prints as "130".
  int p = (d == DEFAULT_NDEC || d == TABLE_NDEC || (d >= 0 && d <= 9)) ? precision : d;
  // Lifts values stored just under a half so they round up. From five project decimals on, the
  // bias shrinks to a tenth of the last place to stay clear of the printed digits.
  double bias = d < 5 ? 1e-6 : PowerOfTen(-(d + 1));

  int decimals = d, keepZeros = 1, keepPoint = 0;
  double step = PowerOfTen(-d);
  TableEntry entry{};
  if (p == TABLE_NDEC) {
    // Without a matching entry the project's decimals and step stay in force. An entry with
    // negative decimals keeps the project's step as well.
    if (DistanceEntry(distance, &entry)) {
      decimals = entry.decimals;
      if (entry.decimals >= 0)
        step = PowerOfTen(-entry.decimals);
      keepZeros = entry.keepZeros;
      keepPoint = entry.keepPoint;
    }
  } else if (p != DEFAULT_NDEC) {
    decimals = p;
    if (p >= 0)
      step = PowerOfTen(-p);
  }
  char number[512];
  fmt_NumberCore(distance + bias, step, decimals, keepZeros, keepPoint, 0, number);

  bool slope = wantedKind == FMT_DIST_SLOPE;
  if (style == kEntryStyle) {
    // At zenith 90 slope and horizontal distance are equal, and without a zenith nothing was
    // converted, so no letter is needed to tell them apart.
    if (zenith == 90.0 || IsUnset(zenith))
      text.Set("%s", number);
    else
      text.Set("%c%s", slope ? 'S' : 'H', number);
  } else {
    if (slope)
      text.Set("SD %s", number);
    else
      text.Set("%s", number);
    // Styles outside 0..4 use the first label. It is appended without a blank, so any spacing has
    // to come from the label itself.
    int word = style >= 0 && style <= 4 ? style : 0;
    text.Append("%s", Current().distanceLabels[word]);
  }
  text.CopyTo(out);
}

int fmt_PlainDistance(char *out, const double *distance) {
  fmt_Distance(*distance, kUnsetValue, kEntryStyle, FMT_DIST_HORZ, FMT_DIST_HORZ,
               Decimals(kDecStation), out);
  // Only a text with a point is trimmed: "12.500" becomes "12.5" while "100" keeps its zeros.
  if (std::strchr(out, '.')) {
    std::size_t n = std::strlen(out);
    while (n > 0 && out[n - 1] == '0')
      out[--n] = '\0';
    if (n > 0 && out[n - 1] == '.')
      out[--n] = '\0';
  }
  return static_cast<int>(std::strlen(out));
}

void fmt_Station(double station, char *out) {
  Text text;
  int n = Decimals(kDecStationDigits);
  int decimals = Decimals(kDecStation);
  // Values that cannot carry station digits print as plain numbers.
  if (n == 0 || !std::isfinite(station) || std::fabs(station) >= 1e15) {
    text.Set("%.*f", decimals, station);
    text.CopyTo(out);
    return;
  }
  double m = decimals <= 0 ? 1.0 : PowerOfTen(decimals);
  double w = PowerOfTen(n);
  // Values within 0.0001 below zero print without a minus, which avoids "-0+00".
  const char *sign = station < -0.0001 ? "-" : "";
  // Rounding comes before the split so that it carries over the plus sign: 199.999 with two
  // station digits and two decimals becomes 200 and prints "2+00.00".
  double a = std::floor(std::fabs(station) * m + 0.5) / m;
  double h = std::floor(a / w);
  double r = a - w * h;
  // The part after the plus prints as tens, zero-padded to n - 1 digits, followed by the units
  // with decimals. 1234.56 with two digits gives 12, 3 and 4.56, so "12+34.56"; 1005 with three
  // gives "1+005".
  double t = std::trunc(r / 10.0);
  double u = r - 10.0 * t;
  // With a single station digit t is 0 and the precision is 0, for which printf writes nothing, so
  // 123.4 gives "12+3.4".
  text.Set("%s%.0f+%*.*lld%.*f", sign, h, n - 1, n - 1, static_cast<long long>(t), decimals, u);
  text.CopyTo(out);
}

void fmt_Area(double area, int style, int large, int precision, char *out) {
  const UnitSystemSettings &settings = Current();
  Text text;
  if (std::fabs(area) > 1e14) {
    text.Set("%.3g", area);
    text.CopyTo(out);
    return;
  }
  int entryDecimals = Decimals(large ? kDecLargeArea : kDecSquareArea);
  // Converted before the table lookup and the rounding, both of which work in the large unit.
  if (large)
    area /= settings.largeAreaFactor;
  int decimals = entryDecimals, keepZeros = 1, keepPoint = 0;
  TableEntry entry{};
  if (precision == TABLE_NDEC) {
    if (AreaEntry(large, area, &entry)) {
      decimals = entry.decimals;
      keepZeros = entry.keepZeros;
      keepPoint = entry.keepPoint;
    }
  } else if (precision != DEFAULT_NDEC && precision >= 0 && precision <= 9) {
    decimals = precision;
  }
  // Negative decimals from the table keep the project's step, and fmt_NumberCore then prints a
  // whole number.
  double step = PowerOfTen(decimals >= 0 ? -decimals : -entryDecimals);
  char number[512];
  fmt_NumberCore(area, step, decimals, keepZeros, keepPoint, 0, number);
  if (style == kEntryStyle)
    text.Set("%s", number);
  else
    text.Set("%s %s", number, large ? settings.largeAreaLabel : settings.areaLabel);
  text.CopyTo(out);
}

void fmt_Vertical(int style, int kind, double zenith, int distanceKind, double distance,
                  int precision, char *out) {
  out[0] = '\0';
  if (kind == 0 || kind == DEFAULT_MODE)
    kind = Current().verticalKind;
  double z = fmt_Normalize360(zenith);
  // Folds the second half of the circle back, so 300 is treated as 60 and z lies in 0..180 from
  // here on.
  if (z > 180.0)
    z = 360.0 - z;
  bool entry = style == kEntryStyle;
  // These decimals serve percent, ratio and the entry form of the vertical distance. The angle
  // forms hand the raw precision to AngleText, which interprets its codes itself.
  int dv = precision >= 0 && precision <= 9 ? precision : Decimals(kDecVertical);
  Text text, angle;

  auto zenithForm = [&](int anglePrecision) {
    AngleText(style, z, kUnsetValue, anglePrecision, 0, angle);
    text.Set("%c%s", 'Z', angle.s);
  };

  if (IsKind(kind, FMT_VA_HORIZON, 'H') || IsKind(kind, FMT_VA_NADIR, 'N') ||
      IsKind(kind, FMT_VA_ZENITH, 'Z')) {
    char letter;
    double value;
    if (IsKind(kind, FMT_VA_HORIZON, 'H'))
      letter = 'H', value = 90.0 - z;
    else if (IsKind(kind, FMT_VA_NADIR, 'N'))
      letter = 'N', value = 180.0 - z;
    else
      letter = 'Z', value = z;
    // At z 95 the horizon form is -5, the nadir form 85 and the zenith form 95. Only the entry
    // form carries the letter, because the parsers must know which one it is.
    AngleText(style, value, kUnsetValue, precision, 0, angle);
    if (entry)
      text.Set("%c%s", letter, angle.s);
    else
      text.Set("%s", angle.s);
  } else if (IsKind(kind, FMT_VA_PERCENT1, 'P') || IsKind(kind, FMT_VA_PERCENT2, '%')) {
    // Straight up or down has no finite grade. Elsewhere z 45 gives 100%.
    if (std::fabs(z) < 1e-6 || std::fabs(z - 180.0) < 1e-6)
      zenithForm(Decimals(kDecVertical));
    else
      text.Set("%.*f%c", dv, 100.0 * std::tan((90.0 - z) * kRadPerDeg), '%');
  } else if (IsKind(kind, FMT_VA_RATIO1, 'R') || IsKind(kind, FMT_VA_RATIO2, ':')) {
    // A level line has no finite ratio. The ratio is run to rise, so z 45 gives 1:1 and flatter
    // lines give larger numbers.
    if (std::fabs(z - 90.0) < 1e-6)
      zenithForm(precision);
    else
      text.Set("%.*f:1", dv, std::tan(z * kRadPerDeg));
  } else if (IsKind(kind, FMT_VA_DIST, 'D')) {
    double v;
    double r = z * kRadPerDeg;
    // Rise from a horizontal distance is distance / tan z, from a slope distance distance * cos z:
    // 100 at z 60 gives 57.735 or 50. A vanishing tangent or a distance of 1e8 and more yields 0.
    if (distanceKind == FMT_DIST_HORZ) {
      double tz = std::tan(r);
      v = std::fabs(tz) < 1e-8 ? 0.0 : distance / tz;
    } else {
      v = std::fabs(distance) >= 1e8 ? 0.0 : distance * std::cos(r);
    }
    if (entry) {
      text.Set("%c%.*f", 'D', dv, v);
    } else {
      fmt_Distance(v, kUnsetValue, 0, FMT_DIST_HORZ, FMT_DIST_HORZ, precision, text.s);
    }
  } else if (IsKind(kind, FMT_VA_EXTRAPOLATE, 'X')) {
    text.Set("X");
  }
  text.CopyTo(out);
}

namespace {

bool IsNull(double value) { return value <= -9.99e7 || value >= 9.99e7; }

// The vertical part of a coordinate text; false when its run is too short.
bool VerticalPart(int kind, double dx, double dy, double y, int dd, Text &part) {
  // Run to rise, signed by the rise alone: dx 10, dy -5 gives "-2:1". Steep lines are inverted so
  // the number stays above 1: dx 2, dy 8 gives "1:4". A run near zero is not inverted, which would
  // divide by it.
  auto ratio = [&](bool trailingR) {
    if (std::fabs(dy) < 1e-8)
      return false;
    double r = std::copysign(std::fabs(dx / dy), dy);
    if (std::fabs(r) < 1.0 && std::fabs(dx) > 1e-8)
      part.Set("1:%.*f", dd, std::copysign(std::fabs(dy / dx), dy));
    else
      part.Set("%.*f:1", dd, r);
    if (trailingR)
      part.Append("R");
    return true;
  };
  switch (kind) {
  case FMT_VA_HORIZON:
  case FMT_VA_NADIR:
  case FMT_VA_ZENITH: {
    if (std::fabs(dx) < 1e-8)
      return false;
    // For dx 10, dy 10 the slope angle is 45, giving H45, N135 and Z45, the same relations as in
    // fmt_Vertical.
    double a = std::atan(dy / dx) * kDegPerRad;
    if (kind == FMT_VA_HORIZON)
      part.Set("H%.*f", dd, a);
    else if (kind == FMT_VA_NADIR)
      part.Set("N%.*f", dd, a + 90.0);
    else
      part.Set("Z%.*f", dd, 90.0 - a);
    return true;
  }
  case FMT_VA_PERCENT1:
  case FMT_VA_PERCENT2:
    if (std::fabs(dx) < 1e-8)
      return false;
    part.Set("%.*f%c", dd, std::copysign(100.0 * std::fabs(dy / dx), dy),
             kind == FMT_VA_PERCENT1 ? 'P' : '%');
    return true;
  case FMT_VA_RATIO2:
    return ratio(false);
  case FMT_VA_RATIO1:
    return ratio(true);
  case FMT_VA_DIST:
    part.Set("%.*fD", dd, dy);
    return true;
  // The elevation form prints y itself; the other forms use differences from the reference.
  case FMT_VA_ELEV:
    part.Set("%.*fE", dd, y);
    return true;
  case FMT_RELATIVE:
    part.Set("@%.*f", dd, dy);
    return true;
  default:
    return false;
  }
}

// Keep this list equal to the cases of VerticalPart. A kind listed only here makes fmt_Coordinates
// return -1; one listed only there is never reached, as the plain pair is printed first.
bool IsVerticalPartKind(int kind) {
  switch (kind) {
  case FMT_VA_HORIZON:
  case FMT_VA_NADIR:
  case FMT_VA_ZENITH:
  case FMT_VA_PERCENT1:
  case FMT_VA_PERCENT2:
  case FMT_VA_RATIO1:
  case FMT_VA_RATIO2:
  case FMT_VA_DIST:
  case FMT_VA_ELEV:
  case FMT_RELATIVE:
    return true;
  default:
    return false;
  }
}

bool OnReference(double refX, double refY, double x, double y) {
  return !IsNull(x) && !IsNull(y) && std::fabs(x - refX) <= 0.0001 &&
         std::fabs(y - refY) <= 0.0001;
}

} // namespace

int fmt_Coordinates(double refX, double refY, double x, double y, double z, int view,
                    int distanceKind, int verticalKind, char *out) {
  if (view == 4)
    return fmt_CoordinatePair(refX, refY, x, y, z, view, distanceKind, verticalKind, out);
  // On the reference point run and rise are zero and most forms are undefined, so both parts
  // switch to relative and print zero differences.
  if (OnReference(refX, refY, x, y))
    distanceKind = verticalKind = FMT_RELATIVE;
  double dx = x - refX, dy = y - refY;
  int dd = Decimals(kDecDistance);
  Text text;
  if (!IsVerticalPartKind(verticalKind)) {
    text.Set("%.*f,%.*f", Decimals(kDecCoordinate), dx, Decimals(kDecCoordinate), dy);
    text.CopyTo(out);
    return static_cast<int>(std::strlen(out));
  }
  // With reference 100,50 and point 110,55 the first part is 11.18 for slope, 5 for depth, 10 for
  // relative and the absolute x, 110, otherwise.
  switch (distanceKind) {
  case FMT_DIST_SLOPE:
    text.Set("S%.*f", dd, std::sqrt(dx * dx + dy * dy));
    break;
  case FMT_MAX_DEPTH:
    text.Set("M%.*f", dd, std::fabs(dy));
    break;
  case FMT_RELATIVE:
    text.Set("@%.*f", dd, dx);
    break;
  default:
    text.Set("%.*f", dd, x);
    break;
  }
  Text part;
  // Returning before the copy is what leaves the caller's buffer untouched.
  if (!VerticalPart(verticalKind, dx, dy, y, dd, part))
    return -1;
  text.Append(", %s", part.s);
  text.CopyTo(out);
  return static_cast<int>(std::strlen(out));
}

int fmt_CoordinatePair(double refX, double refY, double x, double y, double /*z*/, int /*view*/,
                       int distanceKind, int verticalKind, char *out) {
  if (OnReference(refX, refY, x, y))
    distanceKind = verticalKind = FMT_RELATIVE;
  if (distanceKind == FMT_DIST_SLOPE || distanceKind == FMT_MAX_DEPTH)
    return 0;
  double dx = x - refX;
  int dd = Decimals(kDecDistance);
  Text text, part;
  if (distanceKind == FMT_RELATIVE)
    text.Set("@%.*f", dd, dx);
  else
    text.Set("%.*f", dd, x);
  switch (verticalKind) {
  case FMT_VA_PERCENT1:
  case FMT_VA_PERCENT2:
    part.Set("%.*f%c", dd, y, verticalKind == FMT_VA_PERCENT1 ? 'P' : '%');
    break;
  case FMT_VA_RATIO1:
  case FMT_VA_RATIO2: {
    if (std::fabs(y) < 1e-8)
      return -1;
    // A grade in percent becomes a ratio through 100 / |y|: 2 gives "50:1", while 400 gives 0.25
    // and is inverted to "1:4".
    double r = std::copysign(100.0 / std::fabs(y), y);
    if (std::fabs(r) < 1.0 && std::fabs(dx) > 1e-8)
      part.Set("1:%.*f", dd, std::copysign(std::fabs(y) / 100.0, y));
    else
      part.Set("%.*f:1", dd, r);
    if (verticalKind == FMT_VA_RATIO1)
      part.Append("R");
    break;
  }
  case FMT_VA_ELEV:
    part.Set("%.*fE", dd, refY + y);
    break;
  case FMT_RELATIVE:
    part.Set("@%.*f", dd, y - refY);
    break;
  default:
    text.Set("%.*f,%.*f", Decimals(kDecCoordinate), dx, Decimals(kDecCoordinate), y);
    text.CopyTo(out);
    return 1;
  }
  text.Append(", %s", part.s);
  text.CopyTo(out);
  return 1;
}

void fmt_Temperature(double celsius, int style, int unit, int precision, char *out) {
  const ProjectSettings *all = settings_Get();
  // -1 selects the project's unit; the bounds test below guards the label lookup, and without a
  // project the label is empty.
  if (unit == -1)
    unit = Current().temperatureUnit;
  double value = settings_ConvertTemperature(celsius, 0, unit);
  int decimals = precision >= 0 && precision <= 9 ? precision : Decimals(kDecTemperature);
  char number[512];
  Round(value, decimals, number);
  Text text;
  const char *word = all && unit >= 0 && unit < 3 ? all->units.temperatureLabels[unit] : "";
  if (style == kEntryStyle)
    text.Set("%s", number);
  else
    text.Set("%s%s", number, word);
  text.CopyTo(out);
}

void fmt_Pressure(double hectopascals, int style, int unit, int precision, char *out) {
  const ProjectSettings *all = settings_Get();
  if (unit == -1)
    unit = Current().pressureUnit;
  double value = settings_ConvertPressure(hectopascals, 3, unit);
  int decimals = precision >= 0 && precision <= 9 ? precision : Decimals(kDecPressure);
  char number[512];
  Round(value, decimals, number);
  Text text;
  const char *word = all && unit >= 0 && unit < 9 ? all->units.pressureLabels[unit] : "";
  if (style == kEntryStyle)
    text.Set("%s", number);
  else
    text.Set("%s%s", number, word);
  text.CopyTo(out);
}

int fmt_TimeHms(char *out, int hours, int minutes, int seconds) {
  Text text;
  text.Set("%7d hr %2.2d min %2.2d sec", hours, minutes, seconds);
  text.CopyTo(out);
  return static_cast<int>(std::strlen(out));
}

int fmt_Time(double seconds, char *out) {
  // Whole parts, kept within the range of the printed integers.
  auto whole = [](double v) {
    v = std::trunc(v);
    // Clamping comes before the cast because converting an out-of-range double to int is
    // undefined. The negated test also catches NaN.
    if (!(v > -2147483647.0))
      return -2147483647;
    if (v > 2147483647.0)
      return 2147483647;
    return static_cast<int>(v);
  };
  // 3725.9 seconds give 1 hour with 125.9 left, then 2 minutes and 5 seconds; fractions are
  // dropped, not rounded.
  double h = std::trunc(seconds / 3600.0);
  double b = seconds - 3600.0 * h;
  int minutes = 0, rest = 0;
  if (b > 0) {
    double m = std::trunc(b / 60.0);
    minutes = whole(m);
    if (b - 60.0 * m > 0)
      rest = whole(b - 60.0 * m);
  }
  return fmt_TimeHms(out, whole(h), minutes, rest);
}

int fmt_DateTime(const std::time_t *time, char *out) {
  out[0] = '\0';
  std::tm local{};
  if (!time || !localtime_r(time, &local))
    return -1;
  // Formatted locally first, so on failure the caller keeps the empty string set above.
  char text[64];
  if (std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local) == 0)
    return -1;
  std::strcpy(out, text);
  int n = static_cast<int>(std::strlen(out));
  return n > 0 ? n : -1;
}

void fmt_GetUserName(char *buffer, int length) {
  if (!buffer || length < 0)
    return;
  std::strncpy(buffer, "UNKNOWN", static_cast<std::size_t>(length));
  // strncpy adds no terminator when the name fills all length characters, so it is set by hand.
  buffer[length] = '\0';
  if (const char *name = std::getenv("USER")) {
    std::strncpy(buffer, name, static_cast<std::size_t>(length));
    buffer[length] = '\0';
  }
}

int parse_CodeLetterKind(const char *text) {
  if (!text)
    return 0;
  // The two arrays run in parallel: a letter's position in the first is the index of its kind in
  // the second.
  static const char kLetters[] = "%*:DEHNPRXZ";
  static const int kKinds[] = {4, 8, 6, 7, 9, 1, 2, 3, 5, 10, 11};
  const unsigned char c = static_cast<unsigned char>(text[0]);
  // strchr also finds the terminator, so an empty text would index one past the end of kKinds
  // without this test.
  if (c)
    if (const char *at = std::strchr(kLetters, c))
      return kKinds[at - kLetters];
  return c;
}

// Not a strict inverse of parse_CodeLetterKind: 1 and 12 both give 'H', which parses back to 1,
// and the 'S' of 13 parses to its own character code. Unlisted values pass through unchanged, so a
// character code such as 'H' stays itself.
int parse_FormatCodeLetter(int kind) {
  switch (kind) {
  case 0: case 24: case 99: return 0;
  case 1: case 12: return 'H';
  case 2: return 'N';
  case 3: return 'P';
  case 4: return '%';
  case 5: return 'R';
  case 6: return ':';
  case 7: return 'D';
  case 8: return '*';
  case 9: return 'E';
  case 10: return 'X';
  case 11: return 'Z';
  case 13: return 'S';
  default: return kind >= 14 && kind <= 23 ? 2 : kind;
  }
}
