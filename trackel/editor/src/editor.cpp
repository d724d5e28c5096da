// The running editor: start-up, page switching, command dispatch, layout and resizing.

#include "editor.h"

#include <utility>

#include "dialogs.h"
#include "pages.h"
#include "platform/messages.h"

namespace trackel3d {

namespace {

// Runs the editor: passes grid events to the page of the view shown, carries out menu commands and
// tracks the window's size. The views live in the state block, and showing a page points current,
// and on the two split pages also second, at the views it needs; headings, events and row commands
// go through these pointers. Start has to come first, since it reads the layout, sets up the views
// and shows the first page. A page switch then picks new views and resets their columns and
// cursors.
constexpr const char* kPageSuffixes[kPageCount] = {
    " - Layers",          " - Horizontal Alignment", " - Vertical Alignment", " - Typical Cross-section",
    " - Template Placement", " - Template Cross-slope Change"};

void ErrorBox(const char* text) {
  platform::Messages().Show(text, "Error Message", platform::MessageButtons::Ok, platform::MessageIcon::Error);
}

}  // namespace

// ---- GridEvents

namespace {

// A notification through the page of the view the grid shows.
GridNotification Notify(Tk3dView* view, int code, int row, int column, int word = 0,
                        std::string text = {}) {
  GridNotification n;
  n.code = code;
  n.word = word;
  n.row = row;
  n.column = column;
  n.text = std::move(text);
  // The page can answer by filling in the notification, which is why it is returned after the
  // call; without a view it goes back with its defaults.
  if (view) view->page->GridCommand(*view, n);
  return n;
}

}  // namespace

// The one event whose answer is used: the page leaves the cell's look in the drawing field.
CellDrawing GridEvents::DrawCell(int row, int column) const {
  return Notify(view_, kGridDrawCell, row, column).drawing;
}
void GridEvents::Click(int row, int column, unsigned flags) const {
  Notify(view_, kGridClick, row, column, static_cast<int>(flags));
}
void GridEvents::CurrentCellMoved(int row, int column) const { Notify(view_, kGridCellMoved, row, column); }
void GridEvents::Key(int row, int column, int key) const { Notify(view_, kGridKey, row, column, key); }
void GridEvents::EditRequest(int row, int column, bool empty) const {
  Notify(view_, empty ? kGridEditRequestEmpty : kGridEditRequest, row, column);
}
void GridEvents::NextCell(int row, int column) const { Notify(view_, kGridNextCell, row, column); }
void GridEvents::EditEnded(int row, int column, int endKind) const {
  Notify(view_, kGridEditEnded, row, column, endKind);
}
void GridEvents::Commit(int row, int column, const std::string& text) const {
  Notify(view_, kGridCommit, row, column, 0, text);
}

// ---- Tk3dEditor

Tk3dEditor::Tk3dEditor(UiServices& ui, std::string layoutFile, std::array<GridPort*, kViewCount> grids)
    : ui_(ui), layoutFile_(std::move(layoutFile)), grids_(grids) {}

Tk3dEditor::~Tk3dEditor() {
  for (Tk3dView& view : locals_.views) {
    view.rows.Clear();
    view.undo.Clear();
  }
  locals_.current = nullptr;
  locals_.second = nullptr;
}

// LoadLayout comes before ShowView because it sets up the views, and SetupColumns comes last
// because it needs the current view that ShowView picks.
void Tk3dEditor::Start() {
  ArrangeGrids(kPageHal);
  checkedItem_ = kCmdViewHal;
  locals_.templateNames.clear();
  LoadLayout();
  ShowView(kCmdViewHal);
  SetupColumns(*locals_.current, kCmdViewHal);
}

void Tk3dEditor::LoadLayout() {
  placement_ = tk3d_ReadLayout(layoutFile_);
  tk3d_FillDefaults(locals_);
  // Read after the defaults are filled in, so that they cannot overwrite it.
  locals_.stationFormat = tk3d_ReadRegistryInt("QuenbySettings\\MeasureUnits", "LastStationFormat", 2);
  tk3d_InitViews(locals_, grids_);
  locals_.initialised = 1;
}

// The two pages after the cross-section, placement and slope, show a left and a right grid.
void Tk3dEditor::ArrangeGrids(int page) { split_ = page > kPageXsect; }

void Tk3dEditor::ShowView(int command) {
  // The view commands are consecutive and in page order, so 1614 less 1612 gives page 2, the
  // vertical alignment. The title suffixes follow the same order. A command outside the range
  // changes nothing.
  const int page = command - kCmdViewMain;
  if (page < 0 || page >= kPageCount) return;
  checkedItem_ = command;
  locals_.currentPage = page;
  title_ = "Trackel 3D Editor - " + locals_.fileName + kPageSuffixes[page];
  if (page <= kPageXsect) {
    // Up to the cross-section a page and its view share one number; the split pages need the named
    // pairs below.
    locals_.current = &locals_.views[page];
    locals_.second = nullptr;
    locals_.current->decimals = &locals_.decimals;
    findEnabled_ = page != kPageXsect;
  } else {
    const bool placement = page == kPagePlace;
    locals_.current = &locals_.views[placement ? kViewPlaceLeft : kViewSlopeLeft];
    locals_.second = &locals_.views[placement ? kViewPlaceRight : kViewSlopeRight];
    locals_.current->decimals = &locals_.decimals;
    locals_.second->decimals = &locals_.decimals;
    // Earlier edits on the right side can no longer be undone once the page is shown again, while
    // the left side keeps its list.
    locals_.second->undo.Clear();
    findEnabled_ = true;
    locals_.current->copyState = copyChecked_ ? 1 : 0;
    locals_.second->copyState = copyChecked_ ? 1 : 0;
  }
}

void Tk3dEditor::SetupColumns(Tk3dView& view, int command) {
  std::vector<int> widths = tk3d_PageWidths(command);
  // Fits the page's widths to the view: surplus ones are dropped and missing ones become 15.
  widths.resize(static_cast<std::size_t>(view.columnCount), 15);
  // Reset ahead of the grid test, so a view without a grid starts at the top as well.
  view.currentRow = 0;
  view.currentColumn = 0;
  if (!view.grid) return;
  view.grid->SetColumns(widths);
  view.grid->SetRowCount(view.rows.Count());
  view.grid->SetCurrentCell(0, 0);
}

Tk3dView* Tk3dEditor::ActiveView() {
  if (!locals_.current) return nullptr;
  // On a split page the right side gets the commands unless the left view's activeSide is 1.
  // SwitchPage sets it to 0, so the right side starts out as the active one.
  if (locals_.second && locals_.current->activeSide != 1) return locals_.second;
  return locals_.current;
}

void Tk3dEditor::SwitchPage(int command) {
  const int page = command - kCmdViewMain;
  // Done before the page is shown, so that placement starts from the names as they now stand.
  if (command == kCmdViewPlace) tk3d_PageAt(kPageXsect).GatherNames(locals_);
  ArrangeGrids(page);
  ShowView(command);
  copyText_ = "&Copy";
  SetupColumns(*locals_.current, command);
  if (locals_.second) {
    SetupColumns(*locals_.second, command);
    locals_.current->activeSide = 0;
    locals_.second->activeSide = 0;
    if (locals_.current->grid) locals_.current->grid->SetCurrentCell(0, 0);
  }
  ui_.Repaint();
}

void Tk3dEditor::OnCommand(int id) {
  Tk3dView* active = ActiveView();
  switch (id) {
    case kCmdClose:
    case kCmdExit:
      if (!tk3d_ConfirmDiscard(*this, id)) break;
      if (locals_.current) tk3d_SaveLayout(layoutFile_);
      ui_.EndEditor(1);
      break;
    case kCmdCopy:
      if (locals_.currentPage == kPagePlace) tk3d_PlaceCopy(locals_);
      if (locals_.currentPage == kPageSlope) tk3d_SlopeCopy(locals_);
      break;
    case kCmdNew:
      if (tk3d_ConfirmDiscard(*this, id)) tk3d_NewFileSet(*this);
      break;
    case kCmdOpen: {
      if (!tk3d_ConfirmDiscard(*this, id)) break;
      tk3d_NewFileSet(*this);
      tk3d_OpenFileSet(*this, nullptr);
      // The set just read may hold decimals counts below 1, which have to be put right before the
      // repaint.
      tk3d_RepairDecimals(locals_.decimals);
      Tk3dView& hal = locals_.views[kViewHal];
      hal.currentRow = 0;
      if (hal.grid) {
        hal.grid->SetRowCount(hal.rows.Count());
        hal.grid->SetCurrentCell(0, hal.currentColumn);
      }
      ui_.Repaint();
      break;
    }
    case kCmdSave:
    case kCmdSaveAs:
      tk3d_SaveFileSet(*this, id);
      break;
    case kCmdValidate:
      tk3d_Validate(*this, 0, 0);
      break;
    case kCmdCancel:
      // Ends at once without the layout; unsaved edits are asked about first.
      if (tk3d_ConfirmDiscard(*this, id))
        ui_.EndEditor(0);
      break;
    case kCmdUndo: {
      if (!active) break;
      const int done = active->page->Undo(*active);
      // An undo can change the number of rows, so the grid is given the new count.
      if (active->grid) active->grid->SetRowCount(active->rows.Count());
      active->page->SelectAll(*active, false);
      if (!done) ErrorBox("Unable to undo.");
      break;
    }
    case kCmdClearRows:
      if (active) active->page->ClearRows(*active);
      break;
    case kCmdDeleteRows:
      if (active) active->page->DeleteRows(*active);
      break;
    case kCmdInsertRow:
      if (active) active->page->InsertRow(*active);
      break;
    case kCmdFindSegment:
      // Tested here as well, because findEnabled_ only tells the window what to offer and does not
      // stop the command.
      if (active && active->page->HasFindSegment() && locals_.currentPage != kPageXsect)
        active->page->FindSegment(ui_, *active);
      break;
    case kCmdSelectAll:
      if (active) active->page->SelectAll(*active, true);
      ui_.Repaint();
      break;
    case kCmdViewMain:
    case kCmdViewHal:
    case kCmdViewVal:
    case kCmdViewXsect:
    case kCmdViewPlace:
    case kCmdViewSlope:
      SwitchPage(id);
      break;
    case kCmdProperties: {
      PropertiesDialog dialog(locals_);
      ui_.RunDialog(dialog);
      break;
    }
    case kCmdSpiralMode: {
      ModeDialog dialog(locals_, DialogKind::SpiralMode);
      ui_.RunDialog(dialog);
      // The dialog only stores the mode; the rows still have to be converted to it. This runs
      // after Cancel too, with the mode as it was.
      tk3d_HalConvertSpirals(locals_, locals_.spiralMode);
      ui_.Repaint();
      break;
    }
    case kCmdVerticalCurveMode:
    case kCmdCrossSlopeMode: {
      ModeDialog dialog(locals_, id == kCmdVerticalCurveMode ? DialogKind::VerticalCurveMode : DialogKind::CrossSlopeMode);
      ui_.RunDialog(dialog);
      ui_.Repaint();
      break;
    }
    case kCmdUndoBuffer: {
      UndoBufferDialog dialog(locals_);
      ui_.RunDialog(dialog);
      // The dialog changes only the stored number, so each undo list has to be given its limit
      // here.
      for (Tk3dView& view : locals_.views) view.undo.SetLimit(locals_.undoBufferSize);
      break;
    }
    default:
      break;
  }
}

// The result is tied to the view shown now and does not follow a page switch, so it has to be
// fetched again after one. An unknown control, or the right grid on a page without a second view,
// gives events that do nothing.
GridEvents Tk3dEditor::Grid(int controlId) {
  if (controlId == kLeftCells) return GridEvents(locals_.current);
  if (controlId == kRightCells) return GridEvents(locals_.second);
  return GridEvents(nullptr);
}

int Tk3dEditor::PageMode(bool second) const {
  switch (locals_.currentPage) {
    case kPageHal: return locals_.spiralMode;
    case kPageVal: return locals_.verticalCurveMode;
    // Placement takes no mode from the state; 1 and 0 tell its page which side the heading is for.
    case kPagePlace: return second ? 0 : 1;
    case kPageSlope: return locals_.crossSlopeMode;
    default: return 0;
  }
}

Tk3dView* Tk3dEditor::HeadingView(int controlId) const {
  if (controlId == kLeftTitles || controlId == kLeftNumbers) return locals_.current;
  if (controlId == kRightTitles || controlId == kRightNumbers) return locals_.second;
  return nullptr;
}

HeadingDrawing Tk3dEditor::TopHeading(int controlId, int column) const {
  const Tk3dView* view = HeadingView(controlId);
  // HeadingView accepts title and row-number controls alike, so each heading method narrows the
  // choice to its own kind.
  if (!view || (controlId != kLeftTitles && controlId != kRightTitles)) return {};
  return view->page->TopHeading(*view, column, PageMode(controlId == kRightTitles));
}

HeadingDrawing Tk3dEditor::SideHeading(int controlId, int row) const {
  const Tk3dView* view = HeadingView(controlId);
  if (!view || (controlId != kLeftNumbers && controlId != kRightNumbers)) return {};
  return view->page->SideHeading(*view, row);
}

void Tk3dEditor::SetWindowRect(const std::array<int, 4>& rect) {
  locals_.windowRect = rect;
  locals_.initialised = 1;
}

std::vector<ControlChange> Tk3dEditor::OnSize(int width, int height, bool minimised) {
  // A minimised window keeps its stored size, so that restoring it is measured against the size
  // the controls were laid out for.
  if (minimised || !locals_.initialised) return {};
  auto& rect = locals_.windowRect;
  // The controls follow the change in size. With a stored rectangle of 100, 50, 900, 650 and a new
  // size of 1000 by 600, dx is 200 and dy is 0; the right edge then becomes 1100, and the next
  // call measures from there.
  const int dx = width - (rect[2] - rect[0]);
  const int dy = height - (rect[3] - rect[1]);
  std::vector<ControlChange> changes = tk3d_Resize(dx, dy, split_);
  rect[2] = rect[0] + width;
  rect[3] = rect[1] + height;
  ui_.Repaint();
  return changes;
}

void Tk3dEditor::OnMove(const std::array<int, 4>& rect) {
  auto& stored = locals_.windowRect;
  // A rectangle of another size is left to OnSize. Stored here, it would make the differences
  // there 0 and the controls would not follow.
  if (rect[2] - rect[0] == stored[2] - stored[0] && rect[3] - rect[1] == stored[3] - stored[1]) stored = rect;
}

}  // namespace trackel3d
