// Text codes: live values in text strings, expanded each time a text is drawn.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>

#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/runtime/engine.h"
#include "core/records/layer.h"
#include "core/file/mainblock.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/sets.h"
#include "core/runtime/settings.h"
#include "core/runtime/settings_groups.h"
#include "core/records/var.h"
#include "core/runtime/settings.h"
#include "corvex.h"
#include "drafting/plot.h"
#include "core/records/fonts.h"
#include "drafting/text.h"
#include "drafting/plotbuff.h"
#include "core/records/views.h"
#include "drafting/wendrel_plot.h"
#include "core/records/attrib.h"
#include "core/records/points.h"
#include "core/records/table.h"
#include "core/records/text_settings.h"
#include "edit/area.h"
#include "core/runtime/fmt.h"
#include "edit/polyrec.h"
#include "core/runtime/modules.h"
#include "wendrel.h"

using namespace corvex;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Record of the text now being expanded; 0 means none, and plotbuff_ExpandTextCodes then copies
// its input unchanged. The helpers below read this instead of taking the text as an argument, so
// it has to be set before any expansion starts.
int32_t g_textRec = 0;
// Replaces the system clock for the date codes when set; null means local system time.
TextClock g_clock = nullptr;

// Returns false when the installed clock reports 0, or when the system time or its local
// conversion fails. The caller then prints a message instead of reading an unfilled tm.
bool ReadClock(std::tm *out) {
  if (g_clock)
    return g_clock(out) != 0;
  const std::time_t now = std::time(nullptr);
  return now != static_cast<std::time_t>(-1) && localtime_r(&now, out) != nullptr;
}

// Record numbers start at 1, so 0 can stand for "no record" throughout. A number within the
// high-water mark may still have no body, hence the last test.
bool Valid(int32_t r) { return r >= 1 && r <= rec_HighWater() && rec_GetBody(r); }

struct WendrelCache;

// State of one expansion. Each code handler reads its arguments at p, moves p past what it
// consumed and appends its result to out. Text already in out is not scanned again, so a backslash
// code inside an inserted value is not expanded.
struct Scan {
  const char *p;
  std::string out;
  WendrelCache *wendrels = nullptr;
};

// Tests a prefix and ignores case, so \dist matches DIST, and so does the start of \distance,
// whose "ance" then stays as ordinary text. The comparison ends at the terminator of p, so a text
// shorter than the name is simply no match.
bool Match(const char *p, const char *name) { return strncasecmp(p, name, std::strlen(name)) == 0; }

// Reads a run of digits at s.p and moves past it. Without a digit nothing is consumed and the
// fallback is returned, so callers pass -1 when they must tell "not given" from 0.
int Decimals(Scan &s, int fallback) {
  if (std::isdigit(static_cast<unsigned char>(*s.p))) {
    int d = 0;
    while (std::isdigit(static_cast<unsigned char>(*s.p)))
      d = d * 10 + (*s.p++ - '0');
    return d;
  }
  return fallback;
}

const UnitSystemSettings *Units() { return settings_Current(); }

// Falls back to two decimals when there are no current unit settings.
int ProjectDecimals(int kind) {
  const UnitSystemSettings *u = Units();
  return u ? u->precision.decimals[kind] : 2;
}

// The parent of a record: the group record of texts, sets and the like, a point itself.
int32_t Parent(int32_t r) {
  if (!Valid(r))
    return 0;
  RecordBody *b = rec_GetBody(r);
  const int type = b->Type();
  if (type == POINT)
    return r;
  // Only the low 30 bits of the link word hold the record number; the upper two must be masked off
  // before it is used as one.
  const int32_t link = static_cast<int32_t>(b->h.link & 0x3FFFFFFFu);
  // An insert with no link counts as its own parent, whereas the types below return 0 when
  // unlinked, which RecordCode reports as a bad record.
  if (type == BLOCK)
    return link ? link : r;
  if ((type >= 2 && type <= 5) || type == DYNAVIEW)
    return link;
  return 0;
}

// The x, y, z of a record for the coordinate fields: points, texts, block inserts and
// dynaviews (no z), plines (first control point and elevation), sets (first vertex's point).
bool Position(int32_t r, double *x, double *y, double *z) {
  // z starts out unset so that a record without an elevation, such as a dynaview, can still return
  // true; RecordCode then tests the value with IsNull and prints nothing for Z.
  if (!Valid(r))
    return false;
  RecordBody *b = rec_GetBody(r);
  *z = kUnsetValue;
  switch (b->Type()) {
  case POINT: {
    auto *p = static_cast<PointBody *>(b);
    *x = p->x, *y = p->y, *z = p->z;
    return true;
  }
  case TEXT: {
    auto *t = static_cast<TextBody *>(b);
    *x = t->x, *y = t->y, *z = t->z;
    return true;
  }
  case BLOCK: {
    auto *k = static_cast<BlockBody *>(b);
    *x = k->values[0], *y = k->values[1], *z = k->values[2];
    return true;
  }
  case DYNAVIEW: {
    auto *d = static_cast<DynaviewBody *>(b);
    *x = d->cx, *y = d->cy;
    return true;
  }
  case PLINE: {
    auto *pl = static_cast<PlineBody *>(b);
    if (pl->cps.empty())
      return false;
    *x = pl->cps.front().x, *y = pl->cps.front().y, *z = pl->elevation;
    return true;
  }
  // The count is checked first because vertex 1 is asked for, which an empty set does not have.
  case SET: return b->h.count > 0 && rec_GetNodeXyz(r, 1, x, y, z) != 0;
  default: return false;
  }
}

// The position of a record that station and offset codes locate: points, texts, inserts.
bool LocatedPosition(int32_t r, double *x, double *y, double *z) {
  if (!Valid(r))
    return false;
  const int type = rec_GetBody(r)->Type();
  return (type == POINT || type == TEXT || type == BLOCK) && Position(r, x, y, z);
}

// Compares against a threshold rather than one exact value, so any hugely negative number counts
// as unset.
bool IsNull(double v) { return v <= -9.0e29; }

void Append(Scan &s, const char *text) { s.out += text; }

