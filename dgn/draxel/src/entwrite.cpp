// The writing frame: dispatch of dgnEntWrite, appending at the end of design, header
// words, UORs, ranges, and the completion of complex elements and cells.
#include <cmath>
#include <cstring>

#include "draxel.h"
#include "encodings.h"
#include "writer.h"

namespace draxel {

// Takes one element at a time from dgnEntWrite and either hands it to the writer for its type,
// opens a complex element or cell, or closes the innermost open one on an end marker. This state
// is shared by all slots: the element being built, the running ranges and levels, and the handle
// that owns what is open; each slot keeps its own nesting. A complex header is first reserved at
// the end of design, its components are appended after it, and closing goes back to fill in
// lengths and ranges, so that order must hold.
SharedWriteState g_write;

void ResetSharedWriteState() {
  std::memset(&g_write, 0, sizeof g_write);
  // Zero bytes would make a range that already holds the value 0, so both ranges are emptied after
  // the memset.
  RangeReset(g_write.componentRange);
  RangeReset(g_write.cellRange);
}

void EntitySymbology(const DgnEntity &entity, Symbology &s) {
  s.level = entity.level;
  // Consym relies on this order of the values: class, the bit for 0x8000, style, weight, colour.
  s.values[0] = entity.elementClass;
  s.values[1] = 0;
  s.values[2] = entity.style;
  s.values[3] = entity.weight;
  s.values[4] = entity.colour;
  s.group[0] = 0;
  s.group[1] = entity.graphicGroup;
}

void Consym(const int16_t (&values)[5], uint16_t extra, uint16_t &symbology, uint16_t &properties) {
  // Passing through uint16_t keeps a negative value from spreading its sign before the masks
  // apply.
  const auto u = [&](int i) { return static_cast<unsigned>(static_cast<uint16_t>(values[i])); };
  // Colour 3, weight 2 and style 1 give 0x0311; FillEntityHead takes the word apart the same way.
  symbology = static_cast<uint16_t>((u(4) & 0xFFu) << 8 | (u(3) & 0x1Fu) << 3 | (u(2) & 7u));
  properties = static_cast<uint16_t>((u(1) & 1u) << 15 | (u(0) & 0xFu) | extra);
}

int32_t Wrap32(double value) {
  // Within 2^63 the truncating conversion is exact and wraps to 32 bits as the remainder does.
  if (std::fabs(value) < 9223372036854775808.0)
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(value)));
  // NaN fails the comparison above and arrives here with the infinities; none of them can be
  // converted to an integer.
  if (!std::isfinite(value))
    return 0;
  const double whole = std::fmod(std::trunc(value), 4294967296.0);  // exact, |whole| < 2^32
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(whole)));
}

namespace {

// Also the stride of the packed UOR arrays. Anything other than 3 counts as 2, and z is then left
// out.
int Dimension(const Slot &slot) { return slot.dimension == 3 ? 3 : 2; }

double Product(const Slot &slot, const double (&point)[3], int axis) {
  return (point[axis] - slot.origin[axis]) * slot.uorPerMaster;
}

}  // namespace

bool InPlane(const Slot &slot, const double (*points)[3], int count) {
  const int dim = Dimension(slot);
  for (int i = 0; i < count; ++i)
    for (int axis = 0; axis < dim; ++axis) {
      // The test is a negated "inside", so that a NaN coordinate is refused too.
      const double u = Product(slot, points[i], axis);
      // Truncation toward zero keeps these within -2^31 to 2^31 - 1.
      if (!(u > -2147483649.0 && u < 2147483648.0))
        return false;
    }
  return true;
}

void ToUorInt(const Slot &slot, const double (*points)[3], int count, int32_t *uors) {
  const int dim = Dimension(slot);
  for (int i = 0; i < count; ++i)
    for (int axis = 0; axis < dim; ++axis) {
      int32_t u = Wrap32(Product(slot, points[i], axis));
      // Only z is adjusted: INT32_MIN itself is not passed on for that axis.
      if (axis == 2 && u == INT32_MIN)
        u = INT32_MIN + 1;
      uors[dim * i + axis] = u;
    }
}

// Like ToUorInt but without truncation, so fractions of a UOR are kept.
void ToUorReal(const Slot &slot, const double (*points)[3], int count, double *uors) {
  const int dim = Dimension(slot);
  for (int i = 0; i < count; ++i)
    for (int axis = 0; axis < dim; ++axis) {
      double u = Product(slot, points[i], axis);
      if (axis == 2 && u == -kUorShift)
        u = -kUorShift + 1.0;
      uors[dim * i + axis] = u;
    }
}

