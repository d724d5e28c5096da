/*
 * Holds report contents as records that own an ordered list of cells, each with its text, layout
 * values and font. Saving and loading run down the same chain: the record's Serialize writes or
 * reads each cell as an object, and the cell ends by serializing its font. The archive is
 * positional, so both branches of every Serialize must keep the same order. CFormFont also
 * converts itself to the platform structures and to a point size, the latter through a measuring
 * function shared by the whole process.
 */
#include <harlowe/report_data.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Passed to both WriteObject and ReadObject, so the two sides name the same schema for a cell.
constexpr std::uint16_t kSchema = 1;

void CopyFace(char (&dst)[32], const std::string& src) {
  std::memset(dst, 0, sizeof dst);
  // At most 31 bytes are copied, and the zero fill before it supplies the terminator; a 40-byte
  // name keeps its first 31.
  std::memcpy(dst, src.data(), std::min(src.size(), sizeof dst - 1));
}

// a * b / c rounded half away from zero, as the Windows MulDiv; -1 when c is 0.
int MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  if (c == 0) return -1;
  std::int64_t p = a * b;
  const bool negative = (p < 0) != (c < 0);
  p = p < 0 ? -p : p;
  const std::int64_t d = c < 0 ? -c : c;
  // Rounding works on magnitudes and the sign is put back afterwards: -7 * 1 / 2 gives (7 + 1) / 2
  // = 4, hence -4.
  std::int64_t q = (p + d / 2) / d;
  if (negative) q = -q;
  // A quotient that does not fit an int gives -1 as well, the same value as a zero divisor.
  if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min()) return -1;
  return static_cast<int>(q);
}

// Default measure: takes the absolute lfHeight as the pixel height, with no internal leading, at
// 96 pixels per inch.
QBFontMetrics BuiltInMeasure(const QBLogFont& font) {
  const std::int64_t h = font.lfHeight;
  const int height = static_cast<int>(h < 0 ? -h : h);
  return QBFontMetrics{height, 0, 96};
}

// Never null, because SetFontMeasure substitutes the default; atomic, so it can be replaced while
// another thread is in GetFontSize.
std::atomic<QBFontMeasure> g_measure{&BuiltInMeasure};

}  // namespace

// ---- CFormFont ----

CFormFont::CFormFont() = default;

CFormFont::CFormFont(std::int32_t height, std::int32_t width, std::int32_t weight, std::int32_t escapement,
                     std::int32_t orientation, int italic, int underline, int strikeOut, int charSet,
                     int outPrecision, int clipPrecision, int quality, int pitchAndFamily,
                     const char* faceName, std::uint32_t color)
    : m_height(height),
      m_width(width),
      m_weight(weight),
      m_escapement(escapement),
      m_orientation(orientation),
      m_italic(italic),
      m_underline(underline),
      m_strikeOut(strikeOut),
      m_charSet(charSet),
      m_outPrecision(outPrecision),
      m_clipPrecision(clipPrecision),
      m_quality(quality),
      m_pitchAndFamily(pitchAndFamily),
      m_faceName(faceName ? faceName : ""),
      m_color(color) {}

CFormFont::CFormFont(const CFormFont& other) = default;

// Lists the fields by hand, unlike the defaulted copy constructor, so a new member must be added
// here too. The same goes for CQBReportData's operator below.
CFormFont& CFormFont::operator=(const CFormFont& other) {
  if (this != &other) {
    m_height = other.m_height;
    m_width = other.m_width;
    m_weight = other.m_weight;
    m_escapement = other.m_escapement;
    m_orientation = other.m_orientation;
    m_italic = other.m_italic;
    m_underline = other.m_underline;
    m_strikeOut = other.m_strikeOut;
    m_charSet = other.m_charSet;
    m_outPrecision = other.m_outPrecision;
    m_clipPrecision = other.m_clipPrecision;
    m_quality = other.m_quality;
    m_pitchAndFamily = other.m_pitchAndFamily;
    m_faceName = other.m_faceName;
    m_color = other.m_color;
  }
  return *this;
}

CFormFont::~CFormFont() = default;

const char* CFormFont::GetRuntimeClassName() const { return "CFormFont"; }

