/*
 * Shows the editor as a Qt window with two grids, a menu, buttons and small modal dialogs, while
 * the data itself stays in a Tk3dEditor. Keys, clicks and edits in a grid reach the editor as grid
 * events, and menu items and buttons reach it through Command. Repaint then reads the title, check
 * marks, button text and cells back from it. The editor gets both grids as GridPort pointers when
 * it is built, so the grids must exist before it and are deleted before it. Text crosses between
 * the editor's single bytes and Qt's UTF-16 in FromRowText and ToRowText.
 */
#include "window.h"

#include <functional>
#include <optional>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>

#include "dialogs.h"

namespace trackel3d::ui {

namespace {

// The characters 0x80 to 0x9f of Windows-1252 (0 where it has none).
constexpr char16_t kHigh[32] = {0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
                                0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017d, 0,
                                0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
                                0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178};

// Maps the editor's colour names to the widget's palette, so the grid follows the Qt theme.
// Unchanged gives an invalid QColor; Model::data tests for it first and returns an empty value
// instead, which leaves Qt's own colour in place.
QColor Colour(const QPalette& palette, SysColour colour) {
  switch (colour) {
    case SysColour::WindowText: return palette.color(QPalette::Text);
    case SysColour::HighlightText: return palette.color(QPalette::HighlightedText);
    case SysColour::Highlight: return palette.color(QPalette::Highlight);
    case SysColour::ScrollBar: return palette.color(QPalette::Button);
    case SysColour::Window: return palette.color(QPalette::Base);
    case SysColour::Unchanged: break;
  }
  return {};
}

}  // namespace

// Decodes one byte to one character. Bytes 0x80 to 0x9f go through kHigh, the rest keep their
// value as the code point: 0x96 is entry 22 and becomes U+2013, 0xe9 becomes U+00E9. A byte whose
// entry is 0, such as 0x81, becomes '?', so it does not survive a round trip.
QString FromRowText(const std::string& text) {
  QString out;
  for (unsigned char c : text) {
    if (c >= 0x80 && c < 0xa0)
      out += kHigh[c - 0x80] ? QChar(kHigh[c - 0x80]) : QChar(u'?');
    else
      out += QChar(c);
  }
  return out;
}

// The reverse of FromRowText, one byte for each UTF-16 unit, so a character outside the basic
// plane becomes two '?'.
std::string ToRowText(const QString& text) {
  std::string out;
  for (QChar q : text) {
    const char16_t u = q.unicode();
    char c = '?';
    if (u < 0x80 || (u >= 0xa0 && u < 0x100)) {
      c = static_cast<char>(u);
    } else {
      // U+2013 matches entry 22 and gives 0x80 + 22 = 0x96. The zero entries cannot match, as a
      // unit of 0 was taken by the branch above. With no match c stays '?'.
      for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u) c = static_cast<char>(0x80 + i);
    }
    out += c;
  }
  return out;
}

// ---- The cells grid's model: every cell and heading read from the editor.