// Ranges are gathered in these shifted coordinates; RangeValueWord takes the shift off again.
void Tcoord(int values, const int32_t *uors, double *shifted) {
  for (int i = 0; i < values; ++i)
    shifted[i] = static_cast<double>(uors[i]) + kUorShift;
}

void Vert(int values, double *shifted, int32_t *out) {
  for (int i = 0; i < values; ++i) {
    // The rounded value is also stored back, so a range later taken from the shifted array agrees
    // with the integers in out.
    shifted[i] = std::round(shifted[i]);
    out[i] = Wrap32(shifted[i] - kUorShift);
  }
}

// Leaves low above high, which is how CellEnd recognises a range that nothing was added to.
void RangeReset(Range &range) {
  for (int axis = 0; axis < 3; ++axis) {
    range.low[axis] = kEmptyRange;
    range.high[axis] = -kEmptyRange;
  }
}

void RangeAdd(Range &range, int dimension, int values, const double *shifted) {
  // Only whole points count: with dimension 2 and 5 values, the fifth is ignored. In two
  // dimensions the z range is left as it was.
  for (int i = 0; i + dimension <= values; i += dimension)
    for (int axis = 0; axis < dimension; ++axis) {
      const double v = shifted[i + axis];
      if (v < range.low[axis])
        range.low[axis] = v;
      if (v > range.high[axis])
        range.high[axis] = v;
    }
}

namespace {

void Take(Range &into, const Range &range) {
  for (int axis = 0; axis < 3; ++axis) {
    if (range.low[axis] < into.low[axis])
      into.low[axis] = range.low[axis];
    if (range.high[axis] > into.high[axis])
      into.high[axis] = range.high[axis];
  }
}

uint32_t RangeValueWord(double m) {
  // Gives offset binary, which RangeValue reads back: a UOR of 5 becomes 0x80000005 and -1 becomes
  // 0x7FFFFFFF.
  return static_cast<uint32_t>(Wrap32(m - kUorShift)) + 0x80000000u;
}

void Put32(uint16_t *words, uint32_t v) {
  words[0] = static_cast<uint16_t>(v >> 16);
  words[1] = static_cast<uint16_t>(v & 0xFFFF);
}

// Handle of the open complex element or cell, 0 none. A slot freed without closing
// (a failed header write, dgnInit) leaves nothing open.
int16_t Owner() {
  const int16_t owner = g_write.owner;
  if (owner < 1 || owner > kSlotCount || !g_slots[owner - 1].open ||
      g_slots[owner - 1].write.openType == 0)
    g_write.owner = 0;
  // The bit must go with the owner, or RangeFinish would mark a plain element as a component.
  if (g_write.owner == 0)
    g_write.complexBit = 0;
  return g_write.owner;
}

// The open complex element or cell belongs to the current handle.
bool Inside() {
  const int16_t owner = Owner();
  // With nothing open the answer is also true. What a plain element then adds to the shared ranges
  // is discarded by the resets in ComplexStart and OpenCell.
  return owner == 0 || owner == g_current;
}

}  // namespace

// Fills twelve words: three lows, then three highs, each with its high word first.
void RangeWords(const Range &range, int dimension, uint16_t *words) {
  for (int axis = 0; axis < 3; ++axis) {
    uint32_t low = RangeValueWord(range.low[axis]);
    uint32_t high = RangeValueWord(range.high[axis]);
    if (axis == 2 && dimension != 3) {
      low = 0x80000000u;   // 0 + 0x80000000
      high = 0x7FFFFFFFu;  // -1 + 0x80000000
    }
    Put32(words + 2 * axis, low);
    Put32(words + 6 + 2 * axis, high);
  }
}

void RangeFinish(const Range &range, int dimension) {
  uint16_t *h = g_write.element;
  RangeWords(range, dimension, h + 2);
  // This call must come before complexBit is used below, because Owner clears the bit when the
  // recorded owner is stale.
  if (!Inside())
    return;  // a plain element of another file
  Take(g_write.componentRange, range);
  Take(g_write.cellRange, range);
  ++g_write.componentCount;
  h[0] = static_cast<uint16_t>(h[0] | g_write.complexBit);
  if (g_write.complexBit == 0x80) {
    const int level = h[0] & 0x3F;
    // Level 0 has no bit in the mask. Level 17 sets bit 0 of the second word, the layout that
    // LevelDisplayed reads.
    if (level > 0)
      g_write.levelMask[(level - 1) / 16] =
          static_cast<uint16_t>(g_write.levelMask[(level - 1) / 16] | 1u << ((level - 1) % 16));
  }
}

