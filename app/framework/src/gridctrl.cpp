/*
 * Shows a grid model in a scrolling Qt widget and turns keys, mouse and clipboard into calls on
 * it. The model holds the cells, the selection and the edit state, and reports changes through the
 * OnGrid notifications, which repaint, scroll and place the editor. One QLineEdit on the viewport
 * serves whichever cell is being edited, and its keys pass through eventFilter first. Text crosses
 * between Qt and the model's encoding at this border, where GridHolds stops characters that the
 * grid cannot store. CellRect and HitTest share one layout, so painting and clicking agree.
 */
#include <quillary/gridctrl.h>
#include <quillary/qtcodec.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDialog>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "qtext.h"

#include <algorithm>
#include <optional>

namespace {

// Fields left empty or zero keep the application font's value. The height may carry either sign,
// and its size is taken as pixels.
QFont ToQFont(const CQBFontPtr& font) {
  QFont result = QApplication::font();
  if (!font) {
    return result;
  }
  const QBLogFont& lf = font->GetLogFont();
  if (!lf.face.empty()) {
    result.setFamily(quillary::ToQt(lf.face));
  }
  if (lf.height != 0) {
    result.setPixelSize(std::abs(lf.height));
  }
  if (lf.weight > 0) {
    result.setWeight(static_cast<QFont::Weight>(std::clamp(lf.weight, 100, 900)));
  }
  result.setItalic(lf.italic);
  result.setUnderline(lf.underline);
  result.setStrikeOut(lf.strikeOut);
  result.setFixedPitch(lf.fixedPitch);
  return result;
}

QBLogFont ToLogFont(const QFont& font) {
  QBLogFont lf;
  lf.face = quillary::FromQt(font.family());
  // Qt gives -1 as the pixel size of a font set in points, so the measured height stands in for
  // it.
  lf.height = font.pixelSize() > 0 ? font.pixelSize()
                                    : QFontMetrics(font).height();
  lf.weight = font.weight();
  lf.italic = font.italic();
  lf.underline = font.underline();
  lf.strikeOut = font.strikeOut();
  lf.fixedPitch = font.fixedPitch();
  return lf;
}

QColor ToQColor(uint32_t rgb) {
  // Red is in the lowest byte: 0xFF8000 gives red 0, green 0x80 and blue 0xFF.
  return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

int ToVirtualKey(int key) {
  switch (key) {
  case Qt::Key_Return:
  case Qt::Key_Enter: return QB_VK_RETURN;
  case Qt::Key_Tab:
  case Qt::Key_Backtab: return QB_VK_TAB;
  case Qt::Key_Escape: return QB_VK_ESCAPE;
  case Qt::Key_Delete: return QB_VK_DELETE;
  case Qt::Key_Left: return QB_VK_LEFT;
  case Qt::Key_Right: return QB_VK_RIGHT;
  case Qt::Key_Up: return QB_VK_UP;
  case Qt::Key_Down: return QB_VK_DOWN;
  case Qt::Key_Home: return QB_VK_HOME;
  case Qt::Key_End: return QB_VK_END;
  case Qt::Key_PageUp: return QB_VK_PRIOR;
  case Qt::Key_PageDown: return QB_VK_NEXT;
  case Qt::Key_F2: return QB_VK_F2;
  default: return 0;
  }
}

unsigned ToModifiers(Qt::KeyboardModifiers mods, int key = 0) {
  unsigned result = 0;
  // Qt reports Shift+Tab as a key of its own, Backtab. ToVirtualKey makes it a plain Tab, so the
  // shift has to be put back here.
  if ((mods & Qt::ShiftModifier) || key == Qt::Key_Backtab) {
    result |= QB_MOD_SHIFT;
  }
  if (mods & Qt::ControlModifier) {
    result |= QB_MOD_CTRL;
  }
  return result;
}

// Undo and Redo by any of their keys: the desktop's and the class library's (Ctrl+Z and
// Alt+Backspace, Ctrl+Y and Ctrl+Shift+Z) alike; 0 for other keys.
int UndoRedoCommandOf(const QKeyEvent *event) {
  const QKeyCombination key = event->keyCombination();
  if (event->matches(QKeySequence::Undo) ||
      key == QKeyCombination(Qt::ControlModifier, Qt::Key_Z) ||
      key == QKeyCombination(Qt::AltModifier, Qt::Key_Backspace)) {
    return QB_ID_EDIT_UNDO;
  }
  if (event->matches(QKeySequence::Redo) ||
      key == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
      key == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)) {
    return QB_ID_EDIT_REDO;
  }
  return 0;
}

}  // namespace

