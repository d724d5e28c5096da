// Wendrel builtins that locate points and stations, edit, offset, extend, linearise, join,
// hide, slice and intersect Wendrels, form networks, cut predetermined areas and take the
// terrain model's hull.
#include <algorithm>

#include "core/runtime/settings.h"
#include "edit/polyrec.h"
#include "macro/builtins/dnl_wendrels.h"
#include "macro/dnl_args.h"
#include "roads/xsection.h"
#include "terrain/dtm.h"

namespace {

using namespace dnlargs;

// Put in D1 by LocatePointWendrel when the handle names no Wendrel, so that case differs from a
// station of 0.
constexpr double kNoStation = 9.99e9;

// The node index field of a node, 0 for none.
int32_t IndexOf(const WendrelNode *node) { return node ? node->index : 0; }

// The linearisation options of the network and predetermined-area builtins: arcs kept,
// spirals in twice the chords, the B-spline and Overhauser spans in the spline chord count.
void NetworkOptions(int32_t options[corvex::kPolyrecOptionCount]) {
  polyrec_InitOptions(options);
  const ProjectSettings *s = settings_Get();
  options[WDRL_CLASS_ARC] = -1;
  // Doubles the value that polyrec_InitOptions has just set, so that call has to come first: a
  // default of 20 would become 40.
  options[WDRL_CLASS_SPIRAL] *= 2;
  options[WDRL_CLASS_BSPLINE] = options[WDRL_CLASS_OVERHAUSER] = s ? s->display.splineChords : 0;
}

// Tells whether w points at one of the count elements of the block. The end is exclusive: with a
// count of 3, block + 2 is inside and block + 3 is not. A null pointer on either side gives false.
bool Inside(const Wendrel *w, const Wendrel *block, int count) {
  return w && block && w >= block && w < block + count;
}

void LocatePointWendrel(int n) {
  dnl_CheckArgCount(n, 3);
  const int32_t handle = Int(n, 1);
  const GEO_Point p{Number(n, 2), Number(n, 3)};
  DnlHostRegisters &r = dnl_Registers();
  Wendrel *w = dnl_WendrelOf(handle);
  WendrelNode *node = nullptr;
  double t = 0, station = 0, offset = 0;
  GEO_Point3d foot{};
  const int found = w ? WDRL_LocatePointWendrel(w, &p, &node, &t, &foot, &station, &offset) : 0;
  // D1 depends on the Wendrel alone, whereas D2 and D3 are also cleared when no foot was found.
  r.d[1] = w ? station : kNoStation;
  r.d[2] = found ? offset : 0;
  r.d[3] = found ? t : 0;
  // Without a foot the point register keeps its old contents, so the answer has to be tested
  // before the point is used.
  if (found)
    dnl_SetPointRegister(1, foot.x, foot.y, foot.z);
  // Macros hold node handles, not pointers; the handle is formed from the Wendrel's own handle and
  // the node.
  r.i[1] = found ? dnl_NodeHandle(handle, node) : 0;
  r.i[2] = found ? IndexOf(node) : 0;
  // 0 means found and 1 not found, as in LocateStationWendrel, while LocateXWendrel answers -1 for
  // a miss.
  dnl_ReturnInt(n, found ? 0 : 1);
}

void LocateStationWendrel(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t handle = Int(n, 1);
  const double station = Number(n, 2);
  Wendrel *w = dnl_WendrelOf(handle);
  // Leaves before any register is written, so a handle without a Wendrel changes nothing but the
  // answer.
  if (!w) {
    dnl_ReturnInt(n, 1);
    return;
  }
  WendrelNode *node = nullptr;
  double t = 0, nx = 0, ny = 0;
  GEO_Point3d p{};
  const int found = WDRL_LocateStationWendrel(w, &station, &node, &t, &p, &nx, &ny);
  DnlHostRegisters &r = dnl_Registers();
  // The registers are written whether or not the station was found, so a macro has to look at the
  // answer before it uses them.
  dnl_SetPointRegister(1, p.x, p.y, p.z);
  r.d[1] = nx;
  r.d[2] = ny;
  r.d[3] = t;
  r.i[1] = dnl_NodeHandle(handle, node);
  r.i[2] = IndexOf(node);
  dnl_ReturnInt(n, found ? 0 : 1);
}

void LocateXWendrel(int n) {
  dnl_CheckArgCount(n, 3);
  const GEO_Point p{Number(n, 1), Number(n, 2)};
  const int32_t handle = Int(n, 3);
  const Wendrel *w = dnl_WendrelOf(handle);
  WendrelNode *node = nullptr;
  GEO_Point hit{WDRL_NO_ELEVATION, WDRL_NO_ELEVATION};
  int exact = 0;
  const int found = w ? WDRL_LocateXWendrel(w, &p, &node, &hit, &exact) : 0;
  // Sets the point again because a failed search may have changed it; a miss therefore reads as
  // WDRL_NO_ELEVATION in both coordinates.
  if (!found)
    hit = {WDRL_NO_ELEVATION, WDRL_NO_ELEVATION};
  DnlHostRegisters &r = dnl_Registers();
  // Set to 1 only for a hit that is also exact, so 0 covers both an inexact hit and a miss.
  r.i[1] = found && exact ? 1 : 0;
  r.i[2] = found ? dnl_NodeHandle(handle, node) : 0;
  dnl_SetPointRegister(1, hit.x, hit.y);
  dnl_ReturnInt(n, found ? 0 : -1);
}

void CheckOverlapWendrel(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t handle = Int(n, 1);
  const Wendrel *w = dnl_WendrelOf(handle);
  WendrelNode *a = nullptr, *b = nullptr;
  // The test of w comes first, so the search does not run without a Wendrel. All three registers
  // read 0 when no overlap is found.
  const int found = w && WDRL_OverlappingWendrel(w, &a, &b) ? 1 : 0;
  DnlHostRegisters &r = dnl_Registers();
  r.i[1] = found;
  r.i[2] = found ? dnl_NodeHandle(handle, a) : 0;
  r.i[3] = found ? dnl_NodeHandle(handle, b) : 0;
  dnl_ReturnInt(n, found);
}

void PointInWendrel(int n) {
  dnl_CheckArgCount(n, 3);
  const Wendrel *w = dnl_WendrelOf(Int(n, 1));
  const GEO_Point p{Number(n, 2), Number(n, 3)};
  // Without a Wendrel the answer is 0; otherwise the library's own value is passed on unchanged.
  dnl_ReturnInt(n, w ? WDRL_PointInWendrel(w, &p) : 0);
}

void AreaOfWendrel(int n) {
  dnl_CheckArgCount(n, 1);
  const Wendrel *w = dnl_WendrelOf(Int(n, 1));
  int clockwise = 0;
  // Without a Wendrel the registers keep their old values and the answer is 0, which a Wendrel
  // whose direction flag is 0 gives too.
  if (w) {
    double area = 0;
    GEO_Point centre{};
    WDRL_AreaOfWendrel(w, &area, &centre, &clockwise);
    DnlHostRegisters &r = dnl_Registers();
    r.d[1] = area;
    dnl_SetPointRegister(1, centre.x, centre.y);
    r.i[1] = clockwise;
  }
  dnl_ReturnInt(n, clockwise);
}

void BreakWendrelAtStation(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t handle = Int(n, 1);
  const double station = Number(n, 2);
  Wendrel *w = dnl_WendrelOf(handle);
  if (!w) {
    dnl_ReturnInt(n, 1);
    return;
  }
  WendrelNode *node = nullptr;
  GEO_Point3d p{};
  int error = 0;
  const int made = WDRL_StationBreakWendrel(w, &station, &node, &p, &error);
  // I1 depends on the break alone, the answer also on the error: a break made with an error names
  // its node but answers 0.
  dnl_Registers().i[1] = made ? dnl_NodeHandle(handle, node) : 0;
  dnl_SetPointRegister(1, p.x, p.y, p.z);
  dnl_ReturnInt(n, made && !error ? 1 : 0);
}

void OffsetWendrel(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t handle = Int(n, 1);
  const double distance = Number(n, 2);
  Wendrel *w = dnl_WendrelOf(handle);
  int32_t made = 0;
  // The new Wendrel is made only when there is a source, and a handle of 0 skips the work. w was
  // looked up before this call and is used after it, so making a Wendrel must not move the
  // existing ones.
  if (w && (made = dnl_NewWendrel()) != 0) {
    const ProjectSettings *s = settings_Get();
    dnl_RetireNodes(handle); // the source loses its zero-length segments
    int error = 0;
    WDRL_OffsetWendrel(w, dnl_WendrelOf(made), distance, s ? s->display.spiralChords : 0,
                       &error);
    // After an error the half-made result is freed and 0 returned, so the macro has a new handle
    // to look after only when the answer is not 0.
    if (error) {
      dnl_FreeWendrelArray(made);
      made = 0;
    }
  }
  dnl_ReturnInt(n, made);
}

void ExtendWendrel(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t handle = Int(n, 1);
  const double length = Number(n, 2);
  DnlHostRegisters &r = dnl_Registers();
  // The library writes its two results straight into D1 and D2. Without a Wendrel they keep their
  // old values, and the answer is the given handle either way.
  if (Wendrel *w = dnl_WendrelOf(handle))
    WDRL_ExtendWendrel(w, length, &r.d[1], &r.d[2]);
  dnl_ReturnInt(n, handle);
}

void LinearizeWendrel(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t handle = Int(n, 1);
  int error = 0;
  if (Wendrel *w = dnl_WendrelOf(handle)) {
    int32_t options[corvex::kPolyrecOptionCount];
    // The options are taken as initialised, without the changes that NetworkOptions makes for the
    // network and area builtins.
    polyrec_InitOptions(options);
    // The node handles go before the edit, since it may replace the nodes they stand for.
    dnl_RetireNodes(handle);
    WDRL_LinearizeWendrel(options, 1000, w, &error);
  }
  dnl_ReturnInt(n, error);
}

void ReverseWendrel(int n) {
  dnl_CheckArgCount(n, 1);
  if (Wendrel *w = dnl_WendrelOf(Int(n, 1)))
    WDRL_ReverseWendrel(w);
  dnl_ReturnInt(n, 0);
}

void ShiftWendrel(int n) {
  dnl_CheckArgCount(n, 6);
  const int32_t handle = Int(n, 1), from = Int(n, 2), to = Int(n, 3);
  const GEO_Point3d v{Number(n, 4), Number(n, 5), Number(n, 6)};
  Wendrel *w = dnl_WendrelOf(handle);
  // Both nodes are looked up together with the handle of the Wendrel to be shifted; if either
  // lookup gives nothing, the Wendrel stays where it is.
  WendrelNode *a = dnl_NodeOf(from, handle), *b = dnl_NodeOf(to, handle);
  if (w && a && b)
    WDRL_ShiftWendrel(w, a, b, &v);
  dnl_ReturnInt(n, 0);
}

// Two distinct Wendrels of the arguments, with their node handles retired; false when either
// names none or both name the same.
bool TwoWendrels(int32_t h1, int32_t h2, Wendrel **a, Wendrel **b) {
  *a = dnl_WendrelOf(h1);
  *b = dnl_WendrelOf(h2);
  // The pointers are compared, not the handles, so two different handles that lead to one Wendrel
  // are refused as well.
  if (!*a || !*b || *a == *b)
    return false;
  // Done after both checks, so a refused pair keeps its node handles valid.
  dnl_RetireNodes(h1);
  dnl_RetireNodes(h2);
  return true;
}

void JoinWendrels(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t h1 = Int(n, 1), h2 = Int(n, 2);
  Wendrel *a = nullptr, *b = nullptr;
  // The && keeps the library from being called with a refused pair, and the answer is 1 only if
  // the join itself succeeds.
  dnl_ReturnInt(n, TwoWendrels(h1, h2, &a, &b) && WDRL_JoinWendrel(a, b) ? 1 : 0);
}

void ConnectWendrels(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t h1 = Int(n, 1), h2 = Int(n, 2);
  Wendrel *a = nullptr, *b = nullptr;
  int result = 0, error = 0;
  // For a refused pair result stays 0; otherwise the answer is the library's value as it stands.
  if (TwoWendrels(h1, h2, &a, &b))
    result = WDRL_MergeWendrels(a, b, &error);
  dnl_ReturnInt(n, result);
}

// End 1 ties the end of larger x, any other value the end of smaller x.
void TieVerticalWendrel(int n) {
  dnl_CheckArgCount(n, 4);
  // The value is not used, but reading it keeps the argument's type checked.
  Int(n, 1);
  const int end = Int(n, 2);
  const int32_t reference = Int(n, 3), handle = Int(n, 4);
  const Wendrel *r = dnl_WendrelOf(reference);
  Wendrel *w = dnl_WendrelOf(handle);
  int32_t error = 0;
  if (r && w)
    xs_TieVerticalWendrel(r, w, end == 1 ? 1 : -1, &error);
  dnl_ReturnInt(n, error);
}

void HideWendrel(int n) {
  dnl_CheckArgCount(n, 3);
  const int32_t boundary = Int(n, 1), handle = Int(n, 2);
  const int mode = Int(n, 3);
  Wendrel *b = nullptr, *w = nullptr;
  int hidden = 0, error = 0;
  WendrelNode *unsupported = nullptr;
  if (TwoWendrels(boundary, handle, &b, &w))
    WDRL_HideWendrel(b, w, mode, &hidden, &unsupported, &error);
  DnlHostRegisters &r = dnl_Registers();
  r.i[1] = error;
  r.i[2] = hidden ? 1 : 0;
  // Formed after the library call, so this is a new handle and not one of those that TwoWendrels
  // retired.
  r.i[3] = dnl_NodeHandle(handle, unsupported);
  dnl_ReturnInt(n, error);
}

void ClosestWendrelXWendrel(int n) {
  dnl_CheckArgCount(n, 4);
  const int32_t h1 = Int(n, 1), h2 = Int(n, 2);
  const GEO_Point reference{Number(n, 3), Number(n, 4)};
  Wendrel *a = dnl_WendrelOf(h1), *b = dnl_WendrelOf(h2);
  int found = 0;
  WendrelNode *na = nullptr, *nb = nullptr;
  double ta = 0, tb = 0;
  GEO_Point crossing{};
  if (a && b)
    WDRL_ClosestWendrelXWendrel(0, a, b, &reference, &na, &nb, &ta, &tb, &crossing, &found);
  DnlHostRegisters &r = dnl_Registers();
  r.i[1] = found ? 1 : 0;
  // Without a crossing only I1 is written, and the point, I2, I3, D1 and D2 still hold older
  // values.
  if (found) {
    dnl_SetPointRegister(1, crossing.x, crossing.y);
    r.i[2] = dnl_NodeHandle(h1, na);
    r.i[3] = dnl_NodeHandle(h2, nb);
    r.d[1] = ta;
    r.d[2] = tb;
  }
  dnl_ReturnInt(n, r.i[1]);
}

void WendrelXWendrel(int n) {
  dnl_CheckArgCount(n, 3);
  const int32_t h1 = Int(n, 1), h2 = Int(n, 2), h3 = Int(n, 3);
  const Wendrel *a = dnl_WendrelOf(h1), *b = dnl_WendrelOf(h2);
  Wendrel *result = dnl_WendrelOf(h3);
  // The result has to be a third Wendrel because it is emptied before the inputs are read; if it
  // were a or b, that input would be lost.
  if (a && b && result && result != a && result != b) {
    // Handles to the result's old nodes are retired before the next call deletes those nodes.
    dnl_RetireNodes(h3);
    WDRL_DeleteWendrel(result); // the library starts the result afresh
    int error = 0;
    WDRL_WendrelXWendrel(a, b, result, &error);
  }
  dnl_ReturnInt(n, 0);
}

void SliceWendrel(int n) {
  dnl_CheckArgCount(n, 4);
  const int collect = Int(n, 1), side = Int(n, 2);
  const int32_t cutter = Int(n, 3), handle = Int(n, 4);
  Wendrel *c = nullptr, *w = nullptr;
  // The library hands the pieces over through this pointer, and dnl_AdoptWendrels takes charge of
  // them; nothing in this function frees them itself.
  Wendrel *pieces = nullptr;
  int count = 0, error = 0, sliced = 0;
  if (TwoWendrels(cutter, handle, &c, &w))
    sliced = WDRL_SliceWendrel(collect == 1 ? 1 : 0, side, c, w, &pieces, &count, &error);
  const int32_t array = dnl_AdoptWendrels(pieces, count); // frees the pieces when it fails
  DnlHostRegisters &r = dnl_Registers();
  r.i[1] = array;
  // The count is given only with an array handle, so I2 does not announce pieces that the macro
  // cannot reach.
  r.i[2] = array ? count : 0;
  r.i[3] = error;
  dnl_ReturnInt(n, sliced ? 1 : 0);
}

void FormNetworkWendrels(int n) {
  dnl_CheckArgCount(n, 4);
  const double tolerance = Number(n, 1);
  Int(n, 2);
  const int32_t handle = Int(n, 3);
  const int32_t given = Int(n, 4);
  int *count = nullptr;
  int error = 0;
  // Opens the array for editing and yields pointers to its block and its count, so the library can
  // replace the block and change the number. An edit that was opened has to be closed with
  // dnl_EndWendrelArrayEdit.
  Wendrel **array = dnl_BeginWendrelArrayEdit(handle, &count);
  DnlHostRegisters &r = dnl_Registers();
  if (array) {
    int32_t options[corvex::kPolyrecOptionCount];
    NetworkOptions(options);
    WDRL_FormNetworkWendrels(options, tolerance, array, count, &error);
    dnl_EndWendrelArrayEdit(handle);
    // The count after the edit, read through the pointer, so it already includes what the library
    // added or removed.
    r.i[2] = *count;
  } else {
    // No array was opened, so the macro gets back the count it gave.
    r.i[2] = given;
  }
  r.i[1] = handle;
  dnl_ReturnInt(n, error);
}

void ContainmentOfNetworkWendrels(int n) {
  dnl_CheckArgCount(n, 5);
  const int32_t handle = Int(n, 1);
  const int given = Int(n, 2);
  const GEO_Point p{Number(n, 3), Number(n, 4)};
  const int holes = Int(n, 5);
  int *count = nullptr;
  Wendrel **array = dnl_BeginWendrelArrayEdit(handle, &count);
  DnlHostRegisters &r = dnl_Registers();
  int error = 0;
  int32_t region = 0;
  // The region is made only for an opened array. Its handle is reported in I1 even if the search
  // then sets an error.
  if (array && (region = dnl_NewWendrel()) != 0) {
    double area = 0;
    GEO_Point centre{};
    int turning = 0;
    // The clamp keeps the search inside the block: with 4 Wendrels in the array, a given count of
    // 9 becomes 4 and -2 becomes 0.
    WDRL_ContainmentOfNetworkWendrels(*array, std::clamp(given, 0, *count), -1, 0, &p, holes,
                                      dnl_WendrelOf(region), &area, &centre, &turning, &error);
    r.d[1] = area;
    dnl_SetPointRegister(1, centre.x, centre.y);
    r.i[2] = turning;
  }
  // Depends on the array alone, because the edit must also be closed when no region could be made.
  if (array)
    dnl_EndWendrelArrayEdit(handle);
  r.i[1] = region;
  dnl_ReturnInt(n, error);
}

void AdjAreaNetworkWendrels(int n) {
  dnl_CheckArgCount(n, 13);
  const int32_t cutterHandle = Int(n, 1);
  const GEO_Point p{Number(n, 2), Number(n, 3)};
  const int holes = Int(n, 4), mode = Int(n, 5);
  const double azimuth = Number(n, 6);
  const GEO_Point centre{Number(n, 7), Number(n, 8)};
  const int32_t guide = Int(n, 9), network = Int(n, 10), given = Int(n, 11);
  const double target = Number(n, 12), tolerance = Number(n, 13);
  DnlHostRegisters &r = dnl_Registers();
  Wendrel *cutter = dnl_WendrelOf(cutterHandle);
  int *count = nullptr;
  // The edit is opened only when there is a cutter, so a missing cutter leaves nothing to close.
  Wendrel **array = cutter ? dnl_BeginWendrelArrayEdit(network, &count) : nullptr;
  int error = 0;
  int32_t region = 0, cutLine = 0;
  double area = 0;
  // The cutter and the guide must lie outside the block the search may replace.
  const Wendrel *g = dnl_WendrelOf(guide);
  // Closes the edit at once and clears array. That skips the search, keeps the later block from
  // closing the edit a second time and makes I2 fall back to the given count.
  if (array && (Inside(cutter, *array, *count) || Inside(g, *array, *count))) {
    dnl_EndWendrelArrayEdit(network);
    array = nullptr;
  }
  // The handles are made from left to right, the cut line only after the region succeeded. If the
  // second fails, the search is skipped, yet I3 still names the region while I4 is 0.
  if (array && (region = dnl_NewWendrel()) != 0 && (cutLine = dnl_NewWendrel()) != 0) {
    // The search works on the cutter itself, so handles to its nodes are retired first.
    dnl_RetireNodes(cutterHandle);
    WDRL_PredeterminedAreaOfNetworkWendrels(cutter, &p, holes, mode, azimuth, &centre,
                                            const_cast<Wendrel *>(g), array, count, target,
                                            tolerance, dnl_WendrelOf(region),
                                            dnl_WendrelOf(cutLine), &area, &error);
  }
  if (array)
    dnl_EndWendrelArrayEdit(network);
  r.i[1] = network;
  // array serves as the flag here: it is set only if the edit was opened and not refused, and
  // *count then holds the number after the search.
  r.i[2] = array ? *count : given;
  r.i[3] = region;
  r.i[4] = cutLine;
  r.d[1] = area;
  dnl_ReturnInt(n, error);
}

void AdjAreaWendrels(int n) {
  dnl_CheckArgCount(n, 11);
  const int32_t handle = Int(n, 1), from = Int(n, 2), to = Int(n, 3);
  const double extension = Number(n, 4);
  const int mode = Int(n, 5);
  const double azimuth = Number(n, 6);
  const GEO_Point centre{Number(n, 7), Number(n, 8)};
  const int32_t guide = Int(n, 9);
  const double target = Number(n, 10), tolerance = Number(n, 11);
  Wendrel *w = dnl_WendrelOf(handle);
  WendrelNode *a = dnl_NodeOf(from, handle), *b = dnl_NodeOf(to, handle);
  Wendrel *g = dnl_WendrelOf(guide);
  int result = 0, error = 0;
  double area = 0;
  // Both nodes must have been found for this Wendrel. The guide may be absent, since null differs
  // from w, but it may not be the Wendrel that is being changed.
  if (w && a && b && g != w) {
    int32_t options[corvex::kPolyrecOptionCount];
    NetworkOptions(options);
    // a and b were looked up above, while their handles were still valid; moving those lookups
    // below this line would break them.
    dnl_RetireNodes(handle);
    result = WDRL_PredeterminedAreaOfWendrel(w, a, b, options, extension, mode, azimuth, &centre,
                                             g, target, tolerance, &area, &error);
  }
  DnlHostRegisters &r = dnl_Registers();
  r.d[1] = area;
  r.i[1] = error;
  dnl_ReturnInt(n, result);
}

void BoundaryOfDtm(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t hull = Int(n, 1), handle = Int(n, 2);
  Wendrel *w = dnl_WendrelOf(handle);
  int32_t error = 0;
  // The hull number has to pass as a point before the ring is read from it. A refused number
  // leaves the Wendrel unchanged and the error at 0.
  if (w && dnl_GuardPoint(hull))
    dtm_RingToWendrel(hull, w, &error);
  dnl_ReturnInt(n, error);
}

// Mode 1 drapes the Wendrel over the model (the boundary not read); the others slice it
// inside the boundary. I1 the error flag, I2 the visible nodes afterwards.
void WendrelSliceDtm(int n) {
  dnl_CheckArgCount(n, 4);
  const int mode = Int(n, 1);
  Wendrel *boundary = dnl_WendrelOf(Int(n, 2));
  Wendrel *w = dnl_WendrelOf(Int(n, 3));
  int32_t start = Int(n, 4);
  int32_t count = 0, error = 0;
  // Mode 1 is tested first, so it works without a boundary. Any other mode needs both Wendrels,
  // and if one is missing nothing runs and both registers become 0.
  if (w && mode == 1)
    dtm_DrapeWendrel(0.001, w, &start, &count, &error);
  else if (w && boundary)
    dtm_SliceWendrel(mode, boundary, w, &start, &count, &error);
  DnlHostRegisters &r = dnl_Registers();
  r.i[1] = error;
  r.i[2] = count;
  dnl_ReturnInt(n, error);
}

void FindXline(int n) {
  dnl_CheckArgCount(n, 3);
  Int(n, 1);
  Int(n, 2);
  const double c = Number(n, 3);
  DnlHostRegisters &r = dnl_Registers();
  r.i[1] = 0;
  r.d[1] = c;
  dnl_ReturnInt(n, 0);
}

void StationXLines(int n) {
  dnl_CheckArgCount(n, 2);
  Int(n, 1);
  Int(n, 2);
  dnl_Registers().i[1] = 0;
  dnl_ReturnInt(n, 0);
}

// The functions above have internal linkage, so this table is their way out to the macro language.
// Each row pairs the name that a macro writes with the function that serves it.
constexpr DnlBuiltinRow kRows[] = {
    dnl_Row("LocatePointWendrel", LocatePointWendrel),
    dnl_Row("LocateStationWendrel", LocateStationWendrel),
    dnl_Row("LocateXWendrel", LocateXWendrel),
    dnl_Row("CheckOverlapWendrel", CheckOverlapWendrel),
    dnl_Row("PointInWendrel", PointInWendrel),
    dnl_Row("AreaOfWendrel", AreaOfWendrel),
    dnl_Row("BreakWendrelAtStation", BreakWendrelAtStation),
    dnl_Row("OffsetWendrel", OffsetWendrel),
    dnl_Row("ExtendWendrel", ExtendWendrel),
    dnl_Row("LinearizeWendrel", LinearizeWendrel),
    dnl_Row("ReverseWendrel", ReverseWendrel),
    dnl_Row("ShiftWendrel", ShiftWendrel),
    dnl_Row("JoinWendrels", JoinWendrels),
    dnl_Row("ConnectWendrels", ConnectWendrels),
    dnl_Row("HideWendrel", HideWendrel),
    dnl_Row("ClosestWendrelXWendrel", ClosestWendrelXWendrel),
    dnl_Row("WendrelXWendrel", WendrelXWendrel),
    dnl_Row("SliceWendrel", SliceWendrel),
    dnl_Row("FormNetworkWendrels", FormNetworkWendrels),
    dnl_Row("ContainmentOfNetworkWendrels", ContainmentOfNetworkWendrels),
    dnl_Row("AdjAreaNetworkWendrels", AdjAreaNetworkWendrels),
    dnl_Row("AdjAreaWendrels", AdjAreaWendrels),
    dnl_Row("TieVerticalWendrel", TieVerticalWendrel),
    dnl_Row("BoundaryOfDtm", BoundaryOfDtm),
    dnl_Row("WendrelSliceDtm", WendrelSliceDtm),
    dnl_Row("FindXline", FindXline),
    dnl_Row("StationXLines", StationXLines),
};

} // namespace

// Returns the rows from static storage, so a table that refers to them remains usable after the
// call.
DnlBuiltinTable dnl_WendrelEditRows() { return kRows; }