// A field added here has to go in the same place in both branches, and its size into
// kMinCellBytes.
void CFormFont::Serialize(CQBArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteI32(m_height);
    ar.WriteI32(m_width);
    ar.WriteI32(m_weight);
    ar.WriteI32(m_escapement);
    ar.WriteI32(m_orientation);
    ar.WriteI32(m_italic);
    ar.WriteI32(m_underline);
    ar.WriteI32(m_strikeOut);
    ar.WriteI32(m_charSet);
    ar.WriteI32(m_outPrecision);
    ar.WriteI32(m_clipPrecision);
    ar.WriteI32(m_quality);
    ar.WriteI32(m_pitchAndFamily);
    ar.WriteString(m_faceName);
    ar.WriteU32(m_color);
  } else {
    m_height = ar.ReadI32();
    m_width = ar.ReadI32();
    m_weight = ar.ReadI32();
    m_escapement = ar.ReadI32();
    m_orientation = ar.ReadI32();
    m_italic = ar.ReadI32();
    m_underline = ar.ReadI32();
    m_strikeOut = ar.ReadI32();
    m_charSet = ar.ReadI32();
    m_outPrecision = ar.ReadI32();
    m_clipPrecision = ar.ReadI32();
    m_quality = ar.ReadI32();
    m_pitchAndFamily = ar.ReadI32();
    m_faceName = ar.ReadString();
    m_color = ar.ReadU32();
  }
}

void CFormFont::GetLogFont(QBLogFont* lf) const {
  if (!lf) return;
  std::memset(lf, 0, sizeof *lf);
  lf->lfHeight = m_height;
  lf->lfWidth = m_width;
  lf->lfEscapement = m_escapement;
  lf->lfOrientation = m_orientation;
  lf->lfWeight = m_weight;
  // The byte-sized members keep only the low 8 bits of the stored integers, so 256 would become 0.
  lf->lfItalic = static_cast<std::uint8_t>(m_italic);
  lf->lfUnderline = static_cast<std::uint8_t>(m_underline);
  lf->lfStrikeOut = static_cast<std::uint8_t>(m_strikeOut);
  lf->lfCharSet = static_cast<std::uint8_t>(m_charSet);
  lf->lfOutPrecision = static_cast<std::uint8_t>(m_outPrecision);
  lf->lfClipPrecision = static_cast<std::uint8_t>(m_clipPrecision);
  lf->lfQuality = static_cast<std::uint8_t>(m_quality);
  lf->lfPitchAndFamily = static_cast<std::uint8_t>(m_pitchAndFamily);
  CopyFace(lf->lfFaceName, m_faceName);
}

void CFormFont::GetCharFormat(QBCharFormat* cf, std::int32_t pixelsPerInch) const {
  if (!cf) return;
  // The mask is added to what the caller already set, so the structure must be initialised before
  // this call.
  cf->dwMask |= QB_CFM_BOLD | QB_CFM_ITALIC | QB_CFM_UNDERLINE | QB_CFM_STRIKEOUT | QB_CFM_CHARSET |
                QB_CFM_FACE | QB_CFM_COLOR | QB_CFM_SIZE;
  // Effects are cleared first so that old flags do not linger. Autocolor has to go as well, since
  // it would override crTextColor.
  cf->dwEffects &= ~(QB_CFE_BOLD | QB_CFE_ITALIC | QB_CFE_UNDERLINE | QB_CFE_STRIKEOUT | QB_CFE_AUTOCOLOR);
  // Weights from 600 to 900 count as bold: 700 does, 500 and 950 do not.
  if (m_weight >= 600 && m_weight <= 900) cf->dwEffects |= QB_CFE_BOLD;
  if (m_italic) cf->dwEffects |= QB_CFE_ITALIC;
  if (m_underline) cf->dwEffects |= QB_CFE_UNDERLINE;
  if (m_strikeOut) cf->dwEffects |= QB_CFE_STRIKEOUT;
  std::int64_t twips = 0;
  // There are 1440 twips to the inch, so a height of -16 at 96 pixels per inch gives 240 twips, or
  // 12 points. The sign of the height does not matter, and a resolution of 0 leaves the size at 0.
  if (pixelsPerInch != 0) twips = std::llabs(-1440LL * m_height / pixelsPerInch);
  // A large height at a low resolution can exceed 32 bits: 2,000,000 at 1 pixel per inch is
  // 2,880,000,000 twips, which is capped.
  cf->yHeight = static_cast<std::int32_t>(std::min<std::int64_t>(twips, std::numeric_limits<std::int32_t>::max()));
  cf->yOffset = 0;
  cf->crTextColor = m_color;
  cf->bCharSet = static_cast<std::uint8_t>(m_charSet);
  cf->bPitchAndFamily = static_cast<std::uint8_t>(m_pitchAndFamily);
  CopyFace(cf->szFaceName, m_faceName);
}

int CFormFont::GetFontSize() const {
  QBLogFont lf;
  GetLogFont(&lf);
  const QBFontMetrics m = g_measure.load()(lf);
  // Points are the height without internal leading, times 72, over the resolution: height 20 with
  // leading 4 at 96 gives 16 * 72 / 96 = 12. A measure reporting 0 pixels per inch gives -1.
  return MulDiv(m.height - m.internalLeading, 72, m.pixelsPerInchY);
}

