// Parsing of angles, bearings, vertical angles and slopes, distances and stations:
// the shared parser state, code letters, expressions and point-number pairs.
#include "edit/parse.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/records/points.h"
#include "core/runtime/settings.h"
#include "core/runtime/fmt.h"
#include "edit/parse_state.h"

using namespace corvex;

namespace corvex::parse {

// One state is shared by the parsers here and in parse_angle.cpp. It is built at the first call
// and handed out by reference, so a kind or error set in parse_PointPairExpr is seen by the parser
// that called it. It has no lock of its own.
State &state() {
  static State current;
  return current;
}

// Clears the error flag and the kind and stores the default kind. parse_Bearing, parse_Vertical
// and parse_Distance call it before reading, because a raised flag stays up until then.
// parse_Angle and parse_PointPairExpr leave the state as it is, since they also run inside those
// parsers.
void Reset(int defaultKind) { state() = State{0, 0, defaultKind}; }

std::string Reduce(const std::string &text, const char *keep) {
  std::string out;
  // The test of c against NUL is needed because strchr also finds the terminator of keep. Matching
  // is exact, so a lower-case letter is dropped when keep lists the capital.
  for (char c : text)
    if (c && std::strchr(keep, c))
      out += c;
  return out;
}

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
} // namespace

void UpperTrimInPlace(char *text, int limit) {
  if (!text)
    return;
  std::size_t n = std::strlen(text);
  // The cut comes before the trimming, so blanks inside the first limit characters still count
  // towards it. A limit of 0 or less means no cut.
  if (limit > 0 && n > static_cast<std::size_t>(limit)) {
    text[limit] = '\0';
    n = static_cast<std::size_t>(limit);
  }
  for (std::size_t i = 0; i < n; ++i)
    text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  while (n > 0 && IsSpace(text[n - 1]))
    text[--n] = '\0';
  std::size_t start = 0;
  while (start < n && IsSpace(text[start]))
    ++start;
  // The source and target overlap, hence memmove; the extra 1 carries the NUL along. A text of
  // blanks has already shrunk to n = 0 and needs no move.
  if (start > 0)
    std::memmove(text, text + start, n - start + 1);
}

std::string Trimmed(const std::string &text) {
  std::size_t a = 0, b = text.size();
  while (a < b && IsSpace(text[a]))
    ++a;
  while (b > a && IsSpace(text[b - 1]))
    --b;
  return text.substr(a, b - a);
}

bool ReadWholeNumber(const std::string &text, double *value) {
  // strtod skips leading white space by itself, so it is refused here to keep the whole text a
  // number.
  if (text.empty() || IsSpace(text[0]))
    return false;
  char *end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // Nothing may be left over: "12.5" passes, "12.5M" does not. The finite test turns away digit
  // strings too large for a double.
  if (end != text.c_str() + text.size() || !std::isfinite(v))
    return false;
  // strtod also reads "inf", "nan" and hexadecimal; the notations hold none of them.
  if (text.find_first_of("IiNnXxPpEe") != std::string::npos)
    return false;
  *value = v;
  return true;
}

// AngleByUnit reads 1 as degrees, minutes and seconds, and 2, 3 and 4 as one number scaled by 1,
// 0.9 and 0.05625.
int AngleUnit() {
  int unit, entryStyle;
  fmt_ProjectAngleNotation(&unit, &entryStyle);
  return unit;
}

int DmsStyle() {
  int unit, entryStyle;
  fmt_ProjectAngleNotation(&unit, &entryStyle);
  return entryStyle;
}

} // namespace corvex::parse

using namespace corvex::parse;

int parse_ErrorFlag() { return state().error; }

int parse_DirectionCode(const char *code) {
  if (!code || !code[0])
    return 0;
  static const struct {
    char a, b;
    int kind;
  } kPairs[] = {{'N', 'E', FMT_HA_NE}, {'S', 'E', FMT_HA_SE}, {'S', 'W', FMT_HA_SW},
                {'N', 'W', FMT_HA_NW}, {'A', 'L', FMT_HA_AL}, {'A', 'R', FMT_HA_AR},
                {'D', 'L', FMT_HA_DL}, {'D', 'R', FMT_HA_DR}};
  // Pairs go first, since the single-letter tests below would take "NE" for a plain N. Characters
  // after the second are not looked at.
  for (const auto &p : kPairs)
    if (code[0] == p.a && code[1] == p.b)
      return p.kind;
  if (code[0] == 'N')
    return FMT_HA_NA;
  if (code[0] == 'S')
    return FMT_HA_SA;
  return 0;
}