// F keeps the fraction digits, W the whole part; flipped texts exchange them.
std::string Part(const std::string &number, char part, int flipped) {
  // A part of 0 means no flag was given and the whole number is kept, whether flipped or not. For
  // "123.45", W gives "123" and F gives "45"; with flipped set, W gives "45" and F gives "123".
  if (part == 0)
    return number;
  if (flipped)
    part = part == 'F' ? 'W' : 'F';
  const std::size_t dot = number.find('.');
  if (part == 'W')
    return dot == std::string::npos ? number : number.substr(0, dot);
  // A number without a point has no fraction, so F yields an empty string, while W above returns
  // it whole.
  return dot == std::string::npos ? std::string() : number.substr(dot + 1);
}

// The first operator met before the closing brace, with its number; op 0 when none.
void ReadOperation(const Scan &s, char *op, double *operand) {
  *op = 0;
  *operand = 0;
  // Works on a copy of the position and leaves s.p alone, so it must be called before SkipToBrace
  // moves past the operand. With s.p at "*0.5}" it gives op '*' and operand 0.5. The search runs
  // from s.p, so arguments already consumed cannot supply the operator.
  const char *q = s.p;
  while (*q && *q != '}' && !std::strchr("-+*/", *q))
    ++q;
  if (*q && *q != '}') {
    *op = *q;
    *operand = std::strtod(q + 1, nullptr);
  }
}

double Apply(char op, double v, double n) {
  switch (op) {
  case '+': return v + n;
  case '-': return v - n;
  case '*': return v * n;
  // Division by zero leaves the value as it was, just as a missing operator does in the default
  // case.
  case '/': return n != 0 ? v / n : v;
  default: return v;
  }
}

// Applies the operation written in the rest of the code, if there is one, to v. Like ReadOperation
// it does not consume anything.
double Operate(Scan &s, double v) {
  char op = 0;
  double n = 0;
  ReadOperation(s, &op, &n);
  return Apply(op, v, n);
}

// Ends a braced code: drops whatever the handler did not use, operand included, and one closing
// brace. If the brace is missing, the rest of the text is consumed. It must run once per code,
// since a second call would swallow ordinary text up to the next brace.
void SkipToBrace(Scan &s) {
  while (*s.p && *s.p != '}')
    ++s.p;
  if (*s.p == '}')
    ++s.p;
}

std::string Number(double v, int decimals) {
  char buf[64];
  // Decimals are held to 0 through 20 because they can come straight from the typed text; snprintf
  // cuts anything longer than the buffer.
  std::snprintf(buf, sizeof buf, "%.*f", decimals < 0 ? 0 : decimals > 20 ? 20 : decimals, v);
  return buf;
}

// Up to the next comma or brace, at most `max` characters kept, blanks trimmed.
std::string Word(Scan &s, std::size_t max, const char *stops = ",}") {
  std::string w;
  // The terminator is tested first because strchr also finds the terminating null of stops.
  // Characters beyond max are still consumed, so s.p ends on the stop character, which is left for
  // the caller to examine.
  while (*s.p && !std::strchr(stops, *s.p)) {
    if (w.size() < max)
      w += *s.p;
    ++s.p;
  }
  const std::size_t a = w.find_first_not_of(" \t");
  if (a == std::string::npos)
    return std::string();
  return w.substr(a, w.find_last_not_of(" \t") - a + 1);
}

struct Leader {
  bool has = false;
  int32_t ref1 = 0, ref2 = 0;
  double x = 0, y = 0, z = 0;
};

// Gathers the leader into one value. When has is false the other members should not be used; the
// four integer results are not needed here.
Leader TextLeaderOf(int32_t text) {
  Leader l;
  int c1 = 0, c2 = 0, c3 = 0, c4 = 0;
  l.has = dntype_GetTextLeader(text, &c1, &c2, &c3, &c4, &l.ref1, &l.ref2, &l.x, &l.y, &l.z) != 0;
  return l;
}

// The Wendrel of a pline or set used as a station reference, built once per expansion.
struct WendrelCache {
  // The record that w was last built from. One cache serves the whole expansion, so several
  // station codes against the same line share a single build, and a different record replaces it.
  int32_t record = 0;
  bool built = false;
  Wendrel w{};
  double begin = 0, end = 0;
  // Initialising here makes w valid for the deletion that For does before its first build, and for
  // the destructor if For is never called.
  WendrelCache() { WDRL_InitializeWendrel(&w); }
  ~WendrelCache() { WDRL_DeleteWendrel(&w); }
  // Copying is disabled because two copies would both delete the same Wendrel.
  WendrelCache(const WendrelCache &) = delete;
  WendrelCache &operator=(const WendrelCache &) = delete;
  Wendrel *For(int32_t r) {
    // A failed build leaves built false, so the next call for the same record tries again. begin
    // and end are filled by the stationing step and belong to the record of the latest successful
    // call; read them only after For has returned non-null.
    if (!built || record != r) {
      WDRL_DeleteWendrel(&w);
      int32_t error = 0;
      polyrec_WendrelFromRec(r, &w, &error);
      // Stationing needs a Wendrel that was built without error. It reports through the same error
      // variable, so a failure in either step makes the result null.
      if (!error)
        polyrec_StationWendrel(r, &w, &error, &begin, &end);
      record = r;
      built = error == 0 && w.first != nullptr;
    }
    return built ? &w : nullptr;
  }
};

bool IsLinework(int32_t r) {
  if (!Valid(r))
    return false;
  const int type = rec_GetBody(r)->Type();
  return type == PLINE || type == SET;
}

// A closed pline or set.
bool Closed(int32_t r) {
  // Does not check the record itself; the caller must already know it is valid, as RecordCode
  // does.
  const int type = rec_GetBody(r)->Type();
  return (type == PLINE && dntype_IsPlineClosed(r)) || (type == SET && dntype_IsSetClosed(r));
}

// Terrain elevation under the leader point on the model of a layer; false when none.
bool TerrainZ(const std::string &layerName, const Leader &leader, double *z) {
  const int layer = layer_Find(layerName.c_str());
  if (layer < 0 || !leader.has)
    return false;
  // The model is triangulated on demand, and the hull it returns serves as the starting point for
  // the search below. A negative hull means there is no model to search.
  int32_t hull = -1, error = 0;
  modules_TriangulateLayer(layer, &hull, &error);
  if (error || hull < 0)
    return false;
  const double xy[2] = {leader.x, leader.y};
  int32_t start = hull, second = 0, third = 0, duplicate = 0, inside = 0;
  double found = kUnsetValue;
  modules_LocateOnModel(xy, &start, &second, &third, &duplicate, &inside, &found);
  if (IsNull(found))
    return false;
  *z = found;
  return true;
}

