#pragma once
// The editor's layout: the 27 grid column widths kept in an INI file (section
// "3DTrackelLayers"), the station format read from the registry, and the
// arithmetic that follows the window when it is resized.

#include <array>
#include <span>
#include <string>
#include <vector>

namespace trackel3d {

inline constexpr int kWidthCount = 27;

// The process-wide column widths: MAL 1-5, HAL 1-5, VAL 1-5, XSECT 1-6,
// PLACE 1-3, XSLOPE 1-3 (12 each until a layout is read).
std::array<int, kWidthCount>& tk3d_ColumnWidths();
// The widths of a view command's page (1612 to 1617); six of 15 for another id.
std::vector<int> tk3d_PageWidths(int viewCommand);

// The window keys of the layout file: read, never written.
struct WindowPlacement {
  int originX = 21;
  int originY = 37;
  int width = 640;
  int height = 480;
};

// Reads the widths (with their defaults) and the window keys from `file`.
WindowPlacement tk3d_ReadLayout(const std::string& file);
// Writes the widths as "%d"; false when the file could not be written.
bool tk3d_SaveLayout(const std::string& file);

// A 32-bit number under the application's registry root, else `def`. Creates no key.
int tk3d_ReadRegistryInt(const std::string& subkey, const std::string& name, int def);

// Control ids of the editor's window.
enum ControlId : int {
  kCloseButton = 1,
  kLeftCells = 1500,
  kLeftTitles = 1501,
  kLeftNumbers = 1502,
  kRightNumbers = 1503,
  kRightTitles = 1504,
  kRightCells = 1505,
  kCopyButton = 1509,
  kRightLabel = 1510,
  kLeftLabel = 1511,
};

// How one control follows a resize: moved by (moveX, moveY), grown by (growX, growY).
struct ControlChange {
  int id = 0;
  int moveX = 0;
  int moveY = 0;
  int growX = 0;
  int growY = 0;
};

// The changes for a width change dx and height change dy. An odd dx is made
// even by adding 1 and subtracting 1 in turn (`toggle` false: add, then it
// flips). Nothing changes when both are 0.
std::vector<ControlChange> tk3d_Resize(int dx, int dy, bool split, bool& toggle);
// The process-wide toggle's form, used by the running editor.
std::vector<ControlChange> tk3d_Resize(int dx, int dy, bool split);

}  // namespace trackel3d
