// Copying the selection of one open project into another (master and reference projects):
// the records with everything they depend on, name-keyed tables matched or added by name,
// and numbers translated through maps that live for one call.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "core/records/attrib.h"
#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/records/dynaview.h"
#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/file/mainblock.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/file/reffile.h"
#include "core/runtime/slot.h"
#include "core/records/style.h"
#include "core/records/table.h"
#include "drafting/blocks.h"
#include "core/records/fonts.h"
#include "drafting/lab_seg.h"
#include "drafting/project_copy.h"

using namespace corvex;

namespace {

// Masks the point number out of a stored word. The bits above it carry marks and must survive when
// a number is replaced.
constexpr uint32_t kPointLow26 = 0x3FFFFFFu;
// Bit 26, the first bit above the number mask. Run carries it from a source point to the new
// point.
constexpr uint32_t kElemCurve = 1u << 26;

// Makes a slot current for the lifetime of the guard.
class CurrentSlot {
public:
  // Guards nest: each one remembers the slot it replaced and restores it when its scope ends, on a
  // return or an exception as well.
  explicit CurrentSlot(int slot) : previous_(slot_SetCurrent(slot)) {}
  ~CurrentSlot() { slot_SetCurrent(previous_); }
  CurrentSlot(const CurrentSlot &) = delete;
  CurrentSlot &operator=(const CurrentSlot &) = delete;

private:
  int previous_;
};

// Name fields may fill their whole width without a terminator, so the length is capped at n.
std::string Fixed(const char *s, std::size_t n) { return std::string(s, strnlen(s, n)); }

// A null entry means the transaction's own project. Any other entry must belong to the transaction
// and have a slot in use; otherwise the result is -1, which edit_CopyBetweenProjects reports as
// error 2.
int SlotOf(const RefFileEntry *entry) {
  const int transaction = slot_GetTransaction();
  if (!entry)
    return transaction;
  if (!reffile_IsEntry(transaction, entry) || entry->slot < 0 || !slot_IsUsed(entry->slot))
    return -1;
  return entry->slot;
}

// A bit given in both words ends up cleared, because `off` is applied last.
void SetBits(int32_t r, RecordFlagWord on, RecordFlagWord off) {
  rec_SetFlags(r, static_cast<RecordFlagWord>((rec_GetFlags(r) | on) & ~off));
}

// A source index already settled in `map` (destination + 1, 0 while unknown): its
// destination, or 0 for an index out of range.
bool Known(const std::vector<int32_t> &map, int index, int *found) {
  // An index out of range counts as settled with destination 0, so a caller that gets false may
  // index the map without a further check. A stored 5 means destination 4; a stored 0 gives false,
  // and *found is then meaningless.
  if (index < 0 || static_cast<std::size_t>(index) >= map.size()) {
    *found = 0;
    return true;
  }
  *found = map[static_cast<std::size_t>(index)] - 1;
  return map[static_cast<std::size_t>(index)] != 0;
}

// A block insert record as stored.
struct BlockInsert {
  // The record is read from whichever slot is current, so the caller chooses the project: Gather
  // reads a source insert, FixUp the copied one.
  char name[60];
  int32_t flags[4], anchor = 0;
  double x, y, z, more[6];
  explicit BlockInsert(int32_t r) {
    blocks_GetBlockInsert(r, name, flags, &anchor, &x, &y, &z, more);
  }
};

// State of one copy. Run extends the source selection to what it depends on, copies points, then
// the other records, and last lets FixUp translate the references inside the copies. The Map
// functions switch slots themselves, take what they need from the source by value and add missing
// table entries to the destination. The maps are filled along the way, so FixUp depends on the
// earlier stages being complete.
struct Copier {
  int src = -1, dst = -1;
  int32_t *error = nullptr;
  // 0 means not copied. A source point matched to an existing destination point is entered here
  // too, so links to it still resolve.
  std::vector<int32_t> recMap;                        // source record -> destination record
  // 0 means unknown. Gather also stores -1 for a layer that must be mapped, and Run resolves those
  // before any record is copied.
  std::vector<int32_t> layerMap;                      // source layer -> destination layer + 1
  std::vector<int32_t> fontMap;                       // source font -> destination font + 1
  std::unordered_map<int32_t, int32_t> pointMap;      // source point -> destination point
  // Used as a set: only the presence of a key counts. NamesSkipped consults it to hold back sets
  // and tables.
  std::unordered_map<int32_t, int32_t> skippedPoints; // source points that were not copied
  std::map<std::string, int> ltypeMap;
  bool toldPoint = false;

