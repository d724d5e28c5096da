// Block, hatch, dynaview and value-label builtins of the database table. Positions given and
// returned are layer coordinates.
#include <algorithm>
#include <cctype>
#include <string>

#include "core/records/dynaview.h"
#include "core/records/layer.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/undo.h"
#include "drafting/blocks.h"
#include "drafting/hatch.h"
#include "drafting/label_draft.h"
#include "core/records/views.h"
#include "drafting/hatch_fill.h"
#include "edit/edit_lines.h"
#include "macro/builtins/dnl_db_rows.h"
#include "macro/builtins/dnl_table.h"
#include "macro/builtins/dnl_wendrels.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;
using namespace corvex;

// A record without a body counts as not being a dynaview.
bool IsDynaview(int32_t record) {
  RecordBody *b = rec_GetBody(record);
  return b && b->Type() == DYNAVIEW;
}

// The numbers from argument k on.
template <int Count> void Numbers(int n, int k, double (&out)[Count]) {
  // The size of the array decides how many arguments are read: a three-element array with k = 8
  // takes arguments 8, 9 and 10.
  for (int i = 0; i < Count; ++i)
    out[i] = Number(n, k + i);
}

// The arguments both hatch rows begin with: pattern, view, x0, y0, dx, dy, angle, scale, layer.
struct HatchArgs {
  char pattern[256];
  // Arguments 3 to 8 in their order: x0, y0, dx, dy, angle, scale.
  double v[6];
  int layer;
};

// Reads them and makes the view current; true when the layer passes the guard.
bool ReadHatchArgs(int n, HatchArgs &a) {
  String(n, 1, a.pattern, sizeof a.pattern);
  const int view = Int(n, 2);
  Numbers(n, 3, a.v);
  a.layer = Int(n, 9);
  // The view is switched before the layer is checked, so it stays switched even when the layer is
  // refused.
  view_SetCurrent(view);
  return dnl_GuardLayer(a.layer) != 0;
}

} // namespace

// view, layer, name, f29, f30, f31, value, x, y, z, d1..d6.
void dnl_NewBlock(int n) {
  // Inserts a block and returns its record, or 0 when the layer is refused or the insert fails.
  // All arguments are read before anything is changed.
  dnl_CheckArgCount(n, 16);
  const int view = Int(n, 1), layer = Int(n, 2);
  char name[256];
  String(n, 3, name, sizeof name);
  const int f29 = Int(n, 4), f30 = Int(n, 5), f31 = Int(n, 6);
  const int32_t value = Int(n, 7);
  double xyz[3], more[6];
  Numbers(n, 8, xyz);
  Numbers(n, 11, more);
  view_SetCurrent(view);
  int32_t record = 0;
  if (dnl_GuardLayer(layer)) {
    // The given position is in layer coordinates and the insert takes world coordinates. Only x
    // and y are converted; z goes through as given.
    layer_Xy2World(layer, view, &xyz[0], &xyz[1]);
    int32_t error = 0;
    record = blocks_NewBlockInsert(name, layer, f29, f30, f31, value, xyz[0], xyz[1], xyz[2], more,
                                   &error);
    // A set error and a negative record both mean failure, and the macro sees 0 for either.
    if (error || record < 0)
      record = 0;
  }
  dnl_ReturnInt(n, record);
}

void dnl_GetBlock(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t record = Int(n, 1);
  // Emptied before the guard, so a refused record does not leave the name of an earlier block.
  dnl_SetRegisterString(1, "");
  if (!dnl_GuardRecordNodes(record, BLOCK, 0)) {
    dnl_ReturnInt(n, 0);
    return;
  }
  char name[blocks::kNameLen] = {};
  int32_t flags[4] = {}, value = 0;
  double x = 0, y = 0, z = 0, more[6] = {};
  blocks_GetBlockInsert(record, name, flags, &value, &x, &y, &z, more);
  // Turns the stored world position back into layer coordinates, the reverse of the step in
  // dnl_NewBlock.
  dnl_RecordToLayer(record, &x, &y);
  DnlHostRegisters &r = dnl_Registers();
  dnl_SetRegisterString(1, name);
  // The flags are not in array order: integers 1 to 3 hold f29 to f31 and integer 5 holds f28,
  // which is flags[0]. Integer 4 between them is the value.
  r.i[1] = flags[1];
  r.i[2] = flags[2];
  r.i[3] = flags[3];
  r.i[4] = value;
  r.i[5] = flags[0];
  r.x[1] = x;
  r.y[1] = y;
  r.z[1] = z;
  // The six further numbers are split: the first three go to point register 2, the last three to
  // doubles 1 to 3. dnl_ModifyBlock takes them back in one run, as arguments 11 to 16.
  r.x[2] = more[0];
  r.y[2] = more[1];
  r.z[2] = more[2];
  r.d[1] = more[3];
  r.d[2] = more[4];
  r.d[3] = more[5];
  dnl_ReturnInt(n, 1);
}

