// Record-property builtins of the database table (layer, colour, symbol, group, attribute
// link, view and reference word), free group numbers, and the project's layers, layer lists
// and linetypes.
#include <algorithm>
#include <cctype>
#include <vector>

#include "core/file/dn_db.h"
#include "core/records/group.h"
#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/undo.h"
#include "macro/builtins/dnl_db_rows.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;
using namespace corvex;

// The two top bits of the link word are flags, and the reference number is read from the rest
// through kLinkNumberMask.
constexpr uint32_t kReferFlag31 = 0x80000000u;
constexpr uint32_t kReferFlag30 = 0x40000000u;

// One or two arguments (reported against 1): the record, and the new value when given.
bool GetOrSet(int n, int32_t *record, int32_t *value) {
  if (n < 1 || n > 2)
    dnl_CheckArgCount(n, 1);
  *record = Int(n, 1);
  // The value stays as the caller initialised it when only the record is given.
  if (n == 2)
    *value = Int(n, 2);
  return n == 2;
}

// The record's body after its before-image was saved.
RecordBody *Changing(int32_t record) {
  // The save has to come before the caller writes through the returned body, or undo would record
  // the new state.
  undo_SaveBefore(record);
  return rec_GetBody(record);
}

// A property read (one argument) or set (two): get's value, `failed` on a failed guard; set's
// result, the value as given on a failed guard.
template <typename Get, typename Set> void Property(int n, int32_t failed, Get get, Set set) {
  int32_t record = 0, value = 0;
  const bool setting = GetOrSet(n, &record, &value);
  // The guard stands before both callables, which is why they use the record's body without
  // testing it for null.
  if (!dnl_GuardRecord(record)) {
    dnl_ReturnInt(n, setting ? value : failed);
    return;
  }
  dnl_ReturnInt(n, setting ? set(record, value) : get(record));
}

// A header byte: the value as given is stored in it.
template <uint8_t RecordHeader::*Field> void HeaderByte(int n) {
  Property(
      n, 0, [](int32_t record) { return static_cast<int32_t>(rec_GetBody(record)->h.*Field); },
      [](int32_t record, int32_t value) {
        // Only the low 8 bits are stored while the full value is returned: setting 260 stores 4
        // and returns 260.
        Changing(record)->h.*Field = static_cast<uint8_t>(value);
        return value;
      });
}

// Tells which record types use the link word for a reference. Reading counts a dynaview among
// them, but writing does not, because dnl_ReferRec gives its arguments another meaning there.
bool HasReference(int type, bool dynaview) {
  return type == BL || type == PLINE || type == TEXT || type == SET || type == BLOCK ||
         (dynaview && type == DYNAVIEW);
}

std::string Upper(const char *text) {
  std::string s(text);
  for (char &ch : s)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

} // namespace

void dnl_LayerRec(int n) {
  int32_t record = 0, layer = 0;
  if (!GetOrSet(n, &record, &layer)) {
    // A failed read gives -1, so it can't be mistaken for layer 0.
    int l = -1;
    if (dnl_GuardRecord(record))
      rec_GetLayer(record, &l);
    dnl_ReturnInt(n, l);
    return;
  }
  // Both the layer and the record must pass before the undo image is taken, so a refused call
  // leaves nothing behind; the given layer is returned either way.
  if (dnl_GuardLayer(layer) && dnl_GuardRecord(record)) {
    undo_SaveBefore(record);
    rec_SetLayerUnlinking(record, layer);
  }
  dnl_ReturnInt(n, layer);
}

void dnl_ColorRec(int n) { HeaderByte<&RecordHeader::colour>(n); }
void dnl_SymbolRec(int n) { HeaderByte<&RecordHeader::linetype>(n); }

void dnl_GroupRec(int n) {
  Property(
      n, -1, [](int32_t record) { return static_cast<int32_t>(rec_GetBody(record)->h.group); },
      [](int32_t record, int32_t group) {
        // A group out of range becomes 0, and the result is the group really stored, unlike the
        // other property setters, which return the value as given.
        if (group < 0 || group > kMaxGroup)
          group = 0;
        Changing(record)->h.group = static_cast<uint16_t>(group);
        return group;
      });
}

void dnl_AttributeRec(int n) {
  Property(
      n, 0, [](int32_t record) { return dntype_GetAttrLink(rec_GetBody(record)); },
      [](int32_t record, int32_t attr) {
        RecordBody *b = Changing(record);
        int32_t error = 0;
        // A record without room for an attribute link gets that part first. rec_Modify hands back
        // the body to go on with, so the old pointer is replaced; if it fails nothing is linked,
        // yet attr is still returned.
        if (!b->HasAttrLink())
          b = rec_Modify(record, 3, 0, &error);
        if (b)
          dntype_SetAttrLink(b, attr);
        return attr;
      });
}

