// How a document keeps its text: Windows-1252 bytes, or UTF-8 in a file that starts with
// the UTF-8 byte-order mark.
#pragma once

#include <quillary.h>

#include <string>
#include <string_view>

enum class QBTextEncoding { Cp1252, Utf8 };

namespace quillary {

// The characters of `text`. In UTF-8 a byte that is no part of a well-formed character
// (a Windows-1252 text, a settings text among UTF-8 cells) reads as Windows-1252.
QUILLARY_API std::u32string DecodeText(std::string_view text, QBTextEncoding encoding);

// The bytes of `text`; false when the encoding cannot hold one of its characters, which goes
// to `unheld` (and "?" in its place to `out`).
QUILLARY_API bool EncodeText(std::u32string_view text, QBTextEncoding encoding, std::string &out,
                             char32_t *unheld = nullptr);

// `text` with its letters in lower case (Latin, Greek and Cyrillic, whatever the locale), in
// the same encoding: what case-blind comparisons compare.
QUILLARY_API std::string FoldText(std::string_view text, QBTextEncoding encoding);

// The anchored expression of a wildcard mask ("*" any run, "?" any one character) for texts of
// that encoding: in UTF-8 "?" takes all the bytes of one character. False when the mask's
// expression did not fit in `limit` bytes, the terminator counted, and was cut short.
QUILLARY_API bool MaskExpression(std::string_view mask, QBTextEncoding encoding,
                                 std::string &expression, int limit = 256);

// Why `character` is refused in a file of that encoding.
QUILLARY_API std::string UnheldMessage(char32_t character, QBTextEncoding encoding);

// The bytes of `text` in `encoding`; false, after telling the user which character the
// encoding cannot hold, when it cannot hold one.
QUILLARY_API bool EncodeOrRefuse(std::u32string_view text, QBTextEncoding encoding,
                                 std::string &out);

} // namespace quillary
