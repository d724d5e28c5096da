#pragma once
// The running editor's state: one Tk3dLocals owned by the editor, with its
// eight views. Dialog models and page operations hold a reference to it.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "helpers.h"
#include "messages.h"
#include "ports.h"
#include "row_list.h"
#include "tessik.h"

namespace trackel3d {

class Page;
struct Tk3dLocals;

// View indexes.
enum ViewIndex : int {
  kViewMain = 0,
  kViewHal = 1,
  kViewVal = 2,
  kViewXsect = 3,
  kViewPlaceRight = 4,
  kViewPlaceLeft = 5,
  kViewSlopeRight = 6,
  kViewSlopeLeft = 7,
  kViewCount = 8,
};

// The Trackel name: one typed in Properties keeps its first 12 characters,
// one read from a file all it holds (the reader takes at most 15).
inline constexpr std::size_t kTypedNameChars = 12;
inline constexpr std::size_t kReadNameChars = 15;

struct Tk3dView {
  int index = 0;
  GridPort* grid = nullptr;     // none without a window
  Tk3dLocals* locals = nullptr;
  const Page* page = nullptr;
  int activeSide = 1;           // split pages: 1 the left view has the focus, 0 the right
  int copyState = 0;            // the Copy button's check state when the split page was shown
  bool editCancelled = false;   // the next commit is dropped once
  int currentRow = 0;
  int currentColumn = 0;
  bool inClick = false;         // re-entry guards
  bool inCellMove = false;
  int columnCount = 0;
  RowList rows;
  RowList undo;
  TklDecimals* decimals = nullptr;
};

// Pages, in menu order.
enum PageIndex : int { kPageMain = 0, kPageHal, kPageVal, kPageXsect, kPagePlace, kPageSlope, kPageCount };

struct Tk3dLocals {
  Tk3dLocals() = default;
  Tk3dLocals(const Tk3dLocals&) = delete;
  Tk3dLocals& operator=(const Tk3dLocals&) = delete;

  MessageList messages;
  std::array<Tk3dView, kViewCount> views;
  Tk3dView* current = nullptr;
  Tk3dView* second = nullptr;
  std::vector<std::string> templateNames;
  std::string trackelName; // kTypedNameChars typed, kReadNameChars read
  std::string path = "noname.tkl";
  std::string fileName = "noname.tkl";
  double halLowStation = 0.0;
  double halHighStation = 0.0;
  double findStation = kUnset;
  double stationInterval = 25.0;
  int useStationInterval = 0;
  int undoBufferSize = 25;
  int spiralMode = 1;         // 1 A-parameter, 0 spiral length
  int verticalCurveMode = 1;  // 1 coefficient of parabola, 0 radius at vertex
  int crossSlopeMode = 1;     // 1 slope, 0 percent slope
  int initialised = 0;
  std::array<int, 4> windowRect = {0, 0, 0, 0};  // left, top, right, bottom
  int modified = 0;
  int currentPage = kPageHal;
  TklDecimals decimals = {7, 3, 3, 3, 4, 3, 4, 3, 3, 4};
  int stationFormat = 2;      // read at start, used by no operation
};

// The defaults of a fresh state block (messages, names, modes, decimals).
void tk3d_FillDefaults(Tk3dLocals& locals);
// One view bound to its state block and to the page of its index, whose
// operations it runs (views 4 and 5 the placement page's, 6 and 7 the
// cross-slope page's).
void tk3d_InitView(Tk3dLocals& locals, Tk3dView& view, int index);
// Each view's lists emptied, its page and defaults set, one blank row each.
void tk3d_InitViews(Tk3dLocals& locals, const std::array<GridPort*, kViewCount>& grids);

}  // namespace trackel3d
