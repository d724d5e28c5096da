// Record layouts: slot assignment from the presence word, constructors, sizes, modifiers,
// decoding, deep copies and the attribute-link and name parts of every record type.
#include <array>
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include <sys/mman.h>

#include <sanitizer/asan_interface.h>

#include "core/records/rec.h"
#include "core/records/rec_body.h"

using namespace corvex;
namespace fld = corvex::field;

// ---- Named keyed item handle

NkaHandle::NkaHandle(const NkaHandle &other) {
  if (other.items_) {
    items_ = nka_CloneItems(other.items_);
    if (!items_)
      throw std::bad_alloc();
  }
}

NkaHandle &NkaHandle::operator=(const NkaHandle &other) {
  if (this != &other) {
    NkaHandle copy(other);
    *this = std::move(copy);
  }
  return *this;
}

NkaHandle &NkaHandle::operator=(NkaHandle &&other) noexcept {
  if (this != &other) {
    nka_FreeItems(items_);
    items_ = other.items_;
    other.items_ = nullptr;
  }
  return *this;
}

void NkaHandle::reset(NkaItems *items) {
  nka_FreeItems(items_);
  items_ = items;
}

namespace {

// How a part takes its slots.
enum class Span { Fixed, Count, CountChars, CountBytes };

// One optional part of a layout, in slot order.
struct PartDef {
  SlotField field;
  int flag;             // constructor flag bit that selects the part
  Span span;
  int slots;            // slots of a fixed part
  bool always;          // always assigned (a count part)
  uint32_t extraBit;    // presence bit that adds one more slot to the part (0 none)
  int extraFlag;        // constructor flag bit of that extra slot
};

constexpr SlotField kAttrField{6, 1};

struct TypeDef {
  int type;
  const PartDef *parts;
  int partCount;
  int minSlots; // 1, or 0 for types whose body may be the fixed fields alone
  long fixedSize;
};

constexpr PartDef kPointParts[] = {
    {kAttrField, 2, Span::Fixed, 1, false, 0, 0},
    {fld::kName, 4, Span::Fixed, 1, false, 0, 0},
    {fld::kPtLabel, 8, Span::Fixed, 2, false, fld::kPtRawBit, 64},
    {fld::kPtAlpha, 32, Span::Fixed, 1, false, 0, 0},
    {fld::kPtLinks, 16, Span::Count, 0, true, 0, 0},
};
constexpr PartDef kBlParts[] = {
    {kAttrField, 2, Span::Fixed, 1, false, 0, 0},
    {fld::kName, 4, Span::Fixed, 1, false, 0, 0},
    {fld::kBlPoints, 8, Span::Count, 0, true, 0, 0},
};
constexpr PartDef kTextParts[] = {
    {kAttrField, 2, Span::Fixed, 1, false, 0, 0},
    {fld::kTxAnchors, 16, Span::Fixed, 2, false, fld::kTxThirdBit, 32},
    {fld::kTxLeader, 64, Span::Fixed, 1, false, 0, 0},
    {fld::kTxChars, 8, Span::CountChars, 0, true, 0, 0},
};
constexpr PartDef kSetParts[] = {
    {kAttrField, 2, Span::Fixed, 1, false, 0, 0},
    {fld::kName, 4, Span::Fixed, 1, false, 0, 0},
    {fld::kSetLabel, 8, Span::Fixed, 1, false, 0, 0},
    {fld::kSetPlace, 16, Span::Fixed, 3, false, 0, 0},
    {fld::kSetStation, 32, Span::Fixed, 2, false, 0, 0},
    {fld::kSetItems, 128, Span::Fixed, 1, false, 0, 0},
    {fld::kSetElems, 64, Span::Count, 0, true, 0, 0},
};
constexpr PartDef kAttributeParts[] = {
    {kAttrField, 2, Span::Fixed, 1, false, 0, 0},
    {fld::kAtItems, 16, Span::Fixed, 1, false, 0, 0},
    {fld::kAtData, 8, Span::CountBytes, 0, true, 0, 0},
};
constexpr PartDef kDynaviewParts[] = {
    {kAttrField, 2, Span::Fixed, 1, false, 0, 0},
    {fld::kName, 4, Span::Fixed, 1, false, 0, 0},
    {fld::kDvLayerList, 8, Span::Fixed, 1, false, 0, 0},
};
constexpr PartDef kBlockParts[] = {
    {kAttrField, 2, Span::Fixed, 1, false, 0, 0},
    {fld::kBkBytes, 8, Span::CountBytes, 0, true, 0, 0},
};

constexpr long kHeaderSize = 16;

constexpr TypeDef kPointDef{POINT, kPointParts, 5, 1, 32};
constexpr TypeDef kBlDef{BL, kBlParts, 3, 1, 4};
constexpr TypeDef kTextDef{TEXT, kTextParts, 4, 0, 56};
constexpr TypeDef kSetDef{SET, kSetParts, 7, 1, 8};
constexpr TypeDef kAttributeDef{ATTRIBUTE, kAttributeParts, 3, 1, 4};
constexpr TypeDef kDynaviewDef{DYNAVIEW, kDynaviewParts, 3, 1, 104};
constexpr TypeDef kBlockDef{BLOCK, kBlockParts, 2, 1, 80};
constexpr long kPlineFixedSize = 32;
constexpr long kPlineCpSize = 32;
constexpr long kTableFixedSize = 428;
constexpr long kTableEntrySize = 28;

const TypeDef *DefOf(int type) {
  switch (type) {
  case POINT: return &kPointDef;
  case BL: return &kBlDef;
  case TEXT: return &kTextDef;
  case SET: return &kSetDef;
  case ATTRIBUTE: return &kAttributeDef;
  case DYNAVIEW: return &kDynaviewDef;
  case BLOCK: return &kBlockDef;
  default: return nullptr;
  }
}

// The count of a body's variable part (the data size for an attribute).
int CountOf(const RecordBody &b) {
  if (b.Type() == ATTRIBUTE)
    return static_cast<const AttributeBody &>(b).dataSize;
  return b.h.count;
}

void SetCountOf(RecordBody &b, int n) {
  if (b.Type() == ATTRIBUTE)
    static_cast<AttributeBody &>(b).dataSize = n;
  else
    b.h.count = static_cast<uint16_t>(n);
}

int SpanSlots(const PartDef &part, PresenceWord p, int count) {
  int n = 0;
  switch (part.span) {
  case Span::Fixed: n = part.slots; break;
  case Span::Count: n = count; break;
  case Span::CountChars: n = (count + 1 + 3) / 4; break;
  case Span::CountBytes: n = (count + 3) / 4; break;
  }
  if (part.extraBit && (p & part.extraBit))
    ++n;
  return n;
}

bool PartPresent(const PartDef &part, PresenceWord p) { return part.always || part.field.Get(p) != 0; }

// Set for good once this process lays out a block insert or a point with a label part.
std::atomic<bool> g_labelsOrInserts{false};

// Every body's parts are laid out here (or by SlotsFor) before the body holds them.
inline void NoteLayout(const TypeDef &def, PresenceWord p) {
  if ((def.type == BLOCK || (def.type == POINT && fld::kPtLabel.Get(p) != 0)) &&
      !g_labelsOrInserts.load(std::memory_order_relaxed))
    g_labelsOrInserts.store(true, std::memory_order_relaxed);
}

// Assigns the slot fields from the present-part bits; returns the number of slots.
int Layout(const TypeDef &def, PresenceWord &p, int count) {
  NoteLayout(def, p);
  int next = 1;
  for (int i = 0; i < def.partCount; ++i) {
    const PartDef &part = def.parts[i];
    if (!PartPresent(part, p)) {
      if (part.extraBit)
        p &= ~part.extraBit; // an extra slot only counts with its part
      continue;
    }
    part.field.Set(p, static_cast<uint32_t>(next));
    next += SpanSlots(part, p, count);
  }
  return next - 1;
}

// Layouts repeat (every point of a project has one of a few), so the last ones worked out
// are kept: a direct-mapped table keyed by type, presence word and count.
struct LayoutMemo {
  PresenceWord in = 0, out = 0;
  int count = -1;
  int type = -1;
  int slots = 0;
};

int SlotsFor(const TypeDef &def, PresenceWord &p, int count) {
  NoteLayout(def, p);
  thread_local std::array<LayoutMemo, 256> memo;
  const uint32_t key = (p * 2654435761u) ^ (static_cast<uint32_t>(count) * 40503u) ^
                       static_cast<uint32_t>(def.type << 20);
  LayoutMemo &m = memo[(key >> 8) & 255u];
  if (m.type == def.type && m.in == p && m.count == count) {
    p = m.out;
    return m.slots;
  }
  const PresenceWord in = p;
  const int slots = std::max(Layout(def, p, count), def.minSlots);
  m = LayoutMemo{in, p, count, def.type, slots};
  return slots;
}

RecordBodyPtr NewOfType(int type) {
  switch (type) {
  case POINT: return std::make_unique<PointBody>();
  case BL: return std::make_unique<BlBody>();
  case PLINE: return std::make_unique<PlineBody>();
  case TEXT: return std::make_unique<TextBody>();
  case SET: return std::make_unique<SetBody>();
  case TABLE: return std::make_unique<TableBody>();
  case ATTRIBUTE: return std::make_unique<AttributeBody>();
  case DYNAVIEW: return std::make_unique<DynaviewBody>();
  case BLOCK:
    g_labelsOrInserts.store(true, std::memory_order_relaxed);
    return std::make_unique<BlockBody>();
  default: return nullptr;
  }
}

// Moves a body's contents into a fresh body of the same type (no allocation can fail).
void MoveInto(RecordBody &to, RecordBody &from) {
  switch (from.Type()) {
  case POINT: static_cast<PointBody &>(to) = std::move(static_cast<PointBody &>(from)); break;
  case BL: static_cast<BlBody &>(to) = std::move(static_cast<BlBody &>(from)); break;
  case PLINE: static_cast<PlineBody &>(to) = std::move(static_cast<PlineBody &>(from)); break;
  case TEXT: static_cast<TextBody &>(to) = std::move(static_cast<TextBody &>(from)); break;
  case SET: static_cast<SetBody &>(to) = std::move(static_cast<SetBody &>(from)); break;
  case TABLE: static_cast<TableBody &>(to) = std::move(static_cast<TableBody &>(from)); break;
  case ATTRIBUTE: static_cast<AttributeBody &>(to) = std::move(static_cast<AttributeBody &>(from)); break;
  case DYNAVIEW: static_cast<DynaviewBody &>(to) = std::move(static_cast<DynaviewBody &>(from)); break;
  case BLOCK: static_cast<BlockBody &>(to) = std::move(static_cast<BlockBody &>(from)); break;
  default: break;
  }
}

RecordBodyPtr CopyOf(const RecordBody &from) {
  switch (from.Type()) {
  case POINT: return std::make_unique<PointBody>(static_cast<const PointBody &>(from));
  case BL: return std::make_unique<BlBody>(static_cast<const BlBody &>(from));
  case PLINE: return std::make_unique<PlineBody>(static_cast<const PlineBody &>(from));
  case TEXT: return std::make_unique<TextBody>(static_cast<const TextBody &>(from));
  case SET: return std::make_unique<SetBody>(static_cast<const SetBody &>(from));
  case TABLE: return std::make_unique<TableBody>(static_cast<const TableBody &>(from));
  case ATTRIBUTE: return std::make_unique<AttributeBody>(static_cast<const AttributeBody &>(from));
  case DYNAVIEW: return std::make_unique<DynaviewBody>(static_cast<const DynaviewBody &>(from));
  case BLOCK: return std::make_unique<BlockBody>(static_cast<const BlockBody &>(from));
  default: return nullptr;
  }
}

// Presence bits of the parts that the constructor flags select (1 = present, laid out later).
PresenceWord PresenceFromFlags(const TypeDef &def, int flags) {
  PresenceWord p = static_cast<uint32_t>(def.type);
  for (int i = 0; i < def.partCount; ++i) {
    const PartDef &part = def.parts[i];
    if (part.always || !(flags & part.flag))
      continue;
    part.field.Set(p, 1);
    if (part.extraBit && (flags & part.extraFlag))
      p |= part.extraBit;
  }
  return p;
}

bool IsCountPart(const PartDef &part) { return part.always; }

// Owned blocks of the parts present in a fresh or rebuilt body.
void AddOwned(RecordBody &b, PresenceWord before, PresenceWord after, int oldCount, int newCount) {
  switch (b.Type()) {
  case POINT: {
    auto &pt = static_cast<PointBody &>(b);
    if (fld::kPtAlpha.Get(after) && !fld::kPtAlpha.Get(before))
      pt.alphaName.assign(kAlphaNameLen, '\0');
    break;
  }
  case TEXT: {
    auto &tx = static_cast<TextBody &>(b);
    if (fld::kTxLeader.Get(after) && !tx.leader)
      tx.leader.emplace();
    break;
  }
  case SET: {
    auto &st = static_cast<SetBody &>(b);
    if (fld::kSetLabel.Get(after) && !st.label)
      st.label.emplace();
    if (newCount != oldCount || st.styles.size() != static_cast<std::size_t>(newCount))
      st.styles.resize(static_cast<std::size_t>(newCount), 0);
    break;
  }
  default: break;
  }
}

// Frees the owned blocks of parts that are no longer present.
void DropOwned(RecordBody &b, PresenceWord after) {
  if (!fld::kName.Get(after) && b.Type() != TABLE && b.Type() != PLINE)
    b.name.clear();
  switch (b.Type()) {
  case POINT:
    if (!fld::kPtAlpha.Get(after))
      static_cast<PointBody &>(b).alphaName.clear();
    break;
  case TEXT:
    if (!fld::kTxLeader.Get(after))
      static_cast<TextBody &>(b).leader.reset();
    break;
  case SET: {
    auto &st = static_cast<SetBody &>(b);
    if (!fld::kSetLabel.Get(after))
      st.label.reset();
    if (!fld::kSetItems.Get(after))
      st.items.reset();
    break;
  }
  case ATTRIBUTE:
    if (!fld::kAtItems.Get(after))
      static_cast<AttributeBody &>(b).items.reset();
    break;
  default: break;
  }
}

RecordBodyPtr LayOut(const TypeDef &def, int flags, int count) {
  RecordBodyPtr b = NewOfType(def.type);
  int n = 0;
  for (int i = 0; i < def.partCount; ++i)
    if (def.parts[i].always && (flags & def.parts[i].flag) && count > 0)
      n = count;
  b->h.presence = PresenceFromFlags(def, flags);
  SetCountOf(*b, n);
  int slots = SlotsFor(def, b->h.presence, n);
  b->slots.assign(static_cast<std::size_t>(slots), 0u);
  AddOwned(*b, static_cast<uint32_t>(def.type), b->h.presence, 0, n);
  return b;
}

// The last fresh body of each type with its constructor flags and count: a run of records
// of one form (a file read, a points import) copies it rather than laying each one out.
struct FreshBody {
  int flags = 0;
  int count = 0;
  RecordBodyPtr body;
};
thread_local FreshBody t_fresh[BLOCK + 1];

RecordBodyPtr CreateGeneric(const TypeDef &def, int flags, int count) {
  try {
    FreshBody &f = t_fresh[def.type];
    if (!f.body || f.flags != flags || f.count != count) {
      f.body.reset();
      f.body = LayOut(def, flags, count);
      f.flags = flags;
      f.count = count;
    }
    return CopyOf(*f.body);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

// Rebuilds a body with parts added or removed or a new count.
RecordBody *ModifyGeneric(const TypeDef &def, RecordBodyPtr &body, int flags, int count) {
  if (!body)
    return nullptr;
  RecordBody &old = *body;
  const PresenceWord oldP = old.h.presence;
  const int oldCount = CountOf(old);
  const bool add = (flags & 1) != 0;

  PresenceWord p = oldP;
  int newCount = oldCount;
  for (int i = 0; i < def.partCount; ++i) {
    const PartDef &part = def.parts[i];
    if (flags & part.flag) {
      if (IsCountPart(part))
        newCount = count > 0 ? count : 0; // whatever bit 0 says
      else
        part.field.Set(p, add ? 1u : 0u);
    }
    if (part.extraBit && (flags & part.extraFlag)) {
      if (add)
        p |= part.extraBit;
      else
        p &= ~part.extraBit;
    }
  }
  // Mark the parts that stay as present before laying out again.
  for (int i = 0; i < def.partCount; ++i) {
    const PartDef &part = def.parts[i];
    if (!part.always && part.field.Get(p))
      part.field.Set(p, 1);
  }
  try {
    RecordBodyPtr nb = NewOfType(def.type);
    PresenceWord laid = p;
    int slots = SlotsFor(def, laid, newCount);
    SlotWords newSlots;
    newSlots.assign(static_cast<std::size_t>(slots), 0u);
    std::vector<char> alpha;
    if (def.type == POINT && fld::kPtAlpha.Get(laid) && !fld::kPtAlpha.Get(oldP))
      alpha.assign(kAlphaNameLen, '\0');
    std::vector<uint8_t> styles;
    if (def.type == SET) {
      styles.assign(static_cast<std::size_t>(newCount), 0);
      const auto &os = static_cast<const SetBody &>(old).styles;
      std::copy_n(os.begin(), std::min<std::size_t>(os.size(), styles.size()), styles.begin());
    }
    // Move every part that stays from its old slot to its new one.
    for (int i = 0; i < def.partCount; ++i) {
      const PartDef &part = def.parts[i];
      uint32_t from = part.field.Get(oldP);
      uint32_t to = part.field.Get(laid);
      if (!from || !to || !PartPresent(part, oldP))
        continue;
      int oldN = SpanSlots(part, oldP, oldCount);
      int newN = SpanSlots(part, laid, newCount);
      int n = std::min(oldN, newN);
      for (int k = 0; k < n; ++k)
        newSlots[to - 1 + static_cast<uint32_t>(k)] = old.slots[from - 1 + static_cast<uint32_t>(k)];
      if (part.span == Span::CountChars || part.span == Span::CountBytes) {
        // Keep min(old, new) bytes and clear the rest of the part.
        auto *bytes = reinterpret_cast<unsigned char *>(&newSlots[to - 1]);
        int keep = std::min(oldCount, newCount);
        std::size_t room = static_cast<std::size_t>(newN) * 4;
        if (static_cast<std::size_t>(keep) < room)
          std::memset(bytes + keep, 0, room - static_cast<std::size_t>(keep));
      }
    }
    // Nothing below allocates.
    MoveInto(*nb, old);
    nb->h.presence = laid;
    SetCountOf(*nb, newCount);
    nb->slots = std::move(newSlots);
    DropOwned(*nb, laid);
    if (def.type == POINT && !alpha.empty())
      static_cast<PointBody &>(*nb).alphaName = std::move(alpha);
    if (def.type == SET)
      static_cast<SetBody &>(*nb).styles = std::move(styles);
    if (def.type == TEXT && !static_cast<TextBody &>(*nb).leader && fld::kTxLeader.Get(laid))
      static_cast<TextBody &>(*nb).leader.emplace();
    if (def.type == SET && !static_cast<SetBody &>(*nb).label && fld::kSetLabel.Get(laid))
      static_cast<SetBody &>(*nb).label.emplace();
    if (def.type == DYNAVIEW && fld::kDvLayerList.Get(laid) && !fld::kDvLayerList.Get(oldP))
      nb->Slot(fld::kDvLayerList.Get(laid)) = 0xFFFFFFFFu;
    body = std::move(nb);
    return body.get();
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

long SizeGeneric(const TypeDef &def, const RecordBody &b) {
  long slots = static_cast<long>(b.slots.size());
  return kHeaderSize + def.fixedSize + 4 * std::max(slots, static_cast<long>(def.minSlots));
}

constexpr PresenceWord kPlinePresence = static_cast<uint32_t>(PLINE) | fld::kAttrBit | (2u << 7);
constexpr PresenceWord kTablePresence = static_cast<uint32_t>(TABLE) | (1u << 7);

} // namespace

bool rec_LabelsOrInsertsMade() { return g_labelsOrInserts.load(std::memory_order_relaxed); }

// ---- Part accessors

uint32_t *BlBody::Points() { return &Slot(fld::kBlPoints.Get(h.presence)); }

char *TextBody::Chars() { return reinterpret_cast<char *>(SlotBytes(fld::kTxChars.Get(h.presence))); }

int32_t *TextBody::Anchors() {
  uint32_t k = fld::kTxAnchors.Get(h.presence);
  return k ? reinterpret_cast<int32_t *>(&Slot(k)) : nullptr;
}

uint32_t *SetBody::Elements() { return &Slot(fld::kSetElems.Get(h.presence)); }

double *SetBody::BeginStation() {
  uint32_t k = fld::kSetStation.Get(h.presence);
  return k ? reinterpret_cast<double *>(&Slot(k)) : nullptr;
}

unsigned char *AttributeBody::Data() { return SlotBytes(fld::kAtData.Get(h.presence)); }

int32_t *DynaviewBody::LayerList() {
  uint32_t k = fld::kDvLayerList.Get(h.presence);
  return k ? reinterpret_cast<int32_t *>(&Slot(k)) : nullptr;
}

unsigned char *BlockBody::Bytes() { return SlotBytes(fld::kBkBytes.Get(h.presence)); }

// ---- Layouts

void dntype_LayoutPoint(RecordBody &body) { Layout(kPointDef, body.h.presence, body.h.count); }
void dntype_LayoutBl(RecordBody &body) { Layout(kBlDef, body.h.presence, body.h.count); }
void dntype_LayoutPline(RecordBody &body) {
  body.h.presence = (body.h.presence & ~0x1C0u) | fld::kAttrBit | (2u << 7);
}
void dntype_LayoutText(RecordBody &body) { Layout(kTextDef, body.h.presence, body.h.count); }
void dntype_LayoutSet(RecordBody &body) { Layout(kSetDef, body.h.presence, body.h.count); }
void dntype_LayoutTable(RecordBody &body) { fld::kName.Set(body.h.presence, 1); }
void dntype_LayoutAttribute(RecordBody &body) { Layout(kAttributeDef, body.h.presence, CountOf(body)); }
void dntype_LayoutDynaview(RecordBody &body) { Layout(kDynaviewDef, body.h.presence, 0); }
void dntype_LayoutBlock(RecordBody &body) { Layout(kBlockDef, body.h.presence, body.h.count); }

// ---- Constructors

// A point is made in place from the last layout of its form: the fields a fresh body of
// LayOut has, with no template to copy.
PointLayout dntype_PointLayout(int flags, int count) {
  const int n = (flags & 16) && count > 0 ? count : 0;
  PresenceWord p = PresenceFromFlags(kPointDef, flags);
  const int slots = SlotsFor(kPointDef, p, n);
  return PointLayout{p, static_cast<uint16_t>(n), slots};
}

RecordBodyPtr dntype_CreatePoint(int flags, int count) {
  struct PointForm {
    int flags = -1;
    int count = 0;
    PointLayout layout;
  };
  thread_local PointForm form;
  try {
    if (form.flags != flags || form.count != count)
      form = PointForm{flags, count, dntype_PointLayout(flags, count)};
    return dntype_NewPoint(form.layout);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
RecordBodyPtr dntype_CreateBl(int flags, int count) { return CreateGeneric(kBlDef, flags, count); }
RecordBodyPtr dntype_CreateText(int flags, int count) { return CreateGeneric(kTextDef, flags, count); }
RecordBodyPtr dntype_CreateSet(int flags, int count) { return CreateGeneric(kSetDef, flags, count); }
RecordBodyPtr dntype_CreateAttribute(int flags, int count) {
  return CreateGeneric(kAttributeDef, flags, count);
}
RecordBodyPtr dntype_CreateDynaview(int flags) { return CreateGeneric(kDynaviewDef, flags, 0); }
RecordBodyPtr dntype_CreateBlock(int flags, int count) { return CreateGeneric(kBlockDef, flags, count); }

RecordBodyPtr dntype_CreatePline(int flags, int count) {
  try {
    auto b = std::make_unique<PlineBody>();
    b->h.presence = kPlinePresence;
    int n = (flags & 8) && count > 0 ? count : 0;
    b->h.count = static_cast<uint16_t>(n);
    b->slots.assign(2, 0u);
    b->codes.assign(static_cast<std::size_t>(n) * 2, 0);
    b->cps.resize(static_cast<std::size_t>(n));
    return b;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

RecordBodyPtr dntype_CreateTable(int flags, int count) {
  try {
    auto b = std::make_unique<TableBody>();
    b->h.presence = kTablePresence;
    int n = (flags & 8) && count > 0 ? count : 0;
    b->h.count = static_cast<uint16_t>(n);
    b->entries.resize(static_cast<std::size_t>(std::max(n, kTableMinEntries)));
    return b;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

// ---- Sizes

long dntype_SizePoint(const RecordBody &body) { return SizeGeneric(kPointDef, body); }
long dntype_SizeBl(const RecordBody &body) { return SizeGeneric(kBlDef, body); }
long dntype_SizeText(const RecordBody &body) { return SizeGeneric(kTextDef, body); }
long dntype_SizeSet(const RecordBody &body) { return SizeGeneric(kSetDef, body); }
long dntype_SizeAttribute(const RecordBody &body) { return SizeGeneric(kAttributeDef, body); }
long dntype_SizeDynaview(const RecordBody &body) { return SizeGeneric(kDynaviewDef, body); }
long dntype_SizeBlock(const RecordBody &body) { return SizeGeneric(kBlockDef, body); }
long dntype_SizePline(const RecordBody &body) {
  return kHeaderSize + kPlineFixedSize + 8 + kPlineCpSize * static_cast<long>(body.h.count);
}
long dntype_SizeTable(const RecordBody &body) {
  const auto &t = static_cast<const TableBody &>(body);
  return kHeaderSize + kTableFixedSize + kTableEntrySize * static_cast<long>(t.entries.size());
}

// ---- Modifiers

RecordBody *dntype_ModifyPoint(RecordBodyPtr &body, int flags, int count) {
  if (!body)
    return nullptr;
  if (flags == 16 || flags == 17) {
    // Only the link count changes: the links are the last part, resized in place.
    int n = count > 0 ? count : 0;
    uint32_t first = fld::kPtLinks.Get(body->h.presence);
    std::size_t slots = std::max<std::size_t>(first - 1 + static_cast<std::size_t>(n), 1);
    try {
      body->slots.resize(slots, 0u);
    } catch (const std::bad_alloc &) {
      return nullptr;
    }
    body->h.count = static_cast<uint16_t>(n);
    return body.get();
  }
  return ModifyGeneric(kPointDef, body, flags, count);
}

RecordBody *dntype_ModifyBl(RecordBodyPtr &body, int flags, int count) {
  return ModifyGeneric(kBlDef, body, flags, count);
}
RecordBody *dntype_ModifyText(RecordBodyPtr &body, int flags, int count) {
  RecordBody *b = ModifyGeneric(kTextDef, body, flags, count);
  if (b) {
    auto *tx = static_cast<TextBody *>(b);
    tx->Chars()[tx->h.count] = '\0'; // the characters are terminated again
  }
  return b;
}
RecordBody *dntype_ModifySet(RecordBodyPtr &body, int flags, int count) {
  return ModifyGeneric(kSetDef, body, flags, count);
}
RecordBody *dntype_ModifyAttribute(RecordBodyPtr &body, int flags, int count) {
  return ModifyGeneric(kAttributeDef, body, flags, count);
}
RecordBody *dntype_ModifyDynaview(RecordBodyPtr &body, int flags, int count) {
  return ModifyGeneric(kDynaviewDef, body, flags, count);
}
RecordBody *dntype_ModifyBlock(RecordBodyPtr &body, int flags, int count) {
  return ModifyGeneric(kBlockDef, body, flags, count);
}

RecordBody *dntype_ModifyPline(RecordBodyPtr &body, int flags, int count) {
  if (!body)
    return nullptr;
  if (!(flags & 8))
    return body.get();
  auto &pl = static_cast<PlineBody &>(*body);
  std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
  // Room grows by doubling, so that adding control points one by one stays linear; only
  // the reservations allocate, so a failure leaves the record as it was.
  try {
    if (n > pl.cps.capacity())
      pl.cps.reserve(std::max(n, 2 * pl.cps.capacity()));
    if (2 * n > pl.codes.capacity())
      pl.codes.reserve(std::max(2 * n, 2 * pl.codes.capacity()));
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  pl.codes.resize(2 * n, 0);
  pl.cps.resize(n);
  pl.h.count = static_cast<uint16_t>(n);
  return body.get();
}

RecordBody *dntype_ModifyTable(RecordBodyPtr &body, int flags, int count) {
  if (!body)
    return nullptr;
  fld::kName.Set(body->h.presence, 1);
  if (!(flags & 8))
    return body.get();
  auto &t = static_cast<TableBody &>(*body);
  int n = count > 0 ? count : 0;
  try {
    t.entries.resize(static_cast<std::size_t>(std::max(n, kTableMinEntries)));
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  t.h.count = static_cast<uint16_t>(n);
  return body.get();
}

// ---- By type

RecordBodyPtr dntype_Create(int type, int flags, int count) {
  switch (type) {
  case POINT: return dntype_CreatePoint(flags, count);
  case BL: return dntype_CreateBl(flags, count);
  case PLINE: return dntype_CreatePline(flags, count);
  case TEXT: return dntype_CreateText(flags, count);
  case SET: return dntype_CreateSet(flags, count);
  case TABLE: return dntype_CreateTable(flags, count);
  case ATTRIBUTE: return dntype_CreateAttribute(flags, count);
  case DYNAVIEW: return dntype_CreateDynaview(flags);
  case BLOCK: return dntype_CreateBlock(flags, count);
  default: return nullptr;
  }
}

RecordBody *dntype_Modify(RecordBodyPtr &body, int flags, int count) {
  if (!body)
    return nullptr;
  switch (body->Type()) {
  case POINT: return dntype_ModifyPoint(body, flags, count);
  case BL: return dntype_ModifyBl(body, flags, count);
  case PLINE: return dntype_ModifyPline(body, flags, count);
  case TEXT: return dntype_ModifyText(body, flags, count);
  case SET: return dntype_ModifySet(body, flags, count);
  case TABLE: return dntype_ModifyTable(body, flags, count);
  case ATTRIBUTE: return dntype_ModifyAttribute(body, flags, count);
  case DYNAVIEW: return dntype_ModifyDynaview(body, flags, count);
  case BLOCK: return dntype_ModifyBlock(body, flags, count);
  default: return nullptr;
  }
}

long dntype_Size(const RecordBody &body) {
  switch (body.Type()) {
  case POINT: return dntype_SizePoint(body);
  case BL: return dntype_SizeBl(body);
  case PLINE: return dntype_SizePline(body);
  case TEXT: return dntype_SizeText(body);
  case SET: return dntype_SizeSet(body);
  case TABLE: return dntype_SizeTable(body);
  case ATTRIBUTE: return dntype_SizeAttribute(body);
  case DYNAVIEW: return dntype_SizeDynaview(body);
  case BLOCK: return dntype_SizeBlock(body);
  default: return 0;
  }
}

// ---- Decoding

void rec_Decode(const RecordBody *body, int *type, int *flags, int *count) {
  int t = 0, f = 0, c = 0;
  if (body) {
    t = body->Type();
    if (t == PLINE) {
      f = 2 | 4 | (body->h.count > 0 ? 8 : 0);
      c = body->h.count;
    } else if (t == TABLE) {
      f = 8;
      c = body->h.count;
    } else if (const TypeDef *def = DefOf(t)) {
      PresenceWord p = body->h.presence;
      int n = CountOf(*body);
      for (int i = 0; i < def->partCount; ++i) {
        const PartDef &part = def->parts[i];
        if (part.always) {
          if (n > 0 && t != DYNAVIEW)
            f |= part.flag;
          continue;
        }
        if (part.field.Get(p))
          f |= part.flag;
        if (part.extraBit && (p & part.extraBit) && part.field.Get(p))
          f |= part.extraFlag;
      }
      c = t == DYNAVIEW ? 0 : n;
    } else {
      t = 0;
    }
  }
  if (type)
    *type = t;
  if (flags)
    *flags = f;
  if (count)
    *count = c;
}

void rec_DecodeByIndex(int32_t number, int *type, int *flags, int *count) {
  rec_Decode(rec_GetBody(number), type, flags, count);
}

// ---- Attribute link and name

namespace {
bool HasNamePart(const RecordBody *body) {
  switch (body->Type()) {
  case PLINE:
  case TABLE: return true;
  case POINT:
  case BL:
  case SET:
  case DYNAVIEW: return fld::kName.Get(body->h.presence) != 0;
  default: return false;
  }
}
} // namespace

void dntype_GetNameText(const RecordBody *body, char *text, int length) {
  if (!text || length <= 0)
    return;
  text[0] = '\0';
  if (!body || !HasNamePart(body))
    return;
  std::size_t n = std::min(body->name.size(), static_cast<std::size_t>(length));
  std::memcpy(text, body->name.data(), n);
  if (n < static_cast<std::size_t>(length))
    text[n] = '\0';
}

int dntype_SetNameText(RecordBody *body, const char *text, int maximum) {
  if (!body)
    return -1;
  body->name.clear();
  body->name.shrink_to_fit();
  if (maximum <= 0 || !text || !text[0])
    return 0;
  try {
    std::size_t n = strnlen(text, static_cast<std::size_t>(maximum));
    body->name.assign(text, n);
  } catch (const std::bad_alloc &) {
    return -1;
  }
  return 0;
}

// ---- Deep copy and free

RecordBodyPtr dntype_Clone(const RecordBody *body) {
  if (!body)
    return nullptr;
  try {
    RecordBodyPtr copy = CopyOf(*body);
    if (!copy)
      return nullptr;
    if (copy->name.size() > static_cast<std::size_t>(kNameMax))
      copy->name.resize(kNameMax);
    switch (copy->Type()) {
    case POINT: {
      auto &pt = static_cast<PointBody &>(*copy);
      // Terrain links are not copied.
      pt.h.count = 0;
      uint32_t first = fld::kPtLinks.Get(pt.h.presence);
      pt.slots.resize(std::max<std::size_t>(first - 1, 1));
      if (uint32_t *raw = pt.RawWord())
        *raw &= ~0xFFu;
      break;
    }
    case PLINE: {
      auto &pl = static_cast<PlineBody &>(*copy);
      if (pl.LineKind() != 4) {
        for (std::size_t i = 0; i < pl.cps.size(); ++i) {
          uint8_t &kind = pl.codes[2 * i];
          uint8_t &pairs = pl.codes[2 * i + 1];
          auto &data = pl.cps[i].pairs;
          if (kind >= 11) {
            // A spiral keeps its three parameter pairs; its vertices are computed again.
            data.resize(6, 0.0f);
            pairs = 3;
          } else {
            data.clear();
            pairs = 0;
          }
        }
      }
      break;
    }
    default: break;
    }
    return copy;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

void dntype_FreeRec(RecordBodyPtr &body) { body.reset(); }

// ---- Point bodies from blocks
// Each slot keeps its block in front of the body, a freed slot joins its block's free list,
// and a block with no body left is freed, except the one new bodies are taken from. The
// first blocks are small; once a project holds many points its blocks fill pages of 2 MiB,
// where the system gives them, since a walk over a model reads bodies far and wide.

namespace {

// The block in front of each body, padded so that the body keeps the heap's alignment.
constexpr std::size_t kFront = PointBodies::kFront;
static_assert(kFront >= sizeof(void *) * 2);
constexpr std::size_t kSlotBytes = kFront + (sizeof(PointBody) + kFront - 1) / kFront * kFront;
constexpr int kSmallSlots = 256;
constexpr std::size_t kBigBytes = std::size_t{2} << 20;
constexpr int kSmallBlocksFirst = 64; // blocks alive before new ones are big

struct PointBlock {
  PointBlock *prev = nullptr; // in the list of blocks with a free slot
  PointBlock *next = nullptr;
  unsigned char *free = nullptr; // freed slots; each links the next after its block word
  int live = 0;                  // bodies in use
  int used = 0;                  // slots handed out from the start
  int capacity = 0;
  bool listed = false;
  unsigned char *Slot(int i);
  bool Big() const;
};

// The slots follow the block's words.
constexpr std::size_t kSlotsAt = (sizeof(PointBlock) + kFront - 1) / kFront * kFront;
constexpr int kBigSlots = static_cast<int>((kBigBytes - kSlotsAt) / kSlotBytes);

bool PointBlock::Big() const { return capacity == kBigSlots; }

unsigned char *PointBlock::Slot(int i) {
  return reinterpret_cast<unsigned char *>(this) + kSlotsAt + static_cast<std::size_t>(i) * kSlotBytes;
}

// Big blocks no body uses are kept for the next ones, their pages left to the system to take
// back when it needs them: a project read again after a close takes no new pages.
constexpr int kSpareBlocks = 512;

// The pool's lock: held for a few dozen instructions at a time (a new block's memory asked
// for at most), so a thread that finds it held yields and tries again instead of sleeping.
// Taking and releasing it are one atomic exchange and one store where no other thread holds it.
class PoolLock {
public:
  void lock() noexcept {
    while (held_.exchange(true, std::memory_order_acquire))
      while (held_.load(std::memory_order_relaxed))
        std::this_thread::yield();
  }
  void unlock() noexcept { held_.store(false, std::memory_order_release); }

private:
  std::atomic<bool> held_{false};
};

struct PointPool {
  PoolLock lock;
  PointBlock *current = nullptr; // bodies are taken from here; kept while it is empty
  PointBlock *open = nullptr;    // other blocks with a free slot
  int blocks = 0;                // alive
  int spares = 0;
  void *spare[kSpareBlocks] = {};
};

constinit PointPool g_pool;

// A new empty block; std::bad_alloc when there is no memory for it.
PointBlock *NewBlock(bool big) {
  void *at = nullptr;
  if (big && g_pool.spares > 0) {
    at = g_pool.spare[--g_pool.spares];
  } else if (big) {
    at = ::operator new(kBigBytes, std::align_val_t{kBigBytes});
#ifdef MADV_HUGEPAGE
    madvise(at, kBigBytes, MADV_HUGEPAGE);
#endif
  } else {
    at = ::operator new(kSlotsAt + kSmallSlots * kSlotBytes);
  }
  auto *b = new (at) PointBlock;
  b->capacity = big ? kBigSlots : kSmallSlots;
  ++g_pool.blocks;
  return b;
}

void FreeBlock(PointBlock *b) {
  const bool big = b->Big();
  b->~PointBlock();
  --g_pool.blocks;
  if (!big) {
    ::operator delete(static_cast<void *>(b));
  } else if (g_pool.spares < kSpareBlocks) {
#ifdef MADV_FREE
    madvise(b, kBigBytes, MADV_FREE);
#endif
    g_pool.spare[g_pool.spares++] = b;
  } else {
    ::operator delete(static_cast<void *>(b), std::align_val_t{kBigBytes});
  }
}

void List(PointBlock *b) {
  b->prev = nullptr;
  b->next = g_pool.open;
  if (g_pool.open)
    g_pool.open->prev = b;
  g_pool.open = b;
  b->listed = true;
}

void Unlist(PointBlock *b) {
  if (b->prev)
    b->prev->next = b->next;
  else
    g_pool.open = b->next;
  if (b->next)
    b->next->prev = b->prev;
  b->prev = b->next = nullptr;
  b->listed = false;
}

} // namespace

namespace {

// A slot for a new body, its block counted one more body; under the pool's lock.
// std::bad_alloc when a new block cannot be had.
unsigned char *TakeSlot() {
  PointBlock *b = g_pool.current;
  if (!b || (!b->free && b->used == b->capacity)) {
    if (g_pool.open) {
      b = g_pool.open;
      Unlist(b);
    } else {
      b = NewBlock(g_pool.blocks >= kSmallBlocksFirst);
    }
    g_pool.current = b;
  }
  unsigned char *slot = b->free;
  if (slot) {
    std::memcpy(&b->free, slot + sizeof(void *), sizeof(void *));
  } else {
    slot = b->Slot(b->used++);
    std::memcpy(slot, &b, sizeof(void *));
  }
  ++b->live;
  ASAN_UNPOISON_MEMORY_REGION(slot + kFront, sizeof(PointBody));
  return slot + kFront;
}

// The slot of body memory `p` back to its block; under the pool's lock.
void GiveSlot(void *p) {
  unsigned char *slot = static_cast<unsigned char *>(p) - kFront;
  PointBlock *b = nullptr;
  std::memcpy(&b, slot, sizeof(void *));
  ASAN_POISON_MEMORY_REGION(p, sizeof(PointBody)); // a freed body stays out of reach
  std::memcpy(slot + sizeof(void *), &b->free, sizeof(void *));
  b->free = slot;
  --b->live;
  if (b == g_pool.current)
    return;
  if (b->live == 0) {
    if (b->listed)
      Unlist(b);
    FreeBlock(b);
  } else if (!b->listed) {
    List(b);
  }
}

} // namespace

void *PointBody::operator new(std::size_t size) {
  if (size != sizeof(PointBody))
    return ::operator new(size);
  std::lock_guard<PoolLock> hold(g_pool.lock);
  return TakeSlot();
}

void PointBody::operator delete(void *p, std::size_t size) noexcept {
  if (!p)
    return;
  if (size != sizeof(PointBody)) {
    ::operator delete(p);
    return;
  }
  std::lock_guard<PoolLock> hold(g_pool.lock);
  GiveSlot(p);
}

void PointBody::operator delete(void *p, PoolSlot) noexcept {
  std::lock_guard<PoolLock> hold(g_pool.lock);
  GiveSlot(p);
}

void PointBodies::Refill() {
  Release();
  std::lock_guard<PoolLock> hold(g_pool.lock);
  slots_[count_++] = TakeSlot(); // from the block bodies are taken from, made when none
  // The rest from that block; the word in front of each new slot is stored by Make.
  PointBlock *b = g_pool.current;
  block_ = b;
  int taken = 0;
  for (; count_ < kSlots && b->free; ++count_, ++taken) {
    unsigned char *slot = b->free;
    std::memcpy(&b->free, slot + sizeof(void *), sizeof(void *));
    ASAN_UNPOISON_MEMORY_REGION(slot + kFront, sizeof(PointBody));
    slots_[count_] = slot + kFront;
  }
  const int fresh = std::min(kSlots - count_, b->capacity - b->used);
  unsigned char *slot = b->Slot(b->used);
  for (int i = 0; i < fresh; ++i, slot += kSlotBytes) {
    ASAN_UNPOISON_MEMORY_REGION(slot + kFront, sizeof(PointBody));
    slots_[count_ + i] = slot + kFront;
  }
  b->used += fresh;
  count_ += fresh;
  b->live += taken + fresh;
}

void PointBodies::Release() noexcept {
  if (next_ < count_) {
    std::lock_guard<PoolLock> hold(g_pool.lock);
    for (int i = next_; i < count_; ++i) {
      std::memcpy(static_cast<unsigned char *>(slots_[i]) - kFront, &block_, sizeof block_);
      GiveSlot(slots_[i]);
    }
  }
  next_ = count_ = 0;
}
