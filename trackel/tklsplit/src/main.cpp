// tklsplit FILE.tkl: the eight files of a single-file TKL set.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "split.h"

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    return tklsplit::Run(args, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "tklsplit: " << e.what() << "\n";
    return 2;
  }
}
