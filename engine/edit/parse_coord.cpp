// Parsing of elevations, points relative to a reference, temperatures and pressures.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/records/views.h"
#include "core/runtime/host.h"
#include "core/records/points.h"
#include "core/runtime/settings.h"
#include "core/runtime/fmt.h"
#include "edit/parse.h"
#include "edit/parse_state.h"

using namespace corvex;
using namespace corvex::parse;

namespace {

// Turns typed text into elevations, x/y points, temperatures and pressures. For a coordinate
// entry, the text is upper-cased, split into tokens and tried as a point number; after that, a
// view with its own scale reads a distance and a vertical part and solves them against the
// reference point, while other entries are read as plain coordinates. Elevation and coordinate
// parsers return 0 on success and -1 on failure, whereas the pair conversions and the unit parsers
// return 1 and 0. Text buffers are modified in place, so callers must pass writable memory.
constexpr double kRadPerDeg = 0.017453292519943295;

// The comparison is strict, so kUnsetValue itself and anything below it count as unset.
bool IsSet(double v) { return v > kUnsetValue; }

// Zero yields +1, so a level slope still has a usable direction.
double Sign(double v) { return v < 0 ? -1.0 : 1.0; }

bool Expression(const std::string &text, double *value) {
  return parse_Expression(value, text.c_str(), nullptr) == 1;
}

} // namespace

// ---- Elevations

int parse_Elevation(double reference, double distance, char *text, double *elevation) {
  // Accepts "@" plus an offset from the reference, "*" for unset, a plain number, or a vertical
  // angle or grade that is projected over the given distance.
  if (!text)
    return -1;
  UpperTrimInPlace(text, 0);
  double v = 0;
  if (text[0] == '@') {
    if (!Expression(text + 1, &v))
      return -1;
    *elevation = reference + v;
    return 0;
  }
  if (text[0] == '*') {
    *elevation = kUnsetValue;
    return 0;
  }
  // Upper-casing has already happened, so testing capitals is enough to tell a plain number from
  // an angle or grade.
  if (!std::strpbrk(text, "ZP%:RDNH")) {
    if (!Expression(text, &v))
      return -1;
    *elevation = v;
    return 0;
  }
  int kind = 0, error = 0;
  double zenith = 0;
  parse_Vertical(distance, FMT_DIST_HORZ, FMT_VA_ZENITH, text, &kind, &zenith, &error);
  if (error || !text[0])
    return -1;
  // Rise is distance over the tangent of the zenith angle: at 45 degrees and distance 100 the
  // result is reference + 100. Near 0 or 180 degrees the sight line is vertical and the quotient
  // would explode, so it is refused.
  double t = std::tan(zenith * kRadPerDeg);
  if (std::fabs(t) < 0.0001)
    return -1;
  *elevation = reference + distance / t;
  return 0;
}

// ---- Pair conversions

