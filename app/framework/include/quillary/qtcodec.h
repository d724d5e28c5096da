// Document text and file names at the Qt edge.
#pragma once

#include <quillary/encoding.h>

#include <QString>

#include <string>
#include <string_view>

QUILLARY_API QString QBTextToQt(std::string_view text, QBTextEncoding encoding);
// Characters the encoding cannot hold become "?".
QUILLARY_API std::string QBTextFromQt(const QString &text, QBTextEncoding encoding);
// A file name as the system writes it (UTF-8), or a title or message that holds one: a byte
// that is no part of a UTF-8 character reads as Windows-1252.
QUILLARY_API QString QBNameToQt(std::string_view name);