// rec, name, f28, f29, f30, f31, value, x, y, z, d1..d6.
void dnl_ModifyBlock(int n) {
  dnl_CheckArgCount(n, 16);
  const int32_t record = Int(n, 1);
  char name[256];
  String(n, 2, name, sizeof name);
  // f28 comes first here; dnl_NewBlock does not take it, so its flags start at f29.
  const int32_t flags[4] = {Int(n, 3), Int(n, 4), Int(n, 5), Int(n, 6)};
  const int32_t value = Int(n, 7);
  double xyz[3], more[6];
  Numbers(n, 8, xyz);
  Numbers(n, 11, more);
  if (!dnl_GuardRecordNodes(record, BLOCK, 0)) {
    dnl_ReturnInt(n, 0);
    return;
  }
  // Done after the guard, since the conversion depends on the record being a valid block.
  dnl_RecordToWorld(record, &xyz[0], &xyz[1]);
  // The undo copy has to be taken before the change, and after the guard so that a refused record
  // adds nothing to the undo data.
  undo_SaveBefore(record);
  int32_t error = 0;
  blocks_ModifyBlockInsert(record, name, flags, value, xyz[0], xyz[1], xyz[2], more, &error);
  dnl_ReturnInt(n, 1);
}

void dnl_ReadBlockFile(int n) {
  dnl_CheckArgCount(n, 3);
  char name[256];
  String(n, 1, name, sizeof name);
  const int reread = Int(n, 2), load = Int(n, 3);
  int32_t error = 0;
  dnl_ReturnInt(n, blocks_ReadBlockDefinition(name, reread, load, 1, nullptr, &error));
}

// view, name, description, toFile, x, y, z. The block writer replaces an existing file only
// once the new one is whole.
void dnl_WriteBlockFile(int n) {
  dnl_CheckArgCount(n, 7);
  const int view = Int(n, 1);
  char name[256], description[60];
  String(n, 2, name, sizeof name);
  String(n, 3, description, sizeof description);
  const int toFile = Int(n, 4);
  double xyz[3];
  Numbers(n, 5, xyz);
  view_SetCurrent(view);
  std::string cut(name);
  // The name is cut at the first .blk, so door.blk becomes door. The search is case-sensitive, and
  // a name without it is used whole.
  if (const size_t dot = cut.find(".blk"); dot != std::string::npos)
    cut.resize(dot);
  int32_t error = 0;
  const int done = blocks_CreateBlockDefinition(view, cut.c_str(), description, toFile, xyz[0],
                                                xyz[1], xyz[2], &error);
  // The result is 0 for success and 1 for failure, the opposite sense of dnl_ModifyBlock. It needs
  // both a nonzero return and no error to count as success.
  dnl_ReturnInt(n, done && !error ? 0 : 1);
}

void dnl_SaveBlockFile(int n) {
  dnl_CheckArgCount(n, 2);
  const int def = Int(n, 1);
  char name[256];
  String(n, 2, name, sizeof name);
  // An unknown definition is refused before any path is built.
  if (!blocks_Definition(def)) {
    dnl_ReturnInt(n, 1);
    return;
  }
  // Without a name the path stays empty and is handed on that way. With one, FileName makes the
  // file name and WritePath the place to write it; a name that gives no file name ends with 1.
  std::string path;
  if (name[0]) {
    const std::string file = blocks::FileName(name);
    if (file.empty()) {
      dnl_ReturnInt(n, 1);
      return;
    }
    path = blocks::WritePath(file);
  }
  int32_t error = 0;
  // blocks_SaveBlockFile reports success as nonzero, which is turned round here so that 0 means
  // saved.
  dnl_ReturnInt(n, blocks_SaveBlockFile(def, 1, path.c_str(), nullptr, &error) ? 0 : 1);
}

void dnl_GetBlockInfo(int n) {
  dnl_CheckArgCount(n, 1);
  const int def = Int(n, 1);
  DnlHostRegisters &r = dnl_Registers();
  char name[blocks::kNameLen] = {}, description[blocks::kNameLen] = {};
  int32_t fromFile = 0, view = 0, counts[4] = {};
  double radius = 0;
  // The result doubles as the found flag: when it is 0, strings 1 and 2 are emptied so that no
  // earlier name remains.
  const int inside =
      blocks_GetBlockDefinitionInfo(def, name, description, &fromFile, &view, counts, &radius);
  dnl_SetRegisterString(1, inside ? name : "");
  dnl_SetRegisterString(2, inside ? description : "");
  r.i[1] = fromFile;
  r.i[2] = view;
  // The four counts go to integers 3 to 6, after the file flag and the view.
  for (int k = 0; k < 4; ++k)
    r.i[3 + k] = counts[k];
  r.d[1] = radius;
  dnl_ReturnInt(n, inside);
}

