#pragma once
// Small helpers the editor's pages share: numbers in and out of cell text,
// slopes in four forms, trimming, cell colours and plane geometry.

#include <string>
#include <string_view>

namespace trackel3d {

// The value of a number that holds none.
inline constexpr double kUnset = -9.99e29;
inline bool IsUnset(double value) { return value == kUnset; }

// The leading decimal number of a text, as the C runtime reads one (leading
// blanks, a sign, digits, a fraction, an exponent), in the C locale. A text
// that does not start with a number, or whose number is not finite, gives 0.
double LeadingNumber(std::string_view text);
// The leading integer of a text (0 without one).
int LeadingInt(std::string_view text);

// "%.*lf": fixed with `decimals` fraction digits (a negative count gives 6).
std::string FormatFixed(double value, int decimals);

// Removes trailing, then leading blanks in place; answers the new length.
int tk3d_Trim(std::string& text);

// A slope from "2%", "1:50", "1/50" or a plain number; a ratio whose second
// number is closer to 0 than 0.0002 is unset.
double tk3d_ParseSlope(std::string_view text);
// Plain: "%.*lf". Else below 0.1 in magnitude a percentage, from 1.0 "n:1",
// otherwise "1:n".
std::string tk3d_FormatSlope(double value, int decimals, bool plain);

double tk3d_Distance(double x1, double y1, double x2, double y2);
// The angle of the second point seen from the first (radians, counter-clockwise
// from +x); 0 and the angle untouched when the points are closer than 0.02.
int tk3d_Direction(double x1, double y1, double x2, double y2, double* angle);
// The arc length over the chord between the points for the radius; 9.99e29
// (nothing stored) unless 0.02 < chord < |2 radius|.
double tk3d_ArcLength(double x1, double y1, double x2, double y2, double radius, double* length);

// A copy of the text, trimmed.
std::string tk3d_Trimmed(std::string_view text);
// Two texts equal once trimmed, case ignored (ASCII).
bool tk3d_SameText(std::string_view a, std::string_view b);
// A text of at most 16 characters into a row's text field.
void tk3d_CopyText(char* field, std::string_view text);

// Letters, digits, '+', '-', '*' and '.' start an edit.
bool tk3d_IsEditChar(int character);

// Colours a view asks the screen for.
enum class SysColour { Unchanged, WindowText, HighlightText, Highlight, ScrollBar, Window };

struct CellColours {
  SysColour text = SysColour::WindowText;
  SysColour background = SysColour::Unchanged;
  bool highlighted = false;
};

// Selected rows (flag 0x40) in highlight on highlight; the grid's current
// cell in highlight text; other cells in window text.
CellColours tk3d_CellColours(unsigned flags, int row, int column, int currentRow, int currentColumn);

}  // namespace trackel3d
