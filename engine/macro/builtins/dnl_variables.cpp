// The project-variable, view-property and unit builtins, and the plot-buffer builtins that
// add lines and texts in a chosen view.
#include <cctype>
#include <cstring>

#include "core/records/var.h"
#include "core/runtime/host.h"
#include "core/runtime/settings.h"
#include "core/runtime/str.h"
#include "drafting/plotbuff.h"
#include "core/records/views.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;

// Must stay larger than corvex::var::kNameLen, because VariableName writes a terminator at that
// index.
constexpr size_t kNameBuffer = 256;
constexpr int kViewChangedBit = 16;

// The name argument, cut to the longest name a variable keeps.
void VariableName(int n, int k, char (&name)[kNameBuffer]) {
  String(n, k, name, sizeof name);
  // The variable builtins all cut names here, so a name stored in its shortened form is found
  // again when the macro repeats the long one.
  name[corvex::var::kNameLen] = '\0';
}

void GetProjectVar(int n) {
  dnl_CheckArgCount(n, 1);
  char name[kNameBuffer];
  VariableName(n, 1, name);
  DnlHostRegisters &x = dnl_Registers();
  int32_t integer = 0;
  // Called for its result, the variable's type, whatever that type is; the integer itself counts
  // only when the type is kInt.
  const int type = projvar_GetInt(name, &integer);
  x.i[2] = type;
  if (type == corvex::var::kInt) {
    x.i[1] = integer;
    // An integer is given in D1 as well, so a macro that wants a number can read D1 for both
    // numeric types.
    x.d[1] = integer;
  } else if (type == corvex::var::kDouble) {
    projvar_GetDbl(name, &x.d[1]);
  } else if (type == corvex::var::kText) {
    // The text goes straight into S1, limited by the size of that register.
    projvar_GetString(name, sizeof x.s[1], x.s[1]);
  }
  dnl_ReturnInt(n, type);
}

// The value's type code; an empty name or a value of another kind stores nothing.
void PutProjectVar(int n) {
  dnl_CheckArgCount(n, 2);
  char name[kNameBuffer];
  VariableName(n, 1, name);
  const DnlCell &value = Arg(n, 2);
  int type = 0;
  switch (value.tag) {
  case kDnlInteger:
    // The type is set before the name is tested, so an empty name still answers with the type code
    // of the value although nothing is stored. The two cases below work alike.
    type = corvex::var::kInt;
    if (name[0])
      projvar_AddInt(name, value.v.i);
    break;
  case kDnlDouble:
    type = corvex::var::kDouble;
    if (name[0])
      projvar_AddDbl(name, value.v.d);
    break;
  case kDnlString: {
    type = corvex::var::kText;
    char text[kNameBuffer];
    dnl_GetStringArg(text, sizeof text, value);
    if (name[0])
      projvar_AddString(name, text);
    break;
  }
  default:
    break;
  }
  dnl_ReturnInt(n, type);
}

void DelProjectVar(int n) {
  dnl_CheckArgCount(n, 1);
  char name[kNameBuffer];
  VariableName(n, 1, name);
  dnl_ReturnInt(n, projvar_Delete(name));
}

// From "" the first variable; S1 keeps its text when there is none.
void GetFollowingVar(int n) {
  dnl_CheckArgCount(n, 1);
  char name[kNameBuffer];
  VariableName(n, 1, name);
  char following[corvex::var::kNameLen + 1] = {};
  // A macro steps through the variables by passing "" first and then the name last found in S1,
  // until the answer is 0.
  const int type = projvar_GetFollowing(name, following);
  dnl_Registers().i[1] = type;
  if (type != 0)
    dnl_SetRegisterString(1, following);
  dnl_ReturnInt(n, type);
}

// Clearing the field first removes the rest of a longer old label. At most one byte less than the
// field is copied, so the label stays terminated: a field of 8 bytes would keep 7 characters.
void StoreLabel(char (&field)[corvex::kViewTextLen], const char *text) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text, strnlen(text, sizeof field - 1));
}