void CFormFont::SetFontMeasure(QBFontMeasure measure) { g_measure = measure ? measure : &BuiltInMeasure; }

// ---- CQBReportData ----

CQBReportData::CQBReportData() = default;

CQBReportData::CQBReportData(std::int32_t id, int col, std::int32_t line, const char* data,
                             const CFormFont& font)
    : m_id(id), m_col(col), m_line(line), m_data(data ? data : ""), m_font(font) {}

CQBReportData::CQBReportData(const CQBReportData& other) = default;

CQBReportData& CQBReportData::operator=(const CQBReportData& other) {
  if (this != &other) {
    m_id = other.m_id;
    m_col = other.m_col;
    m_line = other.m_line;
    m_data = other.m_data;
    m_font = other.m_font;
    m_orientation = other.m_orientation;
    m_justify = other.m_justify;
    m_width = other.m_width;
    m_precision = other.m_precision;
    m_maxDecimal = other.m_maxDecimal;
    m_columnWidth = other.m_columnWidth;
  }
  return *this;
}

CQBReportData::~CQBReportData() = default;

const char* CQBReportData::GetRuntimeClassName() const { return "CQBReportData"; }

void CQBReportData::Serialize(CQBArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteI32(m_id);
    ar.WriteI32(m_col);
    ar.WriteI32(m_line);
    ar.WriteString(m_data);
    ar.WriteI32(m_orientation);
    ar.WriteI32(m_justify);
    ar.WriteI32(m_width);
    ar.WriteI32(m_precision);
    ar.WriteI32(m_maxDecimal);
    ar.WriteI32(m_columnWidth);
  } else {
    m_id = ar.ReadI32();
    m_col = ar.ReadI32();
    m_line = ar.ReadI32();
    m_data = ar.ReadString();
    m_orientation = ar.ReadI32();
    m_justify = ar.ReadI32();
    m_width = ar.ReadI32();
    m_precision = ar.ReadI32();
    m_maxDecimal = ar.ReadI32();
    m_columnWidth = ar.ReadI32();
  }
  // Stands outside the branches because CFormFont::Serialize checks the direction itself; the font
  // comes last in both.
  m_font.Serialize(ar);
}

// ---- CQBRptDataRecord ----

CQBRptDataRecord::CQBRptDataRecord() = default;

CQBRptDataRecord::CQBRptDataRecord(Section_Type type, std::int32_t line) : m_line(line), m_sectionType(type) {}

CQBRptDataRecord::~CQBRptDataRecord() = default;

const char* CQBRptDataRecord::GetRuntimeClassName() const { return "CQBRptDataRecord"; }

// Takes ownership, so the cell must come from new and be added only once; a second owner would
// delete it again. Null is ignored.
void CQBRptDataRecord::AddData(CQBReportData* cell) {
  if (cell) m_cells.emplace_back(cell);
}

// The returned pointer is still owned by the record and dies with ClearList, a load or the record
// itself. An index out of range gives null.
CQBReportData* CQBRptDataRecord::GetData(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_cells.size()) return nullptr;
  return m_cells[static_cast<std::size_t>(index)].get();
}

CQBReportData* CQBRptDataRecord::GetLastData() const { return m_cells.empty() ? nullptr : m_cells.back().get(); }

void CQBRptDataRecord::ClearList() { m_cells.clear(); }

// Smallest archive form of a cell: tag, ten integers, an empty string, the font's
// thirteen integers, an empty face name and the colour.
static constexpr std::size_t kMinCellBytes = 2 + 9 * 4 + 1 + 13 * 4 + 1 + 4;

void CQBRptDataRecord::Serialize(CQBArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteI32(m_line);
    ar.WriteI32(m_blockNumber);
    // The section type travels as 16 bits, so its values must lie within 0 to 65535 to come back
    // unchanged.
    ar.WriteU16(static_cast<std::uint16_t>(m_sectionType));
    ar.WriteCount(static_cast<std::uint32_t>(m_cells.size()));
    for (auto& cell : m_cells) ar.WriteObject(*cell, kSchema);
  } else {
    m_line = ar.ReadI32();
    m_blockNumber = ar.ReadI32();
    m_sectionType = static_cast<Section_Type>(ar.ReadU16());
    // No stored cell is smaller than kMinCellBytes, so 960 remaining bytes can hold at most 10.
    // ReadCount is given that size before reserve allocates for n.
    const std::uint32_t n = ar.ReadCount(kMinCellBytes);
    // Cells are gathered in a local list and moved in at the end, so an exception part-way leaves
    // the old m_cells in place, although the line, block number and section type have already been
    // replaced.
    std::vector<std::unique_ptr<CQBReportData>> cells;
    cells.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) cells.push_back(ar.ReadObject<CQBReportData>("CQBReportData", kSchema));
    m_cells = std::move(cells);
  }
}
