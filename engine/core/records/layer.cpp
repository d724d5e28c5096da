// Layer table and layer lists.
#include "core/records/layer.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstring>
#include <memory>

#include "core/file/dn_db.h"
#include "core/records/group.h"
#include "core/runtime/host.h"
#include "core/file/mainblock.h"
#include "core/records/nka.h"
#include "core/records/rec.h"
#include "core/runtime/modules.h"
#include "core/runtime/str.h"
#include "core/runtime/undo.h"

using namespace corvex;

namespace {

// Holds a project's layer table and layer lists and applies layer state to records: counting,
// selecting, filtering, moving and deleting them. Work goes through layer_Table, which finds the
// current project's table and puts layer "0" into an empty one; Entry and List then turn an index
// into a pointer or null. Records, layer lists and other holders refer to a layer by index, so
// layer_Delete has to renumber them in one run. Entry pointers can dangle once the table grows or
// is replaced, so keep indexes across layer_Add and layer_Delete.
std::string NameOf(const LayerEntry &e) { return std::string(e.name, strnlen(e.name, 16)); }

bool Valid(int index) {
  LayerTable *t = layer_Table();
  return t && index >= 0 && index < static_cast<int>(t->entries.size());
}

LayerEntry *EntryIn(LayerTable *t, int index) {
  return t && index >= 0 && index < static_cast<int>(t->entries.size())
             ? &t->entries[static_cast<std::size_t>(index)]
             : nullptr;
}

LayerEntry *Entry(int index) { return EntryIn(layer_Table(), index); }

// Clears all 16 bytes first so nothing of a longer old name remains: "ROADS" over "BUILDINGS"
// would otherwise read back as "ROADSINGS". A null name leaves the field empty.
void StoreName(LayerEntry &e, const char *name) {
  std::memset(e.name, 0, sizeof e.name);
  if (name)
    std::memcpy(e.name, name, strnlen(name, 16));
}

LayerEntry LayerZero() {
  LayerEntry e;
  StoreName(e, "0");
  e.colour = 15;
  e.pointColour = 15;
  e.flags = layerbit::kOn | layerbit::kSelectable;
  return e;
}

} // namespace

// Looks up the main block on each call, so the pointer belongs to the project current at that
// moment. Even a plain query can add an entry through here.
LayerTable *layer_Table() {
  auto *main = CurrentBlock<ProjectMainBlock>(kMainBlock);
  if (!main)
    return nullptr;
  // Layer 0 always exists: an empty table is one not yet filled.
  if (main->layers.entries.empty())
    main->layers.entries.push_back(LayerZero());
  return &main->layers;
}

void layer_Reset() {
  LayerTable *t = layer_Table();
  if (!t)
    return;
  *t = LayerTable{};
  t->entries.push_back(LayerZero());
}

// Goes to the main block directly because layer_Table would put layer "0" back at once. The
// isolation and filter settings stay as they were.
void layer_FreeAll() {
  if (auto *main = CurrentBlock<ProjectMainBlock>(kMainBlock)) {
    main->layers.entries = {};
    main->layers.lists = {};
    main->layers.currentLayer = 0;
  }
}

int layer_IsValid(int index) { return Valid(index) ? 1 : 0; }

int layer_Count() {
  LayerTable *t = layer_Table();
  return t ? static_cast<int>(t->entries.size()) : 0;
}

// Ignores case and returns the first match, or -1. Comparing 17 characters takes in the terminator
// after a full 16-character name, so a longer name that begins the same does not match.
int layer_Find(const char *name) {
  LayerTable *t = layer_Table();
  if (!t || !name)
    return -1;
  for (std::size_t i = 0; i < t->entries.size(); ++i) {
    std::string n = NameOf(t->entries[i]);
    if (strncasecmp(n.c_str(), name, 17) == 0 && std::strlen(name) == n.size())
      return static_cast<int>(i);
  }
  return -1;
}