// Fetching the text may ask the program that holds it, so whether there is any is learned
// once for each change of the clipboard.
class CQBGridCtrl::Clipboard : public CQBClipboard {
public:
  Clipboard() {
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &m_context,
                     [this] { m_hasText.reset(); });
  }
  void SetText(const std::string &text) override {
    // The cached answer is dropped at once and does not wait for the dataChanged signal.
    m_hasText.reset();
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  }
  void Empty() override {
    m_hasText.reset();
    QGuiApplication::clipboard()->clear();
  }
  bool GetText(std::string &text) const override {
    text = QGuiApplication::clipboard()->text().toStdString();
    // Each fetch renews the cached answer as well, so a HasText that follows need not ask again.
    // Empty text counts as none.
    m_hasText = !text.empty();
    return *m_hasText;
  }
  bool HasText() const override {
    if (!m_hasText) {
      std::string text;
      GetText(text);
    }
    return *m_hasText;
  }

private:
  QObject m_context; // ends the connection with the object
  mutable std::optional<bool> m_hasText;
};

class CQBGridCtrl::Metric : public CQBTextMetric {
public:
  // The grid's initialiser list names the metric before the model, so this may only bind the
  // reference and must not call through it.
  explicit Metric(const CQBGridModel &model) : m_model(model) {}
  // The system font, not the grid's.
  int GetWidthOfX() const override {
    return QFontMetrics(QApplication::font()).horizontalAdvance(QLatin1Char('X'));
  }
  int GetTextWidth(const std::string& text, const CQBFontPtr& font) const override {
    const QFont shown = font ? ToQFont(font) : QApplication::font();
    return QFontMetrics(shown).horizontalAdvance(quillary::ToQt(text, m_model));
  }

private:
  const CQBGridModel &m_model;
};

class CQBGridCtrl::FontChooser : public CQBFontChooser {
public:
  explicit FontChooser(QWidget* parent) : m_parent(parent) {}
  // The font is changed only if the user confirms; on cancel the caller's value stays. The colour
  // is not offered.
  bool ChooseFont(QBLogFont& font, uint32_t&, bool fixedPitchOnly) override {
    bool ok = false;
    QFontDialog::FontDialogOptions options;
    if (fixedPitchOnly) {
      options |= QFontDialog::MonospacedFonts;
    }
    const QFont chosen = QFontDialog::getFont(&ok, ToQFont(std::make_shared<CQBFont>(font)),
                                              m_parent, QString(), options);
    if (ok) {
      font = ToLogFont(chosen);
    }
    return ok;
  }

private:
  QWidget* m_parent;
};

CQBGridCtrl::CQBGridCtrl(CQBViewEvents *view, QWidget *parent)
    : QAbstractScrollArea(parent), m_clipboard(std::make_unique<Clipboard>()),
      m_metric(std::make_unique<Metric>(m_model)),
      m_fontChooser(std::make_unique<FontChooser>(this)), m_model(view) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  // The editor is a child of the viewport, so its geometry uses the same coordinates as CellRect.
  m_editor = new QLineEdit(viewport());  // owned by the viewport
  m_editor->setFrame(false);
  m_editor->hide();
  m_editor->installEventFilter(this);
  m_model.SetClipboard(m_clipboard.get());
  m_model.SetTextMetric(m_metric.get());
  m_model.SetFontChooser(m_fontChooser.get());
  m_model.SetEditWindow(m_editor);
  m_model.SetObserver(this);
  // Setup comes after the helpers, the editor and the observer are in place, so whatever it calls
  // on the model finds them.
  m_model.OnSetup();
  UpdateScrollBars();
}

