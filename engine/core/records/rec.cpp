// Record table: the module block, table management, access, the flag word, creation,
// modification, removal, deletion, copying and the small record-level setters.
#include "core/records/rec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/records/attrib.h"
#include "core/file/dn_db.h"
#include "core/runtime/host.h"
#include "core/runtime/modules.h"
#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/records/nka.h"
#include "core/file/reffile.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/ptlabel.h"
#include "core/records/table.h"
#include "core/records/views.h"
#include "core/records/rec_changes.h"
#include "core/records/dtype.h"
#include "core/records/image.h"
#include "core/records/style.h"
#include "core/records/ucs.h"
#include "core/runtime/undo.h"
#include "core/records/var.h"
#include "core/records/fonts.h"

using namespace corvex;

namespace {
// Keeps the current project's records in parallel arrays of bodies and flag words, indexed by
// record number from 1, with separate indexes from point numbers to records. rec_Add picks a
// number, saves it for undo and has rec_CreateAt build the body; rec_Delete detaches a record from
// terrain models and attributes before rec_Remove empties its slot. Setters such as
// rec_SetColorAndLinetype save the undo image first, fetch the body again, change it and mark the
// project dirty. Copies reserve an empty number first and fill it afterwards. A change counter
// lets callers notice that the table has moved on.
uint64_t g_changes = 0;
} // namespace

uint64_t rec_Changes() { return g_changes; }
void rec_NoteChange() { ++g_changes; }

// A table made or freed counts as a change: a new one may take the old one's address.
int rec_AllocState(ProjectState *state) {
  rec_NoteChange();
  return AllocBlock<RecordTable>(state, kRecordBlock, kRecordBlockOwner);
}

void rec_FreeState(ProjectState *state) {
  rec_NoteChange();
  FreeBlock<RecordTable>(state, kRecordBlockOwner, kRecordBlock);
}


// ---- Table management

void rec_AllocTable(int32_t maxRec, int32_t maxPt, int32_t maxAlphaPt, int32_t *error) {
  if (error)
    *error = 0;
  RecordTable *t = rec_Table();
  if (!t) {
    if (error)
      *error = 1;
    return;
  }
  rec_FreeTable();
  rec_NoteChange();
  try {
    // One entry more than the limit, as numbers start at 1 and entry 0 stays unused: a limit of
    // 1000 gives indexes 0 to 1000.
    t->pointIndex.assign(static_cast<std::size_t>(std::max(maxPt, 0)) + 1, 0);
    if (maxAlphaPt > 0)
      t->alphaIndex.assign(static_cast<std::size_t>(maxAlphaPt) + 1, 0);
    t->flags.assign(static_cast<std::size_t>(std::max(maxRec, 0)) + 1, 0);
    t->bodies.resize(static_cast<std::size_t>(std::max(maxRec, 0)) + 1);
  } catch (const std::bad_alloc &) {
    // A failure part way leaves some arrays sized and others not, so all are emptied again; the
    // limits below are set only once every array exists.
    rec_FreeTable();
    if (error)
      *error = 1;
    return;
  }
  t->maxRec = maxRec;
  t->maxPt = maxPt;
  t->maxAlphaPt = maxAlphaPt;
  // A nonzero hint lets rec_Add look for free slots from that number on; 0 turns the reuse of
  // numbers off.
  t->freeHint = 1;
  t->highWater = 0;
  t->pointFloor = 1;
}

// Empties the records but keeps the array sizes and limits, so the table can be filled again
// without rec_AllocTable; rec_FreeTable drops those as well.
void rec_FreeAll() {
  RecordTable *t = rec_Table();
  if (!t)
    return;
  rec_NoteChange();
  for (int32_t n = 1; n <= t->highWater && n < static_cast<int32_t>(t->bodies.size()); ++n) {
    t->bodies[static_cast<std::size_t>(n)].reset();
    t->flags[static_cast<std::size_t>(n)] = 0;
  }
  std::fill(t->pointIndex.begin(), t->pointIndex.end(), 0);
  std::fill(t->alphaIndex.begin(), t->alphaIndex.end(), 0);
  t->highWater = 0;
  t->pointFloor = 1;
  t->positions.reset();
  t->plan.made = false;
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  std::vector<RecordPlanXy>().swap(t->plan.at);
}

