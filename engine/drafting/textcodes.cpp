// Text codes: live values in text strings, expanded each time a text is drawn.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>

#include "core/dn_db.h"
#include "core/dntype_text.h"
#include "core/engine.h"
#include "core/layer.h"
#include "core/mainblock.h"
#include "core/points.h"
#include "core/rec.h"
#include "core/rec_body.h"
#include "core/settings.h"
#include "core/var.h"
#include "corvex.h"
#include "drafting/plot.h"
#include "drafting/plotbuff.h"
#include "drafting/views.h"
#include "edit/area.h"

using namespace corvex;

namespace {

int32_t g_textRec = 0;
TextClock g_clock = nullptr;

bool ReadClock(std::tm *out) {
  if (g_clock)
    return g_clock(out) != 0;
  const std::time_t now = std::time(nullptr);
  return now != static_cast<std::time_t>(-1) && localtime_r(&now, out) != nullptr;
}

bool Valid(int32_t r) { return r >= 1 && r <= rec_HighWater() && rec_GetBody(r); }

struct Scan {
  const char *p;
  std::string out;
};

bool Match(const char *p, const char *name) { return strncasecmp(p, name, std::strlen(name)) == 0; }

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
  const int32_t link = static_cast<int32_t>(b->h.link & 0x3FFFFFFFu);
  if (type == BLOCK)
    return link ? link : r;
  if ((type >= 2 && type <= 5) || type == DYNAVIEW)
    return link;
  return 0;
}

// The x, y, z of a point, text or block-like record.
bool Position(int32_t r, double *x, double *y, double *z) {
  if (!Valid(r))
    return false;
  RecordBody *b = rec_GetBody(r);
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
  default: return false;
  }
}

void Append(Scan &s, const char *text) { s.out += text; }

// F keeps the fraction digits, W the whole part; flipped texts exchange them.
std::string Part(const std::string &number, char part, int flipped) {
  if (part == 0)
    return number;
  if (flipped)
    part = part == 'F' ? 'W' : 'F';
  const std::size_t dot = number.find('.');
  if (part == 'W')
    return dot == std::string::npos ? number : number.substr(0, dot);
  return dot == std::string::npos ? std::string() : number.substr(dot + 1);
}

double Operate(Scan &s, double v) {
  // the first operator met before the closing brace, with its number
  const char *q = s.p;
  while (*q && *q != '}' && !std::strchr("-+*/", *q))
    ++q;
  if (*q && *q != '}') {
    const char op = *q;
    char *end = nullptr;
    const double n = std::strtod(q + 1, &end);
    switch (op) {
    case '+': v += n; break;
    case '-': v -= n; break;
    case '*': v *= n; break;
    case '/':
      if (n != 0)
        v /= n;
      break;
    default: break;
    }
  }
  return v;
}

void SkipToBrace(Scan &s) {
  while (*s.p && *s.p != '}')
    ++s.p;
  if (*s.p == '}')
    ++s.p;
}

std::string Number(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals < 0 ? 0 : decimals > 20 ? 20 : decimals, v);
  return buf;
}

