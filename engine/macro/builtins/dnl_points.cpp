// Point and set builtins of the database table: point lookups, stores and the selected-point
// walk, alphanumeric names, the elements of sets and their label settings.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/sets.h"
#include "core/runtime/undo.h"
#include "drafting/label.h"
#include "core/records/views.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;
using corvex::kAlphaBit;
using corvex::kElemCurveBit;

constexpr int kPointType = 1, kSetType = 5;

// The view the next records are made in.
void UseView(int view) { view_SetCurrent(view); }

SetBody *SetOf(int32_t set) {
  RecordBody *b = rec_GetBody(set);
  return b && b->Type() == kSetType ? static_cast<SetBody *>(b) : nullptr;
}

} // namespace

void dnl_RecPt(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t point = Int(n, 1);
  const int32_t *entry = rec_PointExists(point) ? rec_PointEntry(point) : nullptr;
  dnl_ReturnInt(n, entry ? *entry : 0);
}

void dnl_PtRec(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t record = Int(n, 1);
  dnl_ReturnInt(n, dnl_GuardRecordNodes(record, kPointType, 0) ? dntype_PtNumberOfRec(record) : 0);
}

// view, layer, number, x, y, z, name [, point]: see the four cases below.
void dnl_PutPtRec(int n) {
  if (n != 7 && n != 8)
    dnl_CheckArgCount(n, 7);
  const int view = Int(n, 1), layer = Int(n, 2);
  int32_t number = Int(n, 3);
  const double x = Number(n, 4), y = Number(n, 5), z = Number(n, 6);
  char name[3000];
  String(n, 7, name, sizeof name);
  const int32_t point = n == 8 ? Int(n, 8) : 0;
  UseView(view);
  int32_t old = 0;
  int autoFlag = 1;
  if (n == 7) {
    if (rec_PointExists(number)) // updated under its own number
      old = number, autoFlag = 0;
  } else if (point != 0) {
    autoFlag = 0;
    if (rec_PointExists(point)) // updated and renumbered
      old = point;
  }
  if (dnl_GuardLayer(layer)) {
    int32_t error = 0;
    dntype_PtPutAndDraw(layer, old, autoFlag, &number, x, y, z, name, &error);
  }
  dnl_ReturnInt(n, number);
}

int dnl_PointToP1(int32_t point) {
  double x = 0, y = 0, z = 0;
  char name[96] = {};
  int found = 0;
  dntype_PtGet(point, &x, &y, &z, name, &found);
  if (!found)
    return 0;
  DnlHostRegisters &r = dnl_Registers();
  r.x[1] = x;
  r.y[1] = y;
  r.z[1] = z;
  dnl_SetRegisterString(1, name);
  return 1;
}

void dnl_GetPtRec(int n) {
  dnl_CheckArgCount(n, 1);
  dnl_ReturnInt(n, dnl_PointToP1(Int(n, 1)));
}

void dnl_ValidPoint(int n) {
  dnl_CheckArgCount(n, 1);
  dnl_ReturnInt(n, rec_PointExists(Int(n, 1)) ? 1 : 0);
}

void dnl_ValidRecTypeElem(int n) {
  dnl_CheckArgCount(n, 3);
  const int32_t record = Int(n, 1);
  const int type = Int(n, 2), count = Int(n, 3);
  dnl_ReturnInt(n, rec_CheckNodeCount(record, type, count) ? 1 : 0);
}

void dnl_SearchForPoint(int n) {
  dnl_CheckArgCount(n, 5);
  const int view = Int(n, 1), layer = Int(n, 2);
  const double xyz[3] = {Number(n, 3), Number(n, 4), Number(n, 5)};
  int32_t number = 0;
  dntype_PtFindAtXyz(view, layer, xyz, &number);
  dnl_ReturnInt(n, number);
}

void dnl_NewSetRec(int n) {
  dnl_CheckArgCount(n, 4);
  const int view = Int(n, 1), layer = Int(n, 2);
  int32_t points[2] = {Int(n, 3), Int(n, 4)};
  UseView(view);
  int32_t set = 0;
  if (dnl_GuardLayer(layer) && dnl_GuardPoint(points[0]) && dnl_GuardPoint(points[1])) {
    int32_t error = 0;
    set = dntype_NewSetRec(layer, 2, points, &error);
    if (error)
      set = 0;
  }
  dnl_ReturnInt(n, set);
}

