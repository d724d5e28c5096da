#include <quillary/qtcodec.h>

#include <platform/messages.h>

QString QBTextToQt(std::string_view text, QBTextEncoding encoding) {
  return QString::fromStdU32String(quillary::DecodeText(text, encoding));
}

std::string QBTextFromQt(const QString &text, QBTextEncoding encoding) {
  std::string out;
  quillary::EncodeText(text.toStdU32String(), encoding, out);
  return out;
}

QString QBUnheldCharacter(const QString &text, QBTextEncoding encoding) {
  std::string out;
  char32_t unheld = 0;
  if (quillary::EncodeText(text.toStdU32String(), encoding, out, &unheld)) {
    return {};
  }
  return QString::fromUcs4(&unheld, 1);
}

std::string QBUnheldMessage(const QString &character, QBTextEncoding encoding) {
  const char *kept = encoding == QBTextEncoding::Utf8 ? "UTF-8" : "Windows-1252";
  return "\"" + character.toStdString() + "\" cannot be written to this file: its text is " + kept +
         ", which has no such character.";
}

bool QBTextHeld(const QString &text, QBTextEncoding encoding) {
  const QString unheld = QBUnheldCharacter(text, encoding);
  if (unheld.isEmpty()) {
    return true;
  }
  platform::ShowMessage(QBUnheldMessage(unheld, encoding), platform::MessageButtons::Ok,
                        platform::MessageIcon::Warning);
  return false;
}

QString QBNameToQt(std::string_view name) { return QBTextToQt(name, QBTextEncoding::Utf8); }
