// Model text at the Qt edge: Windows-1252, or the encoding of a grid's document.
#pragma once

#include <quillary/gridmodel.h>
#include <quillary/qtcodec.h>

#include <platform/messages.h>

#include <QLabel>
#include <QString>

#include <string>

namespace quillary {

inline QString ToQt(const std::string &text) { return QBTextToQt(text, QBTextEncoding::Cp1252); }

// Characters the code page lacks become "?".
inline std::string FromQt(const QString &text) {
  return QBTextFromQt(text, QBTextEncoding::Cp1252);
}

// A grid's cell text at the Qt edge, in the encoding of its document.
inline QString ToQt(std::string_view text, const CQBGridModel &grid) {
  return QBTextToQt(text, grid.GetTextEncoding());
}

// A text typed for the grid's cells, in the encoding of its document.
inline std::string FromQt(const QString &text, const CQBGridModel &grid) {
  return QBTextFromQt(text, grid.GetTextEncoding());
}

// False, after telling the user, when the grid's encoding cannot hold a character of `text`.
inline bool GridHolds(const CQBGridModel &grid, const QString &text) {
  std::string bytes;
  return EncodeOrRefuse(text.toStdU32String(), grid.GetTextEncoding(), bytes);
}

// A caption whose mnemonic ("Fi&nd What:") moves the focus to `buddy`: shown underlined,
// not as an ampersand.
inline QLabel* BuddyLabel(const QString& text, QWidget* buddy) {
  auto* label = new QLabel(text);
  label->setBuddy(buddy);
  return label;
}

}  // namespace quillary
