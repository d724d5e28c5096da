// Slots and the block buffer through which every byte of a design file passes.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

#include "slots.h"

namespace draxel {

Slot g_slots[kSlotCount];
// A handle counted from 1, not an index; the initial 0 makes CheckHandle answer -10.
int16_t g_current = 0;
ElementBuffer g_element;

// Joins two bytes low byte first, whatever the host's order: 0x34 then 0x12 gives 0x1234.
uint16_t ElementBuffer::word(int i) const {
  return static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
}

// Handle 1 is slot 0. Status is set on every path, so a caller that gets null can return it as it
// stands.
Slot *CheckHandle(int16_t handle, int16_t &status) {
  if (handle < 1 || handle > kSlotCount) {
    status = -10;
    return nullptr;
  }
  Slot &slot = g_slots[handle - 1];
  if (!slot.open) {
    status = -2;
    return nullptr;
  }
  status = 0;
  return &slot;
}

void ResetSlot(Slot &slot) {
  std::memset(&slot, 0, sizeof slot);
  // Descriptor 0 is a valid one, so the zero left by memset would not mean "no file".
  slot.fd = -1;
}

// Closes without flushing: a dirty block is lost unless FlushBlock ran before.
void DiscardSlot(Slot &slot) {
  if (slot.fd >= 0)
    ::close(slot.fd);
  ResetSlot(slot);
  // The reset leaves block 0, which LoadBlock would take as already loaded and serve as zeros; -1
  // matches no block.
  slot.buffer.block = -1;
}

// Moves no data and does not compare the position with the end of the file.
int16_t SetPosition(int16_t handle, int32_t position) {
  int16_t status;
  Slot *slot = CheckHandle(handle, status);
  if (!slot)
    return status;
  if (position < 0)
    return -1;
  slot->filePosition = position;
  return 0;
}

namespace {

bool Holds(const ReadAhead &ahead, int32_t block) {
  return ahead.count > 0 && block >= ahead.first && block - ahead.first < ahead.count;
}

bool ReadBlock(Slot &slot, int32_t block) {
  BlockBuffer &buffer = slot.buffer;
  ReadAhead &ahead = slot.ahead;
  if (!Holds(ahead, block)) {
    // The window is marked empty before its bytes are overwritten, so a read that fails halfway
    // leaves no blocks that Holds would accept.
    ahead.count = 0;
    const off_t at = static_cast<off_t>(block) * kBlockSize;
    size_t done = 0;
    while (done < sizeof ahead.bytes) {
      const ssize_t got = ::pread(slot.fd, ahead.bytes + done, sizeof ahead.bytes - done,
                                  at + static_cast<off_t>(done));
      if (got < 0) {
        if (errno == EINTR)
          continue;
        buffer.block = -1;
        return false;
      }
      if (got == 0)
        break;  // past the end of the file: the rest reads as zeros
      done += static_cast<size_t>(got);
    }
    std::memset(ahead.bytes + done, 0, sizeof ahead.bytes - done);
    ahead.first = block;
    ahead.count = kAheadBlocks;
  }
  // After a fresh read the block is the window's first; on a hit, block 7 in a window starting at
  // 5 is copied from two blocks in.
  std::memcpy(buffer.bytes, ahead.bytes + static_cast<size_t>(block - ahead.first) * kBlockSize,
              sizeof buffer.bytes);
  buffer.block = block;
  return true;
}

bool WriteBlock(Slot &slot) {
  BlockBuffer &buffer = slot.buffer;
  const off_t at = static_cast<off_t>(buffer.block) * kBlockSize;
  size_t done = 0;
  while (done < sizeof buffer.bytes) {
    const ssize_t put = ::pwrite(slot.fd, buffer.bytes + done, sizeof buffer.bytes - done,
                                 at + static_cast<off_t>(done));
    if (put < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    done += static_cast<size_t>(put);
  }
  // Cleared only once the whole block is out. After a failure the block stays dirty and the next
  // flush or load tries it again.
  buffer.dirty = false;
  slot.written = true;
  // What was read ahead stays the file's: this slot takes the block in, another slot (which
  // may hold the same file) reads it again.
  for (Slot &other : g_slots)
    if (&other != &slot && Holds(other.ahead, buffer.block))
      other.ahead.count = 0;
  if (Holds(slot.ahead, buffer.block))
    std::memcpy(slot.ahead.bytes +
                    static_cast<size_t>(buffer.block - slot.ahead.first) * kBlockSize,
                buffer.bytes, sizeof buffer.bytes);
  // Blocks go out whole, so writing block 2 raises fileEnd to at least three block sizes, even if
  // fewer bytes were put in it.
  const int64_t end = static_cast<int64_t>(buffer.block + 1) * kBlockSize;
  slot.fileEnd = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(slot.fileEnd, end), INT32_MAX));
  return true;
}

// Makes the buffer hold the given block, writing a dirty one back first.
bool LoadBlock(Slot &slot, int32_t block) {
  // This test comes first because a dirty buffer is newer than the file. For another block the old
  // one is written before being replaced, and a failed write leaves it in the buffer.
  if (slot.buffer.block == block)
    return true;
  if (slot.buffer.dirty && !WriteBlock(slot))
    return false;
  return ReadBlock(slot, block);
}

}  // namespace