  // ---- Tables matched by name (the source current unless said otherwise)

  int MapLinetype(int index) {
    // 255 is no table index here and passes through unchanged; MapLayer treats it the same way.
    if (index == 255)
      return 255;
    const LinetypeEntry *e;
    LinetypeEntry copy;
    {
      CurrentSlot in(src);
      e = ltype_Get(index);
      if (!e)
        return 0;
      copy = *e;
    }
    std::string name = Fixed(copy.name, sizeof copy.name);
    if (auto it = ltypeMap.find(name); it != ltypeMap.end())
      return it->second;
    CurrentSlot in(dst);
    int found = ltype_Find(copy.name);
    // 32768 is the result of ltype_Find that stands for "not found". If adding fails as well,
    // linetype 0 is used, and that fallback is remembered under the name.
    if (found == 32768) {
      int32_t e2 = 0;
      found = ltype_Add(copy, copy.elements.data(), &e2);
      if (found < 0)
        found = 0;
    }
    ltypeMap[name] = found;
    return found;
  }

  // Destination layer of a source layer, added there when missing.
  int MapLayer(int layer) {
    if (int known = 0; Known(layerMap, layer, &known))
      return known;
    LayerEntry entry;
    {
      CurrentSlot in(src);
      entry = layer_Table()->entries[static_cast<std::size_t>(layer)];
    }
    // Mapped before the layer is added, since the source index means nothing in the destination's
    // linetype table.
    const int lt = entry.linetype == 255 ? 255 : MapLinetype(entry.linetype);
    CurrentSlot in(dst);
    char name[17] = {};
    std::memcpy(name, entry.name, sizeof entry.name);
    int found = layer_Find(name);
    if (found < 0) {
      int32_t e = 0;
      found = layer_Add(name, entry.colour, entry.pointColour, lt, 1, 0, 1, entry.pen, &e);
      if (found >= 0) {
        // A new layer takes over the whole source entry with only the linetype translated. A layer
        // already present under that name keeps its own settings.
        LayerEntry &d = layer_Table()->entries[static_cast<std::size_t>(found)];
        entry.linetype = static_cast<uint8_t>(lt);
        d = entry;
      } else {
        // A layer that cannot be added falls back to layer 0, and this is stored like any other
        // result, so the addition is not tried again.
        found = 0;
      }
    }
    layerMap[static_cast<std::size_t>(layer)] = found + 1;
    return found;
  }

  // Destination font of a source font (0 when it cannot be added).
  int MapFont(int font) {
    if (int known = 0; Known(fontMap, font, &known))
      return known;
    char name[9] = {};
    {
      CurrentSlot in(src);
      font_GetName(font, name);
    }
    CurrentSlot in(dst);
    int found = font_FindIndex(name);
    // font_AddFontFile returns a status, not an index, so the name is looked up a second time.
    if (found < 0 && name[0] && font_AddFontFile(0, name) == 0)
      found = font_FindIndex(name);
    // The failure is not stored: the map entry stays 0, which FixUp also reads as font 0.
    if (found < 0)
      return 0;
    fontMap[static_cast<std::size_t>(font)] = found + 1;
    return found;
  }

  // A text style by name in the destination, appended with its font mapped when missing.
  int MapTextStyle(int style) {
    TextStyle s;
    {
      CurrentSlot in(src);
      StyleTable *t = style_Table();
      if (!t || style < 0 || static_cast<std::size_t>(style) >= t->styles.size())
        return 0;
      s = t->styles[static_cast<std::size_t>(style)];
    }
    char name[kStyleNameLen + 1] = {};
    std::memcpy(name, s.name, kStyleNameLen);
    // The style copy must hold a destination font index before it can be appended there.
    s.font = MapFont(s.font);
    CurrentSlot in(dst);
    int found = style_Find(name);
    if (found >= 0)
      return found;
    StyleTable *t = style_Table();
    t->styles.push_back(s);
    // No map is kept for text styles: a later call for the same name finds the appended entry
    // through style_Find.
    return static_cast<int>(t->styles.size()) - 1;
  }

