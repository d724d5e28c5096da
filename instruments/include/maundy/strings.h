#pragma once
// The instrument library's message texts.

#include <string>
#include <vector>

#include "maundy.h"

// Message ids of the instrument library.
enum : int {
  IDS_MODEL_LIST = 9104,
  IDS_MEMORY_TOO_SMALL = 9105,
  IDS_DELETE_FAILED = 9106,
  IDS_WRITE_FAILED = 9107,
  IDS_READ_FAILED = 9108,
  IDS_FILE_LIST_FAILED = 9109,
  IDS_CLOSE_PORT_FAILED = 9110,
  IDS_OPEN_PORT_FAILED = 9111,
  IDS_OPEN_INSTRUMENT = 9116,
  IDS_PORT_READ_FAILED = 9128,
  IDS_OUT_OF_MEMORY = 9129,
  IDS_PCODE_TOO_LONG = 9130,
  IDS_PCODE_TOO_MANY = 9132,
  IDS_CONNECT_FAILED = 9136,
  IDS_PORT_LIST = 9137,
  IDS_BAUD_LIST = 9138,
  IDS_PARITY_LIST = 9139,
  IDS_SHORT_NAMES = 9140,
  IDS_NO_DIRECTORY = 9143,
};

// The text of message `id`; empty for an unknown id.
MAUNDY_API const char* MaundyString(int id);

// Shows message `id` in a box with the information icon.
MAUNDY_API void MaundyMessage(int id);

// The entries of a list string: each entry counts only when ";" follows it.
MAUNDY_API std::vector<std::string> MaundyList(int id);
