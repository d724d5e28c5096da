#pragma once
// The operations of the editor's pages. A Page serves the views of one page;
// the grid's notifications reach it as typed calls. GridPage holds the
// machinery every page shares (cells, clicks, keys, in-place edits, the Edit
// commands and undo); each page gives its cell rules and flag differences.

#include <string>
#include <string_view>

#include "locals.h"
#include "rows.h"

namespace trackel3d {

struct CellDrawing {
  std::string text;
  CellColours colours;
  int alignment = 2;  // 2 right (numbers), 0 left
};

struct HeadingDrawing {
  std::string text;
  SysColour colour = SysColour::WindowText;
  int alignment = 6;
  bool current = false;  // the mark of the current row or column
};

// Directions of the search for an editable cell.
enum FindDirection : int { kFindUp = 0, kFindDown = 1, kFindLeft = 2, kFindRight = 3, kFindNext = 4 };

// End kinds of an in-place edit.
enum EditEnd : int {
  kEditEndNext = 1,
  kEditEndRight = 2,
  kEditEndLeft = 3,
  kEditEndUp = 4,
  kEditEndDown = 5,
  kEditEndPageUp = 6,
  kEditEndPageDown = 7,
  kEditEndCancelled = 8,
};

// Mouse click flags.
inline constexpr unsigned kClickCtrl = 1;
inline constexpr unsigned kClickShift = 2;

// Notification codes of a cells grid.
enum GridCode : int {
  kGridDrawCell = 1144,
  kGridClick = 1145,
  kGridCellMoved = 1146,
  kGridKey = 1148,
  kGridEditRequest = 1151,
  kGridEditRequestEmpty = 1152,
  kGridNextCell = 1153,
  kGridEditEnded = 1174,
  kGridCommit = 1176,
};

// The notification record of a cells grid: the code, the flags-or-key word (click flags, a
// typed character or minus a virtual-key code, an edit's end kind), the cell, the text (in:
// the committed text; out: the drawn cell's) and the drawn cell.
struct GridNotification {
  int code = 0;
  int word = 0;
  int row = 0;
  int column = 0;
  std::string text;
  CellDrawing drawing;
};

class Page {
 public:
  virtual ~Page() = default;
  virtual int Columns() const = 0;
  // Appends one blank row.
  virtual void Reset(Tk3dView& view) const = 0;

  // Notifications of the view's cells grid.
  virtual CellDrawing DrawCell(const Tk3dView& view, int row, int column) const;
  virtual void Click(Tk3dView& view, int row, int column, unsigned flags) const;
  virtual void CurrentCellMoved(Tk3dView& view, int row, int column) const;
  virtual void Key(Tk3dView& view, int row, int column, int key) const;
  // Edit requested: `empty` starts with an empty edit, else with the cell's text.
  virtual void EditRequest(Tk3dView& view, int row, int column, bool empty) const;
  virtual void NextCell(Tk3dView& view, int row, int column) const;
  virtual void EditEnded(Tk3dView& view, int row, int column, int endKind) const;
  // The edit's text is final.
  virtual void Commit(Tk3dView& view, int row, int column, std::string_view text) const;
  // One notification to the call above it stands for; other codes are ignored.
  void GridCommand(Tk3dView& view, GridNotification& n) const;
  // The column-title and row-number grids.
  virtual HeadingDrawing TopHeading(const Tk3dView& view, int column, int mode) const;
  virtual HeadingDrawing SideHeading(const Tk3dView& view, int row) const;

  // Finds the editable cell from (row, column) in `direction`; false (and the
  // cell unchanged) when the search finds none.
  virtual bool FindCell(const Tk3dView& view, int direction, int& row, int& column) const;
  virtual bool Editable(const Tk3dView& view, int row, int column) const;
  // Makes the cell that the search of the move kind finds current.
  void MoveCell(Tk3dView& view, int row, int column, int kind) const;

  // Edit commands.
  virtual void SelectAll(Tk3dView& view, bool on) const;
  virtual void ClearRows(Tk3dView& view) const;
  virtual void DeleteRows(Tk3dView& view) const;
  virtual void InsertRow(Tk3dView& view) const;
  virtual bool HasFindSegment() const { return false; }
  virtual void FindSegment(UiServices& ui, Tk3dView& view) const;
  // 1 done, 0 nothing to undo.
  virtual int Undo(Tk3dView& view) const;
  // Before the Template placement page is shown.
  virtual void GatherNames(Tk3dLocals& locals) const { (void)locals; }
};

// Row numbers in the side heading.
HeadingDrawing tk3d_RowNumberHeading(const Tk3dView& view, int row);

// The machinery shared by the pages, on the page's row record R.
template <class R>
class GridPage : public Page {
 public:
  void Reset(Tk3dView& view) const override;
  CellDrawing DrawCell(const Tk3dView& view, int row, int column) const override;
  void Click(Tk3dView& view, int row, int column, unsigned flags) const override;
  void CurrentCellMoved(Tk3dView& view, int row, int column) const override;
  void Key(Tk3dView& view, int row, int column, int key) const override;
  void EditRequest(Tk3dView& view, int row, int column, bool empty) const override;
  void NextCell(Tk3dView& view, int row, int column) const override;
  void EditEnded(Tk3dView& view, int row, int column, int endKind) const override;
  void Commit(Tk3dView& view, int row, int column, std::string_view text) const override;
  HeadingDrawing TopHeading(const Tk3dView& view, int column, int mode) const override;
  bool Editable(const Tk3dView& view, int row, int column) const override;
  void SelectAll(Tk3dView& view, bool on) const override;
  void ClearRows(Tk3dView& view) const override;
  void DeleteRows(Tk3dView& view) const override;
  void InsertRow(Tk3dView& view) const override;
  bool HasFindSegment() const override { return true; }
  void FindSegment(UiServices& ui, Tk3dView& view) const override;
  int Undo(Tk3dView& view) const override;

  // One undo record of kind, tag, row, column and the row as it was.
  static void PushUndo(int kind, int tag, int row, int column, const R& copy, RowList& undo);

 protected:
  // What differs between the pages.
  virtual R BlankRow() const { return R{}; }
  virtual unsigned ResetFlags() const = 0;
  // All columns editable (the flags of an ordinary row).
  virtual unsigned AllColumns() const = 0;
  // Flags of a cleared row, selection included.
  virtual unsigned ClearFlags(int row) const { (void)row; return AllColumns() | kSelected; }
  virtual bool PerCellEditing() const = 0;
  virtual bool TrimsCommit() const { return false; }
  virtual bool RecordsRequestedAppend() const { return false; }
  virtual std::string CellText(const Tk3dView& view, const R& row, int column) const = 0;
  virtual bool LeftAligned(int column) const { (void)column; return false; }
  // Stores the committed text (empty: no value) into the cell.
  virtual void StoreCell(const Tk3dView& view, R& row, int column, std::string_view text) const = 0;
  virtual std::string Heading(int column, int mode) const = 0;
  virtual double FindStation(const R& row) const = 0;
  // First-row rules: a row pushed down from row 0 by an insert or an undo,
  // and a new first row after row 0 went away.
  virtual void PushedDownFromFirst(R& row, bool byUndo) const {
    (void)row;
    (void)byUndo;
  }
  virtual void BecameFirst(R& row) const { (void)row; }

  void AppendBlank(Tk3dView& view, int tag) const;
  void Modified(Tk3dView& view) const;
};

}  // namespace trackel3d