void layer_GetName(int index, char name[17]) {
  name[0] = '\0';
  if (LayerEntry *e = Entry(index)) {
    std::string n = NameOf(*e);
    std::memcpy(name, n.c_str(), n.size() + 1);
  }
}

// Upper-cases the caller's buffer in place, so the name must be writable, and stores its first 16
// characters. Checking for another layer of the same name is left to the caller.
void layer_SetName(int index, char *name, int renameReferences) {
  notify_Raise(13);
  LayerEntry *e = Entry(index);
  if (!e || !name)
    return;
  for (char *c = name; *c; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  if (renameReferences) {
    std::string old = NameOf(*e);
    modules_LayerRenamed(old.c_str(), name);
  }
  StoreName(*e, name);
}

void layer_GetInfo(int index, char *name, int *colour, int *pointColour, int *linetype,
                   int *selectable, int *lockState, int *on, int *linked, int *pen) {
  LayerEntry *e = Entry(index);
  if (name)
    layer_GetName(index, name);
  *colour = e ? e->colour : 0;
  *pointColour = e ? e->pointColour : 0;
  *linetype = e ? e->linetype : 0;
  *selectable = e && (e->flags & layerbit::kSelectable) ? 1 : 0;
  *lockState = e ? (e->flags & layerbit::kLockMask) >> 3 : 0;
  *on = !e || (e->flags & layerbit::kOn) ? 1 : 0;
  *linked = e && (e->flags & layerbit::kLinked) ? 1 : 0;
  *pen = e ? e->pen : 0;
}

int layer_GetColor(int index) {
  LayerEntry *e = Entry(index);
  return e ? e->colour : 0;
}

void layer_GetByLayerFlags(int index, int *colour, int *pointColour, int *linetype) {
  LayerEntry *e = Entry(index);
  *colour = e && (e->flags & layerbit::kColourByLayer) ? 1 : 0;
  *pointColour = e && (e->flags & layerbit::kPointColourByLayer) ? 1 : 0;
  *linetype = e && (e->flags & layerbit::kLinetypeByLayer) ? 1 : 0;
}

void layer_SetByLayerFlags(int index, int colour, int pointColour, int linetype) {
  LayerEntry *e = Entry(index);
  if (!e)
    return;
  uint16_t f = e->flags & static_cast<uint16_t>(~(layerbit::kColourByLayer |
                                                  layerbit::kPointColourByLayer |
                                                  layerbit::kLinetypeByLayer));
  if (colour)
    f |= layerbit::kColourByLayer;
  if (pointColour)
    f |= layerbit::kPointColourByLayer;
  if (linetype)
    f |= layerbit::kLinetypeByLayer;
  e->flags = f;
}

void layer_Set(int index, char *name, int colour, int pointColour, int linetype, int selectable,
               int lockState, int on, int linked, int renameReferences, int pen) {
  LayerEntry *e = Entry(index);
  if (!e)
    return;
  e->colour = static_cast<uint8_t>(colour);
  e->pointColour = static_cast<uint8_t>(pointColour);
  e->linetype = static_cast<uint8_t>(linetype);
  e->pen = static_cast<uint8_t>(pen);
  // The by-layer, terrain and pen-shift bits survive. kMarked is cleared and not set again, so the
  // layer loses its filter mark here.
  uint16_t f = e->flags & ~(layerbit::kMarked | layerbit::kLinked | layerbit::kOn |
                            layerbit::kLockMask | layerbit::kSelectable);
  if (linked)
    f |= layerbit::kLinked;
  if (on)
    f |= layerbit::kOn;
  if (selectable)
    f |= layerbit::kSelectable;
  // Layer 0 cannot be locked through here. For others the low two bits go to bits 3 and 4:
  // lockState 2 becomes 16, which layer_GetInfo shifts back to 2.
  f |= static_cast<uint16_t>(((index == 0 ? 0 : lockState) & 3) << 3);
  e->flags = f;
  layer_SetName(index, name, renameReferences);
}

// Returns the index of the layer with this name, made if need be. An existing unlocked layer takes
// the new settings and keeps its linked bit; a locked one is returned unchanged. A missing project
// or name gives -1 with *error still 0, so callers must test the result too.
int layer_Add(const char *name, int colour, int pointColour, int linetype, int selectable,
              int lockState, int on, int pen, int32_t *error) {
  *error = 0;
  notify_Raise(13);
  LayerTable *t = layer_Table();
  if (!t || !name)
    return -1;
  // layer_SetName writes into the buffer it gets, so it needs a copy of the const name. Cutting to
  // 16 before the search lets a long name find the layer stored under its first 16 characters.
  char upper[17] = {};
  std::memcpy(upper, name, strnlen(name, 16));
  int k = layer_Find(upper);
  if (k >= 0) {
    LayerEntry *e = Entry(k);
    if (!(e->flags & layerbit::kLockMask))
      layer_Set(k, upper, colour, pointColour, linetype, selectable, lockState, on,
                (e->flags & layerbit::kLinked) != 0, 0, pen);
    return k;
  }
  if (t->entries.size() >= static_cast<std::size_t>(kMaxLayers)) {
    *error = 21;
    return -1;
  }
  try {
    t->entries.emplace_back();
  } catch (const std::bad_alloc &) {
    *error = 1;
    return -1;
  }
  // The new entry is passed on by index because emplace_back may move the entries and leave older
  // pointers dangling.
  k = static_cast<int>(t->entries.size()) - 1;
  layer_Set(k, upper, colour, pointColour, linetype, selectable, lockState, on, 0, 0, 0);
  dn_db_MarkDirty();
  return k;
}

// Mode 1 takes the layer's offset off: with worldX 1000, x 1250 becomes 250. Another mode or an
// invalid index leaves the coordinates alone.
void layer_World2Xy(int index, int mode, double *x, double *y) {
  if (LayerEntry *e = Entry(index); e && mode == 1) {
    *x -= e->worldX;
    *y -= e->worldY;
  }
}

void layer_Xy2World(int index, int mode, double *x, double *y) {
  if (LayerEntry *e = Entry(index); e && mode == 1) {
    *x += e->worldX;
    *y += e->worldY;
  }
}

// Attributes do not count but points do, so a single point is enough for layer_Delete to refuse
// the layer.
int layer_CountRecords(int index) {
  int n = 0;
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (RecordBody *b = rec_GetBody(r); b && b->Type() != ATTRIBUTE && b->h.layer == index)
      ++n;
  return n;
}

int layer_IsLocked(int index, int withMessage) {
  LayerEntry *e = Entry(index);
  if (!e || !(e->flags & layerbit::kLockMask))
    return 0;
  if (withMessage) {
    std::string n = NameOf(*e);
    host_MessageText(160, n.c_str());
  }
  return 1;
}

int layer_CheckLocked(int index) { return layer_IsLocked(index, 1); }

int rec_OnLockedLayerEx(int32_t record, int withMessage) {
  RecordBody *b = rec_GetBody(record);
  return b ? layer_IsLocked(b->h.layer, withMessage) : 0;
}

int rec_OnLockedLayer(int32_t record) { return rec_OnLockedLayerEx(record, 1); }

// A null pattern matches nothing, so it unmarks the whole table and leaves the count at 0.
void layer_MarkByFilter(const char *pattern, int32_t *count) {
  *count = 0;
  LayerTable *t = layer_Table();
  if (!t)
    return;
  for (LayerEntry &e : t->entries) {
    std::string n = NameOf(e);
    if (pattern && str_WildcardMatch(pattern, n.c_str())) {
      e.flags |= layerbit::kMarked;
      ++*count;
    } else {
      e.flags &= static_cast<uint16_t>(~layerbit::kMarked);
    }
  }
}

void sel_DropLocked(int withMessage) {
  bool told = false;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    RecordFlagWord f = rec_GetFlags(r);
    if (!b || b->Type() == ATTRIBUTE || !(f & flag::kSelect1))
      continue;
    // told keeps the message to the first locked record met; later ones are dropped silently, even
    // on a different layer.
    if (!layer_IsLocked(b->h.layer, withMessage && !told))
      continue;
    told = true;
    // kDeleted goes together with kSelect1, so a dropped record does not stay flagged for
    // deletion.
    rec_SetFlags(r, static_cast<RecordFlagWord>(f & ~(flag::kSelect1 | flag::kDeleted)));
  }
}