  // A segment-label style by name, appended with its text style and layer mapped.
  int MapSegStyle(int style) {
    SegmentLabelStyle s;
    {
      CurrentSlot in(src);
      const SegmentLabelStyle *p = lab_seg_Style(style);
      if (!p)
        return 0;
      s = *p;
    }
    const std::string name = Fixed(s.name, sizeof s.name);
    {
      CurrentSlot in(dst);
      LabelTableSettings *t = table_Settings();
      // Names are compared without regard to case, and the first match wins with its own settings.
      for (std::size_t k = 0; k < t->segStyles.size(); ++k)
        if (strcasecmp(Fixed(t->segStyles[k].name, sizeof s.name).c_str(), name.c_str()) == 0)
          return static_cast<int>(k);
    }
    // Both values are indices into source tables, a text style and a layer, and are translated
    // before the style is stored in the destination.
    s.values[1] = MapTextStyle(s.values[1]);
    s.values[0] = MapLayer(s.values[0]);
    CurrentSlot in(dst);
    LabelTableSettings *t = table_Settings();
    t->segStyles.push_back(s);
    return static_cast<int>(t->segStyles.size()) - 1;
  }

  // A block definition by name, with the definitions of its nested inserts.
  void CopyBlock(const std::string &name, int depth) {
    // The depth limit bounds deeply nested definitions. A definition that contains itself ends
    // earlier, because it is stored before its inserts are followed and is then found in the
    // destination.
    if (depth > 32 || name.empty())
      return;
    std::unique_ptr<blocks::Definition> copy;
    {
      CurrentSlot in(src);
      int k = blocks_FindDefinition(name.c_str());
      // Definitions marked fromFile are not copied, nor is anything nested in them.
      if (k < 0 || blocks_Definition(k)->fromFile)
        return;
      copy = std::make_unique<blocks::Definition>(*blocks_Definition(k));
    }
    {
      CurrentSlot in(dst);
      if (blocks_FindDefinition(name.c_str()) >= 0)
        return;
    }
    std::vector<std::string> nested;
    // The nested names are collected now because `copy` is moved into the destination table below
    // and is null afterwards.
    for (const blocks::Nested &n : copy->inserts)
      nested.push_back(Fixed(n.body.name, sizeof n.body.name));
    {
      CurrentSlot in(dst);
      int32_t e = 0;
      blocks_StoreDefinition(name.c_str(), std::move(copy), &e);
    }
    for (const std::string &n : nested)
      CopyBlock(n, depth + 1);
  }

  // ---- Attribute records of a source record, onto the destination record.
  void CopyAttributes(int32_t source, int32_t target) {
    // Each item owns its definition and data, so the destination can be changed after the source
    // slot has been left.
    struct Item {
      std::unique_ptr<AttribDef> def;
      std::string data;
    };
    std::vector<Item> items;
    {
      CurrentSlot in(src);
      int32_t k = dntype_GetAttrLink(rec_GetBody(source));
      // The guard limits the walk to as many steps as there are records, so a chain that loops
      // back on itself still ends.
      for (int guard = rec_HighWater(); k > 0 && guard > 0; --guard) {
        RecordBody *b = rec_GetBody(k);
        if (!b || b->Type() != ATTRIBUTE)
          break;
        auto *a = static_cast<AttributeBody *>(b);
        // In an attribute record h.count holds the index of its definition, not a number of
        // elements.
        if (const AttribDef *d = attrib_GetDef(a->h.count)) {
          std::string data(reinterpret_cast<const char *>(a->Data()),
                           static_cast<std::size_t>(std::max(a->dataSize, 0)));
          // Trailing blanks and zero bytes are padding: "OAK" followed by three blanks is passed
          // on as three characters.
          while (!data.empty() && (data.back() == ' ' || data.back() == '\0'))
            data.pop_back();
          items.push_back({std::make_unique<AttribDef>(*d), std::move(data)});
        }
        k = dntype_GetAttrLink(b);
      }
    }
    CurrentSlot in(dst);
    if (RecordBody *b = rec_GetBody(target))
      if (b->HasAttrLink())
        dntype_SetAttrLink(b, 0); // the cloned link named a source record
    for (Item &it : items) {
      int index = attrib_FindDefIndex(it.def->name);
      if (index >= 0) {
        const AttribDef *d = attrib_GetDef(index);
        // The data is laid out by its definition, so it is written only when table and row width
        // agree.
        if (d->table != it.def->table || d->rowWidth != it.def->rowWidth)
          continue; // same name, another kind of definition
      } else {
        // The name is saved first, since the definition is handed over to attrib_AddDef and the
        // index must be looked up afterwards.
        std::string name = it.def->name;
        if (attrib_AddDef(std::move(it.def)) != 0)
          continue;
        index = attrib_FindDefIndex(name.c_str());
        if (index < 0)
          continue;
      }
      int32_t e = 0;
      attrib_PutBuffer(index, it.data.data(), static_cast<int>(it.data.size()), target, &e);
    }
  }

