// Wendrel handles and the Wendrel builtins that make and free Wendrels, move them between
// Wendrels and records, read and write headers and nodes and build them segment by segment.
#include "macro/builtins/dnl_wendrels.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/runtime/settings.h"
#include "core/records/views.h"
#include "edit/polyrec.h"
#include "macro/builtins/dnl_handles.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;

// One block of the Wendrel library with the handles that name its elements and nodes. A lent
// block belongs to an owner and is never freed here; it lives while the owner's lease does.
struct WendrelArray {
  // Null once Release has run, even while handles still hold this object, so dnl_WendrelOf tests
  // it before use.
  Wendrel *data = nullptr;
  int count = 0;
  // A slot holds 0 until ElementHandle makes its handle. After Resized there is at least one slot,
  // even when count is 0.
  std::vector<int32_t> elements;                                       // handle per element
  // Keyed by node address, so asking twice for a node gives the same handle. Entries must go
  // before their node is freed, or a later node at the same address would be found under the old
  // handle.
  std::vector<std::unordered_map<const WendrelNode *, int32_t>> nodes; // per element
  int32_t list = 0;
  bool lent = false;
  // Only compared as an address, never followed.
  const void *owner = nullptr;
  // Weak, so lending does not keep the owner alive; once the lease expires, Live turns false and
  // lookups through RefOf fail.
  std::weak_ptr<void> lease;
  bool Live() const { return !lent || !lease.expired(); }
  ~WendrelArray() {
    if (!lent)
      WDRL_FreeWendrels(&data, &count);
  }
};

// Lent blocks, until their owner revokes them.
std::vector<std::shared_ptr<WendrelArray>> g_lent;

// Names an element by position, not by address, so the handle stays good when the library moves
// the block. It shares the array object, while the array keeps only handle numbers, so the two do
// not hold each other in a cycle.
struct WendrelRef {
  std::shared_ptr<WendrelArray> array;
  int index = 0;
};

// Unlike an element, a node is held by its raw address. Nothing here notices when the node is
// freed, so code that deletes nodes or replaces the block has to retire these handles first.
struct NodeRef {
  std::shared_ptr<WendrelArray> array;
  int index = 0;
  WendrelNode *node = nullptr;
};

// Null for a handle of another kind and for a lent array whose lease has run out. The pointer is
// borrowed from the handle table, so it must not be used after that handle is freed.
WendrelRef *RefOf(int32_t handle) {
  WendrelRef *ref = dnl_HandleGetAs<WendrelRef>(handle, DnlHandleKind::kWendrel);
  return ref && ref->array->Live() ? ref : nullptr;
}

void RetireElementNodes(WendrelArray &a, size_t k) {
  if (k >= a.nodes.size())
    return;
  // The map is taken out before any handle is freed, so the array no longer lists a node handle
  // while it is being retired.
  auto held = std::move(a.nodes[k]);
  a.nodes[k].clear();
  for (const auto &entry : held)
    dnl_HandleFree(entry.second, DnlHandleKind::kWendrelNode);
}

void RetireAllNodes(WendrelArray &a) {
  for (size_t k = 0; k < a.nodes.size(); ++k)
    RetireElementNodes(a, k);
}

// Frees the Wendrels and every handle that names the array; the last handle frees the block.
void Release(const std::shared_ptr<WendrelArray> &array) {
  // The parameter can be a reference to the pointer stored inside the list handle, as in
  // DeleteWendrelArray. Freeing that handle below destroys it, so this copy keeps the array alive
  // to the end.
  std::shared_ptr<WendrelArray> keep = array;
  // Node handles go first because they point into the Wendrels that are freed next.
  RetireAllNodes(*keep);
  // A lent block is only forgotten; its memory stays with the owner.
  if (keep->lent) {
    keep->data = nullptr;
    keep->count = 0;
  } else {
    WDRL_FreeWendrels(&keep->data, &keep->count);
  }
  std::vector<int32_t> handles = std::move(keep->elements);
  keep->elements.clear();
  for (int32_t h : handles)
    if (h)
      dnl_HandleFree(h, DnlHandleKind::kWendrel);
  if (keep->list)
    dnl_HandleFree(keep->list, DnlHandleKind::kWendrelList);
  keep->list = 0;
}

