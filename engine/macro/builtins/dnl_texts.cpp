// The text and format builtins: string handling, and the engine's own notation of stations,
// distances, angles, pressures, temperatures, coordinates and point numbers. An option left
// out takes the project's setting of the current unit system.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "roads/alignments.h"
#include "core/file/dn_db.h"
#include "core/file/mainblock.h"
#include "core/records/dntype_text.h"
#include "core/records/points.h"
#include "core/runtime/engine.h"
#include "core/runtime/settings.h"
#include "core/runtime/str.h"
#include "core/records/fonts.h"
#include "drafting/plotbuff.h"
#include "core/runtime/fmt.h"
#include "edit/parse.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;
using namespace corvex;

// A buffer of this size holds 2999 characters and the terminator.
constexpr size_t kText = 3000;
constexpr size_t kSubText = 6000;
constexpr size_t kShortText = 256;
// Quantity hands its formatter a bare char pointer without a size, so a formatted text must fit in
// 399 characters and the terminator.
constexpr size_t kFormatted = 400;

// The project's decimals of the current unit system at that position of the table.
int Decimals(int position) {
  const UnitSystemSettings *settings = settings_Current();
  return settings ? settings->precision.decimals[position] : 0;
}

// Accepts the short and the long form only; another count is reported against the long.
void TwoForms(int n, int shortForm, int longForm) {
  // With forms 5 and 6, a count of 4 is checked against 6, which it cannot match, and so it is
  // reported. Callers afterwards need to tell only the two forms apart.
  if (n != shortForm && n != longForm)
    dnl_CheckArgCount(n, longForm);
}

// Takes a view, so SubString can hand over a slice of its buffer without first copying it into a
// terminated string.
void ReturnText(int n, std::string_view text) { dnl_ReturnCell(n, StringCell(text)); }

void ProjectName(int n) {
  dnl_CheckArgCount(n, 0);
  char path[corvex::kPathLen] = {};
  dn_db_GetProjectPath(path);
  // Cuts the path to 256 characters. The smaller of the two bounds is used so that the index stays
  // inside the array even if kPathLen were 256 or less.
  path[std::min<size_t>(sizeof path - 1, 256)] = '\0';
  char title[43] = {};
  // Without a main block the title stays empty, and S1 is still overwritten, so no older text
  // remains there.
  if (ProjectMainBlock *main = dn_db_Main())
    str_CopyCut(title, sizeof title, main->projectTitle);
  dnl_SetRegisterString(1, title);
  ReturnText(n, path);
}

void TrimString(int n) {
  dnl_CheckArgCount(n, 1);
  char text[kText];
  String(n, 1, text, sizeof text);
  str_Trim(text);
  ReturnText(n, text);
}

// The result is built in storage of its own, so a long replacement is returned whole.
void ReplaceSubString(int n) {
  dnl_CheckArgCount(n, 3);
  char text[kText], part[kText], replacement[kText];
  String(n, 1, text, sizeof text);
  String(n, 2, part, sizeof part);
  String(n, 3, replacement, sizeof replacement);
  // Room for the text, one whole replacement and the terminator: 10 and 4 characters give 15
  // bytes. One replacement cannot need more, because the part taken out only shortens the text.
  std::vector<char> result(std::strlen(text) + std::strlen(replacement) + 1);
  // The extra byte copies the terminator, which the replacement needs because it edits this copy
  // in place.
  std::memcpy(result.data(), text, std::strlen(text) + 1);
  dnl_Registers().i[1] = str_ReplaceFirst(result.data(), result.size(), part, replacement);
  ReturnText(n, result.data());
}

void WildnameString(int n) {
  dnl_CheckArgCount(n, 2);
  char pattern[kText], name[kText];
  String(n, 1, pattern, sizeof pattern);
  String(n, 2, name, sizeof name);
  // The pattern is the first argument and the name the second; any nonzero match is reported as 1.
  dnl_ReturnInt(n, str_WildcardMatch(pattern, name) ? 1 : 0);
}