namespace {
int FilteredOut(int32_t record, RecordBody *b, int requireSelectable, int skipLocked,
                int groupAndElevation, double elevation, int32_t group, int32_t groupStop,
                int groupRequired, int *flag);

int ViewOf(int32_t record) {
  return (rec_GetFlags(record) & flag::kViewMask) >> flag::kViewShift;
}
} // namespace

// A negative record number asks for the same test without the record's own kOn switch: -7 tests
// record 7 even when it is off. A record without a body is reported as not filtered out.
int rec_IsFilteredOut(int32_t record, int requireSelectable, int skipLocked,
                      int groupAndElevation, double elevation, int32_t group,
                      int32_t groupStop, int groupRequired, int *flag) {
  if (flag)
    *flag = 1;
  if (record > 0 && !(rec_GetFlags(record) & flag::kOn))
    return 1;
  if (record < 0)
    record = -record;
  RecordBody *b = rec_GetBody(record);
  if (!b)
    return 0;
  return FilteredOut(record, b, requireSelectable, skipLocked, groupAndElevation, elevation,
                     group, groupStop, groupRequired, flag);
}

// Has no negative form like rec_IsFilteredOut: the kOn switch is tested whatever the sign of the
// record number.
int rec_IsFilteredOutBody(int32_t record, RecordFlagWord flags, RecordBody *b,
                          int requireSelectable, int skipLocked, int groupAndElevation,
                          double elevation, int32_t group, int32_t groupStop, int groupRequired,
                          int *flag) {
  if (flag)
    *flag = 1;
  if (!(flags & flag::kOn))
    return 1;
  return FilteredOut(record, b, requireSelectable, skipLocked, groupAndElevation, elevation,
                     group, groupStop, groupRequired, flag);
}

