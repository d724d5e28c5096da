// The named constants: globals of kind 3 that macros compare against and may reassign.
#include <cmath>

#include "macro/dnl.h"

namespace {

// One named whole number for a macro. The value is 32 bits wide and becomes an integer cell, so
// fractions and larger magnitudes need a separate dnl_Double definition in dnl_RegisterConstants.
struct IntConstant {
  const char *name;
  int32_t value;
};

// Values repeat across families here: TRUE, YES, POINT and VIEW_PROFILE are all 1. A macro can
// therefore not get back from a number to a name, and a new row needs a distinct name, not a
// distinct value. The type numbers skip 6, so a row's position says nothing about its value.
constexpr IntConstant kTruthAndTypes[] = {
    {"TRUE", 1},         {"FALSE", 0},      {"YES", 1},        {"NO", 0},        {"POINT", 1},
    {"BL", 2},           {"PLINE", 3},      {"TEXT", 4},       {"SET", 5},       {"TABLE", 7},
    {"ATTRIBUTE", 8},    {"DYNAVIEW", 9},   {"BLOCK", 10},     {"VIEW_ANY", 99}, {"VIEW_PLAN", 0},
    {"VIEW_PROFILE", 1}, {"VIEW_SHEET", 2}, {"VIEW_XSECT", 3},
};

// These numbers match the Windows API definitions, written out in decimal so that no Windows
// header is needed. The MB_ values are meant to be combined with the button sets in kRest:
// MB_YESNO + MB_ICONQUESTION + MB_DEFBUTTON2 is 4 + 32 + 256 = 292. Equal values such as
// MB_ICONHAND and MB_ICONSTOP, both 16, are aliases.
constexpr IntConstant kPlatform[] = {
    {"WM_COMMAND", 273},
    {"WM_INITDIALOG", 272},
    {"WM_DESTROY", 2},
    {"IDOK", 1},
    {"IDCANCEL", 2},
    {"IDABORT", 3},
    {"IDRETRY", 4},
    {"IDIGNORE", 5},
    {"IDYES", 6},
    {"IDNO", 7},
    {"EN_SETFOCUS", 256},
    {"EN_CHANGE", 768},
    {"EN_UPDATE", 1024},
    {"EN_ERRSPACE", 1280},
    {"EN_MAXTEXT", 1281},
    {"EN_KILLFOCUS", 512},
    {"MB_ICONHAND", 16},
    {"MB_ICONQUESTION", 32},
    {"MB_ICONEXCLAMATION", 48},
    {"MB_ICONASTERISK", 64},
    {"MB_ICONINFORMATION", 64},
    {"MB_ICONSTOP", 16},
    {"CBN_ERRSPACE", -1},
    {"CBN_SELCHANGE", 1},
    {"LBN_SELCHANGE", 1},
    {"CBN_DBLCLK", 2},
    {"LBN_DBLCLK", 2},
    {"CBN_SETFOCUS", 3},
    {"LBN_SETFOCUS", 4},
    {"CBN_KILLFOCUS", 4},
    {"LBN_KILLFOCUS", 5},
    {"LBN_ERRSPACE", -2},
    {"CBN_EDITCHANGE", 5},
    {"CBN_EDITUPDATE", 6},
    {"MB_DEFBUTTON1", 0},
    {"MB_DEFBUTTON2", 256},
    {"MB_DEFBUTTON3", 512},
};

// The SEARCH_ values from 1 to 1024 are single bits, so points and plines together are 2 + 8 = 10;
// SEARCH_ALL is -1 because that sets every bit. CURSOR_RUBBER is a mask too: 252 is 4 + 8 + 16 +
// 32 + 64 + 128, which covers the rubber line, rubber box, station, user and world box bits but
// not CURSOR_PICKBOX. Families such as FMT_ and SNAP_ are plain codes and do not combine.
constexpr IntConstant kRest[] = {
    {"SEARCH_CURRENT", 0},
    {"SEARCH_EMPTY", 1},
    {"SEARCH_POINT", 2},
    {"SEARCH_BL", 4},
    {"SEARCH_PLINE", 8},
    {"SEARCH_TEXT", 16},
    {"SEARCH_SET", 32},
    {"SEARCH_DRAFT_TABLE", 128},
    {"SEARCH_ATTRIBUTE", 256},
    {"SEARCH_VIEWPORT", 512},
    {"SEARCH_BLOCK", 1024},
    {"SEARCH_ALL", -1},
    {"SEL_AND", 0},
    {"SEL_OR", 1},
    {"SEL_XOR", 2},
    {"SEL_COPY", 3},
    {"SEL_NOT", 4},
    {"SEL_CNT", 5},
    {"SELECT", 0},
    {"SELECT2", 9},
    {"MB_OK", 0},
    {"MB_OKCANCEL", 1},
    {"MB_ABORTRETRYIGNORE", 2},
    {"MB_YESNOCANCEL", 3},
    {"MB_YESNO", 4},
    {"MB_RETRYCANCEL", 5},
    {"CURSOR_NONE", 0},
    {"CURSOR_PICKBOX", 2},
    {"CURSOR_RUBBERLINE", 4},
    {"CURSOR_RUBBERBOX", 8},
    {"CURSOR_WORLDBOX", 128},
    {"CURSOR_USER", 32},
    {"CURSOR_STATION", 16},
    {"CURSOR_RUBBER", 252},
    {"SOURCE_KEYBOARD", 0},
    {"SOURCE_PICK", 1},
    {"TEXT_LEFT", 0},
    {"TEXT_CENTER", 1},
    {"TEXT_RIGHT", 2},
    {"TEXT_BOTTOM", 0},
    {"TEXT_MIDDLE", 1},
    {"TEXT_TOP", 2},
    {"ERASE", -1},
    {"DRAW", 1},
    {"TRACE", 2},
    {"TRACE_OFF", 3},
    {"EXPLODE", 4},
    {"MAKE_BLOCK", 5},
    {"PLOT_ELEM", 1},
    {"PLOT_REC", 2},
    {"PLOT_SELECT", 3},
    {"PLOT_ALL", 4},
    {"PLOT_TRACE", 8},
    {"PLOT_SELECT2", 9},
    {"PLOT_NEW", 10},
    {"FLAG_CLEAR1", 1},
    {"FLAG_CLEAR2", 2},
    {"FLAG_CLEAR_NEW", 3},
    {"FLAG_COPY1_TO_2", 4},
    {"FLAG_COPY2_TO_1", 5},
    {"FLAG_CLEAR_DEL", 6},
    {"FLAG_NEW_SEL", 7},
    {"FLAG_NEW_SEL2", 8},
    {"FLAG_REM_HISEL", 10},
    {"FLAG_CLEAR_HI", 11},
    {"FLAG_TOG_SEL", 12},
    {"FLAG_SEL_ON", 20},
    {"FLAG_SEL_OFF", 21},
    {"FLAG_SEL_DEL", 30},
    {"FLAG_SEL2_DEL", 31},
    {"LOC_TYPE_NONE", 0},
    {"LOC_TYPE_ALONG", 1},
    {"LOC_TYPE_VIEW_ROT", 2},
    {"LOC_TYPE_AUTOFLIP", 3},
    {"LOC_TYPE_AUTOFLIP_ALONG", 4},
    {"DEFAULT_NDEC", 98},
    {"TABLE_NDEC", 99},
    {"NO_MODE", 0},
    {"DEFAULT_MODE", 99},
    {"FMT_ALL", 100},
    {"FMT_VA_HORIZON", 1},
    {"FMT_VA_NADIR", 2},
    {"FMT_VA_PERCENT1", 3},
    {"FMT_VA_PERCENT2", 4},
    {"FMT_VA_RATIO1", 5},
    {"FMT_VA_RATIO2", 6},
    {"FMT_VA_DIST", 7},
    {"FMT_VA_2D", 8},
    {"FMT_VA_ELEV", 9},
    {"FMT_VA_EXTRAPOLATE", 10},
    {"FMT_VA_ZENITH", 11},
    {"FMT_DIST_HORZ", 12},
    {"FMT_DIST_SLOPE", 13},
    {"FMT_HA_NE", 14},
    {"FMT_HA_SE", 15},
    {"FMT_HA_SW", 16},
    {"FMT_HA_NW", 17},
    {"FMT_HA_NA", 18},
    {"FMT_HA_AL", 19},
    {"FMT_HA_AR", 20},
    {"FMT_HA_DL", 21},
    {"FMT_HA_DR", 22},
    {"FMT_HA_SA", 23},
    {"FMT_PT_PT", 24},
    {"FMT_MAX_DEPTH", 25},
    {"FMT_OFFSET", 26},
    {"FMT_RELATIVE", 27},
    {"SNAP_NONE", 0},
    {"SNAP_PT", 1},
    {"SNAP_LINE", 2},
    {"SNAP_ARC", 3},
    {"SNAP_SPIRAL", 4},
    {"SNAP_SPLINE", 5},
    {"SNAP_VCURVE", 6},
    {"SNAP_OVERSPLINE", 7},
    {"DISPLAY_FORMAT", 0},
    {"INPUT_FORMAT", -1},
    {"CP_PT", 1},
    {"CP_VCURVE", 3},
    {"CP_SPLINE", 4},
    {"CP_ARC", 5},
    {"CP_SPIRAL", 11},
    {"CP_SPIRAL2", 12},
    {"CP_OVERSPLINE", 6},
    {"PLINE_HORZ", 1},
    {"PLINE_VERT", 2},
    {"PLINE_SPLINE", 3},
    {"NKA_TYPE_STRING", 1},
    {"NKA_TYPE_LONGSTRING", 2},
    {"NKA_TYPE_INT", 3},
    {"NKA_TYPE_REC", 4},
    {"NKA_TYPE_LAYER", 5},
    {"NKA_TYPE_DOUBLE", 12},
};

// The array is taken by reference so that the compiler deduces N; a row added to a table is picked
// up without a count to maintain.
template <size_t N> void DefineAll(const IntConstant (&table)[N]) {
  for (const IntConstant &c : table)
    dnl_DefineConstant(c.name, dnl_Int(c.value));
}

} // namespace

// The value is written after interning whatever the entry held before, so defining a name again
// replaces its value.
void dnl_DefineConstant(const char *name, const DnlCell &value) {
  DnlSymbol *entry = dnl_Intern(dnl_GlobalDictionary(), name, kDnlStatic);
  // Without an entry the definition is dropped silently; the function returns nothing, so the
  // caller cannot tell.
  if (entry)
    entry->value = value;
}

// Needs the global dictionary to exist, as each definition is interned into it.
void dnl_RegisterConstants() {
  DefineAll(kTruthAndTypes);
  // The real-valued constants are defined one by one because IntConstant cannot hold them: 9.99e9
  // is above the int32_t limit of 2147483647, and 0.0001 would be cut to 0.
  dnl_DefineConstant("XY_MAX", dnl_Double(9.99e9));
  dnl_DefineConstant("XY_TOL", dnl_Double(0.0001));
  dnl_DefineConstant("Z_LOW", dnl_Double(-9.99e29));
  dnl_DefineConstant("PI", dnl_Double(3.141592653589793));
  // Computed when the constants are registered, giving about 2.718281828.
  dnl_DefineConstant("NATURAL_E", dnl_Double(std::exp(1.0)));
  DefineAll(kPlatform);
  DefineAll(kRest);
}
