// Selection and search builtins of the database table: the select and on flags of a record,
// flag operations, the engine's selections, the pick search and Search's option walk.
#include <cctype>
#include <cstring>
#include <string>

#include "core/records/attrib.h"
#include "core/records/dntype_text.h"
#include "core/records/layer.h"
#include "core/records/nka.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/chk.h"
#include "core/runtime/host.h"
#include "core/runtime/str.h"
#include "drafting/blocks.h"
#include "edit/sel.h"
#include "macro/builtins/dnl_db_rows.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;
using namespace corvex;

// Get (one argument) or set (two) of a flag-word bit.
void FlagBit(int n, RecordFlagWord bit) {
  // One and two arguments are both accepted, so the fixed-count check is reached only for other
  // counts.
  if (n < 1 || n > 2)
    dnl_CheckArgCount(n, 1);
  const int32_t record = Int(n, 1);
  if (n == 1) {
    // A record that fails the guard reads as 0, the same answer as a clear bit.
    dnl_ReturnInt(n, dnl_GuardRecord(record) && (rec_GetFlags(record) & bit) ? 1 : 0);
    return;
  }
  const int32_t value = Int(n, 2);
  // Only the lowest bit of the value counts: 3 sets the flag and 2 clears it. The macro gets its
  // own value back even when the guard turned the record down and nothing was stored.
  if (dnl_GuardRecord(record)) {
    const RecordFlagWord f = rec_GetFlags(record);
    rec_SetFlags(record, static_cast<RecordFlagWord>((value & 1) ? f | bit : f & ~bit));
  }
  dnl_ReturnInt(n, value);
}

} // namespace

void dnl_SelectRec(int n) { FlagBit(n, flag::kSelect1); }
void dnl_Select2Rec(int n) { FlagBit(n, flag::kSelect2); }
void dnl_VisibleRec(int n) { FlagBit(n, flag::kOn); }

void dnl_SelectOpts(int n) {
  dnl_CheckArgCount(n, 1);
  rec_FlagOp(Int(n, 1), 1, rec_HighWater());
  dnl_ReturnInt(n, 0);
}

void dnl_SelectFlagOp(int n) {
  dnl_CheckArgCount(n, 4);
  const int op = Int(n, 1), a = Int(n, 2), b = Int(n, 3), target = Int(n, 4);
  dnl_ReturnInt(n, sel_FlagOp(nullptr, op, a, b, target));
}

void dnl_SelectOnline(int n) {
  dnl_CheckArgCount(n, 5);
  const int32_t record = Int(n, 1);
  const int mask = Int(n, 2);
  const double distance = Number(n, 3);
  const int combine = Int(n, 4), target = Int(n, 5);
  // An index that fails the check selects nothing, and the result is 0 either way, so the macro
  // cannot tell the two cases apart.
  if (chk_IsRecordIndex(record))
    sel_ByDistanceToLine(mask, record, distance, nullptr, combine, target);
  dnl_ReturnInt(n, 0);
}

void dnl_SelectInsideRec(int n) {
  dnl_CheckArgCount(n, 4);
  const int32_t record = Int(n, 1);
  const int mask = Int(n, 2), combine = Int(n, 3), target = Int(n, 4);
  if (dnl_IsClosedRec(record))
    sel_ByInsideRec(record, mask, nullptr, combine, target);
  dnl_ReturnInt(n, 0);
}

namespace {
// mask, text, combine, target: a selection by a pattern or a condition of 255 characters.
template <void (*Select)(char *, int, unsigned char *, int, int)> void ByText(int n) {
  dnl_CheckArgCount(n, 4);
  const int mask = Int(n, 1);
  // A local copy, because the selection functions take a writable char pointer.
  char text[256];
  String(n, 2, text, sizeof text);
  const int combine = Int(n, 3), target = Int(n, 4);
  Select(text, mask, nullptr, combine, target);
  dnl_ReturnInt(n, 0);
}
} // namespace

void dnl_SelectByName(int n) { ByText<sel_ByName>(n); }
void dnl_SelectByElevation(int n) { ByText<sel_ByElevation>(n); }

// (mask): at P1's X, Y; (mask, b, view, c, tolerance, x, y): P1 and I3, I2 from the search.
void dnl_LocateObject(int n) {
  if (n != 1 && n != 7)
    dnl_CheckArgCount(n, 7);
  DnlHostRegisters &r = dnl_Registers();
  const int mask = Int(n, 1);
  // These defaults serve the one-argument form; the long form replaces them all.
  int b = 0, view = 0, c = 1;
  double tolerance = 0;
  if (n == 7) {
    b = Int(n, 2);
    view = Int(n, 3);
    c = Int(n, 4);
    tolerance = Number(n, 5);
    // The long form first moves P1 to the given position, so both forms can search from the P1
    // register below.
    r.x[1] = Number(n, 6);
    r.y[1] = Number(n, 7);
  }
  double x = 0, y = 0, z = 0;
  int32_t record = 0, span = 0, kind = 0;
  sel_SearchObject(r.x[1], r.y[1], 0, tolerance, tolerance, 0, mask, b, view, c, nullptr, 0, &x, &y,
                   &z, &record, &span, &kind, nullptr);
  // The short form leaves P1, I2 and I3 untouched and reports the record only. The long form
  // replaces the P1 it has just set with the point the search returned.
  if (n == 7) {
    r.x[1] = x;
    r.y[1] = y;
    r.z[1] = z;
    r.i[3] = span;
    r.i[2] = kind;
  }
  dnl_ReturnInt(n, record);
}