// With 30 degrees, SE gives 150, SW 210, NW 330 and DL -30. The result is not brought into 0..360,
// and a kind not listed, 0 included, returns the angle unchanged.
double parse_ConvertDirection(int kind, double a) {
  switch (kind) {
  case FMT_HA_SE:
  case FMT_HA_AL:
    return 180.0 - a;
  case FMT_HA_SW:
  case FMT_HA_AR:
  case FMT_HA_SA:
    return a + 180.0;
  case FMT_HA_NW:
    return 360.0 - a;
  case FMT_HA_DL:
    return -a;
  default:
    return a;
  }
}

// ---- Expressions

namespace {

// Group and Sequence call each other once per "(", so this bounds the stack use of a text made of
// opening brackets.
constexpr int kMaxDepth = 32; // nested groups

// The string is held by reference and must outlive the Expr. Number, Group and Sequence all move
// the one cursor i.
struct Expr {
  const std::string &s;
  std::size_t i = 0;
  int depth = 0;
};

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.' || c == ','; }

bool Number(Expr &e, double *value) {
  std::size_t start = e.i;
  while (e.i < e.s.size() && IsNumberChar(e.s[e.i]))
    ++e.i;
  std::string token = e.s.substr(start, e.i - start);
  // A run such as "." or "," holds no digit and fails here; "1.2.3" gets past this but fails in
  // ReadWholeNumber.
  if (token.find_first_of("0123456789") == std::string::npos)
    return false;
  return ReadWholeNumber(token, value);
}

// A missing operand counts as 0 for "+" and "-", so "-5" is 0 - 5 and "5+" is 5, while "X" and "/"
// need both sides. On failure the left operand is left as it was.
bool ApplyOperator(char op, double *a, bool *aSet, double b, bool bSet) {
  if (!*aSet || !bSet) {
    if (op != '+' && op != '-')
      return false;
    if (!*aSet && !bSet)
      return false;
  }
  double x = *aSet ? *a : 0.0;
  double y = bSet ? b : 0.0;
  switch (op) {
  case '+': x += y; break;
  case '-': x -= y; break;
  case 'X': x *= y; break;
  case '/':
    if (std::fabs(y) < 0.00001)
      return false;
    x /= y;
    break;
  default: return false;
  }
  *a = x;
  *aSet = true;
  return true;
}

// Works strictly left to right on one running value: "2+3X4" is 5 X 4 = 20. Declared ahead because
// Group calls it and is called by it.
bool Sequence(Expr &e, bool inGroup, double *value, bool *set);

// After "(": the group's value up to its ")".
bool Group(Expr &e, double *value) {
  if (++e.depth > kMaxDepth)
    return false;
  bool set = false;
  bool ok = Sequence(e, true, value, &set) && set;
  --e.depth;
  return ok;
}

bool Sequence(Expr &e, bool inGroup, double *value, bool *set) {
  *set = false;
  *value = 0;
  if (e.i < e.s.size() && IsNumberChar(e.s[e.i])) {
    if (!Number(e, value))
      return false;
    *set = true;
  }
  while (e.i < e.s.size()) {
    char c = e.s[e.i];
    // A group that follows a value without an operator multiplies all that was gathered so far:
    // "2(3+4)" is 14 and "2+3(4)" is 20.
    if (c == '(') {
      ++e.i;
      double g = 0;
      if (!Group(e, &g))
        return false;
      *value = *set ? *value * g : g;
      *set = true;
      continue;
    }
    if (c == ')') {
      if (!inGroup || !*set)
        return false;
      ++e.i;
      return true;
    }
    if (c == '+' || c == '-' || c == '/' || c == 'X') {
      ++e.i;
      // Equal neighbours are refused, so "5--3" fails, while a different sign may follow an
      // operator: "5X-3" is -15 and "5-+3" is 2.
      if (e.i < e.s.size() && e.s[e.i] == c)
        return false; // two equal operators in a row
      double sign = 1;
      if (e.i < e.s.size() && (e.s[e.i] == '+' || e.s[e.i] == '-')) {
        sign = e.s[e.i] == '-' ? -1 : 1;
        ++e.i;
      }
      double b = 0;
      bool bSet = false;
      if (e.i < e.s.size() && e.s[e.i] == '(') {
        ++e.i;
        if (!Group(e, &b))
          return false;
        bSet = true;
      } else if (e.i < e.s.size() && IsNumberChar(e.s[e.i])) {
        if (!Number(e, &b))
          return false;
        bSet = true;
      } else if (sign < 0) {
        return false; // a sign with nothing to sign
      }
      if (!ApplyOperator(c, value, set, sign * b, bSet))
        return false;
      continue;
    }
    return false; // a number straight after a group
  }
  // Running out of text is the normal end at the outer level; inside a group it means the ")" is
  // missing.
  return !inGroup;
}

} // namespace