class GridView::Model : public QAbstractTableModel {
 public:
  // The view is also the QObject parent, so it deletes the model.
  explicit Model(GridView& view) : QAbstractTableModel(&view), view_(view) {}
  // A valid parent means a child of a cell, and a table has none.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : columns_; }
  QVariant data(const QModelIndex& index, int role) const override {
    // The cell is asked from the editor afresh on each call, whatever the role, so nothing is
    // cached here and a change in the editor shows as soon as the view asks again.
    const CellDrawing cell = view_.Events().DrawCell(index.row(), index.column());
    switch (role) {
      case Qt::DisplayRole: return FromRowText(cell.text);
      case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (cell.alignment == 0 ? Qt::AlignLeft : Qt::AlignRight));
      case Qt::ForegroundRole:
        if (cell.colours.text != SysColour::Unchanged) return Colour(view_.palette(), cell.colours.text);
        return {};
      case Qt::BackgroundRole:
        // An explicit background wins over the highlight, which is used just for cells whose
        // background is Unchanged.
        if (cell.colours.background != SysColour::Unchanged) return Colour(view_.palette(), cell.colours.background);
        if (cell.colours.highlighted) return view_.palette().color(QPalette::Highlight);
        return {};
      default: return {};
    }
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return {};
    // One model class serves both grids; the cells' id decides which set of titles and row numbers
    // is read.
    const bool left = view_.CellsId() == kLeftCells;
    Tk3dEditor& editor = view_.window_.Editor();
    if (orientation == Qt::Horizontal) return FromRowText(editor.TopHeading(left ? kLeftTitles : kRightTitles, section).text);
    return FromRowText(editor.SideHeading(left ? kLeftNumbers : kRightNumbers, section).text);
  }
  // A reset makes the view drop its current cell. SetRowCount therefore notes the cell beforehand
  // and sets it again.
  void SetShape(int rows, int columns) {
    beginResetModel();
    rows_ = rows;
    columns_ = columns;
    endResetModel();
  }
  void SetRows(int rows) { SetShape(rows, columns_); }
  void Changed() {
    // An empty grid has no valid corner indexes, so the signal for the cells is left out.
    if (rows_ > 0 && columns_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columns_ - 1));
    emit headerDataChanged(Qt::Vertical, 0, std::max(0, rows_ - 1));
  }

 private:
  GridView& view_;
  int rows_ = 0;
  int columns_ = 0;
};

// Qt's own selection and cell editors are switched off: the editor decides the highlighting, and
// edit_ is the one line used for editing. It is a child of the viewport so that its geometry uses
// the same coordinates as visualRect. The event filter lets the grid see its keys and its loss of
// focus.
GridView::GridView(EditorWindow& window, int cellsId, QWidget* parent)
    : QTableView(parent), window_(window), cellsId_(cellsId), model_(new Model(*this)), edit_(new QLineEdit(viewport())) {
  setObjectName(QString::number(cellsId));
  setModel(model_);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  horizontalHeader()->setObjectName(QString::number(cellsId == kLeftCells ? kLeftTitles : kRightTitles));
  verticalHeader()->setObjectName(QString::number(cellsId == kLeftCells ? kLeftNumbers : kRightNumbers));
  verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  edit_->setMaxLength(16);
  edit_->hide();
  edit_->installEventFilter(this);
}

GridEvents GridView::Events() const { return window_.Editor().Grid(cellsId_); }

// Widths are in characters: a width of 8 with an average character of 6 pixels gives 48 pixels.
// The shape is set first, as the columns must exist before they can be sized. The row count stays
// as it was.
void GridView::SetColumns(std::span<const int> widths) {
  model_->SetShape(model_->rowCount({}), static_cast<int>(widths.size()));
  const int character = fontMetrics().averageCharWidth();
  for (std::size_t i = 0; i < widths.size(); ++i) setColumnWidth(static_cast<int>(i), widths[i] * character);
}

// Keeps the current cell across the model's reset, pulled up to the last row if its own is gone:
// row 9 becomes row 4 when 5 rows remain. With no rows the index is invalid and no cell is
// current.
void GridView::SetRowCount(int rows) {
  const int row = CurrentRow(), column = CurrentColumn();
  model_->SetRows(rows);
  // While moving_ is set, currentChanged does not report the move to the editor, which would
  // otherwise take it for the user's.
  moving_ = true;
  setCurrentIndex(model_->index(std::min(row, rows - 1), column));
  moving_ = false;
}

// Without a current cell Qt gives -1, which is reported as 0. A caller cannot tell an empty grid
// from its first row by this.
int GridView::CurrentRow() const { return std::max(0, currentIndex().row()); }
int GridView::CurrentColumn() const { return std::max(0, currentIndex().column()); }

void GridView::SetCurrentCell(int row, int column) {
  moving_ = true;
  setCurrentIndex(model_->index(row, column));
  moving_ = false;
  // Setting the cell that is already current raises no currentChanged, so the refresh is asked for
  // here as well.
  model_->Changed();
}

// The argument is a count, not an index: 12 scrolls to row 11, and 0 to the first row.
void GridView::ShowRow(int rows) { scrollTo(model_->index(std::max(0, rows - 1), CurrentColumn())); }

void GridView::Redraw() {
  model_->Changed();
  viewport()->update();
}

