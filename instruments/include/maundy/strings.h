#pragma once
// The instrument library's message texts.

#include "maundy.h"

// Message ids of the instrument library.
enum : int {
  IDS_MEMORY_TOO_SMALL = 9105,
  IDS_DELETE_FAILED = 9106,
  IDS_WRITE_FAILED = 9107,
  IDS_READ_FAILED = 9108,
  IDS_PORT_READ_FAILED = 9128,
  IDS_OUT_OF_MEMORY = 9129,
  IDS_PCODE_TOO_LONG = 9130,
  IDS_PCODE_TOO_MANY = 9132,
};

// The text of message `id`; empty for an unknown id.
MAUNDY_API const char* MaundyString(int id);

// Shows message `id` in a box with the information icon.
MAUNDY_API void MaundyMessage(int id);