void dnl_ViewRec(int n) {
  Property(
      n, 0,
      [](int32_t record) {
        return static_cast<int32_t>((rec_GetFlags(record) & flag::kViewMask) >> flag::kViewShift);
      },
      [](int32_t record, int32_t view) {
        undo_SaveBefore(record);
        const RecordFlagWord f = rec_GetFlags(record);
        // Three bits hold the view, so 9 is stored as 1, although 9 is returned; the other flags
        // are kept.
        rec_SetFlags(record, static_cast<RecordFlagWord>((f & ~flag::kViewMask) |
                                                         ((view & 7) << flag::kViewShift)));
        return view;
      });
}

// (rec): the reference number, I1 and I2 its two flags; (rec, value [, flag]): a new word.
void dnl_ReferRec(int n) {
  if (n < 1 || n > 3)
    dnl_CheckArgCount(n, 1);
  const int32_t record = Int(n, 1);
  DnlHostRegisters &r = dnl_Registers();
  if (n == 1) {
    r.i[1] = r.i[2] = 0;
    int32_t number = 0;
    if (dnl_GuardRecord(record)) {
      const RecordBody *b = rec_GetBody(record);
      if (HasReference(b->Type(), true)) {
        // The flags are returned in place and not as 0 or 1: bit 31 reads as -2147483648 and bit
        // 30 as 1073741824, so macros should test for nonzero.
        r.i[1] = static_cast<int32_t>(b->h.link & kReferFlag31);
        r.i[2] = static_cast<int32_t>(b->h.link & kReferFlag30);
        number = static_cast<int32_t>(b->h.link & kLinkNumberMask);
      }
    }
    dnl_ReturnInt(n, number);
    return;
  }
  const int32_t value = Int(n, 2);
  const int32_t flag = n == 3 ? Int(n, 3) : 0;
  if (dnl_GuardRecord(record)) {
    const int type = rec_GetType(record);
    const uint32_t v = static_cast<uint32_t>(value);
    if (HasReference(type, false)) {
      RecordBody *b = Changing(record);
      // With two arguments both flags of the old word survive; with three only bit 31 does, and
      // bit 30 follows the flag argument. For an old word 0xC0000000 and value 5, two arguments
      // give 0xC0000005, and three with flag 0 give 0x80000005.
      const uint32_t keep = n == 3 ? kReferFlag31 : kReferFlag31 | kReferFlag30;
      uint32_t word = (v & ~keep) | (b->h.link & keep);
      if (n == 3)
        word = (word & ~kReferFlag30) | (flag ? kReferFlag30 : 0);
      b->h.link = word;
    } else if (type == DYNAVIEW && n == 3) {
      RecordBody *b = Changing(record);
      b->h.link =
          (b->h.link & kLinkNumberMask) | (flag ? kReferFlag30 : 0) | (value ? kReferFlag31 : 0);
    }
  }
  dnl_ReturnInt(n, value);
}

void dnl_NextAvailableGroup(int n) {
  dnl_CheckArgCount(n, 0);
  dnl_ReturnInt(n, group_NextAvailable());
}

void dnl_FirstAvailableGroup(int n) {
  dnl_CheckArgCount(n, 0);
  dnl_ReturnInt(n, group_FirstAvailable());
}

// ---- Layers

void dnl_GetNumLayers(int n) {
  dnl_CheckArgCount(n, 0);
  dnl_ReturnInt(n, layer_Count());
}

void dnl_GetLayerIndex(int n) {
  dnl_CheckArgCount(n, 1);
  // Room for 16 characters and the terminator.
  char name[17];
  String(n, 1, name, sizeof name);
  // Names are folded to upper case here and in dnl_NewLayer, so a layer created there is found
  // whatever case the macro uses.
  dnl_ReturnInt(n, layer_Find(Upper(name).c_str()));
}

