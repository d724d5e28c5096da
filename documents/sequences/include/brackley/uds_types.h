// The label types of a sequence line: reading a type text and the rules that say which types
// a label may take.
#pragma once

#include <string>
#include <vector>

namespace brackley {

struct LabelTypeEntry {
  int type;
  const char *listText; // as the Insert Label Type dialog lists it
  const char *name;     // as the type column takes it, without regard to case
};

// The thirteen types in the dialog's order.
const std::vector<LabelTypeEntry> &LabelTypes();

// The allowed-types mask of a label (bit t allows type t); 0 for labels above 150 or below 0.
unsigned AllowedTypeMask(int label);

// The type a column-2 text names: a number 0 to 10, 42 or 343; 7 or 9 followed by "/"; or a
// type name. -1 when the text names none. An empty text reads 0.
int ParseLabelType(const std::string &text);

// Whether the text is a type the label may take on the row (0 is the sequence's first line).
bool IsValidLabelType(long row, int label, const std::string &text);

// The type column's text for a type and its linked sequence: "%d/%d" for 7 and 9, else "%d".
std::string LabelTypeText(int type, int linked);

} // namespace brackley