// From start (counted from 1) for count characters; an invalid start gives the whole text,
// a count below 0 or not below the length leaves the rest.
void SubString(int n) {
  dnl_CheckArgCount(n, 3);
  char text[kSubText];
  String(n, 1, text, sizeof text);
  const int32_t start = Int(n, 2), count = Int(n, 3);
  const std::string_view whole(text);
  const int32_t length = static_cast<int32_t>(whole.size());
  std::string_view result = whole;
  if (start >= 1 && start <= length) {
    // start counts from 1 and the view from 0. For "ABCDE" with start 2 and count 3 this leaves
    // "BCDE", which the next step cuts to "BCD".
    result = whole.substr(static_cast<size_t>(start - 1));
    // The count is compared with the whole length, not with what is left. For "ABCDE" with start 4
    // and count 4 the cut still runs on "DE", and substr stops at its end, giving "DE". A count of
    // 0 gives an empty text.
    if (count >= 0 && count < length)
      result = result.substr(0, static_cast<size_t>(count));
  }
  ReturnText(n, result);
}

void IndexString(int n) {
  dnl_CheckArgCount(n, 2);
  char text[kText], part[kText];
  String(n, 1, text, sizeof text);
  String(n, 2, part, sizeof part);
  // Adding 1 turns the zero-based place into one counted from 1, which SubString accepts as its
  // start; a find result of -1 becomes 0.
  dnl_ReturnInt(n, str_Find(text, part) + 1);
}

// The unset station writes nothing.
void StaString(int n) {
  if (n != 1 && n != 2)
    dnl_CheckArgCount(n, 2);
  const double station = Number(n, 1);
  // With one argument, -1 is passed in place of an alignment number.
  const int32_t alignment = n == 2 ? Int(n, 2) : -1;
  char text[kFormatted] = {};
  // The comparison is exact, so a computed station that merely comes close to the unset value is
  // still formatted.
  if (station != corvex::kUnsetValue)
    road_FormatStation(station, alignment, 0, text);
  ReturnText(n, text);
}

// A kind text: H or h horizontal, anything else slope.
int DistanceKindOf(int n, int k) {
  // Room for one letter and the terminator, since the first letter alone decides. An empty text
  // counts as slope.
  char kind[2];
  String(n, k, kind, sizeof kind);
  return kind[0] == 'H' || kind[0] == 'h' ? FMT_DIST_HORZ : FMT_DIST_SLOPE;
}

// The forms differ in more than the precision: with five arguments the two distance kinds are
// letters read by DistanceKindOf, with six they are integer codes passed on as given.
void DistanceString(int n) {
  TwoForms(n, 5, 6);
  const int32_t label = Int(n, 1);
  int from = 0, to = 0, precision = 0;
  if (n == 5) {
    from = DistanceKindOf(n, 2);
    to = DistanceKindOf(n, 3);
  } else {
    from = Int(n, 2);
    to = Int(n, 3);
  }
  const double distance = Number(n, 4), vertical = Number(n, 5);
  precision = n == 6 ? Int(n, 6) : Decimals(corvex::kDecDistance);
  char text[kFormatted] = {};
  fmt_Distance(distance, vertical, label, from, to, precision, text);
  ReturnText(n, text);
}

// The decimals that suit a vertical kind.
int VerticalDecimals(int kind) {
  switch (kind) {
  case FMT_VA_HORIZON:
  case FMT_VA_NADIR:
  case FMT_VA_ZENITH:
    return Decimals(corvex::kDecVertical);
  case FMT_VA_PERCENT1:
  case FMT_VA_PERCENT2:
    return Decimals(corvex::kDecPercent);
  case FMT_VA_RATIO1:
  case FMT_VA_RATIO2:
    return Decimals(corvex::kDecRatio);
  case FMT_VA_DIST:
    return Decimals(corvex::kDecDistance);
  // Another kind gets 0 decimals, and VerticalString still passes it to the formatter.
  default:
    return 0;
  }
}