void dnl_InsertPtsSet(int n) {
  dnl_CheckArgCount(n, 3);
  const int32_t set = Int(n, 1);
  const int position = Int(n, 2);
  const int32_t point = Int(n, 3);
  int32_t result = 0;
  if (dnl_GuardPoint(point) && dnl_GuardRecordNodes(set, kSetType, 0)) {
    int32_t error = 0;
    if (dntype_SetInsertPts(1, set, position, 1, &point, &error) && !error)
      result = point;
  }
  dnl_ReturnInt(n, result);
}

template <bool Delete> void SetRange(int n) {
  dnl_CheckArgCount(n, 3);
  const int32_t set = Int(n, 1);
  const int first = Int(n, 2), last = Int(n, 3);
  if (dnl_GuardRecordNodes(set, kSetType, 0)) {
    if constexpr (Delete) {
      int32_t error = 0;
      dntype_SetDeletePts(set, first, last, &error);
    } else {
      dntype_SetReverseElems(set, first, last);
    }
  }
  dnl_ReturnInt(n, set);
}

void dnl_DeletePtsSet(int n) { SetRange<true>(n); }
void dnl_ReverseSet(int n) { SetRange<false>(n); }

// set, n [, point]: element n as a signed point number; with a point it is replaced first,
// the point's sign its curve flag.
void dnl_PtSet(int n) {
  if (n != 2 && n != 3)
    dnl_CheckArgCount(n, 2);
  const int32_t set = Int(n, 1);
  const int k = Int(n, 2);
  const int32_t point = n == 3 ? Int(n, 3) : 0;
  if (!dnl_GuardRecordNodes(set, kSetType, k > 0 ? k : 0) || k < 1 || k > dntype_SetCount(set)) {
    dnl_ReturnInt(n, 0);
    return;
  }
  if (n == 3 && dnl_GuardPoint(point)) {
    undo_SaveBefore(set);
    uint32_t &word = SetOf(set)->Elements()[k - 1];
    const uint32_t keep = word & ~(kElemCurveBit | (kElemCurveBit - 1));
    word = keep | (static_cast<uint32_t>(std::abs(point)) & (kElemCurveBit - 1)) |
           (point < 0 ? kElemCurveBit : 0);
  }
  dnl_ReturnInt(n, dntype_SetElemValue(SetOf(set)->Elements()[k - 1]));
}

void dnl_IsAlphaPtNum(int n) {
  dnl_CheckArgCount(n, 1);
  dnl_ReturnInt(n, Int(n, 1) & kAlphaBit);
}

void dnl_GetAlphaPtName(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t number = Int(n, 1);
  char name[64] = {};
  dnl_SetRegisterString(1, "");
  const int found = dntype_PtGetAlphaName(number, name);
  if (found)
    dnl_SetRegisterString(1, name);
  dnl_ReturnInt(n, found);
}

void dnl_SetAlphaPtName(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t number = Int(n, 1);
  char name[17];
  String(n, 2, name, sizeof name);
  dnl_ReturnInt(n, dntype_PtPutAlphaName(number, name));
}

namespace {

// A selected point record's number, 0 when it names none.
bool SelectedPoint(int32_t record) {
  return record > 0 && rec_GetType(record) == kPointType &&
         (rec_GetFlags(record) & corvex::flag::kSelect1) != 0;
}

} // namespace

// The next selected point from n on: the numeric numbers first (skipped for an alpha n),
// then the alpha ones; I1 = the result too, 0 when none.
void dnl_SearchPnt(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t from = Int(n, 1);
  int32_t found = 0;
  if (const RecordTable *t = rec_Table()) {
    const bool alpha = (from & kAlphaBit) != 0;
    if (!alpha)
      for (size_t p = static_cast<size_t>(std::max(from, 1)); p < t->pointIndex.size() && !found;
           ++p)
        if (SelectedPoint(t->pointIndex[p]))
          found = static_cast<int32_t>(p);
    if (!found) {
      size_t k = alpha ? static_cast<size_t>(from & (kAlphaBit - 1)) : from == 0 ? 0 : 1;
      for (; k < t->alphaIndex.size(); ++k)
        if (SelectedPoint(t->alphaIndex[k])) {
          found = static_cast<int32_t>(k) | kAlphaBit;
          break;
        }
    }
  }
  dnl_Registers().i[1] = found;
  dnl_ReturnInt(n, found);
}