// view, name, three axis labels, flags 1 to 3, [flag 4, value, factor]: the last two doubles.
void PutViewInfo(int n) {
  if (n != 8 && n != 11)
    dnl_CheckArgCount(n, 11);
  const int32_t view = Int(n, 1);
  // Arguments 2 to 5 in order: entry 0 is the view's name, entries 1 to 3 the axis labels.
  char texts[4][kNameBuffer];
  for (int k = 0; k < 4; ++k)
    String(n, 2 + k, texts[k], sizeof texts[k]);
  int32_t flags[4] = {Int(n, 6), Int(n, 7), Int(n, 8), 0};
  double value = 0, factor = 0;
  if (n == 11) {
    flags[3] = Int(n, 9);
    // The tag is tested directly, so an integer is refused here. The error call gets the
    // argument's distance from the last one: 1 for argument 10 and 0 for argument 11.
    for (int k : {10, 11})
      if (Arg(n, k).tag != kDnlDouble)
        dnl_ArgTypeError(n - k, kDnlDouble);
    value = Arg(n, 10).v.d;
    factor = Arg(n, 11).v.d;
  }
  // S1 to S4 are set before the view is tested, so they hold the given texts even when the view
  // number is out of range.
  for (int k = 0; k < 4; ++k)
    dnl_SetRegisterString(1 + k, texts[k]);
  ViewTable *table = view_Table();
  if (table && view >= 0 && view < corvex::kViews) {
    notify_Raise(kViewChangedBit);
    ViewProps &p = table->views[view];
    StoreLabel(p.name, texts[0]);
    for (int k = 0; k < 3; ++k)
      StoreLabel(p.axisLabels[k], texts[1 + k]);
    // Only the low byte is kept: 257 becomes 1, 256 becomes 0 and -1 becomes 255.
    for (int k = 0; k < 3; ++k)
      p.flags[k] = flags[k] & 0xff;
    // The form with eight arguments leaves the fourth flag, the exaggeration and the scale as they
    // were.
    if (n == 11) {
      p.flags[3] = flags[3] & 0xff;
      p.exaggeration = value;
      p.scale = factor;
    }
  }
  dnl_ReturnInt(n, 1);
}

void GetViewInfo(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t view = Int(n, 1);
  ViewTable *table = view_Table();
  // For a view out of range no register is written, and the answer is the given number in either
  // case.
  if (table && view >= 0 && view < corvex::kViews) {
    const ViewProps &p = table->views[view];
    DnlHostRegisters &x = dnl_Registers();
    char text[corvex::kViewTextLen];
    str_GetField(text, p.name);
    dnl_SetRegisterString(1, text);
    for (int k = 0; k < 3; ++k) {
      str_GetField(text, p.axisLabels[k]);
      dnl_SetRegisterString(2 + k, text);
    }
    for (int k = 0; k < 4; ++k)
      x.i[1 + k] = p.flags[k];
    x.d[1] = p.exaggeration;
    // While the unit-scale flag is set, 1.0 is reported instead of the stored scale, which itself
    // stays unchanged.
    x.d[2] = p.flags[corvex::kViewUnitScale] ? 1.0 : p.scale;
  }
  dnl_ReturnInt(n, view);
}

// I0 to I12: the decimals table of the current unit system in its first thirteen places.
void GetDecimals(int n) {
  dnl_CheckArgCount(n, 0);
  const UnitSystemSettings *s = settings_Current();
  DnlHostRegisters &x = dnl_Registers();
  // Without settings the registers are set to 0, so no values of an earlier call remain in them.
  for (int k = 0; k < 13; ++k)
    x.i[k] = s ? s->precision.decimals[k] : 0;
  dnl_ReturnInt(n, 0);
}

void GetUnitSettings(int n) {
  dnl_CheckArgCount(n, 0);
  ProjectSettings *all = settings_Get();
  const UnitSystemSettings *s = settings_Current();
  // Both pointers are tested before any register is written, so an answer of 0 leaves the
  // registers untouched.
  if (!all || !s) {
    dnl_ReturnInt(n, 0);
    return;
  }
  const int system = all->units.unitSystem;
  DnlHostRegisters &x = dnl_Registers();
  x.d[0] = all->units.metresPerFoot;
  x.d[1] = s->largeAreaFactor;
  x.d[2] = s->volumeFactor;
  // Unit system 1 gives "M" and any other "E"; the same letter goes to S0 and S1.
  const char *letter = system == 1 ? "M" : "E";
  dnl_SetRegisterString(0, letter);
  dnl_SetRegisterString(1, letter);
  char text[16];
  str_GetField(text, s->volumeLabel);
  dnl_SetRegisterString(2, text);
  str_GetField(text, s->areaLabel);
  dnl_SetRegisterString(3, text);
  str_GetField(text, s->largeAreaLabel);
  dnl_SetRegisterString(4, text);
  str_GetField(text, s->distanceLabels[0]);
  dnl_SetRegisterString(5, text);
  dnl_ReturnInt(n, system);
}