// A sixth integer is checked; the precision stays the project's.
void VerticalString(int n) {
  TwoForms(n, 5, 6);
  const int32_t style = Int(n, 1), kind = Int(n, 2);
  const double angle = Number(n, 3);
  const int32_t distanceKind = Int(n, 4);
  const double distance = Number(n, 5);
  if (n == 6)
    Int(n, 6);
  char text[kFormatted] = {};
  // The decimals follow the kind in which the angle is written, not distanceKind.
  fmt_Vertical(style, kind, angle, distanceKind, distance, VerticalDecimals(kind), text);
  ReturnText(n, text);
}

void BearingString(int n) {
  TwoForms(n, 2, 5);
  const int32_t style = Int(n, 1);
  const double direction = Number(n, 2);
  // The short form formats with an unset distance, the project's angle decimals and flag 0; the
  // long form replaces all three.
  double distance = corvex::kUnsetValue;
  int precision = Decimals(corvex::kDecAngle), flag = 0;
  if (n == 5) {
    distance = Number(n, 3);
    precision = Int(n, 4);
    flag = Int(n, 5);
  }
  const UnitSystemSettings *settings = settings_Current();
  char text[kFormatted] = {};
  // The direction mode comes from the project in both forms, or is 0 when there are no settings.
  fmt_Bearing(direction, distance, style, precision, settings ? settings->directionMode : 0, flag,
              text);
  ReturnText(n, text);
}

void AngleString(int n) {
  // Both forms carry the precision, so no project default is taken here; the long form adds the
  // distance and the flag.
  TwoForms(n, 3, 5);
  const int32_t style = Int(n, 1);
  const double angle = Number(n, 2);
  const int32_t precision = Int(n, 3);
  double distance = corvex::kUnsetValue;
  int flag = 0;
  if (n == 5) {
    distance = Number(n, 4);
    flag = Int(n, 5);
  }
  char text[kFormatted] = {};
  fmt_Angle(style, angle, distance, precision, flag, text);
  ReturnText(n, text);
}

// value, label, unit, [precision]: the project's decimals at `Position` without it.
template <void (*Format)(double, int, int, int, char *), int Position> void Quantity(int n) {
  // Format and Position are fixed at compile time, so each use in kTextRows is a plain function of
  // its own, and a further quantity with the same formatter signature needs just a row.
  TwoForms(n, 3, 4);
  const double value = Number(n, 1);
  const int32_t label = Int(n, 2), unit = Int(n, 3);
  const int precision = n == 4 ? Int(n, 4) : Decimals(Position);
  char text[kFormatted] = {};
  Format(value, label, unit, precision, text);
  ReturnText(n, text);
}

// As the C library's asctime, in the C locale: "Wed Jun 30 21:49:08 1993\n".
void AscTime(int n) {
  dnl_CheckArgCount(n, 0);
  // Own name tables keep the names English whatever locale the process has set.
  static constexpr const char *kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char *kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[64] = {};
  // The text stays empty if the clock or the conversion fails, and the weekday and month are
  // checked before they index the tables. The day is padded to three places, so the 5th of June
  // reads "Jun  5"; tm_year counts from 1900, so 93 gives 1993.
  if (now != static_cast<std::time_t>(-1) && localtime_r(&now, &local) && local.tm_wday >= 0 &&
      local.tm_wday < 7 && local.tm_mon >= 0 && local.tm_mon < 12)
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[local.tm_wday],
                  kMonths[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  1900 + local.tm_year);
  ReturnText(n, text);
}