namespace {

// The label values of a set in the macro's order: L1-L6 the sizes, LI the text style, LB1-LB3
// the pen, symbol and justification codes.
struct MacroLabel {
  double l[6];
  int32_t li, lb[3];
};

MacroLabel ToMacro(const LabelSetValues &v) {
  return {{v.height1, v.height2, v.height3, v.height4, v.symbolSize, v.angle},
          v.textStyle,
          {v.pen, v.symbol, v.justify}};
}

// The set's label part (SET guard of at least `count` elements): 1 with its values, else 0.
bool SetLabelOf(int32_t set, int count, LabelSetValues *v) {
  return dnl_GuardRecordNodes(set, kSetType, count) && SetOf(set)->label &&
         label_GetLabelSetSettings(set, v) == 0;
}

} // namespace

// D1-6 = L1-L6, I1-3 = LB1-LB3, I4 = LI, S1, S2 = the texts; the label's slot, 0 without one.
void dnl_GetSetLabel(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t set = Int(n, 1);
  LabelSetValues v;
  if (!SetLabelOf(set, 1, &v)) {
    dnl_ReturnInt(n, 0);
    return;
  }
  const MacroLabel m = ToMacro(v);
  DnlHostRegisters &r = dnl_Registers();
  for (int k = 0; k < 6; ++k)
    r.d[1 + k] = m.l[k];
  for (int k = 0; k < 3; ++k)
    r.i[1 + k] = m.lb[k];
  r.i[4] = m.li;
  dnl_SetRegisterString(1, v.text1);
  dnl_SetRegisterString(2, v.text2);
  dnl_ReturnInt(n, static_cast<int32_t>(corvex::field::kSetLabel.Get(SetOf(set)->h.presence)));
}

// set (0: the project's defaults), LB1-LB3, LI, L1-L6, two texts (15 characters): 1 done, 0
// when the guard fails. A set without a label part first gets one from the defaults.
void dnl_SetSetLabel(int n) {
  dnl_CheckArgCount(n, 13);
  const int32_t set = Int(n, 1);
  MacroLabel m{};
  for (int k = 0; k < 3; ++k)
    m.lb[k] = Int(n, 2 + k);
  m.li = Int(n, 5);
  for (int k = 0; k < 6; ++k)
    m.l[k] = Number(n, 6 + k);
  LabelSetValues v;
  String(n, 12, v.text1, 16);
  String(n, 13, v.text2, 16);
  if (set != 0 && !dnl_GuardRecordNodes(set, kSetType, 1)) {
    dnl_ReturnInt(n, 0);
    return;
  }
  LabelSetValues project;
  label_GetLabelSetSettings(0, &project);
  v.spacing = project.spacing; // the project's label value passes through
  v.height1 = m.l[0], v.height2 = m.l[1], v.height3 = m.l[2], v.height4 = m.l[3];
  v.symbolSize = m.l[4], v.angle = m.l[5];
  v.textStyle = m.li;
  v.pen = m.lb[0], v.symbol = m.lb[1], v.justify = m.lb[2];
  dnl_ReturnInt(n, label_SetLabelSetSettings(set, v) == 0 ? 1 : 0);
}

// S0, S1 = the texts, D0-5 = L1-L6, I0 = LI, I1-3 = LB1-LB3; 1 with a label part, else 0.
void dnl_SetAttr(int n) {
  dnl_CheckArgCount(n, 1);
  LabelSetValues v;
  if (!SetLabelOf(Int(n, 1), 0, &v)) {
    dnl_ReturnInt(n, 0);
    return;
  }
  const MacroLabel m = ToMacro(v);
  DnlHostRegisters &r = dnl_Registers();
  dnl_SetRegisterString(0, v.text1);
  dnl_SetRegisterString(1, v.text2);
  for (int k = 0; k < 6; ++k)
    r.d[k] = m.l[k];
  r.i[0] = m.li;
  for (int k = 0; k < 3; ++k)
    r.i[1 + k] = m.lb[k];
  dnl_ReturnInt(n, 1);
}
