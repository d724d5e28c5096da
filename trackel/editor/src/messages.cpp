// The validation message list.

#include "messages.h"

#include <new>

namespace trackel3d {

// Packs a message's kind and row into one word and keeps the messages in a growable list; kind 2
// on row 5 gives 0x20000005.
uint32_t tk3d_RowWord(int kind, int row) {
  uint32_t word = static_cast<uint32_t>(row) & 0x00ffffffu;
  if (kind >= 0 && kind <= 7) word |= 1u << (31 - kind);
  return word;
}

bool tk3d_AddMessage(MessageList& list, int kind, int row, int severity, int code) {
  try {
    list.items.push_back({kind, tk3d_RowWord(kind, row), severity, code});
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void tk3d_ClearMessages(MessageList& list) {
  list.items.clear();
  // clear() alone would keep the capacity; this asks for it back.
  list.items.shrink_to_fit();
}

}  // namespace trackel3d