// Station and offset of the located point against a pline, set or profile/section text.
// With an alignment (hal not negative) the point is located on it, station in its zone.
void StationOffset(Scan &s, int32_t object, char field, char part, int flipped,
                   int earlierDecimals, int hal = -1) {
  // The view number is packed in the record's flags; an invalid record counts as view 0, which
  // makes textRef false.
  const int view = Valid(object) ? (rec_GetFlags(object) & flag::kViewMask) >> flag::kViewShift : 0;
  const bool textRef = Valid(object) && rec_GetBody(object)->Type() == TEXT && (view == 1 || view == 3);
  const bool lineRef = IsLinework(object);
  // An alignment needs no check of the object's type, because the point is located through hal.
  // Otherwise the reference must be a text in view 1 or 3, a pline or a set.
  if (hal < 0 && !textRef && !lineRef) {
    Append(s, "**BAD REC**");
    SkipToBrace(s);
    return;
  }
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*s.p)));
  bool located = false;
  double x = 0, y = 0, z = kUnsetValue;
  const Leader leader = TextLeaderOf(g_textRec);
  // Chooses the point to locate: O is the current text, R its parent, S the first record its
  // leader refers to, and L the leader's own point. Any other letter leaves located false, so
  // nothing is printed but the code is still consumed.
  switch (letter) {
  case 'O': located = LocatedPosition(g_textRec, &x, &y, &z); break;
  case 'R': located = LocatedPosition(Parent(g_textRec), &x, &y, &z); break;
  case 'S': located = leader.has && LocatedPosition(leader.ref1, &x, &y, &z); break;
  case 'L':
    located = leader.has;
    x = leader.x, y = leader.y, z = leader.z;
    break;
  default: break;
  }
  if (*s.p && *s.p != '}' && *s.p != ',')
    ++s.p;
  // Decimals may stand before or after the letter, and those after it win: "2,O,3}" uses 3. If
  // neither is given the value stays -1 and the project's distance precision is used.
  int decimals = earlierDecimals;
  if (*s.p == ',') {
    ++s.p;
    decimals = Decimals(s, earlierDecimals);
  }
  double station = 0, offset = 0;
  int zone = 1;
  if (located && hal >= 0) {
    located = modules_HalLocatePoint(GEO_Point{x, y}, hal, &offset, &station, &zone) == 1;
  } else if (located && textRef) {
    // With a text as reference the coordinates are used as they are: x is the station, and the
    // offset is y in view 1 or z in view 3. In view 3 an unset z means there is no offset, so
    // nothing is printed.
    station = x;
    offset = view == 1 ? y : z;
    located = view == 1 || !IsNull(z);
  } else if (located) {
    Wendrel *w = s.wendrels->For(object);
    GEO_Point p{x, y};
    WendrelNode *node = nullptr;
    double t = 0;
    GEO_Point3d foot{};
    // For returns null when the line could not be built or stationed, and the code then gives no
    // output.
    located = w && WDRL_LocatePointWendrel(w, &p, &node, &t, &foot, &station, &offset) == 1;
  }
  if (located) {
    if (field == 'S') {
      char text[128];
      fmt_Station(station, text);
      std::string shown = Part(text, part, flipped);
      // The zone is added after Part has cut the station, so an F or W flag does not remove it. It
      // appears only when the alignment has station equations, as ":2" for zone 2.
      if (hal >= 0 && modules_HalEquationCount(hal) > 0)
        shown += ":" + std::to_string(zone);
      s.out += shown;
    } else {
      const UnitSystemSettings *u = Units();
      // Offsets within 0.0001 of the line count as on it and print the configured zero text
      // instead of a value with a side.
      if (std::fabs(offset) <= 0.0001) {
        if (u)
          s.out += u->offsetZeroText;
      } else {
        // The offset's sign chooses the direction word, negative being left, and the number itself
        // is printed without sign. With the pattern "{VAL} {DIR}" and two decimals, -12.5 gives
        // "12.50", a space and the left text. An empty pattern in the settings falls back to this
        // one.
        std::string t = u && u->offsetFormat[0] ? u->offsetFormat : "{VAL} {DIR}";
        const std::string dir = !u ? "" : offset < 0 ? u->offsetLeftText : u->offsetRightText;
        if (auto at = t.find("{DIR}"); at != std::string::npos)
          t.replace(at, 5, dir);
        if (auto at = t.find("{VAL}"); at != std::string::npos)
          t.replace(at, 5, Part(Number(std::fabs(offset), decimals >= 0 ? decimals : ProjectDecimals(kPrecDistance)), part, flipped));
        s.out += t;
      }
    }
  }
  SkipToBrace(s);
}

// \OBJ{A,definition:field,row,decimals+operand}
void AttributeField(Scan &s, int32_t object, char part, int flipped) {
  // Leaves s.p at whatever it did not consume; RecordCode skips to the brace after the call, so
  // the early return below is enough to end the code quietly. The definition stops at a colon,
  // while the field name may contain one.
  const std::string def = Word(s, 64, ":,}");
  if (*s.p == ':')
    ++s.p;
  const std::string field = Word(s, 64);
  int row = 1;
  if (*s.p == ',') {
    ++s.p;
    row = Decimals(s, 1);
  }
  int decimals = -1;
  if (*s.p == ',') {
    ++s.p;
    decimals = Decimals(s, -1);
  }
  const int index = attrib_FindDefIndex(def.c_str());
  char name[kAttribNameLen + 1];
  int type = 0, width = 0, own = 0, start = 0;
  double lo = 0, hi = 0;
  std::snprintf(name, sizeof name, "%s", field.c_str());
  // An unknown definition or field prints nothing. Here, as in the getters below, 0 means success.
  if (index < 0 || attrib_GetFieldInfo(index, 0, name, &type, &width, &own, &start, &lo, &hi) != 0)
    return;
  char op = 0;
  double operand = 0;
  ReadOperation(s, &op, &operand);
  switch (attrib_FieldKind(type)) {
  case ATTR_TEXT: {
    char text[256] = {};
    if (attrib_GetStringAttrib(index, name, text, sizeof text, object, row) == 0)
      s.out += text;
    break;
  }
  case ATTR_INT: {
    int32_t v = 0;
    if (attrib_GetIntAttrib(index, name, &v, object, row) == 0) {
      // The operand loses its fraction first, and then the result does: 7 with *2.5 is 7 * 2 = 14,
      // and 7 with /2 is 3.5, stored as 3.
      const long n = static_cast<long>(Apply(op, static_cast<double>(v), std::trunc(operand)));
      s.out += Part(std::to_string(n), part, flipped);
    }
    break;
  }
  case ATTR_DECIMAL: {
    double v = 0;
    // Without decimals in the code, the field's own count from its definition applies.
    if (attrib_GetIntAttrib(index, name, &v, object, row) == 0)
      s.out += Part(Number(Apply(op, v, operand), decimals >= 0 ? decimals : own), part, flipped);
    break;
  }
  default: break;
  }
}

