// SysVars and XSVars: project and engine values read and set by name. With one argument
// the value (integer, double or text by the variable; -1 for an unknown name); with two the
// value is stored when the name is writable and the kind fits, and the result is 0.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>
#include <span>
#include <string>

#include "core/file/dn_db.h"
#include "core/file/mainblock.h"
#include "core/records/attrib.h"
#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/records/style.h"
#include "core/records/table.h"
#include "core/runtime/settings.h"
#include "core/runtime/settings_groups.h"
#include "core/records/fonts.h"
#include "core/records/views.h"
#include "core/runtime/fmt.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;

// Size of the stack buffers that receive the variable name and a text value.
constexpr size_t kText = 3000;
constexpr int kDtmLayerAt = 88; // the terrain layer's place among the link group's texts
constexpr int kDtmLayerLen = 16;
constexpr int kTestElements = 11;

// One name with its accessors. Each row sets a single reader, which decides whether the macro gets
// an integer, a double or a text. A null setter makes the variable read-only for that kind of
// value: the call then stores nothing and raises no error.
struct Variable {
  const char *name;
  int32_t (*readInt)() = nullptr;
  double (*readDouble)() = nullptr;
  std::string (*readText)() = nullptr;
  void (*setNumber)(double value) = nullptr; // null: not writable with a number
  void (*setText)(const char *text) = nullptr;
};

// Callers never test for null: without current settings they read the defaults of
// UnitSystemSettings from the static object.
UnitSystemSettings &Units() {
  static UnitSystemSettings none;
  UnitSystemSettings *s = settings_Current();
  return s ? *s : none;
}

// The current project's own variables (a process-wide default set without a project).
ProjectSysVariables &Vars() {
  // Setters write through the returned reference, so a value set without a project stays in this
  // object for the life of the process. Nothing here copies it into a project that becomes current
  // later.
  static ProjectSysVariables none;
  ProjectMainBlock *m = dn_db_Main();
  return m ? m->sysVariables : none;
}

// The position is a template argument because a reader is a plain function pointer and can carry
// no data. DecimalsAt<3>, for example, is a function of its own that reads decimals[3] for XY_DEC.
template <int Position> int32_t DecimalsAt() { return Units().precision.decimals[Position]; }