CQBGridCtrl::~CQBGridCtrl() {
  // The viewport and the editor outlive this destructor and go with the base class, so the model
  // and the editor are first cut off from this object.
  m_model.SetObserver(nullptr);
  m_editor->removeEventFilter(this);
}

// ---- model notifications

void CQBGridCtrl::OnGridRedraw() {
  // The ranges come first, because a scroll bar clamps the values that EnsureCurrentVisible sets
  // to its range.
  UpdateScrollBars();
  // Scrolling follows only a move of the current cell. Otherwise each redraw would pull back a
  // user who has scrolled away from it.
  if (m_model.GetCurrentCol() != m_lastCol || m_model.GetCurrentRow() != m_lastRow) {
    m_lastCol = m_model.GetCurrentCol();
    m_lastRow = m_model.GetCurrentRow();
    EnsureCurrentVisible();
  }
  viewport()->update();
  emit changed();
}

void CQBGridCtrl::OnGridEditStarted() {
  // Scrolling has to be finished before the editor is placed, since CellRect depends on the scroll
  // position.
  EnsureCurrentVisible();
  CUGCell cell;
  m_model.GetCellForDisplay(m_model.GetEditCol(), m_model.GetEditRow(), &cell);
  m_editor->setFont(ToQFont(cell.GetFont() ? cell.GetFont() : m_model.GetDefFont()));
  m_editor->setText(quillary::ToQt(m_model.GetEditText(), m_model));
  m_editor->setGeometry(CellRect(m_model.GetEditCol(), m_model.GetEditRow()).adjusted(1, 1, 0, 0));
  m_editor->show();
  m_editor->setFocus();
  // The caret goes to the end with nothing selected, so further typing adds to the text.
  m_editor->end(false);
  emit changed();
}

void CQBGridCtrl::OnGridEditEnded() {
  // Hiding the editor takes its focus away, so this is read first. The grid takes the focus only
  // if the editor had it, not from some other widget.
  const bool hadFocus = m_editor->hasFocus();
  m_editor->hide();
  if (hadFocus) {
    setFocus();
  }
  viewport()->update();
  emit changed();
}

// ---- layout

QRect CQBGridCtrl::CellRect(int column, long row) const {
  const int left = horizontalScrollBar()->value();
  const long top = verticalScrollBar()->value();
  int x = 0;
  int width = m_model.GetSH_Width();
  if (column >= 0) {
    x = m_model.GetSH_Width();
    if (column >= left) {
      for (int c = left; c < column; ++c) {
        x += m_model.GetColWidth(c);
      }
    } else {
      // Columns scrolled off to the left get positions further left. With a heading of 40, columns
      // of 50 and column 2 leftmost, column 4 starts at 140 and column 1 at -10.
      for (int c = column; c < left; ++c) {
        x -= m_model.GetColWidth(c);
      }
    }
    width = m_model.GetColWidth(column);
  }
  int y = 0;
  int height = m_model.GetTH_Height();
  if (row >= 0) {
    // Rows share one height, so no loop is needed: with top row 10, a heading of 25 and rows of
    // 20, row 12 starts at 65.
    y = m_model.GetTH_Height() + static_cast<int>(row - top) * m_model.GetDefRowHeight();
    height = m_model.GetDefRowHeight();
  }
  return QRect(x, y, width, height);
}

