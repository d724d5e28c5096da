#pragma once
// The validation message list the page validators fill and the errors list reads.

#include <cstdint>
#include <vector>

namespace trackel3d {

struct Tk3dMessage {
  int32_t kind = 0;      // the view that raised it, 0 to 7
  uint32_t rowWord = 0;  // row index in the low 24 bits, bit 31 - kind set
  int32_t severity = 0;  // 0 warning, 1 error
  int32_t code = 0;
};

struct MessageList {
  std::vector<Tk3dMessage> items;
};

// The row word of a message of `kind` on `row`.
uint32_t tk3d_RowWord(int kind, int row);

// Adds a message. When the list cannot grow, the list is kept as it was and
// the answer is false: a validator that gets false fails, so nothing is
// saved or exported on a check that could not be recorded.
bool tk3d_AddMessage(MessageList& list, int kind, int row, int severity, int code);
void tk3d_ClearMessages(MessageList& list);

}  // namespace trackel3d
