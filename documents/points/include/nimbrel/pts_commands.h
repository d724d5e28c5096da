// The points view's commands over its grid, free of any toolkit: renumbering, sorting by point
// number, keeping a range of point numbers, and the Sort Options dialog's fields.
#pragma once

#include <quillary/viewbase.h>

#include <string>

namespace nimbrel {

// Column 0 of every row, the empty last one included, becomes its row number from 1; comment
// rows keep their text and take no number. Not recorded for undo; the modified flag stays as
// it was.
void RenumberRows(CQBGridModel &grid);

// Empties undo and redo, then sorts the rows whose point number is digits only by that number;
// their coordinates are written with six decimals where they are numbers and kept as they are
// otherwise. The other rows that hold text (comments too) follow unchanged, in their order; empty rows close
// the grid. Marks the document modified. False (after the out-of-memory message) when there is
// no room for the working records.
bool SortByPoint(CQBViewBase &view);

// Deletes, last row first, each row whose point number is below from or above to; rows without
// a point number, comment rows among them, stay. Not recorded for undo.
void DeleteOutsideRange(CQBGridModel &grid, long from, long to);

// A coordinate in the sort's form: six decimals when the text is a number (digits, one point,
// a sign), else the text as it is.
std::string SortedCoordinate(const std::string &text);

} // namespace nimbrel

// The Sort Options dialog's fields: the range of point numbers, 0 to 1000000 each.
class CPTSSortModel {
public:
  static constexpr int kMaxPoint = 1000000;

  std::string fromText = "0"; // 1001
  std::string toText = "0";   // 1002

  // OK: both whole numbers from 0 to 1000000; otherwise the message and false.
  bool Validate();
  int GetFrom() const { return m_from; }
  int GetTo() const { return m_to; }

private:
  int m_from = 0;
  int m_to = 0;
};
