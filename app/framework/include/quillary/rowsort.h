// The sort of a numbered grid (points, point codes): the rows whose column 0 is a number of
// digits only, in an order the document type gives, then the other rows that hold text.
#pragma once

#include <quillary/viewbase.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A row being sorted: its number and the texts of all its columns.
struct QBSortRow {
  long long number = 0;
  std::vector<std::string> texts;
};

// The value of a text of digits only; none for any other text, or one that does not fit.
QUILLARY_API std::optional<long long> QBDigitsNumber(const std::string& text);

// Empties undo and redo, then sorts the rows whose column 0 reads with QBDigitsNumber: each
// goes through `prepare` (which may rewrite its texts), they are ordered stably by `less`, and
// written back with the number, as digits, in column 0. The other rows that hold text follow
// unchanged, in their order, and empty rows close the grid. Marks the document modified. False
// (after the out-of-memory message) when there is no room for the working records.
QUILLARY_API bool QBSortNumberedRows(CQBViewBase& view, int columns,
                                     const std::function<bool(const QBSortRow&, const QBSortRow&)>& less,
                                     const std::function<void(QBSortRow&)>& prepare = {});