// After the library replaced the block: element handles past the new count are freed.
void Resized(WendrelArray &a) {
  // A negative count is treated as 0 before the cast, which would otherwise turn it into a huge
  // size.
  const size_t count = static_cast<size_t>(a.count > 0 ? a.count : 0);
  RetireAllNodes(a);
  // The first handle is spared because it is the caller's name for the whole array. With five
  // slots and a new count of 2, slots 2 to 4 are freed; with a new count of 0, slots 1 to 4 are
  // freed and slot 0 stays, naming no Wendrel until the array grows again.
  for (size_t k = count; k < a.elements.size(); ++k)
    if (k > 0 && a.elements[k])
      dnl_HandleFree(a.elements[k], DnlHandleKind::kWendrel);
  a.elements.resize(count > 0 ? count : 1, 0);
  a.nodes.resize(a.elements.size());
}

// The handle of element k, made when first asked for; 0 when k is out of range.
int32_t ElementHandle(const std::shared_ptr<WendrelArray> &array, int k) {
  if (k < 0 || k >= array->count)
    return 0;
  const size_t slot = static_cast<size_t>(k);
  // The cached handle is checked against the table too; one that the table no longer knows is
  // replaced by a new one.
  if (array->elements[slot] &&
      dnl_HandleGet(array->elements[slot], DnlHandleKind::kWendrel))
    return array->elements[slot];
  std::shared_ptr<WendrelRef> ref;
  try {
    ref = std::make_shared<WendrelRef>(WendrelRef{array, k});
  } catch (const std::bad_alloc &) {
    return 0;
  }
  const int32_t h = dnl_HandleAdd(DnlHandleKind::kWendrel, std::move(ref));
  array->elements[slot] = h;
  return h;
}

// The array as an object of the handle table's; null (the array freed) when it is empty or
// memory runs out.
std::shared_ptr<WendrelArray> Adopt(Wendrel *data, int count) {
  if (!data || count < 1) {
    // Adopt takes over the block on every path, so a caller must not free it after a null result.
    WDRL_FreeWendrels(&data, &count);
    return nullptr;
  }
  std::shared_ptr<WendrelArray> array;
  try {
    array = std::make_shared<WendrelArray>();
    array->elements.assign(static_cast<size_t>(count), 0);
    array->nodes.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc &) {
    // The new object has not been given the block yet, so its destructor cannot free it as well;
    // this is the one place that does.
    WDRL_FreeWendrels(&data, &count);
    return nullptr;
  }
  array->data = data;
  array->count = count;
  return array;
}

// The array a handle names when it is the handle of the array's first element.
std::shared_ptr<WendrelArray> ArrayOf(int32_t handle) {
  // Handles of later elements are refused. The handle of element 2 still reads and edits that
  // Wendrel, but it cannot free or resize the array it sits in.
  WendrelRef *ref = RefOf(handle);
  return ref && ref->index == 0 ? ref->array : nullptr;
}

// A Wendrel argument: null for 0 and for any handle that names none.
Wendrel *WendrelArg(int n, int k) { return dnl_WendrelOf(Int(n, k)); }

// A callback that does nothing. WendrelToRec passes it when its tenth argument is not 0, and a
// null pointer otherwise.
void NoMove(int32_t, double, double, double) {}

// A text argument of at most 80 characters.
struct Text80 {
  // 80 characters and the terminator; zeroed, so it reads as an empty string until it is filled.
  char text[81] = {};
};

// The corners of the Wendrel's extents into P1 and P2.
void ExtentsToPoints(const Wendrel *w) {
  dnl_SetPointRegister(1, w->extents.xmin, w->extents.ymin);
  dnl_SetPointRegister(2, w->extents.xmax, w->extents.ymax);
}

// ComputeWendrelRec's steps 3 to 5 on the Wendrel: stations into D1 and D2, the extension,
// the extents into P1 and P2.
void StationAndExtend(int32_t record, Wendrel *w, double extension) {
  int32_t error = 0;
  double begin = 0, end = 0;
  polyrec_StationWendrel(record, w, &error, &begin, &end);
  // An extension of 0.1 or less is ignored, and so is any extension when stationing failed. The
  // call gets both stations by address, so the registers are filled only after it.
  if (!error && extension > 0.1)
    WDRL_ExtendWendrel(w, extension, &begin, &end);
  DnlHostRegisters &r = dnl_Registers();
  r.d[1] = begin;
  r.d[2] = end;
  // Read last, so that P1 and P2 show the extents as they are after the extension.
  ExtentsToPoints(w);
}

void NewWendrel(int n) {
  dnl_CheckArgCount(n, 0);
  dnl_ReturnInt(n, dnl_NewWendrel());
}

