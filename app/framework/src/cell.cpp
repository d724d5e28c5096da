/*
 * Copies, clears and compares a cell's text, font, colours, read-only flag and alignment. Clearing
 * copies a default-built cell, so a member added to the copy is also reset, while the comparison
 * needs it separately.
 */
#include <quillary/cell.h>

void CUGCell::CopyInfoFrom(const CUGCell& other) {
  m_text = other.m_text;
  m_font = other.m_font;
  m_textColor = other.m_textColor;
  m_backColor = other.m_backColor;
  m_hasBackColor = other.m_hasBackColor;
  m_readOnly = other.m_readOnly;
  m_alignment = other.m_alignment;
}

void CUGCell::ClearAll() { CopyInfoFrom(CUGCell()); }

bool CUGCell::operator==(const CUGCell& other) const {
  return m_text == other.m_text && m_font == other.m_font && m_textColor == other.m_textColor &&
         m_backColor == other.m_backColor && m_hasBackColor == other.m_hasBackColor &&
         m_readOnly == other.m_readOnly && m_alignment == other.m_alignment;
}
