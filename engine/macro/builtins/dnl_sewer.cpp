// The storm sewer and hydrology table: branch design and solving, pipe sections, times of
// concentration and grade lines, rainfall tables, basin hydrographs, stream routing and the
// project's sewer and hydrology definitions.
#include <cstring>
#include <string>

#include "core/records/attrib.h"
#include "core/records/rec.h"
#include "core/runtime/settings_groups.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl_args.h"
#include "terrain/hyd.h"
#include "terrain/hydro.h"
#include "terrain/scs.h"
#include "terrain/sewer.h"

namespace {

using namespace dnlargs;

constexpr int kFileSize = 3000; // 2999 characters kept

DnlHostRegisters &R() { return dnl_Registers(); }

// A text into a field of N bytes, keeping its terminator.
template <size_t N> void PutText(char (&field)[N], int n, int k) {
  // The size comes from the field's own array type, so the read limit follows the struct if a text
  // there is widened.
  char text[N];
  String(n, k, text, sizeof text);
  std::memcpy(field, text, N);
}

// Stops at the terminator or after N characters, so a completely filled field is read safely
// within its bounds.
template <size_t N> std::string Field(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

void DesignBranch(int n) {
  dnl_CheckArgCount(n, 4);
  const int32_t branch = Int(n, 1);
  const int k = Int(n, 2), mode = Int(n, 3), tributaries = Int(n, 4);
  dnl_ReturnInt(n, sewer_DesignBranch(branch, k, mode, tributaries));
}

void PipeSolve(int n) {
  dnl_CheckArgCount(n, 1);
  dnl_ReturnInt(n, sewer_PipeSolve(Int(n, 1)) ? 1 : 0);
}

// Fills D1 to D6, I1 to I3 and S1 to S5. Without settings the registers keep their contents, and
// the result is 0 either way.
void GetSewerDef(int n) {
  dnl_CheckArgCount(n, 0);
  if (const SubsystemSettings *g = settings_Groups()) {
    const PipeGroup &p = g->pipe;
    DnlHostRegisters &r = R();
    // The order matches the pointer list in SetSewerDef; change both together, or values read here
    // would go back into other fields.
    const double d[6] = {p.manholeDrop, p.sumpDepth,   p.minCover,
                         p.designSlope, p.profileStep, p.manningK};
    for (int k = 0; k < 6; ++k)
      r.d[k + 1] = d[k];
    r.i[1] = p.unused;
    r.i[2] = p.dischargeMethod;
    r.i[3] = p.returnPeriod;
    dnl_SetRegisterString(1, Field(p.text32).c_str());
    dnl_SetRegisterString(2, Field(p.pipeShape).c_str());
    dnl_SetRegisterString(3, Field(p.pipeSize).c_str());
    dnl_SetRegisterString(4, Field(p.manholeShape).c_str());
    dnl_SetRegisterString(5, Field(p.manholeSize).c_str());
  }
  dnl_ReturnInt(n, 0);
}

void SetSewerDef(int n) {
  dnl_CheckArgCount(n, 14);
  // Edits a copy of the current group and writes it back in one assignment, so members without an
  // argument survive and the live group does not change while arguments are being read.
  PipeGroup p = settings_Groups() ? settings_Groups()->pipe : PipeGroup{};
  PutText(p.text32, n, 1);
  PutText(p.pipeShape, n, 2);
  PutText(p.pipeSize, n, 3);
  PutText(p.manholeShape, n, 4);
  PutText(p.manholeSize, n, 5);
  double *d[6] = {&p.manholeDrop, &p.sumpDepth,   &p.minCover,
                  &p.designSlope, &p.profileStep, &p.manningK};
  // Arguments 6 to 11 are the numbers that GetSewerDef puts in D1 to D6; the five texts come
  // before them and the three integers after.
  for (int k = 0; k < 6; ++k)
    *d[k] = Number(n, 6 + k);
  p.unused = Int(n, 12);
  p.dischargeMethod = Int(n, 13);
  p.returnPeriod = Int(n, 14);
  if (SubsystemSettings *g = settings_Groups())
    g->pipe = p;
  dnl_ReturnInt(n, 0);
}

void GetHydroDef(int n) {
  dnl_CheckArgCount(n, 0);
  if (const SubsystemSettings *g = settings_Groups()) {
    const DrainageGroup &h = g->drainage;
    DnlHostRegisters &r = R();
    r.d[1] = h.depth;
    r.i[1] = h.unread;
    r.i[2] = h.interval;
    r.i[3] = h.stormDuration;
    r.i[4] = h.rateFactor;
    // The cast keeps a flag above 127 positive where char is signed: 200 comes back as 200, not
    // -56.
    r.i[5] = static_cast<unsigned char>(h.flag);
    // Eleven return periods follow the first five integers, in I6 to I16.
    for (int k = 0; k < 11; ++k)
      r.i[6 + k] = h.returnPeriods[k];
    dnl_SetRegisterString(1, Field(h.layer).c_str());
    dnl_SetRegisterString(2, Field(h.rainfallTable).c_str());
    dnl_SetRegisterString(3, Field(h.distribution).c_str());
  }
  dnl_ReturnInt(n, 0);
}

// An element of the keys vector as an integer: doubles truncated, anything else 0.
int32_t KeyOf(const DnlCell &c) {
  if (c.tag == kDnlInteger)
    return c.v.i;
  // The cast drops the fraction: 25.9 gives 25 and -2.7 gives -2.
  if (c.tag == kDnlDouble)
    return static_cast<int32_t>(c.v.d);
  return 0;
}

void SetHydroDef(int n) {
  dnl_CheckArgCount(n, 10);
  DrainageGroup h = settings_Groups() ? settings_Groups()->drainage : DrainageGroup{};
  PutText(h.layer, n, 1);
  PutText(h.rainfallTable, n, 2);
  PutText(h.distribution, n, 3);
  h.depth = Number(n, 4);
  h.unread = Int(n, 5);
  h.interval = Int(n, 6);
  h.stormDuration = Int(n, 7);
  h.rateFactor = Int(n, 8);
  h.flag = static_cast<char>(Int(n, 9) & 0xFF);
  DnlVector *keys = Vector(n, 10);
  // The eleven periods are replaced together or not at all; with 10 elements or fewer the present
  // ones stay. Elements past the eleventh are ignored.
  if (keys->count > 10)
    for (int k = 0; k < 11; ++k)
      h.returnPeriods[k] = KeyOf(dnl_VectorCells(keys)[k]);
  if (SubsystemSettings *g = settings_Groups())
    g->drainage = h;
  dnl_ReturnInt(n, 0);
}

// The rainfall table read in a mode: the status, D1 the value and I1 the lines read.
template <int kMode> void Rainfall(int n) {
  // Serves both RainfallInt, mode 0, and RainfallTotal, mode 1. The macro gives the key before the
  // duration, while the reader takes them the other way round.
  dnl_CheckArgCount(n, 3);
  char file[kFileSize];
  String(n, 1, file, sizeof file);
  const int key = Int(n, 2);
  const double duration = Number(n, 3);
  // Zeroed first, because D1 and I1 are written whatever the status is.
  double value = 0;
  int lines = 0;
  const int status = hydro_ReadRainfallTable(file, kMode, duration, key, &value, &lines);
  R().d[1] = value;
  R().i[1] = lines;
  dnl_ReturnInt(n, status);
}

void PipeProp(int n) {
  dnl_CheckArgCount(n, 4);
  const int32_t branch = Int(n, 1);
  const int row = Int(n, 2);
  const double depth = Number(n, 3);
  DnlVector *out = Vector(n, 4);
  FlowSection section;
  // The tests run from left to right, so the section is fetched only when the PIPES attribute
  // exists and the vector has room for four values. A nonzero return from the fetch counts as
  // failure; each of these cases gives 1.
  if (attrib_FindDefIndex("PIPES") < 0 || out->count < 4 ||
      sewer_GetPipeSection(branch, row, section)) {
    dnl_ReturnInt(n, 1);
    return;
  }
  double values[4] = {};
  // The caller's vector is written only for code 0; another code is passed on with the vector
  // unchanged.
  const int code = sewer_FlowSection(depth, section, values);
  if (code == 0)
    for (int k = 0; k < 4; ++k)
      dnl_VectorCells(out)[k] = dnl_Double(values[k]);
  dnl_ReturnInt(n, code);
}

// A set record and a node that pass the record guard.
bool PipeAt(int n, int32_t *branch, int *node) {
  *branch = Int(n, 1);
  *node = Int(n, 2);
  // Both outputs are set before the guard runs, so they hold the arguments even when it refuses
  // them.
  return dnl_GuardRecordNodes(*branch, corvex::SET, *node) != 0;
}

void GetPipeTc(int n) {
  dnl_CheckArgCount(n, 2);
  int32_t branch = 0;
  int node = 0;
  // A refused pipe gives 0.0 and leaves D1 alone, so D1 may still hold an earlier value.
  if (!PipeAt(n, &branch, &node)) {
    dnl_ReturnDouble(n, 0.0);
    return;
  }
  double vave = 0;
  const double tc = sewer_PipeTc(branch, node, &vave);
  R().d[1] = vave;
  dnl_ReturnDouble(n, tc);
}

void SCSMethod(int n) {
  dnl_CheckArgCount(n, 1);
  dnl_ReturnInt(n, scs_BasinHydrograph(Int(n, 1)));
}

void ComputeHglEgl(int n) {
  dnl_CheckArgCount(n, 6);
  int32_t branch = 0;
  int node = 0;
  const bool valid = PipeAt(n, &branch, &node);
  const int position = Int(n, 3);
  const double distance = Number(n, 4), slope = Number(n, 5), base = Number(n, 6);
  // The remaining arguments are read before this test, so they are fetched for a refused pipe too.
  // The result is the branch number in both cases; only an accepted pipe changes Y1, Y2 and D1.
  if (valid) {
    double hgl = 0, egl = 0, velocity = 0;
    sewer_ComputeHglEgl(branch, node, position, distance, slope, base, &hgl, &egl, &velocity);
    DnlHostRegisters &r = R();
    r.y[1] = hgl;
    r.y[2] = egl;
    r.d[1] = velocity;
  }
  dnl_ReturnInt(n, branch);
}

void RouteStreams(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t record = Int(n, 1);
  // The guard decides whether routing is called at all; a refused record gives 0.
  dnl_ReturnInt(n, dnl_GuardRecord(record) ? hydro_RouteStreams(record) : 0);
}

// Pairs each macro name with its function; the two rainfall names share one template and differ
// only in the mode.
constexpr DnlBuiltinRow kRows[] = {
    dnl_Row("DesignBranch", DesignBranch), dnl_Row("PipeSolve", PipeSolve),
    dnl_Row("GetSewerDef", GetSewerDef),   dnl_Row("SetSewerDef", SetSewerDef),
    dnl_Row("GetHydroDef", GetHydroDef),   dnl_Row("SetHydroDef", SetHydroDef),
    dnl_Row("RainfallInt", Rainfall<0>),   dnl_Row("RainfallTotal", Rainfall<1>),
    dnl_Row("PipeProp", PipeProp),         dnl_Row("GetPipeTc", GetPipeTc),
    dnl_Row("SCSMethod", SCSMethod),       dnl_Row("ComputeHGL_EGL", ComputeHglEgl),
    dnl_Row("RouteStreams", RouteStreams),
};

} // namespace

DnlBuiltinTable dnl_SewerBuiltins() { return kRows; }