// Frees the whole array that the handle heads. The handle of a later element or of a lent array is
// left alone, and the result is 0 either way.
void DeleteWendrel(int n) {
  dnl_CheckArgCount(n, 1);
  dnl_FreeWendrelArray(Int(n, 1));
  dnl_ReturnInt(n, 0);
}

// The whole array goes, whatever the count says, so that no element is left behind.
void DeleteWendrels(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t handle = Int(n, 1);
  // Read as an argument, but the value is not used.
  Int(n, 2);
  dnl_FreeWendrelArray(handle);
  dnl_ReturnInt(n, 0);
}

// Takes a list handle, not an element handle. Release also frees the list handle itself, and a
// handle of another kind does nothing.
void DeleteWendrelArray(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t handle = Int(n, 1);
  if (auto *held = dnl_HandleGetAs<std::shared_ptr<WendrelArray>>(handle,
                                                                  DnlHandleKind::kWendrelList))
    Release(*held);
  dnl_ReturnInt(n, 0);
}

// A new one-element array holding a copy of the Wendrel; 0 on failure.
int32_t CopyOf(const Wendrel *source) {
  if (!source)
    return 0;
  const int32_t h = dnl_NewWendrel();
  Wendrel *copy = dnl_WendrelOf(h);
  if (!copy)
    return 0;
  int error = 0;
  WDRL_CopyWendrel(copy, source, &error);
  if (error) {
    // The half-made copy is dropped through its handle, which frees the block and the handle
    // together.
    dnl_FreeWendrelArray(h);
    return 0;
  }
  return h;
}

void CopyWendrel(int n) {
  dnl_CheckArgCount(n, 1);
  dnl_ReturnInt(n, CopyOf(WendrelArg(n, 1)));
}

// Gives an independent copy that the script has to free itself. Elements count from 0: in a list
// of three, 0 to 2 are valid and 3 gives 0.
void GetWendrelFromArray(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t list = Int(n, 1);
  const int k = Int(n, 2);
  int count = 0;
  Wendrel *array = dnl_WendrelListOf(list, &count);
  dnl_ReturnInt(n, array && k >= 0 && k < count ? CopyOf(&array[k]) : 0);
}

// Gives a handle to the element itself, not a copy, so edits through it change the array. It needs
// the first element's handle and ends when the array is released.
void GetWendrelHandle(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t handle = Int(n, 1);
  const int k = Int(n, 2);
  std::shared_ptr<WendrelArray> array = ArrayOf(handle);
  dnl_ReturnInt(n, array ? ElementHandle(array, k) : 0);
}

void ComputeWendrelRec(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t record = Int(n, 1);
  const double extension = Number(n, 2);
  const int32_t h = dnl_NewWendrel();
  Wendrel *w = dnl_WendrelOf(h);
  if (!w) {
    dnl_ReturnInt(n, 0);
    return;
  }
  // When dnl_GuardRecord says no, the Wendrel stays as it was made and still goes through the
  // stationing step; only a failed conversion gives 0.
  if (dnl_GuardRecord(record)) {
    int32_t error = 0;
    polyrec_WendrelFromRec(record, w, &error);
    if (error) {
      dnl_FreeWendrelArray(h);
      dnl_ReturnInt(n, 0);
      return;
    }
  }
  StationAndExtend(record, w, extension);
  dnl_ReturnInt(n, h);
}

void ComputePolyArray(int n) {
  dnl_CheckArgCount(n, 0);
  int count = 0;
  Wendrel *array = nullptr;
  int32_t error = 0;
  polyrec_SelectedWendrels(&count, &array, &error);
  const int32_t h = dnl_AdoptWendrels(array, count); // frees the array when it fails
  // Keeps the result in step with I1: no handle means a count of 0.
  if (!h)
    count = 0;
  dnl_Registers().i[1] = h;
  dnl_ReturnInt(n, count);
}

void WendrelToRec(int n) {
  // Checks against the nearer limit: 7 arguments are checked against 9, and 13 against 11.
  if (n < 9 || n > 11)
    dnl_CheckArgCount(n, n < 9 ? 9 : 11);
  // Indexed from 1 like the arguments. Arguments 10 and 11 stay 0 when they are left out, which
  // means no callback and a last value of 0.
  int32_t a[12] = {};
  for (int k = 1; k <= n; ++k)
    a[k] = Int(n, k);
  Wendrel *w = dnl_WendrelOf(a[1]);
  DnlHostRegisters &r = dnl_Registers();
  view_SetCurrent(a[2]);
  int32_t made = 0, error = 0;
  if (w) {
    // The conversion gets a copy, so whatever it does to its input, the script's Wendrel stays
    // unchanged.
    Wendrel copy;
    WDRL_InitializeWendrel(&copy);
    int e = 0;
    WDRL_CopyWendrel(&copy, w, &e);
    error = e;
    if (!e)
      made = polyrec_WendrelToRec(a[3], a[10] ? NoMove : nullptr, a[4], a[5], a[11], &copy,
                                  a[6], a[7], a[8], a[9], &error);
    WDRL_DeleteWendrel(&copy);
  }
  // A handle that names no Wendrel leaves both the error and the result at 0, so a result of 0
  // with I1 at 0 tells that case from a reported error.
  r.i[1] = error;
  dnl_ReturnInt(n, made);
}