void ParseStation(int n) {
  dnl_CheckArgCount(n, 2);
  char text[kText];
  String(n, 1, text, sizeof text);
  int32_t kind = Int(n, 2);
  // The parser gets upper-case text. The cast to unsigned char is needed because toupper is
  // undefined for negative char values other than EOF.
  for (char *p = text; *p; ++p)
    *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  // Kinds 0 and 99 both ask for the project's distance kind, which is 0 when there are no
  // settings.
  if (kind == 0 || kind == 99) {
    const UnitSystemSettings *settings = settings_Current();
    kind = settings ? settings->distanceKind : 0;
  }
  double value = 0;
  int zone = 1, found = 0;
  // Here 1 means failure and 0 success, the reverse of ParsePtNum and ParsePressure. After a
  // failure the registers keep their old values.
  if (!parse_Distance(kind, text, &value, &zone, &found)) {
    dnl_ReturnInt(n, 1);
    return;
  }
  DnlHostRegisters &x = dnl_Registers();
  x.i[1] = found;
  x.d[1] = value;
  x.i[2] = zone;
  dnl_ReturnInt(n, 0);
}

// An unchecked argument as the integer it holds: a double truncated, anything else 0.
int32_t LooseInt(int n, int k) {
  const DnlCell &c = Arg(n, k);
  if (c.tag == kDnlInteger)
    return c.v.i;
  // The clamp comes before the cast because converting a double outside the range of the integer
  // is undefined. So 3.9 gives 3, -3.9 gives -3 and 1e12 gives 2147483647, while NaN and the
  // infinities fall through to 0.
  if (c.tag == kDnlDouble && std::isfinite(c.v.d))
    return static_cast<int32_t>(std::clamp(std::trunc(c.v.d), -2147483648.0, 2147483647.0));
  return 0;
}

void ParseCoordinates(int n) {
  dnl_CheckArgCount(n, 6);
  const double refX = Number(n, 1), refY = Number(n, 2);
  char text[kText];
  String(n, 6, text, sizeof text);
  // These three accept an argument of another type, which LooseInt turns into 0 instead of having
  // it reported.
  const int32_t distanceKind = LooseInt(n, 3), verticalKind = LooseInt(n, 4), view = LooseInt(n, 5);
  double x = 0, y = 0, z = 0;
  int32_t record = 0, point = 0;
  int distanceOut = 0, verticalOut = 0;
  const int status = parse_Coordinates(refX, refY, distanceKind, verticalKind, view, text, &x, &y,
                                       &z, &record, &point, &distanceOut, &verticalOut);
  // The registers are written for status 0 alone; any other status reaches the macro as -1 and
  // leaves them as they were.
  if (status == 0) {
    DnlHostRegisters &r = dnl_Registers();
    r.d[1] = x;
    r.d[2] = y;
    r.d[3] = z;
    r.i[1] = record;
    r.i[2] = point;
    r.i[3] = distanceOut;
    r.i[4] = verticalOut;
  }
  dnl_ReturnInt(n, status == 0 ? 0 : -1);
}

void StrWidth(int n) {
  dnl_CheckArgCount(n, 4);
  char text[kShortText];
  String(n, 1, text, sizeof text);
  const int32_t font = Int(n, 2), line = Int(n, 3);
  const double size = Number(n, 4);
  int lines = 0;
  const double width = font_StrWidth(text, font, line, size, &lines);
  // The width is the answer and the line count goes to I1, so a macro must read I1 before another
  // builtin overwrites it.
  dnl_Registers().i[1] = lines;
  dnl_ReturnDouble(n, width);
}

// The record stays the drafting layer's text-code record.
void ExpandTextCodes(int n) {
  dnl_CheckArgCount(n, 3);
  const int32_t record = Int(n, 1);
  char text[kShortText];
  String(n, 2, text, sizeof text);
  const int32_t all = Int(n, 3);
  // Set before the test for 0, so a call with record 0 also replaces the current text record.
  plotbuff_SetCurrentTextRec(record);
  // With no record to expand against, the text goes back unchanged.
  if (record == 0) {
    ReturnText(n, text);
    return;
  }
  // The output has the same size as the input buffer, and that size is passed on, so an expansion
  // has to fit 255 characters and the terminator.
  char out[kShortText] = {};
  plotbuff_ExpandTextCodes(all != 0, 0, text, out, static_cast<int>(sizeof out), 0);
  ReturnText(n, out);
}