  // ---- Gathering (source current)

  void Mark(int32_t r) {
    // Numbers outside the record range and empty records are ignored, so references may be passed
    // in unchecked. The selection flag is set in the source project itself.
    if (r < 1 || r > rec_HighWater() || !rec_GetBody(r))
      return;
    SetBits(r, flag::kSelect1, 0);
  }
  void MarkPoint(int32_t number) {
    // Set elements carry marks above the number, so these are stripped before the point is looked
    // up.
    number &= static_cast<int32_t>(kPointLow26);
    if (int32_t *e = rec_PointEntry(number); e && rec_PointExists(number))
      Mark(*e);
  }

  // Marks what record r needs. Run calls this in ascending order, and a marked record may have a
  // lower number that the loop has already passed. Leader references are therefore followed here
  // at once; points need nothing further and are only marked.
  void Gather(int32_t r, int depth) {
    RecordBody *b = rec_GetBody(r);
    if (!b)
      return;
    switch (b->Type()) {
    case POINT:
    case PLINE:
      break;
    case SET: {
      auto *s = static_cast<SetBody *>(b);
      for (int i = 0; i < s->h.count; ++i)
        MarkPoint(static_cast<int32_t>(s->Elements()[i]));
      break;
    }
    case TABLE: {
      auto *t = static_cast<TableBody *>(b);
      // The loop is bounded by the stored count and by the actual vector size, whichever is
      // smaller.
      for (int i = 0; i < t->h.count && static_cast<std::size_t>(i) < t->entries.size(); ++i) {
        const TableEntry &e = t->entries[static_cast<std::size_t>(i)];
        for (int32_t p : {e.p1, e.p2, e.p3})
          if (p)
            MarkPoint(p < 0 ? -p : p);
      }
      break;
    }
    case TEXT: {
      auto *t = static_cast<TextBody *>(b);
      if (int32_t *a = field::kTxAnchors.Get(t->h.presence) ? t->Anchors() : nullptr) {
        // The third anchor exists only when its presence bit is set; reading it otherwise would go
        // beyond the field.
        const int n = (t->h.presence & field::kTxThirdBit) ? 3 : 2;
        for (int k = 0; k < n; ++k)
          if (a[k])
            MarkPoint(a[k] < 0 ? -a[k] : a[k]);
      }
      // A reference that is already selected is not followed, which ends circular leaders; Run's
      // own loop gathers the records selected from the start. The depth limit bounds long chains.
      if (t->leader && depth < 16)
        for (int32_t ref : {t->leader->ref1, t->leader->ref2})
          if (ref > 0 && ref <= rec_HighWater() && rec_GetBody(ref) &&
              !(rec_GetFlags(ref) & flag::kSelect1)) {
            Mark(ref);
            Gather(ref, depth + 1);
          }
      break;
    }
    case DYNAVIEW: {
      int32_t list = 0;
      if (dynaview_GetLayerList(r, &list) && list >= 0) {
        LayerTable *lt = layer_Table();
        if (static_cast<std::size_t>(list) < lt->lists.size()) {
          const LayerList &l = lt->lists[static_cast<std::size_t>(list)];
          // Only layers that the list gives a positive value and whose flags contain the value 4
          // are requested. They are just marked, since mapping a layer works on the destination.
          for (std::size_t k = 0; k < l.data.size() && k < lt->entries.size(); ++k)
            if (l.data[k] > 0 && (lt->entries[k].flags & 4u))
              layerMap[k] = layerMap[k] ? layerMap[k] : -1; // mapped below
        }
      }
      break;
    }
    case BLOCK: {
      const BlockInsert insert(r);
      if (insert.anchor)
        MarkPoint(insert.anchor);
      break;
    }
    default:
      SetBits(r, 0, flag::kSelect1); // BL, attribute and other records are not copied
      break;
    }
  }

  // ---- Fix-up of one copied record (destination current)
  int32_t MapPoint(int32_t p) const {
    auto it = pointMap.find(p);
    return it == pointMap.end() ? 0 : it->second;
  }
  bool Skipped(int32_t p) const { return skippedPoints.count(p) != 0; }

  // Whether a set or table names a point that was skipped.
  bool NamesSkipped(int32_t r) {
    // The check runs on the source record, because skippedPoints is keyed by source point numbers.
    CurrentSlot in(src);
    RecordBody *b = rec_GetBody(r);
    if (b->Type() == SET) {
      auto *s = static_cast<SetBody *>(b);
      for (int i = 0; i < s->h.count; ++i)
        if (Skipped(static_cast<int32_t>(s->Elements()[i] & kPointLow26)))
          return true;
    } else if (b->Type() == TABLE) {
      auto *t = static_cast<TableBody *>(b);
      for (const TableEntry &e : t->entries)
        for (int32_t p : {e.p1, e.p2, e.p3})
          if (p && Skipped(p < 0 ? -p : p))
            return true;
    }
    return false;
  }

