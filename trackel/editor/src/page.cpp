// The page machinery shared by the editor's pages.

#include "page.h"

#include <cmath>

#include "dialogs.h"

namespace trackel3d {

namespace {

// Bounds the cell search: every flag value the pages use leaves a cell of the
// row editable, but a search must never run forever on one that does not.
int SearchBound(const Tk3dView& view) { return 4 * (view.rows.Count() + 2) * (view.columnCount + 2) + 16; }

// The last row is the empty one kept for typing. Typing or an edit request there appends a new one
// first, and DeleteRows stops short of it.
bool IsTrailing(const Tk3dView& view, int row) { return row == view.rows.Count() - 1; }

}  // namespace

// ---- Page: defaults and what does not depend on the row record.

CellDrawing Page::DrawCell(const Tk3dView& view, int row, int column) const {
  (void)view;
  (void)row;
  (void)column;
  return {};
}
void Page::Click(Tk3dView&, int, int, unsigned) const {}
void Page::CurrentCellMoved(Tk3dView&, int, int) const {}
void Page::Key(Tk3dView&, int, int, int) const {}
void Page::EditRequest(Tk3dView&, int, int, bool) const {}
void Page::NextCell(Tk3dView&, int, int) const {}
void Page::EditEnded(Tk3dView&, int, int, int) const {}
void Page::Commit(Tk3dView&, int, int, std::string_view) const {}

// The meaning of n.word depends on the code: click flags, a key or an edit's end kind. Only a draw
// request writes back into the notification.
void Page::GridCommand(Tk3dView& view, GridNotification& n) const {
  switch (n.code) {
    case kGridDrawCell:
      n.drawing = DrawCell(view, n.row, n.column);
      n.text = n.drawing.text;
      break;
    case kGridClick: Click(view, n.row, n.column, static_cast<unsigned>(n.word)); break;
    case kGridCellMoved: CurrentCellMoved(view, n.row, n.column); break;
    case kGridKey: Key(view, n.row, n.column, n.word); break;
    case kGridEditRequest: EditRequest(view, n.row, n.column, false); break;
    case kGridEditRequestEmpty: EditRequest(view, n.row, n.column, true); break;
    case kGridNextCell: NextCell(view, n.row, n.column); break;
    case kGridEditEnded: EditEnded(view, n.row, n.column, n.word); break;
    case kGridCommit: Commit(view, n.row, n.column, n.text); break;
    default: break;
  }
}
HeadingDrawing Page::TopHeading(const Tk3dView&, int, int) const { return {}; }
HeadingDrawing Page::SideHeading(const Tk3dView& view, int row) const { return tk3d_RowNumberHeading(view, row); }
void Page::SelectAll(Tk3dView&, bool) const {}
void Page::ClearRows(Tk3dView&) const {}
void Page::DeleteRows(Tk3dView&) const {}
void Page::InsertRow(Tk3dView&) const {}
void Page::FindSegment(UiServices&, Tk3dView&) const {}
int Page::Undo(Tk3dView&) const { return 0; }

bool Page::Editable(const Tk3dView& view, int row, int column) const {
  return row >= 0 && row < view.rows.Count() && column >= 0 && column < view.columnCount;
}

// Works on copies of row and column, so a failed search leaves the caller's cell alone. Editable
// is virtual, so a page's per-cell flags take part in the search.
bool Page::FindCell(const Tk3dView& view, int direction, int& row, int& column) const {
  int r = row;
  int c = column;
  for (int step = SearchBound(view); step > 0; --step) {
    if (direction == kFindNext) {
      // Past the last column the search goes on at column 0 of the next row, and after the last
      // row at row 0: with 3 rows of 5 columns, (2,5) continues at (0,0).
      if (c >= view.columnCount) {
        c = 0;
        r = r + 1 >= view.rows.Count() ? 0 : r + 1;
        continue;
      }
      if (Editable(view, r, c)) break;
      ++c;
      continue;
    }
    // Up and down move the row, left and right the column; past either end
    // the search steps back and turns round.
    const bool vertical = direction == kFindUp || direction == kFindDown;
    const int delta = direction == kFindUp || direction == kFindLeft ? -1 : 1;
    int& at = vertical ? r : c;
    const int end = vertical ? view.rows.Count() : view.columnCount;
    // Searching right from column 5 of 5 steps back to 4 and turns left, so a move off the edge
    // ends on the last editable cell of that row. A row with no editable cell bounces between its
    // ends until the step bound runs out.
    if (delta < 0 ? at < 0 : at >= end) {
      at -= delta;
      direction = vertical ? (delta < 0 ? kFindDown : kFindUp) : (delta < 0 ? kFindRight : kFindLeft);
      continue;
    }
    if (Editable(view, r, c)) break;
    at += delta;
  }
  // The loop ends either on a hit or on the exhausted bound, and this test tells the two apart.
  if (!Editable(view, r, c)) return false;
  row = r;
  column = c;
  return true;
}

// Kind 1 runs on into the next row, 3 searches left, and other values search right. The given cell
// is itself a candidate, so callers pass the neighbour they want tried first. The view is updated
// before the grid is told.
void Page::MoveCell(Tk3dView& view, int row, int column, int kind) const {
  const int direction = kind == 1 ? kFindNext : kind == 3 ? kFindLeft : kFindRight;
  if (!FindCell(view, direction, row, column)) return;
  view.currentRow = row;
  view.currentColumn = column;
  if (view.grid) view.grid->SetCurrentCell(row, column);
}

HeadingDrawing tk3d_RowNumberHeading(const Tk3dView& view, int row) {
  HeadingDrawing heading;
  heading.text = std::to_string(row + 1);
  heading.alignment = 0;
  heading.current = row == view.currentRow;
  return heading;
}

// ---- GridPage: the shared machinery.

template <class R>
void GridPage<R>::PushUndo(int kind, int tag, int row, int column, const R& copy, RowList& undo) {
  // The record carries the whole row, not just one cell, and is stored as raw bytes; Undo compares
  // the stored size with this type before copying it back. A column of -1 stands for an operation
  // on the whole row.
  UndoRecord<R> record;
  record.kind = kind;
  record.tag = tag;
  record.row = row;
  record.column = column;
  record.copy = copy;
  // The newest record goes in before the cursor, which never runs off a list
  // that holds records.
  if (undo.Count() > 0 && !undo.HasCursor()) undo.Next();
  undo.Insert(1, sizeof record, &record);
}

// Adds a row with every column editable. Undo recording and the grid's row count are left to the
// caller, since not every append is treated as a change.
template <class R>
void GridPage<R>::AppendBlank(Tk3dView& view, int tag) const {
  R blank = BlankRow();
  blank.flags = static_cast<uint16_t>(AllColumns());
  view.rows.Append(tag, sizeof blank, &blank);
}

template <class R>
void GridPage<R>::Modified(Tk3dView& view) const {
  if (view.locals) view.locals->modified = 1;
}

// Appends without emptying the list first. The row gets tag 0, which Commit raises to 1 when a
// cell is first stored.
template <class R>
void GridPage<R>::Reset(Tk3dView& view) const {
  R blank = BlankRow();
  blank.flags = static_cast<uint16_t>(ResetFlags());
  view.rows.Append(0, sizeof blank, &blank);
}

template <class R>
bool GridPage<R>::Editable(const Tk3dView& view, int row, int column) const {
  // The range check must come first: it keeps the shift below from going negative.
  if (!Page::Editable(view, row, column)) return false;
  if (!PerCellEditing()) return true;
  R record;
  if (!ReadRecordAt(view.rows, row, record)) return false;
  // Column 0 has the highest of the column bits: with 5 columns, column 0 is bit 4 and column 4 is
  // bit 0.
  return (record.flags & (1u << (view.columnCount - 1 - column))) != 0;
}

template <class R>
CellDrawing GridPage<R>::DrawCell(const Tk3dView& view, int row, int column) const {
  CellDrawing cell;
  R record;
  if (!ReadRecordAt(view.rows, row, record)) return cell;
  // With a grid attached its own current cell decides the highlight, as the view's copy may lag
  // behind while a move is being handled.
  const int currentRow = view.grid ? view.grid->CurrentRow() : view.currentRow;
  const int currentColumn = view.grid ? view.grid->CurrentColumn() : view.currentColumn;
  cell.colours = tk3d_CellColours(record.flags, row, column, currentRow, currentColumn);
  cell.alignment = LeftAligned(column) ? 0 : 2;
  // A cell closed to editing is greyed and returned without text, even if the record holds a value
  // for it.
  if (PerCellEditing() && !Editable(view, row, column)) {
    cell.colours.background = SysColour::ScrollBar;
    return cell;
  }
  cell.text = CellText(view, record, column);
  return cell;
}

template <class R>
HeadingDrawing GridPage<R>::TopHeading(const Tk3dView& view, int column, int mode) const {
  HeadingDrawing heading;
  heading.text = Heading(column, mode);
  heading.current = column == view.currentColumn;
  return heading;
}

// Updates the selection in all rows, then moves the current cell. Ctrl is tested before Shift, so
// with both held the click acts as a Ctrl click.
template <class R>
void GridPage<R>::Click(Tk3dView& view, int row, int column, unsigned flags) const {
  if (view.inClick) return;
  view.inClick = true;
  // Taken before CurrentCellMoved changes it, because Ctrl and Shift both work from the cell that
  // was current before the click.
  const int current = view.currentRow;
  int index = 0;
  for (RowList::Node* node = view.rows.Head(); node; node = node->next.get(), ++index) {
    R record;
    if (!ReadRecord(node, record)) continue;
    if (flags & kClickCtrl) {
      // Ctrl only adds: the clicked and the previously current row become selected, the others
      // keep their state, and a second click does not deselect.
      if (index == row || index == current) record.flags |= kSelected;
    } else if (flags & kClickShift) {
      // The range works both ways and includes its ends: with row 5 current, a Shift click on row
      // 2 selects rows 2 to 5 and deselects the rest.
      const bool inside = (index >= current && index <= row) || (index >= row && index <= current);
      record.flags = static_cast<uint16_t>(inside ? record.flags | kSelected : record.flags & ~kSelected);
    } else {
      record.flags &= static_cast<uint16_t>(~kSelected);
    }
    WriteRecord(node, record);
  }
  if (view.grid) view.grid->Redraw();
  CurrentCellMoved(view, row, column);
  view.inClick = false;
}

// Accepts an editable target as it is; otherwise looks for another cell in the direction of
// travel. If none is found, the view keeps its old cell.
template <class R>
void GridPage<R>::CurrentCellMoved(Tk3dView& view, int row, int column) const {
  // SetCurrentCell below runs before the view's fields are updated, so a move notification raised
  // by it must not start a second search.
  if (view.inCellMove) return;
  view.inCellMove = true;
  if (Editable(view, row, column)) {
    view.currentRow = row;
    view.currentColumn = column;
  } else if (row != view.currentRow || column != view.currentColumn) {
    // A row change outweighs a column change: going from (2,1) to a closed cell (3,4) searches
    // down column 4 from row 3.
    const int direction = row > view.currentRow   ? kFindDown
                          : row < view.currentRow ? kFindUp
                          : column > view.currentColumn ? kFindRight
                                                        : kFindLeft;
    if (FindCell(view, direction, row, column)) {
      if (view.grid) view.grid->SetCurrentCell(row, column);
      view.currentRow = row;
      view.currentColumn = column;
    }
  }
  view.inCellMove = false;
}

// Negative keys are virtual-key codes and positive ones typed characters. End searches left from
// the last column and Home right from the first, so both land on an editable cell even when the
// outermost one is closed.
template <class R>
void GridPage<R>::Key(Tk3dView& view, int row, int column, int key) const {
  (void)column;
  if (key == -kKeyEnd) {
    MoveCell(view, row, view.columnCount - 1, 3);
  } else if (key == -kKeyHome) {
    MoveCell(view, row, 0, 0);
  } else if (key == -kKeyInsert) {
    if (view.grid) view.grid->PostCommand(1);
  } else if (key == -kKeyDelete) {
    if (view.grid) view.grid->StartEdit(row, column, {});
    Modified(view);
  } else if (key > 0 && tk3d_IsEditChar(key)) {
    // Typing into the last row first adds a new empty one below it, so the list still ends in a
    // free row once the text is stored. The append is recorded here; the change to the typed row
    // is recorded by Commit.
    if (IsTrailing(view, row)) {
      AppendBlank(view, 1);
      const int added = view.rows.Count() - 1;
      PushUndo(kUndoInserted, 1, added, -1, BlankRow(), view.undo);
      Modified(view);
      if (view.grid) {
        view.grid->SetRowCount(view.rows.Count());
        view.grid->ShowRow(view.rows.Count());
      }
    }
    // The edit opens with the typed character as its text, not with the cell's old content.
    if (view.grid) view.grid->StartEdit(row, column, std::string(1, static_cast<char>(key)));
  }
}

// Opens an edit on the cell, empty or with its present text. The record is read before anything is
// appended, so an unreadable row changes nothing.
template <class R>
void GridPage<R>::EditRequest(Tk3dView& view, int row, int column, bool empty) const {
  R record;
  if (!ReadRecordAt(view.rows, row, record)) return;
  if (IsTrailing(view, row)) {
    AppendBlank(view, 1);
    // Merely opening a filled edit on the last row neither marks the data modified nor leaves an
    // undo record, unless the page asks for that.
    if (empty || RecordsRequestedAppend()) {
      PushUndo(kUndoInserted, 1, view.rows.Count() - 1, -1, BlankRow(), view.undo);
      Modified(view);
    }
    if (view.grid) {
      view.grid->SetRowCount(view.rows.Count());
      view.grid->ShowRow(view.rows.Count());
    }
  }
  if (empty) {
    // Pushed after the record of the appended row, so undo restores the cell's row first and
    // removes the added row afterwards.
    PushUndo(kUndoChanged, view.rows.NodeAt(row)->tag, row, column, record, view.undo);
    Modified(view);
    if (view.grid) view.grid->StartEdit(row, column, {});
  } else if (view.grid) {
    view.grid->StartEdit(row, column, CellText(view, record, column));
  }
}

template <class R>
void GridPage<R>::NextCell(Tk3dView& view, int row, int column) const {
  MoveCell(view, row, column + 1, 1);
}

// Next may run on into the following row, while Right and Left stay in theirs. Up, Down and the
// page keys are posted to the grid as ordinary key presses, so the grid carries out those moves.
template <class R>
void GridPage<R>::EditEnded(Tk3dView& view, int row, int column, int endKind) const {
  if (view.grid) view.grid->EndEdit();
  switch (endKind) {
    case kEditEndNext: MoveCell(view, row, column + 1, 1); break;
    case kEditEndRight: MoveCell(view, row, column + 1, 2); break;
    case kEditEndLeft: MoveCell(view, row, column - 1, 3); break;
    case kEditEndUp: if (view.grid) view.grid->PostKey(kKeyUp); break;
    case kEditEndDown: if (view.grid) view.grid->PostKey(kKeyDown); break;
    case kEditEndPageUp: if (view.grid) view.grid->PostKey(kKeyPageUp); break;
    case kEditEndPageDown: if (view.grid) view.grid->PostKey(kKeyPageDown); break;
    // Used up by the next Commit, which clears the flag and returns before it touches the row or
    // the undo list.
    case kEditEndCancelled: view.editCancelled = true; break;
    default: break;
  }
}

// Stores the edit's text in the row, in a fixed order: the old record goes to the undo list, then
// the cell is changed, then the row is written back.
template <class R>
void GridPage<R>::Commit(Tk3dView& view, int row, int column, std::string_view text) const {
  if (view.editCancelled) {
    view.editCancelled = false;
    return;
  }
  RowList::Node* node = view.rows.NodeAt(row);
  R record;
  if (!ReadRecord(node, record) || column < 0 || column >= view.columnCount) return;
  // The text is cut to kRowTextSize - 1 characters before any trimming, so blanks count towards
  // the limit.
  std::string value(text.substr(0, kRowTextSize - 1));
  if (TrimsCommit()) tk3d_Trim(value);
  // Must precede StoreCell and the tag change below, so that undo brings back both the old
  // contents and a tag of 0.
  PushUndo(kUndoChanged, node->tag, row, column, record, view.undo);
  StoreCell(view, record, column, value);
  WriteRecord(node, record);
  if (node->tag == 0) node->tag = 1;
  Modified(view);
  // An edit that reached the trailing row without a row added after it (the
  // Delete key's) still leaves an empty row to type into.
  if (IsTrailing(view, row)) {
    AppendBlank(view, 1);
    PushUndo(kUndoInserted, 1, view.rows.Count() - 1, -1, BlankRow(), view.undo);
    if (view.grid) view.grid->SetRowCount(view.rows.Count());
  }
  if (view.grid) view.grid->Redraw();
}

template <class R>
void GridPage<R>::SelectAll(Tk3dView& view, bool on) const {
  for (RowList::Node* node = view.rows.Head(); node; node = node->next.get()) {
    R record;
    if (!ReadRecord(node, record)) continue;
    // With per-cell editing the flags also say which cells are open, so only the selection bit may
    // change. Other pages have their flags rebuilt with all columns open.
    if (PerCellEditing())
      record.flags = static_cast<uint16_t>(on ? record.flags | kSelected : record.flags & ~kSelected);
    else
      record.flags = static_cast<uint16_t>(AllColumns() | (on ? kSelected : 0));
    WriteRecord(node, record);
  }
  if (view.grid) view.grid->Redraw();
}

// Blanks the selected rows and also the current one, selected or not, without removing any. Each
// row gets its own undo record, so clearing three rows takes three undo steps.
template <class R>
void GridPage<R>::ClearRows(Tk3dView& view) const {
  int index = 0;
  for (RowList::Node* node = view.rows.Head(); node; node = node->next.get(), ++index) {
    R record;
    if (!ReadRecord(node, record)) continue;
    if (!(record.flags & kSelected) && index != view.currentRow) continue;
    PushUndo(kUndoChanged, node->tag, index, -1, record, view.undo);
    R blank = BlankRow();
    blank.flags = static_cast<uint16_t>(ClearFlags(index));
    WriteRecord(node, blank);
    Modified(view);
  }
  if (view.grid) view.grid->Redraw();
}

template <class R>
void GridPage<R>::DeleteRows(Tk3dView& view) const {
  bool firstGone = false;
  // Starting at Count() - 2 spares the last row. Going backwards keeps the remaining indexes valid
  // and lets undo reinsert in rising order: after deleting rows 3 and 1, undo puts back 1, then 3,
  // each at its old place.
  for (int index = view.rows.Count() - 2; index >= 0; --index) {
    const RowList::Node* node = view.rows.NodeAt(index);
    R record;
    if (!ReadRecord(node, record)) continue;
    if (!(record.flags & kSelected) && index != view.currentRow) continue;
    PushUndo(kUndoDeleted, node->tag, index, -1, record, view.undo);
    view.rows.GoTo(index);
    view.rows.Delete();
    if (index == 0) firstGone = true;
    Modified(view);
    if (view.grid) view.grid->SetRowCount(view.rows.Count());
  }
  // Row 0 is the last one the loop reaches, so the head found here is the final first row and the
  // first-row rule is applied once.
  if (firstGone) {
    RowList::Node* first = view.rows.Head();
    R record;
    if (ReadRecord(first, record)) {
      BecameFirst(record);
      WriteRecord(first, record);
    }
  }
  if (view.grid) view.grid->Redraw();
}

// Puts a blank row before the current one, whose index then refers to the blank. If the position
// or the insert fails, neither the undo list nor the modified mark is touched.
template <class R>
void GridPage<R>::InsertRow(Tk3dView& view) const {
  const int at = view.currentRow;
  if (!view.rows.GoTo(at)) return;
  R blank = BlankRow();
  blank.flags = static_cast<uint16_t>(AllColumns());
  if (!view.rows.Insert(1, sizeof blank, &blank)) return;
  // The old first row now stands at index 1 and must follow the rules of an ordinary row.
  if (at == 0) {
    RowList::Node* moved = view.rows.NodeAt(1);
    R record;
    if (ReadRecord(moved, record)) {
      PushedDownFromFirst(record, false);
      WriteRecord(moved, record);
    }
  }
  PushUndo(kUndoInserted, 1, at, -1, blank, view.undo);
  Modified(view);
  if (view.grid) {
    view.grid->SetRowCount(view.rows.Count());
    view.grid->Redraw();
  }
}

// A cancelled dialog leaves the selection and the current row alone. If no row matches, the
// selection is still cleared but the current row stays.
template <class R>
void GridPage<R>::FindSegment(UiServices& ui, Tk3dView& view) const {
  if (!view.locals) return;
  FindSegmentDialog dialog(*view.locals);
  if (!ui.RunDialog(dialog)) return;
  SelectAll(view, false);
  const double station = view.locals->findStation;
  int index = 0;
  for (const RowList::Node* node = view.rows.Head(); node; node = node->next.get(), ++index) {
    R record;
    if (!ReadRecord(node, record)) continue;
    const double at = FindStation(record);
    // Takes the first row less than 0.99 away, not the nearest: a search for 100 stops at a row
    // with 99.5 even if 100 follows. Rows without a station are skipped.
    if (!IsUnset(at) && std::fabs(at - station) < 0.99) {
      view.currentRow = index;
      if (view.grid) view.grid->SetCurrentCell(index, view.currentColumn);
      break;
    }
  }
}

// Reverts the one record at the undo list's cursor and removes it. It works on the lists only and
// does not tell the grid about a changed row count.
template <class R>
int GridPage<R>::Undo(Tk3dView& view) const {
  if (view.undo.Count() == 0) return 0;
  if (!view.undo.HasCursor()) view.undo.Next();
  int tag = 0;
  int size = 0;
  const void* data = nullptr;
  view.undo.GetCurrent(&tag, &size, &data);
  UndoRecord<R> record;
  // A record of another size cannot be read as this page's row, so it is dropped unapplied and the
  // answer is 0.
  if (size != static_cast<int>(sizeof record) || !data) {
    view.undo.Delete();
    return 0;
  }
  std::memcpy(&record, data, sizeof record);
  RowList& rows = view.rows;
  switch (record.kind) {
    case kUndoChanged:
      // Puts back the whole row with its flags and tag, so the selection returns to its earlier
      // state as well.
      if (rows.GoTo(record.row)) rows.Replace(record.tag, sizeof record.copy, &record.copy);
      break;
    case kUndoDeleted:
      // An index at or past the end has no row to insert before, so the row is appended.
      if (record.row >= rows.Count()) {
        rows.Append(record.tag, sizeof record.copy, &record.copy);
      } else {
        rows.GoTo(record.row);
        rows.Insert(record.tag, sizeof record.copy, &record.copy);
        // Restoring row 0 pushes the present first row to index 1; `true` tells the page that an
        // undo did it, not an insert.
        if (record.row == 0) {
          RowList::Node* moved = rows.NodeAt(1);
          R row;
          if (ReadRecord(moved, row)) {
            PushedDownFromFirst(row, true);
            WriteRecord(moved, row);
          }
        }
      }
      break;
    case kUndoInserted:
      // The trailing row stays: a list never loses its last row.
      if (rows.Count() > 1 && rows.GoTo(record.row)) {
        rows.Delete();
        if (record.row == 0) {
          RowList::Node* first = rows.Head();
          R row;
          if (ReadRecord(first, row)) {
            BecameFirst(row);
            WriteRecord(first, row);
          }
        }
      }
      break;
    default:
      break;
  }
  // Reached for each kind, so a record whose row could not be found is used up too and does not
  // block the older ones.
  view.undo.Delete();
  if (view.locals) view.locals->modified = 1;
  return 1;
}

// The template bodies are in this source file, so other files can link only to the row types
// listed here; a page with a new row type needs its own line.
template class GridPage<Tk3dHalRow>;
template class GridPage<Tk3dValRow>;
template class GridPage<Tk3dLayerRow>;
template class GridPage<Tk3dXsectRow>;
template class GridPage<Tk3dPlaceRow>;
template class GridPage<Tk3dSlopeRow>;

}  // namespace trackel3d