// view, kind, layer, pen, linetype, six coordinates, force-record: drawn in that view.
void AddLine(int n) {
  dnl_CheckArgCount(n, 12);
  const int32_t view = Int(n, 1);
  // Arguments 2 to 5: kind, layer, pen and linetype.
  int32_t ints[4];
  for (int k = 0; k < 4; ++k)
    ints[k] = Int(n, 2 + k);
  double c[6];
  for (int k = 0; k < 6; ++k)
    c[k] = Number(n, 6 + k);
  const int32_t force = Int(n, 12);
  // plotbuff_AddLineEx gets no view argument, so the view has to be made current first. It remains
  // so after the call.
  view_SetCurrent(view);
  int32_t error = 0;
  dnl_ReturnInt(n, plotbuff_AddLineEx(ints[0], ints[1], ints[2], ints[3], c[0], c[1], c[2], c[3],
                                      c[4], c[5], force, &error));
}

// An upper-case justification letter.
int Justification(int n, int k) {
  // Holds one letter and the terminator, so "left" counts as 'L'; an empty text gives 0.
  char text[2];
  String(n, k, text, sizeof text);
  return std::toupper(static_cast<unsigned char>(text[0]));
}

// text, view, layer, pen, font, horizontal and vertical justification, x, y, height, width
// ratio, slant, angle, group, angle kind, force-record.
void AddText(int n) {
  dnl_CheckArgCount(n, 16);
  char text[kNameBuffer];
  String(n, 1, text, sizeof text);
  const int32_t view = Int(n, 2), layer = Int(n, 3), pen = Int(n, 4);
  int32_t font = Int(n, 5);
  // A negative font becomes font 0, so a macro may pass on a failed lookup.
  if (font < 0)
    font = 0;
  const int hJust = Justification(n, 6), vJust = Justification(n, 7);
  double d[6];
  // Arguments 8 to 13: x, y, height, width ratio, slant and angle.
  for (int k = 0; k < 6; ++k)
    d[k] = Number(n, 8 + k);
  const int32_t group = Int(n, 14), angleKind = Int(n, 15), force = Int(n, 16);
  view_SetCurrent(view);
  int32_t error = 0;
  // The builtin takes no elevation, so the unset value fills that place between the position and
  // the height.
  dnl_ReturnInt(n, plotbuff_AddTextEx(text, layer, pen, font, hJust, vJust, d[0], d[1],
                                      corvex::kUnsetValue, d[2], d[3], d[4], d[5], group, angleKind,
                                      force, &error));
}

// Kept apart from kVariableRows so that the builtins that draw can be handed out as a table of
// their own.
constexpr DnlBuiltinRow kPlotBufferRows[] = {
    dnl_Row("AddLine", AddLine),
    dnl_Row("AddText", AddText),
};

constexpr DnlBuiltinRow kVariableRows[] = {
    dnl_Row("GetProjectVar", GetProjectVar), dnl_Row("PutProjectVar", PutProjectVar),
    dnl_Row("DelProjectVar", DelProjectVar), dnl_Row("GetFollowingVar", GetFollowingVar),
    dnl_Row("PutViewInfo", PutViewInfo),     dnl_Row("GetViewInfo", GetViewInfo),
    dnl_Row("SysVars", dnl_SysVars),         dnl_Row("XSVars", dnl_XSVars),
    dnl_Row("GetDecimals", GetDecimals),     dnl_Row("GetUnitSettings", GetUnitSettings),
};

} // namespace

DnlBuiltinTable dnl_PlotBufferBuiltins() { return kPlotBufferRows; }
DnlBuiltinTable dnl_VariableBuiltins() { return kVariableRows; }
