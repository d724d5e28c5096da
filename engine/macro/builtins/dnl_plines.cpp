// Pline builtins of the database table: new plines and circles, control points and their
// curve definitions, the elevation and the direction. Positions cross in layer coordinates.
#include "core/records/layer.h"
#include "core/records/plbuild.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/runtime/undo.h"
#include "core/records/views.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;

constexpr int kPlineType = 3;

// Null is passed for the header fields that are not wanted.
int OverallType(int32_t record) {
  int kind = 0;
  dntype_PlineGetHeader(record, nullptr, &kind, nullptr, nullptr);
  return kind;
}

// rec, n, x, y through the engine's insert or move (whose result `refused` says it did
// nothing); the control-point count, 0 when nothing was done.
template <int (*Edit)(int32_t, int, double, double, int32_t *), int refused> void PlaceCp(int n) {
  // The two engine calls signal a refusal differently, 0 for the insert and -1 for the move, hence
  // the template parameter: a move that returns 0 still counts as done.
  dnl_CheckArgCount(n, 4);
  const int32_t record = Int(n, 1);
  const int k = Int(n, 2);
  double x = Number(n, 3), y = Number(n, 4);
  int count = 0;
  if (dnl_GuardRecordNodes(record, kPlineType, 0) && k > 0) {
    // The macro's position is in layer coordinates and the engine's edit takes world ones; the
    // conversion needs the record, so it waits for the guard.
    dnl_RecordToWorld(record, &x, &y);
    int32_t error = 0;
    if (Edit(record, k, x, y, &error) != refused && !error)
      count = dntype_PlineCpCount(record);
  }
  dnl_ReturnInt(n, count);
}

// The curve type and parameters of control point k into I5 (when asked) and D0-6, or the
// pline's overall type for another k; 0 for any other record.
int ReadCurve(int32_t record, int k, bool toI5) {
  if (!rec_CheckNodeCount(record, kPlineType, 0))
    return 0;
  DnlHostRegisters &r = dnl_Registers();
  // Control points count from 1. For a pline of 4 points, k = 0 or k = 5 gives the overall type
  // and leaves D0-6 as they were.
  if (k < 1 || k > dntype_PlineCpCount(record)) {
    const int kind = OverallType(record);
    if (toI5)
      r.i[5] = kind;
    return kind;
  }
  int kind = 0;
  double params[corvex::kCurveParams] = {};
  dntype_PlineGetCurveCp(record, k, &kind, params);
  for (int j = 0; j < corvex::kCurveParams; ++j)
    r.d[j] = params[j];
  if (toI5)
    r.i[5] = kind;
  return kind;
}

} // namespace

void dnl_PlineElevation(int n) {
  // The check is reached only with a count that is neither 1 nor 2, so it cannot match and the
  // call is reported.
  if (n != 1 && n != 2)
    dnl_CheckArgCount(n, 1);
  const int32_t record = Int(n, 1);
  const double z = n == 2 ? Number(n, 2) : 0.0;
  if (!dnl_GuardRecordNodes(record, kPlineType, 0)) {
    dnl_ReturnDouble(n, 0.0);
    return;
  }
  char name[96] = {};
  int kind = 0;
  double station = 0, elevation = 0;
  // The header is read even when z is to be set, since the kind and station must be written back
  // unchanged with the new elevation.
  dntype_PlineGetHeader(record, name, &kind, &station, &elevation);
  if (n == 2) {
    // The undo copy must be taken before the header changes, or it would hold the new elevation.
    undo_SaveBefore(record);
    int32_t error = 0;
    dntype_PlineSetHeader(record, nullptr, kind, station, z, &error);
    elevation = z;
  }
  dnl_ReturnDouble(n, elevation);
}

void dnl_NewPlineRec(int n) {
  dnl_CheckArgCount(n, 6);
  const int view = Int(n, 1), layer = Int(n, 2);
  double x1 = Number(n, 3), y1 = Number(n, 4), x2 = Number(n, 5), y2 = Number(n, 6);
  // The view becomes current before the layer is checked, so it stays changed even when the layer
  // is refused and the result is 0.
  view_SetCurrent(view);
  int32_t record = 0;
  if (dnl_GuardLayer(layer)) {
    layer_Xy2World(layer, view, &x1, &y1);
    layer_Xy2World(layer, view, &x2, &y2);
    int32_t error = 0;
    record = dntype_NewPlineRec(layer, x1, y1, x2, y2, &error);
    if (error)
      record = 0;
  }
  dnl_ReturnInt(n, record);
}

