// Reading one element into the element buffer, and the search for the end of design.
#include <cstdint>
#include <cstring>

#include "encodings.h"
#include "slots.h"

namespace draxel {

int16_t Dgnread(int16_t handle) {
  int16_t status;
  Slot *slot = CheckHandle(handle, status);
  if (!slot)
    return status;
  g_current = handle;
  for (;;) {
    const int32_t start = slot->filePosition;
    // The physical end of the file ends the design as the end-of-design word does.
    if (static_cast<int64_t>(start) + 4 > slot->fileEnd)
      return -99;
    uint8_t head[4];
    GetBytes(4, start, head, status);
    if (status != 0)
      return status;
    const uint16_t word0 = Word(head);
    const uint16_t following = Word(head + 2);
    const int64_t end = static_cast<int64_t>(start) + 4 + 2 * static_cast<int64_t>(following);
    if (word0 == kEndOfDesign || end > slot->fileEnd) {
      slot->filePosition = start;
      return -99;
    }
    if (word0 & 0x8000u) {  // deleted
      slot->filePosition = static_cast<int32_t>(end);
      slot->elementStart = slot->filePosition;
      continue;
    }
    std::memcpy(g_element.bytes, head, sizeof head);
    if (end - start > kElementBytes) {
      ++g_element.serial;
      // Longer than any element the buffer holds: passed over.
      g_element.length = 4;
      std::memset(g_element.bytes + 4, 0, kElementBytes - 4);
      slot->filePosition = static_cast<int32_t>(end);
      return -3;
    }
    const auto length = static_cast<int32_t>(end - start);
    ++g_element.serial;
    GetBytes(length - 4, start + 4, g_element.bytes + 4, status);
    if (status != 0) {
      slot->filePosition = static_cast<int32_t>(end);  // the next read goes on after it
      g_element.length = 4;
      return status;
    }
    // Bytes past the element read as zeros, never as a former element's.
    std::memset(g_element.bytes + length, 0, static_cast<size_t>(kElementBytes - length));
    g_element.length = length;
    return 0;
  }
}

void Fndeod(int16_t handle, int16_t &status) {
  Slot *slot = CheckHandle(handle, status);
  if (!slot)
    return;
  g_current = handle;
  int64_t position = 0;
  for (;;) {
    if (position + 2 > slot->fileEnd)
      break;
    uint8_t head[4] = {0, 0, 0, 0};
    const int32_t want = position + 4 > slot->fileEnd ? 2 : 4;
    GetBytes(want, static_cast<int32_t>(position), head, status);
    if (status != 0)
      return;
    if (Word(head) == kEndOfDesign || want < 4)
      break;
    const int64_t next = position + 2 * (static_cast<int64_t>(Word(head + 2)) + 2);
    if (next > slot->fileEnd)
      break;  // an element cut short by the end of the file is not part of the design
    position = next;
  }
  slot->endOfDesign = static_cast<int32_t>(position);
  status = SetPosition(handle, 0);
}

}  // namespace draxel
