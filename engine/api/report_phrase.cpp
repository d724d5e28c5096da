// The phrase interpreter: literal text and backslash tokens of a definition's phrases, the
// condition switch, the report line with its breaking rule, and the report variables
// written in the project's notations.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/report.h"
#include "core/file/dn_db.h"
#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/file/mainblock.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/settings.h"
#include "core/runtime/fmt.h"
#include "edit/parse.h"
#include "edit/polyrec.h"
#include "fenlow.h"
#include "wendrel.h"
#include "roads/alignments.h"

using namespace corvex;

namespace {

// Expands the phrases of the current definition into report lines. report_RunPhrase splits a
// phrase into literal text and tokens; RunToken sets the condition switch, runs a layout command
// or formats a variable, trying the label, point, profile and remaining names in turn. The caller
// must have filled the variables in the shared state, because the writers read them from there.
// Text collects in the state's line buffer through report_AppendText, which breaks it at the
// definition's line width and hands it on as header or body lines. The alignment cache lasts until
// report_FreeAlignment.
constexpr int kProjectPrecision = 99;
constexpr int kMaxWidth = 1000; // token widths come from user-editable files
constexpr int kMaxDecimals = 20;
constexpr double kUnsetLimit = -9.99e7;
constexpr double kRadPerDeg = 0.017453292519943295;

ReportState g_state;

// The active alignment of station and offset values, built on first use in a report.
struct AlignmentCache {
  bool built = false;
  bool usable = false;
  Wendrel w{};
  int hal = -1;
} g_alignment;

ReportDef *Def() { return report_Current(); }

int Decimals(int position) {
  const UnitSystemSettings *u = settings_Current();
  int d = u ? u->precision.decimals[position] : 2;
  if (d < 0)
    d = 0;
  return d > kMaxDecimals ? kMaxDecimals : d;
}

// The format has to take an int and then a double, as "%.*f" does. The largest double has 309
// digits before the point, so 20 decimals still fit the buffer.
std::string Printf(const char *format, int decimals, double value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, decimals, value);
  return buffer;
}

bool Unset(double z) { return z <= kUnsetLimit || z >= 9.99e8; }

// Brings an angle into one turn: fmod keeps the sign, so -450 becomes -90 and then 270. Infinities
// and NaN become 0.
double Normalize(double a) {
  if (!std::isfinite(a))
    return 0;
  a = std::fmod(a, 360.0);
  if (a < 0)
    a += 360.0;
  return a;
}

// Length 0 asks report_AppendText to right-justify the text in the token's width, so an empty
// value still fills its column with blanks.
void Value(const std::string &text) { report_AppendText(text.c_str(), 0); }

// ---- Angles

struct DmsParts {
  int degrees = 0, minutes = 0;
  std::string seconds; // as printed, without the leading zero
};

// Unit 1 is degrees, minutes and seconds, 2 decimal degrees, 3 a circle of 400 and 4 one of 6400.
// Without settings the unit stays 0 and the result is empty.
std::string FormatDms(double angle, int decimals, bool pad, DmsParts *parts = nullptr) {
  const ReportDef *def = Def();
  const UnitSystemSettings *u = settings_Current();
  int unit = 0, style = 0;
  if (u)
    fmt_AngleNotationSplit(u->angleNotation, &unit, &style);
  if (decimals > kMaxDecimals)
    decimals = kMaxDecimals;
  if (decimals < 0)
    decimals = 0;
  if (unit == 2)
    return Printf("%.*f", decimals, angle);
  if (unit == 3)
    return Printf("%.*f", decimals, angle * 400.0 / 360.0);
  if (unit == 4)
    return Printf("%.*f", decimals, angle * 6400.0 / 360.0);
  if (unit != 1)
    return "";
  const int sign = angle < 0 ? -1 : 1;
  const double a = std::fabs(angle);
  int degrees = static_cast<int>(std::trunc(a));
  double rest = (a - degrees) * 60.0;
  int minutes = static_cast<int>(std::trunc(rest));
  double seconds = (rest - minutes) * 60.0;
  std::string sec = Printf("%.*f", decimals, seconds);
  // Rounding happens in the printing, so the carry is tested on the text. 12 degrees 59 minutes
  // 59.999 seconds at 2 decimals prints "60.00", which becomes "0.00", 60 minutes, and so 13
  // degrees 0 minutes.
  if (sec.compare(0, 2, "60") == 0) {
    sec = Printf("%.*f", decimals, 0.0);
    ++minutes;
  }
  if (minutes >= 60) {
    minutes = 0;
    ++degrees;
  }
  if (degrees >= 360)
    degrees -= 360;
  degrees *= sign;
  // True when the seconds have one digit before the point: "5.25" is then written as "05.25".
  const bool lead = sec.size() < 2 || !std::isdigit(static_cast<unsigned char>(sec[1]));
  char head[64];
  if (pad && std::abs(degrees) < 10)
    std::snprintf(head, sizeof head, "%2.2d", degrees);
  else
    std::snprintf(head, sizeof head, "%d", degrees);
  std::string text = head;
  char symbols[3] = {def ? def->degreeSymbol : '\0', def ? def->minuteSymbol : '\0',
                     def ? def->secondSymbol : '\0'};
  if (symbols[0])
    text += symbols[0];
  char mins[16];
  std::snprintf(mins, sizeof mins, "%2.2d", minutes);
  text += mins;
  if (symbols[1])
    text += symbols[1];
  if (lead)
    text += '0';
  text += sec;
  if (symbols[2])
    text += symbols[2];
  // The other notations return before this point and leave parts at zero, so BearingText reads
  // their printed text back instead.
  if (parts) {
    parts->degrees = degrees;
    parts->minutes = minutes;
    parts->seconds = sec;
  }
  return text;
}