namespace {

// rec_IsFilteredOut past the record's own switch, of its body.
int FilteredOut(int32_t record, RecordBody *b, int requireSelectable, int skipLocked,
                int groupAndElevation, double elevation, int32_t group, int32_t groupStop,
                int groupRequired, int *flag) {
  int plain = 1;
  LayerTable *t = layer_Table();
  if (!layer_Shows(t, b->h.layer))
    return 1;
  if (LayerEntry *e = EntryIn(t, b->h.layer)) {
    if (requireSelectable && !(e->flags & layerbit::kSelectable))
      return 1;
    if (skipLocked && (e->flags & layerbit::kLockMask))
      return 1;
  }
  // Points and dynaviews pass once their layer lets them, whatever group or elevation is asked
  // for.
  int type = b->Type();
  if (type == POINT || type == DYNAVIEW)
    return 0;
  // Records of group 0 skip the membership test, so groupRequired does not hide them.
  if (groupAndElevation && b->h.group != 0) {
    int member = group_IsMember(record, group, groupStop, &plain);
    if (flag)
      *flag = plain;
    if (!member && groupRequired)
      return 1;
  }
  // Elevation counts in view 3 alone, and kNullCoord as the wanted elevation turns the test off.
  if (!groupAndElevation || ViewOf(record) != 3 || elevation == kNullCoord)
    return 0;
  double own = kNullCoord;
  if (type == BLOCK)
    own = static_cast<BlockBody *>(b)->values[2];
  else if (type == PLINE)
    own = static_cast<PlineBody *>(b)->elevation;
  else if (type == TEXT)
    own = static_cast<TextBody *>(b)->z;
  else
    return 0;
  if (rec_IsNullValue(own) || own == kNullCoord)
    return 0;
  // Against an elevation of 12.5, a record at 12.50005 shows and one at 12.501 is hidden.
  return std::fabs(own - elevation) > 0.0001 ? 1 : 0;
}

} // namespace

