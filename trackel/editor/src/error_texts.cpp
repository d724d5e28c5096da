// The texts of the validation messages.

#include "error_texts.h"

#include <cstdio>

namespace trackel3d {

namespace {

// How a text names its rows after the kind.
enum class Rows { None, Row, RowNext, PreviousRow, RowPrevious };

// `text` is a printf format whose first %d takes the kind, not `code`; the code only finds the
// entry. `rows` has to agree with the number and order of the %d that follow, since nothing checks
// one against the other.
struct MessageText {
  int code;
  const char* text;
  Rows rows;
};

// Searched when the severity is 1. Code 6 is absent because Lookup words it itself from the row.
// Codes are unique within this table, but 0 and 1 occur in kWarnings too with other meanings, so a
// code means nothing without its severity.
constexpr MessageText kErrors[] = {
    {0, "Error %d: Coordinates not defined in row %d.", Rows::Row},
    {1, "Error %d: The computed end station of row %d does not match the next station.", Rows::Row},
    {2, "Error %d: The computed end station of row %d does not match the next station.", Rows::Row},
    {3, "Error %d: The computed end station of row %d does not match the next station.", Rows::Row},
    {4, "Error %d: Spiral at row %d is between arcs of opposite directions. This is not allowed.", Rows::Row},
    {5, "Error %d: Spiral at row %d can not be between two lines.", Rows::Row},
    {7, "Error %d: Coincidental spirals must have a radius. Rows %d and %d.", Rows::RowNext},
    {8, "Error %d: Coincidental spirals must have the same radius. Rows %d and %d.", Rows::RowNext},
    {9, "Error %d: No horizontal alignment found. ", Rows::None},
    {100, "Error %d: At the starting station defined in row %d, a Pcode must be defined.", Rows::Row},
    {101, "Error %d: Row %d must contain a layer identification.", Rows::Row},
    {102, "Error %d: Row %d must contain a thickness designation.", Rows::Row},
    {103, "Error %d: Station defined on row %d is not on the horizontal alignment.", Rows::Row},
    {104, "Error %d: Station must be defined on row %d.", Rows::Row},
    {105, "Error %d: The Pcode defined in row %d is not found in any typical cross-sections.", Rows::Row},
    {200, "Error %d: A station value is missing in row %d.", Rows::Row},
    {201, "Error %d: An elevation value is missing in row %d.", Rows::Row},
    {202, "Error %d: Station on row %d precedes station at row %d.", Rows::RowPrevious},
    {203, "Error %d: Row %d. No segment can contain both parabolic and circular data.", Rows::Row},
    {204, "Error %d: Vertical curve definition on row %d must contain a slope value.", Rows::Row},
    {205, "Error %d: Slope of row %d differs from that computed to the next segment.", Rows::Row},
    {206, "Error %d: No vertical alignment found. ", Rows::None},
    {300, "Error %d: First row must contain only a typical cross-section name.", Rows::None},
    {301, "Error %d: A duplicate cross-section name has been entered in row %d.", Rows::Row},
    {302, "Error %d: The cross-section in row %d is followed by more than the maximum of 12 points.", Rows::Row},
    {303, "Error %d: The cross-section in row %d is not followed by the definition of template points.", Rows::Row},
    {304, "Error %d: The point in row %d must have an offset/offset or offset/slope pair.", Rows::Row},
    {305, "Error %d: The specified slope in row %d does not match the computed slope.", Rows::Row},
    {306, "Error %d: The template point in row %d must have a positive horizontal offset.", Rows::Row},
    {307, "Error %d: Template point in row %d can not contain both a slope and a radius.", Rows::Row},
    {308, "Error %d: No typical sections found. ", Rows::None},
    {400, "Error %d: Row %d does not contain a starting station and a template name", Rows::Row},
    {401, "Error %d: The station limits of row %d exceed the limits of the horizontal alignment.", Rows::Row},
    {500, "Error %d: Row %d does not contain a valid station/cross-slope pair", Rows::Row},
    {501, "Error %d: Rows %d and %d contain the same station value.", Rows::PreviousRow},
    {502, "Error %d: The station of row %d exceeds the limits of the horizontal alignment.", Rows::Row},
};

// Searched when the severity is 0. A new entry needs a code not yet used in this table, as the
// scan returns the first match.
constexpr MessageText kWarnings[] = {
    {0, "Warning %d: Default beginning station used (0.00).", Rows::None},
    {1, "Warning %d: Segment in row %d not tangent to next segment.", Rows::Row},
    {150, "Warning %d: Layers have been reordered to have ascending stations.", Rows::None},
    {151, "Warning %d: Layers have been reordered to have ascending thickness.", Rows::None},
    {152, "Warning %d: Layer ID in row %d has been truncated to 16 characters.", Rows::Row},
    {153, "Warning %d: Layer information in row %d has been truncated to 16 characters.", Rows::Row},
    {250, "Warning %d: The station on row %d is beyond the limits of the horizontal alignment.", Rows::Row},
    {251, "Warning %d: The vertical alignment station in row %d starts after the horizontal alignment.", Rows::Row},
    {252, "Warning %d: Vertical alignment station in row %d ends before the horizontal alignment.", Rows::Row},
    {253, "Warning %d: The last segment of the vertical alignment must be a straight line segment.", Rows::None},
    {254, "Warning %d: The vertical curve designated in row %d is not tangent to the previous segment.", Rows::Row},
    {450, "Warning %d: The stations on row %d are outside the horizontal alignment limits.", Rows::Row},
    {451, "Warning %d: The stations on row %d overlap the stations of row %d. End station removed.", Rows::RowPrevious},
};

// Returns the entry by value because the fallbacks and the code 6 entries are built on the spot.
// The copy stays valid, as `text` points to string literals.
MessageText Lookup(int severity, int code, int row) {
  // Code 6 is settled before the tables because its wording depends on the row, which counts from
  // zero: row 0 is the first segment, and any other row is taken as the last one.
  if (code == 6) {
    if (severity == 1)
      return {6,
              row == 0 ? "Error %d: The first segment must be a line. A line segment has been added."
                       : "Error %d: The last segment must be a line. A line segment has been added.",
              Rows::None};
    return {6,
            row == 0 ? "Warn %d: The first segment cannot be a spiral.  A line segment will be added."
                     : "Warn %d: The last segment must be a line. A line segment will be added.",
            Rows::None};
  }
  if (severity == 1) {
    for (const MessageText& entry : kErrors)
      if (entry.code == code) return entry;
    // A code that is not in the table still gives a line, so the message is not lost from the
    // list; the text shows the kind and row but not the code.
    return {code, "Error %d: Undefined error at row %d.", Rows::Row};
  }
  for (const MessageText& entry : kWarnings)
    if (entry.code == code) return entry;
  return {code, "Warning %d: Unknown warning on row %d.", Rows::Row};
}

// Passes all three numbers whatever the format uses. printf ignores surplus arguments, so a text
// with one, two or three %d works, but a fourth would read an argument that is not there.
std::string Format(const char* format, int a, int b = 0, int c = 0) {
  // snprintf cuts a longer result to 255 characters and the terminator, so a text that must appear
  // whole has to fit with its numbers filled in.
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return buffer;
}

}  // namespace

// Tests the top byte from bit 31 (kind 0) down to bit 24 (kind 7). When several bits are set the
// lowest kind wins. For 0x20000004 only bit 29 is set, so the kind is 2.
int tk3d_KindOfRowWord(uint32_t rowWord) {
  for (int kind = 0; kind <= 7; ++kind)
    if (rowWord & (1u << (31 - kind))) return kind;
  return -1;
}

// Splits the row word into kind and zero-based row, then lets the entry decide which rows are
// named. With severity 1, code 202 and row word 0x20000004, the kind is 2 and the row 4, which
// gives "Error 2: Station on row 5 precedes station at row 4."
std::optional<std::string> tk3d_MessageText(const Tk3dMessage& message) {
  if (message.severity != 0 && message.severity != 1) return std::nullopt;
  const int kind = tk3d_KindOfRowWord(message.rowWord);
  // The low 24 bits hold the row; the mask drops the kind bits, which would otherwise make the
  // number huge.
  const int row = static_cast<int>(message.rowWord & 0x00ffffffu);
  const MessageText entry = Lookup(message.severity, message.code, row);
  switch (entry.rows) {
    case Rows::None: return Format(entry.text, kind);
    // Rows are stored from zero and shown from one, hence the + 1 here and in the cases below.
    case Rows::Row: return Format(entry.text, kind, row + 1);
    case Rows::RowNext: return Format(entry.text, kind, row + 1, row + 2);
    // The row before the stored one, shown from one, has the same number as the stored row: row 4
    // gives "Rows 4 and 5".
    case Rows::PreviousRow: return Format(entry.text, kind, row, row + 1);
    case Rows::RowPrevious: return Format(entry.text, kind, row + 1, row);
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return std::nullopt;
}

// A message with another severity yields no line, so the result can be shorter than the list and
// its indexes need not match. Each line carries its row word so that it can be traced to its row
// without the index.
std::vector<ErrorLine> tk3d_ShowErrors(const MessageList& list) {
  std::vector<ErrorLine> lines;
  for (const Tk3dMessage& message : list.items)
    if (auto text = tk3d_MessageText(message)) lines.push_back({std::move(*text), message.rowWord});
  return lines;
}

}  // namespace trackel3d
