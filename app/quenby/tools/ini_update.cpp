// Brings the program's INI file up to the one the build made (see ini_update.h).
#include "ini_update.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MADE.ini TARGET.ini\n", argv[0]);
    return 2;
  }
  std::string error;
  if (!quenby::UpdateIniFile(argv[1], argv[2], error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