// Opens the line over the cell and notes which cell it belongs to, so that the commit goes there
// wherever the current cell is by then. The cursor is put at the end with nothing selected, so
// typing appends.
void GridView::StartEdit(int row, int column, std::string_view text) {
  editRow_ = row;
  editColumn_ = column;
  edit_->setText(FromRowText(std::string(text)));
  edit_->setGeometry(visualRect(model_->index(row, column)));
  edit_->show();
  edit_->setFocus();
  edit_->end(false);
}

// Closes the line without an end event or a commit. It is hidden before the focus moves, so the
// focus-out branch of eventFilter finds it invisible and does not finish the edit.
void GridView::EndEdit() {
  edit_->hide();
  setFocus();
}

// Ends the edit and hands its text to the editor. The visibility test makes a second call do
// nothing, which matters because a key, a mouse press and a loss of focus can each lead here.
void GridView::FinishEdit(int endKind) {
  if (!edit_->isVisible()) return;
  // The cell and the text are copied before the first event goes out, so the commit does not
  // depend on what the handler does to the line.
  const int row = editRow_, column = editColumn_;
  const std::string text = ToRowText(edit_->text());
  // The end comes before the commit, a cancelled one too.
  Events().EditEnded(row, column, endKind);
  Events().Commit(row, column, text);
  edit_->hide();
  Redraw();
}

// Turns the keys that leave the cell into an end kind and swallows them; the filter runs before Qt
// would use Tab to move the focus. Other keys return false and reach the line as normal typing.
bool GridView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    int kind = 0;
    switch (key) {
      case Qt::Key_Return:
      case Qt::Key_Enter: kind = kEditEndNext; break;
      case Qt::Key_Tab: kind = kEditEndRight; break;
      case Qt::Key_Backtab: kind = kEditEndLeft; break;
      case Qt::Key_Up: kind = kEditEndUp; break;
      case Qt::Key_Down: kind = kEditEndDown; break;
      case Qt::Key_PageUp: kind = kEditEndPageUp; break;
      case Qt::Key_PageDown: kind = kEditEndPageDown; break;
      case Qt::Key_Escape: kind = kEditEndCancelled; break;
      default: return false;
    }
    FinishEdit(kind);
    return true;
  }
  // Any other loss of focus ends the edit like Enter. Command relies on this to commit by moving
  // the focus. Returning false lets the line still handle the event itself.
  if (watched == edit_ && event->type() == QEvent::FocusOut && edit_->isVisible()) {
    FinishEdit(kEditEndNext);
    return false;
  }
  return QTableView::eventFilter(watched, event);
}

// The Key event carries one number for two kinds of input: named keys are sent negated, characters
// as their positive byte.
void GridView::keyPressEvent(QKeyEvent* event) {
  const int row = CurrentRow(), column = CurrentColumn();
  switch (event->key()) {
    case Qt::Key_Home: Events().Key(row, column, -kKeyHome); return;
    case Qt::Key_End: Events().Key(row, column, -kKeyEnd); return;
    case Qt::Key_Insert: Events().Key(row, column, -kKeyInsert); return;
    case Qt::Key_Delete: Events().Key(row, column, -kKeyDelete); return;
    case Qt::Key_F2: Events().EditRequest(row, column, false); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: Events().NextCell(row, column); return;
    // Ignoring the event passes it up to the parent window's keyPressEvent.
    case Qt::Key_Escape: event->ignore(); return;  // the window's Cancel
    default: break;
  }
  const QString text = event->text();
  if (text.size() == 1 && text[0].unicode() >= 0x20 && !(event->modifiers() & Qt::ControlModifier)) {
    const std::string bytes = ToRowText(text);
    // The cast keeps high characters positive: U+2013 is byte 0x96 and arrives as 150. Where char
    // is signed it would arrive as -106 and look like a named key.
    Events().Key(row, column, static_cast<unsigned char>(bytes[0]));
    return;
  }
  // What is left, such as the arrow keys, is handled by Qt, and a resulting move is reported
  // through currentChanged.
  QTableView::keyPressEvent(event);
}

void GridView::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  // Runs too when Command or EndEdit gives the focus back to the grid, so the editor hears of the
  // active side then as well.
  window_.Editor().OnGridFocus(cellsId_);
}