// The field letter and its F or W flag of a record code; s.p moves past them.
char FieldOf(Scan &s, char *part) {
  // For "S,F,O}" this returns 'S', sets part to 'F' and leaves s.p at 'O'; for "X,2}" part stays 0
  // and s.p is at '2'. At the end of the text the result is 0 and nothing is consumed.
  const char field = static_cast<char>(std::toupper(static_cast<unsigned char>(*s.p)));
  if (*s.p)
    ++s.p;
  *part = 0;
  if (*s.p == ',')
    ++s.p;
  if (std::toupper(static_cast<unsigned char>(*s.p)) == 'F' || std::toupper(static_cast<unsigned char>(*s.p)) == 'W') {
    *part = static_cast<char>(std::toupper(static_cast<unsigned char>(*s.p)));
    ++s.p;
    if (*s.p == ',')
      ++s.p;
  }
  return field;
}

// The decimals given before a located point's letter, and the comma after them.
int EarlierDecimals(Scan &s) {
  // Returns -1 when no digit comes first, which StationOffset takes as "use the project precision"
  // unless decimals follow the letter.
  int earlier = -1;
  if (std::isdigit(static_cast<unsigned char>(*s.p))) {
    earlier = Decimals(s, -1);
    if (*s.p == ',')
      ++s.p;
  }
  return earlier;
}

// A record code on a horizontal alignment: its name, stations and offsets of located points.
void AlignmentCode(Scan &s, int hal, int flipped) {
  int32_t record = 0;
  char name[kNameMax + 1] = {}; // more than an alignment name needs
  if (hal < 0 || !modules_HalGet(hal, name, &record, nullptr, nullptr, nullptr) || !Valid(record)) {
    // Only the name of the code and its brace have been consumed here, so putting the brace back
    // and returning lets the arguments print as plain text after the message.
    Append(s, "**BAD HAL**");
    s.out += '{';
    return;
  }
  char part = 0;
  const char field = FieldOf(s, &part);
  switch (field) {
  // The copy is bounded by the buffer, so it does not depend on the name being terminated.
  case 'N': s.out.append(name, strnlen(name, sizeof name)); break;
  case 'S':
  case 'O': {
    const int earlier = EarlierDecimals(s);
    StationOffset(s, record, field, part, flipped, earlier, hal);
    // StationOffset has already moved past the closing brace, so this returns without reaching the
    // SkipToBrace below.
    return;
  }
  case 'L':
  case 'A':
  case 'R':
  case 'E':
  case 'G': Append(s, "**BAD REC**"); break;
  default: break; // X, Y, Z and P give nothing
  }
  SkipToBrace(s);
}

// Handles OBJ, PAR and SUB, and HAL when the leader refers to a real record; they differ only in
// which object they pass. An invalid object prints the message and then the code's arguments:
// \PAR{N} without a parent becomes "**BAD REC**{N}".
void RecordCode(Scan &s, int32_t object, int flipped) {
  // s.p is after the opening brace
  if (!Valid(object)) {
    Append(s, "**BAD REC**");
    s.out += '{';
    return;
  }
  char part = 0;
  const char field = FieldOf(s, &part);
  RecordBody *b = rec_GetBody(object);
  switch (field) {
  case 'X':
  case 'Y':
  case 'Z': {
    double x = 0, y = 0, z = 0;
    bool has = Position(object, &x, &y, &z);
    // An L after Z asks for the terrain elevation on a named layer: "Z,LGROUND,2}" reads layer
    // GROUND with two decimals. If the layer is unknown or the text has no leader, the record's
    // own z is kept; if both exist but no elevation is found under the leader, nothing is printed.
    if (field == 'Z' && std::toupper(static_cast<unsigned char>(*s.p)) == 'L') {
      ++s.p;
      const std::string layer = Word(s, 16);
      if (*s.p == ',')
        ++s.p;
      if (layer_Find(layer.c_str()) >= 0 && TextLeaderOf(g_textRec).has) {
        double t = 0;
        has = TerrainZ(layer, TextLeaderOf(g_textRec), &t);
        z = t;
      }
    }
    const int decimals = Decimals(s, ProjectDecimals(field == 'Z' ? kPrecElevation : kPrecCoordinate));
    const double v = field == 'X' ? x : field == 'Y' ? y : z;
    if (has && !IsNull(v))
      s.out += Part(Number(Operate(s, v), decimals), part, flipped);
    break;
  }
  case 'N':
    if (b->Type() == TEXT) {
      // A text that inserted its own string would put its own codes into its result, so this case
      // prints a message instead.
      if (object == g_textRec) {
        Append(s, "**BAD EAT CODE**");
      } else {
        char text[256];
        dntype_GetTextString(static_cast<TextBody *>(b), sizeof text, text);
        s.out += text;
      }
    } else if (b->Type() == BLOCK) {
      const char *name = reinterpret_cast<const char *>(static_cast<BlockBody *>(b)->Bytes());
      // The name is taken from the body's bytes, with the record's count as the upper limit, so it
      // need not end in a null.
      if (name && b->h.count > 0)
        s.out.append(name, strnlen(name, b->h.count));
    } else {
      char name[kNameMax + 1] = {};
      rec_GetName(b, name);
      s.out += name;
    }
    break;
  case 'L':
    if (const LayerTable *t = layer_Table(); t && layer_IsValid(b->h.layer))
      s.out += t->entries[static_cast<std::size_t>(b->h.layer)].name;
    break;
  case 'P': {
    int32_t number = 0;
    if (b->Type() == POINT)
      number = dntype_PtNumberOfRec(object);
    else if (b->Type() == BLOCK)
      number = static_cast<BlockBody *>(b)->anchor;
    if (number) {
      char text[32] = {};
      dntype_PtFormatNum(number, text);
      s.out += text;
    }
    break;
  }
  case 'A': AttributeField(s, object, part, flipped); break;
  case 'R':
  case 'E': {
    const int decimals = Decimals(s, DEFAULT_NDEC);
    double area = 0, perimeter = 0, cx = 0, cy = 0;
    int32_t error = 0;
    // One call supplies both area and perimeter; R prints the first and E the second. Open lines
    // and failed calculations print nothing. The operand is applied to the raw value, before it is
    // formatted in project units.
    if (Closed(object) && area_OfRec(object, &area, &perimeter, &cx, &cy, &error) == 0) {
      char text[128];
      if (field == 'R')
        fmt_Area(Operate(s, area), kEntryStyle, 0, decimals, text);
      else
        fmt_Distance(Operate(s, perimeter), kUnsetValue, kEntryStyle, FMT_DIST_HORZ, FMT_DIST_HORZ, decimals, text);
      s.out += Part(text, part, flipped);
    }
    break;
  }
  case 'G': {
    const int decimals = Decimals(s, DEFAULT_NDEC);
    if (IsLinework(object))
      if (s.wendrels->For(object)) {
        const double length = Operate(s, s.wendrels->end - s.wendrels->begin);
        if (length > 0) {
          char text[128];
          fmt_Distance(length, kUnsetValue, kEntryStyle, FMT_DIST_HORZ, FMT_DIST_HORZ, decimals, text);
          s.out += Part(text, part, flipped);
        }
      }
    break;
  }
  case 'S':
  case 'O': {
    const int earlier = EarlierDecimals(s);
    StationOffset(s, object, field, part, flipped, earlier);
    // As with alignments, StationOffset has consumed the closing brace, and another skip would eat
    // the text that follows.
    return;
  }
  default: break;
  }
  SkipToBrace(s);
}

