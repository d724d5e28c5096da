// Record bodies: the common header, the presence word with its slot fields, the fixed
// fields of each record type and the layout, constructor, size and modifier routines.
//
// A body is replaced, never grown in place (except the forms the modifiers name): whoever
// holds a body pointer across a change fetches it again from the record table.
//
// Slots are 32-bit words numbered from 1. Parts that are owned blocks (name, alphanumeric
// name, leader, label block, named keyed items) keep their slot assigned so that the slot
// numbering is the same as in the file, but the block itself lives in a member of the body
// (a 32-bit slot cannot hold a pointer here); such a slot holds 0.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvex {

// Record types (flag word bits 0-5 and presence word bits 0-5).
enum RecordType : int {
  REC_EMPTY = 0,
  POINT = 1,
  BL = 2,
  PLINE = 3,
  TEXT = 4,
  SET = 5,
  TABLE = 7,
  ATTRIBUTE = 8,
  DYNAVIEW = 9,
  BLOCK = 10,
};

constexpr int kNameMax = 80;      // characters of a record name
constexpr int kAlphaNameLen = 17; // bytes of an alphanumeric point name
constexpr int kTableMinEntries = 30;
constexpr double kNullCoord = -9.99e29;

} // namespace corvex

// Named keyed items of a set or attribute record (owned block, kept by its own module).
struct NkaItems;
// Deep copy of an item block; none when memory runs out.
NkaItems *nka_CloneItems(const NkaItems *items);
void nka_FreeItems(NkaItems *items);

// Owning handle of an item block; copying makes a deep copy (std::bad_alloc when it fails).
class NkaHandle {
public:
  NkaHandle() = default;
  explicit NkaHandle(NkaItems *items) : items_(items) {}
  NkaHandle(const NkaHandle &other);
  NkaHandle &operator=(const NkaHandle &other);
  NkaHandle(NkaHandle &&other) noexcept : items_(other.items_) { other.items_ = nullptr; }
  NkaHandle &operator=(NkaHandle &&other) noexcept;
  ~NkaHandle() { nka_FreeItems(items_); }

  NkaItems *get() const { return items_; }
  void reset(NkaItems *items = nullptr);

private:
  NkaItems *items_ = nullptr;
};

struct RecordHeader {
  uint16_t count = 0;    // size of the type's variable part
  uint16_t group = 0;    // group number
  int16_t layer = 0;     // layer index
  uint8_t linetype = 0;  // linetype index (255 by layer); a point's symbol number
  uint8_t colour = 0;    // 0 by layer
  uint32_t presence = 0; // PresenceWord
  uint32_t link = 0;     // low 30 bits a related record, bits 30-31 flags
};

using PresenceWord = uint32_t;

// A slot field of the presence word: `width` bits from `shift`.
struct SlotField {
  int shift;
  int width;
  uint32_t Get(PresenceWord p) const { return (p >> shift) & ((1u << width) - 1u); }
  void Set(PresenceWord &p, uint32_t v) const {
    uint32_t mask = ((1u << width) - 1u) << shift;
    p = (p & ~mask) | ((v << shift) & mask);
  }
};

namespace corvex::field {
constexpr uint32_t kAttrBit = 1u << 6;
constexpr SlotField kName{7, 2};
// POINT
constexpr SlotField kPtLabel{9, 2};
constexpr uint32_t kPtRawBit = 1u << 17;
constexpr SlotField kPtAlpha{11, 3};
constexpr SlotField kPtLinks{14, 3};
// BL
constexpr SlotField kBlPoints{9, 2};
// TEXT
constexpr SlotField kTxAnchors{9, 2};
constexpr uint32_t kTxThirdBit = 1u << 11;
constexpr SlotField kTxLeader{12, 3};
constexpr SlotField kTxChars{15, 3};
// SET
constexpr SlotField kSetLabel{9, 2};
constexpr SlotField kSetPlace{11, 3};
constexpr SlotField kSetStation{14, 3};
constexpr SlotField kSetElems{17, 4};
constexpr SlotField kSetItems{21, 4};
constexpr SlotField kSetDesign{30, 2};
// ATTRIBUTE
constexpr SlotField kAtData{9, 2};
constexpr SlotField kAtItems{11, 2};
// DYNAVIEW
constexpr SlotField kDvLayerList{9, 2};
// BLOCK
constexpr SlotField kBkBytes{9, 2};
// PLINE
constexpr SlotField kPlKind{28, 4};
} // namespace corvex::field

