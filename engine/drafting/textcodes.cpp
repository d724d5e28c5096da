// Text codes: live values in text strings, expanded each time a text is drawn.
#include <cstring>

#include "drafting/plotbuff.h"

namespace {
int32_t g_textRec = 0;
} // namespace

void plotbuff_SetCurrentTextRec(int32_t record) { g_textRec = record; }
int32_t plotbuff_CurrentTextRec() { return g_textRec; }

int plotbuff_TextHasEatCodes(const char *) { return 0; }

void plotbuff_ExpandTextCodes(int, int, const char *text, char *out, int size, int) {
  if (size <= 0)
    return;
  std::strncpy(out, text ? text : "", static_cast<std::size_t>(size - 1));
  out[size - 1] = '\0';
}
