// The host-request builtins: they check their arguments, copy them into the exchange
// registers and suspend the macro with a request code; the host performs the request and
// resumes the macro with its answer, the builtin's value. Nothing is performed here.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/runtime/ini.h"
#include "macro/builtins/dnl_table.h"

namespace {

using namespace dnlrow;

// ---- Rows with entries of their own

constexpr DnlBuiltinRow kInternalHook = dnl_Request("InternalHook", 0, {IntOnly()});
// The code is the same 1 that EscapeCheck uses in the service table, so a poll raised by the
// counter reaches the host as the same request. The IntOnly slot names no register; the entry
// reads the count from its cell and fills I1 and I2 itself.
constexpr DnlBuiltinRow kEscapeCount = dnl_Request("EscapeCount", 1, {IntOnly()});
// The two numbers after the code are the fewest arguments accepted and the count a wrong call is
// reported against; the most accepted is the number of slots. Here that is 6 or 7 arguments, and
// the seventh goes to S5.
constexpr DnlBuiltinRow kOpenFile =
    dnl_Optional("OpenFile", 236, 6, 6, {Int(1), Str(0), Str(1), Str(2), Str(3), Str(4), Str(5)});
constexpr DnlBuiltinRow kSaveAs =
    dnl_Optional("SaveAs", 245, 6, 6, {Int(1), Str(0), Str(1), Str(2), Str(3), Str(4), Str(5)});
// The fourth argument: an integer to I3, or a string to S4 when the second is 257.
constexpr DnlBuiltinRow kWinHelp = dnl_Request("WinHelp", 355, {Int(1), Int(2), Str(1), Int(3)});
constexpr DnlArgSlot kWinHelpFile = Str(4);
constexpr int kWinHelpFileCommand = 257;
// The optional argument is the third slot, not the last: with three arguments the text follows the
// item directly and must still land in S0. That is why these two rows go through SelectString and
// not OptionalLast.
constexpr DnlBuiltinRow kListBoxSelectString =
    dnl_Optional("ListBoxSelectString", 249, 3, 4, {Int(1), Int(2), Int(3), Str(0)});
constexpr DnlBuiltinRow kComboSelectString =
    dnl_Optional("ComboSelectString", 250, 3, 4, {Int(1), Int(2), Int(3), Str(0)});
// The optional start comes last here, after the text, although it uses the same register I3 as in
// the select rows.
constexpr DnlBuiltinRow kListBoxFindString =
    dnl_Optional("ListBoxFindString", 253, 3, 3, {Int(1), Int(2), Str(0), Int(3)});
constexpr DnlBuiltinRow kComboFindString =
    dnl_Optional("ComboFindString", 254, 3, 3, {Int(1), Int(2), Str(0), Int(3)});
constexpr DnlBuiltinRow kListBoxSetMulti =
    dnl_Optional("ListBoxSetMulti", 281, 3, 3, {Int(1), Int(2), Int(3), Int(4)});
// The fourth argument may be left out, and the host then finds -1 in I4. This row is the one that
// asks OptionalLast to check that argument ahead of the others.
constexpr DnlBuiltinRow kPrepStationPick =
    dnl_Optional("PrepStationPick", 274, 3, 4, {Int(1), Int(2), Int(3), Int(4)});
// The vector slot names no register. Its entry copies the first two slots through the row and
// spreads the elements over I4 onwards by hand.
constexpr DnlBuiltinRow kListBoxSetTabs =
    dnl_Request("ListBoxSetTabs", 325, {Int(1), Int(2), Vec()});
constexpr int kTabStopsFirst = 5; // I5 onwards, at most 15
// With all fifteen in use the last stop lands in I19 (5 + 14), so raising this limit needs integer
// registers beyond that index.
constexpr int kMaxTabStops = 15;

// One running total shared by all EscapeCount calls and by the two accessors at the end. It
// carries over from call to call until it passes the limit or is set from outside.
int32_t g_escapeTotal = 0;

// A count outside minArgs..argc is reported against the row's bound.
void CheckOptionalCount(const DnlBuiltinRow &row, int n) {
  // For OpenFile, 6 and 7 pass without a call, while 5 or 8 go to dnl_CheckArgCount with 6. For
  // ListBoxSelectString, 2 or 5 are reported against 4, although 3 is accepted too.
  if (n < row.minArgs || n > row.argc)
    dnl_CheckArgCount(n, row.bound);
}

// Passes the macro's own code; 0 goes on at once, a negative code is refused (the host
// would take it for a stopped macro).
void InternalHook(int n, int *request) {
  dnl_CheckArgCount(n, 1);
  dnl_CheckRowArgs(kInternalHook, n, 1, 1);
  // Cells are counted back from the last argument, so cell 0 is the last one given. With a single
  // argument that is also the first.
  const int32_t code = dnl_ArgCell(0).v.i;
  // The test has to come before the code is stored in request. Nothing after it guards the
  // assignment, so the refusal relies on the range error not coming back here.
  if (code < 0)
    dnl_ArgRangeError(1);
  *request = code;
  // With code 0 no request is raised, so this 0 is the value the macro goes on with.
  dnl_ReturnInt(n, 0);
}

// Adds the count to the escape total; above the INI limit the total starts again and the
// host is polled.
void EscapeCount(int n, int *request) {
  dnl_CheckArgCount(n, 1);
  dnl_CheckRowArgs(kEscapeCount, n, 1, 1);
  // The addition is done in 64 bits because two 32-bit values can overflow: 2147483647 + 1 gives
  // 2147483648 here and is then clamped back to 2147483647. A negative count is accepted and
  // lowers the total, at the least to INT32_MIN.
  const int64_t sum = int64_t{g_escapeTotal} + dnl_ArgCell(0).v.i;
  g_escapeTotal = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
  DnlHostRegisters &x = dnl_Registers();
  const int limit = ini_GetEscCount();
  // The limit goes to I2 on every call, whether or not the host is polled.
  x.i[2] = limit;
  // Only a total above the limit polls. With a limit of 100 and a total of 90, a count of 10 gives
  // 100 and the macro goes on; a count of 11 gives 101, so the total drops to 0 and the request is
  // raised. The excess is not carried over. On the other path request is left as the caller set
  // it.
  if (g_escapeTotal > limit) {
    g_escapeTotal = 0;
    *request = kEscapeCount.code;
  }
  // Written after the reset, so a call that polls the host leaves 0 in I1, not the total that
  // passed the limit.
  x.i[1] = g_escapeTotal;
  dnl_ReturnInt(n, 0);
}

// OpenFile and SaveAs: a seventh argument is checked first; S5 is empty without it.
template <const DnlBuiltinRow &Row> void FileDialog(int n, int *request) {
  *request = Row.code;
  CheckOptionalCount(Row, n);
  // The order decides which error is reported: when both the first and the seventh argument have
  // the wrong type, the seventh is the one named.
  if (n == 7)
    dnl_CheckRowArgs(Row, n, 7, 7);
  dnl_CheckRowArgs(Row, n, 1, 6);
  dnl_CopyRowArgs(Row, n, 1, n);
  // The registers are shared between requests, so without this S5 could still hold the text of an
  // earlier one and the host would take it for the seventh argument.
  if (n == 6)
    dnl_Registers().s[5][0] = '\0';
  dnl_ReturnInt(n, 0);
}

// The fourth argument's type follows the second, so it is checked after the first three
// are copied.
void WinHelp(int n, int *request) {
  *request = kWinHelp.code;
  dnl_CheckArgCount(n, 4);
  dnl_CheckRowArgs(kWinHelp, n, 1, 3);
  // This copy must come before the choice below, which reads the second argument back from I2.
  dnl_CopyRowArgs(kWinHelp, n, 1, 3);
  // With 257 in I2 the fourth argument must be a string and goes to S4, leaving I3 as it was. With
  // another value, say 1, it must be an integer and goes to I3, leaving S4 as it was.
  const DnlArgSlot &fourth =
      dnl_Registers().i[2] == kWinHelpFileCommand ? kWinHelpFile : kWinHelp.args[3];
  dnl_CheckArg(fourth.kind, 0);
  dnl_CopyArg(fourth, dnl_ArgCell(0));
  dnl_ReturnInt(n, 0);
}

// dialog, item, [start,] text: the start is I3 (-1 without it); the text is checked only as
// it is copied, after the integers.
template <const DnlBuiltinRow &Row> void SelectString(int n, int *request) {
  *request = Row.code;
  CheckOptionalCount(Row, n);
  // The text is the last argument in both forms, so the integers before it number 2 or 3.
  const int integers = n - 1;
  dnl_CheckRowArgs(Row, n, 1, integers);
  dnl_CopyRowArgs(Row, n, 1, integers);
  // I3 is filled here because the copy above stopped at I2; a start left by an earlier request
  // would otherwise be used.
  if (integers == 2)
    dnl_Registers().i[3] = -1;
  // Argument n goes to the slot at index 3, counted from 0, which is S0. The slot is given
  // explicitly because with three arguments the text is argument 3, whose own position in the row
  // is the integer slot I3.
  dnl_CopyRowArg(Row, n, n, 3);
  dnl_ReturnInt(n, 0);
}

// A last optional integer, Default in its register without it; LastFirst checks it before
// the others.
template <const DnlBuiltinRow &Row, int Default, bool LastFirst>
void OptionalLast(int n, int *request) {
  *request = Row.code;
  CheckOptionalCount(Row, n);
  // The last argument is checked again in the full pass below; this early check only changes which
  // error comes first when several arguments are wrong.
  if (LastFirst && n == Row.argc)
    dnl_CheckRowArgs(Row, n, n, n);
  dnl_CheckRowArgs(Row, n, 1, n);
  dnl_CopyRowArgs(Row, n, 1, n);
  // The register is taken from the row's last slot, so the default follows the row: I3 = -1 for
  // the two find rows, I4 = 1 for ListBoxSetMulti, I4 = -1 for PrepStationPick.
  if (n < Row.argc)
    dnl_Registers().i[Row.args[Row.argc - 1].index] = Default;
  dnl_ReturnInt(n, 0);
}

// An element as the integer it holds: a double truncated (within the integer range), any
// other value 0.
int32_t TabStop(const DnlCell &c) {
  if (c.tag == kDnlInteger)
    return c.v.i;
  // Converting NaN or a value outside the integer range is undefined in C++, so infinities and NaN
  // are turned away here and the rest is clamped before the cast. 12.9 gives 12, -3.7 gives -3 and
  // 1e12 gives 2147483647.
  if (c.tag == kDnlDouble && std::isfinite(c.v.d))
    return static_cast<int32_t>(
        std::clamp(std::trunc(c.v.d), double{INT32_MIN}, double{INT32_MAX}));
  return 0;
}

// dialog, item, vector: the count (1 to 15) to I4, the tab stops to I5 onwards. An empty
// vector sends one tab stop of 0.
void ListBoxSetTabs(int n, int *request) {
  *request = kListBoxSetTabs.code;
  dnl_CheckArgCount(n, 3);
  // The third argument's kind must be checked before its cell is read as a vector pointer further
  // down.
  dnl_CheckRowArgs(kListBoxSetTabs, n, 1, 3);
  dnl_CopyRowArgs(kListBoxSetTabs, n, 1, 2);
  auto *v = static_cast<DnlVector *>(dnl_ArgCell(0).v.p);
  // An element count of 0 becomes 1 and 20 becomes 15; elements after the fifteenth are dropped
  // without an error.
  const int count = std::clamp<int32_t>(v->count, 1, kMaxTabStops);
  DnlHostRegisters &x = dnl_Registers();
  x.i[4] = count;
  const DnlCell *cells = dnl_VectorCells(v);
  // The test on v->count matters only for an empty vector, where count is 1 but there is no cell
  // to read. A vector of 10, 20.7 and a string gives I4 = 3, I5 = 10, I6 = 20 and I7 = 0.
  // Registers past the last stop keep their old contents, so I4 tells how many are valid.
  for (int k = 0; k < count; ++k)
    x.i[kTabStopsFirst + k] = k < v->count ? TabStop(cells[k]) : 0;
  dnl_ReturnInt(n, 0);
}

// ---- The tables, in the order of the request families

// Services, messages, files, help and reports.
constexpr DnlBuiltinRow kHostServiceRows[] = {
    dnl_WithEntry(kInternalHook, InternalHook),
    dnl_Request("EscapeCheck", 1, {}),
    dnl_WithEntry(kEscapeCount, EscapeCount),
    dnl_Request("LSay", 4, {Str(0)}),
    dnl_Request("Say", 5, {Str(0)}),
    dnl_Request("DeleteMenu", 100, {Int(1), Int(2), Int(3)}),
    dnl_WithEntry(kOpenFile, FileDialog<kOpenFile>),
    dnl_WithEntry(kSaveAs, FileDialog<kSaveAs>),
    dnl_Request("MessageBox", 246, {Int(1), Str(0), Str(1), Int(2)}),
    dnl_Request("ExecNewCommand", 257, {Str(0)}),
    dnl_Request("HourGlass", 310, {Int(1)}),
    dnl_Request("SetQuickhelp", 341, {Str(0)}),
    dnl_Request("SetCommandName", 342, {Str(0)}),
    dnl_Request("GetIniString", 353, {Str(1), Str(2), Str(3), Str(4)}),
    dnl_Request("WriteIniString", 354, {Str(1), Str(2), Str(3), Str(4)}),
    dnl_WithEntry(kWinHelp, WinHelp),
    dnl_Request("GetRuzezidIni", 356, {}),
    dnl_Request("LoadAliases", 357, {}),
    dnl_Request("SetWindowTitle", 359, {Int(1), Str(1)}),
    dnl_Request("SendMessage", 600, {Int(1), Int(2), Int(3), Int(4)}),
    dnl_Request("PostMessage", 601, {Int(1), Int(2), Int(3), Int(4)}),
    dnl_Request("PostMessageString", 602, {Int(1), Int(2), Int(3), Str(0)}),
    dnl_Request("ForwardMessage", 603, {Int(1), Int(2), Int(3)}),
    dnl_Request("DdeInitiate", 900, {Str(0), Int(1), Int(2), Str(1)}),
    dnl_Request("DdeExecute", 901, {Int(1), Str(0), Int(2)}),
    dnl_Request("ReportNew", 277, {Int(1)}),
    dnl_Request("DefineHeader", 278, {Str(0)}),
    dnl_Request("AddReportLine", 279, {Str(0)}),
    dnl_Request("GenericHeader", 280, {Str(0), Int(1)}),
    dnl_Request("ProjectInfo", 322, {}),
    dnl_Request("PageBreak", 323, {}),
    dnl_Request("SetMargin", 324, {Num(1)}),
    dnl_Request("ClearHeaders", 379, {}),
};

// Dialogs and dialog items.
constexpr DnlBuiltinRow kDialogRows[] = {
    dnl_Request("Dialog", 200, {Int(1), Str(0), Str(1), Str(2)}),
    dnl_Request("EndDialog", 201, {Int(1)}),
    dnl_Request("CheckDlgButton", 202, {Int(1), Int(2), Int(3)}),
    dnl_Request("CheckRadioButton", 203, {Int(1), Int(2), Int(3), Int(4)}),
    dnl_Request("GetDlgCtrID", 204, {Int(1)}),
    dnl_Request("GetDlgItem", 205, {Int(1), Int(2)}),
    dnl_Request("GetDlgItemText", 206, {Int(1), Int(2)}),
    dnl_Request("IsDlgButtonChecked", 207, {Int(1), Int(2)}),
    dnl_Request("SetDlgItemText", 208, {Int(1), Int(2), Str(0)}),
    dnl_Request("SendDlgItemMessage", 209, {Int(1), Int(2), Int(3), Int(4), Int(5)}),
    dnl_Request("SendDlgItemStrMess", 210, {Int(1), Int(2), Int(3), Int(4), Str(0)}),
    dnl_Request("SetDlgItemLong", 211, {Int(1), Int(2), Int(3)}),
    dnl_Request("GetDlgItemLong", 212, {Int(1), Int(2)}),
    dnl_Request("SetDlgItemDouble", 213, {Int(1), Int(2), Num(1)}),
    dnl_Request("GetDlgItemDouble", 214, {Int(1), Int(2)}),
    dnl_Request("CenterDlg", 218, {Int(1)}),
    dnl_Request("ShowWindow", 219, {Int(1), Int(2), Int(3)}),
    dnl_Request("EnableWindow", 220, {Int(1), Int(2), Int(3)}),
    dnl_Request("SetFocus", 258, {Int(1), Int(2)}),
    dnl_Request("SetDlgItemPoint", 262, {Int(1), Int(2), Num(1), Num(2), Num(3)}),
    dnl_Request("GetDlgItemPoint", 263, {Int(1), Int(2)}),
    dnl_Request("SelectDlgChange", 270, {Int(1), Int(2)}),
    dnl_Request("GetHwnd", 275, {Int(1), Int(2)}),
    dnl_Request("GetDlgItemExtraData", 293, {Int(1), Int(2)}),
    dnl_Request("SetDlgItemExtraData", 294,
                {Int(1), Int(2), Num(1), Int(3), Int(4), Int(5), Int(6)}),
    dnl_Request("SetDlgItemLocate", 311, {Int(1), Int(2), Int(3)}),
    dnl_Request("SetDlgItemLeftRight", 319, {Int(1), Int(2), Int(3), Num(1), Int(4)}),
    dnl_Request("GetDlgItemLeftRight", 320, {Int(1), Int(2)}),
    dnl_Request("GetCaretPos", 330, {}),
    dnl_Request("SetCaretPos", 331, {Int(1), Int(2)}),
};

// Engine pickers, selections and spreadsheets in dialogs.
constexpr DnlBuiltinRow kPickerRows[] = {
    dnl_Request("SetDlgItemLayer", 221, {Int(1), Int(2), Int(3)}),
    dnl_Request("SetDlgItemTextstyle", 222, {Int(1), Int(2), Str(0)}),
    dnl_Request("SetDlgItemColor", 223, {Int(1), Int(2), Int(3)}),
    dnl_Request("SetDlgItemLinetype", 224, {Int(1), Int(2), Int(3)}),
    dnl_Request("GetDlgItemLayer", 232, {Int(1), Int(2)}),
    dnl_Request("GetDlgItemTextstyle", 233, {Int(1), Int(2)}),
    dnl_Request("GetDlgItemColor", 234, {Int(1), Int(2)}),
    dnl_Request("GetDlgItemLinetype", 235, {Int(1), Int(2)}),
    dnl_Request("GetDlgItemSelectCount", 284, {Int(1), Int(2)}),
    dnl_Request("EvalDlgItemSelection", 286, {Int(1), Int(2)}),
    dnl_Request("SetDlgItemSelection", 288, {Int(1), Int(2), Str(0)}),
    dnl_Request("GetDlgItemSelection", 289, {Int(1), Int(2), Int(3)}),
    dnl_Request("V5EditReset", 290, {Int(1), Int(2)}),
    dnl_Request("ClearDecimals", 291, {Int(1), Int(2)}),
    dnl_Request("SetDecimals", 292, {Int(1), Int(2), Int(3)}),
    dnl_Request("SetDlgItemPickColor", 296, {Int(1), Int(2), Int(3)}),
    dnl_Request("GetDlgItemPickColor", 297, {Int(1), Int(2)}),
    dnl_Request("SetDlgItemPickerRange", 298, {Int(1), Int(2), Int(3)}),
    dnl_Request("GetDlgItemTextstyleIdx", 299, {Int(1), Int(2)}),
    dnl_Request("SetDlgItemTextstyleIdx", 300, {Int(1), Int(2), Int(3)}),
    dnl_Request("SetDlgItemSSheet", 312, {Int(1), Int(2), Num(1), Num(2), Str(0)}),
    dnl_Request("GetDlgItemSSheet", 313, {Int(1), Int(2), Int(3)}),
    dnl_Request("SetSSheetItem", 314, {Int(1), Int(2), Int(3), Num(1), Num(2), Str(0)}),
    dnl_Request("ClearSSheet", 315, {Int(1), Int(2)}),
    dnl_Request("GetSSheetCount", 316, {Int(1), Int(2)}),
    dnl_Request("GetSSheetIndex", 317, {Int(1), Int(2)}),
    dnl_Request("DeleteSSheetItem", 318, {Int(1), Int(2), Int(3)}),
    dnl_Request("SetDlgItemLList", 346, {Int(1), Int(2), Int(3)}),
    dnl_Request("GetDlgItemLList", 347, {Int(1), Int(2)}),
};

// List boxes and combo boxes.
constexpr DnlBuiltinRow kListBoxRows[] = {
    dnl_Request("ComboGetText", 225, {Int(1), Int(2)}),
    dnl_Request("ComboAddString", 226, {Int(1), Int(2), Str(0)}),
    dnl_Request("ComboSelect", 227, {Int(1), Int(2), Int(3)}),
    dnl_Request("ComboDeleteItem", 229, {Int(1), Int(2), Int(3)}),
    dnl_Request("ComboInsertItem", 230, {Int(1), Int(2), Str(0), Int(3)}),
    dnl_Request("ComboGetSelection", 231, {Int(1), Int(2)}),
    dnl_Request("ListBoxAddString", 237, {Int(1), Int(2), Str(0)}),
    dnl_Request("ListBoxSelect", 238, {Int(1), Int(2), Int(3)}),
    dnl_Request("ListBoxInsertItem", 239, {Int(1), Int(2), Str(0), Int(3)}),
    dnl_Request("ListBoxGetSelection", 240, {Int(1), Int(2)}),
    dnl_Request("ListBoxDeleteItem", 241, {Int(1), Int(2), Int(3)}),
    dnl_Request("ListBoxGetText", 242, {Int(1), Int(2), Int(3)}),
    dnl_Request("LBResetContent", 247, {Int(1), Int(2)}),
    dnl_Request("CBResetContent", 248, {Int(1), Int(2)}),
    dnl_WithEntry(kListBoxSelectString, SelectString<kListBoxSelectString>),
    dnl_WithEntry(kComboSelectString, SelectString<kComboSelectString>),
    dnl_Request("ListBoxGetCount", 251, {Int(1), Int(2)}),
    dnl_Request("ComboGetCount", 252, {Int(1), Int(2)}),
    dnl_WithEntry(kListBoxFindString, OptionalLast<kListBoxFindString, -1, false>),
    dnl_WithEntry(kComboFindString, OptionalLast<kComboFindString, -1, false>),
    dnl_Request("ListBoxGetSelCount", 271, {Int(1), Int(2)}),
    dnl_Request("ListBoxGetSel", 272, {Int(1), Int(2), Int(3)}),
    dnl_WithEntry(kListBoxSetMulti, OptionalLast<kListBoxSetMulti, 1, false>),
    dnl_WithEntry(kListBoxSetTabs, ListBoxSetTabs),
};

// Views, drawing and images.
constexpr DnlBuiltinRow kViewRows[] = {
    dnl_Request("RedrawViews", 11, {Int(1)}),
    dnl_Request("GetViewHandle", 264, {Int(1)}),
    dnl_Request("DrawRec", 269, {Int(1), Int(2), Int(3), Int(4), Int(5), Int(6)}),
    dnl_Request("RedrawRectRegion", 329, {Int(1), Num(1), Num(2), Num(3), Num(4), Int(2)}),
    dnl_Request("ViewAll", 332, {Int(1)}),
    dnl_Request("ViewZoom", 333, {Int(1), Num(1), Num(2), Num(3), Num(4)}),
    dnl_Request("ViewRecenter", 334, {Int(1), Num(1), Num(2)}),
    dnl_Request("ViewPan", 335, {Int(1), Num(1), Num(2)}),
    dnl_Request("ViewScale", 336, {Int(1), Num(1)}),
    dnl_Request("ViewParams", 337, {Int(1)}),
    dnl_Request("DrawMarker", 343, {Int(1), Num(1), Num(2)}),
    dnl_Request("DrawLine", 344, {Int(1), Num(1), Num(2), Num(3), Num(4)}),
    dnl_Request("DrawCircle", 345, {Int(1), Num(1), Num(2), Num(3)}),
    dnl_Request("PlotMultipleBox", 348, {}),
    dnl_Request("MaximizeView", 349, {Int(1)}),
    dnl_Request("MinimizeView", 350, {Int(1)}),
    dnl_Request("TileViews", 351, {Int(1)}),
    dnl_Request("RestoreView", 358, {Int(1)}),
    dnl_Request("ViewGetType", 362, {Int(1)}),
    dnl_Request("NewView", 364, {Int(1), Int(2)}),
    dnl_Request("CloseView", 365, {Int(1)}),
    dnl_Request("GetImageIndex", 370, {Str(1)}),
    dnl_Request("GetImageName", 371, {Int(1)}),
    dnl_Request("RemoveImage", 372, {Int(1)}),
    dnl_Request("ImageInDynaview", 373, {Int(1), Int(2), Int(3)}),
    dnl_Request("FormDynaimage", 374, {Int(1), Int(2), Int(3), Str(1), Int(4)}),
    dnl_Request("TranslateImage", 375, {Int(1), Num(1), Num(2)}),
    dnl_Request("GetImageVisibility", 376, {Int(1)}),
    dnl_Request("SetImageVisibility", 377, {Int(1), Int(2)}),
    dnl_Request("GetNumberOfImages", 378, {}),
};

// Picking, selection, records and current settings.
constexpr DnlBuiltinRow kPickingRows[] = {
    dnl_Request("SetCursor", 215, {Int(1), Int(2), Int(3), Int(4), Num(5), Num(6)}),
    dnl_Request("SetSearchMask", 216, {Int(1), Int(2), Int(3)}),
    dnl_Request("GetSource", 217, {Int(1), Int(2)}),
    dnl_Request("GetRecInfo", 261, {Int(1), Int(2)}),
    dnl_Request("GetRecNum", 265, {Int(1), Int(2)}),
    dnl_Request("PutRecNum", 266, {Int(1), Int(2), Int(3)}),
    dnl_Request("GetRecView", 267, {Int(1), Int(2)}),
    dnl_Request("GetCurrentLayer", 268, {}),
    dnl_Request("GetSnap", 273, {Int(1), Int(2)}),
    dnl_WithEntry(kPrepStationPick, OptionalLast<kPrepStationPick, -1, true>),
    dnl_Request("RestrictPick", 276, {Int(1), Int(2), Int(3)}),
    dnl_Request("HighlightOff", 282, {}),
    dnl_Request("SelectSetSearchMask", 283, {Int(1), Int(2), Int(3)}),
    dnl_Request("SelectSetView", 285, {Int(1), Int(2), Int(3)}),
    dnl_Request("HighlightOn", 287, {}),
    dnl_Request("GetPointNum", 295,
                {Int(1), Int(2), Int(3), Int(4), NumX(1), NumY(1), NumZ(1), Str(0)}),
    dnl_Request("GetTextstyleName", 302, {Int(1)}),
    dnl_Request("PutRecElem", 321, {Int(1), Int(2), Int(3), Int(4)}),
    dnl_Request("SetUserCursor", 326, {Int(1), Int(2), Str(0)}),
    dnl_Request("DrawCursorLine", 327, {Num(1), Num(2), Num(3), Num(4)}),
    dnl_Request("DrawCursorRecs", 328, {Int(1), Int(2), Int(3), Int(4), Int(5)}),
    dnl_Request("SetSearchString", 338, {Int(1), Int(2), Str(0)}),
    dnl_Request("GetCurrentTextStyle", 339, {}),
    dnl_Request("SetCurrentTextStyle", 340, {Int(1)}),
    dnl_Request("SetCurrentLayer", 352, {Int(1)}),
    dnl_Request("SelectPtsByDlg", 360, {Int(1), Int(2)}),
    dnl_Request("GetGpsXYZ", 361, {Int(1)}),
    dnl_Request("TextStyleChanged", 363, {}),
    dnl_Request("SelectSetWillModify", 366, {Int(1), Int(2), Int(3)}),
    dnl_Request("LYGetSource", 367, {Int(1), Int(2)}),
    dnl_Request("LTGetSource", 368, {Int(1), Int(2)}),
    dnl_Request("CCGetSource", 369, {Int(1), Int(2)}),
};
} // namespace

// The row arrays are local to this file, and these six functions are the way to reach them. The
// arrays have static storage, so a table that refers to their rows stays valid for the whole run.
DnlBuiltinTable dnl_HostServiceRequests() { return kHostServiceRows; }
DnlBuiltinTable dnl_DialogRequests() { return kDialogRows; }
DnlBuiltinTable dnl_PickerRequests() { return kPickerRows; }
DnlBuiltinTable dnl_ListBoxRequests() { return kListBoxRows; }
DnlBuiltinTable dnl_ViewRequests() { return kViewRows; }
DnlBuiltinTable dnl_PickingRequests() { return kPickingRows; }

int32_t dnl_EscapeTotal() { return g_escapeTotal; }
// The value is stored as given, with no comparison to the limit and no poll. A total of 500 set
// against a limit of 100 takes effect at the next EscapeCount, where even a count of 0 raises the
// request and resets the total.
void dnl_SetEscapeTotal(int32_t total) { g_escapeTotal = total; }
