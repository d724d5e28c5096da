#include <quillary/cp1252.h>

#include <array>

namespace quillary {
namespace {

// 0x80..0x9F. The five bytes the code page leaves unassigned stand for the control
// characters of the same number, as Windows reads them, so they come back as they were.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char32_t Cp1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) {
    return kHigh[byte - 0x80];
  }
  return byte;
}

int UnicodeToCp1252(char32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
    return static_cast<int>(code);
  }
  for (size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == code) {
      return static_cast<int>(0x80 + i);
    }
  }
  return -1;
}

unsigned char Cp1252Fold(unsigned char byte) {
  if (byte >= 'A' && byte <= 'Z') {
    return static_cast<unsigned char>(byte + 0x20);
  }
  if (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7) {
    return static_cast<unsigned char>(byte + 0x20);
  }
  switch (byte) {
  case 0x8A: return 0x9A;  // S caron
  case 0x8C: return 0x9C;  // OE
  case 0x8E: return 0x9E;  // Z caron
  case 0x9F: return 0xFF;  // Y diaeresis
  default: return byte;
  }
}

}  // namespace quillary