void GetTextLine(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t line = Int(n, 1);
  char text[kShortText];
  String(n, 2, text, sizeof text);
  char out[kShortText] = {};
  dntype_GetTextLine(line, text, out);
  ReturnText(n, out);
}

void TextHasEatCodes(int n) {
  dnl_CheckArgCount(n, 1);
  char text[kShortText];
  String(n, 1, text, sizeof text);
  dnl_ReturnInt(n, plotbuff_TextHasEatCodes(text) ? 1 : 0);
}

void FormatPtNum(int n) {
  dnl_CheckArgCount(n, 1);
  char out[kShortText] = {};
  dntype_PtFormatNum(Int(n, 1), out);
  ReturnText(n, out);
}

void ParsePtNum(int n) {
  dnl_CheckArgCount(n, 1);
  char text[64];
  String(n, 1, text, sizeof text);
  int32_t point = 0;
  const int found = dntype_PtParseNum(text, &point);
  // I1 becomes 0 on failure, so an older number cannot be taken for the result.
  dnl_Registers().i[1] = found ? point : 0;
  dnl_ReturnInt(n, found ? 1 : 0);
}

// D1 always; I1 the unit for a text that is not empty.
void ParsePressure(int n) {
  dnl_CheckArgCount(n, 2);
  char text[80];
  String(n, 1, text, sizeof text);
  const int32_t unit = Int(n, 2);
  double pressure = 0;
  // Starts as the unit asked for, so I1 repeats the argument when the parser leaves it alone.
  int unitOut = unit;
  const int read = parse_Pressure(text, unit, &pressure, &unitOut);
  DnlHostRegisters &x = dnl_Registers();
  x.d[1] = read ? pressure : 0.0;
  if (text[0])
    x.i[1] = unitOut;
  dnl_ReturnInt(n, read ? 1 : 0);
}

// The functions above are local to this unit, so a macro reaches them through these rows alone: a
// new builtin stays out of reach until it has one.
constexpr DnlBuiltinRow kTextRows[] = {
    dnl_Row("ProjectName", ProjectName),
    dnl_Row("TrimString", TrimString),
    dnl_Row("ReplaceSubString", ReplaceSubString),
    dnl_Row("WildnameString", WildnameString),
    dnl_Row("SubString", SubString),
    dnl_Row("IndexString", IndexString),
    dnl_Row("StaString", StaString),
    dnl_Row("DistanceString", DistanceString),
    dnl_Row("VerticalString", VerticalString),
    dnl_Row("BearingString", BearingString),
    dnl_Row("AngleString", AngleString),
    dnl_Row("PressureString", Quantity<fmt_Pressure, corvex::kDecPressure>),
    dnl_Row("TemperatureString", Quantity<fmt_Temperature, corvex::kDecTemperature>),
    dnl_Row("AscTime", AscTime),
    dnl_Row("ParseStation", ParseStation),
    dnl_Row("ParseCoordinates", ParseCoordinates),
    dnl_Row("StrWidth", StrWidth),
    dnl_Row("ExpandTextCodes", ExpandTextCodes),
    dnl_Row("GetTextLine", GetTextLine),
    dnl_Row("TextHasEatCodes", TextHasEatCodes),
    dnl_Row("FormatPtNum", FormatPtNum),
    dnl_Row("ParsePtNum", ParsePtNum),
    dnl_Row("ParsePressure", ParsePressure),
};

} // namespace

// The rows have static storage duration, so a table that refers to them stays valid for the whole
// run.
DnlBuiltinTable dnl_TextBuiltins() { return kTextRows; }