void GridView::mousePressEvent(QMouseEvent* event) {
  // The open edit is committed before the press can move the current cell.
  if (edit_->isVisible()) FinishEdit(kEditEndNext);
  // Qt moves the current cell here, so the editor gets CurrentCellMoved before Click. A press
  // outside the cells ends at the test below without a Click.
  QTableView::mousePressEvent(event);
  const QModelIndex at = indexAt(event->position().toPoint());
  if (!at.isValid()) return;
  unsigned flags = 0;
  if (event->modifiers() & Qt::ControlModifier) flags |= kClickCtrl;
  if (event->modifiers() & Qt::ShiftModifier) flags |= kClickShift;
  Events().Click(at.row(), at.column(), flags);
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex at = indexAt(event->position().toPoint());
  if (at.isValid()) Events().EditRequest(at.row(), at.column(), false);
}

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // Moves made under moving_ came from the editor's side and are not sent back to it. The refresh
  // below covers the whole grid in either case.
  if (!moving_ && current.isValid()) Events().CurrentCellMoved(current.row(), current.column());
  model_->Changed();
}

// Moves the current cell as the key would, but from the event loop, so the handler that asked for
// it has returned first. The row is read when the timer fires, not when the call is made. moving_
// is not set, so the move is reported.
void GridView::PostKey(int virtualKey) {
  QTimer::singleShot(0, this, [this, virtualKey] {
    const int row = CurrentRow(), column = CurrentColumn();
    // A page is the number of whole rows in view: 200 pixels with rows of 20 gives 10. Row height
    // is 0 in an empty grid, and the inner max keeps the division valid.
    const int page = std::max(1, viewport()->height() / std::max(1, rowHeight(0)));
    int to = row;
    if (virtualKey == kKeyUp) to = row - 1;
    if (virtualKey == kKeyDown) to = row + 1;
    if (virtualKey == kKeyPageUp) to = row - page;
    if (virtualKey == kKeyPageDown) to = row + page;
    // Stops at the ends of the grid: page up from row 3 with a page of 10 gives -7, which becomes
    // 0.
    to = std::clamp(to, 0, std::max(0, model_->rowCount({}) - 1));
    setCurrentIndex(model_->index(to, column));
  });
}

void GridView::PostCommand(int command) {
  // Deferred like PostKey, so the command does not run inside the grid event that asked for it.
  QTimer::singleShot(0, &window_, [this, command] { window_.Command(command); });
}

// ---- The window.

std::array<GridPort*, kViewCount> EditorWindow::Ports() {
  // Called while the constructor initialises editor_, so left_ and right_ must be set before that
  // member. Several views share one grid: the right one serves two of them, the left one the
  // others.
  std::array<GridPort*, kViewCount> ports{};
  for (int v = 0; v < kViewCount; ++v) ports[v] = v == kViewPlaceRight || v == kViewSlopeRight ? right_ : left_;
  return ports;
}