CQBGridCtrl::Hit CQBGridCtrl::HitTest(const QPoint& point) const {
  Hit hit;
  const int left = horizontalScrollBar()->value();
  const long top = verticalScrollBar()->value();
  if (point.x() < m_model.GetSH_Width()) {
    hit.column = -1;
  } else {
    int x = m_model.GetSH_Width();
    for (int c = left; c < m_model.GetNumberCols(); ++c) {
      const int w = m_model.GetColWidth(c);
      // Within three pixels of a column's right edge, in the top heading only, a press resizes.
      // The loop goes on past an edge left of the point, so a later edge wins: at x 100, where a
      // column ends and one of width 0 follows, the hidden column is taken, while at x 99 it is
      // the visible one.
      if (std::abs(point.x() - (x + w)) <= 3 && point.y() < m_model.GetTH_Height()) {
        hit.resizeColumn = c;
      }
      if (point.x() < x + w) {
        hit.column = c;
        break;
      }
      x += w;
    }
    if (hit.column < 0) {
      hit.column = -2;  // right of the last column
    }
  }
  if (point.y() < m_model.GetTH_Height()) {
    hit.row = -1;
  } else {
    const long row = top + (point.y() - m_model.GetTH_Height()) / std::max(1, m_model.GetDefRowHeight());
    // Below the last row the result is -2, as it is right of the last column; -1 is kept for the
    // headings.
    hit.row = row < m_model.GetNumberRows() ? row : -2;
  }
  if (hit.row == -1 && hit.column == -1) {
    hit.section = QB_SECTION_CORNER;
  } else if (hit.row == -1) {
    hit.section = QB_SECTION_TOPHEADING;
  } else if (hit.column == -1) {
    hit.section = QB_SECTION_SIDEHEADING;
  } else if (hit.row >= 0 && hit.column >= 0) {
    hit.section = QB_SECTION_GRID;
  }
  return hit;
}

void CQBGridCtrl::UpdateScrollBars() {
  // Scroll bars count in int, so the number of rows is capped.
  const int rows = static_cast<int>(std::min<long>(m_model.GetNumberRows(), 1 << 30));
  const int visibleRows =
      std::max(1, (viewport()->height() - m_model.GetTH_Height()) / std::max(1, m_model.GetDefRowHeight()));
  // The range ends where the last rows fill the view: 100 rows with 20 visible give a highest top
  // row of 80.
  verticalScrollBar()->setRange(0, std::max(0, rows - visibleRows));
  verticalScrollBar()->setPageStep(visibleRows);
  // The horizontal bar counts columns, not pixels, and lets even the last column come to the left
  // edge.
  horizontalScrollBar()->setRange(0, std::max(0, m_model.GetNumberCols() - 1));
  horizontalScrollBar()->setPageStep(1);
}

void CQBGridCtrl::EnsureCurrentVisible() {
  const long row = m_model.GetCurrentRow();
  const int col = m_model.GetCurrentCol();
  const int visibleRows =
      std::max(1, (viewport()->height() - m_model.GetTH_Height()) / std::max(1, m_model.GetDefRowHeight()));
  QScrollBar* v = verticalScrollBar();
  if (row < v->value()) {
    v->setValue(static_cast<int>(row));
  } else if (row >= v->value() + visibleRows) {
    // The row becomes the last one wholly visible: row 30 with 20 visible rows sets the top to 11.
    v->setValue(static_cast<int>(row) - visibleRows + 1);
  }
  QScrollBar* h = horizontalScrollBar();
  if (col < h->value()) {
    h->setValue(col);
  } else {
    // Columns differ in width, so the view moves one column at a time until the right edge fits or
    // the column is leftmost. The scroll range must already reach the column, or the value would
    // stop growing and the loop would not end.
    while (h->value() < col && CellRect(col, 0).right() > viewport()->width()) {
      h->setValue(h->value() + 1);
    }
  }
}

void CQBGridCtrl::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void CQBGridCtrl::scrollContentsBy(int, int) {
  if (m_model.IsEditing()) {
    // The editor does not scroll with the painted cells, so it is moved to its cell's new place by
    // hand.
    m_editor->setGeometry(CellRect(m_model.GetEditCol(), m_model.GetEditRow()).adjusted(1, 1, 0, 0));
  }
  viewport()->update();
}