std::string AngleText(double angle) { return FormatDms(angle, Decimals(kDecAngle), false); }

// Mode 1 prints the azimuth, mode 2 the azimuth turned by 180 degrees, and other modes a quadrant
// bearing built from the definition's templates.
std::string BearingText(double azimuth) {
  const UnitSystemSettings *u = settings_Current();
  const ReportDef *def = Def();
  const int mode = u ? u->directionMode : 0;
  if (mode == 1 || mode == 2) {
    if (mode == 2)
      azimuth -= 180.0;
    return FormatDms(Normalize(azimuth), Decimals(kDecAngle), false);
  }
  // An azimuth of 135 gives quadrant 2 and angle 45; exactly 180 falls in quadrant 3 with angle 0,
  // and 270 in quadrant 4 with angle 90.
  const double a = Normalize(azimuth);
  int quadrant;
  double angle;
  if (a <= 90.0)
    quadrant = 1, angle = a;
  else if (a < 180.0)
    quadrant = 2, angle = 180.0 - a;
  else if (a < 270.0)
    quadrant = 3, angle = a - 180.0;
  else
    quadrant = 4, angle = 360.0 - a;
  DmsParts parts;
  std::string text = FormatDms(angle, Decimals(kDecAngle), true, &parts);
  if (!def)
    return text;
  int unit = 0, style = 0;
  if (u)
    fmt_AngleNotationSplit(u->angleNotation, &unit, &style);
  // Stays -1 unless the angle is due along an axis as printed. Testing the printed digits makes
  // 89.9999999 count as 90 when it is shown as 90.
  int whole = -1;
  if (unit == 1) {
    bool zeroSeconds = parts.seconds.find_first_of("123456789") == std::string::npos;
    if (parts.minutes == 0 && zeroSeconds && (parts.degrees == 0 || parts.degrees == 90))
      whole = parts.degrees;
  } else if (!text.empty()) {
    double shown = std::strtod(text.c_str(), nullptr);
    double right = unit == 3 ? 100.0 : unit == 4 ? 1600.0 : 90.0;
    if (shown == 0.0)
      whole = 0;
    else if (shown == right)
      whole = 90;
  }
  if (def->eightLine == 'Y' && whole >= 0) {
    int word; // 0 north, 1 east, 2 south, 3 west
    // Angle 0 lies on the north-south axis and 90 on the east-west one; the quadrant picks the
    // end. Azimuth 180 comes as quadrant 3 with angle 0 and takes the south word.
    if (whole == 0)
      word = quadrant == 1 || quadrant == 4 ? 0 : 2;
    else
      word = quadrant == 1 || quadrant == 2 ? 1 : 3;
    return def->cardinal[word];
  }
  const char *templ = def->bearing[quadrant - 1];
  const char *slash = std::strchr(templ, '\\');
  if (!slash)
    return "";
  return std::string(templ, slash) + text + (slash + 1);
}

// ---- Writers

std::string DistanceText(double value) { return Printf("%.*f", Decimals(kDecCoordinate), value); }

std::string ElevationText(double value) {
  if (Unset(value))
    return "";
  return Printf("%.*f", Decimals(kDecElevation), value);
}

std::string FormattedDistance(double value, int precision) {
  char out[512];
  fmt_Distance(value, kUnsetValue, kEntryStyle, FMT_DIST_HORZ, FMT_DIST_HORZ, precision, out);
  return out;
}

std::string StationText(double station, int alignment) {
  char out[512];
  road_FormatStation(station, alignment, 0, out);
  return out;
}

std::string PtNumText(int32_t number) {
  if (number == 0)
    return "";
  char out[64] = {};
  if (!dntype_PtFormatNum(number, out))
    return "";
  return out;
}