void dnl_CreatePlineCircle(int n) {
  dnl_CheckArgCount(n, 5);
  const int view = Int(n, 1), layer = Int(n, 2);
  double x = Number(n, 3), y = Number(n, 4);
  const double radius = Number(n, 5);
  view_SetCurrent(view);
  int32_t record = 0;
  if (dnl_GuardLayer(layer)) {
    // Only the centre is converted; the radius goes to the engine as the macro gave it.
    layer_Xy2World(layer, view, &x, &y);
    int32_t error = 0;
    record = dntype_CreatePlineCircle(x, y, radius, layer, &error);
    if (error)
      record = 0;
  }
  dnl_ReturnInt(n, record);
}

void dnl_AddCp(int n) { PlaceCp<dntype_PlineAddCp, 0>(n); }
void dnl_MoveCp(int n) { PlaceCp<dntype_PlineMoveCp, -1>(n); }

void dnl_DeleteCp(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t record = Int(n, 1);
  const int k = Int(n, 2);
  int32_t result = 0;
  // Asking for at least k nodes makes sure the point exists. The test k > 0 is separate because a
  // count of 0 asks for no nodes at all.
  if (k > 0 && rec_CheckNodeCount(record, kPlineType, k)) {
    int32_t error = 0;
    dntype_PlineDeleteCp(record, k, &error);
    result = error ? 0 : record;
  }
  dnl_ReturnInt(n, result);
}

// The result is the record number whether or not anything was recurved, unlike dnl_DeleteCp, which
// returns 0 on failure.
void dnl_RecurveCp(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t record = Int(n, 1);
  const int k = Int(n, 2);
  if (k > 0 && rec_CheckNodeCount(record, kPlineType, k)) {
    int32_t error = 0;
    dntype_PlineRecurveCp(record, k, &error);
  }
  dnl_ReturnInt(n, record);
}

// rec, n, type, seven parameters: I5 and D0-6 first; n 0 sets the pline's overall type.
void dnl_AddCurveCp(int n) {
  dnl_CheckArgCount(n, 10);
  const int32_t record = Int(n, 1);
  const int k = Int(n, 2), type = Int(n, 3);
  double params[corvex::kCurveParams];
  // The parameters are arguments 4 to 10: j = 0 reads argument 4 and j = 6 reads argument 10.
  for (int j = 0; j < corvex::kCurveParams; ++j)
    params[j] = Number(n, 4 + j);
  DnlHostRegisters &r = dnl_Registers();
  // The registers are filled ahead of the guard, so they hold the arguments even when the record
  // is refused.
  r.i[5] = type;
  for (int j = 0; j < corvex::kCurveParams; ++j)
    r.d[j] = params[j];
  if (dnl_GuardRecordNodes(record, kPlineType, 0)) {
    int32_t error = 0;
    // A k below 0 or past the last control point matches neither branch and changes nothing.
    if (k >= 1 && k <= dntype_PlineCpCount(record)) {
      dntype_PlineAddCurveCp(record, k, type, params, &error);
    } else if (k == 0) {
      undo_SaveBefore(record);
      char name[96] = {};
      double station = 0, elevation = 0;
      // Station and elevation are fetched only to be written back; the old type is not asked for
      // because it is being replaced.
      dntype_PlineGetHeader(record, name, nullptr, &station, &elevation);
      dntype_PlineSetHeader(record, nullptr, type, station, elevation, &error);
    }
  }
  dnl_ReturnInt(n, type);
}

void dnl_GetXyCp(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t record = Int(n, 1);
  const int k = Int(n, 2);
  // I5 is left alone here. For a k that is no control point the result is the overall type, and X1
  // and Y1 keep their old values.
  const int kind = ReadCurve(record, k, false);
  if (k > 0 && rec_CheckNodeCount(record, kPlineType, k)) {
    double x = 0, y = 0;
    dntype_PlineGetCp(record, k, &x, &y);
    dnl_RecordToLayer(record, &x, &y);
    DnlHostRegisters &r = dnl_Registers();
    r.x[1] = x;
    r.y[1] = y;
  }
  dnl_ReturnInt(n, kind);
}

void dnl_GetAttrCp(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t record = Int(n, 1);
  const int k = Int(n, 2);
  // ReadCurve leaves I5 untouched for a record that is no pline, so it is cleared first to agree
  // with the result of 0.
  dnl_Registers().i[5] = 0;
  dnl_ReturnInt(n, ReadCurve(record, k, true));
}

// The range goes to the engine as given, and the record number is returned whatever the outcome.
void dnl_ReversePline(int n) {
  dnl_CheckArgCount(n, 3);
  const int32_t record = Int(n, 1);
  const int first = Int(n, 2), last = Int(n, 3);
  if (dnl_GuardRecordNodes(record, kPlineType, 0)) {
    int32_t error = 0;
    dntype_PlineReverse(record, first, last, &error);
  }
  dnl_ReturnInt(n, record);
}