EditorWindow::EditorWindow(std::string layoutFile, QWidget* owner)
    : QWidget(nullptr, Qt::Window),
      left_(new GridView(*this, kLeftCells, this)),
      right_(new GridView(*this, kRightCells, this)),
      editor_(*this, std::move(layoutFile), Ports()) {
  setObjectName("Trackel3dDlg");
  // Above its owner but outside the owner's windows: the editor's own modal
  // dialogs block the editor alone, and the owner stays usable.
  if (owner) {
    // Asking for the id creates the native window; until then windowHandle() is null and could not
    // be given a transient parent.
    winId();
    if (QWidget* top = owner->window(); top && top->windowHandle())
      windowHandle()->setTransientParent(top->windowHandle());
  }
  // The font comes before the menu and all placing, because UnitX and UnitY measure it.
  setFont(QFont("MS Sans Serif", 8));
  BuildMenu();
  copy_ = new QPushButton("&Copy", this);
  copy_->setObjectName(QString::number(kCopyButton));
  copy_->setAutoDefault(false);
  close_ = new QPushButton("Close", this);
  close_->setObjectName(QString::number(kCloseButton));
  close_->setDefault(true);
  leftLabel_ = new QLabel("Left side", this);
  leftLabel_->setObjectName(QString::number(kLeftLabel));
  rightLabel_ = new QLabel("Right side", this);
  rightLabel_->setObjectName(QString::number(kRightLabel));
  connect(copy_, &QPushButton::clicked, this, [this] { Command(kCmdCopy); });
  connect(close_, &QPushButton::clicked, this, [this] { Command(kCmdClose); });
  // The positions below do not count the menu bar, so the controls are moved down by its height
  // afterwards.
  const int top = menu_->sizeHint().height();
  // The row numbers and titles are the cells grids' headers: each grid takes
  // the place of its set from the row numbers' left edge to the cells' right.
  Place(left_, 4, 8, 319, 131);
  Place(right_, 177, 9, 172, 130);
  Place(leftLabel_, 73, 144, 60, 8);
  Place(rightLabel_, 252, 144, 60, 8);
  Place(copy_, 171, 150, 40, 12);
  Place(close_, 268, 160, 50, 14);
  for (QWidget* w : {static_cast<QWidget*>(left_), static_cast<QWidget*>(right_), static_cast<QWidget*>(leftLabel_),
                     static_cast<QWidget*>(rightLabel_), static_cast<QWidget*>(copy_), static_cast<QWidget*>(close_)})
    w->move(w->x(), w->y() + top);
  // Lets resizeEvent find a control by the id the editor uses for it.
  controls_ = {{kLeftCells, left_}, {kRightCells, right_}, {kLeftLabel, leftLabel_},
               {kRightLabel, rightLabel_}, {kCopyButton, copy_}, {kCloseButton, close_}};
  setMinimumSize(550, 300);
  resize(std::max(550, UnitX(356)), std::max(300, top + UnitY(180)));
}

EditorWindow::~EditorWindow() {
  // The grids ask the editor for their cells while they go: they go first.
  ended_ = true;
  hide();
  // Left to QWidget's destructor, the grids would go after editor_ was already destroyed. A
  // deleted child takes itself off its parent's list, so it is not deleted twice.
  delete left_;
  delete right_;
}

// Units are a quarter of the average character width across and an eighth of the font height down.
// Multiplying first keeps the fraction: 7 units at 6 pixels give 42 / 4 = 10, while 7 * (6 / 4)
// would give 7.
int EditorWindow::UnitX(int units) const { return units * fontMetrics().averageCharWidth() / 4; }
int EditorWindow::UnitY(int units) const { return units * fontMetrics().height() / 8; }

void EditorWindow::Place(QWidget* widget, int x, int y, int width, int height) {
  widget->setGeometry(UnitX(x), UnitY(y), UnitX(width), UnitY(height));
}

void EditorWindow::BuildMenu() {
  menu_ = new QMenuBar(this);
  menu_->setObjectName("Trackel3dMenu");
  struct Item {
    int menu;
    int id;
    const char* text;
  };
  static const char* const kMenus[] = {"&File", "&Edit", "&View", "&Settings"};
  static const Item kItems[] = {
      {0, kCmdNew, "New"},
      {0, kCmdOpen, "Open..."},
      {0, kCmdSave, "Save file set"},
      {0, kCmdSaveAs, "Save file set as..."},
      {0, kCmdValidate, "Validate data"},
      {0, kCmdExit, "Exit"},
      {1, kCmdUndo, "Undo"},
      {1, kCmdSelectAll, "Select all"},
      {1, kCmdClearRows, "Clear rows"},
      {1, kCmdDeleteRows, "Delete rows"},
      {1, kCmdInsertRow, "Insert blank row"},
      {1, kCmdFindSegment, "Find segment..."},
      {1, kCmdProperties, "Properties..."},
      {2, kCmdViewMain, "Main"},
      {2, kCmdViewHal, "Horizontal alignment"},
      {2, kCmdViewVal, "Vertical alignment"},
      {2, kCmdViewXsect, "Typical cross-section"},
      {2, kCmdViewPlace, "Template placement"},
      {2, kCmdViewSlope, "Template cross-slope change"},
      {3, kCmdUndoBuffer, "Undo buffer..."},
      {3, kCmdSpiralMode, "Spiral definition..."},
      {3, kCmdVerticalCurveMode, "Vertical curve definition..."},
      {3, kCmdCrossSlopeMode, "Cross-slope definition..."},
  };
  QMenu* menus[4];
  for (int i = 0; i < 4; ++i) menus[i] = menu_->addMenu(kMenus[i]);
  for (const Item& item : kItems) {
    QAction* action = menus[item.menu]->addAction(item.text);
    action->setData(item.id);
    // Qt flips a checkable item's mark on a click by itself. Command ends with Repaint, which sets
    // the marks again from the page the editor really shows.
    action->setCheckable(item.menu == 2);
    const int id = item.id;
    connect(action, &QAction::triggered, this, [this, id] { Command(id); });
    actions_[id] = action;
  }
}