  // Keeps the sign and maps the magnitude: if point 12 became 40, then -12 gives -40. A point
  // without a mapping gives 0.
  int32_t Translate(int32_t p) const {
    const int32_t m = MapPoint(p < 0 ? -p : p);
    return p < 0 ? -m : m;
  }

  // Works in three stages: values are read from the source into locals, the tables they name are
  // mapped or extended, and only then is the copied record changed. Run calls it after every
  // record has been copied, so references to records with higher numbers resolve too.
  void FixUp(int32_t source, int32_t r) {
    // Gather what the fix-up needs from the source first.
    std::string segStyleName, text;
    // -1 means that the record is no text and has no font to map; 0 would be a real font index.
    int srcSegStyle = 0, titleStyle = 0, entryStyle = 0, srcFont = -1;
    int leaderLinetypes[2] = {-1, -1};
    std::string listName;
    std::vector<uint8_t> listData;
    std::string blockName;
    {
      CurrentSlot in(src);
      RecordBody *b = rec_GetBody(source);
      if (b->Type() == TEXT) {
        auto *t = static_cast<TextBody *>(b);
        srcFont = t->FontIndex();
        text.assign(t->Chars(), t->h.count);
        if (t->leader) {
          leaderLinetypes[0] = t->leader->codes[2];
          leaderLinetypes[1] = t->leader->codes[3];
        }
        // The segment-label style is found from the text itself, so the copied text needs no new
        // index, only a style of that name in the destination.
        srcSegStyle = lab_seg_FindSegStyle(text.c_str());
      } else if (b->Type() == TABLE) {
        titleStyle = static_cast<TableBody *>(b)->titleStyle;
        entryStyle = static_cast<TableBody *>(b)->entryStyle;
      } else if (b->Type() == DYNAVIEW) {
        int32_t list = 0;
        if (dynaview_GetLayerList(source, &list) && list >= 0 &&
            static_cast<std::size_t>(list) < layer_Table()->lists.size()) {
          listName = layer_Table()->lists[static_cast<std::size_t>(list)].name;
          listData = layer_Table()->lists[static_cast<std::size_t>(list)].data;
        }
      } else if (b->Type() == BLOCK) {
        char name[60];
        int32_t flags[4], anchor;
        double x, y, z, more[6];
        blocks_GetBlockInsert(source, name, flags, &anchor, &x, &y, &z, more);
        blockName = Fixed(name, sizeof name);
      }
    }
    int mappedTitle = 0, mappedEntry = 0;
    // Called for its effect on fontMap, which the text case below reads.
    if (srcFont >= 0)
      MapFont(srcFont);
    for (int &lt : leaderLinetypes)
      if (lt >= 0)
        lt = MapLinetype(lt);
    if (srcSegStyle > 0)
      MapSegStyle(srcSegStyle);
    // Table styles and block definitions leave the destination current only briefly.
    bool isTable = false;
    {
      CurrentSlot in(dst);
      isTable = rec_GetBody(r) && rec_GetBody(r)->Type() == TABLE;
    }
    // The type must be tested because 0, the initial value of both style variables, is also a
    // valid style index.
    if (isTable) {
      mappedTitle = MapTextStyle(titleStyle);
      mappedEntry = MapTextStyle(entryStyle);
    }
    if (!blockName.empty())
      CopyBlock(blockName, 0);
    // Indexed by source layer, parallel to listData. A layerMap value of 6 gives 5; layers that
    // are not listed or not mapped give -1.
    std::vector<int32_t> mappedLayers;
    if (!listData.empty())
      for (std::size_t k = 0; k < listData.size(); ++k)
        mappedLayers.push_back(
            listData[k] > 0 && k < layerMap.size() && layerMap[k] > 0 ? layerMap[k] - 1 : -1);

    CurrentSlot in(dst);
    RecordBody *b = rec_GetBody(r);
    switch (b->Type()) {
    case TEXT: {
      auto *t = static_cast<TextBody *>(b);
      const int font = t->FontIndex();
      // A font that could not be mapped has 0 in the map, and the text falls back to font 0.
      t->SetFontIndex(fontMap.size() > static_cast<std::size_t>(font) &&
                              fontMap[static_cast<std::size_t>(font)]
                          ? fontMap[static_cast<std::size_t>(font)] - 1
                          : 0);
      if (field::kTxAnchors.Get(t->h.presence)) {
        int32_t *a = t->Anchors();
        const int n = (t->h.presence & field::kTxThirdBit) ? 3 : 2;
        for (int k = 0; k < n; ++k)
          a[k] = a[k] ? Translate(a[k]) : 0; // a point that was not copied gives 0
      }
      if (t->leader && leaderLinetypes[0] >= 0) {
        t->leader->codes[2] = static_cast<uint8_t>(leaderLinetypes[0]);
        t->leader->codes[3] = static_cast<uint8_t>(leaderLinetypes[1]);
      }
      if (t->leader)
        for (int32_t *ref : {&t->leader->ref1, &t->leader->ref2})
          if (*ref > 0)
            *ref = static_cast<std::size_t>(*ref) < recMap.size() &&
                           recMap[static_cast<std::size_t>(*ref)] &&
                           rec_GetBody(recMap[static_cast<std::size_t>(*ref)])
                       ? recMap[static_cast<std::size_t>(*ref)]
                       : 0;
      break;
    }
    case SET: {
      auto *s = static_cast<SetBody *>(b);
      for (int i = 0; i < s->h.count; ++i) {
        uint32_t &w = s->Elements()[i];
        const int32_t p = static_cast<int32_t>(w & kPointLow26);
        // Only the low 26 bits change. With point 5 mapped to 9, the word 0x4000005 becomes
        // 0x4000009 and keeps its curve bit.
        if (const int32_t m = MapPoint(p))
          w = (w & ~kPointLow26) | (static_cast<uint32_t>(m) & kPointLow26);
      }
      break;
    }
    case TABLE: {
      auto *t = static_cast<TableBody *>(b);
      for (TableEntry &e : t->entries)
        for (int32_t *p : {&e.p1, &e.p2, &e.p3})
          if (*p)
            if (int32_t m = Translate(*p))
              *p = m;
      t->titleStyle = mappedTitle;
      t->entryStyle = mappedEntry;
      break;
    }
    case DYNAVIEW: {
      if (listName.empty())
        break;
      // A list of the same name in the destination is used as it stands; the source's list is
      // written only when there is none.
      int found = layerlist_Find(listName.c_str());
      if (found < 0) {
        // The new list is sized by the destination's layers and rearranged: if source layer 2
        // became layer 7, the value listData[2] goes to data[7]. Layers without a counterpart stay
        // 0.
        std::vector<uint8_t> data(static_cast<std::size_t>(layer_Count()), 0);
        for (std::size_t k = 0; k < mappedLayers.size(); ++k)
          if (mappedLayers[k] >= 0 && static_cast<std::size_t>(mappedLayers[k]) < data.size())
            data[static_cast<std::size_t>(mappedLayers[k])] = listData[k];
        int32_t e = 0;
        layerlist_Put(listName.c_str(), static_cast<int>(data.size()), data.data(), &e);
        found = layerlist_Find(listName.c_str());
      }
      if (found >= 0)
        dynaview_SetLayerList(r, found);
      break;
    }
    case BLOCK: {
      BlockInsert in(r);
      int32_t e = 0;
      // Everything but the anchor is written back as read. An anchor point that was not copied
      // becomes 0.
      blocks_ModifyBlockInsert(r, in.name, in.flags, in.anchor ? MapPoint(in.anchor) : 0, in.x,
                               in.y, in.z, in.more, &e);
      break;
    }
    default:
      break;
    }
    // The group link through the record map.
    b = rec_GetBody(r);
    const uint32_t link = b->h.link & kLinkNumberMask;
    if (link) {
      // The copied link still holds a source record number. If that record has no counterpart, the
      // number is cleared while the other bits of the word stay.
      const int32_t m = link < recMap.size() ? recMap[link] : 0;
      b->h.link = (b->h.link & ~kLinkNumberMask) |
                  (m > 0 && rec_GetBody(m) ? static_cast<uint32_t>(m) & kLinkNumberMask : 0u);
    }
  }