// Codes about the project rather than a record: D date, P path, S view scale, T title and V
// project variable. s.p starts just after the opening brace, and every case ends at the shared
// SkipToBrace. An unknown letter prints nothing.
void ProjCode(Scan &s) {
  const char what = static_cast<char>(std::toupper(static_cast<unsigned char>(*s.p)));
  if (*s.p)
    ++s.p;
  ProjectMainBlock *main = dn_db_Main();
  switch (what) {
  case 'D': {
    std::tm t{};
    if (!ReadClock(&t)) {
      Append(s, "Invalid date!");
      break;
    }
    static const char *kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    // A bare D gives a fixed layout like "Sun Jan  5 09:07:03 2025", the day padded to three
    // places. Anything after the D is read as a pattern instead.
    if (*s.p == '}') {
      std::snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[t.tm_wday % 7],
                    kMonths[t.tm_mon % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                    1900 + t.tm_year);
      s.out += buf;
      break;
    }
    bool pm = false, twelve = false;
    // Each pass replaces one pattern item or copies one character. On 5 January 2025, "DD/M#/YR"
    // gives "5/1/2025". MO is the month's name and M# its number, while MI and MM are both
    // minutes, so MM does not give the month.
    while (*s.p && *s.p != '}') {
      const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(*s.p)));
      const char n = static_cast<char>(std::toupper(static_cast<unsigned char>(s.p[1])));
      if (c == 'D' && (n == 'A' || n == 'D')) {
        s.out += std::to_string(t.tm_mday);
        s.p += 2;
      } else if (c == 'D' && n == 'W') {
        static const char *kWords[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
        s.out += kWords[t.tm_wday % 7];
        s.p += 2;
      } else if (c == 'H') {
        ++s.p;
        int h = t.tm_hour;
        // A 1 after H selects the twelve-hour form. The AM or PM mark is held back until the whole
        // pattern is done: at 14:05, "H1:MM" gives "2:05PM".
        if (*s.p == '1') {
          twelve = true;
          ++s.p;
          if (h >= 12) {
            pm = true;
            h -= 12;
          }
        } else if (std::strchr("HRhr", *s.p) && *s.p) {
          ++s.p;
        }
        s.out += std::to_string(h);
      } else if (c == 'M' && n == 'O') {
        static const char *kWords[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
        s.out += kWords[t.tm_mon % 12];
        s.p += 2;
      } else if (c == 'M' && n == '#') {
        s.out += std::to_string(t.tm_mon + 1);
        s.p += 2;
      } else if (c == 'M' && (n == 'I' || n == 'M')) {
        std::snprintf(buf, sizeof buf, "%02d", t.tm_min);
        s.out += buf;
        s.p += 2;
      } else if (c == 'S') {
        std::snprintf(buf, sizeof buf, "%02d", t.tm_sec);
        s.out += buf;
        ++s.p;
        // The test for the terminator is needed because strchr would find it in the list and s.p
        // would then step past the end of the text.
        if (*s.p && std::strchr("SEes", *s.p))
          ++s.p;
      } else if (c == 'Y') {
        s.out += std::to_string(1900 + t.tm_year);
        ++s.p;
        if (*s.p && std::strchr("YRry", *s.p))
          ++s.p;
      } else {
        s.out += *s.p++;
      }
    }
    if (twelve)
      s.out += pm ? "PM" : "AM";
    break;
  }
  case 'P': {
    const std::string path = main ? main->projectPath : "";
    const char k = static_cast<char>(std::toupper(static_cast<unsigned char>(*s.p)));
    // For "/a/b/job.x", N gives "job", E gives ".x", P gives "/a/b/" and any other letter the
    // whole path. The dot is looked for in the file name only, so one in a folder name is not
    // taken for the extension.
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (k == 'N')
      s.out += dot == std::string::npos ? name : name.substr(0, dot);
    else if (k == 'E')
      s.out += dot == std::string::npos ? "" : name.substr(dot);
    else if (k == 'P')
      s.out += slash == std::string::npos ? "" : path.substr(0, slash + 1);
    else if (k == 'D')
      s.out += ""; // no drive letters on this system
    else
      s.out += path;
    break;
  }
  case 'S': {
    const char k = static_cast<char>(std::toupper(static_cast<unsigned char>(*s.p)));
    if (k != 'H' && k != 'V') {
      Append(s, "{BAD MODE");
      break;
    }
    ++s.p;
    const int view = Decimals(s, -1);
    // The view number is checked before it is used for the scale lookups; a missing number is -1
    // and is refused here as well.
    if (view < 0 || view > 7) {
      Append(s, "{BAD VIEW");
      break;
    }
    int decimals = 0;
    if (*s.p == ',') {
      ++s.p;
      decimals = Decimals(s, 0);
    }
    double scale = plot_ViewScale(view);
    if (k == 'V')
      scale /= view_GetScale(view);
    s.out += Number(scale, decimals);
    break;
  }
  case 'T':
    if (main)
      s.out += main->projectTitle;
    break;
  case 'V': {
    if (*s.p == ',')
      ++s.p;
    const char type = static_cast<char>(std::toupper(static_cast<unsigned char>(*s.p)));
    if (*s.p && *s.p != '}')
      ++s.p;
    if (*s.p == ',')
      ++s.p;
    char name[corvex::var::kNameLen + 1] = {};
    // The name is cut to the length of a variable name. It is kept in shown because a variable
    // that is missing, or stored as another type than the code asks for, prints its name in place
    // of a value.
    std::snprintf(name, sizeof name, "%s", Word(s, corvex::var::kNameLen).c_str());
    const std::string shown = name;
    int decimals = -1;
    if (*s.p == ',') {
      ++s.p;
      decimals = Decimals(s, -1);
    }
    char text[corvex::var::kMaxText + 1] = {};
    bool found = false;
    if (type == 'D') {
      double v = 0;
      if ((found = projvar_GetDbl(name, &v) == corvex::var::kDouble))
      {
        if (decimals >= 0)
          std::snprintf(text, sizeof text, "%.*f", decimals > 20 ? 20 : decimals, v);
        else
          std::snprintf(text, sizeof text, "%.f", v);
      }
    } else if (type == 'I') {
      int32_t v = 0;
      if ((found = projvar_GetInt(name, &v) == corvex::var::kInt))
        std::snprintf(text, sizeof text, "%d", v);
    } else if (type == 'S') {
      if ((found = projvar_GetString(name, 129, text) == corvex::var::kText))
        text[128] = '\0';
    }
    s.out += found ? text : shown;
    break;
  }
  default: break;
  }
  SkipToBrace(s);
}

