// Windows-1252 model text at the Qt edge.
#pragma once

#include <quillary/cp1252.h>

#include <QLabel>
#include <QString>

#include <string>

namespace quillary {

inline QString ToQt(const std::string& text) {
  QString result;
  result.reserve(static_cast<qsizetype>(text.size()));
  for (char c : text) {
    result.append(QChar(static_cast<char16_t>(Cp1252ToUnicode(static_cast<unsigned char>(c)))));
  }
  return result;
}

// Characters the code page lacks become "?".
inline std::string FromQt(const QString& text) {
  std::string result;
  for (char32_t code : text.toUcs4()) {
    const int byte = UnicodeToCp1252(code);
    result += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return result;
}

// A caption whose mnemonic ("Fi&nd What:") moves the focus to `buddy`: shown underlined,
// not as an ampersand.
inline QLabel* BuddyLabel(const QString& text, QWidget* buddy) {
  auto* label = new QLabel(text);
  label->setBuddy(buddy);
  return label;
}

}  // namespace quillary