  // ---- The copy
  int Run() {
    {
      // Must come before the first copy, because the records made below are marked with kSelect2.
      CurrentSlot in(dst);
      rec_FlagOp(FLAG_CLEAR2, 1, rec_HighWater());
    }
    int32_t high = 0;
    {
      CurrentSlot in(src);
      // Fixed once for all later loops. Record numbers start at 1, hence maps of high + 1 entries
      // with entry 0 unused.
      high = rec_HighWater();
      recMap.assign(static_cast<std::size_t>(high) + 1, 0);
      layerMap.assign(static_cast<std::size_t>(layer_Count()), 0);
      fontMap.assign(static_cast<std::size_t>(std::max(font_Count(), 0)), 0);
      for (int32_t r = 1; r <= high; ++r)
        if ((rec_GetFlags(r) & flag::kSelect1) && rec_GetBody(r))
          Gather(r, 0);
    }
    // Layers named by dynaview lists and by every record that goes.
    for (std::size_t k = 0; k < layerMap.size(); ++k)
      if (layerMap[k] < 0) {
        // The mark must be removed first: Known takes any value other than 0 as settled and would
        // turn -1 into layer -2.
        layerMap[k] = 0;
        MapLayer(static_cast<int>(k));
      }

    // Points: numeric ones first, then alphanumeric ones.
    int32_t candidate = 1;
    // Numeric points receive new numbers from `candidate`, while alphanumeric points get the
    // number parsed from their name. Each source point belongs to exactly one pass, chosen by its
    // alpha bit.
    for (int pass = 0; pass < 2; ++pass)
      for (int32_t r = 1; r <= high; ++r) {
        PointBody pt;
        char alpha[kAlphaNameLen + 1] = {};
        int layer = 0;
        {
          CurrentSlot in(src);
          RecordBody *b = rec_GetBody(r);
          if (!b || b->Type() != POINT || !(rec_GetFlags(r) & flag::kSelect1))
            continue;
          // Copied by value, since the point is still needed after the destination has become
          // current.
          pt = *static_cast<PointBody *>(b);
          const bool isAlpha = (pt.number & static_cast<uint32_t>(kAlphaBit)) != 0;
          if (isAlpha != (pass == 1))
            continue;
          if (isAlpha)
            dntype_PtGetAlphaName(static_cast<int32_t>(pt.number & kPointLow26), alpha);
          layer = pt.h.layer;
        }
        const int32_t srcNumber = static_cast<int32_t>(pt.number & kPointLow26);
        const int dLayer = MapLayer(layer);
        CurrentSlot in(dst);
        if (layer_IsLocked(dLayer, !toldPoint)) {
          toldPoint = true;
          // Remembered so that sets and tables naming this point are left out; text and block
          // anchors on it become 0.
          skippedPoints[srcNumber] = 1;
          continue;
        }
        int32_t number = srcNumber;
        if (pass == 1) {
          int32_t found = 0;
          // An alphanumeric point whose name exists in the destination is taken to be that point,
          // whatever its coordinates, and nothing is copied.
          if (dntype_PtFindNum(alpha, &found) && found && rec_PointExists(found)) {
            pointMap[srcNumber] = found;
            recMap[static_cast<std::size_t>(r)] = *rec_PointEntry(found);
            continue;
          }
          if (!dntype_PtParseNum(alpha, &number) || number == 0) {
            skippedPoints[srcNumber] = 1;
            continue;
          }
        }
        if (rec_PointExists(number)) {
          double x, y, z;
          dntype_PtGetXyz(number, &x, &y, &z);
          // Same number and exactly equal coordinates: the existing point stands in for the source
          // point. Any difference, however small, leads to a new point.
          if (x == pt.x && y == pt.y && z == pt.z) {
            pointMap[srcNumber] = number;
            recMap[static_cast<std::size_t>(r)] = *rec_PointEntry(number);
            continue;
          }
        }
        int32_t e = 0;
        int32_t made = 0;
        const char *recordName = pt.name.empty() ? nullptr : pt.name.c_str();
        if (pass == 0) {
          number = candidate;
          made = dntype_PtPut(dLayer, 0, 1, &number, pt.x, pt.y, pt.z, recordName, &e);
        } else {
          made = dntype_PtPut(dLayer, 0, 0, &number, pt.x, pt.y, pt.z, recordName, &e);
          if (made && !e)
            dntype_PtPutAlphaName(number, alpha);
        }
        if (!made || e) {
          *error = e ? e : 1;
          return 0;
        }
        RecordBody *nb = rec_GetBody(made);
        // These header fields are not arguments of dntype_PtPut, so they are set on the finished
        // record.
        nb->h.colour = pt.h.colour;
        nb->h.linetype = pt.h.linetype;
        nb->h.group = pt.h.group;
        auto *np = static_cast<PointBody *>(nb);
        // Only the curve bit comes from the source; the rest of the word belongs to the number
        // just assigned.
        np->number = (np->number & ~kElemCurve) | (pt.number & kElemCurve);
        if (const uint32_t *label = pt.LabelPair()) {
          const uint32_t words[2] = {label[0], label[1]};
          int32_t le = 0;
          if (!field::kPtLabel.Get(nb->h.presence) && !rec_Modify(made, 1 | 8, 0, &le)) {
            *error = le ? le : 1;
            return 0;
          }
          // The body is fetched again because rec_Modify may have changed the record to make room
          // for the label field.
          np = static_cast<PointBody *>(rec_GetBody(made));
          np->LabelPair()[0] = words[0];
          np->LabelPair()[1] = words[1];
        }
        SetBits(made, flag::kSelect2, flag::kSelect1 | flag::kHighlight);
        // Read back from the record, so that the map holds the number actually assigned and not
        // the one asked for.
        const int32_t newNumber = static_cast<int32_t>(np->number & kPointLow26);
        pointMap[srcNumber] = newNumber;
        recMap[static_cast<std::size_t>(r)] = made;
        if (pass == 0)
          candidate = newNumber + 1;
        // Reached only for points made here; a matched existing point keeps its own attributes.
        CopyAttributes(r, made);
      }

    // Other records, in source order.
    std::vector<std::pair<int32_t, int32_t>> copied;
    // Starts only when all points are settled, since NamesSkipped needs the complete list of
    // skipped points.
    for (int32_t r = 1; r <= high; ++r) {
      int type = 0, layer = 0, linetype = 0;
      {
        CurrentSlot in(src);
        RecordBody *b = rec_GetBody(r);
        if (!b || b->Type() == POINT || !(rec_GetFlags(r) & flag::kSelect1))
          continue;
        type = b->Type();
        layer = b->h.layer;
        linetype = b->h.linetype;
      }
      // A set or table that names a skipped point would name another point here.
      if ((type == SET || type == TABLE) && NamesSkipped(r))
        continue;
      const int dLayer = MapLayer(layer);
      // Only sets and plines have their linetype translated as a table index; other types keep the
      // stored value.
      const int dLinetype = (type == SET || type == PLINE) ? MapLinetype(linetype) : linetype;
      CurrentSlot in(dst);
      // The record is left out and its recMap entry stays 0, so leaders and group links that name
      // it are cleared in FixUp.
      if (layer_IsLocked(dLayer, 1))
        continue;
      int32_t e = 0;
      const int32_t made = rec_CopyFromProject(src, r, &e);
      if (!made || e) {
        *error = e ? e : 1;
        return 0;
      }
      RecordBody *nb = rec_GetBody(made);
      rec_SetLayer(made, dLayer);
      nb = rec_GetBody(made);
      nb->h.linetype = static_cast<uint8_t>(dLinetype);
      SetBits(made, flag::kSelect2 | flag::kNew, flag::kSelect1 | flag::kHighlight);
      recMap[static_cast<std::size_t>(r)] = made;
      copied.emplace_back(r, made);
      CopyAttributes(r, made);
    }
    // A separate loop, because a text copied from record 10 may have a leader to record 25, whose
    // copy did not exist when the text was made.
    for (auto [source, made] : copied)
      FixUp(source, made);
    return 1;
  }
};

} // namespace