// Works on the script's Wendrel in place and returns the handle it was given, even one that names
// nothing; in that case the registers keep their old values.
void StationWendrel(int n) {
  dnl_CheckArgCount(n, 3);
  const int32_t record = Int(n, 1);
  const int32_t handle = Int(n, 2);
  const double extension = Number(n, 3);
  if (Wendrel *w = dnl_WendrelOf(handle))
    StationAndExtend(record, w, extension);
  dnl_ReturnInt(n, handle);
}

void GetHeaderWendrel(int n) {
  dnl_CheckArgCount(n, 1);
  if (const Wendrel *w = WendrelArg(n, 1)) {
    int32_t index = 0, count = 0, color = 0, linetype = 0, fill = 0;
    uint32_t mod = 0;
    double definition = 0;
    GEO_Rect e{};
    WDRL_GetHeaderWendrel(w, &index, &definition, &count, &color, &linetype, &fill, &mod, &e);
    DnlHostRegisters &r = dnl_Registers();
    // I1 gets the definition cut to an integer and D5 the full value: 12.7 gives 12 and 12.7.
    r.i[1] = static_cast<int32_t>(definition);
    r.i[2] = index;
    r.i[3] = count;
    r.i[4] = color;
    r.i[5] = linetype;
    r.d[1] = e.xmin;
    r.d[2] = e.ymin;
    r.d[3] = e.xmax;
    r.d[4] = e.ymax;
    r.d[5] = definition;
  }
  dnl_ReturnInt(n, 0);
}

// An integer read without a kind check: an integer as it is, a double cut, anything else 0.
int32_t LooseInt(int n, int k) {
  const DnlCell &c = Arg(n, k);
  if (c.tag == kDnlInteger)
    return c.v.i;
  // The bound keeps the cast within range, and NaN fails the finite test. So -7.9 gives -7, while
  // 3e9 gives 0.
  if (c.tag == kDnlDouble && std::isfinite(c.v.d) && std::fabs(c.v.d) < 2147483647.0)
    return static_cast<int32_t>(c.v.d);
  return 0;
}

void PutHeaderWendrel(int n) {
  dnl_CheckArgCount(n, 6);
  Wendrel *w = WendrelArg(n, 1);
  const double definition = Number(n, 2);
  const int32_t index = LooseInt(n, 3), modified = LooseInt(n, 4);
  const int32_t attr1 = LooseInt(n, 5), attr2 = LooseInt(n, 6);
  if (w) {
    int error = 0;
    // The library takes the index before the definition, the reverse of the script's order. Any
    // positive modified value becomes 1, zero or less becomes 0, and the error is not reported to
    // the script.
    WDRL_PutHeaderWendrel(w, index, definition, static_cast<int16_t>(attr1),
                          static_cast<int16_t>(attr2), -1, modified > 0 ? 1u : 0u, &error);
  }
  dnl_ReturnInt(n, 0);
}

void WendrelHead(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t handle = Int(n, 1);
  DnlHostRegisters &r = dnl_Registers();
  // Cleared first, so a bad handle gives 0 and not the handles of an earlier call. P1 and P2 are
  // not cleared.
  r.i[1] = r.i[2] = 0;
  if (const Wendrel *w = dnl_WendrelOf(handle)) {
    r.i[1] = dnl_NodeHandle(handle, w->first);
    r.i[2] = dnl_NodeHandle(handle, w->last);
    ExtentsToPoints(w);
  }
  dnl_ReturnInt(n, 0);
}