// The options of the distance-like codes: [brace] [digit] [D] [,decimals].
struct MeasureOptions {
  // brace records whether an opening brace was read and so whether a closing one must be skipped.
  // digit is -1 when none was given, which each code maps to its own default.
  bool brace = false, dual = false;
  int digit = -1;
  int decimals = TABLE_NDEC;
};

MeasureOptions ReadMeasureOptions(Scan &s, bool allowDual, int defaultDecimals) {
  MeasureOptions o;
  o.decimals = defaultDecimals;
  if (*s.p == '{') {
    o.brace = true;
    ++s.p;
  }
  if (std::isdigit(static_cast<unsigned char>(*s.p)))
    o.digit = *s.p++ - '0';
  if (allowDual && (*s.p == 'D' || *s.p == 'd')) {
    o.dual = true;
    ++s.p;
  }
  // The comma is taken only when a digit follows. These codes may stand without braces, so in
  // "\DIST, then" the comma belongs to the sentence and must remain.
  if (*s.p == ',' && std::isdigit(static_cast<unsigned char>(s.p[1]))) {
    ++s.p;
    o.decimals = Decimals(s, defaultDecimals);
  }
  return o;
}

// Without an opening brace there is nothing to close, and skipping would lose the ordinary text
// after the code.
void EndMeasure(Scan &s, const MeasureOptions &o) {
  if (o.brace)
    SkipToBrace(s);
}

// A distance in form digit + 1, with the other unit system's value after it when asked.
std::string Distance(double d, const MeasureOptions &o) {
  // No digit and digit 0 both give form 1, digit 3 gives form 4, and digits from 4 up give form 0.
  int form = o.digit < 0 ? 1 : o.digit + 1;
  if (form > 4)
    form = 0;
  char text[256];
  fmt_Distance(d, kUnsetValue, form, FMT_DIST_HORZ, FMT_DIST_HORZ, o.decimals, text);
  std::string out = text;
  ProjectSettings *all = settings_Get();
  const int system = settings_CurrentIndex();
  // System 2 has no counterpart here, so it shows a single value. The factor must be positive
  // because it is also used as a divisor. From system 0 the value is multiplied: at 0.3048 metres
  // per foot, 100 becomes 30.48.
  if (o.dual && all && system != 2 && all->units.metresPerFoot > 0) {
    const double other = system == 0 ? d * all->units.metresPerFoot : d / all->units.metresPerFoot;
    const int32_t saved = all->units.unitSystem;
    // The project's unit system is switched just for this one call, so the second value is
    // formatted in the other system. It has to be restored straight after, since the setting is
    // shared with the rest of the program.
    all->units.unitSystem = 1 - system;
    fmt_Distance(other, kUnsetValue, form, FMT_DIST_HORZ, FMT_DIST_HORZ, o.decimals, text);
    all->units.unitSystem = saved;
    out += " (";
    out += text;
    out += ')';
  }
  return out;
}

bool AnchorXy(int32_t point, double *x, double *y) {
  double z = 0;
  int found = 0;
  // The sign of an anchor number is not part of the point's number; TextCurve uses it to choose
  // the arc. The point is therefore looked up by its absolute value.
  dntype_PtGet(point < 0 ? -point : point, x, y, &z, nullptr, &found);
  return found != 0;
}

// \DIST and \BRG between the text's two anchor points.
void MeasureCode(Scan &s, bool distance) {
  // The options are consumed first, so the code disappears from the drawn text even when the
  // anchors are missing or the inverse finds no result.
  const MeasureOptions o = ReadMeasureOptions(s, distance, TABLE_NDEC);
  int32_t a1 = 0, a2 = 0, a3 = 0;
  if (g_textRec && dntype_GetTextPts(g_textRec, &a1, &a2, &a3)) {
    double azimuth = 0, zenith = 0, d = 0;
    int code = 0, found = 0;
    dntype_PtInverse(a1, a2, &azimuth, &zenith, &d, &code, &found);
    if (found) {
      if (distance) {
        s.out += Distance(d, o);
      } else {
        char text[256];
        fmt_Bearing(azimuth, d, o.digit < 0 ? 0 : o.digit, o.decimals, DEFAULT_MODE, 1, text);
        s.out += text;
      }
    }
  }
  EndMeasure(s, o);
}