// ---- painting

void CQBGridCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QPalette& pal = palette();
  const QRect area = viewport()->rect();
  painter.fillRect(area, pal.base());
  const int left = horizontalScrollBar()->value();
  const long top = verticalScrollBar()->value();
  const int cols = m_model.GetNumberCols();
  const long rows = m_model.GetNumberRows();
  const QColor gridLine = pal.color(QPalette::Mid);
  const QFont defFont = ToQFont(m_model.GetDefFont());

  auto drawText = [&](const QRect& rect, const CUGCell& cell, const QRect& clip) {
    if (cell.GetText().empty()) {
      return;
    }
    // Saving and restoring keeps the clip, font and pen of one text from affecting what is painted
    // next.
    painter.save();
    painter.setClipRect(clip);
    painter.setFont(cell.GetFont() ? ToQFont(cell.GetFont()) : defFont);
    painter.setPen(ToQColor(cell.GetTextColor()));
    const uint16_t align = cell.GetAlignment();
    int flags = Qt::AlignVCenter;
    if (align & QB_ALIGNRIGHT) {
      flags |= Qt::AlignRight;
    } else if (align & QB_ALIGNCENTER) {
      flags |= Qt::AlignHCenter;
    } else {
      flags |= Qt::AlignLeft;
    }
    painter.drawText(rect.adjusted(2, 0, -2, 0), flags, quillary::ToQt(cell.GetText(), m_model));
    painter.restore();
  };

  // Cells, each row left to right so text may run on into empty cells to its right.
  for (long row = top; row < rows; ++row) {
    // Only the vertical position is used, so any column would serve here.
    const QRect rowRect = CellRect(left, row);
    if (rowRect.top() > area.bottom()) {
      break;
    }
    for (int col = left; col < cols; ++col) {
      const QRect rect = CellRect(col, row);
      if (rect.left() > area.right()) {
        break;
      }
      CUGCell cell;
      m_model.GetCellForDisplay(col, row, &cell);
      // The current cell keeps its own background inside a selection; the frame drawn at the end
      // marks it instead.
      if (m_model.IsSelected(col, row) && (col != m_model.GetCurrentCol() || row != m_model.GetCurrentRow())) {
        painter.fillRect(rect, pal.highlight().color().lighter(170));
      } else if (cell.HasBackColor()) {
        painter.fillRect(rect, ToQColor(cell.GetBackColor()));
      }
      painter.setPen(gridLine);
      painter.drawLine(rect.topRight(), rect.bottomRight());
      painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    }
    // Text gets a second pass over the row. Drawn together with the backgrounds, text running on
    // to the right would be covered by the fill of the next cell.
    for (int col = left; col < cols; ++col) {
      const QRect rect = CellRect(col, row);
      if (rect.left() > area.right()) {
        break;
      }
      CUGCell cell;
      m_model.GetCellForDisplay(col, row, &cell);
      QRect clip = rect;
      const uint16_t align = cell.GetAlignment();
      // Only left-aligned text runs on, and only as far as the first cell that has text.
      if (m_model.IsRunOn() && !(align & (QB_ALIGNRIGHT | QB_ALIGNCENTER))) {
        for (int next = col + 1; next < cols && m_model.QuickGetText(next, row).empty(); ++next) {
          clip = clip.united(CellRect(next, row));
        }
      }
      drawText(rect.united(clip), cell, clip.intersected(area));
    }
  }

  // Headings.
  const QColor face = pal.color(QPalette::Button);
  // Headings are painted after the cells, and their alignment is always centred, whatever the cell
  // asks for.
  for (int col = left; col < cols; ++col) {
    const QRect rect = CellRect(col, -1);
    if (rect.left() > area.right()) {
      break;
    }
    painter.fillRect(rect, face);
    painter.setPen(gridLine);
    // With a one-pixel pen drawRect covers one pixel more to the right and below, so the rectangle
    // is made smaller to stay inside the cell.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    CUGCell cell;
    m_model.GetCell(col, -1, &cell);
    cell.SetAlignment(QB_ALIGNCENTER);
    if (!cell.GetFont()) {
      cell.SetFont(m_model.GetHeadingDefault().GetFont());
    }
    drawText(rect, cell, rect);
  }
  for (long row = top; row < rows; ++row) {
    const QRect rect = CellRect(-1, row);
    if (rect.top() > area.bottom()) {
      break;
    }
    painter.fillRect(rect, face);
    painter.setPen(gridLine);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    CUGCell cell;
    m_model.GetCell(-1, row, &cell);
    cell.SetAlignment(QB_ALIGNCENTER);
    if (!cell.GetFont()) {
      cell.SetFont(m_model.GetHeadingDefault().GetFont());
    }
    drawText(rect, cell, rect);
  }
  const QRect corner = CellRect(-1, -1);
  painter.fillRect(corner, face);
  painter.setPen(gridLine);
  painter.drawRect(corner.adjusted(0, 0, -1, -1));

  if (m_model.HasCurrentCell()) {
    QPen pen(pal.color(QPalette::Text));
    pen.setWidth(2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen is two pixels wide, and the inset keeps the frame within the cell.
    painter.drawRect(CellRect(m_model.GetCurrentCol(), m_model.GetCurrentRow()).adjusted(1, 1, -1, -1));
  }
}

