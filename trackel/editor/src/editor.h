#pragma once
// The running 3D Trackel editor without its window: it owns the state block,
// shows pages, dispatches menu commands and the grids' notifications, and
// keeps the layout. A screen binds one GridPort per view and the UiServices.

#include <array>
#include <string>
#include <vector>

#include "layout.h"
#include "locals.h"
#include "page.h"

namespace trackel3d {

// Menu and control commands.
enum Command : int {
  kCmdClose = 1,
  kCmdCancel = 2,
  kCmdCopy = 1509,
  kCmdNew = 1600,
  kCmdOpen = 1601,
  kCmdSave = 1602,
  kCmdSaveAs = 1603,
  kCmdValidate = 1604,
  kCmdExit = 1605,
  kCmdUndo = 1606,
  kCmdClearRows = 1607,
  kCmdDeleteRows = 1608,
  kCmdInsertRow = 1609,
  kCmdFindSegment = 1610,
  kCmdProperties = 1611,
  kCmdViewMain = 1612,
  kCmdViewHal = 1613,
  kCmdViewVal = 1614,
  kCmdViewXsect = 1615,
  kCmdViewPlace = 1616,
  kCmdViewSlope = 1617,
  kCmdUndoBuffer = 1618,
  kCmdSpiralMode = 1619,
  kCmdVerticalCurveMode = 1620,
  kCmdCrossSlopeMode = 1621,
  kCmdSelectAll = 1622,
};

class Tk3dEditor;

// The notifications of one grid of the window, bound to the view it shows
// now (none: nothing happens).
class GridEvents {
 public:
  GridEvents(Tk3dView* view) : view_(view) {}
  CellDrawing DrawCell(int row, int column) const;
  void Click(int row, int column, unsigned flags) const;
  void CurrentCellMoved(int row, int column) const;
  // A typed character, or minus a virtual-key code.
  void Key(int row, int column, int key) const;
  // Edit requested: with the cell's text (false) or empty (true).
  void EditRequest(int row, int column, bool empty) const;
  void NextCell(int row, int column) const;
  void EditEnded(int row, int column, int endKind) const;
  void Commit(int row, int column, const std::string& text) const;
  Tk3dView* View() const { return view_; }

 private:
  Tk3dView* view_;
};

class Tk3dEditor {
 public:
  // `layoutFile` is the "OV Fenwray.ini" beside the library; `grids` holds
  // one port per view (views 0 to 3, 5 and 7 show in the left grid set, 4
  // and 6 in the right one), any of them may be null.
  Tk3dEditor(UiServices& ui, std::string layoutFile, std::array<GridPort*, kViewCount> grids = {});
  Tk3dEditor(const Tk3dEditor&) = delete;
  Tk3dEditor& operator=(const Tk3dEditor&) = delete;
  ~Tk3dEditor();

  // Start-up: the layout read, the state filled, the Horizontal page shown.
  void Start();
  // A menu or button command.
  void OnCommand(int id);

  // Notifications of the cells grids (1500 left, 1505 right).
  GridEvents Grid(int controlId);
  // The column-title (1501, 1504) and row-number (1502, 1503) grids.
  HeadingDrawing TopHeading(int controlId, int column) const;
  HeadingDrawing SideHeading(int controlId, int row) const;

  // The window was resized to (width, height); answers how the controls follow.
  std::vector<ControlChange> OnSize(int width, int height, bool minimised);
  // The window moved to `rect` (left, top, right, bottom).
  void OnMove(const std::array<int, 4>& rect);
  // The window's rectangle when it is first shown.
  void SetWindowRect(const std::array<int, 4>& rect);
  // The Copy button's check state.
  void SetCopyChecked(bool checked) { copyChecked_ = checked; }
  // A cells grid (1500 or 1505) got the focus.
  void OnGridFocus(int controlId);

  // What the window shows.
  const std::string& Title() const { return title_; }
  int CheckedViewItem() const { return checkedItem_; }
  bool FindSegmentEnabled() const { return findEnabled_; }
  bool Split() const { return split_; }
  const std::string& CopyText() const { return copyText_; }
  bool CopyChecked() const { return copyChecked_; }
  const WindowPlacement& Placement() const { return placement_; }

  Tk3dLocals& Locals() { return locals_; }
  const Tk3dLocals& Locals() const { return locals_; }

 private:
  friend int tk3d_ConfirmDiscard(Tk3dEditor& editor, int command);
  friend void tk3d_NewFileSet(Tk3dEditor& editor);
  friend bool tk3d_OpenFileSet(Tk3dEditor& editor, const char* name);
  friend void tk3d_OpenStartFile(Tk3dEditor& editor, const char* name);
  friend int tk3d_SaveFileSet(Tk3dEditor& editor, int command);
  friend int tk3d_Validate(Tk3dEditor& editor, int allowWarnings, int keepGoing);

  void LoadLayout();
  void ArrangeGrids(int page);
  void ShowView(int command);
  void SetupColumns(Tk3dView& view, int command);
  Tk3dView* ActiveView();
  Tk3dView* HeadingView(int controlId) const;
  int PageMode(bool second) const;
  void SwitchPage(int command);
  void ClearViews();
  void ShowFirstPage();

  UiServices& ui_;
  std::string layoutFile_;
  std::array<GridPort*, kViewCount> grids_;
  Tk3dLocals locals_;
  WindowPlacement placement_;
  std::string title_;
  int checkedItem_ = 0;
  bool findEnabled_ = true;
  bool split_ = false;
  bool copyChecked_ = false;
  std::string copyText_ = "&Copy";
};

// The file commands of an editor (its state block, window and state).
// Whether the command may go on, once the user chose to save, drop or keep
// the edits.
int tk3d_ConfirmDiscard(Tk3dEditor& editor, int command);
void tk3d_NewFileSet(Tk3dEditor& editor);
// No name: asks for one. Answers whether a set was read.
bool tk3d_OpenFileSet(Tk3dEditor& editor, const char* name);
// The set the host names at start (none: nothing happens).
void tk3d_OpenStartFile(Tk3dEditor& editor, const char* name);
// 0 written; 4 no name chosen; 5 not written; a page writer's own status.
int tk3d_SaveFileSet(Tk3dEditor& editor, int command);
// Runs every page's validator; 1 when valid or `keepGoing`, else 0.
int tk3d_Validate(Tk3dEditor& editor, int allowWarnings, int keepGoing);

// Every decimals count below 1 set to its label's default.
void tk3d_RepairDecimals(TklDecimals& decimals);
// The message of a page reader's status after Open.
const char* tk3d_LoadFailureText(int status);

}  // namespace trackel3d