int parse_Expression(double *value, const char *text, int *next) {
  if (!value || !text)
    return 0;
  // Characters outside the list are dropped, so "12.5 ft" reads as 12.5. The count stored in next
  // therefore refers to the reduced text, not to the caller's. On failure value keeps its old
  // content.
  std::string s = Reduce(text, "0123456789(X/+-).,");
  if (next)
    *next = 0;
  if (s.empty())
    return 0;
  double v = 0;
  if (s.find_first_of("(+-/X)") == std::string::npos) {
    if (!ReadWholeNumber(s, &v))
      return 0;
    *value = v;
    if (next)
      *next = static_cast<int>(s.size());
    return 1;
  }
  Expr e{s};
  bool set = false;
  if (!Sequence(e, false, &v, &set) || !set || !std::isfinite(v))
    return 0;
  if (next)
    *next = static_cast<int>(e.i);
  *value = v;
  return 1;
}

// ---- Point pairs

namespace {

// A height of this size or more marks a point without elevation; parse_PointPairExpr then treats
// the pair as level.
bool IsUnsetZ(double z) { return std::fabs(z) >= 9.99e7; }

// Leading digits of one side of a pair (blanks skipped), 0 when there are none.
int32_t SidePoint(const std::string &side) {
  std::size_t i = 0;
  while (i < side.size() && side[i] == ' ')
    ++i;
  std::size_t start = i;
  // Nine digits at most keep the number within int32_t. Reading stops at the first other
  // character, so "12A" gives 12.
  while (i < side.size() && i - start < 9 && std::isdigit(static_cast<unsigned char>(side[i])))
    ++i;
  return i > start ? static_cast<int32_t>(std::strtol(side.substr(start, i - start).c_str(),
                                                      nullptr, 10))
                   : 0;
}

} // namespace

int parse_PointPairExpr(const char *text, double *value, int kind) {
  state().kind = kind;
  std::string s = text ? text : "";
  std::size_t star = s.find('*');
  if (star == std::string::npos || s.find('*', star + 1) != std::string::npos) {
    state().error = 1;
    return 0;
  }
  int32_t p1 = SidePoint(s.substr(0, star));
  int32_t p2 = SidePoint(s.substr(star + 1));
  double x1, y1, z1, x2, y2, z2;
  // Point number 0 doubles as "none", and a point paired with itself has no direction, so both are
  // refused before the lookup.
  if (p1 == 0 || p2 == 0 || p1 == p2 || !dntype_PtGetLocal(p1, &x1, &y1, &z1, nullptr) ||
      !dntype_PtGetLocal(p2, &x2, &y2, &z2, nullptr)) {
    state().error = 1;
    return 0;
  }
  double dx = x2 - x1, dy = y2 - y1;
  double horizontal = std::hypot(dx, dy);
  // dx comes before dy so that the angle runs clockwise from north: dx = 1, dy = 1 gives 45 and dx
  // = 1, dy = -1 gives 135.
  double azimuth = fmt_Normalize360(std::atan2(dx, dy) * 57.29577951308232);
  double zenith = 90.0, distance = horizontal;
  if (!IsUnsetZ(z1) && !IsUnsetZ(z2)) {
    double dz = z2 - z1;
    // Measured from straight up: 100 across and 100 up gives 45, and 100 down gives 135.
    zenith = std::atan2(horizontal, dz) * 57.29577951308232;
    distance = std::hypot(horizontal, dz);
  }
  // Kinds 1 to 11 are the vertical ones. A kind outside these branches leaves value untouched and
  // still returns 1, so callers set it beforehand.
  if ((kind >= 1 && kind <= 11) || kind == FMT_PT_PT)
    *value = zenith;
  else if (kind == FMT_DIST_HORZ)
    *value = horizontal;
  else if (kind == FMT_DIST_SLOPE)
    *value = distance;
  else if (kind >= FMT_HA_NE && kind <= FMT_HA_SA)
    *value = azimuth;
  return 1;
}

int parse_ZoneSuffix(char *text, int *zone) {
  *zone = 1;
  if (!text || !text[0])
    return 0;
  char *colon = std::strchr(text, ':');
  if (!colon)
    return 1;
  // Checked before the text is cut, so a text with two colons comes back unchanged.
  if (std::strchr(colon + 1, ':'))
    return 0;
  *colon = '\0';
  std::string second = Trimmed(colon + 1);
  // "100:2" gives "100" and zone 2. An empty part or one such as "2A" leaves the zone at 1 without
  // failing, and nine digits at most fit an int.
  if (!second.empty() && second.size() <= 9 &&
      second.find_first_not_of("0123456789") == std::string::npos)
    *zone = static_cast<int>(std::strtol(second.c_str(), nullptr, 10));
  return 1;
}
