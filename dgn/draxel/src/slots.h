// The five design-file slots, the block buffer of each and the library-wide element buffer.
#pragma once

#include <cstdint>

namespace draxel {

inline constexpr int kSlotCount = 5;
inline constexpr int kBlockSize = 512;
inline constexpr int kElementWords = 768;
inline constexpr int kElementBytes = 2 * kElementWords;
inline constexpr int kNameCapacity = 255;  // 254 characters and a zero byte
inline constexpr uint16_t kEndOfDesign = 0xFFFF;

// Byte offsets in the design-file header element: the fields of view 1 (each further view
// kViewStride bytes on), the units and the global origin.
inline constexpr int kViewFlags = 46;
inline constexpr int kViewLevels = 48;
inline constexpr int kViewMatrix = 80;
inline constexpr int kViewStride = 118;
inline constexpr int kSubPerMaster = 1112;
inline constexpr int kUorPerSub = 1116;
inline constexpr int kMasterName = 1120;
inline constexpr int kSubName = 1124;
inline constexpr int kGlobalOrigin = 1240;

struct BlockBuffer {
  uint8_t bytes[kBlockSize];
  int32_t block;  // block held, -1 none
  bool dirty;
};

// The blocks read from the file in one call from the first one asked for; a block read
// comes from here while it lies among them, and a block written is copied in as well.
inline constexpr int kAheadBlocks = 128;
struct ReadAhead {
  uint8_t bytes[kAheadBlocks * kBlockSize];  // past the end of the file: zeros
  int32_t first;  // first block held
  int32_t count;  // blocks held, 0 none
};

// Reading state of the element reader.
struct ReadState {
  bool inComplex;
  bool inSharedCellDefinition;
  bool bsplineAssembly;
  int16_t depth;
  int32_t innerEnd;  // end of the innermost open complex element or cell
  int32_t outerEnd;  // end of the one enclosing it
};

// Writing state of the element writers.
struct WriteState {
  bool modified;  // set by every element append
  bool inCell;
  int16_t openType;
  int16_t savedType;
  int32_t cellHeaderWord;
};

struct Slot {
  bool open;
  bool readOnly;
  int fd;
  int16_t view;
  char name[kNameCapacity];
  int16_t unit;

  int16_t dimension;
  int32_t subPerMaster;
  double uorPerMaster;
  char masterName[2];
  char subName[2];
  double origin[3];

  uint16_t levelMask[4];  // bit set = level displayed
  double viewMatrix[9];
  bool symbology;
  bool colourOverride;
  bool weightOverride;
  bool styleOverride;
  int16_t levelColour[64];  // by level 1 to 63
  int16_t levelWeight[64];
  int16_t levelStyle[64];
  bool headerRead;

  int32_t filePosition;
  int32_t elementStart;
  int32_t readCursor;
  int32_t endOfDesign;
  // Physical end of the file: its size at open, grown by every byte written. A design
  // without an end-of-design word ends here.
  int32_t fileEnd;
  bool written;  // a block went to the file since it was opened

  ReadState read;
  WriteState write;
  BlockBuffer buffer;
  ReadAhead ahead;
};

struct ElementBuffer {
  uint8_t bytes[kElementBytes];
  int32_t length;  // bytes of the element now held
  uint32_t serial;  // counts the elements read into the buffer
  uint16_t word(int i) const;
};

extern Slot g_slots[kSlotCount];
extern int16_t g_current;
extern ElementBuffer g_element;

// The slot of handle 1 to 5, or nullptr with status -10 (not 1 to 5) or -2 (not open).
Slot *CheckHandle(int16_t handle, int16_t &status);
void ResetSlot(Slot &slot);
// Closes the file of a slot without flushing and frees it.
void DiscardSlot(Slot &slot);

// Sets the slot's file position; -10, -2, -1 for a negative position, else 0.
int16_t SetPosition(int16_t handle, int32_t position);

// Byte transfer on the current handle through its block buffer; status 0, -10, -2 or -1.
void GetBytes(int32_t n, int32_t position, void *buffer, int16_t &status);
void PutBytes(int32_t n, int32_t position, const void *buffer, int16_t &status);
void GetWords(int32_t n, int32_t wordPosition, void *buffer, int16_t &status);
void PutWords(int32_t n, int32_t wordPosition, const void *buffer, int16_t &status);

// Transfer n bytes at the slot's file position through its block buffer; n or -1.
int32_t ReadDesignBlock(Slot &slot, void *buffer, int32_t n);
int32_t WriteDesignBlock(Slot &slot, const void *buffer, int32_t n);
// Writes a dirty block buffer back; 0 or -1.
int16_t FlushBlock(Slot &slot);

// Reads the element at the file position into the element buffer, passing deleted ones:
// 0, -1, -2, -10, -99 (end of design, or the physical end of the file), or -3 for an
// element too long for the buffer, which is passed over.
int16_t Dgnread(int16_t handle);
// Finds the end of design and stores it in the slot; moves to position 0.
void Fndeod(int16_t handle, int16_t &status);

}  // namespace draxel