void ComponentRangeWords(int dimension) {
  RangeWords(g_write.componentRange, dimension, g_write.element + 2);
}

void CellRangeWords(int dimension) { RangeWords(g_write.cellRange, dimension, g_write.element + 2); }

// Appends words at the end of design, with a new end-of-design word behind them in the same write.
void Puttfil(int n, const uint16_t *words) {
  if (g_write.failed)
    return;  // an earlier piece failed: the element stays out of the file
  int16_t status;
  Slot *slot = CheckHandle(g_current, status);
  if (!slot || n < 0 || n > kElementWords) {
    g_write.failed = true;
    return;
  }
  static uint8_t bytes[kElementBytes + 2];
  for (int i = 0; i < n; ++i)
    PutWord(bytes + 2 * i, words[i]);
  PutWord(bytes + 2 * n, kEndOfDesign);
  const int32_t end = slot->endOfDesign;
  PutBytes(2 * n + 2, end, bytes, status);
  if (status != 0) {
    // Put back the end-of-design word the failed write may have overwritten.
    uint8_t word[2];
    PutWord(word, kEndOfDesign);
    PutBytes(2, end, word, status);
    g_write.failed = true;
    return;
  }
  // Moves past the element but not past the end-of-design word, so the next element overwrites
  // that word: 20 words write 42 bytes and move the end by 40.
  slot->endOfDesign = end + 2 * n;
  slot->write.modified = true;
}

void ComplexStart(Slot &slot, int16_t &status) {
  // Kept whole, so that a failed reservation gives an enclosing cell its state back.
  const SharedWriteState saved = g_write;
  g_write.complexBit = 0x80;
  g_write.complexHeaderWord = slot.endOfDesign / 2;
  g_write.componentCount = 0;
  g_write.owner = g_current;
  uint16_t reserved[kComplexHeaderWords] = {};
  // Until ComplexEnd writes the real header, a reader stops here and sees nothing of the
  // unfinished element.
  reserved[0] = kEndOfDesign;
  Puttfil(kComplexHeaderWords, reserved);
  if (g_write.failed) {
    g_write = saved;
    status = -1;
    return;
  }
  RangeReset(g_write.componentRange);
  // Close needs these copies to take a refused element's share out of the enclosing cell.
  g_write.cellRangeBefore = g_write.cellRange;
  std::memcpy(g_write.levelMaskBefore, g_write.levelMask, sizeof g_write.levelMask);
  status = 0;
}

void ComplexEnd(Slot &slot, int16_t type, int16_t &status) {
  // Within a cell the bit and the owner stay set, since further components of the cell may follow.
  const bool inCell = slot.write.inCell;
  if (!inCell) {
    g_write.complexBit = 0;
    g_write.owner = 0;
  }
  uint16_t *h = g_write.element;
  // Level 5 and type 12 inside a cell give 0x0C85. Words not set in this function, such as the
  // symbology in word 17, keep what the shared element buffer last held.
  h[0] = static_cast<uint16_t>((h[0] & 0x7Fu) | static_cast<unsigned>(type) << 8 | (inCell ? 0x80u : 0u));
  // Counts the words after the first two, so by the reckoning of Dgnread the header is 28 words
  // long.
  h[1] = 26;
  ComponentRangeWords(Dimension(slot));
  // Puts the linkage at word 16 + 4 = 20, directly after the words written here; bit 0x800 below
  // announces it.
  h[15] = 4;
  h[16] = static_cast<uint16_t>(h[16] | 0x0A00u);
  // Counts the words after word 18: a header at word 100 with the design ending at word 160 gives
  // 41.
  h[18] = static_cast<uint16_t>(slot.endOfDesign / 2 - g_write.complexHeaderWord - 19);
  h[19] = static_cast<uint16_t>(g_write.componentCount);
  // Replaces the reserved end-of-design word, which brings the element and its components into the
  // design. It therefore comes after all fields are set.
  PutWords(20, g_write.complexHeaderWord, h, status);
  if (status != 0)
    status = -1;
  g_write.complexHeaderWord += 20;
}