int16_t FlushBlock(Slot &slot) {
  if (!slot.buffer.dirty || slot.buffer.block < 0)
    return 0;
  return WriteBlock(slot) ? 0 : -1;
}

// Starts at filePosition but does not advance it; Transfer does. A request for 30 bytes starting
// 10 before a block's end takes 10, then 20 from the next block. Bytes past the end of the file
// come as zeros, so the result is n or -1, never a short count.
int32_t ReadDesignBlock(Slot &slot, void *buffer, int32_t n) {
  auto *to = static_cast<uint8_t *>(buffer);
  int64_t position = slot.filePosition;
  int32_t left = n;
  while (left > 0) {
    // Keeps every block's end within 32 bits, so the position after a successful transfer still
    // fits the int32_t filePosition.
    if (position + kBlockSize > INT32_MAX)
      return -1;
    const auto block = static_cast<int32_t>(position / kBlockSize);
    const auto offset = static_cast<int32_t>(position % kBlockSize);
    if (!LoadBlock(slot, block))
      return -1;
    const int32_t take = std::min(left, kBlockSize - offset);
    std::memcpy(to, slot.buffer.bytes + offset, static_cast<size_t>(take));
    to += take;
    left -= take;
    position += take;
  }
  return n;
}

int32_t WriteDesignBlock(Slot &slot, const void *buffer, int32_t n) {
  const auto *from = static_cast<const uint8_t *>(buffer);
  int64_t position = slot.filePosition;
  int32_t left = n;
  while (left > 0) {
    if (position + kBlockSize > INT32_MAX)
      return -1;
    const auto block = static_cast<int32_t>(position / kBlockSize);
    const auto offset = static_cast<int32_t>(position % kBlockSize);
    // The block is loaded even for writing, since a piece that covers part of it must keep the
    // bytes around it.
    if (!LoadBlock(slot, block))
      return -1;
    const int32_t take = std::min(left, kBlockSize - offset);
    std::memcpy(slot.buffer.bytes + offset, from, static_cast<size_t>(take));
    slot.buffer.dirty = true;
    from += take;
    left -= take;
    position += take;
    // Counts bytes that are still only in the buffer, so the end is right before any flush.
    slot.fileEnd = static_cast<int32_t>(std::max<int64_t>(slot.fileEnd, position));
    // A block filled to its last byte is written at once.
    if (offset + take == kBlockSize && !WriteBlock(slot))
      return -1;
  }
  return n;
}

namespace {

Slot *CurrentSlot(int16_t &status) { return CheckHandle(g_current, status); }

}  // namespace

namespace {

// Moves n bytes at `position` of the current file through `move` (a block read or write);
// the file position ends after them, or stays where it was on failure.
template <class Move> void Transfer(int32_t n, int32_t position, int16_t &status, Move &&move) {
  Slot *slot = CurrentSlot(status);
  if (!slot)
    return;
  if (n < 0 || position < 0) {
    status = -1;
    return;
  }
  const int32_t saved = slot->filePosition;
  // The block functions take their start from filePosition, so it is set before the move and put
  // back on failure. A failed write may still have changed the blocks before the one that failed.
  slot->filePosition = position;
  if (move(*slot) < 0) {
    slot->filePosition = saved;
    status = -1;
    return;
  }
  slot->filePosition = position + n;
  status = 0;
}

}  // namespace

void GetBytes(int32_t n, int32_t position, void *buffer, int16_t &status) {
  Transfer(n, position, status, [&](Slot &slot) { return ReadDesignBlock(slot, buffer, n); });
}

void PutBytes(int32_t n, int32_t position, const void *buffer, int16_t &status) {
  Transfer(n, position, status, [&](Slot &slot) { return WriteDesignBlock(slot, buffer, n); });
}

// Words are two bytes, counted from 0: 3 words at word 10 are bytes 20 to 25. They are copied in
// file order, without swapping.
void GetWords(int32_t n, int32_t wordPosition, void *buffer, int16_t &status) {
  GetBytes(2 * n, 2 * wordPosition, buffer, status);
}

void PutWords(int32_t n, int32_t wordPosition, const void *buffer, int16_t &status) {
  PutBytes(2 * n, 2 * wordPosition, buffer, status);
}

}  // namespace draxel