// Replaces the select 1 set rather than adding to it: the first pass clears the bit on records of
// all views before the second sets it on the matches.
int layer_SelectRecords(int view, int layer, int32_t groupRecord) {
  int count = 0;
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) & ~flag::kSelect1));
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b || b->Type() == POINT || r == groupRecord || ViewOf(r) != view ||
        b->h.layer != layer)
      continue;
    int plain = 0;
    if (!group_IsMember(r, groupRecord, groupRecord, &plain))
      continue;
    rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | flag::kSelect1));
    ++count;
  }
  return count;
}

// Flags the matching records kDeleted, then lets rec_MarkDeleted act on the flags. Returns 0 also
// when nothing matched, and -1 for a locked layer or an error.
int layer_DeleteObjects(int view, int layer) {
  if (layer_IsLocked(layer, 0))
    return -1;
  bool any = false;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b || ViewOf(r) != view || b->h.layer != layer)
      continue;
    rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | flag::kDeleted));
    any = true;
  }
  if (!any)
    return 0;
  int32_t error = 0;
  rec_MarkDeleted(0, &error);
  return error ? -1 : 0;
}

// Shifts records by the difference between the new and old offset: going from worldX 100 to 150
// moves a point at x 20 to 70.
int layer_SetWorldOffset(int index, double worldX, double worldY) {
  LayerEntry *e = Entry(index);
  if (!e)
    return 0;
  double dx = worldX - e->worldX, dy = worldY - e->worldY;
  int moved = 0;
  // A change of 0.0001 or less on both axes moves no record, but the new offset is still stored
  // below.
  if (std::fabs(dx) > 0.0001 || std::fabs(dy) > 0.0001) {
    for (int32_t r = 1; r <= rec_HighWater(); ++r) {
      RecordBody *b = rec_GetBody(r);
      if (!b || b->h.layer != index || ViewOf(r) != 1)
        continue;
      int type = b->Type();
      if (type != POINT && type != PLINE && type != TEXT && type != DYNAVIEW && type != BLOCK)
        continue;
      // The undo image must be taken before the coordinates change. The body is fetched again
      // afterwards, so the edits do not rely on a pointer from before the call.
      undo_SaveBefore(r);
      b = rec_GetBody(r);
      switch (type) {
      case POINT: {
        auto *p = static_cast<PointBody *>(b);
        // A null x means the point has no position; adding dx would turn the null mark into an
        // ordinary number.
        if (p->x != kNullCoord) {
          p->x += dx;
          p->y += dy;
          rec_PointPlaced(r);
        }
        break;
      }
      case PLINE:
        for (ControlPoint &cp : static_cast<PlineBody *>(b)->cps) {
          cp.x += dx;
          cp.y += dy;
        }
        break;
      case TEXT:
        static_cast<TextBody *>(b)->x += dx;
        static_cast<TextBody *>(b)->y += dy;
        break;
      case DYNAVIEW:
        static_cast<DynaviewBody *>(b)->cx += dx;
        static_cast<DynaviewBody *>(b)->cy += dy;
        break;
      case BLOCK:
        static_cast<BlockBody *>(b)->values[0] += dx;
        static_cast<BlockBody *>(b)->values[1] += dy;
        break;
      default: break;
      }
      ++moved;
    }
  }
  e = Entry(index);
  e->worldX = worldX;
  e->worldY = worldY;
  if (moved)
    dn_db_MarkDirty();
  return moved;
}