namespace {

void CellEnd(Slot &slot, uint16_t word0, int16_t &status) {
  status = 0;
  g_write.complexBit = 0;
  g_write.owner = 0;
  const int32_t at = slot.write.cellHeaderWord;
  uint16_t words[12];
  int16_t s = 0;
  bool failed = false;
  // Only single fields of the header already in the file are replaced. A failed write does not
  // stop the later ones; all failures are reported together as -1.
  PutWords(1, at, &word0, s);
  failed |= s != 0;
  // A cell without components keeps the range its header was written with.
  if (g_write.cellRange.low[0] <= g_write.cellRange.high[0]) {
    RangeWords(g_write.cellRange, Dimension(slot), words);
    PutWords(12, at + 2, words, s);
    failed |= s != 0;
  }
  const auto length = static_cast<uint16_t>(slot.endOfDesign / 2 - at - 19);
  PutWords(1, at + 18, &length, s);
  failed |= s != 0;
  // Words 22 to 25 are the ones LevelDisplayed tests when it decides whether to show a cell.
  PutWords(4, at + 22, g_write.levelMask, s);
  failed |= s != 0;
  if (failed)
    status = -1;
}

}  // namespace

void T2end(Slot &slot, int16_t &status) { CellEnd(slot, 0x0200, status); }

void T34end(Slot &slot, int16_t &status) {
  // The lowest level used; a definition without components gets level 0.
  unsigned level = 0;
  for (int word = 0; word < 4 && level == 0; ++word)
    for (int bit = 0; bit < 16; ++bit)
      if (g_write.levelMask[word] & 1u << bit) {
        // The reverse of the bit placing in RangeFinish: word 1, bit 0 is level 17.
        level = static_cast<unsigned>(16 * word + bit + 1);
        break;
      }
  // 0x2200 is type 34 in the high byte, with the level in the low six bits.
  CellEnd(slot, static_cast<uint16_t>(0x2200u | (level & 0x3Fu)), status);
}

namespace {

void CloseCell(Slot &slot, int16_t &status) {
  if (slot.write.openType == 2)
    T2end(slot, status);
  else
    T34end(slot, status);
  // Cleared even when completion failed, so a later end marker does not try to close the same cell
  // again.
  slot.write.inCell = false;
  slot.write.savedType = 0;
  slot.write.openType = 0;
}

// Word 18 of a complex or cell header counts the words after it to the end of the
// element in 16 bits; an element that long cannot be written.
bool TooLong(const Slot &slot, int32_t headerWord) { return slot.endOfDesign / 2 - headerWord - 19 > 0xFFFF; }

// A refused element leaves the design: the end goes back to its reserved header, whose
// first word already ends the design.
void Withdraw(Slot &slot, int32_t headerWord) {
  // Converts words to bytes. The components remain behind the new end until later elements
  // overwrite them.
  slot.endOfDesign = 2 * headerWord;
  slot.write.modified = true;
}

// Type 101: completes the innermost open element of the slot. One too long to complete
// is taken out of the file and refused with -20.
int16_t Close(Slot &slot) {
  int16_t status = 0;
  switch (slot.write.openType) {
  case 12:
  case 14:
    if (TooLong(slot, g_write.complexHeaderWord)) {
      Withdraw(slot, g_write.complexHeaderWord);
      if (slot.write.inCell) {
        // The cell lives on without this element, so neither its range nor its levels may still
        // include the refused components.
        g_write.cellRange = g_write.cellRangeBefore;
        std::memcpy(g_write.levelMask, g_write.levelMaskBefore, sizeof g_write.levelMask);
      } else {
        g_write.complexBit = 0;
        g_write.owner = 0;
      }
      status = -20;
    } else {
      ComplexEnd(slot, slot.write.openType, status);
    }
    // Goes back to the enclosing cell, or to 0 when there was none.
    slot.write.openType = slot.write.savedType;
    slot.write.savedType = 0;
    break;
  case 2:
  case 34:
    if (TooLong(slot, slot.write.cellHeaderWord)) {
      // The shared range and levels need no restoring here, because OpenCell empties both for the
      // next cell.
      Withdraw(slot, slot.write.cellHeaderWord);
      g_write.complexBit = 0;
      g_write.owner = 0;
      slot.write.inCell = false;
      slot.write.savedType = 0;
      slot.write.openType = 0;
      return -20;
    }
    CloseCell(slot, status);
    break;
  default:
    break;
  }
  return status;
}

// Types 12 and 14 have no case of their own in dgnEntWrite and fall through to OpenComplex, so a
// type added here needs a case there as well.
bool Writable(int16_t type) {
  switch (type) {
  case 2:
  case 3:
  case 4:
  case 6:
  case 11:
  case 12:
  case 14:
  case 15:
  case 16:
  case 17:
  case 34:
  case 35:
    return true;
  default:
    return false;
  }
}

int16_t OpenComplex(int16_t handle, Slot &slot, int16_t type) {
  // One complex element at a time across all files; inside a cell of this file it may open.
  const bool cellOpen = slot.write.openType == 2 || slot.write.openType == 34;
  const int16_t owner = Owner();
  if (owner != 0 && !(owner == handle && cellOpen))
    return -20;
  int16_t status = 0;
  ComplexStart(slot, status);
  if (status != 0)
    return -1;
  // Recorded only once the header is reserved, so a failure leaves the slot's nesting as it was.
  slot.write.savedType = slot.write.openType;
  slot.write.openType = type;
  return 0;
}

// A cell opens only when nothing is open in any file: one cell, and no complex element
// holding it.
int16_t WriteCellHeader(int16_t handle, Slot &slot, DgnEntity &entity) {
  if (Owner() != 0 || slot.write.openType != 0)
    return -20;
  return entity.type == 2 ? WriteCell(handle, slot, entity) : WriteSharedCell(handle, slot, entity);
}

}  // namespace