int parse_PairToPoint(double rx, double ry, double u, int distanceKind, double v,
                      int verticalKind, double *x, double *y) {
  if (verticalKind == FMT_VA_EXTRAPOLATE)
    return 0;
  // Both kinds mean that u is measured from rx; otherwise a horizontal u is the absolute x.
  bool relative = distanceKind == FMT_RELATIVE || distanceKind == FMT_OFFSET;
  if (distanceKind != FMT_DIST_HORZ && distanceKind != FMT_DIST_SLOPE &&
      distanceKind != FMT_MAX_DEPTH && !relative)
    return 0;
  // Without a vertical component y stays unset. A slope distance or depth cannot fix x on its own
  // either, so x is unset for those as well.
  if (verticalKind == FMT_VA_2D || verticalKind > FMT_RELATIVE) {
    if (distanceKind == FMT_DIST_SLOPE || distanceKind == FMT_MAX_DEPTH)
      *x = kUnsetValue;
    else
      *x = relative ? rx + u : u;
    *y = kUnsetValue;
    return 1;
  }
  enum { kSlope, kGrade, kDiff, kElev, kRel, kNone, kFail } column;
  double s = 0, g = 0, sigma = 1;
  switch (verticalKind) {
  case FMT_VA_ZENITH:
  case FMT_VA_NADIR:
  case FMT_VA_HORIZON: {
    double r = v * kRadPerDeg;
    // Angles within 0.0001 radian of level get a slope of exactly 0, which the depth branch later
    // tests with ==.
    bool level = std::fabs(r - 90.0 * kRadPerDeg) <= 0.0001;
    // All three angle kinds become rise per unit of run: zenith 45 gives 1, nadir 45 gives -1,
    // horizon 45 gives 1.
    if (verticalKind == FMT_VA_ZENITH)
      s = level ? 0 : std::tan((90.0 - v) * kRadPerDeg);
    else if (verticalKind == FMT_VA_NADIR)
      s = level ? 0 : std::tan((v - 90.0) * kRadPerDeg);
    else
      s = std::fabs(r) <= 0.0001 ? 0 : std::tan(r);
    sigma = Sign(s);
    column = kSlope;
    break;
  }
  case FMT_VA_PERCENT1:
  case FMT_VA_PERCENT2:
  case FMT_VA_RATIO1:
  case FMT_VA_RATIO2:
    // Percentages become rise per run, so 2 turns into 0.02, while ratios arrive in that form
    // already. The test relies on both ratio constants being numbered above FMT_VA_PERCENT2.
    g = verticalKind <= FMT_VA_PERCENT2 ? v / 100.0 : v;
    sigma = Sign(v);
    column = kGrade;
    break;
  case FMT_VA_DIST: column = kDiff; break;
  case FMT_VA_ELEV: column = kElev; break;
  case FMT_RELATIVE: column = kRel; break;
  case 0: column = kNone; break;
  default: column = kFail; break;
  }
  if (column == kFail)
    return 0;
  // Kind 0 takes both numbers as absolute x and y, whatever the distance kind, so the reference
  // plays no part.
  if (column == kNone) {
    *x = u;
    *y = v;
    return 1;
  }
  // Refuses a negative argument, which arises when the rise is longer than the slope distance,
  // such as a rise of 6 on a length of 5.
  auto root = [](double a, double *out) {
    if (a < 0)
      return false;
    *out = std::sqrt(a);
    return true;
  };
  double r = 0;
  if (distanceKind == FMT_DIST_SLOPE) {
    double L = u;
    switch (column) {
    case kSlope:
      // Cosine and sine are used directly so that angles beyond 90 degrees point to the left: 120
      // degrees and length 10 give x = rx - 5. The branch through s can only move right for a
      // positive length.
      if (verticalKind == FMT_VA_HORIZON) {
        *x = rx + L * std::cos(v * kRadPerDeg);
        *y = ry + L * std::sin(v * kRadPerDeg);
      } else {
        double h = L / std::sqrt(1.0 + s * s);
        *x = rx + h;
        *y = ry + s * h;
      }
      return 1;
    case kGrade: {
      // With g = -0.75 and length 5, h is 4 and the root gives 3; sigma then restores the downward
      // direction that squaring lost, so y = ry - 3.
      double h = L / std::sqrt(1.0 + g * g);
      if (!root(L * L - h * h, &r))
        return 0;
      *x = rx + h;
      *y = ry + sigma * r;
      return 1;
    }
    case kDiff:
    case kRel:
      if (!root(L * L - v * v, &r))
        return 0;
      *x = rx + r;
      *y = ry + v;
      return 1;
    // The rise is v - ry: length 5 towards elevation 103 from 100 leaves 16 under the root, so x =
    // rx + 4.
    default: // elevation
      if (!root(L * L - (v - ry) * (v - ry), &r))
        return 0;
      *x = rx + r;
      *y = v;
      return 1;
    }
  }
  if (distanceKind == FMT_MAX_DEPTH) {
    double m = u;
    switch (column) {
    case kSlope:
      // A level line never reaches the depth, so there is no solution. Otherwise depth 2 at slope
      // -0.5 gives x = rx + 4 and y = ry - 2.
      if (s == 0)
        return 0;
      *x = rx + std::fabs(m / s);
      *y = ry + sigma * m;
      return 1;
    case kGrade:
      *y = ry + sigma * m;
      *x = std::fabs(g) < 1e-6 ? rx : rx + std::fabs(m / g);
      return 1;
    // Here v is the horizontal offset and the depth becomes the vertical one.
    case kRel:
      *x = rx + v;
      *y = ry + m;
      return 1;
    default:
      return 0;
    }
  }
  if (relative) {
    *x = rx + u;
    switch (column) {
    // Slope uses the signed offset, so it continues as one straight line through the reference: u
    // = -10 at 0.02 gives -0.2.
    case kSlope: *y = ry + u * s; break;
    // Grade uses the size of the offset, so it rises or falls away from the reference on both
    // sides: u = -10 at 0.02 gives +0.2.
    case kGrade: *y = ry + std::fabs(u) * g; break;
    case kElev: *y = v; break;
    default: *y = ry + v; break;
    }
    return 1;
  }
  *x = u; // absolute horizontal
  // Same rules as the relative case, with u - rx as the offset.
  switch (column) {
  case kSlope: *y = ry + (u - rx) * s; break;
  case kGrade: *y = ry + std::fabs(u - rx) * g; break;
  case kElev: *y = v; break;
  default: *y = ry + v; break;
  }
  return 1;
}