void PutPointField(int32_t number, int field, int precision) {
  if (number == 0 || !rec_PointExists(number))
    return;
  const int32_t *entry = rec_PointEntry(number);
  RecordBody *body = entry ? rec_GetBody(*entry) : nullptr;
  if (!body)
    return;
  ReportState &s = g_state;
  if (field == 1) {
    char name[kNameMax + 1] = {};
    rec_GetName(body, name);
    std::string text = name;
    // For a name the precision is a length test: 8 lets names of 8 or more characters through, and
    // -8 those of 7 or fewer. One token with each prints a nonempty name exactly once.
    if (precision != kProjectPrecision && precision > 0 &&
        text.size() < static_cast<std::size_t>(precision))
      return;
    if (precision < 0 && text.size() >= static_cast<std::size_t>(-static_cast<long>(precision)))
      return;
    // Here the width is a maximum. A positive length is passed on below, so a short name is not
    // padded.
    if (s.width > 0 && text.size() > static_cast<std::size_t>(s.width))
      text.resize(static_cast<std::size_t>(s.width));
    if (!text.empty())
      report_AppendText(text.c_str(), static_cast<int>(text.size()));
  } else if (field == 2) {
    char name[17] = {};
    layer_GetName(body->h.layer, name);
    Value(name);
  } else if (field == 3) {
    Value(std::to_string(body->h.colour));
  } else if (field == 4) {
    Value(std::to_string(body->h.linetype));
  }
}

bool LocateOnAlignment(double x, double y, double *station, double *offset, GEO_Point3d *foot) {
  AlignmentCache &a = g_alignment;
  if (!a.built) {
    // Set before the attempt, so a missing or failed alignment is not built again for each token.
    a.built = true;
    WDRL_InitializeWendrel(&a.w);
    const int32_t record = active_GetLinear();
    if (record > 0) {
      int32_t error = 0;
      polyrec_WendrelFromRec(record, &a.w, &error);
      double begin = 0, end = 0;
      if (!error && a.w.first)
        polyrec_ExtendWendrel(record, &a.w, 10000.0, &error, &begin, &end);
      a.usable = !error && a.w.first;
      road_FindHalRec(record, &a.hal);
    }
  }
  if (!a.usable)
    return false;
  GEO_Point p{x, y};
  int found = 0;
  *station = 0;
  WDRL_ClosestStationWendrel(&a.w, &p, foot, station, offset, &found);
  return found && *station < 9.99e9;
}

// The number must belong to an existing point, but the position used is the x and y in the
// report's variables, not the record's.
void PutStationOffset(const ReportPoint &point, int part) {
  if (point.number == 0 || !rec_PointExists(point.number))
    return;
  double station = 0, offset = 0;
  GEO_Point3d foot{};
  if (!LocateOnAlignment(point.x, point.y, &station, &offset, &foot))
    return;
  if (part == 1)
    Value(StationText(station, g_alignment.hal));
  else if (part == 2)
    Value(FormattedDistance(offset, kProjectPrecision));
  else if (part == 3)
    Value(DistanceText(foot.x));
  else
    Value(DistanceText(foot.y));
}

// Course words spanned by a curve's tangent directions.
std::string DirectionWords(const ReportVars &v, const ReportDef &def) {
  // The tangents stand at right angles to the two radius directions. With a right turn, c1br 90
  // and c2br 0 give tangents 0 and 90, octants 1 and 3, and so the course words 1, 2 and 3.
  const int dir = v.direction >= 0 ? 1 : -1;
  const double ts = Normalize(v.c1br - 90.0 * dir);
  const double te = Normalize(v.c2br + 90.0 * dir);
  int s = report_Octant(ts), e = report_Octant(te);
  std::vector<int> words;
  if (dir > 0) {
    // Moves the end past the start so the loop can count through north: octants 8 to 2 become 8,
    // 9, 10, and the remainder below maps them to words 8, 1, 2. An equal octant with the end
    // behind the start means nearly a full turn.
    if (e < s || (e == s && te < ts))
      e += 8;
    for (int k = s; k <= e; ++k)
      words.push_back(k);
  } else {
    if (s < e || (s == e && te > ts))
      s += 8;
    for (int k = s; k >= e; --k)
      words.push_back(k);
  }
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0)
      text += i + 1 == words.size() ? std::string(" ") + def.connector + " " : ", ";
    text += def.course[(words[i] - 1) % 8];
  }
  return text;
}

// ---- Variables

ReportPoint *PointOf(char c, ReportVars &v) {
  switch (c) {
  case '1':
    return &v.p1;
  case '2':
    return &v.p2;
  case 'R':
    return &v.pr;
  case 'S':
    return &v.ps;
  case 'A':
    return &v.pa;
  default:
    return nullptr;
  }
}