void dnl_ModBlockInfo(int n) {
  dnl_CheckArgCount(n, 5);
  const int def = Int(n, 1);
  char name[256], description[256];
  String(n, 2, name, sizeof name);
  String(n, 3, description, sizeof description);
  const int32_t fromFile = Int(n, 4), view = Int(n, 5);
  // The definition is checked first, because 1 is returned for any definition that exists.
  if (!blocks_Definition(def)) {
    dnl_ReturnInt(n, 0);
    return;
  }
  int32_t error = 0;
  blocks_ModBlockDefinitionInfo(def, name, description, fromFile, view, &error);
  dnl_ReturnInt(n, 1);
}

// ---- Hatches

void dnl_OpenHatchFile(int n) {
  dnl_CheckArgCount(n, 1);
  char file[256];
  String(n, 1, file, sizeof file);
  int32_t error = 0;
  dnl_ReturnInt(n, hatch_HatchPatternOpen(file, &error));
}

void dnl_HatchPatternString(int n) {
  dnl_CheckArgCount(n, 1);
  char name[17] = {};
  // The status goes to integer 1 because the return value is taken up by the pattern name.
  dnl_Registers().i[1] = hatch_HatchPatternString(Int(n, 1), name);
  dnl_ReturnString(n, name);
}

void dnl_CloseHatchFile(int n) {
  dnl_CheckArgCount(n, 0);
  hatch_HatchPatternClose();
  dnl_ReturnInt(n, 0);
}

// pattern, view, x0, y0, dx, dy, angle, scale, layer: the selected records' outlines filled.
void dnl_CreateHatch(int n) {
  dnl_CheckArgCount(n, 9);
  HatchArgs a;
  int32_t insert = 0;
  // A refused layer skips the hatch and returns 0.
  if (ReadHatchArgs(n, a)) {
    const double *v = a.v;
    int32_t error = 0;
    edit_Hatch(v[0], v[1], v[2], v[3], v[4], v[5], a.pattern, a.layer, &insert, &error);
    if (error || insert < 0)
      insert = 0;
  }
  dnl_ReturnInt(n, insert);
}

// The same arguments, then option, count and a Wendrel array: the array's first count
// Wendrels filled. A count past the array's end stops at its last Wendrel.
void dnl_CreateHatchFromPoly(int n) {
  dnl_CheckArgCount(n, 12);
  HatchArgs a;
  // The answer is kept and not acted on at once, so the option, the count and the array are still
  // read before anything is decided.
  const bool layerOk = ReadHatchArgs(n, a);
  const int option = Int(n, 10), count = Int(n, 11);
  int held = 0;
  // held receives the number of Wendrels in the array, and a null pointer means there is no such
  // array.
  Wendrel *boundaries = dnl_WendrelArrayOf(Int(n, 12), &held);
  int32_t insert = 0;
  if (layerOk && boundaries && count > 0) {
    const double *v = a.v;
    int32_t error = 0;
    // With a count of 10 and an array of 4, four are filled. A nonzero return, a set error or a
    // negative insert each make the result 0.
    if (edit_HatchFill(std::min(count, held), boundaries, v[0], v[1], v[2], v[3], v[4], v[5],
                       a.pattern, a.layer, option, &insert, &error) != 0 ||
        error || insert < 0)
      insert = 0;
  }
  dnl_ReturnInt(n, insert);
}

// ---- Dynaviews

// view, ref, layer, x, y, s1, s2, s3.
void dnl_NewDynaview(int n) {
  dnl_CheckArgCount(n, 8);
  const int view = Int(n, 1);
  const int32_t ref = Int(n, 2);
  const int layer = Int(n, 3);
  double v[5];
  // Arguments 4 to 8 become x, y, s1, s2 and s3; only the first two are positions and get
  // converted below.
  Numbers(n, 4, v);
  view_SetCurrent(view);
  int32_t record = 0;
  if (dnl_GuardLayer(layer)) {
    layer_Xy2World(layer, view, &v[0], &v[1]);
    int32_t error = 0;
    record = dynaview_New(ref, layer, v[0], v[1], v[2], v[3], v[4], &error);
    // Any error gives record 0, even if a record number was returned with it.
    if (error)
      record = 0;
  }
  dnl_ReturnInt(n, record);
}