// Here y is a grade in percent, not an elevation. Percent values pass unchanged, and ratios are
// scaled, so 0.5 becomes 50. Slope distances, depths and angles are refused.
int parse_GradePairToPoint(double rx, double ry, double u, int distanceKind, double v,
                           int verticalKind, double *x, double *y) {
  if (distanceKind == FMT_DIST_HORZ)
    *x = u;
  else if (distanceKind == FMT_RELATIVE || distanceKind == FMT_OFFSET)
    *x = rx + u;
  else
    return 0;
  switch (verticalKind) {
  case 0:
  case FMT_VA_PERCENT1:
  case FMT_VA_PERCENT2:
  case FMT_VA_ELEV: *y = v; return 1;
  case FMT_VA_RATIO1:
  case FMT_VA_RATIO2: *y = 100.0 * v; return 1;
  case FMT_RELATIVE: *y = ry + v; return 1;
  default: return 0;
  }
}

// ---- Points relative to a reference

namespace {

// -1 not a distance part, 0 unreadable, 1 read.
int DistancePart(int defaultKind, const std::string &token, double *value, int *kind) {
  // The first marker character decides: "2:1" or "5%" belongs to the vertical part and gives -1,
  // so the caller can try the other order.
  std::size_t at = token.find_first_of("@*EHNP%R:DZ");
  if (token.empty() || (at != std::string::npos && !std::strchr("*@EH", token[at])))
    return -1;
  // parse_Distance takes a writable buffer, so the token is copied and terminated here.
  std::vector<char> text(token.begin(), token.end());
  text.push_back('\0');
  int zone = 1;
  return parse_Distance(defaultKind, text.data(), value, &zone, kind);
}

// 1 read, 0 not.
int VerticalPart(int defaultKind, double *value, int *kind, const std::string &input) {
  std::string token = Trimmed(input);
  if (token.empty())
    return 0;
  *kind = defaultKind;
  std::size_t at = token.find_first_of("@*EHNP%R:DZ");
  std::string divisorText;
  bool hasDivisor = false;
  if (at != std::string::npos) {
    switch (token[at]) {
    case '%': *kind = FMT_VA_PERCENT2; break;
    case '*': {
      double zenith = 0;
      if (!parse_PointPairExpr(Reduce(token, kNumberChars).c_str(), &zenith, FMT_VA_ZENITH))
        return 0;
      *value = zenith;
      *kind = FMT_VA_ZENITH;
      return 1;
    }
    case ':':
      *kind = FMT_VA_RATIO2;
      // For "2:1" the part after the colon is the rise and the part before it the run.
      divisorText = token.substr(at + 1);
      hasDivisor = true;
      break;
    case 'R': {
      *kind = FMT_VA_RATIO1;
      divisorText = token.substr(at + 1);
      // A second R selects the other ratio kind and ends the divisor, so "3R1R" has divisor 1.
      std::size_t second = divisorText.find('R');
      if (second != std::string::npos) {
        *kind = FMT_VA_RATIO2;
        divisorText = divisorText.substr(0, second);
      }
      hasDivisor = true;
      break;
    }
    case '@': *kind = FMT_RELATIVE; break;
    case 'D': *kind = FMT_VA_DIST; break;
    case 'E': *kind = FMT_VA_ELEV; break;
    case 'H': *kind = FMT_VA_HORIZON; break;
    case 'N': *kind = FMT_VA_NADIR; break;
    case 'P': *kind = FMT_VA_PERCENT1; break;
    case 'Z': *kind = FMT_VA_ZENITH; break;
    default: *kind = 0; break;
    }
    if (hasDivisor)
      token = token.substr(0, at);
    else
      token[at] = ' ';
  }
  // A missing divisor counts as 1, so "4R" means 1 in 4. The same holds for a bare "4" when the
  // default kind is a ratio.
  double divisor = 1.0;
  if (hasDivisor && !Trimmed(divisorText).empty() &&
      (!Expression(divisorText, &divisor) || std::fabs(divisor) < 0.0001))
    return 0;
  double v = 0;
  if (!Expression(Trimmed(token), &v))
    return 0;
  if (*kind == 0 || *kind == DEFAULT_MODE)
    *kind = FMT_VA_ELEV;
  if (*kind == FMT_VA_RATIO1 || *kind == FMT_VA_RATIO2) {
    if (std::fabs(v) < 1e-9)
      return 0;
    // "2:1" gives 1 / 2 = 0.5. The run was checked against zero above, and results below 0.0001
    // are refused as too flat.
    v = divisor / v; // rise per unit of run
    if (std::fabs(v) < 0.0001)
      return 0;
  }
  *value = v;
  return 1;
}

// Runs of separators collapse because empty pieces are dropped, so "10,,20" gives two tokens. The
// terminator is handled inside the loop so that the last token is stored too.
std::vector<std::string> Tokens(const char *text) {
  std::vector<std::string> tokens;
  std::string token;
  for (const char *p = text;; ++p) {
    if (*p == '\0' || *p == ',' || *p == ' ' || *p == '\t') {
      if (!token.empty())
        tokens.push_back(token);
      token.clear();
      if (*p == '\0')
        break;
    } else {
      token += *p;
    }
  }
  return tokens;
}

} // namespace

