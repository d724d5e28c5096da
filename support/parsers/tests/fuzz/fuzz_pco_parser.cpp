/*
 * Parses each fuzz input as a point code file and aborts if an element changes after rendering and
 * reparsing.
 */
#include <qbparsers/pco_parser.h>

#include "round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CQBPcoParser p;
  fuzz::RoundTrip(p, data, size, [](const CQBPcoParser& a, const CQBPcoParser& b) {
    for (int i = 0; i < a.NumElements(); ++i) {
      const CPcoElement x = a.GetElement(i), y = b.GetElement(i);
      // Comparing the mask as well tells a field left off from one that is present but empty.
      fuzz::Check(x.mask == y.mask && x.number == y.number && std::string(x.abbreviation) == y.abbreviation &&
                      std::string(x.description) == y.description && std::string(x.extension) == y.extension,
                  "point code changed");
    }
  });
  return 0;
}