void dnl_GetDynaview(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t record = Int(n, 1);
  if (!dnl_GuardRecordNodes(record, DYNAVIEW, 0)) {
    dnl_ReturnInt(n, 0);
    return;
  }
  int32_t ref = 0;
  double x = 0, y = 0, s1 = 0, s2 = 0, s3 = 0;
  dynaview_Get(record, &ref, &x, &y, &s1, &s2, &s3);
  dnl_RecordToLayer(record, &x, &y);
  DnlHostRegisters &r = dnl_Registers();
  r.i[1] = ref;
  r.x[1] = x;
  r.y[1] = y;
  // The three s values are spread over z1, double 1 and double 2, while dnl_ModifyDynaview expects
  // them together as arguments 5 to 7.
  r.z[1] = s1;
  r.d[1] = s2;
  r.d[2] = s3;
  // The cast holds because the guard above has already checked that the record is a dynaview.
  const auto *d = static_cast<const DynaviewBody *>(rec_GetBody(record));
  // The corners are copied because the conversion works in place and must not alter the stored
  // box. Each pair is a point of its own and is converted separately, ending in point registers 2
  // and 3.
  double corners[4] = {d->box[0], d->box[1], d->box[2], d->box[3]};
  dnl_RecordToLayer(record, &corners[0], &corners[1]);
  dnl_RecordToLayer(record, &corners[2], &corners[3]);
  r.x[2] = corners[0];
  r.y[2] = corners[1];
  r.x[3] = corners[2];
  r.y[3] = corners[3];
  dnl_ReturnInt(n, 1);
}

// rec, ref, x, y, s1, s2, s3.
void dnl_ModifyDynaview(int n) {
  dnl_CheckArgCount(n, 7);
  const int32_t record = Int(n, 1), ref = Int(n, 2);
  double v[5];
  Numbers(n, 3, v);
  if (!dnl_GuardRecordNodes(record, DYNAVIEW, 0)) {
    dnl_ReturnInt(n, 0);
    return;
  }
  // A modified position comes in layer coordinates, as dnl_GetDynaview returns it, so it has to go
  // back to world coordinates before it is stored.
  dnl_RecordToWorld(record, &v[0], &v[1]);
  dnl_ReturnInt(n, dynaview_Modify(record, ref, v[0], v[1], v[2], v[3], v[4]));
}

void dnl_SetDynaviewVef(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t record = Int(n, 1);
  const double vef = Number(n, 2);
  // A record that is not a dynaview gives 0 and is left unchanged.
  dnl_ReturnInt(n, IsDynaview(record) ? dynaview_SetVef(record, vef) : 0);
}

void dnl_GetDynaviewVef(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t record = Int(n, 1);
  double vef = 0;
  const int found = IsDynaview(record) ? dynaview_GetVef(record, &vef) : 0;
  // The found flag tells a stored value of 0 from a value that could not be read, since both
  // return 0.
  dnl_Registers().i[1] = found;
  dnl_ReturnDouble(n, found ? vef : 0.0);
}

void dnl_SetDynaviewLayerList(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t record = Int(n, 1), list = Int(n, 2);
  dnl_ReturnInt(n, IsDynaview(record) ? dynaview_SetLayerList(record, list) : 0);
}

void dnl_GetDynaviewLayerList(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t record = Int(n, 1);
  // -1 stands for no list read, and integer 1 carries the found flag as in dnl_GetDynaviewVef.
  int32_t list = -1;
  const int found = IsDynaview(record) ? dynaview_GetLayerList(record, &list) : 0;
  dnl_Registers().i[1] = found;
  dnl_ReturnInt(n, found ? list : -1);
}

// ---- Value labels

// fromLayer, x, y, t1, t2, showStation, side, t3, t4, showValue, leader, layer, style.
void dnl_LabelValPoint(int n) {
  dnl_CheckArgCount(n, 13);
  const int fromLayer = Int(n, 1);
  const double x = Number(n, 2), y = Number(n, 3);
  char t1[40], t2[40], t3[40], t4[40];
  String(n, 4, t1, sizeof t1);
  String(n, 5, t2, sizeof t2);
  const int showStation = Int(n, 6), side = Int(n, 7);
  String(n, 8, t3, sizeof t3);
  String(n, 9, t4, sizeof t4);
  const int showValue = Int(n, 10), leader = Int(n, 11), layer = Int(n, 12), style = Int(n, 13);
  if (!dnl_GuardLayer(layer)) {
    dnl_ReturnInt(n, leader);
    return;
  }
  constexpr int kFixedKind = 2;
  double width = 0;
  int32_t error = 0;
  // The point is passed on unconverted together with fromLayer, unlike in dnl_NewBlock, where the
  // position is converted before the call.
  int32_t record = label_ValueLabel(style, fromLayer, x, y, t1, t2, showStation, side, t3, t4,
                                    showValue, layer, kFixedKind, leader, &width, -1, -1, &error);
  // The width is stored even when the label failed, so a macro should look at the returned record
  // first.
  dnl_Registers().d[2] = width;
  // A failed label gives -1, whereas the block, hatch and dynaview creators above give 0.
  if (error)
    record = -1;
  dnl_ReturnInt(n, record);
}