void OpenCell(int16_t handle, Slot &slot, int16_t type, int32_t headerWord) {
  slot.write.inCell = true;
  // Must be set along with the owner below, since Owner treats an owner whose slot has nothing
  // open as stale.
  slot.write.openType = type;
  slot.write.savedType = 0;
  slot.write.cellHeaderWord = headerWord;
  g_write.owner = handle;
  g_write.complexBit = 0x80;
  // Levels and range start empty, so that they come to describe the components alone.
  std::memset(g_write.levelMask, 0, sizeof g_write.levelMask);
  RangeReset(g_write.cellRange);
}

int16_t CompleteOpen(int16_t handle, Slot &slot) {
  g_current = handle;
  int16_t result = 0;
  // Two rounds are enough for the deepest nesting, a complex element inside a cell: the first
  // closes the element, the second the cell. A failure in the first does not prevent the second.
  for (int guard = 0; guard < 2 && slot.write.openType != 0; ++guard)
    if (Close(slot) != 0)
      result = -1;
  return result;
}

}  // namespace draxel

using namespace draxel;

extern "C" {

DRAXEL_API int16_t dgnEntWrite(int16_t handle, DgnEntity *entity) {
  int16_t status;
  Slot *slot = CheckHandle(handle, status);
  if (!slot)
    return status;
  // Puttfil and ComplexStart take the handle from here, so it must be set before any writer runs.
  g_current = handle;
  // Puttfil does nothing while this is set, so a failure in one element must not carry over to the
  // next.
  g_write.failed = false;
  if (!entity)
    return -20;
  const int16_t type = entity->type;
  // Accepted without writing anything, so a caller copying a design gets no error for it.
  if (type == 1)
    return 0;
  if (type == DGN_END_MARKER) {
    // A surplus end marker is harmless and counts as success.
    if (slot->write.openType == 0)
      return 0;
    return Close(*slot);
  }
  if (!Writable(type))
    return -20;
  // Tested after the type, so an unsupported type gives -20 even on a read-only slot.
  if (slot->readOnly)
    return -1;
  switch (type) {
  case 3:
    return WriteLine(handle, *slot, *entity);
  case 4:
    return WriteLineString(handle, *slot, *entity);
  case 6:
    return WriteShape(handle, *slot, *entity);
  case 11:
    return WriteCurve(handle, *slot, *entity);
  case 15:
    return WriteEllipse(*slot, *entity);
  case 16:
    return WriteArc(*slot, *entity);
  case 17:
    return WriteText(*slot, *entity);
  case 2:
  case 34:
    return WriteCellHeader(handle, *slot, *entity);
  case 35:
    return WriteInstance(*slot, *entity);
  default:
    return OpenComplex(handle, *slot, type);
  }
}

}  // extern "C"
