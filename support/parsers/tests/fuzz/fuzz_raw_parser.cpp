/*
 * Round-trips each input, then walks the activities and records of the first parser.
 */
#include <qbparsers/raw_parser.h>

#include "label_value_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CQBRawParser p;
  fuzz::LabelValue(p, data, size);
  fuzz::Activities(p);
  fuzz::Records(p);
  return 0;
}