// ---- input

bool CQBGridCtrl::event(QEvent* event) {
  // Tab belongs to the grid, not to focus chaining.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      // QWidget would use these keys to move the focus before keyPressEvent saw them.
      keyPressEvent(key);
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void CQBGridCtrl::keyPressEvent(QKeyEvent* event) {
  const int col = m_model.GetCurrentCol();
  const long row = m_model.GetCurrentRow();
  struct Shortcut {
    QKeySequence::StandardKey key;
    int command;
  };
  static const Shortcut kShortcuts[] = {
      {QKeySequence::Cut, QB_ID_EDIT_CUT},
      {QKeySequence::Copy, QB_ID_EDIT_COPY},
      {QKeySequence::Paste, QB_ID_EDIT_PASTE},
      {QKeySequence::SelectAll, QB_ID_EDIT_SELECT_ALL},
  };
  // Commands are tried before plain keys, since Ctrl+Z and its like would otherwise be looked at
  // as movement or typing.
  if (const int command = UndoRedoCommandOf(event)) {
    m_model.OnMenuCommand(col, row, QB_SECTION_GRID, command);
    event->accept();
    return;
  }
  for (const Shortcut& s : kShortcuts) {
    if (event->matches(s.key)) {
      m_model.OnMenuCommand(col, row, QB_SECTION_GRID, s.command);
      event->accept();
      return;
    }
  }
  const int vk = ToVirtualKey(event->key());
  // Escape means nothing to a grid that is not editing, so it falls through to the base class and
  // can reach the parent, such as a dialog.
  if (vk != 0 && vk != QB_VK_ESCAPE) {
    m_model.KeyDown(vk, ToModifiers(event->modifiers(), event->key()));
    event->accept();
    return;
  }
  const QString text = event->text();
  if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier)) {
    event->accept();
    // A character that the grid's encoding cannot hold is swallowed, and no edit starts.
    if (!quillary::GridHolds(m_model, text)) {
      return;
    }
    const std::string bytes = quillary::FromQt(text, m_model);
    // The model takes a single byte, which for a longer character is only its first one.
    m_model.CharDown(static_cast<unsigned char>(bytes.front()), ToModifiers(event->modifiers()));
    // A character of more than one byte starts the edit whole.
    if (bytes.size() > 1 && m_model.IsEditing() && m_model.GetEditText() == bytes.substr(0, 1)) {
      m_editor->setText(text);
    }
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

// True means that no edit is left open. False means that the text cannot be stored or the model
// refused it, and the callers then leave the edit and the current cell where they are.
bool CQBGridCtrl::CommitEdit() {
  if (!m_model.IsEditing()) {
    return true;
  }
  // What came into the editor past the typing check (pasted there) is not changed to fit.
  if (!quillary::GridHolds(m_model, m_editor->text())) {
    return false;
  }
  return m_model.FinishEdit(quillary::FromQt(m_editor->text(), m_model), false);
}

// True means the key is used up; false lets the line edit handle it, as with Left and Right, which
// move the caret.
bool CQBGridCtrl::HandleEditorKey(QKeyEvent* event) {
  switch (event->key()) {
  case Qt::Key_Escape:
    // The true at the end gives the edit up, where CommitEdit passes false to keep it.
    m_model.FinishEdit(quillary::FromQt(m_editor->text(), m_model), true);
    return true;
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_Tab:
  case Qt::Key_Backtab:
  case Qt::Key_Up:
  case Qt::Key_Down:
    // The key moves the current cell only after a successful commit. After a refusal it is still
    // swallowed, so the user stays in the editor.
    if (CommitEdit()) {
      m_model.KeyDown(ToVirtualKey(event->key()), ToModifiers(event->modifiers(), event->key()));
    }
    return true;
  default:
    break;
  }
  if (const int command = UndoRedoCommandOf(event)) {
    m_model.OnMenuCommand(m_model.GetCurrentCol(), m_model.GetCurrentRow(), QB_SECTION_GRID,
                          command);
    return true;
  }
  const QString text = event->text();
  if (!text.isEmpty() && text.at(0).isPrint()) {
    if (!quillary::GridHolds(m_model, text)) {
      return true;
    }
    // The view sees a byte, or the code point of a character of more bytes.
    const std::string bytes = quillary::FromQt(text, m_model);
    const bool single = bytes.size() == 1;
    int key = single ? static_cast<unsigned char>(bytes.front())
                     : static_cast<int>(text.toUcs4().value(0));
    const int original = key;
    // The view may refuse a key or change it through the pointer. An unchanged key goes on to the
    // line edit, which inserts it itself.
    if (m_model.EditVerify(&key) == 0) {
      return true;  // the view refused the key
    }
    if (key != original) {
      const char32_t code = static_cast<char32_t>(key);
      // A changed key is read back in the form it was handed out, as a byte or as a code point.
      m_editor->insert(single ? quillary::ToQt(std::string(1, static_cast<char>(key)), m_model)
                              : QString::fromUcs4(&code, 1));
      return true;
    }
  }
  return false;
}

bool CQBGridCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_editor && event->type() == QEvent::KeyPress) {
    return HandleEditorKey(static_cast<QKeyEvent*>(event));
  }
  // Input methods commit text without key presses, so the check of what the grid can hold is
  // repeated for them.
  if (watched == m_editor && event->type() == QEvent::InputMethod &&
      !quillary::GridHolds(m_model, static_cast<QInputMethodEvent *>(event)->commitString())) {
    return true;
  }
  if (watched == m_editor && event->type() == QEvent::ShortcutOverride) {
    // The grid's undo and redo, not the edit line's own.
    if (UndoRedoCommandOf(static_cast<QKeyEvent *>(event)) != 0) {
      // Accepting the override makes Qt send the key as an ordinary press, which then reaches
      // HandleEditorKey.
      event->accept();
      return true;
    }
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

void CQBGridCtrl::mousePressEvent(QMouseEvent* event) {
  setFocus();
  // Any mouse button closes the edit first, and a refused commit drops the press. Hit testing
  // waits until after it, since the commit may change the layout.
  if (!CommitEdit()) {
    return;
  }
  const QPoint pos = event->position().toPoint();
  const Hit hit = HitTest(pos);
  if (event->button() != Qt::LeftButton) {
    return;
  }
  // Resizing is looked at before the sections, because its handles lie within the top heading.
  if (hit.resizeColumn >= 0) {
    m_resizing = hit.resizeColumn;
    m_resizeStartX = pos.x();
    m_resizeStartWidth = m_model.GetColWidth(hit.resizeColumn);
    return;
  }
  const QRect rect = CellRect(hit.column, hit.row);
  const QBRect r{rect.left(), rect.top(), rect.right(), rect.bottom()};
  const QBPoint p{pos.x(), pos.y()};
  const unsigned mods = ToModifiers(event->modifiers());
  if (hit.section == QB_SECTION_GRID) {
    m_model.LButtonDown(hit.column, hit.row, mods, r, p);
    // Only a press on a cell starts a drag, so moving in from a heading selects nothing.
    m_dragging = true;
  } else if (hit.section == QB_SECTION_SIDEHEADING) {
    m_model.SideHeadingLButton(hit.row, 1, mods, r, p);
  }
}

void CQBGridCtrl::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (m_resizing >= 0) {
    // The width is worked out from the start of the drag, not step by step. A column of 60 pressed
    // at x 200 is 30 wide at 170 and stays at 0 from 140 on.
    m_model.UserSizedColumn(m_resizing, std::max(0, m_resizeStartWidth + pos.x() - m_resizeStartX));
    return;
  }
  const Hit hit = HitTest(pos);
  // Mouse tracking is on, so the cursor shows the resize handle even with no button down.
  viewport()->setCursor(hit.resizeColumn >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
  if (m_dragging && (event->buttons() & Qt::LeftButton) && hit.section == QB_SECTION_GRID) {
    m_model.DragTo(hit.column, hit.row);
  }
}

void CQBGridCtrl::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (m_resizing >= 0) {
    m_resizing = -1;
    // The end of a resize is not passed to the model as a click.
    return;
  }
  const Hit hit = HitTest(pos);
  if (m_dragging && hit.section == QB_SECTION_GRID) {
    const QRect rect = CellRect(hit.column, hit.row);
    m_model.LButtonUp(hit.column, hit.row, {rect.left(), rect.top(), rect.right(), rect.bottom()},
                      {pos.x(), pos.y()});
  } else if (hit.section == QB_SECTION_SIDEHEADING) {
    const QRect rect = CellRect(-1, hit.row);
    m_model.SideHeadingLButton(hit.row, 0, ToModifiers(event->modifiers()),
                               {rect.left(), rect.top(), rect.right(), rect.bottom()},
                               {pos.x(), pos.y()});
  }
  // A release outside the cells sends no LButtonUp but still ends the drag.
  m_dragging = false;
}

// Qt sends this in place of the second press, so the second click starts no drag.
void CQBGridCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  const Hit hit = HitTest(event->position().toPoint());
  if (hit.section == QB_SECTION_GRID) {
    m_model.LDblClick(hit.column, hit.row);
  }
}

void CQBGridCtrl::contextMenuEvent(QContextMenuEvent* event) {
  const QPoint pos = viewport()->mapFrom(this, event->pos());
  const Hit hit = HitTest(pos);
  // The items depend on the cell under the pointer, and the same hit goes along with the chosen
  // command, so both refer to one place.
  const auto items = m_model.PopupMenuAt(hit.column, hit.row, hit.section);
  if (items.empty()) {
    return;
  }
  QMenu menu(this);
  for (const QBMenuItem& item : items) {
    QAction *action = menu.addAction(quillary::ToQt(item.text));
    action->setData(item.id);
    action->setEnabled(item.enabled);
  }
  // exec waits for the user and gives null when the menu is dismissed, in which case no command
  // runs.
  if (QAction* chosen = menu.exec(event->globalPos())) {
    m_model.OnMenuCommand(hit.column, hit.row, hit.section, chosen->data().toInt());
  }
}