void WendrelNodeRow(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t handle = Int(n, 1);
  DnlHostRegisters &r = dnl_Registers();
  r.i[1] = r.i[2] = 0;
  const auto *ref = dnl_HandleGetAs<NodeRef>(handle, DnlHandleKind::kWendrelNode);
  // A node handle does not pass through RefOf, so the lease and the element's position are checked
  // here.
  if (ref && ref->array->Live() && ref->index < ref->array->count) {
    const WendrelNode *node = ref->node;
    // Neighbours are named under the element's own handle, so they share its node map. A walk
    // along prev or next ends with 0, because dnl_NodeHandle gives 0 for a null node.
    const int32_t owner = ref->array->elements[static_cast<size_t>(ref->index)];
    r.i[1] = dnl_NodeHandle(owner, node->prev);
    r.i[2] = dnl_NodeHandle(owner, node->next);
    r.i[3] = node->index;
    // The class bits keep their place in the flags word, while the direction bits below are
    // shifted down.
    r.i[4] = static_cast<int32_t>(node->flags & WDRL_FLAG_CLASS_MASK);
    r.i[5] = static_cast<int32_t>((node->flags & WDRL_FLAG_DIRECTION_MASK) >>
                                  WDRL_FLAG_DIRECTION_SHIFT);
    r.i[6] = node->flags & WDRL_FLAG_VISIBLE ? 1 : 0;
    r.i[7] = node->flags & WDRL_FLAG_BREAK ? 1 : 0;
    r.i[8] = static_cast<int32_t>(node->code);
    dnl_SetPointRegister(1, node->point.x, node->point.y, node->point.z);
    r.d[1] = node->station;
    // Text that does not fit the register with its terminator is given as an empty string, not cut
    // short.
    const bool fits = node->text && std::strlen(node->text) < sizeof r.s[1];
    dnl_SetRegisterString(1, fits ? node->text : "");
  }
  dnl_ReturnInt(n, 0);
}

void WendrelNodeAtIndex(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t handle = Int(n, 1);
  const int k = Int(n, 2);
  const Wendrel *w = dnl_WendrelOf(handle);
  dnl_ReturnInt(n, w ? dnl_NodeHandle(handle, WDRL_NodeAtCountWendrel(w, k)) : 0);
}

void InsertPointWendrel(int n) {
  // Ten arguments pass at once; eleven are checked against 11 and pass too. Fewer are checked
  // against 10, more against 11.
  if (n != 10)
    dnl_CheckArgCount(n, n < 10 ? 10 : 11);
  const GEO_Point3d p{Number(n, 1), Number(n, 2), Number(n, 3)};
  const int32_t handle = Int(n, 4), after = Int(n, 5);
  const int visible = Int(n, 6), a1 = Int(n, 7), a2 = Int(n, 8), a3 = Int(n, 9);
  const int32_t index = Int(n, 10);
  Text80 text;
  if (n == 11)
    String(n, 11, text.text, sizeof text.text);
  int32_t made = 0;
  if (Wendrel *w = dnl_WendrelOf(handle)) {
    int error = 0;
    // An after handle of 0, or one that belongs to another Wendrel, reaches the library as a null
    // node. A left-out text is passed as null, which differs from an empty text given as the
    // eleventh argument.
    WendrelNode *node = WDRL_InsertPointWendrel(w, dnl_NodeOf(after, handle), &p, visible, a1,
                                                a2, a3, index, n == 11 ? text.text : nullptr,
                                                &error);
    made = error ? 0 : dnl_NodeHandle(handle, node);
  }
  dnl_ReturnInt(n, made);
}

void AddLineSegmentWendrel(int n) {
  dnl_CheckArgCount(n, 9);
  Wendrel *w = WendrelArg(n, 1);
  const int32_t i1 = Int(n, 2), i2 = Int(n, 3);
  const GEO_Point3d a{Number(n, 4), Number(n, 5), Number(n, 6)};
  const GEO_Point3d b{Number(n, 7), Number(n, 8), Number(n, 9)};
  // Starts as a failure, so a handle that names no Wendrel returns 1. Here 0 means success, the
  // reverse of InsertLineWendrel.
  int error = 1;
  if (w) {
    error = 0;
    WDRL_AddLineSegmentWendrel(w, i1, i2, &a, &b, &error);
  }
  dnl_ReturnInt(n, error ? 1 : 0);
}