// The point variables "P<point><suffix>"; false when the name is not one of them.
bool PointVariable(const std::string &name, int precision) {
  ReportVars &v = g_state.vars;
  if (name[0] != 'P')
    return false;
  const char which = name[1];
  ReportPoint *pt = PointOf(which, v);
  if (!pt)
    return false;
  const std::string suffix = name.substr(2);
  // Point S is the origin of the AZ, SD, AN and DZ values and so takes none of them; point A takes
  // none of the suffixes that need a point number.
  const bool isP12R = which == '1' || which == '2' || which == 'R';
  const bool hasNumber = isP12R || which == 'S';
  const bool fromPs = isP12R || which == 'A';
  if (suffix == "XX") {
    Value(DistanceText(pt->x));
  } else if (suffix == "YY") {
    Value(DistanceText(pt->y));
  } else if (suffix == "ZZ") {
    Value(ElevationText(pt->z));
  } else if (suffix == "ST" && (which == '1' || which == '2' || which == 'A')) {
    Value(StationText(pt->station, -1));
  } else if (suffix == "NM" && hasNumber) {
    Value(PtNumText(pt->number));
  } else if (suffix == "DS" && hasNumber) {
    PutPointField(pt->number, 1, precision);
  } else if (suffix == "LR" && hasNumber) {
    PutPointField(pt->number, 2, precision);
  } else if (suffix == "CO" && hasNumber) {
    PutPointField(pt->number, 3, precision);
  } else if (suffix == "SM" && hasNumber) {
    PutPointField(pt->number, 4, precision);
  } else if ((suffix == "AS" || suffix == "AO" || suffix == "AX" || suffix == "AY") && hasNumber) {
    PutStationOffset(*pt, suffix == "AS" ? 1 : suffix == "AO" ? 2 : suffix == "AX" ? 3 : 4);
  } else if (suffix == "AZ" && fromPs) {
    Value(BearingText(GEO_Azimuth(&v.ps.x, &v.ps.y, &pt->x, &pt->y)));
  } else if (suffix == "SD" && fromPs) {
    Value(FormattedDistance(GEO_Distance(&v.ps.x, &v.ps.y, &pt->x, &pt->y), precision));
  } else if (suffix == "AN" && fromPs) {
    double az = GEO_Azimuth(&v.ps.x, &v.ps.y, &pt->x, &pt->y);
    Value(AngleText(Normalize(az - report_Params().referenceAzimuth)));
  } else if (suffix == "DZ" && isP12R) {
    if (!Unset(pt->z) && !Unset(v.ps.z))
      Value(ElevationText(pt->z - v.ps.z));
    else
      Value("");
  } else {
    // PACL arrives here as point A with suffix "CL"; false lets OtherVariable find it.
    return false;
  }
  return true;
}

bool ProfilePointVariable(const std::string &name) {
  ReportVars &v = g_state.vars;
  if (name.compare(0, 2, "PV") != 0)
    return false;
  ReportPoint *pt = name[2] == 'I'   ? &v.pvi
                    : name[2] == 'C' ? &v.pvc
                    : name[2] == 'T' ? &v.pvt
                                     : nullptr;
  if (!pt)
    return false;
  switch (name[3]) {
  case 'X':
  case 'Y':
    Value(DistanceText(0.0));
    return true; // a profile keeps no plan position
  case 'Z':
    Value(ElevationText(pt->z));
    return true;
  case 'S':
    Value(StationText(pt->station, -1));
    return true;
  default:
    return false;
  }
}

std::string LabelWord(const std::string &name, int precision) {
  const ProjectMainBlock *main = dn_db_Main();
  const UnitSystemSettings *u = settings_Current();
  // The profile abbreviations in their stored order, else their defaults.
  auto profile = [&](int i, const char *fallback) -> std::string {
    if (main && main->groups.abbrev.profile[i][0])
      return std::string(main->groups.abbrev.profile[i],
                         strnlen(main->groups.abbrev.profile[i], 8));
    return fallback;
  };
  if (name == "LBPR")
    return "Rc=";
  if (name == "LBPD")
    return "";
  if (name == "LBHC")
    return "PC";
  if (name == "LBHI")
    return "";
  if (name == "LBVC")
    return profile(0, "PVC");
  if (name == "LBVI")
    return profile(1, "PVI");
  if (name == "LBVT")
    return profile(2, "PVT");
  if (name == "LBVS")
    return profile(3, "LOW PT");
  if (name == "LBVR")
    return profile(4, "HI PT");
  if (name == "LBBA")
    return u ? u->areaLabel : "";
  if (name == "LBAR")
    return u ? u->largeAreaLabel : "";
  if (name == "LBDS") {
    // For this label the precision picks one of five labels; a value outside 0 to 4, such as the
    // 99 of a token without one, picks the first.
    int p = precision >= 0 && precision <= 4 ? precision : 0;
    return u ? u->distanceLabels[p] : "ft";
  }
  return "\x01"; // not a label word
}

