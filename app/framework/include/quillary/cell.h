// Grid cells and fonts, free of any toolkit. Cell text is Windows-1252 bytes.
#pragma once

#include <quillary.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A logical font: what a font dialog chooses and what a font is made from.
struct QUILLARY_API QBLogFont {
  std::string face;    // family name, e.g. "Arial"
  int32_t height = 0;  // character height in pixels
  int32_t weight = 0;  // 100..900, 400 normal, 700 bold; 0 the default
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  bool fixedPitch = false;

  bool operator==(const QBLogFont&) const = default;
};

// A font object. Cells share fonts, so a copied cell never outlives its font.
class QUILLARY_API CQBFont {
public:
  explicit CQBFont(QBLogFont logFont) : m_logFont(std::move(logFont)) {}
  const QBLogFont& GetLogFont() const { return m_logFont; }

private:
  QBLogFont m_logFont;
};

using CQBFontPtr = std::shared_ptr<const CQBFont>;

// Alignment flags of a cell (16-bit). No horizontal flag means left.
enum : uint16_t {
  QB_ALIGNLEFT = 1,
  QB_ALIGNRIGHT = 2,
  QB_ALIGNCENTER = 4,
  QB_ALIGNTOP = 8,
  QB_ALIGNBOTTOM = 16,
  QB_ALIGNVCENTER = 32,
};

// RGB colour packed as 0x00BBGGRR.
constexpr uint32_t QBRgb(uint8_t r, uint8_t g, uint8_t b) {
  return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

// The content of one grid cell: text and its properties.
class QUILLARY_API CUGCell {
public:
  CUGCell() = default;
  CUGCell(const CUGCell&) = default;
  CUGCell& operator=(const CUGCell&) = default;
  virtual ~CUGCell() = default;

  // Copies the content (not any position a derived class keeps).
  void CopyInfoFrom(const CUGCell& other);
  // Back to an empty cell with no properties.
  void ClearAll();

  const std::string& GetText() const { return m_text; }
  void SetText(std::string_view text) { m_text = text; }
  size_t GetTextLength() const { return m_text.size(); }

  const CQBFontPtr& GetFont() const { return m_font; }
  void SetFont(CQBFontPtr font) { m_font = std::move(font); }

  uint32_t GetTextColor() const { return m_textColor; }
  void SetTextColor(uint32_t colour) { m_textColor = colour; }
  uint32_t GetBackColor() const { return m_backColor; }
  void SetBackColor(uint32_t colour) { m_backColor = colour; }
  bool HasBackColor() const { return m_hasBackColor; }
  void SetHasBackColor(bool has) { m_hasBackColor = has; }

  bool GetReadOnly() const { return m_readOnly; }
  void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

  uint16_t GetAlignment() const { return m_alignment; }
  void SetAlignment(uint16_t alignment) { m_alignment = alignment; }

  bool operator==(const CUGCell& other) const;

private:
  std::string m_text;
  CQBFontPtr m_font;  // null: the grid's default font
  uint32_t m_textColor = 0;
  uint32_t m_backColor = QBRgb(255, 255, 255);
  bool m_hasBackColor = false;
  bool m_readOnly = false;
  uint16_t m_alignment = 0;  // 0: the column's alignment
};
