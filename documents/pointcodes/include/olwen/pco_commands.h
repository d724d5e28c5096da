// The point-code view's commands over its grid, free of any toolkit: renumbering and the
// sorts by number, abbreviation and description.
#pragma once

#include <quillary/viewbase.h>

#include <locale>
#include <string>

namespace olwen {

enum SortKind : int { kSortByNumber = 0, kSortByAbbreviation = 1, kSortByDescription = 2 };

// The user's collation: the environment's locale, the "C" locale when it names none that
// exists.
std::locale UserLocale();
// Compares two Windows-1252 texts with the locale's collation: below, equal to or above 0.
int CollateCompare(const std::locale &locale, const std::string &a, const std::string &b);

// Column 0 of every row, the empty last one included, becomes its row number from 1; marks
// the document modified. Not recorded for undo.
void RenumberPcodes(CQBViewBase &view);

// Empties undo and redo, then sorts the rows whose number is digits only by the kind's key
// (texts with the locale's collation, case-sensitive); the other rows that hold text follow
// unchanged, in their order, and empty rows close the grid. Marks the document modified. False
// (after the out-of-memory message) when there is no room for the working records.
bool SortGridBy(CQBViewBase &view, int kind, const std::locale &locale = UserLocale());

} // namespace olwen