int parse_CoordinatesInView(double rx, double ry, int distanceKind, int verticalKind, int view,
                            int flagA, int ownScale, char *text, double *x, double *y,
                            double *z, int32_t *record, int32_t *point, int *distanceKindOut,
                            int *verticalKindOut) {
  if (!text)
    return -1;
  // Some outputs are written before later checks can fail, so callers should not use them after
  // -1.
  UpperTrimInPlace(text, 0);
  *record = 0;
  *point = 0;
  std::vector<std::string> tokens = Tokens(text);
  if (tokens.empty() || tokens.size() > 3)
    return -1;
  if (tokens.size() == 1) {
    int32_t number = 0;
    // A point number takes priority over any numeric reading. A leading "+" is reported to the
    // caller as a negative point number.
    if (dntype_PtFindNum(tokens[0].c_str(), &number) && number > 0) {
      if (!dntype_PtGetLocal(number, x, y, z, record))
        return -1;
      *point = tokens[0][0] == '+' ? -number : number;
      *distanceKindOut = FMT_DIST_HORZ;
      *verticalKindOut = FMT_VA_ELEV;
      return 0;
    }
  }
  double px = kUnsetValue, py = kUnsetValue;
  if (ownScale && tokens.size() <= 2) {
    // A lone vertical part is paired with a depth of 100, so "2%" runs to x = rx + 5000, y = ry +
    // 100. In view 4 a lone token fails, since the grade conversion refuses depths.
    double u = 100.0, v = 0;
    int uKind = FMT_MAX_DEPTH, vKind = verticalKind;
    if (tokens.size() == 1) {
      if (!VerticalPart(verticalKind, &v, &vKind, tokens[0]))
        return -1;
    } else {
      int first = DistancePart(distanceKind, tokens[0], &u, &uKind);
      if (first == 0)
        return -1;
      // The two parts may come in either order: "2% 50" reads like "50 2%".
      if (first < 0) {
        if (!VerticalPart(verticalKind, &v, &vKind, tokens[0]) ||
            DistancePart(distanceKind, tokens[1], &u, &uKind) != 1)
          return -1;
      } else if (!VerticalPart(verticalKind, &v, &vKind, tokens[1])) {
        return -1;
      }
    }
    *z = kUnsetValue;
    *distanceKindOut = uKind;
    *verticalKindOut = vKind;
    int ok = view == 4 ? parse_GradePairToPoint(rx, ry, u, uKind, v, vKind, &px, &py)
                       : parse_PairToPoint(rx, ry, u, uKind, v, vKind, &px, &py);
    if (!ok)
      return -1;
    if (flagA)
      std::swap(px, py);
  } else {
    if (tokens.size() == 1)
      return -1;
    *distanceKindOut = FMT_DIST_HORZ;
    *verticalKindOut = FMT_VA_ELEV;
    // Angle and grade markers need the distance and vertical reading above, so here they are
    // reported and refused.
    for (const std::string &token : tokens)
      if (token.find_first_of("ENP%R:DZ") != std::string::npos) {
        host_MessageInt(75, 0);
        return -1;
      }
    double pz = kUnsetValue;
    if (tokens.size() == 3 && tokens[2] != "*" && !Expression(tokens[2], &pz))
      return -1;
    // "@" applies to each coordinate separately: "@5 20" is relative in the first value and
    // absolute in the second.
    bool rel[2] = {false, false};
    double values[2];
    for (int i = 0; i < 2; ++i) {
      std::string token = tokens[static_cast<std::size_t>(i)];
      std::size_t at = token.find('@');
      if (at != std::string::npos) {
        rel[i] = true;
        token[at] = ' ';
        token = Trimmed(token);
      }
      if (token == "*")
        values[i] = kUnsetValue;
      else if (!Expression(token, &values[i]))
        return -1;
    }
    px = values[0];
    py = values[1];
    // The relative flags must be swapped with the values, or an offset would be added to the wrong
    // axis.
    if (flagA) {
      std::swap(px, py);
      std::swap(rel[0], rel[1]);
    }
    // An entry such as "@*" is relative yet unset; adding the reference could turn the marker into
    // an apparent coordinate.
    if (rel[0] && IsSet(px))
      px += rx;
    if (rel[1] && IsSet(py))
      py += ry;
    *z = pz;
  }
  *x = px;
  *y = py;
  // A result within 0.0001 of the reference on both axes is reported as relative, as with "@0 @0".
  if (IsSet(px) && IsSet(py) && std::fabs(px - rx) < 0.0001 && std::fabs(py - ry) < 0.0001)
    *distanceKindOut = *verticalKindOut = FMT_RELATIVE;
  return 0;
}