// Course, curve, closure and profile variables; false for an unknown name.
bool OtherVariable(const std::string &name, int precision) {
  ReportVars &v = g_state.vars;
  const ReportDef *def = Def();
  // cang is in degrees. With crad 100 and cang 90 the arc is 157.08, the tangent 100, CEXT 41.42
  // and CMID 29.29.
  const double deltaRad = v.cang * kRadPerDeg;
  if (name == "LEGN")
    Value(std::to_string(v.legn));
  else if (name == "LNBR" || name == "CCBR")
    Value(BearingText(v.lnbr));
  else if (name == "LNDS" || name == "CCLE")
    Value(FormattedDistance(v.lnds, precision));
  else if (name == "LNSD") {
    char out[512];
    fmt_Distance(v.lnsd, v.lnva, 0, v.slopeKind, v.slopeKind, precision, out);
    Value(out);
  } else if (name == "LNVA") {
    // -360 or less stands for no value and prints as a blank column.
    if (v.lnva <= -360.0) {
      Value("");
    } else {
      const UnitSystemSettings *u = settings_Current();
      const int kind = u ? u->verticalKind : 11;
      int decimals = 0;
      if (kind == 1 || kind == 2 || kind == 11)
        decimals = Decimals(kDecVertical);
      else if (kind == 3 || kind == 4)
        decimals = Decimals(kDecPercent);
      else if (kind == 5 || kind == 6)
        decimals = Decimals(kDecRatio);
      else if (kind == 7)
        decimals = Decimals(kDecDistance);
      char out[512];
      fmt_Vertical(0, DEFAULT_MODE, v.lnva, v.slopeKind, v.lnsd, decimals, out);
      Value(out);
    }
  } else if (name == "LNDF") {
    Value(AngleText(std::fabs(v.lndf)) + (def ? (v.lndf > 0 ? def->right : def->left) : ""));
  } else if (name == "BACK")
    Value(BearingText(report_Params().referenceAzimuth));
  else if (name == "PACL")
    Value(FormattedDistance(v.pacl, precision));
  else if (name == "C1BR")
    Value(BearingText(v.c1br));
  else if (name == "C2BR")
    Value(BearingText(v.c2br));
  else if (name == "CANG")
    Value(AngleText(v.cang));
  else if (name == "CRAD")
    Value(FormattedDistance(v.crad, precision));
  else if (name == "CARC")
    Value(FormattedDistance(v.crad * deltaRad, precision));
  else if (name == "CTAN")
    Value(FormattedDistance(v.crad * std::tan(deltaRad / 2), precision));
  else if (name == "CEXT")
    Value(FormattedDistance(v.crad / std::cos(deltaRad / 2) - v.crad, precision));
  else if (name == "CMID")
    Value(FormattedDistance(v.crad - v.crad * std::cos(deltaRad / 2), precision));
  else if (name == "CPIX")
    Value(DistanceText(v.cpix));
  else if (name == "CPIY")
    Value(DistanceText(v.cpiy));
  else if (name == "CDOC" || name == "CDGA" || name == "CDGC") {
    const UnitSystemSettings *u = settings_Current();
    // CDOC passes the setting on with its own sign, CDGA makes it negative and CDGC positive, with
    // 100 in place of 0. A setting of -200 gives -200, -200 and 200.
    double base = u ? u->curveBase : 0;
    if (name == "CDGA")
      base = -std::fabs(base);
    else if (name == "CDGC")
      base = base == 0 ? 100.0 : std::fabs(base);
    Value(AngleText(GEO_DegreeOfCurve(base, &v.crad)));
  } else if (name == "CDIR") {
    // A quarter turn from lnbr toward the side of the curve: lnbr 0 with a right turn gives 90,
    // octant 3 and compass[2].
    if (def)
      Value(def->compass[report_Octant(v.lnbr + 90.0 * (v.direction >= 0 ? 1 : -1)) - 1]);
  } else if (name == "CAGN") {
    if (def)
      Value(DirectionWords(v, *def));
  } else if (name == "CTYP") {
    if (def)
      Value(v.direction > 0 ? def->right : def->left);
  } else if (name == "SPLN")
    Value(FormattedDistance(v.spln, precision));
  else if (name == "SAZL")
    Value(BearingText(v.sazl));
  else if (name == "SAZS")
    Value(BearingText(v.sazs));
  else if (name == "STNL")
    Value(FormattedDistance(v.stnl, precision));
  else if (name == "STNS")
    Value(FormattedDistance(v.stns, precision));
  else if (name == "SPIL")
    Value(v.spilSet ? FormattedDistance(v.spil, precision) : "");
  else if (name == "SPIX")
    Value(DistanceText(v.spix));
  else if (name == "SPIY")
    Value(DistanceText(v.spiy));
  else if (name == "SPAZ")
    Value(BearingText(v.spaz));
  else if (name == "APIX")
    Value(DistanceText(v.apix));
  else if (name == "APIY")
    Value(DistanceText(v.apiy));
  else if (name == "ADEL")
    Value(AngleText(v.adel));
  else if (name == "NAME")
    Value(v.name);
  else if (name == "LAYR")
    Value(v.layer);
  else if (name == "LTYP")
    Value(v.linetype);
  else if (name == "COLR")
    Value(std::to_string(v.colour));
  else if (name == "RPTX")
    Value(DistanceText(v.rptx));
  else if (name == "RPTY")
    Value(DistanceText(v.rpty));
  else if (name == "RCCX")
    Value(DistanceText(v.rccx));
  else if (name == "RCCY")
    Value(DistanceText(v.rccy));
  else if (name == "RTOT")
    Value(FormattedDistance(v.rtot, precision));
  else if (name == "RCXX")
    Value(Printf("%.*f", 5, v.rptx - v.startX));
  else if (name == "RCYY")
    Value(Printf("%.*f", 5, v.rpty - v.startY));
  else if (name == "RCDS")
    Value(Printf("%.*f", 5, std::hypot(v.rptx - v.startX, v.rpty - v.startY)));
  else if (name == "RCBR")
    Value(BearingText(GEO_Azimuth(&v.rptx, &v.rpty, &v.startX, &v.startY)));
  else if (name == "REXX" || name == "REYY" || name == "RERR") {
    double error = name == "REXX"   ? std::fabs(v.rptx - v.startX)
                   : name == "REYY" ? std::fabs(v.rpty - v.startY)
                                    : std::hypot(v.rptx - v.startX, v.rpty - v.startY);
    // The length run per unit of closing error: rtot 1000 with an error of 0.25 gives 4000. An
    // error of 1e-8 or less keeps 999999, which avoids dividing by zero, and the cap keeps the
    // conversion to long in range.
    long ratio = 999999;
    if (error > 1e-8) {
      double r = std::trunc(v.rtot / error);
      ratio = r > 2e9 ? 2000000000L : static_cast<long>(r);
    }
    Value(std::to_string(ratio));
  } else if (name == "AREA" || name == "AFAC") {
    char out[512];
    fmt_Area(std::fabs(v.area), 0, name == "AFAC" ? 1 : 0, precision, out);
    Value(out);
  } else if (name == "TLEN")
    Value(FormattedDistance(v.p1.station - v.tlenBase, precision));
  else if (name == "GRD1")
    Value(Printf("%.*f", Decimals(kDecPercent), v.grd1 * 100.0));
  else if (name == "GRD2")
    Value(Printf("%.*f", Decimals(kDecPercent), v.grd2 * 100.0));
  else if (name == "VLEN")
    Value(FormattedDistance(v.vlen, precision));
  else if (name == "PVMS")
    Value(StationText(v.pvms, -1));
  else if (name == "PVMZ")
    Value(ElevationText(v.pvmz));
  else if (name == "PVSD")
    Value(FormattedDistance(v.pvsd, precision));
  else if (name == "PVMO")
    Value(FormattedDistance(std::fabs((v.pvi.z - (v.pvc.z + v.pvt.z) / 2) / 2), precision));
  else if (name == "PVRT")
    Value(FormattedDistance(v.pvrt, precision));
  else if (name == "PVKF")
    Value(std::to_string(v.pvkf));
  else if (name == "AHNM") {
    char text[kNameMax + 1] = {};
    const int32_t record = active_GetLinear();
    if (RecordBody *body = record > 0 ? rec_GetBody(record) : nullptr)
      rec_GetName(body, text);
    Value(text);
  } else if (name == "EQBK")
    Value(StationText(v.eqbk, -1));
  else if (name == "EQAH")
    Value(StationText(v.eqah, -1));
  else if (name == "EQDR")
    Value(std::to_string(v.eqdr));
  else
    return false;
  return true;
}

