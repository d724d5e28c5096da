// Library start and end, opening and closing design files, and the design-file header.
#include <cerrno>
#include <cfenv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "draxel.h"
#include "encodings.h"
#include "slots.h"
#include "writer.h"

namespace draxel {
namespace {

// Three 8-byte values, x, y and z, start at kGlobalOrigin. DecodeHeader and dgnWriteFileHeader
// both refuse a shorter element before they touch them.
constexpr int kHeaderMinimum = kGlobalOrigin + 24;  // a header must hold the global origin

// View 0 is also accepted and stands for no view: DecodeHeader then turns every level on and takes
// the unit matrix.
constexpr int kMaxView = 8;
constexpr int kNameLimit = kNameCapacity - 1;

// The name as the slot keeps it: up to the first zero byte, or, with none among the
// first 254 characters, those characters without trailing blanks. A longer name is
// refused rather than cut to another file's name.
bool StoreName(const char *name, char (&stored)[kNameCapacity]) {
  int length = 0;
  while (length < kNameLimit && name[length] != '\0')
    ++length;
  if (length == kNameLimit) {
    length = LastNonBlank(name, kNameLimit);
    // All the characters up to the limit are in use here, so the next one decides: a zero byte or
    // a blank ends the name, anything else means it goes on and is refused.
    if (length == kNameLimit && name[kNameLimit] != '\0' && name[kNameLimit] != ' ')
      return false;
  }
  std::memset(stored, 0, sizeof stored);
  std::memcpy(stored, name, static_cast<size_t>(length));
  return length > 0;
}

// Handles count from 1, so slot index 0 gives handle 1 and 0 can mean that no slot is free. The
// slot is not reserved here; it counts as taken only once OpenSlot sets its open flag.
int16_t FreeSlot() {
  for (int16_t i = 0; i < kSlotCount; ++i)
    if (!g_slots[i].open)
      return static_cast<int16_t>(i + 1);
  return 0;
}

void SetIdentity(double (&m)[9]) {
  for (int i = 0; i < 9; ++i)
    m[i] = i % 4 == 0 ? 1.0 : 0.0;
}

int Dimension(uint8_t firstByte) { return firstByte < 101 ? 2 : 3; }

// For a file without a design header. With one UOR per master unit and a zero origin, converted
// coordinates keep their stored values, and the requested view has no effect on levels or matrix.
void TakeDefaults(Slot &slot) {
  slot.dimension = static_cast<int16_t>(Dimension(g_element.bytes[0]));
  slot.subPerMaster = 1;
  slot.uorPerMaster = 1.0;
  std::memcpy(slot.masterName, "  ", 2);
  std::memcpy(slot.subName, "  ", 2);
  for (double &o : slot.origin)
    o = 0.0;
  for (uint16_t &w : slot.levelMask)
    w = 0xFFFF;
  SetIdentity(slot.viewMatrix);
  slot.symbology = slot.colourOverride = slot.weightOverride = slot.styleOverride = false;
  slot.headerRead = true;
}

// Looks for the level-symbology element after the header and takes its table.
int16_t ReadLevelSymbology(int16_t handle, Slot &slot) {
  // Reads on from the element after the header until one of type 10 turns up. Any status other
  // than 0 and -3 goes back through DecodeHeader and makes the whole open fail.
  for (;;) {
    const int16_t status = Dgnread(handle);
    if (status == -3)
      continue;  // too long for the buffer, and so no level-symbology element
    if (status != 0)
      return status;
    if (g_element.word(0) >> 8 == 10)
      break;
  }
  const uint16_t switches = g_element.word(12);
  slot.colourOverride = (switches & 4u) != 0;
  slot.weightOverride = (switches & 2u) != 0;
  // The style switch works the other way round from the other two: a clear bit turns the override
  // on. A value of 4 thus gives colour and style overrides but no weight override.
  slot.styleOverride = (switches & 1u) == 0;
  // Levels the element is too short to hold read as zero words.
  for (int level = 1; level <= 63; ++level) {
    // Level 1 stands in word 14 and level 63 in word 76. The high byte is the colour, bits 3 to 7
    // the weight and bits 0 to 2 the style: 0x051A gives colour 5, weight 3, style 2.
    const uint16_t w = g_element.word(13 + level);
    if (slot.colourOverride)
      slot.levelColour[level] = static_cast<int16_t>(w >> 8);
    if (slot.weightOverride)
      slot.levelWeight[level] = static_cast<int16_t>((w >> 3) & 31u);
    if (slot.styleOverride)
      slot.levelStyle[level] = static_cast<int16_t>(w & 7u);
  }
  return 0;
}

// Decodes the type-9 element in the element buffer into the slot.
int16_t DecodeHeader(int16_t handle, Slot &slot) {
  const uint8_t *h = g_element.bytes;
  if (g_element.length < kHeaderMinimum)
    return -5;
  slot.dimension = static_cast<int16_t>(Dimension(h[0]));
  slot.subPerMaster = Mixed32(h + kSubPerMaster);
  const int32_t uorPerSub = Mixed32(h + kUorPerSub);
  // Multiplied as doubles because the product of two 32-bit counts can exceed 32 bits.
  slot.uorPerMaster = static_cast<double>(slot.subPerMaster) * static_cast<double>(uorPerSub);
  if (slot.uorPerMaster == 0.0)
    return -5;  // no unit of resolution: nothing in the file could be converted
  std::memcpy(slot.masterName, h + kMasterName, 2);
  std::memcpy(slot.subName, h + kSubName, 2);
  // Negated and scaled to master units so that conversion only has to add it. With 1000 UORs per
  // master unit and a stored origin of 5000, this gives -5, and a stored coordinate of 5000
  // becomes 5 - 5 = 0. It needs uorPerMaster, so it must follow the zero check.
  for (int axis = 0; axis < 3; ++axis)
    slot.origin[axis] = -Vax(h + kGlobalOrigin + 8 * axis) / slot.uorPerMaster;

  const int v = slot.view;
  if (v == 0) {
    for (uint16_t &w : slot.levelMask)
      w = 0xFFFF;
    SetIdentity(slot.viewMatrix);
  } else {
    // Views count from 1 while their blocks count from 0.
    const int base = kViewStride * (v - 1);
    for (int i = 0; i < 4; ++i)
      slot.levelMask[i] = Word(h + base + kViewLevels + 2 * i);
    const uint8_t *m = h + base + kViewMatrix;
    if (slot.dimension == 3) {
      for (int i = 0; i < 9; ++i)
        slot.viewMatrix[i] = Vax(m + 8 * i);
    } else {
      // A 2D header holds only four matrix values; they fill the upper left of a 3x3 matrix so
      // that users of viewMatrix need not ask for the dimension.
      const double a = Vax(m), b = Vax(m + 8), c = Vax(m + 16), d = Vax(m + 24);
      const double matrix[9] = {a, b, 0.0, c, d, 0.0, 0.0, 0.0, 1.0};
      std::memcpy(slot.viewMatrix, matrix, sizeof matrix);
    }
  }
  slot.headerRead = true;
  slot.symbology = slot.colourOverride = slot.weightOverride = slot.styleOverride = false;

  if (v != 0 && (Word(h + kViewStride * (v - 1) + kViewFlags) & 0x400u)) {
    slot.symbology = true;
    // This reads further elements into the same buffer that h points to, so every header field has
    // to be taken before this call.
    const int16_t status = ReadLevelSymbology(handle, slot);
    if (status != 0)
      return status;
  }
  // The symbology search may have moved the position well into the file; OpenSlot goes on from the
  // start in either case.
  return SetPosition(handle, 0);
}

// Steps 4 to 8 of every open: the slot is taken and named.
int16_t OpenSlot(int16_t handle, bool readOnly) {
  // The caller must have stored the name and view in the slot already. The two early returns below
  // leave the slot free; once it is marked open, a failure has to go through DiscardSlot.
  Slot &slot = g_slots[handle - 1];
  const int fd = ::open(slot.name, (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0)
    return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  slot.fd = fd;
  slot.readOnly = readOnly;
  slot.unit = handle;
  slot.buffer.block = -1;
  // Offsets are 32-bit, so a larger file is capped at 2147483647 instead of wrapping to a negative
  // size.
  slot.fileEnd = st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
  slot.open = true;

  int16_t status = SetPosition(handle, 0);
  if (status == 0) {
    slot.elementStart = 0;
    status = Dgnread(handle);
    if (status == -3)
      status = -5;  // far longer than a design-file header
  }
  if (status == 0) {
    const uint16_t word0 = g_element.word(0);
    const int type = word0 >> 8;
    if (type == 9)
      status = DecodeHeader(handle, slot);
    else if (type == 5 && (word0 & 63u) == 8) {
      // The first element is not a header here, so the position goes back to 0 and it can be
      // delivered like the others.
      TakeDefaults(slot);
      status = SetPosition(handle, 0);
    } else
      status = -5;
  }
  if (status == 0)
    Fndeod(handle, status);
  if (status != 0) {
    DiscardSlot(slot);
    return status;
  }
  // The reads made while opening must not show in later ones, so the read state starts afresh.
  slot.read = ReadState{};
  slot.readCursor = slot.filePosition;
  return handle;
}

int16_t Open(const char *fileName, int16_t view, bool readOnly) {
  if (!fileName || view < 0 || view > kMaxView)
    return -1;
  const int16_t handle = FreeSlot();
  if (handle == 0)
    return -4;
  Slot &slot = g_slots[handle - 1];
  // Reset first, since the name and view set below must survive until OpenSlot uses them.
  ResetSlot(slot);
  if (!StoreName(fileName, slot.name)) {
    ResetSlot(slot);
    return -1;
  }
  slot.view = view;
  return OpenSlot(handle, readOnly);
}

// A single write may take fewer bytes than asked: if 1000 of 4096 go out, the loop continues with
// the remaining 3096. An interrupted call is repeated; any other error ends the copy.
bool WriteAll(int fd, const char *data, size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, data, n);
    if (put < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    data += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

// mkstemp creates its file for the owner alone, so the copy needs a mode set: that of the target
// if it exists, otherwise what a plain create would give, such as 0644 under a umask of 022.
mode_t NewFileMode(const std::string &target) {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0)
    return st.st_mode & 07777;
  // The process umask, read without changing it (other threads may be creating files).
  mode_t mask = 022;
  // The umask call can only report the mask by replacing it. The proc file prints it in octal;
  // where the file or the line is absent, 022 stands.
  if (FILE *status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, status))
      if (std::strncmp(line, "Umask:", 6) == 0) {
        mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
        break;
      }
    std::fclose(status);
  }
  return 0666 & ~mask;
}

// A rename survives a crash reliably only once its folder is synced. Failure is ignored, because
// the new file is already in place.
void SyncFolder(const std::string &target) {
  const size_t slash = target.rfind('/');
  // "a.dgn" gives ".", "/a.dgn" gives "/" and "/x/a.dgn" gives "/x".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

// Copies every byte of the seed into a file beside the target and renames it over the
// target once complete, so that a failed copy leaves an existing file whole.
int16_t CopySeedFile(const char *seedName, const char *newName) {
  const int seed = ::open(seedName, O_RDONLY | O_CLOEXEC);
  if (seed < 0)
    return -1;
  struct stat st;
  if (::fstat(seed, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(seed);
    return -1;
  }
  const std::string target = newName;
  // Being in the target's folder keeps both names on one file system, which rename requires.
  // mkstemp replaces the six X characters in place.
  std::string temporary = target + ".XXXXXX";
  const int out = ::mkstemp(temporary.data());
  if (out < 0) {
    ::close(seed);
    return -1;
  }
  bool ok = ::fchmod(out, NewFileMode(target)) == 0;
  char block[kBlockSize * 8];
  while (ok) {
    const ssize_t got = ::read(seed, block, sizeof block);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      ok = false;
    } else if (got == 0) {
      break;
    } else {
      ok = WriteAll(out, block, static_cast<size_t>(got));
    }
  }
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  ok = ok && ::fsync(out) == 0;
  // The close stands first in the expression so that it runs even after an earlier failure.
  ok = ::close(out) == 0 && ok;
  ::close(seed);
  if (ok)
    ok = std::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return -1;
  }
  SyncFolder(target);
  return 0;
}

}  // namespace draxel

