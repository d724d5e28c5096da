/*
 * Holds report content as nested objects: a record owns a list of cells, and each cell keeps its
 * text, layout numbers and a font by value. All three classes derive from CObject and override
 * Serialize, so one CQBArchive can store or load them. A cell's id tells plain text from markers
 * such as dates and section starts, and a record's section type places the whole line. The plain
 * structs at the top are the forms in which a font is handed to display code.
 */
#pragma once
// Report records: the font of a cell (CFormFont), one cell (CQBReportData) and
// one line of cells (CQBRptDataRecord). Report templates (".qbr") are archives
// of these classes; parsers fill records with the values of one activity.

#include <harlowe/archive.h>
#include <harlowe/export.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The logical font fields the report cells carry, as the Windows font record has them.
struct QBRptLogFont {
  // By the Windows convention a positive height is the cell height, and a negative one is the
  // character height without internal leading.
  std::int32_t lfHeight;
  std::int32_t lfWidth;
  // Windows counts angles in tenths of a degree, so 900 is a quarter turn.
  std::int32_t lfEscapement;
  std::int32_t lfOrientation;
  // On the Windows scale 400 is normal, 700 is bold and 0 leaves the choice to the system.
  std::int32_t lfWeight;
  std::uint8_t lfItalic;
  std::uint8_t lfUnderline;
  std::uint8_t lfStrikeOut;
  std::uint8_t lfCharSet;
  std::uint8_t lfOutPrecision;
  std::uint8_t lfClipPrecision;
  std::uint8_t lfQuality;
  std::uint8_t lfPitchAndFamily;
  // Room for 31 characters and the terminating null, whereas CFormFont keeps the name in a string
  // of any length.
  char lfFaceName[32];
};
// The older name of the record. Code that also includes the grid framework's cells (which has
// its own QBLogFont) defines HARLOWE_NO_QBLOGFONT before including this header.
#ifndef HARLOWE_NO_QBLOGFONT
using QBLogFont = QBRptLogFont;
#endif

// Character format of the rich-edit control.
struct QBCharFormat {
  std::uint32_t cbSize;
  // By the rich-edit convention, a member counts only when its QB_CFM_ bit is set here.
  std::uint32_t dwMask;
  std::uint32_t dwEffects;
  // A twip is 1/20 of a point, so 240 stands for 12 points.
  std::int32_t yHeight;  // twips
  std::int32_t yOffset;
  std::uint32_t crTextColor;
  std::uint8_t bCharSet;
  std::uint8_t bPitchAndFamily;
  char szFaceName[32];
};

// The QB_CFM_ bits say which attributes are given and the QB_CFE_ bits say which are on. Bold in
// the mask but not in the effects therefore means "not bold", while bold in neither leaves it
// open.
inline constexpr std::uint32_t QB_CFM_BOLD = 0x00000001;
inline constexpr std::uint32_t QB_CFM_ITALIC = 0x00000002;
inline constexpr std::uint32_t QB_CFM_UNDERLINE = 0x00000004;
inline constexpr std::uint32_t QB_CFM_STRIKEOUT = 0x00000008;
inline constexpr std::uint32_t QB_CFM_CHARSET = 0x08000000;
inline constexpr std::uint32_t QB_CFM_FACE = 0x20000000;
inline constexpr std::uint32_t QB_CFM_COLOR = 0x40000000;
inline constexpr std::uint32_t QB_CFM_SIZE = 0x80000000;
inline constexpr std::uint32_t QB_CFE_BOLD = 0x00000001;
inline constexpr std::uint32_t QB_CFE_ITALIC = 0x00000002;
inline constexpr std::uint32_t QB_CFE_UNDERLINE = 0x00000004;
inline constexpr std::uint32_t QB_CFE_STRIKEOUT = 0x00000008;
// Shares its bit with QB_CFM_COLOR: the mask bit says that colour is given, and this effect asks
// for the system text colour in place of crTextColor.
inline constexpr std::uint32_t QB_CFE_AUTOCOLOR = 0x40000000;

// Screen metrics of a font, as the display measures it.
struct QBFontMetrics {
  // Height less internal leading is the character height, and times 72 / pixelsPerInchY it gives
  // points: 16 pixels without leading at 96 per inch are 12 points.
  int height;           // cell height in pixels
  int internalLeading;  // pixels
  int pixelsPerInchY;
};
// Measures a font on the display; the application installs one that asks its toolkit.
using QBFontMeasure = QBFontMetrics (*)(const QBRptLogFont& font);

class HARLOWE_API CFormFont : public CObject {
 public:
  CFormFont();
  // Weight comes before escapement and orientation here, but after them in QBRptLogFont. All five
  // leading arguments have the same type, so the compiler will not catch a swap.
  CFormFont(std::int32_t height, std::int32_t width, std::int32_t weight, std::int32_t escapement,
            std::int32_t orientation, int italic, int underline, int strikeOut, int charSet,
            int outPrecision, int clipPrecision, int quality, int pitchAndFamily,
            const char* faceName, std::uint32_t color);
  CFormFont(const CFormFont& other);
  CFormFont& operator=(const CFormFont& other);
  ~CFormFont() override;

