// Record, undo and coordinate builtins of the database table: counts, the undo journal's
// command number and switch, record types, closing, and the layer-coordinate conversions.
#include <cmath>

#include "core/records/layer.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "core/runtime/chk.h"
#include "core/runtime/undo.h"
#include "edit/edit.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;

constexpr double kUnsetLow = -9.99e7;
constexpr double kUnsetHigh = 9.99e8;

} // namespace

void dnl_Nrec(int n) {
  dnl_CheckArgCount(n, 0);
  dnl_ReturnInt(n, rec_HighWater());
}

void dnl_MaxPt(int n) {
  dnl_CheckArgCount(n, 0);
  RecordTable *t = rec_Table();
  dnl_ReturnInt(n, t ? t->maxPt : 0);
}

void dnl_LastPt(int n) {
  dnl_CheckArgCount(n, 0);
  dnl_ReturnInt(n, dntype_PtHighestNumber());
}

void dnl_FirstAvailablePt(int n) {
  dnl_CheckArgCount(n, 0);
  dnl_ReturnInt(n, dntype_PtFirstFree());
}

void dnl_SaveUndoRec(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t record = Int(n, 1);
  if (!dnl_GuardRecord(record)) {
    dnl_ReturnInt(n, 0);
    return;
  }
  undo_SaveBefore(record);
  dnl_ReturnInt(n, 1);
}

// -1 a step, 0 a new command, another value the number; the previous number.
void dnl_SetUndoCmd(int n) {
  dnl_CheckArgCount(n, 1);
  dnl_ReturnInt(n, undo_NextCommand(Int(n, 1)));
}

void dnl_UndoStatus(int n) {
  dnl_CheckArgCount(n, 1);
  dnl_ReturnInt(n, undo_SetEnabled(Int(n, 1)) ? 1 : 0);
}

// An unset elevation: -9.99e7 or less, or 9.99e8 or more.
void dnl_ZIs2D(int n) {
  dnl_CheckArgCount(n, 1);
  const double z = Number(n, 1);
  dnl_ReturnInt(n, z <= kUnsetLow || z >= kUnsetHigh ? 1 : 0);
}

namespace {
template <void (*Convert)(int, int, double *, double *)>
void ForRecord(int32_t record, double *x, double *y) {
  int layer = 0;
  rec_GetLayer(record, &layer);
  Convert(layer, (rec_GetFlags(record) & corvex::flag::kViewMask) >> corvex::flag::kViewShift, x,
          y);
}
} // namespace

void dnl_RecordToLayer(int32_t record, double *x, double *y) {
  ForRecord<layer_World2Xy>(record, x, y);
}
void dnl_RecordToWorld(int32_t record, double *x, double *y) {
  ForRecord<layer_Xy2World>(record, x, y);
}

// P1 = node n of the record in its layer's coordinates; n whatever happened.
void dnl_XyzElemRec(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t record = Int(n, 1);
  const int node = Int(n, 2);
  if (dnl_GuardRecord(record) && node != 0 &&
      dnl_GuardRecordNodes(record, rec_GetType(record), node)) {
    NodeXyzArgs a{record, node, 0, 0, 0};
    if (rec_GetNodeXyzEx(&a)) {
      dnl_RecordToLayer(record, &a.x, &a.y);
      DnlHostRegisters &r = dnl_Registers();
      r.x[1] = a.x;
      r.y[1] = a.y;
      r.z[1] = a.z;
    }
  }
  dnl_ReturnInt(n, node);
}

void dnl_NElemRec(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t record = Int(n, 1);
  if (!chk_IsRecordIndex(record)) {
    dnl_ReturnInt(n, 0);
    return;
  }
  int count = 1;
  switch (rec_GetType(record)) {
  case corvex::BL:
    count = rec_GetBody(record)->h.count;
    break;
  case corvex::PLINE:
    count = dntype_PlineCpCount(record);
    break;
  case corvex::SET:
    count = dntype_SetCount(record);
    break;
  default:
    break;
  }
  dnl_ReturnInt(n, count);
}

void dnl_CopyRec(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t record = Int(n, 1);
  int32_t copy = 0;
  if (chk_IsRecordIndex(record) && rec_GetType(record) != corvex::POINT) {
    int32_t error = 0;
    copy = rec_CopyWithin(record, &error);
  }
  dnl_ReturnInt(n, copy);
}

// rec, dx, dy, scale, rotation, x0, y0 [, option]: one before-image, then a move, a scaling
// and a rotation about (x0, y0), each only when it changes something; rec.
void dnl_TransformRec(int n) {
  if (n != 7 && n != 8)
    dnl_CheckArgCount(n, 8);
  const int32_t record = Int(n, 1);
  const double dx = Number(n, 2), dy = Number(n, 3), scale = Number(n, 4), rotation = Number(n, 5),
               x0 = Number(n, 6), y0 = Number(n, 7);
  const int option = n == 8 ? Int(n, 8) : 1;
  if (dnl_GuardRecord(record)) {
    undo_SaveBefore(record);
    const bool apply[] = {std::fabs(dx) + std::fabs(dy) > 0, scale != 1.0, rotation != 0.0};
    const int kinds[] = {corvex::XF_TRANSLATE, corvex::XF_SCALE, corvex::XF_ROTATE};
    for (int step = 0; step < 3; ++step) {
      edit_SetTransform(0, kinds[step], dx, dy, 0, x0, y0, 0, scale, scale, 1, rotation);
      if (apply[step]) {
        int32_t error = 0;
        edit_TransformRec(record, option, &error);
      }
    }
  }
  dnl_ReturnInt(n, record);
}

// 0: the records already flagged deleted go, no other.
void dnl_DeleteRecs(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t record = Int(n, 1);
  if (record == 0 || dnl_GuardRecord(record)) {
    int32_t error = 0;
    rec_MarkDeleted(record, &error);
  }
  dnl_ReturnInt(n, record);
}

void dnl_CloseRec(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t record = Int(n, 1);
  if (!chk_IsRecordIndex(record)) {
    dnl_ReturnInt(n, 0);
    return;
  }
  int32_t error = 0;
  dnl_ReturnInt(n, rec_Close(record, &error));
}

// The type bits of the record's flag word through the record table; 0 outside 1..N.
void dnl_TypeRec(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t record = Int(n, 1);
  dnl_ReturnInt(n, record >= 1 && record <= rec_HighWater() ? rec_GetType(record) : 0);
}

void dnl_IsClosedRecRow(int n) {
  dnl_CheckArgCount(n, 1);
  dnl_ReturnInt(n, dnl_IsClosedRec(Int(n, 1)));
}

// layer, view, x, y into P1; World2Xy sets it from world coordinates (true to its name, the
// builtin's is the reverse: macros rely on it).
template <void (*Convert)(int, int, double *, double *)> void LayerPoint(int n) {
  dnl_CheckArgCount(n, 4);
  const int32_t layer = Int(n, 1), view = Int(n, 2);
  double x = Number(n, 3), y = Number(n, 4);
  if (dnl_GuardLayer(layer))
    Convert(layer, view, &x, &y);
  DnlHostRegisters &r = dnl_Registers();
  r.x[1] = x;
  r.y[1] = y;
  dnl_ReturnInt(n, 0);
}

void dnl_XyToWorld(int n) { LayerPoint<layer_World2Xy>(n); }
void dnl_WorldToXy(int n) { LayerPoint<layer_Xy2World>(n); }

void dnl_UnitCnv(int n) {
  dnl_CheckArgCount(n, 1);
  dnl_ReturnDouble(n, Number(n, 1));
}