// \ALOC{[-]digit[,percent]}: puts the text being flushed at percent of the way from its first
// anchor point to its second, along the line, and beside it by the digit's line count.
void PlaceAlongAnchors(Scan &s) {
  // Adds nothing to the output; its whole effect is on the current place. Every early return comes
  // before the first write to that place, so a failure leaves the text where it was.
  const bool below = *s.p == '-';
  if (below)
    ++s.p;
  int digit = 0;
  if (std::isdigit(static_cast<unsigned char>(*s.p)))
    digit = *s.p++ - '0';
  int percent = 50;
  if (*s.p == ',' && std::isdigit(static_cast<unsigned char>(s.p[1]))) {
    ++s.p;
    percent = 0;
    // Stops after the value exceeds 10, so "75" and "100" are read in full while a longer run
    // cannot grow past 109. SkipToBrace drops the digits left over.
    while (std::isdigit(static_cast<unsigned char>(*s.p)) && percent <= 10)
      percent = percent * 10 + (*s.p++ - '0');
  }
  SkipToBrace(s);
  PlotTextPlace *place = plotbuff_CurrentPlace();
  int32_t a1 = 0, a2 = 0, a3 = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!place || !g_textRec || !dntype_GetTextPts(g_textRec, &a1, &a2, &a3) || !a1 || !a2 ||
      !AnchorXy(a1, &x1, &y1) || !AnchorXy(a2, &x2, &y2))
    return;
  const double dx = x2 - x1, dy = y2 - y1, length = std::hypot(dx, dy);
  // Two anchors at the same spot give no direction, and length is a divisor below.
  if (length == 0)
    return;
  double x = x1 + dx * percent / 100.0, y = y1 + dy * percent / 100.0;
  // The horizontal justification changes only at the two ends of the line; at other percentages
  // the text keeps its own.
  if (percent == 0)
    place->hJust = 0;
  else if (percent == 100)
    place->hJust = 2;
  // Digit 0 puts the text on the line itself, with no sideways move. Other digits change the
  // vertical justification to suit the side the text is on.
  if (digit == 0) {
    place->vJust = 1;
  } else {
    digit = std::min(digit, 5);
    place->vJust = below ? 2 : 0;
    const DraftGroup *draft = settings_Groups() ? &settings_Groups()->draft : nullptr;
    const int u = settings_CurrentIndex();
    const double gap = draft ? draft->textGap[u >= 0 && u < kUnitSystems ? u : 0] : 0;
    // Digit 1 moves the text by the gap alone and each further digit adds one line step, so 3 is
    // the gap plus two steps. The digit is limited to 5 above, and below makes the distance
    // negative.
    const double move = (below ? -1 : 1) * (plot_ViewScale(place->view) * gap +
                                            (text_GetLineSpacing() + 1) * place->height * (digit - 1));
    // (-dy, dx) divided by length is the unit vector to the left. For a line running along +x it
    // is (0, 1), so a positive move raises y.
    x -= dy / length * move; // to the left of the line, above a text read along it
    y += dx / length * move;
  }
  // along the line: the nesting rotation less (azimuth - 90), the azimuth from north
  const double azimuth = std::atan2(dx, dy) * 180 / kPi;
  double angle = plotbuff_GetRotation() - (azimuth - 90);
  text_SetAngle(&angle);
  place->angle = angle;
  double z = place->z;
  // The position is transformed last, because the move beside the line was worked out in the
  // anchors' own coordinates. z is passed for the transform, but its result is not stored.
  plot_TransformPoint(place->transformKind, place->output, &x, &y, &z);
  place->x = x;
  place->y = y;
  place->placed = true;
}

// The curve of the text's three anchor points (the third the centre, its sign the turn).
bool TextCurve(ArcBlock *arc) {
  int32_t a1 = 0, a2 = 0, a3 = 0;
  if (!g_textRec || !dntype_GetTextPts(g_textRec, &a1, &a2, &a3) || !a3)
    return false;
  if (!AnchorXy(a1, &arc->start.x, &arc->start.y) || !AnchorXy(a2, &arc->end.x, &arc->end.y) ||
      !AnchorXy(a3, &arc->centre.x, &arc->centre.y))
    return false;
  arc->longArc = a3 < 0 ? 1 : 0;
  dntype_ComputeCurveData(arc);
  return arc->count >= 2;
}

// name comes from the uppercase list in plotbuff_ExpandTextCodes, so exact comparison is enough.
// CHBR, DOC and DLTA take their options without braces; the length codes at the end share the
// distance options and may have them.
void CurveCode(Scan &s, const char *name) {
  ArcBlock arc;
  if (!std::strcmp(name, "CHBR")) {
    int notation = 0;
    if (std::isdigit(static_cast<unsigned char>(*s.p))) {
      notation = *s.p++ - '0';
      if (notation > 5)
        notation = 0;
    }
    int decimals = TABLE_NDEC;
    if (*s.p == ',' && std::isdigit(static_cast<unsigned char>(s.p[1]))) {
      ++s.p;
      decimals = Decimals(s, TABLE_NDEC);
    }
    if (TextCurve(&arc)) {
      char text[256];
      fmt_Bearing(arc.chordAzimuth, arc.chord, notation, decimals, DEFAULT_MODE, 1, text);
      s.out += text_CurvePrefix(kPrefixChordBearing);
      s.out += text;
    }
    return;
  }
  if (!std::strcmp(name, "DOC") || !std::strcmp(name, "DLTA")) {
    int decimals = DEFAULT_NDEC;
    if (*s.p == ',' && std::isdigit(static_cast<unsigned char>(s.p[1]))) {
      ++s.p;
      decimals = Decimals(s, DEFAULT_NDEC);
    }
    if (TextCurve(&arc)) {
      // The second letter is enough to tell DLTA from DOC.
      const bool delta = name[1] == 'L';
      char text[256];
      fmt_Angle(0, delta ? arc.delta : arc.degree, kUnsetValue, decimals, 1, text);
      s.out += text_CurvePrefix(delta ? kPrefixDelta : kPrefixDegree);
      if (delta)
        s.out += ' ';
      s.out += text;
    }
    return;
  }
  // Covers ARCL, CHRD, MORD, TANG and, as the final else, RADS. A new length code needs its own
  // branch here, or it would print the radius.
  const MeasureOptions o = ReadMeasureOptions(s, true, TABLE_NDEC);
  if (TextCurve(&arc)) {
    double v = 0;
    TextCurvePrefix which = kPrefixRadius;
    if (!std::strcmp(name, "ARCL"))
      v = arc.length, which = kPrefixArcLength;
    else if (!std::strcmp(name, "CHRD"))
      v = arc.chord, which = kPrefixChord;
    else if (!std::strcmp(name, "MORD"))
      v = arc.middle, which = kPrefixMiddle;
    else if (!std::strcmp(name, "TANG"))
      v = arc.tangent, which = kPrefixTangent;
    else
      v = arc.radius;
    // A negative value prints neither its prefix nor a number.
    if (v >= 0) {
      s.out += text_CurvePrefix(which);
      s.out += Distance(v, o);
    }
  }
  EndMeasure(s, o);
}

} // namespace