void InsertLineWendrel(int n) {
  dnl_CheckArgCount(n, 12);
  const GEO_Point3d v{Number(n, 1), Number(n, 2), Number(n, 3)};
  const int32_t handle = Int(n, 4), after = Int(n, 5);
  const int mode = Int(n, 6), visible = Int(n, 7);
  const int a1 = Int(n, 8), a2 = Int(n, 9), a3 = Int(n, 10);
  const int32_t index = Int(n, 11);
  Text80 text;
  String(n, 12, text.text, sizeof text.text);
  int32_t made = 0;
  if (Wendrel *w = dnl_WendrelOf(handle)) {
    int error = 0;
    WendrelNode *node = WDRL_InsertLineWendrel(mode, w, dnl_NodeOf(after, handle), &v, visible,
                                               a1, a2, a3, index, text.text, &error);
    made = error ? 0 : dnl_NodeHandle(handle, node);
  }
  // The new node's handle goes into I1, and the result only tells success (1) from failure (0).
  dnl_Registers().i[1] = made;
  dnl_ReturnInt(n, made ? 1 : 0);
}

void AddArcWendrel(int n) {
  dnl_CheckArgCount(n, 11);
  Wendrel *w = WendrelArg(n, 1);
  const int direction = Int(n, 2);
  const int32_t i1 = Int(n, 3), k = Int(n, 4), i2 = Int(n, 5);
  const GEO_Point3d s{Number(n, 6), Number(n, 7), WDRL_NO_ELEVATION};
  const GEO_Point3d c{Number(n, 8), Number(n, 9), WDRL_NO_ELEVATION};
  const GEO_Point3d e{Number(n, 10), Number(n, 11), WDRL_NO_ELEVATION};
  // Measured from start to centre only: start (3, 4) and centre (0, 0) give 5. The end point plays
  // no part in it.
  const double radius = std::hypot(s.x - c.x, s.y - c.y);
  int error = 1;
  if (w) {
    error = 0;
    WDRL_AddArcSegmentWendrel(w, direction, i1, k, i2, &s, &c, &e, &radius, &error);
  }
  dnl_ReturnInt(n, error ? 1 : 0);
}

void DeletePointWendrel(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t handle = Int(n, 1);
  const int32_t node = Int(n, 2);
  Wendrel *w = dnl_WendrelOf(handle);
  WendrelNode *target = dnl_NodeOf(node, handle);
  int result = 0;
  if (w && target) {
    // The node was looked up before this step, because retiring also frees its handle. All node
    // handles of this element end here, not just the deleted one, so a script must fetch the ones
    // it still needs again.
    dnl_RetireNodes(handle);
    result = WDRL_DeletePointWendrel(w, target);
  }
  dnl_ReturnInt(n, result);
}

void GetSegmentInfo(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t handle = Int(n, 1);
  const int32_t nodeHandle = Int(n, 2);
  const Wendrel *w = dnl_WendrelOf(handle);
  const WendrelNode *node = dnl_NodeOf(nodeHandle, handle);
  // Failure returns 1 and leaves the registers as they were.
  if (!w || !node) {
    dnl_ReturnInt(n, 1);
    return;
  }
  WendrelSegment s{};
  WDRL_GetSegmentWendrel(w, node, &s);
  int codes[3] = {};
  WDRL_ClassifySegmentWendrel(w, node, &codes[0], &codes[1], &codes[2]);
  DnlHostRegisters &r = dnl_Registers();
  r.i[1] = codes[0];
  r.i[2] = codes[1];
  r.i[3] = codes[2];
  r.i[4] = s.visible;
  r.i[5] = s.segmentClass;
  r.i[6] = s.direction;
  dnl_SetPointRegister(1, s.start.x, s.start.y, s.start.z);
  dnl_SetPointRegister(2, s.end.x, s.end.y, s.end.z);
  dnl_SetPointRegister(0, s.curvePoint.x, s.curvePoint.y, s.curvePoint.z);
  r.i[7] = s.startIndex;
  r.i[8] = s.endIndex;
  r.i[12] = static_cast<int32_t>(s.startCode);
  r.i[13] = static_cast<int32_t>(s.endCode);
  const bool curved = node->curve != nullptr;
  // Without a curve, I9 is -1 and I14 is 0, whatever the segment structure holds.
  r.i[9] = curved ? s.curveId : -1;
  r.i[14] = curved ? static_cast<int32_t>(s.curveSpare) : 0;
  r.i[10] = s.controlCount;
  r.d[2] = s.value1;
  r.d[3] = s.value2;
  r.d[1] = s.length;
  r.d[4] = s.startStation;
  r.d[5] = s.endStation;
  // Scaled down by 100, with the whole part going to I11: 1250 gives 12.5 in D6 and 12 in I11.
  r.d[6] = s.curveDefinition / 100.0;
  r.i[11] = static_cast<int32_t>(r.d[6]);
  dnl_ReturnInt(n, 0);
}

