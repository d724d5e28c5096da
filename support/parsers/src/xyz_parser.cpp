/*
 * Turns the label and value elements of a survey file into points and exports them as a DXF
 * drawing or through a registered project writer. CollectPoints is the common first step: it
 * reduces each activity to at most one point. RenderDxf then builds the whole drawing in memory
 * with DxfWriter and writes it in one go. RenderPro hands the points to the writer set by
 * SetProjectWriter, which must be registered beforehand. Both record an outcome on success and on
 * failure.
 */
#include <qbparsers/xyz_parser.h>

#include "label_value.h"

#include <atomic>
#include <bit>
#include <charconv>

using namespace qbparsers;

CQBXyzParser::CQBXyzParser() = default;
CQBXyzParser::~CQBXyzParser() = default;

namespace {

// One writer serves all parser objects in the process; it is atomic because one thread may set it
// while another renders. Null means that none is registered.
std::atomic<QBProjectWriter> g_projectWriter{nullptr};

// Fixed notation keeps exponents out of the text: 0.00001 is written "0.00001", not "1e-05".
std::string Number(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (r.ec != std::errc()) return "0";
  return std::string(buf, r.ptr);
}

// Group-code writer for ASCII and binary DXF.
class DxfWriter {
 public:
  explicit DxfWriter(bool binary) : m_binary(binary) {
    // The length is given because the signature ends in a zero byte, which a plain C-string append
    // would drop: 18 characters, CR, LF, 0x1A and 0 make 22.
    if (m_binary) m_out.append("AutoCAD Binary DXF\r\n\x1a\0", 22);
  }
  void Text(int code, std::string_view value) {
    Code(code);
    if (m_binary) {
      m_out.append(value);
      m_out.push_back('\0');
    } else {
      m_out.append(value);
      m_out.append("\r\n");
    }
  }
  void Real(int code, double value) {
    Code(code);
    if (m_binary) {
      // Shifting the bits out puts the low byte first whatever the byte order of the machine.
      auto bits = std::bit_cast<std::uint64_t>(value);
      for (int i = 0; i < 8; ++i) m_out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    } else {
      m_out.append(Number(value));
      m_out.append("\r\n");
    }
  }
  void Int(int code, int value) {
    Code(code);
    if (m_binary) {
      // Binary integers take 16 bits, so a value outside that range would lose its high bits; the
      // calls here pass 0 to 2.
      const auto v = static_cast<std::uint16_t>(value);
      m_out.push_back(static_cast<char>(v & 0xFF));
      m_out.push_back(static_cast<char>(v >> 8));
    } else {
      m_out.append(std::to_string(value));
      m_out.append("\r\n");
    }
  }
  // DXF spreads a point over three codes ten apart: code 10 gives x in 10, y in 20 and z in 30.
  void Point(int code, double x, double y, double z) {
    Real(code, x);
    Real(code + 10, y);
    Real(code + 20, z);
  }
  const std::string& Bytes() const { return m_out; }

 private:
  void Code(int code) {
    if (m_binary) {
      // A binary group code takes one byte here; the highest code used in this writer's calls is
      // 73.
      m_out.push_back(static_cast<char>(code));
    } else {
      std::string c = std::to_string(code);
      // Pads the code to three columns, so 0 becomes two blanks and "0".
      if (c.size() < 3) m_out.append(3 - c.size(), ' ');
      m_out.append(c);
      m_out.append("\r\n");
    }
  }
  bool m_binary;
  std::string m_out;
};

constexpr const char* kBlockName = "PNT";

void PointText(DxfWriter& w, const std::string& layer, double x, double y, double z, double height,
               std::string_view text, bool centred) {
  w.Text(0, "TEXT");
  w.Text(8, layer);
  w.Point(10, x, y, z);
  w.Real(40, height);
  w.Text(1, text);
  // Once an alignment is set, DXF places the text by its second point, code 11, so the position is
  // given again there.
  if (centred) {
    w.Int(72, 1);  // centre
    w.Point(11, x, y, z);
    w.Int(73, 2);  // middle
  }
}

}  // namespace

// The views gathered for an activity point into the element list and are copied into strings only
// when a point is kept. If a label occurs twice in one activity, the later text wins. The loop
// relies on ActivityEnd answering a position past `start`.
std::vector<QBXyzPoint> CQBXyzParser::CollectPoints() const {
  std::vector<QBXyzPoint> points;
  const std::vector<CXyzElement>& elements = Elements();
  std::size_t cursor = 0;
  while (cursor < elements.size()) {
    const std::size_t start = cursor;
    cursor = ActivityEnd(elements, start);
    std::string_view text[6];  // 37, 38, 39, 337, 338, 339
    std::string_view number, code;
    for (std::size_t i = start; i < cursor; ++i) {
      const CXyzElement& e = elements[i];
      if (!(e.kind & QB_KIND_LABEL)) continue;
      const std::string_view t = FieldText(e.text);
      switch (e.label) {
        case 5: number = t; break;
        case 4: code = t; break;
        case 37: text[0] = t; break;
        case 38: text[1] = t; break;
        case 39: text[2] = t; break;
        case 337: text[3] = t; break;
        case 338: text[4] = t; break;
        case 339: text[5] = t; break;
        default: break;
      }
    }
    // The file's own coordinates first; the computed ones fill what is missing.
    for (int k = 0; k < 3; ++k) {
      // Each coordinate is chosen separately: with 37 blank and 337 holding "100.5", the northing
      // is 100.5 while the easting can still come from 38.
      if (IsBlank(text[k])) text[k] = text[k + 3];
    }
    QBXyzPoint p;
    // An activity without a readable northing and easting yields no point; a missing elevation is
    // tolerated.
    if (!ReadNumber(text[0], p.northing) || !ReadNumber(text[1], p.easting)) continue;
    if (ReadNumber(text[2], p.elevation)) {
      p.elevationText = std::string(text[2]);
    } else {
      // ReadNumber may have stored a value before failing, so it is reset. The empty elevationText
      // keeps RenderDxf from drawing an elevation label.
      p.elevation = 0;
    }
    p.number = std::string(number);
    p.code = std::string(code);
    points.push_back(std::move(p));
  }
  return points;
}