int parse_Coordinates(double rx, double ry, int distanceKind, int verticalKind, int view,
                      char *text, double *x, double *y, double *z, int32_t *record,
                      int32_t *point, int *distanceKindOut, int *verticalKindOut) {
  // The mask keeps the view index within 0 to 7 before its settings are looked up.
  int plane = view & 7;
  return parse_CoordinatesInView(rx, ry, distanceKind, verticalKind, plane,
                                 view_GetFlagA(plane), view_GetOwnScale(plane), text, x, y, z,
                                 record, point, distanceKindOut, verticalKindOut);
}

// ---- Temperatures and pressures

namespace {

std::string Upper(const char *word) {
  std::string out = word ? word : "";
  for (char &c : out)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Sign and the text after it; the text upper-cased in place.
const char *SignedText(char *text, double *sign) {
  // The result points into the caller's buffer. A "-" may be followed by "+", so "-+5" gives sign
  // -1 and "5".
  UpperTrimInPlace(text, 0);
  const char *p = text;
  *sign = 1;
  if (*p == '-') {
    *sign = -1;
    ++p;
    if (*p == '+')
      ++p;
  }
  return p;
}

} // namespace

// A unit named in the text overrides the argument, and -1 selects the project's unit. Empty text
// returns 0 without raising the shared error flag; unreadable text sets it.
int parse_Temperature(char *text, int unit, double *celsius, int *unitOut) {
  *celsius = 0;
  const UnitSystemSettings *settings = settings_Current();
  const ProjectSettings *all = settings_Get();
  int project = settings ? settings->temperatureUnit : 0;
  if (unit == -1)
    unit = project;
  *unitOut = unit;
  if (!text || !text[0])
    return 0;
  double sign = 1;
  std::string rest = SignedText(text, &sign);
  std::string word = all && project >= 0 && project < 3 ? Upper(all->units.temperatureLabels[project]) : "";
  std::size_t firstLetter = rest.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  // The project's own label is tried before the generic letters, either whole or by its initial as
  // the first letter typed, so it wins when both would match.
  if (!word.empty() && (rest.find(word) != std::string::npos ||
                        (firstLetter != std::string::npos && rest[firstLetter] == word[0]))) {
    *unitOut = project;
  } else {
    // Codes are 0 for C, 1 for K and 2 for F; without a match the unit chosen above stays.
    std::size_t at = rest.find_first_of("CFK");
    if (at != std::string::npos) {
      *unitOut = rest[at] == 'C' ? 0 : rest[at] == 'F' ? 2 : 1;
      rest[at] = ' ';
    }
  }
  double v = 0;
  if (!Expression(Reduce(rest, kNumberChars), &v)) {
    state().error = 1;
    return 0;
  }
  *celsius = settings_ConvertTemperature(v * sign, *unitOut, 0);
  return 1;
}

// Follows the same unit, sign and error rules as parse_Temperature, but recognises units by whole
// labels.
int parse_Pressure(char *text, int unit, double *hectopascals, int *unitOut) {
  *hectopascals = 0;
  const UnitSystemSettings *settings = settings_Current();
  const ProjectSettings *all = settings_Get();
  if (unit == -1)
    unit = settings ? settings->pressureUnit : 0;
  *unitOut = unit;
  if (!text || !text[0])
    return 0;
  double sign = 1;
  std::string rest = SignedText(text, &sign);
  if (all) {
    auto holds = [&](int code) {
      std::string word = Upper(all->units.pressureLabels[code]);
      // An empty label must be skipped, because searching for an empty string succeeds in any
      // text.
      return !word.empty() && rest.find(word) != std::string::npos;
    };
    // The search stops at the lowest code whose label occurs anywhere in the text, so label order
    // matters when one label contains another.
    for (int code = 0; code < 9; ++code)
      if (holds(code)) {
        *unitOut = code == 5 && holds(2) ? 2 : code;
        break;
      }
  }
  double v = 0;
  // Reduce drops the unit letters, leaving the characters of a numeric expression.
  if (!Expression(Reduce(rest, kNumberChars), &v)) {
    state().error = 1;
    return 0;
  }
  *hectopascals = settings_ConvertPressure(v * sign, *unitOut, 3);
  return 1;
}
