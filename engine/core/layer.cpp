// Layer table and layer lists.
#include "core/layer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "core/dn_db.h"
#include "core/host.h"
#include "core/mainblock.h"
#include "core/rec.h"
#include "core/rec_callees.h"
#include "core/undo.h"

using namespace corvex;

namespace {

// Manages the layers of the current project, where a layer's index is its position in the entries
// vector. The functions reach the table through layer_Table, which creates layer 0 when the table
// is empty. Adding appends, so existing indices keep their meaning. Deleting moves the later
// layers down by one, and layer_Delete then corrects the records, the isolated layer and the layer
// lists and passes the index on to undo.
std::string NameOf(const LayerEntry &e) { return std::string(e.name, strnlen(e.name, 16)); }

bool Valid(int index) {
  LayerTable *t = layer_Table();
  return t && index >= 0 && index < static_cast<int>(t->entries.size());
}

// The pointer is good only until `entries` grows or is replaced, so fetch it again after adding or
// deleting a layer.
LayerEntry *Entry(int index) { return Valid(index) ? &layer_Table()->entries[static_cast<std::size_t>(index)] : nullptr; }

// Keeps at most 16 characters, and exactly 16 leave no terminator, which is why names are read
// back through NameOf. Zeroing first removes the tail of a longer old name.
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

int layer_Count() {
  LayerTable *t = layer_Table();
  return t ? static_cast<int>(t->entries.size()) : 0;
}

int layer_Find(const char *name) {
  LayerTable *t = layer_Table();
  if (!t || !name)
    return -1;
  for (std::size_t i = 0; i < t->entries.size(); ++i) {
    std::string n = NameOf(t->entries[i]);
    // The lengths must agree too, so a name of more than 16 characters matches nothing; layer_Add
    // cuts its name before it searches.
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

// Upper-cases the caller's buffer in place, so it must be writable. A null name leaves the stored
// one alone.
void layer_SetName(int index, char *name, int /*renameReferences*/) {
  notify_Raise(13);
  LayerEntry *e = Entry(index);
  if (!e || !name)
    return;
  for (char *c = name; *c; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  StoreName(*e, name);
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
  // Clears the bits set again below, and kMarked with them; the terrain, by-layer and pen-shift
  // bits keep their values.
  uint16_t f = e->flags & ~(layerbit::kMarked | layerbit::kLinked | layerbit::kOn |
                            layerbit::kLockMask | layerbit::kSelectable);
  if (linked)
    f |= layerbit::kLinked;
  if (on)
    f |= layerbit::kOn;
  if (selectable)
    f |= layerbit::kSelectable;
  // The lock state goes into bits 3 and 4, so state 2 adds 16. Layer 0 gets state 0 whatever was
  // asked.
  f |= static_cast<uint16_t>(((index == 0 ? 0 : lockState) & 3) << 3);
  e->flags = f;
  layer_SetName(index, name, renameReferences);
}

int layer_Add(const char *name, int colour, int pointColour, int linetype, int selectable,
              int lockState, int on, int pen, int32_t *error) {
  *error = 0;
  notify_Raise(13);
  LayerTable *t = layer_Table();
  if (!t || !name)
    return -1;
  char upper[17] = {};
  std::memcpy(upper, name, strnlen(name, 16));
  int k = layer_Find(upper);
  if (k >= 0) {
    LayerEntry *e = Entry(k);
    // A locked layer keeps its settings, but its index is still returned, as for one that was
    // updated.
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
  k = static_cast<int>(t->entries.size()) - 1;
  layer_Set(k, upper, colour, pointColour, linetype, selectable, lockState, on, 0, 0, 0);
  dn_db_MarkDirty();
  return k;
}

// Only mode 1 shifts the point. With worldX at 1000, x goes from 1250 to 250, and layer_Xy2World
// takes it back; an invalid index changes nothing.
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

// Scans the record numbers from 1 to the high-water mark, so the cost grows with the project.
// Attributes do not count, just as layer_Delete leaves them out when it renumbers.
int layer_CountRecords(int index) {
  int n = 0;
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (RecordBody *b = rec_GetBody(r); b && b->Type() != ATTRIBUTE && b->h.layer == index)
      ++n;
  return n;
}

// An index outside the table counts as not locked, so callers that care must check it themselves,
// as layer_Delete does.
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
  // Must come before the table is touched: the renumbering below relies on no counted record still
  // being on this layer.
  if (layer_CountRecords(index) > 0) {
    host_MessageText(150, name);
    *error = -150;
    return -1;
  }
  notify_Raise(13);
  t->currentLayer = 0;
  std::vector<LayerEntry> next;
  try {
    // With the room reserved here, the push_back calls below need no further memory and cannot
    // fail halfway.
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

  // Corrects a stored index after the removal. With layer 3 deleted, 5 becomes 4, 2 stays, and 3
  // itself falls back to layer 0.
  auto lower = [index](int32_t &ref) {
    if (ref == index)
      ref = 0;
    else if (ref > index)
      --ref;
  };
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (RecordBody *b = rec_GetBody(r); b && b->Type() != ATTRIBUTE && b->h.layer > index)
      --b->h.layer;
  lower(t->isolatedLayer);
  layerlist_RemoveLayer(index);
  undo_FixLayerIndices(index);
  dn_db_MarkDirty();
  return static_cast<int>(t->entries.size());
}

void layerlist_Put(const char *name, int size, const uint8_t *data, int32_t *error) {
  *error = 0;
  LayerTable *t = layer_Table();
  if (!t || !name)
    return;
  try {
    // The bytes are copied before any list is changed, so a failed allocation leaves an existing
    // list intact. A size of 0 or null data stores an empty list.
    std::vector<uint8_t> bytes;
    if (size > 0 && data)
      bytes.assign(data, data + size);
    for (LayerList &l : t->lists)
      if (strcasecmp(l.name.c_str(), name) == 0) {
        l.data = std::move(bytes);
        return;
      }
    t->lists.push_back(LayerList{std::string(name, strnlen(name, 16)), std::move(bytes)});
  } catch (const std::bad_alloc &) {
    *error = 1;
  }
}

// Byte n of a list belongs to layer n, so taking out one byte keeps the rest in step with the
// layers that moved down. Lists too short to reach the index stay as they are.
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
  // By-layer values are returned as 256 for the colours, beyond what their 8 bits can hold, and as
  // 255 for the linetype.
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

int layer_PassesDrawFilter(int32_t record) {
  RecordBody *b = rec_GetBody(record);
  LayerEntry *e = b ? Entry(b->h.layer) : nullptr;
  // A record without a body, or on a layer outside the table, passes the filter.
  if (!e)
    return 1;
  LayerTable *t = layer_Table();
  // Tested before isolation, so even the isolated layer is not drawn while it is off.
  if (!(e->flags & layerbit::kOn))
    return 0;
  return !t->isolateOn || t->isolatedLayer == b->h.layer ? 1 : 0;
}