// Station and offset of the located point against a text reference of view code 1 or 3.
void StationOffset(Scan &s, int32_t object, char field, char part, int flipped) {
  const int view = Valid(object) ? (rec_GetFlags(object) & flag::kViewMask) >> flag::kViewShift : 0;
  const bool textRef = Valid(object) && rec_GetBody(object)->Type() == TEXT && (view == 1 || view == 3);
  if (!textRef) {
    Append(s, "**BAD REC**"); // alignments and linework references are not located yet
    SkipToBrace(s);
    return;
  }
  if (*s.p == ',')
    ++s.p;
  int32_t located = 0;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*s.p)));
  int c1 = 0, c2 = 0, c3 = 0, c4 = 0;
  int32_t ref1 = 0, ref2 = 0;
  double v1 = 0, v2 = 0, v3 = 0;
  switch (letter) {
  case 'O': located = g_textRec; break;
  case 'R': located = Parent(g_textRec); break;
  case 'S':
  case 'L':
    if (dntype_GetTextLeader(g_textRec, &c1, &c2, &c3, &c4, &ref1, &ref2, &v1, &v2, &v3))
      located = ref1;
    break;
  default: break;
  }
  if (*s.p && *s.p != '}' && *s.p != ',')
    ++s.p;
  int decimals = -1;
  if (*s.p == ',') {
    ++s.p;
    decimals = Decimals(s, -1);
  }
  double x = 0, y = 0, z = 0;
  if (Position(located, &x, &y, &z)) {
    const double station = x, offset = view == 1 ? y : z;
    if (field == 'S') {
      s.out += Part(Number(station, decimals >= 0 ? decimals : ProjectDecimals(kPrecDistance)), part, flipped);
    } else {
      const UnitSystemSettings *u = Units();
      if (std::fabs(offset) <= 0.0001) {
        if (u)
          s.out += u->offsetZeroText;
      } else {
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

void RecordCode(Scan &s, int32_t object, bool alignment, int flipped) {
  // s.p is after the opening brace
  if (alignment) {
    Append(s, "**BAD HAL**"); // no alignments are kept yet
    s.out += '{';
    return;
  }
  if (!Valid(object)) {
    Append(s, "**BAD REC**");
    s.out += '{';
    return;
  }
  const char field = static_cast<char>(std::toupper(static_cast<unsigned char>(*s.p)));
  if (*s.p)
    ++s.p;
  char part = 0;
  if (*s.p == ',')
    ++s.p;
  if (std::toupper(static_cast<unsigned char>(*s.p)) == 'F' || std::toupper(static_cast<unsigned char>(*s.p)) == 'W') {
    part = static_cast<char>(std::toupper(static_cast<unsigned char>(*s.p)));
    ++s.p;
    if (*s.p == ',')
      ++s.p;
  }
  RecordBody *b = rec_GetBody(object);
  switch (field) {
  case 'X':
  case 'Y':
  case 'Z': {
    double x = 0, y = 0, z = 0;
    const bool has = Position(object, &x, &y, &z);
    const int decimals = Decimals(s, ProjectDecimals(field == 'Z' ? kPrecElevation : kPrecCoordinate));
    double v = field == 'X' ? x : field == 'Y' ? y : z;
    if (has && v != kUnsetValue)
      s.out += Part(Number(Operate(s, v), decimals), part, flipped);
    break;
  }
  case 'N':
    if (b->Type() == TEXT) {
      if (object == g_textRec) {
        Append(s, "**BAD EAT CODE**");
      } else {
        char text[256];
        dntype_GetTextString(static_cast<TextBody *>(b), sizeof text, text);
        s.out += text;
      }
    }
    break;
  case 'L':
    if (const LayerTable *t = layer_Table(); t && layer_IsValid(b->h.layer))
      s.out += t->entries[static_cast<std::size_t>(b->h.layer)].name;
    break;
  case 'P':
    if (b->Type() == POINT) {
      char text[32];
      std::snprintf(text, sizeof text, "%d", static_cast<PointBody *>(b)->number);
      s.out += text;
    }
    break;
  case 'R':
  case 'E': {
    const int decimals = Decimals(s, ProjectDecimals(field == 'R' ? kPrecArea : kPrecDistance));
    double area = 0, perimeter = 0, cx = 0, cy = 0;
    int32_t error = 0;
    if (area_OfRec(object, &area, &perimeter, &cx, &cy, &error) == 0)
      s.out += Part(Number(Operate(s, field == 'R' ? area : perimeter), decimals), part, flipped);
    break;
  }
  case 'S':
  case 'O': StationOffset(s, object, field, part, flipped); return;
  default: break;
  }
  SkipToBrace(s);
}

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
    if (*s.p == '}') {
      std::snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[t.tm_wday % 7],
                    kMonths[t.tm_mon % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                    1900 + t.tm_year);
      s.out += buf;
      break;
    }
    bool pm = false, twelve = false;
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
  default: break;
  }
  SkipToBrace(s);
}

// Codes whose values need anchor points or labels being placed: their syntax is read and
// nothing is printed yet.
void SkipMeasureCode(Scan &s) {
  if (*s.p == '{') {
    SkipToBrace(s);
    return;
  }
  if (std::isdigit(static_cast<unsigned char>(*s.p)))
    ++s.p;
  if (*s.p == 'D' || *s.p == 'd')
    ++s.p;
  if (*s.p == ',' && std::isdigit(static_cast<unsigned char>(s.p[1]))) {
    ++s.p;
    Decimals(s, 0);
  }
}

} // namespace

void plotbuff_SetClock(TextClock clock) { g_clock = clock; }

void plotbuff_SetCurrentTextRec(int32_t record) { g_textRec = record; }
int32_t plotbuff_CurrentTextRec() { return g_textRec; }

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

void plotbuff_ExpandTextCodes(int objectCodes, int flipped, const char *text, char *out, int size,
                              int /*transformKind*/) {
  if (size <= 0 || !out)
    return;
  const ProjectMainBlock *main = dn_db_Main();
  if (!text || !g_textRec || (main && main->textDraw.showCodes)) {
    std::snprintf(out, static_cast<std::size_t>(size), "%s", text ? text : "");
    return;
  }
  Scan s{text, {}};
  while (*s.p && s.out.size() < static_cast<std::size_t>(size - 1)) {
    if (*s.p != '\\') {
      s.out += *s.p++;
      continue;
    }
    const char *at = s.p + 1;
    if (objectCodes && Match(at, "OBJ{")) {
      s.p = at + 4;
      RecordCode(s, g_textRec, false, flipped);
    } else if (objectCodes && Match(at, "PAR{")) {
      s.p = at + 4;
      RecordCode(s, Parent(g_textRec), false, flipped);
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
      if (dntype_GetTextLeader(g_textRec, &c1, &c2, &c3, &c4, &ref1, &ref2, &v1, &v2, &v3) &&
          Valid(ref1))
        object = ref1;
      // a leader naming no record would name an alignment, and none are kept yet
      RecordCode(s, object, hal && !object, flipped);
    } else if (Match(at, "ALOC{")) {
      s.p = at + 5;
      SkipToBrace(s); // placing the label along its line is not done yet
    } else {
      bool matched = false;
      for (const char *c : {"DIST", "BRG", "ARCL", "CHRD", "CHBR", "MORD", "DOC", "TANG", "DLTA", "RADS"})
        if (Match(at, c)) {
          s.p = at + std::strlen(c);
          SkipMeasureCode(s);
          matched = true;
          break;
        }
      if (!matched)
        s.out += *s.p++;
    }
  }
  std::snprintf(out, static_cast<std::size_t>(size), "%s", s.out.c_str());
}

extern "C" CORVEX_API int DN_ExpandTextCodes(int32_t record, int32_t objectCodes, int32_t flipped,
                                             const char *text, char *out) {
  return Export([&] {
    if (!out)
      return -1;
    const int32_t saved = g_textRec;
    g_textRec = record;
    plotbuff_ExpandTextCodes(objectCodes, flipped, text, out, 256, 0);
    g_textRec = saved;
    return 0;
  });
}
