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

// Why `character` is refused in a file of that encoding.
QUILLARY_API std::string UnheldMessage(char32_t character, QBTextEncoding encoding);

// The bytes of `text` in `encoding`; false, after telling the user which character the
// encoding cannot hold, when it cannot hold one.
QUILLARY_API bool EncodeOrRefuse(std::u32string_view text, QBTextEncoding encoding,
                                 std::string &out);

} // namespace quillary
