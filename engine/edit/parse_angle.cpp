// Parsing of angles, bearings, vertical angles and slopes, distances and stations.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/runtime/settings.h"
#include "core/runtime/fmt.h"
#include "edit/parse.h"
#include "edit/parse_state.h"

using namespace corvex;
using namespace corvex::parse;

namespace {

constexpr double kDegPerRad = 57.29577951308232;

// An empty string passes, so callers that need a digit test for emptiness themselves.
bool AllDigits(const std::string &s) {
  return s.find_first_not_of("0123456789") == std::string::npos;
}

// ---- parse_Angle

// Degrees, minutes and seconds of the notations 1 to 3.
bool AngleDms(const std::string &text, double *d, double *m, double *s) {
  std::vector<std::string> parts;
  std::string part;
  // The added blank closes the last part, and runs of separators yield no empty parts: "45,30
  // 15.5" gives 45, 30 and 15.5.
  for (char c : text + " ") {
    if (c == ' ' || c == ',') {
      if (!part.empty())
        parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  // One or two parts are enough; the outputs not reached keep the zeros the caller put there.
  if (parts.empty() || parts.size() > 3)
    return false;
  double *outs[3] = {d, m, s};
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (!ReadWholeNumber(parts[i], outs[i]))
      return false;
  return true;
}

// Digits that stood after a point, as a value below 1: "25" is 0.25 and an empty string is 0.
bool Fraction(const std::string &digits, double *value) {
  if (digits.size() > 32 || !AllDigits(digits))
    return false;
  *value = digits.empty() ? 0.0 : std::strtod(("0." + digits).c_str(), nullptr);
  return true;
}

// Digits are counted from the right, so "1234530.5" is 123 degrees, 45 minutes, 30.5 seconds, and
// a short "45" is 45 seconds, not degrees.
bool AnglePacked(const std::string &text, double *d, double *m, double *s) {
  std::size_t dot = text.find('.');
  if (dot != std::string::npos && text.find('.', dot + 1) != std::string::npos)
    return false;
  std::string whole = text.substr(0, dot);
  std::string after = dot == std::string::npos ? "" : text.substr(dot + 1);
  double fraction = 0;
  if (!Fraction(after, &fraction))
    return false;
  if (dot == 0) { // seconds only
    *s = fraction;
    return !after.empty();
  }
  // Fifteen digits are well within long long, so strtoll cannot overflow.
  if (whole.empty() || whole.size() > 15 || !AllDigits(whole))
    return false;
  long long n = std::strtoll(whole.c_str(), nullptr, 10);
  *d = static_cast<double>(n / 10000);
  *m = static_cast<double>((n / 100) % 100);
  *s = static_cast<double>(n % 100) + fraction;
  return true;
}

// The point ends the degrees and the digits after it go by position: "45.30155" is 45 degrees, 30
// minutes, 15.5 seconds. Either side of the point may be empty, but not both.
bool AngleDotted(const std::string &text, double *d, double *m, double *s) {
  std::size_t dot = text.find('.');
  if (dot != std::string::npos && text.find('.', dot + 1) != std::string::npos)
    return false;
  std::string whole = text.substr(0, dot);
  std::string after = dot == std::string::npos ? "" : text.substr(dot + 1);
  // The 36 digits allowed after the point are four for minutes and seconds plus the 32 that
  // Fraction accepts.
  if (whole.size() > 15 || !AllDigits(whole) || after.size() > 36 || !AllDigits(after))
    return false;
  if (whole.empty() && after.empty())
    return false;
  *d = whole.empty() ? 0.0 : std::strtod(whole.c_str(), nullptr);
  // Two digits each for minutes and seconds; a lone last digit counts as tens.
  auto pair = [](const std::string &two) {
    return two.size() == 1 ? (two[0] - '0') * 10.0 : std::strtod(two.c_str(), nullptr);
  };
  *m = after.empty() ? 0.0 : pair(after.substr(0, 2));
  *s = after.size() > 2 ? pair(after.substr(2, 2)) : 0.0;
  if (after.size() > 4) {
    double fraction = 0;
    if (!Fraction(after.substr(4), &fraction))
      return false;
    *s += fraction;
  }
  return true;
}

int DefaultAngleNotation() { return fmt_AngleNotationCode(AngleUnit(), DmsStyle()); }

// Kept text, sign and direction code of an angle text; false on an illegal character.
bool NormalizeAngleText(const char *text, std::string *kept, int *sign, char *code) {
  // A direction comes either as letters, counted in letters, or as a leading digit with "/", noted
  // in codeDone. The two exclude each other, so code never receives more than two characters and
  // its NUL.
  bool signSeen = false, codeDone = false;
  int letters = 0;
  for (const char *p = text; *p; ++p) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    if (c == ' ' || c == '\t') {
      // Leading blanks vanish and inner runs shrink to one, which AngleDms needs as a separator.
      // At most one blank can then trail, and it is removed at the end.
      if (!kept->empty() && kept->back() != ' ')
        *kept += ' ';
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == ',') {
      *kept += c;
    } else if (c == '+' || c == '-') {
      // A sign must precede the first digit, though it may follow a letter: "N-45E" passes and
      // "45-30" does not.
      if (signSeen || !kept->empty())
        return false;
      signSeen = true;
      if (c == '-')
        *sign = -1;
    } else if (c == '/') {
      // The "/" is valid right after a single digit. In "1/45" the kept "1" selects "NE" and is
      // then cleared, leaving "45" as the angle.
      if (letters > 0 || codeDone || kept->size() != 1 ||
          !std::isdigit(static_cast<unsigned char>((*kept)[0])))
        return false;
      static const char *kCodes[] = {"SA", "NE", "SE", "SW", "NW", "AR", "AL", "DR", "DL", "NA"};
      std::strcpy(code, kCodes[(*kept)[0] - '0']);
      kept->clear();
      codeDone = true;
    } else if (std::strchr("ADELNRSW", c)) {
      if (codeDone || letters >= 2)
        return false;
      // The first letter must be one of N, S, A, D and the second one of A, E, W, L, R. They may
      // stand around the number, as in "N45E".
      if (letters == 0 ? !std::strchr("NSAD", c) : !std::strchr("AEWLR", c))
        return false;
      code[letters++] = c;
      code[letters] = '\0';
    } else {
      return false;
    }
  }
  // A single letter names no direction, so "N45" is refused.
  if (letters == 1 && !codeDone)
    return false;
  if (!kept->empty() && kept->back() == ' ')
    kept->pop_back();
  return true;
}

} // namespace

int parse_Angle(const char *text, int notation, char *code, int *sign, double *degrees,
                double *minutes, double *seconds, double *decimal) {
  // Outputs are cleared before any check, so after -1 the four numbers are 0; code and sign may
  // already hold what was read.
  code[0] = '\0';
  *sign = 1;
  *degrees = *minutes = *seconds = *decimal = 0;
  if (!text || std::strlen(text) >= 64)
    return -1;
  if (std::strchr(text, '*')) {
    // A point pair: the azimuth between the points.
    std::strcpy(code, "NA");
    double azimuth = 0;
    if (!parse_PointPairExpr(text, &azimuth, FMT_HA_NA))
      return -1;
    *decimal = azimuth;
    return 0;
  }
  std::string kept;
  if (!NormalizeAngleText(text, &kept, sign, code))
    return -1;
  if (notation == 0 || notation == DEFAULT_MODE)
    notation = DefaultAngleNotation();
  // Reading goes into locals first, so a text that fails halfway leaves the caller's numbers at 0.
  double d = 0, m = 0, s = 0;
  switch (notation) {
  case 1:
  case 2:
  case 3: {
    // The parts are returned without sign; it enters the decimal value alone. "-45 30 0" in
    // notation 1 gives 45, 30, 0, sign -1 and decimal -45.5.
    bool ok = notation == 1   ? AngleDms(kept, &d, &m, &s)
              : notation == 2 ? AnglePacked(kept, &d, &m, &s)
                              : AngleDotted(kept, &d, &m, &s);
    if (!ok)
      return -1;
    *degrees = d;
    *minutes = m;
    *seconds = s;
    *decimal = (d + m / 60.0 + s / 3600.0) * *sign;
    return 0;
  }
  case 4:
  case 5:
  case 6: {
    double v = 0;
    if (!ReadWholeNumber(kept, &v))
      return -1;
    // A grad is 0.9 degrees and a mil 360/6400 = 0.05625, so 50 grads and 800 mils both give 45.
    v *= notation == 4 ? 1.0 : notation == 5 ? 0.9 : 0.05625;
    // The decimal value is split back into parts: 45.5042 gives 45 degrees, 30 minutes and 15.12
    // seconds. The seconds keep their fraction.
    double a = std::fabs(v);
    *degrees = std::trunc(a);
    *minutes = std::trunc((a - *degrees) * 60.0);
    *seconds = ((a - *degrees) * 60.0 - *minutes) * 60.0;
    *decimal = v * *sign;
    return 0;
  }
  default:
    return -1;
  }
}

// ---- parse_Bearing

void parse_Bearing(int defaultKind, char *text, int *kind, double *azimuth, int *error) {
  *error = 0;
  // An empty text is no error: kind, azimuth and the shared state keep what they held, so a caller
  // can preset them.
  if (!text || !text[0])
    return;
  Reset(defaultKind);
  *azimuth = 0;
  *kind = 0;
  UpperTrimInPlace(text, 127);
  int found = defaultKind;
  double value = 0;
  // Any other default kind except FMT_ALL skips both branches and yields azimuth 0 under that same
  // kind, without an error.
  if (defaultKind == 0 || (defaultKind >= FMT_HA_NE && defaultKind <= FMT_HA_SA) ||
      defaultKind == DEFAULT_MODE) {
    char code[3];
    int sign;
    double d, m, s;
    // A failed read does not stop the function. The value is then 0 and still goes through the
    // conversion, so the caller must test error before using the azimuth.
    if (parse_Angle(text, 0, code, &sign, &d, &m, &s, &value) != 0)
      state().error = 1;
    int direction = parse_DirectionCode(code);
    // A direction in the text wins over the default kind: in decimal degrees "S30E" gives 150. A
    // point pair arrives with the code "NA", so its azimuth is not turned again, whatever the
    // default.
    if (direction) {
      found = direction;
    } else if (defaultKind == DEFAULT_MODE) {
      const UnitSystemSettings *settings = settings_Current();
      // In this mode a bare angle counts from south, so 30 becomes 210. Otherwise the kind stays
      // DEFAULT_MODE and the conversion leaves the angle alone.
      if (settings && settings->directionMode == 2)
        found = FMT_HA_SA;
    }
    value = parse_ConvertDirection(found, value);
  } else if (defaultKind == FMT_ALL) {
    // A point pair whose value no kind asks for: only its error counts.
    double unused = 0;
    parse_PointPairExpr(Reduce(text, kNumberChars).c_str(), &unused, FMT_ALL);
  }
  *kind = found;
  *azimuth = value;
  *error = state().error;
}

// ---- parse_Vertical

namespace {

// Index of a direction code in the angle terms' list; -1 none.
int DirectionIndexKind(const std::string &letters) {
  // Takes single letters and full pairs, and the whole string must match. Anything else gives 0,
  // which AngleTerm reads as a plain angle from north.
  if (letters == "N")
    return FMT_HA_NA;
  if (letters == "S")
    return FMT_HA_SA;
  if (letters == "D")
    return FMT_HA_DR;
  if (letters == "A")
    return FMT_HA_AR;
  static const struct {
    const char *code;
    int kind;
  } kList[] = {{"SA", FMT_HA_SA}, {"NE", FMT_HA_NE}, {"SE", FMT_HA_SE}, {"SW", FMT_HA_SW},
               {"NW", FMT_HA_NW}, {"NA", FMT_HA_NA}, {"AL", FMT_HA_AL}, {"AR", FMT_HA_AR},
               {"DL", FMT_HA_DL}, {"DR", FMT_HA_DR}};
  for (const auto &e : kList)
    if (letters == e.code)
      return e.kind;
  return 0;
}

// The term without its letters in a DDDMMSS frame: sign character, seven digits and the
// fraction. False when it cannot be framed.
bool NormalizeVertical(std::string s, std::string *frame) {
  int unit = AngleUnit(), style = DmsStyle();
  s = Trimmed(s);
  // "45.3015" becomes "453015." and "45.3" becomes "453000.", missing digits being filled with
  // zeros on the right. From here on this style is handled like the packed one.
  if (unit == 1 && style == 3) {
    // D.MMSSs to DDDMMSS.s: the four digits after the point move in front of it.
    if (s.find('.') == std::string::npos)
      s += '.';
    std::size_t dot = s.find('.');
    std::size_t i = dot + 1;
    std::string four;
    while (i < s.size() && four.size() < 4 && std::isdigit(static_cast<unsigned char>(s[i])))
      four += s[i++];
    four.append(4 - four.size(), '0');
    s = s.substr(0, dot) + four + "." + s.substr(i);
  }
  std::string fraction = ".0";
  std::size_t dot = s.find('.');
  if (dot != std::string::npos) {
    fraction = s.substr(dot);
    s = s.substr(0, dot);
  }
  // The limit is the point and 32 digits.
  if (fraction.size() > 33 || !AllDigits(fraction.substr(1)))
    return false;
  std::vector<std::string> parts;
  std::string part;
  for (char c : s + " ") {
    if (c == ' ' || c == ',') {
      if (!part.empty())
        parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  char sign = '+';
  for (std::string &p : parts) {
    // AngleTerm has taken off the signs in front, so a minus found here stood behind a letter, as
    // in "N-45". It makes the whole frame negative, whichever part carries it.
    if (p[0] == '-') {
      sign = '-';
      p.erase(0, 1);
    }
    if (p.empty() || !AllDigits(p))
      return false;
  }
  std::string d, m, sec;
  if (parts.size() <= 1) {
    std::string digits = parts.empty() ? "" : parts[0];
    if (unit == 1 && style == 1) {
      // An unbroken run is split by its length: "45" is degrees, "4530" is 45 and 30, "43015" is
      // 4, 30 and 15, "1234530" is 123, 45 and 30.
      switch (digits.size()) {
      case 0: case 1: case 2: case 3: d = digits; break;
      case 4: d = digits.substr(0, 2); m = digits.substr(2); break;
      case 5: d = digits.substr(0, 1); m = digits.substr(1, 2); sec = digits.substr(3); break;
      case 6: d = digits.substr(0, 2); m = digits.substr(2, 2); sec = digits.substr(4); break;
      case 7: d = digits.substr(0, 3); m = digits.substr(3, 2); sec = digits.substr(5); break;
      default: return false;
      }
    } else {
      // Here the run is right-aligned in the seven digits: 45.5 becomes "+0000045.5", and a packed
      // "4530" becomes "+0004530.0", which is 45 minutes 30 seconds.
      if (digits.size() > 7)
        return false;
      d = std::string(7 - digits.size(), ' ') + digits;
      if (digits.empty() && fraction == ".0")
        return false;
      char out[64];
      std::snprintf(out, sizeof out, "%c%7s", sign, d.c_str());
      *frame = out + fraction;
      for (char &c : *frame)
        if (c == ' ')
          c = '0';
      return true;
    }
  } else if (parts.size() == 2) {
    d = parts[0];
    m = parts[1];
  } else if (parts.size() == 3) {
    d = parts[0];
    m = parts[1];
    sec = parts[2];
  } else {
    return false;
  }
  // The widths in the format below pad but do not cut, so a longer part would shift the digits
  // that AngleByUnit picks by position.
  if (d.size() > 3 || m.size() > 2 || sec.size() > 2)
    return false;
  if (d.empty() && m.empty() && sec.empty() && fraction == ".0")
    return false; // no digit at all
  char out[64];
  std::snprintf(out, sizeof out, "%c%3s%2s%2s", sign, d.c_str(), m.c_str(), sec.c_str());
  *frame = out + fraction;
  // The padding blanks turn into zeros: 5, 3 and 7 are framed as "+0050307".
  for (char &c : *frame)
    if (c == ' ')
      c = '0';
  return true;
}

// Unit 1 cuts the frame into three, two and the remaining digits: "+0453015.5" is 45 + 30/60 +
// 15.5/3600, about 45.5043. The other units read all digits as one number. The sign is applied
// last, so minutes and seconds follow it even when the degrees are 0.
bool AngleByUnit(const std::string &frame, double *value) {
  double sign = frame[0] == '-' ? -1.0 : 1.0;
  std::string digits = frame.substr(1);
  double v = 0;
  switch (AngleUnit()) {
  case 1: {
    double d = std::strtod(digits.substr(0, 3).c_str(), nullptr);
    double m = std::strtod(digits.substr(3, 2).c_str(), nullptr);
    double s = 0;
    if (!ReadWholeNumber(digits.substr(5), &s))
      return false;
    v = d + m / 60.0 + s / 3600.0;
    break;
  }
  case 2:
  case 3:
  case 4:
    if (!ReadWholeNumber(digits, &v))
      return false;
    v *= AngleUnit() == 2 ? 1.0 : AngleUnit() == 3 ? 0.9 : 0.05625;
    break;
  default:
    return false;
  }
  *value = v * sign;
  return true;
}

// An angle term in the project's angle unit, in degrees; raises the error flag.
double AngleTerm(const std::string &text) {
  std::size_t i = 0;
  bool negative = false;
  while (i < text.size() && (text[i] == '+' || text[i] == '-' || text[i] == ' ')) {
    if (text[i] == '-')
      negative = true;
    ++i;
  }
  std::string letters, rest;
  // Letters are gathered from anywhere in the term. The test covers capitals alone and relies on
  // parse_Vertical having upper-cased the text.
  for (char c : text.substr(i)) {
    if (c >= 'A' && c <= 'Z')
      letters += c;
    else
      rest += c;
  }
  int direction = DirectionIndexKind(letters);
  std::string frame;
  double value = 0;
  if (!NormalizeVertical(rest, &frame) || !AngleByUnit(frame, &value)) {
    state().error = 1;
    return 0;
  }
  // Deflections are limited to half a circle and angles right or left to a full one. The check
  // precedes the conversion, which would add or subtract 180.
  if (((direction == FMT_HA_DL || direction == FMT_HA_DR) && std::fabs(value) > 180.0) ||
      ((direction == FMT_HA_AL || direction == FMT_HA_AR) && std::fabs(value) > 360.0)) {
    state().error = 1;
    return 0;
  }
  value = parse_ConvertDirection(direction ? direction : FMT_HA_NA, value);
  // The leading minus acts after the direction is applied: with S and 30 the value is 210, then
  // -210. A second minus behind the letter is already in value, so the two cancel.
  return negative ? -value : value;
}

double VerticalFromDifference(double v, double d, int distanceKind) {
  // Along a slope the height difference is the opposite side over the hypotenuse, and asin has no
  // answer when it exceeds the distance. The distance must be positive even for a difference of 0.
  if (d < 1e-9 || (distanceKind != FMT_DIST_HORZ && std::fabs(v) > d)) {
    state().error = 1;
    return 0;
  }
  if (std::fabs(v) < 1e-9)
    return 90.0;
  // A rise of 10 over a horizontal 100 gives a zenith angle of about 84.29; over a slope distance
  // of 100 it gives about 84.26.
  double angle = distanceKind == FMT_DIST_HORZ ? std::atan(v / d) : std::asin(v / d);
  return 90.0 - angle * kDegPerRad;
}

// One vertical term: its zenith angle in degrees.
double VerticalTerm(const std::string &input, double distance, int distanceKind) {
  std::string t = Trimmed(input);
  // The first code character in the text decides how the term is read and which kind it has;
  // without one, both come from the default kind.
  std::size_t at = t.find_first_of("@*EHNP%R:DZ");
  int letter = at != std::string::npos ? t[at] : parse_FormatCodeLetter(state().defaultKind);
  int kind = at != std::string::npos ? parse_CodeLetterKind(&t[at]) : state().defaultKind;
  // A "*" that came from the default kind leaves no pair to look up, so the term is read as a
  // zenith angle.
  if (letter == '*' && t.find('*') == std::string::npos) {
    letter = 'Z';
    kind = FMT_VA_ZENITH;
  }
  state().kind = kind;
  double divisor = 1.0;
  // The text is cut at the colon, so t holds just the part in front. "4:" with nothing behind it
  // keeps the divisor 1.
  std::size_t colon = t.find(':');
  if (colon != std::string::npos) {
    std::string after = Trimmed(t.substr(colon + 1));
    t = t.substr(0, colon);
    if (!after.empty()) {
      // A divisor that does not read or is zero is an error, never a silent 1.
      if (!parse_Expression(&divisor, after.c_str(), nullptr) || std::fabs(divisor) < 0.0001) {
        state().error = 1;
        return 0;
      }
    }
  }
  double v = 0;
  switch (letter) {
  case '*':
    if (!parse_PointPairExpr(Reduce(t, kNumberChars).c_str(), &v, FMT_PT_PT))
      return 0;
    break;
  case 'D': case 'E': case 'P': case 'R': case '%': case ':': {
    std::string number = Reduce(t, kNumberChars);
    // A code without a number counts as 0, so a bare "D" means no height difference.
    if (!number.empty() && !parse_Expression(&v, number.c_str(), nullptr)) {
      state().error = 1;
      return 0;
    }
    v /= divisor;
    break;
  }
  case 'H': case 'N': case 'Z':
    v = AngleTerm(t);
    break;
  default:
    break;
  }
  // AngleTerm reports failure through the flag alone, so its returned 0 must not reach the
  // conversions below.
  if (state().error)
    return 0;
  switch (state().kind) {
  case FMT_VA_HORIZON: return 90.0 - v;
  case FMT_VA_NADIR: return 180.0 - v;
  case FMT_VA_PERCENT1:
  // A grade of 100 percent is 45 degrees up, so the zenith angle is 45; a negative grade gives
  // more than 90.
  case FMT_VA_PERCENT2: return 90.0 - std::atan(v / 100.0) * kDegPerRad;
  case FMT_VA_RATIO1:
  case FMT_VA_RATIO2:
    // The ratio is run over rise: 4:1 gives v = 4 and a zenith angle of about 75.96. A run of 0 is
    // replaced by a tiny one to avoid dividing by zero, which comes out as practically straight
    // up.
    if (std::fabs(v) < 1e-9)
      v = 1e-9;
    return 90.0 - std::atan(1.0 / v) * kDegPerRad;
  case FMT_VA_DIST: return VerticalFromDifference(v, distance, distanceKind);
  case FMT_VA_ELEV: return v;
  case FMT_VA_ZENITH:
  case FMT_PT_PT:
    // parse_PointPairExpr left FMT_PT_PT in the state; it is replaced so that the caller receives
    // the kind that fits the value.
    state().kind = FMT_VA_ZENITH;
    return v;
  default:
    state().error = 1;
    return 0;
  }
}

} // namespace

void parse_Vertical(double distance, int distanceKind, int defaultKind, char *text, int *kind,
                    double *zenith, int *error) {
  *error = 0;
  if (!text || !text[0])
    return;
  Reset(defaultKind);
  *zenith = 0;
  *kind = 0;
  UpperTrimInPlace(text, 127);
  bool vertical = defaultKind >= 1 && defaultKind <= 11;
  // Handled before the general path, where a lone "*" would be taken as a pair without points and
  // raise the error. The -360 lies outside the 0..180 of ordinary results.
  if (vertical && (std::strcmp(text, "X") == 0 || std::strcmp(text, "*") == 0)) {
    *kind = FMT_VA_EXTRAPOLATE;
    *zenith = -360.0;
    return;
  }
  double z = 0;
  if (vertical) {
    z = VerticalTerm(text, distance, distanceKind);
  } else if (defaultKind == FMT_ALL) {
    double unused = 0;
    parse_PointPairExpr(Reduce(text, kNumberChars).c_str(), &unused, FMT_ALL);
  }
  *kind = state().kind ? state().kind : DEFAULT_MODE;
  if (*kind >= 1 && *kind <= 11) {
    // The angle is folded into 0..180, as a zenith angle past straight down equals one on the
    // other side: 270 becomes 90 and -10 becomes 10.
    z = fmt_Normalize360(z);
    if (z > 180.0)
      z = 360.0 - z;
  }
  *zenith = z;
  *error = state().error;
}

// ---- parse_Distance

int parse_Distance(int defaultKind, char *text, double *value, int *zone, int *kind) {
  Reset(defaultKind);
  *value = 0;
  *zone = 1;
  if (!text || !text[0])
    return 0;
  // Must come first: it cuts the text at the colon, so the zone's digits do not run into the
  // number when Reduce drops other characters.
  if (!parse_ZoneSuffix(text, zone))
    return 0;
  const char *p = text;
  while (*p == ' ' || *p == '\t')
    ++p;
  double sign = 1;
  // The leading minus is taken off here and applied to the finished value, so "-5+3" is -(5+3) =
  // -8. It also lets a point pair be negated.
  if (*p == '-') {
    sign = -1;
    ++p;
    if (*p == '+')
      ++p;
  }
  std::string rest = p;
  // The first of these letters overrides the default kind. Without one, a default of 0 or
  // DEFAULT_MODE gives way to the project's distance kind, or to horizontal when there are no
  // settings.
  std::size_t at = rest.find_first_of("@SHM");
  int found;
  if (at != std::string::npos) {
    found = rest[at] == '@' ? FMT_RELATIVE : rest[at] == 'M' ? FMT_MAX_DEPTH
            : rest[at] == 'S' ? FMT_DIST_SLOPE : FMT_DIST_HORZ;
  } else {
    found = defaultKind;
    if (found == 0 || found == DEFAULT_MODE) {
      const UnitSystemSettings *settings = settings_Current();
      found = settings ? settings->distanceKind : FMT_DIST_HORZ;
    }
  }
  state().kind = found;
  std::string number = Reduce(rest, kNumberChars);
  double v = 0;
  if (number.find('*') != std::string::npos) {
    // The kind decides which distance between the points is returned. A failing pair raises the
    // error flag itself, whereas parse_Expression does not, so the branch below sets it.
    if (!parse_PointPairExpr(number.c_str(), &v, found))
      return 0;
  } else if (!parse_Expression(&v, number.c_str(), nullptr)) {
    state().error = 1;
    return 0;
  }
  *value = v * sign;
  *kind = state().kind;
  return 1;
}