// Returns 1 on success and 0 with *error set on failure. The slot that was current before the call
// is current again afterwards in either case.
int edit_CopyBetweenProjects(const RefFileEntry *source, const RefFileEntry *destination,
                             int32_t *error) {
  int32_t local = 0;
  // With a null argument the code goes to a local, so the rest may write through `error` without
  // testing it.
  if (!error)
    error = &local;
  const int previous = slot_GetCurrent();
  Copier c;
  c.src = SlotOf(source);
  c.dst = SlotOf(destination);
  c.error = error;
  // Refused before any slot is switched, so there is nothing to restore. Source and destination
  // must differ, as the maps assume two separate projects.
  if (c.src < 0 || c.dst < 0 || c.src == c.dst) {
    *error = 2;
    return 0;
  }
  int ok = 0;
  try {
    ok = c.Run();
  } catch (const std::bad_alloc &) {
    *error = 1;
    ok = 0;
  }
  if (!ok) {
    // By now the guards in Run have restored the earlier slot, so the destination must be made
    // current again before its records are purged.
    slot_SetCurrent(c.dst);
    // The purge reports into its own variable, so that the caller still sees the error that
    // stopped the copy.
    int32_t ignored = 0;
    rec_PurgeMarked(0, &ignored);
  }
  slot_SetCurrent(previous);
  return ok;
}
