/*
 * Parses each fuzz input as a label file and aborts if an element's mask, label, name or
 * description changes after rendering and reparsing.
 */
#include <qbparsers/lbl_parser.h>

#include "round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CQBLblParser p;
  fuzz::RoundTrip(p, data, size, [](const CQBLblParser& a, const CQBLblParser& b) {
    for (int i = 0; i < a.NumElements(); ++i) {
      const CLblElement x = a.GetElement(i), y = b.GetElement(i);
      // One side is wrapped in std::string so that == compares characters, not addresses.
      fuzz::Check(x.mask == y.mask && x.label == y.label && std::string(x.name) == y.name &&
                      std::string(x.description) == y.description,
                  "label changed");
    }
  });
  return 0;
}
