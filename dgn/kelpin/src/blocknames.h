// The cell names of one import and the engine block names made unique for them.
#pragma once

#include <string>
#include <vector>

namespace kelpin {

// The engine block name for a cell name: the name itself, or with its last two characters
// (of the first 12) counted up ("%02d", letters as 0) while the project has a block of that
// name; a one-character name gets the digits appended. Empty after 100 candidates.
std::string dgnx_UniqueBlockName(const std::string &cellName);

class BlockNames {
public:
  // The row of the cell name, entered when new; -1 when no unique name is found or the
  // table cannot grow.
  int Row(const std::string &cellName);
  const std::string &EngineName(int row) const { return rows_[static_cast<size_t>(row)].engine; }

private:
  struct Names {
    std::string cell;
    std::string engine;
  };
  std::vector<Names> rows_;
};

} // namespace kelpin
