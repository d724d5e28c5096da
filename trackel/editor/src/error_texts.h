#pragma once
// The lines of the validation errors list: each message's text with the page
// (the kind) and the rows it names.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "messages.h"

namespace trackel3d {

struct ErrorLine {
  std::string text;
  uint32_t rowWord = 0;  // the message's row word, kept with its line
};

// The kind a row word names by its top byte; -1 when it names none.
int tk3d_KindOfRowWord(uint32_t rowWord);
// The line of one message; none for a severity other than 0 and 1.
std::optional<std::string> tk3d_MessageText(const Tk3dMessage& message);
// Every message's line, in list order.
std::vector<ErrorLine> tk3d_ShowErrors(const MessageList& list);

}  // namespace trackel3d