using namespace draxel;

extern "C" {

DRAXEL_API int16_t dgnInit(void) {
  for (Slot &slot : g_slots) {
    ResetSlot(slot);
    slot.buffer.block = 0;
  }
  g_current = 0;
  std::memset(&g_element, 0, sizeof g_element);
  ResetSharedWriteState();
  // An invalid floating-point operation then yields NaN instead of a signal; ClipCoordinate, for
  // one, has a branch that catches NaN. The setting holds for the calling thread.
  fedisableexcept(FE_INVALID);
  return 0;
}

DRAXEL_API int16_t dgnTerm(void) { return 0; }

DRAXEL_API int16_t dgnOpen(const char *fileName, int16_t view) {
  return Open(fileName, view, false);
}

DRAXEL_API int16_t dgnOpenR(const char *fileName, int16_t view) {
  return Open(fileName, view, true);
}

DRAXEL_API int16_t dgnOpenCreate(const char *fileName, const char *seedName) {
  if (!fileName || !seedName)
    return -1;
  const int16_t handle = FreeSlot();
  if (handle == 0)
    return -4;
  Slot &slot = g_slots[handle - 1];
  ResetSlot(slot);
  if (!StoreName(fileName, slot.name))
    return -1;
  slot.view = 0;
  int16_t copied = -1;
  // The string work in the copy can throw, and no exception may cross the C interface. The copy
  // goes to slot.name, not fileName, so that OpenSlot opens the very name that was written.
  try {
    copied = CopySeedFile(seedName, slot.name);
  } catch (...) {
    copied = -1;
  }
  if (copied != 0) {
    ResetSlot(slot);
    return -1;
  }
  return OpenSlot(handle, false);
}

DRAXEL_API int16_t dgnClose(int16_t handle) {
  int16_t status;
  Slot *slot = CheckHandle(handle, status);
  if (!slot)
    return status;
  // An element left open is completed first: its reserved header would end the design.
  int16_t result = CompleteOpen(handle, *slot);
  if (slot->write.modified) {
    // Zeros after the end-of-design word complete its block, which writes it.
    g_current = handle;
    // What remains of the block after the 2-byte end word. With blocks of 512 and the word at
    // 1000, that is 512 - 488 - 2 = 22 bytes from 1002 on; a word that ends its block needs none.
    const int32_t count = kBlockSize - slot->endOfDesign % kBlockSize - 2;
    if (count > 0) {
      static const uint8_t zeros[kBlockSize] = {};
      PutBytes(count, slot->endOfDesign + 2, zeros, status);
      if (status != 0)
        result = -1;
    }
  }
  // Flush, sync and close must keep this order. A failure is only noted in result, so the
  // descriptor and the slot are released in any case.
  if (FlushBlock(*slot) != 0)
    result = -1;
  if (slot->written && ::fsync(slot->fd) != 0)
    result = -1;
  if (::close(slot->fd) != 0)
    result = -1;
  // The descriptor is already closed, so DiscardSlot must not find its number, which another file
  // may have taken by then.
  slot->fd = -1;
  DiscardSlot(*slot);
  return result;
}

DRAXEL_API int16_t dgnGetFileHeader(int16_t handle, DgnFileHeader *header) {
  int16_t status;
  const Slot *slot = CheckHandle(handle, status);
  if (!slot)
    return status;
  if (!header)
    return -1;
  header->dimension = slot->dimension;
  header->view = slot->view;
  const size_t length = std::strlen(slot->name);
  // Names under 80 characters are copied with their zero byte; longer ones are cut to 80.
  std::memcpy(header->fileName, slot->name, length < 80 ? length + 1 : 80);
  if (length >= 80)
    header->fileName[80] = '\0';  // the field stays a string
  // With 12 sub-units per master unit the sub-unit's name is reported, yet every number in the
  // header stays in master units.
  const char *unit = slot->subPerMaster == 12 ? slot->subName : slot->masterName;
  header->units[0] = unit[0];
  header->units[1] = unit[1];
  header->units[2] = '\0';
  // Half the 32-bit coordinate range in master units: 1000 UORs per unit give 2147483.648 on
  // either side of the origin.
  const double half = kTwoTo31 / slot->uorPerMaster;
  for (int axis = 0; axis < 3; ++axis) {
    header->origin[axis] = slot->origin[axis];
    header->planeLow[axis] = slot->origin[axis] - half;
    header->planeHigh[axis] = slot->origin[axis] + half;
  }
  header->uorPerMaster = slot->uorPerMaster;
  return 0;
}

DRAXEL_API int16_t dgnWriteFileHeader(int16_t handle, const DgnFileHeader *header) {
  int16_t status;
  Slot *slot = CheckHandle(handle, status);
  if (!slot)
    return status;
  if (!header || slot->readOnly)
    return -1;
  // The caller's origin is taken as the low corner of the design plane, whereas dgnGetFileHeader
  // reports the centre there. Passing back its planeLow, not its origin, keeps the design where it
  // is. No other header field is used.
  const double low[3] = {header->origin[0], header->origin[1], header->origin[2]};
  const int32_t remembered = slot->filePosition;
  status = SetPosition(handle, 0);
  if (status == 0)
    status = Dgnread(handle);
  // A failed read or write gives up the slot, so the handle is no longer usable after such a
  // status.
  if (status != 0) {
    DiscardSlot(*slot);
    return status;
  }
  if (g_element.word(0) >> 8 != 9 || g_element.length < kHeaderMinimum)
    return -3;
  // The inverse of DecodeHeader's origin, shifted by half the range: a low corner of 0 is stored
  // as -2147483648, which at 1000 UORs per unit reads back as an origin of 2147483.648.
  for (int axis = 0; axis < 3; ++axis)
    PutVax(g_element.bytes + kGlobalOrigin + 8 * axis,
           -(slot->uorPerMaster * low[axis]) - kTwoTo31);
  g_current = handle;
  // The element as long as the file holds it (768 words in any sound header).
  PutBytes(g_element.length, 0, g_element.bytes, status);
  if (status == 0)
    status = SetPosition(handle, remembered);
  if (status != 0) {
    DiscardSlot(*slot);
    return status;
  }
  const double half = kTwoTo31 / slot->uorPerMaster;
  // Updated only after the write has succeeded, so that coordinates converted from now on agree
  // with the file.
  for (int axis = 0; axis < 3; ++axis)
    slot->origin[axis] = low[axis] + half;
  return 0;
}

}  // extern "C"