// ---- Search

namespace {

enum class Test { kEqual, kNot, kGreater, kLess };

// One parsed option of Search. The value stays 0 and the text empty when the option takes none.
struct Option {
  char letter = 0; // the first letter after the rewrites
  Test test = Test::kEqual;
  int32_t value = 0;
  std::string text;
};

bool Compare(Test test, int32_t field, int32_t value) {
  switch (test) {
  case Test::kEqual:
    return field == value;
  case Test::kNot:
    return field != value;
  case Test::kGreater:
    return field > value;
  case Test::kLess:
    return field < value;
  }
  return false;
}

bool HasReference(int type) {
  return type == BL || type == PLINE || type == TEXT || type == SET || type == DYNAVIEW ||
         type == BLOCK;
}

// The cast to unsigned char is needed because toupper is undefined for negative char values other
// than EOF.
std::string Upper(std::string s) {
  for (char &ch : s)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// The name Search compares: a text's string, a block's name, else the record name.
std::string SearchName(int32_t record, RecordBody *b) {
  // Zero-filled, and the text branch passes one byte less than the size, so the last byte stays a
  // terminator.
  char buffer[256] = {};
  switch (b->Type()) {
  case TEXT:
    dntype_GetTextString(static_cast<TextBody *>(b), sizeof buffer - 1, buffer);
    break;
  case BLOCK: {
    char name[blocks::kNameLen] = {};
    int32_t flags[4], anchor = 0;
    double x, y, z, more[6];
    blocks_GetBlockInsert(record, name, flags, &anchor, &x, &y, &z, more);
    str_CopyCut(buffer, sizeof buffer, name);
    break;
  }
  default:
    rec_GetName(b, buffer);
    break;
  }
  return buffer;
}

bool NameMatches(const std::string &pattern, const std::string &name) {
  // Without an asterisk the whole name must be equal apart from case: mh1 matches MH1 but not
  // MH10. With one, both sides go to the wildcard matcher in upper case.
  if (pattern.find('*') == std::string::npos)
    return Upper(pattern) == Upper(name);
  return str_WildcardMatch(Upper(pattern).c_str(), Upper(name).c_str()) != 0;
}

// A flag-word option's test: set, clear, or met (greater and less).
int FlagTest(Test test, bool set) {
  if (test == Test::kEqual)
    return set;
  if (test == Test::kNot)
    return !set;
  return -1;
}

// 1 the record meets the option, 0 not, -1 the option counts as met whatever the record.
int Meets(const Option &o, int32_t record) {
  // Meets works in two stages. The options in this first switch are answered without the record's
  // body; the rest fall through to the presence check and read the body in the second switch.
  const RecordFlagWord f = rec_GetFlags(record);
  switch (o.letter) {
  case 'D':
    return FlagTest(o.test, (f & flag::kBit11) != 0);
  case 'E': // NE
    return FlagTest(o.test, (f & flag::kNew) != 0);
  case 'S':
    return FlagTest(o.test, (f & flag::kSelect1) != 0);
  case 'V':
    return FlagTest(o.test, (f & flag::kOn) != 0);
  case '2':
    return FlagTest(o.test, (f & flag::kSelect2) != 0);
  case 'T':
    return Compare(o.test, f & flag::kTypeMask, o.value);
  case 'W': // VIE
    // The view bits are shifted down first so that they compare with a plain view number.
    return ((f & flag::kViewMask) >> flag::kViewShift) == o.value;
  case 'K':
    return nka_FindBlock(record, o.value) != nullptr;
  default:
    break;
  }
  // The other options look at records present only.
  if (!chk_IsRecordIndex(record))
    return 0;
  RecordBody *b = rec_GetBody(record);
  if (!b)
    return 0;
  switch (o.letter) {
  case 'A':
    return attrib_RecHasAttribute(o.value, record) != 0;
  case 'C':
    return Compare(o.test, b->h.colour, o.value);
  case 'G':
    return Compare(o.test, b->h.group, o.value);
  case 'L':
    return Compare(o.test, b->h.layer, o.value);
  case 'Y': // DY
    // DY knows only the plain test. With a prefix it returns -1, which Search treats as met
    // because it moves on only at 0.
    if (o.test != Test::kEqual)
      return -1;
    return (b->Type() == PLINE || b->Type() == SET) && (b->h.link & 0x80000000u);
  case 'I': { // LL
    if (o.test == Test::kGreater || o.test == Test::kLess)
      return -1;
    LayerTable *t = layer_Table();
    // A missing table or a list number out of range makes the option pass instead of failing every
    // record.
    if (!t || o.value < 0 || static_cast<size_t>(o.value) >= t->lists.size())
      return -1;
    const std::vector<uint8_t> &data = t->lists[static_cast<size_t>(o.value)].data;
    // A layer beyond the end of the list's data counts as not in the list, so LL fails it and !LL
    // accepts it.
    const bool in = b->h.layer >= 0 && static_cast<size_t>(b->h.layer) < data.size() &&
                    data[static_cast<size_t>(b->h.layer)] != 0;
    return o.test == Test::kNot ? !in : in;
  }
  case 'Z': // LS
    if (o.test == Test::kEqual)
      return b->h.linetype == o.value;
    if (o.test == Test::kNot)
      return b->h.linetype != o.value;
    return 0;
  case 'N':
    return NameMatches(o.text, SearchName(record, b));
  case 'R':
    // The type is tested first, so a negated R finds only records of these types whose number
    // differs, not records of other types.
    return HasReference(b->Type()) &&
           Compare(o.test, static_cast<int32_t>(b->h.link & kLinkNumberMask), o.value);
  default:
    return 0;
  }
}

// The option's letter after the rewrites, 0 for an unknown one.
char Letter(const char *name) {
  // Longer prefixes come before the single letters, which would otherwise claim them: LS and LL
  // would be taken as L, NE as N. VIE needs three letters, so VIS still falls through to V.
  if (!std::strncmp(name, "LS", 2))
    return 'Z';
  if (!std::strncmp(name, "LL", 2))
    return 'I';
  if (!std::strncmp(name, "VIE", 3))
    return 'W';
  if (!std::strncmp(name, "NE", 2))
    return 'E';
  if (!std::strncmp(name, "DY", 2))
    return 'Y';
  // strchr also finds the terminator, so an empty name needs the separate test of its first
  // character.
  return std::strchr("ACDGKLNRSTV2", name[0]) && name[0] ? name[0] : 0;
}

bool TakesValue(char letter) { return std::strchr("ACGKLIZNRTW", letter) != nullptr; }
// A value of -1 makes these options count as met.
bool MinusOneSkips(char letter) { return std::strchr("ACGLIZRTW", letter) != nullptr; }

} // namespace

// u is the candidate record and k the option being tested. The walk ends when the options have all
// passed on the same u, or when u runs past the last record, which gives 0.
void dnl_Search(int n) {
  if (n < 1)
    dnl_CheckArgCount(n, 1);
  int32_t u = Int(n, 1);
  if (u < 1)
    u = 1;
  const int32_t last = rec_HighWater();
  int k = 2;
  while (k <= n && u <= last) {
    char name[25];
    String(n, k, name, sizeof name);
    for (char *p = name; *p; ++p)
      *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    Option o;
    const char *p = name;
    if (*p == '!') {
      o.test = Test::kNot;
      ++p;
    }
    // A > or < that follows a ! replaces the negated test.
    if (*p == '>') {
      o.test = Test::kGreater;
      ++p;
    } else if (*p == '<') {
      o.test = Test::kLess;
      ++p;
    }
    o.letter = Letter(p);
    if (!o.letter) {
      host_ShowText("unknown search option.");
      // Moving u past the end makes the result 0, as for a search that found nothing.
      u = last + 1;
      break;
    }
    int next = k + 1;
    if (TakesValue(o.letter)) {
      // K without a value searches for -1; the other options keep 0 when the argument list ends
      // here.
      if (o.letter == 'K')
        o.value = -1;
      if (next <= n) {
        if (o.letter == 'N') {
          char text[256];
          o.text = String(n, next, text, sizeof text);
        } else {
          o.value = Int(n, next);
        }
        ++next;
      }
    }
    // Passing -1 lets a macro switch an option off without changing its argument list; no record
    // is looked at.
    if (MinusOneSkips(o.letter) && o.value == -1) {
      k = next;
      continue;
    }
    int32_t v = u;
    while (v <= last && Meets(o, v) == 0)
      ++v;
    if (v > last) {
      u = last + 1;
      break;
    }
    // Moving to a later record voids the options already passed, so the walk restarts at the
    // first. If L moves u from 1 to 4 and C then moves it to 6, L is tested again at 6. As u never
    // goes back, the walk must end.
    if (v != u) {
      u = v;
      k = 2;
    } else {
      k = next;
    }
  }
  const int32_t result = u <= last ? u : 0;
  dnl_Registers().i[1] = result;
  dnl_ReturnInt(n, result);
}