// Runs a token; false when the phrase must stop.
bool RunToken(const std::string &name, int precision) {
  ReportState &s = g_state;
  const ReportParams &params = report_Params();
  const ReportVars &v = s.vars;
  // Conditions, read whatever the switch is.
  auto opposite = [](double a, double b) { return (a >= 0) != (b >= 0); };
  if (name == "IFSE") {
    s.output = v.walksSet ? 1 : 0;
    return true;
  }
  if (name == "IFPL") {
    s.output = v.walksPline ? 1 : 0;
    return true;
  }
  if (name == "IFST") {
    s.output = params.stationInterval > 0 ? 1 : 0;
    return true;
  }
  if (name == "IFVT") {
    s.output = params.verticalInterval > 0 ? 1 : 0;
    return true;
  }
  // There is one switch and no stack, so a later condition replaces the state of an earlier one
  // and ENDI turns output on whatever came before: conditions cannot be nested.
  if (name == "ELSE") {
    s.output = s.output ? 0 : 1;
    return true;
  }
  if (name == "ENDI") {
    s.output = 1;
    return true;
  }
  if (name == "ISMN") {
    // Grade 0 counts as rising here, so -0.02 followed by 0 or 0.03 is a low point, while 0
    // followed by 0.03 is not.
    s.output = opposite(v.grd1, v.grd2) && v.grd2 > v.grd1 ? 1 : 0;
    return true;
  }
  if (name == "ISMX") {
    s.output = opposite(v.grd1, v.grd2) && v.grd2 < v.grd1 ? 1 : 0;
    return true;
  }
  // With output off the remaining names pass unread, so even an unknown one does not stop the
  // phrase.
  if (!s.output)
    return true;
  if (name == "NLIN") {
    report_AppendText(nullptr, -1);
    return true;
  }
  if (name == "FORM") {
    report_AppendText(nullptr, -1);
    report_WriteCommand(RC_FORM_FEED, nullptr);
    return true;
  }
  if (name == "TAB-") {
    // The width is a column. TAB-40 adds 15 blanks to a line of 25 characters; with ",-1" nothing
    // is added, and a line already longer than 40 is emitted.
    if (precision == -1) {
      if (s.line.size() > static_cast<std::size_t>(s.width))
        report_AppendText(nullptr, -1);
    } else if (s.line.size() < static_cast<std::size_t>(s.width)) {
      std::string blanks(static_cast<std::size_t>(s.width) - s.line.size(), ' ');
      const int keep = s.width;
      s.width = 0;
      report_AppendText(blanks.c_str(), static_cast<int>(blanks.size()));
      s.width = keep;
    }
    return true;
  }
  if (name == "PAGE") {
    report_WriteCommand(RC_NEW_PAGE, nullptr);
    return true;
  }
  if (name == "SYS1") {
    report_WriteCommand(RC_MARK1, nullptr);
    return true;
  }
  if (name == "SYS2") {
    report_WriteCommand(RC_MARK2, nullptr);
    return true;
  }
  if (name == "SYS3") {
    report_WriteCommand(RC_MARK3, nullptr);
    return true;
  }
  if (name == "SYS4" || name == "SYS5") {
    std::string text;
    if (const ProjectMainBlock *main = dn_db_Main())
      text = name == "SYS4" ? std::string(main->projectPath, strnlen(main->projectPath, kPathLen))
                            : std::string(main->projectTitle, strnlen(main->projectTitle, 42));
    // The last four characters, such as a file extension, are cut off: "SITE.ABC" gives "SITE". A
    // text of four or fewer prints nothing.
    if (text.size() > 4) {
      text.resize(text.size() - 4);
      report_AppendText(text.c_str(), static_cast<int>(text.size()));
    }
    return true;
  }
  // LocatePhrases writes SKIP over the phrase names it finds, so the word has to be accepted and
  // do nothing.
  if (name == "NEED" || name == "SKIP")
    return true;
  if (name.compare(0, 2, "LB") == 0) {
    std::string word = LabelWord(name, precision);
    if (word != "\x01")
      Value(word);
    return true;
  }
  // The functions read fixed positions up to the fourth character, so a name cut short by the
  // phrase end must not reach them. The first one to accept the name wins.
  if (name.size() == 4 && (PointVariable(name, precision) || ProfilePointVariable(name) ||
                           OtherVariable(name, precision)))
    return true;
  char message[64];
  std::snprintf(message, sizeof message, "No such variable:%s:", name.c_str());
  report_Message(message);
  return false;
}

} // namespace