// The slot words of a body: a few in the body itself, more on the heap, so that a small body
// is one allocation. A growth that cannot be had throws std::bad_alloc, as a vector does.
class SlotWords {
public:
  SlotWords() = default;
  SlotWords(const SlotWords &other) { CopyFrom(other); }
  SlotWords &operator=(const SlotWords &other) {
    if (this != &other) {
      SlotWords copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  SlotWords(SlotWords &&other) noexcept { Take(other); }
  SlotWords &operator=(SlotWords &&other) noexcept {
    if (this != &other) {
      heap_.reset();
      Take(other);
    }
    return *this;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  uint32_t *data() { return heap_ ? heap_.get() : inline_; }
  const uint32_t *data() const { return heap_ ? heap_.get() : inline_; }
  uint32_t &operator[](std::size_t i) { return data()[i]; }
  const uint32_t &operator[](std::size_t i) const { return data()[i]; }
  uint32_t *begin() { return data(); }
  uint32_t *end() { return data() + size_; }
  const uint32_t *begin() const { return data(); }
  const uint32_t *end() const { return data() + size_; }

  void assign(std::size_t n, uint32_t value) {
    Reserve(n, false);
    std::fill(data(), data() + n, value);
    size_ = static_cast<uint32_t>(n);
  }
  // n words of zero; a few words fill the inline room at once, with no call.
  void assignZeros(std::size_t n) {
    if (n <= kInline && !heap_) {
      std::fill_n(inline_, kInline, 0u);
      size_ = static_cast<uint32_t>(n);
      return;
    }
    assign(n, 0u);
  }
  void resize(std::size_t n, uint32_t value = 0) {
    Reserve(n, true);
    if (n > size_)
      std::fill(data() + size_, data() + n, value);
    size_ = static_cast<uint32_t>(n);
  }

private:
  static constexpr std::size_t kInline = 8;

  // Room for n words; the words kept when `keep`.
  void Reserve(std::size_t n, bool keep) {
    if (n <= capacity_)
      return;
    std::unique_ptr<uint32_t[]> grown(new uint32_t[n]);
    if (keep)
      std::copy(data(), data() + size_, grown.get());
    heap_ = std::move(grown);
    capacity_ = static_cast<uint32_t>(n);
  }
  void CopyFrom(const SlotWords &other) {
    Reserve(other.size_, false);
    std::copy(other.begin(), other.end(), data());
    size_ = other.size_;
  }
  void Take(SlotWords &other) {
    size_ = other.size_;
    capacity_ = other.capacity_;
    heap_ = std::move(other.heap_);
    if (!heap_)
      std::copy(other.inline_, other.inline_ + size_, inline_);
    other.size_ = 0;
    other.capacity_ = kInline;
  }

  uint32_t size_ = 0;
  uint32_t capacity_ = kInline;
  std::unique_ptr<uint32_t[]> heap_;
  uint32_t inline_[kInline];
};

struct RecordBody {
  RecordHeader h;
  SlotWords slots; // slot k at slots[k - 1]
  std::string name;            // the name part's text; empty when none

  RecordBody() = default;
  RecordBody(const RecordBody &) = default;
  RecordBody &operator=(const RecordBody &) = default;
  RecordBody(RecordBody &&) noexcept = default;
  RecordBody &operator=(RecordBody &&) noexcept = default;
  virtual ~RecordBody() = default;

  int Type() const { return static_cast<int>(h.presence & 63u); }
  bool HasAttrLink() const { return (h.presence & corvex::field::kAttrBit) != 0; }
  // Slot k (1-based) of the body.
  uint32_t &Slot(uint32_t k) { return slots[k - 1]; }
  uint32_t Slot(uint32_t k) const { return slots[k - 1]; }
  // Bytes from slot k on.
  unsigned char *SlotBytes(uint32_t k) { return reinterpret_cast<unsigned char *>(&slots[k - 1]); }
  const unsigned char *SlotBytes(uint32_t k) const {
    return reinterpret_cast<const unsigned char *>(&slots[k - 1]);
  }
};

struct PointBody : RecordBody {
  // Point bodies come from blocks of many (a project holds millions); a block goes back to
  // the heap when its last body is freed. std::bad_alloc when a new block cannot be had.
  static void *operator new(std::size_t size);
  static void operator delete(void *p, std::size_t size) noexcept;
  // A body made in a slot taken from the pool before (see PointBodies).
  struct PoolSlot {
    void *at;
  };
  static void *operator new(std::size_t, PoolSlot slot) { return slot.at; }
  static void operator delete(void *p, PoolSlot) noexcept; // the slot back to the pool

  // Whatever changes x or y of a body in the table then calls rec_PointPlaced (the position
  // index follows the points by it).
  double x = 0, y = 0, z = 0;
  uint32_t number = 0;            // point-number word
  std::vector<char> alphaName;    // 17 bytes when the part is present
  // the count link words (slot field 14-16)
  uint32_t *Links() { return &Slot(corvex::field::kPtLinks.Get(h.presence)); }
  // none without the part
  uint32_t *LabelPair() {
    uint32_t k = corvex::field::kPtLabel.Get(h.presence);
    return k ? &Slot(k) : nullptr;
  }
  // none without the part
  uint32_t *RawWord() {
    uint32_t k = corvex::field::kPtLabel.Get(h.presence);
    return k && (h.presence & corvex::field::kPtRawBit) ? &Slot(k + 2) : nullptr;
  }
};

// Point bodies made many in a row, by one thread: their slots are taken from the pool some at
// a time, so that a body made takes no lock. Slots not used go back when it ends or on Release.
class PointBodies {
public:
  PointBodies() = default;
  PointBodies(const PointBodies &) = delete;
  PointBodies &operator=(const PointBodies &) = delete;
  ~PointBodies() { Release(); }

  // A body as `new PointBody` makes it; std::bad_alloc when none can be had.
  std::unique_ptr<PointBody> Make() {
    if (next_ == count_)
      Refill();
    auto *at = static_cast<unsigned char *>(slots_[next_++]);
    // The slot's word in front of the body names its block: stored as the body is made
    // rather than for all the slots taken at once, whose memory is seldom in the cache.
    std::memcpy(at - kFront, &block_, sizeof block_);
    return std::unique_ptr<PointBody>(new (PointBody::PoolSlot{at}) PointBody);
  }
  void Release() noexcept;

  // Bytes in front of each body in the pool's slots, the first of them its block's address.
  static constexpr std::size_t kFront = alignof(std::max_align_t);

private:
  static constexpr int kSlots = 64;
  void Refill(); // std::bad_alloc when not one slot can be had

  void *slots_[kSlots]; // bodies' memory, all in one block
  void *block_ = nullptr;
  int next_ = 0;
  int count_ = 0;
};

struct BlBody : RecordBody {
  uint32_t spare = 0;
  uint32_t *Points(); // count point numbers
};

struct ControlPoint {
  double x = 0, y = 0;
  float param = 0;
  std::vector<float> pairs; // dx, dy of each vertex pair (the code array gives the count)
};

struct PlineBody : RecordBody {
  std::vector<uint8_t> codes; // two bytes per control point: curve type, vertex pair count
  double begStation = 0;
  double elevation = 0;
  std::vector<ControlPoint> cps;
  int LineKind() const { return static_cast<int>(corvex::field::kPlKind.Get(h.presence)); }
};

// Leader block of a text (40 bytes).
struct TextLeader {
  double values[3] = {};
  int32_t ref1 = 0; // record number, or the complement of a horizontal alignment index
  int32_t ref2 = 0; // record number
  uint8_t codes[4] = {};
};

struct TextBody : RecordBody {
  double x = 0, y = 0, z = 0;
  float height = 0, angle = 0, widthRatio = 0;
  float heightVec[2] = {}, widthVec[2] = {};
  uint32_t word = 0; // kind, slant, font (bits 16-22), justification
  std::optional<TextLeader> leader;
  char *Chars();       // count + 1 bytes
  int32_t *Anchors();  // two (three with the third anchor) point numbers; none without
  int FontIndex() const { return static_cast<int>((word >> 16) & 0x7f); }
  void SetFontIndex(int font) { word = (word & ~(0x7fu << 16)) | ((static_cast<uint32_t>(font) & 0x7f) << 16); }
};

// Label block of a set (64 bytes).
struct SetLabelBlock {
  float values[6] = {};
  int32_t style = 0; // text style index
  char text1[16] = {};
  char text2[16] = {};
  uint8_t b1 = 0, b2 = 0, justify = 0, spare = 0;
};

struct SetBody : RecordBody {
  std::vector<uint8_t> styles; // segment-label style per element
  std::optional<SetLabelBlock> label;
  NkaHandle items;
  uint32_t *Elements(); // count element words
  double *BeginStation(); // none without the part
};

// Entry of a table (28 bytes).
struct TableEntry {
  int32_t p1 = 0, p2 = 0, p3 = 0;
  int32_t label = 0;
  uint16_t flags = 0;
  char text[10] = {};
};

struct TableBody : RecordBody {
  double originX = 0, originY = 0;
  float totalHeight = 0, totalWidth = 0, angle = 0, titleFactor = 0, rowFactor = 0, gap = 0;
  float columnWidths[10] = {};
  int32_t kind = 0, settingsValue = 0, lineStart = 0, curveStart = 0;
  int32_t titleStyle = 0, entryStyle = 0;
  int16_t settingsShort = 0;
  uint8_t settingsBytes[3] = {};
  uint8_t columnCount = 0;
  uint8_t columnCodes[10] = {};
  char linePrefix[10] = {}, curvePrefix[10] = {};
  char titlePrefix[18] = {};
  char titles[9][26] = {};
  TableEntry head;                // the 28-byte slot before the first entry
  std::vector<TableEntry> entries; // room for max(count, 30)
};

struct AttributeBody : RecordBody {
  int32_t dataSize = 0;
  NkaHandle items;
  unsigned char *Data(); // dataSize bytes
};

struct DynaviewBody : RecordBody {
  double cx = 0, cy = 0, size = 0, rotation = 0, tiltX = 0, tiltY = 0, scale = 0;
  double exaggeration = 0;
  double box[4] = {}; // xmin, ymin, xmax, ymax
  uint32_t spare = 0;
  int32_t *LayerList(); // none without the part
};

struct BlockBody : RecordBody {
  double values[9] = {}; // position x, y, z, scales, rotation
  int32_t anchor = 0;    // anchor point number, 0 none
  unsigned char *Bytes(); // count attribute bytes
};

using RecordBodyPtr = std::unique_ptr<RecordBody>;

// ---- Layout, constructor, size and modifier of each type. A constructor gives none when
// memory runs out. A modifier replaces `body` by the rebuilt body (freeing the old one) and
// returns it, or returns none and leaves `body` as it was.
void dntype_LayoutPoint(RecordBody &body);
void dntype_LayoutBl(RecordBody &body);
void dntype_LayoutPline(RecordBody &body);
void dntype_LayoutText(RecordBody &body);
void dntype_LayoutSet(RecordBody &body);
void dntype_LayoutTable(RecordBody &body);
void dntype_LayoutAttribute(RecordBody &body);
void dntype_LayoutDynaview(RecordBody &body);
void dntype_LayoutBlock(RecordBody &body);

// Whether this process has laid out a block insert or a point with a label part (once true,
// true for good): until then no record refers to a block definition.
bool rec_LabelsOrInsertsMade();

RecordBodyPtr dntype_CreatePoint(int flags, int count);
// What dntype_CreatePoint(flags, count) gives a body: its presence word, count and slots.
struct PointLayout {
  PresenceWord presence = 0;
  uint16_t count = 0;
  int slots = 0;
};
PointLayout dntype_PointLayout(int flags, int count);
// The body dntype_CreatePoint makes for that layout, for a caller that makes many of one
// layout; std::bad_alloc where dntype_CreatePoint gives none.
// With `from`, the body's slot is taken from there.
inline std::unique_ptr<PointBody> dntype_NewPoint(const PointLayout &layout,
                                                  PointBodies *from = nullptr) {
  // Default-initialised: the slot words past those assigned stay unset, as in a copy.
  std::unique_ptr<PointBody> b(from ? from->Make() : std::unique_ptr<PointBody>(new PointBody));
  b->h.presence = layout.presence;
  b->h.count = layout.count;
  b->slots.assignZeros(static_cast<std::size_t>(layout.slots));
  if (corvex::field::kPtAlpha.Get(layout.presence))
    b->alphaName.assign(corvex::kAlphaNameLen, '\0');
  return b;
}
RecordBodyPtr dntype_CreateBl(int flags, int count);
RecordBodyPtr dntype_CreatePline(int flags, int count);
RecordBodyPtr dntype_CreateText(int flags, int count);
RecordBodyPtr dntype_CreateSet(int flags, int count);
RecordBodyPtr dntype_CreateTable(int flags, int count);
RecordBodyPtr dntype_CreateAttribute(int flags, int count);
RecordBodyPtr dntype_CreateDynaview(int flags);
RecordBodyPtr dntype_CreateBlock(int flags, int count);

long dntype_SizePoint(const RecordBody &body);
long dntype_SizeBl(const RecordBody &body);
long dntype_SizePline(const RecordBody &body);
long dntype_SizeText(const RecordBody &body);
long dntype_SizeSet(const RecordBody &body);
long dntype_SizeTable(const RecordBody &body);
long dntype_SizeAttribute(const RecordBody &body);
long dntype_SizeDynaview(const RecordBody &body);
long dntype_SizeBlock(const RecordBody &body);

RecordBody *dntype_ModifyPoint(RecordBodyPtr &body, int flags, int count);
RecordBody *dntype_ModifyBl(RecordBodyPtr &body, int flags, int count);
RecordBody *dntype_ModifyPline(RecordBodyPtr &body, int flags, int count);
RecordBody *dntype_ModifyText(RecordBodyPtr &body, int flags, int count);
RecordBody *dntype_ModifySet(RecordBodyPtr &body, int flags, int count);
RecordBody *dntype_ModifyTable(RecordBodyPtr &body, int flags, int count);
RecordBody *dntype_ModifyAttribute(RecordBodyPtr &body, int flags, int count);
RecordBody *dntype_ModifyDynaview(RecordBodyPtr &body, int flags, int count);
RecordBody *dntype_ModifyBlock(RecordBodyPtr &body, int flags, int count);

// By type code: none for an unknown type (or out of memory).
RecordBodyPtr dntype_Create(int type, int flags, int count);
// By the body's type: none for a type without a modifier or on failure.
RecordBody *dntype_Modify(RecordBodyPtr &body, int flags, int count);
long dntype_Size(const RecordBody &body);

// Constructor flags and count that rebuild a body with the same parts; 0, 0, 0 for none.
void rec_Decode(const RecordBody *body, int *type, int *flags, int *count);
void rec_DecodeByIndex(int32_t number, int *type, int *flags, int *count);

// The attribute link of a body that has the part (slot 1); 0 and nothing set otherwise.
inline int32_t dntype_GetAttrLink(const RecordBody *body) {
  if (!body || body->Type() == corvex::TABLE || !body->HasAttrLink())
    return 0;
  return static_cast<int32_t>(body->Slot(1));
}
inline void dntype_SetAttrLink(RecordBody *body, int32_t value) {
  if (!body || body->Type() == corvex::TABLE || !body->HasAttrLink())
    return;
  body->Slot(1) = static_cast<uint32_t>(value);
}
// Copies the name (at most `length` bytes with the terminator when it fits).
void dntype_GetNameText(const RecordBody *body, char *text, int length);
int dntype_SetNameText(RecordBody *body, const char *text, int maximum);
// Deep copy with the copy's own owned blocks (see the record layout rules); none on failure.
RecordBodyPtr dntype_Clone(const RecordBody *body);
void dntype_FreeRec(RecordBodyPtr &body);
