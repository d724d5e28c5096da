#pragma once
// Elements of the instrument files: plain records that callers read and write
// directly. Texts are zero-ended; QBCopyText fills one with a length limit.

#include <cstddef>
#include <cstring>
#include <string_view>

// Copies `src` into `dst`, cut to fit with its terminator.
template <std::size_t N>
inline void QBCopyText(char (&dst)[N], std::string_view src) {
  const std::size_t n = src.size() < N - 1 ? src.size() : N - 1;
  if (n) std::memcpy(dst, src.data(), n);
  std::memset(dst + n, 0, N - n);
}

// Kinds of the label/value elements; only bit 0 is tested.
inline constexpr int QB_KIND_LABEL = 1;
inline constexpr int QB_KIND_COMMENT = 2;

// One line of a RAW file: a label/value line or a comment (label -1).
struct CRawElement {
  int kind = QB_KIND_LABEL;
  int label = -1;
  char text[80] = {};
};

// One line of an area file.
struct CAreElement {
  int kind = QB_KIND_LABEL;
  int label = -1;
  char text[80] = {};
};

// One line of an XYZ result file.
struct CXyzElement {
  int kind = QB_KIND_LABEL;
  int label = -1;
  char text[80] = {};
};

// One line of a user-defined sequence: the label and its type text
// ("5", "7/12"), or a comment.
struct CUdsElement {
  int kind = QB_KIND_LABEL;
  int label = -1;
  char text[80] = {};
};

// One point of a points file.
struct CPtsElement {
  char pointNumber[18] = {};
  char descriptor[80] = {};
  char northing[48] = {};
  char easting[48] = {};
  char elevation[48] = {};

  void ClearAll() { *this = CPtsElement(); }
};

// Bits of CPcoElement::mask, in the order of the fields on a line.
inline constexpr int QB_PCO_NUMBER = 1;
inline constexpr int QB_PCO_ABBREVIATION = 2;
inline constexpr int QB_PCO_DESCRIPTION = 4;
inline constexpr int QB_PCO_EXTENSION = 8;

// One point code of a point-code list.
struct CPcoElement {
  int mask = 0;
  int number = 0;
  char description[81] = {};
  char extension[33] = {};
  char abbreviation[18] = {};
};

// Bits of CLblElement::mask.
inline constexpr int QB_LBL_NAME = 1;
inline constexpr int QB_LBL_DESCRIPTION = 2;

// One entry of a label table.
struct CLblElement {
  int mask = 0;
  int label = 0;
  char name[18] = {};
  char description[81] = {};
};
