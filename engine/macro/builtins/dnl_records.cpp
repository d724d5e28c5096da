// Record, undo and coordinate builtins of the database table: counts, the undo journal's
// command number and switch, record types, closing, offsets, explosion and extents, names,
// stations and grades, the active alignment, and the layer-coordinate conversions.
#include <cmath>

#include "core/file/dn_db.h"
#include "core/file/mainblock.h"
#include "core/records/layer.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/sets.h"
#include "core/runtime/chk.h"
#include "core/runtime/settings.h"
#include "core/runtime/undo.h"
#include "drafting/plotter.h"
#include "core/records/views.h"
#include "edit/edit.h"
#include "edit/polyrec.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl_args.h"
#include "wendrel.h"
#include "drafting/explode.h"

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

// rec, distance, kind, layer, first: the record's Wendrel offset to the right into a new set
// (kind 2) or pline on the layer; the new record, 0 when nothing was made (I1 the error).
void dnl_OffsetRec(int n) {
  dnl_CheckArgCount(n, 5);
  const int32_t record = Int(n, 1);
  const double distance = Number(n, 2);
  const int kind = Int(n, 3), layer = Int(n, 4), first = Int(n, 5);
  int32_t made = 0;
  if (dnl_GuardRecord(record) && dnl_GuardLayer(layer)) {
    view_SetCurrent((rec_GetFlags(record) & corvex::flag::kViewMask) >> corvex::flag::kViewShift);
    DnlHostRegisters &r = dnl_Registers();
    Wendrel w{}, offset{};
    int32_t error = 0;
    polyrec_WendrelFromRec(record, &w, &error);
    WDRL_InitializeWendrel(&offset);
    if (!error) {
      double begin = 0, end = 0;
      polyrec_StationWendrel(record, &w, &error, &begin, &end);
      r.d[1] = begin;
      r.d[2] = end;
    }
    r.i[1] = error;
    if (!error) {
      const ProjectSettings *s = settings_Get();
      int werr = 0;
      WDRL_OffsetWendrel(&w, &offset, distance, s ? s->display.spiralChords : 0, &werr);
      r.i[1] = error = werr;
    }
    if (!error) {
      int colour = 0, linetype = 0, pointColour = 0, selectable = 0, lock = 0, on = 0, linked = 0,
          pen = 0;
      char name[17] = {};
      layer_GetInfo(layer, name, &colour, &pointColour, &linetype, &selectable, &lock, &on, &linked,
                    &pen);
      made = polyrec_WendrelToRec(first, nullptr, 0, 0, 0, &offset,
                                  kind == 2 ? corvex::SET : corvex::PLINE, layer, colour, linetype,
                                  &error);
      r.i[1] = error;
      if (error)
        made = 0;
    }
    WDRL_DeleteWendrel(&offset);
    WDRL_DeleteWendrel(&w);
  }
  dnl_ReturnInt(n, made);
}

// rec (0: the selection), delete, layer: 0 done, -1 refused, else the engine's error.
void dnl_ExplodeRec(int n) {
  dnl_CheckArgCount(n, 3);
  const int32_t record = Int(n, 1);
  const int remove = Int(n, 2), layer = Int(n, 3);
  dnl_ReturnInt(n, edit_ExplodeRec(record, remove, layer));
}

// P1 and P2 = the low and high corners of the record (0: of the view); 0.
void dnl_GetRecExtents(int n) {
  dnl_CheckArgCount(n, 1);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  plot_RecExtents(Int(n, 1), &x0, &y0, &x1, &y1);
  DnlHostRegisters &r = dnl_Registers();
  r.x[1] = x0;
  r.y[1] = y0;
  r.x[2] = x1;
  r.y[2] = y1;
  dnl_ReturnInt(n, 0);
}

void dnl_GetNameRec(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t record = Int(n, 1);
  char name[corvex::kNameMax + 1] = {};
  if (dnl_GuardRecord(record))
    rec_GetName(rec_GetBody(record), name);
  dnl_ReturnString(n, name);
}

// rec, name: at most 80 characters stored (the name part added when missing); the name as
// given.
void dnl_PutNameRec(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t record = Int(n, 1);
  char name[256];
  String(n, 2, name, sizeof name);
  if (!dnl_GuardRecord(record)) {
    dnl_ReturnString(n, "");
    return;
  }
  int32_t error = 0;
  rec_PutName(record, name, &error);
  dnl_ReturnString(n, name);
}

// rec [, station]: the begin station of a pline or set, stored first when given; 0.0 for a
// set without one and for any other record.
void dnl_RecStation(int n) {
  if (n != 1 && n != 2)
    dnl_CheckArgCount(n, 1);
  const int32_t record = Int(n, 1);
  if (n == 2) {
    int32_t error = 0;
    polyrec_PutBeginStation(record, Number(n, 2), &error);
  }
  double station = 0;
  if (RecordBody *b = rec_GetBody(record)) {
    if (b->Type() == corvex::PLINE) {
      station = static_cast<PlineBody *>(b)->begStation;
    } else if (b->Type() == corvex::SET) {
      const double *s = static_cast<SetBody *>(b)->BeginStation();
      station = s ? *s : 0.0;
    }
  }
  dnl_ReturnDouble(n, station);
}

// rec, station: D1 = the grade and D2 = the elevation of the profile there; 0 found, else
// non-zero (outside the profile).
void dnl_ComputeGrade(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t record = Int(n, 1);
  const double station = Number(n, 2);
  DnlHostRegisters &r = dnl_Registers();
  r.d[1] = r.d[2] = 0;
  double elevation = 0, grade = 0;
  int status = 0;
  polyrec_GradeAt(record, station, &elevation, &grade, &status);
  r.d[1] = grade;
  r.d[2] = elevation;
  dnl_ReturnInt(n, status);
}

// D1 = the active-alignment value; the active linear record.
void dnl_GetActiveHal(int n) {
  dnl_CheckArgCount(n, 0);
  dnl_Registers().d[1] = active_GetValue();
  dnl_ReturnInt(n, active_GetLinear());
}

// rec [, value]: the value first when given, then the active linear record (kept only for a
// BL, pline or set); 0.
void dnl_SetActiveHal(int n) {
  if (n != 1 && n != 2)
    dnl_CheckArgCount(n, 1);
  const int32_t record = Int(n, 1);
  if (n == 2) {
    const double value = Number(n, 2);
    if (ProjectMainBlock *main = dn_db_Main())
      main->activeRecValue = value;
  }
  active_SetLinear(record);
  dnl_ReturnInt(n, 0);
}

// I1-5 = the plot's context after its record; the record being plotted.
void dnl_GetDisplayRec(int n) {
  dnl_CheckArgCount(n, 0);
  int32_t record = 0, group = 0;
  int scope = 0, output = 0, view = 0, penMode = 0;
  plot_GetRecordContext(&record, &scope, &output, &view, &group, &penMode);
  DnlHostRegisters &r = dnl_Registers();
  r.i[1] = scope;
  r.i[2] = output;
  r.i[3] = view;
  r.i[4] = group;
  r.i[5] = penMode;
  dnl_ReturnInt(n, record);
}
