// Unique block names for the shared cells of an import.
#include "blocknames.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "corvex.h"

namespace kelpin {
namespace {

// Turns cell names into block names that the project does not have yet. A row lookup reuses the
// name already chosen for a cell; otherwise candidates are counted up until the project's
// definitions show no clash.
constexpr size_t kNameLength = 12;
constexpr int kCandidates = 100;

// Names that agree in their first 12 characters count as the same, case included. A failed count
// reads as no clash.
bool ProjectHasBlock(const std::string &candidate) {
  int32_t count = 0;
  if (DN_NumBlockDefinitions(&count) != 0)
    return false;
  for (int32_t i = 0; i < count; ++i) {
    char name[64] = "", description[256] = "";
    int32_t fromFile = 0, view = 0, lines = 0, entities = 0, texts = 0, inserts = 0;
    if (DN_GetBlockDefinitionInfo(i, name, description, &fromFile, &view, &lines, &entities, &texts,
                                  &inserts) == 0 &&
        std::strncmp(name, candidate.c_str(), kNameLength) == 0)
      return true;
  }
  return false;
}

int DigitValue(char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : 0; }

// The next candidate: the last two characters counted up, or "01" appended to a name of
// fewer than two characters.
std::string Next(std::string name) {
  // Cut first, so that the digits changed fall within the 12 characters compared.
  if (name.size() > kNameLength)
    name.resize(kNameLength);
  char digits[16];
  if (name.size() < 2)
    return name + "01";
  const size_t at = name.size() - 2;
  // "WALL7" gives 0 * 10 + 7 + 1 = 8, hence "WAL08"; after "99", 100 keeps its first two digits,
  // "10".
  const int value = DigitValue(name[at]) * 10 + DigitValue(name[at + 1]) + 1;
  std::snprintf(digits, sizeof digits, "%02d", value);
  name[at] = digits[0];
  name[at + 1] = digits[1];
  return name;
}

} // namespace

std::string dgnx_UniqueBlockName(const std::string &cellName) {
  std::string candidate = cellName;
  for (int tried = 0; tried < kCandidates; ++tried) {
    if (!ProjectHasBlock(candidate))
      return candidate;
    candidate = Next(candidate);
  }
  return {};
}

int BlockNames::Row(const std::string &cellName) {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].cell == cellName)
      return static_cast<int>(i);
  const std::string engine = dgnx_UniqueBlockName(cellName);
  if (engine.empty())
    return -1;
  try {
    // Growth may move the rows: a reference from EngineName holds only until then, a row number
    // stays valid.
    rows_.push_back({cellName, engine});
  } catch (const std::bad_alloc &) {
    return -1;
  }
  return static_cast<int>(rows_.size() - 1);
}

} // namespace kelpin