// Returns the number of layers left, or -1 with *error set. The refusals come before any change:
// layer 0, an invalid or locked layer, a layer with records, or one that modules report in use.
int layer_Delete(int index, int32_t *error) {
  *error = 0;
  LayerTable *t = layer_Table();
  char name[17] = {};
  layer_GetName(index, name);
  if (!t || index <= 0 || !Valid(index) || layer_IsLocked(index, 0)) {
    host_MessageText(149, name);
    *error = -149;
    return -1;
  }
  if (layer_CountRecords(index) > 0) {
    host_MessageText(150, name);
    *error = -150;
    return -1;
  }
  if (int message = modules_LayerInUse(name)) {
    host_MessageText(message, name);
    *error = -149;
    return -1;
  }
  notify_Raise(13);
  t->currentLayer = 0;
  // The shorter table is built aside with its memory reserved up front, so a failed allocation
  // leaves the old entries in place.
  std::vector<LayerEntry> next;
  try {
    next.reserve(t->entries.size() - 1);
  } catch (const std::bad_alloc &) {
    *error = 1;
    return -1;
  }
  for (std::size_t i = 0; i < t->entries.size(); ++i)
    if (static_cast<int>(i) != index) {
      LayerEntry e = t->entries[i];
      e.flags &= static_cast<uint16_t>(~(layerbit::kMarked | layerbit::kPenShift));
      next.push_back(e);
    }
  StoreName(next[0], "0");
  t->entries = std::move(next);

  // Follows an index through the removal. With layer 3 gone, a reference to 3 becomes 0, 5 becomes
  // 4 and 2 stays.
  auto lower = [index](int32_t &ref) {
    if (ref == index)
      ref = 0;
    else if (ref > index)
      --ref;
  };
  modules_LayerRemoved(index);
  // Records on the layer itself need no case, as layer_CountRecords found none besides attributes,
  // which this loop skips too. The step must run once per removal; a second run would shift
  // records onto the wrong layer.
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (RecordBody *b = rec_GetBody(r); b && b->Type() != ATTRIBUTE && b->h.layer > index)
      --b->h.layer;
  lower(t->isolatedLayer);
  layerlist_RemoveLayer(index);
  undo_FixLayerIndices(index);
  nka_FixReferences(nullptr, 0, index);
  dn_db_MarkDirty();
  return static_cast<int>(t->entries.size());
}

// A list whose name matches, ignoring case, gets new data and keeps its spelling and index;
// otherwise the list is appended. The bytes are copied before the lists are touched, so a failed
// allocation leaves them unchanged.
void layerlist_Put(const char *name, int size, const uint8_t *data, int32_t *error) {
  *error = 0;
  LayerTable *t = layer_Table();
  if (!t || !name)
    return;
  try {
    std::string key(name, strnlen(name, 16));
    std::vector<uint8_t> bytes;
    if (size > 0 && data)
      bytes.assign(data, data + size);
    for (LayerList &l : t->lists)
      if (strcasecmp(l.name.c_str(), key.c_str()) == 0) {
        l.data = std::move(bytes);
        return;
      }
    t->lists.push_back(LayerList{std::move(key), std::move(bytes)});
  } catch (const std::bad_alloc &) {
    *error = 1;
  }
}

int layerlist_Count() {
  LayerTable *t = layer_Table();
  return t ? static_cast<int>(t->lists.size()) : 0;
}

namespace {
LayerList *List(int index) {
  LayerTable *t = layer_Table();
  if (!t || index < 0 || index >= static_cast<int>(t->lists.size()))
    return nullptr;
  return &t->lists[static_cast<std::size_t>(index)];
}
} // namespace