ReportState &report_State() { return g_state; }

void report_EmitLine(const char *text, std::size_t length) {
  report_WriteCommandN(g_state.headerMode ? RC_HEADER_LINE : RC_BODY_LINE, text, length);
}

// Length -1 emits the collected line, even an empty one and even with output off. A positive
// length takes that many characters as they are, so the text needs no terminator; 0 takes a
// terminated string and pads it.
void report_AppendText(const char *text, int length) {
  ReportState &s = g_state;
  if (length == -1) {
    report_EmitLine(s.line.data(), s.line.size());
    s.line.clear();
    return;
  }
  if (!s.output || !text)
    return;
  if (length > 0) {
    s.line.append(text, static_cast<std::size_t>(length));
  } else {
    const std::size_t n = std::strlen(text);
    // Pads on the left: "7.50" in width 8 gets four blanks. Longer text is not cut.
    if (s.width > 0 && n < static_cast<std::size_t>(s.width))
      s.line.append(static_cast<std::size_t>(s.width) - n, ' ');
    s.line.append(text, n);
  }
  const ReportDef *def = Def();
  const long w = def ? def->lineWidth : 0;
  // A width below 1 does not break lines.
  if (w < 1 || s.line.size() <= static_cast<std::size_t>(w))
    return;
  if (w >= 2) {
    // Breaks at the last blank within the width and drops that blank. With width 10, "alpha beta
    // gamma" emits "alpha" and keeps "beta gamma". A blank at position 0 is passed over, as it
    // would emit an empty line.
    for (long k = w - 1; k > 0; --k) {
      if (s.line[static_cast<std::size_t>(k)] == ' ') {
        report_EmitLine(s.line.data(), static_cast<std::size_t>(k));
        s.line.erase(0, static_cast<std::size_t>(k) + 1);
        return;
      }
    }
  }
  report_EmitLine(s.line.data(), static_cast<std::size_t>(w));
  s.line.erase(0, static_cast<std::size_t>(w));
}

