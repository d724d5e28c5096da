/*
 * Checks the label=value round trip alone, without activity or record walks.
 */
#include <qbparsers/uds_parser.h>

#include "label_value_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CQBUdsParser p;
  fuzz::LabelValue(p, data, size);
  return 0;
}