// Pairs the name in each row with its function. WendrelNode is served by WendrelNodeRow, since
// WendrelNode is already the node type in this code.
constexpr DnlBuiltinRow kRows[] = {
    dnl_Row("NewWendrel", NewWendrel),
    dnl_Row("DeleteWendrel", DeleteWendrel),
    dnl_Row("DeleteWendrels", DeleteWendrels),
    dnl_Row("DeleteWendrelArray", DeleteWendrelArray),
    dnl_Row("CopyWendrel", CopyWendrel),
    dnl_Row("GetWendrelFromArray", GetWendrelFromArray),
    dnl_Row("GetWendrelHandle", GetWendrelHandle),
    dnl_Row("ComputeWendrelRec", ComputeWendrelRec),
    dnl_Row("ComputePolyArray", ComputePolyArray),
    dnl_Row("WendrelToRec", WendrelToRec),
    dnl_Row("StationWendrel", StationWendrel),
    dnl_Row("GetHeaderWendrel", GetHeaderWendrel),
    dnl_Row("PutHeaderWendrel", PutHeaderWendrel),
    dnl_Row("WendrelHead", WendrelHead),
    dnl_Row("WendrelNode", WendrelNodeRow),
    dnl_Row("WendrelNodeAtIndex", WendrelNodeAtIndex),
    dnl_Row("InsertPointWendrel", InsertPointWendrel),
    dnl_Row("AddLineSegmentWendrel", AddLineSegmentWendrel),
    dnl_Row("InsertLineWendrel", InsertLineWendrel),
    dnl_Row("AddArcWendrel", AddArcWendrel),
    dnl_Row("DeletePointWendrel", DeletePointWendrel),
    dnl_Row("GetSegmentInfo", GetSegmentInfo),
};

} // namespace

// The address is worked out anew on each call, so it follows a block that has moved. Keep the
// handle, not the pointer, across anything that resizes or frees the array.
Wendrel *dnl_WendrelOf(int32_t handle) {
  WendrelRef *ref = RefOf(handle);
  if (!ref || !ref->array->data || ref->index >= ref->array->count)
    return nullptr;
  return &ref->array->data[ref->index];
}

// Grows an empty array to one element, so each new Wendrel is an array of its own and its handle
// can free it.
int32_t dnl_NewWendrel() {
  Wendrel *array = nullptr;
  int count = 0, error = 0;
  WDRL_ReallocWendrels(1, &array, &count, &error);
  if (error || !array)
    return 0;
  return dnl_AdoptWendrels(array, count);
}

// Lent arrays are refused here; they end through dnl_RevokeLent or dnl_ResetLent.
void dnl_FreeWendrelArray(int32_t handle) {
  if (std::shared_ptr<WendrelArray> array = ArrayOf(handle); array && !array->lent)
    Release(array);
}

int32_t dnl_AdoptWendrels(Wendrel *array, int count) {
  std::shared_ptr<WendrelArray> a = Adopt(array, count);
  if (!a)
    return 0;
  const int32_t h = ElementHandle(a, 0);
  // Without a handle nobody could reach the array, so it is freed at once. The block is taken over
  // whatever the result.
  if (!h)
    Release(a);
  return h;
}

int32_t dnl_AdoptWendrelList(Wendrel *array, int count) {
  std::shared_ptr<WendrelArray> a = Adopt(array, count);
  if (!a)
    return 0;
  std::shared_ptr<std::shared_ptr<WendrelArray>> held;
  try {
    held = std::make_shared<std::shared_ptr<WendrelArray>>(a);
  } catch (const std::bad_alloc &) {
    // The local pointer is then the only owner, so leaving the function destroys the array and
    // frees the block.
    return 0;
  }
  // The array notes the number of its list handle so that Release can free that handle as well.
  a->list = dnl_HandleAdd(DnlHandleKind::kWendrelList, std::move(held));
  return a->list;
}

Wendrel *dnl_WendrelListOf(int32_t handle, int *count) {
  auto *held = dnl_HandleGetAs<std::shared_ptr<WendrelArray>>(handle, DnlHandleKind::kWendrelList);
  if (count)
    *count = held ? (*held)->count : 0;
  return held ? (*held)->data : nullptr;
}

// For callers that work on a whole array: only the first element's handle is accepted, and an
// empty array gives null and a count of 0.
Wendrel *dnl_WendrelArrayOf(int32_t handle, int *count) {
  const std::shared_ptr<WendrelArray> array = ArrayOf(handle);
  const bool held = array && array->data && array->count > 0;
  if (count)
    *count = held ? array->count : 0;
  return held ? array->data : nullptr;
}