  const char* GetRuntimeClassName() const override;
  void Serialize(CQBArchive& ar) override;

  virtual void GetLogFont(QBRptLogFont* logFont) const;
  // The resolution is needed because yHeight is in twips: pixels * 1440 / pixelsPerInch turns 16
  // pixels at 96 per inch into 240.
  virtual void GetCharFormat(QBCharFormat* format, std::int32_t pixelsPerInch) const;
  // Point size of the font on the screen.
  virtual int GetFontSize() const;

  virtual std::int32_t GetHeight() const { return m_height; }
  virtual void SetHeight(std::int32_t v) { m_height = v; }
  virtual std::int32_t GetWidth() const { return m_width; }
  virtual void SetWidth(std::int32_t v) { m_width = v; }
  virtual std::int32_t GetWeight() const { return m_weight; }
  virtual void SetWeigth(std::int32_t v) { m_weight = v; }
  virtual std::int32_t GetEscapement() const { return m_escapement; }
  virtual void SetEscapement(std::int32_t v) { m_escapement = v; }
  virtual std::int32_t GetOrientation() const { return m_orientation; }
  virtual void SetOrientation(std::int32_t v) { m_orientation = v; }
  // Returns the number last set, not a normalized 0 or 1, so test for non-zero; underline and
  // strike-out work the same way.
  virtual int IsItalic() const { return m_italic; }
  virtual void SetItalic(int v) { m_italic = v; }
  virtual int IsUnderLine() const { return m_underline; }
  virtual void SetUnderLine(int v) { m_underline = v; }
  virtual int IsStrikeOut() const { return m_strikeOut; }
  virtual void SeStrikeOut(int v) { m_strikeOut = v; }
  virtual int GetCharSet() const { return m_charSet; }
  // Stored unchecked as an int, but QBRptLogFont has a single byte for it, so only 0 to 255 fits
  // there. The same holds for the precisions, quality and pitch.
  virtual void SetCharSet(int v) { m_charSet = v; }
  virtual int GetOutPrecision() const { return m_outPrecision; }
  virtual void SetOutPrecision(int v) { m_outPrecision = v; }
  virtual int GetClipPrecision() const { return m_clipPrecision; }
  virtual void SetClipPrecision(int v) { m_clipPrecision = v; }
  virtual int GetQuality() const { return m_quality; }
  virtual void SetQuality(int v) { m_quality = v; }
  virtual int GetPitchAndFamily() const { return m_pitchAndFamily; }
  virtual void SetPitchAndFamily(int v) { m_pitchAndFamily = v; }
  // The pointer is into the font's own string and is good only until the name changes or the font
  // is destroyed.
  virtual const char* GetFaceName() const { return m_faceName.c_str(); }
  // Null becomes an empty name, since assigning a null pointer to std::string is undefined.
  virtual void SetFaceName(const char* v) { m_faceName = v ? v : ""; }
  virtual std::uint32_t GetColor() const { return m_color; }
  virtual void SetColor(std::uint32_t v) { m_color = v; }

  // The display measurement used by GetFontSize; null restores the built-in
  // one (96 pixels per inch, no internal leading).
  static void SetFontMeasure(QBFontMeasure measure);

 private:
  // These initial values hold wherever a constructor does not set the member itself.
  std::int32_t m_height = 16;
  std::int32_t m_width = 0;
  std::int32_t m_weight = 0;
  std::int32_t m_escapement = 0;
  std::int32_t m_orientation = 0;
  int m_italic = 0;
  int m_underline = 0;
  int m_strikeOut = 0;
  int m_charSet = 1;
  int m_outPrecision = 0;
  int m_clipPrecision = 0;
  int m_quality = 0;
  int m_pitchAndFamily = 0;
  std::string m_faceName;
  std::uint32_t m_color = 0;
};

// Marker ids of cells.
inline constexpr std::int32_t QB_ID_TEXT = -1;
inline constexpr std::int32_t QB_ID_DATE = -101;
inline constexpr std::int32_t QB_ID_SEPARATOR = -102;
// The section starts follow the order of Section_Type, and with the column layout each id equals
// -102 minus the type: header 1 gives -103, columns 4 gives -106. Keep the two lists in step.
inline constexpr std::int32_t QB_ID_HEADER_START = -103;
inline constexpr std::int32_t QB_ID_INSTRUMENT_START = -104;
inline constexpr std::int32_t QB_ID_DATA_START = -105;
inline constexpr std::int32_t QB_ID_COLUMN_LAYOUT = -106;

class HARLOWE_API CQBReportData : public CObject {
 public:
  CQBReportData();
  CQBReportData(std::int32_t id, int col, std::int32_t line, const char* data, const CFormFont& font);
  CQBReportData(const CQBReportData& other);
  CQBReportData& operator=(const CQBReportData& other);
  ~CQBReportData() override;

