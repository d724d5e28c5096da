// Rows of the road table for the designed section: the design at a station, the design point,
// points added to a surface section, the SIT that made a design node, the placed SITs and the
// stake line. Wendrels and nodes handed out here are the work record's, lent until it changes
// or is freed.
#include "macro/builtins/dnl_roads.h"
#include "macro/builtins/dnl_wendrels.h"
#include "macro/dnl_args.h"
#include "roads/road_job_dtm.h"
#include "roads/xs_design.h"
#include "roads/xsection.h"

namespace {

using namespace dnlargs;

DnlHostRegisters &R() { return dnl_Registers(); }

// One of the record's own Wendrels, lent.
int32_t LendOne(int32_t record, Wendrel &w) { return dnl_LendXsectionWendrels(record, &w, 1); }

// True when the Wendrel is one the record holds.
bool Holds(Xsection &x, const Wendrel *w) {
  for (const Wendrel *own : {&x.crossLine, &x.groundBox, &x.designLine, &x.designOutline,
                             &x.baseLine})
    if (w == own)
      return true;
  for (const std::vector<Wendrel> *v :
       {&x.surfaces, &x.sitWendrels, &x.connectors, &x.layers, &x.materialShapes})
    if (!v->empty() && w >= v->data() && w < v->data() + v->size())
      return true;
  return false;
}

// rdsFindSit and rdsFindSitType: a roadway slot's side list searched from the position (a
// negative one backwards); the hit's registers. `kind` below 0 filters by shape group.
void FindSitRow(int n, bool byKind) {
  dnl_CheckArgCount(n, 7);
  Int(n, 1);
  const int roadway = Int(n, 2), side = Int(n, 3), list = Int(n, 4);
  const int32_t handle = Int(n, 5);
  const int filter = Int(n, 6);
  int position = Int(n, 7);
  Xsection *x = dnl_XsectionOf(handle);
  int slot = -1;
  for (size_t k = 0; x && k < x->roadways.size() && slot < 0; ++k)
    if (x->roadways[k].roadway == roadway)
      slot = static_cast<int>(k);
  const std::vector<Sit> *sits =
      slot >= 0 && (side == 0 || side == 1) ? xs_GetSitList(*x, slot, side, list) : nullptr;
  int group = byKind ? -1 : filter, shape = -1, number = -1, count = 0;
  Wendrel *w = nullptr;
  double value = 0;
  const int found =
      sits && position < static_cast<int>(sits->size()) &&
      (byKind ? xs_FindSitType(*x, roadway, side, list, &position, &group, &shape, &number, &w,
                               &count, &value, filter)
              : xs_FindSit(*x, roadway, side, list, &position, &group, &shape, &number, &w,
                           &count, &value)) == 0;
  if (!found) {
    dnl_ReturnInt(n, -1);
    return;
  }
  DnlHostRegisters &r = R();
  r.i[1] = group;
  r.i[2] = shape;
  r.i[3] = number;
  r.i[4] = dnl_LendXsectionWendrels(handle, x->sitWendrels, number);
  r.i[5] = count;
  r.i[6] = position;
  r.d[1] = (*sits)[static_cast<size_t>(position < 0 ? -position : position)].sitReal1;
  dnl_ReturnInt(n, 0);
}

} // namespace

// The fourth argument goes to the template steps, the fifth to the reset and finishing.
void dnl_rdsGetXDesign(int n) {
  dnl_CheckArgCount(n, 5);
  double station = Number(n, 1);
  const int32_t handle = Int(n, 2);
  const int zone = Int(n, 3), templateMode = Int(n, 4), finishing = Int(n, 5);
  Xsection *x = dnl_ChangeXsection(handle);
  int32_t error = 0;
  const int done = x && xs_DesignXsection(finishing, templateMode, &station, zone, *x, &error);
  if (done) {
    DnlHostRegisters &r = R();
    r.d[1] = station;
    r.d[2] = x->skew;
    r.i[1] = x->nonLinear;
    r.i[2] = static_cast<int32_t>(x->surfaces.size());
    r.i[3] = static_cast<int32_t>(x->sitWendrels.size());
    r.i[4] = dnl_LendXsectionWendrels(handle, x->surfaces);
    r.i[5] = dnl_LendXsectionWendrels(handle, x->sitWendrels);
    r.i[6] = static_cast<int32_t>(x->zone);
    r.i[7] = LendOne(handle, x->crossLine);
    r.i[8] = LendOne(handle, x->designLine);
    r.i[9] = LendOne(handle, x->baseLine);
    r.i[10] = static_cast<int32_t>(x->connectors.size());
    r.i[11] = dnl_LendXsectionWendrels(handle, x->connectors);
    r.i[12] = static_cast<int32_t>(x->surfaceAreas.size());
    r.i[13] = static_cast<int32_t>(x->materialShapes.size());
    r.i[14] = dnl_LendXsectionWendrels(handle, x->materialShapes);
    dnl_SetPointRegister(1, x->halPoint[0], x->halPoint[1], x->halPoint[2]);
  }
  dnl_ReturnInt(n, dnl_StepResult(done, error));
}