int CQBXyzParser::RenderDxf(const char* path, double textHeight, double spacing, int binary, int pointBlocks,
                            int centreElevation, const char* layer) {
  QBParseOutcome outcome;
  std::string layerName = layer && *layer ? layer : "0";
  // In ASCII DXF a line break ends a value, so the rest of the name would be read as a group code.
  if (layerName.find_first_of("\r\n") != std::string::npos) {
    outcome.text = std::string("cannot write ") + (path ? path : "") + ": the layer name holds a line break";
    SetOutcome(std::move(outcome));
    return 0;
  }
  const std::vector<QBXyzPoint> points = CollectPoints();
  DxfWriter w(binary != 0);
  w.Text(0, "SECTION");
  w.Text(2, "HEADER");
  w.Text(9, "$ACADVER");
  w.Text(1, "AC1009");
  w.Text(0, "ENDSEC");
  // Defines a block holding one POINT at the origin; each INSERT below then places it at a survey
  // point.
  if (pointBlocks) {
    w.Text(0, "SECTION");
    w.Text(2, "BLOCKS");
    w.Text(0, "BLOCK");
    w.Text(8, "0");
    w.Text(2, kBlockName);
    w.Int(70, 0);
    w.Point(10, 0, 0, 0);
    w.Text(3, kBlockName);
    w.Text(0, "POINT");
    w.Text(8, "0");
    w.Point(10, 0, 0, 0);
    w.Text(0, "ENDBLK");
    w.Text(8, "0");
    w.Text(0, "ENDSEC");
  }
  w.Text(0, "SECTION");
  w.Text(2, "ENTITIES");
  for (const QBXyzPoint& p : points) {
    // A point with a line break in one of its texts is left out whole, and the drawing goes on.
    if ((p.number + p.code + p.elevationText).find_first_of("\r\n") != std::string::npos) continue;
    // Drawing x is the easting and y the northing, the reverse of the order in which they are
    // collected.
    const double x = p.easting, y = p.northing, z = p.elevation;
    if (pointBlocks) {
      w.Text(0, "INSERT");
      w.Text(8, layerName);
      w.Text(2, kBlockName);
    } else {
      w.Text(0, "POINT");
      w.Text(8, layerName);
    }
    w.Point(10, x, y, z);
    // For a point at x 100, y 50 with height 2 and spacing 3, the number goes to (102, 53), the
    // elevation to (102, 50) and the code to (102, 47). A centred elevation sits on the point
    // itself, at (100, 50).
    const double tx = x + textHeight;
    if (!p.number.empty()) PointText(w, layerName, tx, y + spacing, z, textHeight, p.number, false);
    if (!p.elevationText.empty()) {
      if (centreElevation) {
        PointText(w, layerName, x, y, z, textHeight, p.elevationText, true);
      } else {
        PointText(w, layerName, tx, y, z, textHeight, p.elevationText, false);
      }
    }
    if (!p.code.empty()) PointText(w, layerName, tx, y - spacing, z, textHeight, p.code, false);
  }
  w.Text(0, "ENDSEC");
  w.Text(0, "EOF");
  const bool ok = WriteTextFile(path, w.Bytes(), outcome);
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}

void CQBXyzParser::SetProjectWriter(QBProjectWriter writer) { g_projectWriter = writer; }

int CQBXyzParser::RenderPro(const char* path, const char* layer, int* count) {
  // Cleared first, so the count is 0 after any failure.
  if (count) *count = 0;
  QBParseOutcome outcome;
  // Loaded once, so the null check and the call below use the same writer even if another is set
  // meanwhile.
  const QBProjectWriter writer = g_projectWriter.load();
  if (!writer) {
    outcome.text = std::string("cannot write ") + (path ? path : "") + ": design-project files cannot be written here";
    SetOutcome(std::move(outcome));
    return 0;
  }
  const std::vector<QBXyzPoint> points = CollectPoints();
  std::string error;
  // The writer is called even when there are no points, with a count of 0.
  const int ok = writer(path, layer ? layer : "", points.data(), static_cast<int>(points.size()), &error);
  if (ok) {
    if (count) *count = static_cast<int>(points.size());
  } else {
    // A writer that fails without giving a reason still leaves an error text.
    outcome.text = error.empty() ? std::string("cannot write ") + (path ? path : "") : error;
  }
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}