int layerlist_Get(int index, int32_t *size, char *name) {
  LayerList *l = List(index);
  if (size)
    *size = l ? static_cast<int32_t>(l->data.size()) : 0;
  if (name) {
    std::size_t n = l ? std::min<std::size_t>(l->name.size(), 16) : 0;
    if (n)
      std::memcpy(name, l->name.data(), n);
    name[n] = '\0';
  }
  return l ? 0 : 1;
}

int layerlist_SetName(int index, const char *name) {
  LayerList *l = List(index);
  if (!l || !name)
    return 1;
  l->name.assign(name, strnlen(name, 16));
  return 0;
}

// Copies the smaller of size and the stored length: with size 10 and 4 stored bytes, 4 are written
// and the rest of the buffer is untouched.
int layerlist_GetData(int index, int size, uint8_t *buffer) {
  LayerList *l = List(index);
  if (!l)
    return 1;
  std::size_t n = size > 0 ? std::min<std::size_t>(static_cast<std::size_t>(size), l->data.size()) : 0;
  if (n && buffer)
    std::memcpy(buffer, l->data.data(), n);
  return 0;
}

int layerlist_Find(const char *name) {
  LayerTable *t = layer_Table();
  if (!t || !name)
    return -1;
  for (std::size_t i = 0; i < t->lists.size(); ++i)
    if (strcasecmp(t->lists[i].name.c_str(), name) == 0)
      return static_cast<int>(i);
  return -1;
}

// Dynaview records refer to lists by index, so they are corrected after the erase: those on the
// deleted list get -1, those above it move down by one.
int layerlist_Delete(int index) {
  LayerTable *t = layer_Table();
  if (!List(index))
    return 1;
  t->lists.erase(t->lists.begin() + index);
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b || b->Type() != DYNAVIEW)
      continue;
    int32_t *ref = static_cast<DynaviewBody *>(b)->LayerList();
    if (!ref)
      continue;
    if (*ref == index)
      *ref = -1;
    else if (*ref > index)
      --*ref;
  }
  if (t->lists.empty())
    t->lists = {};
  return 0;
}

// A list holds one byte per layer at the layer's index, so later bytes close up: 1 0 2 5 without
// layer 1 becomes 1 2 5. Lists too short to reach the layer stay unchanged.
void layerlist_RemoveLayer(int index) {
  LayerTable *t = layer_Table();
  if (!t || index < 0)
    return;
  for (LayerList &l : t->lists)
    if (l.data.size() > static_cast<std::size_t>(index))
      l.data.erase(l.data.begin() + index);
}

// ---- What records take from their layer

int layer_GetRecordStyle(int layer, int *colour, int *pointColour, int *linetype) {
  // The by-layer value 256 cannot be mistaken for a stored colour, which is a byte of at most 255.
  LayerEntry *e = Entry(layer);
  if (!e) {
    *colour = *pointColour = *linetype = 0;
    return 0;
  }
  *colour = (e->flags & layerbit::kColourByLayer) ? 256 : e->colour;
  *pointColour = (e->flags & layerbit::kPointColourByLayer) ? 256 : e->pointColour;
  *linetype = (e->flags & layerbit::kLinetypeByLayer) ? 255 : e->linetype;
  return 1;
}

void layer_ClearSetFlag(int layer) {
  if (LayerEntry *e = Entry(layer); e && layer > 0)
    e->flags &= static_cast<uint16_t>(~layerbit::kHasTerrain);
}

// Applies the same switch and isolation rule as layer_Shows, starting from a record number. A
// record without a body, or on a layer outside the table, passes.
int layer_PassesDrawFilter(int32_t record) {
  RecordBody *b = rec_GetBody(record);
  LayerEntry *e = b ? Entry(b->h.layer) : nullptr;
  if (!e)
    return 1;
  LayerTable *t = layer_Table();
  if (!(e->flags & layerbit::kOn))
    return 0;
  return !t->isolateOn || t->isolatedLayer == b->h.layer ? 1 : 0;
}