// Gives null for an id that has no menu item, so callers test the result.
QAction* EditorWindow::Action(int id) const {
  const auto found = actions_.find(id);
  return found == actions_.end() ? nullptr : found->second;
}

// Starts the editor and loads the file before the window appears. shown_ is set after show(), so
// resize events up to then do not reach the editor's OnSize. Clearing arrangedItem_ makes Repaint
// arrange the grids for the first page.
void EditorWindow::Open(const char* fileName) {
  editor_.Start();
  tk3d_OpenStartFile(editor_, fileName);
  show();
  editor_.SetWindowRect({x(), y(), x() + width(), y() + height()});
  lastSize_ = size();
  shown_ = true;
  arrangedItem_ = 0;
  Repaint();
}

int EditorWindow::Run(const char* fileName) {
  Open(fileName);
  // A quit() before exec() has no effect, so if the editor ended during Open, entering the loop
  // would wait for an end that has already passed.
  if (!ended_) loop_.exec();
  return result_;
}

void EditorWindow::Command(int id) {
  // A command ends the edit in progress first, as its commit goes to the rows;
  // the focus stays on the edit's side, where the command then acts.
  if (left_->Edit()->isVisible())
    left_->setFocus();
  else if (right_->Edit()->isVisible())
    right_->setFocus();
  // Moving the focus above has already committed the edit through the grid's event filter, so the
  // command sees the new text.
  editor_.OnCommand(id);
  Repaint();
}

// Sets ended_ before anything else, as closeEvent and Run read it to tell whether the window may
// go.
void EditorWindow::EndEditor(int result) {
  ended_ = true;
  result_ = result;
  hide();
  loop_.quit();
}

void EditorWindow::Repaint() {
  setWindowTitle(FromRowText(editor_.Title()));
  for (auto& [id, action] : actions_) {
    // Relies on the ids of the page commands forming one unbroken range from kCmdViewMain to
    // kCmdViewSlope.
    if (id >= kCmdViewMain && id <= kCmdViewSlope) action->setChecked(id == editor_.CheckedViewItem());
  }
  if (QAction* find = Action(kCmdFindSegment)) find->setEnabled(editor_.FindSegmentEnabled());
  // The sets are arranged when a page is shown; a resize moves them as the
  // editor's arithmetic says.
  if (editor_.CheckedViewItem() != arrangedItem_) {
    arrangedItem_ = editor_.CheckedViewItem();
    ArrangeSets();
  }
  copy_->setText(FromRowText(editor_.CopyText()));
  left_->Redraw();
  right_->Redraw();
}

// Shows the right grid, the labels and the copy button on split pages, and fits the left grid to
// the room that leaves. The hidden right grid keeps its geometry, so it can still be measured.
void EditorWindow::ArrangeSets() {
  const bool split = editor_.Split();
  right_->setVisible(split);
  leftLabel_->setVisible(split);
  rightLabel_->setVisible(split);
  copy_->setVisible(split);
  // The single pages' grid reaches the right set's right edge.
  const int rightEdge = right_->geometry().right();
  // With 6 pixel characters at the first size, left x is 6 and right x 265: split gives 265 - 6 -
  // 3 = 256. Unsplit, the right edge is 265 + 258 - 1 = 522 and the width 522 - 6 + 1 = 517; the 1
  // is there because QRect::right() is the last pixel inside.
  const int width = split ? right_->x() - left_->x() - UnitX(2) : rightEdge - left_->x() + 1;
  left_->resize(width, right_->height());
}

void EditorWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!shown_) return;
  // The editor answers with differences, not positions, so each change is added to the control's
  // present geometry and must be applied exactly once.
  const std::vector<ControlChange> changes =
      editor_.OnSize(width(), height(), isMinimized());
  for (const ControlChange& change : changes) {
    const auto found = controls_.find(change.id);
    // Ids without a widget of their own are skipped, such as the titles and row numbers, which are
    // headers inside the grids.
    if (found == controls_.end()) continue;
    QWidget* w = found->second;
    w->setGeometry(w->x() + change.moveX, w->y() + change.moveY, w->width() + change.growX,
                   w->height() + change.growY);
  }
}

void EditorWindow::closeEvent(QCloseEvent* event) {
  // As the menu's commands: an edit in progress is committed first, so that
  // the question covers it.
  if (!ended_)
    Command(kCmdCancel);
  // The user kept the unsaved edits: the window stays.
  if (ended_)
    event->accept();
  else
    event->ignore();
}

void EditorWindow::keyPressEvent(QKeyEvent* event) {
  // An open edit swallows Escape in the grid's filter, so it does not arrive here; from a grid it
  // comes because the grid ignores it.
  if (event->key() == Qt::Key_Escape) {
    editor_.OnCommand(kCmdCancel);
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---- The small dialogs, over their models.

namespace {

QDialog* NewDialog(QWidget* parent, const char* caption) {
  auto* dialog = new QDialog(parent);
  dialog->setWindowTitle(caption);
  return dialog;
}

}  // namespace

// Builds the dialog for the model's kind, shows it and waits in a local event loop until finish()
// is called, then returns the result given there. The unique_ptr deletes the dialog on return,
// even though it also has a parent.
int EditorWindow::RunDialog(Tk3dDialog& model) {
  std::unique_ptr<QDialog> dialog(NewDialog(this, model.Caption()));
  QDialog* d = dialog.get();
  d->setObjectName(QString("Tk3d%1").arg(static_cast<int>(model.Kind())));
  // The running height in units, advanced by each helper. For FindSegment the label is at 8, the
  // edit at 19 and the buttons at 35, and the dialog is 55 high.
  int y = 8;
  auto place = [&](QWidget* w, int x, int width, int height) {
    w->setGeometry(UnitX(x), UnitY(y), UnitX(width), UnitY(height));
  };
  auto label = [&](const char* text) {
    auto* l = new QLabel(text, d);
    place(l, 8, 90, 10);
    y += 11;
    return l;
  };
  auto edit = [&](int id, const std::string& text) {
    auto* e = new QLineEdit(FromRowText(text), d);
    e->setObjectName(QString::number(id));
    place(e, 8, 120, 12);
    y += 16;
    return e;
  };
  // The cases with input fields replace this with a version that first copies the fields into the
  // model, so the model checks what the user sees.
  std::function<std::optional<int>()> ok = [&] { return model.Ok(); };
  switch (model.Kind()) {
    case DialogKind::FindSegment: {
      auto& m = static_cast<FindSegmentDialog&>(model);
      label("Station:");
      QLineEdit* e = edit(1001, m.Text());
      ok = [&m, e] { m.SetText(ToRowText(e->text())); return m.Ok(); };
      break;
    }
    case DialogKind::UndoBuffer: {
      auto& m = static_cast<UndoBufferDialog&>(model);
      QLabel *size = label("&Undo buffer size:");
      QLineEdit* e = edit(1201, m.Text());
      size->setBuddy(e);
      label("edits.");
      ok = [&m, e] { m.SetText(ToRowText(e->text())); return m.Ok(); };
      break;
    }
    case DialogKind::Properties: {
      auto& m = static_cast<PropertiesDialog&>(model);
      QLabel *nameLabel = label("&Name:");
      QLineEdit* name = edit(1701, m.Name());
      nameLabel->setBuddy(name);
      QLabel *intervalLabel = label("&Station interval:");
      QLineEdit* interval = edit(1703, m.Interval());
      intervalLabel->setBuddy(interval);
      auto* use = new QCheckBox("&Use station interval", d);
      use->setObjectName("1702");
      place(use, 8, 120, 10);
      y += 14;
      // Set before the signal is connected, so filling in the box does not call back into the
      // model.
      use->setChecked(m.UseInterval());
      interval->setEnabled(m.IntervalEnabled());
      connect(use, &QCheckBox::toggled, d, [&m, interval](bool on) {
        m.SetUseInterval(on);
        interval->setEnabled(m.IntervalEnabled());
      });
      ok = [&m, name, interval, use] {
        m.SetName(ToRowText(name->text()));
        m.SetInterval(ToRowText(interval->text()));
        m.SetUseInterval(use->isChecked());
        return m.Ok();
      };
      break;
    }
    case DialogKind::SpiralMode:
    case DialogKind::VerticalCurveMode:
    case DialogKind::CrossSlopeMode: {
      auto& m = static_cast<ModeDialog&>(model);
      // Each kind uses two ids in a row, the second being firstId + 1: 1301 and 1302 for the
      // spiral.
      const int firstId = model.Kind() == DialogKind::SpiralMode          ? 1301
                          : model.Kind() == DialogKind::VerticalCurveMode ? 1303
                                                                          : 1305;
      auto* first = new QRadioButton(m.FirstButton(), d);
      auto* second = new QRadioButton(m.SecondButton(), d);
      first->setObjectName(QString::number(firstId));
      second->setObjectName(QString::number(firstId + 1));
      place(first, 8, 130, 10);
      y += 12;
      place(second, 8, 130, 10);
      y += 16;
      (m.FirstSelected() ? first : second)->setChecked(true);
      // Radio buttons with the same parent exclude each other, so the state of the first tells the
      // choice.
      ok = [&m, first] { m.SelectFirst(first->isChecked()); return m.Ok(); };
      break;
    }
    case DialogKind::Errors: {
      auto& m = static_cast<ErrorsDialog&>(model);
      QLabel *listLabel = label("&Listing of warnings and errors:");
      auto* list = new QListWidget(d);
      listLabel->setBuddy(list);
      list->setObjectName("1401");
      place(list, 8, 260, 90);
      y += 96;
      for (const ErrorLine& line : m.Lines()) {
        // Giving the list as parent appends the item and hands over its ownership.
        auto* item = new QListWidgetItem(FromRowText(line.text), list);
        item->setData(Qt::UserRole, static_cast<uint>(line.rowWord));
      }
      break;
    }
  }
  int result = 0;
  bool finished = false;
  QEventLoop wait;
  auto finish = [&](int r) {
    result = r;
    finished = true;
    wait.quit();
  };
  if (model.Kind() == DialogKind::Errors) {
    auto* close = new QPushButton("Close", d);
    close->setObjectName("2");
    place(close, 110, 50, 14);
    connect(close, &QPushButton::clicked, d, [&] { finish(0); });
  } else {
    auto* okButton = new QPushButton("OK", d);
    okButton->setObjectName("1");
    okButton->setDefault(true);
    auto* cancel = new QPushButton("Cancel", d);
    cancel->setObjectName("2");
    place(okButton, 8, 50, 14);
    place(cancel, 64, 50, 14);
    connect(okButton, &QPushButton::clicked, d, [&] {
      // An empty result means the model did not take the input: the dialog stays open and the user
      // can correct it.
      if (const std::optional<int> r = ok()) finish(*r);
    });
    connect(cancel, &QPushButton::clicked, d, [&] { finish(model.Cancel()); });
  }
  y += 20;
  d->resize(UnitX(280), UnitY(y));
  // Covers Escape and the title bar's close button, which do not go through the buttons above.
  connect(d, &QDialog::rejected, d, [&] { finish(model.Cancel()); });
  // Modal to the editor alone: the owner of the editor stays usable.
  d->setWindowModality(Qt::WindowModal);
  d->show();
  // The hook gets the dialog already shown and may click its buttons at once. finished then keeps
  // the loop from starting, as its quit() would have come too early to count.
  if (dialogHook_) dialogHook_(*d);
  if (!finished) wait.exec();
  return result;
}

}  // namespace trackel3d::ui