// a is the slope side mode, b the grade mode, c the side rule (1: by the offset's sign).
void dnl_rdsGetXDesignPoint(int n) {
  if (n != 6)
    dnl_CheckArgCount(n, n < 6 ? 6 : 7);
  const double offset = Number(n, 1);
  double station = Number(n, 2);
  const int32_t handle = Int(n, 3);
  const int zone = Int(n, 4), a = Int(n, 5), b = Int(n, 6), c = n == 7 ? Int(n, 7) : 1;
  Xsection *x = dnl_ChangeXsection(handle);
  double px = 0, py = 0, z = 0, slope = 0, grade = 0;
  int32_t error = 0;
  const int found = x && xs_GetXDesignPoint(offset, &station, zone, *x, a, b, c, &px, &py, &z,
                                            &slope, &grade, &error);
  if (found && !error) {
    DnlHostRegisters &r = R();
    dnl_SetPointRegister(1, px, py, z);
    dnl_SetPointRegister(2, x->halPoint[0], x->halPoint[1], x->halPoint[2]);
    r.d[1] = grade;
    r.d[2] = slope;
    r.i[1] = LendOne(handle, x->designLine);
  }
  dnl_ReturnInt(n, found && !error ? 0 : -1);
}

// The node goes in offset order, without code or description and with no third coordinate.
void dnl_rdsAddXsectionPoint(int n) {
  dnl_CheckArgCount(n, 4);
  const GEO_Point3d p{Number(n, 1), Number(n, 2), WDRL_NO_ELEVATION};
  const int32_t handle = Int(n, 3);
  const int surface = Int(n, 4);
  Xsection *x = dnl_XsectionOf(handle);
  int32_t error = 0;
  const WendrelNode *node = x ? xs_InsertPoint(*x, surface, p, 0, nullptr, &error) : nullptr;
  const int32_t owner = node ? dnl_LendXsectionWendrels(handle, x->surfaces, surface) : 0;
  dnl_ReturnInt(n, owner ? dnl_NodeHandle(owner, node) : 0);
}

void dnl_rdsGetSitIndexXdesign(int n) {
  dnl_CheckArgCount(n, 3);
  Xsection *x = dnl_XsectionOf(Int(n, 1));
  const int32_t wendrel = Int(n, 2), nodeHandle = Int(n, 3);
  const Wendrel *w = dnl_WendrelOf(wendrel);
  const WendrelNode *node = dnl_NodeOf(nodeHandle, wendrel);
  int v[6] = {-1, -1, 0, -1, 0, -1};
  const int found = x && w && node && Holds(*x, w) &&
                    xs_GetSitIndexXdesign(*x, w, node, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  for (int k = 0; k < 6; ++k)
    R().i[k + 1] = v[k];
  dnl_ReturnInt(n, found ? 0 : -1);
}

void dnl_rdsFindSit(int n) { FindSitRow(n, false); }

void dnl_rdsFindSitType(int n) { FindSitRow(n, true); }

// The Wendrel is emptied and filled with the stake line; not one the record holds.
void dnl_rdsGetXStakeLine(int n) {
  dnl_CheckArgCount(n, 2);
  Xsection *x = dnl_XsectionOf(Int(n, 1));
  const int32_t handle = Int(n, 2);
  Wendrel *w = dnl_WendrelOf(handle);
  if (!x || !w || Holds(*x, w)) {
    dnl_ReturnInt(n, -1);
    return;
  }
  dnl_RetireNodes(handle);
  WDRL_DeleteWendrel(w);
  dnl_ReturnInt(n, road_GetXStakeLine(*x, w) ? 0 : -1);
}