// Phrases are numbered from 1. Returns 1 for a missing definition, a bad number, a missing '<' end
// mark or an unknown variable, and 0 otherwise; text appended before a failure stays in the line.
int report_RunPhrase(int phrase) {
  ReportDef *def = Def();
  if (!def || phrase < 1 || phrase > kPhraseCount)
    return 1;
  const std::string &text = def->phrases;
  std::size_t pos = def->starts[phrase - 1];
  const std::size_t end = text.find('<', pos);
  if (end == std::string::npos) {
    report_Message(" No end found in phrase file!");
    return 1;
  }
  ReportState &s = g_state;
  while (pos < end) {
    std::size_t slash = text.find('\\', pos);
    if (slash == std::string::npos || slash >= end) {
      report_AppendText(text.data() + pos, static_cast<int>(end - pos));
      return 0;
    }
    // An empty run must be held back: a length of 0 would make report_AppendText copy everything
    // up to the string's terminator.
    if (slash > pos)
      report_AppendText(text.data() + pos, static_cast<int>(slash - pos));
    std::size_t at = slash + 1;
    // The token is a name of four characters in either case, a width and a precision after a
    // comma: P1SD12,3 means P1SD, width 12, precision 3.
    std::string name;
    for (int i = 0; i < 4 && at < end; ++i, ++at)
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])));
    long width = 0;
    while (at < end && std::isdigit(static_cast<unsigned char>(text[at]))) {
      width = width * 10 + (text[at] - '0');
      if (width > kMaxWidth)
        width = kMaxWidth;
      ++at;
    }
    long precision = kProjectPrecision;
    if (at < end && text[at] == ',') {
      ++at;
      bool negative = false;
      if (at < end && text[at] == '-') {
        negative = true;
        ++at;
      }
      // A comma without digits leaves 99, which stands for no precision given.
      if (at < end && std::isdigit(static_cast<unsigned char>(text[at]))) {
        precision = 0;
        while (at < end && std::isdigit(static_cast<unsigned char>(text[at]))) {
          precision = precision * 10 + (text[at] - '0');
          if (precision > kMaxWidth)
            precision = kMaxWidth;
          ++at;
        }
        // Negative values keep their size, since TAB- and the point names give them a meaning of
        // their own. Positive ones stop at 20, so 45 becomes 20, except 99.
        if (negative)
          precision = -precision;
        else if (precision > kMaxDecimals && precision != kProjectPrecision)
          precision = kMaxDecimals;
      }
    }
    // Holds for this token alone; left set, it would pad later text appended with length 0.
    s.width = static_cast<int>(width);
    const bool go = RunToken(name, static_cast<int>(precision));
    s.width = 0;
    if (!go)
      return 1;
    // Anything between the parsed part and the closing backslash is ignored; without a closing one
    // the phrase ends here.
    std::size_t close = text.find('\\', at);
    pos = close == std::string::npos || close >= end ? end : close + 1;
  }
  return 0;
}

// Rounds through the printed form, so the result equals what the same number of decimals shows:
// 1234.5678 at 2 gives 1234.57.
double report_RoundTo(double value, int decimals) {
  if (decimals < 0)
    decimals = 0;
  if (decimals > kMaxDecimals)
    decimals = kMaxDecimals;
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return std::strtod(buffer, nullptr);
}

// Writes the azimuth as bearing text and reads it back, so the result carries the rounding of the
// printed angle. Text that cannot be read returns the azimuth unchanged.
double report_AngleParts(double azimuth) {
  char text[512];
  fmt_Bearing(azimuth, kUnsetValue, kEntryStyle, Decimals(kDecAngle), DEFAULT_MODE, 0, text);
  char code[8] = {};
  int sign = 1;
  double d = 0, m = 0, sec = 0, decimal = 0;
  if (parse_Angle(text, 0, code, &sign, &d, &m, &sec, &decimal) != 0)
    return azimuth;
  const int kind = parse_DirectionCode(code);
  return parse_ConvertDirection(kind, decimal);
}

// Sectors of 45 degrees centred on the eight main directions, numbered from 1 at north: 350 gives
// 372.5 / 45, truncated to 8, and the remainder brings it back to 1.
int report_Octant(double direction) {
  return static_cast<int>(std::trunc((Normalize(direction) + 22.5) / 45.0)) % 8 + 1;
}

// Resetting the cache makes the next report build the alignment again. The release depends on
// built, not usable, since the structure is initialized even when the build fails.
void report_FreeAlignment() {
  if (g_alignment.built)
    WDRL_DeleteWendrel(&g_alignment.w);
  g_alignment = AlignmentCache{};
}
