// Windows-1252 text: the bytes the model keeps, and their Unicode code points.
#pragma once

#include <quillary.h>

#include <string>
#include <string_view>

namespace quillary {

// Code point of one Windows-1252 byte (an unassigned byte, 0x81 say, is U+0081).
QUILLARY_API char32_t Cp1252ToUnicode(unsigned char byte);
// Byte for a code point, or -1 when Windows-1252 has no such character.
QUILLARY_API int UnicodeToCp1252(char32_t code);
// Lower-case folding of one byte, the way the text comparisons of the grid see it.
QUILLARY_API unsigned char Cp1252Fold(unsigned char byte);

}  // namespace quillary
