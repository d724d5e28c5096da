// The editor's layout file, registry value and resize arithmetic.

#include "layout.h"

#include "platform/messages.h"
#include "platform/profile.h"
#include "platform/registry.h"

namespace trackel3d {

namespace {

// Keeps the 27 column widths in one process-wide array and describes its split into six pages with
// a single table, which reading, saving and page lookup follow in the same order. Reading a layout
// overwrites that array and saving writes it out under the same keys, while the window placement
// is only returned to the caller. Resizing is separate arithmetic that uses none of the widths but
// carries a rounding toggle from call to call.
constexpr const char* kSection = "3DTrackelLayers";

struct WidthKey {
  const char* prefix;
  int count;
  int defaults[6];
};

// The counts must add up to kWidthCount (5+5+5+6+3+3 = 27): reading and saving run an index
// through the array by this table, with no other bound.
constexpr WidthKey kWidthKeys[] = {
    {"MALcol", 5, {12, 16, 16, 16, 12}}, {"HALcol", 5, {12, 12, 12, 12, 12}},
    {"VALcol", 5, {12, 12, 12, 12, 12}}, {"XSECTcol", 6, {16, 16, 12, 12, 12, 12}},
    {"PLACEcol", 3, {12, 16, 12}},       {"XSLOPEcol", 3, {12, 12, 12}},
};

// The first width of each page in the 27.
int FirstWidth(int page) {
  int first = 0;
  for (int i = 0; i < page; ++i) first += kWidthKeys[i].count;
  return first;
}

class WaitCursor {
 public:
  WaitCursor() { platform::Messages().WaitCursor(true); }
  ~WaitCursor() { platform::Messages().WaitCursor(false); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

bool g_resizeToggle = false;

}  // namespace

std::array<int, kWidthCount>& tk3d_ColumnWidths() {
  static std::array<int, kWidthCount> widths = [] {
    std::array<int, kWidthCount> all{};
    all.fill(12);
    return all;
  }();
  return widths;
}

std::vector<int> tk3d_PageWidths(int viewCommand) {
  // Command 1615 gives page 3, whose widths start at 5+5+5 = 15 and fill places 15 to 20.
  const int page = viewCommand - 1612;
  if (page < 0 || page > 5) return std::vector<int>(6, 15);
  const auto& widths = tk3d_ColumnWidths();
  const int first = FirstWidth(page);
  return {widths.begin() + first, widths.begin() + first + kWidthKeys[page].count};
}

WindowPlacement tk3d_ReadLayout(const std::string& file) {
  WaitCursor wait;
  auto& widths = tk3d_ColumnWidths();
  int at = 0;
  for (const WidthKey& key : kWidthKeys)
    for (int i = 0; i < key.count; ++i)
      widths[at++] = platform::ReadProfileInt(file, kSection, key.prefix + std::to_string(i + 1), key.defaults[i]);
  WindowPlacement placement;
  placement.originX = platform::ReadProfileInt(file, kSection, "Originx", placement.originX);
  placement.originY = platform::ReadProfileInt(file, kSection, "Originy", placement.originY);
  placement.width = platform::ReadProfileInt(file, kSection, "Width", placement.width);
  placement.height = platform::ReadProfileInt(file, kSection, "Height", placement.height);
  return placement;
}

bool tk3d_SaveLayout(const std::string& file) {
  WaitCursor wait;
  const auto& widths = tk3d_ColumnWidths();
  // The write stands left of && below, so a failed key does not stop the later ones and `at` stays
  // in step, yet one failure keeps the result false.
  bool written = true;
  int at = 0;
  for (const WidthKey& key : kWidthKeys)
    for (int i = 0; i < key.count; ++i)
      written = platform::WriteProfileInt(file, kSection, key.prefix + std::to_string(i + 1), widths[at++]) &&
                written;
  return written;
}

int tk3d_ReadRegistryInt(const std::string& subkey, const std::string& name, int def) {
  const auto value = platform::RegistryStore::Current().GetNumber(platform::AppRegistryKey(subkey), name);
  return value ? static_cast<int>(*value) : def;
}

std::vector<ControlChange> tk3d_Resize(int dx, int dy, bool split, bool& toggle) {
  if (dx % 2 != 0) {
    // With toggle false a dx of 7 becomes 8 and the next 7 becomes 6, so the two steps still add
    // up to 14.
    dx += toggle ? -1 : 1;
    toggle = !toggle;
  }
  if (dx == 0 && dy == 0) return {};
  // A split dx of 8 gives 4: the left cells grow by 4, the right cells move by 4 and grow by 4,
  // and the right edge has moved the full 8. An odd dx would lose a pixel here.
  const int grid = split ? dx / 2 : dx;
  return {
      {kCloseButton, dx, dy, 0, 0},
      {kCopyButton, dx / 2, dy, 0, 0},
      {kLeftLabel, static_cast<int>(dx * 0.25), dy, 0, 0},
      {kRightLabel, static_cast<int>(dx * 0.75), dy, 0, 0},
      {kLeftCells, 0, 0, grid, dy},
      {kLeftTitles, 0, 0, grid, 0},
      {kLeftNumbers, 0, 0, 0, dy},
      {kRightCells, grid, 0, grid, dy},
      {kRightTitles, grid, 0, grid, 0},
      {kRightNumbers, grid, 0, 0, dy},
  };
}

std::vector<ControlChange> tk3d_Resize(int dx, int dy, bool split) { return tk3d_Resize(dx, dy, split, g_resizeToggle); }

}  // namespace trackel3d