// name, colour, colour2, linetype and the state values of bits 5, 3-4 and 2.
void dnl_NewLayer(int n) {
  dnl_CheckArgCount(n, 7);
  char name[17];
  String(n, 1, name, sizeof name);
  const int colour = Int(n, 2), colour2 = Int(n, 3), linetype = Int(n, 4), s5 = Int(n, 5),
            s34 = Int(n, 6), s2 = Int(n, 7);
  const std::string upper = Upper(name);
  int index = layer_Find(upper.c_str());
  // A name that already exists just yields its index; the colours, linetype and states passed in
  // are then ignored.
  if (index < 0) {
    int32_t error = 0;
    index = layer_Add(upper.c_str(), colour, colour2, linetype, s5, s34, s2, 0, &error);
    if (error)
      index = -1;
  }
  dnl_ReturnInt(n, index);
}

void dnl_DeleteLayer(int n) {
  dnl_CheckArgCount(n, 1);
  const int layer = Int(n, 1);
  int32_t error = 0;
  const int left = layer_Delete(layer, &error);
  // An error outranks the returned count, so -1 always means that the deletion failed.
  dnl_ReturnInt(n, error ? -1 : left);
}

void dnl_GetLayerName(int n) {
  dnl_CheckArgCount(n, 1);
  const int layer = Int(n, 1);
  DnlHostRegisters &r = dnl_Registers();
  // The registers are cleared first so that an invalid layer does not leave the data of an earlier
  // call behind.
  dnl_SetRegisterString(1, "");
  for (int k = 1; k <= 7; ++k)
    r.i[k] = 0;
  if (!layer_IsValid(layer)) {
    dnl_ReturnString(n, "");
    return;
  }
  char name[17] = {};
  int v[8] = {};
  layer_GetInfo(layer, name, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
  for (int k = 0; k < 8; ++k)
    r.i[k + 1] = v[k];
  // The table and index are used without further tests because layer_IsValid has already accepted
  // the layer.
  const LayerEntry &e = layer_Table()->entries[static_cast<size_t>(layer)];
  r.d[1] = e.worldX;
  r.d[2] = e.worldY;
  dnl_SetRegisterString(1, name);
  dnl_ReturnString(n, name);
}

// layer, name, colour, colour2, linetype and the four state values (bits 5, 3-4, 2, 1).
void dnl_PutDataLayer(int n) {
  dnl_CheckArgCount(n, 9);
  const int layer = Int(n, 1);
  char name[3000];
  String(n, 2, name, sizeof name);
  int v[7];
  for (int k = 0; k < 7; ++k)
    v[k] = Int(n, k + 3);
  // An invalid layer changes neither the table nor the registers, and the result is 0 in both
  // cases, so the macro can't tell from it.
  if (layer_IsValid(layer)) {
    DnlHostRegisters &r = dnl_Registers();
    dnl_SetRegisterString(1, name);
    for (int k = 0; k < 7; ++k)
      r.i[k + 1] = v[k];
    layer_Set(layer, name, v[0], v[1], v[2], v[3], v[4], v[5], v[6], 0, 1);
  }
  dnl_ReturnInt(n, 0);
}

void dnl_GetLayerByLayerStatus(int n) {
  dnl_CheckArgCount(n, 1);
  const int layer = Int(n, 1);
  DnlHostRegisters &r = dnl_Registers();
  // These zeros are what I1-3 receive for an invalid layer.
  int c = 0, p = 0, l = 0;
  if (layer_IsValid(layer))
    layer_GetByLayerFlags(layer, &c, &p, &l);
  r.i[1] = c;
  r.i[2] = p;
  r.i[3] = l;
  dnl_ReturnInt(n, 0);
}

void dnl_PutLayerByLayerStatus(int n) {
  dnl_CheckArgCount(n, 4);
  const int layer = Int(n, 1), c = Int(n, 2), p = Int(n, 3), l = Int(n, 4);
  // Only the lowest bit of each value counts, so 2 clears a flag and 3 sets it.
  if (layer_IsValid(layer))
    layer_SetByLayerFlags(layer, c & 1, p & 1, l & 1);
  dnl_ReturnInt(n, 0);
}

void dnl_GetLayerIsolate(int n) {
  dnl_CheckArgCount(n, 0);
  DnlHostRegisters &r = dnl_Registers();
  if (LayerTable *t = layer_Table()) {
    r.i[1] = t->isolateOn;
    r.i[2] = t->isolatedLayer;
  }
  dnl_ReturnInt(n, r.i[2]);
}

void dnl_SetLayerIsolate(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t a = Int(n, 1), b = Int(n, 2);
  if (LayerTable *t = layer_Table()) {
    t->isolateOn = a;
    t->isolatedLayer = b;
    // The isolate state lives in the project's layer table, so the project is marked as changed.
    dn_db_MarkDirty();
  }
  dnl_ReturnInt(n, 0);
}

void dnl_OverwriteLayerRef(int n) {
  dnl_CheckArgCount(n, 3);
  const int view = Int(n, 1), layer = Int(n, 2);
  const int32_t group = Int(n, 3);
  dnl_ReturnInt(n, layer_SelectRecords(view, layer, group));
}

// ---- Layer lists

void dnl_NumLayerLists(int n) {
  dnl_CheckArgCount(n, 0);
  dnl_ReturnInt(n, layerlist_Count());
}

void dnl_GetLayerListIndex(int n) {
  dnl_CheckArgCount(n, 1);
  char name[17];
  String(n, 1, name, sizeof name);
  // The name is passed on as typed, without the upper-casing that layer names get.
  dnl_ReturnInt(n, layerlist_Find(name));
}

void dnl_GetLayerListName(int n) {
  dnl_CheckArgCount(n, 1);
  const int list = Int(n, 1);
  int32_t size = 0;
  char name[17] = {};
  // layerlist_Get reports success with 0; I1 is written only in that case, so it is no sign of
  // failure.
  if (layerlist_Get(list, &size, name) != 0) {
    dnl_ReturnString(n, "");
    return;
  }
  dnl_Registers().i[1] = size;
  dnl_ReturnString(n, name);
}

void dnl_GetNumLayersInLList(int n) {
  dnl_CheckArgCount(n, 1);
  const int list = Int(n, 1);
  DnlHostRegisters &r = dnl_Registers();
  dnl_SetRegisterString(1, "");
  // An unknown list gives -1, which keeps it apart from a list of size 0.
  r.i[1] = -1;
  int32_t size = 0;
  char name[17] = {};
  if (layerlist_Get(list, &size, name) == 0) {
    r.i[1] = size;
    dnl_SetRegisterString(1, name);
  }
  dnl_ReturnInt(n, r.i[1]);
}

// Cell k (from 0) of the vector gets layer k's membership, 0 beyond the list's size; a
// vector shorter than the list is left alone.
void dnl_GetLayerList(int n) {
  dnl_CheckArgCount(n, 2);
  const int list = Int(n, 1);
  DnlVector *out = Vector(n, 2);
  int32_t size = 0;
  char name[17] = {};
  if (layerlist_Get(list, &size, name) != 0) {
    dnl_ReturnInt(n, 0);
    return;
  }
  // A list of 5 in a vector of 8 fills cells 0-4 and zeroes 5-7. A vector of 4 stays untouched but
  // 5 is still returned, so the macro can compare the result with its vector and retry with a
  // longer one.
  if (size >= 1 && size <= out->count) {
    std::vector<uint8_t> data(static_cast<size_t>(size));
    if (layerlist_GetData(list, size, data.data()) == 0) {
      DnlCell *cells = dnl_VectorCells(out);
      for (int32_t k = 0; k < out->count; ++k)
        cells[k] = dnl_Int(k < size ? data[static_cast<size_t>(k)] : 0);
    }
  }
  dnl_ReturnInt(n, size);
}

// ---- Linetypes

void dnl_GetNumLinetypes(int n) {
  dnl_CheckArgCount(n, 0);
  dnl_ReturnInt(n, ltype_Count());
}

void dnl_GetLinetypeIndex(int n) {
  dnl_CheckArgCount(n, 1);
  char name[17];
  String(n, 1, name, sizeof name);
  const int index = ltype_Find(name);
  // The not-found value is turned into 0, so a result of 0 alone does not prove that the name
  // exists.
  dnl_ReturnInt(n, index == kLinetypeNotFound ? 0 : index);
}

void dnl_GetLinetypeName(int n) {
  dnl_CheckArgCount(n, 1);
  // The buffer starts zeroed, so the result is an empty string if no name is written to it.
  char name[17] = {};
  ltype_GetName(Int(n, 1), name);
  dnl_ReturnString(n, name);
}

void dnl_LoadLinetype(int n) {
  dnl_CheckArgCount(n, 1);
  char file[256];
  String(n, 1, file, sizeof file);
  int32_t added = 0, lines = 0, error = 0;
  ltype_ReadFile(file, &added, &lines, &error);
  DnlHostRegisters &r = dnl_Registers();
  // Both counts are reported even on an error, so they have to be read together with the returned
  // code.
  r.i[1] = added;
  r.i[2] = lines;
  dnl_ReturnInt(n, error);
}

void dnl_LtypePurge(int n) {
  dnl_CheckArgCount(n, 1);
  dnl_ReturnInt(n, ltype_Purge(Int(n, 1)));
}