// The clock must return nonzero after filling the tm. Passing null goes back to the system clock.
void plotbuff_SetClock(TextClock clock) { g_clock = clock; }

// Set this before calling plotbuff_ExpandTextCodes; it stays in force until it is set again.
void plotbuff_SetCurrentTextRec(int32_t record) { g_textRec = record; }
int32_t plotbuff_CurrentTextRec() { return g_textRec; }

// Only looks for a code's name after a backslash; it does not test the arguments, the objectCodes
// option or whether a record is set. The names are those handled in plotbuff_ExpandTextCodes
// except ALOC, which adds no text, so a new code that prints something belongs in both places.
int plotbuff_TextHasEatCodes(const char *text) {
  if (!text)
    return 0;
  static const char *kCodes[] = {"OBJ{", "PAR{", "SUB{", "HAL{", "PROJ{", "DIST", "BRG", "ARCL",
                                 "CHRD", "CHBR", "MORD", "DOC", "TANG", "DLTA", "RADS"};
  for (const char *p = std::strchr(text, '\\'); p; p = std::strchr(p + 1, '\\'))
    for (const char *c : kCodes)
      if (Match(p + 1, c))
        return 1;
  return 0;
}

// Copies ordinary characters and passes each code to its handler, which consumes its own
// arguments. The result is cut to size, terminator included. ALOC also changes the current place,
// so an expansion can do more than fill out.
void plotbuff_ExpandTextCodes(int objectCodes, int flipped, const char *text, char *out, int size,
                              int /*transformKind*/) {
  if (size <= 0 || !out)
    return;
  const ProjectMainBlock *main = dn_db_Main();
  // With no current record, or when the project is set to show codes, the text is passed through
  // as typed; a null text gives an empty string.
  if (!text || !g_textRec || (main && main->textDraw.showCodes)) {
    std::snprintf(out, static_cast<std::size_t>(size), "%s", text ? text : "");
    return;
  }
  WendrelCache wendrels;
  Scan s{text, {}, &wendrels};
  // Stops once the output is full, so later codes are not evaluated, ALOC included. One code may
  // still push the string over the limit, and the final copy cuts it.
  while (*s.p && s.out.size() < static_cast<std::size_t>(size - 1)) {
    if (*s.p != '\\') {
      s.out += *s.p++;
      continue;
    }
    const char *at = s.p + 1;
    // OBJ, PAR and PROJ are expanded only when objectCodes is set. Otherwise they fall through to
    // the last branch and print as typed.
    if (objectCodes && Match(at, "OBJ{")) {
      s.p = at + 4;
      RecordCode(s, g_textRec, flipped);
    } else if (objectCodes && Match(at, "PAR{")) {
      s.p = at + 4;
      RecordCode(s, Parent(g_textRec), flipped);
    } else if (objectCodes && Match(at, "PROJ{")) {
      s.p = at + 5;
      ProjCode(s);
    } else if (Match(at, "SUB{") || Match(at, "HAL{")) {
      const bool hal = Match(at, "HAL{");
      s.p = at + 4;
      int c1 = 0, c2 = 0, c3 = 0, c4 = 0;
      int32_t ref1 = 0, ref2 = 0;
      double v1 = 0, v2 = 0, v3 = 0;
      int32_t object = 0;
      const bool leader =
          dntype_GetTextLeader(g_textRec, &c1, &c2, &c3, &c4, &ref1, &ref2, &v1, &v2, &v3) != 0;
      // If the leader's first reference is a valid record, SUB and HAL treat it alike. If it is
      // not, HAL takes the same number as an alignment index, while SUB reports a bad record.
      if (leader && Valid(ref1))
        object = ref1;
      if (hal && !object) // the leader names an alignment by its index
        AlignmentCode(s, leader ? static_cast<int>(ref1) : -1, flipped);
      else
        RecordCode(s, object, flipped);
    } else if (Match(at, "ALOC{")) {
      s.p = at + 5;
      PlaceAlongAnchors(s);
    } else {
      bool matched = false;
      for (const char *c : {"DIST", "BRG", "ARCL", "CHRD", "CHBR", "MORD", "DOC", "TANG", "DLTA", "RADS"})
        if (Match(at, c)) {
          s.p = at + std::strlen(c);
          if (c[0] == 'D' && c[1] == 'I')
            MeasureCode(s, true);
          else if (c[0] == 'B')
            MeasureCode(s, false);
          else
            CurveCode(s, c);
          matched = true;
          break;
        }
      if (!matched)
        s.out += *s.p++;
    }
  }
  std::snprintf(out, static_cast<std::size_t>(size), "%s", s.out.c_str());
}

// out must have room for 256 bytes, since no size is passed. A null out returns -1; a null text
// gives an empty string.
extern "C" CORVEX_API int DN_ExpandTextCodes(int32_t record, int32_t objectCodes, int32_t flipped,
                                             const char *text, char *out) {
  return Export([&] {
    if (!out)
      return -1;
    // The current record is put back afterwards, so a call made while another text is being
    // expanded does not change that text's record.
    const int32_t saved = g_textRec;
    g_textRec = record;
    plotbuff_ExpandTextCodes(objectCodes, flipped, text, out, 256, 0);
    g_textRec = saved;
    return 0;
  });
}
