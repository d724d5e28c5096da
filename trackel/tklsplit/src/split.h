#pragma once
// tklsplit: splits the single-file form of a TKL file set into its eight
// files, one per marker line, named by the input less its extension and the
// marker ("road.tkl" gives "road.are", "road#1.are" ... "road#7.are").

#include <ostream>
#include <string>
#include <vector>

namespace tklsplit {

// Runs the program on its arguments (the program's name not included),
// reporting problems on `err`. Answers the exit status: 0 done (also for an
// argument that does not end in ".tkl", which is left alone), 1 not exactly
// one argument, 2 the input could not be read or an output not written.
int Run(const std::vector<std::string>& args, std::ostream& err);

}  // namespace tklsplit
