#include <qbparsers/pts_parser.h>

#include "round_trip.h"

namespace {

// The first byte picks the format, so that reading and writing formats are both exercised.
const char* const kFormats[] = {"P,N,E,Z,D", "P,N,E,Z,16D", "P,.3N,.3E,.3Z,16D", "D,Z,E,N,P", "P,.0N,E", "2P,.12Z"};

struct Parser : CQBPtsParser {
  static inline const char* format = kFormats[0];
  Parser() { SetFormat(format, -9.99e29); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Parser::format = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
  Parser p;
  fuzz::RoundTrip(p, data + 1, size - 1, [](const Parser&, const Parser&) {});
  return 0;
}
