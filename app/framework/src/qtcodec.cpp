/*
 * Converts between encoded bytes and Qt strings by way of UTF-32 code points; names are read as
 * UTF-8.
 */
#include <quillary/qtcodec.h>

QString QBTextToQt(std::string_view text, QBTextEncoding encoding) {
  return QString::fromStdU32String(quillary::DecodeText(text, encoding));
}

std::string QBTextFromQt(const QString &text, QBTextEncoding encoding) {
  std::string out;
  quillary::EncodeText(text.toStdU32String(), encoding, out);
  return out;
}

QString QBNameToQt(std::string_view name) { return QBTextToQt(name, QBTextEncoding::Utf8); }