// A double as an integer, truncated within the integer range.
int32_t Truncated(double v) {
  // NaN and the infinities become 0 here, since a NaN would pass through the clamp and make the
  // cast undefined.
  if (!std::isfinite(v))
    return 0;
  // The clamp comes before the cast, which is undefined for values outside the range: 3e9 gives
  // 2147483647 and -2.7 gives -2.
  return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// Reading stops at max characters, because a field filled to its last byte holds no terminator.
std::string TextField(const char *field, size_t max) {
  return std::string(field, strnlen(field, max));
}

// Sets the text when it fits `max` characters; a longer one is not stored.
template <size_t N> void SetField(char (&field)[N], const char *text, size_t max) {
  // Two limits apply: max is the length the variable allows, and n must also stay below N so that
  // a terminating zero remains in the field. A text that breaks either one leaves the old value in
  // place.
  const size_t n = std::strlen(text);
  if (n > max || n >= N)
    return;
  // Clearing the whole field first removes the tail of a longer old text and supplies the
  // terminator, which the copy below does not bring along.
  std::memset(field, 0, N);
  std::memcpy(field, text, n);
}

// Points at the offset that belongs to the current settings index, so reading and writing
// LABEL_OFFSET reach the same element. It is null without label table settings; the variable then
// reads 0 and a write is dropped.
double *LabelOffset() {
  LabelTableSettings *t = table_Settings();
  return t ? &t->segInfo.offset[settings_CurrentIndex()] : nullptr;
}

// Null when there are no settings groups. The variables built on it then read 0 or an empty text
// and ignore writes.
LinkGroup *Link() {
  SubsystemSettings *g = settings_Groups();
  return g ? &g->link : nullptr;
}

// Lowers the number of linetypes over trailing ones that nothing uses; the first one in use
// (records, layers, styles) stops it.
void LowerLinetypes(double value) {
  // At least one linetype is kept: 0, a negative number or NaN all end up as 1, so index 0 is
  // never purged.
  const int wanted = std::max(1, Truncated(value));
  // Works from the last index down, so only a trailing run can go. With 10 linetypes and a value
  // of 6, indexes 9 to 6 are tried; if 7 is in use, 9 and 8 are purged while 7 and 6 stay. A value
  // at or above the count changes nothing.
  for (int k = ltype_Count() - 1; k >= wanted; --k) {
    if (ltype_IsUsed(k))
      break;
    ltype_Purge(k);
  }
}

// The header fields of the project file last read or written.
const ProjectFileHeader *Header() {
  const ProjectMainBlock *main = dn_db_Main();
  return main ? &main->fileHeader : nullptr;
}

std::string DateTime(int64_t seconds) {
  char text[64] = {};
  const std::time_t t = static_cast<std::time_t>(seconds);
  fmt_DateTime(&t, text);
  return text;
}

// The mask keeps the index within 0 to 7 for the per-view grid and snap arrays; a view number of 9
// would give 1.
int CurrentViewIndex() { return view_GetCurrent() & 7; }

// The time the project has been in use: from its creation to its last write.
double SecondsInUse() {
  const ProjectFileHeader *h = Header();
  // The result is 0 without a project, or when the last write is not later than the creation. The
  // first operand is widened so that the subtraction is done in double.
  return h && h->savedTime > h->createdTime ? static_cast<double>(h->savedTime) - h->createdTime
                                            : 0;
}

// The initializers are positional: name, readInt, readDouble, readText, setNumber, setText. Names
// must be in upper case, because the lookup compares exactly after upper-casing the macro's text.
// The lambdas capture nothing, so they convert to function pointers and fetch the value anew at
// each call.
const Variable kSysVars[] = {
    {"LABEL_OFFSET", nullptr,
     [] {
       double *v = LabelOffset();
       return v ? *v : 0.0;
     },
     nullptr,
     [](double v) {
       if (double *p = LabelOffset())
         *p = v;
     }},
    {"VIEW", [] { return static_cast<int32_t>(view_GetCurrent()); }, nullptr, nullptr,
     [](double v) { view_SetCurrent(Truncated(v) & 7); }},
    {"STA_FORMAT", DecimalsAt<10>},
    {"HA_DEC", DecimalsAt<0>},
    {"VA_DEC", DecimalsAt<1>},
    {"DIST_DEC", DecimalsAt<2>},
    {"XY_DEC", DecimalsAt<3>},
    {"Z_DEC", DecimalsAt<4>},
    {"AREA_DEC", DecimalsAt<5>},
    {"VOL_DEC", DecimalsAt<6>},
    {"STA_DEC", DecimalsAt<7>},
    {"PERCENT_DEC", DecimalsAt<8>},
    {"RATIO_DEC", DecimalsAt<9>},
    {"SQUNITS_DEC", DecimalsAt<11>},
    {"AREASET_DEC", DecimalsAt<12>},
    {"CURR_STYLE_INDEX", [] { return static_cast<int32_t>(style_GetCurrent()); }},
    {"CURR_LAYER",
     [] {
       LayerTable *t = layer_Table();
       return t ? t->currentLayer : 0;
     }},
    {"NLAYER", [] { return static_cast<int32_t>(layer_Count()); }},
    {"NLINETYPE", [] { return static_cast<int32_t>(ltype_Count()); }, nullptr, nullptr,
     LowerLinetypes},
    {"CLIP_FACTOR", nullptr, [] { return Vars().clipFactor; }, nullptr,
     [](double v) { Vars().clipFactor = v; }},
    {"NUM_ATTRIBUTES", [] { return static_cast<int32_t>(attrib_DefCount()); }},
    {"NUM_TEXT_STYLE", [] { return static_cast<int32_t>(style_Count()); }},
    {"NUM_FONTS", [] { return static_cast<int32_t>(font_Count()); }},
    {"LINK_BUFFER", [] { return Link() ? Link()->link5 : 0; }, nullptr, nullptr,
     [](double v) {
       if (LinkGroup *g = Link())
         g->link5 = Truncated(v);
     }},
    {"LINK_STEP", [] { return Link() ? Link()->link6 : 0; }, nullptr, nullptr,
     [](double v) {
       if (LinkGroup *g = Link())
         g->link6 = Truncated(v);
     }},
    {"CHORD_DEF", [] { return Truncated(Units().curveBase); }},
    {"TIME_PROJECT_USED", nullptr, nullptr,
     [] {
       char text[64] = {};
       fmt_Time(SecondsInUse(), text);
       return std::string(text);
     }},
    {"DATE_PROJECT_CREATED", nullptr, nullptr,
     [] { return DateTime(Header() ? Header()->createdTime : 0); }},
    {"DATE_PROJECT_LAST_USED", nullptr, nullptr,
     [] { return DateTime(Header() ? Header()->savedTime : 0); }},
    {"LAST_PROJECT_USER_NAME", nullptr, nullptr,
     [] {
       return Header() ? TextField(Header()->userName, sizeof Header()->userName) : std::string();
     }},
    {"DTM_LAYER_NAME", nullptr, nullptr,
     [] {
       LinkGroup *g = Link();
       return g ? TextField(reinterpret_cast<const char *>(g->texts + kDtmLayerAt), kDtmLayerLen)
                : std::string();
     },
     nullptr,
     [](const char *text) {
       LinkGroup *g = Link();
       // A name of 17 or more characters is ignored and the old one stays.
       if (!g || std::strlen(text) > kDtmLayerLen)
         return;
       // Clears 17 bytes, the 16 of the longest name and its terminator, so a full-length name
       // still ends in a zero.
       std::memset(g->texts + kDtmLayerAt, 0, kDtmLayerLen + 1);
       std::memcpy(g->texts + kDtmLayerAt, text, std::strlen(text));
     }},
    {"DATA_UNITS", nullptr, nullptr,
     [] {
       ProjectSettings *all = settings_Get();
       // Only unit system 1 reads as "M"; every other value, and missing settings, read as "E".
       return std::string(all && all->units.unitSystem == 1 ? "M" : "E");
     }},
    {"M_FT_FACTOR", nullptr,
     [] {
       ProjectSettings *all = settings_Get();
       // A result of 0 means there are no settings, so a macro should test it before dividing by
       // it.
       return all ? all->units.metresPerFoot : 0.0;
     }},
    {"GRID_ON",
     [] {
       ProjectSettings *all = settings_Get();
       return all ? all->grid[CurrentViewIndex()].gridInt : 0;
     }},
    {"GRID_SNAP",
     [] {
       ProjectSettings *all = settings_Get();
       return all ? all->snap[CurrentViewIndex()].snapInt : 0;
     }},
    {"DNL_LINE", [] { return static_cast<int32_t>(dnl_GetDebugLevel()); }, nullptr, nullptr,
     [](double v) { dnl_SetDebugLevel(Truncated(v)); }},
};

// Part of the project's variables, so the sheet values share the fallback that Vars() uses without
// a project.
XsSheetVariables &Sheet() { return Vars().sheet; }

// The row macros build reader and setter from one field name, so the two cannot drift apart.
#define XS_DOUBLE(NAME, FIELD)                                                                     \
  {                                                                                                \
    NAME, nullptr, [] { return Sheet().FIELD; }, nullptr, [](double v) { Sheet().FIELD = v; }      \
  }
// A double given to an integer variable is truncated: 2.9 is stored as 2.
#define XS_INT(NAME, FIELD)                                                                        \
  {                                                                                                \
    NAME, [] { return Sheet().FIELD; }, nullptr, nullptr,                                          \
        [](double v) { Sheet().FIELD = Truncated(v); }                                             \
  }
// MAX counts characters without the terminator.
#define XS_TEXT(NAME, FIELD, MAX)                                                                  \
  {                                                                                                \
    NAME, nullptr, nullptr, [] { return TextField(Sheet().FIELD, sizeof Sheet().FIELD); },         \
        nullptr, [](const char *text) { SetField(Sheet().FIELD, text, MAX); }                      \
  }

const Variable kSheetVars[] = {
    XS_DOUBLE("STA1", sta1),
    XS_DOUBLE("STA2", sta2),
    XS_DOUBLE("HORZ_SCALE", horzScale),
    XS_DOUBLE("VERT_EXAG", vertExag),
    XS_DOUBLE("SHEET_HEIGHT", sheetHeight),
    XS_DOUBLE("SHEET_WIDTH", sheetWidth),
    XS_INT("ROWS_PER_SHEET", rowsPerSheet),
    XS_INT("COLUMNS_PER_SHEET", columnsPerSheet),
    XS_DOUBLE("VERT_GAP", vertGap),
    XS_DOUBLE("HORZ_GAP", horzGap),
    XS_DOUBLE("CENTER_ELEV", centerElev),
    XS_DOUBLE("CENTER_OFFSET", centerOffset),
    XS_INT("STA_LABEL", staLabel),
    XS_DOUBLE("STA_LABEL_HEIGHT", staLabelHeight),
    XS_TEXT("ELEV_DRAW", elevDraw, 3),
    XS_TEXT("ELEV_TICK", elevTick, 3),
    XS_TEXT("ELEV_LABEL", elevLabel, 3),
    XS_DOUBLE("ELEV_LABEL_SPACE", elevLabelSpace),
    XS_DOUBLE("ELEV_LABEL_HEIGHT", elevLabelHeight),
    XS_DOUBLE("ELEV_TICK_LENGTH", elevTickLength),
    XS_TEXT("OFFSET_DRAW", offsetDraw, 3),
    XS_TEXT("OFFSET_TICK", offsetTick, 3),
    XS_TEXT("OFFSET_LABEL", offsetLabel, 3),
    XS_DOUBLE("OFFSET_LABEL_SPACE", offsetLabelSpace),
    XS_DOUBLE("OFFSET_LABEL_HEIGHT", offsetLabelHeight),
    XS_DOUBLE("OFFSET_TICK_LENGTH", offsetTickLength),
    XS_TEXT("XSHEET_MODE", xsheetMode, 2),
    XS_TEXT("SHEET_LAYER_NAME", sheetLayerName, 16),
};

#undef XS_DOUBLE
#undef XS_INT
#undef XS_TEXT

// Exact, case-sensitive search; the caller has upper-cased the name. The result points into the
// static table, or is null for an unknown name.
const Variable *Find(std::span<const Variable> table, const char *name) {
  for (const Variable &v : table)
    if (std::strcmp(v.name, name) == 0)
      return &v;
  return nullptr;
}

// SysVars("TEST", vector): its first elements, at most 11, become 0, 1, 2, ...
void FillTest(DnlVector *v) {
  DnlCell *cells = dnl_VectorCells(v);
  // A vector of 20 gets 0 to 10 in its first eleven cells and keeps the others; one of 4 gets 0 to
  // 3.
  for (int k = 0; k < std::min<int32_t>(v->count, kTestElements); ++k)
    cells[k] = dnl_Int(k);
}

// Shared body of both builtins: the argument count selects reading or writing, and the table
// limits which names are known. The system flag enables the TEST vector, which is not a table row.
void Vars(int n, std::span<const Variable> table, bool system) {
  // Two counts are valid but the check takes one, so it is called only when neither matches and
  // reports against 2.
  if (n != 1 && n != 2)
    dnl_CheckArgCount(n, 2);
  char name[kText];
  String(n, 1, name, sizeof name);
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (char *p = name; *p; ++p)
    *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  const Variable *var = Find(table, name);
  if (n == 2) {
    const DnlCell &value = Arg(n, 2);
    switch (value.tag) {
    case kDnlInteger:
    case kDnlDouble:
      // An unknown name, a read-only variable or one that takes text is passed over silently.
      if (var && var->setNumber)
        var->setNumber(dnl_CellToDouble(value));
      break;
    case kDnlString:
      if (var && var->setText) {
        char text[kText];
        dnl_GetStringArg(text, sizeof text, value);
        var->setText(text);
      }
      break;
    case kDnlVector:
      if (system && std::strcmp(name, "TEST") == 0 && value.v.p)
        FillTest(static_cast<DnlVector *>(value.v.p));
      break;
    default:
      // Positions count back from the last argument, so 0 is the second of two.
      dnl_ArgTypeError(0, kDnlDouble);
    }
    // The result is 0 whether or not something was stored; a macro has to read the variable back
    // to find out.
    dnl_ReturnInt(n, 0);
    return;
  }
  // An integer variable that holds -1 gives the same result as an unknown name.
  if (!var)
    dnl_ReturnInt(n, -1);
  else if (var->readInt)
    dnl_ReturnInt(n, var->readInt());
  else if (var->readDouble)
    dnl_ReturnDouble(n, var->readDouble());
  else if (var->readText)
    dnl_ReturnCell(n, StringCell(var->readText()));
  else
    dnl_ReturnInt(n, -1);
}

void SysVars(int n) { Vars(n, kSysVars, true); }
void XSVars(int n) { Vars(n, kSheetVars, false); }

} // namespace

void dnl_SysVars(int n) { SysVars(n); }
void dnl_XSVars(int n) { XSVars(n); }
