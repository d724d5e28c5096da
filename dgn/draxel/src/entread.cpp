// Walking the elements of a design file: deleted and hidden elements passed over,
// complex elements and cells nested between their header and an end marker, and a
// B-spline curve gathered with its poles, knots and weights into one record.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "draxel.h"
#include "encodings.h"
#include "reader.h"
#include "slots.h"

namespace draxel {
namespace {

constexpr int kLinkageWords = 64;

bool Graphic(int type) {
  return type != 5 && type != 8 && type != 9 && type != 10 && type != 66;
}

bool ComplexHeader(int type) {
  return type == 1 || type == 2 || type == 12 || type == 14 || type == 18 || type == 19 ||
         type == 34;
}

bool Delivered(int type, int level) {
  switch (type) {
  case 1: case 2: case 3: case 4: case 6: case 11: case 12: case 14: case 15: case 16:
  case 17: case 18: case 19: case 22: case 23: case 27: case 34: case 35:
    return true;
  case 5:
    return level == 9;
  case 66:
    return level == 5;
  default:
    return false;
  }
}

int32_t Clamp(int64_t position) {
  return static_cast<int32_t>(std::clamp<int64_t>(position, 0, INT32_MAX));
}

// End of a complex or B-spline header in the buffer, from its words as stored.
int32_t ComplexEnd(int32_t start) {
  const int type = g_element.word(0) >> 8 & 0x7F;
  if (type == 24 || type == 27) {
    const auto words = static_cast<uint32_t>(Mixed32(g_element.bytes + 36));
    return Clamp(static_cast<int64_t>(start) + 40 + 2 * static_cast<int64_t>(words));
  }
  // Word 18 counts up to 65535 words, as the writer fills it.
  const uint16_t words = g_element.word(18);
  return Clamp(static_cast<int64_t>(start) + 38 + 2 * static_cast<int64_t>(words));
}

// Where the element now in the buffer ends, when it opens a level or is skipped whole.
int32_t g_complexEnd = 0;

void ClearNesting(ReadState &read) { read = ReadState{}; }

void OpenLevel(ReadState &read, int type, int32_t end) {
  ++read.depth;
  read.inComplex = true;
  if (type == 34)
    read.inSharedCellDefinition = true;
  read.outerEnd = read.innerEnd;
  read.innerEnd = end;
}

void CloseLevel(ReadState &read) {
  if (--read.depth <= 0) {
    ClearNesting(read);
    return;
  }
  read.innerEnd = read.outerEnd;
}

// Moves past a complex or B-spline header and all its components, never backwards.
int16_t SkipComplex(Slot &slot, int16_t handle) {
  const int32_t to = std::max(g_complexEnd, slot.readCursor);
  const int16_t status = SetPosition(handle, to);
  if (status == 0)
    slot.readCursor = to;
  return status;
}

int16_t MoveBack(Slot &slot, int16_t handle, int32_t to) {
  const int16_t status = SetPosition(handle, to);
  if (status == 0)
    slot.readCursor = to;
  return status;
}

int16_t ReadNext(int16_t handle, DgnEntity &entity, bool convert) {
  int16_t status;
  Slot *slot = CheckHandle(handle, status);
  if (!slot)
    return status;
  if (slot->filePosition != slot->readCursor) {
    status = SetPosition(handle, slot->readCursor);
    if (status != 0)
      return status;
  }
  slot->elementStart = slot->filePosition;
  status = Dgnread(handle);
  slot->readCursor = slot->filePosition;
  if (status != 0)
    return status;
  g_complexEnd = ComplexEnd(slot->elementStart);
  FillEntityHead(entity, handle);
  if (!convert)
    return 0;
  ConvertElement(entity, handle, status);
  return status == 0 ? 0 : -3;
}

// The walk of dgnEntRead and dgnEntHeaderRead.
int16_t ReadLoop(int16_t handle, DgnEntity *entity, bool convert) {
  int16_t status;
  Slot *slot = CheckHandle(handle, status);
  if (!slot)
    return status;
  if (!entity)
    return -1;
  ReadState &read = slot->read;
  for (;;) {
    status = convert ? ReadNextElement(handle, *entity) : ReadNextHeader(handle, *entity);
    if (status == -99) {
      if (!read.inComplex)
        return -99;
      ClearNesting(read);
      MakeEndMarker(*entity);
      return 0;
    }
    if (status != 0 && status != -3)
      return status;
    const int type = g_element.word(0) >> 8 & 0x7F;
    if (read.inComplex && slot->elementStart >= read.innerEnd) {
      // The first element past the open level closes it; it is read again next time.
      CloseLevel(read);
      status = MoveBack(*slot, handle, slot->elementStart);
      if (status != 0)
        return status;
      MakeEndMarker(*entity);
      return 0;
    }
    if (status == -3) {
      // Refused reference attachments, and cell headers inside a complex element, are
      // passed over without a word.
      if (type == 5 || type == 66 || (type == 2 && read.inComplex))
        continue;
      return -3;
    }
    if (read.inComplex && type == 2)
      continue;
    const bool opens = ComplexHeader(type);
    if (opens)
      OpenLevel(read, type, g_complexEnd);
    if (Delivered(type, g_element.word(0) & 63)) {
      if (LevelDisplayed(*entity, handle)) {
        if (type == 27 && convert) {
          AssembleBspline(*entity, handle, status);
          return status;
        }
        return 0;
      }
      if (opens || type == 27) {
        if (opens)
          CloseLevel(read);
        status = SkipComplex(*slot, handle);
        if (status != 0)
          return status;
      }
      continue;
    }
    if (type == 24) {
      status = SkipComplex(*slot, handle);
      if (status != 0)
        return status;
    }
  }
}

// Element kept in the buffer by dgnEntHeaderRead for dgnEntDataRead.
struct Pending {
  int16_t handle;
  uint32_t serial;
};
Pending g_pending = {0, 0};

}  // namespace

void MakeEndMarker(DgnEntity &entity) {
  entity.position = 0;
  entity.type = DGN_END_MARKER;
  entity.level = entity.colour = entity.style = entity.weight = 0;
  entity.graphicGroup = entity.elementClass = entity.component = entity.filled = 0;
}

void FillEntityHead(DgnEntity &entity, int16_t handle) {
  int16_t status;
  const Slot *slot = CheckHandle(handle, status);
  if (!slot)
    return;
  const uint16_t word0 = g_element.word(0);
  entity.position = slot->elementStart;
  entity.type = static_cast<int16_t>(word0 >> 8 & 0x7F);
  entity.level = static_cast<int16_t>(word0 & 63u);
  entity.component = (word0 & 0x80u) ? 1 : 0;
  entity.filled = 0;
  if (!Graphic(entity.type))
    return;
  const uint16_t properties = g_element.word(16);
  const uint16_t symbology = g_element.word(17);
  entity.graphicGroup = static_cast<int16_t>(g_element.word(14));
  entity.elementClass = static_cast<int16_t>(properties & 15u);
  entity.style = static_cast<int16_t>(symbology & 7u);
  entity.weight = static_cast<int16_t>(symbology >> 3 & 31u);
  entity.colour = static_cast<int16_t>(symbology >> 8);

  if (properties & 0x800u) {
    // The linkage starts at word 16 + word 15; only the words the element holds count.
    const int32_t words = g_element.length / 2;
    const int32_t start = 16 + static_cast<int32_t>(g_element.word(15));
    const int32_t held = std::min<int32_t>(kLinkageWords, words - start);
    if (slot->headerRead && held >= 4) {
      const uint16_t l0 = g_element.word(start), l1 = g_element.word(start + 1);
      const uint16_t l2 = g_element.word(start + 2), l3 = g_element.word(start + 3);
      if (l0 == 0x1007 && l1 == 0x0041 && (l2 == 0x0802 || l2 == 0x0208) && l3 == 0x0001)
        entity.filled = 1;
    }
  }

  const int level = entity.level;
  if (level >= 1 && level <= 63) {
    if (slot->colourOverride)
      entity.colour = slot->levelColour[level];
    if (slot->weightOverride)
      entity.weight = slot->levelWeight[level];
    if (slot->styleOverride)
      entity.style = slot->levelStyle[level];
  }
}

int LevelDisplayed(const DgnEntity &entity, int16_t handle) {
  int16_t status;
  const Slot *slot = CheckHandle(handle, status);
  if (!slot)
    return 0;
  const int type = entity.type;
  if (type == 1 || type == 2 || type == 34 || type == 35) {
    uint16_t any = 0;
    for (int i = 0; i < 4; ++i) {
      const uint16_t levels = g_element.word(22 + i);
      any |= levels;
      if (levels & slot->levelMask[i])
        return 1;
    }
    return any == 0 ? 1 : 0;  // a cell that names no level is on level 0
  }
  const int level = g_element.word(0) & 63;
  if (level == 0)
    return 1;  // level 0 is not in the mask and always shown
  return (slot->levelMask[(level - 1) / 16] >> ((level - 1) % 16) & 1u) ? 1 : 0;
}

int16_t ReadNextElement(int16_t handle, DgnEntity &entity) { return ReadNext(handle, entity, true); }

int16_t ReadNextHeader(int16_t handle, DgnEntity &entity) { return ReadNext(handle, entity, false); }

void AssembleBspline(DgnEntity &entity, int16_t handle, int16_t &status) {
  Slot *slot = CheckHandle(handle, status);
  if (!slot)
    return;
  auto &s = entity.body.bspline;
  const int k = s.order - 1;
  int poles = s.poleCount;
  int knots = s.knotCount;
  const bool closed = s.closed != 0;
  const bool rational = s.rational != 0;
  // The gathered lists must fit the record: poles and weights after closing, knots
  // after completion.
  const int finalPoles = closed ? poles + k : poles;
  const int finalKnots = knots == 0 ? finalPoles + k - 1 : knots + 2 * k;
  if (poles < 1 || knots < 0 || finalPoles > kMaxEntries || finalKnots > kMaxEntries) {
    status = -3;
    return;
  }

  ReadState &read = slot->read;
  read.bsplineAssembly = true;
  for (int i = 0; i < poles; ++i)
    s.weights[i] = 1.0;
  bool gotPoles = false, gotKnots = false;
  const int most = 1 + (knots > 0 ? 1 : 0) + (rational ? 1 : 0);
  status = 0;
  for (int taken = 0; taken < most; ++taken) {
    slot->elementStart = slot->filePosition;
    const int16_t got = Dgnread(handle);
    if (got == -99 || got == -3) {
      // The end of design, or an element too long to be a component, ends the gathering.
      SetPosition(handle, slot->elementStart);
      break;
    }
    if (got != 0) {
      status = got;
      break;
    }
    FillEntityHead(entity, handle);
    const int type = entity.type;
    if (type != 21 && type != 26 && type != 28) {
      SetPosition(handle, slot->elementStart);
      break;
    }
    int16_t refused;
    ConvertElement(entity, handle, refused);
    if (refused != 0) {
      status = -3;
      break;
    }
    gotPoles = gotPoles || type == 21;
    gotKnots = gotKnots || type == 26;
  }
  read.bsplineAssembly = false;
  slot->readCursor = slot->filePosition;
  if (status != 0)
    return;
  // Without its poles, or its knots when it has some, the curve is not whole.
  if (!gotPoles || (knots > 0 && !gotKnots)) {
    status = -3;
    return;
  }

  if (closed) {
    for (int i = 0; i < k; ++i) {
      const int from = i % poles;
      std::memcpy(s.poles[poles + i], s.poles[from], sizeof s.poles[0]);
      s.weights[poles + i] = s.weights[from];
    }
    poles += k;
  }
  if (knots == 0) {
    knots = poles + k - 1;
    if (closed) {
      for (int i = 0; i < knots; ++i)
        s.knots[i] = i;
    } else {
      for (int i = 0; i < k; ++i)
        s.knots[i] = 0.0;
      for (int i = 1; i <= poles - k - 1; ++i)
        s.knots[k + i - 1] = i;
      for (int i = knots - k; i < knots; ++i)
        s.knots[i] = poles - k;
    }
  } else if (!closed) {
    const double last = s.knots[knots - 1];
    for (int i = knots - 1; i >= 0; --i)
      s.knots[i + k] = s.knots[i];
    for (int i = 0; i < k; ++i) {
      s.knots[i] = 0.0;
      s.knots[knots + k + i] = std::trunc(last + 1.0);
    }
    knots += 2 * k;
  } else {
    // Periodic with period 1: k knots before and after, each a given knot moved by
    // whole periods.
    double given[kMaxEntries];
    std::memcpy(given, s.knots, sizeof(double) * static_cast<size_t>(knots));
    for (int i = 0; i < knots + 2 * k; ++i) {
      const int m = i - k;
      const int period = m >= 0 ? m / knots : -((-m + knots - 1) / knots);
      s.knots[i] = given[m - period * knots] + period;
    }
    knots += 2 * k;
  }
  if (!rational)
    for (int i = 0; i < poles; ++i)
      s.weights[i] = 1.0;
  entity.type = 27;
  s.poleCount = static_cast<int16_t>(poles);
  s.knotCount = static_cast<int16_t>(knots);
}

}  // namespace draxel