void rec_FreeTable() {
  RecordTable *t = rec_Table();
  if (!t)
    return;
  rec_FreeAll();
  t->pointIndex = {};
  t->alphaIndex = {};
  t->flags = {};
  std::vector<RecordBodyPtr>().swap(t->bodies);
  t->maxPt = t->maxAlphaPt = t->maxRec = 0;
  t->freeHint = 0;
  t->highWater = 0;
}

void rec_PointNumberFreed(int32_t number) {
  RecordTable *t = rec_Table();
  // The floor only moves down here: from 40, freeing 12 makes it 12, and freeing 90 then leaves it
  // at 12. Alphanumeric numbers are left out.
  if (t && number >= 1 && !(number & kAlphaBit))
    t->pointFloor = std::min(t->pointFloor, number);
}

// Returns 0 on success and 1 on failure. Shrinking drops the entries past count; when memory runs
// out the old table and its limit stay as they were.
int rec_ResizeAlphaTable(int32_t count) {
  RecordTable *t = rec_Table();
  if (!t)
    return 1;
  if (count <= 0) {
    t->alphaIndex = {};
    t->maxAlphaPt = 0;
    return 0;
  }
  try {
    t->alphaIndex.resize(static_cast<std::size_t>(count) + 1, 0);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  t->maxAlphaPt = count;
  return 0;
}

void rec_SetFreeHint(int32_t value) {
  if (RecordTable *t = rec_Table())
    t->freeHint = value;
}

void dn_db_FreeProject() {
  rec_FreeAll();
  layer_FreeAll();
  ltype_FreeAll();
  // The project's tables (layers, data types, layer lists, label styles, references,
  // precision tables, coordinate systems, linetypes, attribute definitions, item names,
  // blocks, styles, fonts, variables, images, plot buffer) are emptied by their own modules
  // here as they are added; the modules of the module list empty theirs in their hook.
  modules_FreeAll();
  attrib_FreeDefs();
  nka_FreeIndexTable();
  style_FreeAll();
  font_FreeAll();
  var_FreeAll();
  image_FreeAll();
  dtype_FreeAll();
  ucs_FreeAll();
  if (ActiveRecordBlock *a = CurrentBlock<ActiveRecordBlock>(kActiveBlock))
    a->linear = 0;
  // Restored after the records are emptied, so the next project fills its numbers from 1.
  if (RecordTable *t = rec_Table())
    t->freeHint = 1;
  const ChunkModule *module = nullptr;
  DN_ChunkResetProc reset = nullptr;
  // The walk passes the last module back in to get the next one and ends on null; a module without
  // a reset callback is skipped. The callbacks run before extdll_FreeAll.
  while ((module = host_NextChunkModule(module, nullptr, &reset, nullptr, nullptr)))
    if (reset)
      reset();
  extdll_FreeAll();
}

// ---- Access

int32_t rec_HighWater() {
  RecordTable *t = rec_Table();
  return t ? t->highWater : 0;
}

// A number outside the table reads as 0, which means type 0 and nothing selected.
RecordFlagWord rec_GetFlags(int32_t number) {
  RecordTable *t = rec_Table();
  if (!t || number < 1 || number >= static_cast<int32_t>(t->flags.size()))
    return 0;
  return t->flags[static_cast<std::size_t>(number)];
}

void rec_SetFlags(int32_t number, RecordFlagWord flags) {
  RecordTable *t = rec_Table();
  if (t && number >= 1 && number < static_cast<int32_t>(t->flags.size()))
    t->flags[static_cast<std::size_t>(number)] = flags;
}

int rec_GetType(int32_t number) {
  if (number < 1 || number > rec_HighWater())
    return 0;
  return rec_GetFlags(number) & flag::kTypeMask;
}

int rec_PointExists(int32_t number) { return dntype_PtExists(number); }

// Moves ownership to the caller. The slot is left empty while its flag word and any point entry
// stay, so the caller has to put a body back or remove the record.
RecordBodyPtr rec_TakeBody(int32_t number) {
  RecordTable *t = rec_Table();
  if (!t || number < 1 || number >= static_cast<int32_t>(t->bodies.size()))
    return nullptr;
  rec_NoteChange();
  return std::move(t->bodies[static_cast<std::size_t>(number)]);
}

void rec_PutBody(int32_t number, RecordBodyPtr body) {
  if (RecordTable *t = rec_Table())
    rec_PutBodyIn(*t, number, std::move(body));
}

// A number with kAlphaBit set is looked up in the alphanumeric index by its remaining low bits,
// any other in the numeric index. The result points into a vector, so it must not be kept across a
// resize of that table; null means out of range, while an entry of 0 means no record.
int32_t *rec_PointEntry(int32_t pointNumber) {
  RecordTable *t = rec_Table();
  if (!t || pointNumber <= 0)
    return nullptr;
  if (pointNumber & kAlphaBit) {
    int32_t k = pointNumber & (kAlphaBit - 1);
    if (k < 1 || k >= static_cast<int32_t>(t->alphaIndex.size()))
      return nullptr;
    return &t->alphaIndex[static_cast<std::size_t>(k)];
  }
  if (pointNumber >= static_cast<int32_t>(t->pointIndex.size()))
    return nullptr;
  return &t->pointIndex[static_cast<std::size_t>(pointNumber)];
}

// ---- Flag word

void rec_FlagOp(int op, int32_t first, int32_t last) {
  RecordTable *t = rec_Table();
  if (!t)
    return;
  // With 50 records, a range of 0, 0 becomes 1 to 50, and 60, 0 becomes record 50 alone. In an
  // empty table both ends become 0, and the r >= 1 test in the loop keeps entry 0 from being
  // touched.
  int32_t n = t->highWater;
  if (first <= 0)
    first = 1;
  if (last <= 0 || last > n)
    last = n;
  if (first > n)
    first = last = n;
  // Operations in this list run over empty slots and attribute records too; the others skip both.
  // The numbers are values of the codes in the switch below, so renumbering those codes means
  // changing this list.
  const bool everySlot = op == 1 || op == 2 || op == 3 || op == 6 || op == 10 || op == 11;
  for (int32_t r = first; r >= 1 && r <= last; ++r) {
    RecordFlagWord &f = t->flags[static_cast<std::size_t>(r)];
    int type = f & flag::kTypeMask;
    if (!everySlot && (type == 0 || type == ATTRIBUTE))
      continue;
    auto setBit = [&f](RecordFlagWord bit, bool on) {
      f = static_cast<RecordFlagWord>(on ? (f | bit) : (f & ~bit));
    };
    switch (op) {
    case FLAG_CLEAR1: setBit(flag::kSelect1 | flag::kHighlight, false); break;
    case FLAG_CLEAR2: setBit(flag::kSelect2, false); break;
    case FLAG_CLEAR_NEW: setBit(flag::kNew, false); break;
    // The copying operations write the target bit both ways: it is cleared where the source bit is
    // clear, so an earlier selection does not survive.
    case FLAG_COPY1_TO_2: setBit(flag::kSelect2, f & flag::kSelect1); break;
    case FLAG_COPY2_TO_1: setBit(flag::kSelect1, f & flag::kSelect2); break;
    case FLAG_CLEAR_DEL: setBit(flag::kDeleted, false); break;
    case FLAG_NEW_SEL: setBit(flag::kSelect1, f & flag::kNew); break;
    case FLAG_NEW_SEL2: setBit(flag::kSelect2, f & flag::kNew); break;
    case FLAG_REM_HISEL: setBit(flag::kHighlight, f & flag::kSelect1); break;
    case FLAG_CLEAR_HI: setBit(flag::kHighlight, false); break;
    case FLAG_TOG_SEL: f ^= flag::kSelect1; break;
    case FLAG_SEL_ON:
      if (f & flag::kSelect1)
        setBit(flag::kOn, true);
      break;
    case FLAG_SEL_OFF:
      if (f & flag::kSelect1)
        setBit(flag::kOn, false);
      break;
    case FLAG_SEL_DEL: setBit(flag::kDeleted, f & flag::kSelect1); break;
    case FLAG_SEL2_DEL: setBit(flag::kDeleted, f & flag::kSelect2); break;
    default: return;
    }
  }
}

// Replaces the whole word, so selection, highlight and deletion marks of an earlier record in the
// slot are gone.
void rec_InitFlags(int32_t number, int type, int on) {
  int view = view_GetCurrent() & 7;
  auto f = static_cast<RecordFlagWord>((type & flag::kTypeMask) | (on ? flag::kOn : 0) |
                                       (view << flag::kViewShift) | flag::kNew);
  rec_SetFlags(number, f);
}

// ---- Records

int32_t rec_CreateAt(int type, int32_t number, int flags, int count, int32_t *error) {
  RecordTable *t = rec_Table();
  if (!t || number < 1 || number >= t->maxRec) {
    if (error)
      *error = 2;
    return 0;
  }
  // A type outside this list, such as the 0 passed by the copy functions, gets no body: the number
  // is merely reserved by raising the high-water mark.
  bool known = type == POINT || type == BL || type == PLINE || type == TEXT || type == SET ||
               type == TABLE || type == ATTRIBUTE || type == DYNAVIEW || type == BLOCK;
  if (known) {
    RecordBodyPtr body = type == DYNAVIEW ? dntype_CreateDynaview(flags) : dntype_Create(type, flags, count);
    if (!body) {
      if (error)
        *error = 1;
      return 0;
    }
    t->bodies[static_cast<std::size_t>(number)] = std::move(body);
  }
  rec_NoteChange();
  t->highWater = std::max(t->highWater, number);
  if (type == POINT)
    rec_PointPlaced(number);
  return number;
}

int32_t rec_Add(int type, int flags, int count, int32_t *error) {
  RecordTable *t = rec_Table();
  if (!t || t->highWater >= t->maxRec) {
    if (error)
      *error = 2;
    return 0;
  }
  int32_t n = t->highWater;
  int32_t number = n + 1;
  if (t->freeHint != 0 && dn_db_GetUserSetting(1) == 0) {
    // A slot is free when it has neither a body nor a type. With 1 to 5 in use except 3 and a hint
    // of 1, the new number is 3 and the hint becomes 4, as nothing lower is free; rec_Remove pulls
    // the hint back down.
    for (int32_t r = std::max(t->freeHint, 1); r <= n; ++r)
      if (!t->bodies[static_cast<std::size_t>(r)] && (t->flags[static_cast<std::size_t>(r)] & flag::kTypeMask) == 0) {
        number = r;
        break;
      }
    t->freeHint = number + 1;
  }
  // The highest usable number is one below maxRec: with a limit of 100, record 99 can be made and
  // 100 is refused.
  if (number >= t->maxRec) {
    // Refused before anything is saved: the journal keeps no image of a number never used.
    if (error)
      *error = 2;
    return 0;
  }
  // Must come before the record exists, so that the journal holds the state the number had until
  // now.
  undo_SaveBefore(number);
  return rec_CreateAt(type, number, flags, count, error);
}

// Puts a record on a layer as if new: the attribute link, name and group are reset and the style
// comes from the layer. No undo image is saved here, and attribute records are unhooked, not
// deleted. rec_SetLayerUnlinking is the one that moves a record and keeps these.
void rec_SetLayer(int32_t number, int layer) {
  RecordBody *b = rec_GetBody(number);
  if (!b)
    return;
  rec_NoteChange();
  dntype_SetAttrLink(b, 0);
  b->name.clear();
  b->h.group = 0;
  b->h.layer = static_cast<int16_t>(layer);
  int colour = 0, pointColour = 0, linetype = 0;
  int type = b->Type();
  if (layer_GetRecordStyle(layer, &colour, &pointColour, &linetype)) {
    int c = type == POINT ? pointColour : colour;
    // The body stores a byte: a colour of 256 or more becomes 0, while a linetype above 255 is
    // held at 255, so 300 gives 0 and 255 respectively.
    b->h.colour = static_cast<uint8_t>(c >= 256 ? 0 : c);
    if (type == BL || type == PLINE || type == SET)
      b->h.linetype = static_cast<uint8_t>(linetype >= 255 ? 255 : linetype);
    else
      b->h.linetype = 0;
  } else {
    b->h.colour = 0;
    b->h.linetype = 0;
  }
  if (type == POINT)
    ptlabel_ApplyToRecord(number);
  else if (type == SET)
    dntype_ClearRecLabel(number);
}

// Does nothing when *error is already set, so a series of calls stops at the first failure. A
// missing record gives null without an error code, which is why callers test the pointer too.
RecordBody *rec_Modify(int32_t number, int flags, int value, int32_t *error) {
  if (error && *error)
    return nullptr;
  RecordTable *t = rec_Table();
  RecordBody *b = rec_GetBody(number);
  if (!t || !b)
    return nullptr;
  // This one kind of point change leaves no undo image, so a caller that needs one has to save it
  // first.
  if (!(b->Type() == POINT && flags == 16))
    undo_SaveBefore(number);
  rec_NoteChange();
  // The owning slot itself is handed over, so the body may be replaced; callers go on with the
  // returned pointer and drop older ones.
  RecordBody *nb = dntype_Modify(t->bodies[static_cast<std::size_t>(number)], flags, value);
  if (!nb) {
    if (error)
      *error = 1;
    return nullptr;
  }
  dn_db_MarkDirty();
  return nb;
}

// The low-level step: it saves no undo image and leaves terrain links and attribute records alone.
// rec_Delete does that work first.
void rec_Remove(int32_t number) {
  RecordTable *t = rec_Table();
  if (!t || number < 1 || number > t->highWater)
    return;
  if (t->freeHint != 0 && t->freeHint > number)
    t->freeHint = number;
  rec_NoteChange();
  auto &body = t->bodies[static_cast<std::size_t>(number)];
  if ((t->flags[static_cast<std::size_t>(number)] & flag::kTypeMask) == POINT && body &&
      body->Type() == POINT) {
    int32_t p = static_cast<int32_t>(static_cast<PointBody &>(*body).number) & kPointNumberMask;
    // The entry is cleared only if it still names this record; when another record has taken over
    // the point number, its entry must survive.
    if (int32_t *entry = rec_PointEntry(p); entry && *entry == number) {
      *entry = 0;
      rec_PointNumberFreed(p);
    }
  }
  body.reset();
  t->flags[static_cast<std::size_t>(number)] = 0;
  // Lowers the mark past all empty slots at the end: with 5 and 6 already empty, removing 7 brings
  // it down to 4. A number that is reserved but has no body yet counts as empty here.
  while (t->highWater > 0 && !t->bodies[static_cast<std::size_t>(t->highWater)])
    --t->highWater;
}

namespace {

// A line record (BL or SET) on a terrain layer is a breakline of that layer's model: when it
// changes, the model of `layer` is due to be linked again if a member point lies on it. The
// rings themselves belong to the terrain code and stay as they are.
void StaleMembersOn(int32_t number, int layer) {
  RecordBody *b = rec_GetBody(number);
  if (!b || layer <= 0)
    return;
  const uint32_t *words = nullptr;
  if (b->Type() == BL)
    words = static_cast<BlBody *>(b)->Points();
  else if (b->Type() == SET)
    words = static_cast<SetBody *>(b)->Elements();
  if (!words)
    return;
  for (int i = 0; i < b->h.count; ++i) {
    // The element words carry marker bits besides the point number, so these are masked off before
    // the lookup.
    const int32_t p = static_cast<int32_t>(words[i]) & kPointNumberMask;
    if (!dntype_PtExists(p))
      continue;
    // The existence test above is what allows the entry to be read without a null check.
    RecordBody *pb = rec_GetBody(*rec_PointEntry(p));
    if (pb && pb->h.layer == layer)
      dntype_PtStaleDtm(p);
  }
}

} // namespace

// The order matters: the undo image is saved while the record is whole, terrain links are undone
// while the body can still be read, the attribute records go next, and the slot is emptied last.
void rec_Delete(int32_t number) {
  if (number < 1 || number > rec_HighWater())
    return;
  undo_SaveBefore(number);
  rec_NoteChange();
  RecordBody *b = rec_GetBody(number);
  if (b) {
    if (b->Type() == POINT) {
      int32_t p = static_cast<int32_t>(static_cast<PointBody *>(b)->number) & kPointNumberMask;
      if (p > 0)
        dntype_PtUnlinkDtm(p);
    } else if (b->Type() == BL || b->Type() == SET) {
      StaleMembersOn(number, b->h.layer);
    }
    // The record's chain of attribute records goes with it.
    b = rec_GetBody(number);
    int32_t k = dntype_GetAttrLink(b);
    // The count is bounded by the number of records, so a chain that loops back on itself still
    // ends.
    for (int32_t guard = rec_HighWater(); k > 0 && guard > 0; --guard) {
      RecordBody *ab = rec_GetBody(k);
      if (!ab || ab->Type() != ATTRIBUTE)
        break;
      // Read before the removal, which frees the body that holds the link.
      int32_t next = dntype_GetAttrLink(ab);
      undo_SaveBefore(k);
      rec_Remove(k);
      k = next;
    }
    dntype_SetAttrLink(rec_GetBody(number), 0);
  }
  rec_Remove(number);
  dn_db_MarkDirty();
}

namespace {

// Puts a copied body into a reserved number; the copy keeps no attribute chain and a pline
// gets its curve data again. 0 on failure (the reserved number is given up).
int32_t StoreCopy(int32_t number, RecordFlagWord flags, RecordBodyPtr copy, int32_t *error) {
  if (!copy) {
    rec_Remove(number);
    if (error)
      *error = 1;
    return 0;
  }
  rec_SetFlags(number, flags);
  // With the link kept, both records would share one attribute chain, and deleting either would
  // take the other's attributes.
  dntype_SetAttrLink(copy.get(), 0);
  // Asked now because the body is moved away on the next line.
  bool pline = copy->Type() == PLINE;
  rec_PutBody(number, std::move(copy));
  if (pline) {
    int32_t e = 0;
    // The body has to be in its slot first, as the curve data is rebuilt by record number. If that
    // fails, the half-made copy is deleted and 0 returned.
    if (dntype_PlineRecurveAll(number, &e) != 0 || e) {
      rec_Delete(number);
      if (error)
        *error = e ? e : 1;
      return 0;
    }
  }
  dn_db_MarkDirty();
  return number;
}

} // namespace

int32_t rec_CopyWithin(int32_t number, int32_t *error) {
  RecordBody *src = rec_GetBody(number);
  if (!src) {
    if (error)
      *error = 2;
    return 0;
  }
  RecordFlagWord flags = rec_GetFlags(number);
  int32_t e = 0;
  // Type 0 reserves a number without a body; StoreCopy fills it or gives it up.
  int32_t copy = rec_Add(0, 0, 0, &e);
  if (!copy) {
    if (error)
      *error = e;
    return 0;
  }
  // The source is looked up again, since src was fetched before the new record was added.
  copy = StoreCopy(copy, flags, dntype_Clone(rec_GetBody(number)), error);
  // The attributes are copied once the new record is in place. A failure here is reported in
  // error, yet the copy's number is still returned.
  if (copy)
    attrib_CopyChain(number, copy, error);
  return copy;
}

// Copies a record from another open project into the current one; a negative reference takes the
// first reference slot. Errors are -1 for no such project, 2 for no such record and 1 when the
// body could not be cloned. The source's attribute records are not copied.
int32_t rec_CopyFromProject(int reference, int32_t number, int32_t *error) {
  int slot = reference < 0 ? reffile_FirstReferenceSlot() : reference;
  if (slot < 0 || !slot_IsUsed(slot)) {
    if (error)
      *error = -1;
    return 0;
  }
  // While the slot is switched, every rec_ call reads the other project's table. The results are
  // therefore only collected here and judged after the switch back, so that no return leaves the
  // wrong project current.
  int previous = slot_SetCurrent(slot);
  RecordFlagWord flags = rec_GetFlags(number);
  RecordBodyPtr copy;
  bool found = rec_GetBody(number) != nullptr;
  if (found)
    copy = dntype_Clone(rec_GetBody(number));
  slot_SetCurrent(previous);
  if (!found) {
    if (error)
      *error = 2;
    return 0;
  }
  if (!copy) {
    if (error)
      *error = 1;
    return 0;
  }
  int32_t e = 0;
  int32_t target = rec_Add(0, 0, 0, &e);
  if (!target) {
    if (error)
      *error = e;
    return 0;
  }
  return StoreCopy(target, flags, std::move(copy), error);
}

// Moves the source's body into the target and removes the source, so the source number no longer
// holds a record afterwards. Both must exist, differ and be of one type, else -1.
int rec_CopyProperties(int32_t target, int32_t source, int32_t *error) {
  RecordBody *tb = rec_GetBody(target);
  RecordBody *sb = rec_GetBody(source);
  if (!tb || !sb || target == source || tb->Type() != sb->Type())
    return -1;
  (void)error;
  undo_SaveBefore(target);
  tb = rec_GetBody(target);
  sb = rec_GetBody(source);
  // A target that has a link word keeps it; otherwise the source's comes along with the body.
  if (tb->h.link != 0)
    sb->h.link = tb->h.link;
  RecordBodyPtr moved = rec_TakeBody(source);
  rec_PutBody(target, std::move(moved)); // frees the target's old body and all it owns
  // With the body taken and the type bits cleared, rec_Remove skips its point branch and just
  // frees the slot, so the point index is not touched.
  rec_SetFlags(source, static_cast<RecordFlagWord>(rec_GetFlags(source) & ~flag::kTypeMask));
  rec_Remove(source);
  dn_db_MarkDirty();
  return 0;
}

void rec_CopyColorAndLinetype(int32_t from, int32_t to) {
  RecordBody *f = rec_GetBody(from);
  if (!f || !rec_GetBody(to))
    return;
  undo_SaveBefore(to);
  RecordBody *t = rec_GetBody(to);
  f = rec_GetBody(from);
  t->h.colour = f->h.colour;
  t->h.linetype = f->h.linetype;
  dn_db_MarkDirty();
}

void rec_SetColorAndLinetype(int32_t number, int colour, int linetype) {
  if (!rec_GetBody(number))
    return;
  undo_SaveBefore(number);
  RecordBody *b = rec_GetBody(number);
  b->h.colour = static_cast<uint8_t>(colour);
  b->h.linetype = static_cast<uint8_t>(linetype);
  dn_db_MarkDirty();
}

void rec_GetLayerColorAndLinetype(int32_t number, int *layer, int *colour, int *linetype) {
  RecordBody *b = rec_GetBody(number);
  if (layer)
    *layer = b ? b->h.layer : 0;
  if (colour)
    *colour = b ? b->h.colour : 0;
  if (linetype)
    *linetype = b ? b->h.linetype : 0;
}

void rec_GetLayer(int32_t number, int *layer) {
  RecordBody *b = rec_GetBody(number);
  if (layer)
    *layer = b ? b->h.layer : 0;
}

// Unlike rec_SetLayer this keeps name, colour and attributes. Returns 0 when there is no such
// record, else 1.
int rec_SetLayerUnlinking(int32_t number, int layer) {
  RecordBody *b = rec_GetBody(number);
  if (!b)
    return 0;
  undo_SaveBefore(number);
  b = rec_GetBody(number);
  if (b->Type() == POINT) {
    int32_t p = static_cast<int32_t>(static_cast<PointBody *>(b)->number) & kPointNumberMask;
    // Done while the point is still on its old layer, whose model it leaves.
    if (p > 0)
      dntype_PtUnlinkDtm(p);
  } else {
    StaleMembersOn(number, b->h.layer); // a breakline leaves the one model and may join the other
    StaleMembersOn(number, layer);
  }
  // The body is looked up again because the terrain calls above ran after b was fetched.
  rec_GetBody(number)->h.layer = static_cast<int16_t>(layer);
  dn_db_MarkDirty();
  return 1;
}

// Writes straight into the body without undo image, dirty mark or failure report; rec_PutName does
// all three.
void rec_PutNameRaw(RecordBody *body, const char *text) { dntype_SetNameText(body, text, kNameMax); }

namespace {
// Plines and tables have a name part at all times, four types have one only when their presence
// bits say so, and the rest have none.
bool NamePartPresent(const RecordBody *b) {
  switch (b->Type()) {
  case PLINE:
  case TABLE: return true;
  case POINT:
  case BL:
  case SET:
  case DYNAVIEW: return field::kName.Get(b->h.presence) != 0;
  default: return false;
  }
}
} // namespace

int rec_PutName(int32_t number, const char *text, int32_t *error) {
  RecordBody *b = rec_GetBody(number);
  if (!b)
    return 0;
  if (!NamePartPresent(b)) {
    b = rec_Modify(number, 5, 0, error);
    // Tested again because a type that cannot hold a name may come back from the modification
    // without one.
    if (!b || !NamePartPresent(b))
      return 0;
  }
  undo_SaveBefore(number);
  b = rec_GetBody(number);
  if (dntype_SetNameText(b, text, kNameMax) != 0) {
    if (error)
      *error = 1;
    return 0;
  }
  dn_db_MarkDirty();
  return 1;
}

// The buffer needs kNameMax + 1 characters, as the last one is always set to zero.
void rec_GetName(const RecordBody *body, char *text) {
  if (!text)
    return;
  dntype_GetNameText(body, text, kNameMax);
  text[kNameMax] = '\0';
}

namespace {
bool HasGroupLink(int type) {
  return type == BL || type == PLINE || type == TEXT || type == SET || type == BLOCK;
}
} // namespace

void rec_SetGroup(int32_t number, uint32_t value) {
  RecordBody *b = rec_GetBody(number);
  if (!b || !HasGroupLink(b->Type()))
    return;
  undo_SaveBefore(number);
  b = rec_GetBody(number);
  // Only the number bits are replaced; the other bits of the link word stay, and excess bits in
  // value are masked off. rec_GetGroup returns the whole word, those other bits included.
  b->h.link = (b->h.link & ~kLinkNumberMask) | (value & kLinkNumberMask);
  dn_db_MarkDirty();
}

void rec_GetGroup(int32_t number, uint32_t *word) {
  RecordBody *b = rec_GetBody(number);
  if (word)
    *word = b && HasGroupLink(b->Type()) ? b->h.link : 0;
}

// Returns the record's type whether or not anything was added, and 0 without a record, so the
// result does not tell if the figure was closed.
int rec_Close(int32_t number, int32_t *error) {
  RecordBody *b = rec_GetBody(number);
  if (!b)
    return 0;
  int type = b->Type();
  if (type == PLINE) {
    auto *pl = static_cast<PlineBody *>(b);
    int n = pl->h.count;
    if (n > 1) {
      const ControlPoint &first = pl->cps.front();
      const ControlPoint &last = pl->cps.back();
      // Ends within 0.0001 in both x and y count as meeting, but only from three points on; a
      // two-point pline gets a closing point even when its ends coincide.
      bool closed = n > 2 && std::abs(first.x - last.x) <= 0.0001 && std::abs(first.y - last.y) <= 0.0001;
      if (!closed) {
        // Copied out first, since first refers into the control points and the modification may
        // move them.
        double x = first.x, y = first.y;
        auto *nb = static_cast<PlineBody *>(rec_Modify(number, 8, n + 1, error));
        if (nb) {
          nb->cps.back().x = x;
          nb->cps.back().y = y;
          // Each control point has two codes, so the new point, at index n, starts at 2n: with
          // four points before, index 4 and code 8.
          nb->codes[2 * static_cast<std::size_t>(n)] = 1; // a plain point
        }
      }
    }
  } else if (type == SET) {
    auto *st = static_cast<SetBody *>(b);
    int n = st->h.count;
    if (n >= 2) {
      // Bit 26 turns the number negative, so point 12 with the marker and point 12 without it
      // compare as -12 and 12, and the set counts as open.
      auto signedValue = [](uint32_t e) {
        int32_t p = static_cast<int32_t>(e) & kPointNumberMask;
        return (e & (1u << 26)) ? -p : p;
      };
      // Held by value, so it is still valid after the modification. The new last element takes its
      // low 27 bits, which include bit 26.
      uint32_t first = st->Elements()[0];
      if (signedValue(first) != signedValue(st->Elements()[n - 1])) {
        auto *nb = static_cast<SetBody *>(rec_Modify(number, 64, n + 1, error));
        if (nb)
          nb->Elements()[n] = first & 0x7FFFFFFu; // number and curve marker
      }
    }
  }
  return type;
}

// Both bounds count as null: -9.99e7 and 1e8 give 1, while 0 gives 0. A NaN fails both comparisons
// and gives 0.
int rec_IsNullValue(double v) { return v <= -9.99e7 || v >= 9.99e7 ? 1 : 0; }