int32_t dnl_NodeHandle(int32_t wendrel, const WendrelNode *node) {
  WendrelRef *ref = RefOf(wendrel);
  if (!node || !ref || ref->index >= ref->array->count)
    return 0;
  auto &held = ref->array->nodes[static_cast<size_t>(ref->index)];
  if (auto found = held.find(node); found != held.end())
    return found->second;
  std::shared_ptr<NodeRef> made;
  try {
    // The const is dropped because dnl_NodeOf hands the node to calls that edit it.
    made = std::make_shared<NodeRef>(NodeRef{ref->array, ref->index, const_cast<WendrelNode *>(node)});
    const int32_t h = dnl_HandleAdd(DnlHandleKind::kWendrelNode, std::move(made));
    if (h)
      held.emplace(node, h);
    return h;
  } catch (const std::bad_alloc &) {
    return 0;
  }
}

WendrelNode *dnl_NodeOf(int32_t handle, int32_t wendrel) {
  const auto *node = dnl_HandleGetAs<NodeRef>(handle, DnlHandleKind::kWendrelNode);
  const WendrelRef *ref = RefOf(wendrel);
  // Both handles must name the same element of the same array. A node of element 0 given with the
  // handle of element 1 yields null, so the library never gets a node from another Wendrel through
  // here.
  if (!node || !ref || node->array != ref->array || node->index != ref->index ||
      ref->index >= ref->array->count)
    return nullptr;
  return node->node;
}

void dnl_RetireNodes(int32_t wendrel) {
  if (WendrelRef *ref = RefOf(wendrel))
    RetireElementNodes(*ref->array, static_cast<size_t>(ref->index));
}

// Gives out the addresses of the array's own pointer and count, so a library call can replace the
// block in place. Node handles are retired up front because their nodes may not survive. Call
// dnl_EndWendrelArrayEdit afterwards to fit the handle slots to the new count; on null, count is
// not set.
Wendrel **dnl_BeginWendrelArrayEdit(int32_t handle, int **count) {
  std::shared_ptr<WendrelArray> array = ArrayOf(handle);
  if (!array || array->lent)
    return nullptr;
  RetireAllNodes(*array);
  *count = &array->count;
  return &array->data;
}

void dnl_EndWendrelArrayEdit(int32_t handle) {
  if (std::shared_ptr<WendrelArray> array = ArrayOf(handle); array && !array->lent)
    Resized(*array);
}

int32_t dnl_LendWendrels(Wendrel *data, int count, const std::shared_ptr<void> &lease,
                         int element) {
  if (!data || count < 1 || !lease || element < 0 || element >= count)
    return 0;
  // Lending the same block again gives the same handles. The lease is checked as well as the
  // address, because a new owner can sit where a dead one was.
  for (const std::shared_ptr<WendrelArray> &a : g_lent)
    if (a->owner == lease.get() && a->Live() && a->data == data && a->count == count)
      return ElementHandle(a, element);
  std::shared_ptr<WendrelArray> array;
  try {
    array = std::make_shared<WendrelArray>();
    array->elements.assign(static_cast<size_t>(count), 0);
    array->nodes.resize(static_cast<size_t>(count));
    // Done while memory can still run out. The object has no block yet, so a failure here leaves
    // the owner's data untouched.
    g_lent.push_back(array);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  array->lent = true;
  array->owner = lease.get();
  array->lease = lease;
  array->data = data;
  array->count = count;
  return ElementHandle(array, element);
}

void dnl_RevokeLent(const void *owner) {
  std::vector<std::shared_ptr<WendrelArray>> gone;
  for (size_t k = 0; k < g_lent.size();) {
    // Arrays whose lease has run out are swept up too, whoever owned them.
    if (g_lent[k]->owner == owner || !g_lent[k]->Live()) {
      gone.push_back(std::move(g_lent[k]));
      // The next entry slides into position k, so k moves on only when nothing was erased.
      g_lent.erase(g_lent.begin() + static_cast<std::ptrdiff_t>(k));
    } else {
      ++k;
    }
  }
  // Released after the walk, so g_lent is already in its final state when the handles are freed.
  for (const std::shared_ptr<WendrelArray> &a : gone)
    Release(a);
}

DnlBuiltinTable dnl_WendrelRecordRows() { return kRows; }

void dnl_ResetLent() {
  std::vector<std::shared_ptr<WendrelArray>> gone;
  // Empties the list before any array is released.
  gone.swap(g_lent);
  for (const std::shared_ptr<WendrelArray> &a : gone)
    Release(a);
}