using namespace draxel;

extern "C" {

DRAXEL_API int16_t dgnStartEntityRead(int16_t handle) {
  int16_t status;
  Slot *slot = CheckHandle(handle, status);
  if (!slot)
    return status;
  slot->filePosition = 0;
  slot->readCursor = 0;
  return 0;
}

DRAXEL_API int16_t dgnEntGoTo(int16_t handle, int32_t position) {
  const int16_t status = SetPosition(handle, position);
  if (status == 0)
    g_slots[handle - 1].readCursor = position;
  return status;
}

DRAXEL_API int16_t dgnEntRead(int16_t handle, DgnEntity *entity) {
  g_pending = {0, 0};
  return ReadLoop(handle, entity, true);
}

DRAXEL_API int16_t dgnEntHeaderRead(int16_t handle, DgnEntity *entity) {
  g_pending = {0, 0};
  const int16_t status = ReadLoop(handle, entity, false);
  if (status == 0 && entity->type != DGN_END_MARKER)
    g_pending = {handle, g_element.serial};
  return status;
}

DRAXEL_API int16_t dgnEntDataRead(int16_t handle, DgnEntity *entity) {
  int16_t status;
  Slot *slot = CheckHandle(handle, status);
  if (!slot)
    return status;
  if (!entity)
    return -1;
  // Only the element that dgnEntHeaderRead delivered on this handle can be converted.
  if (g_pending.handle != handle || g_pending.serial != g_element.serial)
    return -3;
  FillEntityHead(*entity, handle);
  // Converted on a copy of the words, so that a second call gives the same record.
  const ElementBuffer kept = g_element;
  ConvertElement(*entity, handle, status);
  if (status != 0) {
    g_element = kept;
    return -3;
  }
  if (entity->type == 27) {
    g_pending = {0, 0};
    AssembleBspline(*entity, handle, status);
    return status;
  }
  g_element = kept;
  return 0;
}

}  // extern "C"