  const char* GetRuntimeClassName() const override;
  void Serialize(CQBArchive& ar) override;

  virtual std::int32_t GetID() const { return m_id; }
  virtual void SetID(std::int32_t v) { m_id = v; }
  virtual const char* GetData() const { return m_data.c_str(); }
  // Null is stored as empty text, so GetData gives a valid string either way.
  virtual void SetData(const char* v) { m_data = v ? v : ""; }
  virtual int GetCol() const { return m_col; }
  virtual void SetCol(std::int32_t v) { m_col = v; }
  virtual std::int32_t GetLine() const { return m_line; }
  virtual void SetLine(std::int32_t v) { m_line = v; }
  // Points into the cell, so changes made through it alter the cell's font directly. The caller
  // must not delete it or keep it beyond the cell's life.
  virtual CFormFont* GetFont() { return &m_font; }
  virtual void SetFont(const CFormFont& font) { m_font = font; }
  virtual int GetOrientation() const { return m_orientation; }
  virtual void SetOrientation(std::int32_t v) { m_orientation = v; }
  virtual int GetJustify() const { return m_justify; }
  virtual void SetJustify(std::int32_t v) { m_justify = v; }
  virtual int GetWidth() const { return m_width; }
  virtual void SetWidth(std::int32_t v) { m_width = v; }
  virtual int GetPrecision() const { return m_precision; }
  virtual void SetPrecision(std::int32_t v) { m_precision = v; }
  virtual int GetMaxDecimal() const { return m_maxDecimal; }
  virtual void SetMaxDecimal(int v) { m_maxDecimal = v; }
  virtual int GetColumnWidth() const { return m_columnWidth; }
  virtual void SetColumnWidth(int v) { m_columnWidth = v; }

  // Read-only access for const cells, on which GetFont cannot be called.
  const CFormFont& Font() const { return m_font; }

 private:
  // Equal to QB_ID_TEXT, so a cell left without an id counts as plain text.
  std::int32_t m_id = -1;
  int m_col = 0;
  std::int32_t m_line = 0;
  std::string m_data;
  CFormFont m_font;
  // These four match the numbers of QBRCellText and start at the 0 that a missing number reads as
  // there.
  int m_orientation = 0;
  int m_justify = 0;
  int m_width = 0;
  int m_precision = 0;
  // This and the column width have no place in the stored cell text, so they start from values of
  // their own.
  int m_maxDecimal = 3;
  int m_columnWidth = 100;
};

// With the underlying type fixed, any int can be cast to this type, so a variable may hold a value
// outside the four named here.
enum Section_Type : int {
  QB_SECTION_HEADER = 1,
  QB_SECTION_INSTRUMENT = 2,
  QB_SECTION_DATA = 3,
  QB_SECTION_COLUMNS = 4,
};

// Neither copyable nor movable, because the deleted copy operations also suppress the implicit
// moves. Pass records by pointer or reference.
class HARLOWE_API CQBRptDataRecord : public CObject {
 public:
  CQBRptDataRecord();
  CQBRptDataRecord(Section_Type type, std::int32_t line);
  CQBRptDataRecord(const CQBRptDataRecord&) = delete;
  CQBRptDataRecord& operator=(const CQBRptDataRecord&) = delete;
  ~CQBRptDataRecord() override;

  const char* GetRuntimeClassName() const override;
  void Serialize(CQBArchive& ar) override;

  virtual std::int32_t GetLine() const { return m_line; }
  // Changes only the record's number; the line kept in each cell stays as it was.
  virtual void SetLine(std::int32_t v) { m_line = v; }
  virtual Section_Type GetSectionType() const { return m_sectionType; }
  virtual void SetSectionType(Section_Type v) { m_sectionType = v; }
  virtual int GetNumData() const { return static_cast<int>(m_cells.size()); }
  virtual int IsEmpty() const { return m_cells.empty() ? 1 : 0; }
  // Appends the cell; the record owns it from now on. A null cell is ignored.
  virtual void AddData(CQBReportData* cell);
  // The cell at `index`, or null outside 0 to GetNumData()-1.
  virtual CQBReportData* GetData(int index) const;
  virtual CQBReportData* GetLastData() const;
  // Destroys the cells with the list, so pointers obtained earlier from GetData or GetLastData are
  // dead afterwards.
  virtual void ClearList();

  int GetBlockNumber() const { return m_blockNumber; }
  void SetBlockNumber(int v) { m_blockNumber = v; }

 private:
  std::int32_t m_line = -1;
  Section_Type m_sectionType = QB_SECTION_HEADER;
  // Growth of the vector moves the owning pointers and not the cells, so a cell's address stays
  // the same while others are appended.
  std::vector<std::unique_ptr<CQBReportData>> m_cells;
  int m_blockNumber = -1;
};
